// Graph file reader.
//
// Format: leading lines (any line whose first token is not "p"), one problem
// line "p FORMAT N ...", then a stream of three-token groups: exactly N
// vertex groups "v VERTEX WEIGHT", then edge groups "TAG U V" to the end of
// the file. Line breaks after the problem line carry no meaning.
//
// The reader rejects what would make the search or the verifier read the
// file differently or compute with wrapped sums: a missing problem line, a
// bad vertex count, fewer than N vertex groups, numbers that are not numbers,
// vertex numbers outside 1..N, negative weights, weight sums above 2^61 and
// vertex groups among the edges. An edge group that cannot be read ends the
// edge section, as the format allows, with a warning. An edge from a vertex
// to itself joins nothing and is left out.
#include "graph/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <unistd.h>

#include "graph/graph.h"
#include "io/numbers.h"
#include "io/tokens.h"

namespace {

// Rough bytes per vertex slot of a whole run, to refuse at once a vertex
// count that cannot be allocated rather than fail part way.
constexpr uint64_t kBytesPerVertex = 96;
// Edge ends are kept in 32-bit counters per vertex.
constexpr uint64_t kMaxEdges = (uint64_t(1) << 31) - 1;

struct Reader {
  const std::string& path;
  Graph& graph;
  const Load_options& options;
  Token_reader in;
  Load_report report;

  bool fail(uint64_t line, const std::string& what) {
    report.status = Load_status::bad_file;
    report.error = path + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  // The edge count M of the problem line, when it has one; only compared
  // with the edge lines read, for a warning.
  int64_t announced_edges = -1;

  bool read_problem_line(int64_t& n) {
    Token t;
    for (;;) {
      if (!in.next_in_line(t)) {
        // a blank line: at_end() skips it (and any that follow) up to the
        // next line's first token
        if (in.at_end()) return fail(in.line(), "no problem line (\"p edge N M\") in the file");
        continue;
      }
      if (t.text != "p") {
        in.skip_line();
        continue;
      }
      const uint64_t line = t.line;
      Token format, count;
      if (!in.next_in_line(format) || !in.next_in_line(count))
        return fail(line, "problem line has no vertex count");
      if (!parse_int64(count.text, n))
        return fail(line, "vertex count " + quote(count.text) + " is not a number");
      if (n < 0) return fail(line, "negative vertex count " + std::to_string(n));
      const uint64_t phys = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
      if (uint64_t(n) > kMaxVertexCount || uint64_t(n) > phys / kBytesPerVertex)
        return fail(line, "vertex count " + std::to_string(n) + " is too large to allocate");
      Token edges;
      int64_t m;
      if (in.next_in_line(edges) && parse_int64(edges.text, m) && m >= 0) announced_edges = m;
      in.skip_line();
      return true;
    }
  }

  // A token's text stays valid only until the next read, so each number is
  // converted (and reported) before the next token is read.
  bool read_vertex(const Token& tag, Vertex n, int64_t& v, int64_t& w) {
    Token t;
    int got = in.next_int(t, v);
    if (got == 0) return fail(tag.line, "vertex line cut short by the end of the file");
    if (got == 2) return fail(t.line, "vertex number " + quote(t.text) + " is not a number");
    if (v < 1 || v > int64_t(n))
      return fail(t.line, "vertex number " + std::to_string(v) + " outside 1.." + std::to_string(n));
    got = in.next_int(t, w);
    if (got == 0) return fail(tag.line, "vertex line cut short by the end of the file");
    if (got == 2) return fail(t.line, "weight " + quote(t.text) + " is not a number");
    if (w < 0) return fail(t.line, "negative weight " + std::to_string(w) + " (weights must be 0 or more)");
    if (w > kMaxWeightSum) return fail(t.line, "weight " + std::to_string(w) + " is above 2^61");
    return true;
  }

  bool read_end(Token& t, int64_t& x) { return in.next_int(t, x) == 1; }

  bool run() {
    if (!in.open(path)) {
      report.status = Load_status::cannot_open;
      report.error = std::strerror(errno);
      return false;
    }
    in.copy_to(options.copy);
    int64_t count = 0;
    if (!read_problem_line(count)) return false;
    const Vertex n = Vertex(count);

    // The count is only a claim until its vertex lines are there: the weight
    // array (8 bytes a vertex) is allocated once a sixteenth of them has been
    // read, the lines before kept aside, so that a short file claiming a huge
    // count costs memory in proportion to its own size.
    std::vector<Weight> weights;
    struct Vertex_line {
      Vertex v;
      Weight w;
    };
    std::vector<Vertex_line> early;
    const Vertex allocate_after = n / 16;
    Token tag;
    for (Vertex i = 1; i <= n; ++i) {
      if (!in.next(tag))
        return fail(in.line(), "the file ends after " + std::to_string(i - 1) + " of " +
                                   std::to_string(n) + " vertex lines");
      if (tag.text != "v")
        return fail(tag.line, "found " + quote(tag.text) + " where vertex line " +
                                  std::to_string(i) + " of " + std::to_string(n) + " should be");
      int64_t v, w;
      if (!read_vertex(tag, n, v, w)) return false;
      if (!weights.empty()) {
        weights[v] = w;
        continue;
      }
      early.push_back({Vertex(v), w});
      if (i > allocate_after) {
        weights.assign(size_t(n) + 1, 0);
        for (const Vertex_line& e : early) weights[e.v] = e.w;  // in file order: the later line wins
        std::vector<Vertex_line>().swap(early);
      }
    }
    if (weights.empty()) weights.assign(size_t(n) + 1, 0);  // n == 0
    Weight total = 0;
    for (Vertex v = 1; v <= n; ++v) {
      total += weights[v];  // each term is at most 2^61, the total checked at every step
      if (total > kMaxWeightSum) return fail(in.line(), "the vertex weights add up to more than 2^61");
    }

    std::vector<Vertex> ends;
    // An edge line has at least 6 bytes; reserved but untouched memory is free.
    if (in.file_size() > 0) reserve_huge(ends, std::min<uint64_t>(in.file_size() / 3, 2 * kMaxEdges));
    uint64_t group = 0;  // edge groups read, loops included
    for (;; ++group) {
      if (options.progress && (group & 0xffff) == 0)
        options.progress(options.progress_context, in.bytes_consumed(), in.file_size());
      char simple_tag;
      int64_t u = 0, v = 0;
      uint64_t line;
      if (in.next_simple_group(simple_tag, u, v, line)) {
        if (simple_tag == 'v') return fail(line, "vertex line among the edge lines");
      } else {
        if (!in.next(tag)) break;
        if (tag.text == "v") return fail(tag.line, "vertex line among the edge lines");
        line = tag.line;
        Token tu, tv;
        if (!read_end(tu, u) || !read_end(tv, v)) {
          report.warning = path + ":" + std::to_string(line) +
                           ": edge line cannot be read; the edges before it are used, the rest of the file is ignored";
          break;
        }
      }
      if (u < 1 || u > int64_t(n))
        return fail(line, "vertex number " + std::to_string(u) + " outside 1.." + std::to_string(n));
      if (v < 1 || v > int64_t(n))
        return fail(line, "vertex number " + std::to_string(v) + " outside 1.." + std::to_string(n));
      if (u == v) {
        ++report.loops_dropped;
        continue;
      }
      if (ends.size() / 2 >= kMaxEdges) return fail(line, "more than 2^31 - 1 edge lines");
      ends.push_back(Vertex(u));
      ends.push_back(Vertex(v));
    }
    const uint64_t last_line = in.line();
    if (report.warning.empty() && announced_edges >= 0 && uint64_t(announced_edges) != group)
      report.warning = path + ": the problem line announces " + std::to_string(announced_edges) +
                       " edges, but the file has " + std::to_string(group) + " edge lines";
    in.finish_copy();
    if (in.copy_error()) {
      report.copy_error = std::strerror(in.copy_error());
    }
    in.close();

    if (!graph.assign(n, std::move(weights), ends))
      return fail(last_line, "a vertex and its neighbours weigh more than 2^61 together");
    std::vector<Vertex>().swap(ends);
    graph.find_repeated_neighbours();
    return repeats_fit(last_line);
  }

  // A neighbour u listed m times in N(v) (an edge line given m times) counts
  // m times in the candidate weights of a construction from v, which can so
  // reach m times the weight of u's neighbours other than v. Like
  // w(v) + nw(v), that must stay within 2^61.
  bool repeats_fit(uint64_t line) {
    const Graph& g = graph;
    std::vector<uint32_t> times;  // entries of each vertex in the list at hand
    for (Vertex v = 1; v <= g.n; ++v) {
      if (!g.has_repeated[v]) continue;
      if (times.empty()) times.assign(size_t(g.n) + 1, 0);
      const Vertex* l = g.list(v);
      const uint32_t d = g.adj_len[v];
      for (uint32_t k = 0; k < d; ++k) ++times[l[k]];
      for (uint32_t k = 0; k < d; ++k) {
        const Vertex u = l[k];
        if (times[u] < 2) continue;
        // N(u) holds v as often as N(v) holds u, so this is at least 0
        const Weight others = g.vertex_neighbor_weight[u] - Weight(times[u]) * g.vertex_weight[v];
        if (others > kMaxWeightSum / times[u])
          return fail(line, "edge " + std::to_string(v) + " " + std::to_string(u) + " given " +
                                std::to_string(times[u]) + " times: " + std::to_string(times[u]) +
                                " x the weight of the other neighbours of " + std::to_string(u) +
                                " is above 2^61");
      }
      for (uint32_t k = 0; k < d; ++k) times[l[k]] = 0;
    }
    return true;
  }
};

}  // namespace

Load_report load_graph(const std::string& path, Graph& graph, const Load_options& options) {
  Reader r{path, graph, options, Token_reader(), Load_report()};
  try {
    r.run();
  } catch (const std::bad_alloc&) {
    r.report.status = Load_status::bad_file;
    r.report.error = path + ": out of memory while loading the graph";
  }
  return r.report;
}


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
// edge section, as the format allows, with a warning; the strict reading
// rejects the file there instead. An edge from a vertex to itself joins
// nothing and is left out. A file it refuses that looks like one of another
// format is named as such in the report (foreign_format.h).
#include "graph/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "graph/binary_file.h"
#include "graph/edge_lines.h"
#include "graph/graph.h"
#include "graph/packed_edges.h"
#include "io/numbers.h"
#include "io/tokens.h"

namespace {

// Rough bytes per vertex slot of a whole run, to refuse at once a vertex
// count that cannot be allocated rather than fail part way.
constexpr uint64_t kBytesPerVertex = 96;
// Edge ends are kept in 32-bit counters per vertex.
constexpr uint64_t kMaxEdges = (uint64_t(1) << 31) - 1;

// Edge lines in parallel: the edge section of a large regular file is cut
// into pieces of whole lines, read with pread and parsed side by side. A
// piece reads only lines of the plain form "T U V" (a one-character tag
// other than v, two vertex numbers of 1 to 18 digits within 1..N, blanks
// between, the line break or the end of the file after them) and blank
// lines; at the first other line it stops, and the reader goes on from that
// line, token by token, with its line number, as if it had read everything
// before itself. So every list is in file order and every message names
// the same line as a reading from the start would.
constexpr uint64_t kPieceBytes = uint64_t(1) << 21;
constexpr uint64_t kParallelBytes = uint64_t(1) << 24;  // smaller files: one thread

// Memory of the edge buffers straight from the system and back to it when
// freed: in the arenas of the reading threads, the freed buffers would stay
// with the process while the lists are laid out and searched.
template <class T>
struct Mapped_allocator {
  using value_type = T;
  Mapped_allocator() = default;
  template <class U>
  Mapped_allocator(const Mapped_allocator<U>&) noexcept {}
  T* allocate(size_t count) {
    void* p = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t count) noexcept { munmap(p, count * sizeof(T)); }
  template <class U>
  bool operator==(const Mapped_allocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const Mapped_allocator<U>&) const noexcept { return false; }
};
using Mapped_ends = std::vector<Vertex, Mapped_allocator<Vertex>>;
using Mapped_bytes = std::vector<uint8_t, Mapped_allocator<uint8_t>>;

struct Piece {
  Mapped_ends ends;
  // the ends packed (graph/packed_edges.h), `ends` then emptied, when that
  // is smaller
  Mapped_bytes packed;
  size_t count = 0;  // ends, plain or packed
  uint64_t groups = 0, loops = 0, newlines = 0;
  uint64_t stop = UINT64_MAX;  // offset of the first line not read, if any
  bool failed_read = false;
};

// The edges of a piece as the layout takes them.
struct Edge_buffer {
  Mapped_ends ends;
  Mapped_bytes packed;
  size_t count = 0;
};

// Keeps the ends parsed into `ends` as the piece's: packed when that takes
// fewer bytes, else as they are, each in a buffer of its size. `ends` and
// `scratch` are the thread's, reused from piece to piece.
struct Piece_scratch {
  Mapped_ends ends;
  Mapped_bytes bytes;
};
void keep_piece(Piece& piece, Piece_scratch& scratch) {
  const Mapped_ends& ends = scratch.ends;
  piece.count = ends.size();
  if (ends.empty()) return;
  if (scratch.bytes.size() < piece.count / 2 * packed_edges::kMaxEdgeBytes)
    scratch.bytes.resize(piece.count / 2 * packed_edges::kMaxEdgeBytes);
  packed_edges::Packer pack;
  uint8_t* p = scratch.bytes.data();
  for (size_t i = 0; i < piece.count; i += 2) p = pack.add(p, ends[i], ends[i + 1]);
  if (size_t(p - scratch.bytes.data()) < piece.count * sizeof(Vertex))
    piece.packed.assign(scratch.bytes.data(), p);
  else
    piece.ends.assign(ends.begin(), ends.end());
}

using edge_lines::is_blank;
using edge_lines::kLineMargin;
using edge_lines::plain_number;
using edge_lines::read_at;

// Lines that begin in [begin, end) of the file; the first piece begins at
// a line start, the others at the first line start at or after `begin`.
// `b` has room for kPieceBytes + kLineMargin + 1 bytes.
// The ends go to `ends` (emptied first), the counts to `piece`.
void parse_piece(int fd, uint64_t begin, uint64_t end, uint64_t size, bool first, Vertex n, Piece& piece, char* b,
                 Mapped_ends& ends) {
  ends.clear();
  edge_lines::Piece_bytes r;
  const edge_lines::Piece_read got = edge_lines::read_piece(fd, begin, end, size, first, b, r);
  if (got == edge_lines::Piece_read::failed) piece.failed_read = true;
  if (got != edge_lines::Piece_read::lines) return;
  ends.reserve(size_t((end - begin) / 3 + 2));
  const char* const stopped = edge_lines::scan(r.p, r.e, r.last_start, r.at_eof, n, piece, [&](Vertex u, Vertex v) {
    ends.push_back(u);
    ends.push_back(v);
  });
  if (stopped) piece.stop = r.from + uint64_t(stopped - b);
}

struct Reader {
  const std::string& path;
  Graph& graph;
  const Load_options& options;
  Token_reader in;
  Load_report report;
  const std::string name = escaped_name(path);  // the path as messages show it

  bool fail(uint64_t line, const std::string& what) {
    report.status = Load_status::bad_file;
    report.error = name + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  // The edge count M of the problem line, when it has one; only compared
  // with the edge lines read, for a warning.
  int64_t announced_edges = -1;

  // The first lines before the problem line, to tell a file of another
  // format when there is none.
  Leading_lines leading = Leading_lines();

  void keep_leading_line(const Token& first) {
    if (!leading.wants_more()) {
      leading.whole_file = false;
      return in.skip_line();
    }
    Leading_lines::Line line;
    line.tokens.emplace_back(first.text);
    Token t;
    for (line.count = 1; in.next_in_line(t); ++line.count)
      if (line.tokens.size() < Leading_lines::kTokens) line.tokens.emplace_back(t.text);
    leading.lines.push_back(std::move(line));
    in.skip_line();
  }

  bool read_problem_line(int64_t& n) {
    Token t;
    for (;;) {
      if (!in.next_in_line(t)) {
        // a blank line: at_end() skips it (and any that follow) up to the
        // next line's first token
        if (in.at_end()) {
          report.looks_like = guess_foreign_format(leading, path);
          return fail(in.line(), "no problem line (\"p edge N M\") in the file");
        }
        continue;
      }
      if (t.text != "p") {
        keep_leading_line(t);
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
      if (in.next_in_line(edges) && parse_int64(edges.text, m) && m >= 0) {
        announced_edges = m;
        report.declared_edges = uint64_t(m);
      }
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

  uint64_t parallel_end_line = 0;

  // Reads the edge lines from here in parallel pieces into `parts`, as far
  // as they are plain; true when that reached the end of the file.
  // Otherwise the token reader stands at the first line not read (nothing
  // read when the rest of the current line is not blank, or a read failed).
  bool read_edges_in_parallel(Vertex n, std::vector<Edge_buffer>& parts, uint64_t& group) {
    const int fd = in.fd();
    const uint64_t size = in.file_size();
    const uint64_t here = in.bytes_consumed();
    // The pieces begin after the line break that ends the current line.
    char rest[kLineMargin];
    const uint64_t look = std::min<uint64_t>(sizeof rest, size - here);
    if (fd < 0 || !read_at(fd, rest, look, here)) return false;
    uint64_t start = UINT64_MAX;
    for (uint64_t i = 0; i < look && start == UINT64_MAX; ++i) {
      if (rest[i] == '\n') start = here + i + 1;
      else if (!is_blank(rest[i])) return false;
    }
    if (start == UINT64_MAX || start >= size) return false;
    const uint64_t start_line = in.line() + 1;

    const size_t count = size_t((size - start + kPieceBytes - 1) / kPieceBytes);
    std::vector<Piece> pieces(count);
    const unsigned threads = loading_threads();
    std::atomic<size_t> next{0};
    run_parallel(threads, threads, [&](size_t) {
      // One buffer a thread, mapped, not allocated: it goes back at once
      // and not into an arena of the thread.
      // A piece's list that cannot grow throws std::bad_alloc, which
      // run_parallel hands to this thread once all are done; the buffer
      // goes back on that way too.
      struct Buffer {
        const size_t bytes = size_t(kPieceBytes + kLineMargin + 1);
        void* const map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ~Buffer() {
          if (map != MAP_FAILED) munmap(map, bytes);
        }
      } buffer;
      if (buffer.map == MAP_FAILED) throw std::bad_alloc();
      Piece_scratch scratch;
      for (size_t i; (i = next.fetch_add(1)) < count;) {
        const uint64_t begin = start + uint64_t(i) * kPieceBytes;
        parse_piece(fd, begin, std::min(size, begin + kPieceBytes), size, i == 0, n, pieces[i],
                    static_cast<char*>(buffer.map), scratch.ends);
        keep_piece(pieces[i], scratch);
      }
    });
    uint64_t line = start_line, edges = 0, groups = 0, loops = 0, stop = UINT64_MAX;
    size_t used = 0;
    for (; used < count && stop == UINT64_MAX; ++used) {
      const Piece& piece = pieces[used];
      if (piece.failed_read) return false;
      groups += piece.groups;
      loops += piece.loops;
      line += piece.newlines;
      edges += piece.count / 2;
      stop = piece.stop;
    }
    if (edges >= kMaxEdges) return false;  // the token reader says where
    for (size_t i = 0; i < used; ++i) {
      Edge_buffer part;
      part.ends.swap(pieces[i].ends);
      part.packed.swap(pieces[i].packed);
      part.count = pieces[i].count;
      parts.push_back(std::move(part));
    }
    group = groups;
    report.loops_dropped += loops;
    if (options.progress) options.progress(options.progress_context, stop == UINT64_MAX ? size : stop, size);
    if (stop == UINT64_MAX) {
      parallel_end_line = line;
      return true;
    }
    if (!in.seek(stop, line)) {
      // cannot happen for a regular file; read it all again token by token
      parts.clear();
      group = 0;
      report.loops_dropped -= loops;
      in.seek(here, start_line - 1);
    }
    return false;
  }

  bool run() {
    if (!in.open(path)) {
      report.status = Load_status::cannot_open;
      report.error = std::strerror(errno);
      return false;
    }
    if (in.stream() && is_binary_graph_head(in.head(), in.head_size())) {
      // a binary graph file on a stream read only once (a regular one is
      // told before the text reader opens it)
      report = load_binary_stream(path, in.head(), in.head_size(), in.stream(), graph, options);
      return report.status == Load_status::ok;
    }
    in.copy_to(options.copy);
    in.interrupt_with(options.interrupt);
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
      if (tag.text != "v") {
        // DIMACS: "e" lines right after the problem line, weights in "n"
        // lines, "c" comments anywhere
        if (tag.text == "n" || tag.text == "c" || (tag.text == "e" && i == 1))
          report.looks_like = Foreign_format::dimacs;
        return fail(tag.line, "found " + quote(tag.text) + " where vertex line " +
                                  std::to_string(i) + " of " + std::to_string(n) + " should be");
      }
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
    report.announced_edges = announced_edges;
    if (options.header_only) {
      *options.header_only = std::move(weights);
      return true;
    }

    std::vector<Vertex> ends;
    std::vector<Edge_buffer> parts;  // edges read in parallel, before `ends`
    uint64_t group = 0;  // edge groups read, loops included
    bool read_all = false;  // the parallel reading reached the end of the file
    if (!options.copy && in.file_size() >= kParallelBytes && loading_threads() > 1)
      read_all = read_edges_in_parallel(n, parts, group);
    // An edge line has at least 6 bytes; reserved but untouched memory is free.
    if (!read_all && in.file_size() > 0)
      reserve_huge(ends, std::min<uint64_t>(in.file_size() / 3, 2 * kMaxEdges));
    for (; !read_all; ++group) {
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
        const int got_u = in.next_int(tu, u);
        const int got_v = got_u == 1 ? in.next_int(tv, v) : 0;
        if (got_v != 1) {
          if (options.strict) {
            const Token& bad = got_u != 1 ? tu : tv;
            if ((got_u == 1 ? got_v : got_u) == 0) return fail(line, "edge line cut short by the end of the file");
            return fail(bad.line, "vertex number " + quote(bad.text) + " of an edge line is not a number");
          }
          report.warning = name + ":" + std::to_string(line) +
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
    const uint64_t last_line = read_all ? parallel_end_line : in.line();
    if (report.warning.empty() && announced_edges >= 0 && uint64_t(announced_edges) != group)
      report.warning = name + ": the problem line announces " + std::to_string(announced_edges) +
                       " edges, but the file has " + std::to_string(group) + " edge lines";
    in.finish_copy();
    if (in.copy_error()) {
      report.copy_error = std::strerror(in.copy_error());
    }
    in.close();

    std::vector<Edge_part> edge_parts;
    for (const Edge_buffer& part : parts)
      edge_parts.push_back({part.ends.data(), part.count, part.packed.empty() ? nullptr : part.packed.data()});
    edge_parts.push_back({ends.data(), ends.size()});
    if (!graph.assign(n, std::move(weights), edge_parts, options.reverse_positions))
      return fail(last_line, "a vertex and its neighbors weigh more than 2^61 together");
    std::vector<Vertex>().swap(ends);
    std::vector<Edge_buffer>().swap(parts);
    graph.find_repeated_neighbors();
    return repeats_fit(last_line);
  }

  bool repeats_fit(uint64_t line) {
    Vertex v, u;
    uint32_t m;
    if (graph.repeated_edges_fit(v, u, m)) return true;
    return fail(line, "edge " + std::to_string(v) + " " + std::to_string(u) + " given " + std::to_string(m) +
                          " times: " + std::to_string(m) + " x the weight of the other neighbors of " +
                          std::to_string(u) + " is above 2^61");
  }
};

}  // namespace

Load_report load_graph(const std::string& path, Graph& graph, const Load_options& options) {
  if (is_binary_graph_file(path))
    return load_binary_graph(path, graph, options);
  Reader r{path, graph, options, Token_reader(), Load_report()};
  try {
    r.run();
  } catch (const std::bad_alloc&) {
    r.report.status = Load_status::bad_file;
    r.report.error = r.name + ": out of memory while loading the graph";
  }
  // A read error or bad gzip data looked like the end of the file: what
  // was read is not the file.
  if (!r.in.read_error().empty() && r.report.status != Load_status::cannot_open) {
    r.report.status = Load_status::bad_file;
    r.report.error = r.name + ": " + r.in.read_error();
    r.report.warning.clear();
    r.report.looks_like = Foreign_format::none;
  }
  return r.report;
}


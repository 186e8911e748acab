// Conversion: the input read and settled by the formats library, then
// written in the solver's format through a safe output file. The binary
// graph file (graph/binary_file.h) is written from the graph store that
// the programs load from the input, and read into that store: converting
// it back to text gives edge lines in an order that loads to the same
// store again.
#include "convert.hpp"

#include <vector>

#include "formats/settled.h"
#include "graph/binary_file.h"
#include "graph/reader.h"
#include "io/numbers.h"
#include "io/output_file.h"

namespace mwc_convert {

namespace {

bool write_output(Output_file& file, const Settled_graph& g, std::string& error) {
  Writer out(file);

  if (g.loops || g.repeated) {
    out.put("c dropped ");
    out.put_u64(g.loops);
    out.put(" loops and ");
    out.put_u64(g.repeated);
    out.put(" repeated edges\n");
  }
  if (g.one_sided) {
    out.put("c ");
    out.put_u64(g.one_sided);
    out.put(" edges were listed at one end only\n");
  }
  if (g.renumbered) {
    for (uint64_t v = 1; v <= g.n; ++v) {
      out.put("c v ");
      out.put_u64(v);
      out.put(' ');
      out.put_u64(g.input_id_of(v));
      out.put('\n');
    }
  }
  out.put("p edge ");
  out.put_u64(g.n);
  out.put(' ');
  out.put_u64(g.edge_count());
  out.put('\n');
  for (uint64_t v = 1; v <= g.n; ++v) {
    out.put("v ");
    out.put_u64(v);
    out.put(' ');
    out.put_u64(uint64_t(g.weight_of(v)));
    out.put('\n');
  }
  const size_t m = g.edge_count();
  for (size_t i = 0; i < m; ++i) {
    out.put("e ");
    out.put_u64(g.edge_u(i));
    out.put(' ');
    out.put_u64(g.edge_v(i));
    out.put('\n');
  }
  out.flush();
  return file.commit(error);
}

// Edge lists keep their ids: an id that no edge names becomes an isolated
// vertex. When they are a tenth of the vertices or more, the note says so.
std::string sparse_ids_note(const Settled_graph& g) {
  if (g.n == 0) return "";
  std::vector<uint64_t> named((g.n >> 6) + 1, 0);
  for (size_t i = 0; i < g.edge_count(); ++i) {
    const uint64_t u = g.edge_u(i), v = g.edge_v(i);
    named[u >> 6] |= uint64_t(1) << (u & 63);
    named[v >> 6] |= uint64_t(1) << (v & 63);
  }
  uint64_t count = 0;
  for (uint64_t word : named) count += uint64_t(__builtin_popcountll(word));
  const uint64_t isolated = g.n - count;
  if (isolated == 0 || isolated * 10 < g.n) return "";
  return std::to_string(isolated) + " of the " + std::to_string(g.n) +
         " vertices are isolated: ids that no edge names, since an edge list's ids are kept as they stand; "
         "--renumber numbers the ids densely and writes the map as \"c v NEW INPUT\" lines "
         "(mwc-check --kernel reads them)";
}

// The edges of a store as edge lines whose loading gives every list its
// order: an edge is written once it stands first, among the edges not yet
// written, in the lists of both its ends (the reverse entries say which
// entry is which edge). Lists whose orders admit no such order of lines
// (possible in a binary file of another writer) get the first entry of the
// lowest list written anyway; `reordered` is then set.
bool write_store_text(Output_file& file, const Graph& g, bool& reordered) {
  Writer out(file);
  const size_t entries = g.adj.size();
  out.put("p edge ");
  out.put_u64(g.n);
  out.put(' ');
  out.put_u64(entries / 2);
  out.put('\n');
  for (Vertex v = 1; v <= g.n; ++v) {
    out.put("v ");
    out.put_u64(v);
    out.put(' ');
    out.put_u64(uint64_t(g.vertex_weight[v]));
    out.put('\n');
  }
  enum : uint8_t { waiting, queued, written };
  std::vector<uint8_t> state(entries, waiting);
  std::vector<uint32_t> head(g.adj_begin.begin(), g.adj_begin.end() - 1);
  auto end_of = [&](Vertex v) { return g.adj_begin[v] + g.adj_len[v]; };
  std::vector<std::pair<Vertex, uint32_t>> ready;  // a queue: ready[front..]
  size_t front = 0;
  auto offer = [&](Vertex u) {
    const uint32_t p = head[u];
    if (p == end_of(u) || state[p] != waiting) return;
    const uint32_t q = g.twin[p];
    if (head[g.adj[p]] != q) return;
    state[p] = state[q] = queued;
    ready.emplace_back(u, p);
  };
  for (Vertex u = 1; u <= g.n; ++u) offer(u);
  reordered = false;
  Vertex lowest = 1;
  for (size_t done = 0; done < entries / 2; ++done) {
    if (front == ready.size()) {
      // no edge stands first at both ends
      while (head[lowest] == end_of(lowest)) ++lowest;
      const uint32_t p = head[lowest];
      state[p] = state[g.twin[p]] = queued;
      ready.emplace_back(lowest, p);
      reordered = true;
    }
    const auto [u, p] = ready[front++];
    const Vertex v = g.adj[p];
    out.put("e ");
    out.put_u64(u);
    out.put(' ');
    out.put_u64(v);
    out.put('\n');
    state[p] = state[g.twin[p]] = written;
    for (const Vertex x : {u, v}) {
      while (head[x] != end_of(x) && state[head[x]] == written) ++head[x];
      offer(x);
    }
    if (front > (size_t(1) << 20) && front * 2 > ready.size()) {
      ready.erase(ready.begin(), ready.begin() + std::ptrdiff_t(front));
      front = 0;
    }
  }
  out.flush();
  return true;
}

// Edge lists keep their ids; the same note as for the text output, from
// the store.
std::string isolated_note(const Graph& g) {
  uint64_t isolated = 0;
  for (Vertex v = 1; v <= g.n; ++v) isolated += g.adj_len[v] == 0;
  if (g.n == 0 || isolated == 0 || isolated * 10 < g.n) return "";
  return std::to_string(isolated) + " of the " + std::to_string(g.n) +
         " vertices are isolated: ids that no edge names, since an edge list's ids are kept as they stand; "
         "--renumber numbers the ids densely (and writes the text format, with the map as \"c v NEW INPUT\" lines)";
}

// Through the graph store: a binary input (any output) or a binary output.
// `head`: the first bytes of standard input on a pipe, read already.
bool convert_store(const Options& opt, bool binary_input, const std::string& head, Output_file& file,
                   std::string& error, std::string* note) {
  const std::string name = shown_name(opt.input);
  Graph g;
  Binary_source source;
  const Format format =
      binary_input ? Format::solver : opt.format_given ? opt.format : guess_file_format(opt.input);
  if (binary_input && (opt.format_given || opt.renumber ||
                       (opt.weights.source != Weight_source::automatic && opt.weights.source != Weight_source::own))) {
    error = name + ": a binary graph file is converted as it stands: no --format, --renumber nor --weights other than own";
    return false;
  }
  if (format == Format::solver) {
    if (!takes_own_weights(name, "a file in the solver's format", opt.weights, error)) return false;
    // the whole file or nothing, as every program that hands a graph on
    Load_options strict;
    strict.strict = true;
    const Load_report r = head.empty() ? load_graph(opt.input, g, strict) : load_binary_head(head, g, strict);
    if (!loaded(name, r, error)) return false;
    source.declared_edges = r.declared_edges;
    source.loops_dropped = r.loops_dropped;
  } else {
    if (!read_graph(opt.input, format, opt.weights, g, error, nullptr, Read_interrupt(), true, &head)) return false;
    source.declared_edges = g.adj.size() / 2;  // the text output's problem line
    if (note && format == Format::edgelist) *note = isolated_note(g);
  }
  if (writes_binary(opt)) {
    if (!write_binary_graph(g, source, file, error)) return false;
    return file.commit(error);
  }
  bool reordered = false;
  write_store_text(file, g, reordered);
  if (!file.commit(error)) return false;
  if (reordered && note)
    *note = "the lists of " + name +
            " are in orders that no sequence of edge lines gives: the text lists some edges of a vertex in another order";
  return true;
}

}  // namespace

bool writes_binary(const Options& opt) {
  if (opt.to != Output_format::by_name) return opt.to == Output_format::binary;
  const std::string& out = opt.output;
  if (out.size() < 5) return false;
  std::string ext = out.substr(out.size() - 5);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext == ".mwcb";
}

bool convert(const Options& opt, std::string& error, std::string* note) {
  // Opened first, so that an output that is an input is refused before
  // anything is read; the target itself changes only at the commit.
  Output_file file(opt.temp_files);
  std::vector<std::string> inputs{opt.input};
  if (opt.weights.source == Weight_source::file) inputs.push_back(opt.weights.path);
  if (!file.open(opt.output.empty() ? "-" : opt.output, inputs, error)) return false;
  if (note) note->clear();
  // A pipe is told a binary graph file by its first bytes, which its
  // reader then takes back (the solver's format's reader looks at them
  // itself).
  const std::string head =
      opt.format_given && opt.format == Format::solver ? std::string() : standard_input_head(opt.input);
  const bool binary_input = is_binary_graph_head(head.data(), head.size()) || is_binary_graph_file(opt.input);
  if (binary_input || writes_binary(opt)) return convert_store(opt, binary_input, head, file, error, note);

  Settle_options settle;
  settle.head = head;
  settle.format = opt.format;
  settle.weights = opt.weights;
  settle.renumber = opt.renumber;
  Settled_graph g;
  Input_error fault;
  if (!read_settled(opt.input, settle, g, fault)) {
    error = fault.text();
    return false;
  }
  if (note) {
    const Format format = opt.format == Format::guess ? guess_format(opt.input) : opt.format;
    *note = format == Format::edgelist && !opt.renumber ? sparse_ids_note(g) : "";
  }
  return write_output(file, g, error);
}

}  // namespace mwc_convert

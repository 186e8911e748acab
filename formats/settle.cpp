// After reading: output numbering, deduplication of the edges (radix sort
// of 64-bit keys) and the choice of the weights, for read_settled().
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "formats/format_table.h"
#include "formats/graph_input.h"
#include "formats/settled.h"

namespace mwc_formats {
namespace {

int bit_width(uint64_t x) {
  int w = 0;
  while (x) {
    ++w;
    x >>= 1;
  }
  return w;
}

// LSD radix sort of keys below 2^bits, with up to 11-bit digits; passes in
// which every key has the same digit are skipped.
void radix_sort(std::vector<uint64_t>& a, int bits) {
  const size_t n = a.size();
  if (n < 4096 || bits == 0) {
    std::sort(a.begin(), a.end());
    return;
  }
  const int passes = (bits + 10) / 11;
  const int digit = (bits + passes - 1) / passes;
  const size_t buckets = size_t(1) << digit;
  const uint64_t mask = buckets - 1;
  std::vector<size_t> count(buckets * size_t(passes), 0);
  for (uint64_t x : a)
    for (int p = 0; p < passes; ++p) ++count[size_t(p) * buckets + ((x >> (p * digit)) & mask)];
  std::vector<uint64_t> tmp(n);
  uint64_t* src = a.data();
  uint64_t* dst = tmp.data();
  for (int p = 0; p < passes; ++p) {
    size_t* c = &count[size_t(p) * buckets];
    if (c[(src[0] >> (p * digit)) & mask] == n) continue;
    size_t at = 0;
    for (size_t d = 0; d < buckets; ++d) {
      size_t k = c[d];
      c[d] = at;
      at += k;
    }
    const int shift = p * digit;
    for (size_t i = 0; i < n; ++i) {
      uint64_t x = src[i];
      dst[c[(x >> shift) & mask]++] = x;
    }
    std::swap(src, dst);
  }
  if (src != a.data()) a.swap(tmp);
}

// Removes repeats from a sorted vector; returns how many went.
uint64_t drop_repeats(std::vector<uint64_t>& a) {
  size_t before = a.size();
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return before - a.size();
}

// The edges of g as sorted keys of width-bit halves, each edge once.
void settle_edges(Graph_input& g, uint64_t max_internal, Settled_graph& s) {
  s.key_width = std::max(1, bit_width(max_internal));
  const int w = s.key_width;
  const uint64_t low = (uint64_t(1) << w) - 1;
  s.edge_keys.swap(g.keys);
  std::vector<uint64_t>& k = s.edge_keys;
  if (w < 32)
    for (uint64_t& x : k) x = (x >> 32) << w | (x & 0xffffffffu);
  radix_sort(k, 2 * w);
  s.repeated = drop_repeats(k);
  if (g.arcs) {
    // Each edge is listed at both of its ends: fold the two directions.
    for (uint64_t& x : k) {
      uint64_t a = x >> w, b = x & low;
      if (a > b) x = b << w | a;
    }
    radix_sort(k, 2 * w);
    size_t i = 0;
    while (i < k.size()) {
      if (i + 1 < k.size() && k[i + 1] == k[i]) {
        i += 2;
      } else {
        ++s.one_sided;
        ++i;
      }
    }
    drop_repeats(k);
  }
}

// Output numbering: output number f = internal number + shift. Nothing
// here is sized by a count in the file: declared vertices that no line
// names are numbered without being listed.
void settle_numbering(Graph_input& g, const std::string& file, Settled_graph& s) {
  if (g.renumber) {
    // Declared vertices that no line named keep their place in the graph,
    // after the others, in ascending order (Settled_graph::input_id_of).
    s.named = g.map.order();
    if (g.declared) {
      s.named_sorted = s.named;
      std::sort(s.named_sorted.begin(), s.named_sorted.end());
    }
    s.n = g.declared ? g.declared_n : g.map.size();
    s.shift = 1;
  } else if (g.declared) {
    s.n = g.declared_n;
  } else {
    s.shift = g.saw_zero ? 1 : 0;
    s.n = g.saw_any ? g.max_id + s.shift : 0;
    if (s.n > kMaxVertexCount)
      fail(file, 0, "ids 0.." + std::to_string(g.max_id) + " give more than " + std::to_string(kMaxVertexCount) +
                        " vertices (--renumber numbers ids densely)");
  }
}

// Input id of output vertex f.
uint64_t input_id(const Graph_input& g, const Settled_graph& s, uint64_t f) {
  return g.renumber ? s.input_id_of(f) : f - s.shift;
}

// Output vertex of input id `id` under renumbering, 0 if it is none.
uint64_t renumbered_vertex(const Graph_input& g, const Settled_graph& s, uint64_t id) {
  uint32_t k;
  if (g.map.find(id, k)) return uint64_t(k) + 1;
  if (!g.declared || id == 0 || id > g.declared_n) return 0;
  const uint64_t below = uint64_t(std::lower_bound(s.named_sorted.begin(), s.named_sorted.end(), id) -
                                  s.named_sorted.begin());
  return s.named.size() + id - below;
}

// The weights of vertices 1..n in order, each from `get`; the first vertex
// without one fails with `missing(id)`. The array grows as the vertices
// are found, so a count far beyond the weights given costs nothing.
template <class Get, class Missing>
std::vector<int64_t> every_weight(const Graph_input& g, const Settled_graph& s, uint64_t given, Get get,
                                  Missing missing) {
  std::vector<int64_t> w;
  w.reserve(size_t(std::min(s.n, given)) + 1);
  w.push_back(0);
  for (uint64_t f = 1; f <= s.n; ++f) {
    int64_t x;
    if (!get(f, x)) missing(input_id(g, s, f));
    w.push_back(x);
  }
  return w;
}

std::vector<int64_t> own_weights(const Graph_input& g, const Settled_graph& s, const std::string& file) {
  return every_weight(
      g, s, g.own.count(), [&](uint64_t f, int64_t& x) { return g.own.get(input_id(g, s, f), x); },
      [&](uint64_t id) {
        fail(file, 0, "vertex " + std::to_string(id) +
                          " has no weight line (--weights mod200 or unit ignore the file's weights)");
      });
}

// "id weight" lines, ids in the input's numbering. Vertices of the input
// must all be listed; output vertices that stand for no input id (gaps in
// kept edge-list ids) get weight 1.
void file_weights(const Graph_input& g, Settled_graph& s, const std::string& path, const std::string& input,
                  Read_interrupt interrupt) {
  Vertex_values by_vertex;  // by output vertex
  std::vector<std::pair<uint64_t, int64_t>> listed;
  Input_lines in(path, interrupt);
  int64_t sum = 0;
  while (in.next_line()) {
    const char *b, *e;
    if (!in.token(b, e) || *b == '#' || *b == '%' || *b == 'c') continue;
    const Number x(b, e);
    Number y;
    if (!in.token(b, e)) in.fail("expected 'id weight'");
    y = Number(b, e);
    if (!in.at_end()) in.fail("expected 'id weight'");
    uint64_t id = parse_id(in, x);
    int64_t weight = parse_weight(in, y);
    uint64_t f = 0;
    if (g.renumber) {
      f = renumbered_vertex(g, s, id);
      if (f == 0) in.fail("vertex id " + std::to_string(id) + " does not occur in " + input);
    } else if (id < s.n) {
      f = id + s.shift;
    } else if (id == s.n && s.shift == 0) {
      f = id;
    }
    if (f == 0)
      in.fail("vertex id " + std::to_string(id) + " is not a vertex of " + input + " (ids " +
              std::to_string(1 - s.shift) + ".." + std::to_string(s.n - s.shift) + ")");
    if (!by_vertex.set(f, weight)) in.fail("second weight for vertex " + std::to_string(id));
    listed.emplace_back(f, weight);
    add_weight(in, sum, weight);
  }
  auto missing = [&](uint64_t id) { fail(path, 0, "no weight for vertex " + std::to_string(id)); };
  if (g.renumber || g.declared) {
    s.weight = every_weight(
        g, s, by_vertex.count(), [&](uint64_t f, int64_t& x) { return by_vertex.get(f, x); }, missing);
    return;
  }
  // Kept edge-list ids: the ids that occur (ends of edges, loops) need a
  // weight, the gaps between them weigh 1.
  std::vector<uint64_t> occurs;
  occurs.reserve(2 * s.edge_count() + g.loop_ids.size());
  for (size_t i = 0; i < s.edge_count(); ++i) {
    occurs.push_back(s.edge_u(i));
    occurs.push_back(s.edge_v(i));
  }
  for (uint32_t id : g.loop_ids) occurs.push_back(uint64_t(id) + s.shift);
  std::sort(occurs.begin(), occurs.end());
  for (uint64_t f : occurs) {
    int64_t x;
    if (!by_vertex.get(f, x)) missing(f - s.shift);
  }
  const uint64_t gaps = s.n - by_vertex.count();
  if (gaps > uint64_t(kMaxWeightSum - sum)) fail(path, 0, "vertex weights add up to more than 2^61");
  std::sort(listed.begin(), listed.end());
  if (s.n <= 2 * listed.size() + 4096) {
    s.weight.assign(size_t(s.n) + 1, 1);
    s.weight[0] = 0;
    for (const auto& p : listed) s.weight[p.first] = p.second;
  } else {
    s.listed.swap(listed);
  }
}

void settle(const std::string& path, const Settle_options& options, Settled_graph& s) {
  const Format format = options.format == Format::guess ? guess_format(path) : options.format;
  const Format_row* row = format_row(format);
  if (!row || !row->settle) fail(path, 0, std::string(format_name(format)) + " files are read as they stand, not settled");
  const Weight_option& weights = options.weights;
  Graph_input g;
  g.renumber = options.renumber;
  g.track_loops = weights.source == Weight_source::file && !options.renumber && format == Format::edgelist;
  std::string input_name;
  {
    Input_lines in(path, options.interrupt, path == "-" ? options.head : std::string());
    input_name = in.name();
    row->settle(in, g);
  }

  Weight_source mode = weights.source;
  if (mode == Weight_source::automatic) mode = g.has_own ? Weight_source::own : Weight_source::mod200;
  if (mode == Weight_source::own && !g.has_own)
    fail(input_name, 0,
         "--weights own: the file has no vertex weights of its own" +
             (g.no_own_reason.empty() ? std::string() : " (" + g.no_own_reason + ")"));
  s = Settled_graph();
  s.weights = mode;
  s.renumbered = g.renumber;

  settle_numbering(g, input_name, s);
  s.loops = g.loops;
  settle_edges(g, s.n == 0 ? 0 : s.n - s.shift, s);

  if (mode == Weight_source::own) s.weight = own_weights(g, s, input_name);
  if (mode == Weight_source::file) file_weights(g, s, weights.path, input_name, options.interrupt);
}

}  // namespace
}  // namespace mwc_formats

bool read_settled(const std::string& path, const Settle_options& options, Settled_graph& out,
                  Input_error& error) {
  try {
    mwc_formats::settle(path, options, out);
    return true;
  } catch (const mwc_formats::Read_failure& f) {
    error = f.error;
  } catch (const std::bad_alloc&) {
    error = Input_error{path == "-" ? "<stdin>" : path, 0, "out of memory"};
  }
  out = Settled_graph();
  return false;
}

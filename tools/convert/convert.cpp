// Conversion after reading: output numbering, deduplication, weights and
// the output file.
#include "convert.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "graph_input.hpp"
#include "io/output_file.h"

namespace mwc_convert {

Format guess_format(const std::string& name) {
  // "graph.mtx.gz" is a Matrix Market file
  std::string path = name;
  if (path.size() > 3) {
    std::string tail = path.substr(path.size() - 3);
    for (char& c : tail)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (tail == ".gz") path.resize(path.size() - 3);
  }
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::edgelist;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (ext == "mtx") return Format::mtx;
  if (ext == "graph" || ext == "metis") return Format::metis;
  if (ext == "clq" || ext == "dimacs") return Format::dimacs;
  return Format::edgelist;
}

bool can_carry_weights(Format f) { return f == Format::metis || f == Format::dimacs; }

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

struct Edge_set {
  std::vector<uint64_t> keys;  // (a << width) | b, a < b, sorted, internal numbers
  int width = 1;
  uint64_t repeated = 0;
  uint64_t one_sided = 0;
};

Edge_set settle_edges(Graph_input& g, uint64_t max_internal) {
  Edge_set s;
  s.width = std::max(1, bit_width(max_internal));
  const int w = s.width;
  const uint64_t low = (uint64_t(1) << w) - 1;
  s.keys.swap(g.keys);
  std::vector<uint64_t>& k = s.keys;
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
  return s;
}

// Output numbering: output number f = internal number + shift.
struct Numbering {
  uint64_t n = 0;
  uint64_t shift = 0;
};

Numbering settle_numbering(Graph_input& g, const std::string& file) {
  Numbering num;
  if (g.renumber) {
    // Declared vertices that no line named keep their place in the graph,
    // after the others, in ascending order.
    if (g.declared)
      for (uint64_t id = 1; id <= g.declared_n; ++id) g.map.insert(id);
    num.n = g.map.size();
    num.shift = 1;
  } else if (g.declared) {
    num.n = g.declared_n;
  } else {
    num.shift = g.saw_zero ? 1 : 0;
    num.n = g.saw_any ? g.max_id + num.shift : 0;
    if (num.n > kMaxVertexCount)
      fail(file, 0, "ids 0..2147483646 give more than 2147483646 vertices (--renumber numbers ids densely)");
  }
  return num;
}

// Input id of output vertex f.
uint64_t input_id(const Graph_input& g, const Numbering& num, uint64_t f) {
  return g.renumber ? g.map.id_of(uint32_t(f - 1)) : f - num.shift;
}

std::vector<int64_t> own_weights(const Graph_input& g, const Numbering& num, const std::string& file) {
  std::vector<int64_t> w(size_t(num.n) + 1, 0);
  for (uint64_t f = 1; f <= num.n; ++f) {
    uint64_t id = input_id(g, num, f);
    w[f] = g.own[id];
    if (w[f] < 0)
      fail(file, 0, "vertex " + std::to_string(id) +
                        " has no weight line (--weights mod200 or unit ignore the file's weights)");
  }
  return w;
}

// "id weight" lines, ids in the input's numbering. Vertices of the input
// must all be listed; output vertices that stand for no input id (gaps in
// kept edge-list ids) get weight 1.
std::vector<int64_t> file_weights(const Graph_input& g, const Numbering& num, const std::string& path,
                                  const std::string& input) {
  std::vector<int64_t> w(size_t(num.n) + 1, -1);
  Line_reader in(path);
  int64_t sum = 0;
  const char *b, *e;
  while (in.next(b, e)) {
    Tokens t(b, e);
    const char *ib, *ie, *wb, *we;
    if (!t.next(ib, ie) || *ib == '#' || *ib == '%' || *ib == 'c') continue;
    if (!t.next(wb, we) || !t.at_end()) in.fail("expected 'id weight'");
    uint64_t id = parse_id(in, ib, ie);
    int64_t weight = parse_weight(in, wb, we);
    uint64_t f = 0;
    if (g.renumber) {
      uint32_t k;
      if (!g.map.find(id, k)) in.fail("vertex id " + std::to_string(id) + " does not occur in " + input);
      f = uint64_t(k) + 1;
    } else if (id < num.n) {
      f = id + num.shift;
    } else if (id == num.n && num.shift == 0) {
      f = id;
    }
    if (f == 0)
      in.fail("vertex id " + std::to_string(id) + " is not a vertex of " + input + " (ids " +
              std::to_string(1 - num.shift) + ".." + std::to_string(num.n - num.shift) + ")");
    if (w[f] >= 0) in.fail("second weight for vertex " + std::to_string(id));
    w[f] = weight;
    add_weight(in, sum, weight);
  }
  for (uint64_t f = 1; f <= num.n; ++f) {
    if (w[f] >= 0) continue;
    uint64_t id = input_id(g, num, f);
    bool occurs = true;
    if (!g.renumber && !g.declared) {
      size_t word = size_t(id >> 6);
      occurs = word < g.seen.size() && (g.seen[word] >> (id & 63) & 1);
    }
    if (occurs) fail(path, 0, "no weight for vertex " + std::to_string(id));
    w[f] = 1;
    if (sum == kMaxWeightSum) fail(path, 0, "vertex weights add up to more than 2^61");
    ++sum;
  }
  return w;
}

void write_output(Output_file& file, const Graph_input& g, const Numbering& num, const Edge_set& edges,
                  Weights mode, const std::vector<int64_t>& weights, uint64_t loops) {
  Writer out(file);

  if (loops || edges.repeated) {
    out.put("c dropped ");
    out.put_u64(loops);
    out.put(" loops and ");
    out.put_u64(edges.repeated);
    out.put(" repeated edges\n");
  }
  if (edges.one_sided) {
    out.put("c ");
    out.put_u64(edges.one_sided);
    out.put(" edges were listed at one end only\n");
  }
  if (g.renumber) {
    for (uint64_t v = 1; v <= num.n; ++v) {
      out.put("c v ");
      out.put_u64(v);
      out.put(' ');
      out.put_u64(g.map.id_of(uint32_t(v - 1)));
      out.put('\n');
    }
  }
  out.put("p edge ");
  out.put_u64(num.n);
  out.put(' ');
  out.put_u64(edges.keys.size());
  out.put('\n');
  for (uint64_t v = 1; v <= num.n; ++v) {
    out.put("v ");
    out.put_u64(v);
    out.put(' ');
    switch (mode) {
      case Weights::unit:
        out.put('1');
        break;
      case Weights::own:
      case Weights::file:
        out.put_u64(uint64_t(weights[v]));
        break;
      default:
        out.put_u64(v % 200 + 1);
        break;
    }
    out.put('\n');
  }
  const int w = edges.width;
  const uint64_t low = (uint64_t(1) << w) - 1;
  for (uint64_t x : edges.keys) {
    out.put("e ");
    out.put_u64((x >> w) + num.shift);
    out.put(' ');
    out.put_u64((x & low) + num.shift);
    out.put('\n');
  }
  out.flush();
  std::string error;
  if (!file.commit(error)) fail("", 0, error);
}

}  // namespace

void convert(const Options& opt) {
  // Opened first, so that an output that is an input is refused before
  // anything is read; the target itself changes only at the commit.
  Output_file file;
  std::vector<std::string> inputs{opt.input};
  if (opt.weights == Weights::file) inputs.push_back(opt.weights_path);
  std::string error;
  if (!file.open(opt.output.empty() ? "-" : opt.output, inputs, error)) fail("", 0, error);

  Graph_input g;
  g.renumber = opt.renumber;
  g.track_seen = opt.weights == Weights::file && !opt.renumber && opt.format == Format::edgelist;
  std::string input_name;
  {
    Line_reader in(opt.input);
    input_name = in.name();
    switch (opt.format) {
      case Format::edgelist:
        read_edgelist(in, g);
        break;
      case Format::mtx:
        read_mtx(in, g);
        break;
      case Format::metis:
        read_metis(in, g);
        break;
      case Format::dimacs:
        read_dimacs(in, g);
        break;
    }
  }

  Weights mode = opt.weights;
  if (mode == Weights::automatic) mode = g.has_own ? Weights::own : Weights::mod200;
  if (mode == Weights::own && !g.has_own)
    fail(input_name, 0,
         "--weights own: the file has no vertex weights of its own" +
             (g.no_own_reason.empty() ? std::string() : " (" + g.no_own_reason + ")"));

  Numbering num = settle_numbering(g, input_name);
  uint64_t loops = g.loops;
  Edge_set edges = settle_edges(g, num.n == 0 ? 0 : num.n - num.shift);

  std::vector<int64_t> weights;
  if (mode == Weights::own) weights = own_weights(g, num, input_name);
  if (mode == Weights::file) weights = file_weights(g, num, opt.weights_path, input_name);
  g.own = std::vector<int64_t>();

  write_output(file, g, num, edges, mode, weights, loops);
}

}  // namespace mwc_convert

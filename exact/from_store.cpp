// CSR of the graph store's remaining vertices. The store's lists hold
// repeated entries for repeated edge lines and are in no order; the CSR's
// are ascending and unique. Lists are filled by walking the vertices in
// ascending new number and appending each to its neighbors' lists, so they
// come out sorted without a sort; repeats are then adjacent and merged.
//
// The peel works on arrays of its own and never changes the store; the part
// it keeps becomes a CSR, or a store of its own, with no further copy.
#include "exact/from_store.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "graph/graph.h"

namespace exact {

Store_csr csr_from_store(const Graph& g, const std::vector<uint8_t>* kept) {
  Store_csr out;
  std::vector<Vertex> vertices;
  if (kept) {
    for (Vertex v : g.remaining_vertex.vertices)
      if ((*kept)[v]) vertices.push_back(v);
  } else {
    vertices = g.remaining_vertex.vertices;
  }
  auto input_of = [&](Vertex v) { return g.input_number(v); };
  std::sort(vertices.begin(), vertices.end(), [&](Vertex a, Vertex b) { return input_of(a) < input_of(b); });
  const uint32_t n = uint32_t(vertices.size());
  std::vector<uint32_t> id(size_t(g.n) + 1, UINT32_MAX);
  for (uint32_t i = 0; i < n; ++i) id[vertices[i]] = i;

  Csr_graph& c = out.graph;
  c.n = n;
  c.weights.resize(n);
  out.input_vertex.resize(n);
  out.store_vertex.assign(vertices.begin(), vertices.end());
  c.offsets.assign(size_t(n) + 1, 0);
  // Room for the entries among the vertices taken, counted first: the
  // lists of a few kept hubs of a large graph can hold many times more.
  const unsigned threads = g.adj.size() >= (size_t(1) << 22) ? loading_threads() : 1;
  run_parallel((size_t(n) + 4095) / 4096, threads, [&](size_t chunk) {
    const uint32_t end = uint32_t(std::min<size_t>(n, (chunk + 1) * 4096));
    for (uint32_t i = uint32_t(chunk * 4096); i < end; ++i) {
      const Vertex v = vertices[i];
      const Vertex* lv = g.list(v);
      uint64_t count = 0;
      for (uint32_t k = 0; k < g.adj_len[v]; ++k) count += id[lv[k]] != UINT32_MAX;
      c.offsets[i + 1] = count;
    }
  });
  for (uint32_t i = 0; i < n; ++i) {
    const Vertex v = vertices[i];
    c.weights[i] = g.vertex_weight[v];
    out.input_vertex[i] = input_of(v);
    c.offsets[i + 1] += c.offsets[i];
  }
  std::vector<uint32_t> list(c.offsets[n]);
  std::vector<uint64_t> fill(c.offsets.begin(), c.offsets.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const Vertex v = vertices[i];
    const Vertex* lv = g.list(v);
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) {
      const uint32_t j = id[lv[k]];
      if (j == UINT32_MAX || j == i) continue;  // not kept (a consistent store has no loops)
      list[fill[j]++] = i;
    }
  }
  // merge repeats in place, lists ascending
  uint64_t write = 0;
  for (uint32_t j = 0; j < n; ++j) {
    const uint64_t begin = c.offsets[j], end = fill[j];
    c.offsets[j] = write;
    for (uint64_t e = begin; e < end; ++e)
      if (e == begin || list[e] != list[e - 1]) list[write++] = list[e];
  }
  c.offsets[n] = write;
  list.resize(write);
  if (write < list.capacity() / 4 * 3) list.shrink_to_fit();  // many repeats
  c.neighbors = std::move(list);
  return out;
}

Peel peel_store(const Graph& g, Weight W) {
  Peel peel;
  const std::vector<Vertex>& vertices = g.remaining_vertex.vertices;
  std::vector<uint8_t>& kept = peel.kept;
  kept.assign(size_t(g.n) + 1, 0);
  std::vector<Weight> sum(size_t(g.n) + 1, 0);
  std::vector<Vertex> stack;
  for (Vertex v : vertices) {
    sum[v] = g.vertex_weight[v] + g.vertex_neighbor_weight[v];
    if (sum[v] <= W)
      stack.push_back(v);
    else
      kept[v] = 1;
  }
  while (!stack.empty()) {
    const Vertex v = stack.back();
    stack.pop_back();
    const Weight wv = g.vertex_weight[v];
    for (const Vertex *p = g.list(v), *end = p + g.adj_len[v]; p != end; ++p)
      if (kept[*p] && (sum[*p] -= wv) <= W) {
        kept[*p] = 0;
        stack.push_back(*p);
      }
  }
  for (Vertex v : vertices)
    if (kept[v]) {
      ++peel.vertices;
      for (const Vertex *p = g.list(v), *end = p + g.adj_len[v]; p != end; ++p) peel.entries += kept[*p];
    }
  return peel;
}

Graph store_part(const Graph& g, const Peel& peel) {
  const std::vector<uint8_t>& kept = peel.kept;
  std::vector<Vertex> new_of(size_t(g.n) + 1, 0);
  std::vector<Vertex> old_of(1, 0);
  old_of.reserve(size_t(peel.vertices) + 1);
  for (Vertex v = 1; v <= g.n; ++v)
    if (kept[v]) {
      new_of[v] = Vertex(old_of.size());
      old_of.push_back(v);
    }
  const Vertex k = Vertex(old_of.size() - 1);
  std::vector<Weight> weights(size_t(k) + 1, 0);
  for (Vertex i = 1; i <= k; ++i) weights[i] = g.vertex_weight[old_of[i]];
  // each edge once, from its lower end; a repeated edge as often as it is
  // repeated (both ends list it that often)
  std::vector<Vertex> ends;
  ends.reserve(peel.entries);
  for (Vertex i = 1; i <= k; ++i) {
    const Vertex v = old_of[i];
    for (const Vertex *p = g.list(v), *end = p + g.adj_len[v]; p != end; ++p)
      if (new_of[*p] > i) {
        ends.push_back(i);
        ends.push_back(new_of[*p]);
      }
  }
  Graph out;
  const bool fits = out.assign(k, std::move(weights), ends);
  assert(fits);  // its sums are parts of g's
  (void)fits;
  out.find_repeated_neighbors();
  out.input_vertex.assign(size_t(k) + 1, 0);
  for (Vertex i = 1; i <= k; ++i) {
    const int64_t input = g.input_number(old_of[i]);
    out.input_vertex[i] = input == int64_t(i) ? 0 : input;
  }
  return out;
}

}  // namespace exact

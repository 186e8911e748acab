// CSR of the graph store's remaining vertices. The store's lists hold
// repeated entries for repeated edge lines and are in no order; the CSR's
// are ascending and unique. Lists are filled by walking the vertices in
// ascending new number and appending each to its neighbours' lists, so they
// come out sorted without a sort; repeats are then adjacent and merged.
#include "exact/from_store.h"

#include <algorithm>
#include <numeric>

#include "graph/graph.h"

namespace exact {

Store_csr csr_from_store(const Graph& g) {
  Store_csr out;
  std::vector<Vertex> vertices = g.remaining_vertex.vertices;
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
  for (uint32_t i = 0; i < n; ++i) {
    const Vertex v = vertices[i];
    c.weights[i] = g.vertex_weight[v];
    out.input_vertex[i] = input_of(v);
    c.offsets[i + 1] = c.offsets[i] + g.adj_len[v];
  }
  std::vector<uint32_t> list(c.offsets[n]);
  std::vector<uint64_t> fill(c.offsets.begin(), c.offsets.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const Vertex v = vertices[i];
    const Vertex* lv = g.list(v);
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) {
      const uint32_t j = id[lv[k]];
      if (j == UINT32_MAX || j == i) continue;  // cannot happen in a consistent store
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
  list.shrink_to_fit();
  c.neighbours = std::move(list);
  return out;
}

}  // namespace exact

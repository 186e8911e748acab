// Graph store: remaining-vertex set, the flat adjacency layout and entry
// deletion. See graph.h for the invariants.
#include "graph/graph.h"

#include <cassert>

Graph_store graph;

void Remaining_vertex::fill(Vertex n) {
  vertices.clear();
  vertices.reserve(size_t(n) + 1);
  index_in_vertices.assign(size_t(n) + 1, 0);
  for (Vertex i = 1; i <= n; ++i) {
    vertices.push_back(i);
    index_in_vertices[i] = i - 1;
  }
}

void Remaining_vertex::remove(Vertex v) {
  const uint32_t p = index_in_vertices[v];
  assert(p < vertices.size() && vertices[p] == v);
  const Vertex w = vertices.back();
  index_in_vertices[w] = p;
  vertices[p] = w;
  vertices.pop_back();
}

bool Graph_store::assign(Vertex count, std::vector<Weight> weights,
                         const std::vector<Vertex>& edge_ends) {
  assert(weights.size() == size_t(count) + 1);
  n = count;
  const size_t slots = size_t(n) + 1;
  vertex_weight = std::move(weights);
  adj_len.assign(slots, 0);
  for (Vertex x : edge_ends) ++adj_len[x];
  adj_begin.assign(slots + 1, 0);
  for (size_t v = 0; v < slots; ++v) adj_begin[v + 1] = adj_begin[v] + adj_len[v];
  adj_len_loaded = adj_len;

  // Lists in file order: an edge {u, v} appends v to N(u), then u to N(v).
  adj.assign(edge_ends.size(), 0);
  std::vector<uint64_t> cursor(adj_begin.begin(), adj_begin.end() - 1);
  vertex_neighbor_weight.assign(slots, 0);
  bool fits = true;
  for (size_t i = 0; i + 1 < edge_ends.size(); i += 2) {
    const Vertex u = edge_ends[i], v = edge_ends[i + 1];
    assert(u != v && u >= 1 && u <= n && v >= 1 && v <= n);
    adj[cursor[u]++] = v;
    adj[cursor[v]++] = u;
    // both terms are at most kMaxWeightSum, so neither addition can wrap
    vertex_neighbor_weight[u] += vertex_weight[v];
    vertex_neighbor_weight[v] += vertex_weight[u];
    if (vertex_neighbor_weight[u] > kMaxWeightSum - vertex_weight[u] ||
        vertex_neighbor_weight[v] > kMaxWeightSum - vertex_weight[v]) {
      fits = false;
      break;
    }
  }
  linear_vertice_map.assign(slots, 0);
  remaining_vertex.fill(n);
  solution.clear();
  solution.reserve(slots);
  best_solution.clear();
  best_solution.reserve(slots);
  solution_weight = 0;
  best_solution_weight = 0;
  return fits;
}

void Graph_store::build_sorted_view() {
  // Transposing the lists in ascending vertex order yields every list sorted:
  // x receives v once for each entry x of N(v), and N(x) holds v as often.
  adj_sorted.assign(adj.size(), 0);
  std::vector<uint64_t> cursor(adj_begin.begin(), adj_begin.end() - 1);
  for (Vertex v = 1; v <= n; ++v) {
    const Vertex* l = list(v);
    for (uint32_t k = 0; k < adj_len[v]; ++k) adj_sorted[cursor[l[k]]++] = v;
  }
}

void Graph_store::delete_entry(Vertex u, Vertex x) {
  Vertex* l = list(u);
  uint32_t len = adj_len[u];
  uint32_t k = 0;
  while (l[k] != x) {
    ++k;
    assert(k < len);
  }
  l[k] = l[len - 1];
  adj_len[u] = len - 1;
}

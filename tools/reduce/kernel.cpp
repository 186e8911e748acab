// Kernel of a graph for a known clique weight.
#include "tools/reduce/kernel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "reduce/compact.h"
#include "reduce/reduce.h"

void reduce_to_bound(Weight bound) {
  graph.best_solution_weight = bound;
  for (;;) {
    const size_t before = graph.remaining_vertex.size();
    if (before <= 100000)
      simplify_iterative();
    else
      simplify();
    if (graph.remaining_vertex.size() == before) return;
  }
}

void renumber_kernel() {
  Graph_store& g = graph;
  // compact() drops them and reuses their slots and weights: keep them first
  std::vector<std::pair<int64_t, Weight>> alone;
  for (Vertex v : g.remaining_vertex.vertices) {
    if (g.adj_len[v] != 0) continue;
    const int64_t input = g.linear_vertice_map[v];
    alone.emplace_back(input != 0 ? input : int64_t(v), g.vertex_weight[v]);
  }
  std::sort(alone.begin(), alone.end());
  compact();
  // Each one has a slot of its own among the old ones, so n stays within
  // the length of vertex_weight and vertex_neighbor_weight.
  for (const auto& [input, weight] : alone) {
    const Vertex v = ++g.n;
    g.adj_begin.push_back(g.adj.size());  // an empty list: begin = end mark = adj.size()
    g.adj_len.push_back(0);
    g.adj_len_loaded.push_back(0);
    if (g.has_repeated.size() == g.adj_len.size() - 1) g.has_repeated.push_back(0);
    g.linear_vertice_map.push_back(input == int64_t(v) ? 0 : input);
    g.vertex_weight[v] = weight;
    g.vertex_neighbor_weight[v] = 0;
  }
}

namespace {

// Calls f(u, v) once for every pair of adjacent vertices u < v, however often
// the edge is listed: seen[v] == u marks v as written from u.
template <class F>
void for_each_edge(F&& f) {
  const Graph_store& g = graph;
  std::vector<Vertex> seen(size_t(g.n) + 1, 0);
  for (Vertex u = 1; u <= g.n; ++u) {
    const Vertex* l = g.list(u);
    for (uint32_t k = 0; k < g.adj_len[u]; ++k) {
      const Vertex v = l[k];
      if (v <= u || seen[v] == u) continue;
      seen[v] = u;
      f(u, v);
    }
  }
}

}  // namespace

void write_graph(Writer& w) {
  const Graph_store& g = graph;
  uint64_t edges = 0;
  for_each_edge([&](Vertex, Vertex) { ++edges; });

  for (Vertex v = 1; v <= g.n; ++v) {
    const int64_t input = g.linear_vertice_map[v];
    w.put("c v ");
    w.put_u64(v);
    w.put(' ');
    w.put_i64(input != 0 ? input : int64_t(v));
    w.put('\n');
  }
  w.put("p edge ");
  w.put_u64(g.n);
  w.put(' ');
  w.put_u64(edges);
  w.put('\n');
  for (Vertex v = 1; v <= g.n; ++v) {
    w.put("v ");
    w.put_u64(v);
    w.put(' ');
    w.put_i64(g.vertex_weight[v]);
    w.put('\n');
  }
  for_each_edge([&](Vertex u, Vertex v) {
    w.put("e ");
    w.put_u64(u);
    w.put(' ');
    w.put_u64(v);
    w.put('\n');
  });
}

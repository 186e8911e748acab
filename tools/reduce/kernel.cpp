// Kernel of a graph for a known clique weight.
#include "tools/reduce/kernel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "graph/kernel.h"
#include "reduce/reduce.h"

void reduce_to_bound(Graph& g, Weight bound) {
  Reduction_work work;
  size_reduction_work(work, g.n);
  for (;;) {
    const size_t before = g.remaining_vertex.size();
    if (before <= 100000)
      simplify_iterative(g, work, bound);
    else
      simplify(g, work, bound);
    if (g.remaining_vertex.size() == before) return;
  }
}

Graph renumber_kernel(const Graph& g) {
  // the kernel drops them: they come after its vertices, by input number
  std::vector<std::pair<int64_t, Weight>> alone;
  for (Vertex v : g.remaining_vertex.vertices)
    if (g.adj_len[v] == 0) alone.emplace_back(g.input_number(v), g.vertex_weight[v]);
  std::sort(alone.begin(), alone.end());
  Graph k = extract_kernel(g);
  for (const auto& [input, weight] : alone) {
    const Vertex v = ++k.n;
    k.adj_begin.push_back(k.adj_begin.back());  // an empty list at the end of adj
    k.adj_len.push_back(0);
    k.adj_len_loaded.push_back(0);
    k.has_repeated.push_back(0);
    k.input_vertex.push_back(input == int64_t(v) ? 0 : input);
    k.vertex_weight.push_back(weight);
    k.vertex_neighbor_weight.push_back(0);
  }
  k.remaining_vertex.fill(k.n);
  return k;
}

namespace {

// Calls f(u, v) once for every pair of adjacent vertices u < v, however often
// the edge is listed: seen[v] == u marks v as written from u.
template <class F>
void for_each_edge(const Graph& g, F&& f) {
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

void write_graph(const Graph& g, Writer& w) {
  uint64_t edges = 0;
  for_each_edge(g, [&](Vertex, Vertex) { ++edges; });

  for (Vertex v = 1; v <= g.n; ++v) {
    w.put("c v ");
    w.put_u64(v);
    w.put(' ');
    w.put_i64(g.input_number(v));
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
  for_each_edge(g, [&](Vertex u, Vertex v) {
    w.put("e ");
    w.put_u64(u);
    w.put(' ');
    w.put_u64(v);
    w.put('\n');
  });
}

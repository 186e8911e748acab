// Full reduction pass: deletes every vertex with w(v) + nw(v) <= W, and every
// vertex that comes to fail that check as its neighbors go.
//
// Vertices that fail at the start are stacked in storage order of the
// remaining set; a neighbor is stacked at the moment it crosses from above
// W to W or below, so no vertex is stacked twice and no second sweep over
// the graph is needed. The stack is last in, first out: that order decides
// the orders of the remaining set and of the lists that the construction sees.
#include "reduce/reduce.h"

void size_reduction_work(Reduction_work& r, Vertex n) {
  const size_t slots = size_t(n) + 1;
  r.hit_in_common_neighbor.assign(slots, 0);
  r.hit.assign(slots, 0);
  r.index_in_working_vertex.assign(slots, 0);
  r.working_vertex.clear();
  r.working_vertex.reserve(slots);
  r.next_working_vertex.clear();
  r.next_working_vertex.reserve(slots);
  r.vertex_to_removed.clear();
}

void simplify(Graph& g, Reduction_work& r, Weight W) {
  const Weight* wt = g.vertex_weight.data();
  const Weight* nw = g.vertex_neighbor_weight.data();
  std::vector<Vertex>& stack = r.vertex_to_removed;
  for (Vertex v : g.remaining_vertex.vertices)
    if (wt[v] + nw[v] <= W) stack.push_back(v);
  while (!stack.empty()) {
    const Vertex v = stack.back();
    stack.pop_back();
    const Weight wv = wt[v];
    delete_vertex(g, v, [&](Vertex u) {
      if (wt[u] + nw[u] <= W && wt[u] + nw[u] + wv > W) stack.push_back(u);
    });
  }
}

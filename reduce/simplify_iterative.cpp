// Queue-driven reduction pass: sweeps over a queue of vertices, deleting each
// that fails the neighbor-sum check (w(v) + nw(v) <= W) or, failing that,
// whose upper bound is at most W.
//
// The first sweep examines every remaining vertex. When a deletion lowers a
// neighbor u, u is left to the current sweep if its stored position p lies
// between the deleted vertex's position q and the queue length L (both
// inclusive), and queued for the next sweep otherwise. Positions are written
// only at the start of a sweep for its own queue, so for a vertex outside it
// the position left by an earlier sweep or pass decides.
#include "reduce/reduce.h"

void simplify_iterative(Graph& g, Reduction_work& r, Weight W) {
  const Weight* wt = g.vertex_weight.data();
  const Weight* nw = g.vertex_neighbor_weight.data();
  uint8_t* hit = r.hit.data();
  uint32_t* index = r.index_in_working_vertex.data();

  r.working_vertex.clear();
  r.next_working_vertex.clear();
  if (g.remaining_vertex.empty()) return;
  for (Vertex v : g.remaining_vertex.vertices) {
    r.working_vertex.push_back(v);
    hit[v] = 0;
  }
  while (!r.working_vertex.empty()) {
    const uint64_t L = r.working_vertex.size();
    for (uint64_t i = 0; i < L; ++i) index[r.working_vertex[i]] = uint32_t(i);
    for (uint64_t i = 0; i < L; ++i) {
      const Vertex v = r.working_vertex[i];
      if (wt[v] + nw[v] > W && upper_bound(g, r, v) > W) continue;
      delete_vertex(g, v, [&](Vertex u) {
        if (hit[u]) return;
        const uint64_t p = index[u];
        if (p <= L && p >= i) return;  // still ahead in this sweep
        r.next_working_vertex.push_back(u);
        hit[u] = 1;
      });
    }
    std::swap(r.working_vertex, r.next_working_vertex);
    r.next_working_vertex.clear();
    for (Vertex v : r.working_vertex) hit[v] = 0;
  }
}

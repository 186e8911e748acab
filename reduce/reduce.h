// Graph reduction: deletes vertices that cannot lie in a clique heavier than
// a known weight W.
#pragma once

#include <cstdint>
#include <vector>

#include "graph/graph.h"

struct Reduction_work {
  // upper_bound scratch: 1 marks an entry of the marked list
  std::vector<uint8_t> hit_in_common_neighbor;
  // queue-driven pass
  std::vector<uint8_t> hit;                       // waits in next_working_vertex
  std::vector<uint32_t> index_in_working_vertex;  // position in the last queue that held it
  std::vector<Vertex> working_vertex, next_working_vertex;
  // full pass: deletion stack, last in first out
  std::vector<Vertex> vertex_to_removed;
};

// Sizes the work arrays for a graph of n vertices.
void size_reduction_work(Reduction_work& r, Vertex n);

// Bound on the weight of every clique through v in the current graph.
Weight upper_bound(const Graph& g, Reduction_work& r, Vertex v);
// Full pass: deletes until every vertex has w(v) + nw(v) > W.
void simplify(Graph& g, Reduction_work& r, Weight W);
// Queue-driven pass: neighbor-sum check, then the upper bound.
void simplify_iterative(Graph& g, Reduction_work& r, Weight W);

// Deletes v: removes it from its neighbors' lists (lowering their neighbor
// weight and calling rule(u) for each), empties N(v), removes v from the
// remaining set. Entries of v in its own list are skipped.
template <class Rule>
void delete_vertex(Graph& g, Vertex v, Rule&& rule) {
  const Vertex* lv = g.list(v);
  const uint32_t dv = g.adj_len[v];
  const Weight wv = g.vertex_weight[v];
  // Where v lists a neighbor u more than once, the copies of v leave N(u)
  // one by one, each the first left: the search for it goes on from where
  // the last one stood.
  const bool repeats = g.has_repeated[v];
  uint32_t* from = nullptr;
  if (repeats) {
    if (g.repeated_scan_from.size() != g.has_repeated.size()) g.repeated_scan_from.assign(g.has_repeated.size(), 0);
    from = g.repeated_scan_from.data();
    for (uint32_t k = 0; k < dv; ++k) from[lv[k]] = 0;
  }
  for (uint32_t k = 0; k < dv; ++k) {
    const Vertex u = lv[k];
    if (u == v) continue;
    if (repeats && g.has_repeated[u])
      g.delete_repeated_entry(u, v, from[u]);
    else
      g.delete_entry(u, v, g.adj_begin[v] + k);
    g.vertex_neighbor_weight[u] -= wv;
    rule(u);
  }
  g.adj_len[v] = 0;
  g.remaining_vertex.remove(v);
}

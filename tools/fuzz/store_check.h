// What the search relies on in a loaded store, checked by the fuzz targets
// that load one: arrays of size n + 1, lists back to back within 1..n and
// without the vertex itself, symmetric with multiplicity, nw(v) the sum
// over the list, weights and w(v) + nw(v) within 2^61.
#pragma once

#include <algorithm>
#include <vector>

#include "graph/graph.h"
#include "tools/fuzz/fuzz_util.h"

namespace fuzz {

inline void check_store(const Graph& g) {
  const size_t slots = size_t(g.n) + 1;
  check(g.vertex_weight.size() == slots && g.vertex_neighbor_weight.size() == slots &&
            g.adj_len.size() == slots && g.adj_begin.size() == slots + 1 &&
            g.remaining_vertex.size() == g.n,
        "array sizes do not match the vertex count");
  check(g.adj_begin[slots] == g.adj.size() && g.adj_len[0] == 0, "layout does not cover the adjacency");
  Weight total = 0;
  std::vector<std::vector<Vertex>> sorted(slots);
  for (Vertex v = 1; v <= g.n; ++v) {
    check(g.adj_begin[v] + g.adj_len[v] == g.adj_begin[v + 1], "lists are not laid out back to back");
    const Weight w = g.vertex_weight[v];
    check(w >= 0 && w <= kMaxWeightSum, "weight outside 0..2^61");
    total += w;
    check(total <= kMaxWeightSum, "weights add up to more than 2^61");
    Weight nw = 0;
    const Vertex* l = g.list(v);
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) {
      check(l[k] >= 1 && l[k] <= g.n && l[k] != v, "list entry is no other vertex");
      nw += g.vertex_weight[l[k]];
      check(nw <= kMaxWeightSum, "neighbor weight above 2^61");
    }
    check(nw == g.vertex_neighbor_weight[v], "neighbor weight is not the sum over the list");
    check(w + nw <= kMaxWeightSum, "w(v) + nw(v) above 2^61");
    sorted[v].assign(l, l + g.adj_len[v]);
    std::sort(sorted[v].begin(), sorted[v].end());
  }
  // symmetric with multiplicity: u appears in N(v) as often as v in N(u)
  for (Vertex v = 1; v <= g.n; ++v)
    for (Vertex u : sorted[v]) {
      const auto a = std::equal_range(sorted[v].begin(), sorted[v].end(), u);
      const auto b = std::equal_range(sorted[u].begin(), sorted[u].end(), v);
      check(a.second - a.first == b.second - b.first, "adjacency is not symmetric");
    }
}

}  // namespace fuzz

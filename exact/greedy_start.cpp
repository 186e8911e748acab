// A first clique before the heuristic phase. On hub-heavy graphs the
// heaviest cliques sit among the vertices of highest degree, and a greedy
// walk down the degrees from the largest hubs finds a clique close to the
// optimum in a few list scans, where the first tries of the search cost
// milliseconds each. Its weight is the bound the first reduction deletes
// against, so the heuristic phase starts on a much smaller graph.
//
// Each step keeps the candidates adjacent to every vertex taken, by marking
// the new vertex's neighbors with a fresh stamp: O(deg) per step, no
// allocation after the first.
#include "exact/greedy_start.h"

#include <algorithm>

namespace exact {

Weight greedy_start(const Graph& g, uint32_t starts, std::vector<Vertex>& clique) {
  clique.clear();
  const std::vector<Vertex>& vertices = g.remaining_vertex.vertices;
  if (vertices.empty()) return 0;
  std::vector<Vertex> first(vertices.begin(), vertices.end());
  const size_t count = std::min<size_t>(starts, first.size());
  // highest degree first, ties by vertex number, so runs repeat
  auto higher = [&](Vertex a, Vertex b) { return g.adj_len[a] != g.adj_len[b] ? g.adj_len[a] > g.adj_len[b] : a < b; };
  std::partial_sort(first.begin(), first.begin() + long(count), first.end(), higher);

  std::vector<uint32_t> stamp(size_t(g.n) + 1, 0);
  uint32_t now = 0;
  std::vector<Vertex> candidates, current;
  Weight best = -1;
  for (size_t i = 0; i < count; ++i) {
    Vertex v = first[i];
    current.assign(1, v);
    Weight weight = g.vertex_weight[v];
    // the neighbors of v, once each (lists may repeat an edge)
    ++now;
    candidates.clear();
    for (const Vertex* p = g.list(v), *end = p + g.adj_len[v]; p != end; ++p)
      if (stamp[*p] != now && *p != v) {
        stamp[*p] = now;
        candidates.push_back(*p);
      }
    while (!candidates.empty()) {
      v = *std::min_element(candidates.begin(), candidates.end(), higher);
      current.push_back(v);
      weight += g.vertex_weight[v];
      ++now;
      for (const Vertex* p = g.list(v), *end = p + g.adj_len[v]; p != end; ++p) stamp[*p] = now;
      size_t kept = 0;
      for (Vertex c : candidates)
        if (stamp[c] == now && c != v) candidates[kept++] = c;
      candidates.resize(kept);
    }
    if (weight > best) {
      best = weight;
      clique = current;
    }
  }
  return best;
}

}  // namespace exact

// mwc-plain, graph reduction: the vertex upper bound, the full pass driven
// by the neighbor-sum check and the queue-driven pass; a deletion scans
// each neighbor's list for the deleted vertex.
#include <utility>

#include "state.h"

// Deletes vertices that cannot belong to a clique heavier than the best one found. simplify
// compares a vertex's own weight plus its neighbors' with that best; simplify_iterative adds the
// sharper upper_bound and works in rounds. Both go through delete_vertex, which keeps lists and
// neighbor sums in step and lets the caller decide which neighbors to test again.
Weight upper_bound(Vertex v) {
  const std::vector<Vertex>& lv = adjacency_list[v];
  if (lv.empty()) return vertex_weight[v];
  Vertex p = lv[0];
  for (Vertex x : lv)
    if (vertex_weight[x] > vertex_weight[p]) p = x;
  const std::vector<Vertex>& lp = adjacency_list[p];
  const std::vector<Vertex>& scan = lv.size() < lp.size() ? lv : lp;
  const std::vector<Vertex>& mark = lv.size() < lp.size() ? lp : lv;
  // Clear first, then mark: the slots about to be read may hold values from an earlier call, and a
  // vertex in both lists must end as 1.
  for (Vertex x : scan) hit_in_common_neighbor[x] = 0;
  for (Vertex y : mark) hit_in_common_neighbor[y] = 1;
  Weight common = 0;
  for (Vertex x : scan)
    if (hit_in_common_neighbor[x] != 0) common += vertex_weight[x];
  // A clique with v either contains p, its heaviest neighbor, or does not. If v weighs 3, its
  // neighbors 5, 4 and 2, and only the 4 is joined to p, then a = 3 + 5 + 4 = 12 and b = 3 + 11 -
  // 5 = 9, giving 12 where the plain sum gives 14.
  const Weight a = vertex_weight[v] + vertex_weight[p] + common;
  const Weight b = vertex_weight[v] + vertex_neighbor_weight[v] - vertex_weight[p];
  return a > b ? a : b;
}

// Deletes v, applying rule(u) to every neighbor u after its update.
template <class Rule>
static void delete_vertex(Vertex v, Rule rule) {
  for (size_t k = 0; k < adjacency_list[v].size(); ++k) {
    const Vertex u = adjacency_list[v][k];
    if (u == v) continue;
    std::vector<Vertex>& lu = adjacency_list[u];
    for (size_t i = 0; i < lu.size(); ++i)
      if (lu[i] == v) {
        lu[i] = lu.back();
        lu.pop_back();
        break;
      }
    // Updated before the rule runs, so the rule sees the sum without v.
    vertex_neighbor_weight[u] -= vertex_weight[v];
    rule(u);
  }
  adjacency_list[v].clear();
  remaining_vertex.remove(v);
}

void simplify() {
  const Weight W = best_solution_weight;
  // Collected before the first deletion, because deleting reorders the vertices being walked.
  for (Vertex v : remaining_vertex.vertices)
    if (vertex_weight[v] + vertex_neighbor_weight[v] <= W) vertex_to_removed.push_back(v);
  while (!vertex_to_removed.empty()) {
    const Vertex v = vertex_to_removed.back();
    vertex_to_removed.pop_back();
    delete_vertex(v, [&](Vertex u) {
      const Weight su = vertex_weight[u] + vertex_neighbor_weight[u];
      // su plus the weight of v is the sum before this deletion, so u is queued only as it crosses
      // W. With W = 10, v weighing 4 and su = 8, it fell from 12 and is queued; from 10 or less it
      // was queued earlier, and a second deletion would corrupt remaining_vertex.
      if (su <= W && su + vertex_weight[v] > W) vertex_to_removed.push_back(u);
    });
  }
}

void simplify_iterative() {
  const Weight W = best_solution_weight;
  working_vertex.clear();
  next_working_vertex.clear();
  if (remaining_vertex.empty()) return;
  for (Vertex v : remaining_vertex.vertices) {
    working_vertex.push_back(v);
    hit[v] = false;
  }
  while (!working_vertex.empty()) {
    const uint64_t L = working_vertex.size();
    for (uint64_t i = 0; i < L; ++i) index_in_working_vertex[working_vertex[i]] = i;
    for (uint64_t i = 0; i < L; ++i) {
      const Vertex v = working_vertex[i];
      // The cheap sum goes first, so upper_bound runs only for vertices that pass it.
      if (vertex_weight[v] + vertex_neighbor_weight[v] > W && upper_bound(v) > W) continue;
      delete_vertex(v, [&](Vertex u) {
        if (hit[u]) return;
        const uint64_t p = index_in_working_vertex[u], q = index_in_working_vertex[v];
        if (p <= L && p >= q) return;
        next_working_vertex.push_back(u);
        hit[u] = true;
      });
    }
    std::swap(working_vertex, next_working_vertex);
    next_working_vertex.clear();
    // hit keeps a vertex from entering the next list twice; it is cleared here so that the new
    // round can queue it again.
    for (Vertex v : working_vertex) hit[v] = false;
  }
}

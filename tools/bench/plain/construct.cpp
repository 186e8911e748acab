// mwc-plain, clique construction: the workspace and one randomized greedy
// clique per try, with the per-start-vertex cache of initial candidate
// neighbor weights computed by walking every candidate's list.
#include <cstdlib>
#include <utility>

#include "state.h"

// Builds one clique per call of construct: it picks a start vertex, takes its neighbors as
// candidates, then repeatedly adds a well-scored candidate and drops those not joined to it.
// cand_neighbor_weight holds, for each candidate, the weight of its neighbors that are still
// candidates; it drives both the choice and the early stop. The work arrays are shared between
// calls, so every exit must leave them cleared. init must run once after the graph is built and
// before the first construct.
std::vector<Vertex> start_vertices;
uint64_t untest_pointer = 0;
std::vector<Vertex> candidates;
std::vector<bool> is_in_candidates, is_computed, is_addv_neighbor;
std::vector<Weight> cand_neighbor_weight;
std::vector<std::vector<Weight>> adjacency_cand_neighbor_weight;
long real_bms_count = 0, min_bms_count = 0, max_bms_count = 0, start_bms_count = 1;
int t = 2;
bool is_new_graph = true;

// The cache rows get the lists' initial lengths; reductions only shorten lists, so an index into a
// list stays within its row. min_bms_count must be set before this call.
void init() {
  const size_t n = adjacency_list.size();
  cand_neighbor_weight.resize(n, 0);
  is_in_candidates.resize(n, false);
  is_computed.resize(n, false);
  is_addv_neighbor.resize(n, false);
  adjacency_cand_neighbor_weight.resize(n);
  for (size_t v = 1; v < n; ++v) adjacency_cand_neighbor_weight[v].resize(adjacency_list[v].size(), 0);
  real_bms_count = min_bms_count;
}

static uint64_t draw(uint64_t m) { return uint64_t(long(rand())) % m; }

// With t = 2, a vertex of weight 3 whose neighbors weigh 9 scores 9 / 2 + 3 = 7, the division
// being integral.
static Weight start_score(Vertex v) { return vertex_neighbor_weight[v] / long(t) + vertex_weight[v]; }
static Weight cand_score(Vertex c) { return cand_neighbor_weight[c] / long(t) + vertex_weight[c]; }

// Candidates come from the neighbors of s alone, so this resets every sum a try has touched.
static void clear_start_neighbors(Vertex s) {
  for (Vertex x : adjacency_list[s]) cand_neighbor_weight[x] = 0;
}

// Returns 0 for a completed clique and -1 for a try given up, which leaves a partial clique in
// solution.
int construct() {
  solution_weight = 0;
  solution.clear();
  candidates.clear();
  // A reduction removes vertices and reorders lists, so both the start order and the cached sums
  // are stale after it.
  if (is_new_graph) {
    start_vertices = remaining_vertex.vertices;
    untest_pointer = 0;
    for (size_t i = 1; i < adjacency_list.size(); ++i) is_computed[i] = false;
  }
  if (start_vertices.empty()) return 0;  // a graph without vertices: the empty clique
  // Every start has been used once: begin again with twice the samples. With limits 4 and 16 the
  // passes use 4, 8, 16, then 4 again.
  if (untest_pointer == start_vertices.size()) {
    untest_pointer = 0;
    long doubled;
    if (!__builtin_mul_overflow(real_bms_count, 2L, &doubled))
      real_bms_count = doubled > max_bms_count ? min_bms_count : doubled;
    else
      real_bms_count = real_bms_count > 0 ? min_bms_count : INT64_MIN;
  }

  const uint64_t u = untest_pointer, m = start_vertices.size() - u;
  uint64_t best = u + draw(m);
  for (long i = 0; i < start_bms_count; ++i) {
    const uint64_t q = u + draw(m);
    if (start_score(start_vertices[q]) > start_score(start_vertices[best])) best = q;
  }
  // Starts before untest_pointer are used up; the swap moves the chosen one there, so it cannot be
  // drawn again in this pass.
  std::swap(start_vertices[best], start_vertices[u]);
  ++untest_pointer;
  const Vertex s = start_vertices[u];
  solution.push_back(s);
  solution_weight += vertex_weight[s];

  for (Vertex x : adjacency_list[s]) {
    candidates.push_back(x);
    is_in_candidates[x] = true;
  }
  // Entry k of the row belongs to entry k of the list of s, and holds the sum as it was before any
  // candidate was dropped.
  if (is_computed[s]) {
    for (size_t k = 0; k < adjacency_list[s].size(); ++k)
      cand_neighbor_weight[adjacency_list[s][k]] = adjacency_cand_neighbor_weight[s][k];
  } else {
    for (size_t k = 0; k < candidates.size(); ++k) {
      const Vertex c = candidates[k];
      for (Vertex y : adjacency_list[c])
        if (is_in_candidates[y]) cand_neighbor_weight[c] += vertex_weight[y];
      adjacency_cand_neighbor_weight[s][k] = cand_neighbor_weight[c];
    }
    is_computed[s] = true;
  }

  while (!candidates.empty()) {
    const uint64_t n = candidates.size();
    uint64_t p = 0;
    // Few candidates are all scored; otherwise the best of real_bms_count draws, repeats possible,
    // is taken. A negative count turns huge in the cast and so also scores all.
    if (n < uint64_t(real_bms_count)) {
      Weight top = 0;
      for (uint64_t i = 0; i < n; ++i)
        if (cand_score(candidates[i]) > top) {
          p = i;
          top = cand_score(candidates[i]);
        }
    } else {
      p = draw(n);
      for (long i = 1; i < real_bms_count; ++i) {
        const uint64_t q = draw(n);
        if (cand_score(candidates[q]) > cand_score(candidates[p])) p = q;
      }
    }
    const Vertex c = candidates[p];
    // No clique made by adding c can weigh more than this sum. With 10 chosen, c weighing 5, its
    // candidate neighbors 15 and a best of 30, the try ends, as a tie is no gain.
    if (solution_weight + cand_neighbor_weight[c] + vertex_weight[c] <= best_solution_weight) {
      for (Vertex x : candidates) is_in_candidates[x] = false;
      clear_start_neighbors(s);
      return -1;
    }
    solution.push_back(c);
    solution_weight += vertex_weight[c];
    for (Vertex w : adjacency_list[c])
      if (is_in_candidates[w]) cand_neighbor_weight[w] -= vertex_weight[c];
    is_in_candidates[c] = false;
    candidates[p] = candidates.back();
    candidates.pop_back();
    for (Vertex w : adjacency_list[c])
      if (is_in_candidates[w]) is_addv_neighbor[w] = true;
    // Marks are cleared as they are met, leaving none for the next round. After a removal j stays,
    // because the last candidate has moved into its place and is still unchecked.
    for (size_t j = 0; j < candidates.size();) {
      const Vertex x = candidates[j];
      if (is_addv_neighbor[x]) {
        is_addv_neighbor[x] = false;
        ++j;
        continue;
      }
      for (Vertex w : adjacency_list[x])
        if (is_in_candidates[w]) cand_neighbor_weight[w] -= vertex_weight[x];
      is_in_candidates[x] = false;
      candidates[j] = candidates.back();
      candidates.pop_back();
    }
  }
  clear_start_neighbors(s);
  return 0;
}

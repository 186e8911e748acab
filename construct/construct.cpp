// Clique construction: one randomized greedy clique per try.
//
// The start vertex is the better (by nw/t + w) of two random draws from the
// unused part of the start-vertex pool; its neighbours become the candidates.
// Each growth step takes the best of `samples` random candidates (by
// cnw/t + w, cnw being the weight of a candidate's neighbours among the
// candidates), or the best of all when fewer remain, and keeps only the
// candidates adjacent to it. The construction stops early once the clique,
// the chosen candidate and its candidate neighbours weigh no more than the
// best clique known. The sample count doubles with every full pass over the
// pool, up to max_samples, then starts again at min_samples.
//
// Positions are drawn, not vertices, so the orders of the pool, of the
// candidate list and of the adjacency lists are part of the result; every
// removal moves the last element into the freed position.
#include "construct/construct.h"

#include <cassert>

#include "construct/choose.h"
#include "construct/initial_weights.h"
#include "construct/rows.h"
#include "construct/workspace.h"
#include "graph/graph.h"

int construct(const Graph& g, Construction_workspace& w, Rng& rng, Weight best_weight) {
  const Weight* wt = g.vertex_weight.data();
  const Weight* nw = g.vertex_neighbor_weight.data();
  const int64_t t = w.settings.score_divisor;
  auto draw = [&rng](uint64_t m) { return rng.position(m); };

  w.solution_weight = 0;
  w.solution.clear();
  w.candidates.clear();

  if (w.is_new_graph) {
    w.start_vertices.assign(g.remaining_vertex.vertices.begin(), g.remaining_vertex.vertices.end());
    w.pool_used = 0;
    // Cached weights of vertices whose lists changed are stale by their
    // length; the others still hold the values they would get.
  }
  if (w.start_vertices.empty()) return 0;  // a graph without vertices: empty clique

  if (w.pool_used == w.start_vertices.size()) {
    w.pool_used = 0;
    int64_t doubled;
    if (!__builtin_mul_overflow(w.samples, int64_t(2), &doubled))
      w.samples = doubled > w.settings.max_samples ? w.settings.min_samples : doubled;
    else  // a doubled value beyond the 64-bit range
      w.samples = w.samples > 0 ? w.settings.min_samples : INT64_MIN;
  }

  // Start vertex: best of 1 + start_draws draws, the earliest among equals.
  Vertex* pool = w.start_vertices.data();
  const uint64_t u = w.pool_used;
  const uint64_t m = w.start_vertices.size() - u;
  uint64_t best = u + draw(m);
  Weight best_score = nw[pool[best]] / t + wt[pool[best]];
  for (int64_t i = 0; i < w.settings.start_draws; ++i) {
    const uint64_t p = u + draw(m);
    const Weight score = nw[pool[p]] / t + wt[pool[p]];
    if (score > best_score) {
      best = p;
      best_score = score;
    }
  }
  std::swap(pool[best], pool[u]);
  ++w.pool_used;
  const Vertex s = pool[u];

  w.solution.push_back(s);
  w.solution_weight += wt[s];

  // Local copies of the arrays' addresses: the flag stores below are char
  // stores, which the compiler must otherwise assume to change any of them.
  const Vertex* const adj = g.adj.data();
  const uint32_t* const adj_begin = g.adj_begin.data();
  const uint32_t* const adj_len = g.adj_len.data();
  const Vertex* ls = adj + adj_begin[s];
  const uint32_t ds = adj_len[s];
  uint8_t* in_cand = w.is_in_candidates.data();
  uint8_t* adjacent = w.is_neighbor_of_added.data();
  Weight* cnw = w.cand_neighbor_weight.data();
  w.candidates.assign(ls, ls + ds);
  if (w.use_rows) return grow_with_rows(g, w, rng, best_weight, s);
  for (uint32_t k = 0; k < ds; ++k) in_cand[ls[k]] = 1;

  if (w.is_cached(g, s)) {
    const Weight* cache = w.adjacency_cand_neighbor_weight.get() + adj_begin[s];
    for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = cache[k];
  } else {
    compute_initial_weights(g, w, s);
  }

  // The candidate list only shrinks from here on: worked on in place, its
  // length kept in n and written back at the end.
  Vertex* cand = w.candidates.data();
  uint64_t n = w.candidates.size();
  Weight clique_weight = w.solution_weight;
  const int64_t bms = w.samples;
  while (n != 0) {
    const uint64_t p = choose_candidate(cand, n, cnw, wt, t, bms, rng);
    const Vertex c = cand[p];

    // Bound check: the clique, c and c's candidate neighbours at most W.
    if (clique_weight + cnw[c] + wt[c] <= best_weight) {
      for (uint64_t j = 0; j < n; ++j) in_cand[cand[j]] = 0;
      for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = 0;
      w.candidates.resize(n);
      w.solution_weight = clique_weight;
      return -1;
    }

    w.solution.push_back(c);
    clique_weight += wt[c];
    const Vertex* lc = adj + adj_begin[c];
    const uint32_t dc = adj_len[c];
    const Weight wc = wt[c];
    for (uint32_t i = 0; i < dc; ++i)
      if (in_cand[lc[i]]) cnw[lc[i]] -= wc;
    in_cand[c] = 0;
    cand[p] = cand[--n];
    for (uint32_t i = 0; i < dc; ++i)
      if (in_cand[lc[i]]) adjacent[lc[i]] = 1;

    // Keep the candidates adjacent to c; the others leave the set.
    for (uint64_t j = 0; j < n;) {
      const Vertex x = cand[j];
      if (adjacent[x]) {
        adjacent[x] = 0;
        ++j;
        continue;
      }
      const Vertex* lx = adj + adj_begin[x];
      const uint32_t dx = adj_len[x];
      const Weight wx = wt[x];
      for (uint32_t i = 0; i < dx; ++i)
        if (in_cand[lx[i]]) cnw[lx[i]] -= wx;
      in_cand[x] = 0;
      cand[j] = cand[--n];
    }
  }
  for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = 0;
  w.candidates.resize(0);
  w.solution_weight = clique_weight;
  return 0;
}

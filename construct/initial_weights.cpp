// Initial candidate neighbor weights: X(c) for every neighbor c of the
// start vertex s, the weight of c's neighbors that are also neighbors of s.
//
// The plain way walks the list of every candidate: the sum of their degrees,
// which is large when s has hubs among its neighbors, and start vertices
// are drawn by a score that favours hubs. The other way walks forward lists,
// which hold every edge once, at its lower end by (degree, number): it finds
// each edge between two candidates once and credits both ends, and the
// forward lists of hubs are short. Both give the same values, multiplicities
// included: an edge given m times is m entries in either list and m in the
// forward list of its lower end.
//
// When s lists a neighbor more than once, each distinct candidate is
// worked on once and its values spread over its positions afterwards, and
// the plain way walks the counted lists (workspace.h) of the candidates
// whose lists repeat a neighbor: a walk per position and per copy cost the
// square of the copies.
//
// Forward lists cost a pass over the graph and 4 bytes per edge, so they are
// built only once the walks have cost as much (settings.forward_list_budget
// times the list entries); from then on each construction takes the cheaper way.
// They are built from the lists as they stand; a vertex deleted later stays
// in them but is never a candidate, so it adds nothing.
#include "construct/initial_weights.h"

#include "construct/workspace.h"

void build_forward_lists(const Graph& g, Construction_workspace& w) {
  const size_t slots = size_t(g.n) + 1;
  // rank key: degree, then number; compared without branches, as about half
  // of all comparisons go either way
  std::vector<uint64_t> key(slots);
  for (size_t v = 0; v < slots; ++v) key[v] = (uint64_t(g.adj_len[v]) << 32) | v;
  w.fwd_begin.assign(slots + 1, 0);
  for (Vertex v = 1; v <= g.n; ++v) {
    uint32_t count = 0;
    const Vertex* l = g.list(v);
    const uint64_t kv = key[v];
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) count += kv < key[l[k]];
    w.fwd_begin[v + 1] = count;
  }
  for (size_t v = 0; v < slots; ++v) w.fwd_begin[v + 1] += w.fwd_begin[v];
  w.fwd.assign(size_t(w.fwd_begin[slots]) + 1, 0);  // a spare slot for the branchless fill
  for (Vertex v = 1; v <= g.n; ++v) {
    uint32_t at = w.fwd_begin[v];
    const Vertex* l = g.list(v);
    const uint64_t kv = key[v];
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) {
      w.fwd[at] = l[k];
      at += kv < key[l[k]];
    }
  }
  w.fwd_built = true;
}

void compute_initial_weights(const Graph& g, Construction_workspace& w, Vertex s) {
  const Vertex* const adj = g.adj.data();
  const uint32_t* const adj_begin = g.adj_begin.data();
  const uint32_t* const adj_len = g.adj_len.data();
  const Vertex* ls = adj + adj_begin[s];
  const uint32_t ds = adj_len[s];
  const uint8_t* in_cand = w.is_in_candidates.data();
  const Weight* wt = g.vertex_weight.data();
  Weight* cnw = w.cand_neighbor_weight.data();
  Weight* cache = w.adjacency_cand_neighbor_weight.get() + adj_begin[s];
  w.cached_length[s] = ds;
  // When s repeats a neighbor, X(c) is found once for each distinct
  // candidate c: is_neighbor_of_added (clear outside a growth step) marks
  // those done, and the counted lists stand for lists that repeat one.
  const bool repeats = g.has_repeated[s];
  uint8_t* done = w.is_neighbor_of_added.data();

  uint64_t walk_cost = 0;
  if (repeats) {
    for (uint32_t k = 0; k < ds; ++k)
      if (!done[ls[k]]) {
        done[ls[k]] = 1;
        walk_cost += counted_length(g, w, ls[k]);
      }
    for (uint32_t k = 0; k < ds; ++k) done[ls[k]] = 0;
  } else {
    for (uint32_t k = 0; k < ds; ++k) walk_cost += adj_len[ls[k]];
  }
  if (!w.fwd_built && w.walk_spent + walk_cost > w.walk_budget) build_forward_lists(g, w);
  bool walk = true;
  const Vertex* const fwd = w.fwd.data();
  const uint32_t* const fwd_begin = w.fwd_begin.data();
  if (w.fwd_built) {
    uint64_t forward_cost = ds;
    if (repeats) {
      for (uint32_t k = 0; k < ds; ++k)
        if (!done[ls[k]]) {
          done[ls[k]] = 1;
          forward_cost += fwd_begin[ls[k] + 1] - fwd_begin[ls[k]];
        }
      for (uint32_t k = 0; k < ds; ++k) done[ls[k]] = 0;
    } else {
      for (uint32_t k = 0; k < ds; ++k) forward_cost += fwd_begin[ls[k] + 1] - fwd_begin[ls[k]];
    }
    walk = walk_cost <= forward_cost;
  }

  if (walk && !repeats) {
    w.walk_spent += walk_cost;
    for (uint32_t k = 0; k < ds; ++k) {
      const Vertex c = ls[k];
      cnw[c] += weight_among_candidates(adj + adj_begin[c], adj_len[c], in_cand, wt);
      cache[k] = cnw[c];
    }
    return;
  }

  if (walk) {
    // X(c) into cnw[c], over c's counted list
    w.walk_spent += walk_cost;
    for (uint32_t k = 0; k < ds; ++k) {
      const Vertex c = ls[k];
      if (done[c]) continue;
      done[c] = 1;
      Weight sum = 0;
      for_each_counted(g, w, c, [&](Vertex y, uint32_t times) {
        if (in_cand[y]) sum += Weight(times) * wt[y];
      });
      cnw[c] = sum;
    }
  } else {
    // X(c) into cnw[c], each distinct candidate once
    for (uint32_t k = 0; k < ds; ++k) {
      const Vertex c = ls[k];
      if (repeats) {
        if (done[c]) continue;
        done[c] = 1;
      }
      const Vertex* f = fwd + fwd_begin[c];
      const uint32_t dc = fwd_begin[c + 1] - fwd_begin[c];
      const Weight wc = wt[c];
      Weight sum = 0;
      // with a branch, unlike the recount of lazy values (construct.cpp): here
      // updating every entry's value, by 0 for those that are not candidates,
      // cost more on large graphs (0.89x the tries on a 10^6-vertex one)
      for (uint32_t i = 0; i < dc; ++i) {
        const Vertex y = f[i];
        if (in_cand[y]) {
          sum += wt[y];
          cnw[y] += wc;
        }
      }
      cnw[c] += sum;
    }
  }
  for (uint32_t k = 0; k < ds; ++k) cache[k] = cnw[ls[k]];
  if (!repeats) return;
  // A candidate at m positions ends with m X(c), and its j-th position
  // caches j X(c), as the walk over every position leaves them.
  for (uint32_t k = 0; k < ds; ++k) {
    done[ls[k]] = 0;
    cnw[ls[k]] = 0;
  }
  for (uint32_t k = 0; k < ds; ++k) {
    cnw[ls[k]] += cache[k];
    cache[k] = cnw[ls[k]];
  }
}

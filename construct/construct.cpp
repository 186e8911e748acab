// Clique construction: one randomized greedy clique per try.
//
// The start vertex is the better (by nw/t + w) of two random draws from the
// unused part of the start-vertex pool; its neighbors become the candidates.
// Each growth step takes the best of `samples` random candidates (by
// cnw/t + w, cnw being the weight of a candidate's neighbors among the
// candidates), or the best of all when fewer remain, and keeps only the
// candidates adjacent to it. The construction stops early once the clique,
// the chosen candidate and its candidate neighbors weigh no more than the
// best clique known. The sample count doubles with every full pass over the
// pool, up to max_samples, then starts again at min_samples.
//
// Positions are drawn, not vertices, so the orders of the pool, of the
// candidate list and of the adjacency lists are part of the result; every
// removal moves the last element into the freed position.
#include "construct/construct.h"

#include <algorithm>
#include <cassert>

#include "construct/choose.h"
#include "construct/initial_weights.h"
#include "construct/rows.h"
#include "construct/workspace.h"
#include "graph/graph.h"

namespace {

// N(v) as a row of bits, for a hub v that lists no neighbor twice: built
// at its first use, while the rows' budget lasts; nullptr otherwise. A row
// keeps the bits of vertices deleted later, which are never candidates.
const uint64_t* hub_row_of(const Graph& g, Construction_workspace& w, Vertex v) {
  uint32_t at = w.hub_row[v];
  if (at == Construction_workspace::kNoRow) {
    const size_t words = (size_t(g.n) + 64) / 64;
    if (g.has_repeated[v] || g.adj_len[v] < w.settings.hub_row_min_degree ||
        w.hub_rows.size() + words > w.hub_rows.capacity()) {
      w.hub_row[v] = Construction_workspace::kNeverRow;
      return nullptr;
    }
    at = uint32_t(w.hub_rows.size() / words);
    w.hub_rows.resize(w.hub_rows.size() + words, 0);  // within the reserved room
    uint64_t* row = w.hub_rows.data() + size_t(at) * words;
    const Vertex* l = g.list(v);
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) row[l[k] / 64] |= uint64_t(1) << (l[k] % 64);
    w.hub_row[v] = at;
  }
  if (at == Construction_workspace::kNeverRow) return nullptr;
  return w.hub_rows.data() + size_t(at) * ((size_t(g.n) + 64) / 64);
}

// The row of v for a test of n candidates instead of a walk over its dv
// entries: built for a list of more than 8 n entries, used where it exists
// for one of more than `used` n.
inline const uint64_t* row_for(const Graph& g, Construction_workspace& w, Vertex v, uint64_t dv, uint64_t n,
                               uint64_t used) {
  if (dv > 8 * n) return hub_row_of(g, w, v);
  if (dv > used * n && w.hub_row[v] < Construction_workspace::kNeverRow)
    return w.hub_rows.data() + size_t(w.hub_row[v]) * ((size_t(g.n) + 64) / 64);
  return nullptr;
}

// A growth step of a construction from a start vertex that lists some
// neighbor twice, after c was taken from the candidates (n left): the
// candidate list may hold a vertex more than once, and the values are those
// of the walks over every entry that the steps define. c's candidate
// neighbors lose c's weight and are marked; the filter keeps the first copy
// of each marked candidate and drops every other entry, and each dropped
// copy of x takes w(x) from every candidate at each of its entries in N(x)
// that is still a candidate at that moment. Walked per copy that costs the
// copies times the list; here the copies are counted (copies_left) and
// subtracted once per vertex at the end of the filter, and a kept vertex
// that stops being a candidate during the filter (a later copy of it is
// dropped) first takes what the copies dropped before it owe it, so every
// value that is read again, those frozen mid-filter included, is what the
// walk per copy gives.
void grow_step_with_copies(const Graph& g, Construction_workspace& w, Vertex c, uint64_t& n) {
  const Weight* wt = g.vertex_weight.data();
  uint8_t* in_cand = w.is_in_candidates.data();
  uint8_t* adjacent = w.is_neighbor_of_added.data();
  Weight* cnw = w.cand_neighbor_weight.data();
  uint32_t* left = w.copies_left.data();
  Vertex* cand = w.candidates.data();
  Vertex* const removed = w.removed.data();
  const uint64_t wc = uint64_t(wt[c]);
  // differences in 64-bit unsigned arithmetic: the same wrap-around as the
  // repeated subtractions they stand for
  for_each_counted(g, w, c, [&](Vertex y, uint32_t times) {
    if (in_cand[y]) {
      cnw[y] = Weight(uint64_t(cnw[y]) - uint64_t(times) * wc);
      adjacent[y] = 1;
    }
  });
  // a kept candidate's mark becomes 2: a later copy of it is dropped, and
  // the value of the one kept is the one that matters
  uint64_t gone = 0;  // distinct vertices with copies left
  for (uint64_t j = 0; j < n;) {
    const Vertex x = cand[j];
    if (adjacent[x] == 1) {
      adjacent[x] = 2;
      ++j;
      continue;
    }
    if (in_cand[x]) {
      // the value of a vertex with no copy kept is not read again
      if (adjacent[x] == 2 && gone != 0) {
        uint64_t owed = 0;
        for_each_counted(g, w, x, [&](Vertex y, uint32_t times) {
          owed += uint64_t(times) * uint64_t(wt[y]) * left[y];
        });
        cnw[x] = Weight(uint64_t(cnw[x]) - owed);
      }
      in_cand[x] = 0;
    }
    if (left[x]++ == 0) removed[gone++] = x;
    cand[j] = cand[--n];
  }
  for (uint64_t j = 0; j < n; ++j) adjacent[cand[j]] = 0;
  for (uint64_t k = 0; k < gone; ++k) {
    const Vertex x = removed[k];
    const uint64_t each = uint64_t(wt[x]) * left[x];
    for_each_counted(g, w, x, [&](Vertex y, uint32_t times) {
      if (in_cand[y]) cnw[y] = Weight(uint64_t(cnw[y]) - uint64_t(times) * each);
    });
    left[x] = 0;
  }
}

}  // namespace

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
  if (w.use_rows) {
    w.candidates.assign(ls, ls + ds);
    return grow_with_rows(g, w, rng, best_weight, s);
  }
  // A choice over n candidates draws as choose_candidate does; when the
  // construction is bound to stop at it, only the draws are made.
  const int64_t bms = w.samples;
  auto draws_of_a_choice = [&](uint64_t count) {
    if (count < uint64_t(bms)) return;
    rng.next();
    for (int64_t i = 1; i < bms; ++i) rng.next();
  };
  // Bound to stop at the first choice: no candidate c can have
  // w(s) + cnw(c) + w(c) above best_weight when w(s) + nw(s) is not, as
  // cnw(c) + w(c) counts each neighbor of s at most once (no list repeats
  // a neighbor, no weight is negative).
  if (w.no_repeats && ds != 0 && w.solution_weight + nw[s] <= best_weight) {
    draws_of_a_choice(ds);
    return -1;
  }
  // With cached values and no neighbor listed twice, the first choice is
  // made on the cache itself (position k of N(s) holds the value of its
  // candidate), and a construction that stops there sets up nothing.
  const bool cached = w.is_cached(g, s);
  uint64_t first_choice = UINT64_MAX;
  if (cached && ds != 0 && !g.has_repeated[s]) {
    const Weight* cache = w.adjacency_cand_neighbor_weight.get() + adj_begin[s];
    first_choice = choose_by_position(ds, [&](uint64_t k) { return cache[k] / t + wt[ls[k]]; }, bms, rng);
    if (w.solution_weight + cache[first_choice] + wt[ls[first_choice]] <= best_weight) return -1;
  }
  w.candidates.assign(ls, ls + ds);
  for (uint32_t k = 0; k < ds; ++k) in_cand[ls[k]] = 1;

  if (cached) {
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
  const bool repeats = g.has_repeated[s];
  Vertex* const removed = w.removed.data();
  // Walks over lists that test each entry for a candidate: without
  // branches (a test missed costs more than an update) where the values'
  // array is small enough to stay in the cache, since then every entry is
  // updated or added, by 0 for those that are not candidates.
  const bool small_values = g.n <= w.settings.branch_free_max_vertices;
  // A hub's row, once built, takes the place of walks over more than
  // row_use times as many entries as there are candidates; the walks
  // without branches cost less per entry.
  const uint64_t row_use = small_values ? 8 : 2;
  // Lazy steps: when few of the candidates left will be looked at before
  // the next choice, their values are not brought up to date; a value whose
  // fresh_at is not the current epoch is counted anew, over the list of its
  // vertex, when the choice asks for it. A step that brings every value up
  // to date ends this.
  bool lazy = false;
  uint32_t* const fresh_at = w.fresh_at.data();
  uint64_t walked = 0;     // list entries (or row tests) of the values a lazy choice counted
  uint64_t walk_unit = 1;  // a candidate's mean list length, at the step before a lazy choice
  auto value = [&](Vertex x) {
    if (lazy && fresh_at[x] != w.epoch) {
      const Vertex* lx = adj + adj_begin[x];
      const uint32_t dx = adj_len[x];
      Weight sum = 0;
      const uint64_t* row = row_for(g, w, x, dx, n, row_use);
      walked += row ? n : dx;
      if (row) {
        // a hub: its row against the candidates (without branches: a
        // hub is adjacent to a good part of them)
        for (uint64_t j = 0; j < n; ++j) {
          const Vertex y = cand[j];
          sum += wt[y] & -Weight(row[y / 64] >> (y % 64) & 1);
        }
      } else {
        sum = weight_among_candidates(lx, dx, in_cand, wt);
      }
      cnw[x] = sum;
      fresh_at[x] = w.epoch;
    }
    return cnw[x];
  };
  // The choice in lazy steps: the positions it looks at, in order (all, or
  // the draws), taken by falling upper bound of their scores (every value
  // in cnw bounds the candidate's value from above: it was exact for a
  // larger candidate set), counting values only while one could still win.
  // The same candidate as counting them all: the highest score, the
  // earliest among equals.
  Weight cand_weight = 0;  // of the candidates, after a step's filter
  auto choose_lazily = [&]() -> uint64_t {
    Choice_bound* const seen = w.choice_bounds.data();
    uint64_t m = 0;
    auto look = [&](uint64_t q) {
      const Vertex x = cand[q];
      Weight most = cnw[x];
      if (fresh_at[x] != w.epoch && w.no_repeats && cand_weight - wt[x] < most) most = cand_weight - wt[x];
      seen[m] = {most / t + wt[x], uint32_t(m), q};
      ++m;
    };
    if (n < uint64_t(bms)) {
      for (uint64_t q = 0; q < n; ++q) look(q);
    } else {
      look(rng.position(n));
      for (int64_t i = 1; i < bms; ++i) look(rng.position(n));
    }
    // taken from a heap, as the loop mostly ends after a few
    auto worse = [](const Choice_bound& a, const Choice_bound& b) {
      return a.score != b.score ? a.score < b.score : a.order > b.order;
    };
    std::make_heap(seen, seen + m, worse);
    Weight top = -1;
    uint32_t top_order = 0;
    uint64_t p = 0;
    walked = 0;
    for (uint64_t left = m; left != 0; --left) {
      std::pop_heap(seen, seen + left, worse);
      const Choice_bound& b = seen[left - 1];
      if (top >= 0 && (b.score < top || (b.score == top && b.order > top_order))) break;
      const Vertex x = cand[b.position];
      const Weight score = value(x) / t + wt[x];
      if (score > top || (score == top && b.order < top_order)) {
        top = score;
        top_order = b.order;
        p = b.position;
      }
    }
    // a running mean, in sixteenths, of what a lazy choice walked, in
    // candidates' mean list lengths
    w.lazy_counts_16 += walked / walk_unit - w.lazy_counts_16 / 16;
    return p;
  };
  while (n != 0) {
    const uint64_t p = first_choice != UINT64_MAX ? first_choice
                       : lazy ? choose_lazily()
                              : choose_candidate_with(cand, n, value, wt, t, bms, rng);
    first_choice = UINT64_MAX;
    const Vertex c = cand[p];

    // Bound check: the clique, c and c's candidate neighbors at most W.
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
    in_cand[c] = 0;
    cand[p] = cand[--n];
    if (repeats) {
      grow_step_with_copies(g, w, c, n);
      continue;
    }

    // Which candidates are adjacent to c: by marking N(c), or, when the
    // candidates' lists are shorter together, by looking for c in each.
    // Either way a candidate adjacent to c loses c's weight once per entry.
    bool marked = true;
    const uint64_t* hub_row = row_for(g, w, c, dc, n, row_use);
    if (hub_row) {
      marked = false;
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex x = cand[j];
        const uint8_t bit = hub_row[x / 64] >> (x % 64) & 1;
        adjacent[x] = bit;  // 0 before
        cnw[x] -= wc & -Weight(bit);
      }
    } else if (uint64_t(dc) > 4 * n) {
      uint64_t scan_cost = 0;
      for (uint64_t j = 0; j < n && scan_cost < dc; ++j) scan_cost += adj_len[cand[j]];
      if (scan_cost < dc) {
        marked = false;
        const bool c_repeats = g.has_repeated[c];
        for (uint64_t j = 0; j < n; ++j) {
          const Vertex x = cand[j];
          const Vertex* lx = adj + adj_begin[x];
          const uint32_t dx = adj_len[x];
          const bool count_all = c_repeats && g.has_repeated[x];
          for (uint32_t i = 0; i < dx; ++i)
            if (lx[i] == c) {
              adjacent[x] = 1;
              cnw[x] -= wc;
              if (!count_all) break;
            }
        }
      }
    }
    if (marked && small_values) {
      for (uint32_t i = 0; i < dc; ++i) {
        const Vertex y = lc[i];
        const uint8_t is = in_cand[y];
        cnw[y] -= wc & -Weight(is);
        adjacent[y] |= is;
      }
    } else if (marked) {
      for (uint32_t i = 0; i < dc; ++i)
        if (in_cand[lc[i]]) {
          cnw[lc[i]] -= wc;
          adjacent[lc[i]] = 1;
        }
    }

    // Keep the candidates adjacent to c, in list order; the others leave.
    uint64_t gone = 0, subtract_cost = 0;
    Weight kept_weight = 0;
    for (uint64_t j = 0; j < n;) {
      const Vertex x = cand[j];
      if (adjacent[x]) {
        adjacent[x] = 0;
        kept_weight += wt[x];
        ++j;
        continue;
      }
      in_cand[x] = 0;
      removed[gone++] = x;
      subtract_cost += adj_len[x];
      cand[j] = cand[--n];
    }
    if (n == 0) continue;
    cand_weight = kept_weight;
    // Bound to stop at the next choice, whichever candidate x it takes:
    // cnw(x) can only have fallen from its value before those that left
    // went (kept in cnw unless the values are lazy), and is at most the
    // weight of the other candidates when no list repeats a neighbor.
    bool bound_to_stop = !lazy || w.no_repeats;
    for (uint64_t j = 0; j < n && bound_to_stop; ++j) {
      const Vertex x = cand[j];
      Weight most = lazy ? INT64_MAX : cnw[x];
      if (w.no_repeats && kept_weight - wt[x] < most) most = kept_weight - wt[x];
      bound_to_stop = clique_weight + most + wt[x] <= best_weight;
    }
    if (bound_to_stop) {
      draws_of_a_choice(n);
      for (uint64_t j = 0; j < n; ++j) in_cand[cand[j]] = 0;
      for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = 0;
      w.candidates.resize(n);
      w.solution_weight = clique_weight;
      return -1;
    }
    if (lazy) w.next_epoch();  // the values asked for so far are stale now
    if (n == 1) {
      // a single candidate has no candidate neighbors (no list holds its
      // own vertex)
      cnw[cand[0]] = 0;
      lazy = false;
      continue;
    }
    if (gone == 0) continue;
    // A hub that left, with a row, is subtracted by testing the candidates
    // left against its row, at n bit tests instead of its degree.
    if (subtract_cost > row_use * n)
      for (uint64_t k = 0; k < gone; ++k) {
        const uint32_t dx = adj_len[removed[k]];
        if (dx > row_use * n && row_for(g, w, removed[k], dx, n, row_use)) subtract_cost -= dx - n;
      }

    // The candidates left lose the weight of their neighbors that left:
    // subtracted by walking the lists of those that left, or, when that
    // costs more, counted anew among those left, by their forward lists
    // (each edge once) or their lists.
    uint64_t count_cost = 0;
    const uint32_t* const fwd_begin = w.fwd_built ? w.fwd_begin.data() : nullptr;
    for (uint64_t j = 0; j < n && count_cost < subtract_cost; ++j)
      count_cost += fwd_begin ? fwd_begin[cand[j] + 1] - fwd_begin[cand[j]] : adj_len[cand[j]];
    // Lazy when the lazy choice is expected to walk less than bringing
    // every value up to date.
    const bool was_lazy = lazy;
    {
      uint64_t list_entries = 0;
      for (uint64_t j = 0; j < n; ++j) list_entries += std::min<uint64_t>(adj_len[cand[j]], 8 * n);
      // what lazy choices so far walked on average, in candidates' mean
      // list lengths (the bounds leave most candidates out)
      walk_unit = std::max<uint64_t>(1, list_entries / n);
      const uint64_t lazy_cost = walk_unit * ((w.lazy_counts_16 + 15) / 16);
      if (lazy_cost < count_cost && (lazy || lazy_cost < subtract_cost)) {
        if (!lazy) {
          lazy = true;
          w.next_epoch();
        }
        continue;
      }
    }
    lazy = false;
    if (subtract_cost <= count_cost && !was_lazy) {
      for (uint64_t k = 0; k < gone; ++k) {
        const Vertex x = removed[k];
        const Vertex* lx = adj + adj_begin[x];
        const uint32_t dx = adj_len[x];
        const Weight wx = wt[x];
        if (dx > row_use * n && w.hub_row[x] < Construction_workspace::kNeverRow) {
          const uint64_t* row = w.hub_rows.data() + size_t(w.hub_row[x]) * ((size_t(g.n) + 64) / 64);
          for (uint64_t j = 0; j < n; ++j) {
            const Vertex y = cand[j];
            cnw[y] -= wx & -Weight(row[y / 64] >> (y % 64) & 1);
          }
          continue;
        }
        if (small_values) {
          for (uint32_t i = 0; i < dx; ++i) {
            const Vertex y = lx[i];
            cnw[y] -= wx & -Weight(in_cand[y]);
          }
        } else {
          for (uint32_t i = 0; i < dx; ++i)
            if (in_cand[lx[i]]) cnw[lx[i]] -= wx;
        }
      }
    } else if (fwd_begin) {
      const Vertex* const fwd = w.fwd.data();
      for (uint64_t j = 0; j < n; ++j) cnw[cand[j]] = 0;
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex x = cand[j];
        const Vertex* f = fwd + fwd_begin[x];
        const uint32_t dx = fwd_begin[x + 1] - fwd_begin[x];
        const Weight wx = wt[x];
        Weight sum = 0;
        // without branches: about as many entries are candidates as not
        // (forward lists lead to vertices of higher degree), and adding 0
        // to the value of a vertex that is not a candidate leaves it 0
        for (uint32_t i = 0; i < dx; ++i) {
          const Vertex y = f[i];
          const Weight mask = -Weight(in_cand[y]);
          sum += wt[y] & mask;
          cnw[y] += wx & mask;
        }
        cnw[x] += sum;
      }
    } else {
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex x = cand[j];
        cnw[x] = weight_among_candidates(adj + adj_begin[x], adj_len[x], in_cand, wt);
      }
    }
  }
  for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = 0;
  w.candidates.resize(0);
  w.solution_weight = clique_weight;
  return 0;
}

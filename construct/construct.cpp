// Clique construction: one randomized greedy clique per try.
//
// The start vertex is the best (by nw/t + w) of 1 + `start_draws` random
// draws (two by default) from the unused part of the start-vertex pool; its
// neighbors become the candidates.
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
//
// construct() runs the steps of a try in order: clear_try, refill_pool
// after a change of the graph, begin_pass once the pool is used up,
// take_start_vertex, then the growth on adjacency rows (rows.cpp) or on
// lists (List_growth). A growth step on lists chooses a candidate (plainly,
// lazily or, first, on the cache), checks the bound, adds it, marks its
// candidate neighbors, filters, checks whether the next choice is bound to
// stop, and updates the values of the candidates left: by subtraction, by
// counting anew, or not at all until a lazy choice asks for them.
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

// Starts a try: no clique, no candidates.
inline void clear_try(Construction_workspace& w) {
  w.solution_weight = 0;
  w.solution.clear();
  w.candidates.clear();
}

// After a change of the graph: the pool anew from the remaining vertices,
// in their stored order, and a pass over it from its first entry. Cached
// weights of vertices whose lists changed are stale by their length; the
// others still hold the values they would get.
inline void refill_pool(const Graph& g, Construction_workspace& w) {
  w.start_vertices.assign(g.remaining_vertex.vertices.begin(), g.remaining_vertex.vertices.end());
  w.pool_used = 0;
}

// Once every vertex of the pool has been a start: the next pass over it,
// with the sample count doubled, back to min_samples past max_samples.
inline void begin_pass(Construction_workspace& w) {
  w.pool_used = 0;
  int64_t doubled;
  if (!__builtin_mul_overflow(w.samples, int64_t(2), &doubled))
    w.samples = doubled > w.settings.max_samples ? w.settings.min_samples : doubled;
  else  // a doubled value beyond the 64-bit range
    w.samples = w.samples > 0 ? w.settings.min_samples : INT64_MIN;
}

// The start vertex: the best (by nw/t + w) of 1 + start_draws draws over
// the unused part of the pool, the earliest among equals. It is swapped to
// the front of that part, which then no longer holds it.
inline Vertex take_start_vertex(const Graph& g, Construction_workspace& w, Rng& rng) {
  const Weight* wt = g.vertex_weight.data();
  const Weight* nw = g.vertex_neighbor_weight.data();
  const int64_t t = w.settings.score_divisor;
  assert(w.pool_used < w.start_vertices.size());
  Vertex* pool = w.start_vertices.data();
  const uint64_t u = w.pool_used;
  const uint64_t m = w.start_vertices.size() - u;
  uint64_t best = u + rng.position(m);
  Weight best_score = nw[pool[best]] / t + wt[pool[best]];
  for (int64_t i = 0; i < w.settings.start_draws; ++i) {
    const uint64_t p = u + rng.position(m);
    const Weight score = nw[pool[p]] / t + wt[pool[p]];
    if (score > best_score) {
      best = p;
      best_score = score;
    }
  }
  std::swap(pool[best], pool[u]);
  ++w.pool_used;
  return pool[u];
}

// The draws a choice over `count` candidates makes, as choose_candidate
// makes them, without the choice: all a construction bound to stop at that
// choice still takes from the generator.
inline void skip_choice(Rng& rng, uint64_t count, int64_t samples) {
  if (count < uint64_t(samples)) return;
  rng.next();
  for (int64_t i = 1; i < samples; ++i) rng.next();
}

// What a growth step's filter leaves behind: the candidates that left (in
// w.removed), the entries of their lists, and the weight of those kept.
struct Departures {
  uint64_t gone = 0;
  uint64_t list_entries = 0;
  Weight kept_weight = 0;
};

// The growth of a clique from the start vertex s on adjacency lists, from
// the filling of the candidates to the end of the construction: its state
// and its steps, called in order by grow(). The candidate list only shrinks
// here: it is worked on in place, its length kept in n and written back at
// the end. The arrays' addresses are copied into members once, and each
// loop below works on local copies of those it stores to: the flag stores
// are char stores, which the compiler must otherwise assume to change any
// of them.
class List_growth {
 public:
  List_growth(const Graph& g, Construction_workspace& w, Rng& rng, Weight best_weight, Vertex s)
      : g_(g),
        w_(w),
        rng_(rng),
        best_weight_(best_weight),
        wt_(g.vertex_weight.data()),
        adj_(g.adj.data()),
        adj_begin_(g.adj_begin.data()),
        adj_len_(g.adj_len.data()),
        in_cand_(w.is_in_candidates.data()),
        adjacent_(w.is_neighbor_of_added.data()),
        cnw_(w.cand_neighbor_weight.data()),
        removed_(w.removed.data()),
        fresh_at_(w.fresh_at.data()),
        t_(w.settings.score_divisor),
        samples_(w.samples),
        s_(s),
        ls_(adj_ + adj_begin_[s]),
        ds_(adj_len_[s]),
        repeats_(g.has_repeated[s]),
        small_values_(g.n <= w.settings.branch_free_max_vertices),
        row_use_(small_values_ ? 8 : 2),
        clique_weight_(w.solution_weight) {}

  // Returns as construct() does.
  int grow();

 private:
  bool bound_to_stop_at_first_choice() const;
  uint64_t choose_on_cache();
  void fill_candidates(bool cached);
  Weight fresh_value(Vertex x);
  uint64_t choose_lazily();
  void add(uint64_t p);
  void mark_neighbors_of_added(Vertex c);
  Departures keep_neighbors_of_added();
  bool bound_to_stop() const;
  void update_values(const Departures& d);
  uint64_t cost_with_hub_rows(const Departures& d) const;
  uint64_t recount_cost(uint64_t subtract_cost) const;
  bool lazy_pays(uint64_t count_cost, uint64_t subtract_cost);
  void subtract_departed(uint64_t gone);
  void recount_on_forward_lists();
  void recount_on_lists();
  int abandon();
  int complete();

  const Graph& g_;
  Construction_workspace& w_;
  Rng& rng_;
  const Weight best_weight_;
  const Weight* const wt_;
  const Vertex* const adj_;
  const uint32_t* const adj_begin_;
  const uint32_t* const adj_len_;
  uint8_t* const in_cand_;
  uint8_t* const adjacent_;
  Weight* const cnw_;
  Vertex* const removed_;
  uint32_t* const fresh_at_;
  const int64_t t_;
  const int64_t samples_;
  const Vertex s_;
  const Vertex* const ls_;  // N(s), ds_ entries
  const uint32_t ds_;
  const bool repeats_;  // N(s) lists some neighbor twice
  // Walks over lists that test each entry for a candidate: without
  // branches (a test missed costs more than an update) where the values'
  // array is small enough to stay in the cache, since then every entry is
  // updated or added, by 0 for those that are not candidates.
  const bool small_values_;
  // A hub's row, once built, takes the place of walks over more than
  // row_use times as many entries as there are candidates; the walks
  // without branches cost less per entry.
  const uint64_t row_use_;

  Vertex* cand_ = nullptr;
  uint64_t n_ = 0;
  Weight clique_weight_;
  // Lazy steps: when few of the candidates left will be looked at before
  // the next choice, their values are not brought up to date; a value whose
  // fresh_at is not the current epoch is counted anew, over the list of its
  // vertex, when the choice asks for it. A step that brings every value up
  // to date ends this.
  bool lazy_ = false;
  uint64_t walked_ = 0;     // list entries (or row tests) of the values a lazy choice counted
  uint64_t walk_unit_ = 1;  // a candidate's mean list length, at the step before a lazy choice
  Weight cand_weight_ = 0;  // of the candidates, after a step's filter
};

int List_growth::grow() {
  if (bound_to_stop_at_first_choice()) {
    skip_choice(rng_, ds_, samples_);
    return -1;
  }
  // With cached values and no neighbor listed twice, the first choice is
  // made on the cache itself, and a construction that stops there sets up
  // nothing.
  const bool cached = w_.is_cached(g_, s_);
  uint64_t first_choice = UINT64_MAX;
  if (cached && ds_ != 0 && !repeats_) {
    first_choice = choose_on_cache();
    const Weight* cache = w_.adjacency_cand_neighbor_weight.get() + adj_begin_[s_];
    if (clique_weight_ + cache[first_choice] + wt_[ls_[first_choice]] <= best_weight_) return -1;
  }
  fill_candidates(cached);

  while (n_ != 0) {
    const uint64_t p = first_choice != UINT64_MAX ? first_choice
                       : lazy_ ? choose_lazily()
                               : choose_candidate(cand_, n_, cnw_, wt_, t_, samples_, rng_);
    first_choice = UINT64_MAX;
    const Vertex c = cand_[p];
    // Bound check: the clique, c and c's candidate neighbors at most W.
    if (clique_weight_ + cnw_[c] + wt_[c] <= best_weight_) return abandon();
    add(p);
    if (repeats_) {
      grow_step_with_copies(g_, w_, c, n_);
      continue;
    }
    mark_neighbors_of_added(c);
    const Departures d = keep_neighbors_of_added();
    if (n_ == 0) continue;
    cand_weight_ = d.kept_weight;
    if (bound_to_stop()) {
      skip_choice(rng_, n_, samples_);
      return abandon();
    }
    if (lazy_) w_.next_epoch();  // the values asked for so far are stale now
    if (n_ == 1) {
      // a single candidate has no candidate neighbors (no list holds its
      // own vertex)
      cnw_[cand_[0]] = 0;
      lazy_ = false;
      continue;
    }
    if (d.gone != 0) update_values(d);
  }
  return complete();
}

// Bound to stop at the first choice: no candidate c can have
// w(s) + cnw(c) + w(c) above best_weight when w(s) + nw(s) is not, as
// cnw(c) + w(c) counts each neighbor of s at most once (no list repeats a
// neighbor, no weight is negative).
inline bool List_growth::bound_to_stop_at_first_choice() const {
  return w_.no_repeats && ds_ != 0 && clique_weight_ + g_.vertex_neighbor_weight[s_] <= best_weight_;
}

// The first choice on the cache of s: position k of N(s) holds the value of
// its candidate.
inline uint64_t List_growth::choose_on_cache() {
  const Weight* cache = w_.adjacency_cand_neighbor_weight.get() + adj_begin_[s_];
  const Weight* const wt = wt_;
  const Vertex* const ls = ls_;
  const int64_t t = t_;
  return choose_by_position(ds_, [&](uint64_t k) { return cache[k] / t + wt[ls[k]]; }, samples_, rng_);
}

// The candidates: N(s) in list order, flagged, with their values from the
// cache of s or counted anew (and cached).
inline void List_growth::fill_candidates(bool cached) {
  const Vertex* const ls = ls_;
  const uint32_t ds = ds_;
  uint8_t* const in_cand = in_cand_;
  Weight* const cnw = cnw_;
  w_.candidates.assign(ls, ls + ds);
  for (uint32_t k = 0; k < ds; ++k) in_cand[ls[k]] = 1;
  if (cached) {
    const Weight* cache = w_.adjacency_cand_neighbor_weight.get() + adj_begin_[s_];
    for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = cache[k];
  } else {
    compute_initial_weights(g_, w_, s_);
  }
  cand_ = w_.candidates.data();
  n_ = w_.candidates.size();
}

// The value of candidate x in a lazy step: counted anew, by its hub row
// against the candidates or by its list, unless it is fresh.
inline Weight List_growth::fresh_value(Vertex x) {
  Weight* const cnw = cnw_;
  if (fresh_at_[x] != w_.epoch) {
    const Vertex* const cand = cand_;
    const uint64_t n = n_;
    const Weight* const wt = wt_;
    const uint32_t dx = adj_len_[x];
    Weight sum = 0;
    const uint64_t* row = row_for(g_, w_, x, dx, n, row_use_);
    walked_ += row ? n : dx;
    if (row) {
      // a hub: its row against the candidates (without branches: a hub is
      // adjacent to a good part of them)
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex y = cand[j];
        sum += wt[y] & -Weight(row[y / 64] >> (y % 64) & 1);
      }
    } else {
      sum = weight_among_candidates(adj_ + adj_begin_[x], dx, in_cand_, wt);
    }
    cnw[x] = sum;
    fresh_at_[x] = w_.epoch;
  }
  return cnw[x];
}

// The choice in lazy steps: the positions it looks at, in order (all, or
// the draws), taken by falling upper bound of their scores (every value in
// cnw bounds the candidate's value from above: it was exact for a larger
// candidate set), counting values only while one could still win. The same
// candidate as counting them all: the highest score, the earliest among
// equals.
inline uint64_t List_growth::choose_lazily() {
  Choice_bound* const seen = w_.choice_bounds.data();
  const Vertex* const cand = cand_;
  const uint64_t n = n_;
  const Weight* const wt = wt_;
  const Weight* const cnw = cnw_;
  const int64_t t = t_;
  uint64_t m = 0;
  auto look = [&](uint64_t q) {
    const Vertex x = cand[q];
    Weight most = cnw[x];
    if (fresh_at_[x] != w_.epoch && w_.no_repeats && cand_weight_ - wt[x] < most) most = cand_weight_ - wt[x];
    seen[m] = {most / t + wt[x], uint32_t(m), q};
    ++m;
  };
  if (n < uint64_t(samples_)) {
    for (uint64_t q = 0; q < n; ++q) look(q);
  } else {
    look(rng_.position(n));
    for (int64_t i = 1; i < samples_; ++i) look(rng_.position(n));
  }
  // taken from a heap, as the loop mostly ends after a few
  auto worse = [](const Choice_bound& a, const Choice_bound& b) {
    return a.score != b.score ? a.score < b.score : a.order > b.order;
  };
  std::make_heap(seen, seen + m, worse);
  Weight top = -1;
  uint32_t top_order = 0;
  uint64_t p = 0;
  walked_ = 0;
  for (uint64_t left = m; left != 0; --left) {
    std::pop_heap(seen, seen + left, worse);
    const Choice_bound& b = seen[left - 1];
    if (top >= 0 && (b.score < top || (b.score == top && b.order > top_order))) break;
    const Vertex x = cand[b.position];
    const Weight score = fresh_value(x) / t + wt[x];
    if (score > top || (score == top && b.order < top_order)) {
      top = score;
      top_order = b.order;
      p = b.position;
    }
  }
  // a running mean, in sixteenths, of what a lazy choice walked, in
  // candidates' mean list lengths
  w_.lazy_counts_16 += walked_ / walk_unit_ - w_.lazy_counts_16 / 16;
  return p;
}

// The candidate at position p joins the clique and leaves the candidates.
inline void List_growth::add(uint64_t p) {
  assert(p < n_);
  const Vertex c = cand_[p];
  w_.solution.push_back(c);
  clique_weight_ += wt_[c];
  in_cand_[c] = 0;
  cand_[p] = cand_[--n_];
}

// Which candidates are adjacent to c, the vertex just added (flagged in
// is_neighbor_of_added): by its hub row, by marking N(c), or, when the
// candidates' lists are shorter together, by looking for c in each. Either
// way a candidate adjacent to c loses c's weight once per entry.
inline void List_growth::mark_neighbors_of_added(Vertex c) {
  const Vertex* const cand = cand_;
  const uint64_t n = n_;
  uint8_t* const in_cand = in_cand_;
  uint8_t* const adjacent = adjacent_;
  Weight* const cnw = cnw_;
  const Vertex* const adj = adj_;
  const uint32_t* const adj_begin = adj_begin_;
  const uint32_t* const adj_len = adj_len_;
  const Vertex* lc = adj + adj_begin[c];
  const uint32_t dc = adj_len[c];
  const Weight wc = wt_[c];
  bool marked = true;
  const uint64_t* hub_row = row_for(g_, w_, c, dc, n, row_use_);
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
      const bool c_repeats = g_.has_repeated[c];
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex x = cand[j];
        const Vertex* lx = adj + adj_begin[x];
        const uint32_t dx = adj_len[x];
        const bool count_all = c_repeats && g_.has_repeated[x];
        for (uint32_t i = 0; i < dx; ++i)
          if (lx[i] == c) {
            adjacent[x] = 1;
            cnw[x] -= wc;
            if (!count_all) break;
          }
      }
    }
  }
  if (marked && small_values_) {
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
}

// The filter: the candidates adjacent to the vertex just added stay, in
// list order, their flags cleared; the others leave, each into w.removed.
inline Departures List_growth::keep_neighbors_of_added() {
  Vertex* const cand = cand_;
  uint64_t n = n_;
  uint8_t* const in_cand = in_cand_;
  uint8_t* const adjacent = adjacent_;
  Vertex* const removed = removed_;
  const Weight* const wt = wt_;
  const uint32_t* const adj_len = adj_len_;
  Departures d;
  for (uint64_t j = 0; j < n;) {
    const Vertex x = cand[j];
    if (adjacent[x]) {
      adjacent[x] = 0;
      d.kept_weight += wt[x];
      ++j;
      continue;
    }
    in_cand[x] = 0;
    removed[d.gone++] = x;
    d.list_entries += adj_len[x];
    cand[j] = cand[--n];
  }
  n_ = n;
  return d;
}

// Bound to stop at the next choice, whichever candidate x it takes: cnw(x)
// can only have fallen from its value before those that left went (kept in
// cnw unless the values are lazy), and is at most the weight of the other
// candidates when no list repeats a neighbor.
inline bool List_growth::bound_to_stop() const {
  bool bound = !lazy_ || w_.no_repeats;
  for (uint64_t j = 0; j < n_ && bound; ++j) {
    const Vertex x = cand_[j];
    Weight most = lazy_ ? INT64_MAX : cnw_[x];
    if (w_.no_repeats && cand_weight_ - wt_[x] < most) most = cand_weight_ - wt_[x];
    bound = clique_weight_ + most + wt_[x] <= best_weight_;
  }
  return bound;
}

// The candidates left lose the weight of their neighbors that left:
// subtracted by walking the lists of those that left, or, when that costs
// more, counted anew among those left, by their forward lists (each edge
// once) or their lists; or, when the next choice is expected to look at
// few of them, left to that choice (a lazy step).
inline void List_growth::update_values(const Departures& d) {
  const uint64_t subtract_cost = cost_with_hub_rows(d);
  const uint64_t count_cost = recount_cost(subtract_cost);
  const bool was_lazy = lazy_;
  if (lazy_pays(count_cost, subtract_cost)) {
    if (!lazy_) {
      lazy_ = true;
      w_.next_epoch();
    }
    return;
  }
  lazy_ = false;
  if (subtract_cost <= count_cost && !was_lazy)
    subtract_departed(d.gone);
  else if (w_.fwd_built)
    recount_on_forward_lists();
  else
    recount_on_lists();
}

// What subtracting those that left costs: their list entries, less, for a
// hub that left with a row, the entries beyond the n bit tests its row
// takes instead.
inline uint64_t List_growth::cost_with_hub_rows(const Departures& d) const {
  uint64_t cost = d.list_entries;
  const uint64_t n = n_;
  if (cost > row_use_ * n)
    for (uint64_t k = 0; k < d.gone; ++k) {
      const uint32_t dx = adj_len_[removed_[k]];
      if (dx > row_use_ * n && row_for(g_, w_, removed_[k], dx, n, row_use_)) cost -= dx - n;
    }
  return cost;
}

// What counting the values anew costs, by forward lists where they are
// built: counted only as far as it reaches subtract_cost.
inline uint64_t List_growth::recount_cost(uint64_t subtract_cost) const {
  uint64_t cost = 0;
  const uint32_t* const fwd_begin = w_.fwd_built ? w_.fwd_begin.data() : nullptr;
  for (uint64_t j = 0; j < n_ && cost < subtract_cost; ++j)
    cost += fwd_begin ? fwd_begin[cand_[j] + 1] - fwd_begin[cand_[j]] : adj_len_[cand_[j]];
  return cost;
}

// Lazy when the lazy choice is expected to walk less than bringing every
// value up to date. Sets walk_unit for the lazy choice that follows.
inline bool List_growth::lazy_pays(uint64_t count_cost, uint64_t subtract_cost) {
  uint64_t list_entries = 0;
  for (uint64_t j = 0; j < n_; ++j) list_entries += std::min<uint64_t>(adj_len_[cand_[j]], 8 * n_);
  // what lazy choices so far walked on average, in candidates' mean list
  // lengths (the bounds leave most candidates out)
  walk_unit_ = std::max<uint64_t>(1, list_entries / n_);
  const uint64_t lazy_cost = walk_unit_ * ((w_.lazy_counts_16 + 15) / 16);
  return lazy_cost < count_cost && (lazy_ || lazy_cost < subtract_cost);
}

// Values by subtraction: each candidate left loses the weight of its
// neighbors among the `gone` that left, by their rows or their lists.
inline void List_growth::subtract_departed(uint64_t gone) {
  const Vertex* const cand = cand_;
  const uint64_t n = n_;
  const uint8_t* const in_cand = in_cand_;
  Weight* const cnw = cnw_;
  const Weight* const wt = wt_;
  const Vertex* const adj = adj_;
  const uint32_t* const adj_begin = adj_begin_;
  const uint32_t* const adj_len = adj_len_;
  const Vertex* const removed = removed_;
  for (uint64_t k = 0; k < gone; ++k) {
    const Vertex x = removed[k];
    const Vertex* lx = adj + adj_begin[x];
    const uint32_t dx = adj_len[x];
    const Weight wx = wt[x];
    if (dx > row_use_ * n && w_.hub_row[x] < Construction_workspace::kNeverRow) {
      const uint64_t* row = w_.hub_rows.data() + size_t(w_.hub_row[x]) * ((size_t(g_.n) + 64) / 64);
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex y = cand[j];
        cnw[y] -= wx & -Weight(row[y / 64] >> (y % 64) & 1);
      }
      continue;
    }
    if (small_values_) {
      for (uint32_t i = 0; i < dx; ++i) {
        const Vertex y = lx[i];
        cnw[y] -= wx & -Weight(in_cand[y]);
      }
    } else {
      for (uint32_t i = 0; i < dx; ++i)
        if (in_cand[lx[i]]) cnw[lx[i]] -= wx;
    }
  }
}

// Values counted anew over the forward lists of the candidates left: each
// edge between two of them found once, at its lower end, crediting both.
inline void List_growth::recount_on_forward_lists() {
  const Vertex* const cand = cand_;
  const uint64_t n = n_;
  const uint8_t* const in_cand = in_cand_;
  Weight* const cnw = cnw_;
  const Weight* const wt = wt_;
  const uint32_t* const fwd_begin = w_.fwd_begin.data();
  const Vertex* const fwd = w_.fwd.data();
  for (uint64_t j = 0; j < n; ++j) cnw[cand[j]] = 0;
  for (uint64_t j = 0; j < n; ++j) {
    const Vertex x = cand[j];
    const Vertex* f = fwd + fwd_begin[x];
    const uint32_t dx = fwd_begin[x + 1] - fwd_begin[x];
    const Weight wx = wt[x];
    Weight sum = 0;
    // without branches: about as many entries are candidates as not
    // (forward lists lead to vertices of higher degree), and adding 0 to
    // the value of a vertex that is not a candidate leaves it 0
    for (uint32_t i = 0; i < dx; ++i) {
      const Vertex y = f[i];
      const Weight mask = -Weight(in_cand[y]);
      sum += wt[y] & mask;
      cnw[y] += wx & mask;
    }
    cnw[x] += sum;
  }
}

// Values counted anew over the full lists of the candidates left.
inline void List_growth::recount_on_lists() {
  const Vertex* const cand = cand_;
  const uint64_t n = n_;
  const uint8_t* const in_cand = in_cand_;
  Weight* const cnw = cnw_;
  const Weight* const wt = wt_;
  const Vertex* const adj = adj_;
  const uint32_t* const adj_begin = adj_begin_;
  const uint32_t* const adj_len = adj_len_;
  for (uint64_t j = 0; j < n; ++j) {
    const Vertex x = cand[j];
    cnw[x] = weight_among_candidates(adj + adj_begin[x], adj_len[x], in_cand, wt);
  }
}

// The end of a construction the bound stopped: the flags of the candidates
// left and the values of N(s) cleared, the clique so far kept.
inline int List_growth::abandon() {
  for (uint64_t j = 0; j < n_; ++j) in_cand_[cand_[j]] = 0;
  for (uint32_t k = 0; k < ds_; ++k) cnw_[ls_[k]] = 0;
  w_.candidates.resize(n_);
  w_.solution_weight = clique_weight_;
  return -1;
}

// The end of a construction whose candidates ran out.
inline int List_growth::complete() {
  for (uint32_t k = 0; k < ds_; ++k) cnw_[ls_[k]] = 0;
  w_.candidates.resize(0);
  w_.solution_weight = clique_weight_;
  return 0;
}

}  // namespace

int construct(const Graph& g, Construction_workspace& w, Rng& rng, Weight best_weight) {
  clear_try(w);
  if (w.is_new_graph) refill_pool(g, w);
  if (w.start_vertices.empty()) return 0;  // a graph without vertices: empty clique
  if (w.pool_used == w.start_vertices.size()) begin_pass(w);
  const Vertex s = take_start_vertex(g, w, rng);
  w.solution.push_back(s);
  w.solution_weight += g.vertex_weight[s];
  if (w.use_rows) {
    w.candidates.assign(g.list(s), g.list(s) + g.adj_len[s]);
    return grow_with_rows(g, w, rng, best_weight, s);
  }
  return List_growth(g, w, rng, best_weight, s).grow();
}

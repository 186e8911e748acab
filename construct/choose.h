// Choice of a candidate in a growth step, shared by both ways of growing:
// the best (by cnw/t + w) of all candidates when fewer than `samples`
// remain, else of `samples` draws (at least one), the earliest among equals.
#pragma once

#include <cstdint>

#include "construct/rng.h"
#include "graph/graph.h"

// The choice over positions 0 .. n - 1 scored by score(i).
template <class Score>
inline uint64_t choose_by_position(uint64_t n, Score&& score, int64_t samples, Rng& rng) {
  uint64_t p;
  if (n < uint64_t(samples)) {
    p = 0;
    Weight top = 0;
    for (uint64_t i = 0; i < n; ++i) {
      const Weight s = score(i);
      if (s > top) {
        p = i;
        top = s;
      }
    }
  } else {
    p = rng.position(n);
    Weight top = score(p);
    for (int64_t i = 1; i < samples; ++i) {
      const uint64_t q = rng.position(n);
      const Weight s = score(q);
      if (s > top) {
        p = q;
        top = s;
      }
    }
  }
  return p;
}

// `value(x)` gives cand_neighbor_weight[x] (computed when first asked, in
// a step whose values are left to be computed on demand).
template <class Value>
inline uint64_t choose_candidate_with(const Vertex* cand, uint64_t n, Value&& value, const Weight* wt, int64_t t,
                                      int64_t samples, Rng& rng) {
  return choose_by_position(n, [&](uint64_t i) { return value(cand[i]) / t + wt[cand[i]]; }, samples, rng);
}

inline uint64_t choose_candidate(const Vertex* cand, uint64_t n, const Weight* cnw, const Weight* wt, int64_t t,
                                 int64_t samples, Rng& rng) {
  return choose_candidate_with(cand, n, [cnw](Vertex x) { return cnw[x]; }, wt, t, samples, rng);
}

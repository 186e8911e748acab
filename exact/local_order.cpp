// Weighted degeneracy order of a subproblem's candidates, for its local
// numbering. The colouring bound (bound.cpp) inserts the candidates in
// local order; taking the densest core first, and the vertices that lie in
// little weight last, gives fewer and tighter colour classes on dense
// subproblems than taking the heaviest first. A vertex's score is its
// weight plus the weight of its neighbors left; the vertex of least score
// (the lighter, then the earlier, on ties) goes last, and its neighbors'
// scores drop by its weight. Against the plain degree this halves the
// search on san200_0.9_3 and takes a sixth off gen200_p0.9_44. The least
// vertex is picked by a scan of those left, over flat arrays of their
// scores and weights (quadratic in the candidates, against the bit
// matrix's build that is quadratic already); the scores start from the
// neighbor weights the subproblem's build summed, and drop by a walk over
// the placed vertex's row, ANDed with the set of those left.
//
// Where the weights fall as the degrees rise (winner determination: a bid
// on many items is heavy and conflicts with most others), a vertex's
// weight and its neighbors' weight pull its score opposite ways, and the
// score stops telling the core from the rim. Such a subproblem (the
// correlation of weight and degree among its candidates at most
// -`by_degree_below`) is numbered by the plain degree instead: the score
// is the number of neighbors left, the heavier last on ties (there the
// heavy vertices are the rim). It pays where the incumbent is heavy early
// (a light one for long cost wdp-in101 1.07 of the time), and with the
// MaxSAT-style step at a gate of its own in such subproblems
// (`maxsat_min_share_by_degree`: under this order the step absorbs a
// smaller share of its tries for the same pruning): wdp-in101 0.90 of the
// time, wdp-in201 0.94 (settings.h, `by_degree_order`).
#include "exact/local_order.h"

#include <algorithm>
#include <cmath>

namespace exact {

bool weight_falls_with_degree(const uint64_t* matrix, uint32_t words, const uint64_t* alive, const Weight* weight,
                              const std::vector<uint32_t>& order, double below) {
  const size_t k = order.size();
  if (k < 3) return false;
  double sw = 0, sd = 0, sww = 0, sdd = 0, swd = 0;
  for (uint32_t i : order) {
    const uint64_t* row = matrix + size_t(i) * words;
    uint32_t d = 0;
    for (uint32_t j = 0; j < words; ++j) d += uint32_t(__builtin_popcountll(row[j] & alive[j]));
    const double x = double(weight[i]), y = double(d);
    sw += x;
    sd += y;
    sww += x * x;
    sdd += y * y;
    swd += x * y;
  }
  const double n = double(k);
  const double cov = swd - sw * sd / n, vw = sww - sw * sw / n, vd = sdd - sd * sd / n;
  if (!(vw > 0) || !(vd > 0)) return false;  // equal weights or equal degrees: no trend
  return cov <= -below * std::sqrt(vw * vd);
}

void degeneracy_order(Worker& wk, const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                      const Weight* weight, std::vector<uint32_t>& order, bool by_degree,
                      const Weight* neighbor_weight) {
  const uint32_t k = uint32_t(order.size());
  if (k < 2) return;
  uint32_t rows = 0;
  for (uint32_t i : order) rows = std::max(rows, i + 1);
  const uint32_t row_words = (rows + 63) / 64;
  if (wk.order_at.size() < rows) wk.order_at.resize(rows);
  if (wk.order_score.size() < k) wk.order_score.resize(k);
  if (wk.order_weight.size() < k) wk.order_weight.resize(k);
  if (wk.order_left.size() < k) wk.order_left.resize(k);
  if (wk.order_set.size() < row_words) wk.order_set.resize(row_words);
  // per place p among those left: its vertex, score and weight side by
  // side, so that the scan for the least is one pass over flat arrays; the
  // set of those left for the walk over a placed vertex's neighbors
  uint32_t* left = wk.order_left.data();
  Weight* score = wk.order_score.data();
  Weight* lw = wk.order_weight.data();
  uint32_t* at_of = wk.order_at.data();
  uint64_t* set = wk.order_set.data();
  std::fill(set, set + row_words, 0);
  for (uint32_t p = 0; p < k; ++p) {
    const uint32_t i = order[p];
    const uint64_t* row = matrix + size_t(i) * words;
    Weight s = 0;
    if (by_degree) {
      for (uint32_t j = 0; j < words; ++j) s += Weight(__builtin_popcountll(row[j] & alive[j]));
    } else if (neighbor_weight) {
      s = weight[i] + neighbor_weight[i];
    } else {
      s = weight[i];
      for (uint32_t j = 0; j < words; ++j)
        for (uint64_t b = row[j] & alive[j]; b; b &= b - 1) s += weight[j * 64 + uint32_t(__builtin_ctzll(b))];
    }
    left[p] = i;
    score[p] = s;
    lw[p] = weight[i];
    at_of[i] = p;
    set[i >> 6] |= uint64_t(1) << (i & 63);
  }
  const uint32_t scan_words = std::min(words, row_words);
  for (uint32_t n = k; n > 0; --n) {
    // the least score, then the lighter, then the earlier: one order with
    // no ties, so the pick does not depend on the places
    // (the least score so far held apart: most places are above it, one
    // test each)
    uint32_t at = 0;
    Weight least = score[0];
    for (uint32_t q = 1; q < n; ++q) {
      const Weight s = score[q];
      if (s > least) continue;
      const bool lighter = by_degree ? lw[q] > lw[at] : lw[q] < lw[at];
      if (s < least || lighter || (lw[q] == lw[at] && left[q] < left[at])) {
        at = q;
        least = s;
      }
    }
    const uint32_t v = left[at];
    order[n - 1] = v;
    // the last place fills the one left
    left[at] = left[n - 1];
    score[at] = score[n - 1];
    lw[at] = lw[n - 1];
    at_of[left[at]] = at;
    set[v >> 6] &= ~(uint64_t(1) << (v & 63));
    const uint64_t* row = matrix + size_t(v) * words;
    const Weight wv = by_degree ? 1 : weight[v];
    for (uint32_t j = 0; j < scan_words; ++j)
      for (uint64_t b = row[j] & set[j]; b; b &= b - 1) score[at_of[j * 64 + uint32_t(__builtin_ctzll(b))]] -= wv;
  }
}

}  // namespace exact

// Weighted degeneracy order of a subproblem's candidates, for its local
// numbering. The colouring bound (bound.cpp) inserts the candidates in
// local order; taking the densest core first, and the vertices that lie in
// little weight last, gives fewer and tighter colour classes on dense
// subproblems than taking the heaviest first. A vertex's score is its
// weight plus the weight of its neighbors left; the vertex of least score
// (the lighter, then the earlier, on ties) goes last, and its neighbors'
// scores drop by its weight. Against the plain degree this halves the
// search on san200_0.9_3 and takes a sixth off gen200_p0.9_44 (a third more
// nodes on wdp-in101, still well within its time). The least vertex is
// picked by a scan of those left, over flat arrays of their scores and
// weights (quadratic in the candidates, against the bit matrix's build that
// is quadratic already); the scores start from the neighbor weights the
// subproblem's build summed, and drop by a walk over the placed vertex's
// row, ANDed with the set of those left.
#include "exact/local_order.h"

#include <algorithm>

namespace exact {

void degeneracy_order(Worker& wk, const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                      const Weight* weight, std::vector<uint32_t>& order, const Weight* neighbor_weight) {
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
    Weight s = weight[i];
    if (neighbor_weight) {
      s += neighbor_weight[i];
    } else {
      const uint64_t* row = matrix + size_t(i) * words;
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
      if (s < least || lw[q] < lw[at] || (lw[q] == lw[at] && left[q] < left[at])) {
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
    const Weight wv = weight[v];
    for (uint32_t j = 0; j < scan_words; ++j)
      for (uint64_t b = row[j] & set[j]; b; b &= b - 1) score[at_of[j * 64 + uint32_t(__builtin_ctzll(b))]] -= wv;
  }
}

}  // namespace exact

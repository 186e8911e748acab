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
// picked by a scan of those left, the same scan that lowers the scores of
// the last one's neighbors: quadratic in the candidates, against the bit
// matrix's build that is quadratic already.
#include "exact/local_order.h"

#include <algorithm>

namespace exact {

void degeneracy_order(Worker& wk, const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                      const Weight* weight, std::vector<uint32_t>& order) {
  const uint32_t k = uint32_t(order.size());
  if (k < 2) return;
  uint32_t rows = 0;
  for (uint32_t i : order) rows = std::max(rows, i + 1);
  if (wk.order_score.size() < rows) wk.order_score.resize(rows);
  if (wk.order_left.size() < k) wk.order_left.resize(k);
  Weight* score = wk.order_score.data();
  uint32_t* left = wk.order_left.data();
  for (uint32_t p = 0; p < k; ++p) {
    const uint32_t i = order[p];
    const uint64_t* row = matrix + size_t(i) * words;
    Weight s = weight[i];
    for (uint32_t j = 0; j < words; ++j)
      for (uint64_t b = row[j] & alive[j]; b; b &= b - 1) s += weight[j * 64 + uint32_t(__builtin_ctzll(b))];
    score[i] = s;
    left[p] = i;
  }
  // the least score, then the lighter, then the earlier
  auto before = [&](uint32_t a, uint32_t b) {
    if (score[a] != score[b]) return score[a] < score[b];
    const Weight wa = weight[a], wb = weight[b];
    return wa != wb ? wa < wb : a < b;
  };
  uint32_t at = 0;
  for (uint32_t q = 1; q < k; ++q)
    if (before(left[q], left[at])) at = q;
  // left[0..n) are the vertices not yet placed, left[at] the next to go
  for (uint32_t n = k; n > 0; --n) {
    const uint32_t v = left[at];
    left[at] = left[n - 1];
    order[n - 1] = v;
    const uint64_t* row = matrix + size_t(v) * words;
    const Weight wv = weight[v];
    at = 0;
    for (uint32_t q = 0; q + 1 < n; ++q) {
      const uint32_t a = left[q];
      if (test_bit(row, a)) score[a] -= wv;
      if (q > 0 && before(a, left[at])) at = q;
    }
  }
}

}  // namespace exact

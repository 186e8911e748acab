// Degeneracy order of a subproblem's candidates, for its local numbering.
// The colouring bound (bound.cpp) sweeps the candidates in local order;
// taking the densest core first, and the vertices of few neighbours last,
// gives fewer and tighter colour classes on dense subproblems than taking
// the heaviest first. Ties go to the heavier vertex at every step (the
// order is then heaviest first among equals, which the kidney-exchange
// graphs, with many equal degrees, need: taking ties as they come makes
// their search ten times larger), so the least vertex is picked by a scan
// of those left: quadratic in the candidates, against the bit matrix's
// build that is quadratic already.
#include "exact/local_order.h"

#include <algorithm>
#include <cassert>

namespace exact {

void degeneracy_order(Worker& wk, const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                      const uint32_t* list, const Weight* weight, std::vector<uint32_t>& order) {
  const uint32_t k = uint32_t(order.size());
  if (k < 2) return;
  uint32_t rows = 0;
  for (uint32_t i : order) rows = std::max(rows, i + 1);
  if (wk.order_degree.size() < rows) wk.order_degree.resize(rows);
  if (wk.order_left.size() < k) wk.order_left.resize(k);
  uint32_t* deg = wk.order_degree.data();
  uint32_t* left = wk.order_left.data();
  for (uint32_t p = 0; p < k; ++p) {
    const uint32_t i = order[p];
    const uint64_t* row = matrix + size_t(i) * words;
    uint32_t d = 0;
    for (uint32_t j = 0; j < words; ++j) d += uint32_t(__builtin_popcountll(row[j] & alive[j]));
    deg[i] = d;
    left[p] = i;
  }
  // left[0..n) are the vertices not yet placed, in index order; the one of
  // least degree (the lighter, then the earlier on ties) takes the last free
  // position, and its neighbours left lose one degree
  for (uint32_t n = k; n > 0; --n) {
    uint32_t at = 0;
    for (uint32_t q = 1; q < n; ++q) {
      const uint32_t a = left[q], b = left[at];
      if (deg[a] < deg[b] || (deg[a] == deg[b] && weight[list[a]] < weight[list[b]])) at = q;
    }
    const uint32_t v = left[at];
    std::copy(left + at + 1, left + n, left + at);
    order[n - 1] = v;
    const uint64_t* row = matrix + size_t(v) * words;
    for (uint32_t q = 0; q + 1 < n; ++q)
      if (test_bit(row, left[q])) {
        assert(deg[left[q]] > 0);
        --deg[left[q]];
      }
  }
}

}  // namespace exact

// The colouring of the first piece of a node's bound (colour_bound.cpp) by
// best fit, a switch for the nodes where the MaxSAT-style step pays (off by
// default): each candidate, in local order, goes into the free class (none
// of its neighbors) of least bound that holds it without a raise, so that
// the classes of high bound stay free for the heavier vertices still to
// come; where no free class holds it, into the free one it raises least,
// else a class of its own, while the sum stays within the limit (else it
// is a branch vertex). Against the first class that holds it, the optimum
// as the incumbent: 0.91 to 0.96 of the nodes on the dense DIMACS graphs,
// but wdp-in101 and p_hat1000-1 1.03; the scan can no longer stop at the
// first class that holds the vertex, and on p_hat500-3 the colouring took
// 14 % more time, a node 5 % more: whole runs 1.05 of the time on
// p_hat500-3, 1.01 on p_hat1000-2, 1.09 on wdp-in101 (see README.md). It
// stays a switch for a cheaper class scan to be measured against.
#include <algorithm>

#include "exact/bound.h"
#include "exact/row_width.h"
#include "exact/state.h"

namespace exact {

namespace {

// The class x goes into, among the first `classes` (their column words
// and bounds): the free one of least bound at least w(x) (the first on
// ties), with `raise` 0; else the free one of highest bound (the first on
// ties), with `raise` what x adds to it; -1 (raise w(x)) when no free
// class has a bound above 0. The scan stops early only at a bound equal
// to w(x).
inline int64_t find_best_fit(const uint64_t* column, const Weight* cap, uint32_t classes, uint32_t bit, Weight wx,
                             Weight& raise) {
  int64_t into = -1;
  raise = wx;
  bool fits = false;
  for (uint32_t c = 0; c < classes; ++c) {
    if ((column[c] >> bit) & 1) continue;
    if (cap[c] >= wx) {
      if (!fits || cap[c] < cap[into]) {
        fits = true;
        raise = 0;
        into = c;
        if (cap[c] == wx) return c;
      }
    } else if (wx - cap[c] < raise) {
      into = c;
      raise = wx - cap[c];
    }
  }
  return into;
}

template <uint32_t N, class Isa>
Weight best_fit_n(Colour_classes& cc, const Subproblem& sub, const uint64_t* P, Weight limit,
                  std::vector<uint32_t>& branch) {
  const uint32_t words = row_width<N>(sub.words);
  const Weight* w = sub.weight.data();
  uint64_t* members = cc.members.data();
  uint64_t* nbrs = cc.nbrs.data();
  Weight* cap = cc.cap.data();
  uint32_t* member_class = cc.member_class.data();
  uint32_t* top = cc.top.data();
  uint32_t* size = cc.size.data();
  // the word of every class's nbrs that holds the vertices of word i
  uint64_t* column = cc.column.data();
  Weight sum = 0;
  uint32_t classes = 0;
  for (uint32_t i = 0; i < words; ++i) {
    for (uint32_t c = 0; c < classes; ++c) column[c] = nbrs[size_t(c) * words + i];
    for (uint64_t bits = P[i]; bits; bits &= bits - 1) {
      const uint32_t bit = uint32_t(__builtin_ctzll(bits));
      const uint32_t x = i * 64 + bit;
      Weight raise;
      int64_t into = find_best_fit(column, cap, classes, bit, w[x], raise);
      if (raise > limit - sum) {
        branch.push_back(x);
        continue;
      }
      const uint64_t* ax = sub.row(x);
      if (into < 0) {
        into = classes++;
        std::fill(members + size_t(into) * words, members + size_t(into + 1) * words, 0);
        std::copy(ax, ax + words, nbrs + size_t(into) * words);
        cap[size_t(into)] = w[x];
        column[size_t(into)] = ax[i];
        top[size_t(into)] = x;
        size[size_t(into)] = 1;
      } else {
        uint64_t* nc = nbrs + size_t(into) * words;
        for (uint32_t j = 0; j < words; ++j) nc[j] |= ax[j];
        cap[size_t(into)] += raise;
        column[size_t(into)] |= ax[i];
        // members come in local order: a later one is the top only if heavier
        if (raise > 0) top[size_t(into)] = x;
        ++size[size_t(into)];
      }
      set_bit(members + size_t(into) * words, x);
      member_class[x] = uint32_t(into);
      sum += raise;
    }
  }
  cc.count = classes;
  // no vertex is in more than one class yet
  std::fill(cc.split.begin(), cc.split.begin() + words, 0);
  cc.extra.clear();
  return sum;
}

struct Plain {};  // one instruction set (row_width.h)

}  // namespace

__attribute__((flatten)) Weight colour_best_fit(Colour_classes& cc, const Subproblem& sub, const uint64_t* P,
                                                Weight limit, std::vector<uint32_t>& branch) {
  MWC_BY_ROW_WIDTH(sub.words, best_fit_n, Plain, cc, sub, P, limit, branch)
}

}  // namespace exact

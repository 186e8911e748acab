// The second piece of a node's bound (see bound.h): weight splitting. A
// branch vertex x independent of a class may take that class's bound for a
// part of its weight at no cost (a clique uses at most one vertex of the
// class, whatever part it carries), so only what the classes independent of
// x cannot carry adds to the sum. If that keeps the sum within the limit, x
// joins those classes (and a class of its own for the rest) and needs no
// branch. The branch vertices are tried lightest first (from the back of
// the list). On the dense benchmark graphs it takes off 2 to 7 % of them
// (the MaxSAT-style step after it takes nearly all), on kidney-061 72 %:
// it is skipped where it lately took off under a share of those it tried.
#include <algorithm>

#include "exact/bound.h"
#include "exact/state.h"

namespace exact {

Weight split_weights(Colour_classes& cc, Split_scratch& scratch, const Subproblem& sub, Weight limit, Weight sum,
                     std::vector<uint32_t>& branch) {
  const uint32_t words = sub.words;
  const Weight* w = sub.weight.data();
  uint64_t* members = cc.members.data();
  uint64_t* nbrs = cc.nbrs.data();
  Weight* cap = cc.cap.data();
  uint64_t* split = cc.split.data();
  uint32_t* top = cc.top.data();
  uint32_t* size = cc.size.data();
  uint32_t* use = scratch.use.data();
  uint64_t* columns = scratch.column.data();
  const size_t stride = scratch.stride;
  uint32_t* built = scratch.built.data();
  uint8_t* is_built = scratch.is_built.data();
  uint32_t nbuilt = 0;
  uint32_t classes = cc.count;
  size_t kept = branch.size();
  for (size_t b = branch.size(); b-- > 0;) {
    const uint32_t x = branch[b];
    const uint64_t* ax = sub.row(x);
    Weight rest = w[x];
    uint32_t used = 0;
    // the classes free of x, in order, until they carry its weight: each
    // tested in turn where they are few, else read from word x / 64 of every
    // class's nbrs side by side, copied at the first branch vertex of that
    // word and kept as classes grow
    if (classes <= kFewClasses) {
      for (uint32_t c = 0; c < classes && rest > 0; ++c) {
        if (test_bit(nbrs + size_t(c) * words, x)) continue;
        rest -= cap[c];
        use[used++] = c;
      }
    }
    uint64_t* column = columns + (x / 64) * stride;
    if (classes > kFewClasses && !is_built[x / 64]) {
      is_built[x / 64] = 1;
      built[nbuilt++] = x / 64;
      for (uint32_t c = 0; c < classes; ++c) column[c] = nbrs[size_t(c) * words + x / 64];
    }
    for (uint32_t base = 0; classes > kFewClasses && base < classes && rest > 0; base += 64) {
      const uint32_t n = std::min<uint32_t>(64, classes - base);
      uint64_t free = ~classes_holding(column, base, n, x % 64) & (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1);
      for (; free && rest > 0; free &= free - 1) {
        const uint32_t c = base + uint32_t(__builtin_ctzll(free));
        rest -= cap[c];
        use[used++] = c;
      }
    }
    if (rest < 0) rest = 0;
    if (rest > limit - sum) continue;
    if (rest > 0) {
      uint64_t* m = members + size_t(classes) * words;
      std::fill(m, m + words, 0);
      std::copy(ax, ax + words, nbrs + size_t(classes) * words);
      for (uint32_t t = 0; t < nbuilt; ++t) columns[built[t] * stride + classes] = ax[built[t]];
      cap[classes] = rest;
      top[classes] = x;
      size[classes] = 0;
      use[used++] = classes++;
      sum += rest;
    }
    // x's classes: the first in member_class, the others in `extra`
    cc.extra_from[x] = uint32_t(cc.extra.size());
    for (uint32_t u = 0; u < used; ++u) {
      const uint32_t c = use[u];
      set_bit(members + size_t(c) * words, x);
      if (size[c]++ == 0 || w[x] > w[top[c]] || (w[x] == w[top[c]] && x < top[c])) top[c] = x;
      uint64_t* nc = nbrs + size_t(use[u]) * words;
      for (uint32_t j = 0; j < words; ++j) nc[j] |= ax[j];
      for (uint32_t t = 0; t < nbuilt; ++t) columns[built[t] * stride + c] |= ax[built[t]];
      if (u == 0)
        cc.member_class[x] = use[u];
      else
        cc.extra.push_back({x, use[u]});
    }
    if (used > 1) set_bit(split, x);
    branch[b] = UINT32_MAX;
    --kept;
  }
  for (uint32_t t = 0; t < nbuilt; ++t) is_built[built[t]] = 0;
  cc.count = classes;
  scratch.tried += branch.size();
  scratch.absorbed += branch.size() - kept;
  if (scratch.tried >= 4096) {
    scratch.tried /= 2;
    scratch.absorbed /= 2;
  }
  if (kept != branch.size()) branch.erase(std::remove(branch.begin(), branch.end(), UINT32_MAX), branch.end());
  return sum;
}

bool split_due(Split_scratch& s, double min_share) {
  if (min_share <= 0 || s.tried < 64 || double(s.absorbed) >= min_share * double(s.tried)) return true;
  return ++s.skipped % 16 == 0;
}

}  // namespace exact

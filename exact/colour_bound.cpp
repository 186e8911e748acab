// The first piece of a node's bound (see bound.h): a partition of the
// candidates into independent sets (colour classes), each bounded by its
// heaviest member, since a clique holds at most one vertex of each.
//
// Against a limit L (the weight the clique under construction still has to
// beat), the candidates are inserted one at a time in local index order
// (a weighted degeneracy order, see local_order.cpp): into the first class
// with none of their neighbors whose bound they do not raise, else the
// one whose bound they raise least, else a class of their own, for as long
// as the classes' sum stays within L; a vertex that would take the sum past L
// becomes a branch vertex. Against a sweep that fills one class at a time,
// this keeps heavy vertices out of light classes and light ones in classes
// already heavy: on the dense benchmark graphs, half to a third of the
// nodes. The branch vertices then get a second chance from the pieces that
// follow (weight_split.cpp, maxsat_step.cpp).
#include <algorithm>

#include "exact/bound.h"
#include "exact/row_width.h"
#include "exact/state.h"

namespace exact {

namespace {

// The class x goes into, among the first `classes` (`column`: word
// x / 64 of every class's nbrs, `bit` = x % 64): the first free of x whose
// bound is at least w(x), with `raise` 0; else the free one whose bound is
// highest (the first on ties), with `raise` what x adds to it; -1 (raise
// w(x)) when no free class has a bound above 0.
//
// Past kFewClasses classes, those holding a neighbor of x are read four at
// a time from their words (classes_holding, bound.h) and only the free ones
// are visited: on the dense benchmark graphs about one class in 20 is free
// of x (wdp-in101 0.9 of 17 classes on average, p_hat500-3 0.9 of 33), and
// the test of each class in turn was half the colouring's instructions.
// Up to kFewClasses, that test costs less than the read of the words
// (kidney-061 about 5 classes, johnson16-2-4). (The classes compared four
// or eight at a time in AVX2 or AVX-512 lanes, bounds and all: not kept,
// see README.md.)
inline int64_t find_class(const uint64_t* column, const Weight* cap, uint32_t classes, uint32_t bit, Weight wx,
                          Weight& raise) {
  int64_t into = -1;
  raise = wx;
  // class c free of x: true where it holds x without a raise
  const auto fits = [&](uint32_t c) {
    if (cap[c] >= wx) {
      raise = 0;
      into = c;
      return true;
    }
    if (wx - cap[c] < raise) {
      into = c;
      raise = wx - cap[c];
    }
    return false;
  };
  if (classes <= kFewClasses) {
    for (uint32_t c = 0; c < classes; ++c)
      if (!((column[c] >> bit) & 1) && fits(c)) break;
    return into;
  }
  for (uint32_t base = 0; base < classes; base += 64) {
    const uint32_t n = std::min<uint32_t>(64, classes - base);
    const uint64_t held = classes_holding(column, base, n, bit);
    for (uint64_t free = ~held & (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1); free; free &= free - 1)
      if (fits(base + uint32_t(__builtin_ctzll(free)))) return into;
  }
  return into;
}

struct Plain {};  // the one instruction set of the colouring's copies (row_width.h)

template <uint32_t N, class Isa>
Weight colour_n(Colour_classes& cc, const Subproblem& sub, const uint64_t* P, Weight limit,
                std::vector<uint32_t>& branch) {
  const uint32_t words = row_width<N>(sub.words);
  const Weight* w = sub.weight.data();
  uint64_t* members = cc.members.data();
  uint64_t* nbrs = cc.nbrs.data();
  Weight* cap = cc.cap.data();
  uint32_t* member_class = cc.member_class.data();
  uint32_t* top = cc.top.data();
  uint32_t* size = cc.size.data();
  // the word of every class's nbrs that holds the vertices of word i, side
  // by side, for the scan over the classes
  uint64_t* column = cc.column.data();
  Weight sum = 0;
  uint32_t classes = 0;
  for (uint32_t i = 0; i < words; ++i) {
    for (uint32_t c = 0; c < classes; ++c) column[c] = nbrs[size_t(c) * words + i];
    for (uint64_t bits = P[i]; bits; bits &= bits - 1) {
      const uint32_t bit = uint32_t(__builtin_ctzll(bits));
      const uint32_t x = i * 64 + bit;
      Weight raise;
      int64_t into = find_class(column, cap, classes, bit, w[x], raise);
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

__attribute__((flatten)) Weight colour_plain(Colour_classes& cc, const Subproblem& sub, const uint64_t* P,
                                             Weight limit, std::vector<uint32_t>& branch) {
  MWC_BY_ROW_WIDTH(sub.words, colour_n, Plain, cc, sub, P, limit, branch)
}

}  // namespace

Weight colour_classes(Colour_classes& cc, const Subproblem& sub, const uint64_t* P, Weight limit,
                      std::vector<uint32_t>& branch) {
  return colour_plain(cc, sub, P, limit, branch);
}

}  // namespace exact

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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "exact/bound.h"
#include "exact/row_width.h"
#include "exact/state.h"

namespace exact {

namespace {

// The class x goes into, among the first `classes`: the first free of x
// (bit `bit` of its column clear) whose bound is at least w(x), with
// `raise` 0; else the free one whose bound is highest (the first on ties),
// with `raise` what x adds to it; -1 (raise w(x)) when no free class has a
// bound above 0.
struct Plain_scan {
  static int64_t find(const uint64_t* column, const Weight* cap, uint32_t classes, uint32_t bit, Weight wx,
                      Weight& raise) {
    int64_t into = -1;
    raise = wx;
    for (uint32_t c = 0; c < classes; ++c) {
      if ((column[c] >> bit) & 1) continue;
      if (cap[c] >= wx) {
        raise = 0;
        return c;
      }
      if (wx - cap[c] < raise) {
        into = c;
        raise = wx - cap[c];
      }
    }
    return into;
  }

  // Class c's column word and bound.
  static void set(uint64_t* column, Weight* cap, uint32_t c, uint64_t col, Weight bound) {
    column[c] = col;
    cap[c] = bound;
  }
};

#ifdef MWC_ROW_WIDE
// The class of highest bound `top` (above 0) that is free of x, the first.
inline int64_t first_free_at(const uint64_t* column, const Weight* cap, uint32_t classes, uint32_t bit,
                             Weight top) {
  (void)classes;
  for (uint32_t c = 0;; ++c) {
    assert(c < classes);
    if (!((column[c] >> bit) & 1) && cap[c] == top) return c;
  }
}

// The same, four classes at a time: the first fit among them ends the
// scan, and each lane keeps the highest bound of a free class it met; the
// first free class of the highest of them is then found again. Lanes past
// the classes are never free; a weight of 0 or less fits the first free
// class, found as in Plain_scan. A class's column word and bound are
// written as the whole aligned block of four that the scan reads (a load
// that only partly overlaps a recent store waits for it).
struct Wide_scan {
  MWC_ROW_WIDE_TARGET static int64_t find(const uint64_t* column, const Weight* cap, uint32_t classes, uint32_t bit,
                                          Weight wx, Weight& raise) {
    if (wx <= 0) return Plain_scan::find(column, cap, classes, bit, wx, raise);
    const __m256i one = _mm256_set1_epi64x(int64_t(uint64_t(1) << bit));
    const __m256i below = _mm256_set1_epi64x(wx - 1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3), four = _mm256_set1_epi64x(4);
    __m256i left = _mm256_set1_epi64x(classes);
    __m256i best = zero;
    for (uint32_t c = 0; c < classes; c += 4) {
      const __m256i col = _mm256_load_si256(reinterpret_cast<const __m256i*>(column + c));
      const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(cap + c));
      // the bounds of the classes free of x, 0 for the others
      const __m256i in = _mm256_cmpgt_epi64(left, lane);
      left = _mm256_sub_epi64(left, four);
      const __m256i free =
          _mm256_and_si256(_mm256_andnot_si256(_mm256_cmpeq_epi64(_mm256_and_si256(col, one), one), in), k);
      const int fits = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(free, below)));
      if (fits) {
        raise = 0;
        return c + uint32_t(__builtin_ctz(unsigned(fits)));
      }
      best = _mm256_blendv_epi8(best, free, _mm256_cmpgt_epi64(free, best));
    }
    alignas(32) int64_t b[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), best);
    const Weight top = std::max(std::max(b[0], b[1]), std::max(b[2], b[3]));
    raise = wx - top;
    if (top <= 0) return -1;
    return first_free_at(column, cap, classes, bit, top);
  }

  MWC_ROW_WIDE_TARGET static void set(uint64_t* column, Weight* cap, uint32_t c, uint64_t col, Weight bound) {
    const uint32_t base = c & ~3u;
    const __m256i at = _mm256_cmpeq_epi64(_mm256_setr_epi64x(0, 1, 2, 3), _mm256_set1_epi64x(c & 3));
    __m256i* cb = reinterpret_cast<__m256i*>(column + base);
    __m256i* kb = reinterpret_cast<__m256i*>(cap + base);
    _mm256_store_si256(cb, _mm256_blendv_epi8(_mm256_load_si256(cb), _mm256_set1_epi64x(int64_t(col)), at));
    _mm256_store_si256(kb, _mm256_blendv_epi8(_mm256_load_si256(kb), _mm256_set1_epi64x(bound), at));
  }
};

// The same, eight classes at a time with AVX-512's masks, the class of
// the highest bound found again the same way. (GCC 12 takes
// the intrinsics' unset first values for uninitialised variables.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct Wide512_scan {
  MWC_ROW_WIDE512_TARGET static int64_t find(const uint64_t* column, const Weight* cap, uint32_t classes,
                                             uint32_t bit, Weight wx, Weight& raise) {
    if (wx <= 0) return Plain_scan::find(column, cap, classes, bit, wx, raise);
    const __m512i one = _mm512_set1_epi64(int64_t(uint64_t(1) << bit));
    const __m512i wv = _mm512_set1_epi64(wx);
    __m512i best = _mm512_setzero_si512();
    for (uint32_t c = 0; c < classes; c += 8) {
      const __m512i col = _mm512_load_si512(column + c);
      const __m512i k = _mm512_load_si512(cap + c);
      const __mmask8 in = __mmask8(_bzhi_u32(0xff, std::min(classes - c, 8u)));
      const __mmask8 free = _mm512_mask_testn_epi64_mask(in, col, one);
      const __mmask8 fits = _mm512_mask_cmpge_epi64_mask(free, k, wv);
      if (fits) {
        raise = 0;
        return c + uint32_t(__builtin_ctz(unsigned(fits)));
      }
      best = _mm512_mask_max_epi64(best, free, best, k);
    }
    const Weight top = _mm512_reduce_max_epi64(best);
    raise = wx - top;
    if (top <= 0) return -1;
    const __m512i tv = _mm512_set1_epi64(top);
    for (uint32_t c = 0;; c += 8) {
      assert(c < classes);
      const __mmask8 in = __mmask8(_bzhi_u32(0xff, std::min(classes - c, 8u)));
      const __mmask8 free = _mm512_mask_testn_epi64_mask(in, _mm512_load_si512(column + c), one);
      const __mmask8 at = _mm512_mask_cmpeq_epi64_mask(free, _mm512_load_si512(cap + c), tv);
      if (at) return c + uint32_t(__builtin_ctz(unsigned(at)));
    }
  }

  MWC_ROW_WIDE512_TARGET static void set(uint64_t* column, Weight* cap, uint32_t c, uint64_t col, Weight bound) {
    const uint32_t base = c & ~7u;
    const __mmask8 at = __mmask8(1u << (c & 7));
    _mm512_store_si512(column + base, _mm512_mask_set1_epi64(_mm512_load_si512(column + base), at, int64_t(col)));
    _mm512_store_si512(cap + base, _mm512_mask_set1_epi64(_mm512_load_si512(cap + base), at, bound));
  }
};
#pragma GCC diagnostic pop
#endif

template <uint32_t N, class Scan>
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
      int64_t into = Scan::find(column, cap, classes, bit, w[x], raise);
      if (raise > limit - sum) {
        branch.push_back(x);
        continue;
      }
      const uint64_t* ax = sub.row(x);
      if (into < 0) {
        into = classes++;
        std::fill(members + size_t(into) * words, members + size_t(into + 1) * words, 0);
        std::copy(ax, ax + words, nbrs + size_t(into) * words);
        Scan::set(column, cap, uint32_t(into), ax[i], w[x]);
        top[size_t(into)] = x;
        size[size_t(into)] = 1;
      } else {
        uint64_t* nc = nbrs + size_t(into) * words;
        for (uint32_t j = 0; j < words; ++j) nc[j] |= ax[j];
        Scan::set(column, cap, uint32_t(into), column[into] | ax[i], cap[into] + raise);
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
  MWC_BY_ROW_WIDTH(sub.words, colour_n, Plain_scan, cc, sub, P, limit, branch)
}

#ifdef MWC_ROW_WIDE
MWC_ROW_WIDE512_TARGET __attribute__((flatten)) Weight colour_wide512(Colour_classes& cc, const Subproblem& sub,
                                                                      const uint64_t* P, Weight limit,
                                                                      std::vector<uint32_t>& branch) {
  MWC_BY_ROW_WIDTH(sub.words, colour_n, Wide512_scan, cc, sub, P, limit, branch)
}

MWC_ROW_WIDE_TARGET __attribute__((flatten)) Weight colour_wide(Colour_classes& cc, const Subproblem& sub,
                                                                const uint64_t* P, Weight limit,
                                                                std::vector<uint32_t>& branch) {
  MWC_BY_ROW_WIDTH(sub.words, colour_n, Wide_scan, cc, sub, P, limit, branch)
}
#endif

}  // namespace

Weight colour_classes(Colour_classes& cc, const Subproblem& sub, const uint64_t* P, Weight limit,
                      std::vector<uint32_t>& branch) {
#ifdef MWC_ROW_WIDE
  if (cc.isa == Row_isa::avx512) return colour_wide512(cc, sub, P, limit, branch);
  if (cc.isa == Row_isa::avx2) return colour_wide(cc, sub, P, limit, branch);
#endif
  return colour_plain(cc, sub, P, limit, branch);
}

}  // namespace exact

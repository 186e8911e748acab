// Growth steps on adjacency rows: for small dense graphs, where the
// candidates are short lists of vertices nearly all adjacent to each other.
//
// Row v is N(v) as loaded, one bit a vertex. A candidate is a remaining
// vertex, so row bits of deleted vertices never meet a candidate bit, and
// row(c) & candidates is exactly N(c) among the candidates. With no list
// repeating a neighbor, cand_neighbor_weight[x] is the weight of the
// candidates in row(x), so it is computed and kept up to date by weighted
// intersections of rows with the candidate set (or its complement, when
// that has fewer bits): the same values as the list walks, and the list of
// candidates keeps the order the walks give it, so every draw is the same.
#include "construct/rows.h"

#include <cassert>

#include "construct/choose.h"

namespace {

// Sum of wt over the set bits of a[i] & b[i] (or & ~b[i]), words lo..hi.
template <bool kComplement>
inline Weight weighted_and(const uint64_t* a, const uint64_t* b, size_t lo, size_t hi, const Weight* wt) {
  Weight sum = 0;
  for (size_t i = lo; i <= hi; ++i) {
    uint64_t x = a[i] & (kComplement ? ~b[i] : b[i]);
    while (x) {
      sum += wt[i * 64 + size_t(__builtin_ctzll(x))];
      x &= x - 1;
    }
  }
  return sum;
}

inline size_t count_and(const uint64_t* a, const uint64_t* b, size_t lo, size_t hi) {
  size_t count = 0;
  for (size_t i = lo; i <= hi; ++i) count += size_t(__builtin_popcountll(a[i] & b[i]));
  return count;
}

// Weight of the members of `set` (words lo..hi, holding `members` bits of
// total weight `total`) adjacent to x by `row`: the adjacent bits or, when
// fewer, the total less the others.
inline Weight weight_in_row(const uint64_t* row, const uint64_t* set, size_t lo, size_t hi, size_t members,
                            Weight total, const Weight* wt) {
  const size_t adjacent = count_and(row, set, lo, hi);
  if (2 * adjacent <= members) return weighted_and<false>(set, row, lo, hi, wt);
  return total - weighted_and<true>(set, row, lo, hi, wt);
}

}  // namespace

bool build_rows(const Graph& g, Construction_workspace& w) {
  w.use_rows = false;
  const Construction_settings& s = w.settings;
  if (g.n == 0 || g.n > s.row_max_vertices) return false;
  if (double(g.adj.size()) < double(g.n) * double(g.n) * s.row_min_density) return false;
  if (g.has_repeated.size() != size_t(g.n) + 1) return false;
  for (Vertex v = 1; v <= g.n; ++v)
    if (g.has_repeated[v]) return false;
  const size_t slots = size_t(g.n) + 1;
  w.row_words = (slots + 63) / 64;
  w.rows.assign(slots * w.row_words, 0);
  for (Vertex v = 1; v <= g.n; ++v) {
    uint64_t* row = w.rows.data() + size_t(v) * w.row_words;
    const Vertex* l = g.list(v);
    for (uint32_t k = 0; k < g.adj_len[v]; ++k) row[l[k] / 64] |= uint64_t(1) << (l[k] % 64);
  }
  w.cand_bits.assign(w.row_words, 0);
  w.removed_bits.assign(w.row_words, 0);
  w.use_rows = true;
  return true;
}

int grow_with_rows(const Graph& g, Construction_workspace& w, Rng& rng, Weight best_weight, Vertex s) {
  const Weight* wt = g.vertex_weight.data();
  const int64_t t = w.settings.score_divisor;
  const size_t words = w.row_words;
  const uint64_t* const rows = w.rows.data();
  uint64_t* const cbits = w.cand_bits.data();
  uint64_t* const rbits = w.removed_bits.data();
  Vertex* const removed = w.removed.data();
  Weight* const cnw = w.cand_neighbor_weight.data();
  const Vertex* ls = g.list(s);
  const uint32_t ds = g.adj_len[s];
  auto row = [&](Vertex v) { return rows + size_t(v) * words; };

  Vertex* cand = w.candidates.data();
  uint64_t n = w.candidates.size();
  size_t lo = words, hi = 0;  // words that hold candidate bits
  Weight total = 0;           // weight of the candidates
  for (uint64_t j = 0; j < n; ++j) {
    const Vertex x = cand[j];
    cbits[x / 64] |= uint64_t(1) << (x % 64);
    total += wt[x];
    if (x / 64 < lo) lo = x / 64;
    if (x / 64 > hi) hi = x / 64;
  }

  if (w.is_cached(g, s)) {
    const Weight* cache = w.adjacency_cand_neighbor_weight.get() + g.adj_begin[s];
    for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = cache[k];
  } else {
    Weight* cache = w.adjacency_cand_neighbor_weight.get() + g.adj_begin[s];
    w.cached_length[s] = ds;
    for (uint32_t k = 0; k < ds; ++k) {
      const Vertex c = ls[k];
      // c is a candidate but not in its own row
      cnw[c] = weight_in_row(row(c), cbits, lo, hi, n, total, wt);
      cache[k] = cnw[c];
    }
  }

  Weight clique_weight = w.solution_weight;
  const int64_t samples = w.samples;
  while (n != 0) {
    const uint64_t p = choose_candidate(cand, n, cnw, wt, t, samples, rng);
    const Vertex c = cand[p];
    if (clique_weight + cnw[c] + wt[c] <= best_weight) {
      for (size_t i = lo; i <= hi && lo < words; ++i) cbits[i] = 0;
      for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = 0;
      w.candidates.resize(n);
      w.solution_weight = clique_weight;
      return -1;
    }
    w.solution.push_back(c);
    clique_weight += wt[c];
    cbits[c / 64] &= ~(uint64_t(1) << (c % 64));
    cand[p] = cand[--n];

    // Keep the candidates adjacent to c, in the order the walks keep them.
    const uint64_t* rc = row(c);
    size_t gone = 0, rlo = words, rhi = 0;
    Weight gone_weight = 0;
    for (uint64_t j = 0; j < n;) {
      const Vertex x = cand[j];
      if (rc[x / 64] >> (x % 64) & 1) {
        ++j;
        continue;
      }
      removed[gone++] = x;
      gone_weight += wt[x];
      rbits[x / 64] |= uint64_t(1) << (x % 64);
      cbits[x / 64] &= ~(uint64_t(1) << (x % 64));
      if (x / 64 < rlo) rlo = x / 64;
      if (x / 64 > rhi) rhi = x / 64;
      cand[j] = cand[--n];
    }
    // Every candidate left was adjacent to c and loses c's weight, and the
    // weight of its neighbors among those that left.
    const Weight wc = wt[c];
    if (gone == 0) {
      for (uint64_t j = 0; j < n; ++j) cnw[cand[j]] -= wc;
    } else {
      for (uint64_t j = 0; j < n; ++j) {
        const Vertex x = cand[j];
        cnw[x] -= wc + weight_in_row(row(x), rbits, rlo, rhi, gone, gone_weight, wt);
      }
      for (size_t i = 0; i < gone; ++i) rbits[removed[i] / 64] = 0;
    }
  }
  for (size_t i = lo; i <= hi && lo < words; ++i) cbits[i] = 0;
  for (uint32_t k = 0; k < ds; ++k) cnw[ls[k]] = 0;
  w.candidates.resize(0);
  w.solution_weight = clique_weight;
  return 0;
}


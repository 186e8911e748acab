// Subproblem of a kernel vertex r: the cliques whose last vertex in the
// kernel order is r, found among r's earlier neighbors. Before any
// branching, the candidates are reduced by the weight of their common
// neighborhood with r: a candidate u with w(r) + w(u) + w(N(u) within the
// candidates) <= W lies in no heavier clique with r (the edge r-u is
// useless), and deleting it lowers its neighbors' sums, so the rule is
// applied until it deletes nothing. The survivors are renumbered (in a
// degeneracy order, see local_order.cpp, or in the kernel's order where that
// is by weight) and get a bit matrix of their own.
//
// Before the numbering, the survivors are coloured once in list order
// against the incumbent (root_check): where no vertex is left to branch on,
// the subproblem ends without its numbering (quadratic) and its own matrix.
// On kidney-061 that ends 368 of the 371 subproblems that the whole bound
// ends at the root (0.87 of the time); on the DIMACS graphs it ends few
// (1 of 636 on p_hat700-1). It runs only while the MaxSAT-style step is
// skipped at the nodes, and is skipped itself where it lately ended under
// `root_check_min_share` of the subproblems (tried at one in 16 there).
#include <algorithm>
#include <numeric>

#include "exact/bound.h"
#include "exact/branch.h"
#include "exact/local_order.h"

namespace exact {

void prepare_worker(Worker& wk, Shared& shared) {
  const Kernel& K = *shared.kernel;
  wk.shared = &shared;
  const uint32_t k = K.max_earlier;
  const uint32_t words = (k + 63) / 64 + 1;
  wk.local_of.assign(K.n, -1);
  wk.local_sum.assign(k + 1, 0);
  wk.local_weight.assign(k + 1, 0);
  wk.queue.assign(size_t(k) + 1, 0);
  size_bound_scratch(wk.bound, k, words, shared.settings.wide_instructions);
  wk.sweep.assign(words, 0);
  wk.matrix.assign(size_t(k + 1) * words, 0);
  wk.alive.assign(words, 0);
  wk.order.reserve(k + 1);
  wk.renumber.assign(size_t(k) + 1, 0);
  wk.clique.reserve(k + 1);
  // one level per possible depth, so that levels never move during a search
  wk.levels.assign(size_t(k) + 2, Level());
  wk.hits.assign(size_t(k) + 1, 0);
}

namespace {

// Whether the check below is worth its time: not while the MaxSAT-style
// step pays at the nodes (the roots' whole bounds then end more
// subproblems, and what the step does at them is what its own gate reads:
// taken from it, wdp-in101 went from 6.0 M nodes to 6.9 M), nor while it
// ends under `min_share` of the subproblems it tries (then at one in 16
// still).
bool root_check_due(Worker& wk, const Settings& settings) {
  const Maxsat_scratch& m = wk.bound.maxsat;
  if (settings.maxsat && (m.tried < 64 || double(m.absorbed) >= settings.maxsat_min_share * double(m.tried)))
    return false;
  const double min_share = settings.root_check_min_share;
  if (min_share <= 0 || wk.root_check_tried < 64 ||
      double(wk.root_check_ended) >= min_share * double(wk.root_check_tried))
    return true;
  return ++wk.root_check_skipped % 16 == 0;
}

// The candidates left in `alive` (rows of wk.matrix, `words` words, in list
// order; weights in wk.local_weight) coloured against `limit`: true when
// none is left to branch on, so no clique of the subproblem beats the
// incumbent. The matrix and weights are lent to a view for the colouring.
bool ends_by_colouring(Worker& wk, uint32_t k0, uint32_t words, Weight limit) {
  Subproblem& view = wk.root_view;
  view.k = k0;
  view.words = words;
  view.adj.swap(wk.matrix);
  view.weight.swap(wk.local_weight);
  std::vector<uint32_t>& branch = wk.bound.no_branch;
  branch.clear();
  colour_classes(wk.bound.classes, view, wk.alive.data(), limit, branch);
  view.adj.swap(wk.matrix);
  view.weight.swap(wk.local_weight);
  const bool ended = branch.empty();
  wk.root_check_ended += ended;
  if (++wk.root_check_tried >= 4096) {
    wk.root_check_tried /= 2;
    wk.root_check_ended /= 2;
  }
  return ended;
}

// One step of the transpose below: in each pair of rows J apart (i and
// i + J, i in the first half of a run of 2J), the bits of mask M in row
// i + J swapped with those J places higher in row i; two rows at a time,
// in the compiler's vectors of two words, where J allows.
typedef uint64_t Two_words __attribute__((vector_size(16)));

template <uint32_t J, uint64_t M>
inline void swap_step(uint64_t* a) {
  for (uint32_t k = 0; k < 64; k += 2 * J)
    for (uint32_t i = k; i < k + J; i += J > 1 ? 2 : 1) {
      if constexpr (J > 1) {
        Two_words x, y;
        __builtin_memcpy(&x, a + i, sizeof x);
        __builtin_memcpy(&y, a + i + J, sizeof y);
        const Two_words t = ((x >> J) ^ y) & M;
        y ^= t;
        x ^= t << J;
        __builtin_memcpy(a + i, &x, sizeof x);
        __builtin_memcpy(a + i + J, &y, sizeof y);
      } else {
        const uint64_t t = ((a[i] >> J) ^ a[i + J]) & M;
        a[i + J] ^= t;
        a[i] ^= t << J;
      }
    }
}

// The 64 x 64 bit block `a` transposed in place: bit r of a[c] becomes
// bit c of a[r] (halves swapped, then quarters, down to single bits).
void transpose64(uint64_t* a) {
  swap_step<32, 0x00000000ffffffffULL>(a);
  swap_step<16, 0x0000ffff0000ffffULL>(a);
  swap_step<8, 0x00ff00ff00ff00ffULL>(a);
  swap_step<4, 0x0f0f0f0f0f0f0f0fULL>(a);
  swap_step<2, 0x3333333333333333ULL>(a);
  swap_step<1, 0x5555555555555555ULL>(a);
}

// From this many candidates on, the matrix is renumbered by blocks.
constexpr uint32_t kBlocksFrom = 32;

// The rows of `matrix` (`words` words) in the order `order`, their columns
// renumbered by `renumber` (old row to new) and those outside `alive`
// left out, into `out` (`out_words` words a row). Row by row this is a
// bit set per edge end, at a place the renumbering scatters; by 64 x 64
// blocks it is the rows gathered in their new order, the block transposed,
// and each of its rows stored whole as a word of the new row of its
// column (the matrix is symmetric: column j of the rows gathered is the
// new row of j; the columns outside `alive` are never stored). On a
// subproblem of 150 candidates of density 0.5 that is 9 blocks against
// 11,000 scattered bits.
void renumber_by_blocks(const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                        const std::vector<uint32_t>& order, const uint32_t* renumber, uint64_t* out,
                        uint32_t out_words) {
  const uint32_t k = uint32_t(order.size());
  uint64_t block[64];
  for (uint32_t rb = 0; rb < out_words; ++rb)
    for (uint32_t cb = 0; cb < words; ++cb) {
      if (alive[cb] == 0) continue;
      for (uint32_t r = 0; r < 64; ++r) {
        const uint32_t a = rb * 64 + r;
        block[r] = a < k ? matrix[size_t(order[a]) * words + cb] : 0;
      }
      transpose64(block);
      for (uint64_t b = alive[cb]; b; b &= b - 1) {
        const uint32_t c = uint32_t(__builtin_ctzll(b));
        out[size_t(renumber[cb * 64 + c]) * out_words + rb] = block[c];
      }
    }
}

}  // namespace

std::shared_ptr<Subproblem> build_subproblem(Worker& wk, uint32_t pos, Weight best) {
  const Kernel& K = *wk.shared->kernel;
  const Weight wr = K.weight[pos];
  if (K.earlier_weight[pos] <= best) return nullptr;
  const uint32_t* list = K.earlier.data() + K.begin[pos];
  const uint32_t k0 = uint32_t(K.begin[pos + 1] - K.begin[pos]);
  if (k0 == 0) return nullptr;
  const uint32_t words0 = (k0 + 63) / 64;
  uint64_t* m0 = wk.matrix.data();
  std::fill(m0, m0 + size_t(k0) * words0, 0);
  for (uint32_t i = 0; i < k0; ++i) wk.local_of[list[i]] = int32_t(i);
  // Most entries of an earlier list are not candidates: they are filtered
  // without a branch into `hits`, whose bits are then set and whose weights
  // go into both ends' sums (the weight of their neighbors here).
  const int32_t* local = wk.local_of.data();
  uint32_t* hits = wk.hits.data();
  Weight* sum = wk.local_sum.data();
  Weight* lw = wk.local_weight.data();
  for (uint32_t i = 0; i < k0; ++i) {
    lw[i] = K.weight[list[i]];
    sum[i] = 0;
  }
  for (uint32_t i = 1; i < k0; ++i) {
    const uint32_t u = list[i];
    const uint32_t* e = K.earlier.data() + K.begin[u];
    const uint32_t* end = K.earlier.data() + K.begin[u + 1];
    uint32_t h = 0;
    for (; e != end; ++e) {
      const int32_t j = local[*e];
      hits[h] = uint32_t(j);
      h += uint32_t(j >= 0);
    }
    uint64_t* row_i = m0 + size_t(i) * words0;
    Weight si = 0;
    for (uint32_t t = 0; t < h; ++t) {
      const uint32_t j = hits[t];
      set_bit(row_i, j);
      set_bit(m0 + size_t(j) * words0, i);
      si += lw[j];
      sum[j] += lw[i];
    }
    sum[i] += si;
  }
  for (uint32_t i = 0; i < k0; ++i) wk.local_of[list[i]] = -1;

  // Common-neighborhood reduction of the edges r-u.
  uint64_t* alive = wk.alive.data();
  std::fill(alive, alive + words0, 0);
  uint32_t* queue = wk.queue.data();
  uint32_t queued = 0;
  for (uint32_t i = 0; i < k0; ++i) {
    if (wr + lw[i] + sum[i] <= best)
      queue[queued++] = i;
    else
      set_bit(alive, i);
  }
  while (queued) {
    const uint32_t i = queue[--queued];
    const Weight wi = lw[i];
    const uint64_t* row = m0 + size_t(i) * words0;
    for (uint32_t j = 0; j < words0; ++j)
      for (uint64_t b = row[j] & alive[j]; b; b &= b - 1) {
        const uint32_t x = j * 64 + uint32_t(__builtin_ctzll(b));
        sum[x] -= wi;
        if (wr + lw[x] + sum[x] <= best) {
          clear_bit(alive, x);
          queue[queued++] = x;
        }
      }
  }
  std::vector<uint32_t>& order = wk.order;
  order.clear();
  Weight total = wr;
  for (uint32_t i = 0; i < k0; ++i)
    if (test_bit(alive, i)) {
      order.push_back(i);
      total += K.weight[list[i]];
    }
  if (order.empty() || total <= best) return nullptr;
  if (wk.shared->settings.root_check && root_check_due(wk, wk.shared->settings) &&
      ends_by_colouring(wk, k0, words0, best - wr))
    return nullptr;
  // local numbering: the kernel's when it is by weight, a degeneracy order
  // (local_order.cpp), or heaviest first (ties in kernel order)
  bool by_degree = false;
  if (K.by_weight && wk.shared->settings.degeneracy_order) {
    // the list is in kernel order, and so is `order`
  } else if (wk.shared->settings.degeneracy_order) {
    const Settings& st = wk.shared->settings;
    // (sum[i] is the weight of i's neighbors left: each vertex the
    // reduction deleted was taken off the sums of those still alive)
    by_degree =
        st.by_degree_order && weight_falls_with_degree(m0, words0, alive, lw, order, st.by_degree_below);
    degeneracy_order(wk, m0, words0, alive, lw, order, by_degree, sum);
  } else {
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return K.weight[list[a]] > K.weight[list[b]]; });
  }

  auto sub = std::make_shared<Subproblem>();
  sub->root = pos;
  sub->k = uint32_t(order.size());
  sub->words = (sub->k + 63) / 64;
  sub->by_degree = by_degree;
  sub->vertex.resize(sub->k);
  sub->weight.resize(sub->k);
  sub->score.resize(sub->k);
  sub->adj.assign(size_t(sub->k) * sub->words, 0);
  for (uint32_t a = 0; a < sub->k; ++a) wk.renumber[order[a]] = a;
  for (uint32_t a = 0; a < sub->k; ++a) {
    const uint32_t i = order[a];
    sub->vertex[a] = list[i];
    sub->weight[a] = K.weight[list[i]];
    sub->score[a] = K.weight[list[i]] + sum[i];
  }
  if (sub->k >= kBlocksFrom) {
    renumber_by_blocks(m0, words0, alive, order, wk.renumber.data(), sub->adj.data(), sub->words);
  } else {
    for (uint32_t a = 0; a < sub->k; ++a) {
      const uint64_t* row = m0 + size_t(order[a]) * words0;
      uint64_t* out = sub->adj.data() + size_t(a) * sub->words;
      for (uint32_t j = 0; j < words0; ++j)
        for (uint64_t b = row[j] & alive[j]; b; b &= b - 1)
          set_bit(out, wk.renumber[j * 64 + uint32_t(__builtin_ctzll(b))]);
    }
  }
  return sub;
}

}  // namespace exact

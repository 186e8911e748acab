// Reductions at a node of the branch and bound, for the near-complete
// candidate sets of dense cores, where colour classes are mostly pairs and
// the colouring bound is weak. With P the candidates:
//  - a vertex adjacent to every other candidate is in some heaviest clique
//    of P: it joins the clique under construction;
//  - a candidate u not adjacent to v is dominated by v when every
//    candidate adjacent to u is adjacent to v and w(u) <= w(v): swapping u
//    for v in a clique keeps a clique at least as heavy, so u goes.
// Domination is tested only for vertices with few non-neighbors in P, which
// are the ones it fires on and the ones it is cheap for. On the dense
// benchmark graphs they fire at few nodes and change the node count by
// under 0.4 %, for 5 to 20 % of the time: they are skipped where they
// lately changed under a share of the nodes (reduce_due), and still tried at
// one node in 16 there, to see whether that changed.
#include "exact/node_reduce.h"

namespace exact {

namespace {

inline uint32_t popcount_and(const uint64_t* a, const uint64_t* b, uint32_t words) {
  uint32_t c = 0;
  for (uint32_t j = 0; j < words; ++j) c += uint32_t(__builtin_popcountll(a[j] & b[j]));
  return c;
}

}  // namespace

Weight reduce_node(Worker& wk, const Subproblem& sub, uint64_t* P, uint32_t max_misses) {
  const uint32_t words = sub.words;
  uint32_t count = 0;
  for (uint32_t j = 0; j < words; ++j) count += uint32_t(__builtin_popcountll(P[j]));
  const uint32_t count_before = count;
  Weight added = 0;
  uint64_t* miss = wk.sweep.data();
  bool changed = true;
  while (changed && count > 1) {
    changed = false;
    for (uint32_t i = 0; i < words; ++i)
      for (uint64_t bits = P[i]; bits; bits &= bits - 1) {
        const uint32_t v = i * 64 + uint32_t(__builtin_ctzll(bits));
        if (!test_bit(P, v)) continue;  // removed in this pass
        const uint64_t* rv = sub.row(v);
        const uint32_t misses = count - 1 - popcount_and(rv, P, words);
        if (misses == 0) {
          clear_bit(P, v);
          --count;
          wk.clique.push_back(v);
          added += sub.weight[v];
          // no pass again for it: taking a vertex adjacent to all others
          // changes no other vertex's non-neighbors in P
          continue;
        }
        if (misses > max_misses) continue;
        // non-neighbors of v in P, v itself left out
        for (uint32_t j = 0; j < words; ++j) miss[j] = P[j] & ~rv[j];
        clear_bit(miss, v);
        for (uint32_t j = 0; j < words; ++j)
          for (uint64_t ub = miss[j]; ub; ub &= ub - 1) {
            const uint32_t u = j * 64 + uint32_t(__builtin_ctzll(ub));
            if (sub.weight[u] > sub.weight[v] || !test_bit(P, u)) continue;
            const uint64_t* ru = sub.row(u);
            bool dominated = true;
            for (uint32_t t = 0; t < words && dominated; ++t) dominated = (miss[t] & ru[t]) == 0;
            if (!dominated) continue;
            clear_bit(P, u);
            clear_bit(miss, u);
            --count;
            changed = true;
          }
      }
  }
  wk.reduce_fired += count != count_before;
  if (++wk.reduce_tried >= 4096) {
    wk.reduce_tried /= 2;
    wk.reduce_fired /= 2;
  }
  return added;
}

bool reductions_pay(const Worker& wk, double min_share) {
  return min_share <= 0 || wk.reduce_tried < 64 || double(wk.reduce_fired) >= min_share * double(wk.reduce_tried);
}

bool reduce_due(Worker& wk, double min_share) {
  if (reductions_pay(wk, min_share)) return true;
  return ++wk.reduce_skipped % 16 == 0;
}

}  // namespace exact

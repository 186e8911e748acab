// Upper bound of a node: a greedy partition of the candidates into
// independent sets (colour classes), each bounded by its heaviest member,
// since a clique holds at most one vertex of each. Local numbering is
// heaviest first, so the class sweep in index order meets the heaviest
// member first.
//
// Against a limit L (the weight the clique under construction still has to
// beat), vertices are taken greedily while the classes' sum stays within L;
// a vertex too heavy for that becomes a branch vertex. Each branch vertex
// then gets a second chance by weight splitting: a vertex independent of a
// class may take that class's bound for a part of its weight at no cost (a
// clique uses at most one vertex of the class, whatever part it carries),
// so only what the classes independent of it cannot carry adds to the sum.
// If that keeps the sum within L the vertex joins those classes and needs no
// branch of its own.
#include "exact/bound.h"

#include <algorithm>
#include <limits>

namespace exact {

namespace {

inline int first_bit(const uint64_t* s, uint32_t words, uint32_t& from) {
  for (; from < words; ++from)
    if (s[from]) return int(from * 64 + uint32_t(__builtin_ctzll(s[from])));
  return -1;
}

}  // namespace

Weight colour_bound(Worker& wk, const Subproblem& sub, const uint64_t* P, Weight limit,
                    std::vector<uint32_t>& branch) {
  const uint32_t words = sub.words;
  const Weight* w = sub.weight.data();
  uint64_t* U = wk.uncoloured.data();
  uint64_t* Q = wk.sweep.data();
  std::copy(P, P + words, U);
  Weight sum = 0;
  uint32_t classes = 0;
  uint32_t from = 0;
  const size_t first_branch = branch.size();
  for (;;) {
    // vertices too heavy for what is left of the limit: branch on them
    int v;
    while ((v = first_bit(U, words, from)) >= 0 && w[v] > limit - sum) {
      branch.push_back(uint32_t(v));
      clear_bit(U, uint32_t(v));
    }
    if (v < 0) break;
    // one class: greedy independent set in index order
    uint64_t* members = wk.class_members.data() + size_t(classes) * words;
    std::fill(members, members + words, 0);
    std::copy(U + from, U + words, Q + from);
    const Weight cap = w[v];
    for (uint32_t i = from; i < words; ++i) {
      while (Q[i]) {
        const uint32_t x = i * 64 + uint32_t(__builtin_ctzll(Q[i]));
        const uint64_t* ax = sub.row(x);
        members[i] |= uint64_t(1) << (x & 63);
        U[i] &= ~(uint64_t(1) << (x & 63));
        Q[i] &= ~(uint64_t(1) << (x & 63));
        for (uint32_t j = i; j < words; ++j) Q[j] &= ~ax[j];
      }
    }
    wk.class_cap[classes++] = cap;
    sum += cap;
  }
  // weight splitting for the branch vertices, lightest first
  size_t kept = branch.size();
  for (size_t b = branch.size(); b-- > first_branch;) {
    const uint32_t x = branch[b];
    const uint64_t* ax = sub.row(x);
    Weight rest = w[x];
    uint32_t used = 0;
    uint32_t* use = wk.queue.data();
    for (uint32_t c = 0; c < classes && rest > 0; ++c) {
      const uint64_t* m = wk.class_members.data() + size_t(c) * words;
      bool independent = true;
      for (uint32_t j = 0; j < words; ++j)
        if (m[j] & ax[j]) {
          independent = false;
          break;
        }
      if (!independent) continue;
      rest -= wk.class_cap[c];
      use[used++] = c;
    }
    if (rest < 0) rest = 0;
    if (rest > limit - sum) continue;
    for (uint32_t u = 0; u < used; ++u) set_bit(wk.class_members.data() + size_t(use[u]) * words, x);
    if (rest > 0) {
      uint64_t* members = wk.class_members.data() + size_t(classes) * words;
      std::fill(members, members + words, 0);
      set_bit(members, x);
      wk.class_cap[classes++] = rest;
      sum += rest;
    }
    branch[b] = UINT32_MAX;
    --kept;
  }
  if (kept != branch.size())
    branch.erase(std::remove(branch.begin() + long(first_branch), branch.end(), UINT32_MAX), branch.end());
  return sum;
}

Weight colour_total(Worker& wk, const Subproblem& sub, const uint64_t* P) {
  std::vector<uint32_t>& none = wk.scratch_branch;
  none.clear();
  const Weight total = colour_bound(wk, sub, P, std::numeric_limits<Weight>::max() / 4, none);
  assert(none.empty());
  return total;
}

}  // namespace exact

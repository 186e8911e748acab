// Upper bound of a node: a greedy partition of the candidates into
// independent sets (colour classes), each bounded by its heaviest member,
// since a clique holds at most one vertex of each. Classes are swept in
// local index order (a degeneracy order, see local_order.cpp).
//
// Against a limit L (the weight the clique under construction still has to
// beat), vertices are taken greedily while the classes' sum stays within L;
// a vertex too heavy for that becomes a branch vertex. Each branch vertex
// then gets a second chance by weight splitting: a vertex independent of a
// class may take that class's bound for a part of its weight at no cost (a
// clique uses at most one vertex of the class, whatever part it carries),
// so only what the classes independent of it cannot carry adds to the sum.
// If that keeps the sum within L the vertex joins those classes and needs no
// branch of its own. Branch vertices left after that get the MaxSAT-style
// reasoning below.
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

// A class bound b is read as levels (0, b], level t holding the members
// of weight at least t: each level is an independent set, so a clique
// reaches at most one member of it. The height of a set R of members is
// the weight of its heaviest, here capped at `room` (what the class has
// left): the levels above it hold no vertex of R. A vertex split into a
// class part-way (weight splitting) takes levels from the bottom, no more
// than its own weight, so its weight stands for it here too.
inline Weight height_within(const uint64_t* R, uint32_t words, const Weight* w, Weight room) {
  Weight h = 0;
  for (uint32_t j = 0; j < words; ++j)
    for (uint64_t b = R[j]; b; b &= b - 1) {
      const Weight x = w[j * 64 + uint32_t(__builtin_ctzll(b))];
      if (x >= room) return room;
      if (x > h) h = x;
    }
  return h;
}

// MaxSAT-style tightening. Each class is a soft clause "the clique has a
// vertex here" worth its bound; a branch vertex x is the clause "x is in the
// clique" worth w(x). A set of clauses that no clique satisfies at once
// lowers the bound by the least weight among them, and that weight is taken
// off each of them (off a class's top levels) for later sets. Sets are found
// by unit propagation from x: a class keeps only x's neighbours, and its
// levels above their height are left empty, which closes a set (x, those
// levels); a class left with one vertex forces it, which strips that
// vertex's non-neighbours from the other classes, and a class whose height
// falls below what it has left closes a set (x, the forcing classes, the
// levels above).
// When the sets bring x's own weight within the limit, x joins as a clause
// of its own with the rest of its weight and needs no branch.
Weight maxsat_absorb(Worker& wk, const Subproblem& sub, Weight limit, Weight sum, uint32_t& classes,
                     std::vector<uint32_t>& branch, size_t first_branch) {
  const uint32_t words = sub.words;
  const Weight* w = sub.weight.data();
  Weight* rem = wk.class_rem.data();
  uint8_t* state = wk.class_state.data();  // 0 spent, 1 open, 2 unit waiting, 3 unit used
  uint32_t* queue = wk.queue.data();
  uint32_t* forced = wk.forced.data();
  std::vector<std::pair<uint32_t, Weight>>& log = wk.rem_log;
  for (uint32_t c = 0; c < classes; ++c) rem[c] = wk.class_cap[c];
  size_t kept = branch.size();
  const uint32_t max_failures = wk.shared->settings.maxsat_failures;
  uint32_t failures = 0;
  for (size_t bi = branch.size(); bi-- > first_branch;) {
    const uint32_t x = branch[bi];
    const uint64_t* ax = sub.row(x);
    const Weight slack = limit - sum;
    Weight r = w[x];
    log.clear();
    auto take = [&](uint32_t c, Weight d) {
      rem[c] -= d;
      log.push_back({c, d});
    };
    bool found = true;
    while (r > slack && found) {
      found = false;
      uint32_t queued = 0;
      for (uint32_t c = 0; c < classes; ++c) {
        if (rem[c] <= 0) {
          state[c] = 0;
          continue;
        }
        const uint64_t* m = wk.class_members.data() + size_t(c) * words;
        uint64_t* R = wk.reduced.data() + size_t(c) * words;
        uint32_t count = 0;
        for (uint32_t j = 0; j < words; ++j) {
          R[j] = m[j] & ax[j];
          if (R[j]) count += (R[j] & (R[j] - 1)) ? 2 : 1;
        }
        // the levels of the class above its heaviest neighbour of x hold
        // only non-neighbours of x: x conflicts with each of them
        const Weight height = count == 0 ? 0 : height_within(R, words, w, rem[c]);
        if (rem[c] > height) {
          const Weight d = std::min(r, rem[c] - height);
          take(c, d);
          r -= d;
          found = true;
          if (r <= slack) break;
          if (count == 0) {
            state[c] = 0;
            continue;
          }
        }
        state[c] = 1;
        if (count == 1) {
          state[c] = 2;
          queue[queued++] = c;
        }
      }
      if (r <= slack || found) continue;
      uint32_t nforced = 0;
      int64_t empty = -1;
      Weight slice = 0;
      for (uint32_t q = 0; q < queued && empty < 0; ++q) {
        const uint32_t c = queue[q];
        if (state[c] != 2) continue;
        state[c] = 3;
        forced[nforced++] = c;
        const uint64_t* R = wk.reduced.data() + size_t(c) * words;
        uint32_t from = 0;
        const int u = first_bit(R, words, from);
        assert(u >= 0);
        const uint64_t* au = sub.row(uint32_t(u));
        for (uint32_t s = 0; s < classes; ++s) {
          if (state[s] != 1 && state[s] != 2) continue;
          uint64_t* Rs = wk.reduced.data() + size_t(s) * words;
          uint32_t count = 0;
          for (uint32_t j = 0; j < words; ++j) {
            Rs[j] &= au[j];
            if (Rs[j]) count += (Rs[j] & (Rs[j] - 1)) ? 2 : 1;
          }
          // levels of s above its heaviest member left are empty too
          const Weight height = count == 0 ? 0 : height_within(Rs, words, w, rem[s]);
          if (rem[s] > height) {
            empty = s;
            slice = rem[s] - height;
            break;
          }
          if (count == 1 && state[s] == 1) {
            state[s] = 2;
            queue[queued++] = s;
          }
        }
      }
      if (empty < 0) break;
      Weight d = std::min(r, slice);
      for (uint32_t f = 0; f < nforced; ++f) d = std::min(d, rem[forced[f]]);
      take(uint32_t(empty), d);
      for (uint32_t f = 0; f < nforced; ++f) take(forced[f], d);
      r -= d;
      found = true;
    }
    if (r > slack) {
      for (const auto& [c, d] : log) rem[c] += d;
      if (++failures >= max_failures) break;
      continue;
    }
    failures = 0;
    if (r > 0) {
      uint64_t* members = wk.class_members.data() + size_t(classes) * words;
      std::fill(members, members + words, 0);
      set_bit(members, x);
      wk.class_cap[classes] = r;
      rem[classes++] = r;
      sum += r;
    }
    branch[bi] = UINT32_MAX;
    --kept;
  }
  if (kept != branch.size())
    branch.erase(std::remove(branch.begin() + long(first_branch), branch.end(), UINT32_MAX), branch.end());
  return sum;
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
    const Weight room = limit - sum;
    int v = -1;
    for (uint32_t i = from; i < words; ++i)
      for (uint64_t bits = U[i]; bits; bits &= bits - 1) {
        const uint32_t x = i * 64 + uint32_t(__builtin_ctzll(bits));
        if (w[x] > room) {
          branch.push_back(x);
          U[i] &= ~(uint64_t(1) << (x & 63));
        } else if (v < 0) {
          v = int(x);
        }
      }
    if (v < 0) break;
    while (!U[from]) ++from;
    // one class: greedy independent set in index order
    uint64_t* members = wk.class_members.data() + size_t(classes) * words;
    std::fill(members, members + words, 0);
    std::copy(U + from, U + words, Q + from);
    Weight cap = 0;
    for (uint32_t i = from; i < words; ++i) {
      while (Q[i]) {
        const uint32_t x = i * 64 + uint32_t(__builtin_ctzll(Q[i]));
        const uint64_t* ax = sub.row(x);
        if (w[x] > cap) cap = w[x];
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
  if (wk.shared->settings.maxsat && branch.size() > first_branch) sum = maxsat_absorb(wk, sub, limit, sum, classes, branch, first_branch);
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

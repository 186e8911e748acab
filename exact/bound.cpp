// Upper bound of a node: a partition of the candidates into independent
// sets (colour classes), each bounded by its heaviest member, since a
// clique holds at most one vertex of each.
//
// Against a limit L (the weight the clique under construction still has to
// beat), the candidates are inserted one at a time in local index order
// (a weighted degeneracy order, see local_order.cpp): into the first class
// with none of their neighbours whose bound they do not raise, else the
// one whose bound they raise least, else a class of their own, for as long
// as the classes' sum stays within L; a vertex that would take the sum past L
// becomes a branch vertex. Against a sweep that fills one class at a time,
// this keeps heavy vertices out of light classes and light ones in classes
// already heavy: on the dense benchmark graphs, half to a third of the
// nodes. Each branch vertex then gets a second chance by weight splitting:
// a vertex independent of a class may take that class's bound for a part
// of its weight at no cost (a clique uses at most one vertex of the class,
// whatever part it carries), so only what the classes independent of it
// cannot carry adds to the sum. If that keeps the sum within L the vertex
// joins those classes and needs no branch of its own. Branch vertices left
// after that get the MaxSAT-style reasoning below.
#include "exact/bound.h"

#include <algorithm>
#include <limits>

namespace exact {

namespace {

// A class bound b is read as levels (0, b], level t holding the members
// of weight at least t: each level is an independent set, so a clique
// reaches at most one member of it. The height of a set R of members is
// the weight of its heaviest, capped at what the class has left: the
// levels above it hold no vertex of R. A vertex split into a class
// part-way (weight splitting) takes levels from the bottom, no more than
// its own weight, so its weight stands for it here too.

// The heaviest vertex of a non-empty R, or the first one found that weighs
// `room` or more.
inline uint32_t heaviest(const uint64_t* R, uint32_t words, const Weight* w, Weight room) {
  uint32_t t = UINT32_MAX;
  for (uint32_t j = 0; j < words; ++j)
    for (uint64_t b = R[j]; b; b &= b - 1) {
      const uint32_t x = j * 64 + uint32_t(__builtin_ctzll(b));
      if (t == UINT32_MAX || w[x] > w[t]) {
        t = x;
        if (w[x] >= room) return t;
      }
    }
  assert(t != UINT32_MAX);
  return t;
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
                     std::vector<uint32_t>& branch, size_t first_branch, const uint64_t* split,
                     const std::vector<std::pair<uint32_t, uint32_t>>& extra) {
  const uint32_t words = sub.words;
  const Weight* w = sub.weight.data();
  const uint64_t* members = wk.class_members.data();
  Weight* rem = wk.class_rem.data();
  uint8_t* state = wk.class_state.data();  // 0 spent, 1 open, 2 unit waiting, 3 unit used, 4 needed
  uint32_t* queue = wk.queue.data();
  uint32_t* forced = wk.forced.data();
  std::vector<std::pair<uint32_t, Weight>>& log = wk.rem_log;
  const size_t most = wk.class_cap.size();
  if (wk.forced_vertex.size() < most) wk.forced_vertex.resize(most);
  if (wk.class_top.size() < 3 * most) wk.class_top.resize(3 * most);
  if (wk.class_count.size() < 3 * most) wk.class_count.resize(3 * most);
  if (wk.alive_members.size() < 3 * size_t(words)) wk.alive_members.resize(3 * size_t(words));
  if (wk.open.size() < 3 * most) wk.open.resize(3 * most);
  if (wk.class_stamp.size() < 2 * most) wk.class_stamp.resize(2 * most, 0);
  uint32_t* forced_vertex = wk.forced_vertex.data();
  // per class: its heaviest member and size (top_all, size), the same among
  // x's neighbours (top0, count0) and during propagation (top, count)
  uint32_t* top_all = wk.class_top.data();
  uint32_t* top0 = top_all + most;
  uint32_t* top = top0 + most;
  uint32_t* size = wk.class_count.data();
  uint32_t* count0 = size + most;
  uint32_t* count = count0 + most;
  // every class member; those adjacent to x; those left during propagation
  uint64_t* all = wk.alive_members.data();
  uint64_t* adjacent = all + words;
  uint64_t* alive = adjacent + words;
  uint32_t* member_class = wk.member_class.data();
  // classes holding a non-neighbour of x; the classes of one vertex adjacent
  // to x (unit from the start); the classes of one member
  uint32_t* touched = wk.open.data();
  uint32_t* units = touched + most;
  uint32_t* singles = units + most;
  uint32_t nsingles = 0;
  // which x (x_epoch) or which propagation (up_epoch) set a class's entries
  uint64_t* x_stamp = wk.class_stamp.data();
  uint64_t* up_stamp = x_stamp + most;
  uint64_t& x_epoch = wk.x_epoch;
  uint64_t& up_epoch = wk.up_epoch;
  std::fill(all, all + words, 0);
  for (uint32_t c = 0; c < classes; ++c) {
    rem[c] = wk.class_cap[c];
    const uint64_t* m = members + size_t(c) * words;
    uint32_t n = 0;
    for (uint32_t j = 0; j < words; ++j) {
      all[j] |= m[j];
      n += uint32_t(__builtin_popcountll(m[j]));
    }
    size[c] = n;
    top_all[c] = heaviest(m, words, w, std::numeric_limits<Weight>::max());
    if (n == 1) singles[nsingles++] = c;
  }
  // calls f(s) for each class s of member v
  auto for_classes = [&](uint32_t v, auto&& f) {
    f(member_class[v]);
    if (!test_bit(split, v)) return;
    for (const auto& [u, s] : extra)
      if (u == v) f(s);
  };
  size_t kept = branch.size();
  const uint32_t max_failures = wk.shared->settings.maxsat_failures;
  uint32_t failures = 0;
  // the branch vertices in the order they were set aside (the densest
  // core's first): taken the other way round, from the last ones, the
  // search has two to four times the nodes on the dense benchmark graphs
  for (size_t bi = first_branch; bi < branch.size(); ++bi) {
    const uint32_t x = branch[bi];
    const uint64_t* ax = sub.row(x);
    const Weight slack = limit - sum;
    Weight r = w[x];
    log.clear();
    auto take = [&](uint32_t c, Weight d) {
      rem[c] -= d;
      log.push_back({c, d});
    };
    // The classes' members adjacent to x, how many and the heaviest of
    // them, from the members that are not (few, on dense graphs): only the
    // classes holding one (`touched`) differ from their whole. The levels
    // of a class above its heaviest neighbour of x hold only non-neighbours
    // of x, so x conflicts with each of them; an untouched class's heaviest
    // member reaches its bound, so only touched classes give such sets.
    ++x_epoch;
    uint32_t ntouched = 0;
    for (uint32_t j = 0; j < words; ++j) {
      adjacent[j] = all[j] & ax[j];
      for (uint64_t b = all[j] & ~ax[j]; b; b &= b - 1) {
        const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(b));
        for_classes(v, [&](uint32_t c) {
          if (x_stamp[c] != x_epoch) {
            x_stamp[c] = x_epoch;
            count0[c] = size[c];
            top0[c] = top_all[c];
            touched[ntouched++] = c;
          }
          --count0[c];
          if (top0[c] == v) top0[c] = UINT32_MAX;  // to be found again
        });
      }
    }
    uint32_t nunits = 0;
    for (uint32_t i = 0; i < ntouched && r > slack; ++i) {
      const uint32_t c = touched[i];
      if (rem[c] <= 0) continue;
      if (count0[c] > 0 && top0[c] == UINT32_MAX) {
        const uint64_t* m = members + size_t(c) * words;
        for (uint32_t j = 0; j < words; ++j) alive[j] = m[j] & adjacent[j];
        top0[c] = heaviest(alive, words, w, rem[c]);
      }
      const Weight height = count0[c] == 0 ? 0 : std::min(w[top0[c]], rem[c]);
      if (rem[c] > height) {
        const Weight d = std::min(r, rem[c] - height);
        take(c, d);
        r -= d;
      }
      if (count0[c] == 1) units[nunits++] = c;
    }
    for (uint32_t i = 0; i < nsingles; ++i)
      if (x_stamp[singles[i]] != x_epoch) units[nunits++] = singles[i];
    // a class's count and heaviest member for x
    auto x_count = [&](uint32_t c) { return x_stamp[c] == x_epoch ? count0[c] : size[c]; };
    auto x_top = [&](uint32_t c) { return x_stamp[c] == x_epoch ? top0[c] : top_all[c]; };
    while (r > slack) {
      // unit propagation from x, from scratch: a class's state, count and
      // heaviest member left are set up when propagation first meets it
      ++up_epoch;
      auto meet = [&](uint32_t c) {
        if (up_stamp[c] == up_epoch) return;
        up_stamp[c] = up_epoch;
        const uint32_t n = x_count(c);
        count[c] = n;
        top[c] = x_top(c);
        state[c] = rem[c] <= 0 || n == 0 ? 0 : n == 1 ? 2 : 1;
      };
      std::copy(adjacent, adjacent + words, alive);
      uint32_t queued = 0;
      for (uint32_t i = 0; i < nunits; ++i) queue[queued++] = units[i];
      uint32_t nforced = 0;
      int64_t empty = -1;
      Weight slice = 0;
      for (uint32_t q = 0; q < queued && empty < 0; ++q) {
        const uint32_t c = queue[q];
        meet(c);
        if (state[c] != 2) continue;
        state[c] = 3;
        const uint64_t* m = members + size_t(c) * words;
        uint32_t u = UINT32_MAX;
        for (uint32_t j = 0; j < words; ++j)
          if (m[j] & alive[j]) {
            u = j * 64 + uint32_t(__builtin_ctzll(m[j] & alive[j]));
            break;
          }
        assert(u != UINT32_MAX);
        forced_vertex[nforced] = u;
        forced[nforced++] = c;
        // the members left that are not adjacent to u leave their classes
        // (u itself stays: a vertex split into several classes is in each)
        const uint64_t* au = sub.row(u);
        for (uint32_t j = 0; j < words && empty < 0; ++j) {
          uint64_t kill = alive[j] & ~au[j];
          if (j == u >> 6) kill &= ~(uint64_t(1) << (u & 63));
          for (; kill && empty < 0; kill &= kill - 1) {
            const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(kill));
            alive[j] &= ~(kill & (~kill + 1));
            for_classes(v, [&](uint32_t s) {
              if (empty >= 0) return;
              meet(s);
              if (state[s] != 1 && state[s] != 2) return;
              // levels of s above its heaviest member left are empty too
              Weight height = 0;
              if (--count[s] > 0) {
                if (top[s] == v) {
                  const uint64_t* ms = members + size_t(s) * words;
                  uint32_t t = UINT32_MAX;
                  for (uint32_t i = 0; i < words; ++i)
                    for (uint64_t bb = ms[i] & alive[i]; bb; bb &= bb - 1) {
                      const uint32_t y = i * 64 + uint32_t(__builtin_ctzll(bb));
                      if (t == UINT32_MAX || w[y] > w[t]) t = y;
                    }
                  assert(t != UINT32_MAX);
                  top[s] = t;
                }
                height = std::min(w[top[s]], rem[s]);
              }
              if (rem[s] > height) {
                empty = s;
                slice = rem[s] - height;
                return;
              }
              if (count[s] == 1 && state[s] == 1) {
                state[s] = 2;
                queue[queued++] = s;
              }
            });
          }
        }
      }
      if (empty < 0) break;
      // Only the forcing classes the conflict needs join the set: walking
      // them backwards from the empty levels, a member that had to go (a
      // neighbour of x above the height, or a forcing class's member other
      // than its forced vertex) went with the first forced vertex not
      // adjacent to it, whose class is then needed (state 4).
      auto need_killers = [&](uint32_t c, uint32_t before, Weight above, int32_t keep) {
        const uint64_t* m = members + size_t(c) * words;
        for (uint32_t j = 0; j < words; ++j)
          for (uint64_t b = m[j] & ax[j]; b; b &= b - 1) {
            const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(b));
            if (int32_t(v) == keep || w[v] <= above) continue;
            uint32_t q = 0;
            while (q < before && (forced_vertex[q] == v || test_bit(sub.row(forced_vertex[q]), v))) ++q;
            assert(q < before);
            if (q < before) state[forced[q]] = 4;
          }
      };
      need_killers(uint32_t(empty), nforced, rem[size_t(empty)] - slice, -1);
      Weight d = std::min(r, slice);
      for (uint32_t f = nforced; f-- > 0;)
        if (state[forced[f]] == 4) {
          need_killers(forced[f], f, 0, int32_t(forced_vertex[f]));
          d = std::min(d, rem[forced[f]]);
        }
      take(uint32_t(empty), d);
      for (uint32_t f = 0; f < nforced; ++f)
        if (state[forced[f]] == 4) take(forced[f], d);
      r -= d;
    }
    if (r > slack) {
      for (const auto& [c, d] : log) rem[c] += d;
      if (++failures >= max_failures) break;
      continue;
    }
    failures = 0;
    if (r > 0) {
      uint64_t* m = wk.class_members.data() + size_t(classes) * words;
      std::fill(m, m + words, 0);
      set_bit(m, x);
      set_bit(all, x);
      member_class[x] = classes;
      size[classes] = 1;
      top_all[classes] = x;
      singles[nsingles++] = classes;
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
  if (wk.class_nbrs.size() < wk.class_members.size()) wk.class_nbrs.resize(wk.class_members.size());
  if (wk.member_class.size() < sub.k) wk.member_class.resize(wk.class_cap.size());
  if (wk.split_members.size() < words) wk.split_members.resize(words);
  uint64_t* nbrs = wk.class_nbrs.data();  // per class: the union of its members' rows
  Weight sum = 0;
  uint32_t classes = 0;
  const size_t first_branch = branch.size();
  // Each candidate in local order joins the first class without a neighbour
  // of it whose bound it does not raise, else the class without a neighbour
  // whose bound it raises least, else a class of its own; when even that
  // would take the sum past the limit it is a branch vertex.
  for (uint32_t i = 0; i < words; ++i)
    for (uint64_t bits = P[i]; bits; bits &= bits - 1) {
      const uint32_t x = i * 64 + uint32_t(__builtin_ctzll(bits));
      int64_t into = -1;
      Weight raise = w[x];
      for (uint32_t c = 0; c < classes; ++c) {
        if (test_bit(nbrs + size_t(c) * words, x)) continue;
        const Weight cap = wk.class_cap[c];
        if (cap >= w[x]) {
          into = c;
          raise = 0;
          break;
        }
        if (w[x] - cap < raise) {
          into = c;
          raise = w[x] - cap;
        }
      }
      if (raise > limit - sum) {
        branch.push_back(x);
        continue;
      }
      const uint64_t* ax = sub.row(x);
      if (into < 0) {
        into = classes++;
        std::fill(wk.class_members.data() + size_t(into) * words, wk.class_members.data() + size_t(into + 1) * words, 0);
        std::copy(ax, ax + words, nbrs + size_t(into) * words);
        wk.class_cap[size_t(into)] = w[x];
      } else {
        uint64_t* nc = nbrs + size_t(into) * words;
        for (uint32_t j = 0; j < words; ++j) nc[j] |= ax[j];
        wk.class_cap[size_t(into)] += raise;
      }
      set_bit(wk.class_members.data() + size_t(into) * words, x);
      wk.member_class[x] = uint32_t(into);
      sum += raise;
    }
  // weight splitting for the branch vertices, lightest first
  uint64_t* split = wk.split_members.data();
  std::fill(split, split + words, 0);
  std::vector<std::pair<uint32_t, uint32_t>>& extra = wk.split_classes;
  extra.clear();
  size_t kept = branch.size();
  for (size_t b = wk.shared->settings.weight_split ? branch.size() : first_branch; b-- > first_branch;) {
    const uint32_t x = branch[b];
    const uint64_t* ax = sub.row(x);
    Weight rest = w[x];
    uint32_t used = 0;
    uint32_t* use = wk.queue.data();
    for (uint32_t c = 0; c < classes && rest > 0; ++c) {
      if (test_bit(nbrs + size_t(c) * words, x)) continue;
      rest -= wk.class_cap[c];
      use[used++] = c;
    }
    if (rest < 0) rest = 0;
    if (rest > limit - sum) continue;
    if (rest > 0) {
      uint64_t* members = wk.class_members.data() + size_t(classes) * words;
      std::fill(members, members + words, 0);
      std::copy(ax, ax + words, nbrs + size_t(classes) * words);
      wk.class_cap[classes] = rest;
      use[used++] = classes++;
      sum += rest;
    }
    // x's classes: the first in member_class, the others in `extra`
    for (uint32_t u = 0; u < used; ++u) {
      set_bit(wk.class_members.data() + size_t(use[u]) * words, x);
      uint64_t* nc = nbrs + size_t(use[u]) * words;
      for (uint32_t j = 0; j < words; ++j) nc[j] |= ax[j];
      if (u == 0)
        wk.member_class[x] = use[u];
      else
        extra.push_back({x, use[u]});
    }
    if (used > 1) set_bit(split, x);
    branch[b] = UINT32_MAX;
    --kept;
  }
  if (kept != branch.size())
    branch.erase(std::remove(branch.begin() + long(first_branch), branch.end(), UINT32_MAX), branch.end());
  if (wk.shared->settings.maxsat && branch.size() > first_branch) sum = maxsat_absorb(wk, sub, limit, sum, classes, branch, first_branch, split, extra);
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

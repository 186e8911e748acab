// The third piece of a node's bound (see bound.h): MaxSAT-style reasoning
// for the branch vertices that colouring and weight splitting left. Each
// class is a soft clause "the clique has a vertex here" worth its bound; a
// branch vertex x is the clause "x is in the clique" worth w(x). A set of
// clauses that no clique satisfies at once lowers the bound by the least
// weight among them, and that weight is taken off each of them (off a
// class's top levels) for later sets. When the sets bring x's own weight
// within the limit, x joins as a clause of its own with the rest of its
// weight and needs no branch: on the dense benchmark graphs this prunes
// what the colouring cannot, at a cost the saved nodes repay.
//
// A class bound b is read as levels (0, b], level t holding the members of
// weight at least t: each level is an independent set, so a clique reaches
// at most one member of it. The height of a set R of members is the weight
// of its heaviest, capped at what the class has left: the levels above it
// hold no vertex of R. A vertex split into a class part-way (weight
// splitting) takes levels from the bottom, no more than its own weight, so
// its weight stands for it here too.
//
// Sets are found by unit propagation from x: a class keeps only x's
// neighbors, and its levels above their height are left empty, which
// closes a set (x, those levels); a class left with one vertex forces it,
// which strips that vertex's non-neighbors from the other classes, and a
// class whose height falls below what it has left closes a set (x, the
// forcing classes, the levels above).
#include <algorithm>
#include <limits>

#include "exact/bound.h"
#include "exact/row_width.h"
#include "exact/state.h"

namespace exact {

namespace {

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

// A set of clauses found by propagation: the class whose levels above its
// height went empty, how many, and the forcing classes before it.
struct Conflict {
  int64_t empty = -1;  // none found
  Weight slice = 0;
  uint32_t forced = 0;
};

// The step on one node: the classes, their scratch, and the subproblem,
// rows of N words (row_width.h).
template <uint32_t N>
class Step {
 public:
  Step(Colour_classes& cc, Maxsat_scratch& s, const Subproblem& sub)
      : cc_(cc), s_(s), sub_(sub), words_(row_width<N>(sub.words)), w_(sub.weight.data()), members_(cc.members.data()),
        rem_(s.rem.data()), state_(s.state.data()), any_split_(!cc.extra.empty()) {}

  // Per class: what is left of its bound, its size and heaviest member (as
  // the colouring and the splitting kept them).
  void start() {
    uint64_t* all = s_.all.data();
    std::fill(all, all + words(), 0);
    nsingles_ = 0;
    for (uint32_t c = 0; c < cc_.count; ++c) {
      rem_[c] = cc_.cap[c];
      const uint64_t* m = members(c);
      for (uint32_t j = 0; j < words(); ++j) all[j] |= m[j];
      const uint32_t n = cc_.size[c];
      s_.size[c] = s_.count_x[c] = n;
      s_.top_all[c] = s_.top_x[c] = cc_.top[c];
      assert(w_[cc_.top[c]] == w_[heaviest(m, words(), w_, std::numeric_limits<Weight>::max())]);
      if (n == 1) s_.singles[nsingles_++] = c;
    }
  }

  // Lowers r (what is left of x's weight) by the sets x closes with the
  // levels above its neighbors' height in a class, down to `slack`, and
  // notes the classes where one neighbor of x is left (units).
  Weight take_levels_above(uint32_t x, Weight r, Weight slack) {
    const uint32_t ntouched = note_non_neighbors(sub_.row(x));
    const uint32_t* count_x = s_.count_x.data();
    uint32_t* top_x = s_.top_x.data();
    uint32_t* units = s_.queue.data();
    nunits_ = 0;
    for (uint32_t i = 0; i < ntouched && r > slack; ++i) {
      const uint32_t c = s_.touched[i];
      if (rem_[c] <= 0) continue;
      if (count_x[c] > 0 && top_x[c] == UINT32_MAX) {
        const uint64_t* m = members(c);
        const uint64_t* adjacent = s_.adjacent.data();
        uint64_t* alive = s_.alive.data();
        for (uint32_t j = 0; j < words(); ++j) alive[j] = m[j] & adjacent[j];
        top_x[c] = heaviest(alive, words(), w_, rem_[c]);
      }
      const Weight height = count_x[c] == 0 ? 0 : std::min(w_[top_x[c]], rem_[c]);
      if (rem_[c] > height) {
        const Weight d = std::min(r, rem_[c] - height);
        take(c, d);
        r -= d;
      }
      // (without branches: whether a class is a unit is hard to foretell)
      units[nunits_] = c;
      nunits_ += count_x[c] == 1;
    }
    for (uint32_t i = 0; i < nsingles_; ++i) {
      const uint32_t c = s_.singles[i];
      units[nunits_] = c;
      nunits_ += count_x[c] == 1;  // its member adjacent to x
    }
    return r;
  }

  // Unit propagation from x, from scratch: the first set it closes.
  Conflict propagate() {
    Conflict conflict;
    ++s_.up_epoch;
    const uint64_t* adjacent = s_.adjacent.data();
    uint64_t* alive = s_.alive.data();
    const uint32_t* queue = s_.queue.data();
    std::copy(adjacent, adjacent + words(), alive);
    // the units head the queue (take_levels_above put them there; the
    // entries propagation adds go after them)
    queued_ = nunits_;
    for (uint32_t q = 0; q < queued_ && conflict.empty < 0; ++q) {
      const uint32_t c = queue[q];
      meet(c);
      if (state_[c] != Class_state::unit_waiting) continue;
      state_[c] = Class_state::unit_used;
      const uint64_t* m = members(c);
      uint32_t u = UINT32_MAX;
      for (uint32_t j = 0; j < words(); ++j)
        if (m[j] & alive[j]) {
          u = j * 64 + uint32_t(__builtin_ctzll(m[j] & alive[j]));
          break;
        }
      assert(u != UINT32_MAX && s_.count[c] == 1);
      s_.forced_vertex[conflict.forced] = u;
      s_.forced[conflict.forced++] = c;
      // the members left that are not adjacent to u leave their classes
      // (u itself stays: a vertex split into several classes is in each)
      const uint64_t* au = sub_.row(u);
      for (uint32_t j = 0; j < words() && conflict.empty < 0; ++j) {
        uint64_t kill = alive[j] & ~au[j] & ~(uint64_t(j == u >> 6) << (u & 63));
        for (; kill && conflict.empty < 0; kill &= kill - 1) {
          const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(kill));
          alive[j] &= ~(kill & (~kill + 1));
          s_.killer[v] = conflict.forced - 1;
          if (drop(cc_.member_class[v], v, conflict) || !any_split_ || !test_bit(cc_.split.data(), v)) continue;
          for (size_t e = cc_.extra_from[v]; e < cc_.extra.size() && cc_.extra[e].first == v; ++e)
            if (drop(cc_.extra[e].second, v, conflict)) break;
        }
      }
    }
    return conflict;
  }

  // What the set `conflict` takes off x's weight r: the least weight of its
  // clauses, taken off each. Only the forcing classes the conflict needs
  // join the set: walking them backwards from the empty levels, a member
  // that had to go (a neighbor of x above the height, or a forcing class's
  // member other than its forced vertex) went with the first forced vertex
  // not adjacent to it, whose class is then needed.
  Weight settle(const Conflict& conflict, uint32_t x, Weight r) {
    const uint64_t* ax = sub_.row(x);
    const uint32_t empty = uint32_t(conflict.empty);
    const uint32_t* forced = s_.forced.data();
    need_killers(ax, empty, conflict.forced, rem_[empty] - conflict.slice, -1);
    Weight d = std::min(r, conflict.slice);
    uint32_t* needed = s_.needed.data();
    uint32_t nneeded = 0;
    for (uint32_t f = conflict.forced; f-- > 0;)
      if (state_[forced[f]] == Class_state::needed) {
        need_killers(ax, forced[f], f, 0, int32_t(s_.forced_vertex[f]));
        d = std::min(d, rem_[forced[f]]);
        needed[nneeded++] = forced[f];
      }
    take(empty, d);
    for (uint32_t i = 0; i < nneeded; ++i) take(needed[i], d);
    return d;
  }

  // Gives back what the sets found for x took.
  void undo() {
    for (const auto& [c, d] : s_.log) rem_[c] += d;
  }

  // x as a class of its own with bound r.
  void add_class(uint32_t x, Weight r) {
    const uint32_t c = cc_.count++;
    uint64_t* m = cc_.members.data() + size_t(c) * words();
    std::fill(m, m + words(), 0);
    set_bit(m, x);
    set_bit(s_.all.data(), x);
    cc_.member_class[x] = c;
    cc_.size[c] = s_.size[c] = s_.count_x[c] = 1;
    cc_.top[c] = s_.top_all[c] = s_.top_x[c] = x;
    s_.singles[nsingles_++] = c;
    cc_.cap[c] = r;
    rem_[c] = r;
  }

 private:
  uint32_t words() const { return row_width<N>(words_); }
  const uint64_t* members(uint32_t c) const { return members_ + size_t(c) * words(); }

  void take(uint32_t c, Weight d) {
    rem_[c] -= d;
    s_.log.push_back({c, d});
  }

  // The classes' members adjacent to x (`adjacent`), how many and the
  // heaviest of them, from the members that are not (few, on dense
  // graphs): only the classes holding one (`touched`, their count returned)
  // differ from their whole. The levels of a class above its heaviest
  // neighbor of x hold only non-neighbors of x, so x conflicts with each
  // of them; an untouched class's heaviest member reaches its bound, so
  // only touched classes give such sets.
  //
  // Outside a vertex's try, count_x and top_x are a class's size and top:
  // the classes the last vertex touched are set back first, and a class is
  // touched for the first time while its count is its size.
  uint32_t note_non_neighbors(const uint64_t* ax) {
    const uint64_t* all = s_.all.data();
    uint64_t* adjacent = s_.adjacent.data();
    uint32_t* count_x = s_.count_x.data();
    uint32_t* top_x = s_.top_x.data();
    const uint32_t* size = s_.size.data();
    const uint32_t* top_all = s_.top_all.data();
    uint32_t* touched = s_.touched.data();
    for (uint32_t i = 0; i < ntouched_; ++i) {
      const uint32_t c = touched[i];
      count_x[c] = size[c];
      top_x[c] = top_all[c];
    }
    uint32_t ntouched = 0;
    auto note = [&](uint32_t c, uint32_t v) {
      // (without branches: which classes x touches is hard to foretell)
      touched[ntouched] = c;
      ntouched += count_x[c] == size[c];
      --count_x[c];
      top_x[c] |= 0u - uint32_t(top_x[c] == v);  // UINT32_MAX, to be found again
    };
    for (uint32_t j = 0; j < words(); ++j) {
      adjacent[j] = all[j] & ax[j];
      for (uint64_t b = all[j] & ~ax[j]; b; b &= b - 1) {
        const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(b));
        note(cc_.member_class[v], v);
        if (!any_split_ || !test_bit(cc_.split.data(), v)) continue;
        for (size_t e = cc_.extra_from[v]; e < cc_.extra.size() && cc_.extra[e].first == v; ++e)
          note(cc_.extra[e].second, v);
      }
    }
    ntouched_ = ntouched;
    return ntouched;
  }

  // A class's state, count and heaviest member left, set up when
  // propagation first meets it.
  void meet(uint32_t c) {
    if (s_.up_stamp[c] == s_.up_epoch) return;
    s_.up_stamp[c] = s_.up_epoch;
    const uint32_t n = s_.count_x[c];
    s_.count[c] = n;
    s_.top[c] = s_.top_x[c];
    // (by arithmetic: what is left of the class is hard to foretell)
    const uint32_t live = uint32_t(rem_[c] > 0) & uint32_t(n != 0);
    static_assert(uint8_t(Class_state::spent) == 0 && uint8_t(Class_state::open) == 1 &&
                  uint8_t(Class_state::unit_waiting) == 2);
    state_[c] = Class_state(uint8_t(live * (1 + uint32_t(n == 1))));
  }

  // Member v has left class c: true when that closes a set (recorded in
  // `conflict`); a class left with one member is queued.
  bool drop(uint32_t c, uint32_t v, Conflict& conflict) {
    meet(c);
    if (state_[c] != Class_state::open && state_[c] != Class_state::unit_waiting) return false;
    // levels of c above its heaviest member left are empty too
    Weight height = 0;
    if (--s_.count[c] > 0) {
      if (s_.top[c] == v) {
        const uint64_t* m = members(c);
        const uint64_t* alive = s_.alive.data();
        uint32_t t = UINT32_MAX;
        for (uint32_t i = 0; i < words(); ++i)
          for (uint64_t b = m[i] & alive[i]; b; b &= b - 1) {
            const uint32_t y = i * 64 + uint32_t(__builtin_ctzll(b));
            if (t == UINT32_MAX || w_[y] > w_[t]) t = y;
          }
        assert(t != UINT32_MAX);
        s_.top[c] = t;
      }
      height = std::min(w_[s_.top[c]], rem_[c]);
    }
    if (rem_[c] > height) {
      conflict.empty = c;
      conflict.slice = rem_[c] - height;
      return true;
    }
    // (without branches, as the units: a class open before v left it with
    // one member is queued; a waiting one is queued already)
    const uint32_t unit = uint32_t(s_.count[c] == 1) & uint32_t(state_[c] == Class_state::open);
    state_[c] = Class_state(uint8_t(state_[c]) + uint8_t(unit));
    s_.queue[queued_] = c;
    queued_ += unit;
    return false;
  }

  // Marks needed the forcing classes (of the first `before`) whose forced
  // vertex removed a neighbor of x from class c: those above weight
  // `above`, other than `keep`. Such a member was removed in this
  // propagation, by the first forced vertex not adjacent to it (`killer`).
  void need_killers(const uint64_t* ax, uint32_t c, uint32_t before, Weight above, int32_t keep) {
    const uint64_t* m = members(c);
    const uint32_t* killer = s_.killer.data();
    (void)before;
    for (uint32_t j = 0; j < words(); ++j)
      for (uint64_t b = m[j] & ax[j]; b; b &= b - 1) {
        const uint32_t v = j * 64 + uint32_t(__builtin_ctzll(b));
        // by arithmetic: a member not taken still has a killer entry (stale,
        // or its first), whose class keeps its state
        const uint32_t had_to_go = uint32_t(int32_t(v) != keep) & uint32_t(w_[v] > above);
        assert(!had_to_go || (!test_bit(s_.alive.data(), v) && killer[v] < before));
        Class_state& state = state_[s_.forced[killer[v]]];
        const uint32_t now = uint8_t(state);
        state = Class_state(uint8_t(now + (uint32_t(Class_state::needed) - now) * had_to_go));
      }
  }

  Colour_classes& cc_;
  Maxsat_scratch& s_;
  const Subproblem& sub_;
  const uint32_t words_;  // the subproblem's; words() for loops
  const Weight* const w_;
  const uint64_t* const members_;
  Weight* const rem_;
  Class_state* const state_;
  const bool any_split_;  // some vertex is in several classes (weight splitting)
  uint32_t nsingles_ = 0, nunits_ = 0, queued_ = 0;
  uint32_t ntouched_ = 0;  // the classes the last vertex tried touched
};

// The order the step tries the branch vertices in (indices into `branch`,
// into `order`): those whose neighbors among the classes outweigh twice
// their own weight most come first, ties in list order. A vertex the step
// cannot absorb is branched on, and its child holds those neighbors with
// its own weight off the limit: the heavy-neighbored light ones make the
// largest children, so they get the classes' levels first and the cheap
// ones are left to branch on. Against the order they were set aside in
// (the optimum as the incumbent, nodes): p_hat500-3 0.79, p_hat1000-2
// 0.85, san200_0.9_3 0.71, brock200_4 0.35, wdp-in101 0.94; less once
// their weight 0.82, 0.87, 0.71, 0.36, 0.99; on san200_0.9_3, by the
// neighbors' weight alone 0.74, by their number 0.78, lightest first
// 0.95, heaviest first 2.4.
//
// The weight of x's non-neighbors among the members is summed where they
// are few (kNonNeighbors), and taken as their number times the members'
// mean weight where they are many: summed for every vertex, the keys took
// 4 to 6 % of the node's time on p_hat300-3 and wdp-in101; the mean
// everywhere gave san200_0.9_3 1.09 times the nodes, p_hat500-3 1.03.
constexpr uint32_t kNonNeighbors = 16;

//
// The few are summed in one loop over them all, not a loop per word: the
// words that hold one are listed first (without branches), and the loop
// steps to the next listed word by a select as one runs out; a loop per
// word ends at a count that is hard to foretell, once for each word.
void neighbors_first(const Subproblem& sub, const uint64_t* all, const std::vector<uint32_t>& branch,
                     uint32_t* order, Weight* key, uint64_t* held, uint32_t* held_at) {
  const uint32_t words = sub.words;
  const Weight* w = sub.weight.data();
  Weight total = 0;
  uint32_t members = 0;
  for (uint32_t j = 0; j < words; ++j)
    for (uint64_t b = all[j]; b; b &= b - 1, ++members) total += w[j * 64 + uint32_t(__builtin_ctzll(b))];
  const double mean = members ? double(total) / double(members) : 0;
  const size_t m = branch.size();
  for (size_t i = 0; i < m; ++i) {
    const uint32_t x = branch[i];
    const uint64_t* ax = sub.row(x);
    uint32_t non = 0, nheld = 0;
    for (uint32_t j = 0; j < words; ++j) {
      const uint64_t d = all[j] & ~ax[j];
      held[nheld] = d;
      held_at[nheld] = j * 64;
      nheld += d != 0;
      non += uint32_t(__builtin_popcountll(d));
    }
    held[nheld] = 0;  // read by the last step, not used
    held_at[nheld] = 0;
    Weight k = total - 2 * w[x];
    if (non <= kNonNeighbors) {
      uint32_t q = 0;
      uint64_t b = held[0];
      for (uint32_t i = 0; i < non; ++i) {
        k -= w[held_at[q] + uint32_t(__builtin_ctzll(b))];
        b &= b - 1;
        const uint64_t next = 0 - uint64_t(b == 0);  // by a mask: a select here compiles to a branch
        q += uint32_t(next & 1);
        b |= held[q] & next;
      }
    } else {
      k -= Weight(double(non) * mean);
    }
    key[i] = k;
    // insertion: the list is short
    size_t j = i;
    for (; j > 0 && key[order[j - 1]] < k; --j) order[j] = order[j - 1];
    order[j] = uint32_t(i);
  }
}

template <uint32_t N, class Isa>
Weight maxsat_n(Colour_classes& cc, Maxsat_scratch& scratch, const Subproblem& sub, Weight limit, Weight sum,
                std::vector<uint32_t>& branch, uint32_t max_failures, bool by_neighbors) {
  Step<N> step(cc, scratch, sub);
  step.start();
  size_t kept = branch.size();
  uint32_t failures = 0;
  const size_t m = branch.size();
  uint32_t* order = scratch.order.data();
  if (by_neighbors)
    neighbors_first(sub, scratch.all.data(), branch, order, scratch.key.data(), scratch.held.data(),
                    scratch.held_at.data());
  else
    for (size_t i = 0; i < m; ++i) order[i] = uint32_t(i);
  // otherwise in the order they were set aside (the densest core's first):
  // taken the other way round, from the last ones, the search has two to
  // four times the nodes on the dense benchmark graphs
  size_t t = 0;
  for (; t < m; ++t) {
    const size_t bi = order[t];
    const uint32_t x = branch[bi];
    const Weight slack = limit - sum;
    scratch.log.clear();
    Weight r = step.take_levels_above(x, sub.weight[x], slack);
    while (r > slack) {
      const Conflict conflict = step.propagate();
      if (conflict.empty < 0) break;
      r -= step.settle(conflict, x, r);
    }
    if (r > slack) {
      step.undo();
      if (++failures >= max_failures) break;
      continue;
    }
    failures = 0;
    if (r > 0) {
      step.add_class(x, r);
      sum += r;
    }
    branch[bi] = UINT32_MAX;
    --kept;
  }
  // what it achieved, for maxsat_due; `t` is past the last vertex tried
  scratch.tried += m == 0 ? 0 : std::min(t, m - 1) + 1;
  scratch.absorbed += m - kept;
  if (scratch.tried >= 4096) {
    scratch.tried /= 2;
    scratch.absorbed /= 2;
  }
  if (kept != m) branch.erase(std::remove(branch.begin(), branch.end(), UINT32_MAX), branch.end());
  return sum;
}

struct Plain {};
__attribute__((flatten)) Weight maxsat_plain(Colour_classes& cc, Maxsat_scratch& scratch, const Subproblem& sub,
                                             Weight limit, Weight sum, std::vector<uint32_t>& branch,
                                             uint32_t max_failures, bool by_neighbors) {
  MWC_BY_ROW_WIDTH(sub.words, maxsat_n, Plain, cc, scratch, sub, limit, sum, branch, max_failures, by_neighbors)
}

#ifdef MWC_ROW_WIDE
struct Wide {};
MWC_ROW_WIDE_TARGET __attribute__((flatten)) Weight maxsat_wide(Colour_classes& cc, Maxsat_scratch& scratch,
                                                                const Subproblem& sub, Weight limit, Weight sum,
                                                                std::vector<uint32_t>& branch,
                                                                uint32_t max_failures, bool by_neighbors) {
  MWC_BY_ROW_WIDTH(sub.words, maxsat_n, Wide, cc, scratch, sub, limit, sum, branch, max_failures, by_neighbors)
}
#endif

}  // namespace

Weight maxsat_step(Colour_classes& cc, Maxsat_scratch& scratch, const Subproblem& sub, Weight limit, Weight sum,
                   std::vector<uint32_t>& branch, uint32_t max_failures, bool by_neighbors) {
#ifdef MWC_ROW_WIDE
  if (cc.wide) return maxsat_wide(cc, scratch, sub, limit, sum, branch, max_failures, by_neighbors);
#endif
  return maxsat_plain(cc, scratch, sub, limit, sum, branch, max_failures, by_neighbors);
}

bool maxsat_due(Maxsat_scratch& s, double min_share) {
  if (maxsat_pays(s, min_share)) return true;
  return ++s.skipped % 16 == 0;
}

}  // namespace exact

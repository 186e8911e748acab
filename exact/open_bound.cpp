// The bound a stopped search reports: the largest bound among the parts it
// left open, each part bounded on its own (never a sum), so that the
// figure says how far the incumbent can be from the optimum.
//
// A subproblem stopped in the middle leaves open, at each level of a
// thread's depth-first path, the candidates of the branches not yet taken
// (the branch vertices before the current one and the vertices needing no
// branch), and, at the deepest level, the whole node. Each such node adds
// the clique above it plus a bound of its candidates; the subproblem's
// bound is the largest of them over every thread that was in it. A
// node's bound is the colouring's, tightened where it is the largest so
// far by the chain of pieces (bound.h): run against a limit L, the pieces
// keep the classes' sum within L and leave branch vertices B, so no clique
// weighs more than that sum plus a colouring bound of B; the least L at
// which B is empty is sought by a few steps of bisection.
//
// Subproblems never started are bounded by their weight. Then, on every
// thread of the run and for a share of the time the search ran
// (`tighten_share`, `tighten_seconds`), the largest bounds are lowered first: every part
// left is coloured, the heaviest first, then the one whose bound is the
// largest is bounded by the pieces, until the largest cannot be lowered
// any more or the time is up. Only the largest counts, so work on a
// smaller one pays only once every larger one is below it.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <limits>
#include <mutex>
#include <tuple>

#include "exact/open_bound.h"

#include "exact/bound.h"
#include "exact/branch.h"
#include "graph/graph.h"

namespace exact {

namespace {

// The classes' sum plus a colouring bound of the branch vertices that the
// pieces leave against `limit`.
Weight pieces_bound(Worker& wk, const Subproblem& sub, const uint64_t* P, Weight limit, bool& all_placed) {
  const Settings& st = wk.shared->settings;
  Bound_scratch& b = wk.bound;
  std::vector<uint32_t>& branch = b.no_branch;
  branch.clear();
  Weight sum = colour_classes(b.classes, sub, P, limit, branch);
  if (st.weight_split && !branch.empty()) sum = split_weights(b.classes, b.split, sub, limit, sum, branch);
  if (st.maxsat && !branch.empty())
    sum = maxsat_step(b.classes, b.maxsat, sub, limit, sum, branch, st.maxsat_failures, st.maxsat_by_neighbors);
  all_placed = branch.empty();
  if (all_placed) return sum;
  uint64_t* rest = wk.sweep.data();
  std::fill(rest, rest + sub.words, 0);
  for (uint32_t x : branch) set_bit(rest, x);
  return sum + colour_total(wk, sub, rest);
}

void raise_to(std::atomic<Weight>& a, Weight v) {
  Weight seen = a.load();
  while (seen < v && !a.compare_exchange_weak(seen, v)) {
  }
}

constexpr int kBisectionSteps = 8;

}  // namespace

Weight node_bound(Worker& wk, const Subproblem& sub, const uint64_t* P, Weight floor) {
  Weight best = colour_total(wk, sub, P);
  if (best <= floor) return best;
  // bisection on the limit, from what must be beaten to the colouring's,
  // the floor itself first (enough when the pieces place everything
  // there); a few steps, as a stop must not keep the caller waiting
  Weight lo = std::max<Weight>(floor, 0), hi = best;
  for (int step = 0; step < kBisectionSteps && lo < hi; ++step) {
    const Weight mid = step == 0 ? lo : lo + (hi - lo) / 2;
    bool placed = false;
    const Weight b = pieces_bound(wk, sub, P, mid, placed);
    best = std::min(best, b);
    if (placed)
      hi = mid;
    else
      lo = mid + 1;
  }
  return std::min(best, hi);
}

void note_open(Worker& wk, const Subproblem& sub, const uint64_t* P, Weight cw) {
  Shared& sh = *wk.shared;
  std::atomic<Weight>& open = sh.open_bound[sub.root];
  uint64_t any = 0;
  for (uint32_t j = 0; j < sub.words; ++j) any |= P[j];
  // what is already open in this subproblem needs no tighter figure here
  const Weight floor = std::max(open.load(), sh.best.load()) - cw;
  const Weight bound = any ? cw + node_bound(wk, sub, P, floor) : cw;
  raise_to(open, bound);
}

void tighten_open_bounds(Worker* workers, size_t count, Shared& sh, std::chrono::steady_clock::time_point until) {
  assert(count >= 1);
  const Kernel& K = *sh.kernel;
  const Weight best = sh.best.load();
  // A subproblem's bound by colouring (stage 1) or by the pieces (stage 2),
  // the whole subproblem's: for one started, a bound of every clique in it
  // as much as its open parts' is.
  auto lower = [&](Worker& wk, uint32_t p, int stage) {
    const std::shared_ptr<Subproblem> sub = build_subproblem(wk, p, best);
    Weight bound = std::max(best, K.weight[p]);
    if (sub) {
      if (wk.levels.empty()) wk.levels.resize(1);
      if (wk.levels[0].candidates.size() < sub->words) wk.levels[0].candidates.resize(sub->words);
      uint64_t* P = wk.levels[0].candidates.data();
      std::fill(P, P + sub->words, 0);
      for (uint32_t i = 0; i < sub->k; ++i) set_bit(P, i);
      const Weight part = stage == 1 ? colour_total(wk, *sub, P) : node_bound(wk, *sub, P, best - K.weight[p]);
      bound = std::max(bound, K.weight[p] + part);
    }
    if (bound < sh.bound[p].load()) sh.bound[p].store(bound);
    return sub ? stage : 2;  // nothing left to lower without a subproblem
  };
  // (bound, position, stage: 0 its cheap bound, 1 coloured, 2 by the
  // pieces)
  using Entry = std::tuple<Weight, uint32_t, int>;
  std::vector<Entry> heap;
  for (uint32_t p = 0; p < K.n; ++p)
    if (!sh.done[p].load()) heap.emplace_back(open_part_bound(sh, p), p, sh.open_bound[p].load() >= 0 ? 1 : 0);
  if (heap.empty()) return;
  // Every thread of the run, each with its worker, takes the next entry:
  // the largest bounds are lowered first.
  auto on_threads = [&](auto&& body) {
    run_parallel(count, unsigned(count), [&](size_t t) { body(workers[t]); });
  };
  // Colouring is cheap: first every unstarted one, the heaviest first, each
  // numbered heaviest first too (the search is over, its settings are this
  // phase's): the degeneracy order costs more than the colouring, three to
  // four times the time for all of them on the dense benchmark graphs, for
  // bounds about as tight.
  const bool degeneracy = sh.settings.degeneracy_order;
  sh.settings.degeneracy_order = false;
  std::sort(heap.begin(), heap.end(), std::greater<Entry>());
  std::atomic<size_t> next{0};
  on_threads([&](Worker& wk) {
    for (size_t i; (i = next.fetch_add(1)) < heap.size();) {
      Entry& e = heap[i];
      if (std::get<2>(e) != 0 || std::get<0>(e) <= best) continue;
      if (std::chrono::steady_clock::now() >= until) break;
      std::get<2>(e) = lower(wk, std::get<1>(e), 1);
      std::get<0>(e) = open_part_bound(sh, std::get<1>(e));
    }
  });
  sh.settings.degeneracy_order = degeneracy;
  // Then the pieces on the largest, until it cannot be lowered: each thread
  // takes the largest left, and stops when that is as low as it goes.
  std::make_heap(heap.begin(), heap.end());
  std::mutex mutex;
  on_threads([&](Worker& wk) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!heap.empty() && std::chrono::steady_clock::now() < until) {
      const auto [bound, p, stage] = heap.front();
      if (bound <= best || stage == 2) break;
      std::pop_heap(heap.begin(), heap.end());
      heap.pop_back();
      lock.unlock();
      const int reached = lower(wk, p, 2);
      const Weight lowered = open_part_bound(sh, p);
      lock.lock();
      heap.emplace_back(lowered, p, reached);
      std::push_heap(heap.begin(), heap.end());
    }
  });
}

Weight open_part_bound(const Shared& sh, uint32_t p) {
  const Weight cheap = sh.bound[p].load();
  const Weight open = sh.open_bound[p].load();
  if (open < 0) return cheap;  // never started
  return std::min(cheap, std::max(open, sh.best.load()));
}

}  // namespace exact

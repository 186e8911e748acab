// The local search (local/) beside the branch and bound, on the kernel.
//
// The branch and bound proves, but on dense graphs it finds heavy cliques
// slowly; the local search finds them fast and proves nothing. Side by side
// each hands the other what it has: a clique of the local search heavier
// than the incumbent becomes the incumbent (so the branch and bound prunes
// against it at once), and an incumbent heavier than the local search's best
// is offered to it (the search goes on from there, and sets aside what
// cannot lie in a heavier clique).
//
// The local search reads the kernel's own lists in place (slot v + 1 for
// kernel vertex v: its earlier neighbors, then its later ones, the one
// array built here for all of the local searches), so that each search
// holds state per vertex and no copy of the lists; its cliques map back
// through the kernel's `original` to the vertices of the graph the search
// was given.
// With one thread it takes turns at the branch and bound's looks at the
// clock. Without a deadline the turns are counted in moves, from a fixed
// number of looks on: they fall at the same nodes every run, so the run
// repeats itself (on easy graphs the proof is over before they begin). With
// a deadline the run cannot repeat itself anyway, and the turns give the
// local search its time after a short delay. Either way its share shrinks
// as the square root: most of it early, when a heavier incumbent prunes
// most, and little of a long proof's time. With
// more threads it runs on threads of its own, after the same delay, which
// lets the easy proofs end without it.
#include "exact/portfolio.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>
#include <stdexcept>
#include <system_error>

#include "io/thread_start.h"

namespace exact {

bool kernel_lists(const Kernel& k, Later_lists& later, Local_lists& lists) {
  const uint32_t n = k.n;
  later.begin.assign(size_t(n) + 1, 0);
  for (uint64_t e = 0; e < k.edges(); ++e) ++later.begin[k.earlier[e] + 1];
  for (uint32_t v = 0; v < n; ++v) later.begin[v + 1] += later.begin[v];
  later.entries.resize(k.edges());
  later.neighbor_weight.assign(n, 0);
  std::vector<uint64_t> at(later.begin.begin(), later.begin.end() - 1);
  for (uint32_t v = 0; v < n; ++v)
    for (uint64_t e = k.begin[v]; e < k.begin[v + 1]; ++e) {
      const uint32_t u = k.earlier[e];
      later.entries[at[u]++] = v;
      later.neighbor_weight[u] += k.weight[v];
    }
  for (uint32_t v = 0; v < n; ++v) {
    Weight& sum = later.neighbor_weight[v];
    if (sum > kMaxWeightSum - k.earlier_weight[v]) {
      later = Later_lists();
      return false;
    }
    sum += k.earlier_weight[v] - k.weight[v];
  }
  lists.n = n;
  lists.weight = k.weight.data();
  lists.neighbor_weight = later.neighbor_weight.data();
  lists.first_begin = k.begin.data();
  lists.first = k.earlier.data();
  lists.second_begin = later.begin.data();
  lists.second = later.entries.data();
  return true;
}

Portfolio::Portfolio(Shared& sh, const Csr_graph& g, uint64_t seed, int searches, bool threaded)
    : sh_(sh), g_(g), seed_(seed), searches_(std::max(searches, 1)), started_(std::chrono::steady_clock::now()) {
  runners_.resize(size_t(searches_));
  if (!threaded) return;
  // Started once the delay is over (start_due): a proof that ends sooner
  // never pays for their start.
  if (sh_.settings.local_delay > 0)
    pending_.store(true);
  else
    start_threads();
}

void Portfolio::start_due() {
  if (!pending_.load(std::memory_order_relaxed)) return;
  const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  if (since < sh_.settings.local_delay) return;
  std::lock_guard<std::mutex> lock(start_mutex_);
  if (!pending_.load()) return;
  pending_.store(false);
  start_threads();
}

void Portfolio::start_threads() {
  // The threads only help: those that cannot be had are left out.
  for (int i = 0; i < searches_ && room_for_a_thread(); ++i) {
    try {
      threads_.emplace_back([this, i] {
        gate_.enter();
        thread_body(size_t(i));
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  gate_.wait_for(int(threads_.size()));
  gate_.open();
}

Portfolio::~Portfolio() { finish(); }

bool Portfolio::ready() {
  std::lock_guard<std::mutex> lock(build_mutex_);
  if (built_) return usable_;
  built_ = true;
  const Kernel& K = *sh_.kernel;
  if (K.n == 0 || !kernel_lists(K, later_, lists_)) return false;
  kernel_of_.assign(g_.n, 0);
  for (uint32_t v = 0; v < K.n; ++v) kernel_of_[K.original[v]] = v + 1;
  usable_ = true;
  return true;
}

// The incumbent to the local search when it is heavier than what the search
// has seen, and the search's best to the incumbent when that is heavier.
void Portfolio::exchange(Runner& r) {
  const Weight best = sh_.best.load();
  if (best > r.search.best_weight() && best > r.taken) {
    r.taken = best;
    {
      std::lock_guard<std::mutex> lock(sh_.best_mutex);
      r.clique = sh_.best_clique;
    }
    // the given clique or the heaviest vertex may lie outside the kernel
    r.slots.clear();
    for (uint32_t v : r.clique)
      if (kernel_of_[v] != 0) r.slots.push_back(kernel_of_[v]);
    if (r.slots.size() == r.clique.size() && !r.slots.empty()) {
      r.search.offer(r.slots);
      offered_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  const Weight found = r.search.best_weight();
  if (found <= sh_.best.load()) return;
  r.clique.clear();
  for (Vertex s : r.search.best()) r.clique.push_back(sh_.kernel->original[s - 1]);
  std::lock_guard<std::mutex> lock(sh_.best_mutex);
  if (found <= sh_.best.load()) return;
  sh_.best_clique.swap(r.clique);
  sh_.best.store(found);
  note_improvement(sh_, found);
  if (sh_.progress) sh_.progress->best.store(found);
  found_.fetch_add(1, std::memory_order_relaxed);
}

void Portfolio::turn(Runner& r, uint32_t moves, const std::atomic<bool>* stop) {
  exchange(r);
  const Local_stop why = r.search.run({r.search.moves() + int64_t(moves), -1}, stop);
  (void)why;  // every vertex set aside proves nothing the branch and bound does not
  exchange(r);
}

void Portfolio::first_moves(uint32_t moves) {
  if (moves == 0 || !ready()) return;
  if (!runners_[0]) runners_[0] = std::make_unique<Runner>(lists_, seed_);
  turn(*runners_[0], moves, sh_.stop);
  first_ = runners_[0]->search.moves();
}

void Portfolio::take_turn() {
  const Settings& s = sh_.settings;
  if (sh_.deadline == std::chrono::steady_clock::time_point::max()) {
    // by counts: the turns fall at the same nodes every run; past
    // local_after_checks looks, the moves so far follow the square root
    // of the looks, a share that shrinks as a long proof goes on
    ++checks_;
    if (checks_ <= s.local_after_checks) return;
    if (checks_ == s.local_after_checks + 1) long_moves_ = extra_moves();
    // the extra moves of a long proof in turns of local_long_turn, at once
    const int64_t extra =
        std::min<int64_t>(long_moves_, int64_t(checks_ - s.local_after_checks) * int64_t(s.local_long_turn));
    if (s.local_turn_moves == 0 && extra == 0) return;
    const double root = std::sqrt(double(checks_)) - std::sqrt(double(s.local_after_checks));
    const int64_t due = int64_t(double(s.local_turn_moves) * root) + first_ + extra;
    const int64_t made = runners_[0] ? runners_[0]->search.moves() : 0;
    if (due <= made || !ready()) return;
    if (!runners_[0]) runners_[0] = std::make_unique<Runner>(lists_, seed_);
    turn(*runners_[0], uint32_t(std::min<int64_t>(due - made, 1 << 20)), sh_.stop);
    return;
  }
  // by the clock: after the delay, seconds of local search that follow
  // the square root of the seconds of search, in turns of at most 20 ms
  const double since =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() - s.local_delay;
  if (since <= 0 || s.local_share <= 0) return;
  const double used = runners_[0] ? runners_[0]->search.seconds() : 0;
  const double owed = std::min(s.local_share * std::sqrt(since) - used, 0.02);
  if (owed <= 0 || !ready()) return;
  if (!runners_[0]) runners_[0] = std::make_unique<Runner>(lists_, seed_);
  Runner& r = *runners_[0];
  exchange(r);
  r.search.run({-1, r.search.seconds() + owed}, sh_.stop);
  exchange(r);
}

// With one thread and no time limit, at the first turn: local_long_share
// moves per node of the proof guessed from its first part
// (proof_estimate.cpp) where that guess is at least local_long_nodes, else
// none. On wdp-in101 (5.8 M nodes, guessed 6.5 M) the local search beside
// the branch and bound finds the optimum only after some 10^5 to 10^6
// moves, where the square root's turns give it 60,000 in the whole run;
// on the short proofs the guess stays far below and nothing changes.
int64_t Portfolio::extra_moves() const {
  const Settings& s = sh_.settings;
  if (s.local_long_nodes == 0 || !(s.local_long_share > 0)) return 0;
  const uint64_t guess = sh_.estimate.total(sh_.nodes.load(std::memory_order_relaxed), sh_.kernel->n);
  if (guess < s.local_long_nodes) return 0;
  const double moves = s.local_long_share * double(guess);
  return moves < 1e15 ? int64_t(moves) : int64_t(1e15);
}

void Portfolio::thread_body(size_t i) {
  try {
    {
      std::unique_lock<std::mutex> lock(wait_mutex_);
      // the first after the delay, the others later still: a proof that
      // ends soon has at most one beside it
      const double delay = sh_.settings.local_delay + double(i) * sh_.settings.local_delay_more;
      const auto until = started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(std::min(delay, 1e6)));
      wait_cv_.wait_until(lock, until, [this] { return stop_.load(); });
    }
    if (stop_.load() || sh_.aborted.load() || !ready()) return;
    runners_[i] = std::make_unique<Runner>(lists_, seed_ + i);
    Runner& r = *runners_[i];
    // slices of a few thousand moves: the incumbent goes both ways between them
    while (!stop_.load() && !sh_.aborted.load()) turn(r, 4096, &stop_);
    exchange(r);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

void Portfolio::finish() {
  {
    std::lock_guard<std::mutex> lock(start_mutex_);
    pending_.store(false);
  }
  {
    std::lock_guard<std::mutex> lock(wait_mutex_);
    stop_.store(true);
  }
  wait_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void local_turn(Portfolio& portfolio) { portfolio.take_turn(); }

void local_start_due(Portfolio& portfolio) { portfolio.start_due(); }

int64_t Portfolio::moves() const {
  int64_t m = 0;
  for (const std::unique_ptr<Runner>& r : runners_)
    if (r) m += r->search.moves();
  return m;
}

}  // namespace exact

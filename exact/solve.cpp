// The exact search: kernel, then one subproblem per kernel vertex, taken in
// kernel order by the threads through an atomic counter; idle threads help
// with nodes that busy ones offer. The incumbent weight is one atomic that
// every thread reads for its bounds.
#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "exact/bound.h"
#include "exact/branch.h"
#include "exact/kernel.h"
#include "exact/open_bound.h"
#include "exact/portfolio.h"
#include "io/thread_start.h"

namespace exact {

namespace {

void advance_frontier(Shared& sh) {
  std::lock_guard<std::mutex> lock(sh.frontier_mutex);
  const uint32_t n = sh.kernel->n;
  while (sh.frontier < n && sh.done[sh.frontier].load()) ++sh.frontier;
  if (sh.progress) {
    const Weight rest = sh.frontier < n ? sh.suffix_bound[sh.frontier] : 0;
    sh.progress->upper_bound.store(std::max(sh.best.load(), rest));
  }
}

void finish_pruned(Shared& sh, uint32_t pos) {
  sh.done[pos].store(1);
  if (sh.progress) sh.progress->subproblems_done.fetch_add(1, std::memory_order_relaxed);
}

void run_worker(Worker& wk) {
  Shared& sh = *wk.shared;
  const uint32_t n = sh.kernel->n;
  for (;;) {
    if (sh.aborted.load()) break;
    sh.busy.fetch_add(1);
    const uint32_t pos = sh.next_subproblem.fetch_add(1);
    if (pos < n) {
      std::shared_ptr<Subproblem> sub = build_subproblem(wk, pos, sh.best.load());
      if (!sub) {
        // the root alone may still be the heaviest clique
        if (sh.kernel->weight[pos] > sh.best.load()) {
          Subproblem alone;
          alone.root = pos;
          offer_clique(wk, alone, {}, sh.kernel->weight[pos]);
        }
        finish_pruned(sh, pos);
      } else {
        if (sh.kernel->weight[pos] > sh.best.load()) offer_clique(wk, *sub, {}, sh.kernel->weight[pos]);
        search_subproblem(wk, sub);
      }
      if (sh.interleaved) sh.estimate.ended(pos, sh.nodes.load(std::memory_order_relaxed) + wk.nodes);
      sh.busy.fetch_sub(1);
      if ((pos & 63) == 0 || sh.idle.load(std::memory_order_relaxed) > 0) advance_frontier(sh);
      if (must_stop(wk)) break;
      continue;
    }
    sh.busy.fetch_sub(1);
    // No subproblem left: help the others until nothing is offered and
    // nobody works any more.
    std::unique_lock<std::mutex> lock(sh.share_mutex);
    sh.idle.fetch_add(1);
    for (;;) {
      if (sh.aborted.load()) break;
      std::shared_ptr<Shared_node> node;
      // drop the nodes whose branches are all taken; help the shallowest
      // of the others, which holds the most work
      sh.offered.erase(std::remove_if(sh.offered.begin(), sh.offered.end(),
                                      [](const std::shared_ptr<Shared_node>& o) { return o->next.load() < 0; }),
                       sh.offered.end());
      for (const std::shared_ptr<Shared_node>& o : sh.offered)
        if (!node || o->depth < node->depth) node = o;
      if (node) {
        sh.busy.fetch_add(1);
        sh.idle.fetch_sub(1);
        lock.unlock();
        help_node(wk, node);
        node.reset();
        lock.lock();
        sh.idle.fetch_add(1);
        sh.busy.fetch_sub(1);
        continue;
      }
      if (sh.busy.load() == 0) break;
      sh.share_cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    sh.idle.fetch_sub(1);
    sh.share_cv.notify_all();
    break;
  }
  sh.nodes.fetch_add(wk.nodes);
  wk.nodes = 0;
}

// run_worker on a thread of the pool: an exception ends this worker and
// aborts the others, which stop at their next check.
void run_worker_caught(Worker& wk) {
  Shared& sh = *wk.shared;
  try {
    run_worker(wk);
  } catch (...) {
    if (!sh.failed.exchange(true)) sh.failure = std::current_exception();
    sh.aborted.store(true);
    sh.share_cv.notify_all();
  }
}

Result search(const Csr_graph& g, const Options& options, Csr_graph* release) {
  const auto started = std::chrono::steady_clock::now();
  Result r;
  const unsigned kernel_threads =
      unsigned(options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency())));
  r.error = check_graph(g, kernel_threads);
  if (!r.error.empty()) {
    r.ok = false;
    return r;
  }
  if (options.lower_bound < 0) {
    r.ok = false;
    r.error = "lower bound is negative";
    return r;
  }
  if (!options.initial_clique.empty()) {
    std::vector<uint32_t> c = options.initial_clique;
    std::sort(c.begin(), c.end());
    Weight sum = 0;
    bool clique = std::adjacent_find(c.begin(), c.end()) == c.end() && c.back() < g.n;
    for (size_t i = 0; clique && i < c.size(); ++i) {
      sum += g.weights[c[i]];
      for (size_t j = i + 1; j < c.size(); ++j)
        clique = clique && std::binary_search(g.neighbors.begin() + long(g.offsets[c[i]]),
                                              g.neighbors.begin() + long(g.offsets[c[i] + 1]), c[j]);
    }
    if (!clique || sum != options.lower_bound) {
      r.ok = false;
      r.error = clique ? "initial clique does not weigh the lower bound" : "initial clique is not a clique";
      return r;
    }
  }

  // The incumbent: the given clique, or the heaviest vertex when it is at
  // least as heavy as the lower bound.
  Shared sh;
  sh.started = started;
  sh.best.store(options.lower_bound);
  sh.best_clique = options.initial_clique;
  if (sh.best_clique.empty() && g.n > 0) {
    const uint32_t v = uint32_t(std::max_element(g.weights.begin(), g.weights.end()) - g.weights.begin());
    if (g.weights[v] >= options.lower_bound) {
      sh.best.store(g.weights[v]);
      sh.best_clique = {v};
    }
  }

  Kernel kernel;
  if (!build_kernel(g, sh.best.load(), kernel, options.stop, kernel_threads, options.settings.regular_by_weight,
                    release && options.kernel_in_place ? &release->neighbors : nullptr)) {
    // stopped before the search began: the incumbent, and the weight of
    // the whole graph as the bound
    r.weight = sh.best.load();
    r.clique = sh.best_clique;
    r.improved = r.weight > options.lower_bound;
    Weight total = 0;
    for (Weight w : g.weights) total += w;
    r.upper_bound = std::max(total, r.weight);
    r.proven = r.upper_bound == r.weight;
    r.threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
  }
  if (release) {
    // the searches read the kernel (and g.n and g.weights) only (the
    // kernel may have taken the lists)
    std::vector<uint32_t>().swap(release->neighbors);
    std::vector<uint64_t>().swap(release->offsets);
  }
  r.kernel_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  r.kernel_vertices = kernel.n;
  r.kernel_edges = kernel.edges();

  sh.kernel = &kernel;
  sh.settings = options.settings;
  sh.deadline = options.deadline;
  sh.stop = options.stop;
  sh.progress = options.progress;
  sh.done.reset(new std::atomic<uint8_t>[kernel.n]);
  sh.bound.reset(new std::atomic<Weight>[kernel.n]);
  sh.open_bound.reset(new std::atomic<Weight>[kernel.n]);
  for (uint32_t p = 0; p < kernel.n; ++p) {
    sh.done[p].store(0);
    sh.bound[p].store(kernel.earlier_weight[p]);
    sh.open_bound[p].store(-1);
  }
  sh.suffix_bound.assign(size_t(kernel.n) + 1, 0);
  for (uint32_t p = kernel.n; p-- > 0;) sh.suffix_bound[p] = std::max(sh.suffix_bound[p + 1], kernel.earlier_weight[p]);
  if (sh.progress) {
    sh.progress->best.store(sh.best.load());
    sh.progress->subproblems_total.store(kernel.n);
    sh.progress->subproblems_done.store(0);
    sh.progress->upper_bound.store(std::max(sh.best.load(), sh.suffix_bound[0]));
  }

  int threads = options.threads;
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  // The local search beside the branch and bound: with one thread in
  // turns, else on a share of the threads (one per local_threads_per, at
  // least one), taken from the workers, so that the run uses the threads
  // it was given and no more.
  const bool local = sh.settings.local_search && !sh.aborted.load();
  int local_threads = 0;
  if (local && threads > 1) {
    const uint32_t per = std::max(sh.settings.local_threads_per, 1u);
    local_threads = std::min(int(std::max(1u, uint32_t(threads) / per)), threads - 1);
    threads -= local_threads;
  }
  // As many workers as memory and the system give, at least one: a worker
  // whose arrays or thread cannot be had is left out.
  std::vector<Worker> workers(static_cast<size_t>(threads));
  prepare_worker(workers[0], sh);
  for (int t = 1; t < threads; ++t) {
    try {
      prepare_worker(workers[size_t(t)], sh);
    } catch (const std::bad_alloc&) {
      threads = t;
      break;
    }
  }
  if (options.stop && options.stop->load()) sh.aborted.store(true);
  std::unique_ptr<Portfolio> portfolio;
  if (local && !sh.aborted.load()) {
    try {
      portfolio = std::make_unique<Portfolio>(sh, g, options.seed, std::max(local_threads, 1), local_threads > 0);
    } catch (const std::bad_alloc&) {
    }
  }
  if (portfolio && local_threads > 0) sh.local_threads = portfolio.get();
  if (threads == 1) {
    if (portfolio && local_threads == 0) {
      sh.interleaved = portfolio.get();
      try {
        portfolio->first_moves(sh.settings.local_first_moves);
      } catch (const std::bad_alloc&) {
      }
    }
    run_worker_caught(workers[0]);
  } else {
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    Start_gate gate;
    for (int t = 1; t < threads && room_for_a_thread(); ++t) {
      try {
        pool.emplace_back([&gate, &wk = workers[size_t(t)]] {
          gate.enter();
          run_worker_caught(wk);
        });
      } catch (const std::system_error&) {
        break;
      }
    }
    gate.wait_for(int(pool.size()));
    gate.open();
    threads = int(pool.size()) + 1;
    run_worker_caught(workers[0]);  // this thread is worker 0
    for (std::thread& t : pool) t.join();
  }
  if (portfolio) {
    portfolio->finish();
    r.local_moves = portfolio->moves();
    r.local_found = portfolio->found();
    r.local_offered = portfolio->offered();
  }
  r.threads = threads + (portfolio ? local_threads : 0);
  if (sh.failed.load()) std::rethrow_exception(sh.failure);

  if (sh.aborted.load()) {
    // a share of the time the search ran, so that a stopped run takes
    // little longer than its limit
    const auto now = std::chrono::steady_clock::now();
    const double ran = std::chrono::duration<double>(now - started).count();
    const double seconds = std::max(0.0, std::min(sh.settings.tighten_seconds, sh.settings.tighten_share * ran));
    const auto until = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds));
    tighten_open_bounds(workers.data(), std::min(workers.size(), size_t(threads)), sh, until);
  }
  r.nodes = sh.nodes.load();
  r.weight = sh.best.load();
  r.clique = sh.best_clique;
  std::sort(r.clique.begin(), r.clique.end());
  r.improved = r.weight > options.lower_bound;
  Weight upper = r.weight;
  uint64_t open = 0;
  for (uint32_t p = 0; p < kernel.n; ++p)
    if (!sh.done[p].load()) {
      ++open;
      upper = std::max(upper, open_part_bound(sh, p));
    }
  r.proven = open == 0;
  r.upper_bound = upper;
  r.history = sh.history;
  r.subproblems = kernel.n;
  if (sh.progress) {
    sh.progress->upper_bound.store(upper);
    sh.progress->nodes.store(r.nodes);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return r;
}

// Memory that runs out anywhere in the search, in this thread or in a
// worker's (rethrown here once all are joined), is the error of the run.
Result solve_or_report(const Csr_graph& g, const Options& options, Csr_graph* release) {
  try {
    return search(g, options, release);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // a size beyond any allocation
  }
  Result r;
  r.ok = false;
  r.out_of_memory = true;
  r.error = "out of memory";
  return r;
}

}  // namespace

Result solve(const Csr_graph& g, const Options& options) { return solve_or_report(g, options, nullptr); }

Result solve(Csr_graph&& g, const Options& options) { return solve_or_report(g, options, &g); }

}  // namespace exact

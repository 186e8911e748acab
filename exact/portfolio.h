// The local search beside the branch and bound (see portfolio.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "exact/state.h"
#include "graph/graph.h"
#include "io/thread_start.h"
#include "local/local_search.h"

namespace exact {

// The kernel's later neighbors (v's at [begin[v], begin[v + 1]),
// ascending) and each vertex's neighbor weight, which with the kernel's
// earlier lists make every kernel vertex's neighbors for the local search.
struct Later_lists {
  std::vector<uint64_t> begin;
  std::vector<uint32_t> entries;
  std::vector<Weight> neighbor_weight;
};

// The kernel as lists for the local search: vertex v + 1 is kernel vertex
// v, with its earlier neighbors, then its later ones. False when a
// vertex's weight and its neighbors' pass the graph's limit (the local
// search then stays out).
bool kernel_lists(const Kernel& kernel, Later_lists& later, Local_lists& lists);

class Portfolio {
 public:
  // sh.kernel must be built; `searches` local searches (seeds seed,
  // seed + 1, ...), on threads of their own when `threaded`, else one taking
  // turns on the caller's thread (take_turn()).
  Portfolio(Shared& sh, const Csr_graph& g, uint64_t seed, int searches, bool threaded);
  ~Portfolio();
  Portfolio(const Portfolio&) = delete;
  Portfolio& operator=(const Portfolio&) = delete;

  // One thread: `moves` moves of the local search before the branch and
  // bound starts.
  void first_moves(uint32_t moves);
  // One thread: called at every look at the clock; after the first
  // local_after_checks of them, each gives the local search a turn.
  void take_turn();
  // More threads: called at every look at the clock; once local_delay is
  // over, starts the threads (the first call after it does).
  void start_due();
  // Stops the threads and joins them, each handing over its best clique.
  void finish();

  // Figures of the run, read after finish().
  int64_t moves() const;
  uint64_t found() const { return found_.load(); }      // cliques that raised the incumbent
  uint64_t offered() const { return offered_.load(); }  // incumbents handed to a local search

 private:
  struct Runner {
    Runner(const Local_lists& lists, uint64_t seed) : search(lists, Local_settings(), seed) {}
    Local_search search;
    Weight taken = 0;  // the heaviest incumbent offered to it
    std::vector<Vertex> slots;
    std::vector<uint32_t> clique;
  };
  bool ready();  // the store and the runners, built at the first use
  void exchange(Runner& r);
  void turn(Runner& r, uint32_t moves, const std::atomic<bool>* stop);
  void thread_body(size_t i);
  int64_t extra_moves() const;
  void start_threads();

  Shared& sh_;
  const Csr_graph& g_;
  uint64_t seed_;
  int searches_;
  std::chrono::steady_clock::time_point started_;
  std::vector<uint32_t> kernel_of_;  // vertex of g -> kernel vertex + 1, 0 when outside
  Later_lists later_;
  Local_lists lists_;
  std::mutex build_mutex_;
  bool built_ = false, usable_ = false;
  std::vector<std::unique_ptr<Runner>> runners_;
  uint32_t checks_ = 0;
  int64_t first_ = 0;  // moves before the branch and bound
  int64_t long_moves_ = 0;  // more moves for a long proof (extra_moves)
  std::atomic<bool> stop_{false};
  std::atomic<bool> pending_{false};  // threads to start once the delay is over
  std::mutex start_mutex_;
  std::mutex wait_mutex_;
  std::condition_variable wait_cv_;
  Start_gate gate_;  // outlives the threads that pass it
  std::vector<std::thread> threads_;
  std::atomic<uint64_t> found_{0}, offered_{0};
  std::atomic<int64_t> thread_moves_{0};
};

}  // namespace exact

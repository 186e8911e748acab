// Internal state of one exact search: the kernel (shared, read-only once
// built), the shared incumbent and work queue, and each thread's worker.
// Every technique receives the state it works on as a parameter.
#pragma once

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "exact/bound.h"
#include "exact/exact.h"
#include "exact/proof_estimate.h"

namespace exact {

// The search's own graph: vertices renumbered 0..n-1 in a degeneracy order
// (each vertex has few neighbors before it), with for each vertex only its
// earlier neighbors, ascending. A clique is found in the subproblem of its
// last vertex.
struct Kernel {
  uint32_t n = 0;
  std::vector<uint64_t> begin;   // n + 1: earlier neighbors of v at [begin[v], begin[v+1])
  std::vector<uint32_t> earlier;
  std::vector<Weight> weight;
  std::vector<Weight> earlier_weight;  // w(v) + weight of its earlier neighbors
  std::vector<uint32_t> original;      // vertex of the input graph
  uint32_t max_earlier = 0;            // largest earlier-neighbor count
  // numbered by weight, the lightest first (all degrees equal: no
  // degeneracy order to follow); its subproblems keep the order
  bool by_weight = false;
  uint64_t edges() const { return earlier.size(); }
};

struct Subproblem;
class Portfolio;

// A node whose remaining branches any thread may take: branch i is
// branch[i] with the candidates P & adj(branch[i]) minus branch[i..].
struct Shared_node {
  std::shared_ptr<Subproblem> sub;
  std::vector<uint32_t> clique;  // local vertices chosen above this node
  Weight clique_weight = 0;
  std::vector<uint64_t> candidates;
  std::vector<uint32_t> branch;
  std::atomic<int64_t> next{-1};  // next branch to take, counting down
  uint32_t depth = 0;
};

// One subproblem: a kernel vertex and its earlier neighbors that survived
// the local reductions, as a bit matrix in local numbering (see
// Settings::degeneracy_order).
struct Subproblem {
  uint32_t root = 0;   // kernel vertex
  uint32_t k = 0, words = 0;
  std::vector<uint32_t> vertex;  // local -> kernel
  std::vector<Weight> weight;    // local weights
  std::vector<Weight> score;     // weight plus the weight of its neighbors here
  std::vector<uint64_t> adj;     // k rows of `words` words
  bool heaviest_first = false;   // its branch vertices branched heaviest first (branch.cpp)
  bool by_degree = false;        // numbered by degree (local_order.cpp)
  std::atomic<int> workers{0};   // threads inside; the last one out marks it done
  std::atomic<bool> finished{false};
  const uint64_t* row(uint32_t i) const { return adj.data() + size_t(i) * words; }
};

// Shared between the threads of one search.
struct Shared {
  const Kernel* kernel = nullptr;
  Settings settings;
  std::chrono::steady_clock::time_point deadline;
  const std::atomic<bool>* stop = nullptr;
  Progress* progress = nullptr;
  std::atomic<bool> aborted{false};
  // A worker's exception (std::bad_alloc, mostly): the first one is kept
  // and the search aborted; solve() reports it once every thread is joined.
  std::atomic<bool> failed{false};
  std::exception_ptr failure;

  std::atomic<Weight> best{0};     // weight of the best clique
  std::mutex best_mutex;           // guards best_clique and history
  std::vector<uint32_t> best_clique;  // vertices of the input graph
  std::chrono::steady_clock::time_point started;
  std::vector<Improvement> history;
  // With one thread: the local search that takes turns at the looks at the
  // clock (portfolio.h).
  Portfolio* interleaved = nullptr;
  // With one thread: the nodes at the ends of the last kernel positions,
  // for that local search's share of a long proof.
  Proof_estimate estimate;
  // With more threads: the local search whose threads start at a look at
  // the clock once its delay is over.
  Portfolio* local_threads = nullptr;

  // Subproblems are taken in order through `next_subproblem`; each is
  // position i of the kernel order.
  std::atomic<uint32_t> next_subproblem{0};
  // Per subproblem: 1 when finished; its bound when started (valid as an
  // upper bound on every clique found in it).
  std::unique_ptr<std::atomic<uint8_t>[]> done;
  std::unique_ptr<std::atomic<Weight>[]> bound;
  // Per subproblem: -1 until started; then the largest bound of the nodes
  // a stop left open in it (open_bound.cpp).
  std::unique_ptr<std::atomic<Weight>[]> open_bound;
  std::mutex frontier_mutex;
  uint32_t frontier = 0;  // every subproblem before it is done
  std::vector<Weight> suffix_bound;  // max of the cheap bounds from position i on

  // Nodes offered to idle threads.
  std::mutex share_mutex;
  std::condition_variable share_cv;
  std::vector<std::shared_ptr<Shared_node>> offered;
  std::atomic<int> idle{0};
  std::atomic<int> busy{0};
  std::atomic<uint64_t> nodes{0};
};

// Gives the local search a turn (portfolio.cpp).
void local_turn(Portfolio& portfolio);
// Starts the local search's threads when their delay is over (portfolio.cpp).
void local_start_due(Portfolio& portfolio);

// Records a raise of the best weight; the caller holds best_mutex.
inline void note_improvement(Shared& sh, Weight weight) {
  sh.history.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - sh.started).count(), weight});
}

// Bit set helpers over arrays of 64-bit words.
inline void set_bit(uint64_t* s, uint32_t i) { s[i >> 6] |= uint64_t(1) << (i & 63); }
inline void clear_bit(uint64_t* s, uint32_t i) { s[i >> 6] &= ~(uint64_t(1) << (i & 63)); }
inline bool test_bit(const uint64_t* s, uint32_t i) { return (s[i >> 6] >> (i & 63)) & 1; }

// Per-level storage of the depth-first search, kept from node to node.
struct Level {
  std::vector<uint64_t> candidates;
  std::vector<uint32_t> branch;
};

// One thread's state: scratch sized for the largest subproblem, reused.
struct Worker {
  Shared* shared = nullptr;
  std::vector<int32_t> local_of;   // kernel vertex -> local index, -1 outside
  std::vector<uint32_t> hits;      // local indices found in a list
  std::vector<Weight> local_sum;   // local reductions: neighbor weight in P
  std::vector<Weight> local_weight;  // weights of the subproblem being built, in list order
  std::vector<uint32_t> queue;
  Bound_scratch bound;  // the bound's pieces (bound.h)
  std::vector<uint64_t> sweep;
  // local numbering scratch (local_order.cpp): per place among the
  // vertices left, its vertex, score and weight; per vertex its place; the
  // set of those left
  std::vector<Weight> order_score, order_weight;
  std::vector<uint32_t> order_left, order_at;
  std::vector<uint64_t> order_set;
  // subproblem construction scratch
  std::vector<uint64_t> matrix, alive;
  std::vector<uint32_t> order, renumber;
  std::vector<Level> levels;
  std::vector<uint32_t> clique;    // local vertices of the current path
  uint32_t since_check = 0;
  uint64_t nodes = 0;
  // node reductions lately: nodes tried and changed (halved as they grow),
  // and the nodes they were skipped at (reduce_due)
  uint64_t reduce_tried = 0, reduce_fired = 0;
  uint32_t reduce_skipped = 0;
  // the colouring of a subproblem before its numbering (subproblem.cpp):
  // a view of the matrix being built, and how many subproblems it lately
  // tried and ended (halved as they grow), and those it was skipped at
  Subproblem root_view;
  uint64_t root_check_tried = 0, root_check_ended = 0;
  uint32_t root_check_skipped = 0;
};

}  // namespace exact

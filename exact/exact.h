// Exact maximum weight clique search on a plain CSR graph.
//
// The entry point takes its own graph struct (no link to the graph store)
// and options, and returns a result value: no globals, no printing, so it
// can be called from several threads at once and any number of times in one
// process.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "exact/settings.h"

namespace exact {

using Weight = int64_t;

// Undirected graph on vertices 0..n-1: the neighbors of v are
// neighbors[offsets[v] .. offsets[v + 1]), ascending, without repeats and
// without v itself, and every edge is listed at both ends. Weights are 0 or
// more and add up to at most kMaxTotalWeight.
struct Csr_graph {
  uint32_t n = 0;
  std::vector<uint64_t> offsets;     // n + 1 entries, offsets[0] == 0
  std::vector<uint32_t> neighbors;  // offsets[n] entries
  std::vector<Weight> weights;       // n entries
};

constexpr Weight kMaxTotalWeight = Weight(1) << 62;

// Live figures of a running search, for a status line read by another
// thread. Written by the search only; every field is safe to read at any time.
struct Progress {
  std::atomic<Weight> best{0};
  std::atomic<Weight> upper_bound{0};
  std::atomic<uint64_t> subproblems_done{0};
  std::atomic<uint64_t> subproblems_total{0};
  std::atomic<uint64_t> nodes{0};
};

// A heavier best clique: when (seconds since the start of the call) and
// its weight.
struct Improvement {
  double seconds = 0;
  Weight weight = 0;
};

struct Options {
  int threads = 1;  // 0: all cores
  // The search stops at this time (wall clock) or when *stop becomes true,
  // and returns the best clique and the bound it has then.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* stop = nullptr;
  // A clique of this weight is known (it need not lie in this graph): the
  // search looks only for heavier ones. initial_clique, when not empty, is
  // such a clique in this graph's numbering and is returned if nothing
  // heavier exists; its weight must then be lower_bound.
  Weight lower_bound = 0;
  std::vector<uint32_t> initial_clique;
  Progress* progress = nullptr;  // optional
  Settings settings;             // how the search goes (settings.h), not the optimum it proves
  uint64_t seed = 1;             // of the local searches beside the branch and bound
  // With solve(Csr_graph&&): the kernel built in the graph's own lists,
  // never beside them (the bounded run, where they are most of its memory)
  bool kernel_in_place = false;
};

struct Result {
  bool ok = true;          // false: the input broke the rules above (see error)
  std::string error;
  bool out_of_memory = false;  // with ok false: memory ran out (error "out of memory")
  Weight weight = 0;       // of `clique`, or lower_bound when nothing heavier was found
  std::vector<uint32_t> clique;  // ascending; empty when nothing beat lower_bound and no
                                 // initial clique was given
  bool improved = false;   // the clique is heavier than lower_bound
  bool proven = false;     // no clique weighs more than `weight`
  Weight upper_bound = 0;  // no clique weighs more; equal to weight when proven
  uint64_t nodes = 0;      // branch and bound nodes
  uint32_t kernel_vertices = 0;  // left after the search's own reductions
  uint64_t kernel_edges = 0;
  uint64_t subproblems = 0;      // subproblems left after their first bound
  int threads = 1;
  double seconds = 0;
  double kernel_seconds = 0;     // of which building the kernel
  std::vector<Improvement> history;  // every raise of the best weight, in order
  int64_t local_moves = 0;       // of the local searches on the kernel
  uint64_t local_found = 0;      // their cliques that raised the incumbent
  uint64_t local_offered = 0;    // incumbents of the branch and bound handed to them
};

// Checks the graph against the rules of Csr_graph; returns "" or the first
// thing wrong, in one line.
std::string check_graph(const Csr_graph& g, unsigned threads = 1);

// Proves the heaviest clique of g heavier than options.lower_bound, or that
// there is none; stops early at the deadline or the stop flag.
Result solve(const Csr_graph& g, const Options& options);
// The same, g's lists freed once the search has its kernel (g keeps its
// weights): the search's peak memory then holds one of the two.
Result solve(Csr_graph&& g, const Options& options);

}  // namespace exact

// The proven optimum of a loaded graph, from start to end: a greedy clique
// by degree and a peel of every vertex that cannot lie in a heavier one; the
// local search (local/) and the heuristic search (solver/) on what is left
// for a better lower bound, when that is small enough for them to pay; the
// exact search (solve, with a local search beside it) on the rest; the clique checked against the graph and mapped back to input
// vertex numbers. What mwc-exact and the Python package run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "construct/settings.h"
#include "exact/exact.h"
#include "graph/graph.h"

namespace exact {

// The construction settings of the heuristic phase by default.
inline Construction_settings heuristic_construction() {
  Construction_settings s;
  s.min_samples = 1;
  s.max_samples = 64;
  return s;
}

struct Pipeline_options {
  int threads = 0;  // 0: all cores
  // The run stops at this time (wall clock) or when *stop becomes true, and
  // returns the best clique and the bound it has then.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* stop = nullptr;
  uint64_t seed = 1;  // of the heuristic phase (the exact search draws no random numbers)
  Progress* progress = nullptr;  // optional: live figures of the exact search
  Settings settings;             // of the exact search (settings.h)
  // How the heuristic phase's tries build their cliques: the table's
  // defaults (construct/settings.h), with 1 to 64 candidates per step.
  Construction_settings heuristic = heuristic_construction();
  // The heuristic phase takes at most this many seconds (with more than one
  // thread), and at most this share of the time up to the deadline; it ends
  // earlier when its improvements stall.
  double heuristic_seconds = 0.3;
  double heuristic_share = 0.1;
  // The first greedy cliques start from this many vertices of highest degree.
  uint32_t greedy_starts = 16;
  // The heuristic phase runs only when the graph left after the first peel
  // has at most this many list entries; a larger one goes straight to the
  // exact search.
  uint64_t heuristic_max_entries = uint64_t(1) << 23;
  // A first clique found beforehand, used instead of the greedy one: its
  // weight and its input vertex numbers. With `part` set the graph is what
  // a peel against it left of a larger graph, and the run goes on as it
  // would on that larger graph once peeled (the bounded-memory run).
  struct First_clique {
    bool given = false;
    Weight weight = 0;
    std::vector<int64_t> clique;
    bool part = false;
  } first;
};

struct Pipeline_result {
  bool ok = true;      // false: a fault of this code (see error); nothing else is valid
  std::string error;
  bool out_of_memory = false;  // with ok false: not a fault, memory ran out (error "out of memory")
  Weight weight = 0;
  std::vector<int64_t> clique;  // input vertex numbers, ascending
  bool proven = false;          // no clique of the graph weighs more than `weight`
  Weight upper_bound = 0;       // equal to weight when proven
  double seconds = 0;           // wall clock, this call
  int threads = 1;
  uint64_t graph_vertices = 0, graph_edges = 0;    // as given (edges counted with repeats)
  Weight heuristic_weight = 0;
  int64_t heuristic_tries = 0;
  uint32_t kernel_vertices = 0;  // handed to the branch and bound
  uint64_t kernel_edges = 0;
  uint64_t nodes = 0;
  // every raise of the best weight (seconds since the call began), in order
  std::vector<Improvement> history;
  int64_t local_moves = 0;   // of the local searches, heuristic phase and beside the branch and bound
  uint64_t local_found = 0;  // cliques of the local searches that raised the best so far
};

// The time `seconds` after `from`: `from` itself for 0 or less, and
// time_point::max() (no limit) for a time beyond the clock's range,
// infinity included. `seconds` must not be NaN.
std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point from, double seconds);

// Proves the heaviest clique of `graph` (as loaded, all vertices remaining);
// the graph is consumed.
Pipeline_result solve_graph(Graph graph, const Pipeline_options& options);

// The exact search's options for a run with these options, starting from
// a clique of weight `lower_bound`.
Options search_options(const Pipeline_options& options, Weight lower_bound);

// The figures of an exact search `r` that began `exact_started` seconds into
// the run, taken into `out`, its upper bound at most `bound` (what the
// reductions before it proved); false, with out's error, when r failed.
// The clique is the caller's to map and check.
bool take_search_result(const Result& r, Weight bound, double exact_started, Pipeline_result& out);

}  // namespace exact

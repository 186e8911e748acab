// First phase of mwc-exact: a lower bound from the heuristic search, which
// also reduces the graph store to the vertices that can lie in a heavier
// clique.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "solver/solver.h"

namespace mwc_exact_tool {

struct Heuristic_result {
  int64_t weight = 0;
  std::vector<int64_t> clique;  // input vertex numbers
  bool proven = false;          // the reductions emptied the graph
  int64_t tries = 0;
};

// Runs the heuristic search of `solver` (its graph loaded) until its
// improvements stall, the graph is empty, `until` (wall clock), or stop.
Heuristic_result run_heuristic_phase(Solver& solver, std::chrono::steady_clock::time_point until,
                                     const std::atomic<bool>& stop);

}  // namespace mwc_exact_tool

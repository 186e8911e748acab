// One run of the heuristic search as a value: the graph it works on, the
// construction workspace, the reduction's work arrays, the search state,
// its own generator and clock, all built from one Config. Two solvers share
// nothing and can run at the same time in two threads.
//
// The search repeats tries: each is one construction (construct/); a clique
// heavier than the best so far becomes the best, and a reduction pass
// (reduce/) then deletes every vertex that cannot lie in a heavier one. It
// stops at the time limit or the try limit (mark 'h'), or when a pass has
// deleted every vertex, which proves the best clique optimal (mark 'x').
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "construct/rng.h"
#include "construct/workspace.h"
#include "graph/graph.h"
#include "reduce/reduce.h"
#include "solver/clock.h"
#include "solver/config.h"

struct Search_state {
  int64_t tries = 0;
  int64_t best_solution_try = 0;
  double best_solution_time = 0;  // clock seconds when the best clique was found
  int64_t reduction_passes = 0;
  bool better_since_reduction = true;
};

struct Solver {
  explicit Solver(const Config& config = Config(), Clock clock = Clock());

  Config config;
  Graph graph;  // loaded by the caller before run()
  Construction_workspace workspace;
  Reduction_work reduction;
  Search_state search;
  Rng rng{1};
  Clock clock;
  // best clique, input vertex numbers, in order of addition
  std::vector<int64_t> best_solution;
  Weight best_solution_weight = 0;
  // The weight of a clique known from elsewhere (another search of the same
  // graph): when it is higher, the search looks only for heavier cliques
  // and reduces against it. 0 for a search on its own.
  Weight known_weight = 0;

  // When set and not 0 at the head of a try, the search stops as at the
  // time limit.
  const std::atomic<int>* stop = nullptr;
  // Called at the head of every try, when set.
  void (*on_try)(void* context, const Solver& solver) = nullptr;
  void* on_try_context = nullptr;
  // Called when a try has given a new best clique, before the reduction
  // pass that follows it: workspace.solution is that clique, all of its
  // vertices still in the graph.
  void (*on_improvement)(void* context, const Solver& solver) = nullptr;
  void* on_improvement_context = nullptr;

  // Starts the clock, sizes the workspace for the graph and runs the search;
  // returns the stop mark, 'x' or 'h'.
  char run();
  // The same in steps: begin(), then step() until it returns a mark; each
  // step is one try.
  void begin();
  char step();  // 0: go on

 private:
  int32_t next_seed_ = 1;
};


// Every setting of a run, with its default: the one table of options.
#pragma once

#include <cstdint>

struct Config {
  // The generator is seeded with 1 at the start; from try 1,000,000 on it is
  // reseeded with seed, seed + 1, ... every reseed_interval tries.
  int32_t seed = 1;
  int64_t reseed_interval = 1000000;
  // The search stops once the clock shows more than this many seconds at the
  // head of a try (0 or less: before the first try).
  double time_limit = 0;
  int64_t try_limit = 2000000000;
  // Candidates compared per growth step: starts at min_samples, doubles with
  // every round over the start-vertex pool, back to min_samples past
  // max_samples; 0 makes every step one draw, a negative count compares all.
  int64_t min_samples = 0;
  int64_t max_samples = 0;
  // Draws of a start vertex beyond the first; the best score wins.
  int64_t start_draws = 1;
  // Scores are w(v) + (neighbour weight) / score_divisor.
  int32_t score_divisor = 2;
  // More remaining vertices than this: the full reduction pass; otherwise
  // the queue-driven pass with the vertex upper bound.
  int64_t full_pass_threshold = 100000;
  // Initial candidate weights: forward lists are built once walking the
  // lists has cost this many times the graph's list entries.
  double forward_list_budget = 1.0;
};

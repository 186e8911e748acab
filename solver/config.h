// Every setting of a run, with its default: the one table of options.
#pragma once

#include <cstdint>

#include "construct/settings.h"

struct Config {
  // The generator is seeded with 1 at the start; from try 1,000,000 on it is
  // reseeded with seed, seed + 1, ... every reseed_interval tries.
  int32_t seed = 1;
  int64_t reseed_interval = 1000000;
  // The search stops once the clock shows more than this many seconds at the
  // head of a try (0 or less: before the first try).
  double time_limit = 0;
  int64_t try_limit = 2000000000;
  // How each try builds its clique: the sample counts (set from the command
  // line) and the construction's tuning (construct/settings.h).
  Construction_settings construction;
  // More remaining vertices than this: the full reduction pass; otherwise
  // the queue-driven pass with the vertex upper bound.
  int64_t full_pass_threshold = 100000;
};

// The heuristic phase, on the process-wide graph store as the heuristic
// search has it today (one run per process): init(), then the search loop in
// rounds of tries, until a round brings no improvement after at least as
// many tries as came before it, or the time share runs out. Each
// improvement is followed by the search's reduction pass, so the store ends
// with only the vertices that can lie in a clique heavier than the best.
// Stall and try counts, not the clock, end the phase on small graphs, so a
// run is repeatable.
#include "tools/exact/heuristic_phase.h"

#include <climits>
#include <cstdlib>
#include <ctime>

#include "construct/workspace.h"
#include "driver/search.h"
#include "graph/graph.h"

namespace mwc_exact_tool {

Heuristic_result run_heuristic_phase(uint64_t seed, std::chrono::steady_clock::time_point until,
                                     const std::atomic<bool>& stop) {
  Heuristic_result h;
  if (graph.remaining_vertex.empty()) {
    h.proven = true;
    return h;
  }
  workspace.min_bms_count = 1;
  workspace.max_bms_count = 64;
  workspace.t = 2;
  search_state.size_threshold = 100000;
  srandom(unsigned(seed));
  init();
  const std::clock_t start = std::clock();
  int64_t round = 64, since_best = 0;
  for (;;) {
    const Weight before = graph.best_solution_weight;
    const char mark = search(start, INT32_MAX, int32_t(seed), round);
    h.tries += round;
    if (mark == 'x') {
      h.proven = true;
      break;
    }
    since_best = graph.best_solution_weight > before ? 0 : since_best + round;
    if (since_best >= 256 && since_best >= h.tries / 2) break;
    if (std::chrono::steady_clock::now() >= until || stop.load()) break;
    if (round < 4096) round *= 2;
  }
  h.weight = graph.best_solution_weight;
  h.clique = graph.best_solution;
  return h;
}

}  // namespace mwc_exact_tool

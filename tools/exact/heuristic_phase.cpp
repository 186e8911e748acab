// The heuristic phase: the search of one Solver, tried in rounds, until a
// round brings no improvement after at least as many tries as came before
// it, or the time share runs out. Each improvement is followed by the
// search's reduction pass, so the solver's graph ends with only the vertices
// that can lie in a clique heavier than the best. Stall and try counts, not
// the clock, end the phase on small graphs, so a run is repeatable.
#include "tools/exact/heuristic_phase.h"

namespace mwc_exact_tool {

Heuristic_result run_heuristic_phase(Solver& solver, std::chrono::steady_clock::time_point until,
                                     const std::atomic<bool>& stop) {
  Heuristic_result h;
  if (solver.graph.remaining_vertex.empty()) {
    h.proven = true;
    return h;
  }
  solver.begin();
  int64_t round = 64, since_best = 0;
  for (;;) {
    const Weight before = solver.best_solution_weight;
    char mark = 0;
    for (int64_t i = 0; i < round && mark == 0; ++i) mark = solver.step();
    h.tries += round;
    if (mark == 'x') {
      h.proven = true;
      break;
    }
    since_best = solver.best_solution_weight > before ? 0 : since_best + round;
    if (since_best >= 256 && since_best >= h.tries / 2) break;
    if (std::chrono::steady_clock::now() >= until || stop.load()) break;
    if (round < 4096) round *= 2;
  }
  h.weight = solver.best_solution_weight;
  h.clique = solver.best_solution;
  return h;
}

}  // namespace mwc_exact_tool

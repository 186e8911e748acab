// Search loop. Each try begins with one clock check; a construction or a
// reduction pass is never interrupted. The generator is reseeded with seed,
// seed + 1, ... whenever the try number reaches a multiple of the interval.
#include "solver/solver.h"

#include <algorithm>

#include "construct/construct.h"

Solver::Solver(const Config& c, Clock k) : config(c), clock(k) {}

namespace {

void keep_as_best(Solver& solver) {
  solver.best_solution.clear();
  for (Vertex v : solver.workspace.solution) solver.best_solution.push_back(solver.graph.input_number(v));
  solver.best_solution_weight = solver.workspace.solution_weight;
}

}  // namespace

void Solver::begin() {
  clock.start();
  init(workspace, graph, config.construction);
  size_reduction_work(reduction, graph.n);
  next_seed_ = config.seed;
  search.tries = 1;
}

char Solver::run() {
  begin();
  for (;;)
    if (const char mark = step()) return mark;
}

char Solver::step() {
  Search_state& s = search;
  if (clock.past(config.time_limit)) return 'h';
  if (stop && stop->load(std::memory_order_relaxed) != 0) return 'h';
  if (on_try) on_try(on_try_context, *this);
  // the weight to beat: the best clique's, or one known from elsewhere
  const Weight beat = best_solution_weight > known_weight ? best_solution_weight : known_weight;
  construct(graph, workspace, rng, beat);
  workspace.is_new_graph = false;
  bool reduce = s.better_since_reduction;
  if (workspace.solution_weight > beat) {
    keep_as_best(*this);
    s.best_solution_try = s.tries;
    s.best_solution_time = clock.seconds();
    reduce = true;
    if (on_improvement) on_improvement(on_improvement_context, *this);
  }
  if (reduce) {
    if (graph.remaining_vertex.size() <= uint64_t(config.full_pass_threshold))
      simplify_iterative(graph, reduction, std::max(best_solution_weight, known_weight));
    else
      simplify(graph, reduction, std::max(best_solution_weight, known_weight));
    ++s.reduction_passes;
    s.better_since_reduction = false;
    workspace.is_new_graph = true;
    if (graph.remaining_vertex.empty()) return 'x';
  }
  ++s.tries;
  if (s.tries > config.try_limit) return 'h';
  if (s.tries % config.reseed_interval == 0) {
    rng.seed_with(uint32_t(next_seed_));
    next_seed_ = int32_t(uint32_t(next_seed_) + 1);  // wraps instead of overflowing
  }
  return 0;
}

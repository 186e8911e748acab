// The whole exact run on a loaded graph; see pipeline.h.
//
// The heuristic phase is one Solver's search, tried in rounds, until a round
// brings no improvement after at least as many tries as came before it, or
// its time runs out. Each improvement is followed by the search's reduction
// pass, so the solver's graph ends with only the vertices that can lie in a
// clique heavier than the best. Stall and try counts, not the clock, end the
// phase on small graphs, so a run is repeatable.
#include "exact/pipeline.h"

#include <algorithm>

#include "exact/from_store.h"
#include "solver/solver.h"

namespace exact {

namespace {

struct Heuristic_result {
  Weight weight = 0;
  std::vector<int64_t> clique;  // input vertex numbers
  bool proven = false;          // the reductions emptied the graph
  int64_t tries = 0;
  std::string fault;            // a clique that failed its check
};

bool check_clique(const Graph& g, const std::vector<uint32_t>& clique, Weight weight, std::string& why);

// Every new best clique of the heuristic, checked in the graph before the
// reduction that follows it can delete its vertices.
void check_improvement(void* context, const Solver& solver) {
  std::string& fault = *static_cast<std::string*>(context);
  const std::vector<uint32_t> clique(solver.workspace.solution.begin(), solver.workspace.solution.end());
  std::string why;
  if (fault.empty() && !check_clique(solver.graph, clique, solver.workspace.solution_weight, why))
    fault = "the heuristic's clique fails its check: " + why;
}

Heuristic_result heuristic_phase(Solver& solver, std::chrono::steady_clock::time_point until,
                                 const std::atomic<bool>* stop) {
  Heuristic_result h;
  if (solver.graph.remaining_vertex.empty()) {
    h.proven = true;
    return h;
  }
  solver.on_improvement = check_improvement;
  solver.on_improvement_context = &h.fault;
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
    if (std::chrono::steady_clock::now() >= until || (stop && stop->load())) break;
    if (round < 4096) round *= 2;
  }
  h.weight = solver.best_solution_weight;
  h.clique = solver.best_solution;
  return h;
}

// Every pair of the clique (vertices of g) joined in g, weights adding up.
bool check_clique(const Graph& g, const std::vector<uint32_t>& clique, Weight weight, std::string& why) {
  Weight sum = 0;
  for (uint32_t v : clique) {
    sum += g.vertex_weight[v];
    for (uint32_t u : clique) {
      if (u == v) continue;
      const Vertex* l = g.list(v);
      if (std::find(l, l + g.adj_len[v], u) == l + g.adj_len[v]) {
        why = "vertices " + std::to_string(g.input_number(v)) + " and " + std::to_string(g.input_number(u)) +
              " are not adjacent";
        return false;
      }
    }
  }
  if (sum != weight) {
    why = "its weights add up to " + std::to_string(sum) + ", not " + std::to_string(weight);
    return false;
  }
  return true;
}

}  // namespace

Pipeline_result solve_graph(Graph graph, const Pipeline_options& options) {
  const auto started = std::chrono::steady_clock::now();
  Pipeline_result out;
  out.graph_vertices = graph.n;
  for (Vertex v = 1; v <= graph.n; ++v) out.graph_edges += graph.adj_len_loaded[v];
  out.graph_edges /= 2;

  // 1. Lower bound, and the graph reduced to what may hold a heavier clique.
  Config config;
  config.seed = int32_t(uint32_t(options.seed));
  config.time_limit = 1e300;  // the phase ends the search
  config.min_samples = 1;
  config.max_samples = 64;
  Solver solver(config, Clock(Clock::wall_time));
  solver.rng.seed_with(uint32_t(options.seed));
  solver.graph = std::move(graph);
  auto until = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(options.heuristic_seconds));
  if (options.deadline != std::chrono::steady_clock::time_point::max()) {
    const double left = std::chrono::duration<double>(options.deadline - started).count();
    until = std::min(until, started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(left * options.heuristic_share)));
  }
  const Heuristic_result h = options.stop && options.stop->load() ? Heuristic_result{}
                                                                  : heuristic_phase(solver, until, options.stop);
  out.heuristic_weight = h.weight;
  out.heuristic_tries = h.tries;
  if (!h.fault.empty()) {
    out.ok = false;
    out.error = h.fault;
    return out;
  }

  // 2. The exact search on the rest.
  const Store_csr csr = csr_from_store(solver.graph);
  Options o;
  o.threads = options.threads;
  o.deadline = options.deadline;
  o.stop = options.stop;
  o.lower_bound = h.weight;
  o.seed = options.seed;
  o.progress = options.progress;
  const Result r = solve(csr.graph, o);
  if (!r.ok) {
    out.ok = false;
    out.error = r.error;
    return out;
  }
  out.weight = r.weight;
  out.proven = r.proven;
  out.upper_bound = r.proven ? r.weight : r.upper_bound;
  out.threads = r.threads;
  out.kernel_vertices = r.kernel_vertices;
  out.kernel_edges = r.kernel_edges;
  out.nodes = r.nodes;

  // 3. The clique, checked against the graph: the exact search's in the
  // reduced graph (which keeps every edge between remaining vertices); the
  // heuristic's was checked when it was found.
  if (!r.clique.empty()) {
    std::vector<uint32_t> in_graph;
    for (uint32_t v : r.clique) {
      in_graph.push_back(csr.store_vertex[v]);
      out.clique.push_back(csr.input_vertex[v]);
    }
    std::string why;
    if (!check_clique(solver.graph, in_graph, r.weight, why)) {
      out.ok = false;
      out.error = "the clique found fails its check: " + why;
      return out;
    }
  } else {
    if (h.weight != r.weight) {
      out.ok = false;
      out.error = "no clique of weight " + std::to_string(r.weight);
      return out;
    }
    out.clique = h.clique;  // checked when it was found
  }
  std::sort(out.clique.begin(), out.clique.end());
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return out;
}

}  // namespace exact

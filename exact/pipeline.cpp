// The whole exact run on a loaded graph; see pipeline.h.
//
// First a greedy clique from the largest hubs (greedy_start.cpp) and a peel
// against it (from_store.cpp), which on large sparse graphs leaves a few
// per cent of the graph in a fraction of a second. When the rest has few
// enough list entries it becomes a store of its own and the heuristic phase
// runs on it; a larger rest goes to the exact search at once, whose
// subproblems of the dense core find the heavy cliques sooner than the
// heuristic's tries on a graph that size would.
//
// The heuristic phase runs a local search first (local/: on dense graphs
// its clique is far heavier than the tries'), then Solver searches in
// rounds of tries, each looking only for cliques heavier than the best so
// far (the greedy one or the local search's to begin with), and each improvement is followed by its reduction pass, so the
// first solver's graph shrinks to the vertices that can lie in a heavier
// clique. Once that remainder is small enough for every other thread to
// have a copy (threads x remainder within the size of the whole graph), the
// other threads search copies of it, each from a stream of its own, all
// sharing the best weight. A solver stops when a round brings it no
// improvement after at least as many tries as came before (and 256 tries),
// after about a thousand tries, or at the phase's time (asked before every
// try). After a local search that raised the best there are no tries (on
// the graphs of the exact and hard benchmark folders they never beat its
// clique; 64 of them were 3 % of a small proof). Then the first solver's graph is
// reduced against the best weight, and that is what the exact search gets.
// With one thread the phase is one search, and stall and try counts, not
// the clock, end it on small graphs, so a run is repeatable.
#include "exact/pipeline.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "exact/from_store.h"
#include "exact/greedy_start.h"
#include "graph/kernel.h"
#include "io/thread_start.h"
#include "local/local_search.h"
#include "solver/solver.h"

namespace exact {

namespace {

bool check_clique(const Graph& g, const std::vector<uint32_t>& clique, Weight weight, std::string& why);

// The best clique of all the phase's searches.
struct Shared_best {
  std::atomic<Weight> weight{0};
  std::mutex mutex;
  std::vector<int64_t> clique;  // input vertex numbers
  std::string fault;            // a clique that failed its check
  std::chrono::steady_clock::time_point started;  // of the run
  std::vector<Improvement> history;
  Progress* progress = nullptr;
};

// A new best clique (vertices of g, checked), under best.mutex.
void take_best(Shared_best& best, std::vector<int64_t>& input, Weight weight) {
  best.clique.swap(input);
  best.weight.store(weight);
  best.history.push_back(
      {std::chrono::duration<double>(std::chrono::steady_clock::now() - best.started).count(), weight});
  if (best.progress) best.progress->best.store(weight);
}

// Every new best clique of a search, checked in its graph before the
// reduction that follows it can delete its vertices, then offered.
void offer_improvement(void* context, const Solver& solver) {
  Shared_best& best = *static_cast<Shared_best*>(context);
  const std::vector<uint32_t> clique(solver.workspace.solution.begin(), solver.workspace.solution.end());
  std::string why;
  const bool valid = check_clique(solver.graph, clique, solver.workspace.solution_weight, why);
  // built whole before it replaces the best, so that memory running out
  // here leaves the best clique and its weight as they were
  std::vector<int64_t> input;
  for (Vertex v : solver.workspace.solution) input.push_back(solver.graph.input_number(v));
  std::lock_guard<std::mutex> lock(best.mutex);
  if (!valid) {
    if (best.fault.empty()) best.fault = "the heuristic's clique fails its check: " + why;
    return;
  }
  if (solver.workspace.solution_weight <= best.weight.load()) return;
  take_best(best, input, solver.workspace.solution_weight);
}

constexpr int64_t max_heuristic_tries = 1024;

// Rounds of tries until the search stalls (at least `stall` tries, and half
// of all, since its last heavier clique), empties its graph, or the time
// or the stop flag ends the phase; `after_round` is called after every
// round (to hand over). Returns the tries made.
template <class After_round>
int64_t search_rounds(Solver& solver, Shared_best& best, std::chrono::steady_clock::time_point until,
                      const std::atomic<bool>* stop, int64_t stall, After_round&& after_round) {
  int64_t tries = 0, round = 64, since_best = 0;
  for (;;) {
    const Weight before = solver.best_solution_weight;
    char mark = 0;
    int64_t i = 0;
    for (; i < round && mark == 0; ++i) {
      if ((i & 15) == 0) solver.known_weight = best.weight.load();
      // a try on a large graph can take milliseconds
      if ((stop && stop->load()) || (i > 0 && std::chrono::steady_clock::now() >= until)) break;
      mark = solver.step();
    }
    tries += i;
    if (mark == 'x') break;
    since_best = solver.best_solution_weight > before ? 0 : since_best + round;
    if (since_best >= stall && since_best >= tries / 2) break;
    if (std::chrono::steady_clock::now() >= until || (stop && stop->load())) break;
    after_round();
    if (round < 4096) round *= 2;
    // past about a thousand tries the exact search finds the rest sooner:
    // on the dense graphs each subproblem's greedy clique at its root does
    if (tries + round > max_heuristic_tries) break;
  }
  return tries;
}

uint64_t list_entries(const Graph& g) {
  uint64_t entries = 0;
  for (Vertex v : g.remaining_vertex.vertices) entries += g.adj_len[v];
  return entries;
}

// Deletes what cannot lie in a clique heavier than W, until nothing goes.
void reduce_to(Solver& solver, Weight W) {
  for (;;) {
    const size_t before = solver.graph.remaining_vertex.size();
    if (before <= uint64_t(solver.config.full_pass_threshold))
      simplify_iterative(solver.graph, solver.reduction, W);
    else
      simplify(solver.graph, solver.reduction, W);
    if (solver.graph.remaining_vertex.size() == before) return;
  }
}

// Whether reduce_to(solver, W) deletes anything: its first pass tests
// every vertex as below. A store loaded for reading only (a part kept by
// the peel has them already) gets the reverse positions that deletions need
// (a sort of every list: 2 % of a small proof) only when one is due.
bool reduces(Solver& solver, Weight W) {
  const Graph& g = solver.graph;
  const bool bounds = g.remaining_vertex.size() <= uint64_t(solver.config.full_pass_threshold);
  for (Vertex v : g.remaining_vertex.vertices) {
    if (g.vertex_weight[v] + g.vertex_neighbor_weight[v] <= W) return true;
    if (bounds && upper_bound(g, solver.reduction, v) <= W) return true;
  }
  return false;
}

// A bound on every clique once the graph is reduced (or peeled: the kept
// vertices, when given) against W: a heavier clique lies in what is left,
// and one through v weighs at most w(v) + nw(v).
Weight reduction_bound(const Graph& g, Weight W, const std::vector<uint8_t>& kept) {
  Weight bound = W;
  for (Vertex v : g.remaining_vertex.vertices)
    if (kept.empty() || kept[v]) bound = std::max(bound, g.vertex_weight[v] + g.vertex_neighbor_weight[v]);
  return bound;
}

struct Heuristic_result {
  Weight weight = 0;
  std::vector<int64_t> clique;  // input vertex numbers
  int64_t tries = 0;
  int64_t local_moves = 0;
  uint64_t local_found = 0;  // 1 when the local search raised the best
  std::string fault;
  std::vector<Improvement> history;
};

// Moves of the heuristic phase's local search between two looks at its
// best clique.
constexpr int64_t kPublishMoves = 2048;

// The local search on what the tries left of the graph, for at most `moves`
// moves or until `until`; a heavier clique than the phase's best is checked
// and taken. With no time limit the moves alone end it: a run repeats itself.
void local_phase(const Graph& g, Shared_best& best, uint32_t moves, uint32_t per_vertex, uint32_t tail, uint64_t seed,
                 std::chrono::steady_clock::time_point until, const std::atomic<bool>* stop, Heuristic_result& h) {
  if (moves == 0 || g.remaining_vertex.empty()) return;
  Local_limit limit;
  limit.moves = moves;
  if (until != std::chrono::steady_clock::time_point::max()) {
    limit.seconds = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
    if (limit.seconds <= 0) return;
  }
  // in slices, until the moves since its last clique heavier than the
  // phase's best are `tail` - 1 times those before it (or 4096 moves, 16
  // per vertex on a small graph, bring none): on an easy graph it ends soon
  // after its best clique. Three times the moves of the last one find on
  // every graph of the benchmark folders what four times did, in up to a
  // quarter fewer moves (twice: wdp-in101's phase ends at 64.3 M, not
  // 68.8 M). On a small graph, `per_vertex` moves per vertex at most
  // (but that floor): johnson16-2-4 has its best at 4,095 moves, and the
  // 12,000 more it took then were a tenth of its run.
  Local_search search(g, Local_settings(), seed);
  const Weight known = best.weight.load();
  const int64_t at_least = std::min<int64_t>(4096, 16 * int64_t(g.remaining_vertex.size()));
  const int64_t at_most = std::max<int64_t>(at_least, int64_t(per_vertex) * int64_t(g.remaining_vertex.size()));
  // each heavier clique checked and taken as soon as the slice that found
  // it ends, so that the run's best follows the search's as it goes
  bool failed = false;
  auto publish = [&] {
    if (failed || search.best_weight() <= best.weight.load()) return;
    const std::vector<uint32_t> clique(search.best().begin(), search.best().end());
    std::string why;
    if (!check_clique(g, clique, search.best_weight(), why)) {
      std::lock_guard<std::mutex> lock(best.mutex);
      if (best.fault.empty()) best.fault = "the local search's clique fails its check: " + why;
      failed = true;
      return;
    }
    std::vector<int64_t> input;
    for (Vertex v : clique) input.push_back(g.input_number(v));
    std::lock_guard<std::mutex> lock(best.mutex);
    if (search.best_weight() <= best.weight.load()) return;
    take_best(best, input, search.best_weight());
    h.local_found = 1;
  };
  for (;;) {
    const std::vector<Local_improvement>& history = search.history();
    const int64_t last = history.empty() || history.back().weight <= known ? 0 : history.back().moves;
    const int64_t until_moves = std::min<int64_t>({int64_t(moves), at_most, std::max<int64_t>(int64_t(std::max(tail, 1u)) * last, at_least)});
    if (search.moves() >= until_moves) break;
    Local_limit slice = limit;
    slice.moves = std::min<int64_t>(until_moves, search.moves() + kPublishMoves);
    const Local_stop why = search.run(slice, stop);
    publish();
    if (why != Local_stop::limit || failed) break;
    if (limit.seconds >= 0 && search.seconds() >= limit.seconds) break;
  }
  h.local_moves = search.moves();
}

Heuristic_result heuristic_phase(Solver& main, const Heuristic_result& first, int threads, uint64_t seed,
                                 std::chrono::steady_clock::time_point until, const std::atomic<bool>* stop,
                                 const Settings& settings, std::chrono::steady_clock::time_point started,
                                 Progress* progress) {
  Heuristic_result h = first;
  if (main.graph.remaining_vertex.empty()) return h;
  Shared_best best;
  best.started = started;
  best.history = first.history;
  best.progress = progress;
  main.on_improvement = offer_improvement;
  main.on_improvement_context = &best;
  main.begin();
  main.known_weight = first.weight;
  best.weight.store(first.weight);
  best.clique = first.clique;
  const uint64_t whole = main.graph.adj.size();
  Start_gate gate;
  std::vector<std::thread> helpers;
  std::vector<int64_t> helper_tries(size_t(std::max(threads - 1, 0)), 0);
  int64_t stall = 256;  // tries in a row without a heavier clique that end a search
  // The helpers only help: one whose thread, copy or workspace cannot be
  // had is left out, and one that runs out of memory ends its search (its
  // improvements so far stand, each offered whole).
  auto hand_over = [&] {
    if (!helpers.empty() || threads <= 1) return;
    if (uint64_t(threads - 1) * list_entries(main.graph) > whole) return;
    try {
      const Graph kernel = extract_kernel(main.graph);
      helpers.reserve(size_t(threads - 1));
      for (int i = 1; i < threads && room_for_a_thread(); ++i) {
        helpers.emplace_back([&, i, copy = kernel]() mutable {
          gate.enter();
          try {
            Config config = main.config;
            config.seed = int32_t(uint32_t(seed + uint64_t(i)));
            Solver solver(config, Clock(Clock::wall_time));
            solver.rng.seed_with(uint32_t(seed + uint64_t(i)));
            solver.graph = std::move(copy);
            solver.on_improvement = offer_improvement;
            solver.on_improvement_context = &best;
            solver.begin();
            helper_tries[size_t(i - 1)] = search_rounds(solver, best, until, stop, stall, [] {});
          } catch (const std::bad_alloc&) {
          } catch (const std::length_error&) {
          }
        });
      }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const std::system_error&) {
    }
    gate.wait_for(int(helpers.size()));
    gate.open();
  };
  // The helpers end by their own counts or the phase's time; whatever this
  // thread throws waits for them.
  try {
    // the local search first: on dense graphs its clique is far heavier,
    // and the tries then look only for heavier ones still
    if (settings.local_search && !(stop && stop->load()))
      local_phase(main.graph, best, settings.local_heuristic_moves, settings.local_heuristic_per_vertex,
                  settings.local_heuristic_tail, seed, until, stop, h);
    // after a local search that raised the best, the tries rarely beat
    // it, and on a small graph they cost more than they save
    stall = h.local_found ? int64_t(settings.tries_after_local) : 256;
    if (stall > 0) {
      // the tries delete from the store they work on
      main.graph.add_reverse_positions();
      h.tries = search_rounds(main, best, until, stop, stall, hand_over);
    }
  } catch (...) {
    for (std::thread& t : helpers) t.join();
    throw;
  }
  for (std::thread& t : helpers) t.join();
  for (int64_t t : helper_tries) h.tries += t;
  h.weight = best.weight.load();
  h.clique = best.clique;
  h.fault = best.fault;
  h.history = best.history;
  if (h.weight > main.best_solution_weight && reduces(main, h.weight)) {
    main.graph.add_reverse_positions();
    reduce_to(main, h.weight);
  }
  return h;
}

// Every pair of the clique (vertices of g) joined in g, weights adding up:
// each member's list marks its neighbors, which must hold the others.
bool check_clique(const Graph& g, const std::vector<uint32_t>& clique, Weight weight, std::string& why) {
  Weight sum = 0;
  std::vector<uint32_t> mark(size_t(g.n) + 1, 0);
  uint32_t now = 0;
  for (uint32_t v : clique) {
    if (v == 0 || v > g.n) {
      why = "vertex " + std::to_string(v) + " is not in the graph";
      return false;
    }
    sum += g.vertex_weight[v];
    ++now;
    for (const Vertex* p = g.list(v), *end = p + g.adj_len[v]; p != end; ++p) mark[*p] = now;
    for (uint32_t u : clique) {
      if (u == v || mark[u] == now) continue;
      why = "vertices " + std::to_string(g.input_number(v)) + " and " + std::to_string(g.input_number(u)) +
            " are not adjacent";
      return false;
    }
  }
  if (sum != weight) {
    why = "its weights add up to " + std::to_string(sum) + ", not " + std::to_string(weight);
    return false;
  }
  return true;
}

Pipeline_result run_pipeline(Graph graph, const Pipeline_options& options) {
  const auto started = std::chrono::steady_clock::now();
  Pipeline_result out;
  out.graph_vertices = graph.n;
  for (Vertex v = 1; v <= graph.n; ++v) out.graph_edges += graph.adj_len_loaded[v];
  out.graph_edges /= 2;

  // 1. Lower bound, and the graph reduced to what may hold a heavier clique.
  Config config;
  config.seed = int32_t(uint32_t(options.seed));
  config.time_limit = 1e300;  // the phase ends the search
  config.construction = options.heuristic;
  Solver solver(config, Clock(Clock::wall_time));
  solver.rng.seed_with(uint32_t(options.seed));
  solver.graph = std::move(graph);
  const int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
  // One thread without a deadline: the phase ends by its counts alone, so
  // the run is repeatable on any graph.
  auto until = threads == 1 ? std::chrono::steady_clock::time_point::max()
                            : deadline_after(started, options.heuristic_seconds);
  if (options.deadline != std::chrono::steady_clock::time_point::max()) {
    const double left = std::chrono::duration<double>(options.deadline - started).count();
    until = std::min(until, deadline_after(started, left * options.heuristic_share));
  }
  // A first clique by degree, and the graph peeled against it. A large rest
  // goes to the exact search at once: the exact search's subproblems hold
  // its heavy cliques, and on a graph that size the heuristic phase's tries
  // are slow and rarely beat the greedy clique.
  Heuristic_result first;
  Peel peel;
  bool search_phase = true;
  {
    std::vector<Vertex> start;
    Weight weight = 0;
    if (options.first.given) {
      weight = options.first.weight;  // checked by the caller
    } else {
      weight = greedy_start(solver.graph, options.greedy_starts, start);
      std::string why;
      if (!check_clique(solver.graph, start, weight, why)) {
        out.ok = false;
        out.error = "the first greedy clique fails its check: " + why;
        return out;
      }
    }
    if (weight > 0) {
      first.weight = weight;
      if (options.first.given)
        first.clique = options.first.clique;
      else
        for (Vertex v : start) first.clique.push_back(solver.graph.input_number(v));
      first.history.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), weight});
      if (options.progress) options.progress->best.store(weight);
      peel = peel_store(solver.graph, weight);
      const bool all_kept = peel.vertices == solver.graph.remaining_vertex.size();
      if (all_kept && !options.first.part) {
        peel = Peel();  // nothing peeled: the search works on the graph itself
      } else if (peel.entries <= options.heuristic_max_entries) {
        if (!all_kept) solver.graph = store_part(solver.graph, peel);
        peel = Peel();
      } else {
        search_phase = false;
      }
    }
  }
  const bool heuristic = !(options.stop && options.stop->load()) && search_phase;
  const Heuristic_result h = heuristic ? heuristic_phase(solver, first, threads, options.seed, until, options.stop,
                                                         options.settings, started, options.progress)
                                       : first;
  out.heuristic_weight = h.weight;
  out.heuristic_tries = h.tries;
  out.local_moves = h.local_moves;
  out.local_found = h.local_found;
  out.history = h.history;
  if (!h.fault.empty()) {
    out.ok = false;
    out.error = h.fault;
    return out;
  }

  // Stopped already: the heuristic's clique, and the bound the reductions
  // give, without building the exact search's graph.
  if ((options.stop && options.stop->load()) || std::chrono::steady_clock::now() >= options.deadline) {
    out.weight = h.weight;
    out.clique = h.clique;
    std::sort(out.clique.begin(), out.clique.end());
    out.upper_bound = reduction_bound(solver.graph, h.weight, peel.kept);
    out.proven = out.upper_bound == h.weight;
    out.threads = threads;
    out.kernel_vertices = peel.kept.empty() ? uint32_t(solver.graph.remaining_vertex.size()) : peel.vertices;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
  }

  // 2. The exact search on the rest.
  Store_csr csr = csr_from_store(solver.graph, peel.kept.empty() ? nullptr : &peel.kept);
  const Options o = search_options(options, h.weight);
  const double exact_started = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const Result r = solve(std::move(csr.graph), o);
  if (!take_search_result(r, r.proven ? r.weight : reduction_bound(solver.graph, r.weight, peel.kept), exact_started,
                          out))
    return out;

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

}  // namespace

std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point from, double seconds) {
  using Clock = std::chrono::steady_clock;
  assert(seconds == seconds);
  if (seconds <= 0) return from;
  // In ticks, as a double: a product too large for the clock's integer
  // (1e10 seconds in nanoseconds overflows it) means no limit. A double
  // below the ticks left (rounded) is at most the ticks left, so the sum
  // below cannot overflow.
  const double ticks = seconds * double(Clock::period::den) / double(Clock::period::num);
  const Clock::rep left = (Clock::time_point::max() - from).count();
  if (!(ticks < double(left))) return Clock::time_point::max();
  return from + Clock::duration(Clock::rep(ticks));
}

// Memory that runs out anywhere in the run (the exact search reports its
// own) is the error of the run.
Options search_options(const Pipeline_options& options, Weight lower_bound) {
  Options o;
  o.threads = options.threads;
  o.deadline = options.deadline;
  o.stop = options.stop;
  o.lower_bound = lower_bound;
  o.settings = options.settings;
  o.progress = options.progress;
  o.seed = options.seed;
  return o;
}

bool take_search_result(const Result& r, Weight bound, double exact_started, Pipeline_result& out) {
  if (!r.ok) {
    out.ok = false;
    out.out_of_memory = r.out_of_memory;
    out.error = r.error;
    return false;
  }
  out.weight = r.weight;
  out.proven = r.proven;
  out.upper_bound = r.proven ? r.weight : std::min(r.upper_bound, bound);
  if (out.upper_bound == out.weight) out.proven = true;
  out.threads = r.threads;
  out.kernel_vertices = r.kernel_vertices;
  out.kernel_edges = r.kernel_edges;
  out.nodes = r.nodes;
  out.local_moves += r.local_moves;
  out.local_found += r.local_found;
  for (const Improvement& i : r.history)
    if (out.history.empty() || i.weight > out.history.back().weight)
      out.history.push_back({exact_started + i.seconds, i.weight});
  return true;
}

Pipeline_result solve_graph(Graph graph, const Pipeline_options& options) {
  try {
    return run_pipeline(std::move(graph), options);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // a size beyond any allocation
  }
  Pipeline_result out;
  out.ok = false;
  out.out_of_memory = true;
  out.error = "out of memory";
  return out;
}

}  // namespace exact

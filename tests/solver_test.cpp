// The search as a value: two solvers in one process, each in a thread of its
// own, give what two runs of the program give.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "graph/kernel.h"
#include "graph/reader.h"
#include "solver/solver.h"
#include "tests/test_util.h"

namespace {

struct Run_case {
  std::string graph, seed;
  int64_t tries;
};

Config config_of(const Run_case& c) {
  Config config;
  config.seed = std::stoi(c.seed);
  config.time_limit = 1000000;
  config.construction.min_samples = 1;
  config.construction.max_samples = 64;
  config.try_limit = c.tries;
  return config;
}

// The run report (time masked) and the clique line, as the program writes them.
std::string outcome(const Solver& s, char mark, const std::string& seed) {
  std::ostringstream out;
  out << seed << ' ' << s.best_solution_weight << " * " << s.search.best_solution_try << ' ' << mark << ' '
      << s.search.tries << ' ' << s.search.reduction_passes << '\n';
  std::vector<int64_t> clique = s.best_solution;
  std::sort(clique.begin(), clique.end());
  for (int64_t v : clique) out << v << ' ';
  return out.str();
}

std::string program_outcome(const Run_output& r) {
  const std::string masked = mask_time(r.out);
  const std::string report = masked.substr(0, masked.find('\n') + 1);
  const size_t last = masked.rfind('\n', masked.size() - 2);
  return report + masked.substr(last + 1, masked.size() - last - 2);
}

TEST(Solver, TwoSolversInTwoThreadsAsTwoProcesses) {
  // one run crosses a reseeding of its generator
  const Run_case cases[] = {{"golden/g2.txt", "3", 1000001}, {"facebook.txt", "7", 3000}};
  std::string in_threads[2];
  char marks[2] = {0, 0};
  std::vector<std::thread> threads;
  std::unique_ptr<Solver> solvers[2];
  for (int i = 0; i < 2; ++i) {
    solvers[i].reset(new Solver(config_of(cases[i])));
    ASSERT_EQ(load_graph(data_path(cases[i].graph), solvers[i]->graph).status, Load_status::ok);
  }
  for (int i = 0; i < 2; ++i) threads.emplace_back([&, i] { marks[i] = solvers[i]->run(); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].graph);
    in_threads[i] = outcome(*solvers[i], marks[i], cases[i].seed);
    // the program with the same try limit, in a process of its own
    const Run_output r = run_in_process({data_path(cases[i].graph), cases[i].seed, "1000000", "1", "64"},
                                        cases[i].tries);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(in_threads[i], program_outcome(r));
  }
}

// A kernel taken from a solver's graph is a graph of its own: the solver
// goes on, and a search on the kernel finds the same optimum.
TEST(Solver, KernelLeavesTheSolverValid) {
  Config config;
  config.time_limit = 1000000;
  config.construction.min_samples = 1;
  config.construction.max_samples = 64;
  config.try_limit = 50;
  Solver solver(config);
  ASSERT_EQ(load_graph(data_path("facebook.txt"), solver.graph).status, Load_status::ok);
  solver.begin();
  while (solver.step() == 0) {
  }
  const Graph kernel = extract_kernel(solver.graph);
  EXPECT_LT(kernel.n, solver.graph.n);
  const Weight found = solver.best_solution_weight;

  Config more = config;
  more.try_limit = 3000;
  Solver on_kernel(more);
  on_kernel.graph = kernel;
  on_kernel.run();
  EXPECT_EQ(on_kernel.best_solution_weight, 7656);  // the proven optimum of the graph
  for (int64_t v : on_kernel.best_solution) EXPECT_TRUE(v >= 1 && v <= 4039);
  // the first solver still runs, and only improves
  solver.config.try_limit = 3000;
  while (solver.step() == 0) {
  }
  EXPECT_GE(solver.best_solution_weight, found);
}

// The construction's tuning settings change how a clique is built, never
// which: each technique switched off or used everywhere, the same tries give
// the same cliques and the same run.
TEST(Solver, TuningSettingsKeepTheRun) {
  using S = Construction_settings;
  const struct {
    const char* name;
    void (*change)(S&);
  } variants[] = {
      {"no rows", [](S& s) { s.row_max_vertices = 0; }},
      {"rows always", [](S& s) { s.row_max_vertices = UINT32_MAX, s.row_min_density = 0; }},
      {"no hub rows", [](S& s) { s.hub_row_budget = 0; }},
      {"hub rows for all", [](S& s) { s.hub_row_min_degree = 0, s.hub_row_budget = 64; }},
      {"branches always", [](S& s) { s.branch_free_max_vertices = 0; }},
      {"branch-free always", [](S& s) { s.branch_free_max_vertices = UINT32_MAX; }},
      {"forward lists at once", [](S& s) { s.forward_list_budget = 0; }},
      {"forward lists never", [](S& s) { s.forward_list_budget = 1e6; }},
  };
  // sparse, dense (rows by default), repeated neighbors, high degrees
  const Run_case cases[] = {{"facebook.txt", "7", 3000},
                            {"exact/brock200_4.txt", "2", 3000},
                            {"golden/g3.txt", "9", 2000},
                            {"bio-yeast.txt", "1", 2000}};
  for (const Run_case& c : cases) {
    SCOPED_TRACE(c.graph);
    Graph loaded;
    ASSERT_EQ(load_graph(data_path(c.graph), loaded).status, Load_status::ok);
    auto run_with = [&](const Config& config) {
      Solver solver(config);
      solver.graph = loaded;
      const char mark = solver.run();
      return outcome(solver, mark, c.seed);
    };
    const std::string expected = run_with(config_of(c));
    for (const auto& v : variants) {
      SCOPED_TRACE(v.name);
      Config config = config_of(c);
      v.change(config.construction);
      EXPECT_EQ(run_with(config), expected);
    }
  }
}

}  // namespace

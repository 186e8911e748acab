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
  config.min_samples = 1;
  config.max_samples = 64;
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
  config.min_samples = 1;
  config.max_samples = 64;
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

}  // namespace

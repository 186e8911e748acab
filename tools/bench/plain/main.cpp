// mwc-plain GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES [TRY_LIMIT]:
// the search as first designed, without the speed work; the benchmarks'
// and the differential tests' reference. The optional sixth argument,
// which only this program takes, lowers the limit of 2000000000 tries.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "state.h"

namespace {

// Alternates between building a clique and shrinking the graph until a limit is reached or no
// vertex is left. Each improvement raises the weight that a vertex must be able to beat, so it
// triggers a reduction, after which construct is told to drop its cached data. main reads the
// arguments, builds the graph, runs the search, prints one result line and has the result
// verified.
long tries = 0, best_solution_try = 0, simp_count = 0;
double best_solution_time = 0;
bool better_since_simp = true;
uint64_t size_threshold = 100000;

void update_best_solution() {
  best_solution.clear();
  for (Vertex v : solution) best_solution.push_back(linear_vertice_map[v] != 0 ? linear_vertice_map[v] : v);
}

// Returns the mark for the result line: " h" when time or tries ran out, " x" when the reductions
// deleted every vertex, so that none could belong to a heavier clique.
const char* search(clock_t start, int time_limit, int seed, long try_limit) {
  tries = 1;
  for (;;) {
    if (double(clock() - start) / 1000000.0 > double(time_limit)) return " h";
    construct();
    is_new_graph = false;
    // True until the first reduction, so the first try is followed by one even without an
    // improvement.
    bool reduce = better_since_simp;
    if (solution_weight > best_solution_weight) {
      update_best_solution();
      best_solution_weight = solution_weight;
      best_solution_try = tries;
      best_solution_time = double(clock() - start) / 1000000.0;
      reduce = true;
    }
    if (reduce) {
      // The iterated pass computes the tighter but costlier upper_bound; larger graphs get the
      // neighbor-sum test alone.
      if (remaining_vertex.size() <= size_threshold)
        simplify_iterative();
      else
        simplify();
      ++simp_count;
      better_since_simp = false;
      is_new_graph = true;
      if (remaining_vertex.empty()) return " x";
    }
    ++tries;
    // The counter is already advanced, so a limit of 10 runs ten tries and reports 11.
    if (tries > try_limit) return " h";
    if (tries % 1000000 == 0) {
      srandom(unsigned(seed));
      // Adding as unsigned avoids signed overflow at the largest seed.
      seed = int(unsigned(seed) + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: mwc-plain GRAPH_FILE SEED TIME_LIMIT MIN_SAMPLES MAX_SAMPLES [TRY_LIMIT]" << std::endl;
    return 2;
  }
  srandom(1);
  int seed = 0, time_limit = 0;
  long try_limit = 2000000000;
  std::sscanf(argv[2], "%d", &seed);
  std::sscanf(argv[3], "%d", &time_limit);
  std::sscanf(argv[4], "%ld", &min_bms_count);
  std::sscanf(argv[5], "%ld", &max_bms_count);
  if (argc > 6) std::sscanf(argv[6], "%ld", &try_limit);
  std::cout << seed << ' ';
  t = 2;
  size_threshold = 100000;
  if (!build(argv[1])) {
    std::cout << "in_file error" << std::endl;
    return 1;
  }
  // Started after build, so reading the file does not count against the time limit.
  const clock_t start = clock();
  init();
  const char* mark = search(start, time_limit, seed, try_limit);
  std::cout << best_solution_weight << ' ' << best_solution_time << ' ' << best_solution_try << mark << ' ' << tries
            << ' ' << simp_count << std::endl;
  // Reductions have cut the lists in memory, so the check is given the file name.
  if (!verify_simple(argv[1])) {
    std::cout << "in_file error" << std::endl;
    return 1;
  }
  output_best_solution();
  return 0;
}

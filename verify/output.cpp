// Solution output: the best clique's weight, then its vertices ascending,
// each followed by one blank.
#include <algorithm>
#include <iostream>

#include "graph/graph.h"
#include "verify/verify.h"

void output_best_solution() {
  std::cout << "the best found clique has weight " << graph.best_solution_weight << std::endl;
  std::sort(graph.best_solution.begin(), graph.best_solution.end());
  for (int64_t v : graph.best_solution) std::cout << v << ' ';
  std::cout << std::endl;
}

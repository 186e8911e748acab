// Search loop. Each try begins with one processor-time check; a construction
// or a reduction pass is never interrupted. The generator is reseeded with
// seed, seed + 1, ... whenever the try number reaches a multiple of 1000000.
#include "driver/search.h"

#include <cstdlib>

#include "construct/construct.h"
#include "construct/workspace.h"
#include "driver/progress.h"
#include "graph/graph.h"
#include "reduce/reduce.h"

Search_state search_state;

namespace {
double seconds_since(std::clock_t start) { return double(std::clock() - start) / 1000000.0; }
}  // namespace

void update_best_solution() {
  graph.best_solution.clear();
  for (Vertex v : graph.solution) {
    const int64_t input = graph.linear_vertice_map[v];
    graph.best_solution.push_back(input != 0 ? input : int64_t(v));
  }
}

char search(std::clock_t start, int32_t time_limit, int32_t seed, int64_t try_limit,
            const std::atomic<int>* stop) {
  Search_state& s = search_state;
  s.tries = 1;
  for (;;) {
    if (seconds_since(start) > double(time_limit)) return 'h';
    if (stop && stop->load(std::memory_order_relaxed) != 0) return 'h';
    if (progress.enabled) progress_try(s.tries);
    construct();
    workspace.is_new_graph = false;
    bool reduce = s.better_since_simp;
    if (graph.solution_weight > graph.best_solution_weight) {
      update_best_solution();
      graph.best_solution_weight = graph.solution_weight;
      s.best_solution_try = s.tries;
      s.best_solution_time = seconds_since(start);
      reduce = true;
    }
    if (reduce) {
      if (graph.remaining_vertex.size() <= uint64_t(s.size_threshold))
        simplify_iterative();
      else
        simplify();
      ++s.simp_count;
      s.better_since_simp = false;
      workspace.is_new_graph = true;
      if (graph.remaining_vertex.empty()) return 'x';
    }
    ++s.tries;
    if (s.tries > try_limit) return 'h';
    if (s.tries % 1000000 == 0) {
      srandom(unsigned(seed));
      seed = int32_t(uint32_t(seed) + 1);  // wraps instead of overflowing
    }
  }
}

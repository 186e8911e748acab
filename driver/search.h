// Search loop: tries constructions under the time and try limits, keeps the
// best clique, and reduces the graph after every improvement.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

struct Search_state {
  int64_t tries = 0;
  int64_t best_solution_try = 0;
  double best_solution_time = 0;
  int64_t simp_count = 0;
  bool better_since_simp = true;
  int64_t size_threshold = 100000;
};

extern Search_state search_state;

constexpr int64_t kTryLimit = 2000000000;

// Returns the stop mark: 'x' when a reduction emptied the graph, 'h' at the
// time or try limit, or when *stop is set (checked with the time, at the head
// of every try; null: never).
char search(std::clock_t start, int32_t time_limit, int32_t seed, int64_t try_limit,
            const std::atomic<int>* stop = nullptr);

// Copies graph.solution into graph.best_solution in input vertex numbers.
void update_best_solution();

// The result of mwc-exact as text or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mwc_exact_tool {

struct Report {
  int64_t weight = 0;
  std::vector<int64_t> clique;  // input vertex numbers, ascending
  bool proven = false;
  int64_t upper_bound = 0;
  double seconds = 0;
  int threads = 1;
  uint64_t graph_vertices = 0, graph_edges = 0;    // as loaded
  uint64_t kernel_vertices = 0, kernel_edges = 0;  // handed to the branch and bound
  uint64_t nodes = 0;
  int64_t heuristic_weight = 0;
  int64_t heuristic_tries = 0;
};

// "optimum W" or "best W, upper bound U", then the clique's vertices.
std::string format_text(const Report& r);
// One JSON object on one line.
std::string format_json(const Report& r);

}  // namespace mwc_exact_tool

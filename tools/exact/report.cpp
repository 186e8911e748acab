// Text and JSON forms of mwc-exact's result.
#include "tools/exact/report.h"

#include <cstdio>

namespace mwc_exact_tool {

namespace {

// Puts sep only between entries, so {3, 7} with "," gives "3,7" and an empty clique gives an empty
// string.
std::string vertices(const std::vector<int64_t>& clique, const char* sep) {
  std::string s;
  for (size_t i = 0; i < clique.size(); ++i) {
    if (i) s += sep;
    s += std::to_string(clique[i]);
  }
  return s;
}

}  // namespace

// The result takes two lines even for an empty clique, whose second line is blank; the upper bound
// appears only when the weight is unproven.
std::string format_text(const exact::Pipeline_result& r) {
  std::string s = r.proven ? "optimum " + std::to_string(r.weight)
                           : "best " + std::to_string(r.weight) + ", upper bound " + std::to_string(r.upper_bound);
  return s + "\n" + vertices(r.clique, " ") + "\n";
}

std::string format_json(const exact::Pipeline_result& r, double run_seconds) {
  // Room for 24 characters before the point, then the point, six decimals and the terminating NUL.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", run_seconds);
  std::string s = "{\"weight\":" + std::to_string(r.weight);
  s += ",\"clique\":[" + vertices(r.clique, ",") + "]";
  // One side must be a std::string, since + cannot join two C strings.
  s += std::string(",\"proven\":") + (r.proven ? "true" : "false");
  s += ",\"upper_bound\":" + std::to_string(r.upper_bound);
  s += std::string(",\"seconds\":") + seconds;
  s += ",\"threads\":" + std::to_string(r.threads);
  s += ",\"vertices\":" + std::to_string(r.graph_vertices);
  s += ",\"edges\":" + std::to_string(r.graph_edges);
  s += ",\"kernel_vertices\":" + std::to_string(r.kernel_vertices);
  s += ",\"kernel_edges\":" + std::to_string(r.kernel_edges);
  s += ",\"branch_nodes\":" + std::to_string(r.nodes);
  s += ",\"heuristic_weight\":" + std::to_string(r.heuristic_weight);
  s += ",\"heuristic_tries\":" + std::to_string(r.heuristic_tries);
  s += ",\"local_moves\":" + std::to_string(r.local_moves);
  s += ",\"local_found\":" + std::to_string(r.local_found);
  s += ",\"history\":[";
  for (size_t i = 0; i < r.history.size(); ++i) {
    // Reusing the buffer is fine here because the run's time was already copied into s. Two
    // entries come out as [[0.500000,12],[1.250000,15]].
    std::snprintf(seconds, sizeof seconds, "%.6f", r.history[i].seconds);
    s += std::string(i ? ",[" : "[") + seconds + "," + std::to_string(r.history[i].weight) + "]";
  }
  s += "]";
  return s + "}\n";
}

}  // namespace mwc_exact_tool

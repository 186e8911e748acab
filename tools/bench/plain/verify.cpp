// mwc-plain, verification and output: the file read again into tables of
// its own, every pair of the clique looked up by a scan of a list.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "state.h"

// Recomputes the weight of the global best_solution from the file, then tests its pairs, stopping
// at the first mismatch. The verdict is only printed: a failed check also returns true. Printing
// the solution is separate and reorders that same vector.
bool verify_simple(std::string file_name) {
  std::cout << "verifying..." << std::endl;
  std::ifstream in(file_name);
  if (!in.is_open()) return false;
  std::string line, p, format, tag;
  long n = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    p.clear();
    words >> p >> format >> n;
    if (p == "p") break;
  }
  if (n < 0) n = 0;
  std::vector<Weight> weight(n + 1, 0);
  for (long i = 0; i < n; ++i) {
    long v, w;
    // A line that does not parse leaves the stream failed, so the edge loop below then reads
    // nothing either.
    if (!(in >> tag >> v >> w)) break;
    if (v >= 0 && v <= n) weight[v] = w;
  }
  Weight sum = 0;
  for (Vertex v : best_solution) sum += weight[v];
  if (sum != best_solution_weight) {
    std::cout << "wrong weight!" << std::endl;
    return true;
  }
  std::vector<std::vector<Vertex>> adjacency(n + 1);
  long u, v;
  while (in >> tag >> u >> v) {
    if (u < 0 || u > n || v < 0 || v > n || u == v) continue;
    adjacency[u].push_back(v);
    // Stored both ways, so the pair scan may look from either end.
    adjacency[v].push_back(u);
  }
  in.close();
  // Each unordered pair is tested once: 4 vertices give 6 scans, and 0 or 1 vertex gives none.
  for (size_t i = 0; i < best_solution.size(); ++i)
    for (size_t j = i + 1; j < best_solution.size(); ++j) {
      const std::vector<Vertex>& l = adjacency[best_solution[i]];
      if (std::find(l.begin(), l.end(), best_solution[j]) == l.end()) {
        std::cerr << "wrong anser: " << best_solution[i] << " is not neighbor of " << best_solution[j] << "!"
                  << std::endl;
        return true;
      }
    }
  std::cout << "solution verified." << std::endl;
  return true;
}

void output_best_solution() {
  std::cout << "the best found clique has weight " << best_solution_weight << std::endl;
  // Sorts the global in place, so the ascending order outlasts this call.
  std::sort(best_solution.begin(), best_solution.end());
  for (Vertex v : best_solution) std::cout << v << ' ';
  std::cout << std::endl;
}

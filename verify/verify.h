// Verification of the best clique against the graph file itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/graph.h"

struct Verdict {
  enum Kind { verified, wrong_weight, not_adjacent, cannot_check };
  Kind kind = verified;
  int64_t u = 0, v = 0;      // not_adjacent: the first pair, in clique order
  std::string reason;        // cannot_check: why
  bool cannot_open = false;  // cannot_check because the file would not open
};

// Reads the graph file again into tables of its own and checks that the
// weights of `clique` (input vertex numbers) add up to `weight` and that
// every two of its vertices are joined by an edge of the file.
Verdict verify_simple(const std::string& path, const std::vector<int64_t>& clique, Weight weight);

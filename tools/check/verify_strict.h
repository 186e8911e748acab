// Strict verifier, mwc-check's: checks a claimed clique and its weight
// against the graph file, reading the edges from the file itself and the
// weights from the loaded graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/graph.h"

// Position of value in the ascending list, or the list's length when it is
// not there. Probes the middle (lo + hi) / 2 of the half-open range [lo, hi),
// so with repeated entries the position found is the first one probed.
size_t binary_search(const std::vector<int64_t>& sorted, int64_t value);

struct Strict_verdict {
  enum Kind { passed, failed, cannot_open, out_of_memory };
  Kind kind = passed;
  // failed: the "wrong answer: ..." report, one or more lines each ending in
  // a line break, for standard error
  std::string report;
  Weight weight = 0;  // passed: the clique's weight
};

// Sorts `clique` ascending in place and checks it as a clique of the file's
// edges, then its weight (vertex_weight of `graph` summed) against
// claimed_weight (not when check_weight is false: a claim without a
// weight; the verdict's weight is the clique's either way). The edges are read as the graph reader places them:
// lines are skipped up to the problem line (the first whose first token is
// "p"), then the N vertex groups of three tokens it announces; from there
// the edges start at the first line whose first token is "e" (its next two
// tokens; the rest of that line is ignored), then come as three-token groups
// (tag not examined) until a group cannot be read. A clique vertex outside
// 1..n of the graph fails before the file is read. Prints nothing: the
// caller writes "solution verified." for passed, the report for failed, and
// chooses what to say for a file that cannot be opened or a check that ran
// out of memory.
Strict_verdict verify_strict(const std::string& path, const Graph& graph, std::vector<int64_t>& clique,
                             Weight claimed_weight, bool check_weight = true);

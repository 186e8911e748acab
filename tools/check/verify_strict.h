// Strict verifier: checks a claimed clique and its weight against the graph
// file, reading the edges from the file itself and the weights from the
// loaded graph.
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

// Writes "verifying..." on standard output, sorts `clique` ascending in
// place and checks it as a clique of the file's edges, then its weight
// (vertex_weight of `graph` summed) against claimed_weight. The edges are read
// from the first line whose first token is "e" (its next two tokens; the
// rest of that line is ignored), then as three-token groups (tag not
// examined) until a group cannot be read; everything before that line is
// skipped. Verdicts: "solution verified." on standard output and true, or a
// "wrong answer: ..." report on standard error and false. A clique vertex
// outside 1..n of the graph store fails before the file is read; a file that
// cannot be opened gives "in_file error" on standard output and false (a
// caller that must stop there exits with status 1).
bool verify(const std::string& path, const Graph& graph, std::vector<int64_t>& clique, Weight claimed_weight);

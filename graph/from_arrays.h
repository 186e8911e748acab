// The graph store built from arrays in memory rather than from a file: for
// callers that hold a graph already (the Python package, tests). The same
// rules as the graph file reader: vertex numbers in range, weights 0..2^61,
// sums that the search forms within kMaxWeightSum, loops left out, repeated
// edges kept as repeated entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graph/graph.h"

struct From_arrays_report {
  std::string error;       // one line, empty when the graph was built
  int64_t vertex = -1;     // the 0-based vertex the error is about, -1 for none
  uint64_t loops_dropped = 0;
};

// Builds `graph` (which it replaces) with n vertices from 0-based arrays:
// `weights` holds n weights (nullptr: every vertex weighs 1) and `ends`
// holds 2m vertex numbers, edge i joining ends[2i] and ends[2i + 1]. Vertex
// v of the arrays is vertex v + 1 of the graph. On an error `graph` is left
// empty (n == 0). `reverse_positions` false lays the store out for reading
// only (graph.h, invariant 5).
From_arrays_report graph_from_arrays(uint64_t n, const int64_t* weights, const int64_t* ends,
                                     size_t end_count, Graph& graph, bool reverse_positions = true);

// Size and emptiness reports on the reduced graph.
#pragma once

#include <iostream>

#include "graph/graph.h"

// Writes "p edge V E" and a line break, then flushes: V is the number of
// remaining vertices, E half the sum of their list lengths (rounded down), so
// a repeated edge line counts once for each repetition.
void output_graph_size(const Graph& g, std::ostream& out = std::cout);

// Writes "empty: i " for each slot i >= 1, ascending, whose list is empty,
// then a line break and a flush when anything was written. Writes nothing
// and returns false when the adjacency has fewer than 2 slots or no list is
// empty; returns true otherwise.
bool exist_empty_node(const Graph& g, std::ostream& out = std::cout);

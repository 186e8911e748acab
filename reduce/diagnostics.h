// Size and emptiness reports on the reduced graph.
#pragma once

#include <iostream>

// Writes "p edge V E" and a line break, then flushes: V is the number of
// remaining vertices, E half the sum of their list lengths (rounded down), so
// a repeated edge line counts once for each repetition.
void output_graph_size(std::ostream& out = std::cout);

// Writes "empty: i " for each slot i >= 1, ascending, whose list is empty,
// then a line break and a flush when anything was written. Writes nothing
// and returns false when the adjacency has fewer than 2 slots or no list is
// empty; returns true otherwise.
bool exist_empty_node(std::ostream& out = std::cout);

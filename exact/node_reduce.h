// Reductions at a node (see node_reduce.cpp).
#pragma once

#include "exact/state.h"

namespace exact {

// Reduces the candidates P in place: vertices adjacent to all others are
// pushed onto worker.clique (their weight is returned), dominated ones are
// dropped. Domination is tried for vertices with at most max_misses
// non-neighbors in P.
Weight reduce_node(Worker& worker, const Subproblem& sub, uint64_t* P, uint32_t max_misses);

// Whether to run reduce_node at this node: not while it lately changed the
// candidates at under `min_share` of the nodes (then at one in 16 still);
// always when min_share is 0.
bool reduce_due(Worker& worker, double min_share);

// Whether the reductions lately changed at least `min_share` of the nodes
// (or too few were counted to tell): the mark of a sparse kernel.
bool reductions_pay(const Worker& worker, double min_share);

}  // namespace exact

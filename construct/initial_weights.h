// Initial candidate neighbour weights of a construction.
#pragma once

#include "graph/graph.h"

// For the candidate c at position k of N(s), cand_neighbor_weight[c] gains
// X(c), the weight of c's neighbours that are candidates, and the running
// value is cached at slot k of s; is_computed[s] is set.
void compute_initial_weights(Vertex s);

// Builds the forward lists from the current lists of the graph.
void build_forward_lists();

// Walked list entries, in multiples of the graph's list entries, after which
// the forward lists are built (0: at the first construction).
extern double forward_list_budget;

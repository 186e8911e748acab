// Initial candidate neighbor weights of a construction.
#pragma once

#include "construct/workspace.h"
#include "graph/graph.h"

// For the candidate c at position k of N(s), cand_neighbor_weight[c] gains
// X(c), the weight of c's neighbors that are candidates, and the running
// value is cached at slot k of s, valid while N(s) keeps its length.
void compute_initial_weights(const Graph& g, Construction_workspace& w, Vertex s);

// The weight of the entries of a list (len entries at `list`) that are
// candidates, repeated entries counted as often as they stand.
inline Weight weight_among_candidates(const Vertex* list, uint32_t len, const uint8_t* in_cand, const Weight* wt) {
  // without branches: about half of the entries are candidates, and the
  // walk only reads
  Weight sum = 0;
  for (uint32_t i = 0; i < len; ++i) sum += wt[list[i]] & -Weight(in_cand[list[i]]);
  return sum;
}

// Builds the forward lists from the current lists of the graph.
void build_forward_lists(const Graph& g, Construction_workspace& w);

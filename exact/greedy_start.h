// A first clique for the exact run, by degree (see greedy_start.cpp).
#pragma once

#include <vector>

#include "graph/graph.h"

namespace exact {

// Greedy cliques from the `starts` vertices of highest degree: each grows by
// the candidate of highest degree until no candidate is left. Returns the
// heaviest one's weight and sets `clique` to its vertices (of g); 0 and an
// empty clique when g has no vertex.
Weight greedy_start(const Graph& g, uint32_t starts, std::vector<Vertex>& clique);

}  // namespace exact

// mwc-check on a graph in another format (an edge list, Matrix Market,
// METIS, DIMACS): the clique is checked against the edges the formats
// library reads from the file, each edge once.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/settled.h"
#include "graph/graph.h"
#include "tools/check/verify_strict.h"

struct Settled_member {
  uint64_t id;  // the number the verdict shows, and the order of the check
  uint64_t v;   // its vertex number in the settled graph, 1..n
  Weight weight;
};

// Sorts `clique` by id and checks that every two members are joined by an
// edge of `g` (the first pair in ascending order of id that is not is
// reported, "vertcies A and B are not adjacent."; a member listed twice is
// never joined to itself), then, when check_weight is set, that the
// members' weights add up to claimed_weight. The verdict's report has the
// form verify_strict() gives; its weight is the clique's.
Strict_verdict verify_settled(const Settled_graph& g, std::vector<Settled_member>& clique, Weight claimed_weight,
                              bool check_weight);

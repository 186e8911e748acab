// Colouring bound of a node (see bound.cpp).
#pragma once

#include "exact/state.h"

namespace exact {

// Splits the candidate set P of subproblem `sub` into vertices that need no
// branching (every clique of them weighs at most `limit`) and the branch
// vertices, appended to `branch` in branching order (branch from the back).
// Returns the bound reached on the vertices that need no branching.
Weight colour_bound(Worker& worker, const Subproblem& sub, const uint64_t* P, Weight limit,
                    std::vector<uint32_t>& branch);

// Weight no clique of P exceeds: the sum of the colour classes' heaviest
// members of a greedy colouring.
Weight colour_total(Worker& worker, const Subproblem& sub, const uint64_t* P);

}  // namespace exact

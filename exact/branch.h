// Subproblems and the depth-first branch and bound inside them (see
// subproblem.cpp and branch.cpp).
#pragma once

#include <memory>

#include "exact/state.h"

namespace exact {

// Sizes a worker's scratch for the kernel.
void prepare_worker(Worker& worker, Shared& shared);

// The subproblem of kernel vertex `pos` (cliques whose last vertex is pos):
// its earlier neighbors, less those the local reductions delete. Null when
// no clique in it can beat the incumbent weight `best`.
std::shared_ptr<Subproblem> build_subproblem(Worker& worker, uint32_t pos, Weight best);

// Searches a subproblem from its root; returns false when stopped early.
bool search_subproblem(Worker& worker, const std::shared_ptr<Subproblem>& sub);

// Takes branches of a node offered by another thread until none is left.
void help_node(Worker& worker, const std::shared_ptr<Shared_node>& node);

// Records a clique (local vertices of sub, plus its root) if it beats the best.
void offer_clique(Worker& worker, const Subproblem& sub, const std::vector<uint32_t>& clique, Weight weight);

// Marks a worker's leaving of a subproblem; the last one out finishes it.
void leave_subproblem(Worker& worker, Subproblem& sub);

// Looks at the clock and the stop flag; true when the search must stop.
bool must_stop(Worker& worker);

}  // namespace exact

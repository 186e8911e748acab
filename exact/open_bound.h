// The bound of the parts a stopped search left open (see open_bound.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "exact/state.h"

namespace exact {

// A bound on the cliques of the candidate set P of `sub`: the colouring's,
// or, when that exceeds `floor`, the least the chain of pieces gives.
Weight node_bound(Worker& worker, const Subproblem& sub, const uint64_t* P, Weight floor);

// A node left open by a stop, with the clique above it weighing cw: its
// bound raises its subproblem's open bound.
void note_open(Worker& worker, const Subproblem& sub, const uint64_t* P, Weight cw);

// The bound of unfinished subproblem p as it stands: the least of its
// cheap bound and, once started, its open parts' (at least the incumbent).
Weight open_part_bound(const Shared& shared, uint32_t p);

// After a stop: lowers the largest of the unfinished subproblems' bounds
// until it cannot go lower or the time is `until`, on one thread per worker.
void tighten_open_bounds(Worker* workers, size_t count, Shared& shared, std::chrono::steady_clock::time_point until);

}  // namespace exact

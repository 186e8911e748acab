// Local numbering of a subproblem's candidates (see local_order.cpp).
#pragma once

#include <vector>

#include "exact/state.h"

namespace exact {

// Reorders `order` (row indices of `matrix`, `words` words a row, each row
// read only on the columns in `alive`) into a weighted degeneracy order,
// densest core first: the vertex of least weight plus neighbor weight
// among those left goes last, the lighter, then the smaller index, on
// ties (by_degree: of fewest neighbors left, the heavier, then the smaller
// index). Row i weighs weight[i].
void degeneracy_order(Worker& worker, const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                      const Weight* weight, std::vector<uint32_t>& order, bool by_degree = false);

// Whether, among the rows in `order` (read as above), weight and degree
// correlate at most -below (Pearson): false where either is constant.
bool weight_falls_with_degree(const uint64_t* matrix, uint32_t words, const uint64_t* alive, const Weight* weight,
                              const std::vector<uint32_t>& order, double below);

}  // namespace exact

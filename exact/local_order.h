// Local numbering of a subproblem's candidates (see local_order.cpp).
#pragma once

#include <vector>

#include "exact/state.h"

namespace exact {

// Reorders `order` (row indices of `matrix`, `words` words a row, each row
// read only on the columns in `alive`) into a weighted degeneracy order,
// densest core first: the vertex of least weight plus neighbor weight
// among those left goes last. Row i weighs weight[i]; `neighbor_weight`,
// when given, is the weight of row i's neighbors in `alive` (the
// subproblem's build has it), which spares a walk over every row.
void degeneracy_order(Worker& worker, const uint64_t* matrix, uint32_t words, const uint64_t* alive,
                      const Weight* weight, std::vector<uint32_t>& order, const Weight* neighbor_weight = nullptr);

}  // namespace exact

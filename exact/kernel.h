// Kernel construction for the exact search (see kernel.cpp).
#pragma once

#include "exact/state.h"

namespace exact {

// Builds the kernel of g for cliques heavier than `incumbent`.
void build_kernel(const Csr_graph& g, Weight incumbent, Kernel& kernel);

}  // namespace exact

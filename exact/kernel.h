// Kernel construction for the exact search (see kernel.cpp).
#pragma once

#include <atomic>

#include "exact/state.h"

namespace exact {

// Builds the kernel of g for cliques heavier than `incumbent`.
// False, with `kernel` unfinished, when *stop became true on the way (it is
// asked every 65536 vertices of each pass: on 10^7 edges the build takes
// about a second). The scans over the lists run on `threads` threads; the
// kernel is the same on any number. A kernel whose degrees are all equal is
// numbered by weight when `by_weight_if_regular` (Kernel::by_weight).
// Given `lists`, which must be g.neighbors itself, the kernel's lists are
// built in that array, which the kernel takes (g is left without its lists).
bool build_kernel(const Csr_graph& g, Weight incumbent, Kernel& kernel, const std::atomic<bool>* stop = nullptr,
                  unsigned threads = 1, bool by_weight_if_regular = true, std::vector<uint32_t>* lists = nullptr);

}  // namespace exact

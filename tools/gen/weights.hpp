// The vertex weights every output of mwc-gen gives: vertex i (1-based)
// weighs (i mod 200) + 1, or 1 with --weights unit.
#pragma once

#include <cstdint>

namespace mwcgen {

inline std::uint64_t weight_of(std::uint64_t vertex1, bool unit) { return unit ? 1 : vertex1 % 200 + 1; }

}  // namespace mwcgen

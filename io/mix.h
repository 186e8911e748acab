// A 64-bit finalizer that spreads every bit of its input over the whole
// word: the edge hashes the symmetry checks of large graphs sum up (an
// edge's hash from one end cancels the other end's), not a hash table.
#pragma once

#include <cstdint>

inline uint64_t mix64(uint64_t x) {
  x ^= x >> 31;
  x *= 0x7fb5d329728ea185ULL;
  x ^= x >> 27;
  x *= 0x81dadef4bc2dd44dULL;
  x ^= x >> 33;
  return x;
}

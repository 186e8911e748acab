// The local search's generator: xoshiro128** seeded through splitmix64.
// Small (16 bytes), fast and good enough for tie breaks, samples and
// tabu tenures; a member of each search, so two searches share nothing.
#pragma once

#include <cstdint>

class Fast_rng {
 public:
  explicit Fast_rng(uint64_t seed = 1) { seed_with(seed); }

  void seed_with(uint64_t seed) {
    for (uint32_t& word : s_) {
      seed += 0x9e3779b97f4a7c15ull;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      word = uint32_t(z ^ (z >> 31));
    }
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
  }

  uint32_t next() {
    const uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
  }

  // A number in 0 .. m - 1 (m >= 1), by multiplication instead of a division.
  uint32_t below(uint32_t m) { return uint32_t((uint64_t(next()) * m) >> 32); }

 private:
  static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  uint32_t s_[4];
};

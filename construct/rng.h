// The construction's random generator: draw for draw the sequence of the C
// library's srandom()/rand() on this platform (the additive feedback
// generator x[i] = x[i-3] + x[i-31] with a state of 31 words, seeded by a
// Lehmer generator and run 310 steps before its first output), as an object,
// so that every run has its own and two runs can share a process.
#pragma once

#include <cstdint>

class Rng {
 public:
  explicit Rng(uint32_t seed = 1) { seed_with(seed); }

  void seed_with(uint32_t seed) {
    // r[0] = seed (1 for 0), r[i] = 16807 r[i-1] mod (2^31 - 1) by Schrage's
    // method, in a 32-bit word as the library keeps it: a seed of 2^31 or
    // more starts negative, and a step that leaves 32 bits wraps
    int32_t word = int32_t(seed == 0 ? 1u : seed);
    r_[0] = word;
    for (int i = 1; i < kDegree; ++i) {
      const int64_t hi = word / 127773, lo = word % 127773;
      word = int32_t(uint32_t(uint64_t(16807 * lo - 2836 * hi)));
      if (word < 0) word += 2147483647;
      r_[i] = word;
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < 10 * kDegree; ++i) next();
  }

  // One draw in 0 .. 2^31 - 1.
  int32_t next() {
    const uint32_t sum = uint32_t(r_[front_]) + uint32_t(r_[rear_]);
    r_[front_] = int32_t(sum);
    if (++front_ == kDegree) front_ = 0;
    if (++rear_ == kDegree) rear_ = 0;
    return int32_t(sum >> 1);
  }

  // A position in 0 .. m - 1 (m >= 1), as one draw modulo m.
  uint64_t position(uint64_t m) { return uint64_t(next()) % m; }

 private:
  static constexpr int kDegree = 31, kSeparation = 3;
  int32_t r_[kDegree];
  int front_ = 0, rear_ = 0;
};

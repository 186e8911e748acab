// Pseudo-random numbers for mwc-gen.
//
// Every random choice the generator makes goes through this file, so the
// output depends only on the seed and the command line: no libc rand(), no
// <random> distributions (their results vary between library versions).
#pragma once

#include <cstdint>

namespace mwcgen {

// splitmix64: expands a 64-bit seed into the xoshiro state.
inline std::uint64_t splitmix64(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// xoshiro256**.
class Rng {
public:
    explicit Rng(std::uint64_t seed) {
        for (auto& w : s_) w = splitmix64(seed);
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform integer in [0, n), n >= 1, without modulo bias (multiply-shift
    // with rejection). The low 32 bits of the word that produced the result
    // are returned in *spare, for callers that want a second independent
    // 32-bit value at no extra cost.
    std::uint32_t below(std::uint32_t n, std::uint32_t* spare = nullptr) {
        for (;;) {
            const std::uint64_t x = next();
            const std::uint64_t m = (x >> 32) * n;
            const std::uint32_t low = static_cast<std::uint32_t>(m);
            if (low < n) {
                const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
                if (low < threshold) continue;
            }
            if (spare) *spare = static_cast<std::uint32_t>(x);
            return static_cast<std::uint32_t>(m >> 32);
        }
    }

    // Uniform integer in [0, n) for 64-bit n >= 1 (rejection on a power-of-two
    // mask; used off the hot paths only).
    std::uint64_t below64(std::uint64_t n) {
        std::uint64_t mask = n - 1;
        mask |= mask >> 1;
        mask |= mask >> 2;
        mask |= mask >> 4;
        mask |= mask >> 8;
        mask |= mask >> 16;
        mask |= mask >> 32;
        for (;;) {
            const std::uint64_t x = next() & mask;
            if (x < n) return x;
        }
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

}  // namespace mwcgen

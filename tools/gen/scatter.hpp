// A keyed bijection of 0..n-1, computed instead of stored: the streamed
// models relabel their vertices through it (so that the heavy vertices of a
// skewed model are spread over the ids) without a table of n entries or a
// random memory access per endpoint.
//
// On b bits (2^b the least power of two >= n) it applies three rounds of
// add-a-key, multiply by an odd key and fold the high half onto the low
// half (x ^= x >> s), each a bijection of b-bit numbers. An image >= n is
// mapped again until it falls below n ("cycle walking": x's cycle under
// the b-bit bijection comes back to x < n, so the walk ends, and the
// values below n are permuted among themselves). As 2^b < 2n, a walk takes
// fewer than two steps on average.
#pragma once

#include <cassert>
#include <cstdint>

#include "rng.hpp"

namespace mwcgen {

class Scatter {
public:
    Scatter() = default;
    // n >= 1; draws its keys from rng.
    Scatter(std::uint64_t n, Rng& rng) : n_(n) {
        assert(n >= 1 && n <= (std::uint64_t{1} << 32));
        while ((std::uint64_t{1} << bits_) < n) ++bits_;
        mask_ = (std::uint64_t{1} << bits_) - 1;
        shift_ = bits_ / 2 > 0 ? bits_ / 2 : 1;
        for (int i = 0; i < kRounds; ++i) {
            add_[i] = rng.next() & mask_;
            mul_[i] = rng.next() | 1;
        }
    }

    std::uint32_t operator()(std::uint32_t x) const {
        assert(x < n_);
        std::uint64_t y = x;
        do y = round_trip(y);
        while (y >= n_);
        return static_cast<std::uint32_t>(y);
    }

private:
    static constexpr int kRounds = 3;

    std::uint64_t round_trip(std::uint64_t y) const {
        for (int i = 0; i < kRounds; ++i) {
            y = (y + add_[i]) & mask_;
            y = (y * mul_[i]) & mask_;
            y ^= y >> shift_;
        }
        return y;
    }

    std::uint64_t n_ = 1;
    int bits_ = 0;
    int shift_ = 1;
    std::uint64_t mask_ = 0;
    std::uint64_t add_[kRounds] = {};
    std::uint64_t mul_[kRounds] = {};
};

}  // namespace mwcgen

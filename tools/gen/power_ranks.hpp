// Ranks k = 1..n drawn with probability proportional to k^-q (q > 0), by
// rejection-inversion (Hörmann and Derflinger, 1996): no table, a few
// floating-point operations per draw, so the streamed power-law model
// needs no memory per vertex.
//
// With h(x) = x^-q and H(x) = integral of h from 1 to x, a uniform U in
// [H(1.5) - h(1), H(n + 0.5)) gives X = H^-1(U) and k = X rounded. As h is
// convex, the stretch of U that falls on k, [H(k - 0.5), H(k + 0.5)), is at
// least h(k) long; k is kept when U lies in its top h(k) (for k = 1 that is
// all of it), so each k is kept with probability proportional to h(k).
// Most draws are kept by a cheaper test: k - X <= s, where s is the
// width of that top part in X for k = 2 (less half a unit), the narrowest.
//
// The floating point is +, -, *, / only (detmath.hpp), so a seed gives the
// same ranks on every machine.
#pragma once

#include <cassert>
#include <cstdint>

#include "detmath.hpp"
#include "rng.hpp"

namespace mwcgen {

class Power_ranks {
public:
    Power_ranks() = default;
    // n >= 1, q > 0.
    Power_ranks(std::uint64_t n, double q) : n_(n), q_(q), one_q_(1.0 - q), inverse_one_q_(q == 1.0 ? 0.0 : 1.0 / (1.0 - q)) {
        assert(n >= 1 && q > 0.0);
        lo_ = big_h(1.5) - 1.0;
        hi_ = big_h(static_cast<double>(n) + 0.5);
        s_ = 2.0 - big_h_inverse(big_h(2.5) - h(2.0));
    }

    // A rank, 0-based (k - 1).
    std::uint32_t draw(Rng& rng) const {
        for (;;) {
            const double u01 = static_cast<double>(rng.next() >> 11) * (1.0 / 9007199254740992.0);
            const double u = hi_ + u01 * (lo_ - hi_);  // in (lo, hi]
            const double x = big_h_inverse(u);
            double kd = static_cast<double>(static_cast<std::uint64_t>(x + 0.5));
            if (kd < 1.0) kd = 1.0;
            if (kd > static_cast<double>(n_)) kd = static_cast<double>(n_);
            if (kd - x <= s_ || u >= big_h(kd + 0.5) - h(kd)) return static_cast<std::uint32_t>(kd) - 1;
        }
    }

    // The probability of rank 1 is at most this (1 / the sum of the first
    // terms of k^-q).
    double top_share_bound() const {
        const std::uint64_t terms = n_ < (std::uint64_t{1} << 16) ? n_ : (std::uint64_t{1} << 16);
        double sum = 0.0;
        for (std::uint64_t k = 1; k <= terms; ++k) sum += h(static_cast<double>(k));
        return 1.0 / sum;
    }

private:
    double h(double x) const { return math_.exp(-q_ * math_.log(x)); }

    // (e^z - 1) / z, 1 at z = 0.
    double expm1_ratio(double z) const {
        if (z > -1e-5 && z < 1e-5) return 1.0 + z * (0.5 + z * (1.0 / 6));
        return (math_.exp(z) - 1.0) / z;
    }

    // H(x) = (x^(1-q) - 1) / (1 - q), or ln x when q = 1.
    double big_h(double x) const {
        const double lx = math_.log(x);
        return lx * expm1_ratio(one_q_ * lx);
    }
    // H^-1(y) = (1 + (1-q) y)^(1 / (1-q)), or e^y when q = 1.
    double big_h_inverse(double y) const {
        const double z = one_q_ * y;
        if (z > -1e-5 && z < 1e-5) return math_.exp(y * (1.0 - z * (0.5 - z * (1.0 / 3))));  // ln(1 + z) / z
        return math_.exp(math_.log(1.0 + z) * inverse_one_q_);
    }

    std::uint64_t n_ = 1;
    double q_ = 1.0, one_q_ = 0.0, inverse_one_q_ = 0.0;
    Quick_math math_;
    double lo_ = 0.0, hi_ = 0.0, s_ = 0.0;
};

}  // namespace mwcgen

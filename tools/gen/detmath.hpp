// Logarithm, exponential and power written with + - * / only, so their
// results are the same bit for bit wherever the generator is built (the libm
// versions of log/exp/pow are not correctly rounded and differ between C
// libraries). frexp, ldexp and floor are exact operations. Accuracy is a few
// ulps, far more than the generator needs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace mwcgen {

constexpr double kLn2 = 0.6931471805599453094;

// Natural logarithm of a finite x > 0.
inline double det_log(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172.
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    double s = 1.0 / 25.0;
    for (int k = 11; k >= 0; --k) s = 1.0 / (2 * k + 1) + t2 * s;
    return static_cast<double>(e) * kLn2 + 2.0 * t * s;
}

// e^y for finite y (underflows to 0 and overflows to inf like exp).
inline double det_exp(double y) {
    if (y < -1100.0) return 0.0;
    if (y > 1100.0) return HUGE_VAL;
    const double k = std::floor(y / kLn2 + 0.5);
    const double r = y - k * kLn2;  // |r| <= ~0.35
    double p = 1.0;
    for (int n = 20; n >= 1; --n) p = 1.0 + r * p / n;
    return std::ldexp(p, static_cast<int>(k));
}

// x^a for finite x > 0.
inline double det_pow(double x, double a) { return det_exp(a * det_log(x)); }

// Faster versions for the per-draw work of the streamed models, with the
// same guarantee (+ - * / only, constants folded by the compiler, the
// binary exponent handled on the bits): a few ulps, no library calls.

// Natural logarithm of a finite normal x > 0.
inline double quick_log(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    bits = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52);
    double m = 0.0;
    std::memcpy(&m, &bits, sizeof m);  // x = m * 2^e, m in [1, 2)
    if (m > 1.41421356237309504880) {
        m = m * 0.5;
        ++e;
    }
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172: 2 t (1 + t^2/3 + ... + t^20/21).
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    double s = 1.0 / 21;
    s = s * t2 + 1.0 / 19;
    s = s * t2 + 1.0 / 17;
    s = s * t2 + 1.0 / 15;
    s = s * t2 + 1.0 / 13;
    s = s * t2 + 1.0 / 11;
    s = s * t2 + 1.0 / 9;
    s = s * t2 + 1.0 / 7;
    s = s * t2 + 1.0 / 5;
    s = s * t2 + 1.0 / 3;
    s = s * t2 + 1.0;
    return static_cast<double>(e) * kLn2 + 2.0 * t * s;
}

// e^y for finite y; 0 below -700 and infinity above 700.
inline double quick_exp(double y) {
    if (y < -700.0) return 0.0;
    if (y > 700.0) return HUGE_VAL;
    const double kd = y * 1.44269504088896340736;  // y / ln 2
    const auto k = static_cast<std::int64_t>(kd >= 0.0 ? kd + 0.5 : kd - 0.5);
    // r = y - k ln 2 in two steps (ln 2 split so that k * kLn2Hi is exact).
    constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
    const double r = (y - static_cast<double>(k) * kLn2Hi) - static_cast<double>(k) * kLn2Lo;  // |r| <= 0.35
    double p = 1.0 / 6227020800.0;  // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // times 2^k, k in [-1010, 1010]: two exact factors built on the bits
    const std::int64_t k1 = k / 2, k2 = k - k1;
    const std::uint64_t b1 = static_cast<std::uint64_t>(k1 + 1023) << 52, b2 = static_cast<std::uint64_t>(k2 + 1023) << 52;
    double f1 = 0.0, f2 = 0.0;
    std::memcpy(&f1, &b1, sizeof f1);
    std::memcpy(&f2, &b2, sizeof f2);
    return p * f1 * f2;
}

}  // namespace mwcgen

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
// same guarantee (+ - * / only, the binary exponent handled on the bits, no
// library calls): a table of 128 values of ln and 64 of 2^(j/64), made with
// the functions above, leaves a short series on a small remainder. Accurate
// to about 1e-15.
class Quick_math {
public:
    Quick_math() {
        for (int j = 0; j < kLogTable; ++j) {
            inverse_[j] = 1.0 / (1.0 + (j + 0.5) / kLogTable);
            minus_log_inverse_[j] = -det_log(inverse_[j]);
        }
        for (int j = 0; j < kExpTable; ++j) power_[j] = det_exp(j * (kLn2 / kExpTable));
    }

    // Natural logarithm of a finite normal x > 0.
    double log(double x) const {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
        const int j = static_cast<int>((bits >> (52 - 7)) & (kLogTable - 1));
        bits = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52);
        double m = 0.0;
        std::memcpy(&m, &bits, sizeof m);  // x = m * 2^e, m in [1, 2)
        // ln m = ln(m / c) + ln c, with m / c = 1 + r, |r| < 2^-8
        const double r = m * inverse_[j] - 1.0;
        double p = 1.0 / 7;
        p = 1.0 / 6 - r * p;
        p = 1.0 / 5 - r * p;
        p = 1.0 / 4 - r * p;
        p = 1.0 / 3 - r * p;
        p = 0.5 - r * p;
        p = 1.0 - r * p;
        return static_cast<double>(e) * kLn2 + minus_log_inverse_[j] + r * p;
    }

    // e^y for finite y; 0 below -700 and infinity above 700.
    double exp(double y) const {
        if (y < -700.0) return 0.0;
        if (y > 700.0) return HUGE_VAL;
        const double kd = y * (kExpTable / kLn2);
        const auto k = static_cast<std::int64_t>(kd >= 0.0 ? kd + 0.5 : kd - 0.5);
        // y = k ln2 / 64 + r, |r| <= ln2 / 128; ln 2 split so that k * hi is exact
        constexpr double kHi = 6.93147180369123816490e-01 / kExpTable, kLo = 1.90821492927058770002e-10 / kExpTable;
        const double r = (y - static_cast<double>(k) * kHi) - static_cast<double>(k) * kLo;
        double p = 1.0 / 720;
        p = 1.0 / 120 + r * p;
        p = 1.0 / 24 + r * p;
        p = 1.0 / 6 + r * p;
        p = 0.5 + r * p;
        p = 1.0 + r * p;
        p = 1.0 + r * p;
        // times 2^(k / 64): the table's part, then two exact powers of two
        const std::int64_t whole = k >= 0 ? k / kExpTable : -((-k + kExpTable - 1) / kExpTable);
        const int j = static_cast<int>(k - whole * kExpTable);
        const std::int64_t e1 = whole / 2, e2 = whole - e1;
        const std::uint64_t b1 = static_cast<std::uint64_t>(e1 + 1023) << 52,
                            b2 = static_cast<std::uint64_t>(e2 + 1023) << 52;
        double f1 = 0.0, f2 = 0.0;
        std::memcpy(&f1, &b1, sizeof f1);
        std::memcpy(&f2, &b2, sizeof f2);
        return power_[j] * p * f1 * f2;
    }

private:
    static constexpr int kLogTable = 128, kExpTable = 64;
    double inverse_[kLogTable];
    double minus_log_inverse_[kLogTable];
    double power_[kExpTable];
};

}  // namespace mwcgen

// Logarithm, exponential and power written with + - * / only, so their
// results are the same bit for bit wherever the generator is built (the libm
// versions of log/exp/pow are not correctly rounded and differ between C
// libraries). frexp, ldexp and floor are exact operations. Accuracy is a few
// ulps, far more than the generator needs.
#pragma once

#include <cmath>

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

}  // namespace mwcgen

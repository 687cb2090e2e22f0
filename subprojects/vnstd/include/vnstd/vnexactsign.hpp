#pragma once

// The sign of the orientation determinant of three points of the plane, exact for any
// double input: the rounded determinant where its error bound proves the sign, else the
// exact sum of its products on expansions (sums of doubles that do not overlap, Shewchuk,
// "Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric Predicates",
// 1997). Header-only on standard headers, so that the 2-D core and the geometry kit layer
// decide by the same signs.

#include <cmath>
#include <cstddef>
#include <limits>

namespace vnexact {

// The error bound of the rounded 2x2 determinant of differences, relative to the sum of
// the magnitudes of its two products.
inline constexpr double determinantBound =
    (3 + 8 * std::numeric_limits<double>::epsilon()) * (std::numeric_limits<double>::epsilon() / 2);

namespace detail {

// (s, e) with s + e = a + b exactly.
inline void twoSum(double a, double b, double &s, double &e)
{
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

// Adds b to the expansion e[0..n) (components of increasing magnitude that do not
// overlap); the new component goes to e[n].
inline void growExpansion(double *e, std::size_t n, double b)
{
    double q = b;
    for (std::size_t i = 0; i < n; ++i) {
        twoSum(q, e[i], q, e[i]);
    }
    e[n] = q;
}

} // namespace detail

// The sign of (b - a) x (c - a) from the exact sum of the sixteen products of the exact
// differences: each difference is a pair of doubles, each product of two doubles a pair
// by fused multiply-add.
[[nodiscard]] inline int exactOrientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    double d[4][2];
    detail::twoSum(bx, -ax, d[0][0], d[0][1]);
    detail::twoSum(cy, -ay, d[1][0], d[1][1]);
    detail::twoSum(by, -ay, d[2][0], d[2][1]);
    detail::twoSum(cx, -ax, d[3][0], d[3][1]);
    double e[32];
    std::size_t n = 0;
    for (int sign = 1; sign >= -1; sign -= 2) {
        const double *u = sign > 0 ? d[0] : d[2];
        const double *v = sign > 0 ? d[1] : d[3];
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                // Zero products add nothing to the sum: where the differences are exact (points
                // on a grid, on one line) most of them are, and each product left out saves a
                // pass over the expansion.
                const double p = u[i] * v[j];
                if (p == 0) {
                    continue;
                }
                const double r = std::fma(u[i], v[j], -p);
                detail::growExpansion(e, n++, sign * p);
                if (r != 0) {
                    detail::growExpansion(e, n++, sign * r);
                }
            }
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        if (e[i] != 0) {
            return e[i] > 0 ? 1 : -1;
        }
    }
    return 0;
}

// The sign of (b - a) x (c - a): +1 where c lies left of the line from a to b, -1 right
// of it, 0 on it. The rounded estimate decides nearly every call.
[[nodiscard]] inline int orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (bx - ax) * (cy - ay);
    const double right = (by - ay) * (cx - ax);
    const double estimate = left - right;
    const double bound = determinantBound * (std::abs(left) + std::abs(right));
    if (estimate > bound) {
        return 1;
    }
    if (-estimate > bound) {
        return -1;
    }
    return exactOrientation(ax, ay, bx, by, cx, cy);
}

} // namespace vnexact

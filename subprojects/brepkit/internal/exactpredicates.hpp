#pragma once

// Signs of the polynomials that the booleans of straight-edged regions decide by,
// evaluated exactly for any double input: a floating-point estimate where its error
// bound proves the sign, otherwise exact arithmetic on expansions (sums of doubles that
// do not overlap).

#include "plainregion.hpp"

#include <cmath>
#include <limits>

namespace brepkit::Internal {

// The error bound of the rounded 2x2 determinant of differences, relative to the sum of
// the magnitudes of its two products.
inline constexpr double determinantBound =
    (3 + 8 * std::numeric_limits<double>::epsilon()) * (std::numeric_limits<double>::epsilon() / 2);

// The sign of (b - a) x (c - a) in exact arithmetic, for the cases the rounded estimate
// leaves open.
[[nodiscard]] int exactOrientation(PlainPoint a, PlainPoint b, PlainPoint c);

// The sign of (b - a) x (c - a): +1 where c lies left of the line from a to b, -1 right
// of it, 0 on it. Inline: the rounded estimate decides nearly every call.
[[nodiscard]] inline int orientation(PlainPoint a, PlainPoint b, PlainPoint c)
{
    const double left = (b.x - a.x) * (c.y - a.y);
    const double right = (b.y - a.y) * (c.x - a.x);
    const double estimate = left - right;
    const double bound = determinantBound * (std::abs(left) + std::abs(right));
    if (estimate > bound) {
        return 1;
    }
    if (-estimate > bound) {
        return -1;
    }
    return exactOrientation(a, b, c);
}

// The same with the estimate of the determinant, exact in its sign (the estimate is the
// rounded determinant unless that rounding could have turned its sign).
[[nodiscard]] int orientation(PlainPoint a, PlainPoint b, PlainPoint c, double &estimate);

// Where the segments q and r (each crossing p0 -> p1 at one point inside both) cross p:
// -1 where q's crossing comes first along p, +1 where r's does, 0 at the same point.
[[nodiscard]] int compareCrossings(PlainPoint p0, PlainPoint p1, PlainPoint q0, PlainPoint q1, PlainPoint r0,
                                   PlainPoint r1);

} // namespace brepkit::Internal

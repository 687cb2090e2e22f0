#pragma once

// Signs of the polynomials that the booleans of straight-edged regions decide by,
// evaluated exactly for any double input: a floating-point estimate where its error
// bound proves the sign, otherwise exact arithmetic on expansions (sums of doubles that
// do not overlap).

#include "plainregion.hpp"

#include "vnstd/vnexactsign.hpp"

#include <cmath>
#include <limits>

namespace brepkit::Internal {

// The error bound of the rounded 2x2 determinant of differences, relative to the sum of
// the magnitudes of its two products.
inline constexpr double determinantBound = vnexact::determinantBound;

// The sign of (b - a) x (c - a): +1 where c lies left of the line from a to b, -1 right
// of it, 0 on it (the 2-D core decides by the same signs).
[[nodiscard]] inline int orientation(PlainPoint a, PlainPoint b, PlainPoint c)
{
    return vnexact::orientation(a.x, a.y, b.x, b.y, c.x, c.y);
}

// The same with the estimate of the determinant, exact in its sign (the estimate is the
// rounded determinant unless that rounding could have turned its sign).
[[nodiscard]] int orientation(PlainPoint a, PlainPoint b, PlainPoint c, double &estimate);

// Where the segments q and r (each crossing p0 -> p1 at one point inside both) cross p:
// -1 where q's crossing comes first along p, +1 where r's does, 0 at the same point.
[[nodiscard]] int compareCrossings(PlainPoint p0, PlainPoint p1, PlainPoint q0, PlainPoint q1, PlainPoint r0,
                                   PlainPoint r1);

} // namespace brepkit::Internal

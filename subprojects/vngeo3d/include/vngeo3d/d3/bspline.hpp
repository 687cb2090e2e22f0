#pragma once

// A non-rational B-spline curve (all weights 1) from degree, control points and knots,
// and its polyline. Immutable; handed out as shared pointers.

#include "vngeo/vngeotypes.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vngeo::d3 {

class Bspline : public std::enable_shared_from_this<Bspline>
{
public:
    ~Bspline();
    Bspline(const Bspline &) = delete;
    Bspline &operator=(const Bspline &) = delete;

    // The knots are the flat knot vector, one entry per knot and repetition. Null when
    // the control points or the knots are empty or the kit refuses the curve (the knot
    // count must be the control point count plus the degree plus one).
    [[nodiscard]] static std::shared_ptr<const Bspline> create(int degree, const std::vector<Point<double, 3>> &controlPoints,
                                                               const std::vector<double> &knots);

    // The curve's points in parameter order within the chord tolerance, each further
    // point kept only when it lies at least minDistance from the last kept one; empty
    // when fewer than two points remain.
    [[nodiscard]] std::vector<Point<double, 3>> points(double chordTolerance, double minDistance) const;
    // {smaller, larger} of the first and the last knot.
    [[nodiscard]] std::pair<double, double> parameterRange() const;
    // The first (last) control point exactly at the range's smaller (larger) end, else
    // the curve's point; nothing when the kit cannot evaluate there.
    [[nodiscard]] std::optional<Point<double, 3>> pointAt(double t) const;

protected:
    Bspline();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace vngeo::d3

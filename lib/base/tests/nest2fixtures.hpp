/*
 * Builders that nest into each other: a contour becomes a part with its count, and the parts
 * become an input whose sheet is a rectangle from the origin to (width, height).
 */
#pragma once

// Small contours and nestor inputs for the tests of sheet nesting.

#include "zorvbase/graph/nestorinput.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace nest2test {

using vngeo::d2::InnerOuterPolygon;

inline InnerOuterPolygon rectangle(double x0, double y0, double x1, double y1)
{
    // The empty second member means a contour without holes.
    return {vngeo::d2::createRectangle(x0, y0, x1, y1), {}};
}

// A regular polygon of n line segments about (cx, cy), counter-clockwise.
inline vngeo::d2::Polygon ngon(std::size_t n, double radius, double cx = 0, double cy = 0)
{
    vngeo::d2::Path path;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * double(i) / double(n);
        // The end angle uses the start formula with i + 1, so neighbouring sides meet in the same
        // corner. For n = 4 the last side ends at 2 pi, not 0, so the ring closes only up to
        // rounding.
        const double b = 2 * std::numbers::pi * double(i + 1) / double(n);
        path.emplace_back(vngeo::Point2d{cx + radius * std::cos(a), cy + radius * std::sin(a)},
                          vngeo::Point2d{cx + radius * std::cos(b), cy + radius * std::sin(b)});
    }
    return vngeo::d2::Polygon(path);
}

inline zorv::cam::NestorInput::Part nestorPart(InnerOuterPolygon iop, std::int32_t count,
                                               std::vector<double> rotations = {})
{
    // Minimum and maximum are both the count, which asks for exactly that many; a test changing it
    // later must set both.
    return {std::move(iop), count, count, std::move(rotations)};
}

inline zorv::cam::NestorInput sheetInput(double width, double height, std::vector<zorv::cam::NestorInput::Part> parts,
                                         double distance = 0)
{
    zorv::cam::NestorInput input;
    input.parts = std::move(parts);
    input.targetBoundary = vngeo::d2::createRectangle(0, 0, width, height);
    input.nestingDistance = distance;
    return input;
}

} // namespace nest2test

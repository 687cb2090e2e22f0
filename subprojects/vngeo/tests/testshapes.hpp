#pragma once

// Shapes and checks shared by the geometry tests.

#include <d2/innerouterpolygon.hpp>
#include <d2/scene.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vngeotest {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

inline constexpr auto line = Segment::Type::line;
inline constexpr auto ccw = Segment::Type::arcCcw;
inline constexpr auto cw = Segment::Type::arcCw;

// Lines through the corners in order, closed back to the first.
Path polyline(const std::vector<Point2d> &corners);
// Axis-parallel square with its lower left corner at (x, y), counter-clockwise.
Path square(double x, double y, double side);
// One full-circle arc starting at the rightmost point.
Path circle(Point2d center, double radius, Segment::Type type = Segment::Type::arcCcw);
// A star-shaped contour around the centre with n corners at random radii, counter-
// clockwise; when withArcs, some sides are shallow arcs (which may make it non-simple).
Path randomStar(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n, bool withArcs);
// A closed contour through the corners with some sides replaced by shallow arcs that bulge
// to either side.
Path withRandomArcs(std::mt19937 &random, const std::vector<Point2d> &corners);

// Every point of the contour mapped: lines between the mapped ends, arcs rebuilt from the
// mapped ends and centre with their type (for maps that keep the orientation).
Path mapped(const Path &path, const std::function<Point2d(Point2d)> &map);

// Object data that only sets the drawing order.
inline vngeo::d2::scene::ObjectData atZ(double z)
{
    vngeo::d2::scene::ObjectData d;
    d.zValue = z;
    return d;
}

testing::AssertionResult near(Point2d actual, Point2d expected, double tolerance = 1e-9);

// Runs the shapely script over the request lines and returns its answer lines; empty
// when the outside reader is not available (the caller then skips).
std::vector<std::string> askOracle(const std::vector<std::string> &requests);
// The text form of a contour for the oracle: its segments as "L x0 y0 x1 y1" and
// "A x0 y0 x1 y1 cx cy ccw|cw".
std::string oracleContour(const Path &path);
// The numbers of an answer line after its first `skip` words.
std::vector<double> oracleNumbers(const std::string &answer, std::size_t skip);

} // namespace vngeotest

#pragma once

// Shapes and checks shared by the geometry tests: the shape fixtures, and the shapely
// oracle of tests/shapelyoracle.py.

#include "shapefixtures.hpp"

#include "vngeo/d2/scene.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vngeotest {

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

// Runs the shapely script over the request lines and returns its answer lines; a failure
// of the script fails the test (and gives no answers).
std::vector<std::string> askOracle(const std::vector<std::string> &requests);

} // namespace vngeotest

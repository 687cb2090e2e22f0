/*
 * Maps contours through a point function, measures points against a tolerance and passes request
 * lines to the shapely script, for the geometry tests.
 */
#include "testshapes.hpp"

#include "shapelyrun.hpp"

#include <cmath>

namespace vngeotest {

Path mapped(const Path &path, const std::function<Point2d(Point2d)> &map)
{
    Path result;
    result.reserve(path.size());
    for (const Segment &s : path) {
        // Any type but line takes the second branch, which maps the centre too and hands the type
        // on unchanged.
        result.push_back(s.type == Segment::Type::line ? Segment(map(s.from), map(s.to))
                                                       : Segment(map(s.from), map(s.to), map(s.center), s.type));
    }
    return result;
}

testing::AssertionResult near(Point2d actual, Point2d expected, double tolerance)
{
    const double d = std::hypot(actual.x() - expected.x(), actual.y() - expected.y());
    // The bound is inclusive; a NaN distance compares false and so fails the check.
    if (d <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ") is " << d << " from ("
                                       << expected.x() << ", " << expected.y() << ")";
}

std::vector<std::string> askOracle(const std::vector<std::string> &requests)
{
    return askShapely(VNGEO_ORACLE_SCRIPT, "oracle", requests);
}

} // namespace vngeotest

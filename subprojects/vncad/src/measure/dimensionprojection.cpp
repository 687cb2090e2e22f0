/*
 * Brings 3-D measurement points and directions into the renderer's 2-D view and tests there how
 * they lie relative to drawn segments. Points pass through the object's transform, then the view
 * system, and finally lose their depth.
 */
#include "measure/dimensionprojection.hpp"

#include "vngeo3d/d3/d3tod2.hpp"

#include <cmath>

namespace vncad {

namespace {

// cos^2 of the widest angle between a direction and a chord that still counts as parallel.
constexpr double parallelCosSquared = 0.99999 * 0.99999;
// Twice the triangle area below which a point lies on a segment's line.
constexpr double onLineTolerance = 1e-4;

vngeo::Point2d dropDepth(const vngeo::Point<double, 3> &p)
{
    return {p.x(), p.y()};
}

vngeo::Point<double, 3> toView(const MeasurementRenderer &renderer, const vngeo::Point<double, 3> &point,
                               const vngeo::CoordinateSystem<double, 3> &transform)
{
    return vngeo::d3::applyCoordinateSystem(vngeo::d3::applyCoordinateSystem(point, transform), renderer.viewSystem);
}

// The cross product is twice the area of the triangle, so the allowed distance shrinks with
// segment length: 1e-5 for a length of 10. Points beyond the ends count too, and a segment of zero
// length accepts every point.
bool onLine(const vngeo::Point2d &p, const vngeo::d2::Segment &segment)
{
    return std::abs(vngeo::cross(segment.from - p, segment.to - p)) < onLineTolerance;
}

} // namespace

vngeo::Point2d projectPoint(const MeasurementRenderer &renderer, const vngeo::Point<double, 3> &point,
                            const vngeo::CoordinateSystem<double, 3> &transform)
{
    return dropDepth(toView(renderer, point, transform));
}

std::pair<vngeo::Point2d, vngeo::Point2d>
projectPointPair(const MeasurementRenderer &renderer,
                 const std::pair<vngeo::Point<double, 3>, vngeo::Point<double, 3>> &pair,
                 const vngeo::CoordinateSystem<double, 3> &transform)
{
    return {projectPoint(renderer, pair.first, transform), projectPoint(renderer, pair.second, transform)};
}

// Uses the matrix without the origin, as a direction has no position. The result is not
// normalized: it shortens as the direction tilts into the depth.
vngeo::Vector2d projectDirection(const vngeo::Vector<double, 3> &direction, const MeasurementRenderer &renderer)
{
    const vngeo::Vector<double, 3> v = renderer.viewSystem.unitaryMatrix * direction;
    return {v.x(), v.y()};
}

// Only the text size follows the argument; the line style keeps a fixed 1.0.
DimensionStyleSet dimensionStyles(double fontSize)
{
    DimensionStyleSet styles;
    styles.lineStyle.fillColor = {0.0, 0.0, 0.0, 0.0};
    styles.lineStyle.fontSize = 1.0;
    styles.textStyle.strokeWidth = 0.1;
    styles.textStyle.fillColor = {0.0, 0.0, 0.0, 1.0};
    styles.textStyle.fontSize = fontSize;
    styles.textStyle.fontFamily = "Arial";
    return styles;
}

bool isParallel(const vngeo::Vector2d &direction, const vngeo::d2::Segment &segment)
{
    const vngeo::Vector2d d = segment.to - segment.from;
    const double dot = vngeo::dot(d, direction);
    // Squaring avoids roots and lets opposite directions count as parallel. For a chord (100, 0),
    // direction (1, 0.004) passes with 10000 against about 9999.96, while (1, 0.005) fails against
    // about 10000.05.
    return dot * dot >= parallelCosSquared * vngeo::squaredNorm(d) * vngeo::squaredNorm(direction);
}

bool bothOnLine(const vngeo::Point2d &first, const vngeo::Point2d &second, const vngeo::d2::Segment &segment)
{
    return onLine(first, segment) && onLine(second, segment);
}

} // namespace vncad

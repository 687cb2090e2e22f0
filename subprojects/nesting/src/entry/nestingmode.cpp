#include "entry/nestingmode.hpp"

#include "vngeo/d2/enclosingcircle.hpp"
#include "vngeo/d2/polygon.hpp"

#include <cmath>
#include <numbers>

namespace vnnest {

namespace {
// Corners of the boundary and of its bounding box agree within this.
constexpr double rectangleTolerance = 1e-4;
// A part is round when its enclosing circle exceeds its area by at most this share.
constexpr double roundAreaExcess = 0.2;
} // namespace

PartCircle partCircle(const vngeo::d2::Polygon &outline)
{
    // A circular outline is its own smallest circle, exactly; the enclosing circle of
    // the discretised contour would exceed it by the discretisation tolerance.
    if (!outline.path.empty() && outline.isCircle()) {
        return {outline.path.front().center, outline.path.front().radius};
    }
    const vngeo::d2::Polygon circle = vngeo::d2::enclosingCircle(outline);
    if (circle.path.empty()) {
        return {};
    }
    return {circle.path.front().center, circle.path.front().radius};
}

bool isAxisParallelRectangle(const vngeo::d2::Polygon &polygon)
{
    const vngeo::d2::Polygon boundary = vngeo::d2::oriented(vngeo::d2::Polygon(polygon), 1);
    const vngeo::Box<double, 2> &box = boundary.boundingBox();
    if (box.isEmpty()) {
        return false;
    }
    const vngeo::d2::Polygon rectangle = vngeo::d2::oriented(
        vngeo::d2::createRectangle(box.lower.x(), box.lower.y(), box.upper.x(), box.upper.y()), 1);
    return vngeo::d2::isEqual(boundary.path, rectangle.path, rectangleTolerance);
}

bool isRoundPart(const api::PreprocessedIop &part)
{
    const vngeo::d2::Polygon &outline = part.polygon.outerPolygon;
    if (outline.isCircle()) {
        return true;
    }
    const double area = outline.area();
    const double radius = partCircle(outline).radius;
    const double circleArea = std::numbers::pi * radius * radius;
    return roundAreaExcess * area >= circleArea - area;
}

NestingMode nestingMode(const std::vector<api::PreprocessedIop> &parts, const api::GlobalSettings &settings)
{
    if (!isAxisParallelRectangle(settings.boundary.polygon)) {
        return NestingMode::General;
    }
    bool allRound = true;
    for (const api::PreprocessedIop &part : parts) {
        if (!isRoundPart(part)) {
            allRound = false;
            break;
        }
    }
    if (allRound) {
        return NestingMode::Circles;
    }
    if (parts.size() == 1 && parts.front().minCount == 1 && parts.front().maxCount == 1) {
        return NestingMode::SinglePart;
    }
    return NestingMode::General;
}

} // namespace vnnest

/*
 * Checks flat representations by counts and summed areas instead of comparing geometry, so
 * different shapes of equal area can pass as equivalent. It also tells whether a contour or a
 * whole nesting has more segments than extrudedSegmentLimit.
 */
#include "zorvbase/cam/twodimrep.hpp"

#include <cmath>

namespace zorv::cam {

namespace {

// Summed areas of two representations that differ by less than this are the same.
constexpr double equivalentAreaTolerance = 0.1;

double summedArea(const std::vector<vngeo::d2::InnerOuterPolygon> &regions)
{
    double sum = 0;
    for (const auto &region : regions) {
        sum += region.area();
    }
    return sum;
}

bool sameArea(const std::vector<vngeo::d2::InnerOuterPolygon> &a, const std::vector<vngeo::d2::InnerOuterPolygon> &b)
{
    return a.size() == b.size() && std::abs(summedArea(a) - summedArea(b)) < equivalentAreaTolerance;
}

std::size_t segmentCount(const vngeo::d2::InnerOuterPolygon &contour)
{
    std::size_t segments = contour.outerPolygon.path.size();
    for (const auto &hole : contour.innerPolygons) {
        segments += hole.path.size();
    }
    return segments;
}

} // namespace

// A nesting result and bend lines exclude each other, and the number of engravings must equal the
// number of their segments.
bool TwoDimRepresentation::isValid() const
{
    if (!nestingResult.empty() && !bendLines.empty()) {
        return false;
    }
    return engravings.size() == engravings.segments.size();
}

// Overlapping areas count only when both sides have some. Sums of 500 and 500.05 match, 500 and
// 500.2 do not.
bool TwoDimRepresentation::isEquivalent(const TwoDimRepresentation &other) const
{
    if (bendLines.size() != other.bendLines.size() || bendZones.size() != other.bendZones.size()) {
        return false;
    }
    if (!sameArea(innerOuterPolygons, other.innerOuterPolygons)) {
        return false;
    }
    return overlappingAreas.empty() || other.overlappingAreas.empty() ||
           sameArea(overlappingAreas, other.overlappingAreas);
}

bool hasManyVertices(const vngeo::d2::InnerOuterPolygon &contour)
{
    return segmentCount(contour) > extrudedSegmentLimit;
}

// Counts per placement: a part with 40 segments placed ten times adds 400. Placements whose index
// names no part are skipped.
bool hasManyVertices(const NestingResult &result)
{
    std::size_t segments = 0;
    for (const auto &nesting : result.nestings) {
        for (const auto &placed : nesting.nestedParts) {
            if (placed.partIndex < result.parts.size()) {
                segments += segmentCount(result.parts[placed.partIndex].contour);
            }
        }
    }
    return segments > extrudedSegmentLimit;
}

} // namespace zorv::cam

#pragma once

// The hole contours of a flat part that lie within the affect distance of a bend's lower
// die, where the die would deform them: pieces of holes inside the band around each bend
// line, and the holes inside the bend zones.

#include "vngeo/d2/innerouterpolygon.hpp"

#include <optional>
#include <vector>

namespace zorv::cam {

// Half-width below which a bend has no band.
inline constexpr double minimumAffectDistance = 1e-6;

// The band of half-width d around the straight line from the first point P to the last
// point Q of the bend line, whatever the segments between: P+g, P-g, Q-g, Q+g, with g the
// direction from P to Q turned a quarter counter-clockwise and scaled to d (counter-clockwise
// for axes with y up). None for an empty bend line, a half-width below
// minimumAffectDistance, or P and Q coinciding, where the line has no direction.
[[nodiscard]] std::optional<vngeo::d2::Polygon> lowerDieAffectZone(const std::vector<vngeo::d2::Segment> &bendLine,
                                                                   double d);

// distances[i] is the affect distance of bend i (0 for a bend without one; missing
// entries count as 0). The result lists, bend by bend, the pieces of hole segments whose
// middle sample lies strictly inside the band of half-width distances[i] around the
// straight line from the first to the last point of bendLines[i], in hole order; then
// every segment of every hole of every bend zone. A segment may appear several times.
[[nodiscard]] std::vector<vngeo::d2::Segment>
affectedSegments(const std::vector<vngeo::d2::InnerOuterPolygon> &contours,
                 const std::vector<std::vector<vngeo::d2::Segment>> &bendLines,
                 const std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> &bendZones,
                 const std::vector<double> &distances);

struct TwoDimRepresentation;
// The same over the contours, bend lines and bend zones of a flat part.
[[nodiscard]] std::vector<vngeo::d2::Segment> affectedSegments(const TwoDimRepresentation &representation,
                                                               const std::vector<double> &distances);

} // namespace zorv::cam

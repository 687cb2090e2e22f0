#pragma once

// Part contours of lines and arcs turned into closed polylines whose every edge remembers
// the contour segment it stands for. Arcs become tangent polylines that run outside their
// circle or chords that run inside it, so that the polyline either contains the contour
// (outward) or lies inside it (inward), never farther from an arc than the tolerance.

#include "vngeo/d2/discretecontour.hpp"

#include <cstdint>
#include <vector>

namespace vngeo::d2 {

struct Segment;
class Polygon;
struct InnerOuterPolygon;

// The polylines of a region with holes: the outer one counter-clockwise, one clockwise
// polyline per hole, in the order of the holes.
struct DiscreteInnerOuterContours
{
    DiscreteContour outerContour;
    std::vector<DiscreteContour> innerContours;
};

// A simple polyline for a counter-clockwise contour, in the contour's direction. Origins
// count the segments of the contour after its continuing neighbours are merged. Where
// the approximations of an arc and another segment cross, both are made finer (halving
// the tolerance while the tolerance tried is at least 1/64); a polyline that still
// crosses itself is repaired when outward and given up (empty) when inward. The empty
// contour gives the empty result. Throws VNexception unless the tolerance is a positive
// number.
[[nodiscard]] DiscreteContour discretizeContour(const Polygon &contour, bool inward, double tolerance);

// The points that segment number segmentIndex contributes, its end point excluded (it is
// the next segment's start). The start point is left out where the segment or its
// predecessor is an arc approximated from outside and the segment leaves exactly back
// along the predecessor's arrival. Throws VNexception unless the tolerance is positive.
[[nodiscard]] DiscreteContour discretizeSegment(const Segment &segment, const Segment &previous,
                                                std::int64_t segmentIndex, bool inward, double tolerance);

// Either orientation in; the outer polyline with `inward`, every hole with the opposite
// side so that the region grows (or shrinks) as a whole, then turned clockwise with its
// origins mirrored. Throws VNexception unless the tolerance is positive.
[[nodiscard]] DiscreteInnerOuterContours discretizeInnerOuterPolygon(const InnerOuterPolygon &polygon, bool inward,
                                                                     double tolerance);

} // namespace vngeo::d2

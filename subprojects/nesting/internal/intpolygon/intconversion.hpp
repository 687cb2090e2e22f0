#pragma once

// From geometry polygons of lines and arcs to integer rings and back to the integer model
// of one nesting: sampling, directed rounding, removal of the notches the rounding makes,
// repair of rings that are not simple, the integer part polygon (grown by half the nesting
// distance and densified) and the integer boundary ring.
//
// The flag `shrink` decides on which side of the exact outline the integer outline lies:
// false lays it around the exact outline, true inside it.

#include "nesting/intpolygon/inttypes.hpp"

#include <cstdint>
#include <vector>

namespace vnnest::api {
struct GlobalSettings;
} // namespace vnnest::api

namespace vngeo::d2 {

class Polygon;
struct InnerOuterPolygon;

// A sample list rounded onto the grid: the ring, the entry of the sample each point came
// from and that sample's index.
struct RoundedRing
{
    IntegerRing points;
    PositionEntries origins;
    std::vector<std::int64_t> sampleIndices;
};

// Componentwise minimum and maximum; the inverted box of the largest doubles when empty.
[[nodiscard]] Box2d pointBoundingBox(const std::vector<Point2d> &points);

// Every sample rounded with roundVertex at scale s; a point equal to the last or to the
// first one kept is skipped. Empty when fewer than three points remain, and with shrink
// when the samples span at most one integer unit in width or height.
[[nodiscard]] RoundedRing roundSampledRing(const std::vector<Point2d> &samples, const PositionEntries &positions,
                                           bool shrink, double s);

// Drops the corners that the rounding put where the exact samples run straight or turn the
// other way (reflex corners of the enclosed area without shrink, convex ones with it). The
// result starts with the last point of the rounded ring.
[[nodiscard]] PositionedRing removeRoundingNotches(const RoundedRing &rounded, const std::vector<Point2d> &samples,
                                                   bool shrink);

// The points reversed in place and the entries mirrored to match.
void reverseRingWithPositions(PositionedRing &ring);

// The integer ring of a polygon at scale s, in the polygon's own direction; the empty ring
// when the polygon yields none. (The one-argument toIntegerRing of d2/pathoffset.hpp, which
// truncates sparse samples at unit scale for the laser contours, is a different conversion.)
[[nodiscard]] PositionedRing toIntegerRing(const Polygon &polygon, bool shrink, double tolerance, double scale);

// The outer ring converted with `shrink`, the holes with the opposite flag, in the order
// of the inner polygons. Empty when the outer ring yields nothing, or with shrink when a
// hole does; without shrink a hole that yields nothing is dropped.
[[nodiscard]] PositionedPolygon toIntegerPolygonWithHoles(const InnerOuterPolygon &polygon, bool shrink,
                                                          double tolerance, double scale);

// The rings without their entries.
[[nodiscard]] IntegerPolygon stripPositions(const PositionedPolygon &polygon);

// Splits every oblique edge longer than half the ring's diagonal into five to ten pieces
// whose new vertices round out of the enclosed area (shrink false) or into it (true).
// The input comes back when nothing is split or the rounding would flip the orientation.
[[nodiscard]] IntegerRing densifyRing(const IntegerRing &ring, bool shrink);

// The sampling tolerance of a part whose placed outline is width x height.
[[nodiscard]] double partSamplingTolerance(double contourTolerance, double width, double height);

// The point of a part that its placements move onto the grid's origin: near the middle
// of its outline's box, on a whole number of the lengths that one grid step stands for
// (1 when a length spans several steps), so that whole lengths stay whole on the grid and
// the part's integer polygon is the same wherever the part was drawn.
[[nodiscard]] Point2d partGridOrigin(const InnerOuterPolygon &part, double s);

// The part at one placement in the integer model of the nesting: laid around the exact
// outline, holes only when the settings keep them, grown by half the nesting distance,
// made simple, cleaned and densified. Empty when the part is wider or taller than the
// boundary, grown by half the distance it is wider than the boundary, or its outline
// vanishes on the grid. Throws VNexception when the placed part reaches farther than
// gridReach from the grid's origin (a placement that does not bring the part near it, a
// hole drawn far outside the outline, coordinates that are no numbers).
[[nodiscard]] IntegerPolygon integerPartPolygon(const InnerOuterPolygon &part,
                                                const CoordinateSystem<double, 2> &placement,
                                                const vnnest::api::GlobalSettings &settings);

// The boundary as a counter-clockwise integer ring inside the exact boundary. Throws
// VNexception when the boundary reaches farther than gridReach from the grid's origin.
[[nodiscard]] IntegerRing integerBoundaryRing(const vnnest::api::GlobalSettings &settings);

} // namespace vngeo::d2

#pragma once

// The Area functions that take or give the geometry kit's own objects: construction from
// kit curves, kit curves of segments, edge tessellation, loops to polygons and the face
// comparison. Callers that only need regions use d2/area.hpp and d2/areaconversion.hpp.

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/polygon.hpp"

#include "brepkit/brepkit.hpp"

#include <optional>
#include <vector>

namespace vngeo::d2 {

// Bounds an Area by the curves, given in any order and direction (null curves are
// skipped), with the tolerance clamped to [1e-4, 1e-3]: loops of curves become faces,
// loops inside them holes. No curves give an Area without faces. Throws VNexception
// "Area construction failed: ..." when the curves do not form closed loops or the
// faces cannot be built.
[[nodiscard]] Area createAreaFromCurves(std::vector<brepkit::Curve> curves, double tolerance);

// The kit curve of a segment in z = 0: a line, an arc about the segment's centre, or
// the full circle for an arc whose ends coincide. Null for a segment without extent.
[[nodiscard]] brepkit::Curve toKitCurve(const Segment &segment);
// The kit line from (x1, y1, 0) to (x2, y2, 0); null for coinciding ends.
[[nodiscard]] brepkit::Curve createKitLine(double x1, double y1, double x2, double y2);

// Points of the edge's curve from the relative parameter t0 to t1 (0 is the start of
// the edge's range, 1 its end; t0 > t1 gives the points of (t1, t0) in reverse order),
// no chord farther than chordTolerance from the curve. An angle limit below DBL_MAX also
// bounds the turn between chords.
[[nodiscard]] std::vector<Point2d> tessellateEdge(const brepkit::Edge &edge, double t0, double t1, double chordTolerance,
                                                  double angleLimit);
[[nodiscard]] std::vector<Point<double, 3>> tessellateEdge3d(const brepkit::Edge &edge, double t0, double t1,
                                                             double chordTolerance, double angleLimit);

// The loop as a closed polygon: circular edges become arcs (those shorter than
// 2 pi 1e-4 are dropped), other edges polylines of lines at least minLength long;
// the pieces are joined into a closed chain and neighbours merged within
// mergeTolerance; a loop of lines that the merge would leave with fewer than three (a
// sliver thinner than mergeTolerance) keeps its corners instead. Absent when fewer than
// three lines (and no arc) are given, or when the chain taken bounds no area.
[[nodiscard]] std::optional<Polygon> loopToPolygon(const brepkit::LoopUse &loop, double minLength,
                                                   double chordTolerance, double mergeTolerance);

// The faces have the same edge uses within the tolerance, in any order.
[[nodiscard]] bool facesEqual(const brepkit::Face &a, const brepkit::Face &b, double tolerance);

} // namespace vngeo::d2

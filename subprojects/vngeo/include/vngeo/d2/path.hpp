#pragma once

// Paths: chains of segments in travel order. Whether a path is open or closed is
// tested (isClosed, isContinuous), not recorded. Every operation returns a new value, but
// scaleInPlace, which changes the path it is given.

#include "vngeo/d1/intervalindex.hpp"
#include "vngeo/d2/segment.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vngeo::d2 {

using Path = std::vector<Segment>;

// ---- building new paths -----------------------------------------------------------

// Segment order reversed, ends swapped, arcCcw and arcCw exchanged.
[[nodiscard]] Path reversed(Path &&path);
// The segment rebuilt to start at `start` (arcs refitted with their old centre).
[[nodiscard]] Segment withStart(const Segment &s, Point2d start);
// Every segment starts exactly where the previous one ends; optionally closed.
[[nodiscard]] Path joined(const Path &path, bool close);
// A closed chain rebuilt so that every segment ends exactly at the next one's start,
// pieces of zero length dropped. The path must not be empty.
[[nodiscard]] Path reconnected(const Path &path);
// Runs of neighbours that `canMerge` accepts replaced by one segment; the last
// segment is merged into the first when possible.
[[nodiscard]] Path mergeSegments(const Path &path, double tolerance);
// The same in the path's own storage.
[[nodiscard]] Path mergeSegments(Path &&path, double tolerance);
// The first and the last segment of a path that a merged segment stands for; where the
// last run was merged into the first, the first segment's span wraps (first > last).
using SegmentSpan = std::pair<std::size_t, std::size_t>;
// The same, no run merged across the start of a segment that `kept` marks (where given; one
// flag for each segment, the first segment's start being the closing joint), and the span
// of each merged segment written to `spans` (where given).
[[nodiscard]] Path mergeSegments(Path &&path, double tolerance, const std::vector<bool> *kept,
                                 std::vector<SegmentSpan> *spans);
// Cuts back a last segment that runs back over an earlier segment.
[[nodiscard]] Path trimEndOverlap(const Path &path, double tolerance);
// (before, after) the point; after is empty when no segment is near it.
[[nodiscard]] std::pair<Path, Path> split(const Path &path, Point2d p, double tolerance);
// The part of a closed path from points[i] to points[j]; the whole path when i == j.
[[nodiscard]] Path subPath(const Path &path, const std::vector<Point2d> &points, unsigned i, unsigned j);
// Line starts and every step-th arc sample, in travel order; the path's end excluded.
[[nodiscard]] std::vector<Point2d> discretize(const Path &path, unsigned step);
[[nodiscard]] Path translated(const Path &path, double dx, double dy);
[[nodiscard]] Path rotated(const Path &path, double angle);
[[nodiscard]] Path transformed(const Path &path, const CoordinateSystem<double, 2> &cs);
// About the origin; arcs become polylines under unequal factors. Absent when no
// segment remains (an empty path gives an empty path).
[[nodiscard]] std::optional<Path> scaled(const Path &path, double sx, double sy);
// What scaled(path, factor, factor) gives, made in the path's own place; false when no
// segment remains (the path is then empty).
[[nodiscard]] bool scaleInPlace(Path &path, double factor);

// ---- proximity and intersection ---------------------------------------------------------

// skipOwnEnds: a contact at the segment's own end points does not count.
[[nodiscard]] bool intersects(const Segment &s, const Path &path, bool skipOwnEnds, double tolerance);
[[nodiscard]] bool intersects(const Path &outer, const Path &inner, double tolerance);
// A closed path that does not cross or touch itself except at shared end points.
[[nodiscard]] bool isSimple(const Path &path);
[[nodiscard]] bool isNear(const Path &path, Point2d p, double tolerance);
[[nodiscard]] bool isNear(const Path &path, Point2d p, double tolerance, double closureTolerance);
[[nodiscard]] bool isNear(const Segment &s, const Path &path, double tolerance, double closureTolerance);
[[nodiscard]] bool areNear(const Path &a, const Path &b, double tolerance, double closureTolerance);
// The largest double for an empty path.
[[nodiscard]] double distance(const Segment &s, const Path &path, double tolerance);

// ---- measures, positions and equality -------------------------------------------------------

[[nodiscard]] bool isClosed(const Path &path, double tolerance);
[[nodiscard]] bool isContinuous(const Path &path, double tolerance);
[[nodiscard]] double length(const Path &path);
// The point reached by moving a signed distance along the path from a start point on
// it; `closed` lets the walk continue over the ends.
[[nodiscard]] Point2d moveAlongPath(const Path &path, bool closed, Point2d start, double distance,
                                    double tolerance);
// Whether p comes before q in the segment's direction; both lie on the segment.
[[nodiscard]] bool precedesOnSegment(const Segment &s, Point2d p, Point2d q, double tolerance);
// (minimum, maximum) along the direction; the path must not be empty.
[[nodiscard]] std::pair<Point2d, Point2d> extremePoints(const Path &path, Point2d direction);
[[nodiscard]] std::uint32_t nearestPointIndex(const std::vector<Point2d> &points, Point2d p);
// The runs of points (of a closed sequence) nearly as near to p as the nearest one,
// each as {first index, index after the run}, merged.
[[nodiscard]] d1::IndexRanges nearestIndexRanges(const std::vector<Point2d> &points, Point2d p);
[[nodiscard]] std::size_t longestLineIndex(const Path &path);
// Exact comparison of every field; a not-a-number matches anything.
[[nodiscard]] bool operator==(const Path &a, const Path &b);
[[nodiscard]] bool isEqual(const Path &a, const Path &b, double tolerance);
// The same closed loop in the same direction, whatever segment it starts at.
[[nodiscard]] bool isCyclicallyEqual(const Path &first, Path second, double tolerance);

// ---- text -------------------------------------------------------------------------------

// Brace-initialisation source text; `name` may be empty.
[[nodiscard]] std::string toConstructorString(const Path &path, const std::string &name);

} // namespace vngeo::d2

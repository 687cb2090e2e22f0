/*
 * Converts polygon outlines into integer rings: an outline is sampled, the samples are rounded to
 * the grid, notches that the rounding made are dropped, and a ring that is still not simple is
 * repaired. Every kept point carries a position entry, so points and entries have to stay equally
 * long and be reversed together. An empty ring reports that nothing was left, and
 * toIntegerPolygonWithHoles decides what this means for the whole polygon.
 */
#include "intpolygon/intconversion.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/outlinerepair.hpp"
#include "vngeo/d2/polygon.hpp"

#include <algorithm>
#include <cmath>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// The exact outline counts as turning only beyond this cross product of its sample steps.
constexpr double exactTurnThreshold = 1e-5;

// The entry that stays with the point before a dropped notch: the one of the longer exact
// edge when both are lines or both arcs, a line's before an arc's.
PositionEntry survivingEntry(const PositionEntry &previous, const PositionEntry &current, double squaredIn,
                             double squaredOut)
{
    if (previous.segmentIndex == current.segmentIndex) {
        return previous;
    }
    if (!current.fromArc && previous.fromArc) {
        return current;
    }
    // After the test above this holds just when both entries are lines or both are arcs; on equal
    // lengths the current one wins. What remains is a line followed by an arc, where the line's
    // entry stays.
    if (previous.fromArc || !current.fromArc) {
        return squaredIn > squaredOut ? previous : current;
    }
    return previous;
}

} // namespace

Box2d pointBoundingBox(const std::vector<Point2d> &points)
{
    Box2d box;
    for (const Point2d &p : points) {
        box = extended(box, p);
    }
    return box;
}

// Rounds each sample with its two neighbours in view and merges samples that land on the same grid
// point. The index of the sample behind each kept point is stored too, because
// removeRoundingNotches compares the rounded corner with the exact one.
RoundedRing roundSampledRing(const std::vector<Point2d> &samples, const PositionEntries &positions, bool shrink,
                             double s)
{
    const std::size_t n = samples.size();
    if (shrink) {
        const Box2d box = pointBoundingBox(samples);
        // Shrinking leaves nothing of an outline that is at most one grid unit wide or high: a
        // width of 0.004 at scale 200 is 0.8 units and gives the empty ring.
        if ((box.upper.x() - box.lower.x()) * s <= 1 || (box.upper.y() - box.lower.y()) * s <= 1) {
            return {};
        }
    }
    bool positive = false;
    if (n >= 3) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Point2d &a = samples[i];
            const Point2d &b = samples[(i + 1) % n];
            sum += a.x() * b.y() - a.y() * b.x();
        }
        // The sign of the doubled area gives the sense of the ring. Fewer than three samples, or a
        // sum that is not a number, count as not positive.
        positive = sum > 0;
    }
    RoundedRing rounded;
    rounded.points.reserve(n);
    rounded.origins.reserve(n);
    rounded.sampleIndices.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d &p = samples[i];
        const Point2d &previous = samples[(i + n - 1) % n];
        const Point2d &next = samples[(i + 1) % n];
        const IntPoint q = roundVertex(p.x(), p.y(), s, previous.x(), previous.y(), next.x(), next.y(), positive, shrink);
        // The comparison covers the last and the first kept point only. This drops repeats in a
        // row and an end that closes onto the start; other repeated points stay in and are left to
        // the simplicity test in toIntegerRing.
        if (rounded.points.empty() || (!(q == rounded.points.back()) && !(q == rounded.points.front()))) {
            rounded.points.push_back(q);
            rounded.origins.push_back(positions[i]);
            rounded.sampleIndices.push_back(static_cast<std::int64_t>(i));
        }
    }
    // Two points or fewer enclose no area.
    if (rounded.points.size() <= 2) {
        return {};
    }
    return rounded;
}

// Tests corner i but appends the vertex before it, so a corner is dropped by stepping over it. The
// output therefore begins with the ring's last vertex.
PositionedRing removeRoundingNotches(const RoundedRing &rounded, const std::vector<Point2d> &samples, bool shrink)
{
    const IntegerRing &ring = rounded.points;
    const std::size_t n = ring.size();
    PositionedRing out;
    if (n == 0) {
        return out;
    }
    out.points.reserve(n);
    out.origins.reserve(n);
    const bool clockwise = ringOrientation(ring) == -1;
    // With the same sense the flagged corners turn right, otherwise left.
    const bool rightTurns = clockwise == shrink;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t previous = (i + n - 1) % n;
        const std::size_t next = (i + 1) % n;
        out.points.push_back(ring[previous]);
        const std::int64_t k = cross(ring[i] - ring[previous], ring[next] - ring[i]);
        // With shrink the flagged corners are the convex ones, without it the reflex ones.
        // Dropping a convex corner can only take area away and dropping a reflex one can only add
        // it, which keeps the ring on the side that the caller asked for.
        const bool flagged = rightTurns ? k < 0 : k > 0;
        bool notch = false;
        double squaredIn = 0;
        double squaredOut = 0;
        if (flagged) {
            const Point2d &sp = samples[static_cast<std::size_t>(rounded.sampleIndices[previous])];
            const Point2d &si = samples[static_cast<std::size_t>(rounded.sampleIndices[i])];
            const Point2d &sn = samples[static_cast<std::size_t>(rounded.sampleIndices[next])];
            const Vector2d a = si - sp;
            const Vector2d b = sn - si;
            const double x = a.x() * b.y() - a.y() * b.x();
            const bool exactTurns =
                rightTurns ? (x < -exactTurnThreshold || std::isnan(x)) : (x > exactTurnThreshold);
            // The rounded ring turns here but the exact samples do not turn the same way beyond
            // the threshold, so the corner comes from the rounding alone.
            notch = !exactTurns;
            squaredIn = squaredNorm(a);
            squaredOut = squaredNorm(b);
        }
        if (!notch) {
            out.origins.push_back(rounded.origins[previous]);
            ++i;
            continue;
        }
        out.origins.push_back(
            survivingEntry(rounded.origins[previous], rounded.origins[i], squaredIn, squaredOut));
        // The last vertex was already appended at i = 0, as the one before the first. Now that it
        // proves to be a notch, it has to leave the front again together with its entry.
        if (i == n - 1 && out.points.front() == ring[n - 1]) {
            out.points.erase(out.points.begin());
            out.origins.erase(out.origins.begin());
        }
        // The kept neighbour after the notch is not tested itself.
        i += 2;
    }
    return out;
}

void reverseRingWithPositions(PositionedRing &ring)
{
    std::reverse(ring.points.begin(), ring.points.end());
    mirrorPositionSequence(ring.origins);
}

// Samples in counter-clockwise direction whatever the polygon's sense, so that a polygon and its
// reverse get the same samples. The samples are turned back before rounding, and the result has
// the polygon's own sense.
PositionedRing toIntegerRing(const Polygon &polygon, bool shrink, double tolerance, double scale)
{
    const bool clockwise = polygon.isClockwise();
    SampledOutline outline;
    if (clockwise) {
        const Path reversedPath = reversed(Path(polygon.path));
        const Polygon counterClockwise(reversedPath);
        outline = sampleOutline(counterClockwise, shrink, tolerance);
    } else {
        outline = sampleOutline(polygon, shrink, tolerance);
    }
    if (outline.points.empty()) {
        return {};
    }
    if (clockwise) {
        std::reverse(outline.points.begin(), outline.points.end());
        mirrorPositionSequence(outline.origins);
    }
    const RoundedRing rounded = roundSampledRing(outline.points, outline.origins, shrink, scale);
    if (rounded.points.empty()) {
        return {};
    }
    PositionedRing ring = removeRoundingNotches(rounded, outline.points, shrink);
    if (isSimpleRing(ring.points)) {
        return ring;
    }
    if (ringOrientation(ring.points) == 1) {
        return repairIntegerContour(ring);
    }
    // The repair is given counter-clockwise rings, so another ring is reversed for it and its
    // result reversed back.
    reverseRingWithPositions(ring);
    PositionedRing loop = repairIntegerContour(ring);
    reverseRingWithPositions(loop);
    return loop;
}

PositionedPolygon toIntegerPolygonWithHoles(const InnerOuterPolygon &polygon, bool shrink, double tolerance,
                                            double scale)
{
    PositionedPolygon result;
    result.outer = toIntegerRing(polygon.outerPolygon, shrink, tolerance, scale);
    if (result.outer.points.empty()) {
        return {};
    }
    result.holes.reserve(polygon.innerPolygons.size());
    for (const Polygon &inner : polygon.innerPolygons) {
        // Shrinking the polygon means growing its holes, hence the opposite flag.
        PositionedRing hole = toIntegerRing(inner, !shrink, tolerance, scale);
        if (!hole.points.empty()) {
            result.holes.push_back(std::move(hole));
        } else if (shrink) {
            // A hole lost while shrinking would count as filled and make the result larger than
            // the polygon, so the whole polygon is given up. While growing, a lost hole only adds
            // area and is left out.
            return {};
        }
    }
    return result;
}

IntegerPolygon stripPositions(const PositionedPolygon &polygon)
{
    IntegerPolygon result;
    result.outer = polygon.outer.points;
    result.holes.reserve(polygon.holes.size());
    for (const PositionedRing &hole : polygon.holes) {
        result.holes.push_back(hole.points);
    }
    return result;
}

} // namespace vngeo::d2

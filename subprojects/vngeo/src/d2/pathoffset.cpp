#include "vngeo/d2/pathoffset.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "d2/loopchecks.hpp"
#include "d2/linebuffers.hpp"
#include "d2/internal.hpp"
#include "vngeo/d2/polygonrelations.hpp"
#include "d2/regionunion.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vngeo::d2 {

namespace {

using Internal::unit;
using Type = Segment::Type;

// Smallest distance and offset radius, closedness, containment, probing, moving along
// the path and splitting.
constexpr double tolerance = 1e-4;
// The segments of an open path at most whose raw offset tells which loop it runs along.
constexpr std::size_t votingSegments = 512;
// Arc samples per integer ring point: a quarter of the samples, at most 250 / 4.
constexpr std::size_t ringSampleCap = 250;
// How far the checked offset may stray from the distance and break off: short pieces
// collapse and ends are joined within the loop extraction's snapping distance of 1e-3, and
// along a finely divided ring a chord merged of a run of straight pieces strays up to a
// few thousandths inside at its middle, where the offset may start (2.3e-3 on a wavy disc
// of 200,000 lines at 5).
constexpr double checkClearance = 5e-3;

Point2d plus(Point2d p, Point2d direction, double f)
{
    return Point2d(p.x() + f * direction.x(), p.y() + f * direction.y());
}

Type opposite(Type t)
{
    return t == Type::arcCcw ? Type::arcCw : Type::arcCcw;
}

// The clockwise angle in [0, 2 pi) that turns the direction `reference` into `v`.
double clockwiseAngle(Point2d reference, Point2d v)
{
    const double angle = std::atan2(reference.x() * v.y() - reference.y() * v.x(),
                                    reference.x() * v.x() + reference.y() * v.y());
    return angle <= 0 ? -angle : 2 * std::numbers::pi - angle;
}

Path offsetSingleSegment(const Segment &s, double distance)
{
    if (s.type == Type::line) {
        const Point2d t = startDirection(s);
        const Point2d right(t.y(), -t.x());
        return {Segment(plus(s.from, right, distance), plus(s.to, right, distance))};
    }
    const double sense = s.type == Type::arcCcw ? 1 : -1;
    if (s.radius + sense * distance <= tolerance) {
        return {};
    }
    const Point2d from = plus(s.from, unit(s.center, s.from), sense * distance);
    const Point2d to = plus(s.to, unit(s.center, s.to), sense * distance);
    return {Segment(from, to, s.center, s.type)};
}

Polygon reversedLoop(const Polygon &loop)
{
    return Polygon(reversed(Path(loop.path)));
}

// The boundary loop of the union's first region that runs beside the closed path on the
// offset side, or null.
const Polygon *closedPathLoop(const InnerOuterPolygon &region, const Polygon &closed, double distance)
{
    const bool inwards = (distance < 0) == (closed.orientation() == 1);
    if (!inwards) {
        return &region.outerPolygon;
    }
    if (region.innerPolygons.empty()) {
        return nullptr;
    }
    // Of the holes inside the path (the union also leaves small ones between buffers, inside
    // and outside it) the largest.
    const Polygon *chosen = nullptr;
    for (const Polygon &hole : region.innerPolygons) {
        if (!hole.path.empty() && (chosen == nullptr || hole.area() > chosen->area()) &&
            closed.contains(hole.path.back().to, tolerance)) {
            chosen = &hole;
        }
    }
    return chosen;
}

// The segments of several loops by the cells of a grid of about their length, for telling
// which loop a point lies near.
class LoopGrid
{
public:
    LoopGrid(const std::vector<const Polygon *> &loops, double within)
        : loops(loops)
        , within(within)
    {
        double length = 0;
        std::size_t count = 0;
        for (const Polygon *loop : loops) {
            for (const Segment &s : loop->path) {
                length += s.length;
                ++count;
            }
        }
        cell = std::max(4 * length / static_cast<double>(std::max<std::size_t>(count, 1)), 64 * within);
        for (std::size_t l = 0; l < loops.size(); ++l) {
            for (std::size_t k = 0; k < loops[l]->path.size(); ++k) {
                const auto box = boundingBox(loops[l]->path[k]);
                forCells(box.lower.x() - within, box.lower.y() - within, box.upper.x() + within, box.upper.y() + within,
                         [&](std::int64_t c) { cells[c].emplace_back(l, k); });
            }
        }
    }

    // A loop that passes within the distance of p, the first of them; absent where none does.
    [[nodiscard]] std::optional<std::size_t> loopNear(Point2d p) const
    {
        const auto found = cells.find(key(index(p.x()), index(p.y())));
        if (found == cells.end()) {
            return std::nullopt;
        }
        std::optional<std::size_t> near;
        for (const auto &[l, k] : found->second) {
            if ((!near || l < *near) && squaredDistance(loops[l]->path[k], p, tolerance) <= within * within) {
                near = l;
            }
        }
        return near;
    }

private:
    [[nodiscard]] std::int64_t index(double v) const { return static_cast<std::int64_t>(std::floor(v / cell)); }
    static std::int64_t key(std::int64_t i, std::int64_t j) { return i * 1000003 + j; }

    template <typename Visit>
    void forCells(double x0, double y0, double x1, double y1, Visit &&visit) const
    {
        for (std::int64_t i = index(x0); i <= index(x1); ++i) {
            for (std::int64_t j = index(y0); j <= index(y1); ++j) {
                visit(key(i, j));
            }
        }
    }

    const std::vector<const Polygon *> &loops;
    double within;
    double cell = 1;
    std::unordered_map<std::int64_t, std::vector<std::pair<std::size_t, std::size_t>>> cells;
};

// Of the union's loops, the one that the offset of an open path runs along: the only
// loop, or the one on which most of the path's raw offset on that side lies. Each segment
// (of up to votingSegments spread along the path) whose point at the distance beside its
// middle lies on a loop votes for that loop by its length; a segment whose point lies
// inside the union, nearer to other segments, has no say. (A probe from one segment, the
// longest, found no loop where that segment lay deep in a crowded bay, and one beside a
// hairpin met the far loop.) Where no point lies on a loop the outer loop is taken.
const Polygon *openPathLoop(const Path &path, const InnerOuterPolygon &region, double distance)
{
    std::vector<const Polygon *> candidates{&region.outerPolygon};
    for (const Polygon &inner : region.innerPolygons) {
        candidates.push_back(&inner);
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    std::vector<double> votes(candidates.size(), 0);
    const LoopGrid grid(candidates, checkClearance);
    const std::size_t stride = (path.size() + votingSegments - 1) / votingSegments;
    for (std::size_t k = 0; k < path.size(); k += stride) {
        const Segment &s = path[k];
        if (s.length < tolerance) {
            continue;
        }
        const Point2d middle = moveAlongPath(Path{s}, false, s.from, s.length / 2, tolerance);
        Point2d normal;
        if (s.type == Type::line) {
            const Point2d t = unit(s.from, s.to);
            normal = Point2d(t.y(), -t.x());
        } else {
            const Point2d v = unit(s.center, middle);
            normal = s.type == Type::arcCcw ? v : Point2d(-v.x(), -v.y());
        }
        if (const std::optional<std::size_t> near = grid.loopNear(plus(middle, normal, distance))) {
            votes[*near] += s.length;
        }
    }
    const auto most = std::max_element(votes.begin(), votes.end());
    return *most > 0 ? candidates[static_cast<std::size_t>(most - votes.begin())] : candidates.front();
}

std::int32_t truncatedSaturated(double v)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(v, lowest, highest));
}

// The builders' rounding margins scale with the coordinates' magnitude (1e-9 of it where
// they match crossings and fit arcs), which 1e8 from the origin makes 0.1: more than
// short offsets and the loop extraction's snapping allow, so that small parts far out
// lost pieces of their offsets or all of them. A path whose coordinates are that much
// larger than it and the distance is offset about its box's middle and moved back.
std::optional<Point2d> originShift(const Path &path, double distance)
{
    Box2d box;
    for (const Segment &s : path) {
        Internal::growBox(box, boundingBox(s));
    }
    return Internal::localOrigin(box, distance);
}

// A corner or distance that is not a finite number has no distance to anything: the
// offset of the rest would be made up, so the path is refused.
void requireFinite(const Path &path, double distance)
{
    if (!std::isfinite(distance)) {
        throw VNexception("offsetPath: the distance " + std::to_string(distance) + " is not a finite number");
    }
    const auto finite = [](Point2d p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (std::size_t k = 0; k < path.size(); ++k) {
        const Segment &s = path[k];
        if (!finite(s.from) || !finite(s.to) || (isArc(s) && (!finite(s.center) || !std::isfinite(s.radius)))) {
            throw VNexception("offsetPath: segment " + std::to_string(k) + " of the path has a point that is not a finite number");
        }
    }
}

} // namespace

namespace {

Path offsetOf(const Path &path, double distance)
{
    const double d = std::abs(distance);
    if (d < tolerance) {
        return path;
    }
    if (path.empty()) {
        return {};
    }
    if (path.size() == 1) {
        return offsetSingleSegment(path.front(), distance);
    }
    if (auto offset = Internal::closedPathOffset(path, distance)) {
        return std::move(*offset);
    }
    const std::vector<InnerOuterPolygon> united = uniteSegmentBuffers(path, d);
    if (united.empty()) {
        return {};
    }
    // The buffers of a path that chains make one region; rounding may leave specks beside it.
    const InnerOuterPolygon &region = *std::max_element(united.begin(), united.end(), [](const auto &a, const auto &b) {
        return a.outerPolygon.area() < b.outerPolygon.area();
    });
    if (isClosed(path, tolerance)) {
        const Polygon closed(path);
        const Polygon *loop = closedPathLoop(region, closed, distance);
        if (loop == nullptr || loop->path.empty()) {
            return {};
        }
        // The section starts at the loop's sample nearest to the path's start; found from the
        // samples near it where it can be, since a loop's samples lie 0.1 apart along all of
        // it, far more than its segments on a long outline. The union's loops are polygons
        // of their segments as they are, as startAtNearest asks.
        const bool along = loop->orientation() == closed.orientation();
        Path started = along ? loop->path : reversed(Path(loop->path));
        if (Internal::startAtNearest(started, path.front().from)) {
            return started;
        }
        return loopSectionAlongPath(path, along ? *loop : reversedLoop(*loop));
    }
    const Polygon *loop = openPathLoop(path, region, distance);
    if (loop == nullptr || loop->path.empty()) {
        return {};
    }
    if (auto section = Internal::capToCapSection(path, *loop, distance)) {
        return std::move(*section);
    }
    // Union loops keep their region on the left, so they run with the path on its right
    // side; on the left side the reversal restores the path's direction.
    if (distance > 0) {
        return loopSectionAlongPath(path, *loop);
    }
    return loopSectionAlongPath(path, reversedLoop(*loop));
}

} // namespace

Path offsetPath(const Path &path, double distance)
{
    requireFinite(path, distance);
    if (std::abs(distance) < tolerance) {
        return offsetOf(path, distance);
    }
    // Checked where it was made: the distances of points from arcs far out round by more
    // than the check's clearance.
    const auto checked = [distance](const Path &input) {
        Path offset = offsetOf(input, distance);
        ZORV_CHECK(checkOffset(input, offset, std::abs(distance), checkClearance, "offset"));
        return offset;
    };
    if (const std::optional<Point2d> shift = originShift(path, distance)) {
        return Internal::movedBy(checked(Internal::movedBy(path, -shift->x(), -shift->y())), shift->x(), shift->y());
    }
    return checked(path);
}

std::pair<Polygon, Polygon> segmentBuffer(const Segment &segment, double d)
{
    if (segment.type == Type::line) {
        const Point2d p0 = segment.from;
        const Point2d p1 = segment.to;
        // A line without length buffers as a disc around its point.
        const Point2d u = Internal::coincide(p0, p1) ? Point2d(1, 0) : unit(p0, p1);
        const Point2d n(-u.y(), u.x());
        const Path capsule{Segment(plus(p0, n, d), plus(p0, n, -d), p0, Type::arcCcw),
                           Segment(plus(p0, n, -d), plus(p1, n, -d)),
                           Segment(plus(p1, n, -d), plus(p1, n, d), p1, Type::arcCcw),
                           Segment(plus(p1, n, d), plus(p0, n, d))};
        return {Polygon(capsule), Polygon()};
    }
    if (std::abs(sweepAngle(segment)) <= std::numbers::pi) {
        return {arcBuffer(segment, d), Polygon()};
    }
    const Point2d middle = moveAlongPath(Path{segment}, false, segment.from, segment.length / 2, tolerance);
    return {arcBuffer(Segment(segment.from, middle, segment.center, segment.type), d),
            arcBuffer(Segment(middle, segment.to, segment.center, segment.type), d)};
}

// The arc about the centre from one point to the other, or where they coincide (which an
// arc takes for a whole circle) the line between them, which strays from that arc by less
// than their distance.
Segment arcOrChord(Point2d from, Point2d to, Point2d centre, Type type)
{
    return Internal::coincide(from, to) ? Segment(from, to) : Segment(from, to, centre, type);
}

Polygon arcBuffer(const Segment &arc, double d)
{
    const Point2d a = arc.from;
    const Point2d b = arc.to;
    const Point2d c = arc.center;
    const Type t = arc.type;
    const Point2d uA = unit(c, a);
    const Point2d uB = unit(c, b);
    const Point2d p1 = plus(a, uA, d);
    const Point2d p2 = plus(b, uB, d);
    const Segment outer(p1, p2, c, t);
    Path loop;
    if (d + tolerance < arc.radius) {
        const Point2d innerEnd = plus(b, uB, -d);
        const Point2d innerStart = plus(a, uA, -d);
        // The inner arc of a short arc whose radius the distance nearly reaches may be
        // shorter than the coincidence distance.
        loop = {outer, Segment(p2, innerEnd, b, t), arcOrChord(innerEnd, innerStart, c, opposite(t)),
                Segment(innerStart, p1, a, t)};
    } else {
        // The caps meet on the centre's side of the chord: of the two points where they
        // cross, seen from p1 clockwise from the outer arc's start direction, the first for
        // a counter-clockwise arc and the second for a clockwise one.
        const auto [q1, q2] = circleIntersections(a, d, b, d);
        const Point2d start = startDirection(outer);
        const bool firstComesFirst = clockwiseAngle(start, unit(p1, q1)) <= clockwiseAngle(start, unit(p1, q2));
        const Point2d q = (t == Type::arcCcw) == firstComesFirst ? q1 : q2;
        loop = {outer, Segment(p2, q, b, t), Segment(q, p1, a, t)};
    }
    Polygon buffer(loop);
    if (buffer.orientation() != 1) {
        return Polygon(reversed(std::move(loop)));
    }
    return buffer;
}

std::vector<Polygon> segmentBuffers(const Path &path, double distance)
{
    const double d = std::abs(distance);
    std::vector<Polygon> buffers;
    buffers.reserve(path.size());
    for (const Segment &s : path) {
        auto [first, second] = segmentBuffer(s, d);
        buffers.push_back(std::move(first));
        if (!second.path.empty()) {
            buffers.push_back(std::move(second));
        }
    }
    return buffers;
}

Path loopSectionAlongPath(const Path &path, const Polygon &loop)
{
    const std::uint64_t n = loop.samplePoints().first.size();
    if (n == 0 || path.empty()) {
        return {};
    }
    // The last sample of the first run nearest to the start; no run at all only where no
    // distance compares (a point not a number).
    const d1::IndexRanges nearStart = loop.nearestSampleRanges(path.front().from);
    if (nearStart.empty()) {
        return {};
    }
    const std::uint64_t afterRun = nearStart.front().second.value();
    const d1::IntervalIndex e(static_cast<std::uint32_t>((n + afterRun - 1) % n));
    if (isClosed(path, tolerance)) {
        return loop.subPath(e, e);
    }
    const d1::IndexRanges nearEnd = loop.nearestSampleRanges(path.back().to);
    if (nearEnd.empty()) {
        return {};
    }
    // Ends that map to one sample lie beside each other, nearer than the distance: the
    // section goes all the way round the loop.
    const d1::IntervalIndex g = nearEnd.front().first;
    return loop.subPath(e, g);
}

IntegerRing toIntegerRing(const Polygon &polygon)
{
    const std::size_t n = polygon.samplePoints().first.size();
    const auto stride = static_cast<unsigned>(std::max<std::size_t>(1, std::min(n, ringSampleCap) / 4));
    IntegerRing ring;
    for (const Point2d &p : discretize(polygon.path, stride)) {
        ring.push_back({truncatedSaturated(p.x()), truncatedSaturated(p.y())});
    }
    return ring;
}

} // namespace vngeo::d2

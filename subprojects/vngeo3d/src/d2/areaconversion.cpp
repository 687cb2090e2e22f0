// Conversion between InnerOuterPolygon and Area, through kit curves one way and edge
// tessellation (arcs kept as arcs) the other way.

#include "vngeo3d/d2/areaconversion.hpp"

#include "d2/areainternal.hpp"
#include "d2/areakit.hpp"

#include <spdlog/spdlog.h>
#include "vnstd/vnexactsign.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <numbers>
#include <optional>
#include <span>

namespace vngeo::d2 {

using Internal::kitValue;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
// Circular edges shorter than this are dropped from a loop: a circle of radius 1e-4.
constexpr double shortestArc = twoPi * 1e-4;

double squaredDistance(Point2d a, Point2d b)
{
    return squaredNorm(a - b);
}

void appendCurves(std::vector<brepkit::Curve> &curves, const Polygon &polygon)
{
    for (const Segment &s : polygon.path) {
        curves.push_back(toKitCurve(s));
    }
}

void appendCurves(std::vector<brepkit::Curve> &curves, const InnerOuterPolygon &region)
{
    appendCurves(curves, region.outerPolygon);
    for (const Polygon &hole : region.innerPolygons) {
        appendCurves(curves, hole);
    }
}

constexpr double conversionTolerance = 1e-4;

// How far the curve's value at an end may lie from the end's vertex, relative to the
// coordinates, for the vertex to stand for it: rounding, no more.
constexpr double vertexRounding = 1e-12;

// The point at the start (0) or end (1) of the edge: its vertex, which the edges that
// meet there share, where the curve's value lies within rounding of it. Arcs of two
// faces that meet at a crossing are evaluated each on its own circle, a few units in the
// last place apart, and their chords then cross near the point instead of meeting there.
Point2d endPoint(const brepkit::LoopUse::Reading &reading, int end)
{
    const brepkit::Point3 &c = reading.curveEnds[static_cast<std::size_t>(end)];
    const Point2d p(c.x, c.y);
    if (!reading.vertices) {
        return p;
    }
    const brepkit::Point3 &q = reading.vertices.value()[static_cast<std::size_t>(end)];
    const Point2d v(q.x, q.y);
    const double scale = std::max({1.0, std::abs(p.x()), std::abs(p.y())});
    const double near = vertexRounding * scale;
    return squaredDistance(p, v) <= near * near ? v : p;
}

// Appends the points of a tessellated edge from start to end as lines at least
// sqrt(minLengthSquared) long; an edge shorter than that is bridged by one line from
// where the chain is, unless the chain already ends at the edge's end.
void appendPolyline(Path &segments, std::span<const Point2d> points, Point2d start, Point2d end,
                    double minLengthSquared)
{
    std::size_t j = 1;
    while (j < points.size() && squaredDistance(points[j], points[0]) < minLengthSquared) {
        ++j;
    }
    if (j >= points.size()) {
        const Point2d from = segments.empty() ? start : segments.back().to;
        if (squaredDistance(end, from) >= coincidentSquared) {
            segments.emplace_back(from, end);
        }
        return;
    }
    segments.emplace_back(points[0], points[j]);
    for (std::size_t k = j + 1; k < points.size(); ++k) {
        if (squaredDistance(points[k], segments.back().to) >= minLengthSquared) {
            segments.emplace_back(segments.back().to, points[k]);
        }
    }
    if (squaredDistance(segments.back().from, end) >= coincidentSquared) {
        segments.back() = Segment(segments.back().from, end);
    }
}

// Whether a chain has enough pieces to bound something: three lines, or an arc among
// fewer pieces.
bool enoughPieces(const Path &chain)
{
    const bool hasArc = std::any_of(chain.begin(), chain.end(), [](const Segment &s) { return isArc(s); });
    return !chain.empty() && (chain.size() > 2 || hasArc);
}

// The closed chain as a polygon where it bounds an area: absent for fewer than three lines
// (and no arc), and for a chain that runs there and back.
std::optional<Polygon> boundingPolygon(Path &&chain)
{
    if (!enoughPieces(chain)) {
        return std::nullopt;
    }
    Polygon polygon(std::move(chain));
    if (polygon.signedArea() == 0) {
        return std::nullopt;
    }
    return polygon;
}

// The closed chain of joined pieces with neighbours merged within the tolerance, no run
// merged across the start of a piece that `kept` marks (where given). A loop of lines
// thinner than the merge's straightness (a sliver triangle), which merging leaves with
// fewer than three lines, keeps its pieces instead. `altered` gets, for each side of the
// polygon, whether merging made it of more than one piece, and `spans` the first and the
// last piece it stands for. Absent where the chain taken bounds no area.
std::optional<Polygon> mergedChain(const Path &chain, double mergeTolerance, const std::vector<bool> *kept,
                                   std::vector<bool> &altered, std::vector<SegmentSpan> &spans)
{
    Path merged = mergeSegments(Path(chain), mergeTolerance, kept, &spans);
    if (!enoughPieces(merged)) {
        merged = chain;
        spans.clear();
        for (std::size_t k = 0; k < chain.size(); ++k) {
            spans.emplace_back(k, k);
        }
    }
    altered.resize(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        altered[k] = spans[k].first != spans[k].second;
    }
    return boundingPolygon(std::move(merged));
}

// The pieces of a loop joined into a closed chain; empty where fewer than three lines (and
// no arc) are given.
Path closedChain(const Path &segments)
{
    return enoughPieces(segments) ? joined(segments, true) : Path();
}

// The pieces of a loop joined into a closed chain, neighbours merged within the
// tolerance (mergedChain). Absent when fewer than three lines (and no arc) are given, or
// when the chain taken bounds no area.
std::optional<Polygon> closedPolygon(Path &&segments, double mergeTolerance)
{
    const Path chain = closedChain(segments);
    if (chain.empty()) {
        return std::nullopt;
    }
    std::vector<bool> altered;
    std::vector<SegmentSpan> spans;
    return mergedChain(chain, mergeTolerance, nullptr, altered, spans);
}

} // namespace

brepkit::Curve toKitCurve(const Segment &segment)
{
    if (!isArc(segment)) {
        return createKitLine(segment.from.x(), segment.from.y(), segment.to.x(), segment.to.y());
    }
    const brepkit::Placement placement{{segment.center.x(), segment.center.y(), 0}, {1, 0, 0}, {0, 1, 0}};
    double start = 0;
    double end = twoPi;
    if (squaredDistance(segment.from, segment.to) >= coincidentSquared) {
        const double angleFrom = std::atan2(segment.from.y() - segment.center.y(), segment.from.x() - segment.center.x());
        const double angleTo = std::atan2(segment.to.y() - segment.center.y(), segment.to.x() - segment.center.x());
        // The kit's arcs turn counter-clockwise; a clockwise arc is the same point set
        // from its end to its start.
        start = segment.type == Segment::Type::arcCcw ? angleFrom : angleTo;
        end = segment.type == Segment::Type::arcCcw ? angleTo : angleFrom;
        while (end <= start) {
            end += twoPi;
        }
    }
    auto arc = brepkit::Curve::arc(placement, segment.radius, start, end);
    return arc ? std::move(arc).value() : brepkit::Curve();
}

namespace {

// Appends the polygon's corners as a ring; false where a segment is an arc or does not
// start exactly where the previous one ends.
bool appendRing(brepkit::PlainRegion &rings, const Polygon &polygon)
{
    const Path &path = polygon.path;
    const std::size_t first = rings.points.size();
    rings.points.resize(first + path.size());
    brepkit::PlainPoint *corner = rings.points.data() + first;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const Segment &s = path[k];
        if (s.type != Segment::Type::line || s.to != path[k + 1 == path.size() ? 0 : k + 1].from) {
            rings.points.resize(first);
            return false;
        }
        corner[k] = {s.from.x(), s.from.y()};
    }
    rings.ringEnds.push_back(static_cast<std::uint32_t>(rings.points.size()));
    return true;
}

// The regions' rings as point rings, one face each; absent where a side is an arc or a
// ring does not close.
std::optional<brepkit::PlainRegion> ringsOfRegions(std::span<const InnerOuterPolygon> regions)
{
    // Told before any point is copied: regions with arcs go to the loop finder whole.
    const auto hasArc = [](const Polygon &ring) { return std::any_of(ring.path.begin(), ring.path.end(), isArc); };
    for (const InnerOuterPolygon &region : regions) {
        if (hasArc(region.outerPolygon) || std::any_of(region.innerPolygons.begin(), region.innerPolygons.end(), hasArc)) {
            return std::nullopt;
        }
    }
    brepkit::PlainRegion rings;
    std::size_t count = 0;
    std::size_t ringCount = 0;
    for (const InnerOuterPolygon &region : regions) {
        count += region.outerPolygon.path.size();
        for (const Polygon &hole : region.innerPolygons) {
            count += hole.path.size();
        }
        ringCount += region.innerPolygons.size() + 1;
    }
    rings.points.reserve(count);
    rings.ringEnds.reserve(ringCount);
    rings.faceEnds.reserve(regions.size());
    for (const InnerOuterPolygon &region : regions) {
        if (!appendRing(rings, region.outerPolygon)) {
            return std::nullopt;
        }
        for (const Polygon &hole : region.innerPolygons) {
            if (!appendRing(rings, hole)) {
                return std::nullopt;
            }
        }
        rings.faceEnds.push_back(static_cast<std::uint32_t>(rings.ringEnds.size()));
    }
    return rings;
}

// The rings with corners of different rings that lie nearer than `distance` to each other
// (and are not alike) made one point, as the loop finder joins the corners where two
// chains of curves touch that near: each group of such corners goes to their mean, and a
// ring's corner that comes onto its predecessor goes. Absent where no corners are that
// near, where a ring keeps fewer than three corners, or where coordinates are not finite.
std::optional<brepkit::PlainRegion> nearCornersJoined(const brepkit::PlainRegion &rings, double distance)
{
    const std::uint32_t n = static_cast<std::uint32_t>(rings.points.size());
    std::vector<std::uint32_t> ringOf(n);
    for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
        std::fill(ringOf.begin() + rings.ringBegin(r), ringOf.begin() + rings.ringEnds[r], r);
    }
    // The corners by the cell of side `distance` that holds them: corners that near lie in
    // the same or neighbouring cells.
    struct Cell
    {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::uint32_t k = 0;
        bool operator<(const Cell &o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : k < o.k; }
    };
    std::vector<Cell> cells(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const double cx = std::floor(rings.points[k].x / distance);
        const double cy = std::floor(rings.points[k].y / distance);
        if (!(std::abs(cx) < 1e18) || !(std::abs(cy) < 1e18)) {
            return std::nullopt;
        }
        cells[k] = {static_cast<std::int64_t>(cx), static_cast<std::int64_t>(cy), k};
    }
    std::sort(cells.begin(), cells.end());
    // Groups of joined corners, each led by its lowest index.
    std::vector<std::uint32_t> leader(n);
    std::iota(leader.begin(), leader.end(), 0U);
    const auto leaderOf = [&](std::uint32_t k) {
        while (leader[k] != k) {
            k = leader[k] = leader[leader[k]];
        }
        return k;
    };
    bool joined = false;
    const double limit = distance * distance;
    for (const Cell &c : cells) {
        const brepkit::PlainPoint p = rings.points[c.k];
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto it = std::lower_bound(cells.begin(), cells.end(), Cell{c.x + dx, c.y + dy, 0});
                for (; it != cells.end() && it->x == c.x + dx && it->y == c.y + dy; ++it) {
                    const brepkit::PlainPoint q = rings.points[it->k];
                    const double ex = p.x - q.x, ey = p.y - q.y;
                    if (it->k <= c.k || ringOf[it->k] == ringOf[c.k] || p == q || !(ex * ex + ey * ey < limit)) {
                        continue;
                    }
                    const std::uint32_t a = leaderOf(c.k), b = leaderOf(it->k);
                    leader[std::max(a, b)] = std::min(a, b);
                    joined = true;
                }
            }
        }
    }
    if (!joined) {
        return std::nullopt;
    }
    // Each group's point: the mean of its corners, summed in the order of the sides' ends
    // as the loop finder sums the curve ends it joins.
    std::vector<brepkit::PlainPoint> sum(n, {0, 0});
    std::vector<std::uint32_t> ends(n, 0);
    for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
        const std::uint32_t begin = rings.ringBegin(r), end = rings.ringEnds[r];
        for (std::uint32_t k = begin; k < end; ++k) {
            for (const std::uint32_t corner : {k, k + 1 == end ? begin : k + 1}) {
                const std::uint32_t g = leaderOf(corner);
                sum[g].x += rings.points[corner].x;
                sum[g].y += rings.points[corner].y;
                ++ends[g];
            }
        }
    }
    const auto pointOf = [&](std::uint32_t k) {
        const std::uint32_t g = leaderOf(k);
        return ends[g] <= 2 ? rings.points[k] : brepkit::PlainPoint{sum[g].x / ends[g], sum[g].y / ends[g]};
    };
    brepkit::PlainRegion result;
    result.tolerance = rings.tolerance;
    result.faceEnds = rings.faceEnds;
    result.points.reserve(n);
    result.ringEnds.reserve(rings.ringCount());
    for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
        const std::size_t first = result.points.size();
        for (std::uint32_t k = rings.ringBegin(r); k < rings.ringEnds[r]; ++k) {
            const brepkit::PlainPoint p = pointOf(k);
            if (result.points.size() == first || !(result.points.back() == p)) {
                result.points.push_back(p);
            }
        }
        while (result.points.size() > first + 1 && result.points.back() == result.points[first]) {
            result.points.pop_back();
        }
        if (result.points.size() < first + 3) {
            return std::nullopt;
        }
        result.ringEnds.push_back(static_cast<std::uint32_t>(result.points.size()));
    }
    return result;
}

// The regions of lines only whose rings bound one face each, as they stand or with
// their features narrower than the kit's tolerance merged, without the search for loops
// among loose curves; absent otherwise. Rings that do so only once corners of different
// rings nearer than the tolerance are one point are taken so.
std::optional<Area> plainArea(std::span<const InnerOuterPolygon> regions)
{
    auto rings = ringsOfRegions(regions);
    if (!rings) {
        return std::nullopt;
    }
    if (auto faces = brepkit::plainFacesMerging(std::move(*rings), conversionTolerance)) {
        return Area(std::move(*faces));
    }
    // The rings again as given: the failed attempt may have turned or noded them.
    rings = ringsOfRegions(regions);
    auto joined = nearCornersJoined(*rings, conversionTolerance);
    if (!joined) {
        return std::nullopt;
    }
    auto faces = brepkit::plainFacesMerging(std::move(*joined), conversionTolerance);
    if (!faces) {
        return std::nullopt;
    }
    return Area(std::move(*faces));
}

} // namespace

Area createArea(const InnerOuterPolygon &region)
{
    if (auto plain = plainArea({&region, 1})) {
        return std::move(*plain);
    }
    std::vector<brepkit::Curve> curves;
    appendCurves(curves, region);
    return createAreaFromCurves(std::move(curves), conversionTolerance);
}

Area createArea(const std::vector<InnerOuterPolygon> &regions)
{
    if (auto plain = plainArea(regions)) {
        return std::move(*plain);
    }
    std::vector<brepkit::Curve> curves;
    for (const InnerOuterPolygon &region : regions) {
        appendCurves(curves, region);
    }
    return createAreaFromCurves(std::move(curves), conversionTolerance);
}

namespace {

// The pieces of the loop in order: circular edges as arcs (those shorter than shortestArc
// dropped), other edges as polylines of lines at least minLength long.
Path loopPieces(const brepkit::LoopUse &loop, double minLength, double chordTolerance)
{
    Path segments;
    const double minLengthSquared = minLength * minLength;
    for (const brepkit::LoopUse::Reading &r : kitValue(loop.readings(), "Area conversion failed")) {
        const bool forward = r.use.runsWithEdge();
        const Point2d start = endPoint(r, forward ? 0 : 1);
        const Point2d end = endPoint(r, forward ? 1 : 0);

        if (r.circle) {
            if (!r.length) {
                SPDLOG_WARN("Length of a circular edge unknown, edge dropped");
                continue;
            }
            if (*r.length < shortestArc) {
                continue;
            }
            const Point2d c(r.circle->center.x, r.circle->center.y);
            const Vector2d v(r.startDerivative.x, r.startDerivative.y);
            const double turn = ((start.x() - c.x()) * v.y() - (start.y() - c.y()) * v.x()) * (forward ? 1 : -1);
            segments.emplace_back(start, end, c, turn > 0 ? Segment::Type::arcCcw : Segment::Type::arcCw);
            continue;
        }

        if (r.kind == brepkit::CurveKind::line) {
            // A line's tessellation: its curve's values at the ends of its range.
            const brepkit::Point3 &a = r.curveEnds[forward ? 0 : 1];
            const brepkit::Point3 &b = r.curveEnds[forward ? 1 : 0];
            const std::array<Point2d, 2> points{Point2d(a.x, a.y), Point2d(b.x, b.y)};
            appendPolyline(segments, points, start, end, minLengthSquared);
            continue;
        }
        appendPolyline(segments, tessellateEdge(r.use.edge(), forward ? 0 : 1, forward ? 1 : 0, chordTolerance, DBL_MAX),
                       start, end, minLengthSquared);
    }
    return segments;
}

} // namespace

std::optional<Polygon> loopToPolygon(const brepkit::LoopUse &loop, double minLength, double chordTolerance,
                                     double mergeTolerance)
{
    return closedPolygon(loopPieces(loop, minLength, chordTolerance), mergeTolerance);
}

namespace {

// Rings that merging left with at most this many lines are checked for sides that cross:
// merging both sides of a thin sliver along a curve may make them cross each other.
constexpr std::size_t checkedMergedLines = 64;

// Whether two sides of the closed chain of lines that are not neighbours meet, or two
// neighbours fold onto each other, by exact signs.
bool meetsItself(const Path &chain)
{
    const std::size_t n = chain.size();
    const auto sign = [](Point2d a, Point2d b, Point2d c) {
        return vnexact::orientation(a.x(), a.y(), b.x(), b.y(), c.x(), c.y());
    };
    const auto within = [](Point2d a, Point2d b, Point2d c) {
        return std::min(a.x(), b.x()) <= c.x() && c.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= c.y() &&
               c.y() <= std::max(a.y(), b.y());
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d p0 = chain[i].from, p1 = chain[i].to;
        // The next side must not run back along this one.
        const Point2d q1 = chain[i + 1 == n ? 0 : i + 1].to;
        const double back = (p0.x() - p1.x()) * (q1.x() - p1.x()) + (p0.y() - p1.y()) * (q1.y() - p1.y());
        if (sign(p0, p1, q1) == 0 && back > 0) {
            return true;
        }
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j + 1 == n) {
                continue; // neighbours across the closing corner
            }
            const Point2d r0 = chain[j].from, r1 = chain[j].to;
            const int o1 = sign(p0, p1, r0), o2 = sign(p0, p1, r1), o3 = sign(r0, r1, p0), o4 = sign(r0, r1, p1);
            if ((o1 * o2 < 0 && o3 * o4 < 0) || (o1 == 0 && within(p0, p1, r0)) || (o2 == 0 && within(p0, p1, r1)) ||
                (o3 == 0 && within(r0, r1, p0)) || (o4 == 0 && within(r0, r1, p1))) {
                return true;
            }
        }
    }
    return false;
}

// The ring's sides between its points as they stand.
std::optional<Polygon> ringAsItStands(const brepkit::PlainRegion &plain, std::uint32_t ring)
{
    const std::uint32_t begin = plain.ringBegin(ring), end = plain.ringEnds[ring];
    Path sides;
    sides.reserve(end - begin);
    for (std::uint32_t k = begin; k < end; ++k) {
        const brepkit::PlainPoint p = plain.points[k], q = plain.points[k + 1 == end ? begin : k + 1];
        sides.emplace_back(Point2d(p.x, p.y), Point2d(q.x, q.y));
    }
    return boundingPolygon(std::move(sides));
}

// The ring's points as a closed polygon: what closedPolygon gives for its sides taken one
// by one as appendPolyline takes a line edge, in one pass that makes only the segments
// that remain after merging. A side shorter than minLength is bridged from where the
// chain is; joining moves a segment's start onto the previous segment's end; runs of
// lines that canMergeLines accepts become one. A corner where another ring touches this
// one (`touching`, by point, where given) is neither bridged nor merged away unless it lies
// exactly on the merged line: else the rings would cross or touch along a side there. A
// ring thinner than the merge's straightness, which merging would leave with fewer than
// three lines, keeps its corners (only its short sides bridged); a ring of few lines whose
// merged sides would meet each other is given as it stands. `altered` gets, for each side
// of the polygon, whether it differs from the ring's side as it stands (merged, bridged
// or moved onto its neighbour), and `spans` the first and the last of the ring's points
// that it stands for.
std::optional<Polygon> plainRingToPolygon(const brepkit::PlainRegion &plain, std::uint32_t ring, double minLength,
                                          double mergeTolerance, const std::vector<bool> *touching,
                                          std::vector<bool> &altered, std::vector<SegmentSpan> &spans)
{
    const auto stays = [&](std::uint32_t k) { return touching && (*touching)[k]; };
    const double minLengthSquared = minLength * minLength;
    const std::uint32_t begin = plain.ringBegin(ring);
    const std::uint32_t end = plain.ringEnds[ring];
    const auto at = [&](std::uint32_t k) { return Point2d(plain.points[k].x, plain.points[k].y); };
    struct Line
    {
        Point2d from;
        Point2d to;
        std::vector<Point2d> touches; // corners of touching rings merged into it
        bool altered = false;         // not a side of the ring as it stands
        std::uint32_t first = 0;      // the ring's points it stands for, first to last
        std::uint32_t last = 0;
    };
    // Whether the line may become `from` to `to`: every touch it holds stays on it exactly.
    const auto keepsTouches = [](const std::vector<Point2d> &touches, Point2d from, Point2d to) {
        return std::all_of(touches.begin(), touches.end(), [&](Point2d t) {
            return vnexact::orientation(from.x(), from.y(), to.x(), to.y(), t.x(), t.y()) == 0;
        });
    };
    Path merged;
    merged.reserve(end - begin);
    // Whether the first and the last merged line hold touches (the closing merge joins them).
    bool firstTouches = false, lastTouches = false;
    std::size_t lines = 0;
    // The chain with its first line starting at `first` where given (the closing join),
    // merged into `merged` where `merge`; returns the last line's end.
    const auto walk = [&](std::optional<Point2d> first, bool merge) {
        merged.clear();
        altered.clear();
        spans.clear();
        lines = 0;
        std::optional<Line> run;
        Point2d last;
        std::uint32_t lastIndex = begin;
        bool lastStays = false; // the chain's end is a corner that stays
        const auto take = [&](Point2d from, Point2d to, bool toStays, bool bridged, std::uint32_t fromIndex,
                              std::uint32_t toIndex) {
            // A side taken as it stands that starts at the point where the last one ended
            // joins it as it is: the usual case, decided without comparing coordinates.
            const bool joins = lines > 0 && !bridged && fromIndex == lastIndex;
            const Point2d given = from;
            if (joins) {
                // from is last already.
            } else if (lines > 0 && !sameCoordinates(from, last)) {
                from = last;
                fromIndex = lastIndex;
            } else if (lines == 0 && first) {
                from = *first;
            }
            const bool moved = !joins && (bridged || !(from == given));
            ++lines;
            const bool junctionStays = lastStays;
            last = to;
            lastIndex = toIndex;
            lastStays = toStays;
            if (run && merge && canMergeLines(run->from, run->to, from, to, mergeTolerance)) {
                if (junctionStays) {
                    run->touches.push_back(from);
                }
                if (keepsTouches(run->touches, run->from, to)) {
                    run->to = to;
                    run->altered = true;
                    run->last = toIndex;
                    return;
                }
                if (junctionStays) {
                    run->touches.pop_back();
                }
            }
            if (run) {
                firstTouches = merged.empty() ? !run->touches.empty() : firstTouches;
                merged.emplace_back(run->from, run->to);
                altered.push_back(run->altered);
                spans.emplace_back(run->first, run->last);
            }
            run = Line{from, to, {}, moved, fromIndex, toIndex};
        };
        for (std::uint32_t k = begin; k < end; ++k) {
            const std::uint32_t next = k + 1 == end ? begin : k + 1;
            const Point2d p = at(k);
            const Point2d q = at(next);
            if (squaredDistance(q, p) >= minLengthSquared) {
                take(p, q, stays(next), false, k, next);
                continue;
            }
            const Point2d from = lines == 0 ? p : last;
            if (squaredDistance(q, from) >= coincidentSquared || (stays(next) && !(q == from))) {
                take(from, q, stays(next), !(from == p), k, next);
            }
        }
        if (run) {
            firstTouches = merged.empty() ? !run->touches.empty() : firstTouches;
            lastTouches = !run->touches.empty();
            merged.emplace_back(run->from, run->to);
            altered.push_back(run->altered);
            spans.emplace_back(run->first, run->last);
        }
        return last;
    };
    const Point2d last = walk(std::nullopt, true);
    if (lines <= 2) {
        return std::nullopt;
    }
    if (!sameCoordinates(merged.front().from, last)) {
        walk(last, true);
    }
    const bool closingKeepsTouches = !firstTouches && !lastTouches &&
                                     (!stays(begin) || keepsTouches({merged.front().from}, merged.back().from, merged.front().to));
    if (merged.size() >= 2 && closingKeepsTouches &&
        canMergeLines(merged.back().from, merged.back().to, merged.front().from, merged.front().to, mergeTolerance)) {
        merged.front() = Segment(merged.back().from, merged.front().to);
        merged.pop_back();
        altered.front() = true;
        altered.pop_back();
        spans.front().first = spans.back().first;
        spans.pop_back();
    }
    if (merged.size() < 3) {
        // A ring thinner than the merge's straightness (a sliver triangle) keeps its
        // corners: merged, it would keep no area.
        walk(last, false);
    } else if (merged.size() <= checkedMergedLines && merged.size() < end - begin && meetsItself(merged)) {
        altered.assign(end - begin, false);
        spans.clear();
        return ringAsItStands(plain, ring);
    }
    if (merged.size() < merged.capacity() / 2) {
        merged.shrink_to_fit();
    }
    return boundingPolygon(std::move(merged));
}

// For a region whose rings touch: for each point, whether another ring passes it. Empty
// where no rings touch.
std::vector<bool> touchingCorners(const brepkit::PlainRegion &plain)
{
    std::vector<bool> touching;
    if (!plain.touchPoints.empty()) {
        touching.assign(plain.points.size(), false);
        for (const std::uint32_t k : plain.touchPoints) {
            touching[k] = true;
        }
    }
    return touching;
}

// A ring read back: its polygon, and for each side whether it differs from the ring's
// side as it stands and which of the ring's points (plain rings) or pieces (kit loops) it
// stands for.
struct ReadRing
{
    std::uint32_t ring = 0;
    std::optional<Polygon> polygon;
    std::vector<bool> altered;
    std::vector<SegmentSpan> spans; // each side's, first to last
};

// Points in the order of x, then y.
bool lexicographic(Point2d a, Point2d b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

// A side of a ring read back.
struct ReadSide
{
    std::uint32_t ring;
    std::uint32_t at;
};

// The box of a side: its ends' for a line, the arc's own for an arc.
struct SideBox
{
    double x0, y0, x1, y1;
};

SideBox boxOfSide(const Segment &s)
{
    if (isArc(s)) {
        const Box<double, 2> b = boundingBox(s);
        return {b.lower.x(), b.lower.y(), b.upper.x(), b.upper.y()};
    }
    return {std::min(s.from.x(), s.to.x()), std::min(s.from.y(), s.to.y()), std::max(s.from.x(), s.to.x()),
            std::max(s.from.y(), s.to.y())};
}

// Contacts of two sides of which one is an arc count within this distance of both: a
// chord that merging made crosses the side it meets by far more, and an arc's neighbour
// that runs on along its tangent touches it within rounding only.
constexpr double curvedContact = 1e-9;
// A contact this near a corner that the sides share is that corner: where sides meet at a
// tangent, their contact computed lies up to the square root of the rounding from it.
constexpr double sharedCornerReach = 1e-6;

// Whether two sides, one of them an arc, meet other than at a corner that both share,
// where `mayShareCorners` (neighbours of one ring, or sides of different rings).
bool curvedSidesMeet(const Segment &p, const Segment &q, bool mayShareCorners)
{
    std::array<Point2d, 4> shared;
    std::size_t count = 0;
    for (const Point2d a : {p.from, p.to}) {
        for (const Point2d b : {q.from, q.to}) {
            if (mayShareCorners && a == b) {
                shared[count++] = a;
            }
        }
    }
    const auto [first, second] = intersections(p, q, curvedContact);
    const auto atSharedCorner = [&](Point2d x) {
        return std::any_of(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(count), [&](Point2d c) {
            return squaredDistance(x, c) <= sharedCornerReach * sharedCornerReach;
        });
    };
    return (first && !atSharedCorner(*first)) || (second && !atSharedCorner(*second));
}

// Whether two sides (at positions `at` and `other` of a ring of `sides` sides where they
// are of one ring) meet other than a ring's neighbouring sides at their common corner, two
// rings at a common corner, or two rings at a corner where the region's rings touch
// (`touchCorners`, sorted): lines by exact signs, arcs by their contacts (curvedSidesMeet).
bool sidesMeet(const Segment &p, const Segment &q, bool sameRing, std::size_t at, std::size_t other, std::size_t sides,
               const std::vector<Point2d> &touchCorners)
{
    const bool neighbours = sameRing && (other == (at + 1) % sides || at == (other + 1) % sides);
    if (isArc(p) || isArc(q)) {
        return curvedSidesMeet(p, q, !sameRing || neighbours);
    }
    // A corner of the side itself gives 0 without the exact way, which the filter leaves
    // to it: neighbouring sides share one.
    const auto sign = [](Point2d a, Point2d b, Point2d c) {
        return c == a || c == b ? 0 : vnexact::orientation(a.x(), a.y(), b.x(), b.y(), c.x(), c.y());
    };
    const auto within = [](const Segment &s, Point2d c) {
        return std::min(s.from.x(), s.to.x()) <= c.x() && c.x() <= std::max(s.from.x(), s.to.x()) &&
               std::min(s.from.y(), s.to.y()) <= c.y() && c.y() <= std::max(s.from.y(), s.to.y());
    };
    const int o1 = sign(p.from, p.to, q.from), o2 = sign(p.from, p.to, q.to);
    const int o3 = sign(q.from, q.to, p.from), o4 = sign(q.from, q.to, p.to);
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    // A corner of one side on the other: allowed as a common corner between neighbours of
    // one ring or between different rings, and inside the other side where the rings touch.
    const auto touches = [&](Point2d c, const Segment &s, int orientation) {
        if (orientation != 0 || !within(s, c)) {
            return false;
        }
        const bool corner = c == s.from || c == s.to;
        if (corner) {
            return sameRing && !neighbours;
        }
        return sameRing || !std::binary_search(touchCorners.begin(), touchCorners.end(), c, lexicographic);
    };
    const bool alike = (p.from == q.from && p.to == q.to) || (p.from == q.to && p.to == q.from);
    return alike || touches(q.from, p, o1) || touches(q.to, p, o2) || touches(p.from, q, o3) || touches(p.to, q, o4);
}

// The altered sides of `rings` that meet a side of the same or another ring. A side and
// its neighbours along the ring are looked at in one pass along it. Two other sides of
// one stretch of a ring along which x never turns back and no vertical sides turn back on
// each other (a run) share no point, and are not looked at. For the others, runs of
// consecutive sides of a ring (chunks) that hold an altered side go into a grid by their
// boxes, which every chunk asks; each pair of chunks whose boxes meet is looked at in the
// one cell that holds the lower left corner of the boxes' overlap, and within it every
// pair of sides whose boxes meet, one of them altered. Where `changed` is given, only pairs
// with a side of a ring it marks are looked at: the others are known to keep apart.
std::vector<ReadSide> alteredSidesMeeting(const std::vector<ReadRing> &rings, const std::vector<Point2d> &touchCorners,
                                          const std::vector<bool> *changed)
{
    const auto lookedAt = [changed](std::uint32_t r) { return changed == nullptr || (*changed)[r]; };
    struct Box
    {
        double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;

        void add(const Segment &s)
        {
            const SideBox b = boxOfSide(s);
            x0 = std::min(x0, b.x0);
            y0 = std::min(y0, b.y0);
            x1 = std::max(x1, b.x1);
            y1 = std::max(y1, b.y1);
        }
        void add(const Box &b)
        {
            x0 = std::min(x0, b.x0);
            y0 = std::min(y0, b.y0);
            x1 = std::max(x1, b.x1);
            y1 = std::max(y1, b.y1);
        }
        [[nodiscard]] bool meets(const Box &b) const { return !(x1 < b.x0 || b.x1 < x0 || y1 < b.y0 || b.y1 < y0); }
    };
    // Sides [first, last) of a ring, with their box, whether one of them is altered, its
    // run where all lie in one (else 0), and the cell of the box's lower left corner.
    struct Chunk
    {
        std::uint32_t ring = 0;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        Box box;
        bool altered = false;
        std::uint32_t run = 0;
        std::int64_t row0 = 0;
        std::int64_t column0 = 0;
    };
    if (std::none_of(rings.begin(), rings.end(), [](const ReadRing &r) {
            return r.polygon && std::find(r.altered.begin(), r.altered.end(), true) != r.altered.end();
        })) {
        return {};
    }
    // The runs of the rings' sides, numbered from 1 over all rings (a ring starts a run),
    // and the chunks, in one pass along the rings.
    constexpr std::uint32_t chunkLength = 8;
    std::vector<std::uint32_t> ringStart(rings.size() + 1, 0);
    std::size_t chunkCount = 0;
    for (std::uint32_t r = 0; r < rings.size(); ++r) {
        const auto sides = rings[r].polygon ? static_cast<std::uint32_t>(rings[r].polygon->path.size()) : 0;
        ringStart[r + 1] = ringStart[r] + sides;
        chunkCount += (sides + chunkLength - 1) / chunkLength;
    }
    // Runs are numbered only in rings with many altered sides, where they spare many
    // pairs; elsewhere a side's run is 0, which stands for none.
    std::vector<std::uint32_t> runOf(ringStart.back(), 0);
    std::vector<Chunk> chunks(chunkCount);
    Box whole; // of the chunks with altered sides
    std::uint32_t run = 0;
    for (std::uint32_t r = 0, next = 0; r < rings.size(); ++r) {
        if (!rings[r].polygon) {
            continue;
        }
        const Path &path = rings[r].polygon->path;
        const std::vector<bool> &altered = rings[r].altered;
        const auto sides = static_cast<std::uint32_t>(path.size());
        const bool runs = static_cast<std::size_t>(std::count(altered.begin(), altered.end(), true)) > sides / 8;
        ++run;
        int senseX = 0;       // of x along the run so far; 0 while it has only gone up or down
        int lastVertical = 0; // the sense of y of the side before where it is vertical
        for (std::uint32_t first = 0; first < sides; first += chunkLength) {
            Chunk &chunk = chunks[next++];
            chunk.ring = r;
            chunk.first = first;
            chunk.last = std::min(first + chunkLength, sides);
            for (std::uint32_t k = chunk.first; k < chunk.last; ++k) {
                const Segment &side = path[k];
                chunk.box.add(side);
                chunk.altered = chunk.altered || altered[k];
                if (!runs) {
                    continue;
                }
                if (isArc(side)) {
                    // An arc is in no run: it may meet sides of its own stretch of x.
                    ++run;
                    senseX = 0;
                    lastVertical = 0;
                    continue;
                }
                const double dx = side.to.x() - side.from.x(), dy = side.to.y() - side.from.y();
                const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
                if ((sx != 0 && senseX != 0 && sx != senseX) || (sx == 0 && (sy == 0 || sy == -lastVertical))) {
                    ++run;
                    senseX = 0;
                }
                senseX = sx != 0 ? sx : senseX;
                lastVertical = sx == 0 ? sy : 0;
                runOf[ringStart[r] + k] = run;
            }
            if (runs && runOf[ringStart[r] + chunk.first] == run) {
                chunk.run = run;
            }
            if (chunk.altered) {
                whole.x0 = std::min(whole.x0, chunk.box.x0);
                whole.y0 = std::min(whole.y0, chunk.box.y0);
                whole.x1 = std::max(whole.x1, chunk.box.x1);
                whole.y1 = std::max(whole.y1, chunk.box.y1);
            }
        }
    }
    const auto runAt = [&](std::uint32_t r, std::uint32_t k) { return runOf[ringStart[r] + k]; };
    if (!(whole.x0 <= whole.x1)) {
        return {};
    }
    // The sides of each ring that meet, by position; sized where one does.
    std::vector<std::vector<bool>> met(rings.size());
    std::vector<ReadSide> meeting;
    const auto note = [&](std::uint32_t r, std::uint32_t k) {
        if (met[r].empty()) {
            met[r].assign(rings[r].polygon->path.size(), false);
        }
        if (!met[r][k]) {
            met[r][k] = true;
            meeting.push_back({r, k});
        }
    };
    // Side a of ring r against side b of ring s, one of them altered, where their boxes meet.
    const auto look = [&](std::uint32_t r, std::uint32_t a, std::uint32_t s, std::uint32_t b) {
        const bool alteredA = rings[r].altered[a], alteredB = rings[s].altered[b];
        if (!alteredA && !alteredB) {
            return;
        }
        const Path &pathR = rings[r].polygon->path;
        const auto sides = static_cast<std::uint32_t>(pathR.size());
        const auto follows = [sides](std::uint32_t x, std::uint32_t y) { return x + 1 == y || (x + 1 == sides && y == 0); };
        if (r == s && ((runAt(r, a) != 0 && runAt(r, a) == runAt(s, b)) || a == b || follows(a, b) || follows(b, a))) {
            return;
        }
        const Segment &p = pathR[a];
        const Segment &q = rings[s].polygon->path[b];
        Box boxP, boxQ;
        boxP.add(p);
        boxQ.add(q);
        if (!boxP.meets(boxQ)) {
            return;
        }
        if (sidesMeet(p, q, r == s, a, b, sides, touchCorners)) {
            if (alteredA) {
                note(r, a);
            }
            if (alteredB) {
                note(s, b);
            }
        }
    };
    // Each side with the next one (their boxes meet at their common corner).
    for (std::uint32_t r = 0; r < rings.size(); ++r) {
        if (!rings[r].polygon || !lookedAt(r)) {
            continue;
        }
        const Path &path = rings[r].polygon->path;
        const auto sides = static_cast<std::uint32_t>(path.size());
        for (std::uint32_t k = 0; k < sides; ++k) {
            const std::uint32_t next = k + 1 == sides ? 0 : k + 1;
            if (next != k && (rings[r].altered[k] || rings[r].altered[next]) &&
                sidesMeet(path[k], path[next], true, k, next, sides, touchCorners)) {
                for (const std::uint32_t at : {k, next}) {
                    if (rings[r].altered[at]) {
                        note(r, at);
                    }
                }
            }
        }
    }
    // Where only the rings read again are looked at, the other rings whose boxes meet
    // none of theirs can meet no side of theirs: their chunks stay out of the grid.
    // Where they are many, every ring stays in the grid.
    constexpr std::size_t mostNearRings = 64;
    std::vector<bool> inGrid;
    if (changed) {
        std::vector<Box> ringBoxes(rings.size());
        for (const Chunk &c : chunks) {
            ringBoxes[c.ring].add(c.box);
        }
        std::vector<std::uint32_t> readAgain;
        for (std::uint32_t r = 0; r < rings.size(); ++r) {
            if ((*changed)[r]) {
                readAgain.push_back(r);
            }
        }
        if (readAgain.size() <= mostNearRings) {
            inGrid.assign(rings.size(), false);
            for (std::uint32_t r = 0; r < rings.size(); ++r) {
                inGrid[r] = std::any_of(readAgain.begin(), readAgain.end(),
                                        [&](std::uint32_t a) { return ringBoxes[r].meets(ringBoxes[a]); });
            }
        }
    }
    const auto gridded = [&](const Chunk &c) { return inGrid.empty() || inGrid[c.ring]; };
    if (!inGrid.empty()) {
        whole = Box();
        for (const Chunk &c : chunks) {
            if (c.altered && gridded(c)) {
                whole.add(c.box);
            }
        }
    }
    // The altered chunks in a grid of cells about their mean extent, at most a few for
    // each; every chunk asks the cells that its box covers for the altered chunks there.
    std::vector<std::uint32_t> alteredChunks;
    double extent = 0;
    for (std::uint32_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].altered && gridded(chunks[i])) {
            alteredChunks.push_back(i);
            extent += (chunks[i].box.x1 - chunks[i].box.x0) + (chunks[i].box.y1 - chunks[i].box.y0);
        }
    }
    if (alteredChunks.empty()) {
        return meeting;
    }
    const double count = static_cast<double>(alteredChunks.size());
    const double width = std::max(whole.x1 - whole.x0, DBL_MIN), height = std::max(whole.y1 - whole.y0, DBL_MIN);
    const double cell = std::max({extent / (2 * count), std::sqrt(width * height / (4 * count)),
                                  std::max(width, height) / (4 * count)});
    const auto columns = static_cast<std::int64_t>(width / cell) + 1;
    const auto rows = static_cast<std::int64_t>(height / cell) + 1;
    const auto column = [&](double x) { return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - whole.x0) / cell), 0, columns - 1); };
    const auto row = [&](double y) { return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - whole.y0) / cell), 0, rows - 1); };
    // Calls visit for each cell that the chunk's box covers, and notes the cell of its
    // lower left corner; none where the box misses the grid.
    const auto forCells = [&](Chunk &chunk, const auto &visit) {
        const Box &b = chunk.box;
        if (b.x1 < whole.x0 || b.x0 > whole.x1 || b.y1 < whole.y0 || b.y0 > whole.y1) {
            return;
        }
        chunk.row0 = row(b.y0);
        chunk.column0 = column(b.x0);
        for (std::int64_t r = chunk.row0, r1 = row(b.y1); r <= r1; ++r) {
            for (std::int64_t c = chunk.column0, c1 = column(b.x1); c <= c1; ++c) {
                visit(static_cast<std::size_t>(r * columns + c));
            }
        }
    };
    // As a count sort: cellStart[c] .. cellStart[c + 1] in `inCells`.
    std::vector<std::uint32_t> cellStart(static_cast<std::size_t>(columns * rows) + 1, 0);
    for (const std::uint32_t i : alteredChunks) {
        forCells(chunks[i], [&](std::size_t at) { ++cellStart[at + 1]; });
    }
    std::partial_sum(cellStart.begin(), cellStart.end(), cellStart.begin());
    std::vector<std::uint32_t> inCells(cellStart.back());
    {
        std::vector<std::uint32_t> filled(cellStart.begin(), cellStart.end() - 1);
        for (const std::uint32_t i : alteredChunks) {
            forCells(chunks[i], [&](std::size_t at) { inCells[filled[at]++] = i; });
        }
    }
    // Each pair once: in the cell of its boxes' overlap's lower left corner (the cells grow
    // with x and y), and of two altered chunks, from the first.
    for (std::uint32_t i = 0; i < chunks.size(); ++i) {
        Chunk &q = chunks[i];
        if (!gridded(q)) {
            continue;
        }
        forCells(q, [&](std::size_t at) {
            for (std::uint32_t x = cellStart[at]; x < cellStart[at + 1]; ++x) {
                const std::uint32_t j = inCells[x];
                const Chunk &c = chunks[j];
                if (!lookedAt(q.ring) && !lookedAt(c.ring)) {
                    continue;
                }
                if (j == i) {
                    if (q.run == 0 && static_cast<std::size_t>(q.row0 * columns + q.column0) == at) {
                        for (std::uint32_t a = q.first; a < q.last; ++a) {
                            for (std::uint32_t b = a + 1; b < q.last; ++b) {
                                look(q.ring, a, q.ring, b);
                            }
                        }
                    }
                    continue;
                }
                if ((q.altered && j < i) || (q.run != 0 && q.run == c.run) || !q.box.meets(c.box) ||
                    static_cast<std::size_t>(std::max(q.row0, c.row0) * columns + std::max(q.column0, c.column0)) != at) {
                    continue;
                }
                // The other chunk's sides' boxes, made once for all sides of this one.
                Box sideBoxes[chunkLength];
                for (std::uint32_t b = c.first; b < c.last; ++b) {
                    sideBoxes[b - c.first].add(rings[c.ring].polygon->path[b]);
                }
                for (std::uint32_t a = q.first; a < q.last; ++a) {
                    Box side;
                    side.add(rings[q.ring].polygon->path[a]);
                    if (!side.meets(c.box)) {
                        continue;
                    }
                    for (std::uint32_t b = c.first; b < c.last; ++b) {
                        if (side.meets(sideBoxes[b - c.first])) {
                            look(q.ring, a, c.ring, b);
                        }
                    }
                }
            }
        });
    }
    return meeting;
}

// How often the rings are read again with the corners of their meeting sides kept, before
// the rings whose sides still meet are given as they stand.
constexpr int keptCornerRounds = 3;

// Reads the rings back apart from each other. Merging the short sides of a curve replaces
// them by a chord up to the merge's straightness away; where another side (of a sliver
// along the curve, or of a ring beside it) runs nearer than that, the chord may cross it.
// So after `read` (a ring's polygon, altered sides and spans, from the corners kept so
// far), the rings are read again with the corners of the altered sides that meet a side
// kept (`keepCorners` of a ring's side: neither merged away nor bridged), until no
// altered side meets one; after a few rounds the rings still meeting are given as they
// stand (`asItStands`: the rings as they stand do not meet).
template <typename Read, typename KeepCorners, typename AsItStands>
void readRingsApart(std::vector<ReadRing> &rings, const std::vector<Point2d> &touchCorners, const Read &read,
                    const KeepCorners &keepCorners, const AsItStands &asItStands)
{
    for (std::uint32_t r = 0; r < rings.size(); ++r) {
        rings[r].ring = r;
        read(rings[r]);
    }
    // The rings read again in the last round: only their sides can meet anew.
    std::vector<bool> changed;
    for (int round = 0;; ++round) {
        const std::vector<ReadSide> meeting = alteredSidesMeeting(rings, touchCorners, round == 0 ? nullptr : &changed);
        if (meeting.empty()) {
            break;
        }
        std::vector<std::uint32_t> affected;
        for (const ReadSide &s : meeting) {
            affected.push_back(s.ring);
        }
        std::sort(affected.begin(), affected.end());
        affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
        changed.assign(rings.size(), false);
        for (const std::uint32_t r : affected) {
            changed[r] = true;
        }
        if (round < keptCornerRounds) {
            for (const ReadSide &s : meeting) {
                if (!rings[s.ring].spans.empty()) {
                    keepCorners(rings[s.ring], s.at);
                }
            }
            for (const std::uint32_t r : affected) {
                read(rings[r]);
            }
            continue;
        }
        for (const std::uint32_t r : affected) {
            if (auto standing = asItStands(rings[r])) {
                rings[r].polygon = std::move(standing);
            }
            // As it stands, or dropped as before: either way not asked again.
            rings[r].altered.assign(rings[r].polygon ? rings[r].polygon->path.size() : 0, false);
        }
    }
}

// The regions of faces whose rings were read back, each face's rings from `faceBegin` to
// `faceEnd` with its outer ring first; a face whose outer ring gives no polygon is left out.
template <typename FaceRange>
std::vector<InnerOuterPolygon> regionsOfReadRings(std::vector<ReadRing> &rings, std::size_t faceCount,
                                                  const FaceRange &faceRange)
{
    std::vector<InnerOuterPolygon> result;
    result.reserve(faceCount);
    for (std::size_t f = 0; f < faceCount; ++f) {
        const auto [first, end] = faceRange(f);
        auto &outer = rings[first].polygon;
        if (!outer || outer->path.empty()) {
            SPDLOG_WARN("Empty outer loop encountered in innerOuterPolygons");
            continue;
        }
        InnerOuterPolygon region;
        region.outerPolygon = std::move(*outer);
        region.innerPolygons.reserve(end - first - 1);
        for (std::size_t r = first + 1; r < end; ++r) {
            auto &hole = rings[r].polygon;
            if (hole && !hole->path.empty()) {
                region.innerPolygons.push_back(std::move(*hole));
            }
        }
        result.push_back(std::move(region));
    }
    return result;
}

// innerOuterPolygons of a region whose faces are known as point rings (readRingsApart),
// the corners where rings touch kept.
std::vector<InnerOuterPolygon> plainInnerOuterPolygons(const brepkit::PlainRegion &plain, double minLength,
                                                       double mergeTolerance)
{
    // Corners that stay: where rings touch, and the corners of merged sides that met others.
    std::vector<bool> keep = touchingCorners(plain);
    std::vector<Point2d> touchCorners;
    for (const std::uint32_t k : plain.touchPoints) {
        touchCorners.emplace_back(plain.points[k].x, plain.points[k].y);
    }
    std::sort(touchCorners.begin(), touchCorners.end(), lexicographic);
    std::vector<ReadRing> rings(plain.ringEnds.size());
    const auto read = [&](ReadRing &r) {
        r.polygon = plainRingToPolygon(plain, r.ring, minLength, mergeTolerance, keep.empty() ? nullptr : &keep,
                                       r.altered, r.spans);
        if (r.polygon && (r.altered.size() != r.polygon->path.size() || r.spans.size() != r.polygon->path.size())) {
            r.altered.assign(r.polygon->path.size(), true);
            r.spans.clear();
        }
    };
    const auto keepCorners = [&](const ReadRing &r, std::uint32_t at) {
        if (keep.empty()) {
            keep.assign(plain.points.size(), false);
        }
        const std::uint32_t begin = plain.ringBegin(r.ring), end = plain.ringEnds[r.ring];
        for (std::size_t k = r.spans[at].first;; k = k + 1 == end ? begin : k + 1) {
            keep[k] = true;
            if (k == r.spans[at].second) {
                break;
            }
        }
    };
    const auto asItStands = [&](const ReadRing &r) { return ringAsItStands(plain, r.ring); };
    readRingsApart(rings, touchCorners, read, keepCorners, asItStands);
    return regionsOfReadRings(rings, plain.faceCount(), [&](std::size_t f) {
        return std::pair<std::size_t, std::size_t>(plain.faceBegin(f), plain.faceEnds[f]);
    });
}

// innerOuterPolygons of a region whose faces are kit loops: each loop's pieces (arcs kept
// as arcs) joined into a closed chain, merged (mergedChain) and read apart from each other
// (readRingsApart); a chain as it stands is the ring as it stands.
std::vector<InnerOuterPolygon> loopInnerOuterPolygons(const std::vector<brepkit::Face> &faces, double minLength,
                                                      double chordTolerance, double mergeTolerance)
{
    std::vector<Path> chains;
    std::vector<std::size_t> faceEnds;
    for (const brepkit::Face &face : faces) {
        const auto loops = kitValue(face.loops(), "Area conversion failed");
        if (loops.empty()) {
            continue;
        }
        for (const brepkit::LoopUse &loop : loops) {
            chains.push_back(closedChain(loopPieces(loop, minLength, chordTolerance)));
        }
        faceEnds.push_back(chains.size());
    }
    // The pieces whose starts stay corners, for each chain; sized where one does.
    std::vector<std::vector<bool>> keep(chains.size());
    std::vector<ReadRing> rings(chains.size());
    const auto read = [&](ReadRing &r) {
        const Path &chain = chains[r.ring];
        r.polygon = chain.empty() ? std::nullopt
                                  : mergedChain(chain, mergeTolerance, keep[r.ring].empty() ? nullptr : &keep[r.ring],
                                                r.altered, r.spans);
    };
    const auto keepCorners = [&](const ReadRing &r, std::uint32_t at) {
        std::vector<bool> &kept = keep[r.ring];
        kept.resize(chains[r.ring].size(), false);
        for (std::size_t k = r.spans[at].first;; k = k + 1 == kept.size() ? 0 : k + 1) {
            kept[k] = true;
            if (k == r.spans[at].second) {
                break;
            }
        }
    };
    const auto asItStands = [&](const ReadRing &r) {
        return chains[r.ring].empty() ? std::nullopt : boundingPolygon(Path(chains[r.ring]));
    };
    readRingsApart(rings, {}, read, keepCorners, asItStands);
    return regionsOfReadRings(rings, faceEnds.size(), [&](std::size_t f) {
        return std::pair<std::size_t, std::size_t>(f == 0 ? 0 : faceEnds[f - 1], faceEnds[f]);
    });
}

} // namespace


std::vector<InnerOuterPolygon> innerOuterPolygons(const Area &area, double minLength, double chordTolerance,
                                                  double mergeTolerance)
{
    if (area.isEmpty()) {
        return {};
    }
    if (const brepkit::PlainRegion *plain = area.kitBrep()->plainRegion()) {
        return plainInnerOuterPolygons(*plain, minLength, mergeTolerance);
    }
    return loopInnerOuterPolygons(area.kitBrep()->faces(), minLength, chordTolerance, mergeTolerance);
}

} // namespace vngeo::d2

#include "d2/regionunion.hpp"

#include "d2/internal.hpp"
#include "d2/linebuffers.hpp"
#include "vngeo/d2/pathoffset.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygonrelations.hpp"
#include "vngeo/d2/segment.hpp"

#include "vnstd/vnchecks.hpp"
#include "vnstd/vnexactsign.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace vngeo::d2 {

namespace {

constexpr double tolerance = 1e-4;
// The least merge distance of regions united about a local origin, in units in the last
// place of their coordinates where they were given.
constexpr double givenRoundingUnits = 64;
// The least area that an outer loop of the union encloses to make a region.
constexpr double smallestRegionArea = 1e-4;

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// x lies inside y: y holds x's interior point and x is the smaller of the two.
bool liesInside(const Polygon &x, const Polygon &y)
{
    return std::abs(x.signedArea()) < std::abs(y.signedArea()) && y.contains(x.interiorPoint(), tolerance);
}

bool equalLoops(const Polygon &x, const Polygon &y)
{
    return isEqual(x.path, y.path, tolerance);
}

// Keeps y in `kept` unless an equal loop is there or y's nesting rejects it:
// `rejects(k)` tells that a kept loop k makes y redundant, `yields(k)` that y replaces k.
template <typename Rejects, typename Yields>
void keep(const Polygon &y, std::vector<Polygon> &kept, Rejects rejects, Yields yields)
{
    for (const Polygon &k : kept) {
        if (equalLoops(y, k)) {
            return;
        }
    }
    for (const Polygon &k : kept) {
        if (rejects(k)) {
            return;
        }
    }
    for (Polygon &k : kept) {
        if (yields(k)) {
            k = y;
            return;
        }
    }
    kept.push_back(y);
}

// Regions from loops that all bound the union: every counter-clockwise loop is an outer
// loop (also one in a hole of another), every clockwise one a hole of the smallest outer
// loop around it; of equal loops one counts.
std::vector<InnerOuterPolygon> regionsOfBoundaryLoops(std::vector<Polygon> loops)
{
    std::vector<InnerOuterPolygon> united;
    std::vector<Polygon> holes;
    for (Polygon &loop : loops) {
        if (loop.orientation() == 1) {
            if (std::none_of(united.begin(), united.end(),
                             [&loop](const InnerOuterPolygon &r) { return equalLoops(r.outerPolygon, loop); })) {
                united.push_back({std::move(loop), {}});
            }
        } else if (std::none_of(holes.begin(), holes.end(), [&loop](const Polygon &h) { return equalLoops(h, loop); })) {
            holes.push_back(std::move(loop));
        }
    }
    for (Polygon &hole : holes) {
        const Point2d on = equidistantPoints(hole.path.front(), 3)[1];
        std::optional<std::size_t> parent;
        for (std::size_t k = 0; k < united.size(); ++k) {
            const Polygon &outer = united[k].outerPolygon;
            if (outer.contains(on, tolerance) &&
                (!parent || std::abs(outer.signedArea()) < std::abs(united[*parent].outerPolygon.signedArea()))) {
                parent = k;
            }
        }
        if (parent) {
            united[*parent].innerPolygons.push_back(std::move(hole));
        }
    }
    return united;
}

} // namespace

std::vector<InnerOuterPolygon> assembleRegions(const std::vector<Polygon> &loops)
{
    std::vector<Polygon> outers;
    std::vector<Polygon> holes;
    outers.reserve(loops.size());
    holes.reserve(loops.size());
    for (const Polygon &y : loops) {
        if (y.orientation() == -1) {
            // Of nested holes the innermost survives.
            keep(
                y, holes, [&y](const Polygon &h) { return liesInside(h, y); },
                [&y](const Polygon &h) { return liesInside(y, h); });
        } else {
            // Of nested outer loops the outermost survives.
            keep(
                y, outers, [&y](const Polygon &o) { return liesInside(y, o); },
                [&y](const Polygon &o) { return liesInside(o, y); });
        }
    }
    std::vector<InnerOuterPolygon> regions;
    regions.reserve(outers.size());
    std::vector<bool> given(holes.size(), false);
    for (Polygon &outer : outers) {
        InnerOuterPolygon region;
        for (std::size_t h = 0; h < holes.size(); ++h) {
            if (!given[h] && overlaps(holes[h].path, outer, tolerance)) {
                region.innerPolygons.push_back(holes[h]);
                given[h] = true;
            }
        }
        region.outerPolygon = std::move(outer);
        regions.push_back(std::move(region));
    }
    return regions;
}

namespace {

// ---- exact signs ----------------------------------------------------------------------

double squareOf(double v)
{
    return v * v;
}

// +1 where c lies left of the line from a to b, -1 right of it, 0 on it; exact.
int turnSign(Point2d a, Point2d b, Point2d c)
{
    // A point that is one of the line's own (pieces that share their ends) lies on it: the
    // rounded estimate cannot decide that, and the exact sum would.
    if (c == a || c == b) {
        return 0;
    }
    return vnexact::orientation(a.x(), a.y(), b.x(), b.y(), c.x(), c.y());
}

// ---- rings and the points they enclose ------------------------------------------------

Point2d middle(Point2d a, Point2d b)
{
    return Point2d(0.5 * (a.x() + b.x()), 0.5 * (a.y() + b.y()));
}

// The side of the line from a to b on which p lies, as turnSign, for p moved up by an
// infinitesimal e and left by e cubed: a point on the line takes the side that the
// line's direction gives. This is the point that the parity below counts for, so that a
// point on a chord or the ray through segment ends is decided as its neighbours are.
int perturbedSide(Point2d a, Point2d b, Point2d p)
{
    if (const int side = turnSign(a, b, p); side != 0) {
        return side;
    }
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return dx > 0 ? 1 : dx < 0 ? -1 : dy > 0 ? 1 : dy < 0 ? -1 : 0;
}

// Whether the horizontal ray from p towards +x crosses the segment an odd number of
// times, for p moved as perturbedSide moves it. A line counts where its ends lie on
// different sides of the ray's line (an end on it counts as below), an arc as its chord,
// corrected where p lies between the arc and its chord: the chord and the arc bound that
// piece of the disc.
bool flipsParity(const Segment &s, Point2d p)
{
    bool flips = false;
    if ((s.from.y() > p.y()) != (s.to.y() > p.y())) {
        const int side = perturbedSide(s.from, s.to, p);
        flips = s.to.y() > s.from.y() ? side > 0 : side < 0;
    }
    if (isArc(s)) {
        const double dx = p.x() - s.center.x();
        const double dy = p.y() - s.center.y();
        const double d = dx * dx + dy * dy;
        const double r = s.radius * s.radius;
        if (d < r || (d == r && dy < 0)) {
            const int side = perturbedSide(s.from, s.to, p);
            if (s.type == Segment::Type::arcCcw ? side < 0 : side > 0) {
                flips = !flips;
            }
        }
    }
    return flips;
}

// The rings of one region (or one loop) with an index of bands across y, so that the
// parity of a point is counted over the segments of its band only.
class RingSet
{
public:
    RingSet() = default;

    void add(const Segment &s) { add(s, boundingBox(s)); }

    void add(const Segment &s, const Box<double, 2> &b)
    {
        segments.push_back(s);
        lows.push_back(b.lower.y());
        highs.push_back(b.upper.y());
        box.lower = Point2d(std::min(box.lower.x(), b.lower.x()), std::min(box.lower.y(), b.lower.y()));
        box.upper = Point2d(std::max(box.upper.x(), b.upper.x()), std::max(box.upper.y(), b.upper.y()));
    }

    [[nodiscard]] const Box<double, 2> &bounds() const { return box; }
    [[nodiscard]] bool empty() const { return segments.empty(); }

    // Bands are made on the first query of a ring set of many segments.
    [[nodiscard]] bool encloses(Point2d p)
    {
        if (!(p.x() >= box.lower.x() && p.x() <= box.upper.x() && p.y() >= box.lower.y() && p.y() <= box.upper.y())) {
            return false;
        }
        bool inside = false;
        if (segments.size() < banded) {
            for (const Segment &s : segments) {
                inside ^= flipsParity(s, p);
            }
            return inside;
        }
        if (bandStarts.empty()) {
            makeBands();
        }
        const std::size_t band = bandOf(p.y());
        for (std::uint32_t k = bandStarts[band]; k < bandStarts[band + 1]; ++k) {
            inside ^= flipsParity(segments[bandSegments[k]], p);
        }
        return inside;
    }

private:
    static constexpr std::size_t banded = 24;

    [[nodiscard]] std::size_t bandOf(double y) const
    {
        const double f = (y - box.lower.y()) / (box.upper.y() - box.lower.y()) * static_cast<double>(bands);
        return static_cast<std::size_t>(std::clamp(f, 0.0, static_cast<double>(bands - 1)));
    }

    void makeBands()
    {
        bands = std::max<std::size_t>(1, std::min<std::size_t>(segments.size(), 1 << 16));
        if (!(box.upper.y() > box.lower.y())) {
            bands = 1;
        }
        std::vector<std::uint32_t> count(bands + 1, 0);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            for (std::size_t b = bandOf(lows[k]); b <= bandOf(highs[k]); ++b) {
                ++count[b + 1];
            }
        }
        for (std::size_t b = 0; b < bands; ++b) {
            count[b + 1] += count[b];
        }
        bandStarts = count;
        bandSegments.resize(count[bands]);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            for (std::size_t b = bandOf(lows[k]); b <= bandOf(highs[k]); ++b) {
                bandSegments[count[b]++] = static_cast<std::uint32_t>(k);
            }
        }
    }

    std::vector<Segment> segments;
    std::vector<double> lows;
    std::vector<double> highs;
    Box<double, 2> box;
    std::size_t bands = 0;
    std::vector<std::uint32_t> bandStarts;
    std::vector<std::uint32_t> bandSegments;
};

// ---- the arrangement of the regions' boundaries ----------------------------------------

using PointType = bg::model::point<double, 2, bg::cs::cartesian>;
using BoxType = bg::model::box<PointType>;
using BoxEntry = std::pair<BoxType, std::uint32_t>;
using BoxTree = bgi::rtree<BoxEntry, bgi::rstar<16>>;

// A static tree of boxes, packed once: the boxes in the order of their centres along a
// Hilbert curve, sixteen to a node, each level the bounds of runs of sixteen nodes of the
// one below. Built and asked many times per union (every edge against the others, every
// cut point, every piece's middle), it answers with a plain walk over flat arrays where
// a dynamic tree visits nodes through variants. Boxes are closed: touching ones meet.
class PackedBoxes
{
public:
    PackedBoxes() = default;

    explicit PackedBoxes(const std::vector<BoxEntry> &entries)
    {
        const std::size_t n = entries.size();
        if (n == 0) {
            return;
        }
        double lowX = std::numeric_limits<double>::max(), lowY = lowX;
        double highX = std::numeric_limits<double>::lowest(), highY = highX;
        for (const BoxEntry &e : entries) {
            lowX = std::min(lowX, e.first.min_corner().get<0>());
            lowY = std::min(lowY, e.first.min_corner().get<1>());
            highX = std::max(highX, e.first.max_corner().get<0>());
            highY = std::max(highY, e.first.max_corner().get<1>());
        }
        constexpr double cells = 65535;
        const double scaleX = highX > lowX ? cells / (highX - lowX) : 0;
        const double scaleY = highY > lowY ? cells / (highY - lowY) : 0;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            const BoxType &b = entries[k].first;
            const double cx = 0.5 * (b.min_corner().get<0>() + b.max_corner().get<0>());
            const double cy = 0.5 * (b.min_corner().get<1>() + b.max_corner().get<1>());
            const auto x = static_cast<std::uint32_t>(std::clamp((cx - lowX) * scaleX, 0.0, cells));
            const auto y = static_cast<std::uint32_t>(std::clamp((cy - lowY) * scaleY, 0.0, cells));
            order[k] = {hilbertIndex(x, y), k};
        }
        std::sort(order.begin(), order.end());
        for (const auto &[h, k] : order) {
            const BoxType &b = entries[k].first;
            add(b.min_corner().get<0>(), b.min_corner().get<1>(), b.max_corner().get<0>(), b.max_corner().get<1>(),
                entries[k].second);
        }
        levelEnd.push_back(n);
        for (std::size_t start = 0; levelEnd.back() - start > 1;) {
            const std::size_t end = levelEnd.back();
            for (std::size_t p = start; p < end; p += nodeSize) {
                double x0 = std::numeric_limits<double>::max(), y0 = x0;
                double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
                for (std::size_t c = p; c < std::min(p + nodeSize, end); ++c) {
                    x0 = std::min(x0, minX[c]);
                    y0 = std::min(y0, minY[c]);
                    x1 = std::max(x1, maxX[c]);
                    y1 = std::max(y1, maxY[c]);
                }
                add(x0, y0, x1, y1, static_cast<std::uint32_t>(p));
            }
            start = end;
            levelEnd.push_back(minX.size());
        }
    }

    // Calls visit(number) for every box that meets [x0, x1] x [y0, y1], in no set order;
    // visit returns false to stop.
    template <typename Visit>
    void query(double x0, double y0, double x1, double y1, Visit visit) const
    {
        if (minX.empty()) {
            return;
        }
        // Pending runs of nodes: their first position and level. A walk keeps at most
        // fifteen pending runs a level.
        std::size_t pendingFirst[16 * 16];
        std::size_t pendingLevel[16 * 16];
        std::size_t count = 0;
        pendingFirst[count] = minX.size() - 1;
        pendingLevel[count++] = levelEnd.size() - 1;
        while (count > 0) {
            --count;
            const std::size_t first = pendingFirst[count];
            const std::size_t level = pendingLevel[count];
            const std::size_t end = std::min(first + nodeSize, levelEnd[level]);
            for (std::size_t p = first; p < end; ++p) {
                if (maxX[p] < x0 || maxY[p] < y0 || minX[p] > x1 || minY[p] > y1) {
                    continue;
                }
                if (level == 0) {
                    if (!visit(index[p])) {
                        return;
                    }
                } else {
                    pendingFirst[count] = index[p];
                    pendingLevel[count++] = level - 1;
                }
            }
        }
    }

    // Calls meet(i, j) once for every pair of boxes i != j that meet, in no set order: the
    // tree joined with itself, node pairs that meet opened level by level.
    template <typename Meet>
    void pairs(Meet meet) const
    {
        if (levelEnd.size() < 2) {
            return;
        }
        struct Pair
        {
            std::size_t p;
            std::size_t q; // p <= q, both of one level
            std::size_t level;
        };
        std::vector<Pair> pending{{minX.size() - 1, minX.size() - 1, levelEnd.size() - 1}};
        while (!pending.empty()) {
            const Pair w = pending.back();
            pending.pop_back();
            const std::size_t below = w.level - 1;
            const std::size_t pEnd = std::min(index[w.p] + nodeSize, levelEnd[below]);
            const std::size_t qEnd = std::min(index[w.q] + nodeSize, levelEnd[below]);
            for (std::size_t c = index[w.p]; c < pEnd; ++c) {
                // Within one node each pair of children once, a child with itself above the boxes.
                std::size_t d = index[w.q];
                if (w.p == w.q) {
                    d = below == 0 ? c + 1 : c;
                }
                for (; d < qEnd; ++d) {
                    if (maxX[c] < minX[d] || maxX[d] < minX[c] || maxY[c] < minY[d] || maxY[d] < minY[c]) {
                        continue;
                    }
                    if (below == 0) {
                        meet(index[c], index[d]);
                    } else {
                        pending.push_back({c, d, below});
                    }
                }
            }
        }
    }

private:
    static constexpr std::size_t nodeSize = 16;

    // The position of (x, y) of a 65536 x 65536 grid along a Hilbert curve through it.
    static std::uint64_t hilbertIndex(std::uint32_t x, std::uint32_t y)
    {
        constexpr std::uint32_t side = 1u << 16;
        std::uint64_t d = 0;
        for (std::uint32_t s = side / 2; s > 0; s /= 2) {
            const std::uint32_t rx = (x & s) > 0 ? 1 : 0;
            const std::uint32_t ry = (y & s) > 0 ? 1 : 0;
            d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
            if (ry == 0) {
                if (rx == 1) {
                    x = side - 1 - x;
                    y = side - 1 - y;
                }
                std::swap(x, y);
            }
        }
        return d;
    }

    void add(double x0, double y0, double x1, double y1, std::uint32_t i)
    {
        minX.push_back(x0);
        minY.push_back(y0);
        maxX.push_back(x1);
        maxY.push_back(y1);
        index.push_back(i);
    }

    std::vector<double> minX, minY, maxX, maxY;
    std::vector<std::uint32_t> index; // of a box: its number; of a node: its first child's position
    std::vector<std::size_t> levelEnd; // where each level's positions end, the boxes' first
};

BoxType grownBox(const Box<double, 2> &b, double grow)
{
    return BoxType({b.lower.x() - grow, b.lower.y() - grow}, {b.upper.x() + grow, b.upper.y() + grow});
}

bool isFinite(const Segment &s)
{
    return std::isfinite(s.from.x()) && std::isfinite(s.from.y()) && std::isfinite(s.to.x()) &&
           std::isfinite(s.to.y()) && (!isArc(s) || (std::isfinite(s.center.x()) && std::isfinite(s.center.y()) &&
                                                     std::isfinite(s.radius)));
}

// A boundary segment of an input region, running with its region on its left.
struct Edge
{
    Segment segment;
    std::uint32_t region;
};

// Where an edge is cut: a point on it, the number of the edge.
struct Cut
{
    std::uint32_t edge;
    Point2d point;
};

// The distance within which points of the arrangement are one point, and an end that
// near another edge cuts it: far below every length the kit measures, far above the
// rounding of crossing points of coordinates of this magnitude. Where a line touches a
// circle or two circles touch, as the sides and caps of offsets do, the computed contact
// is off by up to the square root of the rounding (times the radius), and the merge
// distance grows to cover it.
double mergeDistance(double magnitude, double largestRadius)
{
    return std::max(1e-9 * std::max(1.0, magnitude), 1e-7 * largestRadius);
}

// Arcs whose circles lie apart (their centres' distance and their radii's difference
// together) by no more than this part of their radius (of a unit length for radii above
// one) are one circle that rounding split, where the gap exceeds half the merge distance.
// Arcs built far from the origin and moved back carry the circles they share as far apart
// as the spacing of doubles where they were built (6e-8 from 3e8 out), several times the
// merge distance of the origin (1e-8): merging moved the ends of pieces of both circles
// by about as much as the circles lie apart, each piece was kept or dropped on its own,
// and the boundary came apart (the union of such stadiums was empty).
constexpr double splitCircleGap = 1e-5;
// Of the circles near each one, how many its search for split circles looks at at most:
// only pathological inputs put more distinct circles that near.
constexpr std::size_t splitCirclePartners = 64;

// The merge distance grown so that no two circles of the edges' arcs that splitCircleGap
// makes one lie apart by more than half of it: from the nearest such pair up, a pair apart
// by more than half the distance so far makes it twice their gap.
double splitCirclesMerge(const std::vector<Edge> &edges, double merge)
{
    struct Circle
    {
        std::array<double, 3> cell; // the cell of an eighth of the merge distance that holds it
        Point2d centre;
        double radius;
    };
    // One circle for each cell that holds some: arcs of one circle come with centres and
    // radii that differ by rounding.
    const double cell = merge / 8;
    std::vector<Circle> circles;
    for (const Edge &e : edges) {
        if (isArc(e.segment)) {
            const Segment &s = e.segment;
            circles.push_back({{std::floor(s.center.x() / cell), std::floor(s.center.y() / cell), std::floor(s.radius / cell)},
                               s.center,
                               s.radius});
        }
    }
    std::sort(circles.begin(), circles.end(), [](const Circle &a, const Circle &b) { return a.cell < b.cell; });
    circles.erase(std::unique(circles.begin(), circles.end(), [](const Circle &a, const Circle &b) { return a.cell == b.cell; }),
                  circles.end());
    std::sort(circles.begin(), circles.end(), [](const Circle &a, const Circle &b) { return a.centre.x() < b.centre.x(); });
    const auto reach = [](double radius) { return splitCircleGap * std::min(radius, 1.0); };
    std::vector<double> gaps;
    for (std::size_t i = 0; i < circles.size(); ++i) {
        const Circle &c = circles[i];
        for (std::size_t j = i + 1; j < circles.size() && j - i <= splitCirclePartners &&
                                    circles[j].centre.x() - c.centre.x() <= reach(c.radius);
             ++j) {
            const double gap = std::sqrt(squaredDistance(c.centre, circles[j].centre)) + std::abs(c.radius - circles[j].radius);
            if (gap > merge / 2 && gap <= reach(std::min(c.radius, circles[j].radius))) {
                gaps.push_back(gap);
            }
        }
    }
    std::sort(gaps.begin(), gaps.end());
    double grown = merge;
    for (const double gap : gaps) {
        if (gap > grown / 2) {
            grown = 2 * gap;
        }
    }
    return grown;
}

// The crossing of two lines that cross by exact signs. Where their directions are so
// nearly parallel that the crossing computed from them is no number or lies off the
// lines (two sides of a sliver, or one side run back along itself), the point where b's
// line parts a in the ratio of a's ends' distances from it, which lies on a and within
// rounding of b.
Point2d crossingPoint(const Segment &a, const Segment &b, double merge)
{
    const Point2d x = lineIntersection(a, b);
    const auto inBox = [&](const Segment &s) {
        return x.x() >= std::min(s.from.x(), s.to.x()) - merge && x.x() <= std::max(s.from.x(), s.to.x()) + merge &&
               x.y() >= std::min(s.from.y(), s.to.y()) - merge && x.y() <= std::max(s.from.y(), s.to.y()) + merge;
    };
    if (inBox(a) && inBox(b)) {
        return x;
    }
    const double bx = b.to.x() - b.from.x();
    const double by = b.to.y() - b.from.y();
    const double d1 = bx * (a.from.y() - b.from.y()) - by * (a.from.x() - b.from.x());
    const double d2 = bx * (a.to.y() - b.from.y()) - by * (a.to.x() - b.from.x());
    const double t = d1 != d2 ? std::clamp(d1 / (d1 - d2), 0.0, 1.0) : 0.5;
    return Point2d(a.from.x() + t * (a.to.x() - a.from.x()), a.from.y() + t * (a.to.y() - a.from.y()));
}

// The point where the circles of two arcs touch, from outside or inside, within the
// distance, where it lies on both arcs. intersections() finds no contact there; left
// uncut, a piece of each arc can have that point for its middle (buffers of strokes of a
// symmetric glyph touch so), and whether it lies in the other region is then decided on
// that region's boundary, for both pieces alike.
std::optional<Point2d> touchingPoint(const Segment &a, const Segment &b, double distance)
{
    const double apart = std::sqrt(squaredDistance(a.center, b.center));
    if (apart <= distance || (std::abs(apart - (a.radius + b.radius)) > distance &&
                              std::abs(apart - std::abs(a.radius - b.radius)) > distance)) {
        return std::nullopt;
    }
    const Point2d p = circleIntersections(a.center, a.radius, b.center, b.radius).first;
    if (!a.isNear(p, distance) || !b.isNear(p, distance)) {
        return std::nullopt;
    }
    return p;
}

// The cuts that two edges make in each other: crossings, points where arcs touch, and
// ends of one on the other (also the ends of overlaps).
void cutPair(const std::vector<Edge> &edges, std::uint32_t i, std::uint32_t j, double merge, std::vector<Cut> &cuts)
{
    const Segment &a = edges[i].segment;
    const Segment &b = edges[j].segment;
    if (a.type == Segment::Type::line && b.type == Segment::Type::line) {
        const int o1 = turnSign(a.from, a.to, b.from);
        const int o2 = o1 == 0 ? 0 : turnSign(a.from, a.to, b.to);
        if (o1 * o2 < 0 && turnSign(b.from, b.to, a.from) * turnSign(b.from, b.to, a.to) < 0) {
            const Point2d x = crossingPoint(a, b, merge);
            cuts.push_back({i, x});
            cuts.push_back({j, x});
            return;
        }
    } else {
        const auto [first, second] = intersections(a, b, merge);
        const std::optional<Point2d> touching = isArc(a) && isArc(b) && !first ? touchingPoint(a, b, merge) : std::nullopt;
        for (const auto &p : {first, second, touching}) {
            if (p) {
                cuts.push_back({i, *p});
                cuts.push_back({j, *p});
            }
        }
    }
    for (const Point2d p : {b.from, b.to}) {
        if (a.isNearInterior(p, merge)) {
            cuts.push_back({i, p});
        }
    }
    for (const Point2d p : {a.from, a.to}) {
        if (b.isNearInterior(p, merge)) {
            cuts.push_back({j, p});
        }
    }
}

// Union-find over point numbers; the smallest number of a set is its root.
struct PointSets
{
    std::vector<std::uint32_t> parent;

    explicit PointSets(std::size_t n)
        : parent(n)
    {
        for (std::size_t k = 0; k < n; ++k) {
            parent[k] = static_cast<std::uint32_t>(k);
        }
    }
    std::uint32_t root(std::uint32_t k)
    {
        while (parent[k] != k) {
            parent[k] = parent[parent[k]];
            k = parent[k];
        }
        return k;
    }
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = root(a);
        b = root(b);
        if (a != b) {
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
};

// Every point mapped to the first point of its cluster: points nearer than the distance
// are joined. Points sit in cells eight distances wide, sorted by cell; a point looks
// into a neighbouring cell only where it lies within the distance of that side. The ends
// of the edges that `skipped` marks (points 2k and 2k + 1 for edge k) are left alone, each
// its own root.
std::vector<std::uint32_t> clusterRoots(const std::vector<Point2d> &points, double distance, const std::vector<bool> &skipped)
{
    struct Celled
    {
        std::int64_t cx;
        std::int64_t cy;
        std::uint32_t point;
        bool operator<(const Celled &o) const
        {
            return cx != o.cx ? cx < o.cx : cy != o.cy ? cy < o.cy : point < o.point;
        }
    };
    const double width = 8 * distance;
    std::vector<Celled> celled;
    celled.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k / 2 < skipped.size() && skipped[k / 2]) {
            continue;
        }
        celled.push_back({static_cast<std::int64_t>(std::floor(points[k].x() / width)),
                          static_cast<std::int64_t>(std::floor(points[k].y() / width)), static_cast<std::uint32_t>(k)});
    }
    std::sort(celled.begin(), celled.end());
    PointSets sets(points.size());
    const double squared = distance * distance;
    const auto joinIn = [&](std::vector<Celled>::const_iterator it, std::int64_t cx, std::int64_t cy, std::uint32_t point) {
        const Point2d p = points[point];
        for (; it != celled.end() && it->cx == cx && it->cy == cy; ++it) {
            if (it->point != point && squaredDistance(points[it->point], p) < squared) {
                sets.join(it->point, point);
            }
        }
    };
    // Where the next column's cells beside the current one start: the cells are visited in
    // sorted order, so the first of them, (cx + 1, cy - 1), only moves forward, and the
    // cell above is the run right after the current one where it is there at all.
    std::size_t column = 0;
    for (std::size_t k = 0; k < celled.size();) {
        // The run of one cell: its points against each other, then each point against the
        // neighbouring cells after it (right, and above in the column and the next one)
        // that it lies near.
        std::size_t end = k;
        while (end < celled.size() && celled[end].cx == celled[k].cx && celled[end].cy == celled[k].cy) {
            ++end;
        }
        const std::int64_t cx = celled[k].cx;
        const std::int64_t cy = celled[k].cy;
        while (column < celled.size() && celled[column] < Celled{cx + 1, cy - 1, 0}) {
            ++column;
        }
        const std::size_t above = end < celled.size() && celled[end].cx == cx && celled[end].cy == cy + 1 ? end : celled.size();
        for (std::size_t i = k; i < end; ++i) {
            const Point2d p = points[celled[i].point];
            for (std::size_t j = i + 1; j < end; ++j) {
                if (squaredDistance(points[celled[j].point], p) < squared) {
                    sets.join(celled[j].point, celled[i].point);
                }
            }
            const double fx = p.x() - static_cast<double>(cx) * width;
            const double fy = p.y() - static_cast<double>(cy) * width;
            const bool nearRight = fx > width - 2 * distance;
            const bool nearTop = fy > width - 2 * distance;
            const bool nearBottom = fy < 2 * distance;
            const auto lookRight = [&](std::int64_t dy) {
                std::size_t from = column;
                while (from < celled.size() && celled[from].cx == cx + 1 && celled[from].cy < cy + dy) {
                    ++from;
                }
                joinIn(celled.cbegin() + static_cast<std::ptrdiff_t>(from), cx + 1, cy + dy, celled[i].point);
            };
            if (nearTop) {
                joinIn(celled.cbegin() + static_cast<std::ptrdiff_t>(above), cx, cy + 1, celled[i].point);
            }
            if (nearRight) {
                lookRight(0);
                if (nearTop) {
                    lookRight(1);
                }
                if (nearBottom) {
                    lookRight(-1);
                }
            }
        }
        k = end;
    }
    std::vector<std::uint32_t> roots(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        roots[k] = sets.root(static_cast<std::uint32_t>(k));
    }
    return roots;
}

// A piece of an edge between two points of the arrangement, in the edge's direction.
struct Piece
{
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t edge;
};

// A piece of an arc whose ends lie closer than this is its chord: a segment takes an arc
// with ends that near for a full circle. The chord parts from the arc by its length
// squared over eight radii.
constexpr double shortestArcSquared = 4 * coincidentSquared;

// Merging moves a piece's ends by up to the merge distance, which can turn their order
// along an arc: the ends of a short piece then lie the other way round on the circle,
// and the arc between them in the edge's sense would run almost all the way round it,
// through regions that the edge never passes (the union of stadiums 3e11 from the
// origin, the merge distance 3.9e-3 there, came back empty so).
// Such a piece, longer than its edge and what moving both its ends adds, is its chord.
Segment pieceSegment(const Segment &edge, Point2d from, Point2d to, double merge)
{
    if (isArc(edge) && squaredDistance(from, to) >= shortestArcSquared) {
        Segment arc = arcOnCircle(from, to, edge.center, edge.radius, edge.type);
        if (!(edge.length >= 0) || arc.length <= edge.length + 4 * merge) {
            return arc;
        }
    }
    return Segment(from, to);
}

// The point halfway along a line or an arc.
Point2d halfway(const Segment &s)
{
    if (!isArc(s)) {
        return middle(s.from, s.to);
    }
    const double a = std::atan2(s.from.y() - s.center.y(), s.from.x() - s.center.x()) + 0.5 * sweepAngle(s);
    return Point2d(s.center.x() + s.radius * std::cos(a), s.center.y() + s.radius * std::sin(a));
}

// The angle of an arc's start about its centre, as `along` measures from it.
double startAngle(const Segment &s)
{
    return std::atan2(s.from.y() - s.center.y(), s.from.x() - s.center.x());
}

// How far along the edge a point lies: the distance along a line, the angle swept from
// the start (at the angle a0, startAngle) along an arc.
double along(const Segment &s, double a0, Point2d p)
{
    if (!isArc(s)) {
        return (p.x() - s.from.x()) * (s.to.x() - s.from.x()) + (p.y() - s.from.y()) * (s.to.y() - s.from.y());
    }
    const double a = std::atan2(p.y() - s.center.y(), p.x() - s.center.x());
    double swept = s.type == Segment::Type::arcCcw ? a - a0 : a0 - a;
    constexpr double turn = 2 * std::numbers::pi;
    while (swept < 0) {
        swept += turn;
    }
    while (swept >= turn) {
        swept -= turn;
    }
    return swept;
}

// The unit tangent of a segment at one of its points, in its direction.
Point2d tangentAt(const Segment &s, Point2d p)
{
    if (!isArc(s)) {
        const double l = std::hypot(s.to.x() - s.from.x(), s.to.y() - s.from.y());
        return Point2d((s.to.x() - s.from.x()) / l, (s.to.y() - s.from.y()) / l);
    }
    const double sign = s.type == Segment::Type::arcCcw ? 1 : -1;
    const double rx = p.x() - s.center.x();
    const double ry = p.y() - s.center.y();
    const double l = std::hypot(rx, ry);
    return Point2d(-sign * ry / l, sign * rx / l);
}

// Positive for arcs that turn counter-clockwise, 0 for lines.
double curvature(const Segment &s)
{
    return !isArc(s) ? 0 : (s.type == Segment::Type::arcCcw ? 1 : -1) / s.radius;
}

// Whether b, following a, runs on along a's line (their joint off the chord by rounding
// only) or a's circle, without closing it.
bool continues(const Segment &a, const Segment &b)
{
    if (a.type != b.type) {
        return false;
    }
    if (!isArc(a)) {
        const double ux = a.to.x() - a.from.x();
        const double uy = a.to.y() - a.from.y();
        const double vx = b.to.x() - b.from.x();
        const double vy = b.to.y() - b.from.y();
        const double cross = ux * vy - uy * vx;
        return ux * vx + uy * vy > 0 && std::abs(cross) <= 1e-13 * (ux * ux + uy * uy + vx * vx + vy * vy);
    }
    return squaredDistance(a.center, b.center) <= squareOf(1e-12 * a.radius) && squaredDistance(a.from, b.to) > squareOf(1e-9 * a.radius);
}

// The loop with the runs of pieces that continue each other joined into one segment each,
// but not across the starts of the pieces that `corners` marks: points that another loop
// of the boundary passes too. Joined across such a point, a straight side that rounding
// tilts by a unit in the last place passes beside the corner of a hole that touches it
// there, and the hole pokes out of the outer loop.
Path joinedPieces(std::vector<Segment> &&loop, std::vector<bool> &&corners)
{
    if (loop.size() < 2) {
        return std::move(loop);
    }
    const auto joins = [&](std::size_t k) { return !corners[k] && continues(loop[(k + loop.size() - 1) % loop.size()], loop[k]); };
    // Start at a piece that does not continue the one before it, so that no run is split
    // across the loop's start.
    std::size_t start = 0;
    while (start < loop.size() && joins(start)) {
        ++start;
    }
    if (start == loop.size()) {
        return std::move(loop);
    }
    std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(start), loop.end());
    std::rotate(corners.begin(), corners.begin() + static_cast<std::ptrdiff_t>(start), corners.end());
    Path joined;
    joined.reserve(loop.size());
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const Segment &s = loop[k];
        if (!joined.empty() && !corners[k] && continues(joined.back(), s)) {
            const Segment &last = joined.back();
            joined.back() = isArc(s) ? arcOnCircle(last.from, s.to, last.center, last.radius, s.type) : Segment(last.from, s.to);
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

// ---- the stages of the union --------------------------------------------------------------

// The boundary segments of the regions, each running with its region on its left: outer
// loops counter-clockwise, holes clockwise. A full circle goes in as two half circles, so
// that its pieces have ends. Regions whose outer loop encloses no area are left out.
struct Boundary
{
    std::vector<Edge> edges;
    std::vector<std::uint32_t> loopStarts; // the first edge of each loop, then the number of edges
    double magnitude = 0;     // the largest coordinate
    double largestRadius = 0; // of the arcs
};

Boundary boundaryOf(const std::vector<InnerOuterPolygon> &regions)
{
    Boundary b;
    const auto gather = [&](const Polygon &loop, bool outer, std::uint32_t region) {
        if (loop.path.empty()) {
            return;
        }
        if (b.loopStarts.empty() || b.loopStarts.back() != b.edges.size()) {
            b.loopStarts.push_back(static_cast<std::uint32_t>(b.edges.size()));
        }
        Path path = loop.path;
        if ((loop.signedArea() < 0) == outer) {
            path = reversed(std::move(path));
        }
        for (const Segment &s : path) {
            if (!isFinite(s) || (!isArc(s) && s.from == s.to)) {
                continue;
            }
            b.magnitude = std::max({b.magnitude, std::abs(s.from.x()), std::abs(s.from.y()), std::abs(s.to.x()), std::abs(s.to.y())});
            if (isArc(s)) {
                b.largestRadius = std::max(b.largestRadius, s.radius);
            }
            if (isArc(s) && squaredDistance(s.from, s.to) < coincidentSquared) {
                const Point2d opposite = s.center + (s.center - s.from);
                for (const Segment &half : {arcOnCircle(s.from, opposite, s.center, s.radius, s.type),
                                            arcOnCircle(opposite, s.from, s.center, s.radius, s.type)}) {
                    b.edges.push_back({half, region});
                }
            } else {
                b.edges.push_back({s, region});
            }
        }
    };
    for (const InnerOuterPolygon &region : regions) {
        for (const Segment &s : region.outerPolygon.path) {
            if (isFinite(s)) {
                b.magnitude = std::max({b.magnitude, std::abs(s.from.x()), std::abs(s.from.y()), std::abs(s.to.x()), std::abs(s.to.y())});
            }
        }
    }
    // An outer loop that encloses no more than a square of the merge distance collapses
    // into a point when its corners merge: its region encloses nothing. Thin regions
    // that do enclose an area (slivers, spikes cut off by a boolean) take part; whether
    // a region is too small is decided on the union.
    const double merge = mergeDistance(b.magnitude, 0);
    for (std::uint32_t r = 0; r < regions.size(); ++r) {
        if (std::abs(regions[r].outerPolygon.signedArea()) <= merge * merge) {
            continue;
        }
        gather(regions[r].outerPolygon, true, r);
        for (const Polygon &inner : regions[r].innerPolygons) {
            gather(inner, false, r);
        }
    }
    if (!b.loopStarts.empty() && b.loopStarts.back() == b.edges.size()) {
        b.loopStarts.pop_back();
    }
    b.loopStarts.push_back(static_cast<std::uint32_t>(b.edges.size()));
    return b;
}

// The edges cut at their crossings and where ends lie on them, into pieces between the
// points of the arrangement: the ends of the edges (point 2k and 2k + 1 for edge k), then
// the cuts; points nearer than the merge distance are one, the first of a cluster (its
// root) standing for it.
struct Arrangement
{
    std::vector<Edge> edges;
    std::vector<std::uint32_t> loopStarts; // as Boundary's
    double merge = 0;
    std::vector<Box<double, 2>> edgeExtents; // of each edge, as boundingBox gives it
    std::vector<BoxEntry> edgeBoxes;         // grown by twice the merge distance
    PackedBoxes tree;
    // The loops that pass through the arrangement untouched (markPassingLoops): they are
    // cut nowhere, and their edges take no part in the cutting and merging.
    std::vector<std::uint32_t> passing;
    std::vector<bool> edgePasses;
    std::vector<Path> passingSegments; // of each passing loop, in its edges' order
    std::vector<Cut> cuts;
    std::vector<Point2d> points;
    std::vector<std::uint32_t> root;
    std::vector<Piece> pieces;
    std::vector<Segment> pieceSegments;
};

// The points of the arrangement that a passing loop's edge runs between: every joint of
// the loop is the point of the end of the edge before it, the loop's start the start of its
// first edge (the first of each cluster, as the merging would find them).
std::uint32_t passingFrom(const Arrangement &a, std::uint32_t loop, std::uint32_t e)
{
    return e == a.loopStarts[loop] ? 2 * e : 2 * e - 1;
}

std::uint32_t passingTo(const Arrangement &a, std::uint32_t loop, std::uint32_t e)
{
    return e + 1 == a.loopStarts[loop + 1] ? 2 * a.loopStarts[loop] : 2 * e + 1;
}

// Marks the loops that the union passes through untouched: a loop of three edges or more,
// each starting exactly where the one before it ends and longer than four merge
// distances, where no box of another loop's edge meets a box of its edges, boxes of its
// own edges meet only between neighbours, and neighbours cut each other within the merge
// distance of their joint alone. The arrangement would find no point on such a loop but
// its joints, cut none of its edges, and find all of them on the same side of every other
// region: such a loop is a loop of the union's boundary as it is, or no part of it.
// `start` and `later` hold the pairs of edges whose boxes meet, by their first edge.
void markPassingLoops(Arrangement &a, const std::vector<std::uint32_t> &start, const std::vector<std::uint32_t> &later)
{
    const std::size_t loopCount = a.loopStarts.size() - 1;
    std::vector<std::uint32_t> loopOf(a.edges.size());
    std::vector<bool> touched(loopCount, false);
    for (std::uint32_t l = 0; l < loopCount; ++l) {
        std::fill(loopOf.begin() + a.loopStarts[l], loopOf.begin() + a.loopStarts[l + 1], l);
        touched[l] = a.loopStarts[l + 1] - a.loopStarts[l] < 3;
    }
    for (std::uint32_t i = 0; i < a.edges.size(); ++i) {
        const std::uint32_t l = loopOf[i];
        for (std::uint32_t k = start[i]; k < start[i + 1]; ++k) {
            const std::uint32_t j = later[k]; // i < j
            if (loopOf[j] != l) {
                touched[l] = true;
                touched[loopOf[j]] = true;
            } else if (j != i + 1 && !(i == a.loopStarts[l] && j + 1 == a.loopStarts[l + 1])) {
                touched[l] = true;
            }
        }
    }
    const double shortest = squareOf(4 * a.merge);
    const double merged = squareOf(a.merge);
    std::vector<Cut> cuts;
    a.edgePasses.assign(a.edges.size(), false);
    for (std::uint32_t l = 0; l < loopCount; ++l) {
        if (touched[l]) {
            continue;
        }
        const std::uint32_t first = a.loopStarts[l];
        const std::uint32_t end = a.loopStarts[l + 1];
        bool passes = true;
        for (std::uint32_t e = first; passes && e < end; ++e) {
            const std::uint32_t next = e + 1 < end ? e + 1 : first;
            const Segment &s = a.edges[e].segment;
            const Point2d joint = s.to;
            if (!(joint == a.edges[next].segment.from) || squaredDistance(s.from, s.to) <= shortest) {
                passes = false;
                break;
            }
            cuts.clear();
            cutPair(a.edges, e, next, a.merge, cuts);
            passes = std::all_of(cuts.begin(), cuts.end(), [&](const Cut &c) { return squaredDistance(c.point, joint) < merged; });
        }
        if (passes) {
            a.passing.push_back(l);
            std::fill(a.edgePasses.begin() + first, a.edgePasses.begin() + end, true);
        }
    }
}

// The cuts of every pair of edges whose boxes meet, and the box tree of the edges.
void cutEdges(Arrangement &a)
{
    a.edgeExtents.reserve(a.edges.size());
    a.edgeBoxes.reserve(a.edges.size());
    for (std::uint32_t k = 0; k < a.edges.size(); ++k) {
        a.edgeExtents.push_back(boundingBox(a.edges[k].segment));
        a.edgeBoxes.emplace_back(grownBox(a.edgeExtents.back(), 2 * a.merge), k);
    }
    a.tree = PackedBoxes(a.edgeBoxes);
    // The pairs by their first edge, each edge's later edges in order: the cuts come in
    // the same order whatever order the tree finds the pairs in.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> meeting;
    a.tree.pairs([&meeting](std::uint32_t i, std::uint32_t j) { meeting.emplace_back(std::min(i, j), std::max(i, j)); });
    std::vector<std::uint32_t> start(a.edges.size() + 1, 0);
    for (const auto &[i, j] : meeting) {
        ++start[i + 1];
    }
    for (std::size_t k = 0; k < a.edges.size(); ++k) {
        start[k + 1] += start[k];
    }
    std::vector<std::uint32_t> later(meeting.size());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const auto &[i, j] : meeting) {
            later[fill[i]++] = j;
        }
    }
    for (std::uint32_t i = 0; i < a.edges.size(); ++i) {
        std::sort(later.begin() + start[i], later.begin() + start[i + 1]);
    }
    markPassingLoops(a, start, later);
    for (std::uint32_t i = 0; i < a.edges.size(); ++i) {
        if (a.edgePasses[i]) {
            continue; // and so is every edge whose box meets its box
        }
        for (std::uint32_t k = start[i]; k < start[i + 1]; ++k) {
            cutPair(a.edges, i, later[k], a.merge, a.cuts);
        }
    }
}

// The points of the arrangement clustered. A crossing of two edges that lies within the
// merge distance of a third edge cuts it too (ends near an edge already do): else that
// edge would pass the point that merging made of the crossing without meeting it, and a
// piece beside it could be kept on one side of the point and dropped on the other.
void mergePoints(Arrangement &a)
{
    const std::size_t ends = 2 * a.edges.size();
    a.points.reserve(ends + a.cuts.size());
    for (const Edge &e : a.edges) {
        a.points.push_back(e.segment.from);
        a.points.push_back(e.segment.to);
    }
    for (const Cut &c : a.cuts) {
        a.points.push_back(c.point);
    }
    a.root = clusterRoots(a.points, a.merge, a.edgePasses);
    for (const std::uint32_t l : a.passing) {
        for (std::uint32_t e = a.loopStarts[l]; e < a.loopStarts[l + 1]; ++e) {
            a.root[2 * e] = passingFrom(a, l, e);
            a.root[2 * e + 1] = passingTo(a, l, e);
        }
    }
    const std::size_t made = a.cuts.size();
    std::vector<std::uint32_t> found;
    for (std::size_t c = 0; c < made; ++c) {
        const std::uint32_t at = a.root[ends + c];
        if (at != ends + c) {
            continue; // each point once, as the first of its cluster
        }
        const Point2d p = a.points[at];
        found.clear();
        a.tree.query(p.x(), p.y(), p.x(), p.y(), [&found](std::uint32_t e) {
            found.push_back(e);
            return true;
        });
        std::sort(found.begin(), found.end());
        for (const std::uint32_t e : found) {
            const Segment &s = a.edges[e].segment;
            if (e != a.cuts[c].edge && s.isNearInterior(p, a.merge) && a.root[2 * e] != at && a.root[2 * e + 1] != at) {
                a.cuts.push_back({e, p});
                a.points.push_back(p);
                a.root.push_back(at);
            }
        }
    }
}

// The pieces of each edge between its cuts, in order along it, and their segments.
void cutIntoPieces(Arrangement &a)
{
    // The cuts by edge, in the order they were made on each edge (a counting sort).
    std::vector<std::uint32_t> edgeStart(a.edges.size() + 1, 0);
    for (const Cut &c : a.cuts) {
        ++edgeStart[c.edge + 1];
    }
    for (std::size_t k = 0; k < a.edges.size(); ++k) {
        edgeStart[k + 1] += edgeStart[k];
    }
    std::vector<std::uint32_t> cutOrder(a.cuts.size());
    for (std::uint32_t k = 0; k < a.cuts.size(); ++k) {
        cutOrder[edgeStart[a.cuts[k].edge]++] = k;
    }
    a.pieces.reserve(a.edges.size() + a.cuts.size());
    std::vector<std::pair<double, std::uint32_t>> onEdge;
    const auto cutPoint = [&](std::uint32_t c) { return static_cast<std::uint32_t>(2 * a.edges.size() + c); };
    for (std::size_t k = 0, c = 0; k < a.edges.size(); ++k) {
        if (a.edgePasses[k]) {
            continue; // no cuts were made on it
        }
        const Segment &s = a.edges[k].segment;
        onEdge.clear();
        std::uint32_t at = a.root[2 * k];
        const std::uint32_t end = a.root[2 * k + 1];
        // A cut at an end (which for an arc may measure a whole turn along it) cuts nothing.
        std::optional<double> a0;
        for (; c < cutOrder.size() && a.cuts[cutOrder[c]].edge == k; ++c) {
            const std::uint32_t p = a.root[cutPoint(cutOrder[c])];
            if (p != at && p != end) {
                if (!a0) {
                    a0 = isArc(s) ? startAngle(s) : 0.0;
                }
                onEdge.emplace_back(along(s, *a0, a.cuts[cutOrder[c]].point), p);
            }
        }
        std::sort(onEdge.begin(), onEdge.end());
        for (const auto &[t, p] : onEdge) {
            if (p != at) {
                a.pieces.push_back({at, p, static_cast<std::uint32_t>(k)});
                at = p;
            }
        }
        if (at != end) {
            a.pieces.push_back({at, end, static_cast<std::uint32_t>(k)});
        }
    }
    a.pieceSegments.reserve(a.pieces.size());
    for (const Piece &p : a.pieces) {
        a.pieceSegments.push_back(pieceSegment(a.edges[p.edge].segment, a.points[p.from], a.points[p.to], a.merge));
    }
    a.passingSegments.reserve(a.passing.size());
    for (const std::uint32_t l : a.passing) {
        Path &loop = a.passingSegments.emplace_back();
        loop.reserve(a.loopStarts[l + 1] - a.loopStarts[l]);
        for (std::uint32_t e = a.loopStarts[l]; e < a.loopStarts[l + 1]; ++e) {
            loop.push_back(pieceSegment(a.edges[e].segment, a.points[passingFrom(a, l, e)], a.points[passingTo(a, l, e)], a.merge));
        }
    }
}

// Each region as its pieces bound it, with the points merged: whether a piece's middle
// lies in another region is then decided on the same arrangement as the walk, where the
// other region's pieces meet it at shared points only. Decided on the regions' own edges
// instead, a piece that merging moved onto another region's boundary (within the merge
// distance, as near-tangent sides of tiny segments' buffers are) could fall on either side,
// and the boundary could lose a piece at a point where its neighbour was kept.
std::vector<RingSet> regionsOfPieces(const Arrangement &a, std::size_t regionCount)
{
    std::vector<RingSet> rings(regionCount);
    for (std::size_t k = 0; k < a.pieces.size(); ++k) {
        rings[a.edges[a.pieces[k].edge].region].add(a.pieceSegments[k]);
    }
    // A passing loop's segments lie where its edges lie, but for an arc taken as its chord.
    for (std::size_t k = 0; k < a.passing.size(); ++k) {
        const std::uint32_t first = a.loopStarts[a.passing[k]];
        RingSet &ring = rings[a.edges[first].region];
        for (std::uint32_t e = first; e < a.loopStarts[a.passing[k] + 1]; ++e) {
            const Segment &segment = a.passingSegments[k][e - first];
            if (segment.type == a.edges[e].segment.type) {
                ring.add(segment, a.edgeExtents[e]);
            } else {
                ring.add(segment);
            }
        }
    }
    return rings;
}

// A piece by its ends: lines by their two ends, arcs by their ends taken counter-clockwise
// (and their centre, compared apart).
struct PieceKey
{
    std::uint32_t low;
    std::uint32_t high;
    bool arc;
    bool forward; // the piece runs from low to high (an arc: counter-clockwise)
    std::uint32_t piece;
};

// The pieces' keys, equal pieces side by side. An arc that parts from its chord by less
// than the merge distance counts as its chord, so that pieces of two circles or of a
// circle and a line that merging made to share both ends are one piece: their middles lie
// within rounding of each other's regions' boundaries.
PieceKey keyOf(std::uint32_t from, std::uint32_t to, const Segment &s, std::uint32_t piece, double merge)
{
    if (isArc(s) && 2 * s.radius * squareOf(std::sin(0.25 * sweepAngle(s))) >= merge) {
        const bool ccw = s.type == Segment::Type::arcCcw;
        return {ccw ? from : to, ccw ? to : from, true, ccw, piece};
    }
    return {std::min(from, to), std::max(from, to), false, from < to, piece};
}

bool comesBefore(const PieceKey &x, const PieceKey &y)
{
    return x.low != y.low ? x.low < y.low : x.high != y.high ? x.high < y.high : x.arc != y.arc ? x.arc < y.arc : x.piece < y.piece;
}

std::vector<PieceKey> sortedPieceKeys(const Arrangement &a)
{
    std::vector<PieceKey> keys;
    keys.reserve(a.pieces.size());
    for (std::uint32_t k = 0; k < a.pieces.size(); ++k) {
        keys.push_back(keyOf(a.pieces[k].from, a.pieces[k].to, a.pieceSegments[k], k, a.merge));
    }
    std::sort(keys.begin(), keys.end(), comesBefore);
    return keys;
}

// The boxes of the regions' rings: only a region whose box holds a piece's middle can
// cover it. Asked at the middle itself, not over every region that meets the owner's box:
// a large region that many small ones overlap (a ring among the buffers of its sides)
// would otherwise pass over all of them for each of its pieces.
PackedBoxes regionBoxTree(const std::vector<RingSet> &rings)
{
    std::vector<BoxEntry> regionBoxes;
    for (std::uint32_t r = 0; r < rings.size(); ++r) {
        if (!rings[r].empty()) {
            regionBoxes.emplace_back(grownBox(rings[r].bounds(), 0), r);
        }
    }
    return PackedBoxes(regionBoxes);
}

// The pieces that bound the union, each directed with the union on its left, with the
// points it runs between.
struct UnionBoundary
{
    std::vector<Segment> pieces;
    std::vector<std::uint32_t> from;
    std::vector<std::uint32_t> to;
    std::vector<std::uint32_t> low; // of the key of each: they come in the keys' order
};

// A piece bounds the union where one side of it is covered and the other is not. Its own
// edges cover one side each; any other region that holds its middle covers both. Where a
// region runs along the piece and back (a spike or slit of no width, or the part of a
// thin one whose sides merged), its copies cancel: whether it covers the piece is then
// asked of its rings, as of a region that does not run along it. Arcs through the same
// two points whose centres lie within 16 merge distances are one arc: they part by less
// than that.
UnionBoundary unionBoundary(const Arrangement &a, const std::vector<PieceKey> &keys, std::vector<RingSet> &rings,
                            const PackedBoxes &regionTree)
{
    std::optional<std::uint32_t> lastCover;
    const double sameCentre = 16 * a.merge;
    UnionBoundary boundary;
    std::vector<std::pair<std::uint32_t, int>> copies; // region, +1 along the lead, -1 against it
    std::vector<std::uint32_t> owners;
    std::vector<bool> grouped(keys.size(), false);
    for (std::size_t g = 0; g < keys.size(); ++g) {
        if (grouped[g]) {
            continue;
        }
        const PieceKey &lead = keys[g];
        const Segment &leadSegment = a.pieceSegments[lead.piece];
        const Segment &leadEdge = a.edges[a.pieces[lead.piece].edge].segment;
        copies.clear();
        for (std::size_t k = g; k < keys.size() && keys[k].low == lead.low && keys[k].high == lead.high && keys[k].arc == lead.arc; ++k) {
            if (grouped[k]) {
                continue;
            }
            const Segment &s = a.edges[a.pieces[keys[k].piece].edge].segment;
            if (lead.arc && squaredDistance(s.center, leadEdge.center) > squareOf(sameCentre)) {
                continue;
            }
            grouped[k] = true;
            copies.emplace_back(a.edges[a.pieces[keys[k].piece].edge].region, keys[k].forward == lead.forward ? 1 : -1);
        }
        std::sort(copies.begin(), copies.end());
        int forward = 0;
        int backward = 0;
        owners.clear();
        for (std::size_t k = 0; k < copies.size();) {
            int net = 0;
            std::size_t end = k;
            for (; end < copies.size() && copies[end].first == copies[k].first; ++end) {
                net += copies[end].second;
            }
            if (net != 0) {
                (net > 0 ? forward : backward) += 1;
                owners.push_back(copies[k].first);
            }
            k = end;
        }
        if (owners.empty() || (forward > 0 && backward > 0)) {
            continue;
        }
        const Point2d m = halfway(leadSegment);
        const auto covers = [&](std::uint32_t r) {
            return std::find(owners.begin(), owners.end(), r) == owners.end() && rings[r].encloses(m);
        };
        // Pieces come in the order of their points, which follows the edges: the region
        // that covered the last piece mostly covers this one too.
        bool covered = lastCover && covers(*lastCover);
        if (!covered) {
            regionTree.query(m.x(), m.y(), m.x(), m.y(), [&](std::uint32_t r) {
                if (covers(r)) {
                    covered = true;
                    lastCover = r;
                }
                return !covered;
            });
        }
        if (covered) {
            continue;
        }
        const Piece &p = a.pieces[lead.piece];
        boundary.low.push_back(lead.low);
        if (forward > 0) {
            boundary.pieces.push_back(leadSegment);
            boundary.from.push_back(p.from);
            boundary.to.push_back(p.to);
        } else {
            Path one{leadSegment};
            boundary.pieces.push_back(reversed(std::move(one)).front());
            boundary.from.push_back(p.to);
            boundary.to.push_back(p.from);
        }
    }
    return boundary;
}

// The loops of the union's boundary, outer loops (counter-clockwise) apart from holes.
struct UnionLoops
{
    std::vector<Polygon> outers;
    std::vector<Polygon> holes;
    // Of each loop, the low point of the key that its walk started from: the walk
    // finds the loops in its order.
    std::vector<std::uint32_t> outerLows;
    std::vector<std::uint32_t> holeLows;
};

// A loop of the union that encloses more than a square of the merge distance, as an outer
// loop or a hole by its turning sense.
void keepLoop(Polygon &&polygon, std::uint32_t low, double merge, UnionLoops &loops)
{
    const double area = polygon.signedArea();
    if (area > merge * merge) {
        loops.outers.push_back(std::move(polygon));
        loops.outerLows.push_back(low);
    } else if (area < -merge * merge) {
        loops.holes.push_back(std::move(polygon));
        loops.holeLows.push_back(low);
    }
}

// The pieces of a walked loop as polygons that pass each point once: where the loop comes
// back to a point (holes that touch each other or their outer loop there) the stretch
// since it was there is a loop of its own. Every loop that encloses more than rounding is
// kept, however small: a hole between a few regions is part of the union's shape.
void keepLoopsOfWalk(const UnionBoundary &b, const std::vector<std::uint32_t> &loop, double merge,
                     const std::vector<std::uint32_t> &leavingStart, std::vector<std::int64_t> &runAt, UnionLoops &loops)
{
    const auto keepRun = [&](std::vector<std::uint32_t>::const_iterator begin, std::vector<std::uint32_t>::const_iterator end) {
        std::vector<Segment> segments;
        std::vector<bool> corners; // more than one piece of the boundary leaves the piece's start
        for (auto it = begin; it != end; ++it) {
            segments.push_back(b.pieces[*it]);
            corners.push_back(leavingStart[b.from[*it] + 1] - leavingStart[b.from[*it]] > 1);
        }
        keepLoop(Polygon(joinedPieces(std::move(segments), std::move(corners))), b.low[loop.front()], merge, loops);
    };
    std::vector<std::uint32_t> run; // the pieces of the loop since its start
    for (const std::uint32_t k : loop) {
        const std::uint32_t v = b.from[k];
        if (const std::int64_t p = runAt[v]; p >= 0) {
            keepRun(run.begin() + p, run.end());
            for (auto it = run.begin() + p; it != run.end(); ++it) {
                runAt[b.from[*it]] = -1;
            }
            run.resize(static_cast<std::size_t>(p));
        }
        runAt[v] = static_cast<std::int64_t>(run.size());
        run.push_back(k);
    }
    keepRun(run.begin(), run.end());
    for (const std::uint32_t k : run) {
        runAt[b.from[k]] = -1;
    }
}

// The boundary walked into loops: at each point the walk leaves by the piece that turns
// most to the left, which keeps outer loops that touch at a point apart; a loop that
// passes a point twice is then cut there (keepLoopsOfWalk).
UnionLoops walkedLoops(const UnionBoundary &b, std::size_t pointCount, double merge)
{
    std::vector<std::uint32_t> leavingStart(pointCount + 1, 0);
    for (const std::uint32_t v : b.from) {
        ++leavingStart[v + 1];
    }
    for (std::size_t v = 0; v < pointCount; ++v) {
        leavingStart[v + 1] += leavingStart[v];
    }
    std::vector<std::uint32_t> leaving(b.pieces.size());
    {
        std::vector<std::uint32_t> fill(leavingStart.begin(), leavingStart.end() - 1);
        for (std::uint32_t k = 0; k < b.pieces.size(); ++k) {
            leaving[fill[b.from[k]]++] = k;
        }
    }
    std::vector<bool> used(b.pieces.size(), false);
    std::vector<std::int64_t> runAt(pointCount, -1); // where each point starts a piece of the run
    UnionLoops loops;
    constexpr double turn = 2 * std::numbers::pi;
    for (std::uint32_t first = 0; first < b.pieces.size(); ++first) {
        if (used[first]) {
            continue;
        }
        used[first] = true;
        std::vector<std::uint32_t> loop{first};
        std::uint32_t at = first;
        bool closed = false;
        for (;;) {
            const std::uint32_t v = b.to[at];
            const Point2d in = tangentAt(b.pieces[at], b.pieces[at].to);
            const double back = std::atan2(-in.y(), -in.x());
            std::optional<std::uint32_t> best;
            double bestTurn = 0;
            double bestCurvature = 0;
            for (std::uint32_t n = leavingStart[v]; n < leavingStart[v + 1]; ++n) {
                const std::uint32_t k = leaving[n];
                if (used[k] && k != first) {
                    continue;
                }
                const Point2d out = tangentAt(b.pieces[k], b.pieces[k].from);
                double clockwise = back - std::atan2(out.y(), out.x());
                while (clockwise <= 0) {
                    clockwise += turn;
                }
                while (clockwise > turn) {
                    clockwise -= turn;
                }
                const double c = curvature(b.pieces[k]);
                if (!best || clockwise < bestTurn - 1e-12 || (clockwise <= bestTurn + 1e-12 && c > bestCurvature)) {
                    best = k;
                    bestTurn = clockwise;
                    bestCurvature = c;
                }
            }
            if (!best) {
                break;
            }
            if (*best == first) {
                closed = true;
                break;
            }
            used[*best] = true;
            loop.push_back(*best);
            at = *best;
        }
        if (!closed) {
            ZORV_CHECK(vnstd::checkFailed("region union", "the boundary does not close at (" + std::to_string(b.pieces[at].to.x()) + ", " + std::to_string(b.pieces[at].to.y()) + ")"));
            continue;
        }
        keepLoopsOfWalk(b, loop, merge, leavingStart, runAt, loops);
    }
    return loops;
}

// The passing loops that no other region covers, among the walked loops in the order in
// which the walk would have found them: a passing loop from its edge of the least key,
// where the walk would have started it. The loop lies on one side of every other region's
// boundary, so the middle of one edge tells.
void addPassingLoops(const Arrangement &a, std::vector<RingSet> &rings, const PackedBoxes &regionTree, UnionLoops &loops)
{
    for (std::size_t k = 0; k < a.passing.size(); ++k) {
        const std::uint32_t l = a.passing[k];
        const std::uint32_t first = a.loopStarts[l];
        const std::uint32_t region = a.edges[first].region;
        const Path &segments = a.passingSegments[k];
        const Point2d m = halfway(segments.front());
        bool covered = false;
        regionTree.query(m.x(), m.y(), m.x(), m.y(), [&](std::uint32_t r) {
            covered = r != region && rings[r].encloses(m);
            return !covered;
        });
        if (covered) {
            continue;
        }
        // Of the loop's points the first edge has the first two, the last edge the first and
        // the last, the second edge the second and the fourth, every other one later ones:
        // one of those three has the least key.
        std::optional<PieceKey> least;
        for (const std::uint32_t e : {first, first + 1, a.loopStarts[l + 1] - 1}) {
            const PieceKey key = keyOf(passingFrom(a, l, e), passingTo(a, l, e), segments[e - first], e, a.merge);
            if (!least || comesBefore(key, *least)) {
                least = key;
            }
        }
        const auto start = segments.begin() + (least->piece - first);
        Path walked(start, segments.end());
        walked.insert(walked.end(), segments.begin(), start);
        keepLoop(Polygon(joinedPieces(std::move(walked), std::vector<bool>(segments.size(), false))), least->low, a.merge, loops);
    }
    // Walked loops come by their lows already; points of a passing loop are its own.
    const auto inOrder = [](std::vector<Polygon> &polygons, const std::vector<std::uint32_t> &lows) {
        std::vector<std::uint32_t> order(polygons.size());
        for (std::uint32_t k = 0; k < order.size(); ++k) {
            order[k] = k;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return lows[x] < lows[y]; });
        std::vector<Polygon> sorted;
        sorted.reserve(polygons.size());
        for (const std::uint32_t k : order) {
            sorted.push_back(std::move(polygons[k]));
        }
        polygons = std::move(sorted);
    };
    if (!a.passing.empty()) {
        inOrder(loops.outers, loops.outerLows);
        inOrder(loops.holes, loops.holeLows);
    }
}

// Every hole goes to the smallest outer loop around the middle of its first piece (which
// lies on no other loop: loops share points only).
std::vector<InnerOuterPolygon> regionsOfLoops(UnionLoops &&loops)
{
    std::vector<Polygon> &outers = loops.outers;
    std::vector<InnerOuterPolygon> united(outers.size());
    std::vector<RingSet> outerRings(outers.size());
    std::vector<BoxEntry> outerBoxes;
    for (std::uint32_t k = 0; k < outers.size(); ++k) {
        for (const Segment &s : outers[k].path) {
            outerRings[k].add(s);
        }
        outerBoxes.emplace_back(grownBox(outerRings[k].bounds(), 0), k);
    }
    const BoxTree outerTree(outerBoxes.begin(), outerBoxes.end());
    for (Polygon &hole : loops.holes) {
        const Segment &s = hole.path.front();
        const Point2d m = halfway(s);
        std::optional<std::uint32_t> parent;
        for (auto it = outerTree.qbegin(bgi::intersects(PointType(m.x(), m.y()))); it != outerTree.qend(); ++it) {
            const std::uint32_t k = it->second;
            if ((!parent || outers[k].area() < outers[*parent].area()) && outerRings[k].encloses(m)) {
                parent = k;
            }
        }
        if (parent) {
            united[*parent].innerPolygons.push_back(std::move(hole));
        }
    }
    for (std::uint32_t k = 0; k < outers.size(); ++k) {
        united[k].outerPolygon = std::move(outers[k]);
    }
    return united;
}

// The union of the regions as they lie, the points merged within the merge distance of
// their coordinates and no less than `leastMerge`.
std::vector<InnerOuterPolygon> uniteAbout(const std::vector<InnerOuterPolygon> &regions, double leastMerge)
{
    Boundary boundary = boundaryOf(regions);
    Arrangement a;
    a.edges = std::move(boundary.edges);
    a.loopStarts = std::move(boundary.loopStarts);
    a.merge = splitCirclesMerge(a.edges, std::max(leastMerge, mergeDistance(boundary.magnitude, boundary.largestRadius)));
    cutEdges(a);
    mergePoints(a);
    cutIntoPieces(a);
    std::vector<RingSet> rings = regionsOfPieces(a, regions.size());
    const PackedBoxes regionTree = regionBoxTree(rings);
    const UnionBoundary united = unionBoundary(a, sortedPieceKeys(a), rings, regionTree);
    UnionLoops loops = walkedLoops(united, a.points.size(), a.merge);
    addPassingLoops(a, rings, regionTree, loops);
    std::vector<InnerOuterPolygon> result = regionsOfLoops(std::move(loops));
    // Too small to be a region: judged on the union, so that a sliver which joins a larger
    // region (a spike that a boolean cut off beside its piece) adds its area to it.
    std::erase_if(result, [](const InnerOuterPolygon &r) { return std::abs(r.outerPolygon.signedArea()) < smallestRegionArea; });
    return result;
}

std::vector<InnerOuterPolygon> movedRegions(const std::vector<InnerOuterPolygon> &regions, double dx, double dy)
{
    std::vector<InnerOuterPolygon> moved;
    moved.reserve(regions.size());
    for (const InnerOuterPolygon &r : regions) {
        InnerOuterPolygon m;
        m.outerPolygon = Polygon(Internal::movedBy(r.outerPolygon.path, dx, dy));
        m.innerPolygons.reserve(r.innerPolygons.size());
        for (const Polygon &h : r.innerPolygons) {
            m.innerPolygons.emplace_back(Internal::movedBy(h.path, dx, dy));
        }
        moved.push_back(std::move(m));
    }
    return moved;
}

} // namespace

// Far from the origin the merge distance of the coordinates' magnitude would exceed the
// regions' own features (1e8 out it is 0.1: the width of a short offset's buffers, the
// gap between two pieces' corners), and merging joined points that are apart: corners
// of different pieces ran together and the walk lost whole regions. Such regions are
// united about a local origin, where the merge distance follows their extent, and no less
// than a few dozen units in the last place where they were given: pieces that a boolean
// cut far out carry the ends of their common sides units in the last place apart there.
std::vector<InnerOuterPolygon> uniteRegions(const std::vector<InnerOuterPolygon> &regions)
{
    Box2d box;
    for (const InnerOuterPolygon &r : regions) {
        for (const Segment &s : r.outerPolygon.path) {
            if (isFinite(s)) {
                Internal::growBox(box, boundingBox(s));
            }
        }
    }
    const std::optional<Point2d> origin = Internal::localOrigin(box, 0);
    if (!origin) {
        return uniteAbout(regions, 0);
    }
    const std::vector<InnerOuterPolygon> local = movedRegions(regions, -origin->x(), -origin->y());
    return movedRegions(uniteAbout(local, givenRoundingUnits * Internal::coordinateSpacing(box)), origin->x(), origin->y());
}

std::vector<InnerOuterPolygon> uniteSegmentBuffers(const Path &path, double d)
{
    if (auto loops = Internal::lineBufferLoops(path, d)) {
        return regionsOfBoundaryLoops(std::move(*loops));
    }
    std::vector<InnerOuterPolygon> buffers;
    for (Polygon &buffer : segmentBuffers(path, d)) {
        buffers.push_back(InnerOuterPolygon{std::move(buffer), {}});
    }
    // As from the loops: strips narrower than the coincidence distance go, a region's
    // holes with it.
    std::vector<InnerOuterPolygon> united = uniteRegions(buffers);
    std::erase_if(united, [](const InnerOuterPolygon &r) { return Internal::narrowStrip(r.outerPolygon); });
    for (InnerOuterPolygon &r : united) {
        std::erase_if(r.innerPolygons, [](const Polygon &h) { return Internal::narrowStrip(h); });
    }
    return united;
}

} // namespace vngeo::d2

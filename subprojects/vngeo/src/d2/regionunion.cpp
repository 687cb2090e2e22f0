#include "d2/regionunion.hpp"

#include "d2/linebuffers.hpp"
#include "d2/loopextraction.hpp"
#include "d2/pathoffset.hpp"
#include "d2/path.hpp"
#include "d2/polygonrelations.hpp"
#include "d2/segment.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vngeo::d2 {

namespace {

constexpr double tolerance = 1e-4;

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

// Whether a point lies inside one of the regions, farther than the tolerance from its
// boundary. Only regions whose outer box (grown a little) holds the point are tested,
// found in an R-tree of those boxes.
class RegionInterior
{
public:
    explicit RegionInterior(const std::vector<InnerOuterPolygon> &regions)
        : regions(regions)
    {
        std::vector<Entry> entries;
        for (std::size_t k = 0; k < regions.size(); ++k) {
            const Polygon &outer = regions[k].outerPolygon;
            if (outer.path.empty()) {
                continue;
            }
            const Box<double, 2> box = outer.boundingBox();
            const double grow = tolerance + 1e-9 * (std::abs(box.lower.x()) + std::abs(box.lower.y()) +
                                                    std::abs(box.upper.x()) + std::abs(box.upper.y()));
            if (!(std::isfinite(box.lower.x()) && std::isfinite(box.lower.y()) && std::isfinite(box.upper.x()) &&
                  std::isfinite(box.upper.y()) && std::isfinite(grow))) {
                unboxed.push_back(k);
                continue;
            }
            entries.emplace_back(BoxType({box.lower.x() - grow, box.lower.y() - grow},
                                         {box.upper.x() + grow, box.upper.y() + grow}),
                                 k);
        }
        tree = Tree(entries.begin(), entries.end());
    }

    [[nodiscard]] bool holds(const Point2d &p) const
    {
        for (const std::size_t k : unboxed) {
            if (insideRegion(p, regions[k])) {
                return true;
            }
        }
        if (!(std::isfinite(p.x()) && std::isfinite(p.y()))) {
            return std::any_of(regions.begin(), regions.end(),
                               [&p](const InnerOuterPolygon &region) { return insideRegion(p, region); });
        }
        for (auto it = tree.qbegin(bgi::intersects(PointType(p.x(), p.y()))); it != tree.qend(); ++it) {
            if (insideRegion(p, regions[it->second])) {
                return true;
            }
        }
        return false;
    }

private:
    using PointType = bg::model::point<double, 2, bg::cs::cartesian>;
    using BoxType = bg::model::box<PointType>;
    using Entry = std::pair<BoxType, std::size_t>;
    using Tree = bgi::rtree<Entry, bgi::rstar<16>>;

    static bool insideRegion(const Point2d &p, const InnerOuterPolygon &region)
    {
        const Polygon &outer = region.outerPolygon;
        if (outer.path.empty() || !outer.contains(p, 0) || onBoundary(outer, p)) {
            return false;
        }
        for (const Polygon &inner : region.innerPolygons) {
            if (!inner.path.empty() && (inner.contains(p, 0) || onBoundary(inner, p))) {
                return false;
            }
        }
        return true;
    }

    // The polygon's distance from p is at most the tolerance. Segments that lie clearly
    // farther (their box, or an arc's circle and ends, more than three tolerances away)
    // cannot be the nearest within it, so only the others are measured.
    static bool onBoundary(const Polygon &polygon, const Point2d &p)
    {
        const double far = 3 * tolerance;
        double best = std::numeric_limits<double>::max();
        for (const Segment &s : polygon.path) {
            if (s.type == Segment::Type::line) {
                const double gx = std::max(
                    {std::min(s.from.x(), s.to.x()) - p.x(), p.x() - std::max(s.from.x(), s.to.x()), 0.0});
                const double gy = std::max(
                    {std::min(s.from.y(), s.to.y()) - p.y(), p.y() - std::max(s.from.y(), s.to.y()), 0.0});
                if (gx > far || gy > far) {
                    continue;
                }
            } else if (std::abs(std::hypot(p.x() - s.center.x(), p.y() - s.center.y()) - s.radius) > far &&
                       squaredDistance(p, s.from) > far * far && squaredDistance(p, s.to) > far * far) {
                continue;
            }
            best = std::min(best, squaredDistance(s, p, tolerance));
        }
        return std::sqrt(best) <= tolerance;
    }

    const std::vector<InnerOuterPolygon> &regions;
    std::vector<std::size_t> unboxed;
    Tree tree;
};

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

std::vector<InnerOuterPolygon> uniteRegions(const std::vector<InnerOuterPolygon> &regions)
{
    std::vector<Segment> segments;
    // The loop extraction makes no loop of a full circle that nothing cuts, so a disc
    // drawn as one arc would vanish from the union: it goes in as two half circles.
    const auto gather = [&segments](const Path &path) {
        for (const Segment &s : path) {
            if (isArc(s) && squaredDistance(s.from, s.to) < coincidentSquared) {
                const Point2d opposite = s.center + (s.center - s.from);
                segments.emplace_back(s.from, opposite, s.center, s.type);
                segments.emplace_back(opposite, s.from, s.center, s.type);
            } else {
                segments.push_back(s);
            }
        }
    };
    for (const InnerOuterPolygon &region : regions) {
        gather(region.outerPolygon.path);
        for (const Polygon &inner : region.innerPolygons) {
            gather(inner.path);
        }
    }
    // Only pieces on the boundary of the union bound it: a piece whose middle lies inside
    // another region, beyond the tolerance, is left out. Sorting all loops by orientation
    // and nesting alone would keep a hole that another region covers and drop a region
    // that lies in a hole of another.
    std::vector<Segment> boundary;
    const RegionInterior interior(regions);
    for (const Segment &piece : splitAtIntersections(segments)) {
        if (!interior.holds(equidistantPoints(piece, 3)[1])) {
            boundary.push_back(piece);
        }
    }
    std::vector<Polygon> loops;
    for (Polygon &loop : extractLoops(boundary)) {
        if (loop.orientation() != 0) {
            loops.push_back(std::move(loop));
        }
    }
    return regionsOfBoundaryLoops(std::move(loops));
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
    return uniteRegions(buffers);
}

} // namespace vngeo::d2

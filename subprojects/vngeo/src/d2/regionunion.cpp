#include "d2/regionunion.hpp"

#include "d2/loopextraction.hpp"
#include "d2/path.hpp"
#include "d2/polygonrelations.hpp"

#include <cmath>

namespace vngeo::d2 {

namespace {

constexpr double tolerance = 1e-4;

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
    for (const InnerOuterPolygon &region : regions) {
        segments.insert(segments.end(), region.outerPolygon.path.begin(), region.outerPolygon.path.end());
        for (const Polygon &inner : region.innerPolygons) {
            segments.insert(segments.end(), inner.path.begin(), inner.path.end());
        }
    }
    std::vector<Polygon> loops;
    for (Polygon &loop : extractLoops(segments)) {
        if (loop.orientation() != 0) {
            loops.push_back(std::move(loop));
        }
    }
    return assembleRegions(loops);
}

} // namespace vngeo::d2

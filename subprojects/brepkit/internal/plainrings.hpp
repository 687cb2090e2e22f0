#pragma once

// What the operations on point rings share: boxes of points, the sides of the rings with
// their neighbours, and the distance of a point from a side.

#include "plainregion.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace brepkit::Internal {

// Axis-parallel box; the default one is empty.
struct PlainBox
{
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();

    void add(PlainPoint p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    [[nodiscard]] PlainBox widened(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    [[nodiscard]] bool meets(const PlainBox &b) const { return x0 <= b.x1 && b.x0 <= x1 && y0 <= b.y1 && b.y0 <= y1; }
    [[nodiscard]] bool holds(PlainPoint p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

inline PlainBox boxOf(PlainPoint p, PlainPoint q)
{
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// The sides of a region's rings: side k runs from point k to the next point of its ring.
struct RingSides
{
    explicit RingSides(const PlainRegion &region)
        : region(region)
        , next(region.points.size())
        , previous(region.points.size())
        , ringOf(region.points.size())
    {
        for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
            const std::uint32_t begin = region.ringBegin(r);
            const std::uint32_t end = region.ringEnds[r];
            for (std::uint32_t k = begin; k < end; ++k) {
                next[k] = k + 1 == end ? begin : k + 1;
                previous[k] = k == begin ? end - 1 : k - 1;
                ringOf[k] = r;
            }
        }
    }

    [[nodiscard]] std::size_t size() const { return next.size(); }
    [[nodiscard]] PlainPoint from(std::uint32_t k) const { return region.points[k]; }
    [[nodiscard]] PlainPoint to(std::uint32_t k) const { return region.points[next[k]]; }
    [[nodiscard]] PlainBox box(std::uint32_t k) const { return boxOf(from(k), to(k)); }

    const PlainRegion &region;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> previous;
    std::vector<std::uint32_t> ringOf;
};

// Squared distance of p from the segment s0 s1.
inline double squaredDistanceToSegment(PlainPoint p, PlainPoint s0, PlainPoint s1)
{
    const double dx = s1.x - s0.x;
    const double dy = s1.y - s0.y;
    const double length2 = dx * dx + dy * dy;
    const double along = (p.x - s0.x) * dx + (p.y - s0.y) * dy;
    // Nearest at an end, the general formula's value there without its division.
    if (along <= 0 || !(length2 > 0)) {
        const double ex = s0.x - p.x;
        const double ey = s0.y - p.y;
        return ex * ex + ey * ey;
    }
    if (along >= length2) {
        const double ex = s0.x + dx - p.x;
        const double ey = s0.y + dy - p.y;
        return ex * ex + ey * ey;
    }
    const double t = std::clamp(along / length2, 0.0, 1.0);
    const double ex = s0.x + t * dx - p.x;
    const double ey = s0.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

} // namespace brepkit::Internal

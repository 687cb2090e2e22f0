#pragma once

// What the operations on point rings share: boxes of points, the sides of the rings with
// their neighbours, and the distance of a point from a side.

#include "plainregion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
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
// Only the ring of each point is kept; its neighbours follow from the ring's ends.
struct RingSides
{
    explicit RingSides(const PlainRegion &region)
        : region(region)
        , ringOf(region.points.size())
    {
        for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
            std::fill(ringOf.begin() + region.ringBegin(r), ringOf.begin() + region.ringEnds[r], r);
        }
    }

    [[nodiscard]] std::size_t size() const { return ringOf.size(); }
    [[nodiscard]] std::uint32_t next(std::uint32_t k) const
    {
        const std::uint32_t r = ringOf[k];
        return k + 1 == region.ringEnds[r] ? region.ringBegin(r) : k + 1;
    }
    [[nodiscard]] std::uint32_t previous(std::uint32_t k) const
    {
        const std::uint32_t r = ringOf[k];
        return k == region.ringBegin(r) ? region.ringEnds[r] - 1 : k - 1;
    }
    [[nodiscard]] PlainPoint from(std::uint32_t k) const { return region.points[k]; }
    [[nodiscard]] PlainPoint to(std::uint32_t k) const { return region.points[next(k)]; }
    [[nodiscard]] PlainBox box(std::uint32_t k) const { return boxOf(from(k), to(k)); }

    const PlainRegion &region;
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

// Notes in the region the points that another ring passes too, among the given points
// (each once or more): `alike(p)` tells whether p is one of them. Sets `touching`.
template <typename Alike>
void noteTouchPoints(PlainRegion &region, Alike &&alike)
{
    region.touchPoints.clear();
    for (std::uint32_t k = 0; k < region.points.size(); ++k) {
        if (alike(region.points[k])) {
            region.touchPoints.push_back(k);
        }
    }
    region.touching = !region.touchPoints.empty();
}

// Notes in the region the points that another ring passes too, found by sorting all
// points (for regions whose touches nothing else knows). Sets `touching`.
inline void noteTouchPoints(PlainRegion &region)
{
    struct Corner
    {
        PlainPoint p;
        std::uint32_t ring;
        std::uint32_t index;
    };
    std::vector<Corner> corners;
    corners.reserve(region.points.size());
    for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
        for (std::uint32_t k = region.ringBegin(r); k < region.ringEnds[r]; ++k) {
            corners.push_back({region.points[k], r, k});
        }
    }
    std::sort(corners.begin(), corners.end(), [](const Corner &a, const Corner &b) {
        return a.p.x != b.p.x ? a.p.x < b.p.x : a.p.y < b.p.y;
    });
    region.touchPoints.clear();
    for (std::size_t i = 0; i < corners.size();) {
        std::size_t j = i + 1;
        bool rings = false;
        while (j < corners.size() && corners[j].p == corners[i].p) {
            rings = rings || corners[j].ring != corners[i].ring;
            ++j;
        }
        for (std::size_t k = i; rings && k < j; ++k) {
            region.touchPoints.push_back(corners[k].index);
        }
        i = j;
    }
    std::sort(region.touchPoints.begin(), region.touchPoints.end());
    region.touching = !region.touchPoints.empty();
}

// A point that goes into an edge of a region.
struct Insertion
{
    std::uint32_t edge = 0;
    double along = 0; // the parameter of its foot on the edge
    PlainPoint point;
};

inline double alongEdge(PlainPoint p, PlainPoint s, PlainPoint t)
{
    const double dx = t.x - s.x, dy = t.y - s.y;
    const double length2 = dx * dx + dy * dy;
    return length2 > 0 ? ((p.x - s.x) * dx + (p.y - s.y) * dy) / length2 : 0;
}

// A point of a region (its index) moved to another place.
struct Move
{
    std::uint32_t point = 0;
    PlainPoint to;
};

// The region's rings with the points moved as `moves` says (ascending, each point once)
// and the insertions after each edge's first point in order along it; points that fall
// together with the one before are dropped. Absent where a ring keeps fewer than three
// points or two insertions into one edge tie. Where `marks` are given (one for each point
// of the region), `nodedMarks` gets one for each point of the noded region: set for an
// insertion and for a point that comes from a marked one. Where `origins` is given, it
// gets for each noded edge the edge of the region it is a piece of (ascending).
inline std::optional<PlainRegion> nodedRegion(const RingSides &edges, const std::vector<Move> &moves,
                                              std::vector<Insertion> insertions,
                                              const std::vector<bool> *marks = nullptr,
                                              std::vector<bool> *nodedMarks = nullptr,
                                              std::vector<std::uint32_t> *origins = nullptr)
{
    std::sort(insertions.begin(), insertions.end(), [](const Insertion &x, const Insertion &y) {
        return x.edge != y.edge ? x.edge < y.edge : x.along < y.along;
    });
    const PlainRegion &region = edges.region;
    PlainRegion noded;
    noded.tolerance = region.tolerance;
    noded.faceEnds = region.faceEnds;
    // Written in place, at most every point and every insertion; the marks are set where
    // they are.
    const std::size_t most = region.points.size() + insertions.size();
    noded.points.resize(most);
    if (nodedMarks) {
        nodedMarks->assign(most, false);
    }
    if (origins) {
        origins->resize(most);
    }
    PlainPoint *const out = noded.points.data();
    std::uint32_t *const origin = origins ? origins->data() : nullptr;
    std::size_t n = 0;
    std::size_t next = 0;
    std::size_t nextMove = 0;
    for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
        const std::size_t begin = n;
        // A point alike with the one before starts no edge of its own: the edge from that
        // one on is a piece of the later edge.
        const auto add = [&](PlainPoint p, bool mark, std::uint32_t edge) {
            if (n == begin || !(out[n - 1] == p)) {
                out[n] = p;
                if (nodedMarks && mark) {
                    (*nodedMarks)[n] = true;
                }
                if (origin) {
                    origin[n] = edge;
                }
                ++n;
                return;
            }
            if (nodedMarks && mark) {
                (*nodedMarks)[n - 1] = true;
            }
            if (origin) {
                origin[n - 1] = edge;
            }
        };
        for (std::uint32_t k = region.ringBegin(r); k < region.ringEnds[r]; ++k) {
            PlainPoint p = region.points[k];
            if (nextMove < moves.size() && moves[nextMove].point == k) {
                p = moves[nextMove++].to;
            }
            add(p, marks && (*marks)[k], k);
            for (; next < insertions.size() && insertions[next].edge == k; ++next) {
                if (next > 0 && insertions[next - 1].edge == k && insertions[next - 1].along == insertions[next].along &&
                    !(insertions[next - 1].point == insertions[next].point)) {
                    return std::nullopt;
                }
                add(insertions[next].point, true, k);
            }
        }
        while (n > begin + 1 && out[n - 1] == out[begin]) {
            --n;
            if (nodedMarks && (*nodedMarks)[n]) {
                (*nodedMarks)[n] = false;
                (*nodedMarks)[begin] = true;
            }
        }
        if (n < begin + 3) {
            return std::nullopt;
        }
        noded.ringEnds.push_back(static_cast<std::uint32_t>(n));
    }
    noded.points.resize(n);
    if (nodedMarks) {
        nodedMarks->resize(n);
    }
    if (origins) {
        origins->resize(n);
    }
    return noded;
}

// Rings for point tests, each given by a box that holds it and the heights of its sides:
// the sides of each ring kept in horizontal bands of its box, so that a ray from a point
// meets only the sides of the point's band (a side that the ray at that height crosses
// lies in it), and the boxes in a grid of about as many cells as rings, so that a point
// meets only the rings whose cells hold it.
class RingBandIndex
{
public:
    // sidesOf(r, f) calls f(side, low, high) for every side of ring r with its least and
    // greatest height; the sides' numbers are what sidesAt gives back.
    template <typename SidesOf>
    RingBandIndex(std::vector<PlainBox> ringBoxes, const std::vector<std::uint32_t> &sideCounts, SidesOf &&sidesOf)
        : boxes(std::move(ringBoxes))
        , bands(boxes.size())
        , bandBase(boxes.size() + 1, 0)
    {
        const auto count = static_cast<std::uint32_t>(boxes.size());
        for (std::uint32_t r = 0; r < count; ++r) {
            bands[r].count = std::clamp<std::uint32_t>(sideCounts[r] / 4, 1, 4096);
            const double height = boxes[r].y1 - boxes[r].y0;
            bands[r].scale = height > 0 ? bands[r].count / height : 0;
            bandBase[r + 1] = bandBase[r] + bands[r].count;
            whole.add({boxes[r].x0, boxes[r].y0});
            whole.add({boxes[r].x1, boxes[r].y1});
        }
        // The sides band by band, ring by ring: counted, then placed.
        const auto forEachBandOfSides = [&](const auto &g) {
            for (std::uint32_t r = 0; r < count; ++r) {
                sidesOf(r, [&](std::uint32_t side, double low, double high) {
                    for (std::uint32_t b = band(r, low); b <= band(r, high); ++b) {
                        g(bandBase[r] + b, side);
                    }
                });
            }
        };
        bandStart.assign(bandBase[count] + 1, 0);
        forEachBandOfSides([&](std::uint32_t slot, std::uint32_t) { ++bandStart[slot + 1]; });
        for (std::size_t b = 0; b + 1 < bandStart.size(); ++b) {
            bandStart[b + 1] += bandStart[b];
        }
        bandSides.resize(bandStart.back());
        std::vector<std::uint32_t> at(bandStart.begin(), bandStart.end() - 1);
        forEachBandOfSides([&](std::uint32_t slot, std::uint32_t side) { bandSides[at[slot]++] = side; });

        const double side = std::ceil(std::sqrt(static_cast<double>(count)));
        columns = rows = static_cast<std::uint64_t>(std::clamp(side, 1.0, 1024.0));
        const double width = whole.x1 - whole.x0, height = whole.y1 - whole.y0;
        scaleX = width > 0 ? static_cast<double>(columns) / width : 0;
        scaleY = height > 0 ? static_cast<double>(rows) / height : 0;
        cellStart.assign(columns * rows + 1, 0);
        const auto forEachCell = [&](std::uint32_t r, const auto &g) {
            for (std::uint64_t y = cell(boxes[r].y0, whole.y0, scaleY, rows); y <= cell(boxes[r].y1, whole.y0, scaleY, rows);
                 ++y) {
                for (std::uint64_t x = cell(boxes[r].x0, whole.x0, scaleX, columns);
                     x <= cell(boxes[r].x1, whole.x0, scaleX, columns); ++x) {
                    g(y * columns + x);
                }
            }
        };
        for (std::uint32_t r = 0; r < count; ++r) {
            forEachCell(r, [&](std::uint64_t c) { ++cellStart[c + 1]; });
        }
        for (std::size_t c = 0; c + 1 < cellStart.size(); ++c) {
            cellStart[c + 1] += cellStart[c];
        }
        cellRings.resize(cellStart.back());
        std::vector<std::uint32_t> next(cellStart.begin(), cellStart.end() - 1);
        for (std::uint32_t r = 0; r < count; ++r) {
            forEachCell(r, [&](std::uint64_t c) { cellRings[next[c]++] = r; });
        }
    }

    // The rings whose cells hold p, ascending; their boxes may still miss it.
    [[nodiscard]] std::span<const std::uint32_t> ringsAt(PlainPoint p) const
    {
        const std::uint64_t c = cell(p.y, whole.y0, scaleY, rows) * columns + cell(p.x, whole.x0, scaleX, columns);
        return {cellRings.data() + cellStart[c], cellRings.data() + cellStart[c + 1]};
    }

    // The sides of ring r in the band of height y.
    [[nodiscard]] std::span<const std::uint32_t> sidesAt(std::uint32_t r, double y) const
    {
        const std::uint32_t slot = bandBase[r] + band(r, y);
        return {bandSides.data() + bandStart[slot], bandSides.data() + bandStart[slot + 1]};
    }

    [[nodiscard]] const PlainBox &box(std::uint32_t r) const { return boxes[r]; }

private:
    struct Bands
    {
        std::uint32_t count = 1;
        double scale = 0; // bands per unit of height
    };

    [[nodiscard]] std::uint32_t band(std::uint32_t r, double y) const
    {
        const double b = std::floor((y - boxes[r].y0) * bands[r].scale);
        return b < 0 || std::isnan(b) ? 0 : static_cast<std::uint32_t>(std::min(b, double(bands[r].count - 1)));
    }

    static std::uint64_t cell(double v, double origin, double scale, std::uint64_t count)
    {
        const double c = std::floor((v - origin) * scale);
        return c < 0 || std::isnan(c) ? 0 : static_cast<std::uint64_t>(std::min(c, double(count - 1)));
    }

    std::vector<PlainBox> boxes;
    std::vector<Bands> bands;
    std::vector<std::uint32_t> bandBase; // the first band of each ring among all
    std::vector<std::uint32_t> bandStart;
    std::vector<std::uint32_t> bandSides;
    PlainBox whole;
    std::uint64_t columns = 1, rows = 1;
    double scaleX = 0, scaleY = 0;
    std::vector<std::uint32_t> cellStart;
    std::vector<std::uint32_t> cellRings;
};

} // namespace brepkit::Internal

// A face of point rings taken as they stand: where the rings are simple, keep apart from
// each other and nest as one outer ring with holes, the construction from curves would
// find exactly these loops (every corner a vertex of its own, every side an edge), so the
// plain form is the face and its topology waits until something asks for it.

#include "brepkitinternal.hpp"
#include "exactpredicates.hpp"
#include "plainrings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace brepkit {

namespace {

using Internal::PlainPoint;

using Box = Internal::PlainBox;
using Sides = Internal::RingSides;
using Internal::squaredDistanceToSegment;

// Whether no two sides come nearer than the distance, but for neighbours at their common
// corner. Runs of consecutive sides of a ring (chunks) go into a grid by their boxes,
// widened by the distance; each pair of chunks whose boxes meet is looked at in the one
// cell that holds the lower left corner of the boxes' overlap, and within it every pair
// of sides whose boxes meet.
class Apartness
{
public:
    Apartness(const Sides &sides, double near)
        : sides(sides)
        , distance(near)
        , boxes(sides.size())
    {
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(sides.size()); ++k) {
            boxes[k] = sides.box(k).widened(distance);
        }
        const PlainRegion &rings = sides.region;
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            const std::uint32_t end = rings.ringEnds[r];
            for (std::uint32_t k = rings.ringBegin(r); k < end; k += chunkLength) {
                Chunk chunk{k, std::min(k + chunkLength, end), {}};
                for (std::uint32_t e = chunk.first; e < chunk.last; ++e) {
                    chunk.box.add({boxes[e].x0, boxes[e].y0});
                    chunk.box.add({boxes[e].x1, boxes[e].y1});
                }
                whole.add({chunk.box.x0, chunk.box.y0});
                whole.add({chunk.box.x1, chunk.box.y1});
                chunks.push_back(chunk);
            }
        }
    }

    [[nodiscard]] bool holds()
    {
        makeGrid();
        for (std::size_t i = 0; i < entries.size();) {
            const std::uint64_t cell = entries[i].first;
            std::size_t j = i;
            while (j < entries.size() && entries[j].first == cell) {
                ++j;
            }
            for (std::size_t x = i; x < j; ++x) {
                const Chunk &a = chunks[entries[x].second];
                if (cellOf(a.box.x0, a.box.y0) == cell && !chunkApart(a)) {
                    return false;
                }
                for (std::size_t y = x + 1; y < j; ++y) {
                    const Chunk &b = chunks[entries[y].second];
                    if (a.box.meets(b.box) && cellOf(std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0)) == cell &&
                        !chunksApart(a, b)) {
                        return false;
                    }
                }
            }
            i = j;
        }
        return true;
    }

private:
    static constexpr double maxCells = 1 << 20; // along each side
    static constexpr std::uint32_t chunkLength = 8;

    // Consecutive sides [first, last) of one ring.
    struct Chunk
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        Box box;
    };

    [[nodiscard]] bool chunkApart(const Chunk &c) const
    {
        for (std::uint32_t a = c.first; a < c.last; ++a) {
            for (std::uint32_t b = a + 1; b < c.last; ++b) {
                if (boxes[a].meets(boxes[b]) && !apart(a, b)) {
                    return false;
                }
            }
        }
        return true;
    }

    [[nodiscard]] bool chunksApart(const Chunk &c, const Chunk &d) const
    {
        for (std::uint32_t a = c.first; a < c.last; ++a) {
            if (!boxes[a].meets(d.box)) {
                continue;
            }
            for (std::uint32_t b = d.first; b < d.last; ++b) {
                if (boxes[a].meets(boxes[b]) && !apart(a, b)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Cells about the chunks' mean extent, so that a cell holds a few chunks; only the
    // cells that chunks cover are kept, as (cell, chunk) entries sorted by cell.
    void makeGrid()
    {
        const double width = whole.x1 - whole.x0;
        const double height = whole.y1 - whole.y0;
        double extent = 0;
        for (const Chunk &c : chunks) {
            extent += (c.box.x1 - c.box.x0) + (c.box.y1 - c.box.y0);
        }
        double cell = extent / static_cast<double>(std::max<std::size_t>(chunks.size(), 1));
        if (!(cell > 0)) {
            cell = std::max({width, height, 1.0});
        }
        // Long sides among short ones cover many cells: coarser cells keep the entries
        // within a few per chunk.
        const double limit = 8.0 * static_cast<double>(chunks.size()) + 1024;
        for (;;) {
            columns = static_cast<std::uint64_t>(std::clamp(std::ceil(width / cell), 1.0, maxCells));
            rows = static_cast<std::uint64_t>(std::clamp(std::ceil(height / cell), 1.0, maxCells));
            scaleX = static_cast<double>(columns) / std::max(width, std::numeric_limits<double>::min());
            scaleY = static_cast<double>(rows) / std::max(height, std::numeric_limits<double>::min());
            double covered = 0;
            for (const Chunk &c : chunks) {
                covered += static_cast<double>(row(c.box.y1) - row(c.box.y0) + 1) *
                           static_cast<double>(column(c.box.x1) - column(c.box.x0) + 1);
            }
            if (covered <= limit || (columns == 1 && rows == 1)) {
                break;
            }
            cell *= 2;
        }
        entries.reserve(2 * chunks.size());
        for (std::uint32_t k = 0; k < chunks.size(); ++k) {
            const Box &b = chunks[k].box;
            for (std::uint64_t r = row(b.y0); r <= row(b.y1); ++r) {
                for (std::uint64_t c = column(b.x0); c <= column(b.x1); ++c) {
                    entries.emplace_back(r * columns + c, k);
                }
            }
        }
        std::sort(entries.begin(), entries.end());
    }

    [[nodiscard]] std::uint64_t column(double x) const
    {
        return static_cast<std::uint64_t>(std::clamp(std::floor((x - whole.x0) * scaleX), 0.0, double(columns - 1)));
    }
    [[nodiscard]] std::uint64_t row(double y) const
    {
        return static_cast<std::uint64_t>(std::clamp(std::floor((y - whole.y0) * scaleY), 0.0, double(rows - 1)));
    }
    [[nodiscard]] std::uint64_t cellOf(double x, double y) const { return row(y) * columns + column(x); }

    // Neighbours keep their other ends away from each other's side; other sides keep
    // apart wholly.
    // Whether the point lies nearer than the distance to side k; only a point in the
    // side's widened box can.
    [[nodiscard]] bool near(PlainPoint p, std::uint32_t k) const
    {
        return boxes[k].holds(p) && squaredDistanceToSegment(p, sides.from(k), sides.to(k)) < distance * distance;
    }

    [[nodiscard]] bool apart(std::uint32_t a, std::uint32_t b) const
    {
        const PlainPoint p0 = sides.from(a), p1 = sides.to(a);
        const PlainPoint q0 = sides.from(b), q1 = sides.to(b);
        const bool aThenB = sides.next[a] == b;
        const bool bThenA = sides.next[b] == a;
        if (aThenB || bThenA) {
            if (aThenB && bThenA) {
                return false; // a ring of two sides
            }
            const PlainPoint farOfA = aThenB ? p0 : p1;
            const PlainPoint farOfB = aThenB ? q1 : q0;
            return !near(farOfA, b) && !near(farOfB, a);
        }
        if (near(q0, a) || near(q1, a) || near(p0, b) || near(p1, b)) {
            return false;
        }
        // No end near the other side: they meet only where they cross.
        const int o1 = Internal::orientation(p0, p1, q0);
        const int o2 = Internal::orientation(p0, p1, q1);
        const int o3 = Internal::orientation(q0, q1, p0);
        const int o4 = Internal::orientation(q0, q1, p1);
        return !(o1 * o2 < 0 && o3 * o4 < 0);
    }

    const Sides &sides;
    double distance;
    std::vector<Box> boxes;
    std::vector<Chunk> chunks;
    Box whole;
    std::uint64_t columns = 1, rows = 1;
    double scaleX = 1, scaleY = 1;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
};

// For rings that keep apart: whether every ring but the first lies inside the first and
// inside no other, that is inside exactly one ring. The parity of the crossings of the
// ray towards +x from the ring's first point with the other rings' sides tells; the sides
// are kept in horizontal bands, so that a point meets only the sides of its height.
bool nestAsHoles(const Sides &sides)
{
    const PlainRegion &rings = sides.region;
    if (rings.ringCount() < 2) {
        return true;
    }
    Box whole;
    for (const PlainPoint &p : rings.points) {
        whole.add(p);
    }
    const std::size_t count = std::clamp<std::size_t>(sides.size() / 4, 1, 4096);
    const double scale = whole.y1 > whole.y0 ? static_cast<double>(count) / (whole.y1 - whole.y0) : 0;
    const auto band = [&](double y) {
        const double b = std::floor((y - whole.y0) * scale);
        return b < 0 || std::isnan(b) ? 0 : std::min(static_cast<std::size_t>(b), count - 1);
    };
    std::vector<std::vector<std::uint32_t>> bands(count);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(sides.size()); ++k) {
        const PlainPoint s = sides.from(k), t = sides.to(k);
        for (std::size_t b = band(std::min(s.y, t.y)); b <= band(std::max(s.y, t.y)); ++b) {
            bands[b].push_back(k);
        }
    }
    for (std::uint32_t r = 1; r < rings.ringCount(); ++r) {
        const PlainPoint p = rings.points[rings.ringBegin(r)];
        bool odd = false;
        for (const std::uint32_t k : bands[band(p.y)]) {
            PlainPoint s = sides.from(k), t = sides.to(k);
            if (sides.ringOf[k] == r || (s.y > p.y) == (t.y > p.y) || std::max(s.x, t.x) < p.x) {
                continue;
            }
            if (s.y > t.y) {
                std::swap(s, t);
            }
            const int o = Internal::orientation(s, t, p);
            if (o == 0) {
                return false;
            }
            odd = o > 0 ? !odd : odd;
        }
        if (!odd) {
            return false;
        }
    }
    return true;
}

// Twice the ring's signed area about its first point; zero where its rounding could
// have turned the sign.
double twiceSignedArea(const PlainRegion &rings, std::uint32_t r)
{
    const std::uint32_t begin = rings.ringBegin(r);
    const std::uint32_t end = rings.ringEnds[r];
    const PlainPoint o = rings.points[begin];
    double sum = 0;
    double magnitude = 0;
    for (std::uint32_t k = begin + 1; k + 1 < end; ++k) {
        const double l = (rings.points[k].x - o.x) * (rings.points[k + 1].y - o.y);
        const double m = (rings.points[k].y - o.y) * (rings.points[k + 1].x - o.x);
        sum += l - m;
        magnitude += std::abs(l) + std::abs(m);
    }
    constexpr double eps = std::numeric_limits<double>::epsilon();
    return std::abs(sum) > 4 * eps * magnitude * static_cast<double>(end - begin) ? sum : 0;
}

} // namespace

std::optional<Brep> plainFace(PlainRegion rings, double tolerance)
{
    const double near = 2 * std::max(std::abs(tolerance), Internal::modelTolerance);
    if (rings.ringCount() == 0) {
        return std::nullopt;
    }
    for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
        const std::uint32_t begin = rings.ringBegin(r);
        const std::uint32_t end = rings.ringEnds[r];
        if (end < begin + 3 || !std::all_of(rings.points.begin() + begin, rings.points.begin() + end,
                                            [](const PlainPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); })) {
            return std::nullopt;
        }
        const double twice = twiceSignedArea(rings, r);
        if (twice == 0) {
            return std::nullopt;
        }
        // The outer ring counter-clockwise, the holes clockwise.
        if ((twice > 0) != (r == 0)) {
            std::reverse(rings.points.begin() + begin, rings.points.begin() + end);
        }
    }
    const Sides sides(rings);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(sides.size()); ++k) {
        const PlainPoint p = sides.from(k), q = sides.to(k);
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (!(dx * dx + dy * dy >= near * near)) {
            return std::nullopt;
        }
    }
    if (!Apartness(sides, near).holds() || !nestAsHoles(sides)) {
        return std::nullopt;
    }
    rings.faceEnds.assign(1, static_cast<std::uint32_t>(rings.ringCount()));
    rings.tolerance = Internal::modelTolerance;
    return Internal::Access::plainBrep(std::move(rings), tolerance);
}

} // namespace brepkit

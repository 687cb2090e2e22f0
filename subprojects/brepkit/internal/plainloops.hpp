#pragma once

// What the two ways of the plain booleans share: the pairs of edges of two regions whose
// boxes meet, the inside test of points against a region, and the making of a region
// from traced loops.

#include "exactpredicates.hpp"
#include "plainregion.hpp"
#include "plainrings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace brepkit::Internal {

inline constexpr std::uint32_t noIndex = std::numeric_limits<std::uint32_t>::max();

// The pairs of an edge of the first region and an edge of the second whose boxes meet,
// the first's boxes widened by a distance. Runs of consecutive edges of a ring (chunks)
// go into a grid over the common part of the operands' boxes; each pair of chunks whose
// boxes meet is looked at in the one cell that holds the lower left corner of their
// boxes' overlap, and within it every pair of edges whose boxes meet.
class EdgePairs
{
public:
    EdgePairs(const RingSides &a, const RingSides &b, double widen)
        : edges{&a, &b}
        , widen(widen)
    {
    }

    // Calls visit(edge of a, edge of b) for each pair once, in the same order on every
    // call; stops with false where visit gives false. The grid is made on the first call
    // and kept, so that both ways of a boolean go through the pairs of one grid.
    template <class Visit>
    bool forEach(Visit &&visit)
    {
        if (!prepared) {
            prepare();
        }
        const std::uint32_t cells = starts[0].empty() ? 0 : columns * rows;
        for (std::uint32_t c = 0; c < cells; ++c) {
            for (std::uint32_t i = starts[0][c]; i < starts[0][c + 1]; ++i) {
                const Chunk &ca = chunks[0][entries[0][i]];
                for (std::uint32_t j = starts[1][c]; j < starts[1][c + 1]; ++j) {
                    const Chunk &cb = chunks[1][entries[1][j]];
                    if (!ca.box.meets(cb.box) || cellOf(std::max(ca.box.x0, cb.box.x0), std::max(ca.box.y0, cb.box.y0)) != c) {
                        continue;
                    }
                    for (std::uint32_t ea = ca.first; ea < ca.last; ++ea) {
                        const PlainPoint a0 = edges[0]->from(ea), a1 = edges[0]->to(ea);
                        const PlainBox boxA = boxOf(a0, a1).widened(widen);
                        if (!boxA.meets(cb.box)) {
                            continue;
                        }
                        const Line lineA = lineOf(a0, a1, reach);
                        if (lineA.beside(cb.box)) {
                            continue;
                        }
                        for (std::uint32_t eb = cb.first; eb < cb.last; ++eb) {
                            const PlainPoint b0 = edges[1]->from(eb), b1 = edges[1]->to(eb);
                            if (!boxA.meets(boxOf(b0, b1))) {
                                continue;
                            }
                            if (!lineA.beside(b0, b1) && !lineOf(b0, b1, reach).beside(a0, a1) && !visit(ea, eb)) {
                                return false;
                            }
                        }
                    }
                }
            }
        }
        return true;
    }

private:
    static constexpr std::uint32_t maxCells = 2048;
    static constexpr std::uint32_t chunkLength = 8;

    // The grid over the common part of the operands' boxes with the chunks that reach
    // into it; no cells where the boxes or the chunks miss each other.
    void prepare()
    {
        prepared = true;
        PlainBox whole[2];
        for (int side = 0; side < 2; ++side) {
            whole[side] = makeChunks(side);
        }
        const PlainBox ga = whole[0].widened(widen);
        const PlainBox gb = whole[1].widened(widen);
        if (!ga.meets(gb)) {
            return;
        }
        common = {std::max(ga.x0, gb.x0), std::max(ga.y0, gb.y0), std::min(ga.x1, gb.x1), std::min(ga.y1, gb.y1)};
        std::vector<std::uint32_t> taking[2];
        for (int side = 0; side < 2; ++side) {
            for (std::uint32_t c = 0; c < chunks[side].size(); ++c) {
                if (chunks[side][c].box.meets(common)) {
                    taking[side].push_back(c);
                }
            }
        }
        if (taking[0].empty() || taking[1].empty()) {
            return;
        }
        // Room for the rounding of the lines and boxes, from the largest coordinate.
        const double scale = std::max({std::abs(ga.x0), std::abs(ga.x1), std::abs(ga.y0), std::abs(ga.y1),
                                       std::abs(gb.x0), std::abs(gb.x1), std::abs(gb.y0), std::abs(gb.y1)});
        reach = widen + 1e-12 * scale;
        const double width = common.x1 - common.x0;
        const double height = common.y1 - common.y0;
        // About two chunks to a cell.
        const double count = static_cast<double>(taking[0].size() + taking[1].size()) / 2;
        double cell = std::sqrt(width * height / count);
        if (!(cell > 0)) {
            cell = std::max(width, height) / count;
        }
        if (!(cell > 0)) {
            cell = 1;
        }
        columns = static_cast<std::uint32_t>(std::clamp(std::ceil(width / cell), 1.0, double(maxCells)));
        rows = static_cast<std::uint32_t>(std::clamp(std::ceil(height / cell), 1.0, double(maxCells)));
        scaleX = columns / std::max(width, std::numeric_limits<double>::min());
        scaleY = rows / std::max(height, std::numeric_limits<double>::min());
        for (int side = 0; side < 2; ++side) {
            fill(side, taking[side]);
        }
    }

    // The line through an edge: nx x + ny y = offset, the normal the edge's own (not of
    // unit length); what lies farther from it than the reach has (n.x - offset)^2 > reach2.
    // Boxes of long slanting edges packed close (spikes, combs) meet many others where the
    // lines pass by; the lines tell those pairs apart.
    struct Line
    {
        double nx = 0, ny = 0, offset = 0, reach2 = 0;

        // Whether the box lies wholly to one side of the line, beyond the reach: then
        // nothing in it comes near the edge.
        [[nodiscard]] bool beside(const PlainBox &box) const
        {
            const double low = nx * (nx > 0 ? box.x0 : box.x1) + ny * (ny > 0 ? box.y0 : box.y1);
            const double high = nx * (nx > 0 ? box.x1 : box.x0) + ny * (ny > 0 ? box.y1 : box.y0);
            return apart(low, high);
        }
        // Likewise the segment p q.
        [[nodiscard]] bool beside(PlainPoint p, PlainPoint q) const
        {
            const double u = nx * p.x + ny * p.y, v = nx * q.x + ny * q.y;
            return apart(std::min(u, v), std::max(u, v));
        }
        // Whether the values low..high of n.x lie beyond the reach on one side.
        [[nodiscard]] bool apart(double low, double high) const
        {
            const double above = low - offset, below = offset - high;
            return (above > 0 && above * above > reach2) || (below > 0 && below * below > reach2);
        }
    };

    // The line of the edge p q with its reach; an edge of no length keeps nothing away
    // (every point is at 0 of its "line").
    static Line lineOf(PlainPoint p, PlainPoint q, double reach)
    {
        const double dx = q.x - p.x, dy = q.y - p.y;
        return {-dy, dx, dx * p.y - dy * p.x, reach * reach * (dx * dx + dy * dy)};
    }

    // Consecutive edges [first, last) of one ring.
    struct Chunk
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        PlainBox box;
    };

    // One side's chunks, each with the box of its edges (a's widened by the distance, so
    // that nearness shows as meeting boxes; the edges' boxes are made where a pair of
    // chunks is looked at); gives the box of the side's points.
    PlainBox makeChunks(int side)
    {
        const PlainRegion &region = edges[side]->region;
        const double by = side == 0 ? widen : 0;
        std::size_t count = 0;
        for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
            count += (region.ringEnds[r] - region.ringBegin(r) + chunkLength - 1) / chunkLength;
        }
        chunks[side].reserve(count);
        PlainBox whole;
        for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
            const std::uint32_t begin = region.ringBegin(r), end = region.ringEnds[r];
            for (std::uint32_t k = begin; k < end; k += chunkLength) {
                Chunk chunk{k, std::min(k + chunkLength, end), {}};
                for (std::uint32_t e = chunk.first; e < chunk.last; ++e) {
                    chunk.box.add(region.points[e]);
                }
                chunk.box.add(region.points[chunk.last == end ? begin : chunk.last]);
                whole.add({chunk.box.x0, chunk.box.y0});
                whole.add({chunk.box.x1, chunk.box.y1});
                chunk.box = chunk.box.widened(by);
                chunks[side].push_back(chunk);
            }
        }
        return whole;
    }

    [[nodiscard]] std::uint32_t column(double x) const
    {
        const double c = std::floor((x - common.x0) * scaleX);
        return static_cast<std::uint32_t>(std::clamp(c, 0.0, double(columns - 1)));
    }
    [[nodiscard]] std::uint32_t row(double y) const
    {
        const double r = std::floor((y - common.y0) * scaleY);
        return static_cast<std::uint32_t>(std::clamp(r, 0.0, double(rows - 1)));
    }
    [[nodiscard]] std::uint32_t cellOf(double x, double y) const { return row(y) * columns + column(x); }

    // The chunks of one side in the cells their boxes cover, as one array with the start
    // of each cell's run.
    void fill(int side, const std::vector<std::uint32_t> &taking)
    {
        std::vector<std::uint32_t> &start = starts[side];
        start.assign(columns * rows + 1, 0);
        const auto cover = [&](std::uint32_t k, auto &&visit) {
            const PlainBox &b = chunks[side][k].box;
            const std::uint32_t c0 = column(b.x0), c1 = column(b.x1);
            const std::uint32_t r0 = row(b.y0), r1 = row(b.y1);
            for (std::uint32_t r = r0; r <= r1; ++r) {
                for (std::uint32_t c = c0; c <= c1; ++c) {
                    visit(r * columns + c);
                }
            }
        };
        for (const std::uint32_t k : taking) {
            cover(k, [&](std::uint32_t cell) { ++start[cell + 1]; });
        }
        for (std::size_t c = 1; c < start.size(); ++c) {
            start[c] += start[c - 1];
        }
        entries[side].resize(start.back());
        std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
        for (const std::uint32_t k : taking) {
            cover(k, [&](std::uint32_t cell) { entries[side][at[cell]++] = k; });
        }
    }

    const RingSides *edges[2];
    double widen;
    bool prepared = false;
    double reach = 0;
    PlainBox common;
    std::uint32_t columns = 1, rows = 1;
    double scaleX = 1, scaleY = 1;
    std::vector<Chunk> chunks[2];
    // Empty where no chunks of both meet the common part.
    std::vector<std::uint32_t> starts[2];
    std::vector<std::uint32_t> entries[2];
};

// Whether points (not on the region's boundary) lie inside the region: the parity of the
// crossings of the ray from the point towards +x. The edges are kept in horizontal bands,
// so that a point meets only the edges of its height.
class RegionParity
{
public:
    explicit RegionParity(const RingSides &edges)
        : edges(edges)
    {
        PlainBox whole;
        for (const PlainPoint &p : edges.region.points) {
            whole.add(p);
        }
        const std::size_t count = std::clamp<std::size_t>(edges.size() / 4, 1, 4096);
        y0 = whole.y0;
        scale = whole.y1 > whole.y0 ? static_cast<double>(count) / (whole.y1 - whole.y0) : 0;
        bands.resize(count);
        for (std::uint32_t k = 0; k < edges.size(); ++k) {
            const PlainPoint s = edges.from(k), t = edges.to(k);
            for (std::size_t b = band(std::min(s.y, t.y)); b <= band(std::max(s.y, t.y)); ++b) {
                bands[b].push_back(k);
            }
        }
    }

    // Absent for a point on the boundary.
    [[nodiscard]] std::optional<bool> inside(PlainPoint p) const
    {
        bool odd = false;
        if (edges.size() == 0) {
            return odd;
        }
        for (const std::uint32_t k : bands[band(p.y)]) {
            PlainPoint s = edges.from(k), t = edges.to(k);
            if ((s.y > p.y) == (t.y > p.y) || std::max(s.x, t.x) < p.x) {
                continue;
            }
            if (s.y > t.y) {
                std::swap(s, t);
            }
            const int o = orientation(s, t, p);
            if (o == 0) {
                return std::nullopt;
            }
            odd = o > 0 ? !odd : odd;
        }
        return odd;
    }

private:
    [[nodiscard]] std::size_t band(double y) const
    {
        const double b = std::floor((y - y0) * scale);
        return b < 0 || std::isnan(b) ? 0 : std::min(static_cast<std::size_t>(b), bands.size() - 1);
    }

    const RingSides &edges;
    double y0 = 0, scale = 0;
    std::vector<std::vector<std::uint32_t>> bands;
};

// Where the segment p0 p1 crosses another one, q0 q1, given the estimates e3 and e4 of
// the orientations of p0 and p1 against q0 q1 (of opposite signs): the crossing's
// parameter along p is e3 / (e3 - e4), measured from the nearer end.
inline PlainPoint crossingPoint(PlainPoint p0, PlainPoint p1, double e3, double e4)
{
    const double t = std::clamp(e3 / (e3 - e4), 0.0, 1.0);
    if (t <= 0.5) {
        return {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)};
    }
    const double u = std::clamp(e4 / (e4 - e3), 0.0, 1.0);
    return {p1.x + u * (p0.x - p1.x), p1.y + u * (p0.y - p1.y)};
}

enum class SegmentMeeting { apart, crossing, touching };

// How the segments p0 p1 and q0 q1 meet, by exact signs: apart, at a proper crossing
// (with its rounded point, and whether p passes from the right of q to its left), or
// touching (an end on the other segment, overlapping).
inline SegmentMeeting segmentMeeting(PlainPoint p0, PlainPoint p1, PlainPoint q0, PlainPoint q1, PlainPoint &point,
                                     bool &pEntersLeft)
{
    double e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    const int o1 = orientation(p0, p1, q0, e1);
    const int o2 = orientation(p0, p1, q1, e2);
    if (o1 == o2 && o1 != 0) {
        return SegmentMeeting::apart;
    }
    const int o3 = orientation(q0, q1, p0, e3);
    const int o4 = orientation(q0, q1, p1, e4);
    if (o3 == o4 && o3 != 0) {
        return SegmentMeeting::apart;
    }
    if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
        // An end on the other segment's line: on the segment itself they touch; elsewhere
        // the segments do not meet.
        const bool touches = (o1 == 0 && boxOf(p0, p1).holds(q0)) || (o2 == 0 && boxOf(p0, p1).holds(q1)) ||
                             (o3 == 0 && boxOf(q0, q1).holds(p0)) || (o4 == 0 && boxOf(q0, q1).holds(p1));
        return touches ? SegmentMeeting::touching : SegmentMeeting::apart;
    }
    pEntersLeft = o4 > 0;
    point = crossingPoint(p0, p1, e3, e4);
    return SegmentMeeting::crossing;
}

// Adds the crossing of a's edge ea (p0 p1) with b's edge eb (q0 q1), if they cross, to
// crossings of a type with `edge[2]`, `point` and `aEntersB`; false where they touch.
template <class Crossing>
bool addCrossing(std::uint32_t ea, std::uint32_t eb, PlainPoint p0, PlainPoint p1, PlainPoint q0, PlainPoint q1,
                 std::vector<Crossing> &crossings)
{
    Crossing c;
    const SegmentMeeting meeting = segmentMeeting(p0, p1, q0, q1, c.point, c.aEntersB);
    if (meeting == SegmentMeeting::crossing) {
        c.edge[0] = ea;
        c.edge[1] = eb;
        crossings.push_back(c);
    }
    return meeting != SegmentMeeting::touching;
}

// A closed loop of a boolean's result, before it is known as an outline or a hole.
struct PlainLoop
{
    std::vector<PlainPoint> points;
    double area = 0; // signed, positive for counter-clockwise
    PlainBox box;
};

// The region that the traced loops bound: segments without length and straight
// continuations dropped, loops without area beyond their rounding left out, each hole
// given to the smallest outline around it. The points that loops may share are among
// `shared`; those that two rings of the region pass are noted as its touches. Absent where
// a hole lies in no outline.
[[nodiscard]] std::optional<PlainRegion> regionOfLoops(std::vector<PlainLoop> &loops,
                                                       const std::vector<PlainPoint> &shared);

// The boolean of operands that meet: the vertices of each that lie within `nearDistance`
// of the other's boundary taken onto it (onto a vertex, or into an edge as a new vertex),
// so that the operands share vertices and edges, then every edge kept or dropped by where
// it lies, decided by exact signs. Absent where what remains cannot be decided exactly
// (a vertex still on the inside of another's edge, edges overlapping without being
// alike, a vertex near two edges of the other operand at once).
[[nodiscard]] std::optional<PlainRegion> meetingBoolean(const PlainRegion &a, const PlainRegion &b,
                                                        BooleanOperation operation, double nearDistance);
// The sides of both operands of a boolean with the grid of their pairs of edges within the
// distance: made once for the exact way and the meeting way.
struct OperandSides
{
    OperandSides(const PlainRegion &a, const PlainRegion &b, double nearDistance)
        : a(a)
        , b(b)
        , pairs(this->a, this->b, nearDistance)
    {
    }

    RingSides a;
    RingSides b;
    EdgePairs pairs;
};

// The same for operands whose sides are at hand (with a grid that the exact way has made
// already); the sides go once the operands are taken onto each other.
[[nodiscard]] std::optional<PlainRegion> meetingBoolean(std::unique_ptr<OperandSides> sides, BooleanOperation operation,
                                                        double nearDistance);

} // namespace brepkit::Internal

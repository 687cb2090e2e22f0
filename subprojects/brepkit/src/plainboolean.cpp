// Booleans of regions bounded by straight segments.
//
// Only the crossings of a's boundary with b's matter: between two consecutive crossings
// along a ring, the ring lies wholly inside or wholly outside the other operand, and at
// a crossing it changes sides. Which way it changes follows from the crossing itself: a
// runs into b (b lies on the left of every one of its rings) where a's edge passes from
// the right of b's edge to its left. So the result is traced from crossing to crossing,
// each time continuing along the operand whose next stretch bounds the result, and a
// ring without crossings is kept or dropped whole, by one point-in-region test.
//
// Every decision is an exact sign: whether two edges cross (orientations of their ends),
// on which side one crosses the other, and in which order the crossings follow each
// other along an edge. Since the decisions agree with each other, each crossing is
// entered and left exactly once by the result (for the symmetric difference once by
// a - b and once by b - a), and every traced loop closes. The rounded crossing points are
// the only coordinates that the result does not take from the operands.
//
// Operands that touch (a vertex of one on the other's boundary, or nearer to it than the
// caller's distance) are left to the tolerant general boolean.

#include "plainregion.hpp"

#include "brepkit.hpp"
#include "exactpredicates.hpp"
#include "kitchecks.hpp"
#include "plainrings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace brepkit::Internal {

namespace {

using Point = PlainPoint;
using Box = PlainBox;
using Edges = RingSides;

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

struct Crossing
{
    std::uint32_t edge[2] = {none, none}; // of a and of b
    Point point;
    bool aEntersB = false;             // a passes from outside b to inside b here
    std::uint32_t next[2] = {none, none};     // the following crossing along each operand's ring
    std::uint32_t previous[2] = {none, none};
    std::uint32_t position[2] = {none, none}; // in the order of crossings along each operand
};

// The crossings of a's edges with b's. Runs of consecutive edges of a ring (chunks)
// go into a grid over the common part of the operands' boxes; each pair of chunks whose
// boxes meet is looked at in the one cell that holds the lower left corner of their
// boxes' overlap, and within it every pair of edges whose boxes meet.
class CrossingFinder
{
public:
    CrossingFinder(const Edges &a, const Edges &b, double nearDistance)
        : edges{&a, &b}
        , near(nearDistance)
    {
    }

    // False where the operands touch or come nearer than the distance.
    bool find(std::vector<Crossing> &crossings)
    {
        Box whole[2];
        for (int side = 0; side < 2; ++side) {
            for (const Point &p : edges[side]->region.points) {
                whole[side].add(p);
            }
        }
        const Box ga = whole[0].widened(near);
        const Box gb = whole[1].widened(near);
        if (!ga.meets(gb)) {
            return true;
        }
        common = {std::max(ga.x0, gb.x0), std::max(ga.y0, gb.y0), std::min(ga.x1, gb.x1), std::min(ga.y1, gb.y1)};
        std::vector<std::uint32_t> taking[2];
        for (int side = 0; side < 2; ++side) {
            makeChunks(side);
            for (std::uint32_t c = 0; c < chunks[side].size(); ++c) {
                if (chunks[side][c].box.meets(common)) {
                    taking[side].push_back(c);
                }
            }
        }
        if (taking[0].empty() || taking[1].empty()) {
            return true;
        }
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
        for (std::uint32_t c = 0; c < columns * rows; ++c) {
            for (std::uint32_t i = starts[0][c]; i < starts[0][c + 1]; ++i) {
                const Chunk &ca = chunks[0][entries[0][i]];
                for (std::uint32_t j = starts[1][c]; j < starts[1][c + 1]; ++j) {
                    const Chunk &cb = chunks[1][entries[1][j]];
                    if (!ca.box.meets(cb.box) || cellOf(std::max(ca.box.x0, cb.box.x0), std::max(ca.box.y0, cb.box.y0)) != c) {
                        continue;
                    }
                    for (std::uint32_t ea = ca.first; ea < ca.last; ++ea) {
                        const Box &boxA = boxes[0][ea];
                        if (!boxA.meets(cb.box)) {
                            continue;
                        }
                        for (std::uint32_t eb = cb.first; eb < cb.last; ++eb) {
                            if (boxA.meets(boxes[1][eb]) && !examine(ea, eb, crossings)) {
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

    // Consecutive edges [first, last) of one ring.
    struct Chunk
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        Box box;
    };

    // The boxes of one side's edges (a's widened by the distance, so that nearness shows
    // as meeting boxes) and its chunks.
    void makeChunks(int side)
    {
        const Edges &own = *edges[side];
        const double widen = side == 0 ? near : 0;
        boxes[side].resize(own.size());
        for (std::uint32_t k = 0; k < own.size(); ++k) {
            boxes[side][k] = own.box(k).widened(widen);
        }
        for (std::uint32_t r = 0; r < own.region.ringCount(); ++r) {
            const std::uint32_t end = own.region.ringEnds[r];
            for (std::uint32_t k = own.region.ringBegin(r); k < end; k += chunkLength) {
                Chunk chunk{k, std::min(k + chunkLength, end), {}};
                for (std::uint32_t e = chunk.first; e < chunk.last; ++e) {
                    const Box &b = boxes[side][e];
                    chunk.box = {std::min(chunk.box.x0, b.x0), std::min(chunk.box.y0, b.y0), std::max(chunk.box.x1, b.x1),
                                 std::max(chunk.box.y1, b.y1)};
                }
                chunks[side].push_back(chunk);
            }
        }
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
            const Box &b = chunks[side][k].box;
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

    // Adds the crossing of a's edge ea with b's edge eb, if they cross; false where they
    // touch or come nearer than the distance.
    bool examine(std::uint32_t ea, std::uint32_t eb, std::vector<Crossing> &crossings) const
    {
        const Point p0 = edges[0]->from(ea), p1 = edges[0]->to(ea);
        const Point q0 = edges[1]->from(eb), q1 = edges[1]->to(eb);
        if (near > 0) {
            const double near2 = near * near;
            if (squaredDistanceToSegment(q0, p0, p1) < near2 || squaredDistanceToSegment(q1, p0, p1) < near2 ||
                squaredDistanceToSegment(p0, q0, q1) < near2 || squaredDistanceToSegment(p1, q0, q1) < near2) {
                return false;
            }
        }
        double e1 = 0, e2 = 0, e3 = 0, e4 = 0;
        const int o1 = orientation(p0, p1, q0, e1);
        const int o2 = orientation(p0, p1, q1, e2);
        if (o1 == o2 && o1 != 0) {
            return true;
        }
        const int o3 = orientation(q0, q1, p0, e3);
        const int o4 = orientation(q0, q1, p1, e4);
        if (o3 == o4 && o3 != 0) {
            return true;
        }
        if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
            // An end on the other edge's line: on the edge itself they touch; elsewhere the
            // edges do not meet.
            const bool touches = (o1 == 0 && boxOf(p0, p1).holds(q0)) || (o2 == 0 && boxOf(p0, p1).holds(q1)) ||
                                 (o3 == 0 && boxOf(q0, q1).holds(p0)) || (o4 == 0 && boxOf(q0, q1).holds(p1));
            return !touches;
        }
        Crossing c;
        c.edge[0] = ea;
        c.edge[1] = eb;
        c.aEntersB = o4 > 0;
        // The crossing's parameter along a is e3 / (e3 - e4); measured from the nearer end.
        const double t = std::clamp(e3 / (e3 - e4), 0.0, 1.0);
        if (t <= 0.5) {
            c.point = {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)};
        } else {
            const double u = std::clamp(e4 / (e4 - e3), 0.0, 1.0);
            c.point = {p1.x + u * (p0.x - p1.x), p1.y + u * (p0.y - p1.y)};
        }
        crossings.push_back(c);
        return true;
    }

    const Edges *edges[2];
    double near;
    Box common;
    std::uint32_t columns = 1, rows = 1;
    double scaleX = 1, scaleY = 1;
    std::vector<Box> boxes[2];
    std::vector<Chunk> chunks[2];
    std::vector<std::uint32_t> starts[2];
    std::vector<std::uint32_t> entries[2];
};

// Orders the crossings along one side's edges (by edge, then along the edge) and links
// each to its neighbours along its ring. False where two crossings fall together.
bool linkAlong(int side, const Edges &own, const Edges &other, std::vector<Crossing> &crossings,
               std::vector<bool> &ringCrossed)
{
    std::vector<std::uint32_t> order(crossings.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    bool tie = false;
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const Crossing &cx = crossings[x];
        const Crossing &cy = crossings[y];
        if (cx.edge[side] != cy.edge[side]) {
            return cx.edge[side] < cy.edge[side];
        }
        if (x == y) {
            return false;
        }
        const std::uint32_t e = cx.edge[side];
        const std::uint32_t fx = cx.edge[1 - side];
        const std::uint32_t fy = cy.edge[1 - side];
        const int along = compareCrossings(own.from(e), own.to(e), other.from(fx), other.to(fx), other.from(fy),
                                           other.to(fy));
        tie = tie || along == 0;
        return along < 0;
    });
    if (tie) {
        return false;
    }
    ringCrossed.assign(own.region.ringCount(), false);
    for (std::size_t i = 0; i < order.size();) {
        const std::uint32_t ring = own.ringOf[crossings[order[i]].edge[side]];
        std::size_t j = i;
        while (j < order.size() && own.ringOf[crossings[order[j]].edge[side]] == ring) {
            ++j;
        }
        ringCrossed[ring] = true;
        for (std::size_t k = i; k < j; ++k) {
            Crossing &c = crossings[order[k]];
            c.position[side] = static_cast<std::uint32_t>(k);
            c.next[side] = order[k + 1 < j ? k + 1 : i];
            c.previous[side] = order[k > i ? k - 1 : j - 1];
        }
        i = j;
    }
    return true;
}

// Whether points (vertices of the other operand, not on this one's boundary) lie inside
// the region: the parity of the crossings of the ray from the point towards +x. The
// edges are kept in horizontal bands, so that a point meets only the edges of its height.
class RegionParity
{
public:
    explicit RegionParity(const Edges &edges)
        : edges(edges)
    {
        Box whole;
        for (const Point &p : edges.region.points) {
            whole.add(p);
        }
        const std::size_t count = std::clamp<std::size_t>(edges.size() / 4, 1, 4096);
        y0 = whole.y0;
        scale = whole.y1 > whole.y0 ? static_cast<double>(count) / (whole.y1 - whole.y0) : 0;
        bands.resize(count);
        for (std::uint32_t k = 0; k < edges.size(); ++k) {
            const Point s = edges.from(k), t = edges.to(k);
            for (std::size_t b = band(std::min(s.y, t.y)); b <= band(std::max(s.y, t.y)); ++b) {
                bands[b].push_back(k);
            }
        }
    }

    // Absent for a point on the boundary.
    [[nodiscard]] std::optional<bool> inside(Point p) const
    {
        bool odd = false;
        if (edges.size() == 0) {
            return odd;
        }
        for (const std::uint32_t k : bands[band(p.y)]) {
            Point s = edges.from(k), t = edges.to(k);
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

    const Edges &edges;
    double y0 = 0, scale = 0;
    std::vector<std::vector<std::uint32_t>> bands;
};

// How the result continues at a crossing: along which operand, and with its direction
// or against it.
struct Turn
{
    int side = 0;
    bool forward = true;
};

// The pieces of the result: a - b for `first`; the rest of the symmetric difference is
// b - a, traced as a second set of loops.
Turn turnAt(const Crossing &c, BooleanOperation operation, bool secondSet)
{
    const bool entering = c.aEntersB;
    switch (operation) {
    case BooleanOperation::unite:
        return entering ? Turn{1, true} : Turn{0, true};
    case BooleanOperation::intersect:
        return entering ? Turn{0, true} : Turn{1, true};
    case BooleanOperation::subtract:
        return entering ? Turn{1, false} : Turn{0, true};
    default:
        if (!secondSet) {
            return entering ? Turn{1, false} : Turn{0, true};
        }
        return entering ? Turn{1, true} : Turn{0, false};
    }
}

struct Loop
{
    std::vector<Point> points;
    double area = 0; // signed, positive for counter-clockwise
    Box box;
};

// Twice the signed area, taken about the first point, and a bound of its rounding error
// that includes the rounding of the crossing points.
double twiceArea(const std::vector<Point> &points, double &bound)
{
    const Point o = points.front();
    double sum = 0;
    double magnitude = 0;
    double extent = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const double ax = points[i].x - o.x, ay = points[i].y - o.y;
        const double bx = points[i + 1].x - o.x, by = points[i + 1].y - o.y;
        const double l = ax * by, r = ay * bx;
        sum += l - r;
        magnitude += std::abs(l) + std::abs(r);
        extent = std::max({extent, std::abs(ax), std::abs(ay)});
    }
    double scale = 0;
    for (const Point &p : points) {
        scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    }
    constexpr double eps = std::numeric_limits<double>::epsilon();
    // Every point may sit a few rounding steps of the coordinates' size off its exact
    // place; that moves the area by at most that much times the loop's extent per point.
    bound = 8 * eps * magnitude * static_cast<double>(points.size()) +
            16 * eps * scale * extent * static_cast<double>(points.size());
    return sum;
}

// Drops the points where two segments continue each other on one line, unless another
// loop (or the loop itself once more) passes there.
void joinStraightRuns(std::vector<Loop> &loops)
{
    std::vector<std::vector<bool>> straight(loops.size());
    bool any = false;
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const std::vector<Point> &p = loops[l].points;
        const std::size_t n = p.size();
        straight[l].assign(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const Point &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
            const double ux = b.x - a.x, uy = b.y - a.y;
            const double wx = c.x - b.x, wy = c.y - b.y;
            const double cross = ux * wy - uy * wx;
            // The sine of the turn below 1e-12, the turn less than a right angle.
            if (ux * wx + uy * wy > 0 && cross * cross < 1e-24 * (ux * ux + uy * uy) * (wx * wx + wy * wy)) {
                straight[l][i] = true;
                any = true;
            }
        }
    }
    if (!any) {
        return;
    }
    struct PointHash
    {
        std::size_t operator()(const Point &p) const
        {
            return std::hash<double>()(p.x) * 31 ^ std::hash<double>()(p.y);
        }
    };
    std::unordered_map<Point, int, PointHash> passes;
    for (const Loop &loop : loops) {
        for (const Point &p : loop.points) {
            ++passes[p];
        }
    }
    for (std::size_t l = 0; l < loops.size(); ++l) {
        std::vector<Point> kept;
        const std::vector<Point> &p = loops[l].points;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!straight[l][i] || passes[p[i]] > 1) {
                kept.push_back(p[i]);
            }
        }
        if (kept.size() >= 3) {
            loops[l].points = std::move(kept);
        }
    }
}

// Whether the point lies inside the loop (ray parity, rounded).
bool insideLoop(Point p, const Loop &loop)
{
    if (!loop.box.holds(p)) {
        return false;
    }
    bool inside = false;
    const std::size_t n = loop.points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point s = loop.points[i], t = loop.points[j];
        if ((s.y > p.y) != (t.y > p.y)) {
            const double x = s.x + (p.y - s.y) / (t.y - s.y) * (t.x - s.x);
            if (p.x < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// The loops of the result that pass through crossings, one set of them (two for the
// symmetric difference). False where the crossings' decisions disagree, which exact signs
// never give.
class CrossingTracer
{
public:
    CrossingTracer(const Edges *const (&edges)[2], const std::vector<Crossing> &crossings, BooleanOperation operation)
        : edges{edges[0], edges[1]}
        , crossings(crossings)
        , operation(operation)
    {
    }

    bool trace(std::vector<Loop> &loops) const
    {
        const int sets = operation == BooleanOperation::symmetricDifference ? 2 : 1;
        for (int set = 0; set < sets; ++set) {
            std::vector<bool> visited(crossings.size(), false);
            for (std::uint32_t start = 0; start < crossings.size(); ++start) {
                if (visited[start]) {
                    continue;
                }
                Loop loop;
                if (!traceFrom(start, set == 1, visited, loop)) {
                    return false;
                }
                loops.push_back(std::move(loop));
            }
        }
        return true;
    }

private:
    // One loop from the crossing `start` round to it again.
    bool traceFrom(std::uint32_t start, bool secondSet, std::vector<bool> &visited, Loop &loop) const
    {
        std::uint32_t c = start;
        std::size_t steps = 0;
        do {
            if (visited[c] || ++steps > crossings.size()) {
                return false;
            }
            visited[c] = true;
            c = stepFrom(c, turnAt(crossings[c], operation, secondSet), loop.points);
        } while (c != start);
        return true;
    }

    // Appends the crossing's point and the operand's points up to the following crossing
    // the turn leads to; returns that crossing.
    std::uint32_t stepFrom(std::uint32_t c, Turn turn, std::vector<Point> &points) const
    {
        const Edges &own = *edges[turn.side];
        const Crossing &here = crossings[c];
        const std::uint32_t e = here.edge[turn.side];
        points.push_back(here.point);
        const std::uint32_t following = turn.forward ? here.next[turn.side] : here.previous[turn.side];
        const Crossing &there = crossings[following];
        const std::uint32_t f = there.edge[turn.side];
        if (turn.forward) {
            if (f != e || there.position[turn.side] <= here.position[turn.side]) {
                for (std::uint32_t k = own.next[e];; k = own.next[k]) {
                    points.push_back(own.region.points[k]);
                    if (k == f) {
                        break;
                    }
                }
            }
        } else if (f != e || there.position[turn.side] >= here.position[turn.side]) {
            for (std::uint32_t k = e;; k = own.previous[k]) {
                points.push_back(own.region.points[k]);
                if (k == own.next[f]) {
                    break;
                }
            }
        }
        return following;
    }

    const Edges *edges[2];
    const std::vector<Crossing> &crossings;
    BooleanOperation operation;
};

// Whether a ring of `side` without crossings belongs to the result, and reversed.
struct RingChoice
{
    bool keep = false;
    bool reverse = false;
};

RingChoice uncrossedRingChoice(BooleanOperation operation, int side, bool inside)
{
    switch (operation) {
    case BooleanOperation::unite:
        return {!inside, false};
    case BooleanOperation::intersect:
        return {inside, false};
    case BooleanOperation::subtract:
        return {side == 0 ? !inside : inside, side == 1};
    default:
        return {true, inside};
    }
}

// Rings without crossings lie wholly inside or outside the other operand: the result
// keeps them whole or drops them. False where a ring's first point lies on the other
// operand's boundary.
bool addUncrossedRings(const Edges *const (&edges)[2], const std::vector<bool> (&crossed)[2],
                       BooleanOperation operation, std::vector<Loop> &loops)
{
    std::optional<RegionParity> parity[2];
    for (int side = 0; side < 2; ++side) {
        const PlainRegion &region = edges[side]->region;
        for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
            if (crossed[side][r]) {
                continue;
            }
            if (!parity[1 - side]) {
                parity[1 - side].emplace(*edges[1 - side]);
            }
            const auto inside = parity[1 - side]->inside(region.points[region.ringBegin(r)]);
            if (!inside) {
                return false;
            }
            const RingChoice choice = uncrossedRingChoice(operation, side, *inside);
            if (!choice.keep) {
                continue;
            }
            Loop loop;
            loop.points.assign(region.points.begin() + region.ringBegin(r), region.points.begin() + region.ringEnds[r]);
            if (choice.reverse) {
                std::reverse(loop.points.begin(), loop.points.end());
            }
            loops.push_back(std::move(loop));
        }
    }
    return true;
}

// Removes the segments without length that a crossing rounded onto a neighbouring point
// leaves, and the loops with fewer than three points left.
void dropEmptySegments(std::vector<Loop> &loops)
{
    for (Loop &loop : loops) {
        std::vector<Point> &p = loop.points;
        p.erase(std::unique(p.begin(), p.end()), p.end());
        while (p.size() > 1 && p.back() == p.front()) {
            p.pop_back();
        }
    }
    std::erase_if(loops, [](const Loop &loop) { return loop.points.size() < 3; });
}

// The loops with area beyond the rounding of their points, outer ones (counter-clockwise,
// largest first) apart from holes.
void sortLoops(std::vector<Loop> &loops, std::vector<Loop> &outers, std::vector<Loop> &holes)
{
    for (Loop &loop : loops) {
        double bound = 0;
        const double twice = twiceArea(loop.points, bound);
        if (!(std::abs(twice) > bound)) {
            continue;
        }
        loop.area = twice / 2;
        for (const Point &p : loop.points) {
            loop.box.add(p);
        }
        (loop.area > 0 ? outers : holes).push_back(std::move(loop));
    }
    std::sort(outers.begin(), outers.end(), [](const Loop &x, const Loop &y) { return x.area > y.area; });
}

// For each outer loop (sorted largest first) the holes it owns: each hole belongs to the
// smallest outer loop around it. Absent where a hole lies in none.
std::optional<std::vector<std::vector<std::size_t>>> holesOfOuters(const std::vector<Loop> &outers,
                                                                   const std::vector<Loop> &holes)
{
    std::vector<std::vector<std::size_t>> holesOf(outers.size());
    for (std::size_t h = 0; h < holes.size(); ++h) {
        if (outers.size() == 1) {
            holesOf[0].push_back(h);
            continue;
        }
        const Point p0 = holes[h].points[0], p1 = holes[h].points[1];
        const Point probe{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
        std::size_t owner = outers.size();
        for (std::size_t o = outers.size(); o-- > 0;) {
            if (outers[o].area > -holes[h].area && insideLoop(probe, outers[o])) {
                owner = o;
                break;
            }
        }
        if (owner == outers.size()) {
            return std::nullopt;
        }
        holesOf[owner].push_back(h);
    }
    return holesOf;
}

// The faces: each outer loop followed by its holes.
PlainRegion regionOf(const std::vector<Loop> &outers, const std::vector<Loop> &holes,
                     const std::vector<std::vector<std::size_t>> &holesOf)
{
    PlainRegion result;
    const auto addRing = [&result](const Loop &loop) {
        result.points.insert(result.points.end(), loop.points.begin(), loop.points.end());
        result.ringEnds.push_back(static_cast<std::uint32_t>(result.points.size()));
    };
    for (std::size_t o = 0; o < outers.size(); ++o) {
        addRing(outers[o]);
        for (const std::size_t h : holesOf[o]) {
            addRing(holes[h]);
        }
        result.faceEnds.push_back(static_cast<std::uint32_t>(result.ringEnds.size()));
    }
    ZORV_CHECK(checkPlainRegion(result, "plain boolean"));
    return result;
}

} // namespace

std::optional<PlainRegion> plainBoolean(const PlainRegion &a, const PlainRegion &b, BooleanOperation operation,
                                        double nearDistance)
{
    const Edges edgesA(a), edgesB(b);
    const Edges *const edges[2] = {&edgesA, &edgesB};
    std::vector<Crossing> crossings;
    if (!CrossingFinder(edgesA, edgesB, nearDistance).find(crossings)) {
        return std::nullopt;
    }
    std::vector<bool> crossed[2];
    if (!linkAlong(0, edgesA, edgesB, crossings, crossed[0]) || !linkAlong(1, edgesB, edgesA, crossings, crossed[1])) {
        return std::nullopt;
    }
    std::vector<Loop> loops;
    if (!CrossingTracer(edges, crossings, operation).trace(loops) || !addUncrossedRings(edges, crossed, operation, loops)) {
        return std::nullopt;
    }
    dropEmptySegments(loops);
    joinStraightRuns(loops);
    std::vector<Loop> outers;
    std::vector<Loop> holes;
    sortLoops(loops, outers, holes);
    const auto holesOf = holesOfOuters(outers, holes);
    if (!holesOf) {
        return std::nullopt;
    }
    return regionOf(outers, holes, *holesOf);
}

} // namespace brepkit::Internal

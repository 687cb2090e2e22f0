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
#include <numeric>
#include <optional>
#include <ranges>
#include <utility>

namespace brepkit {

namespace {

using Internal::PlainPoint;

using Box = Internal::PlainBox;
using Sides = Internal::RingSides;
using Internal::boxOf;
using Internal::squaredDistanceToSegment;

// How near to each other the sides of rings that are not neighbours may come.
enum class SideRule {
    // Every side keeps the distance from every other one.
    keepApart,
    // Sides may be short and come as near to each other as they like while the rings stay
    // valid polygons: no two sides of one ring meet but neighbours at their common corner
    // (without folding back onto each other there); sides of different rings neither cross
    // nor overlap and touch only at single points, each a corner of one of them at least;
    // corners of different rings are one point or keep the kit's tolerance apart. Such
    // rings, however thin (a needle, a sliver triangle), are the faces that GEOS and the
    // loop finder see in them, with their corners and areas exactly.
    keepValid
};

// Whether the sides p0 p1 and q0 q1 keep the distance: neighbours (q follows p, or p
// follows q) keep their other ends away from each other's side; other sides keep apart
// wholly.
bool sidesApart(PlainPoint p0, PlainPoint p1, PlainPoint q0, PlainPoint q1, bool aThenB, bool bThenA, double near)
{
    const double near2 = near * near;
    if (aThenB || bThenA) {
        if (aThenB && bThenA) {
            return false; // a ring of two sides
        }
        const PlainPoint farOfA = aThenB ? p0 : p1;
        const PlainPoint farOfB = aThenB ? q1 : q0;
        return squaredDistanceToSegment(farOfA, q0, q1) >= near2 && squaredDistanceToSegment(farOfB, p0, p1) >= near2;
    }
    if (squaredDistanceToSegment(q0, p0, p1) < near2 || squaredDistanceToSegment(q1, p0, p1) < near2 ||
        squaredDistanceToSegment(p0, q0, q1) < near2 || squaredDistanceToSegment(p1, q0, q1) < near2) {
        return false;
    }
    // No end near the other side: they meet only where they cross, which sides whose
    // boxes are apart cannot. Sides on one line (a run of corners along a straight edge)
    // are decided here, as their orientations would be only in exact arithmetic.
    if (std::max(p0.x, p1.x) < std::min(q0.x, q1.x) || std::max(q0.x, q1.x) < std::min(p0.x, p1.x) ||
        std::max(p0.y, p1.y) < std::min(q0.y, q1.y) || std::max(q0.y, q1.y) < std::min(p0.y, p1.y)) {
        return true;
    }
    const int o1 = Internal::orientation(p0, p1, q0);
    const int o2 = Internal::orientation(p0, p1, q1);
    const int o3 = Internal::orientation(q0, q1, p0);
    const int o4 = Internal::orientation(q0, q1, p1);
    return !(o1 * o2 < 0 && o3 * o4 < 0);
}

// How two sides meet under keepValid.
enum class Meeting { apart, touching, invalid };

// Where a corner of one side lies on the inside of another side: `corner` (a point index)
// on side `side`.
struct SideTouch
{
    std::uint32_t side = 0;
    std::uint32_t corner = 0;
};

// Whether b lies on the ray from c through a (c, a and b on one line).
bool onRayThrough(PlainPoint c, PlainPoint a, PlainPoint b)
{
    const auto sign = [](double v, double o) { return (v > o) - (v < o); };
    return sign(a.x, c.x) == sign(b.x, c.x) && sign(a.y, c.y) == sign(b.y, c.y);
}

// What validMeeting finds of the touches: the corners on the inside of other sides, and
// every point where sides of different rings touch.
struct Touches
{
    std::vector<SideTouch> inside;
    std::vector<PlainPoint> points;
};

// How the sides a and b of the region meet under keepValid, by exact signs; where they
// touch, the point goes to the touches.
Meeting validMeeting(const Internal::RingSides &sides, std::uint32_t a, std::uint32_t b, double tolerance,
                     Touches &touches)
{
    const PlainPoint p0 = sides.from(a), p1 = sides.to(a), q0 = sides.from(b), q1 = sides.to(b);
    const bool aThenB = sides.next(a) == b, bThenA = sides.next(b) == a;
    if (aThenB && bThenA) {
        return Meeting::invalid; // a ring of two sides
    }
    if (aThenB || bThenA) {
        // Neighbours meet at their common corner; they must not fold back onto each other.
        const PlainPoint c = aThenB ? p1 : p0, farOfA = aThenB ? p0 : p1, farOfB = aThenB ? q1 : q0;
        return Internal::orientation(c, farOfA, farOfB) == 0 && onRayThrough(c, farOfA, farOfB) ? Meeting::invalid
                                                                                                : Meeting::apart;
    }
    const bool sameRing = sides.ringOf[a] == sides.ringOf[b];
    if (!sameRing) {
        const double t2 = tolerance * tolerance;
        for (const PlainPoint p : {p0, p1}) {
            for (const PlainPoint q : {q0, q1}) {
                const double dx = p.x - q.x, dy = p.y - q.y;
                if (!(p == q) && dx * dx + dy * dy < t2) {
                    return Meeting::invalid;
                }
            }
        }
    }
    if (!boxOf(p0, p1).meets(boxOf(q0, q1))) {
        return Meeting::apart;
    }
    const int o1 = Internal::orientation(p0, p1, q0);
    const int o2 = Internal::orientation(p0, p1, q1);
    if (o1 == o2 && o1 != 0) {
        return Meeting::apart;
    }
    const int o3 = Internal::orientation(q0, q1, p0);
    const int o4 = Internal::orientation(q0, q1, p1);
    if (o3 == o4 && o3 != 0) {
        return Meeting::apart;
    }
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return Meeting::invalid; // a proper crossing
    }
    if (o1 == 0 && o2 == 0) {
        // On one line with boxes that meet: end to end at one corner of both, or
        // overlapping along a stretch.
        const bool alongX = std::max(p0.x, p1.x) - std::min(p0.x, p1.x) >= std::max(p0.y, p1.y) - std::min(p0.y, p1.y);
        const auto low = [alongX](PlainPoint u, PlainPoint v) { return alongX ? std::min(u.x, v.x) : std::min(u.y, v.y); };
        const auto high = [alongX](PlainPoint u, PlainPoint v) { return alongX ? std::max(u.x, v.x) : std::max(u.y, v.y); };
        if (sameRing || std::max(low(p0, p1), low(q0, q1)) != std::min(high(p0, p1), high(q0, q1))) {
            return Meeting::invalid;
        }
        touches.points.push_back(p0 == q0 || p0 == q1 ? p0 : p1);
        return Meeting::touching;
    }
    if (sameRing) {
        return Meeting::invalid; // the ring touches itself
    }
    // They touch at one point, a corner of one of them at least; a corner on the other's
    // inside is noted.
    // The first corner that lies on the other side is noted, and so is whether it lies
    // strictly between that side's ends.
    const auto noted = [&touches](PlainPoint s0, PlainPoint s1, PlainPoint x, int o, SideTouch at) {
        if (o != 0 || !boxOf(s0, s1).holds(x)) {
            return false;
        }
        touches.points.push_back(x);
        if (!(x == s0) && !(x == s1)) {
            touches.inside.push_back(at);
        }
        return true;
    };
    (void)(noted(p0, p1, q0, o1, {a, b}) || noted(p0, p1, q1, o2, {a, sides.next(b)}) ||
           noted(q0, q1, p0, o3, {b, a}) || noted(q0, q1, p1, o4, {b, sides.next(a)}));
    return Meeting::touching;
}

// A point within the kernel of a counter-clockwise ring of n corners (the points about
// which every side turns counter-clockwise), inside it where the kernel has room: the
// middle of the kernel's extreme points in one direction and the opposite one. Each is a
// linear programme over the sides' half-planes, solved by adding them in a scattered order
// and moving the best point along the new side's line only where it falls outside (in an
// order of no pattern, the time expected is linear). Only a candidate, found in rounded
// arithmetic: the star sweep decides exactly. Absent where the half-planes leave nothing,
// or where the work would grow beyond a few dozen passes over the sides.
std::optional<PlainPoint> kernelPoint(const PlainPoint *p, std::uint32_t n)
{
    // Side k keeps the kernel where nx x + ny y <= d, with (nx, ny) of unit length.
    struct HalfPlane
    {
        double nx, ny, d;
        PlainPoint from;
    };
    // In an order that strides through the ring, so that sides that lie together do not
    // come one after another: a stride near n times the golden ratio's fraction, prime to n.
    std::uint64_t stride = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(0.6180339887 * n));
    while (std::gcd(stride, std::uint64_t{n}) != 1) {
        ++stride;
    }
    std::vector<HalfPlane> planes;
    planes.reserve(n);
    Box box;
    for (std::uint64_t i = 0, k = 0; i < n; ++i, k = (k + stride) % n) {
        const PlainPoint a = p[k], b = p[k + 1 == n ? 0 : k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        planes.push_back({dy / length, -dx / length, (dy * a.x - dx * a.y) / length, a});
        box.add(a);
    }
    const double slack = 1e-12 * std::max({box.x1 - box.x0, box.y1 - box.y0, 1.0});
    std::size_t work = 0;
    const std::size_t workLimit = 64 * std::size_t{n} + 1024;
    double sx = 0, sy = 0;
    // Towards a direction that few sides are parallel to, and away from it.
    for (const auto &[wx, wy] : {std::pair{0.8, 0.6}, {-0.8, -0.6}}) {
        // The best point within the box so far.
        double x = wx > 0 ? box.x1 : box.x0, y = wy > 0 ? box.y1 : box.y0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const HalfPlane &h = planes[i];
            if (h.nx * x + h.ny * y <= h.d + slack) {
                continue;
            }
            // The best point on h's line within the earlier half-planes and the box: the
            // line runs from h.from along (-ny, nx) by t.
            const double ux = -h.ny, uy = h.nx;
            double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
            const auto within = [&](double along, double room) {
                // along * t <= room
                if (std::abs(along) < 1e-15) {
                    return room >= -slack;
                }
                if (along > 0) {
                    hi = std::min(hi, room / along);
                } else {
                    lo = std::max(lo, room / along);
                }
                return true;
            };
            bool feasible = within(ux, box.x1 - h.from.x) && within(-ux, h.from.x - box.x0) &&
                            within(uy, box.y1 - h.from.y) && within(-uy, h.from.y - box.y0);
            for (std::uint32_t j = 0; feasible && j < i; ++j) {
                const HalfPlane &g = planes[j];
                feasible = within(g.nx * ux + g.ny * uy, g.d - (g.nx * h.from.x + g.ny * h.from.y));
            }
            work += i;
            if (!feasible || !(lo <= hi + slack) || work > workLimit) {
                return std::nullopt;
            }
            const double toward = wx * ux + wy * uy;
            const double t = toward > 0 ? hi : toward < 0 ? lo : (lo + hi) / 2;
            x = h.from.x + t * ux;
            y = h.from.y + t * uy;
        }
        sx += x;
        sy += y;
    }
    return PlainPoint{sx / 2, sy / 2};
}

// Whether the sides of one counter-clockwise ring keep the distance, decided in one sweep
// where the ring is star-shaped about c: every side turns counter-clockwise about c and
// the ring goes round c once. Its sides then follow each other in their angle about c.
// Points at least r from c whose angles about c differ by delta or more are at least
// r sin(delta) apart; with r the least distance of a side from c and r sin(delta) =
// 2 near, a side needs looking at only with the few sides that start within delta after
// it ends. Absent where the ring is not such, where that would be many sides, or where
// rounding could mislead the angles.
std::optional<bool> starApartAbout(const PlainRegion &rings, std::uint32_t ring, double near, PlainPoint c)
{
    const std::uint32_t begin = rings.ringBegin(ring);
    const std::uint32_t n = rings.ringEnds[ring] - begin;
    const PlainPoint *p = rings.points.data() + begin;
    const auto after = [n](std::uint32_t k) { return k + 1 == n ? 0 : k + 1; };
    double scale = 0;
    // The least squared distance of c from the sides, as a fraction: every point of the
    // ring is at least that far.
    double nearest = std::numeric_limits<double>::infinity(), nearestOver = 1;
    std::uint32_t windings = 0;
    // Whether some side's neighbour comes near its far end.
    bool neighbourNear = false;
    // The least squared sine of a side's turn about c, as a fraction.
    double leastTurn = std::numeric_limits<double>::infinity(), leastTurnOver = 1;
    const double near2 = near * near;
    // The side a b and the corner e after it, moved on by one corner each turn.
    PlainPoint a{}, b{p[0].x, p[0].y}, e{p[1].x, p[1].y};
    for (std::uint32_t k = 0; k < n; ++k) {
        a = b;
        b = e;
        const std::uint32_t k2 = after(after(k));
        e = PlainPoint{p[k2].x, p[k2].y};
        if (Internal::orientation(c, a, b) <= 0) {
            return std::nullopt;
        }
        scale = std::max({scale, std::abs(a.x), std::abs(a.y)});
        // Every side runs counter-clockwise about c: those that rise through c's height
        // do so on its right, once per turn.
        windings += a.y < c.y && b.y >= c.y ? 1 : 0;
        // As sidesApart has it for a side and the next one.
        neighbourNear = neighbourNear || squaredDistanceToSegment(a, b, e) < near2 || squaredDistanceToSegment(e, a, b) < near2;
        const double ax = a.x - c.x, ay = a.y - c.y, bx = b.x - c.x, by = b.y - c.y;
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
        const double cross = ax * by - ay * bx;
        // c's squared distance from the side: from an end, or from the side's line where
        // its foot lies between them (as a fraction, divided once at the end).
        const double sx = b.x - a.x, sy = b.y - a.y;
        const double length2 = sx * sx + sy * sy;
        const double along = -(ax * sx + ay * sy);
        const double distance = along <= 0 ? a2 : along >= length2 ? b2 : cross * cross;
        const double over = along <= 0 || along >= length2 ? 1.0 : length2;
        if (distance * nearestOver < nearest * over) {
            nearest = distance;
            nearestOver = over;
        }
        // The squared sine of the side's turn about c, where less than a right angle.
        if (ax * bx + ay * by > 0) {
            const double turn = cross > 0 ? cross * cross : 0.0;
            const double turnOver = a2 * b2;
            if (turn * leastTurnOver < leastTurn * turnOver) {
                leastTurn = turn;
                leastTurnOver = turnOver;
            }
        }
    }
    const double nearest2 = nearest / nearestOver;
    const double leastTurn2 = leastTurn / leastTurnOver;
    const double r = std::sqrt(nearest2);
    // Twice the distance needed keeps the rounding of the angle tests (differences of
    // coordinates up to `scale`) on the safe side.
    constexpr double eps = std::numeric_limits<double>::epsilon();
    if (windings != 1 || !(r > 8 * near) || !(64 * eps * scale < near)) {
        return std::nullopt;
    }
    if (neighbourNear) {
        return false;
    }
    const double sine2 = (2 * near / r) * (2 * near / r);
    // Whether b lies less than delta after a in angle about c.
    const auto soonAfter = [&](PlainPoint a, PlainPoint b) {
        const double ax = a.x - c.x, ay = a.y - c.y;
        const double bx = b.x - c.x, by = b.y - c.y;
        const double cross = ax * by - ay * bx;
        return ax * bx + ay * by > 0 && (cross < 0 || cross * cross < sine2 * (ax * ax + ay * ay) * (bx * bx + by * by));
    };
    // Where every side turns by more than delta, with room for the rounding, no corner
    // comes soon after the end of the side before it, and so no side needs looking at.
    if (leastTurn2 > sine2 * (1 + 1e-6)) {
        return true;
    }
    constexpr std::uint32_t widest = 64;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t i1 = after(i);
        const std::uint32_t before = i == 0 ? n - 1 : i - 1;
        std::uint32_t looked = 0;
        for (std::uint32_t j = after(i1); j != before && soonAfter(p[i1], p[j]); j = after(j)) {
            if (++looked > widest) {
                return std::nullopt;
            }
            if (!sidesApart(p[i], p[i1], p[j], p[after(j)], false, false, near)) {
                return false;
            }
        }
    }
    return true;
}

// The star sweep about the mean of the ring's corners, else about a point of its kernel:
// a ring may be star-shaped only about points away from its corners' mean (many corners
// crowded on one side, spikes whose sides pass close to the centre). Absent where neither
// decides: the grid decides there.
std::optional<bool> starApart(const PlainRegion &rings, std::uint32_t ring, double near)
{
    const std::uint32_t begin = rings.ringBegin(ring);
    const std::uint32_t n = rings.ringEnds[ring] - begin;
    const PlainPoint *p = rings.points.data() + begin;
    double sx = 0, sy = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        sx += p[k].x;
        sy += p[k].y;
    }
    if (const std::optional<bool> apart = starApartAbout(rings, ring, near, PlainPoint{sx / n, sy / n})) {
        return apart;
    }
    if (const std::optional<PlainPoint> c = kernelPoint(p, n)) {
        return starApartAbout(rings, ring, near, *c);
    }
    return std::nullopt;
}

// Whether no two sides come nearer than the distance, but for neighbours at their common
// corner (or, under keepValid, whether the sides meet as valid rings do, the distance the
// tolerance within which corners of different rings must be one; the touches are noted).
// Runs of consecutive sides of a ring (chunks) go into a grid by their boxes,
// widened by the distance; each pair of chunks whose boxes meet is looked at in the one
// cell that holds the lower left corner of the boxes' overlap, and within it every pair
// of sides whose boxes meet.
//
// Under keepValid, neighbours are looked at in one pass along the rings, and sides of one
// stretch of a ring along which x never turns back (an x-monotone run) not at all: where
// no neighbours fold back onto each other, two sides of such a run that are not
// neighbours share no point (they lie in x-ranges that meet at most at a vertical
// stretch, along which y keeps its sense), and so are apart. Along smooth outlines most
// pairs of chunks that meet lie in one run.
class Apartness
{
public:
    Apartness(const Sides &sides, double near, SideRule rule)
        : sides(sides)
        , near(near)
        , rule(rule)
    {
        const PlainRegion &rings = sides.region;
        if (rule == SideRule::keepValid) {
            makeRuns();
        }
        std::size_t count = 0;
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            count += (rings.ringEnds[r] - rings.ringBegin(r) + chunkLength - 1) / chunkLength;
        }
        chunks.reserve(count);
        // A chunk's box, of its sides' boxes widened by the distance: of its points, widened.
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            const std::uint32_t begin = rings.ringBegin(r), end = rings.ringEnds[r];
            for (std::uint32_t k = begin; k < end; k += chunkLength) {
                Chunk chunk{k, std::min(k + chunkLength, end), {}};
                for (std::uint32_t e = chunk.first; e < chunk.last; ++e) {
                    chunk.box.add(rings.points[e]);
                }
                chunk.box.add(rings.points[chunk.last == end ? begin : chunk.last]);
                chunk.box = chunk.box.widened(near);
                if (rule == SideRule::keepValid && runOf[chunk.first] == runOf[chunk.last - 1]) {
                    chunk.run = runOf[chunk.first];
                }
                whole.add({chunk.box.x0, chunk.box.y0});
                whole.add({chunk.box.x1, chunk.box.y1});
                chunks.push_back(chunk);
            }
        }
    }

    [[nodiscard]] bool holds()
    {
        if (rule == SideRule::keepValid && folded) {
            return false;
        }
        makeGrid();
        for (std::size_t i = 0; i < entries.size();) {
            const std::uint64_t cell = entries[i].first;
            std::size_t j = i;
            while (j < entries.size() && entries[j].first == cell) {
                ++j;
            }
            for (std::size_t x = i; x < j; ++x) {
                const Chunk &a = chunks[entries[x].second];
                if (a.run == 0 && a.row0 * columns + a.column0 == cell && !chunkApart(a)) {
                    return false;
                }
                for (std::size_t y = x + 1; y < j; ++y) {
                    const Chunk &b = chunks[entries[y].second];
                    // The cell of the overlap's lower left corner, of the cells of the
                    // boxes' lower left corners (the cells grow with x and y).
                    if ((a.run == 0 || a.run != b.run) && a.box.meets(b.box) &&
                        std::max(a.row0, b.row0) * columns + std::max(a.column0, b.column0) == cell && !chunksApart(a, b)) {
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

    // Consecutive sides [first, last) of one ring, with the cell of its box's lower left
    // corner and, under keepValid, its run where it lies in one (else 0).
    struct Chunk
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        Box box;
        std::uint32_t run = 0;
        std::uint64_t row0 = 0;
        std::uint64_t column0 = 0;
    };

    // The x-monotone runs of the rings, numbered along them (a ring starts a run of its
    // own), and whether a side folds back onto the one before it (as validMeeting has it
    // for neighbours): every pair of neighbours, under keepValid.
    void makeRuns()
    {
        const PlainRegion &rings = sides.region;
        runOf.resize(sides.size());
        std::uint32_t run = 0;
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            const std::uint32_t begin = rings.ringBegin(r), end = rings.ringEnds[r];
            const auto at = [&](std::uint32_t k) { return rings.points[k < end ? k : k - (end - begin)]; };
            ++run;
            int sense = 0; // of x along the run so far; 0 while it has gone up or down only
            for (std::uint32_t k = begin; k < end; ++k) {
                const PlainPoint a = at(k), c = at(k + 1), b = at(k + 2);
                folded = folded || (Internal::orientation(c, a, b) == 0 && onRayThrough(c, a, b));
                const double dx = c.x - a.x;
                const int s = (dx > 0) - (dx < 0);
                if (s != 0) {
                    run += sense != 0 && s != sense ? 1 : 0;
                    sense = s;
                }
                runOf[k] = run;
            }
        }
    }

    // The side's box widened by the distance.
    [[nodiscard]] Box sideBox(std::uint32_t k) const { return sides.box(k).widened(near); }

    // Whether a pair of sides is decided without being looked at: under keepValid,
    // neighbours (looked at along the rings) and sides of one run.
    [[nodiscard]] bool settled(std::uint32_t a, std::uint32_t b) const
    {
        return rule == SideRule::keepValid &&
               (runOf[a] == runOf[b] || sides.next(a) == b || sides.next(b) == a);
    }

    [[nodiscard]] bool chunkApart(const Chunk &c)
    {
        for (std::uint32_t a = c.first; a < c.last; ++a) {
            const Box boxA = sideBox(a);
            for (std::uint32_t b = a + 1; b < c.last; ++b) {
                if (boxA.meets(sideBox(b)) && !settled(a, b) && !apart(a, b)) {
                    return false;
                }
            }
        }
        return true;
    }

    [[nodiscard]] bool chunksApart(const Chunk &c, const Chunk &d)
    {
        for (std::uint32_t a = c.first; a < c.last; ++a) {
            const Box boxA = sideBox(a);
            if (!boxA.meets(d.box)) {
                continue;
            }
            for (std::uint32_t b = d.first; b < d.last; ++b) {
                if (boxA.meets(sideBox(b)) && !settled(a, b) && !apart(a, b)) {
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
        const double count = static_cast<double>(std::max<std::size_t>(chunks.size(), 1));
        // Where the chunks cover little of the box (outlines of letters, thin parts), at
        // most about four cells to a chunk.
        double cell = std::max(extent / count, std::sqrt(width * height / (4 * count)));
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
            Chunk &chunk = chunks[k];
            const Box &b = chunk.box;
            chunk.row0 = row(b.y0);
            chunk.column0 = column(b.x0);
            for (std::uint64_t r = chunk.row0; r <= row(b.y1); ++r) {
                for (std::uint64_t c = chunk.column0; c <= column(b.x1); ++c) {
                    entries.emplace_back(r * columns + c, k);
                }
            }
        }
        // By cell, and in a cell by chunk: counted into the cells' runs where the cells
        // are not many more than the entries (each chunk enters a cell once, in the order
        // of the chunks), else sorted.
        const std::uint64_t cells = columns * rows;
        if (cells > 32 * entries.size() + 4096) {
            std::sort(entries.begin(), entries.end());
            return;
        }
        std::vector<std::uint32_t> start(cells + 1, 0);
        for (const auto &[c, k] : entries) {
            ++start[c + 1];
        }
        for (std::uint64_t c = 0; c < cells; ++c) {
            start[c + 1] += start[c];
        }
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byCell(entries.size());
        for (const auto &entry : entries) {
            byCell[start[entry.first]++] = entry;
        }
        entries = std::move(byCell);
    }

    [[nodiscard]] std::uint64_t column(double x) const
    {
        return static_cast<std::uint64_t>(std::clamp(std::floor((x - whole.x0) * scaleX), 0.0, double(columns - 1)));
    }
    [[nodiscard]] std::uint64_t row(double y) const
    {
        return static_cast<std::uint64_t>(std::clamp(std::floor((y - whole.y0) * scaleY), 0.0, double(rows - 1)));
    }

    [[nodiscard]] bool apart(std::uint32_t a, std::uint32_t b)
    {
        if (rule == SideRule::keepValid) {
            return validMeeting(sides, a, b, near, touches) != Meeting::invalid;
        }
        return sidesApart(sides.from(a), sides.to(a), sides.from(b), sides.to(b), sides.next(a) == b, sides.next(b) == a,
                          near);
    }

public:
    // Under keepValid, the touches found.
    Touches touches;

private:

    const Sides &sides;
    double near;
    SideRule rule;
    std::vector<std::uint32_t> runOf; // under keepValid, of each side
    bool folded = false;              // under keepValid, whether neighbours fold back
    std::vector<Chunk> chunks;
    Box whole;
    std::uint64_t columns = 1, rows = 1;
    double scaleX = 1, scaleY = 1;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
};

// The sides of the rings in bands and the rings' boxes in a grid (see RingBandIndex), so
// that a point meets only the sides of the rings whose boxes hold it and, of each, those
// of its height; a few rings (a face alone) are gone through whole.
class RingBands
{
public:
    explicit RingBands(const Sides &sides)
        : sides(sides)
        , boxes(ringBoxes(sides.region))
    {
        // A few rings are cheaper to go through whole than to index.
        if (boxes.size() > fewRings) {
            index.emplace(boxes, sideCounts(sides.region), [&](std::uint32_t r, const auto &f) {
                const PlainRegion &rings = sides.region;
                for (std::uint32_t k = rings.ringBegin(r); k < rings.ringEnds[r]; ++k) {
                    const double a = sides.from(k).y, b = sides.to(k).y;
                    f(k, std::min(a, b), std::max(a, b));
                }
            });
        }
    }

    // The rings but `own` that go round p an odd number of times, in ascending order;
    // false where p lies on one of them.
    bool around(PlainPoint p, std::uint32_t own, std::vector<std::uint32_t> &found) const
    {
        found.clear();
        // Whether the sides cross the ray from p towards +x an odd number of times; absent
        // where p lies on one of them.
        const auto odd = [&](const auto &ringSides) -> std::optional<bool> {
            bool crossed = false;
            for (const std::uint32_t k : ringSides) {
                PlainPoint s = sides.from(k), t = sides.to(k);
                if ((s.y > p.y) == (t.y > p.y) || std::max(s.x, t.x) < p.x) {
                    continue;
                }
                if (s.y > t.y) {
                    std::swap(s, t);
                }
                const int o = Internal::orientation(s, t, p);
                if (o == 0) {
                    return std::nullopt;
                }
                crossed = crossed != (o > 0);
            }
            return crossed;
        };
        const auto look = [&](std::uint32_t r, const auto &ringSides) {
            if (r == own || !boxes[r].holds(p)) {
                return true;
            }
            const std::optional<bool> inside = odd(ringSides);
            if (inside == true) {
                found.push_back(r);
            }
            return inside.has_value();
        };
        if (index) {
            for (const std::uint32_t r : index->ringsAt(p)) {
                if (!look(r, index->sidesAt(r, p.y))) {
                    return false;
                }
            }
        } else {
            const PlainRegion &rings = sides.region;
            for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
                if (!look(r, std::views::iota(rings.ringBegin(r), rings.ringEnds[r]))) {
                    return false;
                }
            }
        }
        std::sort(found.begin(), found.end());
        return true;
    }

private:
    static constexpr std::size_t fewRings = 8;

    static std::vector<Box> ringBoxes(const PlainRegion &rings)
    {
        std::vector<Box> boxes(rings.ringCount());
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            for (std::uint32_t k = rings.ringBegin(r); k < rings.ringEnds[r]; ++k) {
                boxes[r].add(rings.points[k]);
            }
        }
        return boxes;
    }

    static std::vector<std::uint32_t> sideCounts(const PlainRegion &rings)
    {
        std::vector<std::uint32_t> counts(rings.ringCount());
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            counts[r] = rings.ringEnds[r] - rings.ringBegin(r);
        }
        return counts;
    }

    const Sides &sides;
    std::vector<Box> boxes;
    std::optional<Internal::RingBandIndex> index;
};

bool lessXY(PlainPoint a, PlainPoint b)
{
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

PlainPoint middle(PlainPoint a, PlainPoint b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The rings with every corner that lies on the inside of a side of another ring put into
// that side, in order along it: then rings touch only at corners of both. Absent where two
// such corners tie along a side.
std::optional<PlainRegion> nodedAtTouches(const Sides &sides, const std::vector<SideTouch> &inside)
{
    std::vector<Internal::Insertion> insertions;
    insertions.reserve(inside.size());
    for (const SideTouch &t : inside) {
        const PlainPoint q = sides.region.points[t.corner];
        insertions.push_back({t.side, Internal::alongEdge(q, sides.from(t.side), sides.to(t.side)), q});
    }
    return Internal::nodedRegion(sides, {}, std::move(insertions));
}

// Whether direction x from c lies strictly inside the counter-clockwise turn from the
// direction `from` to the direction `to`, by exact signs (no direction along another).
bool withinTurn(PlainPoint c, PlainPoint from, PlainPoint to, PlainPoint x)
{
    const int turn = Internal::orientation(c, from, to);
    const int afterFrom = Internal::orientation(c, from, x);
    const int beforeTo = Internal::orientation(c, x, to);
    if (turn > 0) {
        return afterFrom > 0 && beforeTo > 0;
    }
    if (turn < 0) {
        return afterFrom > 0 || beforeTo > 0;
    }
    return afterFrom > 0; // a half turn
}

// For rings that touch only at corners of both: whether rings that pass a common corner
// stay on their own sides of each other there, the two sides of each ring at the corner
// bounding a turn that holds both sides of the other or neither. Rings that cross at a
// corner of both are not valid.
bool touchesWithoutCrossing(const Sides &sides, std::vector<PlainPoint> points)
{
    if (points.empty()) {
        return true;
    }
    std::sort(points.begin(), points.end(), lessXY);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // The corners at each touch, by touch.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at; // (touch, corner)
    for (std::uint32_t k = 0; k < sides.size(); ++k) {
        const PlainPoint p = sides.from(k);
        const auto it = std::lower_bound(points.begin(), points.end(), p, lessXY);
        if (it != points.end() && *it == p) {
            at.emplace_back(static_cast<std::uint32_t>(it - points.begin()), k);
        }
    }
    std::sort(at.begin(), at.end());
    for (std::size_t i = 0; i < at.size();) {
        std::size_t j = i;
        while (j < at.size() && at[j].first == at[i].first) {
            ++j;
        }
        for (std::size_t x = i; x < j; ++x) {
            const std::uint32_t a = at[x].second;
            const PlainPoint c = sides.from(a), aOut = sides.to(a), aIn = sides.from(sides.previous(a));
            for (std::size_t y = x + 1; y < j; ++y) {
                const std::uint32_t b = at[y].second;
                const PlainPoint bOut = sides.to(b), bIn = sides.from(sides.previous(b));
                if (withinTurn(c, aOut, aIn, bOut) != withinTurn(c, aOut, aIn, bIn)) {
                    return false;
                }
            }
        }
        i = j;
    }
    return true;
}

// For rings that keep apart or touch only at corners of them all: whether the rings nest
// as the faces say, as the loop finder would nest their lines (a loop inside an even
// number of loops bounds a face, one inside an odd number is a hole of the smallest loop
// around it). That is: a face's first ring lies inside no other ring of its face, every
// other ring of a face inside its face's first ring and no other ring of it, and a ring
// that lies inside another face's first ring lies inside exactly one of that face's holes
// too (an island in a hole). The rings around a ring's probe (its first corner that lies
// on no other ring, as `touched` tells; the middle of its first side where every corner
// does) are those that go round it an odd number of times.
template <typename Touched>
bool nestAsFaces(const Sides &sides, Touched &&touched)
{
    const PlainRegion &rings = sides.region;
    if (rings.ringCount() < 2) {
        return true;
    }
    const RingBands bands(sides);
    std::vector<std::uint32_t> faceOfRing(rings.ringCount());
    for (std::uint32_t f = 0; f < rings.faceCount(); ++f) {
        std::fill(faceOfRing.begin() + rings.faceBegin(f), faceOfRing.begin() + rings.faceEnds[f], f);
    }
    std::vector<std::uint32_t> found;
    for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
        const std::uint32_t face = faceOfRing[r];
        const std::uint32_t first = rings.faceBegin(face);
        std::uint32_t k = rings.ringBegin(r);
        while (k < rings.ringEnds[r] && touched(rings.points[k])) {
            ++k;
        }
        const PlainPoint probe = k < rings.ringEnds[r] ? rings.points[k] : middle(sides.from(rings.ringBegin(r)), sides.to(rings.ringBegin(r)));
        if (!bands.around(probe, r, found)) {
            return false;
        }
        // Face by face (the rings of a face follow each other): of its own face none for
        // a first ring and the first ring alone for a hole; of another face none, or its
        // first ring and one hole.
        bool ownFaceSeen = false;
        for (std::size_t i = 0; i < found.size();) {
            const std::uint32_t g = faceOfRing[found[i]];
            std::size_t j = i;
            while (j < found.size() && faceOfRing[found[j]] == g) {
                ++j;
            }
            const std::size_t count = j - i;
            const bool withFirst = found[i] == rings.faceBegin(g);
            i = j;
            if (g == face) {
                ownFaceSeen = true;
                if (r == first || count != 1 || !withFirst) {
                    return false;
                }
            } else if (count != 2 || !withFirst) {
                return false;
            }
        }
        if (r != first && !ownFaceSeen) {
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

// The ring [begin, end) of `points` with its features narrower than `near` merged, as
// the corners that stay; empty where nothing of it stays. A side shorter than the
// distance loses its far corner; a corner whose neighbour's far end comes within the
// distance of its own side (the tip of a needle or of a wedge folded onto itself) goes,
// and with it the thin triangle between the two sides. Each corner that goes lies within
// the distance of the sides that stay, and so does everything that the ring gains or
// loses. Corners are looked at again whenever a neighbour of theirs went, so that
// needles within needles and runs of short sides go as a whole.
std::vector<PlainPoint> mergedRing(const std::vector<PlainPoint> &points, std::uint32_t begin, std::uint32_t end,
                                   double near)
{
    const std::uint32_t n = end - begin;
    std::vector<std::uint32_t> next(n), previous(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        next[k] = k + 1 == n ? 0 : k + 1;
        previous[k] = k == 0 ? n - 1 : k - 1;
    }
    std::vector<bool> gone(n, false);
    std::vector<std::uint32_t> pending(n);
    std::iota(pending.rbegin(), pending.rend(), 0U);
    std::uint32_t left = n;
    const double near2 = near * near;
    const auto at = [&](std::uint32_t k) { return points[begin + k]; };
    const auto remove = [&](std::uint32_t k) {
        gone[k] = true;
        next[previous[k]] = next[k];
        previous[next[k]] = previous[k];
        --left;
        pending.push_back(previous[k]);
        pending.push_back(next[k]);
    };
    while (!pending.empty() && left >= 3) {
        const std::uint32_t t = pending.back();
        pending.pop_back();
        if (gone[t]) {
            continue;
        }
        const std::uint32_t p = previous[t], c = next[t];
        const PlainPoint pt = at(p), tt = at(t), ct = at(c);
        const double dx = ct.x - tt.x, dy = ct.y - tt.y;
        if (dx * dx + dy * dy < near2) {
            remove(c);
            pending.push_back(t);
        } else if (squaredDistanceToSegment(ct, pt, tt) < near2 || squaredDistanceToSegment(pt, tt, ct) < near2) {
            remove(t);
        }
    }
    std::vector<PlainPoint> kept;
    if (left < 3) {
        return kept;
    }
    kept.reserve(left);
    std::uint32_t first = 0;
    while (gone[first]) {
        ++first;
    }
    std::uint32_t k = first;
    do {
        kept.push_back(at(k));
        k = next[k];
    } while (k != first);
    return kept;
}

// Whether the ring [begin, end) of `points` has a feature that mergedRing merges: a side
// shorter than the distance, or a corner whose neighbour's far end comes that near to
// its side.
bool hasNarrowFeature(const std::vector<PlainPoint> &points, std::uint32_t begin, std::uint32_t end, double near)
{
    const double near2 = near * near;
    const std::uint32_t n = end - begin;
    for (std::uint32_t k = 0; k < n; ++k) {
        const PlainPoint p = points[begin + (k == 0 ? n - 1 : k - 1)], t = points[begin + k],
                         c = points[begin + (k + 1 == n ? 0 : k + 1)];
        const double dx = c.x - t.x, dy = c.y - t.y;
        if (dx * dx + dy * dy < near2 || squaredDistanceToSegment(c, p, t) < near2 ||
            squaredDistanceToSegment(p, t, c) < near2) {
            return true;
        }
    }
    return false;
}

// The rings with the features narrower than `near` merged (see mergedRing); a hole
// that keeps no area goes, and so does a face whose outer ring keeps none.
PlainRegion mergedRings(const PlainRegion &rings, double near)
{
    PlainRegion merged;
    merged.tolerance = rings.tolerance;
    merged.points.reserve(rings.points.size());
    // Appends the ring r merged; false where it keeps no area.
    const auto add = [&](std::uint32_t r) {
        const std::uint32_t begin = rings.ringBegin(r), end = rings.ringEnds[r];
        const std::size_t start = merged.points.size();
        if (!hasNarrowFeature(rings.points, begin, end, near)) {
            merged.points.insert(merged.points.end(), rings.points.begin() + begin, rings.points.begin() + end);
            merged.ringEnds.push_back(static_cast<std::uint32_t>(merged.points.size()));
            return true;
        }
        const std::vector<PlainPoint> ring = mergedRing(rings.points, begin, end, near);
        merged.points.insert(merged.points.end(), ring.begin(), ring.end());
        merged.ringEnds.push_back(static_cast<std::uint32_t>(merged.points.size()));
        if (ring.size() < 3 || twiceSignedArea(merged, static_cast<std::uint32_t>(merged.ringEnds.size() - 1)) == 0) {
            merged.points.resize(start);
            merged.ringEnds.pop_back();
            return false;
        }
        return true;
    };
    for (std::size_t f = 0; f < rings.faceCount(); ++f) {
        if (!add(rings.faceBegin(f))) {
            continue;
        }
        for (std::uint32_t r = rings.faceBegin(f) + 1; r < rings.faceEnds[f]; ++r) {
            add(r);
        }
        merged.faceEnds.push_back(static_cast<std::uint32_t>(merged.ringEnds.size()));
    }
    return merged;
}

// The faces of the rings where they make them as they stand (see plainFaces), their sides
// held to the rule; the rings are taken over then, else left with their orientations
// normalised where that was reached.
constexpr std::uint32_t noGroup = std::numeric_limits<std::uint32_t>::max();

// Appends face f of `from` to the region.
void appendFace(PlainRegion &to, const PlainRegion &from, std::uint32_t f)
{
    for (std::uint32_t r = from.faceBegin(f); r < from.faceEnds[f]; ++r) {
        to.points.insert(to.points.end(), from.points.begin() + from.ringBegin(r), from.points.begin() + from.ringEnds[r]);
        to.ringEnds.push_back(static_cast<std::uint32_t>(to.points.size()));
    }
    to.faceEnds.push_back(static_cast<std::uint32_t>(to.ringEnds.size()));
}

// Whether the rings (normalised in orientation) make faces as they stand under the rule;
// the rings are noded at touches then, and their `touching` set.
bool ringsMakeFaces(PlainRegion &rings, double near, double reach, SideRule rule)
{
    rings.touching = false;
    rings.touchPoints.clear();
    if (rings.ringCount() == 1) {
        // Sides that the star sweep finds near each other may still make a valid ring.
        const std::optional<bool> apart = starApart(rings, 0, near);
        if (apart == false && rule == SideRule::keepApart) {
            return false;
        }
        return apart == true || Apartness(Sides(rings), reach, rule).holds();
    }
    Touches touches;
    {
        const Sides given(rings);
        Apartness check(given, reach, rule);
        if (!check.holds()) {
            return false;
        }
        touches = std::move(check.touches);
        if (!touches.inside.empty()) {
            auto noded = nodedAtTouches(given, touches.inside);
            if (!noded) {
                return false;
            }
            rings = std::move(*noded);
        }
    }
    const Sides sides(rings);
    if (!touchesWithoutCrossing(sides, touches.points)) {
        return false;
    }
    std::sort(touches.points.begin(), touches.points.end(), lessXY);
    const auto touched = [&](PlainPoint p) {
        return std::binary_search(touches.points.begin(), touches.points.end(), p, lessXY);
    };
    if (!nestAsFaces(sides, touched)) {
        return false;
    }
    if (!touches.points.empty()) {
        Internal::noteTouchPoints(rings, touched);
    }
    return true;
}

// The faces in groups whose boxes, widened by the distance, meet a box of the group only
// (one group where every face may meet every other), each group in the faces' order.
std::vector<std::vector<std::uint32_t>> facesThatMayMeet(const PlainRegion &rings, double distance)
{
    const auto faces = static_cast<std::uint32_t>(rings.faceCount());
    std::vector<Box> boxes(faces);
    for (std::uint32_t f = 0; f < faces; ++f) {
        for (std::uint32_t k = rings.ringBegin(rings.faceBegin(f)); k < rings.ringEnds[rings.faceEnds[f] - 1]; ++k) {
            boxes[f].add(rings.points[k]);
        }
        boxes[f] = boxes[f].widened(distance);
    }
    // Union-find over the faces, from a sweep along the axis on which the faces lie
    // farther apart for their size (along x, or with x and y swapped in the boxes).
    Box whole;
    double width = 0, height = 0;
    for (const Box &b : boxes) {
        whole.add({b.x0, b.y0});
        whole.add({b.x1, b.y1});
        width += b.x1 - b.x0;
        height += b.y1 - b.y0;
    }
    if ((whole.y1 - whole.y0) * width > (whole.x1 - whole.x0) * height) {
        for (Box &b : boxes) {
            b = {b.y0, b.x0, b.y1, b.x1};
        }
    }
    std::vector<std::uint32_t> parent(faces);
    std::iota(parent.begin(), parent.end(), 0U);
    const auto root = [&](std::uint32_t f) {
        while (parent[f] != f) {
            f = parent[f] = parent[parent[f]];
        }
        return f;
    };
    std::vector<std::uint32_t> byLeft(faces);
    std::iota(byLeft.begin(), byLeft.end(), 0U);
    std::sort(byLeft.begin(), byLeft.end(), [&](std::uint32_t a, std::uint32_t b) { return boxes[a].x0 < boxes[b].x0; });
    std::vector<std::uint32_t> open; // faces whose boxes reach past the sweep
    for (const std::uint32_t f : byLeft) {
        std::erase_if(open, [&](std::uint32_t g) { return boxes[g].x1 < boxes[f].x0; });
        for (const std::uint32_t g : open) {
            if (boxes[g].meets(boxes[f])) {
                const std::uint32_t a = root(f), b = root(g);
                parent[std::max(a, b)] = std::min(a, b);
            }
        }
        open.push_back(f);
    }
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::uint32_t> groupOf(faces, noGroup);
    for (std::uint32_t f = 0; f < faces; ++f) {
        std::uint32_t &g = groupOf[root(f)];
        if (g == noGroup) {
            g = static_cast<std::uint32_t>(groups.size());
            groups.emplace_back();
        }
        groups[g].push_back(f);
    }
    return groups;
}

// The faces of the region, in the order given, as the region `copy` (its storage reused).
void copyFaces(PlainRegion &copy, const PlainRegion &rings, const std::vector<std::uint32_t> &faces)
{
    copy.points.clear();
    copy.ringEnds.clear();
    copy.faceEnds.clear();
    copy.tolerance = rings.tolerance;
    for (const std::uint32_t f : faces) {
        appendFace(copy, rings, f);
    }
}

// ringsMakeFaces group by group (see facesThatMayMeet): faces whose boxes meet no other
// face's are made on their own, their rings few and near each other in memory. The groups
// go through one region in turn; only a group whose rings changed (touches put into
// sides) keeps its own, to be put back in its faces' places.
bool groupsMakeFaces(PlainRegion &rings, const std::vector<std::vector<std::uint32_t>> &groups, double near, double reach,
                     SideRule rule)
{
    if (groups.size() == 1) {
        return ringsMakeFaces(rings, near, reach, rule);
    }
    PlainRegion group;
    std::vector<std::optional<PlainRegion>> changed(groups.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placeOfFace(rings.faceCount()); // (group, face in it)
    std::vector<PlainPoint> touches;
    bool anyChanged = false;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        copyFaces(group, rings, groups[g]);
        const std::size_t given = group.points.size();
        if (!ringsMakeFaces(group, near, reach, rule)) {
            return false;
        }
        for (const std::uint32_t k : group.touchPoints) {
            touches.push_back(group.points[k]);
        }
        if (group.points.size() != given) {
            changed[g] = group;
            anyChanged = true;
        }
        for (std::uint32_t i = 0; i < groups[g].size(); ++i) {
            placeOfFace[groups[g][i]] = {g, i};
        }
    }
    if (anyChanged) {
        PlainRegion all;
        all.tolerance = rings.tolerance;
        all.points.reserve(rings.points.size());
        all.ringEnds.reserve(rings.ringCount());
        all.faceEnds.reserve(rings.faceCount());
        for (std::uint32_t f = 0; f < rings.faceCount(); ++f) {
            const auto [g, i] = placeOfFace[f];
            appendFace(all, changed[g] ? *changed[g] : rings, changed[g] ? i : f);
        }
        rings = std::move(all);
    }
    rings.touching = false;
    rings.touchPoints.clear();
    if (!touches.empty()) {
        std::sort(touches.begin(), touches.end(), lessXY);
        Internal::noteTouchPoints(rings, [&](PlainPoint p) { return std::binary_search(touches.begin(), touches.end(), p, lessXY); });
    }
    return true;
}

std::optional<Brep> facesOfRings(PlainRegion &rings, double tolerance, SideRule rule)
{
    const double near = 2 * std::max(std::abs(tolerance), Internal::modelTolerance);
    if (rings.ringCount() == 0 || rings.faceEnds.empty() || rings.faceEnds.back() != rings.ringCount()) {
        return std::nullopt;
    }
    for (std::size_t f = 0; f < rings.faceCount(); ++f) {
        if (rings.faceEnds[f] <= rings.faceBegin(f)) {
            return std::nullopt;
        }
    }
    for (std::uint32_t r = 0, f = 0; r < rings.ringCount(); ++r) {
        const bool first = r == rings.faceBegin(f);
        if (r + 1 == rings.faceEnds[f]) {
            ++f;
        }
        const std::uint32_t begin = rings.ringBegin(r);
        const std::uint32_t end = rings.ringEnds[r];
        if (end < begin + 3) {
            return std::nullopt;
        }
        // Finite corners and sides of at least the distance (under keepValid, of any
        // length).
        const double shortest2 = rule == SideRule::keepApart ? near * near : std::numeric_limits<double>::min();
        for (std::uint32_t k = begin; k < end; ++k) {
            const PlainPoint p = rings.points[k], q = rings.points[k + 1 == end ? begin : k + 1];
            const double dx = q.x - p.x, dy = q.y - p.y;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p == q || !(dx * dx + dy * dy >= shortest2)) {
                return std::nullopt;
            }
        }
        const double twice = twiceSignedArea(rings, r);
        if (twice == 0) {
            return std::nullopt;
        }
        // The outer rings counter-clockwise, the holes clockwise.
        if ((twice > 0) != first) {
            std::reverse(rings.points.begin() + begin, rings.points.begin() + end);
        }
    }
    // Under keepValid the grid looks for corners of different rings within the tolerance.
    const double reach = rule == SideRule::keepApart ? near : near / 2;
    const bool made = rings.faceCount() == 1 ? ringsMakeFaces(rings, near, reach, rule)
                                             : groupsMakeFaces(rings, facesThatMayMeet(rings, reach), near, reach, rule);
    if (!made) {
        return std::nullopt;
    }
    rings.tolerance = Internal::modelTolerance;
    return Internal::Access::plainBrep(std::move(rings), tolerance);
}

} // namespace

std::optional<Brep> plainFaces(PlainRegion rings, double tolerance)
{
    return facesOfRings(rings, tolerance, SideRule::keepApart);
}

std::optional<Brep> plainFacesMerging(PlainRegion rings, double tolerance)
{
    if (auto faces = facesOfRings(rings, tolerance, SideRule::keepValid)) {
        return faces;
    }
    // Rings without narrow features are taken as they stand, or not at all.
    const double near = 2 * std::max(std::abs(tolerance), Internal::modelTolerance);
    bool narrow = false;
    for (std::uint32_t r = 0; r < rings.ringCount() && !narrow; ++r) {
        narrow = rings.ringEnds[r] >= rings.ringBegin(r) + 3 &&
                 hasNarrowFeature(rings.points, rings.ringBegin(r), rings.ringEnds[r], near);
    }
    if (!narrow) {
        return std::nullopt;
    }
    if (rings.faceEnds.empty() || rings.faceEnds.back() != rings.ringCount() ||
        !std::all_of(rings.points.begin(), rings.points.end(),
                     [](const PlainPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }) ||
        std::any_of(rings.ringEnds.begin(), rings.ringEnds.end(), [&, r = std::uint32_t{0}](std::uint32_t end) mutable {
            return end < rings.ringBegin(r++) + 3;
        })) {
        return std::nullopt;
    }
    PlainRegion merged = mergedRings(rings, near);
    if (merged.faceCount() == 0) {
        return std::nullopt;
    }
    return facesOfRings(merged, tolerance, SideRule::keepValid);
}

std::optional<Brep> plainFace(PlainRegion rings, double tolerance)
{
    rings.faceEnds.assign(1, static_cast<std::uint32_t>(rings.ringCount()));
    return plainFaces(std::move(rings), tolerance);
}

} // namespace brepkit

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
// caller's distance) go the way of meetingBoolean (meetingboolean.cpp).

#include "plainregion.hpp"

#include "brepkit/brepkit.hpp"
#include "exactpredicates.hpp"
#include "kitchecks.hpp"
#include "plainloops.hpp"
#include "plainrings.hpp"
#include "pointtable.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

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

// The crossings of a's edges with b's, among the pairs of edges whose boxes meet.
class CrossingFinder
{
public:
    CrossingFinder(const Edges &a, const Edges &b, EdgePairs &pairs, double nearDistance)
        : edges{&a, &b}
        , near(nearDistance)
        , pairs(pairs)
    {
    }

    // False where the operands touch or come nearer than the distance.
    bool find(std::vector<Crossing> &crossings)
    {
        return pairs.forEach([&](std::uint32_t ea, std::uint32_t eb) { return examine(ea, eb, crossings); });
    }

private:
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
        return addCrossing(ea, eb, p0, p1, q0, q1, crossings);
    }

    const Edges *edges[2];
    double near;
    EdgePairs &pairs;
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

using Loop = PlainLoop;

// A loop's twice signed area, taken about its first point, with a bound of its rounding
// error that includes the rounding of the crossing points; and its box.
struct LoopMeasure
{
    double twice = 0;
    double bound = 0;
    PlainBox box;
};

// The sine of a turn below 1e-12, the turn less than a right angle: the segments a b and
// b c continue each other on one line.
bool straightAt(const Point &a, const Point &b, const Point &c)
{
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double wx = c.x - b.x, wy = c.y - b.y;
    const double cross = ux * wy - uy * wx;
    return ux * wx + uy * wy > 0 && cross * cross < 1e-24 * (ux * ux + uy * uy) * (wx * wx + wy * wy);
}

// The loop's measure, in one pass with the corners where it goes on straight when asked
// for them: `straight` stays empty where there is none, else holds a flag for each corner.
LoopMeasure measureLoop(const std::vector<Point> &points, std::vector<bool> *straight)
{
    const std::size_t n = points.size();
    const Point o = points.front();
    LoopMeasure m;
    double sum = 0;
    double magnitude = 0;
    double extent = 0;
    double scale = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point &b = points[i];
        const Point &c = points[i + 1 == n ? 0 : i + 1];
        m.box.add(b);
        scale = std::max({scale, std::abs(b.x), std::abs(b.y)});
        if (i >= 1 && i + 1 < n) {
            const double ax = b.x - o.x, ay = b.y - o.y;
            const double bx = c.x - o.x, by = c.y - o.y;
            const double l = ax * by, r = ay * bx;
            sum += l - r;
            magnitude += std::abs(l) + std::abs(r);
            extent = std::max({extent, std::abs(ax), std::abs(ay)});
        }
        if (straight && straightAt(points[i == 0 ? n - 1 : i - 1], b, c)) {
            if (straight->empty()) {
                straight->assign(n, false);
            }
            (*straight)[i] = true;
        }
    }
    constexpr double eps = std::numeric_limits<double>::epsilon();
    // Every point may sit a few rounding steps of the coordinates' size off its exact
    // place; that moves the area by at most that much times the loop's extent per point.
    m.bound = 8 * eps * magnitude * static_cast<double>(n) + 16 * eps * scale * extent * static_cast<double>(n);
    m.twice = sum;
    return m;
}

// Measures the loops and drops the points where two segments continue each other on one
// line, unless another loop (or the loop itself once more) passes there.
std::vector<LoopMeasure> joinStraightRuns(std::vector<Loop> &loops)
{
    std::vector<LoopMeasure> measures(loops.size());
    std::vector<std::vector<bool>> straight(loops.size());
    std::size_t count = 0; // of the straight corners
    for (std::size_t l = 0; l < loops.size(); ++l) {
        measures[l] = measureLoop(loops[l].points, &straight[l]);
        count += static_cast<std::size_t>(std::count(straight[l].begin(), straight[l].end(), true));
    }
    if (count == 0) {
        return measures;
    }
    // The passes of the loops through the straight corners, which are few: their table
    // stays small, and a filter of a few bits of their hashes tells most other points
    // apart before the table is looked at.
    PointTable passes(count);
    PointFilter filter(count);
    for (std::size_t l = 0; l < loops.size(); ++l) {
        for (std::size_t i = 0; i < straight[l].size(); ++i) {
            if (straight[l][i]) {
                passes.emplace(loops[l].points[i], 0);
                filter.add(loops[l].points[i]);
            }
        }
    }
    for (const Loop &loop : loops) {
        for (const Point &p : loop.points) {
            if (filter.mayHold(p)) {
                if (std::uint32_t *n = passes.get(p)) {
                    ++*n;
                }
            }
        }
    }
    for (std::size_t l = 0; l < loops.size(); ++l) {
        if (straight[l].empty()) {
            continue;
        }
        std::vector<Point> &p = loops[l].points;
        const auto drops = [&](std::size_t i) { return straight[l][i] && passes.find(p[i]) <= 1; };
        std::size_t dropped = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            dropped += drops(i) ? 1 : 0;
        }
        if (dropped == 0 || p.size() - dropped < 3) {
            continue;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!drops(i)) {
                p[kept++] = p[i];
            }
        }
        p.resize(kept);
        measures[l] = measureLoop(p, nullptr);
    }
    return measures;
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
                for (std::uint32_t k = own.next(e);; k = own.next(k)) {
                    points.push_back(own.region.points[k]);
                    if (k == f) {
                        break;
                    }
                }
            }
        } else if (f != e || there.position[turn.side] >= here.position[turn.side]) {
            for (std::uint32_t k = e;; k = own.previous(k)) {
                points.push_back(own.region.points[k]);
                if (k == own.next(f)) {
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
void sortLoops(std::vector<Loop> &loops, const std::vector<LoopMeasure> &measures, std::vector<Loop> &outers,
               std::vector<Loop> &holes)
{
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const LoopMeasure &m = measures[l];
        if (!(std::abs(m.twice) > m.bound)) {
            continue;
        }
        Loop &loop = loops[l];
        loop.area = m.twice / 2;
        loop.box = m.box;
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
    std::size_t count = 0;
    for (std::size_t o = 0; o < outers.size(); ++o) {
        count += outers[o].points.size();
        for (const std::size_t h : holesOf[o]) {
            count += holes[h].points.size();
        }
    }
    result.points.reserve(count);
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

// Points sorted by x, asked whether a box may hold one of them.
class SharedPointsByX
{
public:
    explicit SharedPointsByX(const std::vector<Point> &points)
        : sorted(points)
    {
        std::sort(sorted.begin(), sorted.end(), [](const Point &a, const Point &b) { return a.x < b.x; });
    }

    // Whether one of the points lies in the box; true also where more than `patience` of
    // them lie in its range of x, which a scan of that many points decides no quicker.
    [[nodiscard]] bool anyIn(const PlainBox &box, std::size_t patience) const
    {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), box.x0, [](const Point &p, double x) { return p.x < x; });
        for (std::size_t looked = 0; it != sorted.end() && it->x <= box.x1; ++it) {
            if (box.holds(*it) || ++looked > patience) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<Point> sorted;
};

} // namespace

std::optional<PlainRegion> plainBoolean(const PlainRegion &a, const PlainRegion &b, BooleanOperation operation,
                                        double nearDistance)
{
    // Where rings of an operand touch, the result's loops must turn at the touching
    // corners as the meeting way turns them (onto the next piece round the corner, so that
    // each loop bounds what lies on its side of the corner), not follow the operand's ring
    // through: only so do touching rings stay apart and a face whose holes come to cut it
    // become faces of its own.
    if (a.touching || b.touching) {
        return meetingBoolean(a, b, operation, nearDistance);
    }
    // One grid of the pairs of edges for both ways.
    auto sides = std::make_unique<OperandSides>(a, b, nearDistance);
    const Edges &edgesA = sides->a, &edgesB = sides->b;
    const Edges *const edges[2] = {&edgesA, &edgesB};
    std::vector<Crossing> crossings;
    // Where the operands meet, the way that first takes them onto each other decides.
    if (!CrossingFinder(edgesA, edgesB, sides->pairs, nearDistance).find(crossings)) {
        crossings = {};
        return meetingBoolean(std::move(sides), operation, nearDistance);
    }
    std::vector<bool> crossed[2];
    if (!linkAlong(0, edgesA, edgesB, crossings, crossed[0]) || !linkAlong(1, edgesB, edgesA, crossings, crossed[1])) {
        crossings = {};
        return meetingBoolean(std::move(sides), operation, nearDistance);
    }
    std::vector<Loop> loops;
    if (!CrossingTracer(edges, crossings, operation).trace(loops) || !addUncrossedRings(edges, crossed, operation, loops)) {
        crossings = {};
        loops = {};
        return meetingBoolean(std::move(sides), operation, nearDistance);
    }
    sides.reset();
    // Operands whose rings do not touch give loops that meet only where the symmetric
    // difference's two sets pass the same crossing.
    std::vector<Point> shared;
    if (operation == BooleanOperation::symmetricDifference) {
        shared.reserve(crossings.size());
        for (const Crossing &c : crossings) {
            shared.push_back(c.point);
        }
    }
    return regionOfLoops(loops, shared);
}

std::optional<PlainRegion> regionOfLoops(std::vector<PlainLoop> &loops, const std::vector<PlainPoint> &shared)
{
    dropEmptySegments(loops);
    const std::vector<LoopMeasure> measures = joinStraightRuns(loops);
    std::vector<Loop> outers;
    std::vector<Loop> holes;
    sortLoops(loops, measures, outers, holes);
    const auto holesOf = holesOfOuters(outers, holes);
    if (!holesOf) {
        return std::nullopt;
    }
    PlainRegion region = regionOf(outers, holes, *holesOf);
    if (!shared.empty()) {
        PointTable sharedPoints(shared.size());
        PointFilter filter(shared.size());
        for (const Point &p : shared) {
            sharedPoints.emplace(p, 0);
            filter.add(p);
        }
        // Only the rings whose boxes hold a shared point are looked at point by point.
        std::vector<const Loop *> rings;
        rings.reserve(region.ringCount());
        for (std::size_t o = 0; o < outers.size(); ++o) {
            rings.push_back(&outers[o]);
            for (const std::size_t h : (*holesOf)[o]) {
                rings.push_back(&holes[h]);
            }
        }
        const SharedPointsByX byX(shared);
        // A shared point passed by one ring alone (its other passes dropped with loops
        // without area) touches nothing.
        std::vector<std::uint32_t> &passes = region.touchPoints;
        for (std::uint32_t r = 0; r < region.ringCount(); ++r) {
            const std::uint32_t end = region.ringEnds[r];
            std::uint32_t k = region.ringBegin(r);
            if (!byX.anyIn(rings[r]->box, end - k)) {
                continue;
            }
            for (; k < end; ++k) {
                if (!filter.mayHold(region.points[k])) {
                    continue;
                }
                if (std::uint32_t *n = sharedPoints.get(region.points[k])) {
                    ++*n;
                    passes.push_back(k);
                }
            }
        }
        std::erase_if(passes, [&](std::uint32_t k) { return *sharedPoints.get(region.points[k]) < 2; });
        region.touching = !passes.empty();
    }
    return region;
}

} // namespace brepkit::Internal

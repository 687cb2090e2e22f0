#pragma once

// The builder of the boundary loops of the union of the buffers of a path's segments,
// shared by its two ways of finding them: cutting the raw offset cycles where they cross
// (d2/linebuffers.cpp) and clipping each side's curves by the buffers near them
// (bufferclipping.cpp); what both do with the path and with the pieces they keep is in
// bufferbuilder.cpp.

#include "d2/bufferworkarrays.hpp"
#include "d2/internal.hpp"
#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vngeo::d2::Internal::buffers {

// Shorter segments are left to the union of the capsules.
inline constexpr double shortest = usualTolerance;
// The loop extraction snaps ends nearer than this to each other; kept pieces shorter than
// that collapse to a point as they would there.
inline constexpr double snapDistance = 1e-3;
// Relative rounding of positions on the curves: a crossing nearer than this (times the
// curve's scale) to a curve's end, or to another crossing on it, is one the chaining
// could not follow.
inline constexpr double rounding = 1e-9;
// A convex corner whose round join lies within this of the point halfway between the
// sides' ends joins the sides there, with no arc: along a finely divided curve the arcs
// would be most of the offset's pieces, and the boundary moves by less than a hundredth of
// what the loop extraction's merges of straight pieces move it.
inline constexpr double arcSagitta = 1e-6;
// How far before a point where an arc's side collapsed the arcs that end there keep
// their circle: more than the coincidence distance of polygons, so that the line from
// there to the point stays.
inline constexpr double cutBackLength = 2 * usualTolerance;
// How far behind a vertex, in distances, its legs meet.
inline constexpr double legDepth = 1.0 / 8;
// Consecutive curves of a cycle in a leaf of the curve tree.
inline constexpr std::size_t leafSize = 8;
// Rays tried at each of two places along a cycle for its level before the cycle counts as
// one that cannot be told.
inline constexpr int rayAttempts = 16;
// Relative rounding of coordinates, for telling whether segments of the path touch; and
// the coarser one of arcs, whose centres and radii are fitted.
inline constexpr double coordinateRounding = 1e-12;
inline constexpr double arcRounding = 1e-9;
// Relative rounding of the crossings that the clipping finds from both curves that meet
// there, to the scale of the coordinates.
inline constexpr double matchRounding = 1e-9;
// How far past a half turn, in pseudo-angle (a quarter turn a unit), the round join at a
// cusp may reach by the rounding of its sides' ends.
inline constexpr double cuspSpan = 1e-6;
// Crossings of a side's cycle per curve beyond which its loops are found by clipping: the
// cuts grow with the square of the segments that crowd within the distance.
inline constexpr std::size_t cutsPerCurve = 8;

// A bounding volume tree over the curves in cycle order: consecutive curves lie close,
// so the boxes of runs of them stay small and only runs that come near each other are
// compared. Runs of curves that head into one quadrant (monotone chains) are simple
// curves, whose pieces meet only where they follow each other; no two curves of one chain
// are compared.
class CurveTree
{
public:
    // chains: the chain of each entry of order, the same for consecutive entries of one.
    CurveTree(const WorkVector<Box> &boxes, const WorkVector<std::uint32_t> &order, const WorkVector<std::uint32_t> &chains)
        : boxes(boxes)
        , order(order)
        , chains(chains)
    {
        WorkVector<Box> leaves;
        leaves.reserve(order.size() / leafSize + 1);
        for (std::size_t k = 0; k < order.size(); k += leafSize) {
            Box box = boxes[order[k]];
            for (std::size_t j = k + 1; j < std::min(k + leafSize, order.size()); ++j) {
                box = enclosing(box, boxes[order[j]]);
            }
            leaves.push_back(box);
        }
        levels.push_back(std::move(leaves));
        while (levels.back().size() > 1) {
            const WorkVector<Box> &below = levels.back();
            WorkVector<Box> above;
            above.reserve(below.size() / 2 + 1);
            for (std::size_t k = 0; k < below.size(); k += 2) {
                above.push_back(k + 1 < below.size() ? enclosing(below[k], below[k + 1]) : below[k]);
            }
            levels.push_back(std::move(above));
        }
    }

    // Calls visit(a, b) for every two curves of different chains whose boxes overlap,
    // once; false as soon as a visit is.
    template <typename Visit>
    bool overlappingPairs(Visit &&visit) const
    {
        return order.empty() || within(levels.size() - 1, 0, visit);
    }

    // Calls visit(curve) for every curve whose box the ray from o along v meets; false as
    // soon as a visit is.
    template <typename Visit>
    bool alongRay(Xy o, Xy v, Visit &&visit) const
    {
        return order.empty() || ray(levels.size() - 1, 0, o, v, visit);
    }

    // Calls visit(entry) for every entry whose box overlaps the box; false as soon as a
    // visit is.
    template <typename Visit>
    bool inBox(const Box &box, Visit &&visit) const
    {
        return order.empty() || boxed(levels.size() - 1, 0, box, visit);
    }

private:
    template <typename Visit>
    bool boxed(std::size_t level, std::size_t node, const Box &box, Visit &visit) const
    {
        if (!overlap(levels[level][node], box)) {
            return true;
        }
        if (level == 0) {
            const auto [begin, end] = range(0, node);
            for (std::size_t i = begin; i < end; ++i) {
                if (overlap(boxes[order[i]], box) && !visit(order[i])) {
                    return false;
                }
            }
            return true;
        }
        for (const std::size_t child : {2 * node, 2 * node + 1}) {
            if (child < levels[level - 1].size() && !boxed(level - 1, child, box, visit)) {
                return false;
            }
        }
        return true;
    }

    // The entries of a node of the level.
    [[nodiscard]] std::pair<std::size_t, std::size_t> range(std::size_t level, std::size_t node) const
    {
        const std::size_t size = leafSize << level;
        return {node * size, std::min((node + 1) * size, order.size())};
    }

    template <typename Visit>
    bool within(std::size_t level, std::size_t node, Visit &visit) const
    {
        const auto [begin, end] = range(level, node);
        if (chains[begin] == chains[end - 1]) {
            return true;
        }
        if (level == 0) {
            for (std::size_t i = begin; i < end; ++i) {
                for (std::size_t j = i + 1; j < end; ++j) {
                    if (chains[i] != chains[j] && overlap(boxes[order[i]], boxes[order[j]]) && !visit(order[i], order[j])) {
                        return false;
                    }
                }
            }
            return true;
        }
        const std::size_t first = 2 * node, second = 2 * node + 1;
        if (!within(level - 1, first, visit)) {
            return false;
        }
        if (second >= levels[level - 1].size()) {
            return true;
        }
        return within(level - 1, second, visit) && between(level - 1, first, second, visit);
    }

    // Nodes a before b of one level.
    template <typename Visit>
    bool between(std::size_t level, std::size_t a, std::size_t b, Visit &visit) const
    {
        const auto [beginA, endA] = range(level, a);
        const auto [beginB, endB] = range(level, b);
        if (chains[beginA] == chains[endB - 1] || !overlap(levels[level][a], levels[level][b])) {
            return true;
        }
        if (level == 0) {
            for (std::size_t i = beginA; i < endA; ++i) {
                if (!overlap(boxes[order[i]], levels[0][b])) {
                    continue;
                }
                for (std::size_t j = beginB; j < endB; ++j) {
                    if (chains[i] != chains[j] && overlap(boxes[order[i]], boxes[order[j]]) && !visit(order[i], order[j])) {
                        return false;
                    }
                }
            }
            return true;
        }
        const std::size_t size = levels[level - 1].size();
        for (const std::size_t x : {2 * a, 2 * a + 1}) {
            for (const std::size_t y : {2 * b, 2 * b + 1}) {
                if (x < size && y < size && !between(level - 1, x, y, visit)) {
                    return false;
                }
            }
        }
        return true;
    }

    template <typename Visit>
    bool ray(std::size_t level, std::size_t node, Xy o, Xy v, Visit &visit) const
    {
        if (!meets(levels[level][node], o, v)) {
            return true;
        }
        if (level == 0) {
            const auto [begin, end] = range(0, node);
            for (std::size_t i = begin; i < end; ++i) {
                if (meets(boxes[order[i]], o, v) && !visit(order[i])) {
                    return false;
                }
            }
            return true;
        }
        for (const std::size_t child : {2 * node, 2 * node + 1}) {
            if (child < levels[level - 1].size() && !ray(level - 1, child, o, v, visit)) {
                return false;
            }
        }
        return true;
    }

    const WorkVector<Box> &boxes;
    const WorkVector<std::uint32_t> &order;
    const WorkVector<std::uint32_t> &chains;
    std::vector<WorkVector<Box>> levels; // levels[0] are the leaves, the last holds the root
};

// The quadrant a direction heads into, 0 to 3; directions along an axis count with the
// positive side.
inline std::uint32_t quadrantOf(Xy v)
{
    return (v.x >= 0 ? 0u : 1u) | (v.y >= 0 ? 0u : 2u);
}

// In place of a quadrant: a curve that turns through an axis direction, a chain of its own.
inline constexpr std::uint32_t turning = 4;

// Chain numbers for a sequence of curves, each heading into a quadrant or turning:
// consecutive curves of one quadrant share a chain.
class ChainNumbers
{
public:
    explicit ChainNumbers(WorkVector<std::uint32_t> &numbers)
        : numbers(numbers)
    {
    }

    void add(std::uint32_t quadrant, bool startsAnew)
    {
        if (numbers.empty() || startsAnew || quadrant == turning || quadrant != last) {
            ++current;
        }
        last = quadrant;
        numbers.push_back(current);
    }

private:
    WorkVector<std::uint32_t> &numbers;
    std::uint32_t current = 0;
    std::uint32_t last = turning;
};

// Which cycles are built: both sides of the path (and the caps of an open one), or the
// cycle on one side of a closed path alone.
enum class Sides { both, right, left };

class Builder
{
public:
    // keptLevel: the level right of the pieces that bound the union: 0 for both sides; for
    // the cycle of one side of a simple closed path the path's own winding number beyond
    // that side as the cycle runs (0 outside the path, -1 inside it).
    Builder(const Path &path, double d, Sides sides, int keptLevel)
        : path(path)
        , d(d)
        , sides(sides)
        , keptLevel(keptLevel)
    {
    }

    // Finds the loops by cutting the raw offset cycles where they cross (linebuffers.cpp), or
    // by clipping each side's curves by the buffers near them (bufferclipping.cpp); false
    // where neither can follow the path (see there).
    bool build(std::size_t cutBudget = 0);
    bool buildClipped();

    [[nodiscard]] std::size_t loopCount() const { return loopStarts.empty() ? 0 : loopStarts.size() - 1; }
    // Twice a loop's signed area, and its path (bufferbuilder.cpp). `moved`, where given, tells
    // whether the path may lie off the union's boundary towards the outside of the union
    // (see loopPath): only such a path can cross or touch itself.
    [[nodiscard]] double doubleArea(std::size_t loop, bool arcs = true) const;
    [[nodiscard]] Path loopPath(std::size_t loop, bool *moved = nullptr);

private:
    // In the clipping: whether side s (of sideCount) is the right one; its point, radius and
    // kind indices start at s times those of one side.
    [[nodiscard]] bool rightSide(std::size_t s) const { return sides == Sides::both ? s == 0 : sides == Sides::right; }

    // The index of point `end` (0 or 1) of side i on side s: where the side starts and ends
    // as its cycle runs.
    [[nodiscard]] std::uint32_t sidePoint(std::size_t s, std::size_t i, std::uint32_t end) const
    {
        return static_cast<std::uint32_t>(2 * (s * capsules.size() + i) + end);
    }

    // The arrays of the clipping that the cutting's arrays lend it: each arc's radius on each
    // side, each side's kind, the merged points' parents, the vertices where the sides
    // were joined at one point (1) and those with a round join (s n + v).
    WorkVector<double> &sideRadii() { return trimmed; }
    WorkVector<int> &sideKinds() { return offsets; }
    WorkVector<std::uint32_t> &mergeParents() { return loopPieces; }
    WorkVector<std::uint32_t> &joinedAt() { return next; }
    WorkVector<std::uint32_t> &roundJoins() { return cutStarts; }

    // Where a segment of the path ends, and its direction there.
    [[nodiscard]] Xy endOf(const Capsule &c) const { return c.arc == noArc ? c.a + c.length * c.u : arcs[c.arc].b; }
    [[nodiscard]] Xy endDirection(const Capsule &c) const { return c.arc == noArc ? c.u : arcs[c.arc].uEnd; }

    // The kinds of an arc's side in the clipping: its radius grows or stays well above
    // nothing, it shrinks below the shortest segment taken (or to less than the snapping
    // distance beyond nothing), or below that.
    static constexpr int plainSide = 0, concaveSide = 1, collapsedSide = 2, vanishedSide = 3;

    // The segment of the path that a curve of the clipping lies beside: a side's own, a
    // join's leaving one.
    [[nodiscard]] std::uint32_t homeSegment(std::uint32_t k) const { return own[k][0]; }

    // How far apart the crossing of a curve with a capsule that it nearly touches, seen from
    // either side, may lie: where an end moved by up to the snapping distance sits beside a
    // circle of radius d, sqrt(2 snapDistance d) along it, and the move itself.
    [[nodiscard]] double flatReach() const { return std::sqrt(2 * snapDistance * d) + snapDistance; }

    std::uint32_t addPoint(Xy p)
    {
        points.push_back(p);
        return static_cast<std::uint32_t>(points.size() - 1);
    }

    std::uint32_t addLine(std::uint32_t from, std::uint32_t to, bool leg)
    {
        setLine(curves.emplace_back(), from, to, leg);
        return static_cast<std::uint32_t>(curves.size() - 1);
    }

    // How far the middle of an arc of radius d bulges from its chord of the squared length.
    [[nodiscard]] double sagitta(double chordSquared) const
    {
        return chordSquared / 4 / (d + std::sqrt(std::max(0.0, d * d - chordSquared / 4)));
    }

    // Makes c the line between two points.
    void setLine(Curve &c, std::uint32_t from, std::uint32_t to, bool leg) const
    {
        const Xy s = points[from];
        const Xy v = points[to] - s;
        const double l = length(v);
        c.s = s;
        c.e = (1 / l) * v;
        c.length = l;
        c.from = from;
        c.to = to;
        c.arc = false;
        c.leg = leg;
    }

    [[nodiscard]] bool builds(bool right) const { return sides == Sides::both || (sides == Sides::right) == right; }

    // The curve of the right or left side of segment i.
    [[nodiscard]] std::uint32_t side(std::size_t i, bool right) const
    {
        return static_cast<std::uint32_t>(sides == Sides::both ? 2 * i + (right ? 0 : 1) : i);
    }

    // Curves that follow each other in a cycle meet at their shared end and nowhere else.
    [[nodiscard]] bool adjacent(std::uint32_t a, std::uint32_t b) const
    {
        return next[a] == b || next[b] == a;
    }

    // Where a point of a curve's line or circle lies: beyond its ends, within the rounding
    // of one, or between them.
    enum class Place { outside, end, inside };

    // The path's segments, and the loops of the kept pieces (bufferbuilder.cpp).
    bool makeCapsules(bool takeArcs = false);
    std::uint32_t addArc(Xy centre, std::uint32_t from, std::uint32_t to);
    std::uint32_t addArc(Xy centre, double radius, bool cw, std::uint32_t from, std::uint32_t to);
    [[nodiscard]] Box boxOf(const Curve &c) const;
    [[nodiscard]] Segment segmentOf(const Piece &p) const;
    // The piece (`own`, its segment) between the given ends where either lies off its line or circle by more
    // than usualTolerance (moved there by a collapse): the piece on its own line or circle
    // (between the ends' radial projections on an arc's circle), and lines from and to the
    // given ends. Empty where both ends lie on or near it, or where the projections would
    // turn an arc's ends round.
    [[nodiscard]] Path bridgedPiece(const Piece &p, const Segment &own, Point2d from, Point2d to) const;
    // Whether the point is one where an arc's side collapsed (collapsedAt).
    [[nodiscard]] bool collapsedPoint(std::uint32_t point) const;
    bool chained();

    // The cutting of the raw offset cycles (linebuffers.cpp).
    bool makeCurves();
    void cycleOrder();
    void monotoneChains();
    [[nodiscard]] Place placeOnLine(const Curve &c, double t) const;
    [[nodiscard]] Place placeOnArc(const Curve &c, Xy p, double &t) const;
    void cut(std::uint32_t a, double ta, std::uint32_t b, double tb, Xy p, int stepA);
    bool crossings(std::uint32_t a, std::uint32_t b);
    bool sortCuts();
    bool levelled();
    [[nodiscard]] std::optional<int> windingRightOf(const CurveTree &tree, const Piece &piece, int attempt) const;
    bool calibrated(const CurveTree &tree);

    // The clipping of each side's curves (bufferclipping.cpp).
    bool makeClippedCurves();
    void makeSideEnds(std::size_t sideCount);
    void startMerges();
    std::uint32_t root(std::uint32_t k);
    void mergePoints(std::uint32_t x, std::uint32_t y);
    [[nodiscard]] double cuspTurn(std::size_t in, std::size_t out) const;
    bool joinedVertices(std::size_t sideCount);
    void collapseClosedArcSides(std::size_t sideCount);
    bool madeSides(std::size_t sideCount);
    bool madeRoundJoins();
    void makeCaps();
    void noteCollapsedPoints(std::size_t sideCount);
    [[nodiscard]] bool touchesCollapsedPoint(std::size_t j, std::uint32_t p) const;
    [[nodiscard]] Box segmentBox(std::size_t i) const;
    [[nodiscard]] Xy at(const Curve &c, double t) const;
    [[nodiscard]] bool insideCapsule(std::size_t j, Xy p) const;
    void lineCoverage(const Curve &c, const Capsule &capsule) const;
    [[nodiscard]] static double positionOf(const Curve &c, Xy p);
    [[nodiscard]] static Xy pointAt(const Curve &c, double t);
    template <typename Add>
    static void meetCircle(const Curve &c, Xy centre, double radius, Add &&add);
    template <typename Add>
    static void meetLine(const Curve &c, Xy o, Xy u, Add &&add);
    void coverage(std::uint32_t k, std::size_t j, WorkVector<std::pair<double, Xy>> &cutsAlong) const;
    [[nodiscard]] bool wholeCovered(const Curve &c);
    void clip(const CurveTree &tree, std::uint32_t k);
    void findLooseEnds();
    bool matchedLooseEnds(double tolerance);
    bool matchedNearest(std::vector<bool> &taken);

    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    const Path &path;
    double d;
    Sides sides;
    int keptLevel;
    bool closed = false;
    PooledWorkArrays work;
    WorkVector<Capsule> &capsules = work.arrays.capsules;
    WorkVector<ArcPart> &arcs = work.arrays.arcs;               // the arcs' parts beyond their capsules
    WorkVector<Xy> &points = work.arrays.points;
    WorkVector<Curve> &curves = work.arrays.curves;
    std::uint32_t startCap = none, endCap = none; // the caps of an open path
    WorkVector<Box> &boxes = work.arrays.boxes;
    WorkVector<Joint> &joints = work.arrays.joints;             // 2 v on the right of vertex v, 2 v + 1 on its left
    WorkVector<double> &trimmed = work.arrays.trimmed;          // the length cut off each side at its ends
    WorkVector<std::uint32_t> &order = work.arrays.order;       // every cycle's curves in order, one cycle after another
    WorkVector<std::uint32_t> &chains = work.arrays.chains;     // the monotone chain of each entry of order
    WorkVector<std::uint32_t> &cycleStarts = work.arrays.cycleStarts; // where each cycle begins in order, and the end
    WorkVector<std::uint32_t> &next = work.arrays.next;         // the curve after each one in its cycle
    WorkVector<Cut> &cuts = work.arrays.cuts;                   // by curve, along it, after sortCuts
    WorkVector<std::uint32_t> &cutStarts = work.arrays.cutStarts; // each curve's cuts begin there
    WorkVector<int> &levelAtStart = work.arrays.levelAtStart;   // the level right of each curve's start, up to its cycle's offset
    WorkVector<int> &offsets = work.arrays.offsets;             // each cycle's level offset
    WorkVector<Piece> &kept = work.arrays.kept;
    WorkVector<std::uint32_t> &leaving = work.arrays.leaving;   // the kept piece leaving each point
    WorkVector<std::uint32_t> &loopPieces = work.arrays.loopPieces; // the kept pieces loop by loop, each loop in order
    WorkVector<std::uint32_t> &loopStarts = work.arrays.loopStarts; // where each loop begins in loopPieces, and the end
    WorkVector<Stretch> &covered = work.arrays.covered;            // what capsules cover of the curve being clipped
    WorkVector<std::array<std::uint32_t, 4>> &own = work.arrays.own; // each curve's segment, and those that do not clip it
    WorkVector<std::uint32_t> &looseEnds = work.arrays.looseEnds;  // kept pieces that end where no kept piece starts
    WorkVector<std::uint32_t> &looseStarts = work.arrays.looseStarts; // and those that start where none ends
    // The ends of each side (2 (s n + i) and 2 (s n + i) + 1) that lie on a point where an arc's
    // side collapsed, that point; else none.
    WorkVector<std::uint32_t> &collapsedAt = work.arrays.collapsedAt;
    // The points of collapsedAt, sorted, made when the loops' paths first ask (and `none`).
    mutable std::vector<std::uint32_t> collapsedPoints;
    // Whether the clipping moved a kept piece's start onto an end farther off than the
    // rounding (a glancing crossing), which may move the loops either way.
    bool endsMoved = false;
};

} // namespace vngeo::d2::Internal::buffers

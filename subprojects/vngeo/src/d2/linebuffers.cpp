// The boundary of the union of the capsules around the lines of a path.
//
// A point lies on that boundary when it is at the distance d from the path and no
// nearer. Seen from its nearest point of the path it lies on the line at the distance
// beside a segment, or on the circle about a vertex between the normals of the two
// segments that meet there: on the round join at the outer side of a turn, or on the cap
// at an open end. Joined in path order, those curves make closed raw offset cycles, one
// for each side of a closed path and one around an open path with its caps; at a turn
// towards a side, that side's cycle runs from one segment's line to the next through (a
// little behind) the vertex, along the two normals (legs that lie inside the union).
//
// Pushing the path out to its cycles (the distance growing from 0 to d) moves every
// point within the distance, and no other, across the moving curves at least once, and
// always from their right to their left. So the winding number of the cycles about a
// point is 0 exactly where no capsule holds it, and positive inside the union. The
// cycles are cut where they cross; along a cycle the winding number just right of it
// changes by one at each cut, by the sense in which the other curve passes there. A ray
// from one piece to infinity gives that piece's level, the cuts give every other's. The
// pieces whose right side lies at level 0 bound the union with the union on their left;
// they meet in pairs at the cuts and chain into loops by those shared points alone.
//
// A closed path that crosses itself nowhere needs only the cycle of one side: beyond it
// the winding number is the path's own there (0 outside it, -1 inside as that cycle runs),
// and only points within the distance on that side are swept. The offset's loops are then
// the pieces at that level. Curves that head into one quadrant make monotone chains,
// which cannot cross themselves, so only curves of different chains are compared.

#include "d2/linebuffers.hpp"

#include "d2/internal.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/pathoffset.hpp"

#include <vnstd/vnmeasure.hpp>
#include <vnstd/vnprocessmemory.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

namespace {

// The builder's work arrays: those of long paths in huge pages where the system gives them.
template <typename T>
using WorkVector = std::vector<T, vnstd::HugePageAllocator<T>>;

// Shorter segments are left to the union of the capsules.
constexpr double shortest = usualTolerance;
// The loop extraction snaps ends nearer than this to each other; kept pieces shorter than
// that collapse to a point as they would there.
constexpr double snapDistance = 1e-3;
// Relative rounding of positions on the curves: a crossing nearer than this (times the
// curve's scale) to a curve's end, or to another crossing on it, is one the chaining
// could not follow.
constexpr double rounding = 1e-9;
// A convex corner whose round join lies within this of the point halfway between the
// sides' ends joins the sides there, with no arc: along a finely divided curve the arcs
// would be most of the offset's pieces, and the boundary moves by less than a hundredth of
// what the loop extraction's merges of straight pieces move it.
constexpr double arcSagitta = 1e-6;
// How far behind a vertex, in distances, its legs meet.
constexpr double legDepth = 1.0 / 8;
// Consecutive curves of a cycle in a leaf of the curve tree.
constexpr std::size_t leafSize = 8;
// Rays tried at each of two places along a cycle for its level before the cycle counts as
// one that cannot be told.
constexpr int rayAttempts = 16;
// Relative rounding of coordinates, for telling whether segments of the path touch; and
// the coarser one of arcs, whose centres and radii are fitted.
constexpr double coordinateRounding = 1e-12;
constexpr double arcRounding = 1e-9;
// Relative rounding of the crossings that the clipping finds from both curves that meet
// there, to the scale of the coordinates.
constexpr double matchRounding = 1e-9;
// Crossings of a side's cycle per curve beyond which its loops are found by clipping: the
// cuts grow with the square of the segments that crowd within the distance.
constexpr std::size_t cutsPerCurve = 8;

struct Xy
{
    double x = 0, y = 0;
};

Xy operator+(Xy a, Xy b) { return {a.x + b.x, a.y + b.y}; }
Xy operator-(Xy a, Xy b) { return {a.x - b.x, a.y - b.y}; }
Xy operator*(double f, Xy a) { return {f * a.x, f * a.y}; }
double dot(Xy a, Xy b) { return a.x * b.x + a.y * b.y; }
double cross(Xy a, Xy b) { return a.x * b.y - a.y * b.x; }
// Lengths of the path's scale: overflow shows as an infinite length, which is refused.
double length(Xy a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Xy xy(Point2d p) { return {p.x(), p.y()}; }
Point2d point(Xy p) { return Point2d(p.x, p.y); }
// The direction turned a quarter counter-clockwise.
Xy leftOf(Xy v) { return {-v.y, v.x}; }

// A measure in [0, 4) that grows with the angle of v from +x counter-clockwise (a
// quarter turn for each unit): the order of points on a circle without trigonometry.
double pseudoAngle(Xy v)
{
    const double r = std::abs(v.x) + std::abs(v.y);
    if (v.y >= 0) {
        return v.x >= 0 ? v.y / r : 1 - v.x / r;
    }
    return v.x < 0 ? 2 - v.y / r : 3 + v.x / r;
}

// A difference of pseudo-angles taken into [0, 4).
double wrapped(double a)
{
    return a < 0 ? a + 4 : (a >= 4 ? a - 4 : a);
}

struct Box
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool overlap(const Box &a, const Box &b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

Box enclosing(const Box &a, const Box &b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whether the ray from o along v meets the box.
bool meets(const Box &box, Xy o, Xy v)
{
    double lo = 0, hi = std::numeric_limits<double>::infinity();
    for (const auto &[origin, direction, low, high] :
         {std::array{o.x, v.x, box.x0, box.x1}, std::array{o.y, v.y, box.y0, box.y1}}) {
        if (direction == 0) {
            if (origin < low || origin > high) {
                return false;
            }
            continue;
        }
        double a = (low - origin) / direction, b = (high - origin) / direction;
        if (a > b) {
            std::swap(a, b);
        }
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    return lo <= hi;
}

// No arc: the mark of a line's capsule.
constexpr std::uint32_t noArc = std::numeric_limits<std::uint32_t>::max();

// A segment of the path: where it starts, its unit direction there, its length, and for an
// arc (taken by the clipping alone) the index of the rest of it among the arcs.
struct Capsule
{
    Xy a, u;
    double length = 0;
    std::uint32_t arc = noArc;
};

// The rest of an arc of the path: its end, its direction there, its centre and radius,
// its sense, and the pseudo-angles of its points about the centre, counter-clockwise from
// `start` over `span`. Kept apart, so that the capsules of the many lines stay small.
struct ArcPart
{
    Xy b, uEnd;
    Xy centre;
    double radius = 0;
    double start = 0, span = 0;
    bool cw = false;
};

// A line of a cycle from s along the unit e for `length` (a side beside a segment, or a
// leg through a vertex at a turn towards its side), or an arc of the radius `length` about
// the centre s from the pseudo-angle e.x over e.y, counter-clockwise unless `cw`: a join
// (of radius d, counter-clockwise) or, in the clipping, the offset of an arc of the path.
struct Curve
{
    Xy s, e;
    double length = 0;
    std::uint32_t from = 0, to = 0; // end points
    std::uint32_t cycle = 0;
    bool arc = false;
    bool leg = false;
    bool cw = false;

    [[nodiscard]] Xy centre() const { return s; }
    [[nodiscard]] double radius() const { return length; }
    [[nodiscard]] double start() const { return e.x; }
    [[nodiscard]] double span() const { return e.y; }
};

// Where a curve is cut by another: the position along it (the length along a line, the
// pseudo-angle from an arc's start), the cut's point, and the change of the winding
// number right of the curve there.
struct Cut
{
    std::uint32_t curve = 0;
    std::uint32_t point = 0;
    double t = 0;
    int step = 0;
};

struct Piece
{
    std::uint32_t curve = 0;
    std::uint32_t from = 0, to = 0; // points
};

// A stretch of a curve between two positions along it (as Cut's t) and its end points.
struct Stretch
{
    double t0 = 0, t1 = 0;
    Xy p0, p1;
};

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
std::uint32_t quadrantOf(Xy v)
{
    return (v.x >= 0 ? 0u : 1u) | (v.y >= 0 ? 0u : 2u);
}

// In place of a quadrant: a curve that turns through an axis direction, a chain of its own.
constexpr std::uint32_t turning = 4;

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

// The curves at a joint: `count` curves from `first` in cycle order.
struct Joint
{
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The builder's work arrays, kept per thread between offsets so that a run of them
// reuses their memory instead of fresh pages from the system, up to a bound.
struct WorkArrays
{
    WorkVector<Capsule> capsules;
    WorkVector<ArcPart> arcs;
    WorkVector<Xy> points;
    WorkVector<Curve> curves;
    WorkVector<Box> boxes;
    WorkVector<Joint> joints;
    WorkVector<double> trimmed;
    WorkVector<std::uint32_t> cycleStarts, next, cutStarts, order, chains, leaving, loopPieces, loopStarts;
    WorkVector<Cut> cuts, sortedCuts;
    WorkVector<int> levelAtStart, offsets;
    WorkVector<Piece> kept;
    std::vector<Segment> chain; // a loop's pieces before their merge
    WorkVector<Stretch> covered;
    WorkVector<std::pair<double, Xy>> along; // where a curve meets a capsule's boundary
    WorkVector<std::array<std::uint32_t, 4>> own;
    WorkVector<std::uint32_t> looseEnds, looseStarts, collapsedAt;

    [[nodiscard]] std::size_t bytes() const
    {
        std::size_t total = 0;
        forEach(*this, [&total](const auto &v) { total += v.capacity() * sizeof(v[0]); });
        return total;
    }

    template <typename Self, typename Visit>
    static void forEach(Self &a, Visit &&visit)
    {
        visit(a.capsules), visit(a.arcs), visit(a.points), visit(a.curves), visit(a.boxes), visit(a.joints), visit(a.trimmed);
        visit(a.cycleStarts), visit(a.next), visit(a.cutStarts), visit(a.order), visit(a.chains);
        visit(a.leaving), visit(a.loopPieces), visit(a.loopStarts), visit(a.cuts), visit(a.sortedCuts);
        visit(a.levelAtStart), visit(a.offsets), visit(a.kept), visit(a.chain), visit(a.covered), visit(a.along), visit(a.own);
        visit(a.looseEnds), visit(a.looseStarts), visit(a.collapsedAt);
    }
};

// A thread keeps up to this much for its next use: the arrays of paths of some thousands
// of segments, whose repeats then take no fresh pages. Larger ones go back to the system
// when the offset ends, so that a long-lived process holds no more than this a thread
// after offsetting a long path.
constexpr std::size_t threadWorkBytes = 4 << 20;

// The work arrays for one user at a time: this thread's own, taken empty (with their
// capacity) and given back afterwards where they stay within the bound. A second user
// on the thread meanwhile starts with none.
class PooledWorkArrays
{
public:
    PooledWorkArrays()
    {
        std::swap(arrays, own());
        WorkArrays::forEach(arrays, [](auto &v) { v.clear(); });
    }
    ~PooledWorkArrays()
    {
        if (arrays.bytes() <= threadWorkBytes) {
            std::swap(arrays, own());
        }
    }
    PooledWorkArrays(const PooledWorkArrays &) = delete;
    PooledWorkArrays &operator=(const PooledWorkArrays &) = delete;

    // What the calling thread keeps between offsets.
    static std::size_t keptBytes() { return own().bytes(); }

    WorkArrays arrays;

private:
    static WorkArrays &own()
    {
        thread_local WorkArrays arrays;
        return arrays;
    }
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

    // Finds the loops; false where the path or its cycles meet in a way that cannot be
    // followed, which leaves the union to the capsules, or where the cycles cross more than
    // cutBudget times a curve (0: no bound).
    bool build(std::size_t cutBudget = 0)
    {
        if (!makeCapsules() || (sides != Sides::both && !closed) || !makeCurves()) {
            return false;
        }
        cycleOrder();
        monotoneChains();
        {
            const CurveTree tree(boxes, order, chains);
            // Beyond the budget the cuts would be most of the work: the clipping is left.
            const std::size_t budget = cutBudget == 0 ? std::numeric_limits<std::size_t>::max() : cutBudget * curves.size();
            const bool crossed = tree.overlappingPairs([this, budget](std::uint32_t a, std::uint32_t b) {
                return adjacent(a, b) || (crossings(a, b) && cuts.size() <= budget);
            });
            if (!crossed || !sortCuts() || !levelled() || !calibrated(tree)) {
                return false;
            }
        }
        for (std::uint32_t k = 0; k < curves.size(); ++k) {
            const Curve &c = curves[k];
            int level = levelAtStart[k] + offsets[c.cycle];
            std::uint32_t from = c.from;
            for (std::uint32_t j = cutStarts[k]; j <= cutStarts[k + 1]; ++j) {
                const std::uint32_t to = j < cutStarts[k + 1] ? cuts[j].point : c.to;
                if (level == keptLevel) {
                    if (c.leg) {
                        return false; // a leg lies inside the union
                    }
                    kept.push_back({k, from, to});
                }
                if (j < cutStarts[k + 1]) {
                    level += cuts[j].step;
                }
                from = to;
            }
        }
        return chained();
    }

    // The loops of the cycle of one side of a closed path that crosses itself nowhere, by
    // clipping instead of cutting the cycle where it crosses itself: that side's curves
    // (the lines at the distance beside the segments and the round joins at the turns
    // away from that side) lose every stretch that lies nearer than the distance to some
    // segment; what stays lies on the boundary of the union, and beside a simple path
    // that side's loops are made of it alone. A curve meets only the capsules that come
    // near it, and a curve in a bay narrower than the distance is mostly swallowed whole
    // by one of its neighbours along the path, which are tried first; the crossings of
    // the cycle, which grow with the square of the segments crowding within the distance
    // of each other, are never made. False where the stretches do not chain: an end that
    // meets no start, or more than one, within the rounding of the coordinates.
    bool buildClipped()
    {
        if (!makeCapsules(true) || (!closed && sides != Sides::both) || !makeClippedCurves()) {
            return false;
        }
        const std::size_t n = capsules.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Box box = segmentBox(i);
            boxes.push_back({box.x0 - d, box.y0 - d, box.x1 + d, box.y1 + d});
            order.push_back(static_cast<std::uint32_t>(i));
            chains.push_back(static_cast<std::uint32_t>(i));
        }
        double scale = d;
        for (const Xy &p : points) {
            scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
        }
        {
            const CurveTree tree(boxes, order, chains);
            for (std::uint32_t k = 0; k < curves.size(); ++k) {
                clip(tree, k);
            }
        }
        return matchedLooseEnds(matchRounding * scale) && chained();
    }

    [[nodiscard]] std::size_t loopCount() const { return loopStarts.empty() ? 0 : loopStarts.size() - 1; }

    // Twice the signed area of the loop, from its pieces (arcs included), or of the polygon
    // of their chords alone (`arcs` false): every arc adds to the chords' area.
    [[nodiscard]] double doubleArea(std::size_t loop, bool arcs = true) const
    {
        double area = 0;
        if (loopStarts[loop] == loopStarts[loop + 1]) {
            return area;
        }
        // About the loop's first point, so that the terms are of the loop's own size.
        const Xy first = points[kept[loopPieces[loopStarts[loop]]].from];
        const vnmeasure::Origin2 origin{first.x, first.y};
        for (std::uint32_t j = loopStarts[loop]; j < loopStarts[loop + 1]; ++j) {
            const Piece &p = kept[loopPieces[j]];
            const Xy a = points[p.from], b = points[p.to];
            area += origin.chord(a.x, a.y, b.x, b.y);
            if (arcs && curves[p.curve].arc) {
                // The circular segment between the chord and the arc, which bulges to the
                // chord's right (left for a clockwise arc).
                const Curve &curve = curves[p.curve];
                const Xy c = curve.centre();
                const double angle = curve.cw ? std::atan2(cross(b - c, a - c), dot(a - c, b - c))
                                              : std::atan2(cross(a - c, b - c), dot(a - c, b - c));
                const double sweep = angle < 0 ? angle + 2 * std::numbers::pi : angle;
                const double segment = curve.radius() * curve.radius() * (sweep - std::sin(sweep));
                area += curve.cw ? -segment : segment;
            }
        }
        return area;
    }

    // The loop from the lowest of its junctions (in the order of x, then y, where the loop
    // extraction's walk starts), its short pieces collapsed and its segments merged as the
    // loop extraction makes them; empty where fewer than two segments remain.
    // The pieces are gathered in the kept arrays: along a finely divided ring the merge
    // leaves a fraction of them, and a path that kept the room of all of them would take
    // fresh pages for it on every call and hold them for as long as the caller keeps it.
    [[nodiscard]] Path loopPath(std::size_t loop)
    {
        std::vector<Segment> &chain = work.arrays.chain;
        chain.clear();
        // Room for one more: a loop that is to start inside a segment gains its split.
        chain.reserve(loopStarts[loop + 1] - loopStarts[loop] + 1);
        for (std::uint32_t j = loopStarts[loop]; j < loopStarts[loop + 1]; ++j) {
            chain.push_back(segmentOf(kept[loopPieces[j]]));
        }
        Path merged = collapsedShortPieces(std::move(chain));
        if (merged.size() >= 2) {
            merged = mergeSegments(std::move(merged), usualTolerance);
        } else {
            merged.clear();
        }
        if (2 * merged.size() >= merged.capacity()) {
            return merged;
        }
        Path result(merged.begin(), merged.end());
        if (merged.capacity() > chain.capacity()) {
            chain = std::move(merged);
        }
        return result;
    }

private:
    // takeArcs: whether arcs are taken (by the clipping), else lines alone.
    bool makeCapsules(bool takeArcs = false)
    {
        if (path.empty()) {
            return false;
        }
        capsules.reserve(path.size());
        for (std::size_t i = 0; i < path.size(); ++i) {
            const Segment &s = path[i];
            if ((s.type != Segment::Type::line && !(takeArcs && isArc(s))) || (i > 0 && !(path[i - 1].to == s.from))) {
                return false;
            }
            Capsule &c = capsules.emplace_back();
            c.a = xy(s.from);
            if (isArc(s)) {
                // Arcs of a full turn, or too small to tell their ends apart, are refused.
                c.arc = static_cast<std::uint32_t>(arcs.size());
                ArcPart &arc = arcs.emplace_back();
                arc.b = xy(s.to);
                arc.cw = s.type == Segment::Type::arcCw;
                arc.centre = xy(s.center);
                arc.radius = s.radius;
                c.length = s.length;
                if (!(arc.radius >= shortest) || !(c.length >= shortest) || !std::isfinite(arc.radius) ||
                    within(s.from, s.to, shortest)) {
                    return false;
                }
                const Xy ra = (1 / arc.radius) * (c.a - arc.centre), rb = (1 / arc.radius) * (arc.b - arc.centre);
                c.u = arc.cw ? Xy{ra.y, -ra.x} : leftOf(ra);
                arc.uEnd = arc.cw ? Xy{rb.y, -rb.x} : leftOf(rb);
                const double pa = pseudoAngle(ra), pb = pseudoAngle(rb);
                arc.start = arc.cw ? pb : pa;
                arc.span = arc.cw ? wrapped(pa - pb) : wrapped(pb - pa);
                continue;
            }
            const Xy v = xy(s.to) - c.a;
            c.length = length(v);
            if (!(c.length >= shortest) || !std::isfinite(c.length)) {
                return false;
            }
            c.u = (1 / c.length) * v;
        }
        // The segments chain exactly, so the path is closed where its ends meet.
        closed = within(path.front().from, path.back().to, shortest);
        return !closed || path.back().to == path.front().from;
    }

    // The curves for the clipping: of one side of a closed path, or of both sides of any
    // path, with the caps of an open one (half circles about its ends, from the end of the
    // right side to the start of the left one, which runs against the path). Every side
    // whole (the line at the distance beside a line, the arc of the radius grown or shrunk
    // by the distance beside an arc), joined to the next at their middle where they nearly
    // meet or the round join would hardly leave its chord (as makeCurves joins them), else
    // by the round join where the path turns away from that side; where it turns towards
    // it the sides are left to clip each other. An arc whose radius would shrink to nothing
    // (within the snapping distance) has its side's ends joined at its centre, and one
    // whose radius would shrink below that has no side: every point of that side lies
    // nearer to some other point of the arc, so its neighbours' joins and sides are
    // clipped by its buffer, also where their ends were joined to its side's. Notes for
    // each curve its segment of the path and the segments whose buffers it is not clipped
    // by: its own, and at a vertex where the sides were joined the neighbour's; a join is
    // clipped by an arc beside it whose centre lies on that side, whose buffer may reach
    // over it. Both sides of a path are its whole buffer's boundary: every point at the
    // distance from the path and no nearer lies beside a segment, on a round join or on a
    // cap, so the clipped curves bound the union whether or not the path crosses itself.
    // False where the path turns towards a side at a corner beside an arc without a side
    // there, whose buffer is bounded there by the circle about the corner.
    bool makeClippedCurves()
    {
        const std::size_t n = capsules.size();
        const std::size_t sideCount = sides == Sides::both ? 2 : 1;
        // Side s is the right one where rightSide(s); its point, radius and kind indices
        // start at s times those of one side.
        const auto rightSide = [&](std::size_t s) { return sides == Sides::both ? s == 0 : sides == Sides::right; };
        points.reserve(2 * sideCount * n + 8);
        curves.reserve(2 * sideCount * n + 2);
        own.reserve(2 * sideCount * n + 2);
        // Each arc's radius on each side, and whether its centre lies there.
        WorkVector<double> &radii = trimmed; // free in the clipping
        radii.assign(sideCount * n, 0);
        WorkVector<int> &kinds = offsets; // free in the clipping
        kinds.assign(sideCount * n, plainSide);
        for (std::size_t s = 0; s < sideCount; ++s) {
            const bool right = rightSide(s);
            for (std::size_t i = 0; i < n; ++i) {
                const Capsule &c = capsules[i];
                const Xy b = endOf(c), na = leftOf(c.u), nb = leftOf(endDirection(c));
                // Points 2 (s n + i) and 2 (s n + i) + 1: where side i starts and ends as its
                // cycle runs.
                if (right) {
                    addPoint(c.a - d * na), addPoint(b - d * nb);
                } else {
                    addPoint(b + d * nb), addPoint(c.a + d * na);
                }
                if (c.arc != noArc) {
                    const ArcPart &arc = arcs[c.arc];
                    const bool towards = arc.cw == right;
                    double &radius = radii[s * n + i];
                    radius = towards ? arc.radius - d : arc.radius + d;
                    kinds[s * n + i] = !towards ? plainSide : radius > snapDistance ? concaveSide
                        : radius >= -snapDistance ? collapsedSide : vanishedSide;
                }
            }
        }
        // Points merged where sides are joined, each group into the mean of its own.
        WorkVector<std::uint32_t> &parent = loopPieces; // free until the chaining
        parent.resize(points.size());
        for (std::uint32_t k = 0; k < parent.size(); ++k) {
            parent[k] = k;
        }
        const auto root = [&](std::uint32_t k) {
            while (parent[k] != k) {
                k = parent[k] = parent[parent[k]];
            }
            return k;
        };
        const auto merge = [&](std::uint32_t x, std::uint32_t y) {
            x = root(x), y = root(y);
            if (x != y) {
                const std::uint32_t m = addPoint(0.5 * (points[x] + points[y]));
                parent.push_back(m);
                parent[x] = parent[y] = m;
            }
        };
        // The index of point `end` (0 or 1) of side i on side s.
        const auto sidePoint = [&](std::size_t s, std::size_t i, std::uint32_t end) {
            return static_cast<std::uint32_t>(2 * (s * n + i) + end);
        };
        for (std::size_t k = 0; k < sideCount * n; ++k) {
            if (kinds[k] == collapsedSide) {
                merge(static_cast<std::uint32_t>(2 * k), static_cast<std::uint32_t>(2 * k + 1));
            }
        }
        WorkVector<std::uint32_t> &joinedAt = next; // 1 where the sides meet at one point
        joinedAt.assign(sideCount * n, 0);
        WorkVector<std::uint32_t> &arcAt = cutStarts; // s n + v for the vertices with a round join
        arcAt.clear();
        for (std::size_t s = 0; s < sideCount; ++s) {
            const bool right = rightSide(s);
            for (std::size_t v = closed ? 0 : 1; v < n; ++v) {
                const std::size_t in = (v + n - 1) % n, out = v;
                const Xy ui = endDirection(capsules[in]), uo = capsules[out].u;
                const double turn = cross(ui, uo);
                if (dot(ui, uo) < 0 && std::abs(turn) < rounding) {
                    return false; // the path turns back on itself
                }
                // Right: from the end of the arriving segment's side to the start of the
                // leaving one's; left, against the path: from the end of the leaving one's
                // side to the start of the arriving one's.
                const std::uint32_t end = right ? sidePoint(s, in, 1) : sidePoint(s, out, 1);
                const std::uint32_t start = right ? sidePoint(s, out, 0) : sidePoint(s, in, 0);
                const Xy gap = points[root(end)] - points[root(start)];
                const bool rounds = (turn > 0) == right;
                if (dot(gap, gap) < snapDistance * snapDistance || (rounds && sagitta(dot(gap, gap)) < arcSagitta)) {
                    merge(end, start);
                    joinedAt[s * n + v] = 1;
                } else if (rounds) {
                    arcAt.push_back(static_cast<std::uint32_t>(s * n + v));
                } else if (kinds[s * n + in] == vanishedSide || kinds[s * n + out] == vanishedSide) {
                    // Beside an arc without a side there, the circle about the corner bounds
                    // the union, and no curve is made for it. (Beside a side collapsed to its
                    // centre the sides clip each other as elsewhere.)
                    return false;
                }
            }
        }
        // An arc's side whose ends the joins beside it brought together is one point, as
        // a side that shrinks to its centre is.
        for (std::size_t k = 0; k < sideCount * n; ++k) {
            const std::uint32_t from = root(static_cast<std::uint32_t>(2 * k)), to = root(static_cast<std::uint32_t>(2 * k + 1));
            if (capsules[k % n].arc != noArc && kinds[k] <= concaveSide &&
                within(point(points[from]), point(points[to]), usualTolerance)) {
                merge(from, to);
                kinds[k] = collapsedSide;
            }
        }
        // The sides in path order, each between its ends, then the round joins by vertex,
        // then the caps.
        for (std::size_t s = 0; s < sideCount; ++s) {
            const bool right = rightSide(s);
            for (std::size_t i = 0; i < n; ++i) {
                const Capsule &c = capsules[i];
                const std::size_t k = s * n + i;
                const std::uint32_t from = root(sidePoint(s, i, 0)), to = root(sidePoint(s, i, 1));
                if (kinds[k] == collapsedSide || kinds[k] == vanishedSide) {
                    continue;
                }
                if (c.arc != noArc) {
                    // Along the path on the right, against it on the left.
                    addArc(arcs[c.arc].centre, radii[k], arcs[c.arc].cw == right, from, to);
                    if (!(curves.back().span() > 0) || within(point(points[from]), point(points[to]), usualTolerance)) {
                        return false;
                    }
                } else {
                    setLine(curves.emplace_back(), from, to, false);
                    if (!(curves.back().length > 0)) {
                        return false;
                    }
                }
                const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
                own.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i),
                               joinedAt[k] != 0 && kinds[s * n + before] != vanishedSide ? static_cast<std::uint32_t>(before) : none,
                               joinedAt[s * n + after] != 0 && kinds[s * n + after] != vanishedSide ? static_cast<std::uint32_t>(after)
                                                                                                   : none});
            }
        }
        for (const std::uint32_t at : arcAt) {
            const std::size_t s = at / n;
            const auto v = static_cast<std::uint32_t>(at % n);
            const auto in = static_cast<std::uint32_t>((v + n - 1) % n);
            const bool right = rightSide(s);
            addArc(capsules[v].a, d, false, root(right ? sidePoint(s, in, 1) : sidePoint(s, v, 1)),
                   root(right ? sidePoint(s, v, 0) : sidePoint(s, in, 0)));
            if (curves.back().span() > 2) {
                return false; // more than a half turn: the sides' ends lie the other way round
            }
            own.push_back({v, kinds[s * n + in] == plainSide ? in : none, kinds[s * n + v] == plainSide ? v : none, none});
        }
        if (!closed && sideCount == 2) {
            // Counter-clockwise about each end, from the side that arrives there to the one
            // that leaves: at the path's end from the right side to the left, at its start
            // from the left side to the right. A cap lies at the distance from its segment's
            // end and no nearer to the segment, but beside an arc of a radius the distance
            // reaches (a side collapsed or vanished), which is nearer to the cap where that
            // side would end: there the segment's own buffer clips it.
            const auto capOwner = [&](std::uint32_t i) {
                const auto plain = [&](std::size_t k) { return kinds[k] == plainSide || kinds[k] == concaveSide; };
                return plain(i) && plain(n + i) ? i : none;
            };
            const auto last = static_cast<std::uint32_t>(n - 1);
            addArc(endOf(capsules[last]), d, false, root(sidePoint(0, last, 1)), root(sidePoint(1, last, 0)));
            own.push_back({last, capOwner(last), none, none});
            addArc(capsules[0].a, d, false, root(sidePoint(1, 0, 1)), root(sidePoint(0, 0, 0)));
            own.push_back({0, capOwner(0), none, none});
        }
        noteCollapsedPoints(sideCount, root);
        parent.clear();
        return true;
    }

    // Fills collapsedAt from the merged points (root gives a point's representative): the
    // side ends that lie where an arc's side collapsed.
    template <typename Root>
    void noteCollapsedPoints(std::size_t sideCount, Root &&root)
    {
        const std::size_t n = capsules.size();
        WorkVector<int> &kinds = offsets;
        collapsedAt.assign(2 * sideCount * n, none);
        for (std::size_t k = 0; k < sideCount * n; ++k) {
            if (kinds[k] == collapsedSide) {
                collapsedAt[2 * k] = root(static_cast<std::uint32_t>(2 * k));
            }
        }
        // Mark each collapsed point once, then every side end on one.
        WorkVector<std::uint32_t> &mark = looseEnds; // free until the matching
        mark.assign(points.size(), 0);
        for (std::size_t k = 0; k < sideCount * n; ++k) {
            if (collapsedAt[2 * k] != none) {
                mark[collapsedAt[2 * k]] = 1;
            }
        }
        for (std::size_t k = 0; k < 2 * sideCount * n; ++k) {
            const std::uint32_t at = root(static_cast<std::uint32_t>(k));
            collapsedAt[k] = mark[at] != 0 ? at : none;
        }
    }

    // Whether segment j touches the point p where an arc's side collapsed: its side on
    // either side of the path ends there, or it is that arc.
    [[nodiscard]] bool touchesCollapsedPoint(std::size_t j, std::uint32_t p) const
    {
        const std::size_t n = capsules.size();
        for (std::size_t k = j; 2 * k < collapsedAt.size(); k += n) {
            if (collapsedAt[2 * k] == p || collapsedAt[2 * k + 1] == p) {
                return true;
            }
        }
        return false;
    }

    // Where a segment of the path ends, and its direction there.
    [[nodiscard]] Xy endOf(const Capsule &c) const { return c.arc == noArc ? c.a + c.length * c.u : arcs[c.arc].b; }
    [[nodiscard]] Xy endDirection(const Capsule &c) const { return c.arc == noArc ? c.u : arcs[c.arc].uEnd; }

    // The kinds of an arc's side in the clipping: its radius grows or stays well above
    // nothing, it shrinks to within the snapping distance of nothing, or below that.
    static constexpr int plainSide = 0, concaveSide = 1, collapsedSide = 2, vanishedSide = 3;

    // The segment of the path that a curve of the clipping lies beside: a side's own, a
    // join's leaving one.
    [[nodiscard]] std::uint32_t homeSegment(std::uint32_t k) const { return own[k][0]; }

    // The box of segment i of the path.
    [[nodiscard]] Box segmentBox(std::size_t i) const
    {
        const Capsule &c = capsules[i];
        const Xy b = endOf(c);
        Box box{std::min(c.a.x, b.x), std::min(c.a.y, b.y), std::max(c.a.x, b.x), std::max(c.a.y, b.y)};
        if (c.arc != noArc) {
            const ArcPart &arc = arcs[c.arc];
            static constexpr std::array<Xy, 4> axes{Xy{1, 0}, Xy{0, 1}, Xy{-1, 0}, Xy{0, -1}};
            for (std::size_t k = 0; k < 4; ++k) {
                if (wrapped(static_cast<double>(k) - arc.start) <= arc.span) {
                    const Xy p = arc.centre + arc.radius * axes[k];
                    box = enclosing(box, {p.x, p.y, p.x, p.y});
                }
            }
        }
        return box;
    }

    // The point at the position along the curve.
    [[nodiscard]] Xy at(const Curve &c, double t) const
    {
        return c.s + t * c.e;
    }

    // Whether p lies nearer than the distance, beyond the rounding, to segment j.
    [[nodiscard]] bool insideCapsule(std::size_t j, Xy p) const
    {
        const Capsule &c = capsules[j];
        const double reach = d * (1 - rounding);
        if (c.arc != noArc) {
            // Beside the arc its circle is nearest, elsewhere an end.
            const ArcPart &arc = arcs[c.arc];
            const Xy v = p - arc.centre;
            const double rho = length(v);
            if (rho > 0 && wrapped(pseudoAngle(v) - arc.start) <= arc.span) {
                return std::abs(rho - arc.radius) < reach;
            }
            const Xy wa = p - c.a, wb = p - arc.b;
            return std::min(dot(wa, wa), dot(wb, wb)) < reach * reach;
        }
        const Xy w = p - c.a;
        const double t = std::clamp(dot(w, c.u), 0.0, c.length);
        const Xy off = w - t * c.u;
        return dot(off, off) < reach * reach;
    }

    // Appends to `covered` the stretch of the line curve c inside the capsule: a capsule is
    // convex, so the stretch is one, the hull of where the line runs inside the discs about
    // the segment's ends and inside the band beside the segment. Its ends are where the line
    // meets the capsule's boundary, as the curves there find them; a stretch that only
    // touches it has no length and is left to the clipping's margin.
    void lineCoverage(const Curve &c, const Capsule &capsule) const
    {
        const Xy b = capsule.a + capsule.length * capsule.u;
        const Xy w = c.s - capsule.a, normal = leftOf(capsule.u);
        // The stretch within the radius about the segment, as positions along the line.
        const auto stretch = [&](double radius) {
            double t0 = std::numeric_limits<double>::infinity(), t1 = -t0;
            const auto hull = [&](double lo, double hi) {
                if (lo < hi) {
                    t0 = std::min(t0, lo);
                    t1 = std::max(t1, hi);
                }
            };
            for (const Xy centre : {capsule.a, b}) {
                const Xy v = c.s - centre;
                const double half = dot(v, c.e);
                const double discriminant = half * half - (dot(v, v) - radius * radius);
                if (discriminant > 0) {
                    const double root = std::sqrt(discriminant);
                    hull(-half - root, -half + root);
                }
            }
            // The band: 0 < (p - a) . u < length and |(p - a) . normal| < radius along
            // p = s + t e.
            double lo = -std::numeric_limits<double>::infinity(), hi = -lo;
            const auto between = [&](double at, double rate, double low, double high) {
                if (std::abs(rate) < 1e-15) {
                    if (!(at > low && at < high)) {
                        hi = lo;
                    }
                    return;
                }
                const double x = (low - at) / rate, y = (high - at) / rate;
                lo = std::max(lo, std::min(x, y));
                hi = std::min(hi, std::max(x, y));
            };
            between(dot(w, capsule.u), dot(c.e, capsule.u), 0, capsule.length);
            between(dot(w, normal), dot(c.e, normal), -radius, radius);
            hull(lo, hi);
            return std::pair{std::max(t0, 0.0), std::min(t1, c.length)};
        };
        // Whether the line enters the capsule is told beyond the rounding, as insideCapsule
        // tells it: a line that touches the circle about an end would otherwise gain a
        // stretch of the square root of the rounding. Where it enters is told by the
        // distance itself.
        const auto [inner0, inner1] = stretch(d * (1 - rounding));
        if (!(inner0 < inner1)) {
            return;
        }
        const auto [t0, t1] = stretch(d);
        const Xy p0 = t0 <= 0 ? points[c.from] : at(c, t0), p1 = t1 >= c.length ? points[c.to] : at(c, t1);
        covered.push_back({t0, t1, p0, p1});
    }

    // The position along the curve of a point on it (or on an arc's circle): the length
    // along a line, the pseudo-angle from an arc's start in its sense.
    [[nodiscard]] static double positionOf(const Curve &c, Xy p)
    {
        if (!c.arc) {
            return dot(p - c.s, c.e);
        }
        const double a = pseudoAngle(p - c.centre());
        return c.cw ? wrapped(c.start() - a) : wrapped(a - c.start());
    }

    // The point at a position along the curve.
    [[nodiscard]] static Xy pointAt(const Curve &c, double t)
    {
        if (!c.arc) {
            return c.s + t * c.e;
        }
        // The direction of a pseudo-angle: on the square |x| + |y| = 1, then scaled.
        const double a = wrapped(c.cw ? c.start() - t : c.start() + t);
        const double q = std::floor(a), f = a - q;
        const Xy v = q < 1 ? Xy{1 - f, f} : q < 2 ? Xy{-f, 1 - f} : q < 3 ? Xy{f - 1, -f} : Xy{f, f - 1};
        return c.centre() + (c.radius() / length(v)) * v;
    }

    // Calls add(p) for the points where the curve's line or circle meets the circle.
    template <typename Add>
    static void meetCircle(const Curve &c, Xy centre, double radius, Add &&add)
    {
        if (!c.arc) {
            const Xy w = c.s - centre;
            const double half = dot(w, c.e);
            const double discriminant = half * half - (dot(w, w) - radius * radius);
            if (discriminant > 0) {
                const double root = std::sqrt(discriminant);
                add(c.s + (-half - root) * c.e);
                add(c.s + (-half + root) * c.e);
            }
            return;
        }
        const Xy w = centre - c.centre();
        const double distance = length(w);
        const double r = c.radius();
        if (distance >= r + radius || distance <= std::abs(r - radius) || distance < rounding * std::max(r, radius)) {
            return;
        }
        const double along = (distance * distance + r * r - radius * radius) / (2 * distance);
        const double h = std::sqrt(std::max(0.0, r * r - along * along));
        const Xy u = (1 / distance) * w;
        add(c.centre() + along * u + h * leftOf(u));
        add(c.centre() + along * u - h * leftOf(u));
    }

    // Calls add(p) for the points where the curve's line or circle meets the line through o
    // along the unit u.
    template <typename Add>
    static void meetLine(const Curve &c, Xy o, Xy u, Add &&add)
    {
        if (!c.arc) {
            const double denominator = cross(u, c.e);
            if (std::abs(denominator) > 1e-15) {
                add(c.s + (-cross(u, c.s - o) / denominator) * c.e);
            }
            return;
        }
        const Xy w = o - c.centre();
        const double half = dot(w, u);
        const double discriminant = half * half - (dot(w, w) - c.radius() * c.radius());
        if (discriminant > 0) {
            const double root = std::sqrt(discriminant);
            add(o + (-half - root) * u);
            add(o + (-half + root) * u);
        }
    }

    // Appends to `covered` the stretches of curve k inside the buffer of segment j: the
    // curve is cut where it meets the boundary of the buffer (the sides of a line's
    // capsule as lines, the circles about its ends; the circles of an arc's radius grown
    // and shrunk by the distance, and those about its ends), and each piece between cuts
    // lies inside or outside as its middle does.
    void coverage(std::uint32_t k, std::size_t j, WorkVector<std::pair<double, Xy>> &cutsAlong) const
    {
        const Curve &c = curves[k];
        const Capsule &capsule = capsules[j];
        cutsAlong.clear();
        if (!c.arc && capsule.arc == noArc) {
            lineCoverage(c, capsule);
            return;
        }
        const double end = c.arc ? c.span() : c.length;
        const auto add = [&](Xy p) {
            const double t = positionOf(c, p);
            if (t > 0 && t < end) {
                cutsAlong.emplace_back(t, p);
            }
        };
        if (capsule.arc != noArc) {
            const ArcPart &arc = arcs[capsule.arc];
            meetCircle(c, arc.centre, arc.radius + d, add);
            if (std::abs(arc.radius - d) > rounding * d) {
                meetCircle(c, arc.centre, std::abs(arc.radius - d), add);
            }
        } else {
            const Xy normal = leftOf(capsule.u);
            for (const double sideOf : {1.0, -1.0}) {
                meetLine(c, capsule.a + sideOf * d * normal, capsule.u, add);
            }
        }
        for (const Xy centre : {capsule.a, endOf(capsule)}) {
            meetCircle(c, centre, d, add);
        }
        std::sort(cutsAlong.begin(), cutsAlong.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        double t0 = 0;
        Xy p0 = points[c.from];
        for (std::size_t m = 0; m <= cutsAlong.size(); ++m) {
            const double t1 = m < cutsAlong.size() ? cutsAlong[m].first : end;
            const Xy p1 = m < cutsAlong.size() ? cutsAlong[m].second : points[c.to];
            if (t1 > t0 && insideCapsule(j, pointAt(c, 0.5 * (t0 + t1)))) {
                if (!covered.empty() && covered.back().t1 >= t0 && covered.back().t0 <= t0) {
                    if (t1 > covered.back().t1) {
                        covered.back().t1 = t1;
                        covered.back().p1 = p1;
                    }
                } else {
                    covered.push_back({t0, t1, p0, p1});
                }
            }
            t0 = t1;
            p0 = p1;
        }
    }

    // Whether the stretches in `covered` cover the whole curve; merges them in order.
    [[nodiscard]] bool wholeCovered(const Curve &c)
    {
        std::sort(covered.begin(), covered.end(), [](const Stretch &x, const Stretch &y) { return x.t0 < y.t0; });
        std::size_t merged = 0;
        for (std::size_t m = 0; m < covered.size(); ++m) {
            if (merged > 0 && covered[m].t0 <= covered[merged - 1].t1) {
                if (covered[m].t1 > covered[merged - 1].t1) {
                    covered[merged - 1].t1 = covered[m].t1;
                    covered[merged - 1].p1 = covered[m].p1;
                }
                continue;
            }
            covered[merged++] = covered[m];
        }
        covered.resize(merged);
        const double end = c.arc ? c.span() : c.length;
        return merged == 1 && covered[0].t0 <= 0 && covered[0].t1 >= end;
    }

    // Keeps what no capsule covers of curve k. A curve that ends where an arc's side
    // collapsed to its centre is not clipped by the segments that meet there: that arc's
    // buffer and its neighbours' reach over the curve's end only by the snapping of the
    // collapse, and their stretches there would leave slivers that no other curve ends.
    void clip(const CurveTree &tree, std::uint32_t k)
    {
        const Curve &c = curves[k];
        const std::size_t n = capsules.size();
        covered.clear();
        WorkVector<std::pair<double, Xy>> &cutsAlong = work.arrays.along;
        const auto skipped = [&](std::size_t j) {
            const auto &o = own[k];
            return j == o[1] || j == o[2] || j == o[3] || touchesCollapsedPoint(j, c.from) || touchesCollapsedPoint(j, c.to);
        };
        // Neighbours along the path first: they swallow most curves of a narrow bay.
        const std::size_t home = homeSegment(k);
        constexpr std::size_t nearby = 4;
        std::size_t count = 0, checkAt = 1;
        bool whole = false;
        const auto test = [&](std::size_t j) {
            coverage(k, j, cutsAlong);
            if (covered.size() > count) {
                count = covered.size();
                if (count >= checkAt) {
                    whole = wholeCovered(c);
                    count = covered.size();
                    checkAt = 2 * count;
                }
            }
            return !whole;
        };
        const Box box = boxOf(c);
        for (std::size_t step = 1; step <= nearby && 2 * step < n && !whole; ++step) {
            for (const std::size_t j : {(home + n - step) % n, (home + step) % n}) {
                if (!whole && !skipped(j) && overlap(boxes[j], box)) {
                    test(j);
                }
            }
        }
        const auto farther = [&](std::size_t j) {
            const std::size_t apart = std::min((j + n - home) % n, (home + n - j) % n);
            return apart > nearby || 2 * apart >= n;
        };
        if (!whole) {
            tree.inBox(box, [&](std::uint32_t j) { return skipped(j) || !farther(j) || test(j); });
        }
        if (!whole) {
            whole = wholeCovered(c);
        }
        if (whole) {
            return;
        }
        // The stretches between the covered ones, shorter ones than the rounding left out.
        const double end = c.arc ? c.span() : c.length;
        const double margin = rounding * (c.arc ? 1.0 : c.length + d);
        double t = 0;
        std::uint32_t from = c.from;
        const auto keep = [&](std::uint32_t to) { kept.push_back({k, from, to}); };
        for (const Stretch &s : covered) {
            if (s.t1 - s.t0 < margin) {
                continue;
            }
            if (s.t0 > t + margin || (t == 0 && s.t0 > 0)) {
                keep(s.t0 <= 0 ? c.from : addPoint(s.p0));
            }
            t = s.t1;
            // A stretch that reaches the end but for the rounding covers the rest.
            from = s.t1 >= end - margin ? c.to : addPoint(s.p1);
        }
        if (t < end - margin) {
            keep(c.to);
        }
    }

    // The kept pieces that end where no kept piece starts (loose ends) and those that start
    // where none ends (loose starts): where a curve enters or leaves a capsule, and the
    // shared end of two curves that only one of them keeps.
    void findLooseEnds()
    {
        WorkVector<std::uint32_t> &departing = cycleStarts, &arriving = chains; // free in the clipping
        departing.assign(points.size(), 0);
        arriving.assign(points.size(), 0);
        for (const Piece &p : kept) {
            ++departing[p.from];
            ++arriving[p.to];
        }
        looseEnds.clear();
        looseStarts.clear();
        for (std::uint32_t k = 0; k < kept.size(); ++k) {
            if (departing[kept[k].to] == 0) {
                looseEnds.push_back(k);
            }
            if (arriving[kept[k].from] == 0) {
                looseStarts.push_back(k);
            }
        }
    }

    // Joins each loose end to the one loose start within the tolerance of it: the same
    // crossing found from both curves. Curves that cross at a tiny angle (the sides beside
    // a spike narrower than twice the distance), or one whose end moved where the sides
    // beside a corner were joined, place it apart along each other by far more than the
    // rounding: an end with no start within the tolerance takes the one start within the
    // snapping distance, within which the loops' short pieces merge anyway. Ends left over
    // lie where a side's end, moved by up to the snapping distance where it was joined or
    // collapsed, nearly touches another curve: whether it lies inside that curve's capsule
    // turns on the move, and the crossing seen from one curve lies up to flatReach along
    // from where the other ends. Each takes the nearest start left within that reach where
    // that start has it as its nearest end too. False where an end has none, or several
    // within the tolerance.
    bool matchedLooseEnds(double tolerance)
    {
        findLooseEnds();
        const double reach = std::max(tolerance, snapDistance);
        if (looseEnds.size() != looseStarts.size()) {
            return false;
        }
        const auto startAt = [&](std::uint32_t s) { return points[kept[s].from]; };
        const auto endAt = [&](std::uint32_t e) { return points[kept[e].to]; };
        std::sort(looseStarts.begin(), looseStarts.end(), [&](std::uint32_t x, std::uint32_t y) { return startAt(x).x < startAt(y).x; });
        std::vector<bool> taken(looseStarts.size(), false);
        WorkVector<std::uint32_t> &unmatched = order; // free in the clipping once the tree is gone
        unmatched.clear();
        for (const std::uint32_t e : looseEnds) {
            const Xy p = endAt(e);
            auto it = std::lower_bound(looseStarts.begin(), looseStarts.end(), p.x - reach,
                                       [&](std::uint32_t s, double x) { return startAt(s).x < x; });
            // The one start within the tolerance, else the one within the reach.
            std::optional<std::size_t> found, glancing;
            std::size_t withinReach = 0;
            for (; it != looseStarts.end() && startAt(*it).x <= p.x + reach; ++it) {
                const Xy q = startAt(*it);
                const double apart = std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
                const auto k = static_cast<std::size_t>(it - looseStarts.begin());
                if (apart <= tolerance) {
                    if (found) {
                        return false;
                    }
                    found = k;
                }
                if (apart <= reach) {
                    ++withinReach;
                    glancing = k;
                }
            }
            if (!found && withinReach == 1) {
                found = glancing;
            }
            if (!found) {
                unmatched.push_back(e);
                continue;
            }
            if (taken[*found]) {
                return false;
            }
            taken[*found] = true;
            kept[looseStarts[*found]].from = kept[e].to;
        }
        return unmatched.empty() || matchedNearest(taken);
    }

    // How far apart the crossing of a curve with a capsule that it nearly touches, seen from
    // either side, may lie: where an end moved by up to the snapping distance sits beside a
    // circle of radius d, sqrt(2 snapDistance d) along it, and the move itself.
    [[nodiscard]] double flatReach() const { return std::sqrt(2 * snapDistance * d) + snapDistance; }

    // The unmatched loose ends (in `order`) and the loose starts not taken, joined as mutual
    // nearest within flatReach; false where one has no such partner.
    bool matchedNearest(std::vector<bool> &taken)
    {
        WorkVector<std::uint32_t> &ends = order;
        const double reach = flatReach();
        const auto startAt = [&](std::uint32_t s) { return points[kept[s].from]; };
        const auto endAt = [&](std::uint32_t e) { return points[kept[e].to]; };
        std::sort(ends.begin(), ends.end(), [&](std::uint32_t x, std::uint32_t y) { return endAt(x).x < endAt(y).x; });
        std::vector<bool> joined(ends.size(), false);
        // The nearest entry within the reach of p among the x-sorted, not yet used ones.
        const auto nearest = [&](const auto &sorted, const std::vector<bool> &used, auto &&at, Xy p) {
            std::optional<std::size_t> best;
            double bestDistance = reach;
            auto it = std::lower_bound(sorted.begin(), sorted.end(), p.x - reach, [&](std::uint32_t k, double x) { return at(k).x < x; });
            for (; it != sorted.end() && at(*it).x <= p.x + reach; ++it) {
                const auto k = static_cast<std::size_t>(it - sorted.begin());
                const double apart = length(at(*it) - p);
                if (!used[k] && apart <= bestDistance) {
                    best = k;
                    bestDistance = apart;
                }
            }
            return best;
        };
        // Rounds of the pairs that are mutual nearest among those left, until none is left
        // or a round joins none.
        for (std::size_t left = ends.size(), before = 0; left > 0; ) {
            before = left;
            for (std::size_t m = 0; m < ends.size(); ++m) {
                if (joined[m]) {
                    continue;
                }
                const std::optional<std::size_t> s = nearest(looseStarts, taken, startAt, endAt(ends[m]));
                if (s && nearest(ends, joined, endAt, startAt(looseStarts[*s])) == m) {
                    taken[*s] = true;
                    joined[m] = true;
                    kept[looseStarts[*s]].from = kept[ends[m]].to;
                    --left;
                }
            }
            if (left == before) {
                return false;
            }
        }
        return true;
    }

    std::uint32_t addPoint(Xy p)
    {
        points.push_back(p);
        return static_cast<std::uint32_t>(points.size() - 1);
    }

    // Curves are written where they are kept: one made aside and copied in is read back
    // wider than its small fields were stored, which stalls the copy.
    //
    // Appends the arc about the centre counter-clockwise between two points at the
    // distance.
    std::uint32_t addArc(Xy centre, std::uint32_t from, std::uint32_t to)
    {
        return addArc(centre, d, false, from, to);
    }

    // Appends the arc of the radius about the centre between two points on its circle,
    // clockwise where cw.
    std::uint32_t addArc(Xy centre, double radius, bool cw, std::uint32_t from, std::uint32_t to)
    {
        const double start = pseudoAngle(points[from] - centre);
        const double finish = pseudoAngle(points[to] - centre);
        const double span = cw ? wrapped(start - finish) : wrapped(finish - start);
        Curve &c = curves.emplace_back();
        c.arc = true;
        c.cw = cw;
        c.length = radius;
        c.s = centre;
        c.e = {start, span};
        c.from = from;
        c.to = to;
        return static_cast<std::uint32_t>(curves.size() - 1);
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

    // Sides first (2 i the right side of segment i along it, 2 i + 1 its left side against
    // it; or i the one side), then the joins and caps by vertex with the legs among them.
    // The right cycle runs along the right sides in path order, the left cycle along the
    // left sides against it; an open path has one cycle of both and its caps.
    bool makeCurves()
    {
        const std::size_t n = capsules.size();
        const std::size_t vertexCount = closed ? n : n + 1;
        const std::size_t sideCount = sides == Sides::both ? 2 * n : n;
        curves.reserve(sideCount + 2 * vertexCount);
        points.reserve(5 * n + 8);
        for (std::size_t i = 0; i < n; ++i) {
            const Capsule &c = capsules[i];
            const Xy b = xy(path[i].to), n = leftOf(c.u);
            if (builds(true)) {
                Curve &right = curves.emplace_back();
                right.from = addPoint(c.a - d * n);
                right.to = addPoint(b - d * n);
            }
            if (builds(false)) {
                Curve &left = curves.emplace_back();
                left.from = addPoint(b + d * n);
                left.to = addPoint(c.a + d * n);
            }
        }
        if (!closed) {
            // About the path's start from the left side to the right one.
            startCap = addArc(capsules.front().a, curves[side(0, false)].to, curves[side(0, true)].from);
        }
        // The joints at each inner vertex (every vertex of a closed path), between the
        // segment that arrives and the one that leaves: on each side an arc, two legs, or
        // nothing where the path goes on (nearly) straight or its arc would hardly leave the
        // chord. There the ends of the sides are one point, their middle, which is where the
        // loop extraction's snapping puts the nearest of them.
        joints.assign(2 * vertexCount, {none, 0});
        trimmed.assign(sideCount, 0);
        for (std::size_t v = closed ? 0 : 1; v < n; ++v) {
            const std::size_t in = (v + n - 1) % n, out = v;
            const Xy ui = capsules[in].u, uo = capsules[out].u;
            const double turn = cross(ui, uo);
            if (dot(ui, uo) < 0 && std::abs(turn) < rounding) {
                return false; // the path turns back on itself
            }
            const Xy vertex = capsules[out].a;
            for (const bool right : {true, false}) {
                if (!builds(right)) {
                    continue;
                }
                // Right: from the end of the arrivingSide segment's side to the start of the
                // leavingSide one's; left, against the path: from the leavingSide one's to the
                // arrivingSide one's.
                const std::uint32_t arrivingSide = right ? side(in, true) : side(out, false);
                const std::uint32_t leavingSide = right ? side(out, true) : side(in, false);
                const std::uint32_t end = curves[arrivingSide].to, start = curves[leavingSide].from;
                Joint &joint = joints[2 * v + (right ? 0 : 1)];
                const Xy gap = points[end] - points[start];
                // A turn to the left rounds the right side, a turn to the right the left one.
                const bool rounds = (turn > 0) == right;
                if (dot(gap, gap) < snapDistance * snapDistance || (rounds && sagitta(dot(gap, gap)) < arcSagitta)) {
                    curves[arrivingSide].to = curves[leavingSide].from = addPoint(0.5 * (points[end] + points[start]));
                    continue;
                }
                if (rounds) {
                    joint = {addArc(vertex, end, start), 1};
                    continue;
                }
                // On the inner side of a turn by the angle a the sides cross d tan(a / 2)
                // before their ends. Where both segments are at least d max(tan(a / 2),
                // sin a) long, the corner between that crossing, the ends and the vertex
                // lies beside both of them, so every point of it is swept twice: the sides
                // end at the crossing, and dropping that corner's loop leaves its points
                // inside the union all the same.
                const double sine = std::abs(turn);
                const double back = d * sine / (1 + dot(ui, uo));
                const double reach = std::max(d * sine, back);
                const double shorter = std::min(capsules[in].length, capsules[out].length);
                const double margin = rounding * (shorter + d);
                if (shorter >= reach && trimmed[arrivingSide] + back < capsules[right ? in : out].length - margin &&
                    trimmed[leavingSide] + back < capsules[right ? out : in].length - margin) {
                    const Xy e = right ? ui : Xy{-uo.x, -uo.y};
                    curves[arrivingSide].to = curves[leavingSide].from = addPoint(points[end] - back * e);
                    trimmed[arrivingSide] += back;
                    trimmed[leavingSide] += back;
                    continue;
                }
                // Two legs from the end of one side to the start of the other, through a
                // point a little behind the vertex (on the far side of the path), so that
                // they pass the path's own vertices only where it comes that near. Pushed
                // out with the distance they sweep only their thin triangles at the vertex,
                // from right to left, inside the union.
                const Xy bisector = (points[end] - vertex) + (points[start] - vertex);
                const Xy behind = vertex - (legDepth * d / length(bisector)) * bisector;
                const std::uint32_t through = addPoint(behind);
                joint = {addLine(end, through, true), 2};
                addLine(through, start, true);
            }
        }
        if (!closed) {
            // About the path's end from the right side to the left one.
            endCap = addArc(xy(path.back().to), curves[side(n - 1, true)].to, curves[side(n - 1, false)].from);
        }
        // Each side runs between its ends, moved where they were snapped or cut; side k
        // keeps the points 2 k and 2 k + 1 it was made with, and its segment's direction and
        // length, where neither was.
        for (std::size_t k = 0; k < sideCount; ++k) {
            Curve &c = curves[k];
            if (c.from == 2 * k && c.to == 2 * k + 1) {
                const Capsule &segment = capsules[sides == Sides::both ? k / 2 : k];
                const bool right = sides == Sides::both ? k % 2 == 0 : sides == Sides::right;
                c.s = points[c.from];
                c.e = right ? segment.u : Xy{-segment.u.x, -segment.u.y};
                c.length = segment.length;
                continue;
            }
            setLine(c, c.from, c.to, false);
            if (!(c.length > 0)) {
                return false;
            }
        }
        boxes.reserve(curves.size());
        for (const Curve &c : curves) {
            boxes.push_back(boxOf(c));
        }
        return true;
    }

    [[nodiscard]] Box boxOf(const Curve &c) const
    {
        const Xy a = points[c.from], b = points[c.to];
        Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (c.arc) {
            // The extreme points of the circle in the axis directions that the arc passes.
            static constexpr std::array<Xy, 4> axes{Xy{1, 0}, Xy{0, 1}, Xy{-1, 0}, Xy{0, -1}};
            for (std::size_t k = 0; k < 4; ++k) {
                const double from = c.cw ? wrapped(c.start() - c.span()) : c.start();
                if (wrapped(static_cast<double>(k) - from) <= c.span()) {
                    const Xy p = c.centre() + c.radius() * axes[k];
                    box = enclosing(box, {p.x, p.y, p.x, p.y});
                }
            }
        }
        return box;
    }

    // The curves of every cycle in order; notes each curve's cycle and successor.
    void cycleOrder()
    {
        const std::size_t n = capsules.size();
        order.reserve(curves.size());
        const auto addJoint = [&](std::size_t v, bool right) {
            const Joint &joint = joints[2 * v + (right ? 0 : 1)];
            for (std::uint32_t k = 0; k < joint.count; ++k) {
                order.push_back(joint.first + k);
            }
        };
        cycleStarts.push_back(0);
        if (builds(true)) {
            // Side 0, the joint at vertex 1, side 1, ...
            for (std::size_t i = 0; i < n; ++i) {
                order.push_back(side(i, true));
                if (i + 1 < n || closed) {
                    addJoint((i + 1) % n, true);
                }
            }
            if (!closed) {
                order.push_back(endCap);
            } else if (builds(false)) {
                cycleStarts.push_back(static_cast<std::uint32_t>(order.size()));
            }
        }
        if (builds(false)) {
            // Side n - 1 against the path, the joint at vertex n - 1, ...
            for (std::size_t i = n; i-- > 0;) {
                order.push_back(side(i, false));
                if (i > 0 || closed) {
                    addJoint(i, false);
                }
            }
            if (!closed) {
                order.push_back(startCap);
            }
        }
        cycleStarts.push_back(static_cast<std::uint32_t>(order.size()));
        next.assign(curves.size(), none);
        for (std::size_t c = 0; c + 1 < cycleStarts.size(); ++c) {
            for (std::uint32_t k = cycleStarts[c]; k < cycleStarts[c + 1]; ++k) {
                next[order[k]] = order[k + 1 < cycleStarts[c + 1] ? k + 1 : cycleStarts[c]];
                curves[order[k]].cycle = static_cast<std::uint32_t>(c);
            }
        }
    }

    // The monotone chains of the cycles in that order.
    void monotoneChains()
    {
        ChainNumbers numbers(chains);
        chains.reserve(order.size());
        std::size_t cycle = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const bool startsAnew = k == cycleStarts[cycle];
            if (k + 1 == cycleStarts[cycle + 1]) {
                ++cycle;
            }
            const Curve &c = curves[order[k]];
            if (!c.arc) {
                numbers.add(quadrantOf(c.e), startsAnew);
                continue;
            }
            bool turnsThroughAxis = false;
            for (int axis = 0; axis < 4; ++axis) {
                const double at = wrapped(axis - c.start());
                turnsThroughAxis = turnsThroughAxis || (at > 0 && at < c.span());
            }
            const Xy middle = (points[c.from] - c.centre()) + (points[c.to] - c.centre());
            numbers.add(turnsThroughAxis ? turning : quadrantOf(leftOf(middle)), startsAnew);
        }
    }

    // Curves that follow each other in a cycle meet at their shared end and nowhere else.
    [[nodiscard]] bool adjacent(std::uint32_t a, std::uint32_t b) const
    {
        return next[a] == b || next[b] == a;
    }

    enum class Place { outside, end, inside };

    [[nodiscard]] Place placeOnLine(const Curve &c, double t) const
    {
        const double margin = rounding * (c.length + d);
        if (t < -margin || t > c.length + margin) {
            return Place::outside;
        }
        return t <= margin || t >= c.length - margin ? Place::end : Place::inside;
    }

    // The place of a point of the arc's circle; t its position from the arc's start.
    [[nodiscard]] Place placeOnArc(const Curve &c, Xy p, double &t) const
    {
        const double margin = rounding * d;
        const Xy a = p - points[c.from], b = p - points[c.to];
        if (dot(a, a) < margin * margin || dot(b, b) < margin * margin) {
            return Place::end;
        }
        t = wrapped(pseudoAngle(p - c.centre()) - c.start());
        return t < c.span() ? Place::inside : Place::outside;
    }

    void cut(std::uint32_t a, double ta, std::uint32_t b, double tb, Xy p, int stepA)
    {
        const std::uint32_t id = addPoint(p);
        cuts.push_back({a, id, ta, stepA});
        cuts.push_back({b, id, tb, -stepA});
    }

    // Cuts both curves where they cross; false where they meet in a way the chaining
    // cannot follow (at an end, along a stretch, or arcs about one point).
    bool crossings(std::uint32_t a, std::uint32_t b)
    {
        const Curve &ca = curves[a];
        const Curve &cb = curves[b];
        if (!ca.arc && !cb.arc) {
            const double denominator = cross(ca.e, cb.e);
            const Xy w = cb.s - ca.s;
            if (std::abs(denominator) < 1e-12) {
                // Parallel: apart, or on one line (overlapping unless they only touch).
                if (std::abs(cross(ca.e, w)) > rounding * (d + length(w))) {
                    return true;
                }
                const double t0 = dot(w, ca.e);
                const double t1 = dot(cb.s + cb.length * cb.e - ca.s, ca.e);
                const double margin = rounding * (ca.length + d);
                return std::max(t0, t1) < -margin || std::min(t0, t1) > ca.length + margin;
            }
            const double ta = cross(w, cb.e) / denominator;
            const double tb = cross(w, ca.e) / denominator;
            const Place pa = placeOnLine(ca, ta), pb = placeOnLine(cb, tb);
            if (pa == Place::outside || pb == Place::outside) {
                return true;
            }
            if (pa == Place::end || pb == Place::end) {
                return false;
            }
            // b passing from the left of a to its right raises the level right of a.
            cut(a, ta, b, tb, ca.s + ta * ca.e, denominator > 0 ? -1 : 1);
            return true;
        }
        if (ca.arc && cb.arc) {
            const Xy w = cb.centre() - ca.centre();
            const double distance = length(w);
            if (distance < rounding * d) {
                return false; // two vertices at one point
            }
            if (distance >= 2 * d) {
                return true;
            }
            const double along = distance / 2;
            const double h = std::sqrt(std::max(0.0, d * d - along * along));
            const Xy u = (1 / distance) * w;
            // Left of the way from a's centre to b's, a leaves b's disc; right of it, it
            // enters.
            for (const double sideOf : {1.0, -1.0}) {
                const Xy p = ca.centre() + along * u + sideOf * h * leftOf(u);
                double ta = 0, tb = 0;
                const Place pa = placeOnArc(ca, p, ta), pb = placeOnArc(cb, p, tb);
                if (pa == Place::outside || pb == Place::outside) {
                    continue;
                }
                if (pa == Place::end || pb == Place::end) {
                    return false;
                }
                cut(a, ta, b, tb, p, sideOf > 0 ? -1 : 1);
            }
            return true;
        }
        // A line and an arc: the line enters the arc's disc first and leaves it after.
        const std::uint32_t lineIndex = ca.arc ? b : a;
        const std::uint32_t arcIndex = ca.arc ? a : b;
        const Curve &line = curves[lineIndex];
        const Curve &circle = curves[arcIndex];
        const Xy w = line.s - circle.centre();
        const double half = dot(w, line.e);
        const double discriminant = half * half - (dot(w, w) - d * d);
        if (discriminant <= 0) {
            return true; // apart, or touching without crossing
        }
        const double root = std::sqrt(discriminant);
        for (const double t : {-half - root, -half + root}) {
            const Place pl = placeOnLine(line, t);
            if (pl == Place::outside) {
                continue;
            }
            const Xy p = line.s + t * line.e;
            double ta = 0;
            const Place pa = placeOnArc(circle, p, ta);
            if (pa == Place::outside) {
                continue;
            }
            if (pl == Place::end || pa == Place::end) {
                return false;
            }
            cut(lineIndex, t, arcIndex, ta, p, t < -half ? 1 : -1);
        }
        return true;
    }

    // Orders the cuts of each curve along it (a counting sort by curve, then each curve's
    // few cuts); false where two cuts of a curve fall on one point.
    bool sortCuts()
    {
        cutStarts.assign(curves.size() + 1, 0);
        for (const Cut &c : cuts) {
            ++cutStarts[c.curve + 1];
        }
        for (std::size_t k = 1; k < cutStarts.size(); ++k) {
            cutStarts[k] += cutStarts[k - 1];
        }
        WorkVector<Cut> &sorted = work.arrays.sortedCuts;
        sorted.resize(cuts.size());
        WorkVector<std::uint32_t> &at = leaving; // free until the chaining
        at.assign(cutStarts.begin(), cutStarts.end() - 1);
        for (const Cut &c : cuts) {
            sorted[at[c.curve]++] = c;
        }
        std::swap(cuts, sorted);
        for (std::size_t k = 0; k < curves.size(); ++k) {
            const auto begin = cuts.begin() + cutStarts[k], end = cuts.begin() + cutStarts[k + 1];
            if (end - begin < 2) {
                continue;
            }
            std::sort(begin, end, [](const Cut &x, const Cut &y) { return x.t < y.t; });
            const double margin = rounding * (curves[k].arc ? d : curves[k].length + d);
            for (auto it = begin; it + 1 != end; ++it) {
                const Xy gap = points[(it + 1)->point] - points[it->point];
                if (dot(gap, gap) < margin * margin) {
                    return false;
                }
            }
        }
        return true;
    }

    // The level right of each curve's start, counted along its cycle from the cycle's
    // first curve; false where a cycle's steps do not come back to its start (a crossing
    // missed).
    bool levelled()
    {
        levelAtStart.assign(curves.size(), 0);
        for (std::size_t c = 0; c + 1 < cycleStarts.size(); ++c) {
            int level = 0;
            for (std::uint32_t k = cycleStarts[c]; k < cycleStarts[c + 1]; ++k) {
                const std::uint32_t curve = order[k];
                levelAtStart[curve] = level;
                for (std::uint32_t j = cutStarts[curve]; j < cutStarts[curve + 1]; ++j) {
                    level += cuts[j].step;
                }
            }
            if (level != 0) {
                return false;
            }
        }
        return true;
    }

    // The winding number of the cycles just right of the side piece, by a ray from a point
    // of it into its right side; absent where the ray passes too near an end of a curve or
    // grazes one. The attempt chooses the point and the ray's slant off the normal, both
    // away from the middle and the normal, which symmetric paths line up with corners.
    [[nodiscard]] std::optional<int> windingRightOf(const CurveTree &tree, const Piece &piece, int attempt) const
    {
        const Curve &sideCurve = curves[piece.curve];
        const double golden = 0.6180339887498949;
        const double along = 0.25 + 0.5 * std::fmod(0.3 + attempt * golden, 1.0);
        const double slant = 0.8 * (std::fmod(0.7 + attempt * (1 - golden) * 1.7, 1.0) - 0.5);
        const Xy o = points[piece.from] + along * (points[piece.to] - points[piece.from]);
        const Xy normal{sideCurve.e.y, -sideCurve.e.x};
        const Xy r = std::cos(slant) * normal + std::sin(slant) * sideCurve.e;
        const double near = rounding * d;
        int winding = 0;
        bool clear = true;
        tree.alongRay(o, r, [&](std::uint32_t k) {
            if (k == piece.curve) {
                return true;
            }
            const Curve &c = curves[k];
            if (!c.arc) {
                const double denominator = cross(r, c.e);
                const Xy w = c.s - o;
                if (std::abs(denominator) < 1e-9) {
                    clear = std::abs(cross(r, w)) > near + rounding * length(w);
                    return clear;
                }
                const double t = cross(w, c.e) / denominator;
                const double along = cross(w, r) / denominator;
                const Place place = placeOnLine(c, along);
                if (place == Place::outside || t < -near) {
                    return true;
                }
                if (place == Place::end || t <= near) {
                    clear = false;
                    return false;
                }
                winding += denominator > 0 ? 1 : -1;
                return true;
            }
            const Xy w = o - c.centre();
            const double half = dot(w, r);
            const double discriminant = half * half - (dot(w, w) - d * d);
            if (discriminant <= near * near) {
                clear = discriminant < -near * near;
                return clear;
            }
            const double root = std::sqrt(discriminant);
            for (const double t : {-half - root, -half + root}) {
                if (t < -near) {
                    continue;
                }
                double position = 0;
                const Place place = placeOnArc(c, o + t * r, position);
                if (place == Place::outside) {
                    continue;
                }
                if (place == Place::end || t <= near) {
                    clear = false;
                    return false;
                }
                // Where the ray enters the disc the arc passes from its left to its right.
                winding += t < -half ? -1 : 1;
            }
            return true;
        });
        if (!clear) {
            return std::nullopt;
        }
        return winding;
    }

    // The offset of each cycle's levels, from rays at two places along it that must agree.
    bool calibrated(const CurveTree &tree)
    {
        const std::size_t cycles = cycleStarts.size() - 1;
        offsets.assign(cycles, 0);
        for (std::size_t c = 0; c < cycles; ++c) {
            const std::uint32_t begin = cycleStarts[c], end = cycleStarts[c + 1];
            std::optional<int> found;
            int attempt = 0;
            for (const std::uint32_t first : {begin, begin + (end - begin) / 2}) {
                std::optional<int> offset;
                const int last = attempt + rayAttempts;
                for (std::uint32_t k = first; k < end && !offset && attempt < last; ++k) {
                    const std::uint32_t curve = order[k];
                    if (curves[curve].arc || curves[curve].leg) {
                        continue;
                    }
                    // The curve's pieces in turn, with their levels.
                    int level = levelAtStart[curve];
                    std::uint32_t from = curves[curve].from;
                    for (std::uint32_t j = cutStarts[curve]; j <= cutStarts[curve + 1] && !offset; ++j) {
                        const std::uint32_t to = j < cutStarts[curve + 1] ? cuts[j].point : curves[curve].to;
                        if (const auto winding = windingRightOf(tree, {curve, from, to}, attempt++)) {
                            offset = *winding - level;
                        } else if (j < cutStarts[curve + 1]) {
                            level += cuts[j].step;
                            from = to;
                        }
                    }
                }
                if (!offset || (found && *found != *offset)) {
                    return false;
                }
                found = offset;
            }
            offsets[c] = *found;
        }
        return true;
    }

    [[nodiscard]] Segment segmentOf(const Piece &p) const
    {
        const Point2d from = point(points[p.from]);
        const Point2d to = point(points[p.to]);
        if (!curves[p.curve].arc) {
            return Segment(from, to);
        }
        // The ends of an arc's pieces lie on its circle.
        const Curve &c = curves[p.curve];
        return arcOnCircle(from, to, point(c.centre()), c.radius(), c.cw ? Segment::Type::arcCw : Segment::Type::arcCcw);
    }

    // Chains the kept pieces (in the order of their curves) into loops, each from its
    // lowest junction; false where a point has two pieces leaving it or none.
    bool chained()
    {
        leaving.assign(points.size(), none);
        for (std::uint32_t k = 0; k < kept.size(); ++k) {
            std::uint32_t &slot = leaving[kept[k].from];
            if (slot != none) {
                return false;
            }
            slot = k;
        }
        std::vector<bool> used(kept.size(), false);
        loopPieces.reserve(kept.size());
        loopStarts.assign(1, 0);
        for (std::uint32_t first = 0; first < kept.size(); ++first) {
            if (used[first]) {
                continue;
            }
            const std::size_t begin = loopPieces.size();
            std::uint32_t k = first;
            do {
                if (used[k]) {
                    return false;
                }
                used[k] = true;
                loopPieces.push_back(k);
                k = leaving[kept[k].to];
                if (k == none) {
                    return false;
                }
            } while (k != first);
            const auto lower = [&](std::uint32_t x, std::uint32_t y) {
                const Xy &p = points[kept[x].from], &q = points[kept[y].from];
                return p.x < q.x || (p.x == q.x && p.y < q.y);
            };
            const auto loopBegin = loopPieces.begin() + static_cast<std::ptrdiff_t>(begin);
            std::rotate(loopBegin, std::min_element(loopBegin, loopPieces.end(), lower), loopPieces.end());
            loopStarts.push_back(static_cast<std::uint32_t>(loopPieces.size()));
        }
        return true;
    }

    // Runs of consecutive pieces shorter than the snapping distance become the mean of
    // their ends, as the loop extraction's snapping makes them.
    Path collapsedShortPieces(std::vector<Segment> &&chain) const
    {
        const std::size_t m = chain.size();
        const auto isShort = [&](std::size_t i) { return within(chain[i].from, chain[i].to, snapDistance); };
        std::size_t start = 0;
        while (start < m && isShort(start)) {
            ++start;
        }
        if (start == m) {
            return {};
        }
        if (std::none_of(chain.begin(), chain.end(), [&](const Segment &s) { return within(s.from, s.to, snapDistance); })) {
            return std::move(chain);
        }
        // Each long piece, its ends moved to the means of the short runs beside it.
        std::vector<Point2d> corner(m); // corner[i]: where piece i starts
        for (std::size_t k = 0; k < m;) {
            const std::size_t i = (start + k) % m;
            if (!isShort(i)) {
                corner[i] = chain[i].from;
                ++k;
                continue;
            }
            double x = 0, y = 0;
            std::size_t count = 0;
            std::size_t j = k;
            for (; j < m && isShort((start + j) % m); ++j) {
                const Segment &s = chain[(start + j) % m];
                x += s.from.x() + s.to.x();
                y += s.from.y() + s.to.y();
                count += 2;
            }
            corner[(start + j) % m] = Point2d(x / static_cast<double>(count), y / static_cast<double>(count));
            k = j + 1;
        }
        // A piece whose ends stay is kept as it is: only those beside a short run are made
        // again, so a few short pieces in a long loop cost no more than their neighbours.
        Path result;
        result.reserve(m);
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t i = (start + k) % m;
            if (isShort(i)) {
                continue;
            }
            std::size_t next = (i + 1) % m;
            while (isShort(next)) {
                next = (next + 1) % m;
            }
            const Segment &s = chain[i];
            const Point2d from = corner[i], to = corner[next];
            if (from == s.from && to == s.to) {
                result.push_back(s);
            } else {
                result.push_back(isArc(s) ? Segment(from, to, s.center, s.type) : Segment(from, to));
            }
        }
        return result;
    }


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
};

// Whether two segments of the path meet other than at the vertex that neighbours share;
// on doubt they do. Distances from the other's line within the rounding of the
// coordinates count as touching.
bool meet(const Segment &a, const Segment &b, bool neighbours)
{
    if (isArc(a) || isArc(b)) {
        // Within the rounding of the coordinates (the arcs' own, which is coarser); apart
        // from the shared vertex for neighbours.
        const double scale = std::max({std::abs(a.from.x()), std::abs(a.from.y()), std::abs(a.to.x()),
                                       std::abs(a.to.y()), std::abs(b.from.x()), std::abs(b.from.y()),
                                       std::abs(b.to.x()), std::abs(b.to.y()), 1.0});
        const double tolerance = arcRounding * scale;
        if (!neighbours) {
            return intersects(a, b, false, false, tolerance);
        }
        // Neighbours touch along a stretch about their shared vertex where they are tangent
        // there, as long as the tolerance lets a circle and its tangent stay that near.
        const Point2d vertex = a.to == b.from ? a.to : a.from;
        const double radius = std::max(isArc(a) ? a.radius : 0.0, isArc(b) ? b.radius : 0.0);
        const double reach = shortest + 4 * std::sqrt(radius * tolerance);
        const auto [first, second] = intersections(a, b, tolerance);
        return (first && !within(*first, vertex, reach)) || (second && !within(*second, vertex, reach));
    }
    const Xy p = xy(a.from), q = xy(a.to), r = xy(b.from), s = xy(b.to);
    const double scale = std::max({std::abs(p.x), std::abs(p.y), std::abs(q.x), std::abs(q.y), std::abs(r.x),
                                   std::abs(r.y), std::abs(s.x), std::abs(s.y), 1.0});
    const double margin = coordinateRounding * scale;
    const double la = length(q - p), lb = length(s - r);
    // The signed distances of b's ends from a's line and of a's ends from b's.
    const double r1 = cross(q - p, r - p) / la, s1 = cross(q - p, s - p) / la;
    const double p1 = cross(s - r, p - r) / lb, q1 = cross(s - r, q - r) / lb;
    if (neighbours) {
        // They share a vertex: they meet elsewhere only where they fold onto one line.
        const bool aThenB = a.to == b.from;
        const double off = aThenB ? s1 : q1;
        return std::abs(off) <= margin && dot(q - p, s - r) < 0;
    }
    const auto apart = [margin](double x, double y) { return (x > margin && y > margin) || (x < -margin && y < -margin); };
    return !apart(r1, s1) && !apart(p1, q1);
}

// The signed area of a closed path of lines and arcs that chain exactly and cross or touch
// themselves nowhere; absent for any other path.
std::optional<double> simpleClosedArea(const Path &path)
{
    const std::size_t n = path.size();
    PooledWorkArrays work;
    WorkVector<Box> &boxes = work.arrays.boxes;
    WorkVector<std::uint32_t> &order = work.arrays.order;
    WorkVector<std::uint32_t> &chains = work.arrays.chains;
    boxes.reserve(n);
    order.reserve(n);
    chains.reserve(n);
    ChainNumbers numbers(chains);
    double twice = 0;
    // About the path's start, so that the terms are of the path's own size.
    const Point2d start = n > 0 ? path.front().from : Point2d(0, 0);
    const vnmeasure::Origin2 origin{start.x(), start.y()};
    for (std::size_t k = 0; k < n; ++k) {
        const Segment &s = path[k];
        if ((s.type != Segment::Type::line && !isArc(s)) || !(path[(k + 1) % n].from == s.to)) {
            return std::nullopt;
        }
        const Point2d a = s.from, b = s.to;
        twice += origin.chord(a.x(), a.y(), b.x(), b.y());
        order.push_back(static_cast<std::uint32_t>(k));
        if (isArc(s)) {
            // The circular segment beside the chord; an arc is a chain of its own.
            const double sweep = sweepAngle(s);
            twice += s.radius * s.radius * (sweep - std::sin(sweep));
            const auto box = boundingBox(s);
            boxes.push_back({box.lower.x(), box.lower.y(), box.upper.x(), box.upper.y()});
            numbers.add(turning, false);
            continue;
        }
        boxes.push_back({std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())});
        numbers.add(quadrantOf(xy(b) - xy(a)), false);
    }
    const CurveTree tree(boxes, order, chains);
    const bool simple = tree.overlappingPairs([&](std::uint32_t a, std::uint32_t b) {
        const bool neighbours = (a + 1) % n == b || (b + 1) % n == a;
        return !meet(path[a], path[b], neighbours);
    });
    if (!simple) {
        return std::nullopt;
    }
    return twice / 2;
}

// A polygon made of the path would keep its segments as they are: each starts where the
// one before ends, and none is degenerate (a line or an arc shorter than the polygon's
// coincidence distance).
bool polygonKeeps(const Path &loop)
{
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const Segment &s = loop[k];
        if (!(loop[(k + 1) % loop.size()].from == s.to) || within(s.from, s.to, 2 * usualTolerance) ||
            (isArc(s) && (s.length < 2 * usualTolerance || s.radius < 2 * usualTolerance))) {
            return false;
        }
    }
    return true;
}

// Lines whose samples lie at least this far apart keep all of them in a polygon: none
// coincides with another, so only those near the point need be made.
constexpr double plainlySampled = 1e-3;
// nearestSampleRanges counts samples whose squared distance lies below the least one
// plus this margin as nearest.
constexpr double nearestMargin = 1e-4;
// Near-ties with that bound are left to the samples themselves.
constexpr double nearestTie = 1e-9;
// Beyond this many segments near the point the samples are taken after all.
constexpr std::size_t nearestCandidateLimit = 256;

// A lower bound of the squared distance of the segment's points from p.
double squaredDistanceBound(const Segment &s, Point2d p)
{
    if (isArc(s)) {
        const double off = std::abs(std::sqrt(dist2(s.center, p)) - s.radius);
        return off * off;
    }
    const double gx = std::max({std::min(s.from.x(), s.to.x()) - p.x(), p.x() - std::max(s.from.x(), s.to.x()), 0.0});
    const double gy = std::max({std::min(s.from.y(), s.to.y()) - p.y(), p.y() - std::max(s.from.y(), s.to.y()), 0.0});
    return gx * gx + gy * gy;
}

bool lexicographicallyBefore(Point2d a, Point2d b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

} // namespace

bool startAtNearest(Path &loop, Point2d p)
{
    const std::size_t m = loop.size();
    if (m < 2) {
        return false;
    }
    // Segment starts are samples, or lie within the coincidence distance of one.
    double bound = std::numeric_limits<double>::infinity();
    for (const Segment &s : loop) {
        bound = std::min(bound, dist2(s.from, p));
    }
    bound = sq(std::sqrt(bound) + usualTolerance) + nearestMargin;
    std::vector<std::size_t> candidates;
    for (std::size_t k = 0; k < m; ++k) {
        if (squaredDistanceBound(loop[k], p) < bound) {
            if (candidates.size() == nearestCandidateLimit) {
                return false;
            }
            candidates.push_back(k);
        }
    }
    // The polygon samples each segment but one of a single sample without extent, which
    // it passes over; every segment's start opens its samples. A sample that coincides
    // with the one before, or with a following segment start, is merged away. The
    // starts, sorted, tell which points are starts.
    const auto passedOver = [](const Segment &s) {
        return (s.type == Segment::Type::undefined || sampleCount(s) == 2) && coincide(s.from, s.to);
    };
    std::vector<bool> sampled(m);
    bool anySampled = false;
    for (std::size_t k = 0; k < m; ++k) {
        sampled[k] = !passedOver(loop[k]);
        anySampled = anySampled || sampled[k];
    }
    if (!anySampled) {
        return false;
    }
    const auto nextSampled = [&](std::size_t k) {
        do {
            k = (k + 1) % m;
        } while (!sampled[k]);
        return k;
    };
    // Only the candidates' samples and the starts that follow them are looked up among the
    // starts, and a start equal to one of them lies as far from p. So the starts kept are
    // those no farther than the farthest point of a candidate, with a margin for the
    // rounding of samples: a few of a long loop, which sorting all of them would cost.
    double reach = 0;
    for (const std::size_t k : candidates) {
        if (!sampled[k]) {
            continue;
        }
        const Segment &s = loop[k];
        const double farthest = isArc(s) ? std::sqrt(dist2(s.center, p)) + s.radius
                                         : std::sqrt(std::max(dist2(s.from, p), dist2(s.to, p)));
        reach = std::max({reach, farthest, std::sqrt(dist2(loop[nextSampled(k)].from, p))});
    }
    const double keptSquared = sq(reach + usualTolerance);
    std::vector<Point2d> starts;
    for (std::size_t k = 0; k < m; ++k) {
        if (sampled[k] && dist2(loop[k].from, p) <= keptSquared) {
            starts.push_back(loop[k].from);
        }
    }
    std::sort(starts.begin(), starts.end(), lexicographicallyBefore);
    const auto startCount = [&](Point2d q) {
        const auto [lo, hi] = std::equal_range(starts.begin(), starts.end(), q, lexicographicallyBefore);
        return hi - lo;
    };
    // The candidates' samples in loop order, and the least squared distance among them,
    // which is the least of all samples.
    struct Sample
    {
        std::size_t segment, index; // index among the segment's samples
        bool last; // the segment's last sample
        Point2d at;
        double squared;
    };
    std::vector<Sample> samples;
    std::vector<Point2d> discretized;
    double least = std::numeric_limits<double>::infinity();
    const auto add = [&](std::size_t k, std::size_t i, bool last, Point2d at) {
        const double squared = dist2(at, p);
        samples.push_back({k, i, last, at, squared});
        least = std::min(least, squared);
    };
    for (const std::size_t k : candidates) {
        const Segment &s = loop[k];
        if (!sampled[k]) {
            continue;
        }
        // A start met twice (a loop that touches itself there) is sampled where the
        // polygon first meets it, which these samples cannot tell.
        if (startCount(s.from) != 1) {
            return false;
        }
        const auto count = static_cast<std::size_t>(sampleCount(s)) - 1;
        const double steps = static_cast<double>(count);
        const double dx = s.to.x() - s.from.x(), dy = s.to.y() - s.from.y();
        const double l = std::sqrt(dx * dx + dy * dy);
        if (s.type == Segment::Type::line && l / steps >= plainlySampled) {
            // Of a line's samples only those within the bound can be nearest: the ones
            // whose distance along it from p's foot stays below what the bound leaves
            // beside the line. The rest, most of a long side, are not made.
            const double along = ((p.x() - s.from.x()) * dx + (p.y() - s.from.y()) * dy) / l;
            const double off = ((p.y() - s.from.y()) * dx - (p.x() - s.from.x()) * dy) / l;
            const double reach = std::sqrt(std::max(0.0, bound - off * off));
            const double step = l / steps;
            const double first = std::floor((along - reach) / step) - 1, last = std::ceil((along + reach) / step) + 1;
            const std::size_t from = first <= 0 ? 0 : static_cast<std::size_t>(std::min(first, steps));
            const std::size_t to = last >= steps - 1 ? count - 1 : static_cast<std::size_t>(std::max(last, 0.0));
            for (std::size_t i = from; i <= to && from < count; ++i) {
                const double f = static_cast<double>(i);
                add(k, i, i + 1 == count, i == 0 ? s.from : Point2d(s.from.x() + f * dx / steps, s.from.y() + f * dy / steps));
            }
            continue;
        }
        if (isArc(s) && s.length / steps >= plainlySampled && s.radius > 0) {
            // Of an arc's samples likewise only those within the bound: a sample at the angle
            // t from p's direction about the center lies sqrt(c^2 + r^2 - 2 c r cos t) from p,
            // c being p's distance from the center.
            const double c = std::sqrt(dist2(s.center, p)), r = s.radius;
            const double cosBound = c > 0 ? (c * c + r * r - bound) / (2 * c * r) : -2;
            if (cosBound > -1) {
                const Internal::ArcSweep sweep = Internal::arcSweep(s);
                const double half = cosBound >= 1 ? 0 : std::acos(cosBound);
                double toP = sweep.sense * (angleOf(p, s.center) - sweep.start);
                toP -= twoPi * std::floor(toP / twoPi);
                const double step = sweep.total / steps;
                // The window about p's direction, met at most three times on the turn that
                // the arc's angles cover; one sample more on each side, as for the line.
                std::size_t next = 0;
                for (const double turn : {-twoPi, 0.0, twoPi}) {
                    const double first = std::floor((toP + turn - half) / step) - 1;
                    const double last = std::ceil((toP + turn + half) / step) + 1;
                    if (last < 0 || first > steps - 1) {
                        continue;
                    }
                    std::size_t i = first <= 0 ? 0 : static_cast<std::size_t>(first);
                    const std::size_t to = last >= steps - 1 ? count - 1 : static_cast<std::size_t>(last);
                    for (i = std::max(i, next); i <= to; ++i) {
                        const Point2d q = i == 0 ? s.from : Internal::arcSamplePoint(s, sweep, static_cast<int>(i), steps);
                        // A sample on another segment's start would open that one's samples here.
                        if (i > 0 && startCount(q) != 0) {
                            return false;
                        }
                        add(k, i, i + 1 == count, q);
                    }
                    next = std::max(next, to + 1);
                }
                continue;
            }
        }
        // The segment's samples as the polygon keeps them.
        discretized.clear();
        appendDiscretized(s, discretized);
        const Point2d following = loop[nextSampled(k)].from;
        const std::size_t opened = samples.size();
        Point2d kept = s.from;
        for (std::size_t i = 0; i < discretized.size(); ++i) {
            const Point2d q = discretized[i];
            const Point2d next = i + 1 < discretized.size() ? discretized[i + 1] : following;
            if (i > 0) {
                // A sample on another segment's start would open that one's samples here.
                if (startCount(q) != 0) {
                    return false;
                }
                if (coincide(q, kept) || (coincide(q, next) && startCount(next) != 0)) {
                    continue;
                }
            }
            add(k, samples.size() - opened, false, q);
            kept = q;
        }
        samples.back().last = true;
    }
    if (samples.empty()) {
        return false;
    }
    // The nearest samples must make one run; it may wrap past the loop's last sample.
    const double threshold = least + nearestMargin;
    const std::size_t count = samples.size();
    std::vector<bool> near(count);
    for (std::size_t j = 0; j < count; ++j) {
        if (std::abs(samples[j].squared - threshold) < nearestTie) {
            return false;
        }
        near[j] = samples[j].squared < threshold;
    }
    // Whether sample j comes right after sample i in the loop.
    const auto follows = [&](std::size_t i, std::size_t j) {
        const Sample &a = samples[i], &b = samples[j];
        return (a.segment == b.segment && a.index + 1 == b.index) ||
            (a.last && nextSampled(a.segment) == b.segment && b.index == 0);
    };
    std::size_t runs = 0;
    std::optional<std::size_t> runEnd;
    for (std::size_t j = 0; j < count; ++j) {
        if (!near[j]) {
            continue;
        }
        const std::size_t before = (j + count - 1) % count, after = (j + 1) % count;
        if (!(near[before] && follows(before, j))) {
            ++runs;
        }
        if (!(near[after] && follows(j, after))) {
            runEnd = j;
        }
    }
    if (runs != 1 || !runEnd) {
        return false;
    }
    // The loop from that sample round to it, as a polygon's sub-path from a sample to
    // itself gives it: at a sample on the segment's start the loop turned to start
    // there, else the segment cut at the sample (whole on the side where the sample
    // coincides with its end).
    const Sample &e = samples[*runEnd];
    const Segment &s = loop[e.segment];
    const auto first = loop.begin() + static_cast<std::ptrdiff_t>(e.segment);
    const bool atStart = coincide(e.at, s.from), atEnd = coincide(e.at, s.to);
    if (atStart && !atEnd) {
        std::rotate(loop.begin(), first, loop.end());
        return true;
    }
    if (atStart) {
        return false;
    }
    const auto [before, after] = split(s, e.at);
    const Segment closing = atEnd ? s : before;
    *first = after;
    std::rotate(loop.begin(), first, loop.end());
    loop.push_back(closing);
    return true;
}

std::size_t keptWorkBytes()
{
    return PooledWorkArrays::keptBytes();
}

std::optional<std::vector<Polygon>> lineBufferLoops(const Path &path, double d)
{
    if (!(d > 0) || !std::isfinite(d)) {
        return std::nullopt;
    }
    const auto loopsOf = [](Builder &builder) {
        std::vector<Polygon> loops;
        for (std::size_t k = 0; k < builder.loopCount(); ++k) {
            // As the loop extraction makes its polygons: merged, then joined and cleaned.
            Polygon polygon(builder.loopPath(k));
            if (!polygon.path.empty() && polygon.orientation() != 0) {
                loops.push_back(std::move(polygon));
            }
        }
        return loops;
    };
    {
        Builder builder(path, d, Sides::both, 0);
        if (builder.build(cutsPerCurve)) {
            return loopsOf(builder);
        }
    }
    // Arcs, cycles crossing in ways the cutting cannot follow, and cycles crowded with
    // crossings (whose cuts would grow with the square of the segments within the distance
    // of each other) are left to the clipping of both sides.
    Builder clipped(path, d, Sides::both, 0);
    if (!clipped.buildClipped()) {
        return std::nullopt;
    }
    return loopsOf(clipped);
}

namespace {

// A closed path without the segments shorter than the builder takes (lines as unions of
// discs give them where two circles cross, fillets of corners that hardly turn): each such
// segment's end joins its start, and the next segment starts there (an arc refitted about
// its centre), which moves the path by less than 1e-4, well within the loop extraction's
// snapping. The path's start stays. Absent where no segment is that short.
std::optional<Path> withoutShortSegments(const Path &path)
{
    // An arc whose ends meet but that is long is a full circle.
    const auto isShort = [](const Segment &s) { return within(s.from, s.to, shortest) && !(isArc(s) && s.length >= shortest); };
    if (std::none_of(path.begin(), path.end(), isShort)) {
        return std::nullopt;
    }
    Path merged;
    merged.reserve(path.size());
    Point2d corner = path.front().from;
    for (const Segment &s : path) {
        if (within(corner, s.to, shortest) && !(isArc(s) && s.length >= shortest)) {
            continue;
        }
        merged.push_back(s.from == corner ? s : isArc(s) ? withStart(s, corner) : Segment(corner, s.to));
        corner = merged.back().to;
    }
    // The last corner is the start again, or one short of it.
    if (!merged.empty() && !(merged.back().to == path.front().from)) {
        if (merged.size() > 1 && within(merged.back().from, path.front().from, shortest)) {
            merged.pop_back();
        }
        const Segment &last = merged.back();
        merged.back() = isArc(last) ? reversed(Path{withStart(reversed(Path{last}).front(), path.front().from)}).front()
                                    : Segment(last.from, path.front().from);
    }
    return merged;
}

// The offset of a closed path from the loops of its side's cycle: outwards the outer loop,
// inwards the first hole; in the path's direction from the sample of loopSectionAlongPath.
std::optional<Path> sideLoop(Builder &builder, const Path &path, double d, bool right, bool outwards)
{
    // Outwards the outer loop, the one counter-clockwise loop, round the holes of bays
    // that the offset closes; inwards the first hole that its polygon keeps (one of an
    // area of 1e-4 or more).
    std::optional<std::size_t> chosen;
    double largest = 0;
    // One loop outwards whose chords already bound a positive area is the one.
    const bool single = outwards && builder.loopCount() == 1 && builder.doubleArea(0, false) > 0;
    if (single) {
        chosen = 0;
    }
    for (std::size_t k = 0; !single && k < builder.loopCount() && !(chosen && !outwards); ++k) {
        const double area = builder.doubleArea(k) / 2;
        if (outwards) {
            if (area > largest) {
                chosen = k;
                largest = area;
            }
        } else if (std::abs(area) < 2 * usualTolerance ? Polygon(builder.loopPath(k)).orientation() == -1 : area < 0) {
            chosen = k;
        }
    }
    if (!chosen) {
        return Path{};
    }
    Path loop = builder.loopPath(*chosen);
    if (loop.empty()) {
        return std::nullopt;
    }
    // A hole of the inner side's cycle lies inside the path, at the distance from it but
    // for the snapping of short pieces; only at distances near that is it asked.
    if (!outwards && d <= snapDistance + 2 * usualTolerance && !Polygon(path).contains(loop.back().to, usualTolerance)) {
        return Path{};
    }
    // The loops run with the union on their left: along the path on its right side,
    // against it on the left.
    if (!right) {
        loop = reversed(std::move(loop));
    }
    // A polygon of the loop would keep its segments; else it is made, as before.
    if (polygonKeeps(loop) && startAtNearest(loop, path.front().from)) {
        return loop;
    }
    return loopSectionAlongPath(path, Polygon(loop));
}

} // namespace

std::optional<Path> closedPathOffset(const Path &given, double distance)
{
    const double d = std::abs(distance);
    if (!(d > 0) || !std::isfinite(d) || given.size() < 3) {
        return std::nullopt;
    }
    // Segments read from drawings meet within the rounding of their fitted arcs: they are
    // made to chain exactly, which moves them by less than the smallest length.
    std::optional<Path> chained;
    for (std::size_t k = 0; k < given.size(); ++k) {
        const Point2d end = given[k].to, next = given[(k + 1) % given.size()].from;
        if (!(end == next)) {
            if (!within(end, next, shortest)) {
                return std::nullopt;
            }
            chained.emplace();
        }
    }
    if (chained) {
        chained = joined(given, true);
    }
    const Path &exact = chained ? *chained : given;
    std::optional<Path> merged = withoutShortSegments(exact);
    const Path &path = merged ? *merged : exact;
    if (path.size() < 3) {
        return std::nullopt;
    }
    // The orientation that the polygon of the path has: its segments are kept as they
    // are when they chain and none is shorter than the coincidence distance, which the
    // builder requires.
    const auto area = simpleClosedArea(path);
    if (!area || std::abs(*area) < usualTolerance) {
        return std::nullopt;
    }
    const int orientation = *area > 0 ? 1 : -1;
    // The offset lies on the right of a positive distance. The union's boundary there
    // bounds the region beyond that side: outside a counter-clockwise path (the union's
    // outer loop, and holes in bays that it closes) or inside a clockwise one (its holes).
    const bool right = distance > 0;
    const bool outwards = right == (orientation == 1);
    // As the side's cycle runs (along the path on its right, against it on its left) the
    // path winds -1 about the points inside it and 0 about those outside.
    const Sides side = right ? Sides::right : Sides::left;
    const int level = outwards ? 0 : -1;
    // Where the cycle crosses itself often (a bay crowded with segments nearer than the
    // distance to each other) or in a way it cannot follow, the clipping finds the loops;
    // it alone takes arcs.
    if (std::none_of(path.begin(), path.end(), [](const Segment &s) { return isArc(s); })) {
        Builder builder(path, d, side, level);
        if (builder.build(cutsPerCurve)) {
            return sideLoop(builder, path, d, right, outwards);
        }
    }
    Builder clipped(path, d, side, level);
    if (!clipped.buildClipped()) {
        return std::nullopt;
    }
    return sideLoop(clipped, path, d, right, outwards);
}

namespace {


// The point where the side of the segment touches the circle of radius d about its start
// (atStart) or its end, on the left (left) or the right; as lineBufferLoops computes it.
Xy touchPoint(const Segment &s, double d, bool atStart, bool left)
{
    const Xy a = xy(s.from), b = xy(s.to);
    Xy u;
    if (isArc(s)) {
        // The direction of the arc there, from its radius as the clipping's capsules take it.
        const Xy r = (1 / s.radius) * ((atStart ? a : b) - xy(s.center));
        u = s.type == Segment::Type::arcCw ? Xy{r.y, -r.x} : leftOf(r);
    } else {
        u = (1 / length(b - a)) * (b - a);
    }
    const Xy n = leftOf(u);
    return atStart ? (left ? a + d * n : a - d * n) : (left ? b + d * n : b - d * n);
}

// The index of the loop's arc about the point from `from` to `to`.
std::optional<std::size_t> capIndex(const Path &loop, Point2d centre, Xy from, Xy to)
{
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Segment &s = loop[i];
        if (s.type == Segment::Type::arcCcw && s.from == point(from) && s.to == point(to) && within(s.center, centre, 1e-9)) {
            return i;
        }
    }
    return std::nullopt;
}

// Whether the samples of the loop nearest to the path's end are exactly those of the cap
// and the points where the sides touch it: every other segment stays outside the margin,
// and so do the neighbours' samples after the touching points.
bool capAloneNearest(const Path &loop, std::size_t cap, Point2d end, double d)
{
    // The samples' nearness margin on squared distances (nearestIndexRanges), and some
    // room beyond it.
    const double threshold = d * d + 2e-4;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i == cap || i == (cap + 1) % n || i + 1 == cap || (cap == 0 && i + 1 == n)) {
            continue;
        }
        // A line's box, or an arc's circle, farther off settles it without measuring.
        const Segment &s = loop[i];
        if (s.type == Segment::Type::line) {
            const double gx = std::max({std::min(s.from.x(), s.to.x()) - end.x(), end.x() - std::max(s.from.x(), s.to.x()), 0.0});
            const double gy = std::max({std::min(s.from.y(), s.to.y()) - end.y(), end.y() - std::max(s.from.y(), s.to.y()), 0.0});
            if (gx * gx + gy * gy > threshold) {
                continue;
            }
        } else {
            const double off = std::abs(std::sqrt(dist2(s.center, end)) - s.radius);
            if (off * off > threshold) {
                continue;
            }
        }
        if (squaredDistance(s, end, 1e-9) <= threshold) {
            return false;
        }
    }
    const Segment &after = loop[(cap + 1) % n];
    const Segment &before = loop[(cap + n - 1) % n];
    const std::vector<Point2d> afterSamples = discretize(after);
    const std::vector<Point2d> beforeSamples = discretize(before);
    const Point2d nextAfter = afterSamples.size() > 1 ? afterSamples[1] : after.to;
    const Point2d lastBefore = beforeSamples.back();
    return dist2(nextAfter, end) > threshold && dist2(lastBefore, end) > threshold;
}

} // namespace

std::optional<Path> capToCapSection(const Path &path, const Polygon &loop, double distance)
{
    const double d = std::abs(distance);
    if (path.size() < 2 || isClosed(path, shortest) ||
        std::any_of(path.begin(), path.end(), [](const Segment &s) { return s.type != Segment::Type::line && !isArc(s); })) {
        return std::nullopt;
    }
    const Segment &first = path.front();
    const Segment &last = path.back();
    const auto startCap = capIndex(loop.path, first.from, touchPoint(first, d, true, true), touchPoint(first, d, true, false));
    const auto endCap = capIndex(loop.path, last.to, touchPoint(last, d, false, false), touchPoint(last, d, false, true));
    if (!startCap || !endCap || *startCap == *endCap || !capAloneNearest(loop.path, *startCap, first.from, d) ||
        !capAloneNearest(loop.path, *endCap, last.to, d)) {
        return std::nullopt;
    }
    // Right of the path (positive distance) the section runs with the loop from the start
    // cap to the end cap; left of it, from the end cap to the start cap, reversed.
    const std::size_t n = loop.path.size();
    const std::size_t from = distance > 0 ? *startCap : *endCap;
    const std::size_t to = distance > 0 ? *endCap : *startCap;
    Path section;
    for (std::size_t i = (from + 1) % n; i != to; i = (i + 1) % n) {
        section.push_back(loop.path[i]);
    }
    if (distance < 0) {
        section = reversed(std::move(section));
    }
    return section;
}

} // namespace vngeo::d2::Internal

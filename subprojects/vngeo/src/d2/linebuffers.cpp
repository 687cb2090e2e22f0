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

#include "d2/bufferbuilder.hpp"
#include "d2/internal.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/pathoffset.hpp"

#include "vnstd/vnmeasure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

namespace buffers {

// Finds the loops; false where the path or its cycles meet in a way that cannot be
// followed, which leaves the union to the capsules, or where the cycles cross more than
// cutBudget times a curve (0: no bound).
bool Builder::build(std::size_t cutBudget)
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

// Sides first (2 i the right side of segment i along it, 2 i + 1 its left side against
// it; or i the one side), then the joins and caps by vertex with the legs among them.
// The right cycle runs along the right sides in path order, the left cycle along the
// left sides against it; an open path has one cycle of both and its caps.
bool Builder::makeCurves()
{
    const std::size_t n = capsules.size();
    const std::size_t vertexCount = closed ? n : n + 1;
    const std::size_t sideCount = sides == Sides::both ? 2 * n : n;
    // A side for each segment and a join for each vertex on each side built, the caps; the
    // legs of a sharp inner corner between short segments, two curves in place of one, grow
    // the array where they are many. Room for two curves a vertex on one side left a
    // closed offset's arrays a fifth larger than they came to, and more pages to write.
    curves.reserve(sideCount + (sides == Sides::both ? 2 : 1) * vertexCount + 2);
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

// The curves of every cycle in order; notes each curve's cycle and successor.
void Builder::cycleOrder()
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
void Builder::monotoneChains()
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

Builder::Place Builder::placeOnLine(const Curve &c, double t) const
{
    const double margin = rounding * (c.length + d);
    if (t < -margin || t > c.length + margin) {
        return Place::outside;
    }
    return t <= margin || t >= c.length - margin ? Place::end : Place::inside;
}

// The place of a point of the arc's circle; t its position from the arc's start.
Builder::Place Builder::placeOnArc(const Curve &c, Xy p, double &t) const
{
    const double margin = rounding * d;
    const Xy a = p - points[c.from], b = p - points[c.to];
    if (dot(a, a) < margin * margin || dot(b, b) < margin * margin) {
        return Place::end;
    }
    t = wrapped(pseudoAngle(p - c.centre()) - c.start());
    return t < c.span() ? Place::inside : Place::outside;
}

void Builder::cut(std::uint32_t a, double ta, std::uint32_t b, double tb, Xy p, int stepA)
{
    const std::uint32_t id = addPoint(p);
    cuts.push_back({a, id, ta, stepA});
    cuts.push_back({b, id, tb, -stepA});
}

// Cuts both curves where they cross; false where they meet in a way the chaining
// cannot follow (at an end, along a stretch, or arcs about one point).
bool Builder::crossings(std::uint32_t a, std::uint32_t b)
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
bool Builder::sortCuts()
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
bool Builder::levelled()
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
std::optional<int> Builder::windingRightOf(const CurveTree &tree, const Piece &piece, int attempt) const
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
bool Builder::calibrated(const CurveTree &tree)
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

} // namespace buffers

using namespace buffers;

namespace {

// Whether two segments of the path meet other than at the vertex that neighbours share
// (both ends where they are all the path: a line and an arc, or two arcs, close a lens);
// on doubt they do. Distances from the other's line within the rounding of the
// coordinates count as touching.
bool meet(const Segment &a, const Segment &b, bool neighbours, bool bothEnds = false)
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
        const auto apart = [&](const std::optional<Point2d> &p) {
            return p && !within(*p, vertex, reach) && !(bothEnds && within(*p, a.to == b.from ? a.from : a.to, reach));
        };
        return apart(first) || apart(second);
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
        return !meet(path[a], path[b], neighbours, n == 2);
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

// A path without the segments shorter than the builder takes (lines as unions of discs
// give them where two circles cross, fillets of corners that hardly turn): each such
// segment's end joins its start, and the next segment starts there (an arc refitted about
// its centre), which moves the path by less than 1e-4, well within the loop extraction's
// snapping. The path's start stays, and so does an open path's end. Absent where no
// segment is that short, and for an open path shorter than that.
std::optional<Path> withoutShortSegments(const Path &path)
{
    // An arc whose ends meet but that is long is a full circle.
    const auto isShort = [](const Segment &s) { return within(s.from, s.to, shortest) && !(isArc(s) && s.length >= shortest); };
    if (std::none_of(path.begin(), path.end(), isShort)) {
        return std::nullopt;
    }
    const Point2d end = path.back().to; // the start again where the path is closed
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
    if (merged.empty()) {
        return std::nullopt;
    }
    // The last corner is the end, or one short of it.
    if (!(merged.back().to == end)) {
        if (merged.size() > 1 && within(merged.back().from, end, shortest)) {
            merged.pop_back();
        }
        const Segment &last = merged.back();
        merged.back() = isArc(last) ? reversed(Path{withStart(reversed(Path{last}).front(), end)}).front() : Segment(last.from, end);
    }
    return merged;
}

} // namespace

bool narrowStrip(const Polygon &loop)
{
    return std::abs(loop.signedArea()) < usualTolerance * loop.length() / 2;
}

std::optional<std::vector<Polygon>> lineBufferLoops(const Path &path, double d)
{
    if (!(d > 0) || !std::isfinite(d)) {
        return std::nullopt;
    }
    const auto loopsOf = [](Builder &builder) -> std::optional<std::vector<Polygon>> {
        std::vector<Polygon> loops;
        for (std::size_t k = 0; k < builder.loopCount(); ++k) {
            // As the loop extraction makes its polygons: merged, then joined and cleaned.
            // A path that keeps to the pieces chains exactly and holds no segment shorter
            // than the snapping, and is taken over as it is; one that left them may hold
            // lines that the cleaning drops (a strip's ends), which it is checked without.
            bool moved = false;
            Path made = builder.loopPath(k, &moved);
            Polygon polygon = moved ? Polygon(made) : Polygon(std::move(made));
            if (polygon.path.empty() || polygon.orientation() == 0) {
                continue;
            }
            if (narrowStrip(polygon)) {
                continue;
            }
            // Where the path left the pieces towards the outside of the union (a side that
            // enters a circle of the other buffers by less than the snapping distance
            // keeps its stretch inside it), the loop may cross itself: then the buffers
            // themselves are united instead.
            if (moved && !simpleClosedArea(polygon.path)) {
                return std::nullopt;
            }
            loops.push_back(std::move(polygon));
        }
        return loops;
    };
    // A path's segments shorter than the builder takes (a line of 1e-6 between the arcs
    // of a glyph's offset outline) go as they do for the closed offsets: else the builder
    // refused the whole path, and the union of its buffers, which took its place, kept a
    // strip's hole that crosses itself there.
    const bool closed = !path.empty() && path.back().to == path.front().from;
    const std::optional<Path> merged = path.empty() ? std::nullopt : withoutShortSegments(path);
    const Path &taken = merged && merged->size() >= (closed ? 2U : 1U) ? *merged : path;
    {
        Builder builder(taken, d, Sides::both, 0);
        if (builder.build(cutsPerCurve)) {
            return loopsOf(builder);
        }
    }
    // Arcs, cycles crossing in ways the cutting cannot follow, and cycles crowded with
    // crossings (whose cuts would grow with the square of the segments within the distance
    // of each other) are left to the clipping of both sides.
    Builder clipped(taken, d, Sides::both, 0);
    if (!clipped.buildClipped()) {
        return std::nullopt;
    }
    return loopsOf(clipped);
}

namespace {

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


// How far squared distances from a cap's centre may differ by their rounding alone, in
// units of the squared radius: far out (d = 1e7 and more) that exceeds the samples'
// nearness margin, and only the cap's own ends can tell where the samples nearest to the
// path's end would run.
constexpr double squaredRounding = 8 * std::numeric_limits<double>::epsilon();
// The samples' nearness margin on squared distances (nearestIndexRanges), and some room
// beyond it.
constexpr double nearestMargin = 2e-4;

// The index of the loop's arc about the point: where the distance exceeds the path, the
// caps cut each other and other segments' buffers, and the arc ends elsewhere than at the
// touching points; absent where no arc or several lie about the point, but for one of them
// about the point itself (far out the arcs about corners nearer to each other than the
// rounding of the coordinates, the sides of a narrow slot).
std::optional<std::size_t> capIndex(const Path &loop, Point2d centre, double d)
{
    std::optional<std::size_t> found, exact;
    bool several = false, severalExact = false;
    const double scale = d + std::max(std::abs(centre.x()), std::abs(centre.y()));
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Segment &s = loop[i];
        if (s.type == Segment::Type::arcCcw && within(s.center, centre, arcRounding * scale) &&
            std::abs(s.radius - d) <= arcRounding * scale) {
            several = several || found.has_value();
            found = i;
            if (s.center == centre) {
                severalExact = severalExact || exact.has_value();
                exact = i;
            }
        }
    }
    if (!several) {
        return found;
    }
    return severalExact ? std::nullopt : exact;
}

// Sample k of the segment's `count` equidistant samples, as discretize places them,
// without making the others: far out a cap's neighbour may be an arc of too many samples
// to hold.
Point2d sampleOf(const Segment &s, double k, double count)
{
    const double f = k / (count - 1);
    if (s.type == Segment::Type::line) {
        return Point2d(s.from.x() + f * (s.to.x() - s.from.x()), s.from.y() + f * (s.to.y() - s.from.y()));
    }
    const ArcSweep sweep = arcSweep(s);
    const double a = sweep.start + f * sweep.sense * sweep.total;
    return Point2d(s.center.x() + s.radius * std::cos(a), s.center.y() + s.radius * std::sin(a));
}

// Whether the samples of the loop nearest to the path's end are exactly those of the cap
// and its ends: every other segment stays outside the margin, and so do the neighbours'
// samples after the cap's ends (which the rounding of squared distances hides far out).
bool capAloneNearest(const Path &loop, std::size_t cap, Point2d end, double d)
{
    const double threshold = d * d + nearestMargin + squaredRounding * d * d;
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
    if (squaredRounding * d * d > nearestMargin) {
        return true;
    }
    const Segment &after = loop[(cap + 1) % n];
    const Segment &before = loop[(cap + n - 1) % n];
    const double afterCount = sampleMeasure(after);
    const double beforeCount = sampleMeasure(before);
    const Point2d nextAfter = afterCount > 2 ? sampleOf(after, 1, afterCount) : after.to;
    const Point2d lastBefore = beforeCount > 2 ? sampleOf(before, beforeCount - 2, beforeCount) : before.from;
    return dist2(nextAfter, end) > threshold && dist2(lastBefore, end) > threshold;
}

// Where the section of the loop begins or ends: the point `at` of segment `segment`,
// `along` from its start (a line's fraction, an arc's angle).
struct LoopPlace
{
    std::size_t segment = 0;
    Point2d at;
    double along = 0;
    double squared = 0; // from the path's end
};

// The point of the segment nearest to p.
LoopPlace nearestOn(const Segment &s, std::size_t index, Point2d p)
{
    if (s.type == Segment::Type::line) {
        const double ux = s.to.x() - s.from.x(), uy = s.to.y() - s.from.y();
        const double u2 = ux * ux + uy * uy;
        const double k = u2 > 0 ? std::clamp(((p.x() - s.from.x()) * ux + (p.y() - s.from.y()) * uy) / u2, 0.0, 1.0) : 0.0;
        const Point2d at = k == 0 ? s.from : k == 1 ? s.to : Point2d(s.from.x() + k * ux, s.from.y() + k * uy);
        return {index, at, k, dist2(at, p)};
    }
    const ArcSweep sweep = arcSweep(s);
    const double h2 = dist2(p, s.center);
    if (h2 > 0) {
        const double angle = angleOf(p, s.center);
        double offset = std::fmod(sweep.sense * (angle - sweep.start), twoPi);
        if (offset < 0) {
            offset += twoPi;
        }
        if (offset < sweep.total) {
            const Point2d at(s.center.x() + s.radius * std::cos(angle), s.center.y() + s.radius * std::sin(angle));
            return {index, at, offset, sq(std::sqrt(h2) - s.radius)};
        }
    }
    const double fromStart = dist2(p, s.from), fromEnd = dist2(p, s.to);
    return fromStart <= fromEnd ? LoopPlace{index, s.from, 0, fromStart} : LoopPlace{index, s.to, sweep.total, fromEnd};
}

// The loop's point nearest to the path's end p, where no arc about p (a cap, which
// capIndex tells) comes within the samples' nearness margin of the least distance: a start
// inside the path's hull has no cap on the loop, and its nearest point lies beside the
// hull, farther than the distance.
std::optional<LoopPlace> nearestPlace(const Path &loop, Point2d p, double d)
{
    std::vector<LoopPlace> places;
    places.reserve(loop.size());
    for (std::size_t i = 0; i < loop.size(); ++i) {
        places.push_back(nearestOn(loop[i], i, p));
    }
    const auto best = std::min_element(places.begin(), places.end(),
                                       [](const LoopPlace &a, const LoopPlace &b) { return a.squared < b.squared; });
    if (best == places.end() || !std::isfinite(best->squared)) {
        return std::nullopt;
    }
    const double threshold = best->squared + nearestMargin + squaredRounding * best->squared;
    const double scale = d + std::max(std::abs(p.x()), std::abs(p.y()));
    for (const LoopPlace &place : places) {
        const Segment &s = loop[place.segment];
        if (place.squared <= threshold && isArc(s) && within(s.center, p, arcRounding * scale)) {
            return std::nullopt;
        }
    }
    return *best;
}

// The part of the loop's segment from one place on it to another.
void appendPiece(Path &section, const Segment &s, Point2d from, double fromAlong, Point2d to, double toAlong)
{
    if (!(toAlong > fromAlong) || coincide(from, to)) {
        return;
    }
    if (from == s.from && to == s.to) {
        section.push_back(s);
    } else if (s.type == Segment::Type::line) {
        section.emplace_back(from, to);
    } else {
        section.emplace_back(from, to, s.center, s.type);
    }
}

} // namespace

namespace {

// The loop's section between the places that the path's ends give (see capToCapSection
// and nearestSection); asSamples: as loopSectionAlongPath's samples give them.
std::optional<Path> sectionBetweenEnds(const Path &path, const Polygon &loop, double distance, bool asSamples)
{
    const double d = std::abs(distance);
    if (path.size() < 2 || loop.path.empty() || isClosed(path, shortest) ||
        std::any_of(path.begin(), path.end(), [](const Segment &s) { return s.type != Segment::Type::line && !isArc(s); })) {
        return std::nullopt;
    }
    const Path &segments = loop.path;
    const std::size_t n = segments.size();
    // Right of the path (positive distance) the section runs with the loop from the start
    // to the end; left of it, from the end to the start, reversed. It begins after the cap
    // of the end it begins at, and ends before the other end's cap.
    const auto placeOf = [&](Point2d end, bool begins) -> std::optional<LoopPlace> {
        const auto cap = capIndex(segments, end, d);
        if (cap && (!asSamples || capAloneNearest(segments, *cap, end, d))) {
            const Segment &s = segments[*cap];
            return begins ? LoopPlace{*cap, s.to, arcSweep(s).total, 0} : LoopPlace{*cap, s.from, 0, 0};
        }
        if (cap || asSamples) {
            return std::nullopt;
        }
        return nearestPlace(segments, end, d);
    };
    const Point2d first = path.front().from, last = path.back().to;
    const auto from = placeOf(distance > 0 ? first : last, true);
    if (!from) {
        return std::nullopt;
    }
    auto to = placeOf(distance > 0 ? last : first, false);
    if (!to) {
        return std::nullopt;
    }
    if (coincide(from->at, to->at)) {
        // The ends meet at one point of this side (the caps cut each other there): the
        // section goes all the way round the loop from there.
        to = from;
    }
    Path section;
    const Segment &begin = segments[from->segment];
    if (from->segment == to->segment && from->along < to->along) {
        appendPiece(section, begin, from->at, from->along, to->at, to->along);
    } else {
        appendPiece(section, begin, from->at, from->along, begin.to, isArc(begin) ? arcSweep(begin).total : 1);
        for (std::size_t i = (from->segment + 1) % n; i != to->segment; i = (i + 1) % n) {
            section.push_back(segments[i]);
        }
        const Segment &end = segments[to->segment];
        appendPiece(section, end, end.from, 0, to->at, to->along);
    }
    if (section.empty()) {
        return std::nullopt;
    }
    if (distance < 0) {
        section = reversed(std::move(section));
    }
    return section;
}

} // namespace

std::optional<Path> capToCapSection(const Path &path, const Polygon &loop, double distance)
{
    return sectionBetweenEnds(path, loop, distance, true);
}

std::optional<Path> nearestSection(const Path &path, const Polygon &loop, double distance)
{
    return sectionBetweenEnds(path, loop, distance, false);
}

} // namespace vngeo::d2::Internal

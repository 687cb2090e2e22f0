// The clipping of each side's curves by the buffers of the segments near them.

#include "d2/bufferbuilder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vngeo::d2::Internal::buffers {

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
bool Builder::buildClipped()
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

// The curves for the clipping: of one side of a closed path, or of both sides of any
// path, with the caps of an open one (half circles about its ends, from the end of the
// right side to the start of the left one, which runs against the path). Every side
// whole (the line at the distance beside a line, the arc of the radius grown or shrunk
// by the distance beside an arc), joined to the next at their middle where they nearly
// meet or the round join would hardly leave its chord (as makeCurves joins them), else
// by the round join where the path turns away from that side; where it turns towards
// it the sides are left to clip each other. An arc whose radius would shrink to nothing
// (below the shortest segment taken, or less than the snapping distance beyond nothing)
// has its side's ends joined at its centre; one that keeps more is a side of its own,
// since joining its ends would move the sides beside it (a narrow strip's round end:
// both of the strip's sides, over their length). One whose radius would shrink further
// below nothing has no side: every point of that side lies nearer to some other point
// of the arc, so its neighbours' joins and sides are clipped by its buffer, also where their ends were joined to its side's. Notes for
// each curve its segment of the path and the segments whose buffers it is not clipped
// by: its own, and at a vertex where the sides were joined the neighbour's; a join is
// clipped by an arc beside it whose centre lies on that side, whose buffer may reach
// over it. Both sides of a path are its whole buffer's boundary: every point at the
// distance from the path and no nearer lies beside a segment, on a round join or on a
// cap, so the clipped curves bound the union whether or not the path crosses itself.
// False where the path turns towards a side at a corner beside an arc without a side
// there, whose buffer is bounded there by the circle about the corner.
bool Builder::makeClippedCurves()
{
    const std::size_t n = capsules.size();
    const std::size_t sideCount = sides == Sides::both ? 2 : 1;
    points.reserve(2 * sideCount * n + 8);
    curves.reserve(2 * sideCount * n + 2);
    own.reserve(2 * sideCount * n + 2);
    makeSideEnds(sideCount);
    startMerges();
    for (std::size_t k = 0; k < sideCount * n; ++k) {
        if (sideKinds()[k] == collapsedSide) {
            mergePoints(static_cast<std::uint32_t>(2 * k), static_cast<std::uint32_t>(2 * k + 1));
        }
    }
    if (!joinedVertices(sideCount)) {
        return false;
    }
    collapseClosedArcSides(sideCount);
    if (!madeSides(sideCount) || !madeRoundJoins()) {
        return false;
    }
    if (!closed && sideCount == 2) {
        makeCaps();
    }
    noteCollapsedPoints(sideCount);
    mergeParents().clear();
    return true;
}

// The points where each side starts and ends as its cycle runs, and each arc's radius
// and kind on each side.
void Builder::makeSideEnds(std::size_t sideCount)
{
    const std::size_t n = capsules.size();
    WorkVector<double> &radii = sideRadii();
    WorkVector<int> &kinds = sideKinds();
    radii.assign(sideCount * n, 0);
    kinds.assign(sideCount * n, plainSide);
    for (std::size_t s = 0; s < sideCount; ++s) {
        const bool right = rightSide(s);
        for (std::size_t i = 0; i < n; ++i) {
            const Capsule &c = capsules[i];
            const Xy b = endOf(c), na = leftOf(c.u), nb = leftOf(endDirection(c));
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
                kinds[s * n + i] = !towards ? plainSide : radius > shortest ? concaveSide
                    : radius >= -snapDistance ? collapsedSide : vanishedSide;
            }
        }
    }
}

// Every point its own group, before the merges.
void Builder::startMerges()
{
    WorkVector<std::uint32_t> &parent = mergeParents();
    parent.resize(points.size());
    for (std::uint32_t k = 0; k < parent.size(); ++k) {
        parent[k] = k;
    }
}

// The point that stands for the group of merged points that k belongs to.
std::uint32_t Builder::root(std::uint32_t k)
{
    WorkVector<std::uint32_t> &parent = mergeParents();
    while (parent[k] != k) {
        k = parent[k] = parent[parent[k]];
    }
    return k;
}

// Merges the groups of the points x and y into a new point, the mean of theirs.
void Builder::mergePoints(std::uint32_t x, std::uint32_t y)
{
    x = root(x), y = root(y);
    if (x != y) {
        const std::uint32_t m = addPoint(0.5 * (points[x] + points[y]));
        WorkVector<std::uint32_t> &parent = mergeParents();
        parent.push_back(m);
        parent[x] = parent[y] = m;
    }
}

// The way the path turns at a cusp, where it leaves a vertex back along the way it came
// (an arc that ends on the line it turns back along, a slit's end): the turn from the
// arriving segment's chord over a short stretch before the vertex to the leaving one's
// after it, the side to which the segments part as they leave the vertex. 0 where they
// do not part (the path folds onto itself there).
double Builder::cuspTurn(std::size_t in, std::size_t out) const
{
    const double stretch = std::min({d, capsules[in].length / 2, capsules[out].length / 2});
    // The point at the length along segment k from its start (fromEnd false) or back from
    // its end.
    const auto along = [&](std::size_t k, bool fromEnd) {
        const Capsule &c = capsules[k];
        if (c.arc == noArc) {
            return fromEnd ? endOf(c) - stretch * c.u : c.a + stretch * c.u;
        }
        const ArcPart &arc = arcs[c.arc];
        const Xy radial = (fromEnd ? arc.b : c.a) - arc.centre;
        // Back from the end turns against the arc's sense, on from the start with it.
        const double angle = (arc.cw == fromEnd ? 1 : -1) * stretch / arc.radius;
        const double cosine = std::cos(angle), sine = std::sin(angle);
        return arc.centre + Xy{cosine * radial.x - sine * radial.y, sine * radial.x + cosine * radial.y};
    };
    const Xy vertex = capsules[out].a;
    const double turn = cross(vertex - along(in, true), along(out, false) - vertex);
    return std::abs(turn) > rounding * stretch * stretch ? turn : 0;
}

// At each vertex on each side: the sides' ends merged where they nearly meet or the
// round join would hardly leave its chord, else a round join noted where the path turns
// away from that side (at a cusp, the way its segments part there). False where the path
// folds back onto itself, or turns towards a side
// beside an arc whose side vanished there (the circle about the corner bounds the union
// there, and no curve is made for it); beside a side collapsed to its centre the sides
// clip each other as elsewhere.
bool Builder::joinedVertices(std::size_t sideCount)
{
    const std::size_t n = capsules.size();
    const WorkVector<int> &kinds = sideKinds();
    WorkVector<std::uint32_t> &joined = joinedAt();
    joined.assign(sideCount * n, 0);
    roundJoins().clear();
    for (std::size_t s = 0; s < sideCount; ++s) {
        const bool right = rightSide(s);
        for (std::size_t v = closed ? 0 : 1; v < n; ++v) {
            const std::size_t in = (v + n - 1) % n, out = v;
            const Xy ui = endDirection(capsules[in]), uo = capsules[out].u;
            double turn = cross(ui, uo);
            if (dot(ui, uo) < 0 && std::abs(turn) < rounding) {
                turn = cuspTurn(in, out);
                if (turn == 0) {
                    return false;
                }
            }
            // Right: from the end of the arriving segment's side to the start of the
            // leaving one's; left, against the path: from the end of the leaving one's
            // side to the start of the arriving one's.
            const std::uint32_t end = right ? sidePoint(s, in, 1) : sidePoint(s, out, 1);
            const std::uint32_t start = right ? sidePoint(s, out, 0) : sidePoint(s, in, 0);
            const Xy gap = points[root(end)] - points[root(start)];
            const bool rounds = (turn > 0) == right;
            if (dot(gap, gap) < snapDistance * snapDistance || (rounds && sagitta(dot(gap, gap)) < arcSagitta)) {
                mergePoints(end, start);
                joined[s * n + v] = 1;
            } else if (rounds) {
                roundJoins().push_back(static_cast<std::uint32_t>(s * n + v));
            } else if (kinds[s * n + in] == vanishedSide || kinds[s * n + out] == vanishedSide) {
                return false;
            }
        }
    }
    return true;
}

// An arc's side whose ends the joins beside it brought together is one point, as a side
// that shrinks to its centre is.
void Builder::collapseClosedArcSides(std::size_t sideCount)
{
    const std::size_t n = capsules.size();
    WorkVector<int> &kinds = sideKinds();
    for (std::size_t k = 0; k < sideCount * n; ++k) {
        const std::uint32_t from = root(static_cast<std::uint32_t>(2 * k)), to = root(static_cast<std::uint32_t>(2 * k + 1));
        if (capsules[k % n].arc != noArc && kinds[k] <= concaveSide &&
            within(point(points[from]), point(points[to]), usualTolerance)) {
            mergePoints(from, to);
            kinds[k] = collapsedSide;
        }
    }
}

// The sides in path order, each between its ends (along the path on the right, against
// it on the left), and the segments whose buffers do not clip each: its own, and a
// neighbour's whose side it was joined to. False where a side has no length left.
bool Builder::madeSides(std::size_t sideCount)
{
    const std::size_t n = capsules.size();
    const WorkVector<int> &kinds = sideKinds();
    const WorkVector<double> &radii = sideRadii();
    const WorkVector<std::uint32_t> &joined = joinedAt();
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
                           joined[k] != 0 && kinds[s * n + before] != vanishedSide ? static_cast<std::uint32_t>(before) : none,
                           joined[s * n + after] != 0 && kinds[s * n + after] != vanishedSide ? static_cast<std::uint32_t>(after)
                                                                                              : none});
        }
    }
    return true;
}

// The round joins by vertex, each not clipped by the segments beside it whose sides
// grow or keep their radius; false for one of more than a half turn (the sides' ends
// lie the other way round).
bool Builder::madeRoundJoins()
{
    const std::size_t n = capsules.size();
    const WorkVector<int> &kinds = sideKinds();
    for (const std::uint32_t at : roundJoins()) {
        const std::size_t s = at / n;
        const auto v = static_cast<std::uint32_t>(at % n);
        const auto in = static_cast<std::uint32_t>((v + n - 1) % n);
        const bool right = rightSide(s);
        addArc(capsules[v].a, d, false, root(right ? sidePoint(s, in, 1) : sidePoint(s, v, 1)),
               root(right ? sidePoint(s, v, 0) : sidePoint(s, in, 0)));
        if (curves.back().span() > 2 + cuspSpan) {
            return false;
        }
        own.push_back({v, kinds[s * n + in] == plainSide ? in : none, kinds[s * n + v] == plainSide ? v : none, none});
    }
    return true;
}

// The caps of an open path, counter-clockwise about each end, from the side that arrives
// there to the one that leaves: at the path's end from the right side to the left, at
// its start from the left side to the right. A cap lies at the distance from its
// segment's end and no nearer to the segment, but beside an arc of a radius the
// distance reaches (a side collapsed or vanished), which is nearer to the cap where that
// side would end: there the segment's own buffer clips it.
void Builder::makeCaps()
{
    const std::size_t n = capsules.size();
    const WorkVector<int> &kinds = sideKinds();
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

// Fills collapsedAt from the merged points: the side ends that lie where an arc's side
// collapsed.
void Builder::noteCollapsedPoints(std::size_t sideCount)
{
    const std::size_t n = capsules.size();
    const WorkVector<int> &kinds = sideKinds();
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
bool Builder::touchesCollapsedPoint(std::size_t j, std::uint32_t p) const
{
    const std::size_t n = capsules.size();
    for (std::size_t k = j; 2 * k < collapsedAt.size(); k += n) {
        if (collapsedAt[2 * k] == p || collapsedAt[2 * k + 1] == p) {
            return true;
        }
    }
    return false;
}

// The box of segment i of the path.
Box Builder::segmentBox(std::size_t i) const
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
Xy Builder::at(const Curve &c, double t) const
{
    return c.s + t * c.e;
}

// Whether p lies nearer than the distance, beyond the rounding, to segment j.
bool Builder::insideCapsule(std::size_t j, Xy p) const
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
void Builder::lineCoverage(const Curve &c, const Capsule &capsule) const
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
double Builder::positionOf(const Curve &c, Xy p)
{
    if (!c.arc) {
        return dot(p - c.s, c.e);
    }
    const double a = pseudoAngle(p - c.centre());
    return c.cw ? wrapped(c.start() - a) : wrapped(a - c.start());
}

// The point at a position along the curve.
Xy Builder::pointAt(const Curve &c, double t)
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
void Builder::meetCircle(const Curve &c, Xy centre, double radius, Add &&add)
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
void Builder::meetLine(const Curve &c, Xy o, Xy u, Add &&add)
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
void Builder::coverage(std::uint32_t k, std::size_t j, WorkVector<std::pair<double, Xy>> &cutsAlong) const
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
bool Builder::wholeCovered(const Curve &c)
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
void Builder::clip(const CurveTree &tree, std::uint32_t k)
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
    const double end = c.arc ? c.span() : c.length;
    const auto test = [&](std::size_t j) {
        coverage(k, j, cutsAlong);
        // One buffer that covers the whole curve, or a stretch grown to all of it, ends
        // the search at once: in a crowded bay most curves lie inside a buffer near them,
        // and the rest of the buffers there (as many as the segments crowding within the
        // distance) need not be met.
        if (!covered.empty() && covered.back().t0 <= 0 && covered.back().t1 >= end) {
            whole = true;
            return false;
        }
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
void Builder::findLooseEnds()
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
bool Builder::matchedLooseEnds(double tolerance)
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
            endsMoved = true;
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
    endsMoved = endsMoved || !unmatched.empty();
    return unmatched.empty() || matchedNearest(taken);
}

// The unmatched loose ends (in `order`) and the loose starts not taken, joined as mutual
// nearest within flatReach; false where one has no such partner.
bool Builder::matchedNearest(std::vector<bool> &taken)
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

} // namespace vngeo::d2::Internal::buffers

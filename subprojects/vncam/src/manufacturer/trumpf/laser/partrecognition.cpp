// Equal parts on a sheet: the placement that turns and moves one part, with all that lies
// inside it, onto another.

#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include "vngeo/d2/path.hpp"

#include <cmath>

namespace vncam::manufacturer::trumpf::laser {

namespace {

using vngeo::Point2d;

// Equal parts are recognised this coarsely.
constexpr double partTolerance = 0.1;

std::size_t at(PolygonDescriptor d)
{
    return d.value();
}

// Polygon i of a, turned and moved, equals polygon j of b.
bool matches(const PartHandler &a, PolygonDescriptor i, const PartHandler &b, PolygonDescriptor j, double angle,
             double dx, double dy)
{
    // The turn is about the origin and is made before the comparison, which takes the shift as dx
    // and dy. Turning after shifting would need other offsets for the same placement.
    return vngeo::d2::isEqual(vngeo::d2::rotated(a.polygon(i).path, angle), b.polygon(j), dx, dy, partTolerance);
}

// Segments are compared index by index, so two paths match only when they start at corresponding
// segments and run in the same direction. The size check comes first because y is read with the
// indices of x.
bool pathMatches(const vngeo::d2::Path &x, const vngeo::d2::Path &y, double angle, double dx, double dy)
{
    if (x.size() != y.size()) {
        return false;
    }
    const vngeo::d2::Path turned = vngeo::d2::rotated(x, angle);
    for (std::size_t k = 0; k < turned.size(); ++k) {
        if (!vngeo::d2::isEqual(turned[k], y[k], dx, dy, partTolerance)) {
            return false;
        }
    }
    return true;
}

// Pairs every x with the first still unpaired candidate it matches; false when one finds none.
template <typename Candidates, typename Match>
bool pairUp(const Candidates &xs, Candidates candidates, Match &&match)
{
    // The pairing is greedy: a candidate once taken is never given back, even if a later x has no
    // other match. The candidates are a copy, so erasing leaves the caller's list as it was.
    // Candidates left over at the end do not make the result false.
    for (const auto &x : xs) {
        const auto y = std::find_if(candidates.begin(), candidates.end(), [&](const auto &c) { return match(x, c); });
        if (y == candidates.end()) {
            return false;
        }
        candidates.erase(y);
    }
    return true;
}

} // namespace

// The order of the paths within the two lists does not matter, but the order of the segments
// within each path does. Equal counts together with the pairing mean that no path of b stays
// without a partner.
bool matchPathLists(const std::vector<vngeo::d2::Path> &a, const std::vector<vngeo::d2::Path> &b, double angle,
                    double dx, double dy)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Pointers are paired instead of paths, so that the copying and erasing in pairUp does not
    // copy whole segment lists.
    std::vector<const vngeo::d2::Path *> xs;
    std::vector<const vngeo::d2::Path *> ys;
    for (const auto &x : a) {
        xs.push_back(&x);
    }
    for (const auto &y : b) {
        ys.push_back(&y);
    }
    return pairUp(xs, ys, [&](const vngeo::d2::Path *x, const vngeo::d2::Path *y) {
        return pathMatches(*x, *y, angle, dx, dy);
    });
}

// Tests one given placement and searches for none: the same angle and shift hold for the contour,
// everything nested in it and the marks. The polygon's own contour goes first, so a wrong
// placement usually ends here before the recursion starts.
bool isSamePart(const PartHandler &a, PolygonDescriptor i, const PartHandler &b, PolygonDescriptor j, double angle,
                double dx, double dy)
{
    if (!matches(a, i, b, j, angle, dx, dy)) {
        return false;
    }
    const auto &outerA = a.outerChildren[at(i)];
    const auto &outerB = b.outerChildren[at(j)];
    // Each outer child is compared as a part of its own, with its children and marks, so the
    // recursion goes down to the innermost level.
    if (outerA.size() != outerB.size() ||
        !pairUp(outerA, outerB, [&](PolygonDescriptor x, PolygonDescriptor y) {
            return isSamePart(a, x, b, y, angle, dx, dy);
        })) {
        return false;
    }
    const auto &childrenA = a.children[at(i)];
    const auto &childrenB = b.children[at(j)];
    // This compares the number of all children, before the lists are reduced to those of the inner
    // kind.
    if (childrenA.size() != childrenB.size()) {
        return false;
    }
    std::vector<PolygonDescriptor> innerA;
    std::vector<PolygonDescriptor> innerB;
    for (const PolygonDescriptor x : childrenA) {
        if (a.contourKind[at(x)] == ContourKind::inner) {
            innerA.push_back(x);
        }
    }
    for (const PolygonDescriptor y : childrenB) {
        if (b.contourKind[at(y)] == ContourKind::inner) {
            innerB.push_back(y);
        }
    }
    if (!pairUp(innerA, innerB,
                [&](PolygonDescriptor x, PolygonDescriptor y) { return matches(a, x, b, y, angle, dx, dy); })) {
        return false;
    }
    // Marks are compared list by list, so a mark in list 0 of one part cannot pair with an equal
    // one in list 2 of the other.
    for (std::size_t list = 0; list < 3; ++list) {
        if (!matchPathLists(a.polygonMarks[at(i)].marks[list], b.polygonMarks[at(j)].marks[list], angle, dx, dy)) {
            return false;
        }
    }
    return true;
}

// Computes the one placement that lays the chord a1-a2 along b1-b2 and returns it only when
// isSamePart confirms it for the whole part. A wrong guess therefore costs time but gives no wrong
// result.
std::optional<Placement> placementFromChords(const PlacementContext &context, Point2d a1, Point2d a2, Point2d b1,
                                             Point2d b2)
{
    const double ux = a2.x() - a1.x();
    const double uy = a2.y() - a1.y();
    const double vx = b2.x() - b1.x();
    const double vy = b2.y() - b1.y();
    // Turning and moving keep lengths, so chords that differ by 0.1 or more cannot belong
    // together. The negated comparison also rejects a length that is not a number.
    if (!(std::abs(std::hypot(ux, uy) - std::hypot(vx, vy)) < partTolerance)) {
        return std::nullopt;
    }
    const double uu = ux * ux + uy * uy;
    // The cross and dot product give the signed turn from the first chord to the second. For (1,
    // 0) and (0, 1) they are 1 and 0, which makes a quarter turn counterclockwise.
    const double angle = std::atan2((ux * vy - uy * vx) / uu, (ux * vx + uy * vy) / uu);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The shift is b1 minus the turned a1, so a1 lands on b1. With a quarter turn, a1 = (2, 0)
    // turns to (0, 2), and b1 = (5, 5) gives dx = 5 and dy = 3.
    const Placement placement{angle, b1.x() - (c * a1.x() - s * a1.y()), b1.y() - (s * a1.x() + c * a1.y())};
    if (!isSamePart(context.a, context.i, context.b, context.j, placement.angle, placement.dx, placement.dy)) {
        return std::nullopt;
    }
    return placement;
}

// Tries chord pairs until placementFromChords accepts one; the result carries polygon i of a onto
// polygon j of b. Which chords are tried depends on the contour: its segments, or for a single
// circle the lines from its centre to what lies inside.
std::optional<Placement> findPlacement(const PartHandler &a, PolygonDescriptor i, const PartHandler &b,
                                       PolygonDescriptor j)
{
    const vngeo::d2::Path &pi = a.polygon(i).path;
    const vngeo::d2::Path &pj = b.polygon(j).path;
    if (pi.size() != pj.size() || pi.empty()) {
        return std::nullopt;
    }
    const PlacementContext context{a, i, b, j};
    if (pi.size() > 1) {
        // The longest chord of the polygon to place, the first of equal ones.
        std::size_t longest = 0;
        double longestSquared = -1;
        for (std::size_t k = 0; k < pj.size(); ++k) {
            const double d = vngeo::squaredDistance(pj[k].from, pj[k].to);
            if (d > longestSquared) {
                longestSquared = d;
                longest = k;
            }
        }
        // The chord in j stays fixed while every segment of i is tried, since it is not known
        // which of them corresponds to it. A contour of four segments needs at most four attempts.
        for (const vngeo::d2::Segment &s : pi) {
            if (auto found = placementFromChords(context, s.from, s.to, pj[longest].from, pj[longest].to)) {
                return found;
            }
        }
        return std::nullopt;
    }
    // A closed circle: its turn is fixed by what lies inside it.
    if (!(std::abs(pi.front().radius - pj.front().radius) < partTolerance)) {
        return std::nullopt;
    }
    const Point2d ci = pi.front().center;
    const Point2d cj = pj.front().center;
    const auto &childrenI = a.children[at(i)];
    const auto &childrenJ = b.children[at(j)];
    if (!childrenI.empty()) {
        if (childrenJ.empty()) {
            return std::nullopt;
        }
        // A line from the centre to the start of one child fixes the angle that the circle leaves
        // open. Any child of i may be the counterpart, so all are tried against the first child of
        // j.
        const Point2d target = b.polygon(childrenJ.front()).path.front().from;
        for (const PolygonDescriptor c : childrenI) {
            if (auto found = placementFromChords(context, ci, a.polygon(c).path.front().from, cj, target)) {
                return found;
            }
        }
        return std::nullopt;
    }
    // Reached only when i has no children. The first list of i that holds marks decides the
    // result; the other lists are still compared by isSamePart for each attempt.
    for (std::size_t list = 0; list < 3; ++list) {
        const auto &marksI = a.polygonMarks[at(i)].marks[list];
        if (marksI.empty()) {
            continue;
        }
        const auto &marksJ = b.polygonMarks[at(j)].marks[list];
        if (marksJ.empty() || marksJ.front().empty()) {
            return std::nullopt;
        }
        for (const vngeo::d2::Path &mark : marksI) {
            if (mark.empty()) {
                continue;
            }
            if (auto found = placementFromChords(context, ci, mark.front().from, cj, marksJ.front().front().from)) {
                return found;
            }
        }
        return std::nullopt;
    }
    // With neither children nor marks in i, the start points of the circles give the angle. Should
    // j have children or marks, isSamePart rejects the placement by their counts.
    return placementFromChords(context, ci, pi.front().from, cj, pj.front().from);
}

} // namespace vncam::manufacturer::trumpf::laser

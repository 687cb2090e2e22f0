/*
 * Builds new paths from old ones by joining, merging, cutting, sampling, moving and scaling
 * sequences of line and arc segments. A path is an ordered list, so neighbours in the vector are
 * taken as neighbours along the curve. The shorter mergeSegments overloads end in the one that
 * reports spans, subPath is made of repeated path splits, and both scaling functions share one
 * collapse test and one segment scaler. Joining, reconnecting and merging also look at the seam
 * where the last segment meets the first. No state is kept between calls.
 */
#include "vngeo/d2/path.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// The fixed split tolerance of sub-paths between points of a closed path.
constexpr double subPathTolerance = 1e-4;

// s rebuilt to start at b, keeping its end: an arc's centre is moved onto the
// perpendicular bisector of the new chord before the fit.
Segment startingAt(const Segment &s, Point2d b)
{
    if (s.type == Segment::Type::line) {
        return Segment(b, s.to);
    }
    // A chord too short to give a direction leaves the old centre as the proposal, which also
    // avoids dividing by a squared length near zero.
    Point2d proposal = s.center;
    if (dist2(b, s.to) >= coincidentSquared) {
        const double hx = s.to.x() - b.x();
        const double hy = s.to.y() - b.y();
        const double mx = b.x() + hx / 2;
        const double my = b.y() + hy / 2;
        const double nx = -hy;
        const double ny = hx;
        // k is the old centre's offset from the chord's midpoint along the normal, in units of the
        // chord length. With b = (-2, 0), end (2, 0) and centre (1, 1), the normal is (0, 4), k is
        // 4 / 16 = 0.25 and the proposal is (0, 1), equally far from both ends.
        const double k = ((s.center.x() - mx) * nx + (s.center.y() - my) * ny) / (hx * hx + hy * hy);
        proposal = Point2d(mx + nx * k, my + ny * k);
    }
    return Segment(b, s.to, proposal, s.type);
}

} // namespace

Path reversed(Path &&path)
{
    // The order and each segment must both be turned; doing only one would leave ends that no
    // longer meet.
    std::reverse(path.begin(), path.end());
    for (Segment &s : path) {
        s = reversedSegment(s);
    }
    return std::move(path);
}

Segment withStart(const Segment &s, Point2d start)
{
    return rebuilt(s, start, s.to);
}

// Closes gaps by moving starts while ends stay put: lines (0, 0)-(1, 0) and (1.1, 0)-(2, 0) become
// (0, 0)-(1, 0) and (1, 0)-(2, 0).
Path joined(const Path &path, bool close)
{
    Path result;
    // A lone line cannot enclose anything, so asking for it closed gives an empty path.
    if (path.empty() || (close && path.size() == 1 && path.front().type == Segment::Type::line)) {
        return result;
    }
    result.reserve(path.size());
    result.push_back(path.front());
    for (std::size_t k = 1; k < path.size(); ++k) {
        const Segment &s = path[k];
        const Point2d b = result.back().to;
        result.push_back(sameCoordinates(s.from, b) ? s : startingAt(s, b));
    }
    // Closing moves only the first segment's start. Its end, from which the second segment already
    // sets out, is not disturbed.
    if (close && !sameCoordinates(result.front().from, result.back().to)) {
        result.front() = startingAt(result.front(), result.back().to);
    }
    return result;
}

// Treats the path as closed and, for two or more segments, ends each new one at a following
// segment's start; stored ends serve only to spot degenerate pieces. A line (0, 0)-(1, 0) followed
// by a start at (1, 0.1) becomes (0, 0)-(1, 0.1). An empty path or a lone line gives an empty
// result.
Path reconnected(const Path &path)
{
    Path result;
    if (path.empty()) {
        return result;
    }
    const std::size_t n = path.size();
    if (n == 1) {
        const Segment &s = path.front();
        if (s.type == Segment::Type::line) {
            return result;
        }
        // A lone arc has only its own start to return to, so it becomes a full turn about the same
        // centre.
        if (s.from == s.to) {
            result.push_back(s);
        } else {
            result.emplace_back(s.from, s.from, s.center, s.type);
        }
        return result;
    }
    auto degenerate = [&](std::size_t i) { return coincide(path[i].from, path[i].to); };
    // The walk has to begin at the head of a degenerate run, or a run across the seam would be cut
    // in two. For pieces degenerate, proper, proper, degenerate, firstProper is 1, start becomes 3
    // and the walk goes 3, 0, 1, 2.
    std::size_t firstProper = 0;
    while (firstProper < n && degenerate(firstProper)) {
        ++firstProper;
    }
    if (firstProper == n) {
        return result; // nothing but degenerate pieces
    }
    std::size_t start = firstProper;
    while (start < n && !degenerate(start)) {
        ++start;
    }
    // No degenerate piece follows the first proper stretch, so such a run can only sit at the
    // front, and index 0 is its head.
    if (start == n) {
        start = 0;
    }
    std::optional<std::pair<Segment::Type, Point2d>> pendingArc;
    bool accumulating = false;
    Point2d l;
    for (std::size_t step = 0; step < n; ++step) {
        const Segment &g = path[(start + step) % n];
        // The first arc of a run lends its type and centre to the segment the run emits; later
        // arcs of that run are ignored.
        if (isArc(g) && !pendingArc) {
            pendingArc = std::make_pair(g.type, g.center);
        }
        if (!accumulating) {
            l = g.from;
        }
        const Point2d w = path[(start + step + 1) % n].from;
        // While the run has not moved away from l nothing is emitted and l stays fixed, so tiny
        // steps are measured together until they add up to a real segment.
        if (coincide(l, w)) {
            accumulating = true;
            continue;
        }
        if (pendingArc) {
            result.emplace_back(l, w, pendingArc->second, pendingArc->first);
        } else {
            result.emplace_back(l, w);
        }
        pendingArc.reset();
        accumulating = false;
    }
    return result;
}

Path mergeSegments(const Path &path, double tolerance)
{
    // Works on a copy, so the caller's path survives the in-place merge.
    return mergeSegments(Path(path), tolerance);
}

Path mergeSegments(Path &&path, double tolerance)
{
    return mergeSegments(std::move(path), tolerance, nullptr, nullptr);
}

// Joins runs of mergeable neighbours in one pass, then tries the seam. A true entry k in kept
// forbids joining segment k to the one before it, and entry 0 guards the seam, so kept needs one
// entry per input segment. spans receives, for each output segment, the inclusive range of input
// indices it came from.
Path mergeSegments(Path &&path, double tolerance, const std::vector<bool> *kept, std::vector<SegmentSpan> *spans)
{
    // Starting with one span per segment already gives the right answer for a path too short to
    // merge.
    if (spans) {
        spans->clear();
        for (std::size_t k = 0; k < path.size(); ++k) {
            spans->emplace_back(k, k);
        }
    }
    if (path.size() <= 1) {
        return std::move(path);
    }
    // Whether the run may go on from segment k - 1 into segment k.
    const auto mayJoin = [&](std::size_t k) { return !kept || !(*kept)[k]; };
    // Merged runs are written over the path from its front; a run ends no earlier than it
    // starts, so nothing unread is overwritten.
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t next = i + 1;
        if (next < path.size() && mayJoin(next) && canMerge(path[i], path[next], tolerance)) {
            Segment accumulator = merged(path[i], path[next]);
            // The next segment is tested against the whole run merged so far, not just against the
            // piece before it.
            for (++next; next < path.size() && mayJoin(next) && canMerge(accumulator, path[next], tolerance); ++next) {
                accumulator = merged(accumulator, path[next]);
            }
            path[written] = accumulator;
        } else if (written != i) {
            path[written] = path[i];
        }
        if (spans) {
            (*spans)[written] = {i, next - 1};
        }
        ++written;
        i = next;
    }
    path.resize(written);
    if (spans) {
        spans->resize(written);
    }
    // The seam's result takes the front slot. If the spans are {0, 1}, {2, 2}, {3, 3}, the front
    // one becomes {3, 1}: a first index above the second marks a run that wraps past the end.
    if (path.size() >= 2 && mayJoin(0) && canMerge(path.back(), path.front(), tolerance)) {
        path.front() = merged(path.back(), path.front());
        path.pop_back();
        if (spans) {
            spans->front().first = spans->back().first;
            spans->pop_back();
        }
    }
    return std::move(path);
}

// Shortens or drops segments at the end that run back over earlier ones, going on as long as whole
// segments vanish. A non-empty path keeps at least one segment.
Path trimEndOverlap(const Path &path, double tolerance)
{
    const double t = tolerance;
    Path p = path;
    while (p.size() >= 2) {
        // Held by value because the element is popped below while its data is still needed.
        const Segment last = p.back();
        const Segment *overlapped = nullptr;
        IntersectionPoints points;
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            const Segment &q = p[i];
            points = intersections(q, last, t);
            if (!points.second) {
                continue;
            }
            const bool sameArcs = isArc(q) && q.type == last.type;
            if (sameArcs
                && ((within(q.from, last.from, t) && within(q.to, last.to, t))
                    || (within(q.to, last.from, t) && within(q.from, last.to, t)))) {
                continue; // q is the last segment itself or its reverse
            }
            overlapped = &q;
            break;
        }
        if (!overlapped || !points.first) {
            return p;
        }
        Point2d a;
        Point2d b;
        // a becomes the common point at the last segment's end, if there is one, and b the point
        // where the overlap sets in.
        if (within(*points.first, last.to, t)) {
            a = *points.first;
            b = *points.second;
        } else {
            a = *points.second;
            b = *points.first;
        }
        // A line and an arc, or two arcs about different centres, can share two points by crossing
        // twice. That is no overlap, so nothing is trimmed.
        const bool oneArc = isArc(*overlapped) != isArc(last);
        if (oneArc || (isArc(*overlapped) && isArc(last) && !within(overlapped->center, last.center, t))) {
            return p;
        }
        p.pop_back();
        // An overlap that does not reach the end of the last segment cannot be cut off its end, so
        // the segment goes back unchanged.
        if (!within(a, last.to, t)) {
            p.push_back(last);
            return p;
        }
        if (within(b, last.from, t)) {
            continue; // the last segment lay wholly on an earlier one
        }
        // For a last segment (6, 0)-(2, 0) and common points (4, 0) and (2, 0), a is (2, 0), b is
        // (4, 0), and (6, 0)-(4, 0) is kept.
        p.push_back(split(last, b).first);
        return p;
    }
    return p;
}

// Cuts at the first segment near p, even if the path passes p again later. When no segment is
// near, the whole path lands in the first part and the second is empty.
std::pair<Path, Path> split(const Path &path, Point2d p, double tolerance)
{
    std::pair<Path, Path> parts;
    std::size_t k = 0;
    for (; k < path.size(); ++k) {
        const Segment &s = path[k];
        if (!s.isNear(p, tolerance)) {
            parts.first.push_back(s);
            continue;
        }
        // Near a segment's end the whole segment goes to one side, which avoids slivers; the parts
        // then meet at the segment's own end, not exactly at p.
        if (within(p, s.from, tolerance)) {
            parts.second.push_back(s);
        } else if (within(p, s.to, tolerance)) {
            parts.first.push_back(s);
        } else {
            auto [before, after] = split(s, p);
            parts.first.push_back(before);
            parts.second.push_back(after);
        }
        // Steps past the segment already handed out, so the bulk copy below does not add it twice.
        ++k;
        break;
    }
    parts.second.insert(parts.second.end(), path.begin() + static_cast<std::ptrdiff_t>(k), path.end());
    return parts;
}

// Both indices must be valid, and the points are expected in path order. If i is greater than j
// the result wraps: the stretch from points[i] to the path's end is followed by the one from its
// beginning to points[j]. Equal indices mean the whole path, not an empty one.
Path subPath(const Path &path, const std::vector<Point2d> &points, unsigned i, unsigned j)
{
    if (i == j) {
        return path;
    }
    Path tail = split(path, points[i], subPathTolerance).second;
    if (i < j) {
        return split(tail, points[j], subPathTolerance).first;
    }
    Path head = split(path, points[j], subPathTolerance).first;
    tail.insert(tail.end(), head.begin(), head.end());
    return tail;
}

// Segments give their start but not their end, which the next start stands for, so the path's
// final end is absent. Sampling stops at the first undefined segment.
std::vector<Point2d> discretize(const Path &path, unsigned step)
{
    step = std::max(step, 1u);
    std::vector<Point2d> points;
    for (const Segment &s : path) {
        if (s.type == Segment::Type::undefined) {
            break;
        }
        if (s.type == Segment::Type::line) {
            points.push_back(s.from);
            continue;
        }
        const auto samples = discretize(s);
        const std::size_t n = samples.size();
        // Stopping a full step before the last sample keeps points from crowding the arc's end.
        // Nine samples with step 4 give end = 5 and use samples 0 and 4; a step of nine or more
        // uses sample 0 alone.
        const std::size_t end = step < n ? n - step : 1;
        std::optional<Point2d> lastOfArc;
        for (std::size_t k = 0; k < end; k += step) {
            if (!lastOfArc || dist2(samples[k], *lastOfArc) >= coincidentSquared) {
                points.push_back(samples[k]);
                lastOfArc = samples[k];
            }
        }
    }
    return points;
}

Path translated(const Path &path, double dx, double dy)
{
    Path result;
    result.reserve(path.size());
    for (const Segment &s : path) {
        result.push_back(translated(s, dx, dy));
    }
    return result;
}

namespace Internal {

Path movedBy(const Path &path, double dx, double dy)
{
    // Shifting the fields of a copy carries over whatever else a segment holds, such as its
    // radius, without recomputing it.
    Path moved(path);
    for (Segment &s : moved) {
        s.from = Point2d(s.from.x() + dx, s.from.y() + dy);
        s.to = Point2d(s.to.x() + dx, s.to.y() + dy);
        if (isArc(s)) {
            s.center = Point2d(s.center.x() + dx, s.center.y() + dy);
        }
    }
    return moved;
}

void growBox(Box2d &box, const Box2d &other)
{
    for (int i = 0; i < 2; ++i) {
        box.lower[i] = std::min(box.lower[i], other.lower[i]);
        box.upper[i] = std::max(box.upper[i], other.upper[i]);
    }
}

namespace {

double largestCoordinate(const Box2d &box)
{
    return std::max({std::abs(box.lower.x()), std::abs(box.lower.y()), std::abs(box.upper.x()), std::abs(box.upper.y())});
}

} // namespace

double coordinateSpacing(const Box2d &box)
{
    const double largest = largestCoordinate(box);
    // The gap to the next double above the largest coordinate is the coarsest step in the box:
    // about 1.2e-10 at 1e6.
    return std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest;
}

std::optional<Point2d> localOrigin(const Box2d &box, double distance)
{
    if (box.isEmpty()) {
        return std::nullopt;
    }
    const double largest = largestCoordinate(box);
    // The sign of the distance does not matter: a box from (1000, 1000) to (1003, 1004) with
    // distance -2 has a reach of 5 + 2 = 7.
    const double reach = std::hypot(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()) + std::abs(distance);
    // The comparison is negated so that a NaN also ends in no origin.
    if (!(largest > farFromOrigin * reach) || !std::isfinite(largest)) {
        return std::nullopt;
    }
    const double spacing = coordinateSpacing(box);
    // Whole multiples of the spacing give the origin no finer digits than the box's largest
    // coordinate can hold.
    const auto rounded = [spacing](double v) { return std::round(v / spacing) * spacing; };
    return Point2d(rounded(0.5 * (box.lower.x() + box.upper.x())), rounded(0.5 * (box.lower.y() + box.upper.y())));
}

} // namespace Internal

Path rotated(const Path &path, double angle)
{
    Path result;
    result.reserve(path.size());
    for (const Segment &s : path) {
        result.push_back(rotated(s, angle));
    }
    return result;
}

Path transformed(const Path &path, const CoordinateSystem<double, 2> &cs)
{
    Path result;
    result.reserve(path.size());
    for (const Segment &s : path) {
        result.push_back(transformed(s, cs));
    }
    return result;
}

namespace {

Point2d scaledPoint(Point2d p, double sx, double sy)
{
    return Point2d(sx * p.x(), sy * p.y());
}

// A segment of some length that the factors shrink to a point.
bool collapses(const Segment &s, double sx, double sy)
{
    // Ends that coincide beforehand are exempt, so a full circle is not mistaken for a vanished
    // segment.
    return !coincide(s.from, s.to) && coincide(scaledPoint(s.from, sx, sy), scaledPoint(s.to, sx, sy));
}

// The segment scaled about the origin; an arc only by factors of equal size.
Segment scaledSegment(const Segment &s, double sx, double sy)
{
    const Point2d a = scaledPoint(s.from, sx, sy);
    const Point2d b = scaledPoint(s.to, sx, sy);
    if (s.type == Segment::Type::line) {
        return Segment(a, b);
    }
    if (!isArc(s)) {
        Segment copy = s;
        copy.from = a;
        copy.to = b;
        copy.center = scaledPoint(s.center, sx, sy);
        return copy;
    }
    Segment::Type type = s.type;
    // One negative factor mirrors the plane and flips the turning sense; two make a half turn,
    // their product is positive and the type stays.
    if (sx * sy < 0) {
        type = type == Segment::Type::arcCcw ? Segment::Type::arcCw : Segment::Type::arcCcw;
    }
    return Segment(a, b, scaledPoint(s.center, sx, sy), type);
}

} // namespace

// An empty input comes back as an empty path, while a path whose segments all collapse gives no
// value, so callers can tell the two apart.
std::optional<Path> scaled(const Path &path, double sx, double sy)
{
    Path result;
    if (path.empty()) {
        return result;
    }
    for (const Segment &s : path) {
        if (collapses(s, sx, sy)) {
            continue;
        }
        if (isArc(s) && std::abs(sx) != std::abs(sy)) {
            // Unequal factors turn the arc into an ellipse: a polyline through its samples.
            const auto samples = discretize(s);
            result.reserve(result.size() + samples.size());
            for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
                result.emplace_back(scaledPoint(samples[k], sx, sy), scaledPoint(samples[k + 1], sx, sy));
            }
        } else {
            result.push_back(scaledSegment(s, sx, sy));
        }
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

// Compacts in place: kept never gets ahead of the segment being read. The result is false when no
// segment is left, which includes an empty input.
bool scaleInPlace(Path &path, double factor)
{
    auto kept = path.begin();
    for (const Segment &s : path) {
        if (!collapses(s, factor, factor)) {
            *kept++ = scaledSegment(s, factor, factor);
        }
    }
    path.erase(kept, path.end());
    return !path.empty();
}

std::string toConstructorString(const Path &path, const std::string &name)
{
    std::ostringstream out;
    out << "vngeo::d2::Path " << name << "{\n";
    for (const Segment &s : path) {
        out << "\t" << toConstructorString(s) << ",\n";
    }
    out << "}";
    // With a name the text is a complete declaration ending in a semicolon; without one it stays
    // an expression.
    if (!name.empty()) {
        out << ";";
    }
    out << "\n";
    return out.str();
}

} // namespace vngeo::d2

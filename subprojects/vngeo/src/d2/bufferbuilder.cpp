// What both ways of the builder do: the capsules of the path's segments, the curves' arcs and
// boxes, and the chaining of the kept pieces into loops and their paths.

#include "d2/bufferbuilder.hpp"

#include "vnstd/vnmeasure.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vngeo::d2::Internal::buffers {

// Twice the signed area of the loop, from its pieces (arcs included), or of the polygon
// of their chords alone (`arcs` false): every arc adds to the chords' area.
double Builder::doubleArea(std::size_t loop, bool arcs) const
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
// loop extraction makes them; empty where fewer than two long pieces remain.
//
// The pieces bound the union exactly, and its boundary crosses and touches itself
// nowhere; so does the path but where it leaves them towards the outside of the union.
// Ends joined where the sides nearly meet or a round join hardly leaves its chord lie
// inside the union, and so does the chord of two lines merged where the loop turns left
// (the union lies on its left): the union's thin parts are holes, which that only
// widens. `moved` tells the rest: a run of short pieces collapsed to its mean (a strip's
// round end, a side entering a circle by less than the snapping), a piece bridged or
// ending where an arc's side collapsed, lines merged where the loop turns right (a
// corner of a hole, whose chord cuts across it), arcs merged, and ends that the clipping
// joined beyond the rounding.
// Each segment is made from its piece and merged as it comes, straight into the path: along
// a finely divided ring the merge leaves a fraction of them (3,900 of the 100,000 pieces of
// a wavy disc's offset), and an array of every piece wrote some 7 MB of pages that a
// process's first offset took fresh from the system. The path keeps room for all of them,
// of which it writes what it keeps; where that is less than half, it is copied into one
// of its own size, so that a caller that keeps it holds no more.
Path Builder::loopPath(std::size_t loop, bool *moved)
{
    // Below the snapping distance the union's parts may be thinner than what the path
    // moves by anywhere.
    bool off = endsMoved || d < snapDistance;
    if (moved != nullptr) {
        *moved = true; // until the path is made
    }
    const std::uint32_t first = loopStarts[loop];
    const std::size_t m = loopStarts[loop + 1] - first;
    const auto pieceAt = [&](std::size_t i) -> const Piece & { return kept[loopPieces[first + i]]; };
    const auto isShort = [&](std::size_t i) {
        const Piece &p = pieceAt(i);
        return within(point(points[p.from]), point(points[p.to]), snapDistance);
    };
    std::size_t start = 0;
    while (start < m && isShort(start)) {
        ++start;
    }
    std::size_t second = start + 1;
    while (second < m && isShort(second)) {
        ++second;
    }
    // Fewer than two long pieces make no loop; two may merge into one, a whole circle.
    if (second >= m) {
        return {};
    }
    // A run of short pieces lies before `start`, between it and `second`, or after.
    off = off || start > 0 || second > start + 1;
    for (std::size_t i = second + 1; i < m && !off; ++i) {
        off = isShort(i);
    }
    // Where the pieces run from a run of short ones to the next long one, that one's
    // start moves to the mean of the run's ends; the run that ends at `start` is the one
    // that the last long piece starts.
    const auto afterRun = [&](std::size_t i, Point2d &corner) {
        double x = 0, y = 0;
        std::size_t count = 0;
        for (; isShort(i); i = (i + 1) % m) {
            const Piece &p = pieceAt(i);
            x += points[p.from].x + points[p.to].x;
            y += points[p.from].y + points[p.to].y;
            count += 2;
        }
        if (count > 0) {
            corner = Point2d(x / static_cast<double>(count), y / static_cast<double>(count));
        }
        return i;
    };
    std::size_t runStart = start;
    while (isShort((runStart + m - 1) % m)) {
        runStart = (runStart + m - 1) % m;
    }
    Point2d firstCorner = point(points[pieceAt(start).from]);
    afterRun(runStart, firstCorner);
    // Room for one more: a loop that is to start inside a segment gains its split.
    Path segments;
    segments.reserve(m + 1);
    // Merging a into b moves the loop off its pieces towards the outside of the union
    // where the loop turns right at their junction, or where they are arcs.
    const auto mergesOutwards = [](const Segment &a, const Segment &b) {
        return a.type != Segment::Type::line ||
               crossOf(a.to.x() - a.from.x(), a.to.y() - a.from.y(), b.to.x() - b.from.x(), b.to.y() - b.from.y()) < 0;
    };
    const auto add = [&](Segment s) {
        if (!segments.empty() && canMerge(segments.back(), s, usualTolerance)) {
            off = off || mergesOutwards(segments.back(), s);
            segments.back() = merged(segments.back(), s);
        } else {
            segments.push_back(s);
        }
    };
    Point2d from = firstCorner;
    for (std::size_t i = start;;) {
        const Segment s = segmentOf(pieceAt(i));
        Point2d to = s.to;
        const std::size_t next = afterRun((i + 1) % m, to);
        if (next != (i + 1) % m || next == start) {
            to = next == start ? firstCorner : to;
        } else {
            to = point(points[pieceAt(next).from]);
        }
        // A piece refitted through an end that the collapse moved off its line or circle
        // would move as a whole: beside a short piece collapsed between two sides that
        // run close (a narrow strip's round end), both sides moved over their whole
        // length, which thinned the strip and could make them cross. Such a piece keeps
        // its line or circle and a line takes it to the moved end.
        const Path bridged = bridgedPiece(pieceAt(i), s, from, to);
        off = off || !bridged.empty() || collapsedPoint(pieceAt(i).from);
        // The line to the moved end stays a line of its own: merged into a neighbour that
        // runs nearly along it, it would turn that one by as much as it bridges.
        segments.insert(segments.end(), bridged.begin(), bridged.end());
        if (bridged.empty()) {
            add(from == s.from && to == s.to ? s : isArc(s) ? Segment(from, to, s.center, s.type) : Segment(from, to));
        }
        if (next == start) {
            break;
        }
        from = to;
        i = next;
    }
    // The last segment merges into the first, as mergeSegments closes a path.
    if (segments.size() >= 2 && canMerge(segments.back(), segments.front(), usualTolerance)) {
        off = off || mergesOutwards(segments.back(), segments.front());
        segments.front() = merged(segments.back(), segments.front());
        segments.pop_back();
    }
    if (moved != nullptr) {
        *moved = off;
    }
    if (2 * segments.size() >= segments.capacity()) {
        return segments;
    }
    Path result;
    result.reserve(segments.size() + 1);
    result.assign(segments.begin(), segments.end());
    return result;
}

// takeArcs: whether arcs are taken (by the clipping), else lines alone.
bool Builder::makeCapsules(bool takeArcs)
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

// Curves are written where they are kept: one made aside and copied in is read back
// wider than its small fields were stored, which stalls the copy.
//
// Appends the arc about the centre counter-clockwise between two points at the
// distance.
std::uint32_t Builder::addArc(Xy centre, std::uint32_t from, std::uint32_t to)
{
    return addArc(centre, d, false, from, to);
}

// Appends the arc of the radius about the centre between two points on its circle,
// clockwise where cw.
std::uint32_t Builder::addArc(Xy centre, double radius, bool cw, std::uint32_t from, std::uint32_t to)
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

Box Builder::boxOf(const Curve &c) const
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

Segment Builder::segmentOf(const Piece &p) const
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

bool Builder::collapsedPoint(std::uint32_t point) const
{
    if (collapsedAt.empty()) {
        return false;
    }
    if (collapsedPoints.empty()) {
        for (const std::uint32_t at : collapsedAt) {
            if (at != none) {
                collapsedPoints.push_back(at);
            }
        }
        std::sort(collapsedPoints.begin(), collapsedPoints.end());
        collapsedPoints.push_back(none); // made, also where no side collapsed
    }
    return collapsedPoints.size() > 1 && std::binary_search(collapsedPoints.begin(), collapsedPoints.end(), point);
}

Path Builder::bridgedPiece(const Piece &p, const Segment &own, Point2d from, Point2d to) const
{
    if (from == own.from && to == own.to && !collapsedPoint(p.from) && !collapsedPoint(p.to)) {
        return {};
    }
    const Curve &c = curves[p.curve];
    const Point2d centre = point(c.centre());
    const double radius = c.radius();
    // How far an end lies off the piece's circle, or off its line.
    const auto off = [&](Point2d q) {
        if (c.arc) {
            return std::abs(std::hypot(q.x() - centre.x(), q.y() - centre.y()) - radius);
        }
        const double length = std::hypot(own.to.x() - own.from.x(), own.to.y() - own.from.y());
        return std::abs(crossOf(own.to.x() - own.from.x(), own.to.y() - own.from.y(), q.x() - own.from.x(),
                                q.y() - own.from.y())) / length;
    };
    // An arc's end at the point where another arc's side collapsed lies off its circle by
    // less than a line that polygons keep, but refitted through it the arc would still
    // move as a whole, and the strip's other side, as near, moves the other way: they
    // cross. The arc ends that much before, and a line takes it on.
    const auto cutBack = [&](std::uint32_t end, Point2d q) {
        return c.arc && off(q) > coordinateRounding * radius && collapsedPoint(end) && own.length > 4 * cutBackLength;
    };
    // Ends that the clipping joined where sides nearly meet are refitted as they were:
    // they move the arc by at most half the gap they close, and bridging them would
    // leave a line at nearly every turn of a finely divided outline.
    const auto moved = [&](std::uint32_t end, Point2d q, Point2d ownEnd) {
        return (!(q == ownEnd) || collapsedPoint(end)) && off(q) > usualTolerance;
    };
    const bool movedFrom = moved(p.from, from, own.from) || cutBack(p.from, from);
    const bool movedTo = moved(p.to, to, own.to) || cutBack(p.to, to);
    if (!movedFrom && !movedTo) {
        return {};
    }
    // Where the piece itself now ends: on its circle as the moved end sees it from the
    // centre (cutBackLength along it towards the other end where the end lies near), or
    // its own end of a line.
    const auto anchor = [&](Point2d q, Point2d end, bool forwards) {
        if (!c.arc) {
            return end;
        }
        const double apart = std::hypot(q.x() - centre.x(), q.y() - centre.y());
        const double angle = off(q) > usualTolerance ? 0.0 : (forwards != c.cw ? 1 : -1) * cutBackLength / radius;
        const double ux = (q.x() - centre.x()) / apart, uy = (q.y() - centre.y()) / apart;
        const double cosine = std::cos(angle), sine = std::sin(angle);
        return Point2d(centre.x() + radius * (cosine * ux - sine * uy), centre.y() + radius * (sine * ux + cosine * uy));
    };
    const Point2d a = movedFrom ? anchor(from, own.from, true) : from, b = movedTo ? anchor(to, own.to, false) : to;
    Segment kept = own;
    if (c.arc) {
        kept = arcOnCircle(a, b, centre, radius, c.cw ? Segment::Type::arcCw : Segment::Type::arcCcw);
        // The projections keep the piece's sense where its arc grows by no more than the
        // ends moved; one whose ends turned round would run the other way about the circle.
        if (within(a, b, 2 * usualTolerance) || !(kept.length <= own.length + 2 * snapDistance)) {
            return {};
        }
    } else {
        kept = Segment(a, b);
    }
    Path bridged;
    if (movedFrom) {
        bridged.emplace_back(from, a);
    }
    bridged.push_back(kept);
    if (movedTo) {
        bridged.emplace_back(b, to);
    }
    return bridged;
}

// Chains the kept pieces (in the order of their curves) into loops, each from its
// lowest junction; false where a point has two pieces leaving it or none.
bool Builder::chained()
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

} // namespace vngeo::d2::Internal::buffers

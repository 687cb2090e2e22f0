#include "vngeo/d2/contourdiscretization.hpp"

#include "d2/contourrepair.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace vngeo::d2 {

namespace {

// Neighbouring segments that continue each other are merged at this tolerance.
constexpr double mergeTolerance = 1e-4;
// The refinement stops once the tolerance it would test is finer than this.
constexpr double finestRefinedTolerance = 1.0 / 64;
// Below this cross product two unit tangents count as parallel.
constexpr double parallelTangents = 1e-6;
// How far beyond its edges segmentsTouch reaches: boxes of pieces are grown by it
// before they are compared, so that the box test never hides a contact.
constexpr double contactReach = 2e-4;

void requirePositive(double tolerance)
{
    if (!(tolerance > 0) || !std::isfinite(tolerance)) {
        std::ostringstream message;
        message << "Contour discretisation needs a positive tolerance, got " << tolerance;
        throw VNexception(message.str());
    }
}

// Arcs that turn with a counter-clockwise contour bulge out of the material: for an
// outward polyline they are approximated from outside, and those that turn against it
// when inward.
bool isApproximatedFromOutside(const Segment &s, bool inward)
{
    return (s.type == Segment::Type::arcCcw && !inward) || (s.type == Segment::Type::arcCw && inward);
}

Vector2d unitVector(const Vector2d &v)
{
    return v / norm(v);
}

// The unit tangent in the direction of travel at a point of the segment.
Vector2d tangentAt(const Segment &s, const Point2d &p)
{
    if (!isArc(s)) {
        return unitVector(s.to - s.from);
    }
    const Vector2d w = unitVector(p - s.center);
    return s.type == Segment::Type::arcCcw ? Vector2d(-w.y(), w.x()) : Vector2d(w.y(), -w.x());
}

// The number of interior points of an arc and the angle between them.
std::pair<std::int64_t, double> arcSteps(const Segment &arc, bool outside, double tolerance)
{
    const double phi = sweepAngle(arc);
    const double r = arc.radius;
    std::int64_t n = 2;
    if (outside || r > tolerance) {
        const double alpha = outside ? std::acos(r / (r + tolerance)) : std::acos((r - tolerance) / r);
        n = static_cast<std::int64_t>(std::ceil(std::abs(phi) / (2 * alpha))) - 1;
    }
    return {n, n >= 1 ? phi / static_cast<double>(n + 1) : phi};
}

// Where the tangents at a and b meet. Nearly parallel tangents belong to a step so short
// that the corner is the middle of the chord for all purposes.
Point2d tangentIntersection(const Point2d &a, const Vector2d &ta, const Point2d &b, const Vector2d &tb)
{
    const double c = cross(ta, tb);
    if (std::abs(c) < parallelTangents) {
        return midpoint(a, b);
    }
    return a + (cross(b - a, tb) / c) * ta;
}

struct Piece
{
    DiscreteContour contour;
    std::size_t segment = 0;
    Box2d box; // of the piece's edges, the one to its successor included, grown by contactReach
};

bool overlap(const Box2d &a, const Box2d &b)
{
    return a.lower.x() <= b.upper.x() && b.lower.x() <= a.upper.x() && a.lower.y() <= b.upper.y() &&
           b.lower.y() <= a.upper.y();
}

// Piece numbers by the cells of a uniform grid that their boxes cover, so that the pieces
// near one piece are found without looking at all of them. Entries are only ever added:
// a rebuilt piece is entered again under its new box, and the caller checks the current
// boxes, so an entry that is out of date costs a look and hides nothing.
class PieceGrid
{
public:
    // Cells as large as the pieces are on average.
    void reset(const std::vector<Box2d> &boxes)
    {
        cells.clear();
        large.clear();
        double extent = 0;
        std::size_t counted = 0;
        for (const Box2d &b : boxes) {
            if (!b.isEmpty()) {
                extent += std::max(b.upper.x() - b.lower.x(), b.upper.y() - b.lower.y());
                origin = counted == 0 ? b.lower : origin;
                ++counted;
            }
        }
        cell = counted == 0 ? 1 : extent / static_cast<double>(counted);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            insert(static_cast<std::uint32_t>(i), boxes[i]);
        }
    }

    void insert(std::uint32_t piece, const Box2d &box)
    {
        if (box.isEmpty()) {
            return;
        }
        const Range r = range(box);
        if (!r || r->cellCount() > maxCellsPerPiece) {
            large.push_back(piece);
            return;
        }
        for (std::int64_t x = r->x0; x <= r->x1; ++x) {
            for (std::int64_t y = r->y0; y <= r->y1; ++y) {
                cells[key(x, y)].push_back(piece);
            }
        }
    }

    // Adds the pieces entered under a cell that the box covers, in no order and possibly
    // repeated. False, adding nothing, when the box covers more than `limit` cells: the
    // caller then looks at every piece.
    bool collect(const Box2d &box, std::size_t limit, std::vector<std::uint32_t> &found) const
    {
        const Range r = range(box);
        if (!r || r->cellCount() > limit) {
            return false;
        }
        found.insert(found.end(), large.begin(), large.end());
        for (std::int64_t x = r->x0; x <= r->x1; ++x) {
            for (std::int64_t y = r->y0; y <= r->y1; ++y) {
                if (const auto it = cells.find(key(x, y)); it != cells.end()) {
                    found.insert(found.end(), it->second.begin(), it->second.end());
                }
            }
        }
        return true;
    }

private:
    static constexpr std::size_t maxCellsPerPiece = 64;
    // Cell numbers stay below this, so that keys never overflow.
    static constexpr double maxCellNumber = 1e9;

    struct CellRange
    {
        std::int64_t x0, y0, x1, y1;
        [[nodiscard]] std::size_t cellCount() const
        {
            return static_cast<std::size_t>(x1 - x0 + 1) * static_cast<std::size_t>(y1 - y0 + 1);
        }
    };
    using Range = std::optional<CellRange>;

    Range range(const Box2d &box) const
    {
        const double x0 = std::floor((box.lower.x() - origin.x()) / cell);
        const double y0 = std::floor((box.lower.y() - origin.y()) / cell);
        const double x1 = std::floor((box.upper.x() - origin.x()) / cell);
        const double y1 = std::floor((box.upper.y() - origin.y()) / cell);
        for (const double v : {x0, y0, x1, y1}) {
            if (!(std::abs(v) < maxCellNumber)) {
                return std::nullopt;
            }
        }
        return CellRange{static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0), static_cast<std::int64_t>(x1),
                         static_cast<std::int64_t>(y1)};
    }

    static std::uint64_t key(std::int64_t x, std::int64_t y)
    {
        const auto offset = static_cast<std::int64_t>(maxCellNumber) + 1;
        return (static_cast<std::uint64_t>(x + offset) << 32) | static_cast<std::uint64_t>(y + offset);
    }

    double cell = 1;
    Point2d origin;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    std::vector<std::uint32_t> large;
};

// The pieces of a contour's segments and their refinement where they cross.
class PieceChain
{
public:
    PieceChain(const Path &segments, bool inward)
        : segments(segments)
        , inward(inward)
    {
    }

    DiscreteContour build(std::size_t k, double tolerance) const
    {
        const std::size_t previous = k == 0 ? segments.size() - 1 : k - 1;
        return discretizeSegment(segments[k], segments[previous], static_cast<std::int64_t>(k), inward, tolerance);
    }

    void buildAll(double tolerance)
    {
        for (std::size_t k = 0; k < segments.size(); ++k) {
            DiscreteContour piece = build(k, tolerance);
            if (!piece.points.empty()) {
                pieces.push_back(Piece{std::move(piece), k, {}});
            }
        }
    }

    // Passes at halved tolerances while a pass finds approximations that cross.
    void refine(double tolerance)
    {
        if (tolerance < finestRefinedTolerance) {
            return;
        }
        std::vector<Box2d> boxes;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            pieces[i].box = edgeBox(i);
            boxes.push_back(pieces[i].box);
        }
        grid.reset(boxes);
        double current = tolerance;
        for (;;) {
            const double tested = current;
            current /= 2;
            if (tested < finestRefinedTolerance || !refinementPass(current)) {
                return;
            }
        }
    }

    DiscreteContour concatenated() &&
    {
        DiscreteContour result;
        for (Piece &piece : pieces) {
            auto &c = piece.contour;
            result.points.insert(result.points.end(), c.points.begin(), c.points.end());
            result.origins.insert(result.origins.end(), c.origins.begin(), c.origins.end());
        }
        while (result.points.size() > 1 && squaredDistance(result.points.back(), result.points.front()) < coincidentSquared) {
            result.points.pop_back();
            result.origins.pop_back();
        }
        return result;
    }

private:
    // A rebuilt piece can in principle end up without points; such pieces have no edges
    // and are passed over when looking for a successor.
    std::size_t nextFilled(std::size_t i) const
    {
        std::size_t next = i;
        do {
            next = next + 1 == pieces.size() ? 0 : next + 1;
        } while (pieces[next].contour.points.empty() && next != i);
        return next;
    }

    std::size_t previousFilled(std::size_t i) const
    {
        std::size_t previous = i;
        do {
            previous = previous == 0 ? pieces.size() - 1 : previous - 1;
        } while (pieces[previous].contour.points.empty() && previous != i);
        return previous;
    }

    DiscreteSegment edge(std::size_t piece, std::size_t i) const
    {
        const auto &points = pieces[piece].contour.points;
        if (i + 1 < points.size()) {
            return {points[i], points[i + 1]};
        }
        return {points[i], pieces[nextFilled(piece)].contour.points.front()};
    }

    Box2d edgeBox(std::size_t i) const
    {
        Box2d box;
        const auto &points = pieces[i].contour.points;
        if (!points.empty()) {
            for (const Point2d &p : points) {
                box = extended(box, p);
            }
            box = extended(box, edge(i, points.size() - 1).second);
            box.lower = box.lower - Vector2d(contactReach, contactReach);
            box.upper = box.upper + Vector2d(contactReach, contactReach);
        }
        return box;
    }

    void updateBox(std::size_t i)
    {
        pieces[i].box = edgeBox(i);
        grid.insert(static_cast<std::uint32_t>(i), pieces[i].box);
    }

    struct Hit
    {
        std::size_t point; // u, the start of the edge of piece o
        std::size_t piece; // r
    };

    // The first edge of piece o, in order, that touches an edge of another piece: of the
    // later pieces only, or of all others once the pass has had a hit.
    std::optional<Hit> firstHit(std::size_t o, bool anyOther) const
    {
        // The pieces whose boxes meet o's, in order: only their edges can touch o's.
        const std::size_t from = anyOther ? 0 : o + 1;
        std::vector<std::uint32_t> near;
        if (!grid.collect(pieces[o].box, pieces.size() - from, near)) {
            near.resize(pieces.size() - from);
            std::iota(near.begin(), near.end(), static_cast<std::uint32_t>(from));
        }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        std::vector<std::size_t> candidates;
        for (const std::size_t r : near) {
            if (r >= from && r != o && !pieces[r].contour.points.empty() && overlap(pieces[o].box, pieces[r].box)) {
                candidates.push_back(r);
            }
        }
        if (candidates.empty()) {
            return std::nullopt;
        }
        const std::size_t count = pieces[o].contour.points.size();
        for (std::size_t u = 0; u < count; ++u) {
            const DiscreteSegment first = edge(o, u);
            for (const std::size_t r : candidates) {
                for (std::size_t s = 0; s < pieces[r].contour.points.size(); ++s) {
                    const DiscreteSegment second = edge(r, s);
                    if (first.second == second.first || first.first == second.second) {
                        continue;
                    }
                    if (segmentsTouch(first, second)) {
                        return Hit{u, r};
                    }
                }
            }
        }
        return std::nullopt;
    }

    void rebuild(std::size_t i, double tolerance)
    {
        pieces[i].contour = build(pieces[i].segment, tolerance);
        // The piece's first point ends the edge that leaves the piece before it.
        updateBox(i);
        updateBox(previousFilled(i));
    }

    bool refinementPass(double tolerance)
    {
        bool hadHit = false;
        for (std::size_t o = 0; o < pieces.size(); ++o) {
            const auto &origins = pieces[o].contour.origins;
            if (origins.empty() || !origins.back().fromArc) {
                continue;
            }
            const std::optional<Hit> hit = firstHit(o, hadHit);
            if (!hit) {
                continue;
            }
            const auto &r = pieces[hit->piece].contour;
            if (r.origins.back().fromArc || hit->point + 1 == pieces[o].contour.points.size()) {
                rebuild(hit->piece, tolerance);
            }
            rebuild(o, tolerance);
            hadHit = true;
        }
        return hadHit;
    }

    const Path &segments;
    const bool inward;
    std::vector<Piece> pieces;
    PieceGrid grid;
};

// A hole's polyline turned clockwise, every edge keeping its own origin.
DiscreteContour turnedClockwise(DiscreteContour &&contour)
{
    std::reverse(contour.points.begin(), contour.points.end());
    mirrorPositionSequence(contour.origins);
    return std::move(contour);
}

Polygon counterClockwise(const Polygon &polygon)
{
    return polygon.isClockwise() ? Polygon(reversed(Path(polygon.path))) : polygon;
}

} // namespace

DiscreteContour discretizeSegment(const Segment &segment, const Segment &previous, std::int64_t segmentIndex,
                                  bool inward, double tolerance)
{
    requirePositive(tolerance);
    DiscreteContour piece;
    const bool arc = isArc(segment);
    const EdgeOrigin origin{segmentIndex, arc};
    const auto emit = [&](const Point2d &p) {
        piece.points.push_back(p);
        piece.origins.push_back(origin);
    };

    const bool outside = arc && isApproximatedFromOutside(segment, inward);
    bool withStart = true;
    if (outside || (isArc(previous) && isApproximatedFromOutside(previous, inward))) {
        // Leaving exactly back along the arrival: the start point would be the tip of a
        // spike of zero width.
        const Vector2d leaving = tangentAt(segment, segment.from);
        const Vector2d arriving = tangentAt(previous, previous.to);
        withStart = !(leaving.x() == -arriving.x() && leaving.y() == -arriving.y());
    }
    if (withStart) {
        emit(segment.from);
    }
    if (!arc) {
        return piece;
    }

    const auto [n, step] = arcSteps(segment, outside, tolerance);
    const Vector2d radial = segment.from - segment.center;
    std::vector<Point2d> interior;
    for (std::int64_t i = 1; i <= n; ++i) {
        const double a = static_cast<double>(i) * step;
        const double c = std::cos(a);
        const double s = std::sin(a);
        interior.push_back(segment.center + Vector2d(c * radial.x() - s * radial.y(), s * radial.x() + c * radial.y()));
    }
    if (!outside) {
        for (const Point2d &q : interior) {
            emit(q);
        }
        return piece;
    }
    // The corners of the tangent polyline over from, the interior points and to.
    Point2d a = segment.from;
    Vector2d ta = tangentAt(segment, a);
    const auto corner = [&](const Point2d &b) {
        const Vector2d tb = tangentAt(segment, b);
        emit(tangentIntersection(a, ta, b, tb));
        a = b;
        ta = tb;
    };
    for (const Point2d &q : interior) {
        corner(q);
    }
    corner(segment.to);
    return piece;
}

DiscreteContour discretizeContour(const Polygon &contour, bool inward, double tolerance)
{
    requirePositive(tolerance);
    const Polygon merged(mergeSegments(contour.path, mergeTolerance));
    if (merged.path.empty()) {
        return {};
    }
    PieceChain chain(merged.path, inward);
    chain.buildAll(tolerance);
    chain.refine(tolerance);
    DiscreteContour result = std::move(chain).concatenated();
    if (result.isSimple()) {
        return result;
    }
    return inward ? DiscreteContour{} : repairContour(result);
}

DiscreteInnerOuterContours discretizeInnerOuterPolygon(const InnerOuterPolygon &polygon, bool inward,
                                                       double tolerance)
{
    DiscreteInnerOuterContours result;
    result.outerContour = discretizeContour(counterClockwise(polygon.outerPolygon), inward, tolerance);
    result.innerContours.reserve(polygon.innerPolygons.size());
    for (const Polygon &hole : polygon.innerPolygons) {
        result.innerContours.push_back(turnedClockwise(discretizeContour(counterClockwise(hole), !inward, tolerance)));
    }
    return result;
}

} // namespace vngeo::d2

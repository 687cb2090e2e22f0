#include "vngeo/d2/pathoffset.hpp"

#include "vngeo/d2/hull.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "d2/loopchecks.hpp"
#include "d2/linebuffers.hpp"
#include "d2/internal.hpp"
#include "vngeo/d2/polygonrelations.hpp"
#include "d2/regionunion.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vngeo::d2 {

namespace {

using Internal::unit;
using Type = Segment::Type;

// Smallest distance and offset radius, closedness, containment, probing, moving along
// the path and splitting.
constexpr double tolerance = 1e-4;
// The segments of an open path at most whose raw offset tells which loop it runs along.
constexpr std::size_t votingSegments = 512;
// Arc samples per integer ring point: a quarter of the samples, at most 250 / 4.
constexpr std::size_t ringSampleCap = 250;
// How far the checked offset may stray from the distance and break off: short pieces
// collapse and ends are joined within the loop extraction's snapping distance of 1e-3, and
// along a finely divided ring a chord merged of a run of straight pieces strays up to a
// few thousandths inside at its middle, where the offset may start (2.3e-3 on a wavy disc
// of 200,000 lines at 5).
constexpr double checkClearance = 5e-3;

Point2d plus(Point2d p, Point2d direction, double f)
{
    return Point2d(p.x() + f * direction.x(), p.y() + f * direction.y());
}

Type opposite(Type t)
{
    return t == Type::arcCcw ? Type::arcCw : Type::arcCcw;
}

// The clockwise angle in [0, 2 pi) that turns the direction `reference` into `v`.
double clockwiseAngle(Point2d reference, Point2d v)
{
    const double angle = std::atan2(reference.x() * v.y() - reference.y() * v.x(),
                                    reference.x() * v.x() + reference.y() * v.y());
    return angle <= 0 ? -angle : 2 * std::numbers::pi - angle;
}

Path offsetSingleSegment(const Segment &s, double distance)
{
    if (s.type == Type::line) {
        const Point2d t = startDirection(s);
        const Point2d right(t.y(), -t.x());
        return {Segment(plus(s.from, right, distance), plus(s.to, right, distance))};
    }
    const double sense = s.type == Type::arcCcw ? 1 : -1;
    if (s.radius + sense * distance <= tolerance) {
        return {};
    }
    const Point2d from = plus(s.from, unit(s.center, s.from), sense * distance);
    const Point2d to = plus(s.to, unit(s.center, s.to), sense * distance);
    return {Segment(from, to, s.center, s.type)};
}

Polygon reversedLoop(const Polygon &loop)
{
    return Polygon(reversed(Path(loop.path)));
}

// The boundary loop of the union's first region that runs beside the closed path on the
// offset side, or null.
const Polygon *closedPathLoop(const InnerOuterPolygon &region, const Polygon &closed, double distance)
{
    const bool inwards = (distance < 0) == (closed.orientation() == 1);
    if (!inwards) {
        return &region.outerPolygon;
    }
    if (region.innerPolygons.empty()) {
        return nullptr;
    }
    // Of the holes inside the path (the union also leaves small ones between buffers, inside
    // and outside it) the largest.
    const Polygon *chosen = nullptr;
    for (const Polygon &hole : region.innerPolygons) {
        if (!hole.path.empty() && (chosen == nullptr || hole.area() > chosen->area()) &&
            closed.contains(hole.path.back().to, tolerance)) {
            chosen = &hole;
        }
    }
    return chosen;
}

// The segments of several loops by the cells of a grid of about their length, for telling
// which loop a point lies near.
class LoopGrid
{
public:
    LoopGrid(const std::vector<const Polygon *> &loops, double within)
        : loops(loops)
        , within(within)
    {
        double length = 0;
        std::size_t count = 0;
        for (const Polygon *loop : loops) {
            for (const Segment &s : loop->path) {
                length += s.length;
                ++count;
            }
        }
        cell = std::max(4 * length / static_cast<double>(std::max<std::size_t>(count, 1)), 64 * within);
        for (std::size_t l = 0; l < loops.size(); ++l) {
            for (std::size_t k = 0; k < loops[l]->path.size(); ++k) {
                const auto box = boundingBox(loops[l]->path[k]);
                forCells(box.lower.x() - within, box.lower.y() - within, box.upper.x() + within, box.upper.y() + within,
                         [&](std::int64_t c) { cells[c].emplace_back(l, k); });
            }
        }
    }

    // A loop that passes within the distance of p, the first of them; absent where none does.
    [[nodiscard]] std::optional<std::size_t> loopNear(Point2d p) const
    {
        const auto found = cells.find(key(index(p.x()), index(p.y())));
        if (found == cells.end()) {
            return std::nullopt;
        }
        std::optional<std::size_t> near;
        for (const auto &[l, k] : found->second) {
            if ((!near || l < *near) && squaredDistance(loops[l]->path[k], p, tolerance) <= within * within) {
                near = l;
            }
        }
        return near;
    }

private:
    [[nodiscard]] std::int64_t index(double v) const { return static_cast<std::int64_t>(std::floor(v / cell)); }
    static std::int64_t key(std::int64_t i, std::int64_t j) { return i * 1000003 + j; }

    template <typename Visit>
    void forCells(double x0, double y0, double x1, double y1, Visit &&visit) const
    {
        for (std::int64_t i = index(x0); i <= index(x1); ++i) {
            for (std::int64_t j = index(y0); j <= index(y1); ++j) {
                visit(key(i, j));
            }
        }
    }

    const std::vector<const Polygon *> &loops;
    double within;
    double cell = 1;
    std::unordered_map<std::int64_t, std::vector<std::pair<std::size_t, std::size_t>>> cells;
};

// Of the union's loops, the one that the offset of an open path runs along: the only
// loop, or the one on which most of the path's raw offset on that side lies. Each segment
// (of up to votingSegments spread along the path) whose point at the distance beside its
// middle lies on a loop votes for that loop by its length; a segment whose point lies
// inside the union, nearer to other segments, has no say. (A probe from one segment, the
// longest, found no loop where that segment lay deep in a crowded bay, and one beside a
// hairpin met the far loop.) Where no point lies on a loop the outer loop is taken.
const Polygon *openPathLoop(const Path &path, const InnerOuterPolygon &region, double distance)
{
    std::vector<const Polygon *> candidates{&region.outerPolygon};
    for (const Polygon &inner : region.innerPolygons) {
        candidates.push_back(&inner);
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    std::vector<double> votes(candidates.size(), 0);
    const LoopGrid grid(candidates, checkClearance);
    const std::size_t stride = (path.size() + votingSegments - 1) / votingSegments;
    for (std::size_t k = 0; k < path.size(); k += stride) {
        const Segment &s = path[k];
        if (s.length < tolerance) {
            continue;
        }
        const Point2d middle = moveAlongPath(Path{s}, false, s.from, s.length / 2, tolerance);
        Point2d normal;
        if (s.type == Type::line) {
            const Point2d t = unit(s.from, s.to);
            normal = Point2d(t.y(), -t.x());
        } else {
            const Point2d v = unit(s.center, middle);
            normal = s.type == Type::arcCcw ? v : Point2d(-v.x(), -v.y());
        }
        if (const std::optional<std::size_t> near = grid.loopNear(plus(middle, normal, distance))) {
            votes[*near] += s.length;
        }
    }
    const auto most = std::max_element(votes.begin(), votes.end());
    return *most > 0 ? candidates[static_cast<std::size_t>(most - votes.begin())] : candidates.front();
}

// How many samples loopSectionAlongPath makes of a loop at most, for an open path whose
// ends the loop's caps do not settle; beyond, nearestSection cuts the loop.
constexpr double sampledLoopLimit = 20000;

double loopSamples(const Polygon &loop)
{
    double count = 0;
    for (const Segment &s : loop.path) {
        count += Internal::sampleMeasure(s);
    }
    return count;
}

std::int32_t truncatedSaturated(double v)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(v, lowest, highest));
}

// The builders' rounding margins scale with the coordinates' magnitude (1e-9 of it where
// they match crossings and fit arcs), which 1e8 from the origin makes 0.1: more than
// short offsets and the loop extraction's snapping allow, so that small parts far out
// lost pieces of their offsets or all of them. A path whose coordinates are that much
// larger than it and the distance is offset about its box's middle and moved back.
Box2d boxOf(const Path &path)
{
    Box2d box;
    for (const Segment &s : path) {
        Internal::growBox(box, boundingBox(s));
    }
    return box;
}

std::optional<Point2d> originShift(const Path &path, double distance)
{
    return Internal::localOrigin(boxOf(path), distance);
}

// Far beyond an open path's size (the distance this many times its box's diagonal) the
// union of its segments' buffers is bounded by its hull grown by the distance: arcs about
// its corners, lines beside its sides that are lines of the path, arcs beside its arcs,
// and where the hull bridges a bay, the neighbours' curves until they cross. The builders'
// margins, relative to coordinates as large as the distance, left arcs' buffers to the
// union of the capsules, which there lost pieces of the loop or all of it from 1e7 on.
constexpr double farBeyond = 100;
// Samples of an arc among the points whose hull is taken: enough to find an arc that the
// hull runs along, whose grown curve the check of the loop would otherwise find nearer
// than the distance.
constexpr int hullArcSamples = 64;
// The hull's corners times the path's segments at most for that: beyond, the union of the
// buffers is made as nearer.
constexpr double farWorkLimit = 4e6;

// The line or circle on which a piece of a loop lies.
struct Carrier
{
    bool arc = false;
    Point2d centre; // of the circle, or a point of the line
    double radius = 0;
    Point2d along; // the line's direction
};

// The points where two carriers cross. Squares of radii are differenced as products of
// their sum and difference: far out they differ by far less than they measure.
std::vector<Point2d> crossings(const Carrier &a, const Carrier &b)
{
    if (!a.arc && !b.arc) {
        const double den = a.along.x() * b.along.y() - a.along.y() * b.along.x();
        if (std::abs(den) < 1e-15) {
            return {};
        }
        const double wx = b.centre.x() - a.centre.x(), wy = b.centre.y() - a.centre.y();
        return {plus(a.centre, a.along, (wx * b.along.y() - wy * b.along.x()) / den)};
    }
    if (!a.arc || !b.arc) {
        const Carrier &line = a.arc ? b : a;
        const Carrier &circle = a.arc ? a : b;
        const double wx = line.centre.x() - circle.centre.x(), wy = line.centre.y() - circle.centre.y();
        const double half = wx * line.along.x() + wy * line.along.y();
        const double across = wx * line.along.y() - wy * line.along.x();
        const double discriminant = (circle.radius - across) * (circle.radius + across);
        if (discriminant < 0) {
            return {};
        }
        const double root = std::sqrt(discriminant);
        return {plus(line.centre, line.along, -half - root), plus(line.centre, line.along, -half + root)};
    }
    const double dx = b.centre.x() - a.centre.x(), dy = b.centre.y() - a.centre.y();
    const double apart = std::hypot(dx, dy);
    if (!(apart > 0)) {
        return {};
    }
    const double along = (apart + (a.radius - b.radius) * (a.radius + b.radius) / apart) / 2;
    const double h2 = (a.radius - along) * (a.radius + along);
    if (h2 < 0) {
        return {};
    }
    const double h = std::sqrt(h2);
    const Point2d u(dx / apart, dy / apart);
    const Point2d m = plus(a.centre, u, along);
    return {plus(m, Point2d(-u.y(), u.x()), h), plus(m, Point2d(u.y(), -u.x()), h)};
}

// A piece of the grown hull: its carrier, whether it meets the piece before where they
// touch (a corner's arc and the side or arc of the path that ends there), and the point
// near which it crosses the piece before otherwise.
struct HullPiece
{
    Carrier carrier;
    bool smooth = false;
    Point2d aim;
};

// Where two carriers touch: the foot of a circle's centre on a line, or the point of the
// larger circle towards the smaller one's centre.
std::optional<Point2d> touching(const Carrier &a, const Carrier &b)
{
    if (a.arc != b.arc) {
        const Carrier &line = a.arc ? b : a;
        const Carrier &circle = a.arc ? a : b;
        const double t = (circle.centre.x() - line.centre.x()) * line.along.x() + (circle.centre.y() - line.centre.y()) * line.along.y();
        return plus(line.centre, line.along, t);
    }
    if (!a.arc) {
        return std::nullopt;
    }
    const Carrier &larger = a.radius >= b.radius ? a : b;
    const Carrier &smaller = a.radius >= b.radius ? b : a;
    if (Internal::coincide(larger.centre, smaller.centre)) {
        return std::nullopt;
    }
    return plus(larger.centre, unit(larger.centre, smaller.centre), larger.radius);
}

// The closed loop of the pieces in order, each from where it meets the piece before to
// where it meets the next; a piece that its neighbours' crossing passes is left out, and
// they cross instead. Absent where two pieces neither touch nor cross.
std::optional<Path> loopOfPieces(std::vector<HullPiece> pieces)
{
    for (std::size_t round = 0; pieces.size() >= 2; ++round) {
        const std::size_t m = pieces.size();
        std::vector<Point2d> starts;
        for (std::size_t k = 0; k < m; ++k) {
            const HullPiece &before = pieces[(k + m - 1) % m], &piece = pieces[k];
            std::optional<Point2d> start;
            if (piece.smooth) {
                start = touching(before.carrier, piece.carrier);
            } else {
                for (const Point2d q : crossings(before.carrier, piece.carrier)) {
                    if (!start || Internal::dist2(q, piece.aim) < Internal::dist2(*start, piece.aim)) {
                        start = q;
                    }
                }
            }
            if (!start) {
                return std::nullopt;
            }
            starts.push_back(*start);
        }
        // A piece that its neighbours' crossing passes runs backwards between its ends (an
        // arc more than one and a half turns: a corner's turns less than a half turn).
        std::optional<std::size_t> passed;
        Path loop;
        for (std::size_t k = 0; k < m && !passed; ++k) {
            const Carrier &c = pieces[k].carrier;
            const Point2d from = starts[k], to = starts[(k + 1) % m];
            if (Internal::coincide(from, to)) {
                continue;
            }
            if (!c.arc) {
                if ((to.x() - from.x()) * c.along.x() + (to.y() - from.y()) * c.along.y() <= 0) {
                    passed = k;
                }
                loop.emplace_back(from, to);
                continue;
            }
            double sweep = std::atan2(to.y() - c.centre.y(), to.x() - c.centre.x()) -
                           std::atan2(from.y() - c.centre.y(), from.x() - c.centre.x());
            if (sweep < 0) {
                sweep += 2 * std::numbers::pi;
            }
            if (sweep > 1.5 * std::numbers::pi) {
                passed = k;
            }
            loop.push_back(arcOnCircle(from, to, c.centre, c.radius, Type::arcCcw));
        }
        if (!passed) {
            return loop;
        }
        if (round == pieces.size() || m <= 2) {
            return std::nullopt;
        }
        const Point2d aim = starts[*passed];
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(*passed));
        HullPiece &after = pieces[*passed % pieces.size()];
        after.smooth = false;
        after.aim = aim;
    }
    return std::nullopt;
}

// Where the loop does not lie at the distance from the path: of its pieces' ends and a
// few points between them, the first one nearer or farther than the distance by more than
// the rounding of coordinates as large as the distance, and for a point nearer, the path's
// segment nearest to it (the path's size for one farther). Absent where every such point
// lies at the distance.
std::optional<std::size_t> segmentNearerThanDistance(const Path &loop, const Path &path, double d)
{
    const double slack = 1e-9 * d + tolerance;
    for (const Segment &s : loop) {
        for (const Point2d p : equidistantPoints(s, 5)) {
            double least = std::numeric_limits<double>::infinity();
            std::size_t nearest = 0;
            for (std::size_t k = 0; k < path.size(); ++k) {
                const double squared = squaredDistance(path[k], p, tolerance);
                if (squared < least) {
                    least = squared;
                    nearest = k;
                }
            }
            const double off = std::sqrt(least) - d;
            if (!(std::abs(off) <= slack)) {
                return off < 0 ? nearest : path.size();
            }
        }
    }
    return std::nullopt;
}

// How often the loop is made again with the points of a segment that it came too near to
// among the hull's points, before the union of the buffers is made as nearer.
constexpr int farLoopRounds = 4;

// The outer loop of the union of an open path's segment buffers far beyond its size, of
// the hull of its corners and of points along its arcs, and checked to lie at the
// distance (made again with the points of a segment it came too near to among the hull's).
// Absent nearer, for a path of fewer than two hull corners, or where the loop does not lie
// at the distance after a few such rounds.
std::optional<Polygon> farLoop(const Path &path, double d)
{
    const Box2d box = boxOf(path);
    const double diagonal = std::hypot(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
    if (box.isEmpty() || !(d > farBeyond * std::max(diagonal, 1.0))) {
        return std::nullopt;
    }
    // Each point of the hull's input: a corner of the path (the index of a segment it
    // starts, or the path's size for the end) or a point inside an arc (the index of the
    // arc, offset by the path's size plus one).
    const std::size_t n = path.size();
    std::vector<Point2d> points;
    std::map<std::pair<double, double>, std::size_t> tags;
    const auto key = [](Point2d p) { return std::pair{p.x() + 0.0, p.y() + 0.0}; }; // one zero
    const auto add = [&](Point2d p, std::size_t tag) {
        if (tags.emplace(key(p), tag).second) {
            points.push_back(p);
        }
    };
    for (std::size_t k = 0; k < n; ++k) {
        add(path[k].from, k);
    }
    add(path.back().to, n);
    for (std::size_t k = 0; k < n; ++k) {
        if (isArc(path[k])) {
            const std::vector<Point2d> along = equidistantPoints(path[k], hullArcSamples + 2);
            for (std::size_t i = 1; i + 1 < along.size(); ++i) {
                add(along[i], n + 1 + k);
            }
        }
    }
    const std::vector<Point2d> corners = convexHull(points);
    // The corners beside the hull's sides and the check of the loop each measure every
    // segment against every side.
    if (corners.size() < 2 || static_cast<double>(corners.size()) * static_cast<double>(n + 1) > farWorkLimit) {
        return std::nullopt;
    }
    // Points of the path that a loop came too near to, with the hull's side they lie beside
    // (see the rounds below).
    std::vector<std::pair<Point2d, std::size_t>> drawnIn;
    // The side of the hull that a point inside it lies nearest to, of those it lies beside.
    const auto sideBeside = [&](Point2d q) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point2d from = corners[i], to = corners[(i + 1) % corners.size()];
            const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
            if (!(length > 0)) {
                continue;
            }
            const Point2d along = unit(from, to);
            const double t = (q.x() - from.x()) * along.x() + (q.y() - from.y()) * along.y();
            const double inside = (q.x() - from.x()) * -along.y() + (q.y() - from.y()) * along.x();
            if (t > 0 && t < length && std::abs(inside) < least) {
                least = std::abs(inside);
                best = i;
            }
        }
        return best;
    };
    const auto cornerOf = [&](Point2d p) { return tags.at(key(p)); };
    const auto arcOf = [&](Point2d p) -> std::optional<std::size_t> {
        const std::size_t tag = tags.at(key(p));
        return tag > n ? std::optional<std::size_t>(tag - n - 1) : std::nullopt;
    };
    const auto cornerPoint = [&](std::size_t corner) { return corner < n ? path[corner].from : path.back().to; };
    // Whether the segment is a line or arc of the path that ends at the corner.
    const auto endsAt = [&](std::size_t segment, std::size_t corner) { return corner == segment || corner == segment + 1; };
    const double scale = d + std::max({std::abs(box.lower.x()), std::abs(box.lower.y()), std::abs(box.upper.x()), std::abs(box.upper.y())});
    const auto onPath = [&](Point2d p) {
        double least = std::numeric_limits<double>::infinity();
        for (const Segment &s : path) {
            least = std::min(least, squaredDistance(s, p, tolerance));
        }
        return least <= Internal::sq(1e-12 * scale);
    };
    // The loop about the hull's corners with the path's corners beside its sides between
    // them, nearer to a side than the curves about its ends dip where they cross beyond it
    // (its length squared over eight times the distance): such a corner may bound the union
    // there, or the side may run along a line of the path whose corner the hull passes over
    // in its middle. The points drawn in go beside their sides too.
    const auto loopAboutHull = [&]() -> std::optional<Path> {
        std::vector<Point2d> hull;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point2d from = corners[i], to = corners[(i + 1) % corners.size()];
            hull.push_back(from);
            const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
            if (!(length > 0)) {
                continue;
            }
            const Point2d along = unit(from, to);
            const double band = length * length / (8 * d) + 1e-12 * (d + std::max(std::abs(from.x()), std::abs(from.y())));
            std::vector<std::pair<double, Point2d>> beside;
            const auto putBeside = [&](Point2d q) {
                const double t = (q.x() - from.x()) * along.x() + (q.y() - from.y()) * along.y();
                if (t > 0 && t < length && !(q == from) && !(q == to)) {
                    beside.emplace_back(t, q);
                }
            };
            for (std::size_t k = 0; k <= n; ++k) {
                const Point2d q = cornerPoint(k);
                const double inside = (q.x() - from.x()) * -along.y() + (q.y() - from.y()) * along.x();
                if (std::abs(inside) <= band) {
                    putBeside(q);
                }
            }
            for (const auto &[q, side] : drawnIn) {
                if (side == i) {
                    putBeside(q);
                }
            }
            std::sort(beside.begin(), beside.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            for (std::size_t k = 0; k < beside.size(); ++k) {
                // A point drawn in that the band took too comes twice, at the same place.
                if (k == 0 || !(beside[k].second == beside[k - 1].second)) {
                    hull.push_back(beside[k].second);
                }
            }
        }
        struct Feature
        {
            std::optional<std::size_t> arc; // else a corner
            std::size_t corner = 0;
            Point2d first, last; // its hull points
        };
        std::vector<Feature> features;
        for (const Point2d p : hull) {
            const std::optional<std::size_t> arc = arcOf(p);
            if (arc && !features.empty() && features.back().arc == arc) {
                features.back().last = p;
                continue;
            }
            features.push_back({arc, arc ? 0 : cornerOf(p), p, p});
        }
        if (features.size() > 1 && features.front().arc && features.front().arc == features.back().arc) {
            features.front().first = features.back().first;
            features.pop_back();
        }
        // After each feature the hull's side to the next: a line of the path, whose side the
        // corners' arcs touch, or a bridge over a bay, which the curves on either side cross
        // beyond, near the distance out from its middle.
        const std::size_t f = features.size();
        std::vector<std::optional<Carrier>> sides(f);
        std::vector<Point2d> aims(f);
        for (std::size_t k = 0; k < f; ++k) {
            const Point2d from = features[k].last, to = features[(k + 1) % f].first;
            if (from == to) {
                return std::nullopt;
            }
            const Point2d along = unit(from, to);
            const Point2d outward(along.y(), -along.x());
            const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
            aims[k] = plus(plus(from, along, length / 2), outward, d);
            if (!features[k].arc && !features[(k + 1) % f].arc &&
                onPath(plus(from, along, 0.25 * length)) && onPath(plus(from, along, 0.5 * length)) &&
                onPath(plus(from, along, 0.75 * length))) {
                sides[k] = Carrier{false, plus(from, outward, d), 0, along};
            }
        }
        const auto touches = [&](const Feature &a, const Feature &b) {
            return a.arc ? !b.arc && endsAt(*a.arc, b.corner) : b.arc && endsAt(*b.arc, a.corner);
        };
        std::vector<HullPiece> pieces;
        for (std::size_t k = 0; k < f; ++k) {
            const Feature &feature = features[k];
            const std::size_t before = (k + f - 1) % f;
            HullPiece piece;
            piece.carrier = feature.arc ? Carrier{true, path[*feature.arc].center, path[*feature.arc].radius + d, Point2d()}
                                        : Carrier{true, cornerPoint(feature.corner), d, Point2d()};
            piece.smooth = sides[before].has_value() || touches(features[before], feature);
            piece.aim = aims[before];
            pieces.push_back(piece);
            if (sides[k]) {
                pieces.push_back({*sides[k], true, aims[k]});
            }
        }
        return loopOfPieces(std::move(pieces));
    };
    // A corner of the path inside the hull, farther from its side than the band, may still
    // bound the union with the line from it to the hull: a line that follows a reflex corner
    // almost along a bridge rises above the curves that cross over the bridge (by 8.6e-4 at a
    // distance of 1e4, where the band is 9.7e-4 and the corner lies 1.7e-3 inside). Where the
    // loop comes nearer to the path than the distance, the segment nearest to it has its
    // corners drawn in beside their sides (an arc that bulges outwards its points along it
    // too), and the loop is made again.
    for (int round = 0;; ++round) {
        std::optional<Path> loop = loopAboutHull();
        if (!loop) {
            return std::nullopt;
        }
        const std::optional<std::size_t> nearer = segmentNearerThanDistance(*loop, path, d);
        if (!nearer) {
            return Polygon(std::move(*loop));
        }
        if (*nearer == n || round + 1 == farLoopRounds) {
            return std::nullopt;
        }
        const Segment &s = path[*nearer];
        std::vector<Point2d> drawn{s.from, s.to};
        if (isArc(s)) {
            const std::vector<Point2d> along = equidistantPoints(s, hullArcSamples + 2);
            const Point2d middle = along[along.size() / 2];
            const std::optional<std::size_t> side = sideBeside(middle);
            // Outwards of its chord there: its circle grown by the distance may bound the union.
            if (side) {
                const Point2d from = corners[*side], to = corners[(*side + 1) % corners.size()];
                const Point2d u = unit(from, to);
                const Point2d chordMiddle(0.5 * (s.from.x() + s.to.x()), 0.5 * (s.from.y() + s.to.y()));
                if ((middle.x() - chordMiddle.x()) * u.y() - (middle.y() - chordMiddle.y()) * u.x() > 0) {
                    drawn.insert(drawn.end(), along.begin() + 1, along.end() - 1);
                }
            }
        }
        bool added = false;
        for (const Point2d q : drawn) {
            const std::optional<std::size_t> side = sideBeside(q);
            if (side && tags.count(key(q)) != 0 && std::find(corners.begin(), corners.end(), q) == corners.end() &&
                std::none_of(drawnIn.begin(), drawnIn.end(), [&](const auto &p) { return p.first == q; })) {
                drawnIn.emplace_back(q, *side);
                added = true;
            }
        }
        if (!added) {
            return std::nullopt;
        }
    }
}

// A corner or distance that is not a finite number has no distance to anything: the
// offset of the rest would be made up, so the path is refused.
void requireFinite(const Path &path, double distance)
{
    if (!std::isfinite(distance)) {
        throw VNexception("offsetPath: the distance " + std::to_string(distance) + " is not a finite number");
    }
    const auto finite = [](Point2d p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (std::size_t k = 0; k < path.size(); ++k) {
        const Segment &s = path[k];
        if (!finite(s.from) || !finite(s.to) || (isArc(s) && (!finite(s.center) || !std::isfinite(s.radius)))) {
            throw VNexception("offsetPath: segment " + std::to_string(k) + " of the path has a point that is not a finite number");
        }
    }
}

} // namespace

namespace {

Path offsetOf(const Path &path, double distance)
{
    const double d = std::abs(distance);
    if (d < tolerance) {
        return path;
    }
    if (path.empty()) {
        return {};
    }
    if (path.size() == 1) {
        return offsetSingleSegment(path.front(), distance);
    }
    if (auto offset = Internal::closedPathOffset(path, distance)) {
        return std::move(*offset);
    }
    const bool closedPath = isClosed(path, tolerance);
    if (!closedPath) {
        if (const std::optional<Polygon> far = farLoop(path, d)) {
            if (auto section = Internal::capToCapSection(path, *far, distance)) {
                return std::move(*section);
            }
            if (auto section = Internal::nearestSection(path, *far, distance)) {
                return std::move(*section);
            }
        }
    }
    const std::vector<InnerOuterPolygon> united = uniteSegmentBuffers(path, d);
    if (united.empty()) {
        return {};
    }
    // The buffers of a path that chains make one region; rounding may leave specks beside it.
    const InnerOuterPolygon &region = *std::max_element(united.begin(), united.end(), [](const auto &a, const auto &b) {
        return a.outerPolygon.area() < b.outerPolygon.area();
    });
    if (closedPath) {
        const Polygon closed(path);
        const Polygon *loop = closedPathLoop(region, closed, distance);
        if (loop == nullptr || loop->path.empty()) {
            return {};
        }
        // The section starts at the loop's sample nearest to the path's start; found from the
        // samples near it where it can be, since a loop's samples lie 0.1 apart along all of
        // it, far more than its segments on a long outline. The union's loops are polygons
        // of their segments as they are, as startAtNearest asks.
        const bool along = loop->orientation() == closed.orientation();
        Path started = along ? loop->path : reversed(Path(loop->path));
        if (Internal::startAtNearest(started, path.front().from)) {
            return started;
        }
        return loopSectionAlongPath(path, along ? *loop : reversedLoop(*loop));
    }
    const Polygon *loop = openPathLoop(path, region, distance);
    if (loop == nullptr || loop->path.empty()) {
        return {};
    }
    if (auto section = Internal::capToCapSection(path, *loop, distance)) {
        return std::move(*section);
    }
    // A loop of more samples than that is cut where the path's ends lie nearest to it, not
    // at its samples: far beyond the path's size the loop's arcs are as long as the
    // distance, and its samples, 0.1 apart, cost milliseconds at 1e4 and seconds at 1e6, and
    // could not be made from 1e7.
    if (loopSamples(*loop) > sampledLoopLimit) {
        if (auto section = Internal::nearestSection(path, *loop, distance)) {
            return std::move(*section);
        }
    }
    // Union loops keep their region on the left, so they run with the path on its right
    // side; on the left side the reversal restores the path's direction.
    if (distance > 0) {
        return loopSectionAlongPath(path, *loop);
    }
    return loopSectionAlongPath(path, reversedLoop(*loop));
}

} // namespace

Path offsetPath(const Path &path, double distance)
{
    requireFinite(path, distance);
    if (std::abs(distance) < tolerance) {
        return offsetOf(path, distance);
    }
    // Checked where it was made: the distances of points from arcs far out round by more
    // than the check's clearance.
    const auto checked = [distance](const Path &input) {
        Path offset = offsetOf(input, distance);
        ZORV_CHECK(checkOffset(input, offset, std::abs(distance), checkClearance, "offset"));
        return offset;
    };
    if (const std::optional<Point2d> shift = originShift(path, distance)) {
        return Internal::movedBy(checked(Internal::movedBy(path, -shift->x(), -shift->y())), shift->x(), shift->y());
    }
    return checked(path);
}

std::pair<Polygon, Polygon> segmentBuffer(const Segment &segment, double d)
{
    if (segment.type == Type::line) {
        const Point2d p0 = segment.from;
        const Point2d p1 = segment.to;
        // A line without length buffers as a disc around its point.
        const Point2d u = Internal::coincide(p0, p1) ? Point2d(1, 0) : unit(p0, p1);
        const Point2d n(-u.y(), u.x());
        const Path capsule{Segment(plus(p0, n, d), plus(p0, n, -d), p0, Type::arcCcw),
                           Segment(plus(p0, n, -d), plus(p1, n, -d)),
                           Segment(plus(p1, n, -d), plus(p1, n, d), p1, Type::arcCcw),
                           Segment(plus(p1, n, d), plus(p0, n, d))};
        return {Polygon(capsule), Polygon()};
    }
    if (std::abs(sweepAngle(segment)) <= std::numbers::pi) {
        return {arcBuffer(segment, d), Polygon()};
    }
    const Point2d middle = moveAlongPath(Path{segment}, false, segment.from, segment.length / 2, tolerance);
    return {arcBuffer(Segment(segment.from, middle, segment.center, segment.type), d),
            arcBuffer(Segment(middle, segment.to, segment.center, segment.type), d)};
}

// The arc about the centre from one point to the other, or where they coincide (which an
// arc takes for a whole circle) the line between them, which strays from that arc by less
// than their distance.
Segment arcOrChord(Point2d from, Point2d to, Point2d centre, Type type)
{
    return Internal::coincide(from, to) ? Segment(from, to) : Segment(from, to, centre, type);
}

Polygon arcBuffer(const Segment &arc, double d)
{
    const Point2d a = arc.from;
    const Point2d b = arc.to;
    const Point2d c = arc.center;
    const Type t = arc.type;
    const Point2d uA = unit(c, a);
    const Point2d uB = unit(c, b);
    const Point2d p1 = plus(a, uA, d);
    const Point2d p2 = plus(b, uB, d);
    const Segment outer(p1, p2, c, t);
    Path loop;
    if (d + tolerance < arc.radius) {
        const Point2d innerEnd = plus(b, uB, -d);
        const Point2d innerStart = plus(a, uA, -d);
        // The inner arc of a short arc whose radius the distance nearly reaches may be
        // shorter than the coincidence distance.
        loop = {outer, Segment(p2, innerEnd, b, t), arcOrChord(innerEnd, innerStart, c, opposite(t)),
                Segment(innerStart, p1, a, t)};
    } else {
        // The caps meet on the centre's side of the chord: of the two points where they
        // cross, seen from p1 clockwise from the outer arc's start direction, the first for
        // a counter-clockwise arc and the second for a clockwise one.
        const auto [q1, q2] = circleIntersections(a, d, b, d);
        const Point2d start = startDirection(outer);
        const bool firstComesFirst = clockwiseAngle(start, unit(p1, q1)) <= clockwiseAngle(start, unit(p1, q2));
        const Point2d q = (t == Type::arcCcw) == firstComesFirst ? q1 : q2;
        loop = {outer, Segment(p2, q, b, t), Segment(q, p1, a, t)};
    }
    Polygon buffer(loop);
    if (buffer.orientation() != 1) {
        return Polygon(reversed(std::move(loop)));
    }
    return buffer;
}

std::vector<Polygon> segmentBuffers(const Path &path, double distance)
{
    const double d = std::abs(distance);
    std::vector<Polygon> buffers;
    buffers.reserve(path.size());
    for (const Segment &s : path) {
        auto [first, second] = segmentBuffer(s, d);
        buffers.push_back(std::move(first));
        if (!second.path.empty()) {
            buffers.push_back(std::move(second));
        }
    }
    return buffers;
}

Path loopSectionAlongPath(const Path &path, const Polygon &loop)
{
    const std::uint64_t n = loop.samplePoints().first.size();
    if (n == 0 || path.empty()) {
        return {};
    }
    // The last sample of the first run nearest to the start; no run at all only where no
    // distance compares (a point not a number).
    const d1::IndexRanges nearStart = loop.nearestSampleRanges(path.front().from);
    if (nearStart.empty()) {
        return {};
    }
    const std::uint64_t afterRun = nearStart.front().second.value();
    const d1::IntervalIndex e(static_cast<std::uint32_t>((n + afterRun - 1) % n));
    if (isClosed(path, tolerance)) {
        return loop.subPath(e, e);
    }
    const d1::IndexRanges nearEnd = loop.nearestSampleRanges(path.back().to);
    if (nearEnd.empty()) {
        return {};
    }
    // Ends that map to one sample lie beside each other, nearer than the distance: the
    // section goes all the way round the loop.
    const d1::IntervalIndex g = nearEnd.front().first;
    return loop.subPath(e, g);
}

IntegerRing toIntegerRing(const Polygon &polygon)
{
    const std::size_t n = polygon.samplePoints().first.size();
    const auto stride = static_cast<unsigned>(std::max<std::size_t>(1, std::min(n, ringSampleCap) / 4));
    IntegerRing ring;
    for (const Point2d &p : discretize(polygon.path, stride)) {
        ring.push_back({truncatedSaturated(p.x()), truncatedSaturated(p.y())});
    }
    return ring;
}

} // namespace vngeo::d2

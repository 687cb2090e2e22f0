// The boundary of the union of the capsules around the lines of a path.
//
// A point lies on that boundary when it is at the distance d from some segment and no
// nearer to any: so the boundary runs on the lines at the distance beside the segments
// (each capsule's sides) and on the circles of radius d around the segments' ends (their
// caps), and on them exactly where no capsule holds the point inside. Each of these
// curves is cut where it crosses another; a piece between two cuts lies wholly inside
// some capsule or wholly outside all of them, which its middle tells. The pieces kept,
// each oriented with the union on its left (the sides along and against the segment, the
// circles counter-clockwise), meet in pairs at the cuts, where the boundary passes from
// one curve to the other; a cut is one point shared by both curves, so the pieces chain
// into loops by those points alone.

#include "d2/linebuffers.hpp"

#include "d2/internal.hpp"
#include "d2/path.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace vngeo::d2::Internal {

namespace {

// Shorter segments are left to the union of the capsules.
constexpr double shortest = usualTolerance;
// The loop extraction snaps ends nearer than this to each other; kept pieces shorter than
// that collapse to a point as they would there.
constexpr double snapDistance = 1e-3;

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

struct Capsule
{
    Xy a, b;  // the segment
    Xy u;     // unit direction
    Xy n;     // left normal
    double length = 0;
    std::uint32_t start = 0, end = 0; // vertex numbers
};

// Squared distance of p from the capsule's segment.
double squaredDistanceToSegment(const Capsule &c, Xy p)
{
    const double t = std::clamp(dot(p - c.a, c.u), 0.0, c.length);
    const Xy v = p - (c.a + t * c.u);
    return dot(v, v);
}

// Where a curve is cut: its parameter (along a line, or the angle on a circle) and the
// cut's point.
struct Cut
{
    double t = 0;
    std::uint32_t point = 0;
};

// A side of a capsule (from s along the unit e for `length`) or the circle of radius d
// around a vertex.
struct Curve
{
    bool circle = false;
    Xy s, e;
    double length = 0;
    Xy centre;
    std::vector<Cut> cuts;
};

struct Piece
{
    std::uint32_t curve = 0;
    std::uint32_t from = 0, to = 0; // points
};

// A uniform grid of the capsules' boxes (widened by d) for the queries near a point or a box.
class CapsuleGrid
{
public:
    CapsuleGrid(const std::vector<Capsule> &capsules, double d)
    {
        x0 = y0 = std::numeric_limits<double>::infinity();
        double x1 = -x0, y1 = -y0;
        double extent = 0;
        for (const Capsule &c : capsules) {
            x0 = std::min({x0, c.a.x, c.b.x});
            y0 = std::min({y0, c.a.y, c.b.y});
            x1 = std::max({x1, c.a.x, c.b.x});
            y1 = std::max({y1, c.a.y, c.b.y});
            extent += c.length;
        }
        x0 -= d;
        y0 -= d;
        x1 += d;
        y1 += d;
        // Cells about as large as a capsule.
        cell = std::max(extent / static_cast<double>(capsules.size()) + 2 * d, 1e-9);
        columns = static_cast<std::size_t>(std::clamp(std::ceil((x1 - x0) / cell), 1.0, 4096.0));
        rows = static_cast<std::size_t>(std::clamp(std::ceil((y1 - y0) / cell), 1.0, 4096.0));
        cellX = (x1 - x0) / static_cast<double>(columns);
        cellY = (y1 - y0) / static_cast<double>(rows);
        starts.assign(columns * rows + 1, 0);
        const auto cover = [&](const Capsule &c, auto &&visit) {
            const auto [c0, r0] = cellOf({std::min(c.a.x, c.b.x) - d, std::min(c.a.y, c.b.y) - d});
            const auto [c1, r1] = cellOf({std::max(c.a.x, c.b.x) + d, std::max(c.a.y, c.b.y) + d});
            for (std::size_t r = r0; r <= r1; ++r) {
                for (std::size_t k = c0; k <= c1; ++k) {
                    visit(r * columns + k);
                }
            }
        };
        for (const Capsule &c : capsules) {
            cover(c, [&](std::size_t k) { ++starts[k + 1]; });
        }
        for (std::size_t k = 1; k < starts.size(); ++k) {
            starts[k] += starts[k - 1];
        }
        entries.resize(starts.back());
        std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
        for (std::uint32_t i = 0; i < capsules.size(); ++i) {
            cover(capsules[i], [&](std::size_t k) { entries[at[k]++] = i; });
        }
    }

    // The capsules whose widened boxes meet the box, each once, in `found`.
    void near(Xy low, Xy high, std::vector<std::uint32_t> &found)
    {
        found.clear();
        const auto [c0, r0] = cellOf(low);
        const auto [c1, r1] = cellOf(high);
        for (std::size_t r = r0; r <= r1; ++r) {
            for (std::size_t k = c0; k <= c1; ++k) {
                for (std::uint32_t i = starts[r * columns + k]; i < starts[r * columns + k + 1]; ++i) {
                    const std::uint32_t capsule = entries[i];
                    if (std::find(found.begin(), found.end(), capsule) == found.end()) {
                        found.push_back(capsule);
                    }
                }
            }
        }
    }

private:
    [[nodiscard]] std::pair<std::size_t, std::size_t> cellOf(Xy p) const
    {
        const double c = std::clamp(std::floor((p.x - x0) / cellX), 0.0, static_cast<double>(columns - 1));
        const double r = std::clamp(std::floor((p.y - y0) / cellY), 0.0, static_cast<double>(rows - 1));
        return {static_cast<std::size_t>(c), static_cast<std::size_t>(r)};
    }

    double x0 = 0, y0 = 0, cell = 1, cellX = 1, cellY = 1;
    std::size_t columns = 1, rows = 1;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> entries;
};

class Builder
{
public:
    Builder(const Path &path, double d)
        : path(path)
        , d(d)
    {
    }

    std::optional<std::vector<Polygon>> loops()
    {
        if (!makeCapsules() || !makeCurves()) {
            return std::nullopt;
        }
        CapsuleGrid grid(capsules, d);
        if (!cutCurves(grid)) {
            return std::nullopt;
        }
        std::vector<Piece> kept;
        if (!keptPieces(grid, kept)) {
            return std::nullopt;
        }
        return chained(kept);
    }

private:
    bool makeCapsules()
    {
        if (path.empty()) {
            return false;
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            const Segment &s = path[i];
            if (s.type != Segment::Type::line || (i > 0 && !(path[i - 1].to == s.from))) {
                return false;
            }
            Capsule c;
            c.a = xy(s.from);
            c.b = xy(s.to);
            c.length = length(c.b - c.a);
            if (!(c.length >= shortest) || !std::isfinite(c.length)) {
                return false;
            }
            c.u = (1 / c.length) * (c.b - c.a);
            c.n = {-c.u.y, c.u.x};
            c.start = static_cast<std::uint32_t>(i);
            c.end = static_cast<std::uint32_t>(i + 1);
            capsules.push_back(c);
        }
        vertexCount = path.size() + 1;
        if (isClosed(path, shortest)) {
            if (!(path.back().to == path.front().from)) {
                return false;
            }
            capsules.back().end = 0;
            vertexCount = path.size();
        }
        return true;
    }

    std::uint32_t addPoint(Xy p)
    {
        points.push_back(p);
        return static_cast<std::uint32_t>(points.size() - 1);
    }

    // Curve 2 i is the right side of segment i (along it), 2 i + 1 its left side
    // (against it); curve 2 n + v is the circle around vertex v.
    bool makeCurves()
    {
        const std::size_t n = capsules.size();
        curves.resize(2 * n + vertexCount);
        for (Curve &c : curves) {
            c.cuts.reserve(6);
        }
        points.reserve(8 * n + 8);
        sideEnds.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const Capsule &c = capsules[i];
            Curve &right = curves[2 * i];
            right.s = c.a - d * c.n;
            right.e = c.u;
            right.length = c.length;
            Curve &left = curves[2 * i + 1];
            left.s = c.b + d * c.n;
            left.e = {-c.u.x, -c.u.y};
            left.length = c.length;
            sideEnds[2 * i] = {addPoint(right.s), addPoint(c.b - d * c.n)};
            sideEnds[2 * i + 1] = {addPoint(left.s), addPoint(c.a + d * c.n)};
        }
        for (std::size_t v = 0; v < vertexCount; ++v) {
            Curve &circle = curves[2 * n + v];
            circle.circle = true;
            circle.centre = v < n ? capsules[v].a : capsules[n - 1].b;
        }
        // Where a segment goes on (nearly) straight, the ends of the sides at the vertex
        // are one point: their middle, which is where the loop extraction's snapping puts
        // them.
        partners.assign(2 * n, {none, none});
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t next = i + 1 < n ? i + 1 : (capsules[i].end == 0 ? 0 : n);
            if (next == n || next == i) {
                continue;
            }
            for (const auto &[endOf, startOf] : {std::pair{2 * i, 2 * next}, std::pair{2 * next + 1, 2 * i + 1}}) {
                std::uint32_t &end = sideEnds[endOf].second;
                std::uint32_t &start = sideEnds[startOf].first;
                if (length(points[end] - points[start]) < snapDistance) {
                    const std::uint32_t middle = addPoint(0.5 * (points[end] + points[start]));
                    end = start = middle;
                    partners[endOf][1] = static_cast<std::uint32_t>(startOf);
                    partners[startOf][0] = static_cast<std::uint32_t>(endOf);
                }
            }
        }
        // The sides' ends lie on the circles, where the sides touch them.
        for (std::size_t i = 0; i < n; ++i) {
            const Capsule &c = capsules[i];
            Curve &atStart = curves[2 * n + c.start];
            Curve &atEnd = curves[2 * n + c.end];
            const Xy minusN{-c.n.x, -c.n.y};
            atStart.cuts.push_back({pseudoAngle(minusN), sideEnds[2 * i].first});
            atStart.cuts.push_back({pseudoAngle(c.n), sideEnds[2 * i + 1].second});
            atEnd.cuts.push_back({pseudoAngle(minusN), sideEnds[2 * i].second});
            atEnd.cuts.push_back({pseudoAngle(c.n), sideEnds[2 * i + 1].first});
        }
        for (std::size_t k = 0; k < 2 * n; ++k) {
            curves[k].cuts.push_back({0, sideEnds[k].first});
            curves[k].cuts.push_back({curves[k].length, sideEnds[k].second});
        }
        return true;
    }

    [[nodiscard]] bool sidesTouch(std::size_t side, std::size_t circle) const
    {
        const std::size_t n = capsules.size();
        const Capsule &c = capsules[side / 2];
        return circle == 2 * n + c.start || circle == 2 * n + c.end;
    }

    // A cut strictly inside a side, away from its ends by more than the rounding; false
    // for a crossing at (or next to) an end.
    [[nodiscard]] bool inside(const Curve &line, double t) const
    {
        const double margin = 1e-9 * (line.length + d);
        return t > margin && t < line.length - margin;
    }

    // Cuts both curves at the point.
    void cut(std::size_t a, double ta, std::size_t b, double tb, Xy p)
    {
        const std::uint32_t id = addPoint(p);
        curves[a].cuts.push_back({ta, id});
        curves[b].cuts.push_back({tb, id});
    }

    // The crossings of two curves; false where they meet in a way the chaining cannot
    // follow (at an end, along a stretch, or circles about one point).
    bool crossings(std::size_t a, std::size_t b)
    {
        Curve &ca = curves[a];
        Curve &cb = curves[b];
        if (!ca.circle && !cb.circle) {
            if (joinedPair(a, b)) {
                return true;
            }
            const double denominator = cross(ca.e, cb.e);
            const Xy w = cb.s - ca.s;
            if (std::abs(denominator) < 1e-12) {
                // Parallel: apart, or on one line (overlapping unless they only touch).
                if (std::abs(cross(ca.e, w)) > 1e-9 * (d + length(w))) {
                    return true;
                }
                const double t0 = dot(w, ca.e);
                const double t1 = dot(cb.s + cb.length * cb.e - ca.s, ca.e);
                const double lo = std::min(t0, t1), hi = std::max(t0, t1);
                const double margin = 1e-9 * (ca.length + d);
                return hi < -margin || lo > ca.length + margin;
            }
            const double ta = cross(w, cb.e) / denominator;
            const double tb = cross(w, ca.e) / denominator;
            const bool inA = inside(ca, ta), inB = inside(cb, tb);
            if (inA && inB) {
                cut(a, ta, b, tb, ca.s + ta * ca.e);
                return true;
            }
            // Beyond an end of either; at an end, the chaining could not tell the way on.
            const double marginA = 1e-9 * (ca.length + d), marginB = 1e-9 * (cb.length + d);
            const bool offA = ta < -marginA || ta > ca.length + marginA;
            const bool offB = tb < -marginB || tb > cb.length + marginB;
            return offA || offB;
        }
        if (ca.circle && cb.circle) {
            const Xy w = cb.centre - ca.centre;
            const double distance = length(w);
            if (distance < 1e-9 * d) {
                return false; // two vertices at one point
            }
            if (distance >= 2 * d) {
                return true;
            }
            const double along = distance / 2;
            const double h = std::sqrt(std::max(0.0, d * d - along * along));
            const Xy u = (1 / distance) * w;
            const Xy n{-u.y, u.x};
            for (const double side : {1.0, -1.0}) {
                const Xy p = ca.centre + along * u + side * h * n;
                if (!cutCircles(a, b, p)) {
                    return false;
                }
            }
            return true;
        }
        // A side and a circle.
        const std::size_t lineIndex = ca.circle ? b : a;
        const std::size_t circleIndex = ca.circle ? a : b;
        Curve &line = curves[lineIndex];
        const Curve &circle = curves[circleIndex];
        const Xy w = line.s - circle.centre;
        const double half = dot(w, line.e);
        const double discriminant = half * half - (dot(w, w) - d * d);
        if (discriminant <= 0) {
            return true; // apart, or touching without crossing
        }
        const double root = std::sqrt(discriminant);
        for (const double t : {-half - root, -half + root}) {
            if (inside(line, t)) {
                const Xy p = line.s + t * line.e;
                if (!cutOnCircle(circleIndex, p)) {
                    return false;
                }
                const std::uint32_t id = static_cast<std::uint32_t>(points.size() - 1);
                line.cuts.push_back({t, id});
            } else if (t > -1e-9 * (line.length + d) && t < line.length + 1e-9 * (line.length + d)) {
                return false; // through the side's end
            }
        }
        return true;
    }

    // Sides that meet straight on at a vertex, at one point.
    [[nodiscard]] bool joinedPair(std::size_t a, std::size_t b) const
    {
        return partners[a][0] == b || partners[a][1] == b;
    }

    // Adds the point as a cut of the circle, a new point unless `id` names one; false where
    // it falls on a cut there already (an end of a side, or another crossing).
    bool cutOnCircle(std::size_t circleIndex, Xy p, std::uint32_t id = none)
    {
        Curve &circle = curves[circleIndex];
        for (const Cut &c : circle.cuts) {
            const Xy gap = points[c.point] - p;
            if (dot(gap, gap) < 1e-18 * d * d) {
                return false;
            }
        }
        circle.cuts.push_back({pseudoAngle(p - circle.centre), id == none ? addPoint(p) : id});
        return true;
    }

    bool cutCircles(std::size_t a, std::size_t b, Xy p)
    {
        if (!cutOnCircle(a, p)) {
            return false;
        }
        return cutOnCircle(b, p, static_cast<std::uint32_t>(points.size() - 1));
    }

    // The curves of the capsules near each curve, for every pair once.
    bool cutCurves(CapsuleGrid &grid)
    {
        const std::size_t n = capsules.size();
        std::vector<std::uint32_t> nearby;
        std::vector<std::uint32_t> others;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            const Curve &c = curves[k];
            Xy low, high;
            if (c.circle) {
                low = c.centre - Xy{d, d};
                high = c.centre + Xy{d, d};
            } else {
                const Xy end = c.s + c.length * c.e;
                low = {std::min(c.s.x, end.x), std::min(c.s.y, end.y)};
                high = {std::max(c.s.x, end.x), std::max(c.s.y, end.y)};
            }
            grid.near(low, high, nearby);
            others.clear();
            for (const std::uint32_t i : nearby) {
                const Capsule &capsule = capsules[i];
                for (const std::size_t o : {2 * static_cast<std::size_t>(i), 2 * static_cast<std::size_t>(i) + 1,
                                            2 * n + capsule.start, 2 * n + capsule.end}) {
                    if (o > k) {
                        others.push_back(static_cast<std::uint32_t>(o));
                    }
                }
            }
            std::sort(others.begin(), others.end());
            others.erase(std::unique(others.begin(), others.end()), others.end());
            for (const std::uint32_t o : others) {
                // A side touches the circles at its own ends; the two sides of a capsule
                // are parallel.
                if ((!c.circle && curves[o].circle && sidesTouch(k, o)) || (!c.circle && !curves[o].circle && k / 2 == o / 2)) {
                    continue;
                }
                if (!crossings(k, o)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether a capsule holds the point inside, beyond the rounding.
    bool held(CapsuleGrid &grid, Xy p, std::vector<std::uint32_t> &nearby) const
    {
        grid.near(p, p, nearby);
        const double limit = d * d * (1 - 2e-9);
        return std::any_of(nearby.begin(), nearby.end(),
                           [&](std::uint32_t i) { return squaredDistanceToSegment(capsules[i], p) < limit; });
    }

    // The middle of the circle's arc counter-clockwise from one cut to the next (around
    // past the measure 4 back to 0 for the last one).
    Xy arcMiddle(const Curve &circle, const Cut &from, const Cut &to, bool wraps) const
    {
        const Xy a = points[from.point] - circle.centre;
        const Xy b = points[to.point] - circle.centre;
        const double turn = cross(a, b);
        const double along = dot(a, b);
        Xy direction = a + b;
        // Less than a half turn where b lies left of a; more where right; near the line
        // through a the measures tell a hair's turn from nearly a full one.
        bool beyondHalf = turn < 0;
        if (std::abs(turn) < 1e-6 * d * d) {
            if (along < 0) {
                direction = {-a.y, a.x}; // half a turn
                beyondHalf = false;
            } else {
                beyondHalf = (wraps ? to.t + 4 - from.t : to.t - from.t) > 2;
            }
        }
        const double size = length(direction);
        return circle.centre + (beyondHalf ? -d / size : d / size) * direction;
    }

    bool keptPieces(CapsuleGrid &grid, std::vector<Piece> &kept)
    {
        std::vector<std::uint32_t> nearby;
        for (std::uint32_t k = 0; k < curves.size(); ++k) {
            Curve &c = curves[k];
            std::sort(c.cuts.begin(), c.cuts.end(), [](const Cut &x, const Cut &y) { return x.t < y.t; });
            const std::size_t m = c.cuts.size();
            if (c.circle && m == 0) {
                return false;
            }
            const std::size_t pieces = c.circle ? m : m - 1;
            for (std::size_t j = 0; j < pieces; ++j) {
                const Cut &from = c.cuts[j];
                const Cut &to = c.cuts[(j + 1) % m];
                if (from.point == to.point) {
                    continue; // the corner of a straight continuation
                }
                const Xy middle = c.circle ? arcMiddle(c, from, to, j + 1 == m) : c.s + 0.5 * (from.t + to.t) * c.e;
                if (!held(grid, middle, nearby)) {
                    kept.push_back({k, from.point, to.point});
                }
            }
        }
        return true;
    }

    Segment segmentOf(const Piece &p) const
    {
        const Point2d from = point(points[p.from]);
        const Point2d to = point(points[p.to]);
        if (!curves[p.curve].circle) {
            return Segment(from, to);
        }
        return Segment(from, to, point(curves[p.curve].centre), Segment::Type::arcCcw);
    }

    std::optional<std::vector<Polygon>> chained(const std::vector<Piece> &kept)
    {
        std::vector<std::uint32_t> leaving(points.size(), std::numeric_limits<std::uint32_t>::max());
        for (std::uint32_t k = 0; k < kept.size(); ++k) {
            std::uint32_t &slot = leaving[kept[k].from];
            if (slot != std::numeric_limits<std::uint32_t>::max()) {
                return std::nullopt; // two pieces leave one point
            }
            slot = k;
        }
        std::vector<bool> used(kept.size(), false);
        std::vector<Polygon> loops;
        std::vector<std::uint32_t> order;
        std::vector<Segment> chain;
        for (std::uint32_t first = 0; first < kept.size(); ++first) {
            if (used[first]) {
                continue;
            }
            order.clear();
            std::uint32_t k = first;
            do {
                if (used[k]) {
                    return std::nullopt;
                }
                used[k] = true;
                order.push_back(k);
                k = leaving[kept[k].to];
                if (k == std::numeric_limits<std::uint32_t>::max()) {
                    return std::nullopt; // no piece goes on
                }
            } while (k != first);
            // The loop extraction's walk starts at the lowest junction in the order of x,
            // then y; starting there too keeps the loop's samples in the same order.
            const auto lower = [&](std::uint32_t x, std::uint32_t y) {
                const Xy &p = points[kept[x].from], &q = points[kept[y].from];
                return p.x < q.x || (p.x == q.x && p.y < q.y);
            };
            const std::size_t start = static_cast<std::size_t>(std::min_element(order.begin(), order.end(), lower) - order.begin());
            chain.clear();
            chain.reserve(order.size());
            for (std::size_t j = 0; j < order.size(); ++j) {
                chain.push_back(segmentOf(kept[order[(start + j) % order.size()]]));
            }
            Path loop = collapsedShortPieces(std::move(chain));
            chain.clear();
            if (loop.size() < 2) {
                continue;
            }
            // As the loop extraction makes its polygons: merged, then joined and cleaned.
            const Path merged = mergeSegments(loop, usualTolerance);
            Polygon polygon(merged);
            if (polygon.orientation() != 0) {
                loops.push_back(std::move(polygon));
            }
        }
        return loops;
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
        Path result;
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
            const Point2d to = corner[next];
            result.push_back(isArc(s) ? Segment(corner[i], to, s.center, s.type) : Segment(corner[i], to));
        }
        return result;
    }

    const Path &path;
    double d;
    std::vector<Capsule> capsules;
    std::size_t vertexCount = 0;
    std::vector<Xy> points;
    std::vector<Curve> curves;
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sideEnds; // start and end point of each side
    std::vector<std::array<std::uint32_t, 2>> partners;            // the side joined at the start and at the end

};

} // namespace

std::optional<std::vector<Polygon>> lineBufferLoops(const Path &path, double d)
{
    if (!(d > 0) || !std::isfinite(d)) {
        return std::nullopt;
    }
    return Builder(path, d).loops();
}

namespace {

// The point where the side of the line touches the circle of radius d about its start
// (atStart) or its end, on the left (left) or the right; as lineBufferLoops computes it.
Xy touchPoint(const Segment &s, double d, bool atStart, bool left)
{
    const Xy a = xy(s.from), b = xy(s.to);
    const Xy u = (1 / length(b - a)) * (b - a);
    const Xy n{-u.y, u.x};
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
        std::any_of(path.begin(), path.end(), [](const Segment &s) { return s.type != Segment::Type::line; })) {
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

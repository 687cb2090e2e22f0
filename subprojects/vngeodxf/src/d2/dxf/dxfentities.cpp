// Geometry of single DXF entities: lines, circles, arcs, polylines with bulges, and
// ellipses and splines approximated by short lines. Works in the entity's own numbers;
// block transforms and units are applied by the caller.
//
// LINE, ELLIPSE and SPLINE hold world coordinates. CIRCLE, ARC and the 2-D polylines
// hold coordinates of the entity's own plane, which under the extrusion (0, 0, -1) is the
// drawing plane mirrored in the y axis: only those are mirrored.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfmemory.hpp"

#include "vngeo3d/d3/bspline.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vngeo::d2::dxf {

namespace {

using ConstIterator = GroupList::const_iterator;

// Squared distance below which two points are one.
constexpr double pointToleranceSquared = 1e-8;
constexpr double ellipseAxisSquared = 1e-12;
constexpr double ellipseMinorRadius = 1e-6;
constexpr double ellipseSweepMin = 1e-6;
constexpr double ellipseSweepMax = 6.283186307179586; // 2 pi + 1e-6
// Target chord length on the ellipse's minor circle.
constexpr double ellipseStep = 0.1;
constexpr double splineChordTolerance = 0.1;
constexpr double splineMinDistance = 0.1;
constexpr double extrusionTolerance = 1e-6;
constexpr double degree = 0.017453292519943295;
// The most entries that a spline's own counts may reserve in advance.
constexpr std::size_t maxSplineReserve = 16384;

struct Vertex
{
    double x;
    double y;
    double bulge;
};

double squared(double dx, double dy)
{
    return dx * dx + dy * dy;
}

bool coincide(Point2d a, Point2d b)
{
    return squared(a.x() - b.x(), a.y() - b.y()) < pointToleranceSquared;
}

bool isFinite(Point2d p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Non-finite numbers in a file (nan, inf, overflowing products) make no geometry.
bool isFinite(const Path &path)
{
    return std::all_of(path.begin(), path.end(), [](const Segment &s) {
        return isFinite(s.from) && isFinite(s.to) && isFinite(s.center) && std::isfinite(s.radius)
            && std::isfinite(s.length);
    });
}

// A sample count beyond the segments that the import may still make.
struct ExpansionLimit
{
};

// An entity that cannot be converted; `what` completes the entity kind to the reason
// for the log ("LINE" "without group 11").
struct MalformedEntity
{
    std::string what;
};

[[noreturn]] void malformed(std::string what)
{
    throw MalformedEntity{std::move(what)};
}

// A required number: absent, of another kind or not finite fails the entity.
double requiredDouble(std::int32_t code, ConstIterator first, ConstIterator last)
{
    double value = 0;
    try {
        value = getDouble(code, first, last);
    } catch (const IdNotFoundException &) {
        malformed("without group " + std::to_string(code));
    } catch (const GetterExeception &) {
        malformed("with a group " + std::to_string(code) + " that is no number");
    }
    if (!std::isfinite(value)) {
        malformed("with a non-finite group " + std::to_string(code));
    }
    return value;
}

double requiredDouble(std::int32_t code, const GroupList &groups)
{
    return requiredDouble(code, groups.begin(), groups.end());
}

std::int32_t requiredInt(std::int32_t code, const GroupList &groups)
{
    try {
        return getInt(code, groups.begin(), groups.end());
    } catch (const IdNotFoundException &) {
        malformed("without group " + std::to_string(code));
    } catch (const GetterExeception &) {
        malformed("with a group " + std::to_string(code) + " that is no integer");
    }
}

// An optional number: absent gives the fall-back; present but no number (a text the
// reader could not take as one: "abc", empty, 1e309) or not finite fails, since passing
// it over would change the geometry unnoticed.
double finiteOr(std::int32_t code, ConstIterator first, ConstIterator last, double fallback)
{
    const auto found = Internal::findCode(code, first, last);
    if (found == last) {
        return fallback;
    }
    const double *value = std::get_if<double>(&found->second);
    if (value == nullptr) {
        malformed("with a group " + std::to_string(code) + " that is no number");
    }
    if (!std::isfinite(*value)) {
        malformed("with a non-finite group " + std::to_string(code));
    }
    return *value;
}

const std::string *textOf(const GroupRecord &r)
{
    return std::get_if<std::string>(&r.second);
}

const double *realOf(const GroupRecord &r)
{
    return std::get_if<double>(&r.second);
}

} // namespace

double xFactor(GroupList::const_iterator first, GroupList::const_iterator last)
{
    // The first group of each code in one pass: long polylines hold millions of groups.
    const GroupRecord *found[3] = {nullptr, nullptr, nullptr};
    int missing = 3;
    for (auto at = first; at != last && missing > 0; ++at) {
        const std::int32_t code = at->first;
        if (code == 210 || code == 220 || code == 230) {
            const GroupRecord *&slot = found[(code - 210) / 10];
            if (slot == nullptr) {
                slot = &*at;
                --missing;
            }
        }
    }
    auto component = [&](int k, double fallback) {
        const double *value = found[k] != nullptr ? std::get_if<double>(&found[k]->second) : nullptr;
        return value != nullptr ? *value : fallback;
    };
    const double x = component(0, 0);
    const double y = component(1, 0);
    const double z = component(2, 1);
    if (std::abs(x) >= extrusionTolerance) {
        SPDLOG_WARN("Found entity with x protrusion of {}, ignoring", x);
        return 1;
    }
    if (std::abs(y) >= extrusionTolerance) {
        SPDLOG_WARN("Found entity with y protrusion of {}, ignoring", y);
        return 1;
    }
    if (std::abs(std::abs(z) - 1) < extrusionTolerance) {
        return z;
    }
    SPDLOG_WARN("Found entity with z protrusion of {}, ignoring", z);
    return 1;
}

namespace {

// One line between each pair of consecutive points; empty for fewer than two.
Path polylineThrough(const std::vector<Point2d> &points)
{
    Path path;
    if (points.size() < 2) {
        return path;
    }
    path.reserve(points.size() - 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        path.emplace_back(points[i], points[i + 1]);
    }
    return path;
}

// World coordinates: the extrusion plays no part.
Path linePath(const GroupList &e)
{
    const Point2d from(requiredDouble(10, e), requiredDouble(20, e));
    const Point2d to(requiredDouble(11, e), requiredDouble(21, e));
    if (coincide(from, to)) {
        return {};
    }
    return {Segment(from.x(), from.y(), to.x(), to.y())};
}

Path circlePath(const GroupList &e)
{
    const double f = xFactor(e);
    const double x = requiredDouble(10, e);
    const double y = requiredDouble(20, e);
    const double r = requiredDouble(40, e);
    if (r * r < pointToleranceSquared) {
        return {};
    }
    // A full circle from the image of its rightmost point.
    const Point2d start(f * (x + r), y);
    return {Segment(start, start, Point2d(f * x, y), Segment::Type::arcCcw)};
}

Path arcPath(const GroupList &e, bool counterClockwise, double angleBase)
{
    const double f = xFactor(e);
    const double x = requiredDouble(10, e);
    const double y = requiredDouble(20, e);
    const double r = requiredDouble(40, e);
    const double startAngle = requiredDouble(50, e);
    const double endAngle = requiredDouble(51, e);
    double d = counterClockwise ? 1 : -1;
    if (f <= 0) {
        d = -d;
    }
    const Point2d c(f * x, y);
    const double w = f * r;
    const double a0 = (startAngle + angleBase) * degree * d;
    const double a1 = (angleBase + endAngle) * degree * d;
    const double sx = w * std::cos(a0);
    const double sy = w * std::sin(a0);
    if (squared(sx, sy) < pointToleranceSquared) {
        return {};
    }
    const double ex = w * std::cos(a1);
    const double ey = w * std::sin(a1);
    if (squared(ex, ey) < pointToleranceSquared) {
        return {};
    }
    return {Segment(Point2d(c.x() + sx, c.y() + sy), Point2d(c.x() + ex, c.y() + ey), c,
                    d > 0 ? Segment::Type::arcCcw : Segment::Type::arcCw)};
}

// The segment from A to B with A's bulge: a line, or the arc whose sagitta is
// bulge * chord / 2 (counter-clockwise for a positive bulge).
Segment bulgeSegment(const Vertex &a, const Vertex &b)
{
    const double bulge = a.bulge;
    if (bulge == 0) {
        return Segment(a.x, a.y, b.x, b.y);
    }
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    const double sagitta = bulge * chord / 2;
    const double radius = (chord / 2) * (1 / bulge + bulge) / 2;
    const double k = sagitta - radius;
    const Point2d center((a.x + b.x) / 2 + k * (dy / chord), (a.y + b.y) / 2 + k * (-dx / chord));
    return Segment(Point2d(a.x, a.y), Point2d(b.x, b.y), center,
                   bulge > 0 ? Segment::Type::arcCcw : Segment::Type::arcCw);
}

// A point of a run of coordinate groups: x, y and the optional third value.
struct RunPoint
{
    double x;
    double y;
    double third;
};

// Calls visit for each point of an LWPOLYLINE (third value: bulge 42) or a SPLINE (z 30),
// in order: from the first group 10, each group 10 starts one, followed directly by its 20
// and, directly after that, optionally the third value. Other groups are passed over. A
// group 10 or a third value that holds no number fails the entity: passing over it would
// drop a vertex (a square would become a triangle) or its bulge.
template <typename Visit>
void forEachRunPoint(const GroupList &e, std::int32_t thirdCode, const char *what, Visit visit)
{
    auto at = std::find_if(e.begin(), e.end(), [](const GroupRecord &r) { return r.first == 10; });
    while (at != e.end()) {
        if (at->first != 10) {
            ++at;
            continue;
        }
        const double *x = realOf(*at);
        if (x == nullptr) {
            malformed(std::string("with a ") + what + " whose group 10 is no number");
        }
        const auto yAt = at + 1;
        const double *y = yAt != e.end() && yAt->first == 20 ? realOf(*yAt) : nullptr;
        if (y == nullptr) {
            malformed("with a group 10 not followed by a group 20");
        }
        at = yAt + 1;
        double third = 0;
        if (at != e.end() && at->first == thirdCode) {
            const double *value = realOf(*at);
            if (value == nullptr) {
                malformed(std::string("with a ") + what + " whose group " + std::to_string(thirdCode) +
                          " is no number");
            }
            third = *value;
            ++at;
        }
        if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(third)) {
            malformed(std::string("with a non-finite ") + what);
        }
        visit(RunPoint{*x, *y, third});
    }
}

// The path of a polyline made as its vertices come, without a list of them: a segment
// from each vertex to the next one that lies apart from it, with the first one's bulge. A
// vertex on the one before either replaces it (`replaceRepeated`) or is dropped, so a
// vertex is final only once one apart from it follows: each segment is made then. Fewer
// than two vertices apart make no segment.
class PolylineBuilder
{
public:
    PolylineBuilder(Path &path, bool replaceRepeated)
        : path(path)
        , replaceRepeated(replaceRepeated)
    {
    }

    void add(const Vertex &v)
    {
        if (!last) {
            last = v;
            return;
        }
        if (squared(v.x - last->x, v.y - last->y) < pointToleranceSquared) {
            if (replaceRepeated) {
                last = v;
            }
            return;
        }
        if (previous) {
            path.push_back(bulgeSegment(*previous, *last));
        } else {
            first = *last;
        }
        previous = last;
        last = v;
    }

    // A closed polyline ends with a segment back to its first vertex when its last lies
    // apart from it.
    void finish(bool closed)
    {
        if (!previous) {
            return;
        }
        path.push_back(bulgeSegment(*previous, *last));
        if (closed && squared(first.x - last->x, first.y - last->y) >= pointToleranceSquared) {
            path.push_back(bulgeSegment(*last, first));
        }
    }

private:
    Path &path;
    bool replaceRepeated;
    Vertex first{};
    std::optional<Vertex> previous;
    std::optional<Vertex> last;
};

// The vertices of an LWPOLYLINE, given to the builder. Under a mirroring factor the bulges
// change sign with the turning direction; a repeated vertex replaces the previous one.
void addLightweightVertices(const GroupList &e, PolylineBuilder &builder)
{
    const double f = xFactor(e);
    forEachRunPoint(e, 42, "vertex",
                    [&](const RunPoint &p) { builder.add(Vertex{f * p.x, p.y, f < 0 ? -p.third : p.third}); });
}

// Whether the group starts a VERTEX record.
bool startsVertex(const GroupRecord &r)
{
    const std::string *kind = r.first == 0 ? textOf(r) : nullptr;
    return kind != nullptr && *kind == "VERTEX";
}

// The vertex of one VERTEX record run [first, last), given to the builder: `m` is the
// mirroring factor of the POLYLINE's own groups.
void addHeavyVertex(ConstIterator first, ConstIterator last, bool planar, double m, PolylineBuilder &builder)
{
    const double f = planar ? xFactor(first, last) * m : 1.0;
    const double x = requiredDouble(10, first, last);
    const double y = requiredDouble(20, first, last);
    const double bulge = finiteOr(42, first, last, 0.0);
    builder.add(Vertex{f * x, y, f < 0 ? -bulge : bulge});
}

// The vertices of a POLYLINE, one per VERTEX record run, given to the builder; a repeated
// vertex is dropped (the earlier one and its bulge stay). 3-D polylines (flag 8) hold
// world coordinates and are not mirrored.
void addHeavyVertices(const GroupList &e, std::int32_t flags, PolylineBuilder &builder)
{
    const bool planar = (flags & 8) == 0;
    const auto firstVertex = std::find_if(e.begin(), e.end(), startsVertex);
    const double m = planar ? xFactor(e.begin(), firstVertex) : 1.0;
    for (auto at = firstVertex; at != e.end();) {
        const auto next = std::find_if(at + 1, e.end(), startsVertex);
        addHeavyVertex(at, next, planar, m, builder);
        at = next;
    }
}

// World coordinates: centre and major axis stay; the extrusion decides on which side
// of the major axis the minor axis lies.
Path ellipsePath(const GroupList &e, const ConversionLimits &limits)
{
    const double f = xFactor(e);
    const Point2d center(requiredDouble(10, e), requiredDouble(20, e));
    const double mx = requiredDouble(11, e);
    const double my = requiredDouble(21, e);
    const double ratio = requiredDouble(40, e);
    const double t0 = requiredDouble(41, e);
    // The arc runs counter-clockwise from the start to the end parameter, through 2 pi
    // when the end lies below the start.
    double t1 = requiredDouble(42, e);
    if (t1 < t0) {
        t1 += 2 * std::numbers::pi;
    }
    const double majorSquared = squared(mx, my);
    if (majorSquared < ellipseAxisSquared) {
        return {};
    }
    const double minor = std::sqrt(majorSquared) * ratio;
    if (minor < ellipseMinorRadius) {
        return {};
    }
    const double sweep = t1 - t0;
    if (std::abs(sweep) < ellipseSweepMin || std::abs(sweep) > ellipseSweepMax) {
        return {};
    }
    const double steps = std::abs(sweep) / (ellipseStep / minor);
    if (!(steps >= 1)) {
        return {};
    }
    if (!(steps <= static_cast<double>(limits.segmentBudget))) {
        throw ExpansionLimit();
    }
    const auto n = static_cast<std::size_t>(steps);
    const double step = sweep / static_cast<double>(n);
    // The minor axis is the extrusion crossed with the major axis, scaled by the ratio.
    const double nx = f < 0 ? ratio * my : ratio * -my;
    const double ny = f < 0 ? ratio * -mx : ratio * mx;
    auto pointAt = [&](double t) {
        const double c = std::cos(t);
        const double s = std::sin(t);
        return Point2d(center.x() + c * mx + s * nx, center.y() + c * my + s * ny);
    };
    std::vector<Point2d> points;
    points.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d p = pointAt(t0 + static_cast<double>(i) * step);
        if (points.empty() || !coincide(p, points.back())) {
            points.push_back(p);
        }
    }
    const Point2d last = pointAt(t1);
    if (coincide(last, points.back())) {
        points.back() = last;
    } else {
        points.push_back(last);
    }
    return polylineThrough(points);
}

// World coordinates: the extrusion plays no part.
Path splinePath(const GroupList &e, const ConversionLimits &limits)
{
    const std::int32_t splineDegree = requiredInt(71, e);
    const std::int32_t knotCount = requiredInt(72, e);
    const std::int32_t pointCount = requiredInt(73, e);
    auto reserveFor = [](std::int32_t count) {
        return count > 0 ? std::min(static_cast<std::size_t>(count), maxSplineReserve) : std::size_t{0};
    };
    std::vector<Point<double, 3>> controlPoints;
    controlPoints.reserve(reserveFor(pointCount));
    forEachRunPoint(e, 30, "control point", [&](const RunPoint &p) { controlPoints.emplace_back(p.x, p.y, p.third); });
    std::vector<double> knots;
    knots.reserve(reserveFor(knotCount));
    for (auto at = std::find_if(e.begin(), e.end(), [](const GroupRecord &r) { return r.first == 40; }); at != e.end();
         ++at) {
        if (at->first != 40) {
            continue;
        }
        const double *knot = realOf(*at);
        if (knot == nullptr) {
            malformed("with a knot that is no number");
        }
        if (!std::isfinite(*knot)) {
            malformed("with a non-finite knot");
        }
        knots.push_back(*knot);
    }
    // A curve that the kit cannot make (no control points or knots, inconsistent
    // counts) draws nothing, like other degenerate entities.
    const auto curve = d3::Bspline::create(splineDegree, controlPoints, knots);
    if (!curve) {
        return {};
    }
    const auto points = curve->points(splineChordTolerance, splineMinDistance);
    if (static_cast<double>(points.size()) > static_cast<double>(limits.segmentBudget) + 1) {
        throw ExpansionLimit();
    }
    std::vector<Point2d> plane;
    plane.reserve(points.size());
    for (const auto &p : points) {
        plane.emplace_back(p.x(), p.y());
    }
    return polylineThrough(plane);
}

// A polyline's flags (group 70), 0 where absent or no integer.
std::int32_t polylineFlags(ConstIterator first, ConstIterator last)
{
    const std::int32_t *flagGroup = findValue<std::int32_t>(70, first, last);
    return flagGroup != nullptr ? *flagGroup : 0;
}

// Polygon and polyface meshes (flags 16, 64) are surfaces: their VERTEX records hold mesh
// points and face records (at the origin), no contour to draw.
bool isMesh(std::int32_t flags)
{
    return (flags & (16 | 64)) != 0;
}

// A polyline's path; throws MalformedEntity.
Path polylineOf(const GroupList &entity, bool lightweight)
{
    const std::int32_t flags = polylineFlags(entity.begin(), entity.end());
    Path path;
    if (!lightweight && isMesh(flags)) {
        return path;
    }
    // Room for one segment a vertex. A long polyline gets room for the most segments its
    // groups can make (a vertex takes at least two groups of an LWPOLYLINE, three of a
    // POLYLINE) instead of a pass to count them: memory that it leaves unused is never
    // touched.
    constexpr std::size_t countedGroups = 65536;
    const std::int32_t vertexCode = lightweight ? 10 : 0;
    path.reserve(entity.size() > countedGroups
                     ? entity.size() / (lightweight ? 2 : 3) + 1
                     : static_cast<std::size_t>(std::count_if(entity.begin(), entity.end(), [vertexCode](const GroupRecord &r) {
                           return r.first == vertexCode;
                       })));
    Internal::adviseLargePages(path.data(), path.capacity() * sizeof(Segment));
    PolylineBuilder builder(path, lightweight);
    if (lightweight) {
        addLightweightVertices(entity, builder);
    } else {
        addHeavyVertices(entity, flags, builder);
    }
    builder.finish((flags & 1) != 0);
    return path;
}

Path dispatch(const std::string &kind, const GroupList &entity, bool counterClockwise, double angleBase,
              const ConversionLimits &limits)
{
    if (kind == "LINE") {
        return linePath(entity);
    }
    if (kind == "CIRCLE") {
        return circlePath(entity);
    }
    if (kind == "ARC") {
        return arcPath(entity, counterClockwise, angleBase);
    }
    if (kind == "POLYLINE") {
        return polylineOf(entity, false);
    }
    if (kind == "LWPOLYLINE") {
        return polylineOf(entity, true);
    }
    if (kind == "ELLIPSE") {
        return ellipsePath(entity, limits);
    }
    if (kind == "SPLINE") {
        return splinePath(entity, limits);
    }
    return Path{};
}

} // namespace

struct PolylineStream::Impl
{
    // An LWPOLYLINE's run of vertex groups (see forEachRunPoint): where the last group
    // left it.
    enum class Run : std::uint8_t { outside, afterX, afterY };

    bool lightweight = true;
    std::size_t groups = 0;
    GroupList kept;
    // The first failure in the order of the groups; the groups after it are passed over.
    std::optional<MalformedEntity> failure;
    Path path;

    Run run = Run::outside;
    RunPoint point{};
    // An LWPOLYLINE's vertices in order, and the bulges that are not 0 by vertex: most
    // vertices of a long polyline have none.
    std::vector<std::pair<double, double>> points;
    std::vector<std::pair<std::size_t, double>> bulges;

    bool inHead = true;       // before a POLYLINE's first VERTEX
    bool takeable = true;     // its flags precede its first VERTEX
    std::int32_t flags = 0;
    bool planar = true;
    double m = 1;
    GroupList vertex;         // the VERTEX record run so far
    std::vector<std::int32_t> missing; // of 8, 62 and 330 those that no group kept has
    std::optional<PolylineBuilder> builder;

    void fail(std::string what)
    {
        if (!failure) {
            failure = MalformedEntity{std::move(what)};
        }
    }

    // Keeps the group unless a group of its code is kept: every reading of the kept groups
    // takes the first group of a code.
    void keepFirst(GroupRecord &r)
    {
        if (std::none_of(kept.begin(), kept.end(), [&r](const GroupRecord &k) { return k.first == r.first; })) {
            kept.push_back(std::move(r));
        }
    }

    void endPoint()
    {
        run = Run::outside;
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.third)) {
            fail("with a non-finite vertex");
            return;
        }
        if (point.third != 0) {
            bulges.emplace_back(points.size(), point.third);
        }
        points.emplace_back(point.x, point.y);
    }

    void addLightweight(GroupRecord &r)
    {
        if (run == Run::afterX) {
            const double *y = r.first == 20 ? realOf(r) : nullptr;
            if (y == nullptr) {
                fail("with a group 10 not followed by a group 20");
                return;
            }
            point.y = *y;
            run = Run::afterY;
            return;
        }
        if (run == Run::afterY) {
            if (r.first == 42) {
                const double *bulge = realOf(r);
                if (bulge == nullptr) {
                    fail("with a vertex whose group 42 is no number");
                    return;
                }
                point.third = *bulge;
                endPoint();
                return;
            }
            endPoint();
        }
        if (r.first == 10) {
            const double *x = realOf(r);
            if (x == nullptr) {
                fail("with a vertex whose group 10 is no number");
                return;
            }
            point = RunPoint{*x, 0, 0};
            run = Run::afterX;
            return;
        }
        keepFirst(r);
    }

    void startVertices()
    {
        inHead = false;
        takeable = Internal::findCode(70, kept.begin(), kept.end()) != kept.end();
        flags = polylineFlags(kept.begin(), kept.end());
        planar = (flags & 8) == 0;
        m = planar ? xFactor(kept.begin(), kept.end()) : 1.0;
        for (const std::int32_t code : {8, 62, 330}) {
            if (Internal::findCode(code, kept.begin(), kept.end()) == kept.end()) {
                missing.push_back(code);
            }
        }
        if (takeable && !isMesh(flags)) {
            path.reserve(groups / 3 + 1);
            Internal::adviseLargePages(path.data(), path.capacity() * sizeof(Segment));
            builder.emplace(path, false);
        }
    }

    void endVertex()
    {
        for (auto code = missing.begin(); code != missing.end();) {
            if (const auto found = Internal::findCode(*code, vertex.begin(), vertex.end()); found != vertex.end()) {
                kept.push_back(*found);
                code = missing.erase(code);
            } else {
                ++code;
            }
        }
        if (builder && !failure) {
            try {
                addHeavyVertex(vertex.begin(), vertex.end(), planar, m, *builder);
            } catch (const MalformedEntity &malformedVertex) {
                failure = malformedVertex;
            }
        }
        vertex.clear();
    }

    void addHeavy(GroupRecord &r)
    {
        const bool starts = startsVertex(r);
        if (inHead && !starts) {
            keepFirst(r);
            return;
        }
        if (inHead) {
            startVertices();
        } else if (starts) {
            endVertex();
        }
        vertex.push_back(std::move(r));
    }

    // The path once every group has come; throws MalformedEntity.
    Path finish()
    {
        if (lightweight) {
            if (run == Run::afterX) {
                fail("with a group 10 not followed by a group 20");
            } else if (run == Run::afterY) {
                endPoint();
            }
            if (failure) {
                throw *failure;
            }
            const std::int32_t lightweightFlags = polylineFlags(kept.begin(), kept.end());
            const double f = xFactor(kept);
            path.reserve(points.size());
            Internal::adviseLargePages(path.data(), path.capacity() * sizeof(Segment));
            PolylineBuilder lightweightBuilder(path, true);
            auto bulge = bulges.begin();
            for (std::size_t k = 0; k < points.size(); ++k) {
                double third = 0;
                if (bulge != bulges.end() && bulge->first == k) {
                    third = (bulge++)->second;
                }
                lightweightBuilder.add(Vertex{f * points[k].first, points[k].second, f < 0 ? -third : third});
            }
            points = {};
            bulges = {};
            lightweightBuilder.finish((lightweightFlags & 1) != 0);
        } else if (!inHead) {
            endVertex();
            if (failure) {
                throw *failure;
            }
            if (builder) {
                builder->finish((flags & 1) != 0);
            }
        }
        if (!isFinite(path)) {
            malformed("with coordinates out of range");
        }
        return std::move(path);
    }
};

PolylineStream::PolylineStream(bool lightweight, std::size_t groups)
    : impl(std::make_unique<Impl>())
{
    impl->lightweight = lightweight;
    impl->groups = groups;
    if (lightweight) {
        impl->points.reserve(groups / 2 + 1);
    }
}

PolylineStream::~PolylineStream() = default;

void PolylineStream::add(GroupRecord &record)
{
    if (impl->lightweight) {
        impl->addLightweight(record);
    } else {
        impl->addHeavy(record);
    }
}

GroupList &PolylineStream::kept()
{
    return impl->kept;
}

std::optional<Path> PolylineStream::path(ConversionLimits &limits)
{
    const char *kind = impl->lightweight ? "LWPOLYLINE" : "POLYLINE";
    try {
        Path made = impl->finish();
        if (!impl->takeable) {
            limits.reason = std::string(kind) + " with flags after its first vertex";
            return std::nullopt;
        }
        return made;
    } catch (const MalformedEntity &failure) {
        limits.reason = std::string(kind) + " " + failure.what;
    } catch (const std::length_error &) {
        limits.reason = expansionLimitReason;
    }
    return std::nullopt;
}

double xFactor(const GroupList &groups)
{
    return xFactor(groups.begin(), groups.end());
}

std::optional<Path> polylinePath(const GroupList &entity, bool lightweight)
{
    try {
        return polylineOf(entity, lightweight);
    } catch (const MalformedEntity &) {
        return std::nullopt;
    }
}

bool isEntityKind(std::string_view kind)
{
    // The entity types of the DXF reference (R12 to 2018), drawn or not, in byte order.
    static constexpr std::array<std::string_view, 64> kinds{
        "3DFACE", "3DLINE", "3DSOLID", "ACAD_PROXY_ENTITY", "ACAD_TABLE", "ARC", "ARCALIGNEDTEXT", "ARC_DIMENSION",
        "ATTDEF", "ATTRIB", "BODY", "CAMERA", "CIRCLE", "DGNUNDERLAY", "DIMENSION", "DWFUNDERLAY", "ELLIPSE",
        "EXTRUDEDSURFACE", "GEOPOSITIONMARKER", "HATCH", "HELIX", "IMAGE", "INSERT", "LARGE_RADIAL_DIMENSION",
        "LEADER", "LIGHT", "LINE", "LOFTEDSURFACE", "LWPOLYLINE", "MESH", "MLEADER", "MLINE", "MPOLYGON", "MTEXT",
        "MULTILEADER", "NURBSURFACE", "OLE2FRAME", "OLEFRAME", "PDFUNDERLAY", "PLANESURFACE", "POINT", "POINTCLOUD",
        "POINTCLOUDEX", "POLYLINE", "RAY", "REGION", "REVOLVEDSURFACE", "RTEXT", "SECTION", "SEQEND", "SHAPE",
        "SOLID", "SPLINE", "SUN", "SURFACE", "SWEPTSURFACE", "TABLE", "TEXT", "TOLERANCE", "TRACE", "VERTEX",
        "VIEWPORT", "WIPEOUT", "XLINE"};
    return std::binary_search(kinds.begin(), kinds.end(), kind);
}

std::optional<Path> entityPath(const GroupList &entity, bool counterClockwise, double angleBase)
{
    ConversionLimits limits;
    return entityPath(entity, counterClockwise, angleBase, limits);
}

std::optional<Path> entityPath(const GroupList &entity, bool counterClockwise, double angleBase,
                               ConversionLimits &limits)
{
    const std::string *kind = entity.empty() ? nullptr : textOf(entity.front());
    if (kind == nullptr) {
        limits.reason = "entity without kind";
        return std::nullopt;
    }
    try {
        Path path = dispatch(*kind, entity, counterClockwise, angleBase, limits);
        if (!isFinite(path)) {
            malformed("with coordinates out of range");
        }
        return path;
    } catch (const MalformedEntity &failure) {
        limits.reason = *kind + " " + failure.what;
    } catch (const ExpansionLimit &) {
        limits.reason = expansionLimitReason;
    } catch (const std::length_error &) {
        limits.reason = expansionLimitReason;
    }
    return std::nullopt;
}

} // namespace vngeo::d2::dxf

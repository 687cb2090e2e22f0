#include "differentialcheck.hpp"

#include "kochring.hpp"
#include "regionfamilies.hpp"
#include "shapefixtures.hpp"

#include "d2/regionunion.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/pathoffset.hpp"
#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vnstd/vnexception.hpp"

#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>

namespace geomcheck {

namespace {

using vngeo::Point2d;
using vngeo::d2::Area;
using vngeo::d2::BooleanOperationType;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using Regions = std::vector<InnerOuterPolygon>;

constexpr double pi = std::numbers::pi;

// ---- tolerances ---------------------------------------------------------------------------

// The program's arcs are cut into chords no farther than this from the arc for GEOS, on
// the input side and on the result side alike; each cut moves a boundary by at most this
// along the arcs' length.
constexpr double chordSagitta = 1e-4;
// Where chords at chordSagitta make a result with arcs invalid, it is cut again this
// finely: chords of two arcs that leave one point at a shallow angle can cross where the
// arcs do not, but no longer at this sagitta.
constexpr double fineChordSagitta = 1e-8;
// GEOS's round caps, chords of a quarter turn: where its offsets are compared (the
// buffers of single segments, see geosOffset) and, as the benchmarks run its buffer,
// where they are timed.
constexpr int comparedQuadrantSegments = 32;
constexpr int timedQuadrantSegments = 8;
// What rounding leaves of areas computed from the same corners in different orders,
// relative to the largest area of the operation's inputs and results.
constexpr double roundingShare = 1e-9;

// How far the program's boundary may lie from GEOS's on average along it (the area of
// the symmetric difference over the boundary's length), and its area from GEOS's (the
// difference over the boundary's length), by the kind of operation. Booleans, unions and
// region making keep the corners they are given and find crossings exactly (their
// results are compared as they stand, read back without merging). Offsets and unions of
// buffers hold to 1e-3: their loops' pieces shorter than that merge into their
// neighbours' ends.
struct Tolerance
{
    double distanceWidth;
    double areaWidth;
    bool roundJoins = false; // GEOS rounds the result's arcs by its join chords
};
constexpr Tolerance exactTolerance{1e-6, 1e-7};
constexpr Tolerance offsetTolerance{1e-4, 1e-5, true};

// The distance of GEOS's join chords from their arcs at the offset distance d: a chord
// of at most 1.5 times the angle step pi / 2 / Q (GEOS rounds their count).
double geosJoinSagitta(double d)
{
    const double step = 1.5 * pi / 2 / comparedQuadrantSegments;
    return std::abs(d) * (1 - std::cos(step / 2));
}

// ---- GEOS ------------------------------------------------------------------------------------

class Geos
{
public:
    Geos() : handle(GEOS_init_r())
    {
        GEOSContext_setErrorMessageHandler_r(handle, &Geos::onError, this);
    }
    ~Geos() { GEOS_finish_r(handle); }
    Geos(const Geos &) = delete;
    Geos &operator=(const Geos &) = delete;

    GEOSContextHandle_t handle;
    std::string lastError;

private:
    static void onError(const char *message, void *self) { static_cast<Geos *>(self)->lastError = message; }
};

struct GeometryDeleter
{
    GEOSContextHandle_t handle = nullptr;
    void operator()(GEOSGeometry *g) const
    {
        if (g != nullptr) {
            GEOSGeom_destroy_r(handle, g);
        }
    }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

Geometry own(const Geos &geos, GEOSGeometry *g)
{
    return Geometry(g, GeometryDeleter{geos.handle});
}

// The corners of a path for GEOS: each segment's start, and along an arc the ends of its
// chords no farther than the sagitta from it.
void appendChords(const Segment &s, std::vector<Point2d> &corners, double &arcLength, double sagitta)
{
    corners.push_back(s.from);
    if (!vngeo::d2::isArc(s)) {
        return;
    }
    arcLength += s.length;
    const double sweep = vngeo::d2::sweepAngle(s);
    const double step = 2 * std::acos(std::max(-1.0, 1 - sagitta / s.radius));
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step)), 1, 1 << 20);
    const double a0 = std::atan2(s.from.y() - s.center.y(), s.from.x() - s.center.x());
    for (int k = 1; k < pieces; ++k) {
        const double a = a0 + sweep * k / pieces;
        corners.emplace_back(s.center.x() + s.radius * std::cos(a), s.center.y() + s.radius * std::sin(a));
    }
}

// A region set as GEOS sees it, or why GEOS cannot take it.
struct Converted
{
    Geometry geometry;
    std::string failure;
    double arcLength = 0;
};

GEOSGeometry *geosRing(Geos &geos, const Path &path, double &arcLength, std::string &failure, double sagitta)
{
    std::vector<Point2d> corners;
    for (const Segment &s : path) {
        appendChords(s, corners, arcLength, sagitta);
    }
    std::vector<Point2d> distinct;
    for (const Point2d &p : corners) {
        if (distinct.empty() || !(p == distinct.back())) {
            distinct.push_back(p);
        }
    }
    while (distinct.size() > 1 && distinct.back() == distinct.front()) {
        distinct.pop_back();
    }
    if (distinct.size() < 3) {
        failure = "a ring of " + std::to_string(distinct.size()) + " distinct points";
        return nullptr;
    }
    const auto count = static_cast<unsigned>(distinct.size() + 1);
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos.handle, count, 2);
    for (unsigned k = 0; k < count; ++k) {
        const Point2d &p = distinct[k % distinct.size()];
        GEOSCoordSeq_setXY_r(geos.handle, sequence, k, p.x(), p.y());
    }
    GEOSGeometry *ring = GEOSGeom_createLinearRing_r(geos.handle, sequence);
    if (ring == nullptr) {
        failure = "GEOS refuses a ring: " + geos.lastError;
    }
    return ring;
}

// The regions as one GEOS multipolygon (or, with `collection`, a collection of polygons
// that may overlap, for a unary union).
Converted toGeos(Geos &geos, const Regions &regions, bool collection = false, double sagitta = chordSagitta)
{
    Converted c;
    std::vector<GEOSGeometry *> polygons;
    const auto dropAll = [&] {
        for (GEOSGeometry *p : polygons) {
            GEOSGeom_destroy_r(geos.handle, p);
        }
    };
    for (const InnerOuterPolygon &r : regions) {
        GEOSGeometry *shell = geosRing(geos, r.outerPolygon.path, c.arcLength, c.failure, sagitta);
        std::vector<GEOSGeometry *> holes;
        for (const Polygon &h : r.innerPolygons) {
            GEOSGeometry *hole = geosRing(geos, h.path, c.arcLength, c.failure, sagitta);
            if (hole != nullptr) {
                holes.push_back(hole);
            }
        }
        if (!c.failure.empty()) {
            GEOSGeom_destroy_r(geos.handle, shell);
            for (GEOSGeometry *h : holes) {
                GEOSGeom_destroy_r(geos.handle, h);
            }
            dropAll();
            return c;
        }
        polygons.push_back(GEOSGeom_createPolygon_r(geos.handle, shell, holes.data(), static_cast<unsigned>(holes.size())));
    }
    c.geometry = own(geos, GEOSGeom_createCollection_r(geos.handle, collection ? GEOS_GEOMETRYCOLLECTION : GEOS_MULTIPOLYGON,
                                                       polygons.data(), static_cast<unsigned>(polygons.size())));
    return c;
}

// What a caller finds in the rings of an invalid result: a ring that passes one point
// twice (a loop pinched into two), which GEOS writes as two rings.
std::string passesOnePointTwice(const Regions &regions)
{
    for (const InnerOuterPolygon &r : regions) {
        std::vector<const Polygon *> rings{&r.outerPolygon};
        for (const Polygon &h : r.innerPolygons) {
            rings.push_back(&h);
        }
        for (const Polygon *ring : rings) {
            std::vector<std::pair<double, double>> points;
            for (const Segment &s : ring->path) {
                points.emplace_back(s.from.x(), s.from.y());
            }
            std::sort(points.begin(), points.end());
            if (std::adjacent_find(points.begin(), points.end()) != points.end()) {
                return "; a ring of the program's result passes one point twice";
            }
        }
    }
    return {};
}

double areaOf(const Geos &geos, const GEOSGeometry *g)
{
    double area = 0;
    GEOSArea_r(geos.handle, g, &area);
    return area;
}

// Of an invalid multipolygon whose polygons are each valid: the area that two of them share.
std::string overlappingParts(Geos &geos, const GEOSGeometry *g)
{
    const int count = GEOSGetNumGeometries_r(geos.handle, g);
    for (int i = 0; i < count; ++i) {
        if (GEOSisValid_r(geos.handle, GEOSGetGeometryN_r(geos.handle, g, i)) != 1) {
            return "; polygon " + std::to_string(i) + " of " + std::to_string(count) + " is invalid itself";
        }
    }
    double shared = 0;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            GEOSGeometry *common = GEOSIntersection_r(geos.handle, GEOSGetGeometryN_r(geos.handle, g, i), GEOSGetGeometryN_r(geos.handle, g, j));
            if (common != nullptr) {
                shared += areaOf(geos, common);
                GEOSGeom_destroy_r(geos.handle, common);
            }
        }
    }
    std::ostringstream text;
    text << "; its " << count << " polygons are each valid and share an area of " << shared;
    return text.str();
}

double lengthOf(const Geos &geos, const GEOSGeometry *g)
{
    double length = 0;
    GEOSLength_r(geos.handle, g, &length);
    return length;
}

std::string validityReason(const Geos &geos, const GEOSGeometry *g)
{
    if (GEOSisValid_r(geos.handle, g) == 1) {
        return {};
    }
    char *reason = GEOSisValidReason_r(geos.handle, g);
    std::string text = reason != nullptr ? reason : "invalid";
    GEOSFree_r(geos.handle, reason);
    return text;
}

// The polygons of GEOS's result without their holes: the loops that one closed offset of
// the program gives outwards.
Geometry exteriorsOf(Geos &geos, const GEOSGeometry *g)
{
    std::vector<GEOSGeometry *> parts;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, g); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos.handle, g, i);
        if (GEOSGeomTypeId_r(geos.handle, part) != GEOS_POLYGON || GEOSisEmpty_r(geos.handle, part) == 1) {
            continue;
        }
        GEOSGeometry *shell = GEOSGeom_clone_r(geos.handle, GEOSGetExteriorRing_r(geos.handle, part));
        parts.push_back(GEOSGeom_createPolygon_r(geos.handle, shell, nullptr, 0));
    }
    return own(geos, GEOSGeom_createCollection_r(geos.handle, GEOS_MULTIPOLYGON, parts.data(),
                                                 static_cast<unsigned>(parts.size())));
}

// The part of GEOS's result that overlaps `ours` most: an inward closed offset of the
// program is one loop, where GEOS's may fall into several parts.
Geometry partNearest(Geos &geos, const GEOSGeometry *g, const GEOSGeometry *ours)
{
    const GEOSGeometry *best = nullptr;
    double bestOverlap = -1;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, g); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos.handle, g, i);
        double overlap = 0;
        if (ours != nullptr) {
            Geometry common = own(geos, GEOSIntersection_r(geos.handle, part, ours));
            overlap = common ? areaOf(geos, common.get()) : 0;
        }
        if (overlap > bestOverlap || (overlap == bestOverlap && best != nullptr && areaOf(geos, part) > areaOf(geos, best))) {
            best = part;
            bestOverlap = overlap;
        }
    }
    if (best == nullptr) {
        return own(geos, GEOSGeom_createEmptyCollection_r(geos.handle, GEOS_MULTIPOLYGON));
    }
    return own(geos, GEOSGeom_clone_r(geos.handle, best));
}

// ---- the operands -------------------------------------------------------------------------

struct Operands
{
    Regions a, b;
    // The operands are pieces (touching or overlapping) whose union is the region.
    bool pieces = false;
    // The offset distances are drawn from this range.
    double minDistance = 0.1, maxDistance = 1;
    // Of glyph outlines: the half width of the strokes.
    double strokeHalfWidth = 0;
};

Regions normalized(Regions regions)
{
    for (InnerOuterPolygon &r : regions) {
        r.normalizeOrientation();
    }
    return regions;
}

Regions turnedAndMoved(const Regions &regions, double angle, Point2d shift)
{
    Regions moved;
    for (const InnerOuterPolygon &r : regions) {
        moved.push_back(vngeo::d2::translated(vngeo::d2::rotated(r, angle), shift.x(), shift.y()));
    }
    return moved;
}

Operands operandsOf(Family family, std::mt19937 &random, int size)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Operands o;
    const auto single = [](const InnerOuterPolygon &r) { return Regions{r}; };
    switch (family) {
    case Family::randomWalks:
        o.a = single(vngeotest::region(vngeotest::radialWalk(random, Point2d(0, 0), std::max(8, size))));
        o.b = single(vngeotest::region(
            vngeotest::radialWalk(random, Point2d(200 + 600 * unit(random), 600 * (unit(random) - 0.5)), std::max(8, size))));
        o.minDistance = 1;
        o.maxDistance = 30;
        break;
    case Family::fractalRings: {
        // Two to five levels of refinement, as many as leave at least three sides.
        int levels = 2 + static_cast<int>(unit(random) * 4);
        while (levels > 1 && (size >> (2 * levels)) < 3) {
            --levels;
        }
        const int sides = std::max(3, size >> (2 * levels));
        const auto ring = [&] { return vngeotest::region(vngeotest::polyline(vngeotest::kochCorners(random, sides, levels, 1000))); };
        o.a = single(ring());
        o.b = turnedAndMoved(single(ring()), 2 * pi * unit(random), Point2d(300 + 400 * unit(random), 100 + 400 * unit(random)));
        const double side = 2 * pi * 1000 / (sides * std::pow(4.0, levels));
        o.minDistance = 0.1 * side;
        o.maxDistance = 3 * side;
        break;
    }
    case Family::blobsWithHoles: {
        const int discs = std::max(4, size / 12);
        o.a = vngeotest::blobsWithHoles(random, discs);
        o.b = vngeotest::blobsWithHoles(random, discs);
        o.minDistance = 0.5;
        o.maxDistance = 10;
        break;
    }
    case Family::footprints: {
        const int houses = std::max(4, size / 5);
        o.a = vngeotest::footprints(random, houses, Point2d(0, 0));
        o.b = vngeotest::footprints(random, houses, Point2d(0.5 * std::floor(unit(random) * 20), 20));
        o.pieces = true;
        o.minDistance = 0.2;
        o.maxDistance = 3;
        break;
    }
    case Family::glyphOutlines: {
        const int letters = std::max(2, size / 60);
        const double halfWidth = 0.3 + 0.4 * unit(random);
        std::mt19937 same = random;
        o.a = vngeotest::textStrokes(random, letters, 10, halfWidth, Point2d(0, 0));
        o.b = vngeotest::textStrokes(same, letters, 10, halfWidth, Point2d(0.12, 0.07));
        o.pieces = true;
        o.strokeHalfWidth = halfWidth;
        o.minDistance = 0.05;
        o.maxDistance = 0.5;
        break;
    }
    case Family::needles: {
        const int count = std::max(4, size / 4);
        static constexpr double bases[] = {1e-3, 1e-4, 1e-5};
        const double base = bases[static_cast<int>(unit(random) * 3)];
        const double phase = 2 * pi * unit(random);
        o.a = single(vngeotest::needleDisc(count, base, phase));
        o.b = single(vngeotest::needleDisc(count, base, phase + pi / count * (0.2 + 0.8 * unit(random))));
        o.minDistance = 0.1;
        o.maxDistance = 20;
        break;
    }
    case Family::touchingHoles: {
        const int holes = std::max(3, size / 4);
        o.a = single(vngeotest::touchingHolesPlate(random, holes, Point2d(0, 0)));
        o.b = single(vngeotest::touchingHolesPlate(random, holes, Point2d(1 + 9 * unit(random), 1 + 9 * unit(random))));
        o.minDistance = 0.2;
        o.maxDistance = 2;
        break;
    }
    case Family::degenerateRings:
        o.a = single(vngeotest::degenerateRing(random, std::max(12, size)));
        o.b = single(vngeotest::shiftedRegion(vngeotest::degenerateRing(random, std::max(12, size)), 30 * unit(random),
                                              30 * unit(random)));
        o.minDistance = 0.1;
        o.maxDistance = 5;
        break;
    case Family::farParts:
    case Family::arcParts: {
        const int count = std::max(1, size / 40);
        const double far = family == Family::farParts ? std::pow(10.0, 7 + unit(random)) : 0.0 * unit(random);
        const Point2d origin(far * (unit(random) < 0.5 ? 1 : -1), far * (unit(random) - 0.5));
        const int columns = static_cast<int>(std::ceil(std::sqrt(count)));
        for (int k = 0; k < count; ++k) {
            const Point2d at(origin.x() + 60.0 * (k % columns), origin.y() + 60.0 * (k / columns));
            o.a.push_back(vngeotest::randomRegion(random, at, 20));
            o.b.push_back(vngeotest::randomRegion(random, Point2d(at.x() + 30 * (unit(random) - 0.5), at.y() + 30 * (unit(random) - 0.5)), 20));
        }
        o.minDistance = 0.1;
        o.maxDistance = 3;
        break;
    }
    }
    o.a = normalized(std::move(o.a));
    o.b = normalized(std::move(o.b));
    return o;
}

// ---- the chain ----------------------------------------------------------------------------------

double secondsOf(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best time of three runs, of five where they are quick: on a loaded machine one
// run may lose its core for a while.
double timeOf(const std::function<void()> &run)
{
    double best = secondsOf(run);
    for (int k = 1; k < 3 || (k < 5 && best < 2e-3); ++k) {
        best = std::min(best, secondsOf(run));
    }
    return best;
}

Regions concatenated(std::initializer_list<const Regions *> parts)
{
    Regions all;
    for (const Regions *p : parts) {
        all.insert(all.end(), p->begin(), p->end());
    }
    return all;
}

double regionsArea(const Regions &regions)
{
    double area = 0;
    for (const InnerOuterPolygon &r : regions) {
        area += r.area();
    }
    return area;
}

// A result as callers read it back (lines shorter than 1e-4 dropped, lines that continue
// each other within 1e-4 merged), whose rings must be valid; and as it stands, whose area
// and boundary are compared.
Regions readBack(const Area &area)
{
    return vngeo::d2::innerOuterPolygons(area, 1e-4, 1e-4, 1e-4);
}

Regions readBackAsItStands(const Area &area)
{
    return vngeo::d2::innerOuterPolygons(area, 1e-12, 1e-6, 1e-12);
}


Area makeArea(const Regions &regions)
{
    return regions.size() == 1 ? vngeo::d2::createArea(regions.front()) : vngeo::d2::createArea(regions);
}

Regions regionOfLoop(const Path &loop)
{
    if (loop.empty()) {
        return {};
    }
    InnerOuterPolygon r{Polygon(loop), {}};
    r.normalizeOrientation();
    return {std::move(r)};
}

class Chain
{
public:
    Chain(Family family, unsigned seed, int size, bool timed) : family(family), seed(seed), size(size), timed(timed) {}

    CaseResult run();
    CaseResult narrowStrokes(double excess);

private:
    // The program's side of one operation: its result, or nothing where it threw.
    using Ours = std::function<Regions()>;
    // GEOS's side, on the inputs as GEOS sees them; null where GEOS failed.
    using Theirs = std::function<Geometry()>;

    std::optional<Regions> compare(const std::string &operation, const Ours &ours, const Theirs &theirs,
                                   const std::vector<const Regions *> &inputs, Tolerance tolerance, double distance = 0,
                                   const std::function<Geometry(const GEOSGeometry *, const GEOSGeometry *)> &pick = {});
    void find(const std::string &operation, const std::string &check, double figure, double bound, double width,
              std::string detail);
    // The inputs as GEOS sees them, or a note that GEOS cannot take them.
    std::optional<Converted> geosInput(const std::string &operation, const Regions &regions, bool collection = false);

    // The regions of a result Area as it stands; the Area is kept for the check of what
    // a caller reads back.
    Regions kept(Area &&area);

    // GEOS's region within the signed distance of the regions (grown outwards for a
    // positive one). Where compared: the regions united with (or less) the union of the
    // buffers of every line of their rings, each line alone. GEOS's buffer of a whole
    // ring first drops the corners of shallow concavities within 1 % of the distance
    // (its input simplification), which cuts the program's arcs, cut finely into chords,
    // short; the buffer of one line has no corner to drop. Where timed: GEOS's buffer of
    // the regions, as a caller runs it.
    Geometry geosOffset(const Regions &input, double distance);

    void booleans(const Regions &a, const Regions &b);
    void ringOffsets(const Regions &a, double d);
    void regionOffsets(const Regions &a, double d);

    Family family;
    unsigned seed;
    int size;
    bool timed;
    Geos geos;
    CaseResult result;
    std::optional<Area> keptArea;
    // Of GEOS's buffers: fine where compared, coarse where timed.
    int quadrantSegments = comparedQuadrantSegments;
};

Geometry Chain::geosOffset(const Regions &input, double distance)
{
    const Converted in = toGeos(geos, input);
    if (quadrantSegments == timedQuadrantSegments) {
        return own(geos, GEOSBufferWithStyle_r(geos.handle, in.geometry.get(), distance, quadrantSegments, GEOSBUF_CAP_ROUND,
                                               GEOSBUF_JOIN_ROUND, 5));
    }
    std::vector<GEOSGeometry *> buffers;
    const auto bufferLines = [&](const GEOSGeometry *ring) {
        const GEOSCoordSequence *coordinates = GEOSGeom_getCoordSeq_r(geos.handle, ring);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos.handle, coordinates, &size);
        for (unsigned k = 0; k + 1 < size; ++k) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSCoordSeq_getXY_r(geos.handle, coordinates, k, &x0, &y0);
            GEOSCoordSeq_getXY_r(geos.handle, coordinates, k + 1, &x1, &y1);
            GEOSCoordSequence *line = GEOSCoordSeq_create_r(geos.handle, 2, 2);
            GEOSCoordSeq_setXY_r(geos.handle, line, 0, x0, y0);
            GEOSCoordSeq_setXY_r(geos.handle, line, 1, x1, y1);
            Geometry segment = own(geos, GEOSGeom_createLineString_r(geos.handle, line));
            buffers.push_back(GEOSBuffer_r(geos.handle, segment.get(), std::abs(distance), quadrantSegments));
        }
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, in.geometry.get()); ++i) {
        const GEOSGeometry *polygon = GEOSGetGeometryN_r(geos.handle, in.geometry.get(), i);
        bufferLines(GEOSGetExteriorRing_r(geos.handle, polygon));
        for (int h = 0; h < GEOSGetNumInteriorRings_r(geos.handle, polygon); ++h) {
            bufferLines(GEOSGetInteriorRingN_r(geos.handle, polygon, h));
        }
    }
    Geometry all = own(geos, GEOSGeom_createCollection_r(geos.handle, GEOS_GEOMETRYCOLLECTION, buffers.data(),
                                                         static_cast<unsigned>(buffers.size())));
    Geometry band = own(geos, GEOSUnaryUnion_r(geos.handle, all.get()));
    if (!band) {
        return nullptr;
    }
    return own(geos, distance > 0 ? GEOSUnion_r(geos.handle, in.geometry.get(), band.get())
                                  : GEOSDifference_r(geos.handle, in.geometry.get(), band.get()));
}

Regions Chain::kept(Area &&area)
{
    // The read-back follows the loops' traversal; a caller that feeds it on normalises it.
    Regions regions = normalized(readBackAsItStands(area));
    keptArea.emplace(std::move(area));
    return regions;
}

void Chain::find(const std::string &operation, const std::string &check, double figure, double bound, double width,
                 std::string detail)
{
    result.findings.push_back({nameOf(family), operation, seed, size, check, figure, bound, width, std::move(detail)});
}

std::optional<Converted> Chain::geosInput(const std::string &operation, const Regions &regions, bool collection)
{
    Converted c = toGeos(geos, regions, collection);
    if (!c.failure.empty()) {
        result.notes.push_back(operation + ": GEOS cannot take the input (" + c.failure + ")");
        return std::nullopt;
    }
    return c;
}

std::optional<Regions> Chain::compare(const std::string &operation, const Ours &ours, const Theirs &theirs,
                                      const std::vector<const Regions *> &inputs, Tolerance tolerance, double distance,
                                      const std::function<Geometry(const GEOSGeometry *, const GEOSGeometry *)> &pick)
{
    Regions mine;
    Cost cost{operation, 0, 0};
    keptArea.reset();
    try {
        const auto runOurs = [&] { mine = ours(); };
        if (timed) {
            cost.program = timeOf(runOurs);
        } else {
            runOurs();
        }
    } catch (const VNexception &e) {
        find(operation, "refused", 0, 0, 0, e.what());
        return std::nullopt;
    } catch (const std::exception &e) {
        find(operation, "refused", 0, 0, 0, e.what());
        return std::nullopt;
    }
    geos.lastError.clear();
    Geometry peer;
    const auto runTheirs = [&] { peer = theirs(); };
    if (timed) {
        quadrantSegments = timedQuadrantSegments;
        cost.geos = timeOf(runTheirs);
        quadrantSegments = comparedQuadrantSegments;
        result.costs.push_back(cost);
    }
    runTheirs();
    if (!peer) {
        result.notes.push_back(operation + ": GEOS failed (" + geos.lastError + ")");
        return mine;
    }
    ++result.comparisons;
    Converted converted = toGeos(geos, mine);
    double inputArcs = 0;
    double scale = 0;
    for (const Regions *input : inputs) {
        scale = std::max(scale, std::abs(regionsArea(*input)));
        const Converted in = toGeos(geos, *input, true);
        inputArcs += in.arcLength;
    }
    if (pick) {
        peer = pick(peer.get(), converted.geometry.get());
    }
    const double theirArea = areaOf(geos, peer.get());
    scale = std::max({scale, theirArea, std::abs(regionsArea(mine))});
    const double arcs = chordSagitta * (converted.arcLength + inputArcs) +
                        (tolerance.roundJoins ? geosJoinSagitta(distance) * converted.arcLength : 0.0);
    const double floor = roundingShare * scale + arcs;
    if (!converted.failure.empty()) {
        find(operation, "validity", 0, 0, 0, converted.failure);
        return mine;
    }
    std::string invalid = validityReason(geos, converted.geometry.get());
    if (!invalid.empty() && converted.arcLength > 0) {
        Converted fine = toGeos(geos, mine, false, fineChordSagitta);
        if (fine.failure.empty() && validityReason(geos, fine.geometry.get()).empty()) {
            // Valid where cut finely: the comparison goes on with that form.
            invalid.clear();
            converted.geometry = std::move(fine.geometry);
        }
    }
    if (!invalid.empty()) {
        find(operation, "validity", 0, 0, 0, invalid + passesOnePointTwice(mine) + overlappingParts(geos, converted.geometry.get()));
    } else if (keptArea) {
        const Converted callers = toGeos(geos, readBack(*keptArea));
        const std::string reason = callers.failure.empty() ? validityReason(geos, callers.geometry.get()) : callers.failure;
        if (!reason.empty()) {
            find(operation, "validity", 0, 0, 0, "read back at 1e-4: " + reason);
        }
    }
    const double length = std::max(lengthOf(geos, peer.get()), lengthOf(geos, converted.geometry.get()));
    if (mine.empty()) {
        if (theirArea > floor + tolerance.areaWidth * length) {
            find(operation, "empty", theirArea, floor, 0, "GEOS's result has area " + std::to_string(theirArea));
        }
        return mine;
    }
    const double ourArea = areaOf(geos, converted.geometry.get());
    const double areaBound = floor + tolerance.areaWidth * length;
    if (std::abs(ourArea - theirArea) > areaBound) {
        std::ostringstream detail;
        detail.precision(17);
        detail << "area " << ourArea << ", GEOS " << theirArea;
        find(operation, "area", std::abs(ourArea - theirArea), areaBound, std::abs(ourArea - theirArea) / length, detail.str());
    }
    Geometry valid = invalid.empty() ? nullptr : own(geos, GEOSMakeValid_r(geos.handle, converted.geometry.get()));
    Geometry difference = own(geos, GEOSSymDifference_r(geos.handle, valid ? valid.get() : converted.geometry.get(), peer.get()));
    if (!difference) {
        result.notes.push_back(operation + ": GEOS failed on the symmetric difference (" + geos.lastError + ")");
        return mine;
    }
    const double apart = areaOf(geos, difference.get());
    const double distanceBound = floor + tolerance.distanceWidth * length;
    result.figures.push_back({operation, ourArea, theirArea, apart, length, distanceBound});
    if (apart > distanceBound) {
        std::ostringstream detail;
        detail.precision(6);
        detail << "symmetric difference " << apart << " along a boundary of " << length;
        find(operation, "distance", apart, distanceBound, apart / length, detail.str());
    }
    return mine;
}

GEOSGeometry *geosBoolean(GEOSContextHandle_t h, BooleanOperationType operation, const GEOSGeometry *a, const GEOSGeometry *b)
{
    switch (operation) {
    case BooleanOperationType::unite:
        return GEOSUnion_r(h, a, b);
    case BooleanOperationType::intersect:
        return GEOSIntersection_r(h, a, b);
    case BooleanOperationType::subtract:
        return GEOSDifference_r(h, a, b);
    case BooleanOperationType::symmetricDifference:
        return GEOSSymDifference_r(h, a, b);
    }
    return nullptr;
}

void Chain::booleans(const Regions &a, const Regions &b)
{
    struct Named
    {
        BooleanOperationType operation;
        const char *name;
        bool reversed;
    };
    static constexpr Named operations[] = {
        {BooleanOperationType::unite, "unite", false},
        {BooleanOperationType::intersect, "intersect", false},
        {BooleanOperationType::subtract, "subtract", false},
        {BooleanOperationType::subtract, "subtractReversed", true},
        {BooleanOperationType::symmetricDifference, "symmetricDifference", false},
    };
    std::vector<Regions> pieces;
    for (const Named &n : operations) {
        const Regions &first = n.reversed ? b : a;
        const Regions &second = n.reversed ? a : b;
        const auto ours = [&] {
            Area area = makeArea(first);
            vngeo::d2::booleanOperation(area, makeArea(second), n.operation);
            return kept(std::move(area));
        };
        const auto theirs = [&]() -> Geometry {
            const Converted x = toGeos(geos, first), y = toGeos(geos, second);
            return own(geos, geosBoolean(geos.handle, n.operation, x.geometry.get(), y.geometry.get()));
        };
        auto got = compare(n.name, ours, theirs, {&first, &second}, exactTolerance);
        if (got && n.operation != BooleanOperationType::unite && n.operation != BooleanOperationType::symmetricDifference) {
            pieces.push_back(std::move(*got));
        }
    }
    // The pieces that the booleans cut, united again: the union of the operands, which is
    // GEOS's reference. GEOS's unary union of the pieces themselves is no reference: where
    // two pieces carry their common side with ends a few units in the last place apart,
    // it drops whole pieces (of two triangles on either side of such a side it keeps one).
    if (pieces.size() == 3) {
        const Regions all = concatenated({&pieces[0], &pieces[1], &pieces[2]});
        if (const auto in = geosInput("unionOfPieces", all, true)) {
            compare("unionOfPieces", [&] { return vngeo::d2::uniteRegions(all); },
                    [&] {
                        const Converted x = toGeos(geos, a), y = toGeos(geos, b);
                        return own(geos, GEOSUnion_r(geos.handle, x.geometry.get(), y.geometry.get()));
                    },
                    {&all}, exactTolerance);
        }
    }
}

void Chain::ringOffsets(const Regions &a, double d)
{
    const auto largest = std::max_element(a.begin(), a.end(), [](const InnerOuterPolygon &p, const InnerOuterPolygon &q) {
        return p.outerPolygon.area() < q.outerPolygon.area();
    });
    if (largest == a.end()) {
        return;
    }
    const Path ring = largest->outerPolygon.path;
    const Regions ringRegion = regionOfLoop(ring);
    const auto pickFor = [&](double signedDistance) {
        return [this, signedDistance](const GEOSGeometry *peer, const GEOSGeometry *ours) {
            return signedDistance > 0 ? exteriorsOf(geos, peer) : partNearest(geos, peer, ours);
        };
    };
    for (const double sign : {1.0, -1.0}) {
        const std::string name = sign > 0 ? "offsetRingOut" : "offsetRingIn";
        Path first;
        const auto offset = [&](const Path &path, double distance, Path &keep) {
            keep = vngeo::d2::offsetPath(path, distance);
            return regionOfLoop(keep);
        };
        const auto buffer = [&](const Regions &input, double distance) {
            return [this, &input, distance] { return geosOffset(input, distance); };
        };
        const auto got = compare(name, [&] { return offset(ring, sign * d, first); }, buffer(ringRegion, sign * d),
                                 {&ringRegion}, offsetTolerance, d, pickFor(sign));
        if (!got || got->empty()) {
            continue;
        }
        // The offset offset back by the same distance: a closing or an opening.
        Path back;
        const Regions once = *got;
        compare(name + "Back", [&] { return offset(first, -sign * d, back); }, buffer(once, -sign * d), {&once},
                offsetTolerance, d, pickFor(-sign));
    }
}

// The loops within |d| of one ring, from the union of its segments' buffers
// (uniteSegmentBuffers, the loops that offsetPath takes one of): `grown` the ring's inside
// grown by |d| (the union's outer loop, with the union's holes outside the ring as holes:
// bays whose mouth the distance closes), `shrunk` the inside shrunk by |d| (the union's
// holes inside the ring, each a region of its own). offsetPath gives the outer loop and the
// largest of those holes alone, which loses the other pieces of a ring pinched narrower
// than 2 |d| and the bays it closes.
struct RingOffsets
{
    std::optional<InnerOuterPolygon> grown;
    Regions shrunk;
};

RingOffsets ringOffsetsOf(const Polygon &ring, double d)
{
    // The buffers of a ring make one region; rounding may leave specks beside it.
    const Regions united = vngeo::d2::uniteSegmentBuffers(ring.path, std::abs(d));
    const auto largest = std::max_element(united.begin(), united.end(), [](const auto &x, const auto &y) {
        return x.outerPolygon.area() < y.outerPolygon.area();
    });
    RingOffsets offsets;
    if (largest == united.end()) {
        return offsets;
    }
    offsets.grown = InnerOuterPolygon{largest->outerPolygon, {}};
    for (const Polygon &hole : largest->innerPolygons) {
        // Every point of a hole lies |d| from the ring, on one side of it.
        if (ring.contains(hole.path.back().to, 1e-4)) {
            InnerOuterPolygon piece{hole, {}};
            piece.normalizeOrientation();
            offsets.shrunk.push_back(std::move(piece));
        } else {
            offsets.grown->innerPolygons.push_back(hole);
        }
    }
    return offsets;
}

// A region with holes shrunk by |d|: its outer ring's inside shrunk, less its holes' insides
// grown, found as what a union leaves out. Into the union go a box about the region with
// the pieces of the shrunk inside as its holes, and each grown hole (with the bays that the
// distance closes beside it as its holes); the union's holes are the pieces of the shrunk
// region, and the parts of the union inside them its holes, of the smallest piece about each.
Regions shrunkWithHoles(const InnerOuterPolygon &region, double d)
{
    const RingOffsets outer = ringOffsetsOf(region.outerPolygon, d);
    if (outer.shrunk.empty()) {
        return {};
    }
    const auto &box = region.outerPolygon.boundingBox();
    const double margin = 2 * std::abs(d) + 1;
    InnerOuterPolygon around{Polygon(vngeotest::rectangle(box.lower.x() - margin, box.lower.y() - margin,
                                                          box.upper.x() + margin, box.upper.y() + margin)),
                             {}};
    for (const InnerOuterPolygon &piece : outer.shrunk) {
        around.innerPolygons.push_back(piece.outerPolygon);
    }
    around.normalizeOrientation();
    Regions parts{std::move(around)};
    for (const Polygon &h : region.innerPolygons) {
        if (std::optional<InnerOuterPolygon> grownHole = ringOffsetsOf(h, d).grown) {
            grownHole->normalizeOrientation();
            parts.push_back(std::move(*grownHole));
        }
    }
    const Regions united = vngeo::d2::uniteRegions(parts);
    Regions pieces;
    for (const InnerOuterPolygon &u : united) {
        for (const Polygon &hole : u.innerPolygons) {
            InnerOuterPolygon piece{hole, {}};
            piece.normalizeOrientation();
            pieces.push_back(std::move(piece));
        }
    }
    for (const InnerOuterPolygon &u : united) {
        // The box about the region lies in no piece. A grown hole may run within rounding
        // of its piece's boundary (a hole whose side lies as far from the outer ring as
        // the stroke between them is wide), so it is placed by a point of its inside,
        // not of its boundary.
        if (u.outerPolygon.boundingBox().lower.x() < box.lower.x() - margin / 2) {
            continue;
        }
        const Point2d on = u.outerPolygon.interiorPoint();
        InnerOuterPolygon *smallest = nullptr;
        for (InnerOuterPolygon &piece : pieces) {
            if (piece.outerPolygon.contains(on, 1e-4) &&
                (smallest == nullptr || piece.outerPolygon.area() < smallest->outerPolygon.area())) {
                smallest = &piece;
            }
        }
        if (smallest != nullptr) {
            smallest->innerPolygons.push_back(u.outerPolygon);
        }
    }
    return normalized(std::move(pieces));
}

// The regions grown (d > 0) or shrunk (d < 0) by |d| as a caller of the library composes
// them from the offsets of their rings and the booleans: a grown region is its outer
// ring's inside grown, less the holes' insides shrunk (which lie inside it as holes), the
// regions then united, since they may grow into each other; a shrunk one is its outer
// ring's inside shrunk, and where it has holes, what the union of its rings' buffers
// leaves of it.
Regions composedRegionOffset(const Regions &regions, double d)
{
    Regions pieces;
    for (const InnerOuterPolygon &r : regions) {
        if (d < 0) {
            const Regions left = r.innerPolygons.empty() ? ringOffsetsOf(r.outerPolygon, d).shrunk : shrunkWithHoles(r, d);
            pieces.insert(pieces.end(), left.begin(), left.end());
            continue;
        }
        RingOffsets outer = ringOffsetsOf(r.outerPolygon, d);
        if (!outer.grown) {
            continue;
        }
        for (const Polygon &h : r.innerPolygons) {
            for (const InnerOuterPolygon &left : ringOffsetsOf(h, d).shrunk) {
                outer.grown->innerPolygons.push_back(left.outerPolygon);
            }
        }
        outer.grown->normalizeOrientation();
        pieces.push_back(std::move(*outer.grown));
    }
    // The shrunk regions lie apart, each inside its own; the grown ones may overlap.
    return d > 0 && pieces.size() > 1 ? vngeo::d2::uniteRegions(pieces) : pieces;
}

void Chain::regionOffsets(const Regions &a, double d)
{
    const auto buffer = [&](double distance) {
        return [this, &a, distance] { return geosOffset(a, distance); };
    };
    const auto grown = compare("offsetRegionsOut", [&] { return composedRegionOffset(a, d); }, buffer(d), {&a},
                               offsetTolerance, d);
    compare("offsetRegionsIn", [&] { return composedRegionOffset(a, -d); }, buffer(-d), {&a}, offsetTolerance, d);
    if (!grown || grown->empty()) {
        return;
    }
    // The band between the regions and their offset: a boolean of a result with arcs.
    const Regions &outer = *grown;
    if (const auto in = geosInput("band", outer)) {
        compare(
            "band",
            [&] {
                Area area = makeArea(outer);
                vngeo::d2::booleanOperation(area, makeArea(a), BooleanOperationType::subtract);
                return kept(std::move(area));
            },
            [&] {
                const Converted x = toGeos(geos, outer), y = toGeos(geos, a);
                return own(geos, GEOSDifference_r(geos.handle, x.geometry.get(), y.geometry.get()));
            },
            {&outer, &a}, exactTolerance);
    }
}

CaseResult Chain::run()
{
    std::mt19937 random(seed);
    Operands o = operandsOf(family, random, size);
    std::uniform_real_distribution<double> unit(0, 1);
    const double d = o.minDistance * std::pow(o.maxDistance / o.minDistance, unit(random));
    Regions a = o.a, b = o.b;
    for (const Regions *input : {&o.a, &o.b}) {
        const Converted c = toGeos(geos, *input, o.pieces);
        const std::string reason = c.failure.empty() ? validityReason(geos, c.geometry.get()) : c.failure;
        if (!o.pieces && !reason.empty()) {
            result.notes.push_back("input: GEOS finds an operand invalid (" + reason + ")");
            return result;
        }
    }
    // Pieces become regions by their union; other operands are united together once.
    if (o.pieces) {
        for (Regions *operand : {&a, &b}) {
            const Regions pieces = *operand;
            auto united = compare("uniteRegions", [&] { return vngeo::d2::uniteRegions(pieces); },
                                  [&] { return own(geos, GEOSUnaryUnion_r(geos.handle, toGeos(geos, pieces, true).geometry.get())); },
                                  {&pieces}, exactTolerance);
            if (!united) {
                return result;
            }
            *operand = std::move(*united);
        }
        for (const Regions *operand : {&a, &b}) {
            const Converted c = toGeos(geos, *operand);
            if (!c.failure.empty() || !validityReason(geos, c.geometry.get()).empty()) {
                result.notes.push_back("the union of the pieces is no valid operand: later operations left out");
                return result;
            }
        }
    } else {
        const Regions both = concatenated({&a, &b});
        compare("uniteRegions", [&] { return vngeo::d2::uniteRegions(both); },
                [&] { return own(geos, GEOSUnaryUnion_r(geos.handle, toGeos(geos, both, true).geometry.get())); }, {&both},
                exactTolerance);
    }
    for (const Regions *operand : {&a, &b}) {
        // GEOS's side of making a region: its polygons built and found valid.
        compare("make", [&] { return kept(makeArea(*operand)); },
                [&] {
                    Converted c = toGeos(geos, *operand);
                    return GEOSisValid_r(geos.handle, c.geometry.get()) == 2 ? nullptr : std::move(c.geometry);
                },
                {operand}, exactTolerance);
    }
    booleans(a, b);
    ringOffsets(a, d);
    regionOffsets(a, d);
    return result;
}

CaseResult Chain::narrowStrokes(double excess)
{
    std::mt19937 random(seed);
    const Operands o = operandsOf(Family::glyphOutlines, random, size);
    const Regions a = vngeo::d2::uniteRegions(o.a);
    const double d = o.strokeHalfWidth + excess;
    compare("offsetRegionsIn", [&] { return composedRegionOffset(a, -d); }, [&] { return geosOffset(a, -d); }, {&a},
            offsetTolerance, d);
    return result;
}

// The least time of the program's operation at the largest size for its ratio and growth
// to count.
constexpr double minimumTimed = 5e-3;

// The slope of the least-squares line through (log size, log cost).
double exponent(const std::vector<int> &sizes, const std::vector<double> &costs)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const double x = std::log(static_cast<double>(sizes[k]));
        const double y = std::log(std::max(costs[k], 1e-9));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

} // namespace

const std::vector<FamilyName> &families()
{
    static const std::vector<FamilyName> all = {
        {Family::randomWalks, "randomWalks"},
        {Family::fractalRings, "fractalRings"},
        {Family::blobsWithHoles, "blobsWithHoles"},
        {Family::footprints, "footprints"},
        {Family::glyphOutlines, "glyphOutlines"},
        {Family::needles, "needles"},
        {Family::touchingHoles, "touchingHoles"},
        {Family::degenerateRings, "degenerateRings"},
        {Family::farParts, "farParts"},
        {Family::arcParts, "arcParts"},
    };
    return all;
}

std::optional<Family> familyNamed(std::string_view name)
{
    for (const FamilyName &f : families()) {
        if (name == f.name) {
            return f.family;
        }
    }
    return std::nullopt;
}

const char *nameOf(Family family)
{
    for (const FamilyName &f : families()) {
        if (f.family == family) {
            return f.name;
        }
    }
    return "?";
}

std::ostream &operator<<(std::ostream &stream, const Finding &f)
{
    stream << "FINDING family=" << f.family << " operation=" << f.operation << " seed=" << f.seed << " size=" << f.size
           << " check=" << f.check;
    if (f.check != "validity" && f.check != "refused") {
        stream << " figure=" << f.figure << " bound=" << f.bound;
    }
    if (f.width > 0) {
        stream << " width=" << f.width;
    }
    return stream << " (" << f.detail << ")";
}

std::ostream &operator<<(std::ostream &stream, const Comparison &c)
{
    return stream << "COMPARED operation=" << c.operation << " area=" << c.area << " geosArea=" << c.geosArea
                  << " apart=" << c.apart << " bound=" << c.bound << " width=" << c.apart / std::max(c.length, 1e-300);
}

CaseResult runCase(Family family, unsigned seed, int size, bool timed)
{
    return Chain(family, seed, size, timed).run();
}

CaseResult narrowStrokesCase(unsigned seed, int size, double excess)
{
    return Chain(Family::glyphOutlines, seed, size, false).narrowStrokes(excess);
}

std::vector<Finding> growthCase(Family family, unsigned seed, const std::vector<int> &sizes, std::ostream *log)
{
    std::vector<CaseResult> results;
    std::vector<Finding> findings;
    for (const int n : sizes) {
        results.push_back(runCase(family, seed, n, true));
        findings.insert(findings.end(), results.back().findings.begin(), results.back().findings.end());
    }
    if (results.size() < 2) {
        return findings;
    }
    const CaseResult &large = results.back();
    for (std::size_t index = 0; index < large.costs.size(); ++index) {
        const Cost &last = large.costs[index];
        // The same operation (its index-th timing of the chain) at every size.
        std::vector<double> program, peer;
        for (const CaseResult &r : results) {
            if (index < r.costs.size() && r.costs[index].operation == last.operation) {
                program.push_back(r.costs[index].program);
                peer.push_back(r.costs[index].geos);
            }
        }
        if (program.size() != sizes.size()) {
            continue;
        }
        const double ours = exponent(sizes, program);
        const double theirs = exponent(sizes, peer);
        const double ratio = last.geos / std::max(last.program, 1e-9);
        if (log != nullptr) {
            *log << "COST family=" << nameOf(family) << " operation=" << last.operation << " seed=" << seed
                 << " sizes=" << sizes.front() << ".." << sizes.back() << " ratio=" << ratio << " growth=" << ours
                 << " geosGrowth=" << theirs << "\n";
        }
        // Below a few milliseconds the timer and the machine's load decide.
        if (last.program < minimumTimed) {
            continue;
        }
        std::ostringstream detail;
        detail << "program " << last.program << " s, GEOS " << last.geos << " s at size " << sizes.back()
               << "; growth n^" << ours << ", GEOS n^" << theirs;
        if (ratio < 1) {
            findings.push_back({nameOf(family), last.operation, seed, sizes.back(), "ratio", ratio, 1, 0, detail.str()});
        }
        const double allowed = std::max(1.25, theirs + 0.25);
        if (ours > allowed) {
            findings.push_back({nameOf(family), last.operation, seed, sizes.back(), "growth", ours, allowed, 0, detail.str()});
        }
    }
    return findings;
}

} // namespace geomcheck

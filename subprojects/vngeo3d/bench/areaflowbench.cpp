// The whole way of a boolean of polygons bounded by lines, beside GEOS in the same
// process: both regions made from their rings, the operation, and the result's rings read
// back point by point with the result's area. The program makes Areas with createArea,
// runs booleanOperation and reads innerOuterPolygons; GEOS builds polygons from
// coordinate sequences, runs the overlay and hands back its rings' coordinates.
//
// The families (see tests/shapefixtures.hpp), the second operand centred at (700, 300)
// unless said otherwise:
// - wavy discs r = 900 + 60 sin(7a + phase) of n lines (phases 0.1 and 0.7);
// - radial walks of n corners (seeded), radii walking within [700, 1100];
// - 3000 x 1500 sheets with n round holes (64 lines, radius 20) against the same sheet
//   moved by (30, 20);
// - operands that meet: a star of n corners (radii 800 to 1000) and its copy moved by
//   (1e-9, 1e-9), or its identical copy; two rectangles sharing a stretch of edge with n
//   T-junctions; two stars of n corners that touch at one corner;
// - two blobs with holes (see below) of two seeds, each operand of several regions.
// Each program row is followed by its GEOS row, so that both meet the same load.
//
// Making a region alone: createArea of the first wavy disc against GEOS's polygon made
// from the same coordinates (coordinate sequence, ring and polygon).
//
// Making regions of several parts: blobs with holes (GEOS's union of n random points
// buffered by 40, less the union of n / 2 random discs of radius 6, in a box whose area
// grows with n, the seed changing with n), all their regions given to createArea at once
// against createArea of each region alone and GEOS's multipolygon made from the same
// coordinates.

#include "shapefixtures.hpp"

#include <d2/area.hpp>
#include <d2/areaconversion.hpp>
#include <vnexception.hpp>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Area;
using vngeo::d2::BooleanOperationType;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;

enum Family { wavy = 0, walks, sheets, shiftedCopy, identicalCopy, sharedEdge, touchingCorner, blobPairs };

// Each operand as its regions (one for every family but the blobs).
using Operands = std::pair<std::vector<InnerOuterPolygon>, std::vector<InnerOuterPolygon>>;

const std::vector<InnerOuterPolygon> &blobs(int n, int variant);

const Operands &operands(Family family, int n)
{
    static std::map<std::pair<int, int>, Operands> made;
    auto [it, added] = made.try_emplace({family, n});
    if (!added) {
        return it->second;
    }
    Operands &o = it->second;
    std::mt19937 random(static_cast<std::mt19937::result_type>(20261229 + n));
    const auto single = [&o](InnerOuterPolygon a, InnerOuterPolygon b) {
        o = {{std::move(a)}, {std::move(b)}};
    };
    switch (family) {
    case wavy:
        single(vngeotest::region(vngeotest::wavyDisc(Point2d(0, 0), n, 0.1)),
               vngeotest::region(vngeotest::wavyDisc(Point2d(700, 300), n, 0.7)));
        break;
    case walks: {
        auto first = vngeotest::region(vngeotest::radialWalk(random, Point2d(0, 0), n));
        single(std::move(first), vngeotest::region(vngeotest::radialWalk(random, Point2d(700, 300), n)));
        break;
    }
    case sheets:
        single(vngeotest::holedSheet(n, Point2d(0, 0)), vngeotest::holedSheet(n, Point2d(30, 20)));
        break;
    case shiftedCopy:
    case identicalCopy: {
        auto star = vngeotest::region(vngeotest::equiangularStar(random, Point2d(0, 0), 1000, n));
        auto other = family == shiftedCopy ? vngeotest::shiftedRegion(star, 1e-9, 1e-9) : star;
        single(std::move(star), std::move(other));
        break;
    }
    case sharedEdge: {
        auto [a, b] = vngeotest::edgeSharingPair(n);
        single(std::move(a), std::move(b));
        break;
    }
    case touchingCorner: {
        auto [a, b] = vngeotest::vertexTouchingPair(n);
        single(std::move(a), std::move(b));
        break;
    }
    case blobPairs:
        o = {blobs(n, 0), blobs(n, 1)};
        break;
    }
    return o;
}

// What a caller reads of the result: its points and area.
struct ReadBack
{
    double sum = 0;
    double area = 0;
    std::size_t points = 0;
};

void readPolygon(const Polygon &p, ReadBack &read)
{
    for (const auto &s : p.path) {
        read.sum += s.from.x() + s.from.y();
        ++read.points;
    }
}

void programWay(benchmark::State &state, Family family)
{
    const auto operation = static_cast<BooleanOperationType>(state.range(0));
    const Operands &o = operands(family, static_cast<int>(state.range(1)));
    ReadBack read;
    for (auto _ : state) {
        Area result = vngeo::d2::createArea(o.first);
        try {
            booleanOperation(result, vngeo::d2::createArea(o.second), operation);
        } catch (const VNexception &e) {
            state.SkipWithError(e.what().c_str());
            return;
        }
        read = {};
        for (const InnerOuterPolygon &r : vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4)) {
            readPolygon(r.outerPolygon, read);
            for (const Polygon &h : r.innerPolygons) {
                readPolygon(h, read);
            }
        }
        read.area = result.area();
        benchmark::DoNotOptimize(read);
    }
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
}

GEOSGeometry *geosRing(GEOSContextHandle_t geos, const Polygon &p)
{
    const unsigned count = static_cast<unsigned>(p.path.size() + 1);
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, count, 2);
    for (unsigned k = 0; k + 1 < count; ++k) {
        GEOSCoordSeq_setXY_r(geos, sequence, k, p.path[k].from.x(), p.path[k].from.y());
    }
    GEOSCoordSeq_setXY_r(geos, sequence, count - 1, p.path[0].from.x(), p.path[0].from.y());
    return GEOSGeom_createLinearRing_r(geos, sequence);
}

GEOSGeometry *geosPolygon(GEOSContextHandle_t geos, const InnerOuterPolygon &r)
{
    std::vector<GEOSGeometry *> holes;
    for (const Polygon &h : r.innerPolygons) {
        holes.push_back(geosRing(geos, h));
    }
    return GEOSGeom_createPolygon_r(geos, geosRing(geos, r.outerPolygon), holes.data(),
                                    static_cast<unsigned>(holes.size()));
}

// The polygon of a single region, else the multipolygon of the regions.
GEOSGeometry *geosPolygons(GEOSContextHandle_t geos, const std::vector<InnerOuterPolygon> &regions)
{
    if (regions.size() == 1) {
        return geosPolygon(geos, regions.front());
    }
    std::vector<GEOSGeometry *> parts;
    parts.reserve(regions.size());
    for (const InnerOuterPolygon &r : regions) {
        parts.push_back(geosPolygon(geos, r));
    }
    return GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
}

void readGeosRing(GEOSContextHandle_t geos, const GEOSGeometry *ring, ReadBack &read)
{
    const GEOSCoordSequence *coordinates = GEOSGeom_getCoordSeq_r(geos, ring);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(geos, coordinates, &size);
    for (unsigned k = 0; k + 1 < size; ++k) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(geos, coordinates, k, &x, &y);
        read.sum += x + y;
        ++read.points;
    }
}

void geosWay(benchmark::State &state, Family family, const std::string &label)
{
    const int operation = static_cast<int>(state.range(0));
    const Operands &o = operands(family, static_cast<int>(state.range(1)));
    GEOSContextHandle_t geos = GEOS_init_r();
    ReadBack read;
    bool failed = false;
    for (auto _ : state) {
        GEOSGeometry *a = geosPolygons(geos, o.first);
        GEOSGeometry *b = geosPolygons(geos, o.second);
        GEOSGeometry *result = operation == 0   ? GEOSUnion_r(geos, a, b)
                               : operation == 1 ? GEOSIntersection_r(geos, a, b)
                               : operation == 2 ? GEOSDifference_r(geos, a, b)
                                                : GEOSSymDifference_r(geos, a, b);
        read = {};
        failed = failed || result == nullptr;
        if (result != nullptr) {
            for (int g = 0; g < GEOSGetNumGeometries_r(geos, result); ++g) {
                const GEOSGeometry *part = GEOSGetGeometryN_r(geos, result, g);
                if (GEOSGeomTypeId_r(geos, part) != GEOS_POLYGON) {
                    continue;
                }
                readGeosRing(geos, GEOSGetExteriorRing_r(geos, part), read);
                for (int h = 0; h < GEOSGetNumInteriorRings_r(geos, part); ++h) {
                    readGeosRing(geos, GEOSGetInteriorRingN_r(geos, part, h), read);
                }
            }
            GEOSArea_r(geos, result, &read.area);
        }
        benchmark::DoNotOptimize(read);
        GEOSGeom_destroy_r(geos, result);
        GEOSGeom_destroy_r(geos, a);
        GEOSGeom_destroy_r(geos, b);
    }
    GEOS_finish_r(geos);
    if (failed) {
        state.SkipWithError("GEOS gave no result");
        return;
    }
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
    state.SetLabel(label);
}

// The regions of GEOS's polygons (or multipolygon), their rings as lines.
std::vector<InnerOuterPolygon> regionsOfGeos(GEOSContextHandle_t geos, const GEOSGeometry *g)
{
    const auto ringPolygon = [&](const GEOSGeometry *ring) {
        const GEOSCoordSequence *coordinates = GEOSGeom_getCoordSeq_r(geos, ring);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos, coordinates, &size);
        std::vector<Point2d> corners;
        for (unsigned k = 0; k + 1 < size; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(geos, coordinates, k, &x, &y);
            corners.emplace_back(x, y);
        }
        return Polygon(vngeotest::polyline(corners));
    };
    std::vector<InnerOuterPolygon> regions;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, g); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos, g, i);
        if (GEOSGeomTypeId_r(geos, part) != GEOS_POLYGON) {
            continue;
        }
        InnerOuterPolygon r;
        r.outerPolygon = ringPolygon(GEOSGetExteriorRing_r(geos, part));
        for (int h = 0; h < GEOSGetNumInteriorRings_r(geos, part); ++h) {
            r.innerPolygons.push_back(ringPolygon(GEOSGetInteriorRingN_r(geos, part, h)));
        }
        regions.push_back(std::move(r));
    }
    return regions;
}

// The union of discs of the radius about n random points of the box [0, w] x [0, w].
GEOSGeometry *unionOfDiscs(GEOSContextHandle_t geos, std::mt19937 &random, int n, double w, double radius)
{
    std::uniform_real_distribution<double> along(0, w);
    std::vector<GEOSGeometry *> discs;
    for (int i = 0; i < n; ++i) {
        GEOSGeometry *point = GEOSGeom_createPointFromXY_r(geos, along(random), along(random));
        discs.push_back(GEOSBuffer_r(geos, point, radius, 8));
        GEOSGeom_destroy_r(geos, point);
    }
    GEOSGeometry *all =
        GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, discs.data(), static_cast<unsigned>(discs.size()));
    GEOSGeometry *united = GEOSUnaryUnion_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    return united;
}

// Blobs with holes of n buffered points (see the head of the file), of another seed for
// each variant.
const std::vector<InnerOuterPolygon> &blobs(int n, int variant)
{
    static std::map<std::pair<int, int>, std::vector<InnerOuterPolygon>> made;
    auto [it, added] = made.try_emplace({n, variant});
    if (!added) {
        return it->second;
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    std::mt19937 random(static_cast<std::mt19937::result_type>(20261230 + n + 7919 * variant));
    const double w = 40 * std::sqrt(2.0 * n);
    GEOSGeometry *body = unionOfDiscs(geos, random, n, w, 40);
    GEOSGeometry *holes = unionOfDiscs(geos, random, n / 2, w, 6);
    GEOSGeometry *blob = GEOSDifference_r(geos, body, holes);
    it->second = regionsOfGeos(geos, blob);
    for (GEOSGeometry *g : {body, holes, blob}) {
        GEOSGeom_destroy_r(geos, g);
    }
    GEOS_finish_r(geos);
    return it->second;
}

// Counters of a blob family: its regions, holes and lines.
void countBlobs(benchmark::State &state, const std::vector<InnerOuterPolygon> &regions)
{
    std::size_t holes = 0, lines = 0;
    for (const InnerOuterPolygon &r : regions) {
        holes += r.innerPolygons.size();
        lines += r.outerPolygon.path.size();
        for (const Polygon &h : r.innerPolygons) {
            lines += h.path.size();
        }
    }
    state.counters["regions"] = static_cast<double>(regions.size());
    state.counters["holes"] = static_cast<double>(holes);
    state.counters["lines"] = static_cast<double>(lines);
}

void programBlobs(benchmark::State &state, bool each)
{
    const std::vector<InnerOuterPolygon> &regions = blobs(static_cast<int>(state.range(0)), 0);
    double area = 0;
    for (auto _ : state) {
        area = 0;
        if (each) {
            for (const InnerOuterPolygon &r : regions) {
                const Area a = vngeo::d2::createArea(r);
                area += a.area();
            }
        } else {
            const Area a = vngeo::d2::createArea(regions);
            area = a.area();
        }
        benchmark::DoNotOptimize(area);
    }
    state.counters["area"] = area;
    countBlobs(state, regions);
}

// GEOS's polygon (or multipolygon) made from the regions' coordinates, timed.
void timeGeosPolygons(benchmark::State &state, const std::vector<InnerOuterPolygon> &regions)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    for (auto _ : state) {
        GEOSGeometry *g = geosPolygons(geos, regions);
        benchmark::DoNotOptimize(g);
        GEOSGeom_destroy_r(geos, g);
    }
    GEOS_finish_r(geos);
}

void geosBlobs(benchmark::State &state, const std::string &label)
{
    const std::vector<InnerOuterPolygon> &regions = blobs(static_cast<int>(state.range(0)), 0);
    timeGeosPolygons(state, regions);
    countBlobs(state, regions);
    state.SetLabel(label);
}

void programRegion(benchmark::State &state)
{
    const InnerOuterPolygon &r = operands(wavy, static_cast<int>(state.range(0))).first.front();
    for (auto _ : state) {
        Area a = vngeo::d2::createArea(r);
        benchmark::DoNotOptimize(a);
    }
}

void geosRegion(benchmark::State &state, const std::string &label)
{
    timeGeosPolygons(state, operands(wavy, static_cast<int>(state.range(0))).first);
    state.SetLabel(label);
}

const char *const operationNames[4] = {"unite", "intersect", "subtract", "symmetricDifference"};

const bool registered = [] {
    const struct
    {
        Family family;
        const char *program;
        const char *peer;
        const char *input;
        std::vector<int> sizes;
    } families[] = {
        {wavy, "areaWayOfWavyDiscs", "geosWayOfWavyDiscs",
         "two wavy discs r = 900 + 60 sin(7a + phase) of n lines, centres (0, 0) and (700, 300)",
         {1000, 10000, 100000}},
        {walks, "areaWayOfRadialWalks", "geosWayOfRadialWalks",
         "two radial walks of n corners, radii within [700, 1100], centres (0, 0) and (700, 300)",
         {1000, 10000, 100000}},
        {sheets, "areaWayOfHoledSheets", "geosWayOfHoledSheets",
         "3000 x 1500 sheet with n round holes (64 lines, radius 20) and the same sheet moved by (30, 20)",
         {125, 500, 2000}},
        {shiftedCopy, "areaWayOfShiftedCopies", "geosWayOfShiftedCopies",
         "star of n corners (radii 800 to 1000) and its copy moved by (1e-9, 1e-9)", {1000, 3000, 10000}},
        {identicalCopy, "areaWayOfIdenticalCopies", "geosWayOfIdenticalCopies",
         "star of n corners (radii 800 to 1000) and its identical copy", {1000, 3000, 10000}},
        {sharedEdge, "areaWayOfSharedEdges", "geosWayOfSharedEdges",
         "two rectangles sharing a stretch of edge with n T-junctions", {100, 1000, 10000}},
        {touchingCorner, "areaWayOfTouchingCorners", "geosWayOfTouchingCorners",
         "two stars of n corners touching at one corner", {1000, 3000, 10000}},
        {blobPairs, "areaWayOfBlobs", "geosWayOfBlobs",
         "two blobs with holes of n buffered random points less n / 2 small discs, of two seeds", {100, 400, 1600}},
    };
    for (const int n : {1000, 10000, 100000}) {
        const std::string label = "compare|areaOfWavyDisc|making a region from its ring (program: createArea; peer: "
                                  "GEOS coordinate sequence, ring and polygon)|a wavy disc r = 900 + 60 sin(7a + 0.1) "
                                  "of n lines";
        benchmark::RegisterBenchmark("areaOfWavyDisc", programRegion)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geosPolygonOfWavyDisc", [label](benchmark::State &state) {
            geosRegion(state, label);
        })->Arg(n)->Unit(benchmark::kMillisecond);
    }
    for (const int n : {100, 400, 1600, 6400}) {
        const std::string label = "compare|areaOfBlobs|making the regions of several parts (program: createArea of "
                                  "all regions at once; peer: GEOS multipolygon of coordinate sequences, rings and "
                                  "polygons)|blobs with holes of n buffered random points less n / 2 small discs";
        const std::string eachLabel = "compare|areaOfBlobs|making the regions of several parts (program: createArea of "
                                      "all regions at once; peer: the sum of createArea of each region alone)|blobs "
                                      "with holes of n buffered random points less n / 2 small discs";
        benchmark::RegisterBenchmark("areaOfBlobs", [](benchmark::State &state) {
            programBlobs(state, false);
        })->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geosPolygonsOfBlobs", [label](benchmark::State &state) {
            geosBlobs(state, label);
        })->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("areaOfEachBlob", [eachLabel](benchmark::State &state) {
            programBlobs(state, true);
            state.SetLabel(eachLabel);
        })->Arg(n)->Unit(benchmark::kMillisecond);
    }
    for (const auto &f : families) {
        for (const int n : f.sizes) {
            for (int operation = 0; operation < 4; ++operation) {
                const std::string label = std::string("compare|") + f.program + "|the whole way of a boolean, " +
                                          operationNames[operation] +
                                          " (program: createArea of both, booleanOperation, innerOuterPolygons and "
                                          "area; peer: GEOS polygons, overlay, rings read back and area)|" +
                                          f.input;
                benchmark::RegisterBenchmark(f.program, [family = f.family](benchmark::State &state) {
                    programWay(state, family);
                })->Args({operation, n})->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(f.peer, [family = f.family, label](benchmark::State &state) {
                    geosWay(state, family, label);
                })->Args({operation, n})->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

// Offsets of long paths (offsetPath) beside GEOS in the same process: closed rings of 1,000
// to 20,000 lines against GEOS's buffer of the polygon, and open polylines against GEOS's
// offset curve. Each side pays what a caller pays: the path made from the points, the
// offset, and the result read back point by point with its length.
//
// The families, seeded:
// - a wavy disc, r = 900 + 60 sin(7 a + 0.3), n lines, offset by +5 (outwards) and -5;
// - a random star, n corners at even angles with radii drawn from [850, 950], by +5 and -5;
// - a jittered polyline: n steps of 0.5 to 1.5 in directions within 60 degrees of +x
//   (its x always advances), offset by 0.5 to its right;
// - a random Koch ring: n / 1024 sides of a regular polygon of radius 100 n / 6144, each
//   replaced five times by four lines with a peak of 0.15 to 0.29 of the side, outwards or
//   inwards at random (about 0.4 long, some hundred of them within 5 of each other in its
//   bays, as many for every n), by +5 and -5.
// - a fractal coastline (tests/coastline.hpp): n corners about a circle of radius 1,000,
//   each side split at its middle again and again, the new corner moved off it by up to
//   0.3 of its length, bays of every width; by +5 and -5, and cut open (its closing side
//   left out) to its right and left against GEOS's offset curve;
// - blob rings: GEOS's union of discs of radius 40 about n seeded points of a square that
//   grows with n, less discs of radius 6 about n / 2 others; its longest ring cut open,
//   to its right and left against GEOS's offset curve.
// GEOS rounds its joins with 8 chords a quarter turn; the program's joins are exact arcs.
// The rows "first..." time one offset of the wavy disc made first in a fresh process, where
// every page it writes is new to it, against GEOS's first buffer. The rows "closingRound..."
// offset the coastline's closing (+5, then -5) once more, +5 and -5: the program its own
// closing, whose arcs are the first round's joins, GEOS its own. The rows "peakOf..." take
// the peak resident memory that one offset of the coastline adds in a process of its own.
// The rows "...SquareFarOut" offset a square of side 10 outwards by distances of 10 to
// 100,000; the rows "...StarCutOpenFarOut" a star cut open at a corner inside its hull to
// its right by 10^4 to 10^8.
// The program rows of the coastline ring of 10,000 corners and more carry areaDifference:
// the offset's exact area against GEOS's buffer with joins of 256 and 512 chords a quarter
// turn, extrapolated to exact joins (the chords take off an area that falls with the
// square of their number), relative to it.

#include "vngeo/d2/pathoffset.hpp"

#include "../tests/coastline.hpp"
#include "../tests/kochring.hpp"
#include "geosreadback.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

constexpr double ringDistance = 5;
constexpr double polylineDistance = 0.5;
constexpr int geosQuarterSegments = 8;

enum Family { wavyDisc = 0, randomStar = 1, jitteredPolyline = 2, kochRing = 3, coastline = 4, openCoastline = 5, openBlobRing = 6 };

// The union of discs of the radius about n random points of the box [0, w] x [0, w].
GEOSGeometry *unionOfDiscs(GEOSContextHandle_t geos, std::mt19937 &random, int n, double w, double radius)
{
    std::uniform_real_distribution<double> along(0, w);
    std::vector<GEOSGeometry *> discs;
    for (int i = 0; i < n; ++i) {
        GEOSGeometry *point = GEOSGeom_createPointFromXY_r(geos, along(random), along(random));
        discs.push_back(GEOSBuffer_r(geos, point, radius, geosQuarterSegments));
        GEOSGeom_destroy_r(geos, point);
    }
    GEOSGeometry *all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, discs.data(), static_cast<unsigned>(discs.size()));
    GEOSGeometry *united = GEOSUnaryUnion_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    return united;
}

// The corners of the longest ring of the blobs of n points, the closing one not repeated.
std::vector<Point2d> blobRing(std::mt19937 &random, int n)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    const double w = 40 * std::sqrt(2.0 * n);
    GEOSGeometry *body = unionOfDiscs(geos, random, n, w, 40);
    GEOSGeometry *holes = unionOfDiscs(geos, random, n / 2, w, 6);
    GEOSGeometry *blob = GEOSDifference_r(geos, body, holes);
    std::vector<double> longest;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, blob); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos, blob, i);
        for (int r = 0; GEOSGeomTypeId_r(geos, part) == GEOS_POLYGON && r <= GEOSGetNumInteriorRings_r(geos, part); ++r) {
            const GEOSGeometry *ring = r == 0 ? GEOSGetExteriorRing_r(geos, part) : GEOSGetInteriorRingN_r(geos, part, r - 1);
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(geos, GEOSGeom_getCoordSeq_r(geos, ring), &size);
            if (2 * size > longest.size()) {
                longest.assign(2 * size, 0);
                GEOSCoordSeq_copyToBuffer_r(geos, GEOSGeom_getCoordSeq_r(geos, ring), longest.data(), 0, 0);
            }
        }
    }
    for (GEOSGeometry *g : {body, holes, blob}) {
        GEOSGeom_destroy_r(geos, g);
    }
    GEOS_finish_r(geos);
    std::vector<Point2d> corners;
    for (std::size_t k = 0; k + 2 < longest.size(); k += 2) {
        corners.emplace_back(longest[k], longest[k + 1]);
    }
    return corners;
}

// The corners of a closed family (counter-clockwise, the first not repeated) or the points
// of the polyline.
const std::vector<Point2d> &points(Family family, int n)
{
    static std::map<std::pair<int, int>, std::vector<Point2d>> cache;
    auto [it, added] = cache.try_emplace({family, n});
    std::vector<Point2d> &p = it->second;
    if (!added) {
        return p;
    }
    std::mt19937 random(static_cast<unsigned>(20270101 + n));
    switch (family) {
    case wavyDisc:
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            const double r = 900 + 60 * std::sin(7 * a + 0.3);
            p.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        break;
    case randomStar: {
        std::uniform_real_distribution<double> radius(850, 950);
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            const double r = radius(random);
            p.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        break;
    }
    case jitteredPolyline: {
        std::uniform_real_distribution<double> step(0.5, 1.5);
        std::uniform_real_distribution<double> heading(-std::numbers::pi / 3, std::numbers::pi / 3);
        Point2d at(0, 0);
        p.push_back(at);
        for (int k = 0; k < n; ++k) {
            const double s = step(random);
            const double h = heading(random);
            at = Point2d(at.x() + s * std::cos(h), at.y() + s * std::sin(h));
            p.push_back(at);
        }
        break;
    }
    case kochRing:
        p = vngeotest::kochCorners(random, n / 1024, 5, 100.0 * n / 6144);
        break;
    case coastline:
    case openCoastline:
        // One coastline for both, cut open or not.
        if (family == openCoastline) {
            p = points(coastline, n);
        } else {
            p = vngeotest::coastlineCorners(random, n, 1000, 0.3);
        }
        break;
    case openBlobRing: {
        std::mt19937 blobRandom(static_cast<unsigned>(20261230 + n));
        p = blobRing(blobRandom, n);
        break;
    }
    }
    return p;
}

bool closed(Family family)
{
    return family != jitteredPolyline && family != openCoastline && family != openBlobRing;
}

// What the result gives back: its points summed and its length, so nothing is left unread.
struct ReadBack
{
    double sum = 0;
    double length = 0;
    std::size_t points = 0;
};

double distanceOf(Family family, const benchmark::State &state)
{
    return family == jitteredPolyline ? polylineDistance : static_cast<double>(state.range(0)) * ringDistance;
}

// The path through the points, closed back to the first for a ring.
Path pathOf(const std::vector<Point2d> &p, bool ring)
{
    Path path;
    path.reserve(p.size());
    for (std::size_t k = 0; k + 1 < p.size(); ++k) {
        path.emplace_back(p[k], p[k + 1]);
    }
    if (ring) {
        path.emplace_back(p.back(), p.front());
    }
    return path;
}

ReadBack readPath(const Path &offset)
{
    ReadBack read;
    for (const Segment &s : offset) {
        read.sum += s.from.x() + s.from.y() + s.to.x() + s.to.y();
        read.length += s.length;
        ++read.points;
    }
    benchmark::DoNotOptimize(read);
    return read;
}

// One offset by the program: the path made from the points, offset, and read back.
ReadBack programOffsetOnce(const std::vector<Point2d> &p, bool ring, double distance)
{
    return readPath(offsetPath(pathOf(p, ring), distance));
}

GEOSGeometry *geosOf(GEOSContextHandle_t geos, const std::vector<Point2d> &p, bool ring)
{
    const unsigned count = static_cast<unsigned>(p.size() + (ring ? 1 : 0));
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, count, 2);
    for (unsigned k = 0; k < count; ++k) {
        const Point2d &q = p[k % p.size()];
        GEOSCoordSeq_setXY_r(geos, sequence, k, q.x(), q.y());
    }
    return ring ? GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, sequence), nullptr, 0)
                : GEOSGeom_createLineString_r(geos, sequence);
}

// A GEOS result read back: the exterior ring of its first polygon, or its first line; no
// points where it gave none.
ReadBack readGeos(GEOSContextHandle_t geos, const GEOSGeometry *result, bool ring)
{
    ReadBack read;
    const GEOSGeometry *line = result == nullptr ? nullptr
        : ring ? (GEOSGetNumGeometries_r(geos, result) > 0 ? GEOSGetExteriorRing_r(geos, GEOSGetGeometryN_r(geos, result, 0))
                                                           : nullptr)
               : GEOSGetGeometryN_r(geos, result, 0);
    if (line != nullptr) {
        benchpeer::readGeosRing(geos, line, read);
        GEOSLength_r(geos, line, &read.length);
    }
    benchmark::DoNotOptimize(read);
    return read;
}

// One offset by GEOS: the coordinate sequence and geometry made from the points, the buffer
// (or offset curve), and its exterior ring (or line) read back.
ReadBack geosOffsetOnce(GEOSContextHandle_t geos, const std::vector<Point2d> &p, bool ring, double distance)
{
    GEOSGeometry *source = geosOf(geos, p, ring);
    // GEOS offsets to the left for a positive width; the program to the right.
    GEOSGeometry *result = ring ? GEOSBuffer_r(geos, source, distance, geosQuarterSegments)
                                : GEOSOffsetCurve_r(geos, source, -distance, geosQuarterSegments, GEOSBUF_JOIN_ROUND, 5);
    const ReadBack read = readGeos(geos, result, ring);
    GEOSGeom_destroy_r(geos, result);
    GEOSGeom_destroy_r(geos, source);
    return read;
}

// The exact area of a closed path of lines and arcs: its chords' polygon and the circular
// segments beside its arcs.
double exactArea(const Path &path)
{
    double twice = 0;
    for (const Segment &s : path) {
        twice += s.from.x() * s.to.y() - s.from.y() * s.to.x();
        if (isArc(s)) {
            const double sweep = sweepAngle(s);
            twice += (sweep > 0 ? 1 : -1) * s.radius * s.radius * (std::abs(sweep) - std::sin(std::abs(sweep)));
        }
    }
    return twice / 2;
}

// The area inside the exterior ring of the polygon of the buffer that overlaps the region
// most.
double pieceArea(GEOSContextHandle_t geos, const GEOSGeometry *buffer, const GEOSGeometry *region)
{
    double most = -1, area = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, buffer); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(geos, buffer, i);
        if (GEOSGeomTypeId_r(geos, part) != GEOS_POLYGON) {
            continue;
        }
        GEOSGeometry *shell = GEOSGeom_createPolygon_r(geos, GEOSGeom_clone_r(geos, GEOSGetExteriorRing_r(geos, part)), nullptr, 0);
        GEOSGeometry *common = GEOSIntersection_r(geos, shell, region);
        double overlap = 0;
        GEOSArea_r(geos, common, &overlap);
        if (overlap > most) {
            most = overlap;
            GEOSArea_r(geos, shell, &area);
        }
        GEOSGeom_destroy_r(geos, common);
        GEOSGeom_destroy_r(geos, shell);
    }
    return area;
}

// The program's offset of the ring by the distance against GEOS's buffer extrapolated to
// exact joins, relative to the latter.
double areaDifference(const std::vector<Point2d> &p, double distance)
{
    const Path offset = offsetPath(pathOf(p, true), distance);
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSGeometry *source = geosOf(geos, p, true);
    std::vector<Point2d> corners;
    for (const Segment &s : offset) {
        corners.push_back(s.from);
    }
    GEOSGeometry *ours = geosOf(geos, corners, true);
    double areas[2] = {0, 0};
    for (const int k : {0, 1}) {
        GEOSGeometry *buffer = GEOSBuffer_r(geos, source, distance, 256 << k);
        areas[k] = pieceArea(geos, buffer, ours);
        GEOSGeom_destroy_r(geos, buffer);
    }
    GEOSGeom_destroy_r(geos, ours);
    GEOSGeom_destroy_r(geos, source);
    GEOS_finish_r(geos);
    const double exact = (4 * areas[1] - areas[0]) / 3;
    return (std::abs(exactArea(offset)) - exact) / exact;
}

void programOffset(benchmark::State &state, Family family)
{
    const std::vector<Point2d> &p = points(family, static_cast<int>(state.range(1)));
    ReadBack read;
    for (auto _ : state) {
        read = programOffsetOnce(p, closed(family), distanceOf(family, state));
    }
    if (read.points == 0) {
        state.SkipWithError("no offset");
        return;
    }
    state.counters["segments"] = static_cast<double>(p.size());
    state.counters["resultLength"] = read.length;
    if (family == coastline && state.range(1) >= 10000) {
        state.counters["areaDifference"] = areaDifference(p, distanceOf(family, state));
    }
}

void geosOffset(benchmark::State &state, Family family, const char *program, const char *what, const char *input)
{
    const std::vector<Point2d> &p = points(family, static_cast<int>(state.range(1)));
    GEOSContextHandle_t geos = GEOS_init_r();
    ReadBack read;
    bool failed = false;
    for (auto _ : state) {
        read = geosOffsetOnce(geos, p, closed(family), distanceOf(family, state));
        failed = failed || read.points == 0;
    }
    GEOS_finish_r(geos);
    if (failed) {
        state.SkipWithError("GEOS gave no offset");
        return;
    }
    state.counters["segments"] = static_cast<double>(p.size());
    state.counters["resultLength"] = read.length;
    state.SetLabel(std::string("compare|") + program + "|" + what + "|" + input);
}

// One call made first in a process of its own: a child forked for it gives the free memory
// it inherits back to the system, makes the call once and hands back its time and the
// peak of its resident memory during the call less what it held when the call began (the
// kernel's high-water mark set back to that), so that every page the call writes is fresh
// to it, as in a program's first offset. Absent figures (negative) where the call gave no
// offset.
struct ChildRun
{
    double seconds = -1;
    double peakMB = -1;
};

// A figure of the calling process's status in kB ("VmRSS:", "VmHWM:").
double statusKB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    double value = 0;
    while (status >> name) {
        if (name == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return value;
}

template <typename Call>
ChildRun inChild(Call &&call)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double startKB = statusKB("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        const ReadBack read = call();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double answer[2] = {read.points == 0 ? -1 : seconds, (statusKB("VmHWM:") - startKB) / 1024};
        (void)!write(fds[1], answer, sizeof answer);
        _exit(0);
    }
    close(fds[1]);
    double answer[2] = {-1, 0};
    const bool heard = child > 0 && read(fds[0], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
    close(fds[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    if (!heard || answer[0] < 0) {
        return {};
    }
    return {answer[0], answer[1]};
}

// Each iteration one call in a child of its own, its time the iteration's; peakMB the
// largest that a call added.
template <typename Call>
void inChildren(benchmark::State &state, Call &&call)
{
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = inChild(call);
        if (run.seconds < 0) {
            state.SkipWithError("the call in a process of its own gave no offset");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMB);
    }
    state.counters["peakMB"] = peak;
}

// The coastline's closing by each side, made once: +5, then -5 of that.
const Path &programClosing(int n)
{
    static std::map<int, Path> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        it->second = offsetPath(offsetPath(pathOf(points(coastline, n), true), ringDistance), -ringDistance);
    }
    return it->second;
}

GEOSGeometry *geosClosing(GEOSContextHandle_t geos, int n)
{
    GEOSGeometry *source = geosOf(geos, points(coastline, n), true);
    GEOSGeometry *grown = GEOSBuffer_r(geos, source, ringDistance, geosQuarterSegments);
    GEOSGeometry *closing = GEOSBuffer_r(geos, grown, -ringDistance, geosQuarterSegments);
    GEOSGeom_destroy_r(geos, grown);
    GEOSGeom_destroy_r(geos, source);
    return closing;
}

constexpr const char *ringWhat = "offset of a closed ring by 5 outwards (first argument 1) or inwards (-1) (program: "
                                 "offsetPath, exact round joins; peer: GEOS buffer of the polygon, 8 chords a quarter)";
constexpr const char *openWhat = "offset of an open path by 5 to its right (first argument 1) or left (-1) (program: "
                                 "offsetPath, exact round joins; peer: GEOS offset curve, round joins of 8 chords a quarter)";
constexpr const char *coastInput = "fractal coastline of n corners about a circle of radius 1,000 (sides split at their "
                                   "middle, the new corner moved off by up to 0.3 of the side)";

// Each size of the program and then of its peer, in turn, so that both meet the same
// load on a shared machine.
const bool registered = [] {
    const struct
    {
        Family family;
        const char *program;
        const char *peer;
        const char *what;
        const char *input;
        std::vector<int> sizes;
    } families[] = {
        {wavyDisc, "offsetPathOfWavyDisc", "geosBufferOfWavyDisc", ringWhat,
         "wavy disc of n lines, r = 900 + 60 sin(7 a + 0.3)", {1000, 3000, 10000, 20000, 50000, 100000}},
        {randomStar, "offsetPathOfRandomStar", "geosBufferOfRandomStar", ringWhat,
         "random star of n corners at even angles, radii from [850, 950]", {1000, 3000, 10000, 20000}},
        {jitteredPolyline, "offsetPathOfJitteredPolyline", "geosOffsetCurveOfJitteredPolyline",
         "offset of an open polyline by 0.5 to its right (program: offsetPath, exact round joins; peer: GEOS offset "
         "curve, round joins of 8 chords a quarter)",
         "jittered polyline of n steps 0.5 to 1.5 long within 60 degrees of +x", {1000, 3000, 5000, 7000, 10000, 20000}},
        {kochRing, "offsetPathOfKochRing", "geosBufferOfKochRing", ringWhat,
         "random Koch ring of n lines, n / 1024 sides of radius 100 n / 6144 refined five times", {6144, 24576, 98304}},
        {coastline, "offsetPathOfCoastline", "geosBufferOfCoastline", ringWhat, coastInput,
         {3000, 10000, 30000, 100000, 200000}},
        {openCoastline, "offsetPathOfOpenCoastline", "geosOffsetCurveOfOpenCoastline", openWhat,
         "the fractal coastline of n corners cut open (its closing side left out)", {3000, 10000, 30000, 100000}},
        {openBlobRing, "offsetPathOfOpenBlobRing", "geosOffsetCurveOfOpenBlobRing", openWhat,
         "the longest ring of blobs (GEOS's union of discs of radius 40 about n points, less discs of radius 6 about n / "
         "2 others) cut open",
         {100, 400, 1600}},
    };
    for (const auto &f : families) {
        for (const int n : f.sizes) {
            for (const int sign : f.family == jitteredPolyline ? std::vector<int>{1} : std::vector<int>{1, -1}) {
                benchmark::RegisterBenchmark(f.program, [family = f.family](benchmark::State &state) {
                    programOffset(state, family);
                })->Args({sign, n})->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(f.peer, [f](benchmark::State &state) {
                    geosOffset(state, f.family, f.program, f.what, f.input);
                })->Args({sign, n})->Unit(benchmark::kMillisecond);
            }
        }
    }
    // The first offset of a process, beside GEOS's first buffer of one.
    constexpr const char *firstWhat = "first offset of a closed ring in a fresh process by 5 outwards (first argument 1) "
                                      "or inwards (-1) (program: offsetPath; peer: GEOS buffer of the polygon)";
    for (const int n : {10000, 50000, 100000}) {
        for (const int sign : {1, -1}) {
            benchmark::RegisterBenchmark("firstOffsetPathOfWavyDisc", [](benchmark::State &state) {
                const std::vector<Point2d> &p = points(wavyDisc, static_cast<int>(state.range(1)));
                inChildren(state, [&] { return programOffsetOnce(p, true, distanceOf(wavyDisc, state)); });
            })->Args({sign, n})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
            benchmark::RegisterBenchmark("firstGeosBufferOfWavyDisc", [](benchmark::State &state) {
                const std::vector<Point2d> &p = points(wavyDisc, static_cast<int>(state.range(1)));
                inChildren(state, [&] {
                    GEOSContextHandle_t geos = GEOS_init_r();
                    const ReadBack read = geosOffsetOnce(geos, p, true, distanceOf(wavyDisc, state));
                    GEOS_finish_r(geos);
                    return read;
                });
                state.SetLabel(std::string("compare|firstOffsetPathOfWavyDisc|") + firstWhat +
                               "|wavy disc of n lines, r = 900 + 60 sin(7 a + 0.3)");
            })->Args({sign, n})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
        }
    }
    // One round more of the coastline's closing on each side's own closing.
    constexpr const char *roundWhat = "one round more of a closed ring's closing, +5 and then -5, on its first closing "
                                      "(program: offsetPath of its own closing, whose arcs are the first round's joins; "
                                      "peer: GEOS buffers of its own closing)";
    for (const int n : {1000, 3000, 10000, 30000}) {
        benchmark::RegisterBenchmark("closingRoundOfCoastline", [](benchmark::State &state) {
            const Path &closing = programClosing(static_cast<int>(state.range(0)));
            ReadBack read;
            for (auto _ : state) {
                read = readPath(offsetPath(offsetPath(closing, ringDistance), -ringDistance));
            }
            if (read.points == 0) {
                state.SkipWithError("no offset");
                return;
            }
            state.counters["segments"] = static_cast<double>(closing.size());
            // The closing's area again after the round, relative to it.
            const Path again = offsetPath(offsetPath(closing, ringDistance), -ringDistance);
            state.counters["areaChange"] = exactArea(again) / exactArea(closing) - 1;
        })->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geosClosingRoundOfCoastline", [roundWhat](benchmark::State &state) {
            GEOSContextHandle_t geos = GEOS_init_r();
            GEOSGeometry *closing = geosClosing(geos, static_cast<int>(state.range(0)));
            ReadBack read;
            for (auto _ : state) {
                GEOSGeometry *grown = GEOSBuffer_r(geos, closing, ringDistance, geosQuarterSegments);
                GEOSGeometry *again = GEOSBuffer_r(geos, grown, -ringDistance, geosQuarterSegments);
                read = readGeos(geos, again, true);
                GEOSGeom_destroy_r(geos, again);
                GEOSGeom_destroy_r(geos, grown);
            }
            state.counters["segments"] = static_cast<double>(GEOSGetNumCoordinates_r(geos, closing));
            GEOSGeom_destroy_r(geos, closing);
            GEOS_finish_r(geos);
            if (read.points == 0) {
                state.SkipWithError("GEOS gave no offset");
                return;
            }
            state.SetLabel(std::string("compare|closingRoundOfCoastline|") + roundWhat + "|" + coastInput);
        })->Arg(n)->Unit(benchmark::kMillisecond);
    }
    // A small square offset outwards by growing distances: the join about the path's start,
    // whose samples all lie as near to it, grows with the distance.
    constexpr const char *squareWhat = "offset of a closed ring outwards by the distance d (program: offsetPath, exact "
                                       "round joins; peer: GEOS buffer of the polygon, 8 chords a quarter)";
    static const std::vector<Point2d> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const int d : {10, 1000, 100000}) {
        benchmark::RegisterBenchmark("offsetPathOfSquareFarOut", [](benchmark::State &state) {
            ReadBack read;
            for (auto _ : state) {
                read = programOffsetOnce(square, true, static_cast<double>(state.range(0)));
            }
            if (read.points == 0) {
                state.SkipWithError("no offset");
            }
        })->Arg(d)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("geosBufferOfSquareFarOut", [squareWhat](benchmark::State &state) {
            GEOSContextHandle_t geos = GEOS_init_r();
            ReadBack read;
            for (auto _ : state) {
                read = geosOffsetOnce(geos, square, true, static_cast<double>(state.range(0)));
            }
            GEOS_finish_r(geos);
            state.SetLabel(std::string("compare|offsetPathOfSquareFarOut|") + squareWhat + "|square of side 10, d as the argument");
        })->Arg(d)->Unit(benchmark::kMicrosecond);
    }
    // A star cut open at one of its inner corners, inside its hull, offset to its right far
    // beyond its size: no cap of its start is left on the union's loop.
    constexpr const char *starWhat = "offset of an open path to its right by the distance d (program: offsetPath, exact "
                                     "round joins; peer: GEOS offset curve, round joins of 8 chords a quarter)";
    static const std::vector<Point2d> openStar = [] {
        std::vector<Point2d> corners;
        // From the inner corner at 60 degrees round to the one at 0, the outer corner at 30
        // degrees left out.
        for (int k = 2; k <= 12; ++k) {
            const double a = 2 * std::numbers::pi * k / 12, r = k % 2 == 0 ? 12 : 20;
            corners.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        return corners;
    }();
    for (const double d : {1e4, 1e6, 1e8}) {
        benchmark::RegisterBenchmark("offsetPathOfStarCutOpenFarOut", [d](benchmark::State &state) {
            ReadBack read;
            for (auto _ : state) {
                read = programOffsetOnce(openStar, false, d);
            }
            if (read.points == 0) {
                state.SkipWithError("no offset");
            }
        })->Arg(static_cast<int>(std::log10(d)))->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("geosOffsetCurveOfStarCutOpenFarOut", [d, starWhat](benchmark::State &state) {
            GEOSContextHandle_t geos = GEOS_init_r();
            ReadBack read;
            for (auto _ : state) {
                read = geosOffsetOnce(geos, openStar, false, d);
            }
            GEOS_finish_r(geos);
            state.SetLabel(std::string("compare|offsetPathOfStarCutOpenFarOut|") + starWhat +
                           "|star of 12 corners at radii 20 and 12 cut open at an inner corner, d = 10 to the argument");
        })->Arg(static_cast<int>(std::log10(d)))->Unit(benchmark::kMicrosecond);
    }
    // The peak memory of one offset of the coastline in a process of its own.
    constexpr const char *peakWhat = "peak resident memory that one offset by 5 to the right adds in a process of its own "
                                     "(first argument 1: the closed ring outwards, against GEOS's buffer; 0: the ring cut "
                                     "open, against GEOS's offset curve)";
    for (const int n : {10000, 30000, 100000}) {
        for (const int ring : {1, 0}) {
            benchmark::RegisterBenchmark("peakOfOffsetPathOfCoastline", [](benchmark::State &state) {
                const std::vector<Point2d> &p = points(coastline, static_cast<int>(state.range(1)));
                inChildren(state, [&] { return programOffsetOnce(p, state.range(0) == 1, ringDistance); });
            })->Args({ring, n})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
            benchmark::RegisterBenchmark("peakOfGeosOffsetOfCoastline", [peakWhat](benchmark::State &state) {
                const std::vector<Point2d> &p = points(coastline, static_cast<int>(state.range(1)));
                inChildren(state, [&] {
                    GEOSContextHandle_t geos = GEOS_init_r();
                    const ReadBack read = geosOffsetOnce(geos, p, state.range(0) == 1, ringDistance);
                    GEOS_finish_r(geos);
                    return read;
                });
                state.SetLabel(std::string("compare-peak|peakOfOffsetPathOfCoastline|") + peakWhat + "|" + coastInput);
            })->Args({ring, n})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

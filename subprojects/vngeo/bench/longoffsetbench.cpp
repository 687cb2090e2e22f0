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
// GEOS rounds its joins with 8 chords a quarter turn; the program's joins are exact arcs.
// The rows "first..." time one offset of the wavy disc made first in a fresh process, where
// every page it writes is new to it, against GEOS's first buffer.

#include <vngeo/d2/pathoffset.hpp>

#include "../tests/kochring.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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

enum Family { wavyDisc = 0, randomStar = 1, jitteredPolyline = 2, kochRing = 3 };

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
    }
    return p;
}

bool closed(Family family)
{
    return family != jitteredPolyline;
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
    return closed(family) ? static_cast<double>(state.range(0)) * ringDistance : polylineDistance;
}

// One offset by the program: the path made from the points, offset, and read back.
ReadBack programOffsetOnce(const std::vector<Point2d> &p, bool ring, double distance)
{
    Path path;
    path.reserve(p.size());
    for (std::size_t k = 0; k + 1 < p.size(); ++k) {
        path.emplace_back(p[k], p[k + 1]);
    }
    if (ring) {
        path.emplace_back(p.back(), p.front());
    }
    const Path offset = offsetPath(path, distance);
    ReadBack read;
    for (const Segment &s : offset) {
        read.sum += s.from.x() + s.from.y() + s.to.x() + s.to.y();
        read.length += s.length;
        ++read.points;
    }
    benchmark::DoNotOptimize(read);
    return read;
}

// One offset by GEOS: the coordinate sequence and geometry made from the points, the buffer
// (or offset curve), and its exterior ring (or line) read back; no points where it gave none.
ReadBack geosOffsetOnce(GEOSContextHandle_t geos, const std::vector<Point2d> &p, bool ring, double distance)
{
    const unsigned count = static_cast<unsigned>(p.size() + (ring ? 1 : 0));
    GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, count, 2);
    for (unsigned k = 0; k < count; ++k) {
        const Point2d &q = p[k % p.size()];
        GEOSCoordSeq_setXY_r(geos, sequence, k, q.x(), q.y());
    }
    GEOSGeometry *source = ring ? GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, sequence), nullptr, 0)
                                : GEOSGeom_createLineString_r(geos, sequence);
    // GEOS offsets to the left for a positive width; the program to the right.
    GEOSGeometry *result = ring ? GEOSBuffer_r(geos, source, distance, geosQuarterSegments)
                                : GEOSOffsetCurve_r(geos, source, -distance, geosQuarterSegments, GEOSBUF_JOIN_ROUND, 5);
    ReadBack read;
    const GEOSGeometry *line = result == nullptr ? nullptr
        : ring ? (GEOSGetNumGeometries_r(geos, result) > 0 ? GEOSGetExteriorRing_r(geos, GEOSGetGeometryN_r(geos, result, 0))
                                                           : nullptr)
               : GEOSGetGeometryN_r(geos, result, 0);
    if (line != nullptr) {
        const GEOSCoordSequence *coordinates = GEOSGeom_getCoordSeq_r(geos, line);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos, coordinates, &size);
        for (unsigned k = 0; k < size; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(geos, coordinates, k, &x, &y);
            read.sum += x + y;
        }
        read.points = size;
        GEOSLength_r(geos, line, &read.length);
    }
    benchmark::DoNotOptimize(read);
    GEOSGeom_destroy_r(geos, result);
    GEOSGeom_destroy_r(geos, source);
    return read;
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

// The time of one call made first in a process of its own: a child forked for each
// iteration gives the free memory it inherits back to the system, makes the call once and
// hands back its time, so that every page the call writes is fresh to it, as in a
// program's first offset. The points are made beforehand.
template <typename Call>
void firstCall(benchmark::State &state, Call &&call)
{
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            malloc_trim(0);
            const auto start = std::chrono::steady_clock::now();
            const ReadBack read = call();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (read.points == 0) {
                seconds = -1;
            }
            (void)!write(fds[1], &seconds, sizeof seconds);
            _exit(0);
        }
        close(fds[1]);
        double seconds = -1;
        if (child < 0 || read(fds[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) {
            seconds = -1;
        }
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (seconds < 0) {
            state.SkipWithError("the first call gave no offset");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

constexpr const char *ringWhat = "offset of a closed ring by 5 outwards (first argument 1) or inwards (-1) (program: "
                                 "offsetPath, exact round joins; peer: GEOS buffer of the polygon, 8 chords a quarter)";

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
    };
    for (const auto &f : families) {
        const bool ring = closed(f.family);
        for (const int n : f.sizes) {
            for (const int sign : ring ? std::vector<int>{1, -1} : std::vector<int>{1}) {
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
                firstCall(state, [&] { return programOffsetOnce(p, true, distanceOf(wavyDisc, state)); });
            })->Args({sign, n})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
            benchmark::RegisterBenchmark("firstGeosBufferOfWavyDisc", [](benchmark::State &state) {
                const std::vector<Point2d> &p = points(wavyDisc, static_cast<int>(state.range(1)));
                firstCall(state, [&] {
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
    return true;
}();

} // namespace

BENCHMARK_MAIN();

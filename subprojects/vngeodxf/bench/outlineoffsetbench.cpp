// Closed offsets of outlines with arcs (offsetPath) beside GEOS in the same process: the
// outer loops of the flat patterns of the sample files (tests/data/dxf) by +-0.5, +-2 and
// +10, and seeded outlines of lines and arcs of 100 to 3,000 corners (tangent fillets,
// bowed sides; corners about 25 apart on a circle, radii within 20 of each other, at every
// size) by +-2, and spiky ones of 1,000 to 6,000 corners (corners some 8 apart, radii from
// n to 1.5 n, so that most spikes and the bays between them are far narrower than twice
// the distance) by +-5. A positive
// distance offsets outwards. The program offsets the exact arcs; GEOS buffers the polygon
// whose arcs are cut into chords within 0.01 of them. Each side pays what a caller pays: the
// path or polygon made, the offset, and the result read back point by point.

#include "flatloops.hpp"

#include "../../vngeo/bench/arcchords.hpp"
#include "../../vngeo/bench/geosreadback.hpp"
#include "../../vngeo/tests/arcoutline.hpp"

#include "vngeo/d2/pathoffset.hpp"
#include "vngeo/d2/polygon.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

constexpr int geosQuarterSegments = 8;
// How far GEOS's chords of an arc may stray from it.
constexpr double chordSagitta = 0.01;

const char *const samples[] = {"openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF",
                               "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"};

// The loop's outer boundary, counter-clockwise: the loop of the largest area.
Path outerLoop(const std::vector<Path> &loops)
{
    const Path *outer = nullptr;
    double largest = 0;
    for (const Path &loop : loops) {
        const double area = std::abs(Polygon(loop).area());
        if (area > largest) {
            largest = area;
            outer = &loop;
        }
    }
    Path path = outer == nullptr ? Path{} : *outer;
    if (!path.empty() && Polygon(path).orientation() != 1) {
        path = reversed(std::move(path));
    }
    return path;
}

// Outline k: the sample files' outer loops first, then the seeded outlines of 100, 300,
// 1,000 and 3,000 corners, then the spiky ones of 1,000, 3,000 and 6,000.
const Path &outline(int k)
{
    static std::map<int, Path> cache;
    auto [it, added] = cache.try_emplace(k);
    if (added) {
        if (k < 3) {
            it->second = outerLoop(vngeobench::closedLoopsOfDxf(std::string(VNGEO_SAMPLE_DATA_DIR) + "/dxf/" + samples[k]));
        } else if (k >= 7) {
            const int n = k == 7 ? 1000 : k == 8 ? 3000 : 6000;
            std::mt19937 random(static_cast<unsigned>(20270103 + n));
            do {
                it->second = vngeotest::arcOutline(random, n, n, 1.5 * n);
            } while (!isSimple(it->second));
        } else {
            const int n = k == 3 ? 100 : k == 4 ? 300 : k == 5 ? 1000 : 3000;
            std::mt19937 random(static_cast<unsigned>(20270103 + n));
            // Corners some 25 apart along the circle, their radii 20 apart at most.
            do {
                it->second = vngeotest::arcOutline(random, n, 4.0 * n, 4.0 * n + 20);
            } while (!isSimple(it->second));
        }
    }
    return it->second;
}

// The outline's points with its arcs cut into chords within chordSagitta of them, closed.
const std::vector<Point2d> &chordPoints(int k)
{
    static std::map<int, std::vector<Point2d>> cache;
    auto [it, added] = cache.try_emplace(k);
    if (added) {
        it->second = benchpeer::chordCorners(outline(k), chordSagitta);
        it->second.push_back(it->second.front());
    }
    return it->second;
}

// The row's own input: which outline, its size in segments, and the distance.
std::string rowName(int k, double distance)
{
    static const char *const names[] = {"Front panel outer loop", "Cover outer loop", "Motor bracket outer loop",
                                        "seeded outline of 100 corners", "seeded outline of 300 corners",
                                        "seeded outline of 1,000 corners", "seeded outline of 3,000 corners",
                                        "spiky outline of 1,000 corners", "spiky outline of 3,000 corners",
                                        "spiky outline of 6,000 corners"};
    std::string d = std::to_string(distance);
    d.erase(d.find_last_not_of('0') + 1);
    if (d.back() == '.') {
        d.pop_back();
    }
    std::string n = std::to_string(outline(k).size());
    for (auto at = static_cast<std::ptrdiff_t>(n.size()) - 3; at > 0; at -= 3) {
        n.insert(static_cast<std::size_t>(at), ",");
    }
    return std::string(names[k]) + ", n = " + n + " segments, d = " + d;
}

struct ReadBack
{
    double sum = 0;
    std::size_t points = 0;
};

// Arguments: the outline, and the distance in hundredths.
double distanceOf(const benchmark::State &state)
{
    return static_cast<double>(state.range(1)) / 100;
}

void programOffset(benchmark::State &state)
{

    const Path &source = outline(static_cast<int>(state.range(0)));
    const double distance = distanceOf(state);
    ReadBack read;
    for (auto _ : state) {
        const Path path = source;
        // Right of a counter-clockwise outline lies its outside.
        const Path offset = offsetPath(path, distance);
        read = {};
        for (const Segment &s : offset) {
            read.sum += s.from.x() + s.from.y() + s.to.x() + s.to.y();
            ++read.points;
        }
        benchmark::DoNotOptimize(read);
    }
    if (read.points == 0) {
        state.SkipWithError("no offset");
        return;
    }
    state.counters["segments"] = static_cast<double>(source.size());
}

void geosOffset(benchmark::State &state)
{
    const std::vector<Point2d> &p = chordPoints(static_cast<int>(state.range(0)));
    const double distance = distanceOf(state);
    GEOSContextHandle_t geos = GEOS_init_r();
    ReadBack read;
    bool failed = false;
    for (auto _ : state) {
        const auto count = static_cast<unsigned>(p.size());
        GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, count, 2);
        for (unsigned k = 0; k < count; ++k) {
            GEOSCoordSeq_setXY_r(geos, sequence, k, p[k].x(), p[k].y());
        }
        GEOSGeometry *source = GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, sequence), nullptr, 0);
        GEOSGeometry *result = GEOSBuffer_r(geos, source, distance, geosQuarterSegments);
        read = {};
        const GEOSGeometry *ring = result != nullptr && GEOSGetNumGeometries_r(geos, result) > 0
            ? GEOSGetExteriorRing_r(geos, GEOSGetGeometryN_r(geos, result, 0)) : nullptr;
        if (ring != nullptr) {
            benchpeer::readGeosRing(geos, ring, read);
        }
        failed = failed || read.points == 0;
        benchmark::DoNotOptimize(read);
        GEOSGeom_destroy_r(geos, result);
        GEOSGeom_destroy_r(geos, source);
    }
    GEOS_finish_r(geos);
    if (failed) {
        state.SkipWithError("GEOS gave no offset");
        return;
    }
    state.counters["segments"] = static_cast<double>(outline(static_cast<int>(state.range(0))).size());
    state.counters["points"] = static_cast<double>(p.size() - 1);
    // The last argument is the distance, so the row names its outline and size itself.
    state.SetLabel("compare|offsetPathOfArcOutline|closed offset of an outline with arcs, outwards for a positive "
                   "distance (program: offsetPath on its lines and arcs; peer: GEOS buffer of the polygon, its arcs cut "
                   "within 0.01, 8 chords a quarter)|outer loops of the sample flat patterns and seeded outlines of lines "
                   "and arcs (corners about 25 apart, radii within 20; spiky: corners some 8 apart, radii n to 1.5 n)|" +
                   rowName(static_cast<int>(state.range(0)), distance));
}

// Each case of the program and then of its peer, in turn, so that both meet the same load
// on a shared machine.
const bool registered = [] {
    std::vector<std::pair<int, int>> cases;
    for (int k = 0; k < 3; ++k) {
        for (const int d : {50, -50, 200, -200, 1000}) {
            cases.emplace_back(k, d);
        }
    }
    for (int k = 3; k < 7; ++k) {
        for (const int d : {200, -200}) {
            cases.emplace_back(k, d);
        }
    }
    for (int k = 7; k < 10; ++k) {
        for (const int d : {500, -500}) {
            cases.emplace_back(k, d);
        }
    }
    for (const auto &[k, d] : cases) {
        benchmark::RegisterBenchmark("offsetPathOfArcOutline", programOffset)->Args({k, d})->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("geosBufferOfArcOutline", geosOffset)->Args({k, d})->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

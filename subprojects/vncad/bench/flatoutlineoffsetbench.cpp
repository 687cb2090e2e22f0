// Closed offsets of real flat outlines beside GEOS in the same process: the outer loop of
// the lower side's flat pattern of each shared STEP sample part, unfolded here, by +-0.5
// and +-2 (a positive distance offsets outwards). The program offsets the outline with its
// arcs, and the polyline of its arcs' chords within 0.01; GEOS buffers that polyline (8
// chords a quarter turn). The E motor bracket's outline turns back along itself at a cusp,
// where an arc ends on the edge that leaves it. Each side pays what a caller pays: the
// path or polygon made, the offset, and the result read back point by point.

#include "sampleparts.hpp"

#include "../../vngeo/bench/arcchords.hpp"

#include "vncad/flatlayout.hpp"
#include "vncad/unfolding.hpp"

#include "vngeo/d2/pathoffset.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d2/areaconversion.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

constexpr int geosQuarterSegments = 8;
// How far the chords of an arc may stray from it.
constexpr double chordSagitta = 0.01;

struct Sample
{
    const char *file;
    const char *name;
};

constexpr Sample samples[] = {
    {"openamr_MMP.00.00.00.001_Front_panel.STEP", "front panel"},
    {"openamr_MMP.01.00.00.001_Cover.STEP", "cover"},
    {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "motor bracket"},
    {"ender3_Sheetmetal_enclosure_bottom.step", "enclosure bottom"},
    {"ender3_E_motor_bracket.step", "E motor bracket (a cusp)"},
};

// The outer loop of the lower side's flat pattern, counter-clockwise; empty where the part
// has none.
const Path &outline(std::size_t k)
{
    static std::map<std::size_t, Path> cache;
    auto [it, added] = cache.try_emplace(k);
    if (!added) {
        return it->second;
    }
    const std::filesystem::path file = std::filesystem::path(VNCAD_SAMPLE_DATA_DIR) / "step" / samples[k].file;
    const auto part = std::filesystem::exists(file) ? sampletest::samplePart(samples[k].file) : nullptr;
    if (!part) {
        return it->second;
    }
    const auto graph = vncad::bendgraph::createBendGraph(part, false);
    const auto area = vncad::bendgraph::unfoldedArea(graph, vncad::bendgraph::FlatPatternPlacement(graph));
    if (!area) {
        return it->second;
    }
    const auto regions = vngeo::d2::innerOuterPolygons(*area, 0.1, 0.01, 0.01);
    if (!regions.empty()) {
        it->second = regions.front().outerPolygon.path;
        if (Polygon(it->second).orientation() != 1) {
            it->second = vngeo::d2::reversed(std::move(it->second));
        }
    }
    return it->second;
}

// The outline's corners with its arcs cut into chords within chordSagitta of them.
const std::vector<Point2d> &chordPoints(std::size_t k)
{
    static std::map<std::size_t, std::vector<Point2d>> cache;
    auto [it, added] = cache.try_emplace(k);
    if (added) {
        it->second = benchpeer::chordCorners(outline(k), chordSagitta);
    }
    return it->second;
}

// The polyline through the chords' points, closed.
const Path &chordPolyline(std::size_t k)
{
    static std::map<std::size_t, Path> cache;
    auto [it, added] = cache.try_emplace(k);
    if (added) {
        const std::vector<Point2d> &p = chordPoints(k);
        for (std::size_t j = 0; j < p.size(); ++j) {
            it->second.emplace_back(p[j], p[(j + 1) % p.size()]);
        }
    }
    return it->second;
}

// Arguments: the sample, the distance in hundredths, and 1 for the outline with its arcs
// or 0 for the polyline of its chords.
double distanceOf(const benchmark::State &state)
{
    return static_cast<double>(state.range(1)) / 100;
}

void programOffset(benchmark::State &state)
{
    const auto k = static_cast<std::size_t>(state.range(0));
    const Path &source = state.range(2) == 1 ? outline(k) : chordPolyline(k);
    if (source.empty()) {
        state.SkipWithError("no flat outline");
        return;
    }
    std::size_t points = 0;
    for (auto _ : state) {
        const Path path = source;
        double sum = 0;
        points = 0;
        for (const Segment &s : vngeo::d2::offsetPath(path, distanceOf(state))) {
            sum += s.from.x() + s.from.y() + s.to.x() + s.to.y();
            ++points;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (points == 0) {
        state.SkipWithError("no offset");
        return;
    }
    state.counters["segments"] = static_cast<double>(source.size());
}

void geosOffset(benchmark::State &state)
{
    const auto k = static_cast<std::size_t>(state.range(0));
    const std::vector<Point2d> &p = chordPoints(k);
    if (p.empty()) {
        state.SkipWithError("no flat outline");
        return;
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    std::size_t points = 0;
    for (auto _ : state) {
        const auto count = static_cast<unsigned>(p.size() + 1);
        GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, count, 2);
        for (unsigned j = 0; j < count; ++j) {
            GEOSCoordSeq_setXY_r(geos, sequence, j, p[j % p.size()].x(), p[j % p.size()].y());
        }
        GEOSGeometry *source = GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, sequence), nullptr, 0);
        GEOSGeometry *result = GEOSBuffer_r(geos, source, distanceOf(state), geosQuarterSegments);
        double sum = 0;
        points = 0;
        if (result != nullptr && GEOSGetNumGeometries_r(geos, result) > 0) {
            const GEOSCoordSequence *ring =
                GEOSGeom_getCoordSeq_r(geos, GEOSGetExteriorRing_r(geos, GEOSGetGeometryN_r(geos, result, 0)));
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(geos, ring, &size);
            for (unsigned j = 0; j + 1 < size; ++j) {
                double x = 0, y = 0;
                GEOSCoordSeq_getXY_r(geos, ring, j, &x, &y);
                sum += x + y;
                ++points;
            }
        }
        benchmark::DoNotOptimize(sum);
        GEOSGeom_destroy_r(geos, result);
        GEOSGeom_destroy_r(geos, source);
    }
    GEOS_finish_r(geos);
    if (points == 0) {
        state.SkipWithError("GEOS gave no offset");
        return;
    }
    std::string d = std::to_string(distanceOf(state));
    d.erase(d.find_last_not_of('0') + 1);
    if (d.back() == '.') {
        d.pop_back();
    }
    const bool arcs = state.range(2) == 1;
    const std::string input = std::string(samples[k].name) + (arcs ? ", with its arcs, n = " : ", as the polyline of its chords, n = ") +
        std::to_string(arcs ? outline(k).size() : chordPoints(k).size()) + " segments, d = " + d;
    state.SetLabel("compare|offsetPathOfFlatOutline|closed offset of a real flat outline, outwards for a positive distance "
                   "(program: offsetPath on its lines and arcs, or on the polyline of their chords within 0.01; peer: GEOS "
                   "buffer of that polyline, 8 chords a quarter)|outer loop of the lower side's flat pattern of the "
                   "sample STEP parts, unfolded|" +
                   input);
}

// Each case of the program and then of its peer, in turn, so that both meet the same load
// on a shared machine.
const bool registered = [] {
    for (std::size_t k = 0; k < std::size(samples); ++k) {
        for (const int arcs : {1, 0}) {
            for (const int d : {50, -50, 200, -200}) {
                const std::vector<std::int64_t> args{static_cast<std::int64_t>(k), d, arcs};
                benchmark::RegisterBenchmark("offsetPathOfFlatOutline", programOffset)->Args(args)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark("geosBufferOfFlatOutline", geosOffset)->Args(args)->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

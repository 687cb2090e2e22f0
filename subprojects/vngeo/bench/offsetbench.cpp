// The offset of contour sections of 10 to 1000 lines and arcs (offsetPath, by the union of
// the segment buffers) beside shapely's parallel_offset and buffer (GEOS) and pyclipper's
// round offset (Clipper) of the same section in the same run. The peers get the section as
// the polyline of its samples, about 0.1 apart; their round joins stay within about 6e-4
// of the true arcs.
//
// A second series offsets plain polylines (what drawings and spline approximations give):
// n unit steps along x with y = 3 sin(0.7 k), offset by 0.5 to the right beside shapely's
// parallel_offset of the same points.

#include "vngeo/d2/pathoffset.hpp"

#include "peerscript.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

constexpr double offsetDistance = 0.5;

// Half of a counter-clockwise wavy contour of 2 n segments, lines and outward arcs in turn,
// each about 2 long, the corners in pairs 0.3 in and out: the sub-path from its first
// sample to the middle one, n segments.
const Path &section(int n)
{
    static std::map<int, Path> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        const int m = 2 * n;
        const double radius = m / std::numbers::pi;
        std::vector<Point2d> corners;
        for (int k = 0; k < m; ++k) {
            const double angle = 2 * std::numbers::pi * k / m;
            const double r = radius + (k % 4 < 2 ? 0.0 : 0.3);
            corners.emplace_back(r * std::cos(angle), r * std::sin(angle));
        }
        Path contour;
        for (int k = 0; k < m; ++k) {
            const Point2d a = corners[static_cast<std::size_t>(k)];
            const Point2d b = corners[static_cast<std::size_t>((k + 1) % m)];
            if (k % 2 == 0) {
                contour.emplace_back(a, b);
            } else {
                contour.emplace_back(a, b, Point2d(0, 0), Segment::Type::arcCcw);
            }
        }
        const Polygon polygon(contour);
        const auto count = static_cast<unsigned>(polygon.samplePoints().first.size());
        it->second = polygon.subPath(vngeo::d1::IntervalIndex(0), vngeo::d1::IntervalIndex(count / 2));
    }
    return it->second;
}

// Offsets the path over and over; the counters carry its size and the result's length.
void timeOffset(benchmark::State &state, const Path &path)
{
    double resultLength = 0;
    for (auto _ : state) {
        const Path offset = offsetPath(path, offsetDistance);
        resultLength = length(offset);
        benchmark::DoNotOptimize(resultLength);
    }
    state.counters["segments"] = static_cast<double>(path.size());
    state.counters["resultLength"] = resultLength;
}

// n unit steps along x, y = 3 sin(0.7 k) at step k.
const Path &polyline(int n)
{
    static std::map<int, Path> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        const auto at = [](int k) { return Point2d(k, 3 * std::sin(0.7 * k)); };
        for (int k = 0; k < n; ++k) {
            it->second.emplace_back(at(k), at(k + 1));
        }
    }
    return it->second;
}

void offsetPathOfSection(benchmark::State &state)
{
    timeOffset(state, section(static_cast<int>(state.range(0))));
}

void offsetPathOfPolyline(benchmark::State &state)
{
    timeOffset(state, polyline(static_cast<int>(state.range(0))));
}

// Runs the peer script once on the points; it times its offset over several rounds and
// answers the fastest round.
std::vector<double> timePeer(benchmark::State &state, const std::string &peer, const std::vector<Point2d> &points)
{
    const std::string input = "/tmp/zorv-offsetbench-" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(input);
        out.precision(17);
        for (const Point2d &p : points) {
            out << p.x() << ' ' << p.y() << ' ';
        }
        out << '\n';
    }
    return benchpeer::timeScript(state, VNGEO_OFFSET_SCRIPT, peer, input, "5 " + std::to_string(offsetDistance));
}

void peerOffset(benchmark::State &state, const std::string &peer, const std::string &what)
{
    const std::vector<double> rest = timePeer(state, peer, samplePointList(section(static_cast<int>(state.range(0)))));
    if (!rest.empty()) {
        state.counters["resultLength"] = rest.front();
    }
    state.SetLabel("compare|offsetPathOfSection|offset of a contour section by 0.5 to its right (program: "
                   "offsetPath on lines and arcs; peer: "
                   + what + " on its samples 0.1 apart)|half of a wavy contour of lines and arcs about 2 long");
}

void shapelyPolylineOffset(benchmark::State &state)
{
    const Path &path = polyline(static_cast<int>(state.range(0)));
    std::vector<Point2d> points{path.front().from};
    for (const Segment &s : path) {
        points.push_back(s.to);
    }
    const std::vector<double> rest = timePeer(state, "parallel_offset", points);
    if (!rest.empty()) {
        state.counters["resultLength"] = rest.front();
    }
    state.SetLabel("compare|offsetPathOfPolyline|offset of a polyline by 0.5 to its right (program: offsetPath; "
                   "peer: shapely parallel_offset, round joins, GEOS)|open polyline of n unit steps, y = 3 sin(0.7 k)");
}

void shapelyParallelOffset(benchmark::State &state)
{
    peerOffset(state, "parallel_offset", "shapely parallel_offset, round joins, GEOS");
}

void shapelyBuffer(benchmark::State &state)
{
    peerOffset(state, "buffer", "shapely buffer of the line, round joins, GEOS");
}

void pyclipperOffset(benchmark::State &state)
{
    peerOffset(state, "pyclipper", "pyclipper round offset of the open path, a buffer of the line, at 1000 units to 1, Clipper");
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {10, 30, 100, 300, 1000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(offsetPathOfSection)->Apply(sizes);
BENCHMARK(shapelyParallelOffset)->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(shapelyBuffer)->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(pyclipperOffset)->Apply(sizes)->UseManualTime()->Iterations(1);

namespace {

void polylineSizes(benchmark::internal::Benchmark *b)
{
    for (int n : {100, 1000, 2000, 10000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(offsetPathOfPolyline)->Apply(polylineSizes);
BENCHMARK(shapelyPolylineOffset)->Apply(polylineSizes)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

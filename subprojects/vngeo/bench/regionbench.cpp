// Loop extraction and region union. extractLoops tests every pair of segments, so its
// time over rows of overlapping squares, doubling in size, shows the growth exponent.
// uniteRegions of 10 to 1000 segment buffers (stadiums around the segments of a random
// polyline, as the path offsetting unites them) runs beside shapely's unary_union (GEOS)
// on the same stadiums, their caps densified, in the same run.

#include "vngeo/d2/loopextraction.hpp"
#include "d2/regionunion.hpp"

#include "peerscript.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeo::Point2d;

constexpr double bufferRadius = 0.5;

// n counter-clockwise unit squares in a row, each shifted by half a side and a little up
// from the one before: every square crosses its neighbours, 4n segments in all.
const std::vector<Segment> &squareRow(int n)
{
    static std::map<int, std::vector<Segment>> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        for (int k = 0; k < n; ++k) {
            const double x = 0.5 * k;
            const double y = 0.3 * std::sin(0.7 * k);
            const Point2d a(x, y), b(x + 1, y), c(x + 1, y + 1), d(x, y + 1);
            it->second.insert(it->second.end(), {Segment(a, b), Segment(b, c), Segment(c, d), Segment(d, a)});
        }
    }
    return it->second;
}

// The stadium around the segment from a to b: two sides and two half circles, counter-
// clockwise.
InnerOuterPolygon stadium(Point2d a, Point2d b)
{
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    const Point2d left(-(b.y() - a.y()) / length * bufferRadius, (b.x() - a.x()) / length * bufferRadius);
    const auto plus = [](Point2d p, Point2d v, double f) { return Point2d(p.x() + f * v.x(), p.y() + f * v.y()); };
    return {Polygon(std::vector<Segment>{Segment(plus(a, left, -1), plus(b, left, -1)),
                                         Segment(plus(b, left, -1), plus(b, left, 1), b, Segment::Type::arcCcw),
                                         Segment(plus(b, left, 1), plus(a, left, 1)),
                                         Segment(plus(a, left, 1), plus(a, left, -1), a, Segment::Type::arcCcw)}),
            {}};
}

// The buffers of the n segments of a seeded random polyline: segments 1 to 3 long, each
// turning by up to 100 degrees from the one before, so that the path doubles back and
// crosses itself now and then.
const std::vector<InnerOuterPolygon> &segmentBuffers(int n)
{
    static std::map<int, std::vector<InnerOuterPolygon>> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        std::mt19937 random(4711);
        std::uniform_real_distribution<double> length(1, 3);
        std::uniform_real_distribution<double> turn(-1.75, 1.75);
        Point2d at(0, 0);
        double heading = 0;
        for (int k = 0; k < n; ++k) {
            heading += turn(random);
            const double l = length(random);
            const Point2d next(at.x() + l * std::cos(heading), at.y() + l * std::sin(heading));
            it->second.push_back(stadium(at, next));
            at = next;
        }
    }
    return it->second;
}

void extractLoopsOfSquareRow(benchmark::State &state)
{
    const std::vector<Segment> &segments = squareRow(static_cast<int>(state.range(0)) / 4);
    std::size_t loops = 0;
    for (auto _ : state) {
        loops = extractLoops(segments).size();
        benchmark::DoNotOptimize(loops);
    }
    state.counters["loops"] = static_cast<double>(loops);
}

void uniteRegionsOfSegmentBuffers(benchmark::State &state)
{
    const auto &buffers = segmentBuffers(static_cast<int>(state.range(0)));
    double area = 0;
    std::size_t holes = 0;
    for (auto _ : state) {
        const std::vector<InnerOuterPolygon> united = uniteRegions(buffers);
        benchmark::DoNotOptimize(united.data());
        area = 0;
        holes = 0;
        for (const InnerOuterPolygon &region : united) {
            area += region.area();
            holes += region.innerPolygons.size();
        }
    }
    state.counters["area"] = area;
    state.counters["holes"] = static_cast<double>(holes);
}

// Runs the shapely script once on the same stadiums; it times unary_union over several
// rounds and answers the fastest round.
void shapelyUnaryUnionOfSegmentBuffers(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string input = "/tmp/zorv-regionbench-" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(input);
        out.precision(17);
        for (const InnerOuterPolygon &region : segmentBuffers(n)) {
            for (const Segment &s : region.outerPolygon.path) {
                if (isArc(s)) {
                    out << "A " << s.from.x() << ' ' << s.from.y() << ' ' << s.to.x() << ' ' << s.to.y() << ' '
                        << s.center.x() << ' ' << s.center.y() << (s.type == Segment::Type::arcCcw ? " ccw " : " cw ");
                } else {
                    out << "L " << s.from.x() << ' ' << s.from.y() << ' ' << s.to.x() << ' ' << s.to.y() << ' ';
                }
            }
            out << '\n';
        }
    }
    const std::vector<double> rest = benchpeer::timeScript(state, VNGEO_REGION_SCRIPT, "", input, "5");
    if (rest.size() == 2) {
        state.counters["area"] = rest[0];
        state.counters["holes"] = rest[1];
    }
    state.SetLabel("compare|uniteRegionsOfSegmentBuffers|union of segment buffers (program: uniteRegions; peer: "
                   "shapely unary_union, GEOS, caps densified to 1e-4)|stadiums of radius 0.5 around the segments of "
                   "a random polyline");
}

void bufferCounts(benchmark::internal::Benchmark *b)
{
    for (int n : {10, 30, 100, 300, 1000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(extractLoopsOfSquareRow)->RangeMultiplier(2)->Range(64, 4096)->Unit(benchmark::kMillisecond);
BENCHMARK(uniteRegionsOfSegmentBuffers)->Apply(bufferCounts);
BENCHMARK(shapelyUnaryUnionOfSegmentBuffers)->Apply(bufferCounts)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

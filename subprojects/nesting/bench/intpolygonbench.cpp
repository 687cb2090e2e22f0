// Speed of the integer polygon operations on part-like rings. The Minkowski sum is compared
// with a plain construction on the same polygon sets: the union of the parallelograms of
// every pair of edges and of one copy of each operand.

#include "parallelogramsum.hpp"
#include "starring.hpp"

#include "nesting/api/globalsettings.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/minkowski.hpp"
#include "intpolygon/polygonsets.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace vngeo::d2;
using benchshapes::starRing;
using vngeo::Point2d;

IntegerPolygon reflected(IntegerPolygon polygon)
{
    scalePolygon(polygon, -1);
    return polygon;
}

void minkowskiSumOfStars(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const IntegerPolygon a{starRing(1, n, 2000, 6000), {}};
    const IntegerPolygon b = reflected({starRing(2, n, 1000, 4000), {}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(minkowskiSum(a, b));
    }
}
BENCHMARK(minkowskiSumOfStars)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// The peer: every pair of edges swept into a parallelogram, all united in one set.
void parallelogramUnionOfStars(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const IntegerRing a = starRing(1, n, 2000, 6000);
    IntegerPolygon bPolygon = reflected({starRing(2, n, 1000, 4000), {}});
    const IntegerRing &b = bPolygon.outer;
    for (auto _ : state) {
        const PolygonSet set = benchpeer::parallelogramSum(a, b);
        benchmark::DoNotOptimize(Internal::polygonsOf(set));
    }
}
BENCHMARK(parallelogramUnionOfStars)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A sheet part with round corners and three holes.
InnerOuterPolygon roundedPart()
{
    const auto roundedRectangle = [](double x0, double y0, double x1, double y1, double r) {
        using T = Segment::Type;
        return Polygon(Path{Segment(Point2d(x0 + r, y0), Point2d(x1 - r, y0)),
                            Segment(Point2d(x1 - r, y0), Point2d(x1, y0 + r), Point2d(x1 - r, y0 + r), T::arcCcw),
                            Segment(Point2d(x1, y0 + r), Point2d(x1, y1 - r)),
                            Segment(Point2d(x1, y1 - r), Point2d(x1 - r, y1), Point2d(x1 - r, y1 - r), T::arcCcw),
                            Segment(Point2d(x1 - r, y1), Point2d(x0 + r, y1)),
                            Segment(Point2d(x0 + r, y1), Point2d(x0, y1 - r), Point2d(x0 + r, y1 - r), T::arcCcw),
                            Segment(Point2d(x0, y1 - r), Point2d(x0, y0 + r)),
                            Segment(Point2d(x0, y0 + r), Point2d(x0 + r, y0), Point2d(x0 + r, y0 + r), T::arcCcw)});
    };
    InnerOuterPolygon part;
    part.outerPolygon = roundedRectangle(0, 0, 400, 250, 30);
    for (int k = 0; k < 3; ++k) {
        const double x = 60 + 110 * k;
        part.innerPolygons.push_back(oriented(roundedRectangle(x, 60, x + 70, 190, 20), -1));
    }
    return part;
}

vngeo::CoordinateSystem<double, 2> rotation(double angle)
{
    vngeo::CoordinateSystem<double, 2> turned;
    turned.unitaryMatrix(0, 0) = std::cos(angle);
    turned.unitaryMatrix(1, 0) = std::sin(angle);
    turned.unitaryMatrix(0, 1) = -std::sin(angle);
    turned.unitaryMatrix(1, 1) = std::cos(angle);
    return turned;
}

const vnnest::api::GlobalSettings &sheetSettings()
{
    static const vnnest::api::GlobalSettings settings({AngleConcept::general}, createRectangle(0, 0, 3000, 1500), 5,
                                                      1e9);
    return settings;
}

// The part prepared as the nesting prepares every rotation: sampled, rounded, grown by
// half the nesting distance and densified.
void integerPartPolygonOfRoundedPart(benchmark::State &state)
{
    const InnerOuterPolygon part = roundedPart();
    const auto turned = rotation(0.3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(integerPartPolygon(part, turned, sheetSettings()));
    }
}
BENCHMARK(integerPartPolygonOfRoundedPart)->Unit(benchmark::kMillisecond);

// The no-fit polygon of two rotations of the part: one summed with the other's reflection.
void noFitSumOfRoundedParts(benchmark::State &state)
{
    const InnerOuterPolygon part = roundedPart();
    const IntegerPolygon fixed = integerPartPolygon(part, rotation(0), sheetSettings());
    const IntegerPolygon moving = reflected(integerPartPolygon(part, rotation(0.3), sheetSettings()));
    state.counters["vertices"] = static_cast<double>(fixed.outer.size() + moving.outer.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(minkowskiSum(fixed, moving));
    }
}
BENCHMARK(noFitSumOfRoundedParts)->Unit(benchmark::kMillisecond);

void perEdgeOffsetOfStar(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const IntegerPolygon polygon{starRing(3, n, 3000, 6000), {}};
    const EdgeOffsets offsets{std::vector<std::int32_t>(polygon.outer.size(), 40), {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(offsetPolygonByEdges(0, polygon, offsets));
    }
}
BENCHMARK(perEdgeOffsetOfStar)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void simplicityOfLargeRing(benchmark::State &state)
{
    const IntegerRing ring = starRing(4, static_cast<int>(state.range(0)), 5000, 9000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(isSimpleRing(ring));
    }
}
BENCHMARK(simplicityOfLargeRing)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmark main is in nofitbench.cpp, which registers the benchmarks of the strip
// instances at start.

// Polygon properties, point containment and segment intersection tests of the 2-D core,
// each beside Boost.Geometry on the same contour in the same run. Boost sees the
// polygon's vertex list (its arcs as chords); the core works from the segments.

#include "vngeo/d2/contourdiscretization.hpp"
#include "vngeo/d2/polygon.hpp"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint, false>; // counter-clockwise, closed
using BoostLine = bg::model::linestring<BoostPoint>;
using BoostSegment = bg::model::segment<BoostPoint>;

struct Data
{
    Polygon polygon;
    BoostPolygon boostPolygon;
    BoostLine boostLine;
    std::vector<Point2d> queries;
    std::vector<Segment> probes; // short segments inside, touching nothing
};

// A star-shaped, simple contour of n segments around the origin: radius 150 with a
// five-fold wave and noise of a fifth of the side length, so that the contour stays as
// smooth at every size as a real part contour is at its sampling scale. With arcs,
// every fourth side is a shallow arc.
Path star(int n, bool arcs)
{
    std::mt19937 random(static_cast<unsigned>(n) * 2 + (arcs ? 1 : 0));
    const double side = 2 * std::numbers::pi * 150 / n;
    std::uniform_real_distribution<double> noise(-0.2 * side, 0.2 * side);
    std::vector<Point2d> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double r = 150 + 40 * std::sin(5 * a) + noise(random);
        corners.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    Path path;
    path.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Point2d a = corners[static_cast<std::size_t>(i)];
        const Point2d b = corners[static_cast<std::size_t>((i + 1) % n)];
        if (arcs && i % 4 == 0) {
            const double dx = b.x() - a.x();
            const double dy = b.y() - a.y();
            const double l = std::hypot(dx, dy);
            const Point2d c((a.x() + b.x()) / 2 - dy / l * 3 * l, (a.y() + b.y()) / 2 + dx / l * 3 * l);
            path.emplace_back(a, b, c, Segment::Type::arcCcw);
        } else {
            path.emplace_back(a, b);
        }
    }
    return path;
}

const Data &data(int n, bool arcs)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Data>> cache;
    auto &entry = cache[{n, arcs}];
    if (!entry) {
        entry = std::make_unique<Data>();
        entry->polygon = Polygon(star(n, arcs));
        for (const Point2d &p : entry->polygon.points()) {
            entry->boostPolygon.outer().emplace_back(p.x(), p.y());
            entry->boostLine.emplace_back(p.x(), p.y());
        }
        entry->boostPolygon.outer().push_back(entry->boostPolygon.outer().front());
        entry->boostLine.push_back(entry->boostLine.front());
        std::mt19937 random(5);
        std::uniform_real_distribution<double> coordinate(-210, 210);
        for (int k = 0; k < 256; ++k) {
            entry->queries.emplace_back(coordinate(random), coordinate(random));
        }
        std::uniform_real_distribution<double> inner(-60, 60);
        if (!vngeo::d2::isSimple(entry->polygon.path) || bg::intersects(entry->boostPolygon)) {
            std::fprintf(stderr, "warning: the contour of %d segments is not simple\n", n);
        }
        for (int k = 0; k < 16; ++k) {
            const Point2d a(inner(random), inner(random));
            entry->probes.emplace_back(a, Point2d(a.x() + 5, a.y() + 3));
        }
    }
    return *entry;
}

// ---- polygon properties ---------------------------------------------------------------

void coreProperties(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        const Polygon fresh(d.polygon); // a copy computes its values anew
        benchmark::DoNotOptimize(fresh.signedArea());
        benchmark::DoNotOptimize(fresh.centroid());
        benchmark::DoNotOptimize(fresh.boundingBox());
        benchmark::DoNotOptimize(fresh.length());
    }
}

void boostProperties(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bg::area(d.boostPolygon));
        BoostPoint c;
        bg::centroid(d.boostPolygon, c);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(bg::return_envelope<bg::model::box<BoostPoint>>(d.boostPolygon));
        benchmark::DoNotOptimize(bg::perimeter(d.boostPolygon));
    }
}

// The signed area alone. A polygon keeps its value once computed, so each iteration
// resets the values (assignFutures, untimed) and times the first request; the copy that
// a fresh polygon would cost is measured by coreCopy. Both sides use manual timing.
template <typename Compute>
void timedOnce(benchmark::State &state, Compute &&compute)
{
    const auto start = std::chrono::steady_clock::now();
    compute();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void coreSignedArea(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    Polygon fresh(d.polygon);
    for (auto _ : state) {
        fresh.assignFutures();
        timedOnce(state, [&] { benchmark::DoNotOptimize(fresh.signedArea()); });
    }
}

void boostArea(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        timedOnce(state, [&] { benchmark::DoNotOptimize(bg::area(d.boostPolygon)); });
    }
}

// The cost of the copy alone, to tell it from the computation in the figures above.
void coreCopy(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        const Polygon fresh(d.polygon);
        benchmark::DoNotOptimize(fresh.path.data());
    }
}

// ---- point containment ---------------------------------------------------------------

void coreContains(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    (void)d.polygon.boundingBox();
    for (auto _ : state) {
        int inside = 0;
        for (const Point2d &q : d.queries) {
            inside += d.polygon.contains(q, 1e-4);
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.queries.size()));
}

void boostWithin(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        int inside = 0;
        for (const Point2d &q : d.queries) {
            inside += bg::within(BoostPoint(q.x(), q.y()), d.boostPolygon);
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.queries.size()));
}

// ---- segment intersection tests ------------------------------------------------------

// Segments that meet nothing: every contour segment is tested.
void coreSegmentAgainstContour(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        int hits = 0;
        for (const Segment &probe : d.probes) {
            hits += vngeo::d2::intersects(probe, d.polygon.path, false, 1e-4);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.probes.size()));
}

void boostSegmentAgainstContour(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        int hits = 0;
        for (const Segment &probe : d.probes) {
            const BoostSegment s(BoostPoint(probe.from.x(), probe.from.y()), BoostPoint(probe.to.x(), probe.to.y()));
            hits += bg::intersects(s, d.boostLine);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.probes.size()));
}

// Self-intersection of the whole contour.
void coreIsSimple(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vngeo::d2::isSimple(d.polygon.path));
    }
}

// Boost's self-intersection test of the ring (intersects with one geometry). Its
// is_simple looks only for spikes and repeated points on areal geometries and reports
// these smooth closed linestrings as not simple.
void boostIsSimple(benchmark::State &state, bool arcs)
{
    const Data &d = data(static_cast<int>(state.range(0)), arcs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(!bg::intersects(d.boostPolygon));
    }
}

// ---- contour discretisation -------------------------------------------------------------

// The star contour of 4k sides, k of them arcs, discretised outward at a tolerance in
// thousandths: 10 (the enclosing circle's, which never refines) and 100 (where every arc
// piece is also tested against the others for crossings).
void coreDiscretizeContour(benchmark::State &state)
{
    const Data &d = data(4 * static_cast<int>(state.range(0)), true);
    const double tolerance = static_cast<double>(state.range(1)) / 1000;
    std::size_t points = 0;
    for (auto _ : state) {
        const auto polyline = vngeo::d2::discretizeContour(d.polygon, false, tolerance);
        points = polyline.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(coreProperties, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(boostProperties, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(coreProperties, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(boostProperties, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(coreSignedArea, lines, false)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(boostArea, lines, false)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(coreSignedArea, arcs, true)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(boostArea, arcs, true)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(coreCopy, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(coreContains, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(boostWithin, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(coreContains, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(boostWithin, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(coreSegmentAgainstContour, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(boostSegmentAgainstContour, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(coreSegmentAgainstContour, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(boostSegmentAgainstContour, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(coreIsSimple, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(boostIsSimple, lines, false)->Apply(sizes);
BENCHMARK_CAPTURE(coreIsSimple, arcs, true)->Apply(sizes);
BENCHMARK_CAPTURE(boostIsSimple, arcs, true)->Apply(sizes);

BENCHMARK(coreDiscretizeContour)
    ->ArgsProduct({{100, 1000, 10000}, {10, 100}})
    ->ArgNames({"arcs", "toleranceThousandths"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

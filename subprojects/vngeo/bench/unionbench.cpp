// uniteRegions of many small regions beside GEOS's unary union in the same process: grids
// of m x m squares of side 1.2 at a spacing of 1, so that each overlaps its neighbours.
// - aligned: every square axis-parallel at its grid point; the union is one rectangle
//   whose sides pass every square's corners;
// - jittered: each centre moved by up to 0.1 in x and y and each square turned by an
//   angle drawn from [0, 90 degrees), seeded; the union has holes where corners leave
//   gaps, and many crossings lie close together.
// Each side pays what a caller pays: the regions (GEOS: polygons in a collection) made
// from the corners, the union, and the result's rings read back point by point with the
// area. The program row's counter areaDifference is its area's difference from GEOS's,
// relative to GEOS's, computed outside the timing.

#include "d2/regionunion.hpp"

#include "geosreadback.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <array>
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

enum Family { aligned = 0, jittered = 1 };

using Square = std::array<Point2d, 4>;

// The corners of the squares, counter-clockwise.
const std::vector<Square> &squares(Family family, int n)
{
    static std::map<std::pair<int, int>, std::vector<Square>> cache;
    auto [it, added] = cache.try_emplace({family, n});
    if (!added) {
        return it->second;
    }
    const int m = static_cast<int>(std::lround(std::sqrt(n)));
    std::mt19937 random(static_cast<std::mt19937::result_type>(20261231 + n));
    std::uniform_real_distribution<double> shift(-0.1, 0.1);
    std::uniform_real_distribution<double> angle(0, std::numbers::pi / 2);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            double cx = i;
            double cy = j;
            double a = 0;
            if (family == jittered) {
                cx += shift(random);
                cy += shift(random);
                a = angle(random);
            }
            Square s;
            for (int k = 0; k < 4; ++k) {
                const double t = a + (0.25 + 0.5 * k) * std::numbers::pi;
                s[k] = Point2d(cx + 0.6 * std::sqrt(2.0) * std::cos(t), cy + 0.6 * std::sqrt(2.0) * std::sin(t));
            }
            if (family == aligned) {
                s = {Point2d(cx + 0.6, cy + 0.6), Point2d(cx - 0.6, cy + 0.6), Point2d(cx - 0.6, cy - 0.6),
                     Point2d(cx + 0.6, cy - 0.6)};
            }
            it->second.push_back(s);
        }
    }
    return it->second;
}

std::vector<InnerOuterPolygon> regionsOf(const std::vector<Square> &all)
{
    std::vector<InnerOuterPolygon> regions;
    regions.reserve(all.size());
    for (const Square &s : all) {
        regions.push_back({Polygon(std::vector<Segment>{Segment(s[0], s[1]), Segment(s[1], s[2]), Segment(s[2], s[3]),
                                                        Segment(s[3], s[0])}),
                           {}});
    }
    return regions;
}

struct ReadBack
{
    double sum = 0;
    double area = 0;
    std::size_t points = 0;
    std::size_t holes = 0;
};

double programArea(Family family, int n, ReadBack *read)
{
    const std::vector<InnerOuterPolygon> united = uniteRegions(regionsOf(squares(family, n)));
    ReadBack r;
    for (const InnerOuterPolygon &region : united) {
        for (const Segment &s : region.outerPolygon.path) {
            r.sum += s.from.x() + s.from.y();
            ++r.points;
        }
        for (const Polygon &h : region.innerPolygons) {
            for (const Segment &s : h.path) {
                r.sum += s.from.x() + s.from.y();
                ++r.points;
            }
        }
        r.holes += region.innerPolygons.size();
        r.area += region.area();
    }
    if (read != nullptr) {
        *read = r;
    }
    return r.area;
}

double geosArea(GEOSContextHandle_t geos, Family family, int n, ReadBack *read)
{
    const std::vector<Square> &all = squares(family, n);
    std::vector<GEOSGeometry *> polygons;
    polygons.reserve(all.size());
    for (const Square &s : all) {
        GEOSCoordSequence *sequence = GEOSCoordSeq_create_r(geos, 5, 2);
        for (unsigned k = 0; k < 5; ++k) {
            GEOSCoordSeq_setXY_r(geos, sequence, k, s[k % 4].x(), s[k % 4].y());
        }
        polygons.push_back(GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, sequence), nullptr, 0));
    }
    GEOSGeometry *collection = GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, polygons.data(),
                                                           static_cast<unsigned>(polygons.size()));
    GEOSGeometry *result = GEOSUnaryUnion_r(geos, collection);
    ReadBack r;
    if (result != nullptr) {
        r.holes += benchpeer::readGeosPolygons(geos, result, r);
        GEOSArea_r(geos, result, &r.area);
    }
    GEOSGeom_destroy_r(geos, result);
    GEOSGeom_destroy_r(geos, collection);
    if (read != nullptr) {
        *read = r;
    }
    return r.area;
}

void counters(benchmark::State &state, const ReadBack &read)
{
    state.counters["area"] = read.area;
    state.counters["points"] = static_cast<double>(read.points);
    state.counters["holes"] = static_cast<double>(read.holes);
}

void programUnion(benchmark::State &state, Family family)
{
    const int n = static_cast<int>(state.range(0));
    ReadBack read;
    for (auto _ : state) {
        programArea(family, n, &read);
        benchmark::DoNotOptimize(read);
    }
    counters(state, read);
    GEOSContextHandle_t geos = GEOS_init_r();
    const double peer = geosArea(geos, family, n, nullptr);
    GEOS_finish_r(geos);
    state.counters["areaDifference"] = std::abs(read.area - peer) / peer;
}

void geosUnion(benchmark::State &state, Family family, const std::string &label)
{
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t geos = GEOS_init_r();
    ReadBack read;
    for (auto _ : state) {
        geosArea(geos, family, n, &read);
        benchmark::DoNotOptimize(read);
    }
    GEOS_finish_r(geos);
    counters(state, read);
    state.SetLabel(label);
}

const bool registered = [] {
    const struct
    {
        Family family;
        const char *program;
        const char *peer;
        const char *input;
    } families[] = {
        {aligned, "uniteRegionsOfAlignedSquares", "geosUnaryUnionOfAlignedSquares",
         "n axis-parallel squares of side 1.2 on a grid of spacing 1"},
        {jittered, "uniteRegionsOfJitteredSquares", "geosUnaryUnionOfJitteredSquares",
         "n squares of side 1.2 on a grid of spacing 1, centres moved by up to 0.1, turned at random (seeded)"},
    };
    for (const auto &f : families) {
        for (const int n : {1000, 10000, 100000}) {
            const std::string label = std::string("compare|") + f.program +
                                      "|the union of many regions (program: uniteRegions of the squares, the result "
                                      "read back with its area; peer: GEOS unary union of a multipolygon, rings read "
                                      "back and area)|" +
                                      f.input;
            benchmark::RegisterBenchmark(f.program, [family = f.family](benchmark::State &state) {
                programUnion(state, family);
            })->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(f.peer, [family = f.family, label](benchmark::State &state) {
                geosUnion(state, family, label);
            })->Arg(n)->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

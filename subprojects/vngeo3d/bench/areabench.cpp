// Booleans of a sheet with holes (discs, rectangles, rounded rectangles) against cut-outs,
// some across the sheet's border and most over holes: the geometry kit through Area
// beside GEOS (shapely, run by the configured Python from here) on the same geometry in
// the same run. GEOS sees the arcs densified to a sagitta of 1e-3; the kit keeps them
// exact. The growth series widens the sheet: 3000 x 1500 with 1000 holes and 60 cut-outs,
// then twice and four times as wide with twice and four times of both.
//
// Counters of each kit case: geos_ms (GEOS's best time for the same operation),
// speedOverGeos (GEOS time / kit time) and area_gap (|area of the kit's result as
// polygons - GEOS area| / GEOS area).
//
// Plain polygons (straight segments only, as drawings, spline approximations and nesting
// outlines give them) have their own series: two wavy discs r = 900 + 60 sin(7a) of n
// segments each, and two random star polygons of n vertices at equal angles with radii
// uniform in [800, 1000] (seeds 1 and 2), the second operand centred at (700, 300). Their
// area_gap compares the Area's own area with GEOS's.

#include "shapefixtures.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vnstd/vnexception.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Area;
using vngeo::d2::BooleanOperationType;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using vngeotest::circle;
using vngeotest::rectangle;
using vngeotest::roundedRectangle;

constexpr double geosSagitta = 1e-3;
constexpr int geosRepetitions = 3;

// The sheet `widths` times 3000 wide: 40 columns of 25 holes per 3000.
InnerOuterPolygon sheetRegion(int widths)
{
    std::mt19937 random(1000);
    std::uniform_real_distribution<double> jitter(-5, 5);
    std::uniform_real_distribution<double> radius(6, 10);
    InnerOuterPolygon sheet;
    const double width = 3000.0 * widths;
    const int columns = 40 * widths;
    sheet.outerPolygon = Polygon(rectangle(0, 0, width, 1500));
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < 25; ++j) {
            const double x = width * (i + 1) / (columns + 1) + jitter(random);
            const double y = 1500.0 * (j + 1) / 26 + jitter(random);
            switch ((i + j) % 3) {
            case 0:
                sheet.innerPolygons.push_back(Polygon(circle(Point2d(x, y), radius(random))));
                break;
            case 1:
                sheet.innerPolygons.push_back(Polygon(rectangle(x - 8, y - 5, x + 8, y + 5)));
                break;
            default:
                sheet.innerPolygons.push_back(Polygon(roundedRectangle(x - 10, y - 7, x + 10, y + 7, 3)));
                break;
            }
        }
    }
    return sheet;
}

// One cut-out in each cell of a grid of 10 columns per 3000 and 6 rows that reaches 100
// beyond the sheet.
std::vector<InnerOuterPolygon> cutoutRegions(int widths)
{
    std::mt19937 random(60);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<InnerOuterPolygon> cutouts;
    const int columns = 10 * widths;
    const double cellWidth = (3000.0 * widths + 200) / columns;
    const double cellHeight = 1700.0 / 6;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double x = -100 + cellWidth * i + 80 + 120 * unit(random);
            const double y = -100 + cellHeight * j + 70 + 100 * unit(random);
            InnerOuterPolygon c;
            switch ((i * 6 + j) % 3) {
            case 0:
                c.outerPolygon = Polygon(rectangle(x - 70, y - 30, x + 70, y + 30));
                break;
            case 1:
                c.outerPolygon = Polygon(circle(Point2d(x, y), 55));
                break;
            default:
                c.outerPolygon = Polygon(roundedRectangle(x - 75, y - 40, x + 75, y + 40, 12));
                break;
            }
            cutouts.push_back(std::move(c));
        }
    }
    return cutouts;
}

struct Data
{
    explicit Data(int widths)
        : sheetRegions{sheetRegion(widths)}
        , cutoutList{cutoutRegions(widths)}
    {
    }
    std::vector<InnerOuterPolygon> sheetRegions;
    std::vector<InnerOuterPolygon> cutoutList;
    Area sheet{vngeo::d2::createArea(sheetRegions)};
    Area cutouts{vngeo::d2::createArea(cutoutList)};
};

// The widths of the growth series, by the number of holes.
int widthsOf(std::int64_t holes)
{
    return static_cast<int>(holes / 1000);
}

const Data &data(std::int64_t holes)
{
    static std::map<std::int64_t, std::unique_ptr<const Data>> made;
    auto &d = made[holes];
    if (!d) {
        d = std::make_unique<const Data>(widthsOf(holes));
    }
    return *d;
}

void writeRegions(std::ostream &out, const std::string &name, const std::vector<InnerOuterPolygon> &regions)
{
    for (const std::string &line : vngeotest::regionLines(name, regions)) {
        out << line << "\n";
    }
}

struct GeosResult
{
    double seconds = 0;
    double area = 0;
};

// GEOS's times for one input, measured once per run by the script beside this file on the
// regions that `write` puts into its geometry file (the first region named there is the
// first operand).
template <typename Write>
std::map<std::string, GeosResult> geosTimes(const Write &write)
{
    std::map<std::string, GeosResult> r;
    const auto dir = std::filesystem::temp_directory_path() / ("areabench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "geometry.txt";
    {
        std::ofstream out(file);
        write(out);
    }
    const std::string command = std::string(ZORV_PYTHON) + " " + VNGEO_AREA_GEOS_SCRIPT + " " + file.string() + " " +
                                std::to_string(geosSagitta) + " " + std::to_string(geosRepetitions);
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            std::istringstream in(line);
            std::string name;
            GeosResult g;
            if (in >> name >> g.seconds >> g.area) {
                r[name] = g;
            }
        }
        pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    return r;
}

const std::map<std::string, GeosResult> &geos(std::int64_t holes)
{
    static std::map<std::int64_t, std::map<std::string, GeosResult>> bySize;
    if (const auto found = bySize.find(holes); found != bySize.end()) {
        return found->second;
    }
    return bySize[holes] = geosTimes([holes](std::ostream &out) {
               writeRegions(out, "sheet", data(holes).sheetRegions);
               writeRegions(out, "cutouts", data(holes).cutoutList);
           });
}

const std::vector<std::pair<BooleanOperationType, std::string>> operations = {
    {BooleanOperationType::unite, "unite"},
    {BooleanOperationType::intersect, "intersect"},
    {BooleanOperationType::subtract, "subtract"},
    {BooleanOperationType::symmetricDifference, "symmetricDifference"},
};

void BM_SheetBoolean(benchmark::State &state)
{
    const auto &[operation, name] = operations[static_cast<std::size_t>(state.range(0))];
    const Data &d = data(state.range(1));
    double seconds = 0;
    double area = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Area result(d.sheet);
        booleanOperation(result, Area(d.cutouts), operation);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        area = 0;
        for (const InnerOuterPolygon &r : vngeo::d2::innerOuterPolygons(result, 0.01, 1e-3, 1e-3)) {
            area += r.area();
        }
        state.ResumeTiming();
    }
    state.SetLabel(name);
    const auto found = geos(state.range(1)).find(name);
    if (found == geos(state.range(1)).end()) {
        state.SkipWithError("GEOS (" ZORV_PYTHON " with shapely) gave no time");
        return;
    }
    const double kitSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["geos_ms"] = found->second.seconds * 1e3;
    // Speed over GEOS's: above 1 the kit is faster.
    state.counters["speedOverGeos"] = found->second.seconds / kitSeconds;
    state.counters["area_gap"] = std::abs(area - found->second.area) / found->second.area;
}
BENCHMARK(BM_SheetBoolean)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 2000, 4000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// GEOS's time of the same operation, the peer row of the table of ratios.
void BM_GeosSheetBoolean(benchmark::State &state)
{
    const auto &name = operations[static_cast<std::size_t>(state.range(0))].second;
    const auto found = geos(state.range(1)).find(name);
    if (found == geos(state.range(1)).end()) {
        state.SkipWithError("GEOS (" ZORV_PYTHON " with shapely) gave no time");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(found->second.seconds);
    }
    state.SetLabel("compare|BM_SheetBoolean|area boolean, " + name +
                   " (program: the kit layer's booleanOperation; peer: GEOS through shapely)|sheet 1500 high and "
                   "3000 wide per 1000 holes, one cut-out per 50 holes as the other operand (n: holes)");
}
BENCHMARK(BM_GeosSheetBoolean)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 2000, 4000}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Building the sheet's Area from its 1001 contours.
void BM_SheetConstruction(benchmark::State &state)
{
    const Data &d = data(1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vngeo::d2::createArea(d.sheetRegions));
    }
}
BENCHMARK(BM_SheetConstruction)->Unit(benchmark::kMillisecond);

// ---- plain polygons ---------------------------------------------------------------------

enum class PlainShape { wavyDisc = 0, randomStar = 1 };

constexpr double plainShift[2] = {700, 300};

// The first operand centred at the origin, the second at plainShift.
InnerOuterPolygon plainRegion(PlainShape shape, int n, int which)
{
    const Point2d center = which == 0 ? Point2d(0, 0) : Point2d(plainShift[0], plainShift[1]);
    if (shape == PlainShape::randomStar) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(which + 1));
        return vngeotest::region(vngeotest::equiangularStar(random, center, 1000, n));
    }
    std::vector<Point2d> points;
    points.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        const double r = 900 + 60 * std::sin(7 * a);
        points.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
    }
    return vngeotest::region(vngeotest::polyline(points));
}

struct PlainData
{
    PlainData(PlainShape shape, int n)
        : regions{plainRegion(shape, n, 0), plainRegion(shape, n, 1)}
    {
    }
    InnerOuterPolygon regions[2];
    Area first{vngeo::d2::createArea(regions[0])};
    Area second{vngeo::d2::createArea(regions[1])};
};

const PlainData &plainData(std::int64_t shape, std::int64_t n)
{
    static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<const PlainData>> made;
    auto &d = made[{shape, n}];
    if (!d) {
        d = std::make_unique<const PlainData>(static_cast<PlainShape>(shape), static_cast<int>(n));
    }
    return *d;
}

const std::map<std::string, GeosResult> &plainGeos(std::int64_t shape, std::int64_t n)
{
    static std::map<std::pair<std::int64_t, std::int64_t>, std::map<std::string, GeosResult>> made;
    if (const auto found = made.find({shape, n}); found != made.end()) {
        return found->second;
    }
    return made[{shape, n}] = geosTimes([shape, n](std::ostream &out) {
               writeRegions(out, "first", {plainData(shape, n).regions[0]});
               writeRegions(out, "second", {plainData(shape, n).regions[1]});
           });
}

const char *const plainShapeNames[2] = {"wavy discs", "random stars"};

// The boolean alone is timed (manual time): copying the operands (the second one is
// consumed) and measuring the result are not.
void BM_PlainBoolean(benchmark::State &state)
{
    const auto &[operation, name] = operations[static_cast<std::size_t>(state.range(0))];
    const PlainData &d = plainData(state.range(1), state.range(2));
    Area result;
    for (auto _ : state) {
        result = Area(d.first);
        Area second(d.second);
        const auto start = std::chrono::steady_clock::now();
        try {
            booleanOperation(result, std::move(second), operation);
        } catch (const VNexception &e) {
            state.SkipWithError(e.what().c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(std::string(plainShapeNames[state.range(1)]) + " " + name);
    if (state.error_occurred()) {
        return;
    }
    const auto &peer = plainGeos(state.range(1), state.range(2));
    const auto found = peer.find(name);
    if (found == peer.end()) {
        state.SkipWithError("GEOS (" ZORV_PYTHON " with shapely) gave no time");
        return;
    }
    state.counters["geos_ms"] = found->second.seconds * 1e3;
    state.counters["area_gap"] = std::abs(result.area() - found->second.area) / found->second.area;
}

void plainSizes(benchmark::internal::Benchmark *b)
{
    for (std::int64_t operation = 0; operation < 4; ++operation) {
        for (const std::int64_t n : {100, 1000, 10000}) {
            b->Args({operation, static_cast<std::int64_t>(PlainShape::wavyDisc), n});
        }
        for (const std::int64_t n : {1000, 3000, 10000}) {
            b->Args({operation, static_cast<std::int64_t>(PlainShape::randomStar), n});
        }
    }
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PlainBoolean)->Apply(plainSizes)->UseManualTime()->MinTime(0.5);

void BM_GeosPlainBoolean(benchmark::State &state)
{
    const auto &name = operations[static_cast<std::size_t>(state.range(0))].second;
    const auto &peer = plainGeos(state.range(1), state.range(2));
    const auto found = peer.find(name);
    if (found == peer.end()) {
        state.SkipWithError("GEOS (" ZORV_PYTHON " with shapely) gave no time");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(found->second.seconds);
    }
    state.SetLabel("compare|BM_PlainBoolean|area boolean of plain polygons, " + name + ", " +
                   plainShapeNames[state.range(1)] +
                   " (program: the kit layer's booleanOperation; peer: GEOS through shapely)|" +
                   (state.range(1) == 0 ? "two wavy discs r = 900 + 60 sin(7a) of n segments"
                                        : "two random star polygons of n vertices, radii 800 to 1000") +
                   ", centres (0, 0) and (700, 300)");
}
BENCHMARK(BM_GeosPlainBoolean)->Apply(plainSizes)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();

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

#include <d2/area.hpp>
#include <d2/areaconversion.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

constexpr double geosSagitta = 1e-3;
constexpr int geosRepetitions = 3;

Path rectangle(double x0, double y0, double x1, double y1)
{
    return {Segment(Point2d(x0, y0), Point2d(x1, y0)), Segment(Point2d(x1, y0), Point2d(x1, y1)),
            Segment(Point2d(x1, y1), Point2d(x0, y1)), Segment(Point2d(x0, y1), Point2d(x0, y0))};
}

Path circle(Point2d c, double r)
{
    const Point2d start(c.x() + r, c.y());
    return {Segment(start, start, c, Segment::Type::arcCcw)};
}

Path roundedRectangle(double x0, double y0, double x1, double y1, double r)
{
    constexpr auto ccw = Segment::Type::arcCcw;
    return {Segment(Point2d(x0 + r, y0), Point2d(x1 - r, y0)),
            Segment(Point2d(x1 - r, y0), Point2d(x1, y0 + r), Point2d(x1 - r, y0 + r), ccw),
            Segment(Point2d(x1, y0 + r), Point2d(x1, y1 - r)),
            Segment(Point2d(x1, y1 - r), Point2d(x1 - r, y1), Point2d(x1 - r, y1 - r), ccw),
            Segment(Point2d(x1 - r, y1), Point2d(x0 + r, y1)),
            Segment(Point2d(x0 + r, y1), Point2d(x0, y1 - r), Point2d(x0 + r, y1 - r), ccw),
            Segment(Point2d(x0, y1 - r), Point2d(x0, y0 + r)),
            Segment(Point2d(x0, y0 + r), Point2d(x0 + r, y0), Point2d(x0 + r, y0 + r), ccw)};
}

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

std::string ringText(const Path &path)
{
    std::ostringstream out;
    out.precision(17);
    for (const Segment &s : path) {
        if (s.type == Segment::Type::line) {
            out << " L " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y();
        } else {
            out << " A " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y() << " "
                << s.center.x() << " " << s.center.y() << " " << (s.type == Segment::Type::arcCcw ? "ccw" : "cw");
        }
    }
    return out.str();
}

void writeRegions(std::ostream &out, const std::string &name, const std::vector<InnerOuterPolygon> &regions)
{
    for (const InnerOuterPolygon &r : regions) {
        out << "face " << name << ringText(r.outerPolygon.path) << "\n";
        for (const Polygon &h : r.innerPolygons) {
            out << "hole " << name << ringText(h.path) << "\n";
        }
    }
}

struct GeosResult
{
    double seconds = 0;
    double area = 0;
};

// GEOS's times for one size, measured once per run by the script beside this file.
const std::map<std::string, GeosResult> &geos(std::int64_t holes)
{
    static std::map<std::int64_t, std::map<std::string, GeosResult>> bySize;
    if (const auto found = bySize.find(holes); found != bySize.end()) {
        return found->second;
    }
    const std::map<std::string, GeosResult> &results = bySize[holes] = [holes] {
        std::map<std::string, GeosResult> r;
        const auto dir = std::filesystem::temp_directory_path() / ("areabench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const auto file = dir / "geometry.txt";
        {
            std::ofstream out(file);
            writeRegions(out, "sheet", data(holes).sheetRegions);
            writeRegions(out, "cutouts", data(holes).cutoutList);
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
    }();
    return results;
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

} // namespace

BENCHMARK_MAIN();

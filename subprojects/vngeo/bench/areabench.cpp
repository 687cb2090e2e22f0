// Booleans of a 3000 x 1500 sheet with 1000 holes (discs, rectangles, rounded
// rectangles) against 60 cut-outs, some across the sheet's border and most over holes:
// the geometry kit through Area beside GEOS (shapely, run by the configured Python from here)
// on the same geometry in the same run. GEOS sees the arcs densified to a sagitta of
// 1e-3; the kit keeps them exact.
//
// Counters of each kit case: geos_ms (GEOS's best time for the same operation),
// ratio (kit time / GEOS time) and area_gap (|area of the kit's result as polygons - GEOS
// area| / GEOS area).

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

InnerOuterPolygon sheetRegion()
{
    std::mt19937 random(1000);
    std::uniform_real_distribution<double> jitter(-5, 5);
    std::uniform_real_distribution<double> radius(6, 10);
    InnerOuterPolygon sheet;
    sheet.outerPolygon = Polygon(rectangle(0, 0, 3000, 1500));
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 25; ++j) {
            const double x = 3000.0 * (i + 1) / 41 + jitter(random);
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

// One cut-out in each cell of a 10 x 6 grid that reaches 100 beyond the sheet.
std::vector<InnerOuterPolygon> cutoutRegions()
{
    std::mt19937 random(60);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<InnerOuterPolygon> cutouts;
    const double cellWidth = 3200.0 / 10;
    const double cellHeight = 1700.0 / 6;
    for (int i = 0; i < 10; ++i) {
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
    std::vector<InnerOuterPolygon> sheetRegions{sheetRegion()};
    std::vector<InnerOuterPolygon> cutoutList{cutoutRegions()};
    Area sheet{vngeo::d2::createArea(sheetRegions)};
    Area cutouts{vngeo::d2::createArea(cutoutList)};
};

const Data &data()
{
    static const Data d;
    return d;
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

// GEOS's times, measured once per run by the script beside this file.
const std::map<std::string, GeosResult> &geos()
{
    static const std::map<std::string, GeosResult> results = [] {
        std::map<std::string, GeosResult> r;
        const auto dir = std::filesystem::temp_directory_path() / ("areabench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const auto file = dir / "geometry.txt";
        {
            std::ofstream out(file);
            writeRegions(out, "sheet", data().sheetRegions);
            writeRegions(out, "cutouts", data().cutoutList);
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
    const Data &d = data();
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
    const auto found = geos().find(name);
    if (found == geos().end()) {
        state.SkipWithError("GEOS (" ZORV_PYTHON " with shapely) gave no time");
        return;
    }
    const double kitSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["geos_ms"] = found->second.seconds * 1e3;
    // Speed over GEOS's: above 1 the kit is faster.
    state.counters["speedOverGeos"] = found->second.seconds / kitSeconds;
    state.counters["area_gap"] = std::abs(area - found->second.area) / found->second.area;
}
BENCHMARK(BM_SheetBoolean)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2);

// GEOS's time of the same operation, the peer row of the table of ratios.
void BM_GeosSheetBoolean(benchmark::State &state)
{
    const auto &name = operations[static_cast<std::size_t>(state.range(0))].second;
    const auto found = geos().find(name);
    if (found == geos().end()) {
        state.SkipWithError("GEOS (" ZORV_PYTHON " with shapely) gave no time");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(found->second.seconds);
    }
    state.SetLabel("compare|BM_SheetBoolean/" + std::to_string(state.range(0)) + "|area boolean, " + name +
                   " (program: the kit layer's booleanOperation; peer: GEOS through shapely)|3000 x 1500 sheet "
                   "with 1000 holes, the cutouts as the other operand (n: the operation's number)");
}
BENCHMARK(BM_GeosSheetBoolean)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Building the sheet's Area from its 1001 contours.
void BM_SheetConstruction(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vngeo::d2::createArea(d.sheetRegions));
    }
}
BENCHMARK(BM_SheetConstruction)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

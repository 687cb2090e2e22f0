// Polygons with holes from the loose segments of a sheet with 5,000 holes (lines and
// arcs, shuffled and half of them reversed), beside shapely's polygonize on the same
// segments in the same run. shapely sees every segment as a line string through the
// samples that the core takes of it (arcs sampled every 0.1), so both sides read the same
// points; it is timed inside its own process, without start-up and reading.

#include "vngeo/d2/innerouterpolygon.hpp"

#include "peerscript.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Segment;

constexpr auto ccw = Segment::Type::arcCcw;
constexpr double pi = std::numbers::pi;

void roundedRectangle(Path &out, double x0, double y0, double x1, double y1, double r)
{
    out.emplace_back(Point2d(x0 + r, y0), Point2d(x1 - r, y0));
    out.emplace_back(Point2d(x1 - r, y0), Point2d(x1, y0 + r), Point2d(x1 - r, y0 + r), ccw);
    out.emplace_back(Point2d(x1, y0 + r), Point2d(x1, y1 - r));
    out.emplace_back(Point2d(x1, y1 - r), Point2d(x1 - r, y1), Point2d(x1 - r, y1 - r), ccw);
    out.emplace_back(Point2d(x1 - r, y1), Point2d(x0 + r, y1));
    out.emplace_back(Point2d(x0 + r, y1), Point2d(x0, y1 - r), Point2d(x0 + r, y1 - r), ccw);
    out.emplace_back(Point2d(x0, y1 - r), Point2d(x0, y0 + r));
    out.emplace_back(Point2d(x0, y0 + r), Point2d(x0 + r, y0), Point2d(x0 + r, y0 + r), ccw);
}

// A 3,040 x 1,540 sheet with rounded corners and holes on a 30 grid: full circles, circles
// of two halves, rounded rectangles, slots and hexagons in turn.
std::vector<Segment> sheetSegments(int columns, int rows)
{
    Path all;
    const double pitch = 30;
    roundedRectangle(all, -20, -20, columns * pitch + 20, rows * pitch + 20, 30);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const double cx = 15 + pitch * i;
            const double cy = 15 + pitch * j;
            switch ((i + 2 * j) % 5) {
            case 0: {
                const Point2d start(cx + 8, cy);
                all.emplace_back(start, start, Point2d(cx, cy), ccw);
                break;
            }
            case 1:
                all.emplace_back(Point2d(cx + 7, cy), Point2d(cx - 7, cy), Point2d(cx, cy), ccw);
                all.emplace_back(Point2d(cx - 7, cy), Point2d(cx + 7, cy), Point2d(cx, cy), ccw);
                break;
            case 2:
                roundedRectangle(all, cx - 8, cy - 5, cx + 8, cy + 5, 3);
                break;
            case 3:
                all.emplace_back(Point2d(cx - 5, cy - 4), Point2d(cx + 5, cy - 4));
                all.emplace_back(Point2d(cx + 5, cy - 4), Point2d(cx + 5, cy + 4), Point2d(cx + 5, cy), ccw);
                all.emplace_back(Point2d(cx + 5, cy + 4), Point2d(cx - 5, cy + 4));
                all.emplace_back(Point2d(cx - 5, cy + 4), Point2d(cx - 5, cy - 4), Point2d(cx - 5, cy), ccw);
                break;
            default: {
                std::vector<Point2d> corners;
                for (int k = 0; k < 6; ++k) {
                    corners.emplace_back(cx + 8 * std::cos(pi / 3 * k), cy + 8 * std::sin(pi / 3 * k));
                }
                for (int k = 0; k < 6; ++k) {
                    all.emplace_back(corners[k], corners[(k + 1) % 6]);
                }
                break;
            }
            }
        }
    }
    // Loose segments as a drawing gives them: in no order and in either direction.
    std::mt19937 random(7);
    std::shuffle(all.begin(), all.end(), random);
    std::bernoulli_distribution flip(0.5);
    for (Segment &s : all) {
        if (flip(random)) {
            Path one{s};
            s = vngeo::d2::reversed(std::move(one)).front();
        }
    }
    return all;
}

const std::vector<Segment> &sheet(int holes)
{
    static std::map<int, std::vector<Segment>> cache;
    auto &entry = cache[holes];
    if (entry.empty()) {
        const int rows = holes / 100;
        entry = sheetSegments(100, rows);
    }
    return entry;
}

void coreInnerOuterPolygons(benchmark::State &state)
{
    const auto &segments = sheet(static_cast<int>(state.range(0)));
    std::size_t holes = 0;
    for (auto _ : state) {
        Point2d defect(1e300, 1e300);
        auto region = vngeo::d2::createInnerOuterPolygons(segments, &defect, 1e-4);
        if (!region) {
            state.SkipWithError("the sheet was not recognised");
            return;
        }
        holes = region->innerPolygons.size();
        benchmark::DoNotOptimize(region);
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    state.counters["holes"] = static_cast<double>(holes);
}

// The segments as line strings through the core's samples, one per line of text.
std::string writeLineStrings(const std::vector<Segment> &segments)
{
    char name[] = "/tmp/vngeobench-sheet-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        return {};
    }
    close(fd);
    std::ofstream out(name);
    out.precision(17);
    for (const Segment &s : segments) {
        auto points = vngeo::d2::discretize(s);
        points.push_back(s.to);
        for (const Point2d &p : points) {
            out << p.x() << ' ' << p.y() << ' ';
        }
        out << '\n';
    }
    return name;
}

// Runs the shapely script once; it times `operation` over several rounds and answers the
// fastest round in seconds and the number of polygons found.
void shapely(benchmark::State &state, const char *operation)
{
    const auto &segments = sheet(static_cast<int>(state.range(0)));
    const std::string input = writeLineStrings(segments);
    const std::vector<double> found = benchpeer::timeScript(state, VNGEO_POLYGONIZE_SCRIPT, operation, input, "5");
    if (found.empty()) {
        return;
    }
    const double polygons = found[0];
    state.counters["segments"] = static_cast<double>(segments.size());
    state.counters["polygons"] = polygons;
}

} // namespace

BENCHMARK(coreInnerOuterPolygons)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(shapely, polygonize, "polygonize")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(shapely, polygonize_full, "polygonize_full")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

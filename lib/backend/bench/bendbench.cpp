// zorv.cam.bend's native work on growing inputs: the hole pieces inside the bands of the
// bends beside shapely clipping the same segments by the same rectangles (its time is the
// counter "shapely_s"), and the die choice on growing tables, whose cost per row must stay
// flat.

#include "dieselector.hpp"

#include "zorvbase/cam/affectedsegments.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include <QJsonDocument>
#include <QProcess>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// Input of one run: bendLines and distances run in parallel, with distances[b] belonging to
// bendLines[b].
struct Part
{
    std::vector<vngeo::d2::InnerOuterPolygon> contours;
    std::vector<std::vector<Segment>> bendLines;
    std::vector<double> distances;
};

// Holes of eight sides scattered over a 1000 x 1000 plate, and straight bends across it.
Part part(std::size_t segments, std::size_t bends)
{
    // A fixed seed gives the same plate for the same sizes, so that times of different runs can be
    // compared.
    std::mt19937 random(7);
    // Holes have a radius of 4, so centres from 10 to 990 keep them inside the plate. Nothing
    // keeps them from overlapping each other.
    std::uniform_real_distribution<double> position(10, 990);
    vngeo::d2::InnerOuterPolygon plate;
    plate.outerPolygon = Polygon(Path{Segment(Point2d(0, 0), Point2d(1000, 0)), Segment(Point2d(1000, 0), Point2d(1000, 1000)),
                                      Segment(Point2d(1000, 1000), Point2d(0, 1000)), Segment(Point2d(0, 1000), Point2d(0, 0))});
    // Whole holes only: 1000 segments make 125 holes, and a remainder of the division is dropped.
    for (std::size_t h = 0; h < segments / 8; ++h) {
        const double cx = position(random);
        const double cy = position(random);
        Path path;
        // Counting down runs each hole clockwise, against the counter-clockwise outer contour. The
        // end of one side and the start of the next come from the same expression, so they meet
        // exactly.
        for (int i = 8; i > 0; --i) {
            const double a0 = 6.283185307179586 * i / 8;
            const double a1 = 6.283185307179586 * (i - 1) / 8;
            path.emplace_back(Point2d(cx + 4 * std::cos(a0), cy + 4 * std::sin(a0)),
                              Point2d(cx + 4 * std::cos(a1), cy + 4 * std::sin(a1)));
        }
        plate.innerPolygons.emplace_back(path);
    }
    Part p;
    p.contours = {plate};
    for (std::size_t b = 0; b < bends; ++b) {
        // Spreads the bends evenly, half a step from the edges: one bend lies at y = 500, forty
        // lie at 12.5, 37.5 and so on up to 987.5.
        const double y = 1000.0 * (b + 0.5) / bends;
        p.bendLines.push_back({Segment(Point2d(0, y), Point2d(1000, y))});
        p.distances.push_back(8);
    }
    return p;
}

// Shapely's time for the same clip, from the test's peer script.
double shapelySeconds(const Part &p)
{
    // The segments go over as flat lists of four numbers, x and y of the start and then of the
    // end.
    QVariantList segments;
    for (const auto &hole : p.contours.front().innerPolygons) {
        for (const Segment &s : hole.path) {
            segments.push_back(QVariantList{s.from.x(), s.from.y(), s.to.x(), s.to.y()});
        }
    }
    QVariantList bands;
    for (std::size_t b = 0; b < p.bendLines.size(); ++b) {
        // The bands come from the library's own zone function, so both sides clip by the same
        // shapes. The zone is used without a check, so each bend line here has to yield one.
        const auto zone = zorv::cam::lowerDieAffectZone(p.bendLines[b], p.distances[b]);
        QVariantList corners;
        // The start of each side is enough, as the sides form a closed ring; the first corner is
        // not repeated at the end.
        for (const Segment &s : zone->path) {
            corners.push_back(QVariantList{s.from.x(), s.from.y()});
        }
        bands.push_back(corners);
    }
    QProcess python;
    python.start(QStringLiteral(ZORV_PYTHON), {QStringLiteral(BAND_CLIP_SCRIPT), QStringLiteral("--time")});
    python.write(QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("segments"), segments},
                                                        {QStringLiteral("bands"), bands}})
                     .toJson(QJsonDocument::Compact));
    // Ends the script's standard input, so that a reader waiting for the end of the JSON can go
    // on.
    python.closeWriteChannel();
    python.waitForFinished(600000);
    // The time is the one that the script reports, not the life of the process. Without a readable
    // answer the chain of conversions ends in 0, so a shapely_s of 0 means no measurement.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).toVariant().toMap()[QStringLiteral("seconds")].toDouble();
}

void affectedSegments(benchmark::State &state)
{
    const Part p = part(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    std::size_t pieces = 0;
    for (auto _ : state) {
        const auto result = zorv::cam::affectedSegments(p.contours, p.bendLines, {}, p.distances);
        pieces = result.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    // Runs after the timed loop, so the Python process does not count towards the benchmark's own
    // time.
    state.counters["shapely_s"] = shapelySeconds(p);
}
BENCHMARK(affectedSegments)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 40}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void selectDieGroups(benchmark::State &state)
{
    using zorv::backend::DieSelector;
    const std::size_t rows = static_cast<std::size_t>(state.range(0));
    std::vector<DieSelector::Option> options;
    std::vector<DieSelector::UpperDieGroup> uppers;
    std::vector<DieSelector::LowerDieGroup> lowers(1);
    lowers[0].identifier = "L";
    lowers[0].openingWidth = 16;
    // Pairs of two rows each (30 and 90 degrees).
    for (std::size_t i = 0; i < rows / 2; ++i) {
        DieSelector::UpperDieGroup upper;
        upper.identifier = QString::number(i);
        // Radii cycle through 1 to 7 here, and the rows' inner radii below through 1 to 4 in steps
        // of 0.25, so many groups share the same values however long the table is.
        upper.radius = 1 + static_cast<double>(i % 7);
        uppers.push_back(upper);
        for (const double angle : {30.0, 90.0}) {
            DieSelector::Option o;
            o.upperDieGroupId = upper.identifier;
            o.lowerDieGroupId = "L";
            o.thickness = 2;
            o.bendAngle = angle;
            o.innerRadius = 1 + static_cast<double>(i % 13) * 0.25;
            o.sharpDeduction = 4;
            options.push_back(o);
        }
    }
    for (auto _ : state) {
        auto choices = zorv::backend::selectDieGroupsImpl(options, uppers, lowers, {}, 2.5, {2, 1.2, 100});
        benchmark::DoNotOptimize(choices);
    }
    // The inverted rate is time divided by rows and iterations: 10000 rows in 5 ms show as 5e-7 s.
    // A figure that grows with the table means that the cost is more than linear.
    state.counters["s_per_row"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(selectDieGroups)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond);

} // namespace

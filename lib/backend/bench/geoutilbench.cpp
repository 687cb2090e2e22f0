// Tours, contours from loose segments and growing scenes of zorv.geo.util. The contour
// rows run shapely's polygonize on the same segments in the same run (counter
// shapelySeconds); the tour rows carry a checksum of the order, which must not change.

#include "zorvbackend/callprofile.hpp"
#include "scriptconversionimpl.hpp"
#include "scripting/jsgeometryutil.hpp"
#include "scripting/tourorder.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

void TourOrder(benchmark::State &state)
{
    std::mt19937_64 random(108);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    std::vector<vngeo::Point2d> points(static_cast<std::size_t>(state.range(0)));
    for (auto &p : points) {
        p = vngeo::Point2d(coordinate(random), coordinate(random));
    }
    std::uint64_t checksum = 0;
    for (auto _ : state) {
        const auto order = zorv::backend::tourOrder(points);
        checksum = 0;
        for (const std::uint32_t i : order) {
            checksum = checksum * 1000003 + i;
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["checksum"] = static_cast<double>(checksum % 1000000007);
}
BENCHMARK(TourOrder)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A square plate with a grid of square holes: four segments each, shuffled and half of
// them reversed, as drawings hand them over.
std::vector<vngeo::d2::Segment> plate(std::size_t segments)
{
    const auto holes = static_cast<int>(std::sqrt(static_cast<double>(segments) / 4));
    std::vector<vngeo::d2::Segment> out;
    const auto square = [&](double x, double y, double s) {
        out.emplace_back(vngeo::Point2d(x, y), vngeo::Point2d(x + s, y));
        out.emplace_back(vngeo::Point2d(x + s, y), vngeo::Point2d(x + s, y + s));
        out.emplace_back(vngeo::Point2d(x + s, y + s), vngeo::Point2d(x, y + s));
        out.emplace_back(vngeo::Point2d(x, y + s), vngeo::Point2d(x, y));
    };
    square(-1, -1, 3.0 * holes + 2);
    for (int i = 0; i < holes; ++i) {
        for (int j = 0; j < holes; ++j) {
            square(3.0 * i + 0.5, 3.0 * j + 0.5, 1);
        }
    }
    std::mt19937 random(111);
    std::shuffle(out.begin(), out.end(), random);
    for (std::size_t i = 0; i < out.size(); i += 2) {
        out[i] = vngeo::d2::Segment(out[i].to, out[i].from);
    }
    return out;
}

double shapelySeconds(const std::vector<vngeo::d2::Segment> &segments)
{
    const std::string file = "/tmp/geoutilbench-" + std::to_string(segments.size()) + ".txt";
    {
        std::ofstream out(file);
        out.precision(17);
        for (const auto &s : segments) {
            out << s.from.x() << ' ' << s.from.y() << ' ' << s.to.x() << ' ' << s.to.y() << '\n';
        }
    }
    const std::string command =
        "/usr/bin/python3 -c \"import sys, time\nfrom shapely.geometry import MultiLineString\n"
        "from shapely.ops import polygonize, unary_union\n"
        "rows = [tuple(map(float, l.split())) for l in open(sys.argv[1])]\n"
        "t = time.perf_counter()\nfaces = list(polygonize(unary_union(MultiLineString([((a, b), (c, d)) "
        "for a, b, c, d in rows]))))\nprint(time.perf_counter() - t)\" " + file;
    FILE *pipe = popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%lf", &seconds) != 1) {
            seconds = -1;
        }
        pclose(pipe);
    }
    std::remove(file.c_str());
    return seconds;
}

void CreateIop(benchmark::State &state)
{
    const auto segments = plate(static_cast<std::size_t>(state.range(0)));
    std::size_t holes = 0;
    for (auto _ : state) {
        const auto iop = vngeo::d2::createInnerOuterPolygons(segments, nullptr, 1e-4);
        holes = iop ? iop->innerPolygons.size() : 0;
    }
    state.counters["holes"] = static_cast<double>(holes);
    state.counters["shapelySeconds"] = shapelySeconds(segments);
}
BENCHMARK(CreateIop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// zorv.geo.util as scripts call it, with its own registry of handles.
struct ScriptGeoUtil
{
    zorv::backend::ScriptReferencer referencer;
    zorv::backend::ScriptReferencer *active = &referencer;
    zorv::backend::CallProfile profile;
    zorv::backend::JsGeometryUtil util{&active, &profile};
};

// n segments (one line each, a point apart) as the script list that addSegmentsToScene takes.
QVariant segmentList(int first, int count)
{
    std::string text = "[";
    for (int i = first; i < first + count; ++i) {
        text += std::string(i > first ? "," : "") + R"({"type":"line","content":{"from":{"entries":[0,)" +
                std::to_string(i) + R"(]},"to":{"entries":[1,)" + std::to_string(i) + "]}}}";
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(text + "]")).toVariant();
}

QVariant emptyScene(zorv::backend::JsGeometryUtil &util)
{
    return util.createScene(QJsonDocument::fromJson(
        R"({"material":"","thickness":0,"identifier":"","comment":"","globalMaterial":""})").toVariant());
}

// One hundred (a thousand) calls, each adding ten segments to the scene the last call
// returned.
void AddSegmentsToGrowingScene(benchmark::State &state)
{
    ScriptGeoUtil script;
    auto &util = script.util;
    const QVariant list = segmentList(0, 10);
    const QVariant style = QVariantMap();
    for (auto _ : state) {
        QVariant scene = emptyScene(util);
        for (int call = 0; call < state.range(0); ++call) {
            scene = util.addSegmentsToScene(scene, list, style);
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(AddSegmentsToGrowingScene)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A script adding n segments one call at a time, each call handed the scene the last one
// returned, then reading the scene once. Every returned scene stays registered until the
// run ends, as in a script; they share their objects, so time and memory grow with n.
void SceneAppendsOnePerCall(benchmark::State &state)
{
    ScriptGeoUtil script;
    auto &util = script.util;
    const auto n = static_cast<int>(state.range(0));
    std::vector<QVariant> lists;
    lists.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        lists.push_back(segmentList(i, 1));
    }
    const QVariant style = QVariantMap();
    for (auto _ : state) {
        QVariant scene = emptyScene(util);
        for (const QVariant &list : lists) {
            scene = util.addSegmentsToScene(scene, list, style);
        }
        benchmark::DoNotOptimize(util.serializeScene(scene));
    }
}
BENCHMARK(SceneAppendsOnePerCall)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same n segments in one call, the same scene as the loop above gives, read once.
void SceneAppendsOneCall(benchmark::State &state)
{
    ScriptGeoUtil script;
    auto &util = script.util;
    const QVariant list = segmentList(0, static_cast<int>(state.range(0)));
    const QVariant style = QVariantMap();
    for (auto _ : state) {
        QVariant scene = util.addSegmentsToScene(emptyScene(util), list, style);
        benchmark::DoNotOptimize(util.serializeScene(scene));
    }
    state.SetLabel("compare|SceneAppendsOnePerCall|a scene of n segments from a script (program: n calls of "
                   "zorv.geo.util.addSegmentsToScene, one segment each, each handed the scene the last "
                   "returned; peer: one call with all n segments; both then serialise the scene)|n line segments");
}
BENCHMARK(SceneAppendsOneCall)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

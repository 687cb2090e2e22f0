// GEO text of scenes of flat parts: geoFileContent of seeded scenes of 10^4, 10^5 and 10^6
// segments (rectangular parts with a hole, two open lines and a bend line each, on a
// grid), beside dxfText of the same scenes in the same run. The sizes grow tenfold, so that
// the growth of the cost can be read off.

#include "vngeodxf/d2/dxf/dxfexport.hpp"
#include "vngeogeo/d2/geo/geocreation.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cmath>
#include <map>
#include <random>

namespace {

using namespace vngeo::d2;

Polygon rectangle(double x0, double y0, double x1, double y1)
{
    return Polygon(Path{Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1), Segment(x0, y1, x0, y0)});
}

// Parts of 11 segments each: outline and hole (8), an open line, an engraving, a bend line.
const Scene &partScene(std::int64_t segments)
{
    static std::map<std::int64_t, Scene> cache;
    auto [it, added] = cache.try_emplace(segments);
    if (added) {
        Scene &scene = it->second;
        scene.sceneData.material = "1.0038";
        scene.sceneData.thickness = 2;
        scene.sceneData.identifier = "BENCH";
        std::mt19937_64 random(static_cast<std::uint64_t>(segments));
        std::uniform_real_distribution<double> size(40, 90);
        const auto parts = segments / 11;
        const auto columns = static_cast<std::int64_t>(std::sqrt(static_cast<double>(parts))) + 1;
        scene::Style open;
        open.strokeColor = scene::Color::red;
        scene::Style engraving;
        engraving.strokeColor = scene::Color::engraving;
        scene::Style bend;
        bend.strokeColor = scene::Color::bendLineUp;
        scene::ObjectData bendData;
        bendData.bendAngle = 1.5707963267948966;
        bendData.innerRadius = 2;
        for (std::int64_t i = 0; i < parts; ++i) {
            const double x = 100.0 * static_cast<double>(i % columns);
            const double y = 100.0 * static_cast<double>(i / columns);
            const double w = size(random);
            const double h = size(random);
            InnerOuterPolygon part{rectangle(x, y, x + w, y + h), {}};
            part.innerPolygons.push_back(rectangle(x + 5, y + 5, x + 15, y + 15));
            scene.add(std::move(part));
            scene.add(Segment(x + 20, y + 10, x + w - 5, y + 10), open);
            scene.add(Segment(x + 20, y + 20, x + w - 5, y + h - 5), engraving);
            scene.add(Group{{Segment(x + w / 2, y, x + w / 2, y + h)}}, bend, bendData);
        }
    }
    return it->second;
}

void geoContent(benchmark::State &state)
{
    const Scene &scene = partScene(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = geoFileContent(scene).size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void dxfContent(benchmark::State &state)
{
    const Scene &scene = partScene(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = dxf::dxfText(scene).size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel("compare|GeoSave/geoFileContent/" + std::to_string(state.range(0)) +
                   "|GEO text of a scene (program: geoFileContent; peer: dxfText of the same scene)|seeded scene of parts "
                   "with a hole, open lines and a bend line each, segments");
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (const int n : {10000, 100000, 1000000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(geoContent)->Name("GeoSave/geoFileContent")->Apply(sizes);
BENCHMARK(dxfContent)->Name("GeoSave/dxfText")->Apply(sizes);

BENCHMARK_MAIN();

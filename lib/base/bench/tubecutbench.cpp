// The cutting layers of an unrolled tube with n round cut-outs across the seam: each
// shows up as a notch on both borders, so the drawing chains, fills, merges and pairs 2n
// notches (plus n holes away from the seam). Beside it, as the floor of any such pass,
// rebuilding the outline polygon from the same segments with its bounding box.

#include "cam/tubecuttinglayers.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Segment;

constexpr double pitch = 20;
constexpr double circumference = 60;
constexpr double notchRadius = 4;

const zorv::cam::TwoDimRepresentation &outlineWithCutOuts(int count)
{
    static std::map<int, zorv::cam::TwoDimRepresentation> cache;
    auto [it, added] = cache.try_emplace(count);
    if (!added) {
        return it->second;
    }
    const double length = pitch * (count + 1);
    std::vector<Segment> outline;
    // Along the lower border with a notch at every pitch, up the right end, back along the
    // upper border with the mirrored notches, down the left end.
    double x = 0;
    for (int i = 1; i <= count; ++i) {
        const double c = pitch * i;
        outline.emplace_back(x, 0, c - notchRadius, 0);
        outline.emplace_back(Point2d{c - notchRadius, 0}, Point2d{c + notchRadius, 0}, Point2d{c, 0},
                             Segment::Type::arcCw);
        x = c + notchRadius;
    }
    outline.emplace_back(x, 0, length, 0);
    outline.emplace_back(length, 0, length, circumference);
    x = length;
    for (int i = count; i >= 1; --i) {
        const double c = pitch * i;
        outline.emplace_back(x, circumference, c + notchRadius, circumference);
        outline.emplace_back(Point2d{c + notchRadius, circumference}, Point2d{c - notchRadius, circumference},
                             Point2d{c, circumference}, Segment::Type::arcCw);
        x = c - notchRadius;
    }
    outline.emplace_back(x, circumference, 0, circumference);
    outline.emplace_back(0, circumference, 0, 0);

    vngeo::d2::InnerOuterPolygon flat;
    flat.outerPolygon = vngeo::d2::Polygon(std::move(outline));
    for (int i = 1; i <= count; ++i) {
        const double c = pitch * i;
        const double y = circumference / 2;
        flat.innerPolygons.push_back(vngeo::d2::Polygon(std::vector<Segment>{
            Segment(Point2d{c + 3, y}, Point2d{c - 3, y}, Point2d{c, y}, Segment::Type::arcCw),
            Segment(Point2d{c - 3, y}, Point2d{c + 3, y}, Point2d{c, y}, Segment::Type::arcCw)}));
    }
    it->second.innerOuterPolygons.push_back(std::move(flat));
    return it->second;
}

void BM_CuttingLayers(benchmark::State &state)
{
    const auto &representation = outlineWithCutOuts(static_cast<int>(state.range(0)));
    std::size_t paths = 0;
    for (auto _ : state) {
        const auto layered = zorv::cam::tubeCutting::cuttingLayers(representation);
        paths = layered ? layered->layeredPaths.size() : 0;
        benchmark::DoNotOptimize(layered);
    }
    state.SetLabel(std::to_string(paths) + " paths");
}
BENCHMARK(BM_CuttingLayers)->Arg(10)->Arg(50)->Arg(200)->ArgName("cutOuts")->Unit(benchmark::kMicrosecond);

void BM_OutlineRebuild(benchmark::State &state)
{
    const auto &representation = outlineWithCutOuts(static_cast<int>(state.range(0)));
    const auto &segments = representation.innerOuterPolygons.front().outerPolygon.path;
    for (auto _ : state) {
        vngeo::d2::Polygon polygon{std::vector<Segment>(segments)};
        benchmark::DoNotOptimize(polygon.boundingBox());
    }
}
BENCHMARK(BM_OutlineRebuild)->Arg(10)->Arg(50)->Arg(200)->ArgName("cutOuts")->Unit(benchmark::kMicrosecond);

} // namespace

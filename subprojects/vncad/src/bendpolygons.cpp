// Flat outlines of flanges and the outlines of the features on them.

#include "unfolding.hpp"

#include <d3/brep.hpp>
#include <d3/d3tod2.hpp>

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace vncad::bendgraph {

using vngeo::d2::Area;
using vngeo::d3::Brep;
using vngeo::d3::LoopUseDescriptor;
using vngeo::d3::graph::FaceGraph;

namespace detail {
void unite(Area &accumulator, Area &&region);
} // namespace detail

Area flangeArea(vngraph::Vertex s, const FaceGraph &graph, const Part &part, const std::optional<Frame> &frame)
{
    const auto &faceUses = graph[s].upwardFaces;
    if (faceUses.empty()) {
        return {};
    }
    const Brep &brep = *part.brep();
    const Frame f = frame ? *frame : vncad::detail::faceUseFrame(*graph.brep(), faceUses.front());
    const Sheet *sheet = part.hasSheet() ? &part.sheet() : nullptr;

    std::vector<LoopUseDescriptor> pocketLoops;
    for (const Feature &feature : part.features()) {
        if (const auto *pocket = std::get_if<Pocket>(&feature)) {
            pocketLoops.insert(pocketLoops.end(), pocket->rimLoopUses.begin(), pocket->rimLoopUses.end());
        }
    }
    std::sort(pocketLoops.begin(), pocketLoops.end());

    Area result;
    for (const FaceUseDescriptor use : faceUses) {
        vnstd::vector<LoopUseDescriptor> holes;
        if (sheet) {
            auto inner = sheet->brep->innerLoopUses(use);
            std::sort(inner.begin(), inner.end());
            std::set_difference(inner.begin(), inner.end(), pocketLoops.begin(), pocketLoops.end(),
                                std::back_inserter(holes));
        }
        detail::unite(result, vngeo::transformation::faceUseArea(brep, use, f, true, holes));
    }
    return result;
}

std::vector<ProjectedFeature> createFlangeFeatures(const Part &part, vngraph::Vertex s, bool useUpperSurface)
{
    std::vector<ProjectedFeature> result;
    const Sheet &sheet = part.sheet();
    const FaceGraph &graph = useUpperSurface ? sheet.surfaceGraph : sheet.lowerSurfaceGraph;
    const auto &faceUses = graph[s].upwardFaces;
    if (faceUses.empty()) {
        return result;
    }
    const Frame f = vncad::detail::faceUseFrame(*graph.brep(), faceUses.front());
    const int side = useUpperSurface ? 1 : 0;
    const auto segmentsOf = [&](const Brep &brep, LoopUseDescriptor loop, vnstd::vector<vngeo::d2::Segment> &segments) {
        const auto polygon = vngeo::transformation::createPolygon(nullptr, brep, loop, f, vngeo::transformation::noStartEdge,
                                                                  1e-4, 1e-4);
        segments.insert(segments.end(), polygon.path.begin(), polygon.path.end());
    };
    for (std::uint32_t i = 0; i < part.featureCount(); ++i) {
        std::visit(
            [&](const auto &feature) {
                using T = std::decay_t<decltype(feature)>;
                if constexpr (std::is_same_v<T, Pocket>) {
                    if (feature.vertex == s && feature.upperSurfaceGraphFlag == side) {
                        ProjectedFeature projected{static_cast<std::int32_t>(i), {}};
                        for (const LoopUseDescriptor loop : feature.rimLoopUses) {
                            segmentsOf(*part.brep(), loop, projected.segments);
                        }
                        result.push_back(std::move(projected));
                    }
                }
            },
            part.feature(i));
    }
    return result;
}

} // namespace vncad::bendgraph

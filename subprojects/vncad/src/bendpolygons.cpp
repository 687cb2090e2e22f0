// Flat outlines of flanges and the outlines of the features on them.

#include "vncad/unfolding.hpp"

#include "featuretests.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo3d/d3/d3tod2.hpp"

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

namespace {

vngeo::d2::Polygon loopPolygon(const Brep &brep, LoopUseDescriptor loop, const Frame &frame)
{
    return vngeo::transformation::createPolygon(nullptr, brep, loop, frame, vngeo::transformation::noStartEdge, 1e-4, 1e-4);
}

// The side of the sheet whose surface graph holds vertex s as `graph` does: 1 upper, 0
// lower. The graph is one of the sheet's own, or a copy of one.
int sideOfGraph(const Sheet &sheet, const FaceGraph &graph, vngraph::Vertex s)
{
    if (&graph == &sheet.surfaceGraph) {
        return 1;
    }
    if (&graph == &sheet.lowerSurfaceGraph) {
        return 0;
    }
    return sheet.surfaceGraph.findNode(graph[s].upwardFaces.front()) == s ? 1 : 0;
}

// The vertex of the surface graph of `side` on which the feature lies: its own vertex on
// its own side, the opposite vertex across the sheet on the other.
std::optional<vngraph::Vertex> vertexOnSide(const Sheet &sheet, const Protrusion &feature, int side)
{
    if (feature.upperSurfaceGraphFlag == side) {
        return feature.vertex;
    }
    return feature.upperSurfaceGraphFlag == 1 ? sheet.oppositeVertex(feature.vertex)
                                              : sheet.oppositeVertexFromLower(feature.vertex);
}

// The material a countersink takes from the sheet face it opens in: its rim with the
// circle of the cone's lower edge cut out. Empty when the countersink has no measures.
Area countersinkRing(const Countersinking &countersinking, const Sheet &sheet, const Frame &frame)
{
    const auto dimensions = countersinkDimensions(countersinking, sheet);
    if (!dimensions) {
        return {};
    }
    vngeo::d2::Polygon rim = loopPolygon(*sheet.brep, dimensions->boundaryLoop, frame);
    if (rim.path.empty()) {
        return {};
    }
    const vngeo::Point2d c = rim.path.front().center;
    const vngeo::Point2d start{c.x() + dimensions->radius, c.y()};
    vngeo::d2::Polygon circle(vngeo::d2::Path{vngeo::d2::Segment(start, start, c, vngeo::d2::Segment::Type::arcCw)});
    vngeo::d2::InnerOuterPolygon ring{std::move(rim), {}};
    ring.innerPolygons.push_back(std::move(circle));
    return vngeo::d2::createArea(ring);
}

} // namespace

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
    if (sheet) {
        // A countersink on either side of this flange; one of the other side is found
        // through its opposite vertex, as the two surface graphs number their vertices
        // apart.
        const int side = sideOfGraph(*sheet, graph, s);
        for (const Feature &feature : part.features()) {
            const auto *countersinking = std::get_if<Countersinking>(&feature);
            if (countersinking && vertexOnSide(*sheet, *countersinking, side) == s) {
                detail::unite(result, countersinkRing(*countersinking, *sheet, f));
            }
        }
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
        const auto polygon = loopPolygon(brep, loop, f);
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
                } else if constexpr (std::is_same_v<T, Countersinking>) {
                    if (feature.vertex == s && feature.upperSurfaceGraphFlag == side) {
                        ProjectedFeature projected{static_cast<std::int32_t>(i), {}};
                        if (const auto loop = featureBoundaryLoop(feature, sheet)) {
                            segmentsOf(*sheet.brep, *loop, projected.segments);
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

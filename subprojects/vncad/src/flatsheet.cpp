#include "flatsheet.hpp"

#include "vncad/bend.hpp"
#include "featuretests.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeo3d/d3/solid.hpp"

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace vncad::bendgraph {

namespace {

using Placement = vngeo::d3::Solid::Placement;

// Contour tolerances of the outline: shortest piece, chord and merge distance.
constexpr double outlineMinLength = 0.1;
constexpr double outlineChordTolerance = 0.01;
constexpr double outlineMergeTolerance = 0.01;
// Tolerances of projected loops.
constexpr double loopTolerance = 1e-4;
// Countersinks steeper than this become cones down to their apex, others frusta.
constexpr double coneSlopeLimit = 0.5;

Placement placementAt(double x, double y, double z, bool downwards)
{
    Placement p;
    p.origin = vngeo::Vector<double, 3>(x, y, z);
    if (downwards) {
        // x, -y: the third axis points along -z.
        p.unitaryMatrix(1, 1) = -1;
        p.unitaryMatrix(2, 2) = -1;
    }
    return p;
}

class FeatureCutter
{
public:
    FeatureCutter(const BendGraph &graph, const FlatLayout &layout, int sheetSide)
        : data(graph[boost::graph_bundle])
        , layout(layout)
        , side(sheetSide)
        , sheet(data.part->sheet())
        , thickness(sheet.thickness)
    {
        if (!data.vertexOfSurfaceVertex || !data.surfaceVerticesOfVertex) {
            throw Exception("Bend graph without its surface vertices");
        }
    }

    // The solid that the feature cuts away; none for a feature that cuts nothing.
    std::optional<vngeo::d3::Solid> tool(const Feature &feature) const
    {
        return std::visit(
            [&](const auto &f) -> std::optional<vngeo::d3::Solid> {
                using T = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<T, Pocket>) {
                    return pocketTool(f);
                } else if constexpr (std::is_same_v<T, Countersinking>) {
                    return countersinkTool(f);
                } else {
                    return std::nullopt;
                }
            },
            feature);
    }

private:
    const vngeo::d3::graph::FaceGraph &surface(bool upper) const
    {
        return upper ? sheet.surfaceGraph : sheet.lowerSurfaceGraph;
    }

    // The flange of the feature: its surface vertex, taken to the unfolded side when it
    // lies on the other one, then mapped to its flange.
    Vertex flangeOf(const Protrusion &feature) const
    {
        Vertex vertex = feature.vertex;
        if (onOtherSide(feature)) {
            const auto opposite =
                vncad::detail::oppositeVertex(vertex, surface(feature.upperSurfaceGraphFlag != 0), surface(side != 0),
                                              *sheet.surfaceRelations, sheet.faceDistances, thickness);
            if (!opposite) {
                throw Exception("Feature without a flange on the unfolded side");
            }
            vertex = *opposite;
        }
        return data.vertexOfSurfaceVertex->at(vertex);
    }

    bool onOtherSide(const Protrusion &feature) const { return (feature.upperSurfaceGraphFlag != 0) != (side != 0); }

    // The loops in the flat pattern: projected into the flange's own 3-D frame (that of
    // the first face use of its surface vertex), then placed. The flange's plane is
    // parallel to both sides of the sheet there, so the frame serves features of either.
    vngeo::d2::Area placedLoops(Vertex flange, const std::vector<vngeo::d3::LoopUseDescriptor> &loops) const
    {
        const Vertex surfaceVertex = data.surfaceVerticesOfVertex->at(flange).at(0);
        const auto &node = surface(side != 0)[surfaceVertex];
        const auto frame = vncad::detail::faceUseFrame(*sheet.brep, node.upwardFaces.at(0));
        std::vector<vngeo::d2::InnerOuterPolygon> regions;
        for (const auto loop : loops) {
            vngeo::d2::InnerOuterPolygon region;
            region.outerPolygon = vngeo::transformation::createPolygon(
                nullptr, *sheet.brep, loop, frame, vngeo::transformation::noStartEdge, loopTolerance, loopTolerance);
            regions.push_back(std::move(region));
        }
        vngeo::d2::Area area = vngeo::d2::createArea(regions);
        area.transform(layout.flangePlacements.at(flange));
        return area;
    }

    vngeo::d3::Solid pocketTool(const Pocket &pocket) const
    {
        const vngeo::d2::Area outline = placedLoops(flangeOf(pocket), pocket.rimLoopUses);
        const double depth = pocket.depth;
        const double bottom = onOtherSide(pocket) ? -(thickness + depth) : -depth;
        return vngeo::d3::Solid(outline, vngeo::Vector<double, 3>(0, 0, 2 * depth), placementAt(0, 0, bottom, false));
    }

    vngeo::d3::Solid countersinkTool(const Countersinking &sink) const
    {
        const auto dims = countersinkDimensions(sink, sheet);
        if (!dims) {
            throw Exception("Countersinking without dimensions");
        }
        const auto box = placedLoops(flangeOf(sink), {dims->boundaryLoop}).tightBoundingBox();
        const double cx = (box.lower.x() + box.upper.x()) / 2;
        const double cy = (box.lower.y() + box.upper.y()) / 2;
        const auto rim = sheet.brep->loopUseEdgeUses(dims->boundaryLoop);
        if (rim.empty()) {
            throw Exception("Countersinking without a rim");
        }
        const double rt = sheet.brep->edgeCircleRadius(sheet.brep->edge(rim.front()));
        const double rb = dims->radius;
        const double h = dims->depth;
        const double slope = (rt - rb) / h;
        // The radius rt lies on the sheet surface, rb at depth h; the cutter reaches one
        // depth h beyond the surface and ends at its apex or at depth 2 h.
        const double height = slope > coneSlopeLimit ? h + rt / slope : 3 * h;
        const double endRadius = slope > coneSlopeLimit ? 0 : 2 * rb - rt;
        const bool other = onOtherSide(sink);
        return vngeo::d3::Solid(vngeo::d3::Solid::cone, placementAt(cx, cy, other ? -(h + thickness) : h, !other), height,
                                2 * rt - rb, endRadius);
    }

    const BendGraphData &data;
    const FlatLayout &layout;
    int side;
    const Sheet &sheet;
    double thickness;
};

} // namespace

std::shared_ptr<const vngeo::d3::Brep> flatSheetBrep(const BendGraph &graph, const FlatLayout &layout, int sheetSide,
                                                     const std::vector<int> &featureIndices)
{
    const auto regions =
        vngeo::d2::innerOuterPolygons(layout.outline, outlineMinLength, outlineChordTolerance, outlineMergeTolerance);
    const vngeo::d2::InnerOuterPolygon *largest = nullptr;
    for (const auto &region : regions) {
        if (!largest || std::abs(region.outerPolygon.signedArea()) > std::abs(largest->outerPolygon.signedArea())) {
            largest = &region;
        }
    }
    if (!largest) {
        return nullptr;
    }
    vngeo::d3::Solid solid(*largest, Placement(), thickness(graph));
    const Part &part = *graph[boost::graph_bundle].part;
    // Every feature only takes material away, so all are cut in one operation.
    const FeatureCutter cutter(graph, layout, sheetSide);
    std::vector<vngeo::d3::Solid> tools;
    for (const int index : featureIndices) {
        if (auto tool = cutter.tool(part.feature(static_cast<std::uint32_t>(index)))) {
            tools.push_back(std::move(*tool));
        }
    }
    vngeo::d3::Solid::subtractAll(solid, tools);
    return vngeo::d3::Solid::toBrep(solid);
}

std::shared_ptr<const vngeo::d3::Brep> flatSheetBrep(const BendGraph &graph, int sheetSide,
                                                     const std::vector<int> &featureIndices)
{
    FlatPatternPlacement placement(graph);
    auto outline = unfoldedArea(graph, placement);
    if (!outline) {
        return nullptr;
    }
    return flatSheetBrep(graph, FlatLayout{std::move(*outline), std::move(placement.flangePlacements)}, sheetSide,
                         featureIndices);
}

} // namespace vncad::bendgraph

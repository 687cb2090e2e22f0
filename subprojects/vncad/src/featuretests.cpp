#include "featuretests.hpp"

#include "vncad/bend.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::graph::FaceGraph;

namespace {

// A face counts as perpendicular to the base, or facing along its normal, by its plain
// dot product with the base normal against this bound.
constexpr double facingTolerance = 1e-5;
// Hole walls of one countersink have equal radii within this.
constexpr double holeRadiusTolerance = 1e-6;
// A circle is centred on the axis when its centre lies within this squared distance.
constexpr double axisCentreSquaredTolerance = 1e-8;
// A line is taken as nearly along the axis below this squared norm of tangent x axis ...
constexpr double nearlyAlongAxisTolerance = 1e-5;
// ... and then lies on the axis within this squared distance.
constexpr double onAxisSquaredTolerance = 1e-4;
// A line that crosses the axis direction meets the axis within this distance.
constexpr double axisLineDistanceTolerance = 1e-4;

bool contains(const FaceUses &sorted, FaceUseDescriptor use)
{
    return std::binary_search(sorted.begin(), sorted.end(), use);
}

bool containsEdge(const Edges &sorted, EdgeDescriptor edge)
{
    return std::binary_search(sorted.begin(), sorted.end(), edge);
}

void sortUnique(Edges &edges)
{
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

// The edges of the outer loop use and of every inner loop use.
void appendFaceUseEdges(const Brep &brep, Edges &edges, FaceUseDescriptor use)
{
    detail::appendLoopEdges(brep, edges, brep.outerLoopUse(use));
    for (const LoopUseDescriptor l : brep.innerLoopUses(use)) {
        detail::appendLoopEdges(brep, edges, l);
    }
}

bool loopWithin(const Brep &brep, LoopUseDescriptor loopUse, const Edges &sortedEdges)
{
    // Both uses of a loop run along the same edges: the loop's stored list serves, uncopied.
    const auto &uses = brep.loopEdgeUses(loopUse / 2);
    return std::all_of(uses.begin(), uses.end(), [&](auto e) { return containsEdge(sortedEdges, brep.edge(e)); });
}

// The face uses of the other ends of the vertex's out-edges, in stored order.
FaceUses neighbourBlocks(const FaceGraph &graph, vngraph::Vertex v)
{
    FaceUses uses;
    for (const vngraph::Edge &e : graph.outEdges(v)) {
        const auto &block = graph[FaceGraph::target(e)].upwardFaces;
        uses.insert(uses.end(), block.begin(), block.end());
    }
    return uses;
}

// The edges of the stored edge-use list of the face use's outer loop, in stored order.
template <typename Visit>
void forOuterLoopEdges(const Brep &brep, FaceUseDescriptor use, Visit visit)
{
    for (const auto e : brep.loopEdgeUses(brep.outerLoopOfFaceUse(use))) {
        visit(brep.edge(e));
    }
}

} // namespace

// ---- boundary loops and countersink dimensions

namespace detail {

FaceUses attachmentFaceUses(const Protrusion &feature, const Sheet &sheet)
{
    const FaceGraph &graph = feature.upperSurfaceGraphFlag != 0 ? sheet.surfaceGraph : sheet.lowerSurfaceGraph;
    if (feature.vertex >= graph.vertexCount()) {
        return {};
    }
    FaceUses uses = graph[feature.vertex].upwardFaces;
    std::sort(uses.begin(), uses.end());
    return uses;
}

std::optional<vngraph::Vertex> baseVertex(const FaceGraph &graph, const FaceUses &sheetFaceUses)
{
    for (const vngraph::Vertex v : graph.vertices()) {
        const auto &block = graph[v].upwardFaces;
        if (std::any_of(block.begin(), block.end(), [&](FaceUseDescriptor u) { return contains(sheetFaceUses, u); })) {
            return v;
        }
    }
    return std::nullopt;
}

void appendLoopEdges(const Brep &brep, Edges &edges, LoopUseDescriptor loopUse)
{
    for (const auto e : brep.loopUseEdgeUses(loopUse)) {
        edges.push_back(brep.edge(e));
    }
}

LoopUses boundaryLoopUses(const FaceGraph &graph, const FaceUses &sheetFaceUses, const Brep &brep)
{
    Edges featureEdges;
    for (const vngraph::Vertex v : graph.vertices()) {
        for (const FaceUseDescriptor u : graph[v].upwardFaces) {
            if (!contains(sheetFaceUses, u)) {
                appendFaceUseEdges(brep, featureEdges, u);
            }
        }
    }
    sortUnique(featureEdges);
    // A loop of a sheet face use has only sheet edges, so it lies in the edges the feature
    // and the sheet faces share exactly when it lies in the feature's edges.
    LoopUses loops;
    for (const FaceUseDescriptor s : sheetFaceUses) {
        if (loopWithin(brep, brep.outerLoopUse(s), featureEdges)) {
            loops.push_back(brep.outerLoopUse(s));
        }
        for (const LoopUseDescriptor l : brep.innerLoopUses(s)) {
            if (loopWithin(brep, l, featureEdges)) {
                loops.push_back(l);
            }
        }
    }
    return loops;
}

LoopUses pocketRim(const Protrusion &protrusion, const Sheet &sheet)
{
    return featureBoundaryLoops(protrusion, sheet);
}

} // namespace detail

LoopUses featureBoundaryLoops(const Protrusion &feature, const Sheet &sheet)
{
    if (!sheet.brep) {
        return {};
    }
    return detail::boundaryLoopUses(feature.protrusionGraph, detail::attachmentFaceUses(feature, sheet), *sheet.brep);
}

std::optional<LoopUseDescriptor> featureBoundaryLoop(const Protrusion &feature, const Sheet &sheet)
{
    const LoopUses loops = featureBoundaryLoops(feature, sheet);
    if (loops.empty()) {
        return std::nullopt;
    }
    return loops.front();
}

std::optional<CountersinkDimensions> countersinkDimensions(const Protrusion &countersinking, const Sheet &sheet)
{
    const auto rim = featureBoundaryLoop(countersinking, sheet);
    if (!rim) {
        return std::nullopt;
    }
    const Brep &brep = *sheet.brep;
    Edges rimEdges;
    detail::appendLoopEdges(brep, rimEdges, *rim);
    std::sort(rimEdges.begin(), rimEdges.end());
    const FaceUses sheetFaceUses = detail::attachmentFaceUses(countersinking, sheet);
    const auto base = detail::baseVertex(countersinking.protrusionGraph, sheetFaceUses);
    if (!base) {
        return std::nullopt;
    }
    // The circular edges of the cone away from the rim; the lowest edge index decides.
    std::optional<EdgeDescriptor> lowest;
    for (const FaceUseDescriptor w : neighbourBlocks(countersinking.protrusionGraph, *base)) {
        forOuterLoopEdges(brep, w, [&](EdgeDescriptor e) {
            if (brep.isCircularEdge(e) && !containsEdge(rimEdges, e) && (!lowest || e < *lowest)) {
                lowest = e;
            }
        });
    }
    if (!lowest) {
        return std::nullopt;
    }
    const vngeo::Point<double, 3> centre = brep.edgeCircleCenter(*lowest);
    const vngeo::Point<double, 3> onFace = brep.closestFacePoint(centre, Brep::face(sheetFaceUses.front()));
    return CountersinkDimensions{*rim, brep.edgeCircleRadius(*lowest), vngeo::distance(onFace, centre)};
}

// ---- pocket walls and partners

namespace detail {

bool isParallelStraightEdge(const Brep &brep, const Vector3 &direction, EdgeDescriptor edge)
{
    return brep.isStraightEdge(edge) && isParallel(brep.edgeTangent(edge, 0.5), direction);
}

bool isPocketWall(const PocketWallContext &context, FaceUseDescriptor wall)
{
    Edges edges;
    appendLoopEdges(context.brep, edges, context.brep.outerLoopUse(wall));
    sortUnique(edges);
    return std::all_of(edges.begin(), edges.end(), [&](EdgeDescriptor e) {
        return containsEdge(context.rimAndBottomEdges, e) || isParallelStraightEdge(context.brep, context.baseNormal, e);
    });
}

FaceUses protrusionPartnerFaceUses(const FaceGraph &graph, const FaceUses &sortedSet)
{
    const FaceUses all = graphFaceUses(graph);
    FaceUses remaining;
    std::set_difference(all.begin(), all.end(), sortedSet.begin(), sortedSet.end(), std::back_inserter(remaining));
    return remaining;
}

// ---- countersink recognition

bool isRisingFaceUse(const Brep &brep, const Vector3 &baseNormal, FaceUseDescriptor use)
{
    const Vector3 n = orientedFaceNormal(brep, use, 0.5, 0.5);
    return !isParallel(n, baseNormal) && vngeo::dot(n, baseNormal) > facingTolerance;
}

bool isAllowedCountersinkFaceUse(const Brep &brep, const FaceUses &sheetFaceUses, const FaceUses &coneFaceUses,
                                 const Vector3 &baseNormal, FaceUseDescriptor use)
{
    if (std::find(sheetFaceUses.begin(), sheetFaceUses.end(), use) != sheetFaceUses.end()
        || std::find(coneFaceUses.begin(), coneFaceUses.end(), use) != coneFaceUses.end()) {
        return true;
    }
    const Vector3 n = orientedFaceNormal(brep, use, 0.5, 0.5);
    return !isParallel(n, baseNormal) && vngeo::dot(n, baseNormal) < facingTolerance;
}

bool cylinderRadiusMatches(const Brep &brep, const Vector3 &direction, double radius, FaceUseDescriptor use)
{
    bool wall = false;
    bool matches = true;
    forOuterLoopEdges(brep, use, [&](EdgeDescriptor e) {
        wall = wall || isParallelStraightEdge(brep, direction, e);
        if (brep.isCircularEdge(e) && !(std::abs(brep.edgeCircleRadius(e) - radius) < holeRadiusTolerance)) {
            matches = false;
        }
    });
    return !wall || matches;
}

bool isAxisEdge(const Brep &brep, const AxisLine &axis, EdgeDescriptor edge)
{
    const Vector3 &d = axis.direction;
    const double dd = vngeo::dot(d, d);
    const auto footOnAxis = [&](const Point3 &p) { return axis.origin + d * (vngeo::dot(p - axis.origin, d) / dd); };
    if (brep.isCircularEdge(edge)) {
        const Point3 c = brep.edgeCircleCenter(edge);
        return vngeo::squaredDistance(footOnAxis(c), c) < axisCentreSquaredTolerance;
    }
    const Vector3 t = brep.edgeTangent(edge, 0.5);
    if (isParallel(t, d)) {
        return true;
    }
    const Point3 q = brep.edgePoint(edge, 0);
    const Vector3 n = vngeo::cross(t, d);
    const double nn = vngeo::dot(n, n);
    if (nn < nearlyAlongAxisTolerance) {
        return vngeo::squaredDistance(footOnAxis(q), q) < onAxisSquaredTolerance;
    }
    // The distance between the edge's line and the axis: zero for the seam of a cone.
    return std::abs(vngeo::dot(q - axis.origin, n)) / std::sqrt(nn) < axisLineDistanceTolerance;
}

bool allEdgesAroundAxis(const FaceGraph &graph, const Brep &brep, const AxisLine &axis, const FaceUses &sheetFaceUses)
{
    Edges edges;
    for (const vngraph::Vertex v : graph.vertices()) {
        for (const FaceUseDescriptor u : graph[v].upwardFaces) {
            if (!contains(sheetFaceUses, u)) {
                forOuterLoopEdges(brep, u, [&](EdgeDescriptor e) { edges.push_back(e); });
            }
        }
    }
    sortUnique(edges);
    return std::all_of(edges.begin(), edges.end(), [&](EdgeDescriptor e) { return isAxisEdge(brep, axis, e); });
}

bool isCountersinking(const Protrusion &protrusion, const Brep &brep, const FaceUses &flangeFaceUses)
{
    const FaceGraph &graph = protrusion.protrusionGraph;
    const auto base = baseVertex(graph, flangeFaceUses);
    if (!base || graph[*base].upwardFaces.empty() || flangeFaceUses.empty()) {
        return false;
    }
    const Vector3 baseNormal = orientedFaceNormal(brep, graph[*base].upwardFaces.front(), 0.5, 0.5);

    // The cone: every neighbour of the base rises towards the sheet face.
    FaceUses cone = neighbourBlocks(graph, *base);
    if (!std::all_of(cone.begin(), cone.end(), [&](FaceUseDescriptor u) { return isRisingFaceUse(brep, baseNormal, u); })) {
        return false;
    }

    // The axis through the centre of a circular edge of the cone, along the base normal.
    if (graph.degree(*base) == 0) {
        return false;
    }
    const vngraph::Vertex w = FaceGraph::target(*graph.outEdges(*base).begin());
    std::optional<vngraph::Edge> onward;
    for (const vngraph::Edge &e : graph.outEdges(w)) {
        if (FaceGraph::target(e) != w) {
            onward = e;
            break;
        }
    }
    if (!onward) {
        return false;
    }
    const auto &crossing = graph[*onward].boundaryEUsFrom;
    if (crossing.empty() || !brep.isCircularEdge(brep.edge(crossing.front()))) {
        return false;
    }
    const AxisLine axis{brep.edgeCircleCenter(brep.edge(crossing.front())), baseNormal};
    if (!allEdgesAroundAxis(graph, brep, axis, flangeFaceUses)) {
        return false;
    }

    // The hole: every wall has the smallest radius of the protrusion's circles.
    const FaceUses own = protrusionPartnerFaceUses(graph, flangeFaceUses);
    if (own.empty()) {
        return false;
    }
    double radius = std::numeric_limits<double>::infinity();
    for (const FaceUseDescriptor u : own) {
        forOuterLoopEdges(brep, u, [&](EdgeDescriptor e) {
            if (brep.isCircularEdge(e)) {
                radius = std::min(radius, brep.edgeCircleRadius(e));
            }
        });
    }
    if (radius == std::numeric_limits<double>::infinity()) {
        return false;
    }
    const Vector3 sheetNormal = orientedFaceNormal(brep, flangeFaceUses.front(), 0.5, 0.5);
    if (!std::all_of(own.begin(), own.end(),
                     [&](FaceUseDescriptor u) { return cylinderRadiusMatches(brep, sheetNormal, radius, u); })) {
        return false;
    }

    // Nothing but the sheet faces and the cone faces along the normal.
    std::sort(cone.begin(), cone.end());
    for (const vngraph::Vertex v : graph.vertices()) {
        for (const FaceUseDescriptor u : graph[v].upwardFaces) {
            if (!isAllowedCountersinkFaceUse(brep, flangeFaceUses, cone, baseNormal, u)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace detail

} // namespace vncad

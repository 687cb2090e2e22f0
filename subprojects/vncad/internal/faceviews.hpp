#pragma once

// Views of face graphs: the edge predicate that tells hole-boundary attachments from
// outer-loop ones, and the cyclic core of a face graph.

#include "vncad/sheet.hpp"

#include "vnstd/vngraphviews.hpp"

#include <memory>

namespace vncad::detail {

using FaceGraphList = vngeo::d3::graph::FaceGraph::AdjacencyList;

// The edge use does not lie on the outer loop use of its face use (it runs along a hole).
[[nodiscard]] bool isOnInnerLoop(vngeo::d3::EdgeUseDescriptor use, const vngeo::d3::Brep &brep);

// Edge predicate of face-graph views. Not inverted: passes an edge whose first or second
// bend-line list lies entirely on hole boundaries (an empty list counts as such), that is
// two faces attached through a hole. Inverted: passes exactly the other edges, those whose
// both sides touch an outer loop (the "both outer" filter).
struct InnerLoopEdgeFilter
{
    bool inverted = false;
    const vngeo::d3::graph::FaceGraph *graph = nullptr;
    std::shared_ptr<const vngeo::d3::Brep> brep;

    bool operator()(const vngraph::Edge &edge) const;
};

using FaceGraphView = vngraph::detail::GraphWrapper<FaceGraphList>;
using FilteredFaceGraphView =
    vngraph::detail::GraphWrapper<FaceGraphList, InnerLoopEdgeFilter, vngraph::detail::CastWrapper<vngraph::Vertex>>;

// A view of the graph (which must outlive it) through both predicates.
[[nodiscard]] std::unique_ptr<FilteredFaceGraphView> filterFaceGraph(const vngeo::d3::graph::FaceGraph &graph,
                                                                     InnerLoopEdgeFilter edges,
                                                                     vngraph::IncludeOrExcludeFilter<vngraph::Vertex> vertices);

// Hides vertices of degree below 2 until none is left.
[[nodiscard]] FaceGraphView pruneToTwoCore(FaceGraphView view);
// The edges that lie on a cycle, with their ends: the 2-core without its bridges (parallel
// edges count as one). Shows no vertex when the graph has no cycle.
[[nodiscard]] FaceGraphView cyclicCore(const vngeo::d3::graph::FaceGraph &graph);

} // namespace vncad::detail

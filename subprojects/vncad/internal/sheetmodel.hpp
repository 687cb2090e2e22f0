#pragma once

// From a detected sheet to the feature list of a part: the sheet itself (its surface
// graphs reduced to the flat sheet), then the formed features found in it. The two
// classification passes refine protrusions into pockets and countersinkings; they change
// the list in place and keep the positions of the other features (the feature index is
// stored and referred to by position).

#include "vncad/part.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vncad {

using FeatureList = std::vector<Feature>;

// The protrusions found on one surface graph, in the order found, and that graph without
// the nodes the protrusions took.
struct SurfaceProtrusions
{
    std::vector<Protrusion> protrusions;
    vngeo::d3::graph::FaceGraph reducedGraph;
};

// A face graph without some of its nodes, and per old node its new vertex (all bits set
// for a removed node).
struct ReducedFaceGraph
{
    vngeo::d3::graph::FaceGraph graph;
    std::vector<vngraph::Vertex> vertexMap;
};

// The feature list of the sheet (consumed): the completed sheet first, then protrusions
// and beadings, refined by classifyPockets and classifyCountersinkings. Empty when the
// two reduced surfaces do not match.
[[nodiscard]] FeatureList createSheetModel(Sheet sheet);

// The protrusions reached through the holes of the surface graph's faces, regions of the
// outermost level first, and the graph without the sheet nodes the protrusions took.
// `relations`: the working relations (with the bend zones); `upperSurfaceGraphFlag`: 1
// for the upper surface graph, 0 for the lower one. std::out_of_range ("Unable to find
// key in unordered_map.") for a scanned node with a hole whose side is unknown.
[[nodiscard]] SurfaceProtrusions findSurfaceProtrusions(const vngeo::d3::graph::FaceGraph &graph,
                                                        const SurfaceRelations &relations, const Sheet &sheet,
                                                        std::int32_t upperSurfaceGraphFlag);

// The kept nodes in ascending order, each with the edges to kept nodes (an edge takes the
// block of the first edge between its two ends). `nodes` need not be sorted.
[[nodiscard]] ReducedFaceGraph removeFaceGraphNodes(const vngeo::d3::graph::FaceGraph &graph,
                                                    const std::vector<vngraph::Vertex> &nodes);

// Both leave a list unchanged whose first feature is not a Sheet.
void classifyPockets(FeatureList &features);
void classifyCountersinkings(FeatureList &features);

} // namespace vncad

namespace vngraph {
// Every node reachable from node 0; a graph of at most one node is connected. (The
// generic test over views counts a graph without vertices as not connected.)
[[nodiscard]] bool isConnected(const vngeo::d3::graph::FaceGraph &graph);
} // namespace vngraph

#pragma once

// One bend step of a part: a read-only view of the measurement face graph that keeps
// (or removes) listed edges and vertices, as a Boost filtered graph so that every graph
// algorithm works on it. The ranges below carry copies of the filters, so a range
// outlives the step it came from as long as the graph lives (the filtered graph's own
// iterators also point at the view). Membership is a linear scan of short lists; an
// edge matches a listed one when their two ends match in either order.

#include "measure/measurementfacegraph.hpp"

#include <boost/graph/filtered_graph.hpp>
#include <boost/iterator/filter_iterator.hpp>
#include <boost/range/iterator_range.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace vncad {

struct MeasurementEdgeFilter
{
    bool keep = false;
    std::vector<MeasurementEdge> edges;
    bool operator()(const vngraph::Edge &edge) const;
};

struct MeasurementVertexFilter
{
    bool keep = false;
    std::vector<std::uint64_t> vertices;
    bool operator()(vngraph::Vertex vertex) const;
};

struct MeasurementStep
{
    using View = boost::filtered_graph<MeasurementFaceGraph::Graph::AdjacencyList, MeasurementEdgeFilter,
                                       MeasurementVertexFilter>;

    MeasurementStep(const MeasurementFaceGraph &graph, MeasurementEdgeFilter edges, MeasurementVertexFilter vertices);

    const MeasurementFaceGraph &graph;
    View view; // boost::vertices(view), boost::edges(view), boost::out_edges(v, view) ...
};

// The test of an edge range: the edge filter, then the vertex filter on both ends (or on
// the other end only, for the out-edges of a vertex).
struct StepEdgePredicate
{
    MeasurementEdgeFilter edges;
    MeasurementVertexFilter vertices;
    bool bothEnds = true;
    bool operator()(const vngraph::Edge &edge) const;
};
// The step's vertices ascending, its edges in edge-list order, the out-edges of a vertex
// in stored order; the iterators hold the filters and refer to the graph only.
using StepVertexRange =
    boost::iterator_range<boost::filter_iterator<MeasurementVertexFilter,
                                                 MeasurementFaceGraph::Graph::AdjacencyList::vertex_iterator>>;
using StepEdgeRange =
    boost::iterator_range<boost::filter_iterator<StepEdgePredicate,
                                                 MeasurementFaceGraph::Graph::AdjacencyList::edge_iterator>>;
using StepOutEdgeRange =
    boost::iterator_range<boost::filter_iterator<StepEdgePredicate,
                                                 MeasurementFaceGraph::Graph::AdjacencyList::out_edge_iterator>>;
[[nodiscard]] StepVertexRange stepVertexRange(const MeasurementStep &step);
[[nodiscard]] StepEdgeRange stepEdgeRange(const MeasurementStep &step);
[[nodiscard]] StepOutEdgeRange stepOutEdgeRange(const MeasurementStep &step, vngraph::Vertex v);
// The record of an edge of the step's graph.
[[nodiscard]] const MeasurementBend &stepBend(const MeasurementStep &step, const vngraph::Edge &edge);

// The result of looking up the edge between two vertices of a step: source and target
// as asked, the record (null when the graph has no such edge) and whether the edge
// passes the step's edge filter (the vertex filter is not applied).
struct StepEdgeLookup
{
    MeasurementEdge edge;
    bool found = false;
};

// The vertices of the step, ascending.
[[nodiscard]] std::vector<vngraph::Vertex> stepVertices(const MeasurementStep &step);
// The edges of the step in the graph's edge-list order, as {source, target, record}.
[[nodiscard]] std::vector<MeasurementEdge> stepEdges(const MeasurementStep &step);
// The incident edges of v in stored order that pass the edge filter and whose other end
// passes the vertex filter, as {v, other end, record}; v itself is not tested.
[[nodiscard]] std::vector<MeasurementEdge> stepOutEdges(const MeasurementStep &step, vngraph::Vertex v);
[[nodiscard]] std::size_t stepOutDegree(const MeasurementStep &step, vngraph::Vertex v);
[[nodiscard]] StepEdgeLookup stepEdge(vngraph::Vertex u, vngraph::Vertex v, const MeasurementStep &step);
[[nodiscard]] MeasurementBend copyMeasurementBend(const MeasurementBend &bend);

} // namespace vncad

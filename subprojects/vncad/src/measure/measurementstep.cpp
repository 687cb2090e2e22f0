/*
 * Restricts a face graph to the vertices and bends of one step without copying it, by running two
 * list-based filters over the graph's own adjacency list. The range functions build lazy filtered
 * iterators, and the vector, edge-list and degree functions walk those ranges. Single-edge lookup
 * goes to the adjacency list directly and consults the edge filter alone.
 */
#include "measure/measurementstep.hpp"

#include <algorithm>

namespace vncad {

// Edges match by their two ends in either order, so a listed 2-5 also matches 5-2 and each
// parallel bend between 2 and 5. With keep false the list names what to hide: an empty list then
// passes every edge, while with keep true it passes none.
bool MeasurementEdgeFilter::operator()(const vngraph::Edge &edge) const
{
    const vngraph::Vertex u = edge.m_source;
    const vngraph::Vertex v = edge.m_target;
    const bool listed = std::any_of(edges.begin(), edges.end(), [&](const MeasurementEdge &e) {
        return (e.source == u && e.target == v) || (e.source == v && e.target == u);
    });
    return listed == keep;
}

bool MeasurementVertexFilter::operator()(vngraph::Vertex vertex) const
{
    const bool listed = std::find(vertices.begin(), vertices.end(), std::uint64_t(vertex)) != vertices.end();
    return listed == keep;
}

bool StepEdgePredicate::operator()(const vngraph::Edge &edge) const
{
    return edges(edge) && (!bothEnds || vertices(edge.m_source)) && vertices(edge.m_target);
}

MeasurementStep::MeasurementStep(const MeasurementFaceGraph &faceGraph, MeasurementEdgeFilter edges,
                                 MeasurementVertexFilter vertices)
    : graph(faceGraph)
    , view(faceGraph.graph.adjacencyList(), std::move(edges), std::move(vertices))
{
}

namespace {
const MeasurementFaceGraph::Graph::AdjacencyList &listOf(const MeasurementStep &step)
{
    return step.graph.graph.adjacencyList();
}
} // namespace

StepVertexRange stepVertexRange(const MeasurementStep &step)
{
    const auto [first, last] = boost::vertices(listOf(step));
    const MeasurementVertexFilter &filter = step.view.m_vertex_pred;
    // The end of the range goes in as well, because the iterator skips rejected vertices on
    // construction and must know where to stop.
    return {boost::make_filter_iterator(filter, first, last), boost::make_filter_iterator(filter, last, last)};
}

StepEdgeRange stepEdgeRange(const MeasurementStep &step)
{
    const auto [first, last] = boost::edges(listOf(step));
    const StepEdgePredicate test{step.view.m_edge_pred, step.view.m_vertex_pred, true};
    return {boost::make_filter_iterator(test, first, last), boost::make_filter_iterator(test, last, last)};
}

StepOutEdgeRange stepOutEdgeRange(const MeasurementStep &step, vngraph::Vertex v)
{
    const auto [first, last] = boost::out_edges(v, listOf(step));
    // The source goes untested here: a vertex the filter hides still yields its bends to visible
    // neighbours.
    const StepEdgePredicate test{step.view.m_edge_pred, step.view.m_vertex_pred, false};
    return {boost::make_filter_iterator(test, first, last), boost::make_filter_iterator(test, last, last)};
}

const MeasurementBend &stepBend(const MeasurementStep &step, const vngraph::Edge &edge)
{
    return listOf(step)[edge];
}

std::vector<vngraph::Vertex> stepVertices(const MeasurementStep &step)
{
    const auto range = stepVertexRange(step);
    return {range.begin(), range.end()};
}

std::vector<MeasurementEdge> stepEdges(const MeasurementStep &step)
{
    std::vector<MeasurementEdge> out;
    for (const vngraph::Edge &e : stepEdgeRange(step)) {
        // The record points into the graph's own bend, so it must not outlive the graph.
        out.push_back({e.m_source, e.m_target, &stepBend(step, e)});
    }
    return out;
}

std::vector<MeasurementEdge> stepOutEdges(const MeasurementStep &step, vngraph::Vertex v)
{
    std::vector<MeasurementEdge> out;
    for (const vngraph::Edge &e : stepOutEdgeRange(step, v)) {
        out.push_back({v, e.m_target, &stepBend(step, e)});
    }
    return out;
}

std::size_t stepOutDegree(const MeasurementStep &step, vngraph::Vertex v)
{
    const auto range = stepOutEdgeRange(step, v);
    return static_cast<std::size_t>(std::distance(range.begin(), range.end()));
}

// Takes the first u-v edge in u's list; parallel ones would get the same filter answer. A
// filtered-out edge still returns its bend with found false, whereas a missing edge returns a null
// bend.
StepEdgeLookup stepEdge(vngraph::Vertex u, vngraph::Vertex v, const MeasurementStep &step)
{
    const auto &list = listOf(step);
    // Asking for the out-edges of a vertex beyond the count would be undefined.
    if (u < boost::num_vertices(list)) {
        for (const vngraph::Edge &e : boost::make_iterator_range(boost::out_edges(u, list))) {
            if (e.m_target == v) {
                return {{u, v, &list[e]}, step.view.m_edge_pred(e)};
            }
        }
    }
    return {{u, v, nullptr}, false};
}

MeasurementBend copyMeasurementBend(const MeasurementBend &bend)
{
    return bend;
}

} // namespace vncad

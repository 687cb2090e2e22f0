#include "measure/measurementgraph.hpp"

#include <algorithm>
#include <map>
#include <optional>

namespace vncad {

namespace {

bool hasEnds(const MeasurementEdge &e, vngraph::Vertex a, vngraph::Vertex b)
{
    return (e.source == a && e.target == b) || (e.source == b && e.target == a);
}

bool contains(const std::vector<vngraph::Vertex> &list, vngraph::Vertex v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

} // namespace

MeasurementGraph computeMeasurementGraph(const vngeo::d3::Brep &brep, const MeasurementStep &step)
{
    MeasurementGraph graph;
    std::map<vngraph::Vertex, vngraph::Vertex> vertexOf;
    const std::vector<vngraph::Vertex> vertices = stepVertices(step);
    const auto faceless = [&](vngraph::Vertex v) { return step.graph.graph[v].firstFaces.empty(); };

    // Flanges, each measured against the bend to its lowest neighbour in the step.
    for (const vngraph::Vertex v : vertices) {
        if (faceless(v)) {
            continue;
        }
        std::optional<StepEdgeLookup> bend;
        for (const vngraph::Vertex f : vertices) {
            if (auto lookup = stepEdge(v, f, step); lookup.found) {
                bend = lookup;
                break;
            }
        }
        FlangeDimensions record;
        record.first = measureFlangeLength(brep, step, bend.value(), v, Surface::first);
        record.second = measureFlangeLength(brep, step, *bend, v, Surface::second);
        vertexOf[v] = graph.addVertex(std::move(record));
    }
    // A face-less end has nothing to measure; it gets a vertex of its own, after the
    // flanges, so that its bends join the right vertices.
    for (const vngraph::Vertex v : vertices) {
        if (faceless(v)) {
            vertexOf[v] = graph.addVertex(FlangeDimensions{true, {}, {}});
        }
    }

    std::vector<MeasurementEdge> handled;
    const auto measure = [&](vngraph::Vertex a, vngraph::Vertex b) {
        if (!stepEdge(a, b, step).found) {
            throw std::bad_optional_access();
        }
        if (std::any_of(handled.begin(), handled.end(), [&](const MeasurementEdge &e) { return hasEnds(e, a, b); })) {
            return;
        }
        BendDimensions record;
        record.first = measureBendDimension(brep, step, a, b, Surface::first);
        record.second = measureBendDimension(brep, step, a, b, Surface::second);
        record.BendOnUpper = record.first.BendOnUpper;
        const MeasurementEdge edge = stepEdge(a, b, step).edge;
        record.borderFaces = edge.bend->borderFaces;
        handled.push_back(edge);
        setDimensionEdge(graph, vertexOf.at(a), vertexOf.at(b), std::move(record));
    };
    // Each vertex's first bend, measured from that vertex ...
    for (const vngraph::Vertex j : vertices) {
        const auto out = stepOutEdges(step, j);
        if (!out.empty()) {
            measure(j, out.front().target);
        }
    }
    // ... then every bend that is the first of neither end, from its lower end.
    for (const MeasurementEdge &e : stepEdges(step)) {
        measure(std::min(e.source, e.target), std::max(e.source, e.target));
    }
    return graph;
}

void setDimensionEdge(MeasurementGraph &graph, vngraph::Vertex u, vngraph::Vertex v, BendDimensions record)
{
    if (const auto edge = graph.findEdge(u, v)) {
        graph[*edge] = std::move(record);
        return;
    }
    while (std::max(u, v) >= graph.vertexCount()) {
        graph.addVertex(FlangeDimensions{});
    }
    graph.addEdge(u, v, std::move(record));
}

std::vector<vngraph::Vertex> WalkFlangeChain::operator()(const std::vector<vngraph::Vertex> &exclusion,
                                                         std::vector<vngraph::Vertex> path, vngraph::Vertex current) const
{
    // Iterative: the chain is followed without backtracking, so each step replaces the
    // call the recursion would make.
    for (;;) {
        std::optional<vngraph::Vertex> next;
        for (const vngraph::Edge &e : graph.outEdges(current)) {
            const vngraph::Vertex h = vngraph::Graph<FlangeDimensions, BendDimensions>::target(e);
            if (h == start || contains(exclusion, h) || contains(path, h)) {
                continue;
            }
            if (!path.empty() && !graph.findEdge(h, path.back())) {
                continue;
            }
            next = h;
            break;
        }
        if (!next) {
            return path;
        }
        path.push_back(*next);
        current = *next;
    }
}

} // namespace vncad

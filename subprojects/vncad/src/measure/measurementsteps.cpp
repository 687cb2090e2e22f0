#include "measure/measurementsteps.hpp"

#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace vncad {

namespace {

using AdjacencyList = MeasurementFaceGraph::Graph::AdjacencyList;

// The record of the edge a-b as the out-edge list of a holds it first.
const MeasurementBend *bendBetween(const AdjacencyList &list, vngraph::Vertex a, vngraph::Vertex b)
{
    for (const vngraph::Edge &e : boost::make_iterator_range(boost::out_edges(a, list))) {
        if (e.m_target == b) {
            return &list[e];
        }
    }
    return nullptr;
}

// Whether the bend may end a chain whose previous bend (null for the first) passed: it
// joins both sides, its boundary edges on the first surface are straight and parallel,
// and it lies parallel to the previous bend on another line. A bend without a first
// target boundary cannot be compared with its neighbours and fails there.
bool bendPasses(const vngeo::d3::Brep &brep, const MeasurementBend *previous, const MeasurementBend &bend)
{
    if (bend.borderFaces.empty()) {
        return false;
    }
    const auto edgeOf = [&](std::uint32_t use) { return brep.edge(vngeo::d3::EdgeUseDescriptor(use)); };
    for (const std::uint32_t s : bend.firstSourceBoundary) {
        for (const std::uint32_t t : bend.firstTargetBoundary) {
            if (!vngeo::d3::areStraightEdgesParallel(brep, edgeOf(s), brep, edgeOf(t))) {
                return false;
            }
        }
    }
    if (previous == nullptr) {
        return true;
    }
    if (previous->firstTargetBoundary.empty() || bend.firstTargetBoundary.empty()) {
        return false;
    }
    const auto a = edgeOf(previous->firstTargetBoundary.front());
    const auto c = edgeOf(bend.firstTargetBoundary.front());
    return vngeo::d3::areStraightEdgesParallel(brep, a, brep, c) && !brep.areEdgesCollinear(a, c);
}

// Whether every bend of the path passes; false also when a step of it is no edge.
bool pathPasses(const MeasurementFaceGraph &graph, const std::vector<vngraph::Vertex> &path)
{
    const auto &list = graph.graph.adjacencyList();
    const MeasurementBend *previous = nullptr;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const MeasurementBend *bend = bendBetween(list, path[i - 1], path[i]);
        if (bend == nullptr || !bendPasses(*graph.brep, previous, *bend)) {
            return false;
        }
        previous = bend;
    }
    return true;
}

std::unique_ptr<MeasurementStep> stepOfPath(const MeasurementFaceGraph &graph, const std::vector<vngraph::Vertex> &path,
                                            const std::vector<const MeasurementBend *> &bends)
{
    std::vector<MeasurementEdge> edges;
    edges.reserve(bends.size());
    for (std::size_t i = 1; i < path.size(); ++i) {
        edges.push_back({path[i - 1], path[i], bends[i - 1]});
    }
    const auto ends = [](const MeasurementEdge &e) { return std::minmax(e.source, e.target); };
    std::stable_sort(edges.begin(), edges.end(),
                     [&](const MeasurementEdge &a, const MeasurementEdge &b) { return ends(a) < ends(b); });
    std::vector<std::uint64_t> vertices(path.begin(), path.end());
    std::sort(vertices.begin(), vertices.end());
    return makeMeasurementStep(graph, {true, std::move(edges)}, {true, std::move(vertices)});
}

// A part whose bends chain in more ways than this (a ladder of parallel bends doubles
// the count with every rung) is refused instead of exhausting memory.
constexpr std::size_t maxFoundSteps = 100000;

// Depth-first over the simple paths extending a passing path; a path that fails is not
// extended, since its extensions fail at the same bend. `budget` counts down the steps
// that may still be found.
void extendPassingPath(const MeasurementFaceGraph &graph, std::vector<vngraph::Vertex> &path,
                       std::vector<const MeasurementBend *> &bends, MeasurementSteps &out, std::size_t &budget)
{
    const auto &list = graph.graph.adjacencyList();
    const vngraph::Vertex last = path.back();
    for (const vngraph::Edge &e : boost::make_iterator_range(boost::out_edges(last, list))) {
        const vngraph::Vertex w = e.m_target;
        if (std::find(path.begin(), path.end(), w) != path.end()) {
            continue;
        }
        const MeasurementBend &bend = list[e];
        if (!bendPasses(*graph.brep, bends.empty() ? nullptr : bends.back(), bend)) {
            continue;
        }
        if (budget == 0) {
            throw Exception("Bend steps: the part's bends form more than " + std::to_string(maxFoundSteps) +
                            " chains; no bend drawing is made");
        }
        --budget;
        path.push_back(w);
        bends.push_back(&bend);
        out.push_back(stepOfPath(graph, path, bends));
        extendPassingPath(graph, path, bends, out, budget);
        path.pop_back();
        bends.pop_back();
    }
}

// Every vertex of the step is one of the ascending vertices.
bool isCoveredBy(const MeasurementStep &step, const std::vector<vngraph::Vertex> &vertices)
{
    const auto range = stepVertexRange(step);
    return std::all_of(range.begin(), range.end(),
                       [&](vngraph::Vertex v) { return std::binary_search(vertices.begin(), vertices.end(), v); });
}

} // namespace

namespace {

MeasurementSteps extendWithin(const MeasurementFaceGraph &graph, const std::vector<vngraph::Vertex> &path,
                              std::size_t &budget)
{
    MeasurementSteps out;
    const std::size_t n = graph.graph.vertexCount();
    if (path.empty() || !graph.brep || std::any_of(path.begin(), path.end(), [&](vngraph::Vertex v) { return v >= n; }) ||
        !pathPasses(graph, path)) {
        return out;
    }
    std::vector<vngraph::Vertex> walked = path;
    std::vector<const MeasurementBend *> bends;
    for (std::size_t i = 1; i < path.size(); ++i) {
        bends.push_back(bendBetween(graph.graph.adjacencyList(), path[i - 1], path[i]));
    }
    extendPassingPath(graph, walked, bends, out, budget);
    return out;
}

} // namespace

MeasurementSteps extendMeasurementPath(const MeasurementFaceGraph &graph, const std::vector<vngraph::Vertex> &path)
{
    std::size_t budget = maxFoundSteps;
    return extendWithin(graph, path, budget);
}

MeasurementSteps computeMeasurementSteps(const MeasurementFaceGraph &graph)
{
    MeasurementSteps steps;
    std::size_t budget = maxFoundSteps;
    for (vngraph::Vertex v = 0; v < graph.graph.vertexCount(); ++v) {
        MeasurementSteps found = extendWithin(graph, {v}, budget);
        std::move(found.begin(), found.end(), std::back_inserter(steps));
    }
    // Counted once per step; equal counts keep their order of discovery.
    std::vector<std::pair<std::size_t, std::unique_ptr<MeasurementStep>>> counted;
    counted.reserve(steps.size());
    for (auto &step : steps) {
        const std::size_t count = stepVertexCount(*step);
        counted.emplace_back(count, std::move(step));
    }
    std::stable_sort(counted.begin(), counted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    steps.clear();
    for (auto &[count, step] : counted) {
        steps.push_back(std::move(step));
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::vector<vngraph::Vertex> kept = stepVertices(*steps[i]);
        steps.erase(std::remove_if(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end(),
                                   [&](const std::unique_ptr<MeasurementStep> &b) { return isCoveredBy(*b, kept); }),
                    steps.end());
    }
    return steps;
}

std::unique_ptr<MeasurementStep> makeMeasurementStep(const MeasurementFaceGraph &graph, MeasurementEdgeFilter edges,
                                                     MeasurementVertexFilter vertices)
{
    return std::make_unique<MeasurementStep>(graph, std::move(edges), std::move(vertices));
}

std::size_t stepVertexCount(const MeasurementStep &step)
{
    const auto range = stepVertexRange(step);
    return static_cast<std::size_t>(std::distance(range.begin(), range.end()));
}

bool coversStep(const MeasurementStep &a, const MeasurementStep &b)
{
    return isCoveredBy(b, stepVertices(a));
}

} // namespace vncad

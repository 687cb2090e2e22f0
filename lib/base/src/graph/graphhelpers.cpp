#include "graph/graphhelpers.hpp"

#include <boost/graph/topological_sort.hpp>

#include <algorithm>
#include <iterator>

namespace zorv::backend {

std::vector<vngraph::Vertex> topologicalOrder(const DocumentGraph &graph)
{
    std::vector<vngraph::Vertex> order;
    order.reserve(graph.vertexCount());
    try {
        boost::topological_sort(graph.adjacencyList(), std::back_inserter(order));
    } catch (const boost::not_a_dag &) {
        throw vngraph::NotAcyclic();
    }
    return order;
}

bool setVertexNodes(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                    std::vector<NodePointer> &&nodes)
{
    if (vertices.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < vertices.size() && i < nodes.size(); ++i) {
        graph.setNode(vertices[i], std::move(nodes[i]));
    }
    return true;
}

bool replaceVertexNodes(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                        std::vector<NodePointer> &&nodes)
{
    return setVertexNodes(graph, vertices, std::move(nodes));
}

bool capProcessingStates(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                         const std::vector<std::int32_t> &limits)
{
    std::vector<vngraph::Vertex> changed;
    std::vector<NodePointer> nodes;
    changed.reserve(vertices.size());
    nodes.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size() && i < limits.size(); ++i) {
        const GraphNode &current = graph.node(vertices[i]);
        auto state = current.processingState();
        capProcessingState(state, static_cast<GraphNodeProcessingState>(limits[i]));
        if (state == current.processingState()) {
            continue;
        }
        auto derived = GraphNode::createDerived(current);
        derived->setProcessingStateField(state);
        changed.push_back(vertices[i]);
        nodes.push_back(std::move(derived));
    }
    setVertexNodes(graph, changed, std::move(nodes));
    return !changed.empty();
}

QString documentGraphText(const std::shared_ptr<const DocumentGraph> &graph)
{
    return graphKey(graph);
}

namespace {

template <typename StateOf>
GraphNodeProcessingState limitOfSources(const DocumentGraph &graph, vngraph::Vertex v, StateOf stateOf)
{
    GraphNodeProcessingState m = GraphNodeProcessingState::Finished;
    for (const auto &a : graph.inArcs(v)) {
        m = std::min(m, stateOf(DocumentGraph::source(a)));
    }
    return std::max(m, GraphNodeProcessingState::FillFromSources);
}

} // namespace

GraphNodeProcessingState sourceLimit(const DocumentGraph &graph, vngraph::Vertex v)
{
    return limitOfSources(graph, v, [&graph](vngraph::Vertex s) { return graph.node(s).processingState(); });
}

StateFalls fallsBelowSources(const DocumentGraph &graph, const std::vector<vngraph::Vertex> &order)
{
    std::vector<GraphNodeProcessingState> states;
    states.reserve(graph.vertexCount());
    for (const vngraph::Vertex v : graph.vertices()) {
        states.push_back(graph.node(v).processingState());
    }
    StateFalls falls;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const vngraph::Vertex v = *it;
        const GraphNodeProcessingState s = states[v];
        const GraphNodeProcessingState limit =
            std::min(s, limitOfSources(graph, v, [&states](vngraph::Vertex x) { return states[x]; }));
        GraphNodeProcessingState capped = s;
        capProcessingState(capped, limit);
        if (capped != s) {
            states[v] = capped;
            falls.vertices.push_back(v);
            falls.limits.push_back(static_cast<std::int32_t>(limit));
        }
    }
    return falls;
}

std::pair<DocumentGraph::Arc, bool> ensureArc(DocumentGraph &graph, vngraph::Vertex source, vngraph::Vertex target)
{
    return graph.addArc(source, target);
}

} // namespace zorv::backend

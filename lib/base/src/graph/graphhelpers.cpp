#include "graph/graphhelpers.hpp"

#include <boost/graph/topological_sort.hpp>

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

std::pair<DocumentGraph::Arc, bool> ensureArc(DocumentGraph &graph, vngraph::Vertex source, vngraph::Vertex target)
{
    return graph.addArc(source, target);
}

} // namespace zorv::backend

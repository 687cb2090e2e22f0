#pragma once

// Small edits of the graph value that the document graph handler builds: putting nodes
// into vertices, lowering processing states, adding an arc only when it is missing, and
// the order in which every vertex comes before the vertices it is made from.

#include "graph/documentgraph.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace zorv::backend {

// Targets before their sources: the finishing order of a depth-first search along
// out-arcs started at vertex 0, 1, 2, ... in turn. Throws vngraph::NotAcyclic on a cycle.
[[nodiscard]] std::vector<vngraph::Vertex> topologicalOrder(const DocumentGraph &graph);

// Puts nodes[i] into vertices[i] while both lists last; false for no vertices.
bool setVertexNodes(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                    std::vector<NodePointer> &&nodes);
// The same operation under the name the migrations use.
bool replaceVertexNodes(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                        std::vector<NodePointer> &&nodes);

// Lowers each vertex to its limit (32-bit state values, same order); only vertices whose
// state really falls get a derived node. True when one did.
bool capProcessingStates(DocumentGraph &graph, const std::vector<vngraph::Vertex> &vertices,
                         const std::vector<std::int32_t> &limits);

// The limit a vertex's sources put on its state: FillFromSources while some source is at
// FillFromSources or before, then the smallest source state.
[[nodiscard]] GraphNodeProcessingState sourceLimit(const DocumentGraph &graph, vngraph::Vertex v);

// The vertices above the limit of their sources, each source taken at the state it falls
// to itself, and the limits they fall to (for capProcessingStates): one walk of `order`
// (topologicalOrder of the graph) from its end, so a fall reaches the whole downstream.
struct StateFalls
{
    std::vector<vngraph::Vertex> vertices;
    std::vector<std::int32_t> limits;
};
[[nodiscard]] StateFalls fallsBelowSources(const DocumentGraph &graph, const std::vector<vngraph::Vertex> &order);

// The arc source -> target and whether it was added now (with empty arc data).
std::pair<DocumentGraph::Arc, bool> ensureArc(DocumentGraph &graph, vngraph::Vertex source, vngraph::Vertex target);

// The text that names a graph value towards scripts (zorv::graphKey), under the two names
// the handler's code uses.
[[nodiscard]] QString documentGraphText(const std::shared_ptr<const DocumentGraph> &graph);
[[nodiscard]] inline QString graphKeyText(const std::shared_ptr<const DocumentGraph> &graph)
{
    return documentGraphText(graph);
}

} // namespace zorv::backend

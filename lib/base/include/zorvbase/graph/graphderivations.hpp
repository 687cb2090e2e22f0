#pragma once

// Deleting nodes from a document graph: the reducible component of a vertex (the chain
// that exists only for it), the graph without that component, and the graph without a
// list of nodes, removed one at a time in the order of their deletion ranks. The graph
// operations these are built from are members of DocumentGraph.

#include "zorvbase/graph/documentgraph.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {

// Indexed by work-step type; a lower rank is removed earlier.
inline constexpr std::array<std::int32_t, cam::workStepTypeCount> nodeDeletionRank{9, 7, 5, 3, 6, 4, 1, 10, 0, 2, 8};

// Ascending, without duplicates; `set` sorted.
[[nodiscard]] std::vector<vngraph::Vertex> externalSources(const DocumentGraph &graph,
                                                           const std::vector<vngraph::Vertex> &set);
[[nodiscard]] std::vector<vngraph::Vertex> externalTargets(const DocumentGraph &graph,
                                                           const std::vector<vngraph::Vertex> &set);
// True when every target (source) of v lies in `set` (sorted), also when it has none.
[[nodiscard]] bool allTargetsIn(const DocumentGraph &graph, const std::vector<vngraph::Vertex> &set, vngraph::Vertex v);
[[nodiscard]] bool allSourcesIn(const DocumentGraph &graph, const std::vector<vngraph::Vertex> &set, vngraph::Vertex v);

// The smallest set holding `start` and closed under: a vertex that feeds only the set, and
// a vertex fed only by the set, belong to it. In the order vertices were added.
[[nodiscard]] std::vector<vngraph::Vertex> reducibleComponent(const DocumentGraph &graph,
                                                              std::vector<vngraph::Vertex> start);

// The graph without the reducible component of the node's vertex and the sources that fed
// only it; assemblies lose the removed parts, joinings left with one part dissolve, and
// the affected vertices restart. None when the id names no vertex.
[[nodiscard]] std::optional<DocumentGraph> deriveGraphWithoutReducibleComponent(const DocumentGraph &graph,
                                                                                GraphNodeId id);

// When the article of the root's vertex grew from `before` to `after`, its vertices share
// one copy of the record of its first vertex.
void unifyGrownArticleAttributes(const DocumentGraph &before, DocumentGraph &after, GraphNodeRootId root);

// The graph without the nodes; none when a node cannot be deleted (sheets, tubes, top-level
// joinings that are no import), for an empty list or an id that names no vertex. `working`
// is used up.
[[nodiscard]] std::optional<DocumentGraph> deriveGraphWithoutNodes(DocumentGraph &working,
                                                                   std::vector<GraphNodeId> ids);

} // namespace zorv

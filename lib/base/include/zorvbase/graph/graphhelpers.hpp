#pragma once

// Small edits of the graph value that the document graph handler builds: putting nodes
// into vertices, lowering processing states, adding an arc only when it is missing, and
// the order in which every vertex comes before the vertices it is made from.

#include "zorvbase/graph/documentgraph.hpp"

#include <cstdint>
#include <optional>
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

// The limit to which a vertex falls when its sources fall: the limit of its sources but the
// stock it is cut from (the sheet of a sheet cutting, the tube of a tube cutting). Cutting
// takes nothing from the stock's nesting, so stock that nests again (a part added to it,
// taken off or counted anew) keeps the results of the parts cut from it, instead of
// making every one anew; a cutting still to be filled waits for its stock all the same
// (mayStartNextState takes every source).
[[nodiscard]] GraphNodeProcessingState fallLimit(const DocumentGraph &graph, vngraph::Vertex v);

// The vertices above their fall limits (fallLimit), each source taken at the state it
// falls to itself, and the limits they fall to (for capProcessingStates): one walk of
// `order` (topologicalOrder of the graph) from its end, so a fall reaches the whole
// downstream.
struct StateFalls
{
    std::vector<vngraph::Vertex> vertices;
    std::vector<std::int32_t> limits;
};
[[nodiscard]] StateFalls fallsBelowSources(const DocumentGraph &graph, const std::vector<vngraph::Vertex> &order);

// Whether a vertex may start its next processing state: below its sources' limit, no
// target still before FillFromSources, and a sheet or sheet cutting only once every other
// vertex has come far enough (the two flags: every non-sheet beyond CreateSources, beyond
// CreateWorkStep). Tasks in flight are the caller's to leave out.
[[nodiscard]] bool mayStartNextState(const DocumentGraph &graph, vngraph::Vertex v, bool nonSheetsBeyondCreateSources,
                                     bool nonSheetsBeyondCreateWorkStep);

// What a processing run keeps of its current graph value between passes, so that a pass
// after a result looks only at the vertices the result touched: every vertex's state, kind
// and ids, the vertices of the node ids and root ids, the counts that the readiness of
// sheets asks for, and the vertices whose readiness may have changed since the last pass
// (the touched vertices with their sources and targets; all of them after a reset or when
// the last non-sheet passes CreateSources or CreateWorkStep).
class RunTracker
{
public:
    // Mirrors the graph anew; every vertex is to be looked at.
    void reset(const DocumentGraph &graph);
    [[nodiscard]] bool mirrors(const DocumentGraph &graph) const { return mirrored == graph.serial(); }
    // `next` replaces the mirrored graph with the same vertices and arcs; it differs only
    // in the nodes of `changed`.
    void adopt(const DocumentGraph &next, const std::vector<vngraph::Vertex> &changed);
    // The vertex is looked at again in the next pass.
    void recheck(vngraph::Vertex v);

    // As DocumentGraph::vertexFromNodeId and vertexFromRootId of the mirrored graph.
    [[nodiscard]] std::optional<vngraph::Vertex> vertexOfNode(const DocumentGraph &graph, GraphNodeId id) const;
    [[nodiscard]] std::optional<vngraph::Vertex> vertexOfRoot(const DocumentGraph &graph, GraphNodeRootId id) const;
    [[nodiscard]] bool allFinished() const { return unfinished == 0; }
    [[nodiscard]] bool nonSheetsBeyond(GraphNodeProcessingState bound) const;

    // The vertices to look at in ascending order; takeCandidates also forgets them.
    [[nodiscard]] std::vector<vngraph::Vertex> candidates(const DocumentGraph &graph) const;
    [[nodiscard]] std::vector<vngraph::Vertex> takeCandidates(const DocumentGraph &graph);

private:
    struct Mirror
    {
        GraphNodeProcessingState state;
        bool sheet;
        std::uint32_t node;
        std::uint32_t root;
    };
    // Ids with their vertex, sorted by id: a reset sorts them once (a run starts with one
    // on every change, and a map of its own for each vertex cost an allocation each).
    using IdIndex = std::vector<std::pair<std::uint32_t, vngraph::Vertex>>;
    void count(const Mirror &m, int sign);
    static void sortIndex(IdIndex &index, bool &repeated);
    static void index(IdIndex &index, bool &repeated, std::uint32_t id, vngraph::Vertex v);
    static void unindex(IdIndex &index, std::uint32_t id, vngraph::Vertex v);
    [[nodiscard]] static std::optional<vngraph::Vertex> lookUp(const IdIndex &index, std::uint32_t id);

    std::uint64_t mirrored = 0;
    std::vector<Mirror> known;
    // Node ids and root ids with their vertex; an id held twice makes its look-ups walk the
    // graph (first match in vertex order) until the next reset.
    IdIndex nodes;
    IdIndex roots;
    bool repeatedNode = false;
    bool repeatedRoot = false;
    std::size_t unfinished = 0;
    // Non-sheets at CreateSources or before, at CreateWorkStep or before.
    std::size_t nonSheetsUntilCreateSources = 0;
    std::size_t nonSheetsUntilCreateWorkStep = 0;
    bool everyVertex = true;
    std::vector<vngraph::Vertex> touched;
};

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

#pragma once

// The document graph: an immutable value whose vertices hold the nodes of a part's work
// steps and whose arcs lead from a source (a sheet, a cut part, a part of an assembly) to
// the target that consumes it. Every edit builds a new value on a private copy and
// publishes it as std::shared_ptr<const DocumentGraph>; copies share the unchanged blocks of
// vertex nodes.

#include "zorvbase/data/userdata.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include "vnstd/vndigraph.hpp"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

namespace cam {
// One occurrence of the source inside the target, such as one placed instance of a part
// in a welded assembly. Equal when they refer to the same assembly object.
struct IndividualSource
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    friend bool operator==(const IndividualSource &, const IndividualSource &) = default;
};
} // namespace cam

struct ArcData
{
    std::vector<cam::IndividualSource> individualSources;
    friend bool operator==(const ArcData &, const ArcData &) = default;
};

// How many pieces of the source one target takes: the number of individual sources, 1
// when there are none.
[[nodiscard]] std::int32_t arcWeight(const ArcData &data);

class GraphData
{
public:
    GraphData() = default;
    explicit GraphData(UserData data)
        : user(std::move(data))
    {
    }
    [[nodiscard]] const UserData &userData() const { return user; }
    [[nodiscard]] UserData &userData() { return user; }
    void setUserData(UserData data) { user = std::move(data); }
    [[nodiscard]] std::uint32_t structureVersion() const { return version; }
    void setStructureVersion(std::uint32_t v) { version = v; }
    friend bool operator==(const GraphData &, const GraphData &) = default;

private:
    UserData user;
    std::uint32_t version = 2;
};

using NodePointer = std::shared_ptr<const GraphNode>;
// An article: vertices in source-to-target order, each the only source of the next.
using Article = std::vector<vngraph::Vertex>;

class DocumentGraph : public vngraph::DiGraph<NodePointer, ArcData, GraphData>
{
public:
    using Base = vngraph::DiGraph<NodePointer, ArcData, GraphData>;

    DocumentGraph();
    DocumentGraph(const DocumentGraph &other);
    // A copy that shares the vertices and arcs until either graph changes them (only
    // vertex nodes replaced: no copy of the arcs at all).
    DocumentGraph(const DocumentGraph &other, vngraph::SharingStructure sharing);
    DocumentGraph(DocumentGraph &&other) noexcept;
    DocumentGraph &operator=(const DocumentGraph &other);
    DocumentGraph &operator=(DocumentGraph &&other) noexcept;
    ~DocumentGraph();

    // Distinct for every graph object of the process, also after values are released.
    [[nodiscard]] std::uint64_t serial() const { return serialNumber; }

    // ---- lookups (the first match in vertex order)
    [[nodiscard]] std::optional<vngraph::Vertex> vertexFromNodeId(GraphNodeId id) const;
    [[nodiscard]] std::optional<vngraph::Vertex> vertexFromRootId(GraphNodeRootId id) const;
    [[nodiscard]] std::optional<vngraph::Vertex> vertexFromInputAssembly(const vngeo::d3::Assembly &assembly) const;
    // The name under which log lines show the vertex's part: that of its input assembly, or
    // when the part has no name of its own (a body of a part of several bodies, a part
    // whose product is unnamed) the nearest name above it: in its own tree, then above its
    // occurrences in its first target's tree, and so on downstream. Empty when none is
    // found.
    [[nodiscard]] std::string partName(vngraph::Vertex v) const;
    [[nodiscard]] bool isArticleBoundaryVertex(vngraph::Vertex v) const;
    [[nodiscard]] bool isSemimanufacturedVertex(vngraph::Vertex v) const;
    [[nodiscard]] bool allNodesFinished() const;
    [[nodiscard]] std::int32_t maxStateValue() const;
    // The number of sources of the vertex that holds a node of this node's identifier.
    [[nodiscard]] std::size_t sourceCount(const GraphNode &node) const;
    [[nodiscard]] const GraphData &graphData() const { return graphProperty(); }
    [[nodiscard]] GraphData &graphData() { return graphProperty(); }
    void setNode(vngraph::Vertex v, NodePointer node) { (*this)[v] = std::move(node); }
    [[nodiscard]] const GraphNode &node(vngraph::Vertex v) const { return *(*this)[v]; }

    // ---- articles and multiplicities (recomputed on every call)
    [[nodiscard]] Article article(vngraph::Vertex v) const;
    // All articles, layer by layer from the sources towards the targets, longer first.
    [[nodiscard]] std::vector<Article> articles() const;
    [[nodiscard]] std::vector<std::vector<NodePointer>> articleNodes() const;
    [[nodiscard]] bool articleContains(vngraph::Vertex v, vngraph::Vertex x) const;
    [[nodiscard]] std::int32_t multiplicity(vngraph::Vertex v) const;
    [[nodiscard]] std::int32_t upstreamMultiplicity(vngraph::Vertex v) const;
    [[nodiscard]] bool isAcyclic() const;
    [[nodiscard]] bool isConsistent() const;

    // ---- structural edits of a private copy
    // Positions pairwise distinct and valid; later vertices move down.
    void removeVertices(std::vector<vngraph::Vertex> positions);
    // Removes sheets without targets, then gives every article exactly one attributes
    // record of its own.
    void removeUnconnectedSheetNodes();
    // Removes every arc into v; each former source later than `limit` is lowered to it.
    void detachSources(vngraph::Vertex v, GraphNodeProcessingState limit);
    // Cuts v off its upstream and removes that upstream, apart from the vertices that feed
    // one of v's descendants directly; returns v's position afterwards. Throws
    // vngraph::NotAcyclic, changing nothing, when v lies on a cycle.
    vngraph::Vertex detachUpstream(vngraph::Vertex v);

    // ---- derivations of a private copy (graphderivations.cpp). Vertices are found again
    // by identifier after every removal; the node ids passed must denote vertices.
    // Rebuilds t's input assembly with the occurrences of `oldAssembly` replaced by copies
    // of `newAssembly` (cut out for an empty one), then does the same downstream.
    void replaceAssembly(vngraph::Vertex t, const std::shared_ptr<const vngeo::d3::Assembly> &oldAssembly,
                         const std::shared_ptr<const vngeo::d3::Assembly> &newAssembly);
    void lowerProcessingStates(const std::vector<vngraph::Vertex> &vertices, GraphNodeProcessingState limit);
    // Removes what is reached only through the vertex; the rest of its downstream drops to
    // FillFromSources.
    void removeExclusiveDownstream(GraphNodeId id);
    // Removes the vertex and connects each of its sources to each of its targets.
    bool removeNodeAndBridgeArcs(GraphNodeId id);
    void rebuildInputAssembly(vngraph::Vertex t);
    // Bridges joining, user-defined, packaging and transform vertices; false for the others.
    bool removeBridgeableNode(GraphNodeId id);
    // User-defined and transform vertices, and joinings that feed a joining.
    bool removeDetachableNode(GraphNodeId id);
    bool removeReducibleComponent(GraphNodeId id);

private:
    std::uint64_t serialNumber;
};

// Cuts the arcs from the ancestors `ancestors` (sorted) into x and re-derives x's article
// attributes when `always` or when x is left with one of several sources; unless `always`,
// x restarts at CreateSources when it is beyond it.
void detachTarget(DocumentGraph &graph, const std::vector<vngraph::Vertex> &ancestors, vngraph::Vertex x,
                  bool always);

// The text that names a graph value towards scripts: "0x" and its serial in lower-case
// hexadecimal; "0x0" for no graph.
[[nodiscard]] QString graphKey(const DocumentGraph &graph);
[[nodiscard]] QString graphKey(const std::shared_ptr<const DocumentGraph> &graph);

} // namespace zorv

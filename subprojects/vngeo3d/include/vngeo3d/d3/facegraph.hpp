#pragma once

// The adjacency graph of groups of face uses of one B-rep. A vertex (node) stands for
// the face uses listed in its NodeBlock; an edge joins two nodes and carries the face
// uses that lie between them (empty where the nodes meet directly across B-rep edges)
// and the edge uses along which the connection meets each end node.
//
// Two maps find the graph element of a face use: faceUseToVertex for the face uses of
// node blocks, faceUseToEdge for those of edge blocks. After addNode and addEdge a face
// use listed twice maps to the element that listed it last; after rebuildFaceUseMaps to
// the lowest-numbered vertex and the edge added first. faceUseToEdge always refers to
// this graph's own edges (a copy gets handles of its own edges).
//
// Filled by one thread, then read by any number of threads once shared as const.

#include "vngeo3d/d3/descriptors.hpp"

#include "vnstd/vngraph.hpp"
#include "vnstd/vnstdvector.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace cereal {
class access;
}

namespace vngeo::d3 {
class Brep;
}

namespace vngeo::d3::graph {

struct NodeBlock
{
    vnstd::vector<FaceUseDescriptor> upwardFaces;
    friend bool operator==(const NodeBlock &, const NodeBlock &) = default;
};

struct EdgeBlock
{
    vnstd::vector<FaceUseDescriptor> upwardFaces;
    // Edge uses on the face uses of one end node, along which the connection meets it.
    vnstd::vector<EdgeUseDescriptor> boundaryEUsFrom;
    // The same for the other end node.
    vnstd::vector<EdgeUseDescriptor> boundaryEUsTo;
    friend bool operator==(const EdgeBlock &, const EdgeBlock &) = default;
};

using BaseGraph = vngraph::Graph<NodeBlock, EdgeBlock, vngraph::detail::Empty>;

class FaceGraph : public BaseGraph
{
public:
    // Without a B-rep: what a reader creates; the owner sets the B-rep afterwards.
    FaceGraph();
    explicit FaceGraph(std::shared_ptr<const Brep> brep);
    FaceGraph(const FaceGraph &other);
    // The same result as a copy; the moved-from graph keeps no maps and no B-rep.
    FaceGraph(FaceGraph &&other) noexcept(false);
    FaceGraph &operator=(const FaceGraph &other);
    FaceGraph &operator=(FaceGraph &&other) noexcept(false);
    ~FaceGraph();

    [[nodiscard]] const std::shared_ptr<const Brep> &brep() const { return brepHandle; }
    void setBrep(std::shared_ptr<const Brep> brep) { brepHandle = std::move(brep); }
    [[nodiscard]] const std::map<FaceUseDescriptor, vngraph::Vertex> &faceUseToVertex() const { return vertexOfFaceUse; }
    [[nodiscard]] const std::map<FaceUseDescriptor, vngraph::Edge> &faceUseToEdge() const { return edgeOfFaceUse; }

    // The vertex already holding the block's first face use (the graph then stays as it
    // is), else a new vertex with a copy of the block. A block without face uses always
    // makes a new vertex.
    vngraph::Vertex addNode(const NodeBlock &block);
    // The edge u-v with the face uses and the edge uses `from` (on u's side) and `to`
    // (on v's side). When u and v are joined already no second edge is made: the face
    // uses join the edge's (sorted, without repeats) and each edge use joins the
    // boundary list of the end whose node block holds its face use (that test needs the
    // B-rep). Returns {u, v, edge}.
    vngraph::Edge addEdge(vngraph::Vertex u, vngraph::Vertex v, const vnstd::vector<FaceUseDescriptor> &faces,
                          EdgeUseDescriptor from, EdgeUseDescriptor to);
    // The same with the first entry of each boundary list; the further entries are
    // appended to the list of the same name where it does not hold them yet.
    vngraph::Edge addEdge(vngraph::Vertex u, vngraph::Vertex v, const EdgeBlock &block);
    // Also takes the edge's face uses out of faceUseToEdge. Nothing for a handle that
    // denotes no edge of this graph.
    void removeEdge(const vngraph::Edge &edge);
    // Also takes its face uses out of faceUseToVertex and removes its edges; every
    // higher vertex number, in the maps too, moves down by one.
    void removeNode(vngraph::Vertex v);

    // Equal counts, and every edge has an edge of the other graph with equal blocks
    // whose ends match its own ends (straight or crossed) by equal node blocks and equal
    // degrees. The B-reps are not compared.
    bool operator==(const FaceGraph &other) const;

    // Empties both maps and fills them from the blocks: edges in edge-list order, then
    // vertices in number order, the first element listing a face use keeping it.
    void rebuildFaceUseMaps();
    // Replaces the vertices and edges by copies of the source's. The maps keep their
    // entries; handles in faceUseToEdge keep their two vertices only, so that they
    // denote the first edge between them until rebuildFaceUseMaps runs.
    void copyBaseGraph(const BaseGraph &source);

    // The vertex holding either use of the face, the even one first.
    [[nodiscard]] std::optional<vngraph::Vertex> nodeOfFace(FaceDescriptor face) const;
    [[nodiscard]] std::optional<vngraph::Vertex> findNode(FaceUseDescriptor faceUse) const;

    // Stored form: see d3/facegrapharchive.hpp.
    template <typename Archive>
    void save(Archive &archive, std::uint32_t version) const;
    template <typename Archive>
    void load(Archive &archive, std::uint32_t version);

private:
    // faceUseToEdge rebuilt for this graph's edges from another graph's map, by the
    // positions of the edges in the edge lists.
    void adoptEdgeMap(const BaseGraph &from, const std::map<FaceUseDescriptor, vngraph::Edge> &map);
    [[nodiscard]] bool holds(vngraph::Vertex v, FaceUseDescriptor use) const;

    std::shared_ptr<const Brep> brepHandle;
    std::map<FaceUseDescriptor, vngraph::Vertex> vertexOfFaceUse;
    std::map<FaceUseDescriptor, vngraph::Edge> edgeOfFaceUse;
};

} // namespace vngeo::d3::graph

/*
 * Keeps a graph whose vertices and edges carry lists of B-rep face uses, together with two maps
 * that lead from a face use to its vertex or its edge handle. Adding reuses a node found by its
 * first face use and merges into an edge found by its two ends. An edge handle identifies its edge
 * by a property pointer, so a copied graph has to aim its handles at its own edges. Removal clears
 * the map entries before the graph itself changes, and vertex numbers above a removed one move
 * down.
 */
#include "vngeo3d/d3/facegraph.hpp"

#include "vngeo3d/d3/brep.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <unordered_map>

namespace vngeo::d3::graph {

namespace {

template <typename T>
void appendUnlessHeld(vnstd::vector<T> &list, T value)
{
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

// Keeps the two ends but drops the pointer that ties the handle to a stored edge, for handles
// whose edge is not in this graph.
vngraph::Edge withoutReference(const vngraph::Edge &e)
{
    return vngraph::Edge(e.m_source, e.m_target, nullptr);
}

} // namespace

FaceGraph::FaceGraph() = default;

FaceGraph::FaceGraph(std::shared_ptr<const Brep> brep)
    : brepHandle(std::move(brep))
{
}

FaceGraph::FaceGraph(const FaceGraph &other)
    : BaseGraph(other)
    , brepHandle(other.brepHandle)
    , vertexOfFaceUse(other.vertexOfFaceUse)
{
    // The base graph has to be copied before this call, which reads the new edges to build the
    // handles. The vertex map needs no such step, as it holds plain vertex numbers.
    adoptEdgeMap(other, other.edgeOfFaceUse);
}

// Copies, then empties the B-rep handle and the maps of the source. The base part of the source is
// only read, so its vertices and edges stay there. The copy can allocate and throw, hence
// noexcept(false).
FaceGraph::FaceGraph(FaceGraph &&other) noexcept(false)
    : FaceGraph(static_cast<const FaceGraph &>(other))
{
    other.brepHandle.reset();
    other.vertexOfFaceUse.clear();
    other.edgeOfFaceUse.clear();
}

FaceGraph &FaceGraph::operator=(const FaceGraph &other)
{
    // Self-assignment must stop here: adoptEdgeMap clears edgeOfFaceUse before it reads the map it
    // was given, which would be the same one.
    if (this != &other) {
        BaseGraph::operator=(other);
        brepHandle = other.brepHandle;
        vertexOfFaceUse = other.vertexOfFaceUse;
        adoptEdgeMap(other, other.edgeOfFaceUse);
    }
    return *this;
}

FaceGraph &FaceGraph::operator=(FaceGraph &&other) noexcept(false)
{
    if (this != &other) {
        *this = static_cast<const FaceGraph &>(other);
        other.brepHandle.reset();
        other.vertexOfFaceUse.clear();
        other.edgeOfFaceUse.clear();
    }
    return *this;
}

FaceGraph::~FaceGraph() = default;

// Translates handles by position: a handle to the source's third edge is found at index 2 and
// becomes this graph's edge at index 2. A handle whose pointer matches no source edge keeps its
// ends and loses its reference. The map passed in must not be this graph's own.
void FaceGraph::adoptEdgeMap(const BaseGraph &from, const std::map<FaceUseDescriptor, vngraph::Edge> &map)
{
    // The copied edge list has the source's edges in the same order.
    std::unordered_map<const void *, std::size_t> position;
    std::size_t i = 0;
    for (const vngraph::Edge &e : from.edges()) {
        position.emplace(e.get_property(), i++);
    }
    std::vector<vngraph::Edge> own(edges().begin(), edges().end());
    edgeOfFaceUse.clear();
    for (const auto &[use, handle] : map) {
        const auto at = position.find(handle.get_property());
        // The source map is walked in key order, so the end is the right hint and each insertion
        // is cheap.
        edgeOfFaceUse.emplace_hint(edgeOfFaceUse.end(), use,
                                   at != position.end() ? own[at->second] : withoutReference(handle));
    }
}

bool FaceGraph::holds(vngraph::Vertex v, FaceUseDescriptor use) const
{
    const auto &faces = (*this)[v].upwardFaces;
    return std::find(faces.begin(), faces.end(), use) != faces.end();
}

// Only the first face use decides whether the node exists. If it does, the stored node is returned
// as it is and the rest of the block is ignored. A block without face uses gets a new vertex on
// each call.
vngraph::Vertex FaceGraph::addNode(const NodeBlock &block)
{
    if (!block.upwardFaces.empty()) {
        const auto found = vertexOfFaceUse.find(block.upwardFaces.front());
        if (found != vertexOfFaceUse.end()) {
            return found->second;
        }
    }
    const vngraph::Vertex v = addVertex(block);
    for (const FaceUseDescriptor use : block.upwardFaces) {
        vertexOfFaceUse[use] = v;
    }
    return v;
}

// Joins an edge that already links u and v, or creates one. The caller may name the ends in either
// order: say the edge was made from 0 to 1, with its first From use on node 0. A later call with u
// = 1 and a from lying on node 1 then puts from into the To list and to into the From list.
// Joining needs the B-rep and throws without it, while a new edge does not.
vngraph::Edge FaceGraph::addEdge(vngraph::Vertex u, vngraph::Vertex v, const vnstd::vector<FaceUseDescriptor> &faces,
                                 EdgeUseDescriptor from, EdgeUseDescriptor to)
{
    vngraph::Edge handle;
    if (const auto existing = findEdge(u, v)) {
        if (!brepHandle) {
            throw VNexception("Face graph: joining an existing edge needs the graph's B-rep");
        }
        handle = *existing;
        EdgeBlock &block = (*this)[handle];
        // Which boundary list belongs to u: the one whose first edge use lies on one of
        // u's face uses.
        bool fromIsU = false;
        if (!block.boundaryEUsFrom.empty()) {
            fromIsU = holds(u, brepHandle->faceUse(block.boundaryEUsFrom.front()));
        } else if (!block.boundaryEUsTo.empty()) {
            fromIsU = !holds(u, brepHandle->faceUse(block.boundaryEUsTo.front()));
        }
        auto &uList = fromIsU ? block.boundaryEUsFrom : block.boundaryEUsTo;
        auto &vList = fromIsU ? block.boundaryEUsTo : block.boundaryEUsFrom;
        // The two arguments may themselves be swapped relative to u and v, so the side of from is
        // tested too.
        if (holds(u, brepHandle->faceUse(from))) {
            appendUnlessHeld(uList, from);
            appendUnlessHeld(vList, to);
        } else {
            appendUnlessHeld(uList, to);
            appendUnlessHeld(vList, from);
        }
        block.upwardFaces.insert(block.upwardFaces.end(), faces.begin(), faces.end());
        // Sorting brings equal face uses together, which std::unique needs to drop the repeats. A
        // new edge, in contrast, stores the face uses in the order given.
        std::sort(block.upwardFaces.begin(), block.upwardFaces.end());
        block.upwardFaces.erase(std::unique(block.upwardFaces.begin(), block.upwardFaces.end()), block.upwardFaces.end());
    } else {
        handle = BaseGraph::addEdge(u, v, EdgeBlock{faces, {from}, {to}});
    }
    for (const FaceUseDescriptor use : faces) {
        edgeOfFaceUse[use] = handle;
    }
    return handle;
}

// When both boundary lists have entries, the other overload places the first pair and registers
// the face uses; the loops here start at 1 to add the remainder.
vngraph::Edge FaceGraph::addEdge(vngraph::Vertex u, vngraph::Vertex v, const EdgeBlock &block)
{
    if (!block.boundaryEUsFrom.empty() && !block.boundaryEUsTo.empty()) {
        const vngraph::Edge handle =
            addEdge(u, v, block.upwardFaces, block.boundaryEUsFrom.front(), block.boundaryEUsTo.front());
        EdgeBlock &stored = (*this)[handle];
        // Tested against the lists as they were after the first entries went in.
        const auto fromBefore = stored.boundaryEUsFrom;
        const auto toBefore = stored.boundaryEUsTo;
        for (std::size_t i = 1; i < block.boundaryEUsFrom.size(); ++i) {
            if (std::find(fromBefore.begin(), fromBefore.end(), block.boundaryEUsFrom[i]) == fromBefore.end()) {
                stored.boundaryEUsFrom.push_back(block.boundaryEUsFrom[i]);
            }
        }
        for (std::size_t i = 1; i < block.boundaryEUsTo.size(); ++i) {
            if (std::find(toBefore.begin(), toBefore.end(), block.boundaryEUsTo[i]) == toBefore.end()) {
                stored.boundaryEUsTo.push_back(block.boundaryEUsTo[i]);
            }
        }
        return handle;
    }

    // A block with an empty boundary list: a new edge takes the block as it is; an
    // existing edge takes the face uses and, list by list, the edge uses it lacks.
    vngraph::Edge handle;
    if (const auto existing = findEdge(u, v)) {
        handle = *existing;
        EdgeBlock &stored = (*this)[handle];
        bool sameEnds = true;
        // The stored edge is found by its property pointer, and its source tells whether u is the
        // end it was created from. If it runs the other way, the From and To lists change places.
        for (const vngraph::Edge &e : edges()) {
            if (e.get_property() == handle.get_property()) {
                sameEnds = source(e) == u;
                break;
            }
        }
        for (const EdgeUseDescriptor e : block.boundaryEUsFrom) {
            appendUnlessHeld(sameEnds ? stored.boundaryEUsFrom : stored.boundaryEUsTo, e);
        }
        for (const EdgeUseDescriptor e : block.boundaryEUsTo) {
            appendUnlessHeld(sameEnds ? stored.boundaryEUsTo : stored.boundaryEUsFrom, e);
        }
        stored.upwardFaces.insert(stored.upwardFaces.end(), block.upwardFaces.begin(), block.upwardFaces.end());
        std::sort(stored.upwardFaces.begin(), stored.upwardFaces.end());
        stored.upwardFaces.erase(std::unique(stored.upwardFaces.begin(), stored.upwardFaces.end()), stored.upwardFaces.end());
    } else {
        handle = BaseGraph::addEdge(u, v, block);
    }
    for (const FaceUseDescriptor use : block.upwardFaces) {
        edgeOfFaceUse[use] = handle;
    }
    return handle;
}

// An edge that cannot be resolved is ignored. The face uses are read from the edge's block, so the
// map entries go before the edge does.
void FaceGraph::removeEdge(const vngraph::Edge &edge)
{
    const auto stored = resolve(edge);
    if (!stored) {
        return;
    }
    for (const FaceUseDescriptor use : (*this)[*stored].upwardFaces) {
        edgeOfFaceUse.erase(use);
    }
    BaseGraph::removeEdge(*stored);
}

// A vertex number out of range is ignored. Incident edges go first, while the old numbering still
// holds.
void FaceGraph::removeNode(vngraph::Vertex v)
{
    if (v >= vertexCount()) {
        return;
    }
    for (const FaceUseDescriptor use : (*this)[v].upwardFaces) {
        vertexOfFaceUse.erase(use);
    }
    // Works on a copy, because removeEdge changes the list of out-edges being walked.
    const std::vector<vngraph::Edge> incident(outEdges(v).begin(), outEdges(v).end());
    for (const vngraph::Edge &e : incident) {
        removeEdge(e);
    }
    removeVertex(v);
    // Vertices above the removed one move down by one, and both maps have to follow. After
    // removing 2 from 0 to 4, the old 3 is 2 and the old 4 is 3.
    for (auto &[use, vertex] : vertexOfFaceUse) {
        if (vertex > v) {
            --vertex;
        }
    }
    for (auto &[use, handle] : edgeOfFaceUse) {
        if (handle.m_source > v) {
            --handle.m_source;
        }
        if (handle.m_target > v) {
            --handle.m_target;
        }
    }
}

// Compares by content, not by vertex number: an edge matches one with an equal block whose ends
// have equal node blocks and degrees, in either direction.
bool FaceGraph::operator==(const FaceGraph &other) const
{
    if (vertexCount() != other.vertexCount() || edgeCount() != other.edgeCount()) {
        return false;
    }
    const auto sameVertex = [&](vngraph::Vertex a, vngraph::Vertex b) {
        return (*this)[a] == other[b] && degree(a) == other.degree(b);
    };
    for (const vngraph::Edge &e : edges()) {
        const EdgeBlock &block = (*this)[e];
        const vngraph::Vertex s = source(e);
        const vngraph::Vertex t = target(e);
        const bool found = std::any_of(other.edges().begin(), other.edges().end(), [&](const vngraph::Edge &o) {
            if (!(block == other[o])) {
                return false;
            }
            const vngraph::Vertex os = source(o);
            const vngraph::Vertex ot = target(o);
            return (sameVertex(s, os) && sameVertex(t, ot)) || (sameVertex(s, ot) && sameVertex(t, os));
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

// Takes fresh handles from the stored edges. Where a face use occurs more than once the first
// occurrence is kept, since emplace does not overwrite.
void FaceGraph::rebuildFaceUseMaps()
{
    edgeOfFaceUse.clear();
    vertexOfFaceUse.clear();
    for (const vngraph::Edge &e : edges()) {
        for (const FaceUseDescriptor use : (*this)[e].upwardFaces) {
            edgeOfFaceUse.emplace(use, e);
        }
    }
    for (const vngraph::Vertex v : vertices()) {
        for (const FaceUseDescriptor use : (*this)[v].upwardFaces) {
            vertexOfFaceUse.emplace(use, v);
        }
    }
}

// Replaces only the base graph. The B-rep and the keys of both maps stay as they were, and the
// edge handles lose their reference because they pointed at the replaced edges. Call
// rebuildFaceUseMaps to make the maps describe the new graph.
void FaceGraph::copyBaseGraph(const BaseGraph &source)
{
    if (&source == this) {
        return;
    }
    BaseGraph::operator=(source);
    for (auto &[use, handle] : edgeOfFaceUse) {
        handle = withoutReference(handle);
    }
}

// If both uses of the face have a node, the even one wins.
std::optional<vngraph::Vertex> FaceGraph::nodeOfFace(FaceDescriptor face) const
{
    const auto [even, odd] = Brep::faceUses(face);
    if (const auto v = findNode(even)) {
        return v;
    }
    return findNode(odd);
}

std::optional<vngraph::Vertex> FaceGraph::findNode(FaceUseDescriptor faceUse) const
{
    const auto found = vertexOfFaceUse.find(faceUse);
    if (found == vertexOfFaceUse.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vngeo::d3::graph

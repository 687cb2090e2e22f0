/*
 * Wraps a kit solid and derives its adjacency tables when they are first asked for. The
 * constructor only records the counts and takes over the solid; tables() then converts the kit's
 * raw index lists to descriptor types and works out which edges meet at each vertex. Later calls
 * return the same tables.
 */
#include "vngeo3d/d3/breptopology.hpp"

#include "vnstd/vnexception.hpp"

namespace vngeo::d3::detail {

namespace {
template <typename T>
vnstd::vector<T> typed(const std::vector<std::uint32_t> &values)
{
    vnstd::vector<T> out;
    out.reserve(values.size());
    for (const auto v : values) {
        out.push_back(T(v));
    }
    return out;
}
template <typename T>
vnstd::vector<vnstd::vector<T>> typedLists(const std::vector<std::vector<std::uint32_t>> &lists)
{
    vnstd::vector<vnstd::vector<T>> out;
    out.reserve(lists.size());
    for (const auto &l : lists) {
        out.push_back(typed<T>(l));
    }
    return out;
}
} // namespace

// The counts have to be read before the solid is moved from. Members initialise in the order the
// class declares them, whatever this list says, so solid must stay declared after the counts.
BrepTopology::BrepTopology(brepkit::Solid kitSolid)
    : edgeCount(kitSolid.edgeCount())
    , faceCount(kitSolid.faceCount())
    , vertexCount(kitSolid.vertexCount())
    , solid(std::move(kitSolid))
{
}

BrepTopology::~BrepTopology() = default;

// Concurrent first callers wait for one build. If the build throws, the once flag stays unset and
// the next call tries again.
const BrepTables &BrepTopology::tables() const
{
    std::call_once(built, [this] {
        auto kitTables = solid.topology();
        if (!kitTables) {
            throw VNexception("B-rep topology: " + kitTables.error().message);
        }
        brepkit::SolidTopology &t = kitTables.value();
        // Filled locally and handed to builtTables at the very end, so an exception halfway leaves
        // no partial tables behind.
        auto made = std::make_unique<BrepTables>();
        BrepTables &b = *made;
        b.regionOuterShell = std::move(t.regionOuterShell);
        b.regionShells = typedLists<ShellDescriptor>(t.regionShells);
        b.shellRegion = std::move(t.shellRegion);
        b.shellFaceUses = typedLists<FaceUseDescriptor>(t.shellFaceUses);
        b.faceUseShell = std::move(t.faceUseShell);
        b.faceLoopRange.reserve(t.faceLoopRange.size());
        for (const auto &r : t.faceLoopRange) {
            b.faceLoopRange.emplace_back(r[0], r[1]);
        }
        b.loopEdgeUses = typedLists<EdgeUseDescriptor>(t.loopEdgeUses);
        b.edgeEdgeUses = typedLists<EdgeUseDescriptor>(t.edgeEdgeUses);
        b.coedgeEdge = std::move(t.coedgeEdge);
        b.coedgeLoop = std::move(t.coedgeLoop);
        b.coedgeFace = typed<FaceDescriptor>(t.coedgeFace);
        b.edgeVertexPairs = std::move(t.edgeVertexPairs);
        b.vertexFaces = typedLists<FaceDescriptor>(t.vertexFaces);
        b.vertexEdges.resize(vertexCount);
        // Edge e has its ends at 2e and 2e + 1, so edge 3 reads entries 6 and 7. An end index
        // outside the vertex range is skipped, and a closed edge, whose ends are the same vertex,
        // is listed there once.
        for (EdgeDescriptor e = 0; e < edgeCount; ++e) {
            const VertexDescriptor from = b.edgeVertexPairs[2 * e];
            const VertexDescriptor to = b.edgeVertexPairs[2 * e + 1];
            if (from < vertexCount) {
                b.vertexEdges[from].push_back(e);
            }
            if (to < vertexCount && to != from) {
                b.vertexEdges[to].push_back(e);
            }
        }
        b.coedgeSameSense = std::move(t.coedgeSameSense);
        builtTables = std::move(made);
    });
    return *builtTables;
}

} // namespace vngeo::d3::detail

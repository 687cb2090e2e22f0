/*
 * Turns the kit's enumeration of one solid into descriptor-typed index tables, then derives the
 * edges at each vertex and a planar flag per face. The constructor does all of it in one pass,
 * reading the counts first because the derived tables are sized by them.
 */
#include "d3/breptopology.hpp"

#include <vnexception.hpp>

namespace vngeo::d3::detail {

namespace {
// Position i of the result comes from position i of the input, so indices into the kit's table
// stay valid.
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

BrepTopology::BrepTopology(brepkit::Solid kitSolid)
    : solid(std::move(kitSolid))
{
    // Asks the member, since kitSolid has already been moved from.
    auto tables = solid.topology();
    if (!tables) {
        throw VNexception("B-rep topology: " + tables.error().message);
    }
    brepkit::SolidTopology &t = tables.value();
    edgeCount = t.edgeCount;
    faceCount = t.faceCount;
    vertexCount = t.vertexCount;
    regionOuterShell = std::move(t.regionOuterShell);
    regionShells = typedLists<ShellDescriptor>(t.regionShells);
    shellRegion = std::move(t.shellRegion);
    shellFaceUses = typedLists<FaceUseDescriptor>(t.shellFaceUses);
    faceUseShell = std::move(t.faceUseShell);
    faceLoopRange.reserve(t.faceLoopRange.size());
    for (const auto &r : t.faceLoopRange) {
        faceLoopRange.emplace_back(r[0], r[1]);
    }
    loopEdgeUses = typedLists<EdgeUseDescriptor>(t.loopEdgeUses);
    edgeEdgeUses = typedLists<EdgeUseDescriptor>(t.edgeEdgeUses);
    coedgeEdge = std::move(t.coedgeEdge);
    coedgeLoop = std::move(t.coedgeLoop);
    coedgeFace = typed<FaceDescriptor>(t.coedgeFace);
    edgeVertexPairs = std::move(t.edgeVertexPairs);
    vertexFaces = typedLists<FaceDescriptor>(t.vertexFaces);
    vertexEdges.resize(vertexCount);
    // Edge e has its ends at 2e and 2e + 1, so edge 3 reads entries 6 and 7. Going up through e
    // keeps each vertex's list ascending.
    for (EdgeDescriptor e = 0; e < edgeCount; ++e) {
        const VertexDescriptor from = edgeVertexPairs[2 * e];
        const VertexDescriptor to = edgeVertexPairs[2 * e + 1];
        // An end index outside the vertex range is skipped, which also keeps the access within
        // vertexEdges.
        if (from < vertexCount) {
            vertexEdges[from].push_back(e);
        }
        // An edge that starts and ends at one vertex is listed there once.
        if (to < vertexCount && to != from) {
            vertexEdges[to].push_back(e);
        }
    }
    coedgeSameSense = std::move(t.coedgeSameSense);
    computePlanarFlags();
}

// Needs faceCount and the solid to be set; it overwrites each flag, so running it again is
// harmless.
void BrepTopology::computePlanarFlags()
{
    facePlanar.resize(faceCount);
    for (unsigned f = 0; f < faceCount; ++f) {
        facePlanar[f] = solid.isPlanarFace(f);
    }
}

} // namespace vngeo::d3::detail

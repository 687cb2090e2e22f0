#pragma once

// The index tables of one solid and the owner of the kit solid. The counts are known at
// once; the tables are built from the geometry kit's enumeration on first use (by
// whichever thread asks first) and never change: a solid that is only read and written
// again, as a document round does, never needs them. Read through the accessors of Brep.

#include "vngeo3d/d3/descriptors.hpp"

#include "brepkit/solid.hpp"
#include "vnstd/vnstdvector.hpp"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vngeo::d3::detail {

struct BrepTables
{
    vnstd::vector<ShellDescriptor> regionOuterShell;
    vnstd::vector<vnstd::vector<ShellDescriptor>> regionShells;
    vnstd::vector<RegionDescriptor> shellRegion;
    vnstd::vector<vnstd::vector<FaceUseDescriptor>> shellFaceUses;
    vnstd::vector<ShellDescriptor> faceUseShell;
    vnstd::vector<std::pair<LoopDescriptor, LoopDescriptor>> faceLoopRange;
    vnstd::vector<vnstd::vector<EdgeUseDescriptor>> loopEdgeUses;
    vnstd::vector<vnstd::vector<EdgeUseDescriptor>> edgeEdgeUses;
    vnstd::vector<EdgeDescriptor> coedgeEdge;
    vnstd::vector<LoopDescriptor> coedgeLoop;
    vnstd::vector<FaceDescriptor> coedgeFace;
    vnstd::vector<VertexDescriptor> edgeVertexPairs;
    vnstd::vector<vnstd::vector<FaceDescriptor>> vertexFaces;
    // Per vertex the edges starting or ending there, ascending.
    vnstd::vector<vnstd::vector<EdgeDescriptor>> vertexEdges;
    std::vector<bool> coedgeSameSense;
};

class BrepTopology
{
public:
    explicit BrepTopology(brepkit::Solid solid);
    BrepTopology(const BrepTopology &) = delete;
    BrepTopology &operator=(const BrepTopology &) = delete;
    ~BrepTopology();

    [[nodiscard]] const brepkit::Solid &kitBrep() const { return solid; }
    // Throws VNexception when the kit cannot enumerate the solid (and tries again on the
    // next request).
    [[nodiscard]] const BrepTables &tables() const;

    unsigned edgeCount = 0;
    unsigned faceCount = 0;
    unsigned vertexCount = 0;

private:
    brepkit::Solid solid;
    mutable std::once_flag built;
    mutable std::unique_ptr<const BrepTables> builtTables;
};

} // namespace vngeo::d3::detail

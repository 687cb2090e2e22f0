#pragma once

// The index tables of one solid, built once from the geometry kit's enumeration and
// never changed; the owner of the kit solid. Read through the accessors of Brep.

#include "d3/descriptors.hpp"

#include <solid.hpp>
#include <vnstdvector.hpp>

#include <utility>
#include <vector>

namespace vngeo::d3::detail {

class BrepTopology
{
public:
    // Takes the kit solid and builds every table; throws VNexception when the kit
    // cannot enumerate the solid.
    explicit BrepTopology(brepkit::Solid solid);
    BrepTopology(const BrepTopology &) = delete;
    BrepTopology &operator=(const BrepTopology &) = delete;

    [[nodiscard]] const brepkit::Solid &kitBrep() const { return solid; }
    void computePlanarFlags();

    unsigned edgeCount = 0;
    unsigned faceCount = 0;
    unsigned vertexCount = 0;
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
    std::vector<bool> facePlanar;

private:
    brepkit::Solid solid;
};

} // namespace vngeo::d3::detail

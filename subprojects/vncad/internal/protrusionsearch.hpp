#pragma once

// The search for formed features of a sheet: growing the face graph of a protrusion from
// a hole in a sheet face, and telling whether two protrusions found from the two sheet
// surfaces are the two sides of one bead.
//
// Read-only over the sheet, its B-rep and the relation map; the face distances fill
// their own cache under its lock.

#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace vncad::detail {

// What growing a protrusion needs besides the graph being grown.
struct ProtrusionSearch
{
    const vngeo::d3::Brep &brep;
    // The working relations: face use -> its side of the sheet.
    const SurfaceRelations &relations;
    // Every face use of the sheet, ascending.
    const FaceUses &sheetFaceUses;
    // The surface graph that holds the scanned node.
    const vngeo::d3::graph::FaceGraph &surfaceGraph;
};

// Every face use adjacent to a face use of the property, repeats kept.
[[nodiscard]] FaceUses adjacentFaceUsesOfProperty(const Sheet &sheet, const SheetSurfaceProperty &property);

// Grows `candidate` (which holds the seed face use of `scanned`) breadth first across the
// queued edge uses, which lie on face uses the candidate holds: the face use across each
// edge becomes a node unless it is a sheet face use, lies in `scanned` or on the opposite
// side of `scanned`, or lies outside the first outer shell; one already in the candidate
// only gets an edge. The queue ends empty. Throws std::out_of_range ("Unable to find key
// in unordered_map.") when the relations hold no live side with a live opposite for the
// first face use of `scanned`.
void growProtrusion(const ProtrusionSearch &search, vngeo::d3::graph::FaceGraph &candidate,
                    std::deque<vngeo::d3::EdgeUseDescriptor> &edgeUses, vngraph::Vertex scanned);

// Pairs the protrusions found from the upper surface with those found from the lower one
// into beads. A lower protrusion is the other side of an upper one when it hangs on the
// partner vertex of the upper one's attachment, the two share no face use, and every node
// of the upper one has a node of the lower one at the sheet thickness (within half the
// distances' reference length), by the first face use of each node.
//
// Faces whose mesh boxes lie farther apart than the thickness plus that reach are not
// measured: face distances are taken between points of the meshes, so they are never
// shorter than the gap between the boxes. The upper node of the smallest box is measured
// first against the faces of all lower protrusions on the partner vertex; only those with
// a face at the thickness from it are tested further.
class OppositeProtrusions
{
public:
    OppositeProtrusions(const Sheet &sheet, const std::vector<Protrusion> &lower);

    // The first lower protrusion not yet paired that is the other side of `upper`, which
    // pairs it; nothing without a partner vertex. The lower protrusions may be moved
    // from once paired.
    [[nodiscard]] std::optional<std::size_t> pair(const Protrusion &upper, std::optional<vngraph::Vertex> partner);
    [[nodiscard]] bool isPaired(std::size_t k) const { return paired.at(k) != 0; }

private:
    // The box of the face's mesh; nothing when the face has none.
    const vngeo::Box<double, 3> *meshBox(FaceUseDescriptor use);
    [[nodiscard]] bool mayBeAtThickness(FaceUseDescriptor lowerUse, FaceUseDescriptor upperUse);
    [[nodiscard]] bool isAtThickness(FaceUseDescriptor lowerUse, FaceUseDescriptor upperUse);

    const Sheet &sheet;
    // Per lower protrusion: its face uses, sorted, and the first face use of each node
    // that has one.
    std::vector<FaceUses> lowerFaces;
    std::vector<FaceUses> lowerNodeFaces;
    std::vector<char> paired;
    // The lower protrusions on one vertex of the lower surface, ascending, and the first
    // face uses of their nodes, sorted without repeats.
    struct OnVertex
    {
        std::vector<std::size_t> protrusions;
        FaceUses nodeFaces;
    };
    std::map<vngraph::Vertex, OnVertex> onVertex;
    // By face index, made on first use; an empty box for a face without mesh.
    std::vector<std::optional<vngeo::Box<double, 3>>> boxes;
};

// The normal of the face at its middle, negated for the odd use.
[[nodiscard]] vngeo::Vector<double, 3> faceUseNormal(const vngeo::d3::Brep &brep, FaceUseDescriptor use);

// The exception of a relation lookup that must succeed.
[[noreturn]] void throwMissingRelation();

} // namespace vncad::detail

#pragma once

// The search for formed features of a sheet: growing the face graph of a protrusion from
// a hole in a sheet face, and telling whether two protrusions found from the two sheet
// surfaces are the two sides of one bead.
//
// Read-only over the sheet, its B-rep and the relation map; the face distances fill
// their own cache under its lock.

#include "part.hpp"

#include <d3/brep.hpp>

#include <deque>
#include <optional>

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

// Whether `lower` is the other side of `upper`: `lower` hangs on the expected vertex of
// the other surface, the two share no face use, and every node of `upper` has a node of
// `lower` at the sheet thickness (within half the distances' reference length).
[[nodiscard]] bool isOppositeProtrusion(const Protrusion &upper, std::optional<vngraph::Vertex> partner, const Sheet &sheet,
                                        const Protrusion &lower);

// The normal of the face at its middle, negated for the odd use.
[[nodiscard]] vngeo::Vector<double, 3> faceUseNormal(const vngeo::d3::Brep &brep, FaceUseDescriptor use);

// The exception of a relation lookup that must succeed.
[[noreturn]] void throwMissingRelation();

} // namespace vncad::detail

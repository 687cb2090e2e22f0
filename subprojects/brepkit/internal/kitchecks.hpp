#pragma once

// Invariant checks of the kit's plain booleans and of the crossing split, run where
// ZORV_CHECK runs them (see vnchecks.hpp). Each throws VNexception saying what failed.

#include "crossingsplit.hpp"
#include "plainregion.hpp"

#include "vnstd/vnchecks.hpp"

#include <string_view>
#include <vector>

namespace brepkit::Internal {

// The region keeps the conventions of plainregion.hpp: ring and face ends in order, every
// ring of at least three points without two consecutive points alike, each face's outer
// ring counter-clockwise and its holes clockwise, and no two edges of the region crossing
// (meeting at single points is allowed). `where` names the operation in the message.
void checkPlainRegion(const PlainRegion &region, std::string_view where);

// The pieces of every split edge run from the edge's start vertex to its end vertex, each
// beginning at the vertex where the one before ends and forward along the edge's curve;
// every new vertex between pieces of one operand's edge is shared by pieces of the other's
// edges (each crossing splits both edges); and no edge is both split and left to the fuse.
void checkCrossingSplit(const CrossingSplit &split, const std::vector<TopoDS_Edge> &first,
                        const std::vector<TopoDS_Edge> &second);

} // namespace brepkit::Internal

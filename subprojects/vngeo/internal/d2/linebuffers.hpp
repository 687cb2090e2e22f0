#pragma once

// The boundary of the union of the buffers of a path of lines, found without the buffers.

#include "d2/polygon.hpp"

#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

// The boundary loops of the union of the capsules at the distance d > 0 around the
// segments of a path of lines (the buffers of segmentBuffer), each with the union on its
// left (outer loops counter-clockwise, holes clockwise), as the loop extraction gives
// them after uniting the capsules: merged by mergeSegments, loops without area left out.
//
// The boundary lies on the lines at the distance beside each segment and on the circles
// of that radius around the segments' ends, where no capsule holds it: those pieces are
// split where they cross each other, kept where no capsule holds them, and chained at
// their shared crossing points. Absent for a path with an arc, a gap between segments or
// a segment shorter than 1e-4, and wherever the loop extraction's snapping could decide
// otherwise: kept pieces shorter than its snapping distance, or their ends nearer to each
// other than that, or crossings at the ends of pieces. The caller then unites the
// capsules themselves.
[[nodiscard]] std::optional<std::vector<Polygon>> lineBufferLoops(const Path &path, double d);

// For an open path of lines and the loop of lineBufferLoops that runs round it (the only
// loop of the union): what loopSectionAlongPath gives at the signed distance (the loop
// as it is for a positive one, reversed for a negative one), taken from the loop's
// segments without its samples. That section runs from the start cap to the end cap when
// each cap is one arc about the path's end, between the points where the sides touch it,
// and nothing else of the loop comes within the samples' nearness margin of that end.
// Absent otherwise.
[[nodiscard]] std::optional<Path> capToCapSection(const Path &path, const Polygon &loop, double distance);

} // namespace vngeo::d2::Internal

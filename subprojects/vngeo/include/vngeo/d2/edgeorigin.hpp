#pragma once

// Where an edge of a discretised or integer contour comes from.

#include <cstdint>
#include <vector>

namespace vngeo::d2 {

// The source of one polyline edge: the index of the segment of the contour it
// approximates and whether that segment is an arc.
struct EdgeOrigin
{
    std::int64_t segmentIndex = 0;
    bool fromArc = false;

    friend constexpr bool operator==(const EdgeOrigin &, const EdgeOrigin &) = default;
};

using EdgeOrigins = std::vector<EdgeOrigin>;

// The origins of a contour whose points are being reversed, so that every edge keeps its
// own origin travelled the other way: with L the segment index of the last origin every
// index i becomes L - i, the order is reversed and the first origin moves to the end.
// An empty list stays empty.
void mirrorPositionSequence(EdgeOrigins &origins);

} // namespace vngeo::d2

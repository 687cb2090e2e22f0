#pragma once

// Invariant checks of the loop extraction, run where ZORV_CHECK runs them (see
// vnchecks.hpp). Each throws VNexception saying what failed.

#include "vngeo/d2/polygon.hpp"

#include "vnstd/vnchecks.hpp"

#include <string_view>
#include <vector>

namespace vngeo::d2 {

// No two line pieces cross away from their ends: a crossing counts where each end of
// either piece lies farther than `clearance` from the other's line, on opposite sides.
// Pieces nearer to each other than that are the snapping's to join.
void checkNoCrossings(const std::vector<Segment> &pieces, double clearance, std::string_view where);

// Every loop is a closed chain: each segment starts within `clearance` of where the one
// before ends, and the last ends within `clearance` of the first one's start.
void checkClosedLoops(const std::vector<Polygon> &loops, double clearance, std::string_view where);

// The offset of the path at the distance d > 0 is one chain (each segment starts within
// `clearance` of where the one before ends), closed when the path is, and its segments'
// ends and its arcs' middles lie at the distance from the path within `clearance`: none
// inside the buffer, none beyond it.
void checkOffset(const Path &path, const Path &offset, double d, double clearance, std::string_view where);

} // namespace vngeo::d2

#pragma once

// Offsets of open and closed paths of lines and arcs, and the integer ring of a polygon.
//
// Sign convention: a positive distance offsets to the right of the direction of travel, a
// negative one to the left. A path of one segment is offset exactly; a longer path is
// replaced by the union of the regions within the distance of its segments (segment
// buffers), and one boundary loop of that union is cut between the points nearest to the
// path's ends. Lengths below 1e-4 count as zero throughout.
//
// Every polygon made here computes its lazy values in the calling thread; nothing is
// shared between threads (each keeps its own work arrays from one offset to the next), so
// the functions may run on several threads at once.

#include "vngeo/d2/integertypes.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <utility>
#include <vector>

namespace vngeo::d2 {

// The path at the signed distance beside the path, in the path's direction; the input
// itself for |distance| below 1e-4; empty where there is no offset (an arc whose radius
// would vanish, a closed path offset inwards past its middle, an open path whose offset
// side cannot be told apart, an empty path). An open path's offset follows the loop of the
// union on which most of its raw offset on that side lies, and starts at the point of that
// loop nearest to the path's start: where the start lies in a notch narrower than
// twice the distance that point lies beyond the notch, while GEOS's offset curve starts
// where its raw offset first reaches the buffer's boundary. Throws VNexception for a
// distance or a point of the path (an end, an arc's centre) that is not a finite number.
[[nodiscard]] Path offsetPath(const Path &path, double distance);

// The region within d > 0 of the segment, counter-clockwise: a capsule for a line, a band
// with round caps for an arc. `second` is empty except for arcs of more than a half turn,
// which are buffered as their two halves.
[[nodiscard]] std::pair<Polygon, Polygon> segmentBuffer(const Segment &segment, double d);
// The buffer of an arc of at most a half turn; its caps meet on the centre's side when
// d + 1e-4 is not below the radius.
[[nodiscard]] Polygon arcBuffer(const Segment &arc, double d);
// The buffers of every segment with |distance|, in path order, a half-turn split adding
// its second polygon right after the first.
[[nodiscard]] std::vector<Polygon> segmentBuffers(const Path &path, double distance);

// The part of the closed loop that accompanies the path: from the loop sample where the
// samples nearest to the path's start end, forward to the first loop sample nearest to
// its end; the whole loop from that sample for a closed path, and for an open one whose
// ends map to the same sample (ends nearer to each other than the distance, the loop
// passing round them).
[[nodiscard]] Path loopSectionAlongPath(const Path &path, const Polygon &loop);

// The polygon as an integer ring of unit scale: line starts and every k-th arc sample with
// k = max(1, min(samples, 250) / 4), truncated towards zero and saturated at the 32-bit
// limits. (The nesting's four-argument toIntegerRing, with its shrink flag, tolerance and
// scale, is a different conversion.)
[[nodiscard]] IntegerRing toIntegerRing(const Polygon &polygon);

} // namespace vngeo::d2

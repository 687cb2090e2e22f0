#pragma once

// The split of two sets of edges at each other's crossings, computed from the curves for
// lines and arcs in z = 0, where Open CASCADE's general fuse would find the same
// crossings by its much slower edge-edge interferences.
//
// A crossing is clear where the curves cross at a clear angle, farther than twice the
// tolerance (the nearness) from both edges' ends, and apart from every other crossing on
// either edge by more than the stretch over which the curves run within the nearness of
// each other (the nearness over the sine, twice). A crossing a few hundredths from an end
// is clear too: it lies on one of the two edges that meet there. Where two edges come
// within the nearness of each other otherwise (touching curves, an end on or near the
// other edge, overlapping pieces), or an edge has another curve or a location, the pair
// is unclear, and so is every edge joined to it by pairs of edges that cross, come within
// the margin of each other or are unclear: those go to the fuse together, so that no edge
// the fuse splits crosses or comes near one split here.

#include <Bnd_Box.hxx>
#include <TopoDS_Edge.hxx>

#include <unordered_map>
#include <vector>

namespace brepkit::Internal {

// The pieces of each edge that a crossing splits, keyed by the edge's TShape, in the
// edge's own (forward) direction and each forward; edges that nothing crosses are not
// listed. Two edges crossing at a point share the piece ends' new vertex there.
using CrossingPieces = std::unordered_map<const void *, std::vector<TopoDS_Edge>>;

struct CrossingSplit
{
    CrossingPieces pieces;
    std::vector<TopoDS_Edge> unclear[2]; // of each operand, forward, for the fuse
};

// `tolerance`: the operation's tolerance; the nearness is twice and the margin 100 times
// the largest of it and the tolerances of the two edges of a pair and their vertices.
[[nodiscard]] CrossingSplit splitAtCrossings(const std::vector<TopoDS_Edge> &first,
                                             const std::vector<TopoDS_Edge> &second, double tolerance);

// Whether an edge of the first set and one of the second run within `tolerance` of each
// other over a stretch longer than `stretch`, farther apart somewhere on it than their own
// tolerances allow: lines nearly along one line, arcs nearly on one circle. Open CASCADE's
// fuse takes such edges as apart, crossing (if at all) somewhere along the stretch, while
// the classification of their pieces takes them as on each other's boundary. Only the
// pairs whose boxes, grown by the tolerance, meet are looked at.
[[nodiscard]] bool runAlongEachOther(const std::vector<TopoDS_Edge> &first, const std::vector<TopoDS_Edge> &second,
                                     double tolerance, double stretch);

// Adds the box of a line or an arc in z = 0 (its ends and the farthest points along the
// axes that an arc passes), widened by the edge's tolerance, as Open CASCADE's box of the
// edge holds it; false, and nothing added, for other edges.
bool addPlanarEdgeBox(const TopoDS_Edge &edge, Bnd_Box &box);

} // namespace brepkit::Internal

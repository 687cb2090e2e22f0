#pragma once

// Where a formed feature of a sheet meets its sheet face, how large a countersink is, and
// the tests that tell pockets and countersinks among the protrusions.
//
// A feature (a Protrusion, Pocket or Countersinking) sits on one vertex of one surface
// graph of its sheet (the upper one for upperSurfaceGraphFlag 1); the face uses of that
// vertex are the feature's sheet face uses. Its own graph holds that sheet face as its base
// vertex (the first vertex holding one of them) and the faces reached through a hole in it.
// Face-use and edge sets are sorted vectors of indices; every set operation here works on
// them by sorting, binary search and merging.
//
// Pure functions of an immutable B-rep, sheet and feature; any thread may call them.

#include "vncad/part.hpp"

#include <optional>
#include <vector>

namespace vncad {

using vngeo::d3::EdgeDescriptor;
using vngeo::d3::LoopUseDescriptor;
using LoopUses = std::vector<LoopUseDescriptor>;
using Edges = std::vector<EdgeDescriptor>;

struct CountersinkDimensions
{
    // The loop use of the sheet face along which the countersink opens (its rim).
    LoopUseDescriptor boundaryLoop = 0;
    // The radius of the circle where the cone meets the hole.
    double radius = 0;
    // The distance of that circle's centre from the sheet face's surface.
    double depth = 0;
};

// The loop uses of the feature's sheet face uses that the feature's own faces border along
// their whole length: per sheet face use (ascending) its outer loop use, then its inner
// loop uses in the B-rep's order. For a feature attached through one hole, that hole.
[[nodiscard]] LoopUses featureBoundaryLoops(const Protrusion &feature, const Sheet &sheet);
// The first of them; nothing when there is none.
[[nodiscard]] std::optional<LoopUseDescriptor> featureBoundaryLoop(const Protrusion &feature, const Sheet &sheet);
// Nothing when the feature has no boundary loop, no base vertex, or no circular edge on
// the outer loops of the base's neighbours (the cone) outside the boundary loop. Of
// several such edges the one of the lowest index gives radius and depth.
[[nodiscard]] std::optional<CountersinkDimensions> countersinkDimensions(const Protrusion &countersinking,
                                                                         const Sheet &sheet);

namespace detail {

// The face uses of the feature's vertex in the surface graph of its side, sorted; empty
// when the vertex is not one of that graph.
[[nodiscard]] FaceUses attachmentFaceUses(const Protrusion &feature, const Sheet &sheet);
// The first vertex of the graph whose node block holds one of the sorted face uses.
[[nodiscard]] std::optional<vngraph::Vertex> baseVertex(const vngeo::d3::graph::FaceGraph &graph, const FaceUses &sheetFaceUses);

// Appends the edge of every edge use of the loop use, in traversal order.
void appendLoopEdges(const vngeo::d3::Brep &brep, Edges &edges, LoopUseDescriptor loopUse);
// The loops of the sorted sheet face uses all of whose edges the graph's other face uses
// also bound (see featureBoundaryLoops).
[[nodiscard]] LoopUses boundaryLoopUses(const vngeo::d3::graph::FaceGraph &graph, const FaceUses &sheetFaceUses,
                                        const vngeo::d3::Brep &brep);
// The rim of a pocket candidate: featureBoundaryLoops.
[[nodiscard]] LoopUses pocketRim(const Protrusion &protrusion, const Sheet &sheet);

// A straight edge whose tangent at its middle is parallel or antiparallel to the direction.
[[nodiscard]] bool isParallelStraightEdge(const vngeo::d3::Brep &brep, const vngeo::Vector<double, 3> &direction,
                                          EdgeDescriptor edge);
// What a pocket's walls are tested against: the sorted edges of its rim loops and bottom,
// and the normal of its base.
struct PocketWallContext
{
    const vngeo::d3::Brep &brep;
    const Edges &rimAndBottomEdges;
    vngeo::Vector<double, 3> baseNormal;
};
// Every edge of the wall's outer loop outside the context's edges is a straight edge
// along the base normal: the walls meet each other only along such edges.
[[nodiscard]] bool isPocketWall(const PocketWallContext &context, FaceUseDescriptor wall);

// The face uses of every node of the graph, sorted, minus the sorted set (a value listed
// twice in the graph is removed once per occurrence in the set). Two protrusions with
// equal lists are one hole reached from the two sheet surfaces.
[[nodiscard]] FaceUses protrusionPartnerFaceUses(const vngeo::d3::graph::FaceGraph &graph, const FaceUses &sortedSet);

// ---- countersink recognition
// A line through `origin` along `direction` (not necessarily of unit length).
struct AxisLine
{
    vngeo::Point<double, 3> origin;
    vngeo::Vector<double, 3> direction;
};
// Inclined to the base and facing partly along its normal, as a cone face of a countersink.
[[nodiscard]] bool isRisingFaceUse(const vngeo::d3::Brep &brep, const vngeo::Vector<double, 3> &baseNormal, FaceUseDescriptor use);
// A sheet face use, a cone face use, or a face that is perpendicular to the base or faces
// away from it.
[[nodiscard]] bool isAllowedCountersinkFaceUse(const vngeo::d3::Brep &brep, const FaceUses &sheetFaceUses,
                                               const FaceUses &coneFaceUses, const vngeo::Vector<double, 3> &baseNormal,
                                               FaceUseDescriptor use);
// A face with a straight outer-loop edge along the direction (a hole wall) has only
// circular edges of the radius (within 1e-6); other faces pass.
[[nodiscard]] bool cylinderRadiusMatches(const vngeo::d3::Brep &brep, const vngeo::Vector<double, 3> &direction, double radius,
                                         FaceUseDescriptor use);
// A circle centred on the axis, a line along it, or a line that meets it (within 1e-4).
[[nodiscard]] bool isAxisEdge(const vngeo::d3::Brep &brep, const AxisLine &axis, EdgeDescriptor edge);
// Every outer-loop edge of the graph's face uses outside the sorted sheet face uses passes
// isAxisEdge.
[[nodiscard]] bool allEdgesAroundAxis(const vngeo::d3::graph::FaceGraph &graph, const vngeo::d3::Brep &brep,
                                      const AxisLine &axis, const FaceUses &sheetFaceUses);
// The protrusion's faces form a countersunk hole in the sheet face it sits on: a cone that
// widens towards that face next to the base, the cylindrical hole below it of the smallest
// radius found, everything turned about one axis along the sheet normal, and no other face
// facing along the normal. `flangeFaceUses`: the sheet's flange face uses, sorted.
[[nodiscard]] bool isCountersinking(const Protrusion &protrusion, const vngeo::d3::Brep &brep, const FaceUses &flangeFaceUses);

} // namespace detail

} // namespace vncad

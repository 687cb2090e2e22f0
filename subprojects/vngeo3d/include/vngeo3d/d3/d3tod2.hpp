#pragma once

// From 3-D to the plane: loops of B-rep faces seen in a coordinate system as polygons
// (edges mapped into the system, heights dropped), exact face regions built by the
// geometry kit from the faces' edge curves (flat, or unrolled from a cylinder), and the
// silhouette of an assembly seen by a camera.
//
// A coordinate system maps local to outer coordinates: p_outer = origin + R p_local,
// with R a rotation (nothing checks it). The 2-D image of a point under a system is
// (x, y) of its local coordinates; z is its height above the system's xy plane.

#include "vngeo3d/d3/camera.hpp"
#include "vngeo3d/d3/descriptors.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace brepkit {
class Curve;
}

namespace vngeo::d3 {

class Assembly;
class Brep;

// origin + R point.
[[nodiscard]] Point<double, 3> applyCoordinateSystem(const Point<double, 3> &point, const CoordinateSystem<double, 3> &system);
// Rotation R^T, origin -R^T origin: applying a system and then its inverse gives the
// point back.
[[nodiscard]] CoordinateSystem<double, 3> inverse(const CoordinateSystem<double, 3> &system);

// One piece of a mesh edge polyline in world coordinates.
struct MeshEdgeSegment
{
    Point<double, 3> from;
    Point<double, 3> to;
};

// Appends the mesh edge pieces of the node and, depth first, of its sub-assemblies;
// `outer` places the node's parent in the world. Waits for the meshes.
void collectMeshEdgeSegments(const Assembly &node, const CoordinateSystem<double, 3> &outer,
                             std::vector<MeshEdgeSegment> &segments);
// The outline of the assembly as the camera sees it (orthographic, along the view
// direction): the outer loop of the largest region of the union of the projected mesh
// triangles, counter-clockwise, in image-plane coordinates; the empty polygon when the
// projection covers less than 1e-4 (no mesh, or a sheet seen edge-on). An exception
// stored in a mesh passes on.
[[nodiscard]] d2::Polygon shadow(const std::shared_ptr<const Assembly> &assembly, const Camera3 &camera);

} // namespace vngeo::d3

namespace vngeo::transformation {

// No start edge: polygons start with the loop use's first edge use.
inline constexpr d3::EdgeDescriptor noStartEdge = d3::noDescriptor;

// The 2-D segments of one edge from relative parameter t0 to t1 (0 or 1), in that
// direction: a line for a straight edge, an arc for a circular edge in a plane parallel
// to the system's xy plane (heights within 1e-4), else lines through the edge's
// polyline (within the chord tolerance) whose points lie at least `tolerance` apart.
// Edges that project to a point give nothing.
[[nodiscard]] std::vector<d2::Segment> edgeSegments(const d3::Assembly *assembly, const d3::Brep &brep,
                                                    d3::EdgeDescriptor edge, const CoordinateSystem<double, 3> &system,
                                                    double t0, double t1, double tolerance, double chordTolerance);
// The closed polygon of the loop use in the system: its edges in traversal order, each in
// its edge use's direction, beginning with the first edge use of the start edge (or the
// first edge use); gaps of at least `tolerance` between edges are bridged by lines, and
// ends that do not meet are closed by a line with a warning. With an assembly node, the
// B-rep's points are taken to world coordinates first and the system is a world system.
// The empty polygon, with a warning, when no edge gives a segment.
[[nodiscard]] d2::Polygon createPolygon(const d3::Assembly *assembly, const d3::Brep &brep, d3::LoopUseDescriptor loopUse,
                                        const CoordinateSystem<double, 3> &system, d3::EdgeDescriptor startEdge,
                                        double tolerance, double chordTolerance);
// createPolygon of the face use's outer loop use and of each inner loop use.
[[nodiscard]] d2::InnerOuterPolygon faceUseInnerOuterPolygon(const d3::Assembly *assembly, const d3::Brep &brep,
                                                             d3::FaceUseDescriptor faceUse,
                                                             const CoordinateSystem<double, 3> &system,
                                                             d3::EdgeDescriptor startEdge, double tolerance,
                                                             double chordTolerance);

// Every point p of the curve moved to origin + R p.
[[nodiscard]] brepkit::Curve transformKitCurve(const brepkit::Curve &curve, const CoordinateSystem<double, 3> &system);
// The exact region of a face use lying in the system's xy plane, built by the kit from
// the edge curves (each edge once) of the outer loop use (when withOuterLoop) and of
// the given loop uses, or of the face use's inner loop uses when none are given.
[[nodiscard]] d2::Area faceUseArea(const d3::Brep &brep, d3::FaceUseDescriptor faceUse,
                                   const CoordinateSystem<double, 3> &system, bool withOuterLoop,
                                   const std::optional<vnstd::vector<d3::LoopUseDescriptor>> &loopUses);
// The region of a face lying on a cylinder, unrolled onto the system's xy plane. In the
// system the cylinder's axis runs along y through (0, 0, r) and touches the xy plane
// along the y axis; r is signed (below the plane for r < 0). The face is read through
// its first face use. A face that goes once around the axis, closed by a seam, unrolls
// into the strip of one turn with the seam along both of its ends.
[[nodiscard]] d2::Area unbentFaceArea(const d3::Brep &brep, d3::FaceDescriptor face,
                                      const CoordinateSystem<double, 3> &system, double r);

} // namespace vngeo::transformation

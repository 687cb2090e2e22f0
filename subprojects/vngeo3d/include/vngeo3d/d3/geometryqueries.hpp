#pragma once

// Geometric questions about the faces and edges of B-reps, answered through the
// geometry kit, and kit curves made from points. Stateless; they run in the caller's
// thread. Faces and edges come with the assembly node that places their B-rep, or none:
// results that involve two nodes are compared in world coordinates, results of one
// B-rep under one node (or none) in the B-rep's own coordinates.
//
// "The middle" of a face is the middle of its parameter box, of an edge the middle of
// its parameter range. Failed kit tests give false, 0, (0, 0, 0) or nothing.

#include "vngeo3d/d3/descriptors.hpp"

#include "brepkit/brepkit.hpp"
#include "brepkit/kitqueries.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace vngeo::d3 {

class Assembly;
class Brep;

// The kit entities of a B-rep's descriptors; VNexception for a descriptor out of range.
[[nodiscard]] brepkit::Edge kitEdge(const Brep &brep, EdgeDescriptor edge);
[[nodiscard]] brepkit::Face kitFace(const Brep &brep, FaceDescriptor face);

// The vector turned (not moved) by the node's placement and those of its live parents.
[[nodiscard]] Vector<double, 3> toWorldDirection(const Vector<double, 3> &v, const Assembly *node);

// Both faces planar and their normals at their middles parallel or antiparallel:
// (u1.u2)^2 >= |u1|^2 |u2|^2 (1 - t)^2 with t the larger B-rep tolerance.
[[nodiscard]] bool arePlanarFacesParallel(const Assembly *node1, const Brep &brep1, FaceDescriptor face1,
                                          const Assembly *node2, const Brep &brep2, FaceDescriptor face2);
// The same with straight edges (linear within 1e-4) and their tangents at the middle.
[[nodiscard]] bool areStraightEdgesParallel(const Assembly *node1, const Brep &brep1, EdgeDescriptor edge1,
                                            const Assembly *node2, const Brep &brep2, EdgeDescriptor edge2);
// The signed distance of face 2's middle from the tangent plane at face 1's middle,
// positive on the side face 1's normal points to; 0 for faces that are not parallel.
[[nodiscard]] double planarFaceDistance(const Assembly *node1, const Brep &brep1, FaceDescriptor face1,
                                        const Assembly *node2, const Brep &brep2, FaceDescriptor face2);
// The rotation about the face's world middle point that turns its normal there onto the
// unit direction (a half turn for the opposite direction).
[[nodiscard]] CoordinateSystem<double, 3> alignFaceNormal(const Assembly *node, const Brep &brep, FaceDescriptor face,
                                                          const Vector<double, 3> &direction);
// Face 1 turned against face 2 (normals opposite) and moved into face 2's plane.
[[nodiscard]] CoordinateSystem<double, 3> mateFaces(const Assembly *node1, const Brep &brep1, FaceDescriptor face1,
                                                    const Assembly *node2, const Brep &brep2, FaceDescriptor face2);
// The point of the straight edge nearest to the point (world coordinates with a node);
// (0, 0, 0) for an edge that is not straight.
[[nodiscard]] Point<double, 3> closestPointOnStraightEdge(const Assembly *node, const Brep &brep, EdgeDescriptor edge,
                                                          const Point<double, 3> &point);

// ---- kit edges: t is relative to the edge's parameter range (0 start, 1 end).
[[nodiscard]] Point<double, 3> pointOnEdge(const brepkit::Edge &edge, double t);
// The first derivative there, not normalised.
[[nodiscard]] Vector<double, 3> tangentOnEdge(const brepkit::Edge &edge, double t);
// The curve's length over the edge's range with the edge's tolerance; 0 on failure.
[[nodiscard]] double kitEdgeLength(const brepkit::Edge &edge);

struct EdgeCircle
{
    Point<double, 3> center;
    double radius = 0;
};

// The circle of a planar, not straight edge: from its tangents at two of its start,
// middle and end points; a curve that is not a kit circle must then stay on it.
[[nodiscard]] std::optional<EdgeCircle> circleOfEdge(const brepkit::Edge &edge);

// A kit curve through the points after dropping repeated points and points within the
// tolerance of the line through their neighbours: an approximation within the
// tolerance for more than nine points, else the interpolation of degree 1, 2 or 3
// (tangents used when more than two are given, one per remaining point); the line from
// the first to the last point when the kit fails. Nothing for a single distinct point.
[[nodiscard]] std::optional<brepkit::Curve> createKitCurveThroughPoints(std::vector<Point<double, 3>> points,
                                                                        const std::vector<Vector<double, 3>> &tangents,
                                                                        double tolerance);

// The curve mapped through the volume (within 1e-4): an unrolled cylinder.
[[nodiscard]] brepkit::Curve curveInVolume(const brepkit::Curve &curve, const brepkit::CylinderUnrolling &volume);

// The two outer ends of a chain of edge uses that runs along one line (not empty): along
// D, the direction against which the first edge use runs, the end point of the edge use
// that ends first and the start point of the one that ends last.
[[nodiscard]] std::pair<Point<double, 3>, Point<double, 3>> edgeUseChainEnds(const vnstd::vector<EdgeUseDescriptor> &uses,
                                                                             const Brep &brep);

} // namespace vngeo::d3

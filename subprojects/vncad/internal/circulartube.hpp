#pragma once

// Recognising a round tube in a solid: two closed cylinders on one axis (the inner and
// the outer wall) joined by end faces, with most of the solid's area on cylinders. Pure
// functions of an immutable B-rep; they run on the calling thread.

#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <optional>
#include <vector>

namespace vncad {

// The tube the B-rep is, or nothing. Faces that no shell of region 0 uses are left out
// of the face-use lists. The B-rep must be owned by a shared pointer
// (std::bad_weak_ptr otherwise).
[[nodiscard]] std::optional<CircularTube> detectCircularTube(const vngeo::d3::Brep &brep);

namespace detail {

// Faces whose cylinders coincide (within 1), with the cylinder of the face that opened
// the group.
struct CylinderGroup
{
    std::vector<vngeo::d3::FaceDescriptor> faces;
    vngeo::d3::FaceCylinder cylinder;
};
// Groups whose axes lie on one line.
using CylinderCluster = std::vector<CylinderGroup>;

// The coarse fit (within 1) of a face, as the recognition and the tube's measures use it.
[[nodiscard]] std::optional<vngeo::d3::FaceSurface> faceSurfaceFit(const vngeo::d3::Brep &brep, vngeo::d3::FaceDescriptor face);
// The cylinder of a fit; std::bad_variant_access for no fit or a plane.
[[nodiscard]] vngeo::d3::FaceCylinder cylinderOf(const std::optional<vngeo::d3::FaceSurface> &fit);

// The groups of the faces with a cylinder fit, in face order: a face joins the first
// group whose cylinder coincides with its own.
[[nodiscard]] std::vector<CylinderGroup> groupCoincidentCylinders(const std::vector<std::optional<vngeo::d3::FaceSurface>> &fits);
// The groups by common axis line, in the order their first groups came.
[[nodiscard]] std::vector<CylinderCluster> clusterCoaxialGroups(std::vector<CylinderGroup> groups);

// The faces of the group go once around its axis: the chords from each face's first
// to its last parameter corner, seen across the axis, add up to (almost) nothing.
[[nodiscard]] bool isClosedGroup(const CylinderGroup &group, const vngeo::d3::Brep &brep);
// The mesh area of the faces lying on the cluster's innermost cylinder minus that of
// every other face of the B-rep: the cluster whose inner wall carries the solid wins.
[[nodiscard]] double innerCylinderScore(const CylinderCluster &cluster, const vngeo::d3::Brep &brep);

// The frame of a cylinder face at its middle: x along the circumference, y along the
// axis, z towards the axis.
[[nodiscard]] vngeo::CoordinateSystem<double, 3> cylinderFaceFrame(const vngeo::d3::Brep &brep, FaceUseDescriptor use);
// The faces of one cylinder unrolled side by side by their angle about the axis, as one
// contour with the axis along x and the arc length along y; nothing for no faces, a
// failing unroll or union, or a strip that is not one piece. std::bad_variant_access
// when the first face is no cylinder.
[[nodiscard]] std::optional<vngeo::d2::InnerOuterPolygon> unrolledSurface(const vngeo::d3::Brep &brep, const FaceUses &uses);

} // namespace detail

} // namespace vncad

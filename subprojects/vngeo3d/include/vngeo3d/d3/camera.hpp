#pragma once

// How the program looks at 3-D models: the camera, the view coordinate system it
// defines, and the mapping of an assembly node's points into world coordinates.

#include "vngeo/vngeotypes.hpp"

#include <memory>

namespace vngeo::d3 {

class Assembly;

struct Camera3
{
    Point<double, 3> eye;    // where the viewer stands
    Point<double, 3> center; // the point looked at
    // What should appear upwards; need be neither of unit length nor perpendicular to
    // the view direction.
    Vector<double, 3> up{0.0, 1.0, 0.0};
    friend bool operator==(const Camera3 &, const Camera3 &) = default;
};

// The system that maps world points to view coordinates: the eye to the origin, the
// view direction to -z, the camera's up direction into the yz plane with positive y, x
// to the right of the image. An up vector nearly parallel to the view direction
// (squared length of its perpendicular part below 1e-4) is replaced by a fixed axis.
[[nodiscard]] CoordinateSystem<double, 3> cameraCoordinateSystem(const Camera3 &camera);

// The frame of the box of the node's tree: origin the box centre in world coordinates,
// first axis the world axis normal to the box's largest face (ties to the x-y face, then
// the x-z face), the other two world axes completing a right-handed frame. The isometric
// frame (origin 0, first axis (1, 1, 1)/sqrt 3) without a node or for an empty box or one
// with an extent below 1e-6.
[[nodiscard]] CoordinateSystem<double, 3> boundingBoxCoordinateSystem(const std::shared_ptr<const Assembly> &node);

// The default camera frame of the node's tree: origin the point looked at; first axis E,
// the unit direction towards the eye, 45 degrees away from the largest face's normal;
// second axis the up direction; third E x up.
[[nodiscard]] CoordinateSystem<double, 3> computeDefaultCamera(const std::shared_ptr<const Assembly> &node);

// The point of the node's frame in world coordinates: the node's placement, then those
// of its live parents up to the root. Without a node the point itself.
[[nodiscard]] Point<double, 3> toWorldCoordinates(const Point<double, 3> &point, const Assembly *node);

} // namespace vngeo::d3

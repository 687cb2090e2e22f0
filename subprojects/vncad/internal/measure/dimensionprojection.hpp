#pragma once

// What every dimension builder of a bend drawing shares: the step's projection record
// (orthographic: model points into the camera frame, depth dropped, so lengths parallel
// to the view plane keep their model length), the five drawing styles, and two small
// predicates of the placement code.

#include "vngeo/d2/scene.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/camera.hpp"

#include "vngeo/vngeotypes.hpp"

#include <array>
#include <memory>
#include <vector>

namespace vngeo::d3 {
class Brep;
}

namespace vncad {

// One piece of a projected B-rep edge, in model coordinates.
struct EdgeSegment3
{
    vngeo::Point<double, 3> from{0, 0, 0};
    vngeo::Point<double, 3> to{0, 0, 0};
    std::uint32_t edge = 0;
    std::shared_ptr<const vngeo::d3::Brep> brep;
};

// The step's view box and the outline pieces drawn for it.
struct ViewBox
{
    vngeo::Box<double, 2> box; // empty until a point is added
    std::vector<vngeo::d2::Segment> pieces;
};

struct MeasurementRenderer
{
    vngeo::d3::Camera3 camera;
    vngeo::CoordinateSystem<double, 3> viewSystem; // cameraCoordinateSystem(camera)
    const ViewBox *viewBox = nullptr;
    std::vector<EdgeSegment3> edgeSegments;
};

[[nodiscard]] vngeo::Point2d projectPoint(const MeasurementRenderer &renderer, const vngeo::Point<double, 3> &point,
                                          const vngeo::CoordinateSystem<double, 3> &transform);
[[nodiscard]] std::pair<vngeo::Point2d, vngeo::Point2d>
projectPointPair(const MeasurementRenderer &renderer,
                 const std::pair<vngeo::Point<double, 3>, vngeo::Point<double, 3>> &pair,
                 const vngeo::CoordinateSystem<double, 3> &transform);
// The view rotation applied to the direction, x and y kept, not normalised.
[[nodiscard]] vngeo::Vector2d projectDirection(const vngeo::Vector<double, 3> &direction,
                                               const MeasurementRenderer &renderer);

struct DimensionStyleSet
{
    vngeo::d2::scene::Style baseStyle;
    vngeo::d2::scene::Style lineStyle;
    vngeo::d2::scene::Style arrowStyle;
    vngeo::d2::scene::Style segmentStyle;
    vngeo::d2::scene::Style textStyle;
};

[[nodiscard]] DimensionStyleSet dimensionStyles(double fontSize);

// The direction and the segment's chord within the angle whose cosine is 0.99999, either
// sense.
[[nodiscard]] bool isParallel(const vngeo::Vector2d &direction, const vngeo::d2::Segment &segment);
// Both points on the line through the segment's ends (twice the triangle area below 1e-4).
[[nodiscard]] bool bothOnLine(const vngeo::Point2d &first, const vngeo::Point2d &second,
                              const vngeo::d2::Segment &segment);

} // namespace vncad

#pragma once

// The drawings of a bent part: one scene per bend step, seen from the step's camera, with
// the part's edges faded out around the measured flanges (bold where they belong to the
// step) and the step's dimensions on top.

#include "measure/dimensionprojection.hpp"
#include "measure/measurementsteps.hpp"

#include <d2/scene.hpp>
#include <d3/camera.hpp>

#include <memory>
#include <vector>

namespace vncad {

class Part;

struct CameraScene
{
    vngeo::d3::Camera3 camera;
    vngeo::d2::Scene scene;
};

[[nodiscard]] std::vector<CameraScene> assembleMeasurementScenes(const std::shared_ptr<const vngeo::d3::Brep> &brep,
                                                                 const MeasurementSteps &steps,
                                                                 double measurementSize);
// Where the segment crosses the box's sides, in the order left, bottom, top, right.
[[nodiscard]] std::vector<vngeo::Point2d> segmentBoxIntersections(const vngeo::Box<double, 2> &box,
                                                                  const vngeo::d2::Segment &segment);
void appendEdgePolyline(MeasurementRenderer &renderer, const std::shared_ptr<const vngeo::d3::Brep> &brep,
                        std::uint32_t edge, const vngeo::CoordinateSystem<double, 3> &transform);

// The drawings of a part that has a sheet: face graph, steps, scenes.
[[nodiscard]] std::vector<CameraScene> computeMeasurementScenes(const Part &part, double measurementSize);

} // namespace vncad

#pragma once

// The drawings of a bent part: one scene per bend step, seen from the step's camera, with
// the part's edges faded out around the measured flanges (bold where they belong to the
// step) and the step's dimensions on top.

#include "vngeo/d2/scene.hpp"
#include "vngeo3d/d3/camera.hpp"

#include <vector>

namespace vncad {

class Part;

struct CameraScene
{
    vngeo::d3::Camera3 camera;
    vngeo::d2::Scene scene;
};

// The drawing a scene is fitted into, in pixels.
inline constexpr double drawingWidth = 1600;
inline constexpr double drawingHeight = 1200;
// The largest size of the measurement texts, in pixels: the height of the drawing.
inline constexpr double largestMeasurementSize = drawingHeight;

// The drawings of a part that has a sheet: face graph, steps, scenes.
[[nodiscard]] std::vector<CameraScene> computeMeasurementScenes(const Part &part, double measurementSize);

} // namespace vncad

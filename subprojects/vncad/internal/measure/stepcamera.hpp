#pragma once

// The camera of a bend step's drawing: looking along the step's first bend line at the
// middle of one thickness face of one of its flanges, up along that flange's first-surface
// normal.

#include "measure/measurementstep.hpp"

#include "vngeo3d/d3/camera.hpp"

#include <optional>

namespace vncad {

[[nodiscard]] std::optional<vngeo::d3::Camera3> stepCamera(const vngeo::d3::Brep &brep, const MeasurementStep &step);

} // namespace vncad

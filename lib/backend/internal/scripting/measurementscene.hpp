#pragma once

// One bend drawing as scripts receive it: the scene and the camera from which it was
// drawn, and the job that makes the drawings of a node's part.

#include "zorvbase/graph/graphnode.hpp"

#include "vngeo3d/d3/camera.hpp"

#include "vnstd/vnstdvector.hpp"

#include <cereal/cereal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vngeo::d2 {
struct Scene;
}

namespace vncad {
class Part;
struct CameraScene;
} // namespace vncad

namespace zorv::backend {

struct MeasurementScene
{
    std::shared_ptr<const vngeo::d2::Scene> scene;
    vngeo::d3::Camera3 camera;
};

// The script form {"scene": handle, "camera": {"eye", "center", "up"}}; archives that write
// class versions give the record version 0.
template <typename Archive>
void serialize(Archive &archive, MeasurementScene &value, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("scene", value.scene), cereal::make_nvp("camera", value.camera));
}

// The scenes of a part that has a sheet, one per drawn bend step.
using MeasurementSceneComputation = std::function<std::vector<vncad::CameraScene>(const vncad::Part &, double)>;

// The drawings of the node's part with measurement texts of `measurementSize` pixels:
// empty for a node without a sheet-metal part, and empty (with an error line in the log)
// when the part cannot be drawn. Other failures leave the job. An empty computation
// stands for the program's own.
[[nodiscard]] vnstd::vector<MeasurementScene>
computeTechnicalDrawings(const std::shared_ptr<const GraphNode> &node, double measurementSize,
                         const MeasurementSceneComputation &computation = {});

} // namespace zorv::backend

CEREAL_CLASS_VERSION(zorv::backend::MeasurementScene, 0);

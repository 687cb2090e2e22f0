#pragma once

// Pictures of assembly trees as images: shaded faces with black edges on a transparent
// background, seen through a camera (drawn in software, see export/assemblyrender.hpp).

#include <QImage>

#include <cstdint>
#include <memory>

namespace vngeo::d3 {
class Assembly;
struct Camera3;
} // namespace vngeo::d3

namespace vncommonqt {

// An image of width x height pixels in Format_ARGB32; throws a VNexception for a width
// or height below 1, and passes on a failed tessellation of a solid.
[[nodiscard]] QImage renderAssemblyImage(const std::shared_ptr<const vngeo::d3::Assembly> &assembly, std::int32_t width,
                                         std::int32_t height, const vngeo::d3::Camera3 &camera);

} // namespace vncommonqt

/*
 * Draws a tree of parts in software and turns the finished pixels into a QImage.
 */
#include "vncommonqt/assemblyimage.hpp"

#include "framebuffer.hpp"

#include "vngeo3d/export/assemblyrender.hpp"

namespace vncommonqt {

QImage renderAssemblyImage(const std::shared_ptr<const vngeo::d3::Assembly> &assembly, std::int32_t width,
                           std::int32_t height, const vngeo::d3::Camera3 &camera)
{
    // Kept in a local because the view passed on below only refers to its pixels.
    const vngeo::d3::FrameBuffer pixels = vngeo::d3::renderAssemblyPixels(assembly, width, height, camera);
    return frameBufferToImage({pixels.width, pixels.height, pixels.pixels});
}

} // namespace vncommonqt

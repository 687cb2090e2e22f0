#pragma once

// The frame buffer of a software rendering (rows from the bottom of the picture up, each
// pixel four bytes red, green, blue, alpha, not premultiplied) as an upright image.

#include <QImage>

#include <cstdint>
#include <span>

namespace vncommonqt {

// A read-only view of the renderer's pixels.
struct FrameBuffer
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::span<const std::uint32_t> pixels; // at least width x height
};

// An image of the buffer's size in Format_ARGB32, row 0 at the top; an image without
// pixels for a width or height of 0, a null image for a negative size or a buffer
// shorter than width x height.
[[nodiscard]] QImage frameBufferToImage(const FrameBuffer &buffer);

} // namespace vncommonqt

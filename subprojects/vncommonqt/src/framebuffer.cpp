/*
 * Converts a pixel buffer whose first row is the bottom one into a top-down QImage, refusing
 * negative sizes and buffers too short for their stated size.
 */
#include "framebuffer.hpp"

#include <cstring>

namespace vncommonqt {

QImage frameBufferToImage(const FrameBuffer &buffer)
{
    if (buffer.width < 0 || buffer.height < 0
        || buffer.pixels.size() < static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(buffer.height)) {
        return {};
    }
    QImage image(buffer.width, buffer.height, QImage::Format_ARGB32);
    if (buffer.width == 0 || buffer.height == 0 || image.isNull()) {
        return image;
    }
    for (std::int32_t i = 0; i < buffer.height; ++i) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(buffer.height - 1 - i));
        const std::uint32_t *source = buffer.pixels.data() + static_cast<std::size_t>(i) * buffer.width;
        for (std::int32_t j = 0; j < buffer.width; ++j) {
            unsigned char rgba[4];
            // The memory order is red, green, blue, alpha; copying bytes rather than shifting the
            // 32-bit value keeps it right on either endianness.
            std::memcpy(rgba, source + j, sizeof rgba);
            line[j] = qRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
    }
    return image;
}

} // namespace vncommonqt

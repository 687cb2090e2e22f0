// Frame buffers as images: rows turned upright, colours with straight alpha, empty and
// short buffers.

#include "framebuffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using vncommonqt::FrameBuffer;
using vncommonqt::frameBufferToImage;

std::uint32_t pixel(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    const unsigned char bytes[4] = {r, g, b, a};
    std::uint32_t p = 0;
    std::memcpy(&p, bytes, sizeof p);
    return p;
}

TEST(FrameBuffer, RowsAreTurnedUprightWithStraightAlpha)
{
    const std::vector<std::uint32_t> pixels{pixel(255, 0, 0, 128), pixel(0, 0, 255, 255)};
    const QImage image = frameBufferToImage({1, 2, pixels});
    ASSERT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    // The first buffer row is the bottom of the picture.
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgba(255, 0, 0, 128));
}

TEST(FrameBuffer, EmptyAndShortBuffers)
{
    const std::vector<std::uint32_t> three(3, pixel(1, 2, 3, 4));
    for (const auto &[width, height] : std::vector<std::pair<int, int>>{{0, 5}, {4, 0}}) {
        const QImage image = frameBufferToImage({width, height, three});
        EXPECT_EQ(image.width() * image.height(), 0) << width << "x" << height;
    }
    // Fewer pixels than width x height: nothing is read past the buffer.
    EXPECT_TRUE(frameBufferToImage({2, 2, three}).isNull());
    EXPECT_TRUE(frameBufferToImage({-1, 2, three}).isNull());
}

} // namespace

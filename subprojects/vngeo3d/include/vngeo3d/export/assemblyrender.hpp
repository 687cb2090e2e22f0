#pragma once

// Pictures of assembly trees: an orthographic view fitted to the model, shaded faces on a
// transparent background and black lines along the solids' edges, drawn by a small
// software rasteriser with a depth buffer at twice the picture's size in each direction.

#include "vngeo3d/d3/camera.hpp"

#include "vngeo/vngeotypes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vngeo::d3 {

class Assembly;
class Brep;

// Pixel (x, y) at x + y * width, row 0 at the bottom; each pixel's bytes in memory order
// red, green, blue, alpha (not premultiplied).
struct FrameBuffer
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

struct DepthBuffer
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<double> depths;
};

struct RenderTriangle
{
    // The mesh's corner normals turned by the placement (not renormalised).
    std::array<Vector<double, 3>, 3> normals;
    // Red, green, blue in 0..1: the colour of the triangle's face.
    std::array<double, 3> color{};
    // The corners in world coordinates.
    std::array<Point<double, 3>, 3> vertices;
};

struct RenderEdge
{
    Point<double, 3> p0;
    Point<double, 3> p1;
    // The polyline of the mesh that the segment belongs to.
    std::int32_t edgeIndex = 0;
    // Keeps the solid alive while the segment exists.
    std::shared_ptr<const Brep> brep;
};

struct RenderLight
{
    // Unit direction in which the light travels.
    Vector<double, 3> direction;
    std::array<double, 3> intensity{};
};

struct RenderContext
{
    Point<double, 3> eye;
    Point<double, 3> center;
    // Of the buffers: twice the picture's size.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Half the width of the edge lines, in buffer pixels.
    double lineHalfWidth = 1;
    CoordinateSystem<double, 3> viewCoordinateSystem;
    std::vector<RenderTriangle> triangles;
    std::vector<RenderEdge> edges;
    FrameBuffer colorBuffer;
    DepthBuffer depthBuffer;
    std::vector<RenderLight> lights;
    std::array<double, 3> ambient{0.4, 0.4, 0.4};
};

// Half the edge line width for a picture of w x h pixels: 1 below 256, else min(w, h) / 256.
[[nodiscard]] double renderLineHalfWidth(std::int32_t w, std::int32_t h);

// A context for a picture of w x h pixels seen through the camera, with nothing collected.
[[nodiscard]] RenderContext renderContext(std::int32_t w, std::int32_t h, const Camera3 &camera);

// Appends the tree's edge segments and triangles, each node's own before its children's,
// in world coordinates under the parent frame.
void collectAssemblyGeometry(RenderContext &context, const std::shared_ptr<const Assembly> &node,
                             const CoordinateSystem<double, 3> &parent);
// One segment for each pair of consecutive vertices of the mesh's polyline.
void collectEdgeSegments(RenderContext &context, const std::shared_ptr<const Brep> &brep, std::uint32_t polyline,
                         const CoordinateSystem<double, 3> &frame);
void collectTriangle(RenderContext &context, const std::shared_ptr<const Brep> &brep, std::uint32_t triangle,
                     const CoordinateSystem<double, 3> &frame);

// Draws the collected faces, then the edges, into the context's buffers (which it sizes).
void render(RenderContext &context);

// The pixels that fillTriangle may visit: x in [0, width), y in [0, height).
struct PixelClip
{
    std::int32_t width = std::numeric_limits<std::int32_t>::max();
    std::int32_t height = std::numeric_limits<std::int32_t>::max();
    std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
};

// Calls pixel(x, y) for every pixel of the triangle of integer corners: rows from the
// lowest corner up to, not including, the highest; in each row from the left end up to,
// not including, the right end. Collinear corners cover nothing. Pixels outside the clip
// are never visited (the default clip holds every pixel).
template <typename Rule>
void fillTriangle(std::array<std::array<std::int32_t, 2>, 3> corners, Rule &&pixel, const PixelClip &clip = {})
{
    std::sort(corners.begin(), corners.end(),
              [](const auto &a, const auto &b) { return a[1] < b[1] || (a[1] == b[1] && a[0] < b[0]); });
    const std::int64_t x0 = corners[0][0], y0 = corners[0][1];
    const std::int64_t x1 = corners[1][0], y1 = corners[1][1];
    const std::int64_t x2 = corners[2][0], y2 = corners[2][1];
    const std::int64_t k = (x2 - x0) * (y1 - y0) - (x1 - x0) * (y2 - y0);
    if (k == 0) {
        return;
    }
    const std::int64_t low = clip.lowest;
    const std::int64_t rowBegin = std::max(y0, low);
    const std::int64_t rowEnd = std::min(y2, static_cast<std::int64_t>(clip.height));
    for (std::int64_t y = rowBegin; y < rowEnd; ++y) {
        const std::int64_t xL = x0 + ((y - y0) * (x2 - x0)) / (y2 - y0);
        const std::int64_t xS = y < y1 ? x0 + ((y - y0) * (x1 - x0)) / (y1 - y0) : x1 + ((y - y1) * (x2 - x1)) / (y2 - y1);
        const std::int64_t begin = std::max(k > 0 ? xS : xL, low);
        const std::int64_t end = std::min(k > 0 ? xL : xS, static_cast<std::int64_t>(clip.width));
        for (std::int64_t x = begin; x < end; ++x) {
            pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        }
    }
}

// The buffer's mean of each 2 x 2 block, byte by byte rounded down: half the size.
[[nodiscard]] FrameBuffer downsampled(const FrameBuffer &buffer);

// The picture of w x h pixels (each at least 1, else a VNexception): collected, drawn and
// downsampled. Fully transparent when nothing is drawn or the camera's view frame is not
// finite (its eye on its center).
[[nodiscard]] FrameBuffer renderAssemblyPixels(const std::shared_ptr<const Assembly> &node, std::int32_t w,
                                               std::int32_t h, const Camera3 &camera);

} // namespace vngeo::d3

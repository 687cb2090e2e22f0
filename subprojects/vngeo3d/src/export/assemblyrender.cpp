/*
 * Draws an assembly into a pixel buffer in software. A context of twice the image size is set up
 * from the camera, the tree's triangles and edge segments are collected into it in world
 * coordinates, and render fits their bounds to the buffer, then draws faces and edges against one
 * depth buffer. Averaging blocks of two by two pixels gives the final image with smoothed borders.
 * The geometry has to be complete before render runs, since the fit depends on all of it.
 */
#include "vngeo3d/export/assemblyrender.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vngeo::d3 {

namespace {

using V3 = Vector<double, 3>;
using P3 = Point<double, 3>;
using CS = CoordinateSystem<double, 3>;

constexpr double largest = std::numeric_limits<double>::max();

bool isFinite(const P3 &p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool isFinite(const CS &cs)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(cs.origin[i])) {
            return false;
        }
    }
    return std::all_of(cs.unitaryMatrix.entries.begin(), cs.unitaryMatrix.entries.end(),
                       [](double v) { return std::isfinite(v); });
}

// The channels lie in memory as r, g, b, a whatever the machine's byte order; downsampled relies
// on this when it reads them back as bytes.
std::uint32_t pixelOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const std::uint8_t bytes[4] = {r, g, b, a};
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

// A channel value in 0..1 as a byte: 255 from 255/256 up, else value * 256 truncated.
std::uint8_t channelByte(double value)
{
    if (value >= 0.99609375) {
        return 255;
    }
    // The negated test sends NaN to 0 as well.
    if (!(value > 0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(value * 256);
}

// A pixel coordinate truncated towards zero; coordinates beyond the 32-bit range (a corner
// far outside the fitted view) stop at +-2^30, where every pixel rule clips them.
std::int32_t truncated(double v)
{
    constexpr double limit = 1073741824.0;
    // Clamping comes first because converting a double outside the 32-bit range to an integer is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(v, -limit, limit));
}

// The placement of the frame inside the parent frame, in parent-frame terms.
CS composed(const CS &parent, const CS &own)
{
    // Own coordinates go through the own frame first and the parent's after it. A node at (1,0,0)
    // in an unrotated parent at (10,0,0) ends at (11,0,0); a rotated parent turns the own origin
    // before adding its own.
    return {parent.unitaryMatrix * own.origin + parent.origin, parent.unitaryMatrix * own.unitaryMatrix};
}

// The fit of the view bounds to the buffer.
struct Fit
{
    // The view coordinates that fall on pixel column 0 and row 0; scale is the inverse of
    // unitsPerPixel.
    double minX = 0;
    double minY = 0;
    double unitsPerPixel = 1;
    double scale = 1;
};

struct Projected
{
    double x;
    double y;
};

// Drops the third view coordinate; the drawing steps measure depth separately, along the view
// vector.
Projected project(const CS &view, const P3 &p)
{
    const P3 q = mapToParent(view, p);
    return {q[0], q[1]};
}

} // namespace

// Counted in pixels of the doubled buffer, with whole-number division: a shorter side of 1000
// gives 3. At 1024 the half width is 4, so the band is 8 buffer pixels wide and 4 in the final
// image.
double renderLineHalfWidth(std::int32_t w, std::int32_t h)
{
    const std::int32_t shorter = std::min(w, h);
    return shorter < 256 ? 1.0 : static_cast<double>(shorter / 256);
}

RenderContext renderContext(std::int32_t w, std::int32_t h, const Camera3 &camera)
{
    // The limits are checked before the doubling below, which could overflow for huge sizes. The
    // largest side, 16384, gives a buffer of 32768 by 32768, or 2^30 pixels.
    if (w < 1 || h < 1) {
        throw VNexception("renderAssemblyImage: the image size " + std::to_string(w) + " x " + std::to_string(h) +
                          " has no pixels");
    }
    if (w > (1 << 14) || h > (1 << 14)) {
        throw VNexception("renderAssemblyImage: the image size " + std::to_string(w) + " x " + std::to_string(h) +
                          " is too large");
    }
    RenderContext context;
    context.eye = camera.eye;
    context.center = camera.center;
    context.width = 2 * w;
    context.height = 2 * h;
    context.lineHalfWidth = renderLineHalfWidth(w, h);
    context.viewCoordinateSystem = cameraCoordinateSystem(camera);
    return context;
}

// A polyline of n vertices gives n - 1 segments. Starting at 1 makes an empty or single-vertex
// polyline add none.
void collectEdgeSegments(RenderContext &context, const std::shared_ptr<const Brep> &brep, std::uint32_t polyline,
                         const CS &frame)
{
    const PolyBrep &mesh = brep->polyBrep();
    const auto &vertices = mesh.polyEdges[polyline].polyVertexDescriptors;
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        context.edges.push_back({mapToParent(frame, mesh.polyVertices[vertices[i - 1]].point),
                                 mapToParent(frame, mesh.polyVertices[vertices[i]].point),
                                 static_cast<std::int32_t>(polyline), brep});
    }
}

void collectTriangle(RenderContext &context, const std::shared_ptr<const Brep> &brep, std::uint32_t triangle,
                     const CS &frame)
{
    const PolyBrep &mesh = brep->polyBrep();
    const PolyTriangle &t = mesh.polyTriangles[triangle];
    RenderTriangle r;
    for (std::size_t j = 0; j < 3; ++j) {
        r.vertices[j] = mapToParent(frame, mesh.polyVertices[t.polyVertexDescriptorTriangle[j]].point);
        // Normals are directions, so they are turned by the matrix but not moved by the origin.
        // They are brought to unit length only when shading.
        r.normals[j] = frame.unitaryMatrix * mesh.polyNormals[t.polyNormalDescriptorTriangle[j]].normal;
    }
    const V3 color = brep->faceColor(mesh.polyTriangleDescriptorToFaceDescriptor[triangle]);
    r.color = {color[0], color[1], color[2]};
    context.triangles.push_back(r);
}

// Walks the tree with the frame accumulated so far, so that shared solids are collected once per
// node, each time in that node's place. A null node adds nothing.
void collectAssemblyGeometry(RenderContext &context, const std::shared_ptr<const Assembly> &node, const CS &parent)
{
    if (!node) {
        return;
    }
    const CS frame = composed(parent, node->coordinateSystem());
    if (const std::shared_ptr<const Brep> &brep = node->brep()) {
        const PolyBrep &mesh = brep->polyBrep();
        std::size_t segments = 0;
        for (const PolyEdge &edge : mesh.polyEdges) {
            // The empty case is split off because size() - 1 would wrap around.
            segments += edge.polyVertexDescriptors.empty() ? 0 : edge.polyVertexDescriptors.size() - 1;
        }
        context.edges.reserve(context.edges.size() + segments);
        for (std::uint32_t i = 0; i < mesh.polyEdges.size(); ++i) {
            collectEdgeSegments(context, brep, i, frame);
        }
        context.triangles.reserve(context.triangles.size() + mesh.polyTriangles.size());
        for (std::uint32_t t = 0; t < mesh.polyTriangles.size(); ++t) {
            collectTriangle(context, brep, t, frame);
        }
    }
    for (const auto &child : node->childList()) {
        collectAssemblyGeometry(context, child, frame);
    }
}

namespace {

// Geometry with a corner that is not finite (a damaged mesh) is left out altogether.
bool isFinite(const RenderTriangle &t)
{
    return isFinite(t.vertices[0]) && isFinite(t.vertices[1]) && isFinite(t.vertices[2]);
}

bool isFinite(const RenderEdge &e)
{
    return isFinite(e.p0) && isFinite(e.p1);
}

// The extent of the finite geometry in view coordinates.
struct ViewBounds
{
    // Starts inside out, so the first point sets both ends, and bounds that were never extended
    // are recognised by min lying above max.
    double minX = largest;
    double maxX = -largest;
    double minY = largest;
    double maxY = -largest;

    void extend(const Projected &q)
    {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    double widthX() const { return maxX - minX; }
    double widthY() const { return maxY - minY; }
    // Bounds of no geometry, of geometry seen edge-on, or beyond the double range.
    bool isEmpty() const
    {
        const double wX = widthX();
        const double wY = widthY();
        // The tests are written as !(w > 0) so that NaN also counts as empty. Whatever passes can
        // be divided by in fitToBuffer.
        return minX > maxX || minY > maxY || !(wX > 0) || !(wY > 0) || !std::isfinite(wX) || !std::isfinite(wY);
    }
};

ViewBounds viewBoundsOf(const RenderContext &context)
{
    const CS &viewCs = context.viewCoordinateSystem;
    ViewBounds bounds;
    // Triangles that face away count too, so the fit does not depend on which faces end up drawn.
    for (const RenderTriangle &t : context.triangles) {
        if (isFinite(t)) {
            for (const P3 &p : t.vertices) {
                bounds.extend(project(viewCs, p));
            }
        }
    }
    for (const RenderEdge &e : context.edges) {
        if (isFinite(e)) {
            bounds.extend(project(viewCs, e.p0));
            bounds.extend(project(viewCs, e.p1));
        }
    }
    return bounds;
}

// The bounds centred in the buffer at the largest scale that keeps them inside.
Fit fitToBuffer(const ViewBounds &bounds, std::int32_t width, std::int32_t height)
{
    const double wX = bounds.widthX();
    const double wY = bounds.widthY();
    Fit fit;
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    // The direction that fills the buffer sets the scale, and the other is centred. With a 200 by
    // 200 buffer and bounds 4 wide and 2 high, the width decides: 4 / 199.5 units per pixel, and
    // minY moves down by 1 to leave equal room on both sides.
    if (aspect > wX / wY) {
        fit.unitsPerPixel = wY / (height - 0.5);
        fit.minX = bounds.minX + (wX - aspect * wY) / 2;
        fit.minY = bounds.minY;
    } else {
        // The half pixel keeps the far border inside: it lands at width - 0.5, which truncates to
        // the last column, width - 1.
        fit.unitsPerPixel = wX / (width - 0.5);
        fit.minX = bounds.minX;
        fit.minY = bounds.minY + (wY - wX / aspect) / 2;
    }
    fit.scale = 1 / fit.unitsPerPixel;
    return fit;
}

// What the drawing steps share: the fit, the view and the buffers being written.
struct Raster
{
    const RenderContext &context;
    const CS &viewCs;
    V3 view;
    Fit fit;
    // Points into the context's buffers, which must not be resized while a Raster is in use.
    std::uint32_t *pixels;
    double *depths;
    std::int32_t width;
    PixelClip clip;

    // Writes colour() at the pixel when depth is nearer than what the pixel shows.
    template<typename Colour>
    void plot(std::int32_t x, std::int32_t y, double depth, Colour &&colour) const
    {
        // There is no range check here; callers rely on the clip passed to fillTriangle.
        const std::size_t index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width;
        // Smaller is nearer, and on equal depth the pixel drawn first stays. The colour comes as a
        // callable so that hidden pixels cost no shading.
        if (depth >= depths[index]) {
            return;
        }
        depths[index] = depth;
        pixels[index] = colour();
    }
};

// The colour of a surface of colour `lit` with normal n under the ambient light and every
// light that falls on its front.
std::uint32_t shadedPixel(const RenderContext &context, const std::array<double, 3> &lit, const V3 &n)
{
    std::array<double, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
        c[k] = context.ambient[k] * lit[k];
    }
    for (const RenderLight &light : context.lights) {
        // Directions point from the light to the surface, so a negative product means the front is
        // lit.
        const double i = dot(light.direction, n);
        if (i < 0) {
            for (std::size_t k = 0; k < 3; ++k) {
                // Each light fills part of what is left up to 1, so with inputs in 0..1 the sum
                // cannot pass 1: 0.2 lit by a term of 0.5 becomes 0.2 + 0.8 * 0.5 = 0.6.
                c[k] += (1 - c[k]) * light.intensity[k] * (lit[k] * -i);
            }
        }
    }
    return pixelOf(channelByte(c[0]), channelByte(c[1]), channelByte(c[2]), 255);
}

// One face triangle, shaded per pixel from its corner normals; back faces and triangles seen
// edge-on draw nothing.
void drawTriangle(const Raster &raster, const RenderTriangle &t)
{
    const RenderContext &context = raster.context;
    const Fit &fit = raster.fit;
    const V3 g = cross(t.vertices[1] - t.vertices[0], t.vertices[2] - t.vertices[0]);
    // A front face's normal points against the view. Neither vector is normalised, so the
    // threshold applies to a value that grows with the triangle's area and the distance from eye
    // to center.
    if (dot(g, raster.view) >= -1e-8) {
        return;
    }
    std::array<double, 3> lit{};
    for (std::size_t k = 0; k < 3; ++k) {
        // Moves the colour 40 percent of the way to white: 0.5 becomes 0.7, 0 becomes 0.4 and 1
        // stays.
        lit[k] = t.color[k] + 0.4 * (1 - t.color[k]);
    }
    const Projected p0 = project(raster.viewCs, t.vertices[0]);
    const Projected p1 = project(raster.viewCs, t.vertices[1]);
    const Projected p2 = project(raster.viewCs, t.vertices[2]);
    // Twice the signed area of the projected triangle. The weights below divide by it, hence the
    // early return near zero.
    const double delta = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (std::abs(delta) <= 1e-8) {
        return;
    }
    std::array<double, 3> depthAt{};
    for (std::size_t j = 0; j < 3; ++j) {
        // Grows away from the eye, scaled by the length of the view vector. drawEdge measures the
        // same way, so both can share the depth buffer.
        depthAt[j] = dot(t.vertices[j] - context.eye, raster.view);
    }
    // With one normal at all corners the interpolated normal is that normal (the weights
    // add up to 1), so the triangle has one shade.
    const bool flat = t.normals[0] == t.normals[1] && t.normals[1] == t.normals[2];
    const std::uint32_t flatPixel = flat ? shadedPixel(context, lit, normalized(t.normals[0])) : 0;
    const auto pixel = [&](std::int32_t x, std::int32_t y) {
        const double X = fit.minX + x * fit.unitsPerPixel;
        const double Y = fit.minY + y * fit.unitsPerPixel;
        // Weights of the corners at this pixel: at p0, l0 is 1 and the others are 0. Because
        // corners are truncated to whole pixels, a filled pixel can lie slightly outside the
        // triangle and have a negative weight.
        const double l0 = ((p1.x - X) * (p2.y - Y) - (p1.y - Y) * (p2.x - X)) / delta;
        const double l1 = ((p2.x - X) * (p0.y - Y) - (p2.y - Y) * (p0.x - X)) / delta;
        const double l2 = 1 - l0 - l1;
        // The depth of the interpolated point, (l0 T0 + l1 T1 + l2 T2 - eye) . V.
        const double depth = l0 * depthAt[0] + l1 * depthAt[1] + l2 * depthAt[2];
        raster.plot(x, y, depth, [&] {
            return flat ? flatPixel : shadedPixel(context, lit, normalized(l0 * t.normals[0] + l1 * t.normals[1] +
                                                                           l2 * t.normals[2]));
        });
    };
    const auto corner = [&](const Projected &p) {
        return std::array<std::int32_t, 2>{truncated((p.x - fit.minX) * fit.scale),
                                           truncated((p.y - fit.minY) * fit.scale)};
    };
    // The fit keeps every corner inside; the clip guards against corners far outside.
    fillTriangle({corner(p0), corner(p1), corner(p2)}, pixel, raster.clip);
}

// One edge segment as a black band of the context's line half width, its depth less `bias`;
// segments shorter than a pixel draw nothing.
void drawEdge(const Raster &raster, const RenderEdge &e, double bias)
{
    const RenderContext &context = raster.context;
    const Fit &fit = raster.fit;
    const std::uint32_t black = pixelOf(0, 0, 0, 255);
    const Projected a = project(raster.viewCs, e.p0);
    const Projected b = project(raster.viewCs, e.p1);
    const double q0x = std::trunc((a.x - fit.minX) * fit.scale);
    const double q0y = std::trunc((a.y - fit.minY) * fit.scale);
    const double dx = std::trunc((b.x - fit.minX) * fit.scale) - q0x;
    const double dy = std::trunc((b.y - fit.minY) * fit.scale) - q0y;
    // Both differences are whole numbers, so this holds only when the ends share a pixel;
    // returning here avoids dividing by a zero length.
    if (dx * dx + dy * dy < 1) {
        return;
    }
    const double length = std::sqrt(dx * dx + dy * dy);
    // A vector across the segment, as long as the half width: for (dx, dy) = (3, 4) and half width
    // 2 it is (-1.6, 1.2).
    const double ex = -dy * context.lineHalfWidth / length;
    const double ey = dx * context.lineHalfWidth / length;
    const double z0 = dot(e.p0 - context.eye, raster.view) - bias;
    const double z1 = dot(e.p1 - context.eye, raster.view) - bias;
    const double zLow = std::min(z0, z1);
    const double zHigh = std::max(z0, z1);
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const auto pixel = [&](std::int32_t x, std::int32_t y) {
        // Uses the longer direction, so the divisor is at least 1 in size. The band can reach past
        // the segment's ends, where tau leaves 0..1; the clamp keeps the depth between those of
        // the two ends.
        const double tau = alongX ? (x - q0x) / dx : (y - q0y) / dy;
        raster.plot(x, y, std::clamp((1 - tau) * z0 + tau * z1, zLow, zHigh), [&] { return black; });
    };
    const std::array<std::int32_t, 2> c0{truncated(q0x - ex), truncated(q0y - ey)};
    const std::array<std::int32_t, 2> c1{truncated(q0x + dx - ex), truncated(q0y + dy - ey)};
    const std::array<std::int32_t, 2> c2{truncated(q0x + dx + ex), truncated(q0y + dy + ey)};
    const std::array<std::int32_t, 2> c3{truncated(q0x + ex), truncated(q0y + ey)};
    // The two triangles share the diagonal from c0 to c2; pixels drawn by both have equal depth,
    // so the second pass leaves them alone.
    fillTriangle({c0, c1, c2}, pixel, raster.clip);
    fillTriangle({c0, c2, c3}, pixel, raster.clip);
}

} // namespace

void render(RenderContext &context)
{
    const V3 view = context.center - context.eye;
    if (context.lights.empty()) {
        // Without lights of its own the scene gets one white light shining along the view, which
        // stays in the context.
        context.lights.push_back({view / norm(view), {1.0, 1.0, 1.0}});
    }
    const std::size_t size = static_cast<std::size_t>(context.width) * static_cast<std::size_t>(context.height);
    // Made before the early returns, so a scene that shows nothing still yields a buffer of the
    // right size with all channels 0, alpha included.
    context.colorBuffer = {context.width, context.height, std::vector<std::uint32_t>(size, 0)};
    const CS &viewCs = context.viewCoordinateSystem;
    // A camera without a view direction (its eye on its center) shows nothing.
    if (!isFinite(viewCs)) {
        return;
    }
    const ViewBounds bounds = viewBoundsOf(context);
    if (bounds.isEmpty()) {
        return;
    }
    context.depthBuffer = {context.width, context.height, std::vector<double>(size, largest)};
    const Raster raster{context,
                        viewCs,
                        view,
                        fitToBuffer(bounds, context.width, context.height),
                        context.colorBuffer.pixels.data(),
                        context.depthBuffer.depths.data(),
                        context.width,
                        PixelClip{context.width, context.height, 0}};
    for (const RenderTriangle &t : context.triangles) {
        if (isFinite(t)) {
            drawTriangle(raster, t);
        }
    }
    // Edges, pulled towards the viewer by a hundredth of the view's diagonal.
    const double wX = bounds.widthX();
    const double wY = bounds.widthY();
    // For bounds 3 by 4 the diagonal is 5 and the bias 0.05. Without it, edges lying on their
    // faces would tie with the triangles drawn before them, or lose to them by rounding.
    const double bias = 0.01 * std::sqrt(wX * wX + wY * wY);
    for (const RenderEdge &e : context.edges) {
        if (isFinite(e)) {
            drawEdge(raster, e, bias);
        }
    }
}

// Averages blocks of two by two pixels; an odd last row or column would be left out.
FrameBuffer downsampled(const FrameBuffer &buffer)
{
    FrameBuffer out;
    out.width = buffer.width / 2;
    out.height = buffer.height / 2;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const auto bytesAt = [&](std::int32_t x, std::int32_t y) {
        std::array<std::uint8_t, 4> b{};
        std::memcpy(b.data(), &buffer.pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * buffer.width], 4);
        return b;
    };
    for (std::int32_t y = 0; y < out.height; ++y) {
        for (std::int32_t x = 0; x < out.width; ++x) {
            const auto a = bytesAt(2 * x, 2 * y);
            const auto b = bytesAt(2 * x + 1, 2 * y);
            const auto c = bytesAt(2 * x + 1, 2 * y + 1);
            const auto d = bytesAt(2 * x, 2 * y + 1);
            std::uint8_t mean[4];
            for (std::size_t k = 0; k < 4; ++k) {
                // The bytes are added as int, so the sum of up to 1020 does not overflow. Alpha is
                // averaged like the colours: one white pixel among three empty ones gives 255 / 4
                // = 63 in all four channels.
                mean[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k]) / 4);
            }
            std::memcpy(&out.pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * out.width], mean, 4);
        }
    }
    return out;
}

// An image size out of range throws before any geometry is collected. A null node gives an image
// of zero pixels.
FrameBuffer renderAssemblyPixels(const std::shared_ptr<const Assembly> &node, std::int32_t w, std::int32_t h,
                                 const Camera3 &camera)
{
    RenderContext context = renderContext(w, h, camera);
    collectAssemblyGeometry(context, node, CS{});
    render(context);
    return downsampled(context.colorBuffer);
}

} // namespace vngeo::d3

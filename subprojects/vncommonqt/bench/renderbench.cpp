// Pictures of parts (renderAssemblyImage at 400 x 300, drawn at 800 x 600 and downsampled)
// beside Qt's raster engine: QPainter filling the same triangles, projected and fitted
// before the clock, flat-coloured into an 800 x 600 ARGB32 QImage. The part is a plate of
// n x n unit cells, two triangles each, with a square hole of 4 x 4 cells in every block
// of 8 x 8 and a closed polyline around each hole: n = 80, 256, 816 give about 10^4, 10^5
// and 10^6 triangles. The camera looks at the plate from above at a slant.
//
//   vncommonqt_render_bench [--benchmark_filter=...]

#include "vncommonqt/assemblyimage.hpp"

#include "../../vngeo/tests/meshfixtures.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

// Cells 2 to 5 of a block of eight are open in both directions, so 16 of 64 cells are missing and
// 48 x 2 = 96 triangles remain, 1.5 per cell. The frame two cells wide keeps holes off the plate's
// rim and four cells apart.
bool inHole(unsigned i, unsigned j)
{
    return i % 8 >= 2 && i % 8 < 6 && j % 8 >= 2 && j % 8 < 6;
}

// n should be a multiple of 8: the loops below count whole blocks only, while inHole also cuts
// into a partial one. For n = 12, cells 10 and 11 would be open without an outline.
PolyBrep perforatedPlate(unsigned n)
{
    PolyBrep mesh;
    // Row-major index with n + 1 vertices per row: for n = 80, vertex (2, 1) is 1 * 81 + 2 = 83.
    const auto vertex = [n](unsigned i, unsigned j) { return j * (n + 1) + i; };
    // Grid points inside holes are stored too, though no triangle uses them; skipping them would
    // break the index formula.
    for (unsigned j = 0; j <= n; ++j) {
        for (unsigned i = 0; i <= n; ++i) {
            mesh.polyVertices.push_back({{double(i), double(j), 0.0}});
        }
    }
    mesh.polyNormals.push_back({{0.0, 0.0, 1.0}});
    for (unsigned j = 0; j < n; ++j) {
        for (unsigned i = 0; i < n; ++i) {
            if (inHole(i, j)) {
                continue;
            }
            // Both triangles run counterclockwise seen from +z, in agreement with the single
            // normal, and share the cell's diagonal.
            mesh.polyTriangles.push_back({{vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1)}, {0, 0, 0}});
            mesh.polyTriangles.push_back({{vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1)}, {0, 0, 0}});
        }
    }
    // Sized from the finished triangle list, so this must follow the loops above.
    mesh.polyTriangleDescriptorToFaceDescriptor.assign(mesh.polyTriangles.size(), FaceDescriptor(0));
    mesh.buildFaceTriangleLists(6);
    for (unsigned bj = 0; bj < n / 8; ++bj) {
        for (unsigned bi = 0; bi < n / 8; ++bi) {
            PolyEdge loop;
            // The hole's lowest corner; the 2 must match inHole. Block (1, 0) starts at (10, 2)
            // and its hole ends at (14, 6).
            const unsigned i0 = 8 * bi + 2, j0 = 8 * bj + 2;
            // Each side adds its first four vertices and leaves its end corner to the next side.
            // The last side runs to k = 4 and repeats the first vertex, which closes the loop: 17
            // entries for 16 edges.
            for (unsigned k = 0; k < 4; ++k) loop.polyVertexDescriptors.push_back(vertex(i0 + k, j0));
            for (unsigned k = 0; k < 4; ++k) loop.polyVertexDescriptors.push_back(vertex(i0 + 4, j0 + k));
            for (unsigned k = 0; k < 4; ++k) loop.polyVertexDescriptors.push_back(vertex(i0 + 4 - k, j0 + 4));
            for (unsigned k = 0; k <= 4; ++k) loop.polyVertexDescriptors.push_back(vertex(i0, j0 + 4 - k));
            mesh.polyEdges.push_back(std::move(loop));
        }
    }
    mesh.updateBoundingBox();
    return mesh;
}

// Builds the plate of a size once and keeps it, so both benchmarks, and repeated runs of one,
// share the same part.
std::shared_ptr<const Assembly> plate(unsigned n)
{
    static std::map<unsigned, std::shared_ptr<const Assembly>> plates;
    // A reference to the map's slot, so that the assignment below fills the cache.
    auto &part = plates[n];
    if (!part) {
        auto node = Assembly::create();
        node->setBrep(meshtest::boxHolding(perforatedPlate(n)));
        part = node;
    }
    return part;
}

// All offsets grow with n, so every size is seen from the same direction. For n = 80 the points
// are (16, -8, 80) and (40, 40, 0).
Camera3 slant(unsigned n)
{
    const double c = n / 2.0;
    return {{c - 0.3 * n, c - 0.6 * n, double(n)}, {c, c, 0.0}, {0.0, 0.0, 1.0}};
}

void renderAssemblyImage(benchmark::State &state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    const auto part = plate(n);
    const Camera3 camera = slant(n);
    // Only the loop is timed; the plate and camera are ready before it.
    for (auto _ : state) {
        benchmark::DoNotOptimize(vncommonqt::renderAssemblyImage(part, 400, 300, camera));
    }
    state.counters["triangles"] = double(part->brep()->polyBrep().polyTriangles.size());
}

// The triangles in buffer pixels of 800 x 600, fitted as the program fits them.
std::vector<std::array<QPointF, 3>> projectedTriangles(const Assembly &part, const Camera3 &camera)
{
    const PolyBrep &mesh = part.brep()->polyBrep();
    const CoordinateSystem<double, 3> view = cameraCoordinateSystem(camera);
    std::vector<std::array<QPointF, 3>> triangles;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const PolyTriangle &t : mesh.polyTriangles) {
        std::array<QPointF, 3> corners;
        for (std::size_t j = 0; j < 3; ++j) {
            // Only x and y of the view coordinates are used; depth is dropped, a parallel
            // projection.
            const Point<double, 3> p = mapToParent(view, mesh.polyVertices[t.polyVertexDescriptorTriangle[j]].point);
            corners[j] = QPointF(p[0], p[1]);
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
        triangles.push_back(corners);
    }
    // The smaller ratio fits both sides and keeps the proportions: an extent of 100 x 100 gives
    // min(7.995, 5.995) = 5.995. It needs the bounds of all corners, hence the second pass.
    const double scale = std::min(799.5 / (maxX - minX), 599.5 / (maxY - minY));
    for (auto &corners : triangles) {
        for (QPointF &p : corners) {
            p = QPointF((p.x() - minX) * scale, (p.y() - minY) * scale);
        }
    }
    return triangles;
}

void qPainterTriangles(benchmark::State &state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    const auto part = plate(n);
    const std::vector<std::array<QPointF, 3>> triangles = projectedTriangles(*part, slant(n));
    for (auto _ : state) {
        // Allocating and clearing the image belong to the timed work, as each picture starts from
        // a fresh one.
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Without this, the outline of every triangle would be stroked as well.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(213, 213, 213));
        for (const auto &corners : triangles) {
            painter.drawConvexPolygon(corners.data(), 3);
        }
        // Painting must be finished before the image is handed on.
        painter.end();
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("compare|renderAssemblyImage|picture of a part at 400 x 300 (program: renderAssemblyImage, "
                   "collection, projection, depth buffer, shading, edge lines, 2 x 2 downsampling; peer: QPainter "
                   "filling the same triangles flat-coloured into an 800 x 600 ARGB32 QImage, projected before the "
                   "clock)|plate of n x n unit cells with a 4 x 4 hole in every 8 x 8 block, 1.5 n^2 triangles");
}

// Sizes are multiples of 8, as the plate needs; both benchmarks take the same ones so that their
// times compare.
BENCHMARK(renderAssemblyImage)->Arg(80)->Arg(256)->Arg(816)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(qPainterTriangles)->Arg(80)->Arg(256)->Arg(816)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

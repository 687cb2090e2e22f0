/*
 * Builds triangle meshes by index arithmetic on a grid and wraps them in solids. Both builders
 * fill vertices, normals and triangles with one face descriptor per triangle, and only then build
 * the face lists and the bounding box, which are derived from those arrays. The mesh is then moved
 * into shared data next to a topology made from a separate solid; nothing here compares the two.
 */
#include "meshfixtures.hpp"

#include "vngeo3d/d3/brepshareddata.hpp"
#include "vngeo3d/d3/breptopology.hpp"

#include "brepkit/solid.hpp"

#include <array>
#include <map>

namespace meshtest {

using namespace vngeo;
using namespace vngeo::d3;

// Needs n of at least 1: coordinates are divided by n, and with 0 the edge loop would still create
// a vertex from 0 / 0.
PolyBrep gridCube(unsigned n, double size)
{
    using Lattice = std::array<int, 3>;
    struct Side
    {
        Lattice origin;
        Lattice u;
        Lattice v;
    };
    // u x v points out of the cube.
    const std::array<Side, 6> sides{{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
                                     {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                     {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                     {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                     {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                     {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
    PolyBrep mesh;
    std::map<Lattice, std::uint32_t> index;
    const auto vertex = [&](const Lattice &at) {
        // Keyed by whole lattice steps, not by coordinates, so sides that meet find the same
        // vertex without a tolerance. The size is read before the push, so it is the index the new
        // vertex will get.
        const auto [found, added] = index.try_emplace(at, static_cast<std::uint32_t>(mesh.polyVertices.size()));
        if (added) {
            mesh.polyVertices.push_back(
                PolyVertex{{size * at[0] / n, size * at[1] / n, size * at[2] / n}});
        }
        return found->second;
    };
    const auto point = [&](const Side &s, unsigned i, unsigned j) {
        Lattice at{};
        for (std::size_t k = 0; k < 3; ++k) {
            // For n = 2, side 0 at i = 1, j = 2 gives (2, 1, 0).
            at[k] = s.origin[k] * static_cast<int>(n) + static_cast<int>(i) * s.u[k] + static_cast<int>(j) * s.v[k];
        }
        return vertex(at);
    };
    for (std::uint32_t f = 0; f < sides.size(); ++f) {
        const Side &s = sides[f];
        Vector<double, 3> normal = cross(Vector<double, 3>(s.u[0], s.u[1], s.u[2]), Vector<double, 3>(s.v[0], s.v[1], s.v[2]));
        mesh.polyNormals.push_back(PolyNormal{normal});
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = 0; j < n; ++j) {
                const std::uint32_t a = point(s, i, j);
                const std::uint32_t b = point(s, i + 1, j);
                const std::uint32_t c = point(s, i + 1, j + 1);
                const std::uint32_t d = point(s, i, j + 1);
                // Going along u first and then v turns the triangle about u x v, so its winding
                // agrees with the side's normal, whose index is f too.
                mesh.polyTriangles.push_back({{a, b, c}, {f, f, f}});
                mesh.polyTriangles.push_back({{a, c, d}, {f, f, f}});
                mesh.polyTriangleDescriptorToFaceDescriptor.push_back(FaceDescriptor(f));
                mesh.polyTriangleDescriptorToFaceDescriptor.push_back(FaceDescriptor(f));
            }
        }
    }
    mesh.buildFaceTriangleLists(6);
    // The 12 edges: corner pairs that differ in one coordinate.
    for (int from = 0; from < 8; ++from) {
        for (int axis = 0; axis < 3; ++axis) {
            // An edge is taken only from its lower end, which leaves 12 of the 24 pairs of corner
            // and axis.
            if ((from >> axis & 1) != 0) {
                continue;
            }
            PolyEdge &edge = mesh.polyEdges.emplace_back();
            for (unsigned k = 0; k <= n; ++k) {
                Lattice at{};
                for (int a = 0; a < 3; ++a) {
                    at[a] = (from >> a & 1) * static_cast<int>(n);
                }
                at[axis] = static_cast<int>(k);
                // The sides have already created these points, so this looks up their indices and
                // adds no vertex.
                edge.polyVertexDescriptors.push_back(vertex(at));
            }
        }
    }
    mesh.updateBoundingBox();
    return mesh;
}

PolyBrep flatGrid(unsigned w, unsigned h, double step)
{
    PolyBrep mesh;
    for (unsigned j = 0; j < h; ++j) {
        for (unsigned i = 0; i < w; ++i) {
            mesh.polyVertices.push_back(PolyVertex{{step * i, step * j, 0.0}});
        }
    }
    mesh.polyNormals.push_back(PolyNormal{{0.0, 0.0, 1.0}});
    // Written as j + 1 < h because h - 1 would wrap round for h = 0; fewer than two points either
    // way give no triangles.
    for (unsigned j = 0; j + 1 < h; ++j) {
        for (unsigned i = 0; i + 1 < w; ++i) {
            // Points are stored row by row: with w = 3, i = j = 1 gives a = 4 and the triangles 4,
            // 5, 8 and 4, 8, 7.
            const std::uint32_t a = j * w + i;
            mesh.polyTriangles.push_back({{a, a + 1, a + 1 + w}, {0, 0, 0}});
            mesh.polyTriangles.push_back({{a, a + 1 + w, a + w}, {0, 0, 0}});
            mesh.polyTriangleDescriptorToFaceDescriptor.push_back(FaceDescriptor(0));
            mesh.polyTriangleDescriptorToFaceDescriptor.push_back(FaceDescriptor(0));
        }
    }
    mesh.buildFaceTriangleLists(1);
    mesh.updateBoundingBox();
    return mesh;
}

std::shared_ptr<Brep> holding(const brepkit::Solid &solid, PolyBrep mesh)
{
    auto data = std::make_shared<BrepSharedData>(std::make_unique<vngeo::d3::detail::BrepTopology>(solid));
    data->setPolyBrep(std::move(mesh));
    return Brep::fromTopology(std::move(data));
}

std::shared_ptr<Brep> boxHolding(PolyBrep mesh)
{
    // The box stays a unit cube whatever the size of the mesh.
    return holding(brepkit::makeBox({0, 0, 0}, {1, 1, 1}).value(), std::move(mesh));
}

} // namespace meshtest

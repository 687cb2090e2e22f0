#pragma once

// The triangle mesh of a solid: triangles grouped by face, one polyline per edge.

#include "d3/descriptors.hpp"

#include <vngeotypes.hpp>
#include <vnstdvector.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vngeo::d3 {

using PolyVertex = Point<double, 3>;
using PolyNormal = Vector<double, 3>;
using PolyVertexDescriptor = std::uint32_t;
using PolyNormalDescriptor = std::uint32_t;

struct PolyTriangle
{
    // Corners counter-clockwise seen from the side the face shows.
    std::array<PolyVertexDescriptor, 3> vertices{};
    std::array<PolyNormalDescriptor, 3> normals{};
    friend bool operator==(const PolyTriangle &, const PolyTriangle &) = default;
};

// The vertices along one edge of the solid, from its start to its end; empty when the
// edge has no polyline. A closed edge starts and ends with the same vertex.
using PolyEdge = vnstd::vector<PolyVertexDescriptor>;

class PolyBrep
{
public:
    vnstd::vector<PolyVertex> vertices;
    vnstd::vector<PolyNormal> normals;
    vnstd::vector<PolyTriangle> triangles;
    // By edge descriptor.
    vnstd::vector<PolyEdge> edges;
    // The face of each triangle.
    vnstd::vector<FaceDescriptor> triangleFaces;
    // By face descriptor: the face's triangles, ascending.
    vnstd::vector<vnstd::vector<std::uint32_t>> faceTriangles;
    Box<double, 3> box;

    // The volume the closed mesh encloses.
    [[nodiscard]] double volume() const;
    [[nodiscard]] double triangleArea(std::size_t triangle) const;

    // Rebuilds faceTriangles for the face count from triangleFaces.
    void buildFaceTriangleLists(unsigned faceCount);
    // The box of all vertices.
    void updateBoundingBox();
    // Drops vertices no triangle or edge uses and normals no triangle uses, renumbering
    // triangles and edges; the box stays.
    void removeUnusedVerticesAndNormals();
};

} // namespace vngeo::d3

#pragma once

// The triangle mesh of a solid: triangles grouped by face, one polyline per edge. A plain
// value: built by one thread (the tessellation, a reader), then only read.
//
// Builders fill it in this order: vertices, normals, triangles and the triangle-to-face
// table; buildFaceTriangleLists with the solid's face count; one polyline per edge;
// updateBoundingBox; removeUnreferencedVerticesAndNormals last (it renumbers vertices
// and normals but keeps the triangle numbers, so the face tables stay valid).

#include "vngeo3d/d3/descriptors.hpp"

#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"

#include <array>
#include <cstdint>

namespace vngeo::d3 {

// Plain positions in the mesh's vectors.
using PolyVertexDescriptor = std::uint32_t;
using PolyNormalDescriptor = std::uint32_t;
using PolyTriangleDescriptor = std::uint32_t;

struct PolyVertex
{
    Point<double, 3> point;
    friend bool operator==(const PolyVertex &, const PolyVertex &) = default;
};

struct PolyNormal
{
    Vector<double, 3> normal;
    friend bool operator==(const PolyNormal &, const PolyNormal &) = default;
};

struct PolyTriangle
{
    // Corner i is vertex polyVertexDescriptorTriangle[i] with normal
    // polyNormalDescriptorTriangle[i]; corners 0, 1, 2 turn counter-clockwise seen from
    // the side the face shows.
    std::array<PolyVertexDescriptor, 3> polyVertexDescriptorTriangle{};
    std::array<PolyNormalDescriptor, 3> polyNormalDescriptorTriangle{};
    friend bool operator==(const PolyTriangle &, const PolyTriangle &) = default;
};

// The vertices met walking along one edge of the solid, from its start to its end (n
// segments list n + 1 vertices); empty when the edge has no polyline. A closed edge
// starts and ends with the same vertex.
struct PolyEdge
{
    vnstd::vector<PolyVertexDescriptor> polyVertexDescriptors;
    friend bool operator==(const PolyEdge &, const PolyEdge &) = default;
};

class PolyBrep
{
public:
    vnstd::vector<PolyVertex> polyVertices;
    vnstd::vector<PolyNormal> polyNormals;
    vnstd::vector<PolyTriangle> polyTriangles;
    // By edge descriptor of the solid.
    vnstd::vector<PolyEdge> polyEdges;
    // One entry per triangle: the face it lies on.
    vnstd::vector<FaceDescriptor> polyTriangleDescriptorToFaceDescriptor;
    // By face descriptor: the face's triangles, ascending. Derived from the table above.
    vnstd::vector<vnstd::vector<PolyTriangleDescriptor>> faceDescriptorToPolyTriangleDescriptors;
    // Of the vertices, when last updated.
    Box<double, 3> boundingBox;

    // The volume enclosed by a closed mesh whose triangles turn counter-clockwise seen
    // from outside; the opposite orientation gives its negative. 0 without triangles.
    [[nodiscard]] double volume() const;
    [[nodiscard]] double triangleArea(PolyTriangleDescriptor triangle) const;

    // Boxes of the placed corners (the empty box for none). No range checks: the caller
    // passes a face below the number of face lists, an edge below the number of
    // polylines, a triangle below the number of triangles.
    [[nodiscard]] Box<double, 3> faceBoundingBox(FaceDescriptor face, const CoordinateSystem<double, 3> &placement) const;
    [[nodiscard]] Box<double, 3> edgeBoundingBox(std::uint32_t edge, const CoordinateSystem<double, 3> &placement) const;
    [[nodiscard]] Box<double, 3> triangleBoundingBox(PolyTriangleDescriptor triangle,
                                                     const CoordinateSystem<double, 3> &placement) const;

    // The box of all vertices, unplaced.
    void updateBoundingBox();
    // Rebuilds the face lists for faceCount faces from the triangle-to-face table, whose
    // faces must all lie below faceCount.
    void buildFaceTriangleLists(std::uint32_t faceCount);
    // Drops the vertices that no triangle corner or edge polyline refers to and the
    // normals that no triangle corner refers to, renumbering triangles and polylines;
    // the face tables and the box stay.
    void removeUnreferencedVerticesAndNormals();

    // Every descriptor within its vector, one face entry per triangle, and every face
    // list naming only existing triangles of its own face, each triangle's face having a
    // list. What the exports rely on before they index the vectors.
    [[nodiscard]] bool isConsistent() const;

    // The stored form (class version 3), defined with the other stored forms of the 3-D
    // layer in d3/archive.hpp.
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t version);

    friend bool operator==(const PolyBrep &, const PolyBrep &) = default;
};

} // namespace vngeo::d3

/*
 * Measures a triangle mesh and maintains the data derived from it. Volume and area are worked out
 * from the vertices at each call, whereas the triangle lists and the box are stored and follow a
 * change of the mesh only when rebuilt.
 */
#include "d3/polybrep.hpp"

#include <cmath>

namespace vngeo::d3 {

namespace {
Vector<double, 3> cross3(const Vector<double, 3> &a, const Vector<double, 3> &b)
{
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}
} // namespace

double PolyBrep::volume() const
{
    double sum = 0;
    for (const PolyTriangle &t : triangles) {
        const PolyVertex &a = vertices[t.vertices[0]];
        const PolyVertex &b = vertices[t.vertices[1]];
        const PolyVertex &c = vertices[t.vertices[2]];
        const Vector<double, 3> s = asVector(a) + asVector(b) + asVector(c);
        // Each term is 18 times the signed volume of the tetrahedron between the origin and the
        // triangle. For the corner tetrahedron with unit legs at the origin, the three faces
        // through the origin add 0 and the slanted one adds (1, 1, 1)·(1, 1, 1) = 3, so the volume
        // is 3 / 18 = 1/6. Triangles wound the other way count negative.
        sum += dot(s, cross3(b - a, c - a));
    }
    return sum / 18.0;
}

double PolyBrep::triangleArea(std::size_t triangle) const
{
    const PolyTriangle &t = triangles[triangle];
    const PolyVertex &a = vertices[t.vertices[0]];
    return 0.5 * norm(cross3(vertices[t.vertices[1]] - a, vertices[t.vertices[2]] - a));
}

void PolyBrep::buildFaceTriangleLists(unsigned faceCount)
{
    // Faces without triangles keep an empty list. Each face in triangleFaces must be below
    // faceCount, as it is used as an index unchecked.
    faceTriangles.assign(faceCount, {});
    for (std::size_t i = 0; i < triangleFaces.size(); ++i) {
        faceTriangles[triangleFaces[i].value()].push_back(static_cast<std::uint32_t>(i));
    }
}

void PolyBrep::updateBoundingBox()
{
    box = Box<double, 3>{};
    for (const PolyVertex &v : vertices) {
        box = extended(box, v);
    }
}

void PolyBrep::removeUnusedVerticesAndNormals()
{
    constexpr std::uint32_t unused = 0xFFFFFFFFu;
    std::vector<std::uint32_t> vertexMap(vertices.size(), unused);
    std::vector<std::uint32_t> normalMap(normals.size(), unused);
    for (const PolyTriangle &t : triangles) {
        for (int i = 0; i < 3; ++i) {
            // Zero only marks the entry as used; the new number is filled in below.
            vertexMap[t.vertices[i]] = 0;
            normalMap[t.normals[i]] = 0;
        }
    }
    for (const PolyEdge &e : edges) {
        for (const auto v : e) {
            vertexMap[v] = 0;
        }
    }
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (vertexMap[i] != unused) {
            vertexMap[i] = next;
            // Moving in place is sound because next never passes i. With vertex 1 of four unused,
            // the map becomes 0, unused, 1, 2.
            vertices[next++] = vertices[i];
        }
    }
    vertices.resize(next);
    next = 0;
    for (std::size_t i = 0; i < normals.size(); ++i) {
        if (normalMap[i] != unused) {
            normalMap[i] = next;
            normals[next++] = normals[i];
        }
    }
    normals.resize(next);
    for (PolyTriangle &t : triangles) {
        for (int i = 0; i < 3; ++i) {
            t.vertices[i] = vertexMap[t.vertices[i]];
            t.normals[i] = normalMap[t.normals[i]];
        }
    }
    for (PolyEdge &e : edges) {
        for (auto &v : e) {
            v = vertexMap[v];
        }
    }
}

} // namespace vngeo::d3

/*
 * Measures a triangle mesh, boxes its parts and keeps its index lists in order. Triangles and
 * edges refer to vertices and normals by position, and faces and triangles refer to each other
 * through two tables that must agree. The face boxes read the lists made by
 * buildFaceTriangleLists, so these have to be built first. The measuring methods index without
 * range checks, and isConsistent tells whether the indices hold.
 */
#include "vngeo3d/d3/polybrep.hpp"

#include "vnstd/vnmeasure.hpp"

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace vngeo::d3 {

namespace {

const Point<double, 3> &corner(const PolyBrep &mesh, const PolyTriangle &t, std::size_t i)
{
    return mesh.polyVertices[t.polyVertexDescriptorTriangle[i]].point;
}

} // namespace

double PolyBrep::volume() const
{
    // Without a vertex there is no origin to measure from.
    if (polyVertices.empty()) {
        return 0;
    }
    // The tetrahedra about the first vertex: their terms are of the solid's own size
    // wherever it lies.
    const Point<double, 3> &first = polyVertices.front().point;
    const vnmeasure::Origin3 origin{{first.x(), first.y(), first.z()}};
    const auto xyz = [](const Point<double, 3> &p) { return vnmeasure::Xyz{p.x(), p.y(), p.z()}; };
    double sum = 0;
    for (const PolyTriangle &t : polyTriangles) {
        sum += origin.tetrahedron(xyz(corner(*this, t, 0)), xyz(corner(*this, t, 1)), xyz(corner(*this, t, 2)));
    }
    return sum * (1.0 / 18.0);
}

// Half the length of the cross product of two sides: corners (0,0,0), (3,0,0) and (0,4,0) give a
// cross product of length 12 and an area of 6. Corners on one line give 0.
double PolyBrep::triangleArea(PolyTriangleDescriptor triangle) const
{
    const PolyTriangle &t = polyTriangles[triangle];
    const Point<double, 3> &a = corner(*this, t, 0);
    return 0.5 * norm(cross(corner(*this, t, 1) - a, corner(*this, t, 2) - a));
}

// Places each corner before extending the box. Mapping a finished box instead would give a looser
// one as soon as the placement rotates. A face without triangles returns the box as
// default-constructed.
Box<double, 3> PolyBrep::faceBoundingBox(FaceDescriptor face, const CoordinateSystem<double, 3> &placement) const
{
    Box<double, 3> box;
    for (const PolyTriangleDescriptor t : faceDescriptorToPolyTriangleDescriptors[face.value()]) {
        for (std::size_t i = 0; i < 3; ++i) {
            box = extended(box, mapToParent(placement, corner(*this, polyTriangles[t], i)));
        }
    }
    return box;
}

// Covers the edge's polyline in the parent system. An edge that received no polyline returns the
// box as default-constructed.
Box<double, 3> PolyBrep::edgeBoundingBox(std::uint32_t edge, const CoordinateSystem<double, 3> &placement) const
{
    Box<double, 3> box;
    for (const PolyVertexDescriptor v : polyEdges[edge].polyVertexDescriptors) {
        box = extended(box, mapToParent(placement, polyVertices[v].point));
    }
    return box;
}

Box<double, 3> PolyBrep::triangleBoundingBox(PolyTriangleDescriptor triangle,
                                             const CoordinateSystem<double, 3> &placement) const
{
    Box<double, 3> box;
    for (std::size_t i = 0; i < 3; ++i) {
        box = extended(box, mapToParent(placement, corner(*this, polyTriangles[triangle], i)));
    }
    return box;
}

// Starts from a fresh box, so the old extent does not linger. Vertices that no triangle or edge
// uses count as well, so the result can differ before and after
// removeUnreferencedVerticesAndNormals.
void PolyBrep::updateBoundingBox()
{
    boundingBox = Box<double, 3>{};
    for (const PolyVertex &v : polyVertices) {
        boundingBox = extended(boundingBox, v.point);
    }
}

// Rebuilds the lists from the triangle-to-face table, which must be complete and hold only faces
// below faceCount. The table 0, 2, 0 with three faces gives the lists {0, 2}, {} and {1}:
// ascending, and empty for a face without triangles.
void PolyBrep::buildFaceTriangleLists(std::uint32_t faceCount)
{
    // Counted first, so that every list is allocated once at its size.
    std::vector<std::uint32_t> counts(faceCount, 0);
    for (const FaceDescriptor f : polyTriangleDescriptorToFaceDescriptor) {
        ++counts[f.value()];
    }
    faceDescriptorToPolyTriangleDescriptors.assign(faceCount, {});
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        faceDescriptorToPolyTriangleDescriptors[f].reserve(counts[f]);
    }
    const auto triangleCount = static_cast<PolyTriangleDescriptor>(polyTriangleDescriptorToFaceDescriptor.size());
    for (PolyTriangleDescriptor t = 0; t < triangleCount; ++t) {
        faceDescriptorToPolyTriangleDescriptors[polyTriangleDescriptorToFaceDescriptor[t].value()].push_back(t);
    }
}

// Drops the entries nothing refers to and rewrites the references in triangles and edges.
// Triangles keep their order, so the face lists stay valid. The bounding box is not recomputed.
void PolyBrep::removeUnreferencedVerticesAndNormals()
{
    std::vector<bool> vertexUsed(polyVertices.size(), false);
    std::vector<bool> normalUsed(polyNormals.size(), false);
    for (const PolyTriangle &t : polyTriangles) {
        for (std::size_t i = 0; i < 3; ++i) {
            vertexUsed[t.polyVertexDescriptorTriangle[i]] = true;
            normalUsed[t.polyNormalDescriptorTriangle[i]] = true;
        }
    }
    // An edge keeps its vertices even where the triangles beside them were left out. Edges hold no
    // normals, so only triangles keep those.
    for (const PolyEdge &e : polyEdges) {
        for (const PolyVertexDescriptor v : e.polyVertexDescriptors) {
            vertexUsed[v] = true;
        }
    }
    // The new position of every old entry; kept entries keep their order.
    const auto renumbered = [](const std::vector<bool> &used, auto &list) {
        // With entries 0 and 2 used out of three, the positions are 0, 0, 1. The 0 of the unused
        // entry is not read later, because the references being rewritten are the ones that marked
        // entries as used.
        std::vector<std::uint32_t> position(used.size(), 0);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < used.size(); ++i) {
            kept += used[i] ? 1 : 0;
        }
        std::remove_reference_t<decltype(list)> compact;
        compact.reserve(kept);
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (used[i]) {
                position[i] = static_cast<std::uint32_t>(compact.size());
                compact.push_back(list[i]);
            }
        }
        list = std::move(compact);
        return position;
    };
    const std::vector<std::uint32_t> vertexPosition = renumbered(vertexUsed, polyVertices);
    const std::vector<std::uint32_t> normalPosition = renumbered(normalUsed, polyNormals);
    for (PolyTriangle &t : polyTriangles) {
        for (std::size_t i = 0; i < 3; ++i) {
            t.polyVertexDescriptorTriangle[i] = vertexPosition[t.polyVertexDescriptorTriangle[i]];
            t.polyNormalDescriptorTriangle[i] = normalPosition[t.polyNormalDescriptorTriangle[i]];
        }
    }
    for (PolyEdge &e : polyEdges) {
        for (PolyVertexDescriptor &v : e.polyVertexDescriptors) {
            v = vertexPosition[v];
        }
    }
}

// Checks indices and tables only, not the geometry. The order matters: the sizes are compared
// first, so that a triangle number within range can also index the triangle-to-face table below.
bool PolyBrep::isConsistent() const
{
    const std::size_t vertexCount = polyVertices.size();
    const std::size_t normalCount = polyNormals.size();
    if (polyTriangleDescriptorToFaceDescriptor.size() != polyTriangles.size()) {
        return false;
    }
    for (const PolyTriangle &t : polyTriangles) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (t.polyVertexDescriptorTriangle[i] >= vertexCount || t.polyNormalDescriptorTriangle[i] >= normalCount) {
                return false;
            }
        }
    }
    for (const PolyEdge &e : polyEdges) {
        for (const PolyVertexDescriptor v : e.polyVertexDescriptors) {
            if (v >= vertexCount) {
                return false;
            }
        }
    }
    const std::size_t faceCount = faceDescriptorToPolyTriangleDescriptors.size();
    for (const FaceDescriptor f : polyTriangleDescriptorToFaceDescriptor) {
        if (f.value() >= faceCount) {
            return false;
        }
    }
    for (std::size_t f = 0; f < faceCount; ++f) {
        for (const PolyTriangleDescriptor t : faceDescriptorToPolyTriangleDescriptors[f]) {
            // The range test comes first and guards the lookup after it.
            if (t >= polyTriangles.size() || polyTriangleDescriptorToFaceDescriptor[t].value() != f) {
                return false;
            }
        }
    }
    return true;
}

} // namespace vngeo::d3

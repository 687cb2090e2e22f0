/*
 * Tessellates a solid and joins the separate face meshes into one PolyBrep. The constructor
 * prepares the work, tessellateFace does one face at a time, and polyBrep then finishes it, merges
 * the nodes that faces share and fills the mesh tables. The state lives in one record: when it is
 * missing, after a failed preparation, a move or a completed polyBrep, the face count is 0,
 * tessellating does nothing and the mesh comes out empty.
 */
#include "vngeo3d/d3/prepolybrep.hpp"

#include "vngeo3d/d3/brepshareddata.hpp"
#include "d3/pointmerger.hpp"

#include "brepkit/solid.hpp"
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vngeo::d3 {

struct PrePolyBrep::Record
{
    brepkit::Tessellation tessellation;
    unsigned edgeCount = 0;
    unsigned faceCount = 0;
};

PrePolyBrep::PrePolyBrep(const BrepSharedData &data, const brepkit::ParallelFor &parallel)
{
    const Box<double, 3> &box = data.boundingBox.get();
    double extent = 0;
    if (!box.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            extent = std::max(extent, box.upper[i] - box.lower[i]);
        }
    }
    const brepkit::Solid &solid = data.topology->kitBrep();
    brepkit::TessellationSettings settings;
    // The allowed chord height follows the largest side of the bounding box: a side of 200 allows
    // 10. An empty box or one without extent would allow 0, so a fixed height takes its place.
    settings.chordHeight = extent > 0 ? 0.05 * extent : 1e-3;
    settings.angle = 15.0 * M_PI / 180.0;
    settings.sewingTolerance = solid.tolerance();
    auto prepared = brepkit::Tessellation::prepare(solid, settings, parallel);
    if (!prepared) {
        SPDLOG_ERROR("Tesselation failed (phase 1): {}", prepared.error().message);
        // Leaves the record null, which the other methods take as "nothing to do".
        return;
    }
    record = std::make_unique<Record>();
    record->tessellation = std::move(prepared).value();
    record->edgeCount = data.topology->edgeCount;
    record->faceCount = data.topology->faceCount;
}

// Defaulted here, where Record is complete: the unique_ptr needs the full type to delete it.
PrePolyBrep::~PrePolyBrep() = default;
PrePolyBrep::PrePolyBrep(PrePolyBrep &&) noexcept = default;
PrePolyBrep &PrePolyBrep::operator=(PrePolyBrep &&) noexcept = default;

unsigned PrePolyBrep::faceCount() const
{
    return record ? record->faceCount : 0;
}

void PrePolyBrep::tessellateFace(unsigned face)
{
    if (record) {
        (void)record->tessellation.tessellateFace(face);
    }
}

PolyBrep PrePolyBrep::polyBrep(const brepkit::ParallelFor &parallel)
{
    PolyBrep mesh;
    if (!record) {
        SPDLOG_ERROR("Tesselation failed");
        return mesh;
    }
    auto finished = record->tessellation.finish(parallel);
    if (!finished) {
        return mesh;
    }
    const brepkit::TessellationResult &result = finished.value();
    std::vector<std::vector<PointMerger::Coordinates>> nodes(result.faces.size());
    std::vector<std::vector<PointMerger::Coordinates>> normals(result.faces.size());
    for (std::size_t f = 0; f < result.faces.size(); ++f) {
        for (const auto &p : result.faces[f].nodes) {
            nodes[f].push_back({p.x, p.y, p.z});
        }
        for (const auto &n : result.faces[f].normals) {
            normals[f].push_back({n.x, n.y, n.z});
        }
    }
    // Positions and normals are merged separately, since faces that meet share positions but often
    // not normals. A cube with four nodes on each of its six faces has 24 nodes, which become 8
    // vertices and 6 normals.
    const PointMerger vertices(nodes, parallel);
    const PointMerger normalMerge(normals, parallel);
    mesh.polyVertices.reserve(vertices.kept.size());
    // Copied in the order of kept, so that the numbers in the merger's index are valid positions
    // in polyVertices. The normals follow the same rule.
    for (const std::uint32_t g : vertices.kept) {
        const auto &c = vertices.point(g);
        mesh.polyVertices.push_back(PolyVertex{{c[0], c[1], c[2]}});
    }
    mesh.polyNormals.reserve(normalMerge.kept.size());
    for (const std::uint32_t g : normalMerge.kept) {
        const auto &c = normalMerge.point(g);
        mesh.polyNormals.push_back(PolyNormal{{c[0], c[1], c[2]}});
    }
    const std::vector<std::vector<std::uint32_t>> &nodeVertex = vertices.index;
    // Held at their size (less the slivers) while the document holds the mesh: grown one
    // by one they would keep up to as much room again.
    std::size_t triangleCount = 0;
    for (const brepkit::FaceMesh &face : result.faces) {
        triangleCount += face.triangles.size();
    }
    mesh.polyTriangles.reserve(triangleCount);
    mesh.polyTriangleDescriptorToFaceDescriptor.reserve(triangleCount);
    for (std::size_t f = 0; f < result.faces.size(); ++f) {
        const brepkit::FaceMesh &face = result.faces[f];
        const auto &toVertex = nodeVertex[f];
        const auto &toNormal = normalMerge.index[f];
        for (const auto &t : face.triangles) {
            PolyTriangle triangle;
            for (int i = 0; i < 3; ++i) {
                // Both merged numbers come from the same node of the face, because nodes and
                // normals are listed in parallel there.
                triangle.polyVertexDescriptorTriangle[i] = toVertex[t[i]];
                triangle.polyNormalDescriptorTriangle[i] = toNormal[t[i]];
            }
            const auto corner = [&](int i) { return mesh.polyVertices[triangle.polyVertexDescriptorTriangle[i]].point; };
            const Vector<double, 3> c = cross(corner(0) - corner(1), corner(0) - corner(2));
            // The cross product is twice the area as a vector, so the limit on its squared length
            // drops triangles with an area below about 5e-9.
            if (squaredNorm(c) < 1.0000000000000001e-16) {
                continue; // a sliver, or corners merged into one
            }
            mesh.polyTriangles.push_back(triangle);
            mesh.polyTriangleDescriptorToFaceDescriptor.push_back(FaceDescriptor(static_cast<unsigned>(f)));
        }
    }
    // Needs the triangle-to-face table complete. The face count comes from the topology, so a face
    // that lost all its triangles still has a list, an empty one.
    mesh.buildFaceTriangleLists(record->faceCount);
    // One entry for each edge of the topology, so that edge numbers match. An edge without a
    // polyline keeps an empty list.
    mesh.polyEdges.resize(record->edgeCount);
    for (std::size_t e = 0; e < result.edges.size() && e < record->edgeCount; ++e) {
        const brepkit::EdgePolyline &line = result.edges[e];
        // Without a face there is no node table to look the line's nodes up in.
        if (line.face == brepkit::noIndex) {
            continue;
        }
        mesh.polyEdges[e].polyVertexDescriptors.reserve(line.nodes.size());
        for (const auto node : line.nodes) {
            // The nodes are numbered within the face, so they go through the same table as its
            // triangles. Edge lines and triangles thus meet in the same vertices.
            mesh.polyEdges[e].polyVertexDescriptors.push_back(nodeVertex[line.face][node]);
        }
    }
    mesh.updateBoundingBox();
    // Comes after the edges are filled, since they too keep vertices in use. It clears out
    // vertices and normals that only dropped triangles had used.
    mesh.removeUnreferencedVerticesAndNormals();
    // Frees the tessellation, so the mesh can be taken only once.
    record.reset();
    return mesh;
}

// Replaces any job the holder already has.
void createPrePolyBrep(const BrepSharedData &data, PrePolyBrepHolder &holder, const brepkit::ParallelFor &parallel)
{
    holder.job.emplace(data, parallel);
}

PolyBrep polyBrep(PrePolyBrepHolder &holder, const brepkit::ParallelFor &parallel)
{
    if (!holder.job) {
        SPDLOG_ERROR("Tesselation failed");
        return PolyBrep{};
    }
    return holder.job->polyBrep(parallel);
}

} // namespace vngeo::d3

/*
 * Turns a solid into one connected triangle mesh in steps: the constructor prepares the
 * tessellation, tessellateFace works on single faces, and polyBrep finishes the job and joins the
 * separate face meshes. The state between the steps lives in the record, which stays null when the
 * preparation fails and is given up once a mesh has been built. The joining merges nodes that
 * faces have in common, so that triangles and edge polylines refer to the same vertices.
 */
#include "d3/prepolybrep.hpp"

#include "d3/brepshareddata.hpp"

#include <solid.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vngeo::d3 {

namespace {

// The two overloads let Merger read points and normals alike.
const std::array<double, 3> &coordinates(const PolyVertex &v)
{
    return v.point.entries;
}

const std::array<double, 3> &coordinates(const PolyNormal &n)
{
    return n.normal.entries;
}

// Finds, for every point, the first earlier point closer than 1e-4 (squared distance
// below 1e-8), through a grid of cells of that size.
template <typename E>
class Merger
{
public:
    // Returns the index of a close element already in the list, or appends this one. The cells
    // hold indices into the list, so every call must pass the same list and nobody may reorder it
    // in between. Only kept elements are compared: of points at 0, 0.00009 and 0.00018 on a line,
    // the second merges into the first, but the third is too far from the first and is kept.
    std::uint32_t add(const E &element, vnstd::vector<E> &list)
    {
        const std::array<double, 3> &p = coordinates(element);
        constexpr double cell = 1e-4;
        // Rounding down, not towards zero, keeps the cells around zero as wide as the others:
        // -0.00005 falls in cell -1 and 0.00005 in cell 0.
        const std::array<long long, 3> key{static_cast<long long>(std::floor(p[0] / cell)),
                                           static_cast<long long>(std::floor(p[1] / cell)),
                                           static_cast<long long>(std::floor(p[2] / cell))};
        std::uint32_t best = 0xFFFFFFFFu;
        // Points closer than one cell width differ by at most one cell on each axis, so these 27
        // cells hold every candidate.
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find(hash({key[0] + dx, key[1] + dy, key[2] + dz}));
                    if (found == cells.end()) {
                        continue;
                    }
                    for (const std::uint32_t i : found->second) {
                        double d = 0;
                        for (int k = 0; k < 3; ++k) {
                            d += (coordinates(list[i])[k] - p[k]) * (coordinates(list[i])[k] - p[k]);
                        }
                        // The lowest index wins, so the answer does not depend on the order in
                        // which cells are visited.
                        if (d < 1e-8 && i < best) {
                            best = i;
                        }
                    }
                }
            }
        }
        if (best != 0xFFFFFFFFu) {
            return best;
        }
        const auto index = static_cast<std::uint32_t>(list.size());
        list.push_back(element);
        cells[hash(key)].push_back(index);
        return index;
    }

private:
    static std::uint64_t hash(const std::array<long long, 3> &k)
    {
        // The products are unsigned, so negative cell numbers and large ones wrap around without
        // undefined behaviour.
        return static_cast<std::uint64_t>(k[0]) * 73856093ull ^ static_cast<std::uint64_t>(k[1]) * 19349663ull ^
               static_cast<std::uint64_t>(k[2]) * 83492791ull;
    }
    // Colliding cells share a bucket; the distance test keeps the answer exact.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
};

} // namespace

// What has to outlive the constructor until the mesh is built; the counts are copied so that the
// mesh lists can be sized without the shared data.
struct PrePolyBrep::Record
{
    brepkit::Tessellation tessellation;
    unsigned edgeCount = 0;
    unsigned faceCount = 0;
};

PrePolyBrep::PrePolyBrep(const BrepSharedData &data)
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
    // The permitted chord height grows with the model: a longest box side of 200 gives 10. An
    // empty box or one without extent takes the fixed value, since a height of zero would leave no
    // tolerance.
    settings.chordHeight = extent > 0 ? 0.05 * extent : 1e-3;
    settings.angle = 15.0 * M_PI / 180.0;
    settings.sewingTolerance = solid.tolerance();
    auto prepared = brepkit::Tessellation::prepare(solid, settings);
    if (!prepared) {
        SPDLOG_ERROR("Tesselation failed (phase 1): {}", prepared.error().message);
        // The record stays null, which the other methods take as a failed preparation: no faces,
        // nothing to tessellate, an empty mesh.
        return;
    }
    record = std::make_unique<Record>();
    record->tessellation = std::move(prepared).value();
    record->edgeCount = data.topology->edgeCount;
    record->faceCount = data.topology->faceCount;
}

// Defaulted here, where Record is a complete type, as destroying its owning pointer requires.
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

// Can deliver a mesh once: success drops the record, and a later call logs an error and returns an
// empty mesh. A failed finish also returns an empty mesh, but keeps the record.
PolyBrep PrePolyBrep::polyBrep()
{
    PolyBrep mesh;
    if (!record) {
        SPDLOG_ERROR("Tesselation failed");
        return mesh;
    }
    auto finished = record->tessellation.finish();
    if (!finished) {
        return mesh;
    }
    const brepkit::TessellationResult &result = finished.value();
    Merger<PolyVertex> vertexMerger;
    Merger<PolyNormal> normalMerger;
    // For each face, the mesh vertex of each of its nodes. It is kept beyond the face loop because
    // the edge polylines below name their nodes by face.
    std::vector<std::vector<std::uint32_t>> nodeVertex(result.faces.size());
    for (std::size_t f = 0; f < result.faces.size(); ++f) {
        const brepkit::FaceMesh &face = result.faces[f];
        auto &toVertex = nodeVertex[f];
        toVertex.reserve(face.nodes.size());
        std::vector<std::uint32_t> toNormal;
        toNormal.reserve(face.normals.size());
        for (const auto &p : face.nodes) {
            toVertex.push_back(vertexMerger.add(PolyVertex{{p.x, p.y, p.z}}, mesh.polyVertices));
        }
        for (const auto &n : face.normals) {
            toNormal.push_back(normalMerger.add(PolyNormal{{n.x, n.y, n.z}}, mesh.polyNormals));
        }
        for (const auto &t : face.triangles) {
            PolyTriangle triangle;
            for (int i = 0; i < 3; ++i) {
                triangle.polyVertexDescriptorTriangle[i] = toVertex[t[i]];
                // The same node number picks vertex and normal, so a face's normals must run
                // parallel to its nodes.
                triangle.polyNormalDescriptorTriangle[i] = toNormal[t[i]];
            }
            const auto corner = [&](int i) { return mesh.polyVertices[triangle.polyVertexDescriptorTriangle[i]].point; };
            const Vector<double, 3> c = cross(corner(0) - corner(1), corner(0) - corner(2));
            // The cross product is twice the triangle's area, so the limit on its square drops
            // areas below 5e-9. Two equal corners give exactly zero.
            if (squaredNorm(c) < 1.0000000000000001e-16) {
                continue; // a sliver, or corners merged into one
            }
            mesh.polyTriangles.push_back(triangle);
            mesh.polyTriangleDescriptorToFaceDescriptor.push_back(FaceDescriptor(static_cast<unsigned>(f)));
        }
    }
    mesh.buildFaceTriangleLists(record->faceCount);
    mesh.polyEdges.resize(record->edgeCount);
    for (std::size_t e = 0; e < result.edges.size() && e < record->edgeCount; ++e) {
        const brepkit::EdgePolyline &line = result.edges[e];
        // An edge that no face carries keeps its empty polyline.
        if (line.face == brepkit::noIndex) {
            continue;
        }
        for (const auto node : line.nodes) {
            mesh.polyEdges[e].polyVertexDescriptors.push_back(nodeVertex[line.face][node]);
        }
    }
    mesh.updateBoundingBox();
    // Comes last, since it renumbers the triangles and edges filled above. Dropped slivers can
    // leave vertices without a user; the box was taken before and still covers them.
    mesh.removeUnreferencedVerticesAndNormals();
    record.reset();
    return mesh;
}

void createPrePolyBrep(const BrepSharedData &data, PrePolyBrepHolder &holder)
{
    // Replaces a job the holder may already have.
    holder.job.emplace(data);
}

PolyBrep polyBrep(PrePolyBrepHolder &holder)
{
    if (!holder.job) {
        SPDLOG_ERROR("Tesselation failed");
        return PolyBrep{};
    }
    return holder.job->polyBrep();
}

} // namespace vngeo::d3

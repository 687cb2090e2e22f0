// The meshes of the glTF export: per solid a draco-compressed triangle primitive and a
// line primitive of the edges, both with positions quantised to 16 bits over the mesh
// box, so that one node matrix places both.

#include "export/gltfdocument.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include "vnstd/vnexception.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <variant>

namespace vngeo {

// Inverse by cofactors. m has to be invertible, because the result is divided by the determinant.
// edgeLines uses it to turn the dequantisation into the quantisation.
Matrix<double, 4, 4> inverse(const Matrix<double, 4, 4> &m)
{
    // The determinant of the 3 x 3 matrix left when row r and column c are taken out.
    const auto minor = [&](std::size_t r, std::size_t c) {
        std::array<std::size_t, 3> rows{};
        std::array<std::size_t, 3> columns{};
        for (std::size_t i = 0, k = 0; i < 4; ++i) {
            if (i != r) {
                rows[k++] = i;
            }
        }
        for (std::size_t i = 0, k = 0; i < 4; ++i) {
            if (i != c) {
                columns[k++] = i;
            }
        }
        const auto e = [&](std::size_t i, std::size_t j) { return m(rows[i], columns[j]); };
        return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
               e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    };
    Matrix<double, 4, 4> cofactors;
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            cofactors(r, c) = ((r + c) % 2 == 0 ? 1.0 : -1.0) * minor(r, c);
        }
    }
    double determinant = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        determinant += m(0, c) * cofactors(0, c);
    }
    // The inverse is the transposed cofactor matrix over the determinant.
    Matrix<double, 4, 4> result;
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            result(r, c) = cofactors(c, r) / determinant;
        }
    }
    return result;
}

} // namespace vngeo

namespace vngeo::d3 {

using nlohmann::json;

namespace {

constexpr int unsignedShortComponent = 5123;

// What an accessor's kind alone decides: the component type's number and the shape. The rows below
// are found by the enum's value, so their order has to follow the enum.
struct AccessorLayout
{
    int componentType;
    const char *type;
};

// By GltfAccessorKind.
constexpr std::array<AccessorLayout, 7> accessorLayouts{{{5126, "VEC3"},
                                                          {5121, "VEC3"},
                                                          {5120, "VEC3"},
                                                          {5123, "VEC3"},
                                                          {5121, "SCALAR"},
                                                          {5123, "SCALAR"},
                                                          {5125, "SCALAR"}}};

// Rounds the buffer up to a multiple of 4 with zeros: 13 bytes become 16, 16 stay 16. The writers
// below leave the buffer that way, so the next view can start at its end.
void appendPadding(std::vector<std::uint8_t> &buffer)
{
    buffer.resize((buffer.size() + 3) / 4 * 4, 0);
}

template <typename T>
void appendLittleEndian(std::vector<std::uint8_t> &buffer, T value)
{
    static_assert(std::is_unsigned_v<T>);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        buffer.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

json bufferView(std::uint64_t byteOffset, std::uint64_t byteLength)
{
    return {{"buffer", 0}, {"byteLength", byteLength}, {"byteOffset", byteOffset}};
}

// The edge segments of a mesh, ready to be written: the quantised positions of every
// polyline vertex (a vertex shared by two edges stands twice), the index pairs of the
// segments, and per edge of the solid twice its segment count.
struct EdgeLines
{
    std::vector<std::array<std::uint16_t, 3>> positions;
    std::vector<std::uint32_t> indices;
    // One entry per edge of the solid, 0 where it has no segment, so a reader can cut the index
    // list back into edges by adding the entries up.
    std::vector<std::uint64_t> sizes;
};

// Needs at most edgeCount polylines, since sizes has that many entries and is written by polyline
// number; writeGltfMeshes checks this before the call.
EdgeLines edgeLines(const PolyBrep &mesh, unsigned edgeCount, const Matrix<double, 4, 4> &dequantisation)
{
    EdgeLines lines;
    lines.sizes.assign(edgeCount, 0);
    std::size_t vertices = 0;
    for (const PolyEdge &edge : mesh.polyEdges) {
        vertices += edge.polyVertexDescriptors.size();
    }
    lines.positions.reserve(vertices);
    lines.indices.reserve(2 * vertices);
    // Positions are taken into the integer grid with the inverse of the matrix that the node later
    // applies, so the node brings them back to their places, up to rounding.
    const Matrix<double, 4, 4> quantisation = inverse(dequantisation);
    for (std::size_t e = 0; e < mesh.polyEdges.size(); ++e) {
        const auto &chain = mesh.polyEdges[e].polyVertexDescriptors;
        // Without this an empty chain would make 2 * 0 - 2 wrap round to a huge size. Its entry
        // stays 0.
        if (chain.empty()) {
            continue;
        }
        // Read before the chain's own positions are added, so first + i is the number of its
        // vertex i. With first = 2 a chain of four gives 2,3, 3,4, 4,5 and the size 6; a chain of
        // one adds a position, no index and the size 0.
        const auto first = static_cast<std::uint32_t>(lines.positions.size());
        lines.sizes[e] = 2 * chain.size() - 2;
        for (std::uint32_t i = 0; i + 1 < chain.size(); ++i) {
            lines.indices.push_back(first + i);
            lines.indices.push_back(first + i + 1);
        }
        for (const PolyVertexDescriptor v : chain) {
            const Point<double, 3> &p = mesh.polyVertices[v].point;
            const Vector<double, 4> q = quantisation * Vector<double, 4>(p.x(), p.y(), p.z(), 1.0);
            lines.positions.push_back({quantisedPosition(q[0] / q[3]), quantisedPosition(q[1] / q[3]),
                                       quantisedPosition(q[2] / q[3])});
        }
    }
    return lines;
}

std::int32_t materialIndex(const std::vector<GltfMaterialKey> &keys, const std::shared_ptr<const Brep> &brep)
{
    // The first key that fits wins, so the order of keys matters, and a key without a solid fits
    // any.
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [&](const GltfMaterialKey &key) { return !key.brep || key.brep == brep; });
    if (found == keys.end()) {
        throw VNexception("glTF export: a solid has no material");
    }
    return found->material;
}

// Appends the triangle primitive's accessors, its draco view and stream; returns the
// primitive.
json writeTrianglePrimitive(const EncodedMesh &record, std::int32_t material, GltfMeshes &meshes, GltfCounters &counters)
{
    json &accessors = meshes.document["accessors"];
    // The bounds are point counts, one above the largest index: 255 points have 254 as their last
    // index and fit bytes, 256 take shorts, 65536 take 32 bits. This leaves 255 and 65535 unused
    // in their widths, as glTF keeps them for primitive restart.
    const std::uint32_t points = record.pointCount;
    const GltfAccessorKind indexKind = points <= 255     ? UnsignedByteScalar
                                     : points <= 65535 ? UnsignedShortScalar
                                                       : UnsignedIntScalar;
    // accessorCount is the number the next accessor will get, so it is read before the push and
    // raised after it. If one push went uncounted, all later references would point at the wrong
    // accessor.
    json primitive = {{"indices", counters.accessorCount}, {"material", material}};
    // The accessors of this primitive name no buffer view: their data lies in the draco stream.
    // For no points the bound is 0, as points - 1 would wrap.
    accessors.push_back(gltfAccessor(indexKind, 3 * record.triangleCount, AccessorBound(std::uint32_t{0}), false,
                                     AccessorBound(points == 0 ? 0u : points - 1)));
    ++counters.accessorCount;
    json compressed = {{"bufferView", counters.bufferViewCount}};
    // In the slot order of the record's arrays. The leading underscore marks an attribute of the
    // application's own, as glTF asks.
    constexpr std::array<const char *, 4> names{"POSITION", "NORMAL", "COLOR_0", "_FACEDESCRIPTOR"};
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        accessors.push_back(gltfAccessor(static_cast<GltfAccessorKind>(record.accessorKinds[slot]), points,
                                         record.minValues[slot], record.normalized[slot], record.maxValues[slot]));
        primitive["attributes"][names[slot]] = counters.accessorCount++;
        // The same name leads to two kinds of number: the primitive holds accessor indices, the
        // extension holds the ids the attributes have inside the stream.
        compressed["attributes"][names[slot]] = record.attributeIds[slot];
    }
    primitive["extensions"]["KHR_draco_mesh_compression"] = std::move(compressed);

    const std::vector<std::uint8_t> &stream = record.encodedBytes;
    // The view tells the stream's true length; the padding after it belongs to no view, and
    // byteOffset then moves past it.
    meshes.document["bufferViews"].push_back(bufferView(counters.byteOffset, stream.size()));
    ++counters.bufferViewCount;
    meshes.buffer.reserve(meshes.buffer.size() + stream.size() + 3);
    meshes.buffer.insert(meshes.buffer.end(), stream.begin(), stream.end());
    appendPadding(meshes.buffer);
    counters.byteOffset = meshes.buffer.size();
    return primitive;
}

// Appends the line primitive's position accessor and view and its index accessor and
// view; returns the primitive.
json writeEdgePrimitive(const EdgeLines &lines, GltfMeshes &meshes, GltfCounters &counters)
{
    // The numbers are given out ahead: the position accessor is pushed below and the index
    // accessor after it by writeGltfIndexAccessor, and that order has to hold. Mode 1 draws
    // separate lines from index pairs.
    json primitive = {{"attributes", {{"POSITION", counters.accessorCount}}},
                      {"extras", {{"edgeDescriptorSizes", lines.sizes}}},
                      {"indices", counters.accessorCount + 1},
                      {"material", 0},
                      {"mode", 1}};
    std::array<std::uint16_t, 3> lowest{65535, 65535, 65535};
    std::array<std::uint16_t, 3> highest{0, 0, 0};
    meshes.buffer.reserve(meshes.buffer.size() + 8 * lines.positions.size());
    for (const auto &q : lines.positions) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            appendLittleEndian(meshes.buffer, q[axis]);
            lowest[axis] = std::min(lowest[axis], q[axis]);
            highest[axis] = std::max(highest[axis], q[axis]);
        }
        // A fourth, unused short brings a vertex from 6 to 8 bytes, since glTF wants vertex data
        // on 4-byte bounds. This is why the view below has a stride of 8 and needs no padding.
        appendLittleEndian(meshes.buffer, std::uint16_t{0});
    }
    const auto count = static_cast<std::uint32_t>(lines.positions.size());
    meshes.document["accessors"].push_back({{"bufferView", counters.bufferViewCount},
                                            {"componentType", unsignedShortComponent},
                                            {"count", count},
                                            {"max", highest},
                                            {"min", lowest},
                                            {"type", "VEC3"}});
    ++counters.accessorCount;
    json view = bufferView(counters.byteOffset, 8 * std::uint64_t{count});
    view["byteStride"] = 8;
    meshes.document["bufferViews"].push_back(std::move(view));
    ++counters.bufferViewCount;
    counters.byteOffset = meshes.buffer.size();
    writeGltfIndexAccessor(lines.indices, count == 0 ? 0 : count - 1, meshes.buffer, meshes.document, counters);
    return primitive;
}

} // namespace

json accessorBoundToJson(const AccessorBound &bound)
{
    return std::visit(
        [](const auto &values) -> json {
            using T = std::decay_t<decltype(values)>;
            if constexpr (std::is_same_v<T, std::uint32_t>) {
                // glTF wants bounds as arrays even for a scalar accessor.
                return json::array({values});
            } else {
                json list = json::array();
                for (const auto v : values) {
                    // Widened, so that the bytes are written as numbers, signed ones signed.
                    if constexpr (std::is_signed_v<typename T::value_type>) {
                        list.push_back(static_cast<std::int64_t>(v));
                    } else {
                        list.push_back(static_cast<std::uint64_t>(v));
                    }
                }
                return list;
            }
        },
        bound);
}

json gltfAccessor(GltfAccessorKind kind, std::uint32_t count, const AccessorBound &min, bool normalized,
                  const AccessorBound &max)
{
    const AccessorLayout &layout = accessorLayouts.at(static_cast<std::size_t>(kind));
    return {{"componentType", layout.componentType},
            {"count", count},
            {"max", accessorBoundToJson(max)},
            {"min", accessorBoundToJson(min)},
            {"normalized", normalized},
            {"type", layout.type}};
}

// largest alone picks the width, so it must not be below any index, or the casts would cut indices
// off. counters.byteOffset has to equal buffer.size() on entry. A largest of 254 gives bytes, 255
// shorts, 65535 32-bit values.
void writeGltfIndexAccessor(const std::vector<std::uint32_t> &indices, std::uint32_t largest,
                            std::vector<std::uint8_t> &buffer, json &document, GltfCounters &counters)
{
    // The largest value of a width is never an index.
    const std::size_t width = largest < 255 ? 1 : largest < 65535 ? 2 : 4;
    const int componentType = width == 1 ? 5121 : width == 2 ? 5123 : 5125;
    buffer.reserve(buffer.size() + width * indices.size() + 3);
    for (const std::uint32_t index : indices) {
        if (width == 1) {
            appendLittleEndian(buffer, static_cast<std::uint8_t>(index));
        } else if (width == 2) {
            appendLittleEndian(buffer, static_cast<std::uint16_t>(index));
        } else {
            appendLittleEndian(buffer, index);
        }
    }
    appendPadding(buffer);
    document["accessors"].push_back({{"bufferView", counters.bufferViewCount},
                                     {"componentType", componentType},
                                     {"count", indices.size()},
                                     {"max", json::array({largest})},
                                     {"min", json::array({0})},
                                     {"type", "SCALAR"}});
    ++counters.accessorCount;
    // Uses the offset from before the indices and their length without padding; byteOffset is
    // moved on afterwards.
    document["bufferViews"].push_back(bufferView(counters.byteOffset, width * indices.size()));
    ++counters.bufferViewCount;
    counters.byteOffset = buffer.size();
}

// Writes the solids in the order given into one shared buffer and document, with counters running
// on across them. The returned references tie a written solid, by pointer, to its mesh and to the
// matrix its node has to apply.
GltfMeshes writeGltfMeshes(const std::vector<std::shared_ptr<const Brep>> &breps, const std::vector<GltfMaterialKey> &keys)
{
    GltfMeshes meshes;
    meshes.document = json::object();
    json list = json::array();
    GltfCounters counters;
    for (const std::shared_ptr<const Brep> &brep : breps) {
        const PolyBrep &mesh = brep->polyBrep();
        // A record read from a damaged file must not make the writer index past its vectors.
        if (!mesh.isConsistent() || mesh.polyEdges.size() > brep->edgeCount()) {
            throw VNexception("PolyBrep invalid");
        }
        const bool hasTriangles = !mesh.polyTriangles.empty();
        // From the mesh box, for a solid with edges alone. With triangles the encoder's own matrix
        // replaces it below, because one node matrix has to fit both primitives and the edges are
        // quantised with whichever is kept.
        Matrix<double, 4, 4> dequantisation = positionDequantization(mesh.boundingBox);
        std::optional<EncodedMesh> record;
        if (hasTriangles) {
            record = encodeDracoMesh(*brep, DracoFailure::raise);
            dequantisation = record->dequantization;
        }
        const EdgeLines lines = edgeLines(mesh, brep->edgeCount(), dequantisation);
        // Asked of the indices, as a one-vertex chain leaves a position but no segment.
        const bool hasEdges = !lines.indices.empty();
        if (!hasTriangles && !hasEdges) {
            continue;
        }
        json primitives = json::array();
        if (record) {
            primitives.push_back(writeTrianglePrimitive(*record, materialIndex(keys, brep), meshes, counters));
        }
        if (hasEdges) {
            primitives.push_back(writeEdgePrimitive(lines, meshes, counters));
        }
        // Counted in written meshes, since skipped solids make it differ from the place in breps.
        const auto index = static_cast<std::int32_t>(list.size());
        list.push_back({{"primitives", std::move(primitives)}});
        meshes.meshReferences.emplace(brep, GltfMeshReference{index, dequantisation});
    }
    // glTF allows no empty arrays here, so the keys appear when there is something to list.
    if (!list.empty()) {
        meshes.document["meshes"] = std::move(list);
    }
    if (counters.byteOffset > 0) {
        meshes.document["buffers"] = json::array({{{"byteLength", counters.byteOffset}}});
    }
    return meshes;
}

} // namespace vngeo::d3

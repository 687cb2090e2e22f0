// The glTF document around the meshes: materials, the node tree with its placements,
// the scale node, and the GLB container.

#include "export/gltfdocument.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vngeo::d3 {

using nlohmann::json;

namespace {

// Each of these words is written low byte first by appendLittleEndian, so 0x46546C67 stands in the
// file as the bytes 67 6C 54 46.
constexpr std::uint32_t glbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t glbVersion = 2;
constexpr std::uint32_t jsonChunkType = 0x4E4F534A; // "JSON"
constexpr std::uint32_t binChunkType = 0x004E4942;  // "BIN\0"
constexpr std::size_t glbHeaderBytes = 12;
constexpr std::size_t chunkHeaderBytes = 8;

const char *alphaModeText(GltfAlphaMode mode)
{
    switch (mode) {
    case GltfAlphaMode::Mask:
        return "MASK";
    case GltfAlphaMode::Blend:
        return "BLEND";
    // A number cast to the enum that names neither mode above also ends here, so the document
    // still gets a valid alphaMode.
    default:
        return "OPAQUE";
    }
}

// The 4 x 4 matrix of the placement: the axes' images as the first three columns, the
// origin as the fourth.
Matrix<double, 4, 4> placementMatrix(const CoordinateSystem<double, 3> &cs)
{
    Matrix<double, 4, 4> t = Matrix<double, 4, 4>::identity();
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            t(r, c) = cs.unitaryMatrix(r, c);
        }
        t(r, 3) = cs.origin[r];
    }
    return t;
}

// 1 over the largest extent of the box; 1 for an empty or pointlike box, which has no
// size to normalise.
double modelScale(const Box<double, 3> &box)
{
    if (box.isEmpty()) {
        return 1.0;
    }
    double extent = 0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        extent = std::max(extent, box.upper[axis] - box.lower[axis]);
    }
    // A zero extent gives infinity and an infinite one gives 0; both fall back to 1 below, so the
    // scale node stays finite and invertible. A box of 250 x 100 x 20 gives 1 / 250.
    const double scale = 1.0 / extent;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

template <typename T>
void appendLittleEndian(std::vector<std::uint8_t> &bytes, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void appendChunk(std::vector<std::uint8_t> &bytes, std::uint32_t type, const std::uint8_t *data, std::size_t size,
                 std::uint8_t padding)
{
    // The length field counts the padding, since a reader finds the next chunk by it. 1001 bytes
    // are padded to 1004; a size that is already a multiple of 4 stays as it is.
    const std::size_t padded = (size + 3) / 4 * 4;
    appendLittleEndian(bytes, static_cast<std::uint32_t>(padded));
    appendLittleEndian(bytes, type);
    bytes.insert(bytes.end(), data, data + size);
    bytes.resize(bytes.size() + padded - size, padding);
}

} // namespace

bool hasMaterialAssignment(const std::vector<GltfMaterialAssignment> &assignments, const std::shared_ptr<const Brep> &brep)
{
    // An assignment without a solid fits all solids; an empty list fits none, which makes toGltf
    // add its fallback key.
    return std::any_of(assignments.begin(), assignments.end(),
                       [&](const GltfMaterialAssignment &a) { return !a.brep || a.brep == brep; });
}

json gltfPbrMetallicRoughness(const GltfMaterial &material)
{
    return {{"baseColorFactor", material.baseColorFactor},
            {"metallicFactor", material.metallicFactor},
            {"roughnessFactor", material.roughnessFactor}};
}

json gltfMaterialToJson(const GltfMaterial &material)
{
    return {{"alphaCutoff", material.alphaCutoff},
            {"alphaMode", alphaModeText(material.alphaMode)},
            {"emissiveFactor", material.emissiveFactor},
            {"pbrMetallicRoughness", gltfPbrMetallicRoughness(material)}};
}

json gltfRequiredExtensions()
{
    // Both are required and not merely used: the triangles exist as a draco stream alone, and the
    // positions are 16-bit integers, so a reader without the extensions has nothing to fall back
    // on.
    return json::array({"KHR_draco_mesh_compression", "KHR_mesh_quantization"});
}

// Writes the subtree in post-order and returns the index of its own node. next must equal
// nodes.size() on entry. For a root with leaves A, B and C the leaves get 0, 1 and 2 and the root
// 3; the caller goes on with 4.
std::int32_t writeGltfNode(const Assembly &node, const std::map<std::shared_ptr<const Brep>, GltfMeshReference> &references,
                           std::int32_t next, json &nodes)
{
    json object = json::object();
    if (!node.name().empty()) {
        object["name"] = node.name();
    }
    Matrix<double, 4, 4> dequantisation = Matrix<double, 4, 4>::identity();
    if (node.brep()) {
        // A solid whose mesh holds neither triangles nor edge segments has no mesh.
        if (const auto found = references.find(node.brep()); found != references.end()) {
            object["mesh"] = found->second.mesh;
            dequantisation = found->second.dequantisation;
        }
    }
    // The dequantisation stands on the right, so the stored integers first become the solid's
    // coordinates and are then placed.
    const Matrix<double, 4, 4> matrix = placementMatrix(node.coordinateSystem()) * dequantisation;
    // glTF takes a missing matrix as the identity, so an exact identity is left out.
    if (matrix != Matrix<double, 4, 4>::identity()) {
        object["matrix"] = matrix.entries;
    }
    if (node.subAssemblyCount() > 0) {
        json children = json::array();
        for (const auto &child : node.childList()) {
            const std::int32_t index = writeGltfNode(*child, references, next, nodes);
            children.push_back(index);
            next = index + 1;
        }
        object["children"] = std::move(children);
    }
    nodes.push_back(std::move(object));
    return next;
}

std::vector<std::uint8_t> toGltf(const Assembly &root, const std::vector<GltfMaterialAssignment> &assignments)
{
    const std::vector<std::shared_ptr<const Brep>> breps = collectBreps(root);
    // Material 0 is the default one. It is there even when each solid has an assignment, because
    // the edge primitives refer to it; assignment i becomes material i + 1.
    json materials = json::array({gltfMaterialToJson(GltfMaterial{})});
    std::vector<GltfMaterialKey> keys;
    keys.reserve(assignments.size() + 1);
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        materials.push_back(gltfMaterialToJson(assignments[i].material));
        keys.push_back({assignments[i].brep, static_cast<std::int32_t>(i + 1)});
    }
    if (std::any_of(breps.begin(), breps.end(),
                    [&](const auto &brep) { return !hasMaterialAssignment(assignments, brep); })) {
        // Keys are searched from the front and a null solid matches any, so this one has to come
        // last or it would hide the assignments.
        keys.push_back({nullptr, 0});
    }

    GltfMeshes meshes = writeGltfMeshes(breps, keys);
    json &document = meshes.document;
    document["asset"] = {{"generator", "vngeo"}, {"version", "2.0"}};
    document["extensionsUsed"] = gltfRequiredExtensions();
    document["extensionsRequired"] = gltfRequiredExtensions();
    document["materials"] = std::move(materials);
    json nodes = json::array();
    const std::int32_t rootNode = writeGltfNode(root, meshes.meshReferences, 0, nodes);
    const double scale = modelScale(meshBoundingBox(root));
    // Takes the index after the root's, which is the one the scene names.
    nodes.push_back({{"children", json::array({rootNode})}, {"scale", {scale, scale, scale}}});
    document["nodes"] = std::move(nodes);
    document["scene"] = 0;
    document["scenes"] = json::array({{{"nodes", json::array({rootNode + 1})}}});

    std::string text;
    try {
        // A name that is not valid UTF-8 fails here, with the library's reason.
        text = document.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception &error) {
        throw VNexception(error.what());
    }

    const std::vector<std::uint8_t> &buffer = meshes.buffer;
    // The header carries the total length, so both chunk sizes are worked out before anything is
    // written. The rounding has to match appendChunk. The buffer needs none: writeGltfMeshes
    // leaves it padded to 4. A text of 1001 bytes without a buffer gives 12 + 8 + 1004 = 1024.
    const std::size_t jsonBytes = (text.size() + 3) / 4 * 4;
    const std::size_t binBytes = buffer.empty() ? 0 : chunkHeaderBytes + buffer.size();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(glbHeaderBytes + chunkHeaderBytes + jsonBytes + binBytes);
    appendLittleEndian(bytes, glbMagic);
    appendLittleEndian(bytes, glbVersion);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(glbHeaderBytes + chunkHeaderBytes + jsonBytes + binBytes));
    appendChunk(bytes, jsonChunkType, reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), ' ');
    if (!buffer.empty()) {
        appendChunk(bytes, binChunkType, buffer.data(), buffer.size(), 0);
    }
    return bytes;
}

} // namespace vngeo::d3

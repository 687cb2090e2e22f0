#pragma once

// The pieces of the glTF writer: the JSON document (nlohmann::json, whose objects keep
// their keys sorted, so the file's text has them in ascending byte order) and the binary
// buffer of the meshes. For the writer's own sources and its tests.

#include "vngeo3d/export/dracomesh.hpp"
#include "vngeomesh/export/gltf.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vngeo::d3 {

// One entry of the material key list: the solid (null: every solid) and the index of
// its material.
struct GltfMaterialKey
{
    std::shared_ptr<const Brep> brep;
    std::int32_t material = 0;
};

// The running counts while the meshes are written; byteOffset is the buffer's length,
// always a multiple of 4.
struct GltfCounters
{
    std::int32_t accessorCount = 0;
    std::int32_t bufferViewCount = 0;
    std::uint64_t byteOffset = 0;
};

struct GltfMeshes
{
    // glTF buffer 0.
    std::vector<std::uint8_t> buffer;
    // One entry per solid that got a mesh, by the solid's address.
    std::map<std::shared_ptr<const Brep>, GltfMeshReference> meshReferences;
    // "accessors", "bufferViews", "meshes" and "buffers", each only when not empty.
    nlohmann::json document;
};

// The meshes of the distinct solids, in list order. Every solid needs a key whose handle
// is null or the solid; the first such key gives its material.
[[nodiscard]] GltfMeshes writeGltfMeshes(const std::vector<std::shared_ptr<const Brep>> &breps,
                                         const std::vector<GltfMaterialKey> &keys);

// {"componentType", "count", "max", "min", "normalized", "type"} of the layout.
[[nodiscard]] nlohmann::json gltfAccessor(GltfAccessorKind kind, std::uint32_t count, const AccessorBound &min,
                                          bool normalized, const AccessorBound &max);
// The bound's values as an array: signed ones as signed integers, the others unsigned.
[[nodiscard]] nlohmann::json accessorBoundToJson(const AccessorBound &bound);
// Appends the indices (1 byte each while the largest is below 255, 2 bytes while below
// 65535, else 4; padded to 4 bytes), their accessor and their buffer view.
void writeGltfIndexAccessor(const std::vector<std::uint32_t> &indices, std::uint32_t largest,
                            std::vector<std::uint8_t> &buffer, nlohmann::json &document, GltfCounters &counters);

[[nodiscard]] nlohmann::json gltfMaterialToJson(const GltfMaterial &material);
[[nodiscard]] nlohmann::json gltfPbrMetallicRoughness(const GltfMaterial &material);
// ["KHR_draco_mesh_compression", "KHR_mesh_quantization"]: both used and required.
[[nodiscard]] nlohmann::json gltfRequiredExtensions();
// Appends the nodes of the subtree to "nodes", children before their parent, and gives
// the index of the node's own, given the number of nodes already written.
std::int32_t writeGltfNode(const Assembly &node, const std::map<std::shared_ptr<const Brep>, GltfMeshReference> &references,
                           std::int32_t next, nlohmann::json &nodes);

} // namespace vngeo::d3

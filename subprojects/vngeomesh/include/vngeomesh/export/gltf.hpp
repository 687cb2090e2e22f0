#pragma once

// Binary glTF 2.0 files (GLB) of assembly trees for web viewers: one node per tree node
// with its name and placement, one mesh per distinct solid (a draco-compressed triangle
// primitive whose vertices carry their face descriptor, and a line primitive of the
// solid's edges whose extras split it into the edges), PBR materials chosen per solid,
// and a last node that scales the model to a largest extent of 1. Readers need the
// extensions KHR_draco_mesh_compression and KHR_mesh_quantization.
//
// Parts that would be empty are left out: no triangle primitive without triangles, no
// line primitive without edge segments, no mesh without either, no empty list, no
// buffer when nothing is in it.

#include "vngeo/vngeotypes.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vngeo {

// By cofactors over the determinant; nothing checks for a zero determinant.
[[nodiscard]] Matrix<double, 4, 4> inverse(const Matrix<double, 4, 4> &m);

} // namespace vngeo

namespace vngeo::d3 {

class Assembly;
class Brep;

// Written "OPAQUE", "MASK", "BLEND"; any other value is written "OPAQUE".
enum class GltfAlphaMode : std::int32_t { Opaque = 0, Mask = 1, Blend = 2 };

// A PBR material; the defaults are the file's material 0.
struct GltfMaterial
{
    std::array<double, 4> baseColorFactor{1.0, 1.0, 1.0, 1.0};
    double metallicFactor = 1.0;
    double roughnessFactor = 1.0;
    std::array<double, 3> emissiveFactor{0.0, 0.0, 0.0};
    GltfAlphaMode alphaMode = GltfAlphaMode::Opaque;
    double alphaCutoff = 0.5;
};

// The material of one solid, or of every solid for a null handle.
struct GltfMaterialAssignment
{
    std::shared_ptr<const Brep> brep;
    GltfMaterial material;
};

// What a node needs of its solid's mesh: the mesh's index and the matrix that maps its
// quantised positions back to the solid's coordinates.
struct GltfMeshReference
{
    std::int32_t mesh = 0;
    Matrix<double, 4, 4> dequantisation = Matrix<double, 4, 4>::identity();
};

// The GLB bytes of the tree. Materials: material 0 is the default, then one per
// assignment in order; a solid gets the first assignment naming it or null, else 0.
// Waits for the solids' meshes; a failed tessellation, a failed compression (with
// draco's reason), a mesh whose records do not fit its solid and a name that is not
// valid UTF-8 are raised as VNexception. Safe to call from several threads at once.
[[nodiscard]] std::vector<std::uint8_t> toGltf(const Assembly &root, const std::vector<GltfMaterialAssignment> &assignments);

// Whether some assignment names every solid or this one.
[[nodiscard]] bool hasMaterialAssignment(const std::vector<GltfMaterialAssignment> &assignments,
                                         const std::shared_ptr<const Brep> &brep);

} // namespace vngeo::d3

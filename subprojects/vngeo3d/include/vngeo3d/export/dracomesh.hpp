#pragma once

// The compressed triangle mesh of one solid for the glTF export
// (KHR_draco_mesh_compression): positions, normals and face colours quantised to small
// integers, one face descriptor per triangle, all triangles encoded into one draco bit
// stream, with what the glTF accessors of the mesh and the matrix of its node need.

#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace vngeo::d3 {

class Brep;
class PolyBrep;

// The glTF writer's accessor layouts (component type and type of an accessor).
enum GltfAccessorKind : std::uint32_t {
    FloatVec3 = 0,         // 5126 VEC3
    UnsignedByteVec3 = 1,  // 5121 VEC3: colours
    ByteVec3 = 2,          // 5120 VEC3: normals
    UnsignedShortVec3 = 3, // 5123 VEC3: positions
    UnsignedByteScalar = 4,
    UnsignedShortScalar = 5,
    UnsignedIntScalar = 6,
};

// An accessor's "min" or "max": three signed bytes, three unsigned bytes, three unsigned
// shorts, or one unsigned int.
using AccessorBound = std::variant<std::array<std::int8_t, 3>, std::array<std::uint8_t, 3>,
                                   std::array<std::uint16_t, 3>, std::uint32_t>;

// Slots of the per-attribute records of an EncodedMesh.
enum EncodedAttribute : std::size_t { PositionAttribute = 0, NormalAttribute, ColorAttribute, FaceAttribute };

struct EncodedMesh
{
    std::uint32_t pointCount = 0;    // points of the finished draco mesh
    std::uint32_t triangleCount = 0; // all triangles of the mesh
    // Maps quantised positions back to the mesh's coordinates: the step of x, y and z on
    // the diagonal, the lower corner of the mesh box as translation.
    Matrix<double, 4, 4> dequantization = Matrix<double, 4, 4>::identity();
    // Per slot: the id draco gave the attribute in the bit stream, accessor layout,
    // bounds, normalized flag.
    std::array<std::uint32_t, 4> attributeIds{};
    std::array<std::uint32_t, 4> accessorKinds{};
    std::array<AccessorBound, 4> minValues{};
    std::array<AccessorBound, 4> maxValues{};
    std::array<bool, 4> normalized{};
    std::vector<std::uint8_t> encodedBytes;
};

// What a failure of draco gives: the empty record (counts, ids, kinds, bounds and flags 0,
// the identity matrix, no bytes) with the failure logged, or a VNexception with draco's
// reason, for writers that must not leave a body out.
enum class DracoFailure { emptyRecord, raise };

// The mesh of the solid (waiting for it; a failed tessellation is raised again) with the
// solid's face colours.
[[nodiscard]] EncodedMesh encodeDracoMesh(const Brep &brep, DracoFailure onFailure = DracoFailure::emptyRecord);
// The same for a mesh with one colour per face and the solid's face count, which decides
// the width of the face descriptors. Throws VNexception for a triangle whose face has no
// colour.
[[nodiscard]] EncodedMesh encodeDracoMesh(const PolyBrep &mesh, const vnstd::vector<Vector<double, 3>> &faceColors,
                                          unsigned faceCount, DracoFailure onFailure = DracoFailure::emptyRecord);

// The matrix that maps positions quantised over the box back: per axis the step
// extent / 65535 (1 for an axis without extent) on the diagonal, the lower corner as
// translation.
[[nodiscard]] Matrix<double, 4, 4> positionDequantization(const Box<double, 3> &box);
// A quantised coordinate: rounded half away from zero and kept within 0 .. 65535 (NaN
// gives 0).
[[nodiscard]] std::uint16_t quantisedPosition(double value);

// The accessor layout of the face descriptors: unsigned byte below 256 faces, unsigned
// short below 65536, else unsigned int.
[[nodiscard]] GltfAccessorKind faceDescriptorAccessorKind(unsigned faceCount);

} // namespace vngeo::d3

/*
 * Compresses a triangle mesh with Draco and collects what a glTF writer needs to describe it.
 * Positions, normals and colours are first turned into small integers here, so Draco packs
 * integers and the loss of precision is decided in this code. Each triangle goes in with its own
 * three corners, together with the colour and the descriptor of its face. The result carries the
 * matrix that takes the integer positions back to model coordinates, and its per-attribute lists
 * share one order: position, normal, colour, face descriptor.
 */
#include "export/dracomesh.hpp"

#include "d3/brep.hpp"
#include "d3/polybrep.hpp"

#include <vnexception.hpp>

#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vngeo::d3 {

namespace {

// Quantised positions span the unsigned 16-bit range over the mesh box.
constexpr double positionSteps = 65535.0;
// Normals map -1..1 to -127..127 and colours 0..1 to 0..255, the ranges glTF uses for normalised
// bytes.
constexpr double normalSteps = 127.0;
constexpr double colorSteps = 255.0;

// The nearest integer, halves away from zero. The largest double below one half is
// added: with 0.5 itself, values just below a half would round up.
double roundedAwayFromZero(double x)
{
    // 63.5 becomes 64 and -63.5 becomes -64, so opposite normals stay opposite after rounding.
    return std::trunc(x + std::copysign(0.49999999999999994, x));
}

// Kept within the accessor's declared bounds: a value beyond the type's range would make
// the conversion undefined (a mesh vertex outside a stale box, a colour above 1).
template <typename T>
T quantised(double x, double lowest, double highest)
{
    const double r = roundedAwayFromZero(x);
    // NaN is caught first, because clamp would hand it through to the conversion. A colour of 1.2
    // gives 306 and is stored as 255.
    return std::isnan(r) ? T(0) : static_cast<T>(std::clamp(r, lowest, highest));
}

// Gives the Draco attribute the same width as the accessor that describes it; the two must agree
// for a reader.
draco::DataType faceDescriptorType(GltfAccessorKind kind)
{
    switch (kind) {
    case UnsignedByteScalar:
        return draco::DT_UINT8;
    case UnsignedShortScalar:
        return draco::DT_UINT16;
    default:
        return draco::DT_UINT32;
    }
}

// Draco's own failures end in a log line and an empty result, unlike a face without a colour,
// which throws.
EncodedMesh failed(const std::string &what)
{
    SPDLOG_ERROR("Compressed mesh left empty: {}", what);
    return {};
}

} // namespace

GltfAccessorKind faceDescriptorAccessorKind(unsigned faceCount)
{
    // 255 faces have descriptors up to 254 and fit a byte; 256 faces already take 16 bits,
    // although 255 would still fit. The largest value of either narrow type thus stays unused.
    if (faceCount < 256) {
        return UnsignedByteScalar;
    }
    return faceCount < 65536 ? UnsignedShortScalar : UnsignedIntScalar;
}

EncodedMesh encodeDracoMesh(const Brep &brep)
{
    return encodeDracoMesh(brep.polyBrep(), brep.faceColors(), brep.faceCount());
}

// Reads the stored box as it is, so it must be up to date: vertices outside it are clamped to its
// sides. Each triangle's face needs an entry in faceColors, otherwise the call throws.
EncodedMesh encodeDracoMesh(const PolyBrep &mesh, const vnstd::vector<Vector<double, 3>> &faceColors, unsigned faceCount)
{
    Matrix<double, 4, 4> dequantization = Matrix<double, 4, 4>::identity();
    std::array<double, 3> factor{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double extent = mesh.box.upper[axis] - mesh.box.lower[axis];
        // Scale on the diagonal, lower corner in the last column. For an axis from 10 to 75.535
        // the step is 0.001: 12.5 is stored as 2500 and comes back as 10 + 2.5. A flat axis uses 1
        // both ways, which avoids a division by zero and stores 0 for the shared coordinate.
        dequantization(axis, axis) = extent != 0 ? extent / positionSteps : 1.0;
        factor[axis] = extent != 0 ? positionSteps / extent : 1.0;
        dequantization(axis, 3) = mesh.box.lower[axis];
    }

    const GltfAccessorKind faceKind = faceDescriptorAccessorKind(faceCount);
    const auto triangleCount = static_cast<std::uint32_t>(mesh.triangles.size());
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(static_cast<int>(triangleCount));
    const int positionId = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_UINT16);
    const int normalId = builder.AddAttribute(draco::GeometryAttribute::NORMAL, 3, draco::DT_INT8);
    const int colorId = builder.AddAttribute(draco::GeometryAttribute::COLOR, 3, draco::DT_UINT8);
    const int faceId = builder.AddAttribute(draco::GeometryAttribute::GENERIC, 1, faceDescriptorType(faceKind));

    // Starts inverted, so that the first corner sets both bounds. The bounds are taken from the
    // integers, as the accessor describes stored values and not model coordinates.
    std::array<std::uint16_t, 3> lowest{65535, 65535, 65535};
    std::array<std::uint16_t, 3> highest{0, 0, 0};
    std::uint32_t largestFace = 0;
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const PolyTriangle &triangle = mesh.triangles[t];
        const draco::FaceIndex face(t);
        std::array<std::array<std::uint16_t, 3>, 3> positions{};
        std::array<std::array<std::int8_t, 3>, 3> normals{};
        for (std::size_t corner = 0; corner < 3; ++corner) {
            const PolyVertex &p = mesh.vertices[triangle.vertices[corner]];
            const PolyNormal &n = mesh.normals[triangle.normals[corner]];
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const auto q = quantised<std::uint16_t>((p[axis] - mesh.box.lower[axis]) * factor[axis], 0, positionSteps);
                positions[corner][axis] = q;
                lowest[axis] = std::min(lowest[axis], q);
                highest[axis] = std::max(highest[axis], q);
                normals[corner][axis] = quantised<std::int8_t>(normalSteps * n[axis], -normalSteps, normalSteps);
            }
        }
        builder.SetAttributeValuesForFace(positionId, face, positions[0].data(), positions[1].data(), positions[2].data());
        builder.SetAttributeValuesForFace(normalId, face, normals[0].data(), normals[1].data(), normals[2].data());

        const std::uint32_t f = mesh.triangleFaces[t].value();
        if (f >= faceColors.size()) {
            throw VNexception(fmt::format("Compressed mesh: triangle {} lies on face {}, which has no colour", t, f));
        }
        std::array<std::uint8_t, 3> rgb{};
        for (std::size_t c = 0; c < 3; ++c) {
            rgb[c] = quantised<std::uint8_t>(colorSteps * faceColors[f][c], 0, colorSteps);
        }
        builder.SetPerFaceAttributeValueForFace(colorId, face, rgb.data());
        largestFace = std::max(largestFace, f);
        // The builder reads raw bytes of the attribute's width through the pointer, so the
        // descriptor is narrowed into a variable of that width; pointing at the low bytes of f
        // would depend on the byte order. Descriptors below faceCount keep their value.
        const auto f8 = static_cast<std::uint8_t>(f);
        const auto f16 = static_cast<std::uint16_t>(f);
        builder.SetPerFaceAttributeValueForFace(faceId, face,
                                                faceKind == UnsignedByteScalar    ? static_cast<const void *>(&f8)
                                                : faceKind == UnsignedShortScalar ? static_cast<const void *>(&f16)
                                                                                  : static_cast<const void *>(&f));
    }

    // Finalize merges equal points, so the mesh usually ends up with fewer than three points per
    // triangle. The point count is therefore read from the finished mesh further down.
    const std::unique_ptr<draco::Mesh> dracoMesh = builder.Finalize();
    if (!dracoMesh) {
        return failed("draco could not finish the mesh");
    }
    // The attribute values are integers already: no quantisation or method is set.
    draco::Encoder encoder;
    draco::EncoderBuffer buffer;
    if (const draco::Status status = encoder.EncodeMeshToBuffer(*dracoMesh, &buffer); !status.ok()) {
        return failed(fmt::format("draco encoding failed: {}", status.error_msg_string()));
    }

    EncodedMesh result;
    result.pointCount = static_cast<std::uint32_t>(dracoMesh->num_points());
    result.triangleCount = triangleCount;
    result.dequantization = dequantization;
    // glTF's Draco extension refers to attributes by their unique id, so these are looked up
    // instead of passing on the builder's ids.
    result.attributeIds = {dracoMesh->attribute(positionId)->unique_id(), dracoMesh->attribute(normalId)->unique_id(),
                           dracoMesh->attribute(colorId)->unique_id(), dracoMesh->attribute(faceId)->unique_id()};
    result.accessorKinds = {UnsignedShortVec3, ByteVec3, UnsignedByteVec3, faceKind};
    // Positions and the largest face descriptor have measured bounds; normals and colours state
    // the full range of their type's use, which the clamping above guarantees.
    result.minValues = {AccessorBound(lowest), AccessorBound(std::array<std::int8_t, 3>{-127, -127, -127}),
                        AccessorBound(std::array<std::uint8_t, 3>{0, 0, 0}), AccessorBound(std::uint32_t{0})};
    result.maxValues = {AccessorBound(highest), AccessorBound(std::array<std::int8_t, 3>{127, 127, 127}),
                        AccessorBound(std::array<std::uint8_t, 3>{255, 255, 255}), AccessorBound(largestFace)};
    // Normals and colours are read as fractions, 127 and 255 meaning 1. Positions and face
    // descriptors must stay plain integers, the former for the matrix to apply.
    result.normalized = {false, true, true, false};
    // Copied out, because the buffer ends with this function.
    result.encodedBytes.assign(buffer.data(), buffer.data() + buffer.size());
    return result;
}

} // namespace vngeo::d3

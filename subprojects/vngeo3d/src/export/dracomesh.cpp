/*
 * Turns a triangle mesh with one colour per face into a Draco-compressed buffer, together with the
 * accessor kinds, bounds and matrix needed to read it back. Positions, normals, colours and face
 * numbers are first reduced to small integers and numbered through `DistinctValues`; `Points` then
 * numbers the combinations that triangle corners use. `encodeDracoMesh` drives both tables in one
 * pass over the triangles, and only afterwards builds the draco mesh, since its sizes are not
 * known earlier. The integer type and scale chosen at the start must agree with what the result
 * declares at the end.
 */
#include "vngeo3d/export/dracomesh.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include "vnstd/vnexception.hpp"

#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace vngeo::d3 {

namespace {

// Quantised positions span the unsigned 16-bit range over the mesh box.
constexpr double positionSteps = 65535.0;
// The scale is symmetric: a component of -1 becomes -127 and 1 becomes 127, so -128 is not
// produced.
constexpr double normalSteps = 127.0;
constexpr double colorSteps = 255.0;

// The nearest integer, halves away from zero. The largest double below one half is
// added: with 0.5 itself, values just below a half would round up.
double roundedAwayFromZero(double x)
{
    // The offset takes the sign of x, so 2.5 gives 3 and -2.5 gives -3, while 0.49999999999999994
    // stays below 1 after the addition and gives 0.
    return std::trunc(x + std::copysign(0.49999999999999994, x));
}

// Kept within the accessor's declared bounds: a value beyond the type's range would make
// the conversion undefined (a mesh vertex outside a stale box, a colour above 1).
template <typename T>
T quantised(double x, double lowest, double highest)
{
    const double r = roundedAwayFromZero(x);
    // `std::clamp` hands a NaN through, and converting that to an integer is undefined, so NaN
    // becomes 0 here. Infinities end at a bound. For a colour of 1.2, 306 is cut to 255.
    return std::isnan(r) ? T(0) : static_cast<T>(std::clamp(r, lowest, highest));
}

// The distinct values of one attribute (at most 8 bytes each), numbered in order of first
// use: an open-addressing table of their bytes, kept at most half full.
template <typename T>
class DistinctValues
{
    // The bytes of a value are copied into one 64-bit key; a larger type would write past it.
    static_assert(sizeof(T) <= sizeof(std::uint64_t));

public:
    // `expected` only sizes the table in advance, and `add` still grows it when needed. For 100
    // expected values the 16 slots double to 256, the first power of two that reaches 200, and
    // `bits` rises from 4 to 8.
    explicit DistinctValues(std::size_t expected)
    {
        while (slots.size() < 2 * expected) {
            slots.resize(2 * slots.size());
            ++bits;
        }
        std::fill(slots.begin(), slots.end(), Slot{});
    }

    // Returns the position of the value in `values`, appending it if it is new. Equality means
    // equal bytes, which suits the integer types and arrays used here because they have no
    // padding.
    std::uint32_t add(const T &value)
    {
        // Growing before the search keeps free slots in the table, without which the probe loop
        // below might not end. With 16 slots this happens once eight values are stored, even if
        // the next one is a repeat.
        if (2 * (values.size() + 1) > slots.size()) {
            grow();
        }
        // A value may fill only 3 or 6 of the 8 bytes; the rest must be zero so that equal values
        // give equal keys.
        std::uint64_t key = 0;
        std::memcpy(&key, &value, sizeof value);
        for (std::size_t i = home(key);; i = (i + 1) & (slots.size() - 1)) {
            Slot &slot = slots[i];
            // Whether a slot is free is told by its index, not its key, because 0 is a valid key,
            // such as that of a position at the box's lower corner.
            if (slot.index == none) {
                slot = {key, static_cast<std::uint32_t>(values.size())};
                values.push_back(value);
                return slot.index;
            }
            if (slot.key == key) {
                return slot.index;
            }
        }
    }

    std::vector<T> values;

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    struct Slot
    {
        std::uint64_t key = 0;
        std::uint32_t index = none;
    };

    // The top `bits` bits of the product select the slot, so the result is always below the slot
    // count as long as that count is 2 to the power `bits`. Starting at 4 also keeps the shift
    // below 64, where it would be undefined.
    [[nodiscard]] std::size_t home(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    }

    void grow()
    {
        // After the swap `old` holds the previous entries and `slots` the empty table of twice the
        // size. `bits` must be raised before `home` is called, or entries would land where later
        // searches do not start.
        std::vector<Slot> old(2 * slots.size());
        old.swap(slots);
        ++bits;
        for (const Slot &slot : old) {
            if (slot.index != none) {
                std::size_t i = home(slot.key);
                // Stored keys are all different, so any free slot will do and no keys are
                // compared. Indices move along unchanged, which keeps numbers already handed out
                // valid.
                while (slots[i].index != none) {
                    i = (i + 1) & (slots.size() - 1);
                }
                slots[i] = slot;
            }
        }
    }

    // The size stays a power of two, with `bits` its logarithm: wrapping by mask and `home` both
    // depend on it.
    std::vector<Slot> slots = std::vector<Slot>(16);
    unsigned bits = 4;
};

// The points: distinct combinations of position, normal, colour and face values,
// numbered in order of first use; looked up among the few points of their position.
struct Points
{
    // At most one position value per vertex.
    explicit Points(std::size_t vertexCount)
        : first(vertexCount, none)
    {
    }

    // Walks the chain of points sharing this position and puts a new point at its head. If points
    // 0 and 5 share position 0, `first[0]` is 5, `next[5]` is 0 and `next[0]` is `none`. The
    // position number must be below the vertex count given to the constructor.
    std::uint32_t add(const std::array<std::uint32_t, 4> &point)
    {
        for (std::uint32_t p = first[point[0]]; p != none; p = next[p]) {
            if (values[p] == point) {
                return p;
            }
        }
        const auto p = static_cast<std::uint32_t>(values.size());
        values.push_back(point);
        // The old head has to be saved here before the next line replaces it.
        next.push_back(first[point[0]]);
        first[point[0]] = p;
        return p;
    }

    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> next;
    std::vector<std::array<std::uint32_t, 4>> values;
};

// A value too large for an unsigned T would wrap around, so the caller picks T by the face count.
template <typename T>
std::vector<T> narrowed(const std::vector<std::uint32_t> &values)
{
    return std::vector<T>(values.begin(), values.end());
}

// Adds an attribute with its distinct values, each point mapped to the value at `slot`
// of its combination; the attribute's id, or -1.
template <typename T>
int addAttribute(draco::Mesh &mesh, draco::GeometryAttribute::Type type, int components, draco::DataType dataType,
                 const std::vector<T> &values, const std::vector<std::array<std::uint32_t, 4>> &points, std::size_t slot)
{
    draco::GeometryAttribute attribute;
    // The stride is the size of one whole value, 6 bytes for three 16-bit coordinates. The
    // normalised flag stays false for every attribute here; the flags for readers are set in the
    // encoded result.
    attribute.Init(type, nullptr, static_cast<std::uint8_t>(components), dataType, false, sizeof(T), 0);
    // No identity mapping: there may be fewer values than points, and the explicit map filled
    // below links them.
    const int id = mesh.AddAttribute(attribute, false, static_cast<std::uint32_t>(values.size()));
    if (id < 0) {
        return id;
    }
    draco::PointAttribute &stored = *mesh.attribute(id);
    for (std::size_t i = 0; i < values.size(); ++i) {
        stored.SetAttributeValue(draco::AttributeValueIndex(static_cast<std::uint32_t>(i)), &values[i]);
    }
    stored.SetExplicitMapping(points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        stored.SetPointMapEntry(draco::PointIndex(static_cast<std::uint32_t>(p)), draco::AttributeValueIndex(points[p][slot]));
    }
    return id;
}

// Draco's failures end here: depending on `onFailure` they throw, or are logged and give a
// default-constructed result.
EncodedMesh failed(const std::string &what, DracoFailure onFailure)
{
    if (onFailure == DracoFailure::raise) {
        throw VNexception(what);
    }
    SPDLOG_ERROR("Compressed mesh left empty: {}", what);
    return {};
}

} // namespace

// The choice goes by the count, not the highest index: 255 faces take bytes, 256 take 16 bits, and
// 65536 take 32 bits.
GltfAccessorKind faceDescriptorAccessorKind(unsigned faceCount)
{
    if (faceCount < 256) {
        return UnsignedByteScalar;
    }
    return faceCount < 65536 ? UnsignedShortScalar : UnsignedIntScalar;
}

// Maps quantised coordinates back to model space. For an axis from 10 to 75.535 one step is 0.001,
// so the integer 2000 becomes 10 + 2 = 12.
Matrix<double, 4, 4> positionDequantization(const Box<double, 3> &box)
{
    Matrix<double, 4, 4> dequantization = Matrix<double, 4, 4>::identity();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double extent = box.upper[axis] - box.lower[axis];
        // On a flat axis a scale of 0 would make the matrix singular; with 1, the integer 0 still
        // gives the lower bound.
        dequantization(axis, axis) = extent != 0 ? extent / positionSteps : 1.0;
        dequantization(axis, 3) = box.lower[axis];
    }
    return dequantization;
}

// Expects a value already counted in steps from the box's lower side, not a model coordinate; -3
// gives 0 and 70000 gives 65535.
std::uint16_t quantisedPosition(double value)
{
    return quantised<std::uint16_t>(value, 0, positionSteps);
}

EncodedMesh encodeDracoMesh(const Brep &brep, DracoFailure onFailure)
{
    return encodeDracoMesh(brep.polyBrep(), brep.faceColors(), brep.faceCount(), onFailure);
}

EncodedMesh encodeDracoMesh(const PolyBrep &mesh, const vnstd::vector<Vector<double, 3>> &faceColors, unsigned faceCount,
                            DracoFailure onFailure)
{
    const Box<double, 3> &box = mesh.boundingBox;
    const Matrix<double, 4, 4> dequantization = positionDequantization(box);
    std::array<double, 3> factor{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double extent = box.upper[axis] - box.lower[axis];
        // Must remain the inverse of the scale in `positionDequantization`, including the 1 for a
        // flat axis.
        factor[axis] = extent != 0 ? positionSteps / extent : 1.0;
    }

    const GltfAccessorKind faceKind = faceDescriptorAccessorKind(faceCount);
    const auto triangleCount = static_cast<std::uint32_t>(mesh.polyTriangles.size());
    // The distinct values of each attribute and the points (distinct combinations of
    // them), each in order of first use, as draco's own deduplication of a triangle soup
    // gives them; the values of vertices, normals and faces are quantised once each.
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    DistinctValues<std::array<std::uint16_t, 3>> positions(mesh.polyVertices.size());
    DistinctValues<std::array<std::int8_t, 3>> normals(mesh.polyNormals.size());
    DistinctValues<std::array<std::uint8_t, 3>> colors(faceColors.size());
    DistinctValues<std::uint32_t> faces(faceColors.size());
    // These tables lead from a mesh vertex or normal to its distinct value, with `none` until a
    // triangle first uses it. Vertices that round to the same integers share a number, and unused
    // ones are left out of the output.
    std::vector<std::uint32_t> vertexValue(mesh.polyVertices.size(), none);
    std::vector<std::uint32_t> normalValue(mesh.polyNormals.size(), none);
    std::vector<std::array<std::uint32_t, 2>> faceValues(faceColors.size(), {none, none});
    Points points(mesh.polyVertices.size());

    // The bounds start inverted so that the first corner replaces both.
    std::array<std::uint16_t, 3> lowest{65535, 65535, 65535};
    std::array<std::uint16_t, 3> highest{0, 0, 0};
    std::uint32_t largestFace = 0;
    std::vector<std::uint32_t> corners(3 * std::size_t{triangleCount});
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const PolyTriangle &triangle = mesh.polyTriangles[t];
        const std::uint32_t f = mesh.polyTriangleDescriptorToFaceDescriptor[t].value();
        // This throws whatever `onFailure` says. The check must precede the access to
        // `faceValues[f]`, which has one entry per colour.
        if (f >= faceColors.size()) {
            throw VNexception(fmt::format("Compressed mesh: triangle {} lies on face {}, which has no colour", t, f));
        }
        largestFace = std::max(largestFace, f);
        auto &[colorIndex, faceIndex] = faceValues[f];
        // Both numbers are set together, so testing one is enough. Two faces of equal colour share
        // the colour number but keep separate face numbers.
        if (colorIndex == none) {
            std::array<std::uint8_t, 3> rgb{};
            for (std::size_t c = 0; c < 3; ++c) {
                rgb[c] = quantised<std::uint8_t>(colorSteps * faceColors[f][c], 0, colorSteps);
            }
            colorIndex = colors.add(rgb);
            faceIndex = faces.add(f);
        }
        for (std::size_t corner = 0; corner < 3; ++corner) {
            const PolyVertexDescriptor v = triangle.polyVertexDescriptorTriangle[corner];
            if (vertexValue[v] == none) {
                const Point<double, 3> &p = mesh.polyVertices[v].point;
                std::array<std::uint16_t, 3> q{};
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    // With the axis from 10 to 75.535, a coordinate of 12 gives 2 * 1000 = 2000
                    // steps.
                    q[axis] = quantisedPosition((p[axis] - box.lower[axis]) * factor[axis]);
                }
                vertexValue[v] = positions.add(q);
            }
            const PolyNormalDescriptor n = triangle.polyNormalDescriptorTriangle[corner];
            if (normalValue[n] == none) {
                const Vector<double, 3> &normal = mesh.polyNormals[n].normal;
                std::array<std::int8_t, 3> q{};
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    q[axis] = quantised<std::int8_t>(normalSteps * normal[axis], -normalSteps, normalSteps);
                }
                normalValue[n] = normals.add(q);
            }
            // The bounds are taken from the quantised integers, since the accessor describes those
            // and not the model coordinates.
            const std::array<std::uint16_t, 3> &q = positions.values[vertexValue[v]];
            for (std::size_t axis = 0; axis < 3; ++axis) {
                lowest[axis] = std::min(lowest[axis], q[axis]);
                highest[axis] = std::max(highest[axis], q[axis]);
            }
            // The order position, normal, colour, face is the `slot` order used by `addAttribute`
            // below. A cube whose faces have their own normals gets 24 points from 8 positions, as
            // each corner belongs to three faces.
            corners[3 * std::size_t{t} + corner] = points.add({vertexValue[v], normalValue[n], colorIndex, faceIndex});
        }
    }

    const auto dracoMesh = std::make_unique<draco::Mesh>();
    const auto pointCount = static_cast<std::uint32_t>(points.values.size());
    // Set before the attributes are added, as their mappings cover this many points.
    dracoMesh->set_num_points(pointCount);
    dracoMesh->SetNumFaces(triangleCount);
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        dracoMesh->SetFace(draco::FaceIndex(t), {draco::PointIndex(corners[3 * t]), draco::PointIndex(corners[3 * t + 1]),
                                                 draco::PointIndex(corners[3 * t + 2])});
    }
    const int positionId = addAttribute(*dracoMesh, draco::GeometryAttribute::POSITION, 3, draco::DT_UINT16,
                                        positions.values, points.values, 0);
    const int normalId = addAttribute(*dracoMesh, draco::GeometryAttribute::NORMAL, 3, draco::DT_INT8, normals.values,
                                      points.values, 1);
    const int colorId = addAttribute(*dracoMesh, draco::GeometryAttribute::COLOR, 3, draco::DT_UINT8, colors.values,
                                     points.values, 2);
    int faceId = -1;
    // The stored integer type has to match `faceKind`, which the result declares for this
    // attribute.
    if (faceKind == UnsignedByteScalar) {
        faceId = addAttribute(*dracoMesh, draco::GeometryAttribute::GENERIC, 1, draco::DT_UINT8,
                              narrowed<std::uint8_t>(faces.values), points.values, 3);
    } else if (faceKind == UnsignedShortScalar) {
        faceId = addAttribute(*dracoMesh, draco::GeometryAttribute::GENERIC, 1, draco::DT_UINT16,
                              narrowed<std::uint16_t>(faces.values), points.values, 3);
    } else {
        faceId = addAttribute(*dracoMesh, draco::GeometryAttribute::GENERIC, 1, draco::DT_UINT32, faces.values,
                              points.values, 3);
    }
    // Checked before the ids are used below to look the attributes up.
    if (positionId < 0 || normalId < 0 || colorId < 0 || faceId < 0) {
        return failed("draco could not finish the mesh", onFailure);
    }
    // The attribute values are integers already: no quantisation or method is set.
    draco::Encoder encoder;
    draco::EncoderBuffer buffer;
    if (const draco::Status status = encoder.EncodeMeshToBuffer(*dracoMesh, &buffer); !status.ok()) {
        return failed(fmt::format("draco encoding failed: {}", status.error_msg_string()), onFailure);
    }

    EncodedMesh result;
    result.pointCount = pointCount;
    result.triangleCount = triangleCount;
    result.dequantization = dequantization;
    // Unique ids are what a decoder finds attributes by. This list and those below share the order
    // position, normal, colour, face.
    result.attributeIds = {dracoMesh->attribute(positionId)->unique_id(), dracoMesh->attribute(normalId)->unique_id(),
                           dracoMesh->attribute(colorId)->unique_id(), dracoMesh->attribute(faceId)->unique_id()};
    result.accessorKinds = {UnsignedShortVec3, ByteVec3, UnsignedByteVec3, faceKind};
    // Position bounds are the ones actually reached, while normals and colours declare their full
    // range. Faces start at 0 even if face 0 has no triangle.
    result.minValues = {AccessorBound(lowest), AccessorBound(std::array<std::int8_t, 3>{-127, -127, -127}),
                        AccessorBound(std::array<std::uint8_t, 3>{0, 0, 0}), AccessorBound(std::uint32_t{0})};
    result.maxValues = {AccessorBound(highest), AccessorBound(std::array<std::int8_t, 3>{127, 127, 127}),
                        AccessorBound(std::array<std::uint8_t, 3>{255, 255, 255}), AccessorBound(largestFace)};
    // Normals and colours are read back as fractions, 127 and 255 meaning 1. Positions must stay
    // plain integers because the matrix already contains the division by 65535, and face numbers
    // are identifiers.
    result.normalized = {false, true, true, false};
    result.encodedBytes.assign(buffer.data(), buffer.data() + buffer.size());
    return result;
}

} // namespace vngeo::d3

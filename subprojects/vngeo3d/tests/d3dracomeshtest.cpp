// Compressed meshes: the bytes read back by draco's own decoder (the command-line tool
// and the library) with the recorded attribute ids, triangle count and positions; the
// quantisation of positions, normals and colours; the width of the face descriptors;
// an encoder failure is logged and gives the empty record.

#include "d3support.hpp"
#include "logcapture.hpp"

#include "vngeo3d/export/dracomesh.hpp"

#include "testmodels.hpp"
#include "testsupport.hpp"

#include <draco/compression/decode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

// Gives null when draco refuses the bytes, so callers assert the result before using it.
std::unique_ptr<draco::Mesh> decodeWithLibrary(const EncodedMesh &encoded)
{
    draco::DecoderBuffer buffer;
    // Init keeps a pointer and copies nothing, so the encoded bytes must stay alive until decoding
    // is done.
    buffer.Init(reinterpret_cast<const char *>(encoded.encodedBytes.data()), encoded.encodedBytes.size());
    draco::Decoder decoder;
    auto result = decoder.DecodeMeshFromBuffer(&buffer);
    return result.ok() ? std::move(result).value() : nullptr;
}

// The part of the OBJ file the test needs. Positions are still in quantised steps, not in model
// units.
struct ObjMesh
{
    std::vector<std::array<double, 3>> positions;
    std::size_t faces = 0;
};

// An empty string means the tool was found; otherwise the text is the reason handed to
// ZORV_REQUIRE.
std::string decoderToolMissing()
{
    return std::system("command -v draco_decoder > /dev/null 2>&1") == 0
        ? std::string()
        : std::string("draco_decoder (Debian package draco) is not installed");
}

// The bytes decoded by draco_decoder into an OBJ file, read back.
std::optional<ObjMesh> decodeWithTool(const EncodedMesh &encoded, const std::string &name)
{
    const std::string dir = zorvtest::makeTempDir("draco-" + name);
    const std::string input = dir + "/mesh.drc";
    const std::string output = dir + "/mesh.obj";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char *>(encoded.encodedBytes.data()),
               static_cast<std::streamsize>(encoded.encodedBytes.size()));
    const std::string command = "draco_decoder -i " + input + " -o " + output + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        // Keeps a failed run of the tool apart from a mesh without any faces.
        return std::nullopt;
    }
    ObjMesh mesh;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // The whole first word is compared, so normals (vn) and texture coordinates (vt) are not
        // taken for positions.
        if (kind == "v") {
            std::array<double, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            mesh.positions.push_back(p);
        } else if (kind == "f") {
            // Faces are only counted; their corner indices are not read.
            ++mesh.faces;
        }
    }
    return mesh;
}

// Follows draco's mapping from a point to its stored value, which several points can share. The
// value is copied as raw bytes, so T must be the stored type and the attribute must have three
// components: std::uint16_t for positions, std::int8_t for normals.
template <typename T>
std::array<T, 3> pointValue(const draco::PointAttribute &attribute, std::size_t point)
{
    std::array<T, 3> value{};
    attribute.GetMappedValue(draco::PointIndex(static_cast<std::uint32_t>(point)), value.data());
    return value;
}

// Converts instead of copying raw bytes, because face descriptors are stored in 1, 2 or 4 bytes
// depending on the face count.
std::uint32_t faceValue(const draco::PointAttribute &attribute, std::size_t point)
{
    std::uint32_t value = 0;
    attribute.ConvertValue<std::uint32_t>(attribute.mapped_index(draco::PointIndex(static_cast<std::uint32_t>(point))),
                                          1, &value);
    return value;
}

struct EncodeCase
{
    const char *name;
    // A function and not a finished part, so a model is built or read only when its test runs, not
    // when the cases are registered.
    std::function<std::shared_ptr<const Brep>()> make;
    bool sharedSample = false;
};

class DracoMesh : public ::testing::TestWithParam<EncodeCase>
{
};

} // namespace

TEST_P(DracoMesh, DecodersReadTheTrianglesPositionsAndRecordedIds)
{
    if (GetParam().sharedSample) {
    }
    ZORV_REQUIRE(decoderToolMissing());
    const auto brep = GetParam().make();
    ASSERT_TRUE(brep);
    const PolyBrep &mesh = brep->polyBrep();
    const EncodedMesh encoded = encodeDracoMesh(*brep);
    // Empty bytes are the mark of a failed encoding, and nothing below would mean anything then.
    ASSERT_FALSE(encoded.encodedBytes.empty());
    EXPECT_EQ(encoded.triangleCount, mesh.polyTriangles.size());

    const auto decoded = decodeWithTool(encoded, GetParam().name);
    ASSERT_TRUE(decoded) << "draco_decoder failed";
    EXPECT_EQ(decoded->faces, encoded.triangleCount);

    // Every decoded position, mapped back, lies within half a step of a mesh vertex in
    // each axis; the decoded extremes are the recorded bounds.
    const auto &m = encoded.dequantization;
    // std::get throws if the bound holds another type, so this also checks that position bounds
    // are recorded as 16-bit values.
    const auto lowest = std::get<std::array<std::uint16_t, 3>>(encoded.minValues[PositionAttribute]);
    const auto highest = std::get<std::array<std::uint16_t, 3>>(encoded.maxValues[PositionAttribute]);
    // Both start at the wrong end of the 16-bit range, so the first position replaces them. With
    // no positions at all they would stay crossed.
    std::array<double, 3> seenLow{65535, 65535, 65535};
    std::array<double, 3> seenHigh{0, 0, 0};
    int far = 0;
    for (const auto &q : decoded->positions) {
        const auto within = [&](const PolyVertex &vertex) {
            const Point<double, 3> &v = vertex.point;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                // The matrix only scales and shifts: step times quantised value plus lower bound.
                // With a step of 10 / 65535 and a bound of 0, the value 65535 gives 10 again.
                const double back = m(axis, axis) * q[axis] + m(axis, 3);
                // Rounding to the nearest step is off by at most half a step. The factor 1 + 1e-9
                // and the added 1e-12 leave room for floating-point error only.
                if (std::abs(back - v[axis]) > 0.5 * m(axis, axis) * (1 + 1e-9) + 1e-12) {
                    return false;
                }
            }
            return true;
        };
        // Misses are counted, so a wrong matrix gives one failure below and not one for each
        // position.
        far += std::any_of(mesh.polyVertices.begin(), mesh.polyVertices.end(), within) ? 0 : 1;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            seenLow[axis] = std::min(seenLow[axis], q[axis]);
            seenHigh[axis] = std::max(seenHigh[axis], q[axis]);
        }
    }
    EXPECT_EQ(far, 0);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Exact comparison is fine, since whole numbers up to 65535 have an exact double.
        EXPECT_EQ(seenLow[axis], lowest[axis]);
        EXPECT_EQ(seenHigh[axis], highest[axis]);
    }

    // The glTF reader looks the attributes up by the recorded ids.
    const auto library = decodeWithLibrary(encoded);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->num_faces(), encoded.triangleCount);
    // Points can outnumber mesh vertices: a corner shared by faces with different normals needs
    // one point for each combination of attribute values.
    EXPECT_EQ(library->num_points(), encoded.pointCount);
    // Type, component count and data type in slot order. The last entry follows the face count:
    // 255 faces give 8 bits, 256 give 16 and 65536 give 32.
    const std::array<std::tuple<draco::GeometryAttribute::Type, int, draco::DataType>, 4> expected{
        {{draco::GeometryAttribute::POSITION, 3, draco::DT_UINT16},
         {draco::GeometryAttribute::NORMAL, 3, draco::DT_INT8},
         {draco::GeometryAttribute::COLOR, 3, draco::DT_UINT8},
         {draco::GeometryAttribute::GENERIC, 1,
          brep->faceCount() < 256 ? draco::DT_UINT8 : brep->faceCount() < 65536 ? draco::DT_UINT16 : draco::DT_UINT32}}};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        // Looks up by unique id, which need not equal the attribute's index. An unknown id gives
        // null, hence the fatal check before the attribute is used.
        const draco::PointAttribute *attribute = library->GetAttributeByUniqueId(encoded.attributeIds[slot]);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->attribute_type(), std::get<0>(expected[slot]));
        EXPECT_EQ(attribute->num_components(), std::get<1>(expected[slot]));
        EXPECT_EQ(attribute->data_type(), std::get<2>(expected[slot]));
    }
    EXPECT_EQ(encoded.accessorKinds,
              (std::array<std::uint32_t, 4>{3, 2, 1, faceDescriptorAccessorKind(brep->faceCount())}));
    // Normals and colours are stored as fractions of the integer range (127 or 255 stands for 1),
    // while positions and face descriptors are plain integers.
    EXPECT_EQ(encoded.normalized, (std::array<bool, 4>{false, true, true, false}));
    // Descriptors count from 0, so a box with 6 faces has 5 as its highest.
    EXPECT_EQ(std::get<std::uint32_t>(encoded.maxValues[FaceAttribute]), brep->faceCount() - 1);
}

// The last argument turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores. The box starts away from the origin, which makes the translation
// count in x and y.
INSTANTIATE_TEST_SUITE_P(
    Solids, DracoMesh,
    ::testing::Values(
        EncodeCase{"Box", [] { return d3test::brepOf(brepkit::makeBox({-1, 2, 0}, {3, 4, 10})); }},
        EncodeCase{"Cylinder", [] { return d3test::brepOf(brepkit::makeCylinder({}, 5, 10)); }},
        EncodeCase{"SampleBracket",
                   [] {
                       return d3test::onlyBrep(
                           d3test::readFile(d3test::stepSample("openamr_MMP.03.00.00.003_Motor_bracket.STEP")));
                   },
                   true},
        EncodeCase{"SampleEnclosure",
                   [] {
                       return d3test::onlyBrep(
                           d3test::readFile(d3test::stepSample("ender3_Sheetmetal_enclosure_bottom.step")));
                   },
                   true}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A 10 x 5 rectangle in the plane z = 3 as two triangles on faces 0 and 1, the first
// facing up and the second down.
PolyBrep flatRectangle()
{
    // The lists must be filled before the two calls at the end, which derive the triangles of each
    // face and the bounding box from them.
    PolyBrep mesh;
    mesh.polyVertices = {{{0, 0, 3}}, {{10, 0, 3}}, {{10, 5, 3}}, {{0, 5, 3}}};
    mesh.polyNormals = {{{0, 0, 1}}, {{0, 0, -1}}};
    // Each triangle holds three vertex indices, then three normal indices. Both wind
    // counter-clockwise seen from above, so the downward side of the second is told only by its
    // normal, index 1.
    mesh.polyTriangles = {{{0, 1, 2}, {0, 0, 0}}, {{0, 2, 3}, {1, 1, 1}}};
    mesh.polyTriangleDescriptorToFaceDescriptor = {FaceDescriptor(0), FaceDescriptor(1)};
    mesh.buildFaceTriangleLists(2);
    mesh.updateBoundingBox();
    return mesh;
}

} // namespace

TEST(DracoMesh, QuantisesAFlatPartItsNormalsAndColours)
{
    const PolyBrep mesh = flatRectangle();
    // One colour per face, indexed by face descriptor.
    const vnstd::vector<Vector<double, 3>> colors{{1.0, 0.0, 0.5}, {0.6, 0.6, 0.6}};
    const EncodedMesh encoded = encodeDracoMesh(mesh, colors, 2);
    ASSERT_FALSE(encoded.encodedBytes.empty());
    EXPECT_EQ(encoded.triangleCount, 2u);

    // Flat in z: step 1 and every z at 0; the translation keeps the plane.
    const auto &m = encoded.dequantization;
    EXPECT_EQ(m(0, 0), 10.0 / 65535);
    EXPECT_EQ(m(1, 1), 5.0 / 65535);
    // An extent of 0 would give a step of 0, by which no coordinate could be divided.
    EXPECT_EQ(m(2, 2), 1.0);
    EXPECT_EQ(m(3, 3), 1.0);
    EXPECT_EQ(m(0, 3), 0.0);
    // The shift is the box's lower bound, so z comes back as 1 * 0 + 3 = 3.
    EXPECT_EQ(m(2, 3), 3.0);
    EXPECT_EQ(m(1, 0), 0.0);
    EXPECT_EQ(m(3, 0), 0.0);
    // The box's lower bound gives 0, its upper bound 65535.
    EXPECT_EQ(encoded.minValues[PositionAttribute], AccessorBound(std::array<std::uint16_t, 3>{0, 0, 0}));
    // The z bound is 0 and not 65535, because (3 - 3) / 1 = 0 at the upper end too.
    EXPECT_EQ(encoded.maxValues[PositionAttribute], AccessorBound(std::array<std::uint16_t, 3>{65535, 65535, 0}));
    EXPECT_EQ(std::get<std::uint32_t>(encoded.maxValues[FaceAttribute]), 1u);

    const auto decoded = decodeWithLibrary(encoded);
    ASSERT_TRUE(decoded);
    const draco::PointAttribute &position = *decoded->GetAttributeByUniqueId(encoded.attributeIds[PositionAttribute]);
    const draco::PointAttribute &normal = *decoded->GetAttributeByUniqueId(encoded.attributeIds[NormalAttribute]);
    const draco::PointAttribute &color = *decoded->GetAttributeByUniqueId(encoded.attributeIds[ColorAttribute]);
    const draco::PointAttribute &face = *decoded->GetAttributeByUniqueId(encoded.attributeIds[FaceAttribute]);
    // Per face: the normal ±1 as ±127, the colour 1.0 as 255 and 0.5 as 128.
    const std::map<std::uint32_t, std::pair<std::array<std::int8_t, 3>, std::array<std::uint8_t, 3>>> expected{
        {0, {{0, 0, 127}, {255, 0, 128}}}, {1, {{0, 0, -127}, {153, 153, 153}}}};
    // Two corners belong to both triangles but differ in normal, colour and face, so they come
    // back as separate points. The set reduces the points to the four distinct positions.
    std::set<std::array<std::uint16_t, 3>> corners;
    for (std::size_t p = 0; p < decoded->num_points(); ++p) {
        // The face value picks the expected entry, as the decoded order of points need not be that
        // of the input.
        const std::uint32_t f = faceValue(face, p);
        // Fatal, because at() below would throw on an unknown face.
        ASSERT_TRUE(expected.contains(f));
        EXPECT_EQ(pointValue<std::int8_t>(normal, p), expected.at(f).first);
        // Channels are scaled by 255 and rounded: 0.6 gives 153, and 0.5 gives 127.5, which
        // becomes 128.
        EXPECT_EQ(pointValue<std::uint8_t>(color, p), expected.at(f).second);
        corners.insert(pointValue<std::uint16_t>(position, p));
    }
    EXPECT_EQ(corners, (std::set<std::array<std::uint16_t, 3>>{{0, 0, 0}, {65535, 0, 0}, {65535, 65535, 0}, {0, 65535, 0}}));
}

TEST(DracoMesh, FaceDescriptorsAreAsWideAsTheFaceCountNeeds)
{
    // The pairs sit on both sides of each switch. The count decides, not the highest descriptor:
    // 256 faces already take the wider kind, although their highest descriptor, 255, would fit in
    // a byte.
    for (const auto &[faces, kind] : {std::pair{1u, 4u}, std::pair{255u, 4u}, std::pair{256u, 5u},
                                      std::pair{65535u, 5u}, std::pair{65536u, 6u}}) {
        EXPECT_EQ(faceDescriptorAccessorKind(faces), kind) << faces << " faces";
    }
    // The stream carries the width too; the face values survive it.
    const PolyBrep mesh = flatRectangle();
    const vnstd::vector<Vector<double, 3>> colors(2, defaultFaceColor);
    for (const auto &[faces, type] : {std::pair{255u, draco::DT_UINT8}, std::pair{256u, draco::DT_UINT16},
                                      std::pair{65536u, draco::DT_UINT32}}) {
        SCOPED_TRACE(faces);
        // The face count is passed apart from the mesh, so two triangles are enough to test the
        // width for 65536 faces.
        const EncodedMesh encoded = encodeDracoMesh(mesh, colors, faces);
        EXPECT_EQ(encoded.accessorKinds[FaceAttribute], faceDescriptorAccessorKind(faces));
        const auto decoded = decodeWithLibrary(encoded);
        ASSERT_TRUE(decoded);
        const draco::PointAttribute &face = *decoded->GetAttributeByUniqueId(encoded.attributeIds[FaceAttribute]);
        EXPECT_EQ(face.data_type(), type);
        std::set<std::uint32_t> seen;
        for (std::size_t p = 0; p < decoded->num_points(); ++p) {
            seen.insert(faceValue(face, p));
        }
        // Descriptors 0 and 1 must come back unchanged at each width.
        EXPECT_EQ(seen, (std::set<std::uint32_t>{0, 1}));
    }
}

TEST(DracoMesh, AnEncoderFailureIsLoggedAndGivesTheEmptyRecord)
{
    // Must exist before the encoder runs, or the message would not be captured.
    d3test::LogCapture log;
    // A mesh without vertices or triangles is what makes the encoder fail here.
    const EncodedMesh encoded = encodeDracoMesh(PolyBrep{}, {}, 0);
    EXPECT_TRUE(encoded.encodedBytes.empty());
    EXPECT_EQ(encoded.pointCount, 0u);
    EXPECT_EQ(encoded.triangleCount, 0u);
    // The matrix is the one field that is not zero or empty in the failure record: identity leaves
    // coordinates unchanged.
    EXPECT_EQ(encoded.dequantization, (Matrix<double, 4, 4>::identity()));
    EXPECT_EQ(encoded.attributeIds, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(encoded.accessorKinds, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(encoded.normalized, (std::array<bool, 4>{}));
    for (std::size_t slot = 0; slot < 4; ++slot) {
        // Two bounds are equal only if they hold the same type as well as the same value, so a
        // zero of another type would fail here.
        EXPECT_EQ(encoded.minValues[slot], AccessorBound{});
        EXPECT_EQ(encoded.maxValues[slot], AccessorBound{});
    }
    const auto lines = log.lines();
    // Fatal, since lines[0] is read below; it also rules out a second message for the same
    // failure.
    ASSERT_EQ(lines.size(), 1u);
    // With draco's own words after the prefix.
    const std::string prefix = "error|dracomesh.cpp|Compressed mesh left empty: draco encoding failed: ";
    // The wording after the prefix belongs to draco, so it is only required not to be empty.
    EXPECT_TRUE(lines[0].starts_with(prefix) && lines[0].size() > prefix.size()) << lines[0];
}

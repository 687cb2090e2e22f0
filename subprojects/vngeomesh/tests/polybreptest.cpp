// Triangle meshes: volume and areas, boxes of faces, edges and triangles under a
// placement, the face lists, dropping unreferenced vertices and normals; the stored
// record in the three archives, the layouts of older versions with their repairs, and
// damaged records refused.

#include "d3support.hpp"
#include "meshfixtures.hpp"

#include "vngeo3d/d3/archive.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

using Lists = vnstd::vector<vnstd::vector<PolyTriangleDescriptor>>;

// Placement with its origin at (x, y, z) and its axes turned 90 degrees counter-clockwise about z.
// The first three matrix entries are the image of x, the next three that of y, so a point (a, b,
// c) lands at (x - b, y + a, z + c). With entries of only 0 and 1 or -1 the rotation adds no
// rounding, which lets the box tests compare exactly.
CoordinateSystem<double, 3> turnedQuarterAboutZ(double x, double y, double z)
{
    CoordinateSystem<double, 3> cs;
    cs.origin = Vector<double, 3>(x, y, z);
    cs.unitaryMatrix = Matrix<double, 3, 3>{{0, 1, 0, -1, 0, 0, 0, 0, 1}}; // x -> y, y -> -x
    return cs;
}

} // namespace

TEST(PolyBrep, VolumeFollowsOrientationAndAreasTheTriangles)
{
    PolyBrep cube = meshtest::gridCube(1, 1.0);
    EXPECT_DOUBLE_EQ(cube.volume(), 1.0);
    EXPECT_DOUBLE_EQ(meshtest::gridCube(3, 2.0).volume(), 8.0);
    // Twelve triangles of area 0.5 each, two to a face, must add up to 6.
    double area = 0;
    for (PolyTriangleDescriptor t = 0; t < cube.polyTriangles.size(); ++t) {
        area += cube.triangleArea(t);
    }
    EXPECT_DOUBLE_EQ(area, 6.0);

    // Without its lid (face 1) the formula still answers: the faces through the origin
    // add nothing, each of the other two a third.
    PolyBrep open = cube;
    // With one square a face each face owns two consecutive triangles, so 2 and 3 are face 1. Only
    // the triangle list is cut: the face map and the face lists still describe twelve triangles,
    // so this copy serves for volume() alone.
    open.polyTriangles.erase(open.polyTriangles.begin() + 2, open.polyTriangles.begin() + 4);
    EXPECT_DOUBLE_EQ(open.volume(), 2.0 / 3.0);

    // Swapping two corners reverses a triangle's winding and with it the sign of its share of the
    // volume, so the same cube now gives -1.
    for (PolyTriangle &t : cube.polyTriangles) {
        std::swap(t.polyVertexDescriptorTriangle[1], t.polyVertexDescriptorTriangle[2]);
    }
    EXPECT_DOUBLE_EQ(cube.volume(), -1.0);

    // A triangle naming one vertex twice has no extent; its area must be exactly 0, hence the
    // exact comparison.
    cube.polyTriangles[0].polyVertexDescriptorTriangle[2] = cube.polyTriangles[0].polyVertexDescriptorTriangle[0];
    EXPECT_EQ(cube.triangleArea(0), 0.0);

    // The empty mesh has volume 0, gets the default box rather than one around the origin, and may
    // be asked for zero face lists.
    PolyBrep empty;
    EXPECT_EQ(empty.volume(), 0.0);
    empty.updateBoundingBox();
    EXPECT_EQ(empty.boundingBox, (Box<double, 3>{}));
    empty.buildFaceTriangleLists(0);
    EXPECT_TRUE(empty.faceDescriptorToPolyTriangleDescriptors.empty());
}

// The placement takes (a, b, c) to (10 - b, a, 5 + c). The lid's y range 0 .. 2 therefore becomes
// x 8 .. 10, its x range becomes y 0 .. 2, and z = 2 becomes 7.
TEST(PolyBrep, BoxesArePlacedCorners)
{
    const PolyBrep cube = meshtest::gridCube(2, 2.0);
    const auto placement = turnedQuarterAboutZ(10, 0, 5);
    // Face 1 (the lid z = 2) turned: x in -2 .. 0 (+10), y in 0 .. 2, z 7.
    EXPECT_EQ(cube.faceBoundingBox(FaceDescriptor(1), placement), (boxOf(Point<double, 3>(8, 0, 7), Point<double, 3>(10, 2, 7))));
    EXPECT_EQ(cube.faceBoundingBox(FaceDescriptor(1), {}), (boxOf(Point<double, 3>(0, 0, 2), Point<double, 3>(2, 2, 2))));
    // Edge 0 runs from the origin along x.
    EXPECT_EQ(cube.edgeBoundingBox(0, placement), (boxOf(Point<double, 3>(10, 0, 5), Point<double, 3>(10, 2, 5))));
    // The expected box is built independently here, by placing each corner first and then growing
    // an empty box around the results.
    const auto &first = cube.polyTriangles[0].polyVertexDescriptorTriangle;
    Box<double, 3> corners;
    for (const auto v : first) {
        corners = extended(corners, mapToParent(placement, cube.polyVertices[v].point));
    }
    EXPECT_EQ(cube.triangleBoundingBox(0, placement), corners);

    PolyBrep withEmptyParts = cube;
    // Seven lists for a cube of six faces leave face 6 without triangles, and the edge appended
    // after the twelve of the cube has index 12 and no vertices. Both must give an empty box, not
    // a point at the placement's origin.
    withEmptyParts.buildFaceTriangleLists(7);
    withEmptyParts.polyEdges.emplace_back();
    EXPECT_TRUE(withEmptyParts.faceBoundingBox(FaceDescriptor(6), placement).isEmpty());
    EXPECT_TRUE(withEmptyParts.edgeBoundingBox(12, placement).isEmpty());
}

TEST(PolyBrep, FaceListsAreAscendingPerFace)
{
    PolyBrep mesh;
    // The triangles can stay default-constructed: the lists depend on the face named for each
    // triangle, not on its corners.
    mesh.polyTriangles.resize(5);
    for (const unsigned f : {2u, 0u, 2u, 0u, 1u}) {
        mesh.polyTriangleDescriptorToFaceDescriptor.emplace_back(f);
    }
    // Triangles 1 and 3 name face 0, triangle 4 face 1, triangles 0 and 2 face 2. The count of 5
    // exceeds the largest face named, so faces 3 and 4 get empty lists.
    mesh.buildFaceTriangleLists(5);
    EXPECT_EQ(mesh.faceDescriptorToPolyTriangleDescriptors, (Lists{{1, 3}, {4}, {0, 2}, {}, {}}));
    for (const auto &list : mesh.faceDescriptorToPolyTriangleDescriptors) {
        // The lists are expected to be allocated at their exact length, with no spare room left
        // from growing.
        EXPECT_EQ(list.capacity(), list.size());
    }
}

TEST(PolyBrep, UnreferencedVerticesAndNormalsAreDropped)
{
    PolyBrep mesh;
    // Vertex 1 only on an edge, vertex 3 and normal 0 used by nothing.
    mesh.polyVertices = {{{0, 0, 0}}, {{5, 5, 5}}, {{1, 0, 0}}, {{9, 9, 9}}, {{0, 1, 0}}};
    mesh.polyNormals = {{{1, 0, 0}}, {{0, 0, 1}}};
    mesh.polyTriangles = {{{0, 2, 4}, {1, 1, 1}}};
    mesh.polyTriangleDescriptorToFaceDescriptor = {FaceDescriptor(0)};
    mesh.buildFaceTriangleLists(1);
    // The second polyline holds only vertex 4, so its index has to be renumbered just like those
    // in the triangle.
    mesh.polyEdges = {{{0, 1}}, {{4}}};
    mesh.updateBoundingBox();
    const Box<double, 3> box = mesh.boundingBox;

    PolyBrep compact = mesh;
    // Survivors keep their order and close the gaps: vertices 0, 1, 2, 4 become 0, 1, 2, 3, and
    // normal 1 becomes 0. Every index in triangles and polylines must follow, while the box and
    // the face lists come through unchanged, since no triangle is removed or moved.
    compact.removeUnreferencedVerticesAndNormals();
    EXPECT_EQ(compact.polyVertices, (vnstd::vector<PolyVertex>{{{0, 0, 0}}, {{5, 5, 5}}, {{1, 0, 0}}, {{0, 1, 0}}}));
    EXPECT_EQ(compact.polyNormals, (vnstd::vector<PolyNormal>{{{0, 0, 1}}}));
    EXPECT_EQ(compact.polyTriangles, (vnstd::vector<PolyTriangle>{{{0, 2, 3}, {0, 0, 0}}}));
    EXPECT_EQ(compact.polyEdges, (vnstd::vector<PolyEdge>{{{0, 1}}, {{3}}}));
    EXPECT_EQ(compact.boundingBox, box);
    EXPECT_EQ(compact.faceDescriptorToPolyTriangleDescriptors, mesh.faceDescriptorToPolyTriangleDescriptors);

    // A second pass finds nothing to drop and must change nothing.
    PolyBrep again = compact;
    again.removeUnreferencedVerticesAndNormals();
    EXPECT_EQ(again, compact);
}

// ---- the stored record

namespace {

// Writes the mesh with one archive type and reads it back with its counterpart from the same
// stream. If text is given it receives what was written, which is of use mainly for XML.
template <typename Output, typename Input>
PolyBrep roundTrip(const PolyBrep &mesh, std::string *text = nullptr)
{
    std::stringstream stream;
    {
        // The output archive lives in its own block because cereal's XML archive writes its
        // document only when destroyed; read earlier, the stream would still be empty.
        Output archive(stream);
        archive(cereal::make_nvp("polyBrep", mesh));
    }
    if (text != nullptr) {
        *text = stream.str();
    }
    PolyBrep back;
    Input archive(stream);
    archive(cereal::make_nvp("polyBrep", back));
    return back;
}

// A mesh whose faces are interleaved, with an edge of one vertex and one without any.
PolyBrep storedSample()
{
    PolyBrep mesh;
    mesh.polyVertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1.5}}};
    mesh.polyNormals = {{{0, 0, 1}}, {{0.6, 0.8, 0}}};
    mesh.polyTriangles = {{{0, 1, 2}, {0, 0, 0}}, {{0, 3, 1}, {1, 1, 0}}, {{1, 3, 2}, {1, 0, 1}}};
    for (const unsigned f : {2u, 0u, 2u}) {
        mesh.polyTriangleDescriptorToFaceDescriptor.emplace_back(f);
    }
    // Triangles 0 and 2 belong to face 2 and triangle 1 to face 0. Four lists are one more than
    // the largest face needs, so a reader that rebuilds lists (three) can be told from one that
    // keeps the stored ones (four).
    mesh.buildFaceTriangleLists(4);
    mesh.polyEdges = {{{0, 1, 2}}, {}, {{3}}};
    mesh.updateBoundingBox();
    return mesh;
}

} // namespace

TEST(PolyBrepRecord, RoundTripsInTheThreeArchives)
{
    for (const PolyBrep &mesh : {storedSample(), PolyBrep{}}) {
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_EQ((roundTrip<cereal::PortableBinaryOutputArchive, cereal::PortableBinaryInputArchive>(mesh)), mesh);
        EXPECT_EQ((roundTrip<cereal::BinaryOutputArchive, cereal::BinaryInputArchive>(mesh)), mesh);
        EXPECT_EQ((roundTrip<cereal::XMLOutputArchive, cereal::XMLInputArchive>(mesh)), mesh);
    }
    std::string xml;
    (void)roundTrip<cereal::XMLOutputArchive, cereal::XMLInputArchive>(storedSample(), &xml);
    // The members in stored order, with their class versions on the first value of each type.
    std::size_t at = 0;
    // Names without a closing bracket also match elements that carry attributes, as cereal gives
    // its containers.
    for (const char *element :
         {"<polyBrep>", "<cereal_class_version>3<", "<polyVertices", "<cereal_class_version>0<", "<point>",
          "<cereal_class_version>0<", "<entries>", "<polyTriangles", "<cereal_class_version>1<",
          "<polyVertexDescriptorTriangle>", "<polyNormalDescriptorTriangle>", "<polyEdges", "<cereal_class_version>0<",
          "<polyVertexDescriptors", "<polyTriangleDescriptorToFaceDescriptor", "<boundingBox>",
          "<cereal_class_version>0<", "<lower>", "<upper>", "<polyNormals", "<cereal_class_version>0<", "<normal>",
          "<faceDescriptorToPolyTriangleDescriptors"}) {
        const auto found = xml.find(element, at);
        // This has to stop the test: npos + 1 wraps to 0, and the search would start again from
        // the top.
        ASSERT_NE(found, std::string::npos) << element << " after " << at << " in\n" << xml;
        at = found + 1;
    }
    EXPECT_EQ(xml.find("parentBrep"), std::string::npos);
}

namespace {

// The layout of an older class version, written as the archive stored it: the mesh's
// version, then its members.
struct OldRecord
{
    // Held by reference, so the mesh must outlive the record; the tests pass the record as a
    // temporary within one call.
    const PolyBrep &mesh;
    std::uint32_t version;
    std::uint32_t triangleVersion;
    std::shared_ptr<const Brep> parent;
};

// Writes by hand what cereal would have written for the older class. The order is the whole
// format, since the binary archive stores no names: a value moved or left out shifts everything
// read after it.
template <typename Archive>
void save(Archive &archive, const OldRecord &old)
{
    const PolyBrep &mesh = old.mesh;
    archive(old.version);
    if (old.version <= 2) {
        archive(old.parent);
    }
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.polyVertices.size())));
    for (const PolyVertex &v : mesh.polyVertices) {
        archive(v);
    }
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.polyTriangles.size())));
    for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
        // Cereal stores a class version once per type and archive, ahead of the first object.
        // Triangles are written member by member here, so their version is written by hand before
        // triangle 0, and not at all when there are none.
        if (t == 0) {
            archive(old.triangleVersion);
        }
        archive(mesh.polyTriangles[t].polyVertexDescriptorTriangle);
        if (old.triangleVersion >= 1) {
            archive(mesh.polyTriangles[t].polyNormalDescriptorTriangle);
        }
    }
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.polyEdges.size())));
    for (const PolyEdge &e : mesh.polyEdges) {
        archive(e);
    }
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.polyTriangleDescriptorToFaceDescriptor.size())));
    for (const FaceDescriptor f : mesh.polyTriangleDescriptorToFaceDescriptor) {
        archive(f.value());
    }
    archive(mesh.boundingBox);
    // Normals joined the record with version 1 and the face lists with version 2, each behind the
    // older members.
    if (old.version >= 1) {
        archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.polyNormals.size())));
        for (const PolyNormal &n : mesh.polyNormals) {
            archive(n);
        }
    }
    if (old.version >= 2) {
        archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.faceDescriptorToPolyTriangleDescriptors.size())));
        for (const auto &list : mesh.faceDescriptorToPolyTriangleDescriptors) {
            // Passed as a plain std::vector so that cereal's own vector code writes it, the count
            // and then the entries.
            archive(static_cast<const std::vector<PolyTriangleDescriptor> &>(list));
        }
    }
}

// Writes the old layout and reads the same bytes as a PolyBrep, whose reader takes the leading
// number as the class version and branches on it.
PolyBrep readOld(const OldRecord &old)
{
    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive archive(stream);
        archive(old);
    }
    PolyBrep mesh;
    cereal::PortableBinaryInputArchive archive(stream);
    archive(mesh);
    return mesh;
}

} // namespace

TEST(PolyBrepRecord, OlderVersionsAreRepaired)
{
    const PolyBrep stored = storedSample();
    // Version 0: no normals (one (1, 0, 0) stands in), triangles without theirs, face
    // lists rebuilt up to the largest face named.
    {
        PolyBrep expected = stored;
        expected.polyNormals = {{{1, 0, 0}}};
        for (PolyTriangle &t : expected.polyTriangles) {
            t.polyNormalDescriptorTriangle = {0, 0, 0};
        }
        expected.buildFaceTriangleLists(3);
        EXPECT_EQ(readOld({stored, 0, 0, nullptr}), expected);
    }
    // Version 1: normals stored, face lists rebuilt.
    {
        PolyBrep expected = stored;
        expected.buildFaceTriangleLists(3);
        EXPECT_EQ(readOld({stored, 1, 1, nullptr}), expected);
    }
    // Without triangles there are no face lists.
    PolyBrep noTriangles;
    noTriangles.polyVertices = stored.polyVertices;
    noTriangles.polyEdges = stored.polyEdges;
    noTriangles.updateBoundingBox();
    // The triangle version passed below is never written, as there is no triangle to carry it.
    for (const std::uint32_t version : {0u, 1u}) {
        PolyBrep expected = noTriangles;
        if (version == 0) {
            expected.polyNormals = {{{1, 0, 0}}};
        }
        EXPECT_EQ(readOld({noTriangles, version, 1, nullptr}), expected) << "version " << version;
    }
    // Version 2: the solid it belonged to is read with it and dropped; the stored lists
    // (here with a fourth, empty one) stay as they were, and so does a stale box.
    PolyBrep staleBox = stored;
    // The vertices really span (0, 0, 0) to (1, 1, 1.5), so a reader that recomputed the box would
    // be noticed.
    staleBox.boundingBox = boxOf(Point<double, 3>(-1, -1, -1), Point<double, 3>(1, 1, 1));
    // A real solid puts its whole record ahead of the vertices, and the reader must consume
    // exactly that much to find them. The null parent after it covers a mesh that belonged to no
    // solid.
    const auto parent = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {1, 2, 3}));
    ASSERT_TRUE(parent);
    EXPECT_EQ(readOld({staleBox, 2, 1, parent}), staleBox);
    EXPECT_EQ(readOld({staleBox, 2, 1, nullptr}), staleBox);
    // A later version reads as version 3.
    EXPECT_EQ(readOld({stored, 4, 1, nullptr}), stored);
}

TEST(PolyBrepRecord, DamagedRecordsAreRefused)
{
    // Each entry breaks one rule of a fresh sample, mostly by the first index out of range: with 4
    // vertices, 2 normals, 4 lists and 3 triangles these are 4, 2, 4 and 3. In the last entry
    // triangle 0 exists but belongs to face 2, not 1.
    const std::vector<std::pair<const char *, std::function<void(PolyBrep &)>>> damages{
        {"vertex beyond the vertices", [](PolyBrep &m) { m.polyTriangles[1].polyVertexDescriptorTriangle[2] = 4; }},
        {"normal beyond the normals", [](PolyBrep &m) { m.polyTriangles[0].polyNormalDescriptorTriangle[0] = 2; }},
        {"edge vertex beyond the vertices", [](PolyBrep &m) { m.polyEdges[2].polyVertexDescriptors[0] = 9; }},
        {"a face entry missing", [](PolyBrep &m) { m.polyTriangleDescriptorToFaceDescriptor.pop_back(); }},
        {"a face without a list", [](PolyBrep &m) { m.polyTriangleDescriptorToFaceDescriptor[0] = FaceDescriptor(4); }},
        {"a list naming a missing triangle", [](PolyBrep &m) { m.faceDescriptorToPolyTriangleDescriptors[3] = {3}; }},
        {"a list naming a triangle of another face", [](PolyBrep &m) { m.faceDescriptorToPolyTriangleDescriptors[1] = {0}; }},
    };
    for (const auto &[name, damage] : damages) {
        PolyBrep mesh = storedSample();
        damage(mesh);
        std::stringstream stream;
        {
            // Writing stays outside the try block, because a damaged mesh must still be written
            // without complaint; the refusal is expected from reading alone.
            cereal::PortableBinaryOutputArchive archive(stream);
            archive(mesh);
        }
        PolyBrep back;
        cereal::PortableBinaryInputArchive archive(stream);
        try {
            archive(back);
            ADD_FAILURE() << name << ": read";
        } catch (const VNCerealException &error) {
            EXPECT_EQ(error.what(), "PolyBrep invalid") << name;
        }
    }
    // An old record naming a face beyond 2^32 - 1 lists cannot have them rebuilt.
    PolyBrep huge = storedSample();
    // Version 1 is used because it stores no lists and so forces the rebuild, which would need
    // 2^32 of them for this face.
    huge.polyTriangleDescriptorToFaceDescriptor[0] = FaceDescriptor(0xFFFFFFFFu);
    EXPECT_THROW((void)readOld({huge, 1, 1, nullptr}), VNCerealException);
}

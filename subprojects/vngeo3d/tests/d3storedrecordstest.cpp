// Stored records of solids and assemblies: older layouts written here from plain structs
// with the archive library alone, the refusals, and the binary and XML forms.

#include "d3support.hpp"

#include "vngeo3d/d3/archive.hpp"

#include "testmodels.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vngeo::d3;

namespace old {

// Area, volume and centroid of B-rep records 1 to 3.
struct Measures
{
    double area = 6;
    double volume = 1;
    vngeo::Point<double, 3> centroid{0.5, 0.5, 0.5};
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        archive(area, volume, centroid);
    }
};

// B-rep records 0 to 2: the kit text, the mesh behind a presence byte, then (1, 2) the
// measures.
template <std::uint32_t V>
struct BrepText
{
    std::string text;
    std::unique_ptr<PolyBrep> mesh;
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        archive(text, mesh);
        if constexpr (V >= 1) {
            Measures measures;
            archive(measures);
        }
    }
};

// The shared data of B-rep record 3 (no class version) and that record.
struct SharedText
{
    std::string text;
    PolyBrep mesh;
    Measures measures;
    template <typename Archive>
    void serialize(Archive &archive)
    {
        archive(text, mesh, measures);
    }
};

struct BrepShared
{
    std::shared_ptr<SharedText> shared;
    std::vector<vngeo::Vector<double, 3>> colors;
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        archive(shared, colors);
    }
};

// Assembly records: version 0 holds a list of B-reps, version 1 one B-rep.
template <std::uint32_t V>
struct Node
{
    std::vector<std::shared_ptr<Node>> children;
    std::vector<std::shared_ptr<const Brep>> breps;
    vngeo::CoordinateSystem<double, 3> placement;
    std::shared_ptr<Node> parent;
    std::string name;
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        archive(children);
        if constexpr (V == 0) {
            archive(breps);
        } else {
            archive(breps.empty() ? std::shared_ptr<const Brep>() : breps.front());
        }
        archive(placement, parent, name);
    }
};

// A mesh record of version 2 without triangles: the solid it belonged to first.
struct Mesh2
{
    std::shared_ptr<const Brep> parent;
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        const std::vector<std::uint32_t> none;
        archive(parent, none, none, none, none, PolyBrep{}.boundingBox, none, none);
    }
};

// A triangle record of version 0: its corners' vertices alone.
struct Triangle0
{
    std::array<std::uint32_t, 3> corners{};
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        archive(corners);
    }
};

// A mesh record of version 1: the solid it belonged to first (none here), and no lists of
// each face's triangles (built from the triangles' faces on reading).
struct Mesh1
{
    std::shared_ptr<const Brep> parent;
    std::vector<PolyVertex> vertices;
    std::vector<Triangle0> triangles;
    std::vector<PolyEdge> edges;
    std::vector<std::uint32_t> faces;
    decltype(PolyBrep{}.boundingBox) box{};
    std::vector<PolyNormal> normals;
    template <typename Archive>
    void serialize(Archive &archive, std::uint32_t /*version*/)
    {
        archive(parent, vertices, triangles, edges, faces, box, normals);
    }
};

} // namespace old

CEREAL_CLASS_VERSION(old::Triangle0, 0);
CEREAL_CLASS_VERSION(old::Mesh1, 1);
CEREAL_CLASS_VERSION(old::Mesh2, 2);
CEREAL_CLASS_VERSION(old::Measures, 0);
CEREAL_CLASS_VERSION(old::BrepText<0>, 0);
CEREAL_CLASS_VERSION(old::BrepText<1>, 1);
CEREAL_CLASS_VERSION(old::BrepText<2>, 2);
CEREAL_CLASS_VERSION(old::BrepShared, 3);
CEREAL_CLASS_VERSION(old::Node<0>, 0);
CEREAL_CLASS_VERSION(old::Node<1>, 1);

namespace {

// A unit box with a colour on its fourth face, in the kit's text.
std::string colouredBoxText(double size = 1)
{
    const auto box = brepkit::makeBox({0, 0, 0}, {size, size, size});
    std::vector<std::optional<brepkit::Rgb>> colours(box->faceCount());
    colours[3] = brepkit::Rgb{0.1, 0.2, 0.3};
    std::ostringstream text;
    text.precision(19);
    EXPECT_TRUE(box->withFaceColors(colours)->write(text));
    return text.str();
}

template <typename... T>
std::string written(const T &...values)
{
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        archive(values...);
    }
    return out.str();
}

// Reads the values from the bytes as the document reader does; the message of a failure.
template <typename... T>
std::string readInto(const std::string &bytes, T &...values)
{
    std::istringstream in(bytes);
    try {
        const StoredBytesBound bound(in);
        const vngeo::StoredPointers pointers;
        cereal::PortableBinaryInputArchive archive(in);
        archive(values...);
    } catch (const VNexception &e) {
        return e.what();
    } catch (const std::exception &e) {
        return std::string("other: ") + e.what();
    }
    return {};
}

std::shared_ptr<const Brep> box(double size)
{
    return d3test::brepOf(brepkit::makeBox({0, 0, 0}, {size, size, size}));
}

} // namespace

// Records 0 to 2 build new shared data from the text and take the colours from the kit's
// faces, with or without a stored mesh; record 3 uses the text of its legacy shared data
// only, and two handles of one legacy record get shared data of their own.
TEST(StoredRecords, OldBrepsReadAsTheirText)
{
    const std::string text = colouredBoxText();
    const auto mesh = std::make_unique<PolyBrep>(box(1)->polyBrep());
    const auto meshesBefore = meshComputations();
    const auto expectColouredBox = [](const std::shared_ptr<const Brep> &brep) {
        ASSERT_TRUE(brep);
        ASSERT_EQ(brep->faceCount(), 6u);
        EXPECT_EQ(brep->faceColors().size(), 6u);
        EXPECT_EQ(brep->faceColor(FaceDescriptor(3)), (vngeo::Vector<double, 3>(0.1, 0.2, 0.3)));
        EXPECT_EQ(brep->faceColor(FaceDescriptor(0)), defaultFaceColor);
        EXPECT_FALSE(isComputed(brep->sharedData()->polyBrep)) << "a stored mesh of an old record is dropped";
        EXPECT_FALSE(isComputed(brep->sharedData()->areaVolumeCentroid));
    };
    for (const bool withMesh : {false, true}) {
        SCOPED_TRACE(withMesh ? "with mesh" : "without mesh");
        auto v0 = std::make_shared<old::BrepText<0>>();
        auto v1 = std::make_shared<old::BrepText<1>>();
        auto v2 = std::make_shared<old::BrepText<2>>();
        v0->text = v1->text = v2->text = text;
        if (withMesh) {
            v0->mesh = std::make_unique<PolyBrep>(*mesh);
            v2->mesh = std::make_unique<PolyBrep>(*mesh);
        }
        for (const std::string &bytes : {written(v0), written(v1), written(v2)}) {
            std::shared_ptr<const Brep> brep;
            EXPECT_EQ(readInto(bytes, brep), "");
            expectColouredBox(brep);
        }
    }

    auto legacy = std::make_shared<old::SharedText>();
    legacy->text = text;
    legacy->mesh = *mesh;
    auto first = std::make_shared<old::BrepShared>();
    first->shared = legacy;
    first->colors.assign(6, {1, 0, 0});
    auto second = std::make_shared<old::BrepShared>(*first);
    second->colors.assign(6, {0, 0, 1});
    std::shared_ptr<const Brep> a;
    std::shared_ptr<const Brep> b;
    EXPECT_EQ(readInto(written(first, second), a, b), "");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->sharedData(), b->sharedData());
    EXPECT_EQ(a->faceColor(FaceDescriptor(3)), (vngeo::Vector<double, 3>(1, 0, 0))) << "stored colours kept";
    EXPECT_EQ(b->faceColor(FaceDescriptor(3)), (vngeo::Vector<double, 3>(0, 0, 1)));
    EXPECT_NEAR(a->volume(), 1, 1e-12);
    EXPECT_EQ(meshComputations(), meshesBefore);
}

// The solid that an old mesh record names is read with it and stays known to the archive:
// a later pointer to it resolves, though the mesh keeps nothing of it.
TEST(StoredRecords, TheSolidOfAnOldMeshResolvesLaterPointers)
{
    const auto solid = box(2);
    const auto record = std::make_shared<old::Mesh2>();
    record->parent = solid;
    PolyBrep mesh;
    std::shared_ptr<const Brep> later;
    EXPECT_EQ(readInto(written(*record, solid), mesh, later), "");
    EXPECT_EQ(mesh, PolyBrep{});
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->volume(), 8, 1e-12);
}

TEST(StoredRecords, CurrentBrepsShareTheirData)
{
    const auto original = box(2);
    const auto copy = Brep::create(*original);
    copy->setFaceColor(FaceDescriptor(0), {1, 0, 0});
    std::shared_ptr<const Brep> a;
    std::shared_ptr<const Brep> b;
    const std::shared_ptr<const Brep> copied = copy;
    const std::string bytes = written(original, copied);
    EXPECT_EQ(readInto(bytes, a, b), "");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->sharedData(), b->sharedData()) << "one shared data record";
    EXPECT_EQ(a->faceColor(FaceDescriptor(0)), defaultFaceColor);
    EXPECT_EQ(b->faceColor(FaceDescriptor(0)), (vngeo::Vector<double, 3>(1, 0, 0)));
    // The kit's packed form is stored once.
    const std::string header = brepkit::packedSolidHeader;
    EXPECT_EQ(bytes.find(header), bytes.rfind(header));
}

// The bytes of the current records: two handles of one solid (the second refers to the
// shared data by its id), and an empty root assembly.
TEST(StoredRecords, CurrentBytes)
{
    std::string expected(1, '\x01');
    const auto raw = [&expected](auto value) { expected.append(reinterpret_cast<const char *>(&value), sizeof value); };
    const auto colours = [&](const Brep &brep, bool first) {
        raw(std::uint64_t{brep.faceColors().size()});
        for (std::size_t i = 0; i < brep.faceColors().size(); ++i) {
            if (first && i == 0) {
                raw(std::uint32_t{0});
            }
            for (const double c : brep.faceColors()[i].entries) {
                raw(c);
            }
        }
    };
    const auto original = box(1);
    const auto copy = Brep::create(*original);
    copy->setFaceColor(FaceDescriptor(2), {0, 1, 0});
    std::ostringstream text;
    ASSERT_TRUE(original->sharedData()->topology->kitBrep().writePacked(text));
    raw(std::uint32_t{0x80000001});
    raw(std::uint32_t{4});
    raw(std::uint32_t{0x80000002});
    raw(std::uint32_t{1}); // shared data of version 1: the solid packed
    raw(std::uint64_t{text.str().size()});
    expected += text.str();
    expected += std::string("\x01\x01\x01\x01", 4); // nothing computed yet
    colours(*original, true);
    raw(std::uint32_t{0x80000003});
    raw(std::uint32_t{2});
    colours(*copy, false);
    const std::shared_ptr<const Brep> copied = copy;
    EXPECT_EQ(written(original, copied), expected);

    const auto root = Assembly::create();
    root->setName("root");
    expected.assign(1, '\x01');
    raw(std::uint32_t{0x80000001});
    raw(std::uint32_t{1});
    raw(std::uint64_t{0});
    raw(std::uint32_t{0});
    raw(std::uint32_t{1});
    raw(std::uint32_t{0});
    for (const double v : {0.0, 0.0, 0.0}) {
        raw(v);
    }
    raw(std::uint32_t{0});
    for (const double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}) {
        raw(v);
    }
    raw(std::uint32_t{0});
    raw(std::uint64_t{4});
    expected += "root";
    const std::shared_ptr<const Assembly> stored = root;
    EXPECT_EQ(written(stored), expected);
    std::shared_ptr<Assembly> back;
    EXPECT_EQ(readInto(expected, back), "");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "root");
    EXPECT_TRUE(back->subAssemblies().empty());
}

// Version 0 kept a list of B-reps, of which the first stays; its coordinate system of
// version 0 reads like version 1.
TEST(StoredRecords, OldAssembliesKeepTheirFirstBrep)
{
    for (const std::size_t count : {0u, 3u}) {
        SCOPED_TRACE(count);
        auto root = std::make_shared<old::Node<0>>();
        root->name = "root";
        for (std::size_t i = 0; i < count; ++i) {
            root->breps.push_back(box(static_cast<double>(i + 1)));
        }
        root->placement.origin = vngeo::Vector<double, 3>(1, 2, 3);
        std::shared_ptr<Assembly> back;
        EXPECT_EQ(readInto(written(root), back), "");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name(), "root");
        EXPECT_EQ(back->coordinateSystem().origin, (vngeo::Vector<double, 3>(1, 2, 3)));
        if (count == 0) {
            EXPECT_FALSE(back->brep());
        } else {
            ASSERT_TRUE(back->brep());
            EXPECT_NEAR(back->brep()->volume(), 1, 1e-12);
        }
    }
}

TEST(StoredRecords, Refusals)
{
    const auto brepOfText = [](const std::string &t) {
        auto record = std::make_shared<old::BrepText<0>>();
        record->text = t;
        return written(record);
    };
    // A chain of sub-assemblies deeper than the limit, a box at its end; and a root with an
    // empty sub-assembly. Children point back at their parents.
    auto top = std::make_shared<old::Node<1>>();
    auto node = top;
    for (int depth = 0; depth < 1001; ++depth) {
        auto child = std::make_shared<old::Node<1>>();
        child->parent = node;
        node->children.push_back(child);
        node = child;
    }
    node->breps.push_back(box(1));
    auto withEmptyChild = std::make_shared<old::Node<1>>();
    withEmptyChild->children.push_back(std::make_shared<old::Node<1>>());
    withEmptyChild->children.front()->parent = withEmptyChild;
    // Parent links in a ring that no child list matches: the root's parent is its own
    // child, or a node outside the tree whose parent is the root.
    const auto leaf = [] {
        auto node = std::make_shared<old::Node<1>>();
        node->breps.push_back(box(1));
        return node;
    };
    auto ownChildAbove = std::make_shared<old::Node<1>>();
    ownChildAbove->children.push_back(leaf());
    ownChildAbove->children.front()->parent = ownChildAbove;
    ownChildAbove->parent = ownChildAbove->children.front();
    auto ringAbove = leaf();
    ringAbove->parent = leaf();
    ringAbove->parent->parent = ringAbove;
    struct Row
    {
        const char *name;
        std::string bytes;
        bool assembly;
        std::string message;
    };
    const Row rows[] = {
        {"two solids in one text", brepOfText(colouredBoxText() + colouredBoxText(2)), false,
         "BrepSharedData: the kit B-rep could not be read"},
        {"no text", brepOfText(""), false, "BrepSharedData: the kit B-rep could not be read"},
        {"a solid and a loose edge in one shape", brepOfText(brepkit::testmodels::kitTextWithLooseEdge(true)), false,
         "BrepSharedData: the kit B-rep could not be read"},
        {"a loose edge alone", brepOfText(brepkit::testmodels::kitTextWithLooseEdge(false)), false, ""},
        {"the root's parent its own child", written(ownChildAbove), true, "Assembly invalid"},
        {"the root's parent outside, the root its parent", written(ringAbove), true, "Assembly invalid"},
        {"an empty sub-assembly", written(withEmptyChild), true, "Assembly invalid"},
        {"nesting past the limit", written(top), true, "Stored records nested deeper than 1000 levels"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<const Brep> brep;
        std::shared_ptr<Assembly> assembly;
        EXPECT_EQ(row.assembly ? readInto(row.bytes, assembly) : readInto(row.bytes, brep), row.message);
    }
    // The test's trees hold their parents: undo the cycles.
    withEmptyChild->children.clear();
    ownChildAbove->children.clear();
    ownChildAbove->parent.reset();
    ringAbove->parent->parent.reset();
    for (auto at = top; !at->children.empty();) {
        auto next = at->children.front();
        at->children.clear();
        at = next;
    }
}

// The same records through the binary and the XML archives, whose element names are the
// records' own.
TEST(StoredRecords, BinaryAndXmlForms)
{
    const auto original = box(2);
    (void)original->volume();
    (void)original->polyBrep();
    const auto expectSame = [&](const std::shared_ptr<const Brep> &back) {
        ASSERT_TRUE(back);
        EXPECT_NE(back->sharedData(), original->sharedData());
        EXPECT_EQ(back->faceColors(), original->faceColors());
        const auto *data = back->sharedData();
        // Stored values come back computed, as they were saved.
        EXPECT_TRUE(isComputed(data->polyBrep));
        EXPECT_EQ(back->polyBrep(), original->polyBrep()) << "member by member, box included";
        EXPECT_EQ(data->areaVolumeCentroid.get().volume, original->sharedData()->areaVolumeCentroid.get().volume);
        EXPECT_EQ(data->areaVolumeCentroid.get().centroid, original->sharedData()->areaVolumeCentroid.get().centroid);
        EXPECT_EQ(isComputed(data->boundingBox), isComputed(original->sharedData()->boundingBox));
    };
    {
        SCOPED_TRACE("binary");
        std::stringstream buffer;
        {
            cereal::BinaryOutputArchive archive(buffer);
            archive(original);
        }
        cereal::BinaryInputArchive archive(buffer);
        std::shared_ptr<const Brep> back;
        archive(back);
        expectSame(back);
    }
    SCOPED_TRACE("XML");
    std::stringstream buffer;
    {
        cereal::XMLOutputArchive archive(buffer);
        archive(cereal::make_nvp("brep", original));
    }
    const std::string xml = buffer.str();
    {
        cereal::XMLInputArchive archive(buffer);
        std::shared_ptr<const Brep> back;
        archive(cereal::make_nvp("brep", back));
        expectSame(back);
    }
    const auto file = std::filesystem::temp_directory_path() / ("storedbrep" + std::to_string(::getpid()) + ".xml");
    std::ofstream(file) << xml;
    for (const char *path : {"//brep/ptr_wrapper/data/BrepSharedData/ptr_wrapper/data/str",
                             "//BrepSharedData/ptr_wrapper/data/polyBrep/data/polyVertices",
                             "//polyBrep/data/polyTriangles/value0/polyNormalDescriptorTriangle",
                             "//polyBrep/data/polyEdges", "//polyBrep/data/polyTriangleDescriptorToFaceDescriptor",
                             "//polyBrep/data/boundingBox/lower", "//polyBrep/data/polyNormals",
                             "//polyBrep/data/faceDescriptorToPolyTriangleDescriptors",
                             "//BrepSharedData/ptr_wrapper/data/areaVolumeCentroid/data",
                             "//BrepSharedData/ptr_wrapper/data/boundingBox/nullopt",
                             "//BrepSharedData/ptr_wrapper/data/tightBoundingBox/nullopt", "//brep/ptr_wrapper/data/colors"}) {
        SCOPED_TRACE(path);
        const std::string command = std::string("xmllint --noout --xpath '") + path + "' '" + file.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::filesystem::remove(file);
}

// Meshes of many thousand elements read back, element by element, as they were: their
// lists cross the pieces in which they are written, and the second mesh of an archive
// holds no class versions (the first wrote them).
TEST(StoredRecords, LargeMeshesReadBackAsWritten)
{
    const auto mesh = [](std::uint32_t vertices, std::uint32_t seed) {
        PolyBrep m;
        for (std::uint32_t i = 0; i < vertices; ++i) {
            const double x = i * 0.25 + seed;
            m.polyVertices.push_back({{x, -x / 3, x * x}});
            m.polyNormals.push_back({{1.0 / (i + 1), 0.5, -0.125 * seed}});
        }
        for (std::uint32_t t = 0; t + 2 < vertices; ++t) {
            m.polyTriangles.push_back({{t, t + 1, t + 2}, {t + 2, t, t + 1}});
            m.polyTriangleDescriptorToFaceDescriptor.emplace_back(t % 3);
        }
        m.faceDescriptorToPolyTriangleDescriptors.resize(3);
        for (std::uint32_t t = 0; t < m.polyTriangles.size(); ++t) {
            m.faceDescriptorToPolyTriangleDescriptors[t % 3].push_back(t);
        }
        m.polyEdges.push_back({{0, 1, 2}});
        m.polyEdges.push_back({{}});
        m.boundingBox = vngeo::boxOf(vngeo::Point<double, 3>{0, 0, 0}, vngeo::Point<double, 3>{1, 2, 3});
        return m;
    };
    const PolyBrep first = mesh(9000, 1);
    const PolyBrep second = mesh(4097, 2);
    ASSERT_TRUE(first.isConsistent() && second.isConsistent());
    PolyBrep a, b;
    const std::string both = written(first, second);
    EXPECT_EQ(readInto(both, a, b), "");
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    PolyBrep empty;
    EXPECT_EQ(readInto(written(PolyBrep{}), empty), "");
    EXPECT_EQ(empty, PolyBrep{});
}

// Triangles of record version 0 hold three numbers each where later ones hold six: a list
// of them, written from plain records of the old layout with the archive library alone,
// reads back corner by corner (the normals all the first), however the current layout's
// lists are read.
TEST(StoredRecords, OldTrianglesReadAsTheirCorners)
{
    old::Mesh1 stored;
    PolyBrep expected;
    for (std::uint32_t i = 0; i < 7; ++i) {
        const double x = 0.5 * i;
        stored.vertices.push_back({{x, 1 - x, x * x}});
        expected.polyVertices.push_back({{x, 1 - x, x * x}});
    }
    for (std::uint32_t t = 0; t + 2 < 7; ++t) {
        stored.triangles.push_back({{t, t + 2, t + 1}});
        stored.faces.push_back(t % 2);
        expected.polyTriangles.push_back({{t, t + 2, t + 1}, {0, 0, 0}});
        expected.polyTriangleDescriptorToFaceDescriptor.emplace_back(t % 2);
    }
    stored.normals.push_back({{0, 0, 1}});
    expected.polyNormals.push_back({{0, 0, 1}});
    expected.faceDescriptorToPolyTriangleDescriptors = {{0, 2, 4}, {1, 3}};
    PolyBrep back;
    EXPECT_EQ(readInto(written(stored), back), "");
    EXPECT_EQ(back.polyVertices, expected.polyVertices);
    EXPECT_EQ(back.polyTriangles, expected.polyTriangles);
    EXPECT_EQ(back.polyNormals, expected.polyNormals);
    EXPECT_EQ(back.faceDescriptorToPolyTriangleDescriptors, expected.faceDescriptorToPolyTriangleDescriptors);
}

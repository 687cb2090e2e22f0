// glTF files of assembly trees: the GLB container and its padding, the node tree in
// post-order with placements times dequantisation and the scale node, one mesh per
// distinct solid, materials by assignment, the edge primitive with its sizes, index
// widths, buffer views on 4-byte bounds; parts that would be empty left out; failures
// raised. Files are read back by the Khronos validator (node, tests/viewers) and the
// compressed triangles by draco's decoder.

#include "d3support.hpp"
#include "meshfixtures.hpp"

#include "export/gltfdocument.hpp"

#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <draco/compression/decode.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <tuple>

using namespace vngeo;
using namespace vngeo::d3;
using nlohmann::json;

namespace {

struct Glb
{
    std::uint32_t jsonChunkLength = 0;
    std::string jsonText; // with its padding
    json document;
    bool hasBinChunk = false;
    std::vector<std::uint8_t> bin;
};

// Reads four bytes, lowest first. at() throws on a file that is too short, so a truncated
// container ends the test instead of being read past its end.
std::uint32_t word(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes.at(at)) | static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

// The container read by its own rules; every breach is a test failure.
Glb readGlb(const std::vector<std::uint8_t> &bytes)
{
    // The checks are EXPECT and not ASSERT, because a function that returns a value cannot use
    // ASSERT; the reading goes on after a breach.
    Glb glb;
    // 12 bytes of file header and 8 of the first chunk's header.
    EXPECT_GE(bytes.size(), 20u);
    EXPECT_EQ(word(bytes, 0), 0x46546C67u);
    EXPECT_EQ(word(bytes, 4), 2u);
    EXPECT_EQ(word(bytes, 8), bytes.size());
    glb.jsonChunkLength = word(bytes, 12);
    EXPECT_EQ(glb.jsonChunkLength % 4, 0u);
    EXPECT_EQ(word(bytes, 16), 0x4E4F534Au);
    glb.jsonText.assign(bytes.begin() + 20, bytes.begin() + 20 + glb.jsonChunkLength);
    // The text ends at its last character that is not a space. At most three spaces may follow, or
    // the padding is more than it needs to be.
    const std::size_t end = glb.jsonText.find_last_not_of(' ') + 1;
    EXPECT_LT(glb.jsonText.size() - end, 4u);
    glb.document = json::parse(glb.jsonText.substr(0, end));
    // Compact: nothing between the tokens.
    EXPECT_EQ(glb.document.dump(), glb.jsonText.substr(0, end));
    const std::size_t binAt = 20 + glb.jsonChunkLength;
    glb.hasBinChunk = bytes.size() > binAt;
    if (glb.hasBinChunk) {
        const std::uint32_t length = word(bytes, binAt);
        EXPECT_EQ(length % 4, 0u);
        EXPECT_EQ(word(bytes, binAt + 4), 0x004E4942u);
        // The binary chunk has to reach the end of the file, so nothing may follow it.
        EXPECT_EQ(binAt + 8 + length, bytes.size());
        glb.bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(binAt + 8), bytes.end());
    }
    return glb;
}

std::string validatorMissing()
{
    // The answer is a reason to give when a tool is lacking, and empty when both node and the
    // package are found.
    if (std::system("command -v node > /dev/null 2>&1") != 0) {
        return "node (Debian package nodejs) is not installed";
    }
    if (!std::filesystem::exists(std::filesystem::path(VNGEO_VIEWERS_DIR) / "node_modules" / "gltf-validator")) {
        return "gltf-validator is not installed in tests/viewers (scripts/install-deps.sh)";
    }
    return {};
}

// The validator's report of the file: {"errors", "warnings", "messages"}.
json validated(const std::vector<std::uint8_t> &bytes, const std::string &name)
{
    const std::string file = zorvtest::makeTempDir("gltf-" + name) + "/model.glb";
    // The stream is a temporary and closes at the end of this statement, so the file is written
    // out before node opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string command = "node " + std::string(VNGEO_VIEWERS_DIR) + "/validate.js " + file + " 2>&1";
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    // If the pipe could not be opened the loop is skipped and the status becomes -1, which takes
    // the failure path.
    for (char buffer[4096]; pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr;) {
        output += buffer;
    }
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    if (status != 0) {
        ADD_FAILURE() << "the validator failed: " << output;
        // An object without "errors" makes EXPECT_VALID read -1, so the check fails there too and
        // does not throw.
        return json::object();
    }
    return json::parse(output);
}

#define EXPECT_VALID(bytes, name)                                                                                      \
    do {                                                                                                               \
        const json report_ = validated(bytes, name);                                                                  \
        EXPECT_EQ(report_.value("errors", -1), 0) << report_.dump(1);                                                 \
    } while (false)

std::shared_ptr<Assembly> node(const std::string &name, std::shared_ptr<const Brep> brep = nullptr,
                               const CoordinateSystem<double, 3> &placement = {})
{
    auto a = Assembly::create();
    a->setName(name);
    a->setBrep(std::move(brep));
    a->setCoordinateSystem(placement);
    return a;
}

std::shared_ptr<Assembly> rootOf(std::vector<std::shared_ptr<Assembly>> children, const std::string &name = "")
{
    auto root = node(name);
    std::vector<std::shared_ptr<Assembly>> list;
    for (auto &child : children) {
        // The children are copied for the new root. The copies still share their solids: A and B
        // in the node order test lead to one mesh.
        auto linked = Assembly::deepCopy(*child, root);
        list.push_back(std::move(linked));
    }
    root->setChildList(std::move(list));
    return root;
}

json identityEntries()
{
    return Matrix<double, 4, 4>::identity().entries;
}

std::shared_ptr<const Brep> kitBox(double dx, double dy, double dz)
{
    return d3test::brepOf(brepkit::makeBox({0, 0, 0}, {dx, dy, dz}));
}

} // namespace

TEST(GltfFile, OnePartGivesItsNodeTheScaleNodeAndTheContainer)
{
    ZORV_REQUIRE(validatorMissing());
    const auto brep = kitBox(250, 100, 20);
    ASSERT_TRUE(brep);
    const auto bytes = toGltf(*node("part", brep), {});
    const Glb glb = readGlb(bytes);
    const json &doc = glb.document;

    // Encoded a second time for the expected matrix; this relies on the encoder giving the same
    // mapping for the same solid.
    const EncodedMesh record = encodeDracoMesh(*brep);
    // The part has the default placement, so its matrix is the dequantisation alone. The largest
    // extent is 250, which gives the scale 1 / 250; the part is node 0, the scale node 1.
    EXPECT_EQ(doc["nodes"], json::array({{{"matrix", record.dequantization.entries}, {"mesh", 0}, {"name", "part"}},
                                         {{"children", json::array({0})}, {"scale", {1.0 / 250, 1.0 / 250, 1.0 / 250}}}}));
    EXPECT_EQ(doc["scenes"], json::parse(R"([{"nodes":[1]}])"));
    EXPECT_EQ(doc["scene"], 0);
    EXPECT_EQ(doc["asset"], json::parse(R"({"generator":"vngeo","version":"2.0"})"));
    const json extensions = json::parse(R"(["KHR_draco_mesh_compression","KHR_mesh_quantization"])");
    EXPECT_EQ(doc["extensionsUsed"], extensions);
    EXPECT_EQ(doc["extensionsRequired"], extensions);
    EXPECT_EQ(doc["materials"], json::parse(R"([{"alphaCutoff":0.5,"alphaMode":"OPAQUE","emissiveFactor":[0.0,0.0,0.0],
        "pbrMetallicRoughness":{"baseColorFactor":[1.0,1.0,1.0,1.0],"metallicFactor":1.0,"roughnessFactor":1.0}}])"));
    // Whole doubles keep their point; keys stand in ascending byte order.
    EXPECT_NE(glb.jsonText.find(R"("emissiveFactor":[0.0,0.0,0.0])"), std::string::npos);
    // The keys stand in byte order, where the underscore (0x5F) comes after the capital letters.
    EXPECT_TRUE(std::regex_search(glb.jsonText, std::regex(R"("attributes":\{"COLOR_0":\d+,"NORMAL":\d+,"POSITION":\d+,)"
                                                            R"("_FACEDESCRIPTOR":\d+\},"extensions")")));

    // The edge primitive: one size per edge of the solid, its positions mapped by the
    // node's matrix onto the box's corners.
    const json &primitives = doc["meshes"][0]["primitives"];
    // Stops here if a primitive is missing, since the lines below index both.
    ASSERT_EQ(primitives.size(), 2u);
    const json &edges = primitives[1];
    EXPECT_EQ(edges["mode"], 1);
    EXPECT_EQ(edges["material"], 0);
    EXPECT_EQ(edges["extras"]["edgeDescriptorSizes"].size(), brep->edgeCount());
    const json &positions = doc["accessors"][edges["attributes"]["POSITION"].get<int>()];
    const json &view = doc["bufferViews"][positions["bufferView"].get<int>()];
    const auto offset = view["byteOffset"].get<std::size_t>();
    std::set<std::array<long, 3>> corners;
    for (std::size_t i = 0; i < positions["count"].get<std::size_t>(); ++i) {
        std::array<long, 3> p{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const std::size_t at = offset + 8 * i + 2 * axis;
            const double q = glb.bin[at] | glb.bin[at + 1] << 8;
            // The matrix scales and shifts each axis on its own, so the diagonal and the last
            // column are enough. Rounding to whole numbers takes away the quantisation error.
            p[axis] = std::lround(record.dequantization(axis, axis) * q + record.dequantization(axis, 3));
        }
        corners.insert(p);
    }
    // Corners stand several times, once for each edge that ends there; the set brings them down to
    // the box's 8.
    EXPECT_EQ(corners.size(), 8u);
    EXPECT_TRUE(corners.contains({250, 100, 20}));

    // The compressed triangles, as a reader of the extension finds them.
    const json &triangles = primitives[0];
    const json &compressed = triangles["extensions"]["KHR_draco_mesh_compression"];
    const json &stream = doc["bufferViews"][compressed["bufferView"].get<int>()];
    draco::DecoderBuffer buffer;
    // The view's offset counts from the start of the binary chunk's data.
    buffer.Init(reinterpret_cast<const char *>(glb.bin.data()) + stream["byteOffset"].get<std::size_t>(),
                stream["byteLength"].get<std::size_t>());
    auto decoded = draco::Decoder().DecodeMeshFromBuffer(&buffer);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(3 * decoded.value()->num_faces(), doc["accessors"][triangles["indices"].get<int>()]["count"].get<unsigned>());
    // The extension's number is the attribute's unique id in the stream, not its place in the
    // list.
    EXPECT_NE(decoded.value()->GetAttributeByUniqueId(compressed["attributes"]["_FACEDESCRIPTOR"].get<unsigned>()), nullptr);
    EXPECT_VALID(bytes, "onepart");
}

TEST(GltfFile, NodesComeChildrenFirstWithOneMeshPerSolid)
{
    const auto brep = kitBox(4, 2, 1);
    const auto twin = Brep::create(*brep); // equal geometry, another solid
    // A and B share a solid and C has an equal one of its own, so the test tells identity from
    // equality: two meshes are expected and not one or three.
    const auto tree = rootOf({node("A", brep, d3test::at(5, 0, 0)), node("B", brep), node("C", twin)});
    const json doc = readGlb(toGltf(*tree, {})).document;
    const json &nodes = doc["nodes"];
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0]["name"], "A");
    EXPECT_EQ(nodes[1]["name"], "B");
    EXPECT_EQ(nodes[2]["name"], "C");
    // The root: no name, no solid, the identity: nothing but its children.
    EXPECT_EQ(nodes[3], json::parse(R"({"children":[0,1,2]})"));
    EXPECT_EQ(nodes[4]["children"], json::array({3}));
    EXPECT_EQ(doc["scenes"], json::parse(R"([{"nodes":[4]}])"));
    EXPECT_EQ(doc["meshes"].size(), 2u);
    EXPECT_EQ(nodes[0]["mesh"], nodes[1]["mesh"]);
    EXPECT_NE(nodes[0]["mesh"], nodes[2]["mesh"]);
    // A's placement times the dequantisation: the translation added to the mesh's offset.
    const Matrix<double, 4, 4> q = encodeDracoMesh(*brep).dequantization;
    Matrix<double, 4, 4> expected = q;
    // A shift multiplied from the left changes just the last column: 5 is added to the x offset
    // and the scales stay. The shift is not scaled by the quantisation step, as it would be in the
    // other order.
    expected(0, 3) += 5;
    EXPECT_EQ(nodes[0]["matrix"], expected.entries);
    EXPECT_EQ(nodes[1]["matrix"], q.entries);
    // The dequantisation undone.
    const Matrix<double, 4, 4> one = inverse(q) * q;
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(one(r, c), r == c ? 1.0 : 0.0, 1e-12);
        }
    }
}

TEST(GltfFile, MaterialsFollowTheAssignments)
{
    const auto x = kitBox(1, 1, 1);
    const auto y = kitBox(2, 1, 1);
    const auto tree = rootOf({node("X", x), node("Y", y)});
    GltfMaterial red;
    red.baseColorFactor = {1, 0, 0, 1};
    red.metallicFactor = 0.45;
    GltfMaterial seven = red;
    // Neither Mask nor Blend, so alphaModeText falls to its default, OPAQUE.
    seven.alphaMode = static_cast<GltfAlphaMode>(7);
    seven.alphaCutoff = 0.25;
    GltfMaterial blend = red;
    blend.alphaMode = GltfAlphaMode::Blend;
    struct Case
    {
        const char *name;
        std::vector<GltfMaterialAssignment> assignments;
        std::vector<std::string> modes; // of the materials
        // Indices into the materials array, where 0 is the default and assignment i is i + 1.
        int materialOfX;
        int materialOfY;
    };
    // In the last case X is named by no entry and takes the one without a solid, material 2. Y
    // fits entries 1, 2 and 3 and gets the first. In the second case Y fits nothing and gets the
    // default.
    const std::vector<Case> cases{
        {"none", {}, {"OPAQUE"}, 0, 0},
        {"X only", {{x, red}}, {"OPAQUE", "OPAQUE"}, 1, 0},
        {"two for all", {{nullptr, blend}, {nullptr, seven}}, {"OPAQUE", "BLEND", "OPAQUE"}, 1, 1},
        {"first match wins", {{y, seven}, {nullptr, blend}, {y, red}}, {"OPAQUE", "OPAQUE", "BLEND", "OPAQUE"}, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const json doc = readGlb(toGltf(*tree, c.assignments)).document;
        ASSERT_EQ(doc["materials"].size(), c.modes.size());
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            EXPECT_EQ(doc["materials"][i]["alphaMode"], c.modes[i]);
            EXPECT_EQ(doc["materials"][i].size(), 4u); // every value written for every mode
        }
        for (std::size_t i = 1; i < c.modes.size(); ++i) {
            EXPECT_EQ(doc["materials"][i], gltfMaterialToJson(c.assignments[i - 1].material));
        }
        // X and Y are the first two leaves and so nodes 0 and 1. Primitive 0 is the triangles, 1
        // the edges.
        const auto primitivesOf = [&](int n) { return doc["meshes"][doc["nodes"][n]["mesh"].get<int>()]["primitives"]; };
        EXPECT_EQ(primitivesOf(0)[0]["material"], c.materialOfX);
        EXPECT_EQ(primitivesOf(1)[0]["material"], c.materialOfY);
        EXPECT_EQ(primitivesOf(0)[1]["material"], 0);
        EXPECT_EQ(primitivesOf(1)[1]["material"], 0);
    }
    EXPECT_EQ(gltfMaterialToJson(seven)["alphaCutoff"], 0.25);
    EXPECT_EQ(gltfMaterialToJson(red)["pbrMetallicRoughness"],
              json::parse(R"({"baseColorFactor":[1.0,0.0,0.0,1.0],"metallicFactor":0.45,"roughnessFactor":1.0})"));
}

TEST(GltfFile, TheJsonChunkIsPaddedWithSpaces)
{
    // A name long enough to bring the text to 1001 bytes.
    std::size_t base = readGlb(toGltf(*node("n"), {})).document.dump().size();
    // base already counts the one letter of the name, hence the + 1 below. It has to lie under
    // 1001, or the subtraction would wrap.
    ASSERT_LT(base, 1001u);
    const std::vector<std::uint8_t> bytes = toGltf(*node(std::string(1001 - base + 1, 'n')), {});
    const Glb glb = readGlb(bytes);
    EXPECT_EQ(glb.document.dump().size(), 1001u);
    // 1001 is one above a multiple of 4, so three spaces are needed, the largest padding there is.
    EXPECT_EQ(glb.jsonChunkLength, 1004u);
    EXPECT_EQ(glb.jsonText.substr(1001), "   ");
    EXPECT_FALSE(glb.hasBinChunk);
    // No solid means no binary chunk: just the two headers and the JSON.
    EXPECT_EQ(bytes.size(), 20u + 1004u);
}

TEST(GltfMeshes, EdgeChainsGiveTheirSegmentsAndSizes)
{
    PolyBrep mesh = meshtest::flatGrid(3, 3, 1.0);
    // As many polylines as the box has edges. The ones not filled in stay empty and have to show
    // up as sizes of 0.
    mesh.polyEdges.resize(12);
    mesh.polyEdges[0].polyVertexDescriptors = {6, 7};
    mesh.polyEdges[2].polyVertexDescriptors = {0, 1, 2, 5}; // a chain of four
    mesh.polyEdges[3].polyVertexDescriptors = {4};          // one vertex, no segment
    const auto brep = meshtest::boxHolding(mesh);
    const GltfMeshes meshes = writeGltfMeshes({brep}, {{nullptr, 0}});
    const json &doc = meshes.document;
    const json &edges = doc["meshes"][0]["primitives"][1];
    std::vector<std::uint64_t> sizes(12, 0);
    // A chain of n vertices has 2 * (n - 1) indices: 2 for the pair, 6 for the chain of four.
    sizes[0] = 2;
    sizes[2] = 6;
    EXPECT_EQ(edges["extras"]["edgeDescriptorSizes"], sizes);
    const json &positions = doc["accessors"][edges["attributes"]["POSITION"].get<int>()];
    // 2 + 4 + 1 positions: the lone vertex is stored too, although no segment uses it.
    EXPECT_EQ(positions["count"], 7);
    EXPECT_EQ(positions["min"], json::parse("[0,0,0]"));
    // The grid is flat, so z stays at 0 while x and y fill the whole 16-bit range.
    EXPECT_EQ(positions["max"], json::parse("[65535,65535,0]"));
    EXPECT_FALSE(positions.contains("normalized"));
    const json &indices = doc["accessors"][edges["indices"].get<int>()];
    EXPECT_EQ(indices["componentType"], 5121);
    EXPECT_EQ(indices["max"], json::array({6}));
    const json &view = doc["bufferViews"][indices["bufferView"].get<int>()];
    EXPECT_EQ(view["byteLength"], 8);
    const auto at = view["byteOffset"].get<std::size_t>();
    // The first chain takes positions 0 and 1, so the second starts at 2; its inner vertices 3 and
    // 4 stand twice, as end and as start.
    EXPECT_EQ(std::vector<std::uint8_t>(meshes.buffer.begin() + static_cast<std::ptrdiff_t>(at),
                                        meshes.buffer.begin() + static_cast<std::ptrdiff_t>(at + 8)),
              (std::vector<std::uint8_t>{0, 1, 2, 3, 3, 4, 4, 5}));
    const json &positionView = doc["bufferViews"][positions["bufferView"].get<int>()];
    EXPECT_EQ(positionView["byteStride"], 8);
    EXPECT_EQ(positionView["byteLength"], 56);
    EXPECT_FALSE(positionView.contains("target"));
}

TEST(GltfMeshes, IndexWidthsFollowTheLargestIndex)
{
    // Edge indices by their largest value; the largest of each width is never an index.
    for (const auto &[largest, type, width] : {std::tuple{254u, 5121, 1u}, std::tuple{255u, 5123, 2u},
                                               std::tuple{65534u, 5123, 2u}, std::tuple{65535u, 5125, 4u}}) {
        SCOPED_TRACE(largest);
        // The buffer and the counters start in mid-document, to show that the function appends: 3
        // accessors, 5 views and 4 bytes are taken to exist already.
        std::vector<std::uint8_t> buffer{1, 2, 3, 4};
        json document;
        GltfCounters counters{3, 5, 4};
        writeGltfIndexAccessor({0, 1, 2, 3, 4}, largest, buffer, document, counters);
        EXPECT_EQ(document["accessors"][0],
                  json({{"bufferView", 5}, {"componentType", type}, {"count", 5}, {"max", json::array({largest})},
                        {"min", json::array({0})}, {"type", "SCALAR"}}));
        EXPECT_EQ(document["bufferViews"][0], json({{"buffer", 0}, {"byteLength", 5 * width}, {"byteOffset", 4}}));
        // Five indices take 5, 10 or 20 bytes, padded to 8, 12 and 20; the view itself tells the
        // length without padding.
        EXPECT_EQ(buffer.size(), 4 + (5 * width + 3) / 4 * 4);
        EXPECT_EQ(counters.accessorCount, 4);
        EXPECT_EQ(counters.bufferViewCount, 6);
        EXPECT_EQ(counters.byteOffset, buffer.size());
        if (width == 1) {
            EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 0, 0}));
        }
    }
    // Triangle indices by the compressed mesh's point count.
    for (const auto &[w, h, type] : {std::tuple{15u, 17u, 5121}, std::tuple{16u, 16u, 5123},
                                     std::tuple{255u, 257u, 5123}, std::tuple{256u, 256u, 5125}}) {
        // The grids have 255, 256, 65535 and 65536 points, each pair lying on the two sides of a
        // change of width.
        SCOPED_TRACE(w * h);
        const auto brep = meshtest::boxHolding(meshtest::flatGrid(w, h, 1.0));
        // Holds the case to its purpose: if the encoder merged or split points, another width
        // could be tested.
        ASSERT_EQ(encodeDracoMesh(*brep).pointCount, w * h);
        const json doc = writeGltfMeshes({brep}, {{nullptr, 0}}).document;
        const json &triangles = doc["meshes"][0]["primitives"][0];
        EXPECT_EQ(doc["accessors"][triangles["indices"].get<int>()]["componentType"], type);
        EXPECT_EQ(doc["accessors"][triangles["indices"].get<int>()]["max"], json::array({w * h - 1}));
    }
}

TEST(GltfMeshes, BufferViewsStartOnFourByteBounds)
{
    std::vector<std::shared_ptr<const Brep>> breps{kitBox(3, 2, 1), d3test::brepOf(brepkit::makeCylinder({}, 2, 5)),
                                                   meshtest::boxHolding(meshtest::gridCube(3, 1.0))};
    const GltfMeshes meshes = writeGltfMeshes(breps, {{nullptr, 0}});
    const json &views = meshes.document["bufferViews"];
    // Three views for each of the three solids: the draco stream, the edge positions and the edge
    // indices.
    ASSERT_EQ(views.size(), 9u);
    std::uint64_t next = 0;
    bool unevenStream = false;
    for (const json &view : views) {
        const auto offset = view["byteOffset"].get<std::uint64_t>();
        const auto length = view["byteLength"].get<std::uint64_t>();
        EXPECT_EQ(offset, next);
        // The end of this view rounded up to 4 is where the next has to start, so gaps and
        // overlaps both fail.
        next = (offset + length + 3) / 4 * 4;
        for (std::uint64_t at = offset + length; at < next; ++at) {
            EXPECT_EQ(meshes.buffer[at], 0) << "padding at " << at;
        }
        // Views with a stride are multiples of 8 and prove nothing. At least one other must have a
        // length off the 4-byte grid, or the padding would go untested.
        unevenStream = unevenStream || (!view.contains("byteStride") && length % 4 != 0);
    }
    EXPECT_TRUE(unevenStream) << "no view here needs padding";
    EXPECT_EQ(next, meshes.buffer.size());
    EXPECT_EQ(meshes.document["buffers"], json::array({{{"byteLength", next}}}));
    // Seven per solid: the triangle indices, four attributes, the edge positions and the edge
    // indices.
    EXPECT_EQ(meshes.document["accessors"].size(), 21u);
}

TEST(GltfFile, PartsThatWouldBeEmptyAreLeftOut)
{
    ZORV_REQUIRE(validatorMissing());
    PolyBrep edgesOnly = meshtest::gridCube(2, 1.0);
    // The triangles go together with their face table, so that the mesh stays consistent and the
    // writer does not refuse it.
    edgesOnly.polyTriangles.clear();
    edgesOnly.polyTriangleDescriptorToFaceDescriptor.clear();
    edgesOnly.buildFaceTriangleLists(6);
    PolyBrep pointOnly;
    pointOnly.polyVertices = {{{1, 2, 3}}};
    // One polyline with the single vertex 0: it gives a position but no segment, so the solid
    // counts as having nothing to draw.
    pointOnly.polyEdges = {{{0}}};
    pointOnly.updateBoundingBox();
    struct Case
    {
        const char *name;
        std::shared_ptr<Assembly> tree;
        std::vector<std::size_t> primitives; // per mesh
        double scale;
    };
    // The scales follow from the boxes: no size gives 1, and the flat grid of 3 x 2 vertices is 2
    // long, which gives 0.5.
    const std::vector<Case> cases{
        {"no solid", rootOf({node("a"), node("b")}, "root"), {}, 1.0},
        {"no edge segments", node("flat", meshtest::boxHolding(meshtest::flatGrid(3, 2, 1.0))), {1}, 0.5},
        {"no triangles", node("edges", meshtest::boxHolding(edgesOnly)), {1}, 1.0},
        {"neither", rootOf({node("empty", meshtest::boxHolding(PolyBrep{})), node("point", meshtest::boxHolding(pointOnly))}),
         {}, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = toGltf(*c.tree, {});
        const Glb glb = readGlb(bytes);
        const json &doc = glb.document;
        EXPECT_EQ(doc.contains("meshes"), !c.primitives.empty());
        EXPECT_EQ(doc.contains("accessors"), !c.primitives.empty());
        EXPECT_EQ(doc.contains("bufferViews"), !c.primitives.empty());
        EXPECT_EQ(doc.contains("buffers"), !c.primitives.empty());
        EXPECT_EQ(glb.hasBinChunk, !c.primitives.empty());
        for (std::size_t m = 0; m < c.primitives.size(); ++m) {
            EXPECT_EQ(doc["meshes"][m]["primitives"].size(), c.primitives[m]);
        }
        std::size_t withMesh = 0;
        for (const json &n : doc["nodes"]) {
            withMesh += n.contains("mesh") ? 1 : 0;
            // A missing matrix reads as null here and passes; an identity written out would fail.
            EXPECT_NE(n.value("matrix", json()), identityEntries());
        }
        EXPECT_EQ(withMesh, c.primitives.size());
        EXPECT_EQ(doc["nodes"].back()["scale"], json::array({c.scale, c.scale, c.scale}));
        EXPECT_VALID(bytes, "empty");
    }
}

TEST(GltfFile, FailuresAreRaised)
{
    // Triangles that quantise to two equal corners: draco refuses them all.
    PolyBrep degenerate = meshtest::flatGrid(2, 2, 1.0);
    // Both triangles name one vertex twice, so neither has an area.
    degenerate.polyTriangles[0].polyVertexDescriptorTriangle = {0, 0, 1};
    degenerate.polyTriangles[1].polyVertexDescriptorTriangle = {3, 3, 2};
    // The file must not be written: getting past toGltf is the failure. The text is searched for
    // the encoder's reason alone, so the words around it may differ.
    try {
        (void)toGltf(*node("bad", meshtest::boxHolding(degenerate)), {});
        ADD_FAILURE() << "written";
    } catch (const VNexception &error) {
        EXPECT_NE(error.what().find("All triangles are degenerate"), std::string::npos) << error.what();
    }
    // More polylines than the solid has edges, a triangle beyond the vertices.
    PolyBrep tooManyEdges = meshtest::flatGrid(2, 2, 1.0);
    // One more than the 12 edges of the box.
    tooManyEdges.polyEdges.resize(13);
    PolyBrep outside = meshtest::flatGrid(2, 2, 1.0);
    // The grid has the vertices 0 to 3, so 4 is the first number outside.
    outside.polyTriangles[1].polyVertexDescriptorTriangle[1] = 4;
    for (const PolyBrep &mesh : {tooManyEdges, outside}) {
        try {
            (void)toGltf(*node("bad", meshtest::boxHolding(mesh)), {});
            ADD_FAILURE() << "written";
        } catch (const VNexception &error) {
            EXPECT_EQ(error.what(), "PolyBrep invalid");
        }
    }
    // A name that is not UTF-8 (raw CP1251 bytes): the JSON library's own words.
    try {
        (void)toGltf(*node("\xc2\xe8\xed\xf2 M3"), {});
        ADD_FAILURE() << "written";
    } catch (const VNexception &error) {
        // Just part of the text is compared, since the library's full message also tells the byte
        // and its place.
        EXPECT_NE(error.what().find("invalid UTF-8 byte"), std::string::npos) << error.what();
    }
}


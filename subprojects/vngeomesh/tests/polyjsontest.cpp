// three.js JSON text of solids: a worked example byte for byte, the real number texts,
// packed face colours (channels kept within 0 .. 1), the edge pairs, an empty mesh, and
// coordinates that are not finite refused. Texts of kit solids parse as JSON.

#include "d3support.hpp"
#include "meshfixtures.hpp"

#include "vngeomesh/export/polyjson.hpp"

#include "testmodels.hpp"
#include "vnstd/vnexception.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

// The line of the text that holds the member.
std::string memberLine(const std::string &text, const std::string &member)
{
    const auto at = text.find("\n\"" + member + "\": ");
    if (at == std::string::npos) {
        return {};
    }
    const auto end = text.find('\n', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The solid of one face (a cone's lateral face) holding the mesh.
std::shared_ptr<Brep> oneFaceHolding(PolyBrep mesh)
{
    const auto lamp = d3test::onlyBrep(brepkit::testmodels::openShell());
    return meshtest::holding(lamp->topology().kitBrep(), std::move(mesh));
}

} // namespace

TEST(PolyJson, WorkedExampleByteForByte)
{
    PolyBrep mesh;
    mesh.polyVertices = {{{0, 0, 0}}, {{12.5, 0, 0}}, {{0, 7.125, -0.001}}};
    mesh.polyNormals = {{{0, 0, 1}}};
    mesh.polyTriangles = {{{0, 1, 2}, {0, 0, 0}}};
    mesh.polyTriangleDescriptorToFaceDescriptor = {FaceDescriptor(0)};
    mesh.buildFaceTriangleLists(1);
    mesh.polyEdges = {{{0, 1}}, {{1, 2, 0}}};
    mesh.updateBoundingBox();
    const auto brep = oneFaceHolding(mesh);
    ASSERT_EQ(brep->faceCount(), 1u);
    brep->setFaceColor(FaceDescriptor(0), {1.0, 0.5, 0.0});
    EXPECT_EQ(toPolyJson(*brep), "{\n"
                                 "\"metadata\": { \"formatVersion\" : 3 },\n"
                                 "\"materials\": [],\n"
                                 "\"vertices\": [0.0,0.0,0.0,12.5,0.0,0.0,0.0,7.13,0.0],\n"
                                 "\"faces\": [96,0,1,2,0,0,0,0],\n"
                                 "\"colors\": [16744192],\n"
                                 "\"edges\": [0,1,1,2,2,0],\n"
                                 "\"normals\": [0.0,0.0,1.0],\n"
                                 "\"uvs\": []\n"
                                 "}");
    EXPECT_EQ(facesText(mesh), "[96,0,1,2,0,0,0,0]");
    EXPECT_EQ(edgesText(mesh), "[0,1,1,2,2,0]");
    EXPECT_EQ(tripleText(1, -2.5, 0), "1.0,-2.5,0.0,");
}

TEST(PolyJson, RealTexts)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::string>> table{
        {0.0, "0.0"},        {-0.0, "0.0"},        {1.0, "1.0"},           {-2.5, "-2.5"},
        {1.05, "1.05"},      {0.125, "0.13"},      {1.999, "2.0"},         {-1.999, "-2.0"},
        {-0.004, "0.0"},     {-0.016, "-0.02"},    {123456.789, "123456.79"}, {1e20, "100000000000000000000.0"},
        {1e-5, "0.0"},       {-inf, "-inf"},       {inf, "inf"},          {0.995, "1.0"},
        {9.5, "9.5"},        {0.07, "0.07"},       {-std::nan(""), "-nan"}, {std::nan(""), "nan"},
    };
    for (const auto &[value, text] : table) {
        EXPECT_EQ(formatReal(value), text) << value;
    }
    std::string trimmed = "[1, ,";
    trimTrailingSeparators(trimmed);
    EXPECT_EQ(trimmed, "[1");
    std::string bracket = "[";
    trimTrailingSeparators(bracket);
    EXPECT_EQ(bracket, "[");
}

TEST(PolyJson, FaceColoursArePackedWithinTheirChannels)
{
    const auto brep = meshtest::boxHolding(PolyBrep{});
    const std::vector<Vector<double, 3>> colors{{1, 1, 1}, {1, 0.5, 0}, {0, 1.2, 0}, {-0.5, 0, 2}, {std::nan(""), 0, 0}};
    for (std::size_t f = 0; f < colors.size(); ++f) {
        brep->setFaceColor(FaceDescriptor(static_cast<unsigned>(f)), colors[f]);
    }
    // Face 5 keeps the default grey. An empty mesh still has a colour per face.
    const std::string text = toPolyJson(*brep);
    EXPECT_EQ(memberLine(text, "colors"), "\"colors\": [16777215,16744192,65280,255,0,10066329],");
    for (const char *member : {"vertices", "faces", "edges"}) {
        EXPECT_EQ(memberLine(text, member), "\"" + std::string(member) + "\": [],");
    }
    EXPECT_EQ(memberLine(text, "normals"), "\"normals\": [],");
}

TEST(PolyJson, EdgesArePairsOfEverySegment)
{
    PolyBrep mesh;
    mesh.polyVertices.resize(4);
    mesh.polyEdges = {{{3}}, {}, {{0, 1, 2, 0}}, {{2, 3}}};
    EXPECT_EQ(edgesText(mesh), "[0,1,1,2,2,0,2,3]");
    mesh.polyEdges = {{{3}}};
    EXPECT_EQ(edgesText(mesh), "[]");
}

TEST(PolyJson, CoordinatesThatAreNotFiniteAreRefused)
{
    PolyBrep mesh = meshtest::gridCube(1, 1.0);
    mesh.polyVertices[5].point[1] = std::nan("");
    try {
        (void)toPolyJson(*meshtest::boxHolding(mesh));
        ADD_FAILURE() << "written";
    } catch (const VNexception &error) {
        EXPECT_EQ(error.what(), "toPolyJson: the vertex 5 has a coordinate that is not finite");
    }
    mesh = meshtest::gridCube(1, 1.0);
    mesh.polyNormals[2].normal[0] = -std::numeric_limits<double>::infinity();
    try {
        (void)toPolyJson(*meshtest::boxHolding(mesh));
        ADD_FAILURE() << "written";
    } catch (const VNexception &error) {
        EXPECT_EQ(error.what(), "toPolyJson: the normal 2 has a coordinate that is not finite");
    }
}

TEST(PolyJson, TextsOfSolidsAreJson)
{
    for (const auto &brep : {d3test::brepOf(brepkit::makeCylinder({}, 2, 5)),
                             d3test::onlyBrep(brepkit::testmodels::bentBracket())}) {
        ASSERT_TRUE(brep);
        const PolyBrep &mesh = brep->polyBrep();
        const std::string text = toPolyJson(*brep);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
        const auto json = nlohmann::json::parse(text);
        EXPECT_EQ(json["vertices"].size(), 3 * mesh.polyVertices.size());
        EXPECT_EQ(json["faces"].size(), 8 * mesh.polyTriangles.size());
        EXPECT_EQ(json["colors"].size(), brep->faceCount());
        EXPECT_EQ(json["normals"].size(), 3 * mesh.polyNormals.size());
        EXPECT_EQ(json["edges"].size() % 2, 0u);
    }
}

// Document files: the bytes as an independent reader sees them (docfiledecoder.py), graph
// values through a save and a load, old stored versions written here from their layouts,
// the load statuses of broken files, and the migrations of old graph structures.

#include "documentfilefixtures.hpp"

#include <graph/documentarchive.hpp>
#include <graph/documentfile.hpp>

#include <cam/twodimrep.hpp>
#include <d2/pathbuilders.hpp>
#include <d3/extrusion.hpp>

#include <testsupport.hpp>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace docfiletest;
using zorv::DocumentFileLoadStatus;
using zorv::DocumentGraph;
using zorv::GraphNode;
using zorv::cam::WorkStepType;

// The decoder's view of a document file.
QJsonObject decoded(const std::string &bytes)
{
    const std::string dir = zorvtest::makeTempDir("docfile");
    const std::string path = dir + "/document.zorv";
    std::ofstream(path, std::ios::binary) << bytes;
    const auto run = zorvtest::runPythonChecker(DOCFILE_DECODER_SCRIPT, path);
    EXPECT_EQ(run.status, 0) << run.output;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object();
}

std::vector<std::string> versionNames(const QJsonObject &decoded)
{
    std::vector<std::string> names;
    for (const auto &entry : decoded.value("versions").toArray()) {
        names.push_back(entry.toArray().at(0).toString().toStdString());
    }
    return names;
}

// ---- bytes

TEST(DocumentFileBytes, TheEmptyGraphByteForByte)
{
    ZORV_REQUIRE_PYTHON("gzip");
    const std::string bytes = fileOf(DocumentGraph());
    const QJsonObject file = decoded(bytes);
    EXPECT_TRUE(file.value("signature").toBool());
    EXPECT_EQ(file.value("gzipHeader").toString(), "1f8b08000000000000ff");
    EXPECT_TRUE(file.value("trailerMatches").toBool());
    // Endianness; file header 1 with its empty bitmap (version 0, 0 x 0, no pixels); the
    // graph (version 0, V = E = 0); graph data 3 with the JSON text of an empty object and
    // structure version 2.
    const std::string expected = "01"
                                 "01000000"
                                 "00000000"
                                 "00000000"
                                 "00000000"
                                 "0000000000000000"
                                 "00000000"
                                 "00000000"
                                 "00000000"
                                 "03000000"
                                 "0400000000000000"
                                 "7b0a7d0a"
                                 "02000000";
    EXPECT_EQ(file.value("archive").toString().toStdString(), expected);
    EXPECT_EQ(fileOf(DocumentGraph()), bytes) << "saved twice";
}

TEST(DocumentFileBytes, ClassVersionsOnceSharedObjectsOnceThenTheirIds)
{
    ZORV_REQUIRE_PYTHON("gzip");
    const DocumentGraph graph = plainGraph();
    const std::string bytes = fileOf(graph);
    EXPECT_EQ(fileOf(graph), bytes) << "saved twice";
    const QJsonObject file = decoded(bytes);
    ASSERT_FALSE(file.contains("unsupported")) << file.value("unsupported").toString().toStdString();
    EXPECT_EQ(file.value("rest").toInt(-1), 0) << "the decoder read every byte";

    // Every type's class version once, at its first value.
    const auto names = versionNames(file);
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    for (const char *type : {"GraphNode", "GraphNodeContent", "WorkStep", "WorkStepSpecificContent<sheetCutting>",
                             "ReplyStateIndicatorMap", "Indicators<sheetBending>", "ArcData", "IndividualSource",
                             "CameraOrientation", "Point<double,3>", "Vector<double,3>", "BendDieChoice"}) {
        EXPECT_TRUE(distinct.contains(type)) << type;
    }
    const auto versionOf = [&](const std::string &name) {
        for (const auto &entry : file.value("versions").toArray()) {
            if (entry.toArray().at(0).toString().toStdString() == name) {
                return entry.toArray().at(1).toInt();
            }
        }
        return -1;
    };
    EXPECT_EQ(versionOf("GraphNodeContent"), 9);
    EXPECT_EQ(versionOf("WorkStep"), 3);
    EXPECT_EQ(versionOf("ReplyStateIndicatorMap"), 11);
    EXPECT_EQ(versionOf("Indicators<sheetBending>"), 5);
    EXPECT_EQ(versionOf("BendDieChoice"), 2);

    // The nodes of one article share their attributes: the first writes the record, the
    // other only its id; the node on two vertices is written once.
    const QJsonArray vertices = file.value("graph").toObject().value("vertices").toArray();
    ASSERT_EQ(vertices.size(), 8);
    const auto article = [&](int v) { return vertices.at(v).toObject().value("record").toObject().value("articleAttributes").toObject(); };
    EXPECT_TRUE(article(0).value("first").toBool());
    EXPECT_FALSE(article(1).value("first").toBool());
    EXPECT_EQ(article(0).value("id"), article(1).value("id"));
    EXPECT_FALSE(vertices.at(3).toObject().value("first").toBool());
    EXPECT_EQ(vertices.at(3).toObject().value("id"), vertices.at(2).toObject().value("id"));

    const QJsonObject first = vertices.at(0).toObject().value("record").toObject();
    EXPECT_EQ(first.value("import").toInt(), 4);
    EXPECT_EQ(first.value("userData").toObject().value("value").toObject().value("name").toString(), "Zürich ✓");
    // The indicators of the second state: the bending entry with two of its five set.
    const QJsonObject bending =
        first.value("replyStateIndicators").toArray().at(1).toObject();
    ASSERT_TRUE(bending.contains("sheetBending"));
    const QJsonArray set = bending.value("sheetBending").toArray();
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(set.at(0).toObject().value("code").toInt(), 3);
    EXPECT_EQ(set.at(1).toObject().value("faces").toArray(), (QJsonArray{3, 7}));
    // A camera's centre is a point, its direction and up vectors.
    const QJsonObject joining = vertices.at(2).toObject().value("record").toObject().value("specific").toObject();
    const QJsonObject camera = joining.value("joiningSteps").toArray().at(0).toObject().value("camera").toObject();
    EXPECT_EQ(camera.value("center").toArray(), (QJsonArray{1, 2, 3}));
    EXPECT_TRUE(joining.value("joiningSteps").toArray().at(1).toObject().value("camera").isNull());
}

// ---- graph values through a save and a load

// The graph read back from the records of its file (no consistency test: the fixtures are
// not all graphs a handler builds).
DocumentGraph throughRecords(const DocumentGraph &graph)
{
    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive out(stream);
        out(graph);
    }
    const vngeo::StoredBytesBound bound(stream);
    zorv::BoundedPortableBinaryInputArchive in(stream);
    DocumentGraph read;
    in(read);
    return read;
}

std::shared_ptr<const vngeo::d3::Assembly> plate(double thickness)
{
    const vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, 10, 5), {}};
    return vngeo::d3::assemblyFromIop(region, "plate", thickness);
}

// Assemblies shared by a node and by the arcs, and a representation of two steps.
DocumentGraph sharingGraph()
{
    DocumentGraph g = plainGraph();
    const auto shared = plate(2);
    auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
    rep->innerOuterPolygons = {{vngeo::d2::createRectangle(0, 0, 4, 3), {}}};
    const std::shared_ptr<const zorv::cam::TwoDimRepresentation> sharedRep = rep;
    for (const vngraph::Vertex v : {0, 1}) {
        auto n = GraphNode::createDerived(g.node(v));
        n->workStep().inputAssembly = shared;
        n->workStep().assembly = plate(1 + static_cast<double>(v));
        n->workStep().twoDimRep = sharedRep;
        g.setNode(v, std::move(n));
    }
    g.addArc(4, 5, zorv::ArcData{{{shared}, {plate(3)}}});
    g.addArc(5, 6, zorv::ArcData{{{shared}}});
    return g;
}

// Each work-step type with its initial data and contents.
DocumentGraph everyType()
{
    DocumentGraph g;
    for (std::size_t t = 0; t < zorv::cam::workStepTypeCount; ++t) {
        auto n = node(static_cast<WorkStepType>(t));
        n->setProcessType(static_cast<zorv::ProcessType>(t));
        g.addVertex(std::move(n));
    }
    auto tubeCut = GraphNode::createDerived(g.node(4));
    vngeo::d2::Layered layered;
    layered.layers = {{"black", 0}, {"cyan", 2}};
    layered.layeredPaths = {{0, vngeo::d2::Path{vngeo::d2::Segment({0, 0}, {5, 0})}}};
    layered.layerToLayeredPathDescriptors = {{0}, {}};
    tubeCut->workStep().data = zorv::cam::WorkStepDataContent<WorkStepType::tubeCutting>{
        250, zorv::cam::CircularShape{16}, layered};
    g.setNode(4, std::move(tubeCut));
    return g;
}

DocumentGraph withStructure(DocumentGraph g, std::uint32_t structure)
{
    g.graphData().setStructureVersion(structure);
    return g;
}

TEST(DocumentFileRoundTrip, GraphValuesComeBackAsTheyWereWritten)
{
    struct Row
    {
        const char *name;
        DocumentGraph graph;
    };
    const Row rows[] = {
        {"empty", DocumentGraph()},
        {"every content field", plainGraph()},
        {"shared assemblies and representations", sharingGraph()},
        {"every work-step type", everyType()},
        {"structure version 0", withStructure(plainGraph(), 0)},
        {"structure version 1", withStructure(plainGraph(), 1)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DocumentGraph read = throughRecords(row.graph);
        ASSERT_EQ(read.vertexCount(), row.graph.vertexCount());
        ASSERT_EQ(read.arcCount(), row.graph.arcCount());
        // Saved again, the graph read gives the same bytes: every field, the orders of
        // vertices and arcs and the sharing of objects came back.
        EXPECT_EQ(fileOf(read), fileOf(row.graph));
        EXPECT_EQ(read.graphData(), row.graph.graphData());
        for (const vngraph::Vertex v : read.vertices()) {
            EXPECT_NE(read.node(v).nodeId(), row.graph.node(v).nodeId()) << v;
            EXPECT_NE(read.node(v).rootId(), row.graph.node(v).rootId()) << v;
            EXPECT_EQ(read.node(v).userData(), row.graph.node(v).userData()) << v;
        }
    }

    const DocumentGraph plain = throughRecords(plainGraph());
    EXPECT_EQ(plain[2], plain[3]) << "one node on two vertices";
    EXPECT_EQ(plain.node(0).articleAttributes(), plain.node(1).articleAttributes());
    const zorv::UserData user = plain.node(0).userData();
    EXPECT_EQ(user.value("name").toString(), QStringLiteral("Zürich ✓"));
    EXPECT_EQ(user.value("big").toLongLong(), 9007199254740992);
    EXPECT_TRUE(user.value("list").toList().at(1).toMap().value("a").isNull());
    const auto &steps = std::get<zorv::WorkStepSpecificContent<WorkStepType::joining>>(plain.node(2).workStepSpecificData());
    ASSERT_TRUE(steps.joiningSteps[0].cameraOrientation);
    EXPECT_EQ(steps.joiningSteps[0].cameraOrientation->at(9), -1) << "side = direction x up";

    const DocumentGraph sharing = throughRecords(sharingGraph());
    EXPECT_EQ(sharing.node(0).workStep().twoDimRep, sharing.node(1).workStep().twoDimRep);
    EXPECT_EQ(sharing.node(0).workStep().inputAssembly, sharing.node(1).workStep().inputAssembly);
    const auto arcs = sharing.arcs();
    std::vector<const zorv::ArcData *> data;
    for (const auto &a : arcs) {
        data.push_back(&sharing[a]);
    }
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[2]->individualSources[0].assembly, data[3]->individualSources[0].assembly);
    EXPECT_EQ(data[2]->individualSources[0].assembly, sharing.node(0).workStep().inputAssembly);
    EXPECT_NE(data[2]->individualSources[1].assembly, data[2]->individualSources[0].assembly);
}

TEST(DocumentFileRoundTrip, AConsistentGraphLoadsWithNewIdentifiers)
{
    DocumentGraph graph;
    auto sheet = node(WorkStepType::sheet);
    auto cut = node(WorkStepType::sheetCutting);
    cut->setImportGraphNodeAttributes(zorv::ImportGraphNodeAttributes{3});
    graph.addVertex(sheet);
    graph.addVertex(cut);
    graph.addArc(0, 1, {});
    graph.graphData() = zorv::GraphData(richUserData());
    ASSERT_TRUE(graph.isConsistent());
    const auto result = zorv::loadDocumentFile(fileOf(graph));
    EXPECT_TRUE(result.signatureFound);
    ASSERT_EQ(result.status, DocumentFileLoadStatus::success);
    ASSERT_TRUE(result.graph && result.header);
    EXPECT_EQ(fileOf(*result.graph), fileOf(graph));
    EXPECT_TRUE(result.header->bitmap == vngeo::Bitmap());
    EXPECT_EQ(result.graph->node(1).importGraphNodeAttributes()->multiplicity, 3);
    EXPECT_NE(result.graph->node(0).nodeId(), sheet->nodeId());
    EXPECT_NE(result.graph->node(1).rootId(), cut->rootId());
}

} // namespace

// Document files: the bytes as an independent reader sees them (docfiledecoder.py), graph
// values through a save and a load, old stored versions written here from their layouts,
// the load statuses of broken files, and the migrations of old graph structures.

#include "documentfilefixtures.hpp"

#include "graph/documentarchive.hpp"
#include "zorvbase/graph/documentfile.hpp"

#include "cam/partrepresentation.hpp"
#include "d2/pathbuilders.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "testsupport.hpp"
#include "bendgraphfixtures.hpp"
#include "logcapture.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/resource.h>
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

// The archive is deflated in pieces of 256 KiB side by side, each into a gzip member of its
// own that refers to nothing before it, and a file of several pieces ends in an index of
// them, so that a load inflates them side by side as well. Any gzip reader reads the stream
// as one archive; an archive of one piece is one member, exactly one deflate of it. The
// bytes are the same at every save, whatever the threads, and after a load.
TEST(DocumentFileBytes, ThePiecesAreGzipMembersOfTheirOwnWithAnIndex)
{
    ZORV_REQUIRE_PYTHON("gzip");
    const auto textGraph = [](int characters, std::uint32_t seed) {
        QString text;
        std::uint32_t x = seed;
        for (int i = 0; i < characters; ++i) {
            x = x * 1664525u + 1013904223u;
            text += QChar('a' + static_cast<int>(x >> 28));
        }
        DocumentGraph graph;
        graph.graphData() = zorv::GraphData(zorv::UserData{{"text", text}});
        return graph;
    };
    // The large text repeats one block of 100,000 characters across the cuts.
    DocumentGraph repeated = textGraph(100000, 1);
    {
        const QString block = repeated.graphData().userData().value("text").toString();
        const QString text = block + block + block + block + block + block;
        repeated.graphData() = zorv::GraphData(zorv::UserData{{"text", text}});
    }
    const struct
    {
        const char *name;
        DocumentGraph graph;
        bool onePiece;
    } rows[] = {
        {"empty", DocumentGraph(), true},
        {"short", textGraph(200000, 1), true},
        {"several pieces", textGraph(1200000, 7), false},
        {"repeated block", repeated, false},
    };
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = fileOf(row.graph);
        pool.setMaxThreadCount(1);
        const std::string alone = fileOf(row.graph);
        const auto loadedAlone = zorv::loadDocumentFile(bytes);
        pool.setMaxThreadCount(threads);
        EXPECT_EQ(alone, bytes) << "saved on one thread";
        EXPECT_EQ(loadedAlone.status, zorv::DocumentFileLoadStatus::success);
        const QJsonObject file = decoded(bytes);
        EXPECT_EQ(file.value("gzipHeader").toString(), "1f8b08000000000000ff");
        EXPECT_TRUE(file.value("gzipProgramReads").toBool());
        EXPECT_TRUE(file.value("piecesJoined").toBool());
        EXPECT_TRUE(file.value("headersAlike").toBool());
        EXPECT_TRUE(file.value("trailerMatches").toBool());
        EXPECT_TRUE(file.value("deflateMatches").toBool());
        const QJsonArray sizes = file.value("pieceSizes").toArray();
        ASSERT_FALSE(sizes.isEmpty());
        EXPECT_EQ(sizes.size() == 1, row.onePiece);
        for (qsizetype k = 0; k + 1 < sizes.size(); ++k) {
            EXPECT_EQ(sizes.at(k).toInt(), 1 << 18) << k;
        }
        EXPECT_EQ(file.value("members").toInt(), sizes.size() + (row.onePiece ? 0 : 1));
        if (!row.onePiece) {
            const QJsonObject index = file.value("index").toObject();
            EXPECT_TRUE(index.value("form").toBool());
            EXPECT_TRUE(index.value("lengthsMatch").toBool());
            EXPECT_TRUE(index.value("headerCrcMatches").toBool());
        }
        if (&row != &rows[3]) {
            // Text without repeats loses next to nothing to the cuts.
            EXPECT_LE(file.value("deflateBytes").toDouble(), 1.01 * file.value("oneDeflateBytes").toDouble() + 64);
        }
        const auto loaded = zorv::loadDocumentFile(bytes);
        ASSERT_EQ(loaded.status, zorv::DocumentFileLoadStatus::success);
        EXPECT_EQ(loaded.graph->graphData().userData(), row.graph.graphData().userData());
        EXPECT_EQ(fileOf(*loaded.graph), bytes) << "saved again after the load";
    }
}

// A save into the caller's storage asks for it once, at the file's length, and fills it
// with the bytes of documentFileBytes, which Python's gzip reads as the whole archive;
// storage that is refused fails the save.
TEST(DocumentFileBytes, WrittenOnceIntoTheCallersStorage)
{
    ZORV_REQUIRE_PYTHON("gzip");
    QString text;
    std::uint32_t x = 3;
    for (int i = 0; i < 900000; ++i) {
        x = x * 1664525u + 1013904223u;
        text += QChar('a' + static_cast<int>(x >> 28));
    }
    DocumentGraph pieces;
    pieces.graphData() = zorv::GraphData(zorv::UserData{{"text", text}});
    const struct
    {
        const char *name;
        DocumentGraph graph;
    } rows[] = {{"empty", DocumentGraph()}, {"several pieces", pieces}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::size_t> asked;
        std::string written;
        zorv::writeDocumentFile(row.graph, [&](std::size_t size) {
            asked.push_back(size);
            written.assign(size, '\0');
            return written.data();
        });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(written, fileOf(row.graph));
        const QJsonObject file = decoded(written);
        EXPECT_TRUE(file.value("gzipProgramReads").toBool());
        EXPECT_TRUE(file.value("trailerMatches").toBool());
        const auto loaded = zorv::loadDocumentFile(written);
        ASSERT_EQ(loaded.status, zorv::DocumentFileLoadStatus::success);
        EXPECT_EQ(loaded.graph->graphData().userData(), row.graph.graphData().userData());
    }
    EXPECT_THROW(zorv::writeDocumentFile(pieces, [](std::size_t) -> char * { return nullptr; }),
                 VNCerealException);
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
        n->workStep().twoDimInput = zorv::cam::WorkStep::TwoDimInput{sharedRep, 1.5};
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
    EXPECT_EQ(sharing.node(0).workStep().twoDimInput->twoDimRep, sharing.node(1).workStep().twoDimRep);
    EXPECT_EQ(sharing.node(1).workStep().twoDimInput->sheetThickness, 1.5);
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

// ---- old stored versions, written here from their layouts

// Reads a value of an archive that `write` fills with plain values: the class version of
// the value's type first, then its old layout; and a marker after it, which shows that
// the whole old layout was read.
template <typename T>
T readOld(const std::function<void(cereal::PortableBinaryOutputArchive &)> &write)
{
    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive out(stream);
        write(out);
        out(std::int32_t(777));
    }
    const vngeo::StoredBytesBound bound(stream);
    zorv::BoundedPortableBinaryInputArchive in(stream);
    T value{};
    std::int32_t marker = 0;
    in(value, marker);
    EXPECT_EQ(marker, 777) << "the old layout was read to its end";
    return value;
}

using Out = cereal::PortableBinaryOutputArchive;

TEST(DocumentFileOldVersions, DataContents)
{
    using zorv::cam::WorkStepDataContent;
    // Sheet data 0 to 4 around their thickness: numbers, lists, boxes and a count.
    const auto box = [](Out &o, bool first) {
        if (first) {
            o(std::uint32_t(0));
        }
        for (int corner = 0; corner < 2; ++corner) {
            if (first && corner == 0) {
                o(std::uint32_t(0));
            }
            o(1.0 * corner, 2.0 * corner);
        }
    };
    for (std::uint32_t version = 0; version <= 5; ++version) {
        const auto read = readOld<WorkStepDataContent<WorkStepType::sheet>>([&](Out &o) {
            o(version);
            if (version <= 4) {
                o(std::vector<std::int32_t>{1, 2, 3});
            }
            if (version == 4) {
                o(std::vector<std::vector<double>>{{1.5}, {}, {2, 3}});
            }
            o(0.00005 + version);
            if (version == 2) {
                o(std::vector<std::uint64_t>{9});
            }
            if (version >= 1 && version <= 4) {
                o(std::uint32_t(0), cereal::size_type(2));
                box(o, true);
                box(o, false);
                o(std::uint32_t(0), std::uint64_t(12));
            }
        });
        EXPECT_EQ(read.thickness, 0.00005 + version) << version;
    }

    // Bend deductions by edge (version 0): in undirected edge order, a repeated edge dropped.
    const auto keyed = readOld<WorkStepDataContent<WorkStepType::sheetBending>>([](Out &o) {
        o(std::uint32_t(0), cereal::size_type(4));
        const std::uint64_t edges[4][2] = {{2, 1}, {0, 3}, {3, 1}, {1, 3}};
        for (int i = 0; i < 4; ++i) {
            if (i == 0) {
                o(std::uint32_t(1), std::uint32_t(0));
            }
            o(edges[i][0], edges[i][1]);
            if (i == 0) {
                o(std::uint32_t(0));
            }
            o(1.0 * i, 10.0 * i);
        }
    });
    ASSERT_EQ(keyed.bendDeductions.size(), 3u);
    EXPECT_EQ(keyed.bendDeductions[0].roundDeduction, 1) << "edge (0, 3)";
    EXPECT_EQ(keyed.bendDeductions[1].roundDeduction, 0) << "edge (1, 2)";
    EXPECT_EQ(keyed.bendDeductions[2].roundDeduction, 2) << "edge (1, 3), stored first as (3, 1)";
    // Versions 1 and 2 have the same bytes after their class version.
    for (std::uint32_t version : {1u, 2u}) {
        const auto listed = readOld<WorkStepDataContent<WorkStepType::sheetBending>>([&](Out &o) {
            o(version, cereal::size_type(1), std::uint32_t(1), 0.5, 1.5);
        });
        EXPECT_EQ(listed.bendDeductions, (std::vector<zorv::cam::BendDeduction>{{0.5, 1.5}})) << version;
    }

    const auto packaging = readOld<WorkStepDataContent<WorkStepType::packaging>>(
        [](Out &o) { o(std::uint32_t(0), std::int32_t(-1)); });
    EXPECT_EQ(packaging.containerCount, -1);
    EXPECT_TRUE(packaging.containerWeights.empty());
}

TEST(DocumentFileOldVersions, JoiningStepsDieChoicesAndOptions)
{
    using zorv::cam::joining::JoiningStep;
    // A camera record: its class version, the centre's point version, three doubles, the
    // vector version and six doubles.
    const auto camera = [](Out &o) {
        o(std::uint32_t(0), std::uint32_t(0), 1.0, 2.0, 3.0, std::uint32_t(0), 0.0, 0.0, 1.0, 0.0, 1.0, 0.0);
    };
    // Version 0: no comment; version 1: a comment; both drop their camera.
    const auto v0 = readOld<JoiningStep>([&](Out &o) {
        o(std::uint32_t(0), cereal::size_type(0));
        camera(o);
    });
    EXPECT_FALSE(v0.cameraOrientation);
    EXPECT_TRUE(v0.comment.empty());
    const auto v1 = readOld<JoiningStep>([&](Out &o) {
        o(std::uint32_t(1), cereal::size_type(0));
        camera(o);
        o(std::string("kept"));
    });
    EXPECT_FALSE(v1.cameraOrientation);
    EXPECT_EQ(v1.comment, "kept");
    // Version 2: the camera as an optional, side = direction x up; a later version reads alike.
    for (std::uint32_t version : {2u, 3u}) {
        const auto v2 = readOld<JoiningStep>([&](Out &o) {
            o(version, cereal::size_type(0), false);
            camera(o);
            o(std::string(""));
        });
        ASSERT_TRUE(v2.cameraOrientation) << version;
        EXPECT_EQ(*v2.cameraOrientation, (zorv::cam::joining::CameraOrientation{1, 2, 3, 0, 0, 1, 0, 1, 0, -1, 0, 0}));
    }

    // A die choice of version 1 has no sharp deduction.
    const auto choice = readOld<zorv::BendDieChoice>([](Out &o) {
        o(std::uint32_t(1), std::uint32_t(1), 0.5, 1.5, std::string("up"), std::string(""), 2.0,
          std::int32_t(1));
    });
    EXPECT_EQ(choice.upperDieGroupId, QStringLiteral("up"));
    EXPECT_EQ(choice.type, zorv::BendDieChoiceType::neutralAxis);
    EXPECT_EQ(choice.sharpDeduction, 0);

    // Options of version 2 with their dropped 8-byte value present.
    const auto options = readOld<zorv::cam::CreateWorkStepOptions>([](Out &o) {
        o(std::uint32_t(2), true, true, false, std::uint64_t(5));
    });
    EXPECT_TRUE(options.flipSide && options.bendCorrection);
}

// The legacy flag sets in the archive library's forms: 0 and 1 a word, 2 a text, 3 bytes,
// any other type byte nothing.
void flagSet(OldWriter &w, const std::string &type, int form, const std::string &text = "101")
{
    w.version(type, 0);
    w(static_cast<std::uint8_t>(form));
    if (form == 0 || form == 1) {
        w(std::uint64_t(0x2005));
    } else if (form == 2) {
        w(text);
    } else if (form == 3) {
        w(std::uint8_t(0x80), std::uint8_t(0x04));
    }
}

void attachments(OldWriter &w, std::uint32_t version)
{
    w(cereal::size_type(1));
    w.version("Attachment", version);
    w(std::string("name"));
    if (version == 0) {
        w(std::string("ab\0cd", 5));
    } else {
        w(std::string("data"));
    }
}

// One node of content class version `content`, in that version's layout, with the legacy
// records of its time; `flagForm` and `flagText` choose the form of its legacy flag sets.
void oldNode(OldWriter &w, std::uint32_t content, int flagForm, const std::string &flagText = "101")
{
    w.newPointer();
    w.version("GraphNode", 0);
    w.version("GraphNodeContent", content);
    plainWorkStep(w, WorkStepType::userDefined);
    w(std::int32_t(0), std::int32_t(1), std::int32_t(0), std::int32_t(1), std::int32_t(2), std::int32_t(5));
    w.version("GraphNodeAttributes", 0);
    w(std::int32_t(0), std::string(""));
    w.newPointer();
    const std::uint32_t article = content == 0 ? 0 : 1;
    w.version("ArticleAttributes", article);
    if (article == 0) {
        w(std::string("article"));
        attachments(w, 1);
    } else {
        w("{\"a\": " + std::to_string(content) + "}");
    }
    w(false);
    w.version("InitialGraphNodeAttributes", content == 0 ? 0 : 2);
    if (content == 0) {
        w(std::string("old name"));
    }
    w(true, false);
    if (content <= 4) {
        attachments(w, content == 0 ? 0 : 1);
    }
    const int flagSets = content <= 1 ? 1 : content <= 6 ? 5 : 0;
    for (int i = 0; i < flagSets; ++i) {
        flagSet(w, "ReplyStateFlags", flagForm, flagText);
    }
    if (content >= 3 && content <= 5) {
        flagSet(w, "ConstraintFlags", 3);
    }
    w(false);
    w.version("ImportGraphNodeAttributes", 0);
    w(std::int32_t(2));
    if (content == 0) {
        return;
    }
    w(std::int32_t(7), std::string("proc"), "{\"v\": " + std::to_string(content) + "}");
    if (content == 4) {
        w(std::int32_t(2));
        w.version("LegacyWorkStepSpecificContent<sheet>", 0);
        w.version("SheetFilter", 0);
        w(cereal::size_type(1), std::string("S9"));
    } else if (content == 5) {
        // The joining directly, with a step of version 1 (its camera dropped).
        w(std::int32_t(4));
        w.version("Joining", 0);
        w(cereal::size_type(1));
        w.version("JoiningStep", 1);
        w(cereal::size_type(0));
        w.version("CameraOrientation", 0);
        w.version("Point3", 0);
        w(1.0, 2.0, 3.0);
        w.version("Vector3", 0);
        w(0.0, 0.0, 1.0, 0.0, 1.0, 0.0);
        w(std::string("c5"));
    } else if (content == 6) {
        // Three plain die choices of version 1.
        w(std::int32_t(6), cereal::size_type(3));
        for (int i = 0; i < 3; ++i) {
            w.version("BendDieChoice", 1);
            w.version("BendDeduction", 1);
            w(0.5 * i, 1.0, std::string("up"), std::string("low"), 2.0, std::int32_t(0));
        }
    } else if (content == 7) {
        w(std::int32_t(3));
    } else if (content == 8) {
        w(std::int32_t(2));
        w.version("WorkStepSpecificContent<sheet>", 0);
        w.version("SheetFilter", 0);
        w(cereal::size_type(1), std::string("S8"));
    } else if (content == 9) {
        w(std::int32_t(1));
        w.version("WorkStepSpecificContent<undefined>", 0);
    }
    if (content >= 7) {
        // Five maps: of version 4 (types up to joining) in content 7, of 11 after; one
        // entry set in the first state's map.
        for (int state = 0; state < 5; ++state) {
            const std::uint32_t types = content == 7 ? 4 : 11;
            w.version("ReplyStateIndicatorMap", types);
            for (std::uint32_t t = 0; t < types; ++t) {
                const bool entry = state == 0 && ((content == 7 && t == 1) || (content == 8 && t == 5) ||
                                                  (content == 9 && t == 2));
                w(!entry);
                if (!entry) {
                    continue;
                }
                if (content == 7) {
                    // The sheet's map of version 2: nestingFailed set.
                    w.version("Indicators<sheet>", 2);
                    w(true, false);
                } else if (content == 8) {
                    // The bending map of version 3: contourInBend set.
                    w.version("Indicators<sheetBending>", 3);
                    w(true, true, false);
                } else {
                    // The cutting map of version 4: undetectedFeatures with face 5.
                    w.version("Indicators<sheetCutting>", 4);
                    w(true, false, std::vector<std::uint32_t>{5}, true, true);
                }
            }
        }
    }
    if (content >= 9) {
        w(std::string("{\"d\": 9}"));
    }
}

std::string oneOldNode(std::uint32_t content, int flagForm, const std::string &flagText = "101")
{
    return oldDocument([&](OldWriter &w) {
        w(std::int32_t(1), std::int32_t(0));
        oldNode(w, content, flagForm, flagText);
        graphData(w);
    });
}

TEST(DocumentFileOldVersions, NodeContentsOfEveryVersion)
{
    const int flagForms[] = {3, 0, 1, 2, 9, 3, 0, 3, 3, 3};
    for (std::uint32_t content = 0; content <= 9; ++content) {
        SCOPED_TRACE("content version " + std::to_string(content));
        const auto result = zorv::loadDocumentFile(oneOldNode(content, flagForms[content]));
        ASSERT_EQ(result.status, DocumentFileLoadStatus::success);
        const GraphNode &n = result.graph->node(0);
        EXPECT_EQ(n.workStepType(), WorkStepType::userDefined);
        EXPECT_EQ(n.processingState(), zorv::GraphNodeProcessingState::Finished);
        EXPECT_EQ(n.stateValue(zorv::GraphNodeProcessingState::AfterFillFromSources), 2);
        EXPECT_EQ(n.importGraphNodeAttributes()->multiplicity, 2);
        ASSERT_TRUE(n.initialGraphNodeAttributes());
        EXPECT_TRUE(n.initialGraphNodeAttributes()->createWorkStepOptions.flipSide);
        const auto numbered = [&](const char *key) {
            return content == 0 ? zorv::UserData() : zorv::UserData{{key, static_cast<int>(content)}};
        };
        EXPECT_EQ(n.articleAttributes()->userData, numbered("a"));
        EXPECT_EQ(n.processType(), content == 0 ? zorv::ProcessType{} : static_cast<zorv::ProcessType>(7));
        EXPECT_EQ(n.processId(), content == 0 ? QString() : QStringLiteral("proc"));
        EXPECT_EQ(n.userData(), numbered("v"));
        EXPECT_EQ(n.deducedData(), (content == 9 ? QVariantMap{{"d", 9}} : QVariantMap()));

        const auto &specific = n.workStepSpecificData();
        const std::size_t index[] = {0, 0, 0, 0, 2, 4, 6, 3, 2, 1};
        ASSERT_EQ(specific.index(), index[content]);
        if (content == 4 || content == 8) {
            EXPECT_EQ(std::get<2>(specific).sheetFilter.ids,
                      std::vector<QString>{content == 4 ? QStringLiteral("S9") : QStringLiteral("S8")});
        } else if (content == 5) {
            const auto &steps = std::get<4>(specific).joiningSteps;
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_FALSE(steps[0].cameraOrientation);
            EXPECT_EQ(steps[0].comment, "c5");
        } else if (content == 6) {
            const auto &choices = std::get<6>(specific).dieChoices;
            ASSERT_EQ(choices.size(), 3u);
            for (std::int32_t i = 0; i < 3; ++i) {
                EXPECT_EQ(choices[i].bendDescriptor, i);
                EXPECT_EQ(choices[i].bendDieChoice.baseClass.roundDeduction, 0.5 * i);
                EXPECT_EQ(choices[i].bendDieChoice.sharpDeduction, 0);
            }
        }

        const auto &first = n.stateData(zorv::GraphNodeProcessingState::CreateWorkStep);
        zorv::cam::ReplyStateIndicatorMap expected;
        if (content == 7) {
            expected[WorkStepType::sheet] = zorv::cam::ReplyStateIndicators{{1}, std::nullopt};
        } else if (content == 8) {
            expected[WorkStepType::sheetBending] = zorv::cam::ReplyStateIndicators{{2}, std::nullopt};
        } else if (content == 9) {
            expected[WorkStepType::sheetCutting] = zorv::cam::ReplyStateIndicators{{}, std::vector<std::uint32_t>{5}};
        }
        EXPECT_EQ(first, expected);
        for (const auto state : {zorv::GraphNodeProcessingState::UpdateWorkStep,
                                 zorv::GraphNodeProcessingState::AfterFillFromSources}) {
            EXPECT_TRUE(n.stateData(state).empty());
        }
    }
}

TEST(DocumentFileOldVersions, ALegacyFlagTextOtherThanBitsFailsTheLoad)
{
    d3test::LogCapture log;
    EXPECT_EQ(zorv::loadDocumentFile(oneOldNode(3, 2, "1021")).status, DocumentFileLoadStatus::failed);
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.find("bitset::_M_copy_from_ptr") != std::string::npos; }));
    // Only the first 14 characters count.
    EXPECT_EQ(zorv::loadDocumentFile(oneOldNode(3, 2, "10101010101010x")).status, DocumentFileLoadStatus::success);
}

// What a solid of the graph measures: the kit's volume and area, its faces and its exact box.
struct SolidMeasures
{
    double volume = 0;
    double area = 0;
    unsigned faces = 0;
    vngeo::Box<double, 3> box;
};

// The measures of every solid of every node's assemblies, in the graph's order.
std::vector<SolidMeasures> solidMeasures(const DocumentGraph &graph)
{
    std::vector<SolidMeasures> all;
    for (const vngraph::Vertex v : graph.vertices()) {
        const zorv::cam::WorkStep &step = graph.node(v).workStep();
        for (const auto &root : {step.inputAssembly, step.assembly}) {
            if (!root) {
                continue;
            }
            for (const auto &a : vngeo::d3::recursiveSubAssemblies(root)) {
                if (const auto &brep = a->brep()) {
                    all.push_back({brep->volume(), brep->area(), brep->faceCount(), brep->tightBoundingBox()});
                }
            }
        }
    }
    return all;
}

// A file of a sheet part written while solids were stored as the kit's text form loads, and
// saved now it holds them packed: the independent decoder finds the packed forms, each solid
// read back from them measures as the one read from the text form, and a second round trip
// writes the same bytes.
TEST(DocumentFileOldVersions, SolidsOfTheTextFormComeBackPacked)
{
    std::ifstream in(zorvtest::samplePath("documents/plate_text_solids.zorv"), std::ios::binary);
    const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto forms = [](const QJsonObject &decoded) {
        std::set<std::string> found;
        const std::function<void(const QJsonValue &)> walk = [&](const QJsonValue &value) {
            if (value.isObject()) {
                const QJsonObject object = value.toObject();
                if (object.contains("kitForm")) {
                    found.insert(object.value("kitForm").toString().toStdString());
                }
                for (const auto &member : object) {
                    walk(member);
                }
            } else if (value.isArray()) {
                for (const auto &element : value.toArray()) {
                    walk(element);
                }
            }
        };
        walk(decoded);
        return found;
    };
    EXPECT_EQ(forms(decoded(old)), std::set<std::string>{"brepkit-solid 1"});
    const auto first = zorv::loadDocumentFile(old);
    ASSERT_EQ(first.status, DocumentFileLoadStatus::success);
    const auto before = solidMeasures(*first.graph);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NEAR(before[0].volume, 60.0 * 40.0 * 6.0, 1e-6) << "the plate of 60 x 40 x 6";

    const std::string packed = fileOf(*first.graph);
    EXPECT_LT(packed.size(), old.size());
    EXPECT_EQ(forms(decoded(packed)), std::set<std::string>{"brepkit-solid 2"});
    const auto second = zorv::loadDocumentFile(packed);
    ASSERT_EQ(second.status, DocumentFileLoadStatus::success);
    const auto after = solidMeasures(*second.graph);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].faces, before[i].faces);
        EXPECT_DOUBLE_EQ(after[i].volume, before[i].volume);
        EXPECT_DOUBLE_EQ(after[i].area, before[i].area);
        EXPECT_EQ(after[i].box.lower, before[i].box.lower);
        EXPECT_EQ(after[i].box.upper, before[i].box.upper);
    }
    EXPECT_EQ(fileOf(*second.graph), packed);
}

// A file written before the pieces had members of their own: one gzip
// member of an archive of three pieces, each referring back into the one before. It loads,
// and is saved as members of its pieces with an index, holding the very same archive.
TEST(DocumentFileOldVersions, OneMemberOfSeveralPiecesComesBackAsPiecesWithAnIndex)
{
    ZORV_REQUIRE_PYTHON("gzip");
    std::ifstream in(zorvtest::samplePath("documents/text_pieces_one_member.zorv"), std::ios::binary);
    const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QString text;
    for (int i = 0; i < 30000; ++i) {
        text += QStringLiteral("piece %1 of the archive;").arg(i % 977);
    }
    const QJsonObject before = decoded(old);
    EXPECT_EQ(before.value("members").toInt(), 1);
    EXPECT_FALSE(before.value("deflateMatches").toBool()) << "the pieces refer back across their cuts";
    const auto loaded = zorv::loadDocumentFile(old);
    ASSERT_EQ(loaded.status, DocumentFileLoadStatus::success);
    EXPECT_EQ(loaded.graph->graphData().userData().value("text").toString(), text);

    const std::string saved = fileOf(*loaded.graph);
    const QJsonObject after = decoded(saved);
    EXPECT_EQ(after.value("members").toInt(), 4);
    EXPECT_TRUE(after.value("deflateMatches").toBool());
    EXPECT_TRUE(after.value("index").toObject().value("lengthsMatch").toBool());
    EXPECT_EQ(after.value("archive").toString(), before.value("archive").toString());
    const auto again = zorv::loadDocumentFile(saved);
    ASSERT_EQ(again.status, DocumentFileLoadStatus::success);
    EXPECT_EQ(fileOf(*again.graph), saved);
}

TEST(DocumentFileLoad, MapsFromTextThatIsNoObjectAndAHeaderWithPixels)
{
    // Graph data whose user data is the text of a JSON array, and a file header whose
    // bitmap has one pixel: both load (the map empty, the pixel read).
    const std::string file = fileWith([](cereal::PortableBinaryOutputArchive &ar) {
        OldWriter w(ar);
        w.version("FileHeader", 1);
        w.version("Bitmap", 0);
        w(std::int32_t(1), std::int32_t(1), cereal::size_type(1));
        w.version("Vector4", 0);
        w(0.25, 0.5, 0.75, 1.0);
        w.version("DocumentGraph", 0);
        w(std::int32_t(0), std::int32_t(0));
        w.version("GraphData", 3);
        w(std::string("[1, 2]"), std::int32_t(2));
    });
    const auto result = zorv::loadDocumentFile(file);
    ASSERT_EQ(result.status, DocumentFileLoadStatus::success);
    EXPECT_TRUE(result.graph->graphData().userData().isEmpty());
    ASSERT_EQ(result.header->bitmap.pixels.size(), 1u);
    EXPECT_EQ(result.header->bitmap.pixels[0], (vngeo::Vector<double, 4>{0.25, 0.5, 0.75, 1.0}));
}

TEST(DocumentFileOldVersions, GraphDataOfEveryVersion)
{
    for (std::uint32_t version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const auto result = zorv::loadDocumentFile(oldDocument([&](OldWriter &w) {
            w(std::int32_t(0), std::int32_t(0));
            w.version("GraphData", version);
            if (version <= 1) {
                w(std::string("project"));
                if (version == 0) {
                    w(std::uint32_t(0));
                }
                attachments(w, 1);
            } else {
                w(std::string("{\"name\": \"p\"}"));
                if (version == 3) {
                    w(std::int32_t(1));
                }
            }
        }));
        ASSERT_EQ(result.status, DocumentFileLoadStatus::success);
        EXPECT_EQ(result.graph->graphData().structureVersion(), version == 3 ? 1u : 0u);
        EXPECT_EQ(result.graph->graphData().userData(),
                  (version >= 2 ? zorv::UserData{{"name", "p"}} : zorv::UserData()));
    }
}

// ---- old work steps

using zorv::cam::WorkStep;

std::shared_ptr<const vncad::bendgraph::LegacyBendGraph> legacyChain()
{
    auto graph = std::make_shared<vncad::bendgraph::LegacyBendGraph>(2);
    const auto e = boost::add_edge(0, 1, *graph).first;
    (*graph)[e].lhs.vertex = 0;
    (*graph)[e].rhs.vertex = 1;
    return graph;
}

std::shared_ptr<const vncad::bendgraph::DeductionBendGraph> deductionOfChain()
{
    return std::make_shared<const vncad::bendgraph::DeductionBendGraph>(bendgraphtest::lGraph({}), false);
}

// A representation of class version 5 whose old bend data were not empty: one contour,
// one legacy bend line, no legacy polygons, then an empty nesting, a frame and a scene.
void oldRepresentation(OldWriter &w)
{
    w.newPointer();
    w.version("TwoDimRepresentation", 5);
    w(std::vector<vngeo::d2::InnerOuterPolygon>{{vngeo::d2::createRectangle(0, 0, 10, 5), {}}});
    w(cereal::size_type(1));
    w.version("LegacyTwoDimRepBendLine", 2);
    w(vngeo::d2::Segment({0, 2}, {10, 2}), std::int32_t(0), std::uint64_t(0));
    w(std::vector<vngeo::d2::InnerOuterPolygon>{});
    w(zorv::cam::NestingResult{}, vngeo::CoordinateSystem<double, 2>{}, vngeo::d2::Scene{});
}

// A step of class version `version` with an old representation (or the id of one written
// before) and internal details of version 1 that hold a legacy bend graph.
void oldStep(OldWriter &w, std::uint32_t version, WorkStepType type, std::uint32_t sharedRep,
             const std::shared_ptr<const vncad::bendgraph::LegacyBendGraph> &legacy,
             const std::shared_ptr<const vncad::bendgraph::DeductionBendGraph> &deduction)
{
    w.version("WorkStep", version);
    w(static_cast<std::int32_t>(type));
    if (version == 0) {
        w(std::int32_t(99));
    }
    w(std::uint32_t(0), std::uint32_t(0));
    if (version >= 2) {
        w(true);
    }
    w(std::uint32_t(0));
    if (sharedRep == 0) {
        oldRepresentation(w);
    } else {
        w(sharedRep);
    }
    w(std::int32_t(0));
    w.version("InternalWorkStepDetails", 1);
    w(legacy, deduction);
    w.version("CreateWorkStepOptions", 3);
    w(true, false);
}

TEST(DocumentFileOldVersions, WorkStepsBeforeVersion3RebuildTheirOldRepresentations)
{
    const auto legacy = legacyChain();
    const auto deduction = deductionOfChain();
    for (std::uint32_t version = 0; version <= 2; ++version) {
        SCOPED_TRACE(version);
        std::stringstream stream;
        {
            cereal::PortableBinaryOutputArchive out(stream);
            OldWriter w(out);
            // Two steps share one representation and one legacy bend graph.
            oldStep(w, version, WorkStepType::sheetBending, 0, legacy, deduction);
            oldStep(w, version, WorkStepType::sheetCutting, 1, legacy, nullptr);
            out(std::int32_t(777));
        }
        zorv::BoundedPortableBinaryInputArchive in(stream);
        WorkStep bending, cutting;
        std::int32_t marker = 0;
        in(bending, cutting, marker);
        EXPECT_EQ(marker, 777);
        ASSERT_TRUE(bending.twoDimRep);
        EXPECT_EQ(bending.twoDimRep, cutting.twoDimRep);
        EXPECT_FALSE(bending.twoDimRep->legacyBendData) << "rebuilt from the deduction bend graph";
        EXPECT_TRUE(bending.twoDimRep->isEquivalent(zorv::cam::defaultTwoDimRepresentationFromPart(
            bending.deferredData(), true)));
        EXPECT_FALSE(bending.twoDimInput);
        ASSERT_TRUE(bending.internalDetails.bendGraph);
        EXPECT_EQ(bending.internalDetails.bendGraph, cutting.internalDetails.bendGraph) << "one conversion";
        EXPECT_EQ(zorv::cam::legacyBendGraphConversions().size(), 1u);
        EXPECT_TRUE(bending.internalDetails.createWorkStepOptions.flipSide);
        zorv::cam::legacyBendGraphConversions().clear();
    }
}

// Legacy bend graphs alike in content but stored apart are converted apart; details of the
// current version hold the bend graph itself and convert nothing.
TEST(DocumentFileOldVersions, LegacyBendGraphsConvertOncePerStoredObject)
{
    auto &conversions = zorv::cam::legacyBendGraphConversions();
    conversions.clear();
    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive out(stream);
        OldWriter w(out);
        oldStep(w, 2, WorkStepType::sheetBending, 0, legacyChain(), deductionOfChain());
        oldStep(w, 2, WorkStepType::sheetCutting, 1, legacyChain(), nullptr);
    }
    {
        zorv::BoundedPortableBinaryInputArchive in(stream);
        WorkStep bending, cutting;
        in(bending, cutting);
        ASSERT_TRUE(bending.internalDetails.bendGraph && cutting.internalDetails.bendGraph);
        EXPECT_NE(bending.internalDetails.bendGraph, cutting.internalDetails.bendGraph);
        EXPECT_EQ(conversions.size(), 2u);
    }
    conversions.clear();

    zorv::cam::detail::InternalWorkStepDetails details;
    details.bendGraph = conversions.converted(legacyChain());
    conversions.clear();
    std::stringstream current;
    {
        cereal::PortableBinaryOutputArchive out(current);
        out(details);
    }
    zorv::BoundedPortableBinaryInputArchive in(current);
    zorv::cam::detail::InternalWorkStepDetails read;
    in(read);
    EXPECT_TRUE(read.bendGraph);
    EXPECT_EQ(conversions.size(), 0u);
}

// A step of version 3 keeps an old representation as read; the writer writes it rebuilt
// and leaves the step in memory as it was.
TEST(DocumentFileOldVersions, AStepOfVersion3IsWrittenWithItsRepresentationRebuilt)
{
    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive out(stream);
        OldWriter w(out);
        oldStep(w, 3, WorkStepType::sheetBending, 0, legacyChain(), deductionOfChain());
    }
    WorkStep step;
    {
        zorv::BoundedPortableBinaryInputArchive in(stream);
        in(step);
    }
    zorv::cam::legacyBendGraphConversions().clear();
    ASSERT_TRUE(step.twoDimRep && step.twoDimRep->legacyBendData);

    std::stringstream written;
    {
        const zorv::cam::RepresentationRebuilds rebuilds;
        cereal::PortableBinaryOutputArchive out(written);
        out(step);
    }
    EXPECT_TRUE(step.twoDimRep->legacyBendData) << "the step in memory is unchanged";
    zorv::BoundedPortableBinaryInputArchive in(written);
    WorkStep again;
    in(again);
    ASSERT_TRUE(again.twoDimRep);
    EXPECT_FALSE(again.twoDimRep->legacyBendData);
    EXPECT_TRUE(again.twoDimRep->isEquivalent(zorv::cam::defaultTwoDimRepresentationFromPart(step.deferredData(), true)));

    // A deduction bend graph that cannot be laid out flat (both sides of its bend on flange
    // 0): the representation is written as held, with a warning.
    WorkStep unfoldable = step;
    vncad::bendgraph::BendGraph chain(2);
    const auto bend = boost::add_edge(0, 1, chain).first;
    chain[bend].lhs.vertex = 0;
    chain[bend].rhs.vertex = 0;
    unfoldable.internalDetails.deductionBendGraph =
        std::make_shared<const vncad::bendgraph::DeductionBendGraph>(std::move(chain), false);
    d3test::LogCapture log;
    std::stringstream held;
    {
        const zorv::cam::RepresentationRebuilds rebuilds;
        cereal::PortableBinaryOutputArchive out(held);
        out(unfoldable);
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("warning|", 0), 0u) << lines[0];
    zorv::BoundedPortableBinaryInputArchive heldIn(held);
    WorkStep asHeld;
    heldIn(asHeld);
    EXPECT_TRUE(asHeld.twoDimRep->isEquivalent(*step.twoDimRep));
}

// ---- broken files

// The archive of a one-node document (a userDefined node) written here, with `change`
// writing the node's work step: the place where broken records go.
std::string documentWithStep(const std::function<void(OldWriter &)> &step, std::int32_t vertices = 1,
                             std::int32_t arcs = 0, const std::function<void(OldWriter &)> &arcRecords = {})
{
    return oldDocument([&](OldWriter &w) {
        w(vertices, arcs);
        for (std::int32_t v = 0; v < vertices; ++v) {
            w.newPointer();
            w.version("GraphNode", 0);
            w.version("GraphNodeContent", 9);
            step(w);
            w(std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(5));
            w.version("GraphNodeAttributes", 0);
            w(std::int32_t(0), std::string(""), std::uint32_t(0), true, true, std::int32_t(0), std::string(""),
              std::string("{}"), std::int32_t(0));
            for (int state = 0; state < 5; ++state) {
                w.version("ReplyStateIndicatorMap", 0);
            }
            w(std::string("{}"));
        }
        if (arcRecords) {
            arcRecords(w);
        }
        graphData(w);
    });
}

void stepWithData(OldWriter &w, std::int32_t index)
{
    w.version("WorkStep", 3);
    w(std::int32_t(6), std::uint32_t(0), std::uint32_t(0), true, std::uint32_t(0), std::uint32_t(0), index);
    w.version("InternalWorkStepDetails", 2);
    w(std::uint32_t(0), std::uint32_t(0));
    w.version("CreateWorkStepOptions", 3);
    w(false, false);
}

std::string withArcs(const std::function<void(OldWriter &)> &arcs, std::int32_t count)
{
    return documentWithStep([](OldWriter &w) { stepWithData(w, 0); }, 2, count, arcs);
}

void arc(OldWriter &w, std::int32_t source, std::int32_t target)
{
    w(source, target);
    w.version("ArcData", 0);
    w(cereal::size_type(0));
}

// Replaces the byte at `at` (negative: from the end).
std::string patched(std::string bytes, long at, char value)
{
    bytes[static_cast<std::size_t>(at < 0 ? static_cast<long>(bytes.size()) + at : at)] = value;
    return bytes;
}

// A node whose input assembly is a chain of `depth` assemblies, each the only child of the
// one above.
DocumentGraph nestedAssemblies(int depth)
{
    auto root = vngeo::d3::Assembly::create();
    auto last = root;
    for (int level = 1; level < depth; ++level) {
        auto child = vngeo::d3::Assembly::create();
        const auto next = child;
        last->addSubAssembly(std::move(child));
        last = next;
    }
    last->setBrep(plate(1)->brep());
    DocumentGraph graph;
    auto n = node(WorkStepType::userDefined);
    n->workStep().inputAssembly = root;
    graph.addVertex(std::move(n));
    return graph;
}

TEST(DocumentFileLoad, EveryBrokenFileHasItsStatus)
{
    const std::string good = documentWithStep([](OldWriter &w) { stepWithData(w, 0); });
    ASSERT_EQ(zorv::loadDocumentFile(good).status, DocumentFileLoadStatus::success);
    std::string sharedNode = fileOf(DocumentGraph());
    {
        DocumentGraph twice;
        const auto n = node(WorkStepType::userDefined);
        twice.addVertex(n);
        twice.addVertex(n);
        sharedNode = fileOf(twice);
    }
    // A file of five pieces and its index member: the lengths of the pieces' members, then
    // their count, the header's CRC-16 and the end of an empty member.
    const std::string pieces = [] {
        DocumentGraph graph;
        graph.graphData() = zorv::GraphData(zorv::UserData{{"text", QString(1200000, QChar('p'))}});
        return fileOf(graph);
    }();
    const auto u32At = [](const std::string &bytes, std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    const std::size_t count = u32At(pieces, pieces.size() - 16);
    ASSERT_EQ(count, 5u);
    const std::size_t index = pieces.size() - (32 + 4 * count);
    const std::size_t entries = index + 16;
    const std::size_t secondPiece = 9 + u32At(pieces, entries);
    // The first entry one more, with the header's CRC-16 made to match again.
    const std::string lengthsOff = [&] {
        std::string bytes = patched(pieces, static_cast<long>(entries), static_cast<char>(pieces[entries] + 1));
        const std::size_t crcAt = bytes.size() - 12;
        const auto crc = crc32(0L, reinterpret_cast<const Bytef *>(bytes.data() + index), static_cast<uInt>(crcAt - index));
        bytes[crcAt] = static_cast<char>(crc & 0xFF);
        bytes[crcAt + 1] = static_cast<char>((crc >> 8) & 0xFF);
        return bytes;
    }();
    // The archive's length in the gzip trailer (its lowest byte) stated one more or one less.
    const auto statedLength = [&](int by) {
        return patched(good, -4, static_cast<char>(static_cast<unsigned char>(good[good.size() - 4]) + by));
    };
    const auto header = [](std::uint32_t version) {
        return fileWith([&](cereal::PortableBinaryOutputArchive &ar) { ar(version, std::uint32_t(0)); });
    };
    struct Row
    {
        const char *name;
        std::string bytes;
        bool signature;
        DocumentFileLoadStatus status;
        const char *logged;
    };
    using S = DocumentFileLoadStatus;
    const Row rows[] = {
        {"no bytes", "", false, S::failed, "no document signature"},
        {"eight signature bytes", good.substr(0, 8), false, S::failed, "no document signature"},
        {"the product word in lower case", patched(good, 5, 'z'), false, S::failed, "no document signature"},
        {"no gzip member", good.substr(0, 9) + "not gzip data", true, S::failed, "gzip"},
        {"a wrong CRC", patched(good, -6, '\x55'), true, S::failed, "gzip"},
        {"a cut member", good.substr(0, good.size() - 10), true, S::failed, "gzip"},
        {"a short archive", fileWith([](cereal::PortableBinaryOutputArchive &ar) { ar(std::uint32_t(1)); }), true,
         S::failed, "Failed to read 4 bytes"},
        {"a data index of 12",
         documentWithStep([](OldWriter &w) { stepWithData(w, 12); }), true, S::failed,
         "Invalid 'index' selector when deserializing std::variant"},
        {"a negative data index", documentWithStep([](OldWriter &w) { stepWithData(w, -1); }), true, S::failed,
         "Error traversing variant during load"},
        {"a node id never written", oldDocument([](OldWriter &w) { w(std::int32_t(1), std::int32_t(0), std::uint32_t(5)); }),
         true, S::failed, "Could not find id 5"},
        {"an article pointer to the node",
         documentWithStep([](OldWriter &w) {
             stepWithData(w, 0);
             w(std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(5));
             w.version("GraphNodeAttributes", 0);
             w(std::int32_t(0), std::string(""), std::uint32_t(1));
         }),
         true, S::failed, "Stored pointer 1 refers to an object of another type"},
        {"an arc to vertex V", withArcs([](OldWriter &w) { arc(w, 0, 2); }, 1), true, S::failed,
         "deserializing incorrect graph"},
        {"a negative arc index", withArcs([](OldWriter &w) { arc(w, -1, 1); }, 1), true, S::failed,
         "deserializing incorrect graph"},
        {"a second arc of one pair", withArcs([](OldWriter &w) { arc(w, 0, 1), arc(w, 0, 1); }, 2), true, S::failed,
         "second arc from vertex 0 to vertex 1"},
        {"a negative vertex count", oldDocument([](OldWriter &w) { w(std::int32_t(-1), std::int32_t(0)); }), true,
         S::failed, "deserializing incorrect graph"},
        {"a polygon that does not close",
         documentWithStep([](OldWriter &w) {
             w.version("WorkStep", 3);
             w(std::int32_t(6), std::uint32_t(0), std::uint32_t(0), true, std::uint32_t(0));
             w.newPointer();
             w.version("TwoDimRepresentation", 6);
             w(cereal::size_type(1));
             w.version("InnerOuterPolygon", 0);
             w.version("Polygon", 0);
             w(cereal::size_type(1), vngeo::d2::Segment({0, 0}, {1, 0}));
         }),
         true, S::failed, "Non-closed Path"},
        {"a flag of 2",
         documentWithStep([](OldWriter &w) {
             w.version("WorkStep", 3);
             w(std::int32_t(6), std::uint32_t(0), std::uint32_t(0), true, std::uint32_t(0), std::uint32_t(0),
               std::int32_t(0));
             w.version("InternalWorkStepDetails", 2);
             w(std::uint32_t(0), std::uint32_t(0));
             w.version("CreateWorkStepOptions", 3);
             w(std::uint8_t(2), false);
         }),
         true, S::failed, "Stored flag is neither 0 nor 1"},
        {"a deduction bend graph without its graph",
         documentWithStep([](OldWriter &w) {
             w.version("WorkStep", 3);
             w(std::int32_t(6), std::uint32_t(0), std::uint32_t(0), true, std::uint32_t(0), std::uint32_t(0),
               std::int32_t(0));
             w.version("InternalWorkStepDetails", 2);
             w(std::uint32_t(0));
             w.newPointer();
             w.version("DeductionBendGraph", 2);
             w(std::uint32_t(0), false);
         }),
         true, S::failed, "DeductionBendGraph without bend graph"},
        {"a sub-assembly list that names no node",
         documentWithStep([](OldWriter &w) {
             w.version("WorkStep", 3);
             w(std::int32_t(6), std::uint32_t(0));
             w.newPointer();
             w.version("Assembly", 1);
             w(cereal::size_type(1), std::uint32_t(0), std::uint32_t(0), vngeo::CoordinateSystem<double, 3>{},
               std::uint32_t(0), std::string("root"));
         }),
         true, S::failed, "Assembly invalid"},
        {"assemblies nested deeper than the limit", fileOf(nestedAssemblies(1001)), true, S::failed,
         "nested deeper than 1000 levels"},
        {"an index entry changed", patched(pieces, static_cast<long>(entries + 5), '\x7F'), true, S::failed,
         "piece index is damaged"},
        {"an index count of 4", patched(pieces, -16, '\x04'), true, S::failed, "piece index is damaged"},
        {"index entries that miss the index", lengthsOff, true, S::failed, "piece index is damaged"},
        {"a cut index member", pieces.substr(0, pieces.size() - 3), true, S::failed, "gzip"},
        {"a byte of the second piece's data changed", patched(pieces, static_cast<long>(secondPiece + 40), '\x55'), true,
         S::failed, "piece 2 of 5 does not inflate"},
        {"the first piece's CRC changed", patched(pieces, static_cast<long>(secondPiece) - 6, '\x55'), true,
         S::failed, "piece 1 of 5 does not inflate"},
        {"the first piece's length one more",
         patched(pieces, static_cast<long>(secondPiece) - 4, static_cast<char>(pieces[secondPiece - 4] + 1)), true,
         S::failed, "piece 1 of 5 does not inflate"},
        {"a piece stating 2 GiB", patched(pieces, static_cast<long>(secondPiece) - 1, '\x7F'), true, S::failed,
         "piece 1 of 5 states more bytes than it can hold"},
        {"file header 0", header(0), true, S::outdatedStructure, "outdated structure"},
        {"file header 2", header(2), true, S::unsupportedVersion, "unsupported version"},
        {"one node on two vertices", sharedNode, true, S::inconsistentGraph, "not consistent"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        d3test::LogCapture log;
        const auto result = zorv::loadDocumentFile(row.bytes);
        EXPECT_EQ(result.signatureFound, row.signature);
        EXPECT_EQ(result.status, row.status);
        EXPECT_FALSE(result.graph);
        EXPECT_FALSE(result.header);
        const auto lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string &l) { return l.find(row.logged) != std::string::npos; }))
            << (lines.empty() ? std::string("nothing logged") : lines.back());
    }
    // The reader never held a member to the length its trailer states (only to its CRC):
    // a member stating one byte more or one byte less than it inflates to loads as well.
    for (const int by : {1, -1}) {
        SCOPED_TRACE(by);
        EXPECT_EQ(zorv::loadDocumentFile(statedLength(by)).status, DocumentFileLoadStatus::success);
    }
    // Pieces without their index are still a gzip stream of the archive: they load.
    ASSERT_EQ(zorv::loadDocumentFile(pieces).status, DocumentFileLoadStatus::success);
    const auto withoutIndex = zorv::loadDocumentFile(pieces.substr(0, index));
    ASSERT_EQ(withoutIndex.status, DocumentFileLoadStatus::success);
    EXPECT_EQ(withoutIndex.graph->graphData().userData().value("text").toString().size(), 1200000);
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(DocumentFileLoad, CountsAndSizesBeyondTheDataAreRefused)
{
    // Counts of 2^40 (graph vertices, sheet filter texts) in files of a few hundred bytes:
    // refused before anything is allocated for them.
    const long before = peakKilobytes();
    const std::string vertices = oldDocument([](OldWriter &w) { w(std::int32_t(1) << 30, std::int32_t(0)); });
    const std::string texts = documentWithStep([](OldWriter &w) {
        plainWorkStep(w, WorkStepType::sheet);
        w(std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(2), std::int32_t(5));
        w.version("GraphNodeAttributes", 0);
        w(std::int32_t(0), std::string(""), std::uint32_t(0), true, true, std::int32_t(0), std::string(""),
          std::string("{}"), std::int32_t(2));
        w.version("WorkStepSpecificContent<sheet>", 0);
        w.version("SheetFilter", 0);
        w(std::uint64_t(1) << 40);
    });
    for (const std::string &bytes : {vertices, texts}) {
        d3test::LogCapture log;
        EXPECT_EQ(zorv::loadDocumentFile(bytes).status, DocumentFileLoadStatus::failed);
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("Stored count exceeds the data left"), std::string::npos) << lines.back();
    }
    EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "no storage was sized by the counts";

    // A file that inflates beyond the ceiling fails; at the ceiling it loads.
    const DocumentGraph graph = everyType();
    const std::string file = fileOf(graph);
    std::string archive;
    {
        std::istringstream in(file.substr(9));
        boost::iostreams::filtering_istream gz;
        gz.push(boost::iostreams::gzip_decompressor());
        gz.push(in);
        archive.assign(std::istreambuf_iterator<char>(gz), {});
    }
    // everyType is not a graph the handler builds: it reads, then fails the consistency test.
    EXPECT_EQ(zorv::loadDocumentFile(file, archive.size()).status, DocumentFileLoadStatus::inconsistentGraph);
    d3test::LogCapture log;
    EXPECT_EQ(zorv::loadDocumentFile(file, archive.size() - 1).status, DocumentFileLoadStatus::failed);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("inflates to more than"), std::string::npos);
}

TEST(DocumentFileLoad, TheLegacyConversionsAreDroppedHoweverALoadEnds)
{
    // A node whose details (version 1) hold a legacy bend graph, then a broken arc.
    const auto legacy = legacyChain();
    const auto withLegacy = [&](bool broken) {
        return documentWithStep(
            [&](OldWriter &w) {
                w.version("WorkStep", 3);
                w(std::int32_t(6), std::uint32_t(0), std::uint32_t(0), true, std::uint32_t(0), std::uint32_t(0),
                  std::int32_t(0));
                w.version("InternalWorkStepDetails", 1);
                w(legacy, std::shared_ptr<const vncad::bendgraph::DeductionBendGraph>());
                w.version("CreateWorkStepOptions", 3);
                w(false, false);
            },
            1, broken ? 1 : 0,
            broken ? std::function<void(OldWriter &)>([](OldWriter &w) { arc(w, 0, 7); }) : nullptr);
    };
    const auto loaded = zorv::loadDocumentFile(withLegacy(false));
    ASSERT_EQ(loaded.status, DocumentFileLoadStatus::success);
    EXPECT_TRUE(loaded.graph->node(0).workStep().hasBendData());
    EXPECT_EQ(zorv::cam::legacyBendGraphConversions().size(), 0u);
    EXPECT_EQ(zorv::loadDocumentFile(withLegacy(true)).status, DocumentFileLoadStatus::failed);
    EXPECT_EQ(zorv::cam::legacyBendGraphConversions().size(), 0u);
}

// ---- migrations of old graph structures

// Nodes are made in vertex order while reading: a node replaced afterwards by a derived one
// has the larger identifier, and keeps its root.
bool replacedAfterReading(const DocumentGraph &graph, vngraph::Vertex v, vngraph::Vertex later)
{
    return graph.node(v).nodeId().value() > graph.node(later).nodeId().value() &&
           graph.node(v).rootId().value() < graph.node(later).rootId().value();
}

TEST(DocumentFileMigrations, SheetsGetArticleAttributesOfTheirOwnInStructure0)
{
    // A sheet that shares its article attributes with its only target, and one that shares
    // them with the first of two targets.
    const auto graphOf = [](int targets, std::uint32_t structure) {
        DocumentGraph graph;
        const auto shared = std::make_shared<const zorv::ArticleAttributes>(zorv::ArticleAttributes{{{"k", 1}}});
        auto sheet = node(WorkStepType::sheet);
        sheet->setArticleAttributes(shared);
        graph.addVertex(std::move(sheet));
        for (int t = 0; t < targets; ++t) {
            auto cut = node(WorkStepType::sheetCutting);
            cut->setArticleAttributes(t == 0 ? shared : std::make_shared<const zorv::ArticleAttributes>());
            graph.addVertex(std::move(cut));
            graph.addArc(0, graph.vertexCount() - 1, {});
        }
        graph.graphData().setStructureVersion(structure);
        return graph;
    };
    const auto migrated = zorv::loadDocumentFile(fileOf(graphOf(1, 0)));
    ASSERT_EQ(migrated.status, DocumentFileLoadStatus::success);
    const DocumentGraph &read = *migrated.graph;
    EXPECT_EQ(read.graphData().structureVersion(), 0u) << "the structure version stays";
    EXPECT_NE(read.node(0).articleAttributes(), read.node(1).articleAttributes());
    EXPECT_TRUE(read.node(0).articleAttributes()->userData.isEmpty());
    EXPECT_EQ(read.node(1).articleAttributes()->userData, (zorv::UserData{{"k", 1}}));
    EXPECT_TRUE(replacedAfterReading(read, 0, 1));
    // Left as they are: a sheet with two targets, and any sheet in structure 1 and 2; the
    // shared attributes then fail the consistency test.
    for (const auto &[targets, structure] : {std::pair{2, 0u}, std::pair{1, 1u}, std::pair{1, 2u}}) {
        EXPECT_EQ(zorv::loadDocumentFile(fileOf(graphOf(targets, structure))).status,
                  DocumentFileLoadStatus::inconsistentGraph)
            << targets << " targets, structure " << structure;
    }
}

TEST(DocumentFileMigrations, FlatPartsOfABentArticleShareItsBendData)
{
    const auto deduction = std::make_shared<const vncad::bendgraph::DeductionBendGraph>(bendgraphtest::lGraph({}), false);
    const auto bendGraph = deduction->bendGraph();
    const double turn = 0.5;
    const auto bentRep = std::make_shared<const zorv::cam::TwoDimRepresentation>(
        zorv::cam::twoDimRepresentationFromPart(*deduction->deductedBendGraph().get(), turn, true));
    const auto bent = [&] {
        auto n = node(WorkStepType::sheetBending);
        n->workStep().twoDimRep = bentRep;
        n->workStep().internalDetails.bendGraph = bendGraph;
        n->workStep().internalDetails.deductionBendGraph = deduction;
        return n;
    };
    // The cut part before the bending: with the bending's graphs and its representation
    // (kept), or with a representation of its own and no bend data (replaced).
    for (const bool sharing : {true, false}) {
        SCOPED_TRACE(sharing);
        auto cut = node(WorkStepType::sheetCutting);
        if (sharing) {
            cut->workStep() = bent()->workStep();
            cut->workStep().type = WorkStepType::sheetCutting;
            cut->workStep().data = zorv::cam::initialWorkStepData(WorkStepType::sheetCutting);
        } else {
            auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
            rep->innerOuterPolygons = {{vngeo::d2::createRectangle(0, 0, 4, 3), {}}};
            cut->workStep().twoDimRep = rep;
        }
        DocumentGraph graph;
        graph.addVertex(cut);
        graph.addVertex(bent());
        graph.addArc(0, 1, {});
        graph.graphData().setStructureVersion(1);
        const auto result = zorv::loadDocumentFile(fileOf(graph));
        ASSERT_EQ(result.status, DocumentFileLoadStatus::success);
        const DocumentGraph &read = *result.graph;
        const auto &step = read.node(0).workStep();
        const auto &bentStep = read.node(1).workStep();
        EXPECT_EQ(step.internalDetails.bendGraph, bentStep.internalDetails.bendGraph);
        EXPECT_EQ(step.internalDetails.deductionBendGraph, bentStep.internalDetails.deductionBendGraph);
        if (sharing) {
            EXPECT_EQ(step.twoDimRep, bentStep.twoDimRep) << "left as it was";
            EXPECT_FALSE(replacedAfterReading(read, 0, 1));
        } else {
            EXPECT_NE(step.twoDimRep, bentStep.twoDimRep);
            EXPECT_TRUE(step.twoDimRep->isEquivalent(*bentStep.twoDimRep));
            EXPECT_EQ(step.twoDimRep->coordinateSystem, bentStep.twoDimRep->coordinateSystem) << "turned alike";
            EXPECT_TRUE(replacedAfterReading(read, 0, 1));
        }
    }
}

TEST(DocumentFileMigrations, AFailureOfTheBentPartsRepresentationFailsTheLoad)
{
    // A bend graph that cannot be laid out flat (both sides of its bend on flange 0):
    // migrating its cut part fails, and so does the load, with the reason logged.
    vncad::bendgraph::BendGraph chain(2);
    const auto bend = boost::add_edge(0, 1, chain).first;
    chain[bend].lhs.vertex = 0;
    chain[bend].rhs.vertex = 0;
    const auto deduction = std::make_shared<const vncad::bendgraph::DeductionBendGraph>(std::move(chain), false);
    auto bent = node(WorkStepType::sheetBending);
    bent->workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    bent->workStep().internalDetails.bendGraph = deduction->bendGraph();
    bent->workStep().internalDetails.deductionBendGraph = deduction;
    DocumentGraph graph;
    graph.addVertex(node(WorkStepType::sheetCutting));
    graph.addVertex(bent);
    graph.addArc(0, 1, {});
    graph.graphData().setStructureVersion(0);
    d3test::LogCapture log;
    EXPECT_EQ(zorv::loadDocumentFile(fileOf(graph)).status, DocumentFileLoadStatus::failed);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("Bend without a side"), std::string::npos) << log.lines().back();
}

} // namespace

// The bend drawings of zorv.node: the job's paths and the two script functions, with
// scene computations given by the tests.

#include "graphfixture.hpp"
#include "graphobjectharness.hpp"
#include "logcapture.hpp"
#include "sampleparts.hpp"

#include "scripting/jsgraphnode.hpp"
#include "scripting/jsutil.hpp"
#include "scripting/measurementscene.hpp"

#include "zorvbase/graph/documentgraph.hpp"
#include "vncad/measure/sceneassembly.hpp"
#include "vncad/part.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>

namespace {

using zorv::GraphNode;
using zorv::backend::computeTechnicalDrawings;
using zorv::backend::MeasurementSceneComputation;
using NodeObject = graphtest::GraphObjectHarness<zorv::backend::JsGraphNode>;

// Runs the drawing job in three ways: called directly, through the synchronous script function,
// and through the asynchronous one whose future is read in C++ or by JsUtil. Most tests hand the
// job a small computation with known cameras and segments, or one that throws, so that order, size
// and error path can be read off the result. The last test compares the node's own computation
// with a direct call on a real part. A vertex is taken after its graph is shown, because a vertex
// naming another graph is refused.
std::shared_ptr<const GraphNode> nodeWithPart(std::shared_ptr<const vncad::Part> part)
{
    auto node = graphtest::makeNode(zorv::cam::WorkStepType::sheetBending);
    node->workStep().part = std::move(part);
    return node;
}

// The brep is created once and shared by every part made here, while the part itself is new on
// each call. The Sheet feature is what gets the computation called: a part with an empty feature
// list never reaches it.
std::shared_ptr<const vncad::Part> sheetPart()
{
    static const std::shared_ptr<vngeo::d3::Brep> brep = vngeo::d3::Brep::create();
    std::vector<vncad::Feature> features;
    features.emplace_back(vncad::Sheet(brep));
    return std::make_shared<const vncad::Part>(*brep, std::move(features));
}

// The eye sits at x on the x axis, looking at the origin with z up. As x is the only thing that
// varies, it also tells which drawing a camera belongs to.
vngeo::d3::Camera3 camera(double x)
{
    return {{x, 0, 0}, {0, 0, 0}, {0, 0, 1}};
}

// Two scenes with one segment each, the first seen from x = 1, the second from x = 2.
std::vector<vncad::CameraScene> twoScenes(const vncad::Part &, double size)
{
    std::vector<vncad::CameraScene> scenes(2);
    for (int i = 0; i < 2; ++i) {
        scenes[i].camera = camera(i + 1);
        // The size goes into the end point's x and the index into its y. With size 30 the segments
        // end at (30, 0) and (30, 1), so a lost size or a swapped order shows up.
        scenes[i].scene.add(vngeo::d2::Segment(0, 0, size, i));
    }
    return scenes;
}

// Throws the exception type that the job catches itself, logs and turns into an empty result.
std::vector<vncad::CameraScene> failingPart(const vncad::Part &, double)
{
    throw vncad::Exception("no view along the bend");
}

// A required edge that is missing.
std::vector<vncad::CameraScene> missingEdge(const vncad::Part &, double)
{
    // value() on the empty optional throws std::bad_optional_access before any scene exists. That
    // is not a vncad::Exception, so it passes through the job to its caller.
    return {{camera(std::optional<double>().value()), {}}};
}

TEST(TechnicalDrawings, NodesWithoutSheetMetalPartsGiveNothingAndLogNothing)
{
    d3test::LogCapture log;
    const auto brep = vngeo::d3::Brep::create();
    int calls = 0;
    // Counts by reference, so calls made through a copy of this function object still reach the
    // same counter.
    const MeasurementSceneComputation counting = [&](const vncad::Part &part, double size) {
        ++calls;
        return twoScenes(part, size);
    };
    EXPECT_TRUE(computeTechnicalDrawings(nullptr, 30, counting).empty());
    EXPECT_TRUE(computeTechnicalDrawings(nodeWithPart(nullptr), 30, counting).empty());
    EXPECT_TRUE(computeTechnicalDrawings(nodeWithPart(std::make_shared<const vncad::Part>(*brep, std::vector<vncad::Feature>{})), 30, counting).empty());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST(TechnicalDrawings, ScenesInStepOrderEachItsOwnObject)
{
    const auto scenes = computeTechnicalDrawings(nodeWithPart(sheetPart()), 30, twoScenes);
    ASSERT_EQ(scenes.size(), 2u);
    // Compares the scene pointers, not their contents: two drawings must not share one scene
    // object.
    EXPECT_NE(scenes[0].scene, scenes[1].scene);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(scenes[i].camera, camera(i + 1));
        ASSERT_EQ(scenes[i].scene->segments.size(), 1u);
        EXPECT_EQ(scenes[i].scene->segments[0].value.to, vngeo::Point2d(30, i));
    }
}

TEST(TechnicalDrawings, FailuresOfThePartAreLoggedOnceOthersLeaveTheJob)
{
    {
        d3test::LogCapture log("%l|%v");
        EXPECT_TRUE(computeTechnicalDrawings(nodeWithPart(sheetPart()), 30, failingPart).empty());
        // Comparing the whole list checks level, text and that there is exactly one line.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"error|JsGraphNode computeTechnicalDrawings():  no view along the bend"});
    }
    EXPECT_THROW((void)computeTechnicalDrawings(nodeWithPart(sheetPart()), 30, missingEdge), std::bad_optional_access);
}

std::string json(const QVariant &value)
{
    // Object keys come out sorted, so the expected strings list center, eye, up whatever the order
    // of insertion.
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
}

struct DrawingNode
{
    NodeObject node;
    QVariant vertex;

    explicit DrawingNode(MeasurementSceneComputation computation, bool threads)
    {
        zorv::DocumentGraph g = graphtest::makeGraph("sheetBending");
        graphtest::changeNode(g, 0, [](GraphNode &n) { n.workStep().part = sheetPart(); });
        node.show(std::move(g));
        node.object.measurementSceneComputation = std::move(computation);
        node.object.useThreads = threads;
        // Must follow show(), since the variant names the graph that the node object currently
        // shows.
        vertex = zorv::backend::toVertexObjectVariant(node.vertex(0));
    }
};

// {scene handle, camera {eye, center, up}} per drawing, and the script's error for the
// failures the job does not catch.
TEST(BendMeasurementScenes, ScriptValuesAndErrors)
{
    DrawingNode drawing(twoScenes, false);
    auto &o = drawing.node.object;
    const QVariantList scenes = o.bendMeasurementScenes(drawing.vertex, 30).toList();
    ASSERT_EQ(scenes.size(), 2);
    const QVariantMap first = scenes[0].toMap();
    EXPECT_EQ(first.keys(), (QStringList{"camera", "scene"}));
    EXPECT_EQ(json(first["camera"]), R"({"center":{"entries":[0,0,0]},"eye":{"entries":[1,0,0]},"up":{"entries":[0,0,1]}})");
    EXPECT_NE(json(first["scene"]), json(scenes[1].toMap()["scene"]));
    EXPECT_EQ(drawing.node.takeErrors(), "");

    // Index 0 exists in the shown graph, so only the graph name makes this vertex invalid.
    const QVariant stale = zorv::backend::toVertexObjectVariant({0, "another graph"});
    EXPECT_EQ(o.bendMeasurementScenes(stale, 30).toList().size(), 0);
    EXPECT_EQ(drawing.node.takeErrors(), "node.bendMeasurementScenes(): Invalid Vertex.");
    EXPECT_EQ(json(o.asyncBendMeasurementScenes(stale, 30)).find(R"("_referenceId":-1)") != std::string::npos, true);
    // The same single message is expected again, which holds only because takeErrors() also clears
    // what it returns.
    EXPECT_EQ(drawing.node.takeErrors(), "node.bendMeasurementScenes(): Invalid Vertex.");

    o.measurementSceneComputation = missingEdge;
    const QVariant failed = o.bendMeasurementScenes(drawing.vertex, 30);
    // An invalid QVariant would convert to an empty list too, so the type is checked first: on
    // failure the script still gets a list.
    EXPECT_EQ(failed.userType(), QMetaType::QVariantList);
    EXPECT_TRUE(failed.toList().isEmpty());
    EXPECT_EQ(drawing.node.takeErrors(), "node.bendMeasurementScenes(): bad optional access");
}

TEST(AsyncBendMeasurementScenes, ReadyAtOnceWithoutThreadsOnThePoolWithThem)
{
    for (const bool threads : {false, true}) {
        DrawingNode drawing(twoScenes, threads);
        const auto future = drawing.node.object.asyncBendMeasurementScenesImpl(drawing.node.vertex(0), 30);
        ASSERT_TRUE(future);
        if (!threads) {
            // Checked only without threads, because a pool task may or may not have finished by
            // now.
            EXPECT_TRUE(future->isFinished());
        }
        const auto scenes = future->result();
        ASSERT_EQ(scenes.size(), 2u) << threads;
        EXPECT_EQ(scenes[1].camera, camera(2));
        EXPECT_EQ(drawing.node.takeErrors(), "");
    }
    // What the job does not catch is the future's exception, with its message.
    DrawingNode failing(missingEdge, true);
    const auto future = failing.node.object.asyncBendMeasurementScenesImpl(failing.node.vertex(0), 30);
    try {
        (void)future->result();
        // Without this line a result() that does not throw would skip the handler and let the test
        // pass.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "bad optional access");
    }
    // And without threads the call's own script error.
    DrawingNode direct(missingEdge, false);
    // Here the computation runs inside the call, so its exception becomes the script error at once
    // and no future is handed out.
    EXPECT_FALSE(direct.node.object.asyncBendMeasurementScenes(direct.vertex, 30).isValid());
    EXPECT_EQ(direct.node.takeErrors(), "node.asyncBendMeasurementScenes(): bad optional access");
}

// zorv.util reads the drawings' future: class versions on the first record of each type,
// and a failure of the task on the pool as the script's error with its message.
TEST(AsyncBendMeasurementScenes, ReadByGetFutureResult)
{
    DrawingNode drawing(twoScenes, true);
    // Uses the node's own referencer and profile, as the future handed out by the node is read
    // through this second object.
    zorv::backend::JsUtil util(&drawing.node.activeReferencer, &drawing.node.profile);
    std::vector<std::string> errors;
    QObject::connect(&util, &zorv::backend::JsUtil::throwErrorSignal,
                     [&](const QString &message) { errors.push_back(message.toStdString()); });
    const QVariant future = drawing.node.object.asyncBendMeasurementScenes(drawing.vertex, 30);
    const QVariantList scenes = util.getFutureResult(future).toList();
    ASSERT_EQ(scenes.size(), 2);
    // The eye is the first point written and carries the version; the center, a second point, does
    // not. The up vector is another type and carries its own.
    EXPECT_EQ(json(scenes[0].toMap()["camera"]),
              R"({"center":{"entries":[0,0,0]},"eye":{"entries":[1,0,0],"serialization_version":0},)"
              R"("serialization_version":0,"up":{"entries":[0,0,1],"serialization_version":0}})");
    EXPECT_EQ(scenes[0].toMap()["serialization_version"], QVariant(0u));
    // The second drawing repeats types already written, so no version appears at any depth.
    EXPECT_EQ(json(scenes[1]).find("serialization_version"), std::string::npos);

    drawing.node.object.measurementSceneComputation = missingEdge;
    EXPECT_FALSE(util.getFutureResult(drawing.node.object.asyncBendMeasurementScenes(drawing.vertex, 30)).isValid());
    // The list covers the whole test, so this also shows that the earlier successful read raised
    // no error.
    EXPECT_EQ(errors, std::vector<std::string>{"util.getFutureResult(): bad optional access"});
}

// The program's own drawings of the front panel: the script's list and the future's list
// hold the same cameras, in step order, each scene its own handle.
TEST(BendMeasurementScenes, FrontPanelSyncAndAsyncAgree)
{
    const auto panel = sampletest::samplePart("openamr_MMP.00.00.00.001_Front_panel.STEP");
    ASSERT_TRUE(panel);
    const auto expected = vncad::computeMeasurementScenes(*panel, 30);
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(expected.empty());
    zorv::DocumentGraph g = graphtest::makeGraph("sheetBending");
    graphtest::changeNode(g, 0, [&](GraphNode &n) { n.workStep().part = panel; });
    NodeObject node;
    node.show(std::move(g));
    node.object.useThreads = true;
    const QVariantList scenes = node.object.bendMeasurementScenes(zorv::backend::toVertexObjectVariant(node.vertex(0)), 30).toList();
    const auto future = node.object.asyncBendMeasurementScenesImpl(node.vertex(0), 30);
    const auto later = future->result();
    // Both sizes are asserted before the loop, which indexes the two results by the positions of
    // the expected list.
    ASSERT_EQ(scenes.size(), static_cast<int>(expected.size()));
    ASSERT_EQ(later.size(), expected.size());
    std::set<std::string> handles;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &eye = expected[i].camera.eye;
        EXPECT_EQ(json(scenes[int(i)].toMap()["camera"].toMap()["eye"]),
                  json(QVariantMap{{"entries", QVariantList{eye.x(), eye.y(), eye.z()}}}));
        EXPECT_EQ(later[i].camera, expected[i].camera);
        EXPECT_EQ(later[i].scene->size(), expected[i].scene.size());
        handles.insert(json(scenes[int(i)].toMap()["scene"]));
    }
    // Equal handles would collapse in the set, so a full count means that no two drawings share
    // one.
    EXPECT_EQ(handles.size(), expected.size());
    EXPECT_EQ(node.takeErrors(), "");
}

} // namespace

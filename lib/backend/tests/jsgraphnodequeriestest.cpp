// The zorv.node queries that try work-step creations (on stub creators put in through the
// CAM services) and those that compute from bend graphs and parts built here.

#include "bendgraphfixtures.hpp"
#include "graphfixture.hpp"
#include "graphobjectharness.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/jsgraphnode.hpp"

#include "zorvbase/cam/sheetbending.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "vnqtbase/future.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <thread>

namespace {

using graphtest::makeGraph;
using zorv::DocumentGraph;
using zorv::GraphNode;
using zorv::backend::JsGraphNode;
using zorv::backend::VertexObject;
using zorv::cam::WorkStepType;
namespace bg = vncad::bendgraph;

using NodeObject = graphtest::GraphObjectHarness<JsGraphNode>;
using Types = std::vector<WorkStepType>;

constexpr double pi = std::numbers::pi;

// Services replaced for one test and restored after it.
class ServicesScope
{
public:
    explicit ServicesScope(zorv::cam::Services replacement)
        : previous(zorv::cam::setServices(std::move(replacement)))
    {
    }
    ~ServicesScope() { zorv::cam::setServices(previous); }

private:
    zorv::cam::Services previous;
};

// The global pool limited to `threads` for one test.
class PoolScope
{
public:
    explicit PoolScope(int threads)
        : previous(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~PoolScope()
    {
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(previous);
    }

private:
    int previous;
};

// A creator that makes sheet, sheetCutting, tube and userDefinedBase steps, refuses the
// rest and throws for sheetBending, counting its calls.
zorv::cam::Services stubCreator(std::atomic<int> &calls)
{
    zorv::cam::Services s;
    s.createWorkStep = [&calls](const zorv::cam::WorkStep &, WorkStepType type,
                                const std::optional<zorv::cam::CreateWorkStepOptions> &) {
        ++calls;
        if (type == WorkStepType::sheetBending) {
            throw std::runtime_error("no bend graph");
        }
        zorv::cam::WorkStepReply reply;
        const std::set<WorkStepType> made{WorkStepType::sheet, WorkStepType::sheetCutting, WorkStepType::tube,
                                          WorkStepType::userDefinedBase};
        if (made.contains(type)) {
            reply.status = 1;
            reply.workStep.type = type;
        }
        return reply;
    };
    return s;
}

// On a pool of one thread and of eight, with threads and in single-thread mode: the same
// answers, in list order, a throwing trial as an unavailable type, and the force check
// (a pool task that starts trial tasks of its own) completing on one thread too.
TEST(NodeWorkStepAvailability, AnswersOnEveryPoolSize)
{
    std::atomic<int> calls = 0;
    const ServicesScope services(stubCreator(calls));
    NodeObject node;
    node.show(makeGraph("userDefinedBase sheetCutting"));
    const Types all{WorkStepType::sheet, WorkStepType::sheetCutting, WorkStepType::userDefinedBase, WorkStepType::tube};
    struct Case
    {
        Types given;
        Types expected;
    };
    const std::vector<Case> cases{
        {{}, all},
        {{WorkStepType::tube, WorkStepType::sheet, WorkStepType::tube},
         {WorkStepType::tube, WorkStepType::sheet, WorkStepType::tube}},
        {{WorkStepType::sheetBending, WorkStepType::undefined, WorkStepType::joining}, {}},
        {{WorkStepType::sheetBending, WorkStepType::sheetCutting}, {WorkStepType::sheetCutting}},
    };
    for (const int threads : {1, 8}) {
        const PoolScope pool(threads);
        for (const bool useThreads : {true, false}) {
            node.object.useThreads = useThreads;
            for (const Case &c : cases) {
                EXPECT_EQ(node.object.checkWorkStepAvailabilityImpl(node.vertex(1), c.given), c.expected)
                    << threads << " threads, " << c.given.size() << " types";
            }
            calls = 0;
            const auto force = node.object.asyncCanForceSheetMetalPartImpl(node.vertex(0));
            if (!useThreads) {
                EXPECT_TRUE(force->isFinished()) << "ready at once in single-thread mode";
            }
            EXPECT_TRUE(force->result()) << threads;
            EXPECT_EQ(calls, 2) << "sheetCutting and sheetBending tried";
            calls = 0;
            EXPECT_FALSE(node.object.asyncCanForceSheetMetalPartImpl(node.vertex(1))->result());
            EXPECT_EQ(calls, 0) << "nothing tried for a node that is not userDefinedBase";
        }
    }
    EXPECT_EQ(node.takeErrors(), "");
}

// Every trial is started before the first is waited for: trials that each wait until all
// of them have begun still all come back available.
TEST(NodeWorkStepAvailability, TrialsRunTogether)
{
    std::atomic<int> started = 0;
    zorv::cam::Services s;
    s.createWorkStep = [&started](const zorv::cam::WorkStep &, WorkStepType type,
                                  const std::optional<zorv::cam::CreateWorkStepOptions> &) {
        ++started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started < 3 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        zorv::cam::WorkStepReply reply;
        reply.status = started >= 3 ? 1 : 0;
        reply.workStep.type = started >= 3 ? type : WorkStepType::undefined;
        return reply;
    };
    const ServicesScope services(s);
    const PoolScope pool(8);
    const auto node = graphtest::makeNode(WorkStepType::userDefinedBase);
    const Types types{WorkStepType::sheet, WorkStepType::tube, WorkStepType::joining};
    EXPECT_EQ(zorv::backend::checkWorkStepAvailabilityImplImpl(*node, types, true), types);
}

// The trial hands the node's initial options on; the real creator refuses a node without
// a part instead of failing.
TEST(NodeWorkStepAvailability, TrialInputAndRealCreator)
{
    std::optional<zorv::cam::CreateWorkStepOptions> seen;
    zorv::cam::Services s;
    s.createWorkStep = [&seen](const zorv::cam::WorkStep &, WorkStepType,
                               const std::optional<zorv::cam::CreateWorkStepOptions> &options) {
        seen = options;
        return zorv::cam::WorkStepReply{};
    };
    {
        const ServicesScope services(s);
        auto node = graphtest::makeNode(WorkStepType::userDefinedBase);
        node->setInitialGraphNodeAttributes(zorv::InitialGraphNodeAttributes{{true, false, WorkStepType::tube}});
        EXPECT_EQ(zorv::backend::isWorkStepTypeAvailable(*node, WorkStepType::sheetCutting),
                  std::pair(WorkStepType::sheetCutting, false));
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, (zorv::cam::CreateWorkStepOptions{true, false, WorkStepType::sheetCutting}));
    }
    const auto bare = graphtest::makeNode(WorkStepType::userDefinedBase);
    EXPECT_TRUE(zorv::backend::checkWorkStepAvailabilityImplImpl(*bare, {WorkStepType::sheetCutting,
                                                                          WorkStepType::sheetBending, WorkStepType::undefined},
                                                                 false)
                    .empty());
    EXPECT_FALSE(zorv::backend::canForceSheetMetalPartImplImpl(nullptr, false));
}

// ---- bend lines and flange lengths on hand-built graphs

constexpr double t = 2;

ServicesScope thicknessOf(std::optional<double> thickness)
{
    zorv::cam::Services s;
    s.sheetThickness = [thickness](const zorv::cam::WorkStep &) { return thickness; };
    return ServicesScope(s);
}

// A node of the type whose constructed and computed bend graphs are given.
std::shared_ptr<GraphNode> bentNode(WorkStepType type, const bg::BendGraph &constructed, const bg::BendGraph &computed,
                                    std::vector<std::vector<vngeo::d2::Segment>> bendLines)
{
    auto node = graphtest::makeNode(type);
    auto &step = node->workStep();
    step.internalDetails.bendGraph = std::make_shared<const bg::BendGraph>(constructed);
    step.internalDetails.deductionBendGraph = zorv::cam::makeDeductionBendGraph(computed, false);
    auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
    rep->bendLines = std::move(bendLines);
    step.twoDimRep = rep;
    return node;
}

bg::BendDataStandard &standard(bg::BendGraph &g, std::size_t bend)
{
    auto edges = boost::edges(g).first;
    std::advance(edges, bend);
    return std::get<bg::BendDataStandard>(g[*edges].data);
}

void makeInvalid(bg::BendGraph &g, std::size_t bend)
{
    auto edges = boost::edges(g).first;
    std::advance(edges, bend);
    bg::detail::makeValueless(g[*edges].data);
}

DocumentGraph graphOf(std::vector<std::shared_ptr<GraphNode>> nodes)
{
    DocumentGraph g;
    for (auto &n : nodes) {
        g.addVertex(std::move(n));
    }
    return g;
}

// An invalid bend keeps its own position as descriptor (bend 0 stays the only #0); a
// computed radius below the thickness gives inner radius 0; the radii are outer radii.
TEST(NodeBendLineData, EntriesPerComputedBend)
{
    const auto scope = thicknessOf(t);
    // The computed graph is derived from the constructed one (a bend without valid data
    // fails the derivation), so the flagged bend sits in the constructed graph here.
    bg::BendGraph constructed = bendgraphtest::cornerGraph(3, t, 0); // outer radius 5
    makeInvalid(constructed, 1);
    bg::BendGraph computed = bendgraphtest::cornerGraph(3, t, 0);
    standard(computed, 0).outerRadius = 1.5;
    standard(computed, 0).angle = -pi / 2;
    NodeObject node;
    node.show(graphOf({bentNode(WorkStepType::sheetBending, constructed, computed,
                                {{vngeo::d2::Segment(0, 0, 0, 10)}, {vngeo::d2::Segment(1, 1, 2, 2)}}),
                       graphtest::makeNode(WorkStepType::sheetCutting), graphtest::makeNode(WorkStepType::sheet)}));
    const auto lines = node.object.computeBendLineDataImpl(node.vertex(0));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    const auto &first = (*lines)[0];
    EXPECT_DOUBLE_EQ(first.constructedInnerRadius, 3);
    EXPECT_DOUBLE_EQ(first.resultingInnerRadius, 0);
    EXPECT_DOUBLE_EQ(first.bendAngle, -pi / 2);
    EXPECT_EQ(first.bendDescriptor, 0);
    ASSERT_EQ(first.segments.size(), 1u);
    const auto &segment = std::get<zorv::backend::SegmentContent<zorv::backend::SegmentType::line>>(first.segments[0].segment);
    EXPECT_EQ(segment.to, vngeo::Point2d(0, 10));
    const auto &invalid = (*lines)[1];
    EXPECT_EQ(invalid.bendDescriptor, 1);
    EXPECT_EQ(invalid.constructedInnerRadius + invalid.resultingInnerRadius + invalid.bendAngle, 0);
    EXPECT_TRUE(invalid.segments.empty());

    // Through the script function: the five members as scripts read them.
    const QVariantList value = node.object.computeBendLineData(zorv::backend::toVertexObjectVariant(node.vertex(0))).toList();
    ASSERT_EQ(value.size(), 2);
    EXPECT_EQ(value[1].toMap().keys(), (QStringList{"bendAngle", "bendDescriptor", "constructedInnerRadius",
                                                    "resultingInnerRadius", "segments"}));
    EXPECT_EQ(value[1].toMap().value("bendDescriptor").toInt(), 1);
    EXPECT_EQ(value[0].toMap().value("segments").toList().size(), 1);

    // A sheet-cutting node without computed data has no bends; a sheet node no answer.
    EXPECT_EQ(node.object.computeBendLineDataImpl(node.vertex(1)), std::nullopt) << "no representation";
    EXPECT_EQ(node.object.computeBendLineDataImpl(node.vertex(2)), std::nullopt);
    EXPECT_EQ(node.takeErrors(), "");
}

// A computation of the computed data that failed is the script error of the call, not an
// empty answer.
TEST(NodeBendLineData, FailedComputationIsAScriptError)
{
    const auto scope = thicknessOf(t);
    bg::BendGraph broken = bendgraphtest::cornerGraph(3, t, 0);
    makeInvalid(broken, 0);
    NodeObject node;
    node.show(graphOf({bentNode(WorkStepType::sheetBending, broken, broken, {{}, {}})}));
    EXPECT_FALSE(node.object.computeBendLineData(zorv::backend::toVertexObjectVariant(node.vertex(0))).isValid());
    EXPECT_EQ(node.takeErrors().rfind("node.computeBendLineData(): ", 0), 0u);
}

TEST(NodeBendLineData, EmptyWithoutComputedData)
{
    const auto scope = thicknessOf(t);
    auto node = graphtest::makeNode(WorkStepType::sheetCutting);
    node->workStep().twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    NodeObject object;
    object.show(graphOf({node}));
    const auto lines = object.object.computeBendLineDataImpl(object.vertex(0));
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->empty());
}

// Lengths to the virtual sharp on an L (flange 0 reaches 40 before the bend line, flange
// 1 30 after the bend zone) and on the corner graph, whose second bend frame is turned.
TEST(NodeBendLineFlangeLengths, AgainstTheLegLengths)
{
    const auto scope = thicknessOf(1);
    struct Case
    {
        const char *name;
        double angle;
        std::function<void(bg::BendGraph &)> change;
        double lhs;
        double rhs;
        std::int32_t descriptor;
    };
    const double r = 3; // outer radius of an inner radius 2 at thickness 1
    const double rad170 = 170 * pi / 180;
    const std::vector<Case> cases{
        {"90 degrees", pi / 2, {}, 40 + r, 30 + r, 0},
        // The tangent term stops at 150 degrees, the bend zone keeps the full angle.
        {"170 degrees", rad170, {}, 40 + std::tan(75 * pi / 180) * r, 30 + std::tan(75 * pi / 180) * r, 0},
        {"bent down: the radius is taken whole", pi / 2,
         [](bg::BendGraph &g) {
             standard(g, 0).outerRadius = 2; // the zone stays 2 pi / 2 wide
             standard(g, 0).angle = -pi / 2;
         },
         40 + 2, 30 + 2, 0},
        {"flange beyond the bend line", pi / 2, [](bg::BendGraph &g) { g[0].area = bendgraphtest::rectangle(5, 0, 40, 50); },
         r, 30 + r, 0},
        {"invalid bend", pi / 2, [](bg::BendGraph &g) { makeInvalid(g, 0); }, 0, 0, -1},
    };
    NodeObject node;
    for (const Case &c : cases) {
        bg::BendGraph g = bendgraphtest::lGraph({2, 1, c.angle, 50, 0});
        if (c.change) {
            c.change(g);
        }
        node.show(graphOf({bentNode(WorkStepType::sheetBending, g, g, {})}));
        const auto lengths = node.object.computeBendLineFlangeLengthsImpl(node.vertex(0));
        ASSERT_TRUE(lengths) << c.name;
        ASSERT_EQ(lengths->size(), 1u) << c.name;
        EXPECT_NEAR((*lengths)[0].flangeLengthLhs, c.lhs, 1e-9) << c.name;
        EXPECT_NEAR((*lengths)[0].flangeLengthRhs, c.rhs, 1e-9) << c.name;
        EXPECT_EQ((*lengths)[0].bendDescriptor, c.descriptor) << c.name;
    }
    const bg::BendGraph corner = bendgraphtest::cornerGraph(2, 1, 0);
    node.show(graphOf({bentNode(WorkStepType::sheetBending, corner, corner, {})}));
    const QVariantList value =
        node.object.computeBendLineFlangeLengths(zorv::backend::toVertexObjectVariant(node.vertex(0))).toList();
    ASSERT_EQ(value.size(), 2);
    EXPECT_EQ(value[1].toMap().keys(), (QStringList{"bendDescriptor", "flangeLengthLhs", "flangeLengthRhs"}));
    const auto lengths = node.object.computeBendLineFlangeLengthsImpl(node.vertex(0));
    ASSERT_TRUE(lengths);
    ASSERT_EQ(lengths->size(), 2u);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_NEAR((*lengths)[i].flangeLengthLhs, 100 + r, 1e-9) << i;
        EXPECT_NEAR((*lengths)[i].flangeLengthRhs, 30 + r, 1e-9) << i;
        EXPECT_EQ((*lengths)[i].bendDescriptor, i);
    }
    EXPECT_EQ(node.takeErrors(), "");
}

// Nodes without the data asked for: texts with the vertex index, or no answer at all.
TEST(NodeGeometryQueries, MissingDataTexts)
{
    NodeObject node;
    node.show(makeGraph("sheet sheet sheetCutting sheetBending"));
    auto &o = node.object;
    const std::vector<std::pair<const char *, std::function<bool()>>> cases{
        {"node.computeBendLineData(): GraphNode for vertex 3 does not provide sheet thickness.",
         [&] { return !o.computeBendLineDataImpl(node.vertex(3)); }},
        {"node.computeBendLineFlangeLengths(): GraphNode for vertex 3 does not provide sheet thickness.",
         [&] { return !o.computeBendLineFlangeLengthsImpl(node.vertex(3)); }},
        {"node.computeBendLineFlangeLengths(): GraphNode for vertex 2 is not of type sheetBending.",
         [&] { return !o.computeBendLineFlangeLengthsImpl(node.vertex(2)); }},
        {"", [&] { return !o.prismNestingImpl(node.vertex(1)); }},
    };
    for (const auto &[text, absent] : cases) {
        EXPECT_TRUE(absent()) << text;
        EXPECT_EQ(node.takeErrors(), text);
    }
}

} // namespace

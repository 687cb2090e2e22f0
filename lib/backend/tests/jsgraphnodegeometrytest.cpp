// The zorv.node queries on real geometry: the front panel sample (four 90 degree bends,
// inner radius 2.4, 2 mm) made a bending step by the real creator, and a kit-built bent
// strip for the prism camera.

#include "graphfixture.hpp"
#include "graphobjectharness.hpp"
#include "sampleparts.hpp"
#include "sheetfixtures.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/jsgraphnode.hpp"

#include "cam/dispatch.hpp"
#include "vncad/prismbody.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "vnqtbase/future.hpp"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>

namespace {

using zorv::backend::JsGraphNode;
using zorv::cam::WorkStepType;

using NodeObject = graphtest::GraphObjectHarness<JsGraphNode>;

constexpr double pi = std::numbers::pi;

std::shared_ptr<const vngeo::d3::Assembly> assemblyOf(const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    auto root = vngeo::d3::Assembly::create();
    root->setBrep(brep);
    return root;
}

zorv::DocumentGraph graphOf(std::vector<std::shared_ptr<zorv::GraphNode>> nodes)
{
    zorv::DocumentGraph g;
    for (auto &n : nodes) {
        g.addVertex(std::move(n));
    }
    return g;
}

class FrontPanel : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        part = sampletest::samplePart("openamr_MMP.00.00.00.001_Front_panel.STEP");
        ASSERT_TRUE(part);
        input.type = WorkStepType::userDefinedBase;
        input.part = part;
        input.inputAssembly = assemblyOf(part->brep());
        // The panel's countersinks keep a bending step from being made unless it is asked
        // for by type, as the trials do.
        const auto reply = zorv::cam::createWorkStep(input, WorkStepType::sheetBending,
                                                     zorv::cam::CreateWorkStepOptions{false, false, WorkStepType::sheetBending});
        ASSERT_NE(reply.status, 0);
        bending = reply.workStep;
    }
    static void TearDownTestSuite() { part.reset(); }

    static inline std::shared_ptr<const vncad::Part> part;
    static inline zorv::cam::WorkStep input;
    static inline zorv::cam::WorkStep bending;
};

// Four bends of |angle| pi / 2 and inner radius 2.4 with their line pieces; flange lengths
// against the solid's box.
TEST_F(FrontPanel, BendLineDataAndFlangeLengths)
{
    auto node = graphtest::makeNode(WorkStepType::sheetBending);
    node->workStep() = bending;
    NodeObject object;
    object.show(graphOf({node}));
    const auto lines = object.object.computeBendLineDataImpl(object.vertex(0));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto &line = (*lines)[i];
        EXPECT_NEAR(std::abs(line.bendAngle), pi / 2, 1e-6) << i;
        EXPECT_NEAR(line.constructedInnerRadius, 2.4, 1e-6) << i;
        EXPECT_NEAR(line.resultingInnerRadius, 2.4, 1e-6) << i;
        EXPECT_EQ(line.bendDescriptor, static_cast<std::int32_t>(i));
        EXPECT_FALSE(line.segments.empty()) << i;
    }
    // The panel is a tray: each bend joins a rim flange (lhs) to the base (rhs). Lengths
    // run to the virtual sharp of the outer surfaces, so a rim is the tray's height and the
    // base plus the tangent term k = 4.4 of the opposite bend is its width or depth, as
    // the solid's box gives them (the kit's box allows for the edge tolerance).
    const auto &box = part->brep()->boundingBox();
    std::array<double, 3> extents{};
    for (std::size_t k = 0; k < 3; ++k) {
        extents[k] = box.upper[k] - box.lower[k];
    }
    std::sort(extents.begin(), extents.end());
    const auto lengths = object.object.computeBendLineFlangeLengthsImpl(object.vertex(0));
    ASSERT_TRUE(lengths);
    ASSERT_EQ(lengths->size(), 4u);
    std::multiset<long> across;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR((*lengths)[i].flangeLengthLhs, extents[0], 0.05) << i;
        const double base = (*lengths)[i].flangeLengthRhs + 4.4;
        EXPECT_TRUE(std::abs(base - extents[1]) < 0.05 || std::abs(base - extents[2]) < 0.05) << i << ": " << base;
        across.insert(std::lround(base));
        EXPECT_EQ((*lengths)[i].bendDescriptor, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(across, (std::multiset<long>{std::lround(extents[1]), std::lround(extents[1]), std::lround(extents[2]),
                                           std::lround(extents[2])}))
        << "two bends across each way";
    EXPECT_EQ(object.takeErrors(), "");
}

// The real creators on the panel: a user-defined base node can be forced into sheet
// metal, also when the check runs as a task on a pool of one thread that must run its
// own trials while it waits.
TEST_F(FrontPanel, ForceCheckWithRealCreators)
{
    auto node = graphtest::makeNode(WorkStepType::userDefinedBase);
    node->workStep() = input;
    NodeObject object;
    object.show(graphOf({node}));
    const int previous = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    object.object.useThreads = true;
    EXPECT_TRUE(object.object.asyncCanForceSheetMetalPartImpl(object.vertex(0))->result());
    const auto available = object.object.checkWorkStepAvailabilityImpl(
        object.vertex(0), {WorkStepType::tubeCutting, WorkStepType::sheetBending, WorkStepType::undefined});
    EXPECT_EQ(available, std::vector<WorkStepType>{WorkStepType::sheetBending});
    QThreadPool::globalInstance()->setMaxThreadCount(previous);
    EXPECT_EQ(object.takeErrors(), "");
}

// The camera looks along the bend lines of an L strip (extruded along z) in world
// directions: up is x while the view runs along z, y once a parent turns it onto x. A part
// whose bend lines form more than one group of parallel lines has no prism camera.
TEST(NodePrismCamera, AlongTheExtrusion)
{
    const auto &l = sheettest::bentProfiles().front();
    const auto brep = sheettest::brepOf(sheettest::bentStrip(l.legs, l.turns, 2, 2, 30));
    const auto strip = sampletest::detectedPart(brep);
    ASSERT_TRUE(strip);
    vngeo::CoordinateSystem<double, 3> turned; // z onto x: a quarter turn about y
    turned.unitaryMatrix = vngeo::Matrix<double, 3, 3>{};
    turned.unitaryMatrix(0, 2) = 1;
    turned.unitaryMatrix(1, 1) = 1;
    turned.unitaryMatrix(2, 0) = -1;
    struct Case
    {
        const char *name;
        vngeo::CoordinateSystem<double, 3> parent;
        vngeo::Vector<double, 3> view;
        vngeo::Vector<double, 3> up;
    };
    const std::vector<Case> cases{
        {"unturned", {}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}},
        {"turned by the parent", turned, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    };
    for (const Case &c : cases) {
        auto root = vngeo::d3::Assembly::create();
        root->setCoordinateSystem(c.parent);
        auto child = vngeo::d3::Assembly::create(std::weak_ptr<vngeo::d3::Assembly>(root));
        child->setBrep(brep);
        root->addSubAssembly(std::move(child));
        auto node = graphtest::makeNode(WorkStepType::sheetBending);
        node->workStep().part = strip;
        node->workStep().assembly = root;
        NodeObject object;
        object.show(graphOf({node}));
        const auto camera = object.object.prismNestingImpl(object.vertex(0));
        ASSERT_TRUE(camera) << c.name;
        EXPECT_EQ(camera->eye, (vngeo::Point<double, 3>{0.0, 0.0, 0.0})) << c.name;
        for (std::size_t k = 0; k < 3; ++k) {
            // The bend line's direction is a tangent: either sense is the extrusion.
            EXPECT_NEAR(std::abs(camera->center[k]), c.view[k], 1e-9) << c.name << " " << k;
        }
        EXPECT_EQ(camera->up, c.up) << c.name;
        const QVariantMap value =
            object.object.prismBodyCamera(zorv::backend::toVertexObjectVariant(object.vertex(0))).toMap();
        EXPECT_EQ(value.keys(), (QStringList{"center", "eye", "up"})) << c.name;
        EXPECT_EQ(value.value("up").toMap().value("entries").toList().size(), 3) << c.name;
    }
    const auto panel = sampletest::samplePart("openamr_MMP.00.00.00.001_Front_panel.STEP");
    ASSERT_TRUE(panel);
    EXPECT_GT(vncad::prismBodyProfile(panel->sheet()).size(), 1u);
    auto node = graphtest::makeNode(WorkStepType::sheetBending);
    node->workStep().part = panel;
    node->workStep().assembly = assemblyOf(panel->brep());
    NodeObject object;
    object.show(graphOf({node}));
    EXPECT_EQ(object.object.prismNestingImpl(object.vertex(0)), std::nullopt);
}

} // namespace

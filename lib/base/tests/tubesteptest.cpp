// The tube work step: creation, parts per tube and the tubes needed, the layout of all
// tubes with their parts, and the direction test of tube contours.

#include "cam/tubestep.hpp"

#include "d3support.hpp"
#include "tubefixtures.hpp"

#include "testsupport.hpp"

#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/assembly.hpp"

#include "brepkit/brepkit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using vngeo::CoordinateSystem;
using vngeo::d3::Assembly;
using zorv::cam::TubeNestingResult;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepDataContent;
using zorv::cam::WorkStepType;
using TubeInput = zorv::cam::WorkStepUpdateInput<WorkStepType::tube>;

// A rectangular tube along x from 0 to `length`, 40 wide (y) and 20 high (z), wall 2,
// with a round cut-out through its upper wall.
std::shared_ptr<const vngeo::d3::Brep> rectangularTube(double length)
{
    const auto outer = brepkit::makeBox({0, -20, -10}, {length, 20, 10});
    const auto inner = brepkit::makeBox({-1, -18, -8}, {length + 1, 18, 8});
    const auto hollow = brepkit::boolean(outer.value(), inner.value(), brepkit::BooleanOperation::subtract);
    const auto drill = brepkit::makeCylinder({{length / 2, 0, 5}, {1, 0, 0}, {0, 1, 0}}, 6, 10);
    return d3test::brepOf(brepkit::boolean(hollow.value(), drill.value(), brepkit::BooleanOperation::subtract));
}

// The frame that turns the z axis onto the x axis (x onto -z), at the point.
CoordinateSystem<double, 3> zOntoX(double x, double y, double z)
{
    CoordinateSystem<double, 3> cs = d3test::at(x, y, z);
    cs.unitaryMatrix.entries = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    return cs;
}

// The frame that turns the y axis onto the x axis (a quarter turn about z backwards).
CoordinateSystem<double, 3> yOntoX(double x, double y, double z)
{
    CoordinateSystem<double, 3> cs = d3test::at(x, y, z);
    cs.unitaryMatrix.entries = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    return cs;
}

// The part as the tube-cutting step hands it on: one node under a root.
std::shared_ptr<const Assembly> partNode(std::shared_ptr<const vngeo::d3::Brep> brep,
                                         const CoordinateSystem<double, 3> &cs = {})
{
    auto node = Assembly::create();
    node->setName("tube part");
    node->setBrep(std::move(brep));
    node->setCoordinateSystem(cs);
    return node;
}

WorkStep tubeStep(std::shared_ptr<const Assembly> part)
{
    WorkStep step;
    step.type = WorkStepType::tube;
    step.data = zorv::cam::initialWorkStepData(WorkStepType::tube);
    step.assembly = std::move(part);
    return step;
}

const std::optional<TubeNestingResult> &nestingOf(const WorkStep &step)
{
    return std::get<WorkStepDataContent<WorkStepType::tube>>(step.data).tubeNestingResult;
}

// The box of the node in its parent's frame, through the assembly's own box of a tree.
vngeo::Box<double, 3> boxInParent(const Assembly &node)
{
    auto holder = Assembly::create();
    holder->addSubAssembly(Assembly::deepCopy(node, holder));
    return vngeo::d3::boundingBox3d(*holder);
}

// The part's extents along the parent axes, as the nesting sees them (the solid's box,
// which is a little larger than the solid).
vngeo::Vector<double, 3> parentExtents(const Assembly &part)
{
    const auto box = boxInParent(part);
    return box.upper - box.lower;
}

double lengthAlongX(const Assembly &part)
{
    return parentExtents(part).x();
}

// (parts on the tube, tubes) of each nesting.
using Counts = std::vector<std::pair<std::size_t, int>>;

Counts countsOf(const TubeNestingResult &result)
{
    Counts counts;
    for (const auto &n : result.nestings) {
        counts.emplace_back(n.transformations.size(), n.multiplicity);
    }
    return counts;
}

const std::shared_ptr<const Assembly> &rectangularPart()
{
    static const std::shared_ptr<const Assembly> part = partNode(rectangularTube(1000));
    return part;
}

TEST(camTubeStep, CreationAcceptsOnlyTubeStepsAndChangesNothing)
{
    const auto part = rectangularPart();
    for (const auto &[type, status] : std::vector<std::pair<WorkStepType, int>>{{WorkStepType::tube, 1},
                                                                               {WorkStepType::undefined, 0},
                                                                               {WorkStepType::tubeCutting, 0},
                                                                               {WorkStepType::sheetBending, 0}}) {
        WorkStep step = tubeStep(part);
        step.type = type;
        const auto reply = zorv::cam::createWorkStep<WorkStepType::tube>(step, zorv::cam::CreateWorkStepOptions{true});
        EXPECT_EQ(reply.status, status) << static_cast<int>(type);
        EXPECT_TRUE(reply.indicators.empty());
        EXPECT_EQ(reply.workStep.type, type);
        EXPECT_EQ(reply.workStep.assembly, part);
        EXPECT_FALSE(reply.workStep.inputAssembly);
        EXPECT_FALSE(nestingOf(reply.workStep));
    }
}

// The nestings for a part of length e (the rectangular tube's x extent, about 1000), with
// the step along the tube of (e - 1e-6) + distance.
TEST(camTubeStep, PartsPerTubeAndTubesNeeded)
{
    const auto part = rectangularPart();
    const double e = lengthAlongX(*part);
    ASSERT_NEAR(e, 1000, 1e-3);
    const double exact = e - 1e-6;
    struct Case
    {
        const char *name;
        TubeInput input;
        std::optional<Counts> expected; // none: no nesting at all
    };
    const std::vector<Case> cases{
        {"twelve on tubes of five", {6000, 12, 10}, Counts{{5, 2}, {2, 1}}},
        {"a multiple of five", {6000, 10, 10}, Counts{{5, 2}}},
        {"fewer than fit", {6000, 3, 10}, Counts{{3, 1}}},
        {"none needed", {6000, 0, 10}, Counts{}},
        {"a negative count", {6000, -4, 10}, Counts{}},
        {"exactly as long as the tube", {exact, 3, 10}, Counts{{1, 3}}},
        {"longer than the tube", {exact - 1e-5, 3, 10}, std::nullopt},
        {"no stock tube", {0, 3, 10}, std::nullopt},
        {"no distance", {2 * exact, 4, 0}, Counts{{2, 2}}},
        {"a negative distance above the part length", {6000, 7, 10 - e}, Counts{{7, 1}}},
        // The step along the tube is zero or negative: nothing to divide by.
        {"a distance of minus the part length", {6000, 3, -exact}, std::nullopt},
        {"a distance below minus the part length", {6000, 3, -exact - 5}, std::nullopt},
        {"a distance that is no number", {6000, 3, std::nan("")}, std::nullopt},
        {"a length that is no number", {std::nan(""), 3, 10}, std::nullopt},
        // About 1e13 parts fit: more than 32 bits hold; as many parts as needed are placed.
        {"a tube far longer than the parts needed", {1e16, 3, 0}, Counts{{3, 1}}},
        {"an endless tube", {HUGE_VAL, 2, 10}, Counts{{2, 1}}},
        {"a count beyond 32 bits, none needed", {1e16, 0, 0}, Counts{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = zorv::cam::tubeNodeData(tubeStep(part), c.input);
        EXPECT_EQ(reply.status, 1);
        EXPECT_TRUE(reply.indicators.empty());
        const auto &nesting = nestingOf(reply.workStep);
        if (!c.expected) {
            EXPECT_FALSE(nesting);
            EXPECT_FALSE(reply.workStep.assembly);
            continue;
        }
        ASSERT_TRUE(nesting);
        EXPECT_EQ(nesting->inputLength, c.input.length);
        EXPECT_EQ(countsOf(*nesting), *c.expected);
        ASSERT_TRUE(reply.workStep.assembly);
        std::size_t parts = 0;
        for (const auto &n : nesting->nestings) {
            parts += n.transformations.size() * static_cast<std::size_t>(n.multiplicity);
            const double step = c.input.nestingDistance + exact;
            for (std::size_t i = 0; i < n.transformations.size(); ++i) {
                const auto &t = n.transformations[i];
                EXPECT_NEAR(t.origin.x(), static_cast<double>(i) * step, 1e-9) << i;
                EXPECT_EQ(t.origin.y(), 0);
                EXPECT_EQ(t.origin.z(), 0);
                EXPECT_EQ(t.unitaryMatrix, (vngeo::Matrix<double, 3, 3>::identity()));
            }
        }
        EXPECT_EQ(reply.workStep.assembly->subAssemblyCount(), parts);
    }
}

TEST(camTubeStep, WithoutGeometryNothingIsNested)
{
    auto empty = Assembly::create();
    auto hollowRoot = Assembly::create();
    hollowRoot->addSubAssembly(Assembly::create());
    for (const std::shared_ptr<const Assembly> &part :
         std::vector<std::shared_ptr<const Assembly>>{nullptr, empty, hollowRoot}) {
        WorkStep step = tubeStep(part);
        step.data = WorkStepDataContent<WorkStepType::tube>{TubeNestingResult{5, {}}};
        const auto reply = zorv::cam::tubeNodeData(step, {6000, 3, 10});
        EXPECT_EQ(reply.status, 1);
        EXPECT_FALSE(nestingOf(reply.workStep));
        EXPECT_FALSE(reply.workStep.assembly);
    }
}

TEST(camTubeStep, DataOfAnotherTypeThrows)
{
    WorkStep step = tubeStep(rectangularPart());
    step.data = zorv::cam::initialWorkStepData(WorkStepType::tubeCutting);
    EXPECT_THROW((void)zorv::cam::tubeNodeData(step, {6000, 3, 10}), std::bad_variant_access);
}

// Each pass nests the part, not the layout of the pass before: the part stays as the
// step's input assembly, also through a pass that found no stock tube.
TEST(camTubeStep, LaterPassesNestThePartAgain)
{
    const auto part = rectangularPart();
    const auto first = zorv::cam::tubeNodeData(tubeStep(part), {6000, 12, 10});
    EXPECT_EQ(first.workStep.inputAssembly, part);
    ASSERT_TRUE(first.workStep.assembly);
    EXPECT_EQ(first.workStep.assembly->subAssemblyCount(), 12u);

    const auto again = zorv::cam::tubeNodeData(first.workStep, {6000, 12, 10});
    EXPECT_EQ(again.workStep.inputAssembly, part);
    EXPECT_EQ(nestingOf(again.workStep), nestingOf(first.workStep));
    ASSERT_TRUE(again.workStep.assembly);
    EXPECT_EQ(*again.workStep.assembly, *first.workStep.assembly);

    const auto noStock = zorv::cam::tubeNodeData(again.workStep, {0, 12, 10});
    EXPECT_FALSE(noStock.workStep.assembly);
    EXPECT_EQ(noStock.workStep.inputAssembly, part);
    const auto restocked = zorv::cam::tubeNodeData(noStock.workStep, {3000, 12, 10});
    ASSERT_TRUE(nestingOf(restocked.workStep));
    EXPECT_EQ(countsOf(*nestingOf(restocked.workStep)), (Counts{{2, 6}}));
    EXPECT_EQ(restocked.workStep.assembly->subAssemblyCount(), 12u);
}

// The layout of the rectangular tube (about 40 along y, 20 along z: gap 20, rows 60
// apart, columns 40 apart): each copy's origin is the part's plus its place on the tube plus the
// tube's offset in the grid.
TEST(camTubeStep, LayoutPlacesTubesInSquareGrids)
{
    const vngeo::Vector<double, 3> origin{5.0, 7.0, -3.0};
    const auto part = partNode(rectangularPart()->brep(), d3test::at(origin.x(), origin.y(), origin.z()));
    const double exact = lengthAlongX(*part) - 1e-6;
    struct Placed
    {
        int onTube;
        double y, z;
    };
    struct Case
    {
        const char *name;
        TubeInput input;
        std::vector<Placed> expected;
    };
    const auto extents = parentExtents(*part);
    ASSERT_NEAR(extents.y(), 40, 1e-3);
    ASSERT_NEAR(extents.z(), 20, 1e-3);
    const double g = extents.z(), stepY = extents.y() + g, stepZ = 2 * extents.z();
    const std::vector<Case> cases{
        // Two full tubes in row 0 (row 1 stays empty), the remainder tube after two rows
        // and two gaps.
        {"two full tubes and a remainder",
         {3 * exact + 21, 7, 10},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, stepZ}, {1, 0, stepZ}, {2, 0, stepZ},
          {0, 2 * stepY + 2 * g, 0}}},
        // Five tubes of one part: rows of 3, 2 and 0 tubes.
        {"five tubes",
         {exact, 5, 10},
         {{0, 0, 0}, {0, 0, stepZ}, {0, 0, 2 * stepZ}, {0, stepY, 0}, {0, stepY, stepZ}}},
        {"one tube", {6000, 2, 10}, {{0, 0, 0}, {1, 0, 0}}},
        {"no parts", {6000, 0, 10}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = zorv::cam::tubeNodeData(tubeStep(part), c.input);
        ASSERT_TRUE(reply.workStep.assembly);
        const Assembly &layout = *reply.workStep.assembly;
        EXPECT_EQ(layout.coordinateSystem(), (CoordinateSystem<double, 3>{}));
        const auto copies = layout.childList();
        ASSERT_EQ(copies.size(), c.expected.size());
        const double step = c.input.nestingDistance + exact;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const auto &cs = copies[i]->coordinateSystem();
            const Placed &p = c.expected[i];
            EXPECT_NEAR(cs.origin.x(), origin.x() + p.onTube * step, 1e-9) << i;
            EXPECT_NEAR(cs.origin.y(), origin.y() + p.y, 1e-9) << i;
            EXPECT_NEAR(cs.origin.z(), origin.z() + p.z, 1e-9) << i;
            EXPECT_EQ(cs.unitaryMatrix, part->coordinateSystem().unitaryMatrix);
            EXPECT_EQ(copies[i]->brep(), part->brep());
            EXPECT_EQ(copies[i]->parent().get(), &layout);
            EXPECT_NE(copies[i].get(), part.get());
        }
    }
}

// World boxes of the copies in the layout, in append order.
std::vector<vngeo::Box<double, 3>> copyBoxes(const Assembly &layout)
{
    std::vector<vngeo::Box<double, 3>> boxes;
    for (const auto &copy : layout.childList()) {
        boxes.push_back(boxInParent(*copy));
    }
    return boxes;
}

// Turned parts: the tube runs along the parent x axis whatever the part's own frame; the
// parts of one tube lie the nesting distance apart, and no two copies overlap.
TEST(camTubeStep, TurnedPartsLieAlongTheTubeWithoutOverlap)
{
    const auto round = d3test::brepOf(tubetest::tube(16, 14, 100));
    const auto alongY = d3test::brepOf(brepkit::boolean(
        brepkit::makeBox({-10, 0, -10}, {10, 250, 10}).value(), brepkit::makeBox({-8, -1, -8}, {8, 251, 8}).value(),
        brepkit::BooleanOperation::subtract));
    ASSERT_TRUE(round && alongY);
    struct Case
    {
        const char *name;
        std::shared_ptr<const Assembly> part;
        double length;
    };
    const std::vector<Case> cases{
        {"round tube along z turned onto x", partNode(round, zOntoX(0, 0, 0)), 100},
        {"round tube turned and moved", partNode(round, zOntoX(-40, 3, 9)), 100},
        {"square tube along y turned onto x", partNode(alongY, yOntoX(0, 0, 0)), 250},
        {"rectangular tube along x", rectangularPart(), 1000},
    };
    const double distance = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double e = lengthAlongX(*c.part);
        ASSERT_NEAR(e, c.length, 1e-3);
        // Room for five parts on a tube; seven parts are needed.
        const auto reply = zorv::cam::tubeNodeData(tubeStep(c.part), {5 * e + 4 * distance + 1, 7, distance});
        ASSERT_TRUE(nestingOf(reply.workStep));
        EXPECT_EQ(countsOf(*nestingOf(reply.workStep)), (Counts{{5, 1}, {2, 1}}));
        ASSERT_TRUE(reply.workStep.assembly);
        const auto boxes = copyBoxes(*reply.workStep.assembly);
        ASSERT_EQ(boxes.size(), 7u);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_NEAR(boxes[i].upper.x() - boxes[i].lower.x(), e, 1e-9);
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const auto &a = boxes[i];
                const auto &b = boxes[j];
                bool apart = false;
                for (int axis = 0; axis < 3; ++axis) {
                    apart = apart || a.upper[axis] <= b.lower[axis] || b.upper[axis] <= a.lower[axis];
                }
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
        // Neighbours on the first tube: the nesting distance between them (less the
        // length tolerance the nesting takes off the part).
        for (std::size_t i = 0; i + 1 < 5; ++i) {
            EXPECT_NEAR(boxes[i + 1].lower.x() - boxes[i].upper.x(), distance - 1e-6, 1e-9) << i;
        }
    }
}

// The Ender-3 support tube (Ø32 × 100 along y, its ends turned down) lies along the
// stock tube once turned onto x; 6000 mm of tube and a distance of 10 take 54 of them.
TEST(camTubeStep, SupportTubeSampleIsNestedAlongStockTubes)
{
    const auto tree = d3test::finishedAssembly(d3test::readFile(d3test::stepSample("ender3_Support_tube.step")));
    ASSERT_TRUE(tree);
    const auto breps = vngeo::d3::collectBreps(*tree);
    ASSERT_EQ(breps.size(), 1u);
    const auto part = partNode(breps.front(), yOntoX(0, 0, 0));
    ASSERT_NEAR(lengthAlongX(*part), 100, 1e-3);
    WorkStep step = tubeStep(part);
    const auto created = zorv::cam::createWorkStep<WorkStepType::tube>(step, std::nullopt);
    ASSERT_EQ(created.status, 1);
    const auto reply = zorv::cam::tubeNodeData(created.workStep, {6000, 60, 10});
    ASSERT_TRUE(nestingOf(reply.workStep));
    EXPECT_EQ(countsOf(*nestingOf(reply.workStep)), (Counts{{54, 1}, {6, 1}}));
    EXPECT_EQ(reply.workStep.assembly->subAssemblyCount(), 60u);
}

TEST(camTubeStep, ObliqueToAxes)
{
    using vngeo::Vector2d;
    using vngeo::d2::Segment;
    const std::pair<Vector2d, Vector2d> xy{Vector2d{1.0, 0.0}, Vector2d{0.0, 1.0}};
    const std::pair<Vector2d, Vector2d> diagonals{Vector2d{1.0, 1.0}, Vector2d{1.0, -1.0}};
    struct Case
    {
        const char *name;
        std::pair<Vector2d, Vector2d> axes;
        Segment segment;
        bool oblique;
    };
    const std::vector<Case> cases{
        {"diagonal", xy, Segment(0, 0, 1, 1), true},
        {"along u", xy, Segment(0, 0, 5, 0), false},
        {"against u", xy, Segment(5, 0, 0, 0), false},
        {"along v", xy, Segment(0, 0, 0, 5), false},
        {"zero length", xy, Segment(2, 2, 2, 2), false},
        // The cosine to u just below and just above 0.99999.
        {"just oblique", xy, Segment(0, 0, 1, 0.0045), true},
        {"just parallel", xy, Segment(0, 0, 1, 0.0044), false},
        {"a zero direction", {Vector2d{}, Vector2d{0.0, 1.0}}, Segment(0, 0, 1, 1), false},
        {"along x between diagonals", diagonals, Segment(0, 0, 3, 0), true},
        {"along a diagonal", diagonals, Segment(1, 1, 3, 3), false},
        // Only the end points count: a half circle whose ends lie on a line along v.
        {"half circle", xy, Segment({0.0, 0.0}, {0.0, 5.0}, {0.0, 2.5}, Segment::Type::arcCcw), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zorv::cam::isObliqueToAxes(c.axes, c.segment), c.oblique) << c.name;
    }
}

} // namespace

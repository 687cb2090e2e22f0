// The tube-cutting work step on tube parts built through the kit layer and on the shared
// Ender-3 tube: admission, profile size, tube length, the cutting drawing of holes across
// the seam, the check of the unrolled width, unassigned faces and the stock-tube source.

#include "cam/tubecutting.hpp"

#include "cam/dispatch.hpp"
#include "cam/tubecuttinglayers.hpp"
#include "tubecutfixtures.hpp"

#include "vncad/partdetection.hpp"
#include "sheetfixtures.hpp"
#include "tubefixtures.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "d3support.hpp"
#include "logcapture.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace zorv::cam;
using tubetest::Drill;

namespace {

constexpr double pi = std::numbers::pi;
using TubeCuttingData = WorkStepDataContent<WorkStepType::tubeCutting>;

WorkStep stepOf(const std::shared_ptr<const vncad::Part> &part,
                const vngeo::CoordinateSystem<double, 3> &placement = {}, int levels = 0)
{
    WorkStep step;
    step.part = part;
    step.inputAssembly = tubecuttest::assemblyOf(*part, placement, levels);
    return step;
}

CreateWorkStepOptions optionsFor(WorkStepType type)
{
    CreateWorkStepOptions options;
    options.workStepType = type;
    return options;
}

std::size_t pathCount(const vngeo::d2::Layered &layered, std::uint32_t layer)
{
    return layered.layerToLayeredPathDescriptors.at(layer).size();
}

// The extent in y of the layer's segments.
double layerHeight(const vngeo::d2::Layered &layered, std::uint32_t layer)
{
    double low = 1e300;
    double high = -1e300;
    for (const auto &[descriptor, path] : layered.layeredPaths) {
        if (descriptor != layer) {
            continue;
        }
        for (const auto &s : path) {
            const auto box = vngeo::d2::boundingBox(s);
            low = std::min(low, box.lower.y());
            high = std::max(high, box.upper.y());
        }
    }
    return high - low;
}

vngeo::CoordinateSystem<double, 3> turnAboutZ(double angle)
{
    vngeo::CoordinateSystem<double, 3> cs;
    cs.unitaryMatrix(0, 0) = std::cos(angle);
    cs.unitaryMatrix(1, 0) = std::sin(angle);
    cs.unitaryMatrix(0, 1) = -std::sin(angle);
    cs.unitaryMatrix(1, 1) = std::cos(angle);
    cs.origin = {5.0, -3.0, 7.0};
    return cs;
}

// Outer sides 40 and 20, wall 2, length 500.
constexpr double sideA = 40;
constexpr double sideB = 20;
constexpr double wall = 2;
constexpr double innerRadius = 0;
constexpr double tubeLength = 500;

const std::shared_ptr<const vncad::Part> &rectangularTube()
{
    static const auto part =
        tubecuttest::sheetPart(tubetest::rectangularTube(sideA, sideB, wall, innerRadius, tubeLength));
    return part;
}

} // namespace

TEST(TubeCuttingStep, AdmitsClosedFourBendSheetsAndCircularTubes)
{
    ASSERT_TRUE(rectangularTube());
    EXPECT_TRUE(tubeCutting::isCuttableTube(*rectangularTube()));
    const auto round = tubecuttest::circularTubePart(tubetest::tube(10, 8, 100));
    ASSERT_TRUE(round);
    EXPECT_TRUE(tubeCutting::isCuttableTube(*round));
    // An open U profile is a tree of bends.
    const auto u = tubecuttest::sheetPart(sheettest::bentStrip({30, 20, 30}, {1, 1}, 2, 2, 50));
    ASSERT_TRUE(u);
    EXPECT_FALSE(tubeCutting::isCuttableTube(*u));
    const auto reply = createWorkStep<WorkStepType::tubeCutting>(stepOf(u), std::nullopt);
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.indicators.empty());
    EXPECT_EQ(tubeCuttingSourceQuery(stepOf(u)).status, 0);
}

TEST(TubeCuttingStep, StepsWithoutPartOrAssemblyGiveTheDefaultReply)
{
    WorkStep noAssembly;
    noAssembly.part = rectangularTube();
    WorkStep noPart;
    noPart.inputAssembly = tubecuttest::assemblyOf(*rectangularTube());
    for (const WorkStep &step : {noAssembly, noPart, WorkStep{}}) {
        const auto reply = createWorkStep<WorkStepType::tubeCutting>(step, optionsFor(WorkStepType::tubeCutting));
        EXPECT_EQ(reply.status, 0);
        EXPECT_TRUE(reply.indicators.empty());
        EXPECT_EQ(reply.workStep.type, WorkStepType::undefined);
    }
    EXPECT_EQ(tubeCuttingSourceQuery(noPart).status, 0);
}

TEST(TubeCuttingStep, RectangularTubeGivesProfileLengthAndDrawing)
{
    ASSERT_TRUE(rectangularTube());
    // Single-child levels above the part, and the part turned about its axis by 30 degrees:
    // the silhouette is measured turned back onto the axes.
    for (const double angle : {0.0, pi / 6}) {
        SCOPED_TRACE(angle);
        const WorkStep step = stepOf(rectangularTube(), turnAboutZ(angle), 2);
        const auto reply = createWorkStep<WorkStepType::tubeCutting>(step, std::nullopt);
        ASSERT_EQ(reply.status, 1);
        EXPECT_TRUE(reply.indicators.empty());
        EXPECT_EQ(reply.workStep.type, WorkStepType::tubeCutting);
        EXPECT_EQ(reply.workStep.assembly, step.inputAssembly);
        EXPECT_EQ(reply.workStep.part, step.part);
        const auto &data = std::get<TubeCuttingData>(reply.workStep.data);
        ASSERT_TRUE(data.profileShape);
        const auto *rectangle = std::get_if<zorv::cam::RectangularShape>(&*data.profileShape);
        ASSERT_NE(rectangle, nullptr);
        EXPECT_NEAR(rectangle->dimY, sideA, 1e-6);
        EXPECT_NEAR(rectangle->dimZ, sideB, 1e-6);
        EXPECT_NEAR(data.profileExtrusionLength, tubeLength, 1e-6);
        // The two ends, no cut-out, the seam on both borders, and an outline line at both
        // edges of each of the four bend zones.
        EXPECT_EQ(pathCount(data.layered, tubeCutting::outerContourLayer), 2u);
        EXPECT_EQ(pathCount(data.layered, tubeCutting::innerContourLayer), 0u);
        EXPECT_EQ(pathCount(data.layered, tubeCutting::seamLayer), 2u);
        EXPECT_EQ(pathCount(data.layered, tubeCutting::outlineLayer), 8u);
        // As wide as the outer contour is long: 40 x 20 with corners of radius 2.
        EXPECT_NEAR(layerHeight(data.layered, tubeCutting::seamLayer), 116.56637061435917, 0.011656637061435918);
    }
}

TEST(TubeCuttingStep, HolesAcrossTheSeamAreOneClosedCutEach)
{
    // A hole through each corner of the rectangular tube, on the corner's bisector: the
    // seam lies at one of the corners. The sheet claims no face of a hole through a bend,
    // so the step is made only when asked for, with remarks. Two holes through a round
    // tube, one at each edge of its two wall halves: the seam lies at one of them.
    const double cx = sideA / 2 - wall;
    const double cy = sideB / 2 - wall;
    std::vector<Drill> corners;
    for (const auto &[sx, sy] : std::vector<std::pair<double, double>>{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
        corners.push_back({{sx * cx, sy * cy, 100.0 + 50 * corners.size()}, {sx, sy, 0.0}, 3, 10});
    }
    const auto rectangular = tubecuttest::sheetPart(
        tubetest::drilled(tubetest::rectangularTube(sideA, sideB, wall, innerRadius, tubeLength), corners));
    const auto round = tubecuttest::circularTubePart(
        tubetest::drilled(tubetest::tube(10, 8, 100), {{{-15.0, 0.0, 50.0}, {1.0, 0.0, 0.0}, 3, 30}}));
    struct Row
    {
        const char *name;
        std::shared_ptr<const vncad::Part> part;
        std::size_t holes;
        std::int32_t status;
    };
    for (const Row &row : {Row{"round", round, 2, 1}, Row{"rectangular", rectangular, 4, 2}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.part);
        EXPECT_TRUE(tubeCutting::isCuttableTube(*row.part));
        const auto reply =
            createWorkStep<WorkStepType::tubeCutting>(stepOf(row.part), optionsFor(WorkStepType::tubeCutting));
        ASSERT_EQ(reply.status, row.status);
        const auto &layered = std::get<TubeCuttingData>(reply.workStep.data).layered;
        EXPECT_EQ(pathCount(layered, tubeCutting::outerContourLayer), 2u);
        ASSERT_EQ(pathCount(layered, tubeCutting::innerContourLayer), row.holes);
        for (const auto index : layered.layerToLayeredPathDescriptors[tubeCutting::innerContourLayer]) {
            EXPECT_TRUE(vngeo::d2::isClosed(layered.layeredPaths[index].second, 1e-4));
        }
    }
}

TEST(TubeCuttingStep, RoundTubeIsCheckedAgainstItsCircumference)
{
    const auto round = tubecuttest::circularTubePart(tubetest::tube(10, 8, 100));
    ASSERT_TRUE(round);
    const auto reply = createWorkStep<WorkStepType::tubeCutting>(stepOf(round), std::nullopt);
    ASSERT_EQ(reply.status, 1);
    const auto &data = std::get<TubeCuttingData>(reply.workStep.data);
    ASSERT_TRUE(data.profileShape);
    const auto *circle = std::get_if<zorv::cam::CircularShape>(&*data.profileShape);
    ASSERT_NE(circle, nullptr);
    EXPECT_NEAR(circle->outerRadius, 10, 1e-6);
    EXPECT_NEAR(data.profileExtrusionLength, 100, 1e-6);
    EXPECT_NEAR(layerHeight(data.layered, tubeCutting::seamLayer), 62.83185307179586, 0.006283185307179586);
    // The circular tube brings no bend zones: no outline lines.
    EXPECT_EQ(pathCount(data.layered, tubeCutting::outlineLayer), 0u);
}

// The profile is measured on the silhouette of the input assembly, which here holds
// another solid than the part.
TEST(TubeCuttingStep, ProfileOfTheInputAssemblyDecidesTheCheck)
{
    ASSERT_TRUE(rectangularTube());
    const auto withSolid = [](const brepkit::Solid &solid) {
        WorkStep step;
        step.part = rectangularTube();
        auto node = vngeo::d3::Assembly::create();
        node->setBrep(sheettest::brepOf(solid));
        step.inputAssembly = node;
        return step;
    };

    // A wider tube: its outer contour is 20 longer than the part is wide unrolled.
    {
        d3test::LogCapture log("%l|%v");
        const auto reply = createWorkStep<WorkStepType::tubeCutting>(
            withSolid(tubetest::rectangularTube(sideA + 10, sideB, wall, innerRadius, tubeLength)), std::nullopt);
        EXPECT_EQ(reply.status, 0);
        EXPECT_TRUE(reply.indicators.empty());
        EXPECT_EQ(reply.workStep.type, WorkStepType::undefined);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"error|Unrolled tube does not match the profile's outer contour"});
    }

    // A right-angled triangle has three straight sides along two axes: no profile size and
    // no check.
    std::vector<brepkit::Curve> sides;
    for (const auto &[from, to] : std::vector<std::pair<brepkit::Point3, brepkit::Point3>>{
             {{0, 0, 0}, {30, 0, 0}}, {{30, 0, 0}, {0, 20, 0}}, {{0, 20, 0}, {0, 0, 0}}}) {
        sides.push_back(brepkit::Curve::line(from, to).value());
    }
    const auto faces = brepkit::buildPlanarFaces(brepkit::findPlanarLoops(sides, 1e-7).value(), 1e-7).value();
    const auto reply = createWorkStep<WorkStepType::tubeCutting>(
        withSolid(brepkit::extrude(faces, {0, 0, tubeLength}).value()), std::nullopt);
    ASSERT_EQ(reply.status, 1);
    const auto &data = std::get<TubeCuttingData>(reply.workStep.data);
    EXPECT_FALSE(data.profileShape);
    EXPECT_NEAR(data.profileExtrusionLength, tubeLength, 1e-6);
}

TEST(TubeCuttingStep, UnrolledWidthTolerance)
{
    struct Row
    {
        double width;
        double perimeter;
        bool matches;
    };
    constexpr double rectangle = 116.56637061435917; // 40 x 20, corners of radius 2
    constexpr double circle = 62.83185307179586;     // radius 10
    const std::vector<Row> rows{
        {rectangle, rectangle, true},
        {rectangle + 0.0116, rectangle, true},
        {rectangle - 0.0116, rectangle, true},
        {rectangle + 0.0117, rectangle, false},
        {circle + 0.00628, circle, true},
        {circle - 0.00629, circle, false},
        // At a perimeter of 1 or less the tolerance is absolute.
        {0.5 + 0.99e-4, 0.5, true},
        {0.5 + 1.01e-4, 0.5, false},
        {1 + 1.01e-4, 1, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tubeCutting::unrolledWidthMatches(row.width, row.perimeter), row.matches)
            << row.width << " against " << row.perimeter;
    }
}

TEST(TubeCuttingStep, UnassignedFacesNeedOptionsForTubeCutting)
{
    // The round tube with its end faces left out of the feature.
    const auto full = tubecuttest::circularTubePart(tubetest::tube(10, 8, 100));
    ASSERT_TRUE(full);
    vncad::CircularTube tube = full->circularTube();
    std::vector<std::uint32_t> ends;
    for (const auto use : tube.remainingFaceUses) {
        ends.push_back(vngeo::d3::Brep::face(use).value());
    }
    std::sort(ends.begin(), ends.end());
    ASSERT_FALSE(ends.empty());
    tube.remainingFaceUses.clear();
    const auto part = std::make_shared<const vncad::Part>(*full->brep(), std::vector<vncad::Feature>{tube});

    struct Row
    {
        const char *name;
        std::optional<CreateWorkStepOptions> options;
        std::int32_t status;
    };
    const std::vector<Row> rows{
        {"no options", std::nullopt, 0},
        {"options for sheet cutting", optionsFor(WorkStepType::sheetCutting), 0},
        {"options for tube cutting", optionsFor(WorkStepType::tubeCutting), 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto reply = createWorkStep<WorkStepType::tubeCutting>(stepOf(part), row.options);
        EXPECT_EQ(reply.status, row.status);
        const auto &entry = reply.indicators[WorkStepType::tubeCutting];
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->indicators.empty());
        EXPECT_EQ(entry->unassignedFaceDescriptors, ends);
        EXPECT_EQ(reply.workStep.type, row.status == 2 ? WorkStepType::tubeCutting : WorkStepType::undefined);
    }
}

TEST(TubeCuttingStep, SourceIsTheStockTubeAlongX)
{
    const auto round = tubecuttest::circularTubePart(tubetest::tube(10, 8, 100));
    ASSERT_TRUE(round);
    for (const auto &part : {rectangularTube(), round}) {
        ASSERT_TRUE(part);
        const WorkStep step = stepOf(part, turnAboutZ(pi / 6), 1);
        const auto result = tubeCuttingSourceQuery(step);
        ASSERT_EQ(result.status, 1);
        ASSERT_EQ(result.sources.size(), 1u);
        const WorkStep &source = result.sources.front().workStep;
        EXPECT_TRUE(result.sources.front().assemblies.empty());
        EXPECT_EQ(source.type, WorkStepType::tube);
        EXPECT_EQ(source.part, part);
        EXPECT_FALSE(source.inputAssembly);
        const auto &tubeData = std::get<WorkStepDataContent<WorkStepType::tube>>(source.data);
        EXPECT_FALSE(tubeData.tubeNestingResult);
        // A copy of the part's node (not of its parent level), its placement replaced by the
        // turn of the tube axis (z here) onto x.
        ASSERT_TRUE(source.assembly);
        EXPECT_NE(source.assembly, step.inputAssembly);
        EXPECT_EQ(source.assembly->brep(), part->brep());
        EXPECT_FALSE(source.assembly->parent());
        const auto &cs = source.assembly->coordinateSystem();
        EXPECT_EQ(cs.origin, (vngeo::Vector<double, 3>{0, 0, 0}));
        const vngeo::Vector<double, 3> image = cs.unitaryMatrix * vngeo::Vector<double, 3>{0, 0, 1};
        EXPECT_NEAR(std::abs(image.x()), 1, 1e-9);
    }
}

// A 60 x 3 x 1000 tube with its walls in halves or as single faces closed by a seam, the
// seam at several angles, the axis along z or oblique: the program takes each for a round
// tube and makes the same tube-cutting step, the same stock-tube source and the same
// cutting drawing, whatever the seam.
TEST(TubeCuttingStep, SeamedWallsGiveTheStepOfSplitOnes)
{
    constexpr double R = 30, r = 27, L = 1000;
    for (const tubetest::TubeVariant &variant : tubetest::seamVariants(R, r, L)) {
        SCOPED_TRACE(variant.name);
        auto node = vngeo::d3::Assembly::create();
        node->setBrep(sheettest::brepOf(variant.solid));
        const std::shared_ptr<const vngeo::d3::Assembly> assembly = std::move(node);
        WorkStep step;
        step.part = detectPart(*assembly, {WorkStepType::tubeCutting});
        step.inputAssembly = assembly;
        ASSERT_TRUE(step.part);
        ASSERT_TRUE(step.part->hasCircularTube());

        const auto reply = createWorkStep<WorkStepType::tubeCutting>(step, std::nullopt);
        ASSERT_EQ(reply.status, 1);
        const auto &data = std::get<TubeCuttingData>(reply.workStep.data);
        ASSERT_TRUE(data.profileShape);
        const auto *circle = std::get_if<zorv::cam::CircularShape>(&*data.profileShape);
        ASSERT_NE(circle, nullptr);
        EXPECT_NEAR(circle->outerRadius, R, 1e-6);
        EXPECT_NEAR(data.profileExtrusionLength, L, 1e-6);
        // The two tube ends, 2 pi R long, and the two seam lines, L long, L and 2 pi R apart.
        EXPECT_NEAR(layerHeight(data.layered, tubeCutting::seamLayer), 2 * pi * R, 1e-6 * 2 * pi * R);
        EXPECT_NEAR(layerHeight(data.layered, tubeCutting::outerContourLayer), 2 * pi * R, 1e-6 * 2 * pi * R);
        EXPECT_EQ(pathCount(data.layered, tubeCutting::outerContourLayer), 2u);
        EXPECT_EQ(pathCount(data.layered, tubeCutting::innerContourLayer), 0u);
        double drawn = 0;
        for (const auto &[layer, path] : data.layered.layeredPaths) {
            for (const auto &segment : path) {
                drawn += segment.length;
            }
        }
        EXPECT_NEAR(drawn, 2 * (2 * pi * R + L), 1e-6 * drawn);

        const auto source = tubeCuttingSourceQuery(step);
        ASSERT_EQ(source.status, 1);
        const auto &cs = source.sources.front().workStep.assembly->coordinateSystem();
        const vngeo::Vector<double, 3> axis(variant.axis.x, variant.axis.y, variant.axis.z);
        const vngeo::Vector<double, 3> image = cs.unitaryMatrix * axis;
        EXPECT_NEAR(std::abs(image.x()), vngeo::norm(axis), 1e-9) << "the stock tube lies along x";
    }
}

TEST(TubeCuttingStep, SharedEnderTubeGivesAStepOrAReason)
{
    const auto brep = d3test::onlyBrep(d3test::readFile(d3test::stepSample("ender3_Support_tube.step")));
    ASSERT_TRUE(brep);
    auto parts = vncad::detectParts(*brep, true);
    if (parts.empty()) {
        // No part: nothing to unroll.
        WorkStep step;
        auto node = vngeo::d3::Assembly::create();
        node->setBrep(brep);
        step.inputAssembly = node;
        EXPECT_EQ(createWorkStep<WorkStepType::tubeCutting>(step, std::nullopt).status, 0);
        return;
    }
    const auto part = std::make_shared<const vncad::Part>(std::move(parts.front()));
    const WorkStep step = stepOf(part);
    const auto reply = createWorkStep<WorkStepType::tubeCutting>(step, optionsFor(WorkStepType::tubeCutting));
    if (!tubeCutting::isCuttableTube(*part)) {
        // Its ends are turned down, so it is no plain tube.
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(tubeCuttingSourceQuery(step).status, 0);
        return;
    }
    EXPECT_NE(reply.status, 0);
}

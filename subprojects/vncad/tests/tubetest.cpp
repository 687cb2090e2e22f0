// Recognising round tubes in solids built here and in a shared STEP sample, and laying
// their walls flat; the flat outer wall is measured by shapely.

#include "circulartube.hpp"
#include "vncad/partdetection.hpp"
#include "sheetfixtures.hpp"
#include "tubefixtures.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "d3support.hpp"
#include "testsupport.hpp"

#include "brepkit/brepkit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sheettest::brepOf;
using vngeo::d3::Brep;
using vngeo::d3::FaceUseDescriptor;
constexpr double pi = std::numbers::pi;

brepkit::Solid unite(const brepkit::Solid &a, const brepkit::Solid &b, brepkit::BooleanOperation op)
{
    auto r = brepkit::boolean(a, b, op);
    if (!r) {
        throw std::runtime_error(r.error().message);
    }
    return r.value();
}

// Every use on the cylinder of radius `radius` about the z axis, and between z0 and z1.
bool allOnCylinder(const Brep &brep, const vncad::FaceUses &uses, double radius)
{
    for (const FaceUseDescriptor u : uses) {
        const auto p = brep.facePoint(Brep::face(u), 0.5, 0.5);
        if (std::abs(std::hypot(p.x(), p.y()) - radius) > 1e-6) {
            return false;
        }
    }
    return true;
}

struct TubeRow
{
    double R;
    double r;
    double L;
    int pieces;
};

TEST(vncadCircularTube, TubesGiveTheirWallsEndsAndMeasures)
{
    for (const TubeRow row : {TubeRow{10, 8, 100, 2}, TubeRow{25, 24, 60, 2}, TubeRow{6, 2, 30, 3}, TubeRow{10, 8, 100, 1}}) {
        SCOPED_TRACE(testing::Message() << "R " << row.R << " r " << row.r << " L " << row.L << " pieces " << row.pieces);
        const auto brep = brepOf(tubetest::tube(row.R, row.r, row.L, row.pieces));
        const auto tube = vncad::detectCircularTube(*brep);
        ASSERT_TRUE(tube);
        EXPECT_EQ(tube->brep, brep);
        EXPECT_EQ(tube->outerFaceUses().size(), static_cast<std::size_t>(row.pieces));
        EXPECT_EQ(tube->innerFaceUses().size(), static_cast<std::size_t>(row.pieces));
        EXPECT_EQ(tube->endFaceUses().size(), 2u);
        EXPECT_TRUE(allOnCylinder(*brep, tube->outerFaceUses(), row.R));
        EXPECT_TRUE(allOnCylinder(*brep, tube->innerFaceUses(), row.r));
        for (const FaceUseDescriptor u : tube->endFaceUses()) {
            const double z = brep->facePoint(Brep::face(u), 0.5, 0.5).z();
            EXPECT_TRUE(std::abs(z) < 1e-9 || std::abs(z - row.L) < 1e-9) << z;
        }
        EXPECT_NEAR(tube->outerRadius(), row.R, 1e-6);
        EXPECT_NEAR(tube->wallThickness(), row.R - row.r, 1e-6);
        const auto axis = tube->axisVector();
        EXPECT_NEAR(std::abs(axis.z()), vngeo::norm(axis), 1e-9);
        // Outer, inner, end: the order the feature lists and the area shares rely on.
        vncad::FaceUses all = tube->outerFaceUses();
        all.insert(all.end(), tube->innerFaceUses().begin(), tube->innerFaceUses().end());
        all.insert(all.end(), tube->endFaceUses().begin(), tube->endFaceUses().end());
        EXPECT_EQ(vncad::featureFaces(vncad::Feature(*tube)), all);
        // Every use faces out of the material (region 0).
        for (const FaceUseDescriptor u : all) {
            EXPECT_EQ(brep->shellRegion(brep->shell(u)), 0u);
        }
    }
}

TEST(vncadCircularTube, SolidsThatAreNoTube)
{
    const auto plate = sheettest::box(-100, -100, -5, 100, 100, 0);
    // A tube-shaped hollow sealed inside a block: its walls face only into the block and
    // the hollow, no face of them lies on the solid's outside.
    const auto block = sheettest::box(-15, -15, -1, 15, 15, 101);
    struct Row
    {
        const char *name;
        brepkit::Solid solid;
    };
    const std::vector<Row> rows = {
        {"half-pipe", tubetest::halfPipe(10, 8, 100)},
        {"solid bar", tubetest::bar(10, 100)},
        {"short ring", tubetest::tube(10, 8, 1)},
        {"plate with a tube stub", unite(plate, tubetest::tube(10, 8, 20), brepkit::BooleanOperation::unite)},
        {"sealed tube-shaped hollow", unite(block, tubetest::tube(14, 13, 100), brepkit::BooleanOperation::subtract)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto brep = brepOf(row.solid);
        EXPECT_FALSE(vncad::detectCircularTube(*brep));
    }
}

// Written as STEP and read back, as a file from elsewhere comes in.
TEST(vncadCircularTube, TubeReadBackFromStepIsATube)
{
    std::ostringstream messages;
    const auto brep = d3test::readBack(brepOf(tubetest::tube(16, 14, 100)), messages);
    ASSERT_TRUE(brep) << messages.str();
    const auto tube = vncad::detectCircularTube(*brep);
    ASSERT_TRUE(tube);
    EXPECT_EQ(tube->outerFaceUses().size(), 2u);
    EXPECT_EQ(tube->innerFaceUses().size(), 2u);
    EXPECT_EQ(tube->endFaceUses().size(), 2u);
    EXPECT_NEAR(tube->outerRadius(), 16, 1e-6);
    EXPECT_NEAR(tube->wallThickness(), 2, 1e-6);
}

// Walls of radius 16 and 14, both ends turned down to radius 15: the end rings join 15
// and 14, the steps 16 and 15, so no face joins the innermost and the outermost wall.
TEST(vncadCircularTube, SupportTubeSampleWithTurnedDownEndsIsNoTube)
{
    const auto brep = d3test::onlyBrep(d3test::readFile(d3test::stepSample("ender3_Support_tube.step")));
    EXPECT_FALSE(vncad::detectCircularTube(*brep));
}

// ---- unrolled walls ---------------------------------------------------------------------

struct Measured
{
    double area = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// shapely's area and bounds of the contour with its holes.
Measured shapelyMeasures(const vngeo::d2::InnerOuterPolygon &region)
{
    std::ostringstream coords;
    coords.precision(17);
    const auto ring = [&](const vngeo::d2::Polygon &p) {
        coords << "[";
        for (const auto &q : p.points()) {
            coords << "[" << q.x() << "," << q.y() << "],";
        }
        coords << "]";
    };
    ring(region.outerPolygon);
    coords << ",[";
    for (const auto &hole : region.innerPolygons) {
        ring(hole);
        coords << ",";
    }
    coords << "]";
    const std::string input = zorvtest::makeTempDir("unrolled") + "/contour.txt";
    std::ofstream(input) << coords.str();
    const std::string script = "import ast, shapely.geometry as g; o, h = ast.literal_eval(open('" + input
        + "').read()); p = g.Polygon(o, h); print(p.area, *p.bounds)";
    const std::string command = zorvtest::python() + " -c \"" + script + "\"";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("cannot run shapely");
    }
    Measured m;
    const int read = std::fscanf(pipe, "%lf %lf %lf %lf %lf", &m.area, &m.xmin, &m.ymin, &m.xmax, &m.ymax);
    pclose(pipe);
    if (read != 5) {
        throw std::runtime_error("no answer from shapely");
    }
    return m;
}

TEST(vncadUnrolledTube, OuterWallIsCircumferenceByLengthRectangle)
{
    ZORV_REQUIRE_PYTHON("shapely");
    for (const TubeRow row : {TubeRow{10, 8, 100, 2}, TubeRow{6, 2, 30, 3}}) {
        SCOPED_TRACE(testing::Message() << "R " << row.R << " pieces " << row.pieces);
        const auto brep = brepOf(tubetest::tube(row.R, row.r, row.L, row.pieces));
        const auto tube = vncad::detectCircularTube(*brep);
        ASSERT_TRUE(tube);
        const auto flat = tube->unrolledOuterSurface();
        ASSERT_TRUE(flat);
        EXPECT_TRUE(flat->innerPolygons.empty());
        const Measured m = shapelyMeasures(*flat);
        const double circumference = 2 * pi * row.R;
        EXPECT_NEAR(m.area, circumference * row.L, 1e-3);
        // The axis along x, the arc length along y.
        EXPECT_NEAR(m.xmax - m.xmin, row.L, 1e-3);
        EXPECT_NEAR(m.ymax - m.ymin, circumference, 1e-3);

        const auto inner = tube->unrolledInnerSurface();
        ASSERT_TRUE(inner);
        EXPECT_NEAR(inner->area(), 2 * pi * row.r * row.L, 1e-2);
    }
}

// A hole drilled through one side of the wall keeps its place on the flat wall: along x
// its distance from the end it was drilled from, along y its arc from the strip's edge,
// which is the seam where the reference face (the first outer one) ends.
TEST(vncadUnrolledTube, DrilledHoleKeepsItsPlace)
{
    constexpr double R = 10, r = 8, L = 100, z = 30, holeRadius = 2, holeAngle = pi / 4;
    brepkit::Placement drill;
    drill.origin = {0, 0, z};
    drill.xAxis = {0, 0, 1};
    drill.yAxis = {std::sin(holeAngle), -std::cos(holeAngle), 0}; // z axis of the drill along holeAngle
    auto bit = brepkit::makeCylinder(drill, holeRadius, 2 * R);
    ASSERT_TRUE(bit);
    const auto brep = brepOf(unite(tubetest::tube(R, r, L), bit.value(), brepkit::BooleanOperation::subtract));
    const auto tube = vncad::detectCircularTube(*brep);
    ASSERT_TRUE(tube);
    const auto flat = tube->unrolledOuterSurface();
    ASSERT_TRUE(flat);
    ASSERT_EQ(flat->innerPolygons.size(), 1u);
    const auto &box = flat->outerPolygon.boundingBox();
    const auto hole = flat->innerPolygons.front().centroid();
    EXPECT_NEAR(box.upper.x() - box.lower.x(), L, 1e-3);
    EXPECT_NEAR(box.upper.y() - box.lower.y(), 2 * pi * R, 1e-3);
    EXPECT_NEAR(flat->area(), 2 * pi * R * L - pi * holeRadius * holeRadius, 0.5);

    // The reference face's axis points along +z or -z: x runs against it.
    const bool axisUp = tube->axisVector().z() > 0;
    EXPECT_NEAR(axisUp ? box.upper.x() - hole.x() : hole.x() - box.lower.x(), z, 1e-3);
    // The arc grows against the turning sense about the reference face's axis, starting
    // a quarter turn from the reference face's middle.
    const auto middle = brep->facePoint(Brep::face(tube->outerFaceUses().front()), 0.5, 0.5);
    const double reference = std::atan2(middle.y(), middle.x());
    double arc = (axisUp ? reference - holeAngle : holeAngle - reference) + pi / 2;
    arc = std::fmod(arc + 4 * pi, 2 * pi);
    EXPECT_NEAR(hole.y() - box.lower.y(), arc * R, 1e-2);
}

TEST(vncadUnrolledTube, NoFacesOrOpenStripGiveNothing)
{
    const auto brep = brepOf(tubetest::tube(10, 8, 100));
    EXPECT_FALSE(vncad::detail::unrolledSurface(*brep, {}));
    // A half-pipe wall unrolls into one strip of half the circumference.
    const auto half = brepOf(tubetest::halfPipe(10, 8, 100));
    vncad::FaceUses outer;
    for (unsigned f = 0; f < half->faceCount(); ++f) {
        const auto p = half->facePoint(vngeo::d3::FaceDescriptor(f), 0.5, 0.5);
        if (std::abs(std::hypot(p.x(), p.y()) - 10) < 1e-6) {
            outer.push_back(FaceUseDescriptor(2 * f));
        }
    }
    ASSERT_EQ(outer.size(), 1u);
    const auto strip = vncad::detail::unrolledSurface(*half, outer);
    ASSERT_TRUE(strip);
    EXPECT_NEAR(strip->area(), pi * 10 * 100, 1e-2);
}

// ---- seamed walls ----------------------------------------------------------------------

// A 60 x 3 x 1000 tube: a seam leaves its recognition, its measures and its walls laid
// flat as they are for walls in halves.
TEST(vncadCircularTube, SeamedWallsAreTheSameTubeAsSplitOnes)
{
    ZORV_REQUIRE_PYTHON("shapely");
    constexpr double R = 30, r = 27, L = 1000;
    double splitOuterArea = 0;
    double splitInnerArea = 0;
    for (const tubetest::TubeVariant &row : tubetest::seamVariants(R, r, L)) {
        SCOPED_TRACE(row.name);
        const auto brep = brepOf(row.solid);
        const auto parts = vncad::detectParts(*brep, true);
        ASSERT_FALSE(parts.empty());
        ASSERT_TRUE(parts.front().hasCircularTube()) << "the tube reading comes first";
        const vncad::CircularTube &tube = parts.front().circularTube();
        EXPECT_EQ(tube.endFaceUses().size(), 2u);
        EXPECT_NEAR(tube.outerRadius(), R, 1e-6);
        EXPECT_NEAR(tube.wallThickness(), R - r, 1e-6);
        const auto axis = tube.axisVector();
        const double along = vngeo::dot(axis, vngeo::Vector<double, 3>(row.axis.x, row.axis.y, row.axis.z));
        EXPECT_NEAR(along * along, vngeo::squaredNorm(axis) * (row.axis.x * row.axis.x + row.axis.y * row.axis.y + row.axis.z * row.axis.z), 1e-9);

        const auto outer = tube.unrolledOuterSurface();
        const auto inner = tube.unrolledInnerSurface();
        ASSERT_TRUE(outer);
        ASSERT_TRUE(inner);
        EXPECT_TRUE(outer->innerPolygons.empty());
        const Measured m = shapelyMeasures(*outer);
        EXPECT_NEAR(m.xmax - m.xmin, L, 1e-3);
        EXPECT_NEAR(m.ymax - m.ymin, 2 * pi * R, 1e-3);
        if (splitOuterArea == 0) {
            splitOuterArea = m.area;
            splitInnerArea = inner->area();
            EXPECT_NEAR(splitOuterArea, 2 * pi * R * L, 1e-3);
        } else {
            EXPECT_NEAR(m.area, splitOuterArea, 1e-6 * splitOuterArea);
            EXPECT_NEAR(inner->area(), splitInnerArea, 1e-6 * splitInnerArea);
        }
    }
}

} // namespace

// From 3-D to the plane: loop polygons of faces in a coordinate system, kit-built face
// regions (flat and unrolled bends, checked against Open CASCADE's face areas), the
// extrusion of regions into solids (against its volumes), the silhouette of assemblies
// and the loop extraction underneath it.

#include "d3support.hpp"
#include "logcapture.hpp"

#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/loopextraction.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "testmodels.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vngeo;
using namespace vngeo::d3;
using d3test::LogCapture;
using vngeo::d2::Segment;
using vngeo::transformation::createPolygon;
using vngeo::transformation::noStartEdge;

namespace {

using P2 = Point2d;
using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;
using CS = CoordinateSystem<double, 3>;

constexpr double pi = std::numbers::pi;

using d3test::at;
using d3test::faceAt;

CS rotatedAboutX(CS cs, double angle)
{
    cs.unitaryMatrix(1, 1) = std::cos(angle);
    cs.unitaryMatrix(1, 2) = -std::sin(angle);
    cs.unitaryMatrix(2, 1) = std::sin(angle);
    cs.unitaryMatrix(2, 2) = std::cos(angle);
    return cs;
}

CS rotatedAboutY(CS cs, double angle)
{
    cs.unitaryMatrix(0, 0) = std::cos(angle);
    cs.unitaryMatrix(0, 2) = std::sin(angle);
    cs.unitaryMatrix(2, 0) = -std::sin(angle);
    cs.unitaryMatrix(2, 2) = std::cos(angle);
    return cs;
}

// The exact area of a region: the volume Open CASCADE finds for its prism of height 1.
double exactArea(const d2::Area &area)
{
    return extrudeArea(area, V3(0.0, 0.0, 1.0))->volume();
}

FaceUseDescriptor frontOf(FaceDescriptor f)
{
    return Brep::faceUses(f).first;
}

P2 flat(const P3 &p)
{
    return P2(p.x(), p.y());
}

bool same(const P2 &a, const P2 &b)
{
    return squaredDistance(a, b) < 1e-18;
}

// The start of an edge use in the B-rep's coordinates.
P3 useStart(const Brep &brep, EdgeUseDescriptor u)
{
    return brep.edgePoint(brep.edge(u), brep.isSameSense(u) ? 0.0 : 1.0);
}

struct BoxProjection : ::testing::Test
{
    std::shared_ptr<const Brep> box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 2, 1}));
    FaceDescriptor top{0};
    void SetUp() override
    {
        ASSERT_TRUE(box);
        top = faceAt(*box, {1.5, 1, 1});
    }
};

} // namespace

TEST_F(BoxProjection, RectangleFollowsTheLoopUseFromTheStartEdge)
{
    const LoopUseDescriptor loop = box->outerLoopUse(frontOf(top));
    const auto uses = box->loopUseEdgeUses(loop);
    ASSERT_EQ(uses.size(), 4u);
    const CS plane = at(0, 0, 1);
    const EdgeDescriptor bottomEdge = box->edge(box->loopUseEdgeUses(box->outerLoopUse(frontOf(faceAt(*box, {1.5, 1, 0}))))[0]);

    struct Row
    {
        const char *name;
        EdgeDescriptor start;
        std::size_t firstUse;
    };
    for (const Row &row : {Row{"NoStartEdge", noStartEdge, 0}, Row{"ThirdEdge", box->edge(uses[2]), 2},
                           Row{"EdgeOfAnotherLoop", bottomEdge, 0}}) {
        SCOPED_TRACE(row.name);
        const d2::Polygon polygon = createPolygon(nullptr, *box, loop, plane, row.start, 1e-4, 1e-4);
        ASSERT_EQ(polygon.path.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(polygon.path[i].type, Segment::Type::line);
            EXPECT_TRUE(same(polygon.path[i].from, flat(useStart(*box, uses[(row.firstUse + i) % 4]))));
        }
    }

    // The other side of the face runs the other way round the same corners.
    const d2::Polygon front = createPolygon(nullptr, *box, loop, plane, noStartEdge, 1e-4, 1e-4);
    const d2::Polygon back = createPolygon(nullptr, *box, box->outerLoopUse(Brep::oppositeFaceUse(frontOf(top))), plane,
                                           noStartEdge, 1e-4, 1e-4);
    ASSERT_EQ(back.path.size(), 4u);
    EXPECT_EQ(back.orientation(), -front.orientation());
    EXPECT_NEAR(std::abs(back.signedArea()), 6, 1e-9);

    // Under a node, the system is a world system.
    auto node = Assembly::create();
    node->setCoordinateSystem(at(0, 0, 5));
    const d2::Polygon placed = createPolygon(node.get(), *box, loop, at(0, 0, 6), noStartEdge, 1e-4, 1e-4);
    ASSERT_EQ(placed.path.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(same(placed.path[i].from, front.path[i].from));
    }
}

TEST_F(BoxProjection, EdgesSeenEndOnContributeNothing)
{
    LogCapture log;
    const FaceDescriptor side = faceAt(*box, {3, 1, 0.5});
    const d2::Polygon polygon = createPolygon(nullptr, *box, box->outerLoopUse(frontOf(side)), at(0, 0, 0), noStartEdge,
                                              1e-4, 1e-4);
    EXPECT_EQ(polygon.path.size(), 2u) << "there and back along the top view of the side";
    EXPECT_TRUE(log.lines().empty()) << "no bridge, no warning";
}

TEST(Projection, OpenEndsAreClosedWithAWarning)
{
    // A top face 3 long and 5e-5 wide: its short edges vanish, leaving gaps of 5e-5
    // between the long ones; below the polygon's own length limit they leave no segment.
    const auto strip = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 5e-5, 1}));
    ASSERT_TRUE(strip);
    const FaceDescriptor top = faceAt(*strip, {1.5, 2.5e-5, 1});
    const LoopUseDescriptor loop = strip->outerLoopUse(frontOf(top));
    {
        LogCapture log;
        const d2::Polygon coarse = createPolygon(nullptr, *strip, loop, at(0, 0, 1), noStartEdge, 1e-4, 1e-4);
        EXPECT_TRUE(log.lines().empty()) << "gaps below the tolerance are no gaps";
        EXPECT_EQ(coarse.path.size(), 2u);
    }
    // With a finer tolerance the gaps count: the last long edge ends away from the start
    // of the first one.
    const auto uses = strip->loopUseEdgeUses(loop);
    std::vector<EdgeUseDescriptor> longOnes;
    for (const EdgeUseDescriptor u : uses) {
        if (strip->edgeLength(strip->edge(u)) > 1) {
            longOnes.push_back(u);
        }
    }
    ASSERT_EQ(longOnes.size(), 2u);
    const auto end = [&](EdgeUseDescriptor u) { return strip->edgePoint(strip->edge(u), strip->isSameSense(u) ? 1.0 : 0.0); };
    const P2 lastEnd = flat(end(longOnes[1]));
    const P2 firstStart = flat(useStart(*strip, longOnes[0]));
    LogCapture log;
    const d2::Polygon fine = createPolygon(nullptr, *strip, loop, at(0, 0, 1), noStartEdge, 1e-5, 1e-4);
    EXPECT_EQ(fine.path.size(), 2u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{fmt::format(
                               "warning|d3tod2.cpp|Created path for a face with end points [{}, {}] and [{}, {}]. "
                               "Connecting ends with line.",
                               lastEnd.x(), lastEnd.y(), firstStart.x(), firstStart.y())});
}

TEST(Projection, LoopWithoutSegmentsGivesTheEmptyPolygon)
{
    const auto speck = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {5e-5, 5e-5, 5e-5}));
    ASSERT_TRUE(speck);
    LogCapture log;
    const d2::Polygon polygon = createPolygon(nullptr, *speck, 0, at(0, 0, 0), noStartEdge, 1e-4, 1e-4);
    EXPECT_TRUE(polygon.path.empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|d3tod2.cpp|Empty Polygon created for loop descriptor"});
}

namespace {

struct Plate : ::testing::Test
{
    // 100 x 60 x 2 with four holes of radius 4 and one of radius 10.
    std::shared_ptr<const Brep> plate = d3test::onlyBrep(brepkit::testmodels::plateWithHoles());
    FaceDescriptor top{0};
    void SetUp() override
    {
        ASSERT_TRUE(plate);
        top = faceAt(*plate, {50, 30, 2});
        ASSERT_EQ(plate->innerLoops(top).size(), 5u);
    }
    // The inner loop use of the hole of that radius, on the face use.
    LoopUseDescriptor hole(FaceUseDescriptor use, double radius) const
    {
        for (const LoopUseDescriptor l : plate->innerLoopUses(use)) {
            const auto uses = plate->loopUseEdgeUses(l);
            if (uses.size() == 1 && std::abs(plate->edgeCircleRadius(plate->edge(uses[0])) - radius) < 1e-6) {
                return l;
            }
        }
        ADD_FAILURE() << "no such hole";
        return 0;
    }
};

} // namespace

TEST_F(Plate, CircularHolesBecomeFullArcsInParallelPlanes)
{
    const FaceUseDescriptor front = frontOf(top);
    const d2::Polygon circle = createPolygon(nullptr, *plate, hole(front, 10), at(0, 0, 2), noStartEdge, 1e-4, 1e-4);
    ASSERT_EQ(circle.path.size(), 1u);
    const Segment &arc = circle.path[0];
    EXPECT_TRUE(d2::isArc(arc));
    EXPECT_TRUE(same(arc.from, arc.to));
    EXPECT_NEAR(arc.center.x(), 50, 1e-9);
    EXPECT_NEAR(arc.center.y(), 30, 1e-9);
    EXPECT_NEAR(arc.radius, 10, 1e-9);

    // Read through the other face use the arc turns the other way.
    const d2::Polygon mirrored = createPolygon(nullptr, *plate, hole(Brep::oppositeFaceUse(front), 10), at(0, 0, 2),
                                               noStartEdge, 1e-4, 1e-4);
    ASSERT_EQ(mirrored.path.size(), 1u);
    EXPECT_TRUE(d2::isArc(mirrored.path[0]));
    EXPECT_NE(mirrored.path[0].type, arc.type);

    // Tilted by 1e-3 about an axis through the centre, the circle's start rises by 1e-2:
    // a chain of lines.
    const d2::Polygon tilted = createPolygon(nullptr, *plate, hole(front, 10), rotatedAboutY(at(50, 30, 2), 1e-3),
                                             noStartEdge, 1e-4, 1e-3);
    EXPECT_GT(tilted.path.size(), 20u);
    EXPECT_TRUE(std::all_of(tilted.path.begin(), tilted.path.end(), [](const Segment &s) { return s.type == Segment::Type::line; }));
    EXPECT_NEAR(std::abs(tilted.signedArea()), pi * 100 * std::cos(1e-3), 0.5);
}

TEST_F(Plate, SampledEdgesKeepPointsTheToleranceApart)
{
    const EdgeDescriptor edge = plate->edge(plate->loopUseEdgeUses(hole(frontOf(top), 10))[0]);
    const CS tilted = rotatedAboutY(at(50, 30, 2), 1e-3);
    const auto segments = transformation::edgeSegments(nullptr, *plate, edge, tilted, 0, 1, 1.0, 1e-4);
    ASSERT_GT(segments.size(), 10u);
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        EXPECT_GE(distance(segments[i].from, segments[i].to), 1.0);
        EXPECT_EQ(segments[i].to, segments[i + 1].from);
    }
    const auto image = [&](double t) { return flat(applyCoordinateSystem(plate->edgePoint(edge, t), inverse(tilted))); };
    EXPECT_TRUE(same(segments.front().from, image(0)));
    EXPECT_TRUE(same(segments.back().to, image(1))) << "the chain ends exactly at the edge's end";
}

TEST_F(Plate, FaceUseAreaAgainstTheKitsFaceArea)
{
    const FaceUseDescriptor front = frontOf(top);
    const CS plane = at(0, 0, 2);
    const d2::Area whole = transformation::faceUseArea(*plate, front, plane, true, std::nullopt);
    EXPECT_NEAR(exactArea(whole), plate->faceArea(top), 1e-6);
    const auto box = whole.tightBoundingBox();
    EXPECT_NEAR(box.lower.x(), 0, 1e-6);
    EXPECT_NEAR(box.upper.y(), 60, 1e-6);

    const double holes = 4 * pi * 16 + pi * 100;
    EXPECT_NEAR(exactArea(transformation::faceUseArea(*plate, front, plane, false, std::nullopt)), holes, 1e-6);
    const vnstd::vector<LoopUseDescriptor> one{hole(front, 10)};
    EXPECT_NEAR(exactArea(transformation::faceUseArea(*plate, front, plane, false, one)), pi * 100, 1e-6);
    const d2::Area none = transformation::faceUseArea(*plate, front, plane, false, vnstd::vector<LoopUseDescriptor>{});
    ASSERT_TRUE(none.kitBrep());
    EXPECT_EQ(none.kitBrep()->faceCount(), 0u);
}

TEST(UnbentFaceArea, BendZonesUnrollToTheirDevelopedArea)
{
    // The bracket bends about the axis (40, y, 5): inner radius 3 (touching z = 2),
    // outer radius 5 (touching z = 0), a quarter turn, 50 wide.
    const auto bracket = d3test::onlyBrep(brepkit::testmodels::bentBracket());
    ASSERT_TRUE(bracket);
    std::optional<FaceDescriptor> inner, outer;
    for (unsigned f = 0; f < bracket->faceCount(); ++f) {
        const FaceDescriptor face(f);
        if (!bracket->isPlanar(face)) {
            const P3 m = bracket->facePoint(face, 0.5, 0.5);
            const double r = std::hypot(m.x() - 40, m.z() - 5);
            (std::abs(r - 3) < 1e-6 ? inner : outer) = face;
        }
    }
    ASSERT_TRUE(inner && outer);

    struct Row
    {
        const char *name;
        FaceDescriptor face;
        CS system;
        double r;
        double length;
    };
    const CS flipped = rotatedAboutX(at(40, 0, 0), pi); // axis below the xy plane
    for (const Row &row : {Row{"Outer", *outer, at(40, 0, 0), 5, 5 * pi / 2}, Row{"Inner", *inner, at(40, 0, 2), 3, 3 * pi / 2},
                           Row{"OuterFromBelow", *outer, flipped, -5, 5 * pi / 2}}) {
        SCOPED_TRACE(row.name);
        const d2::Area flatArea = transformation::unbentFaceArea(*bracket, row.face, row.system, row.r);
        EXPECT_NEAR(exactArea(flatArea), bracket->faceArea(row.face), 1e-2);
        const auto box = flatArea.tightBoundingBox();
        EXPECT_NEAR(box.upper.x() - box.lower.x(), row.length, 1e-3);
        EXPECT_NEAR(box.upper.y() - box.lower.y(), 50, 1e-6);
        EXPECT_NEAR(std::min(std::abs(box.lower.x()), std::abs(box.upper.x())), 0, 1e-6) << "starts at the touching line";
    }
}

// ---- extrusion ---------------------------------------------------------------------------

namespace {

d2::InnerOuterPolygon square(double side, double holeRadius)
{
    d2::InnerOuterPolygon region{d2::createRectangle(0, 0, side, side), {}};
    if (holeRadius > 0) {
        const P2 start(side / 2 + holeRadius, side / 2);
        region.innerPolygons.push_back(d2::Polygon(d2::Path{Segment(start, start, P2(side / 2, side / 2), Segment::Type::arcCcw)}));
    }
    return region;
}

} // namespace

TEST(Extrusion, RegionsBecomeSolidsBelowTheirPlane)
{
    const auto plate = assemblyFromIop(square(10, 0), "part", 2);
    ASSERT_TRUE(plate && plate->brep());
    EXPECT_EQ(plate->name(), "part");
    EXPECT_EQ(plate->brep()->faceCount(), 6u);
    const auto box = plate->brep()->tightBoundingBox();
    EXPECT_NEAR(box.lower.z(), -2, 1e-7);
    EXPECT_NEAR(box.upper.z(), 0, 1e-7);
    EXPECT_NEAR(box.upper.x() - box.lower.x(), 10, 1e-7);
    EXPECT_NEAR(box.upper.y() - box.lower.y(), 10, 1e-7);
    EXPECT_EQ(plate->brep()->regionCount(), 2u) << "outside and inside";

    const auto holed = assemblyFromIop(square(10, 2), "holed", 2);
    EXPECT_GE(holed->brep()->faceCount(), 7u);
    EXPECT_NEAR(holed->brep()->volume(), (100 - 4 * pi) * 2, 1e-6);

    // Any direction; the volume of a slanted prism is base area times height.
    const d2::Area base = d2::createArea(square(10, 2));
    EXPECT_NEAR(extrudeArea(base, V3(3.0, 0.0, 4.0))->volume(), (100 - 4 * pi) * 4, 1e-6);
}

TEST(Extrusion, NothingToSweepGivesNoSolid)
{
    const d2::Area base = d2::createArea(square(10, 0));
    EXPECT_EQ(extrudeArea(base, V3(0.0, 0.0, 0.0))->faceCount(), 0u) << "zero vector";
    EXPECT_EQ(extrudeArea(d2::Area(), V3(0.0, 0.0, 1.0))->faceCount(), 0u);
    // A part is a solid: no region, or no length to sweep it by, gives none.
    EXPECT_THROW((void)assemblyFromIop(d2::InnerOuterPolygon{}, "empty", 2), VNexception);
    const d2::InnerOuterPolygon region = square(10, 0);
    for (const double thickness : {0.0, 1e-9, std::nan(""), HUGE_VAL, 1e9}) {
        EXPECT_THROW((void)assemblyFromIop(region, "flat", thickness), VNexception) << thickness;
    }
    EXPECT_EQ(assemblyFromIop(region, "thin", 1e-3)->brep()->faceCount(), 6u);
}

// ---- silhouette ----------------------------------------------------------------------------

namespace {

std::shared_ptr<Assembly> part(const brepkit::Result<brepkit::Solid> &solid, const CS &placement = CS{})
{
    auto node = Assembly::create();
    node->setBrep(d3test::brepOf(solid));
    node->setCoordinateSystem(placement);
    return node;
}

const Camera3 fromAbove{{0, 0, 100}, {0, 0, 0}, {0, 1, 0}};

} // namespace

TEST(Shadow, OutlineOfTheLargestProjection)
{
    const d2::Polygon single = shadow(part(brepkit::makeBox({0, 0, 0}, {3, 2, 1})), fromAbove);
    EXPECT_EQ(single.orientation(), 1);
    EXPECT_NEAR(single.signedArea(), 6, 1e-9);
    EXPECT_EQ(single.path.size(), 4u);

    // Two parts apart: the larger one. Placements compose down the tree.
    auto root = Assembly::create();
    root->setCoordinateSystem(at(100, 0, 0));
    auto small = part(brepkit::makeBox({0, 0, 0}, {1, 1, 1}), at(-50, 0, 0));
    auto large = part(brepkit::makeBox({0, 0, 0}, {4, 3, 1}), at(10, 0, 0));
    root->addSubAssembly(std::move(small));
    root->addSubAssembly(std::move(large));
    const d2::Polygon outline = shadow(root, fromAbove);
    EXPECT_NEAR(outline.signedArea(), 12, 1e-9);
    EXPECT_NEAR(outline.boundingBox().lower.x(), 110, 1e-9);
    EXPECT_NEAR(outline.boundingBox().upper.y(), 3, 1e-9);

    // A cylinder seen along its axis: the circle's polyline.
    const d2::Polygon round = shadow(part(brepkit::makeCylinder({}, 2, 5)), fromAbove);
    EXPECT_EQ(round.orientation(), 1);
    EXPECT_NEAR(round.area(), 4 * pi, 0.2);
}

// No edge runs along the sides of a curved face: a cylinder seen from its side still casts
// the rectangle of its diameter and height.
TEST(Shadow, CurvedFacesSeenFromTheSide)
{
    const Camera3 fromTheSide{{0, -100, 2.5}, {0, 0, 2.5}, {0, 0, 1}};
    const d2::Polygon side = shadow(part(brepkit::makeCylinder({}, 2, 5)), fromTheSide);
    EXPECT_EQ(side.orientation(), 1);
    EXPECT_NEAR(side.area(), 20, 0.05);
    EXPECT_NEAR(side.boundingBox().upper.y() - side.boundingBox().lower.y(), 5, 1e-9);
    EXPECT_EQ(side.path.size(), 4u) << "the sides run straight on";
}

TEST(Shadow, NoEdgesNoOutline)
{
    EXPECT_TRUE(shadow(Assembly::create(), fromAbove).path.empty());
    // Seen along a face normal from the side, a flat sheet's edges all lie on one line.
    const Camera3 edgeOn{{0, -100, 0.5}, {0, 0, 0.5}, {0, 0, 1}};
    EXPECT_TRUE(shadow(part(brepkit::makeBox({0, 0, 0}, {3, 2, 1e-5})), edgeOn).path.empty());
}

TEST(LoopExtraction, DirectedLoopsAtRightmostTurns)
{
    const auto line = [](double x0, double y0, double x1, double y1) { return Segment(P2(x0, y0), P2(x1, y1)); };
    EXPECT_TRUE(d2::extractLoops({}).empty());

    const auto squareLoops = d2::extractLoops({line(1, 1, 0, 1), line(0, 1, 0, 0), line(0, 0, 1, 0), line(1, 0, 1, 1)});
    ASSERT_EQ(squareLoops.size(), 1u);
    EXPECT_EQ(squareLoops[0].path.size(), 4u);
    EXPECT_EQ(squareLoops[0].path[0].from, P2(0, 0)) << "the lowest vertex starts";
    EXPECT_NEAR(squareLoops[0].signedArea(), 1, 1e-12);

    EXPECT_TRUE(d2::extractLoops({line(1, 1, 0, 1), line(0, 1, 0, 0), line(0, 0, 1, 0), line(1, 1, 1, 0)}).empty())
        << "one side reversed: no directed loop";
    // Ends 0.0005 apart are snapped; 0.003 apart they stay open.
    EXPECT_EQ(d2::extractLoops({line(0, 0, 1, 0), line(1, 0.0005, 1, 1), line(1, 1, 0, 0)}).size(), 1u);
    EXPECT_TRUE(d2::extractLoops({line(0, 0, 1, 0), line(1, 0.003, 1, 1), line(1, 1, 0, 0)}).empty());
    EXPECT_TRUE(d2::extractLoops({Segment(P2(1, 0), P2(1, 0), P2(0, 0), Segment::Type::arcCcw)}).empty())
        << "a lone full circle";

    // Arriving at (1, 1) heading north, the walk turns east rather than west, and goes
    // on north rather than west: the loop through that arm closes first.
    const Segment stem = line(1, 0, 1, 1);
    const Segment west = line(1, 1, 0, 1);
    const Segment westBack = line(0, 1, 1, 0);
    const auto eastFirst = d2::extractLoops({stem, line(1, 1, 2, 1), line(2, 1, 1, 0), west, westBack});
    ASSERT_FALSE(eastFirst.empty());
    EXPECT_NEAR(eastFirst[0].boundingBox().upper.x(), 2, 1e-9);
    const auto northFirst =
        d2::extractLoops({stem, line(1, 1, 1, 2), line(1, 2, 2, 2), line(2, 2, 2, 0), line(2, 0, 1, 0), west, westBack});
    ASSERT_FALSE(northFirst.empty());
    EXPECT_NEAR(northFirst[0].boundingBox().upper.y(), 2, 1e-9);
}

// Bodies of flat parts: plates from contours, feature cuts, primitives at placements,
// the merge operations, the hand-over to a Brep, and failures of the kit that must
// leave the body as it was.

#include "d3support.hpp"

#include "vngeo3d/d3/solid.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "testmodels.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;
using CS = CoordinateSystem<double, 3>;

using d3test::at;

constexpr double pi = std::numbers::pi;

// A frame at the origin with the given first two axes; the third column is left as
// given, since the kit takes the cross product of the first two.
CS frame(const V3 &origin, const V3 &x, const V3 &y, const V3 &z)
{
    CS cs;
    cs.origin = origin;
    cs.unitaryMatrix.entries = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
    return cs;
}

d2::InnerOuterPolygon rectangle(double width, double height, double holeRadius = 0)
{
    d2::InnerOuterPolygon region{d2::createRectangle(0, 0, width, height), {}};
    if (holeRadius > 0) {
        const Point2d centre(width / 2, height / 2);
        const Point2d start(centre.x() + holeRadius, centre.y());
        region.innerPolygons.push_back(
            d2::Polygon(d2::Path{d2::Segment(start, start, centre, d2::Segment::Type::arcCcw)}));
    }
    return region;
}

double volumeOf(const Solid &solid)
{
    const auto mass = solid.kitBody().massProperties();
    EXPECT_TRUE(mass.ok()) << mass.error().message;
    return mass ? mass->volume : -1;
}

std::vector<P3> vertexPoints(const Solid &solid)
{
    std::vector<P3> points;
    for (std::uint32_t v = 0; v < solid.kitBody().vertexCount(); ++v) {
        const auto p = solid.kitBody().vertexPoint(v);
        points.emplace_back(p->x, p->y, p->z);
    }
    return points;
}

void expectNear(const P3 &a, const P3 &b, double tolerance, const std::string &what)
{
    EXPECT_LT(distance(a, b), tolerance) << what << ": (" << a.x() << ", " << a.y() << ", " << a.z() << ") against ("
                                         << b.x() << ", " << b.y() << ", " << b.z() << ")";
}

// The 100 x 50 plate of thickness 2 below z = 0.
Solid plate()
{
    return Solid(rectangle(100, 50), CS{}, 2.0);
}

} // namespace

TEST(Solid, PlateFromContourAndFeatureCut)
{
    Solid body = plate();
    auto brep = Solid::toBrep(body);
    EXPECT_TRUE(body.isEmpty()) << "the body went to the Brep";
    EXPECT_EQ(brep->faceCount(), 6u);
    const Box3d box = brep->tightBoundingBox();
    expectNear(box.lower, P3(0.0, 0.0, -2.0), 1e-7, "lower corner");
    expectNear(box.upper, P3(100.0, 50.0, 0.0), 1e-7, "upper corner");
    EXPECT_NEAR(brep->volume(), 100 * 50 * 2, 1e-9 * 10000);

    // A cylinder through the plate, from z = -5 up by 10.
    Solid cut = plate();
    const Solid hole(Solid::cylinder, at(50, 25, -5), 10, 5);
    Solid::merge(2, cut, hole);
    EXPECT_FALSE(hole.isEmpty()) << "the tool stays";
    brep = Solid::toBrep(cut);
    EXPECT_NEAR(brep->volume(), 10000 - pi * 25 * 2, 1e-9 * 10000);
    EXPECT_EQ(brep->faceCount(), 7u) << "the hole's wall";
    EXPECT_EQ(brep->regionCount(), 2u);

    // The same hole as part of the contour.
    Solid holed(rectangle(100, 50, 5), CS{}, 2.0);
    EXPECT_NEAR(volumeOf(holed), (5000 - pi * 25) * 2, 1e-9 * 10000);

    // A converted solid is empty: converting it again gives a Brep without faces, and
    // destroying it is safe.
    EXPECT_EQ(Solid::toBrep(cut)->faceCount(), 0u);
}

TEST(Solid, PlacementsMoveTheBodyAsComposed)
{
    // x -> (0, 0.6, 0.8), y -> (0, -0.8, 0.6): a turn about x, then a shift.
    const V3 origin(10.0, -20.0, 5.0);
    const V3 x(0.0, 0.6, 0.8);
    const V3 y(0.0, -0.8, 0.6);
    const V3 z(1.0, 0.0, 0.0);
    const CS placed = frame(origin, x, y, z);
    const auto mapped = [&](const P3 &p) { return mapToParent(placed, p); };

    // An extrusion is swept first and then placed: every vertex where the placement
    // maps the unplaced one (the kit keeps the vertex order).
    const Solid flat(rectangle(30, 20, 4), V3(1.0, 2.0, 3.0), CS{});
    const Solid moved(rectangle(30, 20, 4), V3(1.0, 2.0, 3.0), placed);
    const auto before = vertexPoints(flat);
    const auto after = vertexPoints(moved);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t v = 0; v < before.size(); ++v) {
        expectNear(after[v], mapped(before[v]), 1e-9, "extrusion vertex " + std::to_string(v));
    }
    EXPECT_NEAR(volumeOf(moved), volumeOf(flat), 1e-9 * volumeOf(flat));

    // The box has its corner at the origin and its edges along the axes.
    const Solid box(Solid::box, placed, 3, 4, 5);
    std::vector<P3> corners;
    for (const double i : {0.0, 3.0}) {
        for (const double j : {0.0, 4.0}) {
            for (const double k : {0.0, 5.0}) {
                corners.push_back(mapped(P3(i, j, k)));
            }
        }
    }
    const auto boxPoints = vertexPoints(box);
    ASSERT_EQ(boxPoints.size(), 8u);
    for (const P3 &corner : corners) {
        double nearest = 1e300;
        for (const P3 &p : boxPoints) {
            nearest = std::min(nearest, distance(p, corner));
        }
        EXPECT_LT(nearest, 1e-9) << "corner " << corner.x() << ", " << corner.y() << ", " << corner.z();
    }

    // The third axis is the cross product of the first two, whatever the matrix says.
    const Solid mirroredColumn(Solid::cone, frame(origin, x, y, -z), 6, 3, 1);
    const Solid cone(Solid::cone, placed, 6, 3, 1);
    EXPECT_TRUE(brepkit::geometricallyEqual(mirroredColumn.kitBody(), cone.kitBody(), 1e-9));
    // The frustum's centroid lies on the third axis, h (r1² + 2 r1 r2 + 3 r2²) / (4 (r1² + r1 r2 + r2²)) up.
    const auto mass = cone.kitBody().massProperties();
    ASSERT_TRUE(mass.ok());
    const double up = 6.0 * (9 + 6 + 3) / (4 * (9 + 3 + 1));
    expectNear(P3(mass->centroid.x, mass->centroid.y, mass->centroid.z), mapped(P3(0.0, 0.0, up)), 1e-9, "centroid");
}

TEST(Solid, PrimitiveVolumes)
{
    struct Case
    {
        const char *name;
        double height, radius1, radius2;
        double volume;
    };
    const Case cases[] = {
        {"truncated cone", 10, 5, 2, pi * 10 * (25 + 10 + 4) / 3},
        {"widening cone", 4, 1, 3, pi * 4 * (1 + 3 + 9) / 3},
        {"pointed cone", 9, 2, 0, pi * 9 * 4 / 3},
        {"cylinder", 10, 5, 5, pi * 25 * 10},
        {"zero height", 0, 5, 2, 0},
        {"below the smallest height", 5e-13, 5, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Solid body(Solid::cone, at(1, 2, 3), c.height, c.radius1, c.radius2);
        EXPECT_EQ(body.isEmpty(), c.volume == 0);
        if (c.volume > 0) {
            EXPECT_NEAR(volumeOf(body), c.volume, 1e-9 * c.volume);
        }
        // Added to a body, the cone adds its volume (a low one adds nothing).
        Solid plateAndCone = plate();
        plateAndCone.addCone(at(200, 0, 0), c.height, c.radius1, c.radius2);
        EXPECT_NEAR(volumeOf(plateAndCone), 10000 + c.volume, 1e-9 * 10000);
    }
    EXPECT_NEAR(volumeOf(Solid(Solid::cylinder, CS{}, 10, 5)), pi * 250, 1e-9 * 1000);
    EXPECT_NEAR(volumeOf(Solid(Solid::box, CS{}, 2, 3, 4)), 24, 1e-12);

    // Additions pile up in one body: two plates, a box and a cylinder apart.
    Solid body = plate();
    body.addExtrusion(rectangle(10, 10), V3(0.0, 0.0, 7.0));
    body.addBox(at(-50, 0, 0), 2, 3, 4);
    body.addCylinder(at(-100, 0, 0), 10, 1);
    EXPECT_NEAR(volumeOf(body), 10000 + 700 + 24 + pi * 10, 1e-9 * 10000);
    EXPECT_EQ(body.kitBody().faceCount(), 6u + 6u + 6u + 3u);
}

TEST(Solid, MergeOperations)
{
    // Two 10 x 10 x 10 cubes overlapping in a 5 x 10 x 10 slab.
    struct Case
    {
        int operation;
        double volume;
    };
    for (const Case c : {Case{0, 1500}, Case{1, 500}, Case{2, 500}, Case{3, 1000}}) {
        SCOPED_TRACE(c.operation);
        Solid target(Solid::box, CS{}, 10, 10, 10);
        const Solid tool(Solid::box, at(5, 0, 0), 10, 10, 10);
        Solid::merge(c.operation, target, tool);
        EXPECT_NEAR(volumeOf(target), c.volume, 1e-9 * c.volume);
        EXPECT_NEAR(volumeOf(tool), 1000, 1e-9);
    }
    // Against an empty body: the empty set.
    for (const Case c : {Case{0, 1000}, Case{1, 0}, Case{2, 1000}, Case{3, 1000}}) {
        SCOPED_TRACE(c.operation);
        Solid target(Solid::box, CS{}, 10, 10, 10);
        Solid::merge(c.operation, target, Solid());
        EXPECT_NEAR(target.isEmpty() ? 0 : volumeOf(target), c.volume, 1e-9);
        Solid empty;
        Solid::merge(c.operation, empty, Solid(Solid::box, CS{}, 10, 10, 10));
        EXPECT_NEAR(empty.isEmpty() ? 0 : volumeOf(empty), c.operation == 0 || c.operation == 3 ? 1000 : 0, 1e-9);
    }
}

// Seeded plates with holes, pockets and countersink cones, overlapping each other and the
// plate's sides or missing it: all at once gives the volume, faces and regions of the cuts
// one after the other.
TEST(Solid, SubtractAllCutsAsOneByOne)
{
    std::mt19937 random(56);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 8; ++round) {
        std::vector<Solid> tools;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) {
            const double x = -10 + 120 * unit(random);
            const double y = -10 + 70 * unit(random);
            switch (random() % 3) {
            case 0: tools.emplace_back(Solid::cylinder, at(x, y, -5), 10, 1 + 6 * unit(random)); break;
            case 1: tools.emplace_back(Solid::box, at(x, y, -1), 3 + 10 * unit(random), 2 + 8 * unit(random), 5); break;
            default: tools.emplace_back(Solid::cone, at(x, y, -3), 6, 1 + 4 * unit(random), 0.5); break;
            }
        }
        Solid oneByOne = plate();
        for (const Solid &tool : tools) {
            Solid::merge(2, oneByOne, tool);
        }
        Solid atOnce = plate();
        Solid::subtractAll(atOnce, tools);
        const auto expected = Solid::toBrep(oneByOne);
        const auto got = Solid::toBrep(atOnce);
        // The volume is integrated over the faces, which the two ways may split apart.
        EXPECT_NEAR(got->volume(), expected->volume(), 1e-6 * expected->volume()) << "round " << round;
        EXPECT_EQ(got->faceCount(), expected->faceCount()) << "round " << round;
        EXPECT_EQ(got->regionCount(), expected->regionCount()) << "round " << round;
    }
    Solid untouched = plate();
    Solid::subtractAll(untouched, {});
    EXPECT_NEAR(volumeOf(untouched), 10000, 1e-9 * 10000) << "no tools";
}

TEST(Solid, KitFailuresThrowAndKeepTheBody)
{
    const auto shell = d3test::onlyBrep(brepkit::testmodels::openShell());
    ASSERT_TRUE(shell);
    const Solid openShell = Solid::fromKitBody(shell->topology().kitBrep());
    const Solid hole(Solid::cylinder, at(50, 25, -5), 10, 5);
    CS flattened; // both first axes along x: no plane
    flattened.unitaryMatrix.entries = {1, 0, 0, 1, 0, 0, 0, 0, 1};

    struct Case
    {
        const char *name;
        const char *message; // the start of the exception's text
        std::function<void(Solid &)> operation;
    };
    const Case cases[] = {
        {"difference with an open shell", "Solid difference failed: ",
         [&](Solid &s) { Solid::merge(2, s, openShell); }},
        {"union with an open shell", "Solid union failed: ", [&](Solid &s) { Solid::merge(0, s, openShell); }},
        {"differences with an open shell", "Solid difference failed: ",
         [&](Solid &s) {
             std::vector<Solid> tools;
             tools.push_back(Solid::fromKitBody(shell->topology().kitBrep()));
             Solid::subtractAll(s, tools);
         }},
        {"unknown merge index", "Solid merge: unknown operation index 4", [&](Solid &s) { Solid::merge(4, s, hole); }},
        {"negative merge index", "Solid merge: unknown operation index -1",
         [&](Solid &s) { Solid::merge(-1, s, hole); }},
        {"zero sweep", "Solid extrusion failed: ", [](Solid &s) { s.addExtrusion(rectangle(10, 10), V3()); }},
        {"flat box", "Solid box failed: ", [](Solid &s) { s.addBox(CS{}, 1, 0, 1); }},
        {"negative radius", "Solid cone failed: ", [](Solid &s) { s.addCone(CS{}, 1, -1, 2); }},
        {"placement without a plane", "Solid transformation failed: ", [&](Solid &s) { s.transform(flattened); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Solid body = plate();
        std::string message;
        try {
            c.operation(body);
        } catch (const VNexception &e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        if (std::string(c.message).ends_with(": ")) {
            EXPECT_GT(message.size(), std::string(c.message).size()) << "the kit's message follows";
        }
        EXPECT_NEAR(volumeOf(body), 10000, 1e-9 * 10000) << "the body is as before";
        EXPECT_EQ(body.kitBody().faceCount(), 6u);
    }

    // A constructor that fails leaves nothing behind.
    EXPECT_THROW(Solid(Solid::box, flattened, 1, 1, 1), VNexception);
    EXPECT_THROW(Solid(rectangle(10, 10), flattened, 2.0), VNexception);
}

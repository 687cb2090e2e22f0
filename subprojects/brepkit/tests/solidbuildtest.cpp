// The kit's solid builders and booleans, measured by Open CASCADE's own mass properties
// (BRepGProp) on the very shapes the kit made; the orientation of a solid's shells by the
// volume they enclose.

#include "solidorientation.hpp"
#include "solidinternal.hpp"

#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Solid.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace brepkit;

namespace {

constexpr double pi = std::numbers::pi;

double volumeOf(const TopoDS_Shape &shape)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

double occtVolume(const Solid &solid)
{
    return volumeOf(Internal::SolidAccess::impl(solid).shape);
}

Placement at(double x, double y, double z)
{
    Placement p;
    p.origin = {x, y, z};
    return p;
}

// Five faces of a box: a shell that encloses nothing.
Solid openBox()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(40, 20, -5), gp_Pnt(60, 30, 5)).Shape();
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    int count = 0;
    for (TopExp_Explorer ex(box, TopAbs_FACE); ex.More() && count < 5; ex.Next(), ++count) {
        builder.Add(shell, ex.Current());
    }
    return Internal::SolidAccess::make(shell, 1e-4, {});
}

} // namespace

TEST(brepkitSolids, FeatureCutAgainstOcctVolume)
{
    const auto plate = makeBox({0, 0, -2}, {100, 50, 0});
    const auto hole = makeCone(at(50, 25, -5), 5, 5, 10);
    ASSERT_TRUE(plate.ok() && hole.ok());
    const auto cut = boolean(plate.value(), hole.value(), BooleanOperation::subtract);
    ASSERT_TRUE(cut.ok()) << cut.error().message;
    const double expected = 100 * 50 * 2 - pi * 25 * 2;
    EXPECT_NEAR(occtVolume(cut.value()), expected, 1e-9 * expected);
    const auto mass = cut->massProperties();
    ASSERT_TRUE(mass.ok());
    EXPECT_NEAR(mass->volume, occtVolume(cut.value()), 1e-9 * expected);
    EXPECT_EQ(cut->faceCount(), 7u);
    EXPECT_EQ(cut->freeEdgeCount(), 0u) << "closed";
    EXPECT_NEAR(occtVolume(plate.value()), 10000, 1e-9 * 10000) << "the operands stay";
}

TEST(brepkitSolids, PrimitivesAtPlacements)
{
    struct Case
    {
        const char *name;
        Result<Solid> solid;
        double volume; // 0: the null solid
    };
    Placement turned = at(1, 2, 3);
    turned.xAxis = {0, 1, 0};
    turned.yAxis = {0, 0, 1};
    const Case cases[] = {
        {"box", makeBox(turned, 2, 3, 4), 24},
        {"cone", makeCone(turned, 3, 1, 6), pi * 6 * (9 + 3 + 1) / 3},
        {"cone to a point", makeCone(turned, 0, 2, 3), pi * 3 * 4 / 3},
        {"cylinder", makeCone(turned, 2, 2, 5), pi * 4 * 5},
        {"flat cone", makeCone(turned, 3, 1, 0), 0},
        {"cone lower than the smallest height", makeCone(turned, 3, 1, 0.5 * smallestConeHeight), 0},
        {"downward cone", makeCone(turned, 3, 1, -1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.solid.ok()) << c.solid.error().message;
        EXPECT_EQ(c.solid->isNull(), c.volume == 0);
        if (c.volume > 0) {
            EXPECT_NEAR(occtVolume(c.solid.value()), c.volume, 1e-9 * c.volume);
        }
    }
    // The box's corner at the origin, its edges along x -> y, y -> z, z -> x.
    const auto box = makeBox(turned, 2, 3, 4)->tightBoundingBox();
    ASSERT_TRUE(box.ok());
    EXPECT_NEAR(box->lower.x, 1, 1e-9);
    EXPECT_NEAR(box->upper.x, 1 + 4, 1e-9);
    EXPECT_NEAR(box->upper.y, 2 + 2, 1e-9);
    EXPECT_NEAR(box->upper.z, 3 + 3, 1e-9);

    for (const auto &failed : {makeBox(turned, 0, 1, 1), makeCone(turned, -1, 1, 1), makeCone(turned, 0, 0, 1)}) {
        ASSERT_FALSE(failed.ok());
        EXPECT_FALSE(failed.error().message.empty());
    }
}

TEST(brepkitSolids, BooleansReportOcctErrors)
{
    const auto plate = makeBox({0, 0, -2}, {100, 50, 0});
    ASSERT_TRUE(plate.ok());
    const Solid shell = openBox();
    for (const auto &[operation, name] : {std::pair{BooleanOperation::subtract, "solid difference: "},
                                          std::pair{BooleanOperation::unite, "solid union: "}}) {
        const auto result = boolean(plate.value(), shell, operation);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, std::string(name) + "BOPAlgo_AlertBOPNotAllowed");
    }

    // A sweep added to a body is one more solid in it; a zero sweep fails.
    const auto square = rectangle(Placement{}, 10, 10, 1e-4);
    ASSERT_TRUE(square.ok());
    const auto both = addExtrusion(plate.value(), square.value(), {0, 0, 3});
    ASSERT_TRUE(both.ok()) << both.error().message;
    EXPECT_NEAR(occtVolume(both.value()), 10000 + 300, 1e-9 * 10000);
    EXPECT_EQ(both->faceCount(), 12u);
    EXPECT_FALSE(addExtrusion(plate.value(), square.value(), {0, 0, 0}).ok());
}

// Shells turned inside out, as the STEP translator's healing leaves a small solid far from
// the origin, are turned back: the outer one to enclose a positive volume, a void a negative
// one; a sound solid stays as it is, and so does the solid's own object.
TEST(brepkitSolids, ShellsAreTurnedToEncloseTheirVolumeOutwards)
{
    const auto shellOf = [](const TopoDS_Shape &box) { return TopoDS_Iterator(box).Value(); };
    // Corners on the grid of doubles at 5e7 (steps of 2^-27), so that the volumes are exact.
    const double d = 5e7, step = std::ldexp(1.0, -27);
    const TopoDS_Shape big =
        BRepPrimAPI_MakeBox(gp_Pnt(d, d, d), gp_Pnt(d + 1e7 * step, d + 2e7 * step, d + 3e7 * step)).Shape();
    const TopoDS_Shape small =
        BRepPrimAPI_MakeBox(gp_Pnt(d + 4e6 * step, d + 4e6 * step, d + 4e6 * step),
                            gp_Pnt(d + 6e6 * step, d + 6e6 * step, d + 6e6 * step))
            .Shape();
    const double whole = 6e21 * step * step * step, cavity = 8e18 * step * step * step;
    struct Case
    {
        const char *name;
        bool outerTurned, voidTurned, withVoid;
    };
    for (const Case &c : {Case{"outer turned", true, false, false}, Case{"sound", false, false, false},
                          Case{"outer turned, void sound", true, false, true}, Case{"void turned", false, true, true},
                          Case{"both turned", true, true, true}, Case{"sound with a void", false, false, true}}) {
        SCOPED_TRACE(c.name);
        BRep_Builder builder;
        TopoDS_Solid solid;
        builder.MakeSolid(solid);
        const TopoDS_Shape outerShell = shellOf(big);
        builder.Add(solid, c.outerTurned ? outerShell.Reversed() : outerShell);
        if (c.withVoid) {
            const TopoDS_Shape voidShell = shellOf(small).Reversed(); // a void faces inwards
            builder.Add(solid, c.voidTurned ? voidShell.Reversed() : voidShell);
        }
        const TopoDS_Shape placed = solid;
        const double expected = whole - (c.withVoid ? cavity : 0);
        // Telling which shells to turn leaves the solid as it is (a check of the solid may
        // run beside it), and the turns told are those that orienting makes.
        const double before = volumeOf(placed);
        const std::vector<bool> turns = Internal::shellsToTurn(placed);
        EXPECT_EQ(volumeOf(placed), before);
        std::vector<bool> told{c.outerTurned};
        if (c.withVoid) {
            told.push_back(c.voidTurned);
        }
        EXPECT_EQ(turns, c.outerTurned || c.voidTurned ? told : std::vector<bool>{}) << "one flag a shell, or none";
        EXPECT_FALSE(Internal::turnShells(placed, std::vector<bool>(c.withVoid ? 3 : 2, true)))
            << "flags for another list of shells turn nothing";
        EXPECT_EQ(volumeOf(placed), before);
        EXPECT_EQ(Internal::orientShellsOutwards(placed), c.outerTurned || c.voidTurned);
        EXPECT_NEAR(volumeOf(placed), expected, 1e-9 * expected);
        EXPECT_TRUE(placed.TShape() == solid.TShape()) << "the shells are turned in the solid's own list";
        EXPECT_FALSE(Internal::orientShellsOutwards(placed)) << "once turned, nothing is left to turn";
    }
    EXPECT_FALSE(Internal::orientShellsOutwards(shellOf(big))) << "a shell is no solid";
}

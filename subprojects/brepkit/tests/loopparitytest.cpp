// The side of a loop of lines and arcs decided from its curves, against Open CASCADE's
// face classifier on seeded random loops: wherever the curves decide, the classifier says
// the same, and points clearly away from the loop are decided, also where both horizontal
// rays pass a corner.

#include "loopparity.hpp"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using brepkit::Internal::LoopParity;

constexpr double tolerance = 1e-4;
constexpr double pi = std::numbers::pi;

struct Loop
{
    std::string name;
    TopoDS_Wire wire;
    std::vector<gp_Pnt> corners; // ends of the edges, where points near the loop are taken
};

// A star of n corners; some sides bulge outwards or inwards by up to a sixth of their length.
Loop star(std::mt19937 &random, int n, bool reversedArcs)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Loop loop;
    loop.name = "star" + std::to_string(n);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) {
        angles.push_back(2 * pi * (i + 0.2 + 0.6 * unit(random)) / n);
    }
    for (const double a : angles) {
        const double r = 10 * (0.8 + 0.4 * unit(random));
        loop.corners.emplace_back(r * std::cos(a), r * std::sin(a), 0);
    }
    BRepBuilderAPI_MakeWire wire;
    for (int i = 0; i < n; ++i) {
        const gp_Pnt &p = loop.corners[i];
        const gp_Pnt &q = loop.corners[(i + 1) % n];
        if (unit(random) < 0.5) {
            wire.Add(BRepBuilderAPI_MakeEdge(p, q).Edge());
            continue;
        }
        // The arc's middle off the chord's middle along its normal.
        const double bulge = (unit(random) - 0.5) / 3 * p.Distance(q);
        const gp_Pnt m((p.X() + q.X()) / 2 + bulge * (q.Y() - p.Y()) / p.Distance(q),
                       (p.Y() + q.Y()) / 2 - bulge * (q.X() - p.X()) / p.Distance(q), 0);
        const Handle(Geom_TrimmedCurve) arc = reversedArcs ? GC_MakeArcOfCircle(q, m, p).Value()
                                                           : GC_MakeArcOfCircle(p, m, q).Value();
        wire.Add(BRepBuilderAPI_MakeEdge(arc).Edge());
    }
    loop.wire = wire.Wire();
    return loop;
}

// A full circle, with its axis up or down.
Loop circle(bool up)
{
    Loop loop;
    loop.name = up ? "circleUp" : "circleDown";
    const gp_Circ c(gp_Ax2(gp_Pnt(1, 2, 0), up ? gp::DZ() : -gp::DZ()), 7);
    loop.wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(c).Edge()).Wire();
    loop.corners.emplace_back(8, 2, 0);
    return loop;
}

TEST(LoopParity, DecidesAsTheFaceClassifierWhereverItDecides)
{
    std::mt19937 random(5656);
    std::vector<Loop> loops{circle(true), circle(false)};
    for (const int n : {3, 4, 7, 12, 24, 60}) {
        loops.push_back(star(random, n, false));
        loops.push_back(star(random, n, true));
    }
    std::uniform_real_distribution<double> across(-14, 14);
    std::uniform_real_distribution<double> nearby(-0.05, 0.05);
    for (const Loop &loop : loops) {
        SCOPED_TRACE(loop.name);
        const auto parity = LoopParity::of(loop.wire, 100 * tolerance);
        ASSERT_TRUE(parity.has_value());
        const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(), loop.wire, Standard_True).Face();
        BRepTopAdaptor_FClass2d classifier(face, tolerance);
        // The classifier answers for the face's side; a wire that runs clockwise bounds
        // the outside, so the parity's inside is the classifier's IN or its OUT throughout.
        const bool clockwise = classifier.PerformInfinitePoint() == TopAbs_IN;
        std::vector<gp_Pnt2d> points;
        for (int i = 0; i < 2000; ++i) {
            points.emplace_back(across(random), across(random));
        }
        for (const gp_Pnt &c : loop.corners) {
            for (int i = 0; i < 20; ++i) {
                points.emplace_back(c.X() + nearby(random), c.Y() + nearby(random));
            }
            // Along the ray's height through a corner, on both sides of it.
            points.emplace_back(c.X() - 3, c.Y());
            points.emplace_back(c.X() + 3, c.Y());
        }
        int decided = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const gp_Pnt2d &p = points[i];
            const auto inside = parity->inside(p.X(), p.Y());
            if (!inside) {
                continue;
            }
            decided += i < 2000 ? 1 : 0;
            const TopAbs_State state = classifier.Perform(p);
            EXPECT_EQ(state, (*inside != clockwise) ? TopAbs_IN : TopAbs_OUT) << "at " << p.X() << ", " << p.Y();
        }
        EXPECT_GT(decided, 1800) << "points away from the loop are decided";
    }
}

// Points at a corner's height, three to either side of it: both horizontal rays pass the
// corner, so only a slanted ray decides them. Each such point farther than twice the
// margin from the loop (by Open CASCADE's distance) is decided, as the classifier decides
// it; left undecided, every one went to the classifier, which a boolean of a few thousand
// sides builds for seconds' worth of such points.
TEST(LoopParity, DecidesPointsAtTheHeightOfACornerAwayFromTheLoop)
{
    constexpr double margin = 100 * tolerance;
    std::mt19937 random(7171);
    for (const int n : {7, 24, 60}) {
        for (const bool reversedArcs : {false, true}) {
            const Loop loop = star(random, n, reversedArcs);
            SCOPED_TRACE(loop.name);
            const auto parity = LoopParity::of(loop.wire, margin);
            ASSERT_TRUE(parity.has_value());
            const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(), loop.wire, Standard_True).Face();
            BRepTopAdaptor_FClass2d classifier(face, tolerance);
            const bool clockwise = classifier.PerformInfinitePoint() == TopAbs_IN;
            int asked = 0;
            for (const gp_Pnt &c : loop.corners) {
                for (const double dx : {-3.0, 3.0}) {
                    const gp_Pnt p(c.X() + dx, c.Y(), 0);
                    BRepExtrema_DistShapeShape distance(BRepBuilderAPI_MakeVertex(p).Vertex(), loop.wire);
                    ASSERT_TRUE(distance.IsDone());
                    if (distance.Value() < 2 * margin) {
                        continue;
                    }
                    ++asked;
                    const auto inside = parity->inside(p.X(), p.Y());
                    ASSERT_TRUE(inside.has_value()) << "at " << p.X() << ", " << p.Y();
                    EXPECT_EQ(classifier.Perform(gp_Pnt2d(p.X(), p.Y())), (*inside != clockwise) ? TopAbs_IN : TopAbs_OUT)
                        << "at " << p.X() << ", " << p.Y();
                }
            }
            EXPECT_GT(asked, n) << "most such points lie away from the loop";
        }
    }
}

TEST(LoopParity, LeavesOtherCurvesToTheClassifier)
{
    const gp_Elips ellipse(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 5, 3);
    const TopoDS_Wire ellipseWire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(ellipse).Edge()).Wire();
    EXPECT_FALSE(LoopParity::of(ellipseWire, 0.01).has_value());
    // A square lifted out of z = 0.
    BRepBuilderAPI_MakeWire lifted;
    const gp_Pnt corners[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        lifted.Add(BRepBuilderAPI_MakeEdge(corners[i], corners[(i + 1) % 4]).Edge());
    }
    EXPECT_FALSE(LoopParity::of(lifted.Wire(), 0.01).has_value());
}

} // namespace

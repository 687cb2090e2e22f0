// The split of lines and arcs at their crossings: clear crossings give chained pieces that
// share the new vertex, also where they lie a few hundredths from an end or a corner, and
// everything that the fuse might decide otherwise (touching or coming within twice the
// tolerance, ends on the other edge, overlaps, very small angles, crossings a few
// tolerances apart, other curves) is left to the fuse with every edge joined to it.

#include "brepkitinternal.hpp"
#include "crossingsplit.hpp"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <IntAna2d_AnaIntersection.hxx>
#include <IntAna2d_IntPoint.hxx>
#include <gp_Circ.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Elips.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using brepkit::Internal::addPlanarEdgeBox;
using brepkit::Internal::splitAtCrossings;

constexpr double tolerance = 1e-4; // margin 1e-2
constexpr double pi = std::numbers::pi;

TopoDS_Edge line(double x0, double y0, double x1, double y1)
{
    return BRepBuilderAPI_MakeEdge(gp_Pnt(x0, y0, 0), gp_Pnt(x1, y1, 0)).Edge();
}

// A circle or an arc (from and to in radians about its axis); the axis down runs clockwise.
TopoDS_Edge arc(double cx, double cy, double r, bool up = true, std::optional<std::pair<double, double>> range = {})
{
    const gp_Circ circle(gp_Ax2(gp_Pnt(cx, cy, 0), up ? gp::DZ() : -gp::DZ()), r);
    return range ? BRepBuilderAPI_MakeEdge(circle, range->first, range->second).Edge()
                 : BRepBuilderAPI_MakeEdge(circle).Edge();
}

gp_Pnt pointOf(const TopoDS_Vertex &v)
{
    return BRep_Tool::Pnt(v);
}

// Where two whole circles cross, by Open CASCADE's analytic intersection.
std::vector<gp_Pnt> circleCrossings(double x1, double y1, double r1, double x2, double y2, double r2)
{
    const IntAna2d_AnaIntersection crossing(gp_Circ2d(gp_Ax2d(gp_Pnt2d(x1, y1), gp::DX2d()), r1),
                                            gp_Circ2d(gp_Ax2d(gp_Pnt2d(x2, y2), gp::DX2d()), r2));
    std::vector<gp_Pnt> points;
    for (int k = 1; crossing.IsDone() && k <= crossing.NbPoints(); ++k) {
        const gp_Pnt2d p = crossing.Point(k).Value();
        points.emplace_back(p.X(), p.Y(), 0);
    }
    return points;
}

constexpr double degrees = pi / 180;

TEST(CrossingSplit, ClearCrossingsGiveChainedPieces)
{
    struct Case
    {
        std::string name;
        std::vector<TopoDS_Edge> first, second;
        std::vector<std::size_t> piecesFirst, piecesSecond; // per edge; 0: not split
        std::vector<gp_Pnt> crossings;
    };
    const double h = std::sqrt(100 - 0.25);
    const std::vector<Case> cases = {
        {"lines", {line(0, 0, 10, 10)}, {line(0, 10, 10, 0)}, {2}, {2}, {gp_Pnt(5, 5, 0)}},
        {"lineThroughCircle", {line(-20, 0.5, 20, 0.5)}, {arc(0, 0, 10)}, {3}, {3},
         {gp_Pnt(-h, 0.5, 0), gp_Pnt(h, 0.5, 0)}},
        {"circlesOneAxisDown", {arc(0, 0, 10)}, {arc(12, 0, 10, false)}, {3}, {3}, {gp_Pnt(6, 8, 0), gp_Pnt(6, -8, 0)}},
        {"arcAcrossTheSeam", {arc(0, 0, 10, true, std::pair{1.5 * pi, 2.5 * pi})}, {line(5, -20, 5, 20)}, {3}, {3},
         {gp_Pnt(5, -std::sqrt(75.0), 0), gp_Pnt(5, std::sqrt(75.0), 0)}},
        {"arcMissingTheLine", {arc(0, 0, 10, true, std::pair{0.0, pi / 2})}, {line(-20, -5, 20, -5)}, {0}, {0}, {}},
        {"parallelLines", {line(0, 0, 10, 0)}, {line(0, 1, 10, 1)}, {0}, {0}, {}},
        {"twoLinesOverOne", {line(0, 0, 10, 0)}, {line(3, -1, 3, 1), line(7, 1, 7, -1)}, {3}, {2, 2},
         {gp_Pnt(3, 0, 0), gp_Pnt(7, 0, 0)}},
        // Within the margin of an end, but farther than twice the tolerance: the crossing
        // lies on one of the two edges that meet there, and only that one is split.
        {"crossingNearACorner", {line(0, 0, 10, 0), line(10, 0, 10, 10)}, {line(9.995, -1, 9.995, 1)}, {2, 0}, {2},
         {gp_Pnt(9.995, 0, 0)}},
        {"passingOutsideACorner", {line(0, 0, 10, 0), line(10, 0, 10, 10)}, {line(10.005, -1, 10.005, 1)}, {0, 0},
         {0}, {}},
        {"nearATangentJoinOnTheArc", {arc(0, 0, 10, true, std::pair{0.0, pi / 2}), line(0, 10, -10, 10)},
         {line(0.005, 9, 0.005, 11)}, {2, 0}, {2}, {gp_Pnt(0.005, std::sqrt(100 - 0.005 * 0.005), 0)}},
        {"nearATangentJoinOnTheLine", {arc(0, 0, 10, true, std::pair{0.0, pi / 2}), line(0, 10, -10, 10)},
         {line(-0.005, 9, -0.005, 11)}, {0, 2}, {2}, {gp_Pnt(-0.005, 10, 0)}},
        // An arc of 300 degrees and its copy moved by (0.12, 0.07) cross at a sine of 0.046,
        // one crossing 0.005 along from the first arc's end.
        {"arcsAtASmallAngleNearAnEnd", {arc(0, 0, 3, true, std::pair{-180.98 * degrees, 119.02 * degrees})},
         {arc(0.12, 0.07, 3, true, std::pair{-175 * degrees, 125 * degrees})}, {3}, {3},
         circleCrossings(0, 0, 3, 0.12, 0.07, 3)},
        {"linesAtASmallAngle", {line(-10, 0, 10, 0)}, {line(-10, -0.2, 10, 0.2)}, {2}, {2}, {gp_Pnt(0, 0, 0)}},
        {"nearlyTouchingButApart", {line(-20, 10.005, 20, 10.005)}, {arc(0, 0, 10)}, {0}, {0}, {}},
        {"crossingsAFewTolerancesApart", {line(0, 0, 10, 0)}, {line(5, -1, 5, 1), line(5.004, -1, 5.006, 1)}, {3},
         {2, 2}, {gp_Pnt(5, 0, 0), gp_Pnt(5.005, 0, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto split = splitAtCrossings(c.first, c.second, tolerance);
        EXPECT_TRUE(split.unclear[0].empty() && split.unclear[1].empty());
        const auto *pieces = &split.pieces;
        std::vector<gp_Pnt> found;
        for (int side = 0; side < 2; ++side) {
            const auto &edges = side == 0 ? c.first : c.second;
            const auto &counts = side == 0 ? c.piecesFirst : c.piecesSecond;
            for (std::size_t i = 0; i < edges.size(); ++i) {
                const auto at = pieces->find(edges[i].TShape().get());
                ASSERT_EQ(at == pieces->end() ? 0 : at->second.size(), counts[i]) << "edge " << side << "/" << i;
                if (at == pieces->end()) {
                    continue;
                }
                TopoDS_Vertex start, end;
                TopExp::Vertices(edges[i], start, end);
                TopoDS_Vertex previous = start;
                for (const TopoDS_Edge &piece : at->second) {
                    TopoDS_Vertex from, to;
                    TopExp::Vertices(piece, from, to);
                    EXPECT_TRUE(from.IsSame(previous)) << "pieces follow each other";
                    double u0 = 0, u1 = 0;
                    const auto curve = BRep_Tool::Curve(piece, u0, u1);
                    EXPECT_LT(u0, u1);
                    EXPECT_LT(curve->Value(u0).Distance(pointOf(from)), 1e-9);
                    EXPECT_LT(curve->Value(u1).Distance(pointOf(to)), 1e-9);
                    if (!to.IsSame(end) && side == 0) {
                        found.push_back(pointOf(to));
                    }
                    previous = to;
                }
                EXPECT_TRUE(previous.IsSame(end));
            }
        }
        // Every crossing once, and the second operand's pieces end at the same vertices.
        ASSERT_EQ(found.size(), c.crossings.size());
        for (const gp_Pnt &expected : c.crossings) {
            const bool near = std::any_of(found.begin(), found.end(), [&](const gp_Pnt &p) { return p.Distance(expected) < 1e-9; });
            EXPECT_TRUE(near) << expected.X() << " " << expected.Y();
        }
        for (const TopoDS_Edge &e : c.second) {
            const auto at = pieces->find(e.TShape().get());
            if (at == pieces->end()) {
                continue;
            }
            for (std::size_t k = 1; k < at->second.size(); ++k) {
                const TopoDS_Vertex v = TopExp::FirstVertex(at->second[k]);
                bool shared = false;
                for (const TopoDS_Edge &f : c.first) {
                    const auto split = pieces->find(f.TShape().get());
                    for (std::size_t k = 0; split != pieces->end() && k < split->second.size(); ++k) {
                        shared = shared || TopExp::LastVertex(split->second[k]).IsSame(v);
                    }
                }
                EXPECT_TRUE(shared) << "a crossing has one vertex for both edges";
            }
        }
    }
}

TEST(CrossingSplit, LeavesUnclearPairsToTheFuse)
{
    struct Case
    {
        std::string name;
        std::vector<TopoDS_Edge> first, second;
    };
    const gp_Elips ellipse(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 10, 5);
    const std::vector<Case> cases = {
        {"endOnTheOtherEdge", {line(0, 0, 10, 0)}, {line(5, 0, 5, 5)}},
        {"endNearTheOtherEdge", {line(0, 0, 10, 0)}, {line(5, 1e-4, 5, 5)}},
        {"crossingNearACorner", {line(0, 0, 10, 0), line(10, 0, 10, 10)}, {line(9.9999, -1, 9.9999, 1)}},
        {"endsTouching", {line(0, 0, 1, 0)}, {line(1, 0, 1, 1)}},
        {"collinearOverlap", {line(0, 0, 10, 0)}, {line(5, 0, 15, 0)}},
        {"smallAngle", {line(-10, 0, 10, 0)}, {line(-10, -0.05, 10, 0.05)}},
        {"lineTangentToCircle", {line(-20, 10, 20, 10)}, {arc(0, 0, 10)}},
        {"lineNearlyTangent", {line(-20, 10 - 1e-4, 20, 10 - 1e-4)}, {arc(0, 0, 10)}},
        {"lineNearlyTouching", {line(-20, 10 + 1e-4, 20, 10 + 1e-4)}, {arc(0, 0, 10)}},
        {"circlesTouching", {arc(0, 0, 5)}, {arc(10.0001, 0, 5)}},
        {"circlesTouchingInside", {arc(0, 0, 5)}, {arc(2.0001, 0, 3, false)}},
        {"coCircularArcs", {arc(0, 0, 5, true, std::pair{0.0, pi})}, {arc(0, 0, 5, true, std::pair{pi / 2, 1.5 * pi})}},
        {"crossingsCloseTogether", {line(0, 0, 10, 0)}, {line(5, -1, 5, 1), line(5.0002, -1, 5.0004, 1)}},
        {"crossingAtTheCircleSeam", {arc(0, 0, 10)}, {line(5, -5, 15, 5)}},
        {"sameEdgeInBoth", {line(0, 0, 10, 0)}, {}},
        {"otherCurve", {BRepBuilderAPI_MakeEdge(ellipse).Edge()}, {line(0, -20, 0, 20)}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.second.empty()) {
            c.second = c.first;
        }
        const auto split = splitAtCrossings(c.first, c.second, tolerance);
        EXPECT_TRUE(split.pieces.empty());
        EXPECT_EQ(split.unclear[0].size(), c.first.size());
        EXPECT_EQ(split.unclear[1].size(), c.second.size());
    }
    // The tangent circles with a gap wider than the margin are clear: no crossing.
    const auto apart = splitAtCrossings({arc(0, 0, 5)}, {arc(10.05, 0, 5)}, tolerance);
    EXPECT_TRUE(apart.pieces.empty() && apart.unclear[0].empty() && apart.unclear[1].empty());
}

TEST(CrossingSplit, UnclearPairsTakeTheirGroupToTheFuse)
{
    // The second operand's long line crosses the first's left line clearly and ends on
    // its right line: both go to the fuse with the left line, which crosses the long one,
    // and with a short line whose end comes 0.005 near the long one without touching it.
    // A slanted line whose box meets the long line's but that keeps 0.69 away from it
    // stays out. Far away, a clear crossing is split here.
    const std::vector<TopoDS_Edge> first = {line(0, -1, 0, 1), line(5, -1, 5, 1), line(100, 0, 110, 10),
                                            line(4.5, 3, 7, -3), line(2, 0.005, 2, 3)};
    const std::vector<TopoDS_Edge> second = {line(-1, 0, 5, 0), line(100, 10, 110, 0)};
    const auto split = splitAtCrossings(first, second, tolerance);
    ASSERT_EQ(split.unclear[0].size(), 3u);
    ASSERT_EQ(split.unclear[1].size(), 1u);
    EXPECT_TRUE(split.unclear[0][0].IsSame(first[0]) && split.unclear[0][1].IsSame(first[1]) &&
                split.unclear[0][2].IsSame(first[4]));
    EXPECT_TRUE(split.unclear[1][0].IsSame(second[0]));
    EXPECT_EQ(split.pieces.size(), 2u);
    EXPECT_EQ(split.pieces.count(first[2].TShape().get()), 1u);
    EXPECT_EQ(split.pieces.count(second[1].TShape().get()), 1u);
}

// Edges of the two sets that run within the tolerance of each other over more than 100
// tolerances, farther apart than their own tolerances somewhere on it, are found, either
// set first: parallel lines a hair apart, lines crossing at a sine of 1e-6, arcs on
// circles whose centres lie a hair apart. Not lines on one line (the fuse takes them as
// one by their own tolerances), lines farther apart than the tolerance, a small angle
// whose stretch within the tolerance is shorter, lines that end before the other begins,
// arcs of nearly one circle whose angles do not overlap.
TEST(CrossingSplit, FindsEdgesRunningAlongEachOther)
{
    using brepkit::Internal::runAlongEachOther;
    struct Case
    {
        std::string name;
        std::vector<TopoDS_Edge> first, second;
        bool along;
    };
    const std::vector<Case> cases = {
        {"parallelAHairApart", {line(0, 0, 10, 0)}, {line(3, 1e-6, 20, 1e-6)}, true},
        {"crossingAtAHairsSine", {line(-10, 0, 10, 0)}, {line(-10, -1e-5, 10, 1e-5)}, true},
        {"amongOthers", {line(0, 5, 0, 9), line(0, 0, 10, 0)}, {line(20, 20, 30, 30), line(10, -1e-6, 0, 1e-6)}, true},
        {"arcsOnNearlyOneCircle", {arc(0, 0, 5, true, std::pair{0.0, pi})}, {arc(1e-6, 0, 5, true, std::pair{pi / 2, 1.5 * pi})}, true},
        {"circlesNearlyOneTurningApart", {arc(0, 0, 5)}, {arc(0, 2e-6, 5 + 1e-6, false)}, true},
        {"onOneLine", {line(0, 0, 10, 0)}, {line(5, 0, 15, 0)}, false},
        {"fartherThanTheTolerance", {line(0, 0, 10, 0)}, {line(0, 2e-4, 10, 2e-4)}, false},
        {"smallAngleShortStretch", {line(-10, 0, 10, 0)}, {line(-10, -0.5, 10, 0.5)}, false},
        {"clearCrossing", {line(-10, 0, 10, 0)}, {line(-1, -1, 1, 1)}, false},
        {"oneAfterTheOther", {line(0, 0, 10, 0)}, {line(10 + 1e-5, 1e-6, 20, 1e-6)}, false},
        {"arcsApartInAngle", {arc(0, 0, 5, true, std::pair{0.0, pi / 2})}, {arc(1e-6, 0, 5, true, std::pair{pi, 1.5 * pi})}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runAlongEachOther(c.first, c.second, tolerance, 100 * tolerance), c.along);
        EXPECT_EQ(runAlongEachOther(c.second, c.first, tolerance, 100 * tolerance), c.along);
    }
}

// The box of a line or arc from its curve holds every point of the edge and lies within
// Open CASCADE's box of it; other curves are left to Open CASCADE.
TEST(CrossingSplit, EdgeBoxesHoldTheEdges)
{
    const std::vector<std::pair<std::string, TopoDS_Edge>> edges = {
        {"line", line(3, 7, -2, 1)},
        {"circle", arc(1, 2, 5)},
        {"quarter", arc(1, 2, 5, true, std::pair{0.3, 1.2})},
        {"acrossTheSeam", arc(0, 0, 4, true, std::pair{1.5 * pi, 2.4 * pi})},
        {"axisDown", arc(0, 0, 4, false, std::pair{0.2, 2.0})},
        {"nearlyWhole", arc(-3, 1, 2, false, std::pair{0.1, 0.05 + 2 * pi})},
    };
    for (const auto &[name, edge] : edges) {
        SCOPED_TRACE(name);
        Bnd_Box ours;
        ASSERT_TRUE(addPlanarEdgeBox(edge, ours));
        double u0 = 0, u1 = 0;
        const auto curve = BRep_Tool::Curve(edge, u0, u1);
        for (int k = 0; k <= 400; ++k) {
            EXPECT_FALSE(ours.IsOut(curve->Value(u0 + (u1 - u0) * k / 400))) << k;
        }
        Bnd_Box theirs;
        BRepBndLib::Add(edge, theirs, Standard_False);
        double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
        ours.Get(x0, y0, z0, x1, y1, z1);
        double t0 = 0, s0 = 0, r0 = 0, t1 = 0, s1 = 0, r1 = 0;
        theirs.Get(t0, s0, r0, t1, s1, r1);
        constexpr double slack = 1e-9;
        EXPECT_TRUE(x0 > t0 - slack && y0 > s0 - slack && x1 < t1 + slack && y1 < s1 + slack)
            << x0 << " " << y0 << " " << x1 << " " << y1 << " in " << t0 << " " << s0 << " " << t1 << " " << s1;
    }
    Bnd_Box none;
    EXPECT_FALSE(addPlanarEdgeBox(BRepBuilderAPI_MakeEdge(gp_Elips(gp_Ax2(gp::Origin(), gp::DZ()), 3, 1)).Edge(), none));
    EXPECT_TRUE(none.IsVoid());
}

TopoDS_Wire wireOf(const std::vector<TopoDS_Edge> &edges)
{
    BRepBuilderAPI_MakeWire wire;
    for (const TopoDS_Edge &e : edges) {
        wire.Add(e);
    }
    return wire.Wire();
}

TopoDS_Wire square(double x0, double y0, double x1, double y1)
{
    return wireOf({line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)});
}

// The outer wire that the face's loops start with, for faces of the ground plane (and of
// one turned in it) whose wires come in either order, holes deep inside and holes whose
// boxes reach the outer wire's box: Open CASCADE's own choice from the parameter boxes.
TEST(CrossingSplit, FacesStartWithOpenCascadesOuterWire)
{
    // A slot: two half circles joined by lines, 20 long and 8 wide.
    const TopoDS_Wire slot = wireOf({line(0, -4, 20, -4), arc(20, 0, 4, true, std::pair(-pi / 2, pi / 2)),
                                     line(20, 4, 0, 4), arc(0, 0, 4, true, std::pair(pi / 2, 3 * pi / 2))});
    const TopoDS_Wire disc = wireOf({arc(3, 0, 1.5)});
    const TopoDS_Wire box = square(8, -2, 14, 2);
    const TopoDS_Wire reaching = wireOf({arc(-3.5, 0, 0.5)}); // touches the slot at its leftmost point
    const TopoDS_Wire tall = square(10, -4 + 5e-7, 12, 3.5);  // a hair above the slot's bottom side
    struct Case
    {
        const char *name;
        std::vector<TopoDS_Wire> wires;
        gp_Ax3 plane;
    };
    const gp_Ax3 ground = gp::XOY();
    const gp_Ax3 turned(gp::Origin(), gp::DZ(), gp_Dir(1, 1, 0));
    const std::vector<Case> cases = {
        {"outer first", {slot, disc, box}, ground},
        {"holes first", {disc, box, slot}, ground},
        {"outer alone", {slot}, ground},
        {"hole reaching the left", {slot, reaching}, ground},
        {"hole reaching the bottom", {slot, disc, tall}, ground},
        {"turned plane", {slot, disc, box}, turned},
        {"turned plane, holes first", {box, slot}, turned},
    };
    for (const Case &c : cases) {
        BRep_Builder builder;
        TopoDS_Face face;
        builder.MakeFace(face, new Geom_Plane(c.plane), 1e-7);
        for (const TopoDS_Wire &w : c.wires) {
            builder.Add(face, w);
        }
        const std::vector<TopoDS_Wire> wires = brepkit::Internal::wiresOf(face);
        ASSERT_EQ(wires.size(), c.wires.size()) << c.name;
        EXPECT_TRUE(wires.front().IsSame(BRepTools::OuterWire(face))) << c.name;
        for (const TopoDS_Wire &w : c.wires) {
            EXPECT_EQ(std::count_if(wires.begin(), wires.end(), [&](const TopoDS_Wire &x) { return x.IsSame(w); }), 1)
                << c.name;
        }
    }
}

} // namespace

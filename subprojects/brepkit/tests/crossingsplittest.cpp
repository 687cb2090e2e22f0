// The split of lines and arcs at their crossings: clear crossings give chained pieces that
// share the new vertex, and everything near a crossing that the fuse might decide
// otherwise (touching, ends on the other edge, overlaps, small angles, crossings close
// together, other curves) is left to the fuse with every edge joined to it.

#include "crossingsplit.hpp"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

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
                    for (const TopoDS_Edge &piece : pieces->at(f.TShape().get())) {
                        shared = shared || TopExp::LastVertex(piece).IsSame(v);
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
        {"endNearTheOtherEdge", {line(0, 0, 10, 0)}, {line(5, 0.005, 5, 5)}},
        {"endsTouching", {line(0, 0, 1, 0)}, {line(1, 0, 1, 1)}},
        {"collinearOverlap", {line(0, 0, 10, 0)}, {line(5, 0, 15, 0)}},
        {"smallAngle", {line(-10, 0, 10, 0)}, {line(-10, -0.1, 10, 0.1)}},
        {"lineTangentToCircle", {line(-20, 10, 20, 10)}, {arc(0, 0, 10)}},
        {"lineNearlyTangent", {line(-20, 10 - 1e-4, 20, 10 - 1e-4)}, {arc(0, 0, 10)}},
        {"lineNearlyTouching", {line(-20, 10.005, 20, 10.005)}, {arc(0, 0, 10)}},
        {"circlesTouching", {arc(0, 0, 5)}, {arc(10.001, 0, 5)}},
        {"circlesTouchingInside", {arc(0, 0, 5)}, {arc(2.001, 0, 3, false)}},
        {"coCircularArcs", {arc(0, 0, 5, true, std::pair{0.0, pi})}, {arc(0, 0, 5, true, std::pair{pi / 2, 1.5 * pi})}},
        {"crossingsCloseTogether", {line(0, 0, 10, 0)}, {line(5, -1, 5, 1), line(5.004, -1, 5.006, 1)}},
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
    // its right line: both go to the fuse with the left line, which meets the long one.
    // Far away, a clear crossing is split here.
    const std::vector<TopoDS_Edge> first = {line(0, -1, 0, 1), line(5, -1, 5, 1), line(100, 0, 110, 10)};
    const std::vector<TopoDS_Edge> second = {line(-1, 0, 5, 0), line(100, 10, 110, 0)};
    const auto split = splitAtCrossings(first, second, tolerance);
    ASSERT_EQ(split.unclear[0].size(), 2u);
    ASSERT_EQ(split.unclear[1].size(), 1u);
    EXPECT_TRUE(split.unclear[0][0].IsSame(first[0]) && split.unclear[0][1].IsSame(first[1]));
    EXPECT_TRUE(split.unclear[1][0].IsSame(second[0]));
    EXPECT_EQ(split.pieces.size(), 2u);
    EXPECT_EQ(split.pieces.count(first[2].TShape().get()), 1u);
    EXPECT_EQ(split.pieces.count(second[1].TShape().get()), 1u);
}

} // namespace

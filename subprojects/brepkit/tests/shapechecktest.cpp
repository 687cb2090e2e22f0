// The validity check that classifies the wires of faces with many wires by their boxes,
// against Open CASCADE's own analyzer: the same verdict on sound and broken faces and
// solids, with the box classification forced on every face and with the usual limit.

#include "shapecheck.hpp"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Geom2d_Circle.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using brepkit::Internal::validShape;

struct Hole
{
    double x, y, r;
    bool reversed = true; // as a hole runs; false: turned the wrong way
};

TopoDS_Wire circle(const Hole &h)
{
    const gp_Circ c(gp_Ax2(gp_Pnt(h.x, h.y, 0), gp_Dir(0, 0, 1)), h.r);
    TopoDS_Wire w = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(c).Edge()).Wire();
    return h.reversed ? TopoDS::Wire(w.Reversed()) : w;
}

// A square plate face of the side with the holes added as wires.
TopoDS_Face plate(double side, const std::vector<Hole> &holes)
{
    TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0, side, 0, side).Face();
    BRep_Builder builder;
    for (const Hole &h : holes) {
        builder.Add(face, circle(h));
    }
    return face;
}

// A grid of holes of pitch 10 and radius 3 over a plate of k x k cells.
std::vector<Hole> grid(int k)
{
    std::vector<Hole> holes;
    for (int i = 0; i < k * k; ++i) {
        holes.push_back({(i % k + 0.5) * 10, (i / k + 0.5) * 10, 3});
    }
    return holes;
}

// The plate of a grid of 4 x 4 holes with further wires as holes.
TopoDS_Face plateWith(const std::vector<TopoDS_Wire> &wires)
{
    TopoDS_Face face = plate(60, grid(4));
    BRep_Builder builder;
    for (const TopoDS_Wire &w : wires) {
        builder.Add(face, w);
    }
    return face;
}

TopoDS_Wire polygon(const std::vector<TopoDS_Vertex> &corners)
{
    BRepBuilderAPI_MakeWire wire;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        wire.Add(BRepBuilderAPI_MakeEdge(corners[i], corners[(i + 1) % corners.size()]).Edge());
    }
    return TopoDS::Wire(wire.Wire().Reversed());
}

TopoDS_Vertex vertex(double x, double y)
{
    return BRepBuilderAPI_MakeVertex(gp_Pnt(x, y, 0)).Vertex();
}

// A shape and the analyzer's verdict on it.
struct Case
{
    std::string name;
    TopoDS_Shape shape;
    bool valid;
};

// Holes beyond the grid whose fault lies in an edge, a vertex or a wire of their own, or
// in what they share with another hole.
std::vector<Case> holesOfTheirOwn()
{
    std::vector<Case> faces;
    // Two squares that share a corner, and one of them turned the other way.
    const TopoDS_Vertex shared = vertex(50, 50);
    const TopoDS_Wire first = polygon({vertex(45, 45), vertex(50, 45), shared, vertex(45, 50)});
    const TopoDS_Wire second = polygon({shared, vertex(55, 50), vertex(55, 55), vertex(50, 55)});
    faces.push_back({"holes sharing a corner", plateWith({first, second}), true});
    faces.push_back({"holes sharing a corner, one the wrong way", plateWith({first, TopoDS::Wire(second.Reversed())}), false});
    // A hole of a half circle only: the wire is open.
    const gp_Circ c(gp_Ax2(gp_Pnt(50, 10, 0), gp_Dir(0, 0, 1)), 3);
    faces.push_back({"open hole", plateWith({BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(c, 0, M_PI).Edge()).Wire()}), false});
    // A square hole whose corner lies off its edges' ends, far beyond its tolerance.
    const TopoDS_Vertex off = vertex(50, 30);
    const TopoDS_Wire square = polygon({vertex(45, 25), vertex(50, 25), off, vertex(45, 30)});
    TopoDS_Face moved = plateWith({square});
    BRep_Builder().UpdateVertex(off, gp_Pnt(50.5, 30.5, 0), 1e-7);
    faces.push_back({"hole corner off its edges", moved, false});
    // A round hole whose curve on the plate lies 0.5 beside its curve in space: only its
    // checks on the face show it.
    const TopoDS_Wire round = circle({50, 10, 3});
    TopoDS_Face shifted = plateWith({round});
    const TopoDS_Edge edge = TopoDS::Edge(TopoDS_Iterator(round).Value());
    const Handle(Geom2d_Circle) beside = new Geom2d_Circle(gp_Ax22d(gp_Pnt2d(50.5, 10), gp_Dir2d(1, 0), gp_Dir2d(0, 1)), 3);
    BRep_Builder().UpdateEdge(edge, beside, shifted, 1e-7);
    faces.push_back({"hole curve on the plate beside its curve", shifted, false});
    return faces;
}

TopoDS_Shape perforatedSolid(int k)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(k * 10, k * 10, 2)).Shape();
    TopTools_ListOfShape arguments, tools;
    arguments.Append(box);
    for (const Hole &h : grid(k)) {
        tools.Append(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(h.x, h.y, -1), gp_Dir(0, 0, 1)), h.r, 4).Shape());
    }
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    return cut.Shape();
}

void expectAnalyzersVerdict(const std::string &name, const TopoDS_Shape &shape, bool expected)
{
    const bool stock = BRepCheck_Analyzer(shape, Standard_True, Standard_True).IsValid();
    EXPECT_EQ(stock, expected) << name << ": the case does not show what it should";
    EXPECT_EQ(validShape(shape, 0), stock) << name << ", every face by boxes";
    EXPECT_EQ(validShape(shape, 2), stock) << name << ", faces of more than two wires by boxes";
    EXPECT_EQ(validShape(shape), stock) << name << ", usual limit";
}

TEST(ShapeCheck, FacesOfEveryWireFaultAsTheAnalyzer)
{
    std::vector<Hole> wrongWay = grid(4);
    wrongWay[5].reversed = false;
    std::vector<Hole> outside = grid(4);
    outside[9] = {55, 15, 3};
    std::vector<Hole> nested = grid(4);
    nested.push_back({nested[6].x, nested[6].y, 1});
    std::vector<Hole> crossing = grid(4);
    crossing.push_back({crossing[2].x + 4, crossing[2].y, 2});
    std::vector<Hole> inHoleWrongWay = grid(4);
    inHoleWrongWay.push_back({inHoleWrongWay[3].x, inHoleWrongWay[3].y, 1, false});
    const struct
    {
        std::string name;
        TopoDS_Shape shape;
        bool valid;
    } cases[] = {
        {"plain plate", plate(40, {}), true},
        {"one hole", plate(40, {{20, 20, 3}}), true},
        {"grid of holes", plate(40, grid(4)), true},
        {"hole turned the wrong way", plate(40, wrongWay), false},
        {"hole outside the plate", plate(40, outside), false},
        {"hole inside a hole", plate(40, nested), false},
        {"holes crossing", plate(40, crossing), false},
        {"wrong-way loop inside a hole", plate(40, inHoleWrongWay), false},
        {"plate turned over", plate(40, grid(4)).Reversed(), true},
        {"box", BRepPrimAPI_MakeBox(10, 20, 30).Shape(), true},
        {"cylinder", BRepPrimAPI_MakeCylinder(5, 10).Shape(), true},
        {"perforated solid", perforatedSolid(4), true},
    };
    for (const auto &c : cases) {
        expectAnalyzersVerdict(c.name, c.shape, c.valid);
    }
}

// Faults of a hole's own edges, vertices and wire, checked hole by hole, and holes that
// share a vertex, checked together.
TEST(ShapeCheck, FaultsOfOneHoleAsTheAnalyzer)
{
    for (const Case &c : holesOfTheirOwn()) {
        expectAnalyzersVerdict(c.name, c.shape, c.valid);
    }
}

// Seeded random grids with one fault of a random kind at a random hole, or none.
TEST(ShapeCheck, RandomPerforatedFacesAsTheAnalyzer)
{
    std::mt19937 random(56);
    for (int round = 0; round < 24; ++round) {
        const int k = std::uniform_int_distribution<int>(2, 7)(random);
        std::vector<Hole> holes = grid(k);
        for (Hole &h : holes) {
            h.r = std::uniform_real_distribution<double>(0.5, 4.5)(random);
        }
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, holes.size() - 1)(random);
        switch (round % 5) {
        case 1:
            holes[at].reversed = false;
            break;
        case 2:
            holes.push_back({holes[at].x, holes[at].y, holes[at].r / 3});
            break;
        case 3:
            holes[at].x += k * 10 + 20;
            break;
        case 4:
            holes[at].r = 12; // crosses or holds its neighbours
            break;
        default:
            break;
        }
        const TopoDS_Face face = plate(k * 10, holes);
        const bool stock = BRepCheck_Analyzer(face, Standard_True, Standard_True).IsValid();
        EXPECT_EQ(stock, round % 5 == 0) << "round " << round << ": the fault does not show";
        EXPECT_EQ(validShape(face, 0), stock) << "round " << round;
        EXPECT_EQ(validShape(face, 2), stock) << "round " << round;
    }
}

} // namespace

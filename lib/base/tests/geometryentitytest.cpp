// Face colours of assembly copies and the comparison of contour sets up to quarter turns,
// mirroring and position; random sets moved by shapely (isomorphismoracle.py) with
// shapely's own verdict as the reference.

#include "zorvbase/graph/geometryentity.hpp"

#include "logcapture.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::Vector;
using vngeo::d2::Path;
using vngeo::Point2d;
using vngeo::d2::Segment;
using vngeo::d3::Assembly;
using vngeo::d3::AssemblyPath;
using vngeo::d3::FaceDescriptor;
using zorv::GeometryEntity;

// Used as the painted colour in both colour tests, so a face that compares equal to it was reached
// by the call.
const Vector<double, 3> red{1.0, 0.0, 0.0};

// ---- face colours ----------------------------------------------------------------------

// A root with two plates (boxes of six faces) as its children.
std::shared_ptr<const Assembly> twoPlates()
{
    auto root = Assembly::create();
    for (const char *name : {"a", "b"}) {
        // A 10 x 5 rectangle without holes, extruded by 2. Its four sides plus bottom and top give
        // the face indices 0 to 5, which makes 6 the first index out of range.
        vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, 10, 5), {}};
        auto plate = vngeo::d3::assemblyFromIop(region, name, 2);
        // The order of adding fixes the addresses: plate a is path {0}, plate b is path {1}, and
        // {2} is the first path past the end.
        root->addSubAssembly(std::move(plate));
    }
    return root;
}

// The path lists child positions from the root downwards. An empty path means the root itself, and
// {0, 0} would be a child of the first plate, which has none.
GeometryEntity face(std::vector<std::uint32_t> path, unsigned index)
{
    return {AssemblyPath{std::move(path)}, FaceDescriptor(index)};
}

// The same kind of address as face(), but with an edge descriptor, which setFaceColors has to
// refuse even though the path is good.
GeometryEntity edge(std::vector<std::uint32_t> path, unsigned index)
{
    return {AssemblyPath{std::move(path)}, vngeo::d3::EdgeDescriptor(index)};
}

// Reduces each captured line to the text after its last bar and checks on the way that the level
// before the first bar is "error". A wrong level fails the test but the text is still collected,
// so the comparison of the whole list also runs. A message that contains a bar itself would be cut
// short.
std::vector<std::string> messages(d3test::LogCapture &log)
{
    std::vector<std::string> result;
    for (const std::string &line : log.lines()) {
        EXPECT_EQ(line.substr(0, line.find('|')), "error") << line;
        result.push_back(line.substr(line.rfind('|') + 1));
    }
    return result;
}

// One call of setFaceColors: the log texts are expected in the order of the entities, and the flag
// tells whether the first plate must end up with a B-rep object of its own.
struct ColourCase
{
    const char *name;
    std::vector<GeometryEntity> entities;
    std::vector<std::string> log;
    bool firstPlateChanged;
};

TEST(FaceColors, BadEntitiesAreLoggedAndSkipped)
{
    // Most cases hold a single bad entity at the edge of its range. The first and last put a good
    // face behind bad ones, so they also show that the loop goes on after an error instead of
    // giving up.
    const std::vector<ColourCase> cases = {
        {"edge then face", {edge({0}, 1), face({0}, 2)}, {"setFaceColors():  Cannot set face of edge entity"}, true},
        {"index equal to the child count", {face({2}, 0)}, {"setFaceColors():  Ignoring invalid assembly path"}, false},
        {"path below a plate", {face({0, 0}, 0)}, {"setFaceColors():  Ignoring invalid assembly path"}, false},
        {"root holds no B-rep", {face({}, 0)}, {"setFaceColors():  Resolved assembly does not provide Brep"}, false},
        {"face equal to the face count", {face({0}, 6)}, {"setFaceColors():  Ignoring invalid face descriptor"}, false},
        {"all four, then a good one",
         {edge({0}, 0), face({5}, 0), face({}, 0), face({0}, 99), face({0}, 5)},
         {"setFaceColors():  Cannot set face of edge entity", "setFaceColors():  Ignoring invalid assembly path",
          "setFaceColors():  Resolved assembly does not provide Brep",
          "setFaceColors():  Ignoring invalid face descriptor"},
         true},
    };
    for (const ColourCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = twoPlates();
        const auto inputBrep = input->childList()[0]->brep();
        // A new capture in every round, opened after the plates are built, so the list holds just
        // what this case's call logged.
        d3test::LogCapture log;
        const auto copy = zorv::setFaceColors(input, c.entities, red);
        EXPECT_EQ(messages(log), c.log);
        ASSERT_EQ(copy->subAssemblyCount(), 2u) << "the copy is always complete";
        EXPECT_NE(copy.get(), input.get());
        // This compares pointers, not colours: a plate that was painted gets a new B-rep object,
        // while one whose entities were all refused must still point to the input's.
        EXPECT_EQ(copy->childList()[0]->brep() != inputBrep, c.firstPlateChanged);
        EXPECT_EQ(copy->childList()[1]->brep(), input->childList()[1]->brep()) << "untouched solids stay shared";
    }
}

TEST(FaceColors, ColoursAccumulateOnTheCopyOnly)
{
    const auto input = twoPlates();
    // Taken before the call, so that the check at the end would notice if painting had written
    // through to the input.
    const auto before = input->childList()[0]->brep()->faceColors();
    d3test::LogCapture log;
    // Two separate entities hit the first plate. The second has to build on the result of the
    // first; if it started from the input's colours again, face 1 would lose its red.
    const auto copy = zorv::setFaceColors(input, {face({0}, 1), face({0}, 4), face({1}, 0)}, red);
    EXPECT_TRUE(log.lines().empty());

    const auto &plate = *copy->childList()[0]->brep();
    // Faces 1 and 4 are red, and 0, 2, 3 and 5 must keep the colour they had.
    for (unsigned f = 0; f < plate.faceCount(); ++f) {
        EXPECT_EQ(plate.faceColor(FaceDescriptor(f)), f == 1 || f == 4 ? red : before[f]) << "face " << f;
    }
    EXPECT_EQ(copy->childList()[1]->brep()->faceColor(FaceDescriptor(0)), red);
    EXPECT_EQ(plate.sharedData(), input->childList()[0]->brep()->sharedData()) << "the solid stays shared";
    EXPECT_EQ(input->childList()[0]->brep()->faceColors(), before) << "the input keeps its colours";
    // The colours noted from the first plate serve for the second as well, because twoPlates
    // builds both in the same way.
    EXPECT_EQ(input->childList()[1]->brep()->faceColor(FaceDescriptor(0)), before[0]);
    EXPECT_EQ(copy->childList()[0]->name(), "a");
}

// ---- moves and coverage ----------------------------------------------------------------

Path polyline(const std::vector<Point2d> &points, bool closed)
{
    Path path;
    // Writing i + 1 < size instead of i < size - 1 keeps an empty list from wrapping around in
    // unsigned arithmetic. Four points give three segments here.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        path.emplace_back(points[i], points[i + 1]);
    }
    // The closing segment leads from the last point to the first, so four points become four
    // segments. Closing needs at least one point, since back() and front() of an empty vector are
    // undefined.
    if (closed) {
        path.emplace_back(points.back(), points.front());
    }
    return path;
}

Path square(double x, double y, double side)
{
    return polyline({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true);
}

// An L of legs 6 x 2 and 4 x 2: no symmetry maps it onto itself except the identity.
Path lShape(double x, double y)
{
    return polyline({{x, y}, {x + 6, y}, {x + 6, y + 2}, {x + 2, y + 2}, {x + 2, y + 4}, {x, y + 4}}, true);
}

// A slot: two half circles joined by lines, its round ends pointing along x.
Path slot(double x, double y)
{
    // Arcs are given as start, end and centre. Both have radius 1, so the slot reaches from x - 1
    // to x + 5 although its segment end points only span x to x + 4.
    return {Segment(Point2d(x, y), Point2d(x + 4, y)),
            Segment(Point2d(x + 4, y), Point2d(x + 4, y + 2), Point2d(x + 4, y + 1), Segment::Type::arcCcw),
            Segment(Point2d(x + 4, y + 2), Point2d(x, y + 2)),
            Segment(Point2d(x, y + 2), Point2d(x, y), Point2d(x, y + 1), Segment::Type::arcCcw)};
}

// The arguments fill the matrix column by column: (xx, xy) is the image of the x axis and (yx, yy)
// that of the y axis. The origin is not set here.
Path mapped(const Path &path, double xx, double xy, double yx, double yy)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.unitaryMatrix(0, 0) = xx;
    cs.unitaryMatrix(1, 0) = xy;
    cs.unitaryMatrix(0, 1) = yx;
    cs.unitaryMatrix(1, 1) = yy;
    return vngeo::d2::transformed(path, cs);
}

// Takes (x, y) to (-y, x); the determinant is 1, so the sense of rotation of arcs is kept.
Path quarterTurn(const Path &path) { return mapped(path, 0, 1, -1, 0); }
// Takes (x, y) to (x, -y); the determinant is -1, so a counterclockwise arc has to come out
// clockwise.
Path mirrorX(const Path &path) { return mapped(path, 1, 0, 0, -1); }

TEST(PathsIsomorphic, MoveToOriginUsesTheBoxesOfArcs)
{
    // A path without segments has no box to take a corner from and must simply come back empty.
    EXPECT_TRUE(zorv::moveToOrigin(Path{}).empty());
    const Path moved = zorv::moveToOrigin(vngeo::d2::translated(slot(0, 0), -7, 3));
    // The left half circle reaches one unit left of the lines.
    EXPECT_NEAR(moved[0].from.x(), 1, 1e-12);
    EXPECT_NEAR(moved[0].from.y(), 0, 1e-12);
    // The right centre lies at x = 4 in slot(0, 0) and the box begins at -1, so it ends up at 5.
    // Centres have to move along with the end points.
    EXPECT_NEAR(moved[1].center.x(), 5, 1e-12);
}

TEST(PathsIsomorphic, CoverageIsOneSided)
{
    const Path open = polyline({{0, 0}, {4, 0}}, false);
    const Path closed = square(0, 0, 4);
    EXPECT_TRUE(zorv::isCoveredBy(open, closed, 1e-4)) << "one side of the square";
    EXPECT_FALSE(zorv::isCoveredBy(closed, open, 1e-4));
    // The end at x = 4.01 lies 0.01 from the corner (4, 0): too far for 1e-4, near enough for the
    // 0.02 of the next check.
    EXPECT_FALSE(zorv::isCoveredBy(polyline({{0, 0}, {4.01, 0}}, false), closed, 1e-4)) << "the open end counts";
    EXPECT_TRUE(zorv::isCoveredBy(polyline({{0, 0}, {4.01, 0}}, false), closed, 0.02));
    EXPECT_TRUE(zorv::isCoveredBy(Path{}, Path{}, 1e-4)) << "no sample points";
    EXPECT_FALSE(zorv::isCoveredBy(closed, Path{}, 1e-4));
}

// Serves both the hand-written table and the cases read from the oracle's file.
struct SetCase
{
    const char *name;
    std::vector<Path> a;
    std::vector<Path> b;
    bool isomorphic;
};

TEST(PathsIsomorphic, Cases)
{
    // In the case with another order no common motion would do: the L needs a quarter turn, while
    // the slot must keep its direction along x. So a motion is found for each path by itself. The
    // 45 degree case is a proper rotation, yet not one of the quarter turns that count. The open
    // chain (0,0), (3,0), (3,1) becomes (0,0), (0,3), (-1,3) by (x, y) to (-y, x).
    const std::vector<SetCase> cases = {
        {"both empty", {}, {}, true},
        {"different sizes", {square(0, 0, 2)}, {square(0, 0, 2), square(5, 5, 2)}, false},
        {"square moved and turned", {square(0, 0, 3)}, {quarterTurn(square(10, -4, 3))}, true},
        {"bigger square", {square(0, 0, 3)}, {square(0, 0, 3.01)}, false},
        {"L turned a quarter", {lShape(0, 0)}, {quarterTurn(lShape(3, 3))}, true},
        {"L mirrored", {lShape(0, 0)}, {mirrorX(lShape(-8, 2))}, true},
        {"L mirrored at the diagonal", {lShape(0, 0)}, {mapped(lShape(0, 0), 0, 1, 1, 0)}, true},
        {"L against a wider L",
         {lShape(0, 0)},
         {polyline({{0, 0}, {6, 0}, {6, 2}, {2.5, 2}, {2.5, 4}, {0, 4}}, true)},
         false},
        {"L turned by 45 degrees", {lShape(0, 0)}, {mapped(lShape(0, 0), 0.7071067811865476, 0.7071067811865476,
                                                           -0.7071067811865476, 0.7071067811865476)},
         false},
        {"slot with arcs turned", {slot(0, 0)}, {quarterTurn(slot(2, 2))}, true},
        {"slot mirrored: arcs change direction", {slot(0, 0)}, {mirrorX(slot(0, 0))}, true},
        {"the same shapes in another order",
         {square(0, 0, 2), lShape(0, 0), slot(0, 0)},
         {mirrorX(slot(4, 4)), square(9, 9, 2), quarterTurn(lShape(1, 1))},
         true},
        {"one shape of the set changed",
         {square(0, 0, 2), lShape(0, 0)},
         {square(0, 0, 2), square(0, 0, 3)},
         false},
        {"a path of the second set is used once", {square(0, 0, 2), square(3, 3, 2)}, {square(0, 0, 2), lShape(0, 0)},
         false},
        {"open chains", {polyline({{0, 0}, {3, 0}, {3, 1}}, false)}, {polyline({{0, 0}, {0, 3}, {-1, 3}}, false)},
         true},
    };
    for (const SetCase &c : cases) {
        EXPECT_EQ(zorv::pathsIsomorphic(c.a, c.b, 1e-4), c.isomorphic) << c.name;
        // Coverage is one-sided, so the swapped call makes sure that the verdict does not depend
        // on which set comes first.
        EXPECT_EQ(zorv::pathsIsomorphic(c.b, c.a, 1e-4), c.isomorphic) << c.name << " (swapped)";
    }
}

TEST(PathsIsomorphic, ToleranceDecides)
{
    // The side lengths differ by 0.01, which lies between the two tolerances tried.
    const std::vector<Path> a{square(0, 0, 3)};
    const std::vector<Path> b{square(0, 0, 3.01)};
    EXPECT_FALSE(zorv::pathsIsomorphic(a, b, 0.005));
    EXPECT_TRUE(zorv::pathsIsomorphic(a, b, 0.02));
}

// ---- shapely as the reference ---------------------------------------------------------

std::vector<SetCase> oracleCases(unsigned seed, int count)
{
    const std::string out = zorvtest::makeTempDir("isomorphism") + "/cases.txt";
    const std::string command = zorvtest::python() + " " + ISOMORPHISM_ORACLE_SCRIPT + " " + std::to_string(seed) +
                                " " + std::to_string(count) + " " + out;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "oracle failed: " << command;
        // An empty list makes the caller stop at its size check, so a failed script cannot pass as
        // a test without cases.
        return {};
    }
    std::ifstream in(out);
    std::vector<SetCase> cases;
    std::string line;
    // Reads one line of the form "tag x y x y ..." and appends it as a closed path. It shares the
    // stream and the line buffer with the loop below; that is harmless because the loop has
    // already copied its header into a string stream.
    auto readRing = [&](std::vector<Path> &set) {
        std::getline(in, line);
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        std::vector<Point2d> points;
        double x = 0;
        double y = 0;
        while (words >> x >> y) {
            points.emplace_back(x, y);
        }
        set.push_back(polyline(points, true));
    };
    // Each case is a header with tag, verdict and ring count, followed by that many rings of the
    // first set and then as many of the second. The order of the reads below must follow this
    // layout, and both sets have the same size.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        int expected = 0;
        int rings = 0;
        words >> tag >> expected >> rings;
        SetCase c{"random", {}, {}, expected == 1};
        for (int i = 0; i < rings; ++i) {
            readRing(c.a);
        }
        for (int i = 0; i < rings; ++i) {
            readRing(c.b);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(PathsIsomorphic, AgreesWithShapelyOnRandomPolygons)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto cases = oracleCases(20261219, 60);
    ASSERT_EQ(cases.size(), 60u);
    int same = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        same += cases[i].isomorphic ? 1 : 0;
        EXPECT_EQ(zorv::pathsIsomorphic(cases[i].a, cases[i].b, 1e-4), cases[i].isomorphic) << "case " << i;
    }
    // Of 60 cases, 11 to 49 must be isomorphic, so there are at least 11 of either answer and a
    // function with a constant verdict would fail.
    EXPECT_GT(same, 10) << "the seed gives both answers";
    EXPECT_LT(same, 50);
}

} // namespace

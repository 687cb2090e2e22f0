// The kit layer on its own: the loop finder, edge geometry, primitives, transforms and
// the failures that come back as errors.

#include "brepkit/brepkit.hpp"
#include "brepkit/kitqueries.hpp"

#include "testmodels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using namespace brepkit;

constexpr double pi = std::numbers::pi;

Curve line(double x0, double y0, double x1, double y1, double z = 0)
{
    return Curve::line({x0, y0, z}, {x1, y1, z}).value();
}

Curve circle(double cx, double cy, double r, double z = 0)
{
    Placement p;
    p.origin = {cx, cy, z};
    return Curve::arc(p, r, 0, 2 * pi).value();
}

std::vector<Curve> square(double x0, double y0, double side, double z = 0)
{
    const double x1 = x0 + side;
    const double y1 = y0 + side;
    // Out of order and partly reversed, as loose curves come.
    return {line(x1, y1, x0, y1, z), line(x0, y0, x1, y0, z), line(x0, y1, x0, y0, z), line(x1, y1, x1, y0, z)};
}

// Twice the signed area of a loop from its edges' tessellation.
double twiceSignedArea(const LoopUse &loop)
{
    double sum = 0;
    for (const EdgeUse &use : loop.edgeUses().value()) {
        const Edge edge = use.edge();
        const auto [u0, u1] = edge.parameterRange();
        auto points = edge.tessellate(u0, u1, 1e-6).value();
        if (!use.runsWithEdge()) {
            std::reverse(points.begin(), points.end());
        }
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            sum += points[i].x * points[i + 1].y - points[i].y * points[i + 1].x;
        }
    }
    return sum;
}

TEST(brepkitLoops, NestsHolesAndIslands)
{
    // A square with a square hole holding a disc island, listed island first.
    std::vector<Curve> curves{circle(5, 5, 1)};
    for (const auto &part : {square(0, 0, 10), square(2, 2, 6)}) {
        curves.insert(curves.end(), part.begin(), part.end());
    }
    const auto loops = findPlanarLoops(curves, 1e-4);
    ASSERT_TRUE(loops.ok()) << loops.error().message;
    EXPECT_EQ(loops->loopCount(), 3u);
    const auto brep = buildPlanarFaces(loops.value(), 1e-4);
    ASSERT_TRUE(brep.ok()) << brep.error().message;
    const auto faces = brep->faces();
    ASSERT_EQ(faces.size(), 2u);
    std::vector<std::size_t> loopCounts;
    double area = 0;
    for (const Face &f : faces) {
        const auto faceLoops = f.loops().value();
        loopCounts.push_back(faceLoops.size());
        EXPECT_GT(twiceSignedArea(faceLoops.front()), 0) << "outer loops run counter-clockwise";
        for (std::size_t i = 1; i < faceLoops.size(); ++i) {
            EXPECT_LT(twiceSignedArea(faceLoops[i]), 0) << "holes run clockwise";
        }
        for (const LoopUse &l : faceLoops) {
            area += twiceSignedArea(l) / 2;
        }
        EXPECT_EQ(f.normal().value(), (Vector3{0, 0, 1}));
    }
    std::sort(loopCounts.begin(), loopCounts.end());
    EXPECT_EQ(loopCounts, (std::vector<std::size_t>{1, 2}));
    EXPECT_NEAR(area, 100 - 36 + pi, 1e-5);
}

TEST(brepkitLoops, ReportsThePlaneAndBuildsInGround)
{
    const auto lifted = findPlanarLoops(square(0, 0, 2, 3.5), 1e-4);
    ASSERT_TRUE(lifted.ok());
    EXPECT_DOUBLE_EQ(lifted->planePoint().z, 3.5);
    EXPECT_DOUBLE_EQ(std::abs(lifted->planeNormal().z), 1);
    const auto brep = buildPlanarFaces(lifted.value(), 1e-4);
    ASSERT_TRUE(brep.ok());
    const Box3 box = brep->tightBoundingBox().value();
    EXPECT_NEAR(box.lower.z, 0, 1e-12);
    EXPECT_NEAR(box.upper.z, 0, 1e-12);
    EXPECT_NEAR(box.upper.x, 2, 1e-12);

    // A square tilted about the x axis: the normal found leans away from z.
    const double c = std::cos(0.1);
    const double s = std::sin(0.1);
    const std::vector<Curve> tilted{Curve::line({0, 0, 0}, {1, 0, 0}).value(), Curve::line({1, 0, 0}, {1, c, s}).value(),
                                    Curve::line({1, c, s}, {0, c, s}).value(), Curve::line({0, c, s}, {0, 0, 0}).value()};
    const auto leaning = findPlanarLoops(tilted, 1e-4);
    ASSERT_TRUE(leaning.ok());
    EXPECT_NEAR(std::abs(leaning->planeNormal().y), s, 1e-12);
}

// A line shorter than the tolerance, wherever it comes in the loop (first, as where a
// wedge's sides meet through it, or amid the others), leaves one loop and one face.
TEST(brepkitLoops, LinesShorterThanTheToleranceAreMerged)
{
    for (const bool first : {true, false}) {
        std::vector<Curve> curves{line(1, 0, 1, 9e-5), line(1, 9e-5, 0, 1), line(0, 1, 0, 0), line(0, 0, 1, 0)};
        if (!first) {
            std::rotate(curves.begin(), curves.begin() + 2, curves.end());
        }
        const auto loops = findPlanarLoops(curves, 1e-4);
        ASSERT_TRUE(loops.ok()) << loops.error().message;
        EXPECT_EQ(loops->loopCount(), 1u);
        const auto brep = buildPlanarFaces(loops.value(), 1e-4);
        ASSERT_TRUE(brep.ok());
        EXPECT_EQ(brep->faceCount(), 1u);
    }
}

// Loops whose curves meet end to end are taken with every corner, however thin or small
// against the tolerance: a sliver triangle, a triangle smaller than the tolerance, a
// needle of base 1e-6 on a square, a side shorter than the tolerance. Their faces have
// the polygons' own areas. Where the ends meet only through gaps within the tolerance,
// the gaps close: a triangle drawn with its corners 5e-5 apart is one loop too.
TEST(brepkitLoops, ThinLoopsKeepTheirCorners)
{
    using Corners = std::vector<std::array<double, 2>>;
    struct Case
    {
        const char *name;
        Corners corners;
        double gap; // how far each curve starts from where the one before it ends
    };
    const Case cases[] = {
        {"sliver triangle", {{0, 0}, {10, 0}, {5, 1e-7}}, 0},
        {"triangle within the tolerance", {{0, 0}, {5e-5, 0}, {0, 5e-5}}, 0},
        {"needle of base 1e-6", {{0, 0}, {10, 0}, {10, 5 - 5e-7}, {110, 5}, {10, 5 + 5e-7}, {10, 10}, {0, 10}}, 0},
        {"side shorter than the tolerance", {{1, 0}, {1, 9e-5}, {0, 1}, {0, 0}}, 0},
        {"triangle with gaps", {{0, 0}, {10, 0}, {5, 1}}, 5e-5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.corners.size();
        std::vector<Curve> curves;
        double twiceArea = 0; // the shoelace sum of the corners
        for (std::size_t k = 0; k < n; ++k) {
            const auto &[x0, y0] = c.corners[k];
            const auto &[x1, y1] = c.corners[(k + 1) % n];
            curves.push_back(line(x0 + c.gap, y0, x1, y1));
            twiceArea += x0 * y1 - x1 * y0;
        }
        const auto loops = findPlanarLoops(curves, 1e-4);
        ASSERT_TRUE(loops.ok()) << loops.error().message;
        EXPECT_EQ(loops->loopCount(), 1u);
        const auto brep = buildPlanarFaces(loops.value(), 1e-4);
        ASSERT_TRUE(brep.ok()) << brep.error().message;
        ASSERT_EQ(brep->faceCount(), 1u);
        const auto faceLoops = brep->faces().front().loops().value();
        ASSERT_EQ(faceLoops.size(), 1u);
        EXPECT_EQ(faceLoops.front().edgeUses().value().size(), n);
        EXPECT_NEAR(std::abs(twiceSignedArea(faceLoops.front())), std::abs(twiceArea),
                    1e-9 * std::abs(twiceArea) + (c.gap > 0 ? 10 * c.gap : 0));
    }
}

TEST(brepkitLoops, FailuresNameTheirCause)
{
    const std::vector<std::pair<std::vector<Curve>, std::string>> cases = {
        {{}, "no curves"},
        {{Curve(), Curve()}, "no curves"},
        {{line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1)}, "meets no other curve end"},
        {{line(0, 0, 1, 0), line(1, 0, 0, 0)}, "encloses no area"},
        // Ends that meet only through gaps, all within the tolerance of each other.
        {{line(0, 0, 5e-5, 0), line(6e-5, 0, 0, 5e-5), line(0, 6e-5, 0, 1e-6)}, "shorter than the tolerance"},
        {{line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 0), line(1, 0, 2, 0)}, "odd number of curve ends"},
    };
    for (const auto &[curves, cause] : cases) {
        const auto loops = findPlanarLoops(curves, 1e-4);
        ASSERT_FALSE(loops.ok()) << cause;
        EXPECT_NE(loops.error().message.find(cause), std::string::npos) << loops.error().message;
    }
    EXPECT_FALSE(Curve::line({1, 1, 0}, {1, 1, 0}).ok());
    EXPECT_FALSE(Curve::arc(Placement{}, -1, 0, 1).ok());
    EXPECT_FALSE(Curve::arc(Placement{}, 1, 1, 1).ok());
    EXPECT_FALSE(rectangle(Placement{}, 0, 1, 1e-4).ok());
    EXPECT_FALSE(disc(Placement{}, 0, 1e-4).ok());

    Brep square = rectangle(Placement{}, 1, 1, 1e-4).value();
    Placement skewed;
    skewed.yAxis = {0.5, 1, 0};
    const Status status = square.transform(skewed);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("orthonormal"), std::string::npos);
}

TEST(brepkitEdges, GeometryOfLinesAndArcs)
{
    Placement quarterFrame;
    quarterFrame.origin = {1, 2, 0};
    // A quarter disc: two lines and a quarter arc of radius 2.
    const std::vector<Curve> curves{Curve::arc(quarterFrame, 2, 0, pi / 2).value(), line(1, 2, 3, 2), line(1, 4, 1, 2)};
    const Brep brep = buildPlanarFaces(findPlanarLoops(curves, 1e-4).value(), 1e-4).value();
    int arcs = 0;
    for (const Edge &e : brep.faces().front().edges()) {
        const auto [u0, u1] = e.parameterRange();
        const auto circle = e.circle().value();
        if (e.curveKind() == CurveKind::line) {
            EXPECT_FALSE(circle.has_value());
            EXPECT_NEAR(e.length().value(), 2, 1e-12);
            EXPECT_EQ(e.tessellate(u0, u1, 1e-3).value().size(), 2u);
            continue;
        }
        ++arcs;
        ASSERT_TRUE(circle.has_value());
        EXPECT_NEAR(circle->radius, 2, 1e-12);
        EXPECT_NEAR(circle->center.x, 1, 1e-12);
        EXPECT_NEAR(e.length().value(), pi, 1e-9);
        const Vector3 d = e.derivative(u0).value();
        EXPECT_NEAR(std::hypot(d.x, d.y), 2, 1e-12) << "the derivative is not normalised";
        const auto points = e.tessellate(u0, u1, 1e-4).value();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const double mx = (points[i].x + points[i + 1].x) / 2 - 1;
            const double my = (points[i].y + points[i + 1].y) / 2 - 2;
            EXPECT_LE(2 - std::hypot(mx, my), 1e-4) << "chords stay within the chord tolerance";
        }
        EXPECT_EQ(e.tessellate(u0, u0, 1e-4).value().size(), 1u);
        EXPECT_FALSE(e.tessellate(u1, u0, 1e-4).ok());
        // The trimmed copy is the same arc.
        const auto ends = e.trimmedCurve().value().endPoints().value();
        EXPECT_NEAR(ends[0].x, 3, 1e-12);
        EXPECT_NEAR(ends[1].y, 4, 1e-12);
    }
    EXPECT_EQ(arcs, 1);
}

// Free curves through sampled points, as unrolled or approximated edges come: a curve
// that is straight but for rounding is no circle (the circle through three of its points
// has a radius that only the rounding decides), a flat arc of a large circle still is one.
TEST(brepkitEdges, CircleOfFreeCurves)
{
    struct Row
    {
        const char *name;
        double sagitta; // of the middle of the 90 long chord
        bool circular;
    };
    const std::vector<Row> rows{{"straight but for rounding", 1e-12, false},
                                {"within the tolerance of its chord", 2e-5, false},
                                {"a flat arc of radius about 10125", 0.1, true},
                                {"a deep arc", 20, true}};
    for (const Row &row : rows) {
        // The circle through (0, 0), (45, sagitta) and (90, 0); for the tiny sagittas its
        // parabola, which the doubles can still tell from the chord.
        const double r = (45.0 * 45.0 + row.sagitta * row.sagitta) / (2 * row.sagitta);
        std::vector<Point3> points;
        for (int k = 0; k <= 48; ++k) {
            const double x = 90.0 * k / 48;
            const double u = (x - 45) / 45;
            const double y = row.circular ? std::sqrt(r * r - (x - 45) * (x - 45)) - (r - row.sagitta)
                                          : row.sagitta * (1 - u * u);
            points.push_back({x, y, 0});
        }
        points.back() = {90, 0, 0};
        const Curve free = interpolateThroughPoints(points, {}).value();
        const std::vector<Curve> curves{free, line(90, 0, 90, -30), line(90, -30, 0, -30), line(0, -30, 0, 0)};
        const Brep brep = buildPlanarFaces(findPlanarLoops(curves, 1e-4).value(), 1e-4).value();
        int freeEdges = 0;
        for (const Edge &e : brep.faces().front().edges()) {
            if (e.curveKind() == CurveKind::line) {
                continue;
            }
            ++freeEdges;
            const auto circle = e.circle().value();
            EXPECT_EQ(circle.has_value(), row.circular) << row.name;
            if (circle && row.circular) {
                EXPECT_NEAR(circle->radius, r, 1e-3 * r) << row.name;
            }
        }
        EXPECT_EQ(freeEdges, 1) << row.name;
    }
}

// A loop's readings in one pass give, bit for bit, what each edge's own queries give:
// lines, arcs run either way, a full circle as a hole, and a free curve on a circle.
TEST(brepkitEdges, LoopReadingsAreTheEdgesOwnAnswers)
{
    Placement centre;
    centre.origin = {5, 0, 0};
    std::vector<Point3> bulge;
    for (int k = 0; k <= 32; ++k) {
        const double a = pi * k / 32; // half a circle of radius 3 about (5, -10), from (8, -10) to (2, -10)
        bulge.push_back({5 + 3 * std::cos(a), -10 - 3 * std::sin(a), 0});
    }
    bulge.front() = {8, -10, 0};
    bulge.back() = {2, -10, 0};
    // An outline with an arc about (5, 0) from (10, 0) to (0, 0) over the top, a free
    // half circle below, and a round hole.
    const std::vector<Curve> curves{Curve::arc(centre, 5, 0, pi).value(), line(0, 0, 0, -10), line(0, -10, 2, -10),
                                    interpolateThroughPoints(bulge, {}).value(), line(8, -10, 10, -10),
                                    line(10, -10, 10, 0), circle(5, 1, 1.5)};
    const Brep brep = buildPlanarFaces(findPlanarLoops(curves, 1e-4).value(), 1e-4).value();
    ASSERT_EQ(brep.faceCount(), 1u);
    const auto loops = brep.faces().front().loops().value();
    ASSERT_EQ(loops.size(), 2u);
    const auto same = [](const Point3 &a, const Point3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    std::size_t circles = 0;
    for (const LoopUse &loop : loops) {
        const auto uses = loop.edgeUses().value();
        const auto readings = loop.readings().value();
        ASSERT_EQ(readings.size(), uses.size());
        for (std::size_t k = 0; k < uses.size(); ++k) {
            const LoopUse::Reading &r = readings[k];
            const Edge edge = uses[k].edge();
            const auto [u0, u1] = edge.parameterRange();
            EXPECT_EQ(r.use.runsWithEdge(), uses[k].runsWithEdge()) << k;
            EXPECT_TRUE(edgeUsesEqual(r.use, uses[k], 1e-12)) << k;
            EXPECT_EQ(r.kind, edge.curveKind()) << k;
            EXPECT_TRUE(same(r.curveEnds[0], edge.point(u0 + 0.0 * (u1 - u0)).value())) << k;
            EXPECT_TRUE(same(r.curveEnds[1], edge.point(u0 + 1.0 * (u1 - u0)).value())) << k;
            const auto vertices = edge.vertexPoints().value();
            ASSERT_TRUE(r.vertices.has_value()) << k;
            EXPECT_TRUE(same((*r.vertices)[0], vertices[0]) && same((*r.vertices)[1], vertices[1])) << k;
            const auto circle = edge.circle().value();
            ASSERT_EQ(r.circle.has_value(), circle.has_value()) << k;
            if (!circle) {
                continue;
            }
            ++circles;
            EXPECT_TRUE(same(r.circle->center, circle->center) && r.circle->radius == circle->radius) << k;
            EXPECT_EQ(r.length, edge.length().value()) << k;
            const double start = uses[k].runsWithEdge() ? u0 : u0 + 1.0 * (u1 - u0);
            const Vector3 d = edge.derivative(start).value();
            EXPECT_TRUE(r.startDerivative.x == d.x && r.startDerivative.y == d.y && r.startDerivative.z == d.z) << k;
        }
    }
    EXPECT_EQ(circles, 3u) << "the arc, the free half circle and the hole";
}

// A loop's readings run over its edges as Open CASCADE's explorer does (edgeUses), edge
// for edge and each the same way: outlines clockwise and counter-clockwise as given, holes
// of several edges (their wires turned round), a round hole of one edge, and the faces
// that booleans leave, whose wires hold their edges in an order of their own.
TEST(brepkitEdges, LoopReadingsRunAsTheExplorerRuns)
{
    Placement centre;
    centre.origin = {5, 5, 0};
    const auto arc = [](double cx, double cy, double r, double a0, double a1) {
        Placement p;
        p.origin = {cx, cy, 0};
        return Curve::arc(p, r, a0, a1).value();
    };
    // A plate with an arc side, a square hole, a hole of two half circles and a round one.
    std::vector<Curve> plate{line(0, 0, 10, 0), line(10, 0, 10, 10), arc(5, 10, 5, 0, pi), line(0, 10, 0, 0)};
    for (const Curve &c : square(1, 1, 2)) {
        plate.push_back(c);
    }
    plate.push_back(arc(7, 3, 1, 0, pi));
    plate.push_back(arc(7, 3, 1, pi, 2 * pi));
    plate.push_back(circle(5, 7, 1));
    const Brep a = buildPlanarFaces(findPlanarLoops(plate, 1e-4).value(), 1e-4).value();
    std::vector<Curve> turned{line(10, 0, 0, 0), line(0, 0, 0, 10), arc(5, 10, 5, 0, pi), line(10, 10, 10, 0)};
    const Brep b = buildPlanarFaces(findPlanarLoops(turned, 1e-4).value(), 1e-4).value();
    std::vector<Curve> moved{line(4, -2, 14, -2), line(14, -2, 14, 6), line(14, 6, 4, 6), line(4, 6, 4, -2)};
    moved.push_back(circle(8, 2, 1.5));
    const Brep c = buildPlanarFaces(findPlanarLoops(moved, 1e-4).value(), 1e-4).value();
    struct Row
    {
        const char *name;
        Brep brep;
    };
    const Row rows[] = {{"plate", a},
                        {"outline given the other way", b},
                        {"union", boolean(a, c, BooleanOperation::unite).value()},
                        {"difference", boolean(a, c, BooleanOperation::subtract).value()},
                        {"symmetric difference", boolean(a, c, BooleanOperation::symmetricDifference).value()}};
    std::size_t loopsOfSeveralEdges = 0;
    for (const Row &row : rows) {
        for (const Face &face : row.brep.faces()) {
            for (const LoopUse &loop : face.loops().value()) {
                const auto uses = loop.edgeUses().value();
                const auto readings = loop.readings().value();
                ASSERT_EQ(readings.size(), uses.size()) << row.name;
                loopsOfSeveralEdges += uses.size() > 1 ? 1 : 0;
                for (std::size_t k = 0; k < uses.size(); ++k) {
                    EXPECT_EQ(readings[k].use.runsWithEdge(), uses[k].runsWithEdge()) << row.name << " " << k;
                    EXPECT_TRUE(edgeUsesEqual(readings[k].use, uses[k], 1e-12)) << row.name << " " << k;
                }
            }
        }
    }
    EXPECT_GE(loopsOfSeveralEdges, 8u);
}

TEST(brepkitText, RoundTripAndDamage)
{
    const Brep disc = brepkit::disc(Placement{{0.1, 0.2, 0}, {1, 0, 0}, {0, 1, 0}}, 1.0 / 3, 1.0 / 7).value();
    std::ostringstream out;
    ASSERT_TRUE(disc.write(out).ok());
    const std::string text = out.str();
    EXPECT_EQ(text.rfind(std::string(brepTextHeader) + "\n", 0), 0u);

    std::istringstream in(text);
    const auto back = Brep::read(in);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->tolerance(), 1.0 / 7);
    ASSERT_EQ(back->faceCount(), 1u);
    EXPECT_TRUE(identical(back->faces().front(), disc.faces().front()));

    std::string damaged = text;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    std::istringstream bad(damaged);
    const auto broken = Brep::read(bad);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("checksum"), std::string::npos) << broken.error().message;
}

// Whatever wrote a text, the B-rep read from it writes a text that reads back to itself:
// the program's own texts are taken as they are, other ones are settled.
TEST(brepkitText, ReadingGivesATextThatReadsBackToItself)
{
    std::ostringstream own;
    ASSERT_TRUE(brepkit::disc(Placement{{0.1, 0.2, 0}, {1, 0, 0}, {0, 1, 0}}, 1.0 / 3, 1.0 / 7).value().write(own).ok());
    const auto textOf = [](const std::string &text) {
        std::istringstream in(text);
        const auto brep = Brep::read(in);
        EXPECT_TRUE(brep.ok()) << brep.error().message;
        std::ostringstream out;
        EXPECT_TRUE(brep.ok() && brep->write(out).ok());
        return out.str();
    };
    struct Case {
        const char *name;
        std::string text;
        bool settled;
    };
    for (const Case &c : {Case{"the program's own", own.str(), true},
                          Case{"a normal off its last bit", brepkit::testmodels::unsettledSquareText(), false}}) {
        SCOPED_TRACE(c.name);
        const std::string once = textOf(c.text);
        EXPECT_EQ(once == c.text, c.settled);
        EXPECT_EQ(textOf(once), once);
    }
}

} // namespace

// Booleans of Areas, their overlap across a line and the split by a line, on regions
// whose results are known exactly.

#include "areatestshapes.hpp"

#include "vnstd/vnexception.hpp"

#include "booleansplit.hpp"
#include "brepkit/brepkit.hpp"
#include "d2/regionunion.hpp"
#include "plainregion.hpp"
#include "regionfamilies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using namespace areatest;
using vngeo::d2::BooleanOperationType;
using vngeo::d2::booleanOperation;
using vngeo::d2::createAreaFromBox;
using vngeo::d2::uniteRegions;

Box<double, 2> boxOf(double x0, double y0, double x1, double y1)
{
    Box<double, 2> b;
    b.lower = Point2d(x0, y0);
    b.upper = Point2d(x1, y1);
    return b;
}

testing::AssertionResult hasBox(const Area &area, double x0, double y0, double x1, double y1)
{
    const Box<double, 2> b = area.tightBoundingBox();
    const double d = std::max({std::abs(b.lower.x() - x0), std::abs(b.lower.y() - y0), std::abs(b.upper.x() - x1),
                               std::abs(b.upper.y() - y1)});
    if (d < 1e-9) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "box [" << b.lower.x() << ", " << b.upper.x() << "] x [" << b.lower.y() << ", "
                                       << b.upper.y() << "]";
}

std::vector<std::size_t> loopCounts(const Area &area)
{
    std::vector<std::size_t> counts;
    for (const auto &face : area.kitBrep()->faces()) {
        counts.push_back(face.loops().value().size());
    }
    return counts;
}

TEST(AreaBoolean, EmptyOperands)
{
    const Area square = createAreaFromBox(boxOf(0, 0, 1, 1));
    enum class Operand { empty, faceless, square };
    const auto make = [&](Operand o) {
        return o == Operand::empty ? Area() : o == Operand::faceless ? Area(1e-4) : Area(square);
    };
    struct Case
    {
        std::string name;
        BooleanOperationType operation;
        Operand first;
        Operand second;
        bool resultIsSquare;
        bool secondKept; // the second operand still holds its content afterwards
    };
    const std::vector<Case> cases = {
        {"uniteIntoEmpty", BooleanOperationType::unite, Operand::empty, Operand::square, true, false},
        {"uniteIntoFaceless", BooleanOperationType::unite, Operand::faceless, Operand::square, true, false},
        {"uniteWithEmpty", BooleanOperationType::unite, Operand::square, Operand::empty, true, true},
        {"symmetricDifferenceIntoEmpty", BooleanOperationType::symmetricDifference, Operand::empty, Operand::square, true, false},
        {"symmetricDifferenceWithFaceless", BooleanOperationType::symmetricDifference, Operand::square, Operand::faceless, true,
         true},
        {"intersectWithEmpty", BooleanOperationType::intersect, Operand::square, Operand::empty, false, true},
        {"intersectWithFaceless", BooleanOperationType::intersect, Operand::square, Operand::faceless, false, true},
        {"intersectOfEmpty", BooleanOperationType::intersect, Operand::empty, Operand::square, false, true},
        {"subtractFromEmpty", BooleanOperationType::subtract, Operand::empty, Operand::square, false, true},
        {"subtractEmpty", BooleanOperationType::subtract, Operand::square, Operand::empty, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Area first = make(c.first);
        Area second = make(c.second);
        const Area secondBefore(second);
        booleanOperation(first, std::move(second), c.operation);
        EXPECT_EQ(first == square, c.resultIsSquare);
        EXPECT_EQ(first.area(), c.resultIsSquare ? 1 : 0);
        if (c.secondKept) {
            EXPECT_TRUE(second == secondBefore);
            EXPECT_EQ(second.isEmpty(), secondBefore.isEmpty());
        } else {
            EXPECT_TRUE(second.isEmpty());
        }
    }
}

TEST(AreaBoolean, OverlappingSquares)
{
    // Two unit squares that overlap in a 0.5 by 1 strip.
    const std::vector<std::tuple<std::string, BooleanOperationType, double, std::size_t>> cases = {
        {"unite", BooleanOperationType::unite, 1.5, 1},
        {"intersect", BooleanOperationType::intersect, 0.5, 1},
        {"subtract", BooleanOperationType::subtract, 0.5, 1},
        {"symmetricDifference", BooleanOperationType::symmetricDifference, 1.0, 2},
    };
    for (const auto &[name, operation, area, faces] : cases) {
        SCOPED_TRACE(name);
        Area a = createAreaFromBox(boxOf(0, 0, 1, 1));
        Area b = createAreaFromBox(boxOf(0.5, 0, 1.5, 1));
        booleanOperation(a, std::move(b), operation);
        EXPECT_NEAR(a.area(), area, 1e-12);
        EXPECT_EQ(a.kitBrep()->faceCount(), faces);
        EXPECT_TRUE(b.isEmpty()) << "the second operand is used up";
        for (const auto &face : a.kitBrep()->faces()) {
            EXPECT_EQ(face.edgeUses().value().size(), 4u) << "split edges are merged again";
        }
    }
}

// A sheet with a row of ten small holes and a cutter that swallows two of them: the
// eight other holes never meet the cutter and come back or vanish as a whole.
TEST(AreaBoolean, HolesAwayFromTheOtherOperand)
{
    std::vector<Path> holes;
    for (int k = 0; k < 10; ++k) {
        holes.push_back(rectangle(4 + 10 * k, 49, 6 + 10 * k, 51));
    }
    const Area sheet = areaOf(region(rectangle(0, 0, 100, 100), holes));
    const Area cutter = createAreaFromBox(boxOf(33, 40, 47, 60));
    const std::vector<std::tuple<std::string, BooleanOperationType, double, std::vector<std::size_t>>> cases = {
        {"subtract", BooleanOperationType::subtract, 10000 - 40 - (280 - 8), {10}},
        {"intersect", BooleanOperationType::intersect, 280 - 8, {3}},
        {"unite", BooleanOperationType::unite, 10000 - 32, {9}},
        {"symmetricDifference", BooleanOperationType::symmetricDifference, 10000 - 40 - (280 - 8) + 8, {10, 1, 1}},
    };
    for (const auto &[name, operation, area, loops] : cases) {
        SCOPED_TRACE(name);
        Area a(sheet);
        booleanOperation(a, Area(cutter), operation);
        EXPECT_NEAR(a.area(), area, 1e-9);
        auto counts = loopCounts(a);
        std::sort(counts.rbegin(), counts.rend());
        EXPECT_EQ(counts, loops);
    }
    // The other way round: the cutter's view of the sheet's holes.
    Area c(cutter);
    booleanOperation(c, Area(sheet), BooleanOperationType::subtract);
    EXPECT_NEAR(c.area(), 8, 1e-9);
    EXPECT_EQ(c.kitBrep()->faceCount(), 2u);
}

// Results whose loops meet at single points, and booleans on such results.
TEST(AreaBoolean, LoopsTouchingAtAPoint)
{
    Area corners = createAreaFromBox(boxOf(0, 0, 1, 1));
    booleanOperation(corners, createAreaFromBox(boxOf(1, 1, 2, 2)), BooleanOperationType::unite);
    EXPECT_EQ(corners.kitBrep()->faceCount(), 2u);
    EXPECT_NEAR(corners.area(), 2, 1e-12);

    // A diamond hole whose lowest corner touches the bottom side.
    Area notched = createAreaFromBox(boxOf(0, 0, 4, 4));
    const Path diamond{Segment(Point2d(2, 0), Point2d(3, 1)), Segment(Point2d(3, 1), Point2d(2, 2)),
                       Segment(Point2d(2, 2), Point2d(1, 1)), Segment(Point2d(1, 1), Point2d(2, 0))};
    booleanOperation(notched, areaOf(region(diamond)), BooleanOperationType::subtract);
    EXPECT_NEAR(notched.area(), 14, 1e-12);
    std::stringstream text;
    notched.save(text);
    Area back;
    back.load(text);
    EXPECT_TRUE(back == notched);

    // Against a triangle with a corner where the hole touches the outline: one of its
    // sides leaves that point below the square, the other into the square beside the
    // hole. The triangle has area 0.75, 0.25 of it in the square.
    const Area wedge = areaOf(region(vngeotest::polyline({Point2d(2, 0), Point2d(3, -1), Point2d(3, 0.5)})));
    const std::vector<std::pair<BooleanOperationType, double>> expected = {
        {BooleanOperationType::unite, 14.5},
        {BooleanOperationType::intersect, 0.25},
        {BooleanOperationType::subtract, 13.75},
        {BooleanOperationType::symmetricDifference, 14.25},
    };
    for (const auto &[operation, area] : expected) {
        SCOPED_TRACE(static_cast<int>(operation));
        Area result(notched);
        booleanOperation(result, Area(wedge), operation);
        EXPECT_NEAR(result.area(), area, 1e-12);
        const auto *rings = notched.kitBrep()->plainRegion();
        ASSERT_NE(rings, nullptr);
        EXPECT_TRUE(brepkit::Internal::plainBoolean(*rings, *wedge.kitBrep()->plainRegion(),
                                                    static_cast<brepkit::BooleanOperation>(operation), 2e-7))
            << "decided by the exact way";
    }

    booleanOperation(notched, createAreaFromBox(boxOf(-1, -1, 5, 0.5)), BooleanOperationType::subtract);
    EXPECT_NEAR(notched.area(), 14 - 4 * 0.5 + 0.25, 1e-12);
}

// The symmetric difference of two discs that cross is two regions, one of each disc,
// that meet at the two crossings: read back, both must carry the very same corners there.
// Taken from each arc's own circle the corners part by a few units in the last place,
// and the chords of the two regions then cross beside the point (GEOS finds such a
// result invalid). Seeded pairs of discs in the field of a few units where parts lie.
TEST(AreaBoolean, SymmetricDifferenceOfCrossingDiscsMeetsAtTheCrossings)
{
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 16; ++k) {
        const double r1 = 2 + 3 * unit(random);
        const double r2 = 2 + 3 * unit(random);
        const double apart = std::abs(r1 - r2) + (r1 + r2 - std::abs(r1 - r2)) * (0.1 + 0.8 * unit(random));
        const double angle = 2 * std::numbers::pi * unit(random);
        const Point2d c(10 * unit(random), 10 * unit(random));
        Area area = areaOf(InnerOuterPolygon{Polygon(circle(c, r1)), {}});
        booleanOperation(area, areaOf(InnerOuterPolygon{Polygon(circle(Point2d(c.x() + apart * std::cos(angle), c.y() + apart * std::sin(angle)), r2)), {}}),
                         BooleanOperationType::symmetricDifference);
        const auto regions = vngeo::d2::innerOuterPolygons(area, 1e-12, 1e-6, 1e-12);
        ASSERT_EQ(regions.size(), 2u) << k;
        int shared = 0;
        for (const Segment &s : regions[0].outerPolygon.path) {
            for (const Segment &t : regions[1].outerPolygon.path) {
                if (squaredDistance(s.from, t.from) < 1e-18) {
                    EXPECT_TRUE(s.from == t.from) << k << ": (" << s.from.x() << ", " << s.from.y() << ") beside ("
                                                  << t.from.x() << ", " << t.from.y() << ")";
                    ++shared;
                }
            }
        }
        EXPECT_EQ(shared, 2) << k;
    }
}

// The touches of a boolean's rings: each point whose coordinates another point of the
// region has too, counted afresh over all points, must be among the touch points the
// result notes, and no other. Line-only operands whose boundaries cross (the exact way)
// or run together along stretches of the letters' tops (the meeting way); the symmetric
// difference's two sets of loops meet at every crossing.
TEST(AreaBoolean, TouchPointsAreThePointsThatTwoRingsPass)
{
    std::mt19937 random(20270102);
    const auto star = [&](Point2d c) { return region(vngeotest::equiangularStar(random, c, 10, 300)); };
    const std::vector<std::tuple<std::string, std::vector<InnerOuterPolygon>, std::vector<InnerOuterPolygon>>> cases = {
        {"text moved along its line", vngeotest::glyphLine(12, 6, Point2d(0, 0)), vngeotest::glyphLine(12, 6, Point2d(0.12, 0))},
        {"text moved aslant", vngeotest::glyphLine(12, 5, Point2d(0, 0)), vngeotest::glyphLine(12, 5, Point2d(0.37, 0.05))},
        {"crossing stars", {star(Point2d(0, 0))}, {star(Point2d(7, 3))}},
    };
    for (const auto &[name, a, b] : cases) {
        for (int op = 0; op < 4; ++op) {
            SCOPED_TRACE(name + ", operation " + std::to_string(op));
            const auto operation = static_cast<BooleanOperationType>(op);
            Area result = vngeo::d2::createArea(a);
            booleanOperation(result, vngeo::d2::createArea(b), operation);
            const brepkit::PlainRegion *rings = result.kitBrep()->plainRegion();
            ASSERT_NE(rings, nullptr);
            std::map<std::pair<double, double>, std::size_t> passes;
            for (const brepkit::PlainPoint &p : rings->points) {
                ++passes[{p.x, p.y}];
            }
            std::vector<std::uint32_t> expected;
            for (std::uint32_t k = 0; k < rings->points.size(); ++k) {
                if (passes[{rings->points[k].x, rings->points[k].y}] > 1) {
                    expected.push_back(k);
                }
            }
            EXPECT_EQ(rings->touchPoints, expected);
            EXPECT_EQ(rings->touching, !expected.empty());
            if (operation == BooleanOperationType::symmetricDifference) {
                EXPECT_FALSE(expected.empty()) << "the two sets of loops meet at the crossings";
            }
        }
    }
}

TEST(AreaBoolean, FailureLeavesBothOperands)
{
    // A kit rectangle lifted out of the plane z = 0 is no operand for a planar boolean.
    brepkit::Placement lifted;
    lifted.origin = {0.5, 0.5, 5};
    Area first = areaOf(region(rectangle(0, 0, 2, 2), {rectangle(0.2, 0.2, 0.4, 0.4)}));
    Area second(brepkit::rectangle(lifted, 1, 1, 1e-4).value());
    const Area firstBefore(first);
    const Area secondBefore(second);
    for (const auto operation : {BooleanOperationType::unite, BooleanOperationType::intersect, BooleanOperationType::subtract,
                                 BooleanOperationType::symmetricDifference}) {
        std::string message;
        try {
            booleanOperation(first, std::move(second), operation);
        } catch (const VNexception &e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind("Boolean operation failed: ", 0), 0u) << message;
        EXPECT_TRUE(first == firstBefore);
        EXPECT_TRUE(second == secondBefore);
    }
}

TEST(AreaBoolean, SplitByLine)
{
    const Area square = createAreaFromBox(boxOf(0, 0, 2, 2));
    const auto [left, right] = vngeo::d2::splitArea(square, Point2d(1, 0), Point2d(1, 1));
    EXPECT_TRUE(hasBox(left, 0, 0, 1, 2));
    EXPECT_TRUE(hasBox(right, 1, 0, 2, 2));
    EXPECT_NEAR(left.area(), 2, 1e-9);

    const auto [none, whole] = vngeo::d2::splitArea(square, Point2d(-1, 0), Point2d(-1, 1));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(whole == square);
    const auto [all, nothing] = vngeo::d2::splitArea(square, Point2d(3, 0), Point2d(3, 1));
    EXPECT_TRUE(all == square);
    EXPECT_TRUE(nothing.isEmpty());

    const auto [tinyLeft, tinyRight] = vngeo::d2::splitArea(createAreaFromBox(boxOf(0, 0, 0.005, 0.005)), Point2d(0.0025, 0),
                                                            Point2d(0.0025, 1));
    EXPECT_TRUE(tinyLeft.isEmpty());
    EXPECT_TRUE(tinyRight.isEmpty());

    // A slanted line through a square with a hole cuts the hole as well.
    const Area holed = areaOf(region(rectangle(0, 0, 4, 4), {rectangle(1, 1, 3, 3)}));
    const auto [upper, lower] = vngeo::d2::splitArea(holed, Point2d(4, 0), Point2d(0, 4));
    EXPECT_NEAR(upper.area(), 6, 1e-9);
    EXPECT_NEAR(lower.area(), 6, 1e-9);
    EXPECT_TRUE(hasBox(lower, 0, 0, 4, 4));
}

struct SplitCase
{
    std::string name;
    Area a;
    Area b;
    bool sharesBoundaries = false; // the operands' boundaries overlap or touch
    bool crossClearly = false;     // every crossing is clear, however near an end or a join
};

// The outline of a line of random text (its strokes' buffers united) and the same moved
// by (0.12, 0.07): arcs cross their copies at sines under 0.05, and lines and arcs cross
// within a hundredth of their ends and of tangent joins.
SplitCase glyphCase(unsigned seed)
{
    std::mt19937 random(seed);
    const double halfWidth = std::uniform_real_distribution<double>(0.3, 0.7)(random);
    std::mt19937 same = random;
    const auto outline = [&](std::mt19937 &r, Point2d corner) {
        std::vector<InnerOuterPolygon> united = uniteRegions(vngeotest::textStrokes(r, 8, 10, halfWidth, corner));
        for (InnerOuterPolygon &region : united) {
            region.normalizeOrientation();
        }
        return areaOf(united);
    };
    return {"glyphs" + std::to_string(seed), outline(random, Point2d(0, 0)), outline(same, Point2d(0.12, 0.07)), false,
            true};
}

// Seeded random region pairs, sheets with many holes of three kinds against cut-outs over
// them and across the border, text outlines against their copies moved a little, and
// operands sharing boundaries.
std::vector<SplitCase> splitCases()
{
    std::vector<SplitCase> cases;
    std::mt19937 random(56);
    std::uniform_real_distribution<double> offset(-12, 12);
    for (int i = 0; i < 24; ++i) {
        const Point2d c(offset(random), offset(random));
        cases.push_back({"random" + std::to_string(i), areaOf(randomRegion(random, Point2d(0, 0), 20)),
                         areaOf(randomRegion(random, c, 14))});
    }
    for (int seed = 0; seed < 3; ++seed) {
        std::mt19937 r(static_cast<unsigned>(100 + seed));
        std::uniform_real_distribution<double> jitter(-3, 3);
        std::vector<Path> holes;
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 5; ++j) {
                const double x = 40.0 * (i + 1) + jitter(r), y = 40.0 * (j + 1) + jitter(r);
                holes.push_back((i + j) % 3 == 0   ? circle(Point2d(x, y), 6 + jitter(r) / 2)
                                : (i + j) % 3 == 1 ? rectangle(x - 8, y - 5, x + 8, y + 5)
                                                   : roundedRectangle(x - 10, y - 7, x + 10, y + 7, 3));
            }
        }
        std::vector<InnerOuterPolygon> cutouts;
        // Cells 100 by 120 from (-10, -10), each cut-out inside its cell.
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 3; ++j) {
                const double x = -10 + 100.0 * i + 2.5 * (jitter(r) + 3), y = -10 + 120.0 * j + 2.5 * (jitter(r) + 3);
                cutouts.push_back(region((i + j) % 3 == 0   ? circle(Point2d(x, y), 30)
                                         : (i + j) % 3 == 1 ? rectangle(x - 35, y - 20, x + 35, y + 20)
                                                            : roundedRectangle(x - 40, y - 25, x + 40, y + 25, 8)));
            }
        }
        cases.push_back({"sheet" + std::to_string(seed), areaOf(region(rectangle(0, 0, 360, 240), holes)),
                         areaOf(cutouts)});
    }
    for (const unsigned seed : {1u, 2u, 4u}) {
        cases.push_back(glyphCase(seed));
    }
    // Shared boundaries: a square and its neighbour, a square inside another touching it,
    // a holed square against its own hole.
    cases.push_back({"neighbours", createAreaFromBox(boxOf(0, 0, 2, 2)), createAreaFromBox(boxOf(2, 0, 4, 2)), true});
    cases.push_back({"insideTouching", createAreaFromBox(boxOf(0, 0, 4, 4)), createAreaFromBox(boxOf(0, 1, 2, 3)), true});
    cases.push_back({"ownHole", areaOf(region(rectangle(0, 0, 4, 4), {circle(Point2d(2, 2), 1)})),
                     areaOf(region(circle(Point2d(2, 2), 1))), true});

    return cases;
}

const std::vector<std::pair<BooleanOperationType, brepkit::BooleanOperation>> &kitOperations()
{
    static const std::vector<std::pair<BooleanOperationType, brepkit::BooleanOperation>> operations = {
        {BooleanOperationType::unite, brepkit::BooleanOperation::unite},
        {BooleanOperationType::intersect, brepkit::BooleanOperation::intersect},
        {BooleanOperationType::subtract, brepkit::BooleanOperation::subtract},
        {BooleanOperationType::symmetricDifference, brepkit::BooleanOperation::symmetricDifference},
    };
    return operations;
}

// Splitting the boundaries in Open CASCADE's fuse with each operand's edges as one
// argument, so that only edges of different operands are intersected, gives the same
// result as splitting every edge on its own.
TEST(AreaBoolean, SplittingByOperandMatchesSplittingEachEdge)
{
    for (const SplitCase &c : splitCases()) {
        for (const auto &[operation, kitOperation] : kitOperations()) {
            SCOPED_TRACE(c.name + " " + std::to_string(static_cast<int>(operation)));
            auto byOperand = brepkit::Internal::booleanSplittingByOperand(*c.a.kitBrep(), *c.b.kitBrep(), kitOperation);
            ASSERT_TRUE(byOperand) << byOperand.error().message;
            const Area result(std::move(byOperand).value());
            auto eachEdge = brepkit::Internal::booleanSplittingEachEdge(*c.a.kitBrep(), *c.b.kitBrep(), kitOperation);
            ASSERT_TRUE(eachEdge) << eachEdge.error().message;
            const Area reference(std::move(eachEdge).value());
            EXPECT_TRUE(result == reference) << "areas " << result.area() << " and " << reference.area();
        }
    }
}

// Lines and arcs split at their crossings from the curves give the fuse's result within a
// small fraction of the model tolerance; operands sharing boundaries are left to the fuse,
// and the boolean itself gives the result of whichever split it used.
// The same boundaries within the tolerance, loop by loop as polygons read them back,
// whichever way round the topology keeps each edge (a boolean of point rings makes its
// edges along its loops; the fuse keeps an operand's edge and runs it backwards).
bool sameBoundaries(const Area &a, const Area &b, double tolerance)
{
    if (isEqual(a, b, tolerance)) {
        return true;
    }
    const auto pa = vngeo::d2::innerOuterPolygons(a, 1e-4, 1e-4, 1e-4);
    const auto pb = vngeo::d2::innerOuterPolygons(b, 1e-4, 1e-4, 1e-4);
    return pa.size() == pb.size() && std::all_of(pa.begin(), pa.end(), [&](const auto &r) {
               return std::any_of(pb.begin(), pb.end(), [&](const auto &q) { return isEqual(r, q, tolerance); });
           });
}

TEST(AreaBoolean, SplittingAtCrossingsMatchesTheFuse)
{
    constexpr double tolerance = 1e-9;
    int decided = 0, asked = 0;
    for (const SplitCase &c : splitCases()) {
        for (const auto &[operation, kitOperation] : kitOperations()) {
            SCOPED_TRACE(c.name + " " + std::to_string(static_cast<int>(operation)));
            auto fused = brepkit::Internal::booleanSplittingByOperand(*c.a.kitBrep(), *c.b.kitBrep(), kitOperation);
            ASSERT_TRUE(fused) << fused.error().message;
            const Area reference(std::move(fused).value());
            Area result(c.a);
            booleanOperation(result, Area(c.b), operation);
            EXPECT_TRUE(sameBoundaries(result, reference, tolerance))
                << "areas " << result.area() << " and " << reference.area();
            auto crossed = brepkit::Internal::booleanSplittingAtCrossings(*c.a.kitBrep(), *c.b.kitBrep(), kitOperation);
            ++asked;
            if (c.sharesBoundaries) {
                EXPECT_FALSE(crossed) << "overlapping or touching boundaries are not clear crossings";
                continue;
            }
            if (!crossed) {
                EXPECT_FALSE(c.crossClearly) << crossed.error().message;
                continue;
            }
            ++decided;
            const Area split(std::move(crossed).value());
            EXPECT_TRUE(isEqual(split, reference, tolerance)) << "areas " << split.area() << " and " << reference.area();
            EXPECT_NEAR(split.area(), reference.area(), 1e-9 * reference.area());
        }
    }
    // Random regions and the sheets' cut-outs cross clearly nearly everywhere.
    EXPECT_GE(decided, (asked - 12) * 3 / 4) << decided << " of " << asked;
}

// A piece of one boundary that passes within the operation's tolerance of the other
// boundary without touching it still lies on one side of it: a spike reaching 5e-5 into
// a square cuts a piece 1e-5 long out of the square's top, and that piece lies inside
// the spike. Both ways of the boolean, the exact one of plain regions and the one of
// curves (taken by regions with arcs), keep the spike's tip.
TEST(AreaBoolean, PiecesNearTheOtherBoundaryKeepTheirSide)
{
    constexpr double h = 5e-5;
    const Area square = createAreaFromBox(boxOf(0, 0, 10, 10));
    const Area spike = areaOf(region({Segment(Point2d(5, 10 - h), Point2d(6, 20)), Segment(Point2d(6, 20), Point2d(4, 20)),
                                      Segment(Point2d(4, 20), Point2d(5, 10 - h))}));
    const double tip = h * h / (10 + h); // the spike's part inside the square
    for (const auto &[operation, kitOperation] : kitOperations()) {
        const double expected = operation == BooleanOperationType::unite       ? 110 + h - tip
                                : operation == BooleanOperationType::intersect ? tip
                                : operation == BooleanOperationType::subtract  ? 100 - tip
                                                                               : 110 + h - 2 * tip;
        SCOPED_TRACE(static_cast<int>(operation));
        Area exact(square);
        booleanOperation(exact, Area(spike), operation);
        EXPECT_NEAR(exact.area(), expected, 1e-11);
        auto ofCurves = brepkit::Internal::booleanOfCurves(*square.kitBrep(), *spike.kitBrep(), kitOperation);
        ASSERT_TRUE(ofCurves) << ofCurves.error().message;
        EXPECT_NEAR(Area(std::move(ofCurves).value()).area(), expected, 1e-11);
    }
}

TEST(AreaBoolean, OverlapInLineFrame)
{
    const Area a = createAreaFromBox(boxOf(0, 0, 1, 1));
    const Area b = createAreaFromBox(boxOf(1, 0, 2, 1));
    const Area aBefore(a);
    const Area overlap = vngeo::d2::overlapInLineFrame(a, b, Point2d(1, 0), Point2d(1, 1), 0.3, 0.1);
    EXPECT_NEAR(overlap.area(), 0.4, 1e-9);
    EXPECT_TRUE(hasBox(overlap, 0.8, 0, 1.2, 1));
    EXPECT_TRUE(a == aBefore);
    EXPECT_EQ(vngeo::d2::overlapInLineFrame(a, b, Point2d(1, 0), Point2d(1, 1), -0.3, 0.1).area(), 0)
        << "pulled apart, they do not overlap";
}

} // namespace

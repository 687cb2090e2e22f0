// The invariant checks of the loop extraction: crossing pieces and open loops are named,
// pieces that only meet at their ends or within the snap distance pass; and the split and
// the loops of random tangles of lines keep both invariants.

#include "testshapes.hpp"

#include "d2/loopchecks.hpp"
#include "vngeo/d2/loopextraction.hpp"
#include "vngeo/d2/pathoffset.hpp"
#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace vngeotest;
using vngeo::d2::checkClosedLoops;
using vngeo::d2::checkNoCrossings;
using vngeo::d2::checkOffset;

// The snap distance handed to the checks. The failing cases below miss by far more, such as a gap
// of 0.1, and the tolerated crossing lies at half of it.
constexpr double clearance = 1e-3;

Segment l(double x0, double y0, double x1, double y1)
{
    return Segment(Point2d(x0, y0), Point2d(x1, y1));
}

// What the check says: empty when it passes.
constexpr auto failureOf = [](auto &&check) { return zorvtest::thrownMessage<VNexception>(check); };

TEST(LoopChecks, CrossingsAndOpenLoops)
{
    struct Case
    {
        std::string name;
        std::vector<Segment> pieces;
        bool crosses;
    };
    // The diagonals cross at (1, 1), far from their ends. In the snap case the crossing is at (1,
    // 0), 0.0005 from the end (1, -0.0005) and so within the clearance of 0.001. The pair among
    // others stands at indices 1 and 3, so comparing neighbours in the list would not find it.
    const std::vector<Case> cases = {
        {"diagonals", {l(0, 0, 2, 2), l(2, 0, 0, 2)}, true},
        {"meeting at an end", {l(0, 0, 2, 2), l(2, 2, 4, 0)}, false},
        {"an end on the other's interior", {l(0, 0, 2, 0), l(1, 0, 1, 1)}, false},
        {"crossing within the snap distance of an end", {l(0, 0, 2, 0), l(1, -0.0005, 1, 1)}, false},
        {"parallel", {l(0, 0, 2, 0), l(0, 1, 2, 1)}, false},
        {"the crossing pair among others", {l(10, 10, 11, 10), l(0, 0, 2, 2), l(5, 5, 6, 6), l(2, 0, 0, 2)}, true},
        {"an arc across a line (arcs are not compared)",
         {l(-2, 0, 2, 0), Segment(Point2d(0, -1), Point2d(0, 1), Point2d(0, 0), Segment::Type::arcCcw)},
         false},
    };
    for (const Case &c : cases) {
        const std::string failure = failureOf([&] { checkNoCrossings(c.pieces, clearance, "split"); });
        // rfind from position 0 matches at the very start only, so the message has to begin with
        // the label passed in. A passing check yields an empty string, which makes the left side
        // false.
        EXPECT_EQ(failure.rfind("split: ", 0) == 0 && failure.find("crosses") != std::string::npos, c.crosses)
            << c.name << ": " << failure;
    }

    const Polygon triangle(std::vector<Segment>{l(0, 0, 1, 0), l(1, 0, 0, 1), l(0, 1, 0, 0)});
    EXPECT_EQ(failureOf([&] { checkClosedLoops({triangle}, clearance, "loops"); }), "");
    Polygon open = triangle;
    // The last side now stops at (0, 0.5), half a unit short of the start at (0, 0). Loops are
    // counted from 0, so the second one is reported as loop 1.
    open.path.back() = l(0, 1, 0, 0.5);
    EXPECT_NE(failureOf([&] { checkClosedLoops({triangle, open}, clearance, "loops"); }).find("loop 1 is open"),
              std::string::npos);
}

// The offsets of a square and of an open L pass; an offset broken off, one that enters the
// buffer or one that strays beyond it is named.
TEST(LoopChecks, OffsetsRunAtTheDistanceInOneChain)
{
    const Path square{l(0, 0, 10, 0), l(10, 0, 10, 10), l(10, 10, 0, 10), l(0, 10, 0, 0)};
    const Path lShape{l(0, 0, 10, 0), l(10, 0, 10, 10)};
    // The sign of d chooses the side of the path, while checkOffset takes the plain distance,
    // hence std::abs below. The L is open, so its offset need not return to its start.
    for (const auto &[path, d] : {std::pair{square, 1.0}, std::pair{square, -2.0}, std::pair{lShape, 1.0}}) {
        const Path offset = vngeo::d2::offsetPath(path, d);
        ASSERT_FALSE(offset.empty());
        EXPECT_EQ(failureOf([&] { checkOffset(path, offset, std::abs(d), clearance, "offset"); }), "") << d;
    }
    const Path inward{l(2, 2, 8, 2), l(8, 2, 8, 8), l(8, 8, 2, 8), l(2, 8, 2, 2)};
    // The unaltered offset has to pass first; otherwise the cases below, which change it in one
    // place each, could fail for another reason.
    ASSERT_EQ(failureOf([&] { checkOffset(square, inward, 2, clearance, "offset"); }), "");
    struct Case
    {
        std::string name;
        Path offset;
        std::string says;
    };
    // The gap runs from (2, 8) to (2, 7.9). Without its fourth side the chain ends at (2, 8)
    // instead of (2, 2). The corner (1.5, 8) is 1.5 from the left side where 2 is asked for, and
    // (5, 5) is 5 from all four sides.
    const std::vector<Case> cases{
        {"a gap", {l(2, 2, 8, 2), l(8, 2, 8, 8), l(8, 8, 2, 8), l(2, 7.9, 2, 2)}, "breaks off"},
        {"open though the path is closed", {l(2, 2, 8, 2), l(8, 2, 8, 8), l(8, 8, 2, 8)}, "not where it starts"},
        {"inside the buffer", {l(2, 2, 8, 2), l(8, 2, 8, 8), l(8, 8, 1.5, 8), l(1.5, 8, 2, 2)}, "from the path"},
        {"beyond the buffer", {l(2, 2, 8, 2), l(8, 2, 5, 5), l(5, 5, 2, 8), l(2, 8, 2, 2)}, "from the path"},
    };
    for (const Case &c : cases) {
        const std::string failure = failureOf([&] { checkOffset(square, c.offset, 2, clearance, "offset"); });
        EXPECT_NE(failure.find(c.says), std::string::npos) << c.name << ": " << failure;
    }
}

TEST(LoopChecks, RandomTanglesKeepTheInvariants)
{
    // The fixed seed makes a failing round repeatable. The generator runs on from round to round,
    // so the rounds get different points.
    std::mt19937 random(20261229);
    std::uniform_real_distribution<double> coordinate(0, 100);
    for (int round = 0; round < 20; ++round) {
        // A closed polyline through random points: it crosses itself many times.
        std::vector<Point2d> points;
        for (int i = 0; i < 12; ++i) {
            points.emplace_back(coordinate(random), coordinate(random));
        }
        std::vector<Segment> segments;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The modulo joins the last point to the first, giving 12 segments for 12 points and
            // no loose ends.
            segments.emplace_back(points[i], points[(i + 1) % points.size()]);
        }
        const std::vector<Segment> pieces = vngeo::d2::splitAtIntersections(segments);
        EXPECT_EQ(failureOf([&] { checkNoCrossings(pieces, clearance, "split"); }), "") << "round " << round;
        // extractLoops gets the original segments, not the pieces above, so the split and the
        // extraction are checked separately.
        const std::vector<Polygon> loops = vngeo::d2::extractLoops(segments);
        // An empty result contains no open loop to report, so it has to be ruled out here.
        EXPECT_FALSE(loops.empty()) << "round " << round;
        EXPECT_EQ(failureOf([&] { checkClosedLoops(loops, clearance, "loops"); }), "") << "round " << round;
    }
}

} // namespace

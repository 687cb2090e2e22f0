// Path offsets, segment buffers and the integer ring of a polygon: known cases one by one,
// then seeded random paths against shapely's buffers and parallel offsets.

#include "arcoutline.hpp"
#include "coastline.hpp"
#include "kochring.hpp"
#include "offsetoracle.hpp"
#include "testshapes.hpp"

#include "d2/bufferworkarrays.hpp"
#include "d2/linebuffers.hpp"
#include "d2/regionunion.hpp"
#include "vngeo/d2/pathoffset.hpp"
#include "vngeo/d2/polygonrelations.hpp"

#include "testsupport.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::IntegerRing;

constexpr double pi = std::numbers::pi;

// The least distance of the point from the path.
double distanceToPath(const Path &path, Point2d p)
{
    double least = std::numeric_limits<double>::infinity();
    for (const Segment &s : path) {
        least = std::min(least, std::sqrt(vngeo::d2::squaredDistance(s, p, 1e-9)));
    }
    return least;
}

// Every sample of the offset, and its end, lies at the distance from the path.
testing::AssertionResult runsAtDistance(const Path &offset, const Path &path, double d, double tolerance)
{
    for (const Point2d &p : vngeo::d2::samplePointList(offset)) {
        const double actual = distanceToPath(path, p);
        if (std::abs(actual - d) > tolerance) {
            return testing::AssertionFailure() << "(" << p.x() << ", " << p.y() << ") lies " << actual << " from the path";
        }
    }
    return testing::AssertionSuccess();
}

// ---- the known cases -------------------------------------------------------------------

const Path squareOfSide10 = square(0, 0, 10);
const Path lShape{Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10, 0), Point2d(10, 10))};
const Path quarterArc{Segment(Point2d(2, 0), Point2d(0, 2), Point2d(0, 0), ccw)};

// A regular 24-gon of radius 10 without its last side: the buffers of its sides close the
// gap, so their union has a hole, and the distance 3 exceeds every side (about 2.6).
Path nearlyClosed()
{
    Path path;
    for (int k = 0; k < 23; ++k) {
        const double a = 2 * pi * k / 24;
        const double b = 2 * pi * (k + 1) / 24;
        path.emplace_back(Point2d(10 * std::cos(a), 10 * std::sin(a)), Point2d(10 * std::cos(b), 10 * std::sin(b)));
    }
    return path;
}

// The circle of radius 5 about the origin drawn as two half turns, as drawings often hold
// one: its offset loops are whole circles, each of two pieces that merge into one.
const Path circleOfTwoHalves{Segment(Point2d(5, 0), Point2d(-5, 0), Point2d(0, 0), ccw),
                             Segment(Point2d(-5, 0), Point2d(5, 0), Point2d(0, 0), ccw)};

struct OffsetRow
{
    const char *name;
    friend void PrintTo(const OffsetRow &row, std::ostream *os) { *os << row.name; }
    Path path;
    double distance;
    // The expected result segment by segment, when it is known exactly.
    std::optional<Path> exact;
    // Otherwise, for a closed result: its orientation and area; an empty result has
    // orientation 0.
    int orientation = 0;
    double area = 0;
};

class Offset : public testing::TestWithParam<OffsetRow>
{
};

TEST_P(Offset, GivesTheKnownResult)
{
    const OffsetRow &row = GetParam();
    const Path result = vngeo::d2::offsetPath(row.path, row.distance);
    if (row.exact) {
        EXPECT_TRUE(vngeo::d2::isEqual(result, *row.exact, 1e-9)) << testing::PrintToString(result);
        return;
    }
    if (row.orientation == 0) {
        EXPECT_TRUE(result.empty()) << testing::PrintToString(result);
        return;
    }
    ASSERT_FALSE(result.empty());
    EXPECT_TRUE(vngeo::d2::isClosed(result, 1e-4));
    const Polygon loop(result);
    EXPECT_EQ(loop.orientation(), row.orientation);
    EXPECT_NEAR(loop.area(), row.area, 0.05);
    EXPECT_TRUE(runsAtDistance(result, row.path, std::abs(row.distance), 1e-3));
}

INSTANTIATE_TEST_SUITE_P(
    vngeo, Offset,
    testing::Values(
        OffsetRow{"negligibleDistanceKeepsThePath", lShape, 5e-5, lShape},
        OffsetRow{"lineToTheRight", Path{Segment(0, 0, 10, 0)}, 1, Path{Segment(0, -1, 10, -1)}},
        OffsetRow{"lineToTheLeft", Path{Segment(0, 0, 10, 0)}, -1, Path{Segment(0, 1, 10, 1)}},
        OffsetRow{"arcShrunkToNothing", quarterArc, -2, Path{}},
        OffsetRow{"arcShrunk", quarterArc, -1.5,
                  Path{Segment(Point2d(0.5, 0), Point2d(0, 0.5), Point2d(0, 0), ccw)}},
        OffsetRow{"clockwiseArcGrownInwards", Path{Segment(Point2d(0, 2), Point2d(2, 0), Point2d(0, 0), cw)}, 1.5,
                  Path{Segment(Point2d(0, 0.5), Point2d(0.5, 0), Point2d(0, 0), cw)}},
        OffsetRow{"fullCircleGrown", circle(Point2d(1, 1), 5), 1, circle(Point2d(1, 1), 6)},
        OffsetRow{"circleOfTwoHalvesGrown", circleOfTwoHalves, 1, std::nullopt, 1, 36 * pi},
        OffsetRow{"circleOfTwoHalvesShrunk", circleOfTwoHalves, -1, std::nullopt, 1, 16 * pi},
        OffsetRow{"squareOutwards", squareOfSide10, 1, std::nullopt, 1, 100 + 40 + pi},
        OffsetRow{"squareInwards", squareOfSide10, -1, std::nullopt, 1, 64},
        OffsetRow{"clockwiseSquareInwards", vngeo::d2::reversed(Path(squareOfSide10)), 1, std::nullopt, -1, 64},
        OffsetRow{"clockwiseSquareOutwards", vngeo::d2::reversed(Path(squareOfSide10)), -1, std::nullopt, -1,
                  100 + 40 + pi},
        OffsetRow{"smallSquarePastItsMiddle", square(0, 0, 2), -1.5, Path{}},
        OffsetRow{"emptyPath", Path{}, 1, Path{}},
        // Two buffers of less than 1e-4 area: the union has no region.
        OffsetRow{"buffersTooSmallToCount", Path{Segment(0, 0, 0.01, 0), Segment(0.01, 0, 0.01, 0.01)}, 0.002,
                  Path{}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPathOffset, FullCircleShrunkInwardsStaysAFullCircle)
{
    const Path result = vngeo::d2::offsetPath(circle(Point2d(0, 0), 5, cw), 2);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.front().type, cw);
    EXPECT_NEAR(result.front().radius, 3, 1e-12);
    EXPECT_NEAR(std::abs(vngeo::d2::sweepAngle(result.front())), 2 * pi, 1e-12);
}

// A square of 10 offset outwards by distances up to a kilometre: the area of a square
// with rounded corners, 100 + 40 d + pi d^2, a closed path starting at the distance from
// the square's first corner. The offset starts beside that corner, whose join is an arc
// about it; every sample of that arc lies as near, and making them all (as many as its
// length over the spacing of 0.1) took 5.9 s and 1.7 GB at d = 1e6.
TEST(vngeoPathOffset, SquareFarOutwardsHasTheAreaOfItsRoundedSquare)
{
    const Path square{Segment(0, 0, 10, 0), Segment(10, 0, 10, 10), Segment(10, 10, 0, 10), Segment(0, 10, 0, 0)};
    for (const double d : {100.0, 1e4, 1e6, 1e7, 1e8}) {
        SCOPED_TRACE(d);
        const Path result = vngeo::d2::offsetPath(square, d);
        ASSERT_FALSE(result.empty());
        EXPECT_TRUE(vngeo::d2::isClosed(result, 1e-9 * d));
        EXPECT_NEAR(exactArea(result), 100 + 40 * d + pi * d * d, 1e-12 * d * d);
        EXPECT_NEAR(std::hypot(result.front().from.x(), result.front().from.y()), d, 1e-9 * d);
    }
}

// A corner that is not a number has no distance to anything, so the offset of the rest of
// the ring would be made up (a ring with one NaN corner got a closed offset): such
// paths and distances are refused, whichever way the offset would be found.
TEST(vngeoPathOffset, PointsAndDistancesThatAreNotFiniteAreRefused)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Point2d bad(nan, 5);
    const Path ringWithNan{Segment(0, 0, 10, 0), Segment(Point2d(10, 0), bad), Segment(bad, Point2d(0, 10)),
                           Segment(0, 10, 0, 0)};
    const Path infiniteCorner{Segment(0, 0, 10, 0), Segment(10, 0, inf, 10), Segment(inf, 10, 0, 10), Segment(0, 10, 0, 0)};
    Segment arc(Point2d(10, 0), Point2d(0, 10), Point2d(0, 0), ccw);
    arc.center = bad;
    const Path arcWithNanCentre{Segment(0, 0, 10, 0), arc, Segment(0, 10, 0, 0)};
    const Path openWithNan{Segment(0, 0, 10, 0), Segment(Point2d(10, 0), bad), Segment(bad, Point2d(20, 0))};
    const struct
    {
        const char *name;
        Path path;
        double distance;
    } rows[] = {
        {"ring with a NaN corner outwards", ringWithNan, 1},
        {"ring with a NaN corner inwards", ringWithNan, -1},
        {"ring with a NaN corner, negligible distance", ringWithNan, 1e-5},
        {"ring with an infinite corner", infiniteCorner, 1},
        {"arc with a NaN centre", arcWithNanCentre, 1},
        {"open path with a NaN corner", openWithNan, 2},
        {"one segment with a NaN end", Path{Segment(Point2d(0, 0), bad)}, 1},
        {"NaN distance", squareOfSide10, nan},
        {"infinite distance", squareOfSide10, -inf},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW((void)vngeo::d2::offsetPath(row.path, row.distance), VNexception);
    }
}

// Open paths offset far beyond their size: the offset runs from the start cap to the end
// cap, whose ends the loop's segments give; their samples, as many as the length over
// 0.1, took 4.3 s and 1.8 GB at d = 1e6 and could not be made from d = 1e7 ("segment too
// long to sample"), and so far out their distances round by more than the margin that
// tells the nearest ones. Every end and arc middle lies at the distance from the path; an
// L turning left has its sides and the quarter join between them on the right, 20 + pi d /
// 2 long, and on its left the caps meet, so that the offset goes round the whole loop.
TEST(vngeoPathOffset, OpenPathsFarOutRunFromCapToCap)
{
    const Path zigzag{Segment(0, 0, 10, 0), Segment(10, 0, 10, 10), Segment(10, 10, 20, 10)};
    const Path arcAndLine{quarterArc.front(), Segment(0, 2, -10, 2)};
    for (const double d : {1e3, 1e5, 1e6, 1e7, 1e8}) {
        for (const auto &[name, path, distance] : {std::tuple{"L right", lShape, d}, std::tuple{"L left", lShape, -d},
                                                    std::tuple{"zigzag right", zigzag, d},
                                                    std::tuple{"arc and line right", arcAndLine, d}}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(d));
            const Path result = vngeo::d2::offsetPath(path, distance);
            ASSERT_FALSE(result.empty());
            const double tolerance = 1e-9 * d;
            for (const Segment &s : result) {
                for (const Point2d p : {s.from, isArc(s) ? vngeo::d2::equidistantPoints(s, 3)[1] : s.to}) {
                    EXPECT_NEAR(distanceToPath(path, p), d, tolerance) << p.x() << ", " << p.y();
                }
            }
            const double fromStart = std::hypot(result.front().from.x() - path.front().from.x(),
                                                result.front().from.y() - path.front().from.y());
            const double fromEnd = std::hypot(result.back().to.x() - path.back().to.x(), result.back().to.y() - path.back().to.y());
            EXPECT_NEAR(fromStart, d, tolerance);
            EXPECT_NEAR(fromEnd, d, tolerance);
            if (distance < 0) {
                EXPECT_TRUE(vngeo::d2::isClosed(result, tolerance));
            }
            if (std::string(name) == "L right") {
                EXPECT_TRUE(near(result.front().from, Point2d(0, -d), tolerance));
                EXPECT_TRUE(near(result.back().to, Point2d(10 + d, 10), tolerance));
                EXPECT_NEAR(vngeo::d2::length(result), 20 + pi * d / 2, tolerance);
            }
        }
    }
}

// Outlines cut open, offset far beyond their size. Where the start is a corner inside the
// hull (seeds 1, 3 and 6) no cap of it is left on the loop, whose samples took 25-100 ms at
// 1e4 and seconds at 1e6, and could not be made from 1e7; outlines with arcs (seeds 2, 3,
// 5, 8) lost pieces of their loops from 1e7 on or all of them (seed 5). Far out the offset
// grows as the distance does: its start lies farther than the distance by as much as at the
// first distance, in the direction it takes there but for the path's size over that
// distance, and every length but that of its arcs (the angle between its ends' normals
// times the distance) stays. The samples' section of the union's loop at the first
// distance, within their spacing, is the oracle; every end and arc middle lies at the
// distance from the path, and the path moved far from the origin has its offset moved.
TEST(vngeoPathOffset, OpenPathsFarOutGrowWithTheDistance)
{
    // The angle from one unit to the other, turning counter-clockwise for sense 1 and
    // clockwise for -1, in (0, 2 pi]: a closed section turns all the way round.
    const auto turning = [](Point2d from, Point2d to, double sense) {
        const double a = sense * std::atan2(from.x() * to.y() - from.y() * to.x(), from.x() * to.x() + from.y() * to.y());
        return a <= 1e-12 ? a + 2 * pi : a;
    };
    const auto unitFrom = [](Point2d from, Point2d to) {
        const double l = std::hypot(to.x() - from.x(), to.y() - from.y());
        return Point2d((to.x() - from.x()) / l, (to.y() - from.y()) / l);
    };
    struct Row
    {
        std::string name;
        Path open;
        double first;
        Point2d built;  // where it was built
        Path reference; // the path about the origin whose union is the oracle, moved by `built`
    };
    std::vector<Row> rows;
    const auto cutOpen = [](unsigned seed, Point2d built) {
        std::mt19937 random(seed);
        const Path ring = vngeotest::randomRegion(random, built, 20).outerPolygon.path;
        return Path(ring.begin(), ring.end() - 1);
    };
    // Seed 5 has a line that follows a reflex corner almost along a bridge of the hull and
    // rises above the curves that cross over it: at 1e4 the grown hull passed 8.6e-4 inside
    // the distance there and the union of the capsules was made instead, which strays as
    // far. Built about (3e7, -2e7), that union's section came out 52,187 too short (its short
    // pieces collapse and move its caps' centres by 2e-4, and the section's ends are not
    // found on them), so the oracle there is the union of the ring built about the origin.
    for (const unsigned seed : {1u, 2u, 3u, 5u, 6u, 8u}) {
        rows.push_back({"seed " + std::to_string(seed), cutOpen(seed, Point2d(0, 0)), 1e4, Point2d(0, 0), cutOpen(seed, Point2d(0, 0))});
    }
    rows.push_back({"seed 5 built far out", cutOpen(5, Point2d(3e7, -2e7)), 1e4, Point2d(3e7, -2e7), cutOpen(5, Point2d(0, 0))});
    // Cut open beside a slot 0.01 wide: far out the arcs about the slot's corners lie within
    // the rounding of each other's centres, and the start's cap was taken for none of them.
    const Path notched = vngeotest::notchedPart(4, Point2d(0, 0)).outerPolygon.path;
    Path slotted;
    for (std::size_t i = 1; i < notched.size(); ++i) {
        slotted.push_back(notched[(34 + i) % notched.size()]);
    }
    rows.push_back({"notched part", slotted, 1e4, Point2d(0, 0), slotted});
    for (const auto &[name, open, first, built, here] : rows) {
        const Point2d start = open.front().from, end = open.back().to;
        const std::vector<InnerOuterPolygon> united = vngeo::d2::uniteSegmentBuffers(here, first);
        ASSERT_EQ(united.size(), 1u);
        for (const double sense : {1.0, -1.0}) {
            SCOPED_TRACE(name + " by " + std::to_string(sense));
            const Polygon &loop = united.front().outerPolygon;
            const Path sampled = vngeo::d2::translated(
                vngeo::d2::loopSectionAlongPath(here, sense > 0 ? loop : Polygon(vngeo::d2::reversed(Path(loop.path)))), built.x(),
                built.y());
            ASSERT_FALSE(sampled.empty());
            const Point2d direction = unitFrom(start, sampled.front().from);
            const double beyond = std::hypot(sampled.front().from.x() - start.x(), sampled.front().from.y() - start.y()) - first;
            const auto straight = [&](const Path &section, double d) {
                const bool closed = vngeo::d2::isClosed(section, 1e-9 * d);
                const double angle = closed ? 2 * pi : turning(unitFrom(start, section.front().from), unitFrom(end, section.back().to), sense);
                return std::pair{vngeo::d2::length(section) - angle * d, closed};
            };
            const auto [straightLength, closed] = straight(sampled, first);
            for (double d = first; d <= 1e8; d *= 10) {
                SCOPED_TRACE("at " + std::to_string(d));
                const Path offset = vngeo::d2::offsetPath(open, sense * d);
                ASSERT_FALSE(offset.empty());
                const double tolerance = 1e-9 * d;
                for (const Segment &s : offset) {
                    for (const Point2d p : {s.from, isArc(s) ? vngeo::d2::equidistantPoints(s, 3)[1] : s.to}) {
                        EXPECT_NEAR(distanceToPath(open, p), d, tolerance) << p.x() << ", " << p.y();
                    }
                }
                const Point2d u = unitFrom(start, offset.front().from);
                EXPECT_NEAR(u.x(), direction.x(), 40 / first);
                EXPECT_NEAR(u.y(), direction.y(), 40 / first);
                EXPECT_NEAR(std::hypot(offset.front().from.x() - start.x(), offset.front().from.y() - start.y()) - d, beyond, 0.1);
                const auto [length, isClosed] = straight(offset, d);
                EXPECT_EQ(isClosed, closed);
                EXPECT_NEAR(length, straightLength, 0.2 + tolerance);
                // Moved far from the origin, the path is offset as here, moved.
                const Point2d far(-9e7, 9e7);
                const Path farOffset = vngeo::d2::offsetPath(vngeo::d2::translated(open, far.x(), far.y()), sense * d);
                ASSERT_FALSE(farOffset.empty());
                const double moved = 1e-6 + 4e-9 * (d + 1.3e8);
                EXPECT_TRUE(near(farOffset.front().from, Point2d(offset.front().from.x() + far.x(), offset.front().from.y() + far.y()), moved));
                EXPECT_TRUE(near(farOffset.back().to, Point2d(offset.back().to.x() + far.x(), offset.back().to.y() + far.y()), moved));
                EXPECT_NEAR(vngeo::d2::length(farOffset), vngeo::d2::length(offset), 4 * moved);
            }
        }
    }
}

// Outside the bend the offset turns with a quarter circle, inside it meets in a corner;
// the caps at the ends are not part of it.
// A small square far from the origin is offset to the side its orientation gives, as at
// the origin: the orientation comes from its signed area, which about the world's origin
// lost its sign at 5e7 mm (terms of 2.5e15 for an area of 1).
TEST(vngeoPathOffset, SmallSquareFarFromTheOriginKeepsItsSides)
{
    for (const double distance : {0.25, -0.25}) {
        // Outwards (to the right of a counter-clockwise square): its sides moved out and
        // round corners, their arcs measured by their chords; inwards the square of 0.5.
        const double atOrigin = Polygon(vngeo::d2::offsetPath(square(0.123, 0.456, 1), distance)).area();
        EXPECT_NEAR(atOrigin, distance > 0 ? 1 + 4 * 0.25 + pi * 0.25 * 0.25 : 0.25, 0.02);
        for (const double d : {1e3, 1e6, 5e7, 9.9e7}) {
            SCOPED_TRACE(std::to_string(d) + " by " + std::to_string(distance));
            const Path result = vngeo::d2::offsetPath(square(d + 0.123, -0.5 * d + 0.456, 1), distance);
            ASSERT_FALSE(result.empty());
            const Polygon loop(result);
            EXPECT_NEAR(loop.area(), atOrigin, 1e-9 * atOrigin);
            EXPECT_EQ(loop.orientation(), 1);
        }
    }
}

TEST(vngeoPathOffset, OpenPathTurnsRoundOutsideAndSharpInside)
{
    const Path outside = vngeo::d2::offsetPath(lShape, 1);
    ASSERT_FALSE(outside.empty());
    EXPECT_TRUE(near(outside.front().from, Point2d(0, -1), 1e-9));
    EXPECT_TRUE(near(outside.back().to, Point2d(11, 10), 1e-9));
    EXPECT_NEAR(vngeo::d2::length(outside), 20 + pi / 2, 1e-6);
    EXPECT_TRUE(runsAtDistance(outside, lShape, 1, 1e-6));
    const bool rounded = std::any_of(outside.begin(), outside.end(), [](const Segment &s) {
        return s.type == ccw && near(s.center, Point2d(10, 0), 1e-9) && std::abs(s.radius - 1) < 1e-9;
    });
    EXPECT_TRUE(rounded);

    const Path inside = vngeo::d2::offsetPath(lShape, -1);
    ASSERT_FALSE(inside.empty());
    EXPECT_TRUE(near(inside.front().from, Point2d(0, 1), 1e-9));
    EXPECT_TRUE(near(inside.back().to, Point2d(9, 10), 1e-9));
    EXPECT_NEAR(vngeo::d2::length(inside), 18, 1e-6);
    EXPECT_TRUE(std::all_of(inside.begin(), inside.end(), [](const Segment &s) { return s.type == line; }));
    const bool corner = std::any_of(inside.begin(), inside.end(),
                                    [](const Segment &s) { return near(s.to, Point2d(9, 1), 1e-9); });
    EXPECT_TRUE(corner);
}

// A positive distance beyond the longest side gives nothing, while the same distance to
// the left sends the probe into the hole of the union and follows its rim.
TEST(vngeoPathOffset, NearlyClosedPathProbesForTheInnerLoop)
{
    const Path path = nearlyClosed();
    const Path inside = vngeo::d2::offsetPath(path, -3);
    ASSERT_FALSE(inside.empty());
    EXPECT_TRUE(runsAtDistance(inside, path, 3, 1e-3));
    // It starts beside the path's start, on the left of the first side.
    EXPECT_TRUE(near(inside.front().from, Point2d(10 - 3 * std::cos(pi / 24), -3 * std::sin(pi / 24)), 1e-6));
    // It runs counter-clockwise around the centre, as the path does.
    double turned = 0;
    const auto points = vngeo::d2::samplePointList(inside);
    for (std::size_t k = 1; k < points.size(); ++k) {
        turned += std::remainder(std::atan2(points[k].y(), points[k].x()) - std::atan2(points[k - 1].y(), points[k - 1].x()),
                                 2 * pi);
    }
    EXPECT_GT(turned, 1.5 * pi);
    // A smaller positive distance has a side to probe too: outwards.
    const Path outside = vngeo::d2::offsetPath(path, 2);
    ASSERT_FALSE(outside.empty());
    EXPECT_TRUE(runsAtDistance(outside, path, 2, 1e-3));
    const Point2d middle = outside[outside.size() / 2].from;
    EXPECT_GT(std::hypot(middle.x(), middle.y()), 10);
}

// A notched rectangle of long sides (a flat part's outline, 12 lines of up to 380) starting
// at a corner or inside a side: its offset starts at the sample that loopSectionAlongPath
// takes of the offset's own loop, though only the samples near the start are made.
TEST(vngeoPathOffset, LongSidedOutlineStartsAtTheNearestSample)
{
    const std::vector<Point2d> corners{{190.3, 179.4}, {-190.3, 179.4}, {-190.3, 160.9}, {-208.8, 160.9},
                                       {-208.8, 0.07},  {-190.3, 0.07},  {-190.3, -18.4}, {190.3, -18.4},
                                       {190.3, 0.07},   {208.8, 0.07},   {208.8, 160.9},  {190.3, 160.9}};
    const Path outline = polyline(corners);
    // The same outline from a point a third along its first side.
    Path fromInside = outline;
    const auto [before, after] = vngeo::d2::split(outline.front(), Point2d(63.5, 179.4));
    fromInside.front() = after;
    fromInside.push_back(before);
    for (const Path &path : {outline, fromInside}) {
        for (const double d : {0.5, -0.5, 2.0, -2.0, 10.0}) {
            SCOPED_TRACE(testing::Message() << path.size() << " segments at " << d);
            const Path offset = vngeo::d2::offsetPath(path, d);
            ASSERT_FALSE(offset.empty());
            EXPECT_TRUE(vngeo::d2::isEqual(offset, vngeo::d2::loopSectionAlongPath(path, Polygon(offset)), 1e-9));
        }
    }
}

// A loop with pieces near the point shorter than the samples' spacing (lines of 6e-4,
// arcs of 6.5e-4 and a half circle of radius 3e-4, whose samples the polygon merges):
// turned to start at the point's nearest sample from the samples near it alone, it is the
// section that the polygon of the whole loop gives from that sample. Points beside the
// short pieces, on a vertex among them, and far off; then seeded polygons whose corners
// are cut by chains of short pieces, and loops of long arcs.
TEST(vngeoPathOffset, LoopTurnedAtTheNearestSampleAmongShortPiecesAndOnArcs)
{
    const auto arcThrough = [](Point2d from, Point2d to, double radius, Segment::Type type) {
        // The centre on the left of the chord for a counter-clockwise arc: the shorter arc.
        const Point2d m((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        const double half = std::hypot(to.x() - from.x(), to.y() - from.y()) / 2;
        const double h = std::sqrt(std::max(0.0, radius * radius - half * half));
        const Point2d u((to.x() - from.x()) / (2 * half), (to.y() - from.y()) / (2 * half));
        const double side = type == Segment::Type::arcCcw ? 1 : -1;
        return Segment(from, to, Point2d(m.x() - side * h * u.y(), m.y() + side * h * u.x()), type);
    };
    const Path notched{Segment(0, 0, 10, 0),
                       Segment(10, 0, 10, 5),
                       Segment(10, 5, 5.001, 5),
                       arcThrough({5.001, 5}, {5.0004, 5}, 3e-4, Segment::Type::arcCw),
                       Segment(5.0004, 5, 4.9998, 5),
                       arcThrough({4.9998, 5}, {4.99915, 5}, 5, Segment::Type::arcCcw),
                       Segment(4.99915, 5, 4.9976, 5),
                       Segment(4.9976, 5, 4.997, 5.0002),
                       Segment(4.997, 5.0002, 0, 5),
                       Segment(0, 5, 0, 0)};
    // A closed path from the point, as the offsets' sections take it.
    const auto closedFrom = [](Point2d p) {
        const Point2d a(p.x() + 1, p.y()), b(p.x(), p.y() + 1);
        return Path{Segment(p, a), Segment(a, b), Segment(b, p)};
    };
    const auto check = [&](const Path &loop, Point2d p) {
        SCOPED_TRACE(testing::Message() << "at (" << p.x() << ", " << p.y() << ")");
        const Path expected = vngeo::d2::loopSectionAlongPath(closedFrom(p), Polygon(loop));
        Path turned = loop;
        ASSERT_TRUE(vngeo::d2::Internal::startAtNearest(turned, p));
        EXPECT_TRUE(vngeo::d2::isEqual(turned, expected, 1e-9));
    };
    for (const Point2d p : {Point2d(5.0007, 5.0001), Point2d(5.0007, 4.9), Point2d(4.9998, 5), Point2d(4.9995, 5.001),
                            Point2d(4.9973, 5.0004), Point2d(5.3, 6), Point2d(8, -1), Point2d(11, 5.0001)}) {
        check(notched, p);
    }
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unitDraw(0, 1);
        // A dozen corners round a circle, each reached through a chain of up to six short
        // lines of 2e-4 to 2e-3 along a bent approach.
        std::vector<Point2d> corners;
        for (int k = 0; k < 12; ++k) {
            const double a = 2 * pi * (k + 0.3 * unitDraw(random)) / 12, r = 50 + 10 * unitDraw(random);
            const Point2d c(r * std::cos(a), r * std::sin(a));
            const int chain = 1 + static_cast<int>(6 * unitDraw(random));
            const double back = a - pi / 2 - 0.5 * unitDraw(random);
            double along = 0;
            std::vector<Point2d> approach;
            for (int j = 0; j < chain; ++j) {
                along += 2e-4 + 1.8e-3 * unitDraw(random);
                const double bend = 0.3 * (unitDraw(random) - 0.5);
                approach.emplace_back(c.x() + along * std::cos(back + bend), c.y() + along * std::sin(back + bend));
            }
            corners.insert(corners.end(), approach.rbegin(), approach.rend());
            corners.push_back(c);
        }
        const Path loop = polyline(corners);
        ASSERT_TRUE(vngeo::d2::isSimple(loop));
        for (int j = 0; j < 8; ++j) {
            // Near a corner, and anywhere.
            const Point2d c = corners[static_cast<std::size_t>(unitDraw(random) * static_cast<double>(corners.size()))];
            const double spread = j < 5 ? 0.01 : 80;
            check(loop, Point2d(c.x() + spread * (unitDraw(random) - 0.5), c.y() + spread * (unitDraw(random) - 0.5)));
        }
    }
    // Loops of long arcs, whose samples near the point are found by their angle: a stadium
    // both ways round, a circle of two half circles, and an arc of 300 degrees closed by
    // lines. Points beside the arcs (also beside an arc's start, where its angles begin),
    // near a centre and anywhere.
    const double s3 = 10 * std::sqrt(3.0) / 2;
    const Path stadium{Segment(0, 0, 40, 0), Segment({40, 0}, {40, 20}, {40, 10}, Segment::Type::arcCcw),
                       Segment(40, 20, 0, 20), Segment({0, 20}, {0, 0}, {0, 10}, Segment::Type::arcCcw)};
    const Path circle{Segment({10, 0}, {-10, 0}, {0, 0}, Segment::Type::arcCcw),
                      Segment({-10, 0}, {10, 0}, {0, 0}, Segment::Type::arcCcw)};
    const Path keyhole{Segment({5, -s3}, {-5, -s3}, {0, 0}, Segment::Type::arcCcw), Segment(-5, -s3, -5, -20),
                       Segment(-5, -20, 5, -20), Segment(5, -20, 5, -s3)};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unitDraw(0, 1);
    for (const Path &loop : {stadium, reversed(Path(stadium)), circle, reversed(Path(circle)), keyhole}) {
        ASSERT_TRUE(vngeo::d2::isSimple(loop));
        std::vector<Point2d> points;
        for (const Segment &s : loop) {
            // Just beside the start, on both sides; for an arc also near its centre.
            const Point2d q = s.from;
            points.emplace_back(q.x() + 1e-3, q.y() - 2e-3);
            points.emplace_back(q.x() - 3e-3, q.y() + 1e-3);
            if (s.type != Segment::Type::line) {
                points.emplace_back(s.center.x() + 0.3, s.center.y() - 0.2);
                points.emplace_back(s.center.x() - 0.5 * s.radius, s.center.y() + 0.1);
                // At the centre (an outward offset's join about the path's start), but of
                // the circle, whose samples are all nearest.
                if (loop.size() > 2) {
                    points.push_back(s.center);
                }
                // As near the arc's last sample as the next segment's start: the nearest
                // samples run from the one segment into the next.
                const Point2d last = vngeo::d2::discretize(s).back();
                const double dx = s.to.x() - last.x(), dy = s.to.y() - last.y();
                points.emplace_back((last.x() + s.to.x()) / 2 - 0.2 * dy, (last.y() + s.to.y()) / 2 + 0.2 * dx);
            }
        }
        for (int j = 0; j < 12; ++j) {
            points.emplace_back(-30 + 100 * unitDraw(random), -40 + 80 * unitDraw(random));
        }
        for (const Point2d p : points) {
            check(loop, p);
        }
    }
}

// A ring with a line shorter than 1e-4 (unions of discs give them where two circles cross)
// is offset as the ring without it, by the builder of the closed offsets rather than by
// uniting the buffers of its lines.
TEST(vngeoPathOffset, RingWithATinyLineIsOffsetAsWithoutIt)
{
    const Path withTinyLine{Segment(0, 0, 10, 0), Segment(10, 0, 10, 10), Segment(10, 10, 0, 10),
                            Segment(0, 10, 0, 0.00005), Segment(0, 0.00005, 0, 0)};
    for (const double d : {1.0, -1.0, 3.0}) {
        SCOPED_TRACE(d);
        const auto offset = vngeo::d2::Internal::closedPathOffset(withTinyLine, d);
        ASSERT_TRUE(offset.has_value());
        EXPECT_TRUE(vngeo::d2::isEqual(*offset, vngeo::d2::offsetPath(squareOfSide10, d), 1e-4));
    }
}

// A rounded rectangle of 30 by 20 with corner arcs of radius 3, both ways round, offset
// by its builder of closed offsets (not by uniting buffers): outwards the corners grow to
// radius 3 + d; inwards they shrink to 3 - d, become sharp at d = 3, and stay sharp
// beyond. Known areas, each corner one exact arc or none.
TEST(vngeoPathOffset, RoundedRectanglesKeepTheirArcs)
{
    constexpr double w = 30, h = 20, r = 3;
    const Path ccwRectangle = roundedRectangle(0, 0, w, h, r);
    for (const bool clockwise : {false, true}) {
        const Path path = clockwise ? vngeo::d2::reversed(Path(ccwRectangle)) : ccwRectangle;
        for (const double d : {0.5, 2.0, 3.0, 4.5, 8.0}) {
            for (const bool outwards : {true, false}) {
                SCOPED_TRACE(testing::Message() << (clockwise ? "cw " : "ccw ") << (outwards ? "out " : "in ") << d);
                // Right of a counter-clockwise path lies its outside.
                const double distance = outwards == clockwise ? -d : d;
                const auto offset = vngeo::d2::Internal::closedPathOffset(path, distance);
                ASSERT_TRUE(offset.has_value());
                const double radius = outwards ? r + d : std::max(0.0, r - d);
                const double grow = outwards ? 2 * d : -2 * d;
                const double area = (w + grow) * (h + grow) - (4 - pi) * radius * radius;
                EXPECT_NEAR(std::abs(exactArea(*offset)), area, 1e-6 * area);
                EXPECT_EQ(Polygon(*offset).orientation(), Polygon(path).orientation());
                const auto arcs = std::count_if(offset->begin(), offset->end(),
                                                [](const Segment &s) { return s.type != line; });
                EXPECT_EQ(arcs, radius > 1e-3 ? 4 : 0);
                EXPECT_TRUE(runsAtDistance(*offset, path, d, 1e-6));
                EXPECT_TRUE(vngeo::d2::isEqual(*offset, vngeo::d2::offsetPath(path, distance), 1e-9));
            }
        }
    }
}

// Offsets share nothing: threads offsetting the same paths at once, each in several
// rounds, get what one thread gets alone.
void expectThreadsOffsetAlike(const std::vector<std::pair<Path, double>> &inputs, int rounds)
{
    std::vector<Path> expected;
    for (const auto &[path, d] : inputs) {
        expected.push_back(vngeo::d2::offsetPath(path, d));
    }
    std::vector<std::vector<Path>> results(8);
    std::vector<std::thread> threads;
    for (auto &mine : results) {
        threads.emplace_back([&inputs, &mine, rounds] {
            for (int round = 0; round < rounds; ++round) {
                for (const auto &[path, d] : inputs) {
                    mine.push_back(vngeo::d2::offsetPath(path, d));
                }
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (const auto &mine : results) {
        ASSERT_EQ(mine.size(), rounds * inputs.size());
        for (std::size_t k = 0; k < mine.size(); ++k) {
            EXPECT_TRUE(mine[k] == expected[k % inputs.size()]);
        }
    }
}

TEST(vngeoPathOffset, ThreadsOffsetTheSamePathsAlike)
{
    expectThreadsOffsetAlike({{lShape, 1}, {lShape, -1}, {squareOfSide10, -1}, {nearlyClosed(), -3}, {nearlyClosed(), 2}},
                             5);
}

// ---- buffers ----------------------------------------------------------------------------

TEST(vngeoPathOffset, ThreeQuarterArcIsBufferedAsTwoHalves)
{
    const Segment arc(Point2d(3, 0), Point2d(0, -3), Point2d(0, 0), ccw);
    const auto [first, second] = vngeo::d2::segmentBuffer(arc, 1);
    ASSERT_FALSE(first.path.empty());
    ASSERT_FALSE(second.path.empty());
    for (const Polygon *half : {&first, &second}) {
        EXPECT_EQ(half->orientation(), 1);
        const auto outer = std::find_if(half->path.begin(), half->path.end(),
                                        [](const Segment &s) { return std::abs(s.radius - 4) < 1e-9; });
        ASSERT_NE(outer, half->path.end());
        EXPECT_NEAR(vngeo::d2::sweepAngle(*outer), 3 * pi / 4, 1e-9);
    }
    // The area of the band with its two caps, the halves overlapping in one cap.
    EXPECT_NEAR(first.area() + second.area(), 0.75 * pi * (16 - 4) + 2 * pi, 0.05);
    EXPECT_EQ(vngeo::d2::segmentBuffers(Path{arc, Segment(Point2d(0, -3), Point2d(5, -3))}, -1).size(), 3u);
}

struct ArcBufferRow
{
    const char *name;
    friend void PrintTo(const ArcBufferRow &row, std::ostream *os) { *os << row.name; }
    Segment arc;
    double d;
    std::size_t segments;
    // How far beyond the distance a sample may lie: where the polygon drops a side shorter
    // than its coincidence distance, the arcs beside it are rebuilt between the joined ends.
    double slack = 1e-9;
};

class ArcBuffer : public testing::TestWithParam<ArcBufferRow>
{
};

// With d + 1e-4 not below the radius the caps meet on the centre's side; the buffer is
// counter-clockwise whichever way the arc turns and covers the band around it.
TEST_P(ArcBuffer, HasItsShape)
{
    const ArcBufferRow &row = GetParam();
    const Polygon buffer = vngeo::d2::arcBuffer(row.arc, row.d);
    EXPECT_EQ(buffer.path.size(), row.segments);
    EXPECT_EQ(buffer.orientation(), 1);
    const Path arc{row.arc};
    for (const Point2d &p : vngeo::d2::samplePointList(buffer.path)) {
        EXPECT_LE(distanceToPath(arc, p), row.d + row.slack);
    }
    EXPECT_TRUE(buffer.contains(vngeo::d2::moveAlongPath(arc, false, row.arc.from, row.arc.length / 2, 1e-4), 1e-4));
    if (row.d + 1e-4 < row.arc.radius) {
        // The band of width 2d along the arc and the disc of the two half caps.
        const double sweep = std::abs(vngeo::d2::sweepAngle(row.arc));
        EXPECT_NEAR(exactArea(buffer.path), 2 * row.arc.radius * row.d * sweep + pi * row.d * row.d,
                    std::max(1e-9, 1e-2 * row.slack));
    } else {
        // The caps around the ends meet where the circles of radius d around them cross,
        // on the centre's side of the chord (the side away from the arc's middle).
        auto distanceFrom = [](Point2d p, Point2d q) { return std::hypot(p.x() - q.x(), p.y() - q.y()); };
        const auto meeting = std::find_if(buffer.path.begin(), buffer.path.end(), [&](const Segment &s) {
            return std::abs(distanceFrom(s.from, row.arc.from) - row.d) < 1e-9
                && std::abs(distanceFrom(s.from, row.arc.to) - row.d) < 1e-9;
        });
        ASSERT_NE(meeting, buffer.path.end());
        const Point2d a = row.arc.from;
        const Point2d b = row.arc.to;
        const Point2d m = vngeo::d2::moveAlongPath(arc, false, a, row.arc.length / 2, 1e-4);
        auto side = [&](Point2d p) {
            return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        };
        EXPECT_LT(side(meeting->from) * side(m), 0);
    }
}

const Segment unitQuarter(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw);
const Segment unitQuarterClockwise(Point2d(0, 1), Point2d(1, 0), Point2d(0, 0), cw);
const Segment unitHalf(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);
const Segment shortFillet(Point2d(2.0199, 0), Point2d(2.0199 * std::cos(0.004), 2.0199 * std::sin(0.004)), Point2d(0, 0), ccw);

INSTANTIATE_TEST_SUITE_P(vngeo, ArcBuffer,
                         testing::Values(ArcBufferRow{"reachingTheCentre", unitQuarter, 1, 3},
                                         ArcBufferRow{"justShortOfTheRadius", unitQuarter, 0.99995, 3},
                                         ArcBufferRow{"withAnInnerArc", unitQuarter, 0.5, 4},
                                         ArcBufferRow{"clockwiseReachingTheCentre", unitQuarterClockwise, 1, 3},
                                         ArcBufferRow{"clockwiseWithAnInnerArc", unitQuarterClockwise, 0.5, 4},
                                         ArcBufferRow{"halfTurnPastTheCentre", unitHalf, 1.5, 3},
                                         // A short fillet of a radius that the distance nearly reaches:
                                         // the ends of its inner arc come nearer than 1e-4, which an arc
                                         // takes for a whole circle.
                                         ArcBufferRow{"shortFilletWithAShorterInnerArc", shortFillet, 2, 3, 1e-4}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- integer rings ------------------------------------------------------------------------

TEST(vngeoPathOffset, IntegerRingSamplesArcsWithAQuarterOfTheirSamplesAtMost250)
{
    // A circle of 1000 samples: stride 62, so the points 0, 62, ..., 930.
    const Polygon circle1000(circle(Point2d(0, 0), 15.9));
    ASSERT_EQ(circle1000.samplePoints().first.size(), 1000u);
    const IntegerRing ring = vngeo::d2::toIntegerRing(circle1000);
    EXPECT_EQ(ring.size(), 16u);
    EXPECT_EQ(ring.front(), (vngeo::d2::IntPoint{15, 0}));
    // Fewer than four samples still advance, one sample at a time: of the three samples
    // of this circle all but the last.
    const Polygon tiny(circle(Point2d(0, 0), 0.05));
    ASSERT_EQ(tiny.samplePoints().first.size(), 3u);
    EXPECT_EQ(vngeo::d2::toIntegerRing(tiny).size(), 2u);
}

TEST(vngeoPathOffset, IntegerRingTruncatesTowardsZeroAndSaturates)
{
    const IntegerRing small = vngeo::d2::toIntegerRing(vngeo::d2::createRectangle(-0.7, 0.7, 5.7, -3.7));
    EXPECT_EQ(small, (IntegerRing{{0, 0}, {0, -3}, {5, -3}, {5, 0}}));
    // Small figures far out on the plane: each coordinate beyond the 32-bit range stops
    // at its limit.
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(vngeo::d2::toIntegerRing(vngeo::d2::createRectangle(-3e9, 5, -3e9 + 1, 7)),
              (IntegerRing{{lowest, 5}, {lowest, 7}, {lowest, 7}, {lowest, 5}}));
    EXPECT_EQ(vngeo::d2::toIntegerRing(vngeo::d2::createRectangle(2147483647.5, -1e10, 2147483648.5, -1e10 + 1)),
              (IntegerRing{{highest, lowest}, {highest, lowest}, {highest, lowest}, {highest, lowest}}));
}

// ---- against shapely ----------------------------------------------------------------------

// The loop extraction under the union snaps ends that lie within 1e-3 of each other. The
// oracle's chords stay within 1e-4 of the arcs and 3e-4 d of its round joins, and GEOS
// simplifies the input of a buffer by up to 1 % of the distance.
double oracleTolerance(double d)
{
    return 1e-3 + 0.01 * std::abs(d);
}

struct OracleCase
{
    std::string name;
    Path path;
    double distance;
};

struct Offsets
{
    std::vector<Path> results;
    std::vector<std::string> answers;
};

// Offsets the path of every case and asks the oracle's `request` about the path and its
// offset at the distance that `oracleDistance` gives; an empty offset fails and is not asked
// about.
Offsets offsetAndAsk(const std::vector<OracleCase> &cases, const std::string &request,
                     const std::function<double(const OracleCase &)> &oracleDistance)
{
    Offsets offsets;
    std::vector<std::string> requests;
    for (const OracleCase &c : cases) {
        offsets.results.push_back(vngeo::d2::offsetPath(c.path, c.distance));
        if (offsets.results.back().empty()) {
            ADD_FAILURE() << c.name << " has no offset at " << c.distance;
            continue;
        }
        std::ostringstream r;
        r.precision(17);
        r << request << " " << c.name << " " << c.name << "r " << oracleDistance(c);
        requests.push_back("open " + c.name + oracleContour(c.path));
        requests.push_back("open " + c.name + "r" + oracleContour(offsets.results.back()));
        requests.push_back(r.str());
    }
    offsets.answers = askOracle(requests);
    return offsets;
}

// Points of the path more than 6 d apart along it stay more than 3 d apart on the plane,
// so that no part of the offset on either side is swallowed by the buffer of another part.
bool keepsApart(const Path &path, double d)
{
    const std::vector<Point2d> points = vngeo::d2::samplePointList(path);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Samples are at most 0.1 apart along the path.
        for (std::size_t j = i + static_cast<std::size_t>(60 * d) + 1; j < points.size(); ++j) {
            if (!(std::hypot(points[i].x() - points[j].x(), points[i].y() - points[j].y()) > 3 * d)) {
                return false;
            }
        }
    }
    return true;
}

// A random walk of lines and arcs that keeps apart.
Path randomOpenPath(std::mt19937 &random, double d, int segments)
{
    std::uniform_real_distribution<double> unit(0, 1);
    for (;;) {
        Path path;
        Point2d at(0, 0);
        double heading = 2 * pi * unit(random);
        for (int k = 0; k < segments; ++k) {
            if (k > 0) {
                heading += (unit(random) < 0.5 ? -1 : 1) * (2 * pi / 3) * unit(random);
            }
            const Point2d direction(std::cos(heading), std::sin(heading));
            if (unit(random) < 0.5) {
                const double length = 2 + 6 * unit(random);
                const Point2d to(at.x() + length * direction.x(), at.y() + length * direction.y());
                path.emplace_back(at, to);
                at = to;
                continue;
            }
            // An arc leaving in the current heading, turning either way by up to 220 degrees.
            const double radius = 2.5 * d + 8 * unit(random);
            const double sweep = (20 + 200 * unit(random)) * pi / 180;
            const bool left = unit(random) < 0.5;
            path.push_back(turningArc(at, heading, radius, sweep, left));
            heading += left ? sweep : -sweep;
            at = path.back().to;
        }
        if (keepsApart(path, d)) {
            return path;
        }
    }
}

// A polyline of short steps (mostly shorter than d, as drawings and spline approximations
// give them) whose heading wanders within 0.95 of +x: every stretch of length s gains at
// least 0.58 s in x, so the polyline keeps apart as randomOpenPath's paths do.
Path randomPolyline(std::mt19937 &random, double d, int segments)
{
    std::uniform_real_distribution<double> step(0.2 * d, 1.5 * d);
    std::uniform_real_distribution<double> turn(-0.45, 0.45);
    Path path;
    Point2d at(0, 0);
    double heading = 0;
    for (int k = 0; k < segments; ++k) {
        heading = std::clamp(heading + turn(random), -0.95, 0.95);
        const double length = step(random);
        const Point2d to(at.x() + length * std::cos(heading), at.y() + length * std::sin(heading));
        path.emplace_back(at, to);
        at = to;
    }
    return path;
}

// The offset of each open path follows shapely's parallel offset, one line, in the same
// direction of travel: both start beside the path's start.
void expectParallelOffsets(const std::vector<OracleCase> &cases)
{
    const Offsets offsets = offsetAndAsk(cases, "offsetline", [](const OracleCase &c) { return c.distance; });
    ASSERT_EQ(offsets.answers.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const OracleCase &c = cases[k];
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.distance << ": " << oracleContour(c.path));
        const Path &result = offsets.results[k];
        const auto v = oracleNumbers(offsets.answers[k], 4); // pieces hausdorff x0 y0 x1 y1
        ASSERT_EQ(v.size(), 6u);
        ASSERT_EQ(v[0], 1) << "the cases keep the offset in one line";
        EXPECT_LT(v[1], oracleTolerance(c.distance));
        EXPECT_TRUE(near(result.front().from, Point2d(v[2], v[3]), oracleTolerance(c.distance)));
        EXPECT_TRUE(near(result.back().to, Point2d(v[4], v[5]), oracleTolerance(c.distance)));
    }
}

TEST(vngeoPathOffsetOracle, ClosedPathsFollowTheBoundaryOfTheBuffer)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> distance(0.5, 3);
    std::vector<OracleCase> cases;
    for (int i = 0; cases.size() < 24; ++i) {
        Path star = randomStar(random, Point2d(0, 0), 20, 60, 6 + i % 10, i % 3 != 0);
        if (!vngeo::d2::isSimple(star)) {
            continue;
        }
        if (i % 2 == 1) {
            star = vngeo::d2::reversed(std::move(star));
        }
        const double d = distance(random);
        cases.push_back({"closed" + std::to_string(cases.size()), star, d});
        cases.push_back({"closed" + std::to_string(cases.size()), star, -d});
    }
    // shapely grows a region: the path's right side lies outside a counter-clockwise path
    // and inside a clockwise one.
    const Offsets offsets = offsetAndAsk(cases, "buffered", [](const OracleCase &c) {
        return Polygon(c.path).orientation() * c.distance;
    });
    ASSERT_EQ(offsets.answers.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const OracleCase &c = cases[k];
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.distance << ": " << oracleContour(c.path));
        const auto v = oracleNumbers(offsets.answers[k], 4); // pieces hausdorff
        ASSERT_EQ(v.size(), 2u);
        ASSERT_EQ(v[0], 1) << "the cases keep the buffer in one piece";
        const Path &result = offsets.results[k];
        EXPECT_TRUE(vngeo::d2::isClosed(result, 1e-4));
        EXPECT_EQ(Polygon(result).orientation(), Polygon(c.path).orientation()) << "the path's direction of travel";
        EXPECT_LT(v[1], oracleTolerance(c.distance));
    }
}

// Random open paths of lines and arcs, and polylines of many steps shorter than the
// distance (whose buffers overlap beyond their neighbours'), up to 400 steps.
TEST(vngeoPathOffsetOracle, OpenPathsFollowTheParallelOffset)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(7919);
    std::uniform_real_distribution<double> distance(0.3, 1.5);
    std::vector<OracleCase> cases;
    for (int i = 0; i < 22; ++i) {
        const double d = distance(random);
        const Path path = i < 16 ? randomOpenPath(random, d, 2 + i % 7) : randomPolyline(random, d, 40 + 72 * (i - 16));
        cases.push_back({"open" + std::to_string(cases.size()), path, d});
        cases.push_back({"open" + std::to_string(cases.size()), path, -d});
    }
    expectParallelOffsets(cases);
}

// The regular n-gon of the radius about the origin without its last side.
Path polygonCutOpen(int n, double radius)
{
    Path path;
    for (int k = 0; k + 1 < n; ++k) {
        const double a = 2 * pi * k / n, b = 2 * pi * (k + 1) / n;
        path.emplace_back(Point2d(radius * std::cos(a), radius * std::sin(a)),
                          Point2d(radius * std::cos(b), radius * std::sin(b)));
    }
    return path;
}

// Open paths whose ends lie nearer to each other than twice the distance, so that the
// union of the buffers closes round them, and whose segments are shorter than the
// distance: the offset goes round the loop on its side (all the way where both ends are
// nearest to one point of it), as GEOS's offset curve does.
TEST(vngeoPathOffsetOracle, OpenPathsWhoseEndsMeetFollowTheParallelOffset)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // A square of 20 cut open at a corner, its ends 0.96 apart.
    const Path squareCutOpen{Segment(0.96, 0, 20, 0), Segment(20, 0, 20, 20), Segment(20, 20, 0, 20),
                             Segment(0, 20, 0, 0)};
    const std::vector<OracleCase> cases{
        {"squareCutOpenInside", squareCutOpen, -2},
        {"nearlyClosedOutside", nearlyClosed(), 3},
        {"nearlyClosedInside", nearlyClosed(), -3},
        {"shortSidesOutside", polygonCutOpen(64, 10), 2},
        {"shortSidesInside", polygonCutOpen(64, 10), -2},
    };
    const Offsets offsets = offsetAndAsk(cases, "offsetline", [](const OracleCase &c) { return c.distance; });
    ASSERT_EQ(offsets.answers.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const OracleCase &c = cases[k];
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.distance);
        const Path &result = offsets.results[k];
        const auto v = oracleNumbers(offsets.answers[k], 4); // pieces hausdorff x0 y0 x1 y1
        ASSERT_EQ(v.size(), 6u);
        ASSERT_EQ(v[0], 1);
        EXPECT_LT(v[1], oracleTolerance(c.distance));
        EXPECT_TRUE(near(result.front().from, Point2d(v[2], v[3]), oracleTolerance(c.distance)));
        EXPECT_TRUE(near(result.back().to, Point2d(v[4], v[5]), oracleTolerance(c.distance)));
    }
}

// ---- long rings and polylines against shapely ----------------------------------------------

// A wavy disc about the origin, counter-clockwise: r = radius + amplitude sin(waves a +
// phase) at n even angles a.
Path wavyDisc(int n, double radius, double amplitude, int waves, double phase)
{
    std::vector<Point2d> corners;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * pi * k / n;
        const double r = radius + amplitude * std::sin(waves * a + phase);
        corners.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return polyline(corners);
}

// Threads offset paths of tens of thousands of segments beside each other, small paths in
// between, each with work arrays of its own.
TEST(vngeoPathOffset, ThreadsOffsetLargePathsAlike)
{
    const Path large = wavyDisc(40000, 900, 60, 7, 0.3);
    const Path larger = wavyDisc(90000, 900, 40, 5, 0.1);
    expectThreadsOffsetAlike({{large, 5}, {lShape, 1}, {larger, -5}, {large, -2}}, 2);
}

// Long paths' work arrays go back when their offset ends: a thread keeps a few MiB at
// most from one offset to the next, and still keeps those of a small path for its repeats.
TEST(vngeoPathOffset, WorkArraysOfLongPathsAreGivenBack)
{
    constexpr std::size_t bound = 4 << 20;
    for (const int n : {40000, 200000}) {
        const Path path = wavyDisc(n, 900, 60, 7, 0.3);
        const std::size_t before = mallinfo2().uordblks;
        ASSERT_FALSE(vngeo::d2::offsetPath(path, 5).empty());
        EXPECT_LE(vngeo::d2::Internal::keptWorkBytes(), bound) << n << " lines";
        // What the process holds in use afterwards, the offset gone.
        EXPECT_LE(mallinfo2().uordblks, before + bound) << n << " lines";
    }
    ASSERT_FALSE(vngeo::d2::offsetPath(wavyDisc(2000, 900, 60, 7, 0.3), -5).empty());
    EXPECT_GT(vngeo::d2::Internal::keptWorkBytes(), 0u);
    EXPECT_LE(vngeo::d2::Internal::keptWorkBytes(), bound);
}

// The resident kilobytes of the mapping of the process that holds the address, as its
// smaps tell them; absent where no mapping holds it.
std::optional<long> residentKBAt(pid_t pid, const void *address)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool holds = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (line.find(':') > line.find(' ') && fields >> std::hex >> from >> dash >> to && dash == '-') {
            holds = from <= at && at < to;
        } else if (holds && line.rfind("Rss:", 0) == 0) {
            return std::stol(line.substr(4));
        }
    }
    return std::nullopt;
}

// A process forked from a thread that has offset paths finds that thread's work arrays
// as fresh memory: the pages the thread kept are its parent's, and a child that wrote them
// copied each one first, 4 KiB at a time (its first offset of a ring of 10,000 lines took
// 1,260 page faults where a process of its own takes 430).
TEST(vngeoPathOffset, ForkedProcessTakesNoneOfTheWorkPagesItsParentKept)
{
    ASSERT_FALSE(vngeo::d2::offsetPath(wavyDisc(2000, 900, 60, 7, 0.3), 5).empty());
    ASSERT_GT(vngeo::d2::Internal::keptWorkBytes(), 0u);
    // Nothing is in use: the next block starts where the kept pages do.
    const vngeo::d2::Internal::buffers::WorkVector<char> probe(1);
    const std::optional<long> parent = residentKBAt(getpid(), probe.data());
    ASSERT_TRUE(parent.has_value());
    EXPECT_GT(*parent, 0) << "the parent keeps the pages it wrote";
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Waits, touching nothing, until the parent has read its mappings.
        char byte = 0;
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const std::optional<long> inChild = residentKBAt(child, probe.data());
    (void)!write(release[1], &byte, 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        close(fd);
    }
    ASSERT_TRUE(inChild.has_value());
    EXPECT_EQ(*inChild, 0) << "kilobytes of the parent's work pages in the child";
}

// n corners at even angles with radii drawn from [r0, r1]: a simple counter-clockwise star.
Path evenStar(std::mt19937 &random, int n, double r0, double r1)
{
    std::uniform_real_distribution<double> radius(r0, r1);
    std::vector<Point2d> corners;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * pi * k / n;
        const double r = radius(random);
        corners.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return polyline(corners);
}

// n steps of 0.5 to 1.5 in directions within 60 degrees of +x, so that x always advances.
Path jitteredPolyline(std::mt19937 &random, int n)
{
    std::uniform_real_distribution<double> step(0.5, 1.5);
    std::uniform_real_distribution<double> heading(-pi / 3, pi / 3);
    Path path;
    Point2d at(0, 0);
    for (int k = 0; k < n; ++k) {
        const double s = step(random), h = heading(random);
        const Point2d to(at.x() + s * std::cos(h), at.y() + s * std::sin(h));
        path.emplace_back(at, to);
        at = to;
    }
    return path;
}

// Wavy discs of 300 to 20,000 lines and even stars of 30 to 1,000 corners, both ways round,
// offset both ways: the offset bounds the region of shapely's buffer of the polygon (grown
// for an outward offset, shrunk for an inward one), the piece of it that the offset's
// region overlaps.
TEST(vngeoPathOffsetOracle, ClosedRingsBoundShapelysBufferOfThePolygon)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20270101);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<RingCase> cases;
    const auto add = [&](const std::string &name, const Path &path, double distance, bool dense) {
        for (const bool reversedPath : {false, true}) {
            const Path p = reversedPath ? vngeo::d2::reversed(Path(path)) : path;
            for (const double sign : {1.0, -1.0}) {
                cases.push_back({name + (reversedPath ? "cw" : "ccw") + (sign > 0 ? "right" : "left"), p, sign * distance,
                                 dense});
            }
        }
    };
    for (const int n : {300, 3000, 20000}) {
        add("disc" + std::to_string(n), wavyDisc(n, 900, 20 + 60 * unit(random), 3 + n % 7, 2 * pi * unit(random)),
            1 + 5 * unit(random), n == 20000);
    }
    add("star30", evenStar(random, 30, 850, 950), 0.5 + 4 * unit(random), false);
    add("star300", evenStar(random, 300, 850, 950), 0.5 + 4 * unit(random), false);
    add("star1000", evenStar(random, 1000, 880, 920), 0.2 + 0.5 * unit(random), false);
    expectRingsBoundBuffers(cases);
}

// Seeded outlines of lines and arcs (tangent fillets on convex and reflex corners, sides
// bowed either way), both ways round, offset both ways by distances below and above many
// of their radii, so that arcs grow, shrink to a point and vanish: by the builder of the
// closed offsets, against shapely's buffers of the finely cut polygons.
TEST(vngeoPathOffsetOracle, ArcOutlinesBoundShapelysBufferOfThePolygon)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20261231);
    std::vector<RingCase> cases;
    for (const int n : {12, 40, 150}) {
        Path outline = arcOutline(random, n, 40, 60);
        while (!vngeo::d2::isSimple(outline)) {
            outline = arcOutline(random, n, 40, 60);
        }
        for (const double d : {0.5, 2.0, 5.0}) {
            for (const bool reversedPath : {false, true}) {
                const Path p = reversedPath ? vngeo::d2::reversed(Path(outline)) : outline;
                for (const double sign : {1.0, -1.0}) {
                    const std::string name = "outline" + std::to_string(n) + "d" + std::to_string(d) +
                        (reversedPath ? "cw" : "ccw") + (sign > 0 ? "right" : "left");
                    EXPECT_TRUE(vngeo::d2::Internal::closedPathOffset(p, sign * d).has_value()) << name;
                    cases.push_back({name, p, sign * d, false, true});
                }
            }
        }
    }
    expectRingsBoundBuffers(cases);
}

// An outline with a cusp, as flat patterns have where a bend relief's arc ends on the edge
// that turns back along it: an arc of radius 8 arrives at the origin heading along -x and
// the next line leaves it along +x, so that the two part only with the arc's curvature.
// Beside the cusp one side rounds the vertex with a half circle and the other's sides
// clip each other; the builder of the closed offsets takes it (it refused the turn back and
// left the outline to the union of its buffers), both ways round and offset both ways,
// against the region swept by its segments.
TEST(vngeoPathOffsetOracle, OutlineWithACuspBoundsTheRegionSweptByItsSegments)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const Path outline{Segment(Point2d(8, 8), Point2d(0, 0), Point2d(0, 8), cw), Segment(0, 0, 10, 0), Segment(10, 0, 10, -5),
                       Segment(10, -5, -10, -5), Segment(-10, -5, -10, 12), Segment(-10, 12, 8, 12), Segment(8, 12, 8, 8)};
    std::vector<RingCase> cases;
    for (const double d : {0.5, 2.0, 5.0}) {
        for (const bool reversedPath : {false, true}) {
            const Path p = reversedPath ? vngeo::d2::reversed(Path(outline)) : outline;
            for (const double sign : {1.0, -1.0}) {
                const std::string name = "cusp" + std::to_string(d) + (reversedPath ? "cw" : "ccw") + (sign > 0 ? "right" : "left");
                EXPECT_TRUE(vngeo::d2::Internal::closedPathOffset(p, sign * d).has_value()) << name;
                cases.push_back({name, p, sign * d, false, true});
            }
        }
    }
    expectRingsBoundBuffers(cases);
}

// Spiky outlines: corners some 8 apart along the circle, their radii half the least apart,
// so that most spikes and the bays between them are far narrower than twice the distance,
// against the union of the regions swept by the segments. The clipping of the offset's
// side finds their loops: the sides beside a spike cross at tiny angles, and sides moved
// where they were joined at a corner, so that the crossing found from either curve lies
// up to about 1e-3 from the other's (one of the first three, seeds 63 and 108); the
// sides of short arcs shrink between the joins beside them to a point (seed 142).
TEST(vngeoPathOffsetOracle, SpikyArcOutlinesBoundTheRegionSweptByTheirSegments)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<RingCase> cases;
    for (const auto &[seed, n, minRadius, maxRadius, d] :
         {std::tuple{20270403u, 300, 300.0, 450.0, 2.0}, std::tuple{20270403u, 300, 300.0, 450.0, 5.0},
          std::tuple{20271103u, 1000, 1000.0, 1500.0, 5.0}, std::tuple{63u, 100, 100.0, 150.0, 2.0},
          std::tuple{108u, 100, 100.0, 150.0, 2.0}, std::tuple{142u, 100, 100.0, 150.0, 2.0}}) {
        std::mt19937 spiky(seed);
        Path outline = arcOutline(spiky, n, minRadius, maxRadius);
        while (!vngeo::d2::isSimple(outline)) {
            outline = arcOutline(spiky, n, minRadius, maxRadius);
        }
        for (const double sign : {1.0, -1.0}) {
            EXPECT_TRUE(vngeo::d2::Internal::closedPathOffset(outline, sign * d).has_value()) << n << " at " << sign * d;
            cases.push_back({"spiky" + std::to_string(n) + "d" + std::to_string(d) + (sign > 0 ? "right" : "left"),
                             outline, sign * d, false, true});
        }
    }
    expectRingsBoundBuffers(cases);
}

// Fractal rings whose bays hold far more segments than the distance is wide, so that the
// cycle beside them crosses itself many times a segment, both ways round and offset both
// ways, against shapely's buffers.
TEST(vngeoPathOffsetOracle, FractalRingsBoundShapelysBufferOfThePolygon)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20261231);
    std::vector<RingCase> cases;
    for (const auto &[m, levels, radius] : {std::tuple{6, 4, 100.0}, std::tuple{5, 4, 60.0}}) {
        const Path ring = polyline(kochCorners(random, m, levels, radius));
        for (const double d : {0.7, 2.0, 5.0}) {
            for (const bool reversedPath : {false, true}) {
                const Path p = reversedPath ? vngeo::d2::reversed(Path(ring)) : ring;
                for (const double sign : {1.0, -1.0}) {
                    cases.push_back({"koch" + std::to_string(p.size()) + "d" + std::to_string(d) +
                                         (reversedPath ? "cw" : "ccw") + (sign > 0 ? "right" : "left"),
                                     p, sign * d, false});
                }
            }
        }
    }
    expectRingsBoundBuffers(cases);
}

// Offsets fed back as inputs: a fractal coastline of 2,000 corners (bays of every width)
// offset by +5 and then by -5, five rounds, each offset made of the result before it, whose
// round joins are arcs of radius 5 that the next round shrinks to their centres. Each
// round is taken by the builder of the closed offsets; the first two bound the region
// swept by the segments of their input; and the closing is idempotent after its first
// round: every later +5 has the first one's area, every later -5 the first closing's. (Refused by
// that builder, the rounds went to the union of their buffers, which grew their loops
// round after round and lost the fifth.)
TEST(vngeoPathOffsetOracle, OffsetsOfOffsetsBoundTheRegionSweptByTheirInput)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(2000);
    Path path = polyline(coastlineCorners(random, 2000, 1000, 0.3));
    std::vector<RingCase> cases;
    std::vector<double> firstAreas;
    for (int round = 1; round <= 5; ++round) {
        for (const double d : {5.0, -5.0}) {
            const std::string name = "round" + std::to_string(round) + (d > 0 ? "out" : "in");
            EXPECT_TRUE(vngeo::d2::Internal::closedPathOffset(path, d).has_value()) << name;
            if (round <= 2) {
                cases.push_back({name, path, d, false, true});
            }
            Path next = vngeo::d2::offsetPath(path, d);
            ASSERT_FALSE(next.empty()) << name;
            const double area = exactArea(next);
            if (round == 1) {
                firstAreas.push_back(area);
            } else {
                EXPECT_NEAR(area, firstAreas[d > 0 ? 0 : 1], 1e-9 * area) << name;
            }
            path = std::move(next);
        }
    }
    expectRingsBoundBuffers(cases);
}

// A fractal coastline of 3,000 corners offset both ways by 5 and by 2 has the area of the
// exact buffer within 1e-9 of it: shapely's buffers of the ring with round joins of 128
// and 256 chords a quarter turn, extrapolated to exact joins. (Along the ring's finely
// divided stretches the offset's straight pieces are merged into chords, each within
// 1e-4 of the pieces it stands for; they must not add up.)
TEST(vngeoPathOffsetOracle, CoastlineOffsetsHaveTheAreaOfTheExactBuffer)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20270106);
    const Path ring = polyline(coastlineCorners(random, 3000, 1000, 0.3));
    std::vector<std::string> requests{"shape coast" + oracleContour(ring)};
    std::vector<double> areas;
    const std::vector<double> distances{5, -5, 2, -2};
    for (const double d : distances) {
        const Path offset = vngeo::d2::offsetPath(ring, d);
        ASSERT_FALSE(offset.empty()) << d;
        areas.push_back(std::abs(exactArea(offset)));
        const std::string name = "offset" + std::to_string(areas.size());
        std::ostringstream ask;
        ask.precision(17);
        ask << "bufferlimit coast " << name << " " << d;
        requests.push_back("result " + name + oracleContour(offset));
        requests.push_back(ask.str());
    }
    const std::vector<std::string> answers = askOracle(requests);
    ASSERT_EQ(answers.size(), distances.size());
    for (std::size_t k = 0; k < distances.size(); ++k) {
        const auto v = oracleNumbers(answers[k], 4);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(areas[k], v[0], 1e-9 * v[0]) << "at " << distances[k];
    }
}

// A crowded open path: a fractal coastline of 10,000 corners on a circle of radius 30,
// cut open, at the distance 5, so that the line beside each segment crosses hundreds of
// others. The cuts of its cycle would grow with the square of the segments within the
// distance of each other (0.5 GB here, 1.9 GB at twice the corners, and past the memory at
// 100,000); the clipping finds the loops in memory that grows with the segments. Their
// union against shapely's union of the segments' buffers, each made alone; the offsets on
// both sides run at the distance from the path, outside the coastline on its right and
// inside on its left. (The loop of an open offset was the one that a probe from the middle
// of the longest segment met; that segment lay deep in a bay, and its probe met no loop
// on the right and the outer loop on the left.)
TEST(vngeoPathOffsetOracle, CrowdedOpenPathBuffersAsItsSegmentsDo)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(10000);
    const Path ring = polyline(coastlineCorners(random, 10000, 30, 0.3));
    const Path path(ring.begin(), ring.end() - 1);
    constexpr double d = 5;
    ASSERT_TRUE(vngeo::d2::Internal::lineBufferLoops(path, d).has_value());
    const std::vector<InnerOuterPolygon> united = vngeo::d2::uniteSegmentBuffers(path, d);
    std::vector<std::string> requests{"shape p" + oracleContour(path)};
    std::string ask = "segmentbuffer crowded p 5 |";
    for (std::size_t r = 0; r < united.size(); ++r) {
        const std::string name = "u" + std::to_string(r);
        requests.push_back("shape " + name + "o" + oracleContour(united[r].outerPolygon.path));
        std::string region = "region " + name + " " + name + "o";
        for (std::size_t h = 0; h < united[r].innerPolygons.size(); ++h) {
            const std::string hole = name + "h" + std::to_string(h);
            requests.push_back("shape " + hole + oracleContour(united[r].innerPolygons[h].path));
            region += " " + hole;
        }
        requests.push_back(region);
        ask += " " + name;
    }
    requests.push_back(ask);
    const std::vector<std::string> answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 1u);
    const auto v = oracleNumbers(answers[0], 2); // area holes resultArea hausdorff
    ASSERT_EQ(v.size(), 4u);
    ASSERT_EQ(united.size(), 1u);
    // The oracle's capsules cut their round ends into 64 chords a quarter turn, each within
    // d (1 - cos(pi / 256)) of the union's arcs.
    double arcs = 0;
    const auto addArcs = [&arcs](const Polygon &loop) {
        for (const Segment &s : loop.path) {
            arcs += s.type == line ? 0 : s.length;
        }
    };
    addArcs(united[0].outerPolygon);
    std::for_each(united[0].innerPolygons.begin(), united[0].innerPolygons.end(), addArcs);
    EXPECT_NEAR(v[2], v[0], arcs * d * (1 - std::cos(pi / 256)) + 1e-9 * v[0]);
    EXPECT_EQ(static_cast<double>(united[0].innerPolygons.size()), v[1]);
    EXPECT_LT(v[3], 1e-3) << "Hausdorff distance of the boundaries";
    // Right of the counter-clockwise coastline lies its outside.
    for (const double distance : {d, -d}) {
        const Path offset = vngeo::d2::offsetPath(path, distance);
        ASSERT_FALSE(offset.empty()) << distance;
        EXPECT_TRUE(runsAtDistance(offset, path, d, 2e-3)) << distance;
        EXPECT_EQ(Polygon(ring).contains(offset[offset.size() / 2].from, 0), distance < 0) << distance;
    }
}

// The longest rings of blobs (unions of discs of radius 40 about n seeded points, less
// discs of radius 6 about n / 2 others, made by shapely) cut open and offset by 5 either
// way, against shapely's parallel offset. Where the union of the segments' buffers has
// several loops, the one that the offset follows was told by a probe from the longest
// segment; beside the necks and crowded bays of a blob it met no loop (an empty offset) or
// the loop across a neck (the ring of 2,096 corners on its left).
TEST(vngeoPathOffsetOracle, BlobRingsCutOpenFollowTheParallelOffset)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    for (const int n : {100, 400}) {
        std::mt19937 random(static_cast<unsigned>(20261230 + n));
        std::uniform_real_distribution<double> along(0, 40 * std::sqrt(2.0 * n));
        std::ostringstream r;
        r.precision(17);
        r << "blobring blob" << n << " 40 6 |";
        for (int k = 0; k < n + n / 2; ++k) {
            r << (k == n ? " |" : "") << " " << along(random) << " " << along(random);
        }
        requests.push_back(r.str());
    }
    std::vector<OracleCase> cases;
    for (const std::string &answer : askOracle(requests)) {
        const auto v = oracleNumbers(answer, 3); // corners
        ASSERT_GT(v.size(), 8u);
        std::vector<Point2d> corners;
        for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
            corners.emplace_back(v[k], v[k + 1]);
        }
        // The ring's closing side left out.
        const Path ring = polyline(corners);
        const Path path(ring.begin(), ring.end() - 1);
        const std::string name = "blob" + std::to_string(corners.size());
        cases.push_back({name + "right", path, 5});
        cases.push_back({name + "left", path, -5});
    }
    expectParallelOffsets(cases);
}

// Jittered polylines of 100 to 10,000 steps offset either way: the band between the
// polyline and its offset is the band between it and shapely's offset curve.
TEST(vngeoPathOffsetOracle, JitteredPolylinesBoundTheBandOfShapelysOffsetCurve)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> distance(0.2, 0.8);
    std::vector<OracleCase> cases;
    for (const int n : {100, 2000, 10000}) {
        const Path path = jitteredPolyline(random, n);
        const double d = distance(random);
        cases.push_back({"line" + std::to_string(n) + "right", path, d});
        cases.push_back({"line" + std::to_string(n) + "left", path, -d});
    }
    Offsets offsets;
    std::vector<std::string> requests;
    for (const OracleCase &c : cases) {
        offsets.results.push_back(vngeo::d2::offsetPath(c.path, c.distance));
        std::ostringstream r;
        r.precision(17);
        r << "offsetregion " << c.name << " " << c.name << "r " << c.distance << " " << oracleQuadrantSegments;
        requests.push_back("open " + c.name + oracleContour(c.path));
        requests.push_back("chain " + c.name + "r" + oracleContour(offsets.results.back()));
        requests.push_back(r.str());
    }
    offsets.answers = askOracle(requests);
    ASSERT_EQ(offsets.answers.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const OracleCase &c = cases[k];
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.distance);
        const Path &result = offsets.results[k];
        ASSERT_FALSE(result.empty());
        const auto v = oracleNumbers(offsets.answers[k], 5); // lines valid area resultArea symdiff
        ASSERT_EQ(v.size(), 5u);
        ASSERT_EQ(v[0], 1) << "the offset is one line";
        ASSERT_EQ(v[1], 1) << "both bands are simple polygons";
        // The band of the program's offset, exactly: the path, the end's normal, the offset
        // back, and the start's normal.
        Path band = c.path;
        band.emplace_back(c.path.back().to, result.back().to);
        for (Segment &s : vngeo::d2::reversed(Path(result))) {
            band.push_back(s);
        }
        band.emplace_back(result.front().from, c.path.front().from);
        const double area = std::abs(exactArea(band));
        const double tolerance = arcTolerance(result, std::abs(c.distance), area);
        EXPECT_NEAR(area, v[2], tolerance);
        EXPECT_NEAR(v[3], v[2], tolerance) << "the oracle's area of the program's band";
        EXPECT_LT(v[4], tolerance) << "symmetric difference";
    }
}

} // namespace

// A part offset 1e7 to 1e8 from the origin gives the offset it gets at the origin, moved
// there: the builders' rounding margins, relative to the coordinates' magnitude, grew to
// 0.1 so far out and cut pieces off the offsets of parts of 20 (areas off by up to 1.5 at
// d = 0.1, some offsets empty). Closed rings and the open paths of all but their last side.
TEST(vngeoPathOffset, PartsFarFromTheOriginAreOffsetAsAtTheOrigin)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 atOrigin(seed);
        const Path ring = vngeotest::randomRegion(atOrigin, Point2d(0, 0), 20).outerPolygon.path;
        const Path open(ring.begin(), ring.end() - 1);
        for (const Point2d far : {Point2d(-1e7, 3e6), Point2d(5e7, -2e7), Point2d(-9e7, 9e7)}) {
            std::mt19937 random(seed);
            const Path farRing = vngeotest::randomRegion(random, far, 20).outerPolygon.path;
            const Path farOpen(farRing.begin(), farRing.end() - 1);
            const auto back = [far](Point2d p) { return Point2d(p.x() - far.x(), p.y() - far.y()); };
            for (const double d : {0.1, 0.7, 3.0, -0.1, -0.7, -3.0}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(far.x()) + " by " + std::to_string(d));
                const Path near = vngeo::d2::offsetPath(ring, d);
                ASSERT_FALSE(near.empty());
                const Path moved = mapped(vngeo::d2::offsetPath(farRing, d), back);
                ASSERT_FALSE(moved.empty());
                EXPECT_NEAR(exactArea(moved), exactArea(near), 1e-5);
                // The open offset starts and ends where it does at the origin and is as long.
                const Path nearOpen = vngeo::d2::offsetPath(open, d);
                const Path movedOpen = mapped(vngeo::d2::offsetPath(farOpen, d), back);
                ASSERT_FALSE(movedOpen.empty());
                EXPECT_TRUE(vngeotest::near(movedOpen.front().from, nearOpen.front().from, 1e-5));
                EXPECT_TRUE(vngeotest::near(movedOpen.back().to, nearOpen.back().to, 1e-5));
                EXPECT_NEAR(vngeo::d2::length(movedOpen), vngeo::d2::length(nearOpen), 1e-5);
            }
        }
    }
}


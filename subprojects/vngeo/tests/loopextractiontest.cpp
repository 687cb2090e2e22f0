// Loop extraction where segments cross and overlap: a figure eight, lines that share part
// of their length, arcs crossed by lines.

#include "testshapes.hpp"

#include "vngeo/d2/loopextraction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace vngeotest;
using vngeo::d2::extractLoops;
using vngeo::d2::splitAtIntersections;

constexpr double pi = std::numbers::pi;

Segment l(double x0, double y0, double x1, double y1)
{
    return Segment(Point2d(x0, y0), Point2d(x1, y1));
}

bool passesThrough(const Polygon &p, Point2d q)
{
    return std::any_of(p.path.begin(), p.path.end(), [q](const Segment &s) { return near(s.from, q, 1e-9); });
}

TEST(LoopExtraction, FigureEightSplitsAtItsCrossing)
{
    // (0, 0) -> (2, 2) -> (2, 0) -> (0, 2) -> (0, 0): the diagonals cross at (1, 1).
    const std::vector<Segment> eight{l(0, 0, 2, 2), l(2, 2, 2, 0), l(2, 0, 0, 2), l(0, 2, 0, 0)};
    // The walk starts at (0, 0); at the crossing, heading north-east, it goes straight on
    // rather than turning left, so the clockwise right lobe closes first.
    const auto loops = extractLoops(eight);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].path.size(), 3u);
    EXPECT_EQ(loops[1].path.size(), 3u);
    EXPECT_NEAR(loops[0].signedArea(), -1, 1e-12);
    EXPECT_NEAR(loops[0].boundingBox().lower.x(), 1, 1e-12);
    EXPECT_NEAR(loops[1].signedArea(), 1, 1e-12);
    EXPECT_NEAR(loops[1].boundingBox().upper.x(), 1, 1e-12);
    for (const Polygon &p : loops) {
        EXPECT_TRUE(passesThrough(p, Point2d(1, 1)));
    }

    // Turned a quarter about (1, 1) and started elsewhere, the same two lobes come out.
    std::vector<Segment> turned;
    for (const Segment &s : eight) {
        turned.push_back(l(2 - s.from.y(), s.from.x(), 2 - s.to.y(), s.to.x()));
    }
    std::rotate(turned.begin(), turned.begin() + 2, turned.end());
    const auto turnedLoops = extractLoops(turned);
    ASSERT_EQ(turnedLoops.size(), 2u);
    EXPECT_NEAR(std::min(turnedLoops[0].signedArea(), turnedLoops[1].signedArea()), -1, 1e-12);
    EXPECT_NEAR(std::max(turnedLoops[0].signedArea(), turnedLoops[1].signedArea()), 1, 1e-12);
}

TEST(LoopExtraction, PartlyOverlappingLinesKeepBothCopiesOfTheCommonPart)
{
    // The overlap runs from 1 to 3; either line is cut at the other's inner end.
    for (const bool reversedSecond : {false, true}) {
        SCOPED_TRACE(reversedSecond);
        const Segment second = reversedSecond ? l(4, 0, 1, 0) : l(1, 0, 4, 0);
        const auto pieces = splitAtIntersections({l(0, 0, 3, 0), second});
        ASSERT_EQ(pieces.size(), 4u);
        const auto common = std::count_if(pieces.begin(), pieces.end(), [](const Segment &s) {
            return std::min(s.from.x(), s.to.x()) == 1 && std::max(s.from.x(), s.to.x()) == 3;
        });
        EXPECT_EQ(common, 2);
        for (const Segment &s : pieces) {
            EXPECT_NEAR(s.length, std::abs(s.to.x() - s.from.x()), 1e-12);
        }
    }

    // Two unit-high rectangles, counter-clockwise, the upper one shifted by 1: the top of
    // the lower and the bottom of the upper share [1, 3] at y = 1, in opposite
    // directions. Both copies become edges: the walk follows the outline of the two, and
    // the two copies are left as a flat loop between (1, 1) and (3, 1).
    const std::vector<Segment> stacked{l(0, 0, 3, 0), l(3, 0, 3, 1), l(3, 1, 0, 1), l(0, 1, 0, 0),
                                       l(1, 1, 4, 1), l(4, 1, 4, 2), l(4, 2, 1, 2), l(1, 2, 1, 1)};
    auto loops = extractLoops(stacked);
    ASSERT_EQ(loops.size(), 2u);
    std::sort(loops.begin(), loops.end(), [](const Polygon &a, const Polygon &b) { return a.area() < b.area(); });
    EXPECT_EQ(loops[0].orientation(), 0);
    ASSERT_EQ(loops[0].path.size(), 2u);
    for (const Segment &s : loops[0].path) {
        EXPECT_EQ(s.from.y(), 1);
        EXPECT_EQ(std::min(s.from.x(), s.to.x()), 1);
        EXPECT_EQ(std::max(s.from.x(), s.to.x()), 3);
    }
    EXPECT_EQ(loops[1].path.size(), 8u);
    EXPECT_NEAR(loops[1].signedArea(), 6, 1e-12);
}

TEST(LoopExtraction, ArcCrossedByLines)
{
    const Point2d centre(0, 0);
    const Segment arc(Point2d(2, 0), Point2d(-2, 0), centre, ccw);
    const Segment side(Point2d(1, 1), Point2d(1, 3));
    // The line cuts the arc at (1, sqrt 3), the arc cuts the line there too; the arc
    // pieces keep centre, radius and type.
    const auto pieces = splitAtIntersections({arc, side});
    ASSERT_EQ(pieces.size(), 4u);
    const Point2d crossing(1, std::sqrt(3.0));
    EXPECT_TRUE(near(pieces[0].to, crossing, 1e-9));
    EXPECT_TRUE(near(pieces[1].from, crossing, 1e-9));
    for (int k : {0, 1}) {
        EXPECT_EQ(pieces[k].type, ccw);
        EXPECT_TRUE(near(pieces[k].center, centre, 1e-9));
        EXPECT_NEAR(pieces[k].radius, 2, 1e-9);
    }
    EXPECT_NEAR(pieces[0].length + pieces[1].length, 2 * pi, 1e-9);
    EXPECT_NEAR(pieces[0].length, 2 * pi / 3, 1e-9);
    EXPECT_TRUE(near(pieces[2].to, crossing, 1e-9));
    EXPECT_EQ(pieces[3].type, line);

    // A half disc of radius 2 and the square [-1, 1] x [1, 3], both counter-clockwise:
    // the outline of the two together and the part they share, both counter-clockwise.
    const std::vector<Segment> segments{arc, l(-2, 0, 2, 0), l(-1, 1, 1, 1), side, l(1, 3, -1, 3), l(-1, 3, -1, 1)};
    const double shared = std::sqrt(3.0) + 2 * pi / 3 - 2;
    const double together = 2 * pi + 4 - shared;
    for (int shift = 0; shift < 6; ++shift) {
        SCOPED_TRACE(shift);
        std::vector<Segment> input = segments;
        std::rotate(input.begin(), input.begin() + shift, input.end());
        auto loops = extractLoops(input);
        ASSERT_EQ(loops.size(), 2u);
        std::sort(loops.begin(), loops.end(), [](const Polygon &a, const Polygon &b) { return a.area() < b.area(); });
        // The vertex list holds chord points of the arcs, 0.1 apart at most.
        EXPECT_NEAR(loops[0].signedArea(), shared, 2e-3);
        EXPECT_NEAR(loops[1].signedArea(), together, 5e-3);
        for (std::size_t k : {0u, 1u}) {
            const Polygon &p = loops[k];
            EXPECT_TRUE(passesThrough(p, crossing));
            EXPECT_TRUE(passesThrough(p, Point2d(-1, std::sqrt(3.0))));
            EXPECT_EQ(std::count_if(p.path.begin(), p.path.end(), [](const Segment &s) { return isArc(s); }), k + 1);
        }
    }
}

} // namespace

/*
 * Checks the builders that turn a segment or path into a zigzag and that join two directed points
 * by arcs and lines. Known cases with hand-computed counts, lengths and tips come first; a full
 * circle and a sidestep are then tested by properties only, such as distance from the centre and
 * matching tangents. Two helpers serve these checks: one tests that each segment starts where the
 * one before ends, the other gives the travel direction at a segment's end.
 */
#include "testshapes.hpp"

#include "d2/pathbuilders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace vngeotest;

constexpr double pi = std::numbers::pi;

// For an arc the unit radius at the end point is turned by a quarter, to the left for ccw and to
// the right for the other type. A ccw arc ending at the top of its circle has r = (0, 1) and so
// the direction (-1, 0). An arc's end must not coincide with its centre, as the division by l
// needs a length.
Point2d endDirection(const Segment &s)
{
    if (s.type == line) {
        return vngeo::d2::startDirection(s);
    }
    const double l = vngeo::distance(s.to, s.center);
    const Point2d r((s.to.x() - s.center.x()) / l, (s.to.y() - s.center.y()) / l);
    return s.type == ccw ? Point2d(-r.y(), r.x()) : Point2d(r.y(), -r.x());
}

// Empty and single-segment paths count as continuous, and the gap from the last end back to the
// first start is not looked at.
bool continuous(const std::vector<Segment> &path)
{
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (vngeo::distance(path[i - 1].to, path[i].from) > 1e-9) {
            return false;
        }
    }
    return true;
}

TEST(vngeoPathBuilders, SharpTeethAlternateSides)
{
    bool rightSide = true;
    const Segment base(Point2d(0, 0), Point2d(10, 0));
    // Ten pieces of length 1 give ten teeth of two flanks each, hence 20 segments. The flag is
    // passed on from tooth to tooth, so an even number of teeth leaves it as it was.
    const auto teeth = vngeo::d2::zigzagged(base, rightSide, 1, 0.5, 0);
    ASSERT_EQ(teeth.size(), 20u);
    EXPECT_TRUE(continuous(teeth));
    EXPECT_TRUE(rightSide) << "ten flips";
    EXPECT_TRUE(near(teeth[0].to, Point2d(0.5, -0.5), 1e-12)) << "the first tooth lies right of the travel direction";
    EXPECT_TRUE(near(teeth[2].to, Point2d(1.5, 0.5), 1e-12)) << "the next on the left";
    EXPECT_NEAR(teeth[0].length, std::sqrt(0.5), 1e-12) << "flanks at 45 degrees";
    EXPECT_EQ(teeth.back().to, Point2d(10, 0));
}

TEST(vngeoPathBuilders, TooShortSegmentsStayUnchanged)
{
    bool rightSide = true;
    const Segment shortLine(Point2d(0, 0), Point2d(0.9, 0));
    const auto same = vngeo::d2::zigzagged(shortLine, rightSide, 1, 0.5, 0);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].to, shortLine.to);
    const Segment arc(Point2d(2.5 / pi, 0), Point2d(-2.5 / pi, 0), Point2d(0, 0), ccw); // length 2.5
    EXPECT_EQ(vngeo::d2::zigzagged(arc, rightSide, 1, 0.5, 0).size(), 1u) << "fewer than three pieces";
}

TEST(vngeoPathBuilders, RoundTipsOfHalfAPiece)
{
    bool rightSide = false;
    const auto teeth = vngeo::d2::zigzagged(Segment(Point2d(0, 0), Point2d(3, 0)), rightSide, 1, 2, 10);
    // Three teeth of flank, tip arc and flank. The requested radius 10 is cut to 0.5, half a
    // piece, so the tip is a half circle and the flanks stand upright: 1.5 of flank plus 0.5 of
    // radius make the height 2.
    ASSERT_EQ(teeth.size(), 9u);
    EXPECT_TRUE(continuous(teeth));
    EXPECT_NEAR(teeth[0].length, 1.5, 1e-9);
    EXPECT_EQ(teeth[1].type, cw) << "a left tooth turns clockwise at its tip";
    EXPECT_NEAR(teeth[1].radius, 0.5, 1e-9);
    EXPECT_NEAR(teeth[1].length, pi / 2, 1e-9);
    EXPECT_NEAR(teeth[2].length, 1.5, 1e-9);
    EXPECT_NEAR(teeth[1].center.y(), 1.5, 1e-9) << "the tip centre stands 1.5 above the base";
}

TEST(vngeoPathBuilders, ArcTeethFollowTheArc)
{
    const Path ring = circle(Point2d(0, 0), 10);
    const auto teeth = vngeo::d2::zigzagged(ring, 1, 0.3, 0.1);
    EXPECT_TRUE(continuous(teeth));
    EXPECT_GT(teeth.size(), 100u);
    for (const Segment &s : teeth) {
        const double r = vngeo::distance(s.from, Point2d(0, 0));
        // Starts lie on the ring or up to 0.3 off it on either side; the rest of the 0.35 is
        // slack.
        EXPECT_NEAR(r, 10, 0.35);
    }
}

TEST(vngeoPathBuilders, ArcConnections)
{
    // The ends are 0.3 apart, which the tolerance 0.5 takes for the same point; the next call,
    // with 1e-4, has to bridge them.
    EXPECT_TRUE(vngeo::d2::arcConnection(Point2d(0, 0), Point2d(1, 0), Point2d(0.3, 0), Point2d(1, 0), 16, 0.5).empty());
    const Path straightShort =
        vngeo::d2::arcConnection(Point2d(0, 0), Point2d(1, 0), Point2d(0.3, 0), Point2d(1, 0), 16, 1e-4);
    ASSERT_EQ(straightShort.size(), 1u);
    EXPECT_EQ(straightShort[0].type, line);

    const Path straight =
        vngeo::d2::arcConnection(Point2d(0, 0), Point2d(1, 0), Point2d(10, 0), Point2d(1, 0), 1, 0.001);
    ASSERT_EQ(straight.size(), 1u) << "the arcs of both same-side candidates have no length";
    EXPECT_EQ(straight[0].type, line);
    EXPECT_NEAR(straight[0].length, 10, 1e-9);

    // The ends lie 4 apart with opposite directions, exactly one diameter of radius 2, so a single
    // half circle about (0, 2) joins them.
    const Path uTurn = vngeo::d2::arcConnection(Point2d(0, 0), Point2d(1, 0), Point2d(0, 4), Point2d(-1, 0), 2, 1e-4);
    ASSERT_EQ(uTurn.size(), 1u);
    EXPECT_EQ(uTurn[0].type, ccw);
    EXPECT_NEAR(uTurn[0].radius, 2, 1e-9);
    EXPECT_NEAR(uTurn[0].length, 2 * pi, 1e-9);

    // A sidestep: it leaves along d0, arrives along d1 and is tangent-continuous.
    const Path step = vngeo::d2::arcConnection(Point2d(0, 0), Point2d(1, 0), Point2d(50, 10), Point2d(1, 0), 16, 1e-4);
    ASSERT_GE(step.size(), 2u);
    EXPECT_TRUE(continuous(step));
    EXPECT_TRUE(near(vngeo::d2::startDirection(step.front()), Point2d(1, 0), 1e-9));
    for (std::size_t i = 1; i < step.size(); ++i) {
        EXPECT_TRUE(near(endDirection(step[i - 1]), vngeo::d2::startDirection(step[i]), 1e-9)) << i;
    }
    EXPECT_TRUE(near(endDirection(step.back()), Point2d(1, 0), 1e-9));
    EXPECT_TRUE(near(step.back().to, Point2d(50, 10), 1e-9));
}

} // namespace

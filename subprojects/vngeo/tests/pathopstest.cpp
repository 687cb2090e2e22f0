/*
 * Runs the operations that turn one path into another, such as reversing, joining, merging,
 * splitting, sampling and scaling, on small hand-made contours and checks the segments that come
 * back. Each test is independent and works on literal coordinates, with helpers from the shared
 * shapes header building squares, circles and closed polylines. Exact comparison is used where a
 * coordinate must come through unrounded, a tolerance where arithmetic may round. An ASSERT on a
 * count ends the test at once, so the indexing after it cannot run past the end.
 */
#include "testshapes.hpp"

#include "vngeo/d2/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace vngeotest;
using vngeo::d2::isEqual;

constexpr double pi = std::numbers::pi;

// The modulo pairs the last segment with the first, so a path passes only if it is also closed. An
// empty path returns true, because the loop and its modulo by the size never run.
bool continuousExactly(const Path &path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!(path[i].to == path[(i + 1) % path.size()].from)) {
            return false;
        }
    }
    return true;
}

TEST(vngeoPathOps, ReversedRunsBackwardsWithTheSameCircles)
{
    Path arc{Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw), Segment(Point2d(0, 1), Point2d(0, 3))};
    // Passing a copy leaves arc intact for the comparisons of centre and radius below. The quarter
    // arc comes back second and runs cw, since going backwards on the same circle flips the turn.
    const Path back = vngeo::d2::reversed(Path(arc));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].type, line);
    EXPECT_EQ(back[0].from, Point2d(0, 3));
    EXPECT_EQ(back[1].type, cw);
    EXPECT_EQ(back[1].from, Point2d(0, 1));
    EXPECT_EQ(back[1].to, Point2d(1, 0));
    EXPECT_EQ(back[1].center, arc[0].center);
    EXPECT_EQ(back[1].radius, arc[0].radius);
}

TEST(vngeoPathOps, JoinedMovesStartsOntoThePreviousEnd)
{
    // The second segment starts 0.001 right of the first one's end, the third 0.001 above the
    // second one's. Ends stay where they are and only starts move.
    const Path gap{Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1.001, 0), Point2d(1, 1)),
                   Segment(Point2d(1, 1.001), Point2d(0, 1), Point2d(0.5, 1), ccw)};
    const Path j = vngeo::d2::joined(gap, false);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[1].from, Point2d(1, 0));
    EXPECT_EQ(j[2].from, Point2d(1, 1));
    // The arc's centre moves onto the bisector of its new chord.
    EXPECT_NEAR(vngeo::distance(j[2].from, j[2].center), vngeo::distance(j[2].to, j[2].center), 1e-12);
    EXPECT_FALSE(j.back().to == j.front().from) << "not closed without the flag";

    // With the flag the last end and the first start, (0, 1) and (0, 0) in the input, must
    // coincide too.
    const Path closed = vngeo::d2::joined(gap, true);
    EXPECT_TRUE(continuousExactly(closed));

    // Closing a lone line would put both its ends on one point and leave no length, hence the
    // empty result. Left open, it stays one segment.
    const Path single{Segment(Point2d(0, 0), Point2d(1, 0))};
    EXPECT_TRUE(vngeo::d2::joined(single, true).empty()) << "one line cannot close";
    EXPECT_EQ(vngeo::d2::joined(single, false).size(), 1u);
}

TEST(vngeoPathOps, ReconnectedClosesTheLoopAndDropsZeroPieces)
{
    // Closing the half circle carries its end round to its start, so the length grows from pi to 2
    // pi. An arc with equal ends therefore means a whole turn here, not a zero piece.
    const Path half{Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw)};
    const Path circleLoop = vngeo::d2::reconnected(half);
    ASSERT_EQ(circleLoop.size(), 1u);
    EXPECT_EQ(circleLoop[0].from, Point2d(1, 0));
    EXPECT_EQ(circleLoop[0].to, Point2d(1, 0));
    EXPECT_NEAR(circleLoop[0].length, 2 * pi, 1e-12);

    Path sq = square(0, 0, 1);
    // The zero piece sits at the corner (1, 1) where the second side ends, so dropping it leaves
    // no gap.
    sq.insert(sq.begin() + 2, Segment(Point2d(1, 1), Point2d(1, 1)));
    const Path r = vngeo::d2::reconnected(sq);
    EXPECT_EQ(r.size(), 4u);
    EXPECT_TRUE(continuousExactly(r));
    EXPECT_NEAR(vngeo::d2::length(r), 4, 1e-12);

    // Both pieces vanish, and no line is made up to link the two places.
    const Path dots{Segment(Point2d(0, 0), Point2d(0, 0)), Segment(Point2d(5, 5), Point2d(5, 5))};
    EXPECT_TRUE(vngeo::d2::reconnected(dots).empty());
}

TEST(vngeoPathOps, MergeSegmentsAcrossTheSeam)
{
    // A square starting at the middle of its bottom side.
    const Path p{Segment(Point2d(0.5, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(1, 1)),
                 Segment(Point2d(1, 1), Point2d(0, 1)), Segment(Point2d(0, 1), Point2d(0, 0)),
                 Segment(Point2d(0, 0), Point2d(0.5, 0))};
    // The first and last segments are halves of one side that meet at (0.5, 0), so five segments
    // become four only if merging also looks across the wrap.
    const Path m = vngeo::d2::mergeSegments(p, 1e-4);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.front().from, Point2d(0, 0)) << "starts where the old last segment started";
    EXPECT_EQ(m.front().to, Point2d(1, 0));

    // Two quarter turns about one centre become a single arc of length pi. The line leaves (-1, 0)
    // along the arc's tangent, yet stays a segment of its own.
    const Path arcs{Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw),
                    Segment(Point2d(0, 1), Point2d(-1, 0), Point2d(0, 0), ccw),
                    Segment(Point2d(-1, 0), Point2d(-1, -1))};
    const Path ma = vngeo::d2::mergeSegments(arcs, 1e-4);
    ASSERT_EQ(ma.size(), 2u);
    EXPECT_NEAR(ma[0].length, pi, 1e-12);
}

TEST(vngeoPathOps, TrimEndOverlapCutsTheRunBack)
{
    const Path p = polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 5), Point2d(-5, 5), Point2d(-5, 0)});
    // The closing line is taken off and replaced by one that runs on to (2, 0), two units over the
    // first side. Trimming must pull that end back to (0, 0).
    Path open(p.begin(), p.end() - 1);
    open.emplace_back(Point2d(-5, 0), Point2d(2, 0));
    const Path trimmed = vngeo::d2::trimEndOverlap(open, 0.01);
    ASSERT_EQ(trimmed.size(), 5u);
    EXPECT_TRUE(near(trimmed.back().from, Point2d(-5, 0)));
    EXPECT_TRUE(near(trimmed.back().to, Point2d(0, 0)));

    Path rectangle = polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 5), Point2d(0, 5)});
    rectangle.emplace_back(Point2d(0, 0), Point2d(3, 0));
    const Path dropped = vngeo::d2::trimEndOverlap(rectangle, 0.01);
    EXPECT_EQ(dropped.size(), 4u) << "the last line lay wholly on the first";
    EXPECT_EQ(dropped.back().to, Point2d(0, 0));
}

TEST(vngeoPathOps, SplitAtAPoint)
{
    const Path p = polyline({Point2d(0, 0), Point2d(4, 0), Point2d(4, 4)});
    // The point cuts the first side in two, so three segments give one before and three after.
    const auto [before, after] = vngeo::d2::split(p, Point2d(2, 0), 1e-4);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].to, Point2d(2, 0));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].from, Point2d(2, 0));

    // The point is 1e-5 from the corner, inside the tolerance of 1e-4, so no sliver is cut off and
    // the counts add up to the three sides.
    const auto [b2, a2] = vngeo::d2::split(p, Point2d(4, 0.00001), 1e-4);
    EXPECT_EQ(b2.size(), 1u) << "near the first segment's end: it stays before";
    EXPECT_EQ(a2.size(), 2u);
    EXPECT_EQ(a2[0].from, Point2d(4, 0)) << "the rest follows whole";

    // A point that is on no side leaves the whole path in the first part.
    const auto [all, none] = vngeo::d2::split(p, Point2d(9, 9), 1e-4);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_TRUE(none.empty());
}

TEST(vngeoPathOps, SubPathWrapsOverTheStart)
{
    const Path p = square(0, 0, 2);
    // The points are the middles of the sides in path order, and subPath takes indices into this
    // list. From 0 to 2 it covers 1 + 2 + 1 = 4 of the perimeter of 8.
    const std::vector<Point2d> points{Point2d(1, 0), Point2d(2, 1), Point2d(1, 2), Point2d(0, 1)};
    const Path forward = vngeo::d2::subPath(p, points, 0, 2);
    EXPECT_NEAR(vngeo::d2::length(forward), 4, 1e-12);
    EXPECT_EQ(forward.front().from, Point2d(1, 0));
    EXPECT_EQ(forward.back().to, Point2d(1, 2));
    // Index 3 lies behind index 1, so the run goes down to (0, 0), over the path's start and on to
    // (2, 1).
    const Path wrapped = vngeo::d2::subPath(p, points, 3, 1);
    EXPECT_NEAR(vngeo::d2::length(wrapped), 4, 1e-12);
    EXPECT_EQ(wrapped.front().from, Point2d(0, 1));
    EXPECT_EQ(wrapped.back().to, Point2d(2, 1));
    // Equal indices mean the full contour, not an empty one, and it comes back uncut: a cut in the
    // middle of a side would give five segments.
    EXPECT_EQ(vngeo::d2::subPath(p, points, 1, 1).size(), 4u) << "the whole path";
}

TEST(vngeoPathOps, DiscretizeTakesLineStartsAndEveryStepthArcSample)
{
    EXPECT_EQ(vngeo::d2::discretize(square(0, 0, 1), 1), (std::vector<Point2d>{Point2d(0, 0), Point2d(1, 0),
                                                                                Point2d(1, 1), Point2d(0, 1)}));
    const Path half{Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw)}; // 32 samples
    // Indices stay below the sample count less the step: 32 - 1 = 31 gives 0 to 30. For a step of
    // 40 that limit is negative, yet the first sample is still taken.
    EXPECT_EQ(vngeo::d2::discretize(half, 1).size(), 31u) << "the last step samples are never taken";
    EXPECT_EQ(vngeo::d2::discretize(half, 10).size(), 3u) << "samples 0, 10 and 20 below 22";
    EXPECT_EQ(vngeo::d2::discretize(half, 40).size(), 1u) << "only the first sample";
}

TEST(vngeoPathOps, ScaledPaths)
{
    // Unequal factors turn a circle into an ellipse, which an arc segment cannot hold, so lines
    // replace it.
    const auto stretched = vngeo::d2::scaled(circle(Point2d(0, 0), 1), 2, 1);
    ASSERT_TRUE(stretched);
    for (const Segment &s : *stretched) {
        EXPECT_EQ(s.type, line);
    }
    EXPECT_FALSE(stretched->back().to == Point2d(2, 0)) << "ends one sample short of the start";

    // Factors of equal size keep the circle, with radius 2, and the single negative sign mirrors
    // it, which reverses its turn.
    const auto mirrored = vngeo::d2::scaled(circle(Point2d(0, 0), 1), 2, -2);
    ASSERT_TRUE(mirrored);
    ASSERT_EQ(mirrored->size(), 1u);
    EXPECT_EQ(mirrored->front().type, cw);
    EXPECT_NEAR(mirrored->front().radius, 2, 1e-12);

    // Sides of length 1 shrink to 1e-5 and nothing is left, which gives no result at all. An empty
    // input is different: it gives a result that holds an empty path.
    EXPECT_FALSE(vngeo::d2::scaled(square(0, 0, 1), 1e-5, 1e-5)) << "every side collapses";
    const auto empty = vngeo::d2::scaled(Path{}, 2, 2);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(vngeoPathOps, SegmentWiseTransformsKeepTheCount)
{
    const Path p{Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw), Segment(Point2d(0, 1), Point2d(1, 0))};
    const Path moved = vngeo::d2::translated(p, 1, 2);
    const Path turned = vngeo::d2::rotated(p, pi);
    vngeo::CoordinateSystem<double, 2> mirror;
    // This matrix negates x and has determinant -1, so (1, 0) goes to (-1, 0) and the ccw arc must
    // become cw.
    mirror.unitaryMatrix.entries = {-1, 0, 0, 1};
    const Path mirrored = vngeo::d2::transformed(p, mirror);
    ASSERT_EQ(moved.size(), 2u);
    ASSERT_EQ(turned.size(), 2u);
    ASSERT_EQ(mirrored.size(), 2u);
    EXPECT_TRUE(near(moved[0].center, Point2d(1, 2), 1e-12));
    EXPECT_TRUE(near(turned[1].to, Point2d(-1, 0), 1e-12));
    EXPECT_EQ(mirrored[0].type, cw);
    EXPECT_TRUE(near(mirrored[0].from, Point2d(-1, 0), 1e-12));
}

} // namespace

/*
 * Pins down how a polygon's contour is numbered by samples and what can be asked by sample index:
 * nearest sample, index distance, sub-path, smoothness, direction and clearance. Sides of length
 * 1, 4 and 10 carry 11, 41 and 101 samples, so the expected indexes can be worked out by hand.
 * Numbering wraps past the last sample, and where a pair of equal indexes stands for a stretch it
 * means the whole contour. Several tests share one const square.
 */
#include "testshapes.hpp"

#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

namespace {

using namespace vngeotest;
using vngeo::d1::IntervalIndex;

constexpr double pi = std::numbers::pi;

IntervalIndex at(unsigned i)
{
    return IntervalIndex(i);
}

// Side 10: 101 samples per side; sample 101 is the corner (10, 0).
const Polygon &bigSquare()
{
    static const Polygon p(square(0, 0, 10));
    return p;
}

TEST(vngeoPolygonSamples, NearestSampleAndIndexDistance)
{
    const Polygon &p = bigSquare();
    const auto n = static_cast<unsigned>(p.samplePoints().first.size());
    // The indexes used below presume this count, so the test stops here if it differs.
    ASSERT_EQ(n, 404u);
    EXPECT_EQ(p.nearestSampleIndex(10.02, -0.3), at(101));
    EXPECT_EQ(p.indexDistance(at(0), at(n - 1)), 1u);
    EXPECT_EQ(p.indexDistance(at(7), at(7)), 0u);
    // Going forward takes 290 steps, going back through sample 0 takes 404 - 290 = 114.
    EXPECT_EQ(p.indexDistance(at(10), at(300)), 114u) << "the shorter way round";
    EXPECT_EQ(Polygon().nearestSampleIndex(1, 1), at(0));

    const auto ranges = p.nearestSampleRanges(0, 0);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, at(0));
    EXPECT_EQ(ranges[0].second, at(1));
}

TEST(vngeoPolygonSamples, SubPaths)
{
    const Polygon &p = bigSquare();
    // Equal start and end mean one full turn, not an empty path.
    const Path &loop = p.subPath(at(50), at(50));
    EXPECT_NEAR(vngeo::d2::length(loop), 40, 1e-9) << "once around";
    // Samples are 10 / 101 apart, so sample 50 lies at 500 / 101 = 50 / 10.1, about 4.95.
    EXPECT_TRUE(near(loop.front().from, Point2d(50.0 / 10.1, 0)));
    EXPECT_TRUE(near(loop.back().to, loop.front().from));

    // Ending at the first sample of a side: the whole previous side, no zero piece.
    const Path &toCorner = p.subPath(at(50), at(101));
    ASSERT_EQ(toCorner.size(), 1u);
    EXPECT_EQ(toCorner.back().to, Point2d(10, 0));
    // Sample 350 is on the fourth side (303 to 403) and sample 20 on the first, so the path passes
    // the start of the numbering in two pieces. It spans 54 + 20 = 74 steps, about 7.33.
    const Path &wrapped = p.subPath(at(350), at(20));
    EXPECT_EQ(wrapped.size(), 2u);
    EXPECT_NEAR(vngeo::d2::length(wrapped), (404 - 350 + 20) * 10.0 / 101, 1e-9);

    // The addresses are compared: a repeated request must return the stored path, not an equal new
    // one.
    EXPECT_EQ(&p.subPath(at(3), at(7)), &p.subPath(at(3), at(7))) << "stored once";
    EXPECT_TRUE(p.subPath(at(3), at(9999)).empty()) << "an index the polygon does not have";

    const Polygon round(circle(Point2d(0, 0), 1));
    const Path &full = round.subPath(at(10), at(10));
    ASSERT_EQ(full.size(), 1u);
    EXPECT_NEAR(full.front().length, 2 * pi, 1e-9);
    // Start and end coincide, as they would for an empty arc; the length of 2 pi is what tells the
    // full circle apart.
    EXPECT_EQ(full.front().from, full.front().to);
}

struct SmoothRow
{
    const char *name;
    friend void PrintTo(const SmoothRow &row, std::ostream *os) { *os << row.name; }
    Path path;
    unsigned sample;
    bool smooth;
    // One over the radius on an arc, so 0.2 for radius 5, and 0 on a line.
    double curvature;
};

class Smoothness : public testing::TestWithParam<SmoothRow>
{
};

TEST_P(Smoothness, AtASample)
{
    const SmoothRow &row = GetParam();
    const Polygon p{Path(row.path)};
    EXPECT_EQ(p.isSmoothAt(at(row.sample)), row.smooth);
    EXPECT_NEAR(p.curvatureAt(at(row.sample)), row.curvature, 1e-9);
}

// The value expected at a sharp corner. It has to be returned exactly, since the tolerance of 1e-9
// means nothing at this size.
constexpr double noCurvature = std::numeric_limits<double>::max();

// In the last row the first line is 4 long and holds samples 0 to 40, so sample 41 is the join at
// (0, -2). The directions agree there, which makes it smooth, and the arc's 1 / 2 is expected, not
// the line's 0.
INSTANTIATE_TEST_SUITE_P(
    vngeo, Smoothness,
    testing::Values(SmoothRow{"squareCorner", square(0, 0, 10), 101, false, noCurvature},
                    SmoothRow{"middleOfASide", square(0, 0, 10), 150, true, 0},
                    SmoothRow{"insideAnArc", circle(Point2d(0, 0), 5), 40, true, 0.2},
                    // A line running tangentially into a half circle of radius 2.
                    SmoothRow{"lineIntoArc",
                              Path{Segment(Point2d(-4, -2), Point2d(0, -2)),
                                   Segment(Point2d(0, -2), Point2d(0, 2), Point2d(0, 0), ccw),
                                   Segment(Point2d(0, 2), Point2d(-4, 2)), Segment(Point2d(-4, 2), Point2d(-4, -2))},
                              41, true, 0.5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPolygonSamples, DirectionsAndCorners)
{
    const Polygon &p = bigSquare();
    EXPECT_TRUE(near(p.incomingDirection(at(101)), Point2d(1, 0)));
    EXPECT_TRUE(near(p.outgoingDirection(at(101)), Point2d(0, 1)));
    EXPECT_EQ(p.incomingSegment(at(101)).to, Point2d(10, 0));
    EXPECT_EQ(p.outgoingSegment(at(101)).from, Point2d(10, 0));
    EXPECT_TRUE(p.isConvexAt(at(101)));
    EXPECT_FALSE(p.isConcaveAt(at(101)));
    const Polygon clockwise(vngeo::d2::reversed(square(0, 0, 10)));
    // Reversing renumbers the samples, so the corner is looked up by position instead of reusing
    // 101.
    const auto corner = clockwise.nearestSampleIndex(10, 0);
    EXPECT_TRUE(clockwise.isConvexAt(corner)) << "convex whichever way it runs";
    EXPECT_FALSE(p.isConvexAt(at(150))) << "a straight run is neither";
    EXPECT_FALSE(p.isConcaveAt(at(150)));

    // At (5, 5) the contour turns from (-1, 1) to (1, 1), a right turn in a counter-clockwise
    // contour, so the corner points into the shape.
    const Polygon notch(polyline({Point2d(0, 0), Point2d(10, 0), Point2d(5, 5), Point2d(10, 10), Point2d(0, 10)}));
    const auto inner = notch.nearestSampleIndex(5, 5);
    EXPECT_TRUE(notch.isConcaveAt(inner));
    EXPECT_FALSE(notch.isConvexAt(inner));
}

TEST(vngeoPolygonSamples, ClearanceRanges)
{
    // A range with equal ends stands for the whole contour, as in subPath.
    const vngeo::d1::IndexRanges whole{{at(0), at(0)}};
    EXPECT_EQ(Polygon(circle(Point2d(0, 0), 3)).clearanceRanges(1, 1), whole) << "one segment";
    EXPECT_EQ(bigSquare().clearanceRanges(1, 0.01), whole) << "nothing comes that close";

    // Near each corner, samples on both sides lie closer than 1 yet 10 or more samples
    // apart: they are marked, and one stretch is left along the middle of each side.
    const auto ranges = bigSquare().clearanceRanges(1, 1);
    ASSERT_EQ(ranges.size(), 4u);
    for (const auto &range : ranges) {
        const Point2d a = bigSquare().samplePoints().first[range.first];
        const Point2d b = bigSquare().samplePoints().first[range.second];
        const bool sameSide = std::abs(a.x() - b.x()) < 1e-9 || std::abs(a.y() - b.y()) < 1e-9;
        EXPECT_TRUE(sameSide) << "(" << a.x() << ", " << a.y() << ") to (" << b.x() << ", " << b.y() << ")";
        // Samples up to nearly 1 from a corner can lie within 1 of the neighbouring side, so
        // roughly 8 of the 10 are left. The limits stay loose enough not to depend on the exact
        // sample.
        EXPECT_GT(vngeo::distance(a, b), 5);
        EXPECT_LT(vngeo::distance(a, b), 10);
    }
}

TEST(vngeoPolygonSamples, BoundingBoxRejection)
{
    const Polygon &p = bigSquare();
    EXPECT_TRUE(vngeo::d2::isOutsideBoundingBox(p, Point2d(10, 5), 0)) << "on the edge with margin 0";
    EXPECT_FALSE(vngeo::d2::isOutsideBoundingBox(p, Point2d(10, 5), 1e-4));
    EXPECT_TRUE(vngeo::d2::isOutsideBoundingBox(p, Point2d(11, 5), 0.5));
    // Both ends lie beyond 10 + 0.5 in x, so the whole segment can be ruled out; in the next check
    // one end lies on the other side of the box.
    EXPECT_TRUE(vngeo::d2::isOutsideBoundingBox(Segment(Point2d(11, 0), Point2d(12, 20)), p, 0.5));
    EXPECT_FALSE(vngeo::d2::isOutsideBoundingBox(Segment(Point2d(11, 0), Point2d(-5, 20)), p, 0.5));
    // The arc lies far from the box, but its circle reaches into it.
    const Segment farArc(Point2d(30, 5), Point2d(30, 5.1), Point2d(20, 5), ccw);
    EXPECT_FALSE(vngeo::d2::isOutsideBoundingBox(farArc, p, 0.5));
}

TEST(vngeoPolygonSamples, SamplePointListAddsTheEndOfAnOpenPath)
{
    EXPECT_TRUE(vngeo::d2::samplePointList(Path{}).empty());
    const Path open{Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(1, 1))};
    const auto list = vngeo::d2::samplePointList(open);
    // Each side of length 1 gives 11 samples from its start up to, but not including, its end: 22,
    // plus the final point. On a closed path that end is already the first sample.
    ASSERT_EQ(list.size(), 23u);
    EXPECT_EQ(list.back(), Point2d(1, 1));
    EXPECT_EQ(vngeo::d2::samplePointList(square(0, 0, 1)).size(), 44u) << "closed: no extra point";
}

} // namespace

#include "testshapes.hpp"

#include <d2/pointclustering.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::compareOutgoingDirections;

struct ClusterRow
{
    const char *name;
    friend void PrintTo(const ClusterRow &row, std::ostream *os) { *os << row.name; }
    std::vector<Point2d> points;
    double distance;
    std::vector<Point2d> expected;
};

class Clustering : public testing::TestWithParam<ClusterRow>
{
};

TEST_P(Clustering, SnapsEveryPointToItsClusterMean)
{
    const ClusterRow &row = GetParam();
    const auto result = vngeo::d2::clusterPoints(row.points, row.distance);
    ASSERT_EQ(result.size(), row.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_TRUE(near(result[i], row.expected[i], 1e-15)) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    vngeo, Clustering,
    testing::Values(
        ClusterRow{"empty", {}, 0.001, {}},
        ClusterRow{"twoNearOneFar", {Point2d(0, 0), Point2d(0.0005, 0), Point2d(5, 5)}, 0.001,
                   {Point2d(0.00025, 0), Point2d(0.00025, 0), Point2d(5, 5)}},
        // Too far for the first cluster's members, but the boxes overlap: merged.
        ClusterRow{"boxesOverlap", {Point2d(0, 0), Point2d(0.0015, 0)}, 0.001,
                   {Point2d(0.00075, 0), Point2d(0.00075, 0)}},
        // The first cluster takes the third once, then is not compared with the second again.
        ClusterRow{"onePassMerge", {Point2d(0, 0), Point2d(0.003, 0), Point2d(0.0015, 0)}, 0.001,
                   {Point2d(0.00075, 0), Point2d(0.003, 0), Point2d(0.00075, 0)}},
        ClusterRow{"apartStayApart", {Point2d(0, 0), Point2d(1, 0), Point2d(0, 1)}, 0.001,
                   {Point2d(0, 0), Point2d(1, 0), Point2d(0, 1)}}),
    [](const auto &info) { return std::string(info.param.name); });

struct DirectionRow
{
    const char *name;
    friend void PrintTo(const DirectionRow &row, std::ostream *os) { *os << row.name; }
    Segment reference;
    Segment a, b;
    bool aFirst, bFirst;
};

class OutgoingOrder : public testing::TestWithParam<DirectionRow>
{
};

TEST_P(OutgoingOrder, TurnsClockwiseFromTheReference)
{
    const DirectionRow &row = GetParam();
    const compareOutgoingDirections compare{row.reference, 1e-4};
    EXPECT_EQ(compare(row.a, row.b), row.aFirst);
    EXPECT_EQ(compare(row.b, row.a), row.bFirst);
}

const Segment alongX(Point2d(0, 0), Point2d(1, 0));
const Segment down(Point2d(0, 0), Point2d(0, -1));
const Segment up(Point2d(0, 0), Point2d(0, 1));
const Segment back(Point2d(0, 0), Point2d(-1, 0));

INSTANTIATE_TEST_SUITE_P(
    vngeo, OutgoingOrder,
    testing::Values(
        DirectionRow{"clockwiseSideFirst", alongX, down, up, true, false},
        DirectionRow{"alongTheReferenceFirst", alongX, Segment(Point2d(0, 0), Point2d(2, 0)), down, true, false},
        DirectionRow{"backAfterTheRightSide", alongX, back, down, false, true},
        DirectionRow{"backBeforeTheLeftSide", alongX, back, up, true, false},
        DirectionRow{"sameDirectionNeitherFirst", alongX, up, Segment(Point2d(0, 0), Point2d(0, 3)), false, false},
        // Same tangent as the line: the arc bends towards -x, which a clockwise turn from
        // r reaches before straight up.
        DirectionRow{"arcBeforeLineWithTheSameTangent", alongX,
                     Segment(Point2d(0, 0), Point2d(-1, 1), Point2d(-1, 0), ccw), up, true, false},
        // A segment that ends at the junction is compared reversed.
        DirectionRow{"endingSegmentIsReversed", alongX, Segment(Point2d(0, -1), Point2d(0, 0)), up, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPointClustering, PathsAreComparedByTheirTouchingSegment)
{
    const compareOutgoingDirections compare{alongX, 1e-4};
    const Path leavingDown{down, Segment(Point2d(0, -1), Point2d(3, -1))};
    const Path arrivingFromAbove{Segment(Point2d(3, 1), Point2d(0, 1)), Segment(Point2d(0, 1), Point2d(0, 0))};
    EXPECT_TRUE(compare(leavingDown, arrivingFromAbove));
    EXPECT_FALSE(compare(arrivingFromAbove, leavingDown));
    const Path elsewhere{Segment(Point2d(5, 5), Point2d(6, 6))};
    EXPECT_FALSE(compare(leavingDown, elsewhere)) << "a path that does not touch the junction exactly";
    EXPECT_FALSE(compare(elsewhere, leavingDown));
}

TEST(vngeoPointClustering, PrecedesClockwiseForSharedTangents)
{
    const Segment smallLeftTurn(Point2d(0, 0), Point2d(1, 1), Point2d(0, 1), ccw);
    const Segment largeLeftTurn(Point2d(0, 0), Point2d(2, 2), Point2d(0, 2), ccw);
    EXPECT_TRUE(vngeo::d2::precedesClockwise(smallLeftTurn, largeLeftTurn)) << "the wider arc lies clockwise";
    EXPECT_FALSE(vngeo::d2::precedesClockwise(largeLeftTurn, smallLeftTurn));
    const Segment rightTurn(Point2d(0, 0), Point2d(1, -1), Point2d(0, -1), cw);
    EXPECT_TRUE(vngeo::d2::precedesClockwise(smallLeftTurn, rightTurn));
    EXPECT_TRUE(vngeo::d2::precedesClockwise(alongX, rightTurn)) << "a line against the chord of the arc";
    EXPECT_FALSE(vngeo::d2::precedesClockwise(alongX, smallLeftTurn));
}

} // namespace

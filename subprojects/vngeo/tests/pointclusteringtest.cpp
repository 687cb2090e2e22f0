/*
 * Checks two helpers for joining segments at common points: one that moves points lying close
 * together onto their mean, and a comparator that orders segments leaving a junction clockwise
 * from a reference. Clustering is tested on small hand-made rows and then on random clouds, where
 * a plain implementation in this test supplies the expected coordinates. The comparator is called
 * with its arguments both ways round, so that ties show as two false answers.
 */
#include "testshapes.hpp"

#include "d2/pointclustering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::compareOutgoingDirections;

// The expected list has one entry for each input point, in input order, so members of a cluster
// repeat the same mean.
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

// The former clustering, each point compared with every cluster and each cluster with
// every later one.
std::vector<Point2d> everyClusterClustering(const std::vector<Point2d> &points, double d)
{
    // The box surrounds all members, widened by the distance d on each side. It serves as a quick
    // test for points and as the merging rule between clusters.
    struct Cluster
    {
        std::vector<std::size_t> members;
        double minX, minY, maxX, maxY;
        // A negative d puts the minimum above the maximum, which makes the box improper and keeps
        // each point alone. Written with negated comparisons, a box with NaN bounds still counts
        // as proper.
        bool proper() const { return !(minX > maxX) && !(minY > maxY); }
        bool holds(Point2d p) const { return minX <= p.x() && p.x() <= maxX && minY <= p.y() && p.y() <= maxY; }
        bool overlaps(const Cluster &o) const
        {
            // With a NaN involved, std::max and std::min return their first argument, so the
            // argument order is part of the result. A finite box can overlap one whose x bounds
            // are NaN, while the same question asked the other way round says no.
            return std::max(minX, o.minX) <= std::min(maxX, o.maxX) && std::max(minY, o.minY) <= std::min(maxY, o.maxY);
        }
    };
    std::vector<Cluster> clusters;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point2d p = points[i];
        Cluster *taker = nullptr;
        // Clusters are tried in order of creation and the first match wins, even if a later one is
        // nearer.
        for (Cluster &c : clusters) {
            if (c.proper() && c.holds(p)) {
                for (const std::size_t m : c.members) {
                    const double dx = points[m].x() - p.x();
                    const double dy = points[m].y() - p.y();
                    // The comparison is strict: at d = 0 even a repeated point starts its own
                    // cluster here. The merging pass joins the two afterwards, since their boxes
                    // coincide.
                    if (dx * dx + dy * dy < d * d) {
                        taker = &c;
                        break;
                    }
                }
            }
            if (taker) {
                break;
            }
        }
        if (taker) {
            // The pointer into clusters is still valid, because the vector grows only in the other
            // branch.
            taker->members.push_back(i);
            taker->minX = std::min(taker->minX, p.x() - d);
            taker->minY = std::min(taker->minY, p.y() - d);
            taker->maxX = std::max(taker->maxX, p.x() + d);
            taker->maxY = std::max(taker->maxY, p.y() + d);
        } else {
            clusters.push_back(Cluster{{i}, p.x() - d, p.y() - d, p.x() + d, p.y() + d});
        }
    }
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        // Only later clusters are compared, once each. A box that grows affects those still to
        // come, not those already passed.
        std::size_t m = k + 1;
        while (m < clusters.size()) {
            Cluster &a = clusters[k];
            const Cluster &b = clusters[m];
            if (a.proper() && b.proper() && a.overlaps(b)) {
                a.members.insert(a.members.end(), b.members.begin(), b.members.end());
                a.minX = std::min(a.minX, b.minX);
                a.minY = std::min(a.minY, b.minY);
                a.maxX = std::max(a.maxX, b.maxX);
                a.maxY = std::max(a.maxY, b.maxY);
                // Erasing moves the next cluster into position m, so m must not advance. The
                // reference b no longer names the merged cluster after this and is fetched anew in
                // the next turn.
                clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(m));
            } else {
                ++m;
            }
        }
    }
    // Each index belongs to exactly one cluster, so all entries of this copy are overwritten
    // below.
    std::vector<Point2d> result = points;
    for (const Cluster &c : clusters) {
        double sx = 0;
        double sy = 0;
        for (const std::size_t m : c.members) {
            sx += points[m].x();
            sy += points[m].y();
        }
        // Multiplying by the reciprocal can round differently from dividing, and so can summing in
        // another order. The random test compares coordinates with ==, so both must match the
        // tested function.
        const double f = 1.0 / static_cast<double>(c.members.size());
        for (const std::size_t m : c.members) {
            result[m] = Point2d(sx * f, sy * f);
        }
    }
    return result;
}

// Seeded clouds of ends as drawings give them: close pairs and chains that reach from
// cluster to cluster, far points, repeated points, cell edges, a NaN and infinities, and
// distances of zero, below zero and infinite; every coordinate must be the former one.
TEST(Clustering, SameAsComparingEveryCluster)
{
    std::mt19937 random(56);
    std::uniform_real_distribution<double> unit(0, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 60; ++round) {
        const double d = round == 0 ? 0.0 : round == 1 ? -0.001 : round == 2 ? inf : 0.001;
        std::vector<Point2d> points;
        const int count = 1 + static_cast<int>(random() % 400);
        // The small spread crowds the points into chains, the middle one loosens them. Near 1e17
        // neighbouring doubles are 16 apart, so adding 0.001 is lost and a box shrinks to its
        // point.
        const double spread = round % 3 == 0 ? 0.01 : round % 3 == 1 ? 1.0 : 1e17;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t kind = random() % 10;
            // The check for an empty list matters for the kinds below that pick an earlier point:
            // they take a remainder by the size, which must not be zero.
            if (kind < 4 || points.empty()) {
                points.emplace_back(spread * unit(random), spread * unit(random));
            } else if (kind < 7) {
                const Point2d &q = points[random() % points.size()];
                // Each coordinate shifts by at most 0.0009, so the distance can reach about
                // 0.00127 and falls on either side of 0.001. Both values are computed before
                // emplace_back can move the storage q refers to.
                points.emplace_back(q.x() + 0.0018 * (unit(random) - 0.5), q.y() + 0.0018 * (unit(random) - 0.5));
            } else if (kind < 8) {
                points.push_back(points[random() % points.size()]);
            } else if (kind < 9) {
                // Multiples of 0.001 equal the usual distance, so these points land on or next to
                // the edges of each other's boxes.
                points.emplace_back(0.001 * static_cast<int>(random() % 20), 0.001 * static_cast<int>(random() % 3));
            } else {
                const double odd[] = {nan, inf, -inf, 1e300};
                points.emplace_back(odd[random() % 4], unit(random));
            }
        }
        const auto got = vngeo::d2::clusterPoints(points, d);
        const auto expected = everyClusterClustering(points, d);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // NaN never equals itself, so two NaNs are accepted explicitly. Anything else must be
            // equal without a tolerance.
            const bool same = (got[i].x() == expected[i].x() || (std::isnan(got[i].x()) && std::isnan(expected[i].x()))) &&
                              (got[i].y() == expected[i].y() || (std::isnan(got[i].y()) && std::isnan(expected[i].y())));
            EXPECT_TRUE(same) << "round " << round << " point " << i;
        }
    }
}

// The two flags are the expected answers for (a, b) and (b, a). Both false means neither goes
// first; both true would break the strict ordering that sorting needs.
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

// The four lines leave the origin along the axes. Clockwise from alongX they come as down at 90
// degrees, back at 180 and up at 270.
const Segment alongX(Point2d(0, 0), Point2d(1, 0));
const Segment down(Point2d(0, 0), Point2d(0, -1));
const Segment up(Point2d(0, 0), Point2d(0, 1));
const Segment back(Point2d(0, 0), Point2d(-1, 0));

// A segment along the reference has turned by 0 degrees and so comes first. The one from (0, -1)
// to the origin points up as written but leaves the junction downwards, so it counts as 90 degrees
// and goes before up.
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
    // This path touches the origin with its first segment, the next one with its last. The second
    // is seen as leaving upwards, so the first comes before it.
    const Path leavingDown{down, Segment(Point2d(0, -1), Point2d(3, -1))};
    const Path arrivingFromAbove{Segment(Point2d(3, 1), Point2d(0, 1)), Segment(Point2d(0, 1), Point2d(0, 0))};
    EXPECT_TRUE(compare(leavingDown, arrivingFromAbove));
    EXPECT_FALSE(compare(arrivingFromAbove, leavingDown));
    // No end of this path is at the origin, so it has no direction to compare and both orders give
    // false.
    const Path elsewhere{Segment(Point2d(5, 5), Point2d(6, 6))};
    EXPECT_FALSE(compare(leavingDown, elsewhere)) << "a path that does not touch the junction exactly";
    EXPECT_FALSE(compare(elsewhere, leavingDown));
}

TEST(vngeoPointClustering, PrecedesClockwiseForSharedTangents)
{
    // All segments in this test leave the origin along +x, so only their bending tells them apart.
    // True means that the second argument lies clockwise of the first. At x = 1 the arc of radius
    // 1 has climbed to y = 1, the arc of radius 2 only to 2 - sqrt 3, about 0.27.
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

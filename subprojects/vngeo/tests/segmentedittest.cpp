/*
 * Exercises the operations that make new segments from given ones: splitting, merging, rotating,
 * moving, mapping through a matrix and scaling. Lines and arcs are built from ends, centre and
 * turning sense, passed through one operation, and checked by their ends and by derived values
 * such as radius, length or sweep. Merging is driven by a table of pairs, where canMerge() has to
 * agree with the row before merged() is called. Scaling can fail, so its result is tested for
 * presence before it is read.
 */
#include "testshapes.hpp"

#include "vngeo/d2/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>

namespace {

using namespace vngeotest;
using vngeo::d2::canMerge;
using vngeo::d2::merged;
using vngeo::d2::sweepAngle;

constexpr double pi = std::numbers::pi;
// (h, h) is the point at 45 degrees on the unit circle. The constant stands above the merge table,
// which uses it, so it is initialised first.
const double h = std::sqrt(0.5);

TEST(vngeoSegmentEdit, SplitKeepsTheCircleAndTheLength)
{
    const auto [a, b] = vngeo::d2::split(Segment(Point2d(0, 0), Point2d(2, 0)), Point2d(1, 0));
    EXPECT_EQ(a.to, Point2d(1, 0));
    EXPECT_EQ(b.from, Point2d(1, 0));
    EXPECT_DOUBLE_EQ(a.length, 1);
    EXPECT_DOUBLE_EQ(b.length, 1);

    const Segment half(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw);
    const auto [first, second] = vngeo::d2::split(half, Point2d(0, 1));
    // Each half of the half circle must be a quarter, pi / 2 long, on the same centre, so the two
    // lengths still add up to pi.
    for (const Segment &piece : {first, second}) {
        EXPECT_EQ(piece.type, ccw);
        EXPECT_TRUE(near(piece.center, Point2d(0, 0), 1e-12));
        EXPECT_NEAR(piece.radius, 1, 1e-12);
        EXPECT_NEAR(piece.length, pi / 2, 1e-12);
    }
}

struct MergeRow
{
    const char *name;
    // GoogleTest finds this by argument lookup and prints the row's name instead of its bytes.
    friend void PrintTo(const MergeRow &row, std::ostream *os) { *os << row.name; }
    Segment a, b;
    double tolerance;
    std::optional<Segment> merged; // absent when the pair cannot merge
};

class Merge : public testing::TestWithParam<MergeRow>
{
};

// Asserts canMerge() first, because merged() is called only for pairs that it accepts and the
// expected segment exists only in those rows.
TEST_P(Merge, MergesOnlyContinuations)
{
    const MergeRow &row = GetParam();
    ASSERT_EQ(canMerge(row.a, row.b, row.tolerance), row.merged.has_value());
    if (!row.merged) {
        return;
    }
    const Segment m = merged(row.a, row.b);
    EXPECT_TRUE(vngeo::d2::isEqual(m, *row.merged, 1e-9));
    EXPECT_NEAR(m.radius, row.merged->radius, 1e-9);
    // The length tells a closed circle, 2 * pi long, from a segment whose equal ends would suggest
    // no length at all.
    EXPECT_NEAR(m.length, row.merged->length, 1e-9);
}

// Most rejected rows break one condition. In "differentRadii" the second arc has radius 1.5 about
// (0, -0.5) and leaves (0, 1) in the same direction, so only the radius differs.
// "runsBackOverTheFirst" adds 315 degrees to 90 and passes a full turn, while the two halves in
// "arcsCloseACircle" reach exactly 360 and may merge. The names become test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    vngeo, Merge,
    testing::Values(
        MergeRow{"collinearLines", Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(2, 0)), 1e-4,
                 Segment(Point2d(0, 0), Point2d(2, 0))},
        // The junction lies 0.0005 off the merged line: too bent whatever the tolerance.
        MergeRow{"bentJunction", Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(2, 0.001)), 0.01,
                 std::nullopt},
        MergeRow{"backAndForth", Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(0, 0)), 1e-4,
                 std::nullopt},
        MergeRow{"gapAboveTolerance", Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1.01, 0), Point2d(2, 0)),
                 1e-4, std::nullopt},
        MergeRow{"quartersIntoHalf", Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw),
                 Segment(Point2d(0, 1), Point2d(-1, 0), Point2d(0, 0), ccw), 1e-4,
                 Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw)},
        MergeRow{"arcsCloseACircle", Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw),
                 Segment(Point2d(-1, 0), Point2d(1, 0), Point2d(0, 0), ccw), 1e-4,
                 Segment(Point2d(1, 0), Point2d(1, 0), Point2d(0, 0), ccw)},
        MergeRow{"differentTypes", Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw),
                 Segment(Point2d(0, 1), Point2d(h, h), Point2d(0, 0), cw), 1e-4, std::nullopt},
        // Runs on around the circle back onto the first arc.
        MergeRow{"runsBackOverTheFirst", Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw),
                 Segment(Point2d(0, 1), Point2d(h, h), Point2d(0, 0), ccw), 1e-4, std::nullopt},
        MergeRow{"differentRadii", Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw),
                 Segment(Point2d(0, 1), Point2d(-1.5, -0.5), Point2d(0, -0.5), ccw), 1e-4, std::nullopt},
        MergeRow{"fullCircleNeverMerges", circle(Point2d(0, 0), 1).front(),
                 Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw), 1e-4, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoSegmentEdit, RotationAboutTheOrigin)
{
    const Segment r = vngeo::d2::rotated(Segment(Point2d(1, 0), Point2d(2, 0)), pi / 2);
    EXPECT_TRUE(near(r.from, Point2d(0, 1), 1e-12));
    EXPECT_TRUE(near(r.to, Point2d(0, 2), 1e-12));
    // Half a turn takes the centre (1, 1) to (-1, -1). A rotation never changes the turning sense.
    const Segment arc = vngeo::d2::rotated(Segment(Point2d(2, 1), Point2d(1, 2), Point2d(1, 1), ccw), pi);
    EXPECT_EQ(arc.type, ccw);
    EXPECT_TRUE(near(arc.center, Point2d(-1, -1), 1e-12));
    EXPECT_NEAR(arc.radius, 1, 1e-12);
}

TEST(vngeoSegmentEdit, TranslationMovesEndsAndCentre)
{
    const Segment arc = vngeo::d2::translated(Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), cw), 3, -2);
    EXPECT_EQ(arc.from, Point2d(4, -2));
    EXPECT_TRUE(near(arc.center, Point2d(3, -2), 1e-12));
    // Clockwise from (1, 0) to (0, 1) is the long way round, three quarters of the circle.
    EXPECT_NEAR(arc.length, 3 * pi / 2, 1e-12);
}

TEST(vngeoSegmentEdit, MirrorTurnsTheArcAround)
{
    const Segment quarter(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw);
    vngeo::CoordinateSystem<double, 2> mirror;
    // Flips y. The determinant is -1, so orientation reverses and the arc has to become clockwise
    // to pass through the mapped points.
    mirror.unitaryMatrix.entries = {1, 0, 0, -1};
    const Segment m = vngeo::d2::transformed(quarter, mirror);
    EXPECT_EQ(m.type, cw);
    EXPECT_TRUE(near(m.to, Point2d(0, -1), 1e-12));
    EXPECT_NEAR(sweepAngle(m), -pi / 2, 1e-12);

    vngeo::CoordinateSystem<double, 2> scale;
    // A uniform scale has a positive determinant, so the sense stays and the radius doubles.
    scale.unitaryMatrix.entries = {2, 0, 0, 2};
    const Segment doubled = vngeo::d2::transformed(quarter, scale);
    EXPECT_EQ(doubled.type, ccw);
    EXPECT_TRUE(near(doubled.to, Point2d(0, 2), 1e-12));
    EXPECT_NEAR(doubled.radius, 2, 1e-12);

    // No similarity: the circular arc through the mapped ends, radius their mean distance.
    scale.unitaryMatrix.entries = {2, 0, 0, 1};
    // The ends map to (2, 0) and (0, 1), at distances 2 and 1 from the mapped centre. With the
    // mean radius of 1.5 that point cannot remain the centre, so the checks ask only that both
    // ends lie on the new circle.
    const Segment stretched = vngeo::d2::transformed(quarter, scale);
    EXPECT_NEAR(vngeo::distance(stretched.from, stretched.center), stretched.radius, 1e-12);
    EXPECT_NEAR(vngeo::distance(stretched.to, stretched.center), stretched.radius, 1e-12);
}

TEST(vngeoSegmentEdit, ScalingASegment)
{
    EXPECT_FALSE(vngeo::d2::scaled(Segment(Point2d(0, 0), Point2d(1, 0)), 1e-5)) << "collapses";
    // A full circle starts and ends at the same point, so the distance between its ends cannot
    // decide whether it has collapsed.
    const auto full = vngeo::d2::scaled(circle(Point2d(1, 1), 1).front(), 1e-5);
    ASSERT_TRUE(full) << "a full circle is never dropped";
    // A negative factor maps (1, 0) to (-2, 0), which equals half a turn plus scaling by 2. The
    // radius takes the factor's magnitude and stays positive.
    const auto arc = vngeo::d2::scaled(Segment(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw), -2);
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->type, ccw) << "a point reflection keeps the turning sense";
    EXPECT_TRUE(near(arc->center, Point2d(0, 0), 1e-12));
    EXPECT_NEAR(arc->radius, 2, 1e-12);
}

} // namespace

/*
 * Checks the value types of the geometry library: boxes, coordinate systems and vectors. The box
 * rows each gather points into a default box with extended, then unite it with a second box and
 * compare the corners. The numbers are small and exactly representable, so doubles are compared
 * with plain equality.
 */
#include "vngeo/vngeotypes.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace {

using vngeo::Box;
using vngeo::Point2d;
using Box2 = Box<double, 2>;

// The empty box has this as every lower and its negative as every upper coordinate, so the first
// point gathered replaces both.
constexpr double largest = std::numeric_limits<double>::max();

struct BoxRow
{
    const char *name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's name in its
    // messages.
    friend void PrintTo(const BoxRow &row, std::ostream *os) { *os << row.name; }
    std::vector<Point2d> points; // gathered into a box, starting from the empty box
    Box2 other;                  // united with the gathered box
    Point2d lower;
    Point2d upper;
};

class BoxGathering : public testing::TestWithParam<BoxRow>
{
};

TEST_P(BoxGathering, GathersFromTheEmptyBox)
{
    const BoxRow &row = GetParam();
    Box2 box;
    for (const Point2d &p : row.points) {
        box = vngeo::extended(box, p);
    }
    box = vngeo::united(box, row.other);
    EXPECT_EQ(box.lower, row.lower);
    EXPECT_EQ(box.upper, row.upper);
}

Box2 boxOf(Point2d a, Point2d b)
{
    return vngeo::boxOf(a, b);
}

// The corners given to boxOf need no order: (3, 1) and (-1, 2) give lower (-1, 1) and upper (3,
// 2). In the last row x spans 0 to 5 and y spans -3 to 1, each bound taken from whichever box
// reaches further.
INSTANTIATE_TEST_SUITE_P(
    vngeo, BoxGathering,
    testing::Values(BoxRow{"nothingStaysEmpty", {}, Box2{}, Point2d(largest, largest), Point2d(-largest, -largest)},
                    BoxRow{"emptyIsNeutralForUnion", {}, boxOf(Point2d(3, 1), Point2d(-1, 2)), Point2d(-1, 1),
                           Point2d(3, 2)},
                    BoxRow{"pointsGiveMinimumAndMaximum",
                           {Point2d(1, 5), Point2d(-2, 3), Point2d(4, -1)},
                           Box2{},
                           Point2d(-2, -1),
                           Point2d(4, 5)},
                    BoxRow{"unionOfTwoBoxes", {Point2d(0, 0), Point2d(1, 1)}, boxOf(Point2d(2, -3), Point2d(5, 0.5)),
                           Point2d(0, -3), Point2d(5, 1)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoValueTypes, EmptyBoxIsEmptyInEveryCoordinate)
{
    const Box<double, 3> box;
    EXPECT_TRUE(box.isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(box.lower[i], box.upper[i]);
    }
    EXPECT_FALSE(boxOf(Point2d(0, 0), Point2d(0, 0)).isEmpty()) << "a box of one point is not empty";
}

TEST(vngeoValueTypes, CoordinateSystemMapsByColumnsThenOrigin)
{
    vngeo::CoordinateSystem<double, 2> cs;
    EXPECT_EQ(vngeo::mapToParent(cs, Point2d(2, 3)), Point2d(2, 3)) << "the default is the identity";
    // Columns (0, 1) and (-1, 0): a quarter turn, then moved by (10, 20).
    cs.unitaryMatrix.entries = {0, 1, -1, 0};
    cs.origin = vngeo::Vector2d(10, 20);
    // 2 * (0, 1) + 3 * (-1, 0) = (-3, 2), and the origin added last gives (7, 22).
    EXPECT_EQ(vngeo::mapToParent(cs, Point2d(2, 3)), Point2d(10 - 3, 20 + 2));
    EXPECT_EQ(vngeo::determinant(cs.unitaryMatrix), 1);
    cs.unitaryMatrix.entries = {1, 0, 0, -1};
    EXPECT_LT(vngeo::determinant(cs.unitaryMatrix), 0) << "a mirror";
}

TEST(vngeoValueTypes, VectorArithmetic)
{
    const Point2d a(1, 2);
    const Point2d b(4, 6);
    const vngeo::Vector2d d = b - a;
    EXPECT_EQ(d, vngeo::Vector2d(3, 4));
    EXPECT_EQ(vngeo::norm(d), 5);
    EXPECT_EQ(vngeo::distance(a, b), 5);
    // 3 * 0 - 4 * 1 = -4: negative, as the second vector lies clockwise from the first.
    EXPECT_EQ(vngeo::cross(d, vngeo::Vector2d(1, 0)), -4);
    EXPECT_EQ(vngeo::leftPerpendicular(d), vngeo::Vector2d(-4, 3));
    EXPECT_EQ(a + d, b);
    EXPECT_EQ(vngeo::midpoint(a, b), Point2d(2.5, 4));
}

} // namespace

// Circle packing in a box: exact arrangements of the small cases, and for seeded random
// kinds and boxes the invariants every packing keeps (inside the box, no overlap, counts
// and budget).

#include "entry/circlepacking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vnnest;

// Adding a tolerance to infinity leaves infinity, so the budget check in expectValidPacking needs
// no special case for it.
constexpr double unlimited = std::numeric_limits<double>::infinity();

using Centres = std::vector<std::pair<double, double>>;

// Keeps positions and their order but drops radius and cost. Comparing the result with == is
// therefore exact and also pins the order in which circles are placed.
Centres centres(const std::vector<PackedCircle> &circles)
{
    Centres c;
    for (const PackedCircle &p : circles) {
        c.emplace_back(p.x, p.y);
    }
    return c;
}

Centres column(double x, std::vector<double> ys)
{
    Centres c;
    for (const double y : ys) {
        c.emplace_back(x, y);
    }
    return c;
}

Centres joined(std::vector<Centres> parts)
{
    Centres all;
    for (const Centres &p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

TEST(CirclePacking, EqualCirclesExactly)
{
    // Radius 10 in a side of 100 gives 100 / 20 = 5 circles per column, the first centre one
    // radius from the edge. These coordinates are small whole numbers that a double holds exactly,
    // so the cases can compare without tolerance.
    const std::vector<double> fiveRows{10, 30, 50, 70, 90};
    struct Case
    {
        std::string name;
        CircleType kind;
        PackingBox box;
        double budget;
        Centres expected;
    } cases[] = {
        {"square grid beats staggered", {10, 100, 1, 0}, {0, 0, 100, 100}, unlimited,
         joined({column(10, fiveRows), column(30, fiveRows), column(50, fiveRows), column(70, fiveRows),
                 column(90, fiveRows)})},
        {"count stops the first column", {10, 5, 1, 0}, {0, 0, 100, 100}, unlimited, column(10, fiveRows)},
        {"wide box, grid of two rows", {10, 100, 1, 0}, {0, 0, 100, 40}, unlimited,
         joined({column(10, {10, 30}), column(30, {10, 30}), column(50, {10, 30}), column(70, {10, 30}),
                 column(90, {10, 30})})},
        {"high box packed turned", {10, 100, 1, 0}, {0, 0, 40, 100}, unlimited,
         {{10, 10}, {30, 10}, {10, 30}, {30, 30}, {10, 50}, {30, 50}, {10, 70}, {30, 70}, {10, 90}, {30, 90}}},
        {"budget 2.5 at cost 1", {10, 100, 1, 0}, {0, 0, 100, 100}, 2.5, column(10, {10, 30})},
        {"zero count", {10, 0, 1, 0}, {0, 0, 100, 100}, unlimited, {}},
        {"inverted box", {10, 5, 1, 0}, {0, 0, -1, 100}, unlimited, {}},
    };
    // The order of the expected centres matters: a count of 5 must fill the first column, while
    // the high box runs along x first. With budget 2.5 and cost 1, two circles cost 2 and a third
    // would make 3, so two remain.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centres(packEqualCircles(c.kind, c.box, c.budget)), c.expected);
    }
}

TEST(CirclePacking, StaggeredStripsWhereTheyHoldMore)
{
    // 95 x 55 with r = 10: a grid of 4 columns of 2 against five strips of 2.
    const std::vector<PackedCircle> circles = packEqualCircles({10, 100, 1, 0}, {0, 0, 95, 55}, unlimited);
    // Five strips take 20 + 4 * 18.66 = 94.64 of the 95 width, and a raised strip of two ends at
    // 50 of 55. The grid would hold 4 * 2 = 8.
    EXPECT_EQ(circles.size(), 10u);
    EXPECT_NEAR(circles[0].x, 10, 1e-12);
    EXPECT_NEAR(circles[0].y, 10, 1e-12);
    // The second strip is raised by one radius and moved by 1 + sqrt(3)/2 radii.
    const auto raised = std::find_if(circles.begin(), circles.end(), [](const PackedCircle &p) { return p.y > 15 && p.y < 25; });
    // The first strip has its centres at heights 10 and 30, so the window from 15 to 25 picks out
    // a raised circle at 20. The assertion has to stop the test here, since the next line
    // dereferences the iterator.
    ASSERT_NE(raised, circles.end());
    EXPECT_NEAR(raised->x, 10 + 18.660254037844386, 1e-9);
}

// The larger kind comes first in some cases and second in others, so both argument orders are
// covered. In the checkerboard, the second column starts with a small circle at (50,20); a large
// one 30 above it would reach 70 in a box of height 60, so the next centre is at 40, one small
// diameter up.
TEST(CirclePacking, TwoKindsExactly)
{
    struct Case
    {
        std::string name;
        CircleType a;
        CircleType b;
        PackingBox box;
        Centres expected;
    } cases[] = {
        // J = 3K: large ones in a grid, a small one in the gap between them.
        {"grid with gaps", {10, 10, 1, 0}, {30, 4, 1, 1}, {0, 0, 120, 120},
         {{30, 30}, {30, 90}, {90, 30}, {90, 90}, {60, 60}}},
        // J = 2K: columns J + K apart, kinds alternating along and across them.
        {"checkerboard", {20, 100, 1, 1}, {10, 100, 1, 0}, {0, 0, 100, 60},
         {{20, 20}, {20, 50}, {50, 20}, {50, 40}, {80, 20}, {80, 50}}},
        {"equal radius and cost are one kind", {10, 3, 1, 0}, {10, 4, 1, 1}, {0, 0, 100, 100},
         joined({column(10, {10, 30, 50, 70, 90}), column(30, {10, 30})})},
        {"no large ones left", {10, 2, 1, 0}, {30, 0, 1, 1}, {0, 0, 100, 100}, column(10, {10, 30})},
        {"small kind wider than the box", {60, 2, 1, 0}, {70, 2, 1, 1}, {0, 0, 100, 200}, {}},
    };
    // In the gap case the distance from (30,30) to (60,60) is 42.4, enough for radii 30 + 10.
    // Equal kinds pool their counts: 3 + 4 = 7 circles fill one column of five and put two in the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centres(packTwoCircleSizes(c.a, c.b, c.box, unlimited)), c.expected);
    }
}

// Same radius and cost, so the two counts are added, and the sum exceeds the 32-bit maximum by 4.
// The box holds 5 * 5 = 25 circles, which a count wrapped to a negative number would not allow.
TEST(CirclePacking, MergedCountSaturates)
{
    const CircleType a{10, std::numeric_limits<std::int32_t>::max() - 1, 1, 0};
    const CircleType b{10, 5, 1, 1};
    EXPECT_EQ(packTwoCircleSizes(a, b, {0, 0, 100, 100}, unlimited).size(), 25u);
}

TEST(CirclePacking, ShiftedBoxGivesShiftedCircles)
{
    const std::pair<CircleType, CircleType> kinds[] = {
        {{10, 100, 1, 0}, {10, 0, 1, 1}}, {{10, 100, 1, 0}, {30, 7, 1, 1}}, {{10, 100, 1, 0}, {20, 100, 1, 1}},
        {{7, 100, 1, 0}, {7, 0, 1, 1}}};
    for (const auto &[a, b] : kinds) {
        const std::vector<PackedCircle> atOrigin = packTwoCircleSizes(a, b, {0, 0, 230, 170}, unlimited);
        const std::vector<PackedCircle> shifted = packTwoCircleSizes(a, b, {1000, 2000, 1230, 2170}, unlimited);
        // Equal sizes are asserted before indexing both lists, and the check for emptiness keeps
        // the loop from passing without comparing anything.
        ASSERT_EQ(atOrigin.size(), shifted.size());
        ASSERT_FALSE(atOrigin.empty());
        for (std::size_t i = 0; i < atOrigin.size(); ++i) {
            // Shifted coordinates are rounded differently from those at the origin, so positions
            // get a tolerance while the radius must match exactly.
            EXPECT_NEAR(shifted[i].x, atOrigin[i].x + 1000, 1e-9);
            EXPECT_NEAR(shifted[i].y, atOrigin[i].y + 2000, 1e-9);
            EXPECT_EQ(shifted[i].radius, atOrigin[i].radius);
        }
    }
}

// Inside the box (strips may pass its edge by their slack of 1e-6), no two circles
// overlapping, no kind beyond its count, costs within the budget.
void expectValidPacking(const std::vector<PackedCircle> &circles, const std::vector<CircleType> &kinds,
                        const PackingBox &box, double budget)
{
    constexpr double edgeSlack = 1e-6 + 1e-9;
    double sum = 0;
    std::vector<std::int64_t> counts(kinds.size(), 0);
    for (std::size_t i = 0; i < circles.size(); ++i) {
        const PackedCircle &c = circles[i];
        EXPECT_GE(c.x - c.radius, box.minX - edgeSlack);
        EXPECT_LE(c.x + c.radius, box.maxX + edgeSlack);
        EXPECT_GE(c.y - c.radius, box.minY - edgeSlack);
        EXPECT_LE(c.y + c.radius, box.maxY + edgeSlack);
        for (std::size_t j = 0; j < i; ++j) {
            const PackedCircle &d = circles[j];
            // Touching circles are exactly the sum of their radii apart, so rounding alone could
            // put the distance slightly below it.
            EXPECT_GE(std::hypot(c.x - d.x, c.y - d.y), c.radius + d.radius - 1e-9) << "circles " << j << " and " << i;
        }
        sum += c.cost;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            // The first matching kind takes the circle. If both kinds share radius and cost, the
            // counts therefore land on index 0, which the check at the end allows for.
            if (c.radius == kinds[k].radius && c.cost == kinds[k].cost) {
                ++counts[k];
                break;
            }
        }
    }
    EXPECT_LE(sum, budget + 1e-9);
    // The size test comes first so that kinds[1] is not read when there is a single kind.
    if (kinds.size() == 1 || kinds[0].radius != kinds[1].radius || kinds[0].cost != kinds[1].cost) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            EXPECT_LE(counts[k], kinds[k].count);
        }
    } else {
        // Widened to 64 bits before the addition, so the sum of two large counts cannot overflow.
        EXPECT_LE(counts[0], std::int64_t{kinds[0].count} + kinds[1].count);
    }
}

TEST(CirclePacking, RandomPackingsKeepTheirInvariants)
{
    // The fixed seed makes a failing trial come up again on the next run with the same standard
    // library.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> extent(5, 400);
    std::uniform_real_distribution<double> offset(-500, 500);
    std::uniform_real_distribution<double> radius(1, 60);
    std::uniform_int_distribution<int> count(0, 150);
    std::uniform_int_distribution<int> cost(0, 4);
    std::uniform_real_distribution<double> share(0, 1);
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const auto describe = [](const CircleType &k) {
            return "{" + std::to_string(k.radius) + ", " + std::to_string(k.count) + ", " + std::to_string(k.cost) + "}";
        };
        const double x = offset(random);
        const double y = offset(random);
        // Braced initialisers are evaluated from left to right, so the order of the random draws
        // is fixed; with parentheses it could differ between compilers.
        const PackingBox box{x, y, x + extent(random), y + extent(random)};
        CircleType a{radius(random), count(random), static_cast<double>(cost(random)), 0};
        CircleType b{radius(random), count(random), static_cast<double>(cost(random)), 1};
        if (trial % 5 == 0) {
            // Both arrangements of two kinds, and the ratio just above 1 + sqrt(2) where
            // large checkerboard neighbours would overlap.
            const double ratios[] = {2.0, 3.0, 2.45, 2.5, 2.4};
            // The ratios take turns: trial 5 uses 3.0, trial 10 uses 2.45. Diagonal neighbours in
            // the checkerboard are (J + K) * sqrt(2) apart. For K = 10 and J = 24.5 that is 48.79,
            // less than the 49 two large circles need; for J = 24 it is 48.08 against 48, which
            // still fits.
            b.radius = a.radius * ratios[(trial / 5) % 5];
        }
        // Makes the kinds identical to reach the pooled counts. It runs after the ratio step and
        // overrides it where both apply, as in trials 0 and 35.
        if (trial % 7 == 0) {
            b.radius = a.radius;
            b.cost = a.cost;
        }
        // About half the trials have no limit; the others draw again for a budget from 0 to 200.
        // Costs can be 0, so a small budget does not always limit the number of circles.
        const double budget = share(random) < 0.5 ? unlimited : share(random) * 200;
        SCOPED_TRACE("kinds " + describe(a) + " " + describe(b) + " box " + std::to_string(box.width()) + " x "
                     + std::to_string(box.height()) + " budget " + std::to_string(budget));
        expectValidPacking(packEqualCircles(a, box, budget), {a}, box, budget);
        expectValidPacking(packTwoCircleSizes(a, b, box, budget), {a, b}, box, budget);
        // The expectations do not abort by themselves, so the loop ends after the first failing
        // trial and the output shows a single set of inputs.
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace

// Reduced convolution, Minkowski sums of rings and of polygons with holes, growth by a
// square and scaling.

#include "inttestsupport.hpp"

#include "intpolygon/minkowski.hpp"

#include <thread>
#include <variant>

namespace {

using namespace vngeo::d2;
using namespace inttest;

// Stores the rings as given: nothing is reoriented or checked here. The tests pass outer rings
// mostly counter-clockwise and turn most holes clockwise with reversedRing. The default lets a
// bare ring stand for a polygon without holes.
IntegerPolygon polygonOf(IntegerRing outer, std::vector<IntegerRing> holes = {})
{
    return {std::move(outer), std::move(holes)};
}

// A square frame with a pocket (5..25)^2 that opens to the left through a slit of height 4.
const IntegerRing cShape{{0, 0},   {30, 0},  {30, 30}, {0, 30}, {0, 17}, {5, 17},
                         {5, 25},  {25, 25}, {25, 5},  {5, 5},  {5, 13}, {0, 13}};

// ---- reduced convolution -------------------------------------------------------------

TEST(Convolution, EmptyOperandGivesNoSegments)
{
    EXPECT_TRUE(convolutionSegments({}, rectangle(0, 0, 1, 1)).empty());
    EXPECT_TRUE(convolutionSegments(rectangle(0, 0, 1, 1), {}).empty());
}

// The sum of a 2x2 and a 1x1 square is a 3x3 square. Each side of it is made of one edge from
// either operand, 2 + 1, which gives 4 + 4 = 8 segments.
TEST(Convolution, TwoSquaresGiveTheBoundaryOfTheirSum)
{
    const auto segments = convolutionSegments(rectangle(0, 0, 2, 2), rectangle(0, 0, 1, 1));
    ASSERT_EQ(segments.size(), 8u);
    double length = 0;
    for (const auto &[from, to] : segments) {
        EXPECT_TRUE(from.x == to.x || from.y == to.y);
        // Both ends must lie on the same side line of the 3x3 square, so a segment crossing its
        // inside fails even if its ends touch the boundary.
        const bool onBoundary = (from.x == 0 && to.x == 0) || (from.x == 3 && to.x == 3) ||
                                (from.y == 0 && to.y == 0) || (from.y == 3 && to.y == 3);
        EXPECT_TRUE(onBoundary);
        // |dx| + |dy| is the true length only because the segments were just checked to be
        // parallel to an axis.
        length += std::abs(to.x - from.x) + std::abs(to.y - from.y);
    }
    // 4 edges of length 2 and 4 of length 1 make 12, the perimeter of the 3x3 square.
    EXPECT_EQ(length, 12);
}

TEST(Convolution, ConvexRingsGiveOneSegmentPerEdge)
{
    const IntegerRing triangle{{0, 0}, {4, 0}, {1, 3}};
    // 3 + 4 edges. The bottom edges of the two rings point the same way, yet they still count as
    // two segments; the count is the same with the operands swapped.
    EXPECT_EQ(convolutionSegments(triangle, rectangle(0, 0, 1, 1)).size(), 7u);
    EXPECT_EQ(convolutionSegments(rectangle(0, 0, 1, 1), triangle).size(), 7u);
}

TEST(Convolution, NoEdgeAtAReflexVertex)
{
    // B turns right at (2, 1); no edge of A is placed there.
    const IntegerRing b{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
    for (const auto &[from, to] : convolutionSegments(rectangle(0, 0, 1, 1), b)) {
        // The four points are the corners of the unit square placed at (2, 1). A length of 1
        // singles out the edges of A, since those of B measure at least 4 in |dx| + |dy|.
        const bool edgeOfAAtReflex = (from == IntPoint{2, 1} || from == IntPoint{3, 1} || from == IntPoint{3, 2} ||
                                      from == IntPoint{2, 2}) &&
                                     std::abs(to.x - from.x) + std::abs(to.y - from.y) == 1;
        EXPECT_FALSE(edgeOfAAtReflex) << from.x << "," << from.y << " -> " << to.x << "," << to.y;
    }
}

// ---- sums of rings -----------------------------------------------------------------------

TEST(RingSums, EmptyAndSinglePointOperands)
{
    const IntegerRing square = rectangle(0, 0, 3, 3);
    // An empty operand acts like a single point at the origin: the other ring comes back unmoved.
    // A single point, as in the last two checks, only translates it.
    EXPECT_EQ(minkowskiSumRings({}, square), (std::vector<IntegerPolygon>{polygonOf(square)}));
    EXPECT_EQ(minkowskiSumRings(square, {}), (std::vector<IntegerPolygon>{polygonOf(square)}));
    EXPECT_EQ(minkowskiSumRings({{5, -1}}, square), (std::vector<IntegerPolygon>{polygonOf(translated(square, 5, -1))}));
    EXPECT_EQ(minkowskiSumRings(square, {{5, -1}}), (std::vector<IntegerPolygon>{polygonOf(translated(square, 5, -1))}));
}

TEST(RingSums, ConvexRingsGiveAConvexPolygon)
{
    const auto sum = minkowskiSumRings(rectangle(0, 0, 10, 10), rectangle(-2, -2, 2, 2));
    ASSERT_EQ(sum.size(), 1u);
    EXPECT_TRUE(sum[0].holes.empty());
    EXPECT_TRUE(sameCycle(sum[0].outer, rectangle(-2, -2, 12, 12))) << text(sum[0].outer);

    const IntegerRing triangle{{0, 0}, {6, 1}, {2, 5}};
    const IntegerRing hexagon{{0, 0}, {3, -1}, {5, 1}, {4, 4}, {1, 5}, {-1, 3}};
    const auto convex = minkowskiSumRings(triangle, hexagon);
    ASSERT_EQ(convex.size(), 1u);
    EXPECT_TRUE(convex[0].holes.empty());
    // A convex sum has at most one edge for each edge of its operands, 3 + 6 = 9. Edges of the
    // same direction may merge, hence no exact count.
    EXPECT_LE(convex[0].outer.size(), 9u);
    EXPECT_TRUE(isSimpleRing(convex[0].outer));
}

TEST(RingSums, PocketOfACShapeStaysAHole)
{
    // The added square is 6 wide, more than the slit's 4, so the slit closes and the pocket is cut
    // off from the outside. The pocket loses 3 on each side: 5..25 becomes 8..22.
    const auto sum = minkowskiSumRings(cShape, rectangle(-3, -3, 3, 3));
    ASSERT_EQ(sum.size(), 1u);
    EXPECT_TRUE(sameCycle(sum[0].outer, rectangle(-3, -3, 33, 33))) << text(sum[0].outer);
    ASSERT_EQ(sum[0].holes.size(), 1u);
    // The hole comes back clockwise, so it is reversed before it is compared with the
    // counter-clockwise rectangle.
    EXPECT_TRUE(sameCycle(reversedRing(sum[0].holes[0]), rectangle(8, 8, 22, 22))) << text(sum[0].holes[0]);

    // With a half width of 11 the pocket would have to run from 5 + 11 = 16 to 25 - 11 = 14, so
    // nothing of it is left.
    const auto tooLarge = minkowskiSumRings(cShape, rectangle(-11, -11, 11, 11));
    ASSERT_EQ(tooLarge.size(), 1u);
    EXPECT_TRUE(tooLarge[0].holes.empty());
    EXPECT_TRUE(sameCycle(tooLarge[0].outer, rectangle(-11, -11, 41, 41)));
}

// A clockwise second ring stands for a hole, and the result is the set of points p for which the
// first ring, mirrored through the origin and moved to p, fits in it. For 0..10 in 0..30 that
// needs p - 10 >= 0 and p <= 30, hence 10..30. A part 40 wide fits nowhere, and the result is
// empty.
TEST(RingSums, ClockwiseSecondRingGivesTheFitRegion)
{
    const IntegerRing hole = reversedRing(rectangle(0, 0, 30, 30));
    const auto fit = minkowskiSumRings(rectangle(0, 0, 10, 10), hole);
    ASSERT_EQ(fit.size(), 1u);
    EXPECT_TRUE(fit[0].holes.empty());
    EXPECT_TRUE(sameCycle(fit[0].outer, rectangle(10, 10, 30, 30))) << text(fit[0].outer);
    EXPECT_TRUE(minkowskiSumRings(rectangle(0, 0, 40, 10), hole).empty());
}

TEST(RingSums, FitRegionDoesNotDependOnWhereTheHoleLies)
{
    // The first test point of the fit cycle lies a grid step from its boundary at one of
    // these places; the region must still be found at both.
    const IntegerRing hole{{809, -336}, {267, -693}, {-260, -773}, {-702, -373}, {-771, 1},
                           {-565, 488}, {-164, 907}, {275, 757},  {975, 186}};
    const IntegerRing part{{-105, -35}, {-8, -61}, {63, -79}, {103, 14}, {77, 131}, {-27, 80}, {-174, 40}};
    const auto here = minkowskiSumRings(part, hole);
    const auto there = minkowskiSumRings(part, translated(hole, 977, -1313));
    ASSERT_EQ(here.size(), 1u);
    ASSERT_EQ(there.size(), 1u);
    // Areas are compared to one part in a thousand instead of the rings themselves, so small
    // differences in the vertices are allowed while a lost region is not.
    EXPECT_NEAR(absoluteArea(there[0]), absoluteArea(here[0]), 1e-3 * absoluteArea(here[0]));
}

TEST(RingSums, RegionComparisonIgnoresStartAndDirection)
{
    const IntegerRing square = rectangle(0, 0, 4, 4);
    EXPECT_TRUE(ringsEqual(square, rotatedStart(reversedRing(square), 2)));
    // The extra vertex (2, 0) lies on the bottom side and does not change the region.
    EXPECT_TRUE(ringsEqual(square, {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}));
    EXPECT_FALSE(ringsEqual(square, rectangle(0, 0, 4, 5)));
    // The holes run in opposite directions here, which must not matter either.
    EXPECT_TRUE(polygonsEqual(polygonOf(square, {reversedRing(rectangle(1, 1, 2, 2))}),
                              polygonOf(rotatedStart(square, 1), {rectangle(1, 1, 2, 2)})));
    EXPECT_TRUE(enclosesNoArea({{0, 0}, {5, 5}, {10, 10}}));
    // A clockwise ring has a negative signed area, but it still encloses one.
    EXPECT_FALSE(enclosesNoArea(reversedRing(square)));
}

TEST(RingSums, FreeTestPointsAvoidOtherCandidates)
{
    const IntegerRing p = reversedRing(rectangle(0, 0, 10, 10));
    const std::vector<IntegerRing> candidates{p, reversedRing(rectangle(4, 4, 6, 6))};
    EXPECT_TRUE(isFreeTestPoint(p, candidates, 2, 2));
    EXPECT_FALSE(isFreeTestPoint(p, candidates, 5, 5));
    // The point itself is outside the small ring, but one step to the right (4, 5) lies on its
    // side x = 4.
    EXPECT_FALSE(isFreeTestPoint(p, candidates, 3, 5)); // a neighbour touches the small ring
    // A candidate equal to p, even when listed twice, does not block the point.
    EXPECT_TRUE(isFreeTestPoint(p, {p, p}, 5, 5));
}

TEST(RingSums, SubtractingNoHolesGivesTheCleanedSum)
{
    const IntegerPolygon sum = polygonOf({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
    // With no holes to subtract, the cleaning still drops (5, 0), which lies on a straight side.
    const IntegerPolygon result = subtractHoleRegions(sum, {}, polygonOf(rectangle(0, 0, 1, 1)));
    EXPECT_TRUE(sameCycle(result.outer, rectangle(0, 0, 10, 10))) << text(result.outer);
}

// ---- sums of polygons ----------------------------------------------------------------------

TEST(PolygonSums, Squares)
{
    const IntegerPolygon sum = minkowskiSum(polygonOf(rectangle(0, 0, 10, 10)), polygonOf(rectangle(0, 0, 2, 2)));
    EXPECT_TRUE(sameCycle(sum.outer, rectangle(0, 0, 12, 12))) << text(sum.outer);
    EXPECT_TRUE(sum.holes.empty());
}

TEST(PolygonSums, HoleStaysWhereTheOtherOperandFits)
{
    const IntegerPolygon part = polygonOf(rectangle(0, 0, 100, 100), {reversedRing(rectangle(30, 30, 70, 70))});
    IntegerPolygon small = polygonOf(rectangle(0, 0, 10, 10));
    // Mirroring the second operand turns the sum into a no-fit polygon: its points are the
    // positions of the unmirrored square. Inside the hole 30..70 its lower left corner can go from
    // 30 to 70 - 10 = 60.
    scalePolygon(small, -1);
    const IntegerPolygon sum = minkowskiSum(part, small);
    EXPECT_TRUE(sameCycle(sum.outer, rectangle(-10, -10, 100, 100))) << text(sum.outer);
    ASSERT_EQ(sum.holes.size(), 1u);
    EXPECT_TRUE(sameCycle(reversedRing(sum.holes[0]), rectangle(30, 30, 60, 60))) << text(sum.holes[0]);
    // The other way round the hole of the second operand is used.
    const IntegerPolygon swapped = minkowskiSum(small, part);
    EXPECT_TRUE(polygonsEqual(swapped, sum));

    IntegerPolygon wide = polygonOf(rectangle(0, 0, 50, 10));
    scalePolygon(wide, -1);
    // 50 is wider than the hole's 40, so no position inside remains.
    EXPECT_TRUE(minkowskiSum(part, wide).holes.empty());
}

TEST(PolygonSums, TranslatingAnOperandTranslatesTheSum)
{
    const IntegerPolygon a = polygonOf(cShape);
    const IntegerPolygon b = polygonOf({{0, 0}, {4, 1}, {1, 3}});
    const IntegerPolygon sum = minkowskiSum(a, b);
    const IntegerPolygon moved = minkowskiSum(polygonOf(translated(cShape, 7, -3)), b);
    IntegerPolygon expected = sum;
    expected.outer = translated(expected.outer, 7, -3);
    for (IntegerRing &hole : expected.holes) {
        hole = translated(hole, 7, -3);
    }
    EXPECT_TRUE(polygonsEqual(moved, expected));
}

TEST(PolygonSums, ScalingTruncatesTowardZero)
{
    IntegerPolygon polygon = polygonOf({{-3, 3}, {3, -3}, {3, 3}}, {{{-7, 7}, {1, 1}}});
    scalePolygon(polygon, 0.5);
    // -1.5 becomes -1, where rounding down would give -2. In the hole, 0.5 becomes 0 and -3.5
    // becomes -3.
    EXPECT_EQ(polygon.outer, (IntegerRing{{-1, 1}, {1, -1}, {1, 1}}));
    EXPECT_EQ(polygon.holes[0], (IntegerRing{{-3, 3}, {0, 0}}));
    IntegerPolygon square = polygonOf(rectangle(1, 2, 5, 6));
    scalePolygon(square, -1);
    EXPECT_EQ(square.outer, (IntegerRing{{-1, -2}, {-5, -2}, {-5, -6}, {-1, -6}}));
    // Scaling by -1 is a half turn, not a reflection in an axis, so the ring stays
    // counter-clockwise and needs no reversal.
    EXPECT_EQ(ringOrientation(square.outer), 1);
    // Saturated at the ends of the 32-bit range.
    IntegerPolygon far = polygonOf({{std::numeric_limits<std::int32_t>::min(), 0}});
    scalePolygon(far, -1);
    // Negating -2147483648 gives 2147483648, one more than the type can hold.
    EXPECT_EQ(far.outer[0].x, std::numeric_limits<std::int32_t>::max());
}

TEST(PolygonSums, SeveralThreadsGetTheSameSums)
{
    // No-fit sums run on worker threads at once, each on its own data.
    const IntegerPolygon a = polygonOf(cShape, {});
    IntegerPolygon b = polygonOf({{0, 0}, {4, 1}, {1, 3}, {-2, 2}});
    scalePolygon(b, -1);
    const IntegerPolygon expected = minkowskiSum(a, b);
    std::vector<IntegerPolygon> results(8);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < results.size(); ++k) {
        // k is captured by value because the loop goes on changing it. Each thread writes only
        // results[k], and the vector already has its full size, so no element moves; a and b are
        // only read.
        threads.emplace_back([&, k] {
            for (int repeat = 0; repeat < 20; ++repeat) {
                results[k] = offsetPolygon(0, minkowskiSum(a, b), PolygonOffset{std::in_place_index<1>, 0});
            }
        });
    }
    // The results may be read only after the joins, and destroying a thread that is still joinable
    // would end the program.
    for (std::thread &t : threads) {
        t.join();
    }
    for (const IntegerPolygon &result : results) {
        EXPECT_TRUE(polygonsEqual(result, expected));
    }
}

// ---- growth by a square ----------------------------------------------------------------------

TEST(SquareGrowth, HalfWidthGrowsAroundTheCentre)
{
    const IntegerPolygon square = polygonOf(rectangle(0, 0, 10, 10));
    // The value is a half width: each side moves out by 5, so the square grows from 10 to 20 wide.
    // The alternative is chosen by index, here 1.
    const IntegerPolygon grown = offsetPolygon(0, square, PolygonOffset{std::in_place_index<1>, 5});
    EXPECT_TRUE(sameCycle(grown.outer, rectangle(-5, -5, 15, 15))) << text(grown.outer);
}

TEST(SquareGrowth, NoGrowthStillCleans)
{
    const IntegerPolygon ring = polygonOf({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A negative value does not shrink the polygon; like 0 it only removes the vertex (5, 0).
    for (const std::int32_t e : {0, -3}) {
        const IntegerPolygon result = offsetPolygon(0, ring, PolygonOffset{std::in_place_index<1>, e});
        EXPECT_EQ(result.outer, rectangle(0, 0, 10, 10));
    }
    // A figure eight is made simple.
    const IntegerPolygon eight = polygonOf({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    const IntegerPolygon simple = offsetPolygon(0, eight, PolygonOffset{std::in_place_index<1>, 0});
    EXPECT_TRUE(isSimpleRing(simple.outer));
    EXPECT_FALSE(simple.outer.empty());
}

TEST(SquareGrowth, NothingGrowsIntoNothing)
{
    // Without a ring there is nothing to grow around, so no square of width 10 may appear.
    const IntegerPolygon grown = offsetPolygon(0, IntegerPolygon{}, PolygonOffset{std::in_place_index<1>, 5});
    EXPECT_TRUE(grown.isEmpty());
}

// Throws while it is being converted into the value of alternative 0, which is how the test brings
// a variant into its valueless state.
struct ThrowingDistances
{
    operator std::vector<std::int32_t>() const { throw std::runtime_error("no distances"); }
};

TEST(SquareGrowth, ValuelessOffsetIsAnError)
{
    PolygonOffset offset{std::in_place_index<1>, 3};
    EXPECT_THROW(offset.emplace<0>(ThrowingDistances{}), std::runtime_error);
    ASSERT_TRUE(offset.valueless_by_exception());
    // An offset without a value must be reported and not be taken for zero growth. The assertion
    // before it makes sure the variant really holds nothing.
    EXPECT_THROW((void)offsetPolygon(0, polygonOf(rectangle(0, 0, 1, 1)), offset), std::bad_variant_access);
}

} // namespace

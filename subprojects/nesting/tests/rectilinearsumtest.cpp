// The rectilinear model: compact records and boxes, the convolution, its cycles, the hole
// tests, the Minkowski sum with holes and the inner-fit rings, and their agreement with
// the general model.

#include "prestepstestsupport.hpp"

#include "intpolygon/minkowski.hpp"
#include "intpolygon/polygonsets.hpp"
#include "nesting/presteps/rectilinearsum.hpp"
#include "presteps/innerfit.hpp"

#include <limits>
#include <random>

namespace {

using namespace vngeo::d2;
using namespace inttest;

// The compact form stores x and y in turn, one number per corner, because each corner shares a
// coordinate with the one before. Comparing these numbers also fixes the starting corner and the
// direction, which the comparisons by region leave open.
std::vector<std::int32_t> coordinates(const RectilinearPolygon &ring)
{
    return {ring.begin_compact(), ring.end_compact()};
}

// Four numbers are a whole box: the corners are (x0, y0), (x1, y0), (x1, y1) and (x0, y1),
// counter-clockwise when x0 < x1 and y0 < y1.
RectilinearPolygon box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return compactRing({x0, y0, x1, y1});
}

RectilinearPolygonWithHoles polygon(RectilinearPolygon outer, std::vector<RectilinearPolygon> holes = {})
{
    return {std::move(outer), std::move(holes)};
}

RectilinearPolygon clockwiseBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    RectilinearPolygon ring = box(x0, y0, x1, y1);
    reverseRectilinearRing(ring);
    return ring;
}

// The exact region of the points of a rectilinear polygon, for comparison by region.
bool sameRegion(const RectilinearPolygonWithHoles &a, const RectilinearPolygonWithHoles &b)
{
    return polygonsEqual(integerPolygonOf(a), integerPolygonOf(b));
}

// A quarter turn about the origin followed by a move, on every ring of the polygon.
IntPoint turned(const IntPoint &p, const IntPoint &by)
{
    return {-p.y + by.x, p.x + by.y};
}

// The turn goes through the full corner list because a compact record begins with a horizontal
// edge. After a quarter turn that edge is vertical, so rectilinearRingOf has to build a new
// record; swapping the stored numbers would not do.
RectilinearPolygon turned(const RectilinearPolygon &ring, const IntPoint &by)
{
    IntegerRing points = rectilinearRingPoints(ring);
    for (IntPoint &p : points) {
        p = turned(p, by);
    }
    return rectilinearRingOf(points);
}

RectilinearPolygonWithHoles turned(const RectilinearPolygonWithHoles &polygon, const IntPoint &by)
{
    RectilinearPolygonWithHoles result{turned(polygon.outer, by), {}};
    for (const RectilinearPolygon &hole : polygon.holes) {
        result.holes.push_back(turned(hole, by));
    }
    return result;
}

// ---- records and boxes -----------------------------------------------------------------

TEST(RectilinearRecords, Boxes)
{
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // The empty box is inverted, with its minimum at the highest value and its maximum at the
    // lowest, so that widening it by a first point gives exactly that point.
    const IntBox empty{{hi, hi}, {lo, lo}};
    const IntBox plane{{lo, lo}, {hi, hi}};
    EXPECT_EQ(rectilinearBox(box(0, 0, 10, 5)), (IntBox{{0, 0}, {10, 5}}));
    EXPECT_EQ(rectilinearBox(compactRing({})), empty);
    EXPECT_EQ(rectilinearBox(compactRing({3})), empty);
    // Holes without an outer ring are holes in the whole plane, so the box covers the full 32-bit
    // range. Without holes the same empty outer ring means an empty polygon.
    EXPECT_EQ(rectilinearPolygonBox(polygon(compactRing({}), {box(0, 0, 1, 1), box(2, 2, 3, 3)})), plane);
    EXPECT_EQ(rectilinearPolygonBox(polygon(compactRing({}))), empty);
    // A hole reaching outside its outer ring does not widen the box.
    EXPECT_EQ(rectilinearPolygonBox(polygon(box(0, 0, 4, 4), {box(-5, 1, 2, 2)})), (IntBox{{0, 0}, {4, 4}}));
}

TEST(RectilinearRecords, EmptinessCopiesAndReversal)
{
    EXPECT_TRUE(isEmptyRectilinear(compactRing({0, 0, 10, 0})));
    EXPECT_FALSE(isEmptyRectilinear(box(0, 0, 10, 5)));
    // This record runs (0, 5), (10, 5), (10, 0), (0, 0), which is clockwise. Emptiness depends on
    // the enclosed area and not on the direction, whereas the first ring has no height.
    EXPECT_FALSE(isEmptyRectilinear(compactRing({0, 5, 10, 0})));

    const RectilinearPolygonWithHoles source = polygon(box(0, 0, 10, 10), {box(2, 2, 4, 4)});
    RectilinearPolygonWithHoles copy = copyRectilinearPolygonWithHoles(source);
    EXPECT_EQ(copy, source);
    copy.holes.front() = box(1, 1, 3, 3);
    copy.outer = box(0, 0, 11, 10);
    EXPECT_EQ(coordinates(source.outer), (std::vector<std::int32_t>{0, 0, 10, 10}));
    EXPECT_EQ(coordinates(source.holes.front()), (std::vector<std::int32_t>{2, 2, 4, 4}));

    RectilinearPolygon ring = box(0, 0, 10, 5);
    reverseRectilinearRing(ring);
    EXPECT_EQ(coordinates(ring), (std::vector<std::int32_t>{10, 0, 0, 5}));
    EXPECT_LT(doubledSignedArea90(ring), 0);
    reverseRectilinearRing(ring);
    EXPECT_EQ(coordinates(ring), (std::vector<std::int32_t>{0, 0, 10, 5}));
}

// ---- convolution and cycles --------------------------------------------------------------------

TEST(RectilinearConvolution, RectangleAndSquareInOrder)
{
    // Four segments are edges of the first box moved to corners of the second, four the reverse.
    // The edge (0, 0) to (2, 0) stays in place, and the second box's edge (0, 0) to (1, 0) moves
    // to (2, 0). Consecutive entries need not touch; rectilinearCycles joins them.
    const std::vector<IntegerSegment> expected{{{0, 0}, {2, 0}}, {{0, 1}, {0, 0}}, {{2, 0}, {3, 0}},
                                               {{3, 0}, {3, 1}}, {{3, 1}, {3, 2}}, {{3, 2}, {1, 2}},
                                               {{1, 2}, {0, 2}}, {{0, 2}, {0, 1}}};
    const std::vector<IntegerSegment> segments = rectilinearConvolution(box(0, 0, 2, 1), box(0, 0, 1, 1));
    EXPECT_EQ(segments, expected);
    const std::vector<RectilinearPolygon> cycles = rectilinearCycles(segments);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_TRUE(sameRectilinearRegion(cycles.front(), box(0, 0, 3, 2)));
    EXPECT_EQ(cycles.front().size(), 4u); // (2, 0) and its like are gone
    EXPECT_GT(doubledSignedArea90(cycles.front()), 0);

    EXPECT_TRUE(rectilinearConvolution(compactRing({}), box(0, 0, 1, 1)).empty());
    EXPECT_TRUE(rectilinearConvolution(box(0, 0, 1, 1), compactRing({})).empty());
}

TEST(RectilinearConvolution, OnlyConvexVerticesTakeEdges)
{
    // A clockwise B: every vertex turns right, so only B's edges appear, at A's corners.
    const RectilinearPolygon a = box(0, 0, 2, 1);
    const RectilinearPolygon b = clockwiseBox(0, 0, 5, 5);
    const IntegerRing edgesOfB = rectilinearRingPoints(b);
    for (const auto &[from, to] : rectilinearConvolution(a, b)) {
        const IntVector d = to - from;
        EXPECT_TRUE(d.x == 0 || d.y == 0);
        // The edges of A are 2 and 1 long and those of B are 5, so the length alone tells which
        // ring a segment comes from.
        EXPECT_TRUE(std::abs(d.x) == 5 || std::abs(d.y) == 5) << from.x << "," << from.y;
    }
}

TEST(RectilinearCycles, PinwheelGivesOneClockwiseSquare)
{
    // The segments run up, right, down and left and overshoot one another. They cross at (2, 6),
    // (6, 6), (6, 2) and (2, 2), and the tails beyond the crossings, such as (2, 6) to (2, 8),
    // must not appear in the cycle.
    const std::vector<IntegerSegment> pinwheel{{{2, 2}, {2, 8}}, {{2, 6}, {8, 6}}, {{6, 6}, {6, 0}}, {{6, 2}, {0, 2}}};
    const std::vector<RectilinearPolygon> cycles = rectilinearCycles(pinwheel);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(coordinates(cycles.front()), (std::vector<std::int32_t>{2, 6, 6, 2}));
    // Two segments that meet in a corner but never close give no ring.
    EXPECT_TRUE(rectilinearCycles({{{0, 0}, {4, 0}}, {{4, 0}, {4, 4}}}).empty());
}

// ---- hole tests --------------------------------------------------------------------------------

TEST(RectilinearHoleTests, CornerPoints)
{
    struct Case
    {
        std::vector<std::int32_t> ring;
        // The first of three consecutive corners. For 5 in the L-shaped ring these are (0, 4), (0,
        // 0) and (4, 0), whose rectangle has its middle at (2, 2), on the boundary. The rectangle
        // is cut back to that reflex vertex, and its new middle is (1, 1).
        std::uint32_t start;
        IntPoint expected;
    } cases[] = {
        {{0, 0, 4, 2}, 0, {2, 1}},
        {{0, 0, 4, 2}, 3, {2, 1}},
        {{0, 0, 4, 2, 2, 4}, 5, {1, 1}}, // the reflex vertex (2, 2) lies in the corner rectangle
        {{-3, -3, 0, 0}, 0, {-1, -1}},   // halves truncated toward zero
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cornerInteriorPoint(compactRing(c.ring), c.start), c.expected);
    }
    // The corners of a box lead to the same middle, as the first two cases show, and the point is
    // listed once.
    EXPECT_EQ(ringInteriorPoints(box(0, 0, 4, 2)), (std::vector<IntPoint>{{2, 1}}));
}

TEST(RectilinearHoleTests, NeighbourhoodAndRegions)
{
    // The candidate is itself in the list of rings that are tested, so a ring with its own region
    // has to be passed over, or no point could be accepted.
    const RectilinearPolygon candidate = box(0, 0, 10, 10);
    const RectilinearPolygon other = box(6, 0, 8, 10);
    // (5, 5) is outside `other`, but its right neighbour lies on its boundary.
    EXPECT_FALSE(isClearOfOtherCandidates(candidate, {candidate, other}, {5, 5}));
    EXPECT_TRUE(isClearOfOtherCandidates(candidate, {candidate, other}, {3, 5}));
    // The same region stored from another corner does not reject the point.
    EXPECT_TRUE(isClearOfOtherCandidates(candidate, {candidate, compactRing({10, 10, 0, 0})}, {5, 5}));

    EXPECT_TRUE(sameRectilinearRegion(box(0, 0, 4, 2), compactRing({4, 2, 0, 0})));
    EXPECT_FALSE(sameRectilinearRegion(box(0, 0, 4, 2), box(0, 0, 4, 3)));
    // Repeated corners, an edge that turns back along another and a flat ring: the
    // region that the ring draws.
    EXPECT_TRUE(sameRectilinearRegion(compactRing({0, 0, 0, 0, 10, 5}), box(0, 0, 10, 5)));
    // The record decodes to (0, 0), (10, 0), (10, 5), (0, 5), (0, 5), (0, 0). The edges without
    // length draw nothing, so the box remains.
    EXPECT_TRUE(sameRectilinearRegion(compactRing({0, 0, 10, 5, 0, 5}), box(0, 0, 10, 5)));
    EXPECT_TRUE(sameRectilinearRegion(compactRing({0, 0, 10, 0}), compactRing({})));
    EXPECT_TRUE(sameRectilinearPolygonRegion(polygon(box(0, 0, 9, 9), {box(1, 1, 2, 2)}),
                                             polygon(compactRing({9, 9, 0, 0}), {clockwiseBox(1, 1, 2, 2)})));
    EXPECT_FALSE(sameRectilinearPolygonRegion(polygon(box(0, 0, 9, 9), {box(1, 1, 2, 2)}), polygon(box(0, 0, 9, 9))));
}

// ---- sums and inner fit -------------------------------------------------------------------------

struct SumCase
{
    const char *name;
    RectilinearPolygonWithHoles p;
    RectilinearPolygonWithHoles q;
    RectilinearPolygonWithHoles expected;
};

std::vector<SumCase> sumCases()
{
    // A hole shrinks by the size of the second operand. The hole from 2 to 8 and a square from -2
    // to 0 leave 2 to 6, while the narrow hole, 1 wide against 2, vanishes. In the last case 5 to
    // 25 becomes 5 to 21 with a box 4 wide.
    const RectilinearPolygonWithHoles frame = polygon(box(0, 0, 10, 10), {clockwiseBox(2, 2, 8, 8)});
    return {
        {"rectangle plus square", polygon(box(0, 0, 2, 1)), polygon(box(0, 0, 1, 1)), polygon(box(0, 0, 3, 2))},
        {"frame with hole", frame, polygon(box(-2, -2, 0, 0)), polygon(box(-2, -2, 10, 10), {clockwiseBox(2, 2, 6, 6)})},
        {"hole too narrow", polygon(box(0, 0, 10, 10), {clockwiseBox(2, 2, 3, 8)}), polygon(box(-2, -2, 0, 0)),
         polygon(box(-2, -2, 10, 10))},
        // Both operands have holes that take the other's box; only the first's are cut.
        {"both with holes", polygon(box(0, 0, 30, 30), {clockwiseBox(5, 5, 25, 25)}),
         polygon(box(-4, -4, 0, 0), {clockwiseBox(-3, -3, -1, -1)}),
         polygon(box(-4, -4, 30, 30), {clockwiseBox(5, 5, 21, 21)})},
    };
}

TEST(RectilinearSum, CasesAndTheirTurnedCopies)
{
    for (const SumCase &c : sumCases()) {
        const RectilinearPolygonWithHoles sum = rectilinearMinkowskiSumWithHoles(c.p, c.q);
        EXPECT_TRUE(sameRegion(sum, c.expected)) << c.name;
        EXPECT_EQ(sum.holes.size(), c.expected.holes.size()) << c.name;
        // Turning both operands a quarter and moving them turns the sum and moves it by
        // both moves.
        const IntPoint byP{7, -3};
        const IntPoint byQ{-11, 5};
        const RectilinearPolygonWithHoles moved = rectilinearMinkowskiSumWithHoles(turned(c.p, byP), turned(c.q, byQ));
        // The two moves add up to (7 - 11, -3 + 5) = (-4, 2), applied after the turn.
        EXPECT_TRUE(sameRegion(moved, turned(c.expected, {byP.x + byQ.x, byP.y + byQ.y}))) << c.name;
    }
}

TEST(RectilinearSum, EmptyOperands)
{
    // An empty operand leaves the other one as it is, in a list of one polygon; the sum does not
    // become empty.
    const std::vector<RectilinearPolygonWithHoles> first = rectilinearMinkowskiSum(compactRing({}), box(0, 0, 2, 2));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(coordinates(first.front().outer), (std::vector<std::int32_t>{0, 0, 2, 2}));
    const std::vector<RectilinearPolygonWithHoles> second = rectilinearMinkowskiSum(box(0, 0, 3, 3), compactRing({}));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(coordinates(second.front().outer), (std::vector<std::int32_t>{0, 0, 3, 3}));
}

TEST(RectilinearInnerFit, CasesAndTheirTurnedCopies)
{
    struct Case
    {
        const char *name;
        RectilinearPolygon region;
        RectilinearPolygonWithHoles part;
        // The places that the part's reference point, its origin, can take. A square from 0 to 2
        // in a region from 0 to 10 gives 0 to 8, one from -1 to 1 gives 1 to 9. A part of exact
        // size has a single place, which has no area and therefore gives no ring.
        std::vector<RectilinearPolygon> expected;
    } cases[] = {
        {"small square", box(0, 0, 10, 10), polygon(box(0, 0, 2, 2)), {box(0, 0, 8, 8)}},
        {"reference point inside", box(0, 0, 10, 10), polygon(box(-1, -1, 1, 1)), {box(1, 1, 9, 9)}},
        {"exact size", box(0, 0, 10, 10), polygon(box(0, 0, 10, 10)), {}},
        {"too wide", box(0, 0, 10, 10), polygon(box(0, 0, 11, 2)), {}},
        {"L-shaped region", compactRing({0, 0, 10, 4, 4, 10}), polygon(box(0, 0, 2, 2)),
         {compactRing({0, 0, 8, 2, 2, 8})}},
    };
    for (const Case &c : cases) {
        const RectilinearPolygon regionBefore = c.region;
        const RectilinearPolygonWithHoles partBefore = c.part;
        const std::vector<RectilinearPolygon> rings = rectilinearInnerFitRings(c.region, c.part);
        EXPECT_EQ(c.region, regionBefore);
        EXPECT_EQ(c.part, partBefore);
        ASSERT_EQ(rings.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            EXPECT_TRUE(sameRectilinearRegion(rings[i], c.expected[i])) << c.name;
        }
        // Region turned and moved by m, part turned: the regions turn and move by m.
        const IntPoint by{13, -6};
        // The part is turned about its origin but not moved, because moving it would shift the
        // places of its reference point the opposite way.
        const std::vector<RectilinearPolygon> moved = rectilinearInnerFitRings(turned(c.region, by), turned(c.part, {}));
        ASSERT_EQ(moved.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            EXPECT_TRUE(sameRectilinearRegion(moved[i], turned(c.expected[i], by))) << c.name;
        }
    }
}

// ---- the two models agree ------------------------------------------------------------------------

// Random orthogonal regions: unions of grid cells (the inner cells of a grid, each left out
// at random), as counter-clockwise rings.
std::vector<IntegerRing> randomOrthogonalRegions(std::mt19937 &random, std::int32_t cell, int grid)
{
    std::bernoulli_distribution coin(0.55);
    PolygonSet set;
    // The outermost cells are never used, so the regions can serve as holes of a frame over the
    // whole grid without touching its border: with 6 cells of size 6 they stay between 6 and 30 of
    // 36.
    for (int x = 1; x + 1 < grid; ++x) {
        for (int y = 1; y + 1 < grid; ++y) {
            if (coin(random)) {
                set = uniteRing(set, rectangle(x * cell, y * cell, (x + 1) * cell, (y + 1) * cell));
            }
        }
    }
    std::vector<IntegerRing> regions;
    for (const IntegerPolygon &piece : Internal::polygonsOf(set)) {
        // Holes inside a merged region are left out, since the inner-fit functions take a plain
        // ring as region.
        regions.push_back(piece.outer);
    }
    return regions;
}

TEST(RectilinearTwins, SumAndInnerFitAgreeWithTheGeneralModel)
{
    std::mt19937 random(20261219);
    int compared = 0;
    for (int round = 0; round < 10; ++round) {
        const std::int32_t cell = 6;
        const int grid = 6;
        const std::vector<IntegerRing> regions = randomOrthogonalRegions(random, cell, grid);
        RectilinearPolygonWithHoles frame{box(0, 0, grid * cell, grid * cell), {}};
        for (const IntegerRing &region : regions) {
            frame.holes.push_back(rectilinearRingOf(reversedRing(region)));
        }
        std::uniform_int_distribution<int> side(1, 7);
        // The box has the origin inside and sides of 2 to 14, against cells of 6, so that some
        // regions take the part and others do not. The order in which the four random calls run is
        // up to the compiler, which is harmless as both models get the same part.
        const RectilinearPolygonWithHoles part = polygon(box(-side(random), -side(random), side(random), side(random)));
        IntegerPolygon reflectedPart = integerPolygonOf(part);
        // Negating both coordinates is a half turn, which keeps the ring counter-clockwise. Both
        // models then add the same reflected part to the same frame.
        scalePolygon(reflectedPart, -1.0);
        const RectilinearPolygonWithHoles sum90 =
            rectilinearMinkowskiSumWithHoles(frame, polygon(rectilinearRingOf(reflectedPart.outer)));
        const IntegerPolygon sum = minkowskiSum(integerPolygonOf(frame), reflectedPart);
        EXPECT_TRUE(polygonsEqual(integerPolygonOf(sum90), sum)) << round;

        for (const IntegerRing &region : regions) {
            const std::vector<RectilinearPolygon> fit90 = rectilinearInnerFitRings(rectilinearRingOf(region), part);
            const std::vector<IntegerRing> fit = innerFitRings(region, integerPolygonOf(part));
            ASSERT_EQ(fit90.size(), fit.size()) << round;
            for (std::size_t i = 0; i < fit.size(); ++i) {
                EXPECT_TRUE(ringsEqual(rectilinearRingPoints(fit90[i]), fit[i])) << round;
                ++compared;
            }
        }
    }
    // If no region ever took a part, the inner loops would compare nothing and the test would pass
    // without proof. At least six compared rings are required.
    EXPECT_GT(compared, 5);
}

} // namespace

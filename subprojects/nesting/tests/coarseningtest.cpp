// Conservative coarsening: corner flips of rectilinear rings, inlet closing and vertex
// reduction of point rings, and the direction every step may change a region in.

#include "prestepstestsupport.hpp"

#include "intpolygon/polygonsets.hpp"
#include "intpolygon/minkowski.hpp"
#include "presteps/coarsening.hpp"

#include <cmath>
#include <random>

namespace {

using namespace vngeo::d2;
using namespace inttest;

// `outer` covers every point of `inner`.
bool covers(const IntegerRing &outer, const IntegerRing &inner)
{
    return Internal::polygonsOf(subtractRing(Internal::ringSet(inner), outer)).empty();
}

IntegerRing turnedAndMoved(IntegerRing ring, const IntPoint &by)
{
    for (IntPoint &p : ring) {
        p = {-p.y + by.x, p.x + by.y};
    }
    return ring;
}

const std::vector<std::int32_t> lRing{0, 0, 4, 2, 2, 4}; // (0,0) (4,0) (4,2) (2,2) (2,4) (0,4)

TEST(CornerFlips, LRingGrowsToItsBoxOrLosesOneArm)
{
    const RectilinearPolygon l = compactRing(lRing);
    const IntegerRing points = rectilinearRingPoints(l);

    const RectilinearPolygon grown = coarsenRectilinearRing(l, false, false, 4);
    EXPECT_TRUE(ringsEqual(rectilinearRingPoints(grown), rectangle(0, 0, 4, 4)));

    const RectilinearPolygon shrunk = coarsenRectilinearRing(l, false, true, 4);
    ASSERT_EQ(shrunk.size(), 4u);
    EXPECT_EQ(doubledSignedArea90(shrunk), 16); // one 2 x 2 arm cut off
    EXPECT_TRUE(covers(points, rectilinearRingPoints(shrunk)));

    // The clockwise twin goes the same way.
    RectilinearPolygon reversed = l;
    reverseRectilinearRing(reversed);
    const RectilinearPolygon grownBack = coarsenRectilinearRing(reversed, true, false, 4);
    EXPECT_TRUE(ringsEqual(rectilinearRingPoints(grownBack), rectangle(0, 0, 4, 4)));

    // Turned and moved, the result turns and moves alike.
    const IntPoint by{9, -4};
    const RectilinearPolygon moved = coarsenRectilinearRing(rectilinearRingOf(turnedAndMoved(points, by)), false, false, 4);
    EXPECT_TRUE(ringsEqual(rectilinearRingPoints(moved), turnedAndMoved(rectangle(0, 0, 4, 4), by)));
}

TEST(CornerFlips, SmallRingsAndPolygonsStay)
{
    const RectilinearPolygon l = compactRing(lRing);
    EXPECT_EQ(coarsenRectilinearRing(l, false, false, 6), l);
    EXPECT_EQ(coarsenRectilinearRing(compactRing({0, 0, 3, 3}), false, true, 1), compactRing({0, 0, 3, 3}));
    const RectilinearPolygonWithHoles polygon{l, {compactRing({1, 1, 0, 0})}};
    EXPECT_EQ(coarsenPolygonWithHoles(polygon, -5, false, 16, -5.0), polygon);
}

TEST(CornerFlips, FlipRefusedWhileAnotherVertexLiesInItsRectangle)
{
    // A comb: growing may fill each notch, shrinking only where no other tooth is in the way.
    const IntegerRing comb{{0, 0}, {10, 0}, {10, 4}, {8, 4}, {8, 2}, {6, 2}, {6, 4}, {4, 4},
                           {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    for (const bool shrink : {false, true}) {
        const RectilinearPolygon coarse = coarsenRectilinearRing(rectilinearRingOf(comb), false, shrink, 4);
        const IntegerRing points = rectilinearRingPoints(coarse);
        EXPECT_TRUE(shrink ? covers(comb, points) : covers(points, comb)) << shrink;
    }
}

// A counter-clockwise square with a bay of doubled area 12 in its lower side.
const IntegerRing bay{{0, 0}, {4, 0}, {4, 3}, {6, 3}, {6, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(InletClosing, BayClosesUpToTheAreaLimit)
{
    EXPECT_EQ(closeInlets(bay, 12, false, false, 5.0),
              (IntegerRing{{0, 0}, {4, 0}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(closeInlets(bay, 11, false, false, 5.0), bay); // one unit above the limit
    EXPECT_EQ(closeInlets(bay, 12, false, true, 5.0), bay);  // shrinking never fills a bay
    EXPECT_EQ(closeInlets(bay, 12, false, false, 4.0), bay); // the mouth is not shorter than the limit
    EXPECT_EQ(closeInlets(bay, -1, false, false, -1.0), bay);
    // The bay around the first vertex is never closed.
    EXPECT_EQ(closeInlets(rotatedStart(bay, 3), 12, false, false, 5.0), rotatedStart(bay, 3));
}

TEST(InletClosing, SegmentAndChordTests)
{
    EXPECT_TRUE(segmentContainsPoint({{0, 0}, {4, 2}}, {2, 1}));
    EXPECT_FALSE(segmentContainsPoint({{0, 0}, {4, 2}}, {6, 3}));
    EXPECT_TRUE(segmentContainsPoint({{5, 0}, {0, 0}}, {5, 0}));
    EXPECT_FALSE(segmentContainsPoint({{3, 3}, {3, 3}}, {3, 3}));
    EXPECT_TRUE(chordCrossesEdge({{0, 0}, {4, 0}}, {{2, -1}, {2, 1}}));
    EXPECT_FALSE(chordCrossesEdge({{0, 0}, {4, 0}}, {{2, 0}, {2, 1}})); // touching only
}

TEST(VertexReduction, Cases)
{
    // Collinear and repeated points go first, whatever the limit.
    EXPECT_EQ(reduceRingVertices({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}, false, false, 16),
              rectangle(0, 0, 10, 10));
    // A square cannot grow to three vertices: every edge replacement meets at a right angle.
    EXPECT_EQ(reduceRingVertices(rectangle(0, 0, 10, 10), false, false, 3), rectangle(0, 0, 10, 10));
    // Shrinking cuts convex corners off; the result lies inside.
    const IntegerRing octagon{{3, 0}, {7, 0}, {10, 3}, {10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}};
    const IntegerRing inside = reduceRingVertices(octagon, false, true, 4);
    EXPECT_EQ(inside.size(), 4u);
    EXPECT_TRUE(covers(octagon, inside));
    // Growing cannot replace an edge whose neighbours meet at a right angle or sharper...
    EXPECT_EQ(reduceRingVertices(octagon, false, false, 4), octagon);
    // ...but replaces the edges of a flatter polygon by the meeting point of their
    // neighbours' lines.
    IntegerRing sixteen;
    for (int k = 0; k < 16; ++k) {
        sixteen.push_back({static_cast<std::int32_t>(std::lround(1000 * std::cos(M_PI * k / 8))),
                           static_cast<std::int32_t>(std::lround(1000 * std::sin(M_PI * k / 8)))});
    }
    const IntegerRing around = reduceRingVertices(sixteen, false, false, 8);
    EXPECT_EQ(around.size(), 8u);
    EXPECT_TRUE(covers(around, sixteen));
}

TEST(CoarsenRing, ClockwiseRingsVanishUpToTheAreaLimit)
{
    const IntegerRing hole = reversedRing(rectangle(0, 0, 3, 2)); // doubled area -12
    EXPECT_TRUE(coarsenRing(hole, 12, false, 16, 0.0).empty());
    EXPECT_FALSE(coarsenRing(hole, 11, false, 16, 0.0).empty());
    EXPECT_FALSE(coarsenRing(rectangle(0, 0, 3, 2), 1000, false, 16, 0.0).empty());
    EXPECT_EQ(coarsenRing({{1, 1}, {4, 4}}, 1000, false, 16, 1000.0), (IntegerRing{{1, 1}, {4, 4}}));
    const IntegerPolygon polygon{rectangle(0, 0, 30, 30), {hole, reversedRing(rectangle(10, 10, 20, 20))}};
    const IntegerPolygon coarse = coarsenPolygonWithHoles(polygon, 12, false, 16, 0.0);
    ASSERT_EQ(coarse.holes.size(), 1u);
    EXPECT_TRUE(ringsEqual(coarse.holes.front(), polygon.holes.back()));
}

// A star of n points around the origin with radii between r/2 and r.
IntegerRing randomStar(std::mt19937 &random, int n, double r)
{
    std::uniform_real_distribution<double> radius(0.5 * r, r);
    IntegerRing ring;
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * M_PI * k / n;
        const double rk = radius(random);
        ring.push_back({static_cast<std::int32_t>(std::lround(rk * std::cos(angle))),
                        static_cast<std::int32_t>(std::lround(rk * std::sin(angle)))});
    }
    return removeCollinearPoints(ring);
}

TEST(CoarsenRing, GrowsOrShrinksOnlyAndReachesSixteenVertices)
{
    std::mt19937 random(1219);
    const double s = 23170.47500592079 / 3000.0;
    for (int round = 0; round < 40; ++round) {
        const IntegerRing star = randomStar(random, 8 + round * 6, 20000);
        for (const bool shrink : {false, true}) {
            const IntegerRing coarse =
                coarsenRing(star, coarseningAreaLimit(s), shrink, coarseningMaxVertices, coarseningChordLimit(s));
            EXPECT_TRUE(shrink ? covers(star, coarse) : covers(coarse, star)) << round << " " << shrink;
            if (!shrink) {
                EXPECT_LE(coarse.size(), 16u) << round;
            }
        }
    }
}

} // namespace

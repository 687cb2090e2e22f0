// Sampling of outlines and the repair of rings that are not simple.

#include "inttestsupport.hpp"

#include "vngeo/d2/polygon.hpp"
#include "intpolygon/outlinerepair.hpp"

#include <cmath>

namespace {

using namespace vngeo::d2;
using namespace inttest;
using vngeo::Point2d;

TEST(OutlineSampling, EmptyPolygonGivesNoPoints)
{
    const SampledOutline outline = sampleOutline(Polygon(), false, 0.1);
    EXPECT_TRUE(outline.points.empty());
    EXPECT_TRUE(outline.origins.empty());
}

TEST(OutlineSampling, LinesGiveTheirStartsAndContinuingLinesMerge)
{
    // The bottom side is drawn as two segments; they become one.
    const Polygon polygon(Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(10, 0)),
                               Segment(Point2d(10, 0), Point2d(10, 5)), Segment(Point2d(10, 5), Point2d(0, 5)),
                               Segment(Point2d(0, 5), Point2d(0, 0))});
    const SampledOutline outline = sampleOutline(polygon, false, 0.1);
    ASSERT_EQ(outline.points.size(), 4u);
    EXPECT_EQ(outline.points[1], Point2d(10, 0));
    EXPECT_EQ(outline.origins, (PositionEntries{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(OutlineSampling, ArcsAreLaidAroundOrInsideWithinTheTolerance)
{
    // Laid around the part (shrink false), the convex arcs become tangent polylines outside
    // their circle; inside it (shrink true), chords with their corners on the circle. Either
    // way no edge strays further than the tolerance from its arc.
    const double radius = 10;
    const Polygon slot(Path{Segment(Point2d(0, 0), Point2d(20, 0)),
                            Segment(Point2d(20, 0), Point2d(20, 20), Point2d(20, 10), Segment::Type::arcCcw),
                            Segment(Point2d(20, 20), Point2d(0, 20)),
                            Segment(Point2d(0, 20), Point2d(0, 0), Point2d(0, 10), Segment::Type::arcCcw)});
    for (const bool shrink : {false, true}) {
        for (const double tolerance : {0.5, 0.01}) {
            const SampledOutline outline = sampleOutline(slot, shrink, tolerance);
            ASSERT_EQ(outline.points.size(), outline.origins.size());
            std::size_t arcEdges = 0;
            for (std::size_t i = 0; i < outline.points.size(); ++i) {
                const PositionEntry &e = outline.origins[i];
                if (!e.fromArc) {
                    continue;
                }
                ++arcEdges;
                const Point2d centre = e.segmentIndex == 1 ? Point2d(20, 10) : Point2d(0, 10);
                const Point2d &p = outline.points[i];
                const Point2d &q = outline.points[(i + 1) % outline.points.size()];
                const double atP = std::hypot(p.x() - centre.x(), p.y() - centre.y());
                const double middle = std::hypot((p.x() + q.x()) / 2 - centre.x(), (p.y() + q.y()) / 2 - centre.y());
                if (shrink) {
                    EXPECT_NEAR(atP, radius, 1e-9);
                    EXPECT_LE(radius - middle, tolerance + 1e-9);
                } else {
                    EXPECT_GE(atP, radius - 1e-9);
                    EXPECT_LE(atP, radius + tolerance + 1e-9);
                    EXPECT_GE(middle, radius - 1e-9);
                }
            }
            EXPECT_GE(arcEdges, 4u);
        }
    }
}

TEST(OutlineSampling, SelfCrossingOutlineIsRepairedAroundAndEmptyInside)
{
    // A bow tie: laid around, its counter-clockwise lobe with the crossing as a corner;
    // inside, nothing.
    const Polygon eight(Path{Segment(Point2d(0, 0), Point2d(10, 10)), Segment(Point2d(10, 10), Point2d(10, 0)),
                             Segment(Point2d(10, 0), Point2d(0, 10)), Segment(Point2d(0, 10), Point2d(0, 0))});
    EXPECT_TRUE(sampleOutline(eight, true, 0.1).points.empty());
    const SampledOutline around = sampleOutline(eight, false, 0.1);
    EXPECT_EQ(around.points.size(), 3u);
    EXPECT_TRUE(around.isSimple());
}

TEST(RingRepair, SimpleRingComesBack)
{
    const IntegerRing ring{{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}};
    EXPECT_EQ(toSimpleRing(ring), ring);
    EXPECT_EQ(toSimpleRing(reversedRing(ring)), reversedRing(ring));
}

TEST(RingRepair, LargestLoopKeepsTheOrientation)
{
    // A figure eight: a large lobe on the left and a small one on the right.
    const IntegerRing eight{{0, 0}, {20, 12}, {20, 8}, {0, 20}};
    const IntegerRing repaired = toSimpleRing(eight);
    EXPECT_TRUE(isSimpleRing(repaired)) << text(repaired);
    EXPECT_EQ(ringOrientation(repaired), ringOrientation(eight) > 0 ? 1 : -1) << text(repaired);
    const IntegerRing reversedRepaired = toSimpleRing(reversedRing(eight));
    EXPECT_TRUE(isSimpleRing(reversedRepaired));
    EXPECT_EQ(ringOrientation(reversedRepaired), -ringOrientation(repaired));
    // The left lobe: (0, 0), the crossing near (16.7, 10), (0, 20).
    EXPECT_NEAR(std::abs(doubledSignedArea(repaired)), 20 * 16.67, 20);
}

TEST(RingRepair, LoopsAtATouchingVertexAndSpikes)
{
    // Two squares joined at (10, 10), with a spike out of the bottom edge.
    PositionedRing ring{{{0, 0}, {5, 0}, {5, -4}, {5, 0}, {10, 0}, {10, 10}, {16, 10}, {16, 16}, {10, 16}, {10, 10}, {0, 10}},
                        {}};
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
        ring.origins.push_back({static_cast<std::int64_t>(i), 0});
    }
    const PositionedRing loop = repairIntegerContour(ring);
    EXPECT_TRUE(isSimpleRing(loop.points));
    EXPECT_EQ(doubledSignedArea(loop.points), 200) << text(loop.points);
    ASSERT_EQ(loop.origins.size(), loop.points.size());
    for (std::size_t i = 0; i < loop.points.size(); ++i) {
        // Every point keeps the entry it had, found by its point.
        const auto it = std::find(ring.points.begin(), ring.points.end(), loop.points[i]);
        ASSERT_NE(it, ring.points.end());
        if (!(loop.points[i] == IntPoint{10, 10}) && !(loop.points[i] == IntPoint{5, 0})) {
            EXPECT_EQ(loop.origins[i].segmentIndex, it - ring.points.begin()) << i;
        }
    }
}

} // namespace

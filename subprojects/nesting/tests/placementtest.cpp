// The placement of a chromosome: extreme points, decoding, the candidates of the smallest
// piece, the no-fit polygons of placed instances, the layout state and its measures, on
// small hand-made tables.

#include "ga/placement.hpp"
#include "intpolygon/boostadapt.hpp"
#include "prestepstestsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace vnnest;
using namespace vnnest::ga;
using vngeo::d2::IntegerPolygon;
using vngeo::d2::IntegerRing;
using vngeo::d2::IntPoint;
using General = PolygonInformation<AngleConcept::general>;

IntegerPolygon rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         std::vector<IntegerRing> holes = {})
{
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, std::move(holes)};
}

TEST(ExtremePoints, LeftBottomAndBottomLeft)
{
    struct Case
    {
        std::vector<IntPoint> points;
        IntPoint leftBottom, bottomLeft;
    };
    const Case cases[] = {
        {{{0, 5}, {0, 2}, {3, 0}}, {0, 2}, {3, 0}},
        {{{2, 1}, {0, 7}, {0, 3}, {5, 0}}, {0, 3}, {5, 0}},
        {{{4, 4}}, {4, 4}, {4, 4}},
        {{{1, 1}, {1, 1}, {2, 0}, {2, 0}}, {1, 1}, {2, 0}}, // duplicates
        {{{0, 9}, {0, -1}, {0, 4}}, {0, -1}, {0, -1}},
    };
    for (const Case &c : cases) {
        std::vector<IntPoint> a = c.points;
        EXPECT_EQ(leftBottomPoint(a.begin(), a.end()), c.leftBottom);
        std::vector<IntPoint> b = c.points;
        EXPECT_EQ(bottomLeftPoint(b.begin(), b.end()), c.bottomLeft);
    }
    // The points of the smallest x come first afterwards; with all of them the order stays.
    std::vector<IntPoint> points{{2, 1}, {0, 7}, {0, 3}, {5, 0}};
    (void)leftBottomPoint(points.begin(), points.end());
    EXPECT_EQ(points[0].x + points[1].x, 0);
    std::vector<IntPoint> column{{0, 9}, {0, -1}, {0, 4}};
    (void)leftBottomPoint(column.begin(), column.end());
    EXPECT_EQ(column, (std::vector<IntPoint>{{0, 9}, {0, -1}, {0, 4}}));
}

TEST(Placement, CandidatesOfTheSmallestPiece)
{
    const IntegerPolygon a = rectangle(0, 0, 4, 10);  // area 40
    const IntegerPolygon b = rectangle(10, 0, 14, 10); // area 40
    const IntegerPolygon c = rectangle(20, 0, 26, 10); // area 60
    EXPECT_EQ(smallestPieceCandidates<AngleConcept::general>({c, a, b}).size(), 8u);
    EXPECT_EQ(smallestPieceCandidates<AngleConcept::general>({a, c}), a.outer);
    // A square with a square hole: only the outer corners.
    const IntegerPolygon framed = rectangle(0, 0, 10, 10, {{{3, 3}, {3, 6}, {6, 6}, {6, 3}}});
    EXPECT_EQ(smallestPieceCandidates<AngleConcept::general>({framed, rectangle(20, 0, 30, 10)}), framed.outer);
    // The rectilinear form: a frame of net area 100 - 4 beats a plain 10 x 10.
    using inttest::compactRing;
    const vngeo::d2::RectilinearPolygonWithHoles frame90{compactRing({0, 0, 10, 10}), {compactRing({6, 3, 4, 5})}};
    const auto candidates = smallestPieceCandidates<AngleConcept::rectilinear>({{compactRing({20, 0, 30, 10}), {}}, frame90});
    EXPECT_EQ(candidates, (std::vector<IntPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

// One part per entry, a rectangle at the origin per variant; inner-fit regions and the
// no-fit polygons of every pair given.
struct Fixture
{
    General information;
    BoundaryNestor nestor;

    Fixture(const std::vector<std::vector<IntegerPolygon>> &variants, const std::vector<IntegerPolygon> &innerFits,
            std::vector<PartDemand> demand)
    {
        information.boundary = rectangle(0, 0, 1000, 1000).outer;
        information.boundaryArea = 1e6;
        std::vector<std::uint64_t> counts;
        for (const auto &list : variants) {
            auto &entry = information.variants.emplace_back();
            for (const IntegerPolygon &shape : list) {
                entry.push_back({shape, {}});
            }
            counts.push_back(list.size());
        }
        information.innerFitSets = OffsetTable<ModelTypes<AngleConcept::general>::InnerFitSet>::plain(counts);
        for (std::size_t i = 0; i < innerFits.size(); ++i) {
            vngeo::d2::Internal::insertPolygon(information.innerFitSets.data[i], innerFits[i]);
        }
        information.noFitPolygons = OffsetTable<IntegerPolygon>::triangular(counts);
        nestor.parts.resize(variants.size());
        for (auto &part : nestor.parts) {
            part.netArea = 1.0;
        }
        nestor.prepare(std::move(demand));
    }
};

TEST(Placement, DecodingRotationsAndModes)
{
    const IntegerPolygon square = rectangle(0, 0, 10, 10);
    Fixture fixture({{square, square, square, square}, {}}, {}, {{0, 2}, {1, 1}});
    const Chromosome chromosome{{0, 1, 2}, {5, 6, 9}, {3, 4, 1}};
    const std::vector<PlacementRequest> requests = decodeChromosome(fixture.nestor, fixture.information, chromosome);
    // Key 0 first; instance 2 (a part without area) behind every instance with area.
    EXPECT_EQ(requests, (std::vector<PlacementRequest>{{0, 0, 1, 1}, {0, 0, 2, 0}, {1, 1, -1, 1}}));
}

TEST(Placement, NoFitPolygonsOfPlacedInstances)
{
    // Variant 0 of part 0 and variant 0 of part 1: the table holds the pair once, as the
    // positions of part 0 relative to part 1.
    const IntegerPolygon square = rectangle(0, 0, 10, 10);
    Fixture fixture({{square}, {square}}, {}, {{0, 1}, {1, 1}});
    const IntegerPolygon lopsided{{{-3, -1}, {5, -1}, {5, 2}, {-3, 2}}, {}};
    fixture.information.noFitPolygons.data[OffsetTable<IntegerPolygon>::pairIndex(0, 1)] = lopsided;
    PlacedPartRecord placedPart1;
    placedPart1.request = {1, 1, 0, 0};
    placedPart1.position = {100, 50};
    EXPECT_EQ(placedNoFitPolygon(fixture.information, {0, 0, 0, 0}, placedPart1),
              (IntegerPolygon{{{97, 49}, {105, 49}, {105, 52}, {97, 52}}, {}}));
    PlacedPartRecord placedPart0;
    placedPart0.request = {0, 0, 0, 0};
    placedPart0.position = {100, 50};
    EXPECT_EQ(placedNoFitPolygon(fixture.information, {1, 1, 0, 0}, placedPart0),
              (IntegerPolygon{{{103, 51}, {95, 51}, {95, 48}, {103, 48}}, {}}));
}

TEST(Placement, InstancesOneByOne)
{
    // A 30 x 20 part in a region of reference positions [100, 200] x [50, 150].
    Fixture fixture({{rectangle(0, 0, 30, 20)}}, {rectangle(100, 50, 200, 150)}, {{0, 4}});
    fixture.information.noFitPolygons.data[0] = rectangle(-30, -20, 30, 20);
    fixture.nestor.parts[0].netArea = 600;
    LayoutState state = startState(fixture.nestor, fixture.information);
    EXPECT_EQ(state.extent, (IntPoint{INT_MIN, INT_MIN}));
    EXPECT_EQ(state.freeArea, 1e6);
    state.extent = {120, 10};
    std::vector<PlacedPartRecord> records;
    placeRequests(fixture.nestor, fixture.information, {{0, 0, 0, 0}}, state, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].position, (IntPoint{100, 50}));
    EXPECT_EQ(state.extent, (IntPoint{130, 70}));
    EXPECT_EQ(state.freeArea, 1e6 - 600);
    EXPECT_EQ(state.rotationUse[0][0], (RotationUse{1, 1200}));

    // Continued from the record: leftmost beside the first, then lowest beside it.
    placeRequests(fixture.nestor, fixture.information, {{0, 0, 0, 0}, {0, 0, 0, 1}}, state, records);
    EXPECT_EQ(records[1].position, (IntPoint{100, 70}));
    EXPECT_EQ(records[2].position, (IntPoint{130, 50}));
    EXPECT_EQ(records[2].state, state);

    // Out of free area: not placed, the pair remembered once; a part without rotation
    // entries is skipped without being remembered.
    state.freeArea = 100;
    placeRequests(fixture.nestor, fixture.information, {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}}, state, records);
    ASSERT_EQ(records.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_FALSE(records[i].isPlaced());
        EXPECT_EQ(records[i].failedRotations, (std::vector<PartRotation>{{0, 0}}));
        EXPECT_EQ(records[i].state, state);
    }
}

TEST(PlacementMeasures, SharesExtentsAndRotationMixing)
{
    LayoutState state;
    state.startArea = 200;
    state.freeArea = 50;
    state.boundaryDoubledArea = 1000;
    state.boundaryBox = {{0, 0}, {23170, 11585}};
    state.extent = {11585, 5000};
    state.rotationUse = {{{3, 100}, {2, 120}, {0, 0}}, {{4, 100}, {1, 100}}, {}};
    const auto m = placementMeasures(state);
    EXPECT_DOUBLE_EQ(m[0], 0.25);
    EXPECT_NEAR(m[1], 0.5000, 5e-5);
    EXPECT_NEAR(m[2], 0.4316, 5e-5);
    EXPECT_DOUBLE_EQ(m[3], 0.1);
    // A sheet away from the origin measures like the same sheet at it.
    LayoutState moved = state;
    moved.boundaryBox = {{-1000, 2000}, {22170, 13585}};
    moved.extent = {10585, 7000};
    const auto n = placementMeasures(moved);
    EXPECT_DOUBLE_EQ(n[1], m[1]);
    EXPECT_DOUBLE_EQ(n[2], m[2]);
    state.rotationUse.clear();
    EXPECT_EQ(placementMeasures(state)[3], 0.0);
    EXPECT_EQ(smallestUsedRotationArea({{{0, 0}, {2, 70}, {1, 50}}}, 0), 50);
    EXPECT_EQ(smallestUsedRotationArea({{{0, 0}}}, 0), 0);
}

} // namespace

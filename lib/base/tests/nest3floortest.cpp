// The floor of the layered packing: which face of the bin the prism parts stand on, the
// frame of that floor, the settings of its nesting and the nesting of footprints on it.

#include "cam/nest3floor.hpp"

#include "nest3fixtures.hpp"

#include "nesting/api/globalsettings.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using namespace zorv::cam::nest3;
using namespace nest3test;
using vngeo::Point;

struct FloorCase
{
    const char *name;
    Box3 bin;
    double maxHeight;
    bool found;
    double width; // the floor rectangle's upper corner
    double depth;
    // Two bin points and their images in the floor frame.
    Point<double, 3> from1, to1, from2, to2;
};

TEST(Nest3Floor, FirstExtentAboveTheHighestPartStandsUp)
{
    const FloorCase cases[] = {
        {"up z, identity", box(0, 0, 0, 100, 200, 300), 299, true, 100, 200, {0, 0, 0}, {0, 0, 0}, {100, 200, 300},
         {100, 200, 300}},
        {"300 is not above 300", box(0, 0, 0, 100, 200, 300), 300, false, 0, 0, {}, {}, {}, {}},
        {"up y, upper y face the floor", box(10, 20, 30, 110, 220, 60), 50, true, 100, 30, {10, 220, 30}, {0, 0, 0},
         {110, 20, 60}, {100, 30, 200}},
        {"up x", box(0, 0, 0, 100, 20, 30), 50, true, 20, 30, {0, 0, 0}, {0, 0, 0}, {100, 20, 30}, {20, 30, 100}},
        {"up x off the origin", box(5, 6, 7, 105, 26, 37), 50, true, 20, 30, {5, 6, 7}, {0, 0, 0}, {105, 26, 37},
         {20, 30, 100}},
        {"inverted bin", box(0, 0, 0, 100, -200, 300), 10, false, 0, 0, {}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto floor = chooseFloor(c.bin, c.maxHeight);
        ASSERT_EQ(floor.has_value(), c.found);
        if (!floor) {
            continue;
        }
        EXPECT_EQ(floor->rectangle.lower, vngeo::Point2d(0.0, 0.0));
        EXPECT_EQ(floor->rectangle.upper, vngeo::Point2d(c.width, c.depth));
        EXPECT_EQ(vngeo::mapToParent(floor->transformation, c.from1), c.to1);
        EXPECT_EQ(vngeo::mapToParent(floor->transformation, c.from2), c.to2);
    }
}

TEST(Nest3Floor, SettingsOfASmallSearchThatMayLeavePartsOver)
{
    vngeo::Box<double, 2> rectangle;
    rectangle.lower = vngeo::Point2d(0.0, 0.0);
    rectangle.upper = vngeo::Point2d(100.0, 200.0);
    for (const auto &[limit, micro] : std::map<std::int32_t, std::int64_t>{{0, 0}, {100, 100000}, {2500, 2500000}}) {
        const auto s = floorSettings(rectangle, limit, 42.5);
        EXPECT_EQ(s.geneticAlgorithm.timeLimit, micro);
        EXPECT_EQ(s.geneticAlgorithm.populationSize, 20);
        EXPECT_EQ(s.geneticAlgorithm.eliteCount, 3);
        EXPECT_EQ(s.geneticAlgorithm.maxStagnantGenerations, 5);
        EXPECT_EQ(s.geneticAlgorithm.maxGenerations, 50);
        EXPECT_TRUE(s.geneticAlgorithm.stopWhenAllPlaced);
        EXPECT_TRUE(s.keepHoles);
        EXPECT_TRUE(s.useClusters);
        EXPECT_FALSE(s.allPartsRequired);
        EXPECT_EQ(s.nestingDistance, 0);
        EXPECT_EQ(s.boundary.partLimit, 42.5);
        EXPECT_DOUBLE_EQ(s.boundary.area, 20000);
    }
}

TEST(Nest3Floor, NothingWithoutPartsOrFloor)
{
    const InputBin bin{box(0, 0, 0, 100, 200, 300), 100};
    EXPECT_FALSE(floorNesting(bin, {}, 0));
    EXPECT_FALSE(floorNesting(bin, {{vngeo::d2::createRectangle(0, 0, 10, 10), 300, 1, 1}}, 0));
    EXPECT_FALSE(
        floorNesting({box(0, 0, 0, -100, 200, 300), 100}, {{vngeo::d2::createRectangle(0, 0, 10, 10), 1, 1, 1}}, 0));
}

// Footprints nested on the floor: every copy once, inside the rectangle, and the part
// index the caller's, not the engine's order.
TEST(Nest3Floor, FootprintsPlacedWithTheCallersIndices)
{
    // The large part first: the engine orders its records by ascending area.
    const std::vector<FloorPart> parts{
        {vngeo::d2::createRectangle(0, 0, 60, 30), 5, 2, 1},
        {vngeo::d2::createRectangle(0, 0, 10, 10), 5, 4, 1},
    };
    const auto floor = floorNesting({box(0, 0, 0, 100, 80, 50), 1000}, parts, 0);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->transformation, CS{});
    std::map<std::int32_t, std::int64_t> placed;
    for (const auto &entry : floor->nestings) {
        for (const auto &item : entry.items) {
            placed[item.partIndex] += entry.count;
            // The placed footprint's box tells which part it is and lies on the floor.
            const auto &p = parts[static_cast<std::size_t>(item.partIndex)].footprint;
            vngeo::Box<double, 2> moved;
            for (const auto &corner : p.points()) {
                moved = vngeo::extended(moved, vngeo::mapToParent(item.placement, corner));
            }
            EXPECT_NEAR((moved.upper.x() - moved.lower.x()) * (moved.upper.y() - moved.lower.y()), p.area(), 1e-6);
            EXPECT_GE(moved.lower.x(), -1e-6);
            EXPECT_GE(moved.lower.y(), -1e-6);
            EXPECT_LE(moved.upper.x(), 100 + 1e-6);
            EXPECT_LE(moved.upper.y(), 80 + 1e-6);
        }
    }
    EXPECT_EQ(placed[0], 2);
    EXPECT_EQ(placed[1], 4);
}

TEST(Nest3Floor, LayerMassBoundedByTheBinsWeight)
{
    // Ten squares of mass 3 fit the floor by area, but a layer may hold at most 10 in
    // mass: every nesting carries at most three.
    const auto nestings = nestOnRectangle({vngeo::Point2d(0.0, 0.0), vngeo::Point2d(100.0, 100.0)},
                                          {{vngeo::d2::createRectangle(0, 0, 10, 10), 5, 10, 3}}, 0, 10);
    ASSERT_FALSE(nestings.empty());
    for (const auto &entry : nestings) {
        EXPECT_LE(entry.items.size(), 3u);
    }
}

} // namespace

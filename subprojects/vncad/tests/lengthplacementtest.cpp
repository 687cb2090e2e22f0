// Placing a length dimension clear of a scene: the offset search (doubling, then
// bisection) and what counts as a collision.

#include "measure/lengthplacement.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using vngeo::d2::Scene;
using vngeo::d2::Segment;

constexpr double fontSize = 30;
constexpr double unitsPerPixel = 0.1; // labels 3 high, 2.25 wide per byte
constexpr double clearance = 4;

// The factor by which the symbol between (0, 0) and (10, 0) was pushed along (0, 1): its
// dimension line starts at y = -2 before the push.
double pushedFactor(const Scene &scene)
{
    const auto symbol =
        vncad::placeLengthDimension(scene, "12.34", {0, 0}, {10, 0}, fontSize, unitsPerPixel, clearance, {0, 1});
    EXPECT_TRUE(symbol.has_value());
    return symbol ? symbol->line[0].from.y() + 2 : 0;
}

// The x of the outline's left side for that symbol (the label's left end) before any push.
double outlineLeft()
{
    const auto symbol = vncad::buildLengthDimensionSymbol("12.34", vncad::frameOf({0, 0}, {1, 0}, {0, 1}), true, 10,
                                                          fontSize);
    const auto outline = vncad::lengthSymbolOutline(symbol, fontSize, unitsPerPixel);
    double left = outline.corners[0].x();
    for (const Point2d &c : outline.corners) {
        left = std::min(left, c.x());
    }
    return left;
}

TEST(measureLengthPlacement, CoincidentPointsGiveNoSymbol)
{
    const Scene scene;
    for (const Point2d &p2 : {Point2d(3, 4), Point2d(3 + 0.00009, 4)}) {
        EXPECT_FALSE(vncad::placeLengthDimension(scene, "0.00", {3, 4}, p2, fontSize, unitsPerPixel, clearance, {0, 1})
                         .has_value());
    }
}

TEST(measureLengthPlacement, EmptySceneMovesByTheDirection)
{
    const Scene scene;
    const Point2d p1(1, 2);
    const Point2d p2(7, 10);
    const auto placed = vncad::placeLengthDimension(scene, "10.00", p1, p2, fontSize, unitsPerPixel, clearance, {-3, 1});
    ASSERT_TRUE(placed.has_value());
    const auto built = vncad::buildLengthDimensionSymbol("10.00", vncad::frameOf(p1, {0.6, 0.8}, {-0.8, 0.6}), true, 10,
                                                         fontSize);
    EXPECT_EQ(placed->line[0].from, built.line[0].from + Vector2d(-3, 1));
    EXPECT_EQ(placed->line[0].to, built.line[0].to + Vector2d(-3, 1));
    EXPECT_EQ(placed->label.position, built.label.position + Vector2d(-3, 1));
    EXPECT_EQ(placed->label.text, "10.00");
    EXPECT_EQ(placed->endArrow.path.size(), 3u);
    EXPECT_EQ(placed->endArrow.path[1].from, built.endArrow.path[1].from + Vector2d(-3, 1));
    EXPECT_EQ(placed->startArrow.path[1].from, built.startArrow.path[1].from + Vector2d(-3, 1));

    // No direction: p2 - p1 turned by -90 degrees, (0, -10) for (0, 0) -> (10, 0).
    const auto down = vncad::placeLengthDimension(scene, "10.00", {0, 0}, {10, 0}, fontSize, unitsPerPixel, clearance,
                                                  {0, 0});
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->line[0].from, Point2d(0, -12));
    EXPECT_EQ(down->line[0].to, Point2d(10, -12));
}

TEST(measureLengthPlacement, SearchOfTheOffset)
{
    // A vertical scene line through the outline's left side, from far below up to a top
    // end: the outline moved by f collides exactly while f < top + 3 + clearance.
    const double left = outlineLeft();
    struct Row
    {
        const char *name;
        double top;
        double factor;
    };
    const std::vector<Row> rows{
        {"clear at once", -100, 1},
        // Collides at 1 only: 1 tested again, then [1, 2] halved; 1.5 is exactly at the
        // clearance and so free.
        {"collides at factor 1 only", -5.5, 1.5},
        {"collides below 3.5", -3.5, 3.5},
        // Growth to 16384, then the midpoints 8192, 12288 (hits), 14336, 13312 (free),
        // 12800 (hit), 13056 (free), 12928, 12992 (hits).
        {"collides up to 13007", 13000, 13056},
        {"collides everywhere", 1e9, 16384},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        scene.add(Segment(Point2d(left, -1e6), Point2d(left, row.top)));
        EXPECT_EQ(pushedFactor(scene), row.factor);
    }
}

TEST(measureLengthPlacement, WhatCollides)
{
    // At factor 1 the outline spans y from -2 to 4 and x from -1.1875 to 10.0625; every
    // object below lies 3 above it (within the clearance 4) or is of a kind not tested.
    const vngeo::d2::Path bar{Segment(2, 7, 8, 7)};
    struct Row
    {
        const char *name;
        Scene scene;
        bool pushed;
    };
    std::vector<Row> rows;
    rows.push_back({"empty", Scene(), false});
    {
        Scene s;
        s.add(Segment(2, 7, 8, 7));
        rows.push_back({"segment", std::move(s), true});
    }
    {
        Scene s;
        s.add(vngeo::d2::Path(bar));
        rows.push_back({"path", std::move(s), true});
    }
    {
        Scene s;
        s.add(vngeo::d2::createRectangle(2, 7, 8, 9));
        rows.push_back({"polygon", std::move(s), true});
    }
    {
        Scene s;
        s.add(Point2d(5, 5));
        rows.push_back({"point objects are not tested", std::move(s), false});
    }
    {
        // A line crossing the outline through the middles of its long sides, its ends far
        // from every edge: nearness of lines is decided at their end points.
        Scene s;
        s.add(Segment(5, -100, 5, 100));
        rows.push_back({"crossing line", std::move(s), false});
    }
    {
        // A text hanging down from y = 10: at the placement's size (3 high) its lower
        // corners are at y = 7; its own small style does not count.
        Scene s;
        vngeo::d2::scene::Style small;
        small.fontSize = 1;
        s.add(vngeo::d2::Text{"X", {5, 10}, {1, 0}, {0, -1}}, small);
        rows.push_back({"text at the placement's size", std::move(s), true});
    }
    {
        Scene s;
        s.add(vngeo::d2::Text{"X", {5, 10}, {1, 0}, {0, 1}});
        rows.push_back({"text reaching away", std::move(s), false});
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const double factor = pushedFactor(row.scene);
        if (row.pushed) {
            EXPECT_GT(factor, 1);
        } else {
            EXPECT_EQ(factor, 1);
        }
    }
}

TEST(measureLengthPlacement, CollisionTestOfAPath)
{
    const Scene scene;
    vngeo::d2::OrientedRectangle outline;
    outline.corners = {Point2d(0, 0), Point2d(10, 0), Point2d(10, 5), Point2d(0, 5)};
    vncad::DimensionCollisionTest test{scene, outline, 2.0, {0, 1}, 1.0, fontSize, unitsPerPixel};
    const vngeo::d2::Path above{Segment(3, 7.5, 6, 7.5)};
    EXPECT_TRUE(test.collidesWithPath(above)) << "1.5 above the moved top edge";
    test.factor = 0.5;
    EXPECT_FALSE(test.collidesWithPath(above)) << "2 above: not strictly below the clearance";
    EXPECT_FALSE(test.collidesWithPath({}));
}

} // namespace

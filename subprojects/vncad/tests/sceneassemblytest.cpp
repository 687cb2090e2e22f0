#include "measure/sceneassembly.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vngeo::Point2d;

vngeo::Box<double, 2> box(double x0, double y0, double x1, double y1)
{
    vngeo::Box<double, 2> b;
    b.lower = {x0, y0};
    b.upper = {x1, y1};
    return b;
}

std::string text(const std::vector<Point2d> &points)
{
    std::string s;
    for (const auto &p : points) {
        s += "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
    }
    return s;
}

struct CrossingCase
{
    const char *name;
    Point2d from;
    Point2d to;
    std::vector<Point2d> expected; // sides left, bottom, top, right
};

TEST(SegmentBoxIntersections, CrossingsInSideOrder)
{
    const auto square = box(0, 0, 10, 10);
    const std::vector<CrossingCase> cases{
        {"through the lower left corner, once per side", {-5, -5}, {5, 5}, {{0, 0}, {0, 0}}},
        {"through the upper right corner", {5, 5}, {15, 15}, {{10, 10}, {10, 10}}},
        {"vertical through the horizontal sides", {5, -5}, {5, 15}, {{5, 0}, {5, 10}}},
        {"ending inside, across the bottom", {5, -5}, {5, 5}, {{5, 0}}},
        {"horizontal: only the upright sides", {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
        {"lying on the left side: parallel to it", {0, -5}, {0, 15}, {{0, 0}, {0, 10}}},
        {"parallel beside the box", {-1, -5}, {-1, 15}, {}},
        {"inside", {1, 1}, {9, 8}, {}},
        {"outside", {20, 20}, {30, 25}, {}},
        {"short of the side", {-5, 5}, {-0.001, 5}, {}},
        {"ending on the side", {-5, 5}, {0, 5}, {{0, 5}}},
    };
    for (const auto &c : cases) {
        const auto points = vncad::segmentBoxIntersections(square, vngeo::d2::Segment(c.from, c.to));
        ASSERT_EQ(points.size(), c.expected.size()) << c.name << ": " << text(points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.expected[i].x(), 1e-12) << c.name;
            EXPECT_NEAR(points[i].y(), c.expected[i].y(), 1e-12) << c.name;
        }
    }
    // The box of an empty view box grows into the whole plane, which nothing crosses.
    EXPECT_TRUE(vncad::segmentBoxIntersections(vncad::grownBox({}, 1.5), vngeo::d2::Segment(-1e9, 0, 1e9, 0)).empty());
}

struct Kept
{
    Point2d from;
    Point2d to;
    int pass;
};

struct ClipCase
{
    const char *name;
    Point2d a;
    Point2d b;
    std::vector<Kept> expected;
};

// View box 0..10 in both directions: the passes keep what lies within 2.5, 5 and 7.5 of it.
TEST(ClipOutlinePiece, FadesOutInThreePasses)
{
    const auto view = box(0, 0, 10, 10);
    const std::vector<ClipCase> cases{
        {"inside the first box: whole, pass 0", {1, 1}, {9, 9}, {{{1, 1}, {9, 9}, 0}}},
        {"crossing the first box twice: whole, outside parts included", {-20, 5}, {30, 5}, {{{-20, 5}, {30, 5}, 0}}},
        {"leaving the box: one piece per pass, the rest dropped",
         {5, 5},
         {30, 5},
         {{{5, 5}, {12.5, 5}, 0}, {{12.5, 5}, {15, 5}, 1}, {{15, 5}, {17.5, 5}, 2}}},
        {"entering the box: pieces run from the inside out",
         {30, 5},
         {5, 5},
         {{{5, 5}, {12.5, 5}, 0}, {{12.5, 5}, {15, 5}, 1}, {{15, 5}, {17.5, 5}, 2}}},
        {"beyond the first box, inside the second", {13, 1}, {14, 2}, {{{13, 1}, {14, 2}, 1}}},
        {"beyond the largest box", {18, 0}, {30, 0}, {}},
        {"of no length", {5, 5}, {5, 5.00001}, {}},
    };
    for (const auto &c : cases) {
        std::vector<vncad::OutlinePiece> kept;
        vncad::clipOutlinePiece(view, c.a, c.b, 7, kept);
        ASSERT_EQ(kept.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_NEAR(kept[i].segment.from.x(), c.expected[i].from.x(), 1e-12) << c.name << " piece " << i;
            EXPECT_NEAR(kept[i].segment.from.y(), c.expected[i].from.y(), 1e-12) << c.name << " piece " << i;
            EXPECT_NEAR(kept[i].segment.to.x(), c.expected[i].to.x(), 1e-12) << c.name << " piece " << i;
            EXPECT_NEAR(kept[i].segment.to.y(), c.expected[i].to.y(), 1e-12) << c.name << " piece " << i;
            EXPECT_EQ(kept[i].pass, c.expected[i].pass) << c.name << " piece " << i;
            EXPECT_EQ(kept[i].edge, 7u);
        }
    }
    EXPECT_DOUBLE_EQ(vncad::clipPassStrokeWidth(0), 1.0);
    EXPECT_DOUBLE_EQ(vncad::clipPassStrokeWidth(1), 0.9);
    EXPECT_DOUBLE_EQ(vncad::clipPassStrokeWidth(2), 0.8);
}

TEST(ClipOutlinePiece, EmptyViewBoxKeepsEveryPieceWhole)
{
    std::vector<vncad::OutlinePiece> kept;
    vncad::clipOutlinePiece({}, {-1e6, 3}, {1e6, 4}, 0, kept);
    vncad::clipOutlinePiece({}, {1, 1}, {1, 1}, 1, kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].pass, 0);
    EXPECT_EQ(kept[0].segment.from, Point2d(-1e6, 3));
}

TEST(UnitsPerPixel, FitsTheSceneIntoTheImage)
{
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(0, 0, 1600, 600)), 1.0);
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(0, 0, 400, 2400)), 2.0);
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(-80, 0, 0, 0)), 0.05);
    // Nothing to fit: one unit per pixel, not a division by zero.
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel({}), 1.0);
    EXPECT_DOUBLE_EQ(vncad::unitsPerPixel(box(3, 4, 3, 4)), 1.0);
}

} // namespace

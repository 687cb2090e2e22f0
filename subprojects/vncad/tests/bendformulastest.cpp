// Bend formulas: deductions, position maps across a bend and the maps of areas and
// polygons laid out across a bend.

#include "vncad/bendformulas.hpp"
#include "bendgraphfixtures.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using namespace vncad::bendgraph;
using bendgraphtest::rectangle;
using std::numbers::pi;

TEST(BendFormulas, Deductions)
{
    struct Row
    {
        const char *name;
        double angle;
        double outerRadius;
        double sharp;
        double round;
    };
    const Row rows[] = {
        {"right angle takes the radius as setback", pi / 2, 2, 1.5, 1.5 - pi + 4},
        {"beyond a right angle too", 2.5, 2, 1.5, 1.5 - 2.5 * 2 + 4},
        {"below a right angle the tangent", pi / 3, 2, 1.5, 1.5 - 2 * pi / 3 + 4 * std::tan(pi / 6)},
        {"negative angle", -pi / 3, 2, 0.5, 0.5 + 2 * pi / 3 - 4 * std::tan(pi / 6)},
    };
    for (const Row &row : rows) {
        EXPECT_NEAR(roundDeductionFromSharp(row.angle, row.outerRadius, row.sharp), row.round, 1e-12) << row.name;
        EXPECT_NEAR(sharpDeductionFromRound(row.angle, row.outerRadius, row.round), row.sharp, 1e-12) << row.name;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-3, 3);
    std::uniform_real_distribution<double> length(0.1, 20);
    for (int i = 0; i < 200; ++i) {
        const double a = angle(random);
        const double r = length(random);
        const double x = length(random) - 10;
        EXPECT_NEAR(sharpDeductionFromRound(a, r, roundDeductionFromSharp(a, r, x)), x, 1e-9);
    }
}

TEST(BendFormulas, PositionToSmallerRadius)
{
    // The larger arc starts one tangent difference, (5 - 2) tan(pi / 4), before the
    // smaller one.
    EXPECT_NEAR(bendPositionToSmallerRadius(0, 5, 2, pi / 2), -3, 1e-12);
    EXPECT_NEAR(bendPositionToSmallerRadius(5 * pi / 2, 5, 2, pi / 2), 2 * pi / 2 + 3, 1e-12);
    // Clamped to the source arc.
    for (const double phi : {pi / 3, pi / 2, pi, 4.0}) {
        EXPECT_EQ(bendPositionToSmallerRadius(-7, 5, 2, phi), bendPositionToSmallerRadius(0, 5, 2, phi)) << phi;
        EXPECT_EQ(bendPositionToSmallerRadius(phi * 5 + 3, 5, 2, phi), bendPositionToSmallerRadius(phi * 5, 5, 2, phi))
            << phi;
    }
    // A sharp target: every point lies on one of the straight lines, the middle one at
    // the virtual sharp.
    double previous = -1e9;
    for (int i = 0; i <= 100; ++i) {
        const double s = 5 * (pi / 2) * i / 100;
        const double x = bendPositionToSmallerRadius(s, 5, 0, pi / 2);
        ASSERT_TRUE(std::isfinite(x)) << s;
        EXPECT_GE(x, previous - 1e-12) << s;
        previous = x;
    }
    EXPECT_NEAR(bendPositionToSmallerRadius(5 * pi / 4, 5, 0, pi / 2), 0, 1e-12);
    EXPECT_NEAR(arcLengthAtRadius(3, 2, 5), 7.5, 1e-15);
}

// Carrying a point to the smaller profile and back gives the point, for every position on
// the larger arc and angles up to a half-turn.
TEST(BendFormulas, LargerUndoesSmaller)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 2000; ++i) {
        const double phi = i == 0 ? pi : 0.05 + unit(random) * (pi - 0.05);
        const double r = 0.2 + unit(random) * 10;
        const double R = r + 0.05 + unit(random) * 5;
        const double s = unit(random) * phi * R;
        const double smaller = bendPositionToSmallerRadius(s, R, r, phi);
        EXPECT_NEAR(bendPositionToLargerRadius(smaller, r, R, phi), s, 1e-7 * (1 + R))
            << "phi " << phi << " r " << r << " R " << R << " s " << s;
    }
}

TEST(BendFormulas, BendAreas)
{
    const double phi = pi / 2;
    const auto box = [](const vngeo::d2::Area &a) { return a.tightBoundingBox(); };
    {
        const auto source = rectangle(0, 0, 2 * phi, 10);
        EXPECT_TRUE(mapBendArea(vngeo::d2::Area(source), 2, 2, phi) == source);
        EXPECT_TRUE(scaleBendArea(vngeo::d2::Area(source), 3, 3) == source);
    }
    // Zones of no width (no angle, or no radius) stay as they are.
    for (const auto &[r1, angle] : {std::pair{2.0, 0.0}, std::pair{0.0, phi}}) {
        const auto sliver = rectangle(0, 0, 1e-3, 10);
        const auto mapped = mapBendArea(vngeo::d2::Area(sliver), r1, 5, angle);
        EXPECT_TRUE(mapped == sliver) << r1 << " " << angle;
    }
    // To a larger radius: [-s, r1 phi + s] goes linearly onto [0, r2 phi].
    {
        const double s = 3 * std::tan(phi / 2);
        const double f = 5 * phi / (2 * s + 2 * phi);
        const auto b = box(mapBendArea(rectangle(0, 0, 2 * phi, 10), 2, 5, phi));
        EXPECT_NEAR(b.lower.x(), s * f, 1e-6);
        EXPECT_NEAR(b.upper.x(), (s + 2 * phi) * f, 1e-6);
        EXPECT_NEAR(b.upper.y(), 10, 1e-6);
    }
    // To a smaller radius: the arc ends go where the position map sends them.
    {
        const auto b = box(mapBendArea(rectangle(0, 0, 5 * phi, 10), 5, 2, phi));
        EXPECT_NEAR(b.lower.x(), -3, 1e-6);
        EXPECT_NEAR(b.upper.x(), 2 * phi + 3, 1e-6);
    }
    {
        const auto stretched = scaleBendArea(rectangle(0, 0, pi, 10), pi, pi + 0.5);
        EXPECT_NEAR(box(stretched).upper.x(), pi + 0.5, 1e-6);
        EXPECT_NEAR(stretched.area(), (pi + 0.5) * 10, 1e-4);
    }
}

vngeo::d2::Polygon rectanglePolygon(double x0, double y0, double x1, double y1)
{
    using vngeo::d2::Segment;
    return vngeo::d2::Polygon(vngeo::d2::Path{Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1),
                                              Segment(x0, y1, x0, y0)});
}

TEST(BendFormulas, BendPolygons)
{
    const double phi = pi / 2;
    const auto rect = rectanglePolygon(1, 0, 4, 10);
    {
        const auto same = mapBendPolygon(rect, 2, 2, phi, 1e-4);
        ASSERT_TRUE(same);
        EXPECT_TRUE(same->path == rect.path);
    }
    EXPECT_FALSE(mapBendPolygon(vngeo::d2::Polygon(), 5, 2, phi, 1e-4));
    // Sides parallel to the axes stay four lines; only x moves.
    for (const auto &[r1, r2] : {std::pair{5.0, 2.0}, std::pair{2.0, 5.0}}) {
        const auto mapped = mapBendPolygon(rect, r1, r2, phi, 1e-4);
        ASSERT_TRUE(mapped);
        ASSERT_EQ(mapped->path.size(), 4U) << r1;
        const auto b = mapped->boundingBox();
        const double x0 = r1 > r2 ? bendPositionToSmallerRadius(1, r1, r2, phi) : bendPositionToLargerRadius(1, r1, r2, phi);
        const double x1 = r1 > r2 ? bendPositionToSmallerRadius(4, r1, r2, phi) : bendPositionToLargerRadius(4, r1, r2, phi);
        EXPECT_NEAR(b.lower.x(), x0, 1e-12);
        EXPECT_NEAR(b.upper.x(), x1, 1e-12);
        EXPECT_NEAR(b.lower.y(), 0, 1e-12);
        EXPECT_NEAR(b.upper.y(), 10, 1e-12);
    }
    // A slanted side is sampled every 0.1 and every sample mapped.
    {
        using vngeo::d2::Segment;
        const vngeo::d2::Polygon triangle(vngeo::d2::Path{Segment(0, 0, 5, 0), Segment(5, 0, 0, 5), Segment(0, 5, 0, 0)});
        const auto mapped = scalePolygonAcrossBend(triangle, 5, 10, 1e-4);
        ASSERT_TRUE(mapped);
        EXPECT_GT(mapped->path.size(), 50U);
        EXPECT_NEAR(std::abs(mapped->signedArea()), 25, 1e-6);
    }
    // Holes follow the outer contour.
    {
        vngeo::d2::InnerOuterPolygon region;
        region.outerPolygon = rect;
        region.innerPolygons.push_back(rectanglePolygon(2, 2, 3, 3));
        const auto mapped = mapBendInnerOuterPolygon(region, 5, 2, phi, 1e-4);
        ASSERT_EQ(mapped.innerPolygons.size(), 1U);
        EXPECT_NEAR(mapped.innerPolygons[0].boundingBox().lower.x(), bendPositionToSmallerRadius(2, 5, 2, phi), 1e-12);
        const auto empty = mapBendInnerOuterPolygon(vngeo::d2::InnerOuterPolygon(), 5, 2, phi, 1e-4);
        EXPECT_TRUE(empty.outerPolygon.path.empty());
        EXPECT_TRUE(empty.innerPolygons.empty());
    }
}

} // namespace

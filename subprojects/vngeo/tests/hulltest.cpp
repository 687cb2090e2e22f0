// The convex hull and the minimum-area rectangle: exact cases, then seeded random point
// sets against shapely (GEOS).

#include "vngeo/d2/hull.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::convexHull;
using vngeo::d2::minimumAreaRectangle;
using Points = std::vector<Point2d>;
using Corners = std::array<Point2d, 4>;

struct HullRow
{
    const char *name;
    Points points;
    Points hull;
};

TEST(vngeoHull, ExactCases)
{
    const std::vector<HullRow> rows{
        {"interior and mid-edge points dropped",
         {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0.5}, {1, 0}},
         {{2, 1}, {0, 1}, {0, 0}, {2, 0}}},
        {"collinear points", {{0, 0}, {1, 1}, {2, 2}}, {{2, 2}, {0, 0}}},
        {"two points sorted", {{1, 1}, {0, 0}}, {{0, 0}, {1, 1}}},
        {"one point repeated", {{3, 4}, {3, 4}, {3, 4}}, {{3, 4}}},
        {"empty", {}, {}},
        {"triangle from its greatest point", {{0, 0}, {4, 0}, {1, 3}}, {{4, 0}, {1, 3}, {0, 0}}},
        // Below the line p0 -> p1 only: the upper chain is p1 alone.
        {"nothing above the extreme line", {{0, 2}, {1, 0}, {3, 0}, {4, 2}, {2, 2}}, {{4, 2}, {0, 2}, {1, 0}, {3, 0}}},
        // Repeats of hull and interior points, an edge with three collinear points above.
        {"repeats and collinear upper edge",
         {{0, 0}, {5, 0}, {5, 3}, {0, 3}, {2, 3}, {2, 3}, {5, 0}, {1, 1}, {4, 3}},
         {{5, 3}, {0, 3}, {0, 0}, {5, 0}}},
    };
    for (const HullRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(convexHull(row.points), row.hull);
    }
}

struct RectangleRow
{
    const char *name;
    Points points;
    Corners corners;
};

TEST(vngeoHull, RectangleExactCases)
{
    const std::vector<RectangleRow> rows{
        // (0,1) and (1,0) give the same area; (0,1) sorts first and is kept.
        {"axis rectangle", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{{2, 0}, {2, 1}, {0, 1}, {0, 0}}}},
        {"no points", {}, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
        {"one point", {{1, 2}}, {{{1, 2}, {1, 2}, {1, 2}, {1, 2}}}},
        {"two points", {{1, 2}, {3, 5}}, {{{1, 2}, {3, 5}, {3, 5}, {1, 2}}}},
        // A repeated point is an edge of no length: it gives no direction (no division by
        // zero), the other edges give the rectangle.
        {"repeated point", {{0, 0}, {0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{{2, 0}, {2, 1}, {0, 1}, {0, 0}}}},
        {"last point equals the first", {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}, {{{2, 0}, {2, 1}, {0, 1}, {0, 0}}}},
        {"all one point", {{1, 1}, {1, 1}, {1, 1}}, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
    };
    for (const RectangleRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(minimumAreaRectangle(row.points).corners, row.corners);
    }
    // The diamond's four edges fold onto the one direction (1, 1) / sqrt 2.
    const auto diamond = minimumAreaRectangle({{1, 0}, {2, 1}, {1, 2}, {0, 1}});
    for (std::size_t k = 0; k < 4; ++k) {
        const Point2d &a = diamond.corners[k];
        const Point2d &b = diamond.corners[(k + 1) % 4];
        EXPECT_NEAR(std::hypot(b.x() - a.x(), b.y() - a.y()), std::sqrt(2.0), 1e-12);
    }
}

double rectangleArea(const vngeo::d2::OrientedRectangle &r)
{
    const auto &c = r.corners;
    return std::hypot(c[1].x() - c[0].x(), c[1].y() - c[0].y()) * std::hypot(c[2].x() - c[1].x(), c[2].y() - c[1].y());
}

// Random sets: uniform clouds, points on a circle (every point on the hull) and coarse
// grids (repeats and collinear hull points).
std::vector<Points> randomSets()
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    std::uniform_int_distribution<int> grid(0, 6);
    std::vector<Points> sets;
    for (int i = 0; i < 60; ++i) {
        const int n = 3 + (i * 37) % 200;
        Points points;
        for (int k = 0; k < n; ++k) {
            switch (i % 3) {
            case 0: points.emplace_back(coordinate(random), coordinate(random)); break;
            case 1: {
                const double a = angle(random);
                points.emplace_back(10 + 30 * std::cos(a), -5 + 20 * std::sin(a));
                break;
            }
            default: points.emplace_back(grid(random), grid(random)); break;
            }
        }
        sets.push_back(std::move(points));
    }
    return sets;
}

TEST(vngeoHull, AgreesWithShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto sets = randomSets();
    const std::string input = zorvtest::makeTempDir("hulloracle") + "/sets.txt";
    {
        std::ofstream out(input);
        char buffer[64];
        for (const Points &points : sets) {
            for (const Point2d &p : points) {
                std::snprintf(buffer, sizeof buffer, "%.17g %.17g ", p.x(), p.y());
                out << buffer;
            }
            out << '\n';
        }
    }
    const auto run = zorvtest::runPythonChecker(VNGEO_HULL_ORACLE, input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream answers(run.output);
    std::string line;
    std::size_t index = 0;
    for (; std::getline(answers, line) && index < sets.size(); ++index) {
        SCOPED_TRACE(index);
        std::istringstream words(line);
        std::string word;
        std::size_t count = 0;
        words >> word >> count;
        Points expected(count);
        for (Point2d &p : expected) {
            words >> p.x() >> p.y();
        }
        double area = 0;
        words >> word >> area;
        ASSERT_TRUE(words) << line;

        const Points hull = convexHull(sets[index]);
        // Same vertices (shapely starts elsewhere and may run the other way).
        Points sortedHull = hull;
        const auto less = [](const Point2d &a, const Point2d &b) {
            return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
        };
        std::sort(sortedHull.begin(), sortedHull.end(), less);
        std::sort(expected.begin(), expected.end(), less);
        EXPECT_EQ(sortedHull, expected);
        // Counter-clockwise from the greatest point, every turn strictly left.
        ASSERT_GE(hull.size(), 3u);
        EXPECT_EQ(hull.front(), *std::max_element(hull.begin(), hull.end(), less));
        for (std::size_t k = 0; k < hull.size(); ++k) {
            const Point2d &a = hull[k];
            const Point2d &b = hull[(k + 1) % hull.size()];
            const Point2d &c = hull[(k + 2) % hull.size()];
            EXPECT_GT(vngeo::cross(b - a, c - b), 0);
        }
        const auto rectangle = minimumAreaRectangle(hull);
        EXPECT_NEAR(rectangleArea(rectangle), area, 1e-9 * area);
        const auto &c = rectangle.corners;
        EXPECT_GT(vngeo::cross(c[1] - c[0], c[2] - c[1]), 0) << "corners run counter-clockwise";
    }
    EXPECT_EQ(index, sets.size());
}

} // namespace

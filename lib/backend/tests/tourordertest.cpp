// The tour order against the walk over every insertion place that it replaces: on seeded
// random point sets (spread, clustered, on a grid where insertion costs tie, with repeated
// points or all in one place, on long lines, and with points that turn the pruning off)
// both must give the same order.

#include "scripting/tourorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

using vngeo::Point2d;

// The former search: ruin and recreate, each point inserted at the cheapest place found
// by trying every place, with the program's generator.

std::vector<std::uint32_t> everyPlaceTour(const std::vector<Point2d> &points)
{
    const std::size_t n = points.size();
    if (n == 0) {
        return {};
    }
    const auto d = [&](std::uint32_t a, std::uint32_t b) {
        const double dx = points[a].x() - points[b].x();
        const double dy = points[a].y() - points[b].y();
        return std::sqrt(dx * dx + dy * dy);
    };
    std::vector<std::uint32_t> best(n);
    for (std::size_t i = 0; i < n; ++i) {
        best[i] = static_cast<std::uint32_t>(i);
    }
    double bestLength = std::numeric_limits<double>::max();
    std::vector<std::uint32_t> tour = best;
    vnstd::Xoroshiro128Plus generator = zorv::backend::detail::tourGenerator();
    for (int round = 0; round < 256; ++round) {
        const std::size_t i = generator.next() % n;
        const std::size_t j = generator.next() % n;
        std::vector<std::uint32_t> removed;
        if (j + 1 < i) {
            removed.assign(tour.begin() + static_cast<std::ptrdiff_t>(i), tour.end());
            removed.insert(removed.end(), tour.begin(), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
            tour = std::vector<std::uint32_t>(tour.begin() + static_cast<std::ptrdiff_t>(j + 1),
                                              tour.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (j >= i) {
            removed.assign(tour.begin() + static_cast<std::ptrdiff_t>(i), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
            tour.erase(tour.begin() + static_cast<std::ptrdiff_t>(i), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
        }
        vnstd::shuffle(removed, generator);
        for (const std::uint32_t a : removed) {
            const std::size_t size = tour.size();
            if (size <= 1) {
                tour.push_back(a);
                continue;
            }
            std::size_t place = size;
            double cheapest = (d(a, tour.front()) + d(tour.back(), a)) - d(tour.back(), tour.front());
            for (std::size_t k = 1; k < size; ++k) {
                const double cost = (d(a, tour[k]) + d(tour[k - 1], a)) - d(tour[k - 1], tour[k]);
                if (cost < cheapest) {
                    cheapest = cost;
                    place = k;
                }
            }
            tour.insert(tour.begin() + static_cast<std::ptrdiff_t>(place), a);
        }
        double length = d(tour.back(), tour.front());
        for (std::size_t k = 1; k < n; ++k) {
            length += d(tour[k - 1], tour[k]);
        }
        if (length < bestLength) {
            best = tour;
            bestLength = length;
        } else {
            tour = best;
        }
    }
    return best;
}

// The closed tour from point 0 on, always to the nearest point not yet visited (the
// earliest of equally near ones).
std::vector<std::uint32_t> nearestNeighbourTour(const std::vector<Point2d> &points)
{
    std::vector<std::uint32_t> tour;
    std::vector<bool> visited(points.size(), false);
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::uint32_t next = 0;
        if (k > 0) {
            double nearest = std::numeric_limits<double>::infinity();
            for (std::uint32_t i = 0; i < points.size(); ++i) {
                const double d = vngeo::distance(points[tour.back()], points[i]);
                if (!visited[i] && d < nearest) {
                    nearest = d;
                    next = i;
                }
            }
        }
        visited[next] = true;
        tour.push_back(next);
    }
    return tour;
}

double tourLength(const std::vector<Point2d> &points, const std::vector<std::uint32_t> &tour)
{
    double length = 0;
    for (std::size_t k = 0; k < tour.size(); ++k) {
        length += vngeo::distance(points[tour[k]], points[tour[(k + 1) % tour.size()]]);
    }
    return length;
}

TEST(TourOrder, SameOrderAsTryingEveryPlace)
{
    std::mt19937_64 random(56);
    const auto spread = [&](std::size_t n, double size) {
        std::uniform_real_distribution<double> coordinate(-size, size);
        std::vector<Point2d> points(n);
        for (auto &p : points) {
            p = Point2d(coordinate(random), coordinate(random));
        }
        return points;
    };
    std::vector<std::vector<Point2d>> cases = {{}, {Point2d(1, 2)}, {Point2d(0, 0), Point2d(3, 4)},
                                               {Point2d(0, 0), Point2d(1, 0), Point2d(0, 1)}};
    for (const std::size_t n : {7, 60, 300, 900}) {
        cases.push_back(spread(n, 1000));
    }
    // Holes on a grid: many places tie exactly. Here the nearest-neighbour tour is all but
    // the shortest (3340 long), and 256 rounds of ruin and recreate do not reach it (3495).
    const std::size_t gridCase = cases.size();
    std::vector<Point2d> grid;
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 17; ++j) {
            grid.emplace_back(10.0 * i, 7.5 * j);
        }
    }
    cases.push_back(grid);
    // Clusters far apart, with repeated points.
    std::vector<Point2d> clusters;
    for (int c = 0; c < 6; ++c) {
        for (const Point2d &p : spread(40, 1)) {
            clusters.emplace_back(p.x() + 5000.0 * c, p.y() - 3000.0 * (c % 2));
            if (clusters.size() % 5 == 0) {
                clusters.push_back(clusters.back());
            }
        }
    }
    cases.push_back(clusters);
    // Points on three long lines, the boxes of their edges flat.
    std::vector<Point2d> lines;
    for (const Point2d &p : spread(240, 500)) {
        const int line = static_cast<int>(lines.size() % 3);
        lines.push_back(line == 0 ? Point2d(p.x(), 0) : line == 1 ? Point2d(-200, p.y()) : Point2d(p.x(), p.x() * 0.5));
    }
    cases.push_back(lines);
    // Tiny and huge coordinates (at 1e-160 the squares of distances fall below the normal
    // range and lose precision: pruning on them passed over the cheapest place); a NaN and
    // an infinity, where every place is tried.
    cases.push_back(spread(200, 1e-9));
    cases.push_back(spread(150, 1e-160));
    cases.push_back(spread(150, 1e-161));
    cases.push_back(spread(200, 1e140));
    auto withNan = spread(150, 10);
    withNan[40] = Point2d(std::numeric_limits<double>::quiet_NaN(), 1);
    cases.push_back(withNan);
    auto withInfinity = spread(150, 10);
    withInfinity[90] = Point2d(std::numeric_limits<double>::infinity(), 0);
    cases.push_back(withInfinity);
    // Every point in one place (every place costs nothing), and all on one upright line:
    // the points span no width, or neither width nor height.
    cases.push_back(std::vector<Point2d>(80, Point2d(4, -2)));
    std::vector<Point2d> upright;
    for (const Point2d &p : spread(200, 300)) {
        upright.emplace_back(3, p.y());
    }
    cases.push_back(upright);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<std::uint32_t> tour = zorv::backend::tourOrder(cases[c]);
        EXPECT_EQ(tour, everyPlaceTour(cases[c])) << "case " << c;
        // Every point once; and on finite coordinates other than the grid, no longer than
        // the tour that always goes on to the nearest point not yet visited.
        std::vector<std::uint32_t> visited = tour;
        std::sort(visited.begin(), visited.end());
        std::vector<std::uint32_t> everyIndex(cases[c].size());
        std::iota(everyIndex.begin(), everyIndex.end(), 0U);
        EXPECT_EQ(visited, everyIndex) << "case " << c;
        const bool finite = std::all_of(cases[c].begin(), cases[c].end(), [](const Point2d &p) {
            return std::isfinite(p.x()) && std::isfinite(p.y());
        });
        if (finite && c != gridCase) {
            EXPECT_LE(tourLength(cases[c], tour), tourLength(cases[c], nearestNeighbourTour(cases[c]))) << "case " << c;
        }
    }
}

} // namespace

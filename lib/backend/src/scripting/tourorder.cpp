#include "tourorder.hpp"

#include <vnrandom.hpp>

#include <cmath>
#include <limits>

namespace zorv::backend {

namespace {

// The tour's own fixed seed.
vnstd::Xoroshiro128Plus seededGenerator()
{
    return {0xf85ceb1b949c9140ULL, 0xda8da974ea24d843ULL};
}

constexpr int rounds = 256;

} // namespace

std::vector<std::uint32_t> tourOrder(const std::vector<vngeo::Point2d> &points)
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
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> kept;
    vnstd::Xoroshiro128Plus generator = seededGenerator();
    for (int round = 0; round < rounds; ++round) {
        const std::size_t i = generator.next() % n;
        const std::size_t j = generator.next() % n;
        removed.clear();
        kept.clear();
        if (j + 1 < i) {
            removed.insert(removed.end(), tour.begin() + static_cast<std::ptrdiff_t>(i), tour.end());
            removed.insert(removed.end(), tour.begin(), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
            kept.assign(tour.begin() + static_cast<std::ptrdiff_t>(j + 1), tour.begin() + static_cast<std::ptrdiff_t>(i));
            tour.swap(kept);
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
            // Ties go to the closing place first, then to the earliest position.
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

} // namespace zorv::backend

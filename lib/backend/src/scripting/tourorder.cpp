#include "tourorder.hpp"

#include <cmath>
#include <limits>

namespace zorv::backend {

namespace {

// The 128-bit product of the multiply-and-reject draw (a compiler extension of GCC and clang).
__extension__ using Wide = unsigned __int128;

// xoroshiro128+ with a fixed seed.
class Generator
{
public:
    std::uint64_t next()
    {
        const std::uint64_t result = s0 + s1;
        const std::uint64_t t = s0 ^ s1;
        s0 = rotl(s0, 55) ^ t ^ (t << 14);
        s1 = rotl(t, 36);
        return result;
    }

    // Uniform in [a, b], both included, by the multiply-and-reject method.
    std::uint64_t uniform(std::uint64_t a, std::uint64_t b)
    {
        if (b - a == std::numeric_limits<std::uint64_t>::max()) {
            return a + next();
        }
        const std::uint64_t range = b - a + 1;
        Wide product = static_cast<Wide>(next()) * range;
        auto low = static_cast<std::uint64_t>(product);
        if (low < range) {
            const std::uint64_t threshold = (0 - range) % range;
            while (low < threshold) {
                product = static_cast<Wide>(next()) * range;
                low = static_cast<std::uint64_t>(product);
            }
        }
        return a + static_cast<std::uint64_t>(product >> 64);
    }

    // Two swaps per draw where the square of the length fits into 64 bits.
    void shuffle(std::vector<std::uint32_t> &v)
    {
        const std::uint64_t m = v.size();
        if (m == 0) {
            return;
        }
        if (m > std::numeric_limits<std::uint32_t>::max()) {
            for (std::uint64_t i = 1; i < m; ++i) {
                std::swap(v[i], v[uniform(0, i)]);
            }
            return;
        }
        std::uint64_t i = 1;
        if (m % 2 == 0) {
            std::swap(v[1], v[uniform(0, 1)]);
            i = 2;
        }
        while (i < m) {
            const std::uint64_t k = i + 2;
            const std::uint64_t x = uniform(0, (i + 1) * k - 1);
            std::swap(v[i], v[x / k]);
            std::swap(v[i + 1], v[x % k]);
            i += 2;
        }
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t s0 = 0xf85ceb1b949c9140ULL;
    std::uint64_t s1 = 0xda8da974ea24d843ULL;
};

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
    Generator generator;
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
        generator.shuffle(removed);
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

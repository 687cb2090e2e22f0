#pragma once

// A short closed tour through points, for travel-time estimates: iterated ruin and
// recreate with random insertion. The generator, its draws and the shuffle are written out
// here (not taken from the standard library, whose algorithms may change), so the order
// is a fixed function of the input.

#include <vngeotypes.hpp>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace zorv::backend {

namespace detail {

// The 128-bit product of the multiply-and-reject draw (a compiler extension of GCC and clang).
__extension__ using Wide = unsigned __int128;

// xoroshiro128+ with a fixed seed.
class TourGenerator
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

} // namespace detail

// The visiting order as indices into `points`; every index once.
[[nodiscard]] std::vector<std::uint32_t> tourOrder(const std::vector<vngeo::Point2d> &points);

} // namespace zorv::backend

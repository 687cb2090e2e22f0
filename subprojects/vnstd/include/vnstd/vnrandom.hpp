#pragma once

// A small, fast generator whose sequence is fixed by its two seed words, and the uniform
// draw and shuffle over it, written out so that the same seed gives the same numbers and
// the same order with every standard library: searches that must answer the same way every
// time (tour orders, cut orders) use them.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vnstd {

// xoroshiro128+: two 64-bit words of state, advanced in place.
class Xoroshiro128Plus
{
public:
    // The words must not both be zero.
    constexpr Xoroshiro128Plus(std::uint64_t word0, std::uint64_t word1)
        : s0(word0)
        , s1(word1)
    {
    }

    constexpr std::uint64_t next()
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
        // The 128-bit product (a compiler extension of GCC and clang).
        __extension__ using Wide = unsigned __int128;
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

private:
    static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t s0;
    std::uint64_t s1;
};

// A uniform shuffle: two swaps per draw where the square of the length fits into 64 bits.
inline void shuffle(std::vector<std::uint32_t> &v, Xoroshiro128Plus &generator)
{
    const std::uint64_t m = v.size();
    if (m == 0) {
        return;
    }
    if (m > std::numeric_limits<std::uint32_t>::max()) {
        for (std::uint64_t i = 1; i < m; ++i) {
            std::swap(v[i], v[generator.uniform(0, i)]);
        }
        return;
    }
    std::uint64_t i = 1;
    if (m % 2 == 0) {
        std::swap(v[1], v[generator.uniform(0, 1)]);
        i = 2;
    }
    while (i < m) {
        const std::uint64_t k = i + 2;
        const std::uint64_t x = generator.uniform(0, (i + 1) * k - 1);
        std::swap(v[i], v[x / k]);
        std::swap(v[i + 1], v[x % k]);
        i += 2;
    }
}

} // namespace vnstd

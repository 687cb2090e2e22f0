#pragma once

// The small seeded random engines of the genetic algorithm: xoroshiro128+ (rotation and
// shift constants 55, 14, 36) seeded with the first two outputs of SplitMix64. Each
// decision stream owns one engine, so a run with a given seed draws the same sequences on
// every machine and every thread count. Indices are drawn as next() modulo the range.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vnalgorithm::genetic {

class RandomEngine
{
public:
    RandomEngine() = default;
    explicit RandomEngine(std::uint64_t seedValue) { seed(seedValue); }

    void seed(std::uint64_t value)
    {
        s0 = mix(value + 0x9e3779b97f4a7c15ULL);
        s1 = mix(value + 0x3c6ef372fe94f82aULL);
    }

    std::uint64_t next()
    {
        const std::uint64_t result = s0 + s1;
        s1 ^= s0;
        s0 = rotl(s0, 55) ^ s1 ^ (s1 << 14);
        s1 = rotl(s1, 36);
        return result;
    }

    friend bool operator==(const RandomEngine &, const RandomEngine &) = default;

private:
    static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static constexpr std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t s0 = 0;
    std::uint64_t s1 = 0;
};

// Success with probability threshold / 2^64. The trial's further draws for the same
// decision come from its own engine.
struct BernoulliTrial
{
    std::uint64_t threshold = 0;
    RandomEngine engine;

    bool operator()() { return engine.next() < threshold; }
};

// n genes of random bits, four per draw, lowest 16 bits first; always one draw more for
// the remainder, so a call consumes n / 4 + 1 draws.
inline void fillRandomGenes(RandomEngine &engine, std::vector<std::uint16_t> &genes, std::size_t n)
{
    genes.assign(n, 0);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint64_t bits = engine.next();
        for (std::size_t k = 0; k < 4; ++k) {
            genes[i + k] = static_cast<std::uint16_t>(bits >> (16 * k));
        }
    }
    const std::uint64_t bits = engine.next();
    for (std::size_t k = 0; i < n; ++i, ++k) {
        genes[i] = static_cast<std::uint16_t>(bits >> (16 * k));
    }
}

} // namespace vnalgorithm::genetic

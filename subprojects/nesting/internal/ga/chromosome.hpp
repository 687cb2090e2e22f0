#pragma once

// The genome of the boundary search: per part instance a placement-order key, a rotation
// gene and a mode gene, 16 bits each. Every value is valid in every position (a random-key
// encoding), so crossover and mutation never need repair.

#include "common/genetic.hpp"
#include "nesting/intpolygon/inttypes.hpp"
#include "nesting/presteps/rectilinearsum.hpp"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace vnnest::ga {

struct Chromosome
{
    std::vector<std::uint16_t> orderKeys;
    std::vector<std::uint16_t> rotationGenes;
    std::vector<std::uint16_t> modeGenes; // only bit 0 is read

    static constexpr std::size_t geneVectorCount = 3;
    std::vector<std::uint16_t> &geneVector(std::size_t i)
    {
        return i == 0 ? orderKeys : (i == 1 ? rotationGenes : modeGenes);
    }
    const std::vector<std::uint16_t> &geneVector(std::size_t i) const
    {
        return i == 0 ? orderKeys : (i == 1 ? rotationGenes : modeGenes);
    }

    friend bool operator==(const Chromosome &, const Chromosome &) = default;
    // Lexicographic over (orderKeys, rotationGenes, modeGenes), genes unsigned.
    friend bool operator<(const Chromosome &a, const Chromosome &b)
    {
        return std::tie(a.orderKeys, a.rotationGenes, a.modeGenes) < std::tie(b.orderKeys, b.rotationGenes, b.modeGenes);
    }
};

// Twice the signed area: of a compact rectilinear ring (0 below four coordinates), of a
// point ring (0 below three points), and of polygons with holes (outer plus every hole
// with its own orientation).
[[nodiscard]] std::int64_t doubledArea(const vngeo::d2::RectilinearPolygon &ring);
[[nodiscard]] std::int64_t doubledArea(const vngeo::d2::IntegerRing &ring);
[[nodiscard]] std::int64_t compactDoubledArea(const vngeo::d2::RectilinearPolygonWithHoles &polygon);
[[nodiscard]] std::int64_t doubledArea(const vngeo::d2::IntegerPolygon &polygon);
[[nodiscard]] inline std::int64_t doubledArea(const vngeo::d2::RectilinearPolygonWithHoles &polygon)
{
    return compactDoubledArea(polygon);
}

// The placement order: ascending by key over area, compared as key(i) * area(j) <
// key(j) * area(i) in 64 bits, so equal keys put larger parts first and an instance of
// area 0 with a key above 0 comes after every instance of positive area.
struct GeneOrderLess
{
    const std::vector<std::uint16_t> &keys;
    const std::vector<std::int64_t> &areas; // per instance

    bool operator()(std::uint32_t i, std::uint32_t j) const
    {
        return std::int64_t(keys[i]) * areas[j] < std::int64_t(keys[j]) * areas[i];
    }
};

// Sorts by chromosome and keeps the first member (with its fitness) of every run of equal
// chromosomes.
template <typename I>
void removeDuplicateChromosomes(std::vector<I> &members)
{
    std::sort(members.begin(), members.end(),
              [](const I &a, const I &b) { return a.chromosome < b.chromosome; });
    members.erase(std::unique(members.begin(), members.end(),
                              [](const I &a, const I &b) { return a.chromosome == b.chromosome; }),
                  members.end());
}

} // namespace vnnest::ga

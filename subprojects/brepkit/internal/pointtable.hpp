#pragma once

// Points looked up by their exact coordinates (0 and -0 alike) in one open-addressed table
// of a fixed size: the nodes that equal points share, the passes of loops through a point.
// One array of slots probed in turn from the point's hash, so that a lookup costs a few
// reads of neighbouring memory and no allocation.

#include "brepkit/brepkit.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace brepkit::Internal {

class PointTable
{
public:
    // Room for `count` points.
    explicit PointTable(std::size_t count)
        : slots(std::bit_ceil(2 * count + 2))
        , mask(slots.size() - 1)
    {
    }

    // The value kept with p, given as `value` where p is new; and whether it was.
    std::pair<std::uint32_t &, bool> emplace(PlainPoint p, std::uint32_t value)
    {
        for (std::size_t i = hash(p) & mask;; i = (i + 1) & mask) {
            Slot &s = slots[i];
            if (!s.used) {
                s = {p, value, true};
                return {s.value, true};
            }
            if (s.point.x == p.x && s.point.y == p.y) {
                return {s.value, false};
            }
        }
    }

    // The value kept with p, made 0 where p is new.
    std::uint32_t &operator[](PlainPoint p) { return emplace(p, 0).first; }

    // The value kept with p; null where p was never given.
    [[nodiscard]] std::uint32_t *get(PlainPoint p) { return valueOf(*this, p); }

    // The value kept with p; `absent` where p was never given.
    [[nodiscard]] std::uint32_t find(PlainPoint p) const
    {
        const std::uint32_t *value = valueOf(*this, p);
        return value ? *value : absent;
    }

    static constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();

    // The hash of the point's coordinates, 0 and -0 alike; the table takes its low bits.
    static std::size_t hash(PlainPoint p)
    {
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v); };
        std::uint64_t h = bits(p.x) * 0x9E3779B97F4A7C15ULL ^ bits(p.y);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

private:
    struct Slot
    {
        PlainPoint point;
        std::uint32_t value = 0;
        bool used = false;
    };

    // The value of p's slot in the table (const or not); null where p has none.
    template <typename Table>
    static auto valueOf(Table &table, PlainPoint p) -> decltype(&table.slots.front().value)
    {
        for (std::size_t i = hash(p) & table.mask;; i = (i + 1) & table.mask) {
            auto &s = table.slots[i];
            if (!s.used) {
                return nullptr;
            }
            if (s.point.x == p.x && s.point.y == p.y) {
                return &s.value;
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t mask;
};

// A filter of a few bits of the hashes of some points: a point whose bit is clear is none
// of them. About sixteen bits to a point keep its false answers for other points few and
// its bits in the cache, so that many points are told apart from a few before a table of
// those is looked at.
class PointFilter
{
public:
    // Room for `count` points.
    explicit PointFilter(std::size_t count)
        : bits(std::clamp<std::size_t>(std::bit_ceil(16 * count), 4096, std::size_t{1} << 23))
        , words(bits / 64, 0)
    {
    }

    void add(PlainPoint p)
    {
        const std::size_t b = bitOf(p);
        words[b / 64] |= std::uint64_t{1} << (b % 64);
    }

    // False where p is none of the points added.
    [[nodiscard]] bool mayHold(PlainPoint p) const
    {
        const std::size_t b = bitOf(p);
        return ((words[b / 64] >> (b % 64)) & 1) != 0;
    }

private:
    // High bits of the hash, which the table's slots do not follow.
    [[nodiscard]] std::size_t bitOf(PlainPoint p) const { return (PointTable::hash(p) >> 32) & (bits - 1); }

    std::size_t bits;
    std::vector<std::uint64_t> words;
};

} // namespace brepkit::Internal

#pragma once

// Exact packing of integer boxes into as few identical bins as can be proved or found
// within a time limit. Boxes keep their orientation; callers turn parts beforehand.

#include <array>
#include <cstdint>
#include <vector>

namespace vnnest::packing {

// An axis-aligned integer box: lower corner, then upper corner.
struct IntegerBox
{
    std::int32_t lowerX = 0;
    std::int32_t lowerY = 0;
    std::int32_t lowerZ = 0;
    std::int32_t upperX = 0;
    std::int32_t upperY = 0;
    std::int32_t upperZ = 0;
};

// One input box: its corners and its weight. Its extents are upper minus lower.
struct WeightedBox : IntegerBox
{
    std::int32_t weight = 0;
};

// One placed box: its 0-based index in the input list, the position of its lower corner
// relative to the bin's lower corner, and its rotation in row order (always the identity;
// the first two rows are the images of the box's x and y axes).
struct PackedBox
{
    std::int32_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::array<std::int32_t, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Packs `boxes` into copies of `bin`, each copy holding at most `maxWeight` (a value of 0
// or less ignores weights). Searches until the packing is proved optimal or `timeLimitMs`
// milliseconds of the steady clock have passed (0 or less: no limit), and returns the best
// packing found: one list per bin, each in input order. Returns nothing for an inverted bin
// or a box heavier than a positive maximum weight. Throws VNexception for input that cannot
// be packed (10,000 boxes or more, a box empty or larger than the bin along an axis).
[[nodiscard]] std::vector<std::vector<PackedBox>> packBoxes(const IntegerBox &bin,
                                                            const std::vector<WeightedBox> &boxes,
                                                            std::int32_t maxWeight,
                                                            std::int64_t timeLimitMs);

} // namespace vnnest::packing

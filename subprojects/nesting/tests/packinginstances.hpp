#pragma once

// Box packing instances for the tests and the benchmark: bins cut into boxes by random
// guillotine cuts (so the optimum is known), random boxes of the classic size classes, and
// the JSON text of an instance with its packing for the outside checker.

#include "packing/binpacking.hpp"
#include "nesting/packing/boxpacking.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace packtest {

using vnnest::packing::IntegerBox;
using vnnest::packing::PackedBox;
using vnnest::packing::WeightedBox;
using Bins = std::vector<std::vector<PackedBox>>;

struct Instance
{
    IntegerBox bin;
    std::vector<WeightedBox> boxes;
    std::int32_t maxWeight = 0;
};

// A box of the given extents whose lower corner stands somewhere in space: only the
// extents (upper - lower) matter to the engine.
inline WeightedBox boxOf(std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t weight, std::mt19937 &random)
{
    std::uniform_int_distribution<std::int32_t> offset(-1000, 1000);
    const std::int32_t x = offset(random), y = offset(random), z = offset(random);
    return WeightedBox{{x, y, z, x + dx, y + dy, z + dz}, weight};
}

// `bins` bins of extents `size` cut by random guillotine cuts into `boxesPerBin` boxes
// each (fewer when no box can be cut further), in random order. The optimum is `bins`:
// the boxes fill every bin's volume exactly.
inline Instance guillotine(int bins, int boxesPerBin, std::array<std::int32_t, 3> size, unsigned seed)
{
    std::mt19937 random(seed);
    Instance instance{IntegerBox{0, 0, 0, size[0], size[1], size[2]}, {}, 0};
    for (int b = 0; b < bins; ++b) {
        std::vector<std::array<std::int32_t, 3>> pieces{size};
        for (int tries = 0; static_cast<int>(pieces.size()) < boxesPerBin && tries < 50 * boxesPerBin; ++tries) {
            const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random);
            const int axis = std::uniform_int_distribution<int>(0, 2)(random);
            std::array<std::int32_t, 3> piece = pieces[pick];
            if (piece[axis] < 2) {
                continue;
            }
            const std::int32_t cut = std::uniform_int_distribution<std::int32_t>(1, piece[axis] - 1)(random);
            std::array<std::int32_t, 3> rest = piece;
            piece[axis] = cut;
            rest[axis] -= cut;
            pieces[pick] = piece;
            pieces.push_back(rest);
        }
        for (const auto &p : pieces) {
            instance.boxes.push_back(boxOf(p[0], p[1], p[2], 0, random));
        }
    }
    std::shuffle(instance.boxes.begin(), instance.boxes.end(), random);
    return instance;
}

// The size classes of the classic 3-D bin-packing benchmarks in a bin of 100 × 100 × 100:
// small boxes with extents in [5, 25], medium in [10, 50], large in [1, 100]; weights in
// [1, 100].
enum class SizeClass { small, medium, large };

inline const char *className(SizeClass c)
{
    return c == SizeClass::small ? "small" : c == SizeClass::medium ? "medium" : "large";
}

inline Instance randomClass(SizeClass c, int count, unsigned seed)
{
    std::mt19937 random(seed);
    const auto [lo, hi] = c == SizeClass::small    ? std::pair{5, 25}
                          : c == SizeClass::medium ? std::pair{10, 50}
                                                   : std::pair{1, 100};
    std::uniform_int_distribution<std::int32_t> extent(lo, hi);
    std::uniform_int_distribution<std::int32_t> weight(1, 100);
    Instance instance{IntegerBox{0, 0, 0, 100, 100, 100}, {}, 0};
    for (int k = 0; k < count; ++k) {
        const std::int32_t dx = extent(random), dy = extent(random), dz = extent(random);
        instance.boxes.push_back(boxOf(dx, dy, dz, weight(random), random));
    }
    return instance;
}

inline std::string boxText(const WeightedBox &b)
{
    std::string s = "[";
    for (const std::int32_t v : {b.lowerX, b.lowerY, b.lowerZ, b.upperX, b.upperY, b.upperZ, b.weight}) {
        s.append(s.size() > 1 ? "," : "").append(std::to_string(v));
    }
    return s + "]";
}

inline std::string binsText(const Bins &bins)
{
    std::string s = "[";
    for (std::size_t b = 0; b < bins.size(); ++b) {
        s.append(b ? ",[" : "[");
        for (std::size_t k = 0; k < bins[b].size(); ++k) {
            const PackedBox &p = bins[b][k];
            s.append(k ? "," : "").append("[").append(std::to_string(p.index)).append(",");
            s.append(std::to_string(p.x)).append(",").append(std::to_string(p.y)).append(",");
            s.append(std::to_string(p.z)).append("]");
        }
        s.append("]");
    }
    return s + "]";
}

// The engine's working boxes of the instance, numbered in input order.
inline std::vector<vnnest::packing::internal::PackBox> workingBoxes(const Instance &instance)
{
    std::vector<vnnest::packing::internal::PackBox> boxes;
    std::int32_t number = 0;
    for (const WeightedBox &w : instance.boxes) {
        vnnest::packing::internal::PackBox b;
        b.number = ++number;
        b.dx = w.upperX - w.lowerX;
        b.dy = w.upperY - w.lowerY;
        b.dz = w.upperZ - w.lowerZ;
        b.weight = w.weight;
        b.volume = std::int64_t(b.dx) * b.dy * b.dz;
        boxes.push_back(b);
    }
    return boxes;
}

// A state over the instance as the engine sets it up before its heuristic: bin, boxes in
// input order, no solution yet.
inline vnnest::packing::internal::BinPacking stateFor(const Instance &instance)
{
    vnnest::packing::internal::BinPacking s(instance.boxes.size(), instance.maxWeight, 0);
    s.W = instance.bin.upperX - instance.bin.lowerX;
    s.H = instance.bin.upperY - instance.bin.lowerY;
    s.D = instance.bin.upperZ - instance.bin.lowerZ;
    s.binVolume = std::int64_t(s.W) * s.H * s.D;
    s.boxes = workingBoxes(instance);
    s.n = static_cast<std::int64_t>(s.boxes.size());
    s.z = static_cast<std::int32_t>(s.n + 1);
    s.heuristicCount = static_cast<std::int32_t>(s.n);
    return s;
}

// One line of the checker's input: the instance, and the packing under "bins".
inline std::string caseLine(const std::string &name, const Instance &instance, const Bins &bins)
{
    const IntegerBox &c = instance.bin;
    std::string s = "{\"name\":\"" + name + "\",\"bin\":[" + std::to_string(c.lowerX) + "," + std::to_string(c.lowerY)
        + "," + std::to_string(c.lowerZ) + "," + std::to_string(c.upperX) + "," + std::to_string(c.upperY) + ","
        + std::to_string(c.upperZ) + "],\"boxes\":[";
    for (std::size_t k = 0; k < instance.boxes.size(); ++k) {
        s.append(k ? "," : "").append(boxText(instance.boxes[k]));
    }
    return s + "],\"maxWeight\":" + std::to_string(instance.maxWeight) + ",\"bins\":" + binsText(bins) + "}";
}

} // namespace packtest

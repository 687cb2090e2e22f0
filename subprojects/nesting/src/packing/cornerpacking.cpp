#include "packing/cornerpacking.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <random>

namespace vnnest::packing::internal {

namespace {

struct Slot
{
    std::int32_t x, y, z, dx, dy, dz;
};

// The seed of the trials that move boxes forward in the order.
constexpr std::uint64_t packingSeed = 122179;

std::int64_t volumeOf(const PackBox &b)
{
    return std::int64_t(b.dx) * b.dy * b.dz;
}

bool overlaps(const Slot &a, std::int32_t x, std::int32_t y, std::int32_t z, const PackBox &b)
{
    return x < a.x + a.dx && a.x < x + b.dx && y < a.y + a.dy && a.y < y + b.dy && z < a.z + a.dz && a.z < z + b.dz;
}

// One bin being filled.
class OpenBin
{
public:
    // `cell`: the edge of a grid cell along each axis (about half a typical box).
    OpenBin(std::int32_t w, std::int32_t h, std::int32_t d, std::int32_t maxWeight, CornerOrder order,
            const std::array<std::int64_t, 3> &cell)
        : W(w), H(h), D(d), weightLimit(maxWeight), corners(order)
    {
        const auto cellsAlong = [](std::int64_t extent, std::int64_t edge) {
            return std::clamp<std::int64_t>((extent + edge - 1) / std::max<std::int64_t>(edge, 1), 1, maxCells);
        };
        countX = cellsAlong(w, cell[0]);
        countY = cellsAlong(h, cell[1]);
        countZ = cellsAlong(d, cell[2]);
        cellX = (std::int64_t(w) + countX - 1) / countX;
        cellY = (std::int64_t(h) + countY - 1) / countY;
        cellZ = (std::int64_t(d) + countZ - 1) / countZ;
        cells.resize(std::size_t(countX * countY * countZ));
        reset();
    }

    // Empty again, for the next bin.
    void reset()
    {
        freeVolume = std::int64_t(W) * H * D;
        weight = 0;
        slots.clear();
        covered.clear();
        points.clear();
        failed.clear();
        for (auto &c : cells) {
            c.clear();
        }
    }

    // Puts the box at the first free corner; false (and the box kept as a failure, so
    // that every box at least as large in each axis is refused at once) when none fits.
    bool put(PackBox &box)
    {
        if ((weightLimit > 0 && weight + box.weight > weightLimit) || volumeOf(box) > freeVolume) {
            return false;
        }
        if (std::any_of(failed.begin(), failed.end(), [&](const std::array<std::int32_t, 3> &f) {
                return box.dx >= f[0] && box.dy >= f[1] && box.dz >= f[2];
            })) {
            return false;
        }
        if (slots.empty()) {
            return accept(box, 0, 0, 0);
        }
        if (corners == CornerOrder::axisRuns) {
            for (int axis = 0; axis < 3; ++axis) {
                const auto bit = static_cast<std::uint8_t>(1U << axis);
                for (std::size_t k = 0; k < slots.size(); ++k) {
                    if ((covered[k] & bit) != 0) {
                        continue;
                    }
                    const Slot &s = slots[k];
                    const std::int32_t x = s.x + (axis == 0 ? s.dx : 0);
                    const std::int32_t y = s.y + (axis == 1 ? s.dy : 0);
                    const std::int32_t z = s.z + (axis == 2 ? s.dz : 0);
                    if (fits(box, x, y, z)) {
                        return accept(box, x, y, z);
                    }
                    if (pointCovered(x, y, z)) {
                        covered[k] |= bit;
                    }
                }
            }
        } else {
            for (const auto &[z, y, x] : points) {
                if (fits(box, x, y, z)) {
                    return accept(box, x, y, z);
                }
            }
        }
        // Only the smallest failures count: one that a smaller failure covers adds nothing.
        // The failures only save corner tests, so a few of them are kept, those of least
        // volume, which refuse the most: a long list costs more to scan than the tests it
        // saves (a bin of large boxes would scan hundreds for every box).
        const std::array<std::int32_t, 3> f{box.dx, box.dy, box.dz};
        std::erase_if(failed, [&](const std::array<std::int32_t, 3> &g) { return g[0] >= f[0] && g[1] >= f[1] && g[2] >= f[2]; });
        if (failed.size() < maxFailures) {
            failed.push_back(f);
        } else {
            const auto volume = [](const std::array<std::int32_t, 3> &g) { return std::int64_t(g[0]) * g[1] * g[2]; };
            const auto largest = std::max_element(failed.begin(), failed.end(), [&](const auto &a, const auto &b) {
                return volume(a) < volume(b);
            });
            if (volume(f) < volume(*largest)) {
                *largest = f;
            }
        }
        return false;
    }

private:
    // Whether the corner lies on the bin's far faces or inside a placed box: then no box
    // fits there for the rest of this bin, since boxes are only added.
    bool pointCovered(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        if (x >= W || y >= H || z >= D) {
            return true;
        }
        bool inside = false;
        forCells(x, y, z, 1, 1, 1, [&](std::vector<std::uint32_t> &cell) {
            inside = std::any_of(cell.begin(), cell.end(), [&](std::uint32_t k) {
                const Slot &a = slots[k];
                return a.x <= x && x < a.x + a.dx && a.y <= y && y < a.y + a.dy && a.z <= z && z < a.z + a.dz;
            });
            return !inside;
        });
        return inside;
    }

    bool fits(const PackBox &box, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        if (std::int64_t(x) + box.dx > W || std::int64_t(y) + box.dy > H || std::int64_t(z) + box.dz > D) {
            return false;
        }
        bool free = true;
        forCells(x, y, z, box.dx, box.dy, box.dz, [&](std::vector<std::uint32_t> &cell) {
            free = free && std::none_of(cell.begin(), cell.end(),
                                        [&](std::uint32_t k) { return overlaps(slots[k], x, y, z, box); });
            return free;
        });
        return free;
    }

    // Calls f on every cell of the grid that the box [x, x + dx) x ... touches, while f
    // answers true.
    template <typename F>
    void forCells(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                  F &&f)
    {
        const auto range = [](std::int64_t lo, std::int64_t extent, std::int64_t cell, std::int64_t count) {
            return std::pair(std::min<std::int64_t>(count - 1, lo / cell),
                             std::min<std::int64_t>(count - 1, (lo + extent - 1) / cell));
        };
        const auto [x0, x1] = range(x, dx, cellX, countX);
        const auto [y0, y1] = range(y, dy, cellY, countY);
        const auto [z0, z1] = range(z, dz, cellZ, countZ);
        for (std::int64_t i = x0; i <= x1; ++i) {
            for (std::int64_t j = y0; j <= y1; ++j) {
                for (std::int64_t k = z0; k <= z1; ++k) {
                    if (!f(cells[std::size_t((i * countY + j) * countZ + k)])) {
                        return;
                    }
                }
            }
        }
    }

    bool accept(PackBox &box, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        box.x = x;
        box.y = y;
        box.z = z;
        slots.push_back({x, y, z, box.dx, box.dy, box.dz});
        covered.push_back(0);
        const auto index = static_cast<std::uint32_t>(slots.size() - 1);
        forCells(x, y, z, box.dx, box.dy, box.dz, [&](std::vector<std::uint32_t> &cell) {
            cell.push_back(index);
            return true;
        });
        weight += box.weight;
        freeVolume -= volumeOf(box);
        if (corners == CornerOrder::lowest) {
            for (const std::array<std::int32_t, 3> p :
                 {std::array{z, y, x + box.dx}, std::array{z, y + box.dy, x}, std::array{z + box.dz, y, x}}) {
                points.insert(std::lower_bound(points.begin(), points.end(), p), p);
            }
            // The corner now taken is no candidate any more.
            const std::array<std::int32_t, 3> taken{z, y, x};
            const auto at = std::lower_bound(points.begin(), points.end(), taken);
            if (at != points.end() && *at == taken) {
                points.erase(at);
            }
        }
        return true;
    }

    std::int32_t W, H, D, weightLimit;
    CornerOrder corners;
    std::int64_t freeVolume = 0;
    std::int64_t weight = 0;
    // A grid of cells over the bin, each listing the boxes that reach into it, so that the
    // overlap test of a corner looks at the boxes near it only.
    static constexpr std::int64_t maxCells = 16;
    static constexpr std::size_t maxFailures = 16;
    std::int64_t countX = 1, countY = 1, countZ = 1;
    std::int64_t cellX = 1, cellY = 1, cellZ = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<Slot> slots;
    // Per slot, the corners (one bit per axis) found covered: skipped for later boxes.
    std::vector<std::uint8_t> covered;
    std::vector<std::array<std::int32_t, 3>> points; // (z, y, x), ascending
    std::vector<std::array<std::int32_t, 3>> failed;
};

} // namespace

std::int32_t cornerPacking(std::vector<PackBox> &boxes, const std::vector<std::size_t> &order, std::int32_t W,
                           std::int32_t H, std::int32_t D, std::int32_t maxWeight, CornerOrder corners)
{
    // Cells of half the median box along each axis.
    std::array<std::int64_t, 3> cell{};
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<std::int32_t> extents;
        extents.reserve(boxes.size());
        for (const PackBox &b : boxes) {
            extents.push_back(axis == 0 ? b.dx : axis == 1 ? b.dy : b.dz);
        }
        if (!extents.empty()) {
            std::nth_element(extents.begin(), extents.begin() + std::ptrdiff_t(extents.size() / 2), extents.end());
            cell[std::size_t(axis)] = std::max<std::int64_t>(1, extents[extents.size() / 2] / 2);
        }
    }
    OpenBin open(W, H, D, maxWeight, corners, cell);
    std::vector<std::size_t> remaining = order;
    std::int32_t bin = 0;
    while (!remaining.empty()) {
        ++bin;
        open.reset();
        std::vector<std::size_t> deferred;
        for (const std::size_t i : remaining) {
            if (open.put(boxes[i])) {
                boxes[i].bin = bin;
            } else {
                deferred.push_back(i);
            }
        }
        if (deferred.size() == remaining.size()) {
            // Every box fits an empty bin (the caller checked), so this cannot happen; a
            // guard against looping for ever all the same.
            return 0;
        }
        remaining = std::move(deferred);
    }
    return bin;
}

std::vector<PackBox> bestCornerPacking(const std::vector<PackBox> &boxes, std::int32_t W, std::int32_t H,
                                       std::int32_t D, std::int32_t maxWeight,
                                       std::optional<std::chrono::steady_clock::time_point> deadline,
                                       std::int32_t &bins)
{
    std::int64_t total = 0;
    for (const PackBox &b : boxes) {
        total += volumeOf(b);
    }
    const std::int64_t binVolume = std::int64_t(W) * H * D;
    const std::int64_t lowerBound = binVolume > 0 ? (total + binVolume - 1) / binVolume : 0;
    using Key = std::function<bool(const PackBox &, const PackBox &)>;
    const auto volume = volumeOf;
    const auto longest = [](const PackBox &b) { return std::max({b.dx, b.dy, b.dz}); };
    // Larger first; equal boxes in input order (a stable sort).
    const std::vector<Key> keys{
        [&](const PackBox &a, const PackBox &b) { return volume(a) > volume(b); },
        [&](const PackBox &a, const PackBox &b) { return std::tie(a.dz, a.dy, a.dx) > std::tie(b.dz, b.dy, b.dx); },
        [&](const PackBox &a, const PackBox &b) {
            return std::int64_t(a.dx) * a.dy != std::int64_t(b.dx) * b.dy ? std::int64_t(a.dx) * a.dy > std::int64_t(b.dx) * b.dy
                                                                         : a.dz > b.dz;
        },
        [&](const PackBox &a, const PackBox &b) { return longest(a) != longest(b) ? longest(a) > longest(b) : volume(a) > volume(b); },
        [&](const PackBox &a, const PackBox &b) { return std::tie(a.dy, a.dx, a.dz) > std::tie(b.dy, b.dx, b.dz); },
        [&](const PackBox &a, const PackBox &b) { return std::tie(a.dx, a.dy, a.dz) > std::tie(b.dx, b.dy, b.dz); },
    };
    // A packing is better with fewer bins, and with as many when its emptiest bin holds
    // less, since that bin is the one a later trial may save.
    const auto emptiest = [&](const std::vector<PackBox> &packed, std::int32_t count) {
        std::vector<std::int64_t> filled(std::size_t(count) + 1, 0);
        for (const PackBox &b : packed) {
            filled[std::size_t(b.bin)] += volumeOf(b);
        }
        return *std::min_element(filled.begin() + 1, filled.end());
    };
    std::vector<PackBox> best;
    std::vector<std::size_t> bestOrder;
    CornerOrder bestCorners = CornerOrder::axisRuns;
    std::int64_t bestEmptiest = 0;
    bins = 0;
    bool first = true;
    // A trial starts only when one as long as the longest so far ends before the deadline:
    // one packing of a few thousand boxes takes tens of milliseconds.
    std::chrono::steady_clock::duration longestTrial{};
    const auto attempt = [&](const std::vector<std::size_t> &order, CornerOrder corners) {
        const auto now = std::chrono::steady_clock::now();
        if ((!first && deadline && now + longestTrial >= *deadline) || (bins != 0 && bins <= lowerBound)) {
            return false;
        }
        first = false;
        std::vector<PackBox> trial = boxes;
        const std::int32_t count = cornerPacking(trial, order, W, H, D, maxWeight, corners);
        longestTrial = std::max(longestTrial, std::chrono::steady_clock::now() - now);
        if (count > 0) {
            const std::int64_t e = emptiest(trial, count);
            if (bins == 0 || count < bins || (count == bins && e < bestEmptiest)) {
                bins = count;
                bestEmptiest = e;
                best = std::move(trial);
                bestOrder = order;
                bestCorners = corners;
            }
        }
        return true;
    };
    for (const CornerOrder corners : {CornerOrder::axisRuns, CornerOrder::lowest}) {
        for (const Key &key : keys) {
            std::vector<std::size_t> order(boxes.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return key(boxes[a], boxes[b]); });
            if (!attempt(order, corners)) {
                return best;
            }
        }
    }
    // Then, while time remains, the best order with a few boxes moved forward: a seeded
    // sequence of trials, the same on every run, so that more time only adds trials.
    std::mt19937_64 random(packingSeed);
    while (deadline && bestOrder.size() > 1) {
        std::vector<std::size_t> order = bestOrder;
        const std::size_t moves = 1 + random() % 3;
        for (std::size_t m = 0; m < moves; ++m) {
            const std::size_t from = 1 + random() % (order.size() - 1);
            const std::size_t to = random() % from;
            std::rotate(order.begin() + std::ptrdiff_t(to), order.begin() + std::ptrdiff_t(from),
                        order.begin() + std::ptrdiff_t(from) + 1);
        }
        if (!attempt(order, bestCorners)) {
            break;
        }
    }
    return best;
}

} // namespace vnnest::packing::internal

#include "packing/cornerpacking.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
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

// A candidate corner and how far the free space reaches from it along +x, +y and +z
// before a placed box or the bin's far face. A box longer than a reach along its axis
// cannot stand there, since its edge from the corner would cross that box; reaches only
// shrink while boxes are added, and a corner with a reach of 0 (inside a placed box or on
// a far face) is dead for the rest of the bin. Besides, the last placed box found in the
// way of a box at this corner: a box longer than its offset from the corner along all
// three axes would meet it too.
struct Corner
{
    static constexpr std::int32_t never = std::numeric_limits<std::int32_t>::max();

    std::int32_t x, y, z;
    std::array<std::int32_t, 3> reach;
    std::array<std::int32_t, 3> blocked{never, never, never};

    [[nodiscard]] bool admits(const PackBox &b) const
    {
        return b.dx <= reach[0] && b.dy <= reach[1] && b.dz <= reach[2]
            && !(b.dx > blocked[0] && b.dy > blocked[1] && b.dz > blocked[2]);
    }
    [[nodiscard]] bool dead() const { return reach[0] <= 0 || reach[1] <= 0 || reach[2] <= 0; }

    void shrinkBy(const Slot &a)
    {
        const bool inX = a.x <= x && x < a.x + a.dx;
        const bool inY = a.y <= y && y < a.y + a.dy;
        const bool inZ = a.z <= z && z < a.z + a.dz;
        if (inY && inZ && a.x + a.dx > x) {
            reach[0] = std::min(reach[0], std::max(0, a.x - x));
        }
        if (inX && inZ && a.y + a.dy > y) {
            reach[1] = std::min(reach[1], std::max(0, a.y - y));
        }
        if (inX && inY && a.z + a.dz > z) {
            reach[2] = std::min(reach[2], std::max(0, a.z - z));
        }
    }
};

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
        for (std::vector<Corner> &list : lists) {
            list.clear();
        }
        widest = {W, H, D};
        failed.reset();
        // Only the cells that boxes reached: a bin of a few large boxes touches few of the
        // thousands, and such bins come by the thousand.
        for (std::vector<std::uint32_t> *c : filled) {
            c->clear();
        }
        filled.clear();
    }

    // Puts the box at the first free corner; false (and the box kept as a failure, so
    // that every box at least as large in each axis is refused at once) when none fits.
    bool put(PackBox &box)
    {
        // A box longer than every corner's reach along an axis has no corner.
        if ((weightLimit > 0 && weight + box.weight > weightLimit) || volumeOf(box) > freeVolume
            || box.dx > widest[0] || box.dy > widest[1] || box.dz > widest[2]) {
            return false;
        }
        if (failed && box.dx >= (*failed)[0] && box.dy >= (*failed)[1] && box.dz >= (*failed)[2]) {
            return false;
        }
        if (slots.empty()) {
            return accept(box, 0, 0, 0);
        }
        // The reaches refuse most corners; the others get the full overlap test.
        for (std::vector<Corner> &list : lists) {
            for (Corner &at : list) {
                if (!at.admits(box)) {
                    continue;
                }
                const Slot *in = inTheWay(box, at.x, at.y, at.z);
                if (in == nullptr) {
                    return accept(box, at.x, at.y, at.z);
                }
                at.blocked = {std::max(0, in->x - at.x), std::max(0, in->y - at.y), std::max(0, in->z - at.z)};
            }
        }
        return refuse(box);
    }

private:
    // Keeps a box that found no corner as the failure if it is the least by volume so far,
    // the one that refuses the most. A single failure is enough: the reaches refuse most
    // corners, and a list of failures cost more to scan for every box than it saved.
    bool refuse(const PackBox &box)
    {
        const std::array<std::int32_t, 3> f{box.dx, box.dy, box.dz};
        const auto volume = [](const std::array<std::int32_t, 3> &g) { return std::int64_t(g[0]) * g[1] * g[2]; };
        if (!failed || volume(f) < volume(*failed)) {
            failed = f;
        }
        return false;
    }

    // A placed box that the box at (x, y, z) would overlap, or none. The caller has
    // checked the reaches, so the box lies inside the bin.
    const Slot *inTheWay(const PackBox &box, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        const Slot *found = nullptr;
        forCells(x, y, z, box.dx, box.dy, box.dz, [&](std::vector<std::uint32_t> &cell) {
            const auto at = std::find_if(cell.begin(), cell.end(),
                                         [&](std::uint32_t k) { return overlaps(slots[k], x, y, z, box); });
            found = at == cell.end() ? nullptr : &slots[*at];
            return found == nullptr;
        });
        return found;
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
        const Slot placed{x, y, z, box.dx, box.dy, box.dz};
        slots.push_back(placed);
        const auto index = static_cast<std::uint32_t>(slots.size() - 1);
        forCells(x, y, z, box.dx, box.dy, box.dz, [&](std::vector<std::uint32_t> &cell) {
            if (cell.empty()) {
                filled.push_back(&cell);
            }
            cell.push_back(index);
            return true;
        });
        weight += box.weight;
        freeVolume -= volumeOf(box);
        // Dead corners leave the lists (among them the one now taken), keeping the order.
        widest = {0, 0, 0};
        const auto widen = [&](const Corner &c) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                widest[axis] = std::max(widest[axis], c.reach[axis]);
            }
        };
        for (std::vector<Corner> &list : lists) {
            std::size_t kept = 0;
            for (Corner &c : list) {
                c.shrinkBy(placed);
                if (!c.dead()) {
                    widen(c);
                    list[kept++] = c;
                }
            }
            list.resize(kept);
        }
        const std::array<Corner, 3> beyond{cornerAt(x + box.dx, y, z), cornerAt(x, y + box.dy, z),
                                           cornerAt(x, y, z + box.dz)};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const Corner &c = beyond[axis];
            if (c.dead()) {
                continue;
            }
            widen(c);
            if (corners == CornerOrder::axisRuns) {
                lists[axis].push_back(c);
            } else {
                const auto key = [](const Corner &a) { return std::tie(a.z, a.y, a.x); };
                std::vector<Corner> &points = lists[0];
                points.insert(std::lower_bound(points.begin(), points.end(), c,
                                               [&](const Corner &a, const Corner &b) { return key(a) < key(b); }),
                              c);
            }
        }
        return true;
    }

    // The corner at (x, y, z) with its reaches among the boxes placed so far: those in the
    // cells along its three rays.
    Corner cornerAt(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Corner c{x, y, z, {W - x, H - y, D - z}};
        const auto shrink = [&](std::vector<std::uint32_t> &cell) {
            for (const std::uint32_t k : cell) {
                c.shrinkBy(slots[k]);
            }
            return !c.dead();
        };
        for (int axis = 0; axis < 3 && !c.dead(); ++axis) {
            forCells(x, y, z, axis == 0 ? c.reach[0] : 1, axis == 1 ? c.reach[1] : 1, axis == 2 ? c.reach[2] : 1,
                     shrink);
        }
        return c;
    }

    std::int32_t W, H, D, weightLimit;
    CornerOrder corners;
    std::int64_t freeVolume = 0;
    std::int64_t weight = 0;
    // A grid of cells over the bin, each listing the boxes that reach into it, so that the
    // overlap test of a corner looks at the boxes near it only.
    static constexpr std::int64_t maxCells = 16;
    std::int64_t countX = 1, countY = 1, countZ = 1;
    std::int64_t cellX = 1, cellY = 1, cellZ = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<std::vector<std::uint32_t> *> filled; // the cells not empty
    std::vector<Slot> slots;
    // The live corners in the order they are tried: for axis runs the corners beyond each
    // box along x, then along y, then along z, each list in the order the boxes were put
    // in; otherwise all of them in the first list, by (z, y, x) ascending.
    std::array<std::vector<Corner>, 3> lists;
    // The longest reach along each axis over all live corners.
    std::array<std::int32_t, 3> widest{};
    std::optional<std::array<std::int32_t, 3>> failed;
};

} // namespace

std::int32_t cornerPacking(std::vector<PackBox> &boxes, const std::vector<std::size_t> &order, std::int32_t W,
                           std::int32_t H, std::int32_t D, std::int32_t maxWeight, CornerOrder corners,
                           std::optional<std::chrono::steady_clock::time_point> lateAt, WhenLate whenLate)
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
    // The clock is read every few boxes: a box that tries every corner of a full bin takes
    // some microseconds.
    constexpr std::size_t boxesPerClockRead = 64;
    std::size_t untilClockRead = boxesPerClockRead;
    bool late = false;
    while (!remaining.empty()) {
        ++bin;
        open.reset();
        std::vector<std::size_t> deferred;
        for (const std::size_t i : remaining) {
            if (lateAt && !late && --untilClockRead == 0) {
                untilClockRead = boxesPerClockRead;
                if (std::chrono::steady_clock::now() >= *lateAt) {
                    if (whenLate == WhenLate::drop) {
                        return 0;
                    }
                    late = true;
                }
            }
            if (open.put(boxes[i])) {
                boxes[i].bin = bin;
            } else if (late) {
                // Late, a box that does not fit the bin opens the next one (every box fits
                // an empty bin) instead of waiting for a later pass.
                ++bin;
                open.reset();
                open.put(boxes[i]);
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
                                       std::optional<std::chrono::steady_clock::time_point> lateAt,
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
    // one packing of a few thousand boxes takes some milliseconds. The first trial hurries
    // to its end when late, later ones are dropped, which ends the sequence.
    std::chrono::steady_clock::duration longestTrial{};
    const auto attempt = [&](const std::vector<std::size_t> &order, CornerOrder corners) {
        const auto now = std::chrono::steady_clock::now();
        if ((!first && deadline && now + longestTrial >= *deadline) || (bins != 0 && bins <= lowerBound)) {
            return false;
        }
        first = false;
        std::vector<PackBox> trial = boxes;
        const std::int32_t count = cornerPacking(trial, order, W, H, D, maxWeight, corners, lateAt,
                                                 best.empty() ? WhenLate::finishNextFit : WhenLate::drop);
        longestTrial = std::max(longestTrial, std::chrono::steady_clock::now() - now);
        if (count == 0) {
            return false;
        }
        const std::int64_t e = emptiest(trial, count);
        if (bins == 0 || count < bins || (count == bins && e < bestEmptiest)) {
            bins = count;
            bestEmptiest = e;
            best = std::move(trial);
            bestOrder = order;
            bestCorners = corners;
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

/*
 * Merges points that lie closer together than a fixed distance, across several groups, and gives
 * each point the number of the kept point it ends in. Points get global numbers through the
 * offsets of their groups and are hashed by grid cell into shards. The parallel passes then find
 * equal points and near earlier neighbours, each task writing only to elements of its own. The
 * joining itself runs serially in global order, so the result does not depend on how the tasks
 * were scheduled.
 */
#include "d3/pointmerger.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace vngeo::d3 {

namespace {

// The cell is as wide as the merge distance, whose square is the next constant: 1e-4 squared is
// 1e-8. Two points closer than that differ by at most one cell along an axis, so the 27 cells
// around a point are enough to search. A larger merge distance needs a larger cell.
constexpr double cellSize = 1e-4;
constexpr double mergeDistance2 = 1e-8;
constexpr std::size_t shardCount = 64;
// Marks "none" among global and merged numbers, so real numbers must stay below it.
constexpr std::uint32_t noPoint = 0xFFFFFFFFu;

using Cell = std::array<long long, 3>;
// Points by the hash of their cell, ascending in global number.
using Shard = std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>;

struct CoordinatesHash
{
    std::size_t operator()(const PointMerger::Coordinates &p) const
    {
        std::size_t h = 0;
        for (const double x : p) {
            h = h * 1000003u ^ std::hash<double>{}(x);
        }
        return h;
    }
};

Cell cellOf(const PointMerger::Coordinates &p)
{
    return {static_cast<long long>(std::floor(p[0] / cellSize)), static_cast<long long>(std::floor(p[1] / cellSize)),
            static_cast<long long>(std::floor(p[2] / cellSize))};
}

// Different cells may share a hash. That only adds candidates to a bucket, and the distance test
// sorts them out.
std::uint64_t hash(const Cell &k)
{
    return static_cast<std::uint64_t>(k[0]) * 73856093ull ^ static_cast<std::uint64_t>(k[1]) * 19349663ull ^
           static_cast<std::uint64_t>(k[2]) * 83492791ull;
}

} // namespace

PointMerger::PointMerger(const std::vector<std::vector<Coordinates>> &groups, const brepkit::ParallelFor &parallel)
    : groups(groups)
{
    const std::size_t count = groups.size();
    offsets.assign(count + 1, 0);
    for (std::size_t f = 0; f < count; ++f) {
        // Groups of 3, 0 and 2 points give the offsets 0, 3, 3, 5.
        offsets[f + 1] = offsets[f] + static_cast<std::uint32_t>(groups[f].size());
    }
    const std::uint32_t total = offsets.back();
    std::vector<std::uint64_t> keys(total);
    // Each group's points sorted into the shards of their cells.
    std::vector<std::array<std::vector<std::uint32_t>, shardCount>> byShard(count);
    brepkit::forEachIndex(parallel, count, [&](std::size_t f) {
        for (std::size_t i = 0; i < groups[f].size(); ++i) {
            const std::uint32_t g = offsets[f] + static_cast<std::uint32_t>(i);
            keys[g] = hash(cellOf(groups[f][i]));
            byShard[f][keys[g] % shardCount].push_back(g);
        }
    });
    // A point equal to an earlier one ends where that one ends and is never kept, so it
    // stays out of the grid: many equal points (a plane's normals) would make its buckets
    // long, and the search would compare each of them with all before it.
    std::array<Shard, shardCount> shards;
    std::vector<std::uint32_t> sameAs(total, noPoint);
    brepkit::forEachIndex(parallel, shardCount, [&](std::size_t s) {
        std::unordered_map<Coordinates, std::uint32_t, CoordinatesHash> first;
        // Equal points share a cell and so a shard, which lets one task see them all without
        // locks. Walking the groups in order makes the first of them the one with the lowest
        // number and keeps the buckets ascending.
        for (std::size_t f = 0; f < count; ++f) {
            for (const std::uint32_t g : byShard[f][s]) {
                const auto [found, inserted] = first.try_emplace(groups[f][g - offsets[f]], g);
                if (inserted) {
                    shards[s][keys[g]].push_back(g);
                } else {
                    sameAs[g] = found->second;
                }
            }
        }
    });
    // Every point's earlier points near it, as (point, earlier point) ascending.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> earlier(count);
    brepkit::forEachIndex(parallel, count, [&](std::size_t f) {
        std::vector<std::uint32_t> near;
        for (std::size_t i = 0; i < groups[f].size(); ++i) {
            const Coordinates &p = groups[f][i];
            const std::uint32_t g = offsets[f] + static_cast<std::uint32_t>(i);
            if (sameAs[g] != noPoint) {
                continue;
            }
            const Cell key = cellOf(p);
            near.clear();
            for (long long dx = -1; dx <= 1; ++dx) {
                for (long long dy = -1; dy <= 1; ++dy) {
                    for (long long dz = -1; dz <= 1; ++dz) {
                        const std::uint64_t h = hash({key[0] + dx, key[1] + dy, key[2] + dz});
                        const Shard &shard = shards[h % shardCount];
                        const auto found = shard.find(h);
                        if (found == shard.end()) {
                            continue;
                        }
                        for (const std::uint32_t e : found->second) {
                            // Buckets ascend, so from here on there are only the point itself and
                            // later ones.
                            if (e >= g) {
                                break;
                            }
                            const Coordinates &q = point(e);
                            double d = 0;
                            for (int k = 0; k < 3; ++k) {
                                d += (q[k] - p[k]) * (q[k] - p[k]);
                            }
                            if (d < mergeDistance2) {
                                near.push_back(e);
                            }
                        }
                    }
                }
            }
            // Colliding neighbour cells can list a point twice.
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            for (const std::uint32_t e : near) {
                earlier[f].emplace_back(g, e);
            }
        }
    });
    // The decisions in order: a point joins its first earlier neighbour that was kept (an
    // equal point where its first ended).
    std::vector<std::uint32_t> merged(total);
    std::vector<bool> isKept(total, false);
    index.resize(count);
    for (std::size_t f = 0; f < count; ++f) {
        auto pair = earlier[f].begin();
        index[f].resize(groups[f].size());
        for (std::size_t i = 0; i < groups[f].size(); ++i) {
            const std::uint32_t g = offsets[f] + static_cast<std::uint32_t>(i);
            // An equal point's first has a lower number, so its entry in merged is already set.
            std::uint32_t target = sameAs[g] != noPoint ? merged[sameAs[g]] : noPoint;
            for (; pair != earlier[f].end() && pair->first == g; ++pair) {
                // Only kept points attract others, so merging does not creep along a chain. With x
                // at 0, 0.00006 and 0.00012, the second joins the first; the third is near the
                // second alone, which was not kept, and so is kept itself.
                if (target == noPoint && isKept[pair->second]) {
                    target = merged[pair->second];
                }
            }
            if (target == noPoint) {
                // The position in kept is the merged number, so kept[index[f][i]] is the global
                // number of the point that stands for point i of group f.
                target = static_cast<std::uint32_t>(kept.size());
                kept.push_back(g);
                isKept[g] = true;
            }
            merged[g] = target;
            index[f][i] = target;
        }
    }
}

// Finds the group by the last offset not above g, which steps over empty groups. With offsets 0,
// 3, 3, 5, g = 3 gives group 2, point 0. g must be below the last offset.
const PointMerger::Coordinates &PointMerger::point(std::uint32_t g) const
{
    const auto f = static_cast<std::size_t>(std::upper_bound(offsets.begin(), offsets.end(), g) - offsets.begin()) - 1;
    return groups[f][g - offsets[f]];
}

} // namespace vngeo::d3

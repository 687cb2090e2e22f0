#include "tourorder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorv::backend {

namespace {

constexpr int rounds = 256;

// Chunks of the tour between insertions: an insertion costs the chunk it lands in, and
// the cheapest place of a point is looked for only in chunks whose box lies near enough.
constexpr std::size_t chunkSize = 48;
constexpr std::size_t largestChunk = 2 * chunkSize;
// Coordinates beyond this (or not finite) turn the pruning off: distances could overflow.
constexpr double prunableCoordinate = 1e150;

class Distances
{
public:
    explicit Distances(const std::vector<vngeo::Point2d> &points)
        : points(points)
    {
    }
    double operator()(std::uint32_t a, std::uint32_t b) const
    {
        const double dx = points[a].x() - points[b].x();
        const double dy = points[a].y() - points[b].y();
        return std::sqrt(dx * dx + dy * dy);
    }
    const vngeo::Point2d &operator[](std::uint32_t a) const { return points[a]; }

private:
    const std::vector<vngeo::Point2d> &points;
};

// A run of consecutive tour points with the box of the points and, for each point, the
// length of the edge from its predecessor in the tour (none for the tour's first point).
struct Chunk
{
    std::vector<std::uint32_t> ids;
    std::vector<double> incoming;
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    double longestIncoming = 0;

    void measure(const Distances &d)
    {
        minX = maxX = d[ids.front()].x();
        minY = maxY = d[ids.front()].y();
        longestIncoming = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const vngeo::Point2d &p = d[ids[i]];
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
            longestIncoming = std::max(longestIncoming, incoming[i]);
        }
    }
};

// Where a point goes: before the chunk's point `index`, or at the closing place.
struct Place
{
    std::size_t chunk = 0;
    std::size_t index = 0;
    bool closing = true;
};

// The tour as chunks, for the insertions of one round. The cheapest place of a point is
// the first place, in tour order after the closing place, of the least insertion cost
// (d(a, q) + d(p, a)) - d(p, q); every cost is computed as in a walk over all places. A
// chunk is left out only where no place in it can cost that little: for a place before
// the chunk's point q, d(p, a) >= d(a, q) - d(p, q), so its cost is at least
// 2 (d(a, q) - d(p, q)), which exceeds the least cost C once the chunk's box lies farther
// from a than its longest edge plus C / 2 (with a margin for rounding).
class ChunkedTour
{
public:
    ChunkedTour(const std::vector<std::uint32_t> &tour, const Distances &d, bool prunable)
        : d(d)
        , prunable(prunable)
    {
        for (std::size_t begin = 0; begin < tour.size(); begin += chunkSize) {
            Chunk chunk;
            const std::size_t end = std::min(tour.size(), begin + chunkSize);
            chunk.ids.assign(tour.begin() + static_cast<std::ptrdiff_t>(begin),
                             tour.begin() + static_cast<std::ptrdiff_t>(end));
            for (std::size_t k = begin; k < end; ++k) {
                chunk.incoming.push_back(k == 0 ? 0.0 : d(tour[k - 1], tour[k]));
            }
            chunk.measure(d);
            chunks.push_back(std::move(chunk));
        }
        count = tour.size();
    }

    [[nodiscard]] std::size_t size() const { return count; }

    void insert(std::uint32_t a)
    {
        if (count <= 1) {
            if (chunks.empty()) {
                chunks.emplace_back();
            }
            Chunk &only = chunks.back();
            only.incoming.push_back(only.ids.empty() ? 0.0 : d(only.ids.back(), a));
            only.ids.push_back(a);
            only.measure(d);
            ++count;
            return;
        }
        const std::uint32_t front = chunks.front().ids.front();
        const std::uint32_t back = chunks.back().ids.back();
        double cheapest = (d(a, front) + d(back, a)) - d(back, front);
        Place place;
        double bound = cheapest;
        if (prunable) {
            bound = std::min(bound, nearestChunkCost(a));
        }
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            if (!prunable || !farEnough(chunks[c], a, std::min(bound, cheapest))) {
                scan(c, a, cheapest, place, bound);
            }
        }
        put(a, place);
    }

    [[nodiscard]] std::vector<std::uint32_t> flattened() const
    {
        std::vector<std::uint32_t> tour;
        tour.reserve(count);
        for (const Chunk &chunk : chunks) {
            tour.insert(tour.end(), chunk.ids.begin(), chunk.ids.end());
        }
        return tour;
    }

private:
    std::uint32_t predecessor(std::size_t c, std::size_t i) const
    {
        return i > 0 ? chunks[c].ids[i - 1] : chunks[c - 1].ids.back();
    }

    // Walks the places of the chunk in tour order; a strictly cheaper one replaces the best.
    // With pruning, a place whose point q lies farther from a than its edge plus half the
    // bound (or the cheapest cost so far) is passed over without its cost; the distances
    // are those of d, taken as the root of the same sum of squares.
    void scan(std::size_t c, std::uint32_t a, double &cheapest, Place &place, double bound) const
    {
        const Chunk &chunk = chunks[c];
        const std::size_t first = c == 0 ? 1 : 0; // no place before the tour's first point
        if (first >= chunk.ids.size()) {
            return;
        }
        const vngeo::Point2d &pa = d[a];
        const auto squared = [&](std::uint32_t q) {
            const double dx = pa.x() - d[q].x();
            const double dy = pa.y() - d[q].y();
            return dx * dx + dy * dy;
        };
        double previousSquared = squared(predecessor(c, first));
        for (std::size_t i = first; i < chunk.ids.size(); ++i) {
            const double thisSquared = squared(chunk.ids[i]);
            if (prunable) {
                const double reach = chunk.incoming[i] + std::max(std::min(bound, cheapest), 0.0) / 2;
                if (thisSquared > reach * reach * (1 + 1e-6)) {
                    previousSquared = thisSquared;
                    continue;
                }
            }
            const double cost = (std::sqrt(thisSquared) + std::sqrt(previousSquared)) - chunk.incoming[i];
            if (cost < cheapest) {
                cheapest = cost;
                place = {c, i, false};
            }
            previousSquared = thisSquared;
        }
    }

    // The least cost of a place in the chunk whose box lies nearest to a.
    double nearestChunkCost(std::uint32_t a) const
    {
        std::size_t nearest = 0;
        double nearestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            const double distance = boxDistanceSquared(chunks[c], a);
            if (distance < nearestDistance) {
                nearest = c;
                nearestDistance = distance;
            }
        }
        double cheapest = std::numeric_limits<double>::infinity();
        Place unused;
        scan(nearest, a, cheapest, unused, cheapest);
        return cheapest;
    }

    double boxDistanceSquared(const Chunk &chunk, std::uint32_t a) const
    {
        const vngeo::Point2d &p = d[a];
        const double dx = std::max({0.0, chunk.minX - p.x(), p.x() - chunk.maxX});
        const double dy = std::max({0.0, chunk.minY - p.y(), p.y() - chunk.maxY});
        return dx * dx + dy * dy;
    }

    // No place in the chunk can cost as little as `bound`.
    bool farEnough(const Chunk &chunk, std::uint32_t a, double bound) const
    {
        const double reach = chunk.longestIncoming + std::max(bound, 0.0) / 2;
        return boxDistanceSquared(chunk, a) > reach * reach * (1 + 1e-6);
    }

    void put(std::uint32_t a, const Place &place)
    {
        ++count;
        if (place.closing) {
            Chunk &last = chunks.back();
            last.incoming.push_back(d(last.ids.back(), a));
            last.ids.push_back(a);
            refresh(chunks.size() - 1);
            return;
        }
        Chunk &chunk = chunks[place.chunk];
        const std::uint32_t p = predecessor(place.chunk, place.index);
        const auto at = static_cast<std::ptrdiff_t>(place.index);
        chunk.incoming[place.index] = d(a, chunk.ids[place.index]);
        chunk.ids.insert(chunk.ids.begin() + at, a);
        chunk.incoming.insert(chunk.incoming.begin() + at, d(p, a));
        refresh(place.chunk);
    }

    // The chunk's box and longest edge after an insertion; a chunk grown too long is split.
    void refresh(std::size_t c)
    {
        Chunk &chunk = chunks[c];
        if (chunk.ids.size() <= largestChunk) {
            chunk.measure(d);
            return;
        }
        Chunk second;
        const auto half = static_cast<std::ptrdiff_t>(chunk.ids.size() / 2);
        second.ids.assign(chunk.ids.begin() + half, chunk.ids.end());
        second.incoming.assign(chunk.incoming.begin() + half, chunk.incoming.end());
        chunk.ids.resize(static_cast<std::size_t>(half));
        chunk.incoming.resize(static_cast<std::size_t>(half));
        chunk.measure(d);
        second.measure(d);
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(second));
    }

    const Distances &d;
    bool prunable;
    std::vector<Chunk> chunks;
    std::size_t count = 0;
};

} // namespace

std::vector<std::uint32_t> tourOrder(const std::vector<vngeo::Point2d> &points)
{
    const std::size_t n = points.size();
    if (n == 0) {
        return {};
    }
    const Distances d(points);
    const bool prunable = std::all_of(points.begin(), points.end(), [](const vngeo::Point2d &p) {
        return std::abs(p.x()) < prunableCoordinate && std::abs(p.y()) < prunableCoordinate;
    });
    std::vector<std::uint32_t> best(n);
    for (std::size_t i = 0; i < n; ++i) {
        best[i] = static_cast<std::uint32_t>(i);
    }
    double bestLength = std::numeric_limits<double>::max();
    std::vector<std::uint32_t> tour = best;
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> kept;
    vnstd::Xoroshiro128Plus generator = detail::tourGenerator();
    for (int round = 0; round < rounds; ++round) {
        const std::size_t i = generator.next() % n;
        const std::size_t j = generator.next() % n;
        removed.clear();
        kept.clear();
        if (j + 1 < i) {
            removed.insert(removed.end(), tour.begin() + static_cast<std::ptrdiff_t>(i), tour.end());
            removed.insert(removed.end(), tour.begin(), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
            kept.assign(tour.begin() + static_cast<std::ptrdiff_t>(j + 1), tour.begin() + static_cast<std::ptrdiff_t>(i));
            tour.swap(kept);
        } else if (j >= i) {
            removed.assign(tour.begin() + static_cast<std::ptrdiff_t>(i), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
            tour.erase(tour.begin() + static_cast<std::ptrdiff_t>(i), tour.begin() + static_cast<std::ptrdiff_t>(j + 1));
        }
        vnstd::shuffle(removed, generator);
        // Ties go to the closing place first, then to the earliest position.
        ChunkedTour chunked(tour, d, prunable);
        for (const std::uint32_t a : removed) {
            chunked.insert(a);
        }
        tour = chunked.flattened();
        double length = d(tour.back(), tour.front());
        for (std::size_t k = 1; k < n; ++k) {
            length += d(tour[k - 1], tour[k]);
        }
        if (length < bestLength) {
            best = tour;
            bestLength = length;
        } else {
            tour = best;
        }
    }
    return best;
}

} // namespace zorv::backend

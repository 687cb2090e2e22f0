#include "tourorder.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>

namespace zorv::backend {

namespace {

constexpr int rounds = 256;

// The tour between insertions is kept in chunks of consecutive points, and the chunks in
// groups of consecutive chunks, each with the box of its edges and its longest edge: the
// cheapest place of a point is looked for only in groups and chunks whose box lies near
// enough. Small chunks keep the boxes tight; groups keep the number of boxes looked at low.
constexpr std::size_t chunkSize = 8;
constexpr std::size_t largestChunk = 2 * chunkSize;
constexpr std::size_t groupSize = 8; // chunks
constexpr std::size_t largestGroup = 2 * groupSize;
// Coordinates beyond this (or not finite) turn the pruning off: distances could overflow.
constexpr double prunableCoordinate = 1e150;
// Pruning tests compare squared distances with a relative margin for rounding, and pass
// over nothing nearer than the root of this: squares near the underflow lose precision.
constexpr double unprunedSquare = 1e-290;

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

// The box of some tour edges (both ends of each) and an upper bound of their lengths. An
// insertion only widens both; the bound may then exceed the longest edge, never fall short.
struct Reach
{
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    double longestIncoming = 0;

    void cover(const vngeo::Point2d &p, double incoming)
    {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
        longestIncoming = std::max(longestIncoming, incoming);
    }
    void cover(const Reach &other)
    {
        minX = std::min(minX, other.minX);
        maxX = std::max(maxX, other.maxX);
        minY = std::min(minY, other.minY);
        maxY = std::max(maxY, other.maxY);
        longestIncoming = std::max(longestIncoming, other.longestIncoming);
    }
    [[nodiscard]] double boxDistanceSquared(const vngeo::Point2d &p) const
    {
        const double dx = std::max(0.0, std::max(minX - p.x(), p.x() - maxX));
        const double dy = std::max(0.0, std::max(minY - p.y(), p.y() - maxY));
        return dx * dx + dy * dy;
    }
    // No place on one of these edges costs as little as `bound` for a point whose squared
    // distance from the box is given. A point a at distance h from the edge pq of length L
    // has d(a, p) + d(a, q) >= sqrt(L² + 4 h²): the ellipse of foci p and q through a lies
    // no farther from the edge than its semi-minor axis. A cost of at most C therefore
    // needs h² <= C (2 L + C) / 4, which grows with L.
    [[nodiscard]] bool farEnough(double distanceSquared, double bound) const
    {
        const double c = std::max(bound, 0.0) * (1 + 1e-6) + 1e-6 * longestIncoming;
        return distanceSquared > c * (2 * longestIncoming + c) / 4 * (1 + 1e-6) + unprunedSquare;
    }
};

// A run of consecutive tour points with, for each point, the length of the edge from its
// predecessor in the tour (none for the tour's first point). Its box holds the predecessor
// of its first point too, so that it covers every edge that ends in the chunk.
struct Chunk
{
    std::vector<std::uint32_t> ids;
    std::vector<double> incoming;
    Reach reach;

    // Room for the most points a chunk holds before it is split.
    void reserve()
    {
        ids.reserve(largestChunk + 1);
        incoming.reserve(largestChunk + 1);
    }

    void measure(const Distances &d, const vngeo::Point2d *predecessor)
    {
        reach = {};
        if (predecessor) {
            reach.cover(*predecessor, 0.0);
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            reach.cover(d[ids[i]], incoming[i]);
        }
    }
};

// A run of consecutive chunks.
struct Group
{
    std::vector<Chunk> chunks;
    Reach reach;

    void measure()
    {
        reach = {};
        for (const Chunk &chunk : chunks) {
            reach.cover(chunk.reach);
        }
    }
};

// Where a point goes: before the point `index` of a group's chunk, or at the closing place.
struct Place
{
    std::size_t group = 0;
    std::size_t chunk = 0;
    std::size_t index = 0;
    bool closing = true;
};

// The tour as groups of chunks, for the insertions of one round. The cheapest place of a
// point is the first place, in tour order after the closing place, of the least insertion
// cost (d(a, q) + d(p, a)) - d(p, q); every cost is computed as in a walk over all places.
// Places are left out only where none can cost that little: a group or chunk whose box of
// edges lies too far (Reach::farEnough), and a place before the point q where
// d(p, a) >= d(a, q) - d(p, q) bounds its cost below by 2 (d(a, q) - d(p, q)), more than
// the least cost C once q lies farther from a than the edge plus C / 2 (with a margin for
// rounding). Which places are left out never changes the result, only the time.
class ChunkedTour
{
public:
    ChunkedTour(const std::vector<std::uint32_t> &tour, const Distances &d, bool prunable)
        : d(d)
        , prunable(prunable)
    {
        for (std::size_t begin = 0; begin < tour.size(); begin += chunkSize) {
            if (groups.empty() || groups.back().chunks.size() == groupSize) {
                groups.emplace_back();
            }
            Chunk chunk;
            chunk.reserve();
            const std::size_t end = std::min(tour.size(), begin + chunkSize);
            chunk.ids.assign(tour.begin() + static_cast<std::ptrdiff_t>(begin),
                             tour.begin() + static_cast<std::ptrdiff_t>(end));
            for (std::size_t k = begin; k < end; ++k) {
                chunk.incoming.push_back(k == 0 ? 0.0 : d(tour[k - 1], tour[k]));
            }
            chunk.measure(d, begin == 0 ? nullptr : &d[tour[begin - 1]]);
            groups.back().chunks.push_back(std::move(chunk));
        }
        for (Group &group : groups) {
            group.measure();
        }
        count = tour.size();
    }

    [[nodiscard]] std::size_t size() const { return count; }

    void insert(std::uint32_t a)
    {
        if (count <= 1) {
            if (groups.empty()) {
                groups.emplace_back();
                groups.back().chunks.emplace_back();
            }
            Chunk &only = groups.back().chunks.back();
            only.incoming.push_back(only.ids.empty() ? 0.0 : d(only.ids.back(), a));
            only.ids.push_back(a);
            only.measure(d, nullptr);
            groups.back().measure();
            ++count;
            return;
        }
        const std::uint32_t front = groups.front().chunks.front().ids.front();
        const std::uint32_t back = groups.back().chunks.back().ids.back();
        double cheapest = (d(a, front) + d(back, a)) - d(back, front);
        Place place;
        const vngeo::Point2d &pa = d[a];
        if (!prunable) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                for (std::size_t c = 0; c < groups[g].chunks.size(); ++c) {
                    scan(g, c, a, cheapest, place);
                }
            }
            put(a, place);
            return;
        }
        groupDistances.resize(groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            groupDistances[g] = groups[g].reach.boxDistanceSquared(pa);
        }
        // The chunk nearest to the point first (in the nearest group): its places usually
        // give the least cost or nearly, so that most other chunks are passed over.
        const std::size_t nearest = static_cast<std::size_t>(
            std::min_element(groupDistances.begin(), groupDistances.end()) - groupDistances.begin());
        std::size_t nearestChunk = 0;
        double nearestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < groups[nearest].chunks.size(); ++c) {
            const double distance = groups[nearest].chunks[c].reach.boxDistanceSquared(pa);
            if (distance < nearestDistance) {
                nearestChunk = c;
                nearestDistance = distance;
            }
        }
        scan(nearest, nearestChunk, a, cheapest, place);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const Group &group = groups[g];
            if (group.reach.farEnough(groupDistances[g], cheapest)) {
                continue;
            }
            for (std::size_t c = 0; c < group.chunks.size(); ++c) {
                const Reach &reach = group.chunks[c].reach;
                if ((g != nearest || c != nearestChunk) && !reach.farEnough(reach.boxDistanceSquared(pa), cheapest)) {
                    scan(g, c, a, cheapest, place);
                }
            }
        }
        put(a, place);
    }

    [[nodiscard]] std::vector<std::uint32_t> flattened() const
    {
        std::vector<std::uint32_t> tour;
        tour.reserve(count);
        for (const Group &group : groups) {
            for (const Chunk &chunk : group.chunks) {
                tour.insert(tour.end(), chunk.ids.begin(), chunk.ids.end());
            }
        }
        return tour;
    }

private:
    std::uint32_t predecessor(std::size_t g, std::size_t c, std::size_t i) const
    {
        if (i > 0) {
            return groups[g].chunks[c].ids[i - 1];
        }
        if (c > 0) {
            return groups[g].chunks[c - 1].ids.back();
        }
        return groups[g - 1].chunks.back().ids.back();
    }

    // Walks the places of the chunk in tour order; a cheaper one, or an equally cheap one
    // earlier in the tour, replaces the best, so that the chunks may be walked in any order
    // and the best is still the first place of the least cost. With pruning, a place whose
    // point q lies farther from a than its edge plus half the cheapest cost so far is passed
    // over without its cost; the distances are those of d, taken as the root of the same
    // sum of squares.
    void scan(std::size_t g, std::size_t c, std::uint32_t a, double &cheapest, Place &place) const
    {
        const Chunk &chunk = groups[g].chunks[c];
        const std::size_t first = g == 0 && c == 0 ? 1 : 0; // no place before the tour's first point
        if (first >= chunk.ids.size()) {
            return;
        }
        const vngeo::Point2d &pa = d[a];
        const auto squared = [&](std::uint32_t q) {
            const double dx = pa.x() - d[q].x();
            const double dy = pa.y() - d[q].y();
            return dx * dx + dy * dy;
        };
        double half = std::max(cheapest, 0.0) / 2;
        double previousSquared = squared(predecessor(g, c, first));
        for (std::size_t i = first; i < chunk.ids.size(); ++i) {
            const double thisSquared = squared(chunk.ids[i]);
            if (prunable) {
                const double reach = chunk.incoming[i] + half;
                if (thisSquared > reach * reach * (1 + 1e-6) + unprunedSquare) {
                    previousSquared = thisSquared;
                    continue;
                }
            }
            const double cost = (std::sqrt(thisSquared) + std::sqrt(previousSquared)) - chunk.incoming[i];
            if (cost < cheapest || (cost == cheapest && !place.closing &&
                                    std::tie(g, c, i) < std::tie(place.group, place.chunk, place.index))) {
                cheapest = cost;
                place = {g, c, i, false};
                half = std::max(cheapest, 0.0) / 2;
            }
            previousSquared = thisSquared;
        }
    }

    void put(std::uint32_t a, const Place &place)
    {
        ++count;
        const vngeo::Point2d &pa = d[a];
        if (place.closing) {
            Group &group = groups.back();
            Chunk &last = group.chunks.back();
            const double incoming = d(last.ids.back(), a);
            last.incoming.push_back(incoming);
            last.ids.push_back(a);
            last.reach.cover(pa, incoming);
            group.reach.cover(pa, incoming);
            split(groups.size() - 1, group.chunks.size() - 1);
            return;
        }
        Group &group = groups[place.group];
        Chunk &chunk = group.chunks[place.chunk];
        const std::uint32_t p = predecessor(place.group, place.chunk, place.index);
        const auto at = static_cast<std::ptrdiff_t>(place.index);
        const double incoming = d(p, a);
        const double outgoing = d(a, chunk.ids[place.index]);
        chunk.incoming[place.index] = outgoing;
        chunk.ids.insert(chunk.ids.begin() + at, a);
        chunk.incoming.insert(chunk.incoming.begin() + at, incoming);
        chunk.reach.cover(pa, std::max(incoming, outgoing));
        group.reach.cover(pa, std::max(incoming, outgoing));
        split(place.group, place.chunk);
    }

    // A chunk grown too long is split in two, a group holding too many chunks too.
    void split(std::size_t g, std::size_t c)
    {
        Group &group = groups[g];
        Chunk &chunk = group.chunks[c];
        if (chunk.ids.size() <= largestChunk) {
            return;
        }
        Chunk second;
        second.reserve();
        const auto half = static_cast<std::ptrdiff_t>(chunk.ids.size() / 2);
        second.ids.assign(chunk.ids.begin() + half, chunk.ids.end());
        second.incoming.assign(chunk.incoming.begin() + half, chunk.incoming.end());
        chunk.ids.resize(static_cast<std::size_t>(half));
        chunk.incoming.resize(static_cast<std::size_t>(half));
        chunk.measure(d, g == 0 && c == 0 ? nullptr : &d[predecessor(g, c, 0)]);
        second.measure(d, &d[chunk.ids.back()]);
        group.chunks.insert(group.chunks.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(second));
        if (group.chunks.size() <= largestGroup) {
            return;
        }
        Group next;
        const auto halfGroup = static_cast<std::ptrdiff_t>(group.chunks.size() / 2);
        next.chunks.assign(std::make_move_iterator(group.chunks.begin() + halfGroup),
                           std::make_move_iterator(group.chunks.end()));
        group.chunks.resize(static_cast<std::size_t>(halfGroup));
        group.measure();
        next.measure();
        groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(g) + 1, std::move(next));
    }

    const Distances &d;
    bool prunable;
    std::vector<Group> groups;
    // The squared distance of the point being inserted from each group's box.
    std::vector<double> groupDistances;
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

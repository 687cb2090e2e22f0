#include "scripting/tourorder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>

namespace zorv::backend {

namespace {

constexpr int rounds = 256;

// The tour between insertions is kept in chunks of consecutive points, the chunks in groups
// of consecutive chunks and the groups in blocks, each with the box of its edges and its
// longest edge: the cheapest place of a point is looked for only in blocks, groups and
// chunks whose box lies near enough. Small chunks keep the boxes tight; the levels above
// keep the number of boxes looked at low.
constexpr std::size_t chunkSize = 8;
constexpr std::size_t largestChunk = 2 * chunkSize;
constexpr std::size_t groupSize = 5; // chunks
constexpr std::size_t largestGroup = 2 * groupSize;
constexpr std::size_t blockSize = 5; // groups
constexpr std::size_t largestBlock = 2 * blockSize;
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

// max(v, 0) without a branch: exact, as twice v does not overflow for prunable coordinates.
// The branch of std::max here was mispredicted about as often as not.
double positivePart(double v)
{
    return (v + std::abs(v)) * 0.5;
}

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
        const double dx = positivePart(std::max(minX - p.x(), p.x() - maxX));
        const double dy = positivePart(std::max(minY - p.y(), p.y() - maxY));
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

// A run of consecutive tour points with, for each point, its coordinates and the length of
// the edge from its predecessor in the tour (none for the tour's first point), each in an
// array of its own so that the distances of a point from all of them are taken together.
// Its box holds the predecessor of its first point too, so that it covers every edge that
// ends in the chunk. That predecessor changes only when the chunk before is split, so it
// is kept here.
struct Chunk
{
    // Room for the most points a chunk holds before it is split.
    static constexpr std::size_t largest = largestChunk;
    static constexpr std::size_t capacity = largest + 1;
    std::array<std::uint32_t, capacity> ids;
    std::array<double, capacity> xs;
    std::array<double, capacity> ys;
    std::array<double, capacity> incoming;
    std::size_t count = 0;
    Reach reach;
    std::uint32_t before = 0;
    bool first = true; // the tour's first chunk: no predecessor

    [[nodiscard]] std::size_t size() const { return count; }
    [[nodiscard]] std::uint32_t front() const { return ids[0]; }
    [[nodiscard]] std::uint32_t back() const { return ids[count - 1]; }

    // Puts the point `id` at `p` before the point at `at` (last for `at` = size()), with
    // the length of the edge from its predecessor.
    void insert(std::size_t at, std::uint32_t id, const vngeo::Point2d &p, double fromPredecessor)
    {
        for (std::size_t j = count; j > at; --j) {
            ids[j] = ids[j - 1];
            xs[j] = xs[j - 1];
            ys[j] = ys[j - 1];
            incoming[j] = incoming[j - 1];
        }
        ids[at] = id;
        xs[at] = p.x();
        ys[at] = p.y();
        incoming[at] = fromPredecessor;
        ++count;
    }

    void measure(const Distances &d)
    {
        reach = {};
        if (!first) {
            reach.cover(d[before], 0.0);
        }
        for (std::size_t i = 0; i < count; ++i) {
            reach.cover(vngeo::Point2d(xs[i], ys[i]), incoming[i]);
        }
    }

    // Moves the second half into a chunk of its own; both are measured anew.
    Chunk splitOff(const Distances &d)
    {
        Chunk second;
        const std::size_t half = count / 2;
        second.count = count - half;
        std::copy(ids.begin() + half, ids.begin() + count, second.ids.begin());
        std::copy(xs.begin() + half, xs.begin() + count, second.xs.begin());
        std::copy(ys.begin() + half, ys.begin() + count, second.ys.begin());
        std::copy(incoming.begin() + half, incoming.begin() + count, second.incoming.begin());
        count = half;
        second.before = back();
        second.first = false;
        measure(d);
        second.measure(d);
        return second;
    }
};

// A run of consecutive parts of the tour (chunks, or runs of chunks) with their box, split
// where it holds more than `largest` parts.
template <class Part, std::size_t Largest = std::numeric_limits<std::size_t>::max()>
struct Run
{
    static constexpr std::size_t largest = Largest;
    std::vector<Part> parts;
    Reach reach;

    Run()
    {
        if constexpr (Largest < std::numeric_limits<std::size_t>::max()) {
            parts.reserve(Largest + 1);
        }
    }

    void measure()
    {
        reach = {};
        for (const Part &part : parts) {
            reach.cover(part.reach);
        }
    }

    [[nodiscard]] std::size_t size() const { return parts.size(); }

    // Moves the second half of the parts into a run of their own; both are measured anew.
    Run splitOff(const Distances &)
    {
        Run second;
        const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
        second.parts.assign(std::make_move_iterator(parts.begin() + half), std::make_move_iterator(parts.end()));
        parts.resize(static_cast<std::size_t>(half));
        measure();
        second.measure();
        return second;
    }
};

using Group = Run<Chunk, largestGroup>;
using Block = Run<Group, largestBlock>;

// The points of the tour in a grid of cells over all points, each with its neighbours in
// the tour. A place beside a tour point near the point being inserted costs little, mostly
// close to the least: its cost, found before the search, lets the search pass over most
// boxes from the start. It serves as a bound only; the search still finds the place.
class NearbyPlaces
{
public:
    NearbyPlaces(const std::vector<vngeo::Point2d> &points, const Distances &d)
        : d(d)
        , nextInCell(points.size())
        , previous(points.size())
        , following(points.size())
    {
        double minX = std::numeric_limits<double>::infinity();
        double minY = minX;
        double maxX = -minX;
        double maxY = -minX;
        for (const vngeo::Point2d &p : points) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
        // About two points in a cell once all are in the tour.
        const double cells = std::max(1.0, static_cast<double>(points.size()) / 2);
        const double width = maxX - minX;
        const double height = maxY - minY;
        if (width > 0 && height > 0) {
            columns = static_cast<std::size_t>(std::clamp(std::sqrt(cells * width / height), 1.0, cells));
            rows = static_cast<std::size_t>(std::max(1.0, cells / static_cast<double>(columns)));
        } else if (width > 0) {
            columns = static_cast<std::size_t>(cells);
        } else if (height > 0) {
            rows = static_cast<std::size_t>(cells);
        }
        const double scaleX = width > 0 ? static_cast<double>(columns) / width : 0.0;
        const double scaleY = height > 0 ? static_cast<double>(rows) / height : 0.0;
        firstInCell.assign(columns * rows, none);
        columnOf.reserve(points.size());
        rowOf.reserve(points.size());
        for (const vngeo::Point2d &p : points) {
            columnOf.push_back(cell((p.x() - minX) * scaleX, columns));
            rowOf.push_back(cell((p.y() - minY) * scaleY, rows));
        }
    }

    // Starts anew with the points of `tour`, in that cyclic order.
    void reset(const std::vector<std::uint32_t> &tour)
    {
        std::fill(firstInCell.begin(), firstInCell.end(), none);
        for (std::size_t k = 0; k < tour.size(); ++k) {
            add(tour[k]);
            previous[tour[k]] = tour[k == 0 ? tour.size() - 1 : k - 1];
            following[tour[k]] = tour[k + 1 == tour.size() ? 0 : k + 1];
        }
    }

    // Puts a between p and q in the tour (p = q = a for the tour's only point).
    void link(std::uint32_t p, std::uint32_t a, std::uint32_t q)
    {
        add(a);
        following[p] = a;
        previous[a] = p;
        following[a] = q;
        previous[q] = a;
    }

    // The least cost of the places on both sides of the tour point nearest to a among
    // those in the cells around a's (the first ring of cells around it that holds any);
    // infinity where no cell near enough holds one.
    [[nodiscard]] double bound(std::uint32_t a) const
    {
        const vngeo::Point2d &pa = d[a];
        const std::size_t cx = columnOf[a];
        const std::size_t cy = rowOf[a];
        std::uint32_t nearest = none;
        double nearestSquared = std::numeric_limits<double>::infinity();
        const auto look = [&](std::size_t x, std::size_t y) {
            for (std::uint32_t q = firstInCell[y * columns + x]; q != none; q = nextInCell[q]) {
                const double dx = pa.x() - d[q].x();
                const double dy = pa.y() - d[q].y();
                const double squared = dx * dx + dy * dy;
                if (squared < nearestSquared) {
                    nearest = q;
                    nearestSquared = squared;
                }
            }
        };
        for (std::size_t ring = 1; ring <= largestRing && nearest == none; ++ring) {
            const std::size_t x0 = cx >= ring ? cx - ring : 0;
            const std::size_t y0 = cy >= ring ? cy - ring : 0;
            const std::size_t x1 = std::min(columns - 1, cx + ring);
            const std::size_t y1 = std::min(rows - 1, cy + ring);
            for (std::size_t y = y0; y <= y1; ++y) {
                if (ring == 1 || y + ring == cy || y == cy + ring) {
                    for (std::size_t x = x0; x <= x1; ++x) {
                        look(x, y);
                    }
                    continue;
                }
                // The inner cells of the row were looked at in the rings before.
                if (cx >= ring) {
                    look(cx - ring, y);
                }
                if (cx + ring < columns) {
                    look(cx + ring, y);
                }
            }
        }
        if (nearest == none) {
            return std::numeric_limits<double>::infinity();
        }
        const std::uint32_t p = previous[nearest];
        const std::uint32_t r = following[nearest];
        const double toNearest = std::sqrt(nearestSquared);
        return std::min((toNearest + d(p, a)) - d(p, nearest), (d(a, r) + toNearest) - d(nearest, r));
    }

private:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    // Beyond this many rings of cells around a point the bound is left out.
    static constexpr std::size_t largestRing = 4;

    // The scale may overflow for a very narrow spread of points: the offset is then
    // infinite, or not a number, and still gives a cell.
    static std::size_t cell(double offset, std::size_t count)
    {
        return offset >= static_cast<double>(count) ? count - 1 : offset > 0 ? static_cast<std::size_t>(offset) : 0;
    }

    void add(std::uint32_t a)
    {
        std::uint32_t &first = firstInCell[rowOf[a] * columns + columnOf[a]];
        nextInCell[a] = first;
        first = a;
    }

    const Distances &d;
    std::size_t columns = 1;
    std::size_t rows = 1;
    std::vector<std::uint32_t> firstInCell;
    // The cell of each point.
    std::vector<std::size_t> columnOf;
    std::vector<std::size_t> rowOf;
    std::vector<std::uint32_t> nextInCell;
    std::vector<std::uint32_t> previous;
    std::vector<std::uint32_t> following;
};

// Where a point goes: before the point `index` of a chunk, found by the indices of its
// block, group and chunk, or at the closing place.
struct Place
{
    std::array<std::size_t, 3> path{};
    std::size_t index = 0;
    bool closing = true;
};

// The tour as blocks of groups of chunks, for the insertions of one round. The cheapest
// place of a point is the first place, in tour order after the closing place, of the least
// insertion cost (d(a, q) + d(p, a)) - d(p, q); every cost is computed as in a walk over
// all places. Places are left out only where none can cost as little as a bound C of the
// least cost (the cheapest place found so far, or one beside a nearby point): a block,
// group or chunk whose box of edges lies too far (Reach::farEnough), and a place before
// the point q where d(p, a) >= d(a, q) - d(p, q) bounds its cost below by
// 2 (d(a, q) - d(p, q)), more than C once q lies farther from a than the edge plus C / 2
// (with a margin for rounding). Which places are left out never changes the result, only
// the time.
class ChunkedTour
{
public:
    // Without `nearby` every place is tried: coordinates too large or not finite.
    ChunkedTour(const std::vector<std::uint32_t> &tour, const Distances &d, NearbyPlaces *nearby)
        : d(d)
        , nearby(nearby)
        , prunable(nearby != nullptr)
    {
        if (nearby) {
            nearby->reset(tour);
        }
        for (std::size_t begin = 0; begin < tour.size(); begin += chunkSize) {
            Chunk chunk;
            const std::size_t end = std::min(tour.size(), begin + chunkSize);
            for (std::size_t k = begin; k < end; ++k) {
                chunk.insert(k - begin, tour[k], d[tour[k]], k == 0 ? 0.0 : d(tour[k - 1], tour[k]));
            }
            if (begin > 0) {
                chunk.first = false;
                chunk.before = tour[begin - 1];
            }
            chunk.measure(d);
            lastGroup(groupSize).parts.push_back(std::move(chunk));
        }
        for (Block &block : blocks.parts) {
            for (Group &group : block.parts) {
                group.measure();
            }
            block.measure();
        }
        blocks.measure();
        count = tour.size();
    }

    [[nodiscard]] std::size_t size() const { return count; }

    void insert(std::uint32_t a)
    {
        if (count <= 1) {
            Group &group = lastGroup(groupSize);
            if (group.parts.empty()) {
                group.parts.emplace_back();
            }
            Chunk &only = group.parts.back();
            const std::uint32_t other = count == 0 ? a : only.back();
            if (nearby) {
                nearby->link(other, a, other);
            }
            only.insert(count, a, d[a], count == 0 ? 0.0 : d(other, a));
            only.measure(d);
            group.measure();
            blocks.parts.back().measure();
            blocks.measure();
            ++count;
            return;
        }
        const std::uint32_t front = blocks.parts.front().parts.front().parts.front().front();
        const std::uint32_t back = blocks.parts.back().parts.back().parts.back().back();
        const double closing = (d(a, front) + d(back, a)) - d(back, front);
        Search search{d[a], closing, nearby ? std::min(closing, nearby->bound(a)) : closing, {}, {}};
        visit<0>(blocks, search);
        put(a, search.place);
    }

    [[nodiscard]] std::vector<std::uint32_t> flattened() const
    {
        std::vector<std::uint32_t> tour;
        tour.reserve(count);
        for (const Block &block : blocks.parts) {
            for (const Group &group : block.parts) {
                for (const Chunk &chunk : group.parts) {
                    tour.insert(tour.end(), chunk.ids.begin(), chunk.ids.begin() + static_cast<std::ptrdiff_t>(chunk.count));
                }
            }
        }
        return tour;
    }

private:
    // The insertion being looked for: the point, the cheapest place so far and its cost, a
    // bound of the least cost, and the indices of the block, group and chunk being walked.
    struct Search
    {
        vngeo::Point2d pa;
        double cheapest;
        double bound;
        Place place;
        std::array<std::size_t, 3> path;
    };

    // The last group of the last block, a new one where it holds `full` chunks already (and
    // a new block where that holds `blockSize` groups).
    Group &lastGroup(std::size_t full)
    {
        if (blocks.parts.empty()) {
            blocks.parts.emplace_back();
        }
        if (blocks.parts.back().parts.empty() || blocks.parts.back().parts.back().size() == full) {
            if (blocks.parts.back().size() == blockSize) {
                blocks.parts.emplace_back();
            }
            blocks.parts.back().parts.emplace_back();
        }
        return blocks.parts.back().parts.back();
    }

    // Walks the parts of a run whose box lies near enough, in tour order. The parts near
    // enough for the bound at the start are taken as bits first, as in scan, and tested
    // again with the bound found by then. `Level` is the index of the run's parts in the
    // path.
    template <std::size_t Level, class Part, std::size_t Largest>
    void visit(const Run<Part, Largest> &run, Search &search)
    {
        const std::size_t n = run.parts.size();
        constexpr std::size_t batch = 64;
        for (std::size_t begin = 0; begin < n; begin += batch) {
            const std::size_t size = std::min(batch, n - begin);
            const double start = search.bound;
            std::uint64_t near = 0;
            for (std::size_t k = 0; k < size; ++k) {
                const Reach &reach = run.parts[begin + k].reach;
                near |= static_cast<std::uint64_t>(!reach.farEnough(reach.boxDistanceSquared(search.pa), start)) << k;
            }
            if (!prunable) {
                near = size == batch ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
            }
            for (; near != 0; near &= near - 1) {
                const std::size_t i = begin + static_cast<std::size_t>(std::countr_zero(near));
                const Reach &reach = run.parts[i].reach;
                if (prunable && search.bound < start && reach.farEnough(reach.boxDistanceSquared(search.pa), search.bound)) {
                    continue;
                }
                enter<Level>(run, i, search);
            }
        }
    }

    template <std::size_t Level, class Part, std::size_t Largest>
    void enter(const Run<Part, Largest> &run, std::size_t i, Search &search)
    {
        search.path[Level] = i;
        if constexpr (std::is_same_v<Part, Chunk>) {
            scan(run.parts[i], search);
        } else {
            visit<Level + 1>(run.parts[i], search);
        }
    }

    // Walks the places of the chunk in tour order; a cheaper one, or an equally cheap one
    // earlier in the tour, replaces the best, so that the chunks may be walked in any order
    // and the best is still the first place of the least cost. With pruning, a place whose
    // point q lies farther from a than its edge plus half the bound of the least cost is
    // passed over without its cost; the distances are those of d, taken as the root of the same
    // sum of squares.
    void scan(const Chunk &chunk, Search &search) const
    {
        const vngeo::Point2d &pa = search.pa;
        // The squared distances of a from the chunk's points, and the places that may cost
        // as little as the bound at the start, as bits: only those are looked at, again with
        // the bound found by then. Taken as bits, without a branch for each place, they
        // spare the branches that were mispredicted about as often as not.
        std::array<double, Chunk::capacity> squares;
        static_assert(Chunk::capacity <= 32);
        std::uint32_t near = 0;
        const double start = std::max(search.bound, 0.0) / 2;
        for (std::size_t i = 0; i < chunk.count; ++i) {
            const double dx = pa.x() - chunk.xs[i];
            const double dy = pa.y() - chunk.ys[i];
            squares[i] = dx * dx + dy * dy;
            const double reach = chunk.incoming[i] + start;
            near |= static_cast<std::uint32_t>(!(squares[i] > reach * reach * (1 + 1e-6) + unprunedSquare)) << i;
        }
        if (!prunable) {
            near = (std::uint32_t{1} << chunk.count) - 1;
        }
        if (chunk.first) {
            near &= ~std::uint32_t{1}; // no place before the tour's first point
        }
        double half = start;
        for (; near != 0; near &= near - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(near));
            if (prunable && half < start) {
                const double reach = chunk.incoming[i] + half;
                if (squares[i] > reach * reach * (1 + 1e-6) + unprunedSquare) {
                    continue;
                }
            }
            double previousSquared = i == 0 ? 0.0 : squares[i - 1];
            if (i == 0) {
                const double dx = pa.x() - d[chunk.before].x();
                const double dy = pa.y() - d[chunk.before].y();
                previousSquared = dx * dx + dy * dy;
            }
            const double cost = (std::sqrt(squares[i]) + std::sqrt(previousSquared)) - chunk.incoming[i];
            if (cost < search.cheapest ||
                (cost == search.cheapest && !search.place.closing &&
                 std::tie(search.path, i) < std::tie(search.place.path, search.place.index))) {
                search.cheapest = cost;
                search.place = {search.path, i, false};
                search.bound = std::min(search.bound, cost);
                half = std::max(search.bound, 0.0) / 2;
            }
        }
    }

    // Puts the point in its place, widens the boxes around it and splits what grew too
    // large: a chunk, then the group and the block that hold it.
    void put(std::uint32_t a, const Place &place)
    {
        ++count;
        const vngeo::Point2d &pa = d[a];
        const std::size_t b = place.closing ? blocks.size() - 1 : place.path[0];
        Block &block = blocks.parts[b];
        const std::size_t g = place.closing ? block.size() - 1 : place.path[1];
        Group &group = block.parts[g];
        const std::size_t c = place.closing ? group.size() - 1 : place.path[2];
        Chunk &chunk = group.parts[c];
        double longest = 0;
        if (place.closing) {
            if (nearby) {
                nearby->link(chunk.back(), a, blocks.parts.front().parts.front().parts.front().front());
            }
            longest = d(chunk.back(), a);
            chunk.insert(chunk.size(), a, pa, longest);
        } else {
            const std::uint32_t p = place.index == 0 ? chunk.before : chunk.ids[place.index - 1];
            if (nearby) {
                nearby->link(p, a, chunk.ids[place.index]);
            }
            const double incoming = d(p, a);
            const double outgoing = d(a, chunk.ids[place.index]);
            chunk.incoming[place.index] = outgoing;
            chunk.insert(place.index, a, pa, incoming);
            longest = std::max(incoming, outgoing);
        }
        chunk.reach.cover(pa, longest);
        group.reach.cover(pa, longest);
        block.reach.cover(pa, longest);
        blocks.reach.cover(pa, longest);
        if (splitIn(group, c) && splitIn(block, g)) {
            splitIn(blocks, b);
        }
    }

    // Splits the part i of a run in two where it grew too large; tells whether it did.
    template <class Part, std::size_t Largest>
    bool splitIn(Run<Part, Largest> &run, std::size_t i)
    {
        if (run.parts[i].size() <= Part::largest) {
            return false;
        }
        Part second = run.parts[i].splitOff(d);
        run.parts.insert(run.parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(second));
        return true;
    }

    const Distances &d;
    NearbyPlaces *nearby;
    bool prunable;
    Run<Block> blocks;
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
    std::optional<NearbyPlaces> nearby;
    if (prunable) {
        nearby.emplace(points, d);
    }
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
        ChunkedTour chunked(tour, d, nearby ? &*nearby : nullptr);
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

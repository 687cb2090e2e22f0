// Polygons with holes from loose segments. The checks are those of a plain scan over all
// segments, all loop pairs and all segment pairs, in that order, and report the first
// defect that such a scan meets; spatial buckets only keep the scans from visiting pairs
// that cannot meet, so that a sheet with thousands of holes is read interactively.

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygonrelations.hpp"

#include "d2/internal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// Fixed tolerance of the duplicate test and of the contact, crossing and nesting tests.
constexpr double fixedTolerance = 1e-4;
// A loop with less absolute area than this is flat.
constexpr double flatArea = 1e-4;

bool isFinite(Point2d p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// ---- points within a radius ---------------------------------------------------------------

// Points in square cells of twice the radius, so that every point within the radius of a
// query lies in the query's cell or one of its eight neighbours. Callers test the
// candidates exactly; the buckets only leave out points that cannot be near.
class PointBuckets
{
public:
    explicit PointBuckets(double radius, std::size_t expected = 0)
        : cell(2 * std::abs(radius))
    {
        heads.reserve(expected);
        entries.reserve(expected);
    }

    void insert(Point2d p, std::uint32_t id)
    {
        if (!isFinite(p)) {
            return; // no distance to it is below any finite radius
        }
        const auto index = static_cast<std::uint32_t>(entries.size());
        if (const auto key = keyOf(p)) {
            auto [it, fresh] = heads.try_emplace(*key, index);
            entries.push_back({p, id, fresh ? noEntry : it->second});
            it->second = index;
        } else {
            entries.push_back({p, id, looseHead});
            looseHead = index;
        }
    }

    // Calls f(point, id) for every stored point that may lie within the radius of p.
    template <typename F>
    void forEachCandidate(Point2d p, F &&f) const
    {
        if (!isFinite(p)) {
            return;
        }
        const auto key = keyOf(p);
        if (!key) {
            for (const Entry &e : entries) {
                f(e.point, e.id);
            }
            return;
        }
        auto walk = [&](std::uint32_t k) {
            for (; k != noEntry; k = entries[k].next) {
                f(entries[k].point, entries[k].id);
            }
        };
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = heads.find(Key{key->x + dx, key->y + dy});
                if (it != heads.end()) {
                    walk(it->second);
                }
            }
        }
        walk(looseHead);
    }

private:
    static constexpr std::uint32_t noEntry = std::numeric_limits<std::uint32_t>::max();

    struct Entry
    {
        Point2d point;
        std::uint32_t id;
        std::uint32_t next; // the next entry of the same cell
    };
    struct Key
    {
        std::int64_t x;
        std::int64_t y;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &k) const noexcept
        {
            const auto h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k.y);
            return static_cast<std::size_t>(h ^ (h >> 31));
        }
    };

    // No cell for points so far out that neighbouring cells no longer have distinct
    // integer coordinates, nor for a radius that gives no usable cell size.
    [[nodiscard]] std::optional<Key> keyOf(Point2d p) const
    {
        constexpr double limit = 4503599627370496.0; // 2^52
        if (!(cell > 0) || !std::isfinite(cell)) {
            return std::nullopt;
        }
        const double fx = std::floor(p.x() / cell);
        const double fy = std::floor(p.y() / cell);
        if (!(std::abs(fx) < limit) || !(std::abs(fy) < limit)) {
            return std::nullopt;
        }
        return Key{static_cast<std::int64_t>(fx), static_cast<std::int64_t>(fy)};
    }

    double cell;
    std::unordered_map<Key, std::uint32_t, KeyHash> heads; // first entry of each cell
    std::vector<Entry> entries;
    std::uint32_t looseHead = noEntry; // points without a cell
};

// ---- boxes that may overlap -----------------------------------------------------------

struct Extent
{
    double minX, minY, maxX, maxY;
};

// Whether two extents overlap; a comparison with NaN keeps the pair.
bool overlapping(const Extent &a, const Extent &b)
{
    return !(a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY);
}

bool isFinite(const Extent &e)
{
    return std::isfinite(e.minX) && std::isfinite(e.minY) && std::isfinite(e.maxX) && std::isfinite(e.maxY);
}

// Extents in a uniform grid of cells. Extents that are not finite or that would cover many
// cells are kept apart and offered to every query.
class ExtentGrid
{
public:
    explicit ExtentGrid(std::vector<Extent> extents)
        : items(std::move(extents))
        , stamps(items.size(), std::numeric_limits<std::uint32_t>::max())
    {
        std::vector<double> sizes;
        sizes.reserve(items.size());
        Extent bounds{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
        for (const Extent &e : items) {
            if (!isFinite(e)) {
                continue;
            }
            sizes.push_back(std::max(e.maxX - e.minX, e.maxY - e.minY));
            bounds = {std::min(bounds.minX, e.minX), std::min(bounds.minY, e.minY), std::max(bounds.maxX, e.maxX),
                      std::max(bounds.maxY, e.maxY)};
        }
        if (sizes.empty()) {
            wide.resize(items.size());
            for (std::uint32_t i = 0; i < items.size(); ++i) {
                wide[i] = i;
            }
            return;
        }
        origin = {bounds.minX, bounds.minY};
        const double width = bounds.maxX - bounds.minX;
        const double height = bounds.maxY - bounds.minY;
        auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
        std::nth_element(sizes.begin(), middle, sizes.end());
        // Cells about as large as a typical extent, but not more cells than a few per item.
        const double byCount = std::sqrt(width * height / (4.0 * static_cast<double>(sizes.size())));
        const double bySide = std::max(width, height) / (4.0 * static_cast<double>(sizes.size()));
        cell = std::max({*middle, byCount, bySide});
        if (!(cell > 0) || !std::isfinite(cell)) {
            cell = 1;
        }
        columns = static_cast<std::size_t>(std::min(width / cell, 1e6)) + 1;
        rows = static_cast<std::size_t>(std::min(height / cell, 1e6)) + 1;
        if (!std::isfinite(width / cell) || !std::isfinite(height / cell) || columns * rows > 16 * sizes.size() + 64) {
            // Degenerate spreads: one cell holds everything.
            columns = 1;
            rows = 1;
            cell = std::numeric_limits<double>::infinity();
        }
        std::vector<std::uint32_t> counts(columns * rows + 1, 0);
        std::vector<Range> ranges(items.size());
        for (std::uint32_t i = 0; i < items.size(); ++i) {
            const Extent &e = items[i];
            if (!isFinite(e)) {
                wide.push_back(i);
                continue;
            }
            const Range r = rangeOf(e);
            if ((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > maxCellsPerItem) {
                wide.push_back(i);
                continue;
            }
            ranges[i] = r;
            ranges[i].used = true;
            for (std::size_t y = r.y0; y <= r.y1; ++y) {
                for (std::size_t x = r.x0; x <= r.x1; ++x) {
                    ++counts[y * columns + x + 1];
                }
            }
        }
        for (std::size_t k = 1; k < counts.size(); ++k) {
            counts[k] += counts[k - 1];
        }
        starts = counts;
        members.resize(counts.back());
        std::vector<std::uint32_t> fill(counts.begin(), counts.end() - 1);
        for (std::uint32_t i = 0; i < items.size(); ++i) {
            if (!ranges[i].used) {
                continue;
            }
            const Range &r = ranges[i];
            for (std::size_t y = r.y0; y <= r.y1; ++y) {
                for (std::size_t x = r.x0; x <= r.x1; ++x) {
                    members[fill[y * columns + x]++] = i;
                }
            }
        }
    }

    [[nodiscard]] const Extent &extent(std::uint32_t i) const { return items[i]; }
    [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(items.size()); }

    // Calls f(i) once for every item whose extent overlaps the query. `ticket` must differ
    // between calls whose candidates are to be told apart.
    template <typename F>
    void forEachOverlapping(const Extent &query, std::uint32_t ticket, F &&f)
    {
        auto offer = [&](std::uint32_t i) {
            if (stamps[i] != ticket) {
                stamps[i] = ticket;
                if (overlapping(items[i], query)) {
                    f(i);
                }
            }
        };
        if (!isFinite(query) || starts.empty()) {
            for (std::uint32_t i = 0; i < items.size(); ++i) {
                offer(i);
            }
            return;
        }
        for (const std::uint32_t i : wide) {
            offer(i);
        }
        if (query.maxX < origin.x() || query.maxY < origin.y()) {
            return;
        }
        const Range r = rangeOf(query);
        for (std::size_t y = r.y0; y <= r.y1; ++y) {
            for (std::size_t x = r.x0; x <= r.x1; ++x) {
                const std::size_t c = y * columns + x;
                for (std::uint32_t k = starts[c]; k < starts[c + 1]; ++k) {
                    offer(members[k]);
                }
            }
        }
    }

private:
    struct Range
    {
        std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool used = false;
    };
    static constexpr std::size_t maxCellsPerItem = 64;

    [[nodiscard]] std::size_t indexOf(double v, double lower, std::size_t count) const
    {
        const double k = std::floor((v - lower) / cell);
        if (!(k > 0)) {
            return 0;
        }
        return k >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(k);
    }

    [[nodiscard]] Range rangeOf(const Extent &e) const
    {
        return Range{indexOf(e.minX, origin.x(), columns), indexOf(e.minY, origin.y(), rows),
                     indexOf(e.maxX, origin.x(), columns), indexOf(e.maxY, origin.y(), rows), false};
    }

    std::vector<Extent> items;
    std::vector<std::uint32_t> stamps;
    std::vector<std::uint32_t> wide;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> members;
    Point2d origin;
    double cell = 1;
    std::size_t columns = 1;
    std::size_t rows = 1;
};

// The region in which a segment can meet another one within the tolerance: its end points'
// box for a line, the whole circle's box for an arc (as the segment test itself rejects
// pairs), grown by twice the tolerance. Unknown kinds meet everything.
Extent reachOf(const Segment &s, double t)
{
    const double m = 2 * std::abs(t);
    if (s.type == Segment::Type::line) {
        return {std::min(s.from.x(), s.to.x()) - m, std::min(s.from.y(), s.to.y()) - m,
                std::max(s.from.x(), s.to.x()) + m, std::max(s.from.y(), s.to.y()) + m};
    }
    if (isArc(s)) {
        const double r = std::abs(s.radius) + m;
        return {s.center.x() - r, s.center.y() - r, s.center.x() + r, s.center.y() + r};
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {-inf, -inf, inf, inf};
}

// ---- the steps ------------------------------------------------------------------------------

// Keeps the segments at least t long and the first of each set of equal ones.
std::vector<Segment> usableSegments(std::vector<Segment> &&segments, double t)
{
    std::erase_if(segments, [&](const Segment &s) { return s.length < t; });
    std::vector<Segment> kept;
    kept.reserve(segments.size());
    PointBuckets starts(fixedTolerance, segments.size());
    for (Segment &s : segments) {
        bool repeated = false;
        starts.forEachCandidate(s.from, [&](Point2d, std::uint32_t id) {
            repeated = repeated || isEqual(kept[id], s, fixedTolerance);
        });
        if (!repeated) {
            starts.insert(s.from, static_cast<std::uint32_t>(kept.size()));
            kept.push_back(std::move(s));
        }
    }
    return kept;
}

// The end points of all segments, exactly and within the tolerance.
class EndIndex
{
public:
    EndIndex(const std::vector<Segment> &segments, double t)
        : t(t)
        , nearPossible(t * t > 0)
        , near(t, nearPossible ? 2 * segments.size() : 0)
    {
        heads.reserve(2 * segments.size());
        entries.reserve(2 * segments.size());
        for (std::uint32_t i = 0; i < segments.size(); ++i) {
            const Segment &s = segments[i];
            for (const Point2d p : {s.from, s.to}) {
                const auto index = static_cast<std::uint32_t>(entries.size());
                auto [it, fresh] = heads.try_emplace(p, index);
                entries.push_back({i, fresh ? noEntry : it->second});
                it->second = index;
                if (nearPossible) {
                    near.insert(p, i);
                }
            }
        }
    }

    // Calls f(segment id) for every end exactly at p (twice for a segment with both).
    template <typename F>
    void forEachExact(Point2d p, F &&f) const
    {
        const auto it = heads.find(p);
        for (std::uint32_t k = it == heads.end() ? noEntry : it->second; k != noEntry; k = entries[k].next) {
            f(entries[k].id);
        }
    }

    // Calls f(segment id) for every end within t of p.
    template <typename F>
    void forEachNear(Point2d p, F &&f) const
    {
        if (nearPossible) {
            near.forEachCandidate(p, [&](Point2d q, std::uint32_t id) {
                if (Internal::within(q, p, t)) {
                    f(id);
                }
            });
        }
    }

    [[nodiscard]] std::uint32_t exactly(Point2d p) const
    {
        std::uint32_t count = 0;
        forEachExact(p, [&](std::uint32_t) { ++count; });
        return count;
    }

    [[nodiscard]] std::uint32_t within(Point2d p) const
    {
        std::uint32_t count = 0;
        forEachNear(p, [&](std::uint32_t) { ++count; });
        return count;
    }

private:
    static constexpr std::uint32_t noEntry = std::numeric_limits<std::uint32_t>::max();

    struct Entry
    {
        std::uint32_t id;
        std::uint32_t next; // the next end at the same point
    };

    double t;
    bool nearPossible;
    std::unordered_map<Point2d, std::uint32_t, ExactPointHash> heads; // first end at each point
    std::vector<Entry> entries;
    PointBuckets near;
};

// Every end point must meet exactly one other end point, exactly or within t.
std::optional<Point2d> badEnd(const std::vector<Segment> &segments, const EndIndex &ends)
{
    for (const Segment &s : segments) {
        for (const Point2d p : {s.from, s.to}) {
            if (ends.exactly(p) != 2 && ends.within(p) != 2) {
                return p;
            }
        }
    }
    return std::nullopt;
}

// Chains the segments into closed paths. A scan over the unused segments in index order
// takes each one that starts (or, reversed, ends) at the chain's end and goes on from it
// with the new end; scans repeat from the first index while they take something. Exact
// scans come first, then scans within t until the chain closes.
class Chainer
{
public:
    Chainer(const std::vector<Segment> &segments, const EndIndex &ends, double t)
        : segments(segments)
        , ends(ends)
        , t(t)
        , used(segments.size(), false)
    {
    }

    // Nothing when some chain cannot be closed.
    std::optional<std::vector<Path>> chains()
    {
        std::vector<Path> result;
        for (std::uint32_t first = 0; first < segments.size(); ++first) {
            if (used[first]) {
                continue;
            }
            used[first] = true;
            Path chain{segments[first]};
            runScans(chain, true);
            while (!Internal::within(chain.front().from, chain.back().to, t)) {
                if (!runScan(chain, false)) {
                    return std::nullopt;
                }
            }
            result.push_back(std::move(chain));
        }
        return result;
    }

private:
    void runScans(Path &chain, bool exact)
    {
        while (runScan(chain, exact)) {
        }
    }

    // One scan from the first index; true when it took something.
    bool runScan(Path &chain, bool exact)
    {
        bool took = false;
        std::uint32_t cursor = 0;
        while (true) {
            const Point2d end = chain.back().to;
            const auto next = exact ? nextExact(end, cursor) : nextNear(end, cursor);
            if (!next) {
                return took;
            }
            const Segment &s = segments[*next];
            const bool forward = exact ? s.from == end : Internal::within(s.from, end, t);
            chain.push_back(forward ? s : reversedSegment(s));
            used[*next] = true;
            cursor = *next + 1;
            took = true;
        }
    }

    // The first unused segment from `cursor` on with an end exactly at p, or within t.
    std::optional<std::uint32_t> nextExact(Point2d p, std::uint32_t cursor) const
    {
        std::optional<std::uint32_t> best;
        ends.forEachExact(p, [&](std::uint32_t id) { consider(best, id, cursor); });
        return best;
    }

    std::optional<std::uint32_t> nextNear(Point2d p, std::uint32_t cursor) const
    {
        std::optional<std::uint32_t> best;
        ends.forEachNear(p, [&](std::uint32_t id) { consider(best, id, cursor); });
        return best;
    }

    void consider(std::optional<std::uint32_t> &best, std::uint32_t id, std::uint32_t cursor) const
    {
        if (id >= cursor && !used[id] && (!best || id < *best)) {
            best = id;
        }
    }

    const std::vector<Segment> &segments;
    const EndIndex &ends;
    double t;
    std::vector<bool> used;
};

struct SegmentRef
{
    std::uint32_t loop;
    std::uint32_t index;
};

// The first pair of loops (in index order) that touch, with the contact point when the
// loops' intersection points name one; then the first loop (in order) whose segments cross
// each other away from their ends, with the crossing point.
struct ContactDefect
{
    std::optional<Point2d> point;
};

std::optional<ContactDefect> contactDefect(const std::vector<Polygon> &loops)
{
    std::vector<SegmentRef> refs;
    std::vector<Extent> extents;
    for (std::uint32_t l = 0; l < loops.size(); ++l) {
        for (std::uint32_t k = 0; k < loops[l].path.size(); ++k) {
            refs.push_back({l, k});
            extents.push_back(reachOf(loops[l].path[k], fixedTolerance));
        }
    }
    ExtentGrid grid(std::move(extents));
    constexpr auto none = std::numeric_limits<std::uint32_t>::max();
    // Lexicographically smallest pair of loops that touch; (loop, a, b) of the first crossing.
    std::pair<std::uint32_t, std::uint32_t> touching{none, none};
    std::array<std::uint32_t, 3> crossingAt{none, none, none};
    for (std::uint32_t i = 0; i < grid.size(); ++i) {
        const SegmentRef a = refs[i];
        grid.forEachOverlapping(grid.extent(i), i, [&](std::uint32_t j) {
            if (j <= i) {
                return; // each pair once, the earlier segment (and loop) first
            }
            const SegmentRef b = refs[j];
            if (a.loop < b.loop) {
                if (std::pair(a.loop, b.loop) < touching
                    && intersects(loops[a.loop].path[a.index], loops[b.loop].path[b.index], false, false,
                                  fixedTolerance)) {
                    touching = {a.loop, b.loop};
                }
            } else {
                const std::array<std::uint32_t, 3> at{a.loop, a.index, b.index};
                if (at < crossingAt
                    && intersects(loops[a.loop].path[a.index], loops[a.loop].path[b.index], true, true,
                                  fixedTolerance)) {
                    crossingAt = at;
                }
            }
        });
    }
    if (touching.first != none) {
        const auto points = intersections(loops[touching.first].path, loops[touching.second].path, fixedTolerance);
        if (points.empty()) {
            return ContactDefect{};
        }
        return ContactDefect{points.front()};
    }
    if (crossingAt[0] != none) {
        const Path &path = loops[crossingAt[0]].path;
        return ContactDefect{intersections(path[crossingAt[1]], path[crossingAt[2]], fixedTolerance).first};
    }
    return std::nullopt;
}

// For every loop, the loops that contain its start point, in index order.
std::vector<std::vector<std::uint32_t>> containers(const std::vector<Polygon> &loops)
{
    std::vector<Extent> boxes;
    boxes.reserve(loops.size());
    for (const Polygon &loop : loops) {
        const auto &b = loop.boundingBox();
        boxes.push_back({b.lower.x(), b.lower.y(), b.upper.x(), b.upper.y()});
    }
    ExtentGrid grid(std::move(boxes));
    std::vector<std::vector<std::uint32_t>> result(loops.size());
    for (std::uint32_t j = 0; j < loops.size(); ++j) {
        const Point2d p = loops[j].path.front().from;
        // Grown by the margin of the box reject, and a little for rounding.
        const double m = 2 * fixedTolerance;
        const Extent query{p.x() - m, p.y() - m, p.x() + m, p.y() + m};
        grid.forEachOverlapping(query, j, [&](std::uint32_t i) {
            if (i != j && !isOutsideBoundingBox(loops[i], p, fixedTolerance) && loops[i].contains(p, fixedTolerance)) {
                result[j].push_back(i);
            }
        });
        std::sort(result[j].begin(), result[j].end());
    }
    return result;
}

struct Failure
{
    std::optional<Point2d> point;
};

// The index of the outer loop, or the failure of the nesting test.
std::variant<std::uint32_t, Failure> outerLoop(const std::vector<Polygon> &loops, bool wantPoint)
{
    const auto n = static_cast<std::uint32_t>(loops.size());
    if (n == 1) {
        return 0u;
    }
    const auto inside = containers(loops);
    std::size_t count = 0;
    for (const auto &c : inside) {
        count += c.size();
    }
    const auto startOf = [&](std::uint32_t j) { return loops[j].path.front().from; };
    if (count == n - 1) {
        std::uint32_t outer = n;
        for (const auto &c : inside) {
            if (!c.empty()) {
                outer = std::min(outer, c.front());
            }
        }
        for (std::uint32_t j = 0; j < n; ++j) {
            if (j != outer && !std::binary_search(inside[j].begin(), inside[j].end(), outer)) {
                return Failure{startOf(j)};
            }
        }
        return outer;
    }
    if (!wantPoint) {
        return Failure{};
    }
    if (count < n - 1) {
        // Several loops lie in no other one: report the smallest of them.
        std::optional<std::uint32_t> smallest;
        for (std::uint32_t j = 0; j < n; ++j) {
            if (inside[j].empty()
                && (!smallest || std::abs(loops[j].signedArea()) < std::abs(loops[*smallest].signedArea()))) {
                smallest = j;
            }
        }
        return Failure{startOf(*smallest)};
    }
    // Some loop lies in several others: an island in a hole.
    for (std::uint32_t j = 0; j < n; ++j) {
        if (inside[j].size() >= 2) {
            return Failure{startOf(j)};
        }
    }
    return Failure{};
}

} // namespace

std::optional<InnerOuterPolygon> createInnerOuterPolygons(std::vector<Segment> segments, Point2d *errorPoint,
                                                          double tolerance)
{
    const double t = tolerance;
    const auto fail = [&](std::optional<Point2d> point) -> std::optional<InnerOuterPolygon> {
        if (point && errorPoint) {
            *errorPoint = *point;
        }
        return std::nullopt;
    };

    const std::vector<Segment> usable = usableSegments(std::move(segments), t);
    if (usable.empty()) {
        return std::nullopt;
    }
    const EndIndex ends(usable, t);
    if (const auto bad = badEnd(usable, ends)) {
        return fail(bad);
    }

    auto chains = Chainer(usable, ends, t).chains();
    if (!chains) {
        return std::nullopt;
    }
    std::vector<Polygon> loops;
    loops.reserve(chains->size());
    for (const Path &chain : *chains) {
        const Path closed = reconnected(chain);
        if (closed.empty()) {
            return std::nullopt;
        }
        loops.emplace_back(closed);
        if (loops.back().path.empty()) {
            return std::nullopt; // nothing left of the loop once it is cleaned
        }
    }

    if (const auto defect = contactDefect(loops)) {
        return fail(defect->point);
    }

    const auto outer = outerLoop(loops, errorPoint != nullptr);
    if (const auto *failure = std::get_if<Failure>(&outer)) {
        return fail(failure->point);
    }

    for (const Polygon &loop : loops) {
        if (std::abs(loop.signedArea()) < flatArea) {
            return fail(loop.path.front().from);
        }
    }

    const auto o = std::get<std::uint32_t>(outer);
    InnerOuterPolygon result;
    result.outerPolygon = Polygon(std::move(loops[o].path));
    result.innerPolygons.reserve(loops.size() - 1);
    for (std::uint32_t i = 0; i < loops.size(); ++i) {
        if (i != o) {
            result.innerPolygons.push_back(std::move(loops[i]));
        }
    }
    return result;
}

} // namespace vngeo::d2

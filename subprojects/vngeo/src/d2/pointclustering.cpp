#include "d2/pointclustering.hpp"

#include "d2/internal.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// The members of a cluster in joining order are a list from `first` to `last` through
// the points' shared `following` numbers.
struct Cluster
{
    std::size_t first, last, count;
    double minX, minY, maxX, maxY;

    [[nodiscard]] bool proper() const { return !(minX > maxX) && !(minY > maxY); }
    [[nodiscard]] bool holds(Point2d p) const { return minX <= p.x() && p.x() <= maxX && minY <= p.y() && p.y() <= maxY; }
    [[nodiscard]] bool overlaps(const Cluster &o) const
    {
        return std::max(minX, o.minX) <= std::min(maxX, o.maxX) && std::max(minY, o.minY) <= std::min(maxY, o.maxY);
    }
};

double crossOf(Point2d a, Point2d b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double dotOf(Point2d a, Point2d b)
{
    return a.x() * b.x() + a.y() * b.y();
}

Point2d chord(const Segment &s)
{
    return Point2d(s.to.x() - s.from.x(), s.to.y() - s.from.y());
}

// The turn that compensates for the other segment's curvature.
Segment turnedFor(const Segment &s, const Segment &other, double t)
{
    if (other.type == Segment::Type::arcCcw) {
        return rotated(s, -std::asin(t / 2 / other.radius));
    }
    if (other.type == Segment::Type::arcCw) {
        return rotated(s, std::asin(t / 2 / other.radius));
    }
    return s;
}

} // namespace

namespace {

// Finite points in cells about as wide as the clustering distance: the members within the
// distance of a point lie in its cell and the eight around it. Points too far out for the
// cell numbers are kept in a list of their own and compared with every point. The cells are
// an open-addressed table of at most `capacity` members, each cell a list through `next`.
class MemberCells
{
public:
    // Cells a little wider than the distance, so that rounding cannot put two points
    // nearer than it more than one cell apart.
    MemberCells(double d, std::size_t capacity)
        : d(d * (1 + 1e-9))
        , next(capacity, none)
    {
        std::size_t size = 16;
        while (size < 2 * capacity) {
            size *= 2;
        }
        slots.resize(size);
    }

    // Whether the point has a cell.
    [[nodiscard]] bool placeable(Point2d p) const
    {
        return std::abs(p.x() / d) < 1e15 && std::abs(p.y() / d) < 1e15;
    }

    void add(std::size_t index, Point2d p)
    {
        if (!placeable(p)) {
            unplaced.push_back(index);
            return;
        }
        const auto [cx, cy] = cellOf(p);
        Slot &slot = slots[find(cx, cy)];
        if (slot.head == none) {
            slot.x = cx;
            slot.y = cy;
        }
        next[index] = slot.head;
        slot.head = index;
    }

    // Calls f with every member that may lie within the distance of p.
    template <typename F>
    void near(Point2d p, std::size_t added, F &&f) const
    {
        for (const std::size_t m : unplaced) {
            f(m);
        }
        if (!placeable(p)) {
            // Any point may be near: every member so far.
            for (std::size_t m = 0; m < added; ++m) {
                f(m);
            }
            return;
        }
        const auto [cx, cy] = cellOf(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::size_t m = slots[find(cx + dx, cy + dy)].head; m != none; m = next[m]) {
                    f(m);
                }
            }
        }
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    struct Slot
    {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::size_t head = none;
    };

    // The slot of the cell, or the empty slot where it would go.
    [[nodiscard]] std::size_t find(std::int64_t x, std::int64_t y) const
    {
        const std::size_t mask = slots.size() - 1;
        std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^
                          static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 32;
        for (std::size_t k = static_cast<std::size_t>(h) & mask;; k = (k + 1) & mask) {
            const Slot &slot = slots[k];
            if (slot.head == none || (slot.x == x && slot.y == y)) {
                return k;
            }
        }
    }

    [[nodiscard]] std::pair<std::int64_t, std::int64_t> cellOf(Point2d p) const
    {
        return {static_cast<std::int64_t>(std::floor(p.x() / d)), static_cast<std::int64_t>(std::floor(p.y() / d))};
    }

    double d;
    std::vector<Slot> slots;
    std::vector<std::size_t> next;
    std::vector<std::size_t> unplaced;
};

bool finiteBox(const Cluster &c)
{
    return std::isfinite(c.minX) && std::isfinite(c.minY) && std::isfinite(c.maxX) && std::isfinite(c.maxY);
}

void absorb(Cluster &a, const Cluster &b, std::vector<std::size_t> &following)
{
    following[a.last] = b.first;
    a.last = b.last;
    a.count += b.count;
    a.minX = std::min(a.minX, b.minX);
    a.minY = std::min(a.minY, b.minY);
    a.maxX = std::max(a.maxX, b.maxX);
    a.maxY = std::max(a.maxY, b.maxY);
}

// The forward pass: each cluster in turn takes every later one whose box overlaps its own
// (grown) box when the pass reaches it. Boxes that are not all finite take the pass as it
// reads, over all later clusters.
std::vector<Cluster> mergedOnce(std::vector<Cluster> clusters, std::vector<std::size_t> &following)
{
    if (!std::all_of(clusters.begin(), clusters.end(), [](const Cluster &c) { return !c.proper() || finiteBox(c); })) {
        for (std::size_t k = 0; k < clusters.size(); ++k) {
            std::size_t m = k + 1;
            while (m < clusters.size()) {
                if (clusters[k].proper() && clusters[m].proper() && clusters[k].overlaps(clusters[m])) {
                    absorb(clusters[k], clusters[m], following);
                    clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(m));
                } else {
                    ++m;
                }
            }
        }
        return clusters;
    }
    // The later clusters in an R-tree of their boxes as they were before the pass: for
    // each cluster the pass takes, one after the other, the first later one (by number)
    // past the last taken whose box meets the grown box, which is what the walk over the
    // later clusters does. A cluster's box changes only once the pass has reached it, and
    // clusters reached or taken are skipped by number and flag, so the tree never changes
    // (removing from an R*-tree re-inserts the entries of every node it leaves underfull).
    namespace bg = boost::geometry;
    namespace bgi = boost::geometry::index;
    using BoxType = bg::model::box<bg::model::point<double, 2, bg::cs::cartesian>>;
    using Entry = std::pair<BoxType, std::size_t>;
    const auto boxOf = [](const Cluster &c) { return BoxType({c.minX, c.minY}, {c.maxX, c.maxY}); };
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        if (clusters[k].proper()) {
            entries.emplace_back(boxOf(clusters[k]), k);
        }
    }
    const bgi::rtree<Entry, bgi::rstar<16>> tree(entries.begin(), entries.end());
    std::vector<bool> taken(clusters.size(), false);
    std::vector<Entry> found;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        if (taken[k] || !clusters[k].proper()) {
            continue;
        }
        std::size_t last = k;
        for (;;) {
            found.clear();
            tree.query(bgi::intersects(boxOf(clusters[k])), std::back_inserter(found));
            std::size_t next = clusters.size();
            for (const Entry &e : found) {
                if (e.second > last && e.second < next && !taken[e.second]) {
                    next = e.second;
                }
            }
            if (next == clusters.size()) {
                break;
            }
            absorb(clusters[k], clusters[next], following);
            taken[next] = true;
            last = next;
        }
    }
    std::vector<Cluster> kept;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        if (!taken[k]) {
            kept.push_back(std::move(clusters[k]));
        }
    }
    return kept;
}

} // namespace

std::vector<Point2d> clusterPoints(const std::vector<Point2d> &points, double distance)
{
    const double d = distance;
    std::vector<Cluster> clusters;
    // The cluster of each point; a point joins the first cluster (by number) that holds it
    // and has a member nearer than the distance. Only finite points within a positive
    // distance can join one.
    std::vector<std::size_t> clusterOf(points.size());
    std::vector<std::size_t> following(points.size());
    const bool joinable = d > 0;
    const auto isFinite = [](Point2d p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    MemberCells cells(joinable && std::isfinite(d) ? d : 1.0, points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point2d p = points[i];
        std::size_t taker = clusters.size();
        const bool finite = isFinite(p);
        if (joinable && finite) {
            const auto consider = [&](std::size_t m) {
                const std::size_t c = clusterOf[m];
                if (c < taker && dist2(points[m], p) < d * d && clusters[c].proper() && clusters[c].holds(p)) {
                    taker = c;
                }
            };
            if (std::isfinite(d)) {
                cells.near(p, i, consider);
            } else {
                for (std::size_t m = 0; m < i; ++m) {
                    consider(m);
                }
            }
        }
        if (taker < clusters.size()) {
            Cluster &c = clusters[taker];
            following[c.last] = i;
            c.last = i;
            ++c.count;
            c.minX = std::min(c.minX, p.x() - d);
            c.minY = std::min(c.minY, p.y() - d);
            c.maxX = std::max(c.maxX, p.x() + d);
            c.maxY = std::max(c.maxY, p.y() + d);
        } else {
            taker = clusters.size();
            clusters.push_back(Cluster{i, i, 1, p.x() - d, p.y() - d, p.x() + d, p.y() + d});
        }
        clusterOf[i] = taker;
        if (finite && joinable && std::isfinite(d)) {
            cells.add(i, p);
        }
    }
    clusters = mergedOnce(std::move(clusters), following);
    std::vector<Point2d> result = points;
    for (const Cluster &c : clusters) {
        double sx = 0;
        double sy = 0;
        std::size_t m = c.first;
        for (std::size_t k = 0; k < c.count; ++k, m = following[m]) {
            sx += points[m].x();
            sy += points[m].y();
        }
        const double f = 1.0 / static_cast<double>(c.count);
        m = c.first;
        for (std::size_t k = 0; k < c.count; ++k, m = following[m]) {
            result[m] = Point2d(sx * f, sy * f);
        }
    }
    return result;
}

bool precedesClockwise(const Segment &first, const Segment &second)
{
    const bool firstLine = first.type == Segment::Type::line;
    const bool secondLine = second.type == Segment::Type::line;
    if (firstLine) {
        return crossOf(startDirection(first), chord(second)) < 0;
    }
    if (secondLine) {
        return crossOf(chord(first), startDirection(second)) < 0;
    }
    if (first.type != second.type) {
        return first.type == Segment::Type::arcCcw;
    }
    if (second.radius > first.radius) {
        return first.type == Segment::Type::arcCcw;
    }
    if (first.radius > second.radius) {
        return first.type == Segment::Type::arcCw;
    }
    return crossOf(startDirection(first), startDirection(second)) < 0;
}

bool compareOutgoingDirections::operator()(const Segment &a, const Segment &b) const
{
    const double t = tolerance;
    const Point2d junction = reference.from;
    const Point2d r = startDirection(reference);
    const Segment a1 = within(junction, a.from, t) ? a : reversedSegment(a);
    const Segment b1 = within(junction, b.from, t) ? b : reversedSegment(b);
    const Segment a2 = turnedFor(a1, b1, t);
    const Segment b2 = turnedFor(b1, a1, t);
    const Point2d u = startDirection(a2);
    const Point2d v = startDirection(b2);
    const double x = crossOf(u, v);
    const double k = crossOf(r, u);
    const double l = crossOf(r, v);
    const bool uAlongV = std::abs(x) < t && dotOf(u, v) > 0;
    const bool uAlongR = std::abs(k) < t && dotOf(r, u) > 0;
    const bool vAlongR = std::abs(l) < t && dotOf(r, v) > 0;
    const bool referenceArc = isArc(reference);
    if ((isArc(a) || isArc(b)) && uAlongV) {
        if (uAlongR) {
            const bool aFirst = precedesClockwise(reference, a2);
            if (aFirst != precedesClockwise(reference, b2)) {
                return aFirst;
            }
        }
        return precedesClockwise(a2, b2);
    }
    if ((referenceArc || isArc(a)) && uAlongR) {
        return precedesClockwise(reference, a2);
    }
    if ((referenceArc || isArc(b)) && vAlongR) {
        return !precedesClockwise(reference, b2);
    }
    if (uAlongV) {
        return false;
    }
    if (uAlongR) {
        return true;
    }
    if (vAlongR) {
        return false;
    }
    if (k < 0 && l > 0) {
        return true;
    }
    if (l < 0 && k > 0) {
        return false;
    }
    return x < 0;
}

bool compareOutgoingDirections::operator()(const Path &a, const Path &b) const
{
    const Point2d junction = reference.from;
    auto touching = [&](const Path &p) -> const Segment * {
        if (p.empty()) {
            return nullptr;
        }
        if (p.front().from == junction) {
            return &p.front();
        }
        if (p.back().to == junction) {
            return &p.back();
        }
        return nullptr;
    };
    const Segment *sa = touching(a);
    const Segment *sb = touching(b);
    if (!sa || !sb) {
        return false;
    }
    return (*this)(*sa, *sb);
}

} // namespace vngeo::d2

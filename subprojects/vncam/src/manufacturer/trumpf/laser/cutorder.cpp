#include "cutorder.hpp"

#include "motiontime.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vncam::manufacturer::trumpf::laser {

namespace {

using vngeo::Point2d;

// The head's limits for the travel between contours: 10 m/s², 200 m/min.
constexpr double travelAcceleration = 10000.0;
constexpr double travelSpeed = 3333.3333333333335;
constexpr int rounds = 64;
// Starts closer than this (squared) are one point: no travel between two contours there.
constexpr double samePoint = 1e-8;
constexpr double unreached = std::numeric_limits<double>::max();
// Room for the rounding of travel times when positions are left unpriced (s).
constexpr double pricingMargin = 1e-9;

// The fixed seed of every search.
vnstd::Xoroshiro128Plus seededGenerator()
{
    return {0x9e3779b97f4a7c15ULL, 0xbf58476d1ce4e5b9ULL};
}

std::size_t at(PolygonDescriptor d)
{
    return d.value();
}

// The tours of the search: nodes that the head enters at one point and leaves at another
// (the first contour of a part and its outline), and the travel time between them.
struct TourNodes
{
    std::vector<Point2d> entries;
    std::vector<Point2d> exits;
    // Contours: starts at one point cost nothing. Parts: only a part to itself costs nothing.
    bool contours = false;

    [[nodiscard]] double legOfSquaredDistance(double squared) const
    {
        if (contours && squared < samePoint) {
            return 0;
        }
        return travelTime(std::sqrt(squared));
    }

    [[nodiscard]] double leg(std::uint32_t a, std::uint32_t b) const
    {
        if (!contours && a == b) {
            return 0;
        }
        return legOfSquaredDistance(vngeo::squaredDistance(exits[a], entries[b]));
    }
};

// Where an entry is inserted: the position p (before the entry at p; the tour's length for
// the end) and what it costs.
struct Choice
{
    double cost = unreached;
    std::size_t position = 0;
    bool chosen = false;
};

// The tour of one round with what its cheapest insertions need: the position of every node,
// the time of the edge that leaves it, and a grid of the points where nodes are left, so
// that only the positions near the entry point of an inserted node, and those after long
// edges, are priced. The other positions cannot be cheaper: their price is at least the
// travel to the entry point minus an edge that is not long.
class InsertionTour
{
public:
    explicit InsertionTour(const TourNodes &nodes)
        : nodes(nodes)
        , position(nodes.exits.size(), none)
        , edge(nodes.exits.size(), 0)
        , longSlot(nodes.exits.size(), none)
        , cellSlot(nodes.exits.size(), none)
    {
        const std::size_t m = nodes.exits.size();
        double minX = unreached, minY = unreached, maxX = -unreached, maxY = -unreached;
        for (const Point2d &p : nodes.exits) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
        const double width = m == 0 ? 0 : maxX - minX;
        const double height = m == 0 ? 0 : maxY - minY;
        origin = m == 0 ? Point2d{0, 0} : Point2d{minX, minY};
        // Cells about as far apart as neighbouring nodes, at least 1 mm.
        const auto count = static_cast<double>(std::max<std::size_t>(m, 1));
        cell = std::max({std::sqrt(width * height / count), std::max(width, height) / count, 1.0});
        columns = static_cast<std::size_t>(width / cell) + 1;
        rows = static_cast<std::size_t>(height / cell) + 1;
        cells.resize(columns * rows);
        cellOf.resize(m);
        for (std::size_t k = 0; k < m; ++k) {
            cellOf[k] = cellIndex(nodes.exits[k]);
        }
        // An edge is long beyond the travel over three cells.
        longEdge = travelTime(3 * cell);
    }

    void assign(const std::vector<std::uint32_t> &order)
    {
        for (const std::uint32_t k : tour) {
            leave(k);
        }
        tour = order;
        for (std::size_t p = 0; p < tour.size(); ++p) {
            enter(tour[p], p);
        }
        for (std::size_t p = 0; p + 1 < tour.size(); ++p) {
            setEdge(tour[p], nodes.leg(tour[p], tour[p + 1]));
        }
    }

    [[nodiscard]] const std::vector<std::uint32_t> &order() const { return tour; }
    [[nodiscard]] std::size_t at(std::uint32_t node) const { return position[node]; }
    [[nodiscard]] bool holds(std::uint32_t node) const { return position[node] != none; }

    // The tour's time, closed from its last node back to the first.
    [[nodiscard]] double total() const
    {
        if (tour.empty()) {
            return 0;
        }
        double time = nodes.leg(tour.back(), tour.front());
        for (std::size_t k = 0; k + 1 < tour.size(); ++k) {
            time += edge[tour[k]];
        }
        return time;
    }

    // The cheapest position in [from, to) (positions before an existing node, so to is at
    // most the tour's length), better than `best`: a lower cost, or the same cost at an
    // earlier position unless `best` is the end of the tour.
    void cheapest(std::uint32_t r, std::size_t from, std::size_t to, Choice &best) const
    {
        const std::size_t t = tour.size();
        to = std::min(to, t);
        from = std::max<std::size_t>(from, 1);
        if (from >= to) {
            return;
        }
        const auto price = [&](std::size_t p) {
            if (p < from || p >= to) {
                return;
            }
            const std::uint32_t before = tour[p - 1];
            const std::uint32_t after = tour[p];
            const double cost = nodes.leg(before, r) + nodes.leg(r, after) - edge[before];
            const bool better = cost < best.cost ||
                                (cost == best.cost && best.chosen && best.position != t && p < best.position);
            if (better || (!best.chosen && cost < unreached)) {
                best = {cost, p, true};
            }
        };
        // A node's position is one before the position after it.
        const auto after = [&](std::uint32_t node) {
            const std::size_t p = position[node];
            if (p + 1 < t) {
                price(p + 1);
            }
        };
        for (const std::uint32_t node : longNodes) {
            after(node);
        }
        const Point2d q = nodes.entries[r];
        const auto [cx, cy] = cellCoordinates(q);
        const std::size_t reach = std::max(columns, rows);
        for (std::size_t ring = 0; ring <= reach; ++ring) {
            forRing(cx, cy, ring, [&](std::size_t c) {
                for (const std::uint32_t node : cells[c]) {
                    after(node);
                }
            });
            // Unvisited nodes are left at least ring cells away from the entry point.
            const double gap = static_cast<double>(ring) * cell;
            if (best.chosen && nodes.legOfSquaredDistance(gap * gap) - longEdge > best.cost + pricingMargin) {
                break;
            }
        }
    }

    void insert(std::uint32_t r, std::size_t p)
    {
        tour.insert(tour.begin() + static_cast<std::ptrdiff_t>(p), r);
        for (std::size_t k = p + 1; k < tour.size(); ++k) {
            position[tour[k]] = k;
        }
        enter(r, p);
        if (p > 0) {
            setEdge(tour[p - 1], nodes.leg(tour[p - 1], r));
        }
        if (p + 1 < tour.size()) {
            setEdge(r, nodes.leg(r, tour[p + 1]));
        } else {
            setEdge(r, 0);
        }
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    std::pair<std::size_t, std::size_t> cellCoordinates(Point2d p) const
    {
        const double x = std::floor((p.x() - origin.x()) / cell);
        const double y = std::floor((p.y() - origin.y()) / cell);
        return {static_cast<std::size_t>(std::clamp(x, 0.0, static_cast<double>(columns - 1))),
                static_cast<std::size_t>(std::clamp(y, 0.0, static_cast<double>(rows - 1)))};
    }
    std::size_t cellIndex(Point2d p) const
    {
        const auto [x, y] = cellCoordinates(p);
        return y * columns + x;
    }

    // The cells at Chebyshev distance `ring` from (cx, cy) that exist.
    template <typename Visit>
    void forRing(std::size_t cx, std::size_t cy, std::size_t ring, Visit &&visit) const
    {
        const auto x0 = static_cast<std::ptrdiff_t>(cx) - static_cast<std::ptrdiff_t>(ring);
        const auto x1 = static_cast<std::ptrdiff_t>(cx) + static_cast<std::ptrdiff_t>(ring);
        const auto y0 = static_cast<std::ptrdiff_t>(cy) - static_cast<std::ptrdiff_t>(ring);
        const auto y1 = static_cast<std::ptrdiff_t>(cy) + static_cast<std::ptrdiff_t>(ring);
        const auto cols = static_cast<std::ptrdiff_t>(columns);
        const auto rws = static_cast<std::ptrdiff_t>(rows);
        const auto visitCell = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
            if (x >= 0 && x < cols && y >= 0 && y < rws) {
                visit(static_cast<std::size_t>(y * cols + x));
            }
        };
        if (ring == 0) {
            visitCell(x0, y0);
            return;
        }
        for (std::ptrdiff_t x = x0; x <= x1; ++x) {
            visitCell(x, y0);
            visitCell(x, y1);
        }
        for (std::ptrdiff_t y = y0 + 1; y < y1; ++y) {
            visitCell(x0, y);
            visitCell(x1, y);
        }
    }

    void enter(std::uint32_t node, std::size_t p)
    {
        position[node] = p;
        std::vector<std::uint32_t> &list = cells[cellOf[node]];
        cellSlot[node] = list.size();
        list.push_back(node);
    }

    void leave(std::uint32_t node)
    {
        std::vector<std::uint32_t> &list = cells[cellOf[node]];
        const std::size_t slot = cellSlot[node];
        list[slot] = list.back();
        cellSlot[list[slot]] = slot;
        list.pop_back();
        cellSlot[node] = none;
        position[node] = none;
        setEdge(node, 0);
    }

    void setEdge(std::uint32_t node, double time)
    {
        edge[node] = time;
        const bool isLong = time > longEdge;
        if (isLong && longSlot[node] == none) {
            longSlot[node] = longNodes.size();
            longNodes.push_back(node);
        } else if (!isLong && longSlot[node] != none) {
            const std::size_t slot = longSlot[node];
            longNodes[slot] = longNodes.back();
            longSlot[longNodes[slot]] = slot;
            longNodes.pop_back();
            longSlot[node] = none;
        }
    }

    const TourNodes &nodes;
    std::vector<std::uint32_t> tour;
    std::vector<std::size_t> position;
    // The time from a node to the next one; 0 for the last node.
    std::vector<double> edge;
    double longEdge = 0;
    std::vector<std::uint32_t> longNodes;
    std::vector<std::size_t> longSlot;
    Point2d origin{0, 0};
    double cell = 1;
    std::size_t columns = 1;
    std::size_t rows = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<std::size_t> cellOf;
    std::vector<std::size_t> cellSlot;
};

// Where a removed node may go: positions [from, to), and the position it takes when no
// position there is priced (the end of the tour for contours, `to` for parts).
struct Range
{
    std::size_t from = 1;
    std::size_t to = 0;
};

// The ruin-and-recreate search over the nodes from the initial order; the best order, or
// empty when no order was complete.
template <typename RangeOf>
std::vector<std::uint32_t> search(const TourNodes &nodes, std::vector<std::uint32_t> initial, RangeOf &&rangeOf)
{
    const std::size_t n = initial.size();
    InsertionTour current(nodes);
    current.assign(initial);
    std::vector<std::uint32_t> best = initial;
    double bestTime = unreached;
    vnstd::Xoroshiro128Plus generator = seededGenerator();
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> removed;
    for (int round = 0; round < rounds; ++round) {
        order = current.order();
        removed.clear();
        ruinSequence(generator, order, removed);
        current.assign(order);
        for (const std::uint32_t r : removed) {
            const std::size_t t = current.order().size();
            if (t == 0) {
                current.insert(r, 0);
                continue;
            }
            Choice choice;
            const Range range = rangeOf(current, r, choice);
            current.cheapest(r, range.from, range.to, choice);
            current.insert(r, choice.chosen ? choice.position : range.to);
        }
        const double total = current.total();
        if (total < bestTime) {
            bestTime = total;
            best = current.order();
        } else {
            current.assign(best);
        }
    }
    if (bestTime == unreached || best.size() != n) {
        return {};
    }
    return best;
}

Point2d startPoint(const PartHandler &handler, PolygonDescriptor d)
{
    return handler.polygon(d).path.front().from;
}

} // namespace

double travelTime(double distance)
{
    return moveTime(distance, 0, 0, travelAcceleration, travelSpeed);
}

void ruinSequence(vnstd::Xoroshiro128Plus &generator, std::vector<std::uint32_t> &sequence,
                  std::vector<std::uint32_t> &removed)
{
    const std::uint64_t n = sequence.size();
    const std::uint64_t x1 = generator.next();
    const std::uint64_t x2 = generator.next();
    const auto i = static_cast<std::ptrdiff_t>(x1 % n);
    const auto j = static_cast<std::ptrdiff_t>(x2 % n + 1);
    const auto begin = sequence.begin();
    if (j >= i) {
        removed.insert(removed.end(), begin + i, begin + j);
        sequence.erase(begin + i, begin + j);
    } else {
        removed.insert(removed.end(), begin + i, sequence.end());
        sequence.erase(begin + i, sequence.end());
        removed.insert(removed.end(), sequence.begin(), sequence.begin() + j);
        sequence.erase(sequence.begin(), sequence.begin() + j);
    }
    vnstd::shuffle(removed, generator);
}

std::vector<PolygonDescriptor> contourCutOrder(const PartHandler &handler,
                                               const std::vector<PolygonDescriptor> &contours)
{
    const std::size_t n = contours.size();
    if (n == 0) {
        return {};
    }
    TourNodes nodes;
    nodes.contours = true;
    for (const PolygonDescriptor c : contours) {
        nodes.entries.push_back(startPoint(handler, c));
    }
    nodes.exits = nodes.entries;
    std::vector<std::uint32_t> initial(n);
    std::iota(initial.begin(), initial.end(), 0U);
    // Appending at the end is priced first and wins every tie.
    const auto rangeOf = [&nodes](const InsertionTour &tour, std::uint32_t r, Choice &choice) {
        const auto &order = tour.order();
        const std::uint32_t first = order.front();
        const std::uint32_t last = order.back();
        choice = {nodes.leg(last, r) + nodes.leg(r, first) - nodes.leg(last, first), order.size(), true};
        return Range{1, order.size()};
    };
    const std::vector<std::uint32_t> best = search(nodes, std::move(initial), rangeOf);
    std::vector<PolygonDescriptor> result;
    result.reserve(best.size());
    for (const std::uint32_t k : best) {
        result.push_back(contours[k]);
    }
    return result;
}

std::vector<PolygonDescriptor> partCutOrder(const PartHandler &handler)
{
    const std::vector<PolygonDescriptor> &parts = handler.outerPolygons;
    const std::size_t m = parts.size();
    if (m == 0) {
        return {};
    }
    // Each part: its holes in their order, then its outline.
    std::vector<std::vector<PolygonDescriptor>> sequences(m);
    std::vector<std::int64_t> partOfOutline(handler.polygons.size(), -1);
    TourNodes nodes;
    for (std::size_t k = 0; k < m; ++k) {
        sequences[k] = contourCutOrder(handler, handler.children[at(parts[k])]);
        sequences[k].push_back(parts[k]);
        nodes.entries.push_back(startPoint(handler, sequences[k].front()));
        nodes.exits.push_back(startPoint(handler, parts[k]));
        partOfOutline[at(parts[k])] = static_cast<std::int64_t>(k);
    }
    std::vector<std::uint32_t> initial(m);
    std::iota(initial.begin(), initial.end(), 0U);
    std::stable_sort(initial.begin(), initial.end(), [&](std::uint32_t a, std::uint32_t b) {
        return handler.outerInsidePolygons[at(parts[a])].size() < handler.outerInsidePolygons[at(parts[b])].size();
    });
    // The parts whose outline holds a part's outline (in a hole, or overlapping).
    std::vector<std::vector<std::uint32_t>> containers(m);
    for (std::size_t k = 0; k < m; ++k) {
        for (const PolygonDescriptor inner : handler.outerInsidePolygons[at(parts[k])]) {
            const std::int64_t part = partOfOutline[at(inner)];
            if (part >= 0) {
                containers[static_cast<std::size_t>(part)].push_back(static_cast<std::uint32_t>(k));
            }
        }
    }
    // A part goes after every part inside it and before every part that holds it.
    const auto rangeOf = [&](const InsertionTour &tour, std::uint32_t c, Choice &) {
        Range range{1, tour.order().size()};
        for (const std::uint32_t holder : containers[c]) {
            if (tour.holds(holder)) {
                range.to = std::min(range.to, tour.at(holder));
            }
        }
        for (const PolygonDescriptor inner : handler.outerInsidePolygons[at(parts[c])]) {
            const std::int64_t k = partOfOutline[at(inner)];
            if (k >= 0 && tour.holds(static_cast<std::uint32_t>(k))) {
                range.from = std::max(range.from, tour.at(static_cast<std::uint32_t>(k)) + 1);
            }
        }
        return range;
    };
    const std::vector<std::uint32_t> best = search(nodes, std::move(initial), rangeOf);
    std::vector<PolygonDescriptor> result;
    for (const std::uint32_t k : best) {
        result.insert(result.end(), sequences[k].begin(), sequences[k].end());
    }
    return result;
}

} // namespace vncam::manufacturer::trumpf::laser

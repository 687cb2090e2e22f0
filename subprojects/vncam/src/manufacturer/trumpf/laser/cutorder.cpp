#include "vncam/manufacturer/trumpf/laser/cutorder.hpp"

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

constexpr std::uint32_t noNode = std::numeric_limits<std::uint32_t>::max();

// Where a node is inserted: after a node of the tour, or at its end, and what it costs.
struct Choice
{
    double cost = unreached;
    std::uint32_t after = noNode;
    bool atEnd = false;
    bool chosen = false;
};

// Where a removed node may go: after `first` or a node behind it (after any node when
// `first` is none), and between two nodes before `last` (anywhere when `last` is none).
// Without a priced place it goes in right before `last`, or at the end.
struct Range
{
    std::uint32_t first = noNode;
    std::uint32_t last = noNode;
};

// A grid of points, holding the nodes of the tour by one of their points.
class PointGrid
{
public:
    PointGrid() = default;
    PointGrid(const std::vector<Point2d> &points, double cell)
        : cell(cell)
        , cellOf(points.size())
        , slot(points.size(), none)
    {
        double minX = unreached, minY = unreached, maxX = -unreached, maxY = -unreached;
        for (const Point2d &p : points) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
        origin = points.empty() ? Point2d{0, 0} : Point2d{minX, minY};
        columns = points.empty() ? 1 : static_cast<std::size_t>((maxX - minX) / cell) + 1;
        rows = points.empty() ? 1 : static_cast<std::size_t>((maxY - minY) / cell) + 1;
        cells.resize(columns * rows);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const auto [x, y] = coordinates(points[k]);
            cellOf[k] = y * columns + x;
        }
    }

    void add(std::uint32_t node)
    {
        std::vector<std::uint32_t> &list = cells[cellOf[node]];
        slot[node] = list.size();
        list.push_back(node);
    }

    void remove(std::uint32_t node)
    {
        std::vector<std::uint32_t> &list = cells[cellOf[node]];
        const std::size_t at = slot[node];
        list[at] = list.back();
        slot[list[at]] = at;
        list.pop_back();
        slot[node] = none;
    }

    [[nodiscard]] std::size_t reach() const { return std::max(columns, rows); }

    // The nodes in the cells at Chebyshev distance `ring` from the cell of p.
    template <typename Visit>
    void forRing(Point2d p, std::size_t ring, Visit &&visit) const
    {
        const auto [cx, cy] = coordinates(p);
        const auto x0 = static_cast<std::ptrdiff_t>(cx) - static_cast<std::ptrdiff_t>(ring);
        const auto x1 = static_cast<std::ptrdiff_t>(cx) + static_cast<std::ptrdiff_t>(ring);
        const auto y0 = static_cast<std::ptrdiff_t>(cy) - static_cast<std::ptrdiff_t>(ring);
        const auto y1 = static_cast<std::ptrdiff_t>(cy) + static_cast<std::ptrdiff_t>(ring);
        const auto visitCell = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
            if (x >= 0 && x < static_cast<std::ptrdiff_t>(columns) && y >= 0 && y < static_cast<std::ptrdiff_t>(rows)) {
                for (const std::uint32_t node : cells[static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x)]) {
                    visit(node);
                }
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

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    std::pair<std::size_t, std::size_t> coordinates(Point2d p) const
    {
        const double x = std::floor((p.x() - origin.x()) / cell);
        const double y = std::floor((p.y() - origin.y()) / cell);
        return {static_cast<std::size_t>(std::clamp(x, 0.0, static_cast<double>(columns - 1))),
                static_cast<std::size_t>(std::clamp(y, 0.0, static_cast<double>(rows - 1)))};
    }

    Point2d origin{0, 0};
    double cell = 1;
    std::size_t columns = 1;
    std::size_t rows = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<std::size_t> cellOf;
    std::vector<std::size_t> slot;
};

// The nodes of a tour by the time of their edge, in buckets of equal width, so that the
// longest edges are found without keeping them sorted.
class EdgeBuckets
{
public:
    EdgeBuckets() = default;
    EdgeBuckets(std::size_t nodes, double width)
        : width(width)
        , bucketOf(nodes, none)
        , after(nodes, noNode)
        , before(nodes, noNode)
    {
    }

    void add(std::uint32_t node, double time)
    {
        const auto b = static_cast<std::size_t>(std::max(0.0, std::floor(time / width)));
        if (b >= heads.size()) {
            heads.resize(b + 1, noNode);
        }
        bucketOf[node] = b;
        before[node] = noNode;
        after[node] = heads[b];
        if (heads[b] != noNode) {
            before[heads[b]] = node;
        }
        heads[b] = node;
    }

    void remove(std::uint32_t node)
    {
        const std::size_t b = bucketOf[node];
        if (b == none) {
            return;
        }
        if (before[node] != noNode) {
            after[before[node]] = after[node];
        } else {
            heads[b] = after[node];
        }
        if (after[node] != noNode) {
            before[after[node]] = before[node];
        }
        bucketOf[node] = none;
    }

    // The nodes whose edge takes at least `time` (by `edge`), when there are at most
    // `most` of them.
    template <typename Edge>
    bool atLeast(double time, std::size_t most, const Edge &edge, std::vector<std::uint32_t> &out) const
    {
        out.clear();
        const double lowest = std::max(0.0, std::floor(time / width));
        for (std::size_t b = heads.size(); b-- > 0 && static_cast<double>(b) >= lowest;) {
            for (std::uint32_t node = heads[b]; node != noNode; node = after[node]) {
                if (edge(node) >= time) {
                    if (out.size() == most) {
                        return false;
                    }
                    out.push_back(node);
                }
            }
        }
        return true;
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    double width = 1;
    std::vector<std::size_t> bucketOf;
    std::vector<std::uint32_t> after;
    std::vector<std::uint32_t> before;
    std::vector<std::uint32_t> heads;
};

// The tour of one round with what its cheapest insertions need: a list of its nodes with
// labels that grow along it (so that places compare without counting positions), and the
// time of the edge that leaves every node. Long tours price only the places near the
// inserted node and those after the longest edges: a place whose node before is left at
// least R from where the inserted node is entered, and whose node after is entered at least
// R from where it is left, costs at least 2 travel(R) minus the time of the edge it
// replaces; and that edge is at most the travel over 2R + l, l the distance from the
// inserted node's entry to its exit (triangle inequality; the travel time grows). So once
// the rings of cells around the inserted node reach R, only the places after edges longer
// than 2 travel(R) minus the best cost so far can still be cheaper.
class InsertionTour
{
public:
    explicit InsertionTour(const TourNodes &nodes)
        : nodes(nodes)
        , next(nodes.exits.size(), noNode)
        , previous(nodes.exits.size(), noNode)
        , label(nodes.exits.size(), 0)
        , inTour(nodes.exits.size(), 0)
        , edge(nodes.exits.size(), 0)
    {
        const std::size_t m = nodes.exits.size();
        if (m <= directPricing) {
            return;
        }
        double minX = unreached, minY = unreached, maxX = -unreached, maxY = -unreached;
        for (const auto *points : {&nodes.exits, &nodes.entries}) {
            for (const Point2d &p : *points) {
                minX = std::min(minX, p.x());
                minY = std::min(minY, p.y());
                maxX = std::max(maxX, p.x());
                maxY = std::max(maxY, p.y());
            }
        }
        // Cells about as far apart as neighbouring nodes, at least 1 mm.
        const double width = maxX - minX;
        const double height = maxY - minY;
        const auto count = static_cast<double>(m);
        cell = std::max({std::sqrt(width * height / count), std::max(width, height) / count, 1.0});
        exitGrid = PointGrid(nodes.exits, cell);
        entryGrid = PointGrid(nodes.entries, cell);
        edgesByTime = EdgeBuckets(m, travelTime(cell) / 4);
        gridded = true;
    }

    void assign(const std::vector<std::uint32_t> &order)
    {
        for (std::uint32_t k = head; k != noNode;) {
            const std::uint32_t after = next[k];
            leave(k);
            k = after;
        }
        head = tail = noNode;
        count = 0;
        for (const std::uint32_t k : order) {
            link(k, tail, noNode);
        }
        relabel();
        for (std::uint32_t k = head; k != noNode && next[k] != noNode; k = next[k]) {
            setEdge(k, nodes.leg(k, next[k]));
        }
    }

    // The nodes in tour order.
    [[nodiscard]] std::vector<std::uint32_t> order() const
    {
        std::vector<std::uint32_t> out;
        out.reserve(count);
        for (std::uint32_t k = head; k != noNode; k = next[k]) {
            out.push_back(k);
        }
        return out;
    }

    [[nodiscard]] std::size_t size() const { return count; }
    [[nodiscard]] std::uint32_t front() const { return head; }
    [[nodiscard]] std::uint32_t back() const { return tail; }
    [[nodiscard]] bool holds(std::uint32_t node) const { return inTour[node] != 0; }
    // Whether a comes before b in the tour; both are in it.
    [[nodiscard]] bool before(std::uint32_t a, std::uint32_t b) const { return label[a] < label[b]; }

    // The tour's time, closed from its last node back to the first.
    [[nodiscard]] double total() const
    {
        if (head == noNode) {
            return 0;
        }
        double time = nodes.leg(tail, head);
        for (std::uint32_t k = head; next[k] != noNode; k = next[k]) {
            time += edge[k];
        }
        return time;
    }

    // The cheapest place between two nodes within the range, better than `best`: a lower
    // cost, or the same cost at an earlier place unless `best` is the end of the tour.
    void cheapest(std::uint32_t r, const Range &range, Choice &best) const
    {
        const auto price = [&](std::uint32_t x) {
            if (x == noNode || next[x] == noNode) {
                return;
            }
            if (range.first != noNode && label[x] < label[range.first]) {
                return;
            }
            // The node after the place must come before `last`: the place right before it is
            // where the node goes when no place is priced.
            if (range.last != noNode && !(label[next[x]] < label[range.last])) {
                return;
            }
            const double cost = nodes.leg(x, r) + nodes.leg(r, next[x]) - edge[x];
            const bool better = cost < best.cost ||
                                (cost == best.cost && best.chosen && !best.atEnd && label[x] < label[best.after]);
            if (better || (!best.chosen && cost < unreached)) {
                best = {cost, x, false, true};
            }
        };
        if (!gridded) {
            for (std::uint32_t x = head; x != noNode; x = next[x]) {
                price(x);
            }
            return;
        }
        const Point2d entry = nodes.entries[r];
        const Point2d exit = nodes.exits[r];
        const double inner = std::sqrt(vngeo::squaredDistance(entry, exit));
        for (std::size_t ring = 0; ring <= exitGrid.reach() || ring <= entryGrid.reach(); ++ring) {
            // The node before a place is left near the entry; the node after is entered
            // near the exit.
            exitGrid.forRing(entry, ring, [&](std::uint32_t node) { price(node); });
            entryGrid.forRing(exit, ring, [&](std::uint32_t node) { price(previous[node]); });
            if (!best.chosen) {
                continue;
            }
            const double gap = static_cast<double>(ring) * cell;
            // Unvisited places after edges shorter than this cost more than the best.
            const double longer = 2 * nodes.legOfSquaredDistance(gap * gap) - best.cost - pricingMargin;
            if (travelTime(2 * gap + inner) < longer) {
                break;
            }
            // Few edges as long: price the places after them and stop.
            if (edgesByTime.atLeast(longer, fewLongEdges, [this](std::uint32_t node) { return edge[node]; }, longEdges)) {
                for (const std::uint32_t node : longEdges) {
                    price(node);
                }
                break;
            }
        }
    }

    // Inserts r after the node (before the first node when it is none).
    void insertAfter(std::uint32_t r, std::uint32_t after)
    {
        const std::uint32_t following = after == noNode ? head : next[after];
        link(r, after, following);
        // A label between the neighbours' labels; all labels anew when there is no room.
        const std::uint64_t low = after == noNode ? 0 : label[after];
        const std::uint64_t high = following == noNode ? labelLimit : label[following];
        if (high - low < 2) {
            relabel();
        } else {
            label[r] = low + (high - low) / 2;
        }
        if (after != noNode) {
            setEdge(after, nodes.leg(after, r));
        }
        setEdge(r, following != noNode ? nodes.leg(r, following) : 0);
    }

    // Inserts r before the node (at the end when it is none).
    void insertBefore(std::uint32_t r, std::uint32_t node)
    {
        insertAfter(r, node == noNode ? tail : previous[node]);
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    static constexpr std::uint64_t labelLimit = std::uint64_t{1} << 62;
    // Tours of up to this many nodes price every place.
    static constexpr std::size_t directPricing = 32;
    // As many places after long edges are priced at once.
    static constexpr std::size_t fewLongEdges = 16;

    void link(std::uint32_t node, std::uint32_t after, std::uint32_t following)
    {
        previous[node] = after;
        next[node] = following;
        if (after == noNode) {
            head = node;
        } else {
            next[after] = node;
        }
        if (following == noNode) {
            tail = node;
        } else {
            previous[following] = node;
        }
        inTour[node] = 1;
        ++count;
        if (gridded) {
            edgesByTime.add(node, edge[node]);
            exitGrid.add(node);
            entryGrid.add(node);
        }
    }

    void leave(std::uint32_t node)
    {
        next[node] = previous[node] = noNode;
        inTour[node] = 0;
        if (gridded) {
            edgesByTime.remove(node);
            exitGrid.remove(node);
            entryGrid.remove(node);
        }
        edge[node] = 0;
    }

    // Labels spread evenly over their range, in tour order.
    void relabel()
    {
        const std::uint64_t step = labelLimit / (static_cast<std::uint64_t>(count) + 1);
        std::uint64_t value = step;
        for (std::uint32_t k = head; k != noNode; k = next[k]) {
            label[k] = value;
            value += step;
        }
    }

    // Records a node's edge, also in the order of edge times.
    void setEdge(std::uint32_t node, double time)
    {
        if (gridded) {
            edgesByTime.remove(node);
            edgesByTime.add(node, time);
        }
        edge[node] = time;
    }

    const TourNodes &nodes;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> previous;
    std::vector<std::uint64_t> label;
    std::vector<std::uint8_t> inTour;
    std::uint32_t head = noNode;
    std::uint32_t tail = noNode;
    std::size_t count = 0;
    // The time from a node to the next one; 0 for the last node.
    std::vector<double> edge;
    bool gridded = false;
    double cell = 1;
    // Every node of the tour by its edge time.
    EdgeBuckets edgesByTime;
    mutable std::vector<std::uint32_t> longEdges;
    PointGrid exitGrid;
    PointGrid entryGrid;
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
            if (current.size() == 0) {
                current.insertAfter(r, noNode);
                continue;
            }
            Choice choice;
            const Range range = rangeOf(current, r, choice);
            current.cheapest(r, range, choice);
            if (!choice.chosen) {
                current.insertBefore(r, range.last);
            } else if (choice.atEnd) {
                current.insertBefore(r, noNode);
            } else {
                current.insertAfter(r, choice.after);
            }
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
    // The move from rest to rest of the motion model, in closed form: a triangle up to the
    // distance at which the full speed is reached, a trapezoid beyond.
    constexpr double rampsLength = travelSpeed * travelSpeed / travelAcceleration;
    if (distance < rampsLength) {
        return 2 * std::sqrt(distance / travelAcceleration);
    }
    return distance / travelSpeed + travelSpeed / travelAcceleration;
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
        const std::uint32_t first = tour.front();
        const std::uint32_t last = tour.back();
        choice = {nodes.leg(last, r) + nodes.leg(r, first) - nodes.leg(last, first), last, true, true};
        return Range{};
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
        Range range;
        for (const std::uint32_t holder : containers[c]) {
            if (tour.holds(holder) && (range.last == noNode || tour.before(holder, range.last))) {
                range.last = holder;
            }
        }
        for (const PolygonDescriptor inner : handler.outerInsidePolygons[at(parts[c])]) {
            const std::int64_t k = partOfOutline[at(inner)];
            if (k < 0 || !tour.holds(static_cast<std::uint32_t>(k))) {
                continue;
            }
            const auto part = static_cast<std::uint32_t>(k);
            if (range.first == noNode || tour.before(range.first, part)) {
                range.first = part;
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

#pragma once

// The repair of closed polylines that cross or touch themselves, shared by integer rings,
// integer contours and discretised contours: cleaning of repeated points and spikes,
// splitting of the edges at their crossings, the graph of the pieces, its cycles and the
// choice of the largest counter-clockwise one. What differs between the point types
// (equality, spikes, contact, where to split, area) comes from a rules type:
//
//   using Point; using Area;
//   static bool same(const Point &, const Point &);
//   static bool isSpikeTip(const Point &before, const Point &tip, const Point &after);
//   static bool touch(const Point &a0, const Point &a1, const Point &b0, const Point &b1);
//   // Where two touching edges without a shared end point are cut, in order along each;
//   // a list may stay empty.
//   static void splitPoints(a0, a1, b0, b1, std::vector<Point> &onA, std::vector<Point> &onB);
//   static Area doubledArea(const std::vector<Point> &);
//   static double x(const Point &), y(const Point &);
//   static constexpr double reach; // how far apart bounding boxes of touching edges can be
//   class VertexIndex { std::optional<std::size_t> find(const Point &) const;
//                       void add(const Point &, std::size_t vertex); };
//
// The origin type is what every edge carries along (boost::no_property for none).

#include "vngeo/d2/pointgraph.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace vngeo::d2::Internal {

template <typename Point, typename Origin>
struct LoopEdge
{
    Point start;
    Point end;
    Origin origin;
};

// A closed polyline, stored open; origin i belongs to the edge leaving point i.
template <typename Point, typename Origin>
struct Loop
{
    std::vector<Point> points;
    std::vector<Origin> origins;
};

// Removes repeated points and spike tips, each with the origin of the edge leaving it:
// of three consecutive points i, j, k, point i when it equals j, else j when it equals k
// or is the tip of a spike. After a removal the examination starts again from the first
// point; triples before the removed point are unchanged by it, so the restart resumes two
// points before it. A loop that shrinks below three points ends empty.
template <typename Rules, typename Origin>
void removeRepeatsAndSpikes(Loop<typename Rules::Point, Origin> &loop)
{
    auto &points = loop.points;
    auto &origins = loop.origins;
    std::size_t i = 0;
    while (!points.empty() && i < points.size()) {
        const std::size_t n = points.size();
        const std::size_t j = (i + 1) % n;
        const std::size_t k = (j + 1) % n;
        std::optional<std::size_t> drop;
        if (Rules::same(points[i], points[j])) {
            drop = i;
        } else if (Rules::same(points[j], points[k])) {
            drop = j;
        } else if (Rules::isSpikeTip(points[i], points[j], points[k])) {
            drop = j;
        }
        if (!drop) {
            ++i;
            continue;
        }
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(*drop));
        origins.erase(origins.begin() + static_cast<std::ptrdiff_t>(*drop));
        // A removal at the front changes the triples that wrap around the end, which the
        // rest of the pass examines anyway.
        i = *drop >= 2 && *drop <= i + 1 ? *drop - 2 : 0;
    }
}

template <typename Rules, typename Origin>
[[nodiscard]] std::vector<LoopEdge<typename Rules::Point, Origin>> loopEdges(const Loop<typename Rules::Point, Origin> &loop)
{
    const std::size_t n = loop.points.size();
    std::vector<LoopEdge<typename Rules::Point, Origin>> edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        edges.push_back({loop.points[i], loop.points[i + 1 == n ? 0 : i + 1], loop.origins[i]});
    }
    return edges;
}

// Splits the edges against each other until no two of them meet other than at a shared
// end point. The pairs are examined in list order (each edge against the edges after it);
// the first pair that meets is replaced by its pieces, appended at the end (those of the
// earlier edge first), and the examination starts again from the first edge. Edges never
// change, so two edges found apart stay apart: the pairs that meet are found once (by an
// x-sweep over the edges, then for every new piece against the edges there are), kept in
// list order, and the first of them is split. That splits the same pairs in the same
// order as examining every pair again after each split. As a guard against rounding that
// keeps producing new contacts, splitting stops after `maxSplits` splits.
template <typename Rules, typename Origin>
[[nodiscard]] std::vector<LoopEdge<typename Rules::Point, Origin>>
splitAllCrossings(std::vector<LoopEdge<typename Rules::Point, Origin>> edges, std::size_t maxSplits)
{
    using Point = typename Rules::Point;
    using Edge = LoopEdge<Point, Origin>;
    struct Entry
    {
        Edge edge;
        double minX;
        double maxX;
        double minY;
        double maxY;
        bool alive;
    };
    // The position of an edge in the list is the order of its number: edges are removed
    // from anywhere and added at the end only.
    std::vector<Entry> list;
    list.reserve(edges.size() + 8 * std::min<std::size_t>(maxSplits, edges.size() + 16));
    const auto add = [&list](Edge e) {
        const double ax = Rules::x(e.start);
        const double bx = Rules::x(e.end);
        const double ay = Rules::y(e.start);
        const double by = Rules::y(e.end);
        list.push_back({std::move(e), std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by), true});
    };
    for (Edge &e : edges) {
        add(std::move(e));
    }
    const auto sharesEnd = [](const Edge &a, const Edge &b) {
        return Rules::same(a.start, b.start) || Rules::same(a.end, b.end) || Rules::same(a.start, b.end) ||
               Rules::same(a.end, b.start);
    };
    std::vector<Point> onA;
    std::vector<Point> onB;
    std::vector<Edge> pieces;
    const auto appendChain = [&pieces](const Edge &e, const std::vector<Point> &cuts) {
        Point from = e.start;
        for (const Point &p : cuts) {
            if (!Rules::same(from, p)) {
                pieces.push_back({from, p, e.origin});
                from = p;
            }
        }
        if (!Rules::same(from, e.end)) {
            pieces.push_back({from, e.end, e.origin});
        }
    };
    // The pieces of the pair (earlier edge a, later edge b) in `pieces`; false when they
    // do not meet or cutting them changes nothing.
    const auto cut = [&](std::size_t a, std::size_t b) {
        const Entry &ea = list[a];
        const Entry &eb = list[b];
        const double reach = Rules::reach;
        if (ea.maxX + reach < eb.minX || eb.maxX + reach < ea.minX || ea.maxY + reach < eb.minY ||
            eb.maxY + reach < ea.minY) {
            return false;
        }
        if (sharesEnd(ea.edge, eb.edge) ||
            !Rules::touch(ea.edge.start, ea.edge.end, eb.edge.start, eb.edge.end)) {
            return false;
        }
        onA.clear();
        onB.clear();
        Rules::splitPoints(ea.edge.start, ea.edge.end, eb.edge.start, eb.edge.end, onA, onB);
        pieces.clear();
        appendChain(ea.edge, onA);
        const std::size_t piecesOfA = pieces.size();
        appendChain(eb.edge, onB);
        return !(piecesOfA == 1 && pieces.size() == 2);
    };

    std::set<std::pair<std::size_t, std::size_t>> meeting;
    std::vector<std::vector<std::size_t>> partners(list.size());
    const auto record = [&](std::size_t a, std::size_t b) {
        meeting.emplace(a, b);
        partners[a].push_back(b);
        partners[b].push_back(a);
    };
    // The first edges sorted by their smaller x, and the widest of them: an edge that meets
    // a piece has its smaller x within that width (and the reach) before the piece's.
    const std::size_t firstCount = list.size();
    std::vector<std::size_t> byMinX(firstCount);
    double widest = 0;
    for (std::size_t i = 0; i < firstCount; ++i) {
        byMinX[i] = i;
        widest = std::max(widest, list[i].maxX - list[i].minX);
    }
    std::sort(byMinX.begin(), byMinX.end(), [&list](std::size_t a, std::size_t b) { return list[a].minX < list[b].minX; });
    for (std::size_t p = 0; p < firstCount; ++p) {
        for (std::size_t q = p + 1; q < firstCount; ++q) {
            if (list[byMinX[p]].maxX + Rules::reach < list[byMinX[q]].minX) {
                break;
            }
            const std::size_t a = std::min(byMinX[p], byMinX[q]);
            const std::size_t b = std::max(byMinX[p], byMinX[q]);
            if (cut(a, b)) {
                record(a, b);
            }
        }
    }
    std::size_t splits = 0;
    std::vector<Edge> added;
    while (!meeting.empty() && splits < maxSplits) {
        const auto [a, b] = *meeting.begin();
        cut(a, b);
        added = pieces;
        for (const std::size_t gone : {a, b}) {
            list[gone].alive = false;
            for (const std::size_t other : partners[gone]) {
                meeting.erase({std::min(gone, other), std::max(gone, other)});
            }
            partners[gone].clear();
        }
        for (Edge &piece : added) {
            const std::size_t id = list.size();
            add(std::move(piece));
            partners.emplace_back();
            const double from = list[id].minX - Rules::reach - widest;
            const double to = list[id].maxX + Rules::reach;
            auto it = std::lower_bound(byMinX.begin(), byMinX.end(), from,
                                       [&list](std::size_t e, double x) { return list[e].minX < x; });
            for (; it != byMinX.end() && list[*it].minX <= to; ++it) {
                if (list[*it].alive && cut(*it, id)) {
                    record(*it, id);
                }
            }
            for (std::size_t other = firstCount; other < id; ++other) {
                if (list[other].alive && cut(other, id)) {
                    record(other, id);
                }
            }
        }
        ++splits;
    }
    std::vector<Edge> result;
    result.reserve(list.size());
    for (Entry &e : list) {
        if (e.alive) {
            result.push_back(std::move(e.edge));
        }
    }
    return result;
}

template <typename Point, typename Origin>
using LoopGraph = PointGraph<Point, Origin>;

// The graph of the pieces: for each piece in order (pieces of one point skipped) the
// vertex of its end, then that of its start (the first vertex in creation order that is
// the same point, created when missing), and an edge between them with the piece's origin.
template <typename Rules, typename Origin>
[[nodiscard]] LoopGraph<typename Rules::Point, Origin>
graphOfPieces(const std::vector<LoopEdge<typename Rules::Point, Origin>> &pieces)
{
    using Point = typename Rules::Point;
    LoopGraph<Point, Origin> graph;
    typename Rules::VertexIndex index;
    const auto vertexOf = [&](const Point &p) {
        if (const std::optional<std::size_t> v = index.find(p)) {
            return *v;
        }
        const std::size_t v = boost::add_vertex(p, graph);
        index.add(p, v);
        return v;
    };
    for (const auto &piece : pieces) {
        if (Rules::same(piece.start, piece.end)) {
            continue;
        }
        const std::size_t to = vertexOf(piece.end);
        const std::size_t from = vertexOf(piece.start);
        if constexpr (std::is_same_v<Origin, boost::no_property>) {
            boost::add_edge(from, to, graph);
        } else {
            boost::add_edge(from, to, piece.origin, graph);
        }
    }
    return graph;
}

// The cycles of the graph in the order they are found: point i is the from point of the
// cycle's i-th step, origin i the origin of that step's edge.
template <typename Point, typename Origin>
[[nodiscard]] std::vector<Loop<Point, Origin>> cyclesOf(LoopGraph<Point, Origin> &graph)
{
    using Graph = LoopGraph<Point, Origin>;
    std::vector<Loop<Point, Origin>> cycles;
    takeApartIntoCycles(graph, [&](const std::vector<WalkStep<Graph>> &walk, std::size_t first) {
        Loop<Point, Origin> cycle;
        cycle.points.reserve(walk.size() - first);
        cycle.origins.reserve(walk.size() - first);
        for (std::size_t k = first; k < walk.size(); ++k) {
            cycle.points.push_back(graph[walk[k].from]);
            if constexpr (std::is_same_v<Origin, boost::no_property>) {
                cycle.origins.emplace_back();
            } else {
                cycle.origins.push_back(graph[walk[k].edge]);
            }
        }
        cycles.push_back(std::move(cycle));
    });
    return cycles;
}

// The cycle of more than two points with the largest doubled area above 0, the first on
// ties; none when no cycle qualifies.
template <typename Rules, typename Origin>
[[nodiscard]] std::optional<Loop<typename Rules::Point, Origin>>
largestPositiveCycle(std::vector<Loop<typename Rules::Point, Origin>> cycles)
{
    std::optional<Loop<typename Rules::Point, Origin>> best;
    typename Rules::Area bestArea{0};
    for (auto &cycle : cycles) {
        if (cycle.points.size() <= 2) {
            continue;
        }
        const typename Rules::Area area = Rules::doubledArea(cycle.points);
        if (area > bestArea) {
            bestArea = area;
            best = std::move(cycle);
        }
    }
    return best;
}

// A bound on the splits of a loop of n edges that no loop needs: every pair of edges
// crosses at most once, and rounding adds few contacts.
[[nodiscard]] constexpr std::size_t splitLimit(std::size_t n)
{
    return n * (n + 8) / 2 + 16;
}

// The whole repair of a counter-clockwise loop: the cleaned loop when it is simple (the
// empty loop when it collapses), else its largest positive cycle; none when no cycle
// qualifies (the caller then keeps its input).
template <typename Rules, typename Origin, typename IsSimple>
[[nodiscard]] std::optional<Loop<typename Rules::Point, Origin>> repairPositiveLoop(Loop<typename Rules::Point, Origin> loop,
                                                                                   IsSimple isSimple)
{
    removeRepeatsAndSpikes<Rules>(loop);
    if (isSimple(loop)) {
        return loop;
    }
    const std::size_t n = loop.points.size();
    auto graph = graphOfPieces<Rules, Origin>(splitAllCrossings<Rules, Origin>(loopEdges<Rules>(loop), splitLimit(n)));
    return largestPositiveCycle<Rules, Origin>(cyclesOf(graph));
}

} // namespace vngeo::d2::Internal

#include "d2/ringsimplification.hpp"

#include "d2/integerring.hpp"

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vngeo::d2 {

namespace {

using BoostPointData = boost::polygon::point_data<std::int32_t>;
using BoostSegment = boost::polygon::segment_data<std::int32_t>;

std::int64_t doubledArea(const IntegerRing &ring)
{
    const std::size_t n = ring.size();
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint &p = ring[i];
        const IntPoint &q = ring[i + 1 == n ? 0 : i + 1];
        sum += std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y;
    }
    return sum;
}

bool isReversal(const IntVector &from, const IntVector &to)
{
    return cross(from, to) == 0 && dot(from, to) < 0;
}

// Drops repeated points and spike tips, starting again after every removal.
IntegerRing cleaned(IntegerRing ring)
{
    bool removed = true;
    while (removed && !ring.empty()) {
        removed = false;
        const std::size_t n = ring.size();
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t c = (j + 1) % n;
            const std::size_t d = (c + 1) % n;
            std::optional<std::size_t> drop;
            if (ring[c] == ring[j]) {
                drop = j;
            } else if (ring[c] == ring[d]) {
                drop = c;
            } else if (isReversal(ring[c] - ring[j], ring[d] - ring[c])) {
                drop = c;
            }
            if (drop) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(*drop));
                removed = true;
                break;
            }
        }
    }
    return ring;
}

bool shareEndPoint(const IntegerSegment &a, const IntegerSegment &b)
{
    return a.first == b.first || a.second == b.second || a.first == b.second || b.first == a.second;
}

// Splits the first pair of edges that meets; false when none does.
bool splitFirstMeetingPair(std::vector<IntegerSegment> &edges)
{
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t k = i + 1; k < edges.size(); ++k) {
            const IntegerSegment a = edges[i];
            const IntegerSegment b = edges[k];
            if (shareEndPoint(a, b) || !segmentsTouch(a, b)) {
                continue;
            }
            const IntPoint x = crossingPoint(a, b);
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(k));
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
            const auto append = [&edges](const IntPoint &from, const IntPoint &to) {
                if (from != to) {
                    edges.emplace_back(from, to);
                }
            };
            append(a.first, x);
            append(x, a.second);
            append(b.first, x);
            append(x, b.second);
            return true;
        }
    }
    return false;
}

CrossingGraph::vertex_descriptor vertexOf(CrossingGraph &graph, const IntPoint &p)
{
    const std::size_t count = boost::num_vertices(graph);
    for (std::size_t v = 0; v < count; ++v) {
        if (graph[v] == p) {
            return v;
        }
    }
    return boost::add_vertex(p, graph);
}

using Vertex = CrossingGraph::vertex_descriptor;
using Edge = CrossingGraph::edge_descriptor;

struct Step
{
    Vertex from;
    Vertex to;
    Edge edge;
};

// The out-edge of v to take after arriving in direction f: the sharpest right turn, then
// straight on, then the gentlest left turn; back along f only when nothing else leaves.
Edge nextEdge(const CrossingGraph &graph, Vertex v, const IntVector &f)
{
    auto [it, end] = boost::out_edges(v, graph);
    Edge best = *it;
    IntVector w = graph[boost::target(best, graph)] - graph[v];
    for (++it; it != end; ++it) {
        const IntVector c = graph[boost::target(*it, graph)] - graph[v];
        bool replace = false;
        if (isReversal(f, c)) {
            replace = false;
        } else if (isReversal(f, w)) {
            replace = true;
        } else if (cross(c, w) == 0 && dot(c, w) > 0) {
            replace = false;
        } else if (cross(f, c) < 0 && cross(f, w) > 0) {
            replace = true;
        } else if (cross(f, c) > 0 && cross(f, w) < 0) {
            replace = false;
        } else {
            replace = cross(c, w) > 0;
        }
        if (replace) {
            best = *it;
            w = c;
        }
    }
    return best;
}

// Takes the graph apart into cycles, in the order they are found; dead ends are pruned
// away and the walk starts again.
std::vector<IntegerRing> cycles(CrossingGraph &graph)
{
    std::vector<IntegerRing> rings;
    while (true) {
        std::vector<std::uint8_t> marked(boost::num_vertices(graph), 0);
        std::vector<Step> walk;
        walk.reserve(boost::num_edges(graph));
        std::optional<Vertex> start = walkStartVertex(graph);
        if (!start) {
            return rings;
        }
        Vertex v = *start;
        bool deadEnd = false;
        while (!deadEnd) {
            if (marked[v] != 0) {
                std::size_t first = 0;
                while (walk[first].from != v) {
                    ++first;
                }
                IntegerRing ring;
                ring.reserve(walk.size() - first);
                for (std::size_t k = first; k < walk.size(); ++k) {
                    ring.push_back(graph[walk[k].from]);
                }
                rings.push_back(std::move(ring));
                for (std::size_t k = first; k < walk.size(); ++k) {
                    marked[walk[k].from] = 0;
                    marked[walk[k].to] = 0;
                    boost::remove_edge(walk[k].edge, graph);
                }
                walk.resize(first);
                if (walk.empty()) {
                    start = walkStartVertex(graph);
                    if (!start) {
                        return rings;
                    }
                    v = *start;
                }
                continue;
            }
            if (boost::out_degree(v, graph) == 0) {
                deadEnd = true;
                continue;
            }
            const Vertex previous =
                walk.empty() ? boost::source(*boost::in_edges(v, graph).first, graph) : walk.back().from;
            const Edge e = boost::out_degree(v, graph) == 1 ? *boost::out_edges(v, graph).first
                                                            : nextEdge(graph, v, graph[v] - graph[previous]);
            marked[v] = 1;
            const Vertex target = boost::target(e, graph);
            walk.push_back({v, target, e});
            v = target;
        }
        pruneDeadEnds(graph);
    }
}

} // namespace

IntPoint crossingPoint(const IntegerSegment &a, const IntegerSegment &b)
{
    if (a.first == b.first || a.first == b.second) {
        return a.first;
    }
    if (a.second == b.first || a.second == b.second) {
        return a.second;
    }
    const std::vector<BoostSegment> input{
        BoostSegment(BoostPointData(a.first.x, a.first.y), BoostPointData(a.second.x, a.second.y)),
        BoostSegment(BoostPointData(b.first.x, b.first.y), BoostPointData(b.second.x, b.second.y))};
    std::vector<std::pair<std::size_t, BoostSegment>> pieces;
    boost::polygon::intersect_segments(pieces, input.begin(), input.end());
    const auto point = [](const BoostPointData &p) { return IntPoint{p.x(), p.y()}; };
    const auto low = [&point](const BoostSegment &s) { return point(boost::polygon::low(s)); };
    const auto high = [&point](const BoostSegment &s) { return point(boost::polygon::high(s)); };

    std::vector<BoostSegment> ofA;
    std::vector<BoostSegment> ofB;
    for (const auto &[index, piece] : pieces) {
        (index == 0 ? ofA : ofB).push_back(piece);
    }
    if (pieces.size() == 3) {
        const std::vector<BoostSegment> &split = ofA.size() == 2 ? ofA : ofB;
        const IntPoint l0 = low(split[0]);
        const IntPoint h0 = high(split[0]);
        const IntPoint l1 = low(split[1]);
        const IntPoint h1 = high(split[1]);
        return (h0 == l1 || h0 == h1) ? h0 : l0;
    }
    const auto isEndOfB = [&](const IntPoint &p) {
        return std::any_of(ofB.begin(), ofB.end(), [&](const BoostSegment &s) { return low(s) == p || high(s) == p; });
    };
    for (std::size_t k = 0; k < ofA.size(); ++k) {
        const IntPoint candidate =
            k + 1 < ofA.size() && low(ofA[k + 1]) == high(ofA[k]) ? high(ofA[k]) : low(ofA[k]);
        if (isEndOfB(candidate)) {
            return candidate;
        }
    }
    return ofB.empty() ? a.first : low(ofB.back());
}

CrossingGraph crossingGraph(const IntegerRing &ring)
{
    std::vector<IntegerSegment> edges;
    edges.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        edges.push_back(ringEdge(ring, static_cast<std::uint32_t>(i)));
    }
    while (splitFirstMeetingPair(edges)) {
    }
    CrossingGraph graph;
    for (const auto &[start, end] : edges) {
        if (start == end) {
            continue;
        }
        const Vertex to = vertexOf(graph, end);
        const Vertex from = vertexOf(graph, start);
        boost::add_edge(from, to, graph);
    }
    return graph;
}

IntegerRing simplifyPositiveRing(const IntegerRing &ring)
{
    const IntegerRing clean = cleaned(ring);
    if (isSimpleRing(clean)) {
        return clean;
    }
    CrossingGraph graph = crossingGraph(clean);
    std::optional<IntegerRing> best;
    std::int64_t bestArea = 0;
    for (IntegerRing &cycle : cycles(graph)) {
        if (cycle.size() <= 2) {
            continue;
        }
        const std::int64_t area = doubledArea(cycle);
        if (area > bestArea) {
            bestArea = area;
            best = std::move(cycle);
        }
    }
    return best ? *best : ring;
}

IntegerRing toSimpleRing(const IntegerRing &ring)
{
    if (isSimpleRing(ring)) {
        return ring;
    }
    if (ring.size() > 2 && doubledArea(ring) > 0) {
        return simplifyPositiveRing(ring);
    }
    IntegerRing reversed(ring.rbegin(), ring.rend());
    IntegerRing result = simplifyPositiveRing(reversed);
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace vngeo::d2

#include "intpolygon/ringgraph.hpp"

#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"

#include <cstdint>
#include <optional>

namespace vngeo::d2 {

using namespace Internal;

namespace {

// Preference classes of a turn, best first.
enum class Turn { right, straight, left, back };

Turn classify(const IntVector &incoming, const IntVector &candidate)
{
    const std::int64_t c = cross(incoming, candidate);
    if (c < 0) {
        return Turn::right;
    }
    if (c > 0) {
        return Turn::left;
    }
    return dot(incoming, candidate) >= 0 ? Turn::straight : Turn::back;
}

} // namespace

RingGraphEdge nextRingEdge(const RingGraph &graph, const std::vector<RingGraphEdge> &walk, RingGraphVertex v)
{
    const RingGraphEdge incoming = walk.empty() ? *boost::in_edges(v, graph).first : walk.back();
    const IntPoint &here = graph[v];
    const IntVector d = here - graph[boost::source(incoming, graph)];

    auto [it, end] = boost::out_edges(v, graph);
    RingGraphEdge best = *it;
    IntVector bestDirection = graph[boost::target(best, graph)] - here;
    Turn bestTurn = classify(d, bestDirection);
    for (++it; it != end; ++it) {
        const IntVector c = graph[boost::target(*it, graph)] - here;
        const Turn turn = classify(d, c);
        bool better = turn < bestTurn;
        if (turn == bestTurn && (turn == Turn::right || turn == Turn::left)) {
            // c lies clockwise of the current choice.
            better = cross(c, bestDirection) > 0;
        }
        if (better) {
            best = *it;
            bestDirection = c;
            bestTurn = turn;
        }
    }
    return best;
}

bool extractCycles(RingGraph &graph, std::vector<IntegerRing> &rings)
{
    const std::size_t vertexCount = boost::num_vertices(graph);
    if (vertexCount == 0) {
        return false;
    }
    std::optional<RingGraphVertex> start = walkStartVertex(graph);
    if (!start) {
        return false;
    }
    std::vector<RingGraphEdge> walk;
    walk.reserve(boost::num_edges(graph));
    std::vector<std::uint8_t> visited(vertexCount, 0);
    RingGraphVertex x = *start;
    while (true) {
        if (visited[x] != 0) {
            std::size_t first = 0;
            while (boost::source(walk[first], graph) != x) {
                ++first;
            }
            IntegerRing ring;
            ring.reserve(walk.size() - first);
            for (std::size_t k = first; k < walk.size(); ++k) {
                ring.push_back(graph[boost::source(walk[k], graph)]);
            }
            rings.push_back(removeCollinearPoints(ring));
            for (std::size_t k = first; k < walk.size(); ++k) {
                visited[boost::source(walk[k], graph)] = 0;
                visited[boost::target(walk[k], graph)] = 0;
                boost::remove_edge(walk[k], graph);
            }
            walk.resize(first);
            if (walk.empty()) {
                start = walkStartVertex(graph);
                if (!start) {
                    return false;
                }
                x = *start;
            } else {
                x = boost::target(walk.back(), graph);
            }
            continue;
        }
        if (boost::out_degree(x, graph) == 0) {
            return true;
        }
        const RingGraphEdge e = nextRingEdge(graph, walk, x);
        visited[x] = 1;
        walk.push_back(e);
        x = boost::target(e, graph);
    }
}

void ringsFromEdgeGraph(RingGraph &graph, std::vector<IntegerRing> &rings)
{
    while (extractCycles(graph, rings)) {
        pruneDeadEnds(graph);
    }
}

} // namespace vngeo::d2

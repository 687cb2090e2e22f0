/*
 * Connects the ring graph to the shared cycle walk: it supplies the turn rule for the next edge
 * and a callback that turns each closed cycle into a ring without collinear points, appended to
 * the caller's list.
 */
#include "intpolygon/ringgraph.hpp"

#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"

namespace vngeo::d2 {

using namespace Internal;

namespace {

// Appends the ring of the cycle that starts at walk[first], without collinear points.
auto collectInto(const RingGraph &graph, std::vector<IntegerRing> &rings)
{
    // The callback holds the graph and the list by reference, so both must outlive it. It takes
    // the start vertex of each step, so the closing vertex is not repeated.
    return [&graph, &rings](const std::vector<WalkStep<RingGraph>> &walk, std::size_t first) {
        IntegerRing ring;
        ring.reserve(walk.size() - first);
        for (std::size_t k = first; k < walk.size(); ++k) {
            ring.push_back(graph[walk[k].from]);
        }
        rings.push_back(removeCollinearPoints(ring));
    };
}

} // namespace

RingGraphEdge nextRingEdge(const RingGraph &graph, const std::vector<RingGraphEdge> &walk, RingGraphVertex v)
{
    const RingGraphEdge incoming = walk.empty() ? *boost::in_edges(v, graph).first : walk.back();
    return sharpestRightTurn(graph, v, graph[v] - graph[boost::source(incoming, graph)]);
}

bool extractCycles(RingGraph &graph, std::vector<IntegerRing> &rings)
{
    return walkCycles(graph, collectInto(graph, rings));
}

void ringsFromEdgeGraph(RingGraph &graph, std::vector<IntegerRing> &rings)
{
    takeApartIntoCycles(graph, collectInto(graph, rings));
}

} // namespace vngeo::d2

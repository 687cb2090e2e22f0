/*
 * Partitions the vertices of a face graph into regions and links them by arcs that lead from a
 * region with a hole to the region inside it. Regions are the connected components under one
 * setting of the inner loop filter; the edges kept by the other setting supply the arcs. Regions
 * on a common cycle are merged, because the level assignment that follows needs an acyclic graph.
 * A level is then one more than the highest level among a region's sources, starting from 1.
 */
#include "regiongraph.hpp"

#include "faceviews.hpp"

#include "vngeo3d/d3/brep.hpp"

#include "vnstd/vngraphviews.hpp"

#include <algorithm>
#include <deque>
#include <vector>

namespace vncad::detail {

using vngeo::d3::Brep;
using vngeo::d3::graph::FaceGraph;
using vngraph::Vertex;
using Members = vnstd::vector<Vertex>;

namespace {

bool touchesOuterLoop(const vnstd::vector<vngeo::d3::EdgeUseDescriptor> &side, const Brep &brep)
{
    return std::any_of(side.begin(), side.end(), [&](auto use) { return !isOnInnerLoop(use, brep); });
}

Vertex vertexOfEdgeUse(const FaceGraph &graph, const Brep &brep, vngeo::d3::EdgeUseDescriptor use)
{
    return graph.faceUseToVertex().at(brep.faceUse(use));
}

// The region starts without a level. Its member list sits behind a shared pointer, so copies of
// the vertex refer to the same list.
Vertex addRegion(RegionGraph &regions, Members members)
{
    return boost::add_vertex(RegionVertex{unassignedRegionLevel, std::make_shared<Members>(std::move(members))}, regions);
}

// One region per strong component, members merged; arcs between different components
// kept once each, in the order of the arcs they come from.
RegionGraph condensed(const RegionGraph &working)
{
    RegionGraph result;
    std::vector<Vertex> newRegion(boost::num_vertices(working), 0);
    for (const auto &component : vngraph::strongComponentViews(working)) {
        Members members;
        for (const Vertex r : component->vertices()) {
            members.insert(members.end(), working[r].second->begin(), working[r].second->end());
        }
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        const Vertex created = addRegion(result, std::move(members));
        for (const Vertex r : component->vertices()) {
            newRegion[r] = created;
        }
    }
    for (const auto &arc : boost::make_iterator_range(boost::edges(working))) {
        const Vertex a = newRegion[boost::source(arc, working)];
        const Vertex b = newRegion[boost::target(arc, working)];
        // Arcs inside a component would become loops on the merged region; without them the result
        // is acyclic.
        if (a != b) {
            vngraph::addUniqueEdge(result, a, b);
        }
    }
    return result;
}

} // namespace

RegionGraph createRegionGraph(const FaceGraph &graph, const Brep &brep)
{
    RegionGraph working;
    std::vector<Vertex> regionOf(graph.vertexCount(), 0);
    // Throws std::bad_weak_ptr unless the B-rep is owned by a shared pointer.
    const auto handle = brep.shared_from_this();

    const auto joined = filterFaceGraph(graph, InnerLoopEdgeFilter{true, &graph, handle}, {});
    for (const auto &component : vngraph::connectedComponentViews(*joined)) {
        Members members = component->vertexList();
        // Passed as a copy, since the loop below still reads `members`.
        const Vertex region = addRegion(working, members);
        for (const Vertex v : members) {
            regionOf[v] = region;
        }
    }

    const auto holes = filterFaceGraph(graph, InnerLoopEdgeFilter{false, &graph, handle}, {});
    for (const auto &edge : holes->edges()) {
        const auto &block = graph[edge];
        const bool outer1 = touchesOuterLoop(block.boundaryEUsFrom, brep);
        const bool outer2 = touchesOuterLoop(block.boundaryEUsTo, brep);
        // With both sides on an outer loop, or neither, nothing tells which face has the hole, so
        // the edge gives no arc.
        if (outer1 == outer2) {
            continue;
        }
        // The side on an outer loop is the face inside the hole. The other side has an
        // edge use: a side without any does not touch an outer loop, and two empty sides
        // are skipped above.
        const auto &inner = outer1 ? block.boundaryEUsFrom : block.boundaryEUsTo;
        const auto &withHole = outer1 ? block.boundaryEUsTo : block.boundaryEUsFrom;
        if (withHole.empty()) {
            continue;
        }
        const Vertex h = vertexOfEdgeUse(graph, brep, withHole.front());
        const Vertex i = vertexOfEdgeUse(graph, brep, inner.front());
        // Several edges around one hole lead to the same pair of regions, which is linked only
        // once.
        vngraph::addUniqueEdge(working, regionOf.at(h), regionOf.at(i));
    }

    // Arcs A to B and B to A, for example, form a cycle, and the two regions become one holding
    // the members of both.
    if (vngraph::isAcyclic(working)) {
        return working;
    }
    return condensed(working);
}

// Requires an acyclic graph: on a cycle reached from a root, each new level would queue the next
// vertex again without end. With arcs A to B, B to C and A to C, A gets 1, B gets 2 and C gets 3,
// the longest chain deciding.
void assignRegionLevels(RegionGraph &regions)
{
    std::deque<Vertex> queue;
    for (const Vertex v : boost::make_iterator_range(boost::vertices(regions))) {
        if (boost::in_degree(v, regions) == 0) {
            queue.push_back(v);
        }
    }
    while (!queue.empty()) {
        const Vertex v = queue.front();
        queue.pop_front();
        std::uint64_t level = 1;
        if (boost::in_degree(v, regions) != 0) {
            std::uint64_t highest = 0;
            for (const auto &arc : boost::make_iterator_range(boost::in_edges(v, regions))) {
                highest = std::max(highest, regions[boost::source(arc, regions)].first);
            }
            // While the highest source level is still the unassigned marker, the vertex goes to
            // the back of the queue to wait for its sources.
            if (highest == unassignedRegionLevel) {
                queue.push_back(v);
                continue;
            }
            level = highest + 1;
        }
        regions[v].first = level;
        // Targets are queued even if they already have a level, so a level computed too early is
        // replaced once a later source is settled.
        for (const auto &arc : boost::make_iterator_range(boost::out_edges(v, regions))) {
            queue.push_back(boost::target(arc, regions));
        }
    }
}

RegionGraph createLevelledRegionGraph(const FaceGraph &graph, const Brep &brep)
{
    RegionGraph regions = createRegionGraph(graph, brep);
    assignRegionLevels(regions);
    return regions;
}

} // namespace vncad::detail

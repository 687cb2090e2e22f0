#pragma once

// The regions of one surface graph and how they nest. A region is a set of face-graph
// vertices whose faces join along their outer loops; an arc runs from a region to a
// region that lies in one of its holes (a face of the inner region borders, along its
// outer loop, an inner loop of a face of the outer one). The level of a region is its
// nesting depth: 1 for a region in no hole, then 1 + the longest chain of arcs that
// reaches it.
//
// A pure function of the face graph and its B-rep; any thread may build one.

#include "vncad/sheet.hpp"

#include "vnstd/vngraph.hpp"
#include "vnstd/vnstdvector.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <cstdint>
#include <memory>
#include <utility>

namespace vncad::detail {

// The level of a region that has none yet.
inline constexpr std::uint64_t unassignedRegionLevel = ~std::uint64_t{0};

// {level, members}: the members are face-graph vertices, ascending, each once; copies of
// the graph share the member lists.
using RegionVertex = std::pair<std::uint64_t, std::shared_ptr<vnstd::vector<vngraph::Vertex>>>;
// No parallel arcs, no self loops and no cycles once built.
using RegionGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS, RegionVertex,
                                          vngraph::detail::Empty, vngraph::detail::Empty, boost::listS>;

// Regions numbered by their smallest face-graph vertex (or, when holes nest into each
// other, in the order of their strong components), every level unassigned. The B-rep must
// be owned by a shared pointer (std::bad_weak_ptr otherwise); std::out_of_range for a
// bordering face use without a vertex in the graph.
[[nodiscard]] RegionGraph createRegionGraph(const vngeo::d3::graph::FaceGraph &graph, const vngeo::d3::Brep &brep);
// Assigns the levels of an acyclic region graph.
void assignRegionLevels(RegionGraph &regions);
[[nodiscard]] RegionGraph createLevelledRegionGraph(const vngeo::d3::graph::FaceGraph &graph, const vngeo::d3::Brep &brep);

} // namespace vncad::detail

#pragma once

// The connected components of a bend graph as filtered views of it, and the deduction
// bend graph of a bend graph. Views refer to the graph they were made from: it must
// outlive them.

#include "vncad/bendgraph.hpp"

#include <boost/graph/filtered_graph.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace zorv::cam {

// Lets an element pass when it is listed (include) or when it is not (exclude). The
// list is sorted ascending.
template <typename T>
struct MembershipFilter
{
    bool include = false;
    std::vector<T> members;

    bool operator()(const T &element) const
    {
        return std::binary_search(members.begin(), members.end(), element) == include;
    }
};

// Edges are listed by the address of their bend record, which identifies an edge of the
// graph for as long as the edge lives.
struct EdgeMembershipFilter
{
    bool include = false;
    std::vector<const void *> members;

    bool operator()(const vncad::bendgraph::Edge &edge) const
    {
        return std::binary_search(members.begin(), members.end(), static_cast<const void *>(edge.get_property())) ==
               include;
    }
};

// The vertices of one component and every edge between them.
using ComponentView = boost::filtered_graph<const vncad::bendgraph::BendGraph, EdgeMembershipFilter,
                                            MembershipFilter<vncad::bendgraph::Vertex>>;

// One view per connected component, in the order in which a depth-first search in vertex
// order first reaches them; each view's vertex list ascending.
[[nodiscard]] std::vector<std::unique_ptr<ComponentView>> componentViews(const vncad::bendgraph::BendGraph &graph);

} // namespace zorv::cam

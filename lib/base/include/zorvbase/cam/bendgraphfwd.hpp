#pragma once

// The names of the bend graph and the deduction bend graph without their definitions
// (bendgraph.hpp brings in Boost.Graph), for headers that only hold handles to them. The
// alias repeats the one of bendgraph.hpp, which a redeclaration must match.

namespace boost {
struct vecS;
struct listS;
struct undirectedS;
template <class OutEdgeListS, class VertexListS, class DirectedS, class VertexProperty, class EdgeProperty,
          class GraphProperty, class EdgeListS>
class adjacency_list;
} // namespace boost

namespace vncad::bendgraph {
struct VertexData;
struct Bend;
struct BendGraphData;
using BendGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, VertexData, Bend, BendGraphData,
                                       boost::listS>;
class DeductionBendGraph;
} // namespace vncad::bendgraph

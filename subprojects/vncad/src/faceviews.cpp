/*
 * Narrows a face graph through filters on its edges and vertices, leaving the graph itself as it
 * is. One filter picks edges by whether they run along inner loops of faces. The cyclic core comes
 * from trimming loose ends, cutting the edges that lie on no cycle, then trimming again. Each step
 * tightens the filters of the same view, so a later step sees just what the earlier ones left.
 */
#include "faceviews.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <functional>

namespace vncad::detail {

using vngeo::d3::Brep;
using vngraph::Edge;
using vngraph::IncludeOrExcludeFilter;
using vngraph::Vertex;

bool isOnInnerLoop(vngeo::d3::EdgeUseDescriptor use, const Brep &brep)
{
    const auto outer = brep.loopUseEdgeUses(brep.outerLoopUse(brep.faceUse(use)));
    return std::find(outer.begin(), outer.end(), use) == outer.end();
}

// Reads through graph and brep without a test, so both must be set. One side lying wholly on inner
// loops is enough, and a side with no edge uses counts as such, since all_of holds for an empty
// list.
bool InnerLoopEdgeFilter::operator()(const Edge &edge) const
{
    const auto &block = (*graph)[edge];
    const auto allInner = [&](const auto &uses) {
        return std::all_of(uses.begin(), uses.end(), [&](auto use) { return isOnInnerLoop(use, *brep); });
    };
    const bool keep = allInner(block.boundaryEUsFrom) || allInner(block.boundaryEUsTo);
    return keep != inverted;
}

std::unique_ptr<FilteredFaceGraphView> filterFaceGraph(const vngeo::d3::graph::FaceGraph &graph, InnerLoopEdgeFilter edges,
                                                       IncludeOrExcludeFilter<Vertex> vertices)
{
    return std::make_unique<FilteredFaceGraphView>(graph.adjacencyList(), std::move(edges),
                                                   vngraph::detail::CastWrapper<Vertex>(std::move(vertices)));
}

// Repeats because dropping a vertex lowers its neighbours' degrees: in a tail x-y hanging off a
// triangle, y goes in the first pass and x in the second.
FaceGraphView pruneToTwoCore(FaceGraphView view)
{
    for (;;) {
        std::vector<Vertex> low;
        for (const Vertex v : view.vertices()) {
            if (view.degree(v) < 2) {
                low.push_back(v);
            }
        }
        if (low.empty()) {
            return view;
        }
        view.edgePredicate().filter().intersectWith({});
        view.vertexPredicate().filter().intersectWith({false, std::move(low)});
    }
}

namespace {

// The edges of the view whose removal (with every edge parallel to them) separates
// their ends: one depth-first search that treats parallel edges as one edge.
std::vector<Edge> bridgesOf(const FaceGraphView &view, std::size_t slots)
{
    // Zero marks an unvisited vertex, so numbering starts at 1. Vertices index these arrays
    // directly, so slots must exceed the largest one in the view.
    std::vector<std::size_t> order(slots, 0);
    std::vector<std::size_t> low(slots, 0);
    std::size_t counter = 0;
    std::vector<Edge> bridges;
    struct Frame
    {
        Vertex v;
        Vertex parent;
        std::vector<Edge> out;
        std::size_t next = 0;
    };
    for (const Vertex root : view.vertices()) {
        if (order[root] != 0) {
            continue;
        }
        std::vector<Frame> stack;
        const auto enter = [&](Vertex v, Vertex parent) {
            order[v] = low[v] = ++counter;
            Frame f{v, parent, {}, 0};
            for (const Edge &e : view.outEdges(v)) {
                f.out.push_back(e);
            }
            stack.push_back(std::move(f));
        };
        enter(root, root);
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.next < f.out.size()) {
                const Edge e = f.out[f.next++];
                const Vertex w = e.m_target;
                if (w == f.parent || w == f.v) {
                    continue;
                }
                // enter may reallocate the stack and leave f dangling, so f must not be used after
                // it.
                if (order[w] == 0) {
                    enter(w, f.v);
                } else {
                    low[f.v] = std::min(low[f.v], order[w]);
                }
                continue;
            }
            const Vertex v = f.v;
            const Vertex parent = f.parent;
            stack.pop_back();
            if (!stack.empty()) {
                low[parent] = std::min(low[parent], low[v]);
                // Nothing below v reaches parent or higher. In a path numbered 1, 2, low 2 exceeds
                // order 1: a bridge. In a triangle low falls to 1: none.
                if (low[v] > order[parent]) {
                    for (const Edge &e : stack.back().out) {
                        if (e.m_target == v) {
                            bridges.push_back(e);
                        }
                    }
                }
            }
        }
    }
    return bridges;
}

} // namespace

FaceGraphView cyclicCore(const vngeo::d3::graph::FaceGraph &graph)
{
    FaceGraphView core = pruneToTwoCore(FaceGraphView(graph.adjacencyList()));
    // Two triangles joined by a path survive the first pruning, as every vertex has degree two or
    // more; cutting bridges strands the path's inner vertices for the last pruning.
    std::vector<Edge> bridges = bridgesOf(core, graph.vertexCount());
    std::sort(bridges.begin(), bridges.end(), vngraph::detail::DescriptorLess{});
    core.edgePredicate().filter().intersectWith({false, std::move(bridges)});
    core.vertexPredicate().filter().intersectWith({});
    return pruneToTwoCore(std::move(core));
}

} // namespace vncad::detail

#include "measure/measurementfacegraph.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/facegraph.hpp"

#include <algorithm>
#include <iterator>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::EdgeDescriptor;
using vngeo::d3::FaceUseDescriptor;
using vngeo::d3::graph::EdgeBlock;

namespace {

template <typename List>
UseList plain(const List &uses)
{
    UseList out;
    out.reserve(uses.size());
    for (const auto u : uses) {
        out.push_back(u.value());
    }
    return out;
}

// The uses adjacent to each face use of the list, concatenated (repeats stay).
UseList adjacentUses(const Brep &brep, const UseList &faceUses)
{
    UseList out;
    for (const std::uint32_t f : faceUses) {
        const auto adjacent = brep.adjacentFaceUses(FaceUseDescriptor(f));
        for (const FaceUseDescriptor a : adjacent) {
            out.push_back(a.value());
        }
    }
    return out;
}

// The entries of both lists, an entry m times in one and n times in the other min(m, n)
// times, ascending.
UseList commonUses(UseList a, UseList b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    UseList common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return common;
}

// What joins one side of a bend to the other side: the faces around its bend zone, or
// for a sharp bend (no bend faces) one use of every edge at the end points of its
// boundary edges, first-found order.
UseList joiningUses(const Brep &brep, const EdgeBlock &block)
{
    if (!block.upwardFaces.empty()) {
        return adjacentUses(brep, plain(block.upwardFaces));
    }
    std::vector<vngeo::d3::VertexDescriptor> points;
    for (const auto *boundary : {&block.boundaryEUsFrom, &block.boundaryEUsTo}) {
        for (const auto use : *boundary) {
            const auto [from, to] = brep.edgeVertices(brep.edge(use));
            points.push_back(from);
            if (to != vngeo::d3::noDescriptor) {
                points.push_back(to);
            }
        }
    }
    UseList out;
    for (const auto p : points) {
        if (p == vngeo::d3::noDescriptor) {
            continue;
        }
        for (const EdgeDescriptor k : brep.vertexEdges(p)) {
            const auto &uses = brep.edgeUses(k);
            if (uses.empty()) {
                continue;
            }
            // The even use of the edge's first pair: the same number from either side.
            const std::uint32_t first = uses.front().value() & ~1u;
            if (std::find(out.begin(), out.end(), first) == out.end()) {
                out.push_back(first);
            }
        }
    }
    return out;
}

} // namespace

MeasurementFaceGraph::MeasurementFaceGraph(const Sheet &sheet)
    : brep(sheet.brep)
{
    const auto &upper = sheet.surfaceGraph;
    const auto &lower = sheet.lowerSurfaceGraph;
    if (!brep) {
        return;
    }
    // Surface of the first graph -> its flange; none for a surface that got no flange.
    std::vector<std::optional<vngraph::Vertex>> flangeOf(upper.vertexCount());
    for (const vngraph::Vertex s : upper.vertices()) {
        UseList first = plain(upper[s].upwardFaces);
        if (first.empty()) {
            flangeOf[s] = addFlange({}, {}, {});
            continue;
        }
        UseList second;
        if (const auto opposite = sheet.oppositeVertex(s); opposite && *opposite < lower.vertexCount()) {
            second = plain(lower[*opposite].upwardFaces);
        }
        UseList border = commonUses(adjacentUses(*brep, first), adjacentUses(*brep, second));
        flangeOf[s] = addFlange(std::move(first), std::move(second), std::move(border));
    }
    for (const vngraph::Edge &e : upper.edges()) {
        const auto u = flangeOf[upper.source(e)];
        const auto v = flangeOf[upper.target(e)];
        // A surface without a flange of its own takes no bends.
        if (!u || !v) {
            continue;
        }
        const auto opposite = sheet.oppositeBend(e);
        if (!opposite) {
            continue;
        }
        const EdgeBlock *second = nullptr;
        if (opposite->get_property() != nullptr) {
            second = &lower[*opposite];
        } else if (const auto found = lower.findEdge(opposite->m_source, opposite->m_target)) {
            second = &lower[*found];
        }
        if (second == nullptr) {
            continue;
        }
        const EdgeBlock &first = upper[e];
        UseList border = commonUses(joiningUses(*brep, first), joiningUses(*brep, *second));
        addBend(*u, *v, first, *second, std::move(border));
    }
}

std::optional<vngraph::Vertex> MeasurementFaceGraph::addFlange(UseList first, UseList second, UseList border)
{
    if ((!first.empty() && faceVertices.contains(first.front())) ||
        (!first.empty() && !second.empty() && faceVertices.contains(second.front()))) {
        return std::nullopt;
    }
    const vngraph::Vertex n = graph.vertexCount();
    for (const UseList *list : {&first, &second, &border}) {
        for (const std::uint32_t use : *list) {
            faceVertices[use] = n;
        }
    }
    graph.addVertex(MeasurementFlange{std::move(first), std::move(second), std::move(border)});
    return n;
}

MeasurementEdge MeasurementFaceGraph::addBend(vngraph::Vertex u, vngraph::Vertex v, const EdgeBlock &first,
                                              const EdgeBlock &second, UseList border)
{
    auto &list = graph.adjacencyList();
    for (const vngraph::Edge &e : graph.outEdges(u)) {
        if (boost::target(e, list) == v) {
            return {u, v, &list[e]};
        }
    }
    const vngraph::Edge e = graph.addEdge(
        u, v,
        MeasurementBend{plain(first.upwardFaces), plain(second.upwardFaces), std::move(border),
                        plain(first.boundaryEUsFrom), plain(first.boundaryEUsTo), plain(second.boundaryEUsFrom),
                        plain(second.boundaryEUsTo)});
    const MeasurementBend &bend = list[e];
    const MeasurementEdge added{u, v, &bend};
    for (const UseList *uses : {&bend.firstBendFaces, &bend.secondBendFaces, &bend.borderFaces}) {
        for (const std::uint32_t use : *uses) {
            faceEdges[use] = added;
        }
    }
    return added;
}

} // namespace vncad

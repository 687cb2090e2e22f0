#include "protrusionsearch.hpp"

#include "bend.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace vncad::detail {

using vngeo::d3::Brep;
using vngeo::d3::EdgeUseDescriptor;
using vngeo::d3::graph::FaceGraph;
using vngraph::Vertex;

void throwMissingRelation()
{
    throw std::out_of_range("Unable to find key in unordered_map.");
}

FaceUses adjacentFaceUsesOfProperty(const Sheet &sheet, const SheetSurfaceProperty &property)
{
    FaceUses result;
    for (const FaceUseDescriptor use : property.faceUses) {
        const auto adjacent = sheet.brep->adjacentFaceUses(use);
        result.insert(result.end(), adjacent.begin(), adjacent.end());
    }
    return result;
}

namespace {

// The face uses across the sheet from the node: those of the opposite of its first face
// use's side. A node without face uses, a missing or empty entry and an expired opposite
// all count as a missing key.
FaceUses oppositeSide(const SurfaceRelations &relations, const FaceGraph &graph, Vertex node)
{
    const auto &uses = graph[node].upwardFaces;
    if (uses.empty()) {
        throwMissingRelation();
    }
    const auto found = relations.find(uses.front());
    if (found == relations.end() || !found->second) {
        throwMissingRelation();
    }
    const auto opposite = found->second->opposite.lock();
    if (!opposite) {
        throwMissingRelation();
    }
    return opposite->faceUses;
}

void appendLoop(const Brep &brep, vngeo::d3::LoopUseDescriptor loop, std::deque<EdgeUseDescriptor> &queue)
{
    const auto uses = brep.loopUseEdgeUses(loop);
    queue.insert(queue.end(), uses.begin(), uses.end());
}

} // namespace

void growProtrusion(const ProtrusionSearch &search, FaceGraph &candidate, std::deque<EdgeUseDescriptor> &edgeUses,
                    Vertex scanned)
{
    const Brep &brep = search.brep;
    const FaceUses across = oppositeSide(search.relations, search.surfaceGraph, scanned);
    static const FaceUses noShell;
    const FaceUses &shellUses = brep.regionShells(0).empty() ? noShell : brep.shellFaceUses(brep.regionShells(0).front());

    while (!edgeUses.empty()) {
        const EdgeUseDescriptor crossed = edgeUses.front();
        edgeUses.pop_front();
        const Vertex from = candidate.findNode(brep.faceUse(crossed)).value();
        const EdgeUseDescriptor partner = brep.partnerEdgeUse(crossed);
        const FaceUseDescriptor next = brep.faceUse(partner);
        if (!std::binary_search(shellUses.begin(), shellUses.end(), next)
            || std::find(across.begin(), across.end(), next) != across.end()) {
            continue;
        }
        if (const auto known = candidate.findNode(next)) {
            candidate.addEdge(from, *known, {}, crossed, partner);
            continue;
        }
        if (std::binary_search(search.sheetFaceUses.begin(), search.sheetFaceUses.end(), next)
            || search.surfaceGraph.findNode(next) == scanned) {
            continue;
        }
        const Vertex added = candidate.addNode({{next}});
        candidate.addEdge(from, added, {}, crossed, partner);
        appendLoop(brep, brep.outerLoopUse(next), edgeUses);
        for (const auto loop : brep.innerLoopUses(next)) {
            appendLoop(brep, loop, edgeUses);
        }
    }
}

bool isOppositeProtrusion(const Protrusion &upper, std::optional<Vertex> partner, const Sheet &sheet, const Protrusion &lower)
{
    if (!partner || lower.vertex != *partner) {
        return false;
    }
    const FaceUses a = upper.faces();
    const FaceUses b = lower.faces();
    FaceUses common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    if (!common.empty()) {
        return false;
    }
    const auto &distances = sheet.faceDistances;
    const double reach = 0.5 * distances.tolerance();
    const FaceGraph &x = upper.protrusionGraph;
    const FaceGraph &y = lower.protrusionGraph;
    for (const Vertex i : x.vertices()) {
        if (x[i].upwardFaces.empty()) {
            return false;
        }
        const FaceUseDescriptor first = x[i].upwardFaces.front();
        const bool matched = std::any_of(y.vertices().begin(), y.vertices().end(), [&](Vertex j) {
            return !y[j].upwardFaces.empty()
                && std::abs(distances.distance(y[j].upwardFaces.front(), first) - sheet.thickness) < reach;
        });
        if (!matched) {
            return false;
        }
    }
    return true;
}

vngeo::Vector<double, 3> faceUseNormal(const Brep &brep, FaceUseDescriptor use)
{
    return orientedFaceNormal(brep, use, 0.5, 0.5);
}

} // namespace vncad::detail

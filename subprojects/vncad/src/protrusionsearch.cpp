/*
 * Grows the face graph of a protrusion outwards from queued edge uses, and matches protrusions of
 * the upper sheet surface with those of the lower one. For the matching, the lower protrusions are
 * indexed once by the vertex they hang on; each upper protrusion then claims at most one of them,
 * and a claimed one is not given out again. Bounding boxes of the face meshes are cached and
 * tested first, because they can rule out a pair of faces without a distance measurement.
 */
#include "protrusionsearch.hpp"

#include "vncad/bend.hpp"

#include "vngeo3d/d3/polybrep.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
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
    // The opposite side is held weakly; the lock keeps it alive until its face uses have been
    // copied into the result.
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
    // Looked up before the loop, so a missing relation throws while the candidate and the queue
    // are still untouched, and it does so even for an empty queue.
    const FaceUses across = oppositeSide(search.relations, search.surfaceGraph, scanned);
    // Stands in when region 0 has no shell: no face use is then found in it, and the queue drains
    // without adding a node. The binary search below relies on the shell's face uses being in
    // ascending order.
    static const FaceUses noShell;
    const FaceUses &shellUses = brep.regionShells(0).empty() ? noShell : brep.shellFaceUses(brep.regionShells(0).front());

    while (!edgeUses.empty()) {
        const EdgeUseDescriptor crossed = edgeUses.front();
        edgeUses.pop_front();
        // Holds for the caller's edges by precondition, and for the edges queued below because
        // their face use has just become a node.
        const Vertex from = candidate.findNode(brep.faceUse(crossed)).value();
        const EdgeUseDescriptor partner = brep.partnerEdgeUse(crossed);
        const FaceUseDescriptor next = brep.faceUse(partner);
        if (!std::binary_search(shellUses.begin(), shellUses.end(), next)
            || std::find(across.begin(), across.end(), next) != across.end()) {
            continue;
        }
        // This test has to come before the one for sheet faces: the seed is a face use of the
        // scanned node, and an edge leading back to it must be recorded, not dropped as a border
        // of the sheet.
        if (const auto known = candidate.findNode(next)) {
            candidate.addEdge(from, *known, {}, crossed, partner);
            continue;
        }
        if (std::binary_search(search.sheetFaceUses.begin(), search.sheetFaceUses.end(), next)
            || search.surfaceGraph.findNode(next) == scanned) {
            continue;
        }
        // A face use queues its loops only here, when it becomes a node, which bounds the queue
        // and ends the loop. The partner edge use is queued with them, so the same pair of nodes
        // is met again later from the other side and takes the branch for known nodes.
        const Vertex added = candidate.addNode({{next}});
        candidate.addEdge(from, added, {}, crossed, partner);
        appendLoop(brep, brep.outerLoopUse(next), edgeUses);
        for (const auto loop : brep.innerLoopUses(next)) {
            appendLoop(brep, loop, edgeUses);
        }
    }
}

namespace {

// The results follow vertex order and are not sorted. Nodes without face uses are left out, so
// positions need not match vertex numbers.
FaceUses firstNodeFaceUses(const FaceGraph &graph)
{
    FaceUses firsts;
    for (const Vertex v : graph.vertices()) {
        if (!graph[v].upwardFaces.empty()) {
            firsts.push_back(graph[v].upwardFaces.front());
        }
    }
    return firsts;
}

// Walks both lists in step, which needs both in ascending order. With {2, 5, 9} and {3, 5}, it
// skips 2, then 3, and stops at the common 5.
bool shareFaceUse(const FaceUses &a, const FaceUses &b)
{
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            return true;
        }
    }
    return false;
}

// Combines the gaps along the three axes, each zero where the boxes overlap, so the result is a
// lower bound for the distance between points of the two boxes. Gaps of 3, 0 and 4 give 5.
double boxGap(const vngeo::Box<double, 3> &a, const vngeo::Box<double, 3> &b)
{
    double gap2 = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double gap = std::max({0.0, a.lower[i] - b.upper[i], b.lower[i] - a.upper[i]});
        gap2 += gap * gap;
    }
    return std::sqrt(gap2);
}

} // namespace

// The position k in `lower` is the common index of `lowerFaces`, `lowerNodeFaces` and `paired`,
// and it is also what `pair` returns.
OppositeProtrusions::OppositeProtrusions(const Sheet &sheet, const std::vector<Protrusion> &lower)
    : sheet(sheet)
    , paired(lower.size(), 0)
{
    for (std::size_t k = 0; k < lower.size(); ++k) {
        lowerFaces.push_back(lower[k].faces());
        lowerNodeFaces.push_back(firstNodeFaceUses(lower[k].protrusionGraph));
        OnVertex &on = onVertex[lower[k].vertex];
        on.protrusions.push_back(k);
        on.nodeFaces.insert(on.nodeFaces.end(), lowerNodeFaces.back().begin(), lowerNodeFaces.back().end());
    }
    // Protrusions on one vertex may list the same face use. The sorted order matters beyond
    // removing repeats: `pair` copies a subset in this order and searches it by bisection.
    for (auto &[vertex, on] : onVertex) {
        std::sort(on.nodeFaces.begin(), on.nodeFaces.end());
        on.nodeFaces.erase(std::unique(on.nodeFaces.begin(), on.nodeFaces.end()), on.nodeFaces.end());
    }
}

// Entries are kept per face, so both uses of a face share one box, computed on first demand. A
// null result means that no box is known, which callers must not read as a face that is far away.
const vngeo::Box<double, 3> *OppositeProtrusions::meshBox(FaceUseDescriptor use)
{
    const auto &brep = sheet.faceDistances.brep();
    if (!brep) {
        return nullptr;
    }
    const std::size_t face = Brep::face(use).value();
    if (face >= boxes.size()) {
        boxes.resize(face + 1);
    }
    if (!boxes[face]) {
        const auto &mesh = brep->polyBrep();
        boxes[face] = face < mesh.faceDescriptorToPolyTriangleDescriptors.size()
            ? mesh.faceBoundingBox(vngeo::d3::FaceDescriptor(static_cast<unsigned>(face)), {})
            : vngeo::Box<double, 3>{};
    }
    return boxes[face]->isEmpty() ? nullptr : &*boxes[face];
}

// A false result rules the pair out, while true only means that measuring is worthwhile; a missing
// box therefore gives true. With thickness 2 and tolerance 0.1, a gap of 2.04 passes and one of
// 2.06 does not.
bool OppositeProtrusions::mayBeAtThickness(FaceUseDescriptor lowerUse, FaceUseDescriptor upperUse)
{
    // Covers the rounding of the measured points, which may lie a hair outside their box.
    constexpr double slack = 1e-6;
    const auto *a = meshBox(lowerUse);
    const auto *b = meshBox(upperUse);
    return !a || !b || boxGap(*a, *b) <= sheet.thickness + 0.5 * sheet.faceDistances.tolerance() + slack;
}

bool OppositeProtrusions::isAtThickness(FaceUseDescriptor lowerUse, FaceUseDescriptor upperUse)
{
    const auto &distances = sheet.faceDistances;
    // The box test comes first to spare the measurement. With thickness 2 and tolerance 0.1, the
    // distance must lie strictly between 1.95 and 2.05.
    return mayBeAtThickness(lowerUse, upperUse)
        && std::abs(distances.distance(lowerUse, upperUse) - sheet.thickness) < 0.5 * distances.tolerance();
}

// Takes the first lower protrusion on `partner` that passes, in the order of `lower`, and marks it
// as taken. Results therefore depend on the order in which upper protrusions are submitted.
std::optional<std::size_t> OppositeProtrusions::pair(const Protrusion &upper, std::optional<Vertex> partner)
{
    const auto candidates = partner ? onVertex.find(*partner) : onVertex.end();
    if (candidates == onVertex.end()) {
        return std::nullopt;
    }
    const FaceGraph &graph = upper.protrusionGraph;
    const auto nodes = graph.vertices();
    if (std::any_of(nodes.begin(), nodes.end(), [&](Vertex i) { return graph[i].upwardFaces.empty(); })) {
        return std::nullopt;
    }
    const FaceUses upperNodeFaces = firstNodeFaceUses(graph);
    // The lower faces at the thickness from the upper node of the smallest box; a face of
    // `upper` itself can only belong to a lower protrusion that shares it.
    const FaceUses upperFaces = upper.faces();
    // Unset means that no filter applies, because no node has a box. That differs from a set that
    // is empty, which ends the search.
    std::optional<FaceUses> nearSmallest;
    // The measure is the box diagonal. A face without a box counts as infinite, so it is chosen
    // only when no other node has a box.
    const auto size = [&](FaceUseDescriptor u) {
        const auto *box = meshBox(u);
        return box ? vngeo::distance(box->lower, box->upper) : std::numeric_limits<double>::infinity();
    };
    const auto smallest = std::min_element(upperNodeFaces.begin(), upperNodeFaces.end(),
                                           [&](FaceUseDescriptor a, FaceUseDescriptor b) { return size(a) < size(b); });
    if (smallest != upperNodeFaces.end() && meshBox(*smallest)) {
        const OnVertex &on = candidates->second;
        nearSmallest.emplace();
        std::copy_if(on.nodeFaces.begin(), on.nodeFaces.end(), std::back_inserter(*nearSmallest),
                     [&](FaceUseDescriptor f) {
                         return !std::binary_search(upperFaces.begin(), upperFaces.end(), f) && isAtThickness(f, *smallest);
                     });
        // Every upper node needs a counterpart, so one node without a lower face at the thickness
        // rules out all candidates at once.
        if (nearSmallest->empty()) {
            return std::nullopt;
        }
    }
    const auto isNear = [&](FaceUseDescriptor f) {
        return std::binary_search(nearSmallest->begin(), nearSmallest->end(), f);
    };
    for (const std::size_t k : candidates->second.protrusions) {
        if ((nearSmallest && std::none_of(lowerNodeFaces[k].begin(), lowerNodeFaces[k].end(), isNear)) || paired[k] != 0
            || shareFaceUse(upperFaces, lowerFaces[k])) {
            continue;
        }
        // Every upper node needs a lower node at the thickness: first by the boxes alone,
        // then measured.
        const auto everyNodeHas = [&](auto atThickness) {
            return std::all_of(upperNodeFaces.begin(), upperNodeFaces.end(), [&](FaceUseDescriptor i) {
                return std::any_of(lowerNodeFaces[k].begin(), lowerNodeFaces[k].end(),
                                   [&](FaceUseDescriptor j) { return (this->*atThickness)(j, i); });
            });
        };
        // The box pass covers all nodes before the first measurement, so a node with no possible
        // counterpart rejects the candidate cheaply.
        if (everyNodeHas(&OppositeProtrusions::mayBeAtThickness) && everyNodeHas(&OppositeProtrusions::isAtThickness)) {
            paired[k] = 1;
            return k;
        }
    }
    return std::nullopt;
}

vngeo::Vector<double, 3> faceUseNormal(const Brep &brep, FaceUseDescriptor use)
{
    return orientedFaceNormal(brep, use, 0.5, 0.5);
}

} // namespace vncad::detail

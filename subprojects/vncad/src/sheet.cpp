/*
 * Holds two face graphs, one for each side of a folded sheet, with flanges as vertices and bends
 * as edges, and answers questions about them. The opposite lookups carry a vertex or bend of one
 * graph to its partner in the other with the help of the surface relation map, so they give
 * nothing until that map is set. faceSets builds on them to sort the face uses into flanges, bends
 * and sides, and hasConnectedSurfaces, flangeFaceUses and faces build on faceSets. The bend axis
 * queries read the upper graph alone.
 */
#include "vncad/sheet.hpp"

#include "vncad/bend.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vnstd/vngraphviews.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vncad {

using vngeo::d3::Brep;
using vngraph::Vertex;

namespace {

// Copies the map but not the properties its shared pointers lead to, so both sheets still read the
// same ones. That is enough to keep them apart, because pairSurfaceProperties puts new pointers
// into the map and leaves the old properties as they are.
std::shared_ptr<SurfaceRelations> copiedMap(const std::shared_ptr<SurfaceRelations> &map)
{
    return map ? std::make_shared<SurfaceRelations>(*map) : nullptr;
}

void sortUnique(FaceUses &uses)
{
    std::sort(uses.begin(), uses.end());
    uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
}

void append(FaceUses &to, const vnstd::vector<FaceUseDescriptor> &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Both lists must be sorted on entry. A use that stands in both is kept twice, so {1, 3} and {3,
// 5} give {1, 3, 3, 5}.
FaceUses merged(const FaceUses &a, const FaceUses &b)
{
    FaceUses result;
    result.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

FaceUses adjacentFaceUsesOfSet(const Brep &brep, const FaceUses &uses)
{
    FaceUses result;
    for (const FaceUseDescriptor u : uses) {
        append(result, brep.adjacentFaceUses(u));
    }
    sortUnique(result);
    return result;
}

FaceUses intersection(const FaceUses &a, const FaceUses &b)
{
    FaceUses result;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

// Every sample normal of the face use is perpendicular to nRef (a planar face: its middle).
bool isPerpendicularFace(const Brep &brep, FaceUseDescriptor use, const Vector3 &nRef)
{
    constexpr double tolerance = 1e-4;
    const auto face = Brep::face(use);
    if (brep.isPlanar(face)) {
        return std::abs(vngeo::dot(brep.faceNormal(face, 0.5, 0.5), nRef)) <= tolerance;
    }
    for (const auto &[u, v] : {std::pair{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}, {0.5, 0.5}}) {
        // Written as a negated <= so that a NaN normal counts as not perpendicular; a plain >
        // would let it through.
        if (!(std::abs(vngeo::dot(detail::orientedFaceNormal(brep, use, u, v), nRef)) <= tolerance)) {
            return false;
        }
    }
    return true;
}

// n is parallel to nRef, or n x nRef is parallel to the axis.
bool fitsPrism(const Vector3 &n, const Vector3 &nRef, const Vector3 &axis)
{
    // With nRef along z and the axis along y, n = (0.71, 0, 0.71) gives the cross product (0,
    // -0.71, 0), which lies along the axis, so n fits. Parallel normals need their own test
    // because their cross product is zero and has no direction to compare.
    return detail::isParallel(n, nRef) || detail::isParallel(vngeo::cross(n, nRef), axis);
}

} // namespace

Sheet::Sheet(std::shared_ptr<const Brep> brep)
    : brep(std::move(brep))
{
}

Sheet::Sheet(const Sheet &other)
    : brep(other.brep)
    , surfaceRelations(copiedMap(other.surfaceRelations))
    , thickness(other.thickness)
    , surfaceGraph(other.surfaceGraph)
    , lowerSurfaceGraph(other.lowerSurfaceGraph)
    , faceDistances(other.faceDistances.detachedCopy())
{
}

// Moved-from face graphs keep their vertices; a moved-from sheet has empty graphs.
Sheet::Sheet(Sheet &&other) noexcept(false)
    : brep(std::move(other.brep))
    , surfaceRelations(std::move(other.surfaceRelations))
    , thickness(other.thickness)
    , surfaceGraph(std::move(other.surfaceGraph))
    , lowerSurfaceGraph(std::move(other.lowerSurfaceGraph))
    , faceDistances(std::move(other.faceDistances))
{
    other.surfaceGraph.clear();
    other.lowerSurfaceGraph.clear();
}

Sheet &Sheet::operator=(const Sheet &other)
{
    if (this == &other) {
        return *this;
    }
    brep = other.brep;
    surfaceRelations = copiedMap(other.surfaceRelations);
    thickness = other.thickness;
    surfaceGraph = other.surfaceGraph;
    lowerSurfaceGraph = other.lowerSurfaceGraph;
    faceDistances = other.faceDistances.detachedCopy();
    return *this;
}

Sheet &Sheet::operator=(Sheet &&other) noexcept(false)
{
    // Without this test the clears at the end would empty a sheet that is moved onto itself.
    if (this == &other) {
        return *this;
    }
    brep = std::move(other.brep);
    surfaceRelations = std::move(other.surfaceRelations);
    thickness = other.thickness;
    surfaceGraph = std::move(other.surfaceGraph);
    lowerSurfaceGraph = std::move(other.lowerSurfaceGraph);
    faceDistances = std::move(other.faceDistances);
    other.surfaceGraph.clear();
    other.lowerSurfaceGraph.clear();
    return *this;
}
Sheet::~Sheet() = default;

bool Sheet::surfaceGraphIsTree() const
{
    return vngraph::isTree(surfaceGraph);
}

bool Sheet::hasConnectedSurfaces() const
{
    if (!brep || surfaceGraph.vertexCount() == 0) {
        return false;
    }
    if (!vngraph::isConnected(surfaceGraph) || !vngraph::isConnected(lowerSurfaceGraph)) {
        return false;
    }
    if (surfaceGraph.vertexCount() != lowerSurfaceGraph.vertexCount()
        || surfaceGraph.edgeCount() != lowerSurfaceGraph.edgeCount()) {
        return false;
    }
    for (const Vertex v : surfaceGraph.vertices()) {
        if (!oppositeVertex(v)) {
            return false;
        }
    }
    // faceSets has removed repeats inside each set, so a repeat in the joined list means that one
    // face use has two roles, for instance flange and side at once. Such a sheet is refused.
    SheetFaceSets sets = faceSets();
    FaceUses all = std::move(sets.upperFlanges);
    all.reserve(all.size() + sets.lowerFlanges.size() + sets.upperBends.size() + sets.lowerBends.size() + sets.sides.size());
    for (FaceUses *more : {&sets.lowerFlanges, &sets.upperBends, &sets.lowerBends, &sets.sides}) {
        all.insert(all.end(), more->begin(), more->end());
    }
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) != all.end()) {
        return false;
    }
    return vngraph::isTree(surfaceGraph) == vngraph::isTree(lowerSurfaceGraph);
}

// Walks the upper graph and reaches the lower one through the opposite lookups, so lower flanges
// or bends that no upper element leads to are missing from the result. Without a brep the sets
// stay empty.
SheetFaceSets Sheet::faceSets() const
{
    SheetFaceSets sets;
    if (!brep) {
        return sets;
    }
    for (const Vertex i : surfaceGraph.vertices()) {
        const auto &upper = surfaceGraph[i].upwardFaces;
        append(sets.upperFlanges, upper);
        // A vertex without opposite adds nothing to the lower sets.
        const auto o = oppositeVertex(i);
        if (!o) {
            continue;
        }
        const auto &lower = lowerSurfaceGraph[*o].upwardFaces;
        append(sets.lowerFlanges, lower);
        if (upper.empty() || lower.empty()) {
            continue;
        }
        const Vector3 nRef = detail::orientedFaceNormal(*brep, upper.front(), 0.5, 0.5);
        // A side face joins the two skins of the sheet, so it borders upper and lower faces alike.
        // The perpendicular test then drops neighbours that lean, such as a face at 45 degrees,
        // whose product with nRef is about 0.71.
        FaceUses sides = intersection(adjacentFaceUsesOfSet(*brep, upper), adjacentFaceUsesOfSet(*brep, lower));
        std::erase_if(sides, [&](FaceUseDescriptor g) { return !isPerpendicularFace(*brep, g, nRef); });
        append(sets.sides, sides);
    }
    for (const vngraph::Edge &e : surfaceGraph.edges()) {
        const auto &upper = surfaceGraph[e].upwardFaces;
        append(sets.upperBends, upper);
        // The strips a sharp bend runs across are its bend faces of no width.
        append(sets.upperBends, detail::stripFacesOfBend(*brep, surfaceGraph[e]));
        const auto b = oppositeBend(e);
        if (!b) {
            continue;
        }
        const auto &lower = lowerSurfaceGraph[*b].upwardFaces;
        append(sets.lowerBends, lower);
        append(sets.lowerBends, detail::stripFacesOfBend(*brep, lowerSurfaceGraph[*b]));
        // There is no perpendicular filter here: the normal turns along a bend, so no single
        // direction could serve as reference.
        if (!upper.empty() && !lower.empty()) {
            append(sets.sides, intersection(adjacentFaceUsesOfSet(*brep, upper), adjacentFaceUsesOfSet(*brep, lower)));
        }
    }
    // A side that borders both a flange and a bend has been added twice by now. Besides removing
    // the repeat, the sort gives the order that merged relies on.
    for (FaceUses *set : {&sets.upperFlanges, &sets.lowerFlanges, &sets.lowerBends, &sets.upperBends, &sets.sides}) {
        sortUnique(*set);
    }
    return sets;
}

FaceUses Sheet::flangeFaceUses() const
{
    const SheetFaceSets sets = faceSets();
    return merged(sets.upperFlanges, sets.lowerFlanges);
}

FaceUses Sheet::faces() const
{
    const SheetFaceSets sets = faceSets();
    FaceUses all = merged(merged(sets.upperFlanges, sets.lowerFlanges), sets.upperBends);
    // Appending breaks the order that merged kept, hence the final sort. A use that stands in two
    // sets is listed twice.
    all.insert(all.end(), sets.lowerBends.begin(), sets.lowerBends.end());
    all.insert(all.end(), sets.sides.begin(), sets.sides.end());
    std::sort(all.begin(), all.end());
    return all;
}

std::optional<Vector3> Sheet::commonBendAxis() const
{
    if (surfaceGraph.edgeCount() == 0) {
        return std::nullopt;
    }
    // A sharp bend keeps no bend face, and a single one is enough to give up. Testing them all
    // first means that no frame is asked of a faceless bend.
    for (const vngraph::Edge &e : surfaceGraph.edges()) {
        if (surfaceGraph[e].upwardFaces.empty()) {
            return std::nullopt;
        }
    }
    std::optional<Vector3> axis;
    for (const vngraph::Edge &e : surfaceGraph.edges()) {
        const Frame f = firstBendSideFrame(e, surfaceGraph, e.m_source, false);
        const Vector3 y{f.unitaryMatrix(0, 1), f.unitaryMatrix(1, 1), f.unitaryMatrix(2, 1)};
        if (!axis) {
            axis = y;
        } else if (!detail::isParallel(*axis, y)) {
            return std::nullopt;
        }
    }
    return axis;
}

bool Sheet::isPrismAlongBendAxis() const
{
    if (surfaceGraph.vertexCount() == 0) {
        return false;
    }
    const auto axis = commonBendAxis();
    if (!axis || surfaceGraph[0].upwardFaces.empty()) {
        return false;
    }
    const Vector3 nRef = detail::orientedFaceNormal(*brep, surfaceGraph[0].upwardFaces.front(), 0.5, 0.5);
    // Flanges without faces, like the ends that addOpenBends adds, have no normal and are passed
    // over, whereas a bend without faces makes the answer false.
    for (const Vertex v : surfaceGraph.vertices()) {
        const auto &faces = surfaceGraph[v].upwardFaces;
        if (v == 0 || faces.empty()) {
            continue;
        }
        if (!fitsPrism(detail::orientedFaceNormal(*brep, faces.front(), 0.5, 0.5), nRef, *axis)) {
            return false;
        }
    }
    for (const vngraph::Edge &e : surfaceGraph.edges()) {
        const auto &faces = surfaceGraph[e].upwardFaces;
        if (faces.empty()) {
            return false;
        }
        for (const FaceUseDescriptor use : faces) {
            // Steps of 0.125 run from 0 to 1 along both middle lines of the face, eighteen samples
            // in all. On a cylinder along the axis the normals are square to the axis and fit,
            // while the tilted normals of a cone do not.
            for (int i = 0; i <= 8; ++i) {
                if (!fitsPrism(detail::orientedFaceNormal(*brep, use, 0.125 * i, 0.5), nRef, *axis)
                    || !fitsPrism(detail::orientedFaceNormal(*brep, use, 0.5, 0.125 * i), nRef, *axis)) {
                    return false;
                }
            }
        }
    }
    return true;
}

std::optional<Vertex> Sheet::oppositeVertex(Vertex upperVertex) const
{
    if (!surfaceRelations) {
        return std::nullopt;
    }
    return detail::oppositeVertex(upperVertex, surfaceGraph, lowerSurfaceGraph, *surfaceRelations, faceDistances, thickness);
}

std::optional<Vertex> Sheet::oppositeVertexFromLower(Vertex lowerVertex) const
{
    if (!surfaceRelations) {
        return std::nullopt;
    }
    return detail::oppositeVertex(lowerVertex, lowerSurfaceGraph, surfaceGraph, *surfaceRelations, faceDistances, thickness);
}

std::optional<BendRef> Sheet::oppositeBend(const BendRef &upperBend) const
{
    if (!surfaceRelations) {
        return std::nullopt;
    }
    return detail::oppositeBend(upperBend, surfaceGraph, lowerSurfaceGraph, *surfaceRelations, faceDistances, thickness);
}

std::optional<BendRef> Sheet::oppositeBendOfEdge(const BendRef &bend) const
{
    auto found = surfaceGraph.findEdge(bend.m_source, bend.m_target);
    if (!found) {
        found = surfaceGraph.findEdge(bend.m_target, bend.m_source);
    }
    return oppositeBend(found ? *found : bend);
}

// The second member tells which way the answer goes: 0 for a lower vertex found from an upper one,
// 1 for the reverse. Both graphs count from 0, so an index such as 2 can be valid in both; it is
// read as an upper vertex first, and as a lower one if that finds no partner.
std::optional<std::pair<Vertex, int>> Sheet::oppositeVertexOf(Vertex vertex) const
{
    if (vertex < surfaceGraph.vertexCount()) {
        if (const auto lower = oppositeVertex(vertex)) {
            return std::pair{*lower, 0};
        }
    }
    if (vertex < lowerSurfaceGraph.vertexCount()) {
        if (const auto upper = oppositeVertexFromLower(vertex)) {
            return std::pair{*upper, 1};
        }
    }
    return std::nullopt;
}

// Gives a flange whose faces carry different relation entries, as can happen once flanges have
// been merged, one common property, and its opposite flange another. The upper graph must be a
// tree and the lower one equal in size; otherwise the map stays as it is.
void Sheet::pairSurfaceProperties()
{
    if (!surfaceRelations || surfaceGraph.vertexCount() == 0 || !vngraph::isTree(surfaceGraph)
        || surfaceGraph.vertexCount() != lowerSurfaceGraph.vertexCount()
        || surfaceGraph.edgeCount() != lowerSurfaceGraph.edgeCount()) {
        return;
    }
    SurfaceRelations &relations = *surfaceRelations;
    for (const Vertex i : surfaceGraph.vertices()) {
        const auto &faces = surfaceGraph[i].upwardFaces;
        if (faces.empty()) {
            continue;
        }
        const auto first = relations.at(faces.front());
        if (std::all_of(faces.begin(), faces.end(), [&](FaceUseDescriptor u) { return relations.at(u) == first; })) {
            continue;
        }
        // The lookup reads the map that this loop rewrites, so it has to come before the entries
        // of this vertex are replaced.
        const auto o = oppositeVertex(i);
        if (!o) {
            continue;
        }
        const auto &lowerFaces = lowerSurfaceGraph[*o].upwardFaces;
        auto p = std::make_shared<SheetSurfaceProperty>(SheetSurfaceProperty{FaceUses(faces.begin(), faces.end()), {}});
        auto q = std::make_shared<SheetSurfaceProperty>(SheetSurfaceProperty{FaceUses(lowerFaces.begin(), lowerFaces.end()), {}});
        // The opposite links are weak and do not keep their target alive; the map entries set
        // below do. If lowerFaces is empty, nothing holds q after this pass and p's link expires.
        p->opposite = q;
        q->opposite = p;
        for (const FaceUseDescriptor u : faces) {
            relations.at(u) = p;
        }
        for (const FaceUseDescriptor u : lowerFaces) {
            relations.at(u) = q;
        }
    }
}

} // namespace vncad

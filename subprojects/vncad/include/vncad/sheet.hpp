#pragma once

// The sheet-metal model of one part: the B-rep, how its face uses form the two sheet
// surfaces (upper `surfaceGraph`, lower `lowerSurfaceGraph`: a vertex per flange, or an
// empty bend vertex; an edge per bend), how each face use relates to its partner on the
// other surface, the thickness and a cache of face distances.
//
// Sheets are shared between pool threads as parts behind std::shared_ptr<const>; the
// distance cache is the only state that still changes and takes its own lock. A copy
// gets a map of its own (the properties themselves are shared) and a distance cache of
// its own under a new mutex; a moved-from sheet may only be destroyed or assigned to.

#include "vngeo3d/d3/facedistance.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vngeo3d/d3/facegraph.hpp"
#include "vnstd/vnstdvector.hpp"

#include <boost/unordered_map.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vncad {

using vngeo::d3::FaceUseDescriptor;
using FaceUses = vnstd::vector<FaceUseDescriptor>;

// The face uses of one side of one region of the sheet and the property of the same
// region on the other side. Created in pairs; the strong references live in the
// relations map, so a pair's links expire with the map.
struct SheetSurfaceProperty
{
    FaceUses faceUses;
    std::weak_ptr<SheetSurfaceProperty> opposite;
};

// Face use -> its property. An absent key is undecided; an empty pointer marks a face use
// on neither surface (a rim or side face).
struct FaceUseHash
{
    std::size_t operator()(FaceUseDescriptor u) const { return boost::hash<unsigned>()(u.value()); }
};
using SurfaceRelations =
    boost::unordered_map<FaceUseDescriptor, std::shared_ptr<const SheetSurfaceProperty>, FaceUseHash>;

// One bend of a surface graph: its two vertices and (possibly empty) edge reference.
using BendRef = vngraph::Edge;

// The face-use sets of a sheet, each sorted ascending without repeats.
struct SheetFaceSets
{
    FaceUses upperFlanges;
    FaceUses lowerFlanges;
    FaceUses lowerBends;
    FaceUses upperBends;
    FaceUses sides;
};

class Sheet
{
public:
    explicit Sheet(std::shared_ptr<const vngeo::d3::Brep> brep);
    Sheet(const Sheet &other);
    Sheet(Sheet &&other) noexcept(false);
    Sheet &operator=(const Sheet &other);
    Sheet &operator=(Sheet &&other) noexcept(false);
    ~Sheet();

    std::shared_ptr<const vngeo::d3::Brep> brep;
    std::shared_ptr<SurfaceRelations> surfaceRelations;
    double thickness = 0;
    vngeo::d3::graph::FaceGraph surfaceGraph;
    vngeo::d3::graph::FaceGraph lowerSurfaceGraph;
    vngeo::d3::FaceDistanceMatrix faceDistances;

    [[nodiscard]] const std::shared_ptr<const vngeo::d3::Brep> &brepHandle() const { return brep; }

    // ---- surface checks
    [[nodiscard]] bool surfaceGraphIsTree() const;
    // Both surfaces one connected piece each, matching vertex for vertex, no face use in
    // two sets, the same tree shape on both sides.
    [[nodiscard]] bool hasConnectedSurfaces() const;

    // ---- face sets
    [[nodiscard]] SheetFaceSets faceSets() const;
    [[nodiscard]] FaceUses flangeFaceUses() const;
    // Every face use of the sheet, sorted (repeats stay).
    [[nodiscard]] FaceUses faces() const;
    // The unit direction of the bend lines when every bend has bend faces and all lines
    // are parallel.
    [[nodiscard]] std::optional<vngeo::Vector<double, 3>> commonBendAxis() const;
    [[nodiscard]] bool isPrismAlongBendAxis() const;

    // ---- counterparts on the other surface
    [[nodiscard]] std::optional<vngraph::Vertex> oppositeVertex(vngraph::Vertex upperVertex) const;
    [[nodiscard]] std::optional<vngraph::Vertex> oppositeVertexFromLower(vngraph::Vertex lowerVertex) const;
    [[nodiscard]] std::optional<BendRef> oppositeBend(const BendRef &upperBend) const;
    // The bend's vertex pair looked up in the upper graph in either order first.
    [[nodiscard]] std::optional<BendRef> oppositeBendOfEdge(const BendRef &bend) const;
    // (vertex, 0) for an upper vertex with a lower opposite, else (vertex, 1) for a lower
    // vertex with an upper opposite.
    [[nodiscard]] std::optional<std::pair<vngraph::Vertex, int>> oppositeVertexOf(vngraph::Vertex vertex) const;
    // Gives every upper flange whose face uses map to several properties a new pair of
    // properties with its opposite lower flange; changes the relation map in place.
    void pairSurfaceProperties();
};

} // namespace vncad

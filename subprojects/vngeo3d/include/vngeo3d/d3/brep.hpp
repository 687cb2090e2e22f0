#pragma once

// The handle through which the program sees one solid. Its geometry never changes:
// copies share one BrepSharedData and differ only in their face colours. Handles are
// owned by std::shared_ptr and passed on as std::shared_ptr<const Brep>; any number of
// threads may read a shared handle.

#include "vngeo3d/d3/brepshareddata.hpp"

#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"

#include <cereal/access.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace vngeo::d3 {

// What an evaluation gives where the kit has no answer.
inline constexpr double unsetCoordinate = 1.23456e-61;
// The colour of a face that was given none.
inline constexpr Vector<double, 3> defaultFaceColor{0.6, 0.6, 0.6};

// The plane normal . X + offset = 0 (unit normal).
struct FacePlane
{
    Vector<double, 3> normal;
    double offset = 0;
};

// A circular cylinder: two points on its axis, one unit apart, and its squared radius.
struct FaceCylinder
{
    Point<double, 3> axisPoint;
    Point<double, 3> axisPoint2;
    double squaredRadius = 0;
};

using FaceSurface = std::variant<FacePlane, FaceCylinder>;

class Brep : public std::enable_shared_from_this<Brep>
{
public:
    ~Brep();
    Brep &operator=(const Brep &other);
    Brep &operator=(Brep &&other) noexcept;

    // A handle without topology and without colours.
    static std::shared_ptr<Brep> create();
    // A copy that can be coloured independently; the solid stays shared.
    static std::shared_ptr<Brep> create(const Brep &other);
    // A handle over shared data with a topology; colours from the kit.
    static std::shared_ptr<Brep> fromTopology(std::shared_ptr<BrepSharedData> data);

    [[nodiscard]] const BrepSharedData *sharedData() const { return data.get(); }
    [[nodiscard]] const detail::BrepTopology &topology() const { return *data->topology; }
    // The index tables, built on first use.
    [[nodiscard]] const detail::BrepTables &tables() const { return data->topology->tables(); }
    // The distance within which the solid's entities meet, as the kit holds it: for a
    // solid read from STEP the file's uncertainty measure in model units, limited to
    // 1e-8 .. 1e-4 (1e-6 when the file gives none); 1e-4 for solids built here unless
    // made with another one and for a handle without topology.
    [[nodiscard]] double kitTolerance() const;
    [[nodiscard]] double tolerance() const { return kitTolerance(); }

    // ---- face colours
    [[nodiscard]] const vnstd::vector<Vector<double, 3>> &faceColors() const { return colors; }
    [[nodiscard]] Vector<double, 3> faceColor(FaceDescriptor f) const { return colors[f.value()]; }
    // Only on a handle not shared yet.
    void setFaceColor(FaceDescriptor f, const Vector<double, 3> &color) { colors[f.value()] = color; }
    [[nodiscard]] Vector<double, 3> attributeFaceColor(FaceDescriptor f) const;
    [[nodiscard]] vnstd::vector<Vector<double, 3>> attributeFaceColors() const;
    void resetFaceColors() { colors = attributeFaceColors(); }

    [[nodiscard]] bool isGeometricallyEqual(const Brep &other) const;
    [[nodiscard]] bool isGeometricallyEqual(const Brep &other, double tolerance) const;

    // ---- topology (answers from the index tables; no range checks)
    [[nodiscard]] unsigned edgeCount() const { return topology().edgeCount; }
    [[nodiscard]] unsigned faceCount() const { return topology().faceCount; }
    [[nodiscard]] unsigned vertexCount() const { return topology().vertexCount; }
    [[nodiscard]] unsigned faceUseCount() const { return 2 * faceCount(); }
    [[nodiscard]] unsigned regionCount() const { return static_cast<unsigned>(tables().regionOuterShell.size()); }
    [[nodiscard]] unsigned shellCount() const { return static_cast<unsigned>(tables().shellRegion.size()); }
    [[nodiscard]] bool isValid(FaceDescriptor f) const { return f.value() < faceCount(); }
    [[nodiscard]] bool isValidEdge(EdgeDescriptor e) const { return e < edgeCount(); }
    [[nodiscard]] ShellDescriptor regionOuterShell(RegionDescriptor r) const { return tables().regionOuterShell[r]; }
    [[nodiscard]] const vnstd::vector<ShellDescriptor> &regionShells(RegionDescriptor r) const { return tables().regionShells[r]; }
    [[nodiscard]] RegionDescriptor shellRegion(ShellDescriptor s) const { return tables().shellRegion[s]; }
    [[nodiscard]] const vnstd::vector<FaceUseDescriptor> &shellFaceUses(ShellDescriptor s) const { return tables().shellFaceUses[s]; }
    [[nodiscard]] ShellDescriptor shell(FaceUseDescriptor u) const { return tables().faceUseShell[u.value()]; }
    [[nodiscard]] static std::pair<FaceUseDescriptor, FaceUseDescriptor> faceUses(FaceDescriptor f)
    {
        return {FaceUseDescriptor(2 * f.value()), FaceUseDescriptor(2 * f.value() + 1)};
    }
    [[nodiscard]] static FaceDescriptor face(FaceUseDescriptor u) { return FaceDescriptor(u.value() / 2); }
    [[nodiscard]] static FaceUseDescriptor oppositeFaceUse(FaceUseDescriptor u) { return FaceUseDescriptor(u.value() ^ 1u); }
    [[nodiscard]] static EdgeUseDescriptor mateEdgeUse(EdgeUseDescriptor e) { return EdgeUseDescriptor(e.value() ^ 1u); }
    [[nodiscard]] static bool isAlignedWithFace(FaceUseDescriptor u) { return (u.value() & 1u) == 0; }
    [[nodiscard]] LoopDescriptor outerLoop(FaceDescriptor f) const { return tables().faceLoopRange[f.value()].first; }
    [[nodiscard]] LoopDescriptor outerLoopOfFaceUse(FaceUseDescriptor u) const { return outerLoop(face(u)); }
    [[nodiscard]] LoopUseDescriptor outerLoopUse(FaceUseDescriptor u) const { return 2 * outerLoop(face(u)) + (u.value() & 1u); }
    [[nodiscard]] vnstd::vector<LoopDescriptor> innerLoops(FaceDescriptor f) const;
    [[nodiscard]] vnstd::vector<LoopUseDescriptor> innerLoopUses(FaceUseDescriptor u) const;
    [[nodiscard]] const vnstd::vector<EdgeUseDescriptor> &loopEdgeUses(LoopDescriptor l) const { return tables().loopEdgeUses[l]; }
    [[nodiscard]] vnstd::vector<EdgeUseDescriptor> loopUseEdgeUses(LoopUseDescriptor lu) const;
    [[nodiscard]] EdgeDescriptor edge(EdgeUseDescriptor e) const { return tables().coedgeEdge[e.value() / 2]; }
    [[nodiscard]] const vnstd::vector<EdgeUseDescriptor> &edgeUses(EdgeDescriptor e) const { return tables().edgeEdgeUses[e]; }
    [[nodiscard]] EdgeUseDescriptor partnerEdgeUse(EdgeUseDescriptor e) const;
    [[nodiscard]] LoopUseDescriptor loopUse(EdgeUseDescriptor e) const { return 2 * tables().coedgeLoop[e.value() / 2] + (e.value() & 1u); }
    [[nodiscard]] FaceUseDescriptor faceUse(EdgeUseDescriptor e) const
    {
        return FaceUseDescriptor(2 * tables().coedgeFace[e.value() / 2].value() + (e.value() & 1u));
    }
    [[nodiscard]] bool isSameSense(EdgeUseDescriptor e) const
    {
        return tables().coedgeSameSense[e.value() / 2] != ((e.value() & 1u) != 0);
    }
    [[nodiscard]] std::pair<VertexDescriptor, VertexDescriptor> edgeVertices(EdgeDescriptor e) const
    {
        return {tables().edgeVertexPairs[2 * e], tables().edgeVertexPairs[2 * e + 1]};
    }
    // The faces meeting at the vertex.
    [[nodiscard]] const vnstd::vector<FaceDescriptor> &vertexFaces(VertexDescriptor v) const { return tables().vertexFaces[v]; }
    // The edges that start or end at the vertex, ascending (a closed edge once).
    [[nodiscard]] const vnstd::vector<EdgeDescriptor> &vertexEdges(VertexDescriptor v) const { return tables().vertexEdges[v]; }
    [[nodiscard]] bool isPlanar(FaceDescriptor f) const { return topology().kitBrep().isPlanarFace(f.value()); }
    [[nodiscard]] vnstd::vector<FaceUseDescriptor> adjacentFaceUses(FaceUseDescriptor u) const;
    // The edges of a's outer loop use, in traversal order, that b's outer loop use also
    // runs along; empty when b is not adjacent to a.
    [[nodiscard]] vnstd::vector<EdgeDescriptor> commonEdges(FaceUseDescriptor a, FaceUseDescriptor b) const;

    // ---- values of the whole solid (computed once, shared by all copies)
    [[nodiscard]] const PolyBrep &polyBrep() const;
    [[nodiscard]] double area() const;
    [[nodiscard]] double volume() const;
    // How far its pieces lie apart where they meet, at most (brepkit::Solid::widestGap).
    [[nodiscard]] double widestGap() const;
    [[nodiscard]] Point<double, 3> centroid() const;
    [[nodiscard]] const Box<double, 3> &boundingBox() const;
    [[nodiscard]] const Box<double, 3> &tightBoundingBox() const;
    [[nodiscard]] double tessellatedVolume() const;

    // ---- faces: (s, t) relative to the face's parameter box
    [[nodiscard]] double faceArea(FaceDescriptor f) const;
    [[nodiscard]] double tessellatedFaceArea(FaceDescriptor f) const;
    [[nodiscard]] Point<double, 3> facePoint(FaceDescriptor f, double s, double t) const;
    // The normal of the front face use (the surface normal), unit length.
    [[nodiscard]] Vector<double, 3> faceNormal(FaceDescriptor f, double s, double t) const;
    [[nodiscard]] std::pair<Vector<double, 3>, Vector<double, 3>> faceDerivatives(FaceDescriptor f, double s, double t) const;
    // The face's trimmed extent in relative parameters.
    [[nodiscard]] Box<double, 2> faceParameterBox(FaceDescriptor f) const;
    [[nodiscard]] Point<double, 3> closestFacePoint(const Point<double, 3> &p, FaceDescriptor f) const;
    [[nodiscard]] Vector<double, 3> faceNormalAt(const Point<double, 3> &p, FaceDescriptor f) const;
    [[nodiscard]] std::optional<std::pair<Point<double, 3>, Point<double, 3>>> closestFacePoints(FaceDescriptor a,
                                                                                              FaceDescriptor b) const;
    [[nodiscard]] bool isInFrontOfFaceUse(FaceUseDescriptor u, const Point<double, 3> &q) const;
    [[nodiscard]] bool areFacingFaceUses(FaceUseDescriptor a, FaceUseDescriptor b) const;
    // A plane or circular cylinder fitted to samples of the face within the tolerance.
    [[nodiscard]] std::optional<FaceSurface> cylinderOfFace(FaceDescriptor f, double tolerance) const;

    // ---- edges: r relative to the edge's parameter range
    [[nodiscard]] Point<double, 3> edgePoint(EdgeDescriptor e, double r) const;
    [[nodiscard]] Vector<double, 3> edgeTangent(EdgeDescriptor e, double r) const;
    [[nodiscard]] double edgeLength(EdgeDescriptor e) const;
    // Points from r0 to r1 (reversed for r0 > r1), chords within the tolerance.
    [[nodiscard]] vnstd::vector<Point<double, 3>> edgePolyline(EdgeDescriptor e, double r0, double r1,
                                                               double chordTolerance) const;
    [[nodiscard]] bool isStraightEdge(EdgeDescriptor e) const;
    [[nodiscard]] bool isCircularEdge(EdgeDescriptor e) const;
    [[nodiscard]] double edgeCircleRadius(EdgeDescriptor e) const;
    [[nodiscard]] Point<double, 3> edgeCircleCenter(EdgeDescriptor e) const;
    [[nodiscard]] Point<double, 3> closestEdgePoint(EdgeDescriptor e, const Point<double, 3> &p) const;
    [[nodiscard]] std::optional<std::pair<Point<double, 3>, Point<double, 3>>> closestEdgePoints(EdgeDescriptor a,
                                                                                              EdgeDescriptor b) const;
    [[nodiscard]] bool areEdgesCollinear(EdgeDescriptor a, EdgeDescriptor b) const;

protected:
    Brep();
    explicit Brep(std::shared_ptr<const BrepSharedData> data);
    Brep(const Brep &other);
    Brep(Brep &&other) noexcept;

private:
    friend class cereal::access;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t version) const;
    template <typename Archive>
    void load(Archive &archive, std::uint32_t version);

    std::shared_ptr<const BrepSharedData> data;
    vnstd::vector<Vector<double, 3>> colors;
};

// Both faces planar with parallel normals (within one minus the larger tolerance).
[[nodiscard]] bool arePlanarFacesParallel(const Brep &a, FaceDescriptor fa, const Brep &b, FaceDescriptor fb);
[[nodiscard]] bool areStraightEdgesParallel(const Brep &a, EdgeDescriptor ea, const Brep &b, EdgeDescriptor eb);

namespace detail {
[[nodiscard]] bool isGeometricallyEqual(const BrepTopology &a, const BrepTopology &b);
[[nodiscard]] bool isGeometricallyEqual(const BrepTopology &a, const BrepTopology &b, double tolerance);
} // namespace detail

} // namespace vngeo::d3

// The radial-edge index tables of a solid, synthesised from Open CASCADE's topology.
//
// Open CASCADE has faces with wires and shells of solids, but no face uses, no regions
// and no radial order of the faces around an edge. They are made here:
// - Every face has two uses, 2f on the side of its surface normal and 2f + 1 behind.
// - Every occurrence of an edge in a wire of the face (taken as its surface sees it)
//   is a coedge k with the uses 2k (on 2f) and 2k + 1 (on 2f + 1).
// - Around an edge the coedges ("fins") are ordered by the angle at which their faces
//   leave the edge; each fin contributes its use that faces back (clockwise about the
//   edge's direction) and then the one that faces ahead. The partner of a use is then
//   its neighbour that is not its mate, and both face the same wedge of space.
// - Shells are the connected sets of face uses under that partner relation.
// - Regions: every Open CASCADE solid is a region, bounded by the shell of the face uses
//   that look into its material; the shells facing into a cavity make a region each;
//   every other shell faces the outside, region 0.

#include "solidinternal.hpp"

#include <BRepAdaptor_Curve2d.hxx>
#include <BRepClass3d.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brepkit {

namespace {

using Index = std::uint32_t;

// The edges of a wire in the order the wire runs on the face, oriented as used.
std::vector<TopoDS_Edge> orderedEdges(const TopoDS_Wire &wire, const TopoDS_Face &face)
{
    std::vector<TopoDS_Edge> plain;
    for (TopExp_Explorer ex(wire, TopAbs_EDGE); ex.More(); ex.Next()) {
        plain.push_back(TopoDS::Edge(ex.Current()));
    }
    std::vector<TopoDS_Edge> ordered;
    for (BRepTools_WireExplorer ex(wire, face); ex.More(); ex.Next()) {
        ordered.push_back(TopoDS::Edge(ex.Current()));
    }
    // The wire explorer skips edges of wires that do not form one chain; then the
    // stored order is the best there is.
    return ordered.size() == plain.size() ? ordered : plain;
}

// The direction, perpendicular to the edge at its middle, in which the face of a coedge
// leaves the edge: the surface normal crossed with the coedge's direction.
std::optional<gp_Vec> finDirection(const TopoDS_Edge &edge, bool sameSense, const TopoDS_Face &face, double u,
                                   const gp_Vec &tangent)
{
    const TopoDS_Edge used = TopoDS::Edge(edge.Oriented(sameSense ? TopAbs_FORWARD : TopAbs_REVERSED));
    BRepAdaptor_Curve2d pcurve(used, face);
    const gp_Pnt2d uv = pcurve.Value(u);
    TopLoc_Location loc;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, loc);
    gp_Pnt p;
    gp_Vec du, dv;
    surface->D1(uv.X(), uv.Y(), p, du, dv);
    gp_Vec normal = du.Crossed(dv);
    if (!loc.IsIdentity()) {
        normal.Transform(loc.Transformation());
    }
    if (normal.SquareMagnitude() < 1e-300) {
        return std::nullopt;
    }
    gp_Vec d = normal.Crossed(sameSense ? tangent : tangent.Reversed());
    d -= tangent * (d.Dot(tangent) / tangent.SquareMagnitude());
    if (d.SquareMagnitude() < 1e-300) {
        return std::nullopt;
    }
    return d.Normalized();
}

struct UnionFind
{
    std::vector<Index> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), Index(0)); }
    Index find(Index x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    void unite(Index a, Index b)
    {
        a = find(a);
        b = find(b);
        if (a != b) {
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
};

// Faces at every vertex, each once, in exploration order.
void addVertexFaces(const Solid::Impl &d, SolidTopology &t)
{
    t.vertexFaces.resize(t.vertexCount);
    TopTools_IndexedDataMapOfShapeListOfShape ancestors;
    TopExp::MapShapesAndUniqueAncestors(d.shape, TopAbs_VERTEX, TopAbs_FACE, ancestors);
    for (Index v = 0; v < t.vertexCount; ++v) {
        const TopTools_ListOfShape *faces = ancestors.Seek(d.vertices(static_cast<int>(v) + 1));
        if (!faces) {
            continue;
        }
        for (const TopoDS_Shape &face : *faces) {
            const int index = d.faces.FindIndex(face);
            if (index > 0) {
                auto &list = t.vertexFaces[v];
                const Index f = static_cast<Index>(index - 1);
                if (std::find(list.begin(), list.end(), f) == list.end()) {
                    list.push_back(f);
                }
            }
        }
    }
}

// Start and end vertex of every edge along its own direction.
void addEdgeVertices(const Solid::Impl &d, SolidTopology &t)
{
    t.edgeVertexPairs.reserve(2 * std::size_t(t.edgeCount));
    for (Index e = 0; e < t.edgeCount; ++e) {
        const TopoDS_Edge edge = TopoDS::Edge(d.edges(static_cast<int>(e) + 1).Oriented(TopAbs_FORWARD));
        TopoDS_Vertex first, last;
        TopExp::Vertices(edge, first, last);
        const int a = first.IsNull() ? 0 : d.vertices.FindIndex(first);
        const int b = last.IsNull() ? 0 : d.vertices.FindIndex(last);
        t.edgeVertexPairs.push_back(a > 0 ? Index(a - 1) : noIndex);
        t.edgeVertexPairs.push_back(b > 0 && !last.IsSame(first) ? Index(b - 1) : noIndex);
    }
}

// Loops and coedges, face by face as the surface sees the face: the outer wire first,
// then the others in stored order. Gives the coedges of every edge.
std::vector<std::vector<Index>> addLoops(const Solid::Impl &d, SolidTopology &t)
{
    t.faceLoopRange.reserve(t.faceCount);
    std::vector<std::vector<Index>> edgeCoedges(t.edgeCount);
    for (Index f = 0; f < t.faceCount; ++f) {
        const TopoDS_Face face = TopoDS::Face(d.faces(static_cast<int>(f) + 1).Oriented(TopAbs_FORWARD));
        const Index firstLoop = static_cast<Index>(t.loopEdgeUses.size());
        for (const TopoDS_Wire &wire : Internal::wiresOf(face)) {
            const Index loop = static_cast<Index>(t.loopEdgeUses.size());
            t.loopEdgeUses.emplace_back();
            for (const TopoDS_Edge &edge : orderedEdges(wire, face)) {
                const int index = d.edges.FindIndex(edge);
                if (index == 0) {
                    continue; // degenerated
                }
                const Index k = static_cast<Index>(t.coedgeEdge.size());
                const Index e = static_cast<Index>(index - 1);
                t.loopEdgeUses[loop].push_back(2 * k);
                t.coedgeEdge.push_back(e);
                t.coedgeLoop.push_back(loop);
                t.coedgeFace.push_back(f);
                t.coedgeSameSense.push_back(edge.Orientation() != TopAbs_REVERSED);
                edgeCoedges[e].push_back(k);
            }
        }
        t.faceLoopRange.push_back({firstLoop, static_cast<Index>(t.loopEdgeUses.size()) - 1});
    }
    return edgeCoedges;
}

// The fins of edge e sorted by the angle at which their faces leave the edge, measured
// from the first fin with a direction; fins without one keep angle 0.
std::vector<Index> finsByAngle(const Solid::Impl &d, const SolidTopology &t, Index e, const std::vector<Index> &fins)
{
    const TopoDS_Edge edge = TopoDS::Edge(d.edges(static_cast<int>(e) + 1).Oriented(TopAbs_FORWARD));
    double u0 = 0, u1 = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, u0, u1);
    std::vector<double> angle(fins.size(), 0.0);
    if (!curve.IsNull()) {
        const double u = 0.5 * (u0 + u1);
        gp_Pnt p;
        gp_Vec tangent;
        curve->D1(u, p, tangent);
        TopLoc_Location loc;
        BRep_Tool::Curve(edge, loc, u0, u1);
        if (!loc.IsIdentity()) {
            tangent.Transform(loc.Transformation());
        }
        std::optional<gp_Vec> x;
        for (std::size_t i = 0; i < fins.size() && tangent.SquareMagnitude() > 1e-300; ++i) {
            const Index k = fins[i];
            const TopoDS_Face face =
                TopoDS::Face(d.faces(static_cast<int>(t.coedgeFace[k]) + 1).Oriented(TopAbs_FORWARD));
            const auto dir = finDirection(edge, t.coedgeSameSense[k], face, u, tangent);
            if (!dir) {
                continue;
            }
            if (!x) {
                x = *dir;
            }
            const gp_Vec y = tangent.Normalized().Crossed(*x);
            double a = std::atan2(dir->Dot(y), dir->Dot(*x));
            angle[i] = a < 0 ? a + 2 * M_PI : a;
        }
    }
    std::vector<std::size_t> order(fins.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return angle[a] < angle[b]; });
    std::vector<Index> sorted;
    for (const std::size_t i : order) {
        sorted.push_back(fins[i]);
    }
    return sorted;
}

// Radial order: the edge uses around every edge, fins by angle about the edge; two fins
// need no angle.
void addRadialOrder(const Solid::Impl &d, SolidTopology &t, const std::vector<std::vector<Index>> &edgeCoedges)
{
    t.edgeEdgeUses.resize(t.edgeCount);
    for (Index e = 0; e < t.edgeCount; ++e) {
        const std::vector<Index> &coedges = edgeCoedges[e];
        const std::vector<Index> fins = coedges.size() > 2 ? finsByAngle(d, t, e, coedges) : coedges;
        auto &list = t.edgeEdgeUses[e];
        for (const Index k : fins) {
            // The use on the normal side faces ahead when the coedge runs with the edge.
            const Index ahead = t.coedgeSameSense[k] ? 2 * k : 2 * k + 1;
            list.push_back(ahead ^ 1u);
            list.push_back(ahead);
        }
    }
}

// Shells: face uses joined across every edge to their partners.
void addShells(SolidTopology &t)
{
    const Index faceUseCount = 2 * t.faceCount;
    UnionFind uses(faceUseCount);
    const auto faceUseOf = [&](Index edgeUse) { return 2 * t.coedgeFace[edgeUse / 2] + (edgeUse & 1u); };
    for (Index e = 0; e < t.edgeCount; ++e) {
        const auto &list = t.edgeEdgeUses[e];
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            Index partner = list[(i + 1) % n];
            if (partner == (list[i] ^ 1u)) {
                partner = list[(i + n - 1) % n];
            }
            uses.unite(faceUseOf(list[i]), faceUseOf(partner));
        }
    }
    std::vector<Index> shellOfRoot(faceUseCount, noIndex);
    t.faceUseShell.reserve(faceUseCount);
    for (Index u = 0; u < faceUseCount; ++u) {
        Index &shell = shellOfRoot[uses.find(u)];
        if (shell == noIndex) {
            shell = static_cast<Index>(t.shellFaceUses.size());
            t.shellFaceUses.emplace_back();
        }
        t.shellFaceUses[shell].push_back(u);
        t.faceUseShell.push_back(shell);
    }
    t.shellRegion.assign(t.shellFaceUses.size(), noIndex);
}

// The region of one Open CASCADE solid: its outer shell and its inner ones, each the
// shell of the face uses that look into the material. The shells on the other side of
// its inner shells are added to `cavities`.
void addSolidRegion(const Solid::Impl &d, SolidTopology &t, const TopoDS_Solid &solid, std::vector<Index> &cavities)
{
    TopoDS_Shell outerShell = BRepClass3d::OuterShell(solid);
    const Index region = static_cast<Index>(t.regionOuterShell.size());
    bool outerSet = false;
    std::vector<Index> inner;
    for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_SHELL) {
            continue;
        }
        const TopoDS_Shape &shell = it.Value(); // orientation composed with the solid's
        TopExp_Explorer faces(shell, TopAbs_FACE);
        if (!faces.More()) {
            continue;
        }
        const int index = d.faces.FindIndex(faces.Current());
        if (index == 0) {
            continue;
        }
        // The use whose normal points into the material.
        const Index f = static_cast<Index>(index - 1);
        const Index material = faces.Current().Orientation() == TopAbs_REVERSED ? 2 * f : 2 * f + 1;
        const Index materialShell = t.faceUseShell[material];
        const Index otherShell = t.faceUseShell[material ^ 1u];
        if (t.shellRegion[materialShell] != noIndex) {
            continue;
        }
        const bool isOuter = outerShell.IsNull() ? !outerSet : it.Value().IsSame(outerShell);
        if (isOuter && !outerSet) {
            outerSet = true;
            t.regionOuterShell.push_back(materialShell);
            t.regionShells.emplace_back();
        } else {
            inner.push_back(materialShell);
            if (otherShell != materialShell) {
                cavities.push_back(otherShell);
            }
        }
        t.shellRegion[materialShell] = region;
    }
    if (!outerSet && !inner.empty()) {
        t.regionOuterShell.push_back(inner.front());
        inner.erase(inner.begin());
        t.regionShells.emplace_back();
    }
    if (region < t.regionShells.size()) {
        t.regionShells[region] = inner;
    }
}

// Regions: region 0 is the outside; then one for every Open CASCADE solid, one for every
// cavity, and every shell left over faces the outside.
void addRegions(const Solid::Impl &d, SolidTopology &t)
{
    t.regionOuterShell.push_back(noIndex);
    t.regionShells.emplace_back();
    std::vector<Index> cavities;
    for (TopExp_Explorer ex(d.shape, TopAbs_SOLID); ex.More(); ex.Next()) {
        addSolidRegion(d, t, TopoDS::Solid(ex.Current()), cavities);
    }
    for (const Index shell : cavities) {
        if (t.shellRegion[shell] == noIndex) {
            t.shellRegion[shell] = static_cast<Index>(t.regionOuterShell.size());
            t.regionOuterShell.push_back(shell);
            t.regionShells.emplace_back();
        }
    }
    for (Index s = 0; s < t.shellRegion.size(); ++s) {
        if (t.shellRegion[s] == noIndex) {
            t.shellRegion[s] = 0;
            t.regionShells[0].push_back(s);
        }
    }
}

} // namespace

Result<SolidTopology> Solid::topology() const
{
    return Internal::guarded("solid topology", [&]() -> Result<SolidTopology> {
        SolidTopology t;
        if (isNull()) {
            t.regionOuterShell.push_back(noIndex);
            t.regionShells.emplace_back();
            return t;
        }
        const Impl &d = *impl;
        t.edgeCount = static_cast<Index>(d.edges.Extent());
        t.faceCount = static_cast<Index>(d.faces.Extent());
        t.vertexCount = static_cast<Index>(d.vertices.Extent());
        addVertexFaces(d, t);
        addEdgeVertices(d, t);
        const std::vector<std::vector<Index>> edgeCoedges = addLoops(d, t);
        addRadialOrder(d, t, edgeCoedges);
        addShells(t);
        addRegions(d, t);
        t.facePlanar = d.planar;
        return t;
    });
}

} // namespace brepkit

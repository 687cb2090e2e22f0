// The B-rep value and the handles of its topology: traversal, exact and sampled
// comparison, boxes and rigid transforms.

#include "brepkitinternal.hpp"
#include "crossingsplit.hpp"

#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax3.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>

namespace brepkit {

// ---- handle plumbing ------------------------------------------------------------------

Curve::Curve() = default;
// Copying a handle copies a pointer to a const implementation, so copies share one and none can
// change what another sees.
Curve::~Curve() = default;
Curve::Curve(const Curve &) = default;
Curve::Curve(Curve &&) noexcept = default;
Curve &Curve::operator=(const Curve &) = default;
Curve &Curve::operator=(Curve &&) noexcept = default;

Edge::Edge() = default;
Edge::~Edge() = default;
Edge::Edge(const Edge &) = default;
Edge::Edge(Edge &&) noexcept = default;
Edge &Edge::operator=(const Edge &) = default;
Edge &Edge::operator=(Edge &&) noexcept = default;

EdgeUse::EdgeUse() = default;
EdgeUse::~EdgeUse() = default;
EdgeUse::EdgeUse(const EdgeUse &) = default;
EdgeUse::EdgeUse(EdgeUse &&) noexcept = default;
EdgeUse &EdgeUse::operator=(const EdgeUse &) = default;
EdgeUse &EdgeUse::operator=(EdgeUse &&) noexcept = default;

LoopUse::LoopUse() = default;
LoopUse::~LoopUse() = default;
LoopUse::LoopUse(const LoopUse &) = default;
LoopUse::LoopUse(LoopUse &&) noexcept = default;
LoopUse &LoopUse::operator=(const LoopUse &) = default;
LoopUse &LoopUse::operator=(LoopUse &&) noexcept = default;

Face::Face() = default;
Face::~Face() = default;
Face::Face(const Face &) = default;
Face::Face(Face &&) noexcept = default;
Face &Face::operator=(const Face &) = default;
Face &Face::operator=(Face &&) noexcept = default;

namespace Internal {

Curve Access::curve(Handle(Geom_Curve) c)
{
    Curve result;
    result.impl = std::make_shared<const Curve::Impl>(Curve::Impl{std::move(c)});
    return result;
}

Edge Access::edge(const TopoDS_Edge &e)
{
    Edge result;
    // An edge is kept without a direction: whichever way a wire runs through it, the stored copy
    // is forward. The direction of a use lives in EdgeUse alone.
    result.impl = std::make_shared<const Edge::Impl>(Edge::Impl{TopoDS::Edge(e.Oriented(TopAbs_FORWARD))});
    return result;
}

// Unlike edge(), this keeps the orientation it is given, since runsWithEdge() answers from it.
EdgeUse Access::edgeUse(const TopoDS_Edge &e)
{
    EdgeUse result;
    result.impl = std::make_shared<const EdgeUse::Impl>(EdgeUse::Impl{e});
    return result;
}

// The face travels with the wire because edgeUses() needs both: the wire explorer orders the edges
// with the help of the face they bound.
LoopUse Access::loopUse(const TopoDS_Wire &w, const TopoDS_Face &f)
{
    LoopUse result;
    result.impl = std::make_shared<const LoopUse::Impl>(LoopUse::Impl{w, f});
    return result;
}

Face Access::face(const TopoDS_Face &f)
{
    Face result;
    result.impl = std::make_shared<const Face::Impl>(Face::Impl{f});
    return result;
}

// The empty set means that no edge is known to be settled, so canonical() looks at each of them.
Brep Access::brep(TopoDS_Shape shape, double tolerance)
{
    return brep(std::move(shape), tolerance, std::unordered_set<const void *>());
}

// The set holds the addresses of the TShapes of edges whose curves the caller knows to be settled,
// and canonical() skips them. An edge listed wrongly would keep numbers that can change when its
// text is read back.
Brep Access::brep(TopoDS_Shape shape, double tolerance, const std::unordered_set<const void *> &settledEdges)
{
    Brep result(tolerance);
    // The empty compound that the constructor put in place is replaced here.
    result.impl->forms = std::make_shared<BrepForms>(canonical(shape, settledEdges));
    return result;
}

// The shape is stored as it is, without canonical(), so the caller must know that it reads back
// bit for bit. Brep::read() calls this once the bytes have shown it.
Brep Access::settledBrep(TopoDS_Shape shape, double tolerance)
{
    Brep result(tolerance);
    result.impl->forms = std::make_shared<BrepForms>(std::move(shape));
    return result;
}

// Both forms must describe the same region: the boxes are answered from the plain one while
// faces() walks the shape, and nothing here compares them.
Brep Access::brep(TopoDS_Shape shape, double tolerance, PlainRegion plain)
{
    Brep result(tolerance);
    result.impl->forms = std::make_shared<BrepForms>(canonical(shape), std::move(plain));
    return result;
}

// Only the points are stored. faceCount(), hasGeometry() and transform() look for this state and
// then work without any topology.
Brep Access::plainBrep(PlainRegion region, double tolerance)
{
    Brep result(tolerance);
    result.impl->forms = std::make_shared<BrepForms>(std::move(region));
    return result;
}

// Faces come in the explorer's order, with the orientations and locations of their parents
// applied. One that occurs twice in the shape is listed twice, as Brep::faceCount() counts it. A
// null shape gives an empty list.
std::vector<TopoDS_Face> facesOf(const TopoDS_Shape &shape)
{
    std::vector<TopoDS_Face> faces;
    if (shape.IsNull()) {
        return faces;
    }
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        faces.push_back(TopoDS::Face(e.Current()));
    }
    return faces;
}

namespace {

// The compound refers to the given shapes and does not copy their geometry. An empty list gives a
// compound without members, not a null shape.
template <typename Shape>
TopoDS_Shape compoundOfShapes(const std::vector<Shape> &shapes)
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const Shape &s : shapes) {
        builder.Add(compound, s);
    }
    return compound;
}

} // namespace

TopoDS_Shape compoundOf(const std::vector<TopoDS_Face> &faces)
{
    return compoundOfShapes(faces);
}

TopoDS_Shape compoundOf(const std::vector<TopoDS_Edge> &edges)
{
    return compoundOfShapes(edges);
}

namespace {

// The outer wire of a face in a plane whose parameters run along x and y (as every
// region's face in z = 0), where the first wire's box holds every other wire's box with
// room to spare: Open CASCADE's choice, made from the edges' own boxes instead of their
// parameter boxes, which cost a projection of every edge onto the plane. Null where the
// choice is not that plain.
TopoDS_Wire plainOuterWire(const TopoDS_Face &face)
{
    TopLoc_Location location;
    const auto plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location));
    // The boxes of the edges are compared in world coordinates, which stand in for the plane's
    // parameters only while no location moves the plane.
    if (plane.IsNull() || !location.IsIdentity()) {
        return {};
    }
    const gp_Ax3 &frame = plane->Position();
    // Both signs are accepted: a plane facing down or with x running backwards only mirrors the
    // parameters, and a box that lies inside another still does so after mirroring.
    if (std::abs(frame.Direction().Z()) != 1 || std::abs(frame.XDirection().X()) != 1) {
        return {};
    }
    std::vector<std::pair<TopoDS_Wire, Bnd_Box>> boxed;
    double tolerance = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        Bnd_Box box;
        for (TopExp_Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
            // One edge whose box cannot be had this way spoils the comparison of the whole face,
            // so the choice goes back to Open CASCADE.
            if (!addPlanarEdgeBox(edge, box)) {
                return {};
            }
            tolerance = std::max(tolerance, BRep_Tool::Tolerance(edge));
        }
        // A wire without edges leaves its box void, and asking a void box for its corners throws.
        if (box.IsVoid()) {
            return {};
        }
        boxed.emplace_back(TopoDS::Wire(w.Current()), box);
    }
    if (boxed.size() < 2) {
        return {}; // one wire is Open CASCADE's choice at once
    }
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    boxed.front().second.Get(x0, y0, z0, x1, y1, z1);
    // Room for the parameter boxes' own widening by tolerances and rounding.
    const double room = 10 * tolerance + 1e-9 * (1 + std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}));
    // Only the first wire is tried as the outer one; if another wire encloses it, the test fails
    // and wiresOf() asks Open CASCADE. For a first box from 0 to 100 in x and y and a tolerance of
    // 1e-7, the room is 1e-6 + 1.01e-7, about 1.1e-6: a hole starting at x = 0.5 passes, one
    // touching x = 0 does not. The negated form also turns away NaN.
    for (std::size_t k = 1; k < boxed.size(); ++k) {
        double a0 = 0, b0 = 0, c0 = 0, a1 = 0, b1 = 0, c1 = 0;
        boxed[k].second.Get(a0, b0, c0, a1, b1, c1);
        if (!(a0 > x0 + room && a1 < x1 - room && b0 > y0 + room && b1 < y1 - room)) {
            return {};
        }
    }
    return boxed.front().first;
}

} // namespace

// The outer wire comes first and the others follow in the face's own order; Face::loops() and the
// comparison of faces rely on this order.
std::vector<TopoDS_Wire> wiresOf(const TopoDS_Face &face)
{
    std::vector<TopoDS_Wire> wires;
    TopoDS_Wire outer = plainOuterWire(face);
    if (outer.IsNull()) {
        outer = BRepTools::OuterWire(face);
    }
    if (!outer.IsNull()) {
        wires.push_back(outer);
    }
    for (TopoDS_Iterator it(face); it.More(); it.Next()) {
        // IsSame ignores orientation, so the outer wire is not listed a second time even if the
        // two copies of it are oriented differently.
        if (it.Value().ShapeType() == TopAbs_WIRE && !it.Value().IsSame(outer)) {
            wires.push_back(TopoDS::Wire(it.Value()));
        }
    }
    return wires;
}

// The normal is taken at the middle of the face's parameter range, which may lie in a hole, and is
// turned round for a reversed face. It is the cross product of the surface's derivatives, so its
// length is not 1 and may be zero; callers must normalise it and handle zero themselves.
gp_Vec sideNormal(const TopoDS_Face &face)
{
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    BRepGProp_Face props(face);
    gp_Pnt p;
    gp_Vec n;
    props.Normal((u0 + u1) / 2, (v0 + v1) / 2, p, n);
    return n;
}

double normalZ(const TopoDS_Face &face)
{
    TopLoc_Location location;
    // A plane has one normal everywhere, so its axis answers without the parameter bounds. The
    // axis is stored before the face's location is applied and knows nothing of the face's
    // orientation, so both are brought in here.
    if (const auto plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location))) {
        const double z = plane->Axis().Direction().Transformed(location.Transformation()).Z();
        return face.Orientation() == TopAbs_REVERSED ? -z : z;
    }
    const gp_Vec n = sideNormal(face);
    const double length = n.Magnitude();
    // A vanishing normal gives 0, the same answer as a vertical face, and facingUp() leaves both
    // as they are.
    return length > 0 ? n.Z() / length : 0;
}

TopoDS_Face facingUp(const TopoDS_Face &face)
{
    // Reversed() gives a second reference to the same underlying face with the opposite
    // orientation, so the caller's face is untouched.
    return normalZ(face) < 0 ? TopoDS::Face(face.Reversed()) : face;
}

} // namespace Internal

using Internal::Access;

// ---- traversal ------------------------------------------------------------------------------

Edge EdgeUse::edge() const
{
    return Access::edge(impl->edge);
}

bool EdgeUse::runsWithEdge() const
{
    // Internal and external orientations count as running with the edge; only a reversed one runs
    // against it.
    return impl->edge.Orientation() != TopAbs_REVERSED;
}

Result<std::vector<EdgeUse>> LoopUse::edgeUses() const
{
    return Internal::guarded("loop traversal", [&]() -> Result<std::vector<EdgeUse>> {
        std::vector<EdgeUse> uses;
        // The explorer goes from each edge to the one connected to it, whatever order the wire
        // stores them in. An edge that the wire passes twice, such as the seam of a cylinder,
        // gives two uses with opposite directions.
        for (BRepTools_WireExplorer e(impl->wire, impl->face); e.More(); e.Next()) {
            uses.push_back(Access::edgeUse(TopoDS::Edge(e.Current().Oriented(e.Orientation()))));
        }
        return uses;
    });
}

Result<std::vector<LoopUse>> Face::loops() const
{
    return Internal::guarded("face traversal", [&]() -> Result<std::vector<LoopUse>> {
        std::vector<LoopUse> loops;
        for (const TopoDS_Wire &w : Internal::wiresOf(impl->face)) {
            loops.push_back(Access::loopUse(w, impl->face));
        }
        return loops;
    });
}

// The uses of all loops are strung together, the outer loop's first. The first loop that fails
// ends the walk with its error, so a partial list is never returned.
Result<std::vector<EdgeUse>> Face::edgeUses() const
{
    auto loopList = loops();
    if (!loopList) {
        return loopList.error();
    }
    std::vector<EdgeUse> uses;
    for (const LoopUse &loop : loopList.value()) {
        auto loopUses = loop.edgeUses();
        if (!loopUses) {
            return loopUses.error();
        }
        for (EdgeUse &use : loopUses.value()) {
            uses.push_back(std::move(use));
        }
    }
    return uses;
}

std::vector<Edge> Face::edges() const
{
    // The map takes an edge once whatever its orientation, so a seam that edgeUses() lists twice
    // appears here once. Its indices start at 1.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(impl->face, TopAbs_EDGE, map);
    std::vector<Edge> edges;
    edges.reserve(static_cast<std::size_t>(map.Extent()));
    for (int i = 1; i <= map.Extent(); ++i) {
        edges.push_back(Access::edge(TopoDS::Edge(map(i))));
    }
    return edges;
}

Result<Vector3> Face::normal() const
{
    return Internal::guarded("face normal", [&]() -> Result<Vector3> {
        const gp_Vec n = Internal::sideNormal(impl->face);
        // The test must come before Normalized(), which throws on a vector of no length. That
        // happens where the surface's derivatives vanish or are parallel.
        if (n.Magnitude() <= 0) {
            return Error{"face normal: the surface has no normal at the middle of the face"};
        }
        return Internal::fromOcct(n.Normalized());
    });
}

// ---- comparison ---------------------------------------------------------------------------

namespace {

// The comparison is exact, without any tolerance. Unlike a comparison of bits it takes 0 and -0 as
// equal, and NaN differs from everything.
bool samePoint(const gp_Pnt &a, const gp_Pnt &b)
{
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

bool sameDirection(const gp_Dir &a, const gp_Dir &b)
{
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

// A gp_Ax2 is right-handed by construction, so its y-direction follows from the two directions
// compared here.
bool sameFrame(const gp_Ax2 &a, const gp_Ax2 &b)
{
    return samePoint(a.Location(), b.Location()) && sameDirection(a.Direction(), b.Direction()) &&
           sameDirection(a.XDirection(), b.XDirection());
}

// A gp_Ax3 may be left-handed, so two frames can agree in normal and x-direction and still have
// opposite y-directions; that is why y is compared too.
bool sameFrame(const gp_Ax3 &a, const gp_Ax3 &b)
{
    return samePoint(a.Location(), b.Location()) && sameDirection(a.Direction(), b.Direction()) &&
           sameDirection(a.XDirection(), b.XDirection()) && sameDirection(a.YDirection(), b.YDirection());
}

template <typename Array>
bool sameReals(const Array &a, const Array &b)
{
    // The bounds must agree before the loop, which uses the indices of the first array for both.
    if (a.Lower() != b.Lower() || a.Upper() != b.Upper()) {
        return false;
    }
    for (int i = a.Lower(); i <= a.Upper(); ++i) {
        if (a(i) != b(i)) {
            return false;
        }
    }
    return true;
}

bool samePoles(const TColgp_Array1OfPnt &a, const TColgp_Array1OfPnt &b)
{
    if (a.Lower() != b.Lower() || a.Upper() != b.Upper()) {
        return false;
    }
    for (int i = a.Lower(); i <= a.Upper(); ++i) {
        if (!samePoint(a(i), b(i))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Internal::identicalCurves(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b)
{
    if (a.IsNull() || b.IsNull()) {
        return a.IsNull() && b.IsNull();
    }
    if (a == b) {
        return true;
    }
    // From here on both curves are of one kind, so once a cast of the first succeeds, the cast of
    // the second does too. It also means that a bare line and a trimmed piece of it are never
    // identical, even where their points coincide.
    if (a->DynamicType() != b->DynamicType()) {
        return false;
    }
    if (auto ta = Handle(Geom_TrimmedCurve)::DownCast(a)) {
        auto tb = Handle(Geom_TrimmedCurve)::DownCast(b);
        // The curves beneath are compared by the same rules, so two trimmed circles match only if
        // their radii, frames and both parameters match.
        return ta->FirstParameter() == tb->FirstParameter() && ta->LastParameter() == tb->LastParameter() &&
               identicalCurves(ta->BasisCurve(), tb->BasisCurve());
    }
    if (auto la = Handle(Geom_Line)::DownCast(a)) {
        auto lb = Handle(Geom_Line)::DownCast(b);
        return samePoint(la->Position().Location(), lb->Position().Location()) &&
               sameDirection(la->Position().Direction(), lb->Position().Direction());
    }
    if (auto ca = Handle(Geom_Circle)::DownCast(a)) {
        auto cb = Handle(Geom_Circle)::DownCast(b);
        return ca->Radius() == cb->Radius() && sameFrame(ca->Position(), cb->Position());
    }
    if (auto ea = Handle(Geom_Ellipse)::DownCast(a)) {
        auto eb = Handle(Geom_Ellipse)::DownCast(b);
        return ea->MajorRadius() == eb->MajorRadius() && ea->MinorRadius() == eb->MinorRadius() &&
               sameFrame(ea->Position(), eb->Position());
    }
    if (auto ba = Handle(Geom_BSplineCurve)::DownCast(a)) {
        auto bb = Handle(Geom_BSplineCurve)::DownCast(b);
        // The cheap numbers come first and settle most differences before any array is fetched.
        // The test for rationality also matters below: only rational curves have weights, and both
        // arrays are dereferenced once the first curve is known to be rational.
        if (ba->Degree() != bb->Degree() || ba->IsPeriodic() != bb->IsPeriodic() || ba->IsRational() != bb->IsRational() ||
            ba->NbPoles() != bb->NbPoles() || ba->NbKnots() != bb->NbKnots()) {
            return false;
        }
        if (!samePoles(ba->Poles(), bb->Poles()) || !sameReals(ba->Knots(), bb->Knots()) ||
            !sameReals(ba->Multiplicities(), bb->Multiplicities())) {
            return false;
        }
        return !ba->IsRational() || sameReals(*ba->Weights(), *bb->Weights());
    }
    if (auto za = Handle(Geom_BezierCurve)::DownCast(a)) {
        auto zb = Handle(Geom_BezierCurve)::DownCast(b);
        if (za->NbPoles() != zb->NbPoles() || za->IsRational() != zb->IsRational()) {
            return false;
        }
        return samePoles(za->Poles(), zb->Poles()) && (!za->IsRational() || sameReals(*za->Weights(), *zb->Weights()));
    }
    // Curve kinds this kit never makes itself: the same points at the same parameters.
    if (a->FirstParameter() != b->FirstParameter() || a->LastParameter() != b->LastParameter()) {
        return false;
    }
    const double u0 = a->FirstParameter();
    const double u1 = a->LastParameter();
    // An unbounded curve has no ends to spread samples between, so two separate ones of such a
    // kind count as different.
    if (!std::isfinite(u0) || !std::isfinite(u1)) {
        return false;
    }
    // 33 samples include both ends: over a range from 0 to 8 they lie at 0, 0.25, 0.5 and so on up
    // to 8. Agreement is required exactly, but it is only tested at these parameters.
    for (int k = 0; k <= 32; ++k) {
        const double u = u0 + (u1 - u0) * k / 32;
        if (!samePoint(a->Value(u), b->Value(u))) {
            return false;
        }
    }
    return true;
}

namespace {

bool identicalSurfaces(const TopoDS_Face &a, const TopoDS_Face &b)
{
    TopLoc_Location la, lb;
    const Handle(Geom_Surface) &sa = BRep_Tool::Surface(a, la);
    const Handle(Geom_Surface) &sb = BRep_Tool::Surface(b, lb);
    // Location and orientation are compared before the surfaces, since the same surface placed
    // elsewhere or facing the other way makes a different face.
    if (!la.IsEqual(lb) || a.Orientation() != b.Orientation()) {
        return false;
    }
    if (sa == sb) {
        return true;
    }
    auto pa = Handle(Geom_Plane)::DownCast(sa);
    auto pb = Handle(Geom_Plane)::DownCast(sb);
    // Apart from a surface that both faces share, only planes can match. Two cylinders built
    // separately with the same numbers count as different.
    return !pa.IsNull() && !pb.IsNull() && sameFrame(pa->Position(), pb->Position());
}

} // namespace

bool identical(const Face &a, const Face &b)
{
    try {
        const TopoDS_Face &fa = Access::face(a);
        const TopoDS_Face &fb = Access::face(b);
        if (!identicalSurfaces(fa, fb)) {
            return false;
        }
        const auto listA = a.edgeUses();
        const auto listB = b.edgeUses();
        if (!listA || !listB || listA->size() != listB->size()) {
            return false;
        }
        const auto &usesA = listA.value();
        const auto &usesB = listB.value();
        // Uses are compared pairwise in the order of traversal. The same outline begun at another
        // edge, or the same holes stored in another order, is therefore not identical.
        for (std::size_t i = 0; i < usesA.size(); ++i) {
            const TopoDS_Edge &ea = Access::edgeUse(usesA[i]);
            const TopoDS_Edge &eb = Access::edgeUse(usesB[i]);
            if (ea.Orientation() != eb.Orientation()) {
                return false;
            }
            double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            // This form of BRep_Tool::Curve applies the edge's location to the curve, so the
            // curves are compared where they lie in space.
            const Handle(Geom_Curve) ca = BRep_Tool::Curve(ea, a0, a1);
            const Handle(Geom_Curve) cb = BRep_Tool::Curve(eb, b0, b1);
            if (a0 != b0 || a1 != b1 || !Internal::identicalCurves(ca, cb)) {
                return false;
            }
        }
        return true;
    } catch (const Standard_Failure &) {
        return false; // a face whose data cannot be read is not identical to anything
    }
}

bool edgeUsesEqual(const EdgeUse &a, const EdgeUse &b, double tolerance)
{
    const Edge edgeA = a.edge();
    const Edge edgeB = b.edge();
    const auto [a0, a1] = edgeA.parameterRange();
    const auto [b0, b1] = edgeB.parameterRange();
    const bool ascending = a.runsWithEdge();
    // The samples lie at t = 0, 1/32 and so on up to 31/32, so the end of the run itself is not
    // among them. On an edge with parameters from 0 to 8, k = 8 gives t = 0.25 and the parameter 2
    // when ascending, 6 otherwise.
    for (int k = 0; k < 32; ++k) {
        const double t = k / 32.0;
        const double ua = ascending ? a0 + t * (a1 - a0) : a1 - t * (a1 - a0);
        const double ub = ascending ? b0 + t * (b1 - b0) : b1 - t * (b1 - b0);
        const auto pa = edgeA.point(ua);
        const auto pb = edgeB.point(ub);
        if (!pa || !pb) {
            return false;
        }
        const double dx = pa->x - pb->x;
        const double dy = pa->y - pb->y;
        const double dz = pa->z - pb->z;
        // The distance must be strictly below the tolerance, so with a tolerance of 0 nothing is
        // equal, not even an edge to itself. Written as a negation, the test also fails for NaN.
        if (!(dx * dx + dy * dy + dz * dz < tolerance * tolerance)) {
            return false;
        }
    }
    return true;
}

// ---- the B-rep ----------------------------------------------------------------------------------

Brep::Brep(double tolerance)
    : impl(std::make_unique<Impl>())
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    // A new B-rep holds an empty compound instead of a null shape, so traversals simply find
    // nothing in it.
    builder.MakeCompound(compound);
    impl->forms = std::make_shared<Internal::BrepForms>(compound);
    impl->tolerance = std::abs(tolerance);
}

Brep::~Brep() = default;

// Shapes are never changed in place (every operation builds new ones), so copies may
// share them.
Brep::Brep(const Brep &other)
    : impl(std::make_unique<Impl>(*other.impl))
{
}

// The implementation pointer moves along and leaves the source without one; after that the source
// may only be destroyed or assigned to.
Brep::Brep(Brep &&) noexcept = default;

Brep &Brep::operator=(const Brep &other)
{
    if (this != &other) {
        // The copy gets its own tolerance and its own pointer to the shared forms. Operations such
        // as transform() put new forms in place of that pointer, so the other B-rep keeps its
        // geometry.
        impl = std::make_unique<Impl>(*other.impl);
    }
    return *this;
}

Brep &Brep::operator=(Brep &&) noexcept = default;

double Brep::tolerance() const
{
    return impl->tolerance;
}

void Brep::setTolerance(double tolerance)
{
    impl->tolerance = std::abs(tolerance);
}

std::size_t Brep::faceCount() const
{
    // Asking for the shape could cause the topology to be built merely to count faces, so a region
    // that has only its points is counted from them.
    if (const Internal::PlainRegion *plain = impl->forms->plainAtHand(); plain && !impl->forms->shapeAtHand()) {
        return plain->faceCount();
    }
    std::size_t n = 0;
    for (TopExp_Explorer e(Access::shape(*this), TopAbs_FACE); e.More(); e.Next()) {
        ++n;
    }
    return n;
}

std::vector<Face> Brep::faces() const
{
    std::vector<Face> faces;
    for (const TopoDS_Face &f : Internal::facesOf(Access::shape(*this))) {
        faces.push_back(Access::face(f));
    }
    return faces;
}

bool Brep::hasGeometry() const
{
    if (const Internal::PlainRegion *plain = impl->forms->plainAtHand(); plain && !impl->forms->shapeAtHand()) {
        return !plain->points.empty();
    }
    const TopoDS_Shape &shape = Access::shape(*this);
    // Edges are looked for as well because an edge need not have vertices. Faces alone, without
    // either, do not count as geometry.
    return TopExp_Explorer(shape, TopAbs_VERTEX).More() || TopExp_Explorer(shape, TopAbs_EDGE).More();
}

// Null tells callers that the B-rep has no plain form; the box methods then measure the shape. Do
// not hold the pointer across transform() or scale(), which may replace the forms it came from.
const PlainRegion *Brep::plainRegion() const
{
    return impl->forms->plain();
}

namespace {

// The box of a plain region's points widened by `margin`; empty without points.
Box3 plainBox(const Internal::PlainRegion &plain, double margin)
{
    Box3 box;
    if (plain.points.empty()) {
        return box;
    }
    box.lower = {Box3::huge, Box3::huge, 0};
    box.upper = {-Box3::huge, -Box3::huge, 0};
    // The bounds start inside out, so the first point sets all four. The points (0, 0) and (4, 2)
    // with a margin of 0.5 give a box from (-0.5, -0.5, -0.5) to (4.5, 2.5, 0.5); with a margin of
    // 0 the box is flat at z = 0.
    for (const Internal::PlainPoint &p : plain.points) {
        box.lower.x = std::min(box.lower.x, p.x);
        box.lower.y = std::min(box.lower.y, p.y);
        box.upper.x = std::max(box.upper.x, p.x);
        box.upper.y = std::max(box.upper.y, p.y);
    }
    box.lower = {box.lower.x - margin, box.lower.y - margin, -margin};
    box.upper = {box.upper.x + margin, box.upper.y + margin, margin};
    return box;
}

} // namespace

// Faces bounded by lines answer from their points, whichever form the B-rep started from,
// so that a region and the same region read back from its text give the same boxes.
Result<Box3> Brep::boundingBox() const
{
    if (const Internal::PlainRegion *plain = plainRegion()) {
        return plainBox(*plain, boundingBoxMargin);
    }
    return Internal::guarded("bounding box", [&]() -> Result<Box3> {
        return Internal::fromOcct(Internal::quickBox(Access::shape(*this)));
    });
}

Result<Box3> Brep::tightBoundingBox() const
{
    if (const Internal::PlainRegion *plain = plainRegion()) {
        // No margin is needed for a tight box: a straight edge never reaches beyond its end
        // points, so the box of the points is exact.
        return plainBox(*plain, 0);
    }
    return Internal::guarded("tight bounding box", [&]() -> Result<Box3> {
        return Internal::fromOcct(Internal::tightBox(Access::shape(*this)));
    });
}

Status Brep::transform(const Placement &placement, Vector3 translation)
{
    return Internal::guarded("transform", [&]() -> Status {
        const gp_Vec x = Internal::toOcct(placement.xAxis);
        const gp_Vec y = Internal::toOcct(placement.yAxis);
        constexpr double unitTolerance = 1e-9;
        // The axes must arrive as unit vectors at right angles. gp_Dir would normalise a longer
        // axis without complaint, and a scaled placement would then be taken for a rigid one.
        if (std::abs(x.Magnitude() - 1) > unitTolerance || std::abs(y.Magnitude() - 1) > unitTolerance ||
            std::abs(x.Dot(y)) > unitTolerance) {
            return Error{"transform: the axes are not orthonormal"};
        }
        // This comes after the check of the axes, so a bad placement is reported even for an empty
        // B-rep.
        if (!hasGeometry()) {
            return {};
        }
        // From the placement's frame into the world: the inverse of the world-to-frame map.
        gp_Trsf toFrame;
        // The third axis is the cross product of the first two, so the frame is right-handed and
        // the map cannot mirror the shape.
        toFrame.SetTransformation(gp_Ax3(Internal::toOcct(placement.origin), gp_Dir(x.Crossed(y)), gp_Dir(x)));
        gp_Trsf shift;
        shift.SetTranslation(Internal::toOcct(translation));
        // The right-hand factor acts first: the point goes from the frame into the world and is
        // then shifted along the world's axes. With the origin at (10, 0, 0), unturned axes and a
        // translation of (0, 5, 0), the point (1, 2, 0) goes to (11, 2, 0) and then to (11, 7, 0).
        const gp_Trsf map = shift * toFrame.Inverted();
        // A plain region whose topology was never asked for stays plain: its points are
        // mapped as Open CASCADE maps vertices, where the map keeps the plane z = 0.
        if (const Internal::PlainRegion *plain = impl->forms->plainAtHand(); plain && !impl->forms->shapeAtHand()) {
            // An empty result, for a map that leaves the plane, falls through to the mapping of
            // the full shape below.
            if (auto mapped = Internal::mappedPlain(*plain, map)) {
                impl->forms = std::make_shared<Internal::BrepForms>(std::move(*mapped));
                return {};
            }
        }
        // The last argument asks for copied geometry. Without it a rigid map would only set a
        // location on the shared shape, and canonical(), which may replace curves inside edges,
        // would be working on edges that other B-reps hold too.
        BRepBuilderAPI_Transform transformer(Access::shape(*this), map, Standard_True);
        if (!transformer.IsDone()) {
            return Error{"transform: the shape could not be mapped"};
        }
        // Mapping produces new numbers, so they are settled again. The forms are replaced only
        // when everything before has succeeded; a failure leaves the B-rep as it was.
        impl->forms = std::make_shared<Internal::BrepForms>(Internal::canonical(transformer.Shape()));
        return {};
    });
}

Status Brep::scale(double sx, double sy)
{
    return Internal::guarded("scale", [&]() -> Status {
        // The negated comparisons refuse NaN along with zero, which would flatten the shape, and
        // negative factors, which would mirror it.
        if (!(sx > 0) || !(sy > 0)) {
            return Error{"scale: the factors must be positive"};
        }
        // Factors of 1 must not reach the general transformation, which turns lines and circles
        // into B-splines even when nothing moves.
        if (!hasGeometry() || (sx == 1 && sy == 1)) {
            return {};
        }
        // The map starts as the identity, so z and the origin stay put. With sx = 2 and sy = 1 a
        // unit circle round the origin becomes an ellipse reaching 2 along x and 1 along y.
        gp_GTrsf map;
        map.SetValue(1, 1, sx);
        map.SetValue(2, 2, sy);
        BRepBuilderAPI_GTransform transformer(Access::shape(*this), map, Standard_True);
        if (!transformer.IsDone()) {
            return Error{"scale: the shape could not be mapped"};
        }
        impl->forms = std::make_shared<Internal::BrepForms>(Internal::canonical(transformer.Shape()));
        return {};
    });
}

} // namespace brepkit

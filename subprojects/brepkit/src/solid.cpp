// Solids: numbering of the shape's entities, evaluation at relative parameters, the
// planarity and linearity tests, mass properties, boxes and the small builders.

#include "shapecheck.hpp"
#include "solidinternal.hpp"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Extrema_ExtPS.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_ExtremaSurfaceSurface.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Conic.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <unordered_map>

namespace brepkit {

using Internal::SolidAccess;

namespace {

// Stands in for the Impl of a solid that holds none, so faceColors can return a reference and
// withFaceColors has something to copy. The object is a function-local static, so the reference
// stays valid after the call returns.
const Solid::Impl &nullImpl()
{
    static const Solid::Impl empty;
    return empty;
}

// Peels off rectangular trims until the cast yields a null handle, however many are nested. A trim
// only restricts the parameter range, so the basis decides the surface's kind: a trimmed plane
// comes out as a Geom_Plane.
Handle(Geom_Surface) basisSurface(Handle(Geom_Surface) s)
{
    while (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) {
        s = trimmed->BasisSurface();
    }
    return s;
}

Error indexError(const char *what, std::uint32_t index)
{
    return Error{std::string(what) + " index " + std::to_string(index) + " out of range"};
}

// Open CASCADE keeps a face's surface and an edge's curve in their own frame and the
// shape's location beside them; every result is moved by that location into the solid.
struct Located
{
    gp_Trsf trsf;
    bool moved = false;

    void locate(const TopLoc_Location &loc)
    {
        // With an identity location moved stays false, and the accessors below then hand back
        // their input without a transformation or a geometry copy.
        if (!loc.IsIdentity()) {
            trsf = loc.Transformation();
            moved = true;
        }
    }
    // A point or vector of the geometry's frame in the solid.
    template <class T> [[nodiscard]] T placed(const T &value) const { return moved ? value.Transformed(trsf) : value; }
    // A point of the solid in the geometry's frame.
    [[nodiscard]] gp_Pnt local(const gp_Pnt &point) const { return moved ? point.Transformed(trsf.Inverted()) : point; }
    // The geometry itself where it stands in the solid, else a moved copy.
    template <class Geometry> [[nodiscard]] Handle(Geometry) placedGeometry(const Handle(Geometry) &geometry) const
    {
        return moved ? Handle(Geometry)::DownCast(geometry->Transformed(trsf)) : geometry;
    }
};

struct LocatedSurface : Located
{
    Handle(Geom_Surface) surface;
};

// The surface comes back in its own frame and the location is recorded beside it, so points and
// vectors read from it must go through placed(). A face without a surface throws, so callers may
// dereference surface without a check.
LocatedSurface surfaceOf(const TopoDS_Face &face)
{
    TopLoc_Location loc;
    LocatedSurface s;
    s.surface = BRep_Tool::Surface(face, loc);
    s.locate(loc);
    if (s.surface.IsNull()) {
        throw Standard_Failure("face without surface");
    }
    return s;
}

struct LocatedCurve : Located
{
    Handle(Geom_Curve) curve;
    // The edge's parameter range on curve. Relative parameter r stands for first + r * (last -
    // first).
    double first = 0;
    double last = 0;
};

// Counterpart of surfaceOf for edges. An edge may carry only curves in the parameter space of its
// faces and no 3-D curve; that case throws here instead of handing on a null handle.
LocatedCurve curveOf(const TopoDS_Edge &edge)
{
    TopLoc_Location loc;
    LocatedCurve c;
    c.curve = BRep_Tool::Curve(edge, loc, c.first, c.last);
    c.locate(loc);
    if (c.curve.IsNull()) {
        throw Standard_Failure("edge without 3-D curve");
    }
    return c;
}

// The nearest pair of points that an extrema search between two surfaces or two curves
// found, or none.
template <class Extrema> std::optional<std::array<Point3, 2>> nearestPoints(const Extrema &extrema)
{
    // Without this test NearestPoints would be asked for a solution that does not exist. The pair
    // keeps the order of the search's arguments: the first point lies on the first surface or
    // curve.
    if (extrema.NbExtrema() == 0) {
        return std::nullopt;
    }
    gp_Pnt pa, pb;
    extrema.NearestPoints(pa, pb);
    return std::array<Point3, 2>{Internal::fromOcct(pa), Internal::fromOcct(pb)};
}

// Parameters (u, v) of the relative point (s, t) of the face's box.
std::array<double, 2> absoluteUv(const std::array<double, 4> &box, double s, double t)
{
    // The box is ordered {u0, v0, u1, v1}, so index 2 pairs with 0 and 3 with 1. For the box {2,
    // 0, 6, 1}, (0.25, 0.5) gives u = 2 + 0.25 * 4 = 3 and v = 0.5. Nothing is clamped: s or t
    // outside 0..1 gives a parameter outside the box.
    return {box[0] + s * (box[2] - box[0]), box[1] + t * (box[3] - box[1])};
}

// Small nets of degree 1 in both directions get the loose tolerance, the rest the strict one. A 2
// by 2 patch with one corner 1e-5 out of plane therefore counts as planar, while a net of 5 by 2
// poles with the same deviation does not.
bool planarBSplineNet(const Handle(Geom_BSplineSurface) &s)
{
    if (s->UDegree() == 1 && s->VDegree() == 1 && s->NbUPoles() < 5 && s->NbVPoles() < 5) {
        return GeomLib_IsPlanarSurface(s, 1e-4).IsPlanar();
    }
    return GeomLib_IsPlanarSurface(s, 1e-12).IsPlanar();
}

} // namespace

namespace Internal {

// The location is read but not applied, because moving a surface does not change whether it is
// flat. A face without a surface is reported as not planar rather than thrown on, unlike in
// surfaceOf, since make asks this for every face.
bool isPlanarSurface(const TopoDS_Face &face)
{
    TopLoc_Location loc;
    Handle(Geom_Surface) s = BRep_Tool::Surface(face, loc);
    if (s.IsNull()) {
        return false;
    }
    s = basisSurface(s);
    if (s->IsKind(STANDARD_TYPE(Geom_Plane))) {
        return true;
    }
    if (auto bspline = Handle(Geom_BSplineSurface)::DownCast(s)) {
        return planarBSplineNet(bspline);
    }
    return GeomLib_IsPlanarSurface(s, 1e-12).IsPlanar();
}

// Fixes the numbering that the rest of the class relies on. The indexed maps count from 1 and the
// public indices from 0, hence the + 1 at each lookup. A face, edge or vertex shared within the
// shape gets one number, that of its first occurrence in the traversal.
Solid SolidAccess::make(TopoDS_Shape shape, double tolerance, std::vector<std::optional<Rgb>> colors)
{
    auto d = std::make_shared<Solid::Impl>();
    d->shape = std::move(shape);
    d->tolerance = tolerance;
    TopExp::MapShapes(d->shape, TopAbs_FACE, d->faces);
    for (TopExp_Explorer ex(d->shape, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge &e = TopoDS::Edge(ex.Current());
        // Degenerated edges, such as the one at a sphere's pole, have no 3-D curve. Numbering them
        // would make curveOf throw for an index below edgeCount().
        if (!BRep_Tool::Degenerated(e)) {
            d->edges.Add(e);
        }
    }
    TopExp::MapShapes(d->shape, TopAbs_VERTEX, d->vertices);
    const int faceCount = d->faces.Extent();
    d->planar.resize(faceCount);
    for (int f = 0; f < faceCount; ++f) {
        d->planar[f] = isPlanarSurface(TopoDS::Face(d->faces(f + 1)));
    }
    // An empty list means no colours at all; otherwise entry f belongs to face f, so the sizes
    // have to agree. Code that indexes colors by face relies on this.
    if (!colors.empty() && static_cast<int>(colors.size()) != faceCount) {
        throw Standard_Failure("face colour list does not match the faces");
    }
    d->colors = std::move(colors);
    Solid s;
    s.impl = std::move(d);
    return s;
}

} // namespace Internal

// Computes the boxes of all faces on the first request and answers later ones from the stored
// table. The index is not checked here, so callers compare it with faceCount() first.
const std::array<double, 4> &Solid::Impl::uvBox(std::uint32_t face) const
{
    // call_once makes concurrent first callers wait for a single computation. If UVBounds throws,
    // the flag stays unset and the next call tries again, which is why the table is filled locally
    // and moved into place only when complete.
    std::call_once(uvBoxes->computed, [this] {
        std::vector<std::array<double, 4>> boxes(static_cast<std::size_t>(faces.Extent()));
        for (int f = 0; f < faces.Extent(); ++f) {
            const TopoDS_Face face = TopoDS::Face(faces(f + 1).Oriented(TopAbs_FORWARD));
            double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
            // UVBounds writes in the order u0, u1, v0, v1, but the box is stored as {u0, v0, u1,
            // v1}. Code that reads a box must use the stored order.
            BRepTools::UVBounds(face, u0, u1, v0, v1);
            boxes[static_cast<std::size_t>(f)] = {u0, v0, u1, v1};
        }
        uvBoxes->boxes = std::move(boxes);
    });
    return uvBoxes->boxes[face];
}

Solid::Solid() = default;
Solid::~Solid() = default;
// Copying a Solid copies the pointer, so copies share one Impl. An Impl must therefore not be
// changed once a Solid holds it; withFaceColors works on a copy for this reason.
Solid::Solid(const Solid &) = default;
Solid::Solid(Solid &&) noexcept = default;
Solid &Solid::operator=(const Solid &) = default;
Solid &Solid::operator=(Solid &&) noexcept = default;

bool Solid::isNull() const
{
    return !SolidAccess::holdsShape(*this);
}

double Solid::tolerance() const
{
    // A solid without an Impl reports the same 1e-4 that makeBox and makeCylinder assign.
    return impl ? impl->tolerance : 1e-4;
}

double Solid::widestGap() const
{
    return impl ? Internal::widestGap(impl->shape).width : 0;
}

std::uint32_t Solid::faceCount() const
{
    return impl ? static_cast<std::uint32_t>(impl->faces.Extent()) : 0;
}

std::uint32_t Solid::edgeCount() const
{
    return impl ? static_cast<std::uint32_t>(impl->edges.Extent()) : 0;
}

std::uint32_t Solid::vertexCount() const
{
    return impl ? static_cast<std::uint32_t>(impl->vertices.Extent()) : 0;
}

const std::vector<std::optional<Rgb>> &Solid::faceColors() const
{
    return (impl ? *impl : nullImpl()).colors;
}

// ---- faces ---------------------------------------------------------------------

std::array<double, 4> Solid::faceParameterBox(std::uint32_t face) const
{
    // An index out of range gives an all-zero box instead of an error, as the return type has no
    // room for one.
    if (face >= faceCount()) {
        return {0, 0, 0, 0};
    }
    return impl->uvBox(face);
}

Result<Point3> Solid::facePoint(std::uint32_t face, double s, double t) const
{
    return Internal::guarded("face point", [&]() -> Result<Point3> {
        if (face >= faceCount()) {
            return indexError("face", face);
        }
        const LocatedSurface ls = surfaceOf(TopoDS::Face(impl->faces(face + 1)));
        const auto uv = absoluteUv(impl->uvBox(face), s, t);
        return Internal::fromOcct(ls.placed(ls.surface->Value(uv[0], uv[1])));
    });
}

// The normal is the cross product of the surface's u and v derivatives, scaled to length 1. The
// face's orientation flag is not consulted, so on a reversed face the result follows the surface
// and not the side the face presents.
Result<Vector3> Solid::faceNormal(std::uint32_t face, double s, double t) const
{
    return Internal::guarded("face normal", [&]() -> Result<Vector3> {
        if (face >= faceCount()) {
            return indexError("face", face);
        }
        const LocatedSurface ls = surfaceOf(TopoDS::Face(impl->faces(face + 1)));
        const auto uv = absoluteUv(impl->uvBox(face), s, t);
        gp_Pnt p;
        gp_Vec du, dv;
        ls.surface->D1(uv[0], uv[1], p, du, dv);
        gp_Vec n = du.Crossed(dv);
        // The limit applies to the squared length, so only a product that has practically vanished
        // takes the slower route. Normalizing such a vector would divide by zero or by noise.
        if (n.SquareMagnitude() < 1e-300) {
            // A singular point (a pole or an apex): the limit normal, where there is one.
            GeomLProp_SLProps props(ls.surface, uv[0], uv[1], 2, 1e-9);
            if (!props.IsNormalDefined()) {
                return Error{"face normal: undefined at the point"};
            }
            n = gp_Vec(props.Normal());
        }
        n.Normalize();
        return Internal::fromOcct(ls.placed(n));
    });
}

// The derivatives are by the surface's own u and v, not by the relative s and t. On a box that is
// 4 wide in u, the change per unit of s is 4 times the first vector.
Result<std::array<Vector3, 2>> Solid::faceDerivatives(std::uint32_t face, double s, double t) const
{
    return Internal::guarded("face derivatives", [&]() -> Result<std::array<Vector3, 2>> {
        if (face >= faceCount()) {
            return indexError("face", face);
        }
        const LocatedSurface ls = surfaceOf(TopoDS::Face(impl->faces(face + 1)));
        const auto uv = absoluteUv(impl->uvBox(face), s, t);
        gp_Pnt p;
        gp_Vec du, dv;
        ls.surface->D1(uv[0], uv[1], p, du, dv);
        return std::array<Vector3, 2>{Internal::fromOcct(ls.placed(du)), Internal::fromOcct(ls.placed(dv))};
    });
}

Result<std::array<double, 2>> Solid::closestFaceParameters(std::uint32_t face, Point3 point) const
{
    return Internal::guarded("closest face point", [&]() -> Result<std::array<double, 2>> {
        if (face >= faceCount()) {
            return indexError("face", face);
        }
        const LocatedSurface ls = surfaceOf(TopoDS::Face(impl->faces(face + 1)));
        // Moving the one point into the surface's frame avoids copying the surface. The answer
        // consists of parameters, so nothing has to be moved back afterwards.
        const gp_Pnt p = ls.local(Internal::toOcct(point));
        const auto &b = impl->uvBox(face);
        // The projection takes its bounds as u range then v range, hence the index order 0, 2, 1,
        // 3 on a box stored as {u0, v0, u1, v1}.
        GeomAPI_ProjectPointOnSurf projection(p, ls.surface, b[0], b[2], b[1], b[3], 1e-9);
        if (projection.NbPoints() == 0) {
            return Error{"closest face point: no solution"};
        }
        double u = 0, v = 0;
        projection.LowerDistanceParameters(u, v);
        const double du = b[2] - b[0];
        const double dv = b[3] - b[1];
        // Inverse of absoluteUv: in a u range of 2 to 6, u = 3 becomes (3 - 2) / 4 = 0.25. A range
        // of zero width gives 0 instead of a division by zero.
        return std::array<double, 2>{du != 0 ? (u - b[0]) / du : 0.0, dv != 0 ? (v - b[1]) / dv : 0.0};
    });
}

// The search runs on the two surfaces within their parameter boxes, not on the trimmed faces, so a
// point found may lie in a hole or beyond a face's outline. An empty optional means that the
// search ran but found no pair.
Result<std::optional<std::array<Point3, 2>>> Solid::closestFacePoints(std::uint32_t faceA, std::uint32_t faceB) const
{
    using R = std::optional<std::array<Point3, 2>>;
    return Internal::guarded("closest face points", [&]() -> Result<R> {
        if (faceA >= faceCount() || faceB >= faceCount()) {
            // If either index is out of range, the larger one certainly is. With 6 faces and the
            // indices 2 and 9, the message names 9.
            return indexError("face", std::max(faceA, faceB));
        }
        const LocatedSurface a = surfaceOf(TopoDS::Face(impl->faces(faceA + 1)));
        const LocatedSurface b = surfaceOf(TopoDS::Face(impl->faces(faceB + 1)));
        const auto &ba = impl->uvBox(faceA);
        const auto &bb = impl->uvBox(faceB);
        // Each surface has its own location, and the extrema search needs both in one frame. So
        // the geometry itself is moved into the solid here, and the points found need no further
        // placing.
        const GeomAPI_ExtremaSurfaceSurface extrema(a.placedGeometry(a.surface), b.placedGeometry(b.surface), ba[0], ba[2],
                                                    ba[1], ba[3], bb[0], bb[2], bb[1], bb[3]);
        return nearestPoints(extrema);
    });
}

Result<double> Solid::faceArea(std::uint32_t face) const
{
    return Internal::guarded("face area", [&]() -> Result<double> {
        if (face >= faceCount()) {
            return indexError("face", face);
        }
        GProp_GProps props;
        // Integrates over the trimmed face, holes left out, and not over the whole parameter box.
        // With unit density the mass is the area.
        BRepGProp::SurfaceProperties(impl->faces(face + 1), props);
        return props.Mass();
    });
}

bool Solid::isPlanarFace(std::uint32_t face) const
{
    // Reads the flag that make worked out for each face, so the call is cheap. An index out of
    // range counts as not planar.
    return face < faceCount() && impl->planar[face];
}

// ---- edges ---------------------------------------------------------------------

std::array<double, 2> Solid::edgeParameterRange(std::uint32_t edge) const
{
    if (edge >= edgeCount()) {
        return {0, 0};
    }
    double first = 0, last = 0;
    BRep_Tool::Range(TopoDS::Edge(impl->edges(edge + 1)), first, last);
    return {first, last};
}

Result<Point3> Solid::edgePoint(std::uint32_t edge, double r) const
{
    return Internal::guarded("edge point", [&]() -> Result<Point3> {
        if (edge >= edgeCount()) {
            return indexError("edge", edge);
        }
        const LocatedCurve c = curveOf(TopoDS::Edge(impl->edges(edge + 1)));
        return Internal::fromOcct(c.placed(c.curve->Value(c.first + r * (c.last - c.first))));
    });
}

// The derivative by the curve's own parameter, not normalized and not scaled to r. It points
// towards growing parameter; the edge's orientation is not applied.
Result<Vector3> Solid::edgeTangent(std::uint32_t edge, double r) const
{
    return Internal::guarded("edge tangent", [&]() -> Result<Vector3> {
        if (edge >= edgeCount()) {
            return indexError("edge", edge);
        }
        const LocatedCurve c = curveOf(TopoDS::Edge(impl->edges(edge + 1)));
        gp_Pnt p;
        gp_Vec d;
        c.curve->D1(c.first + r * (c.last - c.first), p, d);
        return Internal::fromOcct(c.placed(d));
    });
}

Result<double> Solid::edgeLength(std::uint32_t edge) const
{
    return Internal::guarded("edge length", [&]() -> Result<double> {
        if (edge >= edgeCount()) {
            return indexError("edge", edge);
        }
        const TopoDS_Edge &e = TopoDS::Edge(impl->edges(edge + 1));
        BRepAdaptor_Curve curve(e);
        // The edge's own tolerance is accuracy enough for the length, with 1e-9 as a floor so that
        // the integration is never asked for a tolerance of zero.
        return GCPnts_AbscissaPoint::Length(curve, std::max(BRep_Tool::Tolerance(e), 1e-9));
    });
}

// Decides by the curve's type where that settles the matter and by distance from the chord
// otherwise. An index out of range and a failed evaluation both count as not straight, as the last
// line shows.
bool Solid::isStraightEdge(std::uint32_t edge, double tolerance) const
{
    auto result = Internal::guarded("straight edge", [&]() -> Result<bool> {
        if (edge >= edgeCount()) {
            return false;
        }
        const LocatedCurve c = curveOf(TopoDS::Edge(impl->edges(edge + 1)));
        const Handle(Geom_Curve) basis = Internal::basisOf(c.curve);
        if (basis->IsKind(STANDARD_TYPE(Geom_Line))) {
            return true;
        }
        // A conic is refused by type, before any measuring, so even an arc so flat that it stays
        // within tolerance of its chord is not straight.
        if (basis->IsKind(STANDARD_TYPE(Geom_Conic))) {
            return false;
        }
        const gp_Pnt a = c.curve->Value(c.first);
        const gp_Pnt b = c.curve->Value(c.last);
        // Ends that coincide, as on a closed edge, give no direction to measure against, and
        // normalizing the vector between them would fail.
        if (a.SquareDistance(b) < tolerance * tolerance) {
            return false;
        }
        const gp_Vec axis = gp_Vec(a, b).Normalized();
        // The axis has length 1, so the cross product's length is the distance of p from the line
        // through a. Both sides are squared to spare the root.
        const auto offLine = [&](const gp_Pnt &p) { return gp_Vec(a, p).Crossed(axis).SquareMagnitude() >= tolerance * tolerance; };
        // Poles bound the curve: all on the line means a line; else sample the curve.
        if (auto bspline = Handle(Geom_BSplineCurve)::DownCast(basis)) {
            bool polesOnLine = true;
            for (int i = 1; i <= bspline->NbPoles() && polesOnLine; ++i) {
                polesOnLine = !offLine(c.placed(bspline->Pole(i)));
            }
            if (polesOnLine) {
                return true;
            }
        }
        constexpr int samples = 32;
        // Tests the 31 interior points only, since the two ends define the line. On a parameter
        // range of 0 to 64 these are 2, 4 and so on up to 62.
        for (int i = 1; i < samples; ++i) {
            if (offLine(c.curve->Value(c.first + (c.last - c.first) * i / samples))) {
                return false;
            }
        }
        return true;
    });
    return result.ok() && result.value();
}

// Takes the circle directly from a Geom_Circle. Other curves, such as a spline that traces an arc,
// get a circle fitted through three points, which is then checked along the edge. An empty
// optional means not circular; for an arc the full circle is returned.
Result<std::optional<Circle>> Solid::edgeCircle(std::uint32_t edge) const
{
    using R = std::optional<Circle>;
    return Internal::guarded("edge circle", [&]() -> Result<R> {
        if (edge >= edgeCount()) {
            return indexError("edge", edge);
        }
        const LocatedCurve c = curveOf(TopoDS::Edge(impl->edges(edge + 1)));
        const Handle(Geom_Curve) basis = Internal::basisOf(c.curve);
        if (auto circle = Handle(Geom_Circle)::DownCast(basis)) {
            const gp_Circ circ = c.placed(circle->Circ());
            return R{Circle{Internal::fromOcct(circ.Location()), Internal::fromOcct(gp_Vec(circ.Axis().Direction())),
                            circ.Radius()}};
        }
        // Straight edges are sorted out before the fit, where three nearly collinear points could
        // yield a circle of enormous radius.
        if (basis->IsKind(STANDARD_TYPE(Geom_Line)) || isStraightEdge(edge, 1e-4)) {
            return R{};
        }
        const auto at = [&](double r) { return c.placed(c.curve->Value(c.first + r * (c.last - c.first))); };
        // The limit is squared: ends closer than 1e-4 count as closed. Start and end are then the
        // same point, so the fit uses the points at 0, 1/3 and 2/3 instead of 0, 1/2 and 1.
        const bool closed = at(0).SquareDistance(at(1)) < 1e-8;
        const gp_Pnt p1 = at(0);
        const gp_Pnt p2 = closed ? at(1.0 / 3) : at(0.5);
        const gp_Pnt p3 = closed ? at(2.0 / 3) : at(1);
        const gp_Vec a(p1, p2);
        const gp_Vec b(p1, p3);
        const gp_Vec n = a.Crossed(b);
        // The length of n is twice the area of the triangle p1, p2, p3. Near zero the points are
        // collinear or coincide, and the division below would blow up.
        if (n.SquareMagnitude() < 1e-24) {
            return R{};
        }
        // Centre of the circle through the three points.
        const gp_Vec toCentre = (n.Crossed(a) * b.SquareMagnitude() + b.Crossed(n) * a.SquareMagnitude()) /
                                (2 * n.SquareMagnitude());
        // With p1 at the origin, a = (2, 0, 0) and b = (0, 2, 0), n is (0, 0, 4) and toCentre is
        // ((0, 32, 0) + (32, 0, 0)) / 32 = (1, 1, 0). It runs from a point on the circle to the
        // centre, so its length is the radius.
        const gp_Pnt centre = p1.Translated(toCentre);
        const double radius = toCentre.Magnitude();
        const gp_Vec normal = n.Normalized();
        constexpr int samples = 16;
        // Three points always fit some circle, so 17 points along the edge have to confirm it.
        // Distance from the plane and deviation from the radius are tested separately, each
        // against 1e-4; an ellipse fails the second test.
        for (int i = 0; i <= samples; ++i) {
            const gp_Vec d(centre, at(double(i) / samples));
            const double offPlane = d.Dot(normal);
            // Rounding can push the difference slightly below zero. Without the max the root would
            // be NaN, whose comparison below is false, and the sample would pass unchecked.
            const double inPlane = std::sqrt(std::max(0.0, d.SquareMagnitude() - offPlane * offPlane));
            if (std::abs(offPlane) >= 1e-4 || std::abs(inPlane - radius) >= 1e-4) {
                return R{};
            }
        }
        return R{Circle{Internal::fromOcct(centre), Internal::fromOcct(normal), radius}};
    });
}

Result<std::vector<Point3>> Solid::edgePolyline(std::uint32_t edge, double r0, double r1, double chordTolerance) const
{
    return Internal::guarded("edge polyline", [&]() -> Result<std::vector<Point3>> {
        if (edge >= edgeCount()) {
            return indexError("edge", edge);
        }
        const TopoDS_Edge &e = TopoDS::Edge(impl->edges(edge + 1));
        // The adaptor applies the edge's location itself, so the values taken from it are already
        // in the solid and must not be placed a second time.
        BRepAdaptor_Curve curve(e);
        const double u0 = curve.FirstParameter();
        const double u1 = curve.LastParameter();
        // On a range of 2 to 6, r0 = 0.25 and r1 = 1 select the parameters 3 to 6.
        const double ua = u0 + r0 * (u1 - u0);
        const double ub = u0 + r1 * (u1 - u0);
        std::vector<Point3> points;
        if (curve.GetType() == GeomAbs_Line) {
            points.push_back(Internal::fromOcct(curve.Value(ua)));
            points.push_back(Internal::fromOcct(curve.Value(ub)));
            return points;
        }
        // An angle limit of M_PI leaves the spacing to the chord tolerance. The floor of 1e-9
        // keeps a zero or negative tolerance from the sampler, and the minimum of 2 points keeps
        // both ends.
        GCPnts_TangentialDeflection sampler(curve, ua, ub, M_PI, std::max(chordTolerance, 1e-9), 2);
        for (int i = 1; i <= sampler.NbPoints(); ++i) {
            points.push_back(Internal::fromOcct(sampler.Value(i)));
        }
        return points;
    });
}

Result<double> Solid::closestEdgeParameter(std::uint32_t edge, Point3 point) const
{
    return Internal::guarded("closest edge point", [&]() -> Result<double> {
        if (edge >= edgeCount()) {
            return indexError("edge", edge);
        }
        const LocatedCurve c = curveOf(TopoDS::Edge(impl->edges(edge + 1)));
        // As for faces, the point goes into the curve's frame and the parameter found needs no
        // move back. It is then made relative to first and last, so that edgePoint accepts it.
        const gp_Pnt p = c.local(Internal::toOcct(point));
        GeomAPI_ProjectPointOnCurve projection(p, c.curve, c.first, c.last);
        if (projection.NbPoints() == 0) {
            return Error{"closest edge point: no solution"};
        }
        const double u = projection.LowerDistanceParameter();
        return c.last != c.first ? (u - c.first) / (c.last - c.first) : 0.0;
    });
}

Result<std::optional<std::array<Point3, 2>>> Solid::closestEdgePoints(std::uint32_t edgeA, std::uint32_t edgeB) const
{
    using R = std::optional<std::array<Point3, 2>>;
    return Internal::guarded("closest edge points", [&]() -> Result<R> {
        if (edgeA >= edgeCount() || edgeB >= edgeCount()) {
            return indexError("edge", std::max(edgeA, edgeB));
        }
        const LocatedCurve a = curveOf(TopoDS::Edge(impl->edges(edgeA + 1)));
        const LocatedCurve b = curveOf(TopoDS::Edge(impl->edges(edgeB + 1)));
        const GeomAPI_ExtremaCurveCurve extrema(a.placedGeometry(a.curve), b.placedGeometry(b.curve), a.first, a.last,
                                                b.first, b.last);
        return nearestPoints(extrema);
    });
}

Result<Point3> Solid::vertexPoint(std::uint32_t vertex) const
{
    return Internal::guarded("vertex point", [&]() -> Result<Point3> {
        if (vertex >= vertexCount()) {
            return indexError("vertex", vertex);
        }
        return Internal::fromOcct(BRep_Tool::Pnt(TopoDS::Vertex(impl->vertices(static_cast<int>(vertex) + 1))));
    });
}

// ---- the whole solid ------------------------------------------------------------

Result<MassProperties> Solid::massProperties() const
{
    return Internal::guarded("mass properties", [&]() -> Result<MassProperties> {
        MassProperties m;
        if (isNull()) {
            return m;
        }
        GProp_GProps surface;
        BRepGProp::SurfaceProperties(impl->shape, surface);
        GProp_GProps volume;
        BRepGProp::VolumeProperties(impl->shape, volume);
        m.area = surface.Mass();
        m.volume = volume.Mass();
        // The volume is signed, and negative where the faces are oriented inwards, hence the
        // absolute value. Without an enclosed volume, as with a flat sheet, the volume's centre is
        // meaningless and the surface's is used.
        const bool enclosesVolume = std::abs(m.volume) > 1e-12;
        m.centroid = Internal::fromOcct(enclosesVolume ? volume.CentreOfMass() : surface.CentreOfMass());
        return m;
    });
}

Result<Box3> Solid::boundingBox() const
{
    return Internal::guarded("bounding box", [&]() -> Result<Box3> {
        return isNull() ? Box3{} : Internal::fromOcct(Internal::quickBox(impl->shape));
    });
}

Result<Box3> Solid::tightBoundingBox() const
{
    return Internal::guarded("tight bounding box", [&]() -> Result<Box3> {
        return isNull() ? Box3{} : Internal::fromOcct(Internal::tightBox(impl->shape));
    });
}

namespace {
// How many edges of the solid bound the given number of faces (an edge counted once per
// face that holds it).
std::uint32_t edgesOnFaces(const Solid::Impl &impl, int faces)
{
    std::vector<int> uses(impl.edges.Extent(), 0);
    for (TopExp_Explorer f(impl.shape, TopAbs_FACE); f.More(); f.Next()) {
        for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
            // FindIndex ignores orientation, so an edge that two faces use in opposite directions
            // counts as one. It returns 0 for edges missing from the map, which are the
            // degenerated ones that make left out.
            const int index = impl.edges.FindIndex(e.Current());
            if (index > 0) {
                // The walk meets the seam of a closed face, such as a cylinder's side, twice
                // within that one face. It scores 2 and is therefore not reported as a free edge.
                ++uses[index - 1];
            }
        }
    }
    return static_cast<std::uint32_t>(std::count(uses.begin(), uses.end(), faces));
}
} // namespace

std::uint32_t Solid::freeEdgeCount() const
{
    return isNull() ? 0 : edgesOnFaces(*impl, 1);
}

// Edges with a count of zero belong to no face, such as wires lying beside the faces in the shape.
std::uint32_t Solid::looseEdgeCount() const
{
    return isNull() ? 0 : edgesOnFaces(*impl, 0);
}

Result<Solid> Solid::transformed(const Placement &placement) const
{
    return Internal::guarded("transform solid", [&]() -> Result<Solid> {
        if (isNull()) {
            return *this;
        }
        const gp_Ax3 frame(Internal::axesOf(placement));
        gp_Trsf trsf;
        // Reads the solid's coordinates as relative to frame and turns them into global ones. With
        // a frame at (10, 0, 0) and unturned axes, (1, 2, 3) goes to (11, 2, 3); swapping the
        // arguments would give the inverse motion.
        trsf.SetTransformation(frame, gp_Ax3());
        BRepBuilderAPI_Transform transform(impl->shape, trsf, true);
        // The transformation rebuilds the shape with the same structure, so faces keep their order
        // and the colours can be handed over by index.
        return SolidAccess::make(transform.Shape(), impl->tolerance, impl->colors);
    });
}

Result<Solid> Solid::withFaceColors(std::vector<std::optional<Rgb>> colors) const
{
    return Internal::guarded("face colours", [&]() -> Result<Solid> {
        // An empty list removes the colours. A null solid has no faces, so for it only the empty
        // list passes.
        if (!colors.empty() && colors.size() != faceCount()) {
            return Error{"face colours: one colour per face expected"};
        }
        // The Impl is copied because other solids may share it. A null solid gets a copy of the
        // empty one, so having an Impl does not mean having a shape, and isNull() is the test to
        // use.
        auto d = std::make_shared<Impl>(impl ? *impl : nullImpl());
        d->colors = std::move(colors);
        Solid s;
        s.impl = std::move(d);
        return s;
    });
}

// ---- comparison -------------------------------------------------------------------

namespace {

// With a tolerance the test is an absolute distance, and points exactly that far apart differ.
// Without one the limit grows with a's largest coordinate, to absorb rounding far from the origin:
// 1e-12 up to 1, and 5e-10 at 500.
bool pointsEqual(const gp_Pnt &a, const gp_Pnt &b, std::optional<double> tolerance)
{
    if (tolerance) {
        return a.SquareDistance(b) < *tolerance * *tolerance;
    }
    const double scale = std::max({1.0, std::abs(a.X()), std::abs(a.Y()), std::abs(a.Z())});
    return a.Distance(b) <= 1e-12 * scale;
}

// Compares entities pairwise by number, so equal geometry whose faces or edges come in another
// order is reported as different. Two null solids are equal, all their counts being zero.
bool compareSolids(const Solid &a, const Solid &b, std::optional<double> tolerance)
{
    if (a.faceCount() != b.faceCount() || a.edgeCount() != b.edgeCount() || a.vertexCount() != b.vertexCount()) {
        return false;
    }
    const auto same = [&](const Result<Point3> &p, const Result<Point3> &q) {
        // A point that cannot be evaluated counts as unequal, even if it fails in both solids.
        return p.ok() && q.ok() && pointsEqual(Internal::toOcct(p.value()), Internal::toOcct(q.value()), tolerance);
    };
    for (std::uint32_t v = 0; v < a.vertexCount(); ++v) {
        if (!same(a.vertexPoint(v), b.vertexPoint(v))) {
            return false;
        }
    }
    for (std::uint32_t e = 0; e < a.edgeCount(); ++e) {
        // The samples below use relative parameters, which hide a shifted or rescaled range. The
        // strict comparison therefore checks the ranges too, while the one with a tolerance looks
        // at positions alone.
        if (!tolerance) {
            const auto ra = a.edgeParameterRange(e);
            const auto rb = b.edgeParameterRange(e);
            if (std::abs(ra[0] - rb[0]) > 1e-12 * std::max(1.0, std::abs(ra[0])) ||
                std::abs(ra[1] - rb[1]) > 1e-12 * std::max(1.0, std::abs(ra[1]))) {
                return false;
            }
        }
        for (int k = 0; k <= 8; ++k) {
            if (!same(a.edgePoint(e, k / 8.0), b.edgePoint(e, k / 8.0))) {
                return false;
            }
        }
    }
    for (std::uint32_t f = 0; f < a.faceCount(); ++f) {
        // A grid of 25 points over the parameter box, on the surface and regardless of the trim.
        // The outline is covered by the edges compared above.
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                if (!same(a.facePoint(f, i / 4.0, j / 4.0), b.facePoint(f, i / 4.0, j / 4.0))) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool geometricallyEqual(const Solid &a, const Solid &b)
{
    return compareSolids(a, b, std::nullopt);
}

bool geometricallyEqual(const Solid &a, const Solid &b, double tolerance)
{
    return compareSolids(a, b, tolerance);
}

// ---- builders ---------------------------------------------------------------------

Result<Solid> makeBox(Point3 lower, Point3 upper)
{
    return Internal::guarded("box", [&]() -> Result<Solid> {
        BRepPrimAPI_MakeBox box(Internal::toOcct(lower), Internal::toOcct(upper));
        return SolidAccess::make(box.Solid(), 1e-4, {});
    });
}

Result<Solid> makeCylinder(const Placement &placement, double radius, double height)
{
    return Internal::guarded("cylinder", [&]() -> Result<Solid> {
        BRepPrimAPI_MakeCylinder cylinder(Internal::axesOf(placement), radius, height);
        return SolidAccess::make(cylinder.Solid(), 1e-4, {});
    });
}

Result<Solid> extrude(const Brep &planarFaces, Vector3 direction)
{
    return Internal::guarded("extrusion", [&]() -> Result<Solid> {
        const double length = std::hypot(direction.x, direction.y, direction.z);
        // The negated comparison also rejects NaN. The lower limit keeps out a sweep so short that
        // the base and the far face would lie within tolerance of each other.
        if (!std::isfinite(length) || !(length > planarFaces.tolerance()) || length > longestSweep) {
            return Error{"extrusion: the sweep vector must be finite, longer than the faces' tolerance and not longer "
                         "than 1e8"};
        }
        // The last argument makes the prism copy its base, so the new solid shares no geometry
        // with planarFaces.
        BRepPrimAPI_MakePrism prism(Internal::Access::shape(planarFaces), Internal::toOcct(direction), true);
        return SolidAccess::make(prism.Shape(), std::max(planarFaces.tolerance(), 1e-7), {});
    });
}

Result<Solid> compound(const std::vector<Solid> &solids)
{
    return Internal::guarded("compound", [&]() -> Result<Solid> {
        BRep_Builder builder;
        TopoDS_Compound c;
        builder.MakeCompound(c);
        double tolerance = 1e-7;
        std::vector<std::optional<Rgb>> colors;
        bool anyColor = false;
        // Runs ahead of the main loop because an uncoloured solid may precede the first coloured
        // one, and its faces then need empty entries to keep the list in step.
        for (const Solid &s : solids) {
            anyColor = anyColor || !s.faceColors().empty();
        }
        TopTools_IndexedMapOfShape seen;
        for (const Solid &s : solids) {
            // A null solid has no shape to add. If all are null or the list is empty, the result
            // is an empty compound without faces.
            if (s.isNull()) {
                continue;
            }
            const auto &d = SolidAccess::impl(s);
            builder.Add(c, d.shape);
            tolerance = std::max(tolerance, d.tolerance);
            if (anyColor) {
                for (int f = 1; f <= d.faces.Extent(); ++f) {
                    // Repeats the numbering that make will give the compound, where a shared face
                    // counts once. Add returns the index of a known face or the next free one, so
                    // only a new face exceeds the list's size. If a solid of 6 faces is listed
                    // twice, the second pass returns 1 to 6 and adds nothing, and the first
                    // occurrence sets the colour.
                    if (seen.Add(d.faces(f)) > static_cast<int>(colors.size())) {
                        colors.push_back(d.colors.empty() ? std::nullopt : d.colors[f - 1]);
                    }
                }
            }
        }
        return SolidAccess::make(c, tolerance, std::move(colors));
    });
}

} // namespace brepkit

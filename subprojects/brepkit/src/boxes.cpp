// Boxes of shapes: the quick box, which always holds the shape, and the tight box.
//
// Open CASCADE's quick box (BRepBndLib::Add) holds planes (through their edges),
// cylinders, cones and spheres (in closed form over the face's parameter rectangle) and
// B-splines whose rectangle stays within their bounds (by their poles). Every other
// surface is estimated: tori from circles at eight angles of the tube, which can fall
// short of a turned torus by several percent of the tube radius; surfaces of revolution
// and of extrusion, trimmed Bezier patches and B-splines whose rectangle reaches past
// their bounds from a grid of samples (at most 50 a side) with no allowance for the
// surface bulging between them. Here ring tori are boxed exactly over the rectangle, and
// the other faces by the control net of their B-spline form over the rectangle: the
// surface lies in the convex hull of its poles (the weights are positive), and short
// nets are split first so that the net lies close to the surface.

#include "brepkitinternal.hpp"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Torus.hxx>

#include <cmath>

namespace brepkit::Internal {

namespace {

// Spans per parameter direction of the refined control net: a circular arc of the net
// then bulges out by at most 1 - cos(pi / spans) of its radius over a full turn.
constexpr int hullSpans = 32;

// Planes, cylinders, cones and spheres: surfaces that Open CASCADE's quick box of a face
// always holds.
bool isElementary(GeomAbs_SurfaceType type)
{
    return type == GeomAbs_Plane || type == GeomAbs_Cylinder || type == GeomAbs_Cone || type == GeomAbs_Sphere;
}

// Whether Open CASCADE's quick box of the face holds it: elementary surfaces always;
// B-splines whose rectangle stays within their bounds, which it bounds by the poles of
// the spans that the rectangle meets.
bool boxedByOcct(const BRepAdaptor_Surface &face)
{
    if (isElementary(face.GetType())) {
        return true;
    }
    switch (face.GetType()) {
    case GeomAbs_BSplineSurface: {
        double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        face.BSpline()->Bounds(a0, a1, b0, b1);
        const double slack = Precision::Parametric(Precision::Confusion());
        return face.FirstUParameter() >= a0 - slack && face.LastUParameter() <= a1 + slack &&
               face.FirstVParameter() >= b0 - slack && face.LastVParameter() <= b1 + slack;
    }
    default:
        return false;
    }
}

// The largest value of a cos t + b sin t for t from t0 to t1.
double arcMaximum(double a, double b, double t0, double t1)
{
    const double turn = 2 * M_PI;
    const double peak = std::hypot(a, b);
    if (t1 - t0 >= turn) {
        return peak;
    }
    // Where the peak lies, brought to t0 .. t0 + 2 pi.
    const double at = t0 + std::fmod(std::fmod(std::atan2(b, a) - t0, turn) + turn, turn);
    if (at <= t1) {
        return peak;
    }
    return std::max(a * std::cos(t0) + b * std::sin(t0), a * std::cos(t1) + b * std::sin(t1));
}

// The exact box of a ring torus (major radius at least the minor one) over the rectangle:
// a point is O + (R + r cos v)(cos u X + sin u Y) + r sin v Z, and as R + r cos v is not
// negative, the extreme over u of each coordinate comes first and the one over v after.
void addTorus(const gp_Torus &torus, double u0, double u1, double v0, double v1, Bnd_Box &box)
{
    const gp_XYZ o = torus.Location().XYZ();
    const gp_XYZ x = torus.XAxis().Direction().XYZ();
    const gp_XYZ y = torus.YAxis().Direction().XYZ();
    const gp_XYZ z = torus.Axis().Direction().XYZ();
    const double big = torus.MajorRadius();
    const double small = torus.MinorRadius();
    double extremes[2][3];
    for (int k = 1; k <= 3; ++k) {
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? -1.0 : 1.0;
            const double g = arcMaximum(sign * x.Coord(k), sign * y.Coord(k), u0, u1);
            extremes[side][k - 1] = sign * (sign * o.Coord(k) + big * g + small * arcMaximum(g, sign * z.Coord(k), v0, v1));
        }
    }
    box.Update(extremes[0][0], extremes[0][1], extremes[0][2], extremes[1][0], extremes[1][1], extremes[1][2]);
}

// The rectangle kept within the surface's own bounds where it is not periodic, and to
// one period where it is.
void clampToSurface(const Geom_Surface &s, double &u0, double &u1, double &v0, double &v1)
{
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    s.Bounds(a0, a1, b0, b1);
    if (s.IsUPeriodic()) {
        u1 = std::min(u1, u0 + s.UPeriod());
    } else {
        u0 = std::max(u0, a0);
        u1 = std::min(u1, a1);
    }
    if (s.IsVPeriodic()) {
        v1 = std::min(v1, v0 + s.VPeriod());
    } else {
        v0 = std::max(v0, b0);
        v1 = std::min(v1, b1);
    }
}

// Splits a direction that has fewer than hullSpans spans into hullSpans equal ones, with
// knots of full multiplicity; a direction with as many spans is left as it is.
void refine(Geom_BSplineSurface &s, bool alongU)
{
    if ((alongU ? s.NbUKnots() : s.NbVKnots()) > hullSpans) {
        return;
    }
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s.Bounds(u0, u1, v0, v1);
    const double start = alongU ? u0 : v0;
    const double length = alongU ? u1 - u0 : v1 - v0;
    TColStd_Array1OfReal knots(1, hullSpans - 1);
    TColStd_Array1OfInteger mults(1, hullSpans - 1);
    for (int i = 1; i < hullSpans; ++i) {
        knots(i) = start + length * i / hullSpans;
        mults(i) = alongU ? s.UDegree() : s.VDegree();
    }
    if (alongU) {
        s.InsertUKnots(knots, mults, Precision::PConfusion(), Standard_False);
    } else {
        s.InsertVKnots(knots, mults, Precision::PConfusion(), Standard_False);
    }
}

// Adds a box that holds the surface over the rectangle. Throws Standard_Failure where
// the surface has no B-spline form.
void addSurfaceHull(Handle(Geom_Surface) s, double u0, double u1, double v0, double v1, Bnd_Box &box)
{
    while (const auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) {
        s = trimmed->BasisSurface();
    }
    if (const auto offset = Handle(Geom_OffsetSurface)::DownCast(s)) {
        // Every point lies at the offset distance from its basis point.
        Bnd_Box basis;
        addSurfaceHull(offset->BasisSurface(), u0, u1, v0, v1, basis);
        basis.Enlarge(std::abs(offset->Offset()));
        box.Add(basis);
        return;
    }
    clampToSurface(*s, u0, u1, v0, v1);
    if (!(u1 > u0) || !(v1 > v0)) {
        throw Standard_Failure("empty parameter rectangle");
    }
    const Handle(Geom_Surface) restricted = new Geom_RectangularTrimmedSurface(s, u0, u1, v0, v1);
    Handle(Geom_BSplineSurface) net = GeomConvert::SurfaceToBSplineSurface(restricted);
    if (net == s) {
        net = Handle(Geom_BSplineSurface)::DownCast(net->Copy()); // the face's own surface stays as it is
    }
    refine(*net, true);
    refine(*net, false);
    for (int i = 1; i <= net->NbUPoles(); ++i) {
        for (int j = 1; j <= net->NbVPoles(); ++j) {
            box.Add(net->Pole(i, j));
        }
    }
}

void addFace(const TopoDS_Face &face, Bnd_Box &box)
{
    if (BRep_Tool::Surface(face).IsNull()) {
        BRepBndLib::Add(face, box, Standard_False);
        return;
    }
    // Planes, cylinders, cones and spheres are boxed by Open CASCADE whatever their
    // rectangle: their type is read without it, since the rectangle of a face whose
    // edges carry no curves on the surface costs a projection of every edge.
    if (isElementary(BRepAdaptor_Surface(face, Standard_False).GetType())) {
        BRepBndLib::Add(face, box, Standard_False);
        return;
    }
    const BRepAdaptor_Surface restricted(face);
    if (boxedByOcct(restricted)) {
        BRepBndLib::Add(face, box, Standard_False);
        return;
    }
    const double u0 = restricted.FirstUParameter();
    const double u1 = restricted.LastUParameter();
    const double v0 = restricted.FirstVParameter();
    const double v1 = restricted.LastVParameter();
    Bnd_Box faceBox;
    try {
        if (restricted.GetType() == GeomAbs_Torus && restricted.Torus().MajorRadius() >= restricted.Torus().MinorRadius()) {
            addTorus(restricted.Torus(), u0, u1, v0, v1, faceBox);
        } else {
            addSurfaceHull(BRep_Tool::Surface(face), u0, u1, v0, v1, faceBox);
        }
        faceBox.Enlarge(BRep_Tool::Tolerance(face));
    } catch (const Standard_Failure &) {
        // No B-spline form: Open CASCADE's estimate and its optimised box together.
        faceBox.SetVoid();
        BRepBndLib::Add(face, faceBox, Standard_False);
        BRepBndLib::AddOptimal(face, faceBox, Standard_False, Standard_True);
    }
    box.Add(faceBox);
}

} // namespace

Bnd_Box quickBox(const TopoDS_Shape &shape)
{
    Bnd_Box box;
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
        addFace(TopoDS::Face(f.Current()), box);
    }
    for (TopExp_Explorer e(shape, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next()) {
        BRepBndLib::Add(e.Current(), box, Standard_False);
    }
    for (TopExp_Explorer v(shape, TopAbs_VERTEX, TopAbs_EDGE); v.More(); v.Next()) {
        BRepBndLib::Add(v.Current(), box, Standard_False);
    }
    if (!box.IsVoid()) {
        box.SetGap(box.GetGap() + boundingBoxMargin);
    }
    return box;
}

Bnd_Box tightBox(const TopoDS_Shape &shape)
{
    Bnd_Box box;
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    return box;
}

Box3 fromOcct(const Bnd_Box &box)
{
    if (box.IsVoid()) {
        return {};
    }
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    box.Get(x0, y0, z0, x1, y1, z1);
    return {{std::min(x0, x1), std::min(y0, y1), std::min(z0, z1)}, {std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)}};
}

} // namespace brepkit::Internal

// Boxes of shapes: the quick box, which always holds the shape, and the tight box.
//
// Open CASCADE's quick box (BRepBndLib::Add) is exact for planes (through their edges)
// and, over the face's parameter rectangle, for cylinders, cones and spheres. Every other
// surface is estimated there: tori from circles at eight angles of the tube, surfaces of
// revolution and of extrusion, trimmed Bezier patches and B-splines whose rectangle
// reaches past their own bounds from a grid of samples (at most 50 a side) without any
// allowance for the surface bulging between them. Those boxes can be smaller than the
// face. Such faces are bounded here by the control net of their B-spline form over the
// parameter rectangle instead: the surface lies in the convex hull of its poles (the
// weights are positive), and the spans are split first so that the net lies close to
// the surface.

#include "brepkitinternal.hpp"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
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

#include <cmath>

namespace brepkit::Internal {

namespace {

// Spans per parameter direction of the refined control net: a circular arc of the net
// then bulges out by at most 1 - cos(pi / spans) of its radius over a full turn.
constexpr int hullSpans = 32;

bool boxedExactly(GeomAbs_SurfaceType type)
{
    return type == GeomAbs_Plane || type == GeomAbs_Cylinder || type == GeomAbs_Cone || type == GeomAbs_Sphere;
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

// Splits every direction into hullSpans equal spans with knots of full multiplicity.
void refine(Geom_BSplineSurface &s)
{
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s.Bounds(u0, u1, v0, v1);
    TColStd_Array1OfReal uKnots(1, hullSpans - 1);
    TColStd_Array1OfReal vKnots(1, hullSpans - 1);
    TColStd_Array1OfInteger uMults(1, hullSpans - 1);
    TColStd_Array1OfInteger vMults(1, hullSpans - 1);
    for (int i = 1; i < hullSpans; ++i) {
        uKnots(i) = u0 + (u1 - u0) * i / hullSpans;
        vKnots(i) = v0 + (v1 - v0) * i / hullSpans;
        uMults(i) = s.UDegree();
        vMults(i) = s.VDegree();
    }
    s.InsertUKnots(uKnots, uMults, Precision::PConfusion(), Standard_False);
    s.InsertVKnots(vKnots, vMults, Precision::PConfusion(), Standard_False);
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
    refine(*net);
    for (int i = 1; i <= net->NbUPoles(); ++i) {
        for (int j = 1; j <= net->NbVPoles(); ++j) {
            box.Add(net->Pole(i, j));
        }
    }
}

void addFace(const TopoDS_Face &face, Bnd_Box &box)
{
    if (BRep_Tool::Surface(face).IsNull() || boxedExactly(BRepAdaptor_Surface(face, Standard_False).GetType())) {
        BRepBndLib::Add(face, box, Standard_False);
        return;
    }
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    Bnd_Box faceBox;
    try {
        addSurfaceHull(BRep_Tool::Surface(face), u0, u1, v0, v1, faceBox);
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

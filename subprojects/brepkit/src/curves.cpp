// Curves handed to the kit, and the geometry of edges: evaluation, length, circles and
// tessellation.

#include "brepkitinternal.hpp"

#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <numbers>

namespace brepkit {

using Internal::Access;
using Internal::basisOf;
using Internal::fromOcct;
using Internal::toOcct;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// The edge's 3-D curve and its range; fails for an edge without one.
Handle(Geom_Curve) curveOf(const TopoDS_Edge &edge, double &first, double &last)
{
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, first, last);
    if (c.IsNull()) {
        throw Standard_Failure("the edge has no 3-D curve");
    }
    return c;
}

// The circle the curve lies on over [first, last] (see Edge::circle).
std::optional<Circle> circleOf(const Handle(Geom_Curve) &c, double first, double last)
{
    if (auto circle = Handle(Geom_Circle)::DownCast(basisOf(c))) {
        return Circle{fromOcct(circle->Location()), fromOcct(gp_Vec(circle->Axis().Direction())), circle->Radius()};
    }
    if (!Handle(Geom_Line)::DownCast(basisOf(c)).IsNull()) {
        return std::nullopt;
    }
    // A free curve counts as circular when it stays on the circle through its start,
    // middle and end, in that circle's plane. One that stays that close to the line
    // through its ends is straight: the circle through three points of it has a radius
    // that rounding alone decides, and no arc of that radius can be evaluated.
    constexpr double circleTolerance = 1e-4;
    constexpr int probes = 16;
    const gp_Pnt a = c->Value(first);
    const gp_Pnt m = c->Value((first + last) / 2);
    const gp_Pnt b = c->Value(last);
    const gp_Vec am(a, m);
    const gp_Vec ab(a, b);
    const gp_Vec normal = am.Crossed(ab);
    const double n2 = normal.SquareMagnitude();
    if (!(n2 > 1e-24)) {
        return std::nullopt; // straight, or closed without a third point
    }
    const double chord2 = ab.SquareMagnitude();
    if (chord2 > circleTolerance * circleTolerance) {
        bool straight = true;
        for (int k = 1; k < probes && straight; ++k) {
            const gp_Vec ap(a, c->Value(first + (last - first) * k / probes));
            straight = ap.Crossed(ab).SquareMagnitude() < circleTolerance * circleTolerance * chord2;
        }
        if (straight) {
            return std::nullopt;
        }
    }
    // Circumcentre of a, m, b.
    const gp_Vec offset = (normal.Crossed(am) * ab.SquareMagnitude() + ab.Crossed(normal) * am.SquareMagnitude()) /
                          (2 * n2);
    const gp_Pnt center = a.Translated(offset);
    const double radius = offset.Magnitude();
    const gp_Vec unitNormal = normal.Normalized();
    for (int k = 1; k < probes; ++k) {
        const gp_Pnt p = c->Value(first + (last - first) * k / probes);
        const gp_Vec cp(center, p);
        if (std::abs(cp.Dot(unitNormal)) >= circleTolerance || std::abs(cp.Magnitude() - radius) >= circleTolerance) {
            return std::nullopt;
        }
    }
    return Circle{fromOcct(center), fromOcct(unitNormal), radius};
}

double lengthOf(const TopoDS_Edge &edge, const Handle(Geom_Curve) &c, double first, double last)
{
    GeomAdaptor_Curve adaptor(c, first, last);
    return GCPnts_AbscissaPoint::Length(adaptor, first, last, BRep_Tool::Tolerance(edge));
}

CurveKind kindOf(const Handle(Geom_Curve) &c)
{
    const Handle(Geom_Curve) basis = basisOf(c);
    if (!Handle(Geom_Line)::DownCast(basis).IsNull()) {
        return CurveKind::line;
    }
    if (!Handle(Geom_Circle)::DownCast(basis).IsNull()) {
        return CurveKind::circle;
    }
    return CurveKind::other;
}

} // namespace

// ---- curves ---------------------------------------------------------------------------------

Result<Curve> Curve::line(Point3 from, Point3 to)
{
    return Internal::guarded("line", [&]() -> Result<Curve> {
        const gp_Pnt a = toOcct(from);
        const gp_Pnt b = toOcct(to);
        const double length = a.Distance(b);
        if (!(length > gp::Resolution())) {
            return Error{"line: the end points coincide"};
        }
        Handle(Geom_Line) carrier = new Geom_Line(gp_Lin(a, gp_Dir(gp_Vec(a, b))));
        return Access::curve(new Geom_TrimmedCurve(carrier, 0, length));
    });
}

Result<Curve> Curve::arc(const Placement &placement, double radius, double startAngle, double endAngle)
{
    return Internal::guarded("arc", [&]() -> Result<Curve> {
        if (!(radius > 0) || !std::isfinite(radius)) {
            return Error{"arc: the radius must be positive"};
        }
        const double sweep = endAngle - startAngle;
        if (!(sweep > 0) || sweep > twoPi * (1 + 1e-12)) {
            return Error{"arc: the end angle must lie above the start angle, at most a full turn further"};
        }
        const gp_Vec x = toOcct(placement.xAxis);
        const gp_Vec y = toOcct(placement.yAxis);
        Handle(Geom_Circle) circle =
            new Geom_Circle(gp_Ax2(toOcct(placement.origin), gp_Dir(x.Crossed(y)), gp_Dir(x)), radius);
        return Access::curve(new Geom_TrimmedCurve(circle, startAngle, startAngle + std::min(sweep, twoPi)));
    });
}

bool Curve::isNull() const
{
    return !impl || impl->curve.IsNull();
}

Result<std::array<Point3, 2>> Curve::endPoints() const
{
    if (isNull()) {
        return Error{"end points: the curve is null"};
    }
    return Internal::guarded("end points", [&]() -> Result<std::array<Point3, 2>> {
        const Handle(Geom_Curve) &c = impl->curve;
        return std::array<Point3, 2>{fromOcct(c->Value(c->FirstParameter())), fromOcct(c->Value(c->LastParameter()))};
    });
}

// ---- edges ------------------------------------------------------------------------------------

std::array<double, 2> Edge::parameterRange() const
{
    double first = 0, last = 0;
    BRep_Tool::Range(impl->edge, first, last);
    return {first, last};
}

CurveKind Edge::curveKind() const
{
    double first = 0, last = 0;
    return kindOf(BRep_Tool::Curve(impl->edge, first, last));
}

Result<Point3> Edge::point(double u) const
{
    return Internal::guarded("edge point", [&]() -> Result<Point3> {
        double first = 0, last = 0;
        return fromOcct(curveOf(impl->edge, first, last)->Value(u));
    });
}

Result<std::array<Point3, 2>> Edge::vertexPoints() const
{
    return Internal::guarded("edge vertices", [&]() -> Result<std::array<Point3, 2>> {
        TopoDS_Vertex first, last;
        TopExp::Vertices(impl->edge, first, last);
        if (first.IsNull() || last.IsNull()) {
            return Error{"edge vertices: the edge has an open end"};
        }
        return std::array<Point3, 2>{fromOcct(BRep_Tool::Pnt(first)), fromOcct(BRep_Tool::Pnt(last))};
    });
}

Result<Vector3> Edge::derivative(double u) const
{
    return Internal::guarded("edge derivative", [&]() -> Result<Vector3> {
        double first = 0, last = 0;
        return fromOcct(curveOf(impl->edge, first, last)->DN(u, 1));
    });
}

Result<double> Edge::length() const
{
    return Internal::guarded("edge length", [&]() -> Result<double> {
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = curveOf(impl->edge, first, last);
        return lengthOf(impl->edge, c, first, last);
    });
}

Result<std::optional<Circle>> Edge::circle() const
{
    return Internal::guarded("edge circle", [&]() -> Result<std::optional<Circle>> {
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = curveOf(impl->edge, first, last);
        return circleOf(c, first, last);
    });
}

Result<std::vector<LoopUse::Reading>> LoopUse::readings() const
{
    return Internal::guarded("loop reading", [&]() -> Result<std::vector<Reading>> {
        std::vector<Reading> readings;
        for (BRepTools_WireExplorer e(impl->wire, impl->face); e.More(); e.Next()) {
            const TopoDS_Edge edge = TopoDS::Edge(e.Current().Oriented(e.Orientation()));
            Reading r;
            r.use = Access::edgeUse(edge);
            double first = 0, last = 0;
            const Handle(Geom_Curve) c = curveOf(edge, first, last);
            // The range's ends as the edge's queries reach them: u0 + r (u1 - u0).
            const double start = first + 0.0 * (last - first);
            const double end = first + 1.0 * (last - first);
            r.kind = kindOf(c);
            r.curveEnds = {fromOcct(c->Value(start)), fromOcct(c->Value(end))};
            TopoDS_Vertex v0, v1;
            TopExp::Vertices(edge, v0, v1);
            if (!v0.IsNull() && !v1.IsNull()) {
                r.vertices = std::array<Point3, 2>{fromOcct(BRep_Tool::Pnt(v0)), fromOcct(BRep_Tool::Pnt(v1))};
            }
            r.circle = circleOf(c, first, last);
            if (r.circle) {
                try {
                    r.length = lengthOf(edge, c, first, last);
                } catch (const Standard_Failure &) {
                    r.length.reset(); // as Edge::length fails
                }
                r.startDerivative = fromOcct(c->DN(edge.Orientation() == TopAbs_REVERSED ? end : start, 1));
            }
            readings.push_back(std::move(r));
        }
        return readings;
    });
}

namespace {

// angleLimit 0: no limit on the turn between chords.
Result<std::vector<Point3>> tessellated(const TopoDS_Edge &edge, double ua, double ub, double chordTolerance,
                                        double angleLimit)
{
    return Internal::guarded("edge tessellation", [&]() -> Result<std::vector<Point3>> {
        if (!(ua <= ub)) {
            return Error{"edge tessellation: the range runs backwards"};
        }
        if (!(chordTolerance > 0)) {
            return Error{"edge tessellation: the chord tolerance must be positive"};
        }
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = curveOf(edge, first, last);
        if (ua == ub) {
            return std::vector<Point3>{fromOcct(c->Value(ua))};
        }
        if (!Handle(Geom_Line)::DownCast(basisOf(c)).IsNull()) {
            return std::vector<Point3>{fromOcct(c->Value(ua)), fromOcct(c->Value(ub))};
        }
        GeomAdaptor_Curve adaptor(c, first, last);
        std::vector<Point3> points;
        if (angleLimit > 0) {
            GCPnts_TangentialDeflection sampler(adaptor, ua, ub, angleLimit, chordTolerance);
            points.reserve(static_cast<std::size_t>(sampler.NbPoints()));
            for (int i = 1; i <= sampler.NbPoints(); ++i) {
                points.push_back(fromOcct(sampler.Value(i)));
            }
        } else {
            GCPnts_QuasiUniformDeflection sampler(adaptor, chordTolerance, ua, ub);
            if (!sampler.IsDone()) {
                return Error{"edge tessellation: the curve could not be sampled"};
            }
            points.reserve(static_cast<std::size_t>(sampler.NbPoints()));
            for (int i = 1; i <= sampler.NbPoints(); ++i) {
                points.push_back(fromOcct(sampler.Value(i)));
            }
        }
        if (points.size() < 2) {
            return Error{"edge tessellation: the curve gave fewer than two points"};
        }
        return points;
    });
}

} // namespace

Result<std::vector<Point3>> Edge::tessellate(double ua, double ub, double chordTolerance) const
{
    return tessellated(impl->edge, ua, ub, chordTolerance, 0);
}

Result<std::vector<Point3>> Edge::tessellate(double ua, double ub, double chordTolerance, double angleLimit) const
{
    if (!(angleLimit > 0)) {
        return Error{"edge tessellation: the angle limit must be positive"};
    }
    return tessellated(impl->edge, ua, ub, chordTolerance, angleLimit);
}

Result<Curve> Edge::trimmedCurve() const
{
    return Internal::guarded("trimmed curve", [&]() -> Result<Curve> {
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = curveOf(impl->edge, first, last);
        if (!(first < last)) {
            return Error{"trimmed curve: the edge's range is empty"};
        }
        Handle(Geom_Curve) copy = Handle(Geom_Curve)::DownCast(basisOf(c)->Copy());
        return Access::curve(new Geom_TrimmedCurve(copy, first, last));
    });
}

} // namespace brepkit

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
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace brepkit {

using Internal::Access;
using Internal::basisOf;
using Internal::fromOcct;
using Internal::toOcct;

namespace {

// Builds line and arc curves for callers and answers geometric questions about edges: points,
// derivatives, length, circle, sample points and a trimmed copy of the curve. The edge queries,
// except those for the range, the kind and the vertices, fetch the 3-D curve through curveOf,
// which throws when there is none, and nearly all the work runs inside Internal::guarded. Edge and
// LoopUse::readings share the helpers kindOf, circleOf and lengthOf, so a reading agrees with the
// single queries. Parameters and end points follow the curve's own direction, and an edge's
// orientation matters only while a wire is put in order and where a reading picks its start
// derivative.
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
    // A true circle needs no sampling: first and last are ignored, and even a short arc yields the
    // full carrier circle with its exact radius.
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
    // Sixteen steps give the interior samples k = 1 to 15 in both loops below. The ends need no
    // test, because the circle is built through them.
    constexpr int probes = 16;
    const gp_Pnt a = c->Value(first);
    const gp_Pnt m = c->Value((first + last) / 2);
    const gp_Pnt b = c->Value(last);
    const gp_Vec am(a, m);
    const gp_Vec ab(a, b);
    const gp_Vec normal = am.Crossed(ab);
    const double n2 = normal.SquareMagnitude();
    // The squared cross product vanishes when the three points are collinear or when a and b
    // coincide, so a closed free curve ends here even if it is round. Written as a negated
    // comparison, the test also catches NaN, and it guards the division by n2 further down.
    if (!(n2 > 1e-24)) {
        return std::nullopt; // straight, or closed without a third point
    }
    const double chord2 = ab.SquareMagnitude();
    // With the ends closer than the tolerance, the chord gives no usable direction to measure
    // straightness against, so the test is skipped and the circle test alone decides.
    if (chord2 > circleTolerance * circleTolerance) {
        bool straight = true;
        for (int k = 1; k < probes && straight; ++k) {
            const gp_Vec ap(a, c->Value(first + (last - first) * k / probes));
            // The cross product's length is the point's distance from the line times the chord
            // length. Comparing squares, with chord2 on the right, tests distance < 1e-4 without a
            // root or a division.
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
    // The normal comes from am x ab, so the curve runs counterclockwise about it from start
    // through middle to end. Swapping the factors would flip the direction reported to callers.
    const gp_Vec unitNormal = normal.Normalized();
    for (int k = 1; k < probes; ++k) {
        const gp_Pnt p = c->Value(first + (last - first) * k / probes);
        const gp_Vec cp(center, p);
        // Two separate distances are checked: the height above the circle's plane and the gap
        // between the distance to the centre and the radius. Without the first, a curve that
        // leaves the plane only slightly could pass, since its distance to the centre hardly
        // changes.
        if (std::abs(cp.Dot(unitNormal)) >= circleTolerance || std::abs(cp.Magnitude() - radius) >= circleTolerance) {
            return std::nullopt;
        }
    }
    return Circle{fromOcct(center), fromOcct(unitNormal), radius};
}

double lengthOf(const TopoDS_Edge &edge, const Handle(Geom_Curve) &c, double first, double last)
{
    GeomAdaptor_Curve adaptor(c, first, last);
    // The edge's own tolerance sets how precisely the length is integrated, so a loosely
    // toleranced edge gets a coarser figure.
    return GCPnts_AbscissaPoint::Length(adaptor, first, last, BRep_Tool::Tolerance(edge));
}

// Judges by the type of the basis curve only. A spline shaped like an arc is reported as other
// here, although circleOf may still find a circle for it.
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
        // gp_Dir cannot be made from a zero vector, so coincident points are turned away first.
        // The negated form rejects NaN coordinates too.
        if (!(length > gp::Resolution())) {
            return Error{"line: the end points coincide"};
        }
        // The direction is a unit vector, so the line's parameter is distance from a. From (0,0,0)
        // to (3,4,0) the length is 5, the direction (0.6,0.8,0), and the range 0 to 5 ends exactly
        // at the second point.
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
        // The slack of 1e-12 admits a full turn whose end angle was rounded slightly upwards, as
        // when 2 pi is added to a start angle. A NaN angle fails the first comparison.
        if (!(sweep > 0) || sweep > twoPi * (1 + 1e-12)) {
            return Error{"arc: the end angle must lie above the start angle, at most a full turn further"};
        }
        const gp_Vec x = toOcct(placement.xAxis);
        const gp_Vec y = toOcct(placement.yAxis);
        // Angle 0 lies on xAxis and angles grow towards yAxis. The y axis serves only to fix the
        // normal through the cross product, so its length and any slant towards x do not alter the
        // circle.
        Handle(Geom_Circle) circle =
            new Geom_Circle(gp_Ax2(toOcct(placement.origin), gp_Dir(x.Crossed(y)), gp_Dir(x)), radius);
        // The clamp takes back the slack admitted above, so the trimmed range is at most one turn.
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
        // The parameter is the curve's own and is not checked against the edge's range, so a value
        // outside it is evaluated on the underlying curve or left to that curve to refuse.
        return fromOcct(curveOf(impl->edge, first, last)->Value(u));
    });
}

Result<std::array<Point3, 2>> Edge::vertexPoints() const
{
    return Internal::guarded("edge vertices", [&]() -> Result<std::array<Point3, 2>> {
        TopoDS_Vertex first, last;
        // Without the orientation flag, first is the vertex at the low end of the range even on a
        // reversed edge, which keeps the pair in step with parameterRange.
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
        // This is the derivative by parameter, not a unit tangent: on a circle of radius 5 its
        // length is 5. It is not turned round for a reversed edge.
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

namespace {

// The wire's edges in the order Open CASCADE's explorer runs over a closed wire whose
// chain is plain: from the first edge the wire holds, each next edge the one that starts
// where the previous one ends. A wire that the loop finder built holds its edges in that
// order or, turned round, in the opposite order after the first. Empty where the chain is
// not that plain (edges that do not chain in either order, a vertex where more than two
// ends meet, a degenerate edge, a wire of one edge): the explorer decides then.
std::vector<TopoDS_Edge> plainChain(const TopoDS_Wire &wire)
{
    std::vector<TopoDS_Edge> edges;
    std::vector<std::pair<TopoDS_Vertex, TopoDS_Vertex>> ends;
    for (TopoDS_Iterator it(wire); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_EDGE) {
            return {};
        }
        const TopoDS_Edge &edge = TopoDS::Edge(it.Value());
        TopoDS_Vertex first, last;
        // The flag applies the edge's orientation, so first is where the wire enters the edge. The
        // chain test below depends on that.
        TopExp::Vertices(edge, first, last, Standard_True);
        if (first.IsNull() || last.IsNull() || BRep_Tool::Degenerated(edge)) {
            return {};
        }
        edges.push_back(edge);
        ends.emplace_back(first, last);
    }
    // A closed edge alone: the explorer gives it an orientation of its own choosing.
    const std::size_t n = edges.size();
    if (n < 2) {
        return {};
    }
    // Every vertex starts one edge only.
    std::vector<const void *> starts;
    starts.reserve(n);
    for (const auto &[first, last] : ends) {
        // Vertices are compared by their TShape pointer alone, which identifies a point only when
        // no location is attached. A moved vertex therefore sends the wire to the explorer.
        if (!first.Location().IsIdentity()) {
            return {};
        }
        starts.push_back(first.TShape().get());
    }
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) {
        return {};
    }
    const auto chains = [&](std::size_t from, std::size_t to) { return ends[from].second.IsSame(ends[to].first); };
    bool forward = true, backward = true;
    // Both directions are tested in one pass, wrapping round at the ends, so an open wire fails
    // both. With two edges the directions coincide and the forward order is returned.
    for (std::size_t k = 0; k < n && (forward || backward); ++k) {
        forward = forward && chains(k, k + 1 == n ? 0 : k + 1);
        backward = backward && chains(k, k == 0 ? n - 1 : k - 1);
    }
    if (forward) {
        return edges;
    }
    if (!backward) {
        return {};
    }
    // In the backward case e0 ends where the last edge starts. Edges held as e0 e1 e2 e3 become e0
    // e3 e2 e1, keeping the first edge in place.
    std::reverse(edges.begin() + 1, edges.end());
    return edges;
}

} // namespace

Result<std::vector<LoopUse::Reading>> LoopUse::readings() const
{
    return Internal::guarded("loop reading", [&]() -> Result<std::vector<Reading>> {
        std::vector<TopoDS_Edge> chain = plainChain(impl->wire);
        if (chain.empty()) {
            for (BRepTools_WireExplorer e(impl->wire, impl->face); e.More(); e.Next()) {
                // The explorer's orientation is put on the edge itself, because the loop below
                // reads it from there.
                chain.push_back(TopoDS::Edge(e.Current().Oriented(e.Orientation())));
            }
        }
        std::vector<Reading> readings;
        readings.reserve(chain.size());
        for (const TopoDS_Edge &edge : chain) {
            Reading r;
            r.use = Access::edgeUse(edge);
            double first = 0, last = 0;
            const Handle(Geom_Curve) c = curveOf(edge, first, last);
            // The range's ends as the edge's queries reach them: u0 + r (u1 - u0).
            const double start = first + 0.0 * (last - first);
            // Computed this way the end can differ from last by rounding: with first = -1 and last
            // = 1e-17 the difference rounds to 1 and the end becomes 0. Using last directly could
            // give points that differ in their final bits from those of the queries.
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
                // The length is worked out only for circular edges. A failure is caught here so
                // that it costs this one value and not the readings of the whole loop.
                try {
                    r.length = lengthOf(edge, c, first, last);
                } catch (const Standard_Failure &) {
                    r.length.reset(); // as Edge::length fails
                }
                // Taken where the use begins, which is the range's end for a reversed edge, but
                // still pointing along increasing parameter. A reversed quarter arc of radius 2
                // from 0 to pi/2 gives (-2,0) in the circle's axes, against the direction of
                // travel.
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
        // An empty range gives a single point, the one result with fewer than two.
        if (ua == ub) {
            return std::vector<Point3>{fromOcct(c->Value(ua))};
        }
        if (!Handle(Geom_Line)::DownCast(basisOf(c)).IsNull()) {
            return std::vector<Point3>{fromOcct(c->Value(ua)), fromOcct(c->Value(ub))};
        }
        GeomAdaptor_Curve adaptor(c, first, last);
        std::vector<Point3> points;
        if (angleLimit > 0) {
            // The sampler takes the angle before the chord tolerance, the reverse of this
            // function's own order. Its points are numbered from 1.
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
    // A limit of 0 would reach the shared function as no limit at all, and a negative or NaN one
    // would take the same branch, so all are refused here.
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
        // The edge's range is set afresh on the copied basis curve, replacing any trim that
        // basisOf removed. Orientation is not read, so a reversed edge gives a curve in the same
        // direction as a forward one.
        return Access::curve(new Geom_TrimmedCurve(copy, first, last));
    });
}

} // namespace brepkit

// Edge and face handles of solids, tests on edge curves, new curves (moved, fitted,
// unrolled), B-spline curves from poles and knots, and the pieces of the comparisons.

#include "brepkit/kitqueries.hpp"

#include "solidinternal.hpp"

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Conic.hxx>
#include <Geom_Line.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <GC_MakeSegment.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <functional>

namespace brepkit {

using Internal::Access;
using Internal::fromOcct;
using Internal::SolidAccess;
using Internal::toOcct;

namespace {

// Fills first and last with the edge's own range, which may be only part of the curve. A
// degenerate edge has no 3-D curve and throws, so callers run this inside guarded or catch
// Standard_Failure.
Handle(Geom_Curve) edgeCurve(const Edge &edge, double &first, double &last)
{
    Handle(Geom_Curve) c = BRep_Tool::Curve(Access::edge(edge), first, last);
    if (c.IsNull()) {
        throw Standard_Failure("the edge has no 3-D curve");
    }
    return c;
}

// The reference is tied to the handle inside the Curve, so it must not outlive it. Throws on a
// null curve, and callers therefore stay inside guarded.
const Handle(Geom_Curve) &curveOf(const Curve &curve)
{
    if (curve.isNull()) {
        throw Standard_Failure("null curve");
    }
    return Access::curve(curve);
}

// Decides by curve kind where that settles it, and otherwise samples the range against the chord
// between its ends.
bool straightCurve(const Handle(Geom_Curve) &c, double first, double last, double tolerance)
{
    const Handle(Geom_Curve) basis = Internal::basisOf(c);
    if (basis->IsKind(STANDARD_TYPE(Geom_Line))) {
        return true;
    }
    // A conic is never taken as straight, even when a short arc of it stays within the tolerance.
    if (basis->IsKind(STANDARD_TYPE(Geom_Conic))) {
        return false;
    }
    const gp_Pnt a = c->Value(first);
    const gp_Pnt b = c->Value(last);
    // Ends that coincide, as on a closed curve, give no chord direction to measure against.
    if (a.SquareDistance(b) < tolerance * tolerance) {
        return false;
    }
    const gp_Vec axis = gp_Vec(a, b).Normalized();
    // With a unit axis the cross product's length is the distance from the line. For an offset (3,
    // 0.2, 0) and the x axis its square is 0.04, which fails a tolerance of 0.1, squared 0.01.
    const auto offLine = [&](const gp_Pnt &p) { return gp_Vec(a, p).Crossed(axis).SquareMagnitude() >= tolerance * tolerance; };
    constexpr int samples = 32;
    // The loop leaves out both ends, which define the chord and lie on it.
    for (int i = 1; i < samples; ++i) {
        if (offLine(c->Value(first + (last - first) * i / samples))) {
            return false;
        }
    }
    return true;
}

// Builds the rigid motion that takes coordinates relative to the placement into world coordinates,
// so (1, 0, 0) lands one unit from the origin along xAxis. The normal comes from the cross
// product, so the frame is right-handed and yAxis only fixes the plane and its side. The axes must
// not be parallel or zero.
gp_Trsf trsfOf(const Placement &placement)
{
    const gp_Ax3 frame(toOcct(placement.origin), gp_Dir(toOcct(placement.xAxis).Crossed(toOcct(placement.yAxis))),
                       gp_Dir(toOcct(placement.xAxis)));
    gp_Trsf trsf;
    trsf.SetTransformation(frame, gp_Ax3());
    return trsf;
}

// The flat knot vector as distinct knots with multiplicities.
bool splitKnots(const std::vector<double> &flat, std::vector<double> &knots, std::vector<int> &multiplicities)
{
    for (std::size_t i = 0; i < flat.size(); ++i) {
        // Testing for finite values first keeps NaN out of the comparisons. After a false return
        // the output lists may be partly filled.
        if (!std::isfinite(flat[i]) || (i > 0 && flat[i] < flat[i - 1])) {
            return false;
        }
        // Only exactly equal values merge: {0, 0, 0, 1, 2, 2, 2} becomes knots {0, 1, 2} with
        // multiplicities {3, 1, 3}. Both lists must start out empty.
        if (i > 0 && flat[i] == flat[i - 1]) {
            ++multiplicities.back();
        } else {
            knots.push_back(flat[i]);
            multiplicities.push_back(1);
        }
    }
    // A single distinct knot spans no parameter interval.
    return knots.size() >= 2;
}

} // namespace

// ---- handles of a solid's entities ------------------------------------------------

Result<Edge> Solid::edge(std::uint32_t edge) const
{
    if (edge >= edgeCount()) {
        return Error{"edge index " + std::to_string(edge) + " out of range"};
    }
    // Handles are numbered from 0 and the OCCT map from 1, so edge 0 is entry 1.
    return Access::edge(TopoDS::Edge(impl->edges(static_cast<int>(edge) + 1)));
}

Result<Face> Solid::face(std::uint32_t face) const
{
    if (face >= faceCount()) {
        return Error{"face index " + std::to_string(face) + " out of range"};
    }
    // The face is handed out forward, without the orientation it has in the solid.
    return Access::face(TopoDS::Face(impl->faces(static_cast<int>(face) + 1).Oriented(TopAbs_FORWARD)));
}

// ---- curves of edges ---------------------------------------------------------------

std::optional<Vector3> curvePlaneNormal(const Edge &edge, double tolerance)
{
    // A failure inside ends as an empty optional, the same answer as for a curve that is not
    // planar.
    auto result = Internal::guarded("curve plane", [&]() -> Result<std::optional<Vector3>> {
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = edgeCurve(edge, first, last);
        // The underlying curve may leave the plane outside the edge's range, so only the edge's
        // part is tested.
        Handle(Geom_Curve) bounded = new Geom_TrimmedCurve(c, first, last);
        gp_XYZ normal;
        if (!ShapeAnalysis_Curve::IsPlanar(bounded, normal, tolerance)) {
            return std::optional<Vector3>();
        }
        // A straight curve lies in many planes and has no single normal, and a zero vector cannot
        // be normalised.
        if (normal.Modulus() <= 0) {
            return std::optional<Vector3>();
        }
        normal.Normalize();
        return std::optional<Vector3>(Vector3{normal.X(), normal.Y(), normal.Z()});
    });
    return result.ok() ? result.value() : std::nullopt;
}

bool isStraight(const Edge &edge, double tolerance)
{
    auto result = Internal::guarded("straight curve", [&]() -> Result<bool> {
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = edgeCurve(edge, first, last);
        return straightCurve(c, first, last, tolerance);
    });
    // An edge that cannot be evaluated counts as not straight.
    return result.ok() && result.value();
}

std::vector<double> characteristicParameters(const Edge &edge)
{
    auto result = Internal::guarded("curve parameters", [&]() -> Result<std::vector<double>> {
        double first = 0, last = 0;
        const Handle(Geom_Curve) c = edgeCurve(edge, first, last);
        std::vector<double> parameters;
        // Curves of other kinds give an empty list, without even the range ends.
        if (auto bspline = Handle(Geom_BSplineCurve)::DownCast(Internal::basisOf(c))) {
            parameters.push_back(first);
            for (int i = 1; i <= bspline->NbKnots(); ++i) {
                const double k = bspline->Knot(i);
                // Strict bounds keep the ends from appearing twice: knots 0, 1, 2, 3 on an edge
                // from 0.5 to 2 give 0.5, 1, 2.
                if (k > first && k < last) {
                    parameters.push_back(k);
                }
            }
            parameters.push_back(last);
        }
        return parameters;
    });
    return result.ok() ? result.value() : std::vector<double>();
}

// ---- curves ------------------------------------------------------------------------

Result<Curve> transformed(const Curve &curve, const Placement &placement)
{
    return Internal::guarded("curve transform", [&]() -> Result<Curve> {
        // Geometry behind a handle is shared, so transforming it in place would move it for its
        // other holders as well.
        Handle(Geom_Curve) copy = Handle(Geom_Curve)::DownCast(curveOf(curve)->Copy());
        copy->Transform(trsfOf(placement));
        return Access::curve(copy);
    });
}

Result<std::array<double, 2>> parameterRange(const Curve &curve)
{
    return Internal::guarded("curve range", [&]() -> Result<std::array<double, 2>> {
        const Handle(Geom_Curve) &c = curveOf(curve);
        return std::array<double, 2>{c->FirstParameter(), c->LastParameter()};
    });
}

Result<Point3> pointAt(const Curve &curve, double u)
{
    return Internal::guarded("curve point", [&]() -> Result<Point3> { return fromOcct(curveOf(curve)->Value(u)); });
}

Result<int> degree(const Curve &curve)
{
    return Internal::guarded("curve degree", [&]() -> Result<int> {
        // The basis is asked because a trimmed curve is none of the kinds tested below.
        const Handle(Geom_Curve) basis = Internal::basisOf(curveOf(curve));
        if (basis->IsKind(STANDARD_TYPE(Geom_Line))) {
            return 1;
        }
        if (auto b = Handle(Geom_BSplineCurve)::DownCast(basis)) {
            return b->Degree();
        }
        if (auto z = Handle(Geom_BezierCurve)::DownCast(basis)) {
            return z->Degree();
        }
        // Circles, ellipses, parabolas and hyperbolas are all of second degree.
        if (basis->IsKind(STANDARD_TYPE(Geom_Conic))) {
            return 2;
        }
        return Error{"curve degree: the curve has no degree"};
    });
}

Result<Curve> approximateThroughPoints(const std::vector<Point3> &points, double tolerance)
{
    return Internal::guarded("curve approximation", [&]() -> Result<Curve> {
        if (points.size() < 2) {
            return Error{"curve approximation: fewer than two points"};
        }
        TColgp_Array1OfPnt array(1, static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            array.SetValue(static_cast<int>(i) + 1, toOcct(points[i]));
        }
        // Fits a curve of degree 3 to 8 with C2 continuity that passes near the points, not
        // necessarily through them. The floor turns a tolerance of 0 or less into 1e-7.
        GeomAPI_PointsToBSpline fit(array, 3, 8, GeomAbs_C2, std::max(tolerance, 1e-7));
        if (!fit.IsDone()) {
            return Error{"curve approximation failed"};
        }
        return Access::curve(Handle(Geom_Curve)(fit.Curve()));
    });
}

Result<Curve> interpolateThroughPoints(const std::vector<Point3> &points, const std::vector<Vector3> &tangents)
{
    return Internal::guarded("curve interpolation", [&]() -> Result<Curve> {
        if (points.size() < 2) {
            return Error{"curve interpolation: fewer than two points"};
        }
        // Two points without a tangent for each are joined by a straight segment; with two
        // tangents they go on to the interpolation, which can bend.
        if (points.size() == 2 && tangents.size() != 2) {
            GC_MakeSegment segment(toOcct(points[0]), toOcct(points[1]));
            if (!segment.IsDone()) {
                return Error{"curve interpolation: the two points coincide"};
            }
            return Access::curve(Handle(Geom_Curve)(segment.Value()));
        }
        Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            array->SetValue(static_cast<int>(i) + 1, toOcct(points[i]));
        }
        // The false asks for an open curve rather than a periodic one.
        GeomAPI_Interpolate interpolation(array, false, Internal::modelTolerance);
        // Tangents are used only when there is one for each point; any other count is ignored
        // without an error.
        if (tangents.size() == points.size()) {
            TColgp_Array1OfVec vectors(1, static_cast<int>(tangents.size()));
            Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, static_cast<int>(tangents.size()));
            for (std::size_t i = 0; i < tangents.size(); ++i) {
                const gp_Vec t = toOcct(tangents[i]);
                vectors.SetValue(static_cast<int>(i) + 1, t);
                // A zero vector leaves the direction at that point free: tangents (1, 0, 0), (0,
                // 0, 0), (0, 1, 0) give the flags true, false, true.
                flags->SetValue(static_cast<int>(i) + 1, t.SquareMagnitude() > 0);
            }
            // The constraints must be loaded before Perform, which computes the curve.
            interpolation.Load(vectors, flags);
        }
        interpolation.Perform();
        if (!interpolation.IsDone()) {
            return Error{"curve interpolation failed"};
        }
        return Access::curve(Handle(Geom_Curve)(interpolation.Curve()));
    });
}

namespace {

// A point in the unrolling's cylinder coordinates: the angle from the touching line
// (atan2, in -pi..pi), the coordinate along the axis and the distance from the axis.
struct CylinderPoint
{
    double angle;
    double along;
    double distance;
};

// Holds three perpendicular unit vectors, so that cylinder coordinates are plain dot products and
// the way back is a sum of multiples.
struct UnrollingFrame
{
    gp_Vec axis;
    gp_Vec touch;
    // Seen from the touching line, the side into which the plane runs.
    gp_Vec side;

    explicit UnrollingFrame(const CylinderUnrolling &u)
        : axis(gp_Vec(toOcct(u.axisDirection)).Normalized())
        , touch(toOcct(u.touchDirection))
    {
        // Removes the part along the axis: with axis z, (1, 0, 1) becomes (1, 0, 0). A touch
        // direction parallel to the axis would leave nothing to normalise.
        touch -= axis * touch.Dot(axis);
        touch.Normalize();
        // Needs the corrected touch, since only perpendicular unit vectors have a unit cross
        // product. Axis z and touch x give side -y.
        side = axis.Crossed(touch).Reversed();
    }

    [[nodiscard]] CylinderPoint onCylinder(const CylinderUnrolling &u, Point3 point) const
    {
        const gp_Vec d(toOcct(u.axisPoint), toOcct(point));
        const double along = d.Dot(axis);
        const gp_Vec radial = d - axis * along;
        // The angle is 0 on the touching line and grows towards side. With the axis z through the
        // origin and touch x, the point (0, -2, 5) gives angle pi/2, along 5 and distance 2.
        return {std::atan2(radial.Dot(side), radial.Dot(touch)), along, radial.Magnitude()};
    }

    // In the plane's frame: x across the touching line, the axis coordinate, the height
    // above the plane (towards the axis).
    [[nodiscard]] Point3 inPlane(const CylinderUnrolling &u, double angle, const CylinderPoint &p) const
    {
        // The angle is passed apart from the point because callers shift it by whole turns. It is
        // scaled by the cylinder's radius, not the point's distance: radius 2, angle pi/2 and
        // distance 1.5 give x = pi and z = 0.5.
        const double x = std::abs(u.radius) * angle;
        const double z = std::abs(u.radius) - p.distance;
        const gp_Vec touchPoint = gp_Vec(toOcct(u.axisPoint).XYZ()) + touch * std::abs(u.radius);
        const gp_Vec world = touchPoint + side * x + axis * p.along - touch * z;
        return Point3{world.X(), world.Y(), world.Z()};
    }
};

// The angle taken into the turn from `start`.
double inTurn(double angle, double start)
{
    // fmod keeps the sign of its first argument, so a negative rest needs one more turn. From
    // start 0, -pi/2 becomes 3*pi/2.
    angle = start + std::fmod(angle - start, 2 * M_PI);
    return angle < start ? angle + 2 * M_PI : angle;
}

// The angle within half a turn of `near`.
double nextTo(double angle, double near)
{
    // remainder rounds to the nearest whole turn: -3.1 next to 3.1 becomes about 3.183, a small
    // step on instead of a jump back.
    return near + std::remainder(angle - near, 2 * M_PI);
}

} // namespace

Point3 unrolledPoint(const CylinderUnrolling &u, Point3 point)
{
    const UnrollingFrame frame(u);
    const CylinderPoint p = frame.onCylinder(u, point);
    // A lone point has no neighbour to follow, so its angle is cut at startAngle, and points on
    // either side of that cut land almost a full circumference apart.
    return frame.inPlane(u, inTurn(p.angle, u.startAngle), p);
}

Result<Curve> unrolled(const Curve &curve, const CylinderUnrolling &unrolling, double tolerance)
{
    return Internal::guarded("unrolled curve", [&]() -> Result<Curve> {
        const Handle(Geom_Curve) &c = curveOf(curve);
        const double u0 = c->FirstParameter();
        const double u1 = c->LastParameter();
        if (!std::isfinite(u0) || !std::isfinite(u1) || !(u0 < u1)) {
            return Error{"unrolled curve: the curve is not bounded"};
        }
        constexpr int samples = 64;
        const UnrollingFrame frame(unrolling);
        std::vector<CylinderPoint> around;
        around.reserve(samples + 1);
        for (int i = 0; i <= samples; ++i) {
            // The last sample takes u1 itself, so that rounding cannot shift the curve's end.
            const double u = i == samples ? u1 : u0 + (u1 - u0) * i / samples;
            around.push_back(frame.onCylinder(unrolling, fromOcct(c->Value(u))));
        }
        // From the middle outwards, each angle next to its neighbour's.
        std::vector<double> angles(around.size());
        constexpr int middle = samples / 2;
        // Only the middle sample is placed into the turn from startAngle. The others follow their
        // neighbours and may leave that turn, which keeps a curve that crosses the cut in one
        // piece. This relies on neighbouring samples lying less than half a turn apart.
        angles[middle] = inTurn(around[middle].angle, unrolling.startAngle);
        for (int i = middle + 1; i <= samples; ++i) {
            angles[i] = nextTo(around[i].angle, angles[i - 1]);
        }
        for (int i = middle - 1; i >= 0; --i) {
            angles[i] = nextTo(around[i].angle, angles[i + 1]);
        }
        std::vector<Point3> points;
        points.reserve(around.size());
        for (std::size_t i = 0; i < around.size(); ++i) {
            points.push_back(frame.inPlane(unrolling, angles[i], around[i]));
        }
        // The stricter of the caller's and the unrolling's tolerance applies.
        const double fitTolerance = std::min(tolerance, unrolling.tolerance);
        // Straight images stay lines, so that their ends meet their neighbours exactly.
        const gp_Pnt a = toOcct(points.front());
        const gp_Pnt b = toOcct(points.back());
        // An image whose ends meet has no chord direction and goes straight to the approximation.
        if (a.SquareDistance(b) >= fitTolerance * fitTolerance) {
            const gp_Vec axis = gp_Vec(a, b).Normalized();
            const bool straight = std::all_of(points.begin(), points.end(), [&](const Point3 &p) {
                // The factor applies to the square, so points may stray by a tenth of the
                // tolerance: with 0.01, by less than 0.001.
                return gp_Vec(a, toOcct(p)).Crossed(axis).SquareMagnitude() < fitTolerance * fitTolerance * 1e-2;
            });
            if (straight) {
                return Access::curve(Handle(Geom_Curve)(GC_MakeSegment(a, b).Value()));
            }
        }
        return approximateThroughPoints(points, fitTolerance);
    });
}

// ---- B-spline curves -----------------------------------------------------------------

struct BSplineCurve::Impl
{
    // Copies of a BSplineCurve share one Impl, which works because no method here changes the
    // curve after create. A default-constructed object has none, hence the null tests in the
    // methods.
    Handle(Geom_BSplineCurve) curve;
};

BSplineCurve::BSplineCurve() = default;
BSplineCurve::~BSplineCurve() = default;
BSplineCurve::BSplineCurve(const BSplineCurve &) = default;
BSplineCurve::BSplineCurve(BSplineCurve &&) noexcept = default;
BSplineCurve &BSplineCurve::operator=(const BSplineCurve &) = default;
BSplineCurve &BSplineCurve::operator=(BSplineCurve &&) noexcept = default;

Result<BSplineCurve> BSplineCurve::create(int degree, const std::vector<Point3> &poles, const std::vector<double> &knots)
{
    return Internal::guarded("B-spline curve", [&]() -> Result<BSplineCurve> {
        if (degree < 1 || poles.size() < 2) {
            return Error{"B-spline curve: a degree of at least 1 and two poles are needed"};
        }
        // Knots are counted with their repeats: a cubic with 4 poles needs 8, for example 0, 0, 0,
        // 0, 1, 1, 1, 1.
        if (knots.size() != poles.size() + static_cast<std::size_t>(degree) + 1) {
            return Error{"B-spline curve: the knot count must be the pole count plus the degree plus one"};
        }
        std::vector<double> distinct;
        std::vector<int> multiplicities;
        if (!splitKnots(knots, distinct, multiplicities)) {
            return Error{"B-spline curve: the knots must be finite and non-decreasing"};
        }
        // This is the upper bound for any knot; the Geom_BSplineCurve constructor below applies
        // its own rules as well.
        if (std::any_of(multiplicities.begin(), multiplicities.end(), [&](int m) { return m > degree + 1; })) {
            return Error{"B-spline curve: a knot is repeated more than degree + 1 times"};
        }
        TColgp_Array1OfPnt poleArray(1, static_cast<int>(poles.size()));
        for (std::size_t i = 0; i < poles.size(); ++i) {
            poleArray.SetValue(static_cast<int>(i) + 1, toOcct(poles[i]));
        }
        TColStd_Array1OfReal knotArray(1, static_cast<int>(distinct.size()));
        TColStd_Array1OfInteger multArray(1, static_cast<int>(distinct.size()));
        for (std::size_t i = 0; i < distinct.size(); ++i) {
            knotArray.SetValue(static_cast<int>(i) + 1, distinct[i]);
            multArray.SetValue(static_cast<int>(i) + 1, multiplicities[i]);
        }
        auto impl = std::make_shared<Impl>();
        impl->curve = new Geom_BSplineCurve(poleArray, knotArray, multArray, degree);
        BSplineCurve result;
        result.impl = std::move(impl);
        return result;
    });
}

std::array<double, 2> BSplineCurve::parameterRange() const
{
    if (!impl) {
        // A null curve reports the empty range 0 to 0 instead of an error.
        return {0, 0};
    }
    return {impl->curve->FirstParameter(), impl->curve->LastParameter()};
}

Result<Point3> BSplineCurve::point(double u) const
{
    return Internal::guarded("B-spline point", [&]() -> Result<Point3> {
        if (!impl) {
            return Error{"B-spline point: null curve"};
        }
        const auto [u0, u1] = parameterRange();
        // The negated form also turns away NaN, which fails both comparisons.
        if (!(u >= u0 && u <= u1)) {
            return Error{"B-spline point: the parameter lies outside the curve's range"};
        }
        return fromOcct(impl->curve->Value(u));
    });
}

Result<std::vector<Point3>> BSplineCurve::bisectionPoints(double chordTolerance, double angleLimit, double minimumStep) const
{
    return Internal::guarded("B-spline tessellation", [&]() -> Result<std::vector<Point3>> {
        if (!impl) {
            return Error{"B-spline tessellation: null curve"};
        }
        if (!(chordTolerance > 0)) {
            return Error{"B-spline tessellation: the chord tolerance must be positive"};
        }
        const Handle(Geom_BSplineCurve) &c = impl->curve;
        const double u0 = c->FirstParameter();
        const double u1 = c->LastParameter();
        // The minimum step is a fraction of the whole range: 0.01 on a range from 0 to 5 means
        // 0.05. Negative values count as 0.
        const double smallest = std::max(minimumStep, 0.0) * (u1 - u0);
        // Cosine falls from 0 to pi, so a turn beyond the limit shows as a smaller cosine, and no
        // arc cosine is needed below.
        const double cosLimit = std::cos(std::clamp(angleLimit, 0.0, M_PI));
        // Whether [a, b] must be halved: a sample of the span leaves the chord, or the
        // curve's direction at an end turns away from the chord.
        const auto needsSplit = [&](double a, double b) {
            const gp_Pnt pa = c->Value(a);
            const gp_Pnt pb = c->Value(b);
            const gp_Vec chord(pa, pb);
            const double length = chord.Magnitude();
            // The middle alone would miss an S-shaped span that crosses its chord there.
            for (const double f : {0.25, 0.5, 0.75}) {
                const gp_Pnt p = c->Value(a + (b - a) * f);
                // A closed span has a chord of length 0, so the distance from its start point is
                // measured instead.
                const double off = length > 0 ? gp_Vec(pa, p).Crossed(chord).Magnitude() / length : pa.Distance(p);
                if (off > chordTolerance) {
                    return true;
                }
            }
            // An angle limit of 0 or less switches this test off. Chords within the tolerance skip
            // it too, or a sharp bend would be halved down to the depth limit.
            if (angleLimit > 0 && length > chordTolerance) {
                for (const double u : {a, b}) {
                    const gp_Vec d = c->DN(u, 1);
                    // A vanishing derivative has no direction and is passed over, which also
                    // avoids a division by zero.
                    if (d.Magnitude() > 0 && d.Dot(chord) / (d.Magnitude() * length) < cosLimit) {
                        return true;
                    }
                }
            }
            return false;
        };
        std::vector<Point3> points{fromOcct(c->Value(u0))};
        const std::function<void(double, double, int)> refine = [&](double a, double b, int depth) {
            // The step is compared after halving: with smallest 0.05, a span of 0.08 stays whole
            // because its halves would be 0.04. The depth bound ends the recursion when smallest
            // is 0.
            if (depth < 40 && (b - a) / 2 >= smallest && needsSplit(a, b)) {
                const double m = (a + b) / 2;
                // The left half goes first and each finished span adds only its end, so the points
                // come in curve order and inner joints appear once.
                refine(a, m, depth + 1);
                refine(m, b, depth + 1);
                return;
            }
            points.push_back(fromOcct(c->Value(b)));
        };
        std::vector<double> breaks{u0};
        for (int i = 1; i <= c->NbKnots(); ++i) {
            const double k = c->Knot(i);
            // Smoothness can drop at a knot, so inner knots always become points and no span is
            // judged across one.
            if (k > breaks.back() && k < u1) {
                breaks.push_back(k);
            }
        }
        breaks.push_back(u1);
        for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
            refine(breaks[i], breaks[i + 1], 0);
        }
        return points;
    });
}

Curve BSplineCurve::curve() const
{
    // Hands out a copy, so that changes made through the returned Curve cannot reach the shared
    // Impl.
    return impl ? Access::curve(Handle(Geom_Curve)::DownCast(impl->curve->Copy())) : Curve();
}

// ---- comparison ----------------------------------------------------------------------

bool identical(const Edge &a, const Edge &b)
{
    try {
        double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        const Handle(Geom_Curve) ca = edgeCurve(a, a0, a1);
        const Handle(Geom_Curve) cb = edgeCurve(b, b0, b1);
        // Ranges must match exactly, with no tolerance. An edge without a 3-D curve throws and is
        // thus not identical to anything, itself included.
        return a0 == b0 && a1 == b1 && Internal::identicalCurves(ca, cb);
    } catch (const Standard_Failure &) {
        return false;
    }
}

// Compares counts only, never geometry. Faces and loops are paired by index, so the same faces in
// another order can give false.
bool sameStructure(const Solid &a, const Solid &b)
{
    if (a.vertexCount() != b.vertexCount() || a.edgeCount() != b.edgeCount() || a.faceCount() != b.faceCount()) {
        return false;
    }
    for (std::uint32_t f = 0; f < a.faceCount(); ++f) {
        const auto fa = a.face(f);
        const auto fb = b.face(f);
        if (!fa || !fb) {
            return false;
        }
        const auto la = fa->loops();
        const auto lb = fb->loops();
        if (!la || !lb || la->size() != lb->size()) {
            return false;
        }
        for (std::size_t l = 0; l < la->size(); ++l) {
            const auto ua = la.value()[l].edgeUses();
            const auto ub = lb.value()[l].edgeUses();
            if (!ua || !ub || ua->size() != ub->size()) {
                return false;
            }
        }
    }
    return true;
}

bool exactlyEqualPoints(const Point3 &a, const Point3 &b)
{
    constexpr double unset = 1.23456e-61;
    const auto isUnset = [&](const Point3 &p) { return p.x == unset || p.y == unset || p.z == unset; };
    // One coordinate with the marker makes the whole point unset, and two unset points are equal
    // whatever their other coordinates hold.
    if (isUnset(a) || isUnset(b)) {
        return isUnset(a) && isUnset(b);
    }
    // The added 1 keeps the limit from vanishing near the origin. For a = (1000, 0, 0) the summed
    // differences must stay below 1.001e-9. The scale comes from a alone.
    const double scale = std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}) + 1;
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z) < scale * 1e-12;
}

std::array<double, 4> parameterBox(const Face &face)
{
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    try {
        BRepTools::UVBounds(TopoDS::Face(Access::face(face).Oriented(TopAbs_FORWARD)), u0, u1, v0, v1);
    } catch (const Standard_Failure &) {
        // A failure gives an all-zero box, which callers cannot tell from a real box of that
        // extent.
        return {0, 0, 0, 0};
    }
    // UVBounds fills both u limits before the v limits, while the result lists the lower corner
    // and then the upper one.
    return {u0, v0, u1, v1};
}

Result<Point3> surfacePoint(const Face &face, double u, double v)
{
    return Internal::guarded("surface point", [&]() -> Result<Point3> {
        const Handle(Geom_Surface) s = BRep_Tool::Surface(Access::face(face));
        if (s.IsNull()) {
            return Error{"surface point: the face has no surface"};
        }
        // The parameters are not checked against the face's boundary, so the point may lie on the
        // surface outside the face.
        return fromOcct(s->Value(u, v));
    });
}

Result<std::vector<EdgeUse>> allEdgeUses(const Solid &solid)
{
    return Internal::guarded("edge uses", [&]() -> Result<std::vector<EdgeUse>> {
        std::vector<EdgeUse> result;
        if (solid.isNull()) {
            return result;
        }
        const Solid::Impl &d = SolidAccess::impl(solid);
        // One bucket for each edge, filled across all faces, puts the result in the order of the
        // solid's edge indexes.
        std::vector<std::vector<TopoDS_Edge>> byEdge(static_cast<std::size_t>(d.edges.Extent()));
        for (int f = 1; f <= d.faces.Extent(); ++f) {
            // With the face forward, each use carries its direction relative to the face, not to
            // the solid.
            const TopoDS_Shape face = d.faces(f).Oriented(TopAbs_FORWARD);
            for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
                // The lookup ignores orientation, so both uses of a shared edge reach the same
                // bucket; a seam is met twice on its own face. An index of 0 means that the map
                // lacks the edge.
                const int index = d.edges.FindIndex(ex.Current());
                if (index > 0) {
                    byEdge[static_cast<std::size_t>(index - 1)].push_back(TopoDS::Edge(ex.Current()));
                }
            }
        }
        for (const auto &uses : byEdge) {
            for (const TopoDS_Edge &e : uses) {
                // Each use is followed by its reverse, so an edge between two faces contributes
                // four entries.
                result.push_back(Access::edgeUse(e));
                result.push_back(Access::edgeUse(TopoDS::Edge(e.Reversed())));
            }
        }
        return result;
    });
}

} // namespace brepkit

/*
 * Answers geometric questions about faces and edges of B-reps placed in an assembly, and wraps
 * curve operations of the kit. Comparisons between two bodies sample a face or edge at its middle
 * and go through the chain of parent nodes to reach world coordinates. alignFaceNormal supplies
 * the turn that mateFaces completes with a shift. Kit failures surface in different ways: as
 * exceptions from the handle getters, as marker or zero values from the edge evaluators, and as an
 * empty optional or a default curve from the functions that yield curves.
 */
#include "vngeo3d/d3/geometryqueries.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/camera.hpp"

#include "vnstd/vnexception.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace vngeo::d3 {

namespace {

using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;

V3 cross(const V3 &a, const V3 &b)
{
    return V3(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

P3 toPoint(const brepkit::Point3 &p)
{
    return P3(p.x, p.y, p.z);
}

V3 toVector(const brepkit::Vector3 &v)
{
    return V3(v.x, v.y, v.z);
}

brepkit::Point3 toKit(const P3 &p)
{
    return {p.x(), p.y(), p.z()};
}

// Returned by pointOnEdge and tangentOnEdge when the kit cannot evaluate, so callers must compare
// against unsetCoordinate before they use a result.
const P3 unsetPoint(unsetCoordinate, unsetCoordinate, unsetCoordinate);
const V3 unsetVector(unsetCoordinate, unsetCoordinate, unsetCoordinate);

// Maps 0 to 1 onto the edge's own parameter range: on a range from 2 to 6, t = 0.25 gives 3.
// Values outside 0 to 1 are not clamped.
double relativeToAbsolute(const brepkit::Edge &edge, double t)
{
    const auto [u0, u1] = edge.parameterRange();
    return u0 + (u1 - u0) * t;
}

// Tests that the absolute cosine of the angle is at least 1 - t, squared to avoid roots and the
// need for unit vectors. Opposite vectors count as parallel. With t = 0.01 the angle may reach
// about 8 degrees.
bool parallel(const V3 &u1, const V3 &u2, double t)
{
    const double c = dot(u1, u2);
    return c * c >= squaredNorm(u1) * squaredNorm(u2) * (1 - t) * (1 - t);
}

// Both vectors into world coordinates when the nodes differ, else as they are.
std::pair<V3, V3> comparable(const V3 &u1, const Assembly *node1, const V3 &u2, const Assembly *node2)
{
    // Under one node both vectors would get the same rotation, which does not change the angle
    // between them.
    if (node1 == node2) {
        return {u1, u2};
    }
    return {toWorldDirection(u1, node1), toWorldDirection(u2, node2)};
}

P3 worldMiddle(const Assembly *node, const Brep &brep, FaceDescriptor face)
{
    return toWorldCoordinates(brep.facePoint(face, 0.5, 0.5), node);
}

} // namespace

brepkit::Edge kitEdge(const Brep &brep, EdgeDescriptor edge)
{
    auto handle = brep.topology().kitBrep().edge(edge);
    if (!handle) {
        throw VNexception("B-rep edge: " + handle.error().message);
    }
    return std::move(handle).value();
}

brepkit::Face kitFace(const Brep &brep, FaceDescriptor face)
{
    auto handle = brep.topology().kitBrep().face(face.value());
    if (!handle) {
        throw VNexception("B-rep face: " + handle.error().message);
    }
    return std::move(handle).value();
}

// Applies the rotation of the node and then those of its parents up to the root. Origins are left
// out, since a direction does not move with a translation. A null node leaves the vector as it is.
Vector<double, 3> toWorldDirection(const Vector<double, 3> &v, const Assembly *node)
{
    if (!node) {
        return v;
    }
    const V3 w = node->coordinateSystem().unitaryMatrix * v;
    if (const auto parent = node->parent()) {
        return toWorldDirection(w, parent.get());
    }
    return w;
}

bool arePlanarFacesParallel(const Assembly *node1, const Brep &brep1, FaceDescriptor face1, const Assembly *node2,
                            const Brep &brep2, FaceDescriptor face2)
{
    if (!brep1.isPlanar(face1) || !brep2.isPlanar(face2)) {
        return false;
    }
    // The faces are planar, so the normal at the middle stands for the whole face. The looser of
    // the two tolerances decides.
    const auto [u1, u2] =
        comparable(brep1.faceNormal(face1, 0.5, 0.5), node1, brep2.faceNormal(face2, 0.5, 0.5), node2);
    return parallel(u1, u2, std::max(brep1.tolerance(), brep2.tolerance()));
}

bool areStraightEdgesParallel(const Assembly *node1, const Brep &brep1, EdgeDescriptor edge1, const Assembly *node2,
                              const Brep &brep2, EdgeDescriptor edge2)
{
    if (!brep1.isStraightEdge(edge1) || !brep2.isStraightEdge(edge2)) {
        return false;
    }
    const auto [u1, u2] =
        comparable(brep1.edgeTangent(edge1, 0.5), node1, brep2.edgeTangent(edge2, 0.5), node2);
    return parallel(u1, u2, std::max(brep1.tolerance(), brep2.tolerance()));
}

// The distance is signed along the normal of face1: from (0,0,0) with normal (0,0,1) to a face
// through (5,0,-3) it is -3. A result of 0 can mean coplanar faces as well as faces that are not
// parallel or not planar.
double planarFaceDistance(const Assembly *node1, const Brep &brep1, FaceDescriptor face1, const Assembly *node2,
                          const Brep &brep2, FaceDescriptor face2)
{
    if (!arePlanarFacesParallel(node1, brep1, face1, node2, brep2, face2)) {
        return 0;
    }
    V3 u1 = brep1.faceNormal(face1, 0.5, 0.5);
    P3 p1 = brep1.facePoint(face1, 0.5, 0.5);
    P3 p2 = brep2.facePoint(face2, 0.5, 0.5);
    if (node1 != node2) {
        u1 = toWorldDirection(u1, node1);
        p1 = toWorldCoordinates(p1, node1);
        p2 = toWorldCoordinates(p2, node2);
    }
    return dot(p2 - p1, u1);
}

// Gives the world transform that turns the face about its own middle until its normal points along
// direction. Both vectors must have length 1, because their dot product is used directly as the
// cosine.
CoordinateSystem<double, 3> alignFaceNormal(const Assembly *node, const Brep &brep, FaceDescriptor face,
                                            const Vector<double, 3> &direction)
{
    const V3 n = toWorldDirection(brep.faceNormal(face, 0.5, 0.5), node);
    const P3 p = worldMiddle(node, brep, face);
    const double c = dot(n, direction);
    V3 a = cross(n, direction);
    double s = 0;
    V3 axis;
    if (squaredNorm(a) >= 1e-16) {
        s = norm(a);
        axis = a / s;
    } else {
        // Parallel or opposite: turn about an axis perpendicular to n, made from the
        // coordinate axis least aligned with it.
        const double x = std::abs(n[0]);
        const double y = std::abs(n[1]);
        const double z = std::abs(n[2]);
        V3 e;
        if (y > x) {
            e = x < z ? V3(1.0, 0.0, 0.0) : V3(0.0, 0.0, 1.0);
        } else {
            e = y < z ? V3(0.0, 1.0, 0.0) : V3(0.0, 0.0, 1.0);
        }
        axis = cross(n, e);
        axis = axis / norm(axis);
    }
    CoordinateSystem<double, 3> result;
    Matrix<double, 3, 3> &r = result.unitaryMatrix;
    // c I + (1 - c) axis axis^T + s [axis]x
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            r(i, j) = (i == j ? c : 0.0) + (1 - c) * axis[i] * axis[j];
        }
    }
    r(0, 1) -= s * axis[2];
    r(0, 2) += s * axis[1];
    r(1, 0) += s * axis[2];
    r(1, 2) -= s * axis[0];
    r(2, 0) -= s * axis[1];
    r(2, 1) += s * axis[0];
    // This origin keeps p fixed under the transform, so the turn does not carry the face away.
    result.origin = asVector(p) - r * asVector(p);
    return result;
}

// Turns face1 to look against face2, then shifts it along that normal until the planes meet. The
// sideways offset stays: with the normal of face2 at (0,0,1), p1 = (0,0,5) and p2 = (3,0,2), the
// shift is (0,0,-3) and the 3 in x remains.
CoordinateSystem<double, 3> mateFaces(const Assembly *node1, const Brep &brep1, FaceDescriptor face1,
                                      const Assembly *node2, const Brep &brep2, FaceDescriptor face2)
{
    const V3 t = -toWorldDirection(brep2.faceNormal(face2, 0.5, 0.5), node2);
    CoordinateSystem<double, 3> c = alignFaceNormal(node1, brep1, face1, t);
    // The unturned middle can be used, since the rotation leaves this point in place.
    const P3 p1 = worldMiddle(node1, brep1, face1);
    const P3 p2 = worldMiddle(node2, brep2, face2);
    c.origin = c.origin + dot(p2 - p1, t) * t;
    return c;
}

// With a node, point must be in world coordinates and so is the result. An edge that is not
// straight gives the coordinate origin, which cannot be told apart from a real answer there.
Point<double, 3> closestPointOnStraightEdge(const Assembly *node, const Brep &brep, EdgeDescriptor edge,
                                            const Point<double, 3> &point)
{
    if (!brep.isStraightEdge(edge)) {
        return P3(0.0, 0.0, 0.0);
    }
    P3 p0 = brep.edgePoint(edge, 0);
    P3 p1 = brep.edgePoint(edge, 1);
    if (node) {
        p0 = toWorldCoordinates(p0, node);
        p1 = toWorldCoordinates(p1, node);
    }
    const V3 d = p1 - p0;
    // Positions are compared along d, so a point before the start or past the end gets the nearer
    // end point.
    if (dot(d, asVector(p0)) > dot(d, asVector(point))) {
        return p0;
    }
    if (dot(d, asVector(point)) > dot(d, asVector(p1))) {
        return p1;
    }
    return p0 + d * (dot(point - p0, d) / squaredNorm(d));
}

// ---- kit edges -----------------------------------------------------------------------

Point<double, 3> pointOnEdge(const brepkit::Edge &edge, double t)
{
    const auto p = edge.point(relativeToAbsolute(edge, t));
    return p ? toPoint(p.value()) : unsetPoint;
}

// The derivative is taken in the kit's own parameter, not in t, and is not normalised.
Vector<double, 3> tangentOnEdge(const brepkit::Edge &edge, double t)
{
    const auto d = edge.derivative(relativeToAbsolute(edge, t));
    return d ? toVector(d.value()) : unsetVector;
}

// A length of 0 also stands for a kit failure.
double kitEdgeLength(const brepkit::Edge &edge)
{
    const auto l = edge.length();
    return l ? l.value() : 0.0;
}

// Builds a candidate circle from two points of the edge and their tangents, then accepts it at
// once for a kit circle or checks it against samples for another curve type. Straight, non-planar
// and unevaluable edges give nothing.
std::optional<EdgeCircle> circleOfEdge(const brepkit::Edge &edge)
{
    constexpr double curveTolerance = 1e-4;
    const auto planeNormal = brepkit::curvePlaneNormal(edge, curveTolerance);
    if (!planeNormal || brepkit::isStraight(edge, curveTolerance)) {
        return std::nullopt;
    }
    const V3 n = toVector(*planeNormal);
    const auto [s, e] = edge.parameterRange();
    const auto evaluate = [&](double u) -> std::optional<std::pair<P3, V3>> {
        const auto p = edge.point(u);
        const auto d = edge.derivative(u);
        if (!p || !d) {
            return std::nullopt;
        }
        return std::pair{toPoint(p.value()), toVector(d.value())};
    };
    const auto atStart = evaluate(s);
    const auto atEnd = evaluate(e);
    const auto atMiddle = evaluate(s + (e - s) * 0.5);
    if (!atStart || !atEnd || !atMiddle) {
        return std::nullopt;
    }
    const auto &[ps, ts] = *atStart;
    const auto &[pe, te] = *atEnd;
    const auto &[pm, tm] = *atMiddle;

    // The longest of the three chords.
    const double dsm = squaredDistance(ps, pm);
    const double dse = squaredDistance(ps, pe);
    const double dem = squaredDistance(pe, pm);
    P3 pa, pb;
    V3 ta, tb;
    if (dsm >= dse && dsm >= dem) {
        pa = ps, ta = ts, pb = pm, tb = tm;
    } else if (dse >= dem) {
        pa = ps, ta = ts, pb = pe, tb = te;
    } else {
        pa = pm, ta = tm, pb = pe, tb = te;
    }

    // The tangents turned in the plane point to the same side of the chord only for a
    // curve that does not bend like an arc over it.
    const V3 w = pb - pa;
    V3 ka = cross(ta, n);
    V3 kb = cross(tb, n);
    // Written as a negation so that a NaN is rejected as well.
    if (!(dot(ka, w) * dot(kb, w) < 0)) {
        return std::nullopt;
    }
    // After this flip both vectors point from the curve towards the centre.
    if (dot(kb, w) > 0) {
        ka = -ka;
        kb = -kb;
    }
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const double cosine = std::clamp(dot(ka, kb) / (norm(ka) * norm(kb)), -1.0, 1.0);
    const double theta = std::acos(cosine);
    // Half the chord is r times the sine of half the angle. For a quarter arc with a chord of
    // 1.4142, theta is 90 degrees and r = 0.7071 / 0.7071 = 1. A zero angle gives no finite r and
    // is caught below.
    const double r = 0.5 * distance(pa, pb) / std::sin(0.5 * theta);
    const P3 c = pa + ka * (r / norm(ka));
    if (!std::isfinite(r) || !std::isfinite(c.x()) || !std::isfinite(c.y()) || !std::isfinite(c.z())) {
        return std::nullopt;
    }
    if (edge.curveKind() == brepkit::CurveKind::circle) {
        return EdgeCircle{c, r};
    }

    // Any other curve must stay on the candidate circle.
    if (std::abs(r - distance(pb, c)) > 1e-4) {
        return std::nullopt;
    }
    if (squaredNorm(ta) < r * r * 1e-12) {
        return std::nullopt; // no usable derivative at the chord's start
    }
    std::vector<double> parameters = brepkit::characteristicParameters(edge);
    // Few characteristic parameters would leave long stretches untested, so five even ones are
    // added: 0, 0.25, 0.5, 0.75 and 1 on a unit range.
    if (parameters.size() <= 4) {
        for (int i = 0; i <= 4; ++i) {
            parameters.push_back(s + i * (e - s) * 0.25);
        }
    }
    const double h = 0.01 * r * norm(ta);
    for (const double u : parameters) {
        const auto at = evaluate(u);
        if (!at) {
            return std::nullopt;
        }
        const auto &[p, d] = *at;
        if (dot(p - c, d) >= h || std::abs(distance(p, c) - r) >= 0.0016) {
            return std::nullopt;
        }
    }
    return EdgeCircle{c, r};
}

// Thins the points, then interpolates up to nine of them or approximates more. If the kit fails, a
// straight line from the first to the last point takes the place of the curve.
std::optional<brepkit::Curve> createKitCurveThroughPoints(std::vector<Point<double, 3>> points,
                                                          const std::vector<Vector<double, 3>> &tangents,
                                                          double tolerance)
{
    if (points.empty()) {
        return std::nullopt;
    }
    const P3 givenLast = points.back();
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() == 1) {
        if (distance(points.front(), givenLast) < tolerance) {
            return std::nullopt;
        }
        points.push_back(givenLast);
    }
    // Points on the line through their neighbours add nothing; walked from the end.
    if (points.size() > 2) {
        // Going backwards keeps the indices valid after an erase, and both end points survive. For
        // (0,0), (1,0), (2,0), (2,1) the corner (2,0) stays and (1,0) goes.
        for (std::size_t c = points.size() - 1; c >= 2; --c) {
            const P3 &a = points[c - 2];
            const P3 &b = points[c - 1];
            const P3 &cc = points[c];
            const V3 ac = cc - a;
            const double lengthSquared = squaredNorm(ac);
            // Coinciding neighbours give -1, so the turning point of an out-and-back path is kept.
            const double along = lengthSquared > 0 ? dot(b - a, ac) / lengthSquared : -1.0;
            if (along >= 0 && along <= 1 && distance(b, a + ac * along) < tolerance) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(c - 1));
            }
        }
    }

    std::vector<brepkit::Point3> kitPoints;
    kitPoints.reserve(points.size());
    for (const P3 &p : points) {
        kitPoints.push_back(toKit(p));
    }
    brepkit::Result<brepkit::Curve> curve = brepkit::Error{};
    if (points.size() > 9) {
        curve = brepkit::approximateThroughPoints(kitPoints, tolerance);
    } else {
        std::vector<brepkit::Vector3> kitTangents;
        // Tangents pair with points by index, so they are used only if the counts still agree
        // after thinning. One dropped point out of five leaves 4 against 5, and the tangents are
        // left out.
        if (tangents.size() > 2 && tangents.size() == points.size()) {
            for (const V3 &t : tangents) {
                kitTangents.push_back({t[0], t[1], t[2]});
            }
        }
        curve = brepkit::interpolateThroughPoints(kitPoints, kitTangents);
    }
    if (curve) {
        return std::move(curve).value();
    }
    auto line = brepkit::Curve::line(kitPoints.front(), kitPoints.back());
    if (!line) {
        return std::nullopt;
    }
    return std::move(line).value();
}

// A failed mapping is logged and yields a default-constructed curve instead of an exception.
brepkit::Curve curveInVolume(const brepkit::Curve &curve, const brepkit::CylinderUnrolling &volume)
{
    auto mapped = brepkit::unrolled(curve, volume, 1e-4);
    if (!mapped) {
        SPDLOG_WARN("Mapping a curve through a volume failed: {}", mapped.error().message);
        return brepkit::Curve();
    }
    return std::move(mapped).value();
}

// Returns the far end of the chain first and its start second. The list must not be empty, and its
// first use sets the direction of travel. Otherwise the order of the uses is free, because the
// ends are sorted by position.
std::pair<Point<double, 3>, Point<double, 3>> edgeUseChainEnds(const vnstd::vector<EdgeUseDescriptor> &uses,
                                                               const Brep &brep)
{
    const EdgeUseDescriptor first = uses.front();
    V3 d = brep.edgeTangent(brep.edge(first), 0.5);
    d = d / norm(d);
    // From here d points against the travel of the first use, whichever sense it has.
    if (brep.isSameSense(first)) {
        d = -d;
    }
    const auto endOf = [&](EdgeUseDescriptor u) { return brep.edgePoint(brep.edge(u), brep.isSameSense(u) ? 1.0 : 0.0); };
    const auto startOf = [&](EdgeUseDescriptor u) { return brep.edgePoint(brep.edge(u), brep.isSameSense(u) ? 0.0 : 1.0); };
    std::vector<P3> ends;
    ends.reserve(uses.size());
    for (const EdgeUseDescriptor u : uses) {
        ends.push_back(endOf(u));
    }
    const auto [lowest, highest] = std::minmax_element(ends.begin(), ends.end(), [&](const P3 &a, const P3 &b) {
        return dot(b - a, d) > 0;
    });
    // For uses covering 0 to 1, 1 to 3 and 3 to 4 along x, d is (-1,0,0) and the ends are 1, 3 and
    // 4. The lowest along d is 4; the highest is 1, whose use starts at 0, so the result is 4 and
    // 0.
    return {*lowest, startOf(uses[static_cast<std::size_t>(highest - ends.begin())])};
}

} // namespace vngeo::d3

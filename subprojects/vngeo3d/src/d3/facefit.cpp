// The fit of a plane or a circular cylinder to a face by sampling its surface, whatever
// surface type the kit uses for it.

#include "vngeo3d/d3/facefit.hpp"

#include <cmath>
#include <limits>

namespace vngeo::d3 {

namespace {

using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;

V3 cross(const V3 &a, const V3 &b)
{
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}

// A zero vector comes back unchanged, so the result has length 1 or 0.
V3 unit(const V3 &v)
{
    const double n = norm(v);
    return n > 0 ? v / n : v;
}

P3 apply(const CoordinateSystem<double, 3> &cs, const P3 &x)
{
    return mapToParent(cs, x);
}

} // namespace

// Returns the foot of the perpendicular and its parameter on the line, 0 at a and 1 at b. The
// parameter is not clamped, so the foot may lie beyond either point. a and b must differ, since
// the squared length of ab is the divisor.
std::pair<Point<double, 3>, double> projectOntoLine(const Point<double, 3> &x, const Point<double, 3> &a,
                                                    const Point<double, 3> &b)
{
    const V3 ab = b - a;
    const double d = dot(x - a, ab) / squaredNorm(ab);
    return {a + ab * d, d};
}

// The comparison is strict: with t = 0 even two equal points are not near.
bool arePointsNear(const Point<double, 3> &p, const Point<double, 3> &q, double t)
{
    return t * t > squaredDistance(p, q);
}

// Points closer together than t count as collinear with any third one, which also keeps the
// divisors below away from zero. Otherwise each point must lie within t of the line through the
// other two. With t = 1e-4, the points (0,0,0), (1,0,0), (2,0.01,0) fail, as the first is about
// 0.01 off the line through the others.
bool areCollinear(const Point<double, 3> &p, const Point<double, 3> &q, const Point<double, 3> &r, double t)
{
    const double t2 = t * t;
    if (squaredDistance(p, q) < t2 || squaredDistance(q, r) < t2 || squaredDistance(p, r) < t2) {
        return true;
    }
    const V3 rq = r - q;
    const double m = dot(p - q, rq) / squaredNorm(rq);
    if (squaredNorm((p - q) - rq * m) >= t2) {
        return false;
    }
    const auto off = [&](const P3 &x, const P3 &a, const P3 &b) { return squaredDistance(x, projectOntoLine(x, a, b).first) >= t2; };
    return !(off(p, r, q) || off(q, r, p) || off(q, p, r) || off(r, p, q) || off(r, q, p));
}

// The points must be distinct and not collinear, or divisors below become zero; cylinderOfFace
// tests this first. The circle is solved in the plane frame e1, e2 with p1 as origin, then carried
// back to space. For (0,0,0), (2,0,0), (0,2,0), e2 is (0,-1,0), k is -1 and (cx, cy) is (1,-1),
// which gives the centre (1,1,0) and the squared radius 2.
CircleThroughPoints circleThroughPoints(const Point<double, 3> &p1, const Point<double, 3> &p2, const Point<double, 3> &p3)
{
    const V3 e1 = unit(p2 - p1);
    const V3 a3 = p3 - p1;
    const V3 along = p2 - p1;
    const V3 w = unit(a3 - along * (dot(a3, along) / squaredNorm(along)));
    const V3 n = unit(cross(e1, w));
    const V3 e2 = unit(cross(e1, n));
    const double x2 = dot(p2 - p1, e1);
    const double y2 = dot(p2 - p1, e2);
    const double x3 = dot(a3, e1);
    const double y3 = dot(a3, e2);
    // On the bisector of P1P3: (x3/2, y3/2) + k (y3, -x3) / |(x3, y3)|; on that of P1P2:
    // x2 cx + y2 cy = (x2^2 + y2^2) / 2.
    const double l3 = std::sqrt(x3 * x3 + y3 * y3);
    const double dx = y3 / l3;
    const double dy = -x3 / l3;
    const double k = ((x2 * x2 + y2 * y2) / 2 - x2 * x3 / 2 - y2 * y3 / 2) / (x2 * dx + y2 * dy);
    const double cx = x3 / 2 + k * dx;
    const double cy = y3 / 2 + k * dy;
    CircleThroughPoints c;
    c.centre = p1 + e1 * cx + e2 * cy;
    c.axisPoint = c.centre + n;
    c.squaredRadius = cx * cx + cy * cy;
    const V3 o(p1.x(), p1.y(), p1.z());
    // Coordinates in this frame run along e2, e1 and n, with p1 at zero. The third runs along the
    // axis, so a caller can drop it to measure the distance from the axis.
    c.toPlane.origin = V3(-dot(o, e2), -dot(o, e1), -dot(o, n));
    auto &m = c.toPlane.unitaryMatrix.entries;
    m = {e2.x(), e1.x(), n.x(), e2.y(), e1.y(), n.y(), e2.z(), e1.z(), n.z()};
    return c;
}

// Where b's two points sit along the axis, and in which order, does not matter. The radius test is
// on squares: with t = 0.01 and radii near 10, the radii may differ by only about 5e-6.
bool isSameCylinder(const FaceCylinder &a, const FaceCylinder &b, double t)
{
    return t * t > std::abs(a.squaredRadius - b.squaredRadius) && areCollinear(b.axisPoint, a.axisPoint, a.axisPoint2, 1e-4) &&
           areCollinear(b.axisPoint2, a.axisPoint, a.axisPoint2, 1e-4);
}

bool isSameFaceSurface(const FaceSurface &a, const FaceSurface &b, double t)
{
    if (a.index() != b.index()) {
        return false;
    }
    // Planes are compared with their orientation: normals (0,0,1) and (0,0,-1) alone contribute 4
    // to the squared sum.
    if (const auto *pa = std::get_if<FacePlane>(&a)) {
        const auto &pb = std::get<FacePlane>(b);
        const double d = squaredNorm(pa->normal - pb.normal) + (pa->offset - pb.offset) * (pa->offset - pb.offset);
        return t * t > d;
    }
    return isSameCylinder(std::get<FaceCylinder>(a), std::get<FaceCylinder>(b), t);
}

// Tries a plane and a cylinder independently and returns the closer fit, or nothing if neither
// stays within t. The value none marks a failed fit, so it loses against a successful one.
std::optional<FaceSurface> Brep::cylinderOfFace(FaceDescriptor f, double t) const
{
    constexpr double none = std::numeric_limits<double>::max();
    const auto at = [&](double s, double u) { return facePoint(f, s, u); };
    const P3 a1 = at(0.25, 0.33), a2 = at(0.5, 0.33), a3 = at(0.75, 0.33);
    const P3 b1 = at(0.25, 0.67), b2 = at(0.5, 0.67), b3 = at(0.75, 0.67);
    // Samples less than 1e-4 apart would pass as collinear whatever the shape of the face, so such
    // a face is given up here.
    if (squaredDistance(a1, a2) < 1e-8) {
        return std::nullopt;
    }
    const P3 c1 = at(0.33, 0.25), c2 = at(0.33, 0.5), c3 = at(0.33, 0.75);
    const P3 d1 = at(0.67, 0.25), d2 = at(0.67, 0.5), d3 = at(0.67, 0.75);
    if (squaredDistance(c1, c2) < 1e-8) {
        return std::nullopt;
    }
    std::vector<P3> grid;
    grid.reserve(81);
    for (int i = 1; i <= 9; ++i) {
        for (int j = 1; j <= 9; ++j) {
            grid.push_back(at(0.1 * i, 0.1 * j));
        }
    }

    double planeDeviation = none;
    FacePlane plane;
    if (areCollinear(a1, a2, a3, t) && areCollinear(b1, b2, b3, t) && areCollinear(c1, c2, c3, t) &&
        areCollinear(d1, d2, d3, t) && !areCollinear(a1, a2, c1, 1e-4)) {
        const V3 m = cross(a2 - a1, c1 - a1);
        double deviation = 0;
        for (const P3 &x : grid) {
            const double d = dot(m, a2 - x);
            deviation = std::max(deviation, d * d / squaredNorm(m));
        }
        if (deviation <= t * t) {
            plane.normal = unit(cross(b3 - a1, d3 - a1));
            plane.offset = -dot(plane.normal, asVector(a1));
            planeDeviation = deviation;
        }
    }

    double cylinderDeviation = none;
    FaceCylinder cylinder;
    const bool a = areCollinear(a1, a2, a3, 1e-4);
    const bool b = areCollinear(b1, b2, b3, 1e-4);
    const bool c = areCollinear(c1, c2, c3, 1e-4);
    const bool d = areCollinear(d1, d2, d3, 1e-4);
    std::optional<std::pair<CircleThroughPoints, CircleThroughPoints>> circles;
    // On a cylinder one parameter direction runs straight and the other along arcs; the circles
    // come from the two curved sample rows.
    if (a && b && !c && !d) {
        circles.emplace(circleThroughPoints(c1, c2, c3), circleThroughPoints(d1, d2, d3));
    } else if (c && d && !a && !b) {
        circles.emplace(circleThroughPoints(a1, a2, a3), circleThroughPoints(b1, b2, b3));
    }
    if (circles) {
        const auto &[k1, k2] = *circles;
        if (std::abs(k1.squaredRadius - k2.squaredRadius) <= t * t &&
            areCollinear(k2.centre, k1.centre, k1.axisPoint, 1e-4) && areCollinear(k2.axisPoint, k1.centre, k1.axisPoint, 1e-4)) {
            const P3 centre = apply(k1.toPlane, k1.centre);
            double deviation = 0;
            for (const P3 &x : grid) {
                const P3 q = apply(k1.toPlane, x);
                const double dx = q.x() - centre.x();
                const double dy = q.y() - centre.y();
                // This is a difference of squared radii, not a squared distance as in the plane
                // fit, though both are held against t * t.
                deviation = std::max(deviation, std::abs(dx * dx + dy * dy - k1.squaredRadius));
            }
            if (deviation <= t * t) {
                cylinder = {k1.centre, k1.axisPoint, k1.squaredRadius};
                cylinderDeviation = deviation;
            }
        }
    }
    if (planeDeviation == none && cylinderDeviation == none) {
        return std::nullopt;
    }
    // On a tie the plane wins.
    if (planeDeviation <= cylinderDeviation) {
        return FaceSurface(plane);
    }
    return FaceSurface(cylinder);
}

} // namespace vngeo::d3

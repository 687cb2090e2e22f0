/*
 * Converts positions across a bend from one bend radius to another, carries polygons and areas
 * along with them, and converts deductions between their sharp and round forms. Two position
 * functions, one for a shrinking and one for a growing radius, do the exact mapping. The polygon
 * mapping compares the radii, picks one of them and applies it point by point, while the area
 * mapping reaches the same end positions with a single linear stretch. Only x changes; y passes
 * through untouched. Angles are in radians, and x is arc length from the start of the bend.
 */
#include "vncad/bendformulas.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vncad::bendgraph {

namespace {

using vngeo::Point2d;
using vngeo::d2::Segment;

constexpr double pi = std::numbers::pi;
// Lines whose two x or two y coordinates differ by at most this are axis-parallel.
constexpr double axisParallelTolerance = 1e-4;

// The setback factor: tan(a/2) below a right angle, 1 from there on.
double setbackFactor(double angle)
{
    return std::abs(angle) < pi / 2 ? std::tan(angle / 2) : 1.0;
}

double lineLength(const Segment &s)
{
    return std::hypot(s.to.x() - s.from.x(), s.to.y() - s.from.y());
}

// The polygon with every x mapped, built as described at mapBendPolygon.
template <typename MapX>
std::optional<vngeo::d2::Polygon> mapPolygonX(const vngeo::d2::Polygon &polygon, MapX mapX, double epsilon)
{
    if (polygon.path.empty()) {
        return std::nullopt;
    }
    const auto mapped = [&](Point2d p) { return Point2d(mapX(p.x()), p.y()); };
    std::vector<Segment> out;
    // Merges a last segment shorter than epsilon into the one before it.
    const auto mergeShortLast = [&]() {
        // Needs a predecessor to extend, so a lone short segment stays. The predecessor takes over
        // the end point, which keeps the contour joined.
        if (out.size() >= 2 && lineLength(out.back()) < epsilon) {
            const Point2d end = out.back().to;
            out.pop_back();
            out.back() = Segment(out.back().from, end);
        }
    };
    for (const Segment &s : polygon.path) {
        // A vertical line has one x and a horizontal line one y, so both stay straight under any
        // mapX and need no sampling. Slanted lines and curves do not, and are sampled below.
        const bool axisParallel = s.type == Segment::Type::line && (std::abs(s.from.x() - s.to.x()) <= axisParallelTolerance ||
                                                                    std::abs(s.from.y() - s.to.y()) <= axisParallelTolerance);
        if (axisParallel) {
            mergeShortLast();
            out.emplace_back(mapped(s.from), mapped(s.to));
            continue;
        }
        Point2d last = mapped(s.from);
        for (const Point2d sample : vngeo::d2::discretize(s)) {
            const Point2d p = mapped(sample);
            // Skipped samples leave last unchanged, so distances add up from the last kept point
            // and not from the previous sample.
            if (vngeo::distance(p, last) < epsilon) {
                continue;
            }
            out.emplace_back(last, p);
            last = p;
        }
        // Ends exactly at the mapped end point so that the next segment joins on. This piece may
        // be shorter than epsilon, which is what mergeShortLast repairs.
        out.emplace_back(last, mapped(s.to));
    }
    mergeShortLast();
    // The first segment has no predecessor, so it is merged forward instead; its start point is
    // kept because the last segment ends there.
    if (out.size() > 2 && lineLength(out.front()) < epsilon) {
        out[1] = Segment(out.front().from, out[1].to);
        out.erase(out.begin());
    }
    return vngeo::d2::Polygon(out);
}

} // namespace

// At a right angle with outerRadius 2 the arc length is pi and the two setbacks add up to 4, so a
// sharp deduction of 3 becomes about 3.858. sharpDeductionFromRound subtracts the same terms and
// must change together with this one.
double roundDeductionFromSharp(double angle, double outerRadius, double sharpDeduction)
{
    return sharpDeduction - angle * outerRadius + 2 * outerRadius * setbackFactor(angle);
}

double sharpDeductionFromRound(double angle, double outerRadius, double roundDeduction)
{
    return roundDeduction + angle * outerRadius - 2 * outerRadius * setbackFactor(angle);
}

// Takes s on the arc of radius R to the arc of radius r, which is continued by straight lines past
// both ends. Input outside 0 to phi * R is clamped. With R = 2, r = 1 and phi = pi/2, e is 1, so s
// = 0 gives -1, s = pi/2 gives pi/4 and s = pi gives pi/2 + 1.
double bendPositionToSmallerRadius(double s, double R, double r, double phi)
{
    const double delta = R - r;
    const double clamped = std::min(std::max(s, 0.0), phi * R);
    const double theta = clamped / R;
    if (phi < pi) {
        // Two fillets in the same corner: the point on the same normal of the larger arc.
        const double e = delta * std::tan(phi / 2);
        const double theta0 = std::atan(e / R);
        if (clamped <= R * theta0) {
            return R * std::tan(theta) - e;
        }
        // With r = 0, theta0 equals phi / 2 and the two straight pieces meet; the test on r keeps
        // rounding from reaching the division by r.
        if (clamped < (phi - theta0) * R && r > 0) {
            return r * (theta - std::asin(std::sin(phi / 2 - theta) * delta / (std::cos(phi / 2) * r)));
        }
        return R * std::tan(theta - phi) + r * phi + e;
    }
    // A half-turn or more: both arcs reach farthest along the first line's direction at
    // the same coordinate, and points correspond by that coordinate.
    const double theta0 = std::asin(delta / R);
    if (clamped <= R * theta0) {
        return r - R + R * std::sin(theta);
    }
    if (clamped < (phi - theta0) * R && r > 0) {
        // asin covers only a quarter-turn to either side, so positions past the middle of the
        // half-turn are measured back from pi.
        if (theta < pi / 2) {
            return r * std::asin((R * std::sin(theta) - delta) / r);
        }
        return r * (std::asin((delta - R * std::sin(theta)) / r) + pi);
    }
    return R * std::sin(theta - phi) + r * phi + delta;
}

// Inverts bendPositionToSmallerRadius piece by piece for phi below pi. Here s may be negative or
// exceed the arc, since the smaller arc's straight continuations also belong to the larger arc.
// With r = 0 the arc length is 0, so no position reaches the middle piece and its division by r.
double bendPositionToLargerRadius(double s, double r, double R, double phi)
{
    const double delta = R - r;
    const double arc = phi * r;
    if (phi < pi) {
        const double h = phi / 2;
        const double f = delta * std::tan(h);
        const double clamped = std::min(std::max(s, -f), f + arc);
        if (clamped <= 0) {
            return R * std::atan((f + clamped) / R);
        }
        if (clamped < arc) {
            const double x = std::sin(clamped / r - h) / (delta / (std::cos(h) * r) + std::cos(h - clamped / r));
            return R * (h + std::atan(x));
        }
        return R * (phi + std::atan((clamped - f - arc) / R));
    }
    const double clamped = std::min(std::max(s, -delta), delta + arc);
    if (clamped <= 0) {
        return R * std::asin((clamped + delta) / R);
    }
    if (clamped < arc) {
        const double psi = std::asin((r * std::sin(clamped / r) + delta) / R);
        return clamped / r < pi / 2 ? R * psi : R * (pi - psi);
    }
    return R * (phi + std::asin((clamped - delta - arc) / R));
}

double arcLengthAtRadius(double s, double r1, double r2)
{
    return s / r1 * r2;
}

// Unlike mapBendPolygon this is linear, so only the ends of the range land exactly. Growing from
// radius 1 to 2 at phi = pi/2 gives s = 1: the range -1 to pi/2 + 1 is shifted to start at 0, then
// scaled by about 0.88 to the new arc length pi. Shrinking runs the two steps in reverse order,
// because its shift x0 is already in target units.
vngeo::d2::Area mapBendArea(vngeo::d2::Area &&area, double r1, double r2, double phi)
{
    vngeo::d2::Area result(std::move(area));
    // Catches the cases without a usable scale: r1 * phi is a divisor below.
    if (r1 == r2 || std::isnan(r1) || std::isnan(r2) || r1 * phi == 0) {
        return result;
    }
    if (r1 < r2) {
        // The source interval widened by the tangent difference on both sides lies
        // between the tangent points of the larger arc.
        const double s = phi < pi ? (r2 - r1) * std::tan(phi / 2) : r2 - r1;
        result = vngeo::d2::translated(std::move(result), s, 0);
        return vngeo::d2::scaled(std::move(result), (r2 * phi) / (2 * s + r1 * phi), 1);
    }
    const double x0 = bendPositionToSmallerRadius(0, r1, r2, phi);
    const double x1 = bendPositionToSmallerRadius(r1 * phi, r1, r2, phi);
    result = vngeo::d2::scaled(std::move(result), (x1 - x0) / (r1 * phi), 1);
    return vngeo::d2::translated(std::move(result), x0, 0);
}

vngeo::d2::Area scaleBendArea(vngeo::d2::Area &&area, double w0, double w1)
{
    if (w0 == w1) {
        return std::move(area);
    }
    return vngeo::d2::scaled(std::move(area), w1 / w0, 1);
}

std::optional<vngeo::d2::Polygon> mapBendPolygon(const vngeo::d2::Polygon &polygon, double r1, double r2, double phi,
                                                 double epsilon)
{
    if (polygon.path.empty()) {
        return std::nullopt;
    }
    if (r1 == r2) {
        return polygon;
    }
    if (r1 > r2) {
        return mapPolygonX(polygon, [&](double x) { return bendPositionToSmallerRadius(x, r1, r2, phi); }, epsilon);
    }
    return mapPolygonX(polygon, [&](double x) { return bendPositionToLargerRadius(x, r1, r2, phi); }, epsilon);
}

vngeo::d2::InnerOuterPolygon mapBendInnerOuterPolygon(const vngeo::d2::InnerOuterPolygon &region, double r1, double r2,
                                                      double phi, double epsilon)
{
    vngeo::d2::InnerOuterPolygon result;
    auto outer = mapBendPolygon(region.outerPolygon, r1, r2, phi, epsilon);
    if (!outer) {
        return result;
    }
    result.outerPolygon = std::move(*outer);
    for (const auto &hole : region.innerPolygons) {
        auto mapped = mapBendPolygon(hole, r1, r2, phi, epsilon);
        // An empty hole still gets an entry, so hole indices match those of the input.
        result.innerPolygons.push_back(mapped ? std::move(*mapped) : vngeo::d2::Polygon());
    }
    return result;
}

std::optional<vngeo::d2::Polygon> scalePolygonAcrossBend(const vngeo::d2::Polygon &polygon, double l0, double l1,
                                                         double epsilon)
{
    // Even this linear map goes through sampling, since an arc stretched in x alone is no longer
    // an arc. l0 must not be 0.
    return mapPolygonX(polygon, [&](double x) { return x * l1 / l0; }, epsilon);
}

} // namespace vncad::bendgraph

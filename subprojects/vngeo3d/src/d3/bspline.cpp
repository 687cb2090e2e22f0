/*
 * Wraps a kit B-spline curve for evaluation and for sampling into a polyline. create() is the way
 * in: it fills the implementation that the other methods dereference unchecked, and returns null
 * when the input is empty or the kit refuses it.
 */
#include "vngeo3d/d3/bspline.hpp"

#include "brepkit/kitqueries.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vngeo::d3 {

namespace {

// Settings of the curve's bisection: the largest turn of a chord against the curve and
// the smallest step, relative to the parameter range.
constexpr double bisectionAngle = 8.0 * std::numbers::pi / 180;
constexpr double bisectionSmallestStep = 1e-5;

// Its implicit constructor is public, which lets make_shared build the object inside create().
struct BsplineEnabler : Bspline
{
};

} // namespace

struct Bspline::Impl
{
    brepkit::BSplineCurve curve;
    std::vector<Point<double, 3>> controlPoints;
    std::pair<double, double> range;
};

Bspline::Bspline() = default;
Bspline::~Bspline() = default;

std::shared_ptr<const Bspline> Bspline::create(int degree, const std::vector<Point<double, 3>> &controlPoints,
                                               const std::vector<double> &knots)
{
    if (controlPoints.empty() || knots.empty()) {
        return nullptr;
    }
    std::vector<brepkit::Point3> poles;
    poles.reserve(controlPoints.size());
    for (const auto &p : controlPoints) {
        poles.push_back({p.x(), p.y(), p.z()});
    }
    auto curve = brepkit::BSplineCurve::create(degree, poles, knots);
    if (!curve) {
        return nullptr;
    }
    auto result = std::make_shared<BsplineEnabler>();
    result->impl = std::make_unique<Impl>();
    result->impl->curve = std::move(curve).value();
    result->impl->controlPoints = controlPoints;
    // Needs the non-empty knots checked above. Knots 0, 0, 0, 1, 1, 1 give the range 0 to 1;
    // minmax puts the smaller end first, and the assignment copies the values it refers to.
    result->impl->range = std::minmax(knots.front(), knots.back());
    return result;
}

std::vector<Point<double, 3>> Bspline::points(double chordTolerance, double minDistance) const
{
    const auto sampled = impl->curve.bisectionPoints(chordTolerance, bisectionAngle, bisectionSmallestStep);
    std::vector<Point<double, 3>> result;
    if (!sampled) {
        return result;
    }
    const double minimum = minDistance * minDistance;
    for (const auto &p : sampled.value()) {
        const Point<double, 3> q(p.x, p.y, p.z);
        // Distance is measured from the last point kept, not the last sampled. With a minimum of 1
        // and samples at x = 0, 0.6 and 1.2, the second is dropped and the third kept.
        if (result.empty() || squaredDistance(q, result.back()) >= minimum) {
            result.push_back(q);
        }
    }
    // A single point makes no polyline, so the caller gets an empty list, just as when sampling
    // fails.
    if (result.size() < 2) {
        result.clear();
    }
    return result;
}

std::pair<double, double> Bspline::parameterRange() const
{
    return impl->range;
}

std::optional<Point<double, 3>> Bspline::pointAt(double t) const
{
    // The comparison is exact: a parameter equal to a stored end returns the control point itself
    // without evaluation, and other values go to the kit.
    if (t == impl->range.first) {
        return impl->controlPoints.front();
    }
    if (t == impl->range.second) {
        return impl->controlPoints.back();
    }
    const auto p = impl->curve.point(t);
    if (!p) {
        return std::nullopt;
    }
    return Point<double, 3>(p->x, p->y, p->z);
}

} // namespace vngeo::d3

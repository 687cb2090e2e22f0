/*
 * Computes flat patterns with a K-factor allowance and measures their outlines. The thickness and
 * each bend's angle and radius give a width correction, the corrected graph is deducted, and the
 * deducted graph is laid out as one flange. Independently of that, an area's largest region is
 * reduced to its convex hull, on which the smallest enclosing rectangle is searched.
 */
#include "flatpattern.hpp"

#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace flattest {

namespace bg = vncad::bendgraph;
using P2 = vngeo::Point2d;

bg::BendGraph kFactorCorrected(bg::BendGraph graph, double k)
{
    const double t = bg::thickness(graph);
    for (const auto &e : boost::make_iterator_range(boost::edges(graph))) {
        // A bend holding another kind of data makes std::get throw.
        auto &data = std::get<bg::BendDataStandard>(graph[e].data);
        const double unfolded = data.unfoldedRadius(t);
        // For a positive angle the unfolded radius already is the inner one; otherwise it is the
        // outer one and the thickness comes off. With t = 2, k = 0.4, an unfolded radius of 3 and
        // a quarter turn, the correction is pi/2 * (3.8 - 3), about 1.26, for the positive angle
        // and pi/2 * (1.8 - 3), about -1.88, for the negative.
        const double inner = data.angle > 0 ? unfolded : unfolded - t;
        data.flatWidthCorrection = std::abs(data.angle) * (inner + k * t) - std::abs(data.angle) * unfolded;
    }
    return graph;
}

std::shared_ptr<const bg::BendGraph> kFactorDeducted(bg::BendGraph graph, double k)
{
    const bg::DeductionBendGraph deduction(kFactorCorrected(std::move(graph), k), false);
    return deduction.deductedBendGraph().get();
}

KFactorPattern kFactorFlatPattern(bg::BendGraph graph, double k)
{
    KFactorPattern result{kFactorDeducted(std::move(graph), k), std::nullopt};
    result.flat = bg::deriveBendGraph(*result.deducted);
    return result;
}

namespace {

// Positive when o, a, b turn left, zero when they are collinear.
double cross(P2 o, P2 a, P2 b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Andrew's monotone chain, counter-clockwise.
std::vector<P2> convexHull(std::vector<P2> points)
{
    std::sort(points.begin(), points.end(), [](P2 a, P2 b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    std::vector<P2> hull(2 * points.size());
    std::size_t k = 0;
    for (const P2 p : points) {
        // Popping on zero as well drops collinear and repeated points.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // The way back starts at the second to last point, as the last one already ends the lower
    // chain. The bound k + 1 keeps that end point from being popped.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    // The way back ends on the starting point again, so the last entry is a duplicate. A unit
    // square fills five entries and keeps four.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

} // namespace

OutlineMeasures outlineMeasures(const vngeo::d2::Area &area)
{
    const auto regions = vngeo::d2::innerOuterPolygons(area, 1e-6, 1e-4, 1e-6);
    if (regions.empty()) {
        return {};
    }
    const auto largest = std::max_element(regions.begin(), regions.end(), [](const auto &a, const auto &b) {
        return std::abs(a.outerPolygon.signedArea()) < std::abs(b.outerPolygon.signedArea());
    });
    const auto &points = largest->outerPolygon.points();
    const std::vector<P2> hull = convexHull({points.begin(), points.end()});
    // The smallest rectangle has a side on a hull edge.
    double best = std::numeric_limits<double>::max();
    OutlineMeasures result{std::abs(largest->outerPolygon.signedArea()), 0, 0};
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const P2 a = hull[i];
        const P2 b = hull[(i + 1) % hull.size()];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Skipped because the direction below divides by the length.
        if (length == 0) {
            continue;
        }
        const double ux = (b.x() - a.x()) / length;
        const double uy = (b.y() - a.y()) / length;
        // Zero is a valid start for both bounds, since the corner a itself projects to 0.
        double lo = 0, hi = 0, height = 0;
        for (const P2 p : hull) {
            const double along = (p.x() - a.x()) * ux + (p.y() - a.y()) * uy;
            lo = std::min(lo, along);
            hi = std::max(hi, along);
            // The hull lies on one side of its edge, so the greatest distance from the edge is the
            // full height of the rectangle.
            height = std::max(height, std::abs(-(p.x() - a.x()) * uy + (p.y() - a.y()) * ux));
        }
        if ((hi - lo) * height < best) {
            best = (hi - lo) * height;
            result.rectLong = std::max(hi - lo, height);
            result.rectShort = std::min(hi - lo, height);
        }
    }
    return result;
}

} // namespace flattest

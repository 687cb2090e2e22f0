/*
 * Builds one outline around a group of placed parts. The sample points of every placed outer
 * polygon go into one convex hull, which becomes the outer polygon, so gaps between parts are
 * covered. Holes of the parts are carried over as inner polygons in their placed position.
 */
#include "entry/clusteroutline.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>

namespace vnnest {

namespace {
using HullPoint = boost::geometry::model::d2::point_xy<double>;
using HullPoints = boost::geometry::model::multi_point<HullPoint>;
using HullRing = boost::geometry::model::ring<HullPoint>;

// Shoelace sum, positive for a counter-clockwise ring: the unit square from (0, 0) over (1, 0)
// gives 2. A repeated closing point adds nothing.
double doubledSignedArea(const HullRing &ring)
{
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const HullPoint &a = ring[i];
        const HullPoint &b = ring[(i + 1) % ring.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}
} // namespace

vngeo::d2::InnerOuterPolygon clusterOutline(const std::vector<api::PreprocessedIop> &parts,
                                            const std::vector<api::NestedPart> &placements)
{
    vngeo::d2::InnerOuterPolygon outline;
    if (placements.empty()) {
        return outline;
    }
    HullPoints points;
    for (const api::NestedPart &p : placements) {
        // Works on a transformed copy, so its holes can be moved out below without touching the
        // part.
        vngeo::d2::InnerOuterPolygon instance =
            vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(parts.at(p.partIndex).polygon), p.placement);
        for (const vngeo::Point2d &q : instance.outerPolygon.samplePoints().first) {
            points.emplace_back(q.x(), q.y());
        }
        for (vngeo::d2::Polygon &hole : instance.innerPolygons) {
            outline.innerPolygons.push_back(std::move(hole));
        }
    }
    HullRing hull;
    boost::geometry::convex_hull(points, hull);
    // Boost's ring type is clockwise by default, which makes the sum negative, so the hull is
    // reversed to run counter-clockwise.
    if (hull.size() < 3 || !(doubledSignedArea(hull) > 0)) {
        std::reverse(hull.begin(), hull.end());
    }
    vngeo::d2::Path path;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const HullPoint &a = hull[i];
        const HullPoint &b = hull[(i + 1) % hull.size()];
        path.emplace_back(vngeo::Point2d(a.x(), a.y()), vngeo::Point2d(b.x(), b.y()));
    }
    outline.outerPolygon = vngeo::d2::Polygon(path);
    return outline;
}

} // namespace vnnest

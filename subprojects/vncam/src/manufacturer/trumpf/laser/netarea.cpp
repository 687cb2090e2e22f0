/*
 * Works out a polygon's net area and centroid, its own contour less the contours nested in it, on
 * first request and keeps both by polygon index. netAreaAndCentroid takes the mutex, grows the
 * tables if needed and calls computeAreaCentroid when the polygon's flag is unset.
 * computeAreaCentroid takes no lock itself, so its caller must hold netAreaMutex.
 */
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

void PartHandler::computeAreaCentroid(PolygonDescriptor polygon) const
{
    const std::size_t id = polygon.value();
    const vngeo::d2::Polygon &whole = polygons[id];
    const double a = std::abs(whole.signedArea());
    const vngeo::Point2d c = whole.centroid();
    double removed = 0;
    double mx = 0;
    double my = 0;
    // Depth first through the children in list order; a child held by microjoints is
    // entered instead of subtracted. An explicit stack follows any depth of nesting.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto &[p, next] = stack.back();
        if (next == children[p].size()) {
            stack.pop_back();
            continue;
        }
        // next advances before the push below: emplace_back may reallocate the stack and leave p
        // and next dangling.
        const std::size_t child = children[p][next++].value();
        if (microjointPositions.size() > child && !microjointPositions[child].empty()) {
            stack.emplace_back(child, 0);
            continue;
        }
        const double area = std::abs(polygons[child].signedArea());
        const vngeo::Point2d &centroid = polygons[child].centroid();
        removed += area;
        mx += area * centroid.x();
        my += area * centroid.y();
    }
    const double net = a - removed;
    netArea[id] = net;
    // Area 100 at (5, 5) less a hole of 20 at (2, 5) gives 80 at ((500 - 40) / 80, (500 - 100) /
    // 80) = (5.75, 5). Below 1e-5 the division is skipped.
    netCentroid[id] = net >= 1e-5 ? vngeo::Point2d((a * c.x() - mx) / net, (a * c.y() - my) / net)
                                  : vngeo::Point2d(0, 0);
    netAreaComputed[id] = true;
}

NetAreaAndCentroid PartHandler::netAreaAndCentroid(PolygonDescriptor polygon) const
{
    const std::lock_guard lock(*netAreaMutex);
    if (netAreaComputed.size() < polygons.size()) {
        netArea.resize(polygons.size(), 0.0);
        netCentroid.resize(polygons.size(), vngeo::Point2d(0, 0));
        netAreaComputed.resize(polygons.size(), false);
    }
    if (!netAreaComputed[polygon.value()]) {
        computeAreaCentroid(polygon);
    }
    return {netArea[polygon.value()], netCentroid[polygon.value()]};
}

} // namespace vncam::manufacturer::trumpf::laser

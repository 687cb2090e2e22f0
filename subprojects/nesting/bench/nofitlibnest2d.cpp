// libnest2d 5.0 with its Clipper backend: nfpConvexOnly, its no-fit polygon of two convex
// shapes (the only one that backend offers).

#include "nofitpeers.hpp"

#include <libnest2d/backends/clipper/geometries.hpp>
#include <libnest2d/geometry_traits_nfp.hpp>

namespace nofitbench {
namespace {

libnest2d::PolygonImpl shapeOf(const vngeo::d2::IntegerRing &ring)
{
    libnest2d::PolygonImpl shape;
    for (const auto &p : ring) {
        shape.Contour.emplace_back(p.x, p.y);
    }
    shape.Contour.emplace_back(ring.front().x, ring.front().y);
    // The backend's outer contours run clockwise.
    if (ClipperLib::Orientation(shape.Contour)) {
        ClipperLib::ReversePath(shape.Contour);
    }
    return shape;
}

PeerPolygon libnest2dSum(const vngeo::d2::IntegerRing &fixed, const vngeo::d2::IntegerRing &reflected)
{
    vngeo::d2::IntegerRing moving;
    for (const auto &p : reflected) {
        moving.push_back({-p.x, -p.y});
    }
    const auto nfp = libnest2d::nfp::nfpConvexOnly(shapeOf(fixed), shapeOf(moving));
    PeerPolygon result(1);
    for (const auto &p : nfp.first.Contour) {
        result.front().emplace_back(static_cast<double>(p.X), static_cast<double>(p.Y));
    }
    return result;
}

const PeerRegistration registration({"libnest2d", libnest2dSum, true});

} // namespace
} // namespace nofitbench

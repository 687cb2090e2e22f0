// A tube's wall laid flat: every face of one cylinder unrolled in a frame of its own,
// moved to its angular place around the axis and united into one strip.

#include "circulartube.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/facefit.hpp"

#include "vnstd/vnexception.hpp"

#include <cmath>

namespace vncad {

using vngeo::d3::Brep;
using Point3 = vngeo::Point<double, 3>;
using Vector3 = vngeo::Vector<double, 3>;

namespace {

// What the contours of the united strip are taken with (shortest segment, chord and
// merge distance).
constexpr double contourTolerance = 1e-4;

Vector3 column(const vngeo::CoordinateSystem<double, 3> &frame, std::size_t c)
{
    return {frame.unitaryMatrix(0, c), frame.unitaryMatrix(1, c), frame.unitaryMatrix(2, c)};
}

} // namespace

namespace detail {

vngeo::CoordinateSystem<double, 3> cylinderFaceFrame(const Brep &brep, FaceUseDescriptor use)
{
    const auto face = Brep::face(use);
    const auto box = brep.faceParameterBox(face);
    const auto c = cylinderOf(faceSurfaceFit(brep, face));
    const Point3 p = brep.facePoint(face, (box.lower.x() + box.upper.x()) / 2, (box.lower.y() + box.upper.y()) / 2);
    const Vector3 a = (c.axisPoint2 - c.axisPoint) / vngeo::norm(c.axisPoint2 - c.axisPoint);
    const Point3 foot = vngeo::d3::projectOntoLine(p, c.axisPoint, c.axisPoint2).first;
    const Vector3 toAxis = foot - p;
    const Vector3 ad = vngeo::cross(a, toAxis);
    const Vector3 x = ad / vngeo::norm(ad);
    return vngeo::d3::coordinateSystemFromAxes(vngeo::asVector(p), x, a);
}

std::optional<vngeo::d2::InnerOuterPolygon> unrolledSurface(const Brep &brep, const FaceUses &uses)
{
    if (uses.empty()) {
        return std::nullopt;
    }
    const double r = std::sqrt(cylinderOf(faceSurfaceFit(brep, Brep::face(uses.front()))).squaredRadius);
    const auto reference = cylinderFaceFrame(brep, uses.front());
    const Vector3 e1 = column(reference, 0);
    const Vector3 e2 = column(reference, 1);
    const Vector3 e3 = column(reference, 2);
    const Vector3 origin = reference.origin;
    const Vector3 centre = origin + e3 * r;

    vngeo::d2::Area strip;
    try {
        for (const FaceUseDescriptor use : uses) {
            const auto frame = cylinderFaceFrame(brep, use);
            const Vector3 fromCentre = frame.origin - centre;
            // The reference face lies at -pi/2; the angle grows along e1.
            const double angle = std::atan2(vngeo::dot(e3, fromCentre), vngeo::dot(e1, fromCentre));
            vngeo::d2::Area piece = vngeo::transformation::unbentFaceArea(brep, Brep::face(use), frame, r);
            vngeo::CoordinateSystem<double, 2> place;
            place.origin = {angle * r, vngeo::dot(e2, frame.origin - origin)};
            piece.transform(place);
            vngeo::d2::booleanOperation(strip, std::move(piece), vngeo::d2::BooleanOperationType::unite);
        }
    } catch (const VNexception &) {
        return std::nullopt;
    }

    auto contours = vngeo::d2::innerOuterPolygons(strip, contourTolerance, contourTolerance, contourTolerance);
    if (contours.size() != 1) {
        return std::nullopt;
    }
    // (arc length, axial position) -> (-axial position, arc length): the axis along x.
    vngeo::CoordinateSystem<double, 2> axisAlongX;
    axisAlongX.unitaryMatrix(0, 0) = 0;
    axisAlongX.unitaryMatrix(1, 0) = 1;
    axisAlongX.unitaryMatrix(0, 1) = -1;
    axisAlongX.unitaryMatrix(1, 1) = 0;
    return vngeo::d2::transformed(std::move(contours.front()), axisAlongX);
}

} // namespace detail

std::optional<vngeo::d2::InnerOuterPolygon> CircularTube::unrolledOuterSurface() const
{
    return detail::unrolledSurface(*brep, faceUses);
}

std::optional<vngeo::d2::InnerOuterPolygon> CircularTube::unrolledContour() const
{
    return unrolledOuterSurface();
}

std::optional<vngeo::d2::InnerOuterPolygon> CircularTube::unrolledInnerSurface() const
{
    return detail::unrolledSurface(*brep, otherFaceUses);
}

} // namespace vncad

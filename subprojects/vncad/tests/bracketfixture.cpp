/*
 * Builds the bracket as one solid: lines and an arc are joined to a closed outline, the face
 * inside it is extruded along z, and the hole cylinders are subtracted last. Every kit result
 * passes through one helper that throws with the name of the failed step, so a caller gets a
 * finished solid or a std::runtime_error.
 */
#include "bracketfixture.hpp"

#include "brepkit/brepkit.hpp"

#include <algorithm>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace sheettest {

namespace {

template <typename T>
T valueOf(brepkit::Result<T> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string("L-bracket: ") + what + ": " + r.error().message);
    }
    return std::move(r).value();
}

brepkit::Curve line(double x0, double y0, double x1, double y1)
{
    return valueOf(brepkit::Curve::line({x0, y0, 0}, {x1, y1, 0}), "line");
}

} // namespace

brepkit::Solid lBracket(const LBracket &b)
{
    const double t = b.thickness;
    const double r = b.outerRadius;
    // The chamfer's width is the hypotenuse across the corner, so each leg is shortened by width /
    // sqrt(2): 0.01 gives about 0.0071.
    const double s = b.innerSliver / std::numbers::sqrt2;
    std::vector<brepkit::Curve> profile{
        line(r, 0, b.baseLength, 0),
        line(b.baseLength, 0, b.baseLength, t),
        line(b.baseLength, t, t + s, t),
        line(t, t + s, t, b.uprightHeight),
        line(t, b.uprightHeight, 0, b.uprightHeight),
        line(0, b.uprightHeight, 0, r),
    };
    if (s > 0) {
        profile.push_back(line(t + s, t, t, t + s));
    }
    brepkit::Placement corner;
    corner.origin = {r, r, 0};
    // From pi to 1.5 pi about (r, r) the arc runs from (0, r) to (r, 0), closing the gap between
    // the two outer lines.
    profile.push_back(valueOf(brepkit::Curve::arc(corner, r, std::numbers::pi, 1.5 * std::numbers::pi), "arc"));
    // Ends are joined within a tenth of the sliver, so that it keeps its corners.
    const double tolerance = s > 0 ? std::min(1e-7, s / 10) : 1e-7;
    const auto loops = valueOf(brepkit::findPlanarLoops(std::move(profile), tolerance), "profile");
    const auto faces = valueOf(brepkit::buildPlanarFaces(loops, tolerance), "profile face");
    const brepkit::Solid body = valueOf(brepkit::extrude(faces, {0, 0, b.width}), "extrusion");

    // Each hole a cylinder through its leg, beyond both of its faces.
    std::vector<brepkit::Solid> holes;
    const double radius = b.holeDiameter / 2;
    for (int k = 0; k < b.holesPerLeg; ++k) {
        // Spaces the holes evenly, with the same gap to the ends: width 30 and three holes give z
        // = 7.5, 15 and 22.5.
        const double z = b.width * (k + 1) / (b.holesPerLeg + 1);
        // Along -y through the base, along -x through the upright (x axis times y axis).
        const brepkit::Placement base{{b.baseLength - b.holeInset, t + 1, z}, {1, 0, 0}, {0, 0, 1}};
        const brepkit::Placement upright{{t + 1, b.uprightHeight - b.holeInset, z}, {0, 0, 1}, {0, 1, 0}};
        holes.push_back(valueOf(brepkit::makeCylinder(base, radius, t + 2), "base hole"));
        holes.push_back(valueOf(brepkit::makeCylinder(upright, radius, t + 2), "upright hole"));
    }
    return valueOf(brepkit::subtractAll(body, holes), "holes");
}

} // namespace sheettest

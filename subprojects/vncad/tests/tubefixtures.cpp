/*
 * Builds the test solids by two routes. The first gathers arcs and lines in the plane z = 0, has
 * the kit join them into loops and faces, and extrudes these along z; the second subtracts
 * cylinders placed on an axis, which gives seamed walls and drilled holes. Each kit result goes
 * through valueOf, so a failed step throws under its own label instead of handing on an empty
 * solid. Dimensions are not checked here.
 */
#include "tubefixtures.hpp"

#include "brepkit/brepkit.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace tubetest {

namespace {

constexpr double pi = std::numbers::pi;
// Curve ends that should meet are computed separately and agree only up to rounding (sin(pi) is
// not exactly 0 in double), so loops close within this distance.
constexpr double loopTolerance = 1e-7;

template <typename T>
T valueOf(brepkit::Result<T> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string(what) + ": " + r.error().message);
    }
    return std::move(r).value();
}

// The circle of radius r about the z axis as `pieces` arcs, or its part from a0 to a1.
void addArcs(std::vector<brepkit::Curve> &curves, double r, int pieces, double a0 = 0, double a1 = 2 * pi)
{
    // For a full circle, 2 pieces give 0..pi and pi..2 pi; 1 piece gives a single arc that closes
    // on itself.
    const double step = (a1 - a0) / pieces;
    for (int i = 0; i < pieces; ++i) {
        curves.push_back(valueOf(brepkit::Curve::arc({}, r, a0 + i * step, a0 + (i + 1) * step), "arc"));
    }
}

// The rectangle with half sides hx, hy about the origin, its corners rounded by `radius`
// (sharp for 0).
void addRoundedRectangle(std::vector<brepkit::Curve> &curves, double hx, double hy, double radius)
{
    const auto line = [&](double x0, double y0, double x1, double y1) {
        curves.push_back(valueOf(brepkit::Curve::line({x0, y0, 0}, {x1, y1, 0}), "side"));
    };
    // A quarter arc, counterclockwise from a0. For radius 0 it adds nothing, as the sides then
    // already meet.
    const auto corner = [&](double cx, double cy, double a0) {
        if (radius > 0) {
            brepkit::Placement centre;
            centre.origin = {cx, cy, 0};
            curves.push_back(valueOf(brepkit::Curve::arc(centre, radius, a0, a0 + pi / 2), "corner"));
        }
    };
    // Half lengths of the straight sides and also the corner centres; the radius must stay below
    // hx and hy, or a side shrinks to nothing.
    const double ix = hx - radius;
    const double iy = hy - radius;
    line(-ix, -hy, ix, -hy);
    corner(ix, -iy, -pi / 2);
    line(hx, -iy, hx, iy);
    corner(ix, iy, 0);
    line(ix, hy, -ix, hy);
    corner(-ix, iy, pi / 2);
    line(-hx, iy, -hx, -iy);
    corner(-ix, -iy, pi);
}

brepkit::Vector3 crossed(const brepkit::Vector3 &a, const brepkit::Vector3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The vector must not be zero: the division has no guard.
brepkit::Vector3 unit(const brepkit::Vector3 &v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

brepkit::Solid swept(std::vector<brepkit::Curve> curves, double L)
{
    const auto loops = valueOf(brepkit::findPlanarLoops(std::move(curves), loopTolerance), "loops");
    const auto faces = valueOf(brepkit::buildPlanarFaces(loops, loopTolerance), "faces");
    return valueOf(brepkit::extrude(faces, {0, 0, L}), "extrude");
}

} // namespace

// Both circles start at angle 0, so inner and outer joints lie at the same angles.
brepkit::Solid tube(double R, double r, double L, int pieces)
{
    std::vector<brepkit::Curve> curves;
    addArcs(curves, R, pieces);
    addArcs(curves, r, pieces);
    return swept(std::move(curves), L);
}

brepkit::Solid seamedTube(double R, double r, double L, double seamAngle, brepkit::Vector3 axis)
{
    const brepkit::Vector3 z = unit(axis);
    // A helper nearly parallel to the axis would make the cross product vanish. For the z axis the
    // helper is y, and y cross z gives x, so seamAngle 0 lies on +x.
    const brepkit::Vector3 helper = std::abs(z.z) < 0.9 ? brepkit::Vector3{0, 0, 1} : brepkit::Vector3{0, 1, 0};
    const brepkit::Vector3 x0 = unit(crossed(helper, z));
    const brepkit::Vector3 y0 = crossed(z, x0);
    const double c = std::cos(seamAngle);
    const double s = std::sin(seamAngle);
    brepkit::Placement placement;
    // x0 turned about the axis by seamAngle; both cylinders share this placement, so their seams
    // line up.
    placement.xAxis = {c * x0.x + s * y0.x, c * x0.y + s * y0.y, c * x0.z + s * y0.z};
    placement.yAxis = crossed(z, placement.xAxis);
    const auto outer = valueOf(brepkit::makeCylinder(placement, R, L), "outer cylinder");
    const auto inner = valueOf(brepkit::makeCylinder(placement, r, L), "inner cylinder");
    return valueOf(brepkit::boolean(outer, inner, brepkit::BooleanOperation::subtract), "bore");
}

std::vector<TubeVariant> seamVariants(double R, double r, double L)
{
    const brepkit::Vector3 z{0, 0, 1};
    // The split halves must stay first: the seamed-wall test takes its reference areas from the
    // first entry.
    std::vector<TubeVariant> variants = {{"split halves", tube(R, r, L, 2), z}, {"swept seam", tube(R, r, L, 1), z}};
    for (const double seam : {0.0, 1.0, 2.5, pi, -2.0}) {
        variants.push_back({"cylinders, seam at " + std::to_string(seam), seamedTube(R, r, L, seam), z});
    }
    const brepkit::Vector3 oblique{1, 2, 2};
    variants.push_back({"cylinders on an oblique axis", seamedTube(R, r, L, 0.7, oblique), oblique});
    return variants;
}

brepkit::Solid halfPipe(double R, double r, double L)
{
    std::vector<brepkit::Curve> curves;
    addArcs(curves, R, 1, 0, pi);
    addArcs(curves, r, 1, 0, pi);
    // The two cuts join the arc ends at y = 0, making one closed outline instead of a ring.
    curves.push_back(valueOf(brepkit::Curve::line({r, 0, 0}, {R, 0, 0}), "cut"));
    curves.push_back(valueOf(brepkit::Curve::line({-R, 0, 0}, {-r, 0, 0}), "cut"));
    return swept(std::move(curves), L);
}

brepkit::Solid bar(double R, double L)
{
    std::vector<brepkit::Curve> curves;
    addArcs(curves, R, 2);
    return swept(std::move(curves), L);
}

brepkit::Solid rectangularTube(double a, double b, double t, double r, double L)
{
    std::vector<brepkit::Curve> curves;
    // With r + t outside and r inside, both corners share a centre: for a = 40, t = 2, r = 3 it
    // lies at x = 15 either way, which keeps the wall t thick around the bend.
    addRoundedRectangle(curves, a / 2, b / 2, r + t);
    addRoundedRectangle(curves, a / 2 - t, b / 2 - t, r);
    return swept(std::move(curves), L);
}

brepkit::Solid drilled(brepkit::Solid solid, const std::vector<Drill> &holes)
{
    for (const Drill &hole : holes) {
        const brepkit::Vector3 z = unit(hole.direction);
        const brepkit::Vector3 helper = std::abs(z.z) < 0.9 ? brepkit::Vector3{0, 0, 1} : brepkit::Vector3{1, 0, 0};
        brepkit::Placement placement;
        placement.origin = hole.from;
        placement.xAxis = unit(crossed(helper, z));
        placement.yAxis = crossed(z, placement.xAxis);
        // The drill starts flat at `from`, so one starting on a tube's axis cuts only the wall
        // ahead of it.
        const auto bit = valueOf(brepkit::makeCylinder(placement, hole.radius, hole.depth), "drill");
        solid = valueOf(brepkit::boolean(solid, bit, brepkit::BooleanOperation::subtract), "hole");
    }
    return solid;
}

} // namespace tubetest

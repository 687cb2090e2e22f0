#include "formedfixtures.hpp"

#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace formedtest {

namespace {

template <typename T>
T valueOf(brepkit::Result<T> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string(what) + ": " + r.error().message);
    }
    return std::move(r).value();
}

brepkit::Solid combine(const brepkit::Solid &a, const brepkit::Solid &b, brepkit::BooleanOperation operation)
{
    return valueOf(brepkit::boolean(a, b, operation), "boolean");
}

brepkit::Solid cylinder(double x, double y, double z0, double radius, double height)
{
    brepkit::Placement at;
    at.origin = {x, y, z0};
    return valueOf(brepkit::makeCylinder(at, radius, height), "cylinder");
}

// A 45-degree cone about (30, 20) from z0 up to z1, narrowing by one per unit of height.
brepkit::Solid cone(double z0, double radiusAtZ0, double z1)
{
    brepkit::Placement at;
    at.origin = {30, 20, z0};
    return valueOf(brepkit::makeCone(at, radiusAtZ0, radiusAtZ0 - (z1 - z0), z1 - z0), "cone");
}

constexpr double width = 60;
constexpr double depth = 40;

} // namespace

brepkit::Solid flatPlate()
{
    return valueOf(brepkit::makeBox({0, 0, 0}, {width, depth, plateThickness}), "plate");
}

brepkit::Solid plateWithHole()
{
    return combine(flatPlate(), cylinder(30, 20, -1, 5, plateThickness + 2), brepkit::BooleanOperation::subtract);
}

brepkit::Solid plateWithDome()
{
    brepkit::Placement at;
    at.origin = {30, 20, plateThickness};
    const auto dome = valueOf(brepkit::makeCone(at, 12, 6, 5), "dome");
    return combine(flatPlate(), dome, brepkit::BooleanOperation::unite);
}

brepkit::Solid plateWithSquareBoss()
{
    const auto block = valueOf(brepkit::makeBox({25, 15, plateThickness}, {35, 25, plateThickness + 4}), "block");
    return combine(flatPlate(), block, brepkit::BooleanOperation::unite);
}

brepkit::Solid plateWithDomeOverRecess()
{
    return combine(plateWithDome(), cone(-1, 9, 1.5), brepkit::BooleanOperation::subtract);
}

brepkit::Solid plateWithBead()
{
    return plateWithSunkBead(0);
}

brepkit::Solid plateWithSunkBead(double drop)
{
    // 45-degree walls: the outer one from radius 12 at the plate top up to radius 7 at
    // z = 7; the inner one its offset by the thickness, reaching the plate bottom at
    // radius 14 - 2 sqrt 2 and the underside at z = 5, both moved down by the drop.
    const double t = plateThickness;
    const double innerAtZero = 12 + t - t * std::numbers::sqrt2 - drop;
    const auto raised = combine(flatPlate(), cone(1, 12 + t - 1, 7), brepkit::BooleanOperation::unite);
    return combine(raised, cone(-1, innerAtZero + 1, 5 - drop), brepkit::BooleanOperation::subtract);
}

brepkit::Solid plateWithFoldedHoleEdge()
{
    const auto hole = valueOf(brepkit::makeBox({20, 10, -1}, {40, 30, plateThickness + 1}), "hole");
    const auto plate = combine(flatPlate(), hole, brepkit::BooleanOperation::subtract);
    // The lip's section in (y, z): from the rim at (10, 2) down to (11, 1), then the wall
    // to the bottom; swept along x across the hole.
    const std::vector<std::pair<double, double>> section{{10, 2}, {11, 1}, {11, 0}, {10, 0}};
    std::vector<brepkit::Curve> curves;
    for (std::size_t k = 0; k < section.size(); ++k) {
        const auto [y0, z0] = section[k];
        const auto [y1, z1] = section[(k + 1) % section.size()];
        curves.push_back(valueOf(brepkit::Curve::line({y0, z0, 0}, {y1, z1, 0}), "line"));
    }
    const auto loops = valueOf(brepkit::findPlanarLoops(std::move(curves), 1e-7), "loops");
    const auto faces = valueOf(brepkit::buildPlanarFaces(loops, 1e-7), "faces");
    const auto lip = valueOf(brepkit::extrude(faces, {0, 0, 20}), "lip");
    brepkit::Placement frame;
    frame.origin = {20, 0, 0};
    frame.xAxis = {0, 1, 0};
    frame.yAxis = {0, 0, 1};
    return combine(plate, valueOf(lip.transformed(frame), "placed lip"), brepkit::BooleanOperation::unite);
}

brepkit::Solid plateWithStackedBosses()
{
    const auto one = combine(flatPlate(), cylinder(30, 20, plateThickness, 10, 4), brepkit::BooleanOperation::unite);
    return combine(one, cylinder(30, 20, 6, 4, 4), brepkit::BooleanOperation::unite);
}

} // namespace formedtest

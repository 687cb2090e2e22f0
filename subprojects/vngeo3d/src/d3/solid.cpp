/*
 * Builds solids from boxes, cones, cylinders and swept areas, combines them by boolean operations
 * and turns the outcome into a Brep. Each Solid wraps one kit body. Most changes go through
 * replaceBody, which throws when the kit reports an error and only otherwise puts the new body in
 * place, so a failed step leaves the solid as it was. Shapes made directly by the kit pass through
 * addPart first, which joins them to what is already there.
 */
#include "vngeo3d/d3/solid.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "d3/kitvalues.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d2/areaconversion.hpp"

#include "vnstd/vnexception.hpp"

#include <array>
#include <string>
#include <utility>

namespace vngeo::d3 {

namespace {

// The kit operations of merge, by operation index.
constexpr std::array<brepkit::BooleanOperation, 4> mergeOperations{
    brepkit::BooleanOperation::unite, brepkit::BooleanOperation::intersect, brepkit::BooleanOperation::subtract,
    brepkit::BooleanOperation::symmetricDifference};
// Indexed like mergeOperations, so the two tables must stay in the same order: index 2 subtracts
// and reports itself as "difference".
constexpr std::array<const char *, 4> mergeNames{"union", "intersection", "difference", "symmetric difference"};

// A thickness of 2 gives the vector (0, 0, -2), so a positive thickness extends below the plane of
// the area.
Vector<double, 3> downBy(double thickness)
{
    return Vector<double, 3>(0.0, 0.0, -thickness);
}

} // namespace

Solid::Solid() = default;
Solid::Solid(Solid &&) noexcept = default;
Solid &Solid::operator=(Solid &&) noexcept = default;
Solid::~Solid() = default;

Solid::Solid(BoxTag, const Placement &placement, double a, double b, double c)
{
    addBox(placement, a, b, c);
}

Solid::Solid(ConeTag, const Placement &placement, double height, double radius1, double radius2)
{
    addCone(placement, height, radius1, radius2);
}

Solid::Solid(CylinderTag, const Placement &placement, double height, double radius)
{
    addCylinder(placement, height, radius);
}

// Sweeps in the area's own system first and moves the result afterwards, so the vector is turned
// by the placement as well.
Solid::Solid(const d2::Area &area, const Vector<double, 3> &vector, const Placement &placement)
{
    addExtrusion(area, vector);
    transform(placement);
}

Solid::Solid(const d2::InnerOuterPolygon &contour, const Vector<double, 3> &vector, const Placement &placement)
{
    addExtrusion(contour, vector);
    transform(placement);
}

Solid::Solid(const d2::Area &area, const Placement &placement, double thickness)
    : Solid(area, downBy(thickness), placement)
{
}

Solid::Solid(const d2::InnerOuterPolygon &contour, const Placement &placement, double thickness)
    : Solid(contour, downBy(thickness), placement)
{
}

Solid Solid::fromKitBody(brepkit::Solid body)
{
    Solid solid;
    solid.body = std::move(body);
    return solid;
}

bool Solid::isEmpty() const
{
    return body.faceCount() == 0;
}

void Solid::replaceBody(const char *operation, brepkit::Result<brepkit::Solid> result)
{
    if (!result) {
        throw VNexception("Solid " + std::string(operation) + " failed: " + result.error().message);
    }
    body = std::move(result).value();
}

// Joins the part by compound, not by the boolean union that merge offers. An empty solid simply
// takes the part over. A failed part skips both tests and reaches replaceBody, which throws.
void Solid::addPart(const char *operation, brepkit::Result<brepkit::Solid> part)
{
    if (part && part->faceCount() == 0) {
        return; // nothing to add (a cone too low to be one)
    }
    if (part && !isEmpty()) {
        part = brepkit::compound({body, part.value()});
    }
    replaceBody(operation, std::move(part));
}

void Solid::addExtrusion(const d2::Area &area, const Vector<double, 3> &vector)
{
    // A fresh copy of the region, so that the sweep works on geometry of its own.
    const d2::Area copy = d2::recreateArea(area);
    // An area without faces leaves the solid unchanged and is not an error.
    if (!copy.kitBrep() || copy.kitBrep()->faceCount() == 0) {
        return;
    }
    const Vector<double, 3> sweep = detail::sweepDirection(vector) * norm(vector);
    // The kit receives the present body and returns the whole new one, so the result replaces the
    // body without passing through addPart.
    replaceBody("extrusion", brepkit::addExtrusion(body, *copy.kitBrep(), {sweep[0], sweep[1], sweep[2]}));
}

void Solid::addExtrusion(const d2::InnerOuterPolygon &contour, const Vector<double, 3> &vector)
{
    addExtrusion(d2::createArea(contour), vector);
}

void Solid::addExtrusion(const d2::Area &area, double thickness)
{
    addExtrusion(area, downBy(thickness));
}

void Solid::addExtrusion(const d2::InnerOuterPolygon &contour, double thickness)
{
    addExtrusion(contour, downBy(thickness));
}

void Solid::addBox(const Placement &placement, double a, double b, double c)
{
    addPart("box", brepkit::makeBox(detail::kitPlacement(placement), a, b, c));
}

void Solid::addCone(const Placement &placement, double height, double radius1, double radius2)
{
    // The kit takes both radii before the height, unlike this method.
    addPart("cone", brepkit::makeCone(detail::kitPlacement(placement), radius1, radius2, height));
}

// A cylinder is a cone with two equal radii, so a failure is reported as that of a cone.
void Solid::addCylinder(const Placement &placement, double height, double radius)
{
    addCone(placement, height, radius, radius);
}

// Moves the whole body, including all that was added before, whereas the placement of a box or
// cone applies to the new part alone.
void Solid::transform(const Placement &placement)
{
    replaceBody("transformation", body.transformed(detail::kitPlacement(placement)));
}

// Changes target and leaves tool as it is. The index is checked while still signed, so a negative
// one is refused before it becomes a large unsigned number.
void Solid::merge(int operation, Solid &target, const Solid &tool)
{
    if (operation < 0 || operation >= static_cast<int>(mergeOperations.size())) {
        throw VNexception("Solid merge: unknown operation index " + std::to_string(operation));
    }
    const auto index = static_cast<std::size_t>(operation);
    target.replaceBody(mergeNames[index], brepkit::boolean(target.body, tool.body, mergeOperations[index]));
}

// Tries to subtract all tools in one kit operation. If that fails, target is still untouched and
// the tools are subtracted one by one. Should one of those throw, target keeps the subtractions
// made before it.
void Solid::subtractAll(Solid &target, const std::vector<Solid> &tools)
{
    std::vector<brepkit::Solid> bodies;
    bodies.reserve(tools.size());
    for (const Solid &tool : tools) {
        bodies.push_back(tool.body);
    }
    if (auto all = brepkit::subtractAll(target.body, bodies)) {
        target.body = std::move(all).value();
        return;
    }
    for (const Solid &tool : tools) {
        merge(2, target, tool);
    }
}

// Takes the body out of the solid, which is empty afterwards. If building the topology or the Brep
// throws, the solid still has its body.
std::shared_ptr<const Brep> Solid::toBrep(Solid &solid)
{
    // The kit body is a shared handle: the solid lets go of it only once the Brep stands.
    auto topology = std::make_unique<detail::BrepTopology>(solid.body);
    auto brep = Brep::fromTopology(std::make_shared<BrepSharedData>(std::move(topology)));
    solid.body = brepkit::Solid();
    return brep;
}

} // namespace vngeo::d3

#pragma once

// A small constructive solid modeller for the bodies of flat parts: one body, built from
// planar regions swept along vectors and from boxes, truncated cones and cylinders,
// placed by coordinate systems, combined with other bodies by booleans, and finally
// handed to an immutable Brep.
//
// A placement is a coordinate system: its origin and its first two axes, the third
// their cross product. Every failure of the geometry kit throws VNexception naming the
// operation and carrying the kit's message; the body then stays as it was before that
// operation.

#include "vngeo/vngeotypes.hpp"

#include "brepkit/solid.hpp"

#include <memory>
#include <vector>

namespace vngeo::d2 {
class Area;
struct InnerOuterPolygon;
} // namespace vngeo::d2

namespace vngeo::d3 {

class Brep;

class Solid
{
public:
    using Placement = CoordinateSystem<double, 3>;

    // Tags of the primitive constructors.
    struct BoxTag
    {
    };
    struct ConeTag
    {
    };
    struct CylinderTag
    {
    };
    static constexpr BoxTag box{};
    static constexpr ConeTag cone{};
    static constexpr CylinderTag cylinder{};

    // The empty body.
    Solid();
    // The box with the edge lengths a, b and c along the placement's axes, its corner at
    // the placement's origin.
    Solid(BoxTag, const Placement &placement, double a, double b, double c);
    // The truncated cone about the placement's third axis: the base circle of radius1
    // about its origin, the top circle of radius2 at the height. A height below 1e-12
    // gives the empty body.
    Solid(ConeTag, const Placement &placement, double height, double radius1, double radius2);
    // The cone with both radii equal.
    Solid(CylinderTag, const Placement &placement, double height, double radius);
    // The region swept along the vector, then placed.
    Solid(const d2::Area &area, const Vector<double, 3> &vector, const Placement &placement);
    Solid(const d2::InnerOuterPolygon &contour, const Vector<double, 3> &vector, const Placement &placement);
    // The region swept by (0, 0, -thickness), then placed: a plate below the region's plane.
    Solid(const d2::Area &area, const Placement &placement, double thickness);
    Solid(const d2::InnerOuterPolygon &contour, const Placement &placement, double thickness);
    // A body made by the kit elsewhere (an imported solid or shell).
    static Solid fromKitBody(brepkit::Solid body);

    Solid(Solid &&) noexcept;
    Solid &operator=(Solid &&) noexcept;
    Solid(const Solid &) = delete;
    Solid &operator=(const Solid &) = delete;
    ~Solid();

    // No faces: never built, built from nothing, or handed to a Brep.
    [[nodiscard]] bool isEmpty() const;
    // The body as it stands, for reading.
    [[nodiscard]] const brepkit::Solid &kitBody() const { return body; }

    // Adds the region swept along the vector; an empty region adds nothing.
    void addExtrusion(const d2::Area &area, const Vector<double, 3> &vector);
    void addExtrusion(const d2::InnerOuterPolygon &contour, const Vector<double, 3> &vector);
    // The same along (0, 0, -thickness).
    void addExtrusion(const d2::Area &area, double thickness);
    void addExtrusion(const d2::InnerOuterPolygon &contour, double thickness);
    // Adds the primitives of the constructors; a cone lower than 1e-12 adds nothing.
    void addBox(const Placement &placement, double a, double b, double c);
    void addCone(const Placement &placement, double height, double radius1, double radius2);
    void addCylinder(const Placement &placement, double height, double radius);
    // Maps the body by the placement (p -> origin + axes . p).
    void transform(const Placement &placement);

    // Combines the tool into the target: operation 0 the union, 1 the intersection, 2 the
    // difference target minus tool, 3 the symmetric difference. Any other index throws,
    // and so does a kit failure; the target then keeps its body, the tool always does.
    static void merge(int operation, Solid &target, const Solid &tool);
    // The target minus every tool, as the differences one after the other would give it,
    // in one operation of the kit with all tools at once: the difference does not depend
    // on the order. When the kit fails on them together, the tools are taken one by one;
    // a failure then throws as merge does.
    static void subtractAll(Solid &target, const std::vector<Solid> &tools);
    // Hands the body over to a new Brep and leaves the solid empty.
    [[nodiscard]] static std::shared_ptr<const Brep> toBrep(Solid &solid);

private:
    // Replaces the body by the kit's result, or throws naming the operation.
    void replaceBody(const char *operation, brepkit::Result<brepkit::Solid> result);
    // Adds a primitive the kit made to the body (into its outer region).
    void addPart(const char *operation, brepkit::Result<brepkit::Solid> part);

    brepkit::Solid body;
};

} // namespace vngeo::d3

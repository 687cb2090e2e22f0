// Solids for constructive modelling: boxes and truncated cones at placements, sweeps
// added to a body, and the booleans of two solids.

#include "solidinternal.hpp"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>

namespace brepkit {

using Internal::SolidAccess;

namespace {

// One boolean operation of Open CASCADE on two shapes, on the caller's thread, leaving
// both operands untouched; the reported errors make the Error.
template <typename Algorithm>
Result<TopoDS_Shape> booleanShape(const char *step, const TopoDS_Shape &a, const TopTools_ListOfShape &tools)
{
    Algorithm algorithm;
    TopTools_ListOfShape arguments;
    arguments.Append(a);
    algorithm.SetArguments(arguments);
    // The algorithm works on two groups: a as its one argument, and the whole list as tools. A cut
    // with three tools therefore takes all three from a in a single build.
    algorithm.SetTools(tools);
    algorithm.SetRunParallel(Standard_False);
    algorithm.SetNonDestructive(Standard_True);
    algorithm.Build();
    // A build can end unfinished without having recorded an error; the dumped text is then empty
    // and "no result" stands in for it.
    if (algorithm.HasErrors() || !algorithm.IsDone()) {
        const std::string text = Internal::dumpedErrors(algorithm);
        return Error{std::string(step) + ": " + (text.empty() ? std::string("no result") : text)};
    }
    return algorithm.Shape();
}

// Wraps b in a list of one and hands over to the overload above, so both forms share its settings
// and error text.
template <typename Algorithm>
Result<TopoDS_Shape> booleanShape(const char *step, const TopoDS_Shape &a, const TopoDS_Shape &b)
{
    TopTools_ListOfShape tools;
    tools.Append(b);
    return booleanShape<Algorithm>(step, a, tools);
}

} // namespace

Result<Solid> makeBox(const Placement &placement, double a, double b, double c)
{
    return Internal::guarded("box", [&]() -> Result<Solid> {
        // Open CASCADE makes a face or an edge of a flat box; that is no solid.
        if (!(a > 0 && b > 0 && c > 0)) {
            // The test is a negated conjunction so that a NaN length, for which every comparison
            // is false, is refused too.
            return Error{"box: the edge lengths must be above 0"};
        }
        BRepPrimAPI_MakeBox box(Internal::axesOf(placement), a, b, c);
        // The second argument is the solid's tolerance; boolean() and subtractAll() carry the
        // largest one of their operands on to the result.
        return SolidAccess::make(box.Solid(), 1e-4, {});
    });
}

Result<Solid> makeCone(const Placement &placement, double radius1, double radius2, double height)
{
    return Internal::guarded("cone", [&]() -> Result<Solid> {
        // A height below the limit, or NaN, gives an empty solid and not an error. This comes
        // before the check of the radii, so height 0 with radius -1 also succeeds with an empty
        // solid.
        if (!(height >= smallestConeHeight)) {
            return Solid();
        }
        // One radius may be 0: radii 2 and 0 make a cone with a point.
        if (!(radius1 >= 0 && radius2 >= 0 && radius1 + radius2 > 0)) {
            return Error{"cone: the radii must not be negative, and not both 0"};
        }
        const gp_Ax2 axes = Internal::axesOf(placement);
        if (radius1 == radius2) {
            // Open CASCADE's cone needs two radii; its cylinder is the same solid.
            BRepPrimAPI_MakeCylinder cylinder(axes, radius1, height);
            return SolidAccess::make(cylinder.Solid(), 1e-4, {});
        }
        BRepPrimAPI_MakeCone cone(axes, radius1, radius2, height);
        return SolidAccess::make(cone.Solid(), 1e-4, {});
    });
}

Result<Solid> addExtrusion(const Solid &body, const Brep &planarFaces, Vector3 vector)
{
    auto swept = extrude(planarFaces, vector);
    // A failed extrusion is passed on as it is, and with an empty body the sweep alone is the
    // result.
    if (!swept || body.faceCount() == 0) {
        return swept;
    }
    return compound({body, swept.value()});
}

Result<Solid> boolean(const Solid &a, const Solid &b, BooleanOperation operation)
{
    // Computed as (a - b) united with (b - a): for the spans 0 to 2 and 1 to 3 that leaves 0 to 1
    // and 2 to 3. It must be dealt with here, because the choice of algorithm below takes whatever
    // is neither union nor intersection for a difference. An error from a step carries that step's
    // name, such as "solid difference".
    if (operation == BooleanOperation::symmetricDifference) {
        auto aOnly = boolean(a, b, BooleanOperation::subtract);
        if (!aOnly) {
            return aOnly;
        }
        auto bOnly = boolean(b, a, BooleanOperation::subtract);
        if (!bOnly) {
            return bOnly;
        }
        return boolean(aOnly.value(), bOnly.value(), BooleanOperation::unite);
    }
    return Internal::guarded("solid boolean", [&]() -> Result<Solid> {
        // The empty set needs no kernel; Open CASCADE refuses operands without shapes.
        if (a.faceCount() == 0 || b.faceCount() == 0) {
            // With b empty, union and difference give a; with a empty, only union gives b. All
            // else, including two empty operands, is empty. The operand returned keeps its own
            // tolerance.
            const bool keepsA = a.faceCount() > 0 && operation != BooleanOperation::intersect;
            const bool keepsB = b.faceCount() > 0 && operation == BooleanOperation::unite;
            return keepsA ? a : keepsB ? b : Solid();
        }
        const TopoDS_Shape &shapeA = SolidAccess::impl(a).shape;
        const TopoDS_Shape &shapeB = SolidAccess::impl(b).shape;
        auto shape = operation == BooleanOperation::unite ? booleanShape<BRepAlgoAPI_Fuse>("solid union", shapeA, shapeB)
                     : operation == BooleanOperation::intersect
                         ? booleanShape<BRepAlgoAPI_Common>("solid intersection", shapeA, shapeB)
                         : booleanShape<BRepAlgoAPI_Cut>("solid difference", shapeA, shapeB);
        if (!shape) {
            return shape.error();
        }
        // The result is no more exact than its coarser operand: 1e-4 and 1e-3 give 1e-3.
        return SolidAccess::make(std::move(shape).value(), std::max(a.tolerance(), b.tolerance()), {});
    });
}

// Cuts all tools from the body in one operation, where a chain of boolean() calls would build an
// intermediate solid for each tool.
Result<Solid> subtractAll(const Solid &body, const std::vector<Solid> &tools)
{
    return Internal::guarded("solid difference", [&]() -> Result<Solid> {
        if (body.faceCount() == 0) {
            return Solid();
        }
        TopTools_ListOfShape shapes;
        double tolerance = body.tolerance();
        for (const Solid &tool : tools) {
            // Empty tools are left out, and their tolerance does not count either.
            if (tool.faceCount() > 0) {
                shapes.Append(SolidAccess::impl(tool).shape);
                tolerance = std::max(tolerance, tool.tolerance());
            }
        }
        // With no tool left there is nothing to cut, so the body comes back unchanged.
        if (shapes.IsEmpty()) {
            return body;
        }
        auto shape = booleanShape<BRepAlgoAPI_Cut>("solid difference", SolidAccess::impl(body).shape, shapes);
        if (!shape) {
            return shape.error();
        }
        return SolidAccess::make(std::move(shape).value(), tolerance, {});
    });
}

} // namespace brepkit

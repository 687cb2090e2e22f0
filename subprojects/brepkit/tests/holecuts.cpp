/*
 * Cuts cylinders out of a box with Open CASCADE and measures the volume that remains. The loop
 * either cuts each cylinder at once, so that every result is the object of the next cut, or
 * gathers them all for one cut after it.
 */
#include "holecuts.hpp"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Ax2.hxx>

#include <stdexcept>

namespace brepkit::testmodels {

namespace {

TopoDS_Shape cut(const TopoDS_Shape &object, const TopTools_ListOfShape &tools)
{
    BRepAlgoAPI_Cut algorithm;
    TopTools_ListOfShape arguments;
    arguments.Append(object);
    algorithm.SetArguments(arguments);
    algorithm.SetTools(tools);
    algorithm.Build();
    if (algorithm.HasErrors()) {
        throw std::runtime_error("BRepAlgoAPI_Cut failed");
    }
    return algorithm.Shape();
}

} // namespace

double occtCutHoles(double width, double depth, double thickness, const std::vector<Hole> &holes, bool oneByOne)
{
    TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, -thickness), gp_Pnt(width, depth, 0)).Shape();
    TopTools_ListOfShape all;
    for (const Hole &h : holes) {
        // The tool sticks out 3 on both sides: for thickness 5 it runs from z = -8 to z = 3, so
        // its end discs never lie in the plate's faces at -5 and 0.
        const gp_Ax2 axis(gp_Pnt(h.x, h.y, -thickness - 3), gp_Dir(0, 0, 1));
        const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(axis, h.radius, thickness + 6).Shape();
        if (oneByOne) {
            TopTools_ListOfShape one;
            one.Append(cylinder);
            plate = cut(plate, one);
        } else {
            all.Append(cylinder);
        }
    }
    if (!oneByOne) {
        plate = cut(plate, all);
    }
    // The properties are taken with density one, so the mass is the volume.
    GProp_GProps props;
    BRepGProp::VolumeProperties(plate, props);
    return props.Mass();
}

} // namespace brepkit::testmodels

#include "testmodels.hpp"

#include "solidinternal.hpp"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pnt.hxx>

#include <sstream>
#include <stdexcept>

namespace brepkit::testmodels {

std::string kitTextWithLooseEdge(bool withCube)
{
    BRep_Builder builder;
    TopoDS_Compound shape;
    builder.MakeCompound(shape);
    if (withCube) {
        builder.Add(shape, BRepPrimAPI_MakeBox(10, 10, 10).Solid());
    }
    builder.Add(shape, BRepBuilderAPI_MakeEdge(gp_Pnt(20, 0, 0), gp_Pnt(30, 0, 0)).Edge());
    const Solid solid = Internal::SolidAccess::make(shape, 1e-4, {});
    std::ostringstream text;
    text.precision(19);
    if (!solid.write(text)) {
        throw std::runtime_error("the kit text could not be written");
    }
    return text.str();
}

} // namespace brepkit::testmodels

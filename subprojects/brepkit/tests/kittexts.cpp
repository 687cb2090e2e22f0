/*
 * Makes two texts that are awkward input for a reader: a solid whose compound holds a loose edge,
 * and a face whose normal changes when it is normalised again. Both build the shape in memory,
 * write it through the kit's own writers and throw when writing fails, so a caller never gets a
 * partial text.
 */
#include "testmodels.hpp"

#include "solidinternal.hpp"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <optional>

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
    // The edge starts at x = 20 and the cube ends at x = 10, so the two share nothing.
    builder.Add(shape, BRepBuilderAPI_MakeEdge(gp_Pnt(20, 0, 0), gp_Pnt(30, 0, 0)).Edge());
    const Solid solid = Internal::SolidAccess::make(shape, 1e-4, {});
    std::ostringstream text;
    // A double needs 17 significant digits to be read back unchanged; 19 leaves no rounding in the
    // text.
    text.precision(19);
    if (!solid.write(text)) {
        throw std::runtime_error("the kit text could not be written");
    }
    return text.str();
}

std::string unsettledSquareText()
{
    // Normalising a direction again can move its last bit; a normal that moves on the
    // first two readings shows a reader that does not settle what it read.
    const auto again = [](const gp_Dir &d) { return gp_Dir(d.X(), d.Y(), d.Z()); };
    // Compared exactly, without a tolerance, because the change looked for may be a single last
    // bit.
    const auto moved = [](const gp_Dir &a, const gp_Dir &b) { return a.X() != b.X() || a.Y() != b.Y() || a.Z() != b.Z(); };
    std::optional<gp_Dir> normal;
    for (int k = 1; k < 20000 && !normal; ++k) {
        // The constructor normalises once already, so the tests below look at the second, third
        // and, through again(again(d)), no later normalisation. The y component runs from 0.001 to
        // 19.999 before that.
        const gp_Dir d(1.0, 0.001 * k, 0.3);
        if (moved(d, again(d)) && moved(again(d), again(again(d)))) {
            normal = d;
        }
    }
    if (!normal) {
        throw std::runtime_error("no direction moves under normalising twice");
    }
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), *normal), 0, 1, 0, 1).Face();
    std::ostringstream text;
    if (!Internal::Access::settledBrep(Internal::compoundOf({face}), 1e-7).write(text)) {
        throw std::runtime_error("the B-rep text could not be written");
    }
    return text.str();
}

} // namespace brepkit::testmodels

// The reference of zorv.cam.bend for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by computeLowerDieAffectZones and affectedSegments, which both read this list through
// withAffectDistances. There, one bendDescriptor outside the representation's bend lines refuses
// the entire call: with 3 bend lines, 0 to 2 pass, while 3 and -1 do not.
constexpr ParameterDoc affectDistances{"bendDieAffectDistances", type::readonlyList<type::bendDieAffectDistanceEntry>,
                                       ""};

// Nothing here ties the parameter lists to the C++ signatures in JsBend, so a parameter added or
// moved there has to be carried over by hand, in call order. The unnamed namespace lets each help
// file have its own table called functions.
constexpr FunctionDoc functions[] = {
    {.name = "selectDieGroups",
     .parameters = {{"options", type::readonlyList<type::bendDeduction>, ""},
                    {"upperDieGroups", type::readonlyList<type::upperDieGroup>, ""},
                    {"lowerDieGroups", type::readonlyList<type::lowerDieGroup>, ""},
                    {"dieGroupPriorities", type::readonlyList<type::dieGroupPriority>, ""},
                    {"query", type::dieSelectorQuery, ""},
                    {"innerRadius", type::number, ""}},
     .description = "Select die group combinations for a single bend",
     .details = "Select valid die group combinations based on `options` and constrained by `query` so the resulting "
                "radius matches the constructed `innerRadius` as well as possible.\n"},
    {.name = "extractBendZones",
     .parameters = {{"twoDimRep", type::twoDimRepresentation, "The `TwoDimRepresentation`"}},
     .resultDescription = "Bend zone `Polygon`s",
     .description = "Get bend zones of a `TwoDimRepresentation` corresponding to a bend node"},
    {.name = "computeLowerDieAffectZones",
     .parameters = {{"twoDimRep", type::twoDimRepresentation, ""}, affectDistances},
     .description = "Computes die affect zones for a `TwoDimRepresentation` corresponding to a bend node"},
    {.name = "affectedSegments",
     .parameters = {{"twoDimRep", type::twoDimRepresentation, ""}, affectDistances},
     .description = "Contour that is inside of any die's affect distance (if any)"},
};

} // namespace

// The key has to match JsBend::scriptName, "cam.bend", which is written without the leading
// "zorv." that scripts use.
constexpr ModuleDoc camBendDoc{"cam.bend", "Bend related functions", functions};

} // namespace zorv::backend

// The reference of zorv.geo.brep for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// The type given for fd is a number because JsBrep::faceArea reads it as an unsigned integer; the
// valid values depend on the brep passed with it. The details of widestGap carry the rule for
// reading the other results: a gap of 0.2 mm is within the stated limit of 1, while at 1.5 mm the
// value from area no longer holds. Keep that limit in step with the import's warning, which the
// text refers to.
constexpr FunctionDoc functions[] = {
    {.name = "toPolyJson",
     .parameters = {{"brep", type::brep, "The Brep"}},
     .resultDescription = "Polygonal representation of `brep`",
     .description = "Create polygonal representation of a `Brep` in JSON format",
     .details = "This function is deprecated.  Using `zorv.geo.assembly.toGltf` is preferred.\n"},
    {.name = "area",
     .parameters = {{"brep", type::brep, "The Brep"}},
     .resultDescription = "Area of `brep`",
     .description = "Compute area for a given `Brep` and `FaceDescriptor`",
     .details = "Throws an error if `fd` is invalid.\n"},
    {.name = "faceArea",
     .parameters = {{"brep", type::brep, "The Brep"}, {"fd", type::number, "The face descriptor"}},
     .resultDescription = "Area of associated face",
     .description = "Compute area for a given `Brep` and `FaceDescriptor`",
     .details = "Throws an error if `fd` is invalid.\n"},
    {.name = "widestGap",
     .parameters = {{"brep", type::brep, "The Brep"}},
     .resultDescription = "How far the pieces of `brep` lie apart where they meet, at most, in mm",
     .description = "Compute the widest gap between the pieces of a `Brep`",
     .details = "The largest distance of an edge off its faces or of a vertex off the ends of its edges, which the "
                "geometry kit's tolerances cover. Above 1, the STEP translation closed gaps wider than it may (a "
                "damaged file), and the measures of `brep` (volume, area) do not hold; the import's warning names "
                "the entity.\n"},
};

} // namespace

// The key matches JsBrep::scriptName, the same name scriptCall puts in front of its error
// messages, as in "geo.brep.area(): ...", so help and errors name the object alike.
constexpr ModuleDoc geoBrepDoc{"geo.brep", "Query information related to breps", functions};

} // namespace zorv::backend

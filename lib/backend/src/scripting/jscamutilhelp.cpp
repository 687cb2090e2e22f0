// The reference of zorv.cam.util for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by the entries that take a representation and have nothing special to say about it.
// computeNestingBoundingBoxes writes out its own parameter because its text says that a nesting is
// needed. A change here shows up in the help of all the functions that list it.
constexpr ParameterDoc twoDimRep{"twoDimRep", type::twoDimRepresentation, "The `TwoDimRepresentation`"};
// Describes the case in which extractNesting and extractNestingParts hand the script undefined.
// computeNestingBoundingBoxes does not use it, since it raises a script error there instead.
constexpr std::string_view noNesting = "If `TwoDimRepresentation` does not provide a nesting";
// twoDimRepVolume and boundingBox2 take this text as their whole details. contourAreas repeats the
// sentence inside a longer literal, because a string_view cannot be joined to a neighbouring
// literal, so a new wording has to be made in both places. In the code the condition is the
// isNesting() test, which raises a script error.
constexpr std::string_view notOfSheet = "Pre-condition:  TwoDimRepresentation does *not* correspond to a sheet node.\n";

// These texts describe jscamutil.cpp by hand, and no compiler check links the two. For example,
// the keys listed for `leftOut` are the names that ScriptContourLeftOut::save writes, and the
// matching array indices promised for the nesting functions hold because each of them adds one
// entry per nesting, in order. A change there needs a change here. Designated initialisers have to
// keep the field order of FunctionDoc, though fields may be left out. Adjacent literals join with
// nothing in between, so spaces and line ends belong inside the quotes.
constexpr FunctionDoc functions[] = {
    {.name = "extractInnerOuterPolygons",
     .parameters = {twoDimRep},
     .resultDescription = "The extracted `InnerOuterPolygon`s",
     .description = "Get `InnerOuterPolygons` from a `TwoDimRepresentation`"},
    {.name = "extractOverlappingAreas",
     .parameters = {twoDimRep},
     .resultDescription = "The extracted `InnerOuterPolygon`s",
     .description = "Get `InnerOuterPolygons` representing overlapping areas from a `TwoDimRepresentation`"},
    {.name = "extractNesting",
     .parameters = {twoDimRep},
     .resultDescription = "The underlying nesting",
     .noResultDescription = noNesting,
     .description = "Get `CamNesting` from a `TwoDimRepresentation`",
     .details = "Deprecated - use zorv.cam.nest2 API instead\n"
                "The array-indices of `CamNesting` match the indices of `computeNestingBoundingBoxes()`' resulting "
                "array.\n"},
    {.name = "extractNestingParts",
     .parameters = {twoDimRep},
     .resultDescription = "The nested parts",
     .noResultDescription = noNesting,
     .description = "Get `CamNestedPart`s from a `TwoDimRepresentation`",
     .details = "Deprecated - use zorv.cam.nest2 API instead\n"
                "The array-indices of `CamNestedPart`s match the indices of `CamNesting`'s sheets.\n"},
    {.name = "extractEngravings",
     .parameters = {twoDimRep},
     .resultDescription = "Engraving data as scenes",
     .description = "Get engraving data from a `TwoDimRepresentation`"},
    {.name = "computeNestingBoundingBoxes",
     .parameters = {{"twoDimRep", type::twoDimRepresentation,
                     "`TwoDimRepresentation` containing a nesting for which the bounding boxes should be computed"}},
     .resultDescription = "`Array` of `Box2`s of the nesting contained in `twoDimRep`",
     .description = "Get axis-aligned bounding boxes of nesting",
     .details = "Deprecated - use zorv.cam.nest2 API instead\n"
                "The array-indices match the indices of `CamNesting`'s `sheets` property.\n"},
    {.name = "addNestingToScene",
     .parameters = {{"scene", type::scene, "The scene to add to"},
                    twoDimRep,
                    {"style", type::sceneStyle, "Style of `innerOuterPolygon`s"}},
     .resultDescription = "The new `Scene`",
     .description = "Add nesting to scene",
     .details = "New Scene consists of all sub-nestings where each sub-nesting is annotated with the respective "
                "multiplicity.\n"
                "Note:  Only `style`'s stroke width is utilized as of nowNote:  Experimental API.  Might be subject "
                "to change in a future release.\n"},
    {.name = "twoDimRepFromLayered",
     .parameters = {{"layered", type::layered, ""},
                    {"cuttingLayers", type::readonlyList<type::number>, ""},
                    {"engravingLayers", type::readonlyList<type::number>, ""},
                    {"tolerance", type::number, ""}},
     .description = "Create TwoDimRepresentation from a Layered"},
    {.name = "twoDimRepVolume",
     .parameters = {twoDimRep},
     .resultDescription = "Volume of the 2D geometry",
     .description = "Compute 2D volume of underlying geometry",
     .details = notOfSheet},
    {.name = "boundingBox2",
     .parameters = {twoDimRep},
     .resultDescription = "Volume of the 2D geometry",
     .description = "Compute 2D bouding box of underlying geometry",
     .details = notOfSheet},
    {.name = "createLst",
     .parameters = {twoDimRep, {"parameters", type::lstCreationParameters, "Parameters for lst creation"}},
     .resultDescription = "Lst of nesting in twoDimRep",
     .description = "Create a lst based on the nesting in TwoDimRepresentation",
     .details = "Pre-condition:  TwoDimRepresentation does correspond to a sheet node.\n"},
    {.name = "createLstJob",
     .parameters = {twoDimRep, {"parameters", type::lstCreationParameters, "Parameters for lst creation"}},
     .resultDescription = "`{lst, leftOut}`: the lst of createLst and the contours it leaves uncut",
     .description = "Create a lst based on the nesting in TwoDimRepresentation, with the contours left uncut",
     .details = "A contour that no lead-in from the scrap fits is left out of its sheet's program, and the rest of "
                "the sheet is cut.  Each entry of `leftOut` is `{nesting, placedPart, part, hole, size, box, reason}`: "
                "the nesting descriptor, the index of the placed part in `nesting()`, the part descriptor, the index "
                "of the hole in the part's `innerPolygons` (-1 for its outline), its width and height, its `Box2` on "
                "the sheet and why no lead-in fits.  The log names each of them in a warning.\n"},
    {.name = "contourAreas",
     .parameters = {twoDimRep},
     .resultDescription = "The area of each contour, holes taken off, in the order of `extractInnerOuterPolygons`",
     .description = "Compute the area of every contour of the 2D geometry",
     .details = "The same numbers as `zorv.geo.util.volume` of each contour, without carrying the contours to "
                "the script.\nPre-condition:  TwoDimRepresentation does *not* correspond to a sheet node.\n"},
};

} // namespace

// The name has to equal JsCamUtil::scriptName, which is written separately in the class.
// `functions` lies in the unnamed namespace, so the laser reference can use the same name for its
// own array without a clash, whereas this constant stands outside it and needs a name of its own.
constexpr ModuleDoc camUtilDoc{"cam.util", "CAM related utility functions", functions};

} // namespace zorv::backend

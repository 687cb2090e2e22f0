// The reference of zorv.cam.nest2 for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr ParameterDoc twoDimRep{"twoDimRep", type::twoDimRepresentation, "The nesting `TwoDimRepresentation`"};
constexpr ParameterDoc nestingDescriptor{"nestingDescriptor", type::number, "The nesting's descriptor"};

constexpr std::string_view noNesting = "Note: A `twoDimRep` without underlying nesting is considered an error.\n";
constexpr std::string_view noNestingOrDescriptor =
    "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
    "Note: An ouf-of-bounds `nestingDescriptor` is considered an error.\n";

constexpr FunctionDoc functions[] = {
    {.name = "asyncNest",
     .parameters = {{"nestorInput", type::camNestorInput, "2D nestor input"},
                    {"nestorConfig", type::camNestorConfig, "2D nestor config"}},
     .resultDescription = "TwoDimRepresentation Future",
     .description = "Async. 2D nesting computation",
     .details = "Note: experimental API; interface has not been stabilized yet.\n"},
    {.name = "nestingDescriptors",
     .parameters = {twoDimRep},
     .resultDescription = "Descriptor for each nesting",
     .description = "Descriptor for each nesting",
     .details = noNesting},
    {.name = "partDescriptors",
     .parameters = {twoDimRep},
     .resultDescription = "Descriptor for each input part",
     .description = "Descriptor for each input part",
     .details = noNesting},
    {.name = "partDescriptorFromIop",
     .parameters = {twoDimRep, {"iop", type::innerOuterPolygon, "The `InnerOuterPolygon`"}},
     .resultDescription = "Part descriptor that corresponds to `iop` (if available)",
     .noResultDescription = "If `iop` is not part of the nesting",
     .description = "Part descriptor for an input geometry (if any)",
     .details = noNesting},
    {.name = "partDescriptorFromTwoDimRep",
     .parameters = {{"nestingTwoDimRep", type::twoDimRepresentation, ""},
                    {"partTwoDimRep", type::twoDimRepresentation, ""}},
     .description = "Part descriptor for an input geometry (if any)",
     .details = noNesting},
    {.name = "partIop",
     .parameters = {twoDimRep, {"partDescriptor", type::number, "The part's descriptor"}},
     .resultDescription = "`InnerOuterPolygon` of the input part",
     .description = "`InnerOuterPolygon` of the associated input part",
     .details = "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
                "Note: An ouf-of-bounds `partDescriptor` is considered an error.\n"},
    {.name = "nesting",
     .parameters = {twoDimRep, nestingDescriptor},
     .resultDescription = "The nesting",
     .description = "Nesting that corresponds to `nestingDescriptor`",
     .details = noNestingOrDescriptor},
    {.name = "nestingBoundingBox",
     .parameters = {twoDimRep, nestingDescriptor},
     .resultDescription = "Bounding box of all nested parts",
     .description = "Axis aligned bounding box of all nested parts",
     .details = "Note: The bounding box does *not* include an outer offset covering the nesting distance.\n"
                "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
                "Note: An ouf-of-bounds `nestingDescriptor` is considered an error.\n"},
    {.name = "nestingTargetBoundary",
     .parameters = {twoDimRep, nestingDescriptor},
     .resultDescription = "Target boundary of the associated nesting",
     .description = "Part descriptor for an input geometry",
     .details = noNestingOrDescriptor},
    {.name = "nestingMultiplicity",
     .parameters = {twoDimRep, nestingDescriptor},
     .resultDescription = "Number of instances of the nesting",
     .description = "Number of instances of the nesting",
     .details = noNestingOrDescriptor},
    {.name = "addNestingToScene",
     .parameters = {{"scene", type::scene, "The `Scene` to add to"},
                    twoDimRep,
                    nestingDescriptor,
                    {"partStyle", type::sceneStyle, "Part `SceneStyle`"}},
     .resultDescription = "New scene with added nesting",
     .description = "Number of instances of the nesting",
     .details = noNestingOrDescriptor},
    {.name = "netVolumeNestedParts",
     .parameters = {{"twoDimRep", type::twoDimRepresentation, ""},
                    {"nestingDescriptor", type::number, ""},
                    {"innerContourAreaThreshold", type::number, ""}},
     .description = "Net area of all nested parts",
     .details = "`innerContourAreaThreshold` defines the minimum area for inner contours to be considered; it is an "
                "area from 0 to 1e8 (more than any sheet).\n"
                "In case an inner contour *is* considered, its volume *will* be subtracted from the resulting area.\n"
                "If `innerContourAreaThreshold` is > 0., then parts that are nested into inner contours of another "
                "parts can be considered twice.\n"
                "However, there is an guarantee for the result to be not larger than the combined volume of all "
                "nesting bounding boxes.\n"},
};

} // namespace

constexpr ModuleDoc camNest2Doc{"cam.nest2", "2D nestor", functions};

} // namespace zorv::backend

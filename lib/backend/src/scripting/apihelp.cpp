#include "apihelp.hpp"

#include <algorithm>

namespace zorv::backend {

namespace {

ApiFunctionTable documentCreatorFunctions()
{
    return {
        {"clear", "Clear current document", {}, {}, {}},
        {"addRow", "Add row to document", {}, {}, {}},
        {"pdf", "Generate PDF out of underlying document", {}, {}, {}},
        {"renderIntoPdf", "Create PDF document from rows", {}, {}, {}},
        {"renderIntoHtml", "Render rows into HTML", {}, {}, {}},
    };
}

ApiFunctionTable camUtilFunctions()
{
    return {
        {"extractInnerOuterPolygons", "Get `InnerOuterPolygons` from a `TwoDimRepresentation`", {}, {}, {}},
        {"extractOverlappingAreas",
         "Get `InnerOuterPolygons` representing overlapping areas from a `TwoDimRepresentation`", {}, {}, {}},
        {"extractNesting", "Get `CamNesting` from a `TwoDimRepresentation`", {}, {}, {}},
        {"extractNestingParts", "Get `CamNestedPart`s from a `TwoDimRepresentation`", {}, {}, {}},
        {"extractEngravings", "Get engraving data from a `TwoDimRepresentation`", {}, {}, {}},
        {"computeNestingBoundingBoxes", "Get axis-aligned bounding boxes of nesting", {}, {}, {}},
        {"addNestingToScene", "Add nesting to scene", {}, {}, {}},
        {"twoDimRepFromLayered", "Create TwoDimRepresentation from a Layered", {}, {}, {}},
        {"twoDimRepVolume", "Compute 2D volume of underlying geometry", {}, {}, {}},
        {"boundingBox2", "Compute 2D bouding box of underlying geometry", {}, {}, {}},
        {"createLst", "Create a lst based on the nesting in TwoDimRepresentation", {},
         {}, "Pre-condition:  TwoDimRepresentation does correspond to a sheet node.\n"},
    };
}

ApiFunctionTable camNest2Functions()
{
    constexpr std::string_view noNesting = "Note: A `twoDimRep` without underlying nesting is considered an error.\n";
    constexpr std::string_view badNesting = "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
                                            "Note: An ouf-of-bounds `nestingDescriptor` is considered an error.\n";
    return {
        {"asyncNest", "Async. 2D nesting computation", {}, {},
         "Note: experimental API; interface has not been stabilized yet.\n"},
        {"nestingDescriptors", "Descriptor for each nesting", {}, {}, noNesting},
        {"partDescriptors", "Descriptor for each input part", {}, {}, noNesting},
        {"partDescriptorFromIop", "Part descriptor for an input geometry (if any)", {}, {}, noNesting},
        {"partDescriptorFromTwoDimRep", "Part descriptor for an input geometry (if any)", {}, {}, noNesting},
        {"partIop", "`InnerOuterPolygon` of the associated input part", {}, {},
         "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
         "Note: An ouf-of-bounds `partDescriptor` is considered an error.\n"},
        {"nesting", "Nesting that corresponds to `nestingDescriptor`", {}, {}, badNesting},
        {"nestingBoundingBox", "Axis aligned bounding box of all nested parts", {}, {},
         "Note: The bounding box does *not* include an outer offset covering the nesting distance.\n"
         "Note: A `twoDimRep` without underlying nesting is considered an error.\n"
         "Note: An ouf-of-bounds `nestingDescriptor` is considered an error.\n"},
        {"nestingTargetBoundary", "Part descriptor for an input geometry", {}, {}, badNesting},
        {"nestingMultiplicity", "Number of instances of the nesting", {}, {}, badNesting},
        {"addNestingToScene", "Number of instances of the nesting", {}, {}, badNesting},
        {"netVolumeNestedParts", "Net area of all nested parts", {}, {},
         "`innerContourAreaThreshold` defines the minimum area for inner contours to be considered.\n"
         "In case an inner contour *is* considered, its volume *will* be subtracted from the resulting area.\n"
         "If `innerContourAreaThreshold` is > 0., then parts that are nested into inner contours of another parts "
         "can be considered twice.\n"
         "However, there is an guarantee for the result to be not larger than the combined volume of all nesting "
         "bounding boxes.\n"},
    };
}

ApiFunctionTable camNest3Functions()
{
    return {
        {"asyncNest", "Nest assemblies into bin", {}, {},
         "All prism body assemblies are first nested via 2D and the result is nested with the remaining parts with "
         "Binpacking\n"},
    };
}

struct ModuleHelp
{
    std::string_view name;
    std::string_view description;
    ApiFunctionTable (*functions)();
};

ApiFunctionTable noFunctions()
{
    return {};
}

// The script modules in the order the engine creates them. Function tables of the
// other modules are added as their script functions are built.
constexpr std::array<ModuleHelp, 23> modules{{
    {"geo.assembly", "Query information related to assemblies", noFunctions},
    {"cam.bend", "Bend related functions", noFunctions},
    {"geo.brep", "Query information related to breps", noFunctions},
    {"cam.laser", "Laser sheet cutting related functions", noFunctions},
    {"cam.util", "CAM related utiltility functions", camUtilFunctions},
    {"classifier", "Classification of file types", noFunctions},
    {"documentCreator", "Functions for generating documents", documentCreatorFunctions},
    {"graph", "Read operations on the current graph", noFunctions},
    {"graphManipulator", "Functions for manipulating the current graph", noFunctions},
    {"io.fs", "Filesystem based input and output", noFunctions},
    {"geo.util", "Geometry related utility functions", noFunctions},
    {"node", "Read operations for a node in the graph", noFunctions},
    {"io.net.http", "Network access via HTTP", noFunctions},
    {"internal", "", noFunctions},
    {"locale", "Locale utility functions", noFunctions},
    {"cam.nest2", "2D nestor", camNest2Functions},
    {"cam.nest3", "Nesting in 3D related functions", camNest3Functions},
    {"io.settings", "Access to persistent storage", noFunctions},
    {"sharedData", "Read / write data that is submitted to script hooks", noFunctions},
    {"io.sql", "SQL database access", noFunctions},
    {"tables", "Read operation on the user tables", noFunctions},
    {"ui", "Request data via ui", noFunctions},
    {"util", "General purpose utility functions", noFunctions},
}};

} // namespace

std::string apiHelpFunctionList(const ApiFunctionTable &functions)
{
    std::size_t longest = 0;
    for (const auto &function : functions) {
        longest = std::max(longest, function.name.size());
    }
    const std::size_t column = longest + 4;
    std::string text = "\nAvailable functions:\n\n";
    for (const auto &function : functions) {
        text += "  ";
        text += function.name;
        text.append(column - function.name.size(), ' ');
        text += function.description;
        text += '\n';
    }
    return text;
}

void appendApiHelpEntries(std::vector<ApiHelpEntry> &entries)
{
    for (const auto &module : modules) {
        ApiHelpEntry entry;
        entry.name = "zorv.";
        entry.name += module.name;
        entry.description = module.description;
        entry.text = apiHelpFunctionList(module.functions());
        entry.listed = true;
        entries.push_back(std::move(entry));
    }
}

std::vector<ApiHelpEntry> apiReference()
{
    std::vector<ApiHelpEntry> entries;
    appendApiHelpEntries(entries);
    return entries;
}

} // namespace zorv::backend

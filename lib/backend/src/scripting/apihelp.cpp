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
    {"cam.nest2", "2D nestor", noFunctions},
    {"cam.nest3", "Nesting in 3D related functions", noFunctions},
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

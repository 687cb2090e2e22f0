// The reference of zorv.node for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by the entries that also describe their result, so an edit to this text changes the help
// of each of them. "Current" matters to a caller: a `Vertex` is looked up in the graph the script
// object holds at the time of the call. The lookups in the query and drawing functions go through
// findNode, and a vertex without a node raises the invalid-vertex error and gives an empty or
// false value. The permanent identifier is the `GraphNodeId`, which `nodeId` returns and
// `vertexFromNodeId` turns back into a vertex.
constexpr ParameterDoc vertex{"vertex", type::vertex, "A `Vertex` of the current graph"};
// The functions that only name their parameter, without describing it.
constexpr ParameterDoc anyVertex{"vertex", type::vertex, ""};
// Used by bendMeasurementScenes and asyncBendMeasurementScenes, which must keep the same parameter
// list because both convert their arguments the same way. The number is the size of the
// measurement texts in pixels. Both functions check it before any drawing is computed: 0 is
// excluded, and the upper bound is vncad::largestMeasurementSize. The vertex is looked up first,
// so a call with a bad vertex and a bad size reports the vertex.
constexpr ParameterDoc fontSize{"fontSize", type::number, ""};

// Used as the whole `details` text of two entries, hasProblematicGeometries and
// asyncCanForceSheetMetalPart. It ends with a line break like the other `details` texts in the
// table, whereas the `description` texts have none; keep that difference when adding an entry. An
// entry that needs this note and details of its own has to spell out both, because a string_view
// cannot be joined to a literal by writing them side by side.
constexpr std::string_view experimental = "Note:  Experimental API.  Might be subject to change in a future version.\n";
// Shared as the `description` of two entries, so a change of wording here shows up in the help of
// both. An entry that needs its own wording should get its own literal instead of an edit to this
// one.
constexpr std::string_view problematicGeometries =
    "Check if there are problematic geometries in the underlying input geometry";

// The table is plain data: a `name` is only text, so renaming a script function means renaming its
// entry by hand, and a new function goes in at its place in the object's order. Designated
// initializers must follow the member order of FunctionDoc, and a left-out member keeps its
// default. `noResultDescription` stands for the case without a value, as for `sheetThickness` on a
// node that provides none. Entries using `anyVertex` leave out `resultDescription`. Long texts are
// adjacent literals joined without a separator, so each piece must carry its own space or line
// break at the seam.
constexpr FunctionDoc functions[] = {
    {.name = "nodeId",
     .parameters = {vertex},
     .resultDescription = "`GraphNodeId` for given vertex",
     .description = "Get the `GraphNodeId` for a `Vertex`",
     .details = "The `GraphNodeId` of a `Vertex` is its unique permanent identifier.\n"
                "Whenever a document graph is recomputed, its changed nodes have unique new `GraphNodeId`s.\n"},
    {.name = "rootId",
     .parameters = {vertex},
     .resultDescription = "*root id* for given vertex.",
     .description = "Get the `RootId` of a `Vertex`",
     .details = "The `RootId` of a node is an id that persists as long as the node exists.\n"
                "Invalidation of a `RootId` happens only if the vertex is deleted or changing the attributes of a "
                "target vertex leads to recreation of its sources.\n"},
    {.name = "vertexFromNodeId",
     .parameters = {{"nodeId", type::graphNodeId, "A number"}},
     .resultDescription = "`Vertex` with given `nodeId`",
     .noResultDescription = "If no `Vertex` with given `nodeId` exists",
     .description = "Get `Vertex` corresponding to a `GraphNodeId`"},
    {.name = "vertexFromRootId",
     .parameters = {{"rootId", type::graphNodeRootId, "A number"}},
     .resultDescription = "`Vertex` with given `rootId`",
     .noResultDescription = "If no `Vertex` with given `rootId` exists",
     .description = "Get `Vertex` corresponding to a `RootId`"},
    {.name = "multiplicity",
     .parameters = {vertex},
     .resultDescription = "Multiplicity for the node associated with `vertex`",
     .description = "Get multiplicity of a `Vertex`"},
    {.name = "processId",
     .parameters = {vertex},
     .resultDescription = "Process identifier for the node with `vertex`",
     .description = "Get process id for a `Vertex`"},
    {.name = "processType",
     .parameters = {vertex},
     .resultDescription = "Process type for associated node",
     .description = "Get process type for a `Vertex`"},
    {.name = "allowedProcessIds",
     .parameters = {vertex},
     .resultDescription =
         "`string`s representing all process identifiers the node associated with `vertex` can be set to",
     .description = "Deprecated.  Will be removed in a future version."},
    {.name = "userData",
     .parameters = {vertex},
     .resultDescription = "`UserData` for associated node",
     .description = "Get UserData for a `Vertex`"},
    {.name = "deducedData",
     .parameters = {vertex},
     .resultDescription = "Deduced data for associated node",
     .description = "Get deduced data for a `Vertex`"},
    {.name = "isImport",
     .parameters = {vertex},
     .resultDescription = "True, if `vertex` is an import node",
     .description = "Check if `vertex` is associated with the import assembly"},
    {.name = "importMultiplicity",
     .parameters = {vertex},
     .resultDescription = "Multiplicity of an import node",
     .noResultDescription = "In case associated node is no import node",
     .description = "Get multiplicity for a `Vertex`"},
    {.name = "workStepType",
     .parameters = {vertex},
     .resultDescription = "`WorkStepType` for the node associated with `vertex`",
     .description = "Get WorkStepType for a `Vertex`"},
    {.name = "sheetThickness",
     .parameters = {vertex},
     .resultDescription = "Sheet thickness for associated node",
     .noResultDescription = "In case the associated node does not provide a sheet thickness",
     .description = "Get thickness of sheet for a `Vertex`"},
    {.name = "articleAttributes",
     .parameters = {vertex},
     .resultDescription = "`ArticleAttributes` for the article that `vertex` belongs to",
     .description = "Get `ArticleAttributes` for a `Vertex`"},
    {.name = "isInitial",
     .parameters = {vertex},
     .resultDescription = "If the node associated with `vertex` is initial",
     .description = "Check if a `Vertex` is initial",
     .details = "Being _initial_ for a `Vertex` means that it is the right-most automatically generated `Vertex` whose "
                "`inputAssembly` contains a single `Brep`.\n"},
    {.name = "flipSide",
     .parameters = {vertex},
     .resultDescription = "Boolean indicating flip side usage if `vertex` is associated with a node that is initial",
     .noResultDescription = "If `vertex` is associated with a node which is not initial",
     .description = "Return true, if flip side of part is used"},
    {.name = "bendCorrection",
     .parameters = {vertex},
     .resultDescription = "Boolean indicating automatic correction of bends if `vertex` is associated with a node that "
                          "is of `WorkStepType` `sheetBending`",
     .noResultDescription = "If `vertex` is associated with a node which is not of `WorkStepType` `sheetBending`",
     .description = "Return true, if correction of bends of part is done"},
    {.name = "packagingContainerWeights",
     .parameters = {vertex},
     .resultDescription = "An array listing the weights of all containers produced if `vertex` is associated with a "
                          "node of `WorkStepType` `packaging`",
     .noResultDescription = "If `vertex` is not associated with a node whose `WorkStepType` is `packaging`",
     .description = "Return the containers used in a packaging node"},
    {.name = "joining",
     .parameters = {vertex},
     .resultDescription = "A `Joining`, if `vertex` is associated with a node of `WorkStepType` `joining`",
     .noResultDescription = "If `vertex` is not associated with a node whose `WorkStepType` is `joining`",
     .description = "Return the joining sequence of `joining` node"},
    {.name = "dieChoiceMap", .parameters = {anyVertex}, .description = "Return the `DieChoiceMap` of a vertex"},
    {.name = "sheetFilter",
     .parameters = {anyVertex},
     .description = "Return the associated node's `SheetFilter`",
     .details = "Note: This function is deprecated and will be removed in a future version. Use `lib/graph_utils~s` "
                "`sheetFilter` instead.\n"},
    {.name = "checkWorkStepAvailability",
     .parameters = {anyVertex, {"workStepTypes", type::list<type::workStepType>, ""}},
     .description = "Check if a node can be set to certain `WorkStepType`s"},
    {.name = "twoDimRep", .parameters = {anyVertex}, .description = "Get `TwoDimRepresentation` for a `Vertex`"},
    {.name = "assembly", .parameters = {anyVertex}, .description = "Get the `Assembly` for a `Vertex`"},
    {.name = "inputAssembly", .parameters = {anyVertex}, .description = "Get the input-`Assembly` for a `Vertex`"},
    {.name = "computeBendLineData",
     .parameters = {anyVertex},
     .description = "Get `BendLineData`s for the node associated to a `Vertex`",
     .details = "`BendLineData` is available for both `sheetBending` nodes and `sheetCoutting` source nodes of "
                "`sheetBending` nodes.\n"},
    {.name = "computeBendLineFlangeLengths",
     .parameters = {anyVertex},
     .description = "Get `BendLineFlangeLength` for the node associated to a `vertex`",
     .details = "This function can be used to check how long the flanges of each bend are.\n"
                "If they are too short, specific die choices can be eliminated to make sure parts can actually be "
                "manufactured.\n"},
    {.name = "bendMeasurementScenes",
     .parameters = {anyVertex, fontSize},
     .description = "Get scenes displaying the technical drawings of bends for a `Vertex`"},
    {.name = "asyncBendMeasurementScenes",
     .parameters = {anyVertex, fontSize},
     .description = "Get scenes displaying the technical drawings of bends for a `Vertex` asynchronously"},
    {.name = "forcedProcessType",
     .parameters = {vertex},
     .resultDescription = "True, if `ProcessType` of `vertex` was forced",
     .description = "Check, if `ProcessType` of a `Vertex` was forced"},
    {.name = "dump",
     .parameters = {vertex},
     .resultDescription = "The dumped GraphNode",
     .description = "Not part of the official API",
     .details = "Calling this function in a non-debug-build will throw an error.\n"},
    {.name = "camReplyStateIndicators", .parameters = {anyVertex}, .description = "Indicates cam processing state"},
    {.name = "commands",
     .parameters = {anyVertex},
     .description = "Get commands for a node of `WorkStepType` `transform`"},
    {.name = "twoDimRepTransformation",
     .parameters = {anyVertex},
     .description = "The returned `CoordinateSystem3d` places the `TwoDimRep`'s 2d coordinates into the `Brep`'s "
                    "coordinate system",
     .details = "Note:  The transformation is relative to the underlying `Brep`.  Depending on the use-case additional "
                "`Assembly`-related transformations need to be applied.\n"},
    {.name = "hasProblematicGeometries",
     .parameters = {vertex},
     .resultDescription = "True if there are problematic geometries",
     .description = problematicGeometries,
     .details = experimental},
    {.name = "asyncCanForceSheetMetalPart",
     .parameters = {anyVertex},
     .description = problematicGeometries,
     .details = experimental},
    {.name = "prismBodyCamera",
     .parameters = {anyVertex},
     .description = "If assembly is a prism body (all bends are parallel) get the camera where the direction eye - "
                    "center matches the direction of these parallel bends"},
    {.name = "tubeProfileGeometry",
     .parameters = {anyVertex},
     .description = "Return the associated node's tube profile geometry",
     .details = "Calling this function is only meaningful for tube-related nodes.\n"},
    {.name = "profileExtrusionLength",
     .parameters = {{"vertex", type::vertex, "A tube cutting `Vertex` of the current graph"}},
     .resultDescription = "Extrusion length of the associated profile geometry",
     .description = "Extrusion length of a tube cutting node",
     .details = "Pre-condition: An extrusion length must be defined for the associated graph node.  As of now this only "
                "holds for nodes of type `tubeCutting`.\n"
                "In this context 'profile' is considered the 2D cross section of the tube.\n"
                "Throws an error if called for a vertex without associated extrusion length.\n"},
    {.name = "tubeNestingResult", .parameters = {anyVertex}, .description = "Tube nesting of associated node (if any)"},
    {.name = "layered", .parameters = {anyVertex}, .description = "Associated node's layered (if any)"},
    {.name = "sheetPartsSummary",
     .parameters = {{"vertex", type::vertex, "A sheet `Vertex` of the current graph"}},
     .resultDescription = "{count, first, selections, areas, shortSide, longSide} of the sheet cutting targets of "
                          "`vertex`",
     .description = "Summarize the parts cut from a sheet for the choice of its sheet and its nesting",
     .details = "`count` is the number of sheet cutting targets of `vertex` (the parts cut from it) and `first` the first "
                "of them in the order of `zorv.graph.targets` (absent without parts).  `selections` holds the distinct "
                "non-empty sheet selections of the parts (the texts of their user data's `sheetFilterSheetIds`) in the "
                "order in which the parts first name them.  `areas` holds one entry per part in target order: the "
                "area of the largest contour of its `TwoDimRepresentation` (holes taken off, as "
                "`zorv.cam.util.contourAreas`), undefined for a part without a flat part.  `shortSide` and `longSide` "
                "are the largest of the shorter and of the longer sides of the parts' `zorv.cam.util.boundingBox2`: "
                "every part fits a sheet turned by a quarter turn or not when they fit its shorter and longer side; "
                "both are absent when a part has no flat part or no contour.\n"
                "One call in place of one call per part for each of these.\n"},
};

} // namespace

// Ties the table to the name under which scripts reach the object, the same "node" as
// JsGraphNode::scriptName; the two are separate literals and have to be changed together. It
// stands outside the unnamed namespace because it is the one thing here meant for use elsewhere. A
// constexpr variable has internal linkage unless an earlier declaration makes it extern, so other
// sources depend on such a declaration. The array it is built from has static storage, so a view
// of it stays valid for the whole run.
constexpr ModuleDoc nodeDoc{"node", "Read operations for a node in the graph", functions};

} // namespace zorv::backend

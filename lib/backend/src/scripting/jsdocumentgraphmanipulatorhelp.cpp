// The reference of zorv.graphManipulator for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by the eight single-node setters that describe their vertex, from
// `changeImportMultiplicity` to `changeArticleAttributes`, so an edit to this text shows up in the
// help of all of them. The three fields are the name shown to the reader, the script type and the
// description, in that order.
constexpr ParameterDoc vertex{"vertex", type::vertex, "A `Vertex` of the current graph"};
// First parameter of both `addConstAssembly` and `addConstAssemblyWithProcess`; the second adds
// its two process parameters after it.
constexpr ParameterDoc assembly{"assembly", type::assembly, "The `Assembly`"};
// The functions that only name their parameters, without describing them.
constexpr ParameterDoc anyVertex{"vertex", type::vertex, ""};
// Start of an arc. `injectNode`, `addArc` and `deleteArc` list it directly before `target`; script
// arguments are positional, so swapping the two in an entry would document the arc in the opposite
// direction.
constexpr ParameterDoc source{"source", type::vertex, ""};
// End of an arc. In `injectNode` a third parameter follows it, the vertex that goes into the arc
// between `source` and this one.
constexpr ParameterDoc target{"target", type::vertex, ""};
// Used by the two create functions, which take it before `processId`.
// `addConstAssemblyWithProcess` has a parameter of the same name and type but spells it out in its
// own entry, because there it carries a description; a change of the type has to be made in both
// places.
constexpr ParameterDoc processType{"processType", type::processType, ""};
// Also used by `changeProcess`, where it follows the vertex and no process type is passed. As with
// `processType`, the described variant in `addConstAssemblyWithProcess` is separate from this
// constant.
constexpr ParameterDoc processId{"processId", type::string, ""};

// The texts here are views of string literals, which live as long as the program, so the table can
// hold them without owning a copy. The backticks are part of the text and mark script names and
// values.
constexpr std::string_view addResult = "The `AddResult`";
// Result text of the setters that report success for one change. `undo`, `redo` and
// `clearUndoHistory` word their own result, and entries such as `changeImportMultiplicities` or
// `deleteNode` give none, which leaves the field at its default.
constexpr std::string_view successful = "`true` if successful";
// Two adjacent literals that the compiler joins into one text. Each note ends with its own
// newline; without the first one both notes would run together on one line. All `details` texts in
// this table end with a newline, while the `description` and `resultDescription` texts do not.
constexpr std::string_view finalizedAssembly =
    "Note:  Experimental;  interface might be subject to change in a future version.\n"
    "Note:  `Assembly` is expected to be finalized.\n";
// Condition shared by `changeNodeThickness` and `changeFlipSideUsage`. `changeBendCorrectionFlag`
// depends on the `WorkStepType` instead and therefore has its own text.
constexpr std::string_view onlyInitial = "This function is only successful if vertex is initial\n";
// Shared by `createNode` and `createImportNode`, whose entries differ only in name and in the
// `WorkStepType` they mention. The space at the end of the first literal is needed: joining adds
// nothing between the parts, so without it the text would read "andprocessId".
constexpr std::string_view consistentProcess = "It is in the responsibility of the user to ensure that processType and "
                                               "processId are consistent and meaningful.\n";

// One entry for each script function; the array size follows from the entries, so adding one needs
// no count to be changed. Designated initializers must keep the order in which the fields are
// declared: name, parameters, resultDescription, description, details. Fields may be left out but
// not reordered; `clear`, for example, sets just the first and the fourth. The name string is all
// that ties an entry to its function, so a renamed function or parameter has to be changed here by
// hand. List parameters build their type from the element type through `type::readonlyList<...>`,
// at compile time like the rest of the table.
constexpr FunctionDoc functions[] = {
    {.name = "clear", .description = "Clear underlying graph"},
    {.name = "add",
     .parameters = {{"input", type::readonlyList<type::input>, ""}},
     .description = "Add data to graph"},
    {.name = "addConstAssembly",
     .parameters = {assembly},
     .resultDescription = addResult,
     .description = "Add `Assembly` to graph",
     .details = finalizedAssembly},
    {.name = "addConstAssemblyWithProcess",
     .parameters = {assembly,
                    {"processType", type::processType, "The process type"},
                    {"processId", type::string, "The process id"}},
     .resultDescription = addResult,
     .description = "Add `Assembly` to graph",
     .details = finalizedAssembly},
    {.name = "undo",
     .resultDescription = "`true` if undo was successful",
     .description = "Undo the last manipulation of graph"},
    {.name = "redo",
     .resultDescription = "`true` if redo was successful",
     .description = "Redo the last manipulation of graph"},
    {.name = "clearUndoHistory",
     .resultDescription = "`true` iff UndoHistory was cleared",
     .description = "Clear the current undo history"},
    {.name = "maxHistorySize",
     .resultDescription = "Upper limit for redo/undo history",
     .description = "Query the current undo history limit"},
    {.name = "setMaxHistorySize",
     .parameters = {{"maxSize", type::number, "Max size of undo history"}},
     .resultDescription = successful,
     .description = "Set an upper limit for the undo history. 0 = no limit"},
    {.name = "changeImportMultiplicity",
     .parameters = {vertex, {"multiplicity", type::number, "New multiplicity"}},
     .resultDescription = successful,
     .description = "Set multiplicity of associated node to `multiplicity`",
     .details = "This function is only successful if associated node is an import node (`zorv.node.isImport()`)\n"},
    {.name = "changeImportMultiplicities",
     .parameters = {{"vertexData", type::readonlyList<type::vertexWithMultiplicity>, ""}},
     .description = "Change multiplicities of associated nodes",
     .details = "This function is only successful if associated nodes are import nodes (`zorv.node.isImport()`)\n"},
    {.name = "changeNodeThickness",
     .parameters = {vertex, {"thickness", type::number, "New thickness"}},
     .resultDescription = successful,
     .description = "Set thickness of associated node",
     .details = onlyInitial},
    {.name = "changeFlipSideUsage",
     .parameters = {vertex, {"flipSide", type::boolean, "Boolean indicating if flip side should be used"}},
     .resultDescription = successful,
     .description = "Set bottom side usage of associated node",
     .details = onlyInitial},
    {.name = "changeBendCorrectionFlag",
     .parameters = {vertex, {"correctBends", type::boolean, "Boolean indicating if bends should be corrected"}},
     .resultDescription = successful,
     .description = "Set correction of bends of associated node",
     .details = "This function is only successful if vertex is of `WorkStepType` `sheetBending`\n"},
    {.name = "changeNodeUserData",
     .parameters = {vertex, {"userData", type::stringIndexedInterface, "New `UserData`"}},
     .resultDescription = successful,
     .description = "Set UserData of associated node to userData",
     .details = "This function is only successful if `userData` contains all properties already present in "
                "`vertex`'s `UserData`.\n"},
    {.name = "changeNodesUserData",
     .parameters = {{"vertexData", type::readonlyList<type::vertexWithUserData>, ""}},
     .description = "Change UserData for nodes associated with vertices specified in `vertexData` to userData "
                    "specified in `vertexData`",
     .details = "This function is only successful if userData in `vertexData` contains all properties already present "
                "in nodes `UserData`.\n"},
    {.name = "changeJoining",
     .parameters = {vertex, {"joining", type::joining, "New `Joining`"}},
     .resultDescription = successful,
     .description = "Set `Joining` of associated node to `joining`",
     .details = "This function is only successful if the node has `WorkStepType` `joining`.\n"},
    {.name = "changeDieChoiceMap",
     .parameters = {anyVertex, {"dieChoiceMap", type::readonlyList<type::dieChoiceMapEntry>, ""}},
     .description = "Set `DieChoiceMap` of associated node to `dieChoiceMap`",
     .details = "This function is only successful if the node has `WorkStepType` `sheetBending`.\n"},
    {.name = "changeSheetFilter",
     .parameters = {vertex, {"sheetFilter", type::sheetFilter, "New filter on possible sheets"}},
     .resultDescription = successful,
     .description = "Set `sheetFilter` for associated node",
     .details = "Note: This function is deprecated and will be removed in a future version. Consider utilizing node "
                "user data instead.\n"},
    {.name = "changeArticleAttributes",
     .parameters = {vertex, {"attributes", type::articleAttributes, "New `ArticleAttributes`"}},
     .resultDescription = successful,
     .description = "Set attributes of article of associated node to `attributes`",
     .details = "Note:  This function is deprecated and will be removed in a future version.  Consider utilizing node "
                "user data instead.\n"},
    {.name = "deleteReducibleComponent",
     .parameters = {anyVertex},
     .description = "Deprecated. Use deleteNode() instead."},
    {.name = "createNode",
     .parameters = {processType, processId},
     .description = "Create new node with `WorkStepType` `userDefined`",
     .details = consistentProcess},
    {.name = "createImportNode",
     .parameters = {processType, processId},
     .description = "Create new node with `WorkStepType` `userDefinedBase`",
     .details = consistentProcess},
    {.name = "deleteNode", .parameters = {anyVertex}, .description = "Delete node associated with `vertex`"},
    {.name = "deleteNodes",
     .parameters = {{"vertices", type::readonlyList<type::vertex>, ""}},
     .description = "Delete nodes associated with `vertices`"},
    {.name = "changeProcess",
     .parameters = {anyVertex, processId, {"forceProcess", type::boolean, ""}},
     .description = "Change process-id for node associated with `vertex`",
     .details = "This function is only successful, if the processId is in the list of available processIds.\n"},
    {.name = "changeNodesProcess",
     .parameters = {{"vertexData", type::readonlyList<type::vertexWithProcessTypeData>, ""}},
     .description = "Change process-id for nodes associated with vertices specified in `vertexData`",
     .details = "This function is only successful, if the processIds specified in `vertexData` are in the list of "
                "available processIds.\n"},
    {.name = "injectNode",
     .parameters = {source, target, {"vertexToInject", type::vertex, ""}},
     .description = "Inject vertex into arc",
     .details = "This function should not be used, but the `injectSourceNode` or `injectTargetNode` in "
                "`graph_manipulator.ts`\n"},
    {.name = "addArc", .parameters = {source, target}, .description = "Add arc between vertices"},
    {.name = "deleteArc", .parameters = {source, target}, .description = "Delete arc between vertices"},
    {.name = "changeGraphUserData",
     .parameters = {{"userData", type::stringIndexedInterface, ""}},
     .description = "Change user data of graph"},
    {.name = "setCommands",
     .parameters = {anyVertex, {"commands", type::readonlyList<type::camCommand>, ""}},
     .description = "Set transform commands",
     .details = "Note: Associated node must be of type `transform`.\nNote: Existing commands are overwritten.\n"},
};

} // namespace

// Ties the table to the module name, the same string as `JsDocumentGraphManipulator::scriptName`;
// the two are separate literals and have to be changed together. It stands outside the unnamed
// namespace, unlike the pieces it is built from. A namespace-scope `constexpr` variable still has
// internal linkage unless an earlier declaration makes it `extern`, so other source files depend
// on such a declaration to reach it. `functions` has static storage duration, which lets this
// constant refer to it.
constexpr ModuleDoc graphManipulatorDoc{"graphManipulator", "Functions for manipulating the current graph",
                                        functions};

} // namespace zorv::backend

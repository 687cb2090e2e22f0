// The reference of zorv.geo.assembly for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by coordinateSystem and name. The wording is the only difference from assemblyObject:
// parameter name and type are the same, so a change to either of those belongs in both constants,
// while a change of wording here reaches just these two entries.
constexpr ParameterDoc anAssembly{"assembly", type::assembly, "An `Assembly`"};
// Used by the four entries worldCoordinateSystem, brep, subAssemblies and recursiveSubAssemblies.
// It has to stay constexpr like its neighbours, because the constexpr table below is built from
// it.
constexpr ParameterDoc assemblyObject{"assembly", type::assembly, "`Object` of type `Assembly`"};
// Serves the older createFileContent and its replacement createStep, so both describe their input
// alike. The text therefore has to stay neutral about the file type, which createFileContent takes
// as a second parameter.
constexpr ParameterDoc contentAssembly{"assembly", type::assembly,
                                       "`Assembly` `Object` file content should be created for"};
// Common to renderIntoPng and asyncRenderIntoPng. The two differ in their result, the output
// itself or a future for it, not in what they accept.
constexpr ParameterDoc pngAssembly{"assembly", type::assembly, "`Assembly` `PNG` file content should be created for"};
// Common to gltf and asyncGltf, for the same reason as the PNG pair: one text keeps the direct and
// the asynchronous form in step.
constexpr ParameterDoc gltfAssembly{"assembly", type::assembly,
                                    "`Assembly` glTF representation should be generated for"};
// The help shows this parameter as "camera"; view is just the name of the constant. It comes
// second in both PNG entries, after the assembly.
constexpr ParameterDoc view{"camera", type::camera3, "Defines the view to render"};

// Designated initializers must follow the order in which FunctionDoc declares its members, so a
// new entry keeps the sequence name, parameters, resultDescription, noResultDescription,
// description, details. Members may be left out and then take their defaults: noResultDescription
// is given just for brep and resolvePath, whose result can be absent. The compiler joins adjacent
// string literals without a separator, so a text split across lines needs its own space at the
// break, and "\n" where a line is to end, as the notes of setEntityColors show.
constexpr FunctionDoc functions[] = {
    {.name = "coordinateSystem",
     .parameters = {anAssembly},
     .resultDescription = "`CoordinateSystem3`",
     .description = "Get an `Assembly`'s coordinate system"},
    {.name = "worldCoordinateSystem",
     .parameters = {assemblyObject},
     .resultDescription = "World-`CoordinateSystem3`",
     .description = "Get an `Assembly`'s world coordinate system"},
    {.name = "brep",
     .parameters = {assemblyObject},
     .resultDescription = "Underlying `Brep` (if any)",
     .noResultDescription = "If there is no underlying `Brep`",
     .description = "Get an `Assembly`'s underlying `Brep`"},
    {.name = "subAssemblies",
     .parameters = {assemblyObject},
     .resultDescription = "`Array` of `Assembly`-`Object`s",
     .description = "Get an `Assembly`s underlying sub-`Assembly`s"},
    {.name = "recursiveSubAssemblies",
     .parameters = {assemblyObject},
     .resultDescription = "`Array` of all recursively collected `Assembly`-`Object`s",
     .description = "Get an `Assembly`s underlying sub-`Assembly`s recursively"},
    {.name = "name",
     .parameters = {anAssembly},
     .resultDescription = "Name of `assembly`",
     .description = "Get an `Assembly`'s name"},
    {.name = "createFileContent",
     .parameters = {contentAssembly, {"fileType", type::fileType, "Defines file type [`step`, `png`]"}},
     .resultDescription = "File-content for given `fileType`",
     .description = "Create file content of given type of assembly",
     .details = "Note: This function is deprecated. Consider using createStep() and renderPng() respectively.\n"},
    {.name = "createStep",
     .parameters = {contentAssembly},
     .resultDescription = "File-content for given `fileType`",
     .description = "Create file content of given type of assembly"},
    {.name = "computeDefaultCamera",
     .parameters = {{"assembly", type::assembly, "The `Assembly` `Object`"}},
     .resultDescription = "File-content for given `fileType`",
     .description = "Compute default camera for given assembly"},
    {.name = "renderIntoPng",
     .parameters = {pngAssembly, view},
     .resultDescription = "`PNG` output representing `assembly`",
     .description = "Create `PNG` representation of an `Assembly`"},
    {.name = "asyncRenderIntoPng",
     .parameters = {pngAssembly, view},
     .resultDescription = "Future for `PNG` output representing `assembly`",
     .description = "Asynchronously create `PNG` representation of an `Assembly`"},
    {.name = "gltf",
     .parameters = {gltfAssembly},
     .resultDescription = "`assembly` in glTF binary (.glb) representation",
     .description = "Create glTF representation of an `Assembly`",
     .details = "This function generates a binary glTF representation (`.glb`) of an `Assembly`.  The generated output "
                "requires the `KHR_draco_mesh_compression` and `KHR_mesh_quantization` glTF extensions.\n"},
    {.name = "asyncGltf",
     .parameters = {gltfAssembly},
     .resultDescription = "Future for `assembly` in glTF binary (.glb) representation",
     .description = "Async version of gltf()"},
    {.name = "resolvePath",
     .parameters = {{"root", type::assembly, "Root `Assembly`"}, {"path", type::assemblyPath, "The `AssemblyPath`"}},
     .resultDescription = "`Assembly` referenced by path",
     .noResultDescription = "If path is invalid",
     .description = "Resolve path relative to root"},
    {.name = "computePath",
     .parameters = {{"root", type::assembly, ""}, {"target", type::assembly, ""}},
     .description = "Compute path from `root` to `target`"},
    {.name = "setEntityColors",
     .parameters = {{"assembly", type::assembly, ""},
                    {"entities", type::list<type::geometryEntity>, ""},
                    {"color", type::vector3, ""}},
     .description = "Set color of geometry entities.",
     .details = "The input `Assembly` is cloned.  The changes are applied to the cloned `Assembly`.  The input "
                "`Assembly` remains unchanged.\n"
                "Note:  For now only face colors can be changed.\n"
                "Note:  This feature is experimental and the API might be subject to change in the future.\n"},
    {.name = "fromIop",
     .parameters = {{"iop", type::innerOuterPolygon, "The `InnerOuterPolygon`"},
                    {"depth", type::number, "Extrude depth"},
                    {"name", type::string, "Name of the assembly"}},
     .resultDescription = "`Assembly` resulting from extrusion of `iop` by `depth`",
     .description = "Create `Assembly` from an `InnerOuterPolygon` and a defined `depth`"},
    {.name = "setCoordinateSystem",
     .parameters = {{"assembly", type::assembly, "The `Assembly`"},
                    {"coordinateSystem", type::coordinateSystem3, "The `CoordinateSystem3d`"}},
     .resultDescription = "New `Assembly` with updated coorinate system",
     .description = "Creates new Assembly and sets the provided `CoordinateSystem3d`"},
};

} // namespace

// Ties the table to its script object. The key "geo.assembly" repeats JsAssembly::scriptName as a
// separate literal, so renaming the object means changing both. The whole array is passed, so an
// entry added to functions needs no change here. A constexpr variable at namespace scope has
// internal linkage unless an earlier declaration makes it extern, so its use from other source
// files depends on such a declaration in an included header.
constexpr ModuleDoc geoAssemblyDoc{"geo.assembly", "Query information related to assemblies", functions};

} // namespace zorv::backend

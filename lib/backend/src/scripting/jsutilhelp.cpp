// The reference of zorv.util for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by warn, error and info, whose entries differ only in name and description, so a change
// of the wording here shows in the help of all three. A function that needs its own wording for
// the argument takes an inline parameter instead, as translate does with key.
constexpr ParameterDoc message{"message", type::string, "Message to show"};
// The functions that only name their parameters, without describing them.
constexpr ParameterDoc value{"value", type::number, ""};
// Listed after value in both toNumberString and toCurrencyString; the place in the braces is what
// gives a parameter its position, since nothing else in an entry numbers it. The empty text stands
// for no description, and the inline parameters of toKey, setDebug, parseCsv and getFutureResult
// do the same.
constexpr ParameterDoc digits{"digits", type::number, ""};

// What a number stands for: a vertex or one of the two node identifiers.
constexpr std::string_view numberedObject = type::anyOf<type::vertex, type::graphNodeId, type::graphNodeRootId>;

// Designated initializers must follow the member order of FunctionDoc: name, parameters,
// resultDescription, noResultDescription, description, details. A member may be left out but not
// moved, or the table does not compile. Adjacent literals are joined with nothing between them, so
// a text split over two lines needs its own space at the break. Each details text ends with a
// newline, which a new entry should keep. Types nest: toNumber takes the three kinds of
// numberedObject, toKey those three and assembly, brep and twoDimRepresentation, six in all, so a
// kind added to numberedObject reaches both entries.
constexpr FunctionDoc functions[] = {
    {.name = "translate",
     .parameters = {{"key", type::string, "Key to look up in translation table"}},
     .resultDescription = "String representing translation for `key` if lookup is successful; `key` itself if lookup "
                          "is unsuccessful",
     .description = "Get translation of `key`"},
    {.name = "toNumberString", .parameters = {value, digits}, .description = "Convert `number` to `string`"},
    {.name = "toCurrencyString",
     .parameters = {value, digits},
     .description = "Convert `number` to `string` with currency symbol"},
    {.name = "toXml",
     .parameters = {{"json", type::string, "JSON string to convert to XML"}},
     .resultDescription = "The string converted to XML",
     .description = "Convert JSON to XML",
     .details = "Conversion support is limited due to incompatibilities between the two formats.\n"},
    {.name = "toBase64",
     .parameters = {{"data", type::arrayBuffer, "Bytes to encode"}},
     .resultDescription = "Base64 encoded bytes",
     .description = "Encode `ArrayBuffer` with base64",
     .details = "To create a base64 `string` value, the result of this function can be converted using "
                "`arrayBufferToString()`.\n"},
    {.name = "fromBase64",
     .parameters = {{"data", type::arrayBuffer, "Bytes to decode"}},
     .resultDescription = "Decoded bytes",
     .description = "Decode `ArrayBuffer` from base64",
     .details = "To create a decoded `ArrayBuffer` from a base64 encoded `string`, convert the string value with "
                "`stringToArrayBuffer()` first.\n"},
    {.name = "arrayBufferToString",
     .parameters = {{"data", type::arrayBuffer, "Data to convert as `ArrayBuffer`"}},
     .resultDescription = "`data` converted to `string`",
     .description = "Convert `ArrayBuffer` to `string`"},
    {.name = "stringToArrayBuffer",
     .parameters = {{"data", type::string, "Data to convert as `string`"}},
     .resultDescription = "`data` converted to `ArrayBuffer`",
     .description = "Convert `string` to `ArrayBuffer`"},
    {.name = "stringToLatin1",
     .parameters = {{"data", type::string, "Data to convert as `string`"}},
     .resultDescription = "Latin-1 representation of `data` converted to `ArrayBuffer`",
     .description = "Convert `string` to Latin-1 encoded`ArrayBuffer`",
     .details = "Note: \"The returned byte array is undefined if the string contains non-Latin1 characters.\n"
                "Those characters may be suppressed or replaced with a question mark.\" (Qt docs)\n"},
    {.name = "compress",
     .parameters = {{"data", type::arrayBuffer, "Bytes to compress"}},
     .resultDescription = "Compressed bytes",
     .description = "Compress `ArrayBuffer` with zlib/Deflate"},
    {.name = "uncompress",
     .parameters = {{"data", type::arrayBuffer, "Bytes to uncompress"}},
     .resultDescription = "Uncompressed bytes",
     .description = "Extract zlib/Deflate compressed `ArrayBuffer`"},
    {.name = "createFileContentFromScene",
     .parameters = {{"scene", type::scene, "A `Scene`"},
                    {"fileType", type::fileType, "Requested `FileType`;  currently `svg` is supported"}},
     .resultDescription = "`string` with file contents for text formats, currently used for `dxf` and `svg`",
     .noResultDescription = "In case of error such as unsupported `fileType`",
     .description = "Create file content from a `Scene`",
     .details = "Note: This function is deprecated. Consider using zorv.geo.utils.renderScene() instead.\n"},
    {.name = "toKey",
     .parameters = {{"object",
                     type::anyOf<numberedObject, type::assembly, type::brep, type::twoDimRepresentation>, ""}},
     .description = "Get key (string representation) for `object`"},
    {.name = "toNumber",
     .parameters = {{"object", numberedObject, ""}},
     .description = "Get numerical representation for `object`",
     .details = "Note: The numerical representation provides the least runtime security as compared to the opaque "
                "objects and the result of `toKey()` so use with care.\n"},
    {.name = "warn", .parameters = {message}, .description = "Print warning message"},
    {.name = "error", .parameters = {message}, .description = "Print error message"},
    {.name = "info", .parameters = {message}, .description = "Print info message"},
    {.name = "programInfo", .description = "Get program information"},
    {.name = "isDebug", .description = "Get debug mode"},
    {.name = "setDebug", .parameters = {{"debugOn", type::boolean, ""}}, .description = "Set debug mode"},
    {.name = "parseCsv",
     .parameters = {{"input", type::string, ""}, {"delimiter", type::string, ""}},
     .description = "Parse CSV string",
     .details = "Note: CSV separator is `','`\n"},
    {.name = "getFutureResult",
     .parameters = {{"future",
                     type::anyOf<type::arrayBufferFuture, type::measurementScenesFuture, type::booleanFuture,
                                 type::polygonFuture, type::nest3ResultFuture, type::twoDimRepOptionalFuture>,
                     ""}},
     .description = "Access result of a future",
     .details = "The future's wrapped type is guaranteed to be the result union's type.\n"},
};

} // namespace

// Stands outside the unnamed namespace because it is the one name here meant for other sources;
// the table and the shared parameters stay private to this one. A constexpr variable has internal
// linkage by default, so other sources can link to it only if an extern declaration is seen before
// this line. The table has static storage, so a view of it stays valid for the whole run. The name
// "util" is a literal of its own, separate from JsUtil::scriptName: renaming the script object
// means changing both.
constexpr ModuleDoc utilDoc{"util", "General purpose utility functions", functions};

} // namespace zorv::backend

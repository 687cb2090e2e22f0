// The reference of zorv.io.net.http for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// The parameter texts are shared: url serves all four request functions, mimeType and data serve
// post and put, so an edit here shows in each of them.
constexpr ParameterDoc url{"url", type::string, "Request-URL"};
constexpr ParameterDoc mimeType{"mimeType", type::string, "Request-Body MIME type"};
// Shown as an ArrayBuffer; bodyArgument in jshttp.cpp also takes a text, a number or a boolean.
constexpr ParameterDoc data{"data", type::arrayBuffer, "Request body"};

constexpr std::string_view requestResult = "Result of the request";

// The two setters have no result text because they return undefined. The defaults of 1 GiB and 300
// s are plain text here and do not follow a change of the limits in the code.
constexpr FunctionDoc functions[] = {
    {.name = "get", .parameters = {url}, .resultDescription = requestResult, .description = "HTTP GET request"},
    {.name = "post",
     .parameters = {url, mimeType, data},
     .resultDescription = requestResult,
     .description = "HTTP POST request"},
    {.name = "put",
     .parameters = {url, mimeType, data},
     .resultDescription = requestResult,
     .description = "HTTP PUT request"},
    {.name = "del", .parameters = {url}, .resultDescription = requestResult, .description = "HTTP DELETE request"},
    {.name = "setMaxBodySize",
     .parameters = {{"bytes", type::number, "The largest body in bytes (above 0)"}},
     .description = "Set the largest answer body that later requests take",
     .details = "A request whose body grows past the limit throws. The default is 1 GiB.\n"},
    {.name = "setTimeout",
     .parameters = {{"seconds", type::number, "Seconds (above 0)"}},
     .description = "Set the time in which the whole answer of later requests must have arrived",
     .details = "A request that takes longer throws. The default is 300 s.\n"},
};

} // namespace

// The module name is the same text as JsHttp::scriptName.
constexpr ModuleDoc ioNetHttpDoc{"io.net.http", "Network access via HTTP", functions};

} // namespace zorv::backend

// The reference of zorv.sharedData for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr FunctionDoc functions[] = {
    {.name = "read", .resultDescription = "Shared data `Object`", .description = "Return current data object"},
    {.name = "positionalArguments",
     .resultDescription = "`String`s submitted as positional command line arguments",
     .description = "Return positional arguments"},
    {.name = "write",
     .parameters = {{"data", type::stringIndexedInterface, "An `Object`"}},
     .description = "Write shared data `Object`"},
    {.name = "scriptArgs",
     .resultDescription = "`String`s submitted via `--script-arg` command-line option",
     .description = "Return values submitted via `--script-arg` command-line option"},
};

} // namespace

constexpr ModuleDoc sharedDataDoc{"sharedData", "Read / write data that is submitted to script hooks", functions};

} // namespace zorv::backend

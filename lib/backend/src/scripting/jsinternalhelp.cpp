// The reference of zorv.internal for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr FunctionDoc functions[] = {
    {.name = "emitGuiData",
     .parameters = {{"guiData", type::privateGuiData, "Gui data"}},
     .description = "Internal API; should not be used in third-party scripts."},
};

} // namespace

// The module has no description of its own.
constexpr ModuleDoc internalDoc{"internal", "", functions};

} // namespace zorv::backend

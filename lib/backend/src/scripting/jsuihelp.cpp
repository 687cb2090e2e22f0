// The reference of zorv.ui for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr FunctionDoc functions[] = {
    {.name = "openUrl", .parameters = {{"url", type::string, "Url to open"}}, .description = "Open url"},
    {.name = "show",
     .parameters = {{"config", type::widgetConfig, "Widget configuration"}},
     .resultDescription = "Widget result",
     .noResultDescription = "User canceled",
     .description = "Show user input widget defined by `config`"},
};

} // namespace

constexpr ModuleDoc uiDoc{"ui", "Request data via ui", functions};

} // namespace zorv::backend

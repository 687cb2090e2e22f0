// The reference of zorv.io.settings for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr std::string_view caseInsensitive = "`key` is case-insensitive\n";

constexpr FunctionDoc functions[] = {
    {.name = "read",
     .parameters = {{"key", type::string, ""}},
     .resultDescription = "The value for given key if successful",
     .noResultDescription = "Else",
     .description = "Read value from persistent settings storage",
     .details = caseInsensitive},
    {.name = "write",
     .parameters = {{"key", type::string, "Key for the value in persistent settings storage"},
                    {"value", type::string, "Value that should be written"}},
     .description = "Write value to persistent settings storage.",
     .details = caseInsensitive},
};

} // namespace

constexpr ModuleDoc ioSettingsDoc{"io.settings", "Access to persistent storage", functions};

} // namespace zorv::backend

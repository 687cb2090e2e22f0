// The reference of zorv.locale for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// One text for both the description and the result of decimalPoint, so an edit changes both places
// in the help.
constexpr std::string_view decimalPoint = "Get character of decimal point in respective locale";

// The parameter names are help text of their own: the second one is shown as locale, while the C++
// methods call it localeName.
constexpr FunctionDoc functions[] = {
    {.name = "system", .resultDescription = "System locale", .description = "Get system locale"},
    {.name = "floatToString",
     .parameters = {{"value", type::number, "The value to convert"},
                    {"locale", type::string, "Locale to use"},
                    {"precision", type::number, "Precision to use"}},
     .resultDescription = "`value` converted to type `string` in the respective locale",
     .description = "Convert `number` to `string` in the respective locale"},
    {.name = "decimalPoint",
     .parameters = {{"locale", type::string, "Locale to use"}},
     .resultDescription = decimalPoint,
     .description = decimalPoint},
};

} // namespace

// The module name is the same text as JsLocale::scriptName.
constexpr ModuleDoc localeDoc{"locale", "Locale utility functions", functions};

} // namespace zorv::backend

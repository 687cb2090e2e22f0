// The reference of zorv.cam.nest3 for the shell's help.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr FunctionDoc functions[] = {
    {.name = "asyncNest",
     .parameters = {{"bin", type::nest3InputBin, ""},
                    {"parts", type::readonlyList<type::nest3Part>, ""},
                    {"timeLimitInMilliseconds", type::number, ""}},
     .description = "Nest assemblies into bin",
     .details = "All prism body assemblies are first nested via 2D and the result is nested with the remaining parts "
                "with Binpacking\n"},
};

} // namespace

constexpr ModuleDoc camNest3Doc{"cam.nest3", "Nesting in 3D related functions", functions};

} // namespace zorv::backend

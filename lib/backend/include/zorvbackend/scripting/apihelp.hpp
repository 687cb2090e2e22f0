#pragma once

// The script API reference that the interactive shell's ":help" shows: one entry per
// script module, each followed by one entry per function of the module. Every function is
// described by a constant record (`FunctionDoc`); each module's table of records lives in a
// source file beside the module's script object, in the module's function order.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::backend {

struct ApiHelpEntry
{
    std::string name;        // module: "zorv.geo.brep"; function: "zorv.geo.brep.faceArea(Brep brep, number fd)"
    std::string description; // one line; may be empty
    std::string text;        // module: its function list; function: the record's details
    bool isModule = false;   // module entries make up the overview

    friend bool operator==(const ApiHelpEntry &, const ApiHelpEntry &) = default;
};

struct ParameterDoc
{
    std::string_view name;
    std::string_view type; // the script type text the signature shows (scripttypename.hpp)
    std::string_view description;
};

// A record's parameters, held in the record itself so that tables stay constant data.
class ParameterList
{
public:
    static constexpr std::size_t capacity = 6;

    constexpr ParameterList() = default;
    consteval ParameterList(std::initializer_list<ParameterDoc> parameters)
        : count(parameters.size())
    {
        if (parameters.size() > capacity) {
            parameterCapacityExceeded(); // not constant: a table that needs more fails to compile
        }
        for (std::size_t i = 0; i < count; ++i) {
            items[i] = parameters.begin()[i];
        }
    }

    [[nodiscard]] constexpr const ParameterDoc *begin() const { return items.data(); }
    [[nodiscard]] constexpr const ParameterDoc *end() const { return items.data() + count; }
    [[nodiscard]] constexpr std::size_t size() const { return count; }
    [[nodiscard]] constexpr const ParameterDoc &operator[](std::size_t index) const { return items[index]; }

private:
    static void parameterCapacityExceeded();

    std::array<ParameterDoc, capacity> items{};
    std::size_t count = 0;
};

// The documentation of one script function. The help shows the name, the parameters'
// types and names, the description and the details; the other texts document the API.
struct FunctionDoc
{
    std::string_view name{};
    ParameterList parameters{};
    std::string_view resultDescription{};
    std::optional<std::string_view> noResultDescription{}; // only where a result may be absent
    std::string_view description{};
    std::string_view details{}; // often empty; usually ends in a line feed
};

// One script module: its dotted name below "zorv", its description and its functions.
struct ModuleDoc
{
    std::string_view name;
    std::string_view description;
    std::span<const FunctionDoc> functions;
};

// What a module's builder hands to the builder of each of its function entries.
struct ModuleHelpContext
{
    std::string_view namespaceName;
    std::string_view moduleName;
    std::vector<ApiHelpEntry> &entries;
};

// The modules, each defined beside its script object (js<object>help.cpp).
extern const ModuleDoc geoAssemblyDoc;
extern const ModuleDoc camBendDoc;
extern const ModuleDoc geoBrepDoc;
extern const ModuleDoc camLaserDoc;
extern const ModuleDoc camUtilDoc;
extern const ModuleDoc classifierDoc;
extern const ModuleDoc documentCreatorDoc;
extern const ModuleDoc graphDoc;
extern const ModuleDoc graphManipulatorDoc;
extern const ModuleDoc ioFsDoc;
extern const ModuleDoc geoUtilDoc;
extern const ModuleDoc nodeDoc;
extern const ModuleDoc ioNetHttpDoc;
extern const ModuleDoc internalDoc;
extern const ModuleDoc localeDoc;
extern const ModuleDoc camNest2Doc;
extern const ModuleDoc camNest3Doc;
extern const ModuleDoc ioSettingsDoc;
extern const ModuleDoc sharedDataDoc;
extern const ModuleDoc ioSqlDoc;
extern const ModuleDoc tablesDoc;
extern const ModuleDoc uiDoc;
extern const ModuleDoc utilDoc;

// The whole reference: the 23 modules in the order in which the script engine creates
// their objects. A new list on every call; on failure (memory) none is handed back.
[[nodiscard]] std::vector<ApiHelpEntry> appendApiHelpEntries();

// The module's entry, then one entry per function, in the module's order.
void appendModuleHelp(std::vector<ApiHelpEntry> &entries, const ModuleDoc &module);

// "\nAvailable functions:\n\n", then one line per function. All descriptions start in
// one column: the longest name of the module is followed by four blanks.
[[nodiscard]] std::string apiHelpFunctionList(std::span<const FunctionDoc> functions);

// Two blanks, the name, blanks up to `width` (longer than the name), the description and
// a line feed.
void appendPaddedColumn(std::string &text, const FunctionDoc &function, std::size_t width);

// The type text, a blank, the name and ", ".
void appendParameterText(std::string &text, const ParameterDoc &parameter);

// The function's name and its parameters in parentheses: "faceArea(Brep brep, number fd)".
[[nodiscard]] std::string functionSignatureText(const FunctionDoc &function);

// The function's entry: named by namespace, module and signature.
void appendFunctionHelp(const ModuleHelpContext &context, const FunctionDoc &function);

// The record of one function: `module` is the module's name below "zorv" ("geo.brep"),
// `function` the function's; null when the help has none.
[[nodiscard]] const FunctionDoc *findFunctionDoc(std::string_view module, std::string_view function);

// The reference that the shell shows, built anew on every call.
[[nodiscard]] std::vector<ApiHelpEntry> apiReference();

} // namespace zorv::backend

#pragma once

// The script API reference that the interactive shell's ":help" shows.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ApiHelpEntry
{
    std::string name;        // "zorv." and the module's dotted name
    std::string description; // one line; may be empty
    std::string text;        // the module's function list
    bool listed = true;      // shown in the overview
};

namespace zorv::backend {

struct ApiParameterHelp
{
    std::string_view name;
    std::string_view description;
};

// One script function of a module, in the module's declared order.
struct ApiFunctionHelp
{
    std::string_view name;
    std::string_view description;
    std::vector<ApiParameterHelp> parameters;
    std::string_view result;
    std::string_view note;
};

using ApiFunctionTable = std::vector<ApiFunctionHelp>;

// "\nAvailable functions:\n\n", then per function two spaces, the name padded to the
// longest name plus 4, the description and a line feed.
[[nodiscard]] std::string apiHelpFunctionList(const ApiFunctionTable &functions);

// Appends one entry per script module, in the order the engine creates them.
void appendApiHelpEntries(std::vector<ApiHelpEntry> &entries);

// The whole reference, built anew on every call.
[[nodiscard]] std::vector<ApiHelpEntry> apiReference();

} // namespace zorv::backend

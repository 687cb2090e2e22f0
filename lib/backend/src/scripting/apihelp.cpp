/*
 * Turns the module descriptions into the flat list of help entries: a module's entry with its
 * table of functions comes first, then an entry for every function with its signature. The same
 * ordered table of modules serves the look-up of a single function, so a module absent from it is
 * neither listed nor found.
 */
#include "zorvbackend/scripting/apihelp.hpp"

#include <algorithm>

namespace zorv::backend {

namespace {

constexpr std::string_view namespaceName = "zorv";

// The order in which the script engine creates the objects.
constexpr std::array<const ModuleDoc *, 23> engineOrder{
    &geoAssemblyDoc, &camBendDoc, &geoBrepDoc, &camLaserDoc, &camUtilDoc, &classifierDoc, &documentCreatorDoc,
    &graphDoc, &graphManipulatorDoc, &ioFsDoc, &geoUtilDoc, &nodeDoc, &ioNetHttpDoc, &internalDoc, &localeDoc,
    &camNest2Doc, &camNest3Doc, &ioSettingsDoc, &sharedDataDoc, &ioSqlDoc, &tablesDoc, &uiDoc, &utilDoc,
};

} // namespace

std::vector<ApiHelpEntry> appendApiHelpEntries()
{
    std::vector<ApiHelpEntry> entries;
    for (const ModuleDoc *module : engineOrder) {
        appendModuleHelp(entries, *module);
    }
    return entries;
}

void appendModuleHelp(std::vector<ApiHelpEntry> &entries, const ModuleDoc &module)
{
    ApiHelpEntry entry;
    entry.name = namespaceName;
    entry.name += '.';
    entry.name += module.name;
    entry.description = module.description;
    entry.text = apiHelpFunctionList(module.functions);
    entry.isModule = true;
    entries.push_back(std::move(entry));

    // The context refers to the caller's list, so the function entries land directly behind the
    // module entry pushed above.
    const ModuleHelpContext context{namespaceName, module.name, entries};
    for (const FunctionDoc &function : module.functions) {
        appendFunctionHelp(context, function);
    }
}

std::string apiHelpFunctionList(std::span<const FunctionDoc> functions)
{
    // Stays 0 for a module without functions, whose text is then the heading alone.
    std::size_t longest = 0;
    for (const FunctionDoc &function : functions) {
        longest = std::max(longest, function.name.size());
    }
    // With the names "rm" and "readFile" the width is 12: "rm" is followed by 10 blanks and
    // "readFile" by 4, so both descriptions start in the same column.
    const std::size_t width = longest + 4;
    std::string text = "\nAvailable functions:\n\n";
    for (const FunctionDoc &function : functions) {
        appendPaddedColumn(text, function, width);
    }
    return text;
}

// The width must not be less than the length of the name: the subtraction is unsigned and would
// wrap to a huge count.
void appendPaddedColumn(std::string &text, const FunctionDoc &function, std::size_t width)
{
    text += "  ";
    text += function.name;
    text.append(width - function.name.size(), ' ');
    text += function.description;
    text += '\n';
}

// Leaves a separator behind every parameter, the last one too; functionSignatureText takes that
// one off.
void appendParameterText(std::string &text, const ParameterDoc &parameter)
{
    text += parameter.type;
    text += ' ';
    text += parameter.name;
    text += ", ";
}

std::string functionSignatureText(const FunctionDoc &function)
{
    std::string parameters;
    for (const ParameterDoc &parameter : function.parameters) {
        appendParameterText(parameters, parameter);
    }
    // Only the separator behind the last parameter: no type text or name ends in one.
    while (!parameters.empty() && (parameters.back() == ',' || parameters.back() == ' ')) {
        // "string path, int mode, " loses the blank and then the comma. Without parameters the
        // text is empty, the loop does not run and the signature ends in "()".
        parameters.pop_back();
    }
    std::string signature(function.name);
    signature += '(';
    signature += parameters;
    signature += ')';
    return signature;
}

void appendFunctionHelp(const ModuleHelpContext &context, const FunctionDoc &function)
{
    ApiHelpEntry entry;
    entry.name = context.namespaceName;
    entry.name += '.';
    entry.name += context.moduleName;
    entry.name += '.';
    entry.name += functionSignatureText(function);
    entry.description = function.description;
    entry.text = function.details;
    entry.isModule = false;
    context.entries.push_back(std::move(entry));
}

// Both names must match exactly, the module's without the leading "zorv." that the help entries
// show. The result points into the module's own table and is not a copy; it is null when nothing
// matches. Of several functions with one name, the first is returned.
const FunctionDoc *findFunctionDoc(std::string_view module, std::string_view function)
{
    for (const ModuleDoc *doc : engineOrder) {
        if (doc->name != module) {
            continue;
        }
        for (const FunctionDoc &entry : doc->functions) {
            if (entry.name == function) {
                return &entry;
            }
        }
    }
    return nullptr;
}

std::vector<ApiHelpEntry> apiReference()
{
    return appendApiHelpEntries();
}

} // namespace zorv::backend

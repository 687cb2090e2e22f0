// The reference of zorv.documentCreator for the shell's help, in the object's function order.

#include "apihelp.hpp"
#include "scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr ParameterDoc rows{"rows", type::listOfLists<type::documentItem>, ""};
constexpr ParameterDoc format{"format", type::documentFormat, ""};

constexpr FunctionDoc functions[] = {
    {.name = "clear", .description = "Clear current document"},
    {.name = "addRow",
     .parameters = {{"row", type::list<type::documentItem>, ""}},
     .description = "Add row to document"},
    {.name = "pdf", .resultDescription = "PDF file content", .description = "Generate PDF out of underlying document"},
    {.name = "renderIntoPdf", .parameters = {rows, format}, .description = "Create PDF document from rows"},
    {.name = "renderIntoHtml",
     .parameters = {rows, format},
     .description = "Render rows into HTML",
     .details = "The return value combines the resulting HTML content and a container holding the resources of the "
                "HTML content.\n"
                "`resourcePath` defines the location of resources relative to the HTML. E. g. this is the location "
                "where the resulting resource map should be written to on file system.\n"},
};

} // namespace

constexpr ModuleDoc documentCreatorDoc{"documentCreator", "Functions for generating documents", functions};

} // namespace zorv::backend

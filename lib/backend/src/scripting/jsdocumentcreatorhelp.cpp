// The reference of zorv.documentCreator for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by renderIntoPdf and renderIntoHtml, whose rows have the same form: a list of rows, each
// a list of document items.
constexpr ParameterDoc rows{"rows", type::listOfLists<type::documentItem>, ""};
// The description is empty, so the type name is what documents this parameter.
constexpr ParameterDoc format{"format", type::documentFormat, ""};

// pdf lists no parameters because it renders what addRow has collected, while the two renderInto
// functions take their rows as arguments. Entries leave out fields that they have nothing for.
constexpr FunctionDoc functions[] = {
    {.name = "clear", .description = "Clear current document"},
    {.name = "addRow",
     .parameters = {{"row", type::list<type::documentItem>, ""}},
     .description = "Add row to document"},
    {.name = "pdf", .resultDescription = "PDF file content", .description = "Generate PDF out of underlying document"},
    {.name = "renderIntoPdf", .parameters = {rows, format}, .description = "Create PDF document from rows"},
    {.name = "renderIntoHtml",
     .parameters = {rows, format},
     .resultDescription = "HTML page",
     .description = "Render rows into HTML",
     .details = "The return value is a string holding one self-contained HTML page: images are embedded as data "
                "URLs and the Code 128 font of the barcodes as a data URL in the style sheet, so that the page needs "
                "no other file.\n"},
};

} // namespace

// The first field must stay equal to JsDocumentCreator::scriptName.
constexpr ModuleDoc documentCreatorDoc{"documentCreator", "Functions for generating documents", functions};

} // namespace zorv::backend

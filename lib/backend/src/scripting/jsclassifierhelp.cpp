// The reference of zorv.classifier for the shell's help.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// The unnamed namespace keeps this table local to this source, so the other help sources can use
// the name `functions` for tables of their own.
constexpr FunctionDoc functions[] = {
    {.name = "classify",
     .parameters = {{"data", type::arrayBuffer, "Data to classify"}},
     .resultDescription = "Value of enum `InputType`",
     .description = "Classify content",
     .details = "This function is used to determine the content type of byte streams like input files.\n"},
};

} // namespace

// The first field repeats JsClassifier::scriptName, the name scripts use, so the two must change
// together.
constexpr ModuleDoc classifierDoc{"classifier", "Classification of file types", functions};

} // namespace zorv::backend

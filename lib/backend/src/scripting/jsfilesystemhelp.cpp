// The reference of zorv.io.fs for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by the three cleaning functions. Each illegal character gives way to the whole
// replacement, so "a:b" with "_" becomes "a_b", and an empty replacement takes the character out.
constexpr ParameterDoc replacement{"replacement", type::string, "Replacement for illegal characters"};
// For canonicalFilePath and canonicalPath, which resolve links on the disk and so answer with the
// empty string when the path does not exist.
constexpr ParameterDoc pathToCanonize{"path", type::string, "The path to canonize"};
// For baseName and completeBaseName, which work on the text of the path alone: the file need not
// exist. The first stops at the first dot of the file name, the second at the last.
constexpr ParameterDoc inputFilePath{"path", type::string, "The input file path"};

// The complete details text of readFile and symlink. Longer details in the table repeat the
// sentence, because adjacent string literals join with each other but not with a string_view; a
// change of the wording here has to be made there too.
constexpr std::string_view separator = "Note: Path separator is `/`\n";
constexpr std::string_view deprecatedClean = "Deprecated.  Consider using the ts_lib counterpart in util.ts.\n";
// Fits the two folder cleaners, whose argument is called path; cleanFileName calls its argument
// name and so carries a text of its own.
constexpr std::string_view cleanedPath = "`path` where all illegal characters have been replaced by `replacement`";
// Both canonical functions show this line; whether the file name is part of the answer is told in
// their details alone.
constexpr std::string_view canonicalVersion = "Canonical version of `path`";

// Designated initialisers have to follow the member order of FunctionDoc, and a member left out
// takes its default, as the parameters of createTmpDir do. Nothing ties the names to the methods
// of JsFileSystem at compile time, so a renamed or new method needs its entry changed by hand.
// readFile alone has a noResultDescription: its method answers a failure with an empty QVariant,
// where mkpath gives false and canonicalPath an empty string.
constexpr FunctionDoc functions[] = {
    {.name = "exists",
     .parameters = {{"path", type::string, "Path of directory"}},
     .resultDescription = "True if `path` already exists",
     .description = "Check, if `path` already exists"},
    {.name = "mkpath",
     .parameters = {{"path", type::string, "Path to create"}},
     .resultDescription = "True if successful",
     .description = "Create missing sub-directories in path",
     .details = "Note: Path separator is `/`\n\n"
                "Result: `true` when the directory exists afterwards, made now or before; `false` when it could not "
                "be made (the log gives the cause).\n"},
    {.name = "cleanFileName",
     .parameters = {{"name", type::string, "Name that should be cleaned"}, replacement},
     .resultDescription = "`name` where all illegal characters have been replaced by `replacement`",
     .description = "Replace illegal characters from `name` by `replacement`",
     .details = deprecatedClean},
    {.name = "cleanRelativeDirPath",
     .parameters = {{"path", type::string, "Path that should be cleaned"}, replacement},
     .resultDescription = cleanedPath,
     .description = "Remove illegal characters from path",
     .details = deprecatedClean},
    {.name = "cleanAbsoluteDirPath",
     .parameters = {{"path", type::string, "Path that sould be cleaned"}, replacement},
     .resultDescription = cleanedPath,
     .description = "Remove illegal characters from path",
     .details = deprecatedClean},
    {.name = "readFile",
     .parameters = {{"path", type::string, "Path to file that should be read"}},
     .resultDescription = "Content of read file",
     .noResultDescription = "In case of an error",
     .description = "Read file from file system",
     .details = separator},
    {.name = "writeFile",
     .parameters = {{"path", type::string, "Path of file to write"}, {"content", type::arrayBuffer, "File content"}},
     .resultDescription = "True if successful",
     .description = "Write file to file system",
     .details = "Note: Directory the file should be written to must exist.\n\nNote: Path separator is `/`\n\n"
                "Result: `true` when the whole file was written; `false` when it was not (an old file stays as it "
                "was; the log gives the cause).\n"},
    {.name = "symlink",
     .parameters = {{"targetPath", type::string, ""}, {"linkPath", type::string, ""}},
     .description = "Create symboblic link",
     .details = separator},
    {.name = "rm",
     .parameters = {{"path", type::string, "The path to remove"}},
     .resultDescription = "True if `path` does not exists (any more)",
     .description = "Remove path",
     .details = "Description:\nNote: If path is a directory it will be removed recursively.\n\n"
                "Note: Path separator is `/`\n\n"
                "Note: A symbolic link is removed as a link, also inside a directory; what it points to stays.\n\n"
                "Note: The file-system root, the home directory and the directories that hold it are never removed: "
                "the result is `false` and the log says why.\n"},
    {.name = "canonicalFilePath",
     .parameters = {pathToCanonize},
     .resultDescription = canonicalVersion,
     .description = "Canonize a file path",
     .details = "Note: The resulting path does include the path's file name.\n"
                "Note: If the file `path` does not exist, the resulting path is empty.\n"},
    {.name = "canonicalPath",
     .parameters = {pathToCanonize},
     .resultDescription = canonicalVersion,
     .description = "Canonize a file path",
     .details = "Note: The resulting path does not include the path's file name.\n"
                "Note: If the file `path` does not exist, the resulting path is empty.\n"},
    {.name = "baseName",
     .parameters = {inputFilePath},
     .resultDescription = "The base name",
     .description = "Extract base name from file path",
     .details = "Example: path = \"/tmp/file.step.xz\"; baseName = \"file\"\n"},
    {.name = "completeBaseName",
     .parameters = {inputFilePath},
     .resultDescription = "The complete base name",
     .description = "Extract complete base name from file path",
     .details = "Example: path = \"/tmp/file.step.xz\"; completeBaseName = \"file.step\"\n"},
    {.name = "createTmpDir",
     .resultDescription = "Path to temporary directory",
     .description = "Create temporary directory"},
};

} // namespace

// The name is the same text as JsFileSystem::scriptName; the two have to change together for the
// help to match the object.
constexpr ModuleDoc ioFsDoc{"io.fs", "Filesystem based input and output", functions};

} // namespace zorv::backend

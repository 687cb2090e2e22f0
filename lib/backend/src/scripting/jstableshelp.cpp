// The reference of zorv.tables for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by setInternalTable and setExternalTable, so a change of the wording here shows in the
// help of both functions.
constexpr ParameterDoc anyTable{"anyTable", type::anyTable, "Table to set"};
// The constant is not named like the parameter it documents: the help shows "type", while the
// plain name type is already the namespace alias above. The two remove functions, isInternalTable,
// isExternalTable and isStale use it.
constexpr ParameterDoc tableTypeOf{"type", type::tableType, "Table type"};
// Differs from tableTypeOf in the shown parameter name, "tableType", and serves name, toJson and
// parseJson. Inside this namespace the unqualified tableType means this parameter entry, whereas
// type::tableType is the script type it refers to; mixing them up passes a whole parameter where a
// type is expected, or the reverse.
constexpr ParameterDoc tableType{"tableType", type::tableType, "The table type"};

// Designated initializers must follow the order in which FunctionDoc declares its members, so a
// new entry has to keep the sequence name, parameters, resultDescription, noResultDescription,
// description, details. Fields may be left out, as findErrors does with everything but its name
// and description; those take their defaults. Neighbouring string literals join into one text
// without any separator, which is why each piece of a details text carries its own trailing space
// or line breaks. The array is constexpr, so an entry that is no constant expression fails to
// compile.
constexpr FunctionDoc functions[] = {
    {.name = "get",
     .parameters = {{"identifier", type::tableType, "Identifier of the table that should be returned"}},
     .resultDescription = "Requested table",
     .description = "Get table with given identifier"},
    {.name = "getDefault",
     .parameters = {{"identifier", type::tableType, "Identifier of the table the default should be returned"}},
     .resultDescription = "Requested table",
     .description = "Get default for table with given identifier",
     .details = "If there is no default table an empty table will be returned.\n"},
    {.name = "setInternalTable",
     .parameters = {anyTable},
     .description = "Set internal table",
     .details = "The table submitted must conform to the associated UserTable's interface.\n\n"
                "Tables set via this function are editable via the Gui's table widget.\n\n"
                "Tables set via this function are persistent and available among all clients using the same Zorv "
                "account.\n\n"
                "The maximum table size for an internal table is limited\n\n"
                "External tables remain unchanged when calling this function.\n"},
    {.name = "setExternalTable",
     .parameters = {anyTable},
     .description = "Override table for given identifier",
     .details = "The table submitted must conform to the associated UserTable's interface.\n\n"
                "Tables set via this function are not editable via the Gui's table widget.\n\n"
                "Tables set via this function take precedence over internal (built-in) tables.\n\n"
                "Tables set via this function are *not* persistent.\n\n"
                "Internal tables remain unchanged when calling this function.\n"},
    {.name = "removeInternalTable",
     .parameters = {tableTypeOf},
     .description = "Remove internal table",
     .details = "If there is no internal table for type it is ignored.\n"},
    {.name = "removeExternalTable",
     .parameters = {tableTypeOf},
     .description = "Remove external table(s)",
     .details = "If there is no external table for a type it is ignored.\n"},
    {.name = "isInternalTable",
     .parameters = {tableTypeOf},
     .description = "Returns true if table is set as internal table"},
    {.name = "isExternalTable",
     .parameters = {tableTypeOf},
     .description = "Returns true if table is set as external table"},
    {.name = "serialize",
     .parameters = {{"tableTypes", type::readonlyList<type::tableType>, ""}},
     .description = "Create versioned serialization of internal tables",
     .details = "Resulting serialization is versioned to make it more robust with respect to API changes.\n"},
    {.name = "deserialize",
     .parameters = {{"data", type::arrayBuffer, "Serialized tables"}},
     .noResultDescription = "",
     .description = "Returns deserialized tables"},
    {.name = "findErrors", .description = "Find errors in current tables"},
    {.name = "commit",
     .description = "Write internal tables to database",
     .details = "Note:  If internal tables are unchanged, the database is *not* updated.\n\n"
                "Throws when the database does not store the tables; they then stay as they were stored.\n"
                "Throws \"Outcome unknown: ...\" when the database got them without answering: it may still "
                "store them, and a later commit that changes them waits until it shows them.\n"},
    {.name = "name", .parameters = {tableType}, .description = "Return translated table name for the submitted type"},
    {.name = "toJson",
     .parameters = {tableType},
     .description = "Create (versioned) JSON serialization",
     .details = "This function utilizes QVariantOutputArchive's archive versioning.\n"},
    {.name = "parseJson",
     .parameters = {tableType, {"json", type::string, "The JSON to parse"}},
     .noResultDescription = "",
     .description = "Load table from JSON string",
     .details = "If successful, then the result's type is guaranteed to be consistent with the input type.\n"
                "This function utilizes QVariantInputArchive's archive versioning.\n"},
    {.name = "permissions", .description = "Return the database permissions of the account that is active"},
    {.name = "isStale",
     .parameters = {tableTypeOf},
     .resultDescription = "True if the stored table could not be read",
     .description = "Whether the table stands in for a stored entry that could not be read",
     .details = "Such a table is the last good copy from the table cache, or an empty table where there was none. "
                "A change of it is not stored.\n"},
};

} // namespace

// Ties the module name "tables" to the function list, the same name that JsTables carries as
// scriptName; the two are separate literals and must be changed together. The list has static
// storage, so it stays valid for as long as this object does. A namespace-scope constexpr variable
// has internal linkage unless an earlier declaration makes it extern, so code in another source
// file can reach tablesDoc only if such a declaration is visible here.
constexpr ModuleDoc tablesDoc{"tables", "Read operation on the user tables", functions};

} // namespace zorv::backend

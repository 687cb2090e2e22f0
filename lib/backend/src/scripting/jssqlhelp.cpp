// The reference of zorv.io.sql for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

constexpr FunctionDoc functions[] = {
    {.name = "connect",
     .parameters = {{"properties", type::connectionProperties, "Object holding connection data"}},
     .resultDescription = "True if connection could be established; false otherwise.",
     .description = "Connect to a database using provided connection properties",
     .details = "Experimental feature\n"},
    {.name = "execQuery",
     .parameters = {{"connection", type::string, ""}, {"queryString", type::string, ""}},
     .description = "Execute a SQL query using given connection",
     .details = "Experimental feature\n\nPossible values for `connection` are defined when calling connect().\n\n"
                "Example for `queryString`: `SELECT name, salary FROM employees;`\n"},
    {.name = "listDrivers",
     .resultDescription = "List of drivers",
     .description = "Get list of drivers",
     .details = "Experimental feature\n"},
    {.name = "execBoundQuery",
     .parameters = {{"connection", type::string, "Name of the connection defined when calling connect()"},
                    {"queryString", type::string, "SQL text with one `?` per bound value"},
                    {"values", type::readonlyList<type::unknown>, "Values bound to the placeholders, in order"}},
     .resultDescription = "Rows of the result",
     .noResultDescription = "If the query failed",
     .description = "Execute a SQL query with bound values using given connection",
     .details = "Experimental feature\n\nEach `?` in `queryString` is bound to the value at the same position in "
                "`values`; the values never become part of the SQL text.\n"},
};

} // namespace

constexpr ModuleDoc ioSqlDoc{"io.sql", "SQL database access", functions};

} // namespace zorv::backend

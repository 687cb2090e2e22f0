#pragma once

// Values exchanged with the client of the table server.

#include "zorvbase/data/tabletype.hpp"

#include <QMap>
#include <QString>

#include <wobjectdefs.h>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace zorv {

// What the client reads besides the tables while it loads them; the command-line
// program asks for neither.
struct DatabaseConfig
{
    bool requestLogo = false;
    bool requestEulaVersion = false;
};

// The client asks which database to use: the names the account may use, in the order of
// the account, and the name of the database chosen so far (empty when none is).
struct LoginDataRequest
{
    std::vector<QString> databaseNames;
    QString selectedName{};
};

// The answer to a login-data request: the chosen database.
struct LoginDataReply
{
    QString databaseName;
};

// The server rejects the program's version. With tooNew the bound is the highest
// allowed version, otherwise the lowest required one.
struct ClientVersionError
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    bool tooNew = false;
};

// What the current account may do with the stored tables.
struct DatabasePermissions
{
    bool read = false;
    bool write = false;
};

// Where the table of one type came from: nowhere, a stored entry whose key carried the
// two numbers (or the cache, then 0 and the current row version), or a legacy source. A
// stale table is the last good copy from the cache (or an empty table where there is none)
// that stands in for a stored entry that could not be read: scripts can see that, and a
// commit never writes over the stored entry.
struct DbTableMissing
{
    friend bool operator==(const DbTableMissing &, const DbTableMissing &) = default;
};
struct DbTableVersioned
{
    std::int32_t majorVersion = 0;
    std::int32_t rowVersion = 0;
    bool stale = false;
    friend bool operator==(const DbTableVersioned &, const DbTableVersioned &) = default;
};
struct DbTableLegacy
{
    friend bool operator==(const DbTableLegacy &, const DbTableLegacy &) = default;
};
using DbTableState = std::variant<DbTableMissing, DbTableVersioned, DbTableLegacy>;

// One state per table type, indexed by the type value.
using DbStateMap = std::array<DbTableState, rowapi::typeCount>;

} // namespace zorv

W_REGISTER_ARGTYPE(zorv::DatabaseConfig)
W_REGISTER_ARGTYPE(zorv::LoginDataRequest)
W_REGISTER_ARGTYPE(zorv::LoginDataReply)
W_REGISTER_ARGTYPE(zorv::ClientVersionError)
W_REGISTER_ARGTYPE(zorv::DatabasePermissions)
W_REGISTER_ARGTYPE(zorv::DbStateMap)

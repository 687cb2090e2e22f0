#pragma once

// Values exchanged with the client of the table server.

#include <QMap>
#include <QString>

#include <wobjectdefs.h>

#include <cstdint>
#include <vector>

namespace zorv {

// Connection configuration handed to the table-server client; the command-line
// program always passes the default.
struct DatabaseConfig
{
    std::uint8_t flags = 0;
    std::uint8_t mode = 0;
};

// The server asks which database to use and lists the names the account may use.
struct LoginDataRequest
{
    std::vector<QString> databaseNames;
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

// The state of each stored table, by table name.
struct DbStateMap
{
    QMap<QString, std::int32_t> states;
};

} // namespace zorv

W_REGISTER_ARGTYPE(zorv::DatabaseConfig)
W_REGISTER_ARGTYPE(zorv::LoginDataRequest)
W_REGISTER_ARGTYPE(zorv::LoginDataReply)
W_REGISTER_ARGTYPE(zorv::ClientVersionError)
W_REGISTER_ARGTYPE(zorv::DatabasePermissions)
W_REGISTER_ARGTYPE(zorv::DbStateMap)

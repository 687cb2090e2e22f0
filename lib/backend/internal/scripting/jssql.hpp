#pragma once

#include "scripting/jsbase.hpp"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QSqlError;
class QSqlRecord;

namespace zorv::backend {

// The database systems that scripts can reach; only SQL Server, over ODBC.
enum class DatabaseType : std::int32_t { mssql };

constexpr std::array<std::string_view, 1> vnenumNames(DatabaseType)
{
    return {"mssql"};
}

// The Qt SQL driver and the ODBC driver of each database type.
inline constexpr std::array<std::string_view, 1> sqlDriverTypes = {"QODBC3"};
inline constexpr std::array<std::string_view, 1> odbcDriverNames = {"{FreeTDS}"};

// The argument of connect; every field is required. The password enters only the
// connection string handed to the SQL module, never a log line.
struct ConnectionProperties
{
    DatabaseType databaseType = DatabaseType::mssql;
    QString name;
    QString hostName;
    std::int32_t port = 0;
    QString databaseName;
    QString userName;
    QString password;
};

// The ODBC connection string "DRIVER=...;SERVER=...;DATABASE=...;PORT=...;UID=...;PWD=...".
// A value holding ";", "{", "}" or white space at either end is written in braces with
// every "}" doubled; nothing when a value holds a NUL character (no driver can take it).
[[nodiscard]] std::optional<QString> odbcConnectionString(const ConnectionProperties &properties);
// One value of a connection string, braced where needed (see above).
[[nodiscard]] QString odbcConnectionValue(const QString &value);

// The keys of a row's columns: the field name, or the column index in decimal for a
// column without a name.
[[nodiscard]] QStringList columnKeys(const QSqlRecord &record);
// One row as a map from column key to value; a later column of the same key wins.
[[nodiscard]] QVariantMap rowMap(const QSqlRecord &record);

// The script object zorv.io.sql: named connections to SQL databases over ODBC, and
// queries on them. The connections live in the SQL module's registry, in the script
// thread, from their connect until a later connect of the same name replaces them.
class JsSql : public JsBase<JsSql>
{
    W_OBJECT(JsSql)

public:
    static constexpr std::string_view scriptName = "io.sql";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // (ConnectionProperties): whether the connection opened.
    QVariant connect(QVariant properties);
    W_INVOKABLE(connect)
    // (connection name, SQL text): the rows as objects; undefined when the name is not
    // connected or the query failed, an empty array for success without rows.
    QVariant execQuery(QVariant connectionName, QVariant sql);
    W_INVOKABLE(execQuery)
    // The names of the SQL drivers that the SQL module offers.
    QVariant listDrivers();
    W_INVOKABLE(listDrivers)
    // (connection name, SQL text with "?" placeholders, array of values): as execQuery,
    // with the values bound to the placeholders in their order, never pasted into the text.
    QVariant execBoundQuery(QVariant connectionName, QVariant sql, QVariant values);
    W_INVOKABLE(execBoundQuery)

    [[nodiscard]] bool connectImpl(const ConnectionProperties &properties);
    // The rows of a query; nothing for an unknown name or a failed query, both logged
    // under the function's name.
    [[nodiscard]] std::optional<std::vector<QVariantMap>> execQueryImpl(std::string_view function,
                                                                        const QString &connectionName,
                                                                        const QString &sql,
                                                                        const QVariantList &boundValues = {});
};

// Logs "io.sql.<function>(): <text>" when the error has a text other than white space.
void reportErrorOnDemand(std::string_view function, const QSqlError &error);

} // namespace zorv::backend

#include "scripting/jssql.hpp"

#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "vnstd/vnlog.hpp"

#include <cereal/cereal.hpp>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsSql)

namespace zorv::backend {

// Read by name, all fields required; no class version.
template <typename Archive>
void load(Archive &ar, ConnectionProperties &p)
{
    ar(cereal::make_nvp("databaseType", p.databaseType), cereal::make_nvp("name", p.name),
       cereal::make_nvp("hostName", p.hostName), cereal::make_nvp("port", p.port),
       cereal::make_nvp("databaseName", p.databaseName), cereal::make_nvp("userName", p.userName),
       cereal::make_nvp("password", p.password));
}

namespace {

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

bool needsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}'))
           || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
}

// The values of a bound query: an array.
QVariantList boundValuesArgument(const QVariant &argument)
{
    const QVariant value = plainScriptValue(argument, typeid(QVariantList));
    if (value.userType() != QMetaType::QVariantList && value.userType() != QMetaType::QStringList) {
        throw detail::ConversionException(typeid(QVariantList), describedScriptValue(value));
    }
    return value.toList();
}

QVariant rowsResult(const std::optional<std::vector<QVariantMap>> &rows)
{
    if (!rows) {
        return {};
    }
    QVariantList list;
    list.reserve(static_cast<int>(rows->size()));
    for (const QVariantMap &row : *rows) {
        list.append(row);
    }
    return list;
}

} // namespace

QString odbcConnectionValue(const QString &value)
{
    if (!needsBraces(value)) {
        return value;
    }
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

std::optional<QString> odbcConnectionString(const ConnectionProperties &p)
{
    const auto type = static_cast<std::size_t>(p.databaseType);
    const std::array<std::pair<const char *, QString>, 6> pairs = {{
        {"DRIVER", latin1(odbcDriverNames[type])},
        {"SERVER", odbcConnectionValue(p.hostName)},
        {"DATABASE", odbcConnectionValue(p.databaseName)},
        {"PORT", QString::number(p.port)},
        {"UID", odbcConnectionValue(p.userName)},
        {"PWD", odbcConnectionValue(p.password)},
    }};
    QString result;
    for (const auto &[key, value] : pairs) {
        if (value.contains(QChar(u'\0'))) {
            return std::nullopt;
        }
        if (!result.isEmpty()) {
            result += QLatin1Char(';');
        }
        result += QLatin1String(key) + QLatin1Char('=') + value;
    }
    return result;
}

QStringList columnKeys(const QSqlRecord &record)
{
    QStringList keys;
    keys.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        keys.append(name.isEmpty() ? QString::number(i) : name);
    }
    return keys;
}

namespace {

template <typename ValueAt>
QVariantMap makeRow(const QStringList &keys, ValueAt valueAt)
{
    QVariantMap row;
    for (int i = 0; i < keys.size(); ++i) {
        row.insert(keys[i], valueAt(i));
    }
    return row;
}

} // namespace

QVariantMap rowMap(const QSqlRecord &record)
{
    return makeRow(columnKeys(record), [&](int i) { return record.value(i); });
}

void reportErrorOnDemand(std::string_view function, const QSqlError &error)
{
    const QString text = error.text();
    if (text.trimmed().isEmpty()) {
        return;
    }
    SPDLOG_ERROR("{}.{}(): {}", JsSql::scriptName, function, text.toStdString());
}

bool JsSql::connectImpl(const ConnectionProperties &properties)
{
    const auto connectionString = odbcConnectionString(properties);
    if (!connectionString) {
        // Neither the value nor the string is logged: either may hold the password.
        SPDLOG_ERROR("{}.connect(): A connection value holds a NUL character; connection \"{}\" not made", scriptName,
                     vnlog::escaped(properties.name.toStdString()));
        return false;
    }
    const auto type = static_cast<std::size_t>(properties.databaseType);
    QSqlDatabase database = QSqlDatabase::addDatabase(latin1(sqlDriverTypes[type]), properties.name);
    database.setDatabaseName(*connectionString);
    const bool open = database.open();
    reportErrorOnDemand("connect", database.lastError());
    return open;
}

std::optional<std::vector<QVariantMap>> JsSql::execQueryImpl(std::string_view function, const QString &connectionName,
                                                             const QString &sql, const QVariantList &boundValues)
{
    if (!QSqlDatabase::contains(connectionName)) {
        SPDLOG_ERROR("{}.{}(): Connection not available: {}", scriptName, function,
                     vnlog::escaped(connectionName.toStdString()));
        return std::nullopt;
    }
    QSqlDatabase database = QSqlDatabase::database(connectionName, true);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    bool executed = false;
    if (boundValues.isEmpty()) {
        // The text goes to the driver as it stands.
        executed = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant &value : boundValues) {
            query.addBindValue(value);
        }
        executed = query.exec();
    }
    if (!executed) {
        // A failure is no empty result: the script gets undefined, the log the driver's text.
        reportErrorOnDemand(function, query.lastError().isValid() ? query.lastError() : database.lastError());
        return std::nullopt;
    }
    std::vector<QVariantMap> rows;
    if (query.size() > 0) {
        rows.reserve(static_cast<std::size_t>(query.size()));
    }
    const QStringList keys = columnKeys(query.record());
    while (query.next()) {
        rows.push_back(makeRow(keys, [&](int i) { return query.value(i); }));
    }
    // A row that the driver could not deliver ends the rows; those before it are kept.
    reportErrorOnDemand(function, query.lastError());
    return rows;
}

QVariant JsSql::connect(QVariant properties)
{
    return scriptCall(*this, "connect", [&] {
        return QVariant(connectImpl(fromQVariant<ConnectionProperties>(**activeReferencer, properties)));
    });
}

QVariant JsSql::execQuery(QVariant connectionName, QVariant sql)
{
    return scriptCall(*this, "execQuery", [&] {
        const auto [name, text] = fromQVariants<QString, QString>(**activeReferencer, {connectionName, sql});
        return rowsResult(execQueryImpl("execQuery", name, text));
    });
}

QVariant JsSql::listDrivers()
{
    return scriptCall(*this, "listDrivers", [] { return QVariant(QSqlDatabase::drivers()); });
}

QVariant JsSql::execBoundQuery(QVariant connectionName, QVariant sql, QVariant values)
{
    return scriptCall(*this, "execBoundQuery", [&] {
        const QVariantList bound = boundValuesArgument(values);
        const auto [name, text] = fromQVariants<QString, QString>(**activeReferencer, {connectionName, sql});
        return rowsResult(execQueryImpl("execBoundQuery", name, text, bound));
    });
}

} // namespace zorv::backend

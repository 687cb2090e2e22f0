#include "jstables.hpp"

#include "jscall.hpp"
#include "scriptconversionimpl.hpp"

#include <data/tabletexts.hpp>
#include <data/tablevalue.hpp>

#include <QVariantMap>

#include <wobjectimpl.h>

#include <algorithm>
#include <typeinfo>

W_OBJECT_IMPL(zorv::backend::JsTables)

namespace zorv::backend {

// A table value {type, content} as an argument. Tables hold no handles, so the table
// archive reads it; whatever fails inside, the script learns only the type.
template <>
zorv::rowapi::AnyTable fromQVariant<zorv::rowapi::AnyTable>(ScriptReferencer &, const QVariant &argument)
{
    try {
        return zorv::rowapi::tableFromValue(argument);
    } catch (...) {
        throw detail::ConversionException(typeid(zorv::rowapi::AnyTable));
    }
}

namespace {

using zorv::rowapi::AnyTable;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;

template <typename Tables>
auto findType(Tables &tables, Type type)
{
    return std::find_if(tables.begin(), tables.end(),
                        [type](const AnyTable &table) { return zorv::rowapi::typeOf(table) == type; });
}

bool holdsType(const AnyTables &tables, Type type)
{
    return findType(tables, type) != tables.end();
}

AnyTable emptyTable(Type type)
{
    static const AnyTables empties = [] {
        AnyTables tables;
        tables.reserve(zorv::rowapi::typeCount);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (tables.push_back(zorv::rowapi::makeAnyTable<static_cast<Type>(I)>({})), ...);
        }(std::make_index_sequence<zorv::rowapi::typeCount>{});
        return tables;
    }();
    return empties[static_cast<std::size_t>(type)];
}

QString typeName(Type type)
{
    const std::string_view name = vnenum::toString(type);
    return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
}

// A script function of one argument: the body gets the converted argument.
template <typename Argument, typename Body>
QVariant callWith(JsTables &object, std::string_view function, const QVariant &argument, Body &&body)
{
    return scriptCall(object, function,
                      [&] { return body(fromQVariant<Argument>(**object.activeReferencer, argument)); });
}

// The five functions that the table checks and the stored forms bring.
[[noreturn]] void notAvailableYet()
{
    throw VNexception("not available yet");
}

} // namespace

AnyTables insertOrReplaceTable(AnyTables tables, AnyTable table)
{
    const auto found = findType(tables, zorv::rowapi::typeOf(table));
    if (found != tables.end())
        *found = std::move(table);
    else
        tables.push_back(std::move(table));
    return tables;
}

AnyTables removeTable(AnyTables tables, Type type)
{
    const auto found = findType(tables, type);
    if (found != tables.end())
        tables.erase(found);
    return tables;
}

QString tableToJson(const JsTables &tables, Type type)
{
    return zorv::rowapi::tableToJsonText(tables.effectiveTable(type));
}

std::optional<AnyTable> anyTableFromJson(Type type, const QString &text)
{
    return zorv::rowapi::tableFromJsonText(type, text);
}

void JsTables::onDatabaseTablesChanged(AnyTables tables, zorv::DbStateMap states)
{
    databaseTables = tables;
    dbStateMap = std::move(states);
    Q_EMIT internalTablesChanged(std::move(tables));
}

void JsTables::onInternalTablesChanged(AnyTables tables)
{
    internalTables = std::move(tables);
}

void JsTables::onExternalTablesChanged(AnyTables tables)
{
    externalTables = std::move(tables);
}

void JsTables::onDatabasePermissionsChanged(zorv::DatabasePermissions permissions)
{
    databasePermissions = permissions;
}

AnyTable JsTables::effectiveTable(Type type) const
{
    if (const auto external = findType(externalTables, type); external != externalTables.end())
        return *external;
    if (const auto internal = findType(internalTables, type); internal != internalTables.end())
        return *internal;
    return emptyTable(type);
}

void JsTables::setInternalTableImpl(AnyTable table)
{
    const Type type = zorv::rowapi::typeOf(table);
    if (holdsType(externalTables, type)) {
        raiseScriptError(QStringLiteral("Cannot set internal table \"") + typeName(type) +
                         QStringLiteral("\" as it is already set as external table."));
        return;
    }
    Q_EMIT internalTablesChanged(insertOrReplaceTable(internalTables, std::move(table)));
}

void JsTables::setExternalTableImpl(AnyTable table)
{
    Q_EMIT externalTablesChanged(insertOrReplaceTable(externalTables, std::move(table)));
}

void JsTables::removeInternalTableImpl(Type type)
{
    Q_EMIT internalTablesChanged(removeTable(internalTables, type));
}

void JsTables::removeExternalTableImpl(Type type)
{
    Q_EMIT externalTablesChanged(removeTable(externalTables, type));
}

bool JsTables::isInternalTableImpl(Type type) const
{
    return holdsType(internalTables, type);
}

bool JsTables::isExternalTableImpl(Type type) const
{
    return holdsType(externalTables, type);
}

QString JsTables::nameImpl(Type type) const
{
    return zorv::rowapi::tableId(type);
}

QVariant JsTables::get(QVariant type)
{
    return callWith<Type>(*this, "get", type,
                          [this](Type tableType) { return zorv::rowapi::tableToValue(effectiveTable(tableType)); });
}

QVariant JsTables::getDefault(QVariant)
{
    return scriptCall(*this, "getDefault", []() -> QVariant { notAvailableYet(); });
}

QVariant JsTables::setInternalTable(QVariant anyTable)
{
    return callWith<AnyTable>(*this, "setInternalTable", anyTable, [this](AnyTable table) {
        setInternalTableImpl(std::move(table));
        return QVariant();
    });
}

QVariant JsTables::setExternalTable(QVariant anyTable)
{
    return callWith<AnyTable>(*this, "setExternalTable", anyTable, [this](AnyTable table) {
        setExternalTableImpl(std::move(table));
        return QVariant();
    });
}

QVariant JsTables::removeInternalTable(QVariant type)
{
    return callWith<Type>(*this, "removeInternalTable", type, [this](Type tableType) {
        removeInternalTableImpl(tableType);
        return QVariant();
    });
}

QVariant JsTables::removeExternalTable(QVariant type)
{
    return callWith<Type>(*this, "removeExternalTable", type, [this](Type tableType) {
        removeExternalTableImpl(tableType);
        return QVariant();
    });
}

QVariant JsTables::isInternalTable(QVariant type)
{
    return callWith<Type>(*this, "isInternalTable", type,
                          [this](Type tableType) { return QVariant(isInternalTableImpl(tableType)); });
}

QVariant JsTables::isExternalTable(QVariant type)
{
    return callWith<Type>(*this, "isExternalTable", type,
                          [this](Type tableType) { return QVariant(isExternalTableImpl(tableType)); });
}

QVariant JsTables::serialize(QVariant)
{
    return scriptCall(*this, "serialize", []() -> QVariant { notAvailableYet(); });
}

QVariant JsTables::deserialize(QVariant)
{
    return scriptCall(*this, "deserialize", []() -> QVariant { notAvailableYet(); });
}

QVariant JsTables::findErrors()
{
    return scriptCall(*this, "findErrors", []() -> QVariant { notAvailableYet(); });
}

QVariant JsTables::commit()
{
    return scriptCall(*this, "commit", []() -> QVariant { notAvailableYet(); });
}

QVariant JsTables::name(QVariant type)
{
    return callWith<Type>(*this, "name", type,
                          [this](Type tableType) { return QVariant(nameImpl(tableType)); });
}

QVariant JsTables::toJson(QVariant type)
{
    return callWith<Type>(*this, "toJson", type, [this](Type tableType) {
        return QVariant(tableToJson(*this, tableType));
    });
}

QVariant JsTables::parseJson(QVariant type, QVariant text)
{
    return scriptCall(*this, "parseJson", [&] {
        // Arguments are converted from the last to the first.
        const QString json = fromQVariant<QString>(**activeReferencer, text);
        const Type tableType = fromQVariant<Type>(**activeReferencer, type);
        const std::optional<AnyTable> table = anyTableFromJson(tableType, json);
        return table ? zorv::rowapi::tableToValue(*table) : QVariant();
    });
}

QVariant JsTables::permissions()
{
    return scriptCall(*this, "permissions", [&] {
        return QVariant(QVariantMap{{QStringLiteral("read"), databasePermissions.read},
                                    {QStringLiteral("write"), databasePermissions.write}});
    });
}

} // namespace zorv::backend

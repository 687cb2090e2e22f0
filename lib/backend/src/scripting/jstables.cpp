#include "scripting/jstables.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/data/tableblob.hpp"
#include "zorvbase/data/tablecheck.hpp"
#include "zorvbase/data/tabletexts.hpp"
#include "zorvbase/data/tablevalue.hpp"

#include <QEventLoop>
#include <QJSEngine>
#include <QJSValue>
#include <QVariantMap>

#include <cereal/archives/portable_binary.hpp>

#include <wobjectimpl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>

W_OBJECT_IMPL(zorv::backend::JsTables)

namespace zorv::backend {

namespace {
// The record of serialize's byte form: the tables, behind the record's class version.
// The tables are written and read by the archive functions of AnyTables (table counts
// and row counts checked against the bytes left before anything is reserved).
struct SerializationContent
{
    zorv::rowapi::AnyTables tables;

    void save(cereal::PortableBinaryOutputArchive &ar, std::uint32_t /*version*/) const
    {
        zorv::rowapi::save(ar, tables);
    }
    // Every class version reads alike: the record has had one layout only.
    void load(cereal::PortableBinaryInputArchive &ar, std::uint32_t /*version*/) { zorv::rowapi::load(ar, tables); }
};
} // namespace

} // namespace zorv::backend

CEREAL_CLASS_VERSION(zorv::backend::SerializationContent, 0)

namespace zorv::backend {

// A table value {type, content} as an argument. Tables hold no handles, so the table
// archive reads it; whatever fails inside, the script learns only the type.
template <>
zorv::rowapi::AnyTable fromQVariant<zorv::rowapi::AnyTable>(ScriptReferencer &, const QVariant &argument)
{
    try {
        return zorv::rowapi::tableFromValue(plainScriptValue(argument));
    } catch (const detail::ValueBoundException &) {
        throw;
    } catch (...) {
        throw detail::ConversionException(typeid(zorv::rowapi::AnyTable), describedScriptValue(argument));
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

using FieldList = zorv::rowapi::RowFieldList;

// A field as the value that scripts see: a process type by its script name. The texts of a
// table repeat (a material or die group identifier in thousands of rows): each distinct
// text becomes one string of the engine that all its rows share: a text value made
// outside the engine is copied into it at every use, and making those strings was most of
// the cost of a row.
struct FieldScriptValue
{
    QJSEngine &engine;
    QHash<QString, QJSValue> &texts;

    QJSValue operator()(const QString *value) const
    {
        auto found = texts.find(*value);
        if (found == texts.end())
            found = texts.insert(*value, engine.toScriptValue(*value));
        return *found;
    }
    QJSValue operator()(const double *value) const { return QJSValue(*value); }
    QJSValue operator()(const std::int32_t *value) const { return QJSValue(static_cast<int>(*value)); }
    QJSValue operator()(const bool *value) const { return QJSValue(*value); }
    QJSValue operator()(const zorv::ProcessType *value) const
    {
        const std::string_view name = vnenum::toString(*value);
        return QJSValue(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    }
};

// The rows of a table as a script array, made in the engine directly. The value is the one
// that the table's tree of variants gives (tableToValue): an object per row whose fields
// stand in key order, as a map lists them. Building the tree first and converting it cost
// many times more than the rows themselves for the large tables.
template <Type T>
QJSValue rowsScriptValue(QJSEngine &engine, const zorv::rowapi::Table<T> &table)
{
    QJSValue rows = engine.newArray(static_cast<quint32>(table.size()));
    if (table.empty())
        return rows;
    // Every row of a type has the same fields.
    const FieldList first = FieldList::of<T>(table.front());
    std::array<std::size_t, FieldList::capacity> order{};
    std::iota(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first.count), std::size_t{0});
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first.count),
              [&first](std::size_t a, std::size_t b) { return std::strcmp(first.names[a], first.names[b]) < 0; });
    // An object literal of a script function makes each row: the engine then shares one
    // layout among all rows instead of growing every object key by key.
    QString source = QStringLiteral("(function(");
    QString body;
    for (std::size_t k = 0; k < first.count; ++k) {
        const QString argument = QStringLiteral("a") + QString::number(k);
        source += (k ? QStringLiteral(",") : QString()) + argument;
        body += (k ? QStringLiteral(",") : QString()) + QLatin1Char('"') + QString::fromLatin1(first.names[order[k]]) +
                QStringLiteral("\":") + argument;
    }
    QJSValue makeRow = engine.evaluate(source + QStringLiteral("){return {") + body + QStringLiteral("};})"));
    // The list's items are made once and assigned per row: a list of values allocates each.
    QJSValueList arguments;
    for (std::size_t k = 0; k < first.count; ++k)
        arguments.append(QJSValue());
    QHash<QString, QJSValue> texts;
    const FieldScriptValue fieldValue{engine, texts};
    for (std::size_t r = 0; r < table.size(); ++r) {
        const FieldList fields = FieldList::of<T>(table[r]);
        for (std::size_t k = 0; k < first.count; ++k)
            arguments[static_cast<int>(k)] = std::visit(fieldValue, fields.fields[order[k]]);
        rows.setProperty(static_cast<quint32>(r), makeRow.call(arguments));
    }
    return rows;
}

template <std::size_t... I>
constexpr auto rowsScriptValueMakers(std::index_sequence<I...>)
{
    using Maker = QJSValue (*)(QJSEngine &, const AnyTable &);
    return std::array<Maker, zorv::rowapi::typeCount>{[](QJSEngine &engine, const AnyTable &table) {
        return rowsScriptValue<static_cast<Type>(I)>(engine, std::get<I>(table));
    }...};
}

bool sameNumber(double lhs, double rhs)
{
    return lhs == rhs || (std::isnan(lhs) && std::isnan(rhs));
}

template <Type T>
bool sameRow(const zorv::rowapi::Row<T> &lhs, const zorv::rowapi::Row<T> &rhs)
{
    const FieldList left = FieldList::of<T>(lhs);
    const FieldList right = FieldList::of<T>(rhs);
    for (std::size_t i = 0; i < left.count; ++i) {
        const bool same = std::visit(
            [](const auto *a, const auto *b) {
                if constexpr (!std::is_same_v<decltype(a), decltype(b)>)
                    return false;
                else if constexpr (std::is_same_v<decltype(a), const double *>)
                    return sameNumber(*a, *b);
                else
                    return *a == *b;
            },
            left.fields[i], right.fields[i]);
        if (!same)
            return false;
    }
    return true;
}

template <std::size_t... I>
constexpr auto tableComparers(std::index_sequence<I...>)
{
    using Comparer = bool (*)(const AnyTable &, const AnyTable &);
    return std::array<Comparer, zorv::rowapi::typeCount>{[](const AnyTable &lhs, const AnyTable &rhs) {
        const auto &left = std::get<I>(lhs);
        const auto &right = std::get<I>(rhs);
        if (left.size() != right.size())
            return false;
        for (std::size_t row = 0; row < left.size(); ++row) {
            if (!sameRow<static_cast<Type>(I)>(left[row], right[row]))
                return false;
        }
        return true;
    }...};
}

// The stored table is current and holds this content: a commit need not send it.
bool storedAsIs(const AnyTable &table, const zorv::DbStateMap &states, const AnyTables &stored)
{
    const Type type = zorv::rowapi::typeOf(table);
    // A stale table counts as stored too: only a change of it is sent (and refused).
    const auto *entry = std::get_if<zorv::DbTableVersioned>(&states[static_cast<std::size_t>(type)]);
    if (entry == nullptr || static_cast<std::uint32_t>(entry->rowVersion) < zorv::rowapi::rowVersion(type))
        return false;
    return std::any_of(stored.begin(), stored.end(),
                       [&table](const AnyTable &candidate) { return sameTableContent(candidate, table); });
}

QVariant typeValue(std::int32_t type)
{
    return typeName(static_cast<Type>(type));
}

QVariant indexValue(std::int32_t index)
{
    return QVariant(static_cast<std::uint32_t>(index));
}

// The members of each kind of record, named as its fields.
struct ErrorContent
{
    QVariantMap operator()(const zorv::rowapi::ReferringEntryMissingTableError &e) const
    {
        return {{QStringLiteral("affectedRowType"), typeValue(e.affectedRowType)},
                {QStringLiteral("affectedColumnIndex"), indexValue(e.affectedColumnIndex)},
                {QStringLiteral("relatedRowType"), typeValue(e.relatedRowType)},
                {QStringLiteral("relatedRowIndex"), indexValue(e.relatedRowIndex)},
                {QStringLiteral("relatedColumnIndex"), indexValue(e.relatedColumnIndex)}};
    }
    QVariantMap operator()(const zorv::rowapi::ReferredEntryMissingTableError &e) const
    {
        return {{QStringLiteral("affectedRowType"), typeValue(e.affectedRowType)},
                {QStringLiteral("affectedRowIndex"), indexValue(e.affectedRowIndex)},
                {QStringLiteral("affectedColumnIndex"), indexValue(e.affectedColumnIndex)},
                {QStringLiteral("relatedRowType"), typeValue(e.relatedRowType)},
                {QStringLiteral("relatedColumnIndex"), indexValue(e.relatedColumnIndex)},
                {QStringLiteral("referredId"), e.referredId}};
    }
    QVariantMap operator()(const zorv::rowapi::InvalidValueTableError &e) const
    {
        return {{QStringLiteral("affectedRowType"), typeValue(e.affectedRowType)},
                {QStringLiteral("affectedRowIndex"), indexValue(e.affectedRowIndex)},
                {QStringLiteral("affectedColumnIndex"), indexValue(e.affectedColumnIndex)}};
    }
    QVariantMap operator()(const zorv::rowapi::UniqueMemberCollisionTableError &e) const
    {
        return {{QStringLiteral("affectedRowType"), typeValue(e.affectedRowType)},
                {QStringLiteral("affectedRowIndex"), indexValue(e.affectedRowIndex)},
                {QStringLiteral("affectedColumnIndex"), indexValue(e.affectedColumnIndex)},
                {QStringLiteral("relatedRowIndex"), indexValue(e.relatedRowIndex)}};
    }
};

} // namespace

bool exceedsSizeLimit(const AnyTable &table)
{
    try {
        return static_cast<std::size_t>(zorv::rowapi::tableToTableBlob(table).size()) > tableSizeLimit;
    } catch (const cereal::Exception &) {
        // Only a blob beyond what a byte array holds is refused.
        return true;
    }
}

QJSValue tableScriptValue(QJSEngine &engine, const AnyTable &table)
{
    static constexpr auto makers = rowsScriptValueMakers(std::make_index_sequence<zorv::rowapi::typeCount>{});
    // The keys in the order of the variant map's: "content", then "type".
    QJSValue value = engine.newObject();
    value.setProperty(QStringLiteral("content"), makers[table.index()](engine, table));
    value.setProperty(QStringLiteral("type"), typeName(zorv::rowapi::typeOf(table)));
    return value;
}

bool sameTableContent(const AnyTable &lhs, const AnyTable &rhs)
{
    static constexpr auto comparers = tableComparers(std::make_index_sequence<zorv::rowapi::typeCount>{});
    return lhs.index() == rhs.index() && comparers[lhs.index()](lhs, rhs);
}

QVariantList saveTableErrors(const zorv::rowapi::TableErrors &errors)
{
    QVariantList list;
    list.reserve(static_cast<int>(errors.size()));
    for (const zorv::rowapi::TableError &error : errors) {
        const std::string_view kind = vnenum::toString(zorv::rowapi::tableErrorType(error));
        list.append(QVariantMap{{QStringLiteral("type"), QString::fromUtf8(kind.data(), static_cast<int>(kind.size()))},
                                {QStringLiteral("content"), std::visit(ErrorContent{}, error)}});
    }
    return list;
}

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
    return zorv::rowapi::emptyTable(type);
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

AnyTable JsTables::getDefaultImpl(Type type) const
{
    return zorv::rowapi::defaultTable(type);
}

QByteArray JsTables::serializeImpl(const std::vector<Type> &types) const
{
    SerializationContent content;
    content.tables.reserve(types.size());
    for (const Type type : types)
        content.tables.push_back(effectiveTable(type));
    std::ostringstream stream(std::ios::out | std::ios::binary);
    {
        cereal::PortableBinaryOutputArchive ar(stream);
        ar(content);
    }
    const std::string bytes = std::move(stream).str();
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw VNexception("The serialized tables take " + std::to_string(bytes.size()) +
                          " bytes, more than a byte array holds");
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

std::optional<AnyTables> JsTables::deserializeImpl(const QByteArray &bytes)
{
    try {
        std::istringstream stream(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                  std::ios::in | std::ios::binary);
        zorv::BoundedPortableBinaryInputArchive ar(stream);
        SerializationContent content;
        ar(content);
        return std::move(content.tables);
    } catch (...) {
        // Short data, a bad type number, a count the bytes cannot hold, memory: the script
        // learns only that there are no tables.
        return std::nullopt;
    }
}

zorv::rowapi::TableErrors JsTables::findErrorsImpl() const
{
    AnyTables tables;
    tables.reserve(zorv::rowapi::typeCount);
    for (const Type type : zorv::rowapi::allTypes)
        tables.push_back(effectiveTable(type));
    return zorv::rowapi::findErrors(tables);
}

void JsTables::commitFinished(QString failure, bool mayBeStored)
{
    commitOutcome = std::move(failure);
    commitMayBeStored = mayBeStored;
    if (commitWait != nullptr)
        commitWait->quit();
}

void JsTables::commitImpl()
{
    AnyTables changed;
    changed.reserve(internalTables.size());
    for (const AnyTable &table : internalTables) {
        if (!storedAsIs(table, dbStateMap, databaseTables))
            changed.push_back(table);
    }
    // All or nothing: one table too large keeps every table from the storage.
    for (const AnyTable &table : changed) {
        if (exceedsSizeLimit(table)) {
            raiseScriptError(QStringLiteral("Table %1 exceeds size limit.  Tables are not synchronized with DB server.")
                                 .arg(typeName(zorv::rowapi::typeOf(table))));
            return;
        }
    }
    if (changed.empty())
        return;
    AnyTables before = databaseTables;
    std::vector<Type> sent;
    sent.reserve(changed.size());
    for (const AnyTable &table : changed) {
        sent.push_back(zorv::rowapi::typeOf(table));
        databaseTables = insertOrReplaceTable(std::move(databaseTables), table);
    }
    if (!awaitCommitOutcome) {
        Q_EMIT setDatabaseTables(std::move(changed));
        return;
    }
    // The storage answers in this thread through commitFinished, which ends the wait; the
    // loop serves the thread's other events meanwhile, as a request of io.net.http does.
    commitOutcome.reset();
    QEventLoop loop;
    commitWait = &loop;
    Q_EMIT setDatabaseTables(std::move(changed));
    if (!commitOutcome)
        loop.exec(QEventLoop::AllEvents);
    commitWait = nullptr;
    if (commitOutcome && !commitOutcome->isEmpty()) {
        // What is known to be stored is what was stored before: a later commit sends the
        // tables again. After an unknown outcome the store may hold these tables or the
        // earlier ones (or get these later): a later commit sends them whatever they hold.
        databaseTables = std::move(before);
        if (commitMayBeStored)
            for (const Type type : sent)
                databaseTables = removeTable(std::move(databaseTables), type);
        throw VNexception(commitOutcome->toStdString());
    }
}

QString JsTables::nameImpl(Type type) const
{
    return zorv::rowapi::tableId(type);
}

QVariant JsTables::get(QVariant type)
{
    return callWith<Type>(*this, "get", type,
                          [this](Type tableType) { return tableValue(effectiveTable(tableType)); });
}

QVariant JsTables::getDefault(QVariant type)
{
    return callWith<Type>(*this, "getDefault", type,
                          [this](Type tableType) { return tableValue(getDefaultImpl(tableType)); });
}

QVariant JsTables::tableValue(const AnyTable &table) const
{
    // A script value made in the engine that calls; without one (a native caller), the
    // same value as a tree of variants.
    if (QJSEngine *engine = qjsEngine(this))
        return QVariant::fromValue(tableScriptValue(*engine, table));
    return zorv::rowapi::tableToValue(table);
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

QVariant JsTables::serialize(QVariant tableTypes)
{
    return callWith<ApiReadonlyVector<Type>>(*this, "serialize", tableTypes,
                                             [this](const ApiReadonlyVector<Type> &types) {
                                                 return QVariant(serializeImpl(types.values()));
                                             });
}

QVariant JsTables::deserialize(QVariant data)
{
    return callWith<QByteArray>(*this, "deserialize", data, [](const QByteArray &bytes) {
        const std::optional<AnyTables> tables = deserializeImpl(bytes);
        if (!tables)
            return QVariant();
        QVariantList values;
        values.reserve(static_cast<int>(tables->size()));
        for (const AnyTable &table : *tables)
            values.append(zorv::rowapi::tableToValue(table));
        return QVariant(values);
    });
}

QVariant JsTables::findErrors()
{
    return scriptCall(*this, "findErrors", [this] { return QVariant(saveTableErrors(findErrorsImpl())); });
}

QVariant JsTables::commit()
{
    return scriptCall(*this, "commit", [this] {
        commitImpl();
        return QVariant();
    });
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
        // Made in the engine like the tables that get returns.
        return table ? tableValue(*table) : QVariant();
    });
}

bool JsTables::isStaleImpl(Type type) const
{
    const auto *entry = std::get_if<zorv::DbTableVersioned>(&dbStateMap[static_cast<std::size_t>(type)]);
    return entry != nullptr && entry->stale;
}

QVariant JsTables::isStale(QVariant type)
{
    return callWith<Type>(*this, "isStale", type, [this](Type tableType) { return QVariant(isStaleImpl(tableType)); });
}

QVariant JsTables::permissions()
{
    return scriptCall(*this, "permissions", [&] {
        return QVariant(QVariantMap{{QStringLiteral("read"), databasePermissions.read},
                                    {QStringLiteral("write"), databasePermissions.write}});
    });
}

} // namespace zorv::backend

#pragma once

#include "scripting/jsbase.hpp"

#include "zorvbackend/backendtypes.hpp"
#include "zorvbase/data/tableerror.hpp"

#include <QByteArray>
#include <QJSValue>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <optional>
#include <vector>

class QEventLoop;
class QJSEngine;

namespace zorv::backend {

// The list with the table put in place of the first table of its type, or appended when
// the list holds none of that type.
[[nodiscard]] zorv::rowapi::AnyTables insertOrReplaceTable(zorv::rowapi::AnyTables tables,
                                                           zorv::rowapi::AnyTable table);
// The list without its first table of the type, the others in their order.
[[nodiscard]] zorv::rowapi::AnyTables removeTable(zorv::rowapi::AnyTables tables, zorv::rowapi::Type type);

// The largest table blob that a commit sends (4 MiB); a blob of exactly this length passes.
inline constexpr std::size_t tableSizeLimit = 4 * 1024 * 1024;

// Whether the blob of the table is longer than tableSizeLimit.
[[nodiscard]] bool exceedsSizeLimit(const zorv::rowapi::AnyTable &table);

// Whether a commit takes two tables for the same content: same type, same number of rows,
// and row by row every field equal. Texts compare by their UTF-16 code units; numbers are
// equal when they compare equal (0 and -0) or are both NaN, so that an edit to or from NaN
// counts as a change and an unchanged NaN does not.
[[nodiscard]] bool sameTableContent(const zorv::rowapi::AnyTable &lhs, const zorv::rowapi::AnyTable &rhs);

// The script value {type, content} of a table, made in the given engine: equal to what
// converting zorv::rowapi::tableToValue gives, in a fraction of the time.
[[nodiscard]] QJSValue tableScriptValue(QJSEngine &engine, const zorv::rowapi::AnyTable &table);

// The script form of table check records: one {type, content} per record, in order.
[[nodiscard]] QVariantList saveTableErrors(const zorv::rowapi::TableErrors &errors);

class JsTables;

// The JSON text of the effective table of a type (what toJson gives).
[[nodiscard]] QString tableToJson(const JsTables &tables, zorv::rowapi::Type type);
// The table of a type in a JSON text; no value when the text holds none (parseJson).
[[nodiscard]] std::optional<zorv::rowapi::AnyTable> anyTableFromJson(zorv::rowapi::Type type, const QString &text);

// The script object zorv.tables: the user tables that the scripts of one engine see.
//
// Internal tables are the account's tables (delivered by the table storage); external
// tables are set by scripts for the current run and hide the internal table of their
// type. The lists change only through their signals: an operation emits the new list and
// takes it back through its slot, during the emission (every connection joins objects of
// the engine's thread), so the list is in place when the operation returns.
//
// The order of signals, slots and invokables is part of the object's interface.
class JsTables : public JsBase<JsTables>
{
    W_OBJECT(JsTables)

public:
    static constexpr std::string_view scriptName = "tables";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)
    void setDatabaseTables(zorv::rowapi::AnyTables anyTables) ZORV_NATIVE_SIGNAL(setDatabaseTables, anyTables)
    void internalTablesChanged(zorv::rowapi::AnyTables tables) ZORV_NATIVE_SIGNAL(internalTablesChanged, tables)
    void externalTablesChanged(zorv::rowapi::AnyTables tables) ZORV_NATIVE_SIGNAL(externalTablesChanged, tables)

    // The stored tables and their states; they become the internal tables.
    void onDatabaseTablesChanged(zorv::rowapi::AnyTables tables, zorv::DbStateMap dbStateMap);
    W_SLOT(onDatabaseTablesChanged, W_Access::Private)
    void onInternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onInternalTablesChanged, W_Access::Private)
    void onExternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onExternalTablesChanged, W_Access::Private)
    void onDatabasePermissionsChanged(zorv::DatabasePermissions permissions);
    W_SLOT(onDatabasePermissionsChanged, W_Access::Private)

    // The effective table of a type: external, else internal, else empty.
    QVariant get(QVariant type);
    W_INVOKABLE(get)
    QVariant getDefault(QVariant type);
    W_INVOKABLE(getDefault)
    QVariant setInternalTable(QVariant anyTable);
    W_INVOKABLE(setInternalTable)
    QVariant setExternalTable(QVariant anyTable);
    W_INVOKABLE(setExternalTable)
    QVariant removeInternalTable(QVariant type);
    W_INVOKABLE(removeInternalTable)
    QVariant removeExternalTable(QVariant type);
    W_INVOKABLE(removeExternalTable)
    QVariant isInternalTable(QVariant type);
    W_INVOKABLE(isInternalTable)
    QVariant isExternalTable(QVariant type);
    W_INVOKABLE(isExternalTable)
    QVariant serialize(QVariant tableTypes);
    W_INVOKABLE(serialize)
    QVariant deserialize(QVariant data);
    W_INVOKABLE(deserialize)
    QVariant findErrors();
    W_INVOKABLE(findErrors)
    QVariant commit();
    W_INVOKABLE(commit)
    // The display name of a table type in the current language; empty for setting.
    QVariant name(QVariant type);
    W_INVOKABLE(name)
    // The JSON text of the effective table of a type.
    QVariant toJson(QVariant type);
    W_INVOKABLE(toJson)
    // The table of a type in a JSON text; undefined when the text holds none.
    QVariant parseJson(QVariant type, QVariant text);
    W_INVOKABLE(parseJson)
    // {"read", "write"}: what the account may do with the stored tables.
    QVariant permissions();
    W_INVOKABLE(permissions)
    // Whether the table stands in for a stored entry that could not be read: the last good
    // copy from the table cache, or an empty table where there was none. A change of it is
    // not stored.
    QVariant isStale(QVariant type);
    W_INVOKABLE(isStale)

    [[nodiscard]] zorv::rowapi::AnyTable effectiveTable(zorv::rowapi::Type type) const;
    // The script value of a table for the engine that calls.
    [[nodiscard]] QVariant tableValue(const zorv::rowapi::AnyTable &table) const;
    [[nodiscard]] zorv::rowapi::AnyTable getDefaultImpl(zorv::rowapi::Type type) const;
    void setInternalTableImpl(zorv::rowapi::AnyTable table);
    void setExternalTableImpl(zorv::rowapi::AnyTable table);
    void removeInternalTableImpl(zorv::rowapi::Type type);
    void removeExternalTableImpl(zorv::rowapi::Type type);
    [[nodiscard]] bool isInternalTableImpl(zorv::rowapi::Type type) const;
    [[nodiscard]] bool isExternalTableImpl(zorv::rowapi::Type type) const;
    // The byte form of the effective tables of the types, in the order given.
    [[nodiscard]] QByteArray serializeImpl(const std::vector<zorv::rowapi::Type> &types) const;
    // The tables of a byte form; no value when the bytes are no readable byte form.
    [[nodiscard]] static std::optional<zorv::rowapi::AnyTables> deserializeImpl(const QByteArray &bytes);
    // The checks of all tables over the effective table of every type.
    [[nodiscard]] zorv::rowapi::TableErrors findErrorsImpl() const;
    // Sends the internal tables that differ from the stored ones, unless one is too large.
    // Where the table storage answers (awaitCommitOutcome), it waits for the answer and
    // throws VNexception with the failure, the stored tables then as they were (those of
    // a commit whose outcome is unknown as not known at all).
    void commitImpl();
    [[nodiscard]] bool isStaleImpl(zorv::rowapi::Type type) const;
    // The storage's answer to the commit sent last: empty when the tables are stored, else
    // why they are not, or (mayBeStored) why it is not known whether they are.
    void commitFinished(QString failure, bool mayBeStored = false);
    // Set where a table storage answers every commit through commitFinished (the main
    // engine); hook engines send their commits nowhere and do not wait.
    bool awaitCommitOutcome = false;
    [[nodiscard]] QString nameImpl(zorv::rowapi::Type type) const;
    [[nodiscard]] const zorv::DatabasePermissions &permissionsImpl() const { return databasePermissions; }

private:
    zorv::rowapi::AnyTables databaseTables;
    zorv::DbStateMap dbStateMap;
    zorv::rowapi::AnyTables internalTables;
    zorv::rowapi::AnyTables externalTables;
    zorv::DatabasePermissions databasePermissions;
    std::optional<QString> commitOutcome;
    bool commitMayBeStored = false;
    QEventLoop *commitWait = nullptr;
};

} // namespace zorv::backend

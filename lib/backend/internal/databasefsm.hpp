#pragma once

// The table state of the database client and the steps that put decoded table blobs into
// it, with the names and log texts of the key-value store's error values.

#include "zorvbase/data/rowtypes.hpp"
#include "vnqtbase/kvstoreclient.hpp"
#include "zorvbase/data/tabletype.hpp"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace zorv::backend {

struct KeyValueStorageEntry;

// A table read from the key-value store, with the two numbers of its storage key.
struct KeyedTable
{
    zorv::rowapi::AnyTable table;
    std::int32_t majorVersion = 0;
    std::int32_t rowVersion = 0;
    // Stands in for a stored entry that could not be read (DbTableVersioned::stale).
    bool stale = false;
};

// One slot per table type: empty, a stored table with its key numbers, or a table alone
// (from a legacy database).
using TableSlot = std::variant<std::monostate, KeyedTable, zorv::rowapi::AnyTable>;
using TableSlots = std::array<TableSlot, zorv::rowapi::typeCount>;

// The rows of a blob of table type T, or no value when any part of it cannot be read.
template <zorv::rowapi::Type T>
[[nodiscard]] std::optional<zorv::rowapi::Table<T>> deserializeTable(const QByteArray &blob);

// An entry of the key-value store under a table key: when the key names T, slot T takes the
// decoded table with the key's numbers, or is emptied with an error log line. Any other
// type returns at once.
template <zorv::rowapi::Type T>
void applyTableEntry(const zorv::rowapi::TableKey &key, TableSlots &slots,
                     const vnqtbase::KvStoreClient::KvStoreEntryArgs &args, const QByteArray &value);

// An entry of a table server's data list (a base64 blob): when type is T, slot T takes the
// decoded table alone, or is emptied with an error log line.
template <zorv::rowapi::Type T>
void applyListedTable(zorv::rowapi::Type type, TableSlots &slots, const KeyValueStorageEntry &entry);

// The same, offered to the steps of all 57 types in turn.
void applyTableEntry(const zorv::rowapi::TableKey &key, TableSlots &slots,
                     const vnqtbase::KvStoreClient::KvStoreEntryArgs &args, const QByteArray &value);
void applyListedTable(zorv::rowapi::Type type, TableSlots &slots, const KeyValueStorageEntry &entry);

// Logs the error value's text at error level, in one line with the cause when there is one
// ("Database access failed: HTTP status 500 (Internal Server Error)"); a value outside the
// enumeration logs nothing.
void logDatabaseError(vnqtbase::KvStoreClient::Error error, const QString &cause = {});

// The error value's log text, or an empty text for a value outside the enumeration.
[[nodiscard]] QString errorLogText(vnqtbase::KvStoreClient::Error error);

// The translated name of an error value (context "KvStoreErrors"), or a null text for a
// value outside the enumeration.
[[nodiscard]] QString errorName(vnqtbase::KvStoreClient::Error error);

} // namespace zorv::backend

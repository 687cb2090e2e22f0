#pragma once

// The local table cache: the tables of the last synchronisation whose downloads the
// key-value store confirmed (every table the store holds, however few), kept in the user's
// settings so that a later start downloads only the tables whose stored entry changed
// since, and so that a stored entry that cannot be read falls back on its last good copy.
// Three settings values:
//
//     "BoolCache/table_cache_available"        default store, true once written (written first)
//     "ByteArrayIni/table_cache_data"          INI store of the user scope, the record bytes
//     "String/database_table_cache_checksum"   default store, sha256Hex of the record (written last)
//
// The record is one portable binary archive (little-endian, no padding):
//
//     1 byte    byte-order flag 1
//     8 bytes   entry count, unsigned
//     per entry: type value (signed 32 bits), the table content (row count, the row class
//               version before the first row, the rows), the key's middle number and row
//               version (32 bits each), updatedAt as text
//     the identity: sha256Hex of the account credential, the store user's name, the
//               program version, each as text
//
// A text is its UTF-8 byte count (unsigned 64 bits) and the bytes. A record of any other
// form, identity or checksum is ignored as a whole and replaced by the next write; the
// credential itself never reaches the settings.

#include "zorvbackend/databasetypes.hpp"

#include "zorvbase/data/rowtypes.hpp"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zorv::backend {

// The key-value store's state: (entry key, updatedAt) in the order of the reply.
using StoreState = vnstd::vector<std::pair<QString, QString>>;

struct TableCacheEntry
{
    zorv::rowapi::AnyTable table;
    std::int32_t majorVersion = 0;
    std::int32_t rowVersion = 0;
    QString updatedAt;
};

// Whose tables a record holds.
struct TableCacheIdentity
{
    QString credentialHash;
    QString storeUserName;
    QString programVersion;
    friend bool operator==(const TableCacheIdentity &, const TableCacheIdentity &) = default;
};

struct TableCacheRecord
{
    std::vector<TableCacheEntry> entries;
    TableCacheIdentity identity;
};

// The identity of a connection; the credential enters only as its digest.
[[nodiscard]] TableCacheIdentity tableCacheIdentity(const QString &accountCredential, const QString &storeUserName,
                                                    const QString &programVersion);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
[[nodiscard]] QString sha256Hex(const QByteArray &bytes);

// Write side: one entry per type, in type order, for the first table of the type whose
// storage key the state lists, with the state's updatedAt of that key.
void collectTableCacheEntries(const zorv::rowapi::AnyTables &tables, const StoreState &state,
                              std::vector<TableCacheEntry> &entries);

// Read side: per type, the first entry of the type, taken when its key numbers are those of
// the current storage key and the state lists that key with the same updatedAt.
[[nodiscard]] zorv::rowapi::AnyTables selectCachedTables(const std::vector<TableCacheEntry> &entries,
                                                         const StoreState &state);

// The record bytes, and back; no value for bytes that are not a whole record. Writing
// throws cereal::Exception for a record that would not fit into a byte array.
[[nodiscard]] QByteArray tableCacheRecordBytes(const TableCacheRecord &record);
[[nodiscard]] std::optional<TableCacheRecord> parseTableCacheRecord(const QByteArray &bytes);

// The two task bodies. The write stores the three values only once the record is built,
// flag first, checksum last; it reports nothing. The read gives the current tables of a
// valid record, and no table for anything else.
void writeTableCache(const zorv::rowapi::AnyTables &tables, const StoreState &state,
                     const TableCacheIdentity &identity);
[[nodiscard]] zorv::rowapi::AnyTables readTableCache(const StoreState &state, const TableCacheIdentity &identity);
// The cached entry of one type in a valid record of this identity, whatever the store holds
// now: the last good copy of a table whose stored entry cannot be read.
[[nodiscard]] std::optional<TableCacheEntry> readCachedEntry(zorv::rowapi::Type type,
                                                             const TableCacheIdentity &identity);

} // namespace zorv::backend

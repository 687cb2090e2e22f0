#pragma once

// Table blobs: the byte form in which one user table travels to and from the table server
// and the table cache. A blob is a cereal portable binary archive of one table:
//
//     offset 0   1 byte   byte-order flag, 0x01 (little-endian numbers follow)
//     offset 1   8 bytes  row count, unsigned
//     offset 9   4 bytes  class version of the row type, unsigned; only when there are rows
//     offset 13  ...      the rows, each as its fields in stored order
//
// A text is its UTF-8 byte count (8 bytes) and the bytes; a real 8 bytes, an integer and a
// process type 4 bytes, a flag 1 byte. There is no table type, padding or checksum: a blob
// is read with the layout of the type that is asked for.
//
// Inside larger archives (the table cache, the tables of scripts) each table is the same
// content without the flag byte, and an AnyTable is its type value as a signed 32-bit
// number followed by the table. A row type's class version is written once per archive,
// directly before the first row of that type, also when the archive holds several tables
// of the type.

#include "zorvbase/data/rowtypes.hpp"

#include <QByteArray>
#include <QString>

#include <optional>

namespace cereal {
class PortableBinaryInputArchive;
class PortableBinaryOutputArchive;
} // namespace cereal

namespace zorv::rowapi {

// The blob of a table. Throws cereal::Exception when the stream refuses bytes or when the
// blob would not fit into a QByteArray.
template <Type T>
[[nodiscard]] QByteArray tableToTableBlob(const Table<T> &table);

// The blob of a table of any type (the writer of the table's type).
[[nodiscard]] QByteArray tableToTableBlob(const AnyTable &table);

// The table of a blob, or no value when the blob cannot be read as a table of this type
// (empty, cut off, or claiming more rows or text bytes than it holds). Never throws.
template <Type T>
[[nodiscard]] std::optional<Table<T>> tableBlobToTable(const QByteArray &blob);

// The same for a blob given as base64 text; characters outside the base64 alphabet
// (padding, line breaks, blanks) are skipped.
template <Type T>
[[nodiscard]] std::optional<Table<T>> tableFromBase64Blob(const QString &base64);

// The table content inside an open archive: the row count, the class version before the
// first row of the type in this archive, the rows. Loads throw on the first failure and
// leave the target unchanged; every row starts as a default row.
template <Type T>
void saveRows(cereal::PortableBinaryOutputArchive &ar, const Table<T> &table);
template <Type T>
void loadRows(cereal::PortableBinaryInputArchive &ar, Table<T> &table);

// A table of any type inside an open archive: the type value (signed 32 bits), then the
// table content. The load replaces the target, whatever type it held.
void saveAnyTable(cereal::PortableBinaryOutputArchive &ar, const AnyTable &table);
void loadAnyTable(cereal::PortableBinaryInputArchive &ar, AnyTable &table);

// The archive functions through which cereal writes and reads tables, AnyTable and
// AnyTables in portable binary archives (a list of tables is its count, unsigned 64 bits,
// then each table).
template <Type T>
void save(cereal::PortableBinaryOutputArchive &ar, const Table<T> &table)
{
    saveRows<T>(ar, table);
}
template <Type T>
void load(cereal::PortableBinaryInputArchive &ar, Table<T> &table)
{
    loadRows<T>(ar, table);
}
void save(cereal::PortableBinaryOutputArchive &ar, const AnyTable &table);
void load(cereal::PortableBinaryInputArchive &ar, AnyTable &table);
void save(cereal::PortableBinaryOutputArchive &ar, const AnyTables &tables);
void load(cereal::PortableBinaryInputArchive &ar, AnyTables &tables);

} // namespace zorv::rowapi

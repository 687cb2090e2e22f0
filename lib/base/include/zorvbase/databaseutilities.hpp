#pragma once

// Table data as the table server stores and serves it, turned into user tables and back.
//
// A blob of tables holds a list of tables in one portable binary archive:
//
//     1 byte   byte-order flag: 1 little-endian, anything else big-endian
//     8 bytes  table count, unsigned
//     then per table: its type value (signed 32 bits), its row count (unsigned 64 bits),
//     the class version of the row type (unsigned 32 bits) before the first row of that
//     type in the blob, and the rows.
//
// There is no header, per-table length or checksum; a reader parses every table to reach
// the next. (The blob of one table, data/tableblob.hpp, is another format: no table count
// and no type values.) The versioned user table replies of the table server carry a blob
// of tables as base64 text; the legacy replies carry, per table, the JSON text of an older
// generation of the program, which is converted into a blob of the same form so that one
// reader serves both.
//
// The functions keep no state and may run on any thread. Data from outside (blobs,
// replies) never makes them throw: they log at error level and return an empty result.

#include "zorvbase/data/rowtypes.hpp"

#include <QByteArray>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace zorv {

// The blob of a list of tables, in list order (a type may occur more than once; its class
// version stands only before its first row). Throws cereal::Exception when the blob would
// not fit into a QByteArray.
[[nodiscard]] QByteArray userTablesToBlob(const rowapi::AnyTables &tables);

// The tables of a blob in blob order, or no value when any part of it cannot be read
// (cut off, a type value outside the 57 types, counts larger than the blob can hold); the
// reason is logged. Bytes after the last table are not read.
[[nodiscard]] std::optional<rowapi::AnyTables> blobToUserTables(const QByteArray &blob);

// The blob of the table data of a GET reply of the table server ({"type", "data"}):
// "versionedUserTable" data is base64 text of a blob, "legacyUserTable" data an object of
// legacy table texts. Empty for any other type or unusable data.
[[nodiscard]] QByteArray extractTableBlobFromGetReplyData(const QJsonObject &getReply);

// The decoded bytes of versioned data (characters outside the base64 alphabet are
// skipped); empty when the data is no JSON string. Whether they form a blob is for
// blobToUserTables to find out.
[[nodiscard]] QByteArray extractVersionedUserTableBlob(const QJsonValue &data);

// The blob of the legacy tables of legacy data: every table whose text reads, in type
// order; tables that are missing or unreadable are left out. Empty when the data is no
// JSON object.
[[nodiscard]] QByteArray legacyTableToTableBlob(const QJsonValue &data);

// Appends the table of type T of a legacy object when the object has a member of T's
// script name whose text reads as a table of T; appends nothing otherwise, and reports
// nothing. The text is the JSON of a cereal archive: a root object (or array) whose first
// member holds the array of row objects; the first row carries "cereal_class_version",
// which decides the keys of every row; texts are objects whose first member is the string.
template <rowapi::Type T>
void readLegacyTable(const QJsonObject &legacy, rowapi::AnyTables &tables);

} // namespace zorv

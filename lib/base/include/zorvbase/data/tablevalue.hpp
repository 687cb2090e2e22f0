#pragma once

// Tables as QVariant trees, the form in which they cross to scripts and into JSON text.
//
// The script value of a table is the map {"type": script name of the table type,
// "content": one map per row}; the JSON text of a table is the bare list of row maps,
// printed. A row map holds one entry per field of the row type's class version, under the
// field's key (rowserialization.hpp, shared with the blobs): script values never carry a
// class version, the JSON text carries "serialization_version" in its first row. Readers
// take the version once per archive and row type, from the first row, and read the newest
// keys when it is absent, so older layouts stay readable.
//
// Number fields read a JSON null (what the JSON text holds for a number that was not
// finite) as NaN. In JSON text a text that holds no number reads as 0, with one warning per
// table read; a script value with such a text fails (TableValueContext::strict).

#include "zorvbase/data/rowtypes.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace zorv::rowapi {

// What a table archive knows beyond its tree: the table in work, so that warnings name
// the table type, the row and the column. It takes the referencer's place in the archive
// (tables hold no shared objects); the archive sees it const, hence the mutable state.
class TableValueContext
{
public:
    explicit TableValueContext(Type type)
        : type(type)
    {
    }

    Type type;
    mutable std::size_t row = 0;
    mutable bool nonNumberReported = false;
    // Script values are read strictly: a "content" that is no list and a text that holds
    // no number in a number field fail the read, where stored JSON text reads them as no
    // rows and as 0 with a warning.
    bool strict = false;
};

namespace detail {
template <bool WithVersions>
using TableOutputArchiveOf =
    vnqtbase::QVariantOutputArchive<TableValueContext, vnqtbase::detail::AlwayFalseImpl,
                                    vnqtbase::detail::AlwayFalseImpl, vnqtbase::detail::AlwayFalseImpl, WithVersions,
                                    false>;
} // namespace detail

// Script values: no class version is written.
using TableValueOutputArchive = detail::TableOutputArchiveOf<false>;
// Script values and the JSON texts that the direct reader leaves over are read by one
// archive.
using TableInputArchive =
    vnqtbase::QVariantInputArchive<TableValueContext, vnqtbase::detail::AlwayFalseImpl,
                                   vnqtbase::detail::AlwayFalseImpl, vnqtbase::detail::AlwayFalseImpl, false, false>;

// The entries "type" and "content" of a table into the archive's current node (a map).
void saveAnyTable(TableValueOutputArchive &ar, const AnyTable &table);

// The rows under "content" of the map on top of the archive, as a table of the given type.
// Throws VNCerealException on the first failure; the target is replaced only after the
// whole table was read.
void loadAnyTable(TableInputArchive &ar, Type type, AnyTable &table);

// One table type's rows under "content" (script values): the entry's prologue, the rows
// and the epilogue. A "content" that is no list gives no rows.
template <Type T>
void saveRows(TableValueOutputArchive &ar, const Table<T> &table);
template <Type T>
void loadRows(TableInputArchive &ar, Table<T> &table);

// The rows of a list of row maps given by a script, the "content" of a table value, read as
// loadRows reads those of a script's table value (strictly: a value that is no list is no
// rows). Throws VNCerealException on the first failure.
template <Type T>
[[nodiscard]] Table<T> rowsFromValue(const QVariant &rows)
{
    TableValueContext context(T);
    context.strict = true;
    TableInputArchive ar(QVariant(QVariantMap{{QStringLiteral("content"), rows}}), &context);
    Table<T> table;
    loadRows<T>(ar, table);
    return table;
}

namespace detail {
// A table's rows read from the bare list of row maps of a parsed JSON text.
template <Type T>
void loadJsonRows(TableInputArchive &ar, Table<T> &table);

// The two readers behind tableFromJsonText. The direct one reads the text straight into
// rows, and only texts of the plain shape (an array of objects whose members are strings,
// numbers, booleans or null of their columns' kinds, no key twice): it gives no value for
// every other text, including every text that holds no table. The general one parses the
// text into a JSON document and reads its variant tree with the table input archive, and
// decides every text; where the direct one gives a table, it is the general one's.
[[nodiscard]] std::optional<AnyTable> tableFromPlainJsonText(Type type, const QString &text);
[[nodiscard]] std::optional<AnyTable> tableFromJsonDocument(Type type, const QString &text);
} // namespace detail

// The script value {type, content} of a table.
[[nodiscard]] QVariant tableToValue(const AnyTable &table);

// The table of a script value {type, content}: "type" must be one of the 57 script names
// exactly, "content" a list, and a number field a number or the text of one. Throws
// VNCerealException (the archive's texts) on anything else: a script that hands a wrong
// value must learn of it, not find its table emptied or a price read as 0.
[[nodiscard]] AnyTable tableFromValue(const QVariant &value);

// The JSON text of a table: an indented array of row objects, the first with
// "serialization_version", each object's members sorted by key, as QJsonDocument prints
// the rows' variant tree. A number that is not finite is written as null, with a warning.
[[nodiscard]] QString tableToJsonText(const AnyTable &table);

// The table of the given type in a JSON text, or no value when the text is no JSON array
// or a row cannot be read. Never throws.
[[nodiscard]] std::optional<AnyTable> tableFromJsonText(Type type, const QString &text);

} // namespace zorv::rowapi

#pragma once

// The legacy table readers, included only by the files that instantiate them for their
// group of row types (legacytables*.cpp): the JSON loads of each row type take long to
// compile, so the 57 types are spread over several files.

#include "zorvbase/databaseutilities.hpp"
#include "zorvbase/data/rowserialization.hpp"

#include <cereal/archives/json.hpp>

#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace cereal {

// A text of a legacy table: an object (or array) whose first member, of any name, is the
// string.
void load(JSONInputArchive &ar, QString &text);

} // namespace cereal

namespace zorv::detail {

// One legacy table text, parsed and entered: the archive stands on the first row. Throws
// on a text that is no JSON, nests deeper than any table text, or whose root's first
// member is no array.
class LegacyTableText
{
public:
    explicit LegacyTableText(const QJsonValue &value);

    [[nodiscard]] std::uint64_t rowCount() const { return count; }
    [[nodiscard]] cereal::JSONInputArchive &archive() { return ar; }

private:
    std::istringstream stream;
    cereal::JSONInputArchive ar;
    std::uint64_t count = 0;
};

} // namespace zorv::detail

namespace zorv {

template <rowapi::Type T>
void readLegacyTable(const QJsonObject &legacy, rowapi::AnyTables &tables)
{
    const std::string_view scriptName = vnenum::toString(T);
    const QString member = QString::fromLatin1(scriptName.data(), static_cast<int>(scriptName.size()));
    if (!legacy.contains(member))
        return;
    std::optional<rowapi::Table<T>> rows;
    try {
        detail::LegacyTableText text(legacy.value(member));
        // The count is that of the parsed array, so it is bounded by the text.
        rowapi::Table<T> read(static_cast<std::size_t>(text.rowCount()));
        // The archive reads the class version from the first row only; it governs all.
        for (rowapi::Row<T> &row : read)
            text.archive()(row);
        rows = std::move(read);
    } catch (...) {
        // Whatever makes the text unreadable (no JSON, a missing key, a value of the wrong
        // kind, memory), the table is left out and the others are read.
    }
    if (rows)
        tables.push_back(rowapi::makeAnyTable<T>(std::move(*rows)));
}

} // namespace zorv

#define ZORV_LEGACY_TABLE_READER(name)                                                                                \
    template void readLegacyTable<rowapi::Type::name>(const QJsonObject &, rowapi::AnyTables &);

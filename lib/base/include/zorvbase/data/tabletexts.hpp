#pragma once

// Display texts of the user tables: the table names, the column headers and the names of
// the table error types. Every text is looked up in the installed translation catalogues
// at each call, so it follows the catalogues of the moment. The source texts are stable
// keys that catalogues of other program generations share: the table identifiers
// ("sheets_material") in context "zorv::TableNames", the column header ids
// ("sheet_metal_thickness_in_mm") and the error type keys ("value_invalid") in context
// "zorv::Tables". Without a translation the key itself is shown; the English texts live in
// the English catalogue (resources/translations/zorv_en.ts).

#include "zorvbase/data/tabletype.hpp"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace zorv::rowapi {

// The display name of a table type; empty for setting and for a value outside the 57
// types (without a lookup).
[[nodiscard]] QString translatedTableName(Type type);

template <Type T>
[[nodiscard]] QString translatedTableName()
{
    return translatedTableName(T);
}

// The display name under the name the script table API uses for it.
[[nodiscard]] inline QString tableId(Type type)
{
    return translatedTableName(type);
}

// The names of the four table error types, indexed by the TableErrorType value:
// referring entry missing, referred entry missing, value invalid, unique member collision.
[[nodiscard]] std::array<QString, 4> translatedTableErrorTypeNames();

// The column headers of a table type, one per field in declared order; two empty texts for
// setting, which has no headers; an empty list for a value outside the 57 types.
[[nodiscard]] QStringList translatedColumnHeaders(Type type);

template <Type T>
[[nodiscard]] std::array<QString, fieldCount(T)> translatedColumnHeaders()
{
    const QStringList headers = translatedColumnHeaders(T);
    std::array<QString, fieldCount(T)> result;
    std::copy_n(headers.begin(), result.size(), result.begin());
    return result;
}

// The snake-case header ids of a table type's fields in declared order: stable names of
// the columns that also state their units ("sheet_metal_thickness_in_mm"). Empty ids for
// setting; an empty list for a value outside the 57 types.
[[nodiscard]] std::vector<std::string_view> columnHeaderIds(Type type);

} // namespace zorv::rowapi

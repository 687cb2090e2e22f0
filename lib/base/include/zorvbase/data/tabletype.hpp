#pragma once

// The closed set of user tables. Every other part of the table code is keyed by
// zorv::rowapi::Type: row records, table blobs, storage keys, display names, checks and
// initial contents. The numeric values are stored in table blobs and archives and equal
// the alternative index of AnyTable; the names are those of the script library's
// TableType enumeration, in the same order.

#include "vnstd/vnenum.hpp"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorv::rowapi {

// The table types by their script names, in the order of their numeric values.
#define ZORV_TABLE_TYPES(X)                   \
    X(sheetMaterial)                          \
    X(sheetMaterialDensity)                   \
    X(sheetCuttingMaterialMapping)            \
    X(sheetBendingMaterialMapping)            \
    X(bendTime)                               \
    X(bendTimeParameters)                     \
    X(bendRateParameters)                     \
    X(bendLineConstraint)                     \
    X(laserSheetCuttingGas)                   \
    X(laserSheetCuttingSpeed)                 \
    X(laserSheetCuttingPierceTime)            \
    X(laserSheetCuttingRate)                  \
    X(laserSheetCuttingMinArea)               \
    X(laserSheetCuttingMaxThickness)          \
    X(packaging)                              \
    X(transportationCosts)                    \
    X(surcharge)                              \
    X(process)                                \
    X(processRate)                            \
    X(processSetupTimeFallback)               \
    X(processUnitTimeFallback)                \
    X(sheet)                                  \
    X(sheetModulus)                           \
    X(sheetPrice)                             \
    X(upperDieGroup)                          \
    X(lowerDieGroup)                          \
    X(bendDeduction)                          \
    X(setting)                                \
    X(automaticMechanicalDeburringMaterial)   \
    X(automaticMechanicalDeburringParameters) \
    X(dimensionConstraints)                   \
    X(screwThread)                            \
    X(tappingTimeParameters)                  \
    X(tubeMaterial)                           \
    X(tubeMaterialDensity)                    \
    X(tubeProfile)                            \
    X(tubeSpecification)                      \
    X(tube)                                   \
    X(upperDie)                               \
    X(lowerDie)                               \
    X(upperDieUnit)                           \
    X(lowerDieUnit)                           \
    X(processHandlingTime)                    \
    X(sheetStock)                             \
    X(processIdlePeriod)                      \
    X(sheetMaterialScrapValue)                \
    X(sheetPriority)                          \
    X(dieGroupPriority)                       \
    X(sheetCuttingMaterial)                   \
    X(sheetBendingMaterial)                   \
    X(tubeCuttingProcess)                     \
    X(tubeCuttingProcessMapping)              \
    X(tubeCuttingSpeed)                       \
    X(tubeCuttingPierceTime)                  \
    X(tubePrice)                              \
    X(tubeStock)                              \
    X(tubeMaterialScrapValue)

enum class Type : std::int32_t { ZORV_TABLE_TYPES(VNENUM_ENUMERATOR) };

inline constexpr std::size_t typeCount = std::array{ZORV_TABLE_TYPES(VNENUM_NAME)}.size();
// The per-type tables of the table code (row versions, field counts, identifiers, column
// headers) hold one entry for each of these types.
static_assert(typeCount == 57);

// Script names: ASCII, unique, without "_" (storage keys are split at "_") and blanks.
constexpr std::array<std::string_view, typeCount> vnenumNames(Type)
{
    return {ZORV_TABLE_TYPES(VNENUM_NAME)};
}
#undef ZORV_TABLE_TYPES

// Whether a value is one of the 57 table types.
[[nodiscard]] constexpr bool isValidType(Type type)
{
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < static_cast<std::int32_t>(typeCount);
}

// All table types in ascending order.
inline constexpr std::array<Type, typeCount> allTypes = [] {
    std::array<Type, typeCount> types{};
    for (std::size_t i = 0; i < typeCount; ++i)
        types[i] = static_cast<Type>(i);
    return types;
}();

namespace detail {
// Class versions of the row records, by type value. Stored in every table blob and in
// the storage keys of the table server: a version is raised only together with a reader
// branch for the older layout.
inline constexpr std::array<std::uint32_t, typeCount> rowVersions = {
    0, 1, 1, 1, 1, 1, 1, 1, 0, 1, // 0 to 9
    1, 1, 1, 2, 2, 2, 0, 1, 0, 0, // 10 to 19
    0, 3, 2, 0, 2, 2, 1, 0, 1, 0, // 20 to 29
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, // 30 to 39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 40 to 49
    0, 0, 0, 0, 0, 0, 0};         // 50 to 56

// Number of fields of each row record.
inline constexpr std::array<std::size_t, typeCount> fieldCounts = {
    3, 2, 2, 2, 5,  11, 5, 3, 2, 4, // 0 to 9
    4, 3, 4, 4, 11, 9,  4, 8, 2, 2, // 10 to 19
    2, 7, 4, 2, 4,  4,  7, 2, 2, 4, // 20 to 29
    7, 5, 3, 3, 2,  4,  3, 6, 4, 4, // 30 to 39
    3, 3, 4, 2, 2,  2,  2, 5, 2, 2, // 40 to 49
    2, 3, 3, 3, 2,  2,  2};         // 50 to 56
} // namespace detail

// The class version of the row record of a type; 0 for a value outside the 57 types.
[[nodiscard]] constexpr std::uint32_t rowVersion(Type type)
{
    return isValidType(type) ? detail::rowVersions[static_cast<std::size_t>(type)] : 0;
}

// The number of class versions a type's rows have had (the current one plus 1); 0 for a
// value outside the 57 types.
[[nodiscard]] constexpr std::uint32_t rowVersionCount(Type type)
{
    return isValidType(type) ? rowVersion(type) + 1 : 0;
}

// The number of fields of the row record of a type; 0 for a value outside the 57 types.
[[nodiscard]] constexpr std::size_t fieldCount(Type type)
{
    return isValidType(type) ? detail::fieldCounts[static_cast<std::size_t>(type)] : 0;
}

// The snake-case table identifier ("sheets_material" for sheetMaterial). It is not the
// script name and does not follow it word for word; setting and values outside the 57
// types have none (an empty view).
[[nodiscard]] std::string_view tableIdentifier(Type type);

// A parsed table storage key "table_<script name>_<major>_<row version>".
struct TableKey
{
    Type type = Type::sheetMaterial;
    std::int32_t majorVersion = 0;
    std::int32_t rowVersion = 0;

    friend bool operator==(const TableKey &, const TableKey &) = default;
};

// Recognises a table storage key; the numbers are not compared with anything. No value
// for any text that is not exactly four "_"-separated parts "table", a script name and
// two non-negative 32-bit decimal numbers.
[[nodiscard]] std::optional<TableKey> parseTableKey(const QString &key);

} // namespace zorv::rowapi

// The script name of a table type, or an empty text for a value outside the 57 types: table
// types arrive from stored data and scripts, and a bad one must never throw from a lookup
// of its name.
template <>
[[nodiscard]] constexpr std::string_view vnenum::toString<zorv::rowapi::Type>(zorv::rowapi::Type value)
{
    if (!zorv::rowapi::isValidType(value))
        return {};
    return vnenumNames(value)[static_cast<std::size_t>(value)];
}

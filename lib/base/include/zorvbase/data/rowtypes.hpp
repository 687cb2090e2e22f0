#pragma once

// All 57 row records, the table containers and the class versions of the rows.
//
// Table<T> is one table of type T, its rows in the order in which they were given or
// stored; nothing here sorts, merges or checks them. AnyTable holds one table of any
// type: the index of its active alternative is the Type value of its rows. AnyTables is
// a list of tables, in any order and of any length.

#include "zorvbase/data/rowbase.hpp"
#include "zorvbase/data/rowtypesbending.hpp"
#include "zorvbase/data/rowtypeslaser.hpp"
#include "zorvbase/data/rowtypesprocess.hpp"
#include "zorvbase/data/rowtypessheet.hpp"
#include "zorvbase/data/rowtypestube.hpp"

#include "vnstd/vnstdvector.hpp"

#include <cereal/cereal.hpp>

#include <utility>
#include <variant>

namespace zorv::rowapi {

template <Type T>
using Table = vnstd::vector<Row<T>>;

namespace detail {
template <std::size_t... I>
auto anyTableVariant(std::index_sequence<I...>) -> std::variant<Table<static_cast<Type>(I)>...>;
using AnyTableVariant = decltype(anyTableVariant(std::make_index_sequence<typeCount>{}));
} // namespace detail

// A variant over the 57 tables. Its copy, move, destruction and comparison are compiled
// once, in rowtypes*.cpp: with 57 alternatives they are costly to instantiate, and tables
// are copied in many places (signals, script objects, the table client).
class AnyTable : public detail::AnyTableVariant
{
public:
    using detail::AnyTableVariant::AnyTableVariant;

    AnyTable();
    AnyTable(const AnyTable &other);
    AnyTable(AnyTable &&other) noexcept;
    AnyTable &operator=(const AnyTable &other);
    AnyTable &operator=(AnyTable &&other) noexcept;
    ~AnyTable();

    friend bool operator==(const AnyTable &lhs, const AnyTable &rhs);
};

using AnyTables = vnstd::vector<AnyTable>;

// An AnyTable that holds a table of type T. Prefer it to the variant's own in-place
// construction, which costs seconds of compile time per file for 57 alternatives; these
// are compiled once, in rowtypesmake.cpp.
template <Type T>
[[nodiscard]] AnyTable makeAnyTable(Table<T> table);

// An AnyTable of the type without rows; the type must be one of the 57.
[[nodiscard]] AnyTable emptyTable(Type type);

// The table type of a table.
[[nodiscard]] inline Type typeOf(const AnyTable &table)
{
    return static_cast<Type>(table.index());
}

} // namespace zorv::rowapi

template <>
struct std::variant_size<zorv::rowapi::AnyTable> : std::variant_size<zorv::rowapi::detail::AnyTableVariant>
{
};
template <std::size_t I>
struct std::variant_alternative<I, zorv::rowapi::AnyTable>
    : std::variant_alternative<I, zorv::rowapi::detail::AnyTableVariant>
{
};

// The class versions of the rows, registered in every file that sees the row records, so
// that every archive finds them from the start of the program. They are part of every
// stored table (blobs, storage keys, script values, JSON) and always equal rowVersion().
#define ZORV_ROW_CLASS_VERSION(name)                                                                                  \
    CEREAL_CLASS_VERSION(::zorv::rowapi::Row<::zorv::rowapi::Type::name>,                                             \
                         ::zorv::rowapi::rowVersion(::zorv::rowapi::Type::name))
ZORV_ROW_CLASS_VERSION(sheetMaterial)
ZORV_ROW_CLASS_VERSION(sheetMaterialDensity)
ZORV_ROW_CLASS_VERSION(sheetCuttingMaterialMapping)
ZORV_ROW_CLASS_VERSION(sheetBendingMaterialMapping)
ZORV_ROW_CLASS_VERSION(bendTime)
ZORV_ROW_CLASS_VERSION(bendTimeParameters)
ZORV_ROW_CLASS_VERSION(bendRateParameters)
ZORV_ROW_CLASS_VERSION(bendLineConstraint)
ZORV_ROW_CLASS_VERSION(laserSheetCuttingGas)
ZORV_ROW_CLASS_VERSION(laserSheetCuttingSpeed)
ZORV_ROW_CLASS_VERSION(laserSheetCuttingPierceTime)
ZORV_ROW_CLASS_VERSION(laserSheetCuttingRate)
ZORV_ROW_CLASS_VERSION(laserSheetCuttingMinArea)
ZORV_ROW_CLASS_VERSION(laserSheetCuttingMaxThickness)
ZORV_ROW_CLASS_VERSION(packaging)
ZORV_ROW_CLASS_VERSION(transportationCosts)
ZORV_ROW_CLASS_VERSION(surcharge)
ZORV_ROW_CLASS_VERSION(process)
ZORV_ROW_CLASS_VERSION(processRate)
ZORV_ROW_CLASS_VERSION(processSetupTimeFallback)
ZORV_ROW_CLASS_VERSION(processUnitTimeFallback)
ZORV_ROW_CLASS_VERSION(sheet)
ZORV_ROW_CLASS_VERSION(sheetModulus)
ZORV_ROW_CLASS_VERSION(sheetPrice)
ZORV_ROW_CLASS_VERSION(upperDieGroup)
ZORV_ROW_CLASS_VERSION(lowerDieGroup)
ZORV_ROW_CLASS_VERSION(bendDeduction)
ZORV_ROW_CLASS_VERSION(setting)
ZORV_ROW_CLASS_VERSION(automaticMechanicalDeburringMaterial)
ZORV_ROW_CLASS_VERSION(automaticMechanicalDeburringParameters)
ZORV_ROW_CLASS_VERSION(dimensionConstraints)
ZORV_ROW_CLASS_VERSION(screwThread)
ZORV_ROW_CLASS_VERSION(tappingTimeParameters)
ZORV_ROW_CLASS_VERSION(tubeMaterial)
ZORV_ROW_CLASS_VERSION(tubeMaterialDensity)
ZORV_ROW_CLASS_VERSION(tubeProfile)
ZORV_ROW_CLASS_VERSION(tubeSpecification)
ZORV_ROW_CLASS_VERSION(tube)
ZORV_ROW_CLASS_VERSION(upperDie)
ZORV_ROW_CLASS_VERSION(lowerDie)
ZORV_ROW_CLASS_VERSION(upperDieUnit)
ZORV_ROW_CLASS_VERSION(lowerDieUnit)
ZORV_ROW_CLASS_VERSION(processHandlingTime)
ZORV_ROW_CLASS_VERSION(sheetStock)
ZORV_ROW_CLASS_VERSION(processIdlePeriod)
ZORV_ROW_CLASS_VERSION(sheetMaterialScrapValue)
ZORV_ROW_CLASS_VERSION(sheetPriority)
ZORV_ROW_CLASS_VERSION(dieGroupPriority)
ZORV_ROW_CLASS_VERSION(sheetCuttingMaterial)
ZORV_ROW_CLASS_VERSION(sheetBendingMaterial)
ZORV_ROW_CLASS_VERSION(tubeCuttingProcess)
ZORV_ROW_CLASS_VERSION(tubeCuttingProcessMapping)
ZORV_ROW_CLASS_VERSION(tubeCuttingSpeed)
ZORV_ROW_CLASS_VERSION(tubeCuttingPierceTime)
ZORV_ROW_CLASS_VERSION(tubePrice)
ZORV_ROW_CLASS_VERSION(tubeStock)
ZORV_ROW_CLASS_VERSION(tubeMaterialScrapValue)
#undef ZORV_ROW_CLASS_VERSION

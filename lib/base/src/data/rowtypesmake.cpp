/*
 * Wraps typed tables in AnyTable and supplies an empty table for a type known only at run time.
 * The template body lives here and is instantiated explicitly for the row types listed, so other
 * sources can link against those instances. Throughout, the numeric value of a Type doubles as the
 * index of the variant's alternative, and emptyTable uses the same number to look up its cached
 * list.
 */
#include "zorvbase/data/rowtypes.hpp"

#include <utility>

namespace zorv::rowapi {

// Takes the table by value and moves it on, so a caller that passes std::move copies no rows.
template <Type T>
AnyTable makeAnyTable(Table<T> table)
{
    return AnyTable(std::in_place_index<static_cast<std::size_t>(T)>, std::move(table));
}

// A new Type needs a line below, because sources that see only the declaration link against these
// instances.
#define ZORV_MAKE_ANY_TABLE(name) template AnyTable makeAnyTable<Type::name>(Table<Type::name>);
ZORV_MAKE_ANY_TABLE(sheetMaterial)
ZORV_MAKE_ANY_TABLE(sheetMaterialDensity)
ZORV_MAKE_ANY_TABLE(sheetCuttingMaterialMapping)
ZORV_MAKE_ANY_TABLE(sheetBendingMaterialMapping)
ZORV_MAKE_ANY_TABLE(bendTime)
ZORV_MAKE_ANY_TABLE(bendTimeParameters)
ZORV_MAKE_ANY_TABLE(bendRateParameters)
ZORV_MAKE_ANY_TABLE(bendLineConstraint)
ZORV_MAKE_ANY_TABLE(laserSheetCuttingGas)
ZORV_MAKE_ANY_TABLE(laserSheetCuttingSpeed)
ZORV_MAKE_ANY_TABLE(laserSheetCuttingPierceTime)
ZORV_MAKE_ANY_TABLE(laserSheetCuttingRate)
ZORV_MAKE_ANY_TABLE(laserSheetCuttingMinArea)
ZORV_MAKE_ANY_TABLE(laserSheetCuttingMaxThickness)
ZORV_MAKE_ANY_TABLE(packaging)
ZORV_MAKE_ANY_TABLE(transportationCosts)
ZORV_MAKE_ANY_TABLE(surcharge)
ZORV_MAKE_ANY_TABLE(process)
ZORV_MAKE_ANY_TABLE(processRate)
ZORV_MAKE_ANY_TABLE(processSetupTimeFallback)
ZORV_MAKE_ANY_TABLE(processUnitTimeFallback)
ZORV_MAKE_ANY_TABLE(sheet)
ZORV_MAKE_ANY_TABLE(sheetModulus)
ZORV_MAKE_ANY_TABLE(sheetPrice)
ZORV_MAKE_ANY_TABLE(upperDieGroup)
ZORV_MAKE_ANY_TABLE(lowerDieGroup)
ZORV_MAKE_ANY_TABLE(bendDeduction)
ZORV_MAKE_ANY_TABLE(setting)
ZORV_MAKE_ANY_TABLE(automaticMechanicalDeburringMaterial)
ZORV_MAKE_ANY_TABLE(automaticMechanicalDeburringParameters)
ZORV_MAKE_ANY_TABLE(dimensionConstraints)
ZORV_MAKE_ANY_TABLE(screwThread)
ZORV_MAKE_ANY_TABLE(tappingTimeParameters)
ZORV_MAKE_ANY_TABLE(tubeMaterial)
ZORV_MAKE_ANY_TABLE(tubeMaterialDensity)
ZORV_MAKE_ANY_TABLE(tubeProfile)
ZORV_MAKE_ANY_TABLE(tubeSpecification)
ZORV_MAKE_ANY_TABLE(tube)
ZORV_MAKE_ANY_TABLE(upperDie)
ZORV_MAKE_ANY_TABLE(lowerDie)
ZORV_MAKE_ANY_TABLE(upperDieUnit)
ZORV_MAKE_ANY_TABLE(lowerDieUnit)
ZORV_MAKE_ANY_TABLE(processHandlingTime)
ZORV_MAKE_ANY_TABLE(sheetStock)
ZORV_MAKE_ANY_TABLE(processIdlePeriod)
ZORV_MAKE_ANY_TABLE(sheetMaterialScrapValue)
ZORV_MAKE_ANY_TABLE(sheetPriority)
ZORV_MAKE_ANY_TABLE(dieGroupPriority)
ZORV_MAKE_ANY_TABLE(sheetCuttingMaterial)
ZORV_MAKE_ANY_TABLE(sheetBendingMaterial)
ZORV_MAKE_ANY_TABLE(tubeCuttingProcess)
ZORV_MAKE_ANY_TABLE(tubeCuttingProcessMapping)
ZORV_MAKE_ANY_TABLE(tubeCuttingSpeed)
ZORV_MAKE_ANY_TABLE(tubeCuttingPierceTime)
ZORV_MAKE_ANY_TABLE(tubePrice)
ZORV_MAKE_ANY_TABLE(tubeStock)
ZORV_MAKE_ANY_TABLE(tubeMaterialScrapValue)
#undef ZORV_MAKE_ANY_TABLE

AnyTable emptyTable(Type type)
{
    // Built once, on the first call; later calls only copy an entry, so a caller may change its
    // table freely.
    static const AnyTables empties = [] {
        AnyTables tables;
        tables.reserve(typeCount);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (tables.push_back(makeAnyTable<static_cast<Type>(I)>({})), ...);
        }(std::make_index_sequence<typeCount>{});
        return tables;
    }();
    // The type must be below typeCount; the index is not checked here.
    return empties[static_cast<std::size_t>(type)];
}

} // namespace zorv::rowapi

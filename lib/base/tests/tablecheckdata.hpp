/*
 * Supplies the input for the table checks: a complete set of tables that gives no errors, which a
 * test then spoils in one place. The usual path is to take a fresh set from consistentTables,
 * change the rows that rowsOf reaches or drop a table with removeTable, and hand the set to the
 * checks. Each call builds a new set, so a change stays within the test that made it. The table
 * type is a template argument because each type has its own row layout.
 */
#pragma once

// Tables for the table check tests and benchmarks: tables from row lists, and a consistent
// set of all 57 tables.

#include "zorvbase/data/tablecheck.hpp"

#include <QString>

#include <initializer_list>
#include <stdexcept>
#include <variant>

namespace tablechecktest {

using zorv::rowapi::AnyTable;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

// T has to be named by the caller. Without rows the result is a table that is present but empty,
// which the checks tell apart from a missing table: only the missing one is logged.
template <Type T>
AnyTable table(std::initializer_list<Row<T>> rows = {})
{
    return zorv::rowapi::makeAnyTable<T>(Table<T>(rows));
}

// The rows of the first table of type T, for changing a fixture.
template <Type T>
Table<T> &rowsOf(AnyTables &tables)
{
    // Stops at the first match, which is also the table that the checks use when a type occurs
    // twice.
    for (AnyTable &table : tables) {
        // The cast gives std::get_if the variant type that it needs, and the enum value serves as
        // the index of the alternative.
        if (zorv::rowapi::typeOf(table) == T)
            return *std::get_if<static_cast<std::size_t>(T)>(&static_cast<zorv::rowapi::detail::AnyTableVariant &>(table));
    }
    // A reference has no null to return, so asking for a table that was removed before ends the
    // test here.
    throw std::logic_error("no table of that type");
}

// Drops all tables of type T, not just the first, so that the checks find none. References taken
// earlier through rowsOf must not be used afterwards, since erasing moves the tables behind the
// gap.
template <Type T>
void removeTable(AnyTables &tables)
{
    std::erase_if(tables, [](const AnyTable &table) { return zorv::rowapi::typeOf(table) == T; });
}

// The numbers go in unchecked, so a test can also build impossible geometries.
inline QString rectangularProfile(double dimY, double dimZ, double thickness)
{
    // Each arg call fills the lowest marker left, so the calls must keep the order of the markers.
    // Numbers get six significant digits: 9.9 stays 9.9, but 9.9999999 would become 10, too coarse
    // for probes right beside a bound.
    return QStringLiteral(R"({"type":"rectangular","content":{"dimY":%1,"dimZ":%2,"thickness":%3}})")
        .arg(dimY)
        .arg(dimZ)
        .arg(thickness);
}

inline QString circularProfile(double outerRadius, double thickness)
{
    return QStringLiteral(R"({"type":"circular","content":{"outerRadius":%1,"thickness":%2}})")
        .arg(outerRadius)
        .arg(thickness);
}

// All 57 tables in type order, one or two rows each, every rule kept and every row that
// must be referred to named: a sheet material M with sheet S1, cutting material C, gas G,
// bending material B, die groups U and L with dies UD and LD, process PR, packaging P,
// tube material TM with tube T1 and tube cutting process TC.
inline AnyTables consistentTables()
{
    const zorv::ProcessType processType{};
    // The harness copies row 0 of a table as the base of its probes, so that row must itself keep
    // the rules. A second row must differ in a unique member: the surcharge rows share name and
    // type but have the values -1 and 2. Each tube needs a price, hence the tubePrice row for T2.
    // Negative numbers, empty texts and the unlisted material X stand where the checks accept
    // them.
    return {
        table<Type::sheetMaterial>({{"M", "Steel", ""}}),
        table<Type::sheetMaterialDensity>({{"M", 7850}}),
        table<Type::sheetCuttingMaterialMapping>({{"M", "C"}}),
        table<Type::sheetBendingMaterialMapping>({{"M", "B"}}),
        table<Type::bendTime>({{1, 0, 0, 0, 0}, {10, 1, 1, 1, 1}}),
        table<Type::bendTimeParameters>({{"B", 1, 100, 1, -1, 1, 0, 1, 0, 1, 0}}),
        table<Type::bendRateParameters>({{"B", 1, 100, 1, -5}}),
        table<Type::bendLineConstraint>({{"B", 1, 3000}}),
        table<Type::laserSheetCuttingGas>({{"G", "N2"}}),
        table<Type::laserSheetCuttingSpeed>({{"C", "G", 1, 10}, {"C", "G", 2, 5}}),
        table<Type::laserSheetCuttingPierceTime>({{"C", "G", 1, 0}}),
        table<Type::laserSheetCuttingRate>({{"C", "G", 0}}),
        table<Type::laserSheetCuttingMinArea>({{"C", "G", 1, 4}}),
        table<Type::laserSheetCuttingMaxThickness>({{"C", "G", 20, 0}}),
        table<Type::packaging>({{"P", "Box", 100, 100, 100, 20, 0, 0, 0, 0, 0}}),
        table<Type::transportationCosts>({{"", "Truck", "P", 0, 0, 0, 0, -1, -5}}),
        table<Type::surcharge>({{"Fee", "fixed", -1, ""}, {"Fee", "fixed", 2, ""}}),
        table<Type::process>({{"PR", "", processType, "Laser", "", true, true, ""}}),
        table<Type::processRate>({{"PR", 60}}),
        table<Type::processSetupTimeFallback>({{"PR", 0}}),
        table<Type::processUnitTimeFallback>({{"PR", 1}}),
        table<Type::sheet>({{"S1", "", "M", 3000, 1500, 1, ""}}),
        table<Type::sheetModulus>({{"S1", 0, 1, false}}),
        table<Type::sheetPrice>({{"S1", 0}}),
        table<Type::upperDieGroup>({{"U", "", "", 0}}),
        table<Type::lowerDieGroup>({{"L", "", "", 0}}),
        table<Type::bendDeduction>({{"B", "U", "L", 1, 90, -1, -2}}),
        table<Type::setting>({{"key", "value"}, {"other", "value"}}),
        table<Type::automaticMechanicalDeburringMaterial>({{"M", "D"}, {"X", "D"}}),
        table<Type::automaticMechanicalDeburringParameters>({{"D", 100, 0, 1}}),
        table<Type::dimensionConstraints>({{"PR", 500, 0, 0, 100, 1, 1}}),
        table<Type::screwThread>({{"", "M6", 5, 10, 0}}),
        table<Type::tappingTimeParameters>({{"PR", "", 1}}),
        table<Type::tubeMaterial>({{"TM", "", ""}}),
        table<Type::tubeMaterialDensity>({{"TM", 7850}}),
        table<Type::tubeProfile>({{"TP", "", "", rectangularProfile(40, 20, 9.9)}, {"TQ", "", "", circularProfile(20, 9.9)}}),
        table<Type::tubeSpecification>({{"TS", "", ""}}),
        table<Type::tube>({{"T1", "", "TM", "TP", "TS", 6000}, {"T2", "", "TM", "TQ", "TS", 6000}}),
        table<Type::upperDie>({{"UD", "", "U", ""}}),
        table<Type::lowerDie>({{"LD", "", "L", ""}}),
        table<Type::upperDieUnit>({{"UD", 100, 1}, {"UD", 50, 2}}),
        table<Type::lowerDieUnit>({{"LD", 100, 1}}),
        table<Type::processHandlingTime>({{"PR", 10, -1, -1}, {"PR", 20, 0, 0}}),
        table<Type::sheetStock>({{"S1", 0}}),
        table<Type::processIdlePeriod>({{"PR", -1}}),
        table<Type::sheetMaterialScrapValue>({{"M", -10}}),
        table<Type::sheetPriority>({{"S1", 0}}),
        table<Type::dieGroupPriority>({{"U", "L", "B", 0, 0}}),
        table<Type::sheetCuttingMaterial>({{"C", ""}}),
        table<Type::sheetBendingMaterial>({{"B", ""}}),
        table<Type::tubeCuttingProcess>({{"TC", ""}}),
        table<Type::tubeCuttingProcessMapping>({{"PR", "TM", "TC"}}),
        table<Type::tubeCuttingSpeed>({{"TC", -1, 1}}),
        table<Type::tubeCuttingPierceTime>({{"TC", 0, 1}}),
        table<Type::tubePrice>({{"T1", 0}, {"T2", 10}}),
        table<Type::tubeStock>({{"T1", 0}}),
        table<Type::tubeMaterialScrapValue>({{"TM", 0}}),
    };
}

} // namespace tablechecktest

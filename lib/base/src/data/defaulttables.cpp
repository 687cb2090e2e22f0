/*
 * Gives the built-in rows for a row type: one switch picks a builder, either a small one from this
 * file or a larger one defined elsewhere. The tables refer to each other by plain text ids. A
 * sheet material id such as "global-1.0038" leads through the mapping tables to a cutting and a
 * bending material id, and the cutting id in turn appears in the maximum thickness rows. The
 * compiler checks none of these links, so an id changed in one table must be changed in the others
 * as well.
 */
#include "zorvbase/data/defaulttables.hpp"

// The dispatcher of the default tables and the small contents written in it: sheet
// materials and their mappings, bend times, cutting gases and materials. The larger
// contents get builders of their own; a type whose builder does not exist yet gives an
// empty table of its own type.

namespace zorv::rowapi {

namespace {

// QStE380TM has its own sheet and bending material but is cut and deburred as 1.0038.
AnyTable sheetMaterials()
{
    // The first text of each row is the id that the density and both mapping tables repeat, so a
    // material added here needs a row in each of those three.
    return makeAnyTable<Type::sheetMaterial>({
        {QStringLiteral("global-1.0038"), QStringLiteral("1.0038"), QString()},
        {QStringLiteral("global-1.4301"), QStringLiteral("1.4301"), QString()},
        {QStringLiteral("global-QStE380TM"), QStringLiteral("QStE380TM"), QString()},
        {QStringLiteral("global-AlMg3"), QStringLiteral("AlMg3"), QString()},
    });
}

AnyTable sheetMaterialDensities()
{
    // Densities are in kg per cubic metre: a square metre of 1.0038 at 2 mm thickness is 0.002
    // cubic metres and weighs 15.7 kg.
    return makeAnyTable<Type::sheetMaterialDensity>({
        {QStringLiteral("global-1.0038"), 7850.0},
        {QStringLiteral("global-1.4301"), 7900.0},
        {QStringLiteral("global-QStE380TM"), 7850.0},
        {QStringLiteral("global-AlMg3"), 2660.0},
    });
}

AnyTable sheetCuttingMaterialMappings()
{
    // Four sheet materials lead to three cutting materials, because two of them share 1.0038. Each
    // target must be an id from sheetCuttingMaterials().
    return makeAnyTable<Type::sheetCuttingMaterialMapping>({
        {QStringLiteral("global-1.0038"), QStringLiteral("1.0038")},
        {QStringLiteral("global-1.4301"), QStringLiteral("1.4301")},
        {QStringLiteral("global-QStE380TM"), QStringLiteral("1.0038")},
        {QStringLiteral("global-AlMg3"), QStringLiteral("AlMg3")},
    });
}

AnyTable sheetBendingMaterialMappings()
{
    // Unlike the cutting mapping, this one is one to one, so QStE380TM keeps bending data apart
    // from that of 1.0038.
    return makeAnyTable<Type::sheetBendingMaterialMapping>({
        {QStringLiteral("global-1.0038"), QStringLiteral("1.0038")},
        {QStringLiteral("global-1.4301"), QStringLiteral("1.4301")},
        {QStringLiteral("global-QStE380TM"), QStringLiteral("QStE380TM")},
        {QStringLiteral("global-AlMg3"), QStringLiteral("AlMg3")},
    });
}

// By ascending mass in kg; times in minutes. The cost scripts take the first row whose
// mass is at least the part's.
AnyTable bendTimes()
{
    // A part of 5 kg passes over the rows 1.5 and 3.0 and takes the row 7.0, while one of exactly
    // 3 kg still takes the row 3.0. Above 60 kg no row matches. A new row must be put in at its
    // place by mass, since one placed after a heavier row would never be the first match.
    return makeAnyTable<Type::bendTime>({
        {1.5, 8.0, 0.8, 0.0, 0.2},
        {3.0, 8.0, 1.0, 0.0, 0.3},
        {7.0, 8.0, 1.5, 0.0, 0.6},
        {10.0, 8.0, 2.0, 0.0, 0.75},
        {15.0, 8.0, 3.0, 0.0, 1.2},
        {20.0, 8.0, 5.0, 0.0, 2.0},
        {30.0, 8.0, 7.0, 0.0, 2.5},
        {40.0, 8.0, 10.0, 0.0, 5.0},
        {60.0, 8.0, 15.0, 0.0, 12.0},
    });
}

AnyTable laserSheetCuttingGases()
{
    // The gas ids are used again by the maximum thickness rows, which name "N2".
    return makeAnyTable<Type::laserSheetCuttingGas>({
        {QStringLiteral("N2"), QStringLiteral("N2")},
        {QStringLiteral("O2"), QStringLiteral("O2")},
    });
}

AnyTable laserSheetCuttingMaxThicknesses()
{
    // The row is for one pair of cutting material and gas, 1.0038 with N2; other pairs have no row
    // by default.
    return makeAnyTable<Type::laserSheetCuttingMaxThickness>({
        {QStringLiteral("1.0038"), QStringLiteral("N2"), 6.0, 0.0},
    });
}

// maxDimY in mm, unitTimeBase in minutes, speed in m/min.
AnyTable automaticMechanicalDeburringParameters()
{
    // At these speeds one metre of 1.0038 passes in 0.5 minutes and one metre of AlMg3 in a third
    // of a minute. QStE380TM needs no row, as it is deburred under the id 1.0038.
    return makeAnyTable<Type::automaticMechanicalDeburringParameters>({
        {QStringLiteral("1.0038"), 2000.0, 0.25, 2.0},
        {QStringLiteral("1.4301"), 2000.0, 0.25, 1.8},
        {QStringLiteral("AlMg3"), 2000.0, 0.25, 3.0},
    });
}

AnyTable sheetCuttingMaterials()
{
    // These are the targets of the cutting mapping. QStE380TM is missing because its mapping leads
    // to 1.0038.
    return makeAnyTable<Type::sheetCuttingMaterial>({
        {QStringLiteral("1.0038"), QStringLiteral("1.0038")},
        {QStringLiteral("1.4301"), QStringLiteral("1.4301")},
        {QStringLiteral("AlMg3"), QStringLiteral("AlMg3")},
    });
}

AnyTable sheetBendingMaterials()
{
    // QStE380TM has a row here, since the bending mapping leads to it by its own id.
    return makeAnyTable<Type::sheetBendingMaterial>({
        {QStringLiteral("1.0038"), QStringLiteral("1.0038")},
        {QStringLiteral("1.4301"), QStringLiteral("1.4301")},
        {QStringLiteral("QStE380TM"), QStringLiteral("QStE380TM")},
        {QStringLiteral("AlMg3"), QStringLiteral("AlMg3")},
    });
}

// The row type is a template argument and must be known at compile time, so each case of the
// switch spells it out. The script library's reset to defaults removes a table whose default is
// empty, so giving such a type its first rows also changes what a reset does.
template <Type T>
AnyTable emptyTable()
{
    return makeAnyTable<T>({});
}

} // namespace

// Returns the table by value, so a caller may change its copy without touching the defaults that
// later calls give.
AnyTable defaultTable(Type type)
{
    // There is no default label, which lets compilers warn when an enumerator has no case.
    switch (type) {
    case Type::sheetMaterial: return sheetMaterials();
    case Type::sheetMaterialDensity: return sheetMaterialDensities();
    case Type::sheetCuttingMaterialMapping: return sheetCuttingMaterialMappings();
    case Type::sheetBendingMaterialMapping: return sheetBendingMaterialMappings();
    case Type::bendTime: return bendTimes();
    // The template argument must repeat the case label. A mismatch would still compile and return
    // a table of another row type.
    case Type::bendTimeParameters: return emptyTable<Type::bendTimeParameters>();
    case Type::bendRateParameters: return emptyTable<Type::bendRateParameters>();
    case Type::bendLineConstraint: return emptyTable<Type::bendLineConstraint>();
    case Type::laserSheetCuttingGas: return laserSheetCuttingGases();
    case Type::laserSheetCuttingSpeed: return defaultLaserSheetCuttingSpeeds();
    case Type::laserSheetCuttingPierceTime: return defaultLaserSheetCuttingPierceTimes();
    case Type::laserSheetCuttingRate: return defaultLaserSheetCuttingRates();
    case Type::laserSheetCuttingMinArea: return defaultLaserSheetCuttingMinAreas();
    case Type::laserSheetCuttingMaxThickness: return laserSheetCuttingMaxThicknesses();
    case Type::packaging: return defaultPackagings();
    case Type::transportationCosts: return defaultTransportationCosts();
    case Type::surcharge: return defaultSurcharges();
    case Type::process: return defaultProcesses();
    case Type::processRate: return defaultProcessRates();
    case Type::processSetupTimeFallback: return defaultProcessSetupTimeFallbacks();
    case Type::processUnitTimeFallback: return defaultProcessUnitTimeFallbacks();
    case Type::sheet: return defaultSheets();
    case Type::sheetModulus: return emptyTable<Type::sheetModulus>();
    case Type::sheetPrice: return defaultSheetPrices();
    case Type::upperDieGroup: return defaultUpperDieGroups();
    case Type::lowerDieGroup: return defaultLowerDieGroups();
    // The first call parses a resource compiled into the program and later calls copy the result.
    // If the resource cannot be read, an error is logged and the table is empty. Its rows name
    // upper and lower die groups by id, so they depend on the ids in the two tables above.
    case Type::bendDeduction: return defaultBendDeductions();
    case Type::setting: return emptyTable<Type::setting>();
    case Type::automaticMechanicalDeburringMaterial: return defaultAutomaticMechanicalDeburringMaterials();
    case Type::automaticMechanicalDeburringParameters: return automaticMechanicalDeburringParameters();
    case Type::dimensionConstraints: return emptyTable<Type::dimensionConstraints>();
    case Type::screwThread: return defaultScrewThreads();
    case Type::tappingTimeParameters: return defaultTappingTimeParameters();
    case Type::tubeMaterial: return defaultTubeMaterials();
    case Type::tubeMaterialDensity: return defaultTubeMaterialDensities();
    case Type::tubeProfile: return defaultTubeProfiles();
    case Type::tubeSpecification: return defaultTubeSpecifications();
    case Type::tube: return defaultTubes();
    // The single dies and their units start empty, although the die groups above have rows.
    case Type::upperDie: return emptyTable<Type::upperDie>();
    case Type::lowerDie: return emptyTable<Type::lowerDie>();
    case Type::upperDieUnit: return emptyTable<Type::upperDieUnit>();
    case Type::lowerDieUnit: return emptyTable<Type::lowerDieUnit>();
    case Type::processHandlingTime: return emptyTable<Type::processHandlingTime>();
    case Type::sheetStock: return emptyTable<Type::sheetStock>();
    case Type::processIdlePeriod: return emptyTable<Type::processIdlePeriod>();
    case Type::sheetMaterialScrapValue: return emptyTable<Type::sheetMaterialScrapValue>();
    case Type::sheetPriority: return emptyTable<Type::sheetPriority>();
    case Type::dieGroupPriority: return emptyTable<Type::dieGroupPriority>();
    case Type::sheetCuttingMaterial: return sheetCuttingMaterials();
    case Type::sheetBendingMaterial: return sheetBendingMaterials();
    case Type::tubeCuttingProcess: return defaultTubeCuttingProcesses();
    case Type::tubeCuttingProcessMapping: return defaultTubeCuttingProcessMappings();
    case Type::tubeCuttingSpeed: return defaultTubeCuttingSpeeds();
    case Type::tubeCuttingPierceTime: return defaultTubeCuttingPierceTimes();
    case Type::tubePrice: return defaultTubePrices();
    // Stock and scrap values start empty for tubes just as they do for sheets.
    case Type::tubeStock: return emptyTable<Type::tubeStock>();
    case Type::tubeMaterialScrapValue: return emptyTable<Type::tubeMaterialScrapValue>();
    }
    // A type value from outside the enumeration.
    return AnyTable();
}

} // namespace zorv::rowapi

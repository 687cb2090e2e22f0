#pragma once

// The initial content of every user table: the rows a customer database starts with for a
// table that holds no content of its own. It is a small, self-consistent starter data set;
// references between the default tables always resolve to rows of other default tables.
//
// Every call builds its table anew; nothing is cached or shared, so changing a returned
// table changes no later default. Any thread may call these functions.

#include "zorvbase/data/rowtypes.hpp"

namespace zorv::rowapi {

// The default content of the table of a type: a table of that type (empty for the types
// without initial content). A value outside the 57 types gives an empty sheetMaterial
// table. Fails only when memory runs out.
[[nodiscard]] AnyTable defaultTable(Type type);

// The builders of the contents that are not written inline in the dispatcher. Each returns
// a table of its own type. Surcharge, packaging and transport names are translated (context
// "zorv::Tables") with the catalogues installed at the moment of the call; identifiers
// never are. The process names are the display names of their types (zorv::Translater).
[[nodiscard]] AnyTable defaultProcesses();
[[nodiscard]] AnyTable defaultSheets();
[[nodiscard]] AnyTable defaultSheetPrices();
[[nodiscard]] AnyTable defaultSurcharges();
[[nodiscard]] AnyTable defaultPackagings();
[[nodiscard]] AnyTable defaultTransportationCosts();
[[nodiscard]] AnyTable defaultProcessRates();
[[nodiscard]] AnyTable defaultProcessSetupTimeFallbacks();
[[nodiscard]] AnyTable defaultProcessUnitTimeFallbacks();
[[nodiscard]] AnyTable defaultAutomaticMechanicalDeburringMaterials();
[[nodiscard]] AnyTable defaultScrewThreads();
[[nodiscard]] AnyTable defaultTappingTimeParameters();
[[nodiscard]] AnyTable defaultLaserSheetCuttingSpeeds();
[[nodiscard]] AnyTable defaultLaserSheetCuttingPierceTimes();
[[nodiscard]] AnyTable defaultLaserSheetCuttingRates();
[[nodiscard]] AnyTable defaultLaserSheetCuttingMinAreas();
[[nodiscard]] AnyTable defaultTubeCuttingProcessMappings();
[[nodiscard]] AnyTable defaultTubeCuttingSpeeds();
[[nodiscard]] AnyTable defaultTubeCuttingPierceTimes();
[[nodiscard]] AnyTable defaultUpperDieGroups();
[[nodiscard]] AnyTable defaultLowerDieGroups();
// The rows of the built-in resource ":/tables/bend_deductions.json", read anew on every
// call; an empty table, with an error in the log, when the resource cannot be read.
[[nodiscard]] AnyTable defaultBendDeductions();
[[nodiscard]] AnyTable defaultTubeMaterials();
[[nodiscard]] AnyTable defaultTubeMaterialDensities();
[[nodiscard]] AnyTable defaultTubeSpecifications();
[[nodiscard]] AnyTable defaultTubeCuttingProcesses();
[[nodiscard]] AnyTable defaultTubeProfiles();
[[nodiscard]] AnyTable defaultTubes();
[[nodiscard]] AnyTable defaultTubePrices();

namespace detail {
// The nearest multiple of 0.5 with the sign of the value; a remainder of exactly 0.25
// rounds away from zero. The default tube prices are rounded so.
[[nodiscard]] double roundToHalfUnits(double value);
} // namespace detail

} // namespace zorv::rowapi

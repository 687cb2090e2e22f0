/*
 * Expands the blob macro from tableblobimpl.hpp for types that belong to no single sheet, bending
 * or tube group, from process rates to settings.
 */
#include "data/tableblobimpl.hpp"

// The blob functions of the process, cost, packaging and general tables.

namespace zorv::rowapi {

// Each argument names a Type; deburring, screw thread and tapping tables are placed here too,
// beside the process times.
ZORV_TABLE_BLOB_FUNCTIONS(packaging)
ZORV_TABLE_BLOB_FUNCTIONS(transportationCosts)
ZORV_TABLE_BLOB_FUNCTIONS(surcharge)
ZORV_TABLE_BLOB_FUNCTIONS(process)
ZORV_TABLE_BLOB_FUNCTIONS(processRate)
ZORV_TABLE_BLOB_FUNCTIONS(processSetupTimeFallback)
ZORV_TABLE_BLOB_FUNCTIONS(processUnitTimeFallback)
ZORV_TABLE_BLOB_FUNCTIONS(setting)
ZORV_TABLE_BLOB_FUNCTIONS(automaticMechanicalDeburringMaterial)
ZORV_TABLE_BLOB_FUNCTIONS(automaticMechanicalDeburringParameters)
ZORV_TABLE_BLOB_FUNCTIONS(dimensionConstraints)
ZORV_TABLE_BLOB_FUNCTIONS(screwThread)
ZORV_TABLE_BLOB_FUNCTIONS(tappingTimeParameters)
ZORV_TABLE_BLOB_FUNCTIONS(processHandlingTime)
ZORV_TABLE_BLOB_FUNCTIONS(processIdlePeriod)

} // namespace zorv::rowapi

#include "legacytableimpl.hpp"

// The legacy readers of the process, cost, packaging and general tables.

namespace zorv {

ZORV_LEGACY_TABLE_READER(packaging)
ZORV_LEGACY_TABLE_READER(transportationCosts)
ZORV_LEGACY_TABLE_READER(surcharge)
ZORV_LEGACY_TABLE_READER(process)
ZORV_LEGACY_TABLE_READER(processRate)
ZORV_LEGACY_TABLE_READER(processSetupTimeFallback)
ZORV_LEGACY_TABLE_READER(processUnitTimeFallback)
ZORV_LEGACY_TABLE_READER(setting)
ZORV_LEGACY_TABLE_READER(automaticMechanicalDeburringMaterial)
ZORV_LEGACY_TABLE_READER(automaticMechanicalDeburringParameters)
ZORV_LEGACY_TABLE_READER(dimensionConstraints)
ZORV_LEGACY_TABLE_READER(screwThread)
ZORV_LEGACY_TABLE_READER(tappingTimeParameters)
ZORV_LEGACY_TABLE_READER(processHandlingTime)
ZORV_LEGACY_TABLE_READER(processIdlePeriod)

} // namespace zorv

#include "data/tablevalueimpl.hpp"

// The script values and JSON text of the process, cost, packaging and general tables.

namespace zorv::rowapi {

ZORV_TABLE_VALUE_FUNCTIONS(packaging)
ZORV_TABLE_VALUE_FUNCTIONS(transportationCosts)
ZORV_TABLE_VALUE_FUNCTIONS(surcharge)
ZORV_TABLE_VALUE_FUNCTIONS(process)
ZORV_TABLE_VALUE_FUNCTIONS(processRate)
ZORV_TABLE_VALUE_FUNCTIONS(processSetupTimeFallback)
ZORV_TABLE_VALUE_FUNCTIONS(processUnitTimeFallback)
ZORV_TABLE_VALUE_FUNCTIONS(setting)
ZORV_TABLE_VALUE_FUNCTIONS(automaticMechanicalDeburringMaterial)
ZORV_TABLE_VALUE_FUNCTIONS(automaticMechanicalDeburringParameters)
ZORV_TABLE_VALUE_FUNCTIONS(dimensionConstraints)
ZORV_TABLE_VALUE_FUNCTIONS(screwThread)
ZORV_TABLE_VALUE_FUNCTIONS(tappingTimeParameters)
ZORV_TABLE_VALUE_FUNCTIONS(processHandlingTime)
ZORV_TABLE_VALUE_FUNCTIONS(processIdlePeriod)

} // namespace zorv::rowapi

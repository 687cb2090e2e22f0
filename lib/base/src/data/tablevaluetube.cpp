#include "data/tablevalueimpl.hpp"

// The script values and JSON text of the tube and tube cutting tables.

namespace zorv::rowapi {

ZORV_TABLE_VALUE_FUNCTIONS(tubeMaterial)
ZORV_TABLE_VALUE_FUNCTIONS(tubeMaterialDensity)
ZORV_TABLE_VALUE_FUNCTIONS(tubeProfile)
ZORV_TABLE_VALUE_FUNCTIONS(tubeSpecification)
ZORV_TABLE_VALUE_FUNCTIONS(tube)
ZORV_TABLE_VALUE_FUNCTIONS(tubeCuttingProcess)
ZORV_TABLE_VALUE_FUNCTIONS(tubeCuttingProcessMapping)
ZORV_TABLE_VALUE_FUNCTIONS(tubeCuttingSpeed)
ZORV_TABLE_VALUE_FUNCTIONS(tubeCuttingPierceTime)
ZORV_TABLE_VALUE_FUNCTIONS(tubePrice)
ZORV_TABLE_VALUE_FUNCTIONS(tubeStock)
ZORV_TABLE_VALUE_FUNCTIONS(tubeMaterialScrapValue)

} // namespace zorv::rowapi

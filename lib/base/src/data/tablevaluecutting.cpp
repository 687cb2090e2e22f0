#include "data/tablevalueimpl.hpp"

// The script values and JSON text of the laser sheet cutting tables.

namespace zorv::rowapi {

ZORV_TABLE_VALUE_FUNCTIONS(laserSheetCuttingGas)
ZORV_TABLE_VALUE_FUNCTIONS(laserSheetCuttingSpeed)
ZORV_TABLE_VALUE_FUNCTIONS(laserSheetCuttingPierceTime)
ZORV_TABLE_VALUE_FUNCTIONS(laserSheetCuttingRate)
ZORV_TABLE_VALUE_FUNCTIONS(laserSheetCuttingMinArea)
ZORV_TABLE_VALUE_FUNCTIONS(laserSheetCuttingMaxThickness)

} // namespace zorv::rowapi

#include "legacytableimpl.hpp"

// The legacy readers of the laser sheet cutting tables.

namespace zorv {

ZORV_LEGACY_TABLE_READER(laserSheetCuttingGas)
ZORV_LEGACY_TABLE_READER(laserSheetCuttingSpeed)
ZORV_LEGACY_TABLE_READER(laserSheetCuttingPierceTime)
ZORV_LEGACY_TABLE_READER(laserSheetCuttingRate)
ZORV_LEGACY_TABLE_READER(laserSheetCuttingMinArea)
ZORV_LEGACY_TABLE_READER(laserSheetCuttingMaxThickness)

} // namespace zorv

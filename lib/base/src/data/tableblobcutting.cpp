#include "data/tableblobimpl.hpp"

// The blob functions of the laser sheet cutting tables.

namespace zorv::rowapi {

ZORV_TABLE_BLOB_FUNCTIONS(laserSheetCuttingGas)
ZORV_TABLE_BLOB_FUNCTIONS(laserSheetCuttingSpeed)
ZORV_TABLE_BLOB_FUNCTIONS(laserSheetCuttingPierceTime)
ZORV_TABLE_BLOB_FUNCTIONS(laserSheetCuttingRate)
ZORV_TABLE_BLOB_FUNCTIONS(laserSheetCuttingMinArea)
ZORV_TABLE_BLOB_FUNCTIONS(laserSheetCuttingMaxThickness)

} // namespace zorv::rowapi

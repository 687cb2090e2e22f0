#include "legacytableimpl.hpp"

// The legacy readers of the sheet material and sheet tables.

namespace zorv {

ZORV_LEGACY_TABLE_READER(sheetMaterial)
ZORV_LEGACY_TABLE_READER(sheetMaterialDensity)
ZORV_LEGACY_TABLE_READER(sheetCuttingMaterialMapping)
ZORV_LEGACY_TABLE_READER(sheetBendingMaterialMapping)
ZORV_LEGACY_TABLE_READER(sheet)
ZORV_LEGACY_TABLE_READER(sheetModulus)
ZORV_LEGACY_TABLE_READER(sheetPrice)
ZORV_LEGACY_TABLE_READER(sheetStock)
ZORV_LEGACY_TABLE_READER(sheetMaterialScrapValue)
ZORV_LEGACY_TABLE_READER(sheetPriority)
ZORV_LEGACY_TABLE_READER(sheetCuttingMaterial)
ZORV_LEGACY_TABLE_READER(sheetBendingMaterial)

} // namespace zorv

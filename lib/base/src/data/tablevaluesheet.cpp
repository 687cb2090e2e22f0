#include "data/tablevalueimpl.hpp"

// The script values and JSON text of the sheet material and sheet tables.

namespace zorv::rowapi {

ZORV_TABLE_VALUE_FUNCTIONS(sheetMaterial)
ZORV_TABLE_VALUE_FUNCTIONS(sheetMaterialDensity)
ZORV_TABLE_VALUE_FUNCTIONS(sheetCuttingMaterialMapping)
ZORV_TABLE_VALUE_FUNCTIONS(sheetBendingMaterialMapping)
ZORV_TABLE_VALUE_FUNCTIONS(sheet)
ZORV_TABLE_VALUE_FUNCTIONS(sheetModulus)
ZORV_TABLE_VALUE_FUNCTIONS(sheetPrice)
ZORV_TABLE_VALUE_FUNCTIONS(sheetStock)
ZORV_TABLE_VALUE_FUNCTIONS(sheetMaterialScrapValue)
ZORV_TABLE_VALUE_FUNCTIONS(sheetPriority)
ZORV_TABLE_VALUE_FUNCTIONS(sheetCuttingMaterial)
ZORV_TABLE_VALUE_FUNCTIONS(sheetBendingMaterial)

} // namespace zorv::rowapi

/*
 * Expands the blob macro from tableblobimpl.hpp for sheets and their materials. The cutting and
 * bending material tables and their mappings are here as well, not with the laser cutting or die
 * tables.
 */
#include "data/tableblobimpl.hpp"

// The blob functions of the sheet material and sheet tables.

namespace zorv::rowapi {

ZORV_TABLE_BLOB_FUNCTIONS(sheetMaterial)
ZORV_TABLE_BLOB_FUNCTIONS(sheetMaterialDensity)
ZORV_TABLE_BLOB_FUNCTIONS(sheetCuttingMaterialMapping)
ZORV_TABLE_BLOB_FUNCTIONS(sheetBendingMaterialMapping)
ZORV_TABLE_BLOB_FUNCTIONS(sheet)
ZORV_TABLE_BLOB_FUNCTIONS(sheetModulus)
ZORV_TABLE_BLOB_FUNCTIONS(sheetPrice)
ZORV_TABLE_BLOB_FUNCTIONS(sheetStock)
ZORV_TABLE_BLOB_FUNCTIONS(sheetMaterialScrapValue)
ZORV_TABLE_BLOB_FUNCTIONS(sheetPriority)
ZORV_TABLE_BLOB_FUNCTIONS(sheetCuttingMaterial)
ZORV_TABLE_BLOB_FUNCTIONS(sheetBendingMaterial)

} // namespace zorv::rowapi

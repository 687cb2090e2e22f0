#include "data/tableblobimpl.hpp"

// The blob functions of the tube and tube cutting tables.

namespace zorv::rowapi {

ZORV_TABLE_BLOB_FUNCTIONS(tubeMaterial)
ZORV_TABLE_BLOB_FUNCTIONS(tubeMaterialDensity)
ZORV_TABLE_BLOB_FUNCTIONS(tubeProfile)
ZORV_TABLE_BLOB_FUNCTIONS(tubeSpecification)
ZORV_TABLE_BLOB_FUNCTIONS(tube)
ZORV_TABLE_BLOB_FUNCTIONS(tubeCuttingProcess)
ZORV_TABLE_BLOB_FUNCTIONS(tubeCuttingProcessMapping)
ZORV_TABLE_BLOB_FUNCTIONS(tubeCuttingSpeed)
ZORV_TABLE_BLOB_FUNCTIONS(tubeCuttingPierceTime)
ZORV_TABLE_BLOB_FUNCTIONS(tubePrice)
ZORV_TABLE_BLOB_FUNCTIONS(tubeStock)
ZORV_TABLE_BLOB_FUNCTIONS(tubeMaterialScrapValue)

} // namespace zorv::rowapi

#include "legacytableimpl.hpp"

// The legacy readers of the tube and tube cutting tables.

namespace zorv {

ZORV_LEGACY_TABLE_READER(tubeMaterial)
ZORV_LEGACY_TABLE_READER(tubeMaterialDensity)
ZORV_LEGACY_TABLE_READER(tubeProfile)
ZORV_LEGACY_TABLE_READER(tubeSpecification)
ZORV_LEGACY_TABLE_READER(tube)
ZORV_LEGACY_TABLE_READER(tubeCuttingProcess)
ZORV_LEGACY_TABLE_READER(tubeCuttingProcessMapping)
ZORV_LEGACY_TABLE_READER(tubeCuttingSpeed)
ZORV_LEGACY_TABLE_READER(tubeCuttingPierceTime)
ZORV_LEGACY_TABLE_READER(tubePrice)
ZORV_LEGACY_TABLE_READER(tubeStock)
ZORV_LEGACY_TABLE_READER(tubeMaterialScrapValue)

} // namespace zorv

#include "legacytableimpl.hpp"

// The legacy readers of the die bending tables.

namespace zorv {

ZORV_LEGACY_TABLE_READER(bendTime)
ZORV_LEGACY_TABLE_READER(bendTimeParameters)
ZORV_LEGACY_TABLE_READER(bendRateParameters)
ZORV_LEGACY_TABLE_READER(bendLineConstraint)
ZORV_LEGACY_TABLE_READER(upperDieGroup)
ZORV_LEGACY_TABLE_READER(lowerDieGroup)
ZORV_LEGACY_TABLE_READER(bendDeduction)
ZORV_LEGACY_TABLE_READER(upperDie)
ZORV_LEGACY_TABLE_READER(lowerDie)
ZORV_LEGACY_TABLE_READER(upperDieUnit)
ZORV_LEGACY_TABLE_READER(lowerDieUnit)
ZORV_LEGACY_TABLE_READER(dieGroupPriority)

} // namespace zorv

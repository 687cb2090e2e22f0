#include "data/tablevalueimpl.hpp"

// The script values and JSON text of the die bending tables.

namespace zorv::rowapi {

ZORV_TABLE_VALUE_FUNCTIONS(bendTime)
ZORV_TABLE_VALUE_FUNCTIONS(bendTimeParameters)
ZORV_TABLE_VALUE_FUNCTIONS(bendRateParameters)
ZORV_TABLE_VALUE_FUNCTIONS(bendLineConstraint)
ZORV_TABLE_VALUE_FUNCTIONS(upperDieGroup)
ZORV_TABLE_VALUE_FUNCTIONS(lowerDieGroup)
ZORV_TABLE_VALUE_FUNCTIONS(bendDeduction)
ZORV_TABLE_VALUE_FUNCTIONS(upperDie)
ZORV_TABLE_VALUE_FUNCTIONS(lowerDie)
ZORV_TABLE_VALUE_FUNCTIONS(upperDieUnit)
ZORV_TABLE_VALUE_FUNCTIONS(lowerDieUnit)
ZORV_TABLE_VALUE_FUNCTIONS(dieGroupPriority)

} // namespace zorv::rowapi

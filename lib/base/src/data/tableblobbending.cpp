/*
 * Expands the blob macro from tableblobimpl.hpp for the die, die group, deduction and bend
 * parameter types, which keeps their serialization code in this one source; a further bending type
 * needs its own line.
 */
#include "data/tableblobimpl.hpp"

// The blob functions of the die bending tables.

namespace zorv::rowapi {

ZORV_TABLE_BLOB_FUNCTIONS(bendTime)
ZORV_TABLE_BLOB_FUNCTIONS(bendTimeParameters)
ZORV_TABLE_BLOB_FUNCTIONS(bendRateParameters)
ZORV_TABLE_BLOB_FUNCTIONS(bendLineConstraint)
ZORV_TABLE_BLOB_FUNCTIONS(upperDieGroup)
ZORV_TABLE_BLOB_FUNCTIONS(lowerDieGroup)
ZORV_TABLE_BLOB_FUNCTIONS(bendDeduction)
ZORV_TABLE_BLOB_FUNCTIONS(upperDie)
ZORV_TABLE_BLOB_FUNCTIONS(lowerDie)
ZORV_TABLE_BLOB_FUNCTIONS(upperDieUnit)
ZORV_TABLE_BLOB_FUNCTIONS(lowerDieUnit)
ZORV_TABLE_BLOB_FUNCTIONS(dieGroupPriority)

} // namespace zorv::rowapi

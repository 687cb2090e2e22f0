#pragma once

// The checks of the user tables: value ranges of the columns, unique members of every
// table, and references between tables in both directions (a referring value must exist;
// the rows of some referred tables must each be named by at least one referring row).
//
// Every table has four steps, always run in this order: the required-referrer checks, the
// reference checks, the value rules and the unique members. The checks only read the
// tables and keep no state, so several may run at once on the same tables; bad data only
// yields records, and nothing is thrown for it. A reference check that misses one of its
// two tables logs "findReferenceErrors(): Table missing: <name>" at error level and yields
// nothing; no other check logs.
//
// Texts compare exactly and case-sensitively, without trimming; an empty text is an
// ordinary value. Number rules compare with their bound exactly; a NaN breaks only the
// rules that demand a value inside a range (sheet moduli, tube profile geometry).

#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/data/tableerror.hpp"

#include <variant>

namespace zorv::rowapi {

// All tables: the required-referrer steps of all tables in type order, then their
// reference steps, their value steps and their uniqueness steps. Only the first table of
// each type in the list takes part; a type without a table yields nothing of its own.
[[nodiscard]] TableErrors findErrors(const AnyTables &tables);

// One table: its four steps, in order, against the given tables. Empty for a value outside
// the 57 types. Yields the records that the check of all tables gives for this table, in
// the same order within each step.
[[nodiscard]] TableErrors findErrors(Type type, const AnyTables &tables);

// The first list followed by copies of the records of the second, in their order.
[[nodiscard]] TableErrors appendTableErrors(TableErrors errors, const TableErrors &more);

// The rows of the first table of type T in the list, or null when there is none; later
// tables of the same type are never looked at.
template <Type T>
[[nodiscard]] const Table<T> *tableRows(const AnyTables &tables)
{
    for (const AnyTable &table : tables) {
        if (typeOf(table) == T)
            return std::get_if<static_cast<std::size_t>(T)>(&static_cast<const detail::AnyTableVariant &>(table));
    }
    return nullptr;
}

} // namespace zorv::rowapi

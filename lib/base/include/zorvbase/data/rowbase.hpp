#pragma once

// The row template of the user tables. Row<T> is one row of the table of type T: a plain
// record of texts, reals, 32-bit integers, flags and process types, without lists,
// optionals or nested records. Rows carry no behaviour beyond construction, comparison
// and serialisation (rowserialization.hpp); checks of their values belong to the table
// validation.

#include "zorvbase/data/tabletype.hpp"

#include <QString>

#include <cstdint>

namespace zorv {
// The process type of a process row. Its values and their names are those of the
// document graph model, which defines the enumeration; rows only hold and store it.
enum class ProcessType : std::int32_t;
} // namespace zorv

namespace zorv::rowapi {

template <Type T>
struct Row;

} // namespace zorv::rowapi

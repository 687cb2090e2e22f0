#pragma once

// The bend deduction table read from a JSON document: the route of the built-in default
// table, open to the tests for files of their own.

#include "zorvbase/data/rowtypes.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"

#include <QString>

namespace zorv::rowapi {

// Loads the rows from the archive's current value: a non-empty list gives one row per
// item, anything else no rows. The first item's class version ("serialization_version",
// none for the built-in table) decides the keys of every row: version 0 names the material
// "bendMaterialId", later versions "sheetBendingMaterialId". Keys not read are ignored and
// the unique key is not checked. A missing key, an item that is no object or a value that
// does not convert throws VNCerealException.
void loadBendDeductionRows(vnqtbase::PlainQVariantInputArchive &ar, Table<Type::bendDeduction> &rows);

namespace detail {
// The rows of a JSON file in file order; a file that cannot be opened, does not parse, is
// no array or holds a row that cannot be read gives an empty table and logs an error that
// names the file and the reason. Never a partly filled table.
[[nodiscard]] AnyTable bendDeductionsFromFile(const QString &fileName);
} // namespace detail

} // namespace zorv::rowapi

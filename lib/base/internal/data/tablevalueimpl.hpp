#pragma once

// The per-type functions of the table values, included only by the files that instantiate
// them for their group of row types (tablevalue*.cpp), as the blob functions are.

#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/data/tablevalue.hpp"

#include <cereal/cereal.hpp>

#include <cstdint>
#include <utility>

namespace zorv::rowapi {

// Number fields of tables: a JSON null reads as NaN, a text that holds no number as 0
// with a warning. Non-templates, so that they win over the archives' general named-value
// functions.
void CEREAL_LOAD_FUNCTION_NAME(TableInputArchive &ar, cereal::NameValuePair<double &> &pair);
void CEREAL_LOAD_FUNCTION_NAME(TableInputArchive &ar, cereal::NameValuePair<std::int32_t &> &pair);

// A row read from a table archive leaves its node on top: the row list steps over it
// itself, also where the row was an array whose first item held the fields.
template <Type T>
void epilogue(TableInputArchive &, const Row<T> &)
{
}

namespace detail {

// The rows as a list into the archive's current node, the row index kept for warnings.
template <Type T, typename Archive>
void saveRowList(Archive &ar, const Table<T> &table)
{
    ar.makeTopList();
    ar.pushEmptyNode();
    ar.saveSize(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        ar.referencer().row = i;
        ar(table[i]);
    }
    ar.finishCompound();
}

// The rows of the list on top of the archive: one row per item, new rows starting from a
// default row. A value that is no list gives no rows. The list stays on top.
template <Type T>
Table<T> loadRowList(TableInputArchive &ar)
{
    ar.compoundPrologue();
    Table<T> rows;
    rows.resize(static_cast<std::size_t>(ar.loadSize()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ar.referencer().row = i;
        const std::size_t depth = ar.stackSize();
        ar(rows[i]);
        while (ar.stackSize() > depth)
            ar.stackPop();
        ar.nextListItem();
    }
    return rows;
}

template <Type T>
void loadJsonRows(TableInputArchive &ar, Table<T> &table)
{
    table = loadRowList<T>(ar);
}

} // namespace detail

template <Type T>
void saveRows(TableValueOutputArchive &ar, const Table<T> &table)
{
    ar.startMapEntry();
    detail::saveRowList<T>(ar, table);
    ar.finishMapEntry("content");
}

template <Type T>
void loadRows(TableInputArchive &ar, Table<T> &table)
{
    constexpr const char *name = "content";
    ar.namedValuePrologue(name, false);
    ar.checkNamedValueParent(name, ":(load) no map entry");
    if (ar.referencer().strict &&
        ar.topValue("Error loading NameValuePair with name \"content\": wrong status").userType() !=
            QMetaType::QVariantList)
        throw VNCerealException("Error loading NameValuePair with name \"content\": no list");
    Table<T> rows = detail::loadRowList<T>(ar);
    ar.namedValueEpilogue(name);
    table = std::move(rows);
}

} // namespace zorv::rowapi

// Explicit instances of the table value functions of one table type.
#define ZORV_TABLE_VALUE_FUNCTIONS(name)                                                                              \
    template void saveRows<Type::name>(TableValueOutputArchive &, const Table<Type::name> &);                         \
    template void loadRows<Type::name>(TableInputArchive &, Table<Type::name> &);                                     \
    template void detail::loadJsonRows<Type::name>(TableInputArchive &, Table<Type::name> &);

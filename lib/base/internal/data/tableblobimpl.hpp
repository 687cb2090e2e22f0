#pragma once

// The per-type blob functions, included only by the files that instantiate them for their
// group of row types (tableblob*.cpp): each row type costs the compiler most of a second,
// so the 57 types are spread over several files that build in parallel.

#include "zorvbase/data/binaryarchive.hpp"
#include "data/tableblobsupport.hpp"
#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zorv::rowapi {

template <Type T>
void saveRows(cereal::PortableBinaryOutputArchive &ar, const Table<T> &table)
{
    ar(cereal::make_size_tag(static_cast<std::uint64_t>(table.size())));
    for (const Row<T> &row : table)
        ar(row);
}

template <Type T>
void loadRows(cereal::PortableBinaryInputArchive &ar, Table<T> &table)
{
    std::uint64_t count = 0;
    ar(cereal::make_size_tag(count));
    Table<T> rows;
    if (const std::optional<std::uint64_t> left = bytesLeft(ar)) {
        // Checked before anything is reserved: a damaged count must not cost memory.
        const std::uint64_t rowBytes = detail::minimumStoredRowSize(T);
        if (count > *left / rowBytes)
            throw shortRead(detail::saturatingProduct(count, rowBytes), *left);
        rows.resize(static_cast<std::size_t>(count));
        for (Row<T> &row : rows)
            ar(row);
    } else {
        rows.reserve(static_cast<std::size_t>(std::min(count, detail::unboundedReserveRows)));
        for (std::uint64_t i = 0; i < count; ++i)
            ar(rows.emplace_back());
    }
    table = std::move(rows);
}

template <Type T>
QByteArray tableToTableBlob(const Table<T> &table)
{
    return detail::writeBlob(
        [](cereal::PortableBinaryOutputArchive &ar, const void *rows) {
            saveRows<T>(ar, *static_cast<const Table<T> *>(rows));
        },
        &table);
}

template <Type T>
std::optional<Table<T>> tableBlobToTable(const QByteArray &blob)
{
    const auto read = [](cereal::PortableBinaryInputArchive &ar, void *rows) {
        loadRows<T>(ar, *static_cast<Table<T> *>(rows));
    };
    Table<T> table;
    if (!detail::readBlob(blob, read, &table))
        return std::nullopt;
    return table;
}

template <Type T>
std::optional<Table<T>> tableFromBase64Blob(const QString &base64)
{
    return tableBlobToTable<T>(QByteArray::fromBase64(base64.toUtf8()));
}

} // namespace zorv::rowapi

// Explicit instances of the blob functions of one table type.
#define ZORV_TABLE_BLOB_FUNCTIONS(name)                                                                               \
    template QByteArray tableToTableBlob<Type::name>(const Table<Type::name> &);                                      \
    template std::optional<Table<Type::name>> tableBlobToTable<Type::name>(const QByteArray &);                       \
    template std::optional<Table<Type::name>> tableFromBase64Blob<Type::name>(const QString &);                       \
    template void saveRows<Type::name>(cereal::PortableBinaryOutputArchive &, const Table<Type::name> &);             \
    template void loadRows<Type::name>(cereal::PortableBinaryInputArchive &, Table<Type::name> &);

#pragma once

// What the blob functions of all row types share: the stream, archive and error handling
// of whole blobs and the bounds of row counts. Internal to the blob code.

#include "zorvbase/data/tableblob.hpp"

#include <cstdint>
#include <limits>

namespace zorv::rowapi::detail {

// The stream, archive and error handling of blobs, shared by all row types.
QByteArray writeBlob(void (*write)(cereal::PortableBinaryOutputArchive &, const void *), const void *table);
bool readBlob(const QByteArray &blob, void (*read)(cereal::PortableBinaryInputArchive &, void *), void *table);
// The same read that lets its failure pass (cereal::Exception, std::bad_alloc), for callers
// that report it.
void readBlobOrThrow(const QByteArray &blob, void (*read)(cereal::PortableBinaryInputArchive &, void *), void *target);

// The fewest bytes a row of a type takes in any stored version.
[[nodiscard]] std::uint64_t minimumStoredRowSize(Type type);

// Rows reserved at once while reading from a stream of unknown length.
inline constexpr std::uint64_t unboundedReserveRows = 1024;

[[nodiscard]] inline std::uint64_t saturatingProduct(std::uint64_t count, std::uint64_t size)
{
    return count > std::numeric_limits<std::uint64_t>::max() / size ? std::numeric_limits<std::uint64_t>::max()
                                                                     : count * size;
}

} // namespace zorv::rowapi::detail

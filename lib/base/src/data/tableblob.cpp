/*
 * Converts tables to and from portable binary bytes, either one table as a blob or AnyTable and
 * AnyTables inside a larger archive. Code for a concrete row type is reached through function
 * pointers: the blob helpers take a callback with an untyped table pointer, and AnyTable is
 * dispatched through arrays indexed by the variant's index. Failures travel as exceptions, which
 * readBlob alone turns into a false result.
 */
#include "data/tableblobsupport.hpp"
#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/rowserialization.hpp"

#include <algorithm>

#include <array>
#include <sstream>
#include <string>

namespace zorv::rowapi {

namespace detail {

// Reads the flag as an integer first, so any nonzero byte becomes true and no other bit pattern
// reaches the bool.
void flagField(cereal::PortableBinaryInputArchive &ar, const char *, bool &value)
{
    std::uint8_t byte = 0;
    ar(byte);
    value = byte != 0;
}

// The stored form is a 32-bit number whatever the enum's own width, so the numbers of the
// enumerators belong to the format: renumbering them changes the meaning of saved rows.
void processTypeField(cereal::PortableBinaryInputArchive &ar, const char *, ProcessType &value)
{
    std::int32_t number = 0;
    ar(number);
    value = static_cast<ProcessType>(number);
}

void processTypeField(cereal::PortableBinaryOutputArchive &ar, const char *, ProcessType &value)
{
    ar(static_cast<std::int32_t>(value));
}

namespace {
// The largest blob a QByteArray holds.
constexpr std::size_t maxBlobBytes = std::numeric_limits<int>::max() - 64;

// Bytes of each row type in its oldest stored layout (versions only ever added fields):
// texts and reals 8 bytes (a text at least its byte count), integers and process types 4,
// flags 1. The tests compare them with the stored layouts.
constexpr std::array<std::uint64_t, typeCount> minimumRowSizes = {
    24, 16, 16, 16, 32, 88, 40, 24, 16, 32, // 0 to 9
    32, 24, 32, 24, 80, 32, 32, 38, 16, 16, // 10 to 19
    16, 40, 16, 16, 16, 16, 56, 16, 16, 32, // 20 to 29
    32, 32, 24, 24, 16, 32, 24, 48, 32, 32, // 30 to 39
    20, 20, 32, 12, 16, 16, 12, 36, 16, 16, // 40 to 49
    16, 24, 24, 24, 16, 12, 16};            // 50 to 56
} // namespace

// The array is indexed by Type, so a new type needs its size at the matching position; a forgotten
// last entry would read as 0. With 24 bytes for type 0, 240 remaining bytes hold at most 10 rows.
std::uint64_t minimumStoredRowSize(Type type)
{
    return minimumRowSizes[static_cast<std::size_t>(type)];
}

// The untyped pointer must point to the very table type that the callback casts it to.
QByteArray writeBlob(void (*write)(cereal::PortableBinaryOutputArchive &, const void *), const void *table)
{
    std::ostringstream stream(std::ios::out | std::ios::binary);
    {
        // The inner scope ends the archive before the bytes are taken, so all its output is in the
        // stream by then.
        cereal::PortableBinaryOutputArchive ar(stream);
        write(ar, table);
    }
    const std::string bytes = std::move(stream).str();
    // Checked before the cast below, which would otherwise narrow a larger size to a wrong int.
    if (bytes.size() > maxBlobBytes)
        throw cereal::Exception("Table blob of " + std::to_string(bytes.size()) + " bytes exceeds the largest blob");
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

void readBlobOrThrow(const QByteArray &blob, void (*read)(cereal::PortableBinaryInputArchive &, void *), void *target)
{
    std::istringstream stream(std::string(blob.constData(), static_cast<std::size_t>(blob.size())),
                              std::ios::in | std::ios::binary);
    // Bounded: counts in the blob are checked against what it still holds before
    // anything is reserved for them.
    BoundedPortableBinaryInputArchive ar(stream);
    read(ar, target);
}

// After false the target may already be partly filled, depending on how far the callback got, so
// its contents should not be used.
bool readBlob(const QByteArray &blob, void (*read)(cereal::PortableBinaryInputArchive &, void *), void *table)
{
    try {
        readBlobOrThrow(blob, read, table);
        return true;
    } catch (...) {
        // What makes a blob unreadable (a short read, a rejected count, memory) is the
        // same to callers: no table. They decide what to log.
        return false;
    }
}

} // namespace detail

namespace {

template <std::size_t... I>
constexpr auto anyTableWriters(std::index_sequence<I...>)
{
    using Writer = QByteArray (*)(const AnyTable &);
    return std::array<Writer, typeCount>{
        [](const AnyTable &table) { return tableToTableBlob<static_cast<Type>(I)>(std::get<I>(table)); }...};
}

template <std::size_t... I>
constexpr auto anyTableSavers(std::index_sequence<I...>)
{
    using Saver = void (*)(cereal::PortableBinaryOutputArchive &, const AnyTable &);
    return std::array<Saver, typeCount>{[](cereal::PortableBinaryOutputArchive &ar, const AnyTable &table) {
        saveRows<static_cast<Type>(I)>(ar, std::get<I>(table));
    }...};
}

template <std::size_t... I>
constexpr auto anyTableLoaders(std::index_sequence<I...>)
{
    using Loader = void (*)(cereal::PortableBinaryInputArchive &, AnyTable &);
    return std::array<Loader, typeCount>{[](cereal::PortableBinaryInputArchive &ar, AnyTable &target) {
        // Rows go into a local table first, so the target keeps its old contents if loading
        // throws.
        Table<static_cast<Type>(I)> table;
        loadRows<static_cast<Type>(I)>(ar, table);
        target = makeAnyTable<static_cast<Type>(I)>(std::move(table));
    }...};
}

} // namespace

QByteArray tableToTableBlob(const AnyTable &table)
{
    static constexpr auto writers = anyTableWriters(std::make_index_sequence<typeCount>{});
    return writers[table.index()](table);
}

void saveAnyTable(cereal::PortableBinaryOutputArchive &ar, const AnyTable &table)
{
    static constexpr auto savers = anyTableSavers(std::make_index_sequence<typeCount>{});
    // The index comes first because the loader needs it to choose the row layout. This makes the
    // order of Type part of the stored format.
    ar(static_cast<std::int32_t>(table.index()));
    savers[table.index()](ar, table);
}

void loadAnyTable(cereal::PortableBinaryInputArchive &ar, AnyTable &table)
{
    static constexpr auto loaders = anyTableLoaders(std::make_index_sequence<typeCount>{});
    std::int32_t index = 0;
    ar(index);
    // Both bounds are tested while the index is still signed; a -1 cast to std::size_t would
    // become a huge array position.
    if (index >= static_cast<std::int32_t>(typeCount))
        throw cereal::Exception("Invalid 'index' selector when deserializing std::variant");
    if (index < 0)
        throw cereal::Exception("Error traversing variant during load");
    loaders[static_cast<std::size_t>(index)](ar, table);
}

void save(cereal::PortableBinaryOutputArchive &ar, const AnyTable &table)
{
    saveAnyTable(ar, table);
}

void load(cereal::PortableBinaryInputArchive &ar, AnyTable &table)
{
    loadAnyTable(ar, table);
}

void save(cereal::PortableBinaryOutputArchive &ar, const AnyTables &tables)
{
    ar(cereal::make_size_tag(static_cast<std::uint64_t>(tables.size())));
    for (const AnyTable &table : tables)
        saveAnyTable(ar, table);
}

void load(cereal::PortableBinaryInputArchive &ar, AnyTables &tables)
{
    // A stored table takes at least its type and its row count.
    constexpr std::uint64_t tableBytes = 4 + 8;
    std::uint64_t count = 0;
    ar(cereal::make_size_tag(count));
    const std::optional<std::uint64_t> left = bytesLeft(ar);
    // Dividing avoids the overflow that multiplying a huge count could cause. With 100 bytes left,
    // 100 / 12 allows 8 tables, and a count of 9 is refused before anything is reserved.
    if (left && count > *left / tableBytes)
        throw shortRead(detail::saturatingProduct(count, tableBytes), *left);
    AnyTables result;
    // When the remaining size is unknown, the reservation is capped and the vector grows as tables
    // really arrive.
    result.reserve(static_cast<std::size_t>(left ? count : std::min(count, detail::unboundedReserveRows)));
    for (std::uint64_t i = 0; i < count; ++i)
        loadAnyTable(ar, result.emplace_back());
    // Assigned only after every table has loaded, so an exception leaves the caller's list as it
    // was.
    tables = std::move(result);
}

} // namespace zorv::rowapi

/*
 * Keeps tables with their update times in the settings and hands them back when they still fit a
 * given StoreState and identity. Writing runs from collectTableCacheEntries through
 * tableCacheRecordBytes into three settings: a flag, the bytes and their SHA-256. Reading starts
 * in validRecord, which checks flag, checksum, parse and identity in that order before a single
 * entry is looked at. A record that fails one of these checks gives an empty result instead of an
 * error. Writer and parser share one field order, so they have to change together.
 */
#include "tablecache.hpp"

#include "tablestoragekeys.hpp"

#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/tableblob.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSettings>

#include <cereal/archives/portable_binary.hpp>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

namespace zorv::backend {

using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;

namespace {

// The result points into the state, so it must not outlive it. A null pointer means that the key
// is absent, which callers tell apart from an update time that is present but empty.
const QString *findUpdatedAt(const StoreState &state, const QString &key)
{
    for (const auto &[entryKey, updatedAt] : state)
        if (entryKey == key)
            return &updatedAt;
    return nullptr;
}

// A stored table takes at least its type, row count, two key numbers and a text count.
constexpr std::uint64_t minimumEntryBytes = 4 + 8 + 4 + 4 + 8;

// The byte array lives in the INI store of the user scope, the other two in the default store.
QSettings iniSettings()
{
    // QSettings cannot be copied; returning it as a temporary constructs it directly in the
    // caller. The organization and application names have to be the same when the cache is written
    // and read, or another INI file is opened.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
}

} // namespace

// The credential enters the identity only as its hash, which is enough for the equality test in
// validRecord and keeps the plain text out of the stored record.
TableCacheIdentity tableCacheIdentity(const QString &accountCredential, const QString &storeUserName,
                                      const QString &programVersion)
{
    return {sha256Hex(accountCredential.toUtf8()), storeUserName, programVersion};
}

// The 32 digest bytes become 64 lowercase hex digits. The stored checksum is compared as text, so
// a change of letter case or padding would invalidate records already written.
QString sha256Hex(const QByteArray &bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    std::string text;
    const auto *first = reinterpret_cast<const unsigned char *>(digest.constData());
    toHexString(first, first + digest.size(), text);
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// Appends to the entries in the order of allTypes, not in the order of the tables. A type without
// a table, or without an update time in the state, is skipped: selectCachedTables could never
// match such an entry later.
void collectTableCacheEntries(const AnyTables &tables, const StoreState &state, std::vector<TableCacheEntry> &entries)
{
    entries.reserve(entries.size() + zorv::rowapi::typeCount);
    for (Type type : zorv::rowapi::allTypes) {
        const auto table = std::find_if(tables.begin(), tables.end(),
                                        [type](const auto &t) { return zorv::rowapi::typeOf(t) == type; });
        if (table == tables.end())
            continue;
        const QString *updatedAt = findUpdatedAt(state, tableStorageKey(type));
        if (updatedAt == nullptr)
            continue;
        // The major version is written as 0, the one value the readers accept, and the row version
        // is the one this program has for the type.
        entries.push_back({*table, 0, static_cast<std::int32_t>(zorv::rowapi::rowVersion(type)), *updatedAt});
    }
}

// A type is returned only if its major version is 0, its row version is the program's, and its
// update time equals the one in the state. The times are tested for equality, not order, so a
// stored time later than the state's is refused too. Types that fail are simply absent from the
// result.
AnyTables selectCachedTables(const std::vector<TableCacheEntry> &entries, const StoreState &state)
{
    AnyTables result;
    for (Type type : zorv::rowapi::allTypes) {
        // Only the first entry of a type is considered; if its versions do not fit, a second entry
        // of that type is not tried.
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [type](const auto &e) { return zorv::rowapi::typeOf(e.table) == type; });
        if (entry == entries.end() || entry->majorVersion != 0 ||
            entry->rowVersion != static_cast<std::int32_t>(zorv::rowapi::rowVersion(type)))
            continue;
        const QString *updatedAt = findUpdatedAt(state, tableStorageKey(type));
        if (updatedAt != nullptr && updatedAt->toUtf8() == entry->updatedAt.toUtf8())
            result.push_back(entry->table);
    }
    return result;
}

QByteArray tableCacheRecordBytes(const TableCacheRecord &record)
{
    std::ostringstream stream(std::ios::out | std::ios::binary);
    {
        cereal::PortableBinaryOutputArchive ar(stream);
        // The count comes first so that the parser can check it against the remaining bytes before
        // it allocates. The entries follow, then the three identity strings.
        ar(cereal::make_size_tag(static_cast<std::uint64_t>(record.entries.size())));
        for (const TableCacheEntry &entry : record.entries) {
            zorv::rowapi::saveAnyTable(ar, entry.table);
            ar(entry.majorVersion, entry.rowVersion);
            cereal::save(ar, entry.updatedAt);
        }
        cereal::save(ar, record.identity.credentialHash);
        cereal::save(ar, record.identity.storeUserName);
        cereal::save(ar, record.identity.programVersion);
    }
    const std::string bytes = std::move(stream).str();
    // The length is cast to int below, so a record above 2147483647 - 64 bytes is refused here
    // rather than given a wrong length.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - 64))
        throw cereal::Exception("Table cache record of " + std::to_string(bytes.size()) + " bytes is too large");
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

std::optional<TableCacheRecord> parseTableCacheRecord(const QByteArray &bytes)
{
    try {
        std::istringstream stream(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                  std::ios::in | std::ios::binary);
        zorv::BoundedPortableBinaryInputArchive ar(stream);
        std::uint64_t count = 0;
        ar(cereal::make_size_tag(count));
        const std::optional<std::uint64_t> left = ar.bytesLeft();
        // Dividing avoids the overflow that multiplying a huge count by the entry size could
        // cause. With 280 bytes left and 28 bytes as the minimum, a count of 10 passes and 11 is
        // refused, so the reserve below stays in proportion to the input.
        if (!left || count > *left / minimumEntryBytes)
            return std::nullopt;
        TableCacheRecord record;
        record.entries.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            // The entry is filled in place. If a load throws halfway, the whole record is dropped
            // with it, so no partly read list gets out.
            TableCacheEntry &entry = record.entries.emplace_back();
            zorv::rowapi::loadAnyTable(ar, entry.table);
            ar(entry.majorVersion, entry.rowVersion);
            cereal::load(ar, entry.updatedAt);
        }
        cereal::load(ar, record.identity.credentialHash);
        cereal::load(ar, record.identity.storeUserName);
        cereal::load(ar, record.identity.programVersion);
        return record;
    } catch (...) {
        // Short reads, type values outside the 57 types, rows that do not load: the
        // record is not ours, and the tables come from the server instead.
        return std::nullopt;
    }
}

void writeTableCache(const AnyTables &tables, const StoreState &state, const TableCacheIdentity &identity)
{
    TableCacheRecord record;
    collectTableCacheEntries(tables, state, record.entries);
    record.identity = identity;
    // The bytes are built before the first setting is touched: when the size check throws, the
    // previously stored cache is still intact.
    const QByteArray bytes = tableCacheRecordBytes(record);
    const QString checksum = sha256Hex(bytes);
    QSettings().setValue(localSettingsKey(BoolCacheKey::tableCacheAvailable), true);
    iniSettings().setValue(localSettingsKey(ByteArrayIniKey::tableCacheData), bytes);
    QSettings().setValue(localSettingsKey(StringKey::databaseTableCacheChecksum), checksum);
}

namespace {

// The record of the settings when it is whole and this identity's.
std::optional<TableCacheRecord> validRecord(const TableCacheIdentity &identity)
{
    if (!QSettings().value(localSettingsKey(BoolCacheKey::tableCacheAvailable), false).toBool())
        return std::nullopt;
    const QByteArray bytes = iniSettings().value(localSettingsKey(ByteArrayIniKey::tableCacheData)).toByteArray();
    const QString checksum = QSettings().value(localSettingsKey(StringKey::databaseTableCacheChecksum)).toString();
    // The checksum is tested before parsing. It also catches bytes and checksum from different
    // writes, and a missing checksum, since an empty text never equals 64 hex digits.
    if (sha256Hex(bytes) != checksum)
        return std::nullopt;
    std::optional<TableCacheRecord> record = parseTableCacheRecord(bytes);
    if (!record || record->identity.credentialHash.toUtf8() != identity.credentialHash.toUtf8() ||
        record->identity.storeUserName.toUtf8() != identity.storeUserName.toUtf8() ||
        record->identity.programVersion.toUtf8() != identity.programVersion.toUtf8())
        return std::nullopt;
    return record;
}

} // namespace

AnyTables readTableCache(const StoreState &state, const TableCacheIdentity &identity)
{
    const std::optional<TableCacheRecord> record = validRecord(identity);
    return record ? selectCachedTables(record->entries, state) : AnyTables{};
}

// Takes no StoreState, so the table may be older than the server's; the entry carries its update
// time for the caller to judge. Unlike selectCachedTables, the search goes on past an entry whose
// versions do not fit.
std::optional<TableCacheEntry> readCachedEntry(Type type, const TableCacheIdentity &identity)
{
    std::optional<TableCacheRecord> record = validRecord(identity);
    if (!record)
        return std::nullopt;
    for (TableCacheEntry &entry : record->entries)
        if (zorv::rowapi::typeOf(entry.table) == type && entry.majorVersion == 0 &&
            entry.rowVersion == static_cast<std::int32_t>(zorv::rowapi::rowVersion(type)))
            return std::move(entry);
    return std::nullopt;
}

} // namespace zorv::backend

#pragma once

// Names under which tables and the table cache are stored: the key of each table's entry in
// the key-value store ("table_<script name>_0_<row version>"), the keys of the local
// settings, and the hexadecimal text of the cache checksum.

#include "zorvbase/data/tabletype.hpp"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::backend {

// The storage key of table type T; readers take the type and the row version back from it.
template <zorv::rowapi::Type T>
[[nodiscard]] QString tableStorageKey()
{
    const std::string_view name = vnenum::toString<zorv::rowapi::Type>(T);
    return QStringLiteral("table_%1_%2_%3")
        .arg(QLatin1String(name.data(), static_cast<int>(name.size())))
        .arg(std::uint64_t{0})
        .arg(std::uint64_t{zorv::rowapi::rowVersion(T)});
}

// The storage key of a type, or a null text for a value outside the 57 types.
[[nodiscard]] QString tableStorageKey(zorv::rowapi::Type type);

} // namespace zorv::backend

// Value names of the local settings, one enumeration per settings group.
enum class BoolCacheKey : std::int32_t { tableCacheAvailable };
enum class ByteArrayIniKey : std::int32_t { tableCacheData };
enum class StringKey : std::int32_t {
    tubeProfileGeometryDialogRectId,
    tubeProfileGeometryDialogRectName,
    tubeProfileGeometryDialogRectDescription,
    tubeProfileGeometryDialogCircId,
    tubeProfileGeometryDialogCircName,
    tubeProfileGeometryDialogCircDescription,
    databaseTableCacheChecksum,
    sheetPriceWizardLastSheetMaterialText,
};

// "<group>/<value name>"; a value outside its enumeration gives "<group>/".
[[nodiscard]] QString localSettingsKey(BoolCacheKey name);
[[nodiscard]] QString localSettingsKey(ByteArrayIniKey name);
[[nodiscard]] QString localSettingsKey(StringKey name);

// Lower-case hexadecimal text of the bytes [first, last), two digits per byte, into out.
void toHexString(const unsigned char *first, const unsigned char *last, std::string &out);

/*
 * Turns enum values into the key texts under which tables and settings are stored, and bytes into
 * hex text. Table keys come from a lookup array of functions, one per type, while settings keys
 * are joined from a group and a name. In both cases the enum value is the array index, so the
 * order of the enumerators and the arrays has to agree.
 */
#include "tablestoragekeys.hpp"

#include <array>
#include <ios>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <utility>

namespace zorv::backend {

namespace {
template <std::size_t... I>
constexpr auto keyBuilders(std::index_sequence<I...>)
{
    return std::array<QString (*)(), sizeof...(I)>{&tableStorageKey<static_cast<zorv::rowapi::Type>(I)>...};
}
constexpr auto builders = keyBuilders(std::make_index_sequence<zorv::rowapi::typeCount>{});
} // namespace

QString tableStorageKey(zorv::rowapi::Type type)
{
    // Without this check an invalid type would index past the array.
    if (!zorv::rowapi::isValidType(type))
        return {};
    return builders[static_cast<std::size_t>(type)]();
}

} // namespace zorv::backend

namespace {
template <std::size_t N>
QString settingsKey(const char *group, const std::array<const char *, N> &names, std::int32_t value)
{
    // The sign is tested before the cast, since a negative value would become a huge index.
    const char *name = value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : "";
    return QString::fromLatin1(group) + QLatin1Char('/') + QString::fromUtf8(name);
}
} // namespace

QString localSettingsKey(BoolCacheKey name)
{
    static constexpr std::array<const char *, 1> names = {"table_cache_available"};
    return settingsKey("BoolCache", names, static_cast<std::int32_t>(name));
}

QString localSettingsKey(ByteArrayIniKey name)
{
    static constexpr std::array<const char *, 1> names = {"table_cache_data"};
    return settingsKey("ByteArrayIni", names, static_cast<std::int32_t>(name));
}

QString localSettingsKey(StringKey name)
{
    // "database_table_cache_checksum" is at index 6; a name inserted before it would shift it and
    // the names after it.
    static constexpr std::array<const char *, 8> names = {
        "tube_profile_geometry_dialog_rect_id",   "tube_profile_geometry_dialog_rect_name",
        "tube_profile_geometry_dialog_rect_description", "tube_profile_geometry_dialog_circ_id",
        "tube_profile_geometry_dialog_circ_name", "tube_profile_geometry_dialog_circ_description",
        "database_table_cache_checksum",          "sheet_price_wizard_last_sheet_material_text"};
    return settingsKey("String", names, static_cast<std::int32_t>(name));
}

void toHexString(const unsigned char *first, const unsigned char *last, std::string &out)
{
    std::ostringstream stream;
    stream << std::hex << std::setfill('0');
    for (; first != last; ++first)
        stream << std::setw(2) << static_cast<unsigned>(*first);
    stream << std::dec;
    out = stream.str();
}

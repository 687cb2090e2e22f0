#include "zorvbase/databaseutilities.hpp"

#include "zorvbase/data/binaryarchive.hpp"
#include "data/tableblobsupport.hpp"
#include "legacytableimpl.hpp"
#include "zorvbase/data/tableblob.hpp"

#include "vnstd/vnlog.hpp"

#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <exception>
#include <string>

namespace cereal {

void load(JSONInputArchive &ar, QString &text)
{
    // The archive has stepped into the object (or array); its first member is read.
    std::string utf8;
    ar(utf8);
    text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

} // namespace cereal

namespace zorv {

namespace detail {

namespace {

// Bounds of a table text that the JSON parser is not safe beyond. A table text nests four
// levels deep (root, table, row, text), and the parser descends recursively, so a text
// that nests far deeper would exhaust the stack. The parser's conversion of long number
// literals reads out of bounds (a fraction with some 350 leading zeros crashes it); the
// numbers that cereal writes take at most 25 characters.
constexpr int maxLegacyTextNesting = 64;
constexpr std::size_t maxLegacyNumberLength = 64;

bool withinParserBounds(const std::string &text)
{
    int depth = 0;
    std::size_t number = 0; // length of the number literal being scanned
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        const bool numeric = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
        number = numeric ? number + 1 : 0;
        if (number > maxLegacyNumberLength)
            return false;
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxLegacyTextNesting)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The text of a legacy table member; a value that is no string gives the empty text,
// which is no JSON.
std::string checkedTableText(const QJsonValue &value)
{
    const QByteArray utf8 = value.toString().toUtf8();
    std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (!withinParserBounds(text))
        throw cereal::Exception("Legacy table text nests too deep or holds too long a number");
    return text;
}

} // namespace

LegacyTableText::LegacyTableText(const QJsonValue &value)
    : stream(checkedTableText(value))
    , ar(stream)
{
    // The root's first member (or element) is the table; only an array has a size.
    ar.startNode();
    cereal::size_type size = 0;
    ar.loadSize(size);
    count = size;
}

} // namespace detail

namespace {

using LegacyReader = void (*)(const QJsonObject &, rowapi::AnyTables &);

template <std::size_t... I>
constexpr std::array<LegacyReader, rowapi::typeCount> legacyReaders(std::index_sequence<I...>)
{
    return {&readLegacyTable<static_cast<rowapi::Type>(I)>...};
}

} // namespace

QByteArray userTablesToBlob(const rowapi::AnyTables &tables)
{
    return rowapi::detail::writeBlob(
        [](cereal::PortableBinaryOutputArchive &ar, const void *list) {
            rowapi::save(ar, *static_cast<const rowapi::AnyTables *>(list));
        },
        &tables);
}

std::optional<rowapi::AnyTables> blobToUserTables(const QByteArray &blob)
{
    try {
        rowapi::AnyTables tables;
        rowapi::detail::readBlobOrThrow(
            blob,
            [](cereal::PortableBinaryInputArchive &ar, void *list) {
                rowapi::load(ar, *static_cast<rowapi::AnyTables *>(list));
            },
            &tables);
        return tables;
    } catch (const cereal::Exception &e) {
        SPDLOG_ERROR("Table blob invalid:  {}", e.what());
    } catch (const std::exception &e) {
        SPDLOG_ERROR("Table blob invalid:  {}", e.what());
    } catch (...) {
        SPDLOG_ERROR("Table blob invalid (unknown exception)");
    }
    return std::nullopt;
}

QByteArray extractTableBlobFromGetReplyData(const QJsonObject &getReply)
{
    const QString type = getReply.value(QStringLiteral("type")).toString();
    const QJsonValue data = getReply.value(QStringLiteral("data"));
    if (type == QStringLiteral("versionedUserTable"))
        return extractVersionedUserTableBlob(data);
    if (type == QStringLiteral("legacyUserTable"))
        return legacyTableToTableBlob(data);
    SPDLOG_ERROR("Unexpected GET reply type: {}", vnlog::escaped(type.toStdString()));
    return {};
}

QByteArray extractVersionedUserTableBlob(const QJsonValue &data)
{
    if (!data.isString()) {
        SPDLOG_ERROR("GET reply for versioned user table data invalid");
        return {};
    }
    return QByteArray::fromBase64(data.toString().toUtf8());
}

QByteArray legacyTableToTableBlob(const QJsonValue &data)
{
    if (!data.isObject()) {
        SPDLOG_ERROR("GET reply for legacy user table data invalid");
        return {};
    }
    static constexpr auto readers = legacyReaders(std::make_index_sequence<rowapi::typeCount>{});
    const QJsonObject legacy = data.toObject();
    rowapi::AnyTables tables;
    tables.reserve(static_cast<std::size_t>(legacy.size()));
    for (const LegacyReader read : readers)
        read(legacy, tables);
    return userTablesToBlob(tables);
}

} // namespace zorv

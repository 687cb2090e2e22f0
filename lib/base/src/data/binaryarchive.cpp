#include "zorvbase/data/binaryarchive.hpp"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <limits>

namespace zorv {

BoundedPortableBinaryInputArchive::BoundedPortableBinaryInputArchive(std::istream &stream)
    : cereal::PortableBinaryInputArchive(stream)
    , buffer(stream.rdbuf())
{
    const auto in = std::ios::in;
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, in);
    if (here == std::streampos(-1))
        return;
    const std::streampos last = buffer->pubseekoff(0, std::ios::end, in);
    if (last == std::streampos(-1) || buffer->pubseekpos(here, in) != here)
        return;
    end = std::streamoff(last);
}

std::optional<std::uint64_t> BoundedPortableBinaryInputArchive::bytesLeft() const
{
    if (!end)
        return std::nullopt;
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return std::nullopt;
    return static_cast<std::uint64_t>(std::max<std::streamoff>(0, *end - std::streamoff(here)));
}

std::optional<std::uint64_t> bytesLeft(cereal::PortableBinaryInputArchive &ar)
{
    if (const auto *bounded = dynamic_cast<const BoundedPortableBinaryInputArchive *>(&ar))
        return bounded->bytesLeft();
    return std::nullopt;
}

cereal::Exception shortRead(std::uint64_t wanted, std::uint64_t available)
{
    return cereal::Exception("Failed to read " + std::to_string(wanted) + " bytes from input stream! Read " +
                             std::to_string(available));
}

} // namespace zorv

namespace cereal {

namespace {
// The largest text a QString can be decoded from.
constexpr std::uint64_t maxTextBytes = std::numeric_limits<int>::max() - 64;
// Texts from streams of unknown length are read in pieces of this size, so that a bad
// byte count costs no more memory than the data that is really there.
constexpr std::uint64_t unboundedChunkBytes = 1 << 20;
// Texts up to this size are read without a buffer on the heap.
constexpr std::uint64_t shortTextBytes = 256;
} // namespace

void save(PortableBinaryOutputArchive &ar, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    ar(static_cast<std::uint64_t>(utf8.size()));
    ar.saveBinary<1>(utf8.constData(), utf8.size());
}

namespace {

// Reads `size` bytes into `bytes`: at once when the stream's length is known (the size was
// checked against it), else in pieces, so that a bad count costs no more memory than the
// data that is really there.
void loadBytes(PortableBinaryInputArchive &ar, std::uint64_t size, std::optional<std::uint64_t> left, QByteArray &bytes)
{
    bytes.clear();
    const std::uint64_t chunk = left ? size : unboundedChunkBytes;
    for (std::uint64_t done = 0; done < size;) {
        const std::uint64_t piece = std::min(chunk, size - done);
        bytes.resize(static_cast<int>(done + piece));
        ar.loadBinary<1>(bytes.data() + done, static_cast<std::streamsize>(piece));
        done += piece;
    }
}

// The byte count of a text or a byte array, checked against the data left and the size
// Qt can hold.
std::uint64_t loadByteCount(PortableBinaryInputArchive &ar, std::optional<std::uint64_t> &left, const char *what)
{
    std::uint64_t size = 0;
    ar(size);
    left = zorv::bytesLeft(ar);
    if (left && size > *left)
        throw zorv::shortRead(size, *left);
    if (size > maxTextBytes)
        throw Exception(std::string(what) + " of " + std::to_string(size) + " bytes is too long to load");
    return size;
}

} // namespace

void load(PortableBinaryInputArchive &ar, QString &text)
{
    std::optional<std::uint64_t> left;
    const std::uint64_t size = loadByteCount(ar, left, "Text");
    if (size <= shortTextBytes) {
        // Most texts are short: read them on the stack, which spares an allocation.
        char bytes[shortTextBytes];
        ar.loadBinary<1>(bytes, static_cast<std::streamsize>(size));
        text = QString::fromUtf8(bytes, static_cast<int>(size));
        return;
    }
    QByteArray bytes;
    loadBytes(ar, size, left, bytes);
    // The size argument keeps texts with NUL characters whole.
    text = QString::fromUtf8(bytes.constData(), bytes.size());
}

void save(PortableBinaryOutputArchive &ar, const QByteArray &bytes)
{
    ar(static_cast<std::uint64_t>(bytes.size()));
    ar.saveBinary<1>(bytes.constData(), bytes.size());
}

void load(PortableBinaryInputArchive &ar, QByteArray &bytes)
{
    std::optional<std::uint64_t> left;
    const std::uint64_t size = loadByteCount(ar, left, "Byte array");
    loadBytes(ar, size, left, bytes);
}

void save(PortableBinaryOutputArchive &ar, const QVariantMap &map)
{
    save(ar, QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented));
}

void load(PortableBinaryInputArchive &ar, QVariantMap &map)
{
    QByteArray text;
    load(ar, text);
    if (text.isEmpty()) {
        map.clear();
        return;
    }
    // Text that does not parse is damaged data: taken as an empty map it would be lost
    // without a word.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception("User data of " + std::to_string(text.size()) + " bytes is no JSON text: " +
                        error.errorString().toStdString() + " at byte " + std::to_string(error.offset));
    map = document.object().toVariantMap();
}

} // namespace cereal

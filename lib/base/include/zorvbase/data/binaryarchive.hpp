#pragma once

// Portable binary archives over data from outside the process (table blobs from the table
// server, the table cache on disk, document files), and the binary form of texts.
//
// Counts read from such data (row counts, text byte counts) must be checked against what
// the data can still hold before memory is reserved for them.
// BoundedPortableBinaryInputArchive knows how many bytes its stream has left when the
// stream can tell (in-memory and file streams); loads that read counts ask bytesLeft()
// and, for streams that cannot tell, grow their storage only as data arrives.

#include "vngeo/vngeoarchive.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace zorv {

// The archives of document files. Forms shared with scripts ask for it where the two differ.
template <typename Archive>
inline constexpr bool documentArchive = std::is_same_v<Archive, cereal::PortableBinaryOutputArchive> ||
                                        std::is_same_v<Archive, cereal::PortableBinaryInputArchive>;

namespace Internal {
// A list under its name; in a document file its count is first checked against the bytes
// left (every element takes at least elementBytes), with the bound of vngeoarchive.hpp.
using vngeo::Internal::loadList;
} // namespace Internal

class BoundedPortableBinaryInputArchive : public cereal::PortableBinaryInputArchive
{
public:
    // Reads the byte-order flag, like every portable binary input archive.
    explicit BoundedPortableBinaryInputArchive(std::istream &stream);

    // The bytes between the read position and the end of the stream; no value when the
    // stream cannot seek.
    [[nodiscard]] std::optional<std::uint64_t> bytesLeft() const;

private:
    std::streambuf *buffer;
    std::optional<std::streamoff> end;
};

// The bytes left in the stream of an archive, when the archive knows them.
[[nodiscard]] std::optional<std::uint64_t> bytesLeft(cereal::PortableBinaryInputArchive &ar);

// The failure of a read that wants more bytes than the stream holds, with the archive
// library's own wording.
[[nodiscard]] cereal::Exception shortRead(std::uint64_t wanted, std::uint64_t available);

} // namespace zorv

namespace cereal {

// A text: its UTF-8 byte count (unsigned 64 bits) and the bytes, without terminator. Null
// and empty texts both have no bytes; invalid UTF-8 reads as replacement characters.
void save(PortableBinaryOutputArchive &ar, const QString &text);
void load(PortableBinaryInputArchive &ar, QString &text);

// Bytes: their count (unsigned 64 bits) and the bytes.
void save(PortableBinaryOutputArchive &ar, const QByteArray &bytes);
void load(PortableBinaryInputArchive &ar, QByteArray &bytes);

// A map of script values as the indented JSON text of an object, stored as bytes: only
// what JSON carries comes back. JSON text whose top is no object, and no text at all, read
// as the empty map; text that is no JSON throws cereal::Exception naming the parse error.
void save(PortableBinaryOutputArchive &ar, const QVariantMap &map);
void load(PortableBinaryInputArchive &ar, QVariantMap &map);

} // namespace cereal

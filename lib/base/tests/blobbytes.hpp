#pragma once

// Hand-made blob bytes: the numbers of a portable binary archive, little-endian unless
// asked otherwise.

#include <QByteArray>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tablestest {

class BlobBytes
{
public:
    // A blob starts with its byte-order flag: 1 little-endian, 0 big-endian.
    static BlobBytes littleEndian() { return BlobBytes(false).u8(1); }
    static BlobBytes bigEndian() { return BlobBytes(true).u8(0); }
    static BlobBytes raw() { return BlobBytes(false); }

    BlobBytes &u8(std::uint8_t value) { return put(&value, 1); }
    BlobBytes &u32(std::uint32_t value) { return put(&value, 4); }
    BlobBytes &i32(std::int32_t value) { return put(&value, 4); }
    BlobBytes &u64(std::uint64_t value) { return put(&value, 8); }
    BlobBytes &f64(double value) { return put(&value, 8); }
    BlobBytes &text(std::string_view utf8)
    {
        u64(utf8.size());
        bytes.append(utf8);
        return *this;
    }

    [[nodiscard]] QByteArray blob() const { return QByteArray(bytes.data(), static_cast<int>(bytes.size())); }

private:
    explicit BlobBytes(bool swapped)
        : swapped(swapped)
    {
    }

    BlobBytes &put(const void *value, std::size_t size)
    {
        std::string piece(static_cast<const char *>(value), size);
        if (swapped)
            piece = std::string(piece.rbegin(), piece.rend());
        bytes += piece;
        return *this;
    }

    bool swapped;
    std::string bytes;
};

inline std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

} // namespace tablestest

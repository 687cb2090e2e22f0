#pragma once

// The binary shapes (Open CASCADE's BinTools form) that a document file holds: the bytes
// of its solids and of its areas, taken from the file's archive by their text forms alone,
// without the program's document reader. For the benchmarks and tests of the kit's reading.

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace documentshapes {

// The archive inside the document file: a signature of nine bytes, then gzip members (one
// for each piece of the archive, and an empty one that ends several), inflated in turn.
inline bool inflatedArchive(const std::string &file, std::string &archive)
{
    if (file.size() < 9) {
        return false;
    }
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(file.data() + 9));
    stream.avail_in = static_cast<uInt>(file.size() - 9);
    std::array<char, 1 << 16> out{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        archive.append(out.data(), out.size() - stream.avail_out);
        if (result == Z_STREAM_END && stream.avail_in > 0) {
            result = inflateReset(&stream);
        }
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

inline int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// The binary shapes of the texts in the archive whose first line begins with `prefix`
// ("brepkit-solid " for solids, "brepkit-text " for areas): after "<prefix>1" and its
// header lines, the line "bytes N checksum C", then base64 lines up to "end"; after
// "<prefix>2" the same lines, then the N bytes raw.
inline std::vector<std::string> shapeBytes(const std::string &archive, const std::string &prefix)
{
    std::vector<std::string> solids;
    for (std::size_t at = archive.find(prefix); at != std::string::npos; at = archive.find(prefix, at + 1)) {
        const bool packed = archive.compare(at, prefix.size() + 2, prefix + "2\n") == 0;
        if (!packed && archive.compare(at, prefix.size() + 2, prefix + "1\n") != 0) {
            continue;
        }
        std::size_t line = archive.find("\nbytes ", at);
        if (line == std::string::npos) {
            break;
        }
        const std::size_t count = std::strtoull(archive.c_str() + line + 7, nullptr, 10);
        line = archive.find('\n', line + 1) + 1;
        if (packed) {
            solids.push_back(archive.substr(line, count));
            at = line + count;
            continue;
        }
        std::string bytes;
        unsigned bits = 0;
        int held = 0;
        for (std::size_t i = line; i < archive.size(); ++i) {
            const char c = archive[i];
            if (c == '\n') {
                if (archive.compare(i + 1, 4, "end\n") == 0) {
                    break;
                }
                continue;
            }
            const int v = base64Value(c);
            if (v < 0) {
                continue;
            }
            bits = (bits << 6) | static_cast<unsigned>(v);
            held += 6;
            if (held >= 8) {
                held -= 8;
                bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
            }
        }
        solids.push_back(std::move(bytes));
    }
    return solids;
}

inline std::vector<std::string> solidBytes(const std::string &archive)
{
    return shapeBytes(archive, "brepkit-solid ");
}

inline std::vector<std::string> areaBytes(const std::string &archive)
{
    return shapeBytes(archive, "brepkit-text ");
}

} // namespace documentshapes

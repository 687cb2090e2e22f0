/*
 * Turns bytes into base64 text and back, and gives a 64-bit FNV-1a checksum as hexadecimal text.
 * Both encoders size the output string first and then let one routine write through a raw pointer,
 * so the size formulas and that routine must agree. The decoder looks digits up in a table built
 * at compile time from the alphabet the encoders use. It refuses line breaks, so text encoded in
 * lines must be handed to it without them.
 */
#include "textcodec.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace brepkit::Internal {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> decodingTable()
{
    std::array<int, 256> value{};
    // 0 is the value of 'A', so a character outside the alphabet needs a negative mark.
    value.fill(-1);
    for (int k = 0; k < 64; ++k) {
        value[static_cast<unsigned char>(alphabet[k])] = k;
    }
    return value;
}

constexpr std::array<int, 256> digitValue = decodingTable();

} // namespace

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        // Without the cast, a signed char of 0x80 or more would be sign-extended and flip the
        // upper bits of the hash too.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string checksumText(std::string_view bytes)
{
    // Sixteen digits, padded with leading zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
    return text;
}

namespace {

// Encodes the bytes into `out`, which has room for (size + 2) / 3 * 4 characters; returns
// the end of what was written.
char *encodeInto(std::string_view bytes, char *out)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        *out++ = alphabet[v >> 18 & 63];
        *out++ = alphabet[v >> 12 & 63];
        *out++ = alphabet[v >> 6 & 63];
        *out++ = alphabet[v & 63];
    }
    // One or two bytes are left: "M" gives "TQ==", "Ma" gives "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const std::uint32_t v = byte(i) << 16 | (two ? byte(i + 1) << 8 : 0);
        *out++ = alphabet[v >> 18 & 63];
        *out++ = alphabet[v >> 12 & 63];
        *out++ = two ? alphabet[v >> 6 & 63] : '=';
        *out++ = '=';
    }
    return out;
}

} // namespace

std::string encodeBase64(std::string_view bytes)
{
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    encodeInto(bytes, out.data());
    return out;
}

void appendBase64Lines(std::string_view bytes, std::string &out)
{
    // Whole lines take whole groups of three bytes, so each line is encoded on its own.
    static_assert(base64LineLength % 4 == 0);
    constexpr std::size_t bytesPerLine = base64LineLength / 4 * 3;
    const std::size_t characters = (bytes.size() + 2) / 3 * 4;
    // Rounded up, since the last line, even a short one, also ends in a newline. Were the line
    // length 76, 100 bytes would give 136 characters in 2 lines.
    const std::size_t lines = (characters + base64LineLength - 1) / base64LineLength;
    const std::size_t at = out.size();
    out.resize(at + characters + lines);
    char *end = out.data() + at;
    for (std::size_t i = 0; i < bytes.size(); i += bytesPerLine) {
        end = encodeInto(bytes.substr(i, bytesPerLine), end);
        *end++ = '\n';
    }
}

// Appends to what `out` holds. A refused length leaves `out` as it was; a bad digit leaves the
// groups decoded before it. `text` must not view `out`, whose buffer may move when it grows.
bool appendBase64(std::string_view text, std::string &out)
{
    if (text.size() % 4 != 0) {
        return false;
    }
    if (text.empty()) {
        return true;
    }
    const auto digit = [&](std::size_t i) { return digitValue[static_cast<unsigned char>(text[i])]; };
    const std::size_t at = out.size();
    out.resize(at + text.size() / 4 * 3);
    char *end = out.data() + at;
    // Every group but the last is four digits: one test of all four (a non-digit is -1).
    const std::size_t last = text.size() - 4;
    for (std::size_t i = 0; i < last; i += 4) {
        const int a = digit(i);
        const int b = digit(i + 1);
        const int c = digit(i + 2);
        const int d = digit(i + 3);
        if ((a | b | c | d) < 0) {
            out.resize(static_cast<std::size_t>(end - out.data()));
            return false;
        }
        const auto bits = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *end++ = static_cast<char>(bits >> 16 & 255);
        *end++ = static_cast<char>(bits >> 8 & 255);
        *end++ = static_cast<char>(bits & 255);
    }
    // The last group may end in "=" or "==".
    int v[4];
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const char c = text[last + k];
        // "=" can stand only in the third or fourth place.
        if (c == '=' && k >= 2) {
            v[k] = 0;
            ++padding;
            continue;
        }
        // After one "=" only another may follow, so "TQ=A" is refused.
        if (padding > 0 || (v[k] = digit(last + k)) < 0) {
            out.resize(static_cast<std::size_t>(end - out.data()));
            return false;
        }
    }
    const auto bits = static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    *end++ = static_cast<char>(bits >> 16 & 255);
    if (padding < 2) {
        *end++ = static_cast<char>(bits >> 8 & 255);
    }
    if (padding < 1) {
        *end++ = static_cast<char>(bits & 255);
    }
    // The resize above assumed no padding: "TQ==" got room for three bytes and keeps one.
    out.resize(static_cast<std::size_t>(end - out.data()));
    return true;
}

} // namespace brepkit::Internal

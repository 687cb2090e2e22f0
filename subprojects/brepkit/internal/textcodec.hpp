#pragma once

// The byte block that both text forms (B-rep and solid) carry: Open CASCADE's binary form
// of a shape, base64 in lines of fixed length, guarded by a 64-bit FNV-1a checksum written
// as 16 hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brepkit::Internal {

inline constexpr std::size_t base64LineLength = 76;

[[nodiscard]] std::uint64_t fnv1a(std::string_view bytes);

// The checksum of the bytes as written in a text form: 16 lower-case hexadecimal digits.
[[nodiscard]] std::string checksumText(std::string_view bytes);

// Base64 with '=' padding, no line breaks.
[[nodiscard]] std::string encodeBase64(std::string_view bytes);

// Appends the bytes to `out` as base64 in lines of base64LineLength characters, each ended
// by '\n' (the last one possibly shorter); nothing for no bytes.
void appendBase64Lines(std::string_view bytes, std::string &out);

// Appends the bytes of base64 text to `out`. The text is whole groups of four characters,
// padding only in its last group; false (with `out` partly appended) otherwise.
[[nodiscard]] bool appendBase64(std::string_view text, std::string &out);

} // namespace brepkit::Internal

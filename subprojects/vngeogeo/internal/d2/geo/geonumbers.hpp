#pragma once

// Numbers of GEO text: read as a stream in the classic "C" locale extracts them, written
// in fixed notation with nine decimals (the version in general notation), never
// depending on the process locale.

#include <optional>
#include <string>
#include <string_view>

namespace TnGeo {

// From this version on, the header's info block holds seven more fields.
inline constexpr double extendedHeaderVersion = 1.03;

// An optional sign and decimal digits, the whole token, within 32 bits.
[[nodiscard]] std::optional<int> strictInt(std::string_view token);
// Sign, digits with an optional point, an optional exponent; the whole token, finite.
// A value below the smallest subnormal becomes 0.
[[nodiscard]] std::optional<double> strictDouble(std::string_view token);
// The leading integer of the token, clamped to 32 bits; 0 when no digit leads.
[[nodiscard]] int looseInt(std::string_view token);

// Appends the value with nine decimals ("-0.000000000" for minus zero).
void appendFixed(std::string &out, double value);
// Appends the value in general notation with six significant digits (1.03 -> "1.03").
void appendGeneral(std::string &out, double value);
void appendInt(std::string &out, int value);

} // namespace TnGeo

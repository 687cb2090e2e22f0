#pragma once

// The TRUMPF laser machines the program knows, by the code text of their technology
// ("L41", "L3030S", "K02"), and a constant row of machine data for each.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vncam::manufacturer::trumpf {

// The numbers index the technology table: never reorder.
enum class TechnologyCode : std::int32_t {
    L16, L18, L20, L3030S, L3050, L32, L41, L47, L49, L50, L52, L53, L54, L56, L57, L68, L69, L76, L66, L78,
    L81, L94, K02,
};

// The code texts, exact (vnenum::fromString<TechnologyCode> converts them).
constexpr std::array<std::string_view, 23> vnenumNames(TechnologyCode)
{
    return {"L16", "L18", "L20", "L3030S", "L3050", "L32", "L41", "L47", "L49", "L50", "L52", "L53",
            "L54", "L56", "L57", "L68",    "L69",   "L76", "L66", "L78", "L81", "L94", "K02"};
}

// No value for a text that is no code.
[[nodiscard]] std::optional<TechnologyCode> tryParseTechnologyCode(std::string_view text);

struct TechnologyRow
{
    // 0, 1 or 2: selects the machine's breakpoint set and class defaults.
    std::int32_t technologyClass = 0;
    // The machine's sheet format, mm.
    double formatLength = 0;
    double formatWidth = 0;
    double machineValue = 0;
    // m/min.
    double speed1 = 0;
    double speed2 = 0;
    double speed3 = 0;
    // m/s².
    double acceleration1 = 0;
    double acceleration2 = 0;
    double acceleration3 = 0;
    double extra1 = 0;
    double extra2 = 0;
    double extra3 = 0;
};

[[nodiscard]] TechnologyRow technologyTableRow(TechnologyCode code);

} // namespace vncam::manufacturer::trumpf

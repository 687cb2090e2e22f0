#pragma once

// The built-in data of the laser technology: cutting gases, contour kinds with their
// contour codes, the approach data by nozzle, gas and sheet thickness, the nozzle code
// table and the machine class values; and the one lookup through which every table keyed
// by sheet thickness is read.

#include "vncam/manufacturer/trumpf/laser/technologycode.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vncam::manufacturer::trumpf {

enum class LaserGas : std::int32_t { O2 = 0, N2 = 1, CUSTOM = 2, AIR = 3 };
constexpr std::array<std::string_view, 4> vnenumNames(LaserGas)
{
    return {"O2", "N2", "CUSTOM", "AIR"};
}
// The display text; a value outside the enumeration shows its number.
[[nodiscard]] std::string laserGasName(LaserGas gas);

// The kinds of cut contour. Every per-kind array of the technology is indexed by them.
enum class ContourType : std::int32_t { smallContour, mediumContour, bigContour, evaporating, engraving, piercing };
inline constexpr std::size_t contourTypeCount = 6;

// "small contour", "medium contour", ...; a value outside 1 to 5 is "small contour".
[[nodiscard]] std::string_view contourTypeName(ContourType type);
// The contour code of the kind: 300, 200, 100, 500, 400, 600 (evaporating 500, engraving
// 400). A value outside the kinds takes the small contour's code.
[[nodiscard]] std::int32_t contourCode(ContourType type);

// How a contour of one kind is approached. Lengths in mm; approachValue3 is the lead-in
// length that a LEAD_IN block may replace. approachKind is 1, 2 or 3, 0 when unset.
struct ContourApproachEntry
{
    double approachValue1 = 0;
    double approachValue2 = 0;
    double approachValue3 = 0;
    double approachValue4 = 0;
    std::int32_t approachKind = 0;

    friend bool operator==(const ContourApproachEntry &, const ContourApproachEntry &) = default;
};

// One entry per contour kind, in kind order.
using ContourApproachData = std::array<ContourApproachEntry, contourTypeCount>;

// Approach data by thickness key (tenths of a millimetre, whole values).
using ContourDataMap = std::unordered_map<double, ContourApproachData>;

// A table keyed by thickness in tenths of a millimetre.
using ThicknessTable = std::unordered_map<std::int32_t, double>;

// ---- the thickness lookup -----------------------------------------------------------

// The key of a thickness in mm: the integer part of 10 × thickness + 0.5. Kept as a double
// so that no thickness overflows it; not a number for a thickness that is none.
[[nodiscard]] double thicknessKey(double thickness);

// The keys that thickness tables are searched up to: 100 mm.
inline constexpr double largestThicknessKey = 1000;

// The entry that a thickness takes in a table keyed by thickness: the smallest key from the
// thickness key up to 1000; else the largest key from 1000 down to 1; else key 0; else
// end(). So a thickness between two keys takes the next larger key, one beyond the largest
// key the largest. A thickness key that is not a number takes the downward search.
template <typename Map>
[[nodiscard]] typename Map::const_iterator thicknessTableFind(const Map &table, double thickness)
{
    const double wanted = thicknessKey(thickness);
    auto best = table.end();
    if (wanted <= largestThicknessKey) {
        for (auto it = table.begin(); it != table.end(); ++it) {
            const auto key = static_cast<double>(it->first);
            if (key >= wanted && key <= largestThicknessKey &&
                (best == table.end() || key < static_cast<double>(best->first))) {
                best = it;
            }
        }
        if (best != table.end()) {
            return best;
        }
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
        const auto key = static_cast<double>(it->first);
        if (key >= 1 && key <= largestThicknessKey &&
            (best == table.end() || key > static_cast<double>(best->first))) {
            best = it;
        }
    }
    return best != table.end() ? best : table.find(typename Map::key_type{0});
}

// The value a thickness takes; std::out_of_range "Unable to find key in unordered_map."
// when the table has none of the keys searched.
[[nodiscard]] double thicknessTableLookup(const ThicknessTable &table, double thickness);

// The approach data that a thickness takes in the map, with its key; the same
// std::out_of_range for a map without the keys searched.
[[nodiscard]] std::pair<const ContourApproachData &, double> contourDataForThickness(const ContourDataMap &map,
                                                                                    double thickness);

// The built-in approach data for a nozzle and gas: for a known nozzle code (exactly
// "EAV30", or another code of the nozzle code table) or for any other nozzle text. A gas
// without data logs a warning and takes the N2 data.
[[nodiscard]] ContourDataMap contourDataMap(std::string_view nozzleCode, LaserGas gas);

// ---- nozzle codes and machine classes -------------------------------------------------

// The value in mm of a nozzle code of the table ("EAU25", "CAV30", ...), compared
// exactly; nothing for any other text.
[[nodiscard]] std::optional<double> approachCodeValue(std::string_view code);

// The machine flag: true for a machine code that is no known code or whose class is 2.
[[nodiscard]] bool parseTechnologyCode(std::string_view machineCode);

// A value piecewise linear in x over five segments chosen by the machine's class; the
// nozzle's table value replaces the start of the second segment. 0 for an unknown machine.
[[nodiscard]] double interpolateTechnologyValue(std::string_view machineCode, std::string_view nozzleCode, double x);

// The nozzle's table value; else the start of the second segment of the machine's class
// (3.5 for class 0, 2 for classes 1 and 2); else 0.
[[nodiscard]] double nozzleBaseValue(std::string_view nozzleCode, std::optional<TechnologyCode> machine);

} // namespace vncam::manufacturer::trumpf

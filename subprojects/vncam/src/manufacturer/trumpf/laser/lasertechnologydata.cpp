/*
 * Answers questions about gas, contour type, nozzle, sheet thickness and machine from constant
 * tables. The thickness tables are keyed in tenths of a millimetre, the unit thicknessKey
 * produces. approachCodeValue links the two main paths: whether it lists a nozzle decides which
 * approach table contourDataMap picks, and the number it gives replaces the machine's own start
 * value in the interpolation. A caller fetches a map from contourDataMap first, then hands it with
 * a thickness to contourDataForThickness. The shared tables do not change once built, so the
 * functions keep no state between calls.
 */
#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"

#include "vnstd/vnenum.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <span>
#include <stdexcept>

namespace vncam::manufacturer::trumpf {

// A value without a name comes back as its number, so a log line can still show it. The range test
// relies on the enum values running from 0 without gaps.
std::string laserGasName(LaserGas gas)
{
    const auto index = static_cast<std::int32_t>(gas);
    if (index < 0 || index >= static_cast<std::int32_t>(vnenum::names<LaserGas>().size())) {
        return std::to_string(index);
    }
    return std::string(vnenum::toString(gas));
}

std::string_view contourTypeName(ContourType type)
{
    switch (type) {
    case ContourType::mediumContour:
        return "medium contour";
    case ContourType::bigContour:
        return "big contour";
    case ContourType::evaporating:
        return "evaporating";
    case ContourType::engraving:
        return "engraving";
    case ContourType::piercing:
        return "piercing";
    // A value outside the enum matches no case and ends here too, as a small contour.
    case ContourType::smallContour:
        break;
    }
    return "small contour";
}

// The enum value is the position in the table, so the codes must stay in enum order. A value past
// the end gets 300, the first entry.
std::int32_t contourCode(ContourType type)
{
    static constexpr std::array<std::int32_t, contourTypeCount> codes{300, 200, 100, 500, 400, 600};
    const auto index = static_cast<std::size_t>(type);
    return index < codes.size() ? codes[index] : codes[0];
}

double thicknessKey(double thickness)
{
    return std::trunc(10 * thickness + 0.5);
}

namespace {

const char *const noThicknessKey = "Unable to find key in unordered_map.";

} // namespace

// A thickness without a row throws std::out_of_range; no default value stands in for it.
double thicknessTableLookup(const ThicknessTable &table, double thickness)
{
    const auto found = thicknessTableFind(table, thickness);
    if (found == table.end()) {
        throw std::out_of_range(noThicknessKey);
    }
    return found->second;
}

// The first member refers into the map passed in, so that map must outlive the result; with a
// temporary map the reference would dangle. The second is the key of the row that was found, not
// the thickness asked for.
std::pair<const ContourApproachData &, double> contourDataForThickness(const ContourDataMap &map, double thickness)
{
    const auto found = thicknessTableFind(map, thickness);
    if (found == map.end()) {
        throw std::out_of_range(noThicknessKey);
    }
    return {found->second, found->first};
}

namespace {

// One thickness of an approach table: its key and the small, medium and big contours';
// evaporating, engraving and piercing stay unset.
struct ApproachRow
{
    // Tenths of a millimetre: 15 is a 1.5 mm sheet.
    double key;
    ContourApproachEntry small;
    ContourApproachEntry medium;
    ContourApproachEntry big;
};

// O2 for the nozzle codes of the table.
constexpr ApproachRow tableA[] = {
    {10, {0.4, 4, 0, 0, 1}, {0.4, 4, 0, 0, 1}, {0.4, 4, 0, 0, 1}},
    {20, {0.8, 4, 0, 0, 1}, {0.8, 4, 0, 0, 1}, {0.8, 4, 0, 0, 1}},
    {30, {0.8, 4, 0, 0, 1}, {0.8, 4, 0, 0, 1}, {1.2, 4, 0, 0, 1}},
    {40, {0.8, 4, 0, 0, 1}, {0.8, 4, 0, 0, 1}, {1.2, 4, 0, 0, 1}},
    {50, {0.8, 3, 0.25, 0, 2}, {2.6, 6, 0.25, 0, 2}, {2, 4.5, 0.3, 0, 2}},
    {60, {1, 3.5, 0.25, 0, 2}, {3, 5.5, 0.25, 0, 2}, {2.5, 5.25, 0.5, 0, 2}},
    {80, {2.1, 4.4, 0, 0, 2}, {4, 7, 0.25, 0, 2}, {3, 6, 2, 1.5, 2}},
    {100, {3, 5, 0, 0, 2}, {5, 6, 0.25, 0, 2}, {4, 7, 2, 3, 2}},
};

// N2 for the nozzle "EAV30"; the other codes of the table take the same values with
// approach kind 2.
constexpr ApproachRow tableB[] = {
    {40, {0.8, 2.5, 0.3, 0, 1}, {2.1, 2.5, 0.3, 0, 1}, {2.1, 2.5, 0.3, 0, 1}},
    {50, {1.2, 2.5, 0.3, 0, 1}, {2.3, 2.5, 0.3, 0, 1}, {2.3, 2.5, 0.3, 0, 1}},
    {60, {0.5, 2.5, 0.3, 0, 1}, {1.5, 2.5, 0.5, 0, 1}, {1.5, 2.5, 0.5, 0, 1}},
};

// O2 for nozzles outside the table.
constexpr ApproachRow tableD[] = {
    {10, {0.09, 1, 0, 0, 1}, {1, 4, 0, 0, 1}, {0.6, 4, 0, 0, 2}},
    {15, {0.3, 1, 0, 0, 1}, {1.2, 4, 0, 0, 1}, {1, 4, 0, 0, 2}},
    {20, {0.4, 1.5, 0, 0, 1}, {1.5, 4, 0, 0, 2}, {1.5, 4, 0, 0, 1}},
    {25, {0.6, 2, 0, 0, 1}, {2, 4, 0, 0, 2}, {2, 4, 0, 0, 1}},
    {30, {0.6, 2, 0, 0, 1}, {2.5, 4, 0, 0, 2}, {2.5, 4, 0, 0, 1}},
    {40, {0.9, 3, 0.3, 0, 1}, {3, 5, 0.3, 0, 2}, {3, 5, 0.3, 0, 1}},
    {50, {1.2, 3, 0.3, 0, 1}, {3.5, 6, 0.3, 0, 2}, {3, 6, 0.3, 0, 1}},
    {60, {0.8, 5, 0.3, 0, 1}, {4, 7, 0.5, 1, 3}, {4, 7, 0.5, 1, 3}},
    {80, {1.1, 5, 0.3, 0, 1}, {4.5, 7, 0.5, 2, 3}, {4.5, 7, 0.5, 1.5, 3}},
    {100, {1.4, 6, 0.3, 0, 1}, {5, 7, 1, 3, 3}, {5, 7, 1, 3, 3}},
    {120, {1.8, 6, 0.3, 0, 1}, {5.5, 8, 1, 3.5, 3}, {7, 8, 1, 3.5, 3}},
    {150, {1.8, 7, 0.3, 0, 1}, {6, 10, 1.5, 3.5, 3}, {7, 10, 1.5, 3.5, 3}},
    {200, {3.9, 7, 0.3, 0, 1}, {6.5, 10, 2, 4, 3}, {7, 10, 2, 5, 3}},
    {250, {7, 10, 0.3, 0, 1}, {7, 10, 2, 5, 3}, {7, 12, 2, 5, 3}},
};

// N2 for nozzles outside the table.
constexpr ApproachRow tableE[] = {
    {10, {0.09, 1, 0, 0, 1}, {0.6, 4, 0, 0, 2}, {1, 4, 0, 0, 1}},
    {15, {0.14, 1, 0, 0, 1}, {1, 4, 0, 0, 2}, {1.2, 4, 0, 0, 1}},
    {20, {0.29, 1.5, 0, 0, 2}, {1.5, 4, 0, 0, 2}, {1.5, 4, 0, 0, 2}},
    {25, {0.4, 2, 0, 0, 2}, {2, 4, 0, 0, 2}, {2, 4, 0, 0, 2}},
    {30, {0.5, 2, 0, 0, 2}, {2.5, 4, 0, 0, 2}, {2.5, 4, 0, 0, 2}},
    {40, {0.7, 3, 0.3, 0, 2}, {3, 5, 0.3, 0, 2}, {3, 5, 0.3, 0, 2}},
    {50, {1.1, 3, 0.3, 0, 2}, {3.5, 6, 0.3, 0, 2}, {3.5, 6, 0.3, 0, 2}},
    {60, {1.5, 5, 0.3, 0, 2}, {4, 7, 0.5, 0, 2}, {4, 7, 0.5, 0, 2}},
    {80, {1.4, 5, 0.3, 0, 2}, {4.5, 7, 0.5, 0, 2}, {4.5, 7, 0.5, 0, 2}},
    {100, {1.7, 6, 0.3, 0, 2}, {5, 7, 1, 0, 2}, {5, 7, 1, 0, 2}},
    {120, {3.4, 6, 0.3, 0, 2}, {5.5, 8, 1, 0, 2}, {5.5, 8, 1, 0, 2}},
    {150, {4.2, 7, 0.3, 0, 2}, {6, 10, 1.5, 0, 2}, {6, 10, 1.5, 0, 2}},
    {200, {4.2, 7, 0.3, 0, 2}, {6.5, 10, 2, 0, 2}, {6.5, 10, 2, 0, 2}},
    {250, {7, 10, 0.3, 0, 2}, {7, 10, 2, 0, 2}, {7, 10, 2, 0, 2}},
};

// The rows as a map; `kind`, when given, replaces every approach kind of the three contours.
ContourDataMap mapOf(std::span<const ApproachRow> rows, std::optional<std::int32_t> kind = std::nullopt)
{
    ContourDataMap map;
    for (const ApproachRow &row : rows) {
        // Creates the entry on first use; a repeated key would overwrite the earlier row's
        // contours.
        ContourApproachData &data = map[row.key];
        data[static_cast<std::size_t>(ContourType::smallContour)] = row.small;
        data[static_cast<std::size_t>(ContourType::mediumContour)] = row.medium;
        data[static_cast<std::size_t>(ContourType::bigContour)] = row.big;
        if (kind) {
            // Relies on the small, medium and big contours being the enum values 0 to 2.
            for (std::size_t i = 0; i < 3; ++i) {
                data[i].approachKind = *kind;
            }
        }
    }
    return map;
}

} // namespace

// The maps are built on the first call and then shared; the caller gets a copy and may change it
// freely. A gas other than O2 or N2 is logged and served with the N2 data.
ContourDataMap contourDataMap(std::string_view nozzleCode, LaserGas gas)
{
    // The three sets have data for O2 and N2 only.
    static const ContourDataMap a = mapOf(tableA);
    static const ContourDataMap b = mapOf(tableB);
    static const ContourDataMap c = mapOf(tableB, 2);
    static const ContourDataMap d = mapOf(tableD);
    static const ContourDataMap e = mapOf(tableE);
    // Listed and unlisted nozzles use different tables, and only the presence of a value counts
    // here, not its size.
    const bool known = approachCodeValue(nozzleCode).has_value();
    const ContourDataMap &oxygen = known ? a : d;
    // With N2, "EAV30" keeps approach kind 1, "CAV30" gets the same distances with kind 2, and an
    // unlisted nozzle reads the separate table.
    const ContourDataMap &nitrogen = known ? (nozzleCode == "EAV30" ? b : c) : e;
    if (gas == LaserGas::O2) {
        return oxygen;
    }
    if (gas != LaserGas::N2) {
        SPDLOG_WARN("Warning: do not have approach settings for gas type {}.  Using N2 instead.", laserGasName(gas));
    }
    return nitrogen;
}

// The match is exact, including case. An empty result means the nozzle is not listed, which
// callers use as a test of its own.
std::optional<double> approachCodeValue(std::string_view code)
{
    static constexpr std::pair<std::string_view, double> codes[] = {
        {"CAU25", 3.4695}, {"CAU30", 3.4695}, {"CAU40", 3.4695}, {"CAU60", 4.4695},
        {"CAU100", 6.6095}, {"CAV30", 8.0},   {"EAU25", 3.4695}, {"EAU30", 3.4695},
        {"EAU40", 3.4695}, {"EAU60", 4.4695}, {"EAU100", 6.6095}, {"EAV30", 8.0},
        {"EAK40", 3.4695}, {"EAQ60", 6.6095}, {"EAQ75", 6.6095}, {"EAQ95", 6.6095},
    };
    for (const auto &[text, value] : codes) {
        if (text == code) {
            return value;
        }
    }
    return std::nullopt;
}

// Gives a yes or no, not the parsed code: true for machine class 2, and also for a text that
// cannot be parsed.
bool parseTechnologyCode(std::string_view machineCode)
{
    const auto code = tryParseTechnologyCode(machineCode);
    return !code || technologyTableRow(*code).technologyClass == 2;
}

namespace {

// One straight piece of a curve. It includes xStart and excludes xEnd, so x = 1.2 already belongs
// to the second piece.
struct InterpolationSegment
{
    double xStart;
    double xEnd;
    double yStart;
    double yEnd;
};

using InterpolationRow = std::array<InterpolationSegment, 5>;

// By machine class. The last segment ends at 1e16, an open end.
constexpr std::array<InterpolationRow, 3> interpolationRows{{
    {{{0, 1.2, 0, 0}, {1.2, 19, 3.5, 14}, {19, 27, 14, 17.5}, {27, 127, 90, 90}, {127, 1e16, 90, 90}}},
    {{{0, 1.2, 0, 0}, {1.2, 16, 2, 14}, {16, 36, 14, 17.5}, {36, 46, 30, 30}, {46, 1e16, 55, 55}}},
    {{{0, 1.2, 0, 0}, {1.2, 16, 2, 14}, {16, 31, 14, 16.5}, {31, 41, 32.5, 32.5}, {41, 1e16, 40, 40}}},
}};

// The class is the row number; at() throws std::out_of_range for a class other than 0, 1 or 2.
const InterpolationRow &interpolationRow(TechnologyCode machine)
{
    return interpolationRows.at(static_cast<std::size_t>(technologyTableRow(machine).technologyClass));
}

} // namespace

// An unparsable machine code gives 0, even when the nozzle is listed.
double interpolateTechnologyValue(std::string_view machineCode, std::string_view nozzleCode, double x)
{
    const auto machine = tryParseTechnologyCode(machineCode);
    if (!machine) {
        return 0;
    }
    // A copy, because the nozzle may change one of its values below and the table is constant.
    InterpolationRow row = interpolationRow(*machine);
    if (const auto nozzle = approachCodeValue(nozzleCode)) {
        // Only the start of the second piece moves; its end stays at 14. For class 1 and x = 8.6,
        // halfway from 1.2 to 16, an unlisted nozzle gives (2 + 14) / 2 = 8, while "CAU25" gives
        // (3.4695 + 14) / 2 = 8.73475.
        row[1].yStart = *nozzle;
    }
    std::size_t k = 0;
    // Stopping at 4 keeps the index inside the row: whatever fits no earlier piece, NaN included,
    // takes the last one.
    while (k < 4 && !(x < row[k].xEnd)) {
        ++k;
    }
    const InterpolationSegment &s = row[k];
    // Pieces with equal ends give a constant, and neighbours need not meet: in class 0 the value
    // climbs towards 17.5 just below x = 27 and is 90 from there on.
    return s.yStart + (s.yEnd - s.yStart) / (s.xEnd - s.xStart) * (x - s.xStart);
}

// This is the value interpolateTechnologyValue starts its second piece with. A listed nozzle wins
// over the machine; otherwise class 0 gives 3.5 and classes 1 and 2 give 2. With neither, the
// result is 0.
double nozzleBaseValue(std::string_view nozzleCode, std::optional<TechnologyCode> machine)
{
    if (const auto nozzle = approachCodeValue(nozzleCode)) {
        return *nozzle;
    }
    return machine ? interpolationRow(*machine)[1].yStart : 0.0;
}

} // namespace vncam::manufacturer::trumpf

/*
 * Derives laser cutting parameters from either an LST job or a technology document held as a
 * property tree. For a job, the technology identifiers it mentions are collected, looked up as
 * rows of LTT_STAMM and turned into one cut technology per identifier; where a row or value is
 * missing or unusable, thickness tables and fixed defaults step in. For a document, three contour
 * sizes fill a single technology that starts from the same defaults. Missing sheet or machine data
 * ends the extraction with an empty result. Lengths are kept in mm, speeds in mm/s and
 * accelerations in mm/s².
 */
#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"

#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"

#include <boost/property_tree/ptree.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <utility>

namespace vncam::manufacturer::trumpf {

namespace {

// m/min to mm/s.
constexpr double metresPerMinute = 1000.0 / 60.0;
// inches/min to mm/s.
constexpr double inchesPerMinute = 0.4233333333333333;
constexpr double millimetresPerInch = 25.4;
// Messages show speeds in m/min and accelerations in m/s².
constexpr double toMetresPerMinute = 0.06;
constexpr double toMetresPerSecondSquared = 0.001;

// Held in mm/s². accelerationValue repeats it in its messages as the literal 10, so the two must
// change together; the same goes for the pierce time and pierceTimeValue.
constexpr double defaultAcceleration = 10000.0; // 10 m/s²
constexpr double defaultPierceTime = 1.0;
constexpr double defaultNozzleDistance = 1.0;
constexpr std::int32_t defaultLaserPower = 3000;

const std::string lttStamm = "LTT_STAMM";
const std::string lttCalls = "LTT_CALLS";
const std::string setupBlock = "EINRICHTEPLAN_INFO";
const std::string sheetBlock = "SHEET_TECH";

// The per-contour arrays are indexed by the enumerator's value. typeOf is the way back, and
// readCutTechnology writes the same indices as plain numbers, so the order of the enumerators must
// not change on its own.
std::size_t slot(ContourType type)
{
    return static_cast<std::size_t>(type);
}

// Anything but oxygen, air included, uses the nitrogen tables.
bool isNitrogenTable(LaserGas gas)
{
    return gas != LaserGas::O2;
}

} // namespace

// ---- technologies by name and the built-in defaults ---------------------------------

std::optional<CutTechnology> findTechnologyByName(const std::vector<CutTechnology> &technologies,
                                                  std::string_view name)
{
    const auto found = std::find_if(technologies.begin(), technologies.end(),
                                    [name](const CutTechnology &technology) { return technology.name == name; });
    if (found == technologies.end()) {
        return std::nullopt;
    }
    return *found;
}

// Searches the technologies of the job; its machine and thickness matter only when the list is
// empty and a default has to be made.
CutTechnology technologyByName(const LaserTechnology &technology, std::string_view name)
{
    return technologyByName(technology.cutTechnologies, technology.machine.machine, technology.sheet.thickness, name);
}

// Falls back in steps: the exact name, then the first technology of the list, then a built-in
// default. An unknown name thus gives the same result as an empty one. For a job the list follows
// the sorted identifiers, so the first is the lowest in byte order, not the first that the job
// mentions.
CutTechnology technologyByName(const std::vector<CutTechnology> &technologies, std::string_view machineCode,
                               double thickness, std::string_view name)
{
    if (!name.empty()) {
        if (auto found = findTechnologyByName(technologies, name)) {
            return std::move(*found);
        }
    }
    if (technologies.empty()) {
        return defaultTechnology(machineCode, thickness);
    }
    return technologies.front();
}

// The result is in m/min. defaultTechnology and readCutTechnology multiply it by metresPerMinute
// before they store it.
double defaultCuttingSpeed(double thickness)
{
    static const ThicknessTable speeds{{10, 15.0}, {20, 12.0}, {30, 8.0},   {40, 6.5},   {50, 4.0},
                                       {60, 3.5},  {80, 2.0},  {100, 1.3}, {120, 1.0}, {150, 0.8}};
    return thicknessTableLookup(speeds, thickness);
}

// Gives a radius in mm, not a diameter. The machine flag chooses between the two nitrogen tables
// and has no effect for oxygen.
double defaultNozzleRadius(bool machineFlag, LaserGas gas, double thickness)
{
    static const ThicknessTable n1{{15, 0.35}, {25, 0.4}, {30, 0.5}, {40, 0.575}, {50, 0.675}};
    static const ThicknessTable n2{{15, 0.7}, {25, 0.85}, {30, 1.0}, {40, 1.15}, {50, 1.35}};
    static const ThicknessTable n3{{15, 0.85}, {20, 1.0}, {25, 1.15}, {30, 1.35}, {50, 1.35}};
    const ThicknessTable &table = !isNitrogenTable(gas) ? n1 : (machineFlag ? n3 : n2);
    return thicknessTableLookup(table, thickness);
}

// Gas and machine flag together choose one of four tables: k1 and k2 without the flag, k3 and k4
// with it, the second of each pair for nitrogen.
double defaultKerf(LaserGas gas, bool machineFlag, double thickness)
{
    static const ThicknessTable k1{{20, 0.3}, {40, 0.35}, {60, 0.4}, {100, 0.45}, {150, 0.5}, {250, 0.55}};
    static const ThicknessTable k2{{15, 0.25}, {30, 0.3}, {50, 0.35}, {80, 0.4}, {120, 0.45}};
    static const ThicknessTable k3{{20, 0.25}, {30, 0.3}, {60, 0.35}, {100, 0.4}, {150, 0.45}};
    static const ThicknessTable k4{{20, 0.2}, {30, 0.25}, {50, 0.3}, {250, 0.35}};
    const bool nitrogen = isNitrogenTable(gas);
    const ThicknessTable &table = machineFlag ? (nitrogen ? k4 : k3) : (nitrogen ? k2 : k1);
    return thicknessTableLookup(table, thickness);
}

// Builds a nitrogen technology from the thickness alone, with one value for all contour types. A
// table speed of 6.5 m/min is stored as 108.33 mm/s. Name, nozzle and focus diameters keep their
// initial values. extractCutTechnology uses the result as a base and overwrites parts of it.
CutTechnology defaultTechnology(std::string_view machineCode, double thickness)
{
    const bool machineFlag = parseTechnologyCode(machineCode);
    CutTechnology technology;
    technology.gas = LaserGas::N2;
    technology.contourData = approachDataWithLeadIns(nullptr, "", LaserGas::N2, machineFlag, thickness);
    technology.kerfs.fill(defaultKerf(LaserGas::N2, machineFlag, thickness));
    technology.nozzleRadius = defaultNozzleRadius(machineFlag, LaserGas::N2, thickness);
    technology.nozzleDistance = defaultNozzleDistance;
    const double speed = metresPerMinute * defaultCuttingSpeed(thickness);
    technology.cuttingSpeeds.fill(speed);
    for (std::size_t i = 0; i < 3; ++i) {
        technology.reducedCuttingSpeeds[i] = speed;
    }
    technology.cuttingAccelerations.fill(defaultAcceleration);
    technology.pierceTimes.fill(defaultPierceTime);
    technology.gasPressures.fill(20.0);
    return technology;
}

namespace {

// A LEAD_IN length in mm: the field's value in mm or inches, when it lies in 0 to 10 mm.
std::optional<double> leadInLength(const Program &job, std::uint32_t field)
{
    static const std::string block = "LEAD_IN";
    // Unit and value come from different places, the catalogue and row 0, and both must be
    // present.
    const auto unit = job.identifierUnit(block, field);
    const auto value = job.doubleValue(block, field, 0);
    if (!unit || !value) {
        return std::nullopt;
    }
    double length = *value;
    if (isInchUnit(*unit)) {
        length *= millimetresPerInch;
    } else if (*unit != "mm") {
        return std::nullopt;
    }
    // Checked after the conversion, so the limit is in mm for inch values too: 0.3 in is 7.62 mm
    // and passes, 0.5 in is 12.7 mm and does not. Written as a negation so that a NaN is refused
    // as well.
    if (!(length >= 0 && length <= 10)) {
        return std::nullopt;
    }
    return length;
}

} // namespace

// Takes the approach data of the tables and replaces approachValue3 where the job's LEAD_IN block
// has a usable length: field 200 for small contours, field 220 for both medium and big ones. The
// two fields are independent; one that is missing or out of range leaves the table's value. A null
// job means tables only, as the default technology and the technology document use it.
ContourApproachData approachDataWithLeadIns(const Program *job, std::string_view nozzle, LaserGas gas,
                                            bool machineFlag, double thickness)
{
    ContourApproachData data = approachData(nozzle, gas, machineFlag, thickness);
    if (job == nullptr || !job->hasBlock("LEAD_IN")) {
        return data;
    }
    if (const auto small = leadInLength(*job, 200)) {
        data[slot(ContourType::smallContour)].approachValue3 = *small;
    }
    if (const auto larger = leadInLength(*job, 220)) {
        data[slot(ContourType::mediumContour)].approachValue3 = *larger;
        data[slot(ContourType::bigContour)].approachValue3 = *larger;
    }
    return data;
}

// ---- LTT entries and their values ---------------------------------------------------

LttEntry findLttEntry(const std::string &identifier, const Program &job)
{
    LttEntry entry;
    entry.identifier = identifier;
    const auto block = job.blocks.find(lttStamm);
    if (block == job.blocks.end()) {
        return entry;
    }
    for (const program::Table &table : block->second) {
        // A row's text 10 counts as its name only if the table itself defines that column.
        if (!table.identifiers.contains(10)) {
            continue;
        }
        for (const program::BlockDatum &row : table.data) {
            const auto value = row.values.find(10);
            if (value == row.values.end()) {
                continue;
            }
            const auto *text = std::get_if<std::string>(&value->second);
            if (text != nullptr && *text == identifier) {
                entry.identifiers = table.identifiers;
                entry.values = row.values;
                entry.found = true;
                return entry;
            }
        }
    }
    return entry;
}

namespace {

// Text 10 of every row of the block's first table, when that table defines it. A row
// without the text names nothing.
void appendTableIdentifiers(const Program &job, const std::string &name, std::vector<std::string> &out)
{
    const auto block = job.blocks.find(name);
    // The tests depend on their order: front() may be called only once the block is known to exist
    // and to have a table.
    if (block == job.blocks.end() || block->second.empty() || !block->second.front().identifiers.contains(10)) {
        return;
    }
    for (const program::BlockDatum &row : block->second.front().data) {
        const auto value = row.values.find(10);
        if (value != row.values.end()) {
            if (const auto *text = std::get_if<std::string>(&value->second)) {
                out.push_back(*text);
            }
        }
    }
}

// The technology that laser statements of the programs name: the second of their four values.
void appendProgramIdentifiers(const Program &job, std::vector<std::string> &out)
{
    const auto block = job.blocks.find("PROGRAMM");
    if (block == job.blocks.end() || block->second.empty()) {
        return;
    }
    // Walks the byte code of the first PROGRAMM table, line by line, and looks at the two laser
    // statements only.
    for (const program::BlockDatum &row : block->second.front().data) {
        for (const ByteCodeLine &line : row.byteCode) {
            for (const auto &[opcode, argument] : line) {
                if (opcode != asl::Opcode::TC_LASER_ON && opcode != asl::Opcode::TC_LASER_MACHINING_ON) {
                    continue;
                }
                const auto *list = std::get_if<ByteCodeList>(&argument);
                // Exactly four values are required, which also makes the access to element 1 below
                // valid.
                if (list == nullptr || list->size() != 4) {
                    continue;
                }
                if (const auto *text = std::get_if<std::string>(&(*list)[1])) {
                    out.push_back(*text);
                }
            }
        }
    }
}

} // namespace

// Gathers names from the calls, the LTT rows and the programs, so a name that only a laser
// statement uses gets a technology too. The result is empty if none of the three has one.
std::vector<std::string> lttIdentifiers(const Program &job)
{
    std::vector<std::string> identifiers;
    appendTableIdentifiers(job, lttCalls, identifiers);
    appendTableIdentifiers(job, lttStamm, identifiers);
    appendProgramIdentifiers(job, identifiers);
    // unique removes only neighbouring repeats, so the sort has to come first. It also fixes the
    // order of the entries and of the technologies built from them.
    std::sort(identifiers.begin(), identifiers.end());
    identifiers.erase(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
    return identifiers;
}

namespace {

// The stored kind must match T exactly: an int is not found when a double is asked for.
// numberValue exists to bridge that.
template <typename T>
std::optional<T> entryValue(const LttEntry &entry, std::uint32_t number)
{
    const auto found = entry.values.find(number);
    if (found == entry.values.end()) {
        return std::nullopt;
    }
    if (const auto *value = std::get_if<T>(&found->second)) {
        return *value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> textValue(const LttEntry &entry, std::uint32_t number)
{
    return entryValue<std::string>(entry, number);
}

std::optional<int> intValue(const LttEntry &entry, std::uint32_t number)
{
    return entryValue<int>(entry, number);
}

// Whole numbers are stored as int, so a field holding 20 would look missing to a reader of
// doubles. The int is tried first and widened, then the double.
std::optional<double> numberValue(const LttEntry &entry, std::uint32_t number)
{
    if (const auto value = intValue(entry, number)) {
        return static_cast<double>(*value);
    }
    return entryValue<double>(entry, number);
}

// Returns the power that the entries agree on. Entries without the field, with another unit than W
// or without an int value are passed over. 4000, nothing and 4000 give 4000, while 4000 and 5000
// log an error and give no value, after which extractMachineTechnology assumes its default. The
// first identifier is remembered for that message.
std::optional<std::int32_t> getLaserPower(const std::vector<LttEntry> &entries)
{
    constexpr std::uint32_t powerField = 90;
    std::optional<std::int32_t> power;
    std::string powerIdentifier;
    for (const LttEntry &entry : entries) {
        const auto unit = fieldUnit(entry, powerField);
        if (!unit) {
            continue;
        }
        if (*unit != "W") {
            SPDLOG_WARN("Invalid unit \"{}\" for entry {} in \"{}\"", *unit, powerField, entry.identifier);
            continue;
        }
        const auto value = intValue(entry, powerField);
        if (!value) {
            continue;
        }
        if (!power) {
            power = *value;
            powerIdentifier = entry.identifier;
        } else if (*value != *power) {
            SPDLOG_ERROR("Laser power does not match in LTTS with identifiers {} and {}", powerIdentifier,
                         entry.identifier);
            return std::nullopt;
        }
    }
    return power;
}

// The unit comes from the catalogue, so a field can have a unit without a value in the row. An
// entry whose row was not found has no units, which sends the converters to their defaults.
std::optional<std::string> fieldUnit(const LttEntry &entry, std::uint32_t field)
{
    if (!entry.found) {
        return std::nullopt;
    }
    const auto found = entry.identifiers.find(field);
    if (found == entry.identifiers.end()) {
        return std::nullopt;
    }
    return found->second.unit;
}

// The comparison is exact, including case. Units of speed and acceleration have spellings of their
// own and are tested in their converters.
bool isInchUnit(std::string_view unit)
{
    return unit == "in" || unit == "inch" || unit == "inches";
}

namespace {

// The unit and number of a field. A field without either gives nothing, and the converter
// its "could not determine" warning.
struct FieldReading
{
    std::string unit;
    double value = 0;
};

std::optional<FieldReading> readField(const LttEntry &entry, std::uint32_t field)
{
    auto unit = fieldUnit(entry, field);
    const auto value = numberValue(entry, field);
    if (!unit || !value) {
        return std::nullopt;
    }
    return FieldReading{std::move(*unit), *value};
}

bool inRange(double value, double lowest, double highest)
{
    return value >= lowest && value <= highest; // false for a value that is not a number
}

// The messages in which the two speed converters differ.
struct SpeedTexts
{
    // Filled with contour name, identifier and default speed, in this order. The texts go through
    // fmt::runtime, which gives up the compile-time check, so the number of placeholders must be
    // kept right by hand.
    const char *missing;
    // Filled with unit, field number, identifier and default speed, in this order.
    const char *unknownUnit;
};

// Converts to mm/s: 6 m/min becomes 100 mm/s and 100 in/min becomes 42.33 mm/s. defaultValue is in
// mm/s as well and is turned into m/min for the messages alone.
double speedValue(const LttEntry &entry, double defaultValue, ContourType type, std::uint32_t field,
                  const SpeedTexts &texts)
{
    const double shownDefault = defaultValue * toMetresPerMinute;
    const auto reading = readField(entry, field);
    if (!reading) {
        SPDLOG_WARN(fmt::runtime(texts.missing), contourTypeName(type), entry.identifier, shownDefault);
        return defaultValue;
    }
    // Starting from the default lets the branch for an unknown unit just warn: the speed then
    // still holds the default when it reaches the range check.
    double speed = defaultValue;
    if (reading->unit == "m/min") {
        speed = reading->value * metresPerMinute;
    } else if (reading->unit == "in/min" || reading->unit == "inch/min" || reading->unit == "inches/min") {
        speed = reading->value * inchesPerMinute;
    } else {
        SPDLOG_WARN(fmt::runtime(texts.unknownUnit), reading->unit, field, entry.identifier, shownDefault);
    }
    // The limits are in mm/s, that is 0.006 to 600 m/min, and apply after the conversion.
    if (!inRange(speed, 0.1, 10000)) {
        SPDLOG_WARN("Warning: found a value of {}m/min at entry {} in \"{}\".  Assuming {}m/min.",
                    speed * toMetresPerMinute, field, entry.identifier, shownDefault);
        return defaultValue;
    }
    return speed;
}

} // namespace

// Returns a kerf in mm between 0.05 and 2, or the default. 0.01 in becomes 0.254 mm and passes.
double kerfValue(const LttEntry &entry, double defaultValue, ContourType type, std::uint32_t field)
{
    const auto reading = readField(entry, field);
    if (!reading) {
        SPDLOG_WARN("Warning: could not determine cutting size of {} in \"{}\".  Using {}mm.", contourTypeName(type),
                    entry.identifier, defaultValue);
        return defaultValue;
    }
    double kerf = reading->value;
    if (isInchUnit(reading->unit)) {
        kerf *= millimetresPerInch;
    } else if (reading->unit != "mm") {
        SPDLOG_WARN("Warning: cut size uses unknown unit \"{}\".  Using {}mm as cut size.", reading->unit,
                    defaultValue);
        return defaultValue;
    }
    // Inch values are checked too, in mm: a kerf of 0.1 in is 2.54 mm.
    if (!inRange(kerf, 0.05, 2)) {
        SPDLOG_WARN("Warning: received illegal cut size {}mm from \"{}\".  Using {}mm instead.", kerf,
                    entry.identifier, defaultValue);
        return defaultValue;
    }
    return kerf;
}

// Shares its conversion and limits with reducedCuttingSpeedValue; the two differ in their
// messages.
double cuttingSpeedValue(const LttEntry &entry, double defaultValue, ContourType type, std::uint32_t field)
{
    static constexpr SpeedTexts texts{
        "Warning: could not determine speed of {} in \"{}\".  Using {}m/min.",
        "Warning: got unknown unit \"{}\" for {} in \"{}\".  Using a speed of {}m/min."};
    return speedValue(entry, defaultValue, type, field, texts);
}

double reducedCuttingSpeedValue(const LttEntry &entry, double defaultValue, ContourType type, std::uint32_t field)
{
    static constexpr SpeedTexts texts{
        "Warning: could not determine reduced speed of {} in \"{}\".  Using {}m/min.",
        "Warning: got unknown unit \"{}\" for entry {} in \"{}\".  Using a reduced speed of {}m/min."};
    return speedValue(entry, defaultValue, type, field, texts);
}

// Converts to mm/s²: 10 m/s2 becomes 10000, 100 in/s2 becomes 2540. kind is the slot being filled
// and serves only to word the message: 1 is reduced, 2 is high speed, anything else is normal.
double accelerationValue(const LttEntry &entry, int kind, std::uint32_t field)
{
    constexpr int shownDefault = 10;
    const auto reading = readField(entry, field);
    if (!reading) {
        const char *name = kind == 1 ? "reduced acceleration" : kind == 2 ? "high speed acceleration"
                                                                          : "normal acceleration";
        SPDLOG_WARN("Warning: could not determine {} in \"{}\", assuming {}m/s^2.", name, entry.identifier,
                    shownDefault);
        return defaultAcceleration;
    }
    double acceleration = 0;
    if (reading->unit == "m/s2") {
        acceleration = reading->value * 1000.0;
    } else if (reading->unit == "in/s2" || reading->unit == "inch/s2" || reading->unit == "inches/s2") {
        acceleration = reading->value * millimetresPerInch;
    } else {
        SPDLOG_WARN("Warning: got unknown unit \"{}\" for entry {} in \"{}\".  Using an acceleration of {}m/s^2.",
                    reading->unit, field, entry.identifier, shownDefault);
        return defaultAcceleration;
    }
    // The limits are in mm/s², that is 0.01 to 100 m/s².
    if (!inRange(acceleration, 10, 100000)) {
        SPDLOG_WARN("Warning: found an illegal value of {}m/s^2 at entry {} in \"{}\".  Assuming {}m/s^2.",
                    acceleration * toMetresPerSecondSquared, field, entry.identifier, shownDefault);
        return defaultAcceleration;
    }
    return acceleration;
}

// kind only words the message, as in accelerationValue, with 2 standing for punching here. The
// unit is tested before the value, so even a -1 needs the unit s.
double pierceTimeValue(const LttEntry &entry, int kind, std::uint32_t field)
{
    constexpr int shownDefault = 1;
    const auto reading = readField(entry, field);
    if (!reading) {
        const char *name = kind == 1 ? "reduced piercing" : kind == 2 ? "punching" : "normal piercing";
        SPDLOG_WARN("Warning: could not determine time for {} in \"{}\", assuming {}s.", name, entry.identifier,
                    shownDefault);
        return defaultPierceTime;
    }
    if (reading->unit != "s") {
        SPDLOG_WARN("Invalid unit \"{}\" for entry {} in \"{}\".  Using {}s.", reading->unit, field,
                    entry.identifier, shownDefault);
        return defaultPierceTime;
    }
    // -1 is the table's own "default".
    if (reading->value == -1) {
        // Returned without a warning. Without this step -1 would fail the range check below and be
        // logged as illegal.
        return defaultPierceTime;
    }
    if (!inRange(reading->value, 0, 1000)) {
        SPDLOG_WARN("Warning: found an illegal value of {}s at entry {} in \"{}\".  Assuming {}s.", reading->value,
                    field, entry.identifier, shownDefault);
        return defaultPierceTime;
    }
    return reading->value;
}

// Takes a number in bar as it stands: there is no conversion and no range check. The default comes
// from the caller because it depends on the gas.
double gasPressureValue(const LttEntry &entry, double defaultValue, ContourType type, std::uint32_t field)
{
    const auto reading = readField(entry, field);
    if (!reading) {
        SPDLOG_WARN("Warning: could not determine gas pressure of {} in \"{}\".  Using {}bar.", contourTypeName(type),
                    entry.identifier, defaultValue);
        return defaultValue;
    }
    if (reading->unit != "bar") {
        SPDLOG_WARN("Invalid unit \"{}\" for entry {} in \"{}\".  Using {}bar,", reading->unit, field,
                    entry.identifier, defaultValue);
        return defaultValue;
    }
    return reading->value;
}

// ---- the technology of an LST job ---------------------------------------------------

std::optional<LaserMaterial> materialFromText(const std::string &text)
{
    using M = LaserMaterial;
    // Built once, on the first call, since compiling the expressions is costly compared with
    // searching them.
    static const std::vector<std::pair<std::regex, LaserMaterial>> patterns = [] {
        const std::pair<const char *, LaserMaterial> rows[] = {
            {"1\\.4301", M::stainlessSteel}, {"1\\.0038", M::mildSteel}, {"3\\.3535", M::alu},
            {"St37", M::mildSteel},          {"AlMg3", M::alu},          {"AlSi1", M::alu},
            {"^Alu", M::alu},                {"^VA", M::stainlessSteel}, {"^V2A", M::stainlessSteel},
            {"^V4A", M::stainlessSteel},     {"^ST", M::mildSteel},      {"^MS", M::mildSteel},
            {"^ES", M::mildSteel},           {"^HS", M::mildSteel},      {"^Al", M::mildSteel},
            {"^SC", M::stainlessSteel},      {"^SS", M::stainlessSteel},
        };
        std::vector<std::pair<std::regex, LaserMaterial>> list;
        for (const auto &[pattern, material] : rows) {
            list.emplace_back(std::regex(pattern, std::regex::ECMAScript), material);
        }
        return list;
    }();
    // The first matching row wins, so the order of the rows is part of the rule: "^Alu" has to
    // stand above the shorter "^Al", which matches the same texts. Rows without ^ match anywhere
    // in the text, and case counts. "ST020MD0-N2S0-30-2" gets past the first rows and is mild
    // steel by "^ST".
    for (const auto &[pattern, material] : patterns) {
        if (std::regex_search(text, pattern)) {
            return material;
        }
    }
    return std::nullopt;
}

namespace {

// The machine code that the job names, with its old names replaced.
std::string aliasedMachineCode(const std::string &code)
{
    if (code == "L3030") {
        return "L3030S";
    }
    if (code == "L15") {
        return "L3050";
    }
    return code;
}

// Fails without the setup block, without a machine code or for a machine that cannot be parsed. An
// unknown laser power is no failure: the caller's value comes first, then the one the entries
// agree on, then the default.
std::optional<MachineTechnology> extractMachineTechnology(const Program &job, const std::vector<LttEntry> &entries,
                                                          std::optional<std::int32_t> laserPower)
{
    if (!job.hasBlock(setupBlock)) {
        SPDLOG_ERROR("Error: no {} block present.", setupBlock);
        return std::nullopt;
    }
    const auto code = job.textValue(setupBlock, 10, 0);
    if (!code) {
        SPDLOG_ERROR("Error: {} does not have entry {}", setupBlock, 10);
        return std::nullopt;
    }
    MachineTechnology machine;
    // The replaced name is stored, not the job's own, because extractLaserTechnology later derives
    // the machine flag from this field.
    machine.machine = aliasedMachineCode(*code);
    const auto parsed = tryParseTechnologyCode(machine.machine);
    if (!parsed) {
        SPDLOG_ERROR("Machine not supported: {}", machine.machine);
        return std::nullopt;
    }
    const TechnologyRow row = technologyTableRow(*parsed);
    if (laserPower) {
        machine.laserPower = *laserPower;
    } else if (const auto power = getLaserPower(entries)) {
        machine.laserPower = *power;
    } else {
        SPDLOG_WARN("Warning: could not determine laser power.  Assuming {}W", defaultLaserPower);
        machine.laserPower = defaultLaserPower;
    }
    machine.tableValue = row.machineValue;
    // The table row gives m/min and m/s²; both are stored in mm, as the cutting speeds and
    // accelerations are.
    machine.speeds = {row.speed1 * metresPerMinute, row.speed2 * metresPerMinute, row.speed3 * metresPerMinute};
    machine.accelerations = {row.acceleration1 * 1000.0, row.acceleration2 * 1000.0, row.acceleration3 * 1000.0};
    return machine;
}

// Reads dimensions and thickness from row 0 of the sheet block, each with its own unit, so mm and
// inches may be mixed. 0.125 in becomes 3.175 mm. Material, slat spacing and the load flag are
// left for extractLaserTechnology to set.
std::optional<SheetTechnology> extractSheetTechnology(const Program &job)
{
    if (!job.hasBlock(sheetBlock)) {
        SPDLOG_ERROR("Error: no {} block present.", sheetBlock);
        return std::nullopt;
    }
    constexpr std::array<std::uint32_t, 3> fields{20, 30, 40};
    std::array<std::optional<double>, 3> values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values[i] = job.doubleValue(sheetBlock, fields[i], 0);
    }
    // Every one of the three values is needed before any unit is looked at, because the loop below
    // dereferences them without a test.
    if (!values[0] || !values[1] || !values[2]) {
        SPDLOG_ERROR("Error: {} does not list sheet dimensions", sheetBlock);
        return std::nullopt;
    }
    std::array<double, 3> millimetres{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto unit = job.identifierUnit(sheetBlock, fields[i]);
        const bool inches = unit && isInchUnit(*unit);
        millimetres[i] = inches ? *values[i] * millimetresPerInch : *values[i];
        // Tables are keyed by the thickness, which must therefore be a number.
        const bool usable = unit && (inches || *unit == "mm") && (i != 2 || std::isfinite(millimetres[i]));
        // Index 2 is the thickness, from field 40. If it is not finite, it ends here too, with the
        // same message as a wrong unit.
        if (!usable) {
            SPDLOG_ERROR("Error: {} does not use unit \"mm\" or unit \"in\".", sheetBlock);
            return std::nullopt;
        }
    }
    SheetTechnology sheet;
    sheet.dimX = millimetres[0];
    sheet.dimY = millimetres[1];
    sheet.thickness = millimetres[2];
    return sheet;
}

// Tries the sources in falling priority: the caller's choice, the material texts of the setup and
// sheet blocks, then the LTT entries, and last stainless steel with a warning. A text that names
// no known material does not stop the search.
LaserMaterial getMaterial(const Program &job, const std::vector<LttEntry> &entries,
                          std::optional<LaserMaterial> material)
{
    if (material) {
        return *material;
    }
    for (const auto &[block, field] : {std::pair{setupBlock, 130U}, std::pair{sheetBlock, 240U}}) {
        if (const auto text = job.textValue(block, field, 0)) {
            if (const auto named = materialFromText(*text)) {
                return *named;
            }
        }
    }
    std::optional<LaserMaterial> found;
    std::string foundIdentifier;
    for (const LttEntry &entry : entries) {
        std::optional<LaserMaterial> named;
        if (const auto text = textValue(entry, 100)) {
            named = materialFromText(*text);
        }
        // The entry's own text 100 goes before its identifier, which is tried when the text is
        // missing or unknown.
        if (!named) {
            named = materialFromText(entry.identifier);
        }
        if (!named) {
            continue;
        }
        if (!found) {
            found = named;
            foundIdentifier = entry.identifier;
        } else if (*named != *found) {
            SPDLOG_ERROR("Material does not match in LTTS with identifiers {} and {}", foundIdentifier,
                         entry.identifier);
            // Clearing the result sends a contradiction to the general fallback below. One entry
            // naming aluminium and another mild steel thus end as stainless steel, with an error
            // and a warning logged.
            found.reset();
            break;
        }
    }
    if (found) {
        return *found;
    }
    SPDLOG_WARN("Warning: could not determine material.  Assuming \"{}\".", "SS");
    return LaserMaterial::stainlessSteel;
}

} // namespace

// Runs in a fixed order: identifiers, entries, machine, sheet, then the technologies, which need
// the thickness, material and machine flag found before. Without identifiers, machine or sheet
// there is no result. material, laserPower and gas are wishes of the caller: the first two
// override the job, while gas is a last resort in getGas.
std::optional<LaserTechnology> extractLaserTechnology(const Program &job, std::optional<LaserMaterial> material,
                                                      std::optional<std::int32_t> laserPower,
                                                      std::optional<LaserGas> gas)
{
    const std::vector<std::string> identifiers = lttIdentifiers(job);
    if (identifiers.empty()) {
        SPDLOG_ERROR("No laser technology identifiers found.");
        return std::nullopt;
    }
    std::vector<LttEntry> entries;
    entries.reserve(identifiers.size());
    // An identifier without a row gets an entry as well, so the technologies match the identifiers
    // one to one and in order.
    for (const std::string &identifier : identifiers) {
        entries.push_back(findLttEntry(identifier, job));
    }
    // A warning is enough here: the entries are then all marked as not found, and the technologies
    // are built from defaults.
    if (!job.hasBlock(lttStamm)) {
        SPDLOG_WARN("Warning: program block {} does not exist.", lttStamm);
    }
    auto machine = extractMachineTechnology(job, entries, laserPower);
    if (!machine) {
        return std::nullopt;
    }
    auto sheet = extractSheetTechnology(job);
    if (!sheet) {
        return std::nullopt;
    }
    sheet->material = getMaterial(job, entries, material);
    sheet->hasSheetLoadData = job.hasBlock("SHEET_LOAD_DATA");
    // Fixed slat spacings for jobs; laserTechnologyFromTree takes them from the document instead.
    sheet->xSeparation = 67.0;
    sheet->ySeparation = 15.0;
    // Must stay above the move of the machine data into the result, which may leave the code
    // empty.
    const bool machineFlag = parseTechnologyCode(machine->machine);
    LaserTechnology technology;
    technology.cutTechnologies =
        readCutTechnologies(sheet->thickness, job, entries, sheet->material, machineFlag, gas);
    technology.sheet = *sheet;
    technology.machine = std::move(*machine);
    return technology;
}

// Prefers the gas codes of the row, then a gas name inside the identifier, then a fallback. In the
// fallback the caller's gas counts for mild steel only; other materials get nitrogen.
LaserGas getGas(const LttEntry &entry, LaserMaterial material, std::optional<LaserGas> gas)
{
    std::optional<int> code;
    if (entry.found) {
        const auto normal = intValue(entry, 220);
        const auto reduced = intValue(entry, 230);
        // Two codes that contradict each other settle the matter at once, without a look at the
        // identifier.
        if (normal && reduced && *normal != *reduced) {
            SPDLOG_WARN("Warning: {} lists different gas types for normal cutting ({}) and reduced cutting ({}).  "
                        "Assuming N2.",
                        lttStamm, *normal, *reduced);
            return LaserGas::N2;
        }
        if (normal && !reduced) {
            SPDLOG_WARN("Warning: \"{}\" only specifies the gas type for normal cutting ({}).  Using it for all "
                        "cutting.",
                        entry.identifier, *normal);
        } else if (reduced && !normal) {
            SPDLOG_WARN("Warning: \"{}\" only specifies the gas type for reduced cutting ({}).  Using it for all "
                        "cutting.",
                        entry.identifier, *reduced);
        }
        // The codes are equal here, or at most one is present. With 1 for normal cutting and
        // nothing for reduced, the gas is oxygen for both.
        code = normal ? normal : reduced;
    }
    // Comparing an empty optional with a number gives false, so a missing code passes all three
    // tests, as does an unlisted one such as 7, and the identifier decides.
    if (code == 1) {
        return LaserGas::O2;
    }
    if (code == 2) {
        return LaserGas::N2;
    }
    if (code == 3 || code == 4) {
        SPDLOG_WARN("Warning: got gas type {}, using N2 instead.", code == 3 ? "CUSTOM" : "AIR");
        return LaserGas::N2;
    }
    // The identifier names the gas: "ST020MD0-N2S0-30-2".
    for (const auto &[text, named] : {std::pair{"N2", LaserGas::N2}, {"O2", LaserGas::O2}, {"AI", LaserGas::AIR}}) {
        // The texts are tried in list order, so an identifier that contains both "N2" and "O2"
        // gives nitrogen.
        if (entry.identifier.find(text) != std::string::npos) {
            return named;
        }
    }
    const LaserGas fallback = material == LaserMaterial::mildSteel && gas ? *gas : LaserGas::N2;
    SPDLOG_WARN("Warning: could not determine gas type.  Assuming {}.", laserGasName(fallback));
    return fallback;
}

// Returns half the diameter that the code names, or 0 if it names none; nozzleData treats 0 as
// unreadable. "EAU25" gives 1.25, "CAU100" gives 5 and a plain "2.5" gives 1.25.
double nozzleRadiusFromCode(std::string_view code)
{
    if (code == "EAV30") {
        // An exception to the pattern below, which would read this code as 3.0 mm across and
        // return 1.5.
        return 5.5;
    }
    // "EAU25" is 2.5 mm across, "CAU100" 10.0 mm: a series letter, two letters, then the
    // diameter in tenths. Checked by hand: a regular expression matcher recurses once per
    // digit, and a long code in a job file would overflow the stack.
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string text(code);
    if (code.size() >= 5 && (code[0] == 'C' || code[0] == 'E') && upper(code[1]) && upper(code[2])
        && std::all_of(code.begin() + 3, code.end(), digit)) {
        // The point goes before the last digit: "EAU25" becomes "2.5" and "CAU100" becomes "10.0".
        // The minimum length of five ensures a digit on either side. A shorter code such as "EAU5"
        // stays as it is and then fails as a number.
        text = std::string(code.substr(3, code.size() - 4)) + '.' + code.back();
    }
    // The whole text must be one number; a leading plus is allowed once.
    std::string_view number = text;
    if (!number.empty() && number.front() == '+') {
        // from_chars accepts a minus sign but no plus, so the plus is dropped by hand. The second
        // test refuses "+-2.5", which would otherwise be read as a negative number.
        number.remove_prefix(1);
        if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
            return 0;
        }
    }
    double value = 0;
    const char *end = number.data() + number.size();
    const auto [last, error] = std::from_chars(number.data(), end, value);
    // from_chars stops at the first character that does not fit, so the end is compared as well:
    // "2.5mm" is refused rather than read as 2.5.
    if (number.empty() || error != std::errc{} || last != end) {
        return 0;
    }
    // from_chars also reads texts such as "nan" and "inf". They are passed on undivided, and
    // nozzleData replaces them with the default.
    return std::isfinite(value) ? value / 2 : value;
}

// Pairs the nozzle code with a radius in mm. A code that cannot be used for the radius is still
// returned, because the approach data is looked up by it; only a missing text gives an empty code.
NozzleData nozzleData(const LttEntry &entry, bool machineFlag, LaserGas gas, double thickness)
{
    const double fallback = defaultNozzleRadius(machineFlag, gas, thickness);
    const auto text = textValue(entry, 130);
    if (!text) {
        SPDLOG_WARN("Warning: could not determine nozzle diameter for \"{}\".  Assuming {}mm.", entry.identifier,
                    2 * fallback);
        return {"", fallback};
    }
    const double radius = nozzleRadiusFromCode(*text);
    if (radius == 0 || std::isnan(radius)) {
        SPDLOG_WARN("Warning: could not interpret nozzle diameter value \"{}\".  Assuming {}mm.", *text, 2 * fallback);
        return {*text, fallback};
    }
    // The limits apply to the radius, so diameters from 0.6 to 20 mm pass. The messages show
    // diameters, hence the factor 2.
    if (radius < 0.3 || radius > 10) {
        SPDLOG_WARN("Warning: illegal nozzle diameter {} in \"{}\".  Assuming {}mm.", 2 * radius, entry.identifier,
                    2 * fallback);
        return {*text, fallback};
    }
    return {*text, radius};
}

namespace {

// One value per slot: the readers' (slot, identifier) pairs, read in the order given.
struct Reading
{
    std::size_t slot;
    std::uint32_t field;
};

// The list order sets the order of the warnings, not the place of the values. Slots that are not
// listed keep what they had, and a slot must be below N because the access is not checked.
template <std::size_t N, typename Read>
void readInto(std::array<double, N> &values, std::initializer_list<Reading> readings, Read &&read)
{
    for (const Reading &reading : readings) {
        values[reading.slot] = read(reading);
    }
}

// The reverse of slot: it turns an array index back into the contour type that the messages name.
ContourType typeOf(std::size_t index)
{
    return static_cast<ContourType>(index);
}

// Fills one technology field group by field group. If the entry has a row, the converters decide
// value by value, so one bad field does not affect the others; without a row the whole group gets
// its default after a single warning.
CutTechnology readCutTechnology(double thickness, const Program &job, const LttEntry &entry, LaserMaterial material,
                                bool machineFlag, std::optional<LaserGas> callerGas)
{
    const std::string &id = entry.identifier;
    const bool row = entry.found;
    CutTechnology technology;
    technology.name = id;
    // The gas has to be known first: nozzle default, approach data, kerf default and pressure
    // default all depend on it. The approach data also needs the nozzle, which is why it follows
    // both.
    technology.gas = getGas(entry, material, callerGas);
    NozzleData nozzle = nozzleData(entry, machineFlag, technology.gas, thickness);
    technology.nozzle = std::move(nozzle.nozzle);
    technology.nozzleRadius = nozzle.radius;
    const double defaultSpeed = defaultCuttingSpeed(thickness) * metresPerMinute;
    technology.contourData = approachDataWithLeadIns(&job, technology.nozzle, technology.gas, machineFlag, thickness);
    const double kerf = defaultKerf(technology.gas, machineFlag, thickness);

    if (row) {
        // Pairs of slot and column number: the kerf of slot 0 is in column 460, that of slot 1 in
        // 350 and that of slot 2 in 240.
        readInto(technology.kerfs, {{0, 460}, {1, 350}, {2, 240}},
                 [&](const Reading &r) { return kerfValue(entry, kerf, typeOf(r.slot), r.field); });
    } else {
        SPDLOG_WARN("Warning: could not determine cut sizes for \"{}\", using {}mm instead.", id, kerf);
        technology.kerfs.fill(kerf);
    }

    if (row) {
        // A missing focus column counts as 0 and is not reported.
        const auto focus = [&](std::uint32_t field) { return numberValue(entry, field).value_or(0.0); };
        const double f3000 = focus(3000);
        const double f3030 = focus(3030);
        const double f3020 = focus(3020);
        const double f2990 = focus(2990);
        const double f2980 = focus(2980);
        const double f2970 = focus(2970);
        // Listed by slot: the first three have no column and stay 0, and the others do not follow
        // the order of the column numbers.
        technology.focusDiameters = {0, 0, 0, f2990, f2980, f2970, f3020, f3030, f3000};
    } else {
        SPDLOG_WARN("Warning: could not determine focus diameters in \"{}\".", id);
    }

    // The conditional sends a missing row and a missing column down the same path, to one warning
    // and the default.
    if (const auto distance = row ? numberValue(entry, 280) : std::nullopt) {
        technology.nozzleDistance = *distance;
    } else {
        SPDLOG_WARN("Warning: could not determine nozzle distance in \"{}\".  Assuming {}mm.", id,
                    defaultNozzleDistance);
        technology.nozzleDistance = defaultNozzleDistance;
    }

    if (row) {
        // Speeds are read for six slots, the reduced ones for slots 0 to 2 only. Both use the same
        // default speed, in mm/s.
        readInto(technology.cuttingSpeeds, {{5, 910}, {4, 840}, {3, 770}, {0, 490}, {1, 380}, {2, 270}},
                 [&](const Reading &r) { return cuttingSpeedValue(entry, defaultSpeed, typeOf(r.slot), r.field); });
        readInto(technology.reducedCuttingSpeeds, {{0, 540}, {1, 430}, {2, 320}}, [&](const Reading &r) {
            return reducedCuttingSpeedValue(entry, defaultSpeed, typeOf(r.slot), r.field);
        });
    } else {
        SPDLOG_WARN("Warning: could not determine cutting speeds for \"{}\", using {}m/min instead.", id,
                    defaultSpeed * toMetresPerMinute);
        technology.cuttingSpeeds.fill(defaultSpeed);
        SPDLOG_WARN("Warning: could not determine reduced cutting speeds in \"{}\", using {}m/min instead.", id,
                    defaultSpeed * toMetresPerMinute);
        technology.reducedCuttingSpeeds.fill(defaultSpeed);
    }

    if (row) {
        // The slot doubles as the kind here: 0 is normal, 1 reduced, 2 high speed or, for the
        // pierce times, punching.
        readInto(technology.cuttingAccelerations, {{2, 1160}, {1, 180}, {0, 190}}, [&](const Reading &r) {
            return accelerationValue(entry, static_cast<int>(r.slot), r.field);
        });
        readInto(technology.pierceTimes, {{2, 940}, {1, 2190}, {0, 2090}}, [&](const Reading &r) {
            return pierceTimeValue(entry, static_cast<int>(r.slot), r.field);
        });
    } else {
        SPDLOG_WARN("Warning: could not determine accelerations in\"{}\", using {}m/s^2 instead.", id,
                    defaultAcceleration * toMetresPerSecondSquared);
        technology.cuttingAccelerations.fill(defaultAcceleration);
        SPDLOG_WARN("Warning: could not determine pierce times in \"{}\", using {}s instead.", id, defaultPierceTime);
        technology.pierceTimes.fill(defaultPierceTime);
    }

    // Oxygen defaults to 1 bar, other gases to 20 bar. The value serves as default for single
    // columns and, without a row, for all slots.
    const double pressure = technology.gas == LaserGas::O2 ? 1.0 : 20.0;
    if (row) {
        readInto(technology.gasPressures, {{5, 930}, {4, 860}, {3, 790}, {0, 510}, {1, 400}, {2, 290}},
                 [&](const Reading &r) { return gasPressureValue(entry, pressure, typeOf(r.slot), r.field); });
    } else {
        SPDLOG_WARN("Warning: could not determine gas pressures in \"{}\", using {} bar instead.", id, pressure);
        technology.gasPressures.fill(pressure);
    }
    return technology;
}

} // namespace

// Gives one technology per entry, in the same order, including entries without a row.
std::vector<CutTechnology> readCutTechnologies(double thickness, const Program &job,
                                               const std::vector<LttEntry> &entries, LaserMaterial material,
                                               bool machineFlag, std::optional<LaserGas> gas)
{
    std::vector<CutTechnology> technologies;
    technologies.reserve(entries.size());
    for (const LttEntry &entry : entries) {
        technologies.push_back(readCutTechnology(thickness, job, entry, material, machineFlag, gas));
    }
    return technologies;
}

// ---- the technology of a technology document ------------------------------------------

namespace {

using boost::property_tree::ptree;

// A number of the document: the node's whole text (trailing blanks allowed); a text that is
// no finite number counts as missing.
std::optional<double> numberAt(const ptree &node, const std::string &path)
{
    const auto value = node.get_optional<double>(path);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return *value;
}

// The contour sizes of the document, in reading order, with the slot each fills.
struct ContourSize
{
    const char *key;
    ContourType type;
};
// LARGE has to stay first: both readers below take its values as the reference and compare the
// other sizes with them.
constexpr std::array<ContourSize, 3> contourSizes{{
    {"LARGE", ContourType::bigContour},
    {"MEDIUM", ContourType::mediumContour},
    {"SMALL", ContourType::smallContour},
}};

// The material of a text that the table names exactly.
std::optional<LaserMaterial> namedMaterial(const std::string &text,
                                           const std::array<std::pair<std::string_view, LaserMaterial>, 3> &names)
{
    for (const auto &[name, material] : names) {
        if (text == name) {
            return material;
        }
    }
    return std::nullopt;
}

// Material, thickness and both slat spacings are required; the sheet dimensions are optional and
// become 0. Numbers are taken as they stand, without units.
std::optional<SheetTechnology> extractSheetTechnology(const ptree &tree)
{
    const auto material = tree.get_child_optional("material");
    if (!material) {
        SPDLOG_ERROR("Error: no \"material\" present in input.");
        return std::nullopt;
    }
    const auto materialOf = [](const ptree &node) -> std::optional<LaserMaterial> {
        using M = LaserMaterial;
        // A material number that is present decides alone: if it is unknown, the extraction fails
        // even when the name would be known. With neither of the two, mild steel is assumed.
        if (const auto number = node.get_optional<std::string>("materialNumber")) {
            if (const auto named = namedMaterial(*number, {{{"3.3535", M::alu}, {"1.0038", M::mildSteel},
                                                            {"1.4301", M::stainlessSteel}}})) {
                return named;
            }
            SPDLOG_ERROR("Error: material.materialNumber contains unknown value \"{}\".", *number);
            return std::nullopt;
        }
        if (const auto name = node.get_optional<std::string>("name")) {
            if (const auto named = namedMaterial(*name, {{{"AlMg3", M::alu}, {"1.0038", M::mildSteel},
                                                          {"1.4301", M::stainlessSteel}}})) {
                return named;
            }
            SPDLOG_ERROR("Error: material.name contains unknown value \"{}\".", *name);
            return std::nullopt;
        }
        SPDLOG_WARN("Warning: \"materialNumber\" and \"name\" missing from material\nFallback to \"1.0038\".");
        return LaserMaterial::mildSteel;
    };
    const auto kind = materialOf(*material);
    if (!kind) {
        return std::nullopt;
    }
    SheetTechnology sheet;
    sheet.material = *kind;
    const auto thickness = numberAt(*material, "thickness");
    if (!thickness) {
        SPDLOG_ERROR("Error: \"thickness\" missing from technology.");
        return std::nullopt;
    }
    sheet.thickness = *thickness;
    const auto slats = tree.get_child_optional("slats");
    if (!slats) {
        SPDLOG_ERROR("Error: no \"slats\" present in input.");
        return std::nullopt;
    }
    const auto xSeparation = numberAt(*slats, "xSeparation");
    if (!xSeparation) {
        SPDLOG_ERROR("Error: \"xSeparation\" missing from technology.");
        return std::nullopt;
    }
    const auto ySeparation = numberAt(*slats, "ySeparation");
    if (!ySeparation) {
        SPDLOG_ERROR("Error: \"ySeparation\" missing from technology.");
        return std::nullopt;
    }
    sheet.xSeparation = *xSeparation;
    sheet.ySeparation = *ySeparation;
    sheet.dimX = numberAt(*material, "dimX").value_or(0.0);
    sheet.dimY = numberAt(*material, "dimY").value_or(0.0);
    return sheet;
}

// The laser power: the argument, else that of LARGE (0 without one); other sizes that
// differ only warn.
std::optional<std::int32_t> extractMachineTechnology(const ptree &tree, std::optional<std::int32_t> laserPower)
{
    const auto laser = tree.get_child_optional("laser");
    if (!laser) {
        SPDLOG_ERROR("Error: no \"laser\" present in input.");
        return std::nullopt;
    }
    // A power from the caller skips the contour sizes, so their presence is not checked here;
    // extractCutTechnology still requires them.
    if (laserPower) {
        return laserPower;
    }
    std::int32_t power = 0;
    for (const ContourSize &size : contourSizes) {
        const auto data = laser->get_child_optional(size.key);
        if (!data) {
            SPDLOG_ERROR("Error: laser data missing for contour size {}", size.key);
            return std::nullopt;
        }
        const auto value = data->get_optional<std::int32_t>("laserPower");
        if (!value) {
            continue;
        }
        if (size.type == ContourType::bigContour) {
            // Set in the first round, as LARGE leads the list. If LARGE has no power, the later
            // sizes are compared with 0 and warn, and 0 is returned.
            power = *value;
        } else if (*value != power) {
            SPDLOG_WARN("Warning: laser power changed from {} to {} in contour size {}", power, *value, size.key);
        }
    }
    return power;
}

// Starts from the default technology and overwrites what the document gives: pressure and kerf per
// contour size, gas and nozzle radius once. Speeds, accelerations, pierce times and nozzle
// distance stay at their defaults for the thickness. Pressure, gas, kerf and nozzle radius are
// required in all three sizes, and the first one missing ends the extraction.
std::optional<CutTechnology> extractCutTechnology(const ptree &tree, double thickness)
{
    const auto laser = tree.get_child_optional("laser");
    if (!laser) {
        SPDLOG_ERROR("Error: no \"laser\" present in input.");
        return std::nullopt;
    }
    // The document names no machine: the machine flag of an unknown machine.
    const std::string machineCode;
    const bool machineFlag = parseTechnologyCode(machineCode);
    CutTechnology technology = defaultTechnology(machineCode, thickness);
    for (const ContourSize &size : contourSizes) {
        const std::size_t i = slot(size.type);
        // Marks the round that sets gas and nozzle radius; the later rounds only warn when they
        // differ.
        const bool first = size.type == ContourType::bigContour;
        const auto data = laser->get_child_optional(size.key);
        if (!data) {
            SPDLOG_ERROR("Error: laser data missing for contour size {}.", size.key);
            return std::nullopt;
        }
        const auto pressure = numberAt(*data, "gasPressure");
        if (!pressure) {
            SPDLOG_ERROR("Error: \"gasPressure\" missing in contour size {}.", size.key);
            return std::nullopt;
        }
        technology.gasPressures[i] = *pressure;
        const auto gasText = data->get_optional<std::string>("gas");
        if (!gasText) {
            SPDLOG_ERROR("Error: \"gas\" is missing in contour size {}.", size.key);
            return std::nullopt;
        }
        // "Ai" is accepted and handled as nitrogen, so a document with "N2" in one size and "Ai"
        // in another causes no warning about a change.
        LaserGas gas = LaserGas::N2;
        if (*gasText == "O2") {
            gas = LaserGas::O2;
        } else if (*gasText != "N2" && *gasText != "Ai") {
            SPDLOG_ERROR("Error: \"gas\" set to unknown value \"{}\".", *gasText);
            return std::nullopt;
        }
        if (first) {
            technology.gas = gas;
        } else if (gas != technology.gas) {
            // The message names the gas that is kept.
            if (technology.gas == LaserGas::N2) {
                SPDLOG_WARN("Warning: gas type changed to N2 in contour size {}.", size.key);
            } else {
                SPDLOG_WARN("Warning: gas type changed to 02 in contour size {}.", size.key);
            }
        }
        const auto kerf = numberAt(*data, "kerf");
        if (!kerf) {
            SPDLOG_ERROR("Error: \"kerf\" missing in contour size {}.", size.key);
            return std::nullopt;
        }
        technology.kerfs[i] = *kerf;
        const auto radius = numberAt(*data, "nozzleRadius");
        if (!radius) {
            SPDLOG_ERROR("Error: \"nozzleRadius\" missing in contour size {}.", size.key);
            return std::nullopt;
        }
        if (first) {
            technology.nozzleRadius = *radius;
        } else if (*radius != technology.nozzleRadius) {
            SPDLOG_WARN("Warning: nozzle radius changed in contour size {}.", size.key);
        }
    }
    if (const auto nozzle = tree.get_optional<std::string>("nozzle")) {
        technology.nozzle = *nozzle;
    }
    // The approach data of the default was made for nitrogen without a nozzle. It is looked up
    // again here because gas and nozzle are known only now.
    technology.contourData = approachDataWithLeadIns(nullptr, technology.nozzle, technology.gas, machineFlag, thickness);
    return technology;
}

} // namespace

// The sheet is read first because the technology's defaults depend on its thickness. The result
// holds exactly one cut technology, which gets no name, and of the machine data only the laser
// power is set. If one of the three parts fails there is no result, and the reason has been
// logged.
std::optional<LaserTechnology> laserTechnologyFromTree(const ptree &tree, std::optional<std::int32_t> laserPower)
{
    auto sheet = extractSheetTechnology(tree);
    if (!sheet) {
        return std::nullopt;
    }
    const auto power = extractMachineTechnology(tree, laserPower);
    if (!power) {
        return std::nullopt;
    }
    auto cut = extractCutTechnology(tree, sheet->thickness);
    if (!cut) {
        return std::nullopt;
    }
    LaserTechnology technology;
    technology.sheet = *sheet;
    technology.machine.laserPower = *power;
    technology.cutTechnologies.push_back(std::move(*cut));
    return technology;
}

} // namespace vncam::manufacturer::trumpf

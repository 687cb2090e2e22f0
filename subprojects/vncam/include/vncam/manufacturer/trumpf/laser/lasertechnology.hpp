#pragma once

// The laser technology of one sheet: the sheet, the machine with its limits, and one cut
// technology per laser technology table (LTT) of the job, with gas, nozzle, kerfs, speeds,
// accelerations, pierce times, gas pressures and approach data.
//
// It is read from the blocks of an LST job held in memory (EINRICHTEPLAN_INFO, SHEET_TECH,
// LTT_STAMM, LTT_CALLS, PROGRAMM, LEAD_IN) or from a technology document given as a
// property tree. The readers never throw on bad input: what is missing becomes a default
// with a warning in the log, and what cannot be done without ends the read empty with the
// reason logged. Units: mm, mm/s, mm/s², s, bar, W.

#include "vncam/manufacturer/trumpf/laser/lasertechnologydata.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <boost/property_tree/ptree_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vncam::manufacturer::trumpf {

enum class LaserMaterial : std::int32_t {
    stainlessSteel = 0, // 1.4301
    mildSteel = 1,      // 1.0038, St37
    alu = 2,            // 3.3535, AlMg3
};

struct SheetTechnology
{
    double dimX = 0;
    double dimY = 0;
    double thickness = 0;
    LaserMaterial material = LaserMaterial::stainlessSteel;
    // Slat separations of the machine table.
    double xSeparation = 0;
    double ySeparation = 0;
    bool hasSheetLoadData = false;

    friend bool operator==(const SheetTechnology &, const SheetTechnology &) = default;
};

struct MachineTechnology
{
    // The machine code ("L41"); empty when the input names none.
    std::string machine;
    std::int32_t laserPower = 0;
    // The machine table's value, unchanged.
    double tableValue = 0;
    // Axis speeds, mm/s, and accelerations, mm/s².
    std::array<double, 3> speeds{};
    std::array<double, 3> accelerations{};

    friend bool operator==(const MachineTechnology &, const MachineTechnology &) = default;
};

// The cutting data of one technology table. Arrays of six are indexed by ContourType.
struct CutTechnology
{
    // The LTT identifier; lookups by name compare it.
    std::string name;
    LaserGas gas = LaserGas::O2;
    ContourApproachData contourData{};
    // Small, medium, big contour.
    std::array<double, 3> kerfs{};
    std::array<double, 9> focusDiameters{};
    std::string nozzle;
    double nozzleRadius = 0;
    double nozzleDistance = 0;
    std::array<double, contourTypeCount> cuttingSpeeds{};
    std::array<double, contourTypeCount> reducedCuttingSpeeds{};
    // Normal, reduced, high speed.
    std::array<double, 3> cuttingAccelerations{};
    // Normal piercing, reduced piercing, punching.
    std::array<double, 3> pierceTimes{};
    std::array<double, contourTypeCount> gasPressures{};
    // Selects the thickness table of the approach lengths; no job or document sets it.
    std::int32_t technologyKind = 1;

    friend bool operator==(const CutTechnology &, const CutTechnology &) = default;
};

struct LaserTechnology
{
    SheetTechnology sheet;
    MachineTechnology machine;
    std::vector<CutTechnology> cutTechnologies;

    friend bool operator==(const LaserTechnology &, const LaserTechnology &) = default;
};

// ---- technologies by name and the built-in defaults ---------------------------------

// A copy of the first technology of that name (same bytes, same length); nothing when none.
[[nodiscard]] std::optional<CutTechnology> findTechnologyByName(const std::vector<CutTechnology> &technologies,
                                                                std::string_view name);
// The technology of that name; for an empty name or none found the first technology; for a
// set without technologies the default one of its machine and thickness.
[[nodiscard]] CutTechnology technologyByName(const LaserTechnology &technology, std::string_view name);
// The same over a list, with the machine code and thickness of the default.
[[nodiscard]] CutTechnology technologyByName(const std::vector<CutTechnology> &technologies,
                                             std::string_view machineCode, double thickness, std::string_view name);
// The built-in technology of a machine code and thickness (N2).
[[nodiscard]] CutTechnology defaultTechnology(std::string_view machineCode, double thickness);

// m/min, by thickness.
[[nodiscard]] double defaultCuttingSpeed(double thickness);
// Half the nozzle diameter, mm. Gases other than O2 take the N2 table.
[[nodiscard]] double defaultNozzleRadius(bool machineFlag, LaserGas gas, double thickness);
// mm. Gases other than O2 take the N2 table.
[[nodiscard]] double defaultKerf(LaserGas gas, bool machineFlag, double thickness);

// The approach data of a nozzle, gas, machine and thickness, with the lead-in lengths of
// the job's LEAD_IN block (200 for the small contour, 220 for the medium and big ones)
// where it gives them in mm or inches, between 0 and 10 mm. A null job has no blocks.
[[nodiscard]] ContourApproachData approachDataWithLeadIns(const Program *job, std::string_view nozzle,
                                                          LaserGas gas, bool machineFlag, double thickness);

// ---- LTT entries and their values ---------------------------------------------------

// One technology table of a job: the LTT_STAMM row whose identifier 10 is `identifier`,
// with the definitions of its table.
struct LttEntry
{
    std::string identifier;
    std::map<std::uint32_t, program::Identifier> identifiers;
    program::Values values;
    // False when the job has no such row (both maps are empty then).
    bool found = false;
};

// The first row over the LTT_STAMM tables that define identifier 10 whose text 10 is the
// identifier.
[[nodiscard]] LttEntry findLttEntry(const std::string &identifier, const Program &job);
// The identifiers that the job names: text 10 of the rows of LTT_CALLS and LTT_STAMM, and the
// second of the four values of every TC_LASER_ON and TC_LASER_MACHINING_ON of PROGRAMM;
// sorted, without duplicates.
[[nodiscard]] std::vector<std::string> lttIdentifiers(const Program &job);
// The laser power (identifier 90 in "W") that the found entries agree on; nothing when none
// gives one or two disagree.
[[nodiscard]] std::optional<std::int32_t> getLaserPower(const std::vector<LttEntry> &entries);

// The values of the entry's row; nothing when missing or of another kind. The number value
// takes an int too.
[[nodiscard]] std::optional<std::string> textValue(const LttEntry &entry, std::uint32_t number);
[[nodiscard]] std::optional<int> intValue(const LttEntry &entry, std::uint32_t number);
[[nodiscard]] std::optional<double> numberValue(const LttEntry &entry, std::uint32_t number);

// The unit of a field's definition; nothing when the entry was not found or does not
// define the field.
[[nodiscard]] std::optional<std::string> fieldUnit(const LttEntry &entry, std::uint32_t field);
// Exactly "in", "inch" or "inches".
[[nodiscard]] bool isInchUnit(std::string_view unit);

// The converters of one field of an entry into the technology's units. A missing unit or
// value, an unknown unit and a value out of range each log a warning and give the default.
// mm, 0.05 to 2 (inch values converted first).
[[nodiscard]] double kerfValue(const LttEntry &entry, double defaultValue, ContourType type, std::uint32_t field);
// mm/s from m/min or inches/min, 0.1 to 10000.
[[nodiscard]] double cuttingSpeedValue(const LttEntry &entry, double defaultValue, ContourType type,
                                       std::uint32_t field);
[[nodiscard]] double reducedCuttingSpeedValue(const LttEntry &entry, double defaultValue, ContourType type,
                                              std::uint32_t field);
// mm/s² from m/s² or inches/s², 10 to 100000; default 10000. Kind 0 normal, 1 reduced,
// 2 high speed.
[[nodiscard]] double accelerationValue(const LttEntry &entry, int kind, std::uint32_t field);
// s, 0 to 1000 (-1 stands for the default); default 1. Kind 0 normal piercing, 1 reduced
// piercing, 2 punching.
[[nodiscard]] double pierceTimeValue(const LttEntry &entry, int kind, std::uint32_t field);
// bar.
[[nodiscard]] double gasPressureValue(const LttEntry &entry, double defaultValue, ContourType type,
                                      std::uint32_t field);

// ---- the technology of an LST job ---------------------------------------------------

// The material a text names ("1.4301", "St37", "AlMg3", "V2A...", ...): regular
// expressions searched anywhere in the text, the first that matches decides.
[[nodiscard]] std::optional<LaserMaterial> materialFromText(const std::string &text);

// The technology of the job; the optionals, when given, replace what the job says. Nothing
// when the job names no technology table, lacks its machine or sheet, or names an unknown
// machine.
[[nodiscard]] std::optional<LaserTechnology> extractLaserTechnology(const Program &job,
                                                                    std::optional<LaserMaterial> material,
                                                                    std::optional<std::int32_t> laserPower,
                                                                    std::optional<LaserGas> gas);

// One cut technology per entry, in entry order.
[[nodiscard]] std::vector<CutTechnology> readCutTechnologies(double thickness, const Program &job,
                                                             const std::vector<LttEntry> &entries,
                                                             LaserMaterial material, bool machineFlag,
                                                             std::optional<LaserGas> gas);
// The entry's cutting gas: its gas codes 220 and 230, else its identifier text, else a
// fallback by material.
[[nodiscard]] LaserGas getGas(const LttEntry &entry, LaserMaterial material, std::optional<LaserGas> gas);

struct NozzleData
{
    std::string nozzle;
    double radius = 0;
};
// The nozzle text (identifier 130) and its radius, the default radius where it gives none.
[[nodiscard]] NozzleData nozzleData(const LttEntry &entry, bool machineFlag, LaserGas gas, double thickness);
// The radius a nozzle code stands for ("EAU25" 1.25, "CAU100" 5.0, "1.7" 0.85, "EAV30"
// 5.5); 0 for a text that is no number.
[[nodiscard]] double nozzleRadiusFromCode(std::string_view code);

// ---- the technology of a technology document ------------------------------------------

// The sheet (material, thickness, size), the slats and one cut technology from the laser
// data of the three contour sizes LARGE, MEDIUM and SMALL. A laser power given here
// replaces the document's. Nothing when a required item is missing or wrong.
[[nodiscard]] std::optional<LaserTechnology> laserTechnologyFromTree(const boost::property_tree::ptree &tree,
                                                                     std::optional<std::int32_t> laserPower);

} // namespace vncam::manufacturer::trumpf

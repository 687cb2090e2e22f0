/*
 * Classifies contours by area and sheet thickness, and reads the matching times, speeds,
 * accelerations, approach data and microjoint widths. Everything that depends on thickness goes
 * through the lookups shared with the technology data, so a thickness without a row throws
 * std::out_of_range. Speed and acceleration are two readings of one number: the last digit selects
 * the acceleration, the digits before it the speed.
 */
#include "manufacturer/trumpf/laser/lasertechnologyutils.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <cstddef>

namespace vncam::manufacturer::trumpf {

namespace {

// Sorted by key. Up to 6 mm the medium and big thresholds are equal: no medium contours.
constexpr std::array<ContourSizeRow, 14> contourSizes{{
    {10, 0.2, 3, 3},
    {15, 0.3, 3, 3},
    {20, 0.4, 4, 4},
    {25, 1, 6, 6},
    {30, 1, 8, 8},
    {40, 2.5, 18, 18},
    {50, 3, 28, 28},
    {60, 4, 38, 38},
    {80, 6, 50, 95},
    {100, 10, 60, 120},
    {120, 16, 100, 170},
    {150, 35, 200, 400},
    {200, 80, 300, 600},
    {250, 200, 1000, 1000},
}};

// Areas are compared with this margin, so that an area computed a little small still
// reaches its class.
constexpr double areaMargin = 0.01;

std::size_t index(ContourType type)
{
    return static_cast<std::size_t>(type);
}

} // namespace

// Storing row positions as table values lets the size rows follow the same thickness lookup as the
// other tables. Such small whole numbers survive the trip through double exactly.
ContourSizeRow contourSizeRow(double thickness)
{
    // The rows as a thickness table of their positions.
    static const ThicknessTable positions = [] {
        ThicknessTable table;
        for (std::size_t i = 0; i < contourSizes.size(); ++i) {
            table.emplace(contourSizes[i].key, static_cast<double>(i));
        }
        return table;
    }();
    return contourSizes[static_cast<std::size_t>(thicknessTableLookup(positions, thickness))];
}

ContourType contourType(double area, double thickness)
{
    const ContourSizeRow row = contourSizeRow(thickness);
    // Only the log entry is special here: an area this small is below the medium and big
    // thresholds in every row.
    if (area < row.smallest + areaMargin) {
        SPDLOG_WARN("Warning: Trying to cut a contour of area {}, which is less than the minimum area for small "
                    "contours ({}) for sheets of thickness {}mm.  Still using a small contour.",
                    area, row.smallest, thickness);
        return ContourType::smallContour;
    }
    const double a = area + areaMargin;
    // Big is tested first because equal thresholds must give big. In the row with key 50 both are
    // 28, so an area of 27.995 becomes 28.005 and is big.
    if (a >= row.big) {
        return ContourType::bigContour;
    }
    return a >= row.medium ? ContourType::mediumContour : ContourType::smallContour;
}

// Type 0 gives 0 silently; an unknown type also gives 0, but with a warning.
double pierceTime(int pierceType, const CutTechnology &technology)
{
    switch (pierceType) {
    case 0:
        return 0;
    case 10:
        return technology.pierceTimes[0];
    case 11:
        return technology.pierceTimes[1];
    case 20:
        return technology.pierceTimes[2];
    default:
        SPDLOG_WARN("Warning: cannot determine pierce time for pierce type {}.", pierceType);
        return 0;
    }
}

double cuttingSpeedForCode(int code, const CutTechnology &technology)
{
    // Without this exit, 0 would reach the default case and get the big contour's speed.
    if (code == 0) {
        return 0;
    }
    const auto &normal = technology.cuttingSpeeds;
    const auto &reduced = technology.reducedCuttingSpeeds;
    // Dropping the last digit leaves contour and speed set: 211 becomes 21, the reduced medium
    // speed, and 201 becomes 20, the normal one.
    switch (code / 10) {
    case 11:
        return reduced[index(ContourType::bigContour)];
    case 20:
        return normal[index(ContourType::mediumContour)];
    case 21:
        return reduced[index(ContourType::mediumContour)];
    case 30:
        return normal[index(ContourType::smallContour)];
    case 31:
        return reduced[index(ContourType::smallContour)];
    case 40:
        return normal[3];
    case 50:
        return normal[4];
    case 60:
        return normal[5];
    default: // 10 and every code outside the table
        return normal[index(ContourType::bigContour)];
    }
}

double accelerationForCode(int code, const CutTechnology &technology)
{
    if (code == 0) {
        return 0;
    }
    // The sign of the code stays with its remainder: -101 reads the normal acceleration.
    switch (code % 10) {
    case 1:
        return technology.cuttingAccelerations[1];
    case 2:
        return technology.cuttingAccelerations[2];
    default:
        return technology.cuttingAccelerations[0];
    }
}

// The kind is changed in a local copy, so the shared tables keep their 3s. The flag matters only
// for O2 with an unlisted nozzle, the one table that holds kind 3.
ContourApproachData approachData(std::string_view nozzleCode, LaserGas gas, bool machineFlag, double thickness)
{
    const ContourDataMap map = contourDataMap(nozzleCode, gas);
    ContourApproachData data = contourDataForThickness(map, thickness).first;
    if (machineFlag) {
        for (ContourApproachEntry &entry : data) {
            if (entry.approachKind == 3) {
                entry.approachKind = 2;
            }
        }
    }
    return data;
}

// Any gas other than O2 reads a nitrogen table, without a warning.
double microjointWidthByThickness(bool machineFlag, LaserGas gas, double thickness)
{
    static const ThicknessTable oxygen{{10, 0.9}, {30, 0.9}, {50, 0.9}, {100, 0.9}, {250, 1.0}};
    static const ThicknessTable nitrogen{{10, 0.8}, {20, 0.8}, {30, 0.8}, {40, 0.75}, {250, 0.8}};
    static const ThicknessTable flaggedOxygen{{10, 0.7}, {30, 0.7}, {50, 0.8}, {100, 0.9}, {250, 1.0}};
    static const ThicknessTable flaggedNitrogen{{20, 0.8}, {30, 0.8}, {40, 0.75}, {50, 0.8}, {60, 1.0}, {250, 0.4}};
    const bool o2 = gas == LaserGas::O2;
    const ThicknessTable &table = machineFlag ? (o2 ? flaggedOxygen : flaggedNitrogen) : (o2 ? oxygen : nitrogen);
    return thicknessTableLookup(table, thickness);
}

} // namespace vncam::manufacturer::trumpf

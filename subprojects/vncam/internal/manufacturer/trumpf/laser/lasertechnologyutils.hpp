#pragma once

// Small questions about a sheet and its cut technologies: the contour kind of a contour
// by its area, pierce times and the speeds and accelerations of cutting codes, the approach
// data of a thickness and the width of a microjoint.

#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"

#include <cstdint>
#include <string_view>

namespace vncam::manufacturer::trumpf {

// One thickness of the contour size table: areas in mm² from which a contour is small (at
// least `smallest`), medium and big.
struct ContourSizeRow
{
    std::int32_t key = 0; // tenths of a millimetre
    double smallest = 0;
    double medium = 0;
    double big = 0;

    friend bool operator==(const ContourSizeRow &, const ContourSizeRow &) = default;
};

// The row a thickness takes: the next larger listed thickness, beyond 25 mm the 25 mm row.
[[nodiscard]] ContourSizeRow contourSizeRow(double thickness);

// Small, medium or big contour for a closed contour of the area (mm²) on a sheet of the
// thickness; an area below the smallest of small contours logs a warning and is small.
[[nodiscard]] ContourType contourType(double area, double thickness);

// Pierce type 0 none, 10 normal, 11 reduced, 20 punching; another type logs a warning and
// gives 0.
[[nodiscard]] double pierceTime(int pierceType, const CutTechnology &technology);

// Cutting codes: the hundreds give the contour (100 big, 200 medium, 300 small, 400 to 600
// the slots 3 to 5), a tens digit of 1 the reduced speed (100 to 300), the last digit the
// acceleration (0 normal, 1 reduced, 2 high speed). Code 0 gives 0.
[[nodiscard]] double cuttingSpeedForCode(int code, const CutTechnology &technology);
[[nodiscard]] double accelerationForCode(int code, const CutTechnology &technology);

// The built-in approach data of the nozzle and gas at the thickness; a flagged machine
// takes approach kind 2 where the data says 3.
[[nodiscard]] ContourApproachData approachData(std::string_view nozzleCode, LaserGas gas, bool machineFlag,
                                               double thickness);

// The width of a microjoint in mm. Gases other than O2 take the N2 table.
[[nodiscard]] double microjointWidthByThickness(bool machineFlag, LaserGas gas, double thickness);

} // namespace vncam::manufacturer::trumpf

#pragma once

// Rows of the laser sheet cutting tables.

#include "zorvbase/data/rowbase.hpp"

namespace zorv::rowapi {

// A laser cutting gas.
template <>
struct Row<Type::laserSheetCuttingGas>
{
    QString identifier; // referred to by other tables
    QString name; // display name

    friend bool operator==(const Row &, const Row &) = default;
};

// Laser cutting speed per sheet cutting material, gas and thickness.
template <>
struct Row<Type::laserSheetCuttingSpeed>
{
    QString sheetCuttingMaterialId; // identifier of a sheetCuttingMaterial row
    QString laserSheetCuttingGasId; // identifier of a laserSheetCuttingGas row
    double thickness = 0.0; // sheet metal thickness in mm
    double speed = 0.0; // cutting speed in m/min

    friend bool operator==(const Row &, const Row &) = default;
};

// Laser pierce time per sheet cutting material, gas and thickness.
template <>
struct Row<Type::laserSheetCuttingPierceTime>
{
    QString sheetCuttingMaterialId; // identifier of a sheetCuttingMaterial row
    QString laserSheetCuttingGasId; // identifier of a laserSheetCuttingGas row
    double thickness = 0.0; // sheet metal thickness in mm
    double time = 0.0; // pierce time in seconds

    friend bool operator==(const Row &, const Row &) = default;
};

// Laser cutting hourly rate per sheet cutting material and gas.
template <>
struct Row<Type::laserSheetCuttingRate>
{
    QString sheetCuttingMaterialId; // identifier of a sheetCuttingMaterial row
    QString laserSheetCuttingGasId; // identifier of a laserSheetCuttingGas row
    double rate = 0.0; // hourly rate in currency per hour

    friend bool operator==(const Row &, const Row &) = default;
};

// Smallest cuttable contour area per sheet cutting material, gas and thickness.
template <>
struct Row<Type::laserSheetCuttingMinArea>
{
    QString sheetCuttingMaterialId; // identifier of a sheetCuttingMaterial row
    QString laserSheetCuttingGasId; // identifier of a laserSheetCuttingGas row
    double thickness = 0.0; // sheet metal thickness in mm
    double area = 0.0; // contour area in mm²

    friend bool operator==(const Row &, const Row &) = default;
};

// Range of sheet thicknesses that can be laser cut, per sheet cutting material and gas.
template <>
struct Row<Type::laserSheetCuttingMaxThickness>
{
    QString sheetCuttingMaterialId; // identifier of a sheetCuttingMaterial row
    QString laserSheetCuttingGasId; // identifier of a laserSheetCuttingGas row
    double maxThickness = 0.0; // largest sheet metal thickness in mm
    double minThickness = 0.0; // smallest sheet metal thickness in mm

    friend bool operator==(const Row &, const Row &) = default;
};

} // namespace zorv::rowapi

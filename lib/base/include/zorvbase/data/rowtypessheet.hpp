#pragma once

// Rows of the sheet material and sheet tables.

#include "zorvbase/data/rowbase.hpp"

namespace zorv::rowapi {

// A sheet material, the common key of the sheet tables.
template <>
struct Row<Type::sheetMaterial>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// Density of a sheet material.
template <>
struct Row<Type::sheetMaterialDensity>
{
    QString sheetMaterialId; // identifier of a sheetMaterial row
    double density = 0.0; // density in kg/m³

    friend bool operator==(const Row &, const Row &) = default;
};

// The sheet cutting material class of a sheet material.
template <>
struct Row<Type::sheetCuttingMaterialMapping>
{
    QString sheetMaterialId; // identifier of a sheetMaterial row
    QString sheetCuttingMaterialId; // the sheet cutting material of that sheet material (a sheetCuttingMaterial identifier)

    friend bool operator==(const Row &, const Row &) = default;
};

// The sheet bending material class of a sheet material.
template <>
struct Row<Type::sheetBendingMaterialMapping>
{
    QString sheetMaterialId; // identifier of a sheetMaterial row
    QString sheetBendingMaterialId; // the sheet bending material of that sheet material (a sheetBendingMaterial identifier)

    friend bool operator==(const Row &, const Row &) = default;
};

// A stock sheet of one sheet material with its dimensions and thickness.
template <>
struct Row<Type::sheet>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString sheetMaterialId; // material of the sheet (a sheetMaterial identifier)
    double dimX = 0.0; // sheet length in x in mm
    double dimY = 0.0; // sheet length in y in mm
    double thickness = 0.0; // sheet metal thickness in mm
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// Nesting moduli of a sheet.
template <>
struct Row<Type::sheetModulus>
{
    QString sheetId; // identifier of a sheet row
    double xModulus = 0.0; // modulus in x, a fraction between 0 and 1
    double yModulus = 0.0; // modulus in y, a fraction between 0 and 1
    bool applyToAll = false; // whether the moduli apply to all sheets

    friend bool operator==(const Row &, const Row &) = default;
};

// Price of a sheet.
template <>
struct Row<Type::sheetPrice>
{
    QString sheetId; // identifier of a sheet row
    double pricePerSheet = 0.0; // price of one sheet in the currency

    friend bool operator==(const Row &, const Row &) = default;
};

// Number of sheets in stock.
template <>
struct Row<Type::sheetStock>
{
    QString sheetId; // identifier of a sheet row
    std::int32_t count = 0; // number of sheets in stock

    friend bool operator==(const Row &, const Row &) = default;
};

// Scrap value of a sheet material.
template <>
struct Row<Type::sheetMaterialScrapValue>
{
    QString sheetMaterialId; // identifier of a sheetMaterial row
    double scrapValue = 0.0; // scrap value in currency per kg

    friend bool operator==(const Row &, const Row &) = default;
};

// Priority of a sheet.
template <>
struct Row<Type::sheetPriority>
{
    QString sheetId; // identifier of a sheet row
    std::int32_t priority = 0; // priority of the sheet

    friend bool operator==(const Row &, const Row &) = default;
};

// A sheet cutting material class, the key of the laser cutting tables.
template <>
struct Row<Type::sheetCuttingMaterial>
{
    QString identifier; // referred to by other tables
    QString name; // display name

    friend bool operator==(const Row &, const Row &) = default;
};

// A sheet bending material class, the key of the bending tables.
template <>
struct Row<Type::sheetBendingMaterial>
{
    QString identifier; // referred to by other tables
    QString name; // display name

    friend bool operator==(const Row &, const Row &) = default;
};

} // namespace zorv::rowapi

#pragma once

// Rows of the die bending tables: times, rates, die groups, dies and bend deductions.

#include "zorvbase/data/rowbase.hpp"

namespace zorv::rowapi {

// Setup and unit times of bending, in total and per bend, by mass threshold.
template <>
struct Row<Type::bendTime>
{
    double mass = 0.0; // mass threshold in kg
    double setupTime = 0.0; // setup time in minutes
    double setupTimePerBend = 0.0; // setup time per bend in minutes
    double unitTime = 0.0; // unit time in minutes
    double unitTimePerBend = 0.0; // unit time per bend in minutes

    friend bool operator==(const Row &, const Row &) = default;
};

// Adjustment of the bend times by factor and added time, per sheet bending material, thickness and net bend line length.
template <>
struct Row<Type::bendTimeParameters>
{
    QString sheetBendingMaterialId; // identifier of a sheetBendingMaterial row
    double thickness = 0.0; // sheet metal thickness in mm
    double bendLineNetLength = 0.0; // net bend line length in mm
    double setupTimeFactor = 1.0; // factor on the setup time
    double setupTimeDelta = 0.0; // setup time added, in minutes
    double setupTimePerBendFactor = 1.0; // factor on the setup time per bend
    double setupTimePerBendDelta = 0.0; // setup time per bend added, in minutes
    double unitTimeFactor = 1.0; // factor on the unit time
    double unitTimeDelta = 0.0; // unit time added, in minutes
    double unitTimePerBendFactor = 1.0; // factor on the unit time per bend
    double unitTimePerBendDelta = 0.0; // unit time per bend added, in minutes

    friend bool operator==(const Row &, const Row &) = default;
};

// Adjustment of the bending hourly rate, per sheet bending material, thickness and net bend line length.
template <>
struct Row<Type::bendRateParameters>
{
    QString sheetBendingMaterialId; // identifier of a sheetBendingMaterial row
    double thickness = 0.0; // sheet metal thickness in mm
    double bendLineNetLength = 0.0; // net bend line length in mm
    double hourlyRateFactor = 1.0; // factor on the hourly rate
    double hourlyRateDelta = 0.0; // hourly rate added, in currency per hour

    friend bool operator==(const Row &, const Row &) = default;
};

// Largest net bend line length per sheet bending material and thickness.
template <>
struct Row<Type::bendLineConstraint>
{
    QString sheetBendingMaterialId; // identifier of a sheetBendingMaterial row
    double thickness = 0.0; // sheet metal thickness in mm
    double maxNetLength = 0.0; // largest net bend line length in mm

    friend bool operator==(const Row &, const Row &) = default;
};

// An upper die group with the radius of its dies.
template <>
struct Row<Type::upperDieGroup>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString exportIdentifier; // identifier of the group in exported bend data
    double radius = 0.0; // radius of the upper dies of the group in mm

    friend bool operator==(const Row &, const Row &) = default;
};

// A lower die group with the opening width of its dies.
template <>
struct Row<Type::lowerDieGroup>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString exportIdentifier; // identifier of the group in exported bend data
    double openingWidth = 0.0; // opening width of the lower dies of the group in mm

    friend bool operator==(const Row &, const Row &) = default;
};

// Inner radius and bend deduction per sheet bending material, die group pair, thickness and bend angle.
template <>
struct Row<Type::bendDeduction>
{
    QString sheetBendingMaterialId; // identifier of a sheetBendingMaterial row
    QString upperDieGroupId; // identifier of an upperDieGroup row
    QString lowerDieGroupId; // identifier of a lowerDieGroup row
    double thickness = 0.0; // sheet metal thickness in mm
    double bendAngle = 0.0; // bend angle in degrees
    double innerRadius = 0.0; // inner radius in mm
    double sharpDeduction = 0.0; // bend deduction in mm

    friend bool operator==(const Row &, const Row &) = default;
};

// An upper die of an upper die group.
template <>
struct Row<Type::upperDie>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString upperDieGroupId; // the die group of the die (an upperDieGroup identifier)
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// A lower die of a lower die group.
template <>
struct Row<Type::lowerDie>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString lowerDieGroupId; // the die group of the die (a lowerDieGroup identifier)
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// Segments of an upper die: segment length and count.
template <>
struct Row<Type::upperDieUnit>
{
    QString upperDieId; // identifier of an upperDie row
    double dimX = 0.0; // length of one die segment in mm
    std::int32_t multiplicity = 0; // number of segments of that length

    friend bool operator==(const Row &, const Row &) = default;
};

// Segments of a lower die: segment length and count.
template <>
struct Row<Type::lowerDieUnit>
{
    QString lowerDieId; // identifier of a lowerDie row
    double dimX = 0.0; // length of one die segment in mm
    std::int32_t multiplicity = 0; // number of segments of that length

    friend bool operator==(const Row &, const Row &) = default;
};

// Priority of a die group pair per sheet bending material and thickness.
template <>
struct Row<Type::dieGroupPriority>
{
    QString upperDieGroupId; // identifier of an upperDieGroup row
    QString lowerDieGroupId; // identifier of a lowerDieGroup row
    QString sheetBendingMaterialId; // identifier of a sheetBendingMaterial row
    double sheetThickness = 0.0; // sheet metal thickness in mm
    std::int32_t priority = 0; // priority of the die group pair

    friend bool operator==(const Row &, const Row &) = default;
};

} // namespace zorv::rowapi

#pragma once

// Rows of the process, cost, packaging and general tables.

#include "zorvbase/data/rowbase.hpp"

namespace zorv::rowapi {

// A packaging: container dimensions, load, price and handling times.
template <>
struct Row<Type::packaging>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    double dimX = 0.0; // length in x in mm
    double dimY = 0.0; // length in y in mm
    double dimZ = 0.0; // length in z in mm
    double maxWeight = 0.0; // largest mass in kg
    double price = 0.0; // price of one package in the currency
    double tr = 0.0; // setup time per package in minutes
    double tep = 0.0; // unit time per package in minutes
    double tea = 0.0; // unit time per packed article in minutes
    double packagingWeight = 0.0; // mass of the empty package in kg

    friend bool operator==(const Row &, const Row &) = default;
};

// Transport costs of a packaging by distance and mass.
template <>
struct Row<Type::transportationCosts>
{
    QString identifier; // identifier of the row
    QString name; // display name
    QString packagingId; // identifier of a packaging row
    double fixedCosts = 0.0; // fixed costs in the currency
    double minCosts = 0.0; // minimum costs in the currency
    double kmKgFactor = 0.0; // costs per km and kg
    double kmFactor = 0.0; // costs per km
    double minDistance = 0.0; // smallest distance in km
    double maxDistance = 10000.0; // largest distance in km

    friend bool operator==(const Row &, const Row &) = default;
};

// A named surcharge; its kind is free text.
template <>
struct Row<Type::surcharge>
{
    QString name; // name of the surcharge
    QString type; // kind of surcharge (a text, not an enumeration)
    double value = 0.0; // value of the surcharge
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// A process of the process tree to which the vertices of the document graph are assigned.
template <>
struct Row<Type::process>
{
    QString identifier; // identifier of the process, referred to by other tables
    QString parentIdentifier; // the superior process (a process identifier); empty for a top-level process
    ProcessType type{}; // the process type
    QString name; // display name
    QString costCenter; // cost center
    bool active = true; // whether the process is active
    bool childrenActive = true; // whether its subprocesses are active
    QString description; // free description

    // Equal when all members but costCenter are; the order compares all eight members in
    // declared order (texts by UTF-16 code units, false before true). The process tree
    // keys its vertices by this equality.
    friend bool operator==(const Row &lhs, const Row &rhs);
    friend bool operator<(const Row &lhs, const Row &rhs);
};

// Hourly rate of a process.
template <>
struct Row<Type::processRate>
{
    QString processId; // identifier of a process row
    double rate = 0.0; // hourly rate in currency per hour

    friend bool operator==(const Row &, const Row &) = default;
};

// Setup time of a process used when no other setup time is known.
template <>
struct Row<Type::processSetupTimeFallback>
{
    QString processId; // identifier of a process row
    double time = 0.0; // setup time in minutes used when no other setup time is known

    friend bool operator==(const Row &, const Row &) = default;
};

// Unit time of a process used when no other unit time is known.
template <>
struct Row<Type::processUnitTimeFallback>
{
    QString processId; // identifier of a process row
    double time = 0.0; // unit time in minutes used when no other unit time is known

    friend bool operator==(const Row &, const Row &) = default;
};

// A setting as key and value texts.
template <>
struct Row<Type::setting>
{
    QString key; // name of the setting
    QString value; // value of the setting as text

    friend bool operator==(const Row &, const Row &) = default;
};

// The automatic deburring material of a sheet material.
template <>
struct Row<Type::automaticMechanicalDeburringMaterial>
{
    QString sheetMaterialId; // identifier of a sheetMaterial row
    QString automaticMechanicalDeburringMaterialId; // the deburring material of that sheet material: a free text that keys the automatic deburring parameters (Type 29)

    friend bool operator==(const Row &, const Row &) = default;
};

// Automatic deburring parameters of a deburring material.
template <>
struct Row<Type::automaticMechanicalDeburringParameters>
{
    QString automaticMechanicalDeburringMaterialId; // a deburring material: the free text that the sheet material mapping (Type 28) assigns
    double maxDimY = 0.0; // largest part width in y in mm
    double unitTimeBase = 0.0; // base unit time in minutes
    double speed = 0.0; // deburring speed in m/min

    friend bool operator==(const Row &, const Row &) = default;
};

// Smallest and largest part dimensions of a process.
template <>
struct Row<Type::dimensionConstraints>
{
    QString processId; // identifier of a process row
    double minX = 0.0; // smallest dimension in x in mm
    double minY = 0.0; // smallest dimension in y in mm
    double minZ = 0.0; // smallest dimension in z in mm
    double maxX = 0.0; // largest dimension in x in mm
    double maxY = 0.0; // largest dimension in y in mm
    double maxZ = 0.0; // largest dimension in z in mm

    friend bool operator==(const Row &, const Row &) = default;
};

// A screw thread with its core hole.
template <>
struct Row<Type::screwThread>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    double coreHoleDiameter = 0.0; // core hole diameter in mm
    double minDepth = 0.0; // smallest thread depth in mm
    double symmetricTolerance = 0.01; // tolerance of the core hole diameter in mm, both ways

    friend bool operator==(const Row &, const Row &) = default;
};

// Tapping time of a process per screw thread.
template <>
struct Row<Type::tappingTimeParameters>
{
    QString processId; // identifier of a process row
    QString screwThreadId; // identifier of a screwThread row
    double unitTimePerMm = 0.0; // unit time per mm of thread depth in seconds

    friend bool operator==(const Row &, const Row &) = default;
};

// Handling times added to a process by mass threshold.
template <>
struct Row<Type::processHandlingTime>
{
    QString processId; // identifier of a process row
    double mass = 0.0; // mass threshold in kg
    double setupTimeDelta = 0.0; // setup time added, in minutes
    double unitTimeDelta = 0.0; // unit time added, in minutes

    friend bool operator==(const Row &, const Row &) = default;
};

// Idle period of a process.
template <>
struct Row<Type::processIdlePeriod>
{
    QString processId; // identifier of a process row
    double time = 0.0; // idle period in hours

    friend bool operator==(const Row &, const Row &) = default;
};

} // namespace zorv::rowapi

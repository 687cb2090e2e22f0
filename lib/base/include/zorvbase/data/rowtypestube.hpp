#pragma once

// Rows of the tube and tube cutting tables.

#include "zorvbase/data/rowbase.hpp"

namespace zorv::rowapi {

// A tube material, the common key of the tube tables.
template <>
struct Row<Type::tubeMaterial>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// Density of a tube material.
template <>
struct Row<Type::tubeMaterialDensity>
{
    QString tubeMaterialId; // identifier of a tubeMaterial row
    double density = 0.0; // density in kg/m³

    friend bool operator==(const Row &, const Row &) = default;
};

// A tube profile; its cross-section is held as JSON text (TubeProfileGeometry).
template <>
struct Row<Type::tubeProfile>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString description; // free description
    QString geometryJson; // the profile geometry as JSON text

    friend bool operator==(const Row &, const Row &) = default;
};

// A tube specification (standard).
template <>
struct Row<Type::tubeSpecification>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString description; // free description

    friend bool operator==(const Row &, const Row &) = default;
};

// A stock tube of one material, profile and specification with its length.
template <>
struct Row<Type::tube>
{
    QString identifier; // referred to by other tables
    QString name; // display name
    QString tubeMaterialId; // identifier of a tubeMaterial row
    QString tubeProfileId; // identifier of a tubeProfile row
    QString tubeSpecificationId; // identifier of a tubeSpecification row
    double dimX = 0.0; // tube length in mm

    friend bool operator==(const Row &, const Row &) = default;
};

// A tube cutting process.
template <>
struct Row<Type::tubeCuttingProcess>
{
    QString identifier; // referred to by other tables
    QString name; // display name

    friend bool operator==(const Row &, const Row &) = default;
};

// The tube cutting process of a process and tube material.
template <>
struct Row<Type::tubeCuttingProcessMapping>
{
    QString processId; // identifier of a process row
    QString tubeMaterialId; // identifier of a tubeMaterial row
    QString tubeCuttingProcessId; // the tube cutting process for that process and tube material (a tubeCuttingProcess identifier)

    friend bool operator==(const Row &, const Row &) = default;
};

// Tube cutting speed per tube cutting process and wall thickness.
template <>
struct Row<Type::tubeCuttingSpeed>
{
    QString tubeCuttingProcessId; // identifier of a tubeCuttingProcess row
    double thickness = 0.0; // profile wall thickness in mm
    double speed = 0.0; // cutting speed in m/min

    friend bool operator==(const Row &, const Row &) = default;
};

// Tube pierce time per tube cutting process and wall thickness.
template <>
struct Row<Type::tubeCuttingPierceTime>
{
    QString tubeCuttingProcessId; // identifier of a tubeCuttingProcess row
    double thickness = 0.0; // profile wall thickness in mm
    double time = 0.0; // pierce time in seconds

    friend bool operator==(const Row &, const Row &) = default;
};

// Price of a tube.
template <>
struct Row<Type::tubePrice>
{
    QString tubeId; // identifier of a tube row
    double pricePerTube = 0.0; // price of one tube in the currency

    friend bool operator==(const Row &, const Row &) = default;
};

// Number of tubes in stock.
template <>
struct Row<Type::tubeStock>
{
    QString tubeId; // identifier of a tube row
    std::int32_t count = 0; // number of tubes in stock

    friend bool operator==(const Row &, const Row &) = default;
};

// Scrap value of a tube material.
template <>
struct Row<Type::tubeMaterialScrapValue>
{
    QString tubeMaterialId; // identifier of a tubeMaterial row
    double scrapValue = 0.0; // scrap value in currency per kg

    friend bool operator==(const Row &, const Row &) = default;
};

} // namespace zorv::rowapi

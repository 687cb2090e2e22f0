#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/data/tubeprofilegeometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

// The default tube tables: materials, densities, specifications, cutting processes,
// profiles, tubes and tube prices. Tube rows name "1.0038", never the sheet material "global-1.0038".

namespace zorv::rowapi {

AnyTable defaultTubeMaterials()
{
    return makeAnyTable<Type::tubeMaterial>({
        {QStringLiteral("1.0038"), QStringLiteral("1.0038"), QString()},
        {QStringLiteral("1.4301"), QStringLiteral("1.4301"), QString()},
        {QStringLiteral("AlMg3"), QStringLiteral("AlMg3"), QString()},
    });
}

// The densities of the sheet materials of the same names, in kg/m³.
AnyTable defaultTubeMaterialDensities()
{
    return makeAnyTable<Type::tubeMaterialDensity>({
        {QStringLiteral("1.0038"), 7850.0},
        {QStringLiteral("1.4301"), 7900.0},
        {QStringLiteral("AlMg3"), 2660.0},
    });
}

AnyTable defaultTubeSpecifications()
{
    return makeAnyTable<Type::tubeSpecification>({
        {QStringLiteral("din-en-10210-1"), QStringLiteral("DIN EN 10210-1"), QString()},
        {QStringLiteral("din-en-10210-3"), QStringLiteral("DIN EN 10210-3"), QString()},
        {QStringLiteral("din-en-755-2"), QStringLiteral("DIN EN 755-2"), QString()},
    });
}

// One process per material and cutting gas; only 1.0038 is also cut with oxygen.
AnyTable defaultTubeCuttingProcesses()
{
    return makeAnyTable<Type::tubeCuttingProcess>({
        {QStringLiteral("default-1.0038-O2"), QStringLiteral("1.0038 O2")},
        {QStringLiteral("default-1.0038-N2"), QStringLiteral("1.0038 N2")},
        {QStringLiteral("default-1.4301-N2"), QStringLiteral("1.4301 N2")},
        {QStringLiteral("default-AlMg3-N2"), QStringLiteral("AlMg3 N2")},
    });
}

namespace {

// The stock profiles, each line with its wall thicknesses in ascending order; lengths in
// mm. A thickness of 0 ends a line's list.
struct RectangularProfileLine
{
    double dimY;
    double dimZ;
    std::array<double, 3> thicknesses;
};

struct CircularProfileLine
{
    double outerRadius;
    std::array<double, 7> thicknesses;
};

constexpr std::array<RectangularProfileLine, 24> rectangularProfiles{{
    {20.0, 20.0, {2.0}},
    {25.0, 25.0, {2.0}},
    {30.0, 20.0, {2.0, 3.0}},
    {30.0, 30.0, {2.0, 3.0}},
    {35.0, 35.0, {2.0, 3.0}},
    {40.0, 20.0, {2.0, 3.0}},
    {40.0, 25.0, {2.0, 3.0}},
    {40.0, 30.0, {2.0, 3.0}},
    {40.0, 40.0, {2.0, 3.0}},
    {50.0, 20.0, {2.0, 3.0}},
    {50.0, 25.0, {2.0, 3.0}},
    {50.0, 30.0, {2.0, 3.0}},
    {50.0, 40.0, {2.0, 3.0}},
    {50.0, 50.0, {2.0, 3.0}},
    {60.0, 20.0, {2.0, 3.0}},
    {60.0, 30.0, {2.0, 3.0}},
    {60.0, 40.0, {2.0, 3.0, 4.0}},
    {60.0, 60.0, {2.0, 3.0}},
    {80.0, 40.0, {2.0, 3.0, 4.0}},
    {80.0, 60.0, {2.0, 3.0, 4.0}},
    {80.0, 80.0, {2.0, 3.0}},
    {100.0, 50.0, {3.0, 4.0}},
    {100.0, 60.0, {3.0, 4.0}},
    {100.0, 100.0, {3.0, 4.0, 5.0}},
}};

constexpr std::array<CircularProfileLine, 22> circularProfiles{{
    {10.0, {2.0}},
    {11.0, {2.0}},
    {12.5, {2.0, 3.0}},
    {12.7, {3.0}},
    {15.0, {2.0, 3.0}},
    {17.5, {2.0, 3.0}},
    {20.0, {2.0, 3.0, 4.0}},
    {25.0, {2.0, 3.0, 4.0, 5.0}},
    {30.0, {2.0, 3.0, 4.0, 5.0, 6.0}},
    {40.0, {2.0, 3.0, 4.0, 5.0, 6.0}},
    {50.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {60.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {62.5, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {75.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {80.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {82.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {87.5, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {90.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0}},
    {100.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}},
    {105.0, {2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}},
    {112.5, {3.0, 4.0, 5.0, 6.0, 8.0, 10.0}},
    {125.0, {3.0, 4.0, 5.0, 6.0, 8.0, 10.0}},
}};

constexpr std::size_t profileCount = 150;

// A number in a profile identifier or name, as "%g" writes it: 20.0 gives "20", 25.4 gives "25.4".
QString profileNumber(double value)
{
    return QString::asprintf("%g", value);
}

struct TubeMaterialSpecification
{
    const char *tubeMaterialId;
    const char *tubeSpecificationId;
};

// The standard each default tube material is made to.
constexpr std::array<TubeMaterialSpecification, 3> tubeMaterialSpecifications{{
    {"1.0038", "din-en-10210-1"},
    {"1.4301", "din-en-10210-3"},
    {"AlMg3", "din-en-755-2"},
}};

constexpr double tubeLength = 6000.0; // mm

} // namespace

// The rectangular profiles first, then the circular ones; a circular identifier shows the
// outer diameter, its geometry holds the radius.
AnyTable defaultTubeProfiles()
{
    Table<Type::tubeProfile> rows;
    rows.reserve(profileCount);
    const auto add = [&](const QString &dimensions, const api::TubeProfileGeometry &geometry, const char *prefix,
                         const char *namePrefix) {
        rows.push_back({QLatin1String(prefix) + dimensions, QLatin1String(namePrefix) + dimensions, QString(),
                        api::saveTubeProfileGeometry(geometry)});
    };
    for (const RectangularProfileLine &line : rectangularProfiles) {
        for (const double thickness : line.thicknesses) {
            if (thickness == 0.0)
                break;
            add(profileNumber(line.dimY) + QLatin1Char('x') + profileNumber(line.dimZ) + QLatin1Char('x') +
                    profileNumber(thickness),
                api::TubeProfileGeometry{api::RectangularTubeProfile{line.dimY, line.dimZ, thickness}}, "rect-",
                "Rect-");
        }
    }
    for (const CircularProfileLine &line : circularProfiles) {
        for (const double thickness : line.thicknesses) {
            if (thickness == 0.0)
                break;
            add(profileNumber(line.outerRadius + line.outerRadius) + QLatin1Char('x') + profileNumber(thickness),
                api::TubeProfileGeometry{api::CircularTubeProfile{line.outerRadius, thickness}}, "circ-", "Circ-");
        }
    }
    return makeAnyTable<Type::tubeProfile>(std::move(rows));
}

// One 6 m tube per default tube material and default profile, materials outermost.
AnyTable defaultTubes()
{
    const AnyTable materialTable = defaultTubeMaterials();
    const AnyTable profileTable = defaultTubeProfiles();
    const auto &materials = std::get<static_cast<std::size_t>(Type::tubeMaterial)>(materialTable);
    const auto &profiles = std::get<static_cast<std::size_t>(Type::tubeProfile)>(profileTable);
    Table<Type::tube> rows;
    rows.reserve(materials.size() * profiles.size());
    for (const Row<Type::tubeMaterial> &material : materials) {
        const auto specification =
            std::find_if(tubeMaterialSpecifications.begin(), tubeMaterialSpecifications.end(),
                         [&](const TubeMaterialSpecification &entry) { return material.identifier == QLatin1String(entry.tubeMaterialId); });
        const QString specificationId =
            specification == tubeMaterialSpecifications.end() ? QString() : QLatin1String(specification->tubeSpecificationId);
        for (const Row<Type::tubeProfile> &profile : profiles) {
            const QString identifier = material.identifier + QLatin1Char('-') + specificationId + QLatin1Char('-') +
                                       profile.identifier + QLatin1Char('-') + QString::number(static_cast<int>(tubeLength));
            rows.push_back({identifier, identifier, material.identifier, profile.identifier, specificationId, tubeLength});
        }
    }
    return makeAnyTable<Type::tube>(std::move(rows));
}

namespace detail {

double roundToHalfUnits(double value)
{
    const double magnitude = std::fabs(value);
    const double remainder = std::fmod(magnitude, 0.5);
    const double rounded = remainder >= 0.25 ? magnitude - (remainder - 0.5) : magnitude - remainder;
    return std::copysign(rounded, value);
}

} // namespace detail

namespace {

struct TubeMaterialPrice
{
    const char *tubeMaterialId;
    double pricePerKg;
};

constexpr std::array<TubeMaterialPrice, 3> tubeMaterialPrices{{{"1.0038", 2.7}, {"1.4301", 6.1}, {"AlMg3", 17.0}}};

// The cross-section of a profile in mm²: square corners for a rectangular one; a circular
// wall as thick as the radius is a full disc.
double crossSectionArea(const api::TubeProfileGeometry &geometry)
{
    if (const auto *rectangle = std::get_if<api::RectangularTubeProfile>(&geometry.content)) {
        const double t = rectangle->thickness;
        return rectangle->dimY * rectangle->dimZ + (2.0 * t - rectangle->dimZ) * (rectangle->dimY - 2.0 * t);
    }
    const auto &circle = std::get<api::CircularTubeProfile>(geometry.content);
    constexpr double pi = 3.141592653589793;
    const double outer = circle.outerRadius;
    const double inner = std::max(outer - circle.thickness, 0.0);
    return (outer * outer - inner * inner) * pi;
}

template <typename Rows, typename Key>
auto findFirst(const Rows &rows, Key key)
{
    return std::find_if(rows.begin(), rows.end(), key);
}

} // namespace

// The price of each default tube: its mass (length, cross-section, density) times the price
// per kilogram of its material, rounded to half units.
AnyTable defaultTubePrices()
{
    const AnyTable densityTable = defaultTubeMaterialDensities();
    const AnyTable profileTable = defaultTubeProfiles();
    const AnyTable tubeTable = defaultTubes();
    const auto &densities = std::get<static_cast<std::size_t>(Type::tubeMaterialDensity)>(densityTable);
    const auto &profiles = std::get<static_cast<std::size_t>(Type::tubeProfile)>(profileTable);
    const auto &tubes = std::get<static_cast<std::size_t>(Type::tube)>(tubeTable);
    Table<Type::tubePrice> rows;
    rows.reserve(tubes.size());
    for (const Row<Type::tube> &tube : tubes) {
        const auto profile = findFirst(profiles, [&](const auto &row) { return row.identifier == tube.tubeProfileId; });
        const auto density = findFirst(densities, [&](const auto &row) { return row.tubeMaterialId == tube.tubeMaterialId; });
        const auto price = findFirst(tubeMaterialPrices, [&](const TubeMaterialPrice &entry) {
            return tube.tubeMaterialId == QLatin1String(entry.tubeMaterialId);
        });
        if (profile == profiles.end() || density == densities.end() || price == tubeMaterialPrices.end())
            continue; // the built-in tables always have them
        const std::optional<api::TubeProfileGeometry> geometry = api::loadTubeProfileGeometry(profile->geometryJson);
        if (!geometry)
            continue;
        // 1e-9 turns mm³ into m³; this grouping is part of the stored values.
        const double raw = ((1e-9 * tube.dimX) * (density->density * price->pricePerKg)) * crossSectionArea(*geometry);
        rows.push_back({tube.identifier, detail::roundToHalfUnits(raw)});
    }
    return makeAnyTable<Type::tubePrice>(std::move(rows));
}

} // namespace zorv::rowapi

#include "data/defaulttables.hpp"

#include <array>

// The default tables of the secondary processes: which deburring parameters apply to a
// sheet material, the screw threads and their tapping times.

namespace zorv::rowapi {

// Every sheet material once; QStE380TM is deburred as 1.0038.
AnyTable defaultAutomaticMechanicalDeburringMaterials()
{
    return makeAnyTable<Type::automaticMechanicalDeburringMaterial>({
        {QStringLiteral("global-1.0038"), QStringLiteral("1.0038")},
        {QStringLiteral("global-1.4301"), QStringLiteral("1.4301")},
        {QStringLiteral("global-QStE380TM"), QStringLiteral("1.0038")},
        {QStringLiteral("global-AlMg3"), QStringLiteral("AlMg3")},
    });
}

namespace {

// The ISO metric coarse threads that tapping makes, in ascending size.
struct MetricThread
{
    const char *identifier;
    const char *name;
    double pitch; // coarse pitch in mm
    double coreHoleDiameter; // mm
};

constexpr std::array<MetricThread, 7> metricThreads{{
    {"m3Id", "M3", 0.5, 2.5},
    {"m4Id", "M4", 0.7, 3.3},
    {"m5Id", "M5", 0.8, 4.2},
    {"m6Id", "M6", 1.0, 5.0},
    {"m8Id", "M8", 1.25, 6.8},
    {"m10Id", "M10", 1.5, 8.5},
    {"m12Id", "M12", 1.75, 10.2},
}};

} // namespace

// The minimum depth is three pitches, as the double product gives it (M4: 2.0999999999999996).
AnyTable defaultScrewThreads()
{
    constexpr double depthPerPitch = 3.0;
    constexpr double symmetricTolerance = 0.01;
    Table<Type::screwThread> rows;
    rows.reserve(metricThreads.size());
    for (const MetricThread &thread : metricThreads) {
        rows.push_back({QLatin1String(thread.identifier), QLatin1String(thread.name), thread.coreHoleDiameter,
                        thread.pitch * depthPerPitch, symmetricTolerance});
    }
    return makeAnyTable<Type::screwThread>(std::move(rows));
}

// Seconds per mm of thread depth for the sheet tapping process: 0.75 times the pitch of
// each default screw thread, as the double product gives it (M4: 0.5249999999999999, not
// the double nearest to 0.525).
AnyTable defaultTappingTimeParameters()
{
    constexpr double secondsPerPitch = 0.75;
    Table<Type::tappingTimeParameters> rows;
    rows.reserve(metricThreads.size());
    for (const MetricThread &thread : metricThreads)
        rows.push_back({QStringLiteral("sheetTappingId"), QLatin1String(thread.identifier), secondsPerPitch * thread.pitch});
    return makeAnyTable<Type::tappingTimeParameters>(std::move(rows));
}

} // namespace zorv::rowapi

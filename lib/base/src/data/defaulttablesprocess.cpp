#include "data/defaulttables.hpp"

#include <array>
#include <optional>

// The default tables of the secondary processes: which deburring parameters apply to a
// sheet material, the screw threads and their tapping times, and the process rates and
// time fallbacks.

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

namespace {

// The processes with a rate (currency per hour), a setup time and a unit time fallback
// (minutes), in table order; none where the table has no row for the process.
constexpr std::optional<double> none;

struct ProcessFigures
{
    const char *processId;
    std::optional<double> rate;
    std::optional<double> setupTime;
    std::optional<double> unitTime;
};

constexpr std::array<ProcessFigures, 40> processFigures{{
    {"comissioningId", 60.0, 5.0, 0.0},
    {"millingId", 85.0, 15.0, 0.0},
    {"turningId", 83.0, 15.0, 0.0},
    {"drillingId", 70.0, 5.0, 0.0},
    {"threadingId", 70.0, 5.0, 0.0},
    {"userDefinedMachiningId", 80.0, 10.0, 0.5},
    {"userDefinedThreadingId", 80.0, 10.0, 0.2},
    {"userDefinedCountersinkingId", 80.0, 10.0, 0.2},
    {"mechanicalDeburringId", 65.0, 5.0, 0.0},
    {"automaticMechanicalDeburringId", 55.0, 1.0, none},
    {"manualMechanicalDeburringId", 65.0, 5.0, none},
    {"cleaningId", 60.0, 0.0, 0.0},
    {"sprayPaintingId", 63.0, 30.0, 0.0},
    {"powderCoatingId", 125.0, 60.0, 0.0},
    {"laserSheetCuttingId", none, 9.0, none},
    {"dieBendingId", 68.0, none, none},
    {"packagingId", 60.0, none, none},
    {"joiningId", 0.0, 0.0, 0.0},
    {"assemblingId", 0.0, 0.0, 0.0},
    {"forceFittingId", 0.0, 0.0, 0.0},
    {"joiningByWeldingId", 0.0, 0.0, 0.0},
    {"autogenousWeldingId", 0.0, 0.0, 0.0},
    {"arcWeldingId", 0.0, 0.0, 0.0},
    {"gasShieldedWeldingId", 0.0, 0.0, 0.0},
    {"migWeldingId", 0.0, 0.0, 0.0},
    {"magWeldingId", 0.0, 0.0, 0.0},
    {"tigWeldingId", 0.0, 0.0, 0.0},
    {"plasmaWeldingId", 0.0, 0.0, 0.0},
    {"laserWeldingId", 0.0, 0.0, 0.0},
    {"weldingWithPressureId", 0.0, 0.0, 0.0},
    {"resistanceWeldingId", 0.0, 0.0, 0.0},
    {"studWeldingId", 0.0, 0.0, 0.0},
    {"joiningByBrazingId", 0.0, 0.0, 0.0},
    {"bondingId", 0.0, 0.0, 0.0},
    {"externalPartId", 0.0, 0.0, 0.0},
    {"sheetId", 0.0, 0.0, 0.0},
    {"slideGrindingId", 70.0, 15.0, 1.0},
    {"sheetTappingId", 70.0, 10.0, none},
    {"tubeCuttingO2Id", 125.0, 9.0, none},
    {"tubeCuttingN2Id", 135.0, 9.0, none},
}};

// The rows of one of the three tables: the processes that have the figure, in table order.
template <Type T>
AnyTable processFigureTable(std::optional<double> ProcessFigures::*figure)
{
    Table<T> rows;
    for (const ProcessFigures &process : processFigures) {
        if (const std::optional<double> &value = process.*figure)
            rows.push_back({QLatin1String(process.processId), *value});
    }
    return makeAnyTable<T>(std::move(rows));
}

} // namespace

AnyTable defaultProcessRates()
{
    return processFigureTable<Type::processRate>(&ProcessFigures::rate);
}

AnyTable defaultProcessSetupTimeFallbacks()
{
    return processFigureTable<Type::processSetupTimeFallback>(&ProcessFigures::setupTime);
}

AnyTable defaultProcessUnitTimeFallbacks()
{
    return processFigureTable<Type::processUnitTimeFallback>(&ProcessFigures::unitTime);
}

} // namespace zorv::rowapi

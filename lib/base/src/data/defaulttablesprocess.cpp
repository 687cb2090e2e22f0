#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/graph/translater.hpp"

#include <QCoreApplication>

#include <array>
#include <optional>

// The default process tree and the default tables of the secondary processes: which
// deburring parameters apply to a sheet material, the screw threads and their tapping
// times, and the process rates and time fallbacks.

namespace zorv::rowapi {

namespace {

// How a default process is named: the display name of its type, that name followed by a
// blank and a gas, or a text of the table catalogue.
enum class Name { ofType, ofTypeWithGas, fromTables };

struct DefaultProcess
{
    const char *identifier;
    const char *parentIdentifier; // empty for the two roots
    ProcessType type;
    struct
    {
        Name rule;
        const char *text; // the gas or the catalogue source text
    } name;
    bool active;
};

using P = ProcessType;

// Parents come before their children. Every type occurs once, but for the two gas variants
// of tube cutting below their base process and the own process (with commissioning below
// it) of type manufacturing.
constexpr std::array<DefaultProcess, 57> defaultProcessRows{{
    {"manufacturingId", "", P::manufacturing, {Name::ofType, nullptr}, false},
    {"formingId", "manufacturingId", P::forming, {Name::ofType, nullptr}, false},
    {"bendFormingId", "formingId", P::bendForming, {Name::ofType, nullptr}, false},
    {"sheetBendingId", "bendFormingId", P::sheetBending, {Name::ofType, nullptr}, false},
    {"dieBendingId", "sheetBendingId", P::dieBending, {Name::ofType, nullptr}, true},
    {"sheetMetalFoldingId", "sheetBendingId", P::sheetMetalFolding, {Name::ofType, nullptr}, false},
    {"cuttingId", "manufacturingId", P::cutting, {Name::ofType, nullptr}, false},
    {"removalOperationId", "cuttingId", P::removalOperation, {Name::ofType, nullptr}, false},
    {"sheetCuttingId", "removalOperationId", P::sheetCutting, {Name::ofType, nullptr}, false},
    {"laserSheetCuttingId", "sheetCuttingId", P::laserSheetCutting, {Name::ofType, nullptr}, true},
    {"plasmaSheetCuttingId", "sheetCuttingId", P::plasmaSheetCutting, {Name::ofType, nullptr}, false},
    {"waterJetSheetCuttingId", "sheetCuttingId", P::waterJetSheetCutting, {Name::ofType, nullptr}, false},
    {"tubeCuttingId", "removalOperationId", P::tubeCutting, {Name::ofType, nullptr}, false},
    {"tubeCuttingN2Id", "tubeCuttingId", P::tubeCutting, {Name::ofTypeWithGas, "N2"}, true},
    {"tubeCuttingO2Id", "tubeCuttingId", P::tubeCutting, {Name::ofTypeWithGas, "O2"}, true},
    {"machiningId", "cuttingId", P::machining, {Name::ofType, nullptr}, true},
    {"millingId", "machiningId", P::milling, {Name::ofType, nullptr}, true},
    {"turningId", "machiningId", P::turning, {Name::ofType, nullptr}, true},
    {"drillingId", "machiningId", P::drilling, {Name::ofType, nullptr}, true},
    {"threadingId", "machiningId", P::threading, {Name::ofType, nullptr}, true},
    {"sheetTappingId", "machiningId", P::sheetTapping, {Name::ofType, nullptr}, true},
    {"userDefinedMachiningId", "machiningId", P::userDefinedMachining, {Name::ofType, nullptr}, false},
    {"userDefinedThreadingId", "userDefinedMachiningId", P::userDefinedThreading, {Name::ofType, nullptr}, true},
    {"userDefinedCountersinkingId", "userDefinedMachiningId", P::userDefinedCountersinking, {Name::ofType, nullptr}, true},
    {"mechanicalDeburringId", "machiningId", P::mechanicalDeburring, {Name::ofType, nullptr}, false},
    {"automaticMechanicalDeburringId", "mechanicalDeburringId", P::automaticMechanicalDeburring, {Name::ofType, nullptr}, true},
    {"manualMechanicalDeburringId", "mechanicalDeburringId", P::manualMechanicalDeburring, {Name::ofType, nullptr}, true},
    {"slideGrindingId", "machiningId", P::slideGrinding, {Name::ofType, nullptr}, true},
    {"cleaningId", "cuttingId", P::cleaning, {Name::ofType, nullptr}, true},
    {"joiningId", "manufacturingId", P::joining, {Name::ofType, nullptr}, true},
    {"assemblingId", "joiningId", P::assembling, {Name::ofType, nullptr}, true},
    {"forceFittingId", "joiningId", P::forceFitting, {Name::ofType, nullptr}, true},
    {"joiningByWeldingId", "joiningId", P::joiningByWelding, {Name::ofType, nullptr}, true},
    {"autogenousWeldingId", "joiningByWeldingId", P::autogenousWelding, {Name::ofType, nullptr}, true},
    {"arcWeldingId", "joiningByWeldingId", P::arcWelding, {Name::ofType, nullptr}, true},
    {"gasShieldedWeldingId", "joiningByWeldingId", P::gasShieldedWelding, {Name::ofType, nullptr}, true},
    {"migWeldingId", "gasShieldedWeldingId", P::migWelding, {Name::ofType, nullptr}, true},
    {"magWeldingId", "gasShieldedWeldingId", P::magWelding, {Name::ofType, nullptr}, true},
    {"tigWeldingId", "gasShieldedWeldingId", P::tigWelding, {Name::ofType, nullptr}, true},
    {"plasmaWeldingId", "gasShieldedWeldingId", P::plasmaWelding, {Name::ofType, nullptr}, true},
    {"laserWeldingId", "joiningByWeldingId", P::laserWelding, {Name::ofType, nullptr}, true},
    {"weldingWithPressureId", "joiningByWeldingId", P::weldingWithPressure, {Name::ofType, nullptr}, true},
    {"resistanceWeldingId", "weldingWithPressureId", P::resistanceWelding, {Name::ofType, nullptr}, true},
    {"studWeldingId", "weldingWithPressureId", P::studWelding, {Name::ofType, nullptr}, true},
    {"joiningByBrazingId", "joiningId", P::joiningByBrazing, {Name::ofType, nullptr}, true},
    {"bondingId", "joiningId", P::bonding, {Name::ofType, nullptr}, true},
    {"coatingId", "manufacturingId", P::coating, {Name::ofType, nullptr}, true},
    {"sprayPaintingId", "coatingId", P::sprayPainting, {Name::ofType, nullptr}, true},
    {"powderCoatingId", "coatingId", P::powderCoating, {Name::ofType, nullptr}, true},
    {"ownProcessId", "manufacturingId", P::manufacturing, {Name::fromTables, QT_TRANSLATE_NOOP("zorv::Tables", "own_process")}, true},
    {"comissioningId", "ownProcessId", P::manufacturing, {Name::fromTables, QT_TRANSLATE_NOOP("zorv::Tables", "commission")}, true},
    {"transportId", "manufacturingId", P::transport, {Name::ofType, nullptr}, true},
    {"packagingId", "manufacturingId", P::packaging, {Name::ofType, nullptr}, true},
    {"semiManufacturedId", "", P::semiManufactured, {Name::ofType, nullptr}, true},
    {"externalPartId", "semiManufacturedId", P::externalPart, {Name::ofType, nullptr}, true},
    {"sheetId", "semiManufacturedId", P::sheet, {Name::ofType, nullptr}, true},
    {"tubeId", "semiManufacturedId", P::tube, {Name::ofType, nullptr}, true},
}};

} // namespace

// Names follow the catalogues installed at the moment of the call; identifiers never.
AnyTable defaultProcesses()
{
    const auto typeNames = Translater::processTypeNames();
    Table<Type::process> rows;
    rows.reserve(defaultProcessRows.size());
    for (const DefaultProcess &process : defaultProcessRows) {
        QString name;
        switch (process.name.rule) {
        case Name::ofType: name = Translater::processTypeDisplayName(typeNames, process.type); break;
        case Name::ofTypeWithGas:
            name = Translater::processTypeDisplayName(typeNames, process.type) + QLatin1Char(' ') +
                   QLatin1String(process.name.text);
            break;
        case Name::fromTables: name = QCoreApplication::translate("zorv::Tables", process.name.text); break;
        }
        rows.push_back({QLatin1String(process.identifier), QLatin1String(process.parentIdentifier), process.type,
                        std::move(name), QString(), process.active, true, QString()});
    }
    return makeAnyTable<Type::process>(std::move(rows));
}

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

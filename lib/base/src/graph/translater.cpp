#include "zorvbase/graph/translater.hpp"

#include "vnstd/vnenum.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace zorv {

namespace {

constexpr const char *context = "zorv::Translater";

QString translated(const char *key)
{
    return QCoreApplication::translate(context, key);
}

template <typename E, std::size_t N>
Translater::Names<E> translatedNames(const std::array<std::pair<E, const char *>, N> &keys)
{
    Translater::Names<E> names;
    names.reserve(N);
    for (const auto &[value, key] : keys)
        names.emplace_back(value, translated(key));
    return names;
}

using W = cam::WorkStepType;
constexpr std::array<std::pair<W, const char *>, cam::workStepTypeCount> workStepTypeKeys{{
    {W::sheet, QT_TRANSLATE_NOOP("zorv::Translater", "sheet")},
    {W::sheetCutting, QT_TRANSLATE_NOOP("zorv::Translater", "sheetcutting")},
    {W::joining, QT_TRANSLATE_NOOP("zorv::Translater", "joining")},
    {W::tubeCutting, QT_TRANSLATE_NOOP("zorv::Translater", "tubecutting")},
    {W::sheetBending, QT_TRANSLATE_NOOP("zorv::Translater", "sheetbending")},
    {W::userDefined, QT_TRANSLATE_NOOP("zorv::Translater", "userdefined")},
    {W::userDefinedBase, QT_TRANSLATE_NOOP("zorv::Translater", "userdefinedbase")},
    {W::undefined, QT_TRANSLATE_NOOP("zorv::Translater", "undefined")},
    {W::packaging, QT_TRANSLATE_NOOP("zorv::Translater", "packaging")},
    {W::transform, QT_TRANSLATE_NOOP("zorv::Translater", "transform")},
    {W::tube, QT_TRANSLATE_NOOP("zorv::Translater", "tube")},
}};

using P = ProcessType;
constexpr std::array<std::pair<P, const char *>, processTypeCount> processTypeKeys{{
    {P::undefined, QT_TRANSLATE_NOOP("zorv::Translater", "process_undefined")},
    {P::manufacturing, QT_TRANSLATE_NOOP("zorv::Translater", "process_manufacturing")},
    {P::semiManufactured, QT_TRANSLATE_NOOP("zorv::Translater", "process_semimanufactured")},
    {P::sheetCutting, QT_TRANSLATE_NOOP("zorv::Translater", "process_sheetcutting")},
    {P::laserSheetCutting, QT_TRANSLATE_NOOP("zorv::Translater", "process_lasersheetcutting")},
    {P::joining, QT_TRANSLATE_NOOP("zorv::Translater", "process_joining")},
    {P::externalPart, QT_TRANSLATE_NOOP("zorv::Translater", "process_externalpart")},
    {P::sheet, QT_TRANSLATE_NOOP("zorv::Translater", "process_sheet")},
    {P::userDefinedBaseType, QT_TRANSLATE_NOOP("zorv::Translater", "process_userdefinedbase")},
    {P::assembling, QT_TRANSLATE_NOOP("zorv::Translater", "process_assembling")},
    {P::forceFitting, QT_TRANSLATE_NOOP("zorv::Translater", "process_forcefitting")},
    {P::joiningByWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_joining_welding")},
    {P::joiningByBrazing, QT_TRANSLATE_NOOP("zorv::Translater", "process_joining_brazing")},
    {P::bonding, QT_TRANSLATE_NOOP("zorv::Translater", "process_bonding")},
    {P::autogenousWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_autogenouswelding")},
    {P::arcWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_arcwelding")},
    {P::gasShieldedWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_gasshieldedwelding")},
    {P::migWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_migwelding")},
    {P::magWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_magwelding")},
    {P::tigWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_tigwelding")},
    {P::plasmaWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_plasmawelding")},
    {P::laserWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_laserwelding")},
    {P::weldingWithPressure, QT_TRANSLATE_NOOP("zorv::Translater", "process_pressurewelding")},
    {P::resistanceWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_resistancewelding")},
    {P::studWelding, QT_TRANSLATE_NOOP("zorv::Translater", "process_studwelding")},
    {P::forming, QT_TRANSLATE_NOOP("zorv::Translater", "process_forming")},
    {P::bendForming, QT_TRANSLATE_NOOP("zorv::Translater", "process_bendforming")},
    {P::bendingWithoutTool, QT_TRANSLATE_NOOP("zorv::Translater", "process_bendwithouttool")},
    {P::dieBending, QT_TRANSLATE_NOOP("zorv::Translater", "process_diebending")},
    {P::sheetMetalFolding, QT_TRANSLATE_NOOP("zorv::Translater", "process_sheetmetalfolding")},
    {P::cutting, QT_TRANSLATE_NOOP("zorv::Translater", "process_cutting")},
    {P::removalOperation, QT_TRANSLATE_NOOP("zorv::Translater", "process_removaloperation")},
    {P::plasmaSheetCutting, QT_TRANSLATE_NOOP("zorv::Translater", "process_plasmasheetcutting")},
    {P::waterJetSheetCutting, QT_TRANSLATE_NOOP("zorv::Translater", "process_waterjetsheetcutting")},
    {P::machining, QT_TRANSLATE_NOOP("zorv::Translater", "process_machining")},
    {P::milling, QT_TRANSLATE_NOOP("zorv::Translater", "process_milling")},
    {P::turning, QT_TRANSLATE_NOOP("zorv::Translater", "process_turning")},
    {P::drilling, QT_TRANSLATE_NOOP("zorv::Translater", "process_drilling")},
    {P::threading, QT_TRANSLATE_NOOP("zorv::Translater", "process_threading")},
    {P::userDefinedMachining, QT_TRANSLATE_NOOP("zorv::Translater", "process_userdefined_machining")},
    {P::userDefinedThreading, QT_TRANSLATE_NOOP("zorv::Translater", "process_userdefined_threading")},
    {P::userDefinedCountersinking, QT_TRANSLATE_NOOP("zorv::Translater", "process_userdefined_countersinking")},
    {P::mechanicalDeburring, QT_TRANSLATE_NOOP("zorv::Translater", "process_mechanicaldeburring")},
    {P::cleaning, QT_TRANSLATE_NOOP("zorv::Translater", "process_cleaning")},
    {P::coating, QT_TRANSLATE_NOOP("zorv::Translater", "process_coating")},
    {P::sprayPainting, QT_TRANSLATE_NOOP("zorv::Translater", "process_spraypainting")},
    {P::powderCoating, QT_TRANSLATE_NOOP("zorv::Translater", "process_powdercoating")},
    {P::sheetBending, QT_TRANSLATE_NOOP("zorv::Translater", "process_sheetbending")},
    {P::transport, QT_TRANSLATE_NOOP("zorv::Translater", "process_transport")},
    {P::packaging, QT_TRANSLATE_NOOP("zorv::Translater", "process_packaging")},
    {P::automaticMechanicalDeburring, QT_TRANSLATE_NOOP("zorv::Translater", "process_automatic_mechanical_deburring")},
    {P::manualMechanicalDeburring, QT_TRANSLATE_NOOP("zorv::Translater", "process_manual_mechanical_deburring")},
    {P::slideGrinding, QT_TRANSLATE_NOOP("zorv::Translater", "process_slide_grinding")},
    {P::sheetTapping, QT_TRANSLATE_NOOP("zorv::Translater", "process_sheet_tapping")},
    {P::userDefinedTube, QT_TRANSLATE_NOOP("zorv::Translater", "process_user_defined_tube")},
    {P::tube, QT_TRANSLATE_NOOP("zorv::Translater", "tube")},
    {P::tubeCutting, QT_TRANSLATE_NOOP("zorv::Translater", "tube_cutting")},
}};

struct UnitEntry
{
    const char *name; // the catalogue key, or the fixed text
    bool translated;
    const char *symbol;
};

constexpr std::array<UnitEntry, unitCount> unitTable{{
    {QT_TRANSLATE_NOOP("zorv::Translater", "mm"), true, "mm"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "m"), true, "m"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "kg"), true, "kg"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "units"), true, "stk"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "tons"), true, "t"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "meterspersecond"), true, "m/s"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "metersperminute"), true, "m/min"},
    {"EUR", false, "€"},
    {"EUR/h", false, "€/h"},
    {"g/cm³", false, "g/cm³"},
    {"°", false, "°"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "min"), true, "min"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "sec"), true, "s"},
    {QT_TRANSLATE_NOOP("zorv::Translater", "EUR/t"), true, "€/t"},
    {"mm²", false, "mm²"},
}};

} // namespace

Translater::Names<cam::WorkStepType> Translater::workStepTypeNames()
{
    return translatedNames(workStepTypeKeys);
}

Translater::Names<ProcessType> Translater::processTypeNames()
{
    return translatedNames(processTypeKeys);
}

Translater::Names<Unit> Translater::unitNames()
{
    Names<Unit> names;
    names.reserve(unitCount);
    for (std::size_t i = 0; i < unitCount; ++i) {
        const UnitEntry &entry = unitTable[i];
        names.emplace_back(static_cast<Unit>(i), entry.translated ? translated(entry.name) : QString::fromUtf8(entry.name));
    }
    return names;
}

Translater::Names<Unit> Translater::unitSymbols()
{
    Names<Unit> symbols;
    symbols.reserve(unitCount);
    for (std::size_t i = 0; i < unitCount; ++i)
        symbols.emplace_back(static_cast<Unit>(i), QString::fromUtf8(unitTable[i].symbol));
    return symbols;
}

QString Translater::nameWithUnit(const QString &name, const QString &unit)
{
    // Both in one pass: substituting one after the other would put the unit into a "%1"
    // that the name itself contains.
    return QStringLiteral("%1 [%2]").arg(name, unit);
}

QString Translater::processTypeDisplayName(const Names<ProcessType> &names, ProcessType type)
{
    const auto found =
        std::find_if(names.begin(), names.end(), [type](const auto &entry) { return entry.first == type; });
    if (found != names.end())
        return found->second;
    if (!isDefinedProcessType(type) && type != ProcessType::undefined)
        return {}; // outside the enumeration: no script name either
    const std::string_view scriptName = vnenum::toString(type);
    return QString::fromUtf8(scriptName.data(), static_cast<int>(scriptName.size()));
}

} // namespace zorv

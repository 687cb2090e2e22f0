#include "graph/translater.hpp"

#include <vnenum.hpp>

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
    {W::sheet, "sheet"},
    {W::sheetCutting, "sheetcutting"},
    {W::joining, "joining"},
    {W::tubeCutting, "tubecutting"},
    {W::sheetBending, "sheetbending"},
    {W::userDefined, "userdefined"},
    {W::userDefinedBase, "userdefinedbase"},
    {W::undefined, "undefined"},
    {W::packaging, "packaging"},
    {W::transform, "transform"},
    {W::tube, "tube"},
}};

using P = ProcessType;
constexpr std::array<std::pair<P, const char *>, processTypeCount> processTypeKeys{{
    {P::undefined, "process_undefined"},
    {P::manufacturing, "process_manufacturing"},
    {P::semiManufactured, "process_semimanufactured"},
    {P::sheetCutting, "process_sheetcutting"},
    {P::laserSheetCutting, "process_lasersheetcutting"},
    {P::joining, "process_joining"},
    {P::externalPart, "process_externalpart"},
    {P::sheet, "process_sheet"},
    {P::userDefinedBaseType, "process_userdefinedbase"},
    {P::assembling, "process_assembling"},
    {P::forceFitting, "process_forcefitting"},
    {P::joiningByWelding, "process_joining_welding"},
    {P::joiningByBrazing, "process_joining_brazing"},
    {P::bonding, "process_bonding"},
    {P::autogenousWelding, "process_autogenouswelding"},
    {P::arcWelding, "process_arcwelding"},
    {P::gasShieldedWelding, "process_gasshieldedwelding"},
    {P::migWelding, "process_migwelding"},
    {P::magWelding, "process_magwelding"},
    {P::tigWelding, "process_tigwelding"},
    {P::plasmaWelding, "process_plasmawelding"},
    {P::laserWelding, "process_laserwelding"},
    {P::weldingWithPressure, "process_pressurewelding"},
    {P::resistanceWelding, "process_resistancewelding"},
    {P::studWelding, "process_studwelding"},
    {P::forming, "process_forming"},
    {P::bendForming, "process_bendforming"},
    {P::bendingWithoutTool, "process_bendwithouttool"},
    {P::dieBending, "process_diebending"},
    {P::sheetMetalFolding, "process_sheetmetalfolding"},
    {P::cutting, "process_cutting"},
    {P::removalOperation, "process_removaloperation"},
    {P::plasmaSheetCutting, "process_plasmasheetcutting"},
    {P::waterJetSheetCutting, "process_waterjetsheetcutting"},
    {P::machining, "process_machining"},
    {P::milling, "process_milling"},
    {P::turning, "process_turning"},
    {P::drilling, "process_drilling"},
    {P::threading, "process_threading"},
    {P::userDefinedMachining, "process_userdefined_machining"},
    {P::userDefinedThreading, "process_userdefined_threading"},
    {P::userDefinedCountersinking, "process_userdefined_countersinking"},
    {P::mechanicalDeburring, "process_mechanicaldeburring"},
    {P::cleaning, "process_cleaning"},
    {P::coating, "process_coating"},
    {P::sprayPainting, "process_spraypainting"},
    {P::powderCoating, "process_powdercoating"},
    {P::sheetBending, "process_sheetbending"},
    {P::transport, "process_transport"},
    {P::packaging, "process_packaging"},
    {P::automaticMechanicalDeburring, "process_automatic_mechanical_deburring"},
    {P::manualMechanicalDeburring, "process_manual_mechanical_deburring"},
    {P::slideGrinding, "process_slide_grinding"},
    {P::sheetTapping, "process_sheet_tapping"},
    {P::userDefinedTube, "process_user_defined_tube"},
    {P::tube, "tube"},
    {P::tubeCutting, "tube_cutting"},
}};

struct UnitEntry
{
    const char *name; // the catalogue key, or the fixed text
    bool translated;
    const char *symbol;
};

constexpr std::array<UnitEntry, unitCount> unitTable{{
    {"mm", true, "mm"},
    {"m", true, "m"},
    {"kg", true, "kg"},
    {"units", true, "stk"},
    {"tons", true, "t"},
    {"meterspersecond", true, "m/s"},
    {"metersperminute", true, "m/min"},
    {"EUR", false, "€"},
    {"EUR/h", false, "€/h"},
    {"g/cm³", false, "g/cm³"},
    {"°", false, "°"},
    {"min", true, "min"},
    {"sec", true, "s"},
    {"EUR/t", true, "€/t"},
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

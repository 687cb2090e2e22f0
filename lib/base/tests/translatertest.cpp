/*
 * Checks the names and symbols that Translater returns for work-step types, process types and
 * units against the tables below. The lookups run without a catalogue, then with a recording
 * translator, then with the English and German catalogues. Helpers bring the returned lists and
 * one chosen table column into vectors of the same shape, so a single comparison covers order,
 * length and text. Installed translators act on the whole application, so each must be removed
 * again before the next check. The last two tests cover plain string functions and run without the
 * fixture.
 */
#include "translatorfixture.hpp"

#include "zorvbase/graph/translater.hpp"

#include "vnstd/vnenum.hpp"

#include <QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorv::Translater;

// The names as the product documents them: script name of the value, catalogue key,
// English, German; in list order.
struct Named
{
    // The enumerator's name as vnenum::toString gives it. It can differ from the key in case or
    // prefix, as sheetCutting does from sheetcutting and process_sheetcutting.
    const char *value;
    // Also the text that is shown when no catalogue is installed.
    const char *key;
    const char *english;
    const char *german;
};

// Rows are compared by position with the returned list, so a new type needs its row at the same
// place here.
const Named workStepTypes[] = {
    {"sheet", "sheet", "Sheet", "Blech"},
    {"sheetCutting", "sheetcutting", "Sheet Cutting", "Laserschneiden"},
    {"joining", "joining", "Joining", "Fügen"},
    {"tubeCutting", "tubecutting", "Tube Cutting", "Rohrschneiden"},
    {"sheetBending", "sheetbending", "Bending", "Abkanten"},
    {"userDefined", "userdefined", "Userdefined", "Benutzerdefiniert"},
    {"userDefinedBase", "userdefinedbase", "Purchased Part", "Zukaufteil"},
    {"undefined", "undefined", "Undefined", "Undefiniert"},
    {"packaging", "packaging", "Packaging", "Verpacken"},
    {"transform", "transform", "Transform", "Transformieren"},
    {"tube", "tube", "Tube", "Rohr"},
};

// Most keys start with process_, which keeps them apart from the work-step keys in the same
// context. The key tube is shared by both tables, so one catalogue entry serves both lists and the
// two texts must agree.
const Named processTypes[] = {
    {"undefined", "process_undefined", "Undefined", "Undefiniert"},
    {"manufacturing", "process_manufacturing", "Manufacturing Process", "Fertigungsverfahren"},
    {"semiManufactured", "process_semimanufactured", "Semimanufactured Product", "Halbzeug"},
    {"sheetCutting", "process_sheetcutting", "Sheet Cutting", "Blechschneiden"},
    {"laserSheetCutting", "process_lasersheetcutting", "Laser Cutting", "Laserschneiden"},
    {"joining", "process_joining", "Joining", "Fügen"},
    {"externalPart", "process_externalpart", "Purchased Part", "Zukaufteil"},
    {"sheet", "process_sheet", "Sheet", "Blech"},
    {"userDefinedBaseType", "process_userdefinedbase", "User defined Process", "Nutzerdefinierter Prozess"},
    {"assembling", "process_assembling", "Assembling", "Zusammensetzen"},
    {"forceFitting", "process_forcefitting", "Force Fitting", "Einpressen"},
    {"joiningByWelding", "process_joining_welding", "Joining by Welding", "Fügen durch Schweißen"},
    {"joiningByBrazing", "process_joining_brazing", "Joining by Brazing", "Fügen durch Löten"},
    {"bonding", "process_bonding", "Bonding", "Kleben"},
    {"autogenousWelding", "process_autogenouswelding", "Autogenous Welding", "Gasschmelzschweißen"},
    {"arcWelding", "process_arcwelding", "Arc Welding", "Lichtbogenschweißen"},
    {"gasShieldedWelding", "process_gasshieldedwelding", "Gas Shield Welding", "Schutzgasschweißen"},
    {"migWelding", "process_migwelding", "MIG Welding", "MIG Schweißen"},
    {"magWelding", "process_magwelding", "MAG Welding", "MAG Schweißen"},
    {"tigWelding", "process_tigwelding", "TIG Welding", "WIG Schweißen"},
    {"plasmaWelding", "process_plasmawelding", "Plasma Welding", "Plasma Schweißen"},
    {"laserWelding", "process_laserwelding", "Laser Welding", "Laser Schweißen"},
    {"weldingWithPressure", "process_pressurewelding", "Welding With Pressure", "Pressschweißen"},
    {"resistanceWelding", "process_resistancewelding", "Resistance Welding", "Widerstandsschweißen"},
    {"studWelding", "process_studwelding", "Arc Stud Welding", "Lichtbogenbolzenschweißen"},
    {"forming", "process_forming", "Forming", "Umformen"},
    {"bendForming", "process_bendforming", "Bend Forming", "Biegeumformen"},
    {"bendingWithoutTool", "process_bendwithouttool", "Free Bending", "Freies Biegen"},
    {"dieBending", "process_diebending", "Die Bending", "Gesenkbiegen"},
    {"sheetMetalFolding", "process_sheetmetalfolding", "Sheet Metal Folding", "Schwenkbiegen"},
    {"cutting", "process_cutting", "Cutting", "Trennen"},
    {"removalOperation", "process_removaloperation", "Removal", "Abtragen"},
    {"plasmaSheetCutting", "process_plasmasheetcutting", "Plasma Cutting", "Plasmaschneiden"},
    {"waterJetSheetCutting", "process_waterjetsheetcutting", "Waterjet Cutting", "Wasserstrahlschneiden"},
    {"machining", "process_machining", "Machining", "Zerspanen"},
    {"milling", "process_milling", "Milling", "Fräsen"},
    {"turning", "process_turning", "Turning", "Drehen"},
    {"drilling", "process_drilling", "Drilling", "Bohren"},
    {"threading", "process_threading", "Threading", "Gewindebohren"},
    {"userDefinedMachining", "process_userdefined_machining", "User-defined machining", "Nutzerdefinierte Zerspanung"},
    {"userDefinedThreading", "process_userdefined_threading", "User-defined threading", "Nutzerdefinierte Gewindefertigung"},
    {"userDefinedCountersinking", "process_userdefined_countersinking", "User-defined countersinking", "Nutzerdefiniertes Senken"},
    {"mechanicalDeburring", "process_mechanicaldeburring", "Mechanical Deburring", "Mechanisches Entgraten"},
    {"cleaning", "process_cleaning", "Cleaning", "Reinigen"},
    {"coating", "process_coating", "Coating", "Beschichten"},
    {"sprayPainting", "process_spraypainting", "Spray Painting", "Lackieren"},
    {"powderCoating", "process_powdercoating", "Powder Coating", "Pulverbeschichten"},
    {"sheetBending", "process_sheetbending", "Sheet Bending", "Abkanten"},
    {"transport", "process_transport", "Transport", "Transport"},
    {"packaging", "process_packaging", "Packaging", "Verpacken"},
    {"automaticMechanicalDeburring", "process_automatic_mechanical_deburring", "Automatic deburring", "Maschinenentgraten"},
    {"manualMechanicalDeburring", "process_manual_mechanical_deburring", "Manual deburring", "Handentgraten"},
    {"slideGrinding", "process_slide_grinding", "Slide grinding", "Gleitschleifen"},
    {"sheetTapping", "process_sheet_tapping", "Tapping (sheet)", "Gewindebohren (Blech)"},
    {"userDefinedTube", "process_user_defined_tube", "User-defined tube", "Nutzerdefiniertes Rohr"},
    {"tube", "tube", "Tube", "Rohr"},
    {"tubeCutting", "tube_cutting", "Tube cutting", "Rohrschneiden"},
};

// Units in value order: name text (the key), translated, English, German, symbol.
struct UnitRow
{
    const char *name;
    // False for names that are fixed in every language; their English and German columns then
    // repeat the name.
    bool translated;
    const char *english;
    const char *german;
    // Does not depend on the language: the same column is expected with no catalogue and with
    // either one.
    const char *symbol;
};

// The row index must equal the numeric value of the unit, because unitTexts() checks each
// position: kg, for example, stands at index 2 and must have the value 2. Whether a name is
// translated is set row by row: EUR/h is fixed, EUR/t is not.
const UnitRow units[] = {
    {"mm", true, "Millimeter", "Millimeter", "mm"},
    {"m", true, "Meter", "Meter", "m"},
    {"kg", true, "Kilogram", "Kilogramm", "kg"},
    {"units", true, "Units", "Stück", "stk"},
    {"tons", true, "Tons", "Tonnen", "t"},
    {"meterspersecond", true, "Meters/Second", "Meter/Sekunde", "m/s"},
    {"metersperminute", true, "Meters/Minute", "Meter/Minute", "m/min"},
    {"EUR", false, "EUR", "EUR", "€"},
    {"EUR/h", false, "EUR/h", "EUR/h", "€/h"},
    {"g/cm³", false, "g/cm³", "g/cm³", "g/cm³"},
    {"°", false, "°", "°", "°"},
    {"min", true, "Minutes", "Minuten", "min"},
    {"sec", true, "Seconds", "Sekunden", "s"},
    {"EUR/t", true, "EUR/Ton", "EUR/Tonne", "€/t"},
    {"mm²", false, "mm²", "mm²", "mm²"},
};

// The tables hold characters such as ü, € and ³, which match the returned texts only when the
// bytes are decoded as UTF-8.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The lists' values by script name and their texts, for one readable comparison.
template <typename E>
std::vector<std::pair<std::string, QString>> listed(const Translater::Names<E> &names)
{
    // Order and duplicates are kept, so a swapped or repeated entry makes the comparison fail.
    std::vector<std::pair<std::string, QString>> result;
    for (const auto &[value, name] : names)
        result.emplace_back(std::string(vnenum::toString(value)), name);
    return result;
}

// Taking the table by reference to an array lets the compiler deduce its length. The member
// pointer selects the column, so &Named::german yields pairs such as tube and Rohr.
template <std::size_t N>
std::vector<std::pair<std::string, QString>> expected(const Named (&rows)[N], const char *Named::*column)
{
    std::vector<std::pair<std::string, QString>> result;
    for (const Named &row : rows)
        result.emplace_back(row.value, text(row.*column));
    return result;
}

// Checks that each unit stands at the index equal to its value and then returns only the texts.
// EXPECT is required here, as the ASSERT macros cannot be used in a function that returns a value.
std::vector<QString> unitTexts(const Translater::Names<zorv::Unit> &names)
{
    std::vector<QString> result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(names[i].first), i);
        result.push_back(names[i].second);
    }
    return result;
}

// The counterpart to unitTexts(): texts only, in row order.
std::vector<QString> expectedUnits(const char *UnitRow::*column)
{
    std::vector<QString> result;
    for (const UnitRow &row : units)
        result.push_back(text(row.*column));
    return result;
}

using TranslatedNames = tablestest::TranslatedTexts;

// With no translator installed, Qt returns the source text of a lookup, which is the key.
TEST_F(TranslatedNames, WithoutCatalogueTheKeys)
{
    EXPECT_EQ(listed(Translater::workStepTypeNames()), expected(workStepTypes, &Named::key));
    EXPECT_EQ(listed(Translater::processTypeNames()), expected(processTypes, &Named::key));
    EXPECT_EQ(unitTexts(Translater::unitNames()), expectedUnits(&UnitRow::name));
    EXPECT_EQ(unitTexts(Translater::unitSymbols()), expectedUnits(&UnitRow::symbol));
}

TEST_F(TranslatedNames, LookedUpInTheirContextWithoutDisambiguationOrNumber)
{
    // Every lookup is now answered with x, so an entry reads x exactly when it went through the
    // translator.
    translator.wildcard = QStringLiteral("x");
    // Has to come before the calls below, as lookups made earlier would not be recorded.
    install();
    (void)Translater::processTypeNames();
    const auto names = Translater::unitNames();
    // Without this the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(translator.lookups.empty());
    for (const auto &lookup : translator.lookups) {
        // Qt finds a catalogue entry by context and source text together, so another context would
        // miss the entries.
        EXPECT_EQ(lookup.context, "zorv::Translater");
        EXPECT_FALSE(lookup.hasDisambiguation);
        // Qt passes -1 when a lookup has no number for a plural form.
        EXPECT_EQ(lookup.count, -1);
    }
    // Fixed unit names are never looked up.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].second, units[i].translated ? QStringLiteral("x") : text(units[i].name)) << i;
    // The recording translator is still installed here, so a symbol that was looked up would come
    // back as x.
    for (const auto &[unit, symbol] : Translater::unitSymbols())
        EXPECT_NE(symbol, QStringLiteral("x")) << static_cast<int>(unit);
}

TEST_F(TranslatedNames, EnglishAndGermanCatalogues)
{
    const struct
    {
        // Each entry ties a catalogue file to the table columns that hold its language.
        const char *file;
        const char *Named::*names;
        const char *UnitRow::*units;
    } catalogues[] = {{ENGLISH_CATALOGUE, &Named::english, &UnitRow::english},
                      {GERMAN_CATALOGUE, &Named::german, &UnitRow::german}};
    for (const auto &catalogue : catalogues) {
        // Both passes run the same lines, so a failure needs the file name to show which catalogue
        // it belongs to.
        SCOPED_TRACE(catalogue.file);
        QTranslator translation;
        // Loading comes before installing, so a failed load leaves the test with nothing
        // installed.
        ASSERT_TRUE(translation.load(QString::fromUtf8(catalogue.file)));
        // Qt keeps the pointer and takes no copy, so the translator must outlive its installation.
        QCoreApplication::installTranslator(&translation);
        EXPECT_EQ(listed(Translater::workStepTypeNames()), expected(workStepTypes, catalogue.names));
        EXPECT_EQ(listed(Translater::processTypeNames()), expected(processTypes, catalogue.names));
        EXPECT_EQ(unitTexts(Translater::unitNames()), expectedUnits(catalogue.units));
        EXPECT_EQ(unitTexts(Translater::unitSymbols()), expectedUnits(&UnitRow::symbol));
        // Removed within the same pass, so the German pass cannot fall back on English texts.
        QCoreApplication::removeTranslator(&translation);
    }

    // The one key with two readings: the work-step type and the process type.
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(GERMAN_CATALOGUE)));
    QCoreApplication::installTranslator(&german);
    const auto workSteps = Translater::workStepTypeNames();
    const auto processes = Translater::processTypeNames();
    // Both enums have a sheetCutting value, but with separate keys. In German the process type
    // reads Blechschneiden and the work-step type Laserschneiden.
    EXPECT_EQ(Translater::processTypeDisplayName(processes, zorv::ProcessType::sheetCutting), QStringLiteral("Blechschneiden"));
    EXPECT_EQ(workSteps[1], std::make_pair(zorv::cam::WorkStepType::sheetCutting, QStringLiteral("Laserschneiden")));
    QCoreApplication::removeTranslator(&german);
}

// An empty unit does not drop the brackets: x with no unit gives x [].
TEST(NameWithUnit, NameBlankAndTheUnitInBrackets)
{
    EXPECT_EQ(Translater::nameWithUnit(QStringLiteral("x"), QStringLiteral("mm")), QStringLiteral("x [mm]"));
    EXPECT_EQ(Translater::nameWithUnit(QStringLiteral("x"), QString()), QStringLiteral("x []"));
    EXPECT_EQ(Translater::nameWithUnit(QStringLiteral("x"), text("g/cm³")), text("x [g/cm³]"));
    // Markers inside the name stay as they are.
    EXPECT_EQ(Translater::nameWithUnit(QStringLiteral("share %1"), QStringLiteral("mm²")), text("share %1 [mm²]"));
}

TEST(ProcessTypeDisplayName, FromTheListOrTheScriptName)
{
    // Lists tube twice to show that the first matching entry is used.
    const Translater::Names<zorv::ProcessType> names{{zorv::ProcessType::tube, QStringLiteral("Rohr")},
                                                     {zorv::ProcessType::tube, QStringLiteral("second")}};
    EXPECT_EQ(Translater::processTypeDisplayName(names, zorv::ProcessType::tube), QStringLiteral("Rohr"));
    // A type missing from the list falls back to its script name, so the result is still readable.
    EXPECT_EQ(Translater::processTypeDisplayName(names, zorv::ProcessType::tubeCutting), QStringLiteral("tubeCutting"));
    EXPECT_EQ(Translater::processTypeDisplayName(names, zorv::ProcessType::undefined), QStringLiteral("undefined"));
    // The process table has 57 rows, so 57 is one past the last value when counting from 0. It has
    // neither an entry nor a script name, and the result is empty.
    EXPECT_EQ(Translater::processTypeDisplayName(names, static_cast<zorv::ProcessType>(57)), QString());
}

} // namespace

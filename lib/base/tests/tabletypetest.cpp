/*
 * Holds the expected list of the 57 table types and compares the library's values, names, row
 * versions and English display names with it, entry by entry. The list is shared by several tests,
 * and the position of an entry is the value of its type. The other tests cover what lies outside
 * the list: values that are no type, strings that are no script name, and storage keys, which join
 * the word table, a script name and two numbers with underscores. A type added at the end
 * therefore needs an entry here and moves 57, the first invalid value.
 */
#include "translatorfixture.hpp"

#include "zorvbase/data/tabletexts.hpp"
#include "zorvbase/data/tabletype.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using zorv::rowapi::Type;

struct CatalogueEntry
{
    Type type;
    // The name in the enum's string conversion, and the second part of a storage key.
    const char *scriptName;
    // Source text of the translated table name, and so what is shown without a catalogue. Empty
    // for setting.
    const char *identifier;
    // The current version. Versions count from 0, so a type at version 3 has four of them.
    std::uint32_t rowVersion;
    // The name expected once the English catalogue is installed.
    const char *displayName;
};

// The table types as stored data and the script library know them. Values, names and
// versions must never change: blobs, storage keys and scripts depend on them.
const CatalogueEntry catalogue[] = {
    {Type::sheetMaterial, "sheetMaterial", "sheets_material", 0, "Sheets - Material"},
    {Type::sheetMaterialDensity, "sheetMaterialDensity", "sheets_material_density", 1, "Sheets - Material density"},
    {Type::sheetCuttingMaterialMapping, "sheetCuttingMaterialMapping", "sheet_cutting_material_mapping", 1, "Sheet cutting - Sheet material mapping"},
    {Type::sheetBendingMaterialMapping, "sheetBendingMaterialMapping", "sheet_bending_material_mapping", 1, "Sheet bending - Sheet material mapping"},
    {Type::bendTime, "bendTime", "sheet_bending_base_times", 1, "Sheet bending - Time base values"},
    {Type::bendTimeParameters, "bendTimeParameters", "sheet_bending_time_parameters", 1, "Sheet bending - Time parameters"},
    {Type::bendRateParameters, "bendRateParameters", "sheet_bending_rate_parameters", 1, "Sheet bending - Hourly rate parameters"},
    {Type::bendLineConstraint, "bendLineConstraint", "sheet_bending_bend_line_constraint", 1, "Sheet bending - Bend line constraints"},
    {Type::laserSheetCuttingGas, "laserSheetCuttingGas", "laser_sheet_cutting_cutting_gas", 0, "Laser sheet cutting - Cutting gas"},
    {Type::laserSheetCuttingSpeed, "laserSheetCuttingSpeed", "laser_sheet_cutting_speed", 1, "Laser sheet cutting - Speed"},
    {Type::laserSheetCuttingPierceTime, "laserSheetCuttingPierceTime", "laser_sheet_cutting_pierce_time", 1, "Laser sheet cutting - Pierce time"},
    {Type::laserSheetCuttingRate, "laserSheetCuttingRate", "laser_sheet_cutting_rates", 1, "Laser sheet cutting - Hourly rates"},
    {Type::laserSheetCuttingMinArea, "laserSheetCuttingMinArea", "laser_sheet_cutting_min_contour_area", 1, "Laser sheet cutting - Minimum contour area"},
    {Type::laserSheetCuttingMaxThickness, "laserSheetCuttingMaxThickness", "laser_sheet_cutting_thickness_constraints", 2, "Laser sheet cutting - Sheet thickness constraints"},
    {Type::packaging, "packaging", "packagings", 2, "Packagings"},
    {Type::transportationCosts, "transportationCosts", "transportation_costs", 2, "Transportation costs"},
    {Type::surcharge, "surcharge", "surcharges", 0, "Surcharges"},
    {Type::process, "process", "processes", 1, "Processes"},
    {Type::processRate, "processRate", "processes_hourly_rate", 0, "Processes - Hourly rate"},
    {Type::processSetupTimeFallback, "processSetupTimeFallback", "processes_setup_time_fallback", 0, "Processes - Setup time default values"},
    {Type::processUnitTimeFallback, "processUnitTimeFallback", "processes_unit_time_fallback", 0, "Processes - Unit time default values"},
    {Type::sheet, "sheet", "sheets", 3, "Sheets"},
    {Type::sheetModulus, "sheetModulus", "sheets_moduli", 2, "Sheets - Moduli"},
    {Type::sheetPrice, "sheetPrice", "sheets_price", 0, "Sheets - Price"},
    {Type::upperDieGroup, "upperDieGroup", "sheet_bending_upper_die_group", 2, "Sheet bending - Upper die group"},
    {Type::lowerDieGroup, "lowerDieGroup", "sheet_bending_lower_die_group", 2, "Sheet bending - Lower die group"},
    {Type::bendDeduction, "bendDeduction", "bend_deduction", 1, "Sheet bending - Bend deduction"},
    {Type::setting, "setting", "", 0, ""},
    {Type::automaticMechanicalDeburringMaterial, "automaticMechanicalDeburringMaterial", "automatic_mechanical_deburring_material", 1, "Automatic deburring - Material"},
    {Type::automaticMechanicalDeburringParameters, "automaticMechanicalDeburringParameters", "automatic_mechanical_deburring_parameters", 0, "Automatic deburring - Parameters"},
    {Type::dimensionConstraints, "dimensionConstraints", "processes_dimension_constraints", 1, "Processes - Dimension constraints"},
    {Type::screwThread, "screwThread", "screw_threads", 1, "Screw threads"},
    {Type::tappingTimeParameters, "tappingTimeParameters", "tapping_time_parameters", 0, "Tapping parameters"},
    {Type::tubeMaterial, "tubeMaterial", "tubes_material", 0, "Tubes - Material"},
    {Type::tubeMaterialDensity, "tubeMaterialDensity", "tubes_material_density", 0, "Tubes - Material density"},
    {Type::tubeProfile, "tubeProfile", "tubes_profile", 0, "Tubes - Profile"},
    {Type::tubeSpecification, "tubeSpecification", "tubes_specification", 0, "Tubes - Specification"},
    {Type::tube, "tube", "tubes", 0, "Tubes"},
    {Type::upperDie, "upperDie", "sheet_bending_upper_die", 0, "Sheet bending - Upper die"},
    {Type::lowerDie, "lowerDie", "sheet_bending_lower_die", 0, "Sheet bending - Lower die"},
    {Type::upperDieUnit, "upperDieUnit", "sheet_bending_upper_die_unit", 0, "Sheet bending - Upper die unit"},
    {Type::lowerDieUnit, "lowerDieUnit", "sheet_bending_lower_die_unit", 0, "Sheet bending - Lower die unit"},
    {Type::processHandlingTime, "processHandlingTime", "processes_handling_time", 0, "Processes - Handling time"},
    {Type::sheetStock, "sheetStock", "sheets_stock", 0, "Sheets - Stock"},
    {Type::processIdlePeriod, "processIdlePeriod", "processes_idle_time", 0, "Processes - Idle time"},
    {Type::sheetMaterialScrapValue, "sheetMaterialScrapValue", "sheets_material_scrap_value", 0, "Sheets - Material scrap value"},
    {Type::sheetPriority, "sheetPriority", "sheets_priority", 0, "Sheets - Priority"},
    {Type::dieGroupPriority, "dieGroupPriority", "sheet_bending_die_group_priority", 0, "Sheet bending - Die priority"},
    {Type::sheetCuttingMaterial, "sheetCuttingMaterial", "sheet_cutting_material", 0, "Sheet cutting - Material"},
    {Type::sheetBendingMaterial, "sheetBendingMaterial", "sheet_bending_material", 0, "Sheet bending - Material"},
    {Type::tubeCuttingProcess, "tubeCuttingProcess", "tube_cutting_process", 0, "Tube cutting - Process"},
    {Type::tubeCuttingProcessMapping, "tubeCuttingProcessMapping", "tube_cutting_process_mapping", 0, "Tube cutting - Process mapping"},
    {Type::tubeCuttingSpeed, "tubeCuttingSpeed", "tube_cutting_speed", 0, "Tube cutting - Speed"},
    {Type::tubeCuttingPierceTime, "tubeCuttingPierceTime", "tube_cutting_pierce_time", 0, "Tube cutting - Pierce time"},
    {Type::tubePrice, "tubePrice", "tubes_price", 0, "Tubes - Price"},
    {Type::tubeStock, "tubeStock", "tubes_stock", 0, "Tubes - Stock"},
    {Type::tubeMaterialScrapValue, "tubeMaterialScrapValue", "tubes_material_scrap_value", 0, "Tubes - Material scrap value"},
};

// Walks through the list by index, so that the index can be held against the value of the type.
TEST(TableTypes, EveryTypeHasItsValueNamesVersionAndDisplayName)
{
    // Ends the test if a type has no entry; the loop runs over the list alone and would not notice
    // one that is absent.
    ASSERT_EQ(std::size(catalogue), zorv::rowapi::typeCount);
    for (std::size_t i = 0; i < std::size(catalogue); ++i) {
        const CatalogueEntry &entry = catalogue[i];
        SCOPED_TRACE(entry.scriptName);
        // Pins the number behind the type: an entry or an enumerator put in the middle would shift
        // those after it and fail here.
        EXPECT_EQ(static_cast<std::size_t>(entry.type), i);
        EXPECT_EQ(vnenum::toString(entry.type), entry.scriptName);
        // The way back from the name, so that the two directions of the conversion cannot drift
        // apart.
        EXPECT_EQ(vnenum::tryFromString<Type>(entry.scriptName), entry.type);
        EXPECT_EQ(zorv::rowapi::tableIdentifier(entry.type), entry.identifier);
        EXPECT_EQ(zorv::rowapi::rowVersion(entry.type), entry.rowVersion);
        // For example sheet at version 3 must report 4, and a type still at version 0 reports 1.
        EXPECT_EQ(zorv::rowapi::rowVersionCount(entry.type), entry.rowVersion + 1);
        // Without a catalogue a table is shown under its identifier.
        EXPECT_EQ(zorv::rowapi::translatedTableName(entry.type).toStdString(), entry.identifier);
    }
}

using TableTypesInEnglish = tablestest::TranslatedTexts;

TEST_F(TableTypesInEnglish, TheEnglishCatalogueNamesEveryTable)
{
    installEnglish();
    for (const CatalogueEntry &entry : catalogue) {
        EXPECT_EQ(zorv::rowapi::translatedTableName(entry.type).toStdString(), entry.displayName) << entry.scriptName;
        // tableId must give the same text as the translated name. For setting both stay empty,
        // even with the catalogue installed.
        EXPECT_EQ(zorv::rowapi::tableId(entry.type).toStdString(), entry.displayName) << entry.scriptName;
    }
}

TEST(TableTypes, ScriptNamesAndIdentifiersAreUniqueAndSafeInStorageKeys)
{
    std::set<std::string> names;
    std::set<std::string> identifiers;
    for (const CatalogueEntry &entry : catalogue) {
        const std::string name = entry.scriptName;
        // A storage key is divided at underscores: table_sheet_0_3 has four parts, and an
        // underscore in the name would add a fifth.
        EXPECT_EQ(name.find_first_of("_ "), std::string::npos) << name;
        // insert reports false in second when the name is already there, which reveals a
        // duplicate.
        EXPECT_TRUE(names.insert(name).second) << name;
        // An empty identifier, as setting has, means that there is none, so it does not take part
        // in the comparison.
        if (*entry.identifier != '\0') {
            EXPECT_TRUE(identifiers.insert(entry.identifier).second) << entry.identifier;
        }
    }
}

TEST(TableTypes, ValuesOutsideTheTypesHaveNoNamesAndNoVersion)
{
    // The value just past the last type, tubeMaterialScrapValue with 56, then one below the first
    // and one far beyond. The functions have to check the range before they use the value as an
    // index.
    for (const Type bad : {static_cast<Type>(57), static_cast<Type>(-1), static_cast<Type>(1000)}) {
        // Traced as a number, since such a value has no name to print.
        SCOPED_TRACE(static_cast<int>(bad));
        EXPECT_EQ(vnenum::toString(bad), "");
        EXPECT_EQ(zorv::rowapi::tableIdentifier(bad), "");
        EXPECT_EQ(zorv::rowapi::rowVersion(bad), 0u);
        // Tells an invalid value from a type at version 0: both have the row version 0, but the
        // valid type counts one version.
        EXPECT_EQ(zorv::rowapi::rowVersionCount(bad), 0u);
        EXPECT_EQ(zorv::rowapi::fieldCount(bad), 0u);
        // Asks for more than an empty text: the result has to be a null QString.
        EXPECT_TRUE(zorv::rowapi::translatedTableName(bad).isNull());
    }
}

TEST(TableTypes, OnlyTheExactScriptNameParses)
{
    // Neither case nor surrounding blanks are forgiven, and the identifier, the display name and a
    // type's number are no substitutes for the script name.
    for (const char *text : {"SheetMaterial", "sheets_material", " sheetMaterial", "sheetMaterial ", "0", "",
                             "Sheets - Material", "sheetmaterial"}) {
        // The quotes in the message make leading and trailing blanks visible.
        EXPECT_EQ(vnenum::tryFromString<Type>(text), std::nullopt) << '"' << text << '"';
    }
    // fromString throws where tryFromString returns nothing. An exception of another type would
    // pass this handler and be reported by gtest as a failure.
    try {
        (void)vnenum::fromString<Type>("sheets");
        // Reached when nothing was thrown; without it the test would pass in that case.
        FAIL() << "no exception";
    } catch (const vnenum::BadString &error) {
        EXPECT_EQ(error.what(), "Bad string for enum conversion: sheets");
    }
}

struct KeyCase
{
    // Last part of the test's name, so unique in the suite and free of blanks.
    const char *name;
    const char *key;
    // nullopt marks a key that must be refused.
    std::optional<zorv::rowapi::TableKey> expected;
};

class TableKeys : public testing::TestWithParam<KeyCase>
{
};

// Compares the optionals as a whole, so one expectation covers the refused keys and all parts of
// the accepted ones.
TEST_P(TableKeys, Parse)
{
    EXPECT_EQ(zorv::rowapi::parseTableKey(QString::fromUtf8(GetParam().key)), GetParam().expected);
}

using Key = zorv::rowapi::TableKey;
// A key needs exactly four parts: the word table in lower case, a script name and two numbers that
// are not negative. The numbers are parsed but not compared with the type, so sheet passes with 99
// although its row version is 3. 2147483648 is one more than the largest int32 and is refused
// instead of wrapping round. An empty part is refused as well, both as a name and as a number.
INSTANTIATE_TEST_SUITE_P(
    Keys, TableKeys,
    testing::Values(KeyCase{"sheet", "table_sheet_0_3", Key{Type::sheet, 0, 3}},
                    KeyCase{"first", "table_sheetMaterial_0_0", Key{Type::sheetMaterial, 0, 0}},
                    KeyCase{"last", "table_tubeMaterialScrapValue_0_0", Key{Type::tubeMaterialScrapValue, 0, 0}},
                    KeyCase{"numbersNotChecked", "table_sheet_7_99", Key{Type::sheet, 7, 99}},
                    KeyCase{"capitalPrefix", "Table_sheet_0_3", std::nullopt},
                    KeyCase{"trailingSeparator", "table_sheet_0_3_", std::nullopt},
                    KeyCase{"leadingSeparator", "_table_sheet_0_3", std::nullopt},
                    KeyCase{"threeParts", "table_sheet_0", std::nullopt},
                    KeyCase{"emptyName", "table__0_3", std::nullopt},
                    KeyCase{"identifierForName", "table_sheets_0_3", std::nullopt},
                    KeyCase{"negative", "table_sheet_-1_3", std::nullopt},
                    KeyCase{"notANumber", "table_sheet_0_x", std::nullopt},
                    KeyCase{"emptyNumber", "table_sheet_0_", std::nullopt},
                    KeyCase{"beyond32Bits", "table_sheet_0_2147483648", std::nullopt},
                    KeyCase{"prefix", "zorv_table_sheet_0_3", std::nullopt},
                    KeyCase{"empty", "", std::nullopt}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Covers the script names of all types, where the cases above try a few.
TEST(TableTypes, EveryStorageKeyParsesBackToItsTypeAndVersion)
{
    for (const Type type : zorv::rowapi::allTypes) {
        // toString gives a view, which need not end in a NUL, so its length is passed along with
        // the pointer.
        const QString key = QStringLiteral("table_%1_%2_%3")
                                .arg(QString::fromLatin1(vnenum::toString(type).data(),
                                                         static_cast<int>(vnenum::toString(type).size())))
                                .arg(0)
                                .arg(zorv::rowapi::rowVersion(type));
        const auto parsed = zorv::rowapi::parseTableKey(key);
        // Ends the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(parsed) << key.toStdString();
        // The braces refuse to narrow an unsigned version to the key's signed number, hence the
        // cast. The outer parentheses keep the commas from dividing the macro's arguments.
        EXPECT_EQ(*parsed, (Key{type, 0, static_cast<std::int32_t>(zorv::rowapi::rowVersion(type))}));
    }
}

} // namespace

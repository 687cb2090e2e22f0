#include "translatorfixture.hpp"

#include <data/tabletexts.hpp>

#include <gtest/gtest.h>

namespace {

using tablestest::TranslatedTexts;
using zorv::rowapi::Type;

std::vector<std::string> toStd(const QStringList &texts)
{
    std::vector<std::string> result;
    for (const QString &text : texts)
        result.push_back(text.toStdString());
    return result;
}

TEST(TableTexts, ErrorTypeNamesComeInTheOrderOfTheErrorTypes)
{
    const auto names = zorv::rowapi::translatedTableErrorTypeNames();
    EXPECT_EQ(names[0], "Referring entry missing");
    EXPECT_EQ(names[1], "Referred entry missing");
    EXPECT_EQ(names[2], "Value invalid");
    EXPECT_EQ(names[3], "Unique member collision");
}

TEST(TableTexts, EveryFieldOfEveryTypeHasOneNonEmptyHeaderButSettingHasNone)
{
    for (const Type type : zorv::rowapi::allTypes) {
        SCOPED_TRACE(std::string(vnenum::toString(type)));
        const QStringList headers = zorv::rowapi::translatedColumnHeaders(type);
        const auto ids = zorv::rowapi::columnHeaderIds(type);
        ASSERT_EQ(static_cast<std::size_t>(headers.size()), zorv::rowapi::fieldCount(type));
        ASSERT_EQ(ids.size(), zorv::rowapi::fieldCount(type));
        for (int i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(headers[i].isEmpty(), type == Type::setting) << i;
            EXPECT_EQ(ids[static_cast<std::size_t>(i)].empty(), type == Type::setting) << i;
        }
    }
    EXPECT_TRUE(zorv::rowapi::translatedColumnHeaders(static_cast<Type>(57)).isEmpty());
    EXPECT_TRUE(zorv::rowapi::columnHeaderIds(static_cast<Type>(-1)).empty());
}

TEST(TableTexts, HeadersFollowTheDeclaredFieldOrderWithTheirUnits)
{
    EXPECT_EQ(toStd(zorv::rowapi::translatedColumnHeaders(Type::sheet)),
              (std::vector<std::string>{"ID", "Name", "Sheet - Material", "Length x [mm]", "Length y [mm]",
                                        "Sheet metal thickness [mm]", "Description"}));
    EXPECT_EQ(zorv::rowapi::columnHeaderIds(Type::bendTime),
              (std::vector<std::string_view>{"mass_in_kg", "t_r_in_min", "t_r_delta_per_bend_in_min", "t_e_in_min",
                                             "t_e_per_bend_in_min"}));
    EXPECT_EQ(toStd(zorv::rowapi::translatedColumnHeaders(Type::transportationCosts)),
              (std::vector<std::string>{"ID", "Name", "Packaging", "Fixed costs [Currency]",
                                        "Minimum costs [Currency]", "Distance-mass-factor [Currency / (km * kg)]",
                                        "Distance-factor [Currency/km]", "Minimum Distance [km]",
                                        "Maximum Distance [km]"}));
    // The one header that had no English text gets one like its neighbours.
    EXPECT_EQ(zorv::rowapi::translatedColumnHeaders(Type::bendTimeParameters)[9], "Unit time factor per bend");

    const auto typed = zorv::rowapi::translatedColumnHeaders<Type::tubeStock>();
    static_assert(typed.size() == 2);
    EXPECT_EQ(typed[0], "Tube");
    EXPECT_EQ(typed[1], "Count");
}

TEST_F(TranslatedTexts, NamesAreLookedUpAtEachCallUnderTheirContexts)
{
    translator.translations[{"zorv::TableNames", "Sheets - Material"}] = QStringLiteral("Bleche - Material");
    translator.translations[{"zorv::Tables", "Value invalid"}] = QStringLiteral("Wert ung\u00fcltig");
    translator.translations[{"zorv::Tables", "Sheet - Material"}] = QStringLiteral("Blech - Material");

    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::sheetMaterial), "Sheets - Material");
    install();
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::sheetMaterial), "Bleche - Material");
    EXPECT_EQ(zorv::rowapi::translatedTableName<Type::sheetMaterial>(), "Bleche - Material");
    EXPECT_EQ(zorv::rowapi::tableId(Type::sheetPrice), "Sheets - Price"); // untranslated: shown in English
    EXPECT_EQ(zorv::rowapi::translatedTableErrorTypeNames()[2], QStringLiteral("Wert ung\u00fcltig"));
    EXPECT_EQ(zorv::rowapi::translatedColumnHeaders(Type::sheetMaterialDensity)[0], "Blech - Material");
    for (const auto &lookup : translator.lookups) {
        EXPECT_FALSE(lookup.hasDisambiguation) << lookup.source;
        EXPECT_EQ(lookup.count, -1) << lookup.source;
    }

    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::sheetMaterial), "Sheets - Material");
}

TEST_F(TranslatedTexts, SettingHasNoNameAndNoHeadersWhateverIsInstalled)
{
    translator.wildcard = QStringLiteral("translated");
    install();
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::setting), "");
    EXPECT_EQ(zorv::rowapi::translatedTableName(static_cast<Type>(57)), "");
    EXPECT_EQ(toStd(zorv::rowapi::translatedColumnHeaders(Type::setting)), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(translator.lookups.empty());
}

} // namespace

/*
 * Checks the texts shown for tables: names, column headers, error types and the names of default
 * rows. Without a translator Qt returns the source text, so the expectations before an install pin
 * the source texts and those after it the translations. The order within a test matters for that
 * reason, as the functions look their texts up at each call. One test goes further and hands the
 * source texts, paired with their contexts, to a script that checks them against the English
 * catalogue's source.
 */
#include "translatorfixture.hpp"

#include "zorvbase/data/tabletexts.hpp"
#include "zorvbase/data/tubeprofilegeometry.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

using tablestest::TranslatedTexts;
using zorv::rowapi::Type;

// Converts to std::string, which gtest prints legibly when a comparison fails.
std::vector<std::string> toStd(const QStringList &texts)
{
    std::vector<std::string> result;
    for (const QString &text : texts)
        result.push_back(text.toStdString());
    return result;
}

// Goes through a QStringList to the overload above, so arrays of fixed size and lists compare in
// the same way.
template <std::size_t N>
std::vector<std::string> toStd(const std::array<QString, N> &texts)
{
    return toStd(QStringList(texts.begin(), texts.end()));
}

// The position in the result is the value of the error type, so the order counts as much as the
// texts.
TEST_F(TranslatedTexts, ErrorTypeNamesComeInTheOrderOfTheErrorTypes)
{
    EXPECT_EQ(toStd(zorv::rowapi::translatedTableErrorTypeNames()),
              (std::vector<std::string>{"referring_entry_missing", "referred_entry_missing", "value_invalid",
                                        "unique_member_collision"}));
    installEnglish();
    EXPECT_EQ(toStd(zorv::rowapi::translatedTableErrorTypeNames()),
              (std::vector<std::string>{"Referring entry missing", "Referred entry missing", "Value invalid",
                                        "Unique member collision"}));
}

TEST(TableTexts, WithoutACatalogueEveryFieldShowsItsHeaderIdButSettingShowsNothing)
{
    for (const Type type : zorv::rowapi::allTypes) {
        SCOPED_TRACE(std::string(vnenum::toString(type)));
        const QStringList headers = zorv::rowapi::translatedColumnHeaders(type);
        const auto ids = zorv::rowapi::columnHeaderIds(type);
        // These two end the test on a wrong size, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(static_cast<std::size_t>(headers.size()), zorv::rowapi::fieldCount(type));
        ASSERT_EQ(ids.size(), zorv::rowapi::fieldCount(type));
        for (int i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(headers[i].toStdString(), ids[static_cast<std::size_t>(i)]) << i;
            // Holds in both directions: the headers of setting are empty, and no other type may
            // have an empty one.
            EXPECT_EQ(headers[i].isEmpty(), type == Type::setting) << i;
        }
    }
    // 57 is the first value past the last type and -1 lies just below the first. Both must give an
    // empty result instead of an access outside the tables.
    EXPECT_TRUE(zorv::rowapi::translatedColumnHeaders(static_cast<Type>(57)).isEmpty());
    EXPECT_TRUE(zorv::rowapi::columnHeaderIds(static_cast<Type>(-1)).empty());
}

TEST_F(TranslatedTexts, EnglishHeadersFollowTheDeclaredFieldOrderWithTheirUnits)
{
    // The ids carry the unit after "_in_"; the catalogue turns it into brackets, as the headers
    // below show.
    EXPECT_EQ(zorv::rowapi::columnHeaderIds(Type::bendTime),
              (std::vector<std::string_view>{"mass_in_kg", "t_r_in_min", "t_r_delta_per_bend_in_min", "t_e_in_min",
                                             "t_e_per_bend_in_min"}));
    installEnglish();
    EXPECT_EQ(toStd(zorv::rowapi::translatedColumnHeaders(Type::sheet)),
              (std::vector<std::string>{"ID", "Name", "Sheet - Material", "Length x [mm]", "Length y [mm]",
                                        "Sheet metal thickness [mm]", "Description"}));
    EXPECT_EQ(toStd(zorv::rowapi::translatedColumnHeaders(Type::transportationCosts)),
              (std::vector<std::string>{"ID", "Name", "Packaging", "Fixed costs [Currency]",
                                        "Minimum costs [Currency]", "Distance-mass-factor [Currency / (km * kg)]",
                                        "Distance-factor [Currency/km]", "Minimum Distance [km]",
                                        "Maximum Distance [km]"}));
    EXPECT_EQ(zorv::rowapi::translatedColumnHeaders(Type::sheetMaterialDensity)[1],
              QStringLiteral("Density [kg / m³]"));
    // The one header that had no English text gets one like its neighbours.
    EXPECT_EQ(zorv::rowapi::translatedColumnHeaders(Type::bendTimeParameters)[9], "Unit time factor per bend");

    // The size belongs to the type of the result, so it can be checked at compile time although
    // the texts are made at run time. A changed number of fields then fails to compile.
    const auto typed = zorv::rowapi::translatedColumnHeaders<Type::tubeStock>();
    static_assert(typed.size() == 2);
    EXPECT_EQ(typed[0], "Tube");
    EXPECT_EQ(typed[1], "Count");
}

// Names of default rows that are translated when a table is built.
TEST_F(TranslatedTexts, DefaultProcessNamesHaveTheirEnglishTexts)
{
    const std::pair<const char *, const char *> names[] = {{"own_process", "Own Process"},
                                                           {"commission", "Commissioning"}};
    // Runs before the install, when translate gives back the source text itself.
    for (const auto &[source, english] : names)
        EXPECT_EQ(QCoreApplication::translate("zorv::Tables", source), source);
    installEnglish();
    for (const auto &[source, english] : names)
        EXPECT_EQ(QCoreApplication::translate("zorv::Tables", source), english);
}

// Every source text of a table text that the code uses (through the text functions or a
// translation marker) has a finished English translation in the catalogue's source file.
TEST(EnglishCatalogue, HasAnEntryForEveryTableText)
{
    ZORV_REQUIRE_PYTHON("xml.etree.ElementTree");
    // Context first, then source text. Qt looks a text up under both, so the same source in two
    // contexts needs two entries.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Type type : zorv::rowapi::allTypes) {
        // setting has an empty identifier and empty header ids, so there is nothing to find in a
        // catalogue.
        if (type == Type::setting)
            continue;
        pairs.emplace_back("zorv::TableNames", zorv::rowapi::tableIdentifier(type));
        for (const std::string_view id : zorv::rowapi::columnHeaderIds(type))
            pairs.emplace_back("zorv::Tables", id);
    }
    // Without a catalogue the texts come back as their source texts.
    for (const QString &key : zorv::rowapi::translatedTableErrorTypeNames())
        pairs.emplace_back("zorv::Tables", key.toStdString());
    using zorv::api::TubeProfileGeometryType;
    for (const auto shape : {TubeProfileGeometryType::rectangular, TubeProfileGeometryType::circular}) {
        pairs.emplace_back("zorv::TubeProfileGeometry",
                           zorv::api::detail::translatedTubeShapeName(shape).toStdString());
    }
    // Written out here because they are the names of default rows, which none of the functions
    // above returns.
    pairs.emplace_back("zorv::Tables", "own_process");
    pairs.emplace_back("zorv::Tables", "commission");

    const std::string dir = zorvtest::makeTempDir("englishcatalogue");
    const std::string pairsFile = dir + "/pairs.txt";
    {
        // The inner block closes the file, so its content is written out before the script opens
        // it.
        std::ofstream out(pairsFile);
        // One pair on a line, divided by a tab; a tab or line break inside a source text would
        // split it wrongly.
        for (const auto &[context, source] : pairs)
            out << context << '\t' << source << '\n';
    }
    const std::string answerFile = dir + "/answer.txt";
    // The paths and the script come in as string constants from the build. The shell sends what
    // the script prints to the answer file.
    const std::string command = zorvtest::python() + " " + CATALOGUE_CHECK_SCRIPT + " " + ENGLISH_CATALOGUE_SOURCE +
                                " " + pairsFile + " " + BASE_SOURCE_DIRS + " > " + answerFile;
    // The exit status tells whether the command ran through. What the script found is judged by
    // its output below.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream answer(answerFile);
    // Gathers the whole answer, so that a failure shows the complete list at once and not just its
    // first line.
    std::string faults;
    for (std::string line; std::getline(answer, line);)
        faults += line + '\n';
    EXPECT_EQ(faults, "");
    // Guards against a list that was hardly filled. 56 table names, 4 error types, 2 shapes and 2
    // default names make 64 pairs, so at least 187 must come from column headers.
    EXPECT_GT(pairs.size(), 250u);
}

TEST_F(TranslatedTexts, NamesAreLookedUpAtEachCallUnderTheirContexts)
{
    translator.translations[{"zorv::TableNames", "sheets_material"}] = QStringLiteral("Bleche - Material");
    translator.translations[{"zorv::Tables", "value_invalid"}] = QStringLiteral("Wert ung\u00fcltig");
    translator.translations[{"zorv::Tables", "sheet_material"}] = QStringLiteral("Blech - Material");

    // The translations are entered but the translator is not yet installed, so the source text
    // still comes back.
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::sheetMaterial), "sheets_material");
    install();
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::sheetMaterial), "Bleche - Material");
    EXPECT_EQ(zorv::rowapi::translatedTableName<Type::sheetMaterial>(), "Bleche - Material");
    EXPECT_EQ(zorv::rowapi::tableId(Type::sheetPrice), "sheets_price"); // untranslated: shown under its identifier
    EXPECT_EQ(zorv::rowapi::translatedTableErrorTypeNames()[2], QStringLiteral("Wert ung\u00fcltig"));
    // A text without a translation falls back by itself, even next to a translated one in the same
    // result.
    EXPECT_EQ(zorv::rowapi::translatedTableErrorTypeNames()[3], "unique_member_collision");
    EXPECT_EQ(zorv::rowapi::translatedColumnHeaders(Type::sheetMaterialDensity)[0], "Blech - Material");
    EXPECT_EQ(zorv::rowapi::translatedColumnHeaders(Type::sheetMaterialDensity)[1], "density_in_kg_per_m_pow_3");
    // Qt passes -1 when no count is given. A disambiguation or a count would ask for another entry
    // of the catalogue, and the translation would be missed.
    for (const auto &lookup : translator.lookups) {
        EXPECT_FALSE(lookup.hasDisambiguation) << lookup.source;
        EXPECT_EQ(lookup.count, -1) << lookup.source;
    }

    // With the translator gone the source text must return at once, which would fail if a name
    // were kept from an earlier call.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::sheetMaterial), "sheets_material");
}

TEST_F(TranslatedTexts, SettingHasNoNameAndNoHeadersWhateverIsInstalled)
{
    translator.wildcard = QStringLiteral("translated");
    install();
    EXPECT_EQ(zorv::rowapi::translatedTableName(Type::setting), "");
    EXPECT_EQ(zorv::rowapi::translatedTableName(static_cast<Type>(57)), "");
    // Two empty texts, not an empty list: the number of headers still matches the fields of
    // setting.
    EXPECT_EQ(toStd(zorv::rowapi::translatedColumnHeaders(Type::setting)), (std::vector<std::string>{"", ""}));
    // The empty texts must come from the functions themselves, without a question to the
    // translator.
    EXPECT_TRUE(translator.lookups.empty());
}

} // namespace

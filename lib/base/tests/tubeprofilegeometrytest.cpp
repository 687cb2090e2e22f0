/*
 * Checks how tube profile geometries, rectangular or circular, are written to JSON, read back,
 * labelled for display and built from an outline plus a thickness. Two shared constants serve as
 * the reference values for the saved texts, several load cases and the labels, so changing either
 * one breaks expectations across the file. The load cases run as a table in which an empty
 * optional stands for a rejected text. The label tests depend on process-wide state, namely the
 * default locale and the installed translations.
 */
#include "translatorfixture.hpp"

#include "zorvbase/data/tubeprofilegeometry.hpp"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using zorv::api::CircularTubeProfile;
using zorv::api::RectangularTubeProfile;
using zorv::api::TubeProfileGeometry;

// The values are dimY, dimZ and thickness, in the order the saved JSON below confirms.
const TubeProfileGeometry rectangle{RectangularTubeProfile{40, 20, 2}};
const TubeProfileGeometry circle{CircularTubeProfile{30, 2.5}};

TEST(TubeProfileGeometry, JsonTextsAreCompactWithSortedKeys)
{
    // The comparison is on the exact text, so key order, spacing and number format all count:
    // "content" sorts before "type", and 40 is written without a decimal point.
    EXPECT_EQ(zorv::api::saveTubeProfileGeometry(rectangle),
              R"({"content":{"dimY":40,"dimZ":20,"serialization_version":0,"thickness":2},"type":"rectangular"})");
    EXPECT_EQ(zorv::api::saveTubeProfileGeometry(circle),
              R"({"content":{"outerRadius":30,"serialization_version":0,"thickness":2.5},"type":"circular"})");
    EXPECT_EQ(zorv::api::loadTubeProfileGeometry(zorv::api::saveTubeProfileGeometry(rectangle)), rectangle);
    EXPECT_EQ(zorv::api::loadTubeProfileGeometry(zorv::api::saveTubeProfileGeometry(circle)), circle);
}

TEST(TubeProfileGeometry, NumbersAndOddValuesComeBackExactly)
{
    // One third needs all its significant digits and 1e-300 would vanish in fixed-point notation,
    // so rounding while saving would show here. The thicknesses 0 and -3 pin that loading does not
    // check ranges.
    for (const TubeProfileGeometry &geometry :
         {TubeProfileGeometry{RectangularTubeProfile{0.1, 1.0 / 3.0, 1e-300}},
          TubeProfileGeometry{CircularTubeProfile{12.7, 0}}, TubeProfileGeometry{CircularTubeProfile{25, -3}}}) {
        const QString json = zorv::api::saveTubeProfileGeometry(geometry);
        EXPECT_EQ(zorv::api::loadTubeProfileGeometry(json), geometry) << json.toStdString();
    }
}

struct JsonCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    const char *json;
    std::optional<TubeProfileGeometry> expected;
};

class TubeProfileJson : public testing::TestWithParam<JsonCase>
{
};

TEST_P(TubeProfileJson, Load)
{
    EXPECT_EQ(zorv::api::loadTubeProfileGeometry(QString::fromUtf8(GetParam().json)), GetParam().expected);
}

// Member order, unknown members and an absent serialization_version do not matter. Scalars are
// converted: "40" gives 40, "abc" gives 0 and true gives 1. An object, array, null or absent
// member rejects the whole text, and the type word must match exactly, including its case.
INSTANTIATE_TEST_SUITE_P(
    Texts, TubeProfileJson,
    testing::Values(
        JsonCase{"otherOrder", R"({"type":"circular","content":{"thickness":2.5,"outerRadius":30}})", circle},
        JsonCase{"extraMembers",
                 R"({"type":"rectangular","x":[1],"content":{"dimZ":20,"dimY":40,"thickness":2,"more":{}}})",
                 rectangle},
        JsonCase{"numberAsText", R"({"type":"rectangular","content":{"dimY":"40","dimZ":20,"thickness":2}})",
                 rectangle},
        JsonCase{"wordAsNumber", R"({"type":"circular","content":{"outerRadius":"abc","thickness":2.5}})",
                 TubeProfileGeometry{CircularTubeProfile{0, 2.5}}},
        JsonCase{"booleanAsNumber", R"({"type":"circular","content":{"outerRadius":true,"thickness":2.5}})",
                 TubeProfileGeometry{CircularTubeProfile{1, 2.5}}},
        JsonCase{"empty", "", std::nullopt}, JsonCase{"noJson", "rectangle 40x20x2", std::nullopt},
        JsonCase{"array", R"([{"type":"circular","content":{"outerRadius":30,"thickness":2.5}}])", std::nullopt},
        JsonCase{"noType", R"({"content":{"outerRadius":30,"thickness":2.5}})", std::nullopt},
        JsonCase{"noContent", R"({"type":"circular"})", std::nullopt},
        JsonCase{"capitalType", R"({"type":"Rectangular","content":{"dimY":40,"dimZ":20,"thickness":2}})",
                 std::nullopt},
        JsonCase{"otherType", R"({"type":"circle","content":{"outerRadius":30,"thickness":2.5}})", std::nullopt},
        JsonCase{"numberType", R"({"type":0,"content":{"dimY":40,"dimZ":20,"thickness":2}})", std::nullopt},
        JsonCase{"membersOfOtherType", R"({"type":"rectangular","content":{"outerRadius":30,"thickness":2}})",
                 std::nullopt},
        JsonCase{"objectMember", R"({"type":"circular","content":{"outerRadius":{},"thickness":2.5}})",
                 std::nullopt},
        JsonCase{"arrayMember", R"({"type":"circular","content":{"outerRadius":[30],"thickness":2.5}})",
                 std::nullopt},
        JsonCase{"nullMember", R"({"type":"circular","content":{"outerRadius":null,"thickness":2.5}})",
                 std::nullopt},
        JsonCase{"contentNoObject", R"({"type":"circular","content":30})", std::nullopt}),
    [](const testing::TestParamInfo<JsonCase> &info) { return std::string(info.param.name); });

TEST(TubeProfileGeometry, LabelsHaveOneDecimalWhateverTheLocale)
{
    // Without a catalogue the shape is shown under its source text.
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(rectangle), "rectangle-40.0x20.0x2.0");
    // Holds the current default so that it can be put back at the end; the EXPECT checks in
    // between do not leave the test on failure.
    const QLocale previous;
    // German writes a decimal comma and groups thousands with a dot, so a locale-dependent label
    // would differ from the expected ones.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(
                  zorv::api::makeTubeProfileGeometry(zorv::api::CircularTubeOutline{30}, 2.5)),
              "circle-30.0x2.5");
    // 1234.56 rounds up to 1234.6 with no group separator, and 0.04 rounds down to 0.0.
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(TubeProfileGeometry{RectangularTubeProfile{1234.56, 0.04, 1}}),
              "rectangle-1234.6x0.0x1.0");
    QLocale::setDefault(previous);
}

TEST(TubeProfileGeometry, OutlinesAndThicknessMakeTheGeometry)
{
    EXPECT_EQ(zorv::api::makeTubeProfileGeometry(zorv::api::RectangularTubeOutline{40, 20}, 2), rectangle);
    // The kind of outline alone decides the geometry's type; the thickness is passed on unchanged.
    const auto made = zorv::api::makeTubeProfileGeometry(zorv::api::CircularTubeOutline{12.7}, 3);
    EXPECT_EQ(made.type(), zorv::api::TubeProfileGeometryType::circular);
    EXPECT_EQ(made, (TubeProfileGeometry{CircularTubeProfile{12.7, 3}}));
}

class TubeProfileLabels : public tablestest::TranslatedTexts
{
};

TEST_F(TubeProfileLabels, ShapeNamesAreTranslated)
{
    // Entries are keyed by context and source text. Only the rectangle gets one, so the circle's
    // label keeps its source word.
    translator.translations[{"zorv::TubeProfileGeometry", "rectangle"}] = QStringLiteral("Rechteck");
    install();
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(rectangle), "Rechteck-40.0x20.0x2.0");
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(circle), "circle-30.0x2.5");
}

TEST_F(TubeProfileLabels, TheEnglishCatalogueCapitalisesTheShapes)
{
    installEnglish();
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(rectangle), "Rectangle-40.0x20.0x2.0");
    EXPECT_EQ(zorv::api::tubeProfileGeometryLabel(circle), "Circle-30.0x2.5");
}

} // namespace

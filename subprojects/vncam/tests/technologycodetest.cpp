// The machine technology codes and their table rows.

#include "vncam/manufacturer/trumpf/laser/technologycode.hpp"

#include "vnstd/vnenum.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

using namespace vncam::manufacturer::trumpf;

// Strings convert in two ways: fromString throws on an unknown text, tryParseTechnologyCode
// returns nullopt. Both must refuse the same near misses, such as a cut-off code, lower case or a
// trailing space.
TEST(TechnologyCode, ExactTextsOnly)
{
    EXPECT_EQ(vnenum::fromString<TechnologyCode>("L16"), TechnologyCode::L16);
    // A value is only the index of its machine's row: each text leads to its machine's
    // data (codes out of alphabetical order among them).
    struct Machine
    {
        const char *text;
        std::array<double, 3> formatAndValue;
        std::array<double, 3> speeds;
        std::array<double, 3> extra;
    };
    // The rows are compared through the table and not by the enum's number, so the codes may be
    // reordered as long as the table moves with them.
    for (const Machine &m : {Machine{"K02", {2500, 1250, 115}, {200, 200, 200}, {600, 600, 1200}},
                             Machine{"L3030S", {3000, 1500, 115}, {60, 60, 40}, {0, 0, 0}},
                             Machine{"L3050", {3000, 1500, 115}, {200, 200, 200}, {300, 300, 1200}},
                             Machine{"L66", {6000, 2500, 110}, {100, 100, 80}, {600, 600, 1200}},
                             Machine{"L76", {3000, 1500, 110}, {140, 200, 80}, {700, 700, 1200}}}) {
        const TechnologyRow row = technologyTableRow(vnenum::fromString<TechnologyCode>(m.text));
        // std::array deduces its type from the fields, so this compiles only while all three are
        // double. The outer parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{row.formatLength, row.formatWidth, row.machineValue}), m.formatAndValue) << m.text;
        EXPECT_EQ((std::array{row.speed1, row.speed2, row.speed3}), m.speeds) << m.text;
        EXPECT_EQ((std::array{row.extra1, row.extra2, row.extra3}), m.extra) << m.text;
    }
    // Every text converts to the value that is written as that text.
    for (const auto name : vnenum::names<TechnologyCode>()) {
        // The way back also catches two texts that lead to one value, since toString could return
        // only one of them.
        EXPECT_EQ(vnenum::toString(vnenum::fromString<TechnologyCode>(name)), name);
    }
    for (const std::string text : {"L3030", "l16", "L1", "L16 ", ""}) {
        EXPECT_EQ(tryParseTechnologyCode(text), std::nullopt) << text;
        try {
            (void)vnenum::fromString<TechnologyCode>(text);
            // Reached only when no exception was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << text;
        } catch (const vnenum::BadString &error) {
            // The right side is a std::string, so the texts are compared and not pointers.
            EXPECT_EQ(error.what(), "Bad string for enum conversion: " + text);
        }
    }
    EXPECT_EQ(tryParseTechnologyCode("L41"), TechnologyCode::L41);
}

TEST(TechnologyCode, TableRows)
{
    const TechnologyRow l3030s = technologyTableRow(TechnologyCode::L3030S);
    EXPECT_EQ(l3030s.technologyClass, 0);
    EXPECT_EQ((std::array{l3030s.speed1, l3030s.speed2, l3030s.speed3}), (std::array{60.0, 60.0, 40.0}));
    EXPECT_EQ((std::array{l3030s.extra1, l3030s.extra2, l3030s.extra3}), (std::array{0.0, 0.0, 0.0}));
    const TechnologyRow l76 = technologyTableRow(TechnologyCode::L76);
    EXPECT_EQ(l76.machineValue, 110);
    EXPECT_EQ((std::array{l76.acceleration1, l76.acceleration2, l76.acceleration3}), (std::array{14.0, 14.0, 14.0}));
    const TechnologyRow k02 = technologyTableRow(TechnologyCode::K02);
    EXPECT_EQ((std::array{k02.formatLength, k02.formatWidth}), (std::array{2500.0, 1250.0}));

    // Class 2 exactly for the codes other than these.
    const std::set<std::string_view> lowerClasses{"L18", "L3030S", "L3050", "L16", "L20", "L32", "L52", "L53", "L54", "K02"};
    for (const auto name : vnenum::names<TechnologyCode>()) {
        const int expected = lowerClasses.contains(name) ? (name == "L18" || name == "L3030S" || name == "L3050" ? 0 : 1) : 2;
        EXPECT_EQ(technologyTableRow(vnenum::fromString<TechnologyCode>(name)).technologyClass, expected) << name;
    }
}

} // namespace

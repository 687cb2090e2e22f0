/*
 * Checks the reading of bend deduction tables, from the built-in resource and from JSON texts that
 * the tests write themselves. The fixture puts each text into a file in a temporary directory and
 * reads it back through bendDeductionsFromFile, so file access, parsing and conversion to rows are
 * tested together. A log capture stands beside most reads, because a failed read shows itself only
 * as an empty table and one logged error. The last test reads texts twice, plain and with an extra
 * nested key, to hold the fast plain reading to the results of the general one.
 */
#include "logcapture.hpp"

#include "data/benddeductions.hpp"
#include "zorvbase/data/defaulttables.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorv::rowapi::AnyTable;
using zorv::rowapi::Row;
using zorv::rowapi::Table;
using zorv::rowapi::Type;
using Deduction = Row<Type::bendDeduction>;

// The enum value serves as the index of the alternative, so a table of another type makes std::get
// throw. The reference points into the argument: with a temporary, as in rowsOf(read(...)), it
// holds only to the end of the full expression.
const Table<Type::bendDeduction> &rowsOf(const AnyTable &table)
{
    return std::get<static_cast<std::size_t>(Type::bendDeduction)>(table);
}

TEST(DefaultBendDeductions, HoldTheResourceRowsInFileOrderWithoutLogging)
{
    d3test::LogCapture log;
    const AnyTable table = zorv::rowapi::defaultTable(Type::bendDeduction);
    ASSERT_EQ(zorv::rowapi::typeOf(table), Type::bendDeduction);
    const auto &rows = rowsOf(table);
    // The count and the first and last rows pin the resource; a change to the built-in table has
    // to be followed here and in the count of the last test.
    ASSERT_EQ(rows.size(), 11029u);
    EXPECT_EQ(rows.front(), (Deduction{"1.0038", "Trumpf_OWR0.5", "Trumpf_EVG04W30", 0.5, 10.59, 6.3, -0.053}));
    EXPECT_EQ(rows.back(), (Deduction{"QStE380TM", "Trumpf_OWR4.0", "Trumpf_EVG90W80", 15.0, 90.0, 12.1, -25.6}));
    // The direct function and the lookup by type must give the same table.
    EXPECT_EQ(zorv::rowapi::defaultBendDeductions(), table);
    EXPECT_TRUE(log.lines().empty());
}

// Resources of other content, read by the builder's route from a file.
class BendDeductionReader : public ::testing::Test
{
protected:
    // Replaces the file's content at each call, so one test can read many texts in turn. The table
    // is returned by value and does not depend on the file afterwards.
    AnyTable read(const std::string &text)
    {
        const QString fileName = dir.filePath(QStringLiteral("bend_deductions.json"));
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
        // QFile buffers what is written; without closing first, the reader could find the file
        // empty or cut short.
        file.close();
        return zorv::rowapi::detail::bendDeductionsFromFile(fileName);
    }
    // The path that read() writes to, in the form in which the log message is compared with it.
    std::string fileName() const { return dir.filePath(QStringLiteral("bend_deductions.json")).toStdString(); }

    // Made anew for each test and removed with the fixture, so no file is left for the next test.
    QTemporaryDir dir;
};

// One object of a table text, with the material under the given key and an optional
// class version in front.
std::string object(const std::string &materialKey, const std::string &material, double angle,
                   const std::string &version = "", const std::string &rest = R"("sharpDeduction": -2.5)")
{
    // Keys are joined as plain text without escaping, so arguments must already be valid inside
    // JSON quotes. An angle of 45 is written as 45.000000.
    std::string text = "{";
    if (!version.empty())
        text.append(R"("serialization_version": )").append(version).append(", ");
    text.append("\"").append(materialKey).append(R"(": ")").append(material);
    text.append(R"(", "upperDieGroupId": "U", "lowerDieGroupId": "L", "thickness": 2.0, "bendAngle": )");
    text.append(std::to_string(angle)).append(R"(, "innerRadius": 1.5)");
    // An empty rest leaves the sharpDeduction key out altogether, which is how the case of a
    // missing key is made.
    if (!rest.empty())
        text.append(", ").append(rest);
    return text.append("}");
}

// The first object decides for the whole array: with version 0 there, the second object is read by
// bendMaterialId although it carries no version itself. In the conversion case the text "x" gives
// an inner radius of 0, not an error.
TEST_F(BendDeductionReader, VersionOfTheFirstObjectChoosesTheMaterialKey)
{
    const std::vector<Deduction> expected = {{"B", "U", "L", 2.0, 45.0, 1.5, -2.5}, {"C", "U", "L", 2.0, 90.0, 1.5, -2.5}};
    d3test::LogCapture log;
    // Without a version key the newest names are read; other keys are ignored.
    EXPECT_EQ(rowsOf(read("[" + object("sheetBendingMaterialId", "B", 45) + ",\n" +
                          object("sheetBendingMaterialId", "C", 90, "", R"("sharpDeduction": -2.5, "note": 1)") + "]")),
              expected);
    // Version 0 selects the older key, and the rows come out equal to those read under the newer
    // one.
    EXPECT_EQ(rowsOf(read("[" + object("bendMaterialId", "B", 45, "0") + "," + object("bendMaterialId", "C", 90) + "]")),
              expected);
    // A later version key in the first object holds for all; the unique key is not checked.
    EXPECT_EQ(rowsOf(read("[" + object("sheetBendingMaterialId", "B", 45, "1") + "," +
                          object("sheetBendingMaterialId", "B", 45, "0") + "]")),
              (std::vector<Deduction>{expected[0], expected[0]}));
    // Values convert as the archive converts them: a number to text, a text to a number.
    EXPECT_EQ(rowsOf(read(R"([{"sheetBendingMaterialId": 1, "upperDieGroupId": "U", "lowerDieGroupId": "L",
                              "thickness": "1.5", "bendAngle": 90, "innerRadius": "x", "sharpDeduction": -1}])")),
              (std::vector<Deduction>{{"1", "U", "L", 1.5, 90.0, 0.0, -1.0}}));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(rowsOf(read("[]")).empty());
}

// One bad object costs the whole table: in several cases the first object is good, yet its row
// must not survive. An array in place of a number is refused, unlike a text, which converts.
TEST_F(BendDeductionReader, UnreadableContentGivesAnEmptyTableAndLogsTheFileAndTheReason)
{
    const struct
    {
        const char *name;
        std::string text;
        // Only a part of the logged reason, so that position details around it can vary.
        std::string reason;
    } cases[] = {
        {"versionZeroWithTheNewKey",
         "[" + object("sheetBendingMaterialId", "B", 45, "0") + "," + object("bendMaterialId", "C", 90) + "]",
         R"(stackPush: No name "bendMaterialId" in map)"},
        {"keyMissingInTheLastObject",
         "[" + object("sheetBendingMaterialId", "B", 45) + "," + object("sheetBendingMaterialId", "C", 90, "", "") + "]",
         R"(stackPush: No name "sharpDeduction" in map)"},
        {"itemThatIsNoObject", "[" + object("sheetBendingMaterialId", "B", 45) + ", 7]",
         R"(Error loading NameValuePair with name "sheetBendingMaterialId": no map)"},
        {"valueThatIsNoNumber",
         "[" + object("sheetBendingMaterialId", "B", 45, "", R"("sharpDeduction": [1])") + "]", "No conversion to double"},
        {"topLevelObject", "{\"rows\": [" + object("sheetBendingMaterialId", "B", 45) + "]}", "no JSON array"},
        {"textThatDoesNotParse", "[" + object("sheetBendingMaterialId", "B", 45) + ",", " at offset "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        d3test::LogCapture log;
        const AnyTable table = read(c.text);
        EXPECT_EQ(table, zorv::rowapi::makeAnyTable<Type::bendDeduction>({}));
        const auto lines = log.lines();
        // Asserted before lines[0] is used; it also fails when one bad text logs more than once.
        ASSERT_EQ(lines.size(), 1u);
        // rfind with start position 0 can match only at the beginning, so comparing with 0 tests
        // for a prefix: level, source file, function and the path read.
        EXPECT_EQ(lines[0].rfind("error|defaulttablesbending.cpp|defaultBendDeductions(): Cannot read " + fileName() +
                                     ": ",
                                 0),
                  0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

TEST_F(BendDeductionReader, MissingFileGivesAnEmptyTableAndLogsTheReason)
{
    d3test::LogCapture log;
    // A path in the Qt resource system that has no entry, so opening fails before there is any
    // text to parse.
    const AnyTable table = zorv::rowapi::detail::bendDeductionsFromFile(QStringLiteral(":/tables/missing.json"));
    EXPECT_EQ(table, zorv::rowapi::makeAnyTable<Type::bendDeduction>({}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Cannot read :/tables/missing.json: "), std::string::npos) << lines[0];
}

} // namespace

namespace {

// The first object of a table text with a key whose value is nested, which only the
// general reading takes: it ignores the key and reads the same rows.
std::string withNestedKey(std::string text)
{
    // The text must contain a brace: without one, find gives npos, and adding 1 wraps to 0, which
    // would put the key in front of everything.
    text.insert(text.find('{') + 1, R"("ignored": [1, {"a": 2}], )");
    return text;
}

// The plain texts (the built-in table's form) are read straight into rows; every text must
// give what the general reading gives, the forms that the plain reading leaves to it too.
TEST_F(BendDeductionReader, PlainTextsGiveTheRowsOfTheGeneralReading)
{
    QFile resource(QStringLiteral(":/tables/bend_deductions.json"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const std::string builtIn = resource.readAll().toStdString();
    // Joined with a thickness entry and rest, it makes a one-row table, so each short text differs
    // only in how the thickness is written or in what follows.
    const std::string first = R"([{"sheetBendingMaterialId": "M", "upperDieGroupId": "U", "lowerDieGroupId": "L", )";
    const std::string rest = R"("bendAngle": 1, "innerRadius": 1, "sharpDeduction": 1}])";
    // Besides plain numbers with exponents and reordered keys, the list has leading zeros, a bare
    // decimal point, a repeated key, a number as text, trailing characters, escapes and a missing
    // key.
    const std::string texts[] = {
        builtIn,
        R"([{"sheetBendingMaterialId": "M", "upperDieGroupId": "", "lowerDieGroupId": "L",
            "thickness": 1e2, "bendAngle": -0, "innerRadius": 0.125, "sharpDeduction": -12.5E-3},
            {"sharpDeduction": 3, "innerRadius": 1234567890123456789, "bendAngle": 0.1, "thickness": 2,
            "lowerDieGroupId": "b", "upperDieGroupId": "a", "sheetBendingMaterialId": "x y"}])",
        first + R"("thickness": 01, )" + rest,
        first + R"("thickness": 1., )" + rest,
        first + R"("thickness": 1, "thickness": 2, )" + rest,
        first + R"("thickness": "2", )" + rest,
        first + R"("thickness": 2, )" + rest + " x",
        R"([{"sheetBendingMaterialId": "M\u00e4\"", "upperDieGroupId": "U", "lowerDieGroupId": "L", "thickness": 1, )" +
            rest,
        first + rest,
    };
    for (const std::string &text : texts) {
        // Cut to 200 characters because the built-in text is very long.
        SCOPED_TRACE(text.substr(0, 200));
        d3test::LogCapture log;
        // Two empty tables also count as equal: a text that the general reading refuses, such as
        // the one without thickness, must be refused by the plain reading too.
        EXPECT_EQ(read(text), read(withNestedKey(text)));
    }
    // Guards the comparison above, which would also hold if both readings of the built-in text had
    // failed.
    EXPECT_EQ(rowsOf(read(builtIn)).size(), 11029u);
    EXPECT_EQ(read(builtIn), zorv::rowapi::defaultBendDeductions());
}

} // namespace

/*
 * Builds the default table of a type with defaultTable and compares it with contents kept outside
 * the code: a JSON file for rows, small in-memory or loaded translation catalogues for names, and
 * a Python script for the process tree. Rows travel as AnyTable, a variant whose alternative index
 * is the type number, and withType turns a type known at run time into the compile-time constant
 * that std::get needs. Tests of translated names install a catalogue first and build the table
 * afterwards, because the names are fixed while the table is built. The last test covers the
 * rounding of prices to half units by itself.
 */
#include "tablejson.hpp"
#include "translatorfixture.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/data/tablecheck.hpp"
#include "zorvbase/graph/processtree.hpp"
#include "testsupport.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using tablechecktest::withType;
using zorv::rowapi::AnyTable;
using zorv::rowapi::AnyTables;
using zorv::rowapi::defaultTable;
using zorv::rowapi::Table;
using zorv::rowapi::Type;

// The default contents as written out by hand (tests/data/defaulttables.json), by type
// number: rows as arrays of cells in column order.
QJsonObject golden(const char *member)
{
    // A file that does not open, a text that is not JSON and an absent member all come back as an
    // empty object. Callers therefore assert that the result is not empty; a loop over it would
    // otherwise pass without comparing a single row.
    QFile file(QStringLiteral(DEFAULT_TABLES_GOLDEN));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(member)).toObject();
}

QJsonObject goldenTables()
{
    return golden("tables");
}

// The rows of a table as the golden file writes them; doubles keep all their bits.
QJsonArray rowsAsJson(const AnyTable &table)
{
    QJsonArray rows;
    withType(zorv::rowapi::typeOf(table), [&](auto typeConstant) {
        constexpr Type T = decltype(typeConstant)::value;
        // The rows go through text and are parsed again, so both sides of a comparison are
        // QJsonArray and differ only by value, not by spacing or by the way a number is written.
        const std::string text = tablechecktest::jsonRows<T>(std::get<static_cast<std::size_t>(T)>(table));
        rows = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    });
    return rows;
}

TEST(DefaultTables, EqualTheWrittenOutContentsAndHoldTheirOwnType)
{
    const QJsonObject golden = goldenTables();
    ASSERT_FALSE(golden.isEmpty()) << DEFAULT_TABLES_GOLDEN;
    int emptyTypes = 0;
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        // The member names of the golden object are type numbers in decimal, so they convert
        // straight to the enumeration.
        const auto type = static_cast<Type>(it.key().toInt());
        SCOPED_TRACE(std::string(vnenum::toString(type)));
        const AnyTable table = defaultTable(type);
        // Checked before the rows, since rowsAsJson writes a table by the type it holds, not by
        // the type asked for. Two empty tables of different types would both give [] and look
        // equal.
        ASSERT_EQ(zorv::rowapi::typeOf(table), type);
        EXPECT_EQ(rowsAsJson(table), it.value().toArray());
        emptyTypes += it.value().toArray().isEmpty() ? 1 : 0;
    }
    // Counts the types whose golden rows are an empty array. Filling an empty default, or emptying
    // a filled one, has to change this number together with the JSON file.
    EXPECT_EQ(emptyTypes, 18);
}

// The bend deductions come from a resource that the build supplies: its row count and its
// telling rows are fixed, first and last at their places.
TEST(DefaultTables, BendDeductionsHoldTheirTellingRows)
{
    const QJsonObject telling = golden("bendDeductionTellingRows");
    ASSERT_FALSE(telling.isEmpty()) << DEFAULT_TABLES_GOLDEN;
    const QJsonArray rows = rowsAsJson(defaultTable(Type::bendDeduction));
    // Stops the test on a wrong count, because the loop below reads rows by their position in the
    // full table.
    ASSERT_EQ(rows.size(), telling.value(QStringLiteral("rowCount")).toInt());
    for (const QJsonValue entry : telling.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray row = entry[QStringLiteral("row")].toArray();
        SCOPED_TRACE(QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString());
        // An entry with an index must match at exactly that place; an entry without one may stand
        // anywhere in the table. JSON numbers are doubles in Qt, hence isDouble for a whole
        // number.
        if (entry[QStringLiteral("index")].isDouble())
            EXPECT_EQ(rows[entry[QStringLiteral("index")].toInt()].toArray(), row);
        else
            EXPECT_TRUE(rows.contains(row));
    }
}

TEST(DefaultTables, TypeOutsideTheEnumerationGivesAnEmptySheetMaterialTable)
{
    for (const int value : {57, -1, 1000}) {
        const AnyTable table = defaultTable(static_cast<Type>(value));
        // Variants are equal only when they hold the same alternative with equal content, so an
        // empty table of another type would fail here too.
        EXPECT_EQ(table, zorv::rowapi::makeAnyTable<Type::sheetMaterial>({})) << value;
    }
}

TEST(DefaultTables, TwoCallsGiveEqualIndependentTables)
{
    AnyTable first = defaultTable(Type::sheetMaterial);
    const AnyTable second = defaultTable(Type::sheetMaterial);
    // The two must start out equal, or the inequality further down would prove nothing about the
    // changes made to the first table.
    ASSERT_EQ(first, second);
    auto &rows = std::get<static_cast<std::size_t>(Type::sheetMaterial)>(first);
    rows[0].name = QStringLiteral("changed");
    rows.pop_back();
    EXPECT_NE(first, second);
    // Comparing with a third, fresh table shows that editing the first one reached neither the
    // second nor whatever later calls build from.
    EXPECT_EQ(second, defaultTable(Type::sheetMaterial));
}

// What a check record says, for a readable failure message.
std::string describe(const zorv::rowapi::TableError &error)
{
    // The order of the branches matters: a record with referredId has relatedRowType as well, so
    // asking for relatedRowType first would describe a missing reference as a row that nothing
    // refers to. Records with neither member are reported by row and column.
    return std::visit(
        [](const auto &record) {
            std::string text = std::string(vnenum::toString(static_cast<Type>(record.affectedRowType)));
            if constexpr (requires { record.referredId; })
                text += " refers to a missing " + std::string(vnenum::toString(static_cast<Type>(record.relatedRowType))) +
                        " " + record.referredId.toStdString();
            else if constexpr (requires { record.relatedRowType; })
                text += ": a " + std::string(vnenum::toString(static_cast<Type>(record.relatedRowType))) +
                        " row that nothing refers to, " + std::to_string(record.relatedRowIndex);
            else
                text += " row " + std::to_string(record.affectedRowIndex) + " column " +
                        std::to_string(record.affectedColumnIndex);
            return text;
        },
        error);
}

// Every reference between the defaults resolves, and every value passes the table checks.
TEST(DefaultTables, PassTheTableChecks)
{
    // All tables are gathered before the check runs, because a row in one table may refer to a row
    // in another.
    AnyTables tables;
    for (const Type type : zorv::rowapi::allTypes)
        tables.push_back(defaultTable(type));
    // ADD_FAILURE does not end the test, so one run lists all errors found.
    for (const auto &error : zorv::rowapi::findErrors(tables))
        ADD_FAILURE() << describe(error);
}

using DefaultTableNames = tablestest::TranslatedTexts;

// Names follow the catalogue installed when the table is built; identifiers never change.
TEST_F(DefaultTableNames, SurchargesPackagingsAndTransportsTranslateTheirNamesWhenBuilt)
{
    // Gives identifier and name for each row, building the table anew on each call so that the
    // catalogue installed at that moment applies. The constexpr condition keeps the lambda from
    // being compiled for row types that may lack these members; for such a type the result is
    // empty.
    const auto names = [](Type type) {
        std::vector<std::pair<std::string, std::string>> result;
        withType(type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            if constexpr (T == Type::packaging || T == Type::transportationCosts) {
                const AnyTable table = defaultTable(T);
                for (const auto &row : std::get<static_cast<std::size_t>(T)>(table))
                    result.emplace_back(row.identifier.toStdString(), row.name.toStdString());
            }
        });
        return result;
    };
    // Without a translation the key itself serves as the text, here "box" followed by the number
    // of the box.
    EXPECT_EQ(names(Type::packaging)[0].second, "box 1");
    translator.translations = {{{"zorv::Tables", "global_factor"}, QStringLiteral("Global factor")}};
    install();
    const AnyTable surcharges = defaultTable(Type::surcharge);
    const auto &surchargeRows = std::get<static_cast<std::size_t>(Type::surcharge)>(surcharges);
    ASSERT_EQ(surchargeRows.size(), 3u);
    // Only global_factor has a translation at this point, so the first surcharge still shows its
    // key.
    EXPECT_EQ(surchargeRows[0].name, "production_overhead_factor");
    EXPECT_EQ(surchargeRows[2].name, "Global factor");
    EXPECT_EQ(surchargeRows[2].type, "globalFactor");

    // The assignment replaces the whole set, and global_factor is no longer translated from here
    // on.
    translator.translations = {{{"zorv::Tables", "box"}, QStringLiteral("Box")},
                               {{"zorv::Tables", "quarter_europalett"}, QStringLiteral("Quarter europalett")}};
    install();
    for (const Type type : {Type::packaging, Type::transportationCosts}) {
        SCOPED_TRACE(std::string(vnenum::toString(type)));
        const auto rows = names(type);
        ASSERT_EQ(rows.size(), 9u);
        // One translated word serves several rows: "Box" gives "Box 1" in row 0 and "Box 4" in row
        // 3, the number being added after translation. The europalett keys in rows 5 and 6 have no
        // entry and stay as they are.
        EXPECT_EQ(rows[0].second, "Box 1");
        EXPECT_EQ(rows[3].second, "Box 4");
        EXPECT_EQ(rows[4].second, "Quarter europalett");
        EXPECT_EQ(rows[5].second, "half_europalett");
        EXPECT_EQ(rows[6].second, "europalett 1");
        // Both tables share their names but not their identifiers, which carry the prefix
        // "transport-" in the transport table and ignore the catalogue.
        EXPECT_EQ(rows[4].first, type == Type::packaging ? "quarter-europalett" : "transport-quarter-europalett");
    }
}

// The names that the English catalogue gives the defaults.
TEST_F(DefaultTableNames, EnglishCatalogueNamesPackagingsAndSurcharges)
{
    installEnglish();
    const AnyTable packagings = defaultTable(Type::packaging);
    const AnyTable surcharges = defaultTable(Type::surcharge);
    // Removed before the first assertion, since a failing ASSERT leaves the test at once and would
    // skip the removal. The tables keep their English names because they were built earlier.
    QCoreApplication::removeTranslator(&english);
    const auto &packagingRows = std::get<static_cast<std::size_t>(Type::packaging)>(packagings);
    const std::vector<std::string> expected = {"Box 1", "Box 2", "Box 3", "Box 4", "Quarter europalett",
                                               "Half europalett", "Europalett 1", "Europalett 2", "Small-format"};
    ASSERT_EQ(packagingRows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(packagingRows[i].name.toStdString(), expected[i]);
    const auto &surchargeRows = std::get<static_cast<std::size_t>(Type::surcharge)>(surcharges);
    EXPECT_EQ(surchargeRows[0].name, "Production overhead factor");
    EXPECT_EQ(surchargeRows[1].name, "Materialcosts factor");
    EXPECT_EQ(surchargeRows[2].name, "Global factor");
}

// The reference points into the given table, so callers hold the table in a variable for as long
// as they use the rows; a temporary would be gone after the statement. A table of another type
// makes std::get throw.
const zorv::rowapi::Table<Type::process> &processRows(const AnyTable &table)
{
    return std::get<static_cast<std::size_t>(Type::process)>(table);
}

// Type names come from the type names' catalogue context, the two own names from the
// tables' one; a type name without translation is its key.
TEST_F(DefaultTableNames, ProcessNamesAreTheTypeNamesAndTwoTableTexts)
{
    // The single entry for tube_cutting reaches three rows: row 12 shows it alone, rows 13 and 14
    // add the gas, as in "Rohrschneiden N2".
    translator.translations = {{{"zorv::Translater", "tube_cutting"}, QStringLiteral("Rohrschneiden")},
                               {{"zorv::Translater", "process_lasersheetcutting"}, QStringLiteral("Laserschneiden")},
                               {{"zorv::Tables", "commission"}, QStringLiteral("Kommissionieren")}};
    install();
    const AnyTable table = defaultTable(Type::process);
    const auto &rows = processRows(table);
    ASSERT_EQ(rows.size(), 57u);
    const std::pair<std::size_t, const char *> names[] = {
        {0, "process_manufacturing"}, {9, "Laserschneiden"}, {12, "Rohrschneiden"}, {13, "Rohrschneiden N2"},
        {14, "Rohrschneiden O2"},     {49, "own_process"},   {50, "Kommissionieren"}, {56, "tube"},
    };
    for (const auto &[row, name] : names)
        EXPECT_EQ(rows[row].name, QString::fromUtf8(name)) << row;
    EXPECT_EQ(rows[50].identifier, QStringLiteral("comissioningId"));
    // An untranslated text gives its key in whatever context it is sought, so the rows alone
    // cannot show a wrong context. The recorded lookups can.
    for (const auto &lookup : translator.lookups) {
        const bool ownName = lookup.source == "own_process" || lookup.source == "commission";
        EXPECT_EQ(lookup.context, ownName ? "zorv::Tables" : "zorv::Translater") << lookup.source;
    }
}

TEST_F(DefaultTableNames, EnglishCatalogueNamesTheProcessTypes)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ENGLISH_CATALOGUE))) << ENGLISH_CATALOGUE;
    QCoreApplication::installTranslator(&english);
    const AnyTable table = defaultTable(Type::process);
    // Taken out before the assertions for the names, which may end the test early.
    QCoreApplication::removeTranslator(&english);
    const auto &rows = processRows(table);
    ASSERT_EQ(rows.size(), 57u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Manufacturing Process"));
    EXPECT_EQ(rows[13].name, QStringLiteral("Tube cutting N2"));
    EXPECT_EQ(rows[14].name, QStringLiteral("Tube cutting O2"));
    EXPECT_EQ(rows[20].name, QStringLiteral("Tapping (sheet)"));
    EXPECT_EQ(rows[53].name, QStringLiteral("Semimanufactured Product"));
}

// The default tree passes the process tree check with its variants (tube cutting by gas,
// the own process below manufacturing), and every process is reachable for use.
TEST(DefaultProcessTree, IsAValidTreeWithTwoRootsAndTheDocumentedActiveFlags)
{
    const AnyTable table = defaultTable(Type::process);
    const auto &rows = processRows(table);
    EXPECT_TRUE(zorv::backend::isValidProcessTree(rows));
    const auto tree = zorv::makeProcessTree(rows);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->size(), 57u);
    // In a forest each node except a root has one edge from its parent, so 57 processes with two
    // roots give 57 - 2 = 55 edges.
    EXPECT_EQ(tree->edges().size(), 55u);
    std::vector<std::string> unusable;
    for (const auto &row : rows) {
        // This asks about the process together with what lies below it, so it can hold for a row
        // whose own active flag is false, such as row 0.
        EXPECT_TRUE(zorv::processSubTreeActive(row.identifier, *tree)) << row.identifier.toStdString();
        if (zorv::isUnusableProcess(row, *tree))
            unusable.push_back(row.identifier.toStdString());
    }
    EXPECT_EQ(unusable.size(), 13u);
    // The root is inactive, its descendants need not be.
    EXPECT_FALSE(rows[0].active);
    EXPECT_TRUE(rows[4].active);
    EXPECT_TRUE(rows[9].active);

    ZORV_REQUIRE(zorvtest::pythonModulesMissing({"json"}));
    const std::string dir = zorvtest::makeTempDir("defaultprocesstree");
    const std::string dump = dir + "/process.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the script opens it.
    std::ofstream(dump) << tablechecktest::jsonRows<Type::process>(rows);
    const std::string command = zorvtest::python() + " " + DEFAULT_PROCESS_TREE_SCRIPT + " " + dump;
    // The script reports its verdict through the exit status, and zero means that it accepted the
    // tree.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace

namespace {

TEST(DefaultTubePrices, RoundToTheNearestHalfUnitWithATieAwayFromZero)
{
    // 10.25 is exactly halfway between 10.0 and 10.5 and goes up to 10.5, while -10.25 goes down
    // to -10.5. 10.74 is 0.24 from 10.5 and 0.26 from 11.0, so it becomes 10.5. Quarters and
    // halves are exact in binary, which makes the ties real ones and allows comparison without a
    // tolerance.
    const std::pair<double, double> cases[] = {
        {10.25, 10.5}, {10.2, 10.0}, {241.623, 241.5}, {10.75, 11.0}, {10.74, 10.5}, {-10.25, -10.5}, {0.0, 0.0},
    };
    for (const auto &[raw, rounded] : cases)
        EXPECT_EQ(zorv::rowapi::detail::roundToHalfUnits(raw), rounded) << raw;
}

} // namespace

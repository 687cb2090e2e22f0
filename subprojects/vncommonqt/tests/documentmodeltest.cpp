// Document rows and tables: the width check of addRow with its log line, and the shape
// check of tables.

#include "logcapture.hpp"
#include "documentitems.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace documenttest;
using testing::ElementsAre;
using testing::HasSubstr;

Paragraph paragraph(int width)
{
    Paragraph p;
    p.width = width;
    return p;
}

TEST(DocumentModel, RowsWiderThanTheGridAreDroppedWithTheirWidth)
{
    struct Case
    {
        const char *name;
        DocumentRow row;
        // 0 can serve as the mark because a dropped row has a sum above 12, so no expected message
        // ever needs it.
        long long loggedWidth; // 0: kept
    };
    Image image;
    image.width = 6;
    // Heading, separator and page break count as 12 without a width being set, so one more column
    // makes 13. Only the sum is judged: 20 and -8 give 12 and are kept, though 20 alone is wider
    // than the grid.
    const std::vector<Case> cases{
        {"paragraph and image of 6", {paragraph(6), image}, 0},
        {"6 and 7", {paragraph(6), paragraph(7)}, 13},
        {"heading and 1", {Heading{}, paragraph(1)}, 13},
        {"heading alone", {Heading{}}, 0},
        {"separator and 1", {Separator{}, paragraph(1)}, 13},
        {"page break and 1", {PageBreak{}, paragraph(1)}, 13},
        {"page break and 0", {PageBreak{}, paragraph(0)}, 0},
        {"empty", {}, 0},
        {"20 and -8", {paragraph(20), paragraph(-8)}, 0},
        // Summed in 64 bits: no wrap to a negative, accepted sum.
        {"int limit and 1", {paragraph(INT_MAX), paragraph(1)}, 2147483648LL},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps the lines of one row out of the next check. The
        // pattern gives level, function and message, parted by bars.
        d3test::LogCapture log("%l|%!|%v");
        Document document;
        addRow(document, c.row);
        if (c.loggedWidth == 0) {
            EXPECT_EQ(document.size(), 1u) << c.name;
            EXPECT_TRUE(log.lines().empty()) << c.name;
        } else {
            EXPECT_TRUE(document.empty()) << c.name;
            // ElementsAre asks for exactly this one line, so a second message for the same row
            // would fail too.
            EXPECT_THAT(log.lines(), ElementsAre("error|addRow|Document Row's Item widths inconsistent. Max width is "
                                                 "12. Actual width of row is "
                                                 + std::to_string(c.loggedWidth) + ".  Skipping row."))
                << c.name;
        }
    }
}

TEST(DocumentModel, TableShapes)
{
    struct Case
    {
        const char *name;
        std::vector<double> widths;
        std::size_t headers;
        std::vector<std::size_t> rows;
        std::string message; // empty: valid
    };
    // Headers are optional, but if there are some, their number must match the columns. Checking
    // ends at the first bad row: with rows of 1, 2 and 3 cells for one column, only "2 vs. 1" is
    // logged, not "3 vs. 1".
    const std::vector<Case> cases{
        {"three headers for two columns", {50, 50}, 3, {}, "Table columnHeaders length invalid (3 vs. 2)"},
        {"no column widths", {}, 0, {}, "Table columnWidths is mandatory but missing / empty."},
        {"second row too long", {100}, 0, {1, 2, 3}, "Table row length invalid(2 vs. 1)"},
        {"no header, no rows", {30, 70}, 0, {}, ""},
        {"header and rows", {30, 70}, 2, {2, 2}, ""},
    };
    for (const Case &c : cases) {
        Table table;
        table.columnWidths = c.widths;
        // Only the counts matter here, so headers and cells keep their default contents.
        table.columnHeaders.resize(c.headers);
        for (const std::size_t n : c.rows) {
            // emplace_back passes n to the row's constructor, which makes a row of n cells; it
            // does not add a cell holding n.
            table.rows.emplace_back(n);
        }
        d3test::LogCapture log("%l|%!|%v");
        // The capture has to exist before this call, since valid() writes its message while it
        // checks.
        EXPECT_EQ(table.valid(), c.message.empty()) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        } else {
            EXPECT_THAT(log.lines(), ElementsAre("error|valid|" + c.message)) << c.name;
        }
    }
}

} // namespace

// The part list of a sheet's job read against its outlines: default names, crossing
// contours, the sheet's size and units, the listed counts, and the placed parts matched by
// number, place, size and turn.

#include "samplejob.hpp"
#include "sheetcontours.hpp"

#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using namespace sheettest;

using vncamtest::table;

// PARTS_IN_PROGRAM rows (size X, size Y, count).
program::Table partsTable(const std::vector<std::array<double, 3>> &rows, const std::string &unit = "mm")
{
    std::vector<program::Values> values;
    for (const auto &[x, y, count] : rows) {
        // The count shares an array of doubles with the sizes. The cast stores it as an int,
        // because a program value keeps its type and a count of 4.0 would be a different value
        // from 4.
        values.push_back({{60, static_cast<int>(count)}, {130, x}, {140, y}});
    }
    // The unit argument reaches only column 130; column 140 stays in mm. That is why the "cm" case
    // below expects warnings about SIZEX alone.
    return table({{60, ""}, {130, unit}, {140, "mm"}}, values);
}

// A placed part of PARTS_IN_PROGRAM_POS.
struct Placed
{
    // An absent optional leaves its column out of the row altogether, which is how the cases make
    // rows without a number or an id.
    std::optional<int> number;
    std::optional<std::string> id;
    double x, y, sizeX, sizeY;
    std::optional<double> angle;
    // Goes to column 320 and is expected back in partPositionValues of the outline that the row
    // matches.
    std::optional<int> value;
};

// The identifiers of all columns are declared even when no row fills them, so a missing value is a
// gap in the row and not an undeclared column.
program::Table positionsTable(const std::vector<Placed> &rows)
{
    std::vector<program::Values> values;
    for (const Placed &p : rows) {
        program::Values v{{60, p.x}, {70, p.y}, {80, p.sizeX}, {90, p.sizeY}};
        if (p.number) {
            v[10] = *p.number;
        }
        if (p.id) {
            v[30] = *p.id;
        }
        if (p.angle) {
            v[100] = *p.angle;
        }
        if (p.value) {
            v[320] = *p.value;
        }
        values.push_back(v);
    }
    return table({{10, ""}, {30, ""}, {60, "mm"}, {70, "mm"}, {80, "mm"}, {90, "mm"}, {100, "Grad"}, {320, ""}},
                 values);
}

// Four outlines: one that a part turned by 90 degrees about (100, 50) covers, and three of
// 60 × 40 with the part numbers 1, 2, 3.
std::unique_ptr<Sheet> fourParts()
{
    // The first outline is 80 wide and 200 high. A part of 200 × 80 with its corner at (100, 50),
    // turned by 90 degrees, runs from x = 100 - 80 = 20 to 100 and from y = 50 to 50 + 200 = 250,
    // which is exactly this rectangle.
    auto sheet = std::make_unique<Sheet>(std::vector<Contour>{{rectangle(20, 50, 100, 250), outer},
                                                              {rectangle(500, 500, 560, 540), outer},
                                                              {rectangle(700, 500, 760, 540), outer},
                                                              {rectangle(900, 500, 960, 540), outer}});
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The numbers are set before process() and come out as 7, 1, 2, 3 in outline order, the
        // order in which the expected lists below are written.
        sheet->handler->vendorPolygonData[k].partNumber = k == 0 ? 7 : k;
    }
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and so compiles only
    // in a void function.
    EXPECT_TRUE(sheet->handler->process());
    return sheet;
}

TEST(PartList, DefaultNamesAndCrossings)
{
    // Outlines of the classes 0, 1, 0, and the job that the block writer makes: no part list.
    Sheet sheet({{rectangle(0, 0, 10, 10), outer}, {circle(50, 50, 5), outer}, {circle(50, 50, 2), inner},
                 {rectangle(100, 0, 110, 10), outer}});
    ASSERT_TRUE(sheet.handler->process());
    // The job gets no streams of its own, so the messages checked below are the ones the handler
    // writes to the streams of the sheet.
    const Program job(makeJobBlocks(vncamtest::sampleJob()), nullptr, nullptr);
    sheet.handler->readPartList(job);
    // The name is made from the class, so the two 10 × 10 squares share part000. The inner circle
    // keeps its place in the list with an empty name, which keeps the indexes equal to those of
    // the contours.
    EXPECT_EQ(sheet.handler->partNames, (std::vector<std::string>{"part000", "part001", "", "part000"}));
    EXPECT_EQ(sheet.warnings.str(), "Warning: no PARTS_IN_PROGRAM block found.\n");
    EXPECT_EQ(sheet.errors.str(), "");

    // The first two squares overlap between 5 and 10 on both axes; the third stands apart and must
    // not be reported. The pair is named once, before the part list is looked for.
    Sheet crossing({{rectangle(0, 0, 10, 10), outer}, {rectangle(5, 5, 15, 15), outer}, {rectangle(50, 0, 60, 10), outer}});
    ASSERT_TRUE(crossing.handler->process());
    crossing.handler->readPartList(job);
    EXPECT_EQ(crossing.warnings.str(), "Warning: polygon starting at (0, 0) intersects polygon starting at (5, 5).\n"
                                       "Warning: no PARTS_IN_PROGRAM block found.\n");
}

TEST(PartList, ListedAndPlacedParts)
{
    using Edit = std::function<void(program::Blocks &)>;
    // The edit captures its rows by value because it runs in the case loop, long after this call
    // has ended. It replaces the whole block, so it works whether or not the job had one.
    const auto parts = [](std::vector<std::array<double, 3>> rows, std::string unit = "mm") {
        return [rows, unit](program::Blocks &b) { b["PARTS_IN_PROGRAM"] = {partsTable(rows, unit)}; };
    };
    const auto placed = [](std::vector<Placed> rows) {
        return [rows](program::Blocks &b) { b["PARTS_IN_PROGRAM_POS"] = {positionsTable(rows)}; };
    };
    // Changes the table that the job already has. Through at(), a job without SHEET_TECH or its
    // identifiers throws here instead of gaining an empty entry.
    const auto sheetUnits = [](double x, double y, std::string unit) {
        return [=](program::Blocks &b) {
            program::Table &t = b.at("SHEET_TECH").at(0);
            t.data.at(0).values[20] = x;
            t.data.at(0).values[30] = y;
            t.identifiers.at(20).unit = unit;
            t.identifiers.at(30).unit = unit;
        };
    };
    // Four listed parts equal the four outlines, so no count message is due. The first outline is
    // not 60 × 40, and the cases still expect silence: the totals are compared.
    const std::vector<std::array<double, 3>> fourListed{{60, 40, 4}};
    const std::string noPositions = "Warning: no PARTS_IN_PROGRAM_POS block found.\n";
    const std::string notAll = "Warning: could not find all parts listed in PARTS_IN_PROGRAM_POS.\n";
    struct Case
    {
        const char *name;
        // Applied in this order to fresh job data before the Program is made from it.
        std::vector<Edit> edits;
        std::string warnings;
        std::string errors;
        std::vector<std::string> names;
        // Expected part numbers per outline after the reading; they differ from the starting ones
        // only where a part is matched by geometry alone.
        std::vector<std::uint32_t> numbers;
    };
    // The 80 × 200 outline is a class of its own, and the three of 60 × 40 share the next one.
    const std::vector<std::string> defaults{"part000", "part001", "part001", "part001"};
    const std::vector<std::uint32_t> numbers{7, 1, 2, 3};
    // Worked numbers: 100 in is 2540 mm, so the row of 2540 × 10 is taken for the sheet by its X
    // size and left out; counted, it would make 5 listed against 4 and an error. Listing too many
    // is an error, too few a warning. The corner at 700 is found from 703.9, the one at 900 not
    // from 904. An unknown sheet unit ends the reading before the positions, hence no warning
    // about their block, while a bad part unit only warns once per row.
    const Case cases[] = {
        {"a row of 3000 × 200 is the sheet", {parts({{3000, 200, 1}, {60, 40, 4}})}, noPositions, "", defaults, numbers},
        {"2 + 3 listed against 4, placed parts matched all the same",
         {parts({{60, 40, 2}, {60, 40, 3}}), placed({{1, "P1", 500, 500, 60, 40, {}, {}}})},
         "",
         "Error: Did not find sufficiently many parts in program. 4 detected, 5 listed in PARTS_IN_PROGRAM.\n",
         {"part000", "P1", "part001", "part001"},
         numbers},
        {"fewer listed", {parts({{60, 40, 3}})},
         "Warning: parts listed in PARTS_IN_PROGRAM do not match those detected, 4 detected, 3 listed in "
         "PARTS_IN_PROGRAM.\n" +
             noPositions,
         "", defaults, numbers},
        {"a part turned by 90 degrees at (100, 50)",
         {parts(fourListed), placed({{7, "TURNED", 100, 50, 200, 80, 90.0, {}}})},
         "", "", {"TURNED", "part001", "part001", "part001"}, numbers},
        {"3.9 mm off matches, 4 mm does not",
         {parts(fourListed), placed({{2, "NEAR", 703.9, 500, 60, 40, {}, {}}, {3, "FAR", 904, 500, 60, 40, {}, {}}})},
         "Warning: cannot find part \"FAR\" in program.\n" + notAll, "", {"part000", "part001", "NEAR", "part001"},
         numbers},
        {"matched by geometry alone: the listed number is taken",
         {parts(fourListed), placed({{9, "NINE", 900, 500, 60, 40, {}, 77}})},
         "", "", {"part000", "part001", "part001", "NINE"}, {7, 1, 2, 9}},
        {"rows without an id or a number are skipped",
         {parts(fourListed), placed({{{}, "NONUMBER", 500, 500, 60, 40, {}, {}}, {1, {}, 500, 500, 60, 40, {}, {}}})},
         "", "", defaults, numbers},
        {"a sheet in inches", {sheetUnits(100, 50, "in"), parts({{2540, 10, 1}, {60, 40, 4}})}, noPositions, "",
         defaults, numbers},
        {"a sheet in cm", {sheetUnits(300, 150, "cm"), parts(fourListed)}, "",
         "Error: sheet size specified in unknown unit \"cm\".\n", defaults, numbers},
        {"sizes in cm", {parts({{6, 40, 2}, {6, 40, 2}}, "cm")},
         "Warning: PARTS_IN_PROGRAM lists PARTS_IN_PROGRAM_SIZEX not in mm or in.\n"
         "Warning: PARTS_IN_PROGRAM lists PARTS_IN_PROGRAM_SIZEX not in mm or in.\n" +
             noPositions,
         "", defaults, numbers},
    };
    for (const Case &c : cases) {
        // Each case needs its own sheet, because the reading changes names and numbers in the
        // handler and the streams collect text.
        const std::unique_ptr<Sheet> sheet = fourParts();
        program::ProgramData data = makeJobBlocks(vncamtest::sampleJob());
        for (const Edit &edit : c.edits) {
            edit(data.blocks);
        }
        // The data is moved into the job, so every edit has to come before this line.
        const Program job(std::move(data), nullptr, nullptr);
        sheet->handler->readPartList(job);
        EXPECT_EQ(sheet->warnings.str(), c.warnings) << c.name;
        EXPECT_EQ(sheet->errors.str(), c.errors) << c.name;
        EXPECT_EQ(sheet->handler->partNames, c.names) << c.name;
        std::vector<std::uint32_t> got;
        for (const auto &data : sheet->handler->vendorPolygonData) {
            got.push_back(data.partNumber);
        }
        EXPECT_EQ(got, c.numbers) << c.name;
    }
    // The value 320 and the flag of a named outline.
    const std::unique_ptr<Sheet> sheet = fourParts();
    program::ProgramData data = makeJobBlocks(vncamtest::sampleJob());
    parts(fourListed)(data.blocks);
    placed({{9, "NINE", 900, 500, 60, 40, {}, 77}})(data.blocks);
    // The job is a temporary that ends with this statement; the values checked next are the
    // handler's own.
    sheet->handler->readPartList(Program(std::move(data), nullptr, nullptr));
    // Outlines that no position row matched stay at 0.
    EXPECT_EQ(sheet->handler->partPositionValues, (std::vector<std::int32_t>{0, 0, 0, 77}));
    EXPECT_EQ(sheet->handler->partNamedFromPositions, (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

} // namespace

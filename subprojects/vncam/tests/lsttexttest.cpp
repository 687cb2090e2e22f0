// The LST text of jobs: framing, sections, column and data lines, numbers, program texts,
// the refusal of texts that would break the file, and the text read back by a reader of
// the tests' own.

#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"
#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include "samplejob.hpp"

#include "testsupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using program::Identifier;
using program::Table;
using program::Value;

// Outcome of one run of the writer. On a failed run `text` still holds what was written up to the
// stop, so the tests can compare the exact point where the writer gave up.
struct Written
{
    bool ok = false;
    std::string text;
    std::string errors;
};

// Takes the blocks by value because they are moved into the Program that the writer shares. The
// defaults are those of a normal job: metric, with the program's own generator turning byte code
// into text.
Written write(program::Blocks blocks, bool generateNcText = true, NcTextGenerator generator = appendNcText,
              bool metric = true)
{
    std::ostringstream errors;
    // The writer gets the address of `errors`, so the stream is declared first and outlives it.
    LstTextWriter writer{std::make_shared<const Program>(std::move(blocks), metric, nullptr, nullptr), &errors,
                         generateNcText, nullptr, generator};
    Written w;
    w.ok = writer.writeNcText();
    // Copied without looking at `ok`, since the refusal tests depend on the unfinished text.
    w.text = *writer.text;
    w.errors = errors.str();
    return w;
}

// One block of one table.
program::Blocks oneTable(const std::string &name, std::vector<Identifier> identifiers,
                         std::vector<program::BlockDatum> rows)
{
    // The table is filled from a plain list, with each identifier's own number as its key. The
    // caller thus states the number once and the two cannot differ.
    Table t;
    for (Identifier &i : identifiers) {
        t.identifiers.emplace(i.number, std::move(i));
    }
    t.data = std::move(rows);
    program::Blocks blocks;
    blocks[name] = {std::move(t)};
    return blocks;
}

// A row with neither a stored program text nor byte code: its DA line, with continuation lines if
// it is long, is its whole output.
program::BlockDatum valuesRow(program::Values values)
{
    return {std::move(values), {}, {}};
}

// The lines of a text between the line that equals `first` and the one that equals
// `last`, both included, each with its CR LF.
std::string section(const std::string &text, const std::string &first, const std::string &last)
{
    // If `first` is missing, `begin` is npos, the second search starts there and finds nothing,
    // and the result is empty; substr is not reached with a bad position. The 2 added to the
    // length takes in the last CR LF: for "BEGIN_A" followed by "ENDE_A", `end` is 9 and the
    // length 9 + 6 + 2 - 0 = 17.
    const auto begin = text.find(first + "\r\n");
    const auto end = text.find(last + "\r\n", begin);
    return begin == std::string::npos || end == std::string::npos ? std::string()
                                                                  : text.substr(begin, end + last.size() + 2 - begin);
}

// Formats a number just as the writer puts it into a data line. doublePolicy appends to its
// target, hence the empty string to start with.
std::string real(double value)
{
    std::string out;
    doublePolicy(out, value);
    return out;
}

TEST(LstText, FramingWithoutBlocks)
{
    // The unit flag changes just the SET_ line; the BD and ED frame is there even for a job
    // without blocks.
    EXPECT_EQ(write({}, true, appendNcText, false).text, "BD\r\nSET_INCH\r\nED\r\n");
    const Written metric = write({});
    EXPECT_TRUE(metric.ok);
    EXPECT_EQ(metric.text, "BD\r\nSET_METRIC\r\nED\r\n");

    // Every call starts a fresh text; one taken before stays as it was.
    LstTextWriter writer{std::make_shared<const Program>(), nullptr, true, nullptr};
    ASSERT_TRUE(writer.writeNcText());
    const auto first = writer.text;
    ASSERT_TRUE(writer.writeNcText());
    // Compares the pointers, while the next check compares the strings behind them. A writer that
    // cleared and refilled one string would pass the second check but fail this one, and would
    // change a text that a caller still holds.
    EXPECT_NE(first, writer.text);
    EXPECT_EQ(*first, *writer.text);
}

TEST(LstText, JobBlocksOfASheet)
{
    const Written w = write(makeJobBlocks(vncamtest::sampleJob()).blocks);
    ASSERT_TRUE(w.ok) << w.errors;
    // The name in an MM line is padded with blanks after its closing apostrophe, to 48 characters
    // between name and padding: 'Tabellenidentifikator' has 21 letters, so 27 blanks follow.
    EXPECT_EQ(section(w.text, "BEGIN_LTT_CALLS", "ENDE_LTT_CALLS"),
              "BEGIN_LTT_CALLS\r\n"
              "C\r\n"
              "ZA,MM,1\r\n"
              "MM,AT,1,  10,1,1,,'Tabellenidentifikator'" + std::string(27, ' ') + ",,'',T\r\n"
              "C\r\n"
              "ZA,DA,1\r\n"
              "DA,'ST020MD0-N2S0-30-2'\r\n"
              "ENDE_LTT_CALLS\r\n");
    EXPECT_NE(w.text.find("C\r\nBEGIN_LTT_CALLS\r\n"), std::string::npos);
    EXPECT_NE(w.text.find("\r\nDA,'SHT-1',3000.0,1500.0,2.0,1,3000.0,1500.0,'St37',0.0\r\nENDE_SHEET_TECH\r\n"),
              std::string::npos);
    // 28 values: continuation lines after the tenth and the twentieth.
    EXPECT_NE(w.text.find("\r\nDA,'L41',1,'Sin_840D',1,'','PART0','','','',3,\r\n"
                          "*  '',50000,'St37',0.0,0.0,'',0,1,'','',\r\n"
                          "*  0,1,1,1,'',0.0,0.0,'L41'\r\nENDE_EINRICHTEPLAN_INFO\r\n"),
              std::string::npos);
    // The column number is right-aligned in four places, so 140 gets one blank where 10 gets two.
    // The name has 12 letters and 36 blanks follow, which again makes 48.
    const std::string weight = "MM,AT,1, 140,1,1,,'Tafelgewicht'" + std::string(36, ' ') + ",,'kg',Z";
    EXPECT_EQ(weight.size(), 76u);
    EXPECT_NE(w.text.find("\r\n" + weight + "\r\n"), std::string::npos);

    std::vector<std::string> order;
    // Collects the block names in file order: 6 is the length of "BEGIN_", and the name runs up to
    // the CR. The next search starts at `at + 1`, so the same mark is not found twice.
    for (std::size_t at = w.text.find("BEGIN_"); at != std::string::npos; at = w.text.find("BEGIN_", at + 1)) {
        order.push_back(w.text.substr(at + 6, w.text.find('\r', at) - at - 6));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"EINRICHTEPLAN_INFO", "LTT_CALLS", "MICROJOINT", "SHEET_LOAD",
                                               "SHEET_TECH"}));
}

TEST(LstText, SectionsAndColumns)
{
    // The larger column number is inserted first, yet the text must list 5 before 12345: columns
    // follow their numbers. 12345 also overflows the four places and is written in full, and a
    // name of 48 characters gets no padding.
    program::Blocks blocks;
    Table wide;
    wide.identifiers.emplace(12345, Identifier{12345, std::string(48, 'n'), "mm", 'Z'});
    wide.identifiers.emplace(5, Identifier{5, "Five", "", 'T'});
    wide.data.push_back({{{5, std::string("a,b")}, {12345, -7}}, {}, {}});
    // A table without identifiers still writes its rows. As the second table of ZZZ it gets a
    // BEGIN and ENDE pair of its own instead of sharing the first one's.
    Table second;
    second.data = {{{{1, 1}}, {}, {}}, {{{1, 2}}, {}, {}}};
    blocks["ZZZ"] = {wide, second};
    blocks["PROGRAMM"] = {Table{}};
    // A block with no tables leaves no trace in the text, unlike PROGRAMM above, whose one empty
    // table is written with two zero counts. PROGRAMM is also expected after ZZZ, so the order of
    // blocks is not a plain sort by name.
    blocks["AAA"] = {};
    const Written w = write(std::move(blocks));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.text,
              "BD\r\nSET_METRIC\r\n"
              "C\r\nBEGIN_ZZZ\r\nC\r\nZA,MM,2\r\n"
              "MM,AT,1,   5,1,1,,'Five'" + std::string(44, ' ') + ",,'',T\r\n"
              "MM,AT,1,12345,1,1,,'" + std::string(48, 'n') + "',,'mm',Z\r\n"
              "C\r\nZA,DA,1\r\nDA,'a,b',-7\r\nENDE_ZZZ\r\n"
              "C\r\nBEGIN_ZZZ\r\nC\r\nZA,MM,0\r\nC\r\nZA,DA,2\r\nDA,1\r\nDA,2\r\nENDE_ZZZ\r\n"
              "C\r\nBEGIN_PROGRAMM\r\nC\r\nZA,MM,0\r\nC\r\nZA,DA,0\r\nENDE_PROGRAMM\r\n"
              "ED\r\n");
}

TEST(LstText, DataLines)
{
    // Builds a row of `count` values, the first a double and the rest the integers 1, 2 and so on.
    // Their keys are 3, 17, 27, 37 and onwards: the gaps show that a key decides the order of the
    // values but leaves no empty field in the line.
    const auto dataLine = [](int count, double first) {
        program::Values values;
        values[3] = first;
        for (int i = 1; i < count; ++i) {
            values[static_cast<std::uint32_t>(10 * i + 7)] = i;
        }
        const Written w = write(oneTable("B", {}, {valuesRow(values)}));
        // Searching with the CR LF in front skips the "ZA,DA,1" line, where DA does not begin the
        // line; adding 2 then drops that CR LF. The 8 below is the length of "ENDE_B" with its
        // line end.
        const auto at = w.text.find("\r\nDA,") + 2;
        return w.text.substr(at, w.text.find("ENDE_B\r\n") + 8 - at);
    };
    EXPECT_EQ(dataLine(1, -0.0001), "DA,0.0\r\nENDE_B\r\n");
    EXPECT_EQ(dataLine(3, 2.5), "DA,2.5,1,2\r\nENDE_B\r\n");
    // Ten values fill a line exactly and no comma may follow. The break belongs to the eleventh
    // value: it puts a comma at the end of the full line and starts the next one with an asterisk
    // and two blanks.
    EXPECT_EQ(dataLine(10, 0), "DA,0.0,1,2,3,4,5,6,7,8,9\r\nENDE_B\r\n");
    EXPECT_EQ(dataLine(11, 0), "DA,0.0,1,2,3,4,5,6,7,8,9,\r\n*  10\r\nENDE_B\r\n");
    EXPECT_EQ(dataLine(20, 0), "DA,0.0,1,2,3,4,5,6,7,8,9,\r\n*  10,11,12,13,14,15,16,17,18,19\r\nENDE_B\r\n");
    EXPECT_EQ(dataLine(21, 0), "DA,0.0,1,2,3,4,5,6,7,8,9,\r\n*  10,11,12,13,14,15,16,17,18,19,\r\n*  20\r\nENDE_B\r\n");

    // A row without values cannot be written: the text ends after "DA,", without a message.
    const Written empty = write(oneTable("B", {}, {valuesRow({})}));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.errors, "");
    EXPECT_EQ(empty.text, "BD\r\nSET_METRIC\r\nC\r\nBEGIN_B\r\nC\r\nZA,MM,0\r\nC\r\nZA,DA,1\r\nDA,");
}

TEST(LstText, NumberForm)
{
    // Numbers have at most three decimals, without trailing zeros but with at least one digit
    // after the point. A rounded fraction can carry into the integer part (0.9996 gives 1.0), and
    // a negative value that rounds to zero loses its sign. 1e20 is larger than a 64-bit integer
    // can hold, so the integer part cannot simply be cast to one.
    const std::vector<std::pair<double, std::string>> cases{
        {50, "50.0"},        {0.7, "0.7"},       {-1, "-1.0"},         {2.05, "2.05"},
        {3.14159, "3.142"},  {0.9996, "1.0"},    {999.9995, "1000.0"}, {0.0005, "0.001"},
        {0.00049, "0.0"},    {-0.0004, "0.0"},   {-0.0, "0.0"},        {0.0, "0.0"},
        {0.005, "0.005"},    {0.05, "0.05"},     {0.125, "0.125"},     {42.0006, "42.001"},
        {-2.5, "-2.5"},      {-7, "-7.0"},       {1e20, "100000000000000000000.0"},
        // Below the half in binary: 948.77449999999998909 and 1536.5374999999999091 round
        // down. 5.6474999999999999645 lies so close below it that the fraction times 1000,
        // in double arithmetic, is the half itself: it rounds up.
        {948.7745, "948.774"}, {1536.5375, "1536.537"}, {5.6475, "5.648"}, {-5.6475, "-5.648"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(real(value), text) << value;
    }
    // The largest double has 309 digits before the point, and ".0" makes 311. A fixed buffer sized
    // for everyday numbers would not hold it.
    EXPECT_EQ(real(std::numeric_limits<double>::max()).size(), 311u);
    std::string out;
    // Like doublePolicy, appendInteger adds to the end of the string it is given.
    appendInteger(out, -7);
    EXPECT_EQ(out, "-7");
}

// Against Python's decimal on the exact binary value of each double, rounded half up.
TEST(LstText, NumberFormIsTheExactValueRoundedHalfUp)
{
    ZORV_REQUIRE_PYTHON();
    // Every magnitude and many values near a rounding boundary (k + 0.0005), with the ones
    // whose decimal text and binary value lie on two sides of the half.
    std::mt19937_64 random(61);
    std::uniform_real_distribution<double> exponent(-8, 20);
    std::uniform_int_distribution<int> thousandths(0, 200000000);
    const std::string input = zorvtest::makeTempDir("lstnumbers") + "/numbers.txt";
    {
        // The inner scope closes the stream, so the file is complete on disk before the checker
        // reads it.
        std::ofstream out(input);
        const auto record = [&](double v) {
            char hex[64];
            // Hexadecimal floating point carries the exact binary value. A shortened decimal form
            // could move a number across the half and make the checker expect the wrong digit.
            std::snprintf(hex, sizeof hex, "%a", v);
            out << hex << ' ' << real(v) << '\n';
        };
        for (int i = 0; i < 100000; ++i) {
            // One third spans the magnitudes from 1e-8 to 1e20, one third sits on a half such as
            // 12.3455, and one third is random bit patterns, which can also be NaN, infinite or
            // subnormal.
            double v = 0;
            switch (i % 3) {
            case 0: v = std::pow(10.0, exponent(random)); break;
            case 1: v = thousandths(random) / 1000.0 + 0.0005; break;
            default: v = std::bit_cast<double>(random()); break;
            }
            // The sign alternates with i % 2 and the kind with i % 3, so both signs occur in all
            // three kinds.
            record(i % 2 == 1 ? -v : v);
        }
        for (const double v : {5.6475, 948.7745, 1536.5375, 999.9995, 0.0005, 0.0625, -0.0015}) {
            record(v);
        }
    }
    const auto run = zorvtest::runPythonChecker(VNCAM_REAL_NUMBER_CHECK, input);
    EXPECT_EQ(run.status, 0) << run.output;
    // 100007 is the 100000 random numbers plus the seven fixed ones; adding a fixed value means
    // changing this count. The second number must not start with 0, so a run that came near no
    // half fails instead of passing without having tested the rounding.
    EXPECT_THAT(run.output, testing::MatchesRegex("ok 100007 \\([1-9][0-9]* near a half\\)\n"));
}

TEST(LstText, ProgramTexts)
{
    // A row that can carry both a stored text and byte code, so that the cases below can show
    // which of the two is written.
    const auto programRow = [](std::string text, ProgramByteCode code) {
        return program::BlockDatum{{{10, std::string("MAIN")}}, std::move(text), std::move(code)};
    };
    const std::string head = "BD\r\nSET_METRIC\r\nC\r\nBEGIN_PROGRAMM\r\nC\r\nZA,MM,0\r\nC\r\nZA,DA,1\r\nDA,'MAIN'\r\n";
    const std::string tail = "ENDE_PROGRAMM\r\nED\r\n";
    const ProgramByteCode code{{{asl::Opcode::M, 30}}};

    // Line feeds become line ends; a text without a last one gets it, so that STOP_TEXT
    // stays a line of its own.
    Written w = write(oneTable("PROGRAMM", {}, {programRow("A\nB\n", {})}));
    EXPECT_EQ(w.text, head + "START_TEXT\r\nA\r\nB\r\nSTOP_TEXT\r\n" + tail);
    w = write(oneTable("PROGRAMM", {}, {programRow("G1\nG2", {})}));
    EXPECT_EQ(w.text, head + "START_TEXT\r\nG1\r\nG2\r\nSTOP_TEXT\r\n" + tail);
    // With no text and no byte code the START_TEXT and STOP_TEXT pair is left out altogether, not
    // written around nothing.
    EXPECT_EQ(write(oneTable("PROGRAMM", {}, {programRow("", {})})).text, head + tail);

    // Byte code: through the generator when asked to, else the stored text.
    const NcTextGenerator generator = [](const ProgramByteCode &byteCode, std::string &text) {
        text += "START_TEXT\r\nN10 lines " + std::to_string(byteCode.size()) + "\r\nSTOP_TEXT\r\n";
        return true;
    };
    // The row holds a stored text as well, and the generated one must win. With the flag off, the
    // next case expects the stored text from the same row.
    w = write(oneTable("PROGRAMM", {}, {programRow("stored\n", code)}), true, generator);
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.text, head + "START_TEXT\r\nN10 lines 1\r\nSTOP_TEXT\r\n" + tail);
    w = write(oneTable("PROGRAMM", {}, {programRow("stored\n", code)}), false, generator);
    EXPECT_EQ(w.text, head + "START_TEXT\r\nstored\r\nSTOP_TEXT\r\n" + tail);

    // The program's own generator, and its failure.
    w = write(oneTable("PROGRAMM", {}, {programRow("stored\n", code)}));
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.text, head + "START_TEXT\r\nN10 M30\r\nSTOP_TEXT\r\n" + tail);
    // This instruction is one the program's own generator cannot turn into text. The writer does
    // not fall back on the stored text, and it keeps the begun line instead of rolling it back.
    w = write(oneTable("PROGRAMM", {}, {programRow("stored\n", {{{asl::Opcode::L, 1}}})}));
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.errors, "Error: cannot generate text code from byte code.\n");
    EXPECT_EQ(w.text, head + "START_TEXT\r\nN10 ");
    // This stub reports nothing itself, so the message expected below must come from the writer.
    const NcTextGenerator failing = [](const ProgramByteCode &, std::string &text) {
        text += "START_TEXT\r\nN10 ";
        return false;
    };
    w = write(oneTable("PROGRAMM", {}, {programRow("", code)}), true, failing);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.errors, "Error: cannot generate text code from byte code.\n");
    EXPECT_EQ(w.text, head + "START_TEXT\r\nN10 ");
}

TEST(LstText, RefusesTextsThatWouldBreakLinesOrQuotes)
{
    const std::string frame = "BD\r\nSET_METRIC\r\n";
    // The expected texts are put together from these pieces because a refusal stops the output
    // right before the offending piece: whatever comes earlier in the block is already written.
    const auto begin = [](const std::string &name) { return "C\r\nBEGIN_" + name + "\r\nC\r\nZA,MM,1\r\n"; };
    const std::string column = "MM,AT,1,   1,1,1,,'V'" + std::string(47, ' ') + ",,'',T\r\n";
    const std::string rows = "C\r\nZA,DA,1\r\n";
    // The good value comes first, so a refused second one leaves "DA,'ok'," with its comma behind.
    const auto row = [](Value value) { return valuesRow({{1, std::string("ok")}, {2, std::move(value)}}); };
    // The bad argument sits in the second line of the byte code, after a harmless one, so a check
    // of the first line alone would miss it.
    const auto coded = [](ByteCodeArgument argument) {
        return program::BlockDatum{{{1, 1}}, "", {{{asl::Opcode::G, 1}}, {{asl::Opcode::MSG, std::move(argument)}}}};
    };
    // This generator ignores its input and succeeds. A refusal of byte code therefore comes from
    // the writer's own check, and the absence of START_TEXT in the expected texts shows that the
    // check runs before the generator is called.
    const NcTextGenerator generator = [](const ProgramByteCode &, std::string &text) {
        text += "START_TEXT\r\nN10\r\nSTOP_TEXT\r\n";
        return true;
    };
    // `block` is the name that the error message must give. It is stored apart from `blocks`
    // because one case has its line feed in the name itself, and the message repeats that name
    // unchanged.
    struct Case
    {
        const char *what;
        program::Blocks blocks;
        std::string block;
        std::string text;
    };
    const Identifier v{1, "V", "", 'T'};
    const std::vector<Case> cases{
        {"apostrophe in a value", oneTable("B", {v}, {row(std::string("it's"))}), "B",
         frame + begin("B") + column + rows + "DA,'ok',"},
        {"CR in a value", oneTable("B", {v}, {row(std::string("a\rb"))}), "B", frame + begin("B") + column + rows + "DA,'ok',"},
        {"LF in a value", oneTable("B", {v}, {row(std::string("a\nb"))}), "B", frame + begin("B") + column + rows + "DA,'ok',"},
        {"DEL in a value", oneTable("B", {v}, {row(std::string("a\x7f"))}), "B", frame + begin("B") + column + rows + "DA,'ok',"},
        {"LF in a block name", oneTable("B\nED", {v}, {row(1)}), "B\nED", frame},
        {"LF in a column name", oneTable("B", {{1, "V\nW", "", 'T'}}, {row(1)}), "B",
         frame + begin("B") + "MM,AT,1,   1,1,1,,"},
        {"apostrophe in a unit", oneTable("B", {{1, "V", "m'", 'Z'}}, {row(1)}), "B",
         frame + begin("B") + "MM,AT,1,   1,1,1,,'V'" + std::string(47, ' ') + ",,"},
        {"CR in a stored program", oneTable("B", {v}, {{{{1, 1}}, "G1\r\nG2\n", {}}}), "B",
         frame + begin("B") + column + rows + "DA,1\r\n"},
        {"double quote in a list text", oneTable("B", {v}, {coded(ByteCodeList{1, std::string("ST\"1")})}), "B",
         frame + begin("B") + column + rows + "DA,1\r\n"},
        {"LF in a list text", oneTable("B", {v}, {coded(ByteCodeList{std::string("ST\n1")})}), "B",
         frame + begin("B") + column + rows + "DA,1\r\n"},
        {"LF in a text argument", oneTable("B", {v}, {coded(std::string("a\nN20 M30"))}), "B",
         frame + begin("B") + column + rows + "DA,1\r\n"},
    };
    for (const Case &c : cases) {
        // The blocks are copied here, as the cases are const and write() takes its argument by
        // value.
        const Written w = write(c.blocks, true, generator);
        EXPECT_FALSE(w.ok) << c.what;
        EXPECT_EQ(w.errors, "Error: text with a quote or a control character in block " + c.block + ".\n") << c.what;
        EXPECT_EQ(w.text, c.text) << c.what;
    }

    // What the file can hold: a double quote between apostrophes, an apostrophe in a
    // byte-code text, bytes of UTF-8, a program's line feeds.
    const Written fine = write(oneTable("B", {{1, "Maß", "", 'T'}},
                                        {row(std::string("5\" \xc3\xa4")), coded(ByteCodeList{std::string("it's")}),
                                         {{{1, 1}}, "G1\nG2\n", {}}}),
                               true, generator);
    EXPECT_TRUE(fine.ok) << fine.errors;
    EXPECT_NE(fine.text.find("DA,'ok','5\" \xc3\xa4'\r\n"), std::string::npos);
}

// A seeded job of several blocks, tables, kinds of values, texts with commas and blanks,
// long rows and program texts: what the independent reader reads back equals the job.
TEST(LstText, TheIndependentReaderReadsTheJobBack)
{
    ZORV_REQUIRE_PYTHON();
    std::mt19937 random(2061);
    // Gives 0 to n - 1, and n must be positive. The division is done unsigned, so the result
    // cannot be negative.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto word = [&](int length) {
        // No quotes or control characters, which the writer would refuse, and no "|" or backslash,
        // which the expected listing uses as separator and escape. A character added here must
        // respect both.
        static const std::string letters = "abcXYZ019 ,.-_*=()#/";
        std::string w;
        for (int i = 0; i < length; ++i) {
            w += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
        }
        return w;
    };
    program::Blocks blocks;
    std::string expected = "metric 0\n";
    for (const std::string name : {"PROGRAMM", "SHEET_LOAD", "A", "PARTS_IN_PROGRAM"}) {
        auto &tables = blocks[name];
        for (int t = 0, tableCount = 1 + pick(3); t < tableCount; ++t) {
            Table &table = tables.emplace_back();
            for (int i = 0, n = pick(40); i < n; ++i) {
                const auto number = static_cast<std::uint32_t>(1 + pick(20000));
                // A number drawn twice replaces the earlier column, so the table may have fewer
                // than n. Names reach 59 characters, which also covers those longer than the 48
                // padded places.
                table.identifiers[number] = {number, word(pick(60)), word(pick(6)), pick(2) == 0 ? 'T' : 'Z'};
            }
            for (int r = 0, n = pick(6); r < n; ++r) {
                program::BlockDatum &row = table.data.emplace_back();
                // At least one value, because a row without values cannot be written and would
                // fail the whole job. Up to 35 values spread over as many as four lines.
                for (int i = 0, count = 1 + pick(35); i < count; ++i) {
                    const auto number = static_cast<std::uint32_t>(pick(1000));
                    switch (pick(3)) {
                    case 0: row.values[number] = word(pick(12)); break;
                    case 1: row.values[number] = static_cast<int>(random()); break;
                    // Scales a 32-bit integer by a power of two between 1 and 2 to the minus 39,
                    // which gives large values as well as ones that round to 0.0.
                    default: row.values[number] = std::ldexp(static_cast<double>(static_cast<int>(random())), -pick(40)); break;
                    }
                }
                if (pick(3) == 0) {
                    row.text = word(pick(20)) + "\n" + word(pick(20)) + (pick(2) == 0 ? "\n" : "");
                }
            }
        }
    }
    // The listing is built from the finished containers, not while drawing: overwritten duplicates
    // are gone by now, and the order is the one in which the containers are walked.
    for (const auto &[name, tables] : blocks) {
        for (const Table &table : tables) {
            expected += "block " + name + "\n";
            for (const auto &[number, i] : table.identifiers) {
                expected += "identifier " + std::to_string(number) + "|" + i.name + "|" + i.unit + "|" + i.type + "\n";
            }
            for (const program::BlockDatum &row : table.data) {
                expected += "row\n";
                for (const auto &[number, value] : row.values) {
                    if (const auto *s = std::get_if<std::string>(&value)) {
                        expected += "s|" + *s + "\n";
                    } else if (const int *i = std::get_if<int>(&value)) {
                        expected += "i|" + std::to_string(*i) + "\n";
                    } else {
                        // The file holds the rounded form, so that is what can be read back, not
                        // the double itself. This test thus relies on the number tests above for
                        // the rounding.
                        expected += "d|" + real(std::get<double>(value)) + "\n";
                    }
                }
                if (!row.text.empty()) {
                    // Adds the final line feed that the writer supplies, then escapes the line
                    // feeds so that a whole program stays on one line of the listing.
                    std::string text = row.text.back() == '\n' ? row.text : row.text + "\n";
                    std::string escaped;
                    for (const char c : text) {
                        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
                    }
                    expected += "text|" + escaped + "\n";
                }
            }
        }
    }
    // Written in inches, to match the "metric 0" that opens the expected listing.
    const Written w = write(blocks, true, appendNcText, false);
    ASSERT_TRUE(w.ok) << w.errors;
    const std::string file = zorvtest::makeTempDir("lstreader") + "/job.lst";
    // Binary mode keeps the CR LF as it is; in text mode Windows would turn it into CR CR LF. The
    // stream is a temporary that closes at the end of the statement, before the reader starts.
    std::ofstream(file, std::ios::binary) << w.text;
    const auto run = zorvtest::runPythonChecker(VNCAM_LST_READER, file);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, expected);

    // The reader is strict enough to notice a broken file.
    std::ofstream(file, std::ios::binary) << w.text.substr(0, w.text.size() - 4);
    EXPECT_NE(zorvtest::runPythonChecker(VNCAM_LST_READER, file).status, 0);
}

} // namespace

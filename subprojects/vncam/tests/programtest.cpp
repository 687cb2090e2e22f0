// The LST job in memory: block order, lookups with their warnings, pruning, the recorded
// program name, editing, copies and the dump.

#include "manufacturer/trumpf/laser/processingsettings.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace vncam::manufacturer::trumpf;
using program::BlockDatum;
using program::Identifier;
using program::Table;
using program::Value;

// Keys each identifier by its own number and gives every row an empty text and empty byte code.
Table table(std::vector<Identifier> identifiers, std::vector<program::Values> rows)
{
    Table t;
    for (Identifier &i : identifiers) {
        // The key is read from the object that is moved from in the same call. This works because
        // the number is an integer, which a move leaves unchanged.
        t.identifiers.emplace(i.number, std::move(i));
    }
    for (program::Values &values : rows) {
        t.data.push_back({std::move(values), {}, {}});
    }
    return t;
}

// Shows the order in which the container iterates, which is what the tests compare.
std::vector<std::string> namesInOrder(const program::Blocks &blocks)
{
    std::vector<std::string> names;
    for (const auto &entry : blocks) {
        names.push_back(entry.first);
    }
    return names;
}

TEST(Program, BlocksIterateByNameWithProgrammLast)
{
    program::Blocks blocks;
    // Added out of order, with names just next to PROGRAMM. Plain string order would put PROGRAMMX
    // after PROGRAMM; here PROGRAMM has to come last all the same.
    for (const char *name : {"PROGRAMM", "ANALYTICS_DATA", "PROGRAMMX", "EINRICHTEPLAN_INFO", "", "PROGRAM"}) {
        // The subscript alone makes the entry, with no tables in it.
        blocks[name];
    }
    EXPECT_EQ(namesInOrder(blocks),
              (std::vector<std::string>{"", "ANALYTICS_DATA", "EINRICHTEPLAN_INFO", "PROGRAM", "PROGRAMMX", "PROGRAMM"}));
    EXPECT_EQ(blocks.size(), 6u);
}

// Each TEST_F gets a new object, so blocks, pruning and warnings of one test do not reach the
// next.
class Lookups : public ::testing::Test
{
protected:
    Lookups()
        : program(makeBlocks(), true, &warnings, &errors)
    {
    }

    // Static, because it runs in the constructor's initializer list and needs nothing from the
    // object.
    static program::Blocks makeBlocks()
    {
        program::Blocks blocks;
        // The row has a value 200 that no identifier declares. Value lookups find it, while
        // hasIdentifier() says no.
        blocks["SHEET_TECH"] = {table({{10, "Tabellenidentifikator", "", 'T'}, {20, "Blechmass X", "mm", 'Z'}},
                                      {{{10, std::string("SHT-1")}, {20, 3000.0}, {200, 3}}})};
        // One table with an identifier but no rows, for the difference between a block that is
        // stored and one that counts as present.
        blocks["EMPTY"] = {table({{10, "Name", "", 'T'}}, {})};
        return blocks;
    }

    // Hands out the warnings and clears the stream, so each check sees only what was written since
    // the one before.
    std::string takeWarnings()
    {
        std::string text = warnings.str();
        warnings.str({});
        return text;
    }

    // The streams are declared before the program because members are made in this order and
    // destroyed in reverse: the program gets pointers to them and must not outlive them.
    std::ostringstream warnings;
    std::ostringstream errors;
    Program program;
};

TEST_F(Lookups, ValuesAndTheirWarnings)
{
    const std::string w1none = "Warning: program block NONE does not exist.\n";
    const std::string w1empty = "Warning: program block EMPTY does not exist.\n";
    const std::string w1sheet = "Warning: program block SHEET_TECH does not exist.\n";
    struct Case
    {
        std::optional<std::string> text;
        std::optional<int> integer;
        std::optional<double> real;
        std::string warnings;
    };
    // Asks all three typed getters for the same value. A place that is missing therefore warns
    // three times, which is why the expected texts below are tripled.
    const auto lookup = [this](const std::string &name, std::uint32_t number, std::uint32_t row, std::uint32_t t) {
        Case c;
        c.text = program.textValue(name, number, row, t);
        c.integer = program.intValue(name, number, row, t);
        c.real = program.doubleValue(name, number, row, t);
        c.warnings = takeWarnings();
        return c;
    };
    // A missing row and a missing value in an existing row share this text; only the numbers in it
    // differ.
    const auto w4 = [](int number, int row) {
        const std::string one = "Warning: program block SHEET_TECH does not contain data for the identifier number "
            + std::to_string(number) + " at entry #" + std::to_string(row) + ".\n";
        return one + one + one;
    };

    // An int: intValue and doubleValue take it, textValue gives nothing and warns nothing.
    Case c = lookup("SHEET_TECH", 200, 0, 0);
    EXPECT_EQ(c.text, std::nullopt);
    EXPECT_EQ(c.integer, 3);
    EXPECT_EQ(c.real, 3.0);
    EXPECT_EQ(c.warnings, "");

    c = lookup("SHEET_TECH", 10, 0, 0);
    EXPECT_EQ(c.text, "SHT-1");
    // A value of another type gives nothing and no warning. Warnings are for places that do not
    // exist, so a caller has to check the optional itself.
    EXPECT_EQ(c.integer, std::nullopt);
    EXPECT_EQ(c.real, std::nullopt);
    EXPECT_EQ(c.warnings, "");

    EXPECT_EQ(lookup("SHEET_TECH", 20, 0, 0).real, 3000.0);
    EXPECT_EQ(lookup("NONE", 10, 0, 0).warnings, w1none + w1none + w1none);
    // A block whose tables have no rows counts as missing, and so does a table index past
    // the end.
    EXPECT_EQ(lookup("EMPTY", 10, 0, 0).warnings, w1empty + w1empty + w1empty);
    EXPECT_EQ(lookup("SHEET_TECH", 10, 0, 1).warnings, w1sheet + w1sheet + w1sheet);
    EXPECT_EQ(lookup("SHEET_TECH", 10, 5, 0).warnings, w4(10, 5));
    EXPECT_EQ(lookup("SHEET_TECH", 30, 0, 0).warnings, w4(30, 0));
    // None of the failed lookups is an error; they go to the warnings alone.
    EXPECT_EQ(errors.str(), "");
}

TEST_F(Lookups, BlocksTablesIdentifiersAndByteCode)
{
    EXPECT_TRUE(program.hasBlock("SHEET_TECH"));
    // The entry is in the blocks, but without a row it counts as absent, and its table and
    // identifier are not counted either.
    EXPECT_FALSE(program.hasBlock("EMPTY"));
    EXPECT_EQ(program.tableCount("EMPTY"), 0u);
    EXPECT_EQ(program.tableCount("SHEET_TECH"), 1u);
    EXPECT_EQ(program.rowCount("SHEET_TECH"), 1u);
    EXPECT_EQ(program.rowCount("SHEET_TECH", 1), 0u);
    EXPECT_EQ(program.rowCount("NONE"), 0u);
    EXPECT_TRUE(program.hasIdentifier("SHEET_TECH", 20));
    EXPECT_FALSE(program.hasIdentifier("SHEET_TECH", 200));
    EXPECT_FALSE(program.hasIdentifier("EMPTY", 10));
    // The has and count queries may be used to test for something missing, as they write no
    // warning.
    EXPECT_EQ(takeWarnings(), "");

    EXPECT_EQ(program.identifierUnit("SHEET_TECH", 20), "mm");
    // An identifier declared without a unit gives an empty string; only an undeclared one gives
    // nullopt and a warning.
    EXPECT_EQ(program.identifierUnit("SHEET_TECH", 10), "");
    EXPECT_EQ(takeWarnings(), "");
    EXPECT_EQ(program.identifierUnit("SHEET_TECH", 30), std::nullopt);
    EXPECT_EQ(takeWarnings(), "Warning: program block SHEET_TECH does not contain an identifier number 30.\n");
    EXPECT_EQ(program.identifierUnit("NONE", 20), std::nullopt);
    EXPECT_EQ(takeWarnings(), "Warning: program block NONE does not exist.\n");

    // The result is a reference, so a missing row still needs an object to refer to: one empty
    // byte code that all failed calls share, as the address checks below show.
    const ProgramByteCode &missing = program.rowByteCode("NONE", 0);
    EXPECT_EQ(takeWarnings(), "Warning: program block NONE does not exist.\n");
    const ProgramByteCode &noRow = program.rowByteCode("SHEET_TECH", 1);
    EXPECT_EQ(takeWarnings(), "Warning: program block SHEET_TECH does not have entry 1.\n");
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(&missing, &noRow);
    EXPECT_EQ(&missing, &program.rowByteCode("NONE", 0));
    // Drops the warning of the call just above, which would otherwise turn up in the next check
    // for silence.
    takeWarnings();
    // For a row that exists the reference is to the stored byte code, not to a copy, so it is
    // valid only as long as that row is.
    EXPECT_EQ(&program.rowByteCode("SHEET_TECH", 0), &program.blocks["SHEET_TECH"][0].data[0].byteCode);

    EXPECT_EQ(program.identifierAt("SHEET_TECH", 0, 20), (Identifier{20, "Blechmass X", "mm", 'Z'}));
    // These accessors throw where the ones above warn. The cast to void says that the result is
    // dropped on purpose.
    EXPECT_THROW((void)program.identifierAt("SHEET_TECH", 0, 30), std::out_of_range);
    EXPECT_THROW((void)program.identifierAt("SHEET_TECH", 1, 20), std::out_of_range);
    EXPECT_THROW((void)program.blockTables("NONE"), std::out_of_range);
    // Gives the tables as stored, so EMPTY has one here while tableCount() says 0.
    EXPECT_EQ(program.blockTables("EMPTY").size(), 1u);
    EXPECT_EQ(takeWarnings(), "");
    EXPECT_EQ(errors.str(), "");

    // After pruning, the stored blocks agree with what hasBlock() reports.
    program.prune();
    EXPECT_EQ(namesInOrder(program.blocks), std::vector<std::string>{"SHEET_TECH"});
}

TEST(Program, PruneKeepsTheOrderOfTheTablesLeft)
{
    program::Blocks blocks;
    // Of the three tables in B the middle one has no rows, and A has no tables at all.
    blocks["B"] = {table({}, {{{1, 1}}}), table({}, {}), table({}, {{{1, 3}}})};
    blocks["A"] = {};
    Program program(std::move(blocks), true, nullptr, nullptr);
    program.prune();
    ASSERT_EQ(namesInOrder(program.blocks), std::vector<std::string>{"B"});
    // The table that had index 2 now has index 1. Table indexes taken before prune() may point
    // elsewhere afterwards.
    EXPECT_EQ(program.intValue("B", 1, 0, 1), 3);
    EXPECT_EQ(program.tableCount("B"), 2u);
}

// "EINRICHTEPLAN_INFO" 60 and the main row's name of "PROGRAMM".
Program recordingJob(const Value &plan, const Value &main)
{
    program::Blocks blocks;
    blocks["EINRICHTEPLAN_INFO"] = {table({{60, "Programmnummer", "", 'T'}}, {{{60, plan}}})};
    // The first row of type HP is the main program. LATER is also HP and would give a different
    // name if the last one, or all of them, were taken.
    blocks["PROGRAMM"] = {table({{10, "Program name", "", 'T'}, {20, "Program type", "", 'T'}},
                                {{{10, std::string("SUB")}, {20, std::string("UP")}},
                                 {{10, main}, {20, std::string("HP")}},
                                 {{10, std::string("LATER")}, {20, std::string("HP")}}})};
    return Program(std::move(blocks), true, nullptr, nullptr);
}

TEST(Program, RecordedProgramName)
{
    const Value job1 = std::string("JOB1");
    EXPECT_EQ(recordingJob(job1, job1).recordedProgramName(), "JOB1");
    // Both places hold a name, but not the same one, so there is no answer rather than a preferred
    // one.
    EXPECT_EQ(recordingJob(job1, std::string("JOB2")).recordedProgramName(), "");
    // A name that is not a string also gives no answer, in either place; the other record does not
    // stand in for it. An empty string, in contrast, is passed over.
    EXPECT_EQ(recordingJob(job1, 7).recordedProgramName(), "");
    EXPECT_EQ(recordingJob(3, job1).recordedProgramName(), "");
    // An empty record leaves the name to the next place.
    EXPECT_EQ(recordingJob(std::string(), job1).recordedProgramName(), "JOB1");
    EXPECT_EQ(Program().recordedProgramName(), "");

    program::Blocks parts;
    // No other block is present, and the two rows disagree, JOB1 against JOB3.
    parts["PARTS_IN_PROGRAM"] = {table({{10, "Programmname", "", 'T'}}, {{{10, job1}}, {{10, std::string("JOB3")}}})};
    EXPECT_EQ(Program(parts, true, nullptr, nullptr).recordedProgramName(), "");
}

TEST(Program, SetProgramNameWritesWhereTheNameIsRead)
{
    Program job = recordingJob(std::string("OLD"), std::string("OLD"));
    // The second row has no value 10. Renaming replaces names and must not add one here.
    job.blocks["PARTS_IN_PROGRAM"] = {
        table({{10, "Programmname", "", 'T'}}, {{{10, std::string("OLD")}}, {{20, std::string("other")}}})};
    // A row without a type goes in front, so the main program is not at a fixed place. The rows
    // are now: untyped 0, SUB 1, main 2, LATER 3.
    job.blocks["PROGRAMM"][0].data.insert(job.blocks["PROGRAMM"][0].data.begin(), BlockDatum{{{30, 1}}, {}, {}});
    job.setProgramName("NEW");

    // Reading gives a name only when the records agree, so this also shows that the plan and the
    // main row were both written.
    EXPECT_EQ(job.recordedProgramName(), "NEW");
    const auto &parts = job.blocks["PARTS_IN_PROGRAM"][0].data;
    EXPECT_EQ(parts[0].values.at(10), Value(std::string("NEW")));
    EXPECT_FALSE(parts[1].values.contains(10));
    const auto &rows = job.blocks["PROGRAMM"][0].data;
    EXPECT_EQ(rows[1].values.at(10), Value(std::string("SUB")));
    EXPECT_EQ(rows[2].values.at(10), Value(std::string("NEW")));
    // Only the first HP row is renamed, the same one that reading uses.
    EXPECT_EQ(rows[3].values.at(10), Value(std::string("LATER")));

    // A main row without a name gets one.
    Program unnamed(program::Blocks{{"PROGRAMM", {table({}, {{{20, std::string("HP")}}})}}}, true, nullptr, nullptr);
    unnamed.setProgramName("NEW");
    EXPECT_EQ(unnamed.recordedProgramName(), "NEW");
}

TEST(Program, SetIdentifier)
{
    Program job;
    // Starts from a job with no blocks: the block, its first table and a row to hold the value are
    // all made on the way. The last argument is the table index.
    job.setIdentifier("NEWBLOCK", {5, "Five", "mm", 'Z'}, 2.5, 0);
    ASSERT_EQ(job.blocks["NEWBLOCK"].size(), 1u);
    EXPECT_EQ(job.doubleValue("NEWBLOCK", 5, 0), 2.5);
    EXPECT_EQ(job.blocks["NEWBLOCK"][0].identifiers.at(5), (Identifier{5, "Five", "mm", 'Z'}));

    job.blocks["NEWBLOCK"][0].data.push_back({{{5, std::string("text")}}, {}, {}});
    // Replaces the declaration of number 5 and writes the value into every row of the table, also
    // over a value of another type.
    job.setIdentifier("NEWBLOCK", {5, "Fifth", "", 'T'}, std::string("all"), 0);
    EXPECT_EQ(job.textValue("NEWBLOCK", 5, 0), "all");
    EXPECT_EQ(job.textValue("NEWBLOCK", 5, 1), "all");
    EXPECT_EQ(job.blocks["NEWBLOCK"][0].identifiers.at(5).name, "Fifth");

    const program::Blocks before = job.blocks;
    // The block has one table, so index 1 is out of range. The check comes before any change, and
    // the blocks stay equal to the copy taken above.
    EXPECT_THROW(job.setIdentifier("NEWBLOCK", {6, "Six", "", 'Z'}, 6, 1), std::out_of_range);
    EXPECT_EQ(job.blocks, before);
    // A missing block is made first and stays.
    EXPECT_THROW(job.setIdentifier("OTHER", {6, "Six", "", 'Z'}, 6, 1), std::out_of_range);
    EXPECT_EQ(job.blocks["OTHER"].size(), 1u);
    // The accessor gives the stored block itself, so changes made through it reach the job.
    EXPECT_EQ(&job.block("OTHER"), &job.blocks["OTHER"]);
}

TEST(Program, ProcessingSettingsAreSixteenIdentifiers)
{
    ProcessingSettings settings;
    // Nine microjoint settings take the numbers 0 to 8, and the seven for dissection follow as 9
    // to 15.
    settings.microjoints = {"1.2", true, false, 3, true, 0.5, 1.25, 40.0, 12.5};
    settings.dissection = {"2", "grid", true, 100.0, 200.0, false, 3.5};
    Program job;
    writeProcessingSettings(job, "SETTINGS", settings);

    ASSERT_EQ(job.rowCount("SETTINGS"), 1u);
    const Table &t = job.blocks["SETTINGS"][0];
    // VERSION occurs twice, under 0 and 9. Identifiers are told apart by number, so the names need
    // not be unique.
    const std::vector<std::string> names{"VERSION", "KEEPOUTERMICROJOINTS", "KEEPINNERMICROJOINTS", "FRAGMENTING",
                                         "MACHINEMICROJOINTS", "SHEETBENDUSERFACTOR", "TIMEPERFRAGMENTING",
                                         "HOLDERSDISTANCE", "HOLDERPEAKSDISTANCE", "VERSION", "MODE", "DISSECTION",
                                         "SIZEX", "SIZEY", "DISSECTINSIDE", "CONTOURDISTANCE"};
    // The flags are stored as int 1 and 0, since a program value is a string, an int or a double.
    const std::vector<Value> values{std::string("1.2"), 1, 0, 3, 1, 0.5, 1.25, 40.0, 12.5, std::string("2"),
                                    std::string("grid"), 1, 100.0, 200.0, 0, 3.5};
    ASSERT_EQ(t.identifiers.size(), 16u);
    for (std::uint32_t n = 0; n < 16; ++n) {
        // Index 0 is the string alternative of the value, which goes with type T; both number
        // types go with Z.
        const char type = values[n].index() == 0 ? 'T' : 'Z';
        EXPECT_EQ(t.identifiers.at(n), (Identifier{n, names[n], "", type})) << n;
        EXPECT_EQ(t.data[0].values.at(n), values[n]) << n;
    }
}

TEST(Program, CopiesAreDeep)
{
    program::Blocks blocks;
    blocks["PROGRAMM"] = {table({{10, "Program name", "", 'T'}, {20, "Program type", "", 'T'}},
                                {{{10, std::string("MAIN")}, {20, std::string("HP")}}})};
    // The text lies in a list inside an instruction inside a line, the deepest place where a copy
    // could still share data.
    blocks["PROGRAMM"][0].data[0].byteCode = {{{asl::Opcode::MSG, ByteCodeList{"start"}}}, {{asl::Opcode::M, 30}}};
    const Program original(blocks, true, nullptr, nullptr);

    Program copy = original;
    copy.setProgramName("OTHER");
    copy.setIdentifier("PROGRAMM", {30, "Comment", "", 'T'}, std::string("x"), 0);
    auto &code = copy.blocks["PROGRAMM"][0].data[0].byteCode;
    // Follows the same path in the copy: first line, first instruction, its list argument, first
    // entry. If the list were shared, the original's text would change too.
    std::get<std::string>(std::get<ByteCodeList>(code[0][0].second)[0]) = "changed";
    code.pop_back();

    // The blocks passed in serve as the reference. The original still equals them after a rename,
    // a new identifier, a changed text and a removed line in the copy.
    EXPECT_EQ(original.blocks, blocks);
    EXPECT_NE(copy.blocks, blocks);
}

TEST(Program, Dump)
{
    program::Blocks blocks;
    blocks["PROGRAMM"] = {table({{10, "Program name", "", 'T'}, {20, "Program type", "", 'T'},
                                 {30, "Comment", "", 'T'}, {40, "Program time", "min", 'Z'}},
                                {{{10, std::string("MAIN")}, {20, std::string("HP")}, {30, std::string()}, {40, 0}}})};
    blocks["PROGRAMM"][0].data[0].byteCode = {{{asl::Opcode::G, 4}, {asl::Opcode::F, 1.5}}};
    // Rows are numbered on through the tables of a block: the first table has 0 and 1, and the
    // empty row of the second is 2.
    blocks["A"] = {table({{1, "one", "", 'Z'}}, {{{1, 2.25}}, {{1, 1.0 / 3}}}), table({{1, "first", "", 'Z'}}, {{}})};
    // Each value is marked with its type, s, i or d. Doubles show six significant digits, so 1.0 /
    // 3 is 0.333333. The unit follows in brackets only when there is one, and the byte code part
    // appears only for a row that has code, with a space after each instruction.
    EXPECT_EQ(dumpProgram(Program(blocks, true, nullptr, nullptr)),
              "Name: A\n"
              "\tBlockDatum 0\n\t\t1 (one) --> d 2.25\n"
              "\tBlockDatum 1\n\t\t1 (one) --> d 0.333333\n"
              "\tBlockDatum 2\n"
              "Name: PROGRAMM\n"
              "\tBlockDatum 0\n"
              "\t\t10 (Program name) --> s \"MAIN\"\n"
              "\t\t20 (Program type) --> s \"HP\"\n"
              "\t\t30 (Comment) --> s \"\"\n"
              "\t\t40 (Program time) --> i 0 (min)\n"
              "\t\tByte code:\n"
              "\t\t\tOpcode::G(4) Opcode::F(1.5) \n");

    // The table declares no identifier 2. The dump needs the name for each value and throws
    // instead of leaving it out.
    blocks["A"][0].data[0].values[2] = 1;
    EXPECT_THROW((void)dumpProgram(Program(blocks, true, nullptr, nullptr)), std::out_of_range);
}

} // namespace

// The final program of a sheet: the PROGRAMM block with the called subprograms and the main
// program, its name as the job records it, and the NcProgramGuid scope.

#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace vncam::manufacturer::trumpf;
using asl::Opcode;
using program::BlockDatum;
using program::Value;

// A byte code line is a list of opcode and argument pairs; here it has one pair, with the
// subprogram's name as a string.
ByteCodeLine call(const std::string &name)
{
    return {{Opcode::SUBROUTINE, name}};
}

ByteCodeLine comment(const std::string &text)
{
    return {{Opcode::COMMENT, text}};
}

// The text of MSG sits inside a list, unlike that of COMMENT. Comparison looks at the type of the
// argument too, so a bare string would not equal what the builder makes.
ByteCodeLine message(const std::string &text)
{
    return {{Opcode::MSG, ByteCodeList{text}}};
}

// End of the main program, and the place before which the builder closes the GUID scope.
const ByteCodeLine m30{{Opcode::M, 30}};
// One line with two instructions, expected right after the end of the scope. F has to be the
// double 1.0, as an int 1 would compare unequal.
const ByteCodeLine wait{{Opcode::G, 4}, {Opcode::F, 1.0}};

// Describes a source job. With programm false there is no PROGRAMM block at all, and with no
// analytics rows there is no ANALYTICS_DATA block.
struct Job
{
    bool programm = false;
    std::vector<program::Values> analytics;
};

// Gives equal blocks for equal input, which lets build() call it a second time to check that the
// source was left alone.
program::Blocks jobBlocks(const Job &job)
{
    program::Blocks blocks;
    program::Table &plan = blocks["EINRICHTEPLAN_INFO"].emplace_back();
    plan.identifiers[60] = {60, "Programmnummer", "", 'T'};
    // The recorded program name. In a job without PROGRAMM it is the only record of it.
    plan.data.push_back({{{60, std::string("MAIN")}}, {}, {}});
    if (job.programm) {
        program::Table &programs = blocks["PROGRAMM"].emplace_back();
        // The values "kept?" and 5 are markers: programRows() demands an empty string and 0 in
        // their place, so a row copied over unchanged fails there.
        const auto row = [](const char *name, const char *type, std::string text, ProgramByteCode code) {
            return BlockDatum{{{10, std::string(name)}, {20, std::string(type)}, {30, std::string("kept?")}, {40, 5}},
                              std::move(text), std::move(code)};
        };
        // Only A has a text, which shows whether a row came from the job or from a supplied
        // subprogram. C is never called and must not appear in a result; "old main" must give way
        // to the new main program.
        programs.data = {row("A", "UP", "a text\n", {comment("a")}), row("B", "UP", "", {comment("b")}),
                         row("C", "UP", "", {comment("c")}), row("MAIN", "HP", "", {comment("old main")})};
    }
    if (!job.analytics.empty()) {
        program::Table &analytics = blocks["ANALYTICS_DATA"].emplace_back();
        for (const program::Values &values : job.analytics) {
            analytics.data.push_back({values, {}, {}});
        }
    }
    return blocks;
}

// Holds the streams' contents as strings, since the streams themselves end with build().
struct Built
{
    bool ok = false;
    std::shared_ptr<const Program> result;
    std::string warnings;
    std::string errors;
    std::string sourceWarnings;
};

Built build(const Job &job, const ProgramByteCode &main, std::vector<Subprogram> subprograms = {})
{
    std::ostringstream warnings, errors, sourceWarnings;
    ProgramBuilder builder;
    // The source writes to a stream of its own, which keeps warnings from lookups in the job apart
    // from those of the builder. Its metric flag is false so that the check below can see it
    // carried over.
    builder.source = std::make_shared<const Program>(jobBlocks(job), false, &sourceWarnings, &sourceWarnings);
    builder.mainByteCode = std::make_shared<ProgramByteCode>(main);
    builder.subprograms = std::move(subprograms);
    builder.warnings = &warnings;
    builder.errors = &errors;
    Built b;
    b.ok = builder.build();
    b.result = builder.result;
    b.warnings = warnings.str();
    b.errors = errors.str();
    b.sourceWarnings = sourceWarnings.str();
    // The source is shared and const: building works on other blocks and must leave these as they
    // were.
    EXPECT_EQ(builder.source->blocks, jobBlocks(job));
    // A failed build leaves the result null, so its fields are looked at only when there is one.
    if (b.result) {
        EXPECT_EQ(b.result->warnings, &warnings);
        EXPECT_EQ(b.result->errors, &errors);
        EXPECT_FALSE(b.result->metric);
    }
    return b;
}

// The rows of the result's PROGRAMM block as (name, type, text, byte code).
struct ProgramRow
{
    // The defaulted comparison lets whole lists of rows be compared, so a wrong order or an extra
    // row fails as well.
    std::string name;
    std::string type;
    std::string text;
    ProgramByteCode byteCode;
    friend bool operator==(const ProgramRow &, const ProgramRow &) = default;
};

std::vector<ProgramRow> programRows(const Program &program)
{
    const auto &tables = program.blockTables("PROGRAMM");
    // EXPECT, as the function returns a value; with no table at all, at(0) below throws and ends
    // the test.
    EXPECT_EQ(tables.size(), 1u);
    std::vector<ProgramRow> rows;
    for (const BlockDatum &row : tables.at(0).data) {
        // Exactly the columns 10, 20, 30 and 40, whatever the source row held.
        EXPECT_EQ(row.values.size(), 4u);
        EXPECT_EQ(row.values.at(30), Value(std::string()));
        EXPECT_EQ(row.values.at(40), Value(0));
        rows.push_back({std::get<std::string>(row.values.at(10)), std::get<std::string>(row.values.at(20)), row.text,
                        row.byteCode});
    }
    return rows;
}

TEST(ProgramBuilder, ProgrammBlock)
{
    struct Case
    {
        const char *what;
        Job job;
        ProgramByteCode main;
        std::vector<Subprogram> subprograms;
        std::vector<ProgramRow> rows;
        std::string warnings;
    };
    const ProgramByteCode plain{comment("cut"), m30};
    // B is called first and twice, yet the rows expected are A, B and then the main program: each
    // subprogram once, ordered by name and not by call.
    const ProgramByteCode calls{call("B"), call("A"), call("B"), m30};
    // Where a supplied list names B twice, the first one counts ("b2", not "later"). A supplied A
    // also drops the job's "a text\n". A call to an unknown Z stays in the main program in both
    // cases, but is warned about only when the job has a PROGRAMM block to look in.
    const std::vector<Case> cases{
        {"no calls", {}, plain, {}, {{"MAIN", "HP", "", plain}}, ""},
        {"calls B, A, B", {true, {}}, calls, {},
         {{"A", "UP", "a text\n", {comment("a")}}, {"B", "UP", "", {comment("b")}}, {"MAIN", "HP", "", calls}}, ""},
        {"a supplied subprogram wins", {true, {}}, calls, {{"A", {comment("supplied")}}},
         {{"A", "UP", "", {comment("supplied")}}, {"B", "UP", "", {comment("b")}}, {"MAIN", "HP", "", calls}}, ""},
        {"only supplied", {}, calls, {{"B", {comment("b2")}}, {"A", {comment("a2")}}, {"B", {comment("later")}}},
         {{"A", "UP", "", {comment("a2")}}, {"B", "UP", "", {comment("b2")}}, {"MAIN", "HP", "", calls}}, ""},
        {"missing from a job with PROGRAMM", {true, {}}, {call("Z"), call("A")}, {},
         {{"A", "UP", "a text\n", {comment("a")}}, {"MAIN", "HP", "", {call("Z"), call("A")}}},
         "Warning: could not find subprogram \"Z\"\n"},
        {"missing from a job without PROGRAMM", {}, {call("Z")}, {}, {{"MAIN", "HP", "", {call("Z")}}}, ""},
        {"an empty main program", {true, {}}, {}, {}, {{"MAIN", "HP", "", {}}}, ""},
    };
    for (const Case &c : cases) {
        const Built b = build(c.job, c.main, c.subprograms);
        // Fatal, because the lines below dereference the result.
        ASSERT_TRUE(b.ok) << c.what << b.errors;
        EXPECT_EQ(programRows(*b.result), c.rows) << c.what;
        EXPECT_EQ(b.warnings, c.warnings) << c.what;
        EXPECT_EQ(b.errors, "") << c.what;
        // Holds for every case, though the PROGRAMM table made in jobBlocks() declares no
        // identifiers: the builder supplies them itself.
        EXPECT_EQ(b.result->identifierAt("PROGRAMM", 0, 40), (program::Identifier{40, "Program time", "min", 'Z'}));
        EXPECT_EQ(b.result->recordedProgramName(), "MAIN") << c.what;
    }
}

TEST(ProgramBuilder, NcProgramGuidScope)
{
    const ByteCodeLine l1{{Opcode::L, 1}};
    const ByteCodeLine l3{{Opcode::L, 3}};
    // Row by row: #0 has the right name but no value 20, so it warns and is passed over; #1 has
    // another name; the name in #2 is a number; #3 gives G-1; #4 comes too late.
    const std::vector<program::Values> analytics{
        {{10, std::string("NcProgramGuid")}},
        {{10, std::string("Other")}, {20, std::string("x")}},
        {{10, 5}, {20, std::string("not a name")}},
        {{10, std::string("NcProgramGuid")}, {20, std::string("G-1")}},
        {{10, std::string("NcProgramGuid")}, {20, std::string("G-2")}},
    };
    const ByteCodeLine begin = message("scope begin NcProgramGuid: G-1");
    const ByteCodeLine end = message("scope end NcProgramGuid: G-1");

    Built b = build({false, analytics}, {l1, m30, l3});
    ASSERT_TRUE(b.ok);
    // The end message and the wait go directly before M30, not to the end of the code, so l3 stays
    // behind M30.
    EXPECT_EQ(programRows(*b.result).back().byteCode, (ProgramByteCode{begin, l1, end, wait, m30, l3}));
    // The row without a GUID is passed over after its warning.
    EXPECT_EQ(b.sourceWarnings,
              "Warning: program block ANALYTICS_DATA does not contain data for the identifier number 20 at entry #0.\n");

    b = build({false, analytics}, {l1, l3});
    // Without an M30 the scope closes after the last line.
    EXPECT_EQ(programRows(*b.result).back().byteCode, (ProgramByteCode{begin, l1, l3, end, wait}));

    // Neither another name nor an empty GUID opens a scope, and the main program stays as it was,
    // without a wait.
    for (const auto &noGuid : {std::vector<program::Values>{{{10, std::string("Other")}, {20, std::string("x")}}},
                               std::vector<program::Values>{{{10, std::string("NcProgramGuid")}, {20, std::string()}}}}) {
        b = build({false, noGuid}, {l1, m30});
        EXPECT_EQ(programRows(*b.result).back().byteCode, (ProgramByteCode{l1, m30}));
    }
}

TEST(ProgramBuilder, Failures)
{
    // No recorded program name: one error line, no result.
    std::ostringstream errors;
    ProgramBuilder builder;
    program::Blocks blocks = jobBlocks({true, {}});
    // The plan now says OTHER while the main row of PROGRAMM still says MAIN. Two records that
    // disagree give no name.
    blocks["EINRICHTEPLAN_INFO"][0].data[0].values[60] = std::string("OTHER");
    builder.source = std::make_shared<const Program>(std::move(blocks), true, nullptr, nullptr);
    builder.mainByteCode = std::make_shared<ProgramByteCode>(ProgramByteCode{call("A")});
    builder.errors = &errors;
    EXPECT_FALSE(builder.build());
    EXPECT_EQ(errors.str(), "Error: could not determine original program name.\n");
    EXPECT_EQ(builder.result, nullptr);

    builder.source = std::make_shared<const Program>(jobBlocks({}), true, nullptr, nullptr);
    // The argument of the call is a number where a name is needed. This comes out as an exception
    // and not as false with an error line.
    builder.mainByteCode = std::make_shared<ProgramByteCode>(ProgramByteCode{{{Opcode::SUBROUTINE, 1}}});
    EXPECT_THROW(builder.build(), std::bad_variant_access);

    program::Blocks unnamed = jobBlocks({true, {}});
    // Row 0 is A, while the call below is for B. A row without a name makes the build throw even
    // when it is not the one called.
    unnamed["PROGRAMM"][0].data[0].values.erase(10);
    builder.source = std::make_shared<const Program>(std::move(unnamed), true, nullptr, nullptr);
    builder.mainByteCode = std::make_shared<ProgramByteCode>(ProgramByteCode{call("B")});
    EXPECT_THROW(builder.build(), std::out_of_range);
    // The builder was used for three builds that failed, and none of them set a result.
    EXPECT_EQ(builder.result, nullptr);
}

} // namespace

// The NC text of byte code: line numbers, the rule of every opcode, argument and list
// forms, numbers, the refusal of words that cannot be written, and the writer around it.

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"
#include "manufacturer/trumpf/laser/nctext.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"
#include "vncam/manufacturer/trumpf/laser/programbuilder.hpp"

#include "vnstd/vnenum.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using asl::MovementValue;
using asl::Opcode;

// The outcome of one run of the grammar. After a refusal ok is false and text still holds what was
// written before the refused word, which the tests compare as well.
struct Generated
{
    bool ok = false;
    std::string text;
};

// Takes a new grammar and an empty string for each call, so no line number or text carries over
// between cases. The reuse of one grammar is tested apart, in LinesAndNumbers.
Generated generate(const ProgramByteCode &code)
{
    Generated g;
    NcTextGrammar grammar;
    g.ok = grammar.generate(code, g.text);
    return g;
}

// The text of one word alone on line N10.
std::string wordText(const ByteCodeWord &word)
{
    const Generated g = generate({{word}});
    const std::string head = "START_TEXT\r\nN10 ";
    const std::string tail = "\r\nSTOP_TEXT\r\n";
    // The size check must come before the substr below: the sizes are unsigned, so a text shorter
    // than head and tail would wrap to a huge length. The partial text is returned with the
    // failure so that the table can state where writing stopped.
    if (!g.ok || g.text.size() < head.size() + tail.size()) {
        return "failed: " + g.text;
    }
    // For "X12.5" the whole text has 34 characters; less 16 of head and 13 of tail, 5 are left.
    return g.text.substr(head.size(), g.text.size() - head.size() - tail.size());
}

// The cast lets a case give a type by number. In the cases 0 is the bare form, 1 is AC and 2 is
// IC, while 3 is refused.
MovementValue movement(double v, int type)
{
    return {v, static_cast<MovementValue::Type>(type)};
}

TEST(NcText, LinesAndNumbers)
{
    // Three lines, the middle one empty: it still takes a number, so the last line is N30 and not
    // N20.
    const Generated g = generate({{{Opcode::G, 1}, {Opcode::X, movement(10, 0)}, {Opcode::Y, movement(-2.25, 1)}},
                                  {},
                                  {{Opcode::M, 30}}});
    EXPECT_TRUE(g.ok);
    // A line without words is its number alone.
    EXPECT_EQ(g.text, "START_TEXT\r\nN10 G1 X10.0 Y=AC(-2.25)\r\nN20\r\nN30 M30\r\nSTOP_TEXT\r\n");
    NcTextGrammar grammar;
    std::string twice;
    // The second call appends to the same string, and its numbering starts again at N10. A grammar
    // that kept its count would write N20 here.
    EXPECT_TRUE(grammar.generate({{{Opcode::M, 30}}}, twice));
    EXPECT_TRUE(grammar.generate({{{Opcode::M, 30}}}, twice));
    EXPECT_EQ(twice, "START_TEXT\r\nN10 M30\r\nSTOP_TEXT\r\nSTART_TEXT\r\nN10 M30\r\nSTOP_TEXT\r\n");
    // A program without lines is refused, unlike a line without words.
    EXPECT_FALSE(generate({}).ok);
}

TEST(NcText, WordForms)
{
    // Doubles are rounded to three decimals but keep at least one, so 100.0 gives 100.0 and 0.0005
    // gives 0.001; negative zero loses its sign. Integers get no point. Strings in a list are
    // quoted for TC_LASER_ON or MSG, but bare for TC_LASERCORR_ON, SPLINEPATH, DEF and EQUATION.
    // TC_TOOL_LOAD with a single value or no list falls back to empty parentheses. STOPRE and
    // TRANS drop their value, yet STOPRE still refuses a movement of type 3.
    const std::vector<std::pair<ByteCodeWord, std::string>> cases{
        {{Opcode::X, movement(12.5, 0)}, "X12.5"},
        {{Opcode::X, movement(12.5, 1)}, "X=AC(12.5)"},
        {{Opcode::X, movement(12.5, 2)}, "X=IC(12.5)"},
        {{Opcode::X, 100.0}, "X100.0"},
        {{Opcode::F, 0.0005}, "F0.001"},
        {{Opcode::F, 1.2345}, "F1.234"},
        {{Opcode::F, -0.0006}, "F-0.001"},
        {{Opcode::F, -0.0}, "F0.0"},
        {{Opcode::G, -7}, "G-7"},
        {{Opcode::RPL, 90.0}, "RPL=90.0"},
        {{Opcode::CR, 2.5}, "CR=2.5"},
        {{Opcode::COMMENT, std::string("end")}, ";end"},
        {{Opcode::IF, std::string("R1==1")}, "IF R1==1"},
        {{Opcode::S0, 4000}, "S0=4000"},
        {{Opcode::S0, std::string("1")}, "S0=1"},
        {{Opcode::PUNCHROT, 90.0}, "C1=DC(90.0)"},
        {{Opcode::MSG, ByteCodeList{"Sheet 1"}}, "MSG(\"Sheet 1\")"},
        {{Opcode::MSG, ByteCodeList{}}, "MSG()"},
        {{Opcode::TC_LASER_ON, ByteCodeList{2, "A"}}, "TC_LASER_ON(2,\"A\")"},
        {{Opcode::TC_WAIT, ByteCodeList{1, 0.15}}, "TC_WAIT(1,0.15)"},
        {{Opcode::TC_LAS_FCT, ByteCodeList{1, 2.5, "x"}}, "TC_LAS_FCT(1,2.5,\"x\")"},
        {{Opcode::TC_LASERCORR_ON, ByteCodeList{"T_LEFT"}}, "TC_LASERCORR_ON(T_LEFT)"},
        {{Opcode::TC_LASERCORR_OFF, ByteCodeList{}}, "TC_LASERCORR_OFF()"},
        {{Opcode::SPLINEPATH, ByteCodeList{1, "a"}}, "SPLINEPATH(1,a)"},
        {{Opcode::DEF, ByteCodeList{"REAL", "A"}}, "DEF REAL A"},
        {{Opcode::EQUATION, ByteCodeList{"R1", 5}}, "R1=5"},
        {{Opcode::TC_TOOL_LOAD, ByteCodeList{"A", "B", 3}}, "TC_TOOL_LOAD(\"A\",\"B\",3)"},
        {{Opcode::TC_TOOL_LOAD, ByteCodeList{"A"}}, "TC_TOOL_LOAD()"},
        {{Opcode::TC_TOOL_LOAD, 5}, "TC_TOOL_LOAD()"},
        {{Opcode::SUBROUTINE, std::string("SUB1")}, "SUB1"},
        {{Opcode::STOPRE, 0}, "STOPRE"},
        {{Opcode::TRANS, movement(1, 2)}, "TRANS"},
        {{Opcode::TC_GAS_SUPPRESS_ON, 0}, "TC_GAS_SUPPRESS_ON"},
        // Words that cannot be written.
        {{Opcode::L, 1}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::TC_POS_ACCEL, ByteCodeList{1}}, "failed: START_TEXT\r\nN10 "},
        {{static_cast<Opcode>(124), 1}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::STOPRE, movement(1, 3)}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::X, movement(1, 3)}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::TC_LASERCORR_ON, movement(1, 0)}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::TC_LASERCORR_ON, ByteCodeList{}}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::DEF, ByteCodeList{}}, "failed: START_TEXT\r\nN10 "},
        {{Opcode::EQUATION, 5}, "failed: START_TEXT\r\nN10 "},
    };
    for (const auto &[word, text] : cases) {
        EXPECT_EQ(wordText(word), text) << word.first;
    }
    // An equation without values writes nothing; its blanks stay.
    EXPECT_EQ(generate({{{Opcode::G, 1}, {Opcode::EQUATION, ByteCodeList{}}, {Opcode::M, 3}}}).text,
              "START_TEXT\r\nN10 G1  M3\r\nSTOP_TEXT\r\n");
}

TEST(NcText, EveryOpcodeButElevenHasARule)
{
    // Collects the names without a rule in the order the enumeration gives them. The comparison
    // below is of whole vectors, so a new opcode without a rule, a rule added for a listed one, or
    // a changed order fails the test.
    std::vector<std::string_view> without;
    for (const auto name : vnenum::names<Opcode>()) {
        if (!NcTextGrammar::hasRule(vnenum::fromString<Opcode>(name))) {
            without.push_back(name);
        }
    }
    EXPECT_EQ(without, (std::vector<std::string_view>{"L", "R", "TC_LEAD_IN", "TC_BEND_ON", "TC_PART_UNLOAD",
                                                      "TC_PREPARE_PART_UNLOAD", "TC_PREPARE_SHEET_UNLOAD", "TC_TOOL_NO",
                                                      "TC_TOOL_TECH", "TC_POS_ACCEL", "TC_SOFTPUNCH_ON"}));
}

TEST(NcText, TheFirstWordThatCannotBeWrittenEndsTheText)
{
    // The refused L stands third on the second line. The words before it stay, without a trailing
    // blank, line end or STOP_TEXT, and the Y after it is not written.
    const Generated g = generate({{{Opcode::M, 3}}, {{Opcode::G, 1}, {Opcode::X, movement(10, 0)}, {Opcode::L, 1},
                                                      {Opcode::Y, movement(5, 0)}}});
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.text, "START_TEXT\r\nN10 M3\r\nN20 G1 X10.0");
}

// The program's rows through the LST writer: a technology name that would end a quoted
// value or add a machine line is refused before any NC text is written; a word without a
// rule fails the generation.
TEST(NcText, ThroughTheWriter)
{
    // Runs the whole path: actions to byte code, byte code into the one row of a PROGRAMM table,
    // and that program through the writer. The translation itself must succeed, so a failure seen
    // by the callers comes from the writer. The text and the errors are returned by value because
    // writer and stream end with the lambda.
    const auto written = [](std::vector<laser::Action> actions) {
        ActionTranslator translator;
        translator.actions = std::make_shared<const std::vector<laser::Action>>(std::move(actions));
        EXPECT_TRUE(translateLaserActions(translator));
        program::Table table;
        table.data.push_back({makeProgrammRowValues("MAIN", true), "", *translator.byteCode});
        program::Blocks blocks;
        blocks["PROGRAMM"].push_back(std::move(table));
        std::ostringstream errors;
        LstTextWriter writer{std::make_shared<const Program>(std::move(blocks), true, nullptr, nullptr), &errors,
                             true, nullptr};
        const bool ok = writer.writeNcText();
        return std::tuple{ok, *writer.text, errors.str()};
    };
    // The text up to and including the data row. A refused name leaves exactly this, so the check
    // comes before START_TEXT.
    const std::string head = "BD\r\nSET_METRIC\r\nC\r\nBEGIN_PROGRAMM\r\nC\r\nZA,MM,0\r\nC\r\nZA,DA,1\r\nDA,'MAIN','HP','',0\r\n";
    const std::string refused = "Error: text with a quote or a control character in block PROGRAMM.\n";
    // The quote would close the value early, the line feed would start a line of its own with M30,
    // and a lone carriage return is refused as well.
    for (const std::string name : {"ST\"1", "ST1\nN20 M30", "ST1\r"}) {
        const auto [ok, text, errors] = written({laser::action::LaserOn{1, name, 11, 300}});
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(text, head) << name;
        EXPECT_EQ(errors, refused) << name;
    }
    // A comment is written without quotes, so it is the line break that would end it and turn "b"
    // into a statement.
    const auto [commentOk, commentText, commentErrors] = written({laser::action::Comment{"a\nb"}});
    EXPECT_FALSE(commentOk);
    EXPECT_EQ(commentErrors, refused);

    // The built-in texts pass: the dimple comment's quotes are in a comment, not a list.
    const auto [dimpleOk, dimpleText, dimpleErrors] = written({laser::action::DimpleBegin{2.5, 0.1, 1}});
    EXPECT_TRUE(dimpleOk) << dimpleErrors;
    EXPECT_EQ(dimpleText, head + "START_TEXT\r\nN10 ;((SCP-ApproachDimple-START)-{\"Radius\":\"2.5\",\"Depth\":\"0.1\","
                                 "\"Transition\":\"1\"})\r\nSTOP_TEXT\r\nENDE_PROGRAMM\r\nED\r\n");

    // Verbatim words reach the byte code as they are, so the missing rule of TC_TOOL_NO shows only
    // while text is being written. That is why G1 is already out here, while the refusals above
    // stop at the data row.
    const auto [verbatimOk, verbatimText, verbatimErrors] =
        written({laser::action::Verbatim{{{Opcode::G, 1}, {Opcode::TC_TOOL_NO, 3}}}});
    EXPECT_FALSE(verbatimOk);
    EXPECT_EQ(verbatimErrors, "Error: cannot generate text code from byte code.\n");
    EXPECT_EQ(verbatimText, head + "START_TEXT\r\nN10 G1");
}

} // namespace

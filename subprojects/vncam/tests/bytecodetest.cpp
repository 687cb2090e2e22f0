// Byte code of NC programs: the opcode numbering, equality, the diagnostic text and the
// comparison within a tolerance.

#include "vncam/manufacturer/trumpf/laser/bytecode.hpp"

#include "vnstd/vnenum.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using asl::MovementValue;
using asl::Opcode;

// Pins down the observable behaviour of NC byte code values: opcode numbers and names, exact
// equality, printed text and comparison within a tolerance. The tests build words, lines and
// programs from braces and share two helpers, one making absolute movement values and one
// collecting printed output in a string. They keep no common state, so they can run in any order.
MovementValue absolute(double v)
{
    return {v, MovementValue::Type::absolute};
}

// Works for words, lines and whole programs through the overloads of printByteCode. Each call uses
// a fresh stream, so numbers come out with the default six significant digits.
template <typename T>
std::string printed(const T &value)
{
    std::ostringstream out;
    printByteCode(out, value);
    return out.str();
}

TEST(ByteCode, OpcodesKeepTheirNumbersAndNames)
{
    // The numbers are stored in byte code; a shifted enumerator would change every program.
    const std::vector<std::pair<int, std::string>> known{
        {0, "AROT"},         {3, "IF"},        {8, "F"},          {9, "G"},           {13, "M"},
        {14, "MSG"},         {27, "TC_LASER_ON"}, {45, "TRANS"},  {46, "X"},          {47, "Y"},
        {50, "SUBROUTINE"},  {55, "COMMENT"},  {95, "TC_LABEL"},  {118, "STOPRE"},    {119, "S0"},
        {120, "TC_LAS_FCT"}, {123, "TC_LASER_MACHINING_ON"},
    };
    // Streaming gives the name with the prefix "Opcode::", while fromString takes the bare name,
    // so both directions are checked for each pair.
    for (const auto &[value, name] : known) {
        std::ostringstream out;
        out << static_cast<Opcode>(value);
        EXPECT_EQ(out.str(), "Opcode::" + name) << value;
        EXPECT_EQ(vnenum::fromString<Opcode>(name), static_cast<Opcode>(value));
    }
    const auto names = vnenum::names<Opcode>();
    EXPECT_EQ(names.size(), 124u);
    // A set drops duplicates, so an equal size proves that no two opcodes share a name.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 124u);
    std::ostringstream outside;
    // One past the highest listed number, 123; a value without a name prints nothing.
    outside << static_cast<Opcode>(124);
    EXPECT_EQ(outside.str(), "");
}

TEST(ByteCode, LinesAreEqualWordByWordAndAlternativeByAlternative)
{
    // Equality looks at the alternative held before the value: the integer 30 and the double 30.0
    // differ.
    EXPECT_NE((ByteCodeLine{{Opcode::M, 30}}), (ByteCodeLine{{Opcode::M, 30.0}}));
    EXPECT_EQ((ByteCodeLine{{Opcode::G, 4}, {Opcode::F, 1.0}}), (ByteCodeLine{{Opcode::G, 4}, {Opcode::F, 1.0}}));
    EXPECT_NE((ByteCodeLine{{Opcode::G, 4}}), (ByteCodeLine{{Opcode::G, 4}, {Opcode::F, 1.0}}));
    // The third member of a movement value takes no part.
    MovementValue marked = absolute(2);
    marked.reserved = 7;
    EXPECT_EQ((ByteCodeLine{{Opcode::X, marked}}), (ByteCodeLine{{Opcode::X, absolute(2)}}));
    // Same number, but the second value keeps the default type, which is not absolute.
    EXPECT_NE((ByteCodeLine{{Opcode::X, absolute(2)}}), (ByteCodeLine{{Opcode::X, MovementValue{2}}}));

    ByteCodeArgument list = ByteCodeList{"a", "b", "c"};
    {
        // Changing an element of the copy must not reach the original, so lists may not share
        // their storage.
        ByteCodeArgument copy = list;
        std::get<std::string>(std::get<ByteCodeList>(copy)[0]) = "changed";
    }
    EXPECT_EQ(std::get<ByteCodeList>(list), (ByteCodeList{"a", "b", "c"}));
}

TEST(ByteCode, DiagnosticText)
{
    const ByteCodeLine line{{Opcode::G, 1}, {Opcode::X, absolute(10.5)}, {Opcode::F, 2000.0}};
    // Within a line a space follows each word, the last one included.
    EXPECT_EQ(printed(line), "Opcode::G(1) Opcode::X(AC(10.5)) Opcode::F(2000) ");
    // Each line gets three leading tabs and a newline, even when it has no words.
    EXPECT_EQ(printed(ProgramByteCode{line, {}}), "\t\t\tOpcode::G(1) Opcode::X(AC(10.5)) Opcode::F(2000) \n\t\t\t\n");
    EXPECT_EQ(printed(ProgramByteCode{}), "");

    // Strings are quoted inside a list but bare as a direct argument, and a movement type without
    // a known form leaves the parentheses empty.
    const std::vector<std::pair<ByteCodeWord, std::string>> words{
        {{Opcode::MSG, ByteCodeList{"abc", 2, 0.5}}, "Opcode::MSG(\"abc\",2,0.5)"},
        {{Opcode::MSG, ByteCodeList{"one"}}, "Opcode::MSG(\"one\")"},
        {{Opcode::SPLINEPATH, ByteCodeList{}}, "Opcode::SPLINEPATH()"},
        {{Opcode::X, MovementValue{-3.25}}, "Opcode::X(-3.25)"},
        {{Opcode::Y, MovementValue{1, MovementValue::Type::incremental}}, "Opcode::Y(IC(1))"},
        {{Opcode::X, MovementValue{1, static_cast<MovementValue::Type>(3)}}, "Opcode::X()"},
        {{Opcode::COMMENT, std::string("ENTRY_LASER:")}, "Opcode::COMMENT(ENTRY_LASER:)"},
        {{Opcode::RPL, 1234567.0}, "Opcode::RPL(1.23457e+06)"},
    };
    for (const auto &[word, text] : words) {
        EXPECT_EQ(printed(word), text);
    }
}

TEST(ByteCode, NearlyEqual)
{
    const ByteCodeArgument one = 1.0;
    const ByteCodeArgument oneAndHalf = 1.5;
    // Doubles: strictly below the tolerance; movement values: up to it inclusive.
    EXPECT_FALSE(nearlyEqual(one, oneAndHalf, 0.5));
    EXPECT_TRUE(nearlyEqual(one, ByteCodeArgument(1.4), 0.5));
    // Because the bound is strict, a zero tolerance rejects even identical doubles, whereas
    // identical movement values pass below.
    EXPECT_FALSE(nearlyEqual(one, one, 0.0));
    EXPECT_TRUE(nearlyEqual(absolute(1.0), absolute(1.5), 0.5));
    EXPECT_TRUE(nearlyEqual(absolute(1.0), absolute(1.0), 0.0));
    EXPECT_FALSE(nearlyEqual(absolute(1.0), MovementValue{1.0, MovementValue::Type::incremental}, 0.5));
    // The tolerance does not bridge alternatives: an integer 1 is not near a double 1.0.
    EXPECT_FALSE(nearlyEqual(ByteCodeArgument(1), one, 0.5));
    EXPECT_TRUE(nearlyEqual(ByteCodeArgument(std::string("a")), ByteCodeArgument(std::string("a")), 0.0));
    EXPECT_FALSE(nearlyEqual(ByteCodeArgument(std::string("a")), ByteCodeArgument(std::string("ab")), 1.0));

    // Lists are compared element by element; 2.0 and 2.1 differ by 0.1, below 0.2.
    EXPECT_TRUE(nearlyEqual(ByteCodeArgument(ByteCodeList{1, 2.0, "x"}), ByteCodeArgument(ByteCodeList{1, 2.1, "x"}), 0.2));
    EXPECT_FALSE(nearlyEqual(ByteCodeList{1, 2.0}, ByteCodeList{1, 2.0, "x"}, 1.0));
    EXPECT_FALSE(nearlyEqual(ByteCodeList{1}, ByteCodeList{1.0}, 1.0));

    const ProgramByteCode a{{{Opcode::G, 1}, {Opcode::X, MovementValue{10.0}}}};
    const ProgramByteCode b{{{Opcode::G, 1}, {Opcode::X, MovementValue{10.0005}}}};
    // The X values differ by 0.0005, which is within 0.001 but not within 0.0001.
    EXPECT_TRUE(nearlyEqual(a, b, 1e-3));
    EXPECT_FALSE(nearlyEqual(a, b, 1e-4));
    EXPECT_FALSE(nearlyEqual(ProgramByteCode{{{Opcode::G, 1}, {Opcode::Y, MovementValue{10.0}}}}, a, 1.0));
    // One line against two: the number of lines must match whatever the tolerance.
    EXPECT_FALSE(nearlyEqual(a, ProgramByteCode{a[0], a[0]}, 1.0));
}

} // namespace

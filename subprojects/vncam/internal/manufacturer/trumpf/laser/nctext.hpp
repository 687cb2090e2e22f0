#pragma once

// The NC text of a program's byte code: "START_TEXT", one numbered line per byte-code line
// (N10, N20, ...; the words separated by one blank), "STOP_TEXT". Each opcode has its rule:
// a keyword alone, a keyword and its argument ("X10.5", "RPL=90.0", ";text"), a keyword
// with the argument in parentheses ("TC_LASER_ON(1,\"ST1\",11,300)"), or the argument
// alone; eleven opcodes have none. Numbers follow doublePolicy.

#include "vncam/manufacturer/trumpf/laser/bytecode.hpp"

#include <string>

namespace vncam::manufacturer::trumpf {

class NcTextGrammar
{
public:
    // Appends the text of the byte code. False for a program without lines and at the
    // first word that cannot be written (an opcode without a rule, or an argument its rule
    // does not take): the text is then cut in front of that word. A line without words is
    // its number alone.
    bool generate(const ProgramByteCode &byteCode, std::string &text);

    // Whether the opcode has a rule.
    [[nodiscard]] static bool hasRule(asl::Opcode opcode);

    // The number of the last line written.
    int blockNumber = 0;
};

} // namespace vncam::manufacturer::trumpf

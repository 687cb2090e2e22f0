#pragma once

// The LST text of a job: "BD", "SET_METRIC" or "SET_INCH", every block in block order
// (each table a section from "BEGIN_" to "ENDE_" with its "MM" column lines and "DA" data
// lines, and the NC program of a row between "START_TEXT" and "STOP_TEXT"), then "ED".
// Every line ends with CR LF. Nothing here parses LST text.

#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <memory>
#include <string>

namespace vncam::manufacturer::trumpf {

// The fixed number form of LST and NC text: at most three decimals, rounded half up on
// the magnitude, trailing zeros dropped but one decimal kept, never an exponent ("nan"
// and "inf" with the sign bit's '-'); a value that rounds to zero has no sign.
// 50 → 50.0, 2.05 → 2.05, 3.14159 → 3.142, 0.9996 → 1.0, -0.0004 → 0.0.
struct DoublePolicy
{
    void operator()(std::string &out, double value) const;
};
inline constexpr DoublePolicy doublePolicy{};

// The number that doublePolicy's text of the value stands for: the value rounded to three
// decimals, half up on the magnitude.
[[nodiscard]] double writtenValue(double value);

// Decimal, with '-' for negative values.
void appendInteger(std::string &out, long long value);

// Appends the NC text of one program's byte code to `text`, framed by "START_TEXT" and
// "STOP_TEXT" lines; false when a word cannot be written (whatever was appended stays).
using NcTextGenerator = bool (*)(const ProgramByteCode &byteCode, std::string &text);

// The program's own NC text generator.
[[nodiscard]] bool appendNcText(const ProgramByteCode &byteCode, std::string &text);

struct LstTextWriter
{
    std::shared_ptr<const Program> program;
    // Not owned; may be null. Receives the reason of a failed write.
    std::ostream *errors = nullptr;
    // True: a row with byte code gets NC text generated from it (its stored text is not
    // written); false: the stored text is written.
    bool generateNcText = true;
    // The text of the last writeNcText; a fresh string per call.
    std::shared_ptr<std::string> text;
    // Where the NC text of byte code comes from.
    NcTextGenerator ncTextGenerator = appendNcText;

    // Writes the whole text of `program` into a fresh `text`; false, with the text cut at
    // the failure and no "ED", when a row has no values (silently), when NC text cannot be
    // generated ("Error: cannot generate text code from byte code.\n"), or when a text
    // would break the file's lines or quotes: a control character in any text (a line feed
    // in a program's text excepted), an apostrophe in a text value, column name or unit,
    // a double quote in a text of a byte-code argument list ("Error: text with a quote or
    // a control character in block NAME.\n").
    bool writeNcText();
};

} // namespace vncam::manufacturer::trumpf

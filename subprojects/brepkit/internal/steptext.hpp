#pragma once

// A look at STEP text before the translator reads it: what the translator's parser and
// geometry cannot take is refused here, with the line where it stands.
//
// - Text that is not an exchange structure (ISO 10303-21): sections of records, entity
//   instances "#n = record;" or "#n = (record …);", parameters that are values, typed
//   values or lists. The translator's parser goes on after a syntax error and can then
//   hand a null entity to its own model.
// - Parentheses nested deeper than maxStepNesting: the translator's parser recurses once
//   per level and runs out of stack long before it runs out of text.
// - Numbers that are not written as the standard's grammar allows (an integer is
//   [sign] digit {digit}, a real [sign] digit {digit} "." {digit} ["E" [sign] digit
//   {digit}]): the translator's parser reads "1..2" or "1.E+" as some other value.
// - Real numbers that are not finite (1.E999) or whose size reaches the kit's infinity
//   (kitInfinity): the geometry treats such values as unbounded, trims curves at them
//   without end or builds solids of a wrong size from them.
// - A string that is not closed before the end of the text.
// - An empty text.
//
// Comments are passed over.

#include <optional>
#include <string>
#include <string_view>

namespace brepkit::Internal {

// Real files nest lists a few levels deep (a grid of control points inside a complex
// entity is five); far more is damage or an attack on the parser.
inline constexpr int maxStepNesting = 64;
// Open CASCADE's Precision::Infinite().
inline constexpr double kitInfinity = 2e100;

struct StepTextFault
{
    enum class Kind { notStep, syntax, nesting, number, string };
    Kind kind;
    std::string message;
};

// How the bytes above 0x7F that stand in the file's strings are read. The standard writes
// such characters as escapes (\X\, \X2\, \X4\, \S\), yet many writers put the bytes of
// their code page into the strings as they are (Windows-1251 text of Cyrillic
// installations, say). One reading holds for every string of a file: UTF-8 when each
// string that holds such bytes is valid UTF-8, else every byte as the ISO 8859-1
// character of its number, so that no name shows a character its bytes do not hold.
enum class RawStringBytes { utf8, latin1 };

struct StepTextCheck
{
    std::optional<StepTextFault> fault;
    RawStringBytes rawStringBytes = RawStringBytes::utf8;
};

[[nodiscard]] StepTextCheck checkStepText(std::string_view text);

} // namespace brepkit::Internal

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
// - Real numbers other than 0 whose size lies below the smallest normal double
//   (kitSmallest), subnormal (4.9E-324) or read as 0 (1.E-400): no writer means such a
//   value, and the geometry takes it for 0, a point moved to where its curves do not pass.
// - A string that is not closed before the end of the text.
// - An empty text.
//
// Comments are passed over.
//
// The look also finds the names that the file leaves unset ($) where the translator's
// readers take nothing but a string (see UnsetName), so that they can be given as empty
// strings before the translator reads the text.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brepkit::Internal {

// Real files nest lists a few levels deep (a grid of control points inside a complex
// entity is five); far more is damage or an attack on the parser.
inline constexpr int maxStepNesting = 64;
// Open CASCADE's Precision::Infinite().
inline constexpr double kitInfinity = 2e100;
// The smallest normal double: below it a number keeps fewer digits than the kit computes
// with.
inline constexpr double kitSmallest = std::numeric_limits<double>::min();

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

// A name left unset ($) in an entity of the product structure whose name the
// translator's reader takes only as a string: the first parameter (the name) of
// ITEM_DEFINED_TRANSFORMATION, REPRESENTATION_RELATIONSHIP (alone or in a complex
// instance), SHAPE_REPRESENTATION_RELATIONSHIP and PRODUCT_DEFINITION_SHAPE. Some
// translators write them so; the reader would refuse the entity as damaged, and with it
// the file, although these names carry nothing of the shape or the part names. Their
// descriptions may be unset by the schema and are read so.
struct UnsetName
{
    // Of the '$' in the text, and of the token after it (the ',' or ')' that ends the
    // parameter).
    std::size_t offset;
    std::size_t next;
    // The record's keyword, one of the list above (static storage).
    std::string_view kind;
};

struct StepTextCheck
{
    std::optional<StepTextFault> fault;
    RawStringBytes rawStringBytes = RawStringBytes::utf8;
    // In the order of the text.
    std::vector<UnsetName> unsetNames;
};

[[nodiscard]] StepTextCheck checkStepText(std::string_view text);

// The text with every unset name of the list written as an empty string: '' in place of
// the "$" and of the white space and comments up to the next token, of which only the line
// breaks stay, so that every line keeps its number. The translator's reader ends a string
// only at a quote that white space or line breaks alone separate from the next ',' or ')'.
[[nodiscard]] std::string withEmptyNames(std::string_view text, const std::vector<UnsetName> &unsetNames);

// The import's warning about the names: their count and kinds, in the order in which the
// kinds first appear. Empty for no names.
[[nodiscard]] std::string unsetNamesWarning(const std::vector<UnsetName> &unsetNames);

} // namespace brepkit::Internal

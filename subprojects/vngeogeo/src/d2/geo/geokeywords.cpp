/*
 * Holds the fixed texts of the GEO format that the reader compares its input with, and the words
 * that go into its error messages. Lines compared whole, such as "#~1" or "#~END", carry their
 * prefix here, while section codes read after the prefix, such as "31", "331" or "KONT_END", stand
 * without it. List loops stop at the first character of an end mark, so that character matters as
 * much as the rest.
 */
#include "d2/geo/geokeywords.hpp"

namespace TnGeo::keyword {

const std::string sectionPrefix = "#~";
const std::string headerStart = "#~1";
const std::string headerInfoStart = "#~11";
const std::string partEnd = "END";
const std::string part = "3";
const std::string keyValues = "30";
const std::string keyValuesEnd = "#~TTINFO_END";
const std::string points = "31";
const std::string pointStart = "P";
const std::string pointEnd = "|~";
// The leading '#' ends the loop over the points. Other blocks close with the same text, but each
// has its own name.
const std::string pointsEnd = "##~~";
const std::string elements = "32";
const std::string pointElement = "PKT";
const std::string lineElement = "LIN";
const std::string circleElement = "CIR";
const std::string arcElement = "ARC";
const std::string constructionLineElement = "CLIN";
const std::string constructionCircleElement = "CCIR";
const std::string chamferElement = "CHA";
const std::string filletElement = "FIL";
const std::string arrowElement = "LED";
const std::string quadElement = "QUAD";
const std::string textElement = "TXT";
const std::string elementEnd = "|~";
const std::string elementsEnd = "##~~";
const std::string contour = "33";
const std::string contourElements = "331";
const std::string contourAdditionalElements = "332";
const std::string contourBlockEnd = "##~~";
const std::string contourEnd = "KONT_END";
const std::string partCopies = "34";
const std::string copyTextInfoStart = "#~TEXTINFO";
const std::string copyTextInfoEnd = "###~TEXTINFO";
const std::string partCopiesEnd = "##~~";
const std::string subpart = "35";
const std::string subpartBlockEnd = "##~~";
const std::string subpartEnd = "SUB_END";
const std::string attributes = "36";
const std::string attributeStart = "ATT";
const std::string attributeEnd = "|~";
const std::string attributesEnd = "#~ATTRIBUTE_END";
const std::string bending = "37";
const std::string bendingElements = "371";
const std::string bendingBlockEnd = "##~~";
const std::string bendingEnd = "BIEG_END";
const std::string bendAttributes = "38";
const std::string bendAttributeStart = "BATT";
const std::string bendAttributesEnd = "#~BEND_ATTRIBUTE_END";
const std::string blockEnd = "##~~";
const std::string headerEnd = "#~END";
const std::string fileEnd = "#~EOF";
const std::string unexpectedEnd = "Unexpected end of file.";
const std::string multipleHeaders = "Found multiple header sections. Only one is allowed.";
// These words fill the first gap of messages such as "Expected section end 'END', but found '99'."
const std::string whatSectionStart = "section start";
const std::string whatSectionEnd = "section end";
const std::string whatSection = "section";
const std::string whatPoint = "point";
const std::string whatAttribute = "attribute";
const std::string whatElementEnd = "element end";

} // namespace TnGeo::keyword

#pragma once

// The vocabulary of GEO text: every structure word (section names, block and record ends,
// element words, end markers) and the pieces of the reader's messages, one constant per
// role in the order of the format. Reader and writer take every word from here. A section
// start line is sectionPrefix followed by a section name; the other words that begin
// with '#' stand as whole lines.

#include <string>

namespace TnGeo::keyword {

extern const std::string sectionPrefix;   // "#~"
extern const std::string headerStart;     // "#~1"
extern const std::string headerInfoStart; // "#~11"
extern const std::string partEnd;         // "END"
extern const std::string part;            // "3"
extern const std::string keyValues;       // "30"
extern const std::string keyValuesEnd;    // "#~TTINFO_END"
extern const std::string points;          // "31"
extern const std::string pointStart;      // "P"
extern const std::string pointEnd;        // "|~"
extern const std::string pointsEnd;       // "##~~"
extern const std::string elements;        // "32"
extern const std::string pointElement;    // "PKT"
extern const std::string lineElement;     // "LIN"
extern const std::string circleElement;   // "CIR"
extern const std::string arcElement;      // "ARC"
extern const std::string constructionLineElement;   // "CLIN"
extern const std::string constructionCircleElement; // "CCIR"
extern const std::string chamferElement;  // "CHA"
extern const std::string filletElement;   // "FIL"
extern const std::string arrowElement;    // "LED"
extern const std::string quadElement;     // "QUAD"
extern const std::string textElement;     // "TXT"
extern const std::string elementEnd;      // "|~"
extern const std::string elementsEnd;     // "##~~"
extern const std::string contour;         // "33"
extern const std::string contourElements; // "331"
extern const std::string contourAdditionalElements; // "332"
extern const std::string contourBlockEnd; // "##~~"
extern const std::string contourEnd;      // "KONT_END"
extern const std::string partCopies;      // "34"
extern const std::string copyTextInfoStart; // "#~TEXTINFO"
extern const std::string copyTextInfoEnd; // "###~TEXTINFO"
extern const std::string partCopiesEnd;   // "##~~"
extern const std::string subpart;         // "35"
extern const std::string subpartBlockEnd; // "##~~"
extern const std::string subpartEnd;      // "SUB_END"
extern const std::string attributes;      // "36"
extern const std::string attributeStart;  // "ATT"
extern const std::string attributeEnd;    // "|~"
extern const std::string attributesEnd;   // "#~ATTRIBUTE_END"
extern const std::string bending;         // "37" (in a subpart: its second element list)
extern const std::string bendingElements; // "371"
extern const std::string bendingBlockEnd; // "##~~"
extern const std::string bendingEnd;      // "BIEG_END"
extern const std::string bendAttributes;  // "38"
extern const std::string bendAttributeStart; // "BATT"
extern const std::string bendAttributesEnd;  // "#~BEND_ATTRIBUTE_END"
extern const std::string blockEnd;        // "##~~"
extern const std::string headerEnd;       // "#~END"
extern const std::string fileEnd;         // "#~EOF"

// Message texts: the end of input, and the things named in "Expected ..." messages.
extern const std::string unexpectedEnd;      // "Unexpected end of file."
// Kept with the set; a second header section replaces the first instead of failing.
extern const std::string multipleHeaders;    // "Found multiple header sections. Only one is allowed."
extern const std::string whatSectionStart;   // "section start"
extern const std::string whatSectionEnd;     // "section end"
extern const std::string whatSection;        // "section"
extern const std::string whatPoint;          // "point"
extern const std::string whatAttribute;      // "attribute"
extern const std::string whatElementEnd;     // "element end"

} // namespace TnGeo::keyword

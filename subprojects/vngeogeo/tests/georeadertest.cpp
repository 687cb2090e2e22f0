// The GEO reader: what it takes from a text, and the exact message and line of every
// refusal.

#include "geosupport.hpp"

#include "d2/geo/geofile.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <locale>
#include <sstream>

using namespace geotest;

namespace {

// The header with one line replaced (line numbers from 1).
std::string headerWith(int line, const std::string &text)
{
    std::string h = header();
    std::size_t at = 0;
    for (int i = 1; i < line; ++i) {
        at = h.find('\n', at) + 1;
    }
    return h.replace(at, h.find('\n', at) - at, text);
}

// Builds the whole message as readError returns it, prefix included, so that the checks can
// compare for equality and a changed word or line number fails them.
std::string at(std::uint64_t line, const std::string &message)
{
    return "ERROR in line " + std::to_string(line) + ": " + message;
}

// A line element from point 1 to point 2 with no attribute count. It is one bare record: the
// section keyword before it and the ##~~ after it must come from the caller.
std::string lin()
{
    return lines({"LIN", "0 0", "1 2", "|~"});
}

// A whole section 31 that defines the points 1 and 2 which lin() names.
std::string twoPoints()
{
    return points({{1, 0, 0}, {2, 10, 0}});
}

// Ends of lines mixed: CR LF, CR and LF in turn.
std::string mixedLineEnds(const std::string &text)
{
    // A CR is never followed by a lone LF, which would join two line ends into one.
    static const char *const ends[] = {"\r\n", "\n", "\r"};
    std::string out;
    int k = 0;
    for (const char c : text) {
        if (c == '\n') {
            out += ends[k++ % 3];
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// One row of the table below. The name labels a failed check, the text goes to the reader, and
// expected is the full message with its line.
struct Refusal
{
    const char *name;
    std::string text;
    std::string expected;
};

} // namespace

// The reader stops at the first fault, so what follows it in a text has no say in the message.
// Lines are plain numbers where the fault lies in the header or right behind it, and come from
// lineOf where it lies deeper in a part.
TEST(GeoReader, RefusesWithTheMessageAndLineOfTheFirstFault)
{
    const std::string eofLine = lines({"#~EOF"});
    const std::string attributeCount = [] {
        std::string numbers;
        for (int i = 1; i <= 20000; ++i) {
            numbers += std::to_string(i) + "\n";
        }
        return file(part(twoPoints() + lines({"#~32", "LIN", "0 0", "1 2", "20000"}) + numbers + lines({"|~", "##~~"})));
    }();
    // The needle includes the 1 behind the count, since 20000 is also the last number of the list.
    // Number k lies k lines below the count line, so 16385 lies at that line + 1 + 16384.
    const auto attributeLine = lineOf(attributeCount, "20000\n1\n") + 1 + 16384;
    // Both records carry the number 1. The coordinate 7.25 occurs in the second one alone and lets
    // lineOf find it; the refusal is reported on the line after the coordinates.
    const std::string duplicate = file(part(points({{1, 0, 0}, {1, 7.25, 3}})));
    // A section number the part does not know ends its loop over sections, and END is wanted then.
    // The line of #~39 is used up by that time, so the message names the line below it.
    const std::string sectionLoop = file(part(lines({"#~39", "#~END"})));
    // Behind ###~TEXTINFO the section has to close, so COPY-2 is refused on its own line. Two
    // copies need two sections 34, as the repeated sections in PartSections have them.
    const std::string copies = file(part(lines({"#~34", "COPY-1", "1", "1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1",
                                                "#~TEXTINFO", "###~TEXTINFO", "COPY-2"})));
    // A key/value line is used up before the missing separator is reported, hence the line after
    // NOSEP. For the empty line below, that is two lines after #~30.
    const std::string separator = file(part(lines({"#~30", "A@1", "NOSEP", "#~TTINFO_END"})));
    const std::string emptyKeyValue = file(part(lines({"#~30", "", "#~TTINFO_END"})));
    const std::string unknownKind = file(part(twoPoints() + lines({"#~32", "XYZ", "0 0"})));
    const std::string elementEnd = file(part(twoPoints() + lines({"#~32", "LIN", "0 0", "1 2", "|x"})));
    const std::string attributeWord = file(part(lines({"#~36", "ATX", "1", "18", "|~", "#~ATTRIBUTE_END"})));
    const std::string blankSection = file(part(" #~31\n"));
    // A second ##~~ right behind the one that closes the part block. The needle in the table spans
    // both, so lineOf gives the first and + 1 the second.
    const std::string blockEnd = file(part("##~~\n"));
    // Section 32 is known to a part but not to a contour: it ends the contour's loop over
    // sections, and KONT_END is wanted in its place.
    const std::string contourLoop = file(part(lines({"#~33", "", "1 24 0", "0", "0 0 1", "0 0 0", "1 1 0", "0 0 0", "1",
                                                     "0", "##~~", "#~32"})));
    // The record claims 2147483647 text lines and brings one. The reader goes on taking lines as
    // text, #~END and #~EOF among them, until the input ends, so the line reported is the one
    // after #~EOF.
    const std::string manyTextLines = file(part(twoPoints() + lines({"#~32", "TXT", "0 0", "1", "1 0 0", "0 0",
                                                                    "0 0 2147483647", "ONE"})));

    const Refusal cases[] = {
        {"empty input", "", at(1, "Unexpected end of file.")},
        {"no end marker", header(), at(36, "Unexpected end of file.")},
        {"end marker with more behind it on its line", "#~EOFX", at(1, "Unexpected end of file.")},
        {"cut inside a number", header().substr(0, header().find("5000") + 2), at(7, "Unexpected end of file.")},
        {"LF CR is two line ends", "#~1\n\r1.03\n", at(2, "Expected double, but found ''.")},
        {"mixed line ends count alike", mixedLineEnds(header()) + "bad \n", at(36, "Expected new line, but found ' '.")},
        {"blank-led line at top level", " #~1\n", at(1, "Expected new line, but found ' #~1'.")},
        {"blank-led double", headerWith(2, " 1.03") + eofLine, at(2, "Expected double, but found ''.")},
        {"blank-led int", headerWith(3, " 0") + eofLine, at(3, "Expected int, but found ''.")},
        {"blank-led keyword line", headerWith(12, " ##~~") + eofLine, at(12, "Expected section end '##~~', but found ''.")},
        {"blank-led section start", blankSection, at(lineOf(blankSection, " #~31"),
                                                     "Expected section start '#~', but found ' '.")},
        {"blank after the last value", headerWith(2, "1.03 ") + eofLine, at(2, "Expected new line, but found ' '.")},
        {"object id after a keyword", "#~1          0p1847634539696\n",
         at(1, "Expected new line, but found '          0p1847634539696'.")},
        {"blank in the date", headerWith(4, "01.02. 2026") + eofLine, at(4, "Expected new line, but found ' 2026'.")},
        {"version 1.02 with the seven later fields", headerWith(2, "1.02") + eofLine,
         at(27, "Expected section end '##~~', but found '0'.")},
        {"version 1.03 without the seven later fields",
         header().substr(0, header().find("0\n0\n0\n0\n0\n0\n\n##~~")) + lines({"##~~", "#~END", "#~EOF"}),
         at(28, "Expected int, but found '#~END'.")},
        {"strict int among the later fields", headerWith(28, "abc") + eofLine, at(28, "Expected int, but found 'abc'.")},
        {"header closed by another word", headerWith(35, "#~ENDE") + eofLine,
         at(36, "Expected section end '#~END', but found '#~ENDE'.")},
        {"comma as decimal point", headerWith(7, "1,5") + eofLine, at(7, "Expected double, but found '1,5'.")},
        {"double beyond its range", headerWith(7, "1e400") + eofLine, at(7, "Expected double, but found '1e400'.")},
        {"infinity", headerWith(7, "inf") + eofLine, at(7, "Expected double, but found 'inf'.")},
        {"hexadecimal double", headerWith(7, "0x1p3") + eofLine, at(7, "Expected double, but found '0x1p3'.")},
        {"lone point", headerWith(7, ".") + eofLine, at(7, "Expected double, but found '.'.")},
        {"2147483648 as a strict int", headerWith(3, "2147483648") + eofLine,
         at(3, "Expected int, but found '2147483648'.")},
        {"decimal point in an int", headerWith(3, "1.0") + eofLine, at(3, "Expected int, but found '1.0'.")},
        {"hexadecimal int", headerWith(3, "0x10") + eofLine, at(3, "Expected int, but found '0x10'.")},
        {"plus and minus", headerWith(3, "+-1") + eofLine, at(3, "Expected int, but found '+-1'.")},
        {"duplicate point number", duplicate, at(lineOf(duplicate, "7.25") + 1, "Duplicate point number 1.")},
        {"attribute count 20000", attributeCount, at(attributeLine, "Expected element end '|~', but found '16385'.")},
        {"unknown section 39 in a part", sectionLoop, at(lineOf(sectionLoop, "#~39") + 1,
                                                         "Expected section end 'END', but found '39'.")},
        {"block end where a section starts", blockEnd, at(lineOf(blockEnd, "##~~\n##~~") + 1,
                                                          "Expected section start '#~', but found '##'.")},
        {"section 32 in a contour", contourLoop, at(lineOf(contourLoop, "#~32") + 1,
                                                    "Expected section end 'KONT_END', but found '32'.")},
        {"two copies in one 34 section", copies, at(lineOf(copies, "COPY-2"),
                                                    "Expected section end '##~~', but found 'COPY-2'.")},
        {"key/value line without separator", separator, at(lineOf(separator, "NOSEP") + 1,
                                                           "Missing separator in attribute line 'NOSEP'.")},
        {"empty key/value line", emptyKeyValue, at(lineOf(emptyKeyValue, "#~30") + 2,
                                                   "Missing separator in attribute line ''.")},
        {"unknown element word", unknownKind, at(lineOf(unknownKind, "XYZ") + 1, "Unknown element type XYZ.")},
        {"element not closed", elementEnd, at(lineOf(elementEnd, "|x"), "Expected element end '|~', but found '|x'.")},
        {"other attribute word", attributeWord, at(lineOf(attributeWord, "ATX"),
                                                   "Expected attribute 'ATT', but found 'ATX'.")},
        {"text line count 2147483647", manyTextLines, at(lineOf(manyTextLines, "#~EOF") + 1, "Unexpected end of file.")},
    };
    for (const Refusal &c : cases) {
        // An accepted text gives an empty string, so a refusal that fails to come is caught here
        // too. EXPECT lets the remaining cases run after a failure.
        EXPECT_EQ(readError(c.text), c.expected) << c.name;
    }
}

// A line end, a blank or nothing at all may follow the marker, and what comes after the blank is
// ignored. With a letter directly behind it, as in #~EOFX above, it does not count as the marker.
TEST(GeoReader, EndMarkerWithOrWithoutLineEnd)
{
    for (const std::string &text : {std::string("#~EOF\r\n"), std::string("#~EOF"), std::string("#~EOF rest is never read"),
                                    header() + "#~EOF"}) {
        const auto model = read(text);
        EXPECT_TRUE(model->parts().empty()) << text;
    }
    // No header section is required: the model then has a default header with version 0.0.
    EXPECT_EQ(read("#~EOF")->header().version(), 0.0);
    EXPECT_EQ(read(header() + "#~EOF")->header().name(), "NAME");
}

// The figures belong to a half disc of radius 50 around point 2: the area is pi * 50 * 50 / 2 =
// 3926.990816987, and the centroid lies 4 * 50 / (3 * pi) = 21.220659079 above the straight edge.
TEST(GeoReader, TheExampleDrawing)
{
    const auto model = read(exampleDrawing());
    const TnGeo::TiHeader &h = model->header();
    EXPECT_EQ(h.version(), 1.03);
    EXPECT_EQ(h.date(), "16.12.2026");
    EXPECT_EQ(h.boxMax(), (TnGeo::Point3{100, 50, 0}));
    EXPECT_EQ(h.name(), "PLATE-7");
    EXPECT_EQ(h.material(), "STEEL-30");
    EXPECT_EQ(h.thickness(), 3.0);
    EXPECT_EQ(h.intValue4(), 1);
    // ASSERT where the next lines index a list or follow a pointer, so a failure ends the test
    // before they run; EXPECT for plain values.
    ASSERT_EQ(model->parts().size(), 1u);
    const TnGeo::TiPart &p = *model->parts()[0];
    EXPECT_EQ(p.technology(), "LASER");
    EXPECT_EQ(p.transformation()[0], 1.0);
    EXPECT_EQ(p.transformation()[1], 0.0);
    EXPECT_EQ(p.transformation()[15], 1.0);
    // Exact equality holds only if the reader yields the double nearest to the decimal text, as
    // the compiler does for this literal.
    EXPECT_EQ(p.centroid().y, 21.220659079);
    EXPECT_EQ(p.textInfo(), (TnGeo::TextInfo{{"MATERIAL", "STEEL"}}));
    EXPECT_EQ(p.points().size(), 3u);
    EXPECT_EQ(p.points().at(2), (TnGeo::Point3{50, 0, 0}));
    ASSERT_EQ(p.attributes().size(), 1u);
    EXPECT_EQ(p.attributes().at(1)->type(), 18);
    EXPECT_EQ(p.attributes().at(1)->values(), (TnGeo::TextLines{"MARK"}));
    ASSERT_EQ(p.elements().size(), 2u);
    const auto *line = dynamic_cast<const TnGeo::TiLineSegment *>(p.elements()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->startPoint(), 1);
    EXPECT_EQ(line->endPoint(), 3);
    EXPECT_TRUE(line->attributes().empty());
    const auto *arc = dynamic_cast<const TnGeo::TiArcSegment *>(p.elements()[1].get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->color(), 3);
    EXPECT_EQ(arc->centerPoint(), 2);
    EXPECT_EQ(arc->startPoint(), 3);
    EXPECT_EQ(arc->endPoint(), 1);
    EXPECT_EQ(arc->direction(), 1);
    EXPECT_FALSE(arc->isFillet());
    // The last three values of the ARC record are all 1: the direction, the count of attributes
    // and the one attribute number, which is the key of the MARK attribute.
    EXPECT_EQ(arc->attributes(), (TnGeo::IntList{1}));
}

TEST(GeoReader, HeaderVariants)
{
    // Version 1.02 ends its info block after the sixth integer.
    const std::string v102 =
        headerWith(2, "1.02").substr(0, header().find("0\n0\n0\n0\n0\n0\n\n##~~")) + lines({"##~~", "#~END", "#~EOF"});
    EXPECT_EQ(read(v102)->header().thickness(), 2.0);
    // Loose integers of the info block: a word is 0, a number beyond 32 bits is clamped.
    EXPECT_EQ(read(headerWith(24, "abc") + "#~EOF\n")->header().intValue4(), 0);
    EXPECT_EQ(read(headerWith(25, "2147483648") + "#~EOF\n")->header().intValue5(), INT_MAX);
    EXPECT_EQ(read(headerWith(26, "-2147483649") + "#~EOF\n")->header().intValue6(), INT_MIN);
    // Leading digits count and the rest of the word is dropped, so this gives 12 and not 0.
    EXPECT_EQ(read(headerWith(27, "12abc") + "#~EOF\n")->header().intValue7(), 12);
    // Forms of numbers that are taken.
    for (const auto &[token, value] : std::initializer_list<std::pair<const char *, double>>{
             {".5", 0.5}, {"5.", 5}, {"1E3", 1000}, {"+2.5e-1", 0.25}, {"-0", 0}, {"1e-400", 0}}) {
        // The range is handled differently at its two ends: 1e-400 is too small and becomes 0,
        // while 1e400 is refused. The result for -0 passes with either sign, since -0.0 equals
        // 0.0.
        EXPECT_EQ(read(headerWith(7, token) + "#~EOF\n")->header().area(), value) << token;
    }
    EXPECT_EQ(read(headerWith(3, "+7") + "#~EOF\n")->header().intValue1(), 7);
    // Without info block; a second header replaces the first wholesale, after the parts too.
    const std::string bare = lines({"#~1", "1.03", "0", "date", "0 0 0", "0 0 0", "0", "0", "0", "0", "0", "##~~", "#~END"});
    EXPECT_EQ(read(bare + "#~EOF\n")->header().date(), "date");
    const auto twice = read(header() + part("") + bare + "#~EOF\n");
    // The second header has no info block, so name and thickness return to their defaults instead
    // of keeping NAME and 2. The part read between the two headers stays.
    EXPECT_EQ(twice->header().name(), "");
    EXPECT_EQ(twice->header().thickness(), 0.0);
    EXPECT_EQ(twice->parts().size(), 1u);
}

// A stream takes the global locale when it is constructed, so the locale has to be swapped before
// read() makes its stream. A reader that followed it could take 1,5 as a number.
TEST(GeoReader, NumbersIgnoreTheProcessLocale)
{
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };
    // The locale owns the facet made with new and deletes it after its last use. global() returns
    // the locale it replaces, which is needed to put it back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // Both results are fetched under the comma locale and checked after the old one is back, so
    // neither the checks nor later tests run under it.
    const std::string area = readError(headerWith(7, "1,5") + "#~EOF\n");
    const double thickness = read(header() + "#~EOF\n")->header().thickness();
    std::locale::global(previous);
    EXPECT_EQ(area, at(7, "Expected double, but found '1,5'."));
    EXPECT_EQ(thickness, 2.0);
}

TEST(GeoReader, PartSections)
{
    // The optional pair of the part block.
    const std::string withPair = file(part(""));
    std::string withoutPair = withPair;
    // Five times "0" and a line feed make ten characters: the contour count, two integers and the
    // optional pair. Three lines remain. The pattern cannot match in the header, where an empty
    // line separates the row of zeros from ##~~.
    withoutPair.replace(withoutPair.find("0\n0\n0\n0\n0\n##~~"), 10, "0\n0\n0\n");
    const auto pair = read(withPair)->parts()[0];
    const auto noPair = read(withoutPair)->parts()[0];
    EXPECT_EQ(noPair->intValue4(), 0);
    // The same ten characters become 3, 0, 0, 4, 5, so that the last value of the pair can be told
    // from a default.
    EXPECT_EQ(read(file(part("")).replace(file(part("")).find("0\n0\n0\n0\n0\n##~~"), 10, "3\n0\n0\n4\n5\n"))
                  ->parts()[0]
                  ->intValue5(),
              5);
    EXPECT_EQ(pair->contourCount(), 0);

    // Key/value texts: the first '@' separates, '@' may lead, the first of equal keys wins.
    const auto texts = read(file(part(lines({"#~30", "A@b@c", "@empty", "K@1", "K@2", "V@", "#~TTINFO_END"}))))
                           ->parts()[0]
                           ->textInfo();
    // An empty key and an empty value are both allowed; only a line with no '@' at all is refused.
    EXPECT_EQ(texts, (TnGeo::TextInfo{{"", "empty"}, {"A", "b@c"}, {"K", "1"}, {"V", ""}}));

    // Attribute blocks: the first record of a number wins; values up to the "|~" line.
    const auto attributes = read(file(part(lines({"#~36", "ATT", "4", "18", "first", "| ~", "|~", "ATT", "4", "2",
                                                  "second", "|~", "#~ATTRIBUTE_END", "#~38", "BATT", "1", "2", "|~",
                                                  "#~BEND_ATTRIBUTE_END"}))))
                                ->parts()[0];
    // The second record with number 4 is read up to its end and dropped. "| ~" with a blank inside
    // is not the end mark and stays a value.
    EXPECT_EQ(attributes->attributes().at(4)->values(), (TnGeo::TextLines{"first", "| ~"}));
    EXPECT_TRUE(attributes->bendAttributes().at(1)->values().empty());

    // Repeated sections: a later point table replaces, contours and copies add up.
    const std::string contour = lines({"#~33", "C", "1 25 0", "0", "0 0 1", "0 0 0", "1 1 0", "0 0 0", "1", "0", "##~~",
                                       "#~331"}) +
                                lin() + lines({"##~~", "#~KONT_END"});
    const std::string copy = lines({"#~34", "COPY", "1", "1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1", "#~TEXTINFO",
                                    "ORDER@17", "###~TEXTINFO", "##~~"});
    // Two points, not three, show that the table with point 5 is gone. The contour and the copy
    // are each written twice with equal content, and neither replaces the other.
    const auto repeated = read(file(part(points({{5, 1, 1}}) + twoPoints() + contour + contour + copy + copy)))->parts()[0];
    EXPECT_EQ(repeated->points().size(), 2u);
    EXPECT_EQ(repeated->contours().size(), 2u);
    EXPECT_EQ(repeated->contours()[1]->type(), 25);
    ASSERT_EQ(repeated->partCopies().size(), 2u);
    EXPECT_EQ(repeated->partCopies()[1]->textInfo().at("ORDER"), "17");

    // Section 37 is a bending in a part and the second element list in a subpart.
    const std::string subpart = lines({"#~35", "SUB", "", "", "0 0 0", "0 0 0", "0 0 0", "0", "0", "##~~"}) + twoPoints() +
                                "#~37\n" + lin() + lines({"##~~", "#~SUB_END"});
    const std::string bending = lines({"#~37", "1 2 3", "90 0", "2 0", "4.5", "UP", "LOW", "2", "7", "8", "##~~",
                                       "#~371"}) +
                                lin() + lines({"##~~", "#~BIEG_END"});
    // Both meanings of 37 occur in one part, the subpart's first. The block being read decides,
    // and after SUB_END the number has to mean a bending again.
    const auto mixed = read(file(part(twoPoints() + subpart + bending)))->parts()[0];
    ASSERT_EQ(mixed->subparts().size(), 1u);
    EXPECT_EQ(mixed->subparts()[0]->additionalElements().size(), 1u);
    EXPECT_EQ(mixed->subparts()[0]->points().size(), 2u);
    ASSERT_EQ(mixed->bendings().size(), 1u);
    // The 2 in front of 7 and 8 is their count and not an attribute itself.
    EXPECT_EQ(mixed->bendings()[0]->attributes(), (TnGeo::IntList{7, 8}));
    EXPECT_EQ(mixed->bendings()[0]->lowerDieGroup(), "LOW");
    EXPECT_EQ(mixed->bendings()[0]->elements().size(), 1u);

    // An empty line at top level opens a part: the lines after it are its block.
    EXPECT_EQ(read(header() + part("").replace(0, 3, "") + "#~EOF\n")->parts().size(), 1u);
}

TEST(GeoReader, ElementRecords)
{
    // Plain auto copies the list while the temporary model still exists; a reference into that
    // model could be left dangling.
    const auto elements =
        read(file(part(twoPoints() +
                       lines({"#~32", "LIN", "0 0", "1 2", "0", "|~", "LIN", "0 0", "1 2", "-3", "|~", "TXT", "1 0", "1",
                              "1 0 0", "0 0", "0 0 0", "|~", "TXT", "1 0", "1", "1 0 0", "0 0", "0 0 2", "  A  B ", "",
                              "|~", "ARC", "1\t2", "1  2\t 1", "-1", "|~", "##~~"}))))
            ->parts()[0]
            ->elements();
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_TRUE(elements[0]->attributes().empty());
    // A count of -3 is taken like 0: no attribute numbers follow, and |~ comes next.
    EXPECT_TRUE(elements[1]->attributes().empty());
    EXPECT_TRUE(dynamic_cast<const TnGeo::TiTextElement &>(*elements[2]).lines().empty());
    // The third number of "0 0 2" is the line count. It makes the empty line part of the text, and
    // blanks at either end are kept.
    EXPECT_EQ(dynamic_cast<const TnGeo::TiTextElement &>(*elements[3]).lines(), (TnGeo::TextLines{"  A  B ", ""}));
    // Values on a line are parted by any blanks other than line ends.
    const auto &arc = dynamic_cast<const TnGeo::TiArcSegment &>(*elements[4]);
    // "1", a tab and "2" are the colour and this line type. The record has no attribute count
    // after its direction, which is allowed as for LIN.
    EXPECT_EQ(arc.lineType(), 2);
    EXPECT_EQ(arc.endPoint(), 1);
    EXPECT_EQ(arc.direction(), -1);
}

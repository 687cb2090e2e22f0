// Reading DXF text: the group grammar, the group getters and the cutting into sections.

#include "dxfsupport.hpp"

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfreader.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vngeo::d2::dxf;
using dxftest::groups;
using dxftest::lines;
using dxftest::integer;
using dxftest::real;
using dxftest::section;
using dxftest::text;

// One row of the grammar table. A row for damaged input expects the groups read before the damage,
// so a reader that stops early is a normal outcome here and not an error.
struct GrammarCase
{
    // Becomes the last part of the test's name through the generator at the end of the
    // instantiation, so it must be unique in the table and may hold no blanks or punctuation.
    const char *name;
    std::string input;
    // Order and kind both count: integer(70, 1) and real(70, 1.0) would be different records.
    GroupList expected;
};

// googletest finds this function by argument-dependent lookup, so it must stay in the namespace of
// GrammarCase. It makes a failing row show its name instead of a dump of the struct.
void PrintTo(const GrammarCase &c, std::ostream *out)
{
    *out << c.name;
}

class GroupGrammar : public testing::TestWithParam<GrammarCase>
{
};

TEST_P(GroupGrammar, ReadsTheRecords)
{
    // Compares with ==, under which a NaN differs from itself. Rows with infinities can pass, a
    // row that expects a NaN could not; sameGroups serves for those.
    EXPECT_EQ(readGroups(GetParam().input), GetParam().expected);
}

// Shared by the three rows that differ in their line ends only, which states that LF, CR LF and a
// lone CR give the same records.
const GroupList sectionHeader{text(0, "SECTION"), text(2, "HEADER")};

// The group code chooses the kind of the value, and a bad value has two outcomes. A value that
// does not begin as a number, or an integer too large, falls back to text: code 90 with
// 4294967296, which is 2^32, stays a string. A number followed by junk ends the reading: 70 with
// 12abc gives no group, and the groups after it are lost too. Fractions under an integer code are
// cut toward zero, so 1.9 gives 1 and -1.5 gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupGrammar,
    testing::Values(
        GrammarCase{"LineFeeds", "0\nSECTION\n2\nHEADER\n", sectionHeader},
        GrammarCase{"CarriageReturnLineFeeds", "0\r\nSECTION\r\n2\r\nHEADER\r\n", sectionHeader},
        GrammarCase{"CarriageReturns", "0\rSECTION\r2\rHEADER\r", sectionHeader},
        GrammarCase{"BlanksAroundNumbers", " 70 \n  1\n", {integer(70, 1)}},
        GrammarCase{"IntegerFractionDropped", "70\n1.9\n70\n-3\n70\n-1.5\n",
                    {integer(70, 1), integer(70, -3), integer(70, -1)}},
        GrammarCase{"RealForms", "10\n1e3\n40\n.5\n40\n5.\n", {real(10, 1000.0), real(40, 0.5), real(40, 5.0)}},
        // The real parser reads the words too; the interpretation refuses what they give.
        GrammarCase{"RealWords", "40\nINF\n41\n-Infinity\n",
                    {real(40, std::numeric_limits<double>::infinity()),
                     real(41, -std::numeric_limits<double>::infinity())}},
        GrammarCase{"NumberRangesFallBackToText", "62\nBYLAYER\n10\nabc\n90\n4294967296\n",
                    {text(62, "BYLAYER"), text(10, "abc"), text(90, "4294967296")}},
        GrammarCase{"KindByCode", "5\n12\n160\n7\n1071\n3\n1072\n3\n-5\nx\n",
                    {text(5, "12"), integer(160, 7), integer(1071, 3), text(1072, "3"), text(-5, "x")}},
        GrammarCase{"IntegerWithTrailingJunkStopsReading", "70\n12abc\n0\nEOF\n", {}},
        GrammarCase{"RealWithTrailingJunkStopsReading", "0\nLINE\n10\n1.5abc\n0\nEOF\n", {text(0, "LINE")}},
        GrammarCase{"IntegerWithExponentStopsReading", "70\n1.5e3\n", {}},
        GrammarCase{"TextKeepsBlanks", "1\n  Hello  \n1\n\n", {text(1, "  Hello  "), text(1, "")}},
        GrammarCase{"CommentIsText", "999\ncomment\n", {text(999, "comment")}},
        GrammarCase{"EmptyLineEndsReading", "0\nLINE\n\n8\n0\n", {text(0, "LINE")}},
        GrammarCase{"LastRecordWithoutLineEndIsNotRead", "0\nLINE\n0\nEOF", {text(0, "LINE")}},
        GrammarCase{"DoubleCarriageReturnEndsReading", "1\nabc\r\r\n0\nEOF\n", {text(1, "abc")}},
        GrammarCase{"HighBytesKept", "8\n\xC4\xFF\x80\n", {text(8, "\xC4\xFF\x80")}},
        GrammarCase{"CodeTooLargeIsNoRecord", "99999999999\nx\n", {}},
        GrammarCase{"ByteOrderMarkIsNoDxf", "\xEF\xBB\xBF" "0\nSECTION\n", {}},
        GrammarCase{"EmptyText", "", {}}),
    [](const testing::TestParamInfo<GrammarCase> &info) { return std::string(info.param.name); });

// The records of a value line after each kind of code, read group by group by the grammar
// and by readGroups, which reads the plain forms itself: both must agree to the bit
// (a double compares equal to its own value only; -0 and 0 differ in their sign bit).
bool sameGroups(const GroupList &a, const GroupList &b)
{
    // The form of std::equal with four iterators also compares the lengths. With three, a shorter
    // second list would be read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const GroupRecord &x, const GroupRecord &y) {
        // The kinds must be known to be equal before the next step, since std::get<double> throws
        // when the second record holds another alternative.
        if (x.first != y.first || x.second.index() != y.second.index()) {
            return false;
        }
        // The bytes are compared because == is wrong here in both directions: it takes 0 and -0
        // for equal, and it takes two equal NaN values, which the word nan produces, for
        // different.
        if (const double *u = std::get_if<double>(&x.second)) {
            const double v = std::get<double>(y.second);
            return std::memcmp(u, &v, sizeof v) == 0;
        }
        // Integers and texts have no such special values, so plain equality is exact for them.
        return x.second == y.second;
    });
}

// Runs the full product of codes, values and line ends through both readers. No expected values
// are written down: the grammar is the reference, and a new limit in the quick reader is covered
// by adding a string to one of the lists.
TEST(GroupScanner, ReadsEveryValueLineAsTheGrammar)
{
    // Around every limit of the plain forms: digit counts, signs, dots, exponents, words,
    // blanks and line ends.
    const std::vector<std::string> values{
        "0", "-0", "+0", "-0.0", "7", "-7", "+7", "007", "123456789", "-123456789", "1234567890", "2147483647",
        "2147483648", "-2147483648", "99999999999", "1.5", "-1.5", "+1.5", ".5", "-.5", "5.", "-5.", ".", "-", "+",
        "1.", "0.1", "0.30000000000000004", "1234.567890", "-1234.567890", "12345678901234567", "123456789012345678",
        "1234567890123456789", "12345678901234567890", "1.234567890123456789", "1.2345678901234567890",
        "12345678901234567.1", "1234567890123456.12", "00000000000000000001", "9007199254740993",
        "9007199254740993.0", "0.000000000000000000001", "1e3", "1E-3", "1.5e", "1.5e+", "2.5e308", "1e400", "nan",
        "-inf", "INF", "Infinity", "1.5abc", "12abc", "1.9", "-1.5", "1.5e3", "1 . 5", "5 .3", " 42 ", "\t3.25\v",
        "", " ", "abc", "BYLAYER", "\xC4\xFF", "1,5", "0x10", "--1", "+-1", "1..5", "1.2.3"};
    // Includes codes that are written unusually but may still be numbers (blanks around, a leading
    // zero, a plus sign) and lines that are no code at all, such as 10x and the empty line.
    const std::vector<std::string> codes{"0", "8", "10", "40", "62", "70", "90", "1071", "1072", "-5", " 10 ", "010",
                                         "+10", "1234567890", "10x", ""};
    const std::vector<std::string> ends{"\n", "\r\n", "\r", "\r\r\n", ""};
    for (const std::string &code : codes) {
        for (const std::string &value : values) {
            for (const std::string &end : ends) {
                // The record 0/EOF behind the value shows where each reader went on. A reader that
                // took one byte too many or too few for the line end would lose or change this
                // record, even if the value itself came out right.
                const std::string input = code + "\n" + value + end + "0\nEOF\n";
                // PrintToString escapes the control bytes, without which a failure over CR or LF
                // would be unreadable. EXPECT lets the loops go on, so one run shows each
                // combination that differs.
                EXPECT_TRUE(sameGroups(readGroups(input), Internal::grammarGroups(input))) << testing::PrintToString(input);
            }
        }
    }
}

// Complements the product above, which tests one value line at a time: here an odd line early in
// the text shifts the roles of code and value for what follows.
TEST(GroupScanner, ReadsRandomTextsAsTheGrammar)
{
    // Lines drawn from pieces that the two readers must tell apart, in random order.
    const std::vector<std::string> pieces{"0", "10", "70", "1", "999", "-1.25", "3.5e2", "1.", "abc", " 5 ", "",
                                          "12345678901234567890", "-0", "1.5x", ".25", "\t", "7.0"};
    const std::vector<std::string> ends{"\n", "\r\n", "\r"};
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 random(20261228);
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        // Gives 2 to 31 lines. An odd number leaves a last code without its value line.
        const int lineCount = 2 + static_cast<int>(random() % 30);
        for (int i = 0; i < lineCount; ++i) {
            input += pieces[random() % pieces.size()] + ends[random() % ends.size()];
        }
        // Stops at the first text that differs, unlike the test above, because further random
        // texts would mostly repeat the same finding.
        ASSERT_TRUE(sameGroups(readGroups(input), Internal::grammarGroups(input))) << testing::PrintToString(input);
    }
}

TEST(GroupScanner, ReadsAViewOfBytesOnlyUpToItsEnd)
{
    // Every cut of a text whose groups take both readers (the scanner's plain forms, an
    // exponent and a word after a number for the grammar): the bytes after the cut, still
    // in memory, must never lengthen a code, a number or a text.
    const std::string text = "  0\r\nLINE\r\n 10\r\n12.5\r\n 20\r\n3.5e2\r\n 70\r\n-17\r\n 40\r\n1.5x\r\n"
                             "  8\r\nLAYER12\r\n1071\r\n123456789\r\n  0\r\nEOF\r\n";
    // Runs from the empty text up to and including the whole one, so each position is tested as an
    // end: between CR and LF, inside a number and between a code and its value.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // The copy holds nothing of the text after the cut, while the view still has the rest of
        // it directly behind its end. With a cut after the 12 of 12.5, a reader that runs on would
        // see 12.5 in the view and 12 in the copy.
        const std::string prefix = text.substr(0, cut);
        EXPECT_TRUE(sameGroups(readGroups(std::string_view(text).substr(0, cut)), readGroups(prefix)))
            << testing::PrintToString(prefix);
        // The grammar needs the same check of its own. If both readers overran alike, comparing
        // them with each other would not show it.
        EXPECT_TRUE(sameGroups(Internal::grammarGroups(std::string_view(text).substr(0, cut)),
                               Internal::grammarGroups(prefix)))
            << testing::PrintToString(prefix);
    }
}

TEST(GroupAccess, TheFirstGroupOfTheCodeDecides)
{
    // Code 10 occurs twice, first as text and then as a real, so a getter that searched on for a
    // fitting type would return 2.0 and be noticed.
    const GroupList g{text(10, "x"), real(10, 2.0), integer(62, 3)};
    EXPECT_THROW((void)getDouble(10, g.begin(), g.end()), WrongTypeException);
    // An integer is not widened to a double: the getter demands the stored kind, even where a
    // conversion would lose nothing.
    EXPECT_THROW((void)getDouble(62, g.begin(), g.end()), WrongTypeException);
    EXPECT_EQ(getInt(62, g.begin(), g.end()), 3);
    // A missing code and a wrong kind are told apart by the type of the exception.
    EXPECT_THROW((void)getInt(70, g.begin(), g.end()), IdNotFoundException);
    // The form with a fallback does not throw for a wrong kind. It returns the fallback, 7.5, and
    // not the 2.0 of the later group.
    EXPECT_EQ(getDouble(10, g, 7.5), 7.5);
    EXPECT_EQ(getString(10, g, std::string("f")), "x");

    // With begin equal to end the getters must report a missing code without looking at an
    // element.
    const GroupList empty;
    EXPECT_THROW((void)getString(1, empty.begin(), empty.end()), IdNotFoundException);
    EXPECT_EQ(getString(1, empty, std::string("fallback")), "fallback");
}

// Two readings of one text: the same file, bit for bit.
void expectSameFile(const std::optional<ParsedDxf> &streamed, const std::optional<ParsedDxf> &cut)
{
    // Rejection is a result too, so both readings must agree on it. The ASSERT leaves this helper
    // before the dereferences below; the calling test goes on.
    ASSERT_EQ(streamed.has_value(), cut.has_value());
    if (!streamed) {
        return;
    }
    // Compares lists of groups in order and in number. It goes through sameGroups because the ==
    // of the lists would reject equal NaN values and let -0 pass for 0.
    auto sameLists = [](const vnstd::vector<GroupList> &a, const vnstd::vector<GroupList> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameGroups);
    };
    // Names and groups are compared in the order of the text, so variables that have changed
    // places count as a difference.
    EXPECT_TRUE(std::equal(streamed->header.begin(), streamed->header.end(), cut->header.begin(), cut->header.end(),
                           [](const HeaderVariable &a, const HeaderVariable &b) {
                               return a.first == b.first && sameGroups(a.second, b.second);
                           }));
    // An entry for a table must exist on both sides even if its list is empty; a missing table and
    // an empty one are different results.
    EXPECT_TRUE(std::equal(streamed->tables.begin(), streamed->tables.end(), cut->tables.begin(), cut->tables.end(),
                           [&](const auto &a, const auto &b) { return a.first == b.first && sameLists(a.second, b.second); }));
    EXPECT_TRUE(sameLists(streamed->entities, cut->entities));
    EXPECT_TRUE(std::equal(streamed->blocks.begin(), streamed->blocks.end(), cut->blocks.begin(), cut->blocks.end(),
                           [&](const auto &a, const auto &b) {
                               return a.first == b.first && a.second.basePoint == b.second.basePoint
                                   && sameLists(a.second.entities, b.second.entities);
                           }));
    EXPECT_TRUE(sameLists(streamed->objects, cut->objects));
}

// parse reads section by section without the whole group list; it must give what cutting
// the whole list gives, bit for bit, also for damaged and truncated texts.
void expectSameParse(const std::string &text)
{
    // The right side is the plain reference: first the whole list of groups, then the cutting. The
    // left side must come to the same end without that list, including whether it rejects the
    // file.
    expectSameFile(parse(text), parseSections(readGroups(text)));
}

// Copies of a text with lines dropped, repeated or replaced by markers, and cut short.
std::vector<std::string> damagedCopies(const std::string &text, std::mt19937 &random, int count)
{
    // Mostly words that mean something to the section reader. Put in a random place they open or
    // close sections, blocks and polylines at the wrong point, which plain noise would hardly ever
    // do.
    const std::vector<std::string> markers{"SECTION", "ENDSEC", "ENTITIES", "BLOCKS", "0", "2", "BLOCK", "ENDBLK",
                                           "VERTEX", "SEQEND", "TABLE", "ENDTAB", "abc"};
    std::vector<std::string> textLines;
    // Splits at LF only, so the CR of a CR LF pair stays at the end of its line. For a last line
    // without LF, find gives npos, min turns this into the size of the text, and the next start
    // lies beyond it and ends the loop.
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
        next = std::min(text.find('\n', at), text.size());
        textLines.push_back(text.substr(at, next - at));
    }
    std::vector<std::string> copies;
    for (int round = 0; round < count; ++round) {
        std::vector<std::string> damaged = textLines;
        for (int edit = 0; edit < 8; ++edit) {
            // The modulo needs a list that is not empty. Eight edits can erase eight lines, so the
            // text passed in must have at least that many.
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0: damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at)); break;
            // The inserted value is a reference into the same vector, which std::vector permits
            // for this overload. Doubling or dropping a line swaps codes and values from there on.
            case 1: damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), damaged[at]); break;
            default: damaged[at] = markers[random() % markers.size()];
            }
        }
        // Cuts off up to a quarter of the lines: from 100 lines, 0 to 25 go. The + 1 lets the
        // quarter itself occur and keeps the modulo above zero for short lists.
        damaged.resize(damaged.size() - random() % (damaged.size() / 4 + 1));
        std::string joined;
        // Each line gets its LF back, so a copy ends with a complete line even where the text did
        // not.
        for (const std::string &l : damaged) {
            joined += l + "\n";
        }
        copies.push_back(std::move(joined));
    }
    return copies;
}

std::vector<std::filesystem::path> sampleDrawings()
{
    std::vector<std::filesystem::path> paths;
    // Looks at the folder itself and not into subfolders.
    for (const auto &entry : std::filesystem::directory_iterator(zorvtest::samplePath("dxf"))) {
        // The comparison is exact for the two spellings, so a file ending in .Dxf would be passed
        // over.
        const std::string ext = entry.path().extension().string();
        if (ext == ".dxf" || ext == ".DXF") {
            paths.push_back(entry.path());
        }
    }
    // The iterator gives the files in no fixed order. The tests draw the damage for all files from
    // one engine, so without sorting the same seed would damage the files differently from one
    // machine to the next.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(Sections, ReadSectionBySectionAsTheWholeListIsCut)
{
    const std::string line = dxftest::line(0, 0, 1, 0);
    const std::string entities = section("ENTITIES", line);
    // Each text bends one rule of the framing: no section at all, a section that ends the text at
    // once, a name that is missing or replaced by another marker, a section without ENDSEC, groups
    // in front of the first entity. What the result should be is not written here; the two ways of
    // reading must agree on it.
    const std::vector<std::pair<const char *, std::string>> texts{
        {"NoSection", line},
        {"SectionLast", groups({{0, "SECTION"}})},
        {"NoName", groups({{0, "SECTION"}, {0, "ENDSEC"}}) + entities},
        {"SectionAsName", groups({{0, "SECTION"}, {0, "SECTION"}, {2, "ENTITIES"}}) + line + groups({{0, "ENDSEC"}})},
        {"NoEnd", section("HEADER", groups({{9, "$INSUNITS"}, {70, "4"}})) + entities
                      + groups({{0, "SECTION"}, {2, "ENTITIES"}}) + line},
        {"GroupsBeforeTheFirstEntity",
         section("ENTITIES", groups({{8, "x"}, {0, "VERTEX"}, {10, "1"}}) + line + groups({{0, "SEQEND"}}))},
        {"TwoEntitySections", entities + section("ENTITIES", dxftest::line(1, 1, 2, 2))},
        {"NamelessBlock", section("BLOCKS", groups({{0, "BLOCK"}, {10, "0"}, {0, "ENDBLK"}})) + entities},
        {"NamelessBlockWithoutEnd", entities + groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {10, "0"}})},
        {"EveryKind", section("HEADER", groups({{9, "$ACADVER"}, {1, "AC1009"}}))
                          + section("TABLES", dxftest::layerTable({{"A", 1}, {"\xC4", 2}}))
                          + section("BLOCKS", dxftest::block("\xD6", 1, 2, line)) + section("THUMBNAIL", line)
                          + section("ENTITIES", dxftest::line(0, 0, 1, 0, "\xC4"))
                          + section("OBJECTS", groups({{0, "LAYOUT"}, {5, "1"}}))},
    };
    // The trace puts the name of the text into the message of a failure, which otherwise would
    // only point into the shared helper.
    for (const auto &[name, text] : texts) {
        SCOPED_TRACE(name);
        expectSameParse(text);
    }
    // The samples whole, and cut and damaged at random.
    std::mt19937 random(20261228);
    for (const auto &path : sampleDrawings()) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = dxftest::readFile(path.string());
        // The undamaged sample comes first, so a fault in ordinary reading is not mistaken for one
        // in the handling of damage.
        expectSameParse(text);
        for (const std::string &damaged : damagedCopies(text, random, 20)) {
            expectSameParse(damaged);
        }
    }
}

TEST(Sections, EntitiesReadInPiecesAsInOrder)
{
    // Pieces may start at a value line "0" (a misplaced start), inside a polyline's
    // vertices or inside one long entity, after the section's end (another section, another ENTITIES section), in
    // a text cut short or at a group that no reader takes.
    const std::string line = dxftest::line(0, 0, 1, 0);
    // A cut before a VERTEX looks like the start of an entity, since it is a group 0. Read alone
    // it would be dropped, so the pieces must be joined to give the polyline its vertices back.
    const std::string polyline = groups({{0, "POLYLINE"}, {8, "A"}, {66, "1"}, {0, "VERTEX"}, {10, "0"}, {20, "0"},
                                         {0, "VERTEX"}, {10, "1"}, {20, "0"}, {0, "SEQEND"}});
    const std::string zeros = groups({{0, "LINE"}, {70, "0"}, {0, "0"}, {70, "  0"}, {0, "LINE"}});
    std::string body;
    // Twelve parts in turn, four of each sort, so that borders of different piece sizes fall into
    // each of them.
    for (int i = 0; i < 12; ++i) {
        body += i % 3 == 0 ? polyline : i % 3 == 1 ? zeros : dxftest::line(i, 0, i, 1);
    }
    const std::string entities = section("ENTITIES", body);
    // The comparison covers also what stands behind the section. In BadGroup the line x is no code
    // and ends the reading in order. The pieces after it can be read on their own, and yet they
    // must not add anything.
    const std::vector<std::pair<const char *, std::string>> texts{
        {"Entities", entities},
        {"ThenObjects", entities + section("OBJECTS", groups({{0, "LAYOUT"}, {5, "1"}, {0, "DICTIONARY"}}))},
        {"TwoEntitySections", entities + section("ENTITIES", polyline + line)},
        {"NoEnd", groups({{0, "SECTION"}, {2, "ENTITIES"}}) + body},
        {"BadGroup", groups({{0, "SECTION"}, {2, "ENTITIES"}}) + body + "x\n1\n" + body + groups({{0, "ENDSEC"}})},
        {"OneLongPolyline", section("ENTITIES", [] {
             // With 300 vertices of at least 16 bytes each, this one entity is far longer than the
             // largest piece, 200 bytes. Many pieces hold no group 0 at all and have to be joined
             // to what came before.
             std::string lw = groups({{0, "LWPOLYLINE"}, {8, "A"}, {90, "300"}, {70, "1"}});
             for (int i = 0; i < 300; ++i) {
                 lw += groups({{10, std::to_string(i)}, {20, std::to_string(i % 7)}, {42, i % 5 == 0 ? "0.5" : "0"}});
             }
             return lw;
         }() + line)},
        {"CrOnly", [&] {
             // Without a single LF in the text, a search for line starts that looks for LF alone
             // would find none.
             std::string cr = entities + section("OBJECTS", line);
             std::replace(cr.begin(), cr.end(), '\n', '\r');
             return cr;
         }()},
        {"CrLf", [&] {
             // With two bytes to a line end, a border can fall between CR and LF, where the LF
             // must not count as an empty line.
             std::string crlf;
             for (const char c : entities + section("OBJECTS", line)) {
                 crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             }
             return crlf;
         }()},
    };
    // Copied into pairs with std::string names, because the names of the samples are built while
    // running and a const char * to them would dangle.
    std::vector<std::pair<std::string, std::string>> cases(texts.begin(), texts.end());
    std::mt19937 random(20261229);
    for (const auto &path : sampleDrawings()) {
        const std::string text = dxftest::readFile(path.string());
        cases.emplace_back(path.filename().string(), text);
        for (const std::string &damaged : damagedCopies(text, random, 4)) {
            cases.emplace_back(path.filename().string() + " damaged", damaged);
        }
    }
    for (const auto &[name, text] : cases) {
        // The piece size 0 gives the reference in order. It is read once for each text and then
        // compared with five ways of cutting.
        const auto inOrder = Internal::parse(text, 0);
        // The sizes begin with one byte, less than the shortest record, so that borders fall
        // inside lines and not just between them.
        for (const std::size_t pieceBytes : {1, 5, 16, 64, 200}) {
            SCOPED_TRACE(name + " in pieces of " + std::to_string(pieceBytes));
            expectSameFile(Internal::parse(text, pieceBytes), inOrder);
        }
    }
}

TEST(Sections, EmptyAndSectionlessTextsGiveAnEmptyFile)
{
    // The second text has well-formed records, but they lie outside a section and are therefore
    // ignored.
    for (const std::string &input : {std::string(), lines({"0", "LINE", "0", "EOF"})}) {
        const auto parsed = parse(input);
        // A text without sections is an empty file and not a rejected one. The rejection, an empty
        // optional, is kept for cases such as the block without a name.
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(parsed->header.empty() && parsed->tables.empty() && parsed->entities.empty()
                    && parsed->blocks.empty() && parsed->objects.empty());
    }
}

TEST(Sections, HeaderVariablesInTextOrder)
{
    const auto parsed = parse(section("HEADER", groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSUNITS"}, {70, "4"}})));
    ASSERT_TRUE(parsed);
    const vnstd::vector<HeaderVariable> expected{{"$ACADVER", {text(1, "AC1015")}}, {"$INSUNITS", {integer(70, 4)}}};
    EXPECT_EQ(parsed->header, expected);
}

TEST(Sections, TablesKeepTheirEntriesWithoutMarkersAndCounts)
{
    // The LAYER table has groups between its name and the first entry (5 and the count 70), which
    // must not be taken for an entry. LTYPE and APPID both have no entries and differ in one group
    // 70.
    const std::string body = groups({{0, "TABLE"}, {2, "DIMSTYLE"}, {70, "1"}, {0, "DIMSTYLE"}, {2, "X"}, {0, "ENDTAB"}})
        + groups({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "2"}, {0, "LAYER"}, {2, "A"}, {62, "1"}, {0, "LAYER"},
                  {2, "B"}, {0, "ENDTAB"}})
        + groups({{0, "TABLE"}, {2, "LTYPE"}, {0, "ENDTAB"}})
        + groups({{0, "TABLE"}, {2, "APPID"}, {70, "0"}, {0, "ENDTAB"}});
    const auto parsed = parse(section("TABLES", body));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->tables.size(), 2u); // LAYER and APPID; DIMSTYLE unknown, LTYPE only named
    // An entry begins after its 0/LAYER group, which is left out, as are the groups ahead of the
    // first entry. The second layer has no colour and keeps just its name.
    const vnstd::vector<GroupList> layers{{text(2, "A"), integer(62, 1)}, {text(2, "B")}};
    EXPECT_EQ(parsed->tables.at(TableName::LAYER), layers);
    // The group 70 after the name is enough for the table to exist, with an empty list. LTYPE,
    // which ends right after its name, gets no entry in the map.
    EXPECT_TRUE(parsed->tables.at(TableName::APPID).empty());
}

TEST(Sections, BlocksByNameTheLaterDefinitionWins)
{
    // The first definition has a full base point and a line, the second a bad y and no entities,
    // so anything left over from the first would show in the result.
    const std::string body = groups({{0, "BLOCK"}, {2, "A"}, {10, "1"}, {20, "2"}}) + dxftest::line(0, 0, 1, 0)
        + groups({{0, "ENDBLK"}, {0, "BLOCK"}, {2, "A"}, {10, "5.0"}, {20, "abc"}, {0, "ENDBLK"}});
    const auto parsed = parse(section("BLOCKS", body));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->blocks.size(), 1u);
    const Block &a = parsed->blocks.at("A");
    // The y of abc is read as text and falls back to 0. It does not take the 2 of the earlier
    // definition: the later block replaces the earlier one whole.
    EXPECT_EQ(a.basePoint, std::make_pair(5.0, 0.0));
    EXPECT_TRUE(a.entities.empty());
}

TEST(Sections, ABlockWithoutNameRejectsTheFile)
{
    // The block has a layer, a base point and an entity, but no group 2 to be found by.
    const std::string body =
        groups({{0, "BLOCK"}, {8, "0"}, {10, "0"}, {20, "0"}}) + dxftest::line(0, 0, 1, 0) + groups({{0, "ENDBLK"}});
    // The whole text is refused although its ENTITIES section could be read: the optional is
    // empty, not a file without blocks.
    EXPECT_FALSE(parse(section("BLOCKS", body) + section("ENTITIES", dxftest::line(0, 0, 1, 0))));
}

TEST(Sections, EntitiesKeepVerticesWithTheirPolyline)
{
    // The first VERTEX stands before any entity and has no polyline to belong to. The SEQEND
    // closes the polyline, so the line behind it must start an entity of its own.
    const std::string body = groups({{0, "VERTEX"}, {10, "9"}, {0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "1"},
                                     {0, "VERTEX"}, {10, "2"}, {0, "SEQEND"}})
        + dxftest::line(0, 0, 1, 0);
    const auto parsed = parse(section("ENTITIES", body) + section("ENTITIES", dxftest::line(1, 1, 2, 2)));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->entities.size(), 3u); // the leading VERTEX is dropped; the second section appends
    // One flat list holds the polyline's own groups, those of its vertices and the closing SEQEND.
    // The group 0 records inside it are what separates the vertices later.
    const GroupList polyline{text(0, "POLYLINE"), integer(70, 1), text(0, "VERTEX"), real(10, 1),
                             text(0, "VERTEX"),   real(10, 2),    text(0, "SEQEND")};
    EXPECT_EQ(parsed->entities[0], polyline);
    EXPECT_EQ(parsed->entities[1].front(), text(0, "LINE"));
}

TEST(Sections, ObjectsOnePerGroupZero)
{
    // The group 5 in front of the first group 0 belongs to no object and is dropped.
    const auto parsed =
        parse(section("OBJECTS", groups({{5, "x"}, {0, "DICTIONARY"}, {5, "C"}, {0, "LAYOUT"}, {1, "Layout1"}})));
    ASSERT_TRUE(parsed);
    // Objects keep their group 0 as the first record, unlike the entries of a table, since here it
    // is what tells the type.
    const vnstd::vector<GroupList> expected{{text(0, "DICTIONARY"), text(5, "C")},
                                            {text(0, "LAYOUT"), text(1, "Layout1")}};
    EXPECT_EQ(parsed->objects, expected);
}

TEST(Sections, MarkersMustMatchExactly)
{
    // The second section is opened and filled but never closed.
    const std::string cut = section("ENTITIES", dxftest::line(0, 0, 1, 0)) + groups({{0, "SECTION"}, {2, "ENTITIES"}})
        + dxftest::line(5, 5, 6, 6);
    // A missing ENDSEC costs the open section only. The file is still accepted and the section
    // finished before it stays.
    const auto truncated = parse(cut);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->entities.size(), 1u); // the last section has no ENDSEC and is dropped

    // Text values keep their blanks, so the marker with a blank behind it is a different word. No
    // section opens and the line after it lies outside.
    const auto blank = parse(groups({{0, "SECTION "}, {2, "ENTITIES"}}) + dxftest::line(0, 0, 1, 0)
                             + groups({{0, "ENDSEC"}}));
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->entities.empty());
}

} // namespace

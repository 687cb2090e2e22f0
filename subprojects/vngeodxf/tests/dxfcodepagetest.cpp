// Code pages: the tables of the fourteen Windows code pages, the conversion of single
// texts, and the code page pass that decides from the header whether a file's texts
// are converted.

#include "dxfsupport.hpp"

#include "d2/dxf/codepageconvert.hpp"
#include "d2/dxf/dxfreader.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using codepage_convert::toUtf8;
using dxftest::groups;
using dxftest::section;

// The name becomes part of the test's name, so it must be unique within the suite and made of
// letters and digits. The two texts are std::string, not char pointers, so that a zero byte inside
// them survives.
struct ConversionCase
{
    const char *name;
    int codePage;
    std::string input;
    std::string expected; // UTF-8
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const ConversionCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodePageConversion : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(CodePageConversion, GivesUtf8)
{
    EXPECT_EQ(toUtf8(GetParam().codePage, GetParam().input), GetParam().expected);
}

// Some literals are split because a hex escape takes in every hex digit after it: \xDFe would be a
// single escape too large for a char. On page 932 the byte 0x82 leads pairs, so with an unfit
// second byte both are dropped, while 0xF0 leads none, so it goes alone and 0x40 is then read as
// @. The zero byte case passes the length 3, since a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageConversion,
    testing::Values(ConversionCase{"Western", 1252, "Stra\xDF" "e", "Stra\xC3\x9F" "e"},
                    ConversionCase{"Euro", 1252, "\x80", "\xE2\x82\xAC"},
                    ConversionCase{"UnmappedDropped", 1252, "a\x81" "b\x8D\x8F\x90\x9D", "ab"},
                    ConversionCase{"Utf8ReadAsWestern", 1252, "\xC3\xA4", "\xC3\x83\xC2\xA4"},
                    ConversionCase{"Cyrillic", 1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
                    ConversionCase{"Hiragana", 932, "\x82\xA0", "\xE3\x81\x82"},
                    ConversionCase{"HalfWidthKatakana", 932, "\xB1", "\xEF\xBD\xB1"},
                    ConversionCase{"Katakana", 932, "\x83\x41", "\xE3\x82\xA2"},
                    ConversionCase{"LeadWithoutPairDropsBoth", 932, "\x82\x20x", "x"},
                    ConversionCase{"NoLeadByteDroppedAlone", 932, "\x80x", "x"},
                    ConversionCase{"LastLeadByteDropped", 932, "x\x82", "x"},
                    ConversionCase{"UserDefinedAreaDroppedAlone", 932, "\xF0\x40", "@"},
                    ConversionCase{"SimplifiedChinese", 936, "\xC4\xE3", "\xE4\xBD\xA0"},
                    ConversionCase{"GbkEuro", 936, "\x80", "\xE2\x82\xAC"},
                    ConversionCase{"Korean", 949, "\xB0\xA1", "\xEA\xB0\x80"},
                    ConversionCase{"TraditionalChinese", 950, "\xA4\x40", "\xE4\xB8\x80"},
                    ConversionCase{"Big5GapDroppedAsPair", 950, "\xC6\xA1z", "z"},
                    ConversionCase{"ZeroByteKept", 1250, std::string("a\0b", 3), std::string("a\0b", 3)},
                    ConversionCase{"Empty", 949, "", ""}),
    [](const testing::TestParamInfo<ConversionCase> &info) { return std::string(info.param.name); });

// The number of single bytes and byte pairs that each page maps: the tables hold the
// vendor mappings and nothing more.
TEST(CodePageTables, MapExactlyTheVendorBytesAndPairs)
{
    struct Expected
    {
        int codePage;
        int singles;
        int pairs;
    };
    // On page 932 the 191 single bytes are the 128 of ASCII and the 63 half-width katakana from
    // 0xA1 to 0xDF. Page 936 has 129: ASCII and the euro at 0x80.
    const Expected pages[] = {{874, 225, 0},   {932, 191, 7724},  {936, 129, 21791}, {949, 128, 17048},
                              {950, 128, 13503}, {1250, 251, 0}, {1251, 255, 0},     {1252, 251, 0},
                              {1253, 239, 0},  {1254, 249, 0},   {1255, 233, 0},     {1256, 256, 0},
                              {1257, 244, 0},  {1258, 247, 0}};
    for (const Expected &page : pages) {
        int singles = 0;
        int pairs = 0;
        for (int lead = 0; lead < 256; ++lead) {
            const std::string one(1, static_cast<char>(lead));
            // A byte that gives text on its own is counted as a single and not tried as a lead.
            // The zero byte counts too, because its result is a string of length one, not an empty
            // one.
            if (!toUtf8(page.codePage, one).empty()) {
                ++singles;
                continue;
            }
            // The space is a probe, as no pair in these pages has it as second byte: on page 932,
            // 0x82 and a space give nothing, while 0x80 and a space give the space. Without this
            // skip 0x80 would add 191 false pairs, one for each trail byte that means something
            // alone.
            if (toUtf8(page.codePage, one + ' ') == " ") {
                continue; // dropped alone: no lead byte
            }
            for (int trail = 0; trail < 256; ++trail) {
                if (!toUtf8(page.codePage, one + static_cast<char>(trail)).empty()) {
                    ++pairs;
                }
            }
        }
        EXPECT_EQ(singles, page.singles) << page.codePage;
        EXPECT_EQ(pairs, page.pairs) << page.codePage;
    }
}

// Encodes one code point below 0x10000, in at most three bytes; larger ones would need a fourth.
// For 0x20AC the parts are 0xE0|2, 0x80|2 and 0x80|0x2C, which gives E2 82 AC.
std::string utf8Of(unsigned codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// Every single byte and every byte pair of the fourteen pages against Python's codecs
// (tests/dxfcodepages.py): a mapped byte or pair gives its character, an unmapped single
// byte nothing, a pair after a lead byte its character or nothing, and a byte that leads
// no pair is dropped alone, so that the byte after it is read on its own.
TEST(CodePageTables, EveryByteAndPairAsPythonDecodesIt)
{
    ZORV_REQUIRE_PYTHON();
    // The single quotes keep a path with spaces in one shell word. The script path is joined to
    // its neighbours as adjacent literals, so the macro has to expand to a string literal.
    FILE *pipe = popen(("'" + zorvtest::python() + "' '" VNGEO_DXF_CODEPAGE_SCRIPT "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[65536];
    // The pipe is drained to its end before pclose, so the script is not cut off while it still
    // writes.
    for (std::size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    // A script that dies halfway leaves output that may look well formed, so its exit status is
    // checked before any row is compared.
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream in(text);
    std::string kind;
    int page = 0;
    int pages = 0;
    std::map<int, std::pair<int, int>> counts; // page -> (single bytes, pairs)
    std::vector<bool> single(256);
    std::vector<bool> lead(256);
    // Runs once the rows of a page are complete. A byte that is neither single nor lead must
    // vanish alone, so two bytes starting with it convert like the second one by itself. The
    // ASSERT inside leaves just this lambda, which is why it returns nothing.
    auto checkNonLeads = [&] {
        if (page == 0) {
            return;
        }
        for (int b = 0; b < 256; ++b) {
            if (single[b] || lead[b]) {
                continue;
            }
            for (int trail = 0; trail < 256; ++trail) {
                const std::string two{static_cast<char>(b), static_cast<char>(trail)};
                ASSERT_EQ(toUtf8(page, two), toUtf8(page, two.substr(1))) << page << " " << b << " " << trail;
            }
        }
    };
    while (in >> kind) {
        // The script's rows are "P page", "S byte codepoint" with "-" for an unmapped byte, and "L
        // byte" followed by 256 code points, one for each trail byte, where 0 means no pair.
        if (kind == "P") {
            checkNonLeads();
            in >> page;
            ++pages;
            // The flags belong to one page and may be cleared only after checkNonLeads has used
            // them for the page before.
            std::fill(single.begin(), single.end(), false);
            std::fill(lead.begin(), lead.end(), false);
        } else if (kind == "S") {
            int b = 0;
            std::string u;
            in >> b >> u;
            const std::string one(1, static_cast<char>(b));
            single[b] = u != "-";
            counts[page].first += single[b] ? 1 : 0;
            if (single[b]) {
                ASSERT_EQ(toUtf8(page, one), utf8Of(static_cast<unsigned>(std::stoul(u)))) << page << " " << b;
            } else {
                ASSERT_EQ(toUtf8(page, one), "") << page << " " << b;
            }
        } else if (kind == "L") {
            int b = 0;
            in >> b;
            lead[b] = true;
            // A lead byte at the end of the text has no partner and gives nothing.
            ASSERT_EQ(toUtf8(page, std::string(1, static_cast<char>(b))), "") << page << " lead " << b;
            for (int trail = 0; trail < 256; ++trail) {
                unsigned u = 0;
                in >> u;
                counts[page].second += u != 0 ? 1 : 0;
                const std::string two{static_cast<char>(b), static_cast<char>(trail)};
                ASSERT_EQ(toUtf8(page, two), u != 0 ? utf8Of(u) : "") << page << " " << b << " " << trail;
            }
        }
    }
    // The check is otherwise started by the next P row, which the last page does not have.
    checkNonLeads();
    // Empty output would pass the loop without a single comparison; this count and the one below
    // catch that.
    EXPECT_EQ(pages, 14);
    // These are the numbers of MapExactlyTheVendorBytesAndPairs, but counted from Python's rows
    // instead of from toUtf8, so a change to one table has to be made in both.
    const std::map<int, std::pair<int, int>> expected{
        {874, {225, 0}},  {932, {191, 7724}}, {936, {129, 21791}}, {949, {128, 17048}}, {950, {128, 13503}},
        {1250, {251, 0}}, {1251, {255, 0}},   {1252, {251, 0}},    {1253, {239, 0}},    {1254, {249, 0}},
        {1255, {233, 0}}, {1256, {256, 0}},   {1257, {244, 0}},    {1258, {247, 0}}};
    EXPECT_EQ(counts, expected);
}

TEST(CodePageTables, AsciiUnchangedAndUnknownPagesRejected)
{
    std::string ascii;
    for (int c = 1; c < 128; ++c) {
        ascii += static_cast<char>(c);
    }
    for (int page : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        EXPECT_EQ(toUtf8(page, ascii), ascii) << page;
    }
    // An unknown page throws even for plain ASCII; the text is not passed through unchanged.
    for (int page : {0, 1200, 65001}) {
        EXPECT_THROW((void)toUtf8(page, "a"), codepage_convert::UnsupportedCodePage) << page;
    }
}

// The first layer name of a file with that header, after reading.
std::string layerNameAfterReading(const std::string &header, const std::string &layerName)
{
    const std::string tables = groups({{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, layerName}, {0, "ENDTAB"}});
    const auto parsed = vngeo::d2::dxf::parse(section("HEADER", header) + section("TABLES", tables));
    // The marker equals no expected name, so a failed parse shows up as an ordinary mismatch. The
    // count is tested first because at() would throw.
    if (!parsed || parsed->tables.count(vngeo::d2::dxf::TableName::LAYER) == 0) {
        return "<no layer table>";
    }
    // The record is stored without the 0 group that opens it, so its first group is the name.
    return std::get<std::string>(parsed->tables.at(vngeo::d2::dxf::TableName::LAYER).at(0).at(0).second);
}

struct PassCase
{
    const char *name;
    std::string header;
    std::string layerName;
    std::string expected;
};

void PrintTo(const PassCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodePagePass : public testing::TestWithParam<PassCase>
{
};

TEST_P(CodePagePass, ConvertsOnlyOlderFiles)
{
    EXPECT_EQ(layerNameAfterReading(GetParam().header, GetParam().layerName), GetParam().expected);
}

std::string version(const std::string &v)
{
    return groups({{9, "$ACADVER"}, {1, v}});
}

std::string codePage(const std::string &page)
{
    return groups({{9, "$DWGCODEPAGE"}, {3, page}});
}

// The byte 0xDF tells the pages apart: page 1252 makes it C3 9F, page 1251 would make it D0 AF. A
// test that expects sharpSUtf8 therefore also proves that 1252 was used.
const std::string sharpS = "\xDF";
const std::string sharpSUtf8 = "\xC3\x9F";
const std::string cyrillic = "\xCF\xF0\xE8";
const std::string cyrillicUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8";

// Conversion needs a version text that is not empty and does not name AC1021 or later; a text
// without a proper number still converts. Page 1252 stands in when no page is named or the name is
// not known, which includes a known name in lower case. With two versions the first decides:
// AC1032 before AC1015 leaves the text as it was read.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePagePass,
    testing::Values(PassCase{"NoVersion", codePage("ANSI_1251"), sharpS, sharpS},
                    PassCase{"Utf8Version", version("AC1021") + codePage("ANSI_1251"), cyrillic, cyrillic},
                    PassCase{"DefaultPage", version("AC1015"), sharpS, sharpSUtf8},
                    PassCase{"Utf8ReadAsDefaultPage", version("AC1015"), "\xC3\xA4", "\xC3\x83\xC2\xA4"},
                    PassCase{"NamedPage", version("AC1015") + codePage("ANSI_1251"), cyrillic, cyrillicUtf8},
                    PassCase{"PageNamesAreCaseSensitive", version("AC1015") + codePage("ansi_1251"), sharpS,
                             sharpSUtf8},
                    PassCase{"UnknownPage", version("AC1015") + codePage("UTF8"), sharpS, sharpSUtf8},
                    PassCase{"LastCodePageVersion", version("AC1020"), sharpS, sharpSUtf8},
                    PassCase{"VersionNotANumber", version("AC10X5"), sharpS, sharpSUtf8},
                    PassCase{"OtherVersionText", version("R12"), sharpS, sharpSUtf8},
                    PassCase{"EmptyVersion", version(""), sharpS, sharpS},
                    PassCase{"FirstVersionCounts", version("AC1032") + version("AC1015"), sharpS, sharpS}),
    [](const testing::TestParamInfo<PassCase> &info) { return std::string(info.param.name); });

// On page 1252 both 0x81 and 0x8D are unmapped and dropped, so two block names collapse into "A".
// Just the second of those blocks holds a LINE, which lets the test see which one was kept.
TEST(CodePagePass, BlockNamesConvertedFirstInByteOrderKeptHeaderLeftAsRead)
{
    const std::string header =
        version("AC1015") + groups({{9, "$PROJECTNAME"}, {1, "Stra" + sharpS}});
    const std::string blocks = groups({{0, "BLOCK"}, {2, "A\x81"}, {0, "ENDBLK"}, {0, "BLOCK"}, {2, "A\x8D"},
                                       {0, "LINE"}, {0, "ENDBLK"}, {0, "BLOCK"}, {2, "B" + sharpS}, {0, "ENDBLK"}});
    const auto parsed = vngeo::d2::dxf::parse(section("HEADER", header) + section("BLOCKS", blocks));
    ASSERT_TRUE(parsed);
    // Three blocks go in and two come out, "A" and the converted "B" name.
    ASSERT_EQ(parsed->blocks.size(), 2u);
    EXPECT_TRUE(parsed->blocks.at("A").entities.empty()); // A\x81 comes before A\x8D
    EXPECT_EQ(parsed->blocks.count("B" + sharpSUtf8), 1u);
    // The project name is the second header variable, and its 0xDF is still the single byte of the
    // file although the layer and block names are converted.
    EXPECT_EQ(std::get<std::string>(parsed->header.at(1).second.at(0).second), "Stra" + sharpS);
}

} // namespace

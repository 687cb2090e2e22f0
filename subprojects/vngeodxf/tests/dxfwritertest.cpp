// DXF export: number formats, the text of a document, the document of a scene and the
// bend annotation.

#include "dxfsupport.hpp"
#include "logcapture.hpp"

#include "testshapes.hpp"

#include "vngeodxf/d2/dxf/dxfexport.hpp"

#include "vnstd/vnenum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vngeo::d2;
using vngeotest::atZ;
using namespace vngeo::d2::dxf;
using vngeo::Point2d;
using dxftest::integer;
using dxftest::real;
using dxftest::text;

// Lines joined with CR LF, the last one included.
std::string crlf(std::initializer_list<std::string> lines)
{
    // Each string costs its own length plus two bytes, and the total sizes asserted further down
    // count on that. An empty list gives an empty string.
    std::string out;
    for (const std::string &l : lines) {
        out += l + "\r\n";
    }
    return out;
}

// These strings are the fixed parts of a document in the order in which they are written: header,
// tables, the empty BLOCKS section, entities, end of file. Between tablesHead and endSection go
// the tables, between entitiesHead and fileEnd the entities.
const std::string headerSection = crlf({"0", "SECTION", "2", "HEADER", "0", "ENDSEC"});
const std::string tablesHead = crlf({"0", "SECTION", "2", "TABLES"});
const std::string endSection = crlf({"0", "ENDSEC"});
const std::string entitiesHead = crlf({"0", "SECTION", "2", "BLOCKS", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
const std::string fileEnd = crlf({"0", "ENDSEC", "0", "EOF"});

// The ENTITIES section body of a written document.
std::string entitiesBody(const std::string &written)
{
    // Both markers have to be in the text: find's npos is not checked, and adding a size to it
    // would wrap round to a small offset. rfind takes the last end marker, so the same lines
    // earlier in the text would not cut the body short.
    const auto begin = written.find(entitiesHead) + entitiesHead.size();
    const auto end = written.rfind(fileEnd);
    return written.substr(begin, end - begin);
}

// The value line that one group with this value gets.
std::string writtenValue(GroupValue value)
{
    // Group code 10 serves for integers and strings too, because the form of the value follows the
    // type held in the GroupValue and not the code.
    Document d;
    d.entities.push_back(GroupList{{10, std::move(value)}});
    const std::string body = entitiesBody(generate(d));
    // For 0.5 the body is "10\r\n0.5\r\n", nine bytes: skip 4 and keep 9 - 6 = 3. The offsets hold
    // only for a two-digit group code.
    return body.substr(4, body.size() - 6); // between "10\r\n" and the last "\r\n"
}

// ---- numbers ------------------------------------------------------------------------------

struct RealCase
{
    double value;
    const char *expected;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Values are rounded to eight decimals, then trailing zeros go, except one after the point. So
// 5e-9 rounds up to 0.00000001, while 4e-9 gives 0.0. A negative value that rounds to zero loses
// its sign, as -4e-9 shows, but -nan keeps it. 123456789012.345 shows digits that were not typed,
// because the nearest double differs from it within eight decimals. Large values such as 1e20 are
// written in full, never with an exponent.
const RealCase realCases[] = {
    {0.0, "0.0"},
    {-0.0, "0.0"},
    {1.0, "1.0"},
    {-1.0, "-1.0"},
    {0.5, "0.5"},
    {-0.5, "-0.5"},
    {0.1, "0.1"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3.0, "0.33333333"},
    {2.0 / 3.0, "0.66666667"},
    {100.0, "100.0"},
    {7.0, "7.0"},
    {1234.5678, "1234.5678"},
    {1e-7, "0.0000001"},
    {1e-8, "0.00000001"},
    {5e-9, "0.00000001"},
    {4e-9, "0.0"},
    {-4e-9, "0.0"},
    {-6e-9, "-0.00000001"},
    {1e-9, "0.0"},
    {0.999999999, "1.0"},
    {9.9999999999, "10.0"},
    {-9.9999999999, "-10.0"},
    {12345678.9, "12345678.9"},
    {123456789012.345, "123456789012.34500122"},
    {1e15, "1000000000000000.0"},
    {1e20, "100000000000000000000.0"},
    {-1e20, "-100000000000000000000.0"},
    {nan, "nan"},
    {-nan, "-nan"},
    {inf, "inf"},
    {-inf, "-inf"},
};

// Run once under the default locale and once under the comma locale, so that both are held to the
// same table.
void expectRealCases()
{
    for (const RealCase &c : realCases) {
        EXPECT_EQ(writtenValue(c.value), c.expected) << "for " << c.expected;
    }
}

// A locale that writes numbers with a decimal comma and groups thousands.
struct CommaPunct : std::numpunct<char>
{
    // With this facet a stream would write 1234.5 as 1.234,5. The grouping string holds group
    // sizes as character values, so "\3" means groups of three digits and not the digit 3.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Sets the global locale for the life of the object and puts the earlier one back in the
// destructor, also when a test leaves early by a failed ASSERT or an exception. The global locale
// belongs to the whole process, so a change that stayed would reach the tests that run later.
class GlobalLocale
{
public:
    explicit GlobalLocale(const std::locale &locale)
        : previous(std::locale::global(locale))
    {
    }
    ~GlobalLocale() { std::locale::global(previous); }
    // A copy would restore the locale a second time, possibly after another change.
    GlobalLocale(const GlobalLocale &) = delete;
    GlobalLocale &operator=(const GlobalLocale &) = delete;

private:
    // Filled from the return value of std::locale::global, which installs the new locale and hands
    // back the one it replaces.
    std::locale previous;
};

TEST(DxfNumbers, RealsInFixedNotationWithUpToEightDecimals)
{
    expectRealCases();
}

TEST(DxfNumbers, RealsAndBendDataIgnoreADecimalCommaLocale)
{
    // The locale takes over the facet made with new and deletes it with its last user, so no
    // delete belongs here. Everything but the number punctuation stays that of the classic locale.
    const GlobalLocale comma(std::locale(std::locale::classic(), new CommaPunct));
    expectRealCases();
    scene::SceneData sceneData;
    sceneData.material = "1.4301";
    // Chosen to have four digits before the point and ten times the value with five, so that both
    // a decimal comma and a thousands separator would show: 12345 would turn into 12.345, and
    // 1234.500000 into 1.234,500000.
    sceneData.thickness = 1234.5;
    scene::ObjectData data;
    data.bendAngle = 1;
    const auto lines = bendDataLines(data, sceneData);
    EXPECT_EQ(lines.at(0), "TC_MATERIAL: 1.4301-12345");
    EXPECT_EQ(lines.at(1), "TC_THICKNESS: 1234.500000");
}

TEST(DxfNumbers, IntegersStringsAndCodes)
{
    // The literal's type picks the alternative of GroupValue: int is written bare, double gets its
    // decimal point even for a whole number.
    EXPECT_EQ(writtenValue(5), "5");
    EXPECT_EQ(writtenValue(5.0), "5.0");
    EXPECT_EQ(writtenValue(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    // Blanks at both ends are kept as well, and the two high bytes come out unchanged although
    // they are not valid UTF-8.
    EXPECT_EQ(writtenValue(std::string(" \xC4\xFF ")), " \xC4\xFF "); // no code page conversion

    Document d;
    // The writer does not check what groups mean: an entity of type EOF and a negative code are
    // written like the rest, in the order given.
    d.entities.push_back(GroupList{text(0, "EOF"), real(10, 2.5), integer(-7, 1)});
    d.entities.emplace_back(); // an empty entity adds nothing
    d.entities.push_back(GroupList{integer(70, 3)}); // no type line, written all the same
    EXPECT_EQ(entitiesBody(generate(d)), crlf({"0", "EOF", "10", "2.5", "-7", "1", "70", "3"}));
}

TEST(DxfNumbers, LineEndsInsideStringsBecomeBlanks)
{
    // Each CR and each LF is replaced by one blank of its own, so CR LF gives two and the length
    // stays the same. A line end left in a value would split it into two lines, and from there on
    // a reader would take values for group codes.
    EXPECT_EQ(writtenValue(std::string("V12\r\nR\rS\n")), "V12  R S ");
    Document d;
    // Names of header variables go through the same replacement as values. Only the start of the
    // text is compared, up to the end of the header section.
    d.header = {{"$A\nB", {text(1, "\n")}}};
    const std::string expected = crlf({"0", "SECTION", "2", "HEADER", "9", "$A B", "1", " ", "0", "ENDSEC"});
    EXPECT_EQ(generate(d).substr(0, expected.size()), expected);
}

// ---- the text of a document -------------------------------------------------------------------

TEST(DxfText, EmptyDocumentIsTheFrame)
{
    const std::string written = generate(Document{});
    EXPECT_EQ(written, headerSection + tablesHead + endSection + entitiesHead + fileEnd);
    // The sum of the parts is 34 + 23 + 11 + 59 + 19 bytes. It also pins the expected strings
    // themselves, which both sides of a comparison would otherwise take from the same helper.
    EXPECT_EQ(written.size(), 146u);
}

TEST(DxfText, WorkedExample)
{
    Document d;
    // Table entries start without a type group: the writer puts "0", "LTYPE" before each one and
    // the entry count under code 70 before them all. Entities in contrast bring their own group 0,
    // as the LINE below does.
    d.tables[TableName::LTYPE] = {GroupList{text(2, "CONTINUOUS"), integer(70, 0), text(3, "Solid line"),
                                            integer(72, 65), integer(73, 0), real(40, 0.0)}};
    d.entities = {GroupList{text(0, "LINE"), text(6, "CONTINUOUS"), text(8, "WHITE"), real(10, 0.0), real(20, 0.0),
                            real(30, 0.0), real(11, 10.0), real(21, 5.5), real(31, 0.0)}};
    // Read the list in pairs of group code and value.
    const std::string expected = crlf({
        "0",        "SECTION", "2",      "HEADER",   "0",      "ENDSEC",     "0",  "SECTION", "2",    "TABLES",
        "0",        "TABLE",   "2",      "LTYPE",    "70",     "1",          "0",  "LTYPE",   "2",    "CONTINUOUS",
        "70",       "0",       "3",      "Solid line", "72",   "65",         "73", "0",       "40",   "0.0",
        "0",        "ENDTAB",  "0",      "ENDSEC",   "0",      "SECTION",    "2",  "BLOCKS",  "0",    "ENDSEC",
        "0",        "SECTION", "2",      "ENTITIES", "0",      "LINE",       "6",  "CONTINUOUS", "8", "WHITE",
        "10",       "0.0",     "20",     "0.0",      "30",     "0.0",        "11", "10.0",    "21",   "5.5",
        "31",       "0.0",     "0",      "ENDSEC",   "0",      "EOF",
    });
    EXPECT_EQ(expected.size(), 344u);
    EXPECT_EQ(generate(d), expected);
}

TEST(DxfText, TablesInNameOrderWithTheirCountsAndHeaderVariables)
{
    // The tables are filled out of order on purpose: the text must follow the order of TableName,
    // here LTYPE, LAYER, APPID, BLOCK_RECORD. A header variable without groups still gets its name
    // line, and a table without entries is written with count 0.
    Document d;
    d.header = {{"$EMPTY", {}}, {"$TWO", {integer(70, 1), text(1, "x")}}};
    d.tables[TableName::BLOCK_RECORD] = {GroupList{text(2, "*MODEL_SPACE")}};
    d.tables[TableName::APPID] = {GroupList{text(2, "APP")}};
    d.tables[TableName::LAYER] = {};
    d.tables[TableName::LTYPE] = {GroupList{text(2, "A")}, GroupList{text(2, "B")}};
    const std::string emptyLayer = crlf({"0", "TABLE", "2", "LAYER", "70", "0", "0", "ENDTAB"});
    EXPECT_EQ(emptyLayer.size(), 38u);
    const std::string expected =
        crlf({"0", "SECTION", "2", "HEADER", "9", "$EMPTY", "9", "$TWO", "70", "1", "1", "x", "0", "ENDSEC"})
        + tablesHead
        + crlf({"0", "TABLE", "2", "LTYPE", "70", "2", "0", "LTYPE", "2", "A", "0", "LTYPE", "2", "B", "0", "ENDTAB"})
        + emptyLayer
        + crlf({"0", "TABLE", "2", "APPID", "70", "1", "0", "APPID", "2", "APP", "0", "ENDTAB"})
        + crlf({"0", "TABLE", "2", "BLOCK_RECORD", "70", "1", "0", "BLOCK_RECORD", "2", "*MODEL_SPACE", "0",
                "ENDTAB"})
        + endSection + entitiesHead + fileEnd;
    EXPECT_EQ(generate(d), expected);

    // 9 is no enumerator of TableName, so the table has no name to write. The exception comes even
    // though the table has no entries.
    d.tables[static_cast<TableName>(9)] = {};
    EXPECT_THROW((void)generate(d), vnenum::BadValue);
}

// The document is complete before the first thread starts, and the threads only read it. Each
// writes to its own string, so the test needs no lock.
TEST(DxfText, SeveralThreadsWriteOneDocument)
{
    Scene scene;
    for (int i = 0; i < 2000; ++i) {
        scene.add(Segment(i, 0, i, 1));
    }
    DocumentBuilder builder{scene};
    builder.createDocument();
    const std::string expected = generate(builder.document());
    // Sized before the threads start and not resized afterwards, because each thread holds a
    // reference to its element.
    std::vector<std::string> written(4);
    {
        // The inner block ends the life of the jthreads, whose destructors join. Without it the
        // comparison below could read strings that are still being written.
        std::vector<std::jthread> threads;
        for (std::string &w : written) {
            threads.emplace_back([&w, &builder] { w = generate(builder.document()); });
        }
    }
    for (const std::string &w : written) {
        EXPECT_EQ(w, expected);
    }
}

// ---- the document of a scene --------------------------------------------------------------------

scene::Style style(scene::Color color, scene::StrokeStyle stroke = scene::StrokeStyle::continuous)
{
    scene::Style s;
    s.strokeColor = color;
    s.strokeStyle = stroke;
    return s;
}

scene::ObjectData bend(double angle)
{
    // The radius, the deduction and the die groups reappear as fixed text in bendLines below, so a
    // change here needs the same change there.
    scene::ObjectData d;
    d.bendAngle = angle;
    d.innerRadius = 2;
    d.sharpDeduction = 4.5;
    d.upperDieGroup = "P30";
    d.lowerDieGroup = "V12";
    return d;
}

// An arc with exactly these fields, as the writer reads them.
Segment arc(Point2d from, Point2d to, Point2d center, double radius, Segment::Type type)
{
    // The fields are set one by one, so a radius may disagree with the distance between centre and
    // ends, as the RadiusAsStored case needs.
    Segment s;
    s.from = from;
    s.to = to;
    s.center = center;
    s.radius = radius;
    s.type = type;
    return s;
}

// The expected result is false when the scene holds texts or points, which cannot be exported; the
// document is built all the same. It is returned by value because the builder ends with this
// function.
Document documentOf(const Scene &scene, bool expectedResult = true)
{
    DocumentBuilder builder{scene};
    EXPECT_EQ(builder.createDocument(), expectedResult);
    return builder.document();
}

TEST(DxfScene, EmptyAndUnexportableScenesGiveTheDefaultTables)
{
    const Document empty = documentOf(Scene());
    EXPECT_TRUE(empty.header.empty());
    // Both line types and all seven layers are there even if no entity uses them, whereas APPID
    // appears only once a bend line has been met.
    EXPECT_EQ(empty.tables, defaultTables());
    EXPECT_TRUE(empty.entities.empty());
    ASSERT_EQ(empty.tables.size(), 2u);
    EXPECT_EQ(empty.tables.at(TableName::LTYPE).size(), 2u);
    ASSERT_EQ(empty.tables.at(TableName::LAYER).size(), 7u);
    const GroupList black{text(2, "BLACK"), integer(70, 0), integer(62, 1), text(6, "CONTINUOUS")};
    EXPECT_EQ(empty.tables.at(TableName::LAYER).at(0), black);

    Scene onlyTexts;
    onlyTexts.add(Text{"label"});
    onlyTexts.add(Point2d(1, 2));
    // The result is false, yet the document equals that of an empty scene: what is left out leaves
    // no trace in it.
    EXPECT_EQ(documentOf(onlyTexts, false), empty);
}

TEST(DxfScene, LayerAndLineTypeOfEveryColourAndStyle)
{
    // Indexed by the numeric value of scene::Color, so a change in the order of that enum has to
    // be followed here.
    const char *layers[24] = {"WHITE", "WHITE", "GREEN", "YELLOW", "CYAN",  "BLUE",  "MAGENTA", "WHITE",
                              "WHITE", "WHITE", "WHITE", "WHITE",  "WHITE", "WHITE", "WHITE",   "WHITE",
                              "WHITE", "WHITE", "WHITE", "WHITE",  "YELLOW", "GREEN", "GREEN",  "GREEN"};
    Scene s;
    // Each colour adds two entities, the continuous one at 2 * c and the dashed one at 2 * c + 1.
    // Colour 2 is therefore found at 4 and 5, both on layer GREEN.
    for (int c = 0; c < 24; ++c) {
        s.add(Segment(0, c, 1, c), style(static_cast<scene::Color>(c)));
        s.add(Segment(0, c, 1, c), style(static_cast<scene::Color>(c), scene::StrokeStyle::dashed));
    }
    const Document d = documentOf(s);
    ASSERT_EQ(d.entities.size(), 48u);
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(vnenum::toString(static_cast<scene::Color>(c)));
        for (int dashed = 0; dashed < 2; ++dashed) {
            const GroupList &e = d.entities[2 * c + dashed];
            // Group 0 of an entity is its type, 1 the line type and 2 the layer; geometry starts
            // at 3.
            EXPECT_EQ(e.at(1), text(6, dashed ? "HIDDEN" : "CONTINUOUS"));
            EXPECT_EQ(e.at(2), text(8, layers[c]));
        }
    }
}

TEST(DxfScene, LinesArcsAndCircles)
{
    using T = Segment::Type;
    const Point2d o(0, 0);
    struct Case
    {
        const char *name;
        Segment segment;
        const char *type;
        GroupList expected; // after the type, line type and layer groups
    };
    // An arc of radius 2.1e8 that leaves its chord by 2.4e-8 (as unfoldings keep nearly
    // straight flange edges) is written as its chord, as is every arc within 1e-6 of it.
    const double bigRadius = 2.1e8;
    // The height over the chord is about r * h * h / 2 = 2.1e8 * 2.25e-16 / 2, or 2.4e-8. The ends
    // lie 3.15 to either side of x = 3.
    const double halfSweep = 1.5e-8;
    const Point2d bigCenter(3, 4 - bigRadius);
    const Point2d bigFrom(3 - bigRadius * std::sin(halfSweep), bigCenter.y() + bigRadius * std::cos(halfSweep));
    const Point2d bigTo(3 + bigRadius * std::sin(halfSweep), bigFrom.y());
    // DXF arcs run counter-clockwise, so a clockwise one swaps its angles. Angles keep atan2's
    // range: (0, -1) gives -90, not 270. The height over the chord is r * (1 - cos(sweep / 2)): a
    // sweep of 2.5e-3 gives 0.78e-6 and becomes a LINE, 3e-3 gives 1.1e-6 and stays an ARC. Ends
    // 0.99e-4 apart make a full circle, while the half circle of radius 1e-4, with ends 2e-4
    // apart, remains an arc.
    const Case cases[] = {
        {"Line", Segment(1.5, -2, 3, 4), "LINE",
         {real(10, 1.5), real(20, -2), real(30, 0), real(11, 3), real(21, 4), real(31, 0)}},
        {"CounterClockwise", arc({1, 0}, {0, 1}, o, 1, T::arcCcw), "ARC",
         {real(10, 0), real(20, 0), real(30, 0), real(40, 1), real(50, 0), real(51, 90)}},
        {"ClockwiseExchangesTheEnds", arc({1, 0}, {0, 1}, o, 1, T::arcCw), "ARC",
         {real(10, 0), real(20, 0), real(30, 0), real(40, 1), real(50, 90), real(51, 0)}},
        {"AnglesAsAtan2GivesThem", arc({0, -1}, {-1, 0}, o, 1, T::arcCcw), "ARC",
         {real(10, 0), real(20, 0), real(30, 0), real(40, 1), real(50, -90), real(51, 180)}},
        {"RadiusAsStored", arc({3, 2}, {2, 3}, {2, 2}, 1.25, T::arcCcw), "ARC",
         {real(10, 2), real(20, 2), real(30, 0), real(40, 1.25), real(50, 0), real(51, 90)}},
        {"EndsWithin1e-4AreACircle", arc({2, 0}, {2, 0.99e-4}, o, 2, T::arcCw), "CIRCLE",
         {real(10, 0), real(20, 0), real(30, 0), real(40, 2)}},
        {"EndsAt2e-4AreStillAnArc", arc({1e-4, 0}, {-1e-4, 0}, o, 1e-4, T::arcCcw), "ARC",
         {real(10, 0), real(20, 0), real(30, 0), real(40, 1e-4), real(50, 0), real(51, 180)}},
        {"NearlyStraightArcIsItsChord", arc(bigFrom, bigTo, bigCenter, bigRadius, T::arcCw), "LINE",
         {real(10, bigFrom.x()), real(20, bigFrom.y()), real(30, 0), real(11, bigTo.x()), real(21, bigTo.y()), real(31, 0)}},
        {"LeavingItsChordBy0.8e-6", arc({1, 0}, {std::cos(2.5e-3), std::sin(2.5e-3)}, o, 1, T::arcCcw), "LINE",
         {real(10, 1), real(20, 0), real(30, 0), real(11, std::cos(2.5e-3)), real(21, std::sin(2.5e-3)), real(31, 0)}},
        {"LeavingItsChordBy1.1e-6", arc({1, 0}, {std::cos(3e-3), std::sin(3e-3)}, o, 1, T::arcCcw), "ARC",
         {real(10, 0), real(20, 0), real(30, 0), real(40, 1), real(50, 0), real(51, 3e-3 * 180 / std::numbers::pi)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.add(c.segment, style(scene::Color::blue));
        // An undefined segment adds no entity but does not count as left out, so the result stays
        // true.
        s.add(Segment()); // undefined: nothing
        const Document d = documentOf(s);
        ASSERT_EQ(d.entities.size(), 1u);
        const GroupList &e = d.entities[0];
        ASSERT_EQ(e.size(), 3 + c.expected.size());
        EXPECT_EQ(e[0], text(0, c.type));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(e[3 + i].first, c.expected[i].first);
            // std::get throws if the value is not a double, so the type is checked along with the
            // number. The tolerance allows for rounding in the sines and angles.
            EXPECT_NEAR(std::get<double>(e[3 + i].second), std::get<double>(c.expected[i].second), 1e-12) << i;
        }
    }
}

TEST(DxfScene, BendLinesCarryTheirAnnotationAndRegisterTheApplicationOnce)
{
    Scene s;
    s.sceneData.material = "1.0038";
    s.sceneData.thickness = 3;
    // A path becomes one entity per segment, and each carries the whole annotation. With this
    // material and thickness 3 the first line reads St37-30: 1.0038 is renamed and the thickness
    // is given in tenths.
    s.add(Path{Segment(0, 0, 1, 0), Segment(1, 0, 2, 0), Segment(2, 0, 3, 0)}, style(scene::Color::bendLine),
          bend(1.5));
    s.add(Segment(0, 5, 3, 5), style(scene::Color::bendLineDown, scene::StrokeStyle::dashed), bend(-1.5));
    s.add(Segment(0, 6, 3, 6), {}, bend(nan)); // not a number: no bend line
    InnerOuterPolygon region{createRectangle(10, 10, 20, 20), {}};
    region.innerPolygons.push_back(createRectangle(12, 12, 14, 14));
    s.add(region, style(scene::Color::closedContour), bend(1));
    DocumentBuilder builder{s};
    ASSERT_TRUE(builder.createDocument());
    const Document &d = builder.document();
    ASSERT_EQ(d.entities.size(), 13u); // 3 + 1 + 1 + 4 outer + 4 inner
    // Indices 0 to 2 are the path, 3 the dashed line, 4 the line without a bend angle, 5 to 8 the
    // outer rectangle and 9 to 12 the hole.
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
        const GroupList &e = d.entities[i];
        // A line has 3 common groups and 6 coordinates. The annotation adds the application name
        // and ten strings, so the bend angle, fifth of the ten, sits at index 14.
        ASSERT_EQ(e.size(), 9u + 11u) << i;
        EXPECT_EQ(e[9], text(1001, "TC_BEND_DATA"));
        EXPECT_EQ(e[10], text(1000, "TC_MATERIAL: St37-30"));
        EXPECT_EQ(e[19], text(1000, "TC_BEND_DIE_ID: V12"));
    }
    // The angle written is the one left between the flanges: 1.5 rad is 85.943669 degrees, and 180
    // - 85.943669 = 94.056331. The sign of the bend is put back afterwards.
    EXPECT_EQ(d.entities[0][14], text(1000, "TC_BEND_ANGLE: 94.056331"));
    EXPECT_TRUE(std::equal(d.entities[0].begin() + 9, d.entities[0].end(), d.entities[2].begin() + 9,
                           d.entities[2].end()));
    EXPECT_EQ(d.entities[3][1], text(6, "HIDDEN"));
    EXPECT_EQ(d.entities[3][2], text(8, "GREEN"));
    EXPECT_EQ(d.entities[3][14], text(1000, "TC_BEND_ANGLE: -94.056331"));
    EXPECT_EQ(d.entities[4].size(), 9u);
    for (std::size_t i = 9; i < 13; ++i) {
        EXPECT_EQ(d.entities[i].size(), 9u) << "holes carry no annotation";
    }
    // One entry, although eight entities name the application.
    const vnstd::vector<GroupList> appid{GroupList{text(2, "TC_BEND_DATA"), integer(70, 0)}};
    EXPECT_EQ(d.tables.at(TableName::APPID), appid);
    EXPECT_EQ(builder.registeredApplications(), std::set<std::string>{"TC_BEND_DATA"});
    ASSERT_EQ(d.tables.size(), 3u);
    EXPECT_EQ(d.tables.begin()->first, TableName::LTYPE);
    EXPECT_EQ(d.tables.rbegin()->first, TableName::APPID);

    // Rebuilding gives the same document, not an accumulated one.
    const Document first = d;
    // The earlier state was copied into first, so the comparison is not between the builder's
    // document and itself.
    ASSERT_TRUE(builder.createDocument());
    EXPECT_EQ(builder.document(), first);
}

TEST(DxfScene, ABendLineWithoutSegmentsStillRegistersItsApplication)
{
    Scene s;
    // Registration goes by the object and its bend angle, not by the entities that come out of it,
    // so an empty path is enough.
    s.add(Path{}, style(scene::Color::bendLine), bend(0.5));
    const Document d = documentOf(s);
    EXPECT_TRUE(d.entities.empty());
    EXPECT_EQ(d.tables.at(TableName::APPID).size(), 1u);
}

TEST(DxfScene, DrawingOrderAndGroupsStoppedAtATextOrPoint)
{
    Scene s;
    s.add(Segment(0, 0, 1, 0), {}, atZ(2));       // index 0
    s.add(Path{Segment(0, 1, 1, 1)}, {}, atZ(1)); // index 1
    s.add(Segment(0, 2, 1, 2), {}, atZ(1));       // index 2
    // The text ends this group: the segment before it is written, the path after it is not. The
    // next group is drawn as usual.
    s.add(Group{{Segment(0, 3, 1, 3), Text{"stop"}, Path{Segment(0, 4, 1, 4)}}}, {}, atZ(3));
    s.add(Group{{Polygon(createRectangle(0, 5, 1, 6)), Point2d(0, 0)}}, {}, atZ(4));
    const Document d = documentOf(s, false);
    // Start heights in drawing order: by z first, and by order of adding where z is equal, so
    // index 1 and 2 come before 0. The last four are the sides of the rectangle.
    const double expectedY[] = {1, 2, 0, 3, 5, 6, 6, 5};
    ASSERT_EQ(d.entities.size(), std::size(expectedY));
    // Index 4 of a line is group 20, the y of its start.
    for (std::size_t i = 0; i < std::size(expectedY); ++i) {
        EXPECT_EQ(std::get<double>(d.entities[i][4].second), expectedY[i]) << i;
    }
}

TEST(DxfScene, TheFileOfASceneSaysWhatItLeftOut)
{
    Scene s;
    s.add(Segment(0, 0, 1, 0));
    {
        // The capture ends with this block, before the second one below is made.
        d3test::LogCapture log;
        DocumentBuilder builder{s};
        builder.createDocument();
        EXPECT_EQ(dxfText(s), generate(builder.document()));
        EXPECT_TRUE(log.lines().empty());
    }
    s.add(Text{"label"});
    s.add(Point2d(1, 2));
    // The count covers the whole group, also what follows the text that stops it: "label", "stop"
    // and "after" make 3 texts, and the two points are (1, 2) and (0, 0). All of them go into a
    // single warning.
    s.add(Group{{Segment(0, 3, 1, 3), Text{"stop"}, Point2d(0, 0), Text{"after"}}});
    d3test::LogCapture log;
    const std::string written = dxfText(s);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|dxfexport.cpp|DXF export left out 3 texts and 2 points, "
                                                    "which DXF files of scenes cannot hold"});
    EXPECT_NE(written.find("0\r\nLINE\r\n"), std::string::npos);
}

// ---- the bend annotation --------------------------------------------------------------------------

std::vector<std::string> bendLines(const std::string &material, const std::string &thickness,
                                   const std::string &process, const std::string &angle, const std::string &preAngle)
{
    // The method code follows from the process, so the cases need not name it: 0 for a hem, 2
    // otherwise.
    const bool hem = process == "HEM";
    return {"TC_MATERIAL: " + material,
            "TC_THICKNESS: " + thickness,
            "TC_BEND_PROCESS: " + process,
            std::string("TC_BEND_METHOD: ") + (hem ? "0" : "2"),
            "TC_BEND_ANGLE: " + angle,
            "TC_BEND_PREANGLE: " + preAngle,
            "TC_BEND_RADIUS: 2.000000",
            "TC_BEND_FACTOR: 4.500000",
            "TC_BEND_PISTON_ID: P30",
            "TC_BEND_DIE_ID: V12"};
}

TEST(DxfBendData, TenLinesForMaterialsHemsAndDirections)
{
    constexpr double pi = std::numbers::pi;
    struct Case
    {
        const char *name;
        std::string material;
        double thickness;
        double angle;
        std::vector<std::string> expected;
    };
    // The material suffix is ten times the thickness, padded to two places and with six
    // significant digits: 0.5 gives 05, 0.75 gives 7.5, 123456.7 gives 1.23457e+06. The angle is
    // 180 degrees less the bend's size, with the bend's sign: 2.6 rad is 148.969027 degrees and
    // leaves 31.030973, still NORMAL. 2.9 rad leaves 13.842239 and counts as HEM, which also sets
    // a pre-angle of 30 with the same sign. The sign survives at zero, hence -0.000000.
    const Case cases[] = {
        {"Normal", "1.0038", 3, pi / 2, bendLines("St37-30", "3.000000", "NORMAL", "90.000000", "0.000000")},
        {"NormalNegative", "1.0038", 3, -pi / 2, bendLines("St37-30", "3.000000", "NORMAL", "-90.000000", "0.000000")},
        {"PaddedThickness", "1.4301", 0.5, pi / 2, bendLines("1.4301-05", "0.500000", "NORMAL", "90.000000", "0.000000")},
        {"EmptyMaterial", "", 0.5, pi / 2, bendLines("-05", "0.500000", "NORMAL", "90.000000", "0.000000")},
        {"OnlyTheExactMaterialRenamed", "1.00381", 0.75, pi / 2,
         bendLines("1.00381-7.5", "0.750000", "NORMAL", "90.000000", "0.000000")},
        {"SixSignificantDigits", "S", 123456.7, pi / 2,
         bendLines("S-1.23457e+06", "123456.700000", "NORMAL", "90.000000", "0.000000")},
        {"Hem", "S", 12, 2.9, bendLines("S-120", "12.000000", "HEM", "13.842239", "30.000000")},
        {"HemNegative", "S", 12, -2.9, bendLines("S-120", "12.000000", "HEM", "-13.842239", "-30.000000")},
        {"FlatHem", "S", 1, pi, bendLines("S-10", "1.000000", "HEM", "0.000000", "30.000000")},
        {"FlatHemNegative", "S", 1, -pi, bendLines("S-10", "1.000000", "HEM", "-0.000000", "-30.000000")},
        {"JustNoHem", "S", 1, 2.6, bendLines("S-10", "1.000000", "NORMAL", "31.030973", "0.000000")},
        {"JustNoHemNegative", "S", 1, -2.6, bendLines("S-10", "1.000000", "NORMAL", "-31.030973", "0.000000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene::SceneData sceneData;
        sceneData.material = c.material;
        sceneData.thickness = c.thickness;
        EXPECT_EQ(bendDataLines(bend(c.angle), sceneData), c.expected);
    }
}

TEST(DxfBendData, EmptyDieGroupsLeaveTheKeys)
{
    scene::ObjectData data;
    data.bendAngle = 1;
    // Default scene data has no material, and its thickness comes out as the padded 00. Empty die
    // groups keep their key and the blank after the colon, so the count of ten lines and their
    // positions do not depend on the data.
    const auto lines = bendDataLines(data, {});
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "TC_MATERIAL: -00");
    EXPECT_EQ(lines[8], "TC_BEND_PISTON_ID: ");
    EXPECT_EQ(lines[9], "TC_BEND_DIE_ID: ");
}

} // namespace

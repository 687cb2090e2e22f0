// GEO models as layered drawings, the import of GEO bytes, the text of a handle and the
// comparison of models.

#include "geosupport.hpp"
#include "logcapture.hpp"

#include "vngeogeo/d2/geo/geodrawing.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace geotest;
using vngeo::d2::Layered;

namespace {

// The handle becomes owner of the model that was just read; nothing else refers to it.
std::shared_ptr<vngeo::d2::GeoLocal> handleOf(const std::string &text)
{
    return vngeo::d2::makeGeoLocal(read(text));
}

// Empty when some element or placement of the model cannot be drawn; a drawing without paths is a
// different, present result.
std::optional<Layered> drawing(const std::string &text)
{
    return vngeo::d2::geoToLayered(handleOf(text));
}

// A part with points 1 (0, 0), 2 (10, 0), 3 (10, 10), 4 (0, 10), 5 (5, 5) and `sections`.
std::string square(const std::string &sections)
{
    return file(part(points({{1, 0, 0}, {2, 10, 0}, {3, 10, 10}, {4, 0, 10}, {5, 5, 5}}) + sections));
}

// Builds one record: its word, the pen as colour and line type, the lines of its own, and the
// closing mark. Each line gets its break here, so callers pass them without one.
std::string element(const std::string &word, const std::string &pen, std::initializer_list<std::string_view> own)
{
    std::string out = word + "\n" + pen + "\n";
    for (const auto line : own) {
        out.append(line).push_back('\n');
    }
    return out + "|~\n";
}

std::string elements(const std::string &records)
{
    return "#~32\n" + records + "##~~\n";
}

// The contour's values come before its elements, which stand in a nested section of their own. The
// box and area are fixed texts that need not fit the elements, as the tests here look at the paths
// alone.
std::string contour(int type, const std::string &records)
{
    return lines({"#~33", "", "1 " + std::to_string(type) + " 0", "0", "0 0 1", "0 0 0", "1 1 0", "0 0 0", "1", "0",
                  "##~~", "#~331"}) +
           records + lines({"##~~", "#~KONT_END"});
}

// Same nesting as contour(): the values of the bending first, then the section with its lines.
std::string bending(const std::string &records)
{
    return lines({"#~37", "0 0 0", "90 0", "2 0", "0", "", "", "##~~", "#~371"}) + records +
           lines({"##~~", "#~BIEG_END"});
}

// The default ends are the points 1 and 2, which square() puts at (0, 0) and (10, 0). In a part
// with other points the same text gives another line.
std::string line(const std::string &pen, const std::string &points = "1 2")
{
    return element("LIN", pen, {points});
}

// The layer of every layered path, in order.
std::vector<std::uint32_t> layersOf(const Layered &l)
{
    std::vector<std::uint32_t> out;
    for (const auto &p : l.layeredPaths) {
        out.push_back(p.first);
    }
    return out;
}

} // namespace

// One default layer, eight colours times four line types, and four bend layers make 37. They are
// present even when the model has no part.
TEST(GeoLayered, TheThirtySevenLayers)
{
    const auto empty = drawing(header() + "#~EOF\n");
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->layers.size(), 37u);
    EXPECT_TRUE(empty->layeredPaths.empty());
    // The lists of path numbers run parallel to the layers: one for each layer, empty when nothing
    // lies on it.
    EXPECT_EQ(empty->layerToLayeredPathDescriptors, std::vector<std::vector<std::uint32_t>>(37));
    const char *const colours[] = {"Black", "Yellow", "Green", "Cyan", "Blue", "Magenta", "White", "Red"};
    const char *const types[] = {"Solid", "Dashed", "Dotted", "Dash-Dot"};
    for (int number = 0; number < 37; ++number) {
        const auto &layer = empty->layers[static_cast<std::size_t>(number)];
        EXPECT_EQ(layer.number, number);
        // Number 10, for instance, gives (10 - 1) % 8 = 1 and (10 - 1) / 8 = 1, so "Yellow
        // Dashed". Numbers from 33 on take the line type from number - 33.
        const std::string expected = number == 0   ? "Default"
                                     : number > 32 ? std::string("Bend ") + types[number - 33]
                                                   : std::string(colours[(number - 1) % 8]) + " " + types[(number - 1) / 8];
        EXPECT_EQ(layer.name, expected);
    }
}

TEST(GeoLayered, LayersOfPensContoursAndBendLines)
{
    // Colour 8 and line type 4 lie just above the range and go to the default layer 0, while
    // colour -1 counts as colour 0, so "-1 1" gives layer 9.
    const auto free = elements(line("2 1") + line("8 0") + line("0 4") + line("-1 1") + line("1 0"));
    // Elements of this open contour of type 25 land on layer 6 whatever their pen, whereas the
    // closed contour below keeps its pen and gives 16.
    const auto open = contour(25, line("2 1") + line("1 0"));
    const auto closed = contour(24, line("2 1"));
    // Bend lines ignore the colour and use 33 plus the line type: type 2 gives 35 and type 1 gives
    // 34. Type 7 is out of range and falls back to 33.
    const auto bend = bending(line("3 2") + line("5 7") + line("1 1"));
    const auto l = drawing(square(free + open + closed + bend));
    ASSERT_TRUE(l);
    // Free elements, then the contours' elements, then the bend lines.
    EXPECT_EQ(layersOf(*l), (std::vector<std::uint32_t>{16, 0, 0, 9, 7, 6, 6, 16, 35, 33, 34}));
    // The entries are positions in layeredPaths. The five free elements take 0 to 4, so the open
    // contour's two lines are 5 and 6.
    EXPECT_EQ(l->layerToLayeredPathDescriptors[6], (std::vector<std::uint32_t>{5, 6}));
    const auto &first = l->layeredPaths[0].second;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].from, vngeo::Point2d(0, 0));
    EXPECT_EQ(first[0].to, vngeo::Point2d(10, 0));
}

// Six records give just three paths. The PKT, LED and CLIN records are passed over without a path,
// and the missing point 9 that they name does not spoil the drawing.
TEST(GeoLayered, ElementGeometry)
{
    const auto l = drawing(square(elements(element("QUAD", "0 0", {"1 2 3 4", "0 0"}) +
                                           element("CIR", "0 0", {"5", "0.0001"}) +
                                           element("ARC", "0 0", {"5 2 3", "-1"}) + element("PKT", "0 0", {"9"}) +
                                           element("LED", "0 0", {"9 9", "1 1"}) +
                                           element("CLIN", "0 0", {"9", "1 0 0"}))));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->layeredPaths.size(), 3u);
    const auto &quad = l->layeredPaths[0].second;
    ASSERT_EQ(quad.size(), 4u);
    // The fourth side leads from the last corner back to the first, a line that the record does
    // not list as a pair.
    EXPECT_EQ(quad[3].from, vngeo::Point2d(0, 10));
    EXPECT_EQ(quad[3].to, vngeo::Point2d(0, 0));
    const auto &circle = l->layeredPaths[1].second;
    ASSERT_EQ(circle.size(), 1u);
    // A circle starts and ends directly below its centre and runs counter-clockwise. The radius
    // 0.0001 is still accepted; the next test shows 0.00005 refused.
    EXPECT_EQ(circle[0].from, vngeo::Point2d(5, 5 - 0.0001));
    EXPECT_EQ(circle[0].to, circle[0].from);
    EXPECT_EQ(circle[0].type, vngeo::d2::Segment::Type::arcCcw);
    EXPECT_DOUBLE_EQ(vngeo::d2::sweepAngle(circle[0]), 2 * M_PI);
    const auto &arc = l->layeredPaths[2].second[0];
    EXPECT_EQ(arc.type, vngeo::d2::Segment::Type::arcCw);
    // From the centre (5, 5) to (10, 0) it is 5 in both directions, so the radius is the root of
    // 50.
    EXPECT_NEAR(arc.radius, std::sqrt(50.0), 1e-12);
}

// One element that cannot be drawn makes the whole result empty; no partial drawing comes back.
// The missing points lie in a contour and in a bending, to show that those are checked like free
// elements.
TEST(GeoLayered, ModelsThatGiveNoDrawing)
{
    std::string placed = square("");
    // The 15 characters replaced are two rows of the part's matrix. Even 0.9999999 on the diagonal
    // in the next case is refused, so a placement must match the identity more closely than that.
    placed.replace(placed.find("1 0 0 0\n0 1 0 0"), 15, "1 0 0 0\n0.5 1 0 0");
    std::string nearlyIdentity = square("");
    nearlyIdentity.replace(nearlyIdentity.find("0 0 1 0\n0 0 0 1"), 15, "0 0 1 0\n0 0 0 0.9999999");
    // The text has two lines, "AB" and the one passed in. Called with "" the second is empty, and
    // with "CD" the same record can be drawn, which shows that the empty line alone is the cause.
    const auto text = [](const std::string &lines) {
        return element("TXT", "0 0", {"5", "2 0 0", "1 0", "0 0 2", "AB", lines});
    };
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"0.5 off the diagonal", placed},
        {"0.9999999 on the diagonal", nearlyIdentity},
        {"radius 0.00005", square(elements(element("CIR", "0 0", {"5", "0.00005"})))},
        {"direction 0", square(elements(element("ARC", "0 0", {"5 2 3", "0"})))},
        {"direction 2", square(elements(element("ARC", "0 0", {"5 2 3", "2"})))},
        {"empty text line", square(elements(text("")))},
        {"missing anchor", square(elements(element("TXT", "0 0", {"8", "2 0 0", "1 0", "0 0 1", "AB"})))},
        {"missing point of a contour line", square(contour(24, line("0 0", "1 8")))},
        {"missing point of a bend line", square(bending(line("0 0", "8 1")))},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(drawing(c.text)) << c.name;
    }
    EXPECT_TRUE(drawing(square(elements(text("CD")))));

    // Created after the table of cases, so that it holds just the record of the construction
    // circle. That type is refused with a log entry, unlike the passed-over records of the test
    // before.
    d3test::LogCapture log;
    EXPECT_FALSE(drawing(square(elements(element("CCIR", "0 0", {"5", "1"})))));
    const auto records = log.lines();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "error|geoelements.cpp|Unhandled type \"TnGeo::TcConstructionCircleElement\"");
}

// Both parts use the numbers 1 and 2 for different places. A single table for the whole file would
// draw the second line where the first one lies.
TEST(GeoLayered, PartsResolveTheirOwnPoints)
{
    const auto l = drawing(file(part(points({{1, 0, 0}, {2, 1, 0}}) + elements(line("0 0"))) +
                                part(points({{1, 5, 5}, {2, 6, 5}}) + elements(line("0 0")))));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->layeredPaths.size(), 2u);
    EXPECT_EQ(l->layeredPaths[1].second[0].from, vngeo::Point2d(5, 5));
    EXPECT_EQ(l->layeredPaths[1].second[0].to, vngeo::Point2d(6, 5));
}

// Guards against a lookup that uses the number as an index or computes a span from lowest to
// highest: that span does not fit an int here.
TEST(GeoLayered, PointNumbersOfAnySpread)
{
    // Numbers far apart, negative, listed out of order and at the ends of the int range
    // are found as well as numbers from 1 on; a number between them that the part lacks
    // is missing.
    const auto spread = [](const std::string &ends) {
        return file(part(points({{2147483647, 1, 0}, {-2147483648.0, 2, 0}, {-7, 3, 0}, {1000000, 4, 0}, {5, 5, 0}}) +
                         elements(line("0 0", ends))));
    };
    const struct
    {
        const char *ends;
        double fromX;
        double toX;
    } found[] = {{"2147483647 -2147483648", 1, 2}, {"-7 1000000", 3, 4}, {"5 -7", 5, 3}};
    for (const auto &c : found) {
        const auto l = drawing(spread(c.ends));
        ASSERT_TRUE(l) << c.ends;
        ASSERT_EQ(l->layeredPaths.size(), 1u);
        EXPECT_EQ(l->layeredPaths[0].second[0].from, vngeo::Point2d(c.fromX, 0)) << c.ends;
        EXPECT_EQ(l->layeredPaths[0].second[0].to, vngeo::Point2d(c.toX, 0)) << c.ends;
    }
    // Each pair names one absent number beside or between present ones: 6 next to 5, 0 between -7
    // and 5, and 2147483646 just below the largest.
    for (const char *missing : {"5 6", "0 5", "2147483646 5"}) {
        EXPECT_FALSE(drawing(spread(missing))) << missing;
    }
    // Numbers from 1 with a gap: the gap is missing, its neighbours are found.
    const std::string gap = file(part(points({{1, 0, 0}, {2, 1, 0}, {4, 3, 0}}) + elements(line("0 0", "%"))));
    // Works on a copy, so `gap` keeps its placeholder for the next call. The lambda returns a
    // string by value; replace() itself yields a reference to the local copy.
    const auto withEnds = [&](const std::string &ends) {
        std::string text = gap;
        return text.replace(text.find('%'), 1, ends);
    };
    EXPECT_TRUE(drawing(withEnds("2 4")));
    EXPECT_FALSE(drawing(withEnds("2 3")));
    EXPECT_FALSE(drawing(withEnds("4 5")));
}

// Tells three outcomes apart: bytes that are not a GEO file, a file that was read but cannot be
// drawn, and a drawing. Status is 1 for the first two, so `recognised` is what separates them.
TEST(GeoLayered, ImportOfBytes)
{
    const auto none = vngeo::d2::layeredFromGeo("");
    EXPECT_FALSE(none.layeredImport.recognised);
    EXPECT_EQ(none.layeredImport.status, 1);
    EXPECT_EQ(none.layeredImport.reason, "ERROR in line 1: Unexpected end of file.");
    EXPECT_EQ(none.extraData, vngeo::d2::LayeredExtraData{});
    const auto dxf = vngeo::d2::layeredFromGeo("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    EXPECT_FALSE(dxf.layeredImport.recognised);
    // A fault in the last part: nothing of the model is used.
    const std::string good = square(elements(line("0 0")));
    // Cuts the text before the part's end line and puts the file's end line directly behind it,
    // leaving the part unclosed. The valid line read earlier must not appear as a partial result.
    EXPECT_FALSE(vngeo::d2::layeredFromGeo(good.substr(0, good.find("#~END\n#~EOF")) + "#~EOF\n").layeredImport.recognised);

    const auto headerOnly = vngeo::d2::layeredFromGeo(header() + "#~EOF\n");
    EXPECT_TRUE(headerOnly.layeredImport.recognised);
    EXPECT_EQ(headerOnly.layeredImport.status, 0);
    EXPECT_EQ(headerOnly.layeredImport.layered.layers.size(), 37u);
    EXPECT_EQ(headerOnly.layeredImport.reason, "");
    // Thickness, name and material come from the header, so they are filled although the file has
    // no part.
    EXPECT_EQ(headerOnly.extraData, (vngeo::d2::LayeredExtraData{2, "NAME", "MAT"}));

    // Read but not converted: no extra data, though the header holds a thickness.
    const auto refused = vngeo::d2::layeredFromGeo(square(elements(element("ARC", "0 0", {"5 2 3", "0"}))));
    EXPECT_TRUE(refused.layeredImport.recognised);
    EXPECT_EQ(refused.layeredImport.status, 1);
    // Parts are counted from 1 in the message.
    EXPECT_EQ(refused.layeredImport.reason, "an element of part 1 cannot be drawn");
    EXPECT_EQ(refused.extraData, vngeo::d2::LayeredExtraData{});

    // The format's example: a line on Black Solid and an arc of radius 50 on Yellow Solid.
    const auto example = vngeo::d2::layeredFromGeo(exampleDrawing());
    ASSERT_EQ(example.layeredImport.status, 0);
    const auto &paths = example.layeredImport.layered.layeredPaths;
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].first, 1u);
    EXPECT_EQ(paths[1].first, 2u);
    EXPECT_DOUBLE_EQ(paths[1].second[0].radius, 50);
    // An arc length of pi times the radius means a half circle.
    EXPECT_DOUBLE_EQ(paths[1].second[0].length, 50 * M_PI);
    EXPECT_EQ(example.extraData, (vngeo::d2::LayeredExtraData{3, "PLATE-7", "STEEL-30"}));
}

// Covers ownership of the model by the handle, the text written from it, and what happens when
// handle or model is absent.
TEST(GeoLayered, HandlesAndTheirText)
{
    std::shared_ptr<const TnGeo::TiGeoFile> model = read(header() + "#~EOF\n");
    const auto handle = vngeo::d2::makeGeoLocal(std::move(model));
    // The move leaves the caller's pointer empty, so the handle holds the model without a second
    // owner in the test.
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(handle.use_count(), 1);
    // A model without parts: the header section and the end line.
    const std::string text = vngeo::d2::geoText(handle);
    EXPECT_EQ(text, write(*handle->model));
    // Written lines end in carriage return and line feed, though the text that was read had line
    // feeds alone. The 11 characters are "#~1" and "1.03" with their ends; the last 20 below are
    // three such lines.
    EXPECT_EQ(text.substr(0, 11), "#~1\r\n1.03\r\n");
    EXPECT_EQ(text.substr(text.size() - 20), "##~~\r\n#~END\r\n#~EOF\r\n");
    EXPECT_EQ(vngeo::d2::geoText(nullptr), "");
    // A handle without a model is treated like no handle: the text is empty and nothing is
    // dereferenced.
    EXPECT_EQ(vngeo::d2::geoText(std::make_shared<vngeo::d2::GeoLocal>(nullptr)), "");
    // Fills the third line after the thickness, which is empty in the standard header. The rest of
    // the header stays in place because the number of lines does not change.
    EXPECT_EQ(vngeo::d2::geoHeaderText10(handleOf(header().replace(header().find("2\n\n\n\n"), 5, "2\n\n\nTEN\n") +
                                                  "#~EOF\n")),
              "TEN");

    const auto readBack = vngeo::d2::readGeo(exampleDrawing());
    ASSERT_TRUE(readBack);
    EXPECT_EQ(vngeo::d2::geoName(*readBack), "PLATE-7");
    // A text that breaks off after its first line gives an empty result, not a partly filled
    // handle.
    EXPECT_FALSE(vngeo::d2::readGeo("#~1\n"));
}

// Lengths and coordinates may differ by 0.00005 but not by 0.0002, while the kind of an element,
// its point numbers, pen and text must match exactly. Name and date do not count.
TEST(GeoLayered, ModelComparison)
{
    const std::string base = square(elements(line("0 0") + element("CIR", "0 0", {"5", "2"}) +
                                             element("TXT", "0 0", {"5", "2 0 0", "1 0", "0 0 1", "AB"})));
    // Changes the first place where `from` occurs, in a fresh copy of the base text. Short values
    // therefore need context: "MAT\n2\n" reaches the thickness, where a bare "2" would hit
    // something earlier.
    const auto changed = [&](const std::string &from, const std::string &to) {
        std::string text = base;
        return text.replace(text.find(from), from.size(), to);
    };
    const struct
    {
        const char *name;
        std::string text;
        bool same;
    } cases[] = {
        {"the same text", base, true},
        {"another date", changed("01.02.2026", "03.04.2027"), true},
        {"another name", changed("NAME", "OTHER"), true},
        {"thickness 2.00005", changed("MAT\n2\n", "MAT\n2.00005\n"), true},
        {"thickness 2.0002", changed("MAT\n2\n", "MAT\n2.0002\n"), false},
        {"point moved by 0.00005", changed("10 10 0", "10.00005 10 0"), true},
        {"point moved by 0.0002", changed("10 10 0", "10.0002 10 0"), false},
        {"a line between other points", changed("LIN\n0 0\n1 2", "LIN\n0 0\n1 3"), false},
        {"an arc for a line", changed("LIN\n0 0\n1 2\n", "ARC\n0 0\n5 1 2\n1\n"), false},
        {"a chamfer for a line", changed("LIN\n0 0\n1 2", "CHA\n0 0\n1 2"), false},
        {"radius 2.00005", changed("5\n2\n|~", "5\n2.00005\n|~"), true},
        {"radius 2.5", changed("5\n2\n|~", "5\n2.5\n|~"), false},
        {"another text line", changed("AB\n", "AC\n"), false},
        {"another colour", changed("CIR\n0 0", "CIR\n1 0"), false},
        {"one more point", changed("P\n5\n", "P\n6\n7 7 0\n|~\nP\n5\n"), false},
        {"one part more", changed("#~EOF", part("") + "#~EOF"), false},
    };
    // Read once and compared with a newly read model in every row, so even the unchanged row
    // compares two separate objects and cannot pass through equal pointers.
    const auto first = read(base);
    for (const auto &c : cases) {
        EXPECT_EQ(vngeo::d2::sameGeoFile(first, read(c.text)), c.same) << c.name;
    }
    // Two absent models count as the same, one absent model as different. The typed null pointer
    // is what selects the comparison of models here instead of the one for handles.
    EXPECT_TRUE(vngeo::d2::sameGeoFile(std::shared_ptr<const TnGeo::TiGeoFile>(), nullptr));
    EXPECT_FALSE(vngeo::d2::sameGeoFile(first, nullptr));
    // Handles are compared through the models they hold, so two separate handles whose names
    // differ are still the same.
    EXPECT_TRUE(vngeo::d2::sameGeoFile(handleOf(base), handleOf(changed("NAME", "OTHER"))));
    EXPECT_FALSE(vngeo::d2::sameGeoFile(handleOf(base), std::shared_ptr<vngeo::d2::GeoLocal>()));
}

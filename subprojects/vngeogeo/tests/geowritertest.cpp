// The GEO writer: the format's examples written back byte for byte, the renumbering of
// points, the optional lines, and the models it refuses because they would not read back.

#include "geosupport.hpp"

#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "d2/geo/geofile.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

using namespace geotest;

namespace {

// Builds small models in memory, writes them to strings and compares the text, or reads the text
// back and compares the models. Most tests fill a TcPart with only the containers they need and
// pass it to withPart, which takes nothing but the header from the given model and puts that
// single part in place of its parts. The writer ends its lines with CR LF, so expected texts made
// by lines go through crlf first. The last test runs a table of changes over one sample part and
// expects either a named refusal or a faithful reading.
std::shared_ptr<TnGeo::TcGeoFile> withPart(const TnGeo::TiGeoFile &model, std::shared_ptr<const TnGeo::TiPart> part)
{
    auto file = std::make_shared<TnGeo::TcGeoFile>();
    file->setHeader(TnGeo::TcHeader(model.header()));
    file->setParts({std::move(part)});
    return file;
}

// The arguments are point numbers as the part or subpart knows them, not positions in the written
// list. Nothing is looked up here, so a number without a point shows up only when the model is
// written.
std::shared_ptr<TnGeo::TcLineSegment> line(int from, int to)
{
    auto e = std::make_shared<TnGeo::TcLineSegment>();
    e->setStartPoint(from);
    e->setEndPoint(to);
    return e;
}

// The number of lines strictly between the first line `from` and the next line `to`.
int linesBetween(const std::string &text, const std::string &from, const std::string &to)
{
    // Both lines must be in the text, since the results of find are used unchecked. The count runs
    // from the start of `from` to the CR that ends the last line before `to`: the line feed of
    // `from` counts, that of the last line between does not. With two lines between, the feeds of
    // `from` and of the first one give 2; with none, the result is 0.
    const auto start = text.find(from + "\r\n");
    const auto end = text.find("\r\n" + to + "\r\n", start);
    return static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(start),
                                       text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

} // namespace

TEST(GeoWriter, TheFormatsExamplesComeBackByteForByte)
{
    // Byte equality also requires that the examples already number their points in the order the
    // writer chooses, since it renumbers them on each writing.
    for (const std::string &text : {exampleDrawing(), exampleRecords()}) {
        EXPECT_EQ(write(*read(text)), text);
    }
    // A model without parts: the header section and the end line.
    const std::string headerOnly = exampleDrawing().substr(0, exampleDrawing().find("#~3\r\n")) + "#~EOF\r\n";
    EXPECT_EQ(write(*read(headerOnly)), headerOnly);
    // A part with nothing in its containers: its block and end line only.
    auto bare = std::make_shared<TnGeo::TcPart>();
    // Nothing is set on this part, so the expected block shows the defaults: empty texts, zeros
    // throughout and a transformation of zeros rather than the identity.
    const std::string text = write(*withPart(TnGeo::TcGeoFile(), bare));
    const std::string zeros = "0.000000000 0.000000000 0.000000000";
    const std::string matrixLine = "0.000000000 0.000000000 0.000000000 0.000000000";
    // The comparison starts at the part's first line, so the header's defaults play no role. It
    // runs to the end of the text, so an empty section such as "#~31" written for the empty
    // containers would fail it.
    EXPECT_EQ(text.substr(text.find("#~3\r\n")),
              crlf(lines({"#~3", "", "", "", zeros, matrixLine, matrixLine, matrixLine, matrixLine, zeros, zeros, zeros,
                          "0.000000000", "0", "0", "0", "0", "0", "##~~", "#~END", "#~EOF"})));
}

TEST(GeoWriter, RenumbersPointsByXThenY)
{
    auto part = std::make_shared<TnGeo::TcPart>();
    // Sorted by x, then y, the points 9 (10, 5), 3 (10, 20), 1 (20, 0) and 7 (30, 5) become 1, 2,
    // 3 and 4. The line from 9 to 7 must therefore be written as "1 4".
    part->setPoints({{7, {30, 5, 0}}, {3, {10, 20, 0}}, {9, {10, 5, 0}}, {1, {20, 0, 0}}});
    part->setElements({line(9, 7)});
    // A subpart numbers its own points, whatever the part uses.
    auto subpart = std::make_shared<TnGeo::TcSubpart>();
    // Point 200 has the smaller x and becomes 1, point 100 becomes 2, so the line from 100 to 200
    // is written "2 1". Numbering starts again at 1 although the part has used 1 to 4 already.
    subpart->setPoints({{100, {5, 5, 0}}, {200, {1, 9, 0}}});
    subpart->setElements({line(100, 200)});
    part->setSubparts({subpart});
    const std::string text = write(*withPart(TnGeo::TcGeoFile(), part));
    EXPECT_NE(text.find(crlf(lines({"#~31", "P", "1", "10.000000000 5.000000000 0.000000000", "|~", "P", "2",
                                    "10.000000000 20.000000000 0.000000000", "|~", "P", "3",
                                    "20.000000000 0.000000000 0.000000000", "|~", "P", "4",
                                    "30.000000000 5.000000000 0.000000000", "|~", "##~~", "#~32", "LIN", "0 0", "1 4",
                                    "|~", "##~~"}))),
              std::string::npos);
    EXPECT_NE(text.find(crlf(lines({"#~31", "P", "1", "1.000000000 9.000000000 0.000000000", "|~", "P", "2",
                                    "5.000000000 5.000000000 0.000000000", "|~", "##~~", "#~32", "LIN", "0 0", "2 1",
                                    "|~", "##~~", "#~SUB_END"}))),
              std::string::npos);

    // Positions go by their written form: x that differ only beyond the ninth decimal are
    // equal, and y decides; so the text of the reading numbers its points alike.
    auto close = std::make_shared<TnGeo::TcPart>();
    // Both x are written as 1.000000000, so y puts point 1 first and the line reads "1 2".
    // Comparing the unrounded x would put point 2 first and give "2 1"; after a reading the x
    // would be equal, and the second writing would number the points the other way round.
    close->setPoints({{1, {1.0000000001, 0, 0}}, {2, {1, 5, 0}}});
    close->setElements({line(1, 2)});
    const std::string once = write(*withPart(TnGeo::TcGeoFile(), close));
    EXPECT_NE(once.find("LIN\r\n0 0\r\n1 2\r\n"), std::string::npos);
    EXPECT_EQ(write(*read(once)), once);

    // Large and negative coordinates, minus zero beside zero.
    auto spread = std::make_shared<TnGeo::TcPart>();
    spread->setPoints({{1, {2000000.5, 0, 0}}, {2, {999999.25, 0, 0}}, {3, {-3e6, 0, 0}}, {4, {-0.0, 1, 0}},
                       {5, {0, 0, 0}}});
    spread->setElements({line(1, 3), line(4, 5), line(2, 4)});
    const std::string wide = write(*withPart(TnGeo::TcGeoFile(), spread));
    EXPECT_NE(wide.find(crlf(lines({"LIN", "0 0", "5 1", "|~", "LIN", "0 0", "3 2", "|~", "LIN", "0 0", "4 3"}))),
              std::string::npos);
    EXPECT_EQ(write(*read(wide)), wide);
}

TEST(GeoWriter, OptionalLinesOfHeaderAndPartBlock)
{
    TnGeo::TcGeoFile model;
    TnGeo::TcHeader header;
    header.setVersion(1.0);
    model.setHeader(header);
    std::string text = write(model);
    EXPECT_EQ(text.substr(0, 8), "#~1\r\n1\r\n");
    EXPECT_EQ(linesBetween(text, "#~1", "#~END"), 26); // 28 lines with both
    header.setVersion(1.03);
    model.setHeader(header);
    text = write(model);
    EXPECT_EQ(text.substr(0, 11), "#~1\r\n1.03\r\n");
    // Seven lines more than for version 1: 33 between the markers, 35 with both.
    EXPECT_EQ(linesBetween(text, "#~1", "#~END"), 33);
    EXPECT_EQ(write(*read(text)), text);
    // A version that is written as 1.03 comes with the later fields, as a reader wants them.
    header.setVersion(1.0299999);
    header.setIntValue12(4);
    model.setHeader(header);
    text = write(model);
    EXPECT_EQ(text.substr(0, 11), "#~1\r\n1.03\r\n");
    // The 4 comes back only if the writer chose the longer header by the version as written.
    // Comparing the raw 1.0299999 with 1.03 would leave the field out.
    EXPECT_EQ(read(text)->header().intValue12(), 4);

    // The last two block integers: left out in compact mode when the first is 0.
    auto part = std::make_shared<TnGeo::TcPart>();
    // The fourth integer is still 0, so compact mode drops the 9 along with it: 15 lines instead
    // of 17. Once the fourth is 2, both lines are written in compact mode too.
    part->setIntValue5(9);
    EXPECT_EQ(linesBetween(write(*withPart(model, part), true), "#~3", "##~~"), 15);
    EXPECT_EQ(linesBetween(write(*withPart(model, part), false), "#~3", "##~~"), 17);
    part->setIntValue4(2);
    EXPECT_EQ(linesBetween(write(*withPart(model, part), true), "#~3", "##~~"), 17);
}

TEST(GeoWriter, AMissingPointFailsAfterThePointList)
{
    auto part = std::make_shared<TnGeo::TcPart>();
    part->setPoints({{1, {0, 0, 0}}});
    // Point 5 does not exist, so the writer fails when it looks up the new number of the line's
    // end point.
    part->setElements({line(1, 5)});
    std::ostringstream stream;
    try {
        TnGeo::writeGeoFile(*withPart(TnGeo::TcGeoFile(), part), stream, false);
        FAIL() << "written";
    } catch (const std::out_of_range &e) {
        // This is the text libstdc++ gives when std::map::at finds no key; another standard
        // library may word it differently.
        EXPECT_STREQ(e.what(), "map::at");
    }
    const std::string partial = stream.str();
    // The point section is complete and the element section opened before the lookup fails, so a
    // caller is left with a partial text. The refusals in the last test differ: they come before
    // any output.
    EXPECT_NE(partial.find("|~\r\n##~~\r\n#~32\r\n"), std::string::npos);
    EXPECT_EQ(partial.find("#~EOF"), std::string::npos);
}

TEST(GeoWriter, TheStreamAfterwardsAndItsLocale)
{
    // With this facet a stream would print 1234.5 as "1.234,5", which makes any number formatted
    // through the stream's own locale visible in the text.
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };
    const auto model = read(exampleDrawing());
    std::ostringstream stream;
    // The locale takes ownership of the facet and deletes it, so the plain new needs no matching
    // delete.
    stream.imbue(std::locale(std::locale::classic(), new Comma));
    TnGeo::writeGeoFile(*model, stream, false);
    EXPECT_EQ(stream.str(), exampleDrawing());
    std::ostringstream after;
    TnGeo::writeGeoFile(*model, after, false);
    // The writer leaves fixed notation with nine decimals set on the stream, so a caller's next
    // number is printed that way. The 11 is the length of "0.500000000".
    after << 0.5;
    EXPECT_EQ(after.str().substr(after.str().size() - 11), "0.500000000");
}

TEST(GeoWriter, TwoPartCopiesInTwoSections)
{
    const auto model = read(exampleRecords());
    auto part = std::make_shared<TnGeo::TcPart>(*model->parts()[0]);
    // A clone is renamed, so the first copy, which the new part goes on sharing with the model,
    // keeps its name.
    auto second = std::make_shared<TnGeo::TcPartCopy>(*part->partCopies()[0]);
    second->setName("COPY-2");
    part->setPartCopies({part->partCopies()[0], second});
    const auto file = withPart(*model, part);
    const std::string text = write(*file);
    // The second copy must follow the closing "##~~" of the first one's section and open a "#~34"
    // of its own, rather than continue in the same section.
    EXPECT_NE(text.find("###~TEXTINFO\r\n##~~\r\n#~34\r\nCOPY-2\r\n"), std::string::npos);
    const auto again = read(text);
    EXPECT_EQ(again->parts()[0]->partCopies().size(), 2u);
    EXPECT_TRUE(vngeo::d2::sameGeoFile(file, again));
}

// A model that would read back as another drawing is refused, naming the field, and
// nothing reaches the stream; values that read back are written.
TEST(GeoWriter, RefusesModelsThatWouldNotReadBack)
{
    const auto model = read(exampleRecords());
    // The helpers below capture this reference, so `model` has to outlive all the cases.
    const auto &original = *model->parts()[0];
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    using Change = std::function<void(TnGeo::TcHeader &, TnGeo::TcPart &)>;
    // These adapters give each case the same signature, so the table can hold changes to the
    // header and to the part side by side.
    const auto header = [](auto set) { return Change([set](TnGeo::TcHeader &h, TnGeo::TcPart &) { set(h); }); };
    const auto partChange = [](auto set) { return Change([set](TnGeo::TcHeader &, TnGeo::TcPart &p) { set(p); }); };
    const auto attribute = [](std::string value) {
        return Change([value](TnGeo::TcHeader &, TnGeo::TcPart &p) {
            auto a = std::make_shared<TnGeo::TcAttribute>();
            a->setNumber(1);
            // The tested value stands second, behind a harmless one, so a check of the first value
            // alone would not pass. "|~" is the line that ends a record, so only a value exactly
            // equal to it is refused; "|~ " with a blank is written.
            a->setValues({"x", value});
            p.setAttributes({{1, a}});
        });
    };
    const auto bending = [&original](auto set) {
        return Change([set, &original](TnGeo::TcHeader &, TnGeo::TcPart &p) {
            // The bending is cloned before the change because the part copies share their children
            // with `original`; the text, part copy and line helpers do the same.
            auto b = std::make_shared<TnGeo::TcBending>(*original.bendings()[0]);
            set(*b);
            p.setBendings({b});
        });
    };
    const auto text = [&original](std::string line) {
        return Change([line, &original](TnGeo::TcHeader &, TnGeo::TcPart &p) {
            TnGeo::Elements elements = original.elements();
            // The last element of the sample part must be a text, otherwise the cast to a
            // reference throws std::bad_cast.
            auto t = std::make_shared<TnGeo::TcTextElement>(dynamic_cast<const TnGeo::TiTextElement &>(*elements.back()));
            t->setLines({"FIRST", line});
            elements.back() = t;
            p.setElements(elements);
        });
    };
    const auto copyText = [&original](std::string key) {
        return Change([key, &original](TnGeo::TcHeader &, TnGeo::TcPart &p) {
            auto c = std::make_shared<TnGeo::TcPartCopy>(*original.partCopies()[0]);
            c->setTextInfo({{key, "1"}});
            p.setPartCopies({c});
        });
    };
    const auto attributeNumbers = [&original](std::size_t count) {
        return Change([count, &original](TnGeo::TcHeader &, TnGeo::TcPart &p) {
            auto l = std::make_shared<TnGeo::TcLineSegment>(dynamic_cast<const TnGeo::TiLineSegment &>(
                *original.contours()[0]->elements()[0]));
            // The two cases sit on either side of the limit: 16384 numbers are written and read
            // back, 16385 are refused.
            l->setAttributes(TnGeo::IntList(count, 1));
            p.setElements({l});
        });
    };

    const std::string refused = "GEO drawing not written: ";
    const struct
    {
        const char *name;
        Change change;
        std::string expected; // empty: written, and read back as the same drawing
    } cases[] = {
        {"line break in the header name", header([](auto &h) { h.setName("A\nB"); }),
         refused + "the header's name holds a line break"},
        {"carriage return in a header text", header([](auto &h) { h.setText5("A\r"); }),
         refused + "a header text holds a line break"},
        {"line break in the material", header([](auto &h) { h.setMaterial("\n"); }),
         refused + "the header's material holds a line break"},
        {"blank in the date", header([](auto &h) { h.setDate("16. 12.2026"); }),
         refused + "the header's date holds a blank"},
        {"tab in the date", header([](auto &h) { h.setDate("16.12.\t2026"); }), refused + "the header's date holds a blank"},
        {"empty date", header([](auto &h) { h.setDate(""); }), ""},
        {"version not a number", header([](auto &h) { h.setVersion(nan); }),
         refused + "the header's version is not a finite number"},
        {"infinite thickness", header([](auto &h) { h.setThickness(-inf); }),
         refused + "the header's thickness is not a finite number"},
        {"line break in a part's name", partChange([](auto &p) { p.setName("P\r\n"); }),
         refused + "a part's name holds a line break"},
        {"not a number in the transformation",
         partChange([](auto &p) {
             auto m = p.transformation();
             // One entry inside the matrix is spoiled, so a check of the first entry alone would
             // miss it.
             m[7] = std::numeric_limits<double>::quiet_NaN();
             p.setTransformation(m);
         }),
         refused + "a part's transformation is not a finite number"},
        {"infinite point", partChange([](auto &p) { p.setPoints({{1, {0, std::numeric_limits<double>::infinity(), 0}}}); }),
         refused + "a part's point is not a finite number"},
        {"'@' in a key", partChange([](auto &p) { p.setTextInfo({{"A@B", "1"}}); }),
         refused + "a part has a key/value key holding '@'"},
        {"line break in a value", partChange([](auto &p) { p.setTextInfo({{"A", "1\n2"}}); }),
         refused + "a part has a key/value text holding a line break"},
        {"'@' in a value and an empty key", partChange([](auto &p) { p.setTextInfo({{"", "a@b"}}); }), ""},
        {"'@' in a part copy's key", copyText("K@"), refused + "a part copy has a key/value key holding '@'"},
        {"attribute value |~", attribute("|~"), refused + "an attribute value is \"|~\""},
        {"line break in an attribute value", attribute("a\nb"), refused + "an attribute value holds a line break"},
        {"attribute values like |~", attribute("|~ "), ""},
        {"line break in a die group", bending([](auto &b) { b.setUpperDieGroup("UP\n"); }),
         refused + "a bending's upper die group holds a line break"},
        {"line break in a text line", text("SECOND\rLINE"), refused + "a text's line holds a line break"},
        {"empty text line", text(""), ""},
        {"16384 attribute numbers", attributeNumbers(16384), ""},
        {"16385 attribute numbers", attributeNumbers(16385), refused + "an element holds more than 16384 attribute numbers"},
    };
    for (const auto &c : cases) {
        // Each case starts from fresh copies of header and part, so no change carries over into
        // the next one.
        TnGeo::TcHeader h(model->header());
        auto p = std::make_shared<TnGeo::TcPart>(original);
        c.change(h, *p);
        auto changed = std::make_shared<TnGeo::TcGeoFile>();
        changed->setHeader(h);
        changed->setParts({p});
        std::ostringstream stream;
        // Stays empty when nothing is thrown, which is what the accepted cases expect. An
        // exception of another type is not caught here and fails the test.
        std::string message;
        try {
            TnGeo::writeGeoFile(*changed, stream, false);
        } catch (const VNexception &e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.expected) << c.name;
        if (c.expected.empty()) {
            EXPECT_TRUE(vngeo::d2::sameGeoFile(changed, read(stream.str()))) << c.name;
            continue;
        }
        EXPECT_EQ(stream.str(), "") << c.name;
        // The same model must also be refused when its text is requested through a drawing handle,
        // not just by writeGeoFile.
        auto handle = vngeo::d2::makeGeoLocal(std::shared_ptr<const TnGeo::TiGeoFile>(changed));
        EXPECT_THROW((void)vngeo::d2::geoText(handle), VNexception) << c.name;
    }
}

/*
 * Builds GEO texts from nested pieces, runs them through the reader and writer, and loads sample
 * files. Text grows from the inside out: sections go into part(), parts into file(), which puts
 * the header in front and the end marker behind. The pieces use plain line feeds and end with one,
 * so they can be joined with +; the example texts are turned to CR LF by crlf() afterwards. Tests
 * rely on the exact line count of these pieces, so a line added to one moves the lines expected in
 * their messages.
 */
#include "geosupport.hpp"

#include "d2/geo/geofile.hpp"

#include "testsupport.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace geotest {

// Each entry gets a line feed, the last one too, so an empty string makes an empty line and
// results can be joined directly.
std::string lines(std::initializer_list<std::string_view> text)
{
    std::string out;
    for (const auto line : text) {
        out.append(line);
        out.push_back('\n');
    }
    return out;
}

// Expects text with bare line feeds. Text that has been through here once must not come again: CR
// LF would become CR CR LF, which adds a line.
std::string crlf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

std::string header()
{
    return lines({"#~1", "1.03", "0", "01.02.2026", "0 0 0", "100 50 0", "5000", "0", "0.001", "0", "1", "##~~",
                  "#~11", "NAME", "", "", "", "", "MAT", "2", "", "", "", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                  "", "##~~", "#~END"});
}

std::string part(const std::string &sections)
{
    return lines({"#~3", "PART", "LASER", "", "0 0 1", "1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1", "0 0 0", "100 50 0",
                  "50 25 0", "5000", "0", "0", "0", "0", "0", "##~~"}) +
           sections + lines({"#~END"});
}

std::string file(const std::string &parts)
{
    return header() + parts + lines({"#~EOF"});
}

// Each inner list must hold three values, the number, x and y, as v is indexed without a look at
// its size. Numbers may repeat, which the test for duplicates uses.
std::string points(std::initializer_list<std::initializer_list<double>> numberXY)
{
    std::string out = "#~31\n";
    for (const auto &p : numberXY) {
        const auto *v = p.begin();
        char buffer[128];
        // 17 significant digits bring any finite double back unchanged, and 7.25 still prints as
        // 7.25. The longest record is about 70 characters, so the buffer has room to spare.
        std::snprintf(buffer, sizeof buffer, "P\n%d\n%.17g %.17g 0\n|~\n", static_cast<int>(v[0]), v[1], v[2]);
        out += buffer;
    }
    return out + "##~~\n";
}

std::uint64_t lineOf(const std::string &text, std::string_view needle)
{
    const auto at = text.find(needle);
    if (at == std::string::npos) {
        throw std::invalid_argument("no such line in the fixture");
    }
    return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::shared_ptr<TnGeo::TcGeoFile> read(const std::string &text)
{
    std::istringstream stream(text);
    return TnGeo::readGeoFile(stream);
}

// An empty result means that the text was accepted. Exceptions of other types pass through and
// fail the test that called.
std::string readError(const std::string &text)
{
    try {
        (void)read(text);
        return {};
    } catch (const TnGeo::TcReadException &e) {
        return e.what();
    }
}

std::string write(const TnGeo::TiGeoFile &model, bool compact)
{
    std::ostringstream stream;
    TnGeo::writeGeoFile(model, stream, compact);
    return stream.str();
}

namespace {

// The block that opens a part section as the format's examples write it (line feeds,
// numbers with nine decimals): the name, laser technology, no text, the normal +z, the
// identity transformation, the box from the origin to (100, 50), the centroid, the area,
// the contour count and four zeros.
std::string exampleBlock(std::string_view name, std::string_view centroid, std::string_view area,
                         std::string_view contours)
{
    return lines({"#~3", name, "LASER", "", "0.000000000 0.000000000 1.000000000",
                  "1.000000000 0.000000000 0.000000000 0.000000000", "0.000000000 1.000000000 0.000000000 0.000000000",
                  "0.000000000 0.000000000 1.000000000 0.000000000", "0.000000000 0.000000000 0.000000000 1.000000000",
                  "0.000000000 0.000000000 0.000000000", "100.000000000 50.000000000 0.000000000", centroid, area, contours,
                  "0", "0", "0", "0", "##~~"});
}

} // namespace

std::string exampleDrawing()
{
    // The three pieces are joined first and converted once, so each line ends in CR LF.
    return crlf(lines({
        "#~1",
        "1.03",
        "0",
        "16.12.2026",
        "0.000000000 0.000000000 0.000000000",
        "100.000000000 50.000000000 0.000000000",
        "3926.990816987",
        "1",
        "0.001000000",
        "0",
        "1",
        "##~~",
        "#~11",
        "PLATE-7",
        "",
        "",
        "",
        "",
        "STEEL-30",
        "3.000000000",
        "",
        "",
        "",
        "1",
        "0",
        "0",
        "0",
        "0",
        "0",
        "0",
        "0",
        "0",
        "",
        "##~~",
        "#~END",
    }) + exampleBlock("", "50.000000000 21.220659079 0.000000000", "3926.990816987", "0") + lines({
        "#~30",
        "MATERIAL@STEEL",
        "#~TTINFO_END",
        "#~31",
        "P",
        "1",
        "0.000000000 0.000000000 0.000000000",
        "|~",
        "P",
        "2",
        "50.000000000 0.000000000 0.000000000",
        "|~",
        "P",
        "3",
        "100.000000000 0.000000000 0.000000000",
        "|~",
        "##~~",
        "#~36",
        "ATT",
        "1",
        "18",
        "MARK",
        "|~",
        "#~ATTRIBUTE_END",
        "#~32",
        "LIN",
        "0 0",
        "1 3",
        "|~",
        "ARC",
        "3 0",
        "2 3 1",
        "1",
        "1",
        "1",
        "|~",
        "##~~",
        "#~END",
        "#~EOF",
    }));
}

std::string exampleRecords()
{
    const std::string drawing = exampleDrawing();
    // The example's header, then a part whose points 1 to 7 lie in writing order.
    std::string text = drawing.substr(0, drawing.find("#~3\r\n"));
    text += crlf(exampleBlock("RECORDS", "50.000000000 25.000000000 0.000000000", "5000.000000000", "1"));
    std::string pointList = "#~31\n";
    for (int i = 1; i <= 7; ++i) {
        // Point i lies at x = 10 * i, so point 4 is at (40, 0, 0) and each number has a position
        // of its own.
        pointList += "P\n" + std::to_string(i) + "\n" + std::to_string(10 * i) + ".000000000 0.000000000 0.000000000\n|~\n";
    }
    text += crlf(pointList + "##~~\n");
    // Counts inside the records have to match what follows them: "0 0 2" in TXT announces its two
    // text lines. The point numbers used must stay within 1 to 7.
    text += crlf(lines({
        // A contour with one of its line records.
        "#~33",
        "",
        "1 24 1",
        "0",
        "0.000000000 0.000000000 1.000000000",
        "0.000000000 0.000000000 0.000000000",
        "100.000000000 50.000000000 0.000000000",
        "50.000000000 25.000000000 0.000000000",
        "5000.000000000",
        "1",
        "##~~",
        "#~331",
        "LIN",
        "0 0",
        "1 2",
        "|~",
        "##~~",
        "#~KONT_END",
        // Every other element kind.
        "#~32",
        "PKT", "1 0", "4", "|~",
        "CHA", "1 0", "4 5", "|~",
        "FIL", "1 0", "6 4 5", "-1", "|~",
        "CIR", "1 0", "6", "12.500000000", "|~",
        "CCIR", "1 0", "6", "12.500000000", "|~",
        "CLIN", "1 0", "4", "1.000000000 0.000000000 0.000000000", "|~",
        "LED", "1 0", "4 5", "2.000000000 0.500000000", "|~",
        "QUAD", "1 0", "4 5 6 7", "0 0", "|~",
        "TXT", "1 0", "4", "5.000000000 0.000000000 0.000000000", "2.000000000 90.000000000", "0 0 2", "FIRST LINE",
        "SECOND LINE", "|~",
        "##~~",
        // A part copy.
        "#~34",
        "COPY-1",
        "1",
        "1.000000000 0.000000000 0.000000000 0.000000000",
        "0.000000000 1.000000000 0.000000000 0.000000000",
        "0.000000000 0.000000000 1.000000000 0.000000000",
        "0.000000000 0.000000000 0.000000000 1.000000000",
        "#~TEXTINFO",
        "ORDER@17",
        "###~TEXTINFO",
        "##~~",
        // A bending with one bend line.
        "#~37",
        "0 0 0",
        "90.000000000 0.000000000",
        "2.000000000 0.000000000",
        "4.500000000",
        "UPPER-A",
        "LOWER-B",
        "##~~",
        "#~371",
        "LIN",
        "4 1",
        "5 6",
        "|~",
        "##~~",
        "#~BIEG_END",
        "#~END",
        "#~EOF",
    }));
    return text;
}

std::string sample(const std::string &name)
{
    std::ifstream in(zorvtest::samplePath("geo/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace geotest

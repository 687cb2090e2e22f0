/*
 * Compares the stroke font with a table that lists its drawn glyphs as text, in units of a cell 2
 * wide and 5 high. parseStrokes turns a row into segments, sameSegment compares them with what
 * glyphOutline returns, and the row number doubles as the expected result of glyphIndex. The
 * remaining tests cover the cell limits, the classification of bytes, scaling with the text
 * height, the half turn between two letters, and the layout of whole texts. The table is constant
 * and the tests share no other state, so their order does not matter.
 */
#include "testshapes.hpp"

#include "vngeo/d2/strokefont.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::d2::glyphIndex;
using vngeo::d2::glyphOutline;
using vngeo::d2::noGlyph;
using vngeo::d2::textToPaths;

using Glyph = std::vector<Path>;

// Corner points that end the small arcs are rounded to six digits, so the arc fit moves
// the given centres by up to this much (glyph units).
constexpr double centreTolerance = 2e-4;
// How far a stroke may reach beyond its cell. The arc fit makes the small arc of "R" that
// joins the bowl to the leg slightly larger than listed (radius 0.25014 about
// (0.24993, 2.49986)), so that it reaches 2.05e-4 beyond the cell's left edge; every other
// stroke stays within 1e-4.
constexpr double cellTolerance = 2.1e-4;
// At this text height glyph units and drawing units coincide.
constexpr double cellHeight = 5.0;

// The drawn glyphs in index order, in glyph units. Paths are separated by "|", segments
// by ";". A line is "x0 y0 x1 y1"; an arc "cw|ccw x0 y0 x1 y1 cx cy" with the centre
// handed to the arc fit; a full circle "cw|ccw x y cx cy".
struct ListedGlyph
{
    char character;
    const char *strokes;
};

// Rows must stay in index order: digits at 0 to 9, capitals at 10 to 35, then "_" at 36 and "-" at
// 37. The space, index 38, has no row because its outline holds no strokes. A row inserted in the
// middle shifts the expected index of those after it.
const ListedGlyph listedGlyphs[] = {
    {'0', "2 4 2 1; cw 2 1 0 1 1 1; 0 1 0 4; cw 0 4 2 4 1 4; cw 2 4 1.96594 3.87403 1.75 4; 1.96594 3.87403 0 1"},
    {'1', "0 3 0.782939 4.87403; cw 0.782939 4.87403 1.25 4.75 1 4.75; 1.25 4.75 1.25 0 | 0.75 0 1.75 0"},
    {'2', "cw 0 4 1.86262 3.49414 1 4; 1.86262 3.49414 0.0343456 0.376464;"
          "ccw 0.0343456 0.376464 0.25 0 0.25 0.25; 0.25 0 2 0"},
    {'3', "cw 0 4 1 3 1 4; ccw 1 3 1 2 1 2.5; cw 1 2 0 1 1 1"},
    {'4', "1.75 0 1.75 4.75; ccw 1.75 4.75 1.26666 4.83974 1.5 4.75; 1.26666 4.83974 0.0166636 1.58974;"
          "ccw 0.0166636 1.58974 0.25 1.25 0.25 1.5; 0.25 1.25 2 1.25"},
    {'5', "ccw 0 0.3432 0.350507 2.2413 0.8284 1.1716; cw 0.350507 2.2413 0 2.47021 0.25 2.47021;"
          "0 2.47021 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; 0.25 5 2 5"},
    {'6', "cw 0 1 1 1; cw 0 1 2 5 5 1"},
    {'7', "0 5 1.75 5; cw 1.75 5 1.98012 4.65205 1.75 4.75; 1.98012 4.65205 0 0"},
    {'8', "0.254644 1.66667 1.74536 3.33333; ccw 1.74536 3.33333 0.254644 3.33333 1 4;"
          "0.254644 3.33333 1.74536 1.66667; cw 1.74536 1.66667 0.254644 1.66667 1 1"},
    {'9', "cw 2 4 1 4; cw 2 4 0 0 -3 4"},
    {'A', "0 0 0 4; cw 0 4 2 4 1 4; 2 4 2 0 | 0 2 2 2"},
    {'B', "0 0.25 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; 0.25 5 0.875 5; cw 0.875 5 0.875 2.75 0.875 3.875;"
          "0.875 2.75 0.25 2.75; ccw 0.25 2.75 0.25 2.25 0.25 2.5; 0.25 2.25 0.875 2.25;"
          "cw 0.875 2.25 0.875 0 0.875 1.125; 0.875 0 0.25 0; cw 0.25 0 0 0.25 0.25 0.25"},
    {'C', "cw 2 0 0 2 2 2; 0 2 0 3; cw 0 3 2 5 2 3"},
    {'D', "0 0.25 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; cw 0.25 5 2 3.25 0.25 3.25; 2 3.25 2 1.75;"
          "cw 2 1.75 0.25 0 0.25 1.75; cw 0.25 0 0 0.25 0.25 0.25"},
    {'E', "2 0 0.25 0; cw 0.25 0 0 0.25 0.25 0.25; 0 0.25 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; 0.25 5 2 5"
          "| 1 2.5 0 2.5"},
    {'F', "0 0 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; 0.25 5 2 5 | 1 2.5 0 2.5"},
    {'G', "cw 1 2 0 1 1 1; 0 1 0 4; cw 0 4 2 4 1 4"},
    {'H', "0 0 0 5 | 0 2.5 2 2.5 | 2 0 2 5"},
    {'I', "0.5 0 1.5 0 | 1 0 1 5 | 0.5 5 1.5 5"},
    {'J', "ccw 0 0 1 1 0 1; 1 1 1 5"},
    {'K', "2 5 0.045192 2.64337; ccw 0.045192 2.64337 0.045192 2.35663 0.25 2.5; 0.045192 2.35663 2 0"
          "| 0 0 0 5"},
    {'L', "0 5 0 0.25; ccw 0 0.25 0.25 0 0.25 0.25; 0.25 0 2 0"},
    {'M', "0 0 0 4.75; cw 0 4.75 0.489236 4.82257 0.25 4.75; 0.489236 4.82257 0.760764 3.92743;"
          "ccw 0.760764 3.92743 1.239236 3.92743 1 4; 1.239236 3.92743 1.510764 4.82257;"
          "cw 1.510764 4.82257 2 4.75 1.75 4.75; 2 4.75 2 0"},
    {'N', "0 0 0 4.75; cw 0 4.75 0.494183 4.80362 0.25 4.75; 0.494183 4.80362 1.50582 0.196383;"
          "ccw 1.50582 0.196383 2 0.25 1.75 0.25; 2 0.25 2 5"},
    {'O', "0 1 0 4; cw 0 4 2 4 1 4; 2 4 2 1; cw 2 1 0 1 1 1"},
    {'P', "0 0 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; cw 0.25 5 0.25 2.75 0.25 3.875; 0.25 2.75 0 2.75"},
    {'Q', "0 1 0 4; cw 0 4 2 4 1 4; 2 4 2 1; cw 2 1 0 1 1 1 | ccw 1 1 2 0 2 1"},
    {'R', "0 0 0 4.75; cw 0 4.75 0.25 5 0.25 4.75; cw 0.25 5 0.25 2.75 0.25 3.875;"
          "ccw 0.25 2.75 0.0574105 2.34016 0.25 2.5; 0.0574105 2.34016 2 0"},
    {'S', "ccw 2 4 0.254644 3.33333 1 4; 0.254644 3.33333 1.74536 1.66667; cw 1.74536 1.66667 0 1 1 1"},
    {'T', "1 0 1 5 | 0 5 2 5"},
    {'U', "0 5 0 1; ccw 0 1 2 1 1 1; 2 1 2 5"},
    {'V', "0 5 0.755363 0.198497; ccw 0.755363 0.198497 1.244637 0.198497 1 0.25; 1.244637 0.198497 2 5"},
    {'W', "2 5 2 0.25; cw 2 0.25 1.510764 0.17743 1.75 0.25; 1.510764 0.17743 1.239236 1.07257;"
          "ccw 1.239236 1.07257 0.760764 1.07257 1 1; 0.760764 1.07257 0.489236 0.17743;"
          "cw 0.489236 0.17743 0 0.25 0.25 0.25; 0 0.25 0 5"},
    {'X', "0 5 2 0 | 2 5 0 0"},
    {'Y', "0 5 0.85 4.05; ccw 0.85 4.05 1.15 4.05 1 4.25; 1.15 4.05 2 5 | 1 4 1 0"},
    {'Z', "0 5 1.75 5; cw 1.75 5 1.97752 4.64638 1.75 4.75; 1.97752 4.64638 0.0224838 0.353617;"
          "ccw 0.0224838 0.353617 0.25 0 0.25 0.25; 0.25 0 2 0"},
    {'_', "0 0 2 0"},
    {'-', "0 2.5 2 2.5"},
};

// The listed strokes as raw segments: the centres as listed, not fitted.
Glyph parseStrokes(const std::string &text)
{
    // Starts with one empty path, so an empty text gives one empty path and not an empty glyph.
    Glyph glyph(1);
    std::istringstream paths(text);
    for (std::string pathText; std::getline(paths, pathText, '|');) {
        // A new path is opened only once the last one holds a segment, so the first piece fills
        // the path made above: "0 0 0 5 | 0 2.5 2 2.5 | 2 0 2 5" gives three paths, not four.
        if (!glyph.back().empty()) {
            glyph.emplace_back();
        }
        std::istringstream segments(pathText);
        for (std::string segmentText; std::getline(segments, segmentText, ';');) {
            std::istringstream in(segmentText);
            Segment s;
            s.type = line;
            std::vector<double> v;
            std::string word;
            in >> word;
            // A leading "cw" or "ccw" makes an arc; otherwise the word just read is already the
            // first coordinate of a line and has to be kept, or only three numbers would remain.
            if (word == "cw" || word == "ccw") {
                s.type = word == "cw" ? cw : ccw;
            } else {
                v.push_back(std::stod(word));
            }
            for (double x; in >> x;) {
                v.push_back(x);
            }
            if (s.type == line && v.size() == 4) {
                s.from = Point2d(v[0], v[1]);
                s.to = Point2d(v[2], v[3]);
            } else if (s.type != line && v.size() == 4) { // full circle
                // Equal start and end mark a full circle: "cw 0 1 1 1" starts and ends at (0, 1)
                // about (1, 1), with radius 1.
                s.from = s.to = Point2d(v[0], v[1]);
                s.center = Point2d(v[2], v[3]);
            } else if (s.type != line && v.size() == 6) {
                s.from = Point2d(v[0], v[1]);
                s.to = Point2d(v[2], v[3]);
                s.center = Point2d(v[4], v[5]);
            } else {
                ADD_FAILURE() << "unreadable listed segment \"" << segmentText << "\"";
            }
            glyph.back().push_back(s);
        }
    }
    return glyph;
}

// Compares type, start, end and centre but not the radius. A line's centre is compared too, with
// the one a segment has when parseStrokes leaves it alone.
testing::AssertionResult sameSegment(const Segment &actual, const Segment &listed)
{
    if (actual.type != listed.type) {
        return testing::AssertionFailure() << "type " << actual.type << ", listed " << listed.type;
    }
    // The three tuples have the same type, which the braced list in the loop needs. The ends must
    // agree to 1e-9, while the centre gets the wider tolerance because the arc fit moves it.
    for (auto [a, b, what, tolerance] : {std::tuple{actual.from, listed.from, "start", 1e-9},
                                         std::tuple{actual.to, listed.to, "end", 1e-9},
                                         std::tuple{actual.center, listed.center, "centre", centreTolerance}}) {
        if (auto r = near(a, b, tolerance); !r) {
            return r << " (" << what << ")";
        }
    }
    return testing::AssertionSuccess();
}

TEST(vngeoStrokeFont, EveryGlyphMatchesTheListedStrokesSegmentBySegment)
{
    for (int index = 0; index < static_cast<int>(std::size(listedGlyphs)); ++index) {
        const ListedGlyph &row = listedGlyphs[index];
        SCOPED_TRACE(std::string("glyph \"") + row.character + "\"");
        EXPECT_EQ(glyphIndex(row.character), index);
        const std::optional<Glyph> actual = glyphOutline(row.character, cellHeight);
        const Glyph listed = parseStrokes(row.strokes);
        ASSERT_TRUE(actual);
        ASSERT_EQ(actual->size(), listed.size());
        for (std::size_t p = 0; p < listed.size(); ++p) {
            ASSERT_EQ((*actual)[p].size(), listed[p].size()) << "path " << p;
            for (std::size_t i = 0; i < listed[p].size(); ++i) {
                EXPECT_TRUE(sameSegment((*actual)[p][i], listed[p][i])) << "path " << p << ", segment " << i;
            }
        }
    }
    // The start height of "5" is the double just below 0.3432, not 0.3432 itself.
    EXPECT_EQ(glyphOutline('5', cellHeight)->front().front().from.y(), std::nextafter(0.3432, 0.0));
}

// At this height the cell spans 0 to 2 in x and 0 to 5 in y. End points alone would not show how
// far an arc reaches: the lower arc of "0" runs from (2, 1) to (0, 1) about (1, 1) and touches y =
// 0.
TEST(vngeoStrokeFont, EveryStrokeStaysInsideItsCell)
{
    for (const ListedGlyph &row : listedGlyphs) {
        const Glyph glyph = glyphOutline(row.character, cellHeight).value();
        for (const Path &path : glyph) {
            for (const Segment &s : path) {
                const auto box = vngeo::d2::boundingBox(s);
                EXPECT_TRUE(box.lower.x() > -cellTolerance && box.lower.y() > -cellTolerance &&
                            box.upper.x() < 2 + cellTolerance && box.upper.y() < 5 + cellTolerance)
                    << "glyph \"" << row.character << "\": " << s;
            }
        }
    }
}

TEST(vngeoStrokeFont, GlyphIndexClassifiesEveryByte)
{
    const std::pair<char, int> listed[] = {
        {'a', 39}, {'!', 39}, {'@', 39}, {'`', 39}, {'\t', 39}, {' ', 38},
        {'-', 37}, {'_', 36}, {'Z', 35}, {'A', 10}, {'0', 0},
    };
    for (auto [c, expected] : listed) {
        EXPECT_EQ(glyphIndex(c), expected) << "byte " << int(static_cast<unsigned char>(c));
    }
    // Where char is signed these bytes become negative, 200 for instance becomes -56, so an index
    // taken from the plain char value could go wrong.
    for (int byte = 128; byte <= 255; ++byte) {
        EXPECT_EQ(glyphIndex(static_cast<char>(byte)), noGlyph) << "byte " << byte;
    }
    // Every byte against the rule: digits, capitals, "_", "-" and the space, nothing else.
    for (int byte = 0; byte <= 255; ++byte) {
        int expected = noGlyph;
        if (byte >= '0' && byte <= '9') {
            expected = byte - '0';
        } else if (byte >= 'A' && byte <= 'Z') {
            // Capitals follow the ten digits: "Z" is 10 + 90 - 65 = 35.
            expected = 10 + byte - 'A';
        } else if (byte == '_' || byte == '-' || byte == ' ') {
            expected = byte == '_' ? 36 : byte == '-' ? 37 : 38;
        }
        EXPECT_EQ(glyphIndex(static_cast<char>(byte)), expected) << "byte " << byte;
    }
}

TEST(vngeoStrokeFont, GlyphOutlinesAtATextHeight)
{
    // The space has an outline without paths, while characters outside the font have no outline;
    // comparing the optional with Glyph{} fails if it is empty.
    EXPECT_EQ(glyphOutline(' ', 10), Glyph{});
    EXPECT_FALSE(glyphOutline('!', 10));
    EXPECT_FALSE(glyphOutline('a', 10));
    // Every stroke collapses at height 0.
    EXPECT_FALSE(glyphOutline('T', 0));

    // Height 10 doubles glyph units: the listed "0 2.5 2 2.5" becomes (0, 5) to (4, 5).
    EXPECT_EQ(glyphOutline('-', 10), (Glyph{{Segment(0, 5, 4, 5)}}));
    EXPECT_EQ(glyphOutline('_', 10), (Glyph{{Segment(0, 0, 4, 0)}}));

    // The full clockwise circle of radius 2, then the clockwise arc of radius 10.
    const std::optional<Glyph> six = glyphOutline('6', 10);
    // The listed row of "6" with its numbers doubled. The centre of the second arc fits radius 10
    // at both ends: 10 from (0, 2), and the root of 36 + 64 from (4, 10).
    const Glyph expectedSix = parseStrokes("cw 0 2 2 2; cw 0 2 4 10 10 2");
    ASSERT_TRUE(six);
    ASSERT_EQ(six->size(), 1u);
    ASSERT_EQ(six->front().size(), expectedSix.front().size());
    for (std::size_t i = 0; i < expectedSix.front().size(); ++i) {
        const Segment &listed = expectedSix.front()[i];
        EXPECT_TRUE(sameSegment(six->front()[i], listed)) << "segment " << i;
        // sameSegment leaves the radius out, so it is checked here against the distance from start
        // to centre.
        EXPECT_NEAR(six->front()[i].radius, vngeo::distance(listed.from, listed.center), 1e-9) << "segment " << i;
    }
}

TEST(vngeoStrokeFont, WIsMTurnedAboutTheCellCentre)
{
    for (double height : {cellHeight, 7.0}) {
        const Glyph m = glyphOutline('M', height).value();
        const Glyph w = glyphOutline('W', height).value();
        ASSERT_EQ(w.size(), m.size());
        for (std::size_t p = 0; p < m.size(); ++p) {
            // A half turn sends (x, y) to (0.4 * height - x, height - y), the cell being 0.4 *
            // height wide. At height 5 the start (0, 0) of "M" goes to (2, 5), the start of "W". A
            // half turn keeps the sense of arcs, so "cw" stays "cw".
            const Path turned =
                mapped(m[p], [height](Point2d q) { return Point2d(0.4 * height - q.x(), height - q.y()); });
            EXPECT_TRUE(vngeo::d2::isEqual(w[p], turned, 1e-9)) << "height " << height << ", path " << p;
        }
    }
}

struct TextRow
{
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char *name;
    friend void PrintTo(const TextRow &row, std::ostream *os) { *os << row.name; }
    std::string_view text;
    double height;
    Path expected;
};

class StrokeFontText : public testing::TestWithParam<TextRow>
{
};

// The expected rows put neighbouring positions 0.55 * height apart: at height 2 the stem of "T",
// at x = 0.4 in its cell, moves to 1.5 at the second position and to 2.6 at the third.
TEST_P(StrokeFontText, LaysOutOneLineAtFixedPitch)
{
    const TextRow &row = GetParam();
    const Path actual = textToPaths(row.text, row.height);
    EXPECT_TRUE(vngeo::d2::isEqual(actual, row.expected, 1e-12)) << testing::PrintToString(actual);
}

// The rows separate a character that draws nothing from one that takes no room: "a", the space and
// each byte of a multi-byte character leave a gap of one position, and height 0 gives an empty
// path.
INSTANTIATE_TEST_SUITE_P(
    vngeoStrokeFont, StrokeFontText,
    testing::Values(
        TextRow{"empty", "", 2, {}},
        TextRow{"capitalTAtHeight5", "T", 5, {Segment(1, 0, 1, 5), Segment(0, 5, 2, 5)}},
        TextRow{"lowerCaseKeepsItsPosition", "aT", 2, {Segment(1.5, 0, 1.5, 2), Segment(1.1, 2, 1.9, 2)}},
        TextRow{"spaceKeepsItsPosition",
                "T T",
                2,
                {Segment(0.4, 0, 0.4, 2), Segment(0, 2, 0.8, 2), Segment(2.6, 0, 2.6, 2), Segment(2.2, 2, 3, 2)}},
        // "Ä" in UTF-8: two bytes, two empty positions.
        TextRow{"multiByteCharacter", "\xC3\x84T", 2, {Segment(2.6, 0, 2.6, 2), Segment(2.2, 2, 3, 2)}},
        TextRow{"heightZero", "T-", 0, {}}),
    [](const testing::TestParamInfo<TextRow> &info) { return std::string(info.param.name); });

} // namespace

// Operations on single GEO elements: pen layers, the geometry of lines, arcs and texts,
// the interior point test, line splitting, attribute tests.

#include "d2/geo/geoelements.hpp"
#include "vngeo/d2/strokefont.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <stdexcept>

using namespace vngeo::d2;

namespace {

// Points by number, shared by the tests below. The numbers 8, 9 and 42 are left out on purpose:
// the tests use them as points that do not exist, so adding them here would break those checks.
const TnGeo::PointTable table{{1, {0, 0, 0}}, {2, {10, 0, 0}}, {3, {5, 1, 0}}, {4, {4, 0, 0}}, {5, {7, 3, 0}}};

// Arguments are point numbers of the table, not coordinates. Direction 1 gives a counter-clockwise
// arc and -1 a clockwise one.
TnGeo::TcArcSegment arc(int center, int start, int end, int direction)
{
    TnGeo::TcArcSegment a;
    a.setCenterPoint(center);
    a.setStartPoint(start);
    a.setEndPoint(end);
    a.setDirection(direction);
    return a;
}

TnGeo::TcTextElement text(std::vector<std::string> lines, double angle = 0, int anchor = 5)
{
    TnGeo::TcTextElement t;
    t.setPosition(anchor);
    t.setHeight(2);
    t.setLineGap(1);
    t.setAngle(angle);
    t.setLines(std::move(lines));
    return t;
}

// The strokes of one line of text at (7, 3), unturned, as the font draws it.
std::vector<Path> glyphs(const std::string &characters)
{
    std::vector<Path> paths;
    for (const Segment &s : textToPaths(characters, 2)) {
        paths.push_back({translated(s, 7, 3)});
    }
    return paths;
}

// The offset (dx, dy) is what takes `a` onto `b`. The size checks end just this helper, not the
// calling test, but they keep the loop from reading past the shorter list or into an empty path.
void expectSamePaths(const std::vector<Path> &a, const std::vector<Path> &b, double dx = 0, double dy = 0)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), 1u);
        EXPECT_TRUE(isEqual(a[i][0], b[i][0], dx, dy, 1e-9)) << i;
    }
}

} // namespace

// A layer is eight times the line type plus the place of the colour among the eight layer colours,
// counted from 1. Colour 7 is sixth, so (7, 3) gives 24 + 6 = 30; colour 2 is eighth, so (2, 3)
// gives 32. The pens (-1, -1) and (9, 5) outside the range fall back to layer 1.
TEST(GeoElements, PenLayers)
{
    const struct
    {
        int color, lineType, layer;
    } pens[] = {{7, 3, 30}, {1, 0, 7}, {-1, -1, 1}, {9, 5, 1}, {0, 0, 1}, {2, 0, 8}, {0, 1, 9}, {2, 3, 32}, {3, 2, 18}};
    for (const auto &p : pens) {
        EXPECT_EQ(penLayerNumber(p.color, p.lineType), p.layer) << p.color << " " << p.lineType;
    }
    // Bend layers follow the 32 pen layers: 33 plus the line type.
    EXPECT_EQ(bendLayerNumber(0), 33);
    EXPECT_EQ(bendLayerNumber(2), 35);
    EXPECT_EQ(penLayerName(7, 3), "Magenta Dash-Dot");
    EXPECT_EQ(penLayerName(1, 0), "White Solid");
    EXPECT_EQ(penLayerName(3, 1), "Yellow Dashed");
}

TEST(GeoElements, LinesAndArcs)
{
    TnGeo::TcLineSegment line;
    line.setStartPoint(3);
    line.setEndPoint(2);
    const Segment l = lineSegment(line, table);
    EXPECT_EQ(l.type, Segment::Type::line);
    EXPECT_EQ(l.from, vngeo::Point2d(5, 1));
    // A straight segment carries -1 as its radius, which no real arc can have.
    EXPECT_EQ(l.radius, -1);
    EXPECT_DOUBLE_EQ(l.length, std::sqrt(26.0));
    line.setEndPoint(9);
    // A point number that the table lacks is an exception, not a line to some default place.
    EXPECT_THROW((void)lineSegment(line, table), std::out_of_range);

    // The chord 10 is shorter than the diameter 2 sqrt 26: the centre point stays.
    const Segment a = arcSegment(arc(3, 1, 2, 1), table);
    EXPECT_EQ(a.type, Segment::Type::arcCcw);
    EXPECT_DOUBLE_EQ(a.radius, std::sqrt(26.0));
    EXPECT_NEAR(a.center.x(), 5, 1e-12);
    EXPECT_NEAR(a.center.y(), 1, 1e-12);
    // Half the chord is 5 and the centre lies 1 above it, so half the sweep is atan(5 / 1) and the
    // arc turns about 157 degrees.
    EXPECT_NEAR(std::abs(sweepAngle(a)), 2 * std::atan2(5.0, 1.0), 1e-12);
    // Mean distance 5 from (4, 0) and the chord a diameter: a half circle around (5, 0).
    const Segment half = arcSegment(arc(4, 1, 2, -1), table);
    EXPECT_EQ(half.type, Segment::Type::arcCw);
    // The ends lie 4 and 6 away from the stored centre (4, 0). Their mean 5 is exactly half the
    // chord of 10, which leaves the chord's midpoint as the only possible centre.
    EXPECT_DOUBLE_EQ(half.radius, 5);
    EXPECT_EQ(half.center, vngeo::Point2d(5, 0));
    // Start and end alike: a full circle around the centre point, whatever the direction.
    for (const int direction : {1, -4}) {
        const Segment full = arcSegment(arc(3, 4, 4, direction), table);
        EXPECT_EQ(full.center, vngeo::Point2d(5, 1));
        EXPECT_DOUBLE_EQ(full.radius, std::sqrt(2.0));
        // The sign of the sweep depends on the direction, so the two directions are compared by
        // size.
        EXPECT_DOUBLE_EQ(std::abs(sweepAngle(full)), 2 * M_PI);
    }
    EXPECT_THROW((void)arcSegment(arc(8, 1, 2, 1), table), std::out_of_range);
}

TEST(GeoElements, TextStrokes)
{
    // Lower case becomes upper case; characters without a glyph leave a blank.
    expectSamePaths(textPaths(text({"ab"}), table), glyphs("AB"));
    // The sign without a glyph still takes up its width: "B" lies where it would after a real
    // blank.
    expectSamePaths(textPaths(text({"a%b"}), table), glyphs("A B"));
    // Turned by 90 degrees, the second line lies height + gap = 3 further along +x.
    const auto turned = textPaths(text({"A", "A"}, 90), table);
    ASSERT_EQ(turned.size() % 2, 0u);
    // Both lines hold the same letter, so they have equally many strokes, and the first half of
    // the paths belongs to the first line.
    const std::vector<Path> first(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(turned.size() / 2));
    const std::vector<Path> second(turned.begin() + static_cast<std::ptrdiff_t>(turned.size() / 2), turned.end());
    expectSamePaths(first, second, 3, 0);
    // A quarter turn sends a height above the anchor to the left: x = 7 - (y - 3). The glyph's y
    // already contains the anchor's 3, hence the + 3.
    EXPECT_NEAR(first[0][0].from.x(), 7 - glyphs("A")[0][0].from.y() + 3, 1e-9);
    // A line without strokes, a missing anchor and no lines give nothing at all.
    EXPECT_TRUE(textPaths(text({"AB", ""}), table).empty());
    // Characters without glyphs alone leave no stroke, and the text counts as empty, unlike "a%b"
    // above, where the letters remain.
    EXPECT_TRUE(textPaths(text({"%%"}), table).empty());
    EXPECT_TRUE(textPaths(text({"AB"}, 0, 42), table).empty());
    EXPECT_TRUE(textPaths(text({}), table).empty());
}

// Installs a global locale that turns 'a' into 'Z'. The text must still be drawn as "A", so that
// the same drawing results whatever locale the process has set.
TEST(GeoElements, TextStrokesIgnoreTheProcessLocale)
{
    struct Odd : std::ctype<char>
    {
        char do_toupper(char c) const override { return c == 'a' ? 'Z' : std::ctype<char>::do_toupper(c); }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Odd));
    const auto paths = textPaths(text({"a"}), table);
    // Put back before the comparison, so that glyphs() and later tests run with the former locale.
    // The facet needs no delete, because the locale that took it owns it.
    std::locale::global(previous);
    expectSamePaths(paths, glyphs("A"));
}

// The tolerance lies between 0.00009 and 0.0002 and also applies around the ends: (10, 0.00005)
// counts as the end point and is therefore not interior.
TEST(GeoElements, InteriorPoints)
{
    const Segment line(0, 0, 10, 0);
    const struct
    {
        double x, y;
        bool interior;
    } cases[] = {{0, 0, false}, {10, 0.00005, false}, {5, 0.00009, true}, {5, 0.0002, false}, {-1, 0, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(isInteriorPoint(line, {c.x, c.y}), c.interior) << c.x << " " << c.y;
    }
    const Segment circle({0, -1}, {0, -1}, {0, 0}, Segment::Type::arcCcw);
    // The point is both start and end of the circle, but a full circle has no ends, so it counts
    // as interior like any other point on the curve.
    EXPECT_TRUE(isInteriorPoint(circle, {0, -1}));
    EXPECT_TRUE(isInteriorPoint(circle, {1, 0}));
    EXPECT_FALSE(isInteriorPoint(circle, {0, 0}));
}

TEST(GeoElements, SplitLinesAndAttributeTests)
{
    TnGeo::TcLineSegment line;
    line.setStartPoint(1);
    line.setEndPoint(2);
    line.setColor(4);
    line.setLineType(2);
    line.setAttributes({3, 7});
    line.setChamfer(true);
    // The split works on numbers alone: 9 becomes the end of the first piece and the start of the
    // second. Pen, attributes and the chamfer flag go to both pieces.
    const auto pieces = splitLineElement(line, 9);
    ASSERT_EQ(pieces.size(), 2u);
    const auto &a = dynamic_cast<const TnGeo::TiLineSegment &>(*pieces[0]);
    const auto &b = dynamic_cast<const TnGeo::TiLineSegment &>(*pieces[1]);
    EXPECT_EQ(std::make_pair(a.startPoint(), a.endPoint()), std::make_pair(1, 9));
    EXPECT_EQ(std::make_pair(b.startPoint(), b.endPoint()), std::make_pair(9, 2));
    for (const auto *piece : {&a, &b}) {
        EXPECT_EQ(piece->color(), 4);
        EXPECT_EQ(piece->lineType(), 2);
        EXPECT_EQ(piece->attributes(), (TnGeo::IntList{3, 7}));
        EXPECT_TRUE(piece->isChamfer());
    }

    EXPECT_TRUE(carriesAttribute(line, 7));
    EXPECT_FALSE(carriesAttribute(line, 4));
    EXPECT_TRUE(carriesAnyAttribute({5, 3}, line));
    EXPECT_FALSE(carriesAnyAttribute({5, 4}, line));
    auto contour = std::make_shared<TnGeo::TcContour>();
    // The attributes sit on the second element, so a test that looked at just the first one would
    // fail. The list below also has an empty contour in front, which carries nothing.
    contour->setElements({std::make_shared<TnGeo::TcLineSegment>(), pieces[1]});
    const TnGeo::Contours contours{std::make_shared<TnGeo::TcContour>(), contour};
    EXPECT_TRUE(contourCarriesAnyAttribute({1, 7}, *contour));
    EXPECT_FALSE(contourCarriesAnyAttribute({1, 2}, *contour));
    EXPECT_TRUE(contourCarriesAttribute(contours, 1, 3));
    EXPECT_FALSE(contourCarriesAttribute(contours, 0, 3));
    EXPECT_THROW((void)contourCarriesAttribute(contours, 2, 3), std::out_of_range);
}

// Exactly three lines are accepted; two or four give an empty result. The first two swap places,
// so {"b", "a", "0"} becomes the pair ("a", "b"), and attributeTextEquals compares with the first
// of the pair.
TEST(GeoElements, ParsedAttributes)
{
    const auto parsed = parseAttribute({"b", "a", "0"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::get<0>(*parsed), std::make_pair(std::string("a"), std::string("b")));
    EXPECT_TRUE(attributeTextEquals(parsed, "a"));
    EXPECT_FALSE(attributeTextEquals(parsed, "b"));
    EXPECT_FALSE(parseAttribute({"b", "a"}));
    EXPECT_FALSE(parseAttribute({"b", "a", "0", "1"}));
    // Comparing a result that was not parsed throws instead of answering false, so callers must
    // test it first.
    EXPECT_THROW((void)attributeTextEquals(parseAttribute({}), "a"), std::bad_variant_access);
}

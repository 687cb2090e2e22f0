// The SVG text of scenes: header and scale, element forms, colours and fills, arcs,
// drawing order, number form, and the scenes that give nothing to draw.

#include "testshapes.hpp"

#include "vngeo/d2/svgrenderer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::Box2d;
using vngeo::Vector2d;
using vngeo::d2::Group;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Scene;
using vngeo::d2::SvgRenderer;
using vngeo::d2::Text;
namespace scene = vngeo::d2::scene;
using testing::HasSubstr;
using testing::StartsWith;

const std::string header1600 =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1600.00" )"
    R"(height="1200.00" viewBox="0.00 0.00 1600.00 1200.00">)"
    "\n";

// The settings of a scene rendered for scripts: 1600 x 1200, fitted and centred.
SvgRenderer forScripts(Scene scene, std::optional<Box2d> viewPort = Box2d{})
{
    // The default view port passed here does not hold the fit back: the segment test below relies
    // on it and still expects the segment spread over the canvas.
    SvgRenderer r;
    r.scene = std::move(scene);
    r.canvas = Box2d{{0.0, 0.0}, {1600.0, 1200.0}};
    r.center = true;
    r.fit = true;
    r.viewPort = viewPort;
    return r;
}

// At scale 1 in the scene's own box.
SvgRenderer atOwnScale(Scene scene)
{
    SvgRenderer r;
    r.scene = std::move(scene);
    return r;
}

// The element lines between the header and the closing tag.
std::vector<std::string> elements(const std::string &svg)
{
    // Cuts the text at line breaks, so it suits only output whose labels contain none; it also
    // needs a rendered text, which is why callers assert renderSvg() first.
    std::vector<std::string> lines;
    std::size_t at = svg.find('\n') + 1;
    while (at < svg.size()) {
        const std::size_t end = svg.find('\n', at);
        lines.push_back(svg.substr(at, end - at));
        at = end + 1;
    }
    // The closing tag is checked and dropped here, so the size of the result counts elements
    // alone.
    EXPECT_EQ(lines.back(), "</svg>");
    lines.pop_back();
    return lines;
}

scene::Style styled(double width, scene::Color colour = scene::Color::black)
{
    scene::Style s;
    s.strokeWidth = width;
    s.strokeColor = colour;
    return s;
}

Text textAlong(Vector2d direction, std::string label = "t")
{
    Text t;
    t.text = std::move(label);
    t.position = {10, 20};
    t.xAxis = direction;
    t.yAxis = {-direction.y(), direction.x()};
    return t;
}

// A false result from renderSvg() does not mean that the text is empty: with nothing to draw,
// header and closing tag are still expected, at the canvas size or, without a canvas, at 1 x 1.
TEST(SvgRenderer, EmptyScenesGiveTheBareElement)
{
    auto scripts = forScripts(Scene{});
    EXPECT_FALSE(scripts.renderSvg());
    EXPECT_EQ(scripts.svg, header1600 + "</svg>\n");

    auto own = atOwnScale(Scene{});
    EXPECT_FALSE(own.renderSvg());
    EXPECT_THAT(own.svg, HasSubstr(R"(width="1.00" height="1.00" viewBox="0.00 0.00 1.00 1.00")"));

    // Objects that are all empty groups leave no box to draw: drawn like an empty scene.
    Scene groups;
    groups.add(Group{});
    auto grouped = forScripts(groups);
    EXPECT_FALSE(grouped.renderSvg());
    EXPECT_EQ(grouped.svg, header1600 + "</svg>\n");
}

TEST(SvgRenderer, SegmentIsFittedAndCentredOrKeptAtScaleOne)
{
    Scene scene;
    scene.add(Segment(0, 0, 100, 0), styled(1));
    auto fitted = forScripts(scene);
    ASSERT_TRUE(fitted.renderSvg());
    // The stroke width is taken off on both sides before fitting: (1600 - 2 * 1) / 100 = 15.98, so
    // x runs from 1 to 1 + 1598 = 1599, and y is centred at 600. The stroke width itself is
    // written unscaled.
    EXPECT_EQ(fitted.svg, header1600
                              + R"(<path d="M 1.00,600.00 L 1599.00,600.00 " stroke="black" stroke-width="1.00" )"
                                R"(fill="none" />)" "\n</svg>\n");

    // Twice the stroke width does not fit the canvas height.
    Scene wide;
    wide.add(Segment(0, 0, 100, 0), styled(700));
    // 2 * 700 = 1400 would still leave 200 of the width, but it exceeds the height of 1200. Unlike
    // the empty scenes, this gives no text at all.
    auto tooWide = forScripts(wide);
    EXPECT_FALSE(tooWide.renderSvg());
    EXPECT_EQ(tooWide.svg, "");

    auto own = atOwnScale(scene);
    ASSERT_TRUE(own.renderSvg());
    EXPECT_THAT(own.svg, HasSubstr(R"(viewBox="0.00 0.00 100.00 0.00")"));
    EXPECT_EQ(elements(own.svg).at(0),
              R"(<path d="M 0.00,0.00 L 100.00,0.00 " stroke="black" stroke-width="1.00" fill="none" />)");
}

TEST(SvgRenderer, ViewPortIsFittedAndObjectsOutsideItStayWritten)
{
    Scene scene;
    scene.add(Segment(0, 0, 10, 0));
    // Lies outside the view port and so must not affect the scale, only be mapped with it.
    scene.add(Segment(-100, -100, -90, -100));
    // The view port (0, 0)-(10, 5): s = min(1598 / 10, 1198 / 5) = 159.8, moved by
    // (1600 / 159.8 - 10) / 2 and (1200 / 159.8 - 5) / 2.
    auto r = forScripts(scene, Box2d{{0.0, 0.0}, {10.0, 5.0}});
    ASSERT_TRUE(r.renderSvg());
    const auto lines = elements(r.svg);
    ASSERT_EQ(lines.size(), 2u);
    // The vertical move is (1200 - 5 * 159.8) / 2 = 200.5 in canvas units, and y is counted down
    // from the canvas height, so y = 0 lands at 1200 - 200.5 = 999.5.
    EXPECT_THAT(lines[0], StartsWith(R"(<path d="M 1.00,999.50 L 1599.00,999.50 ")"));
    EXPECT_THAT(lines[1], StartsWith(R"(<path d="M -15979.00,16979.50 L -14381.00,1697)"));

    // An inverted view port is replaced by the scene's box.
    auto inverted = forScripts(scene, Box2d{{10.0, 10.0}, {0.0, 0.0}});
    auto unset = forScripts(scene, std::nullopt);
    inverted.renderSvg();
    unset.renderSvg();
    EXPECT_EQ(inverted.svg, unset.svg);
}

TEST(SvgRenderer, TextsAreTurnedAgainstTheMirroringAndEscaped)
{
    struct Case
    {
        const char *name;
        Vector2d direction;
        std::string transform;
    };
    // 0.01 degrees below the x axis, in radians. The expected turn is a whole degree, 1.00, not
    // 0.01.
    const double tiny = -0.01 * std::numbers::pi / 180;
    const std::vector<Case> cases{
        {"along x", {1, 0}, ""},
        {"along y", {0, 1}, R"~( transform="rotate(-90.00,10.00,-20.00)")~"},
        {"backwards", {-1, 0}, R"~( transform="rotate(-180.00,10.00,-20.00)")~"},
        {"slightly below x", {std::cos(tiny), std::sin(tiny)}, R"~( transform="rotate(1.00,10.00,-20.00)")~"},
    };
    for (const Case &c : cases) {
        Scene scene;
        scene.add(textAlong(c.direction), styled(1, scene::Color::red));
        auto r = atOwnScale(scene);
        r.canvas = Box2d{{0.0, 0.0}, {100.0, 0.0}}; // Y = -y
        ASSERT_TRUE(r.renderSvg()) << c.name;
        // The turn is about the mapped position (10, -20), while the y attribute is -20 + 16 = -4,
        // one font size further down. Text along x gets no transform at all.
        EXPECT_EQ(elements(r.svg).at(0), R"(<text x="10.00" y="-4.00")" + c.transform
                                             + R"( stroke="red" stroke-width="1.00" fill="red" font-size="16.00px" )"
                                               R"(font-family="sans-serif">t</text>)")
            << c.name;
    }

    Scene scene;
    scene::Style style = styled(1, scene::Color::none);
    style.fontFamily = "A&\"B<";
    scene.add(textAlong({1, 0}, "a<b&c>\"d"), style);
    auto r = atOwnScale(scene);
    ASSERT_TRUE(r.renderSvg());
    const std::string line = elements(r.svg).at(0);
    // Text is filled with its stroke colour, so none shows up in both places.
    EXPECT_THAT(line, HasSubstr(R"(stroke="none" stroke-width="1.00" fill="none")"));
    // A quote is escaped in the attribute, which it would end, but stays as it is in the element's
    // text.
    EXPECT_THAT(line, HasSubstr(R"(font-family="A&amp;&quot;B&lt;">a&lt;b&amp;c&gt;"d</text>)"));

    // Characters that XML does not allow become U+FFFD; tab and line feed stay, and so do
    // U+FFFD itself and U+EFFF, whose UTF-8 is close to that of U+FFFE and U+FFFF.
    Scene controls;
    scene::Style family = styled(1, scene::Color::black);
    family.fontFamily = std::string("F\x01", 2);
    // The literals are split because \x01b would be read as one longer hex number. The length 4 is
    // given, and the null is added as a single char, since it would end a string converted from a
    // plain literal.
    const std::string label = std::string("a\x01" "b\x0b", 4) + '\0' + "c\td\ne\xEF\xBF\xBE\xEF\xBF\xBF"
                              "\xEF\xBF\xBD\xEE\xBF\xBF";
    controls.add(textAlong({1, 0}, label), family);
    auto c = atOwnScale(controls);
    ASSERT_TRUE(c.renderSvg());
    const std::string replaced = "\xEF\xBF\xBD";
    // Compared with the whole text and not through elements(), which would cut the label at its
    // line feed. Three replacements follow "e": two for the forbidden characters, and U+FFFD
    // itself unchanged.
    EXPECT_THAT(c.svg, HasSubstr("font-family=\"F" + replaced + "\">a" + replaced + "b" + replaced + replaced
                                 + "c\td\ne" + replaced + replaced + replaced + "\xEE\xBF\xBF</text>"));
}

TEST(SvgRenderer, PointsColoursAndFills)
{
    Scene scene;
    scene.add(Point2d(1, 2), styled(1.5, scene::Color::bendLineUp));
    auto r = atOwnScale(scene);
    ASSERT_TRUE(r.renderSvg());
    // A point becomes a filled circle whose radius is twice the stroke width: 2 * 1.5 = 3. The
    // stroke colour serves as fill.
    EXPECT_EQ(elements(r.svg).at(0), R"(<circle cx="1.00" cy="2.00" r="3.00" stroke-width="0" fill="green" />)");

    struct Colour
    {
        scene::Color colour;
        const char *name;
    };
    for (const Colour &c : std::vector<Colour>{{scene::Color::closedContour, "black"},
                                               {scene::Color::bendLineUp, "green"},
                                               {scene::Color::engraving, "yellow"},
                                               {scene::Color::none, "none"},
                                               {scene::Color::sienna, "sienna"}}) {
        Scene s;
        s.add(Segment(0, 0, 1, 1), styled(1, c.colour));
        auto rendered = atOwnScale(s);
        rendered.renderSvg();
        EXPECT_THAT(rendered.svg, HasSubstr(std::string("stroke=\"") + c.name + "\"")) << c.name;
    }

    struct Fill
    {
        vngeo::Vector<double, 4> colour;
        const char *fill;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The hex digits expected for opaque colours match a channel times 256, cut to a whole number
    // and capped at 255: 0.75 gives 192 = c0, 0.05 gives 12.8 and so 0c, 1.0 gives ff. Scaling by
    // 255 would turn 0.75 into 191 = bf instead. Opacity below 1 selects the rgba form, and 0
    // gives none.
    for (const Fill &f : std::vector<Fill>{{{0.75, 0.75, 0.75, 1.0}, "#c0c0c0"},
                                           {{1.0, 0.0, 0.05, 1.0}, "#ff000c"},
                                           {{0.0, 0.0, 1.0, 0.05}, "rgba(0.00%,0.00%,100.00%,0.05)"},
                                           {{0.2, 0.4, 0.6, 0.5}, "rgba(20.00%,40.00%,60.00%,0.50)"},
                                           {{1, 1, 1, 0}, "none"},
                                           // Out of range clamps; not a number counts as 0.
                                           {{1.5, -0.2, nan, 1.0}, "#ff0000"},
                                           {{0.5, 0.5, 0.5, 2.0}, "#808080"}}) {
        Scene s;
        scene::Style style;
        style.fillColor = f.colour;
        s.add(Polygon(square(0, 0, 1)), style);
        auto rendered = atOwnScale(s);
        rendered.renderSvg();
        EXPECT_THAT(rendered.svg, HasSubstr(std::string("fill=\"") + f.fill + "\" fill-rule=\"evenodd\""))
            << f.fill << "\n"
            << rendered.svg;
    }
}

TEST(SvgRenderer, PathDataOfPolygonsArcsAndDashes)
{
    Scene scene;
    scene::Style dashed;
    dashed.strokeStyle = scene::StrokeStyle::dashed;
    scene.add(Polygon(square(0, 0, 2)), dashed);
    InnerOuterPolygon holed;
    holed.outerPolygon = Polygon(square(0, 0, 4));
    holed.innerPolygons.push_back(Polygon(square(1, 1, 1)));
    scene.add(holed);
    scene.add(Path{Segment({1, 0}, {0, 1}, {0, 0}, ccw), Segment({0, 1}, {1, 0}, {0, 0}, cw)});
    scene.add(circle({0, 0}, 1).front());
    scene.add(Segment({1, 0}, {0, -1}, {0, 0}, ccw)); // 270 degrees
    auto r = atOwnScale(scene);
    r.canvas = Box2d{{0.0, 0.0}, {10.0, 0.0}}; // Y = -y
    ASSERT_TRUE(r.renderSvg());
    const auto lines = elements(r.svg);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], R"(<path d="M 0.00,0.00 L 2.00,0.00 L 2.00,-2.00 L 0.00,-2.00 L 0.00,0.00  Z" )"
                        R"(stroke="black" stroke-width="1.00" stroke-dasharray="10,3" fill="#c0c0c0" )"
                        R"(fill-rule="evenodd" />)");
    // Outer and inner ring run the same way round and share one path element, so the even-odd rule
    // is what leaves the hole unfilled; a nonzero rule would paint it.
    EXPECT_EQ(lines[1], R"(<path d="M 0.00,0.00 L 4.00,0.00 L 4.00,-4.00 L 0.00,-4.00 L 0.00,0.00  Z )"
                        R"(M 1.00,-1.00 L 2.00,-1.00 L 2.00,-2.00 L 1.00,-2.00 L 1.00,-1.00  Z " stroke="black" )"
                        R"(stroke-width="1.00" fill="#c0c0c0" fill-rule="evenodd" />)");
    // Counter-clockwise arcs get the sweep flag 0, clockwise ones 1.
    EXPECT_THAT(lines[2], StartsWith(R"(<path d="M 1.00,0.00 A 1.00 1.00 0 0 0 )"));
    EXPECT_THAT(lines[2], HasSubstr(" A 1.00 1.00 0 0 1 1.00,0.00 \" stroke="));
    // A full circle in two halves.
    EXPECT_EQ(lines[3], R"(<path d="M 1.00,0.00 A 1.00 1.00 0 0 0 -1.00,0.00 A 1.00 1.00 0 0 0 1.00,0.00 " )"
                        R"(stroke="black" stroke-width="1.00" fill="none" />)");
    // 270 degrees: the large flag.
    EXPECT_THAT(lines[4], StartsWith(R"(<path d="M 1.00,0.00 A 1.00 1.00 0 1 0 )"));

    // A full circle so small that its halves are full circles again is still written as
    // two arc commands.
    Scene tiny;
    tiny.add(circle({0, 0}, 1e-5).front());
    auto t = atOwnScale(tiny);
    ASSERT_TRUE(t.renderSvg());
    const std::string tinyPath = elements(t.svg).at(0);
    // A radius of 1e-5 shows as 0.00 with two decimals, so the pattern only counts commands: as
    // [^A]* cannot cross an A, it matches exactly two arcs.
    EXPECT_THAT(tinyPath, testing::ContainsRegex("^<path d=\"M [^A]* A [^A]* A [^A]*\" stroke="));
}

TEST(SvgRenderer, DrawingOrderAndGroups)
{
    Scene scene;
    scene.add(Polygon(square(0, 0, 1)), styled(1, scene::Color::red), atZ(1));
    scene.add(Segment(0, 0, 1, 0), styled(1, scene::Color::blue), atZ(1));
    Group group;
    group.elements.emplace_back(Segment(0, 0, 0, 1));
    group.elements.emplace_back(Point2d(0.5, 0.5));
    // Added after two objects at z = 1 but drawn before them, since lower z comes first. Its style
    // applies to both elements inside.
    scene.add(std::move(group), styled(2, scene::Color::cyan), atZ(0.5));
    scene.add(textAlong({1, 0}), styled(1, scene::Color::green), atZ(2));
    auto r = atOwnScale(scene);
    ASSERT_TRUE(r.renderSvg());
    const auto lines = elements(r.svg);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_THAT(lines[0], HasSubstr(R"(stroke="cyan" stroke-width="2.00")"));
    EXPECT_THAT(lines[1], StartsWith("<circle"));
    EXPECT_THAT(lines[1], HasSubstr(R"(r="4.00" stroke-width="0" fill="cyan")"));
    EXPECT_THAT(lines[2], HasSubstr(R"(stroke="red")")); // added before the segment
    EXPECT_THAT(lines[3], HasSubstr(R"(stroke="blue")"));
    EXPECT_THAT(lines[4], StartsWith("<text"));
}

TEST(SvgRenderer, NumbersAndUndrawableSizes)
{
    // A coordinate that maps to -0.001.
    Scene scene;
    scene.add(Segment(-0.001, 0, 5, 0));
    auto r = atOwnScale(scene);
    // The fixed canvas starts at x = 0, to the right of the segment's start, which therefore stays
    // negative.
    r.canvas = Box2d{{0.0, 0.0}, {5.0, 0.0}};
    ASSERT_TRUE(r.renderSvg());
    EXPECT_THAT(r.svg, HasSubstr("M -0.00,0.00 L 5.00,0.00 "));

    // One point with fit: no finite scale, drawn at scale 1 in the canvas middle.
    Scene point;
    point.add(Point2d(3, 4));
    auto single = forScripts(point);
    ASSERT_TRUE(single.renderSvg());
    // The box of one point has no extent, so a fit would divide 1598 by 0. The radius 2 is twice
    // the default stroke width of 1.
    EXPECT_EQ(elements(single.svg).at(0), R"(<circle cx="800.00" cy="600.00" r="2.00" stroke-width="0" fill="black" />)");

    // Objects without segments give no element.
    Scene hollow;
    hollow.add(Path{});
    hollow.add(Polygon());
    hollow.add(InnerOuterPolygon{});
    // This one segment gives the scene something to draw, so that renderSvg() can be expected to
    // return true, and it is the single element counted below.
    hollow.add(Segment(0, 0, 1, 0));
    auto h = atOwnScale(hollow);
    ASSERT_TRUE(h.renderSvg());
    EXPECT_EQ(elements(h.svg).size(), 1u);

    // Numbers too long for the fixed form are written in exponent form.
    Scene far;
    far.add(Segment(0, 0, 1e40, 0));
    auto f = atOwnScale(far);
    ASSERT_TRUE(f.renderSvg());
    // Only the long number changes form: the 0 beside it is still written as 0.00.
    EXPECT_THAT(f.svg, HasSubstr("L 1.00e+40,0.00 "));
}

} // namespace

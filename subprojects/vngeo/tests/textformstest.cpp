/*
 * Pins the exact text that segments, paths, polygons and regions give, both as C++ source from
 * toConstructorString and through stream output. The larger expected strings are built from the
 * text of their parts, so a change in a segment's form shows in its own test first, while the
 * path, polygon and region checks pin the nesting, commas and line ends around it.
 */
#include "testshapes.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace vngeotest;
using vngeo::d2::toConstructorString;

const Segment someLine(Point2d(0, 0), Point2d(1, 2));
const Segment someArc(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), ccw);

TEST(vngeoTextForms, SegmentSourceText)
{
    EXPECT_EQ(toConstructorString(someLine), "vngeo::d2::Segment(vngeo::Point2d(0, 0), vngeo::Point2d(1, 2))");
    Segment arc;
    // 0.1 has no exact binary form; the expected text shows it with 20 significant digits, enough
    // to read back the same double.
    arc.from = Point2d(0.1, 0);
    arc.to = Point2d(0, 1);
    arc.type = cw;
    EXPECT_EQ(toConstructorString(arc),
              "vngeo::d2::Segment(vngeo::Point2d(0.10000000000000000555, 0), vngeo::Point2d(0, 1), "
              "vngeo::Point2d(0, 0), vngeo::d2::Segment::Type::arcCw)");
    // A default segment has the undefined type and gives no text at all.
    EXPECT_EQ(toConstructorString(Segment()), "");
}

TEST(vngeoTextForms, PathPolygonAndRegionSourceText)
{
    // Without a name the text ends in a bare brace, as an expression nested in another; with a
    // name it ends in a semicolon, as a declaration.
    EXPECT_EQ(toConstructorString(Path{}, ""), "vngeo::d2::Path {\n}\n");
    EXPECT_EQ(toConstructorString(Path{}, "p"), "vngeo::d2::Path p{\n};\n");
    const std::string lineText = toConstructorString(someLine);
    EXPECT_EQ(toConstructorString(Path{someLine}, "p"), "vngeo::d2::Path p{\n\t" + lineText + ",\n};\n");

    EXPECT_EQ(toConstructorString(Polygon(), ""), "vngeo::d2::Polygon {\nvngeo::d2::Path{\n},\n}\n");
    const std::string polygonText = "vngeo::d2::Polygon {\nvngeo::d2::Path{\n\t" + lineText + ",\n},\n}\n";
    const Polygon one{Path{someLine}};
    EXPECT_EQ(toConstructorString(one, ""), polygonText);

    vngeo::d2::InnerOuterPolygon r;
    r.outerPolygon = one;
    // The polygon's text ends in a line break, so the comma after it starts a new line; the braces
    // that follow hold the inner polygons, here none.
    EXPECT_EQ(toConstructorString(r, "r"), "vngeo::d2::InnerOuterPolygon r{\n" + polygonText + ",{\n},\n};\n");
    r.innerPolygons.push_back(one);
    EXPECT_EQ(toConstructorString(r, ""),
              "vngeo::d2::InnerOuterPolygon {\n" + polygonText + ",{\n" + polygonText + ",\n},\n};\n")
        << "the closing semicolon is always written";
}

TEST(vngeoTextForms, StreamForms)
{
    std::ostringstream out;
    out << someLine << "|" << someArc << "|" << Segment() << "|" << Point2d(1.5, -2);
    EXPECT_EQ(out.str(), "Line from (0, 0) to (1, 2)|Arc (CCW) from (1, 0) to (0, 1) with radius 1 and center (0, 0)|"
                         "UNDEF undefined|(1.5, -2)");
    std::ostringstream types;
    // The value 9 writes nothing, so the full stop directly follows the comma.
    types << Segment::Type::arcCw << "," << Segment::Type::undefined << "," << static_cast<Segment::Type>(9) << ".";
    EXPECT_EQ(types.str(), "Arc (CW),UNDEF,.");
}

} // namespace

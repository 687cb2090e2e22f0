// DXF import: entity geometry, layers and layouts, block references, units and the
// three outcomes of the import.

#include "dxfsupport.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfreader.hpp"
#include "vngeo/d2/polygon.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vngeo::d2;
using dxftest::Drawing;
using dxftest::drawing;
using dxftest::groups;
using dxftest::Groups;
using vngeo::Point2d;

constexpr double tolerance = 1e-9;

// Uses EXPECT, so a wrong x does not hide a wrong y. Callers pass a larger t where a sampled curve
// may stop short of its exact end.
void expectPoint(Point2d actual, double x, double y, double t = tolerance)
{
    EXPECT_NEAR(actual.x(), x, t);
    EXPECT_NEAR(actual.y(), y, t);
}

// The path of one entity given as groups, with the default angle settings.
std::optional<Path> pathOf(const Groups &g, bool counterClockwise = true, double angleBase = 0)
{
    const auto parsed = dxf::parse(dxftest::section("ENTITIES", groups(g)));
    // A POLYLINE with its vertices and SEQEND parses to one entity. The failure is recorded here
    // because the empty result alone would look like the malformed entity that some tests expect.
    if (!parsed || parsed->entities.size() != 1) {
        ADD_FAILURE() << "no single entity";
        return std::nullopt;
    }
    // No value means that the entity is malformed or too large; an empty path means that it is
    // valid but draws nothing. The tests below rely on this difference.
    return dxf::entityPath(parsed->entities.front(), counterClockwise, angleBase);
}

const Groups mirrored{{210, "0"}, {220, "0"}, {230, "-1"}};

// Appends at the very end of the groups. For a POLYLINE that would be behind SEQEND and not in the
// polyline's own head, so polylines write their extrusion out themselves.
Groups with(Groups g, const Groups &extra)
{
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

// Under the extrusion (0, 0, -1) only entities in their own plane's coordinates are
// mirrored in the y axis; LINE, ELLIPSE, SPLINE and 3-D polylines hold world coordinates.
TEST(EntityGeometry, ExtrusionMirrorsOnlyPlaneCoordinates)
{
    // ends holds one pair of points for each expected segment, so its size is also the expected
    // segment count.
    struct Case
    {
        const char *name;
        Groups entity;
        std::vector<std::pair<Point2d, Point2d>> ends;
        Segment::Type firstType;
    };
    // A bulge of 1 is a counter-clockwise half circle. Mirroring turns x = 2 into -2 and reverses
    // the sense, hence arcCw in the two planar cases. Both world-coordinate cases keep their x.
    const Case cases[] = {
        {"LineInWorldCoordinates",
         {{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}},
         {{{1, 2}, {3, 4}}},
         Segment::Type::line},
        {"LightweightBulgeFlips",
         {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}},
         {{{0, 0}, {-2, 0}}},
         Segment::Type::arcCw},
        {"PlanarPolylineBulgeFlips",
         {{0, "POLYLINE"}, {70, "0"}, {210, "0"}, {220, "0"}, {230, "-1"}, {0, "VERTEX"}, {10, "0"}, {20, "0"},
          {42, "1"}, {0, "VERTEX"}, {10, "2"}, {20, "0"}, {0, "SEQEND"}},
         {{{0, 0}, {-2, 0}}},
         Segment::Type::arcCw},
        {"ThreeDimensionalPolylineInWorldCoordinates",
         {{0, "POLYLINE"}, {70, "8"}, {210, "0"}, {220, "0"}, {230, "-1"}, {0, "VERTEX"}, {10, "1"}, {20, "0"},
          {0, "VERTEX"}, {10, "2"}, {20, "0"}, {0, "SEQEND"}},
         {{{1, 0}, {2, 0}}},
         Segment::Type::line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = pathOf(c.entity.front().second == "POLYLINE" ? c.entity : with(c.entity, mirrored));
        ASSERT_TRUE(path);
        ASSERT_EQ(path->size(), c.ends.size());
        EXPECT_EQ(path->front().type, c.firstType);
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            expectPoint((*path)[i].from, c.ends[i].first.x(), c.ends[i].first.y());
            expectPoint((*path)[i].to, c.ends[i].second.x(), c.ends[i].second.y());
        }
    }
    // The half circle of the flipped bulge still bulges away from the drawing's y axis:
    // its centre is the chord's midpoint, its far point below the chord.
    const auto half = pathOf(with({{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}}, mirrored));
    ASSERT_TRUE(half && half->size() == 1);
    // The chord from (0, 0) to (2, 0) has its midpoint at (1, 0), which the mirror takes to (-1,
    // 0).
    expectPoint(half->front().center, -1, 0);

    // An ELLIPSE keeps centre and major axis; its minor axis turns to the other side.
    const Groups quarter{{0, "ELLIPSE"}, {10, "5"}, {20, "0"}, {11, "2"}, {21, "0"}, {40, "0.5"}, {41, "0"},
                         {42, "1.5707963267948966"}};
    // The quarter runs from parameter 0 to pi/2 with a major radius of 2 and a minor radius of 2 *
    // 0.5 = 1. It starts at (5 + 2, 0) and ends at (5, 1), or at (5, -1) when mirrored; the centre
    // stays at x = 5 in both.
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored ellipse" : "ellipse");
        const auto path = pathOf(mirror ? with(quarter, mirrored) : quarter);
        ASSERT_TRUE(path && !path->empty());
        expectPoint(path->front().from, 7, 0);
        expectPoint(path->back().to, 5, mirror ? -1 : 1);
    }

    // The ends are 0.00001 apart, too close for a segment. The line is still valid, so the result
    // is an empty path and not a missing one.
    const auto degenerate = pathOf({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "1.00001"}, {21, "2"}});
    ASSERT_TRUE(degenerate);
    EXPECT_TRUE(degenerate->empty());
}

// A mirrored circle is still listed counter-clockwise, unlike a mirrored ARC, which becomes
// clockwise. Its start is mirrored with it: 5 + 2 = 7 becomes -7, which is then the leftmost
// point.
TEST(EntityGeometry, CirclesAreFullCounterClockwiseArcsFromTheRightmostPoint)
{
    for (const bool mirror : {false, true}) {
        Groups g{{0, "CIRCLE"}, {10, "5"}, {20, "0"}, {40, "2"}};
        if (mirror) {
            g = with(g, mirrored);
        }
        const auto path = pathOf(g);
        ASSERT_TRUE(path && path->size() == 1);
        const Segment &s = (*path)[0];
        EXPECT_EQ(s.type, Segment::Type::arcCcw);
        const double f = mirror ? -1 : 1;
        expectPoint(s.from, 7 * f, 0);
        expectPoint(s.to, 7 * f, 0);
        expectPoint(s.center, 5 * f, 0);
        EXPECT_NEAR(s.radius, 2, tolerance);
        // The circumference 2 * pi * 2; a full circle has equal ends, so its length cannot be told
        // from from and to.
        EXPECT_NEAR(s.length, 4 * std::numbers::pi, 1e-9);
    }
}

// extra is appended to a fixed quarter arc; the two settings are those that pathOf hands on to
// entityPath.
struct ArcCase
{
    const char *name;
    Groups extra;
    bool counterClockwise;
    double angleBase;
    Segment::Type type;
    Point2d from;
    Point2d to;
};

void PrintTo(const ArcCase &c, std::ostream *out)
{
    *out << c.name;
}

class ArcGeometry : public testing::TestWithParam<ArcCase>
{
};

TEST_P(ArcGeometry, FollowsAngleSettingsAndMirror)
{
    const ArcCase &c = GetParam();
    // The common arc has radius 1 about the origin and runs from 0 to 90 degrees, so the expected
    // points are points of the unit circle.
    const auto path = pathOf(with({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}}, c.extra),
                             c.counterClockwise, c.angleBase);
    ASSERT_TRUE(path && path->size() == 1);
    EXPECT_EQ((*path)[0].type, c.type);
    expectPoint((*path)[0].from, c.from.x(), c.from.y());
    expectPoint((*path)[0].to, c.to.x(), c.to.y());
}

// With clockwise angles 90 degrees lies at (0, -1). An angle base of 90 moves the arc to 90
// through 180 degrees, from (0, 1) to (-1, 0). The mirror negates x, so (1, 0) becomes (-1, 0)
// while (0, 1) stays, and the arc runs the other way.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArcGeometry,
    testing::Values(ArcCase{"CounterClockwise", {}, true, 0, Segment::Type::arcCcw, {1, 0}, {0, 1}},
                    ArcCase{"ClockwiseAngles", {}, false, 0, Segment::Type::arcCw, {1, 0}, {0, -1}},
                    ArcCase{"AngleBase", {}, true, 90, Segment::Type::arcCcw, {0, 1}, {-1, 0}},
                    ArcCase{"Mirrored", mirrored, true, 0, Segment::Type::arcCw, {-1, 0}, {0, 1}}),
    [](const testing::TestParamInfo<ArcCase> &info) { return std::string(info.param.name); });

TEST(EntityGeometry, LightweightPolylinesWithBulgesAndClosing)
{
    // Group 70 with the value 1 closes the outline. The 42 behind the first vertex bends the
    // segment that leaves it, not the one that arrives.
    const Groups square{{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"},
                        {20, "0"},         {10, "2"}, {20, "2"}, {10, "0"}, {20, "2"}};
    const auto path = pathOf(square);
    ASSERT_TRUE(path);
    // Three segments join the four vertices and the fourth closes the outline.
    ASSERT_EQ(path->size(), 4u);
    EXPECT_EQ((*path)[0].type, Segment::Type::arcCcw); // a half circle below the chord
    expectPoint((*path)[0].center, 1, 0);
    // The chord is 2 long, so the half circle has radius 1 and length pi.
    EXPECT_NEAR((*path)[0].length, std::numbers::pi, 1e-9);
    EXPECT_EQ((*path)[3].type, Segment::Type::line);
    expectPoint((*path)[3].to, 0, 0); // closed back to the start

    // The last vertex repeats the first: no closing segment; a group 40 between 20 and 42
    // hides the bulge; a repeated vertex replaces the previous one.
    const auto repeated = pathOf({{0, "LWPOLYLINE"}, {70, "1"}, {10, "0"}, {20, "0"}, {40, "0"}, {42, "1"},
                                  {10, "3"}, {20, "0"}, {10, "3"}, {20, "0.00001"}, {42, "-1"}, {10, "3"}, {20, "3"},
                                  {10, "0"}, {20, "0"}});
    ASSERT_TRUE(repeated);
    // Of five vertices, two nearly coincide and count as one. That leaves (0, 0), (3, 0.00001),
    // (3, 3) and (0, 0), joined by three segments. The first vertex's bulge of 1 is lost behind
    // the group 40, so the first segment is a line.
    ASSERT_EQ(repeated->size(), 3u);
    EXPECT_EQ((*repeated)[0].type, Segment::Type::line);
    expectPoint((*repeated)[0].to, 3, 0.00001); // the segment into it ends at its replacement
    // The bulge of -1 comes from the replacing vertex, as the replaced one has none.
    EXPECT_EQ((*repeated)[1].type, Segment::Type::arcCw);
    expectPoint((*repeated)[1].from, 3, 0.00001);
}

TEST(EntityGeometry, HeavyPolylinesReadTheirVertices)
{
    // Here the nearly equal vertex (2, 0.00001) is the one that goes, and (2, 0) keeps its place
    // and its bulge. LWPOLYLINE does the opposite and lets the later vertex win, so the two
    // readers cannot simply share this step.
    const Groups polyline{{0, "POLYLINE"}, {66, "1"},      {70, "1"},  {0, "VERTEX"}, {10, "0"}, {20, "0"},
                          {0, "VERTEX"},   {42, "-1"},     {10, "2"},  {20, "0"},     {0, "VERTEX"}, {10, "2"},
                          {20, "0.00001"}, {42, "1"},      {0, "VERTEX"}, {10, "2"},  {20, "2"}, {0, "SEQEND"}};
    const auto path = pathOf(polyline);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->size(), 3u); // the repeated vertex is dropped with its bulge; closed
    EXPECT_EQ((*path)[0].type, Segment::Type::line);
    EXPECT_EQ((*path)[1].type, Segment::Type::arcCw); // the bulge stands before 10 and still counts
    expectPoint((*path)[1].to, 2, 2);
    expectPoint((*path)[2].to, 0, 0);

    // A polyline without vertices is valid and draws nothing.
    const auto noVertices = pathOf({{0, "POLYLINE"}, {70, "0"}, {0, "SEQEND"}});
    ASSERT_TRUE(noVertices);
    EXPECT_TRUE(noVertices->empty());

    // A polyface mesh is a surface: its points and face records draw nothing.
    const auto mesh = pathOf({{0, "POLYLINE"}, {70, "64"}, {0, "VERTEX"}, {10, "5"}, {20, "5"}, {70, "192"},
                              {0, "VERTEX"}, {10, "0"}, {20, "0"}, {70, "128"}, {71, "1"}, {0, "SEQEND"}});
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->empty());
}

TEST(EntityGeometry, EllipsesSampledOnTheMinorCircle)
{
    // The major radius is 4 and the minor radius 4 * 0.5 = 2. The end parameter must stay the last
    // group, because the overlong case below changes it through back().
    const Groups ellipse{{0, "ELLIPSE"}, {10, "0"},  {20, "0"},       {11, "4"},
                         {21, "0"},      {40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}};
    const auto path = pathOf(ellipse);
    ASSERT_TRUE(path);
    // n = 2 pi / (0.1 / 2), truncated: 125 steps, then the point at 2 pi closes the outline.
    const int n = static_cast<int>(2 * std::numbers::pi / (0.1 / 2));
    EXPECT_EQ(path->size(), static_cast<std::size_t>(n));
    expectPoint(path->front().from, 4, 0);
    expectPoint(path->back().to, 4, 0);
    // Dividing by the radii maps the ellipse to the unit circle. The samples lie on the curve
    // itself and not merely near it, so the bound can be as tight as 1e-12.
    for (const Segment &s : *path) {
        const double x = s.to.x() / 4;
        const double y = s.to.y() / 2;
        EXPECT_NEAR(x * x + y * y, 1, 1e-12);
    }

    Groups overlong = ellipse;
    // 6.3 is just above 2 pi, about 6.2832. A parameter beyond the full turn gives an empty path
    // and not a failure.
    overlong.back().second = "6.3";
    const auto nothing = pathOf(overlong);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
}

TEST(EntityGeometry, SplinesSampledThroughTheirControlPoints)
{
    // Degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots. The fourfold knots at 0 and 1 make
    // the curve begin in the first control point and end in the last.
    const Groups spline{{0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {40, "0"}, {40, "0"},
                        {40, "0"},     {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"},
                        {20, "0"},     {30, "0"}, {10, "3"}, {20, "6"}, {30, "0"}, {10, "6"}, {20, "6"},
                        {30, "0"},     {10, "9"}, {20, "0"}, {30, "0"}};
    const auto path = pathOf(spline);
    ASSERT_TRUE(path);
    ASSERT_GE(path->size(), 10u);
    expectPoint(path->front().from, 0, 0, 1e-9);
    // The last sample need not reach the end of the curve, so it is allowed to miss (9, 0) by 0.1.
    expectPoint(path->back().to, 9, 0, 0.1);
    for (const Segment &s : *path) {
        EXPECT_EQ(s.type, Segment::Type::line);
        // Points closer than 0.1 to the one before make no segment; the 1e-12 leaves room for
        // rounding.
        EXPECT_GE(s.length, 0.1 - 1e-12);
    }

    // Without knots the curve cannot be made: nothing to draw, not a failure.
    Groups noKnots;
    // Drops the knot values but keeps group 72, which still announces eight of them.
    for (const auto &g : spline) {
        if (g.first != 40) {
            noKnots.push_back(g);
        }
    }
    const auto nothing = pathOf(noKnots);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
}

struct MalformedCase
{
    const char *name;
    Groups entity;
};

void PrintTo(const MalformedCase &c, std::ostream *out)
{
    *out << c.name;
}

class MalformedEntity : public testing::TestWithParam<MalformedCase>
{
};

// pathOf adds its own failure when no single entity comes out of the parse, so a case passes only
// if the entity was read and then refused.
TEST_P(MalformedEntity, HasNoPath)
{
    EXPECT_FALSE(pathOf(GetParam().entity));
}

// In the overflowing ellipse each number is finite, but centre plus major axis is 2e308, above the
// largest double of about 1.8e308, so computed points have to be checked as well as the groups. A
// SPLINE without its degree is malformed even with zero counts, whereas one without knots is
// merely empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedEntity,
    testing::Values(MalformedCase{"LineWithoutEnd", {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}}},
                    MalformedCase{"CircleRadiusText", {{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "big"}}},
                    MalformedCase{"ArcWithoutEndAngle", {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}}},
                    MalformedCase{"LightweightXWithoutY", {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {10, "1"}, {30, "0"}}},
                    MalformedCase{"VertexWithoutY", {{0, "POLYLINE"}, {0, "VERTEX"}, {10, "0"}, {0, "SEQEND"}}},
                    MalformedCase{"SplineWithoutDegree", {{0, "SPLINE"}, {72, "0"}, {73, "0"}}},
                    MalformedCase{"NotANumberCoordinate", {{0, "LINE"}, {10, "nan"}, {20, "0"}, {11, "1"}, {21, "1"}}},
                    MalformedCase{"InfiniteRadius", {{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "inf"}}},
                    MalformedCase{"OverflowingEllipse", {{0, "ELLIPSE"}, {10, "1e308"}, {20, "0"}, {11, "1e308"},
                                                         {21, "0"}, {40, "1"}, {41, "0"}, {42, "1"}}},
                    MalformedCase{"InfiniteBulge", {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "inf"},
                                                    {10, "1"}, {20, "0"}}}),
    [](const testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

// Two outcomes that are easily confused: an entity of a kind that draws nothing succeeds with an
// empty path, while one that would need too many points fails and says why.
TEST(EntityGeometry, UnknownKindsGiveNothingAndHugeSampleCountsFail)
{
    const auto text = pathOf({{0, "TEXT"}, {10, "0"}, {20, "0"}, {1, "hello"}});
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->empty());

    // A minor radius of 1e9 asks for 6e10 steps: beyond what one import may make.
    const auto parsed = dxf::parse(dxftest::section(
        "ENTITIES", groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "1e9"}, {21, "0"}, {40, "1"}, {41, "0"},
                            {42, "6.283185307179586"}})));
    ASSERT_TRUE(parsed && parsed->entities.size() == 1);
    // The limits object is passed in by the caller and brings back the reason, which pathOf would
    // not show.
    dxf::ConversionLimits limits;
    EXPECT_FALSE(dxf::entityPath(parsed->entities.front(), true, 0, limits));
    EXPECT_EQ(limits.reason, "expansion limit");
}

// ---- layers and layouts -----------------------------------------------------------------

std::vector<Layer> layersOf(const std::string &text)
{
    // For tests that look at layers alone; a text that is not recognised is reported here and then
    // yields no layers.
    const LayeredImport result = layeredFromDxf(text);
    EXPECT_TRUE(result.recognised);
    return result.layered.layers;
}

TEST(Layers, UsedLayersInOrderOfFirstUse)
{
    // A is listed twice, with colours 1 and 9; the first entry counts.
    const std::string tables = dxftest::layerTable({{"A", 1}, {"B", 5}, {"Unnamed", 2}, {"A", 9}});
    const std::string entities = dxftest::line(0, 0, 1, 0, "B") + dxftest::line(0, 0, 1, 1, "missing")
        + groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "0"}}) + dxftest::line(0, 0, 1, 2, "A")
        + dxftest::line(0, 0, 1, 3, "B");
    // B comes first because it is used first, not because of its place in the table. "missing" is
    // not in the table and falls to Default with colour 0. The line without a group 8 goes to
    // Unnamed, which takes colour 2 from the table.
    const std::vector<Layer> expected{{"B", 5}, {"Default", 0}, {"Unnamed", 2}, {"A", 1}};
    const LayeredImport result = layeredFromDxf(drawing(Drawing{.tables = tables, .entities = entities}));
    EXPECT_EQ(result.layered.layers, expected);
    // Each row lists the positions of one layer's paths. The first and the last line lie on B,
    // hence 0 and 4.
    const std::vector<std::vector<std::uint32_t>> index{{0, 4}, {1}, {2}, {3}};
    EXPECT_EQ(result.layered.layerToLayeredPathDescriptors, index);
}

// A colour equal to the layer's own makes no variant. The name of a variant is layer and colour,
// but A_3 is already taken by the table, so colour 3 on A becomes A_3_3. A negative colour is kept
// with its sign.
TEST(Layers, ColourVariantsOnePerLayerAndColour)
{
    const std::string tables = dxftest::layerTable({{"A", 1}, {"A_3", 4}});
    auto coloured = [](int colour, double y) {
        return groups({{0, "LINE"}, {8, "A"}, {62, std::to_string(colour)}, {10, "0"}, {20, dxftest::number(y)},
                       {11, "1"}, {21, "0"}});
    };
    const std::string entities = coloured(3, 1) + coloured(3, 2) + coloured(1, 3) + coloured(-2, 4);
    const std::vector<Layer> expected{{"A", 1}, {"A_3_3", 3}, {"A_-2", -2}};
    const LayeredImport result = layeredFromDxf(drawing(Drawing{.tables = tables, .entities = entities}));
    EXPECT_EQ(result.layered.layers, expected);
    // A stands first although its own path is the third one, at position 2; the two lines of
    // colour 3 share a single variant.
    const std::vector<std::vector<std::uint32_t>> index{{2}, {0, 1}, {3}};
    EXPECT_EQ(result.layered.layerToLayeredPathDescriptors, index);
}

TEST(Layers, PaperLayoutsPrefixTheirLayers)
{
    // The chain is followed by handles: an entity's group 330 names a block record, whose group
    // 340 names a LAYOUT. Here 1F leads to 22 and 1E to 23.
    const std::string tables = dxftest::layerTable({{"A", 1}})
        + groups({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Paper_Space"},
                  {340, "22"}, {0, "BLOCK_RECORD"}, {5, "1E"}, {2, "*Model_Space"}, {340, "23"}, {0, "ENDTAB"}});
    // A LAYOUT holds more than one group 1. The layout's name is the one behind the AcDbLayout
    // marker, and the "ignored" text behind AcDbPlotSettings must not be taken.
    const std::string objects = groups({{0, "LAYOUT"}, {5, "22"}, {100, "AcDbPlotSettings"}, {1, "ignored"},
                                        {100, "AcDbLayout"}, {1, "Layout1"}, {0, "LAYOUT"}, {5, "23"},
                                        {100, "AcDbLayout"}, {1, "Model"}});
    auto owned = [](const std::string &owner) {
        return groups({{0, "LINE"}, {330, owner}, {8, "A"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
    };
    // The owner 99 matches no block record, so its line counts as model space and lands on plain A
    // beside the line of 1E.
    const std::string entities = owned("1F") + owned("1E") + owned("99");
    const std::vector<Layer> expected{{"Layout1_A", 1}, {"A", 1}};
    EXPECT_EQ(layersOf(drawing(Drawing{.tables = tables, .entities = entities, .objects = objects})), expected);
}

// ---- blocks, units and outcomes ----------------------------------------------------------------

LayeredImport importOf(const Drawing &d)
{
    return layeredFromDxf(drawing(d));
}

TEST(Blocks, InsertsScaleRotateAndMove)
{
    // The block always holds the line from (1, 0) to (2, 0); expected has one pair of ends for
    // each path that the inserts make.
    struct Case
    {
        const char *name;
        double baseX;
        double baseY;
        std::string inserts;
        std::vector<std::pair<Point2d, Point2d>> expected;
    };
    // A point has the base point subtracted, is scaled, then turned, then moved. Rotated: (1, 0)
    // turns to (0, 1) and moves to (10, 11). Scaled about the base point 1: (2 - 1) * 2 + 10 = 12.
    // Mirrored: (1 + 10, 3) is negated in x to (-11, 3). A scale of 0 is read as 1, and a missing
    // one also counts as 1.
    const Case cases[] = {
        {"Moved", 0, 0, dxftest::insert("B", 0, 0) + dxftest::insert("B", 100, 0),
         {{{1, 0}, {2, 0}}, {{101, 0}, {102, 0}}}},
        {"Scaled", 0, 0, dxftest::insert("B", 0, 0, {{41, "2"}}), {{{2, 0}, {4, 0}}}},
        {"ZeroScaleIsOne", 0, 0, dxftest::insert("B", 0, 0, {{41, "0"}, {42, "0"}}), {{{1, 0}, {2, 0}}}},
        {"Rotated", 0, 0, dxftest::insert("B", 10, 10, {{50, "90"}}), {{{10, 11}, {10, 12}}}},
        {"BasePointShifts", 5, 5, dxftest::insert("B", 5, 5), {{{1, 0}, {2, 0}}}},
        // The base point is the block's point that lands on the insertion point, also
        // when the block is scaled or turned about it.
        {"ScaledAboutTheBasePoint", 1, 0, dxftest::insert("B", 10, 0, {{41, "2"}, {42, "2"}}), {{{10, 0}, {12, 0}}}},
        {"RotatedAboutTheBasePoint", 1, 0, dxftest::insert("B", 10, 0, {{50, "90"}}), {{{10, 0}, {10, 1}}}},
        // Under the extrusion (0, 0, -1) insertion point and content are mirrored.
        {"Mirrored", 0, 0, dxftest::insert("B", 10, 3, {{210, "0"}, {220, "0"}, {230, "-1"}}),
         {{{-11, 3}, {-12, 3}}}},
        {"CaseInsensitiveName", 0, 0, dxftest::insert("b", 0, 3), {{{1, 3}, {2, 3}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LayeredImport result = importOf(
            Drawing{.blocks = dxftest::block("B", c.baseX, c.baseY, dxftest::line(1, 0, 2, 0, "L")),
                    .entities = c.inserts});
        ASSERT_EQ(result.status, 0);
        ASSERT_EQ(result.layered.layeredPaths.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Path &p = result.layered.layeredPaths[i].second;
            ASSERT_EQ(p.size(), 1u);
            expectPoint(p[0].from, c.expected[i].first.x(), c.expected[i].first.y());
            expectPoint(p[0].to, c.expected[i].second.x(), c.expected[i].second.y());
        }
        // The block's line names layer L, but the drawing has no layer table, so it ends on
        // Default.
        const std::vector<Layer> defaultOnly{{"Default", 0}};
        EXPECT_EQ(result.layered.layers, defaultOnly);
    }
}

// A scaled copy of a block path is the block path closed, made a polygon, scaled as a
// polygon and opened again, then turned and moved: to the bit, also for the second and
// later copies of the block, which reuse what the first one prepared.
TEST(Blocks, ScaledCopiesFollowThePolygonScalingExactly)
{
    const std::string block = dxftest::block(
        "B", 1, 2,
        groups({{0, "LWPOLYLINE"}, {8, "L"}, {90, "4"}, {70, "0"}, {10, "1"}, {20, "2"}, {42, "0.4"}, {10, "9"},
                {20, "3.5"}, {10, "11"}, {20, "9"}, {42, "-0.7"}, {10, "2.5"}, {20, "8"}}));
    struct Copy
    {
        double sx;
        double sy;
        double degrees;
    };
    // The first and the last copy share their scale but not their angle, so what is reused must
    // not contain the turn. The others cover a negative x scale and unequal scales, under which an
    // arc cannot remain an arc.
    const std::vector<Copy> copies{{0.7, 0.7, 0}, {1.3, 1.3, 90}, {-0.9, 0.9, 33.5}, {2, 0.5, 0}, {0.7, 0.7, 17}};
    std::string inserts;
    for (const Copy &c : copies) {
        inserts += dxftest::insert("B", 10, -4,
                                   {{41, dxftest::number(c.sx)}, {42, dxftest::number(c.sy)},
                                    {50, dxftest::number(c.degrees)}});
    }
    const LayeredImport result = importOf(Drawing{.blocks = block, .entities = inserts});
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.layered.layeredPaths.size(), copies.size());

    // The same polyline outside a block gives the starting path for the expected values, so its
    // groups must stay equal to those of the block above.
    const auto lone = importOf(Drawing{.entities = groups({{0, "LWPOLYLINE"}, {90, "4"}, {70, "0"}, {10, "1"},
                                                            {20, "2"}, {42, "0.4"}, {10, "9"}, {20, "3.5"},
                                                            {10, "11"}, {20, "9"}, {42, "-0.7"}, {10, "2.5"},
                                                            {20, "8"}})});
    ASSERT_EQ(lone.status, 0);
    // The base point (1, 2) is taken off before scaling, so that it lies at the origin about which
    // scaling and turning work.
    const Path based = translated(lone.layered.layeredPaths.at(0).second, -1, -2);
    Path closed = based;
    // The polyline is open, and Polygon gets a closed outline, so a straight segment back to the
    // start is added.
    closed.emplace_back(based.back().to, based.front().from);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        const auto polygon = scaled(Polygon(closed), copies[i].sx, copies[i].sy);
        ASSERT_TRUE(polygon);
        Path expected = polygon->path;
        // Removes the closing segment again. It is still the last one, also when unequal scales
        // have replaced the arcs before it by several lines.
        expected.pop_back();
        if (copies[i].degrees != 0) {
            // The factor pi / 180 is formed first. Multiplying by pi and then dividing by 180 may
            // round differently, and the comparison below allows no difference.
            expected = rotated(expected, copies[i].degrees * (std::numbers::pi / 180));
        }
        expected = translated(expected, 10, -4);
        const Path &actual = result.layered.layeredPaths[i].second;
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < actual.size(); ++k) {
            const Segment &a = actual[k];
            const Segment &e = expected[k];
            EXPECT_TRUE(a.from == e.from && a.to == e.to && a.center == e.center && a.radius == e.radius
                        && a.length == e.length && a.type == e.type)
                << k;
        }
    }
}

// The line from (1, 0) to (2, 0) is turned by INNER's insert to (0, 1) and (0, 2), then doubled
// and moved by MIDDLE's to (10, 2) and (10, 4), and last moved up by 100.
TEST(Blocks, NestedBlocksApplyEachLevelInnermostFirst)
{
    const std::string blocks = dxftest::block("INNER", 0, 0, dxftest::line(1, 0, 2, 0))
        + dxftest::block("MIDDLE", 0, 0, dxftest::insert("INNER", 0, 0, {{50, "90"}}))
        + dxftest::block("OUTER", 0, 0, dxftest::insert("MIDDLE", 10, 0, {{41, "2"}, {42, "2"}}));
    const LayeredImport result = importOf(Drawing{.blocks = blocks, .entities = dxftest::insert("OUTER", 0, 100)});
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.layered.layeredPaths.size(), 1u);
    const Segment &s = result.layered.layeredPaths[0].second.at(0);
    expectPoint(s.from, 10, 102);
    expectPoint(s.to, 10, 104);
}

TEST(Blocks, NameFallbackTakesTheFirstInByteOrder)
{
    // The pairs 0 and P, @ and `, and the bytes C4 and E4 differ in the bit 0x20 alone, just as
    // upper and lower case letters do. A comparison that masks this bit without checking for a
    // letter would find them equal.
    const std::map<std::string, dxf::Block> blocks{{"01", {}}, {"p1", {}}, {"Part", {}}};
    // Only ASCII letters compare regardless of case: '0' and 'P', '@' and '`' differ.
    const std::map<std::string, dxf::Block> more{{"0", {}}, {"@", {}}, {"\xc4", {}}};
    const struct
    {
        const char *asked;
        // Refers to a map above instead of copying it, so those maps have to outlive the rows.
        const std::map<std::string, dxf::Block> &in;
        std::optional<std::string> found;
    } rows[] = {
        {"P1", blocks, "p1"},   {"PART", blocks, "Part"}, {"p1", blocks, "p1"},  {"P", blocks, std::nullopt},
        {"P", more, std::nullopt}, {"`", more, std::nullopt}, {"\xe4", more, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.asked);
        EXPECT_EQ(dxf::findBlockName(row.asked, row.in), row.found);
    }
}

// A chain of blocks B0 -> B1 -> ... -> B(levels), the last holding a line.
std::string blockChain(int levels)
{
    std::string blocks;
    // Makes one block more than levels, since the block with the line follows after the loop. B0
    // is the outermost and is what the drawing inserts.
    for (int i = 0; i < levels; ++i) {
        blocks += dxftest::block("B" + std::to_string(i), 0, 0, dxftest::insert("B" + std::to_string(i + 1), 0, 0));
    }
    return blocks + dxftest::block("B" + std::to_string(levels), 0, 0, dxftest::line(0, 0, 1, 0));
}

TEST(Blocks, NestingIsBounded)
{
    // The limit is met exactly here: B0 to B63 each hold an insert and B64 holds the line. One
    // more level fails.
    EXPECT_EQ(importOf(Drawing{.blocks = blockChain(64), .entities = dxftest::insert("B0", 0, 0)}).status, 0);
    const LayeredImport tooDeep = importOf(Drawing{.blocks = blockChain(65), .entities = dxftest::insert("B0", 0, 0)});
    EXPECT_TRUE(tooDeep.recognised);
    EXPECT_EQ(tooDeep.status, 1);
    EXPECT_EQ(tooDeep.reason, "nesting deeper than 64");

    // A block that contains itself ends at the same bound and with the same reason as a chain that
    // is merely too deep.
    const std::string selfInsert = dxftest::block("S", 0, 0, dxftest::line(0, 0, 1, 0) + dxftest::insert("S", 1, 0));
    const LayeredImport self = importOf(Drawing{.blocks = selfInsert, .entities = dxftest::insert("S", 0, 0)});
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(self.reason, "nesting deeper than 64");
}

// A nesting bound does not help here, as 40 levels are allowed. The number of paths made has to be
// bounded separately.
TEST(Blocks, ExponentialExpansionFailsInsteadOfExhaustingMemory)
{
    // Every level inserts the next one twice: 2^40 lines if expanded.
    std::string blocks;
    for (int i = 0; i < 40; ++i) {
        const std::string next = "E" + std::to_string(i + 1);
        blocks += dxftest::block("E" + std::to_string(i), 0, 0, dxftest::insert(next, 0, 0) + dxftest::insert(next, 1, 0));
    }
    blocks += dxftest::block("E40", 0, 0, dxftest::line(0, 0, 1, 0));
    const LayeredImport result = importOf(Drawing{.blocks = blocks, .entities = dxftest::insert("E0", 0, 0)});
    EXPECT_TRUE(result.recognised);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.reason, "expansion limit");

    // An arc of radius 1e12 stretched unequally would need 1e13 line segments.
    const std::string arcBlock = dxftest::block(
        "C", 0, 0, groups({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1e12"}}));
    // Group 41 alone sets the x scale to 2 and leaves y at 1. The circle then becomes an
    // ellipse-like outline of line segments, and their number grows with the radius.
    const LayeredImport stretched = importOf(Drawing{.blocks = arcBlock, .entities = dxftest::insert("C", 0, 0, {{41, "2"}})});
    EXPECT_EQ(stretched.status, 1);
    EXPECT_EQ(stretched.reason, "expansion limit");
}

TEST(Units, InsunitsScalesToMillimetres)
{
    struct Case
    {
        const char *name;
        std::string header;
        double length;
    };
    // An unknown code leaves the size as it is. A $INSUNITS variable that lacks its group 70 is
    // not the same as an absent one: it counts like code 1, inches. The long value for feet is 12
    // * 25.4 as a double; EXPECT_DOUBLE_EQ allows four units in the last place.
    const Case cases[] = {
        {"Inches", groups({{9, "$INSUNITS"}, {70, "1"}}), 25.4},
        {"Feet", groups({{9, "$INSUNITS"}, {70, "2"}}), 304.79999999999995},
        {"Metres", groups({{9, "$INSUNITS"}, {70, "6"}}), 1000},
        {"Millimetres", groups({{9, "$INSUNITS"}, {70, "4"}}), 1},
        {"Unitless", groups({{9, "$INSUNITS"}, {70, "0"}}), 1},
        {"UnknownCode", groups({{9, "$INSUNITS"}, {70, "21"}}), 1},
        {"WithoutValue", groups({{9, "$INSUNITS"}, {1, "x"}}), 25.4},
        {"Absent", groups({{9, "$ACADVER"}, {1, "AC1015"}}), 1},
    };
    // A path that the unit shrinks to nothing is dropped, not kept in the file's unit.
    const LayeredImport microns = importOf(Drawing{.header = groups({{9, "$INSUNITS"}, {70, "13"}}),
                                                   .entities = dxftest::line(0, 0, 0.05, 0) + dxftest::line(0, 0, 1000, 0)});
    ASSERT_EQ(microns.status, 0);
    // With the factor 0.001 the line of 0.05 shrinks to 0.00005 and vanishes, while the line of
    // 1000 stays with length 1.
    ASSERT_EQ(microns.layered.layeredPaths.size(), 1u);
    EXPECT_DOUBLE_EQ(microns.layered.layeredPaths[0].second.at(0).length, 1);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The circle checks that radius and centre are scaled along with the end points; its
        // centre and radius are both 1, so each has to equal the factor.
        const LayeredImport result = importOf(Drawing{
            .header = c.header,
            .entities = dxftest::line(0, 0, 1, 0) + groups({{0, "CIRCLE"}, {10, "1"}, {20, "0"}, {40, "1"}})});
        ASSERT_EQ(result.status, 0);
        const auto segments = dxftest::allSegments(result.layered);
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_DOUBLE_EQ(segments[0].length, c.length);
        EXPECT_DOUBLE_EQ(segments[1].radius, c.length);
        EXPECT_DOUBLE_EQ(segments[1].center.x(), c.length);
    }
}

// The base is added first and the sum is then counted clockwise. The start 90 + 0 becomes -90
// degrees, the point (0, -1), and the end 90 + 90 becomes -180 degrees, the point (-1, 0).
TEST(Units, ArcAnglesFollowTheHeader)
{
    const std::string header = groups({{9, "$ANGBASE"}, {50, "90"}, {9, "$ANGDIR"}, {70, "1"}});
    const std::string arc = groups({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}});
    const LayeredImport result = importOf(Drawing{.header = header, .entities = arc});
    ASSERT_EQ(result.status, 0);
    const Segment &s = result.layered.layeredPaths.at(0).second.at(0);
    EXPECT_EQ(s.type, Segment::Type::arcCw);
    expectPoint(s.from, 0, -1);
    expectPoint(s.to, -1, 0);
}

TEST(ImportOutcome, RecognisedConvertedOrNeither)
{
    // The status is 0 for a converted drawing and 1 otherwise. recognised tells whether a failing
    // text was at least accepted as a DXF drawing with entities; when it is false, the status is 1
    // as well.
    struct Case
    {
        const char *name;
        std::string text;
        bool recognised;
        std::int32_t status;
        const char *reason;
    };
    const std::string goodLine = dxftest::line(0, 0, 10, 0);
    // One bad entity fails the whole import, even between good lines. Geometry in a block that no
    // entity inserts does not count as entities. Entities that draw nothing are recognised but not
    // converted. The binary header passes its length of 22 so that the closing zero byte is kept.
    const Case cases[] = {
        {"Empty", "", false, 1, "no entities"},
        {"Geo", "#~1\n1.03\n1\n##~~\n", false, 1, "no entities"},
        {"Binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), false, 1, "binary DXF"},
        {"OneLine", drawing(Drawing{.entities = goodLine}), true, 0, ""},
        {"GeometryOnlyInBlocks", drawing(Drawing{.blocks = dxftest::block("B", 0, 0, goodLine)}), false, 1,
         "no entities"},
        {"NoPathEntities", drawing(Drawing{.entities = groups({{0, "TEXT"}, {1, "x"}, {0, "POINT"}, {10, "0"}})}),
         true, 1, "no drawable entities"},
        {"UnnamedBlock",
         drawing(Drawing{.blocks = groups({{0, "BLOCK"}, {8, "0"}, {0, "ENDBLK"}}), .entities = goodLine}), false, 1,
         "block without name"},
        {"MalformedLineAmongGood",
         drawing(Drawing{.entities = goodLine + groups({{0, "LINE"}, {20, "0"}, {11, "1"}, {21, "0"}}) + goodLine}),
         true, 1, "LINE without group 10"},
        {"TextForANumber",
         drawing(Drawing{.entities = groups({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "big"}})}), true, 1,
         "CIRCLE with a group 40 that is no number"},
        {"NotFinite", drawing(Drawing{.entities = groups({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "nan"},
                                                          {51, "90"}})}),
         true, 1, "ARC with a non-finite group 50"},
        {"MissingBlock", drawing(Drawing{.entities = goodLine + dxftest::insert("NONE", 0, 0)}), true, 1,
         "block NONE not found"},
        {"InsertWithoutName", drawing(Drawing{.entities = groups({{0, "INSERT"}, {10, "0"}, {20, "0"}})}), true, 1,
         "INSERT without block name"},
        {"InsertWithoutPoint", drawing(Drawing{.blocks = dxftest::block("B", 0, 0, goodLine),
                                               .entities = groups({{0, "INSERT"}, {2, "B"}, {10, "0"}})}),
         true, 1, "INSERT without insertion point"},
        {"InfiniteScale", drawing(Drawing{.blocks = dxftest::block("B", 0, 0, goodLine),
                                          .entities = dxftest::insert("B", 0, 0, {{41, "inf"}})}),
         true, 1, "INSERT with a non-finite value"},
        {"CutInsideEntities", dxftest::section("ENTITIES", goodLine).substr(0, 40), false, 1, "no entities"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LayeredImport result = layeredFromDxf(c.text);
        EXPECT_EQ(result.recognised, c.recognised);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        // No partial drawing may come with a failure, although good lines may stand before the bad
        // entity.
        if (c.status != 0) {
            EXPECT_TRUE(result.layered.layers.empty() && result.layered.layeredPaths.empty());
        }
    }
    const LayeredImport one = layeredFromDxf(drawing(Drawing{.entities = goodLine}));
    ASSERT_EQ(one.layered.layeredPaths.size(), 1u);
    EXPECT_DOUBLE_EQ(one.layered.layeredPaths[0].second.at(0).length, 10);
}

// ---- conversion on threads --------------------------------------------------------------------

// Seeded entities of every kind on layers of the table and unknown ones, some with their
// own colour, and copies of plain and nested blocks with base points, scaled, turned and
// mirrored.
std::vector<std::string> manyEntities(std::uint32_t seed, int count)
{
    // The standard fixes the numbers of mt19937 for a seed, so a run can be repeated. The
    // distributions below may give other values with another standard library, so no test compares
    // against stored coordinates.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(-500, 500);
    std::uniform_real_distribution<double> size(0.5, 30);
    auto n = [](double v) { return dxftest::number(v); };
    // X is not in the layer table of drawingText, so about one entity in seven falls to the
    // default layer.
    auto layer = [&]() -> std::string { return random() % 7 == 0 ? "X" : "L" + std::to_string(random() % 4); };
    std::vector<std::string> entities;
    for (int i = 0; i < count; ++i) {
        const double x = at(random);
        const double y = at(random);
        const double r = size(random);
        // Each case draws further numbers, so adding or reordering a draw changes all entities
        // after it. Within the braces the draws run from left to right, as the language guarantees
        // for braced lists.
        switch (random() % 8) {
        case 0: entities.push_back(dxftest::line(x, y, x + r, y - r, layer())); break;
        case 1:
            // Group 62 is 0, 1 or 2. Some circles thus match the colour of their layer and others
            // need a colour variant.
            entities.push_back(groups({{0, "CIRCLE"}, {8, layer()}, {62, std::to_string(random() % 3)}, {10, n(x)},
                                       {20, n(y)}, {40, n(r)}}));
            break;
        case 2:
            // With r between 0.5 and 30 the angles reach at most 210 and 330 degrees. Half of the
            // arcs have the mirroring extrusion.
            entities.push_back(groups({{0, "ARC"}, {8, layer()}, {10, n(x)}, {20, n(y)}, {40, n(r)}, {50, n(r * 7)},
                                       {51, n(r * 11)}, {210, "0"}, {220, "0"}, {230, random() % 2 ? "1" : "-1"}}));
            break;
        case 3:
            entities.push_back(groups({{0, "LWPOLYLINE"}, {8, layer()}, {70, "1"}, {10, n(x)}, {20, n(y)}, {42, "0.4"},
                                       {10, n(x + r)}, {20, n(y)}, {10, n(x + r)}, {20, n(y + r)}, {42, "-0.2"}}));
            break;
        case 4:
            // The head, its vertices and SEQEND go into one string, so that one element of the
            // vector stays one entity and positions in it can be counted.
            entities.push_back(groups({{0, "POLYLINE"}, {8, layer()}, {70, "0"}, {0, "VERTEX"}, {10, n(x)},
                                       {20, n(y)}, {42, "0.3"}, {0, "VERTEX"}, {10, n(x + r)}, {20, n(y + 1)},
                                       {0, "SEQEND"}}));
            break;
        case 5:
            entities.push_back(groups({{0, "ELLIPSE"}, {8, layer()}, {10, n(x)}, {20, n(y)}, {11, n(r / 8)},
                                       {21, "0.5"}, {40, "0.6"}, {41, "0.5"}, {42, "4"}}));
            break;
        case 6:
            // Degree 2 with three control points needs 3 + 2 + 1 = 6 knots.
            entities.push_back(groups({{0, "SPLINE"}, {8, layer()}, {71, "2"}, {72, "6"}, {73, "3"}, {40, "0"},
                                       {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, n(x)}, {20, n(y)},
                                       {10, n(x + r)}, {20, n(y + r)}, {10, n(x + 2 * r)}, {20, n(y)}}));
            break;
        default: {
            // A third of the references keep the scale 1, the rest get between about 0.52 and 1.5.
            // One in four negates the y scale, and one in five is also mirrored by its extrusion.
            const double scale = random() % 3 == 0 ? 1 : 0.5 + r / 30;
            Groups extra{{41, n(scale)}, {42, n(random() % 4 == 0 ? -scale : scale)}, {50, n(r * 12)}};
            if (random() % 5 == 0) {
                extra.insert(extra.end(), {{210, "0"}, {220, "0"}, {230, "-1"}});
            }
            entities.push_back(dxftest::insert(random() % 2 ? "P" : "Q", x, y, extra));
        }
        }
    }
    return entities;
}

// The drawing text of the entities, with a layer table and the blocks P and Q.
std::string drawingText(const std::vector<std::string> &entities)
{
    // Q contains a scaled and turned copy of P, so a reference to Q goes through two levels, with
    // P's base point (2, 1) applied in the inner one. Q's circle has a colour of its own, which
    // makes a variant from inside a block.
    const std::string blocks = dxftest::block("P", 2, 1,
                                              dxftest::line(0, 0, 5, 0, "L1")
                                                  + groups({{0, "ARC"}, {8, "L2"}, {10, "1"}, {20, "1"}, {40, "3"},
                                                            {50, "10"}, {51, "200"}}))
        + dxftest::block("Q", 0, 0,
                         dxftest::insert("P", 4, 4, {{41, "1.5"}, {42, "1.5"}, {50, "30"}})
                             + groups({{0, "CIRCLE"}, {8, "L3"}, {62, "5"}, {10, "0"}, {20, "0"}, {40, "2"}}));
    std::string body;
    for (const std::string &entity : entities) {
        body += entity;
    }
    return drawing(Drawing{.tables = dxftest::layerTable({{"L0", 1}, {"L1", 2}, {"L2", 3}, {"L3", 4}}),
                           .blocks = blocks,
                           .entities = body});
}

dxf::ParsedDxf parsedDrawing(const std::vector<std::string> &entities)
{
    // A failed parse is reported and an empty drawing returned, so that the caller still gets a
    // value to work with.
    auto parsed = dxf::parse(drawingText(entities));
    EXPECT_TRUE(parsed);
    return parsed ? std::move(*parsed) : dxf::ParsedDxf{};
}

// Compares the representation, which is stricter than ==: 0.0 and -0.0 count as different, and a
// NaN equals itself when its bits agree.
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool samePoint(Point2d a, Point2d b)
{
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y());
}

// Layers equal, and every path segment for segment to the bit.
void expectSameDrawing(const Layered &a, const Layered &b)
{
    EXPECT_EQ(a.layers, b.layers);
    EXPECT_EQ(a.layerToLayeredPathDescriptors, b.layerToLayeredPathDescriptors);
    // The sizes are asserted before any index is used. An ASSERT leaves just this function, so the
    // caller goes on with its next case.
    ASSERT_EQ(a.layeredPaths.size(), b.layeredPaths.size());
    for (std::size_t i = 0; i < a.layeredPaths.size(); ++i) {
        const auto &[layerA, pathA] = a.layeredPaths[i];
        const auto &[layerB, pathB] = b.layeredPaths[i];
        ASSERT_EQ(layerA, layerB) << i;
        ASSERT_EQ(pathA.size(), pathB.size()) << i;
        for (std::size_t k = 0; k < pathA.size(); ++k) {
            const Segment &s = pathA[k];
            const Segment &t = pathB[k];
            ASSERT_TRUE(samePoint(s.from, t.from) && samePoint(s.to, t.to) && samePoint(s.center, t.center)
                        && sameBits(s.radius, t.radius) && sameBits(s.length, t.length) && s.type == t.type)
                << "path " << i << " segment " << k;
        }
    }
}

// The entities without their block references, and among them lines of no length and
// texts: entities that make no path.
std::vector<std::string> withoutReferences(const std::vector<std::string> &entities)
{
    std::vector<std::string> out;
    // The entities are texts, so a reference is known by the group pair at its start.
    const std::string reference = groups({{0, "INSERT"}});
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (entities[i].starts_with(reference)) {
            continue;
        }
        out.push_back(entities[i]);
        // i counts the given entities, references included. Where a multiple of 7 or 11 falls on a
        // reference, the loop has already moved on and nothing is added.
        if (i % 7 == 0) {
            out.push_back(dxftest::line(3, 4, 3, 4, "L0"));
        }
        if (i % 11 == 0) {
            out.push_back(groups({{0, "TEXT"}, {8, "L1"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "x"}}));
        }
    }
    return out;
}

TEST(Threads, GiveTheDrawingOfTheConversionInOrder)
{
    // The third drawing has no references, but entities without a path are strewn in, so the
    // position of an entity and that of its path drift apart.
    const std::vector<std::vector<std::string>> drawings{manyEntities(1, 3000), manyEntities(2, 3000),
                                                         withoutReferences(manyEntities(3, 3000))};
    for (std::size_t d = 0; d < drawings.size(); ++d) {
        SCOPED_TRACE(d);
        const dxf::ParsedDxf parsed = parsedDrawing(drawings[d]);
        Layered onThreads;
        Layered inOrder;
        std::string reason;
        // Both conversions work on the same parse, so a difference can come only from the last
        // argument, which chooses between threads and order.
        ASSERT_TRUE(dxf::createLayered(parsed, onThreads, reason, true)) << reason;
        ASSERT_TRUE(dxf::createLayered(parsed, inOrder, reason, false)) << reason;
        // The table's four layers and Default make five, so a sixth has to be a colour variant.
        EXPECT_GT(onThreads.layers.size(), 5u); // colour variants and Default among them
        expectSameDrawing(onThreads, inOrder);
    }
}

TEST(Threads, LeaveFailuresToTheConversionInOrder)
{
    // The first failure in entity order gives the reason, wherever it lies among the
    // entities that the threads take.
    const std::string broken = groups({{0, "LINE"}, {8, "L1"}, {10, "0"}, {20, "0"}, {11, "1"}});
    const std::string missing = dxftest::insert("NONE", 0, 0);
    const std::vector<std::string> entities = manyEntities(3, 2000);
    // Positions in the entities above; `none` leaves that entity out.
    constexpr std::size_t none = SIZE_MAX;
    // Both positions refer to the vector before anything is inserted; 2000 is its end.
    struct Case
    {
        std::size_t brokenAt;
        std::size_t missingAt;
        const char *reason;
    };
    // Two failures of different kinds show which one was met first. With the broken line at 1999
    // and the missing block at 1000 the block gives the reason, and at 1500 and 1501 the line
    // does, although the two are neighbours.
    const std::vector<Case> cases{{1000, none, "LINE without group 21"},
                                  {2000, none, "LINE without group 21"},
                                  {0, 2000, "LINE without group 21"},
                                  {1999, 1000, "block NONE not found"},
                                  {1500, 1501, "LINE without group 21"},
                                  {2000, 5, "block NONE not found"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brokenAt);
        std::vector<std::string> withFailures = entities;
        // The later position first, so that the earlier one still counts in the original order.
        const auto place = [&](std::size_t at, const std::string &entity) {
            if (at != none) {
                withFailures.insert(withFailures.begin() + static_cast<std::ptrdiff_t>(at), entity);
            }
        };
        // Inserting at an earlier position shifts what lies behind it. For 1500 and 1501 the
        // reference goes in at 1501 first; the line at 1500 then pushes it on by one without
        // changing their order.
        if (c.missingAt == none || c.brokenAt >= c.missingAt) {
            place(c.brokenAt, broken);
            place(c.missingAt, missing);
        } else {
            place(c.missingAt, missing);
            place(c.brokenAt, broken);
        }
        const dxf::ParsedDxf parsed = parsedDrawing(withFailures);
        // Threads must give the very reason that the conversion in order gives, not merely fail as
        // well.
        for (const bool onThreads : {true, false}) {
            Layered layered;
            std::string reason;
            EXPECT_FALSE(dxf::createLayered(parsed, layered, reason, onThreads));
            EXPECT_EQ(reason, c.reason) << onThreads;
        }
    }
}

// ---- conversion as the text is read -----------------------------------------------------------

// The drawing made as the text is read, piece by piece, is the whole parse converted, to
// the bit, wherever the pieces cut the entities; where it cannot vouch for that (an entity
// that fails, settings that a header after the entities changes) it gives none, and the
// import's outcome is the conversion in order's.
TEST(AsRead, GivesTheDrawingOfTheWholeParseOrNone)
{
    // decided says whether reading in pieces is expected to give a drawing at all.
    struct Case
    {
        std::string name;
        std::string text;
        bool decided;
    };
    const std::string arcs = groups({{0, "ARC"}, {8, "L1"}, {10, "1"}, {20, "1"}, {40, "3"}, {50, "10"}, {51, "200"}});
    // Put behind the arcs, this header changes the angle base from 0 to 90 after they have been
    // read; put before them, it is known in time.
    const std::string later = dxftest::section("HEADER", groups({{9, "$ANGBASE"}, {50, "90"}}));
    const std::string codePage = dxftest::section(
        "HEADER", groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}));
    std::string cyrillic;
    for (int i = 0; i < 300; ++i) {
        // The two layer names alternate in bytes of page 1251. One of them is in the table and the
        // other is not, so a name that was not converted before the lookup would change the
        // layers.
        cyrillic += dxftest::line(i, 0, i, 1, i % 2 == 0 ? "\xD1\xEB\xEE\xE9" : "\xCF\xE5\xF0\xE2\xFB\xE9");
    }
    // The broken line sits in the middle of 600 entities, so good ones have been read before it
    // and more follow.
    std::vector<std::string> broken = manyEntities(5, 600);
    broken.insert(broken.begin() + 300, groups({{0, "LINE"}, {8, "L1"}, {10, "0"}, {20, "0"}, {11, "1"}}));
    std::vector<Case> cases{
        {"many entities with references", drawingText(manyEntities(1, 3000)), true},
        {"many entities, other seed", drawingText(manyEntities(2, 1500)), true},
        {"many entities without references", drawingText(withoutReferences(manyEntities(3, 3000))), true},
        {"texts of a code page",
         codePage + dxftest::section("TABLES", dxftest::layerTable({{"\xD1\xEB\xEE\xE9", 3}}))
             + dxftest::section("ENTITIES", cyrillic),
         true},
        {"angle base after the entities", dxftest::section("ENTITIES", arcs + arcs) + later, false},
        {"angle base before the entities", later + dxftest::section("ENTITIES", arcs + arcs), true},
        {"a broken line", drawingText(broken), false},
    };
    // Each sample with one of these two extensions is expected to be decided while it is read, so
    // a new sample for which that is not possible makes this test fail.
    for (const auto &entry : std::filesystem::directory_iterator(zorvtest::samplePath("dxf"))) {
        if (const std::string ext = entry.path().extension().string(); ext == ".dxf" || ext == ".DXF") {
            cases.push_back({entry.path().filename().string(), dxftest::readFile(entry.path().string()), true});
        }
    }
    for (const Case &c : cases) {
        const auto parsed = dxf::parse(c.text);
        ASSERT_TRUE(parsed) << c.name;
        Layered whole;
        std::string reason;
        const bool converted = dxf::createLayered(*parsed, whole, reason, c.text);
        // Pieces of 64 bytes are shorter than most entities here, so nearly each one is cut
        // somewhere; the larger sizes hold whole entities and cut a few.
        for (const std::size_t pieceBytes : {0, 64, 1000, 20000}) {
            SCOPED_TRACE(c.name + " in pieces of " + std::to_string(pieceBytes));
            const dxf::ReadLayered read = dxf::layeredAsRead(c.text, pieceBytes);
            ASSERT_TRUE(read.recognised);
            EXPECT_EQ(read.layered.has_value(), c.decided);
            if (read.layered) {
                // A drawing made while reading must not exist where the whole parse fails to
                // convert.
                ASSERT_TRUE(converted) << reason;
                expectSameDrawing(*read.layered, whole);
            }
        }
        // The import, which falls back on the conversion in order, gives that conversion's outcome.
        const LayeredImport import = layeredFromDxf(c.text);
        // The import also fails when the conversion succeeds without a single path, so both
        // conditions are needed. In that case reason stays empty, which is why the reasons are
        // compared only when the conversion itself failed.
        EXPECT_EQ(import.status == 0, converted && !whole.layeredPaths.empty()) << c.name;
        if (import.status == 0) {
            expectSameDrawing(import.layered, whole);
        } else if (!converted) {
            EXPECT_EQ(import.reason, reason) << c.name;
        }
    }
}

} // namespace

// The flat layout of hand-built bend graphs: rectangles as flanges and bend zones, frames
// turned and moved so that only a correct composition puts them side by side.

#include "vncad/flatlayout.hpp"
#include "flatmeasures.hpp"
#include "vncad/part.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

namespace bg = vncad::bendgraph;
using bg::Frame2;
using vngeo::d2::Area;
using P2 = vngeo::Point2d;
constexpr double pi = std::numbers::pi;

Frame2 frame(double ox, double oy, double degrees)
{
    const double a = degrees * pi / 180;
    Frame2 f;
    f.origin = {ox, oy};
    f.unitaryMatrix(0, 0) = std::cos(a);
    f.unitaryMatrix(1, 0) = std::sin(a);
    f.unitaryMatrix(0, 1) = -std::sin(a);
    f.unitaryMatrix(1, 1) = std::cos(a);
    return f;
}

Area rectangle(double x0, double y0, double x1, double y1)
{
    vngeo::Box2d box;
    box.lower = {x0, y0};
    box.upper = {x1, y1};
    return vngeo::d2::createAreaFromBox(box);
}

P2 apply(const Frame2 &f, P2 p)
{
    return vngeo::mapToParent(f, p);
}

double distance(P2 a, P2 b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// A strip of flanges of the given lengths and width 50 joined by bend zones of width
// `zone`, each flange stored in a frame of its own (turned by 40 degrees per flange and
// moved), flange 0 in the flat pattern's frame. `swapped`: bends stored with rhs on the
// edge's source.
bg::BendGraph strip(const std::vector<double> &lengths, double zone, bool swapped = false)
{
    bg::BendGraph g;
    std::vector<Frame2> own; // flange frame -> straight strip coordinates
    double x = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const Frame2 f = i == 0 ? Frame2{} : frame(-3.0 * i, 7.0 * i, 40.0 * i);
        const auto v = boost::add_vertex(g);
        // The flange [x, x + length] x [0, 50] of the strip, seen in its own frame.
        Area a = rectangle(x, 0, x + lengths[i], 50);
        a.transform(bg::rigidInverse(f));
        g[v].area = std::move(a);
        own.push_back(f);
        x += lengths[i] + zone;
    }
    x = 0;
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
        x += lengths[i];
        const auto e = boost::add_edge(i, i + 1, g).first;
        bg::Bend &bend = g[e];
        bg::BendDataStandard data;
        data.angle = pi / 2;
        data.outerRadius = 3;
        data.area = rectangle(0, 0, zone, 50);
        bend.data = std::move(data);
        // The zone's own frame: x across from flange i, at x in strip coordinates.
        const Frame2 zoneFrame = frame(x, 0, 0);
        bg::VertexBendData a{i, bg::compose(bg::rigidInverse(own[i]), zoneFrame)};
        bg::VertexBendData b{i + 1, bg::compose(bg::rigidInverse(own[i + 1]), zoneFrame)};
        bend.lhs = swapped ? b : a;
        bend.rhs = swapped ? a : b;
        x += zone;
    }
    return g;
}

const std::vector<std::pair<const char *, std::vector<double>>> shapes{
    {"L", {40, 30}},
    {"U", {40, 30, 40}},
    {"Z", {40, 30, 40}},
    {"hat", {20, 30, 40, 30, 20}},
};

// Every placed bend sits at the same place seen from both its flanges, the bend's
// placement is flange k's placement after its side (S0 after inverse(S1) for flange 1),
// and the outline is the straight strip.
TEST(FlatLayout, PlacementsJoinBothSidesOfEveryBend)
{
    for (const auto &[name, lengths] : shapes) {
        for (const bool swapped : {false, true}) {
            const bg::BendGraph g = strip(lengths, 5, swapped);
            const bg::FlatPatternPlacement placement(g);
            ASSERT_EQ(placement.flangePlacements.size(), lengths.size()) << name;
            ASSERT_EQ(placement.bendPlacements.size(), lengths.size() - 1) << name;
            for (const auto &e : boost::make_iterator_range(boost::edges(g))) {
                const bg::Bend &bend = g[e];
                const Frame2 &bendPlace = placement.bendPlacements.at(e);
                for (const bg::VertexBendData *side : {&bend.lhs, &bend.rhs}) {
                    const Frame2 &flange = placement.flangePlacements.at(side->vertex);
                    for (const P2 q : {P2{0, 0}, P2{5, 0}, P2{2, 50}}) {
                        EXPECT_LT(distance(apply(flange, apply(side->coordinateSystem, q)), apply(bendPlace, q)), 1e-9) << name;
                    }
                }
            }
            const auto outline = bg::unfoldedArea(g, placement);
            ASSERT_TRUE(outline) << name;
            double length = 5.0 * (lengths.size() - 1);
            for (const double l : lengths) {
                length += l;
            }
            EXPECT_NEAR(outline->area(), 50 * length, 1e-6) << name;
            const auto box = outline->tightBoundingBox();
            EXPECT_NEAR(box.lower.x(), 0, 1e-6) << name;
            EXPECT_NEAR(box.upper.x(), length, 1e-6) << name;
            EXPECT_NEAR(box.upper.y() - box.lower.y(), 50, 1e-6) << name;
            EXPECT_LT(bg::overlappingAreas(g).area(), 1e-9) << name;
        }
    }
    // One flange: the identity alone.
    bg::BendGraph one = strip({40}, 5);
    const bg::FlatPatternPlacement single(one);
    ASSERT_EQ(single.flangePlacements.size(), 1u);
    EXPECT_EQ(single.flangePlacements.at(0), Frame2{});
    EXPECT_TRUE(single.bendPlacements.empty());
    EXPECT_TRUE(bg::overlappingAreas(one).isEmpty() || bg::overlappingAreas(one).area() == 0);
}

TEST(FlatLayout, CyclesAndUnreachableFlanges)
{
    // A ring of three flanges: the bend that closes it gets no placement, and the outline
    // asks for it.
    bg::BendGraph ring = strip({40, 30, 40}, 5);
    const auto closing = boost::add_edge(2, 0, ring).first;
    ring[closing].lhs.vertex = 2;
    ring[closing].rhs.vertex = 0;
    const bg::FlatPatternPlacement placement(ring);
    EXPECT_EQ(placement.flangePlacements.size(), 3u);
    EXPECT_EQ(placement.bendPlacements.size(), 2u);
    EXPECT_EQ(placement.bendPlacements.count(closing), 0u);
    EXPECT_THROW((void)bg::unfoldedArea(ring, placement), std::out_of_range);

    // A flange that flange 0 does not reach.
    bg::BendGraph apart = strip({40}, 5);
    boost::add_vertex(apart);
    EXPECT_EQ(bg::FlatPatternPlacement(apart).flangePlacements.size(), 1u);
    EXPECT_THROW((void)bg::unfoldedArea(apart, bg::FlatPatternPlacement(apart)), std::out_of_range);

    EXPECT_THROW(bg::FlatPatternPlacement(bg::BendGraph{}), vncad::Exception);
}

// The overlaps against shapely's intersections of the same placed rectangles: {"area",
// "bounds": [x0, y0, x1, y1]}.
nlohmann::json shapelyOverlap(const std::vector<std::vector<P2>> &polygons)
{
    nlohmann::json input{{"polygons", nlohmann::json::array()}};
    for (const auto &polygon : polygons) {
        nlohmann::json points = nlohmann::json::array();
        for (const P2 p : polygon) {
            points.push_back({p.x(), p.y()});
        }
        input["polygons"].push_back(points);
    }
    return flattest::flatOracle("overlap", flattest::writeTempFile("polygons", input.dump()));
}

TEST(FlatLayout, OverlapsOfPlacedFlanges)
{
    ZORV_REQUIRE_PYTHON("shapely");
    struct Case
    {
        const char *name;
        std::vector<Frame2> placements; // wanted placement of flanges 1 .. n-1
    };
    // Square flanges of side 10; flange 0 at the origin.
    const std::vector<Case> cases{
        {"two flanges", {frame(5, 2, 0)}},
        {"three, only 0 and 2 overlap", {frame(20, 0, 0), frame(6, -3, 30)}},
    };
    for (const Case &c : cases) {
        bg::BendGraph g;
        std::vector<std::vector<P2>> placed;
        const auto add = [&](const Frame2 &f) {
            const auto v = boost::add_vertex(g);
            g[v].area = rectangle(0, 0, 10, 10);
            std::vector<P2> corners;
            for (const P2 p : {P2{0, 0}, P2{10, 0}, P2{10, 10}, P2{0, 10}}) {
                corners.push_back(apply(f, p));
            }
            placed.push_back(corners);
        };
        add(Frame2{});
        for (const Frame2 &f : c.placements) {
            add(f);
        }
        // Chain the flanges: the bend frame is the identity on the earlier flange and the
        // relative placement on the later one.
        Frame2 previous{};
        for (std::size_t i = 1; i < placed.size(); ++i) {
            const auto e = boost::add_edge(i - 1, i, g).first;
            g[e].lhs = {i - 1, Frame2{}};
            g[e].rhs = {i, bg::compose(bg::rigidInverse(c.placements[i - 1]), previous)};
            previous = c.placements[i - 1];
        }
        const Area overlap = bg::overlappingAreas(g);
        const nlohmann::json expected = shapelyOverlap(placed);
        ASSERT_TRUE(expected.is_object()) << c.name;
        const double area = expected["area"];
        ASSERT_GT(area, 0) << c.name;
        EXPECT_NEAR(overlap.area(), area, 1e-6) << c.name;
        const std::vector<double> bounds = expected["bounds"];
        ASSERT_EQ(bounds.size(), 4u) << c.name;
        const auto box = overlap.tightBoundingBox();
        EXPECT_NEAR(box.lower.x(), bounds[0], 1e-6) << c.name;
        EXPECT_NEAR(box.lower.y(), bounds[1], 1e-6) << c.name;
        EXPECT_NEAR(box.upper.x(), bounds[2], 1e-6) << c.name;
        EXPECT_NEAR(box.upper.y(), bounds[3], 1e-6) << c.name;
        // The box prefilter changes nothing but the work.
        EXPECT_NEAR(bg::overlappingAreas(g, false).area(), area, 1e-6) << c.name;
    }
}

TEST(FlatLayout, DerivedGraphIsTheFlatPatternAsOneFlange)
{
    bg::BendGraph g = strip({40, 30, 40}, 5);
    auto &property = g[boost::graph_bundle];
    property.part = std::make_shared<const vncad::Part>(*vngeo::d3::Brep::create(), std::vector<vncad::Feature>{});
    property.coordinateSystem.origin = {1, 2, 3};
    property.vertexOfSurfaceVertex = std::make_shared<bg::VertexMap>(bg::VertexMap{{0, 0}});
    property.surfaceVerticesOfVertex = std::make_shared<bg::VerticesMap>();
    // A feature outline on flange 2: a line from (1, 1) to (4, 1) of its own frame.
    g[2].projectedFeatures.push_back({7, {vngeo::d2::Segment(1, 1, 4, 1)}});

    const auto derived = bg::deriveBendGraph(g);
    ASSERT_TRUE(derived);
    ASSERT_EQ(boost::num_vertices(*derived), 1u);
    EXPECT_EQ(boost::num_edges(*derived), 0u);
    const auto &d = (*derived)[boost::graph_bundle];
    EXPECT_EQ(d.part, property.part);
    EXPECT_EQ(d.coordinateSystem, property.coordinateSystem);
    EXPECT_FALSE(d.vertexOfSurfaceVertex);
    EXPECT_FALSE(d.surfaceVerticesOfVertex);
    EXPECT_NEAR((*derived)[0].area.area(), 50 * 120, 1e-6);
    ASSERT_EQ((*derived)[0].projectedFeatures.size(), 1u);
    const auto &feature = (*derived)[0].projectedFeatures[0];
    EXPECT_EQ(feature.featureIndex, 7);
    ASSERT_EQ(feature.segments.size(), 1u);
    const Frame2 place = bg::FlatPatternPlacement(g).flangePlacements.at(2);
    EXPECT_LT(distance(feature.segments[0].from, apply(place, {1, 1})), 1e-9);
    EXPECT_LT(distance(feature.segments[0].to, apply(place, {4, 1})), 1e-9);
}

TEST(FlatLayout, EqualityWithinTolerances)
{
    const bg::BendGraph base = strip({40, 30}, 5);
    const auto bendOf = [](bg::BendGraph &g) -> bg::Bend & { return g[*boost::edges(g).first]; };
    const auto dataOf = [&](bg::BendGraph &g) -> bg::BendDataStandard & { return std::get<bg::BendDataStandard>(bendOf(g).data); };
    struct Case
    {
        const char *name;
        std::function<void(bg::BendGraph &)> change;
        bool equal;
    };
    const std::vector<Case> cases{
        {"itself", [](bg::BendGraph &) {}, true},
        {"sides swapped", [&](bg::BendGraph &g) { std::swap(bendOf(g).lhs, bendOf(g).rhs); }, true},
        {"correction differs", [&](bg::BendGraph &g) { dataOf(g).flatWidthCorrection = 0.7; }, true},
        {"angle within 1e-4", [&](bg::BendGraph &g) { dataOf(g).angle += 5e-5; }, true},
        {"angle off by 2e-4", [&](bg::BendGraph &g) { dataOf(g).angle += 2e-4; }, false},
        {"radius off by 2e-4", [&](bg::BendGraph &g) { dataOf(g).outerRadius += 2e-4; }, false},
        {"bend zone wider", [&](bg::BendGraph &g) { dataOf(g).area = rectangle(0, 0, 5.01, 50); }, false},
        {"flange area", [](bg::BendGraph &g) { g[1].area = rectangle(0, 0, 1, 1); }, false},
        {"side origin moved", [&](bg::BendGraph &g) { bendOf(g).rhs.coordinateSystem.origin[0] += 2e-4; }, false},
        {"side x axis turned", [&](bg::BendGraph &g) { bendOf(g).lhs.coordinateSystem = bg::compose(bendOf(g).lhs.coordinateSystem, frame(0, 0, 0.1)); }, false},
        {"side y axis flipped", [&](bg::BendGraph &g) {
             auto &m = bendOf(g).lhs.coordinateSystem.unitaryMatrix;
             m(0, 1) = -m(0, 1);
             m(1, 1) = -m(1, 1);
         }, true},
        {"one more flange", [](bg::BendGraph &g) { boost::add_vertex(g); }, false},
        {"bend between other flanges", [](bg::BendGraph &g) {
             boost::add_vertex(g);
             boost::remove_edge(0, 1, g);
             boost::add_edge(0, 2, g);
         }, false},
    };
    for (const Case &c : cases) {
        bg::BendGraph changed = base;
        c.change(changed);
        EXPECT_EQ(bg::isEqual(base, changed), c.equal) << c.name;
    }
    // The data test alone.
    bg::BendGraph other = base;
    dataOf(other).flatWidthCorrection = 2;
    bg::BendGraph same = base;
    EXPECT_TRUE(bg::isEqual(dataOf(same), dataOf(other)));
    dataOf(other).area = Area();
    EXPECT_FALSE(bg::isEqual(dataOf(same), dataOf(other)));
}

TEST(FlatLayout, ThicknessOfThePartsSheet)
{
    bg::BendGraph g = strip({40}, 5);
    EXPECT_THROW((void)bg::thickness(g), vncad::Exception);
    g[boost::graph_bundle].part = std::make_shared<const vncad::Part>(*vngeo::d3::Brep::create(), std::vector<vncad::Feature>{});
    EXPECT_THROW((void)bg::thickness(g), std::bad_variant_access);
}

} // namespace

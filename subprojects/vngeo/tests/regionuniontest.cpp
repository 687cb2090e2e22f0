// Regions united by loop extraction: the assembly of loops into regions on small cases in
// both orders where the order must not matter, and seeded random unions of rectangles,
// discs and annuli against shapely's unary_union.

#include "shapefixtures.hpp"
#include "testshapes.hpp"

#include "vngeo/d2/path.hpp"
#include "d2/linebuffers.hpp"
#include "d2/regionunion.hpp"
#include "vngeo/d2/pathoffset.hpp"
#include "vngeo/d2/strokefont.hpp"

#include "pathmeasures.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace vngeotest;
using vngeo::d2::assembleRegions;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::uniteRegions;

constexpr double pi = std::numbers::pi;

Polygon ccwSquare(double x, double y, double side)
{
    return Polygon(square(x, y, side));
}

Polygon cwSquare(double x, double y, double side)
{
    return Polygon(vngeo::d2::reversed(square(x, y, side)));
}

bool sameLoop(const Polygon &a, const Polygon &b)
{
    return vngeo::d2::isEqual(a.path, b.path, 1e-9);
}

TEST(AssembleRegions, SeparateEqualAndNestedOuterLoops)
{
    EXPECT_TRUE(assembleRegions({}).empty());

    const auto two = assembleRegions({ccwSquare(0, 0, 1), ccwSquare(3, 0, 1)});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(sameLoop(two[0].outerPolygon, ccwSquare(0, 0, 1)));
    EXPECT_TRUE(sameLoop(two[1].outerPolygon, ccwSquare(3, 0, 1)));
    EXPECT_TRUE(two[0].innerPolygons.empty() && two[1].innerPolygons.empty());

    EXPECT_EQ(assembleRegions({ccwSquare(0, 0, 1), ccwSquare(0, 0, 1)}).size(), 1u);

    // Of nested outer loops the outermost survives, whichever comes first.
    for (const auto &loops : {std::vector<Polygon>{ccwSquare(0, 0, 10), ccwSquare(2, 2, 3)},
                              std::vector<Polygon>{ccwSquare(2, 2, 3), ccwSquare(0, 0, 10)}}) {
        const auto one = assembleRegions(loops);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_TRUE(sameLoop(one[0].outerPolygon, ccwSquare(0, 0, 10)));
        EXPECT_TRUE(one[0].innerPolygons.empty());
    }

    // A large loop replaces only the first kept loop inside it, in its place; the other
    // one inside stays as a region of its own.
    const auto replaced = assembleRegions({ccwSquare(20, 0, 1), ccwSquare(1, 1, 1), ccwSquare(5, 5, 1), ccwSquare(0, 0, 10)});
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_TRUE(sameLoop(replaced[0].outerPolygon, ccwSquare(20, 0, 1)));
    EXPECT_TRUE(sameLoop(replaced[1].outerPolygon, ccwSquare(0, 0, 10)));
    EXPECT_TRUE(sameLoop(replaced[2].outerPolygon, ccwSquare(5, 5, 1)));
}

TEST(AssembleRegions, HolesGoToTheFirstOuterLoopTheyOverlap)
{
    const auto withHole = assembleRegions({ccwSquare(0, 0, 10), cwSquare(2, 2, 3)});
    ASSERT_EQ(withHole.size(), 1u);
    ASSERT_EQ(withHole[0].innerPolygons.size(), 1u);
    EXPECT_TRUE(sameLoop(withHole[0].innerPolygons[0], cwSquare(2, 2, 3)));
    EXPECT_NEAR(withHole[0].area(), 91, 1e-9);

    // Of nested holes the innermost survives, in either order and wherever the outer
    // loop comes.
    const Polygon outer = ccwSquare(0, 0, 10);
    const Polygon big = cwSquare(1, 1, 8);
    const Polygon small = cwSquare(3, 3, 2);
    for (const auto &loops : {std::vector<Polygon>{outer, big, small}, std::vector<Polygon>{outer, small, big},
                              std::vector<Polygon>{big, small, outer}, std::vector<Polygon>{small, big, outer}}) {
        const auto regions = assembleRegions(loops);
        ASSERT_EQ(regions.size(), 1u);
        ASSERT_EQ(regions[0].innerPolygons.size(), 1u);
        EXPECT_TRUE(sameLoop(regions[0].innerPolygons[0], small));
    }

    // A hole outside every outer loop is dropped; one across two outer loops belongs to
    // the first of them only; equal holes count once.
    const auto shared = assembleRegions({ccwSquare(0, 0, 4), ccwSquare(5, 0, 4), cwSquare(20, 20, 1),
                                         Polygon(vngeo::d2::reversed(polyline({{3, 1}, {6, 1}, {6, 3}, {3, 3}}))),
                                         cwSquare(1, 1, 0.5), cwSquare(1, 1, 0.5)});
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].innerPolygons.size(), 2u);
    EXPECT_TRUE(shared[1].innerPolygons.empty());
}

TEST(UniteRegions, SmallCases)
{
    EXPECT_TRUE(uniteRegions({}).empty());
    // A loop of less than 1e-4 area is not a region.
    EXPECT_TRUE(uniteRegions({InnerOuterPolygon{ccwSquare(0, 0, 0.005), {}}}).empty());

    // Two overlapping squares: one outline of area 7, counter-clockwise.
    const auto two = uniteRegions({InnerOuterPolygon{ccwSquare(0, 0, 2), {}}, InnerOuterPolygon{ccwSquare(1, 1, 2), {}}});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_NEAR(two[0].outerPolygon.signedArea(), 7, 1e-9);
    EXPECT_TRUE(two[0].innerPolygons.empty());

    // A frame of four bars encloses a hole, which runs clockwise.
    const auto frame = uniteRegions({InnerOuterPolygon{Polygon(polyline({{0, 0}, {5, 0}, {5, 1}, {0, 1}})), {}},
                                     InnerOuterPolygon{Polygon(polyline({{4, 0}, {5, 0}, {5, 5}, {4, 5}})), {}},
                                     InnerOuterPolygon{Polygon(polyline({{0, 4}, {5, 4}, {5, 5}, {0, 5}})), {}},
                                     InnerOuterPolygon{Polygon(polyline({{0, 0}, {1, 0}, {1, 5}, {0, 5}})), {}}});
    ASSERT_EQ(frame.size(), 1u);
    ASSERT_EQ(frame[0].innerPolygons.size(), 1u);
    EXPECT_NEAR(frame[0].outerPolygon.signedArea(), 25, 1e-9);
    EXPECT_NEAR(frame[0].innerPolygons[0].signedArea(), -9, 1e-9);
}

// Slivers narrower than a region's least area: each on its own is no region, but one
// that lies against a square adds its area to the square's, and two that lie against
// each other make a region of their joint area.
TEST(UniteRegions, SliversCountWhereTheyJoinALargerRegion)
{
    const auto bar = [](double x0, double y0, double x1, double y1) {
        return InnerOuterPolygon{Polygon(polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})), {}};
    };
    const double width = 9e-5;
    EXPECT_TRUE(uniteRegions({bar(1, 0, 1 + width, 1)}).empty());

    const auto beside = uniteRegions({InnerOuterPolygon{ccwSquare(0, 0, 1), {}}, bar(1, 0, 1 + width, 1)});
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_NEAR(beside[0].area(), 1 + width, 1e-12);

    const auto pair = uniteRegions({bar(3, 0, 3 + width, 1), bar(3 + width, 0, 3 + 2 * width, 1)});
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_NEAR(pair[0].area(), 2 * width, 1e-12);
}

// ---- against shapely ----

// A disc of two half arcs, counter-clockwise or clockwise.
Polygon disc(Point2d centre, double radius, Segment::Type type)
{
    const Point2d east(centre.x() + radius, centre.y());
    const Point2d west(centre.x() - radius, centre.y());
    return type == ccw ? Polygon(std::vector<Segment>{Segment(east, west, centre, ccw), Segment(west, east, centre, ccw)})
                       : Polygon(std::vector<Segment>{Segment(east, west, centre, cw), Segment(west, east, centre, cw)});
}

// Rectangles at random angles, discs and annuli (some with an off-centre hole) in a field
// of 12 by 12, so that they overlap in many ways.
std::vector<InnerOuterPolygon> anyScene(std::mt19937 &random)
{
    std::uniform_real_distribution<double> place(0, 12);
    std::uniform_real_distribution<double> size(1, 4);
    std::uniform_real_distribution<double> angle(0, pi);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<InnerOuterPolygon> scene;
    for (int k = 0; k < 3; ++k) {
        const Point2d c(place(random), place(random));
        const double w = size(random) / 2;
        const double h = size(random) / 2;
        const double a = angle(random);
        std::vector<Point2d> corners;
        for (const auto &[u, v] : {std::pair{-w, -h}, std::pair{w, -h}, std::pair{w, h}, std::pair{-w, h}}) {
            corners.emplace_back(c.x() + u * std::cos(a) - v * std::sin(a), c.y() + u * std::sin(a) + v * std::cos(a));
        }
        scene.push_back({Polygon(polyline(corners)), {}});
    }
    for (int k = 0; k < 3; ++k) {
        scene.push_back({disc(Point2d(place(random), place(random)), size(random) / 2, ccw), {}});
    }
    for (int k = 0; k < 2; ++k) {
        const Point2d c(place(random), place(random));
        const double r = size(random) / 2 + 0.5;
        const double inner = r * (0.3 + 0.4 * unit(random));
        const double shift = (r - inner) * 0.5 * unit(random);
        scene.push_back({disc(c, r, ccw), {disc(Point2d(c.x() + shift, c.y()), inner, cw)}});
    }
    return scene;
}

// The stadiums of radius 0.5 around the 40 segments of a random polyline that turns by up
// to 100 degrees at each corner, as the path offsetting unites them.
std::vector<InnerOuterPolygon> segmentBufferScene(std::mt19937 &random)
{
    std::uniform_real_distribution<double> length(1, 3);
    std::uniform_real_distribution<double> turn(-1.75, 1.75);
    std::vector<InnerOuterPolygon> scene;
    Point2d at(0, 0);
    double heading = 0;
    for (int k = 0; k < 40; ++k) {
        heading += turn(random);
        const double l = length(random);
        const Point2d next(at.x() + l * std::cos(heading), at.y() + l * std::sin(heading));
        const Point2d left(-std::sin(heading) * 0.5, std::cos(heading) * 0.5);
        const auto plus = [](Point2d p, Point2d v, double f) { return Point2d(p.x() + f * v.x(), p.y() + f * v.y()); };
        scene.push_back({Polygon(std::vector<Segment>{Segment(plus(at, left, -1), plus(next, left, -1)),
                                                      Segment(plus(next, left, -1), plus(next, left, 1), next, ccw),
                                                      Segment(plus(next, left, 1), plus(at, left, 1)),
                                                      Segment(plus(at, left, 1), plus(at, left, -1), at, ccw)}),
                         {}});
        at = next;
    }
    return scene;
}

// The clockwise arc of the radius from a to b, the shorter way.
Segment bow(Point2d a, Point2d b, double radius)
{
    const double l = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double h = std::sqrt(radius * radius - l * l / 4);
    const Point2d right((b.y() - a.y()) / l, (a.x() - b.x()) / l);
    return Segment(a, b, Point2d((a.x() + b.x()) / 2 + h * right.x(), (a.y() + b.y()) / 2 + h * right.y()),
                   Segment::Type::arcCw);
}

// A path as drawings give one where a long side was cut into a few: lines near (3000, 600)
// that turn by 0.05 to 1 degree at each corner, where a tangent fillet of 1e-3 to 1e-2
// joins them, and a bow of radius 300 to 1,000 at the end, whose radius sets the distance
// within which the union merges points. The sides of consecutive buffers then run within
// that distance of each other and of the caps beside the fillets.
Path filletedSide(std::mt19937 &random)
{
    std::uniform_real_distribution<double> length(50, 500);
    std::uniform_real_distribution<double> turn(0.05, 1.0);
    std::uniform_real_distribution<double> filletLength(1e-3, 1e-2);
    std::uniform_real_distribution<double> bowRadius(300, 1000);
    std::bernoulli_distribution left(0.5);
    const auto plus = [](Point2d p, Point2d v, double f) { return Point2d(p.x() + f * v.x(), p.y() + f * v.y()); };
    Path path;
    Point2d at(3000, 600);
    double heading = 3.33;
    for (int k = 0; k < 8; ++k) {
        const Point2d u(std::cos(heading), std::sin(heading));
        const Point2d corner = plus(at, u, length(random));
        const double theta = (left(random) ? 1 : -1) * turn(random) * pi / 180;
        const double r = filletLength(random) / std::abs(theta);
        const double t = r * std::tan(std::abs(theta) / 2);
        const Point2d in = plus(corner, u, -t);
        path.emplace_back(at, in);
        heading += theta;
        const Point2d out = plus(corner, Point2d(std::cos(heading), std::sin(heading)), t);
        const Point2d normal = theta > 0 ? Point2d(-u.y(), u.x()) : Point2d(u.y(), -u.x());
        path.emplace_back(in, out, plus(in, normal, r), theta > 0 ? ccw : Segment::Type::arcCw);
        at = out;
    }
    path.push_back(bow(at, plus(at, Point2d(std::cos(heading), std::sin(heading)), 8), bowRadius(random)));
    return path;
}

bool boxesMeet(const vngeo::Box<double, 2> &a, const vngeo::Box<double, 2> &b)
{
    return a.lower.x() <= b.upper.x() && b.lower.x() <= a.upper.x() && a.lower.y() <= b.upper.y()
        && b.lower.y() <= a.upper.y();
}

// A scene in which no other region reaches into the box of an annulus' hole.
std::vector<InnerOuterPolygon> sceneWithClearHoles(std::mt19937 &random)
{
    for (;;) {
        auto scene = anyScene(random);
        bool clear = true;
        for (const InnerOuterPolygon &annulus : scene) {
            for (const Polygon &hole : annulus.innerPolygons) {
                for (const InnerOuterPolygon &other : scene) {
                    clear = clear && (&other == &annulus || !boxesMeet(hole.boundingBox(), other.outerPolygon.boundingBox()));
                }
            }
        }
        if (clear) {
            return scene;
        }
    }
}

// Words joined by spaces, built by appending (operator+ on a literal makes GCC 12 warn
// wrongly about overlapping copies).
std::string words(std::initializer_list<std::string> parts)
{
    std::string line;
    for (const std::string &part : parts) {
        line.append(line.empty() ? "" : " ").append(part);
    }
    return line;
}

void addRegion(std::vector<std::string> &requests, const InnerOuterPolygon &region, const std::string &name)
{
    const std::string outer = words({name}).append("o");
    std::string define = words({"region", name, outer});
    requests.push_back(words({"shape", outer}).append(oracleContour(region.outerPolygon.path)));
    for (std::size_t h = 0; h < region.innerPolygons.size(); ++h) {
        const std::string hole = words({name}).append("h").append(std::to_string(h));
        requests.push_back(words({"shape", hole}).append(oracleContour(region.innerPolygons[h].path)));
        define.append(" ").append(hole);
    }
    requests.push_back(define);
}

// Asks for the union of the regions beside the program's union: the regions, the united
// regions, then the request naming both lists.
void addUnion(std::vector<std::string> &requests, const std::string &command, const std::string &id,
              const std::vector<InnerOuterPolygon> &regions, const std::vector<InnerOuterPolygon> &united)
{
    std::string unite = words({command, id});
    for (const auto &[list, tag] : {std::pair{&regions, "i"}, std::pair{&united, "r"}}) {
        unite.append(list == &united ? " |" : "");
        for (std::size_t k = 0; k < list->size(); ++k) {
            const std::string name = words({"s"}).append(id).append(tag).append(std::to_string(k));
            addRegion(requests, (*list)[k], name);
            unite.append(" ").append(name);
        }
    }
    requests.push_back(unite);
}

// Asks the oracle the requests, one answer for each union found, and compares each union
// with the oracle's: area within `relative` of it, the same number of holes, boundaries
// less than 1e-3 apart. The regions' own areas, measured on their vertex lists (arcs
// sampled at a spacing of 0.1), lie within `vertexListRelative` of it.
void expectUnionsMatchOracle(const std::vector<std::string> &requests,
                             const std::vector<std::vector<InnerOuterPolygon>> &results, double relative,
                             double vertexListRelative = 1e-3)
{
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), results.size());
    for (std::size_t scene = 0; scene < results.size(); ++scene) {
        SCOPED_TRACE(answers[scene]);
        const auto v = oracleNumbers(answers[scene], 2); // area holes resultArea hausdorff
        ASSERT_EQ(v.size(), 4u);
        std::size_t holes = 0;
        double area = 0;
        for (const InnerOuterPolygon &region : results[scene]) {
            EXPECT_EQ(region.outerPolygon.orientation(), 1);
            for (const Polygon &hole : region.innerPolygons) {
                EXPECT_EQ(hole.orientation(), -1);
            }
            holes += region.innerPolygons.size();
            area += region.area();
        }
        EXPECT_NEAR(v[2], v[0], relative * v[0]);
        EXPECT_NEAR(area, v[0], vertexListRelative * v[0]) << "from the vertex lists";
        EXPECT_EQ(holes, static_cast<std::size_t>(v[1]));
        EXPECT_LT(v[3], 1e-3);
    }
}

// Asks for a buffer of the path beside `united`, the program's regions of its segments'
// buffers, which go to the results: GEOS's buffer of the whole path ("pathbuffer"), or
// the union of its segments' buffers each made alone ("segmentbuffer").
void addPathBuffer(std::vector<std::string> &requests, std::vector<std::vector<InnerOuterPolygon>> &results,
                   const std::string &command, const Path &path, double d, std::vector<InnerOuterPolygon> united)
{
    results.push_back(std::move(united));
    const std::string id = std::to_string(results.size());
    requests.push_back(words({command == "pathbuffer" ? "open" : "shape", "p" + id}).append(oracleContour(path)));
    std::string ask = words({command, id, "p" + id, std::to_string(d), "|"});
    for (std::size_t r = 0; r < results.back().size(); ++r) {
        const std::string name = words({"u"}).append(id).append("r").append(std::to_string(r));
        addRegion(requests, results.back()[r], name);
        ask.append(" ").append(name);
    }
    requests.push_back(ask);
}

// Unites seeded random scenes and compares each union with shapely's.
void checkAgainstShapely(std::vector<InnerOuterPolygon> (*randomScene)(std::mt19937 &), int scenes)
{
    std::mt19937 random(20261219);
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (int scene = 0; scene < scenes; ++scene) {
        const auto regions = randomScene(random);
        const auto united = uniteRegions(regions);
        addUnion(requests, "unite", std::to_string(scene), regions, united);
        results.push_back(united);
    }
    expectUnionsMatchOracle(requests, results, 1e-3);
}

TEST(UniteRegionsOracle, RandomRectanglesDiscsAndAnnuli)
{
    ZORV_REQUIRE_PYTHON("shapely");
    checkAgainstShapely(sceneWithClearHoles, 16);
}

// A region that covers the hole of another without crossing its boundary fills it, also
// a gap enclosed by a ring of regions inside a larger one; sorting the loops by
// orientation and nesting alone would keep such holes. A region inside the hole of
// another stays a region of its own.
TEST(UniteRegions, CoveredHolesFillAndRegionsInHolesStay)
{
    const InnerOuterPolygon wideWasher{disc(Point2d(0, 0), 3, ccw), {disc(Point2d(0, 0), 2, cw)}};
    const InnerOuterPolygon island{disc(Point2d(0, 0), 1, ccw), {}};
    for (const auto &regions :
         {std::vector<InnerOuterPolygon>{wideWasher, island}, std::vector<InnerOuterPolygon>{island, wideWasher}}) {
        const auto united = uniteRegions(regions);
        ASSERT_EQ(united.size(), 2u);
        EXPECT_NEAR(united[0].area() + united[1].area(), pi * (9 - 4 + 1), 0.01);
        EXPECT_EQ(united[0].innerPolygons.size() + united[1].innerPolygons.size(), 1u);
    }

    const InnerOuterPolygon washer{disc(Point2d(0, 0), 3, ccw), {disc(Point2d(0, 0), 1, cw)}};
    const InnerOuterPolygon bolt{ccwSquare(-1.5, -1.5, 3), {}};
    for (const auto &regions : {std::vector<InnerOuterPolygon>{washer, bolt}, std::vector<InnerOuterPolygon>{bolt, washer}}) {
        const auto united = uniteRegions(regions);
        ASSERT_EQ(united.size(), 1u);
        EXPECT_TRUE(united[0].innerPolygons.empty()) << united[0].innerPolygons.size() << " holes";
    }
    std::vector<InnerOuterPolygon> ring{{disc(Point2d(0, 0), 10, ccw), {}}};
    for (int k = 0; k < 4; ++k) {
        ring.push_back({disc(Point2d(2 * std::cos(k * pi / 2), 2 * std::sin(k * pi / 2)), 1.6, ccw), {}});
    }
    const auto united = uniteRegions(ring);
    ASSERT_EQ(united.size(), 1u);
    EXPECT_TRUE(united[0].innerPolygons.empty()) << united[0].innerPolygons.size() << " holes";
}

// A contour drawn as one full-circle arc that nothing crosses makes no edge of the loop
// graph; a lone disc, or a washer of two such circles, must not vanish from the union.
TEST(UniteRegions, LoneFullCirclesStayRegions)
{
    const auto disc = uniteRegions({InnerOuterPolygon{Polygon(circle(Point2d(0, 0), 2)), {}}});
    ASSERT_EQ(disc.size(), 1u);
    EXPECT_NEAR(disc[0].area(), 4 * pi, 0.01);
    const auto washer = uniteRegions(
        {InnerOuterPolygon{Polygon(circle(Point2d(0, 0), 2)), {Polygon(circle(Point2d(0, 0), 1, cw))}}});
    ASSERT_EQ(washer.size(), 1u);
    EXPECT_EQ(washer[0].innerPolygons.size(), 1u);
}

// Consecutive stadiums share their cap circles and touch each other's sides, so that
// tangent contacts and overlapping arcs meet at every joint; a snapping of ends within
// 0.001 once closed a sliver of 4.7e-4 between a hole's corner and a buffer side here.
TEST(UniteRegionsOracle, SegmentBuffersOfRandomPolylines)
{
    ZORV_REQUIRE_PYTHON("shapely");
    checkAgainstShapely(segmentBufferScene, 8);
}

// A ring among the buffers of its own sides, each buffer reaching past several neighbours:
// the region grown by the distance, one large region that every small one overlaps, so
// that each piece's cover is asked of the ring and of the buffers around its middle.
// Against shapely's union of the same regions, and one region with no hole.
TEST(UniteRegionsOracle, RingAmongTheBuffersOfItsSides)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(20270102);
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (const double d : {30.0, 140.0}) {
        std::vector<InnerOuterPolygon> regions{vngeotest::region(vngeotest::radialWalk(random, Point2d(0, 0), 160))};
        regions.front().normalizeOrientation();
        for (Polygon &buffer : vngeo::d2::segmentBuffers(regions.front().outerPolygon.path, d)) {
            regions.push_back({std::move(buffer), {}});
        }
        const auto united = uniteRegions(regions);
        ASSERT_EQ(united.size(), 1u) << "at " << d;
        EXPECT_TRUE(united.front().innerPolygons.empty()) << "at " << d;
        addUnion(requests, "unite", std::to_string(results.size()), regions, united);
        results.push_back(united);
    }
    expectUnionsMatchOracle(requests, results, 1e-3);
}

// Where merging moves a piece onto another buffer's boundary, whether its middle lies in
// that buffer must be decided as the walk sees the pieces: once decided on the buffers as
// given, the union of such sides came back empty (an outline of 5,391 segments offset by 2
// gave no loop), the walk finding a piece that arrives at a point and none that leaves.
// The first path is that outline's stretch where it failed. Against GEOS's buffer of the
// path (its unary_union of these buffers fails on some).
TEST(UniteRegionsOracle, BuffersOfFilletedSidesWithinTheMergeDistance)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<Path> paths{
        {Segment(Point2d(3778.5263446470267, 758.87600836871707), Point2d(3313.6955825023642, 673.88470977425652)),
         Segment(Point2d(3313.6955825023642, 673.88470977425652), Point2d(3313.6934269756298, 673.884318651733),
                 Point2d(3313.5494077620674, 674.68416238983616), Segment::Type::arcCw),
         Segment(Point2d(3313.6934269756298, 673.884318651733), Point2d(3142.8624695583344, 643.12463525822955)),
         bow(Point2d(3142.8624695583344, 643.12463525822955), Point2d(3134.8624695583344, 641.62463525822955), 500)}};
    std::mt19937 random(20261231);
    for (int k = 0; k < 6; ++k) {
        paths.push_back(filletedSide(random));
    }
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        for (const double d : {2.0, 5.0}) {
            std::vector<InnerOuterPolygon> buffers;
            for (Polygon &buffer : vngeo::d2::segmentBuffers(paths[k], d)) {
                buffers.push_back({std::move(buffer), {}});
            }
            addPathBuffer(requests, results, "pathbuffer", paths[k], d, uniteRegions(buffers));
            EXPECT_EQ(results.back().size(), 1u) << "path " << k << " at " << d;
        }
    }
    expectUnionsMatchOracle(requests, results, 1e-4);
}

// A walk of lines and arcs a few distances long that turns sharply either way at its
// corners, so that it crosses itself and its segments crowd each other's buffers: arcs of
// radii from minRadius times the distance to three times it.
Path tangledWalk(std::mt19937 &random, double d, int segments, double minRadius)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Path path;
    Point2d at(0, 0);
    double heading = 0;
    for (int k = 0; k < segments; ++k) {
        heading += k == 0 ? 0 : 5 * (unit(random) - 0.5);
        const Point2d u(std::cos(heading), std::sin(heading));
        if (unit(random) < 0.5) {
            const double l = d * (0.3 + 2.2 * unit(random));
            const Point2d to(at.x() + l * u.x(), at.y() + l * u.y());
            path.emplace_back(at, to);
            at = to;
            continue;
        }
        const double radius = d * (minRadius + (3 - minRadius) * unit(random));
        const double sweep = 0.3 + 2.5 * unit(random);
        const bool left = unit(random) < 0.5;
        path.push_back(turningArc(at, heading, radius, sweep, left));
        heading += left ? sweep : -sweep;
        at = path.back().to;
    }
    return path;
}

// Paths with arcs whose segments' buffers are united by clipping each side of the path
// (and each cap) by the buffers near it: seeded walks that cross themselves and crowd
// their buffers, paths ending in an arc whose inner side shrinks to its centre or
// vanishes (the cap beside it is clipped by the arc's own buffer), a closed path of
// lines and arcs that crosses itself, and a glyph's outline with a line far shorter than
// the builder takes. Walks with arcs whose inner side vanishes at a
// sharp corner may leave it to the union of the buffers, which must agree as well. The
// regions against the union of the segments' buffers in GEOS (its buffer of the whole
// path strays by up to a hundredth of the distance on these); an open path's offset of a
// one-loop union is the section of that loop beside the path.
TEST(UniteRegionsOracle, BuffersOfPathsWithArcsFromTheirClippedSides)
{
    ZORV_REQUIRE_PYTHON("shapely");
    struct Case
    {
        Path path;
        double d;
        bool clipped; // whether the clipping must find the loops
    };
    std::vector<Case> cases;
    std::mt19937 random(20270105);
    for (const int n : {3, 8, 20, 60}) {
        for (const double d : {2.0, 5.0}) {
            cases.push_back({tangledWalk(random, d, n, 1.1), d, true});
            cases.push_back({tangledWalk(random, d, n, 0.35), d, false});
        }
    }
    // Ending in a quarter circle of radius d / 2 and d, both ways along.
    for (const double radius : {1.0, 2.0}) {
        const Path endingInArc{Segment(Point2d(-5, 0), Point2d(0, 0)),
                               Segment(Point2d(0, 0), Point2d(radius, radius), Point2d(0, radius), ccw)};
        cases.push_back({endingInArc, 2.0, true});
        cases.push_back({vngeo::d2::reversed(Path(endingInArc)), 2.0, true});
    }
    // A bow tie whose two crossing sides are lines and whose ends are arcs bulging out.
    cases.push_back({Path{Segment(Point2d(0, 0), Point2d(8, 8)), Segment(Point2d(8, 8), Point2d(8, 0), Point2d(4, 4), cw),
                          Segment(Point2d(8, 0), Point2d(0, 8)), Segment(Point2d(0, 8), Point2d(0, 0), Point2d(4, 4), ccw)},
                     1.2, true});
    // A glyph's outline as its stroke buffers give it, with a line of 1.1e-6 where two
    // circles cross, shorter than the builder takes: it refused the whole ring.
    const Path glyphOutline{
        Segment(Point2d(10.379788268742816, 8.0000003202034797), Point2d(11.620211731257184, 7.9999996797965212), Point2d(11, 8), ccw),
        Segment(Point2d(11.620211731257184, 7.9999996797965212), Point2d(14.190235152445315, 7.3020193897522665),
                Point2d(13.000003801992504, 7.9999989674362117), cw),
        Segment(Point2d(14.190235152445315, 7.3020193897522665), Point2d(10.533686058657779, 1.0666668887698285)),
        Segment(Point2d(10.533686058657779, 1.0666668887698285), Point2d(10.53368551503471, 1.0666659617514556)),
        Segment(Point2d(10.53368551503471, 1.0666659617514556), Point2d(11.499999948178862, -0.62021173125726503),
                Point2d(11.500000041776968, 0.49999992707070712), ccw),
        Segment(Point2d(11.499999948178862, -0.62021173125726503), Point2d(15, -0.62021173125726725)),
        Segment(Point2d(15, -0.62021173125726725), Point2d(15, 0.62021173125726725), Point2d(15, 0), ccw),
        Segment(Point2d(15, 0.62021173125726725), Point2d(11.709852023336266, 0.62021173125726725)),
        Segment(Point2d(11.709852023336266, 0.62021173125726725), Point2d(15.260244847554684, 6.6745406102477327)),
        Segment(Point2d(15.260244847554684, 6.6745406102477327), Point2d(10.379788268742816, 8.0000003202034797),
                Point2d(13.000003801992506, 7.9999989674362109), ccw)};
    for (const double d : {0.3, 0.62}) {
        cases.push_back({glyphOutline, d, true});
    }
    // The outline cut open, the short line inside it, at its start and at its end.
    for (const std::size_t first : {std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
        Path open;
        for (std::size_t k = 0; k + 1 < glyphOutline.size(); ++k) {
            open.push_back(glyphOutline[(first + k) % glyphOutline.size()]);
        }
        cases.push_back({open, 0.3, true});
    }
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (const auto &[path, d, clipped] : cases) {
        SCOPED_TRACE(testing::Message() << "at " << d << ": " << oracleContour(path));
        if (clipped) {
            EXPECT_TRUE(vngeo::d2::Internal::lineBufferLoops(path, d).has_value());
        }
        addPathBuffer(requests, results, "segmentbuffer", path, d, vngeo::d2::uniteSegmentBuffers(path, d));
        ASSERT_EQ(results.back().size(), 1u);
        const InnerOuterPolygon &united = results.back().front();
        if (vngeo::d2::isClosed(path, 1e-9) || !united.innerPolygons.empty()) {
            continue;
        }
        // The union's loop keeps the region on its left: along the path on its right.
        const Polygon &loop = united.outerPolygon;
        EXPECT_TRUE(vngeo::d2::isEqual(vngeo::d2::offsetPath(path, d), vngeo::d2::loopSectionAlongPath(path, loop), 1e-9));
        EXPECT_TRUE(vngeo::d2::isEqual(vngeo::d2::offsetPath(path, -d),
                                       vngeo::d2::loopSectionAlongPath(path, Polygon(vngeo::d2::reversed(Path(loop.path)))),
                                       1e-9));
    }
    expectUnionsMatchOracle(requests, results, 1e-4);
}

// The buffers of the strokes of every glyph of the stroke font, one region each, as text
// outlines are made. At the fork of a Y the cap of the stem touches the inner circle of
// the buffer of the arc between the arms from outside, and the pieces of both circles
// between the arms have that point for their middle: uncut there, the cap's piece was
// kept and the inner circle's dropped, the boundary did not close and the whole letter
// came back empty.
TEST(UniteRegionsOracle, StrokeBuffersOfEveryGlyph)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (const char glyph : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const Path strokes = vngeo::d2::textToPaths(std::string(1, glyph), 10);
        for (const double halfWidth : {0.2, 0.35, 0.45}) {
            std::vector<InnerOuterPolygon> buffers;
            for (Polygon &buffer : vngeo::d2::segmentBuffers(strokes, halfWidth)) {
                buffers.push_back({std::move(buffer), {}});
            }
            addPathBuffer(requests, results, "segmentbuffer", strokes, halfWidth, uniteRegions(buffers));
            EXPECT_FALSE(results.back().empty()) << glyph << " at " << halfWidth;
        }
    }
    // The vertex lists cut the caps of radius 0.2 into chords that leave out 0.2 % of a
    // letter's area.
    expectUnionsMatchOracle(requests, results, 1e-4, 4e-3);
}

// Two triangles on either side of one side, each drawn with its own ends of it, as the
// pieces that a boolean cuts come back: ends a few units in the last place apart, so that
// the two copies of the side cross each other at an angle whose sine rounds to nothing.
// Their crossing was computed as no number, and the union came back empty. The first pair
// is such pieces' side as a boolean gave it; the others move the ends of seeded sides.
// The triangles overlap by rounding only, so their union is one region of the sum of
// their areas (GEOS's unary union of the first pair keeps one triangle only).
TEST(UniteRegions, PiecesWhoseCommonSideCrossesItselfAtAHairsAngle)
{
    const auto apex = [](Point2d p, Point2d q) {
        // Left of the side from p to q, half its length from its middle.
        return Point2d((p.x() + q.x()) / 2 - (q.y() - p.y()) / 2, (p.y() + q.y()) / 2 + (q.x() - p.x()) / 2);
    };
    const auto ulps = [](double v, int n) {
        for (; n > 0; --n) {
            v = std::nextafter(v, HUGE_VAL);
        }
        for (; n < 0; ++n) {
            v = std::nextafter(v, -HUGE_VAL);
        }
        return v;
    };
    struct Side
    {
        Point2d p, q;   // the first triangle's ends
        Point2d q2, p2; // the second's, in its direction
    };
    std::vector<Side> sides{{Point2d(-11.310408584849027, -4.3683968920068326), Point2d(7.4235438094295354, -12.879137614020813),
                             Point2d(7.4235438094295336, -12.879137614020813), Point2d(-11.310408584849029, -4.3683968920068308)}};
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> place(-100, 100);
    std::uniform_int_distribution<int> nudge(-4, 4);
    for (int k = 0; k < 12; ++k) {
        const Point2d p(place(random), place(random));
        const Point2d q(place(random), place(random));
        sides.push_back({p, q, Point2d(ulps(q.x(), nudge(random)), ulps(q.y(), nudge(random))),
                         Point2d(ulps(p.x(), nudge(random)), ulps(p.y(), nudge(random)))});
    }
    for (const Side &side : sides) {
        SCOPED_TRACE(testing::Message() << "side " << (&side - sides.data()));
        const Point2d a = apex(side.p, side.q);
        const Point2d b = apex(side.q2, side.p2);
        const std::vector<InnerOuterPolygon> pieces{
            {Polygon(polyline({side.p, side.q, a})), {}}, {Polygon(polyline({side.q2, side.p2, b})), {}}};
        // Each triangle's area is a quarter of its side's length squared.
        const double area = (squaredDistance(side.p, side.q) + squaredDistance(side.q2, side.p2)) / 4;
        const auto united = uniteRegions(pieces);
        ASSERT_EQ(united.size(), 1u);
        EXPECT_TRUE(united[0].innerPolygons.empty());
        EXPECT_NEAR(united[0].area(), area, 1e-9 * area);
    }
}

// A region that runs out along another's side and back (a spike of no width, or the part
// of a thin spike whose sides merge) gives that side's piece three copies, two of them
// its own and opposed. Counted as a boundary met from both sides, the piece was dropped,
// the walk along the other's side found no way on, and the union came back empty. The
// spike encloses nothing: the union is the two squares' rectangle, whichever way along
// the side the spike first runs.
TEST(UniteRegions, SpikeOfNoWidthAlongAnotherRegionsSide)
{
    const InnerOuterPolygon left{Polygon(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})), {}};
    // The corners of a square right of it with the spike, the sides taken over unchanged.
    for (const auto &corners : {std::vector<Point2d>{{10, 0}, {20, 0}, {20, 10}, {10, 10}, {5, 10}, {10, 10}},
                                std::vector<Point2d>{{10, 0}, {5, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}}}) {
        std::vector<Segment> sides;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            sides.emplace_back(corners[k], corners[(k + 1) % corners.size()]);
        }
        const InnerOuterPolygon spiked{Polygon(std::move(sides)), {}};
        for (const auto &regions : {std::vector<InnerOuterPolygon>{left, spiked}, std::vector<InnerOuterPolygon>{spiked, left}}) {
            const auto united = uniteRegions(regions);
            ASSERT_EQ(united.size(), 1u);
            EXPECT_TRUE(united[0].innerPolygons.empty());
            EXPECT_NEAR(united[0].area(), 200, 1e-9);
        }
    }
}

// A plate whose left side rounding tilts by a unit in the last place, with a diamond hole
// whose corner touches that side, as a boolean's pieces of a plate with touching holes
// come back. The side is cut at the corner; joined again into one line, it passed a
// fraction of a unit beside the corner, and the hole poked out of the plate (GEOS: a
// self-intersection). The corner must stay a corner of the outer loop.
TEST(UniteRegions, SideKeepsTheCornerWhereAHoleTouchesIt)
{
    const Point2d low(5.163190694011722, 52.211843236186652);
    const Point2d high(5.1631906940117211, 60.57618553669338);
    const Point2d touch(5.1631906940117211, 55.551687489534203);
    const InnerOuterPolygon plate{Polygon(polyline({low, {20, low.y()}, {20, high.y()}, high})),
                                  {Polygon(polyline({touch, {touch.x() + 2, touch.y() + 2}, {touch.x() + 4, touch.y()},
                                                     {touch.x() + 2, touch.y() - 2}}))}};
    const auto united = uniteRegions({plate});
    ASSERT_EQ(united.size(), 1u);
    ASSERT_EQ(united[0].innerPolygons.size(), 1u);
    const Path &outer = united[0].outerPolygon.path;
    EXPECT_TRUE(std::any_of(outer.begin(), outer.end(), [&](const Segment &s) { return s.from == touch; }));
    EXPECT_NEAR(united[0].area(), plate.outerPolygon.area() - 8, 1e-9);
}

// The exact area of the regions (arcs as arcs) and their number of holes.
std::pair<double, std::size_t> measured(const std::vector<InnerOuterPolygon> &regions)
{
    double area = 0;
    std::size_t holes = 0;
    for (const InnerOuterPolygon &r : regions) {
        area += pathtest::enclosedArea(r.outerPolygon.path);
        for (const Polygon &hole : r.innerPolygons) {
            area += pathtest::enclosedArea(hole.path);
        }
        holes += r.innerPolygons.size();
    }
    return {area, holes};
}

// Small regions far from the origin, built there as callers build them, against the same
// regions built at the origin: two squares a gap of 0.05 apart, a comb of teeth 0.05 wide
// and 0.05 apart, pairs of triangles on either side of a common side, and the buffers of
// 0.1 about the 40 segments of a random polyline. 1e8 out the merge distance of the
// coordinates' magnitude was 0.1, where every corner lies within the spacing of doubles
// there, 1.5e-8, of its place: the squares ran together across the gap (2.05), the comb
// came back as 0.4 of its 2, and the buffers' union lost 0.62 of its 4.98. With the merge
// distance of their extent alone, the triangles whose copies of the side lie units in the
// last place apart stayed eight regions.
TEST(UniteRegions, FarFromTheOriginAsAtTheOrigin)
{
    const auto scenes = [](Point2d o) {
        const auto at = [o](double x, double y) { return Point2d(o.x() + x, o.y() + y); };
        const auto box = [&](double x0, double y0, double x1, double y1) {
            return InnerOuterPolygon{Polygon(polyline({at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)})), {}};
        };
        std::vector<std::pair<const char *, std::vector<InnerOuterPolygon>>> all;
        all.emplace_back("squares across a gap", std::vector<InnerOuterPolygon>{box(0, 0, 1, 1), box(1.05, 0, 2.05, 1)});
        std::vector<InnerOuterPolygon> comb{box(0, 0, 2, 0.5)};
        for (int k = 0; k < 20; ++k) {
            comb.push_back(box(0.1 * k, 0.4, 0.1 * k + 0.05, 1.5));
        }
        all.emplace_back("comb", std::move(comb));
        // Triangles on either side of a side of 0.3, each with its own copy of the side's
        // ends, two units in the last place apart, as a boolean's pieces come back.
        const auto nudged = [](Point2d p, int units) {
            double x = p.x(), y = p.y();
            for (int k = 0; k < units; ++k) {
                x = std::nextafter(x, HUGE_VAL);
                y = std::nextafter(y, -HUGE_VAL);
            }
            return Point2d(x, y);
        };
        std::vector<InnerOuterPolygon> pieces;
        for (int k = 0; k < 4; ++k) {
            const Point2d p = at(0.5 * k, 0), q = at(0.5 * k + 0.3, 0.1);
            pieces.push_back({Polygon(polyline({p, q, at(0.5 * k + 0.1, 0.3)})), {}});
            pieces.push_back({Polygon(polyline({nudged(q, 2), nudged(p, 2 * (k % 2)), at(0.5 * k + 0.2, -0.2)})), {}});
        }
        all.emplace_back("pieces with a common side", std::move(pieces));
        std::mt19937 random(20270102);
        std::uniform_real_distribution<double> length(0.3, 1);
        std::uniform_real_distribution<double> turn(-1.75, 1.75);
        std::vector<Point2d> corners{at(0, 0)};
        double heading = 0;
        for (int k = 0; k < 40; ++k) {
            heading += turn(random);
            const double l = length(random);
            corners.push_back(Point2d(corners.back().x() + l * std::cos(heading), corners.back().y() + l * std::sin(heading)));
        }
        Path path;
        for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
            path.emplace_back(corners[k], corners[k + 1]);
        }
        std::vector<InnerOuterPolygon> buffers;
        for (Polygon &b : vngeo::d2::segmentBuffers(path, 0.1)) {
            buffers.push_back({std::move(b), {}});
        }
        all.emplace_back("buffers of a polyline", std::move(buffers));
        return all;
    };
    const auto near = scenes(Point2d(0, 0));
    for (const Point2d far : {Point2d(9.4e7, -3.1e7), Point2d(-2.5e7, 6.7e7), Point2d(1.2e7, 1.2e7)}) {
        const auto moved = scenes(far);
        for (std::size_t k = 0; k < near.size(); ++k) {
            SCOPED_TRACE(testing::Message() << near[k].first << " at " << far.x() << ", " << far.y());
            // Measured where they are small: areas summed over coordinates 1e8 out round
            // by more than the differences looked for.
            std::vector<InnerOuterPolygon> there;
            for (const InnerOuterPolygon &r : uniteRegions(moved[k].second)) {
                there.push_back(vngeo::d2::translated(r, -far.x(), -far.y()));
            }
            const auto here = uniteRegions(near[k].second);
            const auto [area, holes] = measured(there);
            const auto [nearArea, nearHoles] = measured(here);
            EXPECT_EQ(there.size(), here.size());
            EXPECT_EQ(holes, nearHoles);
            EXPECT_NEAR(area, nearArea, 1e-5);
        }
    }
    // The analytic areas at the origin.
    EXPECT_NEAR(measured(uniteRegions(near[0].second)).first, 2, 1e-12);
    EXPECT_EQ(uniteRegions(near[0].second).size(), 2u);
    EXPECT_NEAR(measured(uniteRegions(near[1].second)).first, 1 + 20 * 0.05 * 1, 1e-12);
    EXPECT_EQ(uniteRegions(near[2].second).size(), 4u);
    EXPECT_NEAR(measured(uniteRegions(near[2].second)).first, 4 * 0.08, 1e-12);
}

// The stadiums of half-width d about the 60 segments of a random polyline from `start`
// that turns by up to 100 degrees at each corner, its segments 0.1 to 1.1 long.
std::vector<InnerOuterPolygon> walkStadiums(unsigned seed, Point2d start, double d)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point2d> corners{start};
    double heading = 0;
    for (int k = 0; k < 60; ++k) {
        heading += 3.5 * (unit(random) - 0.5);
        const double l = 0.1 + unit(random);
        corners.push_back(Point2d(corners.back().x() + l * std::cos(heading), corners.back().y() + l * std::sin(heading)));
    }
    Path path;
    for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
        path.emplace_back(corners[k], corners[k + 1]);
    }
    std::vector<InnerOuterPolygon> stadiums;
    for (Polygon &b : vngeo::d2::segmentBuffers(path, d)) {
        stadiums.push_back({std::move(b), {}});
    }
    return stadiums;
}

// The stadiums of 0.5 about the 60 segments of a random polyline 3e11 from the origin,
// where the spacing of doubles is 6.1e-5 and the merge distance 3.9e-3: merging turned
// the ends of short pieces of caps round, each such piece ran almost all the way round
// its circle, and the union came back empty. Against the same stadiums moved back to the
// origin and united there.
TEST(UniteRegions, ArcPiecesWhoseEndsMergingTurnedRound)
{
    const Point2d far(-3e11, 2000);
    const std::vector<InnerOuterPolygon> stadiums = walkStadiums(40, far, 0.5);
    std::vector<InnerOuterPolygon> movedBack;
    for (const InnerOuterPolygon &s : stadiums) {
        movedBack.push_back(vngeo::d2::translated(s, -far.x(), -far.y()));
    }
    std::vector<InnerOuterPolygon> there;
    for (const InnerOuterPolygon &r : uniteRegions(stadiums)) {
        there.push_back(vngeo::d2::translated(r, -far.x(), -far.y()));
    }
    const auto here = uniteRegions(movedBack);
    ASSERT_EQ(here.size(), 1u);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].innerPolygons.size(), here[0].innerPolygons.size());
    EXPECT_NEAR(measured(there).first, measured(here).first, 1e-3);
}

// Stadiums built 3e8 and 1e9 from the origin (where doubles lie 6e-8 and 1.2e-7 apart)
// and moved back to it, as parts come back from a sheet position: the caps that
// consecutive stadiums share lie on circles up to 8e-8 apart, several times the merge
// distance at the origin (1e-8), and their unions came back empty (seed 8 at 3e8 and 1e9,
// seed 18 at 1e9) for 7.04 and 7.22 of GEOS's. Against shapely's union of the same
// stadiums, half-widths 0.1 and 0.3; the union holds each stadium, so it is no smaller
// than the largest.
TEST(UniteRegionsOracle, StadiumsBuiltFarAndMovedBack)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (const auto &[seed, far, d] : {std::tuple{8u, 3e8, 0.1}, std::tuple{8u, 1e9, 0.1}, std::tuple{18u, 1e9, 0.1},
                                       std::tuple{8u, 3e8, 0.3}, std::tuple{3u, 1e9, 0.3}}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " from " << far << " by " << d);
        const Point2d start(far, -0.7 * far);
        std::vector<InnerOuterPolygon> movedBack;
        double largest = 0;
        for (const InnerOuterPolygon &s : walkStadiums(seed, start, d)) {
            movedBack.push_back(vngeo::d2::translated(s, -start.x(), -start.y()));
            largest = std::max(largest, movedBack.back().area());
        }
        const std::vector<InnerOuterPolygon> united = uniteRegions(movedBack);
        EXPECT_GE(measured(united).first, largest);
        addUnion(requests, "unite", std::to_string(results.size()), movedBack, united);
        results.push_back(united);
    }
    expectUnionsMatchOracle(requests, results, 1e-6, 1e-2);
}

TEST(UniteRegionsOracle, RandomScenesWithCoveredHoles)
{
    ZORV_REQUIRE_PYTHON("shapely");
    checkAgainstShapely(anyScene, 16);
}

// The regions' areas in increasing order, each with its number of holes.
std::vector<std::pair<double, std::size_t>> areasAndHoles(const std::vector<InnerOuterPolygon> &regions)
{
    std::vector<std::pair<double, std::size_t>> measured;
    for (const InnerOuterPolygon &r : regions) {
        measured.emplace_back(r.area(), r.innerPolygons.size());
    }
    std::sort(measured.begin(), measured.end());
    return measured;
}

// Loops that no other loop comes near go into the union whole, uncut. Every region given
// twice cuts each loop against its copy, and the union must stay the same: far apart
// washers with an island in the hole, a disc lost in the material, a square that fills
// the hole, a washer nested in a hole; and random scenes where some loops meet and others
// do not. The far apart scene's areas are also known.
TEST(UniteRegions, LoopsThatNothingMeetsAsWhereTheirCopiesCutThem)
{
    // The areas as the polygons measure them, from their arcs' samples.
    std::vector<InnerOuterPolygon> apart;
    double expected = 0;
    for (int k = 0; k < 8; ++k) {
        const Point2d c(20.0 * k, 3.0 * (k % 2));
        const InnerOuterPolygon washer{disc(c, 4, ccw), {cwSquare(c.x() - 2, c.y() - 2, 4)}};
        apart.push_back(washer);
        switch (k % 4) {
        case 0:
            apart.push_back({disc(c, 1, ccw), {}});
            expected += washer.area() + apart.back().area();
            break;
        case 1:
            apart.push_back({disc(Point2d(c.x() + 3.4, c.y()), 0.4, ccw), {}});
            expected += washer.area();
            break;
        case 2:
            apart.push_back({ccwSquare(c.x() - 2.3, c.y() - 2.3, 4.6), {}});
            expected += washer.outerPolygon.area();
            break;
        default:
            apart.push_back({ccwSquare(c.x() - 1.5, c.y() - 1.5, 3), {disc(c, 1, cw)}});
            expected += washer.area() + apart.back().area();
            break;
        }
    }
    const auto united = uniteRegions(apart);
    double area = 0;
    for (const InnerOuterPolygon &r : united) {
        area += r.area();
    }
    EXPECT_NEAR(area, expected, 1e-9 * expected);
    // Eight washers, two islands and two nested washers; the filled washers lost their hole.
    EXPECT_EQ(united.size(), 12u);

    std::mt19937 random(11);
    std::vector<std::vector<InnerOuterPolygon>> scenes{apart};
    for (int k = 0; k < 12; ++k) {
        scenes.push_back(k % 2 == 0 ? anyScene(random) : sceneWithClearHoles(random));
    }
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        std::vector<InnerOuterPolygon> twice = scenes[k];
        twice.insert(twice.end(), scenes[k].begin(), scenes[k].end());
        const auto once = areasAndHoles(uniteRegions(scenes[k]));
        const auto cut = areasAndHoles(uniteRegions(twice));
        ASSERT_EQ(once.size(), cut.size()) << "scene " << k;
        for (std::size_t r = 0; r < once.size(); ++r) {
            EXPECT_NEAR(once[r].first, cut[r].first, 1e-9 * std::max(1.0, cut[r].first)) << "scene " << k << " region " << r;
            EXPECT_EQ(once[r].second, cut[r].second) << "scene " << k << " region " << r;
        }
    }
}

// ---- grids of squares ----

// m x m squares of the side at the grid spacing 1, those at the grid points `left` left out; with a jitter, each centre moved by up
// to that much in x and y (in whole steps of 2^-20 where stepped, so that every coordinate
// is exact and two sides lie on one line or at least a step apart); turned, each by an
// angle drawn from [0, 90 degrees).
std::vector<InnerOuterPolygon> squareGrid(std::mt19937 &random, int m, double side, double jitter, bool turned,
                                          const std::vector<std::pair<int, int>> &left = {}, bool stepped = false)
{
    std::uniform_real_distribution<double> uniformShift(-jitter, jitter);
    const double step = std::ldexp(1.0, -20);
    std::uniform_int_distribution<int> steps(-static_cast<int>(jitter / step), static_cast<int>(jitter / step));
    const auto shift = [&](std::mt19937 &r) { return stepped ? steps(r) * step : uniformShift(r); };
    std::uniform_real_distribution<double> angle(0, pi / 2);
    std::vector<InnerOuterPolygon> squares;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            if (std::find(left.begin(), left.end(), std::pair{i, j}) != left.end()) {
                continue;
            }
            const double cx = i + (jitter > 0 ? shift(random) : 0);
            const double cy = j + (jitter > 0 ? shift(random) : 0);
            const double a = turned ? angle(random) : 0;
            std::vector<Point2d> corners;
            for (const auto &[u, v] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
                const double x = u * side / 2;
                const double y = v * side / 2;
                corners.emplace_back(cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a));
            }
            squares.push_back({Polygon(polyline(corners)), {}});
        }
    }
    return squares;
}

// Axis-parallel squares whose sides lie on each other's lines: the pieces along shared
// lines are exactly collinear, so the union's sides come back as single segments; squares
// that meet at a corner only stay separate regions, and holes that touch each other or
// the outer loop at a point are loops of their own.
TEST(UniteRegions, AxisParallelSquareGrids)
{
    std::mt19937 unused(1);
    const struct
    {
        const char *name;
        std::vector<InnerOuterPolygon> squares;
        std::size_t regions;
        double area;
        std::size_t holes;
        std::size_t segments; // of all loops together
    } cases[] = {
        {"touching 6 x 6", squareGrid(unused, 6, 1, 0, false), 1, 36, 0, 4},
        {"overlapping 6 x 6", squareGrid(unused, 6, 1.2, 0, false), 1, 6.2 * 6.2, 0, 4},
        {"touching 3 x 3 around a gap", squareGrid(unused, 3, 1, 0, false, {{1, 1}}), 1, 8, 1, 8},
        {"two holes touching at a corner", squareGrid(unused, 4, 1, 0, false, {{1, 1}, {2, 2}}), 1, 14, 2, 12},
        {"a hole touching a notch at a corner", squareGrid(unused, 4, 1, 0, false, {{0, 0}, {1, 1}}), 1, 14, 1, 10},
        {"corners only", {{ccwSquare(0, 0, 1), {}}, {ccwSquare(1, 1, 1), {}}, {ccwSquare(2, 0, 1), {}}}, 3, 3, 0, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto united = uniteRegions(c.squares);
        ASSERT_EQ(united.size(), c.regions);
        double area = 0;
        std::size_t holes = 0;
        std::size_t segments = 0;
        for (const InnerOuterPolygon &region : united) {
            area += region.area();
            holes += region.innerPolygons.size();
            segments += region.outerPolygon.path.size();
            for (const Polygon &hole : region.innerPolygons) {
                segments += hole.path.size();
            }
        }
        EXPECT_NEAR(area, c.area, 1e-12 * c.area);
        EXPECT_EQ(holes, c.holes);
        EXPECT_EQ(segments, c.segments);
    }
}

// Jittered and turned squares (many crossings close together, small holes where corners
// leave gaps) and touching squares moved by up to three steps of 2^-20 (sides on one
// line, and slivers and overlaps a millionth wide): the union's area, its holes and the
// symmetric difference with shapely's union within 1e-9 of the area, for a few seeds.
TEST(UniteRegionsOracle, SquareGridsExactly)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    std::vector<std::vector<InnerOuterPolygon>> results;
    for (const unsigned seed : {20261231u, 7u, 4711u}) {
        std::mt19937 random(seed);
        for (const bool turned : {true, false}) {
            const auto squares = turned ? squareGrid(random, 20, 1.2, 0.1, true) : squareGrid(random, 20, 1, 3 * std::ldexp(1.0, -20), false, {}, true);
            results.push_back(uniteRegions(squares));
            addUnion(requests, "uniteexact", std::to_string(results.size()), squares, results.back());
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), results.size());
    for (std::size_t k = 0; k < results.size(); ++k) {
        SCOPED_TRACE(answers[k]);
        const auto v = oracleNumbers(answers[k], 2); // area holes resultArea symdiff
        ASSERT_EQ(v.size(), 4u);
        double area = 0;
        std::size_t holes = 0;
        for (const InnerOuterPolygon &region : results[k]) {
            area += region.area();
            holes += region.innerPolygons.size();
        }
        EXPECT_NEAR(area, v[0], 1e-9 * v[0]);
        EXPECT_NEAR(v[2], v[0], 1e-9 * v[0]);
        EXPECT_LT(v[3], 1e-9 * v[0]);
        EXPECT_EQ(holes, static_cast<std::size_t>(v[1]));
    }
}

} // namespace


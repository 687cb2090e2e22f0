// What a caller reads of regions made from rings and of boolean results, checked with GEOS
// (through shapely): the point rings of the region and the polygons read back from it are a
// valid multipolygon (every ring of at least three points with an area, no ring touching
// itself, rings that touch as separate rings), and the areas are GEOS's. The families are
// the ones that broke that: slivers narrower than the tolerance between notches, specks
// where jittered squares nearly meet, holes that touch each other and their outline at
// single points, text outlines with short curve pieces, needles and sides narrower than
// the tolerance against a copy moved by less than it, faces that touch along walls
// against a copy turned by a hair, and plates of touching holes that share their sides.

#include "areatestshapes.hpp"
#include "regionfamilies.hpp"

#include "brepkit/brepkit.hpp"
#include "d2/regionunion.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace areatest;
using vngeo::d2::BooleanOperationType;

// The region's plain rings as regions, each side a line between the ring's points as they
// stand.
std::vector<InnerOuterPolygon> regionsOfRings(const Area &area)
{
    std::vector<InnerOuterPolygon> regions;
    const brepkit::PlainRegion *plain = area.isEmpty() ? nullptr : area.kitBrep()->plainRegion();
    if (plain == nullptr) {
        return regions;
    }
    const auto ring = [&](std::uint32_t r) {
        std::vector<Segment> sides;
        const std::uint32_t begin = plain->ringBegin(r), end = plain->ringEnds[r];
        for (std::uint32_t k = begin; k < end; ++k) {
            const brepkit::PlainPoint p = plain->points[k], q = plain->points[k + 1 == end ? begin : k + 1];
            sides.emplace_back(p.x, p.y, q.x, q.y);
        }
        return Polygon(std::move(sides));
    };
    for (std::size_t f = 0; f < plain->faceCount(); ++f) {
        InnerOuterPolygon region;
        region.outerPolygon = ring(plain->faceBegin(f));
        for (std::uint32_t r = plain->faceBegin(f) + 1; r < plain->faceEnds[f]; ++r) {
            region.innerPolygons.push_back(ring(r));
        }
        regions.push_back(std::move(region));
    }
    return regions;
}

// Requests for the validity of both forms of the Area that a caller reads, its plain rings
// and its polygons read back, under the names NAME.rings and NAME.read.
void askValidity(std::vector<std::string> &requests, const std::string &name, const Area &area)
{
    const std::vector<InnerOuterPolygon> rings = regionsOfRings(area);
    EXPECT_FALSE(rings.empty() && area.area() > 0) << name << ": the region has no plain rings";
    defineRegion(requests, name + ".rings", rings);
    requests.push_back("valid " + name + ".rings");
    defineRegion(requests, name + ".read", area);
    requests.push_back("valid " + name + ".read");
}

// Checks the two answers of askValidity, starting at `at`.
void expectValid(const std::vector<std::string> &answers, std::size_t &at)
{
    for (int form = 0; form < 2; ++form) {
        const std::string &answer = answers.at(at++);
        EXPECT_EQ(vngeotest::oracleNumbers(answer, 2).at(0), 1) << answer;
    }
}

// The area turned by `angle` about the origin and moved by `shift`.
Area turnedBy(Area area, double angle, vngeo::Vector2d shift)
{
    vngeo::CoordinateSystem<double, 2> turn;
    turn.origin = shift;
    turn.unitaryMatrix(0, 0) = turn.unitaryMatrix(1, 1) = std::cos(angle);
    turn.unitaryMatrix(1, 0) = std::sin(angle);
    turn.unitaryMatrix(0, 1) = -std::sin(angle);
    area.transform(turn);
    return area;
}

struct Pair
{
    std::string name;
    std::vector<InnerOuterPolygon> a;
    std::vector<InnerOuterPolygon> b;
    // Of the operands' area, how far the result's area may lie from GEOS's: the rounding
    // of the crossings, or where the operands come nearer than the tolerance all along,
    // the slivers that taking one onto the other closes.
    double areaBound = 1e-9;
    // The second operand as the boolean takes it, where it is not made from b's rings: a
    // region turned whole keeps its edges' curves and its vertices' tolerances, which its
    // rings read back lose.
    std::optional<Area> bAsMade;
};

std::vector<Pair> pairs()
{
    using vngeotest::glyphLine;
    using vngeotest::notchedPart;
    using vngeotest::touchingHolesPlate;
    std::vector<Pair> all;
    // The notches of one part 1e-4 beside those of the other leave slivers of that width
    // between them, at the origin and far from it.
    for (const double shift : {0.0, 1e6}) {
        for (const double dy : {0.0, 1e-4}) {
            const std::string name = "notches" + std::to_string(static_cast<int>(shift)) + (dy > 0 ? "up" : "");
            all.push_back({name, {notchedPart(12, Point2d(shift, shift))}, {notchedPart(12, Point2d(shift + 1e-4, shift + dy))}});
        }
    }
    // Holes touching each other and the outline (at its corners and inside its sides),
    // against the same plate moved, and against a bar that cuts the first holes.
    all.push_back({"touchingHoles", {touchingHolesPlate(5, 4, Point2d(0, 0))}, {touchingHolesPlate(5, 4, Point2d(3.7, 2.1))}});
    all.push_back({"touchingHolesCut", {touchingHolesPlate(5, 4, Point2d(0, 0))}, {region(rectangle(3, -5, 40, 47))}});
    // The plate turned by 30 degrees as a region (its touching corners stay one point; a
    // side through them is not straight there in rounded coordinates), against a star
    // across it and against the plate as it was.
    const Area turned = turnedBy(areaOf(touchingHolesPlate(5, 4, Point2d(0, 0))), std::numbers::pi / 6, vngeo::Vector2d(5, -3));
    std::mt19937 stars(3);
    all.push_back({"touchingHolesTurned", regionsOfRings(turned),
                   {region(vngeotest::simpleRandomStar(stars, Point2d(20, 30), 15, 25, 80, false))}});
    all.push_back({"touchingHolesTurnedOnPlate", regionsOfRings(turned), {touchingHolesPlate(5, 4, Point2d(0, 0))}});
    // Text against a copy moved by 0.12, its curves cut finely enough that the rounded
    // feet's pieces are shorter than the tolerance.
    for (const int pieces : {40, 75}) {
        all.push_back({"text" + std::to_string(pieces), glyphLine(14, pieces, Point2d(0, 0)),
                       glyphLine(14, pieces, Point2d(0.12, 0))});
    }
    // One letter B, its curves cut into 500 lines: the moved copy's straight side of the
    // upper hole runs on within 1e-4 of the curve that leaves the original's side, so the
    // differences hold a sliver thinner than the merge's straightness there, whose curved
    // side merged into chords would cross its straight one.
    all.push_back({"letterB500", {glyphLine(5, 500, Point2d(0, 0))[4]}, {glyphLine(5, 500, Point2d(0.12, 0))[4]}});
    // A wavy ring of 3000 lines against a copy moved by 1e-3: slivers along the waves.
    std::vector<Point2d> wavy, wavyMoved;
    for (int i = 0; i < 3000; ++i) {
        const double t = 2 * std::numbers::pi * i / 3000;
        const double r = 5 + 0.3 * std::sin(7 * t);
        wavy.emplace_back(r * std::cos(t), r * std::sin(t));
        wavyMoved.emplace_back(wavy.back().x() + 1e-3, wavy.back().y() + 1e-3 / 3);
    }
    all.push_back({"wavyRing", {region(vngeotest::polyline(wavy))}, {region(vngeotest::polyline(wavyMoved))}});
    // Text against itself turned by a hair about the origin: slivers thinner than the
    // tolerance along the curves, which merging their sides on reading back would cross.
    all.push_back({"textTurnedByAHair", glyphLine(14, 40, Point2d(0, 0)),
                   regionsOfRings(turnedBy(areaOf(glyphLine(14, 40, Point2d(0, 0))), 1e-7, vngeo::Vector2d(0, 0))), 1e-8});
    // Three letters against a copy turned by 8.54e-5 and moved by about the tolerance: the
    // long sides cross at that sine and stay within the tolerance of each other for more
    // than a unit, farther apart than the edges' own tolerances.
    all.push_back({"lettersTurnedAndMoved", glyphLine(3, 40, Point2d(0, 0)),
                   regionsOfRings(turnedBy(areaOf(glyphLine(3, 40, Point2d(0, 0))), 8.54e-5, vngeo::Vector2d(1.37e-4, 2.45e-4))),
                   1e-4});
    // Houses along streets, each a face of one region (neighbours touch along their walls),
    // against the region turned by a hair about the origin, and turned and moved by about
    // the tolerance: where a wall that two faces share runs out beyond the other operand's
    // walls, the result must not run out along the one face's edge and back along the
    // other's (a needle of no width at the corner); and where the walls of both operands
    // run apart beyond the tolerance along a shared wall, the pieces kept on them must not
    // bound a sliver that the result's merged face covers too (nested faces, the sliver's
    // area counted twice); nor may two lines between the same two corners, apart only
    // within the corners' tolerances, stay a face of two points. Turned, the walls run
    // within the tolerance of their copies near the origin, and the slivers there close.
    for (const auto &[seed, houseCount, angle, dx, dy, bound] :
         {std::tuple{1U, 20, 2e-6, 0.0, 0.0, 1e-6}, std::tuple{2U, 20, 8.54e-5, 1.37e-4, 2.45e-4, 1e-6},
          std::tuple{1U, 6, 2e-6, 0.0, 0.0, 1e-5}}) {
        std::mt19937 random(seed);
        const std::vector<InnerOuterPolygon> houses = vngeotest::footprints(random, houseCount, Point2d(0, 0));
        all.push_back({"footprints" + std::to_string(seed) + "Of" + std::to_string(houseCount) + "Turned", houses,
                       regionsOfRings(turnedBy(areaOf(houses), angle, vngeo::Vector2d(dx, dy))), bound});
    }
    {
        std::mt19937 random(3);
        const std::vector<InnerOuterPolygon> houses = vngeotest::footprints(random, 6, Point2d(0, 0));
        const Area turned = turnedBy(areaOf(houses), 2e-6, vngeo::Vector2d(0, 0));
        all.push_back({"footprints3Of6TurnedWhole", houses, regionsOfRings(turned), 1e-5, turned});
    }
    // Three plates of touching holes in a row, each a face of one region (neighbours share
    // their sides; the first hole of a row may touch the plate's left side at a point),
    // against the row moved by less than the tolerance and turned by a hair. Where a hole
    // touches the outline or another hole at a point, they stay separate rings: the walk
    // that turns as far left as it can runs from the one into the other. And where two
    // plates' shared sides run apart beyond a short piece at a corner, the result must not
    // run up the one side and back down the other.
    for (const auto &[seed, angle, dx, dy] : {std::tuple{1U, 0.0, 1e-6, -3e-7}, std::tuple{3U, 2e-6, 0.0, 0.0}}) {
        std::mt19937 random(seed);
        std::vector<InnerOuterPolygon> row;
        for (double x = 0; row.size() < 3; x = row.back().outerPolygon.boundingBox().upper.x()) {
            row.push_back(vngeotest::touchingHolesPlate(random, 6, Point2d(x, 0)));
        }
        all.push_back({"plateRow" + std::to_string(seed), row, regionsOfRings(turnedBy(areaOf(row), angle, vngeo::Vector2d(dx, dy))),
                       1e-5});
    }
    return all;
}

// Booleans of those families: both forms of every result are valid for GEOS and its area
// is GEOS's (within 1e-9 of the operands' area, the rounding of the crossings, unless the
// pair says otherwise).
TEST(AreaValidity, BooleanResultsAreValid)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, double>> areas; // ours, for each result
    std::vector<double> bounds;
    for (const Pair &p : pairs()) {
        defineRegion(requests, p.name + ".a", p.a);
        defineRegion(requests, p.name + ".b", p.b);
        const Area a = areaOf(p.a);
        const Area b = p.bAsMade ? *p.bAsMade : areaOf(p.b);
        for (const auto &[operation, word] : oracleOperations()) {
            const std::string label = p.name + "." + word;
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << label;
            askValidity(requests, label, result);
            requests.push_back("op " + label + " " + p.name + ".a " + p.name + ".b " + word);
            requests.push_back("area " + label);
            areas.emplace_back(label, result.area());
            bounds.push_back(p.areaBound * (a.area() + b.area()));
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 3 * areas.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(areas[i].first);
        expectValid(answers, at);
        EXPECT_NEAR(areas[i].second, vngeotest::oracleNumbers(answers.at(at++), 2).at(0), bounds[i]);
    }
}

// Rings with spikes, slits and a sliver hole narrower than the tolerance, and sides
// shorter than it, against a copy moved by a fraction of it: the split takes the needles
// of both onto one edge and the short sides into one vertex. Every boolean gives a result,
// whose polygons read back (and as they stand) are valid for GEOS and whose area is GEOS's
// within the slivers that taking the copy onto the ring may close (half the tolerance
// along the boundary). Moved by 1e-6 to 1e-5, the copy's sides run farther apart from the
// ring's than the edges' own tolerances: the boolean must still take them as one, or a
// piece lies inside the copy before a corner and outside after it (the union of seed 2
// did not close), and an intersection's ring touches itself at a spike's base (seed 10).
TEST(AreaValidity, NeedlesNarrowerThanTheToleranceAgainstAMovedCopy)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, double>> areas; // ours, for each result
    std::vector<double> bounds;
    for (const auto &[seed, size, dx, dy] : {std::tuple{10U, 12, 3e-7, -1e-7}, std::tuple{9U, 50, 1e-7, 1e-7},
                                             std::tuple{5U, 50, 3e-7, -1e-7}, std::tuple{4U, 12, 1e-6, -3e-7},
                                             std::tuple{1U, 300, 1e-6, -3e-7}, std::tuple{2U, 300, 2e-7, 5e-7},
                                             std::tuple{2U, 300, 1e-6, -3e-7}, std::tuple{15U, 50, 1e-6, -3e-7},
                                             std::tuple{10U, 100, 3e-7, -1e-7}, std::tuple{6U, 300, 3e-6, 1e-6},
                                             std::tuple{6U, 300, 1e-5, -3e-6}, std::tuple{3U, 300, 3e-6, 1e-6}}) {
        std::mt19937 random(seed);
        const InnerOuterPolygon ring = vngeotest::degenerateRing(random, size);
        const InnerOuterPolygon moved = vngeotest::shiftedRegion(ring, dx, dy);
        const std::string name = "needles" + std::to_string(seed) + "." + std::to_string(size) + "." +
                                 std::to_string(static_cast<int>(std::round(1e7 * dx)));
        defineRegion(requests, name + ".a", {ring});
        defineRegion(requests, name + ".b", {moved});
        const Area a = areaOf(ring);
        const Area b = areaOf(moved);
        for (const auto &[operation, word] : oracleOperations()) {
            const std::string label = name + "." + word;
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << label;
            defineRegion(requests, label + ".read", result);
            requests.push_back("valid " + label + ".read");
            defineRegion(requests, label + ".standing", vngeo::d2::innerOuterPolygons(result, 0, 1e-6, 0));
            requests.push_back("valid " + label + ".standing");
            requests.push_back("op " + label + " " + name + ".a " + name + ".b " + word);
            requests.push_back("area " + label);
            areas.emplace_back(label, result.area());
            bounds.push_back(0.5e-4 * boundaryLength({ring}));
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 3 * areas.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(areas[i].first);
        for (int form = 0; form < 2; ++form) {
            const std::string &valid = answers.at(at++);
            EXPECT_EQ(vngeotest::oracleNumbers(valid, 2).at(0), 1) << valid;
        }
        EXPECT_NEAR(areas[i].second, vngeotest::oracleNumbers(answers.at(at++), 2).at(0), bounds[i]);
    }
}

// Three letters' outlines (strokes' buffers with round caps, united) against a copy turned
// by a hair and moved by about the tolerance, either way: the upright strokes cross their
// copies at a sine of 8.5e-5 and stay within the tolerance of them for more than a unit,
// beside round caps. Where taking such edges as one leaves a boundary that does not close,
// the boolean finds the result with them apart. Every boolean gives a result; the union
// and the intersection read back are valid for GEOS (the differences are slivers thinner
// than the tolerance, whose sides the oracle's chords of the arcs may cross), and the
// four areas add up as regions do (union + intersection = a + b, difference = a -
// intersection, symmetric difference = union - intersection) within the tolerance along
// the boundary.
TEST(AreaValidity, LettersAgainstACopyTurnedByAHair)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(162);
    const double halfWidth = 0.3 + 0.4 * std::uniform_real_distribution<double>(0, 1)(random);
    const std::vector<InnerOuterPolygon> letters =
        vngeo::d2::uniteRegions(vngeotest::textStrokes(random, 3, 10, halfWidth, Point2d(0, 0)));
    const Area a = areaOf(letters);
    const double bound = 1e-4 * boundaryLength(letters);
    std::vector<std::string> requests;
    int row = 0;
    for (const auto &[angle, dx, dy] : {std::tuple{8.54e-5, 1.37e-4, 2.45e-4}, std::tuple{8.54e-5, 1.37e-4, -2.45e-4},
                                        std::tuple{-8.54e-5, -1.37e-4, 2.45e-4}}) {
        const std::string name = "turned" + std::to_string(row++);
        SCOPED_TRACE(name);
        const Area b = turnedBy(a, angle, vngeo::Vector2d(dx, dy));
        std::map<BooleanOperationType, double> areas;
        for (const auto &[operation, word] : oracleOperations()) {
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << word;
            areas[operation] = result.area();
            if (operation == BooleanOperationType::unite || operation == BooleanOperationType::intersect) {
                defineRegion(requests, name + "." + word, result);
                requests.push_back("valid " + name + "." + word);
            }
        }
        const double unite = areas[BooleanOperationType::unite], intersect = areas[BooleanOperationType::intersect];
        EXPECT_NEAR(unite + intersect, a.area() + b.area(), bound);
        EXPECT_NEAR(areas[BooleanOperationType::subtract], a.area() - intersect, bound);
        EXPECT_NEAR(areas[BooleanOperationType::symmetricDifference], unite - intersect, bound);
    }
    for (const std::string &valid : askOracle(requests)) {
        EXPECT_EQ(vngeotest::oracleNumbers(valid, 2).at(0), 1) << valid;
    }
}

// The outline of a line of text (its strokes' buffers, with round caps, united) moved by
// (0.12, 0) as regions makes a region, and so do its polygons read back moved again: the
// arcs move with their centres, so every end still meets its neighbour. A move keeps the
// area and the number of loops.
TEST(AreaValidity, TextOutlinesWithArcsMakeRegionsWhereverMoved)
{
    for (const unsigned seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const double halfWidth = std::uniform_real_distribution<double>(0.3, 0.7)(random);
        std::vector<InnerOuterPolygon> united = vngeo::d2::uniteRegions(vngeotest::textStrokes(random, 8, 10, halfWidth, Point2d(0, 0)));
        const auto moved = [](const std::vector<InnerOuterPolygon> &regions) {
            std::vector<InnerOuterPolygon> all;
            for (const InnerOuterPolygon &r : regions) {
                all.push_back(vngeotest::shiftedRegion(r, 0.12, 0));
            }
            return all;
        };
        const Area original = areaOf(united);
        Area once, twice;
        ASSERT_NO_THROW(once = areaOf(moved(united)));
        ASSERT_NO_THROW(twice = areaOf(moved(vngeo::d2::innerOuterPolygons(once, 1e-12, 1e-6, 1e-12))));
        for (const Area *area : {&once, &twice}) {
            EXPECT_NEAR(area->area(), original.area(), 1e-9 * original.area());
            EXPECT_EQ(vngeo::d2::innerOuterPolygons(*area, 1e-4, 1e-4, 1e-4).size(),
                      vngeo::d2::innerOuterPolygons(original, 1e-4, 1e-4, 1e-4).size());
        }
    }
}

// The tree of pairwise unions of jittered squares, a boolean fed its own results: every
// union on the way is valid, and the last one is GEOS's union of all the squares. The
// seeds are ones whose unions leave specks thinner than the tolerance.
TEST(AreaValidity, UnionTreeOfJitteredSquaresStaysValid)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<std::string> requests;
    std::vector<double> finalAreas;
    std::size_t unions = 0;
    for (const unsigned seed : {9U, 20271231U}) {
        std::mt19937 random(seed);
        const std::vector<InnerOuterPolygon> squares = vngeotest::jitteredSquares(random, 16);
        const std::string name = "squares" + std::to_string(seed);
        defineRegion(requests, name, squares);
        std::vector<Area> level;
        for (const InnerOuterPolygon &s : squares) {
            level.push_back(areaOf(s));
        }
        while (level.size() > 1) {
            std::vector<Area> next;
            for (std::size_t k = 0; k + 1 < level.size(); k += 2) {
                Area united(level[k]);
                ASSERT_NO_THROW(booleanOperation(united, Area(level[k + 1]), BooleanOperationType::unite));
                askValidity(requests, name + ".union" + std::to_string(unions++), united);
                next.push_back(std::move(united));
            }
            if (level.size() % 2 == 1) {
                next.push_back(std::move(level.back()));
            }
            level = std::move(next);
        }
        requests.push_back("area " + name);
        finalAreas.push_back(level.front().area());
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2 * unions + finalAreas.size());
    std::size_t at = 0;
    for (std::size_t tree = 0; tree < finalAreas.size(); ++tree) {
        for (std::size_t k = 0; k < unions / finalAreas.size(); ++k) {
            expectValid(answers, at);
        }
        const double area = vngeotest::oracleNumbers(answers.at(at++), 2).at(0);
        EXPECT_NEAR(finalAreas[tree], area, 1e-12 * area);
    }
}

// Region making takes valid rings as they stand, however short their sides and however
// near they come, touching rings too (a touch inside a side becomes a corner of it): the
// region has the given rings and GEOS's area, and it is valid. Rings that cross each other
// or touch themselves are not taken so, nor are corners of different rings nearer than the
// tolerance (the loop finder makes them one). Shapely confirms which fixtures are valid.
// Stretches along which x keeps its sense (the check passes over pairs of their sides) are
// cut into many sides, touch a side of another such stretch, hold the corner where a hole
// touches the outline, and run up and back down a vertical line: a needle without width,
// which the region leaves out (merged, as the rings' narrow features are), valid.
TEST(AreaValidity, ValidRingsAreMadeAsTheyStand)
{
    ZORV_REQUIRE_PYTHON("shapely");
    using vngeotest::polyline;
    const Path square = rectangle(0, 0, 10, 10);
    struct Case
    {
        std::string name;
        std::vector<InnerOuterPolygon> regions;
        bool valid;     // for GEOS
        bool asTheyStand;
    };
    const std::vector<Case> cases = {
        {"touchingHoles", {vngeotest::touchingHolesPlate(6, 3, Point2d(0, 0))}, true, true},
        {"letters40", vngeotest::glyphLine(7, 40, Point2d(0, 0)), true, true},
        {"letters75", vngeotest::glyphLine(7, 75, Point2d(0, 0)), true, true},
        {"thinTriangle", {region(polyline({Point2d(0, 0), Point2d(10, 0), Point2d(5, 1e-7)}))}, true, true},
        {"holeCornerInsideOutlineSide", {region(square, {polyline({Point2d(0, 5), Point2d(3, 3), Point2d(3, 7)})})}, true, true},
        {"holesMeetingAtACorner",
         {region(square, {polyline({Point2d(2, 2), Point2d(5, 5), Point2d(8, 2)}), polyline({Point2d(2, 8), Point2d(8, 8), Point2d(5, 5)})})},
         true, true},
        {"facesMeetingAtACorner", {region(square), region(rectangle(10, 10, 20, 20))}, true, true},
        {"islandTouchingItsHole",
         {region(square, {rectangle(2, 2, 8, 8)}), region(polyline({Point2d(2, 2), Point2d(5, 3), Point2d(5, 6)}))}, true, true},
        {"holesCrossingAtSharedCorners",
         {region(rectangle(-5, -5, 15, 15), {polyline({Point2d(0, 5), Point2d(5, 10), Point2d(10, 5), Point2d(5, 0)}),
                                             polyline({Point2d(0, 5), Point2d(5, -2), Point2d(10, 5), Point2d(5, 8)})})},
         false, false},
        {"holeTouchingItself",
         {region(square, {polyline({Point2d(2, 2), Point2d(2, 8), Point2d(5, 5), Point2d(8, 8), Point2d(8, 2), Point2d(5, 5)})})},
         false, false},
        {"holeCrossingTheOutline", {region(square, {rectangle(5, 2, 12, 4)})}, false, false},
        {"verticalSideInManyPieces",
         {region(polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 1), Point2d(10, 2.5), Point2d(10, 4),
                           Point2d(10, 7), Point2d(10, 10), Point2d(0, 10)}))},
         true, true},
        {"verticalSideRunningBack",
         {region(polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 6), Point2d(10, 3), Point2d(10, 10), Point2d(0, 10)}))},
         false, true},
        {"notchTipOnTheSideBelow",
         {region(polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 10), Point2d(6, 10), Point2d(5, 0), Point2d(4, 10),
                           Point2d(0, 10)}))},
         false, false},
        {"stepsTouchingAcrossTheTurn",
         {region(polyline({Point2d(0, 0), Point2d(1, 0.5), Point2d(2, 1), Point2d(3, 1.5), Point2d(4, 2), Point2d(4, 4),
                           Point2d(2, 4), Point2d(2, 1), Point2d(0, 3)}))},
         false, false},
        {"holeTouchingAFinelyCutSide",
         {region(polyline({Point2d(0, 0), Point2d(1, 0), Point2d(2, 0), Point2d(3, 0), Point2d(4, 0), Point2d(5, 0),
                           Point2d(6, 0), Point2d(7, 0), Point2d(8, 0), Point2d(9, 0), Point2d(10, 0), Point2d(10, 10),
                           Point2d(0, 10)}),
                  {polyline({Point2d(4.5, 0), Point2d(6, 3), Point2d(3, 3)})})},
         true, true},
        {"cornersOfHolesWithinTheTolerance",
         {region(square, {polyline({Point2d(2, 2), Point2d(2, 8), Point2d(5, 5)}),
                          polyline({Point2d(5 + 5e-5, 5), Point2d(8, 8), Point2d(8, 2)})})},
         true, false},
    };
    std::vector<std::string> requests;
    for (const Case &c : cases) {
        defineRegion(requests, c.name, c.regions);
        requests.push_back("valid " + c.name);
        requests.push_back("area " + c.name);
        const auto made = brepkit::plainFacesMerging(plainRings(c.regions), 1e-4);
        EXPECT_EQ(made.has_value() && made->plainRegion()->ringCount() == plainRings(c.regions).ringCount(), c.asTheyStand)
            << c.name;
        if (made) {
            askValidity(requests, c.name + ".made", Area(brepkit::Brep(*made)));
        }
    }
    const auto answers = askOracle(requests);
    std::size_t at = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vngeotest::oracleNumbers(answers.at(at++), 2).at(0), c.valid ? 1 : 0);
        const double area = vngeotest::oracleNumbers(answers.at(at++), 2).at(0);
        if (brepkit::plainFacesMerging(plainRings(c.regions), 1e-4)) {
            expectValid(answers, at);
        }
        if (c.asTheyStand) {
            EXPECT_NEAR(areaOf(c.regions).area(), area, 1e-12 * area);
        }
    }
}

// The regions of a "rings" answer of the reference.
std::vector<InnerOuterPolygon> regionsOfRings(const std::string &answer)
{
    std::istringstream in(answer);
    std::string word;
    in >> word >> word;
    std::vector<InnerOuterPolygon> regions;
    char kind = 0;
    std::size_t count = 0;
    while (in >> kind >> count) {
        std::vector<Point2d> corners(count);
        for (Point2d &c : corners) {
            double x = 0, y = 0;
            in >> x >> y;
            c = Point2d(x, y);
        }
        if (kind == 'F') {
            regions.push_back(region(vngeotest::polyline(corners)));
        } else {
            regions.back().innerPolygons.emplace_back(vngeotest::polyline(corners));
        }
    }
    return regions;
}

// Mosaics of unit squares as GEOS unites them (rings that touch at corners, holes that
// touch each other and the outline) against another such mosaic moved by half a square or
// turned a little or by 30 degrees, each boolean fed back into a second one with the
// first mosaic: every result valid and of GEOS's area. The seeds are ones whose first
// results came out with faces whose touching holes cut them in two.
TEST(AreaValidity, MosaicBooleansFedBackStayValid)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const std::vector<unsigned> seeds = {8, 10, 24, 58};
    // The cells of each mosaic, as the reference's requests.
    std::vector<std::string> mosaics;
    for (const unsigned seed : seeds) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        const double angle = seed % 3 == 0 ? 0.0 : seed % 3 == 1 ? std::numbers::pi / 6 : 1e-9;
        const Point2d shifts[] = {Point2d(0, 0), Point2d(1, 0), Point2d(0.5, 0.5), Point2d(0.5, 0), Point2d(1e-9, 0), Point2d(3, 2)};
        for (int m = 0; m < 2; ++m) {
            std::string cells;
            for (int i = 0; i < 12; ++i) {
                for (int j = 0; j < 12; ++j) {
                    if (unit(random) < 0.5) {
                        cells += " " + std::to_string(i) + " " + std::to_string(j);
                    }
                }
            }
            const Point2d shift = m == 0 ? Point2d(0, 0) : shifts[std::uniform_int_distribution<int>(0, 5)(random)];
            std::ostringstream request;
            request.precision(17);
            request << "cells mosaic" << seed << (m == 0 ? ".a " : ".b ") << shift.x() << " " << shift.y() << " " << angle
                    << cells;
            mosaics.push_back(request.str());
        }
    }
    std::vector<std::string> requests = mosaics;
    for (const unsigned seed : seeds) {
        for (const char *operand : {".a", ".b"}) {
            requests.push_back("rings mosaic" + std::to_string(seed) + operand);
        }
    }
    const auto rings = askOracle(requests);
    ASSERT_EQ(rings.size(), 2 * seeds.size());

    requests = mosaics;
    std::vector<std::pair<std::string, double>> areas;
    const auto &operations = oracleOperations();
    for (std::size_t k = 0; k < seeds.size(); ++k) {
        const std::string name = "mosaic" + std::to_string(seeds[k]);
        const Area a = areaOf(regionsOfRings(rings[2 * k]));
        const Area b = areaOf(regionsOfRings(rings[2 * k + 1]));
        for (std::size_t o = 0; o < operations.size(); ++o) {
            const auto &[operation, word] = operations[o];
            const auto &[fedOperation, fedWord] = operations[(o + seeds[k]) % operations.size()];
            const std::string first = name + "." + word, fed = first + "." + fedWord;
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << first;
            Area fedResult(result);
            ASSERT_NO_THROW(booleanOperation(fedResult, Area(a), fedOperation)) << fed;
            requests.push_back("op " + first + " " + name + ".a " + name + ".b " + word);
            requests.push_back("op " + fed + " " + first + " " + name + ".a " + fedWord);
            for (const auto &[label, area] : {std::pair{first, &result}, std::pair{fed, &fedResult}}) {
                askValidity(requests, label + ".kit", *area);
                requests.push_back("area " + label);
                areas.emplace_back(label, area->area());
            }
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 3 * areas.size());
    std::size_t at = 0;
    for (const auto &[label, area] : areas) {
        SCOPED_TRACE(label);
        expectValid(answers, at);
        EXPECT_NEAR(area, vngeotest::oracleNumbers(answers.at(at++), 2).at(0), 1e-9 * 144);
    }
}

// Many parts given at once make the faces that each makes alone, in the order given:
// parts apart from each other, parts whose boxes overlap without the parts meeting
// (interlocking angles), an island in a plate's hole, parts meeting at a corner. Shapely
// finds the whole valid and gives its area.
TEST(AreaValidity, ManyPartsAtOnceMakeTheFacesOfEachAlone)
{
    ZORV_REQUIRE_PYTHON("shapely");
    using vngeotest::polyline;
    std::mt19937 random(41);
    std::vector<InnerOuterPolygon> parts;
    for (int k = 0; k < 40; ++k) {
        const Point2d c(30.0 * (k % 8), 30.0 * (k / 8));
        parts.push_back(region(simpleRandomStar(random, c, 10, 13, 50, false),
                               {rectangle(c.x() - 2, c.y() - 2, c.x() + 2, c.y() + 2)}));
    }
    // Angles in pairs, the second turned by a half turn into the first's corner.
    for (int k = 0; k < 5; ++k) {
        const double x = 20.0 * k, y = 200;
        parts.push_back(region(polyline({Point2d(x, y), Point2d(x + 14, y), Point2d(x + 14, y + 2), Point2d(x + 2, y + 2),
                                         Point2d(x + 2, y + 9), Point2d(x, y + 9)})));
        parts.push_back(region(polyline({Point2d(x + 14, y + 9), Point2d(x + 4, y + 9), Point2d(x + 4, y + 7),
                                         Point2d(x + 12, y + 7), Point2d(x + 12, y + 4), Point2d(x + 14, y + 4)})));
    }
    parts.push_back(region(rectangle(300, 0, 340, 40), {rectangle(310, 10, 330, 30)}));
    parts.push_back(region(rectangle(315, 15, 325, 25)));
    parts.push_back(region(rectangle(400, 0, 410, 10)));
    parts.push_back(region(rectangle(410, 10, 420, 20)));

    const Area all = areaOf(parts);
    const brepkit::PlainRegion *made = all.kitBrep()->plainRegion();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->faceCount(), parts.size());
    for (std::size_t f = 0; f < parts.size(); ++f) {
        const Area alone = areaOf(parts[f]);
        const brepkit::PlainRegion *own = alone.kitBrep()->plainRegion();
        ASSERT_NE(own, nullptr) << f;
        ASSERT_EQ(made->faceEnds[f] - made->faceBegin(f), own->ringCount()) << f;
        for (std::uint32_t r = 0; r < own->ringCount(); ++r) {
            const std::uint32_t m = made->faceBegin(f) + r;
            EXPECT_TRUE(std::equal(made->points.begin() + made->ringBegin(m), made->points.begin() + made->ringEnds[m],
                                   own->points.begin() + own->ringBegin(r), own->points.begin() + own->ringEnds[r]))
                << f << " " << r;
        }
    }
    std::vector<std::string> requests;
    defineRegion(requests, "parts", parts);
    requests.push_back("area parts");
    askValidity(requests, "made", all);
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 3u);
    const double area = vngeotest::oracleNumbers(answers[0], 2).at(0);
    EXPECT_NEAR(all.area(), area, 1e-12 * area);
    std::size_t at = 1;
    expectValid(answers, at);
}

// Corners of different rings nearer to each other than the tolerance become one point, as
// the loop finder joins curve ends that near, and the rings stay apart as they were given:
// holes whose corners nearly meet, a hole's corner next to the outline's, faces whose
// corners nearly meet, and three holes whose corners nearly meet. Each region is made with
// its rings as point rings, valid for GEOS and within the corners' moves of GEOS's area.
TEST(AreaValidity, CornersOfDifferentRingsNearerThanTheToleranceBecomeOne)
{
    ZORV_REQUIRE_PYTHON("shapely");
    using vngeotest::polyline;
    const Path square = rectangle(0, 0, 10, 10);
    const double d = 3e-5;
    const std::vector<std::pair<std::string, std::vector<InnerOuterPolygon>>> cases = {
        {"holes", {region(square, {polyline({Point2d(2, 2), Point2d(2, 8), Point2d(5, 5)}),
                                   polyline({Point2d(5 + d, 5 - d), Point2d(8, 8), Point2d(8, 2)})})}},
        {"holeAtTheOutlinesCorner", {region(square, {polyline({Point2d(10 - d, 10 - d / 2), Point2d(5, 8), Point2d(8, 5)})})}},
        {"faces", {region(square), region(rectangle(10 + d, 10 + d, 20, 20)), region(rectangle(10 + d / 2, -10, 30, 10 - d))}},
        {"threeHoles",
         {region(rectangle(-10, -10, 10, 10),
                 {polyline({Point2d(0, 0), Point2d(-5, 0), Point2d(-5, 5)}), polyline({Point2d(d, d / 3), Point2d(5, 5), Point2d(5, 0)}),
                  polyline({Point2d(-d / 2, -d), Point2d(0, -5), Point2d(-5, -5)})})}},
    };
    std::vector<std::string> requests;
    std::vector<double> areas;
    for (const auto &[name, regions] : cases) {
        const Area made = areaOf(regions);
        const brepkit::PlainRegion *rings = made.kitBrep()->plainRegion();
        ASSERT_NE(rings, nullptr) << name;
        EXPECT_EQ(rings->ringCount(), plainRings(regions).ringCount()) << name;
        defineRegion(requests, name, regions);
        requests.push_back("area " + name);
        askValidity(requests, name + ".made", made);
        areas.push_back(made.area());
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 3 * cases.size());
    std::size_t at = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].first);
        EXPECT_NEAR(areas[c], vngeotest::oracleNumbers(answers.at(at++), 2).at(0), 20 * 2 * d);
        expectValid(answers, at);
    }
}

// A letter with a full stop after it (a disc: its region holds an arc, so the kit keeps it
// as loops of edges, not point rings), its curves cut into lines shorter than the merge's
// straightness, against a copy moved by 3e-4 to 0.12: the differences hold slivers along
// the curves (the rounded feet of A and P, the upper hole of B) thinner than that, and
// their sides merged into chords on reading back crossed the sides beside them. Every
// result read back is valid for GEOS, and so is the result as it stands (read back without
// merging), which has GEOS's area within 1e-9 of the operands' and the oracle's cut of the
// disc's arcs; the read-back's symmetric difference with GEOS's result is no more than the
// merge's straightness twice over along its boundary.
TEST(AreaValidity, BooleanResultsWithArcsAreReadBackValid)
{
    ZORV_REQUIRE_PYTHON("shapely");
    struct Row
    {
        const char *name;
        int letter; // of glyphLine's
        int pieces;
        double shift;
    };
    const Row rows[] = {{"letterB500", 4, 500, 0.12}, {"letterA40", 3, 40, 3e-4}, {"letterA75", 3, 75, 1e-3}, {"letterP75", 2, 75, 1e-3}};
    constexpr double stop = 0.6; // the full stop's radius
    struct Result
    {
        std::string label;
        double operands = 0;
    };
    std::vector<Result> results;
    std::vector<std::string> definitions, requests;
    for (const Row &row : rows) {
        const auto text = [&](double dx) {
            return std::vector<InnerOuterPolygon>{vngeotest::glyphLine(row.letter + 1, row.pieces, Point2d(dx, 0))[row.letter],
                                                  region(circle(Point2d(7.0 * row.letter + 6.8 + dx, stop), stop))};
        };
        const std::string name = row.name;
        defineRegion(definitions, name + ".a", text(0));
        defineRegion(definitions, name + ".b", text(row.shift));
        const Area a = areaOf(text(0)), b = areaOf(text(row.shift));
        ASSERT_EQ(a.kitBrep()->plainRegion(), nullptr) << name;
        for (const auto &[operation, word] : oracleOperations()) {
            const std::string label = name + "." + word;
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << label;
            const auto read = vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4);
            const auto standing = vngeo::d2::innerOuterPolygons(result, 0, 1e-6, 0);
            defineRegion(definitions, label + ".read", read);
            defineRegion(definitions, label + ".standing", standing);
            definitions.push_back("op " + label + " " + name + ".a " + name + ".b " + word);
            requests.push_back("valid " + label + ".read");
            requests.push_back("valid " + label + ".standing");
            requests.push_back("area " + label);
            requests.push_back("area " + label + ".standing");
            results.push_back({label, a.area() + b.area()});
        }
    }
    const auto withDefinitions = [&](const std::vector<std::string> &asked) {
        std::vector<std::string> all = definitions;
        all.insert(all.end(), asked.begin(), asked.end());
        return askOracle(all);
    };
    const auto answers = withDefinitions(requests);
    ASSERT_EQ(answers.size(), 4 * results.size());
    // The distance from GEOS's result is asked of the read-backs found valid: the reference
    // unites a region's faces, which an invalid one may make fail.
    requests.clear();
    std::vector<std::pair<std::size_t, double>> apart; // a result, the length of its boundary
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Result &r = results[i];
        SCOPED_TRACE(r.label);
        const bool valid = vngeotest::oracleNumbers(answers[4 * i], 2).at(0) == 1;
        EXPECT_TRUE(valid) << answers[4 * i];
        EXPECT_EQ(vngeotest::oracleNumbers(answers[4 * i + 1], 2).at(0), 1) << answers[4 * i + 1];
        const auto area = vngeotest::oracleNumbers(answers[4 * i + 2], 2);
        const double standing = vngeotest::oracleNumbers(answers[4 * i + 3], 2).at(0);
        EXPECT_NEAR(standing, area.at(0), 1e-9 * r.operands + 1e-5 * 2 * 2 * std::numbers::pi * stop);
        if (valid) {
            requests.push_back("xor " + r.label + " " + r.label + ".read");
            apart.emplace_back(i, area.at(1));
        }
    }
    const auto distances = withDefinitions(requests);
    ASSERT_EQ(distances.size(), apart.size());
    for (std::size_t k = 0; k < apart.size(); ++k) {
        SCOPED_TRACE(results[apart[k].first].label);
        EXPECT_LT(vngeotest::oracleNumbers(distances[k], 3).at(0), 2 * 1e-4 * apart[k].second);
    }
}

} // namespace

// Relations of polygons and polygons with holes, checked by hand and against shapely
// (GEOS) on the same contours, their arcs densified finely.

#include "testshapes.hpp"

#include "vngeo/d2/polygonrelations.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

namespace {

using namespace vngeotest;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::PolygonRelation;

// Passed as the last argument of the relation calls in these tests. The gaps used below, such as
// 0.05, are far larger.
constexpr double t = 1e-4;

// Takes the path by value so that the table's lambdas can pass temporaries, which are moved on.
Path reversedPath(Path path)
{
    return vngeo::d2::reversed(std::move(path));
}

// Builds new polygons for each call, so the swapped query in a test cannot reuse values stored by
// the first one.
std::uint64_t relationWord(const Path &a, const Path &b)
{
    return vngeo::d2::relation(Polygon(a), Polygon(b), t).word();
}

// The relation bits as shapely sees them: interiors meet, within, contains.
std::uint64_t oracleRelation(const std::string &answer)
{
    // An answer has six fields: a word, two names, the intersection matrix and two 0/1 flags. With
    // no matrix in the answer, at(0) throws and the test fails instead of yielding a plausible
    // word.
    std::istringstream in(answer);
    std::string word, first, second, matrix;
    int within = 0;
    int contains = 0;
    in >> word >> first >> second >> matrix >> within >> contains;
    // The first matrix character describes interior against interior, and F means that they do not
    // meet. A square strictly inside another gives 2FF1FF212 with within = 1 and contains = 0,
    // hence 1 | 2 = 3.
    return (matrix.at(0) != 'F' ? 1u : 0u) | (within ? 2u : 0u) | (contains ? 4u : 0u);
}

// Joins prefix and index, so numbered("a", 3) gives a3. The requests use such names to refer back
// to shapes sent earlier.
std::string numbered(const char *prefix, std::size_t i)
{
    std::string name(prefix);
    name.append(std::to_string(i));
    return name;
}

// One pair of contours with its expected words. The contours are held as functions, so they are
// built when the test runs and not while the table is being registered.
struct RelationRow
{
    const char *name;
    // Found by GoogleTest through argument-dependent lookup; a failure then shows the row's name
    // instead of the object's raw bytes.
    friend void PrintTo(const RelationRow &row, std::ostream *os) { *os << row.name; }
    std::function<Path()> first;
    std::function<Path()> second;
    std::uint64_t relation;        // of (first, second)
    // Swapping the operands exchanges bits 2 and 4 and leaves bit 1 alone: 3 becomes 5 and an
    // empty first operand's 2 becomes 4, while 0, 1, 6 and 7 stay the same.
    std::uint64_t swappedRelation; // of (second, first)
    bool askOracle = true;         // false where densified arcs blur the answer
};

class PolygonRelations : public testing::TestWithParam<RelationRow>
{
};

// Checks each row in both orders against the hand-written words, then puts the same contours to
// the oracle. The hand-written checks come before the Python requirement, so they do not depend on
// it.
TEST_P(PolygonRelations, MatchTheExpectedBitsAndShapely)
{
    const RelationRow &row = GetParam();
    const Path a = row.first();
    const Path b = row.second();
    EXPECT_EQ(relationWord(a, b), row.relation);
    EXPECT_EQ(relationWord(b, a), row.swappedRelation);
    // overlaps must agree with bit 1 alone. Two empty paths, with word 6, are therefore within
    // each other and yet do not overlap.
    EXPECT_EQ(vngeo::d2::overlaps(Polygon(a), Polygon(b), t), (row.relation & 1) != 0);
    if (!row.askOracle) {
        return;
    }
    ZORV_REQUIRE_PYTHON("shapely");
    // Four requests but two answers: the shape lines only define names, and the relate lines are
    // answered in the order sent. The size is asserted before the answers are indexed.
    const auto answers = askOracle({"shape a" + oracleContour(Polygon(a).path), "shape b" + oracleContour(Polygon(b).path),
                                    "relate a b", "relate b a"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(oracleRelation(answers[0]), row.relation) << answers[0];
    EXPECT_EQ(oracleRelation(answers[1]), row.swappedRelation) << answers[1];
}

// Relation words: 0 disjoint or touching from outside, 1 crossing, 3 first within second,
// 5 second within first, 7 the same region.
INSTANTIATE_TEST_SUITE_P(
    vngeo, PolygonRelations,
    testing::Values(
        RelationRow{"itself", [] { return square(0, 0, 10); }, [] { return square(0, 0, 10); }, 7, 7},
        RelationRow{"clockwiseCopy", [] { return square(0, 0, 10); }, [] { return reversedPath(square(0, 0, 10)); }, 7,
                    7},
        RelationRow{"copyStartingElsewhere", [] { return square(0, 0, 10); },
                    [] {
                        Path p = square(0, 0, 10);
                        // Moves the first two sides to the end, so the contour now starts at (10,
                        // 10). It stays closed and keeps its direction; only the numbering of the
                        // sides differs.
                        std::rotate(p.begin(), p.begin() + 2, p.end());
                        return p;
                    },
                    7, 7},
        RelationRow{"boxesApart", [] { return square(0, 0, 10); }, [] { return square(20, 0, 5); }, 0, 0},
        RelationRow{"inTheNotchOfAnL",
                    [] {
                        // The L fills the box from (0, 0) to (10, 10) except for x > 4 and y > 4.
                        // The square from (6, 6) to (9, 9) lies in that notch, so the bounding
                        // boxes overlap and only the contours can show that the two are apart.
                        return polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 4), Point2d(4, 4), Point2d(4, 10),
                                         Point2d(0, 10)});
                    },
                    [] { return square(6, 6, 3); }, 0, 0},
        RelationRow{"sharingAnEdgeOutside", [] { return square(0, 0, 10); }, [] { return square(10, 2, 5); }, 0, 0},
        RelationRow{"sharingACornerOutside", [] { return square(0, 0, 10); }, [] { return square(10, 10, 5); }, 0, 0},
        RelationRow{"crossingSquares", [] { return square(0, 0, 10); }, [] { return square(5, 5, 10); }, 1, 1},
        RelationRow{"crossingOnlyBySides", [] { return rectangle(0, 3, 10, 6); }, [] { return rectangle(3, 0, 6, 10); },
                    1, 1},
        RelationRow{"nestedApart", [] { return square(0, 0, 10); }, [] { return square(2, 2, 3); }, 5, 3},
        RelationRow{"nestedClockwise", [] { return reversedPath(square(0, 0, 10)); },
                    [] { return reversedPath(square(2, 2, 3)); }, 5, 3},
        RelationRow{"nestedInACorner", [] { return square(0, 0, 10); }, [] { return square(0, 0, 4); }, 5, 3},
        RelationRow{"nestedStripOnThreeSides", [] { return square(0, 0, 10); }, [] { return rectangle(0, 0, 10, 3); },
                    5, 3},
        // The inner boundary meets the outer one at a single point only.
        RelationRow{"nestedTouchingAtAPoint", [] { return square(0, 0, 10); },
                    [] { return polyline({Point2d(6, 5), Point2d(8, 3), Point2d(10, 5), Point2d(8, 7)}); }, 5, 3},
        RelationRow{"circlesCrossing", [] { return circle(Point2d(0, 0), 1); }, [] { return circle(Point2d(1, 0), 1); },
                    1, 1},
        RelationRow{"circlesConcentric", [] { return circle(Point2d(0, 0), 1); },
                    [] { return circle(Point2d(0, 0), 3, cw); }, 3, 5},
        RelationRow{"circlesTouchingOutside", [] { return circle(Point2d(0, 0), 1); },
                    [] { return circle(Point2d(2, 0), 1); }, 0, 0},
        RelationRow{"circlesTouchingInside", [] { return circle(Point2d(1, 0), 1); },
                    [] { return circle(Point2d(0, 0), 2); }, 3, 5, false},
        RelationRow{"circleInSquare", [] { return circle(Point2d(5, 5), 2); }, [] { return square(0, 0, 10); }, 3, 5},
        RelationRow{"squareInCircle", [] { return square(-1, -1, 2); }, [] { return circle(Point2d(0, 0), 3); }, 3, 5},
        RelationRow{"circleOverASide", [] { return circle(Point2d(10, 5), 3); }, [] { return square(0, 0, 10); }, 1, 1},
        RelationRow{"roundedInsideHalfDisc",
                    [] {
                        // A slot with round ends of radius 0.5 about (1, 1.5) and (-1, 1.5). Its
                        // farthest point from the origin is about 1.8 + 0.5 = 2.3 away, well
                        // inside the half disc of radius 4, and its lowest side is 1 above the
                        // flat edge.
                        return Path{Segment(Point2d(-1, 1), Point2d(1, 1)),
                                    Segment(Point2d(1, 1), Point2d(1, 2), Point2d(1, 1.5), ccw),
                                    Segment(Point2d(1, 2), Point2d(-1, 2)),
                                    Segment(Point2d(-1, 2), Point2d(-1, 1), Point2d(-1, 1.5), ccw)};
                    },
                    [] {
                        return Path{Segment(Point2d(-4, 0), Point2d(4, 0)),
                                    Segment(Point2d(4, 0), Point2d(-4, 0), Point2d(0, 0), ccw)};
                    },
                    3, 5},
        RelationRow{"emptyFirst", [] { return Path{}; }, [] { return square(0, 0, 1); }, 2, 4, false},
        RelationRow{"bothEmpty", [] { return Path{}; }, [] { return Path{}; }, 6, 6, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Seeded random pairs of stars: crossing, apart and nested, with and without arcs.
TEST(vngeoPolygonRelations, RandomPairsAgreeWithShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // The fixed seed makes the generator give the same number sequence on each run, so a failing
    // pair can be found again by its index.
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> offset(-35, 35);
    std::vector<std::pair<Polygon, Polygon>> pairs;
    for (int i = 0; i < 48; ++i) {
        Polygon a(randomStar(random, Point2d(0, 0), 12, 20, 7 + i % 9, i % 2 == 0));
        // Every fourth pair (i = 3, 7, 11, ...) is drawn to nest: the centre moves by at most 35 /
        // 20 = 1.75 along each axis and the second star gets smaller radii. That makes 12
        // candidates for the nested minimum below.
        const bool nested = i % 4 == 3;
        const Point2d c = nested ? Point2d(offset(random) / 20, offset(random) / 20) : Point2d(offset(random), offset(random));
        Polygon b(randomStar(random, c, nested ? 3 : 6, nested ? 8 : 15, 5 + i % 7, i % 3 == 0));
        // A contour that crosses itself is not a valid polygon for GEOS, so the whole pair is
        // dropped. From here on pairs are numbered by their place in the vector, not by i.
        if (!vngeo::d2::isSimple(a.path) || !vngeo::d2::isSimple(b.path)) {
            continue;
        }
        pairs.emplace_back(std::move(a), std::move(b));
    }
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string a = numbered("a", i);
        const std::string b = numbered("b", i);
        requests.push_back("shape " + a + oracleContour(pairs[i].first.path));
        requests.push_back("shape " + b + oracleContour(pairs[i].second.path));
        // Both orders are asked, so pair i owns answers 2 * i for (a, b) and 2 * i + 1 for (b, a).
        // The lookups below rely on this order.
        requests.push_back("relate " + a + " " + b);
        requests.push_back("relate " + b + " " + a);
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2 * pairs.size());
    std::map<std::uint64_t, int> seen;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(numbered("pair ", i));
        const auto &[a, b] = pairs[i];
        const std::uint64_t ab = vngeo::d2::relation(a, b, t).word();
        EXPECT_EQ(ab, oracleRelation(answers[2 * i])) << answers[2 * i];
        EXPECT_EQ(vngeo::d2::relation(b, a, t).word(), oracleRelation(answers[2 * i + 1])) << answers[2 * i + 1];
        // Only the (a, b) word is counted. A first star inside the second would be counted under 3
        // and would not help the nested minimum.
        ++seen[ab];
    }
    // Without these minimums the test could pass on a one-sided mix, or on hardly any pairs once
    // the non-simple ones are dropped. A word that never came up reads as 0 here.
    EXPECT_GE(seen[0], 3) << "apart";
    EXPECT_GE(seen[1], 10) << "crossing";
    EXPECT_GE(seen[5], 5) << "nested";
}

// The order of the points is part of the result: they are compared index by index, first with
// points worked out by hand and then with the oracle's points sorted by their position on the
// first path.
TEST(vngeoPolygonRelations, IntersectionPointsInOrderAlongTheFirstPath)
{
    // Two squares crossing each other: each crossing once, by the first square's sides and
    // from each side's start.
    const auto crossings = vngeo::d2::intersections(square(0, 0, 10), square(5, -5, 10), t);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_TRUE(near(crossings[0], Point2d(5, 0))) << "on the first side";
    EXPECT_TRUE(near(crossings[1], Point2d(10, 5)));
    // A wide bar from (0, 3) to (10, 6) crosses a tall one from (3, 0) to (6, 10). The bottom side
    // runs to the right and meets x = 3 before x = 6; the top side runs back to the left, so there
    // x = 6 comes first.
    const auto twice = vngeo::d2::intersections(rectangle(0, 3, 10, 6), rectangle(3, 0, 6, 10), t);
    ASSERT_EQ(twice.size(), 4u);
    EXPECT_TRUE(near(twice[0], Point2d(3, 3)));
    EXPECT_TRUE(near(twice[1], Point2d(6, 3)));
    EXPECT_TRUE(near(twice[2], Point2d(6, 6)));
    EXPECT_TRUE(near(twice[3], Point2d(3, 6)));
    // A shared corner is listed once although two sides of each path pass through it.
    EXPECT_EQ(vngeo::d2::intersections(square(0, 0, 10), square(10, 10, 5), t).size(), 1u);

    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(815);
    std::uniform_real_distribution<double> offset(-15, 15);
    std::vector<std::pair<Path, Path>> pairs;
    for (int i = 0; i < 24; ++i) {
        // Takes the contour back out of a Polygon, so the library and the oracle both work on the
        // path as the polygon holds it.
        Path a = Polygon(randomStar(random, Point2d(0, 0), 10, 20, 8 + i, i % 2 == 1)).path;
        Path b = Polygon(randomStar(random, Point2d(offset(random), offset(random)), 6, 14, 6 + i, i % 3 == 0)).path;
        // Only pairs of simple contours are kept, and each one kept adds a single crossings
        // request. One answer per pair is therefore expected below.
        if (vngeo::d2::isSimple(a) && vngeo::d2::isSimple(b)) {
            pairs.emplace_back(std::move(a), std::move(b));
        }
    }
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        requests.push_back("shape " + numbered("a", i) + oracleContour(pairs[i].first));
        requests.push_back("shape " + numbered("b", i) + oracleContour(pairs[i].second));
        requests.push_back("crossings " + numbered("a", i) + " " + numbered("b", i));
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), pairs.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(answers[i]);
        const auto found = vngeo::d2::intersections(pairs[i].first, pairs[i].second, t);
        const auto v = oracleNumbers(answers[i], 3); // n, then x y position per point
        ASSERT_FALSE(v.empty());
        // Must hold before the loop below, which takes its bounds from found but reads from v. For
        // two points it reads up to v[6]: the count and then three numbers for each point.
        ASSERT_EQ(found.size(), static_cast<std::size_t>(v[0]));
        total += found.size();
        std::vector<std::pair<double, Point2d>> expected;
        for (std::size_t k = 0; k < found.size(); ++k) {
            // The position goes first in the pair because it is the sort key; the point itself
            // follows.
            expected.emplace_back(v[3 + 3 * k], Point2d(v[1 + 3 * k], v[2 + 3 * k]));
        }
        // The oracle's points are put in order of position along the first path, the order the
        // library promises. Comparing the positions alone is enough and needs no ordering of
        // points.
        std::sort(expected.begin(), expected.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_TRUE(near(found[k], expected[k].second, 1e-5)) << "point " << k;
        }
    }
    // Guards against a run in which almost no contours meet and the loops above check next to
    // nothing.
    EXPECT_GE(total, 40u) << "the pairs cross often";
}

// Polygons with holes: a square with a square hole (3,3)-(7,7), against other regions.
struct RegionRow
{
    const char *name;
    friend void PrintTo(const RegionRow &row, std::ostream *os) { *os << row.name; }
    Path other;
    std::vector<Path> otherHoles;
    // Whether the two materials share area. One value serves both argument orders, since
    // overlapping is symmetric.
    bool overlaps;
    // The area within the contour counts, not just the line. The square from 2 to 8 has its line
    // in the material, but it encloses the hole from 3 to 7, so the expected value is false.
    bool otherWithin; // the other region's outer contour lies in the material
};

class RegionRelations : public testing::TestWithParam<RegionRow>
{
};

// Sets one fixed frame against each row's region, first in the library and then through the
// oracle, which assembles both regions from separately named contours.
TEST_P(RegionRelations, MaterialOverlapAndWithin)
{
    const RegionRow &row = GetParam();
    // The hole is reversed so that it runs opposite to the outer contour.
    const InnerOuterPolygon frame = region(square(0, 0, 10), {reversedPath(square(3, 3, 4))});
    const InnerOuterPolygon other = region(row.other, row.otherHoles);
    EXPECT_EQ(vngeo::d2::overlaps(frame, other, t), row.overlaps);
    EXPECT_EQ(vngeo::d2::overlaps(other, frame, t), row.overlaps) << "either way round";
    EXPECT_EQ(vngeo::d2::isWithin(other.outerPolygon, frame, t), row.otherWithin);
    ZORV_REQUIRE_PYTHON("shapely");
    // Names have to be defined before they are used: the shapes come first, then the regions made
    // of them, then the questions.
    std::vector<std::string> requests{"shape fo" + oracleContour(frame.outerPolygon.path),
                                      "shape fh" + oracleContour(frame.innerPolygons[0].path), "region f fo fh",
                                      "shape oo" + oracleContour(other.outerPolygon.path)};
    // Collects the hole names, each with a leading space, to be added to the region request.
    // Without holes it stays empty and the request is just the outer contour.
    std::string holes;
    for (std::size_t i = 0; i < other.innerPolygons.size(); ++i) {
        requests.push_back("shape " + numbered("oh", i) + oracleContour(other.innerPolygons[i].path));
        holes.append(" ").append(numbered("oh", i));
    }
    requests.push_back("region o oo" + holes);
    requests.push_back("relate f o");
    // Asks about the outer contour oo and not the region o, because isWithin above was also given
    // the outer polygon without its holes.
    requests.push_back("relate oo f");
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ((oracleRelation(answers[0]) & 1) != 0, row.overlaps) << answers[0];
    // Bit 2 means that the first operand is within the second. It fits here because oo was named
    // first in that request.
    EXPECT_EQ((oracleRelation(answers[1]) & 2) != 0, row.otherWithin) << answers[1];
}

// The rows place the other region in the hole, across its edge, in the material, around the hole
// and outside. With the same outer square the regions overlap, but that square is not within the
// frame since it covers the hole. In the last two rows only the other region's hole differs: from
// -5 to 15 it swallows the frame, from -9 to -8 it misses it.
INSTANTIATE_TEST_SUITE_P(
    vngeo, RegionRelations,
    testing::Values(RegionRow{"inTheHole", square(4, 4, 2), {}, false, false},
                    RegionRow{"overTheHoleEdge", square(2, 2, 3), {}, true, false},
                    RegionRow{"inTheMaterial", square(0.5, 0.5, 1), {}, true, true},
                    RegionRow{"coveringTheHole", square(2, 2, 6), {}, true, false},
                    RegionRow{"apart", square(20, 0, 3), {}, false, false},
                    RegionRow{"theSameOuter", square(0, 0, 10), {}, true, false},
                    // A larger region whose own hole takes in the whole frame.
                    RegionRow{"frameInTheOthersHole", square(-10, -10, 30), {reversedPath(square(-5, -5, 20))}, false,
                              false},
                    RegionRow{"frameOnTheOthersMaterial", square(-10, -10, 30), {reversedPath(square(-9, -9, 1))}, true,
                              false}),
    [](const auto &info) { return std::string(info.param.name); });

// A contour has many interior points, so exact ones are expected only for simple shapes. For
// random stars the oracle checks just that the point is inside and clear of the contour.
TEST(vngeoPolygonRelations, InteriorPointLiesInside)
{
    const Polygon counterClockwise(square(0, 0, 10));
    EXPECT_TRUE(near(counterClockwise.interiorPoint(), Point2d(5, 5))) << "ray from (5, 0) upwards";
    EXPECT_TRUE(near(Polygon(reversedPath(square(0, 0, 10))).interiorPoint(), Point2d(5, 5)));
    EXPECT_TRUE(near(Polygon(circle(Point2d(1, 2), 3)).interiorPoint(), Point2d(1, 2), 1e-6));
    // A flat contour has no inside: the point stays on it.
    const Polygon flat(Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(0, 0))});
    EXPECT_TRUE(flat.isNear(flat.interiorPoint(), 1e-9, t));

    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(99);
    std::vector<std::string> requests;
    std::size_t count = 0;
    for (int i = 0; i < 30; ++i) {
        // The centre moves with i, so a point that wrongly stayed near the origin would fall
        // outside the later stars.
        const Polygon p(randomStar(random, Point2d(i, -i), 5, 25, 5 + i, i % 2 == 0));
        if (!vngeo::d2::isSimple(p.path)) {
            continue;
        }
        const Point2d q = p.interiorPoint();
        std::ostringstream r;
        // 17 significant digits carry a double through text unchanged. The stream's default of 6
        // would have the oracle judge a slightly different point.
        r.precision(17);
        r << "contains s" << i << " " << q.x() << " " << q.y();
        requests.push_back("shape s" + std::to_string(i) + oracleContour(p.path));
        requests.push_back(r.str());
        // Counts the stars kept, since each gives one answer although it adds two requests.
        ++count;
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), count);
    for (const auto &answer : answers) {
        const auto v = oracleNumbers(answer, 4); // inside, distance to the contour
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0], 1) << answer;
        // Being inside is not enough: a point almost on the contour would depend on rounding, so a
        // clearance of more than 0.001 is required.
        EXPECT_GT(v[1], 1e-3) << answer;
    }
}

// Sets the calls that take a distance against those that detect a crossing. A caller who needs
// both facts has to ask both, as the first line below shows.
TEST(vngeoPolygonRelations, BoundaryProximityIsNoCrossingTest)
{
    const Polygon sq(square(0, 0, 10));
    // Lines are near when an end of one is near the other: a line crossing the square far
    // from every corner is not.
    const Segment crossing(Point2d(-5, 5), Point2d(15, 5));
    // The line's ends are 5 from the square and the square's corners are 5 from the line, so with
    // a limit of 1 nothing is near although the line runs right through.
    EXPECT_FALSE(vngeo::d2::intersects(Path{crossing}, sq, 1, t));
    EXPECT_TRUE(vngeo::d2::overlaps(crossing, sq, t)) << "crosses the boundary";
    EXPECT_TRUE(vngeo::d2::intersects(crossing, sq, t));
    // Only the last end matters: it stops 0.05 short of the side x = 10, which lies within 0.1 but
    // not within 0.01.
    const Path approaching{Segment(Point2d(20, 5), Point2d(15, 5)), Segment(Point2d(15, 5), Point2d(10.05, 5))};
    EXPECT_TRUE(vngeo::d2::intersects(approaching, sq, 0.1, t));
    EXPECT_FALSE(vngeo::d2::intersects(approaching, sq, 0.01, t));

    EXPECT_TRUE(sq.isNear(Point2d(10.05, 5), 0.1, t));
    EXPECT_FALSE(sq.isNear(Point2d(10.05, 5), 0.01, t));
    EXPECT_FALSE(sq.isNear(Point2d(5, 5), 1, t)) << "the inside is not near the boundary";
    const Polygon beside(square(10.05, 0, 5));
    EXPECT_TRUE(vngeo::d2::isNear(sq, beside, 0.1, t));
    EXPECT_FALSE(vngeo::d2::isNear(sq, beside, 0.01, t));
    // The segment's own ends are far away, but the corners (0, 10) and (10, 10) are 0.05 from it.
    // Nearness is thus judged from the ends of both sides.
    EXPECT_TRUE(vngeo::d2::isNear(Segment(Point2d(20, 10.05), Point2d(-5, 10.05)), sq, 0.1, t));

    // The boxes are exactly 1 apart, from x = 10 to x = 11. A gap equal to the asked distance
    // still counts as apart; anything more does not.
    EXPECT_TRUE(vngeo::d2::areBoundingBoxesApart(sq, Polygon(square(11, 0, 1)), 1));
    EXPECT_FALSE(vngeo::d2::areBoundingBoxesApart(sq, Polygon(square(11, 0, 1)), 1.0001));
}

TEST(vngeoPolygonRelations, SegmentsAndPathsAgainstARegion)
{
    const Polygon sq(square(0, 0, 10));
    const Segment leaving(Point2d(10, 5), Point2d(15, 5));
    // The third argument is a flag here, whereas the calls with a path above pass a distance in
    // that place. The segment starts on the side x = 10 and touches the square nowhere else, so
    // the flag alone decides the result.
    EXPECT_TRUE(vngeo::d2::intersects(leaving, sq, false, t));
    EXPECT_FALSE(vngeo::d2::intersects(leaving, sq, true, t)) << "its own start does not count";
    EXPECT_TRUE(vngeo::d2::overlaps(Segment(Point2d(2, 2), Point2d(3, 3)), sq, t)) << "wholly inside";
    EXPECT_FALSE(vngeo::d2::overlaps(Segment(Point2d(12, 2), Point2d(13, 3)), sq, t));
    // Outside, though within the box of an L.
    const Polygon l(polyline({Point2d(0, 0), Point2d(10, 0), Point2d(10, 4), Point2d(4, 4), Point2d(4, 10),
                              Point2d(0, 10)}));
    // All three points have x and y above 4, so the path stays in the notch. In the next check the
    // last leg ends at (2, 6) and enters the upright part at x = 4, y of about 6.9.
    EXPECT_FALSE(vngeo::d2::overlaps(Path{Segment(Point2d(6, 6), Point2d(9, 9)), Segment(Point2d(9, 9), Point2d(8, 6))},
                                     l, t));
    EXPECT_TRUE(vngeo::d2::overlaps(Path{Segment(Point2d(6, 6), Point2d(9, 9)), Segment(Point2d(9, 9), Point2d(2, 6))},
                                    l, t));

    // The direction comes before the starting point. A ray from inside has to leave through the
    // boundary, so it is not free.
    EXPECT_FALSE(vngeo::d2::isRayFree(sq, Point2d(1, 0), Point2d(5, 5)));
    EXPECT_TRUE(vngeo::d2::isRayFree(sq, Point2d(-1, 0), Point2d(-5, 5))) << "away from the box";
    EXPECT_FALSE(vngeo::d2::isRayFree(sq, Point2d(1, 0), Point2d(-5, 5)));
    // Same direction as the line above, but at y = 20 the ray passes over the square, whose top is
    // at 10.
    EXPECT_TRUE(vngeo::d2::isRayFree(sq, Point2d(1, 0), Point2d(-5, 20)));
    EXPECT_TRUE(vngeo::d2::isRayFree(sq, Point2d(1, 0), Point2d(10, 5))) << "leaving from the boundary";
    // An empty polygon has no sides that could block a ray.
    EXPECT_TRUE(vngeo::d2::isRayFree(Polygon(), Point2d(1, 0), Point2d(0, 0)));

    // Samples of a contour on its own boundary pass only when the boundary is accepted.
    EXPECT_TRUE(vngeo::d2::isWithin(sq, sq, true, t));
    EXPECT_FALSE(vngeo::d2::isWithin(sq, sq, false, t));
    EXPECT_TRUE(vngeo::d2::isWithin(Polygon(square(1, 1, 2)), sq, false, t));
    // This square reaches from 8 to 12, so accepting the boundary does not help: part of it is
    // outside.
    EXPECT_FALSE(vngeo::d2::isWithin(Polygon(square(8, 8, 4)), sq, true, t));
}

} // namespace

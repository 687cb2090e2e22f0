// Areas of booleans, Minkowski sums and offsets of random and hand-made integer rings,
// checked against shapely (GEOS).

#include "inttestsupport.hpp"

#include "vngeo/d2/polygon.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/minkowski.hpp"
#include "intpolygon/polygonsets.hpp"

#include "testsupport.hpp"


#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>

namespace {

using namespace vngeo::d2;
using namespace inttest;

// Runs the oracle over the request lines; the answers by request id.
std::map<std::string, double> askOracle(const std::vector<std::string> &requests)
{
    std::map<std::string, double> answers;
    const zorvtest::ReferenceRun run = zorvtest::runPythonReference(NESTING_ORACLE_SCRIPT, "intpolygonoracle", requests);
    // The failure is recorded here and an empty map goes back. The callers look each id up before
    // reading its area, so they stop at their first case.
    if (run.status != 0) {
        ADD_FAILURE() << "the oracle script failed: " << run.command;
        return answers;
    }
    // Lines "kind id area".
    for (const std::string &line : run.answers) {
        std::istringstream fields(line);
        std::string kind;
        std::string id;
        double area = 0;
        // A line that does not hold two words and a number is passed over; its id is then absent
        // from the map, which the callers report.
        if (fields >> kind >> id >> area) {
            answers[id] = area;
        }
    }
    return answers;
}

std::string numbered(const char *prefix, int i)
{
    std::string name(prefix);
    name.append(std::to_string(i));
    return name;
}

// A star-shaped counter-clockwise ring around the centre with n corners at random radii.
IntegerRing randomStar(std::mt19937 &random, IntPoint centre, double minRadius, double maxRadius, int n)
{
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    IntegerRing ring;
    for (int k = 0; k < n; ++k) {
        // Each corner stays within 0.3 of the middle of its own slot, so neighbours are 0.4 to 1.6
        // slots apart and the angles keep rising. With four corners, the fewest used here, the
        // widest gap is 144 degrees. Below 180 degrees the centre stays inside the ring.
        const double a = 2 * std::numbers::pi * (k + 0.5 + jitter(random)) / n;
        const double r = radius(random);
        ring.push_back({centre.x + static_cast<std::int32_t>(std::lround(r * std::cos(a))),
                        centre.y + static_cast<std::int32_t>(std::lround(r * std::sin(a)))});
    }
    // Rounding to integers can put neighbouring corners on one line, so the ring may end up with
    // fewer than n corners.
    return removeCollinearPoints(ring);
}

// A counter-clockwise convex ring close to a regular n-gon (every corner above 90 degrees).
IntegerRing nearlyRegular(std::mt19937 &random, IntPoint centre, double radius, int n)
{
    std::uniform_real_distribution<double> jitter(-0.03, 0.03);
    IntegerRing ring;
    for (int k = 0; k < n; ++k) {
        // The angle strays by at most 0.03 of a slot and the radius by 3 percent. With 11 corners,
        // the most used here, the line between a corner's two neighbours passes at about 0.84 of
        // the radius, so these shifts are too small to bend the ring inwards.
        const double a = 2 * std::numbers::pi * (k + jitter(random)) / n;
        const double r = radius * (1 + jitter(random));
        ring.push_back({centre.x + static_cast<std::int32_t>(std::lround(r * std::cos(a))),
                        centre.y + static_cast<std::int32_t>(std::lround(r * std::sin(a)))});
    }
    return ring;
}

// An axis-parallel counter-clockwise skyline: a flat bottom and steps along the top, every
// step and every height change at least minStep long.
IntegerRing randomSkyline(std::mt19937 &random, int steps, std::int32_t minStep)
{
    std::uniform_int_distribution<std::int32_t> width(minStep, 4 * minStep);
    std::uniform_int_distribution<std::int32_t> change(minStep, 3 * minStep);
    // There is one more x than there are steps: step k reaches from xs[k] to xs[k + 1] at
    // heights[k].
    std::vector<std::int32_t> xs{0};
    for (int k = 0; k < steps; ++k) {
        xs.push_back(xs.back() + width(random));
    }
    std::vector<std::int32_t> heights;
    std::int32_t h = 5 * minStep;
    for (int k = 0; k < steps; ++k) {
        heights.push_back(h);
        h += (random() % 2 == 0 ? 1 : -1) * change(random);
        // The lower bound keeps the top clear of the flat bottom, however often the height goes
        // down.
        h = std::max(h, 2 * minStep);
        // The bound can bring the height back to the step just stored, and two equal steps would
        // merge into one. With minStep 40, a step down from 80 is lifted back to 80 and then
        // becomes 120.
        if (h == heights.back()) {
            h += minStep;
        }
    }
    IntegerRing ring{{0, 0}, {xs.back(), 0}};
    // The bottom was laid from left to right, so the top is walked back from the right to keep the
    // ring counter-clockwise. With xs 0, 50, 120 and heights 200, 240 the top reads (120, 240),
    // (50, 240), (50, 200), (0, 200).
    for (int k = steps - 1; k >= 0; --k) {
        ring.push_back({xs[k + 1], heights[k]});
        ring.push_back({xs[k], heights[k]});
    }
    return removeCollinearPoints(ring);
}

// Negating both coordinates is a half turn about the origin, so a counter-clockwise ring stays
// counter-clockwise. Summing with a reflected operand gives the no-fit polygon of the two shapes.
IntegerPolygon reflected(IntegerPolygon polygon)
{
    scalePolygon(polygon, -1);
    return polygon;
}

IntegerPolygon movedPolygon(IntegerPolygon polygon, std::int32_t dx, std::int32_t dy)
{
    polygon.outer = translated(polygon.outer, dx, dy);
    for (IntegerRing &hole : polygon.holes) {
        hole = translated(hole, dx, dy);
    }
    return polygon;
}

// Integer results move crossing points onto the grid: allow a unit along the outline.
double tolerance(const IntegerPolygon &a, const IntegerPolygon &b, double area)
{
    const auto perimeter = [](const IntegerRing &ring) {
        double length = 0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const IntPoint &p = ring[i];
            // The index wraps round, so the edge from the last point to the first is counted.
            const IntPoint &q = ring[(i + 1) % ring.size()];
            length += std::hypot(double(q.x - p.x), double(q.y - p.y));
        }
        return length;
    };
    double length = perimeter(a.outer) + perimeter(b.outer);
    for (const IntegerRing &hole : a.holes) {
        length += perimeter(hole);
    }
    // The length term is one unit of width along the outlines; the relative term covers the
    // rounding of large areas. Two squares of side 100 with an area of 20000 are allowed a
    // difference of about 800.
    return 1e-9 * area + length;
}

// Fixture of the tests that need shapely; googletest calls SetUp ahead of each test body.
class IntegerOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        ZORV_REQUIRE_PYTHON("shapely");
    }
};

// The exact contour at scale s as a fine polyline: arcs at every 1e-3 radians.
std::string exactContourText(const Polygon &polygon, double s)
{
    std::ostringstream text;
    // Seventeen significant digits carry a double through text without loss.
    text.precision(17);
    for (const Segment &segment : polygon.path) {
        // Only the start of a segment is written, as its end is the start of the next one. For the
        // same reason the loop over an arc leaves out both its ends.
        text << " " << segment.from.x() * s << " " << segment.from.y() * s;
        if (segment.type == Segment::Type::line) {
            continue;
        }
        const double sweep = sweepAngle(segment);
        // A full circle is cut into 6284 chords. At a scaled radius of 1000 they take about 0.52
        // square units off the disc, which stays below the one unit the test allows. The sign of
        // the sweep is dropped for the count but kept for the angles, so clockwise arcs run
        // backwards.
        const int steps = static_cast<int>(std::ceil(std::abs(sweep) / 1e-3));
        const double start = std::atan2(segment.from.y() - segment.center.y(), segment.from.x() - segment.center.x());
        for (int k = 1; k < steps; ++k) {
            const double a = start + sweep * k / steps;
            text << " " << (segment.center.x() + segment.radius * std::cos(a)) * s << " "
                 << (segment.center.y() + segment.radius * std::sin(a)) * s;
        }
    }
    return text.str();
}

TEST_F(IntegerOracle, ConvertedPartsLieAroundOrInsideTheExactContour)
{
    // Parts with convex and concave arcs, converted laid around the exact contour (shrink
    // false) and inside it (true): the exact contour, scaled, has no area outside the ring
    // around it, and the ring inside has none outside the contour.
    using vngeo::Point2d;
    const auto arc = [](Point2d from, Point2d to, Point2d centre, Segment::Type type) {
        return Segment(from, to, centre, type);
    };
    const Segment::Type ccw = Segment::Type::arcCcw;
    const Segment::Type cw = Segment::Type::arcCw;
    // The circle is a single arc whose two ends coincide. The slot has convex arcs only, and the
    // notch brings in a concave one.
    const std::vector<std::pair<const char *, Polygon>> parts{
        {"circle", Polygon(Path{arc(Point2d(10, 0), Point2d(10, 0), Point2d(0, 0), ccw)})},
        {"slot", Polygon(Path{Segment(Point2d(0, 0), Point2d(20, 0)), arc(Point2d(20, 0), Point2d(20, 10), Point2d(20, 5), ccw),
                              Segment(Point2d(20, 10), Point2d(0, 10)), arc(Point2d(0, 10), Point2d(0, 0), Point2d(0, 5), ccw)})},
        // A plate with a semicircular notch in its top side and a rounded corner.
        {"notched", Polygon(Path{Segment(Point2d(0, 0), Point2d(30, 0)), Segment(Point2d(30, 0), Point2d(30, 16)),
                                 arc(Point2d(30, 16), Point2d(26, 20), Point2d(26, 16), ccw),
                                 Segment(Point2d(26, 20), Point2d(20, 20)),
                                 arc(Point2d(20, 20), Point2d(10, 20), Point2d(15, 20), cw),
                                 Segment(Point2d(10, 20), Point2d(0, 20)), Segment(Point2d(0, 20), Point2d(0, 0))})},
    };
    const double scale = 100;
    std::vector<std::string> requests;
    std::vector<std::string> ids;
    for (const auto &[name, part] : parts) {
        for (const bool shrink : {false, true}) {
            for (const bool clockwise : {false, true}) {
                // Each part is converted in both directions of travel, since the side on which the
                // ring must lie depends on the part and not on the direction of its path.
                const Polygon oriented = clockwise ? Polygon(reversed(Path(part.path))) : part;
                const PositionedRing ring = toIntegerRing(oriented, shrink, 0.05, scale);
                ASSERT_GE(ring.points.size(), 3u) << name;
                // Every point of the ring has its own entry in origins, so the two lists must stay
                // equally long.
                EXPECT_EQ(ring.points.size(), ring.origins.size());
                EXPECT_EQ(ringOrientation(ring.points), clockwise ? -1 : 1) << name;
                const std::string id = std::string(name) + (shrink ? "Inside" : "Around") + (clockwise ? "Cw" : "Ccw");
                const std::string exact = exactContourText(oriented, scale);
                // The operand order follows the side being tested. A ring laid inside has the
                // contour taken away from it, a ring laid around is taken away from the contour,
                // and in both cases nearly nothing may remain.
                requests.push_back("boolean " + id + (shrink ? " difference" + ringText(ring.points) + " ;" + exact
                                                             : " difference" + exact + " ;" + ringText(ring.points)));
                ids.push_back(id);
            }
        }
    }
    const auto answers = askOracle(requests);
    for (const std::string &id : ids) {
        ASSERT_TRUE(answers.count(id)) << id;
        // The fine polyline's own chords stray below 1e-5 units of the scaled arcs.
        EXPECT_LE(answers.at(id), 1.0) << id;
    }
}

TEST_F(IntegerOracle, BooleansOfRandomRings)
{
    // The fixed seed repeats the same generator numbers on each run. The cases share one
    // generator, so a draw added or removed here changes the rings of every later case.
    std::mt19937 random(20240905);
    struct Case
    {
        std::string id;
        std::string op;
        IntegerPolygon a;
        IntegerPolygon b;
        double area;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 12; ++i) {
        const IntegerRing a = randomStar(random, {0, 0}, 300, 1500, 6 + i);
        const IntegerRing b = randomStar(random, {400, -200 + 40 * i}, 200, 1200, 5 + (i * 7) % 11);
        // Every second ring is handed over clockwise, while the oracle gets the counter-clockwise
        // one throughout. The result must not depend on the direction of the operand.
        const IntegerRing bAnyWay = i % 2 == 0 ? b : reversedRing(b);
        const PolygonSet setA = Internal::ringSet(a);
        cases.push_back({numbered("union", i), "union", {a, {}}, {b, {}},
                         0});
        // A boolean may fall apart into several polygons, so the areas of all the pieces are added
        // up before the comparison.
        cases.back().area = [&] {
            double sum = 0;
            for (const IntegerPolygon &p : Internal::polygonsOf(uniteRing(setA, bAnyWay))) {
                sum += absoluteArea(p);
            }
            return sum;
        }();
        cases.push_back({numbered("intersection", i), "intersection", {a, {}}, {b, {}}, 0});
        for (const IntegerPolygon &p : Internal::polygonsOf(intersectRing(setA, bAnyWay))) {
            cases.back().area += absoluteArea(p);
        }
        cases.push_back({numbered("difference", i), "difference", {a, {}}, {b, {}}, 0});
        for (const IntegerPolygon &p : Internal::polygonsOf(subtractRing(setA, bAnyWay))) {
            cases.back().area += absoluteArea(p);
        }
    }
    std::vector<std::string> requests;
    for (const Case &c : cases) {
        requests.push_back("boolean " + c.id + " " + c.op + polygonText(c.a) + " ;" + polygonText(c.b));
    }
    // All cases go to the script in one run, and the answers are matched by id afterwards.
    const auto answers = askOracle(requests);
    for (const Case &c : cases) {
        ASSERT_TRUE(answers.count(c.id)) << c.id;
        EXPECT_NEAR(c.area, answers.at(c.id), tolerance(c.a, c.b, c.area)) << c.id;
    }
}

TEST_F(IntegerOracle, MinkowskiSumsOfRandomAndHandMadeRings)
{
    std::mt19937 random(7340033);
    struct Case
    {
        std::string id;
        IntegerPolygon a;
        IntegerPolygon b;
    };
    std::vector<Case> cases;
    // A square frame with walls 50 thick, a hollow 200 wide and a gap of 40 in its left wall. The
    // square of side 60 cannot pass the gap but has room in the hollow, so the sum has a closed
    // hole of 140 by 140.
    const IntegerRing cShape{{0, 0},     {300, 0},   {300, 300}, {0, 300}, {0, 170}, {50, 170},
                             {50, 250},  {250, 250}, {250, 50},  {50, 50}, {50, 130}, {0, 130}};
    cases.push_back({"cSquare", {cShape, {}}, {rectangle(-30, -30, 30, 30), {}}});
    cases.push_back({"cTriangle", {cShape, {}}, reflected({{{0, 0}, {70, 0}, {20, 45}}, {}})});
    cases.push_back({"cSelf", {cShape, {}}, reflected({cShape, {}})});
    // The hole measures 500 by 500. The small star reaches at most 150 from its centre and leaves
    // a hole in the sum. The large one has a corner within 32 degrees of each axis direction at a
    // radius of 300 or more, so it spans about 508 both ways and the hole closes.
    const IntegerPolygon frame{rectangle(0, 0, 1000, 1000), {reversedRing(rectangle(200, 300, 700, 800))}};
    cases.push_back({"frameSmall", frame, reflected({randomStar(random, {0, 0}, 50, 150, 9), {}})});
    cases.push_back({"frameLarge", frame, reflected({randomStar(random, {0, 0}, 300, 600, 9), {}})});
    // The operand with the hole comes second here, so both places are covered.
    cases.push_back({"smallInFrame", reflected({randomStar(random, {0, 0}, 50, 150, 7), {}}), frame});
    for (int i = 0; i < 10; ++i) {
        const IntegerRing a = randomStar(random, {0, 0}, 200, 1500, 5 + 2 * i);
        const IntegerRing b = randomStar(random, {30 * i, -20 * i}, 100, 900, 4 + (3 * i) % 9);
        cases.push_back({numbered("star", i), {a, {}}, reflected({b, {}})});
    }
    for (int i = 0; i < 4; ++i) {
        const IntegerRing outer = randomStar(random, {0, 0}, 1400, 1600, 10 + i);
        // The hole reaches at most 1000 from the centre, while the edges of the outer ring stay
        // more than 1200 away, so the two never cross. The edges of the hole stay more than 500
        // away and b reaches only 200, so the sum keeps a hole.
        const IntegerRing hole = reversedRing(randomStar(random, {0, 0}, 700, 1000, 7 + i));
        const IntegerRing b = randomStar(random, {0, 0}, 60, 200, 5 + i);
        cases.push_back({numbered("starWithHole", i), {outer, {hole}}, reflected({b, {}})});
    }

    std::vector<std::string> requests;
    for (const Case &c : cases) {
        requests.push_back("minkowski " + c.id + polygonText(c.a) + " ;" + polygonText(c.b));
    }
    const auto answers = askOracle(requests);
    for (const Case &c : cases) {
        const IntegerPolygon sum = minkowskiSum(c.a, c.b);
        ASSERT_TRUE(answers.count(c.id)) << c.id;
        const double expected = answers.at(c.id);
        EXPECT_NEAR(absoluteArea(sum), expected, tolerance(c.a, c.b, expected)) << c.id;
        // An area can match even when the outline crosses itself, so the ring is tested
        // separately.
        EXPECT_TRUE(isSimpleRing(sum.outer)) << c.id;
        // Moving an operand moves the sum.
        const IntegerPolygon moved = minkowskiSum(movedPolygon(c.a, 977, -1313), c.b);
        // What is left after the exclusive or is the area covered by just one of the two sets.
        // Comparing the areas alone would miss a sum of the right size in the wrong place.
        PolygonSet difference = Internal::polygonSet(moved);
        {
            using namespace boost::polygon::operators;
            difference ^= Internal::polygonSet(movedPolygon(sum, 977, -1313));
        }
        double differenceArea = 0;
        for (const IntegerPolygon &piece : Internal::polygonsOf(difference)) {
            differenceArea += absoluteArea(piece);
        }
        // Crossings rounded onto the grid may land a unit apart; holes must not come and go.
        EXPECT_LT(differenceArea, 1e-4 * expected + 50) << c.id;
        // A narrow hole adds little to the area, so its loss could pass the bound above; the
        // number of holes is compared as well.
        EXPECT_EQ(moved.holes.size(), sum.holes.size()) << c.id;
    }
}

// Two kinds of offset are tested against different references. One distance for the whole polygon
// must match the sum with a square of that half side, and a distance per edge must match the
// mitred offset.
TEST_F(IntegerOracle, OffsetsMatchTheirOutsideCounterparts)
{
    std::mt19937 random(104729);
    struct Case
    {
        std::string id;
        IntegerPolygon polygon;
        std::int32_t distance;
        bool perEdge;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 6; ++i) {
        // Steps are at least 40 wide, so a notch in the skyline keeps at least 16 units of its
        // width when both sides move in by 12.
        cases.push_back({numbered("skylineSquare", i), {randomSkyline(random, 4 + i, 40), {}}, 12, false});
        cases.push_back({numbered("skylineEdges", i), {randomSkyline(random, 4 + i, 40), {}}, 12, true});
        cases.push_back({numbered("convexEdges", i), {nearlyRegular(random, {100, -50}, 800, 6 + i), {}}, 25, true});
        cases.push_back({numbered("starSquare", i), {randomStar(random, {0, 0}, 300, 1500, 8 + i), {}}, 30, false});
    }
    // The L has one concave corner, at (500, 500). Moved out by 50, its edges give a square of
    // side 1100 less a notch of 500 by 500, an area of 960000.
    const IntegerRing l{{0, 0}, {1000, 0}, {1000, 500}, {500, 500}, {500, 1000}, {0, 1000}};
    cases.push_back({"lEdges", {l, {}}, 50, true});
    cases.push_back({"frameEdges", {rectangle(0, 0, 1000, 800), {reversedRing(rectangle(200, 200, 600, 500))}}, 40, true});

    std::vector<std::string> requests;
    for (const Case &c : cases) {
        if (c.perEdge) {
            requests.push_back("mitre " + c.id + " " + std::to_string(c.distance) + polygonText(c.polygon));
        } else {
            // The square reaches e to each side of the origin, so the sum grows the polygon by e
            // along both axes without moving it.
            const std::int32_t e = c.distance;
            requests.push_back("minkowski " + c.id + polygonText(c.polygon) + " ;" +
                               ringText(rectangle(-e, -e, e, e)));
        }
    }
    const auto answers = askOracle(requests);
    for (const Case &c : cases) {
        ASSERT_TRUE(answers.count(c.id)) << c.id;
        IntegerPolygon grown;
        if (c.perEdge) {
            // The list holds one distance for each edge, as many as the ring has points. The holes
            // get their lists in the order of the polygon's own holes, because the two are matched
            // by position.
            EdgeOffsets offsets{std::vector<std::int32_t>(c.polygon.outer.size(), c.distance), {}};
            for (const IntegerRing &hole : c.polygon.holes) {
                offsets.holes.emplace_back(hole.size(), c.distance);
            }
            grown = offsetPolygon(0, c.polygon, offsets);
        } else {
            // The alternative is chosen by its index: number 1 is the one that takes a single
            // distance for the whole polygon.
            grown = offsetPolygon(0, c.polygon, PolygonOffset{std::in_place_index<1>, c.distance});
        }
        const double expected = answers.at(c.id);
        // The tolerance is taken from the outlines of the result and of the input, as there is no
        // second operand in an offset.
        EXPECT_NEAR(absoluteArea(grown), expected, tolerance(grown, c.polygon, expected)) << c.id;
        EXPECT_TRUE(isSimpleRing(grown.outer)) << c.id;
    }
}

} // namespace

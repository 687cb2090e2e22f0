// Booleans, splits by a line, conversion back to polygons and boxes of hand-made and
// random regions, checked against shapely (GEOS) on the same regions with their arcs
// densified finely: the symmetric difference of the kit's result and shapely's must be
// nearly empty.

#include "areatestshapes.hpp"

#include "booleansplit.hpp"
#include "brepkit/brepkit.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace areatest;
using vngeo::d2::BooleanOperationType;

// Runs the kit's booleans, line splits and conversion back to polygons on regions, and has shapely
// repeat or measure the same work. Each test collects text requests that define regions by name
// and then refer to those names, and sends them to the oracle in one batch. Answers are matched to
// checks by position alone, so requests and checks have to be pushed in the same order. Only the
// area, xor and bounds requests are counted as giving an answer; defining a region, op and half
// are not. Random shapes come from generators with fixed seeds, so a failing case can be run
// again.
constexpr double pi = std::numbers::pi;
// The reference densifies arcs to a sagitta of 1e-5: two densifications of the same arcs
// differ by less than this area per unit of boundary, and its boxes by less than this.
constexpr double densifiedGap = 2e-5;

// The two operands of a boolean; for a difference, b is taken from a. The name prefixes the names
// sent to the oracle, so it must be unique in its list and hold no space, as spaces separate the
// words of a request.
struct Pair
{
    std::string name;
    std::vector<InnerOuterPolygon> a;
    std::vector<InnerOuterPolygon> b;
};

// The hand-made pairs cover contacts where a boolean has to decide between touching and crossing;
// the random ones after them cover general position.
std::vector<Pair> pairs()
{
    std::vector<Pair> all;
    all.push_back({"overlappingSquares", {region(rectangle(0, 0, 1, 1))}, {region(rectangle(0.5, 0.25, 1.5, 1.25))}});
    all.push_back({"squareWithHoleAndDisc",
                   {region(rectangle(0, 0, 10, 10), {rectangle(3, 3, 7, 7)})},
                   {region(circle(Point2d(7, 5), 3.5))}});
    // The star has a generator of its own, so its shape does not depend on the other pairs in the
    // list.
    all.push_back({"roundedAndStar",
                   {region(roundedRectangle(-8, -5, 8, 5, 2))},
                   [] {
                       std::mt19937 random(5);
                       return std::vector{region(simpleRandomStar(random, Point2d(3, 2), 4, 9, 11, true))};
                   }()});
    // The squares meet along x = 1 only: the union has area 2 and the intersection has none.
    all.push_back({"squaresSharingAnEdge", {region(rectangle(0, 0, 1, 1))}, {region(rectangle(1, 0, 2, 1))}});
    // The disc of radius 2 lies in the hole of radius 3 with a gap of 1 all round, so the
    // boundaries never cross and the result must come from containment alone.
    all.push_back({"discInHole",
                   {region(rectangle(0, 0, 10, 10), {circle(Point2d(5, 5), 3)})},
                   {region(circle(Point2d(5, 5), 2))}});
    all.push_back({"squaresTouchingAtACorner", {region(rectangle(0, 0, 1, 1))}, {region(rectangle(1, 1, 2, 2))}});
    // The centres are 3 apart and the radii are 2 and 1, so the circles touch at the single point
    // (2, 0).
    all.push_back({"tangentCircles", {region(circle(Point2d(0, 0), 2))}, {region(circle(Point2d(3, 0), 1))}});
    // The whole boundary coincides, so the difference and the symmetric difference are empty while
    // the union and the intersection give the region back.
    all.push_back({"sameRegion",
                   {region(circle(Point2d(0, 0), 2), {rectangle(-1, -1, 1, 1)})},
                   {region(circle(Point2d(0, 0), 2), {rectangle(-1, -1, 1, 1)})}});
    // The bar's corner radius 0.5 is half its height, so its ends are half circles. It runs
    // through both faces and through the hole of the first.
    all.push_back({"twoFacesAgainstABar",
                   {region(rectangle(0, 0, 4, 4), {rectangle(1, 1, 3, 3)}), region(rectangle(6, 0, 10, 4))},
                   {region(roundedRectangle(-1, 1.5, 11, 2.5, 0.5))}});
    // The bar crosses the outer square, the hole of radius 4 and the island of radius 2, so one
    // operand brings in boundaries nested three deep.
    all.push_back({"islandInHoleAgainstABar",
                   {region(rectangle(-10, -10, 10, 10), {circle(Point2d(0, 0), 4)}), region(circle(Point2d(0, 0), 2))},
                   {region(rectangle(-12, -1, 12, 1))}});
    // One generator feeds the offsets and the shapes in turn; an extra draw anywhere changes the
    // pairs that follow.
    std::mt19937 random(20240612);
    std::uniform_real_distribution<double> offset(-12, 12);
    for (int i = 0; i < 10; ++i) {
        const Point2d c(offset(random), offset(random));
        all.push_back({"random" + std::to_string(i),
                       {randomRegion(random, Point2d(0, 0), 20)},
                       {randomRegion(random, c, 14)}});
    }
    return all;
}

TEST(AreaOracle, BooleansMatchShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto &operations = oracleOperations();
    struct Check
    {
        std::string label;
        double kitArea;
        double tolerance;
    };
    std::vector<Check> checks;
    std::vector<std::string> requests;
    for (const Pair &p : pairs()) {
        const Area a = areaOf(p.a);
        const Area b = areaOf(p.b);
        defineRegion(requests, p.name + ".a", p.a);
        defineRegion(requests, p.name + ".b", p.b);
        // The boundary of a boolean's result is made of pieces of the operands' boundaries, so
        // their total length bounds it and can scale the tolerance before shapely has answered.
        const double boundary = boundaryLength(p.a) + boundaryLength(p.b);
        for (const auto &[operation, word] : operations) {
            // The boolean changes its first argument in place, and a is needed again for the next
            // operation, so it works on a copy.
            Area result(a);
            booleanOperation(result, Area(b), operation);
            const std::string label = p.name + "." + word;
            defineRegion(requests, label + ".kit", result);
            // Shapely's result is stored under the label and the kit's under the label with
            // ".kit", and the xor below compares the two. The op must come before the requests
            // that use its name.
            requests.push_back("op " + label + " " + p.name + ".a " + p.name + ".b " + word);
            requests.push_back("area " + label);
            requests.push_back("xor " + label + " " + label + ".kit");
            // The kit's area comes from chords 1e-4 of the box's size off the arcs.
            const Box<double, 2> box = result.boundingBox();
            // An empty result has no extent to scale by, so it gets no chord allowance. For the
            // union of the overlapping squares the box is about 1.5 wide, the chord 1.5e-4 and the
            // boundary 8, which allows an area error of about 1.4e-3.
            const double chord = box.isEmpty() ? 0 : 1e-4 * std::max(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
            checks.push_back({label, result.area(), (densifiedGap + chord) * boundary + 1e-9});
        }
    }
    const auto answers = askOracle(requests);
    // Two answers belong to a check, the area first and the xor second; the loop below indexes by
    // 2 * i and relies on this count.
    ASSERT_EQ(answers.size(), 2 * checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const Check &c = checks[i];
        SCOPED_TRACE(c.label);
        // The number passed along equals the words of the request, 2 for "area name" and 3 for
        // "xor name name". The area answer then holds the area and the boundary length.
        const auto area = oracleNumbers(answers[2 * i], 2);
        const auto xorArea = oracleNumbers(answers[2 * i + 1], 3);
        ASSERT_EQ(area.size(), 2u);
        ASSERT_EQ(xorArea.size(), 1u);
        const double boundary = area[1];
        // The 1 added to the boundary keeps some allowance when shapely's result is empty and its
        // boundary is 0: the kit may then still leave an area of 2e-5.
        EXPECT_LE(xorArea[0], densifiedGap * (boundary + 1)) << "area " << area[0];
        EXPECT_NEAR(c.kitArea, area[0], c.tolerance);
    }
}

TEST(AreaOracle, SplitByLineMatchesShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(77);
    std::uniform_real_distribution<double> angle(0, 2 * pi);
    std::uniform_real_distribution<double> shift(-8, 8);
    std::vector<std::string> requests;
    std::vector<std::string> labels;
    int splitCount = 0;
    for (int i = 0; i < 12; ++i) {
        // Rounds 0, 4 and 8 take a fixed square with a hole and an island, so a line can cut
        // several nested loops; the others draw a random region.
        const std::vector<InnerOuterPolygon> source = i % 4 == 0
                                                          ? std::vector{region(rectangle(-10, -10, 10, 10), {circle(Point2d(0, 0), 4)}),
                                                                        region(circle(Point2d(0, 0), 2))}
                                                          : std::vector{randomRegion(random, Point2d(0, 0), 15)};
        const Area area = areaOf(source);
        const double t = angle(random);
        const Point2d from(shift(random), shift(random));
        // The second point lies at distance 1 in direction t, so the two never coincide and the
        // line always has a direction.
        const Point2d to(from.x() + std::cos(t), from.y() + std::sin(t));
        const auto [left, right] = vngeo::d2::splitArea(area, from, to);
        // Counts the lines that leave something on both sides; without the check on this count the
        // test could pass on lines that miss the region.
        splitCount += !left.isEmpty() && !right.isEmpty();
        const std::string name = "split" + std::to_string(i);
        defineRegion(requests, name, source);
        defineRegion(requests, name + ".kitLeft", left);
        defineRegion(requests, name + ".kitRight", right);
        std::ostringstream line;
        // 17 significant digits carry a double through text unchanged, so shapely cuts along the
        // very same line.
        line.precision(17);
        line << " " << from.x() << " " << from.y() << " " << to.x() << " " << to.y();
        // Left, right and then the whole region's area give three answers a round, which the
        // checking loop walks in steps of 3.
        for (const std::string side : {"left", "right"}) {
            const std::string label = name + "." + side;
            requests.push_back("half " + label + " " + name + line.str() + " " + side);
            requests.push_back("xor " + label + " " + name + ".kit" + (side == "left" ? "Left" : "Right"));
            labels.push_back(label);
        }
        requests.push_back("area " + name);
        labels.push_back(name);
    }
    EXPECT_GE(splitCount, 8) << "most lines cut the region";
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); i += 3) {
        const auto whole = oracleNumbers(answers[i + 2], 2);
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(labels[i + k]);
            // The tolerance uses the uncut region's boundary: the cut itself is straight and adds
            // no densified arc.
            EXPECT_LE(oracleNumbers(answers[i + k], 3).at(0), densifiedGap * (whole.at(1) + 1));
        }
    }
}

TEST(AreaOracle, ConversionAndBoxesMatchShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(4242);
    std::vector<std::vector<InnerOuterPolygon>> sources;
    for (int i = 0; i < 16; ++i) {
        sources.push_back({randomRegion(random, Point2d(i * 3.0, -i * 1.5), 5 + i)});
    }
    // A plate with a round and a rounded hole next to a separate disc: arcs in outer and inner
    // loops, and two faces in one area.
    sources.push_back({region(roundedRectangle(0, 0, 30, 20, 4), {circle(Point2d(8, 10), 3), roundedRectangle(15, 5, 25, 15, 2)}),
                       region(circle(Point2d(50, 10), 5))});
    std::vector<std::string> requests;
    std::vector<Area> areas;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string name = "region" + std::to_string(i);
        areas.push_back(areaOf(sources[i]));
        defineRegion(requests, name, sources[i]);
        // Defined from the built area and not from its source, so the xor with the source measures
        // the whole round trip.
        defineRegion(requests, name + ".back", areas.back());
        requests.push_back("xor " + name + " " + name + ".back");
        requests.push_back("bounds " + name);
        requests.push_back("area " + name);
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 3 * sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE("region" + std::to_string(i));
        const double boundary = oracleNumbers(answers[3 * i + 2], 2).at(1);
        EXPECT_LE(oracleNumbers(answers[3 * i], 3).at(0), densifiedGap * boundary);
        const auto bounds = oracleNumbers(answers[3 * i + 1], 2);
        const Box<double, 2> tight = areas[i].tightBoundingBox();
        const Box<double, 2> quick = areas[i].boundingBox();
        // The bounds arrive as lower x, lower y, upper x, upper y.
        EXPECT_NEAR(tight.lower.x(), bounds.at(0), densifiedGap);
        EXPECT_NEAR(tight.lower.y(), bounds.at(1), densifiedGap);
        EXPECT_NEAR(tight.upper.x(), bounds.at(2), densifiedGap);
        EXPECT_NEAR(tight.upper.y(), bounds.at(3), densifiedGap);
        // The quick box may be larger than the tight one but must contain it, with no tolerance
        // granted.
        EXPECT_LE(quick.lower.x(), tight.lower.x());
        EXPECT_LE(quick.lower.y(), tight.lower.y());
        EXPECT_GE(quick.upper.x(), tight.upper.x());
        EXPECT_GE(quick.upper.y(), tight.upper.y());
    }
}

// Booleans of regions bounded by lines only, which take the exact way of plain regions,
// and the same booleans the way of curves: both give shapely's result, whatever the
// number of crossings.
TEST(AreaOracle, PlainPolygonBooleansMatchShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<Pair> plain;
    // The seeds are the same for each n, and the centres are about 762 apart for stars of size
    // 1000, so the stars overlap heavily and the crossings grow with n.
    for (const int n : {60, 600, 3000}) {
        std::mt19937 first(1), second(2);
        plain.push_back({"stars" + std::to_string(n),
                         {region(equiangularStar(first, Point2d(0, 0), 1000, n))},
                         {region(equiangularStar(second, Point2d(700, 300), 1000, n))}});
    }
    std::mt19937 random(914);
    std::uniform_real_distribution<double> offset(-6, 6);
    for (int i = 0; i < 6; ++i) {
        // For size 10 the outer star is asked for between 7 and 10 and the hole between 2 and 4;
        // the ranges do not meet, which keeps the hole inside.
        const auto holed = [&](Point2d c, double size) {
            return region(simpleRandomStar(random, c, 0.7 * size, size, 80, false),
                          {simpleRandomStar(random, c, 0.2 * size, 0.4 * size, 40, false)});
        };
        std::vector<InnerOuterPolygon> a{holed(Point2d(0, 0), 12)};
        if (i % 2 == 1) {
            a.push_back(holed(Point2d(30, 0), 8)); // a second face
        }
        plain.push_back({"holed" + std::to_string(i), a, {holed(Point2d(offset(random) + 10, offset(random)), 10)}});
    }
    // The same operation in the terms of both interfaces; the words below are read with the same
    // index, so the two lists must keep one order.
    const std::vector<std::pair<BooleanOperationType, brepkit::BooleanOperation>> operations = {
        {BooleanOperationType::unite, brepkit::BooleanOperation::unite},
        {BooleanOperationType::intersect, brepkit::BooleanOperation::intersect},
        {BooleanOperationType::subtract, brepkit::BooleanOperation::subtract},
        {BooleanOperationType::symmetricDifference, brepkit::BooleanOperation::symmetricDifference},
    };
    const std::vector<std::string> words = {"union", "intersection", "difference", "symdiff"};
    struct Check
    {
        std::string label;
        double area;
        double scale; // of the operands together
    };
    std::vector<Check> checks;
    std::vector<std::string> requests;
    for (const Pair &p : plain) {
        const Area a = areaOf(p.a);
        const Area b = areaOf(p.b);
        defineRegion(requests, p.name + ".a", p.a);
        defineRegion(requests, p.name + ".b", p.b);
        const double scale = a.area() + b.area();
        for (std::size_t k = 0; k < operations.size(); ++k) {
            const auto &[operation, kitOperation] = operations[k];
            const std::string label = p.name + "." + words[k];
            requests.push_back("op " + label + " " + p.name + ".a " + p.name + ".b " + words[k]);
            requests.push_back("area " + label);
            Area exact(a);
            booleanOperation(exact, Area(b), operation);
            // Calls the way of curves directly, as booleanOperation would take the exact way for
            // these operands.
            auto ofCurves = brepkit::Internal::booleanOfCurves(*a.kitBrep(), *b.kitBrep(), kitOperation);
            ASSERT_TRUE(ofCurves) << label << ": " << ofCurves.error().message;
            const Area curves(std::move(ofCurves).value());
            for (const auto &[way, result] : {std::pair<std::string, const Area *>{"exact", &exact}, {"curves", &curves}}) {
                defineRegion(requests, label + "." + way, *result);
                // Exact comes before curves, and both are compared with the one shapely result,
                // whose area was asked for once before this loop.
                requests.push_back("xor " + label + " " + label + "." + way);
                checks.push_back({label + " " + way, result->area(), scale});
            }
        }
    }
    const auto answers = askOracle(requests);
    // Two checks share three answers: the 9 pairs with 4 operations make 72 checks and 108
    // answers.
    ASSERT_EQ(answers.size(), 3 * checks.size() / 2);
    for (std::size_t i = 0; i < checks.size(); i += 2) {
        // Checks 4 and 5 belong to the third label, whose answers start at 6: its area, then the
        // xor of each way.
        const std::size_t k = i / 2 * 3;
        const double area = oracleNumbers(answers[k], 2).at(0);
        for (std::size_t w = 0; w < 2; ++w) {
            const Check &c = checks[i + w];
            SCOPED_TRACE(c.label);
            // Lines need no densifying, so only rounding remains. Scaling by the operands and not
            // by the result keeps the tolerance above zero where the result is small or empty.
            EXPECT_NEAR(c.area, area, 1e-9 * c.scale);
            EXPECT_LE(oracleNumbers(answers[k + 1 + w], 3).at(0), 1e-9 * c.scale);
        }
    }
}

} // namespace

// Whole ways through Areas of polygons bounded by lines: the regions made from their
// rings, a boolean, the result's area and polygons read back, checked against shapely
// (GEOS) on the same rings, for families that cross at many points (wavy discs, radial
// walks, holed sheets) and for operands that meet (a copy shifted by 1e-9, an identical
// copy, a shared stretch of edge with T-junctions, a single common corner, a corner on the
// inside of the other's edge or just off it, edges overlapping the same way round, a hole
// that comes to touch its outline, a hole sharing an edge with the other operand).

#include "areatestshapes.hpp"

#include "brepkit/brepkit.hpp"
#include "d2/areakit.hpp"
#include "plainregion.hpp"
#include "vngeo/d2/path.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace areatest;
using vngeo::d2::BooleanOperationType;
using vngeotest::edgeSharingPair;
using vngeotest::holedSheet;
using vngeotest::polyline;
using vngeotest::radialWalk;
using vngeotest::shiftedRegion;
using vngeotest::vertexTouchingPair;
using vngeotest::wavyDisc;

struct Pair
{
    std::string name;
    InnerOuterPolygon a;
    InnerOuterPolygon b;
    bool meets = false; // the boundaries touch or overlap
};

// The same segments in the same order.
void expectSamePolygon(const Polygon &p, const Polygon &q)
{
    ASSERT_EQ(p.path.size(), q.path.size());
    for (std::size_t k = 0; k < p.path.size(); ++k) {
        const Segment &s = p.path[k];
        const Segment &t = q.path[k];
        EXPECT_EQ(s.type, t.type) << k;
        EXPECT_TRUE(s.from == t.from && s.to == t.to) << k;
    }
}

// The same regions in the same order, each with the same outline and holes.
void expectSameRegions(const std::vector<InnerOuterPolygon> &a, const std::vector<InnerOuterPolygon> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t f = 0; f < a.size(); ++f) {
        expectSamePolygon(a[f].outerPolygon, b[f].outerPolygon);
        ASSERT_EQ(a[f].innerPolygons.size(), b[f].innerPolygons.size());
        for (std::size_t h = 0; h < a[f].innerPolygons.size(); ++h) {
            expectSamePolygon(a[f].innerPolygons[h], b[f].innerPolygons[h]);
        }
    }
}

// A staircase on the integer grid: columns 1 wide from x = 0 with random heights 1 to 5
// standing on y = base (or hanging from it where `hanging`). Two of them share stretches
// of edge either way round, corners and T-junctions.
InnerOuterPolygon skyline(std::mt19937 &random, int columns, double base, bool hanging)
{
    std::uniform_int_distribution<int> height(1, 5);
    const double sense = hanging ? -1 : 1;
    std::vector<Point2d> corners{Point2d(0, base), Point2d(columns, base)};
    for (int c = columns; c-- > 0;) {
        const double top = base + sense * height(random);
        corners.emplace_back(c + 1, top);
        corners.emplace_back(c, top);
    }
    if (hanging) {
        std::reverse(corners.begin(), corners.end());
    }
    return region(polyline(corners));
}

// A simple polygon of 8 corners at the eighths of a turn about the centre, at radii 3 to
// 8, rounded to the integer grid: two of them meet at corners, at corners on each other's
// edges and along overlapping edges of all slopes.
InnerOuterPolygon gridStar(std::mt19937 &random, Point2d center)
{
    std::uniform_int_distribution<int> radius(3, 8);
    for (;;) {
        std::vector<Point2d> corners;
        for (int k = 0; k < 8; ++k) {
            const double a = std::numbers::pi * k / 4;
            const int r = radius(random);
            const Point2d p(std::round(center.x() + r * std::cos(a)), std::round(center.y() + r * std::sin(a)));
            if (corners.empty() || !(corners.back() == p)) {
                corners.push_back(p);
            }
        }
        if (corners.size() >= 3 && !(corners.front() == corners.back()) && vngeo::d2::isSimple(polyline(corners))) {
            return region(polyline(corners));
        }
    }
}

std::vector<Pair> families()
{
    std::vector<Pair> all;
    all.push_back({"wavy", region(wavyDisc(Point2d(0, 0), 2000, 0.1)), region(wavyDisc(Point2d(700, 300), 2000, 0.7))});
    std::mt19937 walks(31);
    const InnerOuterPolygon walk = region(radialWalk(walks, Point2d(0, 0), 2000));
    all.push_back({"walks", walk, region(radialWalk(walks, Point2d(700, 300), 2000))});
    all.push_back({"sheets", holedSheet(60, Point2d(0, 0)), holedSheet(60, Point2d(30, 20))});
    std::mt19937 stars(7);
    const InnerOuterPolygon star = region(equiangularStar(stars, Point2d(0, 0), 1000, 500));
    all.push_back({"shiftedCopy", star, shiftedRegion(star, 1e-9, 1e-9), true});
    all.push_back({"identicalCopy", walk, walk, true});
    const auto [below, above] = edgeSharingPair(40);
    all.push_back({"sharedEdge", below, above, true});
    const auto [left, right] = vertexTouchingPair(300);
    all.push_back({"touchingCorner", left, right, true});
    const InnerOuterPolygon square = region(rectangle(0, 0, 10, 10));
    all.push_back({"cornerOnEdge", square, region(polyline({Point2d(5, 10), Point2d(14, 6), Point2d(14, 14)})), true});
    all.push_back({"cornerJustInside", square,
                   region(polyline({Point2d(5, 10 - 1e-9), Point2d(8, 14), Point2d(2, 14)})), true});
    all.push_back({"sameWayOverlap", region(rectangle(0, 0, 10, 5)), region(rectangle(3, 0, 13, 8)), true});
    all.push_back({"holeTouchesOutline", square, region(polyline({Point2d(5, 0), Point2d(7, 4), Point2d(3, 4)})), true});
    all.push_back({"holeSharesEdge", region(rectangle(0, 0, 10, 10), {rectangle(3, 3, 6, 6)}),
                   region(rectangle(6, 2, 9, 6)), true});
    std::mt19937 steps(5);
    const InnerOuterPolygon standing = skyline(steps, 60, 0, false);
    all.push_back({"skylines", standing, skyline(steps, 60, 0, false), true});
    all.push_back({"hangingSkyline", standing, skyline(steps, 60, 6, true), true});
    // Grid polygons, every other pair with the second moved by about 1e-9.
    std::mt19937 grid(500);
    std::uniform_int_distribution<int> offset(-4, 4);
    for (int k = 0; k < 24; ++k) {
        const InnerOuterPolygon first = gridStar(grid, Point2d(0, 0));
        const Point2d centre(offset(grid), offset(grid));
        const InnerOuterPolygon second = gridStar(grid, centre);
        all.push_back({"grid" + std::to_string(k), first, k % 2 == 0 ? second : shiftedRegion(second, 1e-9, -7e-10), true});
    }
    return all;
}

brepkit::BooleanOperation kitOperation(BooleanOperationType operation)
{
    switch (operation) {
    case BooleanOperationType::unite:
        return brepkit::BooleanOperation::unite;
    case BooleanOperationType::intersect:
        return brepkit::BooleanOperation::intersect;
    case BooleanOperationType::subtract:
        return brepkit::BooleanOperation::subtract;
    default:
        return brepkit::BooleanOperation::symmetricDifference;
    }
}

// The result's own area and the area of its polygons are shapely's, and the polygons
// cover shapely's result: within 1e-9 of the operands' area (slivers thinner than the
// tolerance, as those of the shifted copies, may vanish).
TEST(AreaFamilies, WholeWayMatchesShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto &operations = oracleOperations();
    struct Check
    {
        std::string label;
        double area;        // Area::area()
        double polygonArea; // of innerOuterPolygons
        double scale;
    };
    std::vector<Check> checks;
    std::vector<std::string> requests;
    for (const Pair &p : families()) {
        const Area a = areaOf(p.a);
        const Area b = areaOf(p.b);
        defineRegion(requests, p.name + ".a", {p.a});
        defineRegion(requests, p.name + ".b", {p.b});
        const double scale = a.area() + b.area();
        for (const auto &[operation, word] : operations) {
            const std::string label = p.name + "." + word;
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << label;
            const auto polygons = vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4);
            double polygonArea = 0;
            for (const InnerOuterPolygon &r : polygons) {
                polygonArea += r.area();
            }
            if (p.meets) {
                // Touching and overlapping operands are decided by the exact way of
                // point rings, not left to the tolerant boolean.
                const auto *ringsA = a.kitBrep()->plainRegion();
                const auto *ringsB = b.kitBrep()->plainRegion();
                ASSERT_TRUE(ringsA && ringsB) << label;
                EXPECT_TRUE(brepkit::Internal::plainBoolean(*ringsA, *ringsB, kitOperation(operation), 2e-7)) << label;
            }
            requests.push_back("op " + label + " " + p.name + ".a " + p.name + ".b " + word);
            requests.push_back("area " + label);
            defineRegion(requests, label + ".kit", polygons);
            requests.push_back("xor " + label + " " + label + ".kit");
            checks.push_back({label, result.area(), polygonArea, scale});
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2 * checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const Check &c = checks[i];
        SCOPED_TRACE(c.label);
        const double area = oracleNumbers(answers[2 * i], 2).at(0);
        EXPECT_NEAR(c.area, area, 1e-9 * c.scale);
        EXPECT_NEAR(c.polygonArea, area, 1e-9 * c.scale);
        EXPECT_LE(oracleNumbers(answers[2 * i + 1], 3).at(0), 1e-9 * c.scale);
    }
}

// The same ways without an outside reference: the four booleans of every family keep the
// measures that any boolean keeps (|A ∪ B| + |A ∩ B| = |A| + |B|, |A − B| = |A| − |A ∩ B|,
// |A △ B| = |A ∪ B| − |A ∩ B|, the polygons read back measure what the result does), operands
// that meet are decided by the exact way of point rings, and the pairs whose areas follow
// from their corners by hand have them: rectangles overlapping along a shared edge, a
// triangle with a corner on the square's edge (the part inside, 4/9 of 12.5), one inside the
// square touching its edge, a rectangle against a hole's edge, operands meeting along an
// edge or at a corner only, and an identical copy.
TEST(AreaFamilies, BooleansKeepTheirMeasures)
{
    // |A ∩ B| and |A ∪ B| where the corners give them.
    struct Known
    {
        double intersection;
        double sum; // |A| + |B|
    };
    const std::map<std::string, Known> known = {
        {"sameWayOverlap", {35, 50 + 80}},
        {"cornerOnEdge", {50.0 / 9, 100 + 36}},
        {"holeTouchesOutline", {8, 100 + 8}},
        {"holeSharesEdge", {12, 91 + 12}},
        {"sharedEdge", {0, 50 + 40}},
    };
    for (const Pair &p : families()) {
        SCOPED_TRACE(p.name);
        const Area a = areaOf(p.a);
        const Area b = areaOf(p.b);
        const double scale = a.area() + b.area();
        const double near = 1e-9 * scale;
        std::map<BooleanOperationType, double> measure;
        for (const BooleanOperationType operation :
             {BooleanOperationType::unite, BooleanOperationType::intersect, BooleanOperationType::subtract,
              BooleanOperationType::symmetricDifference}) {
            SCOPED_TRACE(static_cast<int>(operation));
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation));
            double polygonArea = 0;
            for (const InnerOuterPolygon &r : vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4)) {
                polygonArea += r.area();
            }
            EXPECT_NEAR(polygonArea, result.area(), near);
            EXPECT_GE(result.area(), -near);
            measure[operation] = result.area();
            if (p.meets) {
                const auto *ringsA = a.kitBrep()->plainRegion();
                const auto *ringsB = b.kitBrep()->plainRegion();
                ASSERT_TRUE(ringsA && ringsB);
                EXPECT_TRUE(brepkit::Internal::plainBoolean(*ringsA, *ringsB, kitOperation(operation), 2e-7));
            }
        }
        const double unite = measure[BooleanOperationType::unite];
        const double intersect = measure[BooleanOperationType::intersect];
        EXPECT_NEAR(unite + intersect, scale, near);
        EXPECT_NEAR(measure[BooleanOperationType::subtract], a.area() - intersect, near);
        EXPECT_NEAR(measure[BooleanOperationType::symmetricDifference], unite - intersect, near);
        EXPECT_LE(intersect, std::min(a.area(), b.area()) + near);
        EXPECT_GE(unite, std::max(a.area(), b.area()) - near);
        if (const auto k = known.find(p.name); k != known.end()) {
            EXPECT_NEAR(scale, k->second.sum, 1e-12 * scale);
            EXPECT_NEAR(intersect, k->second.intersection, 1e-12 * scale);
        }
        if (p.name == "identicalCopy") {
            EXPECT_NEAR(intersect, a.area(), near);
            EXPECT_NEAR(unite, a.area(), near);
        }
        if (p.name == "touchingCorner") {
            EXPECT_NEAR(intersect, 0, near);
        }
    }
}

// A boolean result and the same result read back from its stored text (which holds its
// topology only) give the same measures, boxes and polygons, to the bit: documents that
// are saved and loaded again compute what they computed before.
TEST(AreaFamilies, ResultReadsAsItsStoredTextDoes)
{
    std::mt19937 random(12);
    const Area a = areaOf(holedSheet(12, Point2d(0, 0)));
    Area b = areaOf(region(radialWalk(random, Point2d(1500, 750), 400)));
    booleanOperation(b, areaOf(holedSheet(12, Point2d(30, 20))), BooleanOperationType::symmetricDifference);
    for (const auto operation : {BooleanOperationType::unite, BooleanOperationType::intersect,
                                 BooleanOperationType::subtract, BooleanOperationType::symmetricDifference}) {
        SCOPED_TRACE(static_cast<int>(operation));
        Area result(a);
        booleanOperation(result, Area(b), operation);
        std::stringstream text;
        result.save(text);
        Area stored;
        stored.load(text);

        EXPECT_EQ(result.area(), stored.area());
        const auto tight = result.tightBoundingBox();
        const auto quick = result.boundingBox();
        EXPECT_TRUE(tight.lower == stored.tightBoundingBox().lower && tight.upper == stored.tightBoundingBox().upper);
        EXPECT_TRUE(quick.lower == stored.boundingBox().lower && quick.upper == stored.boundingBox().upper);
        for (int k = 0; k < 2; ++k) {
            EXPECT_LE(quick.lower[k], tight.lower[k]);
            EXPECT_GE(quick.upper[k], tight.upper[k]);
        }
        for (const double minLength : {1e-4, 5.0}) {
            expectSameRegions(vngeo::d2::innerOuterPolygons(result, minLength, 1e-4, 1e-3),
                              vngeo::d2::innerOuterPolygons(stored, minLength, 1e-4, 1e-3));
        }
    }
}

// The polygons read from a region's point rings are the rings' sides as lines, joined
// and merged by the path operations, for every merge tolerance: runs of nearly
// collinear sides, a run over the ring's start, and the tiny sides that crossings leave
// in boolean results.
TEST(AreaFamilies, PolygonsReadAsTheRingsJoinedAndMerged)
{
    const Path square{Segment(50, 1e-5, 100, 0), Segment(100, 0, 100, 100), Segment(100, 100, 0, 100),
                      Segment(0, 100, 0, 0), Segment(0, 0, 1, 0), Segment(1, 0, 50, 1e-5)};
    std::vector<std::pair<std::string, Area>> areas;
    areas.emplace_back("runOverStart", areaOf(region(square)));
    areas.emplace_back("wavy", areaOf(region(wavyDisc(Point2d(0, 0), 20000, 0.1))));
    std::mt19937 stars(7);
    const InnerOuterPolygon star = region(equiangularStar(stars, Point2d(0, 0), 1000, 500));
    Area shifted = areaOf(star);
    booleanOperation(shifted, areaOf(shiftedRegion(star, 1e-9, 1e-9)), BooleanOperationType::symmetricDifference);
    areas.emplace_back("shiftedCopies", std::move(shifted));
    Area sheets = areaOf(holedSheet(12, Point2d(0, 0)));
    booleanOperation(sheets, areaOf(holedSheet(12, Point2d(30, 20))), BooleanOperationType::subtract);
    areas.emplace_back("sheets", std::move(sheets));
    for (const auto &[name, area] : areas) {
        const brepkit::PlainRegion *plain = area.kitBrep()->plainRegion();
        ASSERT_NE(plain, nullptr) << name;
        for (const double merge : {1e-4, 1e-3, 1e-1}) {
            SCOPED_TRACE(name + " " + std::to_string(merge));
            const auto polygons = vngeo::d2::innerOuterPolygons(area, 0, 1e-4, merge);
            std::vector<const Polygon *> read;
            for (const InnerOuterPolygon &r : polygons) {
                read.push_back(&r.outerPolygon);
                for (const Polygon &h : r.innerPolygons) {
                    read.push_back(&h);
                }
            }
            ASSERT_EQ(read.size(), plain->ringCount());
            for (std::uint32_t ring = 0; ring < plain->ringCount(); ++ring) {
                Path sides;
                const std::uint32_t begin = plain->ringBegin(ring);
                const std::uint32_t end = plain->ringEnds[ring];
                for (std::uint32_t k = begin; k < end; ++k) {
                    const brepkit::PlainPoint p = plain->points[k];
                    const brepkit::PlainPoint q = plain->points[k + 1 == end ? begin : k + 1];
                    sides.emplace_back(p.x, p.y, q.x, q.y);
                }
                expectSamePolygon(*read[ring], Polygon(vngeo::d2::mergeSegments(vngeo::d2::joined(sides, true), merge)));
            }
        }
    }
}

// Rings make a region as they stand exactly where shapely finds their sides apart by
// twice the tolerance (neighbours but at their common corner): a circle of 400 corners
// with a zig-zag of steps that leave a fraction or a multiple of that distance, a comb of
// teeth with and without such a zig-zag, a slot narrower or wider than it, sides that
// cross, a ring that goes round twice, a spike whose sides come closest at its foot; each
// alone and with a small hole far from its sides.
TEST(AreaFamilies, RingsMakeARegionWhereTheirSidesKeepApart)
{
    ZORV_REQUIRE_PYTHON("shapely");
    constexpr double tolerance = 1e-4;
    const double pi = std::acos(-1.0);
    const auto onCircle = [](double radius, double angle) {
        return Point2d(radius * std::cos(angle), radius * std::sin(angle));
    };
    // 400 corners on a circle of radius 100, a zig-zag of steps `step` wide along it
    // between two of them.
    const auto zigzag = [&](double step) {
        std::vector<Point2d> corners;
        for (int k = 0; k < 400; ++k) {
            corners.push_back(onCircle(100, 2 * pi * k / 400));
            if (k == 100) {
                for (int m = 1; m <= 6; ++m) {
                    corners.push_back(onCircle(m % 2 == 1 ? 101 : 100, 2 * pi * k / 400 + m * step / 100));
                }
            }
        }
        return corners;
    };
    const auto slot = [](double width) {
        return std::vector<Point2d>{Point2d(0, 0), Point2d(100, 0), Point2d(100, 100), Point2d(50 + width / 2, 100),
                                    Point2d(50 + width / 2, 10), Point2d(50 - width / 2, 10),
                                    Point2d(50 - width / 2, 100), Point2d(0, 100)};
    };
    // Teeth of depth 1 along the upper half of the circle, their sides almost through the
    // centre, and a few corners along the lower half: star-shaped about the centre but not
    // about the corners' mean; with the zig-zag (steps `step` wide) after the middle tooth.
    const auto comb = [&](double step) {
        std::vector<Point2d> corners;
        for (int k = 0; k < 2000; ++k) {
            const double a = pi * k / 2000;
            corners.push_back(onCircle(k % 2 == 0 ? 100 : 101, a));
            for (int m = 1; k == 1000 && step > 0 && m <= 6; ++m) {
                corners.push_back(onCircle(m % 2 == 1 ? 101 : 100, a + m * step / 100));
            }
        }
        for (int k = 0; k < 20; ++k) {
            corners.push_back(onCircle(100, pi + pi * k / 20));
        }
        return corners;
    };
    // The circle with a spike 50 high out of it between two corners; the spike's sides part
    // from each other upwards, from `foot` apart at the circle, and its top is wider than
    // the distance, so that no side comes near the next one: only the sides on either side
    // of the foot, two corners apart, meet there. Seen from the centre, the foot spans an
    // angle below twice the distance over the radius (the reach within which sides must be
    // looked at), but above a quarter of it.
    const auto spike = [&](double foot) {
        std::vector<Point2d> corners;
        const double lean = 1e-8; // how far the sides lean off the radius, in radians
        for (int k = 0; k < 400; ++k) {
            const double a = 2 * pi * k / 400;
            corners.push_back(onCircle(100, a));
            if (k == 100) {
                const double spread = foot / 100 - 2 * lean;
                corners.push_back(onCircle(150, a + lean));
                corners.push_back(onCircle(150, a + lean + spread));
                corners.push_back(onCircle(100, a + 2 * lean + spread));
            }
        }
        return corners;
    };
    std::vector<std::pair<std::string, std::vector<Point2d>>> rings;
    for (const double foot : {1.6e-4, 2.4e-4}) {
        rings.emplace_back("spike" + std::to_string(foot), spike(foot));
    }
    for (const double step : {0.3e-4, 0.6e-4, 2e-4, 4e-4}) {
        rings.emplace_back("zigzag" + std::to_string(step), zigzag(step));
    }
    for (const double step : {0.0, 0.6e-4, 4e-4}) {
        rings.emplace_back("comb" + std::to_string(step), comb(step));
    }
    for (const double width : {1e-4, 1.5e-4, 3e-4, 1e-3}) {
        rings.emplace_back("slot" + std::to_string(width), slot(width));
    }
    std::vector<Point2d> crossed;
    for (int k = 0; k < 400; ++k) {
        crossed.push_back(onCircle(100, 2 * pi * (k == 200 ? 201 : k == 201 ? 200 : k) / 400));
    }
    rings.emplace_back("crossed", crossed);
    std::vector<Point2d> twice;
    for (int k = 0; k < 400; ++k) {
        twice.push_back(onCircle(k < 200 ? 100 : 101, 4 * pi * k / 400));
    }
    rings.emplace_back("twice", twice);
    std::vector<Point2d> wavy;
    for (const Segment &s : wavyDisc(Point2d(0, 0), 2000, 0.1)) {
        wavy.push_back(s.from);
    }
    rings.emplace_back("wavy", wavy);

    std::vector<std::string> requests;
    std::vector<std::pair<std::string, InnerOuterPolygon>> regions;
    for (const auto &[name, corners] : rings) {
        const Point2d centre = name.starts_with("slot") ? Point2d(20, 50) : Point2d(0, 0);
        const Path hole = vngeotest::polyline(
            {centre, Point2d(centre.x(), centre.y() + 1), Point2d(centre.x() + 1, centre.y())});
        regions.emplace_back(name, region(vngeotest::polyline(corners)));
        regions.emplace_back(name + ".holed", region(vngeotest::polyline(corners), {hole}));
    }
    for (const auto &[name, r] : regions) {
        defineRegion(requests, name, {r});
        requests.push_back("apart " + name + " " + std::to_string(2 * tolerance));
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), regions.size());
    std::set<std::string> seen;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        SCOPED_TRACE(regions[i].first);
        const bool apart = oracleNumbers(answers[i], 2).at(0) == 1;
        seen.insert(apart ? "apart" : "near");
        EXPECT_EQ(brepkit::plainFace(plainRings({regions[i].second}), tolerance).has_value(), apart);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// Several regions given together (a sheet's outlines) make the faces that their lines
// make as loose curves, with the same polygons in the same order: regions apart from each
// other, one in another's hole, one overlapping another, two that share a corner; the
// first also against shapely.
TEST(AreaFamilies, SeveralRegionsAreMadeAsFromTheirLines)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937 random(5);
    const std::vector<std::pair<std::string, std::vector<InnerOuterPolygon>>> cases = {
        {"apart",
         {holedSheet(8, Point2d(0, 0)), region(radialWalk(random, Point2d(1500, 3000), 3000)),
          holedSheet(30, Point2d(3100, 0))}},
        {"inHole",
         {region(vngeotest::rectangle(0, 0, 100, 100), {vngeotest::rectangle(10, 10, 90, 90)}),
          region(vngeotest::rectangle(20, 20, 80, 80), {vngeotest::rectangle(30, 30, 70, 70)})}},
        {"overlapping",
         {region(vngeotest::rectangle(0, 0, 100, 100)), region(vngeotest::rectangle(20, 20, 80, 80))}},
        {"sharedCorner",
         {region(vngeotest::rectangle(0, 0, 10, 10)), region(vngeotest::rectangle(10, 10, 20, 20))}},
    };
    // Regions apart from each other, also one in another's hole, are made from their rings
    // as they stand; overlapping ones and ones that touch are left to the loop finder.
    for (const auto &[name, plain] : std::vector<std::pair<std::string, bool>>{
             {"apart", true}, {"inHole", true}, {"overlapping", false}, {"sharedCorner", false}}) {
        const auto found = std::find_if(cases.begin(), cases.end(), [&](const auto &c) { return c.first == name; });
        ASSERT_NE(found, cases.end());
        EXPECT_EQ(brepkit::plainFaces(plainRings(found->second), 1e-4).has_value(), plain) << name;
    }
    std::vector<std::string> requests;
    for (const auto &[name, regions] : cases) {
        SCOPED_TRACE(name);
        std::vector<brepkit::Curve> curves;
        const auto addLines = [&](const Polygon &p) {
            for (const Segment &l : p.path) {
                curves.push_back(vngeo::d2::createKitLine(l.from.x(), l.from.y(), l.to.x(), l.to.y()));
            }
        };
        for (const InnerOuterPolygon &r : regions) {
            addLines(r.outerPolygon);
            std::for_each(r.innerPolygons.begin(), r.innerPolygons.end(), addLines);
        }
        const Area made = areaOf(regions);
        const Area fromLines = vngeo::d2::createAreaFromCurves(std::move(curves), 1e-4);
        EXPECT_EQ(made.area(), fromLines.area());
        // Regions made from their rings read the same when stored and loaded again, holes
        // from the same corner.
        std::stringstream text;
        made.save(text);
        Area stored;
        stored.load(text);
        const auto expected = vngeo::d2::innerOuterPolygons(fromLines, 1e-4, 1e-4, 1e-4);
        const std::vector<const Area *> areas{&made, &stored};
        for (const Area *area : areas) {
            expectSameRegions(vngeo::d2::innerOuterPolygons(*area, 1e-4, 1e-4, 1e-4), expected);
        }
        if (name == "apart") {
            defineRegion(requests, "given", regions);
            defineRegion(requests, "made", made);
            requests.push_back("area given");
            requests.push_back("xor given made");
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2u);
    const double area = oracleNumbers(answers[0], 2).at(0);
    EXPECT_NEAR(areaOf(cases.front().second).area(), area, 1e-9 * area);
    EXPECT_LE(oracleNumbers(answers[1], 3).at(0), 1e-9 * area);
}

} // namespace

namespace {

// What some holes of a sheet do besides coming near: nothing, touch the next hole, or come
// with a corner within half the tolerance of the next hole's corner.
enum class Closer { none, touching, cornerNearCorner };

// A sheet of 10 x 10 cells, each with a hole of five corners whose right corner comes
// within a seeded distance of the next hole's left side (or of the sheet's right side):
// within a fraction of the tolerance, or well clear, and some of them closer.
InnerOuterPolygon sheetOfNearHoles(std::mt19937 &random, int columns, int rows, Closer closer)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Path> holes;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const double x = 10.0 * i, y = 10.0 * j;
            const double kind = unit(random);
            const double gap = kind < 0.1 && closer == Closer::touching ? 0.0
                               : kind < 0.7                              ? std::pow(10.0, -7 + 3.3 * unit(random))
                                                                         : unit(random);
            // Within 5e-5 of the next hole's first corner.
            const Point2d right = kind < 0.1 && closer == Closer::cornerNearCorner ? Point2d(x + 11 - 3e-5, y + 1 + 4e-5)
                                                                                    : Point2d(x + 11 - gap, y + 5);
            holes.push_back(polyline({Point2d(x + 1, y + 1), Point2d(x + 5, y + 1 + unit(random)), right,
                                      Point2d(x + 5, y + 9 - unit(random)), Point2d(x + 1, y + 9)}));
        }
    }
    return region(rectangle(0, 0, 10.0 * columns + 1, 10.0 * rows + 1), holes);
}

InnerOuterPolygon moved(const InnerOuterPolygon &r, double dx, double dy)
{
    const auto move = [&](const Polygon &p) {
        std::vector<Point2d> corners;
        for (const Segment &s : p.path) {
            corners.emplace_back(s.from.x() + dx, s.from.y() + dy);
        }
        return polyline(corners);
    };
    std::vector<Path> holes;
    for (const Polygon &h : r.innerPolygons) {
        holes.push_back(move(h));
    }
    return region(move(r.outerPolygon), holes);
}

} // namespace

// Rings whose sides pass nearer to each other than the tolerance without touching, as
// holes cut close together leave them, make the regions that their lines make as loose
// curves, and their booleans are shapely's: the area within 1e-9, and all that differs
// within twice the tolerance of shapely's boundary (where the operands come that near,
// the boolean takes them onto each other). Seeded sheets of holes whose corners come
// within 1e-7 to 2e-4 of the next hole or well clear, against another such sheet moved by
// a fraction of a cell, some of whose holes touch the next one or come near its corner.
TEST(AreaFamilies, HolesPassingNearEachOtherMatchShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto &operations = oracleOperations();
    std::vector<std::string> requests;
    struct Check
    {
        std::string label;
        double area;      // ours
        double areaBound; // of the difference from shapely's
        double scale;
    };
    std::vector<Check> checks;
    for (const auto &[seed, closer] : {std::pair{3U, Closer::none}, std::pair{17U, Closer::touching},
                                        std::pair{2027U, Closer::cornerNearCorner}}) {
        std::mt19937 random(seed);
        const std::string name = "sheet" + std::to_string(seed);
        const InnerOuterPolygon a = sheetOfNearHoles(random, 12, 10, Closer::none);
        const InnerOuterPolygon b = moved(sheetOfNearHoles(random, 12, 10, closer), 4.5, 2.5);
        for (const auto &[operand, suffix] : {std::pair{&a, ".a"}, std::pair{&b, ".b"}}) {
            std::vector<brepkit::Curve> curves;
            const auto addLines = [&](const Polygon &p) {
                for (const Segment &l : p.path) {
                    curves.push_back(vngeo::d2::createKitLine(l.from.x(), l.from.y(), l.to.x(), l.to.y()));
                }
            };
            addLines(operand->outerPolygon);
            std::for_each(operand->innerPolygons.begin(), operand->innerPolygons.end(), addLines);
            const Area fromLines = vngeo::d2::createAreaFromCurves(std::move(curves), 1e-4);
            expectSameRegions(vngeo::d2::innerOuterPolygons(areaOf(*operand), 1e-4, 1e-4, 1e-4),
                              vngeo::d2::innerOuterPolygons(fromLines, 1e-4, 1e-4, 1e-4));
            defineRegion(requests, name + suffix, {*operand});
            // The fixture holds what it is for: sides nearer than twice the tolerance.
            requests.push_back("apart " + name + suffix + " 2e-4");
        }
        const Area areaA = areaOf(a);
        const Area areaB = areaOf(b);
        for (const auto &[operation, word] : operations) {
            const std::string label = name + "." + word;
            Area result(areaA);
            ASSERT_NO_THROW(booleanOperation(result, Area(areaB), operation)) << label;
            requests.push_back("op " + label + " " + name + ".a " + name + ".b " + word);
            requests.push_back("area " + label);
            defineRegion(requests, label + ".kit", vngeo::d2::innerOuterPolygons(result, 1e-4, 1e-4, 1e-4));
            requests.push_back("beyond " + label + " " + label + ".kit 2e-4");
            // Corners nearer than the tolerance become one, which moves them by up to half
            // of it.
            const double scale = areaA.area() + areaB.area();
            checks.push_back({label, result.area(),
                              closer == Closer::cornerNearCorner ? 1e-4 * boundaryLength({a, b}) : 1e-9 * scale, scale});
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 2 * (checks.size() / 4) + 2 * checks.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (i % 4 == 0) {
            for (int operand = 0; operand < 2; ++operand) {
                EXPECT_EQ(oracleNumbers(answers[at++], 2).at(0), 0) << checks[i].label;
            }
        }
        SCOPED_TRACE(checks[i].label);
        EXPECT_NEAR(checks[i].area, oracleNumbers(answers[at++], 2).at(0), checks[i].areaBound);
        EXPECT_LE(oracleNumbers(answers[at++], 3).at(0), 1e-9 * checks[i].scale);
    }
}

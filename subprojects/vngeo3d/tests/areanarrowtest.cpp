// Regions whose narrowest features lie below the kit's tolerance, all of them valid
// polygons for GEOS: a hole with a wedge whose sides meet through an edge shorter than the
// tolerance, discs (of lines and of an arc) with needles of bases from far below the
// tolerance to above it, rings that come nearer to each other than it. They are
// taken, and they and their booleans with an operand that cuts through the narrow
// feature stay within the tolerance of shapely's (GEOS) exact results: the symmetric
// difference is small and lies wholly within a band about the exact boundary.

#include "areatestshapes.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace areatest;
using vngeo::d2::BooleanOperationType;

constexpr double pi = std::numbers::pi;
// The distance within which createArea may merge features, and the band about the
// exact boundary that holds every difference such a merge makes.
constexpr double tolerance = 1e-4;
constexpr double band = 3 * tolerance;

Point2d at(Point2d c, double r, double a)
{
    return Point2d(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
}

// A 22-gon of radius 3 about the centre with a wedge between its first two corners: two
// sides 1 long that meet through an edge `tip` long, the ring's first side.
std::vector<Point2d> wedgeRing(Point2d c, double tip)
{
    const int n = 22;
    const Point2d a = at(c, 3, 0), b = at(c, 3, 2 * pi / n);
    const double m = pi / n;
    const Point2d u(std::cos(m), std::sin(m)), v(-std::sin(m), std::cos(m));
    const Point2d base((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    const double halfBase = 3 * std::sin(m);
    const double height = std::sqrt(1 - halfBase * halfBase);
    const Point2d t(base.x() + height * u.x(), base.y() + height * u.y());
    std::vector<Point2d> corners{Point2d(t.x() - tip / 2 * v.x(), t.y() - tip / 2 * v.y()),
                                 Point2d(t.x() + tip / 2 * v.x(), t.y() + tip / 2 * v.y())};
    for (int k = 1; k < n; ++k) {
        corners.push_back(at(c, 3, 2 * pi * k / n));
    }
    corners.push_back(a);
    return corners;
}

// A 200-gon of radius 50 about the origin with a needle 100 long at angle 0 whose base on
// the circle is `base` wide.
std::vector<Point2d> needleRing(double base)
{
    const int n = 200;
    const double half = base / 2 / 50;
    std::vector<Point2d> corners{at(Point2d(0, 0), 50, -half), Point2d(150, 0), at(Point2d(0, 0), 50, half)};
    for (int k = 1; k < n; ++k) {
        corners.push_back(at(Point2d(0, 0), 50, 2 * pi * k / n));
    }
    return corners;
}

// The polygon of the corners as they stand (the constructor from a path would merge
// short sides).
Polygon asGiven(const std::vector<Point2d> &corners)
{
    return Polygon(vngeotest::polyline(corners));
}

InnerOuterPolygon regionAsGiven(const std::vector<Point2d> &outer, const std::vector<std::vector<Point2d>> &holes = {})
{
    InnerOuterPolygon r;
    r.outerPolygon = asGiven(outer);
    for (const auto &h : holes) {
        r.innerPolygons.push_back(asGiven(h));
    }
    return r;
}

struct Case
{
    std::string name;
    std::vector<InnerOuterPolygon> a;
    std::vector<InnerOuterPolygon> b;
    // Whether every feature is kept where it lies (the boundaries within the band of each
    // other): false where the 2-D convention makes the shape another one (an arc
    // whose ends lie within 1e-4 is a full circle, and a needle on it meets it only
    // through gaps that close into one vertex).
    bool keepsFeatures = true;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    const std::vector<Point2d> square{Point2d(-10, -10), Point2d(10, -10), Point2d(10, 10), Point2d(-10, 10)};
    // The cut runs across the wedge's sides and out through the square's side.
    const std::vector<InnerOuterPolygon> wedgeCut{region(rectangle(3.5, -2, 14, 3))};
    all.push_back({"wedgeHole", {regionAsGiven(square, {wedgeRing(Point2d(0, 0), 9.9e-5)})}, wedgeCut});
    all.push_back({"wedgeOuter", {regionAsGiven(wedgeRing(Point2d(0, 0), 9.9e-5))}, wedgeCut});
    std::vector<Point2d> wavy;
    for (const Segment &s : vngeotest::wavyDisc(Point2d(0, 0), 2000, 0.1)) {
        wavy.push_back(s.from);
    }
    all.push_back({"wedgeHolesInWavyDisc",
                   {regionAsGiven(wavy, {wedgeRing(Point2d(0, 0), 9.9e-5), wedgeRing(Point2d(200, 0), 1.5e-4)})},
                   {region(rectangle(3.5, -2, 1000, 3))}});
    // The cut crosses the needle halfway and the disc's rim.
    for (const double base : {1e-6, 1e-5, 1e-4, 1.5e-4, 1e-3}) {
        all.push_back({"needle" + std::to_string(base), {regionAsGiven(needleRing(base))},
                       {region(rectangle(30, -3, 100, 3))}});
    }
    // Rings of one region nearer to each other than the tolerance: a hole touching the
    // outer ring at a corner, a hole 5e-5 inside it, two holes 5e-5 apart.
    const auto square4 = [](double x0, double y0, double x1, double y1) {
        return std::vector<Point2d>{Point2d(x0, y0), Point2d(x1, y0), Point2d(x1, y1), Point2d(x0, y1)};
    };
    const std::vector<Point2d> touching{Point2d(10, 0), Point2d(5, -3), Point2d(5, 3)};
    all.push_back({"holeTouchingOuter", {regionAsGiven(square, {touching})}, wedgeCut});
    all.push_back({"holeNearOuter", {regionAsGiven(square, {square4(2, -2, 10 - 5e-5, 2)})}, wedgeCut});
    all.push_back({"holesNearEachOther",
                   {regionAsGiven(square, {square4(-5, -2, 3, 2), square4(3 + 5e-5, -2, 8, 2)})}, wedgeCut});
    // The disc bounded by an arc, with the needle: its base's ends fall into one vertex
    // below the tolerance, and the needle's two lines make a loop of their own.
    for (const double base : {1e-6, 1e-4, 1.5e-4}) {
        const double half = base / 2 / 50;
        const Point2d b1 = at(Point2d(0, 0), 50, -half), b2 = at(Point2d(0, 0), 50, half);
        InnerOuterPolygon disc;
        disc.outerPolygon = Polygon(Path{Segment(b1, Point2d(150, 0)), Segment(Point2d(150, 0), b2),
                                         Segment(b2, b1, Point2d(0, 0), Segment::Type::arcCcw)});
        all.push_back({"arcNeedle" + std::to_string(base), {disc}, {region(rectangle(30, -3, 100, 3))},
                       vngeo::squaredNorm(b2 - b1) >= vngeo::d2::coincidentSquared});
        // The same with the needle amid the ring's curves.
        const Point2d w = at(Point2d(0, 0), 50, 3);
        InnerOuterPolygon amid;
        amid.outerPolygon = Polygon(Path{Segment(b2, w, Point2d(0, 0), Segment::Type::arcCcw),
                                         Segment(w, b1, Point2d(0, 0), Segment::Type::arcCcw),
                                         Segment(b1, Point2d(150, 0)), Segment(Point2d(150, 0), b2)});
        all.push_back({"arcNeedleAmid" + std::to_string(base), {amid}, {region(rectangle(30, -3, 100, 3))}});
    }
    // The sliver triangle 1e-7 high, cut across.
    all.push_back({"sliverTriangle", {regionAsGiven({Point2d(0, 0), Point2d(10, 0), Point2d(5, 1e-7)})},
                   {region(rectangle(3, -2, 14, 3))}});
    // Several regions given together, one of them with a needle, one with a wedge hole.
    all.push_back({"severalRegions",
                   {regionAsGiven(needleRing(1e-5)),
                    regionAsGiven({Point2d(200, -10), Point2d(220, -10), Point2d(220, 10), Point2d(200, 10)},
                                  {wedgeRing(Point2d(210, 0), 9.9e-5)})},
                   {region(rectangle(30, -3, 213.5, 3))}});
    return all;
}

// A ring star-shaped about the centre, n corners at radii in [r0, r1], with needles (and
// wedges, their tips an edge below twice the tolerance) pointing away from the centre at
// some corners: bases and tips log-uniform from 1e-6 to 1e-3 and to 2e-4, lengths up to
// `reach`. The corners keep their order in angle, so the ring stays simple.
std::vector<Point2d> needledStar(std::mt19937 &random, Point2d c, double r0, double r1, int n, double reach)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(random)); };
    std::vector<Point2d> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * (i + 0.3 * unit(random)) / n;
        const double r = r0 + (r1 - r0) * unit(random);
        if (unit(random) > 0.2) {
            corners.push_back(at(c, r, a));
            continue;
        }
        const double half = logUniform(1e-6, 1e-3) / 2 / r;
        const double tip = r + reach * (0.2 + 0.8 * unit(random));
        corners.push_back(at(c, r, a - half));
        if (unit(random) < 0.5) {
            corners.push_back(at(c, tip, a));
        } else {
            const double gap = std::min(logUniform(1e-6, 2e-4) / 2 / tip, half / 2);
            corners.push_back(at(c, tip, a - gap));
            corners.push_back(at(c, tip, a + gap));
        }
        corners.push_back(at(c, r, a + half));
    }
    return corners;
}

// Checks each case's operands and booleans against shapely (see the head of the file).
void expectWithinToleranceOfShapely(const std::vector<Case> &cases)
{
    const auto &operations = oracleOperations();
    struct Check
    {
        std::string label;
        double kitArea = 0;
        double boundary = 0; // of the operands together
        double chord = 0;    // how far the chords that the kit's area comes from lie off arcs
        bool keepsFeatures = true;
    };
    std::vector<Check> checks;
    std::vector<std::string> requests;
    const auto compare = [&](const std::string &label, const Area &made, double boundary, bool keepsFeatures) {
        defineRegion(requests, label + ".kit", made);
        // Read back without merging short sides or nearly straight corners, so that thin
        // rings stay what the kit holds.
        defineRegion(requests, label + ".fine", vngeo::d2::innerOuterPolygons(made, 1e-9, 1e-5, 1e-9));
        requests.push_back("area " + label);
        requests.push_back("xor " + label + " " + label + ".kit");
        requests.push_back("beyond " + label + " " + label + ".kit " + std::to_string(band));
        requests.push_back("stray " + label + " " + label + ".fine " + std::to_string(band));
        const Box<double, 2> box = made.boundingBox();
        const double chord = box.isEmpty() ? 0 : 1e-4 * std::max(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
        checks.push_back({label, made.area(), boundary, chord, keepsFeatures});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Area a, b;
        ASSERT_NO_THROW(a = areaOf(c.a));
        ASSERT_NO_THROW(b = areaOf(c.b));
        defineRegion(requests, c.name + ".a", c.a);
        defineRegion(requests, c.name + ".b", c.b);
        const double boundary = boundaryLength(c.a) + boundaryLength(c.b);
        compare(c.name + ".a", a, boundaryLength(c.a), c.keepsFeatures);
        for (const auto &[operation, word] : operations) {
            Area result(a);
            ASSERT_NO_THROW(booleanOperation(result, Area(b), operation)) << word;
            const std::string label = c.name + "." + word;
            requests.push_back("op " + label + " " + c.name + ".a " + c.name + ".b " + word);
            compare(label, result, boundary, c.keepsFeatures);
        }
    }
    const auto answers = askOracle(requests);
    ASSERT_EQ(answers.size(), 4 * checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const Check &c = checks[i];
        SCOPED_TRACE(c.label);
        const double area = oracleNumbers(answers[4 * i], 2).at(0);
        const double xorArea = oracleNumbers(answers[4 * i + 1], 3).at(0);
        const double beyond = oracleNumbers(answers[4 * i + 2], 3).at(0);
        const double stray = oracleNumbers(answers[4 * i + 3], 3).at(0);
        // A merge moves the boundary by less than the tolerance along some of its length.
        EXPECT_NEAR(c.kitArea, area, (tolerance + c.chord) * c.boundary);
        EXPECT_LE(xorArea, tolerance * c.boundary);
        EXPECT_LE(beyond, 1e-9 * (area + 1)) << "xor " << xorArea;
        // No feature goes: the boundaries lie within the band of each other all along (a
        // needle 100 long that went would leave 200 of shapely's boundary out of it).
        if (c.keepsFeatures) {
            EXPECT_LE(stray, 1e-9);
        }
    }
}

TEST(AreaNarrowFeatures, TakenAndTheirBooleansWithinTheToleranceOfShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    expectWithinToleranceOfShapely(cases());
}

// Seeded regions with needles and wedges on their outlines and holes, against another such.
TEST(AreaNarrowFeatures, SeededNeedlesAndWedgesWithinTheToleranceOfShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<Case> seeded;
    for (const unsigned seed : {1U, 2U, 3U}) {
        std::mt19937 random(seed);
        const auto needled = [&](Point2d c) {
            return regionAsGiven(needledStar(random, c, 7, 10, 60, 2.5), {needledStar(random, c, 2, 4, 30, 2.5)});
        };
        const auto a = needled(Point2d(0, 0));
        seeded.push_back({"seed" + std::to_string(seed), {a}, {needled(Point2d(6, 2))}});
    }
    expectWithinToleranceOfShapely(seeded);
}

} // namespace

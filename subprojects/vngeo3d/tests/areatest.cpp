// Areas: construction, measures, boxes, transforms, comparison, the stored text and the
// conversion to polygons.

#include "areatestshapes.hpp"

#include "d2/areakit.hpp"

#include "vnstd/vnexception.hpp"
#include "vnstd/vnlog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>

namespace {

using namespace areatest;
using vngeo::CoordinateSystem;
using vngeo::d2::createAreaFromBox;
using vngeo::d2::createAreaFromCircle;
using vngeo::d2::createAreaFromCurves;
using vngeo::d2::createAreaFromTriangle;
using vngeo::d2::createKitLine;

// Builds areas from curves, boxes, circles, triangles and polygons and compares their measures,
// boxes, loops, saved text and polygons with values worked out by hand or with the same area taken
// another way. Many tests are tables of named cases run in one loop, with small helpers turning an
// area or an exception into something that can be compared. Two kinds of area without content
// recur: one that is empty, and one with a B-rep but no faces; they compare equal, yet isEmpty()
// tells them apart. Tests share no areas; the log sinks one of them adds are global and are
// cleared again there.
constexpr double pi = std::numbers::pi;

// Takes the corners as given without sorting them, which the tests of upside-down and flat boxes
// rely on.
Box<double, 2> boxOf(double x0, double y0, double x1, double y1)
{
    Box<double, 2> b;
    b.lower = Point2d(x0, y0);
    b.upper = Point2d(x1, y1);
    return b;
}

// Compares by the largest deviation of the four sides, so one side off is enough to fail: an upper
// x of 1.002 against 1 fails at a tolerance of 1e-3. Returning an AssertionResult lets EXPECT_TRUE
// print both boxes.
testing::AssertionResult sameBox(const Box<double, 2> &actual, const Box<double, 2> &expected, double tolerance)
{
    const double d = std::max({std::abs(actual.lower.x() - expected.lower.x()), std::abs(actual.lower.y() - expected.lower.y()),
                               std::abs(actual.upper.x() - expected.upper.x()), std::abs(actual.upper.y() - expected.upper.y())});
    if (d <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "box [" << actual.lower.x() << ", " << actual.upper.x() << "] x [" << actual.lower.y()
                                       << ", " << actual.upper.y() << "], expected [" << expected.lower.x() << ", "
                                       << expected.upper.x() << "] x [" << expected.lower.y() << ", " << expected.upper.y()
                                       << "]";
}

// Sides that coincide count as held, so a box holds itself.
bool holds(const Box<double, 2> &outer, const Box<double, 2> &inner)
{
    return outer.lower.x() <= inner.lower.x() && outer.lower.y() <= inner.lower.y() && outer.upper.x() >= inner.upper.x() &&
           outer.upper.y() >= inner.upper.y();
}

// Gives one number per face in the order of the B-rep's faces: 1 for a face without holes, 2 for a
// face with one. The area must have a B-rep, as the pointer is followed unchecked.
std::vector<std::size_t> loopCounts(const Area &area)
{
    std::vector<std::size_t> counts;
    for (const auto &face : area.kitBrep()->faces()) {
        counts.push_back(face.loops().value().size());
    }
    return counts;
}

std::string textOf(const Area &area)
{
    std::ostringstream out;
    area.save(out);
    return out.str();
}

// Reads into a fresh area; what load throws passes through to the caller.
Area loaded(const std::string &text)
{
    std::istringstream in(text);
    Area area;
    area.load(in);
    return area;
}

// The text for a call that did not throw matches none of the expected messages, so a missing
// exception shows up as a failed comparison. Exceptions other than VNexception are not caught
// here.
std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VNexception &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// The unit square as four lines, shuffled and partly reversed.
std::vector<brepkit::Curve> shuffledUnitSquare()
{
    // Walked from (0, 0) the loop takes the second line, the fourth backwards, the first and the
    // third, so building it needs both reordering and turning.
    return {createKitLine(1, 1, 0, 1), createKitLine(0, 0, 1, 0), createKitLine(0, 1, 0, 0), createKitLine(1, 1, 1, 0)};
}

TEST(Area, EmptyAndFacelessAreasAreTheEmptyRegion)
{
    const Area empty;
    // The tolerance is given as a negative number and read back as 2e-4 below: its sign is
    // dropped.
    const Area faceless(-2e-4);
    for (const Area *a : {&empty, &faceless}) {
        EXPECT_EQ(a->area(), 0);
        EXPECT_TRUE(a->boundingBox().isEmpty());
        EXPECT_TRUE(a->tightBoundingBox().isEmpty());
        EXPECT_TRUE(*a == empty);
        EXPECT_TRUE(isEqual(*a, faceless, 1e-4));
    }
    EXPECT_EQ(empty.tolerance(), 0);
    EXPECT_EQ(faceless.tolerance(), 2e-4);
    // The empty area is written as no text at all, and reading no text gives it back, without an
    // error.
    EXPECT_EQ(textOf(empty), "");
    EXPECT_TRUE(loaded("").isEmpty());
    EXPECT_FALSE(empty == createAreaFromBox(boxOf(0, 0, 1, 1)));
}

// One shape with its expected measures. The shape is made by a function so that it is built inside
// the loop, under the trace that names the case.
struct ConstructionCase
{
    std::string name;
    std::function<Area()> make;
    double area;
    Box<double, 2> tightBox;
    // In face order, so the island case also fixes that the face with the hole comes before the
    // island.
    std::vector<std::size_t> loopsPerFace;
};

TEST(Area, ConstructionGivesFacesWithOuterLoopFirst)
{
    const Path hole = rectangle(0.25, 0.25, 0.75, 0.75);
    // The expected areas are worked by hand. The island case is 100 - 36 + 4 = 68. Rounding the
    // four corners by 0.5 takes (4 - pi) * 0.25 off the 8 of the full rectangle, leaving about
    // 7.785. Reversed loops and the clockwise triangle expect the same positive areas as their
    // counterparts.
    const std::vector<ConstructionCase> cases = {
        {"fourLinesInAnyOrder", [] { return createAreaFromCurves(shuffledUnitSquare(), 1e-4); }, 1, boxOf(0, 0, 1, 1), {1}},
        {"squareWithHole", [&] { return areaOf(region(rectangle(0, 0, 1, 1), {hole})); }, 0.75, boxOf(0, 0, 1, 1), {2}},
        {"squareWithReversedHole",
         [&] { return areaOf(region(vngeo::d2::reversed(rectangle(0, 0, 1, 1)), {vngeo::d2::reversed(Path(hole))})); },
         0.75, boxOf(0, 0, 1, 1), {2}},
        {"islandInHole",
         [] { return areaOf(std::vector{region(rectangle(0, 0, 10, 10), {rectangle(2, 2, 8, 8)}), region(rectangle(4, 4, 6, 6))}); },
         68, boxOf(0, 0, 10, 10), {2, 1}},
        {"twoDisjointSquares",
         [] { return areaOf(std::vector{region(rectangle(0, 0, 1, 1)), region(rectangle(3, 0, 5, 2))}); }, 5,
         boxOf(0, 0, 5, 2), {1, 1}},
        {"roundedRectangle", [] { return areaOf(region(roundedRectangle(0, 0, 4, 2, 0.5))); }, 8 - (4 - pi) * 0.25,
         boxOf(0, 0, 4, 2), {1}},
        {"box", [] { return createAreaFromBox(boxOf(0, 0, 2, 3)); }, 6, boxOf(0, 0, 2, 3), {1}},
        {"circle", [] { return createAreaFromCircle(2, Point2d(1, 1)); }, 4 * pi, boxOf(-1, -1, 3, 3), {1}},
        {"circleFromArc", [] { return areaOf(region(circle(Point2d(1, 1), 2))); }, 4 * pi, boxOf(-1, -1, 3, 3), {1}},
        {"triangle", [] { return createAreaFromTriangle(Point2d(0, 0), Point2d(1, 0), Point2d(0, 1)); }, 0.5,
         boxOf(0, 0, 1, 1), {1}},
        {"clockwiseTriangle", [] { return createAreaFromTriangle(Point2d(0, 1), Point2d(1, 0), Point2d(0, 0)); }, 0.5,
         boxOf(0, 0, 1, 1), {1}},
    };
    for (const ConstructionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Area a = c.make();
        // The area comes from chords at most 1e-4 of the box's size off the curves.
        EXPECT_NEAR(a.area(), c.area, 1e-3 * c.area);
        // The tight box is held to 1e-9 even for circles, while the quick box only has to contain
        // it and stay within 1e-3.
        EXPECT_TRUE(sameBox(a.tightBoundingBox(), c.tightBox, 1e-9));
        EXPECT_TRUE(holds(a.boundingBox(), a.tightBoundingBox()));
        EXPECT_TRUE(sameBox(a.boundingBox(), c.tightBox, 1e-3));
        EXPECT_EQ(loopCounts(a), c.loopsPerFace);
        for (const auto &face : a.kitBrep()->faces()) {
            // The faces lie in the plane z = 0; the normal may point up or down.
            EXPECT_EQ(std::abs(face.normal().value().z), 1);
        }
    }
}

// Boxes and triangles without area give an empty area and no exception, unlike loops of curves
// without area, which throw.
TEST(Area, DegenerateShapesGiveTheEmptyRegion)
{
    // Comparisons with NaN are false, so a check that only asks whether the upper side is at or
    // below the lower one would let such a box through.
    const double nan = std::nan("");
    const std::vector<std::pair<std::string, std::function<Area()>>> cases = {
        {"boxWithoutWidth", [] { return createAreaFromBox(boxOf(1, 0, 1, 3)); }},
        {"boxWithoutHeight", [] { return createAreaFromBox(boxOf(0, 2, 3, 2)); }},
        {"boxUpsideDown", [] { return createAreaFromBox(boxOf(0, 3, 2, 0)); }},
        {"boxOfNan", [nan] { return createAreaFromBox(boxOf(0, 0, nan, 1)); }},
        {"collinearTriangle", [] { return createAreaFromTriangle(Point2d(0, 0), Point2d(1, 1), Point2d(3, 3)); }},
    };
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(make().isEmpty());
    }
    // No curves, or only null ones: a B-rep without faces, with the clamped tolerance.
    const Area none = createAreaFromCurves({}, 0);
    const Area nulls = createAreaFromCurves({brepkit::Curve(), brepkit::Curve()}, 0);
    for (const Area *a : {&none, &nulls}) {
        // A B-rep is held, so the area does not count as empty although it has no faces and equals
        // the empty region.
        EXPECT_FALSE(a->isEmpty());
        EXPECT_EQ(a->kitBrep()->faceCount(), 0u);
        EXPECT_EQ(a->tolerance(), 1e-4);
        EXPECT_TRUE(*a == Area());
    }
}

TEST(Area, CurveToleranceIsClamped)
{
    // The tolerance is kept within 1e-4 and 1e-3: 0.01 comes down to 1e-3, 1e-6 goes up to 1e-4,
    // and 5e-4 is used as given.
    for (const auto &[given, used] : std::vector<std::pair<double, double>>{{0.01, 1e-3}, {1e-6, 1e-4}, {5e-4, 5e-4}}) {
        EXPECT_EQ(createAreaFromCurves(shuffledUnitSquare(), given).tolerance(), used) << given;
    }
    // Ends 5e-5 apart meet within the tolerance 1e-4.
    const Area gappy = createAreaFromCurves(
        {createKitLine(0, 0, 1, 0), createKitLine(1, 0.00005, 1, 1), createKitLine(1, 1, 0, 1), createKitLine(0, 1, 0, 0)},
        1e-4);
    // Closing the gap can shift the area by a sliver of about 0.5 * 1 * 5e-5 = 2.5e-5, well inside
    // the 1e-4 allowed.
    EXPECT_NEAR(gappy.area(), 1, 1e-4);
}

// Curves outside the plane z = 0 are flattened into it; the log says so once for a
// plane lifted off z = 0 and once more for a plane that leans.
TEST(Area, CurvesOutsideTheGroundAreFlattenedWithAWarning)
{
    // Lines with a height of their own; createKitLine takes only x and y and could not leave the
    // ground.
    const auto lineAt = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        return brepkit::Curve::line({x0, y0, z0}, {x1, y1, z1}).value();
    };
    // The leaning square is the unit square turned by 0.01 about the x axis: its far side lies at
    // y = 0.99995 and z = 0.01.
    const double c = std::cos(0.01);
    const double s = std::sin(0.01);
    struct Case
    {
        std::string name;
        std::vector<brepkit::Curve> curves;
        std::size_t warnings;
    };
    const std::vector<Case> cases = {
        {"inGround", shuffledUnitSquare(), 0},
        {"lifted", {lineAt(0, 0, 2, 1, 0, 2), lineAt(1, 0, 2, 1, 1, 2), lineAt(1, 1, 2, 0, 1, 2), lineAt(0, 1, 2, 0, 0, 2)}, 1},
        {"leaning",
         {lineAt(0, 0, 0, 1, 0, 0), lineAt(1, 0, 0, 1, c, s), lineAt(1, c, s, 0, c, s), lineAt(0, c, s, 0, 0, 0)},
         2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::ostringstream log;
        vnlog::addStreamSink(log, 3);
        const Area a = createAreaFromCurves(k.curves, 1e-4);
        // The sink writes into log, which ends with this round of the loop, so it must be gone
        // before then. This clears the sinks of the whole process, not just this one.
        vnlog::clearSinks();
        std::size_t warnings = 0;
        // Each search starts one past the last hit, so a warning is counted once.
        for (std::size_t at = log.str().find("Large inaccuracy in the geometry kit during area creation."); at != std::string::npos;
             at = log.str().find("Large inaccuracy", at + 1)) {
            ++warnings;
        }
        EXPECT_EQ(warnings, k.warnings) << log.str();
        // Flattening drops z and does not turn the square back, so the leaning one shrinks to
        // cos(0.01), about 5e-5 below 1 and far more than the tolerance here.
        EXPECT_NEAR(a.area(), k.name == "leaning" ? c : 1, 1e-9);
        EXPECT_NEAR(a.tightBoundingBox().lower.x(), 0, 1e-12);
    }
}

TEST(Area, FailedConstructionIsReported)
{
    // Three sides leave the chain open; the gap of 0.01 is ten times the largest tolerance that
    // can be used; a line there and back encloses nothing.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"openChain",
         [] { (void)createAreaFromCurves({createKitLine(0, 0, 1, 0), createKitLine(1, 0, 1, 1), createKitLine(1, 1, 0, 1)}, 1e-4); }},
        {"gapBeyondTolerance",
         [] {
             (void)createAreaFromCurves({createKitLine(0, 0, 1, 0), createKitLine(1, 0.01, 1, 1), createKitLine(1, 1, 0, 1),
                                         createKitLine(0, 1, 0, 0)},
                                        1e-3);
         }},
        {"loopWithoutArea", [] { (void)createAreaFromCurves({createKitLine(0, 0, 1, 0), createKitLine(1, 0, 0, 0)}, 1e-4); }},
        {"circleWithoutRadius", [] { (void)createAreaFromCircle(0, Point2d(1, 1)); }},
    };
    for (const auto &[name, run] : cases) {
        SCOPED_TRACE(name);
        // rfind from position 0 can match only at the start, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(messageOf(run).rfind("Area construction failed: ", 0), 0u) << messageOf(run);
    }
}

TEST(Area, TransformMapsIntoTheParentFrame)
{
    // Origin (5, 0), axes (0, 1) and (-1, 0): (x, y) goes to (5 - y, x).
    Area square = createAreaFromBox(boxOf(0, 0, 1, 2));
    const Area original(square);
    CoordinateSystem<double, 2> cs;
    cs.origin = vngeo::Vector2d(5, 0);
    // The columns of the matrix are the images of the axes. The corner (1, 2) goes to (5 - 2, 1) =
    // (3, 1), so the box from (0, 0) to (1, 2) becomes the one from (3, 0) to (5, 1).
    cs.unitaryMatrix(0, 0) = 0;
    cs.unitaryMatrix(1, 0) = 1;
    cs.unitaryMatrix(0, 1) = -1;
    cs.unitaryMatrix(1, 1) = 0;
    Area copy(square);
    copy.transform(cs);
    EXPECT_TRUE(sameBox(copy.tightBoundingBox(), boxOf(3, 0, 5, 1), 1e-12));
    EXPECT_TRUE(square == original) << "the copy is independent";

    // The area is moved in, which leaves square empty; later steps must use original.
    const Area moved = vngeo::d2::translated(std::move(square), 2, -1);
    EXPECT_TRUE(square.isEmpty());
    EXPECT_TRUE(sameBox(moved.tightBoundingBox(), boxOf(2, -1, 3, 1), 1e-12));

    // Only one entry differs from the identity: the second axis becomes (0.5, 1), neither of
    // length 1 nor at a right angle to the first. Such a map is refused.
    CoordinateSystem<double, 2> skew;
    skew.unitaryMatrix(0, 1) = 0.5;
    Area skewed(original);
    EXPECT_EQ(messageOf([&] { skewed.transform(skew); }).rfind("Area transform failed: ", 0), 0u);
}

// Sends a region through a turn or a mirror with a shift, then back, and expects the region again
// within rounding.
TEST(Area, RigidTransformsKeepTheRegion)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(0, 2 * pi);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The last two: a plain boolean result, whose point rings the map moves (the
        // mirror takes its topology).
        Area a = areaOf(randomRegion(random, Point2d(3, -2), 20));
        if (i >= 6) {
            a = areaOf(region(simpleRandomStar(random, Point2d(3, -2), 12, 20, 30, false)));
            booleanOperation(a, areaOf(region(rectangle(0, -5, 30, 5))), vngeo::d2::BooleanOperationType::subtract);
        }
        const double t = angle(random);
        // Odd rounds negate the second axis, giving determinant -1, so the loops change their
        // sense of rotation; rounds 6 and 7 cover both kinds for boolean results.
        const bool mirror = i % 2 == 1;
        CoordinateSystem<double, 2> cs;
        cs.origin = vngeo::Vector2d(40 * std::cos(t), -15);
        cs.unitaryMatrix(0, 0) = std::cos(t);
        cs.unitaryMatrix(1, 0) = std::sin(t);
        cs.unitaryMatrix(0, 1) = mirror ? std::sin(t) : -std::sin(t);
        cs.unitaryMatrix(1, 1) = mirror ? -std::cos(t) : std::cos(t);
        Area b(a);
        b.transform(cs);
        // The tolerance is wide because the area is measured from chords sized by the box, and the
        // box changes as the region turns.
        EXPECT_NEAR(b.area(), a.area(), 1e-3 * a.area());
        EXPECT_EQ(b.kitBrep()->faceCount(), a.kitBrep()->faceCount());
        // Back again: the inverse of a rigid map is its transpose.
        CoordinateSystem<double, 2> inverse;
        inverse.unitaryMatrix(0, 0) = cs.unitaryMatrix(0, 0);
        inverse.unitaryMatrix(1, 0) = cs.unitaryMatrix(0, 1);
        inverse.unitaryMatrix(0, 1) = cs.unitaryMatrix(1, 0);
        inverse.unitaryMatrix(1, 1) = cs.unitaryMatrix(1, 1);
        // From y = R x + o follows x = R' y - R' o with R' the transpose, so the matrix must be
        // filled in before the origin is taken from it.
        inverse.origin = -(inverse.unitaryMatrix * cs.origin);
        b.transform(inverse);
        EXPECT_TRUE(isEqual(a, b, 1e-7));
        EXPECT_FALSE(a == b) << "rounding leaves the exact comparison false";
    }
}

// A plate with rounded corners and round holes, moved far, is built into faces with its
// loops the right way round (a loop's side comes from its signed area), keeps its area,
// and a boolean that cuts a small disc from its side takes the disc's share off: all as
// at the origin. (About the world's origin the sums of the loops' edges took the area's
// fifth digit at 5e7 mm.)
TEST(Area, MeasuresKeepTheirDigitsFarFromTheOrigin)
{
    // The holes run against the outer loop. The one of radius 0.4 has an area of only about 0.5
    // next to a plate of almost 15,800, so its sign is easily lost in large coordinates.
    const auto plate = [](double dx, double dy) {
        return region(roundedRectangle(dx, dy, dx + 175.8, dy + 90, 2.4),
                      {vngeo::d2::reversed(circle(Point2d(dx + 20, dy + 30), 2.75)),
                       vngeo::d2::reversed(circle(Point2d(dx + 150.5, dy + 60.25), 0.4))});
    };
    // The centre lies 0.3 above the lower side and the radius is 0.9, so the disc sticks out by
    // 0.6 and bites about 1.8 off the plate, clear of the rounded corners.
    const auto cut = [](double dx, double dy) {
        return region(circle(Point2d(dx + 50.3, dy + 0.3), 0.9));
    };
    Area base = areaOf(plate(0, 0));
    const double area = base.area();
    booleanOperation(base, areaOf(cut(0, 0)), vngeo::d2::BooleanOperationType::subtract);
    const double cutArea = base.area();
    const auto cutLoops = loopCounts(base);
    ASSERT_GT(area - cutArea, 1.0) << "the disc takes a bite from the lower side";
    // Near 1e8 neighbouring doubles are about 1.5e-8 apart, so the shape itself is rounded
    // slightly; the relative tolerance of 1e-9, about 1.6e-5 in area, leaves room for that.
    for (const double d : {1e3, 1e6, 5e7, 9.9e7}) {
        SCOPED_TRACE(d);
        Area moved = areaOf(plate(d + 0.123, -0.6 * d + 0.456));
        // Compared with a plate near the origin; a hole taken for an outer loop would change these
        // counts.
        ASSERT_EQ(loopCounts(moved), loopCounts(areaOf(plate(0.123, 0.456))));
        EXPECT_NEAR(moved.area(), area, 1e-9 * area);
        booleanOperation(moved, areaOf(cut(d + 0.123, -0.6 * d + 0.456)), vngeo::d2::BooleanOperationType::subtract);
        EXPECT_NEAR(moved.area(), cutArea, 1e-9 * cutArea);
        EXPECT_EQ(loopCounts(moved), cutLoops);
    }
}

TEST(Area, ComparisonIgnoresFaceOrder)
{
    const InnerOuterPolygon first = region(rectangle(0, 0, 1, 1));
    const InnerOuterPolygon second = region(circle(Point2d(4, 0), 1), {rectangle(3.5, -0.5, 4.5, 0.5)});
    const Area ab = areaOf(std::vector{first, second});
    const Area ba = areaOf(std::vector{second, first});
    // The shift of 1e-6 lies between the two tolerances tried below, so the same pair is equal at
    // 1e-4, different at 1e-7 and different in the exact comparison.
    const Area shifted = vngeo::d2::translated(Area(ab), 1e-6, 0);
    const Area onlyFirst = areaOf(first);
    EXPECT_TRUE(ab == ba);
    EXPECT_TRUE(isEqual(ab, ba, 1e-4));
    EXPECT_FALSE(ab == shifted);
    EXPECT_TRUE(isEqual(ab, shifted, 1e-4));
    EXPECT_FALSE(isEqual(ab, shifted, 1e-7));
    EXPECT_FALSE(isEqual(ab, onlyFirst, 1e-4)) << "different face counts";
    // Both have one face with one loop, so only the height, off by ten times the tolerance, can
    // tell them apart.
    EXPECT_FALSE(isEqual(onlyFirst, areaOf(region(rectangle(0, 0, 1, 1.001))), 1e-4));
}

TEST(Area, TextRoundTripsExactly)
{
    std::mt19937 random(3);
    Area cut = areaOf(randomRegion(random, Point2d(0, 0), 10));
    booleanOperation(cut, areaOf(region(circle(Point2d(6, 0), 4))), vngeo::d2::BooleanOperationType::subtract);
    // Built in a lambda so that areas can be moved into the list; cut is moved out here and must
    // not be used afterwards.
    const std::vector<std::pair<std::string, Area>> cases = [&] {
        std::vector<std::pair<std::string, Area>> c;
        c.emplace_back("faceless", Area(3e-4));
        c.emplace_back("squareWithHole", areaOf(region(rectangle(0, 0, 1, 1), {rectangle(0.25, 0.25, 0.75, 0.75)})));
        // 1/3, 0.1 and 0.7 have no finite binary form, so a text with too few digits would not
        // give the same values back.
        c.emplace_back("disc", createAreaFromCircle(1.0 / 3, Point2d(0.1, 0.7)));
        c.emplace_back("randomRegion", areaOf(randomRegion(random, Point2d(1.0 / 7, -3), 10)));
        c.emplace_back("booleanResult", std::move(cut));
        // Regions of lines only are united as point rings; their topology is built when
        // first asked for.
        Area plain = areaOf(region(simpleRandomStar(random, Point2d(0, 0), 6, 10, 40, false)));
        booleanOperation(plain, areaOf(region(simpleRandomStar(random, Point2d(5, 1), 6, 10, 40, false))),
                         vngeo::d2::BooleanOperationType::unite);
        c.emplace_back("plainBooleanResult", std::move(plain));
        return c;
    }();
    for (const auto &[name, area] : cases) {
        SCOPED_TRACE(name);
        const std::string text = textOf(area);
        const Area back = loaded(text);
        // The exact comparison, not the one with a tolerance: the coordinates must come back
        // unchanged. Saving again must also give the same text, so repeated saving and loading
        // does not drift.
        EXPECT_TRUE(back == area);
        EXPECT_EQ(back.tolerance(), area.tolerance());
        EXPECT_EQ(back.area(), area.area());
        EXPECT_EQ(textOf(back), text);
        // Only line breaks and printable ASCII, codes 32 to 126, may occur.
        for (const char c : text) {
            EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "plain text";
        }
    }
}

// The text an area wrote is written again while the area stays as it is; a copy shares it,
// and a transform or a scaling writes the changed B-rep.
TEST(Area, SavedTextFollowsChanges)
{
    Area area = createAreaFromBox(boxOf(0, 0, 2, 1));
    const std::string first = textOf(area);
    EXPECT_EQ(textOf(area), first);
    // Copied after the text was written and before the area changes, so a text shared by the two
    // must not follow the transform.
    const Area copy(area);
    CoordinateSystem<double, 2> shift;
    shift.origin = vngeo::Vector2d(5, 0);
    area.transform(shift);
    const std::string moved = textOf(area);
    EXPECT_NE(moved, first);
    EXPECT_TRUE(sameBox(loaded(moved).tightBoundingBox(), boxOf(5, 0, 7, 1), 1e-12));
    EXPECT_EQ(textOf(copy), first) << "the copy keeps its own";
    EXPECT_TRUE(sameBox(loaded(textOf(copy)).tightBoundingBox(), boxOf(0, 0, 2, 1), 1e-12));
    area.scale(2, 3);
    // The factors 2 and 3 multiply the area of 2 by 6, giving 12.
    EXPECT_NEAR(loaded(textOf(area)).area(), 2 * 1 * 6, 1e-9);
    // Scaling is about the world's origin and not the box's corner: x from 5 to 7 becomes 10 to
    // 14.
    EXPECT_TRUE(sameBox(loaded(textOf(area)).tightBoundingBox(), boxOf(10, 0, 14, 3), 1e-6));
}

TEST(Area, DamagedTextIsReportedAndChangesNothing)
{
    const Area source = areaOf(region(rectangle(0, 0, 2, 1), {circle(Point2d(1, 0.5), 0.25)}));
    const std::string text = textOf(source);
    // Changes the character in any case: where the text already has c, the next character is put
    // there, so no case can leave the text intact by chance.
    const auto replaced = [&](std::size_t at, char c) {
        std::string t = text;
        t[at] = t[at] == c ? static_cast<char>(c + 1) : c;
        return t;
    };
    // Ten characters past the line break that ends the line with "bytes", which is inside the
    // encoded data.
    const std::size_t data = text.find('\n', text.find("bytes")) + 10;
    // The offsets step over the word and one separator: "checksum" has 8 letters, so 9 reaches its
    // value. 'Q' is a valid base64 character and leaves the data readable but different, while '*'
    // is not one at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"otherHeader", replaced(0, 'x')},
        {"flippedDataCharacter", replaced(data, 'Q')},
        {"brokenChecksum", replaced(text.find("checksum") + 9, '0')},
        {"badTolerance", replaced(text.find("tolerance") + 10, 'z')},
        {"cutShort", text.substr(0, text.size() / 2)},
        {"noEndLine", text.substr(0, text.rfind("end"))},
        {"notBase64", replaced(data, '*')},
        {"trailingGarbage", text + "garbage\n"},
    };
    for (const auto &[name, damaged] : cases) {
        SCOPED_TRACE(name);
        // The target starts with content, so a load that fails halfway and clears or replaces it
        // would be seen.
        Area target = createAreaFromBox(boxOf(0, 0, 1, 1));
        const Area before(target);
        std::istringstream in(damaged);
        const std::string message = messageOf([&] { target.load(in); });
        EXPECT_EQ(message.rfind("Broken area text: ", 0), 0u) << message;
        EXPECT_TRUE(target == before);
    }

    Area target = createAreaFromBox(boxOf(0, 0, 1, 1));
    const Area before(target);
    std::istringstream atEnd("");
    // Reading past the end sets the stream's fail state. A fresh empty stream loads as the empty
    // area; one that has already failed is an error.
    atEnd.get();
    EXPECT_EQ(messageOf([&] { target.load(atEnd); }), "Broken istream");
    EXPECT_TRUE(target == before);

    std::ostringstream failed;
    // The write cannot succeed on this stream, and save must say so with an exception and not lose
    // the text silently.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(messageOf([&] { source.save(failed); }).rfind("Writing the area failed: ", 0), 0u);

    // Here the error comes after the first B-rep was read and taken over, so unlike the damaged
    // texts this failure does change the target.
    std::istringstream twice(text + text);
    EXPECT_EQ(messageOf([&] { target.load(twice); }), "Stream contains invalid number of breps");
    EXPECT_TRUE(target == source) << "the first B-rep is kept";
}

TEST(Area, EdgeTessellationRunsEitherWay)
{
    const Area disc = createAreaFromCircle(2, Point2d(1, 1));
    const brepkit::Edge edge = disc.kitBrep()->faces().front().edges().front();
    // DBL_MAX lifts the limit on the angle, leaving the distance of 1e-3 to decide. On radius 2 a
    // chord may then turn by about 0.063.
    auto forward = vngeo::d2::tessellateEdge(edge, 0, 1, 1e-3, DBL_MAX);
    const auto backward = vngeo::d2::tessellateEdge(edge, 1, 0, 1e-3, DBL_MAX);
    ASSERT_GT(forward.size(), 10u);
    std::reverse(forward.begin(), forward.end());
    // Compared exactly: both directions must give the same points to the last bit, so that
    // neighbours walking an edge in opposite senses meet without gaps.
    EXPECT_EQ(backward, forward);
    for (const Point2d &p : backward) {
        EXPECT_NEAR(std::hypot(p.x() - 1, p.y() - 1), 2, 1e-12);
    }
    // A distance of 1 on radius 2 would allow chords turning by about 2.1, so the angle limit of
    // 0.1 decides: half the circle needs at least 31 points.
    const auto limited = vngeo::d2::tessellateEdge(edge, 0, 0.5, 1, 0.1);
    EXPECT_GE(limited.size(), static_cast<std::size_t>(pi / 0.1)) << "the angle limit bounds each chord's turn";
}

TEST(Area, SplitIntoFacesAndRecreate)
{
    const Area two = areaOf(std::vector{region(rectangle(0, 0, 1, 1), {circle(Point2d(0.5, 0.5), 0.2)}),
                                        region(rectangle(3, 0, 5, 2))});
    const auto faces = vngeo::d2::splitIntoFaces(two);
    ASSERT_EQ(faces.size(), 2u);
    // The faces come out in the order they were given, the one with the hole first.
    EXPECT_EQ(loopCounts(faces[0]), std::vector<std::size_t>{2});
    EXPECT_NEAR(faces[0].area(), 1 - pi * 0.04, 1e-4);
    EXPECT_TRUE(sameBox(faces[1].tightBoundingBox(), boxOf(3, 0, 5, 2), 1e-12));
    // Neither kind of area without faces yields a part: the list is empty and does not hold an
    // empty area.
    EXPECT_TRUE(vngeo::d2::splitIntoFaces(Area()).empty());
    EXPECT_TRUE(vngeo::d2::splitIntoFaces(Area(1e-4)).empty());

    // Rebuilding may round, so the result is compared within 1e-9 and not exactly.
    const Area rebuilt = vngeo::d2::recreateArea(two);
    EXPECT_NEAR(rebuilt.area(), two.area(), 1e-9);
    EXPECT_TRUE(sameBox(rebuilt.tightBoundingBox(), two.tightBoundingBox(), 1e-12));
    EXPECT_TRUE(isEqual(rebuilt, two, 1e-9));
    EXPECT_TRUE(vngeo::d2::recreateArea(Area()).isEmpty());
}

TEST(Area, ConversionToPolygons)
{
    using vngeo::d2::innerOuterPolygons;
    const auto square = innerOuterPolygons(areaOf(region(rectangle(0, 0, 4, 4), {rectangle(1, 1, 2, 2)})), 1e-4, 1e-4, 1e-4);
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(square[0].innerPolygons.size(), 1u);
    EXPECT_NEAR(square[0].innerPolygons[0].area(), 1, 1e-12);
    // The polygon's area is net of its holes: 16 - 1 = 15.
    EXPECT_NEAR(square[0].area(), 15, 1e-12);
    EXPECT_EQ(square[0].outerPolygon.path.size(), 4u) << "lines stay lines";

    // The tolerances are coarse on purpose: chords would miss radius and centre by far more than
    // 1e-9, so passing shows that arcs are carried over as arcs.
    const auto disc = innerOuterPolygons(areaOf(region(circle(Point2d(2, 3), 1.5))), 0.1, 0.01, 0.01);
    ASSERT_EQ(disc.size(), 1u);
    for (const Segment &s : disc[0].outerPolygon.path) {
        EXPECT_TRUE(vngeo::d2::isArc(s));
        EXPECT_NEAR(s.radius, 1.5, 1e-9);
        EXPECT_NEAR(s.center.x(), 2, 1e-9);
    }

    // A corner rounded by an arc shorter than 2 pi 1e-4 loses the arc; the join closes the gap.
    const double r = 1e-4;
    // The quarter arc of radius 1e-4 is about 1.57e-4 long, under the limit of about 6.28e-4.
    const Path tinyRound{Segment(Point2d(0, 0), Point2d(1 - r, 0)),
                         Segment(Point2d(1 - r, 0), Point2d(1, r), Point2d(1 - r, r), Segment::Type::arcCcw),
                         Segment(Point2d(1, r), Point2d(1, 1)), Segment(Point2d(1, 1), Point2d(0, 1)),
                         Segment(Point2d(0, 1), Point2d(0, 0))};
    const auto rounded = innerOuterPolygons(areaOf(region(tinyRound)), 1e-4, 1e-4, 1e-4);
    ASSERT_EQ(rounded.size(), 1u);
    const Path &path = rounded[0].outerPolygon.path;
    EXPECT_TRUE(std::none_of(path.begin(), path.end(), [](const Segment &s) { return vngeo::d2::isArc(s); }));
    EXPECT_TRUE(vngeo::d2::isClosed(path, 1e-9));
    // Without the arc the right side runs from (1 - r, 0) to (1, 1), which cuts off a triangle of
    // base 1e-4 and height 1, so 0.5e-4 is missing from the square.
    EXPECT_NEAR(rounded[0].area(), 1 - 0.5e-4, 1e-9) << "the side after the gap starts at the arc's start";

    EXPECT_TRUE(innerOuterPolygons(Area(), 1e-4, 1e-4, 1e-4).empty());
}

} // namespace

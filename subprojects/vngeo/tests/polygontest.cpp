/*
 * Checks how a polygon turns a path of segments into a contour and which measures it derives from
 * it. A path passed as an lvalue is joined, closed and cleaned, while a temporary one is taken
 * over as it stands; several tests rely on that difference. Areas, vertex lists and sub-paths are
 * computed when asked for and then stored, so the order of calls matters: the signed area is
 * summed from the segments unless the vertex list already exists. A copy starts without stored
 * values, which lets a test ask the same contour in the other order.
 */
#include "testshapes.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "d2/internal.hpp"
#include "vngeo/d2/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <stdexcept>

namespace {

using namespace vngeotest;
using vngeo::d1::IntervalIndex;
using vngeo::d2::Internal::polygonComputations;

constexpr double pi = std::numbers::pi;
constexpr double largest = std::numeric_limits<double>::max();

bool closedExactly(const Path &path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The modulo pairs the last segment with the first, so a full circle of one segment is
        // compared with itself.
        if (!(path[i].to == path[(i + 1) % path.size()].from)) {
            return false;
        }
    }
    // An empty path counts as not closed; otherwise a polygon that lost all its segments would
    // pass the check.
    return !path.empty();
}

TEST(vngeoPolygon, BuildingFromAPathJoinsClosesAndCleans)
{
    Path open = square(0, 0, 1);
    open.pop_back();
    // Three sides are left, the last one ending at (0, 1). Closing moves that end to (0, 0)
    // instead of adding a fourth line, hence still three segments.
    const Polygon closed(open);
    EXPECT_EQ(closed.path.size(), 3u);
    EXPECT_EQ(closed.path.back().to, Point2d(0, 0)) << "the last line ends at the first start";

    // A line of length 0.00005 between two sides disappears; the next one reaches back.
    const Path tinyLine{Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(1.00005, 0)),
                        Segment(Point2d(1.00005, 0), Point2d(1, 1)), Segment(Point2d(1, 1), Point2d(0, 0))};
    const Polygon withoutTinyLine(tinyLine);
    // Asserted rather than expected, because the next check indexes path[1] and must not run on a
    // shorter path.
    ASSERT_EQ(withoutTinyLine.path.size(), 3u);
    EXPECT_EQ(withoutTinyLine.path[1].from, Point2d(1, 0));
    EXPECT_TRUE(closedExactly(withoutTinyLine.path));

    // An arc of radius 0.00005 between two lines is dropped.
    const Path tinyArc{Segment(Point2d(0, 0), Point2d(1, 0)),
                       Segment(Point2d(1, 0), Point2d(1.0001, 0), Point2d(1.00005, 0), ccw),
                       Segment(Point2d(1.0001, 0), Point2d(1, 1)), Segment(Point2d(1, 1), Point2d(0, 0))};
    // The arc spans from x = 1 to x = 1.0001, so dropping it leaves a gap of 0.0001. The line
    // after it is pulled back to (1, 0) to close that gap.
    const Polygon withoutTinyArc(tinyArc);
    ASSERT_EQ(withoutTinyArc.path.size(), 3u);
    EXPECT_EQ(withoutTinyArc.path[1].type, line);
    EXPECT_EQ(withoutTinyArc.path[1].from, Point2d(1, 0));

    const Path dust{Segment(Point2d(0, 0), Point2d(0.00002, 0)), Segment(Point2d(0.00002, 0), Point2d(0, 0.00003)),
                    Segment(Point2d(0, 0.00003), Point2d(0, 0))};
    // The three sides are between 0.00002 and about 0.000036 long. Each is short enough to be
    // dropped, and a path with nothing left is a valid, empty polygon, not an error.
    EXPECT_TRUE(Polygon(dust).path.empty()) << "all segments degenerate";

    // Taking segments over keeps them as they are, gaps included.
    Path gap = square(0, 0, 1);
    gap[2].from = Point2d(1, 1.5);
    // Path(gap) makes a temporary, which selects the constructor that takes over. Passing gap
    // itself would join the segments and remove the very gap that is checked below.
    const Polygon takenOver{Path(gap)};
    EXPECT_EQ(takenOver.path[2].from, Point2d(1, 1.5));
}

TEST(vngeoPolygon, EmptyPolygonValues)
{
    const Polygon empty;
    EXPECT_TRUE(empty.samplePoints().first.empty());
    EXPECT_TRUE(empty.reducedSamples().first.empty());
    EXPECT_TRUE(empty.points().empty());
    // The box of nothing is inside out, lower at the largest value and upper at the smallest, so
    // that extending it by a first point would give just that point.
    EXPECT_EQ(empty.boundingBox().lower, Point2d(largest, largest));
    EXPECT_EQ(empty.boundingBox().upper, Point2d(-largest, -largest));
    EXPECT_EQ(empty.centroid(), Point2d(0, 0));
    EXPECT_FALSE(empty.isCircle());
    EXPECT_EQ(empty.signedArea(), 0);
    EXPECT_EQ(empty.orientation(), 0);
    EXPECT_FALSE(empty.isClockwise());
    // The value that upper minus lower gives for the inverted box: -largest - largest overflows to
    // minus infinity. Code that reads the width of an empty polygon has to expect it.
    EXPECT_EQ(empty.width(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(empty.height(), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(empty.contains(0, 0, 1e-4));
}

// One contour with the values expected of it. The numbers are worked out by hand for each row, so
// a new row needs its sample count as well as its measures.
struct PropertyRow
{
    const char *name;
    // GoogleTest finds this function by argument-dependent lookup and prints the row's name when a
    // case fails; without it the raw bytes of the row would be shown.
    friend void PrintTo(const PropertyRow &row, std::ostream *os) { *os << row.name; }
    // Called in the test body, so no polygon is built while the cases are being registered.
    std::function<Polygon()> make;
    double signedArea;
    int orientation;
    bool clockwise;
    double width, height;
    Point2d centroid;
    bool isCircle;
    std::size_t samples;
    double length;
};

class PolygonProperties : public testing::TestWithParam<PropertyRow>
{
};

TEST_P(PolygonProperties, AreComputedFromTheSegments)
{
    const PropertyRow &row = GetParam();
    const Polygon p = row.make();
    EXPECT_NEAR(p.signedArea(), row.signedArea, 1e-12);
    EXPECT_NEAR(p.area(), std::abs(row.signedArea), 1e-12);
    EXPECT_EQ(p.orientation(), row.orientation);
    // Not the same question as the orientation: the slim rectangle has area -0.00005, which is
    // orientation 0, yet its negative sign still makes it clockwise.
    EXPECT_EQ(p.isClockwise(), row.clockwise);
    EXPECT_NEAR(p.width(), row.width, 1e-12);
    EXPECT_NEAR(p.height(), row.height, 1e-12);
    EXPECT_TRUE(near(p.centroid(), row.centroid, 1e-9));
    EXPECT_EQ(p.isCircle(), row.isCircle);
    EXPECT_EQ(p.samplePoints().first.size(), row.samples);
    // The second list holds one segment index for each sample, so both lists must have the same
    // length.
    EXPECT_EQ(p.samplePoints().second.size(), row.samples);
    EXPECT_NEAR(p.length(), row.length, 1e-12);
}

// The vertex list of a unit circle: 63 samples, all but the last taken.
const double circleChordArea = 0.5 * (61 * std::sin(2 * pi / 63) + std::sin(4 * pi / 63));

INSTANTIATE_TEST_SUITE_P(
    vngeo, PolygonProperties,
    testing::Values(
        PropertyRow{"counterClockwiseSquare", [] { return Polygon(square(0, 0, 1)); }, 1, 1, false, 1, 1,
                    Point2d(0.5, 0.5), false, 44, 4},
        PropertyRow{"rectangleRunsClockwise", [] { return vngeo::d2::createRectangle(0, 0, 2, 1); }, -2, -1, true, 2, 1,
                    Point2d(1, 0.5), false, 64, 6},
        PropertyRow{"tinySquareOneSamplePerSide", [] { return Polygon(square(3, 3, 0.05)); }, 0.0025, 1, false, 0.05,
                    0.05, Point2d(3.025, 3.025), false, 4, 0.2},
        // Area -0.00005: orientation 0, but still clockwise.
        PropertyRow{"slimClockwise", [] { return vngeo::d2::createRectangle(0, 0, 0.0001, 0.5); }, -0.00005, 0, true,
                    0.0001, 0.5, Point2d(0.00005, 0.25), false, 14, 1.0002},
        PropertyRow{"unitCircle", [] { return Polygon(circle(Point2d(0, 0), 1)); }, circleChordArea, 1, false, 2, 2,
                    Point2d(-0.00015647392603983955, 1.5657577885943067e-05), true, 63, 2 * pi},
        // A zero-length line is counted but gives no sample.
        PropertyRow{"zeroLengthLineIsCounted",
                    [] {
                        return Polygon(Path{Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(1, 0)),
                                            Segment(Point2d(1, 0), Point2d(0, 0))});
                    },
                    0, 0, false, 1, 0, Point2d(0.5, 0), false, 22, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// The signed area is summed over the segments without building the vertex list; it must
// still be the shoelace sum of that list, arcs of every sample count included.
TEST(vngeoPolygon, SignedAreaIsTheShoelaceOfTheVertexList)
{
    // A fixed seed, so that a failure can be repeated. Adding or removing a draw changes all the
    // shapes that follow.
    std::mt19937 random(314);
    std::vector<std::pair<std::string, Polygon>> polygons;
    for (const double scale : {0.01, 0.3, 1.0, 40.0}) {
        for (int i = 0; i < 4; ++i) {
            polygons.emplace_back("star", Polygon(randomStar(random, Point2d(3, -2), 20 * scale, 60 * scale, 7 + 5 * i, true)));
            std::vector<Point2d> corners;
            std::uniform_real_distribution<double> coordinate(-50 * scale, 50 * scale);
            // The corners come in no particular order, so the ring may cross itself. That does no
            // harm here, because two sums over the same contour are compared and neither has to be
            // a true area.
            for (int k = 0; k < 6 + i; ++k) {
                corners.emplace_back(coordinate(random), coordinate(random));
            }
            polygons.emplace_back("bulges", Polygon(withRandomArcs(random, corners)));
        }
    }
    // The circumferences run from about 0.19 to about 1571, so the arcs go from a handful of
    // samples to many thousands, in both directions.
    for (const double r : {0.03, 0.12, 1.0, 250.0}) {
        polygons.emplace_back("circle", Polygon(circle(Point2d(r, 7), r)));
        polygons.emplace_back("clockwise circle", Polygon(circle(Point2d(-1, r), r, cw)));
    }
    // Taken over unjoined, with a gap after the arc; and a walk that ends at an undefined
    // segment.
    polygons.emplace_back("gap", Polygon(std::vector<Segment>{Segment(Point2d(0, 0), Point2d(4, 0)),
                                                              Segment(Point2d(4, 0), Point2d(0, 4), Point2d(0, 0), ccw),
                                                              Segment(Point2d(-0.5, 4), Point2d(0, 0))}));
    // The line from (4, 4) to (0, 4) comes after the undefined segment, so the sum over the
    // segments has to stop where the vertex list stops.
    polygons.emplace_back("undefined", Polygon(std::vector<Segment>{
                                           Segment(Point2d(0, 0), Point2d(4, 0), Point2d(2, -1), ccw), Segment(),
                                           Segment(Point2d(4, 4), Point2d(0, 4))}));
    for (const auto &[name, p] : polygons) {
        SCOPED_TRACE(name);
        // Asked first, before the vertex list exists: summed from the segments.
        const double fromSegments = p.signedArea();
        const auto &v = p.points();
        double twice = 0;
        // Plain shoelace sum, giving twice the area. The modulo adds the closing edge from the
        // last vertex to the first, and an empty list leaves the sum at 0.
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Point2d &a = v[i];
            const Point2d &b = v[(i + 1) % v.size()];
            twice += a.x() * b.y() - b.x() * a.y();
        }
        // The tolerance grows with the sum but never falls below 1e-12, so contours with an area
        // near 0 can still pass.
        EXPECT_NEAR(fromSegments, 0.5 * twice, 1e-12 * (1 + std::abs(twice)));
        // Asked after the vertex list (a copy computes anew): taken from it.
        const Polygon listFirst(p);
        (void)listFirst.points();
        // The same contour must give the same area on both routes; otherwise the result would
        // depend on which value a caller happened to ask for first.
        EXPECT_NEAR(listFirst.signedArea(), 0.5 * twice, 1e-12 * (1 + std::abs(twice)));
    }
}

// A plate of lines and arcs with holes (a circle, a slot, a hole of 0.1 mm) keeps its
// measures wherever within reach it is moved: the
// signed area summed from the segments and from the vertex list, the region's area, and
// the centroids moved by the offset. (About the world's origin the shoelace terms are of
// the square of the distance and their rounding took the area's fifth digit at 5e7 mm.)
TEST(vngeoPolygon, MeasuresKeepTheirDigitsFarFromTheOrigin)
{
    // The holes are reversed, as a hole runs against its outer contour. The last one has radius
    // 0.05, so its area of about 0.008 is tiny beside the plate's 82000 or so.
    const InnerOuterPolygon plate = region(roundedRectangle(0, 0, 417.7, 197.9, 6),
                                           {vngeo::d2::reversed(circle(Point2d(30, 40), 2.5)),
                                            vngeo::d2::reversed(roundedRectangle(100, 80, 160, 90, 5)),
                                            vngeo::d2::reversed(circle(Point2d(300, 150), 0.05))});
    const double area = plate.area();
    const double outerArea = plate.outerPolygon.signedArea();
    const Point2d centroid = plate.centroid();
    const Point2d outerCentroid = plate.outerPolygon.centroid();
    // The tolerances below are fractions of the area, so they only mean something if it is large
    // and positive. The holes take away far less than a tenth of the rectangle.
    ASSERT_GT(area, 0.9 * 417.7 * 197.9);
    for (const double d : {1e3, 1e6, 5e7, 9.9e7}) {
        SCOPED_TRACE(d);
        const InnerOuterPolygon moved = vngeo::d2::translated(plate, d, -0.7 * d);
        // At d = 5e7 the product of two coordinates is about 1.75e15, where neighbouring doubles
        // are 0.25 apart. The tolerance is only about 8e-5, so a sum of such raw products could
        // not meet it.
        EXPECT_NEAR(moved.outerPolygon.signedArea(), outerArea, 1e-9 * outerArea);
        // The copy has no stored area, so asking for its points first sends signedArea through the
        // vertex list.
        const Polygon listFirst(moved.outerPolygon);
        (void)listFirst.points();
        EXPECT_NEAR(listFirst.signedArea(), outerArea, 1e-9 * outerArea) << "from the vertex list";
        EXPECT_NEAR(moved.area(), area, 1e-9 * area);
        // Within the coordinates' own rounding at that distance, and 1e-9 of the plate.
        const double near = 1e-9 * 417.7 + 4e-16 * d;
        // The local tolerance hides the helper of the same name, hence the qualified call. At d =
        // 9.9e7 it is 4.2e-7 for the plate plus 4e-8 for the coordinates.
        EXPECT_TRUE(vngeotest::near(moved.outerPolygon.centroid(), Point2d(outerCentroid.x() + d, outerCentroid.y() - 0.7 * d), near));
        EXPECT_TRUE(vngeotest::near(moved.centroid(), Point2d(centroid.x() + d, centroid.y() - 0.7 * d), near));
    }
}

TEST(vngeoPolygon, SamplesNameTheirSegments)
{
    const Polygon p(Path{Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(1, 0), Point2d(1, 0)),
                         Segment(Point2d(1, 0), Point2d(0, 0))});
    const auto &[points, segmentOf] = p.samplePoints();
    EXPECT_EQ(segmentOf.front(), 0u);
    EXPECT_EQ(segmentOf.back(), 2u) << "the zero-length line is skipped but counted";
    // The first line has samples 0 to 10 and the zero-length line has none, so sample 11 belongs
    // to the third segment. The point (1, 0) therefore appears twice in a row.
    EXPECT_EQ(points[IntervalIndex(11)], Point2d(1, 0)) << "the third segment starts the second half";

    // The first sample of a full circle is its start.
    const Polygon round(circle(Point2d(2, 0), 1));
    EXPECT_EQ(round.samplePoints().first.front(), Point2d(3, 0));
}

TEST(vngeoPolygon, ReducedSamplesKeepEveryThirtySecondAndSegmentStarts)
{
    // Side 10: 101 samples per side, 404 in all.
    const Polygon p(square(0, 0, 10));
    const auto &[points, indices] = p.reducedSamples();
    ASSERT_EQ(points.size(), indices.size());
    std::vector<unsigned> expected;
    for (unsigned i = 0; i < 404; ++i) {
        // Segment starts are kept besides the multiples of 32, which gives 0, 32, 64, 96, 101, 128
        // and so on, 16 in all. Index 0 is both and must appear once.
        if (i % 32 == 0 || i == 101 || i == 202 || i == 303) {
            expected.push_back(i);
        }
    }
    ASSERT_EQ(indices.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(indices[k].value(), expected[k]);
        // The indices refer to the full sample list, so a hit in the reduced list can be traced
        // back to its exact sample.
        EXPECT_EQ(points[k], p.samplePoints().first[indices[k]]);
    }
}

TEST(vngeoPolygon, OrientedKeepsOrReversesAndCleans)
{
    // Taken over with a segment that the cleaning pass would drop.
    Path raw = square(0, 0, 1);
    // A line of length zero makes five segments. It serves as a marker: if it is still there the
    // polygon was left alone, and if it is gone the cleaning pass has run.
    raw.insert(raw.begin() + 1, Segment(Point2d(1, 0), Point2d(1, 0)));
    const Polygon kept = vngeo::d2::oriented(Polygon(Path(raw)), 1);
    EXPECT_EQ(kept.path.size(), 5u) << "its own orientation: segments unchanged";
    const Polygon turned = vngeo::d2::oriented(Polygon(Path(raw)), -1);
    EXPECT_EQ(turned.path.size(), 4u) << "reversed and cleaned";
    EXPECT_EQ(turned.orientation(), -1);
    // The square has orientation 1, which differs from 0, so it is reversed. The result has
    // orientation -1, not the 0 that was asked for.
    const Polygon zero = vngeo::d2::oriented(Polygon(Path(raw)), 0);
    EXPECT_EQ(zero.orientation(), -1) << "orientation 0 reverses every proper polygon";
}

TEST(vngeoPolygon, RectangleScaleTranslateRotate)
{
    // With width 0 the two horizontal sides have no length and are dropped, which leaves the two
    // vertical ones.
    const Polygon slit = vngeo::d2::createRectangle(0, 0, 0, 1);
    EXPECT_EQ(slit.path.size(), 2u) << "up and back down";
    EXPECT_EQ(slit.orientation(), 0);

    const Polygon sq(square(0, 0, 1));
    const auto doubled = vngeo::d2::scaled(sq, 2, 2);
    ASSERT_TRUE(doubled);
    EXPECT_NEAR(doubled->signedArea(), 4, 1e-12);
    const auto mirrored = vngeo::d2::scaled(sq, -1, 1);
    // One negative factor mirrors the contour and turns its direction round, so the area changes
    // sign. The result is not reversed back.
    ASSERT_TRUE(mirrored);
    EXPECT_NEAR(mirrored->signedArea(), -1, 1e-12);
    // Sides of 1e-6 are short enough to be dropped, so no contour is left and the result is empty.
    // Callers have to test it before use.
    EXPECT_FALSE(vngeo::d2::scaled(sq, 1e-6, 1e-6)) << "collapses";
    const auto ellipse = vngeo::d2::scaled(Polygon(circle(Point2d(0, 0), 1)), 2, 1);
    ASSERT_TRUE(ellipse);
    EXPECT_TRUE(closedExactly(ellipse->path)) << "the polyline is closed again";
    // The exact area is pi * 2 * 1. The chords of the polyline cut off a little of it, hence the
    // wide tolerance.
    EXPECT_NEAR(ellipse->area(), 2 * pi, 0.02);

    const Polygon moved = vngeo::d2::translated(sq, 3, 4);
    EXPECT_TRUE(near(moved.centroid(), Point2d(3.5, 4.5), 1e-12));
    // The rotation is about the origin, not the square's own centre: a quarter turn takes the
    // centroid from (0.5, 0.5) to (-0.5, 0.5).
    const Polygon turned = vngeo::d2::rotated(sq, pi / 2);
    EXPECT_TRUE(near(turned.centroid(), Point2d(-0.5, 0.5), 1e-12));
    EXPECT_NEAR(turned.signedArea(), 1, 1e-12);
}

TEST(vngeoPolygon, CopiesComputeTheirOwnValues)
{
    const Polygon original(square(0, 0, 10));
    (void)original.signedArea();
    const Path &originalPiece = original.subPath(IntervalIndex(3), IntervalIndex(7));
    // The counter is shared by all polygons, so only the difference from this reading says
    // anything. It is read after the original has computed its area, which would otherwise be
    // counted as well.
    const auto before = polygonComputations.signedArea.load();
    const Polygon copy(original);
    EXPECT_EQ(polygonComputations.signedArea.load(), before) << "copying computes nothing";
    EXPECT_DOUBLE_EQ(copy.signedArea(), 100);
    EXPECT_EQ(polygonComputations.signedArea.load(), before + 1) << "the copy computes its own value";
    // Both areas are 100, so only the addresses can show that each polygon stores its own.
    EXPECT_NE(&copy.signedArea(), &original.signedArea());
    EXPECT_NE(&copy.subPath(IntervalIndex(3), IntervalIndex(7)), &originalPiece) << "the cache is not shared";
}

// Assigning a new contour must not leave sub-paths of the old contour in the cache.
TEST(vngeoPolygon, AssignmentDropsTheSubPathsOfTheOldContour)
{
    Polygon target(square(0, 0, 10));
    // Held by value, because the assignments below drop the cache that the returned reference
    // points into. The same index pair is asked for each time, so a stale entry would be found and
    // returned.
    const Path oldPiece = target.subPath(IntervalIndex(0), IntervalIndex(5));
    EXPECT_EQ(oldPiece.front().from, Point2d(0, 0));

    const Polygon other(square(100, 100, 1));
    target = other;
    const Path &copied = target.subPath(IntervalIndex(0), IntervalIndex(5));
    EXPECT_EQ(copied.front().from, Point2d(100, 100)) << "copy assignment";
    EXPECT_TRUE(vngeo::d2::isEqual(copied, other.subPath(IntervalIndex(0), IntervalIndex(5)), 1e-12));

    target = Polygon(square(-50, 0, 2));
    EXPECT_EQ(target.subPath(IntervalIndex(0), IntervalIndex(5)).front().from, Point2d(-50, 0)) << "move assignment";

    // Changing the segments in place and re-creating the values drops them too.
    target.path = square(7, 7, 3);
    // Writing to path directly goes past the assignment operators, so the stored values have to be
    // renewed by this call before anything is asked of the polygon again.
    target.assignFutures();
    EXPECT_EQ(target.subPath(IntervalIndex(0), IntervalIndex(5)).front().from, Point2d(7, 7));
}

TEST(vngeoPolygon, MovedFromPolygonDescribesTheEmptyContour)
{
    Polygon source(square(0, 0, 1));
    // Asked before the move, so that the source holds a stored value which could wrongly survive
    // in it.
    EXPECT_DOUBLE_EQ(source.signedArea(), 1);
    const Polygon target(std::move(source));
    EXPECT_DOUBLE_EQ(target.signedArea(), 1);
    EXPECT_TRUE(source.path.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.signedArea(), 0) << "no value of the old contour is left behind";
}

// A contour without area has no centroid to divide by: the centre of the contour line.
TEST(vngeoPolygon, CentroidOfAContourWithoutArea)
{
    const Polygon backAndForth(Path{Segment(Point2d(0, 0), Point2d(2, 0)), Segment(Point2d(2, 0), Point2d(0, 0))});
    ASSERT_EQ(backAndForth.signedArea(), 0);
    EXPECT_TRUE(near(backAndForth.centroid(), Point2d(1, 0), 1e-12));
    const Polygon slit = vngeo::d2::createRectangle(3, 0, 3, 4);
    EXPECT_TRUE(near(slit.centroid(), Point2d(3, 2), 1e-12));
    // Collinear corners: no area either.
    const Polygon flat(polyline({Point2d(0, 1), Point2d(1, 1), Point2d(4, 1)}));
    EXPECT_TRUE(std::isfinite(flat.centroid().x()));
    // The closed line runs over lengths 1, 3 and 4 with midpoints at x = 0.5, 2.5 and 2. Weighted
    // by length that is (0.5 + 7.5 + 8) / 8 = 2, whereas the mean of the corners would be 5/3.
    EXPECT_TRUE(near(flat.centroid(), Point2d(2, 1), 1e-12));
}

TEST(vngeoPolygon, AFailedComputationIsStoredAndPassedOn)
{
    // A circle far too large to sample: the vertex list fails, and so do the values built on it.
    const Polygon huge(circle(Point2d(0, 0), 1e12));
    EXPECT_THROW((void)huge.points(), std::length_error);
    // The vertex list has been asked for already, so its stored failure reaches the area too
    // instead of being replaced by a value.
    EXPECT_THROW((void)huge.signedArea(), std::length_error);
    EXPECT_THROW((void)huge.centroid(), std::length_error);
    EXPECT_THROW((void)huge.points(), std::length_error) << "asked again: the same failure";
    // The extent of the circle follows from its centre and radius, with no samples needed.
    EXPECT_NEAR(huge.width(), 2e12, 1) << "values that do not sample still work";
}

struct ContainsRow
{
    const char *name;
    friend void PrintTo(const ContainsRow &row, std::ostream *os) { *os << row.name; }
    Point2d point;
    bool inside;
};

class SquareContains : public testing::TestWithParam<ContainsRow>
{
};

// The arc has centre (4, 2) and radius 2, so the contour reaches x = 6 at half height. The point
// (5.5, 3.9) lies about 2.42 from that centre and is outside, although it is within the bounding
// box.
TEST_P(SquareContains, CountsRayCrossings)
{
    // A square of side 4 with a rounded right side: (0,0) (4,0) arc (4,4) (0,4).
    const Polygon p(Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(4, 4), Point2d(4, 2), ccw),
                         Segment(Point2d(4, 4), Point2d(0, 4)), Segment(Point2d(0, 4), Point2d(0, 0))});
    EXPECT_EQ(p.contains(GetParam().point, 1e-4), GetParam().inside);
    const Polygon reversedPolygon(vngeo::d2::reversed(Path(p.path)));
    EXPECT_EQ(reversedPolygon.contains(GetParam().point, 1e-4), GetParam().inside) << "either orientation";
}

// For the point (6, 2) the ray starts at 5.9999 and crosses the arc once, which is odd and so
// inside. For (0, 2) it starts at -0.0001 and crosses both the left side and the arc, which is
// even and so outside.
INSTANTIATE_TEST_SUITE_P(vngeo, SquareContains,
                         testing::Values(ContainsRow{"middle", Point2d(2, 2), true},
                                         ContainsRow{"insideTheBulge", Point2d(5.5, 2), true},
                                         ContainsRow{"outsideTheBulge", Point2d(5.5, 3.9), false},
                                         ContainsRow{"justBelowTheTop", Point2d(2, 4 - 1e-3), true},
                                         ContainsRow{"rightOfTheBulge", Point2d(6.1, 2), false},
                                         ContainsRow{"belowEverything", Point2d(2, -1), false},
                                         // The ray starts t to the left: a right edge counts
                                         // as inside, a left edge as outside.
                                         ContainsRow{"onTheRightEdge", Point2d(6, 2), true},
                                         ContainsRow{"onTheLeftEdge", Point2d(0, 2), false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(vngeoPolygon, RayThroughVertices)
{
    const Polygon diamond(polyline({Point2d(0, -2), Point2d(2, 0), Point2d(0, 2), Point2d(-2, 0)}));
    // The two sides that meet at (2, 0) must count as one crossing together. Counting both or
    // neither would give an even number and put the point outside.
    EXPECT_TRUE(diamond.contains(-1, 0, 1e-4)) << "the ray passes the vertex (2, 0) where the contour crosses";
    EXPECT_TRUE(diamond.contains(0, 1.9, 1e-4));
    // Here both sides at (0, 2) lie below the ray, so they must add an even number, unlike the
    // vertex above.
    EXPECT_FALSE(diamond.contains(-0.5, 2, 1e-4)) << "the ray touches the top vertex and turns back";
    EXPECT_FALSE(diamond.contains(-1.5, 1, 1e-4));
    // A horizontal side on the ray's line.
    const Polygon step(polyline({Point2d(0, 0), Point2d(4, 0), Point2d(4, 1), Point2d(2, 1), Point2d(2, 2),
                                 Point2d(0, 2)}));
    // The sides before and after the horizontal one, at x = 4 below the ray and x = 2 above it,
    // must make one crossing between them, and the horizontal side none.
    EXPECT_TRUE(step.contains(1, 1, 1e-4)) << "the side (4,1)-(2,1) lies along the ray";
    EXPECT_FALSE(step.contains(3, 1.5, 1e-4));
}

} // namespace

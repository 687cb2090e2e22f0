// Polygons with holes from loose segments: hand-made drawings with their defects, and
// random sheets (with open ends, crossing holes, islands in holes, bridges and stray
// loops) against shapely's polygonize of the same segments.

#include "testshapes.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

using namespace vngeotest;
using vngeo::d2::InnerOuterPolygon;

// Marks a defect point that was never written. The tests fill it in before a call and can then
// tell a reported place from none, as no drawing has coordinates of this size.
constexpr double largest = std::numeric_limits<double>::max();
const Point2d untouched(largest, largest);

// Keeps the order of the paths and of their segments. Several rows depend on it, because the order
// decides which loop or contact comes first.
Path joinedPaths(std::initializer_list<Path> paths)
{
    Path all;
    for (const Path &p : paths) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

Segment flipped(const Segment &s)
{
    // Reversing a path of one segment swaps its ends and, for an arc, its sense of turning, so the
    // same curve is run the other way.
    return vngeo::d2::reversed(Path{s}).front();
}

// The segments in a seeded random order, about half of them reversed.
Path shuffled(Path segments, unsigned seed)
{
    // One generator draws first the order and then the flips, so the seed settles both. Adding or
    // removing a segment changes the whole drawing, even with the same seed.
    std::mt19937 random(seed);
    std::shuffle(segments.begin(), segments.end(), random);
    std::bernoulli_distribution flip(0.5);
    for (Segment &s : segments) {
        if (flip(random)) {
            s = flipped(s);
        }
    }
    return segments;
}

// Compares the ends without tolerance, including the last with the first. A single segment is
// compared with itself, so a full circle passes and a lone line doesn't. An empty path does not
// count as closed.
bool closedExactly(const Path &path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!(path[i].to == path[(i + 1) % path.size()].from)) {
            return false;
        }
    }
    return !path.empty();
}

// What a drawing should give: either a region with its number of holes and outer area, or no
// region and perhaps a place. The first three fields are filled by position in the helpers below,
// so their order matters.
struct Outcome
{
    bool recognised = false;
    std::size_t holes = 0;
    double outerArea = 0;
    std::optional<Point2d> defect; // for drawings that are not recognised
};

Outcome recognised(std::size_t holes, double outerArea)
{
    return {true, holes, outerArea, std::nullopt};
}

Outcome defectAt(Point2d p)
{
    return {false, 0, 0, p};
}

// Not recognised and without a place: the function must then leave the caller's defect point as it
// was.
const Outcome noDefectPoint{};

struct DrawingRow
{
    const char *name;
    friend void PrintTo(const DrawingRow &row, std::ostream *os) { *os << row.name; }
    // A function rather than a path, so the segments are built while the test runs and afresh for
    // both calls in it.
    std::function<Path()> segments;
    // Handed on to the function under test. It decides which ends count as joined and which
    // segments are too short to matter, so the same gappy square can pass or fail by this value
    // alone.
    double tolerance;
    Outcome outcome;
};

class LooseSegments : public testing::TestWithParam<DrawingRow>
{
};

TEST_P(LooseSegments, GiveTheRegionOrTheDefect)
{
    const DrawingRow &row = GetParam();
    Point2d defect = untouched;
    const auto region = vngeo::d2::createInnerOuterPolygons(row.segments(), &defect, row.tolerance);
    // A null defect pointer is allowed and must not change whether a region is found.
    EXPECT_EQ(vngeo::d2::createInnerOuterPolygons(row.segments(), nullptr, row.tolerance).has_value(),
              region.has_value())
        << "the same answer without a defect point";
    if (row.outcome.recognised) {
        ASSERT_TRUE(region.has_value());
        // Success must not write to the defect point.
        EXPECT_EQ(defect, untouched);
        EXPECT_EQ(region->innerPolygons.size(), row.outcome.holes);
        // Relative tolerance: an outer area of 100 may be off by 0.1. That is tight enough to tell
        // the gappy square's 100.5 from a plain 100.
        EXPECT_NEAR(region->outerPolygon.area(), row.outcome.outerArea, 1e-3 * row.outcome.outerArea);
        EXPECT_TRUE(closedExactly(region->outerPolygon.path));
        for (const Polygon &hole : region->innerPolygons) {
            EXPECT_TRUE(closedExactly(hole.path));
        }
        return;
    }
    EXPECT_FALSE(region.has_value());
    // Rows with a place demand it within 1e-9, so they also settle which of several defects is
    // reported.
    if (row.outcome.defect) {
        EXPECT_TRUE(near(defect, *row.outcome.defect, 1e-9));
    } else {
        EXPECT_EQ(defect, untouched) << "no place to report";
    }
}

Path figureEight()
{
    // The sides from (0, 0) to (10, 10) and from (10, 0) to (0, 10) cross at (5, 5), where no
    // segment ends. The defect can't be found by comparing end points alone.
    return polyline({Point2d(0, 0), Point2d(10, 10), Point2d(10, 0), Point2d(0, 10)});
}

// A square whose corners miss each other by 0.05.
Path gappySquare()
{
    // Three of the four corners have the gap, the last one slanted: (0.03, 0.04) is 0.05 from (0,
    // 0). At (0, 10) the ends meet exactly.
    return {Segment(Point2d(0, 0), Point2d(10, 0)), Segment(Point2d(10.05, 0), Point2d(10, 10)),
            Segment(Point2d(10, 10.05), Point2d(0, 10)), Segment(Point2d(0, 10), Point2d(0.03, 0.04))};
}

INSTANTIATE_TEST_SUITE_P(
    vngeo, LooseSegments,
    testing::Values(
        DrawingRow{"squareInAnyOrderAndDirection", [] { return shuffled(square(0, 0, 10), 1); }, 1e-4,
                   recognised(0, 100)},
        DrawingRow{"squareWithAHole", [] { return shuffled(joinedPaths({square(0, 0, 10), square(3, 3, 4)}), 2); },
                   1e-4, recognised(1, 100)},
        DrawingRow{"holeGivenFirst", [] { return joinedPaths({square(3, 3, 4), square(0, 0, 10)}); }, 1e-4,
                   recognised(1, 100)},
        DrawingRow{"fullCircle", [] { return circle(Point2d(1, 1), 2); }, 1e-4,
                   recognised(0, 4 * std::numbers::pi)},
        DrawingRow{"discWithArcHoles",
                   [] {
                       // The second hole is made of two half circles from (3, 0) to (7, 0) and
                       // back, so arcs have to be joined to arcs, while the other two loops are
                       // full circles.
                       return shuffled(joinedPaths({circle(Point2d(0, 0), 10), circle(Point2d(-4, 0), 2, cw),
                                                    Path{Segment(Point2d(3, 0), Point2d(7, 0), Point2d(5, 0), ccw),
                                                         Segment(Point2d(7, 0), Point2d(3, 0), Point2d(5, 0), ccw)}}),
                                       3);
                   },
                   1e-4, recognised(2, 100 * std::numbers::pi)},
        // A side given twice in the same direction, and a loose speck shorter than t.
        DrawingRow{"repeatedAndShortSegmentsIgnored",
                   [] {
                       // The repeated side must be dropped before the ends are matched, or its
                       // corners would have three ends each. The speck is 0.00005 long, half the
                       // tolerance, and would otherwise be a loose end far from the square.
                       Path p = square(0, 0, 10);
                       p.push_back(p[1]);
                       p.emplace_back(Point2d(20, 20), Point2d(20.00005, 20));
                       return p;
                   },
                   1e-4, recognised(0, 100)},
        // A reversed copy is no repetition: three ends meet at (10, 0).
        DrawingRow{"reversedCopyOfASide",
                   [] { return joinedPaths({Path{flipped(square(0, 0, 10)[0])}, square(0, 0, 10)}); }, 1e-4,
                   defectAt(Point2d(10, 0))},
        DrawingRow{"openChain",
                   [] {
                       // Without its last side the square has two free ends, (0, 0) and (0, 10).
                       // The one where the chain starts is expected.
                       Path p = square(0, 0, 10);
                       p.pop_back();
                       return p;
                   },
                   1e-4, defectAt(Point2d(0, 0))},
        DrawingRow{"threeEndsAtOnePoint",
                   [] {
                       // The triangle alone would be a valid loop. The extra line makes its corner
                       // (0, 0) a meeting of three ends.
                       return joinedPaths({polyline({Point2d(0, 0), Point2d(10, 0), Point2d(5, 5)}),
                                           Path{Segment(Point2d(0, 0), Point2d(-5, 0))}});
                   },
                   1e-4, defectAt(Point2d(0, 0))},
        DrawingRow{"sharedCorner", [] { return joinedPaths({square(0, 0, 10), square(10, 10, 5)}); }, 1e-4,
                   defectAt(Point2d(10, 10))},
        DrawingRow{"figureEight", figureEight, 1e-4, defectAt(Point2d(5, 5))},
        DrawingRow{"holeTouchingTheOuter",
                   [] {
                       // The diamond's lowest corner lies in the middle of the square's bottom
                       // side, so the loops touch where only one of them has a corner.
                       return joinedPaths({square(0, 0, 10),
                                           polyline({Point2d(5, 0), Point2d(7, 2), Point2d(5, 4), Point2d(3, 2)})});
                   },
                   1e-4, defectAt(Point2d(5, 0))},
        // Loops are numbered as their chains start; the first touching pair is reported,
        // here the hole and the diamond at its last side rather than the one at its first.
        DrawingRow{"firstOfTwoContacts",
                   [] {
                       // The hole spans 10 to 30 both ways. One diamond touches its left side at
                       // (10, 20), the other its bottom side at (20, 10), and the first of them is
                       // also the earlier loop.
                       return joinedPaths({square(0, 0, 40), square(10, 10, 20), square(35, 35, 2),
                                           polyline({Point2d(10, 20), Point2d(8, 22), Point2d(6, 20), Point2d(8, 18)}),
                                           polyline({Point2d(20, 10), Point2d(22, 8), Point2d(20, 6), Point2d(18, 8)})});
                   },
                   1e-4, defectAt(Point2d(10, 20))},
        // Contacts between loops are looked for before crossings within a loop.
        DrawingRow{"contactBeforeSelfCrossing",
                   [] {
                       // The bow tie crosses itself at (5, 5) and comes earlier in the list, yet
                       // the contact of the square's right side with the diamond at (20, 17.5) is
                       // the one reported.
                       return joinedPaths(
                           {square(0, 0, 30), polyline({Point2d(2, 2), Point2d(8, 8), Point2d(8, 2), Point2d(2, 8)}),
                            square(15, 15, 5),
                            polyline({Point2d(20, 17.5), Point2d(22, 15.5), Point2d(24, 17.5), Point2d(22, 19.5)})});
                   },
                   1e-4, defectAt(Point2d(20, 17.5))},
        DrawingRow{"sideBySide", [] { return joinedPaths({square(0, 0, 10), square(20, 0, 5)}); }, 1e-4,
                   defectAt(Point2d(20, 0))},
        DrawingRow{"sideBySideOfEqualSize", [] { return joinedPaths({square(0, 0, 10), square(20, 0, 10)}); }, 1e-4,
                   defectAt(Point2d(0, 0))},
        DrawingRow{"islandInAHole",
                   [] { return joinedPaths({square(0, 0, 20), square(5, 5, 10), square(8, 8, 4)}); }, 1e-4,
                   defectAt(Point2d(8, 8))},
        // Three nested loops and a fourth apart: as many containments as loops but one, yet
        // the outer loop does not hold the fourth.
        DrawingRow{"nestedThreeAndOneApart",
                   [] { return joinedPaths({square(0, 0, 20), square(2, 2, 10), square(4, 4, 2), square(30, 0, 5)}); },
                   1e-4, defectAt(Point2d(30, 0))},
        DrawingRow{"flatHole", [] { return joinedPaths({square(0, 0, 10), circle(Point2d(5, 5), 0.005)}); }, 1e-4,
                   defectAt(Point2d(5.005, 5))},
        // The chain's corners are the starts of its segments: (0, 0), (10.05, 0), (10, 10.05), (0, 10).
        DrawingRow{"endsJoinedWithinTheTolerance", gappySquare, 0.1, recognised(0, 100.5)},
        DrawingRow{"gapsBeyondTheTolerance", gappySquare, 1e-4, defectAt(Point2d(0, 0))},
        DrawingRow{"onlyShortSegments", [] { return Path{Segment(Point2d(0, 0), Point2d(0, 0.00005))}; }, 1e-4,
                   noDefectPoint},
        DrawingRow{"noSegments", [] { return Path{}; }, 1e-4, noDefectPoint}),
    [](const auto &info) { return std::string(info.param.name); });

// Orders and senses are compared segment by segment, so this notices a change that the area checks
// of the table would let through.
TEST(vngeoLooseSegments, HolesInOrderOfFirstAppearanceWithTheirOwnSense)
{
    // The second hole's segments come first; its lines are given counter-clockwise, the
    // other hole's clockwise, and neither is turned.
    const Path clockwiseHole = vngeo::d2::reversed(square(2, 2, 2));
    const Path counterClockwiseHole = square(6, 6, 2);
    const auto region = vngeo::d2::createInnerOuterPolygons(
        joinedPaths({counterClockwiseHole, square(0, 0, 10), clockwiseHole}), nullptr, 1e-4);
    ASSERT_TRUE(region.has_value());
    ASSERT_EQ(region->innerPolygons.size(), 2u);
    // Compared exactly, which works because the corners are small whole numbers and the area comes
    // out without rounding.
    EXPECT_EQ(region->outerPolygon.area(), 100);
    EXPECT_TRUE(vngeo::d2::isEqual(region->innerPolygons[0].path, counterClockwiseHole, 1e-12));
    EXPECT_TRUE(vngeo::d2::isEqual(region->innerPolygons[1].path, clockwiseHole, 1e-12));
    // The two holes run in opposite senses, so they can't both have the sense that a normalised
    // region asks for.
    EXPECT_FALSE(region->hasNormalizedOrientation());
}

TEST(vngeoLooseSegments, ReversedSegmentsAreTurnedIntoTheChain)
{
    // A rounded square whose arcs all come reversed (clockwise, from end to start).
    Path rounded{Segment(Point2d(1, 0), Point2d(3, 0)), Segment(Point2d(3, 0), Point2d(4, 1), Point2d(3, 1), ccw),
                 Segment(Point2d(4, 1), Point2d(4, 3)), Segment(Point2d(4, 3), Point2d(3, 4), Point2d(3, 3), ccw),
                 Segment(Point2d(3, 4), Point2d(1, 4)), Segment(Point2d(1, 4), Point2d(0, 3), Point2d(1, 3), ccw),
                 Segment(Point2d(0, 3), Point2d(0, 1)), Segment(Point2d(0, 1), Point2d(1, 0), Point2d(1, 1), ccw)};
    // Lines and arcs alternate, so the odd places are the arcs. The lines stay as they are and
    // give the chain its direction.
    for (std::size_t i = 1; i < rounded.size(); i += 2) {
        rounded[i] = flipped(rounded[i]);
    }
    Point2d defect = untouched;
    const auto region = vngeo::d2::createInnerOuterPolygons(rounded, &defect, 1e-4);
    ASSERT_TRUE(region.has_value());
    const Path &outer = region->outerPolygon.path;
    // Eight segments in and eight out: none is merged, split or dropped.
    ASSERT_EQ(outer.size(), 8u);
    EXPECT_TRUE(closedExactly(outer));
    // The chain begins with the first segment given, so the arcs are at the odd places again.
    // Turned into the chain's direction, they must be counter-clockwise as they were before the
    // flip.
    for (std::size_t i = 1; i < outer.size(); i += 2) {
        EXPECT_EQ(outer[i].type, ccw) << "segment " << i;
    }
    EXPECT_GT(region->outerPolygon.signedArea(), 0) << "the chain runs the way its first segment does";
}

// ---- against shapely ----------------------------------------------------------------------------

// The rounded rectangle around c with the half sides.
Path roundedRectangleAround(Point2d c, double halfWidth, double halfHeight, double r)
{
    return roundedRectangle(c.x() - halfWidth, c.y() - halfHeight, c.x() + halfWidth, c.y() + halfHeight, r);
}

// Holes on a jittered grid of pitch 25 inside a rounded sheet: circles, rounded
// rectangles, hexagons and slots.
struct Sheet
{
    Path outer;
    // Stored row by row from the lowest, left to right, so hole i of row j has the index j *
    // columns + i. The drawings below pick neighbouring holes by this index.
    std::vector<Path> holes;
};

// A hole reaches at most 7 from its centre along each axis, and the centre moves by at most 2.
// With cells of half width 12.5, neighbours stay at least 7 apart, so an untouched sheet has no
// contacts.
Sheet randomSheet(unsigned seed, int columns, int rows)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-2, 2);
    std::uniform_real_distribution<double> size(3, 7);
    Sheet sheet;
    // The outline lies 5 outside the grid. For 6 columns and 3 rows it runs from -5 to 155 across
    // and from -5 to 80 upwards.
    sheet.outer = roundedRectangleAround(Point2d(columns * 12.5, rows * 12.5), columns * 12.5 + 5, rows * 12.5 + 5, 8);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const Point2d c(12.5 + 25 * i + jitter(random), 12.5 + 25 * j + jitter(random));
            const double r = size(random);
            switch (static_cast<int>(random() % 4)) {
            case 0: sheet.holes.push_back(circle(c, r)); break;
            // The smallest half height is 3 * 0.7 = 2.1, so the corner radius of 1.5 always fits.
            case 1: sheet.holes.push_back(roundedRectangleAround(c, r, r * 0.7, 1.5)); break;
            case 2: {
                std::vector<Point2d> corners;
                for (int k = 0; k < 6; ++k) {
                    const double a = std::numbers::pi / 3 * k;
                    corners.emplace_back(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                }
                sheet.holes.push_back(polyline(corners));
                break;
            }
            default: {
                // Half the height of the slot and also the radius of its two end arcs. For r = 6
                // the slot is 6 high and 12 long, so it reaches r to either side like the other
                // shapes.
                const double h = r * 0.5;
                sheet.holes.push_back(Path{Segment(Point2d(c.x() - h, c.y() - h), Point2d(c.x() + h, c.y() - h)),
                                           Segment(Point2d(c.x() + h, c.y() - h), Point2d(c.x() + h, c.y() + h),
                                                   Point2d(c.x() + h, c.y()), ccw),
                                           Segment(Point2d(c.x() + h, c.y() + h), Point2d(c.x() - h, c.y() + h)),
                                           Segment(Point2d(c.x() - h, c.y() + h), Point2d(c.x() - h, c.y() - h),
                                                   Point2d(c.x() - h, c.y()), ccw)});
            }
            }
        }
    }
    return sheet;
}

Path segmentsOf(const Sheet &sheet)
{
    // The outline comes first and the holes follow in their stored order. The drawings shuffle
    // this list, so the function gets no hint which segments belong together.
    Path all = sheet.outer;
    for (const Path &h : sheet.holes) {
        all.insert(all.end(), h.begin(), h.end());
    }
    return all;
}

// The defect put into a drawing on purpose. It selects which part of shapely's answer the result
// is held against.
enum class Defect { none, freeEnd, junction, islandInAHole, severalOuterLoops };

struct OracleDrawing
{
    std::string name;
    Path segments;
    Defect defect;
};

std::vector<OracleDrawing> oracleDrawings()
{
    std::vector<OracleDrawing> all;
    // Each seed gives one sheet of 18 holes and, from copies of it, variants with at most one
    // defect each, so a failure points to one kind of fault in the drawing.
    for (unsigned seed : {11u, 12u, 13u}) {
        const std::string tag = "sheet" + std::to_string(seed);
        const Sheet sheet = randomSheet(seed, 6, 3);
        const unsigned order = seed * 31;
        all.push_back({tag, shuffled(segmentsOf(sheet), order), Defect::none});

        // Some segments drawn twice the same way.
        Path repeated = shuffled(segmentsOf(sheet), order);
        repeated.insert(repeated.begin() + 9, repeated.begin(), repeated.begin() + 6);
        all.push_back({tag + "RepeatedSegments", repeated, Defect::none});

        Sheet open = sheet;
        std::size_t k = 0;
        // Skips holes made of a single segment: taking that away would remove the hole altogether
        // and leave no open end. The search has no bound, so the sheet must contain a hole of
        // several segments.
        while (open.holes[k].size() < 2) {
            ++k;
        }
        open.holes[k].erase(open.holes[k].begin());
        all.push_back({tag + "OpenEnd", shuffled(segmentsOf(open), order), Defect::freeEnd});

        // A small circle about a point on the boundary of another hole crosses it.
        Sheet crossing = sheet;
        // Holes 7 and 8 are neighbours in the second row. Hole 7 is replaced by a circle centred
        // on the boundary of hole 8, so the two outlines must cross.
        crossing.holes[7] = circle(sheet.holes[8].front().from, 2);
        all.push_back({tag + "CrossingHoles", shuffled(segmentsOf(crossing), order), Defect::junction});

        Sheet bridged = sheet;
        // Joins the starts of two neighbouring holes in the first row. At both ends the line meets
        // two hole ends, or the single joint of a full circle, which makes a junction.
        bridged.holes.push_back(Path{Segment(sheet.holes[3].front().from, sheet.holes[4].front().from)});
        all.push_back({tag + "Bridge", shuffled(segmentsOf(bridged), order), Defect::junction});

        Sheet island = sheet;
        Polygon host(sheet.holes[5]);
        // The radius of 1 fits in all four shapes. The tightest is the slot with r = 3, which is
        // still 1.5 from its centre to its sides.
        island.holes.push_back(circle(host.centroid(), 1));
        all.push_back({tag + "IslandInAHole", shuffled(segmentsOf(island), order), Defect::islandInAHole});

        Sheet stray = sheet;
        // Reaches from -60 to -40, well clear of the sheet that starts at -5. Its area of 400 is
        // used later to recognise it.
        stray.holes.push_back(square(-60, 0, 20));
        all.push_back({tag + "StrayLoop", shuffled(segmentsOf(stray), order), Defect::severalOuterLoops});
    }
    // A long sheet, whose long sides each span many cells of the spatial buckets.
    const Sheet wide = randomSheet(14, 30, 3);
    all.push_back({"wideSheet", shuffled(segmentsOf(wide), 5), Defect::none});
    Sheet onTheEdge = wide;
    // The centre lies on the sheet's bottom side at y = -5, so the circle crosses that long side
    // at (298, -5) and (302, -5). The holes above begin no lower than y = 3.5 and are not
    // involved.
    onTheEdge.holes.push_back(circle(Point2d(300, -5), 2));
    all.push_back({"wideSheetHoleOverTheEdge", shuffled(segmentsOf(onTheEdge), 5), Defect::junction});
    return all;
}

// polygonize ID faces free junctions | face ... | free ends | junctions
struct Polygonized
{
    std::vector<std::vector<double>> faces; // exterior area, hole count, hole areas
    std::vector<Point2d> freeEnds;
    std::vector<Point2d> junctions;
};

// With F faces, group 0 is the header, groups 1 to F are the faces, and the next two hold the free
// ends and the junctions. at() throws when a group is missing, so a short answer fails the test
// instead of being read past its end.
Polygonized parsePolygonized(const std::string &answer)
{
    std::vector<std::string> groups;
    // getline gives no further group after a separator at the very end, so a drawing without
    // junctions would come out one group short.
    std::istringstream in(answer + " "); // so that an empty last group is read too
    std::string group;
    while (std::getline(in, group, '|')) {
        groups.push_back(group);
    }
    Polygonized result;
    const auto header = oracleNumbers(groups.at(0), 2);
    const auto faceCount = static_cast<std::size_t>(header.at(0));
    for (std::size_t f = 0; f < faceCount; ++f) {
        result.faces.push_back(oracleNumbers(groups.at(1 + f), 0));
    }
    auto points = [](const std::vector<double> &v) {
        std::vector<Point2d> p;
        // Reads the numbers in pairs and leaves out a last one without a partner.
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            p.emplace_back(v[i], v[i + 1]);
        }
        return p;
    };
    result.freeEnds = points(oracleNumbers(groups.at(1 + faceCount), 0));
    result.junctions = points(oracleNumbers(groups.at(2 + faceCount), 0));
    return result;
}

// False for an empty list, so a defect that shapely doesn't see at all fails the check as well.
bool listed(const std::vector<Point2d> &points, Point2d p, double tolerance)
{
    return std::any_of(points.begin(), points.end(), [&](Point2d q) { return near(p, q, tolerance); });
}

// Runs the function on all drawings first, then puts all questions to shapely in one call, and
// compares only after that. The three lists filled in the first loop share the index of the
// drawing.
TEST(vngeoLooseSegments, RandomSheetsAgreeWithShapelyPolygonize)
{
    ZORV_REQUIRE_PYTHON("shapely");
    const auto drawings = oracleDrawings();
    std::vector<std::optional<InnerOuterPolygon>> regions;
    std::vector<Point2d> defects;
    std::vector<std::string> requests;
    for (const OracleDrawing &d : drawings) {
        // Reset for each drawing, so a place from the one before can't be taken for an answer.
        Point2d defect = untouched;
        regions.push_back(vngeo::d2::createInnerOuterPolygons(d.segments, &defect, 1e-4));
        defects.push_back(defect);
        requests.push_back("segments " + d.name + oracleContour(d.segments));
        requests.push_back("polygonize " + d.name);
        std::ostringstream locate;
        // Seventeen significant digits bring a double back unchanged, so shapely looks at exactly
        // the reported point.
        locate.precision(17);
        locate << "locate " << d.name << " " << defect.x() << " " << defect.y();
        // A drawing without a defect has no place to ask about, since its point still holds the
        // marker value. It asks about the origin instead, only to keep two answers for each
        // drawing.
        requests.push_back(d.defect == Defect::none ? "locate " + d.name + " 0 0" : locate.str());
    }
    const auto answers = askOracle(requests);
    // Three requests are sent for each drawing but two answers are expected, for polygonize and
    // locate. The indices 2 * i and 2 * i + 1 below hold only if this is so.
    ASSERT_EQ(answers.size(), 2 * drawings.size());
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        const OracleDrawing &d = drawings[i];
        SCOPED_TRACE(d.name);
        const Polygonized shapely = parsePolygonized(answers[2 * i]);
        const auto located = oracleNumbers(answers[2 * i + 1], 4); // depth, smallest face through the point
        ASSERT_EQ(located.size(), 2u);
        const auto &region = regions[i];
        const Point2d p = defects[i];
        switch (d.defect) {
        case Defect::none: {
            ASSERT_TRUE(region.has_value());
            EXPECT_TRUE(shapely.freeEnds.empty());
            EXPECT_TRUE(shapely.junctions.empty());
            const std::size_t holes = region->innerPolygons.size();
            // In shapely's result the inside of a hole is a face too, so a sheet with 18 holes has
            // 19 faces.
            ASSERT_EQ(shapely.faces.size(), holes + 1) << "the material and every hole";
            // Taken to be the sheet itself: its outline's area is at 0, its number of holes at 1,
            // and the areas of the holes start at 2.
            const auto &material = shapely.faces.front();
            EXPECT_NEAR(region->outerPolygon.area(), material[0], 1e-3 * material[0]);
            ASSERT_EQ(material[1], static_cast<double>(holes));
            std::vector<double> ours;
            for (const Polygon &h : region->innerPolygons) {
                ours.push_back(h.area());
            }
            // Sorting through reverse iterators puts the largest first. The areas are then
            // compared place by place, so shapely's must be listed from large to small as well.
            std::sort(ours.rbegin(), ours.rend());
            for (std::size_t k = 0; k < holes; ++k) {
                EXPECT_NEAR(ours[k], material[2 + k], 1e-3 * material[2 + k]) << "hole " << k;
            }
            break;
        }
        case Defect::freeEnd:
            ASSERT_FALSE(region.has_value());
            // An open chain has two free ends, and either of them is a right answer. The ends are
            // given points and not computed ones, so the tolerance can be small.
            EXPECT_TRUE(listed(shapely.freeEnds, p, 1e-9)) << p.x() << ", " << p.y();
            break;
        case Defect::junction:
            ASSERT_FALSE(region.has_value());
            // A crossing of arcs moves with shapely's densification of them.
            EXPECT_TRUE(listed(shapely.junctions, p, 1e-3)) << p.x() << ", " << p.y();
            break;
        case Defect::islandInAHole:
            ASSERT_FALSE(region.has_value());
            // Only the nesting depth is checked, so it doesn't matter which point of the island is
            // reported.
            EXPECT_EQ(located[0], 3) << "inside the material's outline, a hole and the island";
            break;
        case Defect::severalOuterLoops: {
            ASSERT_FALSE(region.has_value());
            EXPECT_EQ(located[0], 1) << "in no other face";
            // The square's side of 20 gives 400. The number shows that the reported point is on
            // the small loop and not on the outline of the sheet, whose depth would also be 1.
            EXPECT_NEAR(located[1], 400, 1e-9) << "on the stray square, the smaller of the two";
            break;
        }
        }
    }
}

} // namespace

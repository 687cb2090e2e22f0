// The ways of serving a nesting call that need no genetic search: the choice among them,
// the sheet counters, the circle run, the single-part placement and the outline of a
// cluster of placed instances.

#include "entry/circlerun.hpp"
#include "entry/clusteroutline.hpp"
#include "entry/nestingmode.hpp"
#include "entry/partorder.hpp"
#include "entry/sheetbookkeeping.hpp"
#include "entry/singlepart.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

using namespace vnnest;
using namespace vngeo::d2;
using vngeo::Point2d;

// The units behind a nesting call are driven directly, with records filled by hand and results
// small enough to work out on paper. nestingMode picks the way of serving; the circle run and the
// single-part placement each yield NestedSheet values, whose placements refer to records by index
// and whose multiplicity says how often the layout is used. The sheet counters and queries work on
// those same sheets, and clusterOutline on bare lists of placements. comparePartRecords is checked
// both pair by pair and as the order given to std::sort.
constexpr double pi = std::numbers::pi;

// The centre is free, so a case can put the circle away from its part's own origin and show
// whether the offset is respected.
Polygon disc(double cx, double cy, double r)
{
    const Point2d start(cx + r, cy);
    return Polygon(Path{Segment(start, start, Point2d(cx, cy), Segment::Type::arcCcw)});
}

// r is the distance from the centre to a corner, and corner 0 lies at the angle turn. Four corners
// without a turn therefore stand on a tip, and a turn of 10 degrees leaves the sides parallel to
// neither axis.
Polygon regularPolygon(int corners, double r, double turn = 0)
{
    Path path;
    for (int i = 0; i < corners; ++i) {
        const double a = turn + 2 * pi * i / corners;
        const double b = turn + 2 * pi * (i + 1) / corners;
        path.emplace_back(Point2d(r * std::cos(a), r * std::sin(a)), Point2d(r * std::cos(b), r * std::sin(b)));
    }
    return Polygon(path);
}

Polygon rectangle(double x0, double y0, double x1, double y1)
{
    return oriented(createRectangle(x0, y0, x1, y1), 1);
}

// Fills the record without the preprocessing step, so just the fields set here carry meaning.
api::PreprocessedIop part(Polygon outline, std::int32_t minCount, std::int32_t maxCount,
                          std::vector<double> rotations = {0.0}, double limitValue = 0)
{
    api::PreprocessedIop record;
    record.polygon.outerPolygon = std::move(outline);
    record.minCount = minCount;
    record.maxCount = maxCount;
    record.rotations = std::move(rotations);
    // Taken from the outline as it is now. A hole added to the record later does not change it, so
    // a case that needs another net area sets it itself.
    record.netArea = record.polygon.area();
    record.limitValue = limitValue;
    return record;
}

// The high part limit lets ordinary records through; a case that wants one refused gives it a
// larger limit value, such as 2e9, or lowers the limit.
api::GlobalSettings settingsFor(Polygon boundary, double distance = 0, double partLimit = 1e9)
{
    return api::GlobalSettings({AngleConcept::general}, std::move(boundary), distance, partLimit);
}

// A placement that is moved but not turned; a case that needs a rotation writes the matrix
// afterwards.
api::NestedPart at(std::uint32_t partIndex, double x, double y)
{
    api::NestedPart p;
    p.partIndex = partIndex;
    p.placement.origin = {x, y};
    return p;
}

TEST(NestingMode, ChoosesTheWayOfServing)
{
    const Polygon square = rectangle(0, 0, 20, 20);
    struct Case
    {
        std::string name;
        Polygon boundary;
        std::vector<api::PreprocessedIop> parts;
        // The single-part way needs one record with a maximum of one: a maximum of two or a second
        // record leads to the general search. Circles and single parts also need a sheet that is
        // an upright rectangle, as the last two rows show. An empty list counts as circles.
        NestingMode expected;
    } cases[] = {
        {"no parts", rectangle(0, 0, 100, 100), {}, NestingMode::Circles},
        {"a circle", rectangle(0, 0, 100, 100), {part(disc(5, 5, 10), 3, 3)}, NestingMode::Circles},
        {"an octagon is round", rectangle(0, 0, 100, 100), {part(regularPolygon(8, 10), 3, 3)}, NestingMode::Circles},
        {"one square once", rectangle(0, 0, 100, 100), {part(square, 1, 1)}, NestingMode::SinglePart},
        {"one square up to twice", rectangle(0, 0, 100, 100), {part(square, 1, 2)}, NestingMode::General},
        {"two squares once", rectangle(0, 0, 100, 100), {part(square, 1, 1), part(square, 1, 1)}, NestingMode::General},
        {"a circle and a square", rectangle(0, 0, 100, 100), {part(disc(0, 0, 5), 1, 1), part(square, 1, 1)},
         NestingMode::General},
        {"boundary turned by 10 degrees", regularPolygon(4, 70, 10 * pi / 180), {part(disc(0, 0, 5), 1, 1)},
         NestingMode::General},
        {"boundary not a rectangle", regularPolygon(6, 70), {part(square, 1, 1)}, NestingMode::General},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nestingMode(c.parts, settingsFor(Polygon(c.boundary))), c.expected);
    }
    EXPECT_FALSE(isRoundPart(part(square, 1, 1)));
    // The rectangle test compares side by side with the box's own rectangle: either
    // orientation passes, an extra vertex on a side does not.
    EXPECT_TRUE(isAxisParallelRectangle(createRectangle(-5, 3, 40, 17)));
    EXPECT_TRUE(isAxisParallelRectangle(rectangle(-5, 3, 40, 17)));
    // The corner at (5, 0) lies in the middle of the lower side, so the shape is the same
    // rectangle but has five segments.
    EXPECT_FALSE(isAxisParallelRectangle(Polygon(Path{Segment(Point2d(0, 0), Point2d(5, 0)), Segment(Point2d(5, 0), Point2d(10, 0)),
                                                      Segment(Point2d(10, 0), Point2d(10, 10)), Segment(Point2d(10, 10), Point2d(0, 10)),
                                                      Segment(Point2d(0, 10), Point2d(0, 0))})));
}

TEST(SheetBookkeeping, CountersAndQueries)
{
    // Four equal records with a minimum of 2 and a maximum of 5; the sheets below use the last
    // one, so an index mixed up would show.
    std::vector<api::PreprocessedIop> parts(4, part(rectangle(0, 0, 10, 10), 2, 5));
    PartCounters counters(parts.size());
    // With no sheet made yet there is nothing to repeat.
    EXPECT_FALSE(counters.canRepeatLast(parts, {}));
    const NestedSheet sheet{{at(3, 0, 0), at(3, 20, 0)}, 1};
    const std::vector<std::int64_t> added = counters.account(parts, sheet);
    // account() returns what this sheet added for each record, while placed keeps the running
    // total.
    EXPECT_EQ(added, (std::vector<std::int64_t>{0, 0, 0, 2}));
    EXPECT_EQ(counters.placed[3], 2);
    // Two placed reach the minimum of 2 but not the maximum of 5; both flags are kept per record.
    EXPECT_EQ(counters.minReached[3], 1);
    EXPECT_EQ(counters.maxReached[3], 0);
    EXPECT_EQ(counters.minReached[0], 0);
    // Another such sheet would bring the total to 4, still within 5.
    EXPECT_TRUE(counters.canRepeatLast(parts, {sheet}));
    // Now 4 are placed, and a further repeat would make 6.
    counters.account(parts, sheet);
    EXPECT_FALSE(counters.canRepeatLast(parts, {sheet})) << "2 more would exceed the maximum of 5";
    EXPECT_TRUE(counters.canRepeatLast(parts, {NestedSheet{}})) << "an empty sheet repeats for any counters";

    const std::vector<NestedSheet> sheets{sheet, NestedSheet{{at(1, 0, 0), at(3, 0, 0)}, 4}};
    // Sheets count with their multiplicity, 1 + 4.
    EXPECT_EQ(countSheets(sheets), 5u);
    // Instances here are counted once per layout, 2 + 1 = 3; with the multiplicities it would be 2
    // + 4 = 6.
    EXPECT_EQ(countPartInstancesInSheets(3, sheets), 3u);

    api::PreprocessedIop holed = part(rectangle(0, 0, 10, 10), 1, 1);
    // Set by hand to differ from the outline's area of 100, so that the two ways of measuring give
    // different ratios.
    holed.netArea = 75;
    const api::GlobalSettings settings = settingsFor(rectangle(0, 0, 20, 20));
    EXPECT_DOUBLE_EQ(wasteRatio({}, {holed}, settings, true), 1.0);
    // On the sheet of 400, two net areas of 75 cover 150, which leaves 1 - 0.375 = 0.625. With the
    // flag off, the outer areas count: 200 of 400 leave 0.5.
    EXPECT_DOUBLE_EQ(wasteRatio({at(0, 0, 0), at(0, 10, 0)}, {holed}, settings, true), 0.625);
    EXPECT_DOUBLE_EQ(wasteRatio({at(0, 0, 0), at(0, 10, 0)}, {holed}, settings, false), 0.5);
}

struct CircleRunCase
{
    std::string name;
    std::vector<api::PreprocessedIop> parts;
    bool allPartsRequired = false;
    // Per step that adds a sheet: the number of layouts, the placements per part on the
    // last layout and its multiplicity.
    struct Step
    {
        // Counts different layouts: a repeated sheet raises the multiplicity of the last one and
        // leaves this number as it was.
        std::size_t sheets;
        std::vector<std::int64_t> lastPerPart;
        std::uint32_t multiplicity;
    };
    // Empty when the very first call must already report that there is nothing to nest.
    std::vector<Step> steps;
};

TEST(CircleNestingRun, ProducesSheetsUntilTheCountsAreMet)
{
    const Polygon d = disc(5, 7, 10);
    // Five by five discs of radius 10 fill the sheet. Fifty give the same sheet twice, so one
    // layout with multiplicity 2. Of two records with 10 and 30, the first sheet takes 10 + 15 and
    // the second the remaining 15. The limit value 2e9 exceeds the part limit 1e9.
    const CircleRunCase cases[] = {
        {"five discs fill one sheet", {part(d, 5, 5)}, false, {{1, {5}, 1}}},
        {"thirty: a full sheet, then the rest", {part(d, 30, 30)}, false, {{1, {25}, 1}, {2, {5}, 1}}},
        {"fifty: the full sheet twice", {part(d, 50, 50)}, false, {{1, {25}, 1}, {1, {25}, 2}}},
        {"part over the part limit with all parts required", {part(d, 5, 5), part(d, 5, 5, {0.0}, 2e9)}, true, {}},
        {"part over the part limit left out", {part(d, 5, 5), part(d, 5, 5, {0.0}, 2e9)}, false, {{1, {5, 0}, 1}}},
        {"radius 60 does not fit", {part(disc(0, 0, 60), 1, 1)}, false, {}},
        {"two records of one disc", {part(d, 10, 10), part(d, 30, 30)}, false, {{1, {10, 15}, 1}, {2, {0, 15}, 1}}},
    };
    for (const CircleRunCase &c : cases) {
        SCOPED_TRACE(c.name);
        api::GlobalSettings settings = settingsFor(rectangle(0, 0, 100, 100));
        settings.allPartsRequired = c.allPartsRequired;
        // The table is constant and the run takes its records over, so it gets a copy.
        std::vector<api::PreprocessedIop> parts = c.parts;
        CircleNestingRun run(std::move(parts), std::move(settings));
        for (const CircleRunCase::Step &step : c.steps) {
            // Stops the test on failure, since back() below needs at least one sheet.
            ASSERT_TRUE(run.nestNext());
            ASSERT_EQ(run.sheets().size(), step.sheets);
            const NestedSheet &last = run.sheets().back();
            for (std::size_t i = 0; i < step.lastPerPart.size(); ++i) {
                EXPECT_EQ(countPartInstances(static_cast<std::uint32_t>(i), last), step.lastPerPart[i]) << "part " << i;
            }
            EXPECT_EQ(last.multiplicity, step.multiplicity);
        }
        EXPECT_FALSE(run.nestNext());
        EXPECT_FALSE(run.nestNext()) << "a finished run stays finished";
    }
}

TEST(CircleNestingRun, PlacesEachPartUnturnedAroundItsCircle)
{
    // The outline's centre is (5, 7) in its own coordinates, so a circle placed at (12, 12) needs
    // the origin (12 - 5, 12 - 7) = (7, 5), and the one at (12, 36) needs y = 29.
    CircleNestingRun run({part(disc(5, 7, 10), 2, 2)}, settingsFor(rectangle(0, 0, 100, 100), 4));
    ASSERT_TRUE(run.nestNext());
    const std::vector<api::NestedPart> &placed = run.sheets().front().placements;
    ASSERT_EQ(placed.size(), 2u);
    // Circles of radius 12 (10 and half the distance) at (12, 12) and (12, 36).
    EXPECT_NEAR(placed[0].placement.origin.x(), 7, 1e-9);
    EXPECT_NEAR(placed[0].placement.origin.y(), 5, 1e-9);
    EXPECT_NEAR(placed[1].placement.origin.y(), 29, 1e-9);
    // The parentheses keep the commas of the template arguments from splitting the macro's
    // argument.
    EXPECT_EQ(placed[1].placement.unitaryMatrix, (vngeo::Matrix<double, 2, 2>::identity()));
    EXPECT_EQ(run.items().front().remaining, 0);
}

TEST(SinglePart, KeepsTheRotationThatReachesLeast)
{
    const Polygon bar = rectangle(0, 0, 30, 10);
    struct Case
    {
        std::string name;
        Polygon boundary;
        std::vector<double> rotations;
        double limitValue;
        bool placed;
        double angle;
        Point2d origin;
    } cases[] = {
        {"upright at the left edge", rectangle(0, 0, 100, 100), {0, pi / 2}, 0, true, pi / 2, {10, 0}},
        {"only upright fits", rectangle(0, 0, 25, 100), {0, pi / 2}, 0, true, pi / 2, {10, 0}},
        {"boundary below the origin", rectangle(-100, -100, 0, 0), {0, pi / 2}, 0, true, pi / 2, {-90, -100}},
        {"boundary away from the origin", rectangle(1000, 500, 1100, 600), {0, pi / 2}, 0, true, pi / 2, {1010, 500}},
        {"a full turn is no turn", rectangle(0, 0, 100, 100), {2 * pi}, 0, true, 0, {0, 0}},
        {"over the part limit", rectangle(0, 0, 100, 100), {0, pi / 2}, 8, false, 0, {}},
        {"larger than the boundary", rectangle(0, 0, 20, 20), {0, pi / 2}, 0, false, 0, {}},
        {"no rotations", rectangle(0, 0, 100, 100), {}, 0, false, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NestedSheet> sheet =
            nestSinglePart(settingsFor(Polygon(c.boundary), 0, 5), part(bar, 1, 1, c.rotations, c.limitValue));
        // An empty optional is the answer for a part that is refused or fits at none of its
        // rotations, including an empty list of them.
        ASSERT_EQ(sheet.has_value(), c.placed);
        if (!sheet) {
            continue;
        }
        ASSERT_EQ(sheet->placements.size(), 1u);
        const vngeo::CoordinateSystem<double, 2> &p = sheet->placements.front().placement;
        // The first column of the matrix holds cosine and sine of the angle, so a full turn must
        // come out as 1 and 0.
        EXPECT_NEAR(p.unitaryMatrix(0, 0), std::cos(c.angle), 1e-12);
        EXPECT_NEAR(p.unitaryMatrix(1, 0), std::sin(c.angle), 1e-12);
        EXPECT_NEAR(p.origin.x(), c.origin.x(), 1e-9);
        EXPECT_NEAR(p.origin.y(), c.origin.y(), 1e-9);
    }
    // Half the distance kept from the lower and left edges.
    const std::optional<NestedSheet> spaced = nestSinglePart(settingsFor(rectangle(0, 0, 100, 100), 6), part(bar, 1, 1));
    ASSERT_TRUE(spaced);
    EXPECT_NEAR(spaced->placements.front().placement.origin.x(), 3, 1e-9);
    EXPECT_NEAR(spaced->placements.front().placement.origin.y(), 3, 1e-9);
}

TEST(ClusterOutline, HullOfTheInstancesWithTheirHoles)
{
    api::PreprocessedIop plain = part(rectangle(0, 0, 10, 5), 1, 1);
    api::PreprocessedIop holed = part(rectangle(0, 0, 10, 10), 1, 1);
    holed.polygon.innerPolygons.push_back(oriented(createRectangle(2, 2, 4, 4), -1));
    const std::vector<api::PreprocessedIop> parts{plain, holed};

    // Two rectangles of 10 by 5 side by side make one of 20 by 5, area 100. The corners on the
    // shared side lie on straight edges of the hull and must go, which leaves four segments.
    const InnerOuterPolygon pair = clusterOutline(parts, {at(0, 0, 0), at(0, 10, 0)});
    EXPECT_NEAR(pair.outerPolygon.signedArea(), 100, 1e-9) << "one counter-clockwise rectangle";
    EXPECT_EQ(pair.outerPolygon.path.size(), 4u);
    EXPECT_TRUE(pair.innerPolygons.empty());

    // Offset instances: the hull takes the space between them; a quarter-turned instance
    // brings its hole along, mapped.
    api::NestedPart turned = at(1, 40, 0);
    turned.placement.unitaryMatrix(0, 0) = 0;
    turned.placement.unitaryMatrix(1, 0) = 1;
    turned.placement.unitaryMatrix(0, 1) = -1;
    turned.placement.unitaryMatrix(1, 1) = 0;
    const InnerOuterPolygon group = clusterOutline(parts, {at(0, 0, 0), turned});
    EXPECT_GT(group.outerPolygon.signedArea(), 0);
    const vngeo::Box<double, 2> &box = group.outerPolygon.boundingBox();
    EXPECT_NEAR(box.lower.x(), 0, 1e-9);
    EXPECT_NEAR(box.upper.x(), 40, 1e-9);
    EXPECT_NEAR(box.upper.y(), 10, 1e-9);
    ASSERT_EQ(group.innerPolygons.size(), 1u);
    const vngeo::Box<double, 2> &hole = group.innerPolygons.front().boundingBox();
    EXPECT_NEAR(hole.lower.x(), 36, 1e-9);
    EXPECT_NEAR(hole.upper.x(), 38, 1e-9);
    EXPECT_NEAR(hole.lower.y(), 2, 1e-9);
    // The hole of 2 by 2 is taken off the area of the hull, the gap between the instances is not.
    EXPECT_NEAR(group.area(), group.outerPolygon.area() - 4, 1e-9);

    // No placements give an empty outline and not an error.
    const InnerOuterPolygon none = clusterOutline(parts, {});
    EXPECT_TRUE(none.outerPolygon.path.empty());
    EXPECT_TRUE(none.innerPolygons.empty());
}

// A hole of a by 1 has the area a, and the net area is set freely, so each sort key can be chosen
// without regard to the others. The holes may overlap, as the comparison is concerned with their
// number and areas.
api::PreprocessedIop withHoles(double netArea, std::vector<double> holeAreas)
{
    api::PreprocessedIop record = part(rectangle(0, 0, 100, 100), 1, 1);
    for (const double a : holeAreas) {
        record.polygon.innerPolygons.push_back(oriented(createRectangle(0, 0, a, 1), -1));
    }
    record.netArea = netArea;
    return record;
}

TEST(PartOrder, AreaThenHolesThenTruncatedHoleSum)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::string name;
        api::PreprocessedIop a;
        api::PreprocessedIop b;
        // The two flags give the answer for both argument orders; both false means that the
        // records are equivalent.
        bool aFirst;
        bool bFirst;
    } cases[] = {
        {"smaller net area", withHoles(5, {1, 1}), withHoles(10, {}), true, false},
        {"fewer holes at equal area", withHoles(10, {3}), withHoles(10, {1, 1}), true, false},
        // 0 -> 10 -> 20 against 0 -> 21 -> 21.
        {"truncated hole sums", withHoles(10, {10.6, 10.6}), withHoles(10, {21.5, 0.4}), true, false},
        {"equal in every key", withHoles(10, {2}), withHoles(10, {2.5}), false, false},
        {"numbers before an area that is none", withHoles(1e9, {}), withHoles(nan, {}), true, false},
        {"no area: the holes decide", withHoles(nan, {}), withHoles(nan, {1}), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comparePartRecords(c.a, c.b), c.aFirst);
        EXPECT_EQ(comparePartRecords(c.b, c.a), c.bFirst);
    }

    // Enough records for the sort's partitioning, areas that are no numbers among them.
    std::vector<api::PreprocessedIop> records;
    // Every third record from 0 to 39 has no number as its area, 14 in all. The remainders scatter
    // the other 26 over 0 to 22, so some areas occur more than once.
    for (int i = 0; i < 40; ++i) {
        records.push_back(withHoles(i % 3 == 0 ? nan : (i * 37) % 23, {}));
    }
    // std::sort needs a strict weak order. A plain less-than on the areas would not be one here,
    // because a NaN would seem equivalent to every number.
    std::sort(records.begin(), records.end(), comparePartRecords);
    const auto firstNan = std::find_if(records.begin(), records.end(), [](const auto &r) { return std::isnan(r.netArea); });
    EXPECT_TRUE(std::is_sorted(records.begin(), firstNan, comparePartRecords));
    // Together with the sorted range before it, this shows that no number follows the first NaN.
    EXPECT_TRUE(std::all_of(firstNan, records.end(), [](const auto &r) { return std::isnan(r.netArea); }));
    // The count from the loop above, so no record was lost or doubled by the sort.
    EXPECT_EQ(std::distance(firstNan, records.end()), 14);
}

} // namespace

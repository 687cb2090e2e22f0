// The travel of the head between cuts: sheet bounds, levels by travel length and by what
// the travel passes over, straight reachability, obstacle hits, the gas resume point, node
// visibility with its cache, and the recorded travel moves (feeds, levels, gas, detours and
// their rounded corners).

#include "travelsheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace traveltest;
using vncam::manufacturer::trumpf::LaserGas;
using laser::TravelObstacle;

Path line(double x0, double y0, double x1, double y1)
{
    return {Segment({x0, y0}, {x1, y1})};
}

// Starts at the origin and runs along x, for cases where the length alone decides.
Path straight(double length)
{
    return {Segment({0, 0}, {length, 0})};
}

// The edge margin is bracketed between 4.98 and 4.99 mm inside the sheet, and the outer limit lies
// 3 mm outside, where exactly 3 mm already counts. On the right side that makes 1000.4 - 4.98 =
// 995.42 still near the edge and 1000.4 + 3 = 1003.4 far outside.
TEST(TravelChecks, SheetBounds)
{
    TravelSheet sheet({}, {1000.4, 500.5, 1.0});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x;
        double y;
        bool nearEdge;
        bool farOutside;
    };
    // A NaN y makes both checks true while a NaN x leaves both false, so the result depends on
    // which way round each comparison is written. Turning one into its negated opposite keeps the
    // ordinary rows but changes the NaN rows.
    const std::vector<Case> cases{
        {500, 250, false, false},  {4.98, 250, true, false}, {4.99, 250, false, false}, {995.42, 250, true, false},
        {500, 495.52, true, false}, {500, nan, true, true},  {-2.98, 250, true, false}, {-3.0, 250, true, true},
        {1003.4, 250, true, true},  {500, 503.5, true, true}, {nan, 250, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sheet->isNearSheetEdge(c.x, c.y), c.nearEdge) << c.x << " " << c.y;
        EXPECT_EQ(sheet->isFarOutsideSheet(c.x, c.y), c.farOutside) << c.x << " " << c.y;
    }
    // The sheet on whole millimetres: 1000 wide (1000.4 rounds down), 501 high (500.5 rounds up).
    const std::vector<std::pair<IntPoint, bool>> points{
        {{0, 0}, true},    {{999, 500}, true}, {{1000, 0}, false}, {{0, 501}, false},
        {{-1, 10}, false}, {{10, -1}, false},
    };
    // The low edges belong to the sheet and the high edges do not: with a height of 501, y = 500
    // is still on it and y = 501 is off.
    for (const auto &[p, on] : points) {
        EXPECT_EQ(sheet->isOnSheet(p), on) << p.x << " " << p.y;
    }
}

// The level climbs from a minimum set by the sheet thickness up to 40. At 300 mm it is halfway: 4
// + (40 - 4) * 0.5 = 22 on the 1 mm sheet and 11 + (40 - 11) * 0.5 = 25.5 on the 10 mm sheet. The
// empty path and the 100 mm travel stay at the minimum.
TEST(TravelChecks, LevelByTravelLength)
{
    TravelSheet thin({}, {3000, 1500, 1.0});
    TravelSheet thick({}, {3000, 1500, 10.0});
    struct Case
    {
        Path path;
        double thin;
        double thick;
    };
    // The bent path of two 150 mm legs must give the same level as the straight 300 mm, so the
    // length is summed along the path. Its ends are only about 212 mm apart, which would give a
    // different level.
    const std::vector<Case> cases{
        {{}, 4.0, 11.0},
        {straight(100), 4.0, 11.0},
        {straight(300), 22.0, 11.0 + 29.0 * 0.5},
        {{Segment({0, 0}, {150, 0}), Segment({150, 0}, {150, 150})}, 22.0, 11.0 + 29.0 * 0.5},
        {straight(1000), 40.0, 40.0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(thin->travelLengthLevel(c.path), c.thin) << vngeo::d2::length(c.path);
        EXPECT_DOUBLE_EQ(thick->travelLengthLevel(c.path), c.thick) << vngeo::d2::length(c.path);
    }
    // Above 39 mm the minimum level exceeds 40: the length level stays at 40.
    TravelSheet plate({}, {3000, 1500, 45.0});
    EXPECT_DOUBLE_EQ(plate->travelLengthLevel(straight(10)), 40.0);
}

// A 100 x 100 contour at (100, 100); the travels cross it along y = 150 or run beside it.
TEST(TravelChecks, ClearanceOverContoursAndObstacles)
{
    using vngeo::d1::IndexRange;
    using vngeo::d1::IntervalIndex;
    // Enters the first contour at x = 100 after 50 mm and leaves it at x = 200 after 150 mm.
    const Path across = line(50, 150, 250, 150);
    const Path beside = line(50, 300, 250, 300);
    // Meets x = 100 after 1 mm and ends after 1.9 mm, so the whole travel lies within the first 2
    // mm.
    const Path shortCrossing = line(99, 150, 100.9, 150);
    struct Case
    {
        const char *name;
        // Puts the builder into the state of the case before the clearance is asked for. Only the
        // last case uses the analyser pointer, and it leaves the analyser switched on; a case that
        // passes false must not dereference it.
        std::function<void(laser::SheetProgramBuilder &, Analyser *)> setUp;
        Path path;
        double expected;
        bool analyser = true;
    };
    const std::vector<Case> cases{
        {"an uncut contour", [](auto &, auto *) {}, across, 0},
        {"a cut stretch of a contour", [](auto &b, auto *) { b.cutIntervals[0] = {IndexRange{IntervalIndex(0), IntervalIndex(0)}}; },
         across, 20},
        {"beside a cut stretch", [](auto &b, auto *) { b.cutIntervals[0] = {IndexRange{IntervalIndex(0), IntervalIndex(0)}}; },
         beside, 0},
        {"the first 2 mm never count",
         [](auto &b, auto *) {
             b.cutIntervals[0] = {IndexRange{IntervalIndex(0), IntervalIndex(0)}};
             b.obstaclePaths.push_back(line(100, 0, 100, 300));
         },
         shortCrossing, 0},
        {"an obstacle path", [](auto &b, auto *) { b.obstaclePaths.push_back(line(150, 0, 150, 400)); }, across, 80},
        {"a contour marked cut, without analyser", [](auto &b, auto *) { b.polygonCutValue[0] = 5; }, across, 20,
         false},
        {"beside a contour marked cut", [](auto &b, auto *) { b.polygonCutValue[0] = 5; }, beside, 0, false},
        {"a travel inside a contour marked cut", [](auto &b, auto *) { b.polygonCutValue[0] = 5; },
         line(120, 150, 180, 150), 20, false},
        {"away from the contour just cut, within 80 mm",
         [](auto &b, auto *) {
             // Going up from (150, 150) the travel crosses the contour at y = 200 after 50 mm and
             // ends after 79 mm, just short of the limit.
             b.polygonCutValue[0] = 5;
             b.currentPolygon = 0;
         },
         line(150, 150, 150, 229), 0},
        {"the same travel from another contour",
         [](auto &b, auto *) {
             // Only currentPolygon differs from the case before, which shows that the 80 mm
             // exemption belongs to the contour just cut and not to every contour near the start.
             b.polygonCutValue[0] = 5;
             b.currentPolygon = 1;
         },
         line(150, 150, 150, 229), 20},
        {"back over the contour just cut after 80 mm",
         [](auto &b, auto *) {
             // The first crossing of y = 200 comes after 50 mm and is exempt. The way back crosses
             // it again after 150 + 100 = 250 mm, and that one counts.
             b.polygonCutValue[0] = 5;
             b.currentPolygon = 0;
         },
         {Segment({150, 150}, {150, 300}), Segment({150, 300}, {150, 120})}, 20},
        {"the analyser's clearance on top",
         [](auto &b, Analyser *a) {
             // The 7 is the first of the analyser's three values and is added to 20, giving 27.
             // Without an analyser the same travel beside the same marked contour gives 0.
             b.polygonCutValue[0] = 5;
             a->clear = false;
             a->values = {7, 100, 100};
         },
         beside, 27},
    };
    for (const Case &c : cases) {
        // Each case gets a new sheet because setUp changes the builder's state. The second
        // rectangle gives currentPolygon = 1 a contour to name, and lies far from all the paths so
        // that it adds nothing itself.
        TravelSheet sheet({rectangle(100, 100, 200, 200), rectangle(1000, 100, 1100, 200)}, {}, c.analyser);
        c.setUp(*sheet, sheet.analyser.get());
        EXPECT_DOUBLE_EQ(sheet->travelClearance(c.path), c.expected) << c.name;
    }
}

TEST(TravelChecks, DirectReachability)
{
    // Contour 0 is the one to pierce next to; 1 is cut; 2 is cut but marked as no obstacle.
    TravelSheet sheet({rectangle(100, 100, 200, 200), rectangle(300, 100, 400, 200), rectangle(100, 300, 200, 400)});
    sheet->polygonCut[1] = true;
    sheet->polygonCut[2] = true;
    sheet.handler->polygonFlags[2] = 1;
    struct Case
    {
        const char *name;
        Point2d from;
        Point2d to;
        bool reachable;
    };
    // The first travel crosses x = 100 and passes only because it is 0.5 mm long. The one across
    // the cut contour 1 stops at x = 201, outside contour 0, and the one along contour 0 never
    // touches it but runs 5 mm below.
    const std::vector<Case> cases{
        {"0.5 mm is reachable whatever lies between", {99.8, 150}, {100.3, 150}, true},
        {"across the own contour", {50, 150}, {150, 150}, false},
        {"across a cut contour", {450, 150}, {201, 150}, false},
        {"across a cut contour that is no obstacle", {150, 450}, {150, 420}, true},
        {"far from every contour", {600, 600}, {600, 700}, true},
        {"along the own contour, too near it", {50, 95}, {210, 95}, false},
        {"away from the own contour", {200, 150}, {260, 150}, true},
    };
    for (const Case &c : cases) {
        // The start of the travel is not an argument: the check measures from the builder's
        // position, so this must be set before each call.
        sheet->position = c.from;
        EXPECT_EQ(sheet->isDirectlyReachable(0, c.to.x(), c.to.y()), c.reachable) << c.name;
    }
    // The margin shrinks from 30 to 15 mm for a contour held by microjoints: a travel whose
    // point at a third of the way lies 20 mm from the contour's corner.
    sheet->position = {220, 400};
    // The travel is 600 mm long, so a third of the way is (220, 200), 20 mm to the right of the
    // corner (200, 200). That is inside a margin of 30 mm and outside one of 15 mm.
    EXPECT_FALSE(sheet->isDirectlyReachable(0, 220, -200));
    // One microjoint entry for contour 0 is enough to turn the answer; position and target stay as
    // they were.
    sheet.handler->microjointPositions[0].push_back({10, 0});
    EXPECT_TRUE(sheet->isDirectlyReachable(0, 220, -200));
}

TEST(TravelChecks, ReachablePointOnRing)
{
    TravelSheet sheet({rectangle(100, 100, 200, 200), rectangle(300, 140, 320, 160)});
    const IntegerRing ring = boxRing(60, 60, 240, 240);
    sheet->position = {150, 150};
    // Straight down from the middle: the nearest ring point.
    EXPECT_EQ(sheet->findReachablePoint(0, ring), std::nullopt) << "every way out crosses the contour";
    sheet->position = {201, 150};
    // The right side of the ring is nearest, 39 mm away, so the result is the foot point on that
    // side and not a vertex.
    EXPECT_EQ(sheet->findReachablePoint(0, ring), (IntPoint{240, 150}));
    // With a cut part in the way, the first reachable vertex.
    sheet->position = {201, 150};
    sheet->polygonCut[1] = true;
    const IntegerRing wide = boxRing(60, 60, 340, 240);
    // The nearest ring points, (201, 60) and (201, 240), would lead the head along contour 0 at 1
    // mm, and both left vertices lie beyond that contour. The layout is symmetrical about y = 150,
    // so (340, 240) is as good as (340, 60) and the order of the vertices decides between them.
    EXPECT_EQ(sheet->findReachablePoint(0, wide), (IntPoint{340, 60}));
    EXPECT_EQ(sheet->findReachablePoint(0, {}), std::nullopt);
}

TEST(TravelChecks, SegmentAgainstObstacle)
{
    TravelSheet sheet({});
    // The bounding box comes first, then the outline, the same outline 3 mm wider, and the number
    // of the contour it belongs to.
    const TravelObstacle o{{100, 100, 200, 200}, boxRing(100, 100, 200, 200), boxRing(97, 97, 203, 203), 0};
    struct Case
    {
        const char *name;
        IntPoint from;
        IntPoint to;
        bool hit;
    };
    // Running along the left side at x = 100 is no hit although it lies inside the wider outline,
    // so the test uses the inner one. The diagonal through (100, 100) touches just that corner and
    // does count, while the one past the corner comes no nearer than (95, 95).
    const std::vector<Case> cases{
        {"left of the box", {0, 0}, {100, 300}, false},
        {"on the box's left side", {100, 0}, {100, 300}, false},
        {"across", {50, 150}, {250, 150}, true},
        {"into it", {50, 150}, {150, 150}, true},
        {"out of it", {150, 150}, {250, 150}, true},
        {"inside", {120, 150}, {180, 150}, true},
        {"through a corner", {50, 150}, {150, 50}, true},
        {"past a corner", {50, 140}, {140, 50}, false},
        {"above, within the box's x range", {120, 250}, {180, 250}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sheet->segmentHitsObstacle(c.from, c.to, o), c.hit) << c.name;
    }
}

TEST(TravelChecks, GasResumePoint)
{
    TravelSheet sheet({});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(sheet->gasResumePoint(0, 0, 1000, 0), (Point2d{0, 0})) << "nothing in the way";

    // An obstacle in the middle: the last clear candidate, 375 mm before the target.
    sheet.addObstacle(boxRing(400, -50, 600, 50), boxRing(397, -53, 603, 53));
    // The candidates halve the remaining interval five times. 500 is blocked, 750 and 625 have a
    // clear line to the target, 562.5 and 593.75 are blocked again, so 625 remains as the last
    // clear one.
    EXPECT_EQ(sheet->gasResumePoint(0, 0, 1000, 0), (Point2d{625, 0}));

    // The target inside an obstacle: every line is blocked; 44 mm before the target.
    TravelSheet blocked({});
    blocked.addObstacle(boxRing(1900, -100, 2100, 100), boxRing(1897, -103, 2103, 103));
    const Point2d p = blocked->gasResumePoint(0, 0, 2000, 0);
    // With every candidate blocked the halving only moves towards the target: 1000, 1500, 1750,
    // 1875, 1937.5. The last is still 62.5 mm away, so the point 44 mm before the target is taken
    // instead: 2000 - 44 = 1956.
    EXPECT_NEAR(p.x(), 1956.0, 1e-9);
    EXPECT_NEAR(p.y(), 0.0, 1e-9);
    // Nearer than 32 x 44 mm the fifth candidate itself lies within 44 mm.
    const Point2d q = blocked->gasResumePoint(1000, 0, 2000, 0);
    // Over 1000 mm the fifth candidate is 1000 / 32 = 31.25 mm before the target, already nearer
    // than 44 mm, and is kept. The changeover lies at 32 * 44 = 1408 mm.
    EXPECT_NEAR(q.x(), 2000 - 1000.0 / 32, 1e-9);
}

TEST(TravelChecks, NodeVisibilityAndItsCache)
{
    TravelSheet sheet({});
    sheet.addNode({0, 0});
    // Deliberately on the same point as node 0, to test a pair of nodes without any distance
    // between them.
    sheet.addNode({0, 0});
    sheet.addNode({300, 0});
    sheet.addNode({0, 300});
    // Start and target are not stored as nodes. They take the two numbers after the four nodes,
    // and their points are passed along with every call.
    const std::uint32_t start = 4;
    const std::uint32_t target = 5;
    const IntPoint s{0, 0};
    const IntPoint t{300, 300};
    EXPECT_FALSE(sheet->isVisible(0, 1, start, target, s, t)) << "two nodes on one point";
    // The rule for two nodes on one point does not apply to the start: it must be able to see a
    // node it stands on, or the search could not leave from there.
    EXPECT_TRUE(sheet->isVisible(start, 0, start, target, s, t)) << "the start on top of a node";
    EXPECT_TRUE(sheet->isVisible(0, 2, start, target, s, t));
    EXPECT_DOUBLE_EQ(sheet->nodeDistance(2, 3, start, target, s, t), std::hypot(300.0, 300.0));
    EXPECT_DOUBLE_EQ(sheet->nodeDistance(target, 2, start, target, s, t), 300.0);

    // Obstacles appended one by one: the cached pair is tested against the new ones alone.
    sheet.addObstacle(boxRing(10, 10, 50, 50), boxRing(7, 7, 53, 53));
    EXPECT_TRUE(sheet->isVisible(2, 3, start, target, s, t));
    // The copy records the state after one obstacle; the next call brings the stored entry up to
    // date.
    const auto entry = sheet->visibilityCache.at({2, 3});
    EXPECT_EQ(entry.checkedObstacles, 1u);
    sheet.addObstacle(boxRing(140, 140, 160, 160), boxRing(137, 137, 163, 163));
    // Asked as (3, 2) but stored under {2, 3}, so both directions share one entry. The line
    // between the nodes satisfies x + y = 300 and runs through (150, 150), the middle of the new
    // obstacle, while it misses the first one.
    EXPECT_FALSE(sheet->isVisible(3, 2, start, target, s, t));
    EXPECT_EQ(sheet->visibilityCache.at({2, 3}).checkedObstacles, 2u);
    EXPECT_FALSE(sheet->visibilityCache.at({2, 3}).visible);
    EXPECT_FALSE(sheet->isVisible(start, target, start, target, s, t));

    // The pair (0, 2) was visible above and neither obstacle lies on y = 0, so only the flag can
    // turn the answer. It has to be respected even where an earlier result exists.
    sheet->travelNodeValid[2] = false;
    EXPECT_FALSE(sheet->isVisible(0, 2, start, target, s, t)) << "an invalidated node";
}

TEST(TravelChecks, ObstacleQualification)
{
    struct Case
    {
        const char *name;
        double thickness;
        double size;
        bool analyser;
        bool accepts;
        std::uint8_t marker;
        bool qualifies;
    };
    // The first four rows vary size and thickness alone: 4 mm is enough at 1.5 mm but not at 2 mm,
    // where 6 mm is. The last three use 50 mm, so the refusal cannot come from the size.
    const std::vector<Case> cases{
        {"4 mm on a 1.5 mm sheet", 1.5, 4, true, true, 0, true},
        {"4 mm on a 2 mm sheet", 2.0, 4, true, true, 0, false},
        {"6 mm on a 2 mm sheet", 2.0, 6, true, true, 0, true},
        {"3 mm on a 1 mm sheet", 1.0, 3, true, true, 0, false},
        {"refused by the analyser", 1.0, 50, true, false, 0, false},
        {"marked as no obstacle", 1.0, 50, true, true, 1, false},
        {"without an analyser", 1.0, 50, false, true, 0, false},
    };
    for (const Case &c : cases) {
        TravelSheet sheet({rectangle(100, 100, 100 + c.size, 100 + c.size)}, {3000, 1500, c.thickness}, c.analyser);
        // The case without an analyser has nothing to configure here, and must be refused even so.
        if (sheet.analyser) {
            sheet.analyser->accepts = c.accepts;
        }
        sheet.handler->polygonFlags[0] = c.marker;
        EXPECT_EQ(sheet->qualifiesAsObstacle(0), c.qualifies) << c.name;
    }
}

// ---- travel moves -------------------------------------------------------------------------

TEST(TravelMoves, TimeWithoutDistanceRunsACircle)
{
    // A circle of 1 mm radius is 2 * pi mm long. Run in 2 s, that is 188.496 mm/min, and the
    // recorded feed has 0.5 added to it.
    const double circleFeed = 2 * std::numbers::pi / 2 * 60 + 0.5;
    EXPECT_NEAR(circleFeed, 188.996, 1e-3);
    // The circle starts and ends at the head's position with its centre 1 mm to the right, so the
    // time passes without the head ending up elsewhere. Equal end points make the length the only
    // sign of a full turn.
    const auto isCircleAt = [](const laser::Action &a, Point2d p) {
        const auto &move = std::get<laser::action::Movement>(a);
        EXPECT_EQ(move.segment.type, Segment::Type::arcCcw);
        EXPECT_EQ(move.segment.from, p);
        EXPECT_EQ(move.segment.to, p);
        EXPECT_EQ(move.segment.center, (Point2d{p.x() + 1, p.y()}));
        EXPECT_NEAR(move.segment.length, 2 * std::numbers::pi, 1e-9);
    };
    {
        // Within 0.1 µm counts as no distance.
        TravelSheet sheet({});
        sheet->position = {10, 20};
        sheet->travelTime = 2.0;
        sheet->travelTo(LaserGas::N2, false, 10.00001, 20, 0);
        ASSERT_EQ(sheet->sheet->actions.size(), 3u);
        EXPECT_DOUBLE_EQ(std::get<laser::action::Feed>(sheet->sheet->actions[0]).feed, circleFeed);
        isCircleAt(sheet->sheet->actions[1], {10, 20});
        EXPECT_EQ(sheet.dump(2), (std::vector<std::string>{"FEED(282000)"}));
        // The time budget is used up by one travel; left standing, it would slow down the next one
        // as well.
        EXPECT_EQ(sheet->travelTime, 0.0);
    }
    {
        // With the laser on: lifted and off first, the old level back afterwards.
        TravelSheet sheet({});
        sheet->position = {10, 20};
        sheet->recordLaserOn(1, "ST1", 0, 0);
        sheet->recordLevel(4.0);
        // Counted after the laser and level have been set up, so that the indices below cover only
        // what travelTo records.
        const std::size_t before = sheet->sheet->actions.size();
        sheet->travelTime = 2.0;
        sheet->travelTo(LaserGas::N2, false, 10, 20, 0);
        const std::vector<std::string> lines = sheet.dump(before);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "POSLEVEL(120)");
        EXPECT_EQ(lines[1], "LASEROFF(3)");
        EXPECT_DOUBLE_EQ(std::get<laser::action::Feed>(sheet->sheet->actions[before + 2]).feed, circleFeed);
        isCircleAt(sheet->sheet->actions[before + 3], {10, 20});
        EXPECT_EQ(lines[4], "FEED(282000)");
        EXPECT_EQ(lines[5], "POSLEVEL(4)");
    }
    {
        TravelSheet sheet({});
        sheet->travelTime = 0.01;
        // The time is positive here, yet too short for a circle to be recorded.
        sheet->travelTo(LaserGas::N2, false, 0, 0, 0);
        EXPECT_TRUE(sheet->sheet->actions.empty()) << "no time to spend";
    }
}

TEST(TravelMoves, FeedsAndLevels)
{
    struct Case
    {
        const char *name;
        double time;
        double length;
        bool laserOn;
        double minLevel;
        std::vector<std::string> expected;
    };
    // The feed is length / time * 60 + 0.5, kept between 1 and 282000 mm/min. A metre in 0.5 s
    // gives 120000.5, in 0.02 s it would be 3000000.5 and is cut to 282000, and 0.005 mm in 1 s
    // gives 0.8 and is raised to 1. Without a time budget no feed is recorded. Levels appear only
    // with the laser on, as the higher of the length level and the one asked for.
    const std::vector<Case> cases{
        {"a metre in half a second", 0.5, 1000, false, 0,
         {"FEED(120000.5)", "SYNCPOSOFF", "MOVEMENT: Line from (100, 100) to (1100, 100)", "FEED(282000)"}},
        {"at most the largest feed", 0.02, 1000, false, 0,
         {"FEED(282000)", "SYNCPOSOFF", "MOVEMENT: Line from (100, 100) to (1100, 100)", "FEED(282000)"}},
        {"slower than 1/120 mm/s", 1.0, 0.005, false, 0,
         {"FEED(1)", "SYNCPOSOFF", "MOVEMENT: Line from (100, 100) to (100.005, 100)", "FEED(282000)"}},
        {"no time budget", 0.0, 50, false, 0, {"SYNCPOSOFF", "MOVEMENT: Line from (100, 100) to (150, 100)"}},
        {"50 mm with the laser on", 0.0, 50, true, 0,
         {"SYNCPOSOFF", "POSLEVEL(4)", "LASEROFF(3)", "MOVEMENT: Line from (100, 100) to (150, 100)"}},
        {"300 mm with the laser on", 0.0, 300, true, 0,
         {"SYNCPOSOFF", "POSLEVEL(22)", "LASEROFF(3)", "MOVEMENT: Line from (100, 100) to (400, 100)"}},
        {"a higher level asked for", 0.0, 50, true, 30,
         {"SYNCPOSOFF", "POSLEVEL(30)", "LASEROFF(3)", "MOVEMENT: Line from (100, 100) to (150, 100)"}},
    };
    for (const Case &c : cases) {
        TravelSheet sheet({});
        sheet->position = {100, 100};
        if (c.laserOn) {
            sheet->recordLaserOn(1, "ST1", 0, 0);
        }
        const std::size_t before = sheet->sheet->actions.size();
        sheet->travelTime = c.time;
        sheet->travelTo(LaserGas::N2, false, 100 + c.length, 100, c.minLevel);
        EXPECT_EQ(sheet.dump(before), c.expected) << c.name;
        EXPECT_EQ(sheet->travelTime, 0.0) << c.name;
        EXPECT_EQ(sheet->position, (Point2d{100 + c.length, 100})) << c.name;
    }
}

// An obstacle between (0, 100) and (400, 100) with nodes above and below it.
struct BlockedSheet : TravelSheet
{
    // The outline stands 30 mm off the contour and the wider one 3 mm further. The base is built
    // first, so the builder exists when the head is placed level with the middle of the obstacle.
    explicit BlockedSheet(SheetSize size = {})
        : TravelSheet({rectangle(180, 80, 220, 120)}, size)
    {
        addObstacle(boxRing(150, 50, 250, 150), boxRing(147, 47, 253, 153));
        builder->position = {0, 100};
    }
};

TEST(TravelMoves, StraightWhereNothingTilts)
{
    struct Case
    {
        const char *name;
        LaserGas gas;
        bool direct;
        double thickness;
    };
    // Each row differs in one respect from a nitrogen travel that may go round: the gas, the
    // thickness or the direct flag. All of them therefore go straight through the obstacle.
    const std::vector<Case> cases{
        {"oxygen", LaserGas::O2, false, 5},
        {"air", LaserGas::AIR, false, 5},
        {"a sheet over 20 mm", LaserGas::N2, false, 20.5},
        {"a direct travel", LaserGas::N2, true, 5},
    };
    for (const Case &c : cases) {
        BlockedSheet sheet({3000, 1500, c.thickness});
        sheet->travelTo(c.gas, c.direct, 400, 100, 0);
        EXPECT_EQ(sheet.dump(), (std::vector<std::string>{"SYNCPOSOFF", "MOVEMENT: Line from (0, 100) to (400, 100)"}))
            << c.name;
    }
    TravelSheet open({});
    open->travelTo(LaserGas::N2, false, 400, 100, 0);
    EXPECT_EQ(open.dump(), (std::vector<std::string>{"SYNCPOSOFF", "MOVEMENT: Line from (0, 0) to (400, 100)"}))
        << "nitrogen without obstacles";
}

TEST(TravelMoves, DetourAroundACutPart)
{
    BlockedSheet sheet;
    sheet->travelTo(LaserGas::N2, false, 400, 100, 0);
    const auto &actions = sheet->sheet->actions;
    // Going round takes at least three movements after the positioning action; a straight travel
    // would record a single one.
    ASSERT_GE(actions.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<laser::action::SyncPositioningOff>(actions[0]));
    // Corner by corner around the grown outline, continuous, ending at the target, never
    // through the obstacle.
    Point2d at{0, 100};
    // Everything after the first action has to be a movement, which also rules out that the gas
    // was switched off. Each one must start where the last ended, within 1e-9 mm.
    for (std::size_t k = 1; k < actions.size(); ++k) {
        const auto *move = std::get_if<laser::action::Movement>(&actions[k]);
        ASSERT_NE(move, nullptr) << sheet.dump()[k];
        EXPECT_LT(std::hypot(move->segment.from.x() - at.x(), move->segment.from.y() - at.y()), 1e-9);
        at = move->segment.to;
        for (const Point2d &p : vngeo::d2::discretize(move->segment)) {
            // The comparison is strict, so touching the outline is allowed and entering it is not.
            // The points are sampled along arcs too, since a rounded corner cuts inside its node.
            EXPECT_FALSE(p.x() > 150 && p.x() < 250 && p.y() > 50 && p.y() < 150) << p.x() << " " << p.y();
        }
    }
    EXPECT_EQ(at, (Point2d{400, 100}));
}

TEST(TravelMoves, AHopelessDetourBecomesAStraightTravelWithoutGas)
{
    // A wall 2 m long: around it is more than a metre longer than straight through. The gas
    // comes back at the last candidate from which the target is in sight.
    TravelSheet sheet({}, {3000, 3000, 1.0});
    // Past either end of the wall the way is about 2030 mm instead of 200 mm, well beyond the
    // extra metre allowed.
    sheet.addObstacle(boxRing(190, 0, 210, 2000), boxRing(187, 0, 213, 2003));
    sheet->position = {100, 1000};
    sheet->travelTo(LaserGas::N2, false, 300, 1000, 0);
    // Halving the 200 mm gives 200 (blocked), 250, 225 and 212.5 (clear) and 206.25 (blocked), the
    // wall ending at x = 210. The gas is therefore back on from 212.5, and the travel is split
    // there.
    EXPECT_EQ(sheet.dump(), (std::vector<std::string>{"SYNCPOSOFF", "GASOFF", "WAIT(0.15)",
                                                      "MOVEMENT: Line from (100, 1000) to (212.5, 1000)", "GASON",
                                                      "MOVEMENT: Line from (212.5, 1000) to (300, 1000)"}));
}

TEST(TravelMoves, CornersRoundedByHalfTheShorterLeg)
{
    // From A = (100, 100) past node B = (110, 100) to C = (110, 200): legs of 10 and 100 mm,
    // radius min(5, 16) = 5.
    TravelSheet sheet({});
    // Blocks the direct line from A to C, which is at x = 103 when y = 130, but leaves x = 110
    // free. It is put into the list directly, with the same outline twice, so that B is the node
    // the test adds itself.
    sheet->obstacles.push_back({{101, 130, 109, 170}, boxRing(101, 130, 109, 170), boxRing(101, 130, 109, 170), 0});
    sheet.addNode({110, 100});
    std::vector<Segment> out;
    EXPECT_FALSE(sheet->planTravelPath({}, out, {100, 100}, {110, 200}));
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front().from, (Point2d{100, 100}));
    EXPECT_EQ(out.front().to, (Point2d{105, 100}));
    EXPECT_EQ(out.back().from, (Point2d{110, 105}));
    EXPECT_EQ(out.back().to, (Point2d{110, 200}));
    // The radius of 5 moves both tangent points 5 mm away from B, to (105, 100) and (110, 105),
    // which puts the centre at (105, 105). The first leg is left with 5 of its 10 mm.
    const Segment &corner = out[1];
    EXPECT_EQ(corner.type, Segment::Type::arcCcw);
    EXPECT_NEAR(corner.radius, 5.0, 1e-9);
    EXPECT_NEAR(corner.center.x(), 105.0, 1e-9);
    EXPECT_NEAR(corner.center.y(), 105.0, 1e-9);

    // A prefix goes first; points within 0.1 µm of the one before are dropped.
    out.clear();
    EXPECT_FALSE(sheet->planTravelPath({{90, 100}, {100, 100.00000001}}, out, {100, 100}, {110, 200}));
    // The second prefix point lies 1e-8 mm from the start, so keeping both would produce a leg of
    // practically no length, with no usable direction for rounding.
    EXPECT_EQ(out.front().from, (Point2d{90, 100}));
}

TEST(TravelMoves, LeavingThePartJustCut)
{
    // The head stands on the contour just cut, inside its obstacle; the target lies beyond
    // a second obstacle.
    TravelSheet sheet({rectangle(100, 100, 200, 200), rectangle(400, 100, 500, 200)});
    // The obstacles are added in the opposite order to the contours, so the last argument and not
    // the position in the list ties each one to its contour.
    sheet.addObstacle(boxRing(370, 70, 530, 230), boxRing(367, 67, 533, 233), 1);
    sheet.addObstacle(boxRing(70, 70, 230, 230), boxRing(67, 67, 233, 233), 0);
    sheet->polygonCut[0] = sheet->polygonCut[1] = true;
    // Marks the travel as the one that leaves the part just cut; travelTo clears it again.
    sheet->travelPending = true;
    sheet->position = {200, 150};
    sheet->travelTo(LaserGas::N2, false, 700, 150, 0);
    EXPECT_FALSE(sheet->travelPending);
    const auto &actions = sheet->sheet->actions;
    const auto &first = std::get<laser::action::Movement>(actions.at(1));
    EXPECT_EQ(first.segment.from, (Point2d{200, 150}));
    // Out towards the nearest point of the wider outline, (233, 150), whose corner is rounded
    // by 16 mm, then around the second part.
    EXPECT_EQ(first.segment.to, (Point2d{217, 150}));
    const auto &last = std::get<laser::action::Movement>(actions.back());
    EXPECT_EQ(last.segment.to, (Point2d{700, 150}));
    // The first movement is left out because it was checked above. Only the second obstacle is
    // tested: the head starts inside its own and has to cross that one to get out.
    for (std::size_t k = 2; k < actions.size(); ++k) {
        const auto &move = std::get<laser::action::Movement>(actions[k]);
        for (const Point2d &p : vngeo::d2::discretize(move.segment)) {
            EXPECT_FALSE(p.x() > 370 && p.x() < 530 && p.y() > 70 && p.y() < 230) << p.x() << " " << p.y();
        }
    }

    // Straight out when nothing else is in the way.
    TravelSheet free({rectangle(100, 100, 200, 200)});
    free.addObstacle(boxRing(70, 70, 230, 230), boxRing(67, 67, 233, 233), 0);
    free->travelPending = true;
    free->position = {200, 150};
    free->travelTo(LaserGas::N2, false, 700, 150, 0);
    // The line still runs from x = 200 to 230 through the obstacle of the part just cut, so that
    // obstacle does not force a detour.
    EXPECT_EQ(free.dump(), (std::vector<std::string>{"SYNCPOSOFF", "MOVEMENT: Line from (200, 150) to (700, 150)"}));
}

} // namespace

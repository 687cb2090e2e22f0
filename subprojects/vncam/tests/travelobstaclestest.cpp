// Cut polygons as travel obstacles: what marking a polygon cut changes, the outlines grown
// by the margins (against shapely's mitred buffer), the travel nodes they add and cover, and
// the travel search over seeded fields against networkx's shortest paths over the whole
// visibility graph, with shapely finding no travel through an obstacle.

#include "travelsheet.hpp"

#include "manufacturer/trumpf/laser/travelobstacles.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

using namespace traveltest;
using vncam::manufacturer::trumpf::LaserGas;

// Passes the box through the hull function because the expected ring is compared point by point: a
// ring with the same corners but another first corner or direction would not be equal.
IntegerRing hullOfBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return laser::convexHullOfRing(boxRing(x0, y0, x1, y1));
}

TEST(TravelObstacles, MarkingACutPolygon)
{
    using vngeo::d1::IntervalIndex;
    for (const bool withAnalyser : {false, true}) {
        // Two parts, so that the checks can tell a change to polygon 1 from one to polygon 0,
        // which has to keep its false flag and its value of -1.
        TravelSheet sheet({rectangle(100, 100, 110, 110), rectangle(300, 100, 310, 110)}, {}, withAnalyser);
        // The polygon starts with a cut interval so that the later check for an empty list shows
        // markPolygonCut clearing it.
        sheet->cutIntervals[1] = {{IntervalIndex(0), IntervalIndex(20)}};
        // Without an analyser nothing qualifies; with one, no obstacle unless asked for.
        sheet->markPolygonCut(1, 7, !withAnalyser);
        EXPECT_TRUE(sheet->polygonCut[1]);
        EXPECT_FALSE(sheet->polygonCut[0]);
        EXPECT_EQ(sheet->polygonCutValue[1], 7);
        EXPECT_EQ(sheet->polygonCutValue[0], -1);
        EXPECT_TRUE(sheet->cutIntervals[1].empty());
        EXPECT_EQ(sheet->currentPolygon, 1);
        EXPECT_TRUE(sheet->obstacles.empty());
        EXPECT_TRUE(sheet->travelNodes.empty());
        EXPECT_FALSE(sheet->travelPending);
    }
}

TEST(TravelObstacles, SquareGrownByTheMargins)
{
    struct Case
    {
        const char *name;
        bool microjoints;
        std::int32_t margin;
    };
    // Both cases use the same 10 by 10 square; the microjoint entry alone halves the margin from
    // 30 to 15. The expected outline spans 70 to 140 on both axes for the free part and 85 to 125
    // for the held one.
    for (const Case &c : {Case{"free part", false, 30}, Case{"part held by microjoints", true, 15}}) {
        TravelSheet sheet({rectangle(100, 100, 110, 110)}, {}, true);
        if (c.microjoints) {
            // One entry in the handler's list is enough to make the part count as held. It has to
            // be there before markPolygonCut, which grows the outline as it registers the
            // obstacle.
            sheet.handler->microjointPositions[0].push_back({5, 0});
        }
        sheet->markPolygonCut(0, 1, true);
        ASSERT_EQ(sheet->obstacles.size(), 1u) << c.name;
        const laser::TravelObstacle &o = sheet->obstacles.front();
        const std::int32_t m = c.margin;
        EXPECT_EQ(o.outline, hullOfBox(100 - m, 100 - m, 110 + m, 110 + m)) << c.name;
        // The outer outline lies 3 further out than the outline: 100 - 30 - 3 = 67 and 110 + 30 +
        // 3 = 143 for the free part.
        EXPECT_EQ(o.outerOutline, hullOfBox(97 - m, 97 - m, 113 + m, 113 + m)) << c.name;
        EXPECT_EQ(o.box, (std::array<std::int32_t, 4>{100 - m, 100 - m, 110 + m, 110 + m})) << c.name;
        EXPECT_EQ(o.polygon, 0);
        // The nodes are the outer outline's corners in the same order. They stay valid because
        // they lie 3 outside the outline; lying on or inside an outline is what takes a node out.
        EXPECT_EQ(sheet->travelNodes, o.outerOutline) << c.name;
        EXPECT_EQ(sheet->travelNodeValid, std::vector<bool>(4, true)) << c.name;
        EXPECT_TRUE(sheet->travelPending);
        if (!c.microjoints) {
            EXPECT_EQ(o.box[2] - o.box[0], 70);
        }
    }
}

TEST(TravelObstacles, NodesOnTheSheetOutsideEarlierOutlines)
{
    // Registered twice: a second equal obstacle, no new nodes.
    {
        TravelSheet sheet({rectangle(100, 100, 110, 110)}, {}, true);
        sheet->registerTravelObstacle(0);
        sheet->registerTravelObstacle(0);
        ASSERT_EQ(sheet->obstacles.size(), 2u);
        EXPECT_EQ(sheet->obstacles[1].outline, sheet->obstacles[0].outline);
        EXPECT_EQ(sheet->travelNodes.size(), 4u);
        // The second outline equals the first, whose own nodes lie outside it.
        EXPECT_EQ(sheet->travelNodeValid, std::vector<bool>(4, true));
    }
    // Near the sheet's corner only the corner inside the sheet becomes a node.
    {
        // The outer outline runs from 10 - 33 = -23 to 20 + 33 = 53 on both axes, so three of its
        // corners have a negative coordinate and lie off the sheet.
        TravelSheet sheet({rectangle(10, 10, 20, 20)}, {}, true);
        sheet->registerTravelObstacle(0);
        EXPECT_EQ(sheet->travelNodes, (std::vector<IntPoint>{{53, 53}}));
    }
    // A node on the new outline is taken out; one outside it stays.
    {
        TravelSheet sheet({rectangle(100, 100, 110, 110)}, {}, true);
        // The outline's left edge is at x = 70: this node lies on it, the next one a single unit
        // outside. Both come before the obstacle's own four nodes, which gives the order of the
        // six flags below.
        sheet.addNode({70, 100});
        sheet.addNode({69, 100});
        sheet->registerTravelObstacle(0);
        EXPECT_EQ(sheet->travelNodeValid, (std::vector<bool>{false, true, true, true, true, true}));
    }
    // A second part overlapping the first's outline: its outer corner inside that outline is
    // no node, and the first part's corner inside its own outline is taken out.
    {
        // The first outline covers 70 to 140 on both axes. The second covers 100 to 170 by 80 to
        // 150, with outer corners at x 97 and 173 and y 77 and 153. So (97, 77) falls inside the
        // first outline and (173, 77) beyond it, while the first part's outer corner (143, 143)
        // falls inside the second outline.
        TravelSheet sheet({rectangle(100, 100, 110, 110), rectangle(130, 110, 140, 120)}, {}, true);
        sheet->registerTravelObstacle(0);
        sheet->registerTravelObstacle(1);
        const std::vector<IntPoint> &nodes = sheet->travelNodes;
        EXPECT_EQ(std::count(nodes.begin(), nodes.end(), IntPoint{97, 77}), 0);
        EXPECT_EQ(std::count(nodes.begin(), nodes.end(), IntPoint{173, 77}), 1);
        const auto at = std::find(nodes.begin(), nodes.end(), IntPoint{143, 143});
        ASSERT_NE(at, nodes.end());
        // A covered node is still found in the list and just its flag is false, so the indices of
        // the nodes after it do not shift.
        EXPECT_FALSE(sheet->travelNodeValid[std::size_t(at - nodes.begin())]);
    }
}

Polygon polygonThrough(const std::vector<Point2d> &points)
{
    Path path;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The index wraps, so the last segment runs back to the first point and callers leave the
        // closing point out: three points give three segments.
        path.emplace_back(points[k], points[(k + 1) % points.size()]);
    }
    return Polygon(path);
}

// Writes one text line per ring: the tag, then x and y of each corner, separated by blanks. The
// Python checker is given this text, so a change of the format has to be made on both sides.
void writeRing(std::ostream &out, const char *tag, const std::vector<IntPoint> &ring)
{
    out << tag;
    for (const IntPoint &p : ring) {
        out << ' ' << p.x << ' ' << p.y;
    }
    out << '\n';
}

TEST(TravelObstacles, GrownOutlinesEqualShapelysMitredBuffer)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // The shapes differ in what they ask of the growing: a triangle with slanted sides, an L with
    // an inward corner at (330, 130), a slanted quadrilateral, a full circle of radius 30 given as
    // one arc whose ends coincide, and a quadrilateral with fractional coordinates that must be
    // brought to integers.
    const std::vector<Polygon> polygons{
        polygonThrough({{100, 100}, {180, 110}, {120, 170}}),
        polygonThrough({{300, 100}, {400, 100}, {400, 130}, {330, 130}, {330, 200}, {300, 200}}),
        polygonThrough({{600, 100}, {690, 140}, {660, 210}, {570, 170}}),
        Polygon(Path{Segment({930, 150}, {930, 150}, {900, 150}, Segment::Type::arcCcw)}),
        polygonThrough({{100.7, 400.2}, {160.3, 400.9}, {160.6, 420.4}, {100.2, 420.8}}),
    };
    TravelSheet sheet(polygons, {}, true);
    // The process number in the name keeps test processes that run at the same time from writing
    // to one another's file.
    const std::string file = testing::TempDir() + std::to_string(::getpid()) + "-travel-outlines.txt";
    std::ofstream out(file);
    for (std::uint32_t i = 0; i < polygons.size(); ++i) {
        for (const bool microjoints : {false, true}) {
            // Each pass starts from an empty microjoint list, so the polygon is registered once as
            // a free part with margin 30 and once as a held one with margin 15.
            sheet.handler->microjointPositions[i].clear();
            if (microjoints) {
                sheet.handler->microjointPositions[i].push_back({0, 0});
            }
            sheet->registerTravelObstacle(i);
            // Registering appends, so the last obstacle belongs to this pass. The reference is
            // used up before the next registration, which may move the stored obstacles.
            const laser::TravelObstacle &o = sheet->obstacles.back();
            out << "outline " << (microjoints ? 15 : 30) << '\n';
            // The part goes out as its integer ring, so the checker's buffer starts from whole
            // coordinates and not from the polygon's fractional ones.
            writeRing(out, "part", laser::integerOutline(polygons[i]));
            writeRing(out, "inner", o.outline);
            writeRing(out, "outer", o.outerOutline);
        }
    }
    // Closing flushes the stream. The checker is another process and would otherwise miss whatever
    // is still buffered here.
    out.close();
    const auto run = zorvtest::runPythonChecker(VNCAM_TRAVEL_CHECK, file);
    std::remove(file.c_str());
    EXPECT_EQ(run.status, 0) << run.output;
    // Five polygons with two margins each make ten outlines. Comparing the whole text also fails a
    // run that ended with status 0 but read fewer outlines than were written.
    EXPECT_EQ(run.output, "ok 10 outlines, 0 searches\n");
}

// Random quadrilaterals on a 1 m sheet, registered as obstacles; pairs of points outside
// every outline. The search over at most 16 nodes must find networkx's shortest path over the
// whole visibility graph, and the recorded travels must stay out of the outlines.
// The obstacles' grid answers as the scan of every obstacle: lines of every kind (short,
// across the sheet, axis-parallel, through box corners, starting or ending outside the grid,
// inside a box) against fields grown in batches, some of which fall outside the grid and
// make it rebuild, from the first obstacle and from a later one.
TEST(TravelObstacles, GridAnswersAsTheFullScan)
{
    std::mt19937 random(67);
    std::uniform_int_distribution<std::int32_t> x(0, 3000);
    std::uniform_int_distribution<std::int32_t> y(0, 1500);
    std::uniform_int_distribution<std::int32_t> side(4, 120);
    std::vector<laser::TravelObstacle> obstacles;
    laser::ObstacleGrid grid;
    const auto addBox = [&](std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
        obstacles.push_back({{x0, y0, x0 + w, y0 + h}, boxRing(x0, y0, x0 + w, y0 + h), {}, 0});
    };
    // Each number is the field size to fill up to before the far box is added, so the grid is
    // compared with 2, 11, 61 and 301 obstacles. The far box sits at x = 5001, 5010, 5060 and 5300
    // in turn.
    for (const std::size_t batch : {1, 10, 60, 300}) {
        while (obstacles.size() < batch) {
            addBox(x(random), y(random), side(random), side(random));
        }
        // One box far off the grid made so far.
        addBox(5000 + std::int32_t(batch), -2000, 30, 30);
        // The same grid object takes each larger field, so from the second batch on it holds the
        // result of earlier updates when the new obstacles arrive.
        grid.update(obstacles);
        ASSERT_EQ(grid.size(), obstacles.size());
        std::vector<std::pair<IntPoint, IntPoint>> lines;
        for (int i = 0; i < 400; ++i) {
            const IntPoint a{x(random), y(random)};
            lines.emplace_back(a, IntPoint{x(random), y(random)});
            lines.emplace_back(a, IntPoint{a.x + side(random), a.y - side(random)});
            lines.emplace_back(a, IntPoint{a.x, y(random)});
            lines.emplace_back(a, IntPoint{x(random), a.y});
            const laser::TravelObstacle &o = obstacles[std::size_t(i) % obstacles.size()];
            lines.emplace_back(IntPoint{o.box[0], o.box[1]}, IntPoint{o.box[2], o.box[3]});
            // Runs through the box's centre from 7 units outside one corner to 7 units outside the
            // opposite one. It meets both corners exactly when the box is square and passes close
            // to them otherwise.
            lines.emplace_back(IntPoint{o.box[0] - 7, o.box[3] + 7}, IntPoint{o.box[2] + 7, o.box[1] - 7});
            // Both ends lie strictly inside the box, so the line crosses none of its edges. The
            // smallest side is 4, which puts the centre 2 units from the edge and the other end 1
            // unit from it.
            lines.emplace_back(IntPoint{(o.box[0] + o.box[2]) / 2, (o.box[1] + o.box[3]) / 2},
                               IntPoint{o.box[0] + 1, o.box[1] + 1});
            lines.emplace_back(IntPoint{-9000, a.y}, IntPoint{9000, a.y + 40});
            // The end point lies inside the first far box, which covers 5001 to 5031 by -2000 to
            // -1970, while the start lies far outside the area of the random boxes.
            lines.emplace_back(IntPoint{a.x, -9000}, IntPoint{5015, -1985});
        }
        int hits = 0;
        for (const auto &[from, to] : lines) {
            // With a later first index, earlier obstacles must not count, even where the line
            // crosses them. With 11 obstacles the second pass starts at index 5.
            for (const std::size_t first : {std::size_t(0), obstacles.size() / 2}) {
                // firstObstacleHit gives the index of an obstacle, or a value not below the count
                // when the line meets none, so the comparison turns it into a yes or no like the
                // grid's answer.
                const bool scan = laser::firstObstacleHit(obstacles, from, to, first) < obstacles.size();
                ASSERT_EQ(grid.anyHit(obstacles, from, to, first), scan)
                    << batch << " obstacles, from first " << first << ", line (" << from.x << ", " << from.y
                    << ") to (" << to.x << ", " << to.y << ")";
                hits += scan ? 1 : 0;
            }
        }
        // Guards against an empty comparison: without a single hit, a grid that answers no to
        // everything would pass too.
        EXPECT_GT(hits, 0);
    }
}

// Lines that the hidden distance or the horizon of their start leave untested are hits of the
// full scan: from points between, inside and beyond the obstacles (of a crowded field, with
// obstacles too thin for a core, and of a sparse one), to random points of the area and along
// the lines that graze an outline at its corners.
TEST(TravelObstacles, LinesBeyondTheHiddenDistanceAreHits)
{
    std::mt19937 random(6767);
    std::uniform_real_distribution<double> unit(0, 1);
    // The area reaches one unit beyond the points that inArea makes, so points with a coordinate
    // of 0 still lie strictly inside it, as the filter on the targets below demands.
    const std::array<double, 4> area{-1, -1, 1501, 751};
    const auto inArea = [&] {
        return IntPoint{static_cast<std::int32_t>(unit(random) * 1500), static_cast<std::int32_t>(unit(random) * 750)};
    };
    struct Field
    {
        int columns;
        int rows;
        double smallest;
        double largest;
        bool turned;
    };
    // The obstacles sit in cells, one per cell. The first two fields have cells of 75 by 75, the
    // third of 62.5 by 62.5 with sides from 1 up, and the last of 375 by 375, which leaves wide
    // gaps.
    for (const Field &field : {Field{20, 10, 40, 70, false}, Field{20, 10, 30, 75, true}, Field{24, 12, 1, 70, false},
                               Field{4, 2, 20, 60, true}}) {
        std::vector<laser::TravelObstacle> obstacles;
        const double pitchX = 1500.0 / field.columns;
        const double pitchY = 750.0 / field.rows;
        for (int k = 0; k < field.columns * field.rows; ++k) {
            // The centre is drawn from the middle 40 percent of its cell, for example 22.5 to 52.5
            // in the first cell of 75. Neighbouring centres can come as close as 45 along an axis,
            // so obstacles with sides up to 70 may overlap.
            const double cx = pitchX * (k % field.columns + 0.3 + 0.4 * unit(random));
            const double cy = pitchY * (k / field.columns + 0.3 + 0.4 * unit(random));
            const double w = field.smallest + (field.largest - field.smallest) * unit(random);
            const double h = field.smallest + (field.largest - field.smallest) * unit(random);
            const double turn = field.turned ? unit(random) * 3.1 : 0.0;
            IntegerRing corners;
            for (const auto &[sx, sy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
                const double dx = sx * w / 2;
                const double dy = sy * h / 2;
                corners.push_back(laser::roundedPoint(cx + dx * std::cos(turn) - dy * std::sin(turn),
                                                      cy + dx * std::sin(turn) + dy * std::cos(turn)));
            }
            const IntegerRing hull = laser::convexHullOfRing(corners);
            // Fewer than three hull points enclose no area, so no obstacle is made. Indices in the
            // vector can then lag behind k, which is kept as the polygon number.
            if (hull.size() < 3) {
                continue;
            }
            std::array<std::int32_t, 4> box{hull[0].x, hull[0].y, hull[0].x, hull[0].y};
            for (const IntPoint &p : hull) {
                box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
            }
            obstacles.push_back({box, hull, {}, k});
        }
        laser::ObstacleGrid grid;
        grid.update(obstacles);
        int culled = 0;
        int finite = 0;
        std::vector<float> horizon;
        for (int i = 0; i < 250; ++i) {
            // Mostly points of the area, some on an obstacle's corner or centre, some beyond the area.
            IntPoint p = inArea();
            const laser::TravelObstacle &o = obstacles[std::size_t(i) % obstacles.size()];
            // Of the 250 start points, 50 are outline corners, 50 are box centres and 10 lie at x
            // = -40, left of the area. The remaining 140 stay random. The last case needs i % 5 to
            // be 3, so it never competes with the first two.
            if (i % 5 == 1) {
                p = o.outline[std::size_t(i) % o.outline.size()];
            } else if (i % 5 == 2) {
                p = {(o.box[0] + o.box[2]) / 2, (o.box[1] + o.box[3]) / 2};
            } else if (i % 25 == 3) {
                p = {-40, p.y};
            }
            // The call gives a distance, infinite when it can promise nothing, and fills the
            // horizon for the same start point. Both answers belong to p and must not be used with
            // another start.
            const double hidden = grid.hiddenBeyond(p, area, 400, &horizon);
            finite += std::isinf(hidden) ? 0 : 1;
            std::vector<IntPoint> targets;
            for (int j = 0; j < 250; ++j) {
                targets.push_back(inArea());
            }
            for (const laser::TravelObstacle &near : obstacles) {
                for (const IntPoint &v : near.outline) {
                    // A factor of 1 ends the line at the corner; the larger ones carry it past.
                    // From (100, 100) over the corner (110, 120), they give (110, 120), (117, 134)
                    // and (140, 180). Rounding puts some of these lines just to one side of the
                    // corner, where a wrong limit would show first.
                    for (const double stretch : {1.0, 1.7, 4.0}) {
                        const IntPoint q = laser::roundedPoint(p.x + (v.x - p.x) * stretch, p.y + (v.y - p.y) * stretch);
                        if (q.x > area[0] && q.x < area[2] && q.y > area[1] && q.y < area[3]) {
                            targets.push_back(q);
                        }
                    }
                }
            }
            for (const IntPoint &q : targets) {
                const double length = std::sqrt(double(vngeo::d2::squaredLength(q - p)));
                // The check goes one way: a line reported as hidden has to be a hit, while lines
                // left for testing may be either. An infinite distance hides nothing, as no length
                // reaches it.
                if (!(length >= hidden || laser::isBeyondHorizon(horizon, p, q))) {
                    continue;
                }
                ++culled;
                ASSERT_LT(laser::firstObstacleHit(obstacles, p, q, 0), obstacles.size())
                    << "line (" << p.x << ", " << p.y << ") to (" << q.x << ", " << q.y << "), hidden beyond "
                    << hidden;
            }
        }
        // The crowded fields hide most points from most others.
        if (field.columns > 4) {
            // These floors keep the test from passing because hardly any line was reported as
            // hidden. The sparse field is exempt, since most lines may well run free there.
            EXPECT_GT(finite, 150) << field.columns;
            EXPECT_GT(culled, 40000) << field.columns;
        }
    }
}

TEST(TravelSearch, SeededFieldsAgreeWithShortestPathsOverTheVisibilityGraph)
{
    ZORV_REQUIRE_PYTHON("shapely", "networkx");
    std::mt19937 random(6708);
    std::uniform_real_distribution<double> anywhere(0, 1000);
    std::uniform_real_distribution<double> offset(-60, 60);
    const std::string file = testing::TempDir() + std::to_string(::getpid()) + "-travel-fields.txt";
    std::ofstream out(file);
    int searches = 0;
    for (int field = 0; field < 40; ++field) {
        std::vector<Polygon> polygons;
        // Fields have one, two or three parts in turn, with centres between 150 and 850 and
        // corners up to 60 away from them along each axis.
        const int count = 1 + field % 3;
        for (int k = 0; k < count; ++k) {
            const Point2d centre{150 + anywhere(random) * 0.7, 150 + anywhere(random) * 0.7};
            std::vector<Point2d> corners;
            for (int c = 0; c < 4; ++c) {
                corners.push_back({centre.x() + offset(random), centre.y() + offset(random)});
            }
            IntegerRing grid;
            for (const Point2d &c : corners) {
                grid.push_back(laser::roundedPoint(c.x(), c.y()));
            }
            // Four random corners in the order drawn could give edges that cross. The hull gives a
            // simple convex ring of three or four corners, and fewer than three means that no part
            // is made.
            const IntegerRing hull = laser::convexHullOfRing(grid);
            if (hull.size() < 3) {
                continue;
            }
            std::vector<Point2d> points;
            for (const IntPoint &p : hull) {
                points.push_back({double(p.x), double(p.y)});
            }
            polygons.push_back(polygonThrough(points));
        }
        TravelSheet sheet(polygons, {1000, 1000, 1.0}, true);
        for (std::uint32_t i = 0; i < polygons.size(); ++i) {
            sheet->registerTravelObstacle(i);
        }
        // The comparison with the true shortest path holds while the search may look at all nodes.
        // Three parts with four outer corners each give 12 nodes, and the two ends bring them to
        // 14.
        ASSERT_LE(sheet->travelNodes.size() + 2, 16u);
        out << "field\n";
        for (const laser::TravelObstacle &o : sheet->obstacles) {
            writeRing(out, "obstacle", o.outline);
        }
        for (std::size_t n = 0; n < sheet->travelNodes.size(); ++n) {
            // The flag is written as 0 or 1, so the checker can leave covered nodes out of its
            // graph.
            out << "node " << sheet->travelNodes[n].x << ' ' << sheet->travelNodes[n].y << ' '
                << sheet->travelNodeValid[n] << '\n';
        }
        // Tests against the outer outline, which is the wider one, so neither end of a travel
        // starts inside an obstacle or in the narrow strip around it.
        const auto outside = [&](IntPoint p) {
            return std::all_of(sheet->obstacles.begin(), sheet->obstacles.end(), [&](const laser::TravelObstacle &o) {
                return laser::locateInRing(o.outerOutline, p) == laser::RingLocation::outside;
            });
        };
        for (int pair = 0; pair < 6; ++pair) {
            const IntPoint from = laser::roundedPoint(anywhere(random), anywhere(random));
            const IntPoint to = laser::roundedPoint(anywhere(random), anywhere(random));
            if (!outside(from) || !outside(to)) {
                continue;
            }
            // The two ends are not in travelNodes. They take the indices just after it, m for the
            // start and m + 1 for the goal, which makes m + 2 nodes for the search; their
            // coordinates are passed along.
            const auto m = static_cast<std::uint32_t>(sheet->travelNodes.size());
            const std::vector<std::uint32_t> nodes = sheet->searchTravelPath(m + 2, m, m + 1, {m, m + 1, from, to});
            out << "search " << from.x << ' ' << from.y << ' ' << to.x << ' ' << to.y;
            if (nodes.empty()) {
                out << " none\n";
            } else {
                EXPECT_EQ(nodes.front(), m);
                EXPECT_EQ(nodes.back(), m + 1);
                double length = 0;
                for (std::size_t k = 1; k < nodes.size(); ++k) {
                    // nodeDistance gets the ends' indices and points as well, because m and m + 1
                    // cannot be looked up in travelNodes.
                    length += sheet->nodeDistance(nodes[k - 1], nodes[k], m, m + 1, from, to);
                }
                // Seventeen significant digits carry a double through text unchanged, so the
                // checker compares the length as it was computed.
                out << ' ' << std::setprecision(17) << length << '\n';
            }
            // The same travel as recorded, sampled.
            const std::size_t before = sheet->sheet->actions.size();
            sheet->position = {double(from.x), double(from.y)};
            sheet->travelTo(LaserGas::N2, false, to.x, to.y, 0);
            out << "travel " << from.x << ' ' << from.y;
            bool split = false;
            for (std::size_t k = before; k < sheet->sheet->actions.size(); ++k) {
                // A GasOff among the new actions marks the travel as split, and the line then ends
                // with that word for the checker.
                split = split || std::holds_alternative<laser::action::GasOff>(sheet->sheet->actions[k]);
                if (const auto *move = std::get_if<laser::action::Movement>(&sheet->sheet->actions[k])) {
                    for (const Point2d &p : vngeo::d2::discretize(move->segment)) {
                        out << ' ' << p.x() << ' ' << p.y();
                    }
                    // The segment's end follows its samples, so the written line reaches it
                    // whether or not the samples include it.
                    out << ' ' << move->segment.to.x() << ' ' << move->segment.to.y();
                }
            }
            out << (split ? " split" : "") << '\n';
            ++searches;
        }
    }
    out.close();
    // Up to 40 times 6 pairs are drawn, but those with an end inside an outline are skipped. This
    // floor makes sure that enough of the 240 remain.
    ASSERT_GT(searches, 100);
    const auto run = zorvtest::runPythonChecker(VNCAM_TRAVEL_CHECK, file);
    std::remove(file.c_str());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok 0 outlines, " + std::to_string(searches) + " searches\n");
}

} // namespace

namespace {

// Searches on several threads share one visibility cache under its lock and find what one
// thread finds alone.
TEST(TravelSearch, ThreadsShareTheVisibilityCache)
{
    std::vector<Polygon> parts;
    for (int k = 0; k < 24; ++k) {
        // Parts stand on a pitch of 110 and are 30 to 34 wide and 25 high. Grown by 33 on each
        // side they leave lanes at least 10 wide between columns and 19 between rows, so travels
        // have many ways round.
        const double x = 60 + 110 * (k % 6);
        const double y = 60 + 110 * (k / 6);
        parts.push_back(rectangle(x, y, x + 30 + k % 5, y + 25));
    }
    // Builds a new sheet on each call, so the single-threaded run cannot fill the cache that the
    // threads are to share.
    const auto field = [&] {
        auto sheet = std::make_unique<TravelSheet>(parts, SheetSize{800, 600, 1.0}, true);
        for (std::uint32_t i = 0; i < parts.size(); ++i) {
            (*sheet)->registerTravelObstacle(i);
        }
        return sheet;
    };
    const std::vector<std::pair<IntPoint, IntPoint>> travels{
        {{5, 5}, {790, 590}}, {{790, 5}, {5, 590}}, {{400, 5}, {400, 590}}, {{5, 300}, {790, 300}},
        {{132, 128}, {700, 480}}, {{40, 500}, {620, 10}}};
    const auto search = [](laser::SheetProgramBuilder &b, const std::pair<IntPoint, IntPoint> &travel) {
        const auto m = static_cast<std::uint32_t>(b.travelNodes.size());
        return b.searchTravelPath(m + 2, m, m + 1, {m, m + 1, travel.first, travel.second});
    };
    const auto alone = field();
    std::vector<std::vector<std::uint32_t>> expected;
    for (const auto &travel : travels) {
        expected.push_back(search(**alone, travel));
        EXPECT_FALSE(expected.back().empty());
    }
    const auto shared = field();
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread appends to its own entry, so the outer vector
    // never moves and the results need no lock.
    std::vector<std::vector<std::vector<std::uint32_t>>> found(6);
    for (std::size_t t = 0; t < 6; ++t) {
        // The thread number is captured by value, because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < travels.size(); ++k) {
                // Each thread begins at a different travel, so different searches meet in the
                // cache at once. Thread 2 takes travels 2, 3, 4, 5, 0, 1; the comparison below
                // undoes the shift with the same formula.
                found[t].push_back(search(**shared, travels[(k + t) % travels.size()]));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < 6; ++t) {
        for (std::size_t k = 0; k < travels.size(); ++k) {
            EXPECT_EQ(found[t][k], expected[(k + t) % travels.size()]) << t << " " << k;
        }
    }
}

} // namespace

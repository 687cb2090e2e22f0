// What falls out of a sheet and what tips: net areas of cut-out pieces, the groups of
// equal parts over the slats, support hulls, levers and rises, and the clearance tests.

#include "sheetcontours.hpp"

#include "manufacturer/trumpf/laser/tiltanalysis.hpp"

#include "testsupport.hpp"
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

namespace {

using namespace vncam::manufacturer::trumpf::laser;
using namespace sheettest;
using vncam::manufacturer::trumpf::CutTechnology;
using vngeo::Point2d;

// A handler whose children and joints are set by hand.
std::unique_ptr<PartHandler> handlerOf(std::vector<Polygon> polygons, std::vector<std::vector<std::uint32_t>> children)
{
    // The polygon at position i becomes contour i, and the child lists and joints use the same
    // numbers. The handler is not processed here, so its children and joint lists are filled by
    // hand below.
    PartHandlerInput input;
    for (Polygon &p : polygons) {
        ContourItem item;
        item.polygon = std::move(p);
        input.items.push_back(std::move(item));
    }
    // Static, so that the stream passed to the constructor outlives every handler this function
    // returns.
    static std::ostringstream sink;
    auto h = std::make_unique<PartHandler>(std::move(input), nullptr, sink, sink);
    // One child list per contour, even where the caller gives fewer: three polygons with {{1},
    // {2}} leave contour 2 without children. The caller may not give more lists than polygons, or
    // the index below runs past the end.
    h->children.resize(h->polygons.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        for (const std::uint32_t c : children[i]) {
            h->children[i].emplace_back(c);
        }
    }
    // One empty joint list per contour; a test pushes a joint into the list of a contour to hold
    // that piece in its parent.
    h->microjointPositions.resize(h->polygons.size());
    return h;
}

// The foot is w wide and h1 high, the stem above it w2 wide up to the full height h. The outline
// runs counterclockwise from (x, y), with area w * h1 + w2 * (h - h1). It needs 0 < w2 < w and 0 <
// h1 < h to be an L.
Polygon lShape(double x, double y, double w, double h, double w2, double h1)
{
    return Polygon(vngeo::d2::Path{vngeo::d2::Segment({x, y}, {x + w, y}), vngeo::d2::Segment({x + w, y}, {x + w, y + h1}),
                                   vngeo::d2::Segment({x + w, y + h1}, {x + w2, y + h1}),
                                   vngeo::d2::Segment({x + w2, y + h1}, {x + w2, y + h}),
                                   vngeo::d2::Segment({x + w2, y + h}, {x, y + h}), vngeo::d2::Segment({x, y + h}, {x, y})});
}

// Three nested squares of area 10000, 100 and 4: contour 1 is a hole in contour 0, and contour 2 a
// hole in the slug of contour 1.
TEST(NetArea, HolesFallOutAndJointsKeepTheirSlugs)
{
    struct Case
    {
        const char *name;
        // Numbers of the contours that get a joint and so stay in the sheet.
        std::vector<std::size_t> jointed;
        double area;
        Point2d centroid;
    };
    // Area moments are subtracted like areas: (500000 - 500) / 9900 is about 50.45, so losing the
    // corner hole moves the centroid away from that corner. A held slug loses only its own 2 by 2
    // hole, which gives 10000 - 4 = 9996 and a centroid near 50.02.
    const double c = (10000 * 50 - 100 * 5) / 9900.0;
    const Case cases[] = {
        {"the hole falls out", {}, 9900, {c, c}},
        {"the hole is held", {1}, 9996, {(10000 * 50 - 4 * 5) / 9996.0, (10000 * 50 - 4 * 5) / 9996.0}},
    };
    for (const Case &k : cases) {
        // A new handler for each case, because a net area once computed is stored and joints added
        // later would not show in it.
        auto h = handlerOf({rectangle(0, 0, 100, 100), rectangle(0, 0, 10, 10), rectangle(4, 4, 6, 6)}, {{1}, {2}});
        for (const std::size_t j : k.jointed) {
            h->microjointPositions[j].push_back({0, 1});
        }
        const NetAreaAndCentroid net = h->netAreaAndCentroid(PolygonDescriptor(0));
        EXPECT_NEAR(net.area, k.area, 1e-9) << k.name;
        EXPECT_NEAR(net.centroid.x(), k.centroid.x(), 1e-9) << k.name;
        EXPECT_NEAR(net.centroid.y(), k.centroid.y(), 1e-9) << k.name;
        EXPECT_TRUE(h->netAreaComputed[0]) << k.name;
        // A second computation stores the same values.
        {
            // The direct call is made with the mutex held, and the inner scope releases it before
            // the stored value is read. Equality is exact: a second run that started from the
            // stored 9900 and took the hole off again would give 9800.
            const std::lock_guard lock(*h->netAreaMutex);
            h->computeAreaCentroid(PolygonDescriptor(0));
        }
        EXPECT_EQ(h->netArea[0], net.area) << k.name;
    }
    // Held without a hole in its slug: the square's own values.
    auto held = handlerOf({rectangle(0, 0, 100, 100), rectangle(0, 0, 10, 10)}, {{1}});
    // A held slug without holes gives back its full area, so nothing is taken from the parent's
    // 10000.
    held->microjointPositions[1].push_back({3, 2});
    const NetAreaAndCentroid whole = held->netAreaAndCentroid(PolygonDescriptor(0));
    EXPECT_NEAR(whole.area, 10000, 1e-9);
    EXPECT_NEAR(whole.centroid.x(), 50, 1e-9);

    // Holes that take the whole area: the centroid is (0, 0), the negative value is kept.
    auto emptied = handlerOf({rectangle(0, 0, 10, 10), rectangle(0, 0, 10, 6), rectangle(0, 5, 10, 10)}, {{1, 2}});
    // The holes of 60 and 50 overlap between y = 5 and y = 6, yet each is taken off in full: 100 -
    // 60 - 50 = -10. A centroid divided by such an area would mean nothing, hence the fixed (0,
    // 0).
    const NetAreaAndCentroid none = emptied->netAreaAndCentroid(PolygonDescriptor(0));
    EXPECT_NEAR(none.area, -10, 1e-9);
    EXPECT_EQ(none.centroid, Point2d(0, 0));
    EXPECT_TRUE(emptied->netAreaComputed[0]);
}

// Seeded trees of holes and islands: every contour holds up to three smaller ones side by
// side, some held by joints; the regions against shapely's.
TEST(NetArea, SeededHolesAndIslandsAgainstShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // The seed is fixed, so a failing piece comes back on the next run.
    std::mt19937_64 seeds(0x51ed2705);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::string file = zorvtest::makeTempDir("netarea") + "/pieces.txt";
    std::ofstream out(file);
    // Seventeen significant digits let the checker read back exactly the doubles used here.
    out.precision(17);
    constexpr int pieces = 30;
    for (int piece = 0; piece < pieces; ++piece) {
        // Rings, parents and children are indexed alike and must grow together. Ring 0 is the
        // piece itself, and its parent -1 marks the root.
        std::vector<Polygon> rings{rectangle(0, 0, 1000, 600 + 100 * unit(seeds))};
        std::vector<std::int32_t> parents{-1};
        std::vector<std::vector<std::uint32_t>> children{{}};
        // Breadth first: children in equal columns of their parent's box, shrunk at random.
        for (std::size_t i = 0; i < rings.size() && rings.size() < 40; ++i) {
            // The box is a copy, so it stays valid while the loop below appends to rings. The
            // limit of 40 is tested before a ring gets its children, so a tree can end with up to
            // 42 rings.
            const vngeo::Box2d box = rings[i].boundingBox();
            const int count = static_cast<int>(unit(seeds) * 4);
            // With a count of 0 the loop below does not run; the maximum only keeps the division
            // defined.
            const double w = (box.upper.x() - box.lower.x()) / std::max(count, 1);
            for (int k = 0; k < count; ++k) {
                // Each side gives up 5 to 15 percent of the column, so neighbours stay at least a
                // tenth of a column apart and siblings never touch.
                const double x0 = box.lower.x() + k * w + w * (0.05 + 0.1 * unit(seeds));
                const double x1 = box.lower.x() + (k + 1) * w - w * (0.05 + 0.1 * unit(seeds));
                const double y0 = box.lower.y() + (box.upper.y() - box.lower.y()) * (0.05 + 0.1 * unit(seeds));
                const double y1 = box.upper.y() - (box.upper.y() - box.lower.y()) * (0.05 + 0.1 * unit(seeds));
                // Children under 1 in width or height are dropped, which also ends deep nesting.
                if (x1 - x0 < 1 || y1 - y0 < 1) {
                    continue;
                }
                // The size before the push is the number the new ring is about to get, so this
                // line has to come first.
                children[i].push_back(static_cast<std::uint32_t>(rings.size()));
                rings.push_back(k % 2 == 0 ? rectangle(x0, y0, x1, y1) : lShape(x0, y0, x1 - x0, y1 - y0, (x1 - x0) / 2, (y1 - y0) / 3));
                parents.push_back(static_cast<std::int32_t>(i));
                children.emplace_back();
            }
        }
        auto h = handlerOf(rings, children);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            // The root is never held, and the short circuit draws no random number for it. About
            // four in ten of the other rings get a joint.
            const bool held = i > 0 && unit(seeds) < 0.4;
            if (held) {
                h->microjointPositions[i].push_back({0, 1});
            }
            // One line per ring: its number, its parent, whether it is held, then its vertices as
            // x y pairs. The net line after the rings closes the piece.
            out << "ring " << i << ' ' << parents[i] << ' ' << held;
            for (const Point2d &p : rings[i].points()) {
                out << ' ' << p.x() << ' ' << p.y();
            }
            out << '\n';
        }
        const NetAreaAndCentroid net = h->netAreaAndCentroid(PolygonDescriptor(0));
        out << "net " << net.area << ' ' << net.centroid.x() << ' ' << net.centroid.y() << '\n';
    }
    // Closing flushes the stream; the checker would otherwise read a file cut short.
    out.close();
    const auto run = zorvtest::runPythonChecker(VNCAM_NET_AREA_CHECK, file);
    EXPECT_EQ(run.status, 0) << run.output;
    // The count shows that the checker went through all 30 pieces and did not stop early with a
    // good status.
    EXPECT_EQ(run.output, "ok " + std::to_string(pieces) + "\n");
}

// ---- tilt analysis ----------------------------------------------------------------------------

struct Analysis
{
    // The analysis sees the same handler through a const pointer. Tests keep this mutable one to
    // change classes, flags and links beneath it.
    std::shared_ptr<PartHandler> handler;
    std::unique_ptr<TiltAnalysis> tilt;

    Analysis(std::vector<Contour> contours, SlatConfiguration slats, TiltParameters parameters = {},
             CutTechnology technology = {})
    {
        Sheet sheet(contours);
        // An expectation and not an assertion, since gtest's fatal assertions return from the
        // function and cannot be used in a constructor. The handler is processed before the
        // analysis gets it, because the groups are built from its shape classes.
        EXPECT_TRUE(sheet.handler->process()) << sheet.errors.str();
        // The handler is moved out of the local sheet, which ends with this constructor.
        handler = std::shared_ptr<PartHandler>(std::move(sheet.handler));
        std::shared_ptr<const PartHandler> shared = handler;
        tilt = std::make_unique<TiltAnalysis>(parameters, std::move(technology), "L41", std::move(shared),
                                              std::move(slats));
    }
};

std::vector<Contour> outlines(std::initializer_list<Polygon> polygons)
{
    std::vector<Contour> out;
    for (const Polygon &p : polygons) {
        out.push_back({p, outer});
    }
    return out;
}

TEST(TiltAnalysis, GroupsOverPeriodicAndExactSlats)
{
    // Residues 50, 50 and -50 of the first vertex's x under a pitch of 100.
    Analysis periodic(outlines({rectangle(50.7, 0, 60.7, 10), rectangle(150.2, 300, 160.2, 310),
                                rectangle(-50, 600, -40, 610), circle(50, 900, 5)}),
                      PeriodicSlats{0, 100});
    // The residue keeps its sign, so 50 and -50 make two groups although they lie one whole pitch
    // apart. The circle has another shape and stays alone.
    EXPECT_EQ(periodic.tilt->groups, (std::vector<std::vector<std::uint32_t>>{{0, 1}, {2}, {3}}));
    EXPECT_EQ(periodic.tilt->groupOf, (std::vector<std::uint32_t>{0, 0, 1, 2}));
    // The representative is the first contour of the group, not the group's number: contour 2 lies
    // in group 1 and represents itself.
    EXPECT_EQ(periodic.tilt->groupRepresentative(1), 0U);
    EXPECT_EQ(periodic.tilt->groupRepresentative(2), 2U);

    // Slats at 100, 200, 300: a slat within 1e-4 of an end belongs to the signature.
    const std::vector<ExactSlatPosition> slats{{100, 1, 2}, {200, 1, 2}, {300, 1, 2}};
    // Contours 0 and 1 begin 4.7 and 4.1 before their first slat, and both count as 5. Contour 2
    // begins 0.00005 past slat 100 and still has it at 0, while contour 4 begins 0.0002 past slat
    // 200 and has none. Contours 5 and 6 try the same tolerance at the right end.
    Analysis exact(outlines({rectangle(95.3, 0, 210, 10), rectangle(195.9, 100, 310, 110),
                             rectangle(100.00005, 200, 150, 210), rectangle(200.00005, 300, 250, 310),
                             rectangle(200.0002, 400, 250, 410), rectangle(50, 500, 99.99995, 510),
                             rectangle(150, 600, 199.9998, 610)}),
                   makeExactSlats(slats, 0));
    // One shape class for all, so that only the signatures decide.
    exact.handler->contourClass.assign(exact.handler->polygons.size(), 0);
    // The constructor has already grouped by the classes found in processing, so a change of
    // contourClass shows only after a rebuild.
    exact.tilt->rebuildGroups();
    // (5, 105), (5, 105); (0), (0); none; (50); none.
    EXPECT_EQ(exact.tilt->groups, (std::vector<std::vector<std::uint32_t>>{{0, 1}, {2, 3}, {4, 6}, {5}}));
    for (std::uint32_t i = 0; i < 7; ++i) {
        // The representative is the lowest number in its group and represents itself, so asking
        // twice changes nothing.
        const std::uint32_t r = exact.tilt->groupRepresentative(i);
        EXPECT_LE(r, i);
        EXPECT_EQ(exact.tilt->groupRepresentative(r), r);
    }
    // Other shape classes never share a group.
    exact.handler->contourClass = {0, 1, 0, 1, 0, 1, 0};
    exact.tilt->rebuildGroups();
    EXPECT_EQ(exact.tilt->groups,
              (std::vector<std::vector<std::uint32_t>>{{0}, {1}, {2}, {3}, {4, 6}, {5}}));
}

TEST(TiltAnalysis, SlatMakersConversionsAndThePitchRefusal)
{
    TiltParameters p;
    // The pitch is cut to a whole number: shifts run from 0 to 49 for 49.9. The two-argument form
    // cuts towards zero as well, so -2.7 becomes -2 and not -3.
    p.slatPitch = 49.9;
    const PeriodicSlats pitch = makePeriodicSlats(p);
    EXPECT_EQ(pitch.shiftBegin, 0);
    EXPECT_EQ(pitch.shiftEnd, 49);
    const PeriodicSlats range = makePeriodicSlats(-2.7, 10.9);
    EXPECT_EQ(range.shiftBegin, -2);
    EXPECT_EQ(range.shiftEnd, 10);
    // The edge inset is rounded up to a whole number, unlike the shifts.
    EXPECT_EQ(makeExactSlats({}, 2.1).edgeInset, 3);

    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it gives exactly 1 in
    // floating point, so rounding by adding a half and cutting would return 1 where 0 is right.
    const std::pair<double, double> rounding[] = {{12.5, 13}, {-12.5, -13}, {0.49999999999999994, 0}, {-0.5, -1}};
    for (const auto &[value, rounded] : rounding) {
        EXPECT_EQ(roundHalfAway(value), rounded) << value;
    }
    // Fractions are cut towards zero before the range counts, so 2147483647.9 still fits. Values
    // out of range and NaN give the smallest int32, where a plain C++ cast would be undefined.
    const std::pair<double, std::int32_t> conversions[] = {
        {2147483647.9, 2147483647}, {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
        {3e9, std::numeric_limits<std::int32_t>::min()}, {-3e9, std::numeric_limits<std::int32_t>::min()},
        {std::nan(""), std::numeric_limits<std::int32_t>::min()}, {-7.9, -7}};
    for (const auto &[value, converted] : conversions) {
        EXPECT_EQ(toInt32(value), converted) << value;
    }

    // Each pair spoils one pitch and leaves the other valid. NaN compares false with everything,
    // so a test written as "less than 1" would let it through.
    for (const auto &[slat, tooth] : {std::pair{0.5, 15.0}, std::pair{100.0, 0.99}, std::pair{std::nan(""), 15.0}}) {
        TiltParameters bad;
        bad.slatPitch = slat;
        bad.toothPitch = tooth;
        try {
            Analysis a(outlines({rectangle(0, 0, 10, 10)}), PeriodicSlats{0, 1}, bad);
            // Reached only if the constructor accepts the pitches; without it a refusal that never
            // came would pass unnoticed.
            ADD_FAILURE() << slat << ' ' << tooth;
        } catch (const VNexception &e) {
            EXPECT_EQ(e.what(), "TiltAnalysis: slatPitch and toothPitch must be at least 1");
        }
    }
}

TEST(TiltAnalysis, SupportHulls)
{
    // One crossing becomes a support of two points: the crossing and its copy 1 mm right.
    EXPECT_EQ(TiltAnalysis::supportPointsHull({{10, 0, 3}}, 0, 15), (SupportHull{{10, 0}, {11, 0}, {10, 0}}));
    // A crossing without a tooth inside gives its ends; floor division puts the first tooth
    // of -7 at 0.
    EXPECT_EQ(TiltAnalysis::supportPointsHull({{0, 1, 3}, {5, 1, 3}}, 0, 15),
              (SupportHull{{0, 1}, {5, 1}, {5, 3}, {0, 3}, {0, 1}}));
    // The teeth are the multiples of 15 inside the crossing: -15 lies below -7 and 30 above 20,
    // which leaves 0 and 15. The hull spans these teeth and not the ends of the crossing.
    const SupportHull teeth = TiltAnalysis::supportPointsHull({{0, -7, 20}, {50, -7, 20}}, 0, 15);
    // Hulls are closed, with the first point repeated at the end, and run counterclockwise.
    EXPECT_EQ(teeth, (SupportHull{{0, 0}, {50, 0}, {50, 15}, {0, 15}, {0, 0}}));
    // Phase 4 of the same crossing: teeth at 4 and 19; at yMax exactly the top counts.
    EXPECT_EQ(TiltAnalysis::supportPointsHull({{0, -7, 19}, {50, -7, 19}}, 4, 15),
              (SupportHull{{0, 4}, {50, 4}, {50, 19}, {0, 19}, {0, 4}}));

    // The edge inset moves the outermost slats in.
    TiltParameters p;
    // With an inset of 3 the first slat moves from 100 to 103 and the last from 900 to 897, while
    // the one between stays at 500.
    Analysis wide(outlines({rectangle(50, 0, 950, 100), rectangle(400, 200, 600, 300)}),
                  makeExactSlats({{100, 0, 0}, {500, 0, 0}, {900, 0, 0}}, 3), p);
    std::vector<std::int32_t> xs;
    for (const SlatCrossing &c : wide.tilt->exactSlatCrossings(0)) {
        xs.push_back(c.x);
    }
    EXPECT_EQ(xs, (std::vector<std::int32_t>{103, 500, 897}));
    // A lone slat is first and last at once and is not moved. Its crossing holds x, then the lower
    // and upper y.
    ASSERT_EQ(wide.tilt->exactSlatCrossings(1).size(), 1U);
    EXPECT_EQ(wide.tilt->exactSlatCrossings(1)[0], (SlatCrossing{500, 200, 300}));

    // A copy moved by whole pitches gets the first hull moved by the same difference.
    Analysis copies(outlines({rectangle(13, 7, 113.5, 57.5), rectangle(213, 37, 313.5, 87.5)}), PeriodicSlats{0, 100});
    // The copy lies 200 to the right, two slat pitches, and 30 up, two tooth pitches of 15, so
    // slats and teeth meet both parts at the same places.
    ASSERT_EQ(copies.handler->contourClass[0], copies.handler->contourClass[1]);
    // Both references are used after further lookups, so a stored hull may not move in memory when
    // another entry is added.
    const SupportHull &first = copies.tilt->supportHull(0, 30, 4);
    const SupportHull &second = copies.tilt->supportHull(1, 30, 4);
    ASSERT_GT(first.size(), 3U);
    SupportHull moved = first;
    for (IntPoint &q : moved) {
        q.x += 200;
        q.y += 30;
    }
    EXPECT_EQ(second, moved);
    // Moving the first hull must also agree with building one from the copy's own crossings.
    EXPECT_EQ(second, TiltAnalysis::supportPointsHull(copies.tilt->periodicSlatCrossings(1, 30), 4, 15));
    // The same key gives the stored hull; a sheet without slats gives none.
    EXPECT_EQ(&copies.tilt->supportHull(1, 30, 4), &second);
    Analysis bare(outlines({rectangle(0, 0, 10, 10)}), std::monostate{});
    EXPECT_TRUE(bare.tilt->supportHull(0, 0, 0).empty());
    EXPECT_TRUE(bare.tilt->groups.empty());
}

TEST(TiltAnalysis, LeversRisesAndLoads)
{
    CutTechnology technology;
    // The nozzle diameter of 2 enters the expected gas force squared, and entry 2 of the gas
    // pressures is the one this analysis uses.
    technology.nozzleRadius = 1;
    technology.gasPressures[2] = 10;
    TiltParameters p;
    p.thickness = 2;
    Analysis a(outlines({rectangle(0, 0, 20, 10), circle(100, 100, 10)}), PeriodicSlats{0, 100}, p, technology);
    const TiltAnalysis &t = *a.tilt;

    // Within 2 mm outside the hull the load is still carried.
    const SupportHull square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // A point inside or on the hull is carried, and so is one 1.9 outside. At exactly 2 the part
    // tips over the edge x = 10, which cuts the rectangle from 0 to 20 in two: 10 behind the edge,
    // and 10 beyond it, counted as negative.
    EXPECT_EQ(t.tippingLever(0, square, {5, 5}), (LeverPair{0, 0}));
    EXPECT_EQ(t.tippingLever(0, square, {10, 5}), (LeverPair{0, 0}));
    EXPECT_EQ(t.tippingLever(0, square, {11.9, 5}), (LeverPair{0, 0}));
    EXPECT_EQ(t.tippingLever(0, square, {12, 5}), (LeverPair{10, -10}));

    // The load: weight at the net centroid, gas force at the nozzle.
    const PartLoad load = t.loadAt(0, 0);
    // 200 is the net area of the 20 by 10 rectangle and 2 the thickness.
    EXPECT_NEAR(load.weight, 7.85 * 200 * 2 * 9.806649999999999e-06, 1e-15);
    EXPECT_NEAR(load.gasForce, 10 * 2 * 2 * 0.17278759594743864, 1e-12);
    EXPECT_EQ(load.centroid, Point2d(10, 5));
    // Sample 0 is the corner where the outline begins.
    EXPECT_EQ(load.nozzle, Point2d(0, 0));
    // The angle is capped at a right angle, however large the moment.
    EXPECT_EQ(t.sagAngle(1e12), std::numbers::pi / 2);

    // The rise never exceeds the part's extent; a hull around the pivot gives nothing.
    for (std::uint32_t pivot : {0U, 50U, 150U}) {
        // An empty hull means no support, so the part tips freely. Nozzle and pivot are the same
        // sample here, and the bound is the diagonal, about 22.4.
        const TiltResult free = t.tiltRise(0, pivot, {}, pivot);
        EXPECT_GT(free.rise, 0) << pivot;
        EXPECT_LE(free.rise, std::hypot(20, 10)) << pivot;
    }
    const SupportHull around{{-5, -5}, {25, -5}, {25, 15}, {-5, 15}, {-5, -5}};
    const TiltResult carried = t.tiltRise(0, 0, around, 0);
    EXPECT_EQ(carried.rise, 0);
    EXPECT_EQ(carried.moment, 0);

    // A circle reports 0.55 of its levers.
    const SupportHull aside{{60, 60}, {70, 60}, {70, 70}, {60, 70}, {60, 60}};
    // The hull lies wholly to the lower left of the circle, which spans 90 to 110 in both axes, so
    // the part tips for certain.
    const LeverPair levers = t.tippingLevers(1, 0, aside);
    const PartLoad circleLoad = t.loadAt(1, 0);
    // The share of the weight in the whole load. The load acts at z, the mean of centroid and
    // nozzle weighted by their forces.
    const double c = circleLoad.weight / (circleLoad.weight + circleLoad.gasForce);
    const Point2d z(c * circleLoad.centroid.x() + (1 - c) * circleLoad.nozzle.x(),
                    c * circleLoad.centroid.y() + (1 - c) * circleLoad.nozzle.y());
    double beyond = 0;
    // The load point itself and eight points at distance 8 around it; the diagonal ones use 8 /
    // sqrt(2). The expected lever is the farthest one beyond the edge among these nine.
    for (const auto &[dx, dy] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {0.0, 8.0}, {-8.0, 0.0}, {0.0, -8.0},
                                 {5.656854249492381, 5.656854249492381}, {-5.656854249492381, 5.656854249492381},
                                 {-5.656854249492381, -5.656854249492381}, {5.656854249492381, -5.656854249492381}}) {
        beyond = std::min(beyond, t.tippingLever(1, aside, {z.x() + dx, z.y() + dy}).beyond);
    }
    // Makes sure that a real lever is compared below and not 0 with 0.
    EXPECT_LT(beyond, -10);
    EXPECT_NEAR(levers.beyond, 0.55 * beyond, 1e-12);
    // The whole circle lies beyond the edge: nothing behind it.
    EXPECT_EQ(levers.behind, 0);
}

TEST(TiltAnalysis, QueriesShareTheirEntries)
{
    // Shift 0 to 4 in steps of 2 and phases below a tooth pitch of 5.
    TiltParameters p;
    // Phases must stay below the tooth pitch, so steps of 2 give 0, 2 and 4.
    p.toothPitch = 5;
    Analysis a(outlines({rectangle(0, 0, 60, 40), rectangle(100, 0, 160, 40), rectangle(303, 300, 308, 307.5)}),
               PeriodicSlats{0, 4}, p);
    std::vector<std::pair<int, int>> pairs;
    a.tilt->slatShiftRange(0).forEach([&](int shift, int phase) { pairs.emplace_back(shift, phase); });
    // The shift 4 does not appear, as the end of the range is excluded. For each shift all phases
    // come before the next shift.
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 4}, {2, 0}, {2, 2}, {2, 4}}));

    // Two copies of one group share one lever entry.
    ASSERT_EQ(a.tilt->groupRepresentative(1), 0U);
    const LeverPair &first = a.tilt->tiltLever(0, 10, false);
    // Equal addresses prove that contour 1 was answered from the representative's entry, not from
    // an equal value computed again.
    EXPECT_EQ(&a.tilt->tiltLever(1, 10, false), &first);
    EXPECT_EQ(a.tilt->leverCache.size(), 1U);

    // A sample past the last is clamped; the key keeps it.
    const std::size_t n = a.handler->polygons[0].samplePoints().first.size();
    // The reference is compared after the next lookup has added an entry, so entries must keep
    // their addresses.
    const LeverPair &past = a.tilt->tiltLever(0, 100000, false);
    EXPECT_EQ(past, a.tilt->tiltLever(0, static_cast<std::int32_t>(n - 1), false));
    // The keys are the samples 10, 100000 and n - 1: clamping changes the value looked up but not
    // the key, so the last two are separate entries with equal levers.
    EXPECT_EQ(a.tilt->leverCache.size(), 3U);
    EXPECT_EQ(a.tilt->maxTiltRise(0, 100000, 100000),
              a.tilt->maxTiltRise(0, static_cast<std::int32_t>(n - 1), static_cast<std::int32_t>(n - 1)));

    // A contour of 250 samples is tested at 0, 120 and 240.
    a.tilt->clearCaches();
    const std::size_t small = a.handler->polygons[2].samplePoints().first.size();
    // Above 240 the sample 240 exists, and up to 360 there is no fourth step. The outline is 25
    // long, which at 250 samples is one every 0.1.
    ASSERT_GT(small, 240U);
    ASSERT_LE(small, 360U);
    EXPECT_FALSE(a.tilt->hasTiltProneSample(2));
    std::vector<std::int32_t> samples;
    for (const auto &[key, value] : a.tilt->leverCache) {
        samples.push_back(key.sample);
    }
    // Sorted, so that the check does not depend on the order in which the cache is walked.
    std::sort(samples.begin(), samples.end());
    EXPECT_EQ(samples, (std::vector<std::int32_t>{0, 120, 240}));

    // Fragmented and linked contours take their fixed levers.
    a.handler->polygonFlags[2] = 1;
    EXPECT_EQ(a.tilt->tiltLever(2, 0, false), (LeverPair{0, 0}));
    EXPECT_FALSE(a.tilt->isTiltProne(2, 0));
    // Cleared again, so that the next check rests on the link alone.
    a.handler->polygonFlags[2] = 0;
    a.handler->linkedPolygons[2].emplace_back(0);
    EXPECT_EQ(a.tilt->tiltLever(2, 5, false), (LeverPair{0, 0}));

    // A path through the polygon is never clear; one far away is.
    const vngeo::d2::Path through{vngeo::d2::Segment({-10, 20}, {70, 20})};
    const vngeo::d2::Path far{vngeo::d2::Segment({-10, 500}, {70, 500})};
    // Contour 0 spans y from 0 to 40: the first path cuts through it at 20, the other passes 460
    // above it.
    EXPECT_FALSE(a.tilt->isPathClear(through, 0, 0, true, 0));
    EXPECT_TRUE(a.tilt->isPathClear(far, 0, 0, true, 0));
    const vngeo::d2::Path near{vngeo::d2::Segment({-10, 42}, {70, 42})};
    EXPECT_FALSE(a.tilt->isPathClear(near, 0, 0, false, 0));
    // Near runs 2 above the top edge. Samples 0 to 600 are the bottom edge, 42 away and so clear
    // of it. Samples 1100 to 1500 lie on the top edge, where a distance of 3 is too much and 1.9
    // is kept.
    EXPECT_TRUE(a.tilt->isPathClearOfSubPath(near, 0, 0, 600, 3));
    EXPECT_FALSE(a.tilt->isPathClearOfSubPath(near, 0, 1100, 1500, 3));
    EXPECT_TRUE(a.tilt->isPathClearOfSubPath(near, 0, 1100, 1500, 1.9));
    // The line is given by a point and a direction, and only offsets to its left count: the part
    // reaches 40 above y = 0 and lies wholly to the right of the line at y = 100.
    EXPECT_EQ(a.tilt->largestOffsetFromLine(0, {0, 0}, {1, 0}), 40);
    EXPECT_EQ(a.tilt->largestOffsetFromLine(0, {0, 100}, {1, 0}), 0);
}

// Loads, rises and levers of seeded rectangles and L-shapes over periodic slats, against a
// second reading in Python that builds the support hulls with shapely.
TEST(TiltAnalysis, LoadsRisesAndLeversAgainstPython)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::mt19937_64 seeds(0x711e);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::string file = zorvtest::makeTempDir("tilt") + "/cases.txt";
    std::ofstream out(file);
    out.precision(17);
    std::size_t cases = 0;
    for (const std::int32_t material : {0, 1, 2}) {
        std::vector<Contour> contours;
        for (int k = 0; k < 12; ++k) {
            // Parts are at most 300 wide and begin at most 37 into their column of 400, so they
            // never overlap.
            const double x = 400 * k + 37 * unit(seeds);
            const double y = 20 * unit(seeds);
            const double w = 20 + 280 * unit(seeds);
            const double h = 20 + 280 * unit(seeds);
            contours.push_back({k % 2 == 0 ? rectangle(x, y, x + w, y + h)
                                           : lShape(x, y, w, h, w * (0.2 + 0.6 * unit(seeds)), h * (0.2 + 0.6 * unit(seeds))),
                                outer});
        }
        TiltParameters p;
        p.thickness = 0.5 + 5 * unit(seeds);
        p.materialClass = material;
        // Pitches from 60 to 140 and teeth from 10 to 30 stay well above the minimum of 1 that the
        // constructor demands.
        p.slatPitch = 60 + 80 * unit(seeds);
        p.toothPitch = 10 + 20 * unit(seeds);
        p.sagCoefficient = 0.5 + unit(seeds);
        CutTechnology technology;
        technology.nozzleRadius = 0.5 + unit(seeds);
        technology.gasPressures[2] = 20 * unit(seeds);
        Analysis a(contours, makePeriodicSlats(p), p, technology);
        const TiltAnalysis &t = *a.tilt;
        for (std::uint32_t i = 0; i < contours.size(); ++i) {
            const auto &samples = a.handler->polygons[i].samplePoints().first;
            for (int round = 0; round < 3; ++round) {
                // The random number stays below 1, so the cut product is a valid sample number.
                // Shift and phase likewise stay below their pitches.
                const auto nozzle = static_cast<std::uint32_t>(unit(seeds) * static_cast<double>(samples.size()));
                const auto pivot = static_cast<std::uint32_t>(unit(seeds) * static_cast<double>(samples.size()));
                const auto shift = static_cast<std::int32_t>(unit(seeds) * p.slatPitch);
                const auto phase = static_cast<std::int32_t>(unit(seeds) * p.toothPitch);
                // The values are written from the analysis and not from p, so the checker works
                // with what the analysis really uses.
                out << "params " << t.thickness << ' ' << t.materialClass << ' ' << t.sagCoefficient << ' '
                    << t.sagExponent << ' ' << t.nozzleDiameter() << ' ' << t.gasPressure() << ' ' << t.slatPitch << ' '
                    << t.toothPitch << "\nvertices";
                for (const Point2d &v : a.handler->polygons[i].points()) {
                    out << ' ' << v.x() << ' ' << v.y();
                }
                out << "\nsamples " << samples[nozzle].x() << ' ' << samples[nozzle].y() << ' ' << samples[pivot].x()
                    << ' ' << samples[pivot].y() << "\nslats " << shift << ' ' << phase << "\nhull";
                // One hull serves the rise and the levers, and it goes into the file too, so that
                // the checker can compare it with its own.
                const SupportHull &hull = t.supportHull(i, shift, phase);
                for (const IntPoint &q : hull) {
                    out << ' ' << q.x << ' ' << q.y;
                }
                const PartLoad load = t.loadAt(i, nozzle);
                const TiltResult rise = t.tiltRise(i, nozzle, hull, pivot);
                // The same load without any support, so that free tipping is compared in each case
                // as well.
                const TiltResult free = t.tiltRise(i, nozzle, {}, pivot);
                const LeverPair levers = t.tippingLevers(i, nozzle, hull);
                out << "\nload " << load.centroid.x() << ' ' << load.centroid.y() << ' ' << load.weight << ' '
                    << load.gasForce << "\nrise " << rise.rise << ' ' << rise.angle << ' ' << rise.moment << "\nfree "
                    << free.rise << ' ' << free.angle << ' ' << free.moment << "\nlevers " << levers.behind << ' '
                    << levers.beyond << '\n';
                ++cases;
            }
        }
    }
    out.close();
    const auto run = zorvtest::runPythonChecker(VNCAM_TILT_CHECK, file);
    EXPECT_EQ(run.status, 0) << run.output;
    // Three materials, twelve parts and three rounds make 108 cases, and the checker must report
    // them all.
    EXPECT_EQ(run.output, "ok " + std::to_string(cases) + "\n");
}

// Many threads on one analysis get the values and the stored entries of one thread.
TEST(TiltAnalysis, ThreadsShareOneAnalysis)
{
    std::vector<Contour> contours;
    for (int i = 0; i < 40; ++i) {
        contours.push_back({rectangle(70 * i, 10 * (i % 4), 70 * i + 50 + 10 * (i % 3), 60), outer});
    }
    // The reference is filled by one thread. The shared analysis starts with empty caches, so the
    // threads compete to fill them.
    Analysis reference(contours, PeriodicSlats{0, 100});
    Analysis shared(contours, PeriodicSlats{0, 100});
    std::vector<LeverPair> levers;
    std::vector<double> rises;
    for (std::uint32_t i = 0; i < 40; ++i) {
        levers.push_back(reference.tilt->tiltLever(i, 37, false));
        rises.push_back(reference.tilt->maxTiltRise(i, 12, 300));
    }
    // Each thread appends to its own inner vector, so no lock is needed here; the outer one is
    // sized beforehand and does not grow.
    std::vector<std::vector<const LeverPair *>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t) {
        // The thread number is copied because the loop goes on changing it. The rest is taken by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (std::uint32_t k = 0; k < 40; ++k) {
                // Thread t starts at contour 5 * t and wraps around, so each visits all 40 and
                // meets contours that others are computing or have stored.
                const std::uint32_t i = (k + 5 * static_cast<std::uint32_t>(t)) % 40;
                seen[t].push_back(&shared.tilt->tiltLever(i, 37, false));
                EXPECT_EQ(*seen[t].back(), levers[i]);
                EXPECT_EQ(shared.tilt->maxTiltRise(i, 12, 300), rises[i]);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (std::size_t t = 0; t < 8; ++t) {
        for (std::uint32_t k = 0; k < 40; ++k) {
            const std::uint32_t i = (k + 5 * static_cast<std::uint32_t>(t)) % 40;
            // Every thread must have received the address of the one stored entry, even where
            // several computed the same lever at once.
            EXPECT_EQ(seen[t][k], &shared.tilt->tiltLever(i, 37, false));
        }
    }
}

} // namespace

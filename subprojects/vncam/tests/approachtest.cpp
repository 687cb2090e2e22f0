// Lead-ins and lead-outs of the contours of a sheet: approaches from a line and at a
// sample, the length search, the fallback, re-entries, run-outs, normals, start samples,
// spans and the lengths the cut leaves at the approach.

#include "sheetcontours.hpp"

#include "manufacturer/trumpf/laser/actionlists.hpp"
#include "manufacturer/trumpf/laser/tiltanalysis.hpp"
#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

namespace {

using namespace vncam::manufacturer::trumpf::laser;
using namespace sheettest;
using vncam::manufacturer::trumpf::CutTechnology;
using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Segment;

CutTechnology technology(std::string name, double minLength, double maxLength, double radius, int kind)
{
    CutTechnology t;
    t.name = std::move(name);
    for (std::size_t k = 0; k < 3; ++k) {
        t.contourData[k].approachValue1 = minLength;
        t.contourData[k].approachValue2 = maxLength;
        t.contourData[k].approachValue3 = radius;
        t.contourData[k].approachKind = kind;
    }
    t.kerfs = {0.2, 0.25, 0.3};
    return t;
}

// A sheet of contours with its approach planner.
struct Planner
{
    sheettest::Sheet sheet;
    std::unique_ptr<Fragmenting> fragmenting;
    Approach approach;

    Planner(std::vector<Contour> contours, std::vector<CutTechnology> technologies, double width = 1000,
            double height = 1000)
        : sheet(contours)
    {
        EXPECT_TRUE(sheet.handler->process()) << sheet.errors.str();
        FragmentingSettings settings;
        settings.fixedFragmentSize = 10;
        settings.retractWidth = 1;
        fragmenting = std::make_unique<Fragmenting>(*sheet.handler, settings);
        approach.sheetWidth = width;
        approach.sheetHeight = height;
        approach.sheetThickness = 2;
        approach.machineCode = "L41";
        approach.technologies = std::move(technologies);
        approach.sheetData = sheet.handler.get();
        approach.fragmenting = fragmenting.get();
    }

    PartHandler &handler() { return *sheet.handler; }
    const Polygon &polygon(std::uint32_t i) { return sheet.handler->polygons[i]; }
    std::uint32_t sampleNear(std::uint32_t i, double x, double y) { return polygon(i).nearestSampleIndex(x, y).value(); }
};

std::string describe(const Action &a)
{
    if (const auto *on = std::get_if<action::LaserOn>(&a)) {
        return "on " + std::to_string(on->mode) + " " + on->technologyName + " " + std::to_string(on->value) + " " +
               std::to_string(on->extra);
    }
    if (const auto *c = std::get_if<action::LaserCorrection>(&a)) {
        return "corr " + std::to_string(c->side);
    }
    if (const auto *m = std::get_if<action::Movement>(&a)) {
        std::ostringstream out;
        out << (m->laserSuppressed ? "skip " : "move ") << m->segment.from.x() << ',' << m->segment.from.y() << ' '
            << m->segment.to.x() << ',' << m->segment.to.y();
        return out.str();
    }
    return "?";
}

std::vector<std::string> describe(const std::vector<Action> &actions)
{
    std::vector<std::string> out;
    for (const Action &a : actions) {
        out.push_back(describe(a));
    }
    return out;
}

TEST(Approach, ActionsOfALineApproach)
{
    Planner p({{rectangle(100, 100, 200, 200), outer}}, {technology("T", 2, 10, 0, 1)});
    VendorPolygonData &data = p.handler().vendorPolygonData[0];
    struct Case
    {
        const char *name;
        std::uint32_t kind;
        std::int32_t code;
        std::int32_t polygonKind;
        std::int32_t side;
        bool noCorrection;
        std::int32_t selection;
        std::vector<std::string> actions;
        std::size_t segments;
    };
    const Case cases[] = {
        {"kind 1 with correction", 1, 100, 1, 2, false, 0, {"on 1 T 11 100", "corr 2", "move 0,0 4,0"}, 1},
        {"kind 1 without", 1, 100, 1, 2, true, 0, {"on 1 T 11 100", "move 0,0 4,0"}, 1},
        {"kind 2 of a medium contour", 2, 250, 4, 0, false, 1,
         {"on 2 T 10 210", "move 0,0 2,0", "on 6 T 0 200", "move 2,0 4,0"}, 2},
        {"kind 3", 3, 350, 1, 1, false, 0,
         {"on 1 T 11 310", "move 0,0 2,0", "move 2,0 0,0", "on 5 T 0 300", "corr 1", "move 0,0 4,0"}, 3},
        {"kind 0", 0, 100, 1, 1, false, 0, {}, 0},
        {"kind 4", 4, 100, 1, 1, false, 0, {}, 0},
        {"code 450 is big", 1, 450, 7, 0, false, 0, {"on 1 T 11 100", "move 0,0 4,0"}, 1},
        {"code 50 is big, kind 0 as kind 1", 2, 50, 0, 0, false, 0,
         {"on 1 T 11 110", "move 0,0 2,0", "on 5 T 0 100", "move 2,0 4,0"}, 2},
    };
    for (const Case &c : cases) {
        data.contourCode = c.code;
        data.polygonKind = c.polygonKind;
        data.correctionSide = c.side;
        p.approach.pierceSelection = {c.selection, c.selection, c.selection};
        ApproachParameters parameters{2, 10, 0, c.kind};
        const PathActions a = p.approach.approachFromLine("T", 0, parameters, {0, 0}, {4, 0}, c.noCorrection);
        EXPECT_EQ(describe(a.actions), c.actions) << c.name;
        EXPECT_EQ(a.segments.size(), c.segments) << c.name;
    }
    EXPECT_EQ(Approach::contourCodeOf(4), 500);
    EXPECT_EQ(Approach::contourCodeOf(9), 300);
}

TEST(Approach, ApproachAtASample)
{
    Planner p({{rectangle(100, 100, 200, 200), outer}, {rectangle(300, 100, 400, 200), inner},
               {rectangle(250, 50, 450, 250), outer}},
              {technology("T", 2, 10, 1, 1)});
    // The middle of the bottom edge of a counter-clockwise outline, cut forward: the arc
    // lies outside, right of the cutting direction, clockwise, and meets the edge tangentially.
    const std::uint32_t s = p.sampleNear(0, 150, 100);
    const double x = p.polygon(0).samplePoints().first[s].x();
    const ApproachParameters parameters{2, 10, 1, 1};
    const PathActions a = p.approach.approachAt("T", 0, s, 5, parameters, true);
    ASSERT_EQ(a.segments.size(), 2U);
    const Segment &arc = a.segments[1];
    EXPECT_EQ(arc.type, Segment::Type::arcCw);
    EXPECT_NEAR(arc.to.x(), x, 1e-9);
    EXPECT_NEAR(arc.to.y(), 100, 1e-9);
    EXPECT_NEAR(arc.center.y(), 99, 1e-9);
    EXPECT_NEAR(a.segments[0].from.y(), 99 - 5, 1e-9);
    EXPECT_NEAR(a.segments[0].from.x(), x - 1, 1e-9);
    EXPECT_EQ(a.actions.size(), 3U);

    // A cap below 0.01 makes the line normal, ending at the sample.
    p.handler().vendorPolygonData[0].maxApproachRadius = 0.005;
    const PathActions capped = p.approach.approachAt("T", 0, s, 5, parameters, true);
    ASSERT_EQ(capped.segments.size(), 1U);
    EXPECT_NEAR(capped.segments[0].from.x(), x, 1e-9);
    EXPECT_NEAR(capped.segments[0].from.y(), 95, 1e-9);
    EXPECT_EQ(p.approach.approachRadiusCap(0, parameters), 0.005);
    // Kind 0 at a smooth sample leaves the arc alone.
    p.handler().vendorPolygonData[0].maxApproachRadius = -1;
    EXPECT_EQ(p.approach.approachAt("T", 0, s, 5, {2, 10, 1, 0}, true).segments.size(), 1U);

    // A hole's corner is convex: the bisector into the hole; an outline's convex corner: the
    // edge cut first, extended.
    const std::uint32_t corner = p.sampleNear(1, 300, 100);
    const PathActions bisector = p.approach.approachAt("T", 1, corner, 4, {2, 10, 0, 1}, true);
    ASSERT_EQ(bisector.segments.size(), 1U);
    EXPECT_NEAR(bisector.segments[0].from.x(), 300 + 4 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(bisector.segments[0].from.y(), 100 + 4 / std::sqrt(2.0), 1e-9);
    const PathActions extension = p.approach.approachAt("T", 0, 0, 4, {2, 10, 0, 1}, true);
    ASSERT_EQ(extension.segments.size(), 1U);
    EXPECT_NEAR(extension.segments[0].from.x(), 96, 1e-9);
    EXPECT_NEAR(extension.segments[0].from.y(), 100, 1e-9);
}

TEST(Approach, LengthSearchAndFeasibility)
{
    // An obstacle below the outline: approaches of up to 7.3 mm keep 2 mm from it.
    Planner p({{rectangle(100, 100, 200, 200), outer}, {rectangle(110, 80, 140, 90.7), outer},
               {circle(500, 500, 3), inner}, {rectangle(450, 450, 550, 550), outer}},
              {technology("T", 2, 10, 0, 1)});
    const std::uint32_t s = p.sampleNear(0, 125, 100);
    const PathActions &a = p.approach.approachPath("T", 0, s, true, false);
    ASSERT_EQ(a.segments.size(), 1U);
    EXPECT_NEAR(a.segments[0].from.y(), 93, 1e-9);
    EXPECT_EQ(&p.approach.approachPath("T", 0, s, true, false), &a);
    // Another technology name is another key.
    p.approach.technologies.push_back(technology("T2", 2, 10, 0, 1));
    EXPECT_NE(&p.approach.approachPath("T2", 0, s, true, false), &a);
    // Nothing in the way: the longest.
    const std::uint32_t free = p.sampleNear(0, 150, 200);
    EXPECT_NEAR(p.approach.approachPath("T", 0, free, true, false).segments[0].from.y(), 210, 1e-9);
    // A circular hole of radius 3: no approach longer than the radius.
    const std::uint32_t inCircle = 0;
    const PathActions &c = p.approach.approachPath("T", 2, inCircle, true, false);
    ASSERT_EQ(c.segments.size(), 1U);
    EXPECT_NEAR(c.segments[0].length, 3, 1e-9);

    // The sheet edge: a start 1.9 mm from it fails, 2.0 mm passes.
    for (const auto &[x0, possible] : {std::pair{3.9, false}, std::pair{4.0, true}}) {
        Planner edge({{rectangle(x0, 100, x0 + 50, 150), outer}}, {technology("T", 2, 10, 0, 1)});
        const std::uint32_t left = edge.sampleNear(0, x0, 125);
        EXPECT_EQ(edge.approach.isApproachPossible("T", 0, left, true, true, false), possible) << x0;
    }
    // A convex corner of a hole never; its concave corner may.
    Planner hole({{rectangle(0, 0, 300, 300), outer},
                  {Polygon(Path{Segment({100, 100}, {200, 100}), Segment({200, 100}, {200, 200}),
                                Segment({200, 200}, {150, 200}), Segment({150, 200}, {150, 150}),
                                Segment({150, 150}, {100, 150}), Segment({100, 150}, {100, 100})}),
                   inner}},
                 {technology("T", 2, 10, 0, 1)});
    EXPECT_FALSE(hole.approach.isApproachPossible("T", 1, hole.sampleNear(1, 100, 100), true, true, false));
    EXPECT_TRUE(hole.approach.isApproachPossible("T", 1, hole.sampleNear(1, 150, 150), true, true, false));
    // No segment to cut: not possible.
    EXPECT_FALSE(hole.approach.checkApproach("T", 1, hole.sampleNear(1, 100, 100), true, 2, true, false,
                                             {2, 10, 0, 0}));
}

TEST(Approach, Fallback)
{
    Planner p({{rectangle(0, 0, 300, 300), outer}, {rectangle(100, 100, 200, 200), inner},
               {rectangle(350, 100, 395, 150), outer}, {rectangle(220, 100, 260, 112), inner},
               {rectangle(220, 150, 260, 151.5), inner}},
              {technology("T", 2, 10, 0, 1)}, 400, 400);
    // 16 mm into the hole on a straight stretch.
    const std::uint32_t s = p.sampleNear(1, 150, 100);
    const double x = p.polygon(1).samplePoints().first[s].x();
    const PathActions &a = p.approach.fallbackApproach("T", 1, s, true);
    ASSERT_EQ(a.segments.size(), 1U);
    EXPECT_NEAR(a.segments[0].from.x(), x, 1e-9);
    EXPECT_NEAR(a.segments[0].from.y(), 116, 1e-9);
    EXPECT_EQ(describe(a.actions).size(), 2U);
    EXPECT_EQ(describe(a.actions)[0], "on 1 T 11 100");
    EXPECT_EQ(&p.approach.fallbackApproach("T", 1, s, true), &a);
    // Backward cutting finds the same normal.
    EXPECT_NEAR(p.approach.fallbackApproach("T", 1, s, false).segments[0].from.y(), 116, 1e-9);

    // Near the sheet edge the outline's approach is halved until its start keeps 2 mm.
    const PathActions &edge = p.approach.fallbackApproach("T", 2, p.sampleNear(2, 395, 125), true);
    ASSERT_EQ(edge.segments.size(), 1U);
    EXPECT_NEAR(edge.segments[0].from.x(), 397, 1e-9);

    // Kind 2: split at 10 % without correction; with it 0.8 mm of an 8 mm approach and
    // half of a 1 mm one.
    p.approach.technologies = {technology("K2", 2, 10, 0, 2)};
    const PathActions &plain = p.approach.fallbackApproach("K2", 1, s, true);
    ASSERT_EQ(plain.segments.size(), 2U);
    EXPECT_NEAR(plain.segments[1].length, 1.6, 1e-9);
    for (const std::uint32_t hole : {3U, 4U}) {
        p.handler().vendorPolygonData[hole].correctionSide = 1;
    }
    const PathActions &eight = p.approach.fallbackApproach("K2", 3, p.sampleNear(3, 240, 100), true);
    ASSERT_EQ(eight.segments.size(), 2U);
    EXPECT_NEAR(eight.segments[0].length + eight.segments[1].length, 8, 1e-9);
    EXPECT_NEAR(eight.segments[1].length, 0.8, 1e-9);
    EXPECT_EQ(describe(eight.actions)[3], "corr 1");
    const PathActions &one = p.approach.fallbackApproach("K2", 4, p.sampleNear(4, 240, 150), true);
    ASSERT_EQ(one.segments.size(), 2U);
    EXPECT_NEAR(one.segments[0].length + one.segments[1].length, 1, 1e-9);
    EXPECT_NEAR(one.segments[1].length, 0.5, 1e-9);

    // Kind 0: stored empty.
    p.approach.technologies = {technology("K0", 2, 10, 0, 0)};
    const PathActions &none = p.approach.fallbackApproach("K0", 1, 5, true);
    EXPECT_TRUE(none.actions.empty());
    EXPECT_EQ(&p.approach.fallbackApproach("K0", 1, 5, true), &none);
}

// Where the tangents cancel (the tip of a crescent between a circle and a smaller circle
// inside it touching at (10, 0)) the fallback runs 3.2 mm back along the incoming direction.
TEST(Approach, FallbackAtACusp)
{
    using T = Segment::Type;
    const Polygon crescent(Path{Segment({10, 0}, {-10, 0}, {0, 0}, T::arcCcw), Segment({-10, 0}, {10, 0}, {0, 0}, T::arcCcw),
                                Segment({10, 0}, {0, 0}, {5, 0}, T::arcCw), Segment({0, 0}, {10, 0}, {5, 0}, T::arcCw)});
    Planner p({{Polygon(vngeo::d2::translated(crescent.path, 100, 100)), outer}}, {technology("T", 2, 10, 0, 1)});
    const std::uint32_t tip = p.sampleNear(0, 110, 100);
    const Point2d at = p.polygon(0).samplePoints().first[tip];
    ASSERT_NEAR(at.x(), 110, 1e-9);
    ASSERT_NEAR(at.y(), 100, 1e-9);
    const PathActions &a = p.approach.fallbackApproach("T", 0, tip, true);
    ASSERT_EQ(a.segments.size(), 1U);
    EXPECT_NEAR(a.segments[0].from.x(), 110, 1e-9);
    EXPECT_NEAR(a.segments[0].from.y(), 100 - 3.2, 1e-9);
}

// A closed polygon through the points, as lines.
Polygon polygonThrough(const std::vector<Point2d> &points)
{
    Path path;
    for (std::size_t k = 0; k < points.size(); ++k) {
        path.emplace_back(points[k], points[(k + 1) % points.size()]);
    }
    return Polygon(std::move(path));
}

// Where no line along the normal keeps clear (across a slit narrower than the clearance, in a
// slot too narrow to pierce in) the fallback gives no approach instead of one that burns into
// the part, and the start search of a whole-contour cut passes over such samples: to another
// sample of the outline, to none in the narrow slot. Half of a kerf wider than the clearances
// keeps the approaches off the contours too.
TEST(Approach, FallbackKeepsClearOrGivesNone)
{
    // A plate with a bend-relief slit 0.268 wide and 5 deep from its lower edge, starting on
    // the slit's left side, a slot hole 0.6 wide and one 1.5 wide.
    const Polygon plate = polygonThrough({{150, 102.5}, {150, 105}, {150.268, 105}, {150.268, 100}, {200, 100},
                                          {200, 160}, {100, 160}, {100, 100}, {150, 100}});
    Planner p({{plate, outer}, {rectangle(110, 120, 170, 120.6), inner}, {rectangle(110, 140, 170, 141.5), inner}},
              {technology("T", 2, 10, 0, 2)});
    const auto admits = [&](std::uint32_t polygon) {
        return [&p, polygon](std::uint32_t k) { return p.approach.admitsApproach("T", polygon, k, true); };
    };
    const std::uint32_t inSlit = p.sampleNear(0, 150, 102.5);
    EXPECT_TRUE(p.approach.fallbackApproach("T", 0, inSlit, true).segments.empty());
    EXPECT_FALSE(p.approach.admitsApproach("T", 0, inSlit, true));
    const std::optional<std::uint32_t> start = wholeContourStartSample(p.polygon(0), 0.2, admits(0));
    ASSERT_TRUE(start.has_value());
    const Point2d at = p.polygon(0).samplePoints().first[*start];
    EXPECT_FALSE(at.y() > 100.01 && at.x() > 149.99 && at.x() < 150.28) << at.x() << ", " << at.y();

    EXPECT_FALSE(wholeContourStartSample(p.polygon(1), 0.2, admits(1)).has_value());
    EXPECT_TRUE(p.approach.fallbackApproach("T", 1, p.sampleNear(1, 140, 120), true).segments.empty());

    // The slot 1.5 wide takes a pierce point on its middle line, 0.75 from either side, but
    // not with half a kerf of 1 mm.
    EXPECT_TRUE(wholeContourStartSample(p.polygon(2), 0.2, admits(2)).has_value());
    Planner wide({{plate, outer}, {rectangle(110, 120, 170, 120.6), inner}, {rectangle(110, 140, 170, 141.5), inner}},
                 {technology("T", 2, 10, 0, 2)});
    wide.approach.halfKerf = 1;
    EXPECT_FALSE(wholeContourStartSample(wide.polygon(2), 0.2, [&](std::uint32_t k) {
                     return wide.approach.admitsApproach("T", 2, k, true);
                 }).has_value());
}

// The side of the contour an approach may start on: in a hole, outside an outline, either
// side of a contour of no kind.
TEST(Approach, OwnContourSideByKind)
{
    Planner p({{rectangle(0, 0, 300, 300), outer}, {rectangle(100, 100, 200, 200), inner}},
              {technology("T", 2, 10, 0, 1)});
    const Path intoHole{Segment({150, 110}, {150, 100})};
    const Path fromOutside{Segment({150, 90}, {150, 100})};
    struct Case
    {
        ContourKind kind;
        bool insideHits;
        bool outsideHits;
    };
    for (const Case c : {Case{ContourKind::inner, false, true}, Case{ContourKind::outer, true, false},
                         Case{ContourKind::unassigned, false, false}}) {
        p.handler().contourKind[1] = c.kind;
        EXPECT_EQ(p.approach.approachHitsOwnContour(intoHole, 1, true, 0.4), c.insideHits) << static_cast<int>(c.kind);
        EXPECT_EQ(p.approach.approachHitsOwnContour(fromOutside, 1, true, 0.4), c.outsideHits)
            << static_cast<int>(c.kind);
    }
}

TEST(Approach, ReentryAndRunOut)
{
    // A circle of 1000 samples: radius 1000 / (20 pi) ... about 15.9 mm.
    const double r = 100 / (2 * std::numbers::pi);
    Planner p({{circle(500, 500, r), outer}}, {technology("T", 2, 10, 0, 1)});
    const auto &samples = p.polygon(0).samplePoints().first;
    const auto n = static_cast<std::uint32_t>(samples.size());
    ASSERT_EQ(n, 1000U);
    p.approach.suppressedSampleCount = 30;
    p.approach.recutSampleCount = 10;
    const auto ends = [&](const PathActions &a, bool suppressed) {
        std::optional<Point2d> first;
        Point2d last;
        for (const Action &action : a.actions) {
            if (const auto *m = std::get_if<action::Movement>(&action); m && m->laserSuppressed == suppressed) {
                if (!first) {
                    first = m->segment.from;
                }
                last = m->segment.to;
            }
        }
        return std::pair{first.value_or(Point2d(-1, -1)), last};
    };
    const auto near = [](Point2d a, Point2d b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6; };
    struct Case
    {
        const char *name;
        std::uint32_t start;
        std::int32_t stop;
        ContourStart record;
        std::uint32_t from;
        std::uint32_t recut;
    };
    const Case cases[] = {
        {"plain", 500, -1, {}, 460, 490},
        {"a stop 25 back is ignored", 600, 575, {}, 560, 590},
        {"an explicit 3 mm with a stop 50 back", 700, 650, {2, 3.0}, 650, 670},
        {"the wrap", 3, -1, {}, 963, 993},
        {"1.25 mm", 800, -1, {2, 1.25}, 758, 788},
    };
    for (const Case &c : cases) {
        const PathActions &a = p.approach.reentry("T", 0, c.start, c.stop, true, c.record);
        EXPECT_EQ(describe(a.actions.front()), "on 5 T 0 100") << c.name;
        const auto [skipFrom, skipTo] = ends(a, true);
        const auto [cutFrom, cutTo] = ends(a, false);
        EXPECT_TRUE(near(skipFrom, samples[c.from])) << c.name;
        EXPECT_TRUE(near(skipTo, samples[c.recut])) << c.name;
        EXPECT_TRUE(near(cutFrom, samples[c.recut])) << c.name;
        EXPECT_TRUE(near(cutTo, samples[c.start])) << c.name;
    }
    // An explicit re-cut and the plain one at one sample are two entries, both kept.
    const PathActions &explicitCut = p.approach.reentry("T", 0, 300, -1, true, {2, 3.0});
    const PathActions &plain = p.approach.reentry("T", 0, 300, -1, true, {});
    EXPECT_NE(&explicitCut, &plain);
    EXPECT_TRUE(near(ends(explicitCut, false).first, samples[270]));
    EXPECT_TRUE(near(ends(plain, false).first, samples[290]));
    EXPECT_EQ(&p.approach.reentry("T", 0, 300, -1, true, {2, 3.0}), &explicitCut);
    // Backward over a counter-clockwise arc: clockwise movements; with correction a 0.6 mm lead.
    p.handler().vendorPolygonData[0].correctionSide = 2;
    const PathActions &back = p.approach.reentry("T", 0, 100, -1, false, {});
    EXPECT_EQ(describe(back.actions[1]), "corr 2");
    const auto *lead = std::get_if<action::Movement>(&back.actions[2]);
    ASSERT_NE(lead, nullptr);
    EXPECT_NEAR(lead->segment.length, 0.6, 1e-9);
    EXPECT_TRUE(near(lead->segment.to, samples[140]));
    for (std::size_t k = 3; k < back.actions.size(); ++k) {
        EXPECT_EQ(std::get<action::Movement>(back.actions[k]).segment.type, Segment::Type::arcCw) << k;
    }
    EXPECT_TRUE(near(ends(back, false).second, samples[100]));

    // Run-outs: 30 samples on, a stop 5 ahead, the stop at the end, backward over the wrap.
    const auto runEnds = [&](const PathActions &a) { return ends(a, true); };
    EXPECT_TRUE(near(runEnds(p.approach.runOut("T", 0, 10, -1, true)).second, samples[40]));
    EXPECT_TRUE(near(runEnds(p.approach.runOut("T", 0, 10, 15, true)).second, samples[15]));
    EXPECT_TRUE(p.approach.runOut("T", 0, 10, 10, true).actions.empty());
    EXPECT_TRUE(near(runEnds(p.approach.runOut("T", 0, 2, -1, false)).second, samples[972]));
    // A machine of class 0 or 1 with a technology of kind 1: none.
    p.approach.machineCode = "L16";
    EXPECT_TRUE(p.approach.runOut("T", 0, 20, -1, true).actions.empty());
    EXPECT_FALSE(p.approach.allowsSuppressedRun("T"));
    p.approach.technologies[0].technologyKind = 0;
    EXPECT_TRUE(p.approach.allowsSuppressedRun("T"));
    EXPECT_EQ(p.approach.totalSampleCount(), 40U);
}

TEST(Approach, NormalsLengthsAndSpans)
{
    Planner p({{rectangle(0, 0, 10, 10), outer}}, {technology("T", 2, 10, 0, 1)});
    struct Case
    {
        std::int32_t kind;
        double thickness;
        double length;
    };
    for (const Case &c : {Case{1, 1.0, 10.0}, {1, 2.5, 9.0}, {1, 3.2, 7.0}, {1, 15, 1.5}, {1, 0.04, 10.0},
                          {0, 3.0, 1.0}, {0, 0.5, 4.0}}) {
        p.approach.technologies[0].technologyKind = c.kind;
        p.approach.sheetThickness = c.thickness;
        EXPECT_EQ(p.approach.lengthByThickness("T"), c.length) << c.kind << ' ' << c.thickness;
    }
    p.approach.technologies[0].technologyKind = 2;
    EXPECT_THROW((void)p.approach.lengthByThickness("T"), std::out_of_range);

    // Out of the bottom edge, and along the corner's bisector.
    const std::vector<Segment> &bottom = p.approach.normalSegment("T", 0, 5, 0, 2);
    ASSERT_EQ(bottom.size(), 1U);
    EXPECT_NEAR(bottom[0].to.x(), 5, 1e-9);
    EXPECT_NEAR(bottom[0].to.y(), -2, 1e-9);
    const std::vector<Segment> &corner = p.approach.normalSegment("T", 0, 0, 0, 2);
    EXPECT_NEAR(corner[0].to.x(), -1, 1e-9);
    EXPECT_NEAR(corner[0].to.y(), -1, 1e-9);
    EXPECT_NE(&p.approach.normalSegment("T", 0, 5, 0, 2.0000001), &bottom);

    // Spans over the thickness lengths (kind 1, 1 mm: 10 mm).
    p.approach.technologies[0].technologyKind = 1;
    p.approach.sheetThickness = 1;
    const Polygon &square = p.polygon(0);
    EXPECT_EQ(p.approach.approachSampleSpan(square, 2, "T", 0.2), 100U);
    p.approach.technologies[0].contourData[2].approachValue3 = 1;
    EXPECT_EQ(p.approach.approachSampleSpan(square, 2, "T", 0), samplesForLength(square, std::sqrt(120.0)));
    p.approach.technologies[0].contourData[2].approachValue3 = 0;
    EXPECT_EQ(p.approach.approachSampleSpan(square, 2, "T", 30), 1U);
    for (const auto &[length, count] : {std::pair{0.0, 1U}, {0.04, 1U}, {0.05, 2U}, {1.0, 11U}}) {
        EXPECT_EQ(samplesForLength(square, length), count) << length;
    }
    // L41 takes the machine table of O2: 0.7 at 2 mm.
    EXPECT_EQ(p.approach.closingValue("T"), 0.7);
}

TEST(Approach, StartSamples)
{
    struct Case
    {
        vngeo::d1::IndexRanges runs;
        std::vector<std::uint32_t> candidates;
    };
    const auto range = [](std::uint32_t a, std::uint32_t b) {
        return vngeo::d1::IndexRange(vngeo::d1::IntervalIndex(a), vngeo::d1::IntervalIndex(b));
    };
    const Case cases[] = {
        {{range(10, 30), range(60, 95)}, {20, 77}},
        {{range(0, 10), range(80, 0)}, {95}},
        {{range(90, 0)}, {95}},
        {{range(0, 6), range(20, 100)}, {60}},
        {{range(0, 40), range(50, 130)}, {20, 90}},
        {{range(0, 34), range(50, 130)}, {90}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Approach::candidatesOfRuns(c.runs, c.runs.size() > 1 && c.runs[1].second.value() > 100 ? 200 : 100),
                  c.candidates);
    }
    EXPECT_EQ(Approach::candidatesOfRuns({range(7, 7)}, 4), (std::vector<std::uint32_t>{0, 1, 2, 3}));

    // A square outline whose scrap cuts (two each way) block its sides in three places: the
    // free runs around the corners give the corners as candidates, the lower left one a
    // sample late (halves round down). It moves along the bottom edge and scores -0.01; the
    // upper right, reached moving up, scores 100 and wins.
    Planner p({{rectangle(100, 100, 120, 120), outer}}, {technology("T", 2, 4, 0, 1)});
    std::vector<std::uint32_t> candidates = p.approach.startCandidates("T", 0, false, false);
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(candidates, (std::vector<std::uint32_t>{1, 201, 402, 603}));
    EXPECT_EQ(p.approach.startSample("T", 0, std::numeric_limits<std::uint32_t>::max()), 402U);
    // The second call answers the first's sample whatever it is asked near.
    EXPECT_EQ(p.approach.startSample("T", 0, 300), 402U);
    // Near sample 301 (the right edge): the lower right corner, 100 samples away.
    Planner near({{rectangle(100, 100, 120, 120), outer}}, {technology("T", 2, 4, 0, 1)});
    EXPECT_EQ(near.approach.startSample("T", 0, 301), 201U);
    // Blocked everywhere: sample 0.
    Planner blocked({{rectangle(100, 100, 120, 120), outer}}, {technology("T", 2, 4, 0, 1)}, 50, 50);
    EXPECT_EQ(blocked.approach.startCandidates("T", 0, false, false).size(), 0U);
}

TEST(Approach, LengthsAtTheApproach)
{
    Planner p({{rectangle(0, 0, 150, 90), outer}, {rectangle(200, 0, 500, 50), outer},
               {rectangle(600, 0, 1100, 100), outer}, {circle(50, 500, 20), outer}},
              {technology("T", 2, 10, 0, 1)});
    CutTechnology cut = technology("T", 2, 10, 0, 1);
    auto shared = std::shared_ptr<const PartHandler>(p.sheet.handler.get(), [](const PartHandler *) {});
    TiltParameters parameters;
    TiltAnalysis tilt(parameters, std::move(cut), "L41", std::move(shared), PeriodicSlats{0, 100});
    LaserTechnologyContext context;
    context.technologies = p.approach.technologies;
    context.machineCode = "L41";
    context.sheetData = p.sheet.handler.get();
    context.tiltAnalysis = &tilt;
    context.tiltScale = 2;
    context.minimumEndLength = 0.1;
    context.maximumEndLength = 100;
    const double kerf = 0.3;

    // The reference tilt value by the larger side: 8, 24, 40.
    for (const auto &[polygon, f] : {std::pair{0U, 8.0}, {1U, 24.0}, {2U, 40.0}}) {
        const double g = tilt.maxTiltRise(polygon, 5, 5);
        const double h = std::max(std::min(std::cbrt(g / f) * 2, 100.0), 0.1);
        EXPECT_NEAR(context.contourEndLength(polygon, 5, "T", {}, 5, true), h, 1e-12) << polygon;
    }
    // Two links: the minimum.
    p.handler().linkedPolygons[0] = {PolygonDescriptor(1), PolygonDescriptor(2)};
    EXPECT_NEAR(context.contourEndLength(0, 5, "T", {}, 5, true), 0.1, 1e-12);
    // At right angles no correction; nearly along the contour 1 / sin(0.0625).
    const std::uint32_t s = p.sampleNear(0, 75, 0);
    const std::vector<Segment> across{Segment({75, -5}, {75, 0})};
    const std::vector<Segment> along{Segment({70, -1e-9}, {75, 0})};
    EXPECT_NEAR(context.contourEndLength(0, 5, "T", across, s, true), 0.1, 1e-12);
    EXPECT_NEAR(context.contourEndLength(0, 5, "T", along, s, true), 0.1 / std::sin(0.0625), 1e-9);

    // The clearance length: kerfFactor x kerf at 90 degrees, twice at 30, the floor, arcs.
    const std::vector<Segment> at30{Segment({75 - std::cos(std::numbers::pi / 6), -std::sin(std::numbers::pi / 6)},
                                            {75, 0})};
    EXPECT_NEAR(context.approachClearanceLength("T", 0, across, s, 2, true), 2 * kerf, 1e-12);
    EXPECT_NEAR(context.approachClearanceLength("T", 0, at30, s, 2, true), 4 * kerf, 1e-9);
    EXPECT_NEAR(context.approachClearanceLength("T", 0, along, s, 2, true), 2 * kerf / std::sin(0.0625), 1e-9);
    EXPECT_NEAR(context.approachClearanceLength("T", 0, {}, s, 2, true), 2 * kerf, 1e-12);
    EXPECT_EQ(context.approachClearanceLength("T", 0, across, s, 0, true), 0);
    // An arc approach beside a line: sqrt((L + R)^2 - R^2).
    const std::vector<Segment> arcApproach{Segment({74, -6}, {74, -1}),
                                           Segment({74, -1}, {75, 0}, {74, 0}, Segment::Type::arcCcw)};
    const double l = 2 * kerf;
    EXPECT_NEAR(context.approachClearanceLength("T", 0, arcApproach, s, 2, true), std::sqrt((l + 1) * (l + 1) - 1),
                1e-9);
    // Beside an arc of the same turn: the allowance over the radius difference, at least 0.5.
    context.radiusAllowance = 0.1;
    const std::uint32_t c = 0;
    const Segment &circleArc = p.polygon(3).path.front();
    const std::vector<Segment> sameTurn{Segment({circleArc.from.x() + 5, circleArc.from.y() - 1}, circleArc.from),
                                        Segment({70.2, 500}, circleArc.from, {69.8, 500}, circleArc.type)};
    const double withAllowance = context.approachClearanceLength("T", 3, sameTurn, c, 2, true);
    context.radiusAllowance = 0;
    const double without = context.approachClearanceLength("T", 3, sameTurn, c, 2, true);
    EXPECT_NEAR(withAllowance - without, 0.1 / std::max(std::abs(20 - sameTurn[1].radius), 0.5), 1e-12);
    EXPECT_FALSE(LaserTechnologyContext::firstArcSegment(across));
    EXPECT_EQ(LaserTechnologyContext::firstArcSegment(arcApproach)->type, Segment::Type::arcCcw);

    // The sample predicates.
    const auto sum = context.lessAlongSum(0);
    const auto difference = context.lessAlongDifference(0);
    EXPECT_TRUE(sum(0, p.sampleNear(0, 150, 90)));
    EXPECT_TRUE(difference(p.sampleNear(0, 0, 90), p.sampleNear(0, 150, 0)));
    const std::vector<Path> paths{{Segment({75, -1}, {80, -1})}};
    EXPECT_TRUE(context.sampleNearPath(paths, 1.5, 0, s)(0));
    EXPECT_FALSE(context.sampleNearPath(paths, 0.5, 0, s)(0));
}

// Many threads planning the same contours get the values and stored entries of one thread.
TEST(Approach, ThreadsShareOnePlanner)
{
    std::vector<Contour> contours{{rectangle(0, 0, 600, 400), outer}};
    for (int k = 0; k < 12; ++k) {
        const double x = 20 + 95 * (k % 6);
        const double y = 20 + 180 * (k / 6);
        contours.push_back({k % 2 == 0 ? rectangle(x, y, x + 60, y + 150) : circle(x + 30, y + 70, 25), inner});
    }
    Planner reference(contours, {technology("T", 2, 10, 1, 2)});
    Planner shared(contours, {technology("T", 2, 10, 1, 2)});
    reference.approach.suppressedSampleCount = shared.approach.suppressedSampleCount = 30;
    reference.approach.recutSampleCount = shared.approach.recutSampleCount = 10;
    std::vector<std::size_t> counts;
    for (std::uint32_t i = 1; i <= 12; ++i) {
        counts.push_back(reference.approach.approachPath("T", i, 40, true, false).segments.size() * 1000 +
                         reference.approach.fallbackApproach("T", i, 40, true).segments.size() * 100 +
                         reference.approach.reentry("T", i, 40, -1, true, {}).segments.size());
    }
    std::vector<std::vector<const PathActions *>> seen(8);
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t k = 0; k < 12; ++k) {
                const std::uint32_t i = 1 + (k + t) % 12;
                const PathActions &a = shared.approach.approachPath("T", i, 40, true, false);
                const PathActions &f = shared.approach.fallbackApproach("T", i, 40, true);
                const PathActions &r = shared.approach.reentry("T", i, 40, -1, true, {});
                (void)shared.approach.isApproachPossible("T", i, 40, true, true, false);
                EXPECT_EQ(a.segments.size() * 1000 + f.segments.size() * 100 + r.segments.size(), counts[i - 1]);
                seen[t].push_back(&a);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (std::uint32_t t = 0; t < 8; ++t) {
        for (std::uint32_t k = 0; k < 12; ++k) {
            EXPECT_EQ(seen[t][k], &shared.approach.approachPath("T", 1 + (k + t) % 12, 40, true, false));
        }
    }
}

} // namespace

// The contours of a nested sheet: parts, holes and parts in holes with their kinds, the
// owners of marks, the segment table with its corners, equal contours and parts, and
// contour codes.

#include "sheetcontours.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <numbers>

namespace {

using namespace vncam::manufacturer::trumpf::laser;
using namespace sheettest;
using vngeo::d2::Path;
using vngeo::d2::Segment;

// Gives the kinds as plain numbers, so that the tables can list them and a failed comparison
// prints them readably. In the expected values 1 is an outline and 0 a hole.
std::vector<std::int32_t> kinds(const PartHandler &h)
{
    std::vector<std::int32_t> out;
    for (const ContourKind k : h.contourKind) {
        out.push_back(static_cast<std::int32_t>(k));
    }
    return out;
}

TEST(PartHandler, HierarchyKindsAndTheirWarnings)
{
    struct Case
    {
        const char *name;
        std::vector<Contour> contours;
        // The index of the contour directly around each one, or -1 for a contour lying on the
        // sheet itself.
        std::vector<std::int32_t> parents;
        std::vector<std::int32_t> kinds;
        std::string warnings;
    };
    const std::string both = "Warning: Found both inner and outer contours inside an outer contour.\n";
    const std::string innerInInner = "Warning: Found an inner contour in an inner contour.\n";
    // The final kind goes by depth and by a vote among the contours in the same outline. Two
    // declared inner against two declared outer is a tie, which makes all four holes and gives one
    // warning. In the third case contour 2 lies in a hole and becomes an outline although it was
    // declared inner; that gives the warning. Contour 3 is then a hole inside an outline.
    const Case cases[] = {
        {"nothing", {}, {}, {}, ""},
        {"a tie of declared kinds is inner",
         {{rectangle(0, 0, 100, 100), outer},
          {rectangle(10, 10, 20, 20), inner},
          {rectangle(30, 10, 40, 20), outer},
          {rectangle(50, 10, 60, 20), inner},
          {rectangle(70, 10, 80, 20), outer}},
         {-1, 0, 0, 0, 0},
         {1, 0, 0, 0, 0},
         both},
        {"a part in a hole, declared inner",
         {{rectangle(0, 0, 100, 100), outer},
          {rectangle(10, 10, 90, 90), inner},
          {rectangle(20, 20, 80, 80), inner},
          {circle(50, 50, 10), inner}},
         {-1, 0, 1, 2},
         {1, 0, 1, 0},
         innerInInner},
        // A contour on the sheet is an outline whatever it was declared; a declared kind
        // other than 0 and 1 counts as neither, so the tie makes a hole.
        {"declared kinds that the depth overrules",
         {{rectangle(0, 0, 100, 100), inner}, {rectangle(10, 10, 90, 90), 7}},
         {-1, 0},
         {1, 0},
         ""},
    };
    for (const Case &c : cases) {
        // A new sheet for each case, since the handler and both streams keep what a run has
        // written.
        Sheet sheet(c.contours);
        ASSERT_TRUE(sheet.handler->process()) << c.name << sheet.errors.str();
        EXPECT_EQ(sheet.handler->parent, c.parents) << c.name;
        EXPECT_EQ(kinds(*sheet.handler), c.kinds) << c.name;
        EXPECT_EQ(sheet.warnings.str(), c.warnings) << c.name;
        EXPECT_EQ(sheet.errors.str(), "") << c.name;
    }
    Sheet nested({{rectangle(0, 0, 100, 100), outer},
                  {rectangle(10, 10, 90, 90), inner},
                  {rectangle(20, 20, 80, 80), outer},
                  {circle(50, 50, 10), inner}});
    ASSERT_TRUE(nested.handler->process());
    const PartHandler &h = *nested.handler;
    // The lists differ in depth and in kind: insidePolygons has the contours at any depth and
    // children the direct ones, while the two outer lists keep only outlines. So contour 2 is
    // inside 0 but a child of 1.
    EXPECT_EQ(h.insidePolygons[0], (descriptors({1, 2, 3})));
    EXPECT_EQ(h.children[0], descriptors({1}));
    EXPECT_EQ(h.children[1], descriptors({2}));
    EXPECT_EQ(h.outerInsidePolygons[0], descriptors({2}));
    EXPECT_EQ(h.outerChildren[1], descriptors({2}));
    EXPECT_EQ(h.outerPolygons, descriptors({0, 2}));
}

TEST(PartHandler, RefusedSheets)
{
    struct Case
    {
        const char *name;
        std::vector<Contour> contours;
        std::string error;
        // Tells how far process came before it refused: insidePolygons is filled only once the
        // containment has been looked at.
        bool containmentLooked;
    };
    // The first two sheets are refused before containment is worked out. In the third the small
    // rectangle from x 45 to 55 lies in both large ones, 0 to 60 and 40 to 100. Neither of these
    // contains the other, so there is no single parent to choose.
    const Case cases[] = {
        {"a polygon without segments",
         {{rectangle(0, 0, 10, 10), outer}, {vngeo::d2::Polygon(), outer}},
         "Error: a polygon has no segments.\n",
         false},
        {"the same outline twice",
         {{rectangle(0, 0, 100, 100), outer}, {rectangle(10, 10, 20, 20), inner}, {rectangle(10, 10, 20, 20), inner}},
         "Error: a polygon is cut twice.\n",
         false},
        {"two overlapping polygons around a third",
         {{rectangle(0, 0, 60, 60), outer}, {rectangle(40, 0, 100, 60), outer}, {rectangle(45, 20, 55, 30), inner}},
         "Error: a polygon has more than one parent-polygon.\n",
         true},
    };
    for (const Case &c : cases) {
        Sheet sheet(c.contours);
        EXPECT_FALSE(sheet.handler->process()) << c.name;
        EXPECT_EQ(sheet.errors.str(), c.error) << c.name;
        EXPECT_EQ(!sheet.handler->insidePolygons.empty(), c.containmentLooked) << c.name;
    }
    // The same outline from another start point, or the other way round, is no duplicate.
    for (const vngeo::d2::Polygon &again : {rotatedStart(rectangle(10, 10, 20, 20), 2),
                                           reversedPolygon(rectangle(10, 10, 20, 20))}) {
        // The result of process is left open here; the check is only that the refusal for a
        // doubled outline does not appear.
        Sheet sheet({{rectangle(0, 0, 100, 100), outer}, {rectangle(10, 10, 20, 20), inner}, {again, inner}});
        (void)sheet.handler->process();
        EXPECT_EQ(sheet.errors.str().find("cut twice"), std::string::npos);
    }
}

TEST(PartHandler, OwnersOfMarks)
{
    // A part with a hole, and two overlapping parts beside it.
    const std::vector<Contour> contours{{rectangle(0, 0, 100, 100), outer},
                                        {rectangle(20, 20, 40, 40), inner},
                                        {rectangle(200, 0, 260, 60), outer},
                                        {rectangle(240, 0, 300, 60), outer}};
    // The key of a mark list is kept when the marks are shared out: polygonMarks is indexed by the
    // owning contour and, inside that, by the same key.
    VendorExtraData marks;
    marks.marks[0] = {Path{Segment({25, 30}, {35, 30})},       // in the hole
                      Path{Segment({60, 60}, {80, 60})},       // on the material
                      Path{}};                                 // empty
    marks.marks[2] = {Path{Segment({245, 10}, {255, 10})},     // in both overlapping parts
                      Path{Segment({500, 500}, {510, 500})}};  // on no part
    Sheet sheet(contours, marks);
    ASSERT_TRUE(sheet.handler->process());
    const PartHandler &h = *sheet.handler;
    // The innermost contour owns the mark, so it goes to the hole and not to the part around it.
    EXPECT_EQ(h.polygonMarks[1].marks[0].size(), 1U);
    EXPECT_EQ(h.polygonMarks[0].marks[0].size(), 1U);
    // From x 245 to 255 the mark lies in contours 2 and 3. It goes to 2 with a warning and is not
    // doubled.
    EXPECT_EQ(h.polygonMarks[2].marks[2].size(), 1U);
    EXPECT_EQ(h.unassociatedMarks.marks[0].size(), 1U); // the empty mark
    EXPECT_EQ(h.unassociatedMarks.marks[2].size(), 1U);
    // The overlap is the only case that warns; the empty mark and the one beside all parts go to
    // the unassociated ones silently.
    EXPECT_EQ(sheet.warnings.str(),
              "Warning, could not associate an extra mark to a unique polygonDescriptor.  Using 2.\n");
}

TEST(PartHandler, StartCornersAndTheSegmentTable)
{
    // A square of side 10 rounded with radius 1.
    {
        Sheet sheet({{rectangle(0, 0, 10, 10), outer}});
        // Must be set before process, which does the rounding and builds the segment table from
        // the result.
        sheet.handler->startCornerRadius = 1;
        ASSERT_TRUE(sheet.handler->process());
        const Path &path = sheet.handler->polygons[0].path;
        // Four lines and the new arc. The outline now starts at (1, 0), where the arc ends, and
        // the arc closes it as the last segment: a quarter circle of radius 1 about (1, 1), so its
        // length is half of pi.
        ASSERT_EQ(path.size(), 5U);
        EXPECT_NEAR(vngeo::distance(path.front().from, {1, 0}), 0, 1e-12);
        EXPECT_EQ(path.back().type, Segment::Type::arcCcw);
        EXPECT_NEAR(path.back().radius, 1, 1e-12);
        EXPECT_NEAR(vngeo::distance(path.back().center, {1, 1}), 0, 1e-12);
        EXPECT_NEAR(path.back().length, std::numbers::pi / 2, 1e-12);
    }
    // A rectangle with one corner rounded by radius 1: with a limit of 2 the corner is sharp.
    const vngeo::d2::Polygon rounded(Path{Segment({0, 0}, {9, 0}), Segment({9, 0}, {10, 1}, {9, 1}, Segment::Type::arcCcw),
                                          Segment({10, 1}, {10, 10}), Segment({10, 10}, {0, 10}), Segment({0, 10}, {0, 0})});
    {
        Sheet sheet({{rounded, outer}});
        sheet.handler->cornerArcRadiusLimit = 2;
        ASSERT_TRUE(sheet.handler->process());
        const PartHandler &h = *sheet.handler;
        // Five segments in the path but four in the table: the arc of radius 1 is below the limit
        // of 2 and is taken out, and the remaining ones are numbered without a gap.
        ASSERT_EQ(h.segmentCount, 4U);
        EXPECT_EQ(h.polygonSegments[0], (std::vector<std::uint32_t>{0, 1, 2, 3}));
        // Both neighbours are lengthened to the point where their lines meet, (10, 0). That holds
        // for adjustedSegments alone; segmentTable keeps the ends as drawn, at (9, 0) and (10, 1).
        EXPECT_NEAR(vngeo::distance(h.adjustedSegments[0].to, {10, 0}), 0, 1e-12);
        EXPECT_NEAR(vngeo::distance(h.adjustedSegments[1].from, {10, 0}), 0, 1e-12);
        EXPECT_EQ(h.segmentTable[0].to, (vngeo::Point2d{9, 0}));
        EXPECT_EQ(h.segmentTable[1].from, (vngeo::Point2d{10, 1}));
        ASSERT_EQ(h.cornerArcs.size(), 1U);
        // The arc taken out is kept under the pair of segments it joined, so its geometry can
        // still be found from the sharp corner.
        EXPECT_EQ(h.cornerArcs.at(SegmentPair{0, 1}).radius, 1);
    }
    {
        Sheet sheet({{rounded, outer}});
        sheet.handler->cornerArcRadiusLimit = 1; // the radius is not below the limit
        ASSERT_TRUE(sheet.handler->process());
        EXPECT_EQ(sheet.handler->segmentCount, 5U);
        EXPECT_TRUE(sheet.handler->cornerArcs.empty());
        EXPECT_EQ(sheet.handler->adjustedSegments, sheet.handler->segmentTable);
    }
    // The end of a slot is no corner: its lines are parallel.
    {
        // The arcs of radius 0.5 are below the limit, but the lines at y 0 and y 1 do not meet, so
        // there is no corner point to move them to and both arcs stay in the table.
        const vngeo::d2::Polygon slot(Path{Segment({0, 0}, {10, 0}), Segment({10, 0}, {10, 1}, {10, 0.5}, Segment::Type::arcCcw),
                                           Segment({10, 1}, {0, 1}), Segment({0, 1}, {0, 0}, {0, 0.5}, Segment::Type::arcCcw)});
        Sheet sheet({{slot, outer}});
        sheet.handler->cornerArcRadiusLimit = 2;
        ASSERT_TRUE(sheet.handler->process());
        EXPECT_EQ(sheet.handler->segmentCount, 4U);
        EXPECT_TRUE(sheet.handler->newSegmentEnd.empty());
    }
    // Both settings 0: every segment of every polygon in order, nothing moved.
    {
        Sheet sheet({{rectangle(0, 0, 100, 100), outer}, {circle(50, 50, 10), inner}, {rounded, outer}});
        ASSERT_TRUE(sheet.handler->process());
        const PartHandler &h = *sheet.handler;
        // The numbers run on through the contours: 0 to 3 for the rectangle, 4 for the circle and
        // 5 to 9 for the rounded one, which is why segment 9 belongs to contour 2.
        EXPECT_EQ(h.segmentCount, 4U + 1U + 5U);
        EXPECT_EQ(h.polygonSegments[1], (std::vector<std::uint32_t>{4}));
        EXPECT_EQ(h.segmentPolygon[9], PolygonDescriptor(2));
        EXPECT_EQ(h.adjustedSegments, h.segmentTable);
        EXPECT_TRUE(h.cornerArcs.empty() && h.newSegmentStart.empty() && h.newSegmentEnd.empty());
    }
}

TEST(PartHandler, EqualPartsAndContours)
{
    // A rectangle with a round hole off both middle lines, and copies of it.
    const std::vector<Contour> part{{rectangle(0, 0, 40, 20), outer}, {circle(10, 5, 3), inner}};
    const double quarter = std::numbers::pi / 2;
    std::vector<Contour> sheetContours = part;
    // The copies are added behind the original, so contours 0, 2 and 4 are the outlines of the
    // original, the turned and the mirrored part, and the odd ones their holes.
    for (const Contour &c : placed(part, quarter, 100, 50)) {
        sheetContours.push_back(c);
    }
    for (const Contour &c : mirrored(part, 200)) {
        sheetContours.push_back(c);
    }
    Sheet sheet(sheetContours);
    ASSERT_TRUE(sheet.handler->process());
    const PartHandler &h = *sheet.handler;
    EXPECT_EQ(h.partClassCount, 2U);
    // Only outlines carry a part class; holes have -1. The turned copy shares class 0, and the
    // mirrored one gets its own.
    EXPECT_EQ(h.partClass, (std::vector<std::int32_t>{0, -1, 0, -1, 1, -1}));
    EXPECT_EQ(h.partClassInstanceCount, (std::vector<std::uint64_t>{2, 1}));
    // The placement of contour 2 relative to the first part of its class: a turn about the origin,
    // then a shift.
    const Placement &p = h.placements[2];
    EXPECT_NEAR(p.angle, quarter, 1e-9);
    // The placement maps the first copy's corners onto the second's.
    for (const Segment &s : h.polygons[0].path) {
        const double x = std::cos(p.angle) * s.from.x() - std::sin(p.angle) * s.from.y() + p.dx;
        const double y = std::sin(p.angle) * s.from.x() + std::cos(p.angle) * s.from.y() + p.dy;
        // Looks for the moved corner anywhere on the second outline, so the test does not depend
        // on the start point or the order of its segments.
        const bool onSecond = std::any_of(h.polygons[2].path.begin(), h.polygons[2].path.end(), [&](const Segment &t) {
            return vngeo::distance(t.from, {x, y}) < 1e-9;
        });
        EXPECT_TRUE(onSecond) << x << " " << y;
    }
    // A translated copy shares the contour classes; the turned one does not.
    EXPECT_EQ(h.contourClass[0], 0);
    // Contour classes allow a shift but no turn, so they can separate parts that have one part
    // class.
    EXPECT_NE(h.contourClass[2], 0);

    // Circles: radius 10 and 10.05 are one part, 10 and 10.2 are two.
    for (const auto &[radius, classes] : {std::pair{10.05, 1U}, std::pair{10.2, 2U}}) {
        // A difference of 0.05 in radius is within the tolerance for equal parts, and 0.2 is not.
        Sheet circles({{circle(0, 0, 10), outer}, {circle(100, 0, radius), outer}});
        ASSERT_TRUE(circles.handler->process());
        EXPECT_EQ(circles.handler->partClassCount, classes) << radius;
    }

    // Equal parts whose mark lists differ in length: two part classes, one contour class.
    VendorExtraData marks;
    // The marks are shared out by position: one falls into the first rectangle and two into the
    // second, from x 100 to 120. The outlines stay equal, so only the part classes differ.
    marks.marks[0] = {Path{Segment({5, 5}, {15, 5})}, Path{Segment({105, 5}, {115, 5})},
                      Path{Segment({105, 8}, {115, 8})}};
    Sheet marked({{rectangle(0, 0, 20, 20), outer}, {rectangle(100, 0, 120, 20), outer}}, marks);
    ASSERT_TRUE(marked.handler->process());
    EXPECT_EQ(marked.handler->partClassCount, 2U);
    EXPECT_EQ(marked.handler->contourClass, (std::vector<std::int32_t>{0, 0}));
}

TEST(PartHandler, ContourCodes)
{
    Sheet sheet({{rectangle(0, 0, 100, 100), outer}, {circle(50, 50, 10), inner}, {rectangle(10, 10, 11, 11), inner}});
    ASSERT_TRUE(sheet.handler->process());
    // Set after process, which creates the entries, and before the codes are assigned, to show
    // that a code already there is kept.
    sheet.handler->vendorPolygonData[1].contourCode = 600;
    sheet.handler->assignContourCodes(2);
    const auto codes = [&] {
        std::vector<std::int32_t> out;
        for (const auto &data : sheet.handler->vendorPolygonData) {
            out.push_back(data.contourCode);
        }
        return out;
    };
    // 10000 mm² is big; 1 mm² is small at 2 mm (below 4 mm²).
    EXPECT_EQ(codes(), (std::vector<std::int32_t>{100, 600, 300}));
    // A second call with another thickness changes nothing, because all three contours have a code
    // by now.
    sheet.handler->assignContourCodes(0.5);
    EXPECT_EQ(codes(), (std::vector<std::int32_t>{100, 600, 300}));
}

// Concentric rings nested far deeper than a small stack allows recursion, processed on a
// thread with a 64 KiB stack.
TEST(PartHandler, DeepNestingOnASmallStack)
{
    constexpr int rings = 1000;
    std::vector<Contour> contours;
    // From the outermost ring inwards, with half sides from 1 down to 0.001, so each ring lies
    // directly in the one added before it. Declared kinds alternate with the depth and agree with
    // it, which is why no warning is expected.
    for (int k = rings; k >= 1; --k) {
        const double h = 0.001 * k;
        contours.push_back({rectangle(-h, -h, h, h), (rings - k) % 2 == 0 ? outer : inner});
    }
    Sheet sheet(contours);
    // Carries the handler into the thread and the result back through the single pointer that a
    // thread function takes.
    struct Run
    {
        PartHandler *handler;
        bool result = false;
    } run{sheet.handler.get()};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Set before the thread is created, since the size applies only to threads started with these
    // attributes. With 1000 levels, 64 KiB leaves about 65 bytes for each, too little for a call
    // per level.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void *argument) -> void * {
                      auto *r = static_cast<Run *>(argument);
                      r->result = r->handler->process();
                      return nullptr;
                  },
                  &run),
              0);
    // The thread works on run and the handler, both owned by this function, so it must have ended
    // before either is read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_TRUE(run.result) << sheet.errors.str();
    const PartHandler &h = *sheet.handler;
    for (int k = 1; k < rings; ++k) {
        ASSERT_EQ(h.parent[static_cast<std::size_t>(k)], k - 1);
    }
    // The last ring has depth 999, which is odd, so it is a hole.
    EXPECT_EQ(h.contourKind.back(), (rings - 1) % 2 == 0 ? ContourKind::outer : ContourKind::inner);
    EXPECT_EQ(sheet.warnings.str(), "");
}

} // namespace

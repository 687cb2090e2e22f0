// Bend lines: the line through a bend zone's box, its clipping to contours, and the lines
// of hand-built bend graphs placed into the flat pattern.

#include "cam/bendlines.hpp"

#include "bendgraphfixtures.hpp"

#include "vncad/bendgraph.hpp"

#include "vngeo/d2/polygon.hpp"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace bg = vncad::bendgraph;
using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using zorv::cam::bendLine;
using zorv::cam::clipBendLine;
using zorv::cam::placedBendLines;
using Frame2 = vngeo::CoordinateSystem<double, 2>;

constexpr double eps = 1e-9;

// Runs counterclockwise from (x0, y0) when x0 < x1 and y0 < y1, each side starting where the last
// one ended, so the outline is closed.
Polygon rectanglePolygon(double x0, double y0, double x1, double y1)
{
    return Polygon(std::vector<Segment>{Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1),
                                        Segment(x0, y1, x0, y0)});
}

InnerOuterPolygon rectangleContour(double x0, double y0, double x1, double y1)
{
    InnerOuterPolygon c;
    c.outerPolygon = rectanglePolygon(x0, y0, x1, y1);
    return c;
}

// Corners are taken as given, not sorted: the first pair must be the lower one. A default Box2d
// stands for the empty box in the tests.
vngeo::Box2d box(double x0, double y0, double x1, double y1)
{
    vngeo::Box2d b;
    b.lower = Point2d(x0, y0);
    b.upper = Point2d(x1, y1);
    return b;
}

// The warnings logged while it lives, on the default logger.
class WarningCapture
{
public:
    WarningCapture()
        : sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(text))
    {
        // Added beside the sinks already there, so the usual log output goes on while the capture
        // lives.
        spdlog::default_logger()->sinks().push_back(sink);
    }
    // Removes just its own sink, found by pointer. If it stayed, the logger would go on writing
    // into a stream that no longer exists.
    ~WarningCapture()
    {
        auto &sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    // A copy would hold the same sink, which writes into the first object's text, and its
    // destructor would take that sink away too early.
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    // Searches all text captured so far, so a message logged twice counts as 2.
    [[nodiscard]] int count(const std::string &message) const
    {
        const std::string all = text.str();
        int n = 0;
        for (auto at = all.find(message); at != std::string::npos; at = all.find(message, at + 1)) {
            ++n;
        }
        return n;
    }

private:
    // Must stay declared before the sink, which is built on this stream and keeps referring to it;
    // members are initialised in the order of declaration.
    std::ostringstream text;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
};

// Direction matters: a segment with its ends swapped fails. The type is checked too, since an arc
// could have the same ends.
void expectSegment(const Segment &s, Point2d from, Point2d to, const std::string &name)
{
    EXPECT_EQ(s.type, Segment::Type::line) << name;
    EXPECT_NEAR(s.from.x(), from.x(), 1e-6) << name;
    EXPECT_NEAR(s.from.y(), from.y(), 1e-6) << name;
    EXPECT_NEAR(s.to.x(), to.x(), 1e-6) << name;
    EXPECT_NEAR(s.to.y(), to.y(), 1e-6) << name;
}

// The probe stands at the middle of the box's width and reaches 1 beyond its height at both ends:
// for the box 3 by 80 it runs from (1.5, -1) to (1.5, 81). Crossings with the contours then set
// the ends, from the first to the last, so two contours with a gap between them give one line from
// 10 to 70. A height of exactly 0.5 is still too small.
TEST(BendLine, ProbeThroughTheMiddleOfTheBox)
{
    const Frame2 identity;
    struct Case
    {
        const char *name;
        vngeo::Box2d box;
        std::vector<InnerOuterPolygon> contours;
        // Applied last, to the finished line. The quarter turn with origin (10, 20) takes (x, y)
        // to (10 - y, 20 + x), so (1.5, 80) lands on (-70, 21.5).
        Frame2 frame;
        bool hasLine;
        Point2d from;
        Point2d to;
    };
    const std::vector<Case> cases{
        {"zone 0.5 high", box(0, 0, 3, 0.5), {}, identity, false, {}, {}},
        {"zone 0.5001 high", box(0, 0, 3, 0.5001), {}, identity, true, {1.5, -1}, {1.5, 1.5001}},
        {"empty box", vngeo::Box2d{}, {}, identity, false, {}, {}},
        {"rectangular zone", box(0, 0, 3, 80), {rectangleContour(0, 0, 3, 80)}, identity, true, {1.5, 0}, {1.5, 80}},
        // The probe meets the lower contour's outer polygon only; holes are not looked at.
        {"two contours",
         box(0, 0, 3, 80),
         {rectangleContour(0, 10, 3, 30), rectangleContour(0, 50, 3, 70)},
         identity,
         true,
         {1.5, 10},
         {1.5, 70}},
        {"contour the probe misses", box(0, 0, 3, 80), {rectangleContour(10, 0, 13, 80)}, identity, true, {1.5, -1}, {1.5, 81}},
        {"frame applied",
         box(0, 0, 3, 80),
         {rectangleContour(0, 0, 3, 80)},
         bendgraphtest::frame(10, 20, std::numbers::pi / 2),
         true,
         {10, 21.5},
         {-70, 21.5}},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so the count starts at 0.
        const WarningCapture warnings;
        const auto line = bendLine(c.box, c.contours, c.frame);
        ASSERT_EQ(line.has_value(), c.hasLine) << c.name;
        // A refused box must log the message exactly once, and a line that was made must not log
        // it.
        EXPECT_EQ(warnings.count("Could not create bend line."), c.hasLine ? 0 : 1) << c.name;
        if (line) {
            expectSegment(*line, c.from, c.to, c.name);
        }
    }
}

TEST(ClipBendLine, PiecesInsideTheContours)
{
    // The hole spans y from 40 to 60 across the line at x = 0, so a line from 0 to 100 loses its
    // middle and leaves two pieces.
    InnerOuterPolygon withHole = rectangleContour(-10, -10, 10, 110);
    withHole.innerPolygons.push_back(rectanglePolygon(-5, 40, 5, 60));
    struct Case
    {
        const char *name;
        Segment line;
        std::vector<InnerOuterPolygon> contours;
        std::vector<std::pair<Point2d, Point2d>> expected;
    };
    // A line that crosses nothing comes back whole even when it lies outside the contours, while a
    // line of no length gives no piece at all. Pieces keep the direction of the line: reversed,
    // the one from 100 down to 60 comes first.
    const std::vector<Case> cases{
        {"no contours", Segment(0, 0, 0, 100), {}, {{{0, 0}, {0, 100}}}},
        {"across a hole", Segment(0, 0, 0, 100), {withHole}, {{{0, 0}, {0, 40}}, {{0, 60}, {0, 100}}}},
        {"reaching out of the contour", Segment(0, -20, 0, 120), {rectangleContour(-10, 0, 10, 100)}, {{{0, 0}, {0, 100}}}},
        // Two contours that share an edge across the line: the pieces touch and are one.
        {"touching pieces joined",
         Segment(0, -20, 0, 120),
         {rectangleContour(-10, 0, 10, 50), rectangleContour(-10, 50, 10, 100)},
         {{{0, 0}, {0, 100}}}},
        {"crossing nothing, outside", Segment(50, 0, 50, 100), {rectangleContour(-10, 0, 10, 100)}, {{{50, 0}, {50, 100}}}},
        {"zero length", Segment(0, 5, 0, 5), {rectangleContour(-10, 0, 10, 100)}, {}},
        // Along the line: two separate contours give two pieces, in order from its start.
        {"two contours apart, reversed line",
         Segment(0, 120, 0, -20),
         {rectangleContour(-10, 0, 10, 30), rectangleContour(-10, 60, 10, 100)},
         {{{0, 100}, {0, 60}}, {{0, 30}, {0, 0}}}},
    };
    for (const Case &c : cases) {
        const auto pieces = clipBendLine(c.line, c.contours);
        // Stops the test on a wrong count, as the loop below indexes both lists.
        ASSERT_EQ(pieces.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            expectSegment(pieces[i], c.expected[i].first, c.expected[i].second, c.name);
        }
    }
    // Returned unchanged, not rebuilt: an arc stays the arc it was.
    const Segment arc(Point2d(0, 0), Point2d(10, 0), Point2d(5, 0), Segment::Type::arcCcw);
    const auto whole = clipBendLine(arc, {});
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].type, Segment::Type::arcCcw);
}

// The L of the fixtures lies flat as flange 0 [-40, 0], its bend zone [0, r pi / 2] and
// flange 1 beyond, all 50 long: the line runs through the middle of the zone.
TEST(PlacedBendLines, LinesOfHandBuiltGraphs)
{
    const double quarter = std::numbers::pi / 2;
    struct Case
    {
        const char *name;
        double radius;
        Frame2 rotation;
        Point2d from;
        Point2d to;
    };
    // The zone's width is radius times angle, 2 times pi / 2, about 3.14, so the line is expected
    // at x = 1.57. Turned by a quarter, (x, y) goes to (-y, x), which puts the far end at (-50,
    // 1.57).
    const double w = 2 * quarter;
    const std::vector<Case> cases{
        {"zone", 2, Frame2{}, {w / 2, 0}, {w / 2, 50}},
        {"zone, turned", 2, bendgraphtest::frame(0, 0, quarter), {0, w / 2}, {-50, w / 2}},
        // No zone: the overlap strips of the flanges give the box; the line reaches 1
        // beyond it at both ends.
        {"sharp", 0, Frame2{}, {0, -1}, {0, 51}},
    };
    for (const Case &c : cases) {
        bendgraphtest::LGraph l;
        l.radius = c.radius;
        l.thickness = 2;
        const bg::BendGraph graph = bendgraphtest::lGraph(l);
        const auto lines = placedBendLines(graph, c.rotation);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // An entry can be empty, so it is tested before it is dereferenced.
        ASSERT_TRUE(lines[0]) << c.name;
        expectSegment(*lines[0], c.from, c.to, c.name);
    }
}

// The result keeps one entry for each bend, so the entries still match the graph's edges; the
// repeated bend has an empty one.
TEST(PlacedBendLines, SecondBendBetweenTheSameFlangesGetsNone)
{
    bendgraphtest::LGraph l;
    bg::BendGraph graph = bendgraphtest::lGraph(l);
    const bg::Bend copy = graph[*boost::edges(graph).first];
    // Joins the same two flanges with the ends named the other way round.
    const auto added = boost::add_edge(1, 0, graph).first;
    graph[added] = copy;
    const auto lines = placedBendLines(graph, Frame2{});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0]);
    EXPECT_FALSE(lines[1]);
}

// Bend data without a value must end in an exception, not in an empty entry like that of a
// repeated bend.
TEST(PlacedBendLines, ValuelessBendDataThrows)
{
    bg::BendGraph graph = bendgraphtest::lGraph({});
    bg::detail::makeValueless(graph[*boost::edges(graph).first].data);
    EXPECT_THROW((void)placedBendLines(graph, Frame2{}), std::bad_variant_access);
}

} // namespace

// Hole contours within the lower die's affect distance of a bend line: pieces cut at the
// band's edge, whole segments, short pieces, bends without a band, bend zones.

#include "zorvbase/cam/affectedsegments.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vngeo::d2;
using vngeo::Point2d;

namespace {

Polygon circle(Point2d c, double r, Point2d start)
{
    // Clockwise, as holes run: two halves from `start` to its opposite point and back.
    const Point2d opposite(2 * c.x() - start.x(), 2 * c.y() - start.y());
    return Polygon(Path{Segment(start, opposite, c, Segment::Type::arcCw),
                        Segment(opposite, start, c, Segment::Type::arcCw)});
}

Polygon rectangleClockwise(double x0, double y0, double x1, double y1)
{
    return Polygon(Path{Segment(x0, y0, x0, y1), Segment(x0, y1, x1, y1), Segment(x1, y1, x1, y0),
                        Segment(x1, y0, x0, y0)});
}

// A plate that the bands cross (outer polygons never count) with the given holes.
InnerOuterPolygon plateWith(std::vector<Polygon> holes)
{
    InnerOuterPolygon plate;
    plate.outerPolygon = Polygon(Path{Segment(-5, -8, 30, -8), Segment(30, -8, 30, 8), Segment(30, 8, -5, 8),
                                      Segment(-5, 8, -5, -8)});
    for (auto &h : holes) {
        plate.innerPolygons.push_back(std::move(h));
    }
    return plate;
}

using Ends = std::pair<Point2d, Point2d>;

struct Case
{
    std::string name;
    std::vector<Polygon> holes;
    std::vector<std::vector<Segment>> bendLines;
    std::vector<double> distances;
    std::vector<std::vector<InnerOuterPolygon>> bendZones;
    std::vector<Ends> expected;
};

} // namespace

TEST(AffectedSegments, PiecesWithinTheBand)
{
    // The bend line runs from (0, 0) to (20, 0); the hole of radius 1 sits 2 beside its
    // middle, halves from the top (10, 3) to the bottom (10, 1) and back. A hole far away
    // never counts.
    const auto hole = [] { return circle({10, 2}, 1, {10, 3}); };
    const auto far = [] { return circle({25, 5}, 1, {25, 6}); };
    const std::vector<Segment> line{Segment(0, 0, 20, 0)};
    const std::vector<Segment> twoPieces{Segment(0, 0, 8, 0), Segment(12, 0, 20, 0)};
    const std::vector<Segment> loop{Segment(0, 0, 10, 0), Segment(10, 0, 0, 0)};
    const std::vector<InnerOuterPolygon> zone{plateWith({rectangleClockwise(1, -1, 2, 1)})};
    const std::vector<Ends> zoneSegments{{{1, -1}, {1, 1}}, {{1, 1}, {2, 1}}, {{2, 1}, {2, -1}}, {{2, -1}, {1, -1}}};
    const std::vector<Ends> wholeHole{{{10, 3}, {10, 1}}, {{10, 1}, {10, 3}}};

    const std::vector<Case> cases{
        {"no holes", {}, {line}, {5}, {}, {}},
        // The band's edge y = 2 halves each arc; the lower quarters lie inside, cut at
        // (11, 2) and (9, 2), each piece made from the end of its arc backwards.
        {"distance 2 splits", {hole(), far()}, {line}, {2}, {}, {{{11, 2}, {10, 1}}, {{10, 1}, {9, 2}}}},
        {"distance 5 takes the hole whole", {hole(), far()}, {line}, {5}, {}, wholeHole},
        // The band's ends come from the first and the last piece of the line.
        {"line in pieces", {hole()}, {twoPieces}, {5}, {}, wholeHole},
        {"two bends", {hole()}, {line, line}, {5, 5}, {}, {wholeHole[0], wholeHole[1], wholeHole[0], wholeHole[1]}},
        // Halves ending on the band's edge: the crossings at their ends cut nothing off.
        {"crossings at the ends", {circle({10, 2}, 1, {9, 2})}, {line}, {2}, {}, {{{11, 2}, {9, 2}}}},
        // The sides from y = 1.9 to 2.5 leave pieces of 0.1 inside: too short to count.
        {"short pieces", {rectangleClockwise(4, 1.9, 6, 2.5)}, {line}, {2}, {}, {{{6, 1.9}, {4, 1.9}}}},
        {"distance 5 around the short pieces",
         {rectangleClockwise(4, 1.9, 6, 2.5)},
         {line},
         {5},
         {},
         {{{4, 1.9}, {4, 2.5}}, {{4, 2.5}, {6, 2.5}}, {{6, 2.5}, {6, 1.9}}, {{6, 1.9}, {4, 1.9}}}},
        {"distance 0, zone holes still count", {hole()}, {line}, {0}, {zone}, zoneSegments},
        {"distance below the minimum", {hole()}, {line}, {5e-7}, {}, {}},
        {"missing distance counts as 0", {hole()}, {line}, {}, {}, {}},
        {"bend line without pieces", {hole()}, {{}}, {5}, {}, {}},
        {"ends that coincide give no band", {hole()}, {loop}, {5}, {zone}, zoneSegments},
    };
    for (const auto &c : cases) {
        zorv::cam::TwoDimRepresentation rep;
        rep.innerOuterPolygons = {plateWith(c.holes)};
        rep.bendLines = c.bendLines;
        rep.bendZones = c.bendZones;
        const auto got = zorv::cam::affectedSegments(rep, c.distances);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].from.x(), c.expected[i].first.x(), 1e-6) << c.name << ", piece " << i;
            EXPECT_NEAR(got[i].from.y(), c.expected[i].first.y(), 1e-6) << c.name << ", piece " << i;
            EXPECT_NEAR(got[i].to.x(), c.expected[i].second.x(), 1e-6) << c.name << ", piece " << i;
            EXPECT_NEAR(got[i].to.y(), c.expected[i].second.y(), 1e-6) << c.name << ", piece " << i;
        }
    }
}

TEST(AffectedSegments, SplitPiecesStayOnTheirArc)
{
    // The pieces of the distance-2 case are quarter arcs of the hole: same centre and
    // radius, a quarter of the circumference each.
    const auto got = zorv::cam::affectedSegments({plateWith({circle({10, 2}, 1, {10, 3})})},
                                                 {{Segment(0, 0, 20, 0)}}, {}, {2});
    ASSERT_EQ(got.size(), 2u);
    for (const auto &piece : got) {
        EXPECT_EQ(piece.type, Segment::Type::arcCw);
        EXPECT_NEAR(piece.center.x(), 10, 1e-9);
        EXPECT_NEAR(piece.center.y(), 2, 1e-9);
        EXPECT_NEAR(piece.radius, 1, 1e-9);
        EXPECT_NEAR(piece.length, M_PI / 2, 1e-6);
    }
}

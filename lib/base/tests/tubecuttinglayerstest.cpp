// The layered cutting drawing of unrolled tube outlines: layer order and descriptors for
// the outlines of square-cut tubes, cuts across the seam and cut-outs that reach the
// seam, and the steps the drawing is built from.

#include "cam/tubecuttinglayers.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zorv::cam::tubeCutting;
using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Layer;
using vngeo::d2::Layered;
using vngeo::d2::Polygon;

namespace {

using Type = Segment::Type;

constexpr double L = 100;
constexpr double P = 60;

InnerOuterPolygon outline(std::vector<Segment> segments, std::vector<std::vector<Segment>> holes = {})
{
    InnerOuterPolygon flat;
    flat.outerPolygon = Polygon(std::move(segments));
    for (auto &hole : holes) {
        flat.innerPolygons.push_back(Polygon(std::move(hole)));
    }
    return flat;
}

zorv::cam::TwoDimRepresentation representationOf(std::vector<InnerOuterPolygon> flats,
                                                  std::vector<std::vector<InnerOuterPolygon>> zones = {})
{
    zorv::cam::TwoDimRepresentation r;
    r.innerOuterPolygons = std::move(flats);
    r.bendZones = std::move(zones);
    return r;
}

// The tube 0 <= x <= L cut square at both ends, listed counter-clockwise from (0, 0).
const Segment lower(0, 0, L, 0);
const Segment right(L, 0, L, P);
const Segment upper(L, P, 0, P);
const Segment left(0, P, 0, 0);

// A bend zone band between the heights.
InnerOuterPolygon band(double y0, double y1)
{
    return outline({Segment(0, y0, L, y0), Segment(L, y0, L, y1), Segment(L, y1, 0, y1), Segment(0, y1, 0, y0)});
}

std::vector<std::uint32_t> descriptors(const Layered &layered)
{
    std::vector<std::uint32_t> d;
    for (const auto &[descriptor, path] : layered.layeredPaths) {
        d.push_back(descriptor);
    }
    return d;
}

void expectPath(const Path &actual, const Path &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(vngeo::d2::isEqual(actual[i], expected[i], 1e-9)) << actual[i] << " vs " << expected[i];
        EXPECT_EQ(actual[i].type, expected[i].type);
    }
}

} // namespace

TEST(TubeCuttingLayers, SquareCutTubeGivesEndsSeamsAndOutlineLines)
{
    // Two bend zones whose edges at y 20 differ by less than 1e-6: one line there.
    const auto layered = cuttingLayers(representationOf({outline({lower, right, upper, left})},
                                                        {{band(10, 20)}, {band(20 + 5e-7, 30)}}));
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered->layers, (std::vector<Layer>{{"black", 0}, {"red", 8}, {"cyan", 4}, {"blue", 5}}));
    EXPECT_EQ(descriptors(*layered), (std::vector<std::uint32_t>{0, 0, 2, 2, 3, 3, 3}));
    EXPECT_EQ(layered->layerToLayeredPathDescriptors,
              (std::vector<std::vector<std::uint32_t>>{{0, 1}, {}, {2, 3}, {4, 5, 6}}));
    const auto &paths = layered->layeredPaths;
    expectPath(paths[0].second, {right});
    expectPath(paths[1].second, {left});
    expectPath(paths[2].second, {lower});
    expectPath(paths[3].second, {upper});
    // 40 longer than the outline is wide, at the first height of each distinct edge.
    expectPath(paths[4].second, {Segment(-20, 10, L + 20, 10)});
    expectPath(paths[5].second, {Segment(-20, 20, L + 20, 20)});
    expectPath(paths[6].second, {Segment(-20, 30, L + 20, 30)});
}

TEST(TubeCuttingLayers, HoleAcrossTheSeamBecomesOneClosedContourOnTheUpperBorder)
{
    // A hole of radius 5 about (50, 0): half of it notches the lower border, the other half
    // the upper one.
    const Segment lowerNotch(Point2d{45, 0}, Point2d{55, 0}, Point2d{50, 0}, Type::arcCw);
    const Segment upperNotch(Point2d{55, P}, Point2d{45, P}, Point2d{50, P}, Type::arcCw);
    const auto flat = outline({Segment(0, 0, 45, 0), lowerNotch, Segment(55, 0, L, 0), right, Segment(L, P, 55, P),
                               upperNotch, Segment(45, P, 0, P), left},
                              // and a hole away from the seam
                              {{Segment(20, 20, 20, 30), Segment(20, 30, 30, 30), Segment(30, 30, 20, 20)}});
    const auto layered = cuttingLayers(representationOf({flat}));
    ASSERT_TRUE(layered);
    EXPECT_EQ(descriptors(*layered), (std::vector<std::uint32_t>{1, 0, 0, 2, 2, 2, 2, 1}));
    const auto &paths = layered->layeredPaths;
    expectPath(paths[0].second, {vngeo::d2::translated(lowerNotch, 0, P), upperNotch});
    EXPECT_TRUE(vngeo::d2::isClosed(paths[0].second, 1e-9));
    expectPath(paths[1].second, {right});
    expectPath(paths[2].second, {left});
    expectPath(paths[3].second, {Segment(0, 0, 45, 0)});
    expectPath(paths[6].second, {Segment(45, P, 0, P)});
    EXPECT_EQ(paths[7].second.size(), 3u);
}

TEST(TubeCuttingLayers, CutOutReachingTheLowerBorderIsClosedByAFiller)
{
    // The outline runs along the lower border to (40, 0), around the cut-out and on from
    // (60, 0); the upper border is whole.
    const std::vector<Segment> cutOut{Segment(40, 0, 40, 10), Segment(40, 10, 60, 10), Segment(60, 10, 60, 0)};
    std::vector<Segment> segments{Segment(0, 0, 40, 0)};
    segments.insert(segments.end(), cutOut.begin(), cutOut.end());
    segments.insert(segments.end(), {Segment(60, 0, L, 0), right, upper, left});
    const auto layered = cuttingLayers(representationOf({outline(segments)}));
    ASSERT_TRUE(layered);
    EXPECT_EQ(descriptors(*layered), (std::vector<std::uint32_t>{1, 0, 0, 2, 2, 2}));
    std::vector<Segment> closed = cutOut;
    closed.emplace_back(60, 0, 40, 0);
    expectPath(layered->layeredPaths[0].second, closed);
}

TEST(TubeCuttingLayers, UnusableOutlinesGiveNoDrawing)
{
    const auto rectangle = outline({lower, right, upper, left});
    // A diamond has no horizontal line on its lowest or highest y.
    const auto diamond = outline({Segment(50, 0, 60, 30), Segment(60, 30, 50, 60), Segment(50, 60, 40, 30),
                                  Segment(40, 30, 50, 0)});
    const std::vector<std::pair<const char *, zorv::cam::TwoDimRepresentation>> rows{
        {"no flat part", representationOf({})},
        {"two flat parts", representationOf({rectangle, rectangle})},
        {"no seam segment", representationOf({diamond})},
    };
    for (const auto &[name, representation] : rows) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(cuttingLayers(representation));
    }
}

TEST(TubeCuttingLayers, ChainingStartsANewPathWhereSegmentsDoNotMeet)
{
    // The last segment meets the first one, yet the pieces stay two paths.
    const auto paths = chainSegments({Segment(0, 0, 1, 0), Segment(1, 0, 1, 1), Segment(2, 2, 3, 3), Segment(3, 3, 0, 0)});
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].size(), 2u);
    EXPECT_EQ(paths[1].size(), 2u);
    EXPECT_TRUE(chainSegments({}).empty());
}

TEST(TubeCuttingLayers, GapFillersGoOnTheBorderMissingAStretch)
{
    const vngeo::Box2d box{{0, 0}, {L, P}};
    struct Row
    {
        const char *name;
        std::vector<Path> seams;
        std::vector<Segment> fillers;
    };
    const std::vector<Row> rows{
        {"both borders whole", {{lower}, {upper}}, {}},
        {"gap on the lower border", {{Segment(0, 0, 40, 0)}, {Segment(60, 0, L, 0)}, {upper}}, {Segment(40, 0, 60, 0)}},
        {"gap on the upper border",
         {{lower}, {Segment(L, P, 70, P)}, {Segment(30, P, 0, P)}},
         {Segment(30, P, 70, P)}},
        // The same gap on both borders: no filler.
        {"gap on both borders",
         {{Segment(0, 0, 40, 0)}, {Segment(60, 0, L, 0)}, {Segment(L, P, 60, P)}, {Segment(40, P, 0, P)}},
         {}},
        {"no seam path", {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto fillers = seamGapFillers(row.seams, box);
        expectPath(fillers, row.fillers);
    }
}

TEST(TubeCuttingLayers, AttachingJoinsEachSegmentAtTheEndItTouches)
{
    const Path path{Segment(0, 0, 1, 0), Segment(1, 0, 1, 1)};
    struct Row
    {
        const char *name;
        Segment segment;
        Path expected;
    };
    const std::vector<Row> rows{
        {"from at the last point", Segment(1, 1, 2, 2), {path[0], path[1], Segment(1, 1, 2, 2)}},
        {"to at the last point", Segment(2, 2, 1, 1), {path[0], path[1], Segment(1, 1, 2, 2)}},
        {"to at the first point", Segment(-1, 0, 0, 0), {Segment(-1, 0, 0, 0), path[0], path[1]}},
        {"from at the first point", Segment(0, 0, -1, 0), {Segment(-1, 0, 0, 0), path[0], path[1]}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto paths = attachSegmentsToPaths({path}, {row.segment});
        ASSERT_EQ(paths.size(), 1u);
        expectPath(paths[0], row.expected);
    }
    // A grown path is tested with its new ends; a segment that touches no path stays a
    // path of its own.
    const auto grown = attachSegmentsToPaths({path}, {Segment(1, 1, 2, 1), Segment(2, 1, 3, 1), Segment(5, 5, 6, 6)});
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_EQ(grown[0].size(), 4u);
    expectPath(grown[1], {Segment(5, 5, 6, 6)});
}

TEST(TubeCuttingLayers, MergingJoinsTouchingPathsFromTheBack)
{
    const Path a{Segment(0, 0, 1, 0)};
    const Path b{Segment(0, 0, 0, 1)};
    const Path far{Segment(5, 5, 6, 5)};
    struct Row
    {
        const char *name;
        std::vector<Path> paths;
        std::vector<Path> expected;
    };
    const std::vector<Row> rows{
        // The last path is taken first: it is reversed and followed by the first.
        {"two paths starting at one point", {a, b}, {{Segment(0, 1, 0, 0), a[0]}}},
        {"last point at first point", {{Segment(1, 0, 2, 0)}, a}, {{a[0], Segment(1, 0, 2, 0)}}},
        {"first point at last point", {{Segment(-1, 0, 0, 0)}, a}, {{Segment(-1, 0, 0, 0), a[0]}}},
        {"last points together", {{Segment(2, 0, 1, 0)}, a}, {{a[0], Segment(1, 0, 2, 0)}}},
        {"apart", {a, far}, {far, a}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto merged = mergeTouchingPaths(row.paths);
        ASSERT_EQ(merged.size(), row.expected.size());
        for (std::size_t i = 0; i < merged.size(); ++i) {
            expectPath(merged[i], row.expected[i]);
        }
    }
}

TEST(TubeCuttingLayers, NotchesPairOnlyWithTheirMirrorImage)
{
    const vngeo::Box2d box{{0, 0}, {L, P}};
    const Path lowerNotch{Segment(45, 0, 45, 5), Segment(45, 5, 55, 5), Segment(55, 5, 55, 0)};
    // Listed the other way round: it is reversed before the join.
    const Path upperNotch{Segment(45, P, 45, P - 5), Segment(45, P - 5, 55, P - 5), Segment(55, P - 5, 55, P)};
    EXPECT_TRUE(isMirroredPath(upperNotch, box, lowerNotch));
    EXPECT_FALSE(isMirroredPath(lowerNotch, box, lowerNotch));

    const auto joined = joinNotchesAcrossSeam({upperNotch, lowerNotch}, box);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_TRUE(vngeo::d2::isClosed(joined[0], 1e-9));
    expectPath(joined[0], {Segment(45, P, 45, P + 5), Segment(45, P + 5, 55, P + 5), Segment(55, P + 5, 55, P),
                           Segment(55, P, 55, P - 5), Segment(55, P - 5, 45, P - 5), Segment(45, P - 5, 45, P)});

    // Without a partner a notch stays as it is.
    const auto alone = joinNotchesAcrossSeam({lowerNotch}, box);
    ASSERT_EQ(alone.size(), 1u);
    expectPath(alone[0], lowerNotch);
}

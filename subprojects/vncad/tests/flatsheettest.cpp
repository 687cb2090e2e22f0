// The flat solid of plates with pockets and countersinks, unfolded from either side: its
// volume against the kit's volume of the plate as built (the same cuts made by separate
// tools) and against the closed formula.

#include "bendgraphfixtures.hpp"
#include "vncad/bend.hpp"
#include "featurefixtures.hpp"
#include "featuretestsupport.hpp"
#include "flatsheet.hpp"
#include "sheetmodel.hpp"
#include "vncad/part.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

namespace {

using namespace vncad::bendgraph;
using std::numbers::pi;

constexpr double t = 2;
constexpr double plateSide = 30;

struct Unfolded
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    BendGraph graph;
    FlatLayout layout;
    std::vector<int> features;
};

// The detected plate as a bend graph, unfolded from one side: the plate's square with the
// through holes of the given radius at (15, 15), in the flange's frame. With `apart`, the
// plate is flange 1, turned and moved in the flat pattern, and a small flange 0 lies
// elsewhere: a feature then lands on the plate only when its surface vertex is mapped to
// its flange.
Unfolded unfoldedPlate(const brepkit::Solid &solid, int side, double holeRadius, bool apart)
{
    auto plate = featuretest::detectedPlate(solid);
    const auto brep = plate.brep;
    auto part = std::make_shared<const vncad::Part>(*brep, vncad::createSheetModel(std::move(plate.sheet)));
    const vncad::Sheet &sheet = part->sheet();
    const auto &surface = side ? sheet.surfaceGraph : sheet.lowerSurfaceGraph;
    EXPECT_EQ(surface.vertexCount(), 1U);
    const auto frame = vncad::detail::faceUseFrame(*brep, surface[0].upwardFaces.at(0));
    const auto local = [&](double x, double y) {
        const vngeo::Vector<double, 3> d(x - frame.origin.x(), y - frame.origin.y(), 0);
        const auto &m = frame.unitaryMatrix;
        return vngeo::Point2d(d.x() * m(0, 0) + d.y() * m(1, 0), d.x() * m(0, 1) + d.y() * m(1, 1));
    };
    using vngeo::d2::Segment;
    vngeo::d2::InnerOuterPolygon square;
    const vngeo::Point2d corners[] = {local(0, 0), local(plateSide, 0), local(plateSide, plateSide), local(0, plateSide)};
    square.outerPolygon =
        vngeo::d2::Polygon(vngeo::d2::Path{Segment(corners[0], corners[1]), Segment(corners[1], corners[2]),
                                           Segment(corners[2], corners[3]), Segment(corners[3], corners[0])});
    vngeo::d2::Area area = vngeo::d2::createArea(square);
    if (holeRadius > 0) {
        vngeo::d2::booleanOperation(area, vngeo::d2::createAreaFromCircle(holeRadius, local(15, 15)),
                                    vngeo::d2::BooleanOperationType::subtract);
    }

    Unfolded u;
    u.brep = brep;
    const Vertex flange = apart ? 1 : 0;
    boost::add_vertex(u.graph);
    if (apart) {
        boost::add_vertex(u.graph);
        u.graph[0].area = bendgraphtest::rectangle(-60, -60, -55, -55);
        u.layout.flangePlacements[0] = {};
        u.layout.flangePlacements[1] = bendgraphtest::frame(100, 20, 0.3);
    } else {
        u.layout.flangePlacements[0] = {};
    }
    u.graph[flange].area = vngeo::d2::Area(area);
    auto &data = u.graph[boost::graph_bundle];
    data.part = part;
    data.vertexOfSurfaceVertex = std::make_shared<VertexMap>(VertexMap{{0, flange}});
    data.surfaceVerticesOfVertex = std::make_shared<VerticesMap>(VerticesMap{{flange, {0}}});
    for (const auto v : boost::make_iterator_range(boost::vertices(u.graph))) {
        vngeo::d2::Area placed(u.graph[v].area);
        placed.transform(u.layout.flangePlacements.at(v));
        vngeo::d2::booleanOperation(u.layout.outline, std::move(placed), vngeo::d2::BooleanOperationType::unite);
    }
    for (std::uint32_t i = 0; i < part->featureCount(); ++i) {
        const auto kind = part->feature(i).index();
        if (kind == featuretest::pocketKind || kind == featuretest::countersinkKind) {
            u.features.push_back(static_cast<int>(i));
        }
    }
    return u;
}

TEST(FlatSheetSolid, VolumeOfPocketsAndCountersinks)
{
    struct Row
    {
        const char *name;
        brepkit::Solid solid;
        double holeRadius;
        // What the features take from the plate with its through holes.
        double removed;
    };
    const auto frustum = [](double h, double r1, double r2) { return pi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2); };
    const auto sink = [&](double hole, double rim, double degrees) {
        const double h = (rim - hole) / std::tan(degrees / 2 * pi / 180);
        return frustum(h, rim, hole) - pi * hole * hole * h;
    };
    Row rows[] = {
        {"pocket", featuretest::recessedPlate(t, 10, 1), 0, 10 * 10 * 1},
        {"countersink cone (slope 1)", featuretest::countersunkPlate(plateSide, plateSide, t, {{15, 15}}, {2.15, 3.3, 90}),
         2.15, sink(2.15, 3.3, 90)},
        {"countersink frustum (slope 0.47)",
         featuretest::countersunkPlate(plateSide, plateSide, t, {{15, 15}}, {2.15, 2.8, 50}), 2.15, sink(2.15, 2.8, 50)},
    };
    for (const Row &row : rows) {
        for (const auto &[side, apart] :
             {std::pair{1, false}, std::pair{0, false}, std::pair{1, true}, std::pair{0, true}}) {
            const Unfolded u = unfoldedPlate(row.solid, side, row.holeRadius, apart);
            ASSERT_EQ(u.features.size(), 1U) << row.name;
            const auto flat = flatSheetBrep(u.graph, u.layout, side, u.features);
            ASSERT_TRUE(flat) << row.name;
            const double plain = (plateSide * plateSide - pi * row.holeRadius * row.holeRadius) * t;
            EXPECT_NEAR(flat->volume(), u.brep->volume(), 1e-6 * u.brep->volume())
                << row.name << " side " << side << (apart ? " apart" : "");
            EXPECT_NEAR(flat->volume(), plain - row.removed, 1e-6 * plain)
                << row.name << " side " << side << (apart ? " apart" : "");
            // Without features: the plate with its through holes.
            const auto bare = flatSheetBrep(u.graph, u.layout, side, {});
            EXPECT_NEAR(bare->volume(), plain, 1e-6 * plain) << row.name;
        }
    }
}

TEST(FlatSheetSolid, NoOutlineNoSolid)
{
    BendGraph graph = bendgraphtest::lGraph({});
    FlatLayout layout;
    EXPECT_FALSE(flatSheetBrep(graph, layout, 1, {}));
}

} // namespace

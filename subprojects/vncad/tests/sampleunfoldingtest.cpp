// Unfolding the shared STEP samples: the flat outline of each side keeps the area of that
// side's faces, with the countersinks that open on it filled back to their through-holes;
// the flat solid is that outline less its cutters.

#include "featuretests.hpp"
#include "vncad/flatlayout.hpp"
#include "flatmeasures.hpp"
#include "flatpattern.hpp"
#include "flatsheet.hpp"
#include "sampleparts.hpp"
#include "vncad/unfolding.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "d3support.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace bg = vncad::bendgraph;
using sampletest::samplePart;

// The exact area of the faces of one surface graph, each face once (two bends may share
// one bend face, as where a flange continues in two tabs).
double surfaceArea(const vngeo::d3::graph::FaceGraph &graph)
{
    std::set<vngeo::d3::FaceDescriptor> faces;
    for (const auto v : graph.vertices()) {
        for (const auto u : graph[v].upwardFaces) {
            faces.insert(vngeo::d3::Brep::face(u));
        }
    }
    for (const auto &e : graph.edges()) {
        for (const auto u : graph[e].upwardFaces) {
            faces.insert(vngeo::d3::Brep::face(u));
        }
    }
    double sum = 0;
    for (const auto f : faces) {
        sum += graph.brep()->faceArea(f);
    }
    return sum;
}

// A countersink of the part: the side it opens on, the radius of its rim circle on that
// surface, and the radius and depth of the cone's lower edge.
struct Sink
{
    bool upper;
    double rim;
    double radius;
    double depth;
};

std::vector<Sink> countersinks(const vncad::Part &part)
{
    const vncad::Sheet &sheet = part.sheet();
    const auto &brep = *sheet.brep;
    std::vector<Sink> sinks;
    for (const vncad::Feature &feature : part.features()) {
        const auto *c = std::get_if<vncad::Countersinking>(&feature);
        if (!c) {
            continue;
        }
        const auto d = vncad::countersinkDimensions(*c, sheet);
        if (!d) {
            continue;
        }
        const auto rimEdge = brep.edge(brep.loopUseEdgeUses(d->boundaryLoop).front());
        sinks.push_back({c->upperSurfaceGraphFlag != 0, brep.edgeCircleRadius(rimEdge), d->radius, d->depth});
    }
    return sinks;
}

// What the countersinks that open on this side take from its faces: per countersink the
// annulus between its rim circle and the circle of the cone's lower edge.
double countersinkRings(const vncad::Part &part, bool upper)
{
    double sum = 0;
    for (const Sink &s : countersinks(part)) {
        if (s.upper == upper) {
            sum += std::numbers::pi * (s.rim * s.rim - s.radius * s.radius);
        }
    }
    return sum;
}

const char *const bentSamples[] = {
    "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
    "openamr_MMP.00.00.00.001_Front_panel.STEP",
    "openamr_MMP.01.00.00.001_Cover.STEP",
    "ender3_Sheetmetal_enclosure_bottom.step",
};

TEST(SampleUnfolding, OutlineKeepsTheAreaOfTheSide)
{
    for (const char *file : bentSamples) {
        const auto part = samplePart(file);
        ASSERT_TRUE(part) << file;
        if (std::string(file).find("Front_panel") != std::string::npos) {
            EXPECT_GT(countersinkRings(*part, true), 100) << "the front panel's countersinks open upwards";
        }
        for (const bool upper : {true, false}) {
            const bg::BendGraph graph = bg::createBendGraph(part, upper);
            const auto &surface = upper ? part->sheet().surfaceGraph : part->sheet().lowerSurfaceGraph;
            const double expected = surfaceArea(surface) + countersinkRings(*part, upper);
            const auto outline = bg::unfoldedArea(graph, bg::FlatPatternPlacement(graph));
            ASSERT_TRUE(outline) << file;
            EXPECT_NEAR(outline->area(), expected, 1e-3 * expected) << file << (upper ? " upper" : " lower");
        }
    }
}

// The flanges and bends of a bend graph are made side by side on the threads lent to its
// maker: the graph is the one made in order, whatever loop is lent (areas compared exactly).
TEST(SampleUnfolding, SameBendGraphWhateverThreadsAreLent)
{
    for (const char *file : bentSamples) {
        const auto part = samplePart(file);
        ASSERT_TRUE(part) << file;
        for (const bool upper : {true, false}) {
            const bg::BendGraph inOrder = bg::createBendGraph(part, upper);
            for (const vnstd::ParallelLoop &loop : sampletest::lentLoops()) {
                const vnstd::LentThreads lent(loop);
                const bg::BendGraph made = bg::createBendGraph(part, upper);
                ASSERT_EQ(boost::num_vertices(made), boost::num_vertices(inOrder)) << file;
                ASSERT_EQ(boost::num_edges(made), boost::num_edges(inOrder)) << file;
                for (std::size_t v = 0; v < boost::num_vertices(made); ++v) {
                    EXPECT_TRUE(made[v].area == inOrder[v].area) << file << " flange " << v;
                    ASSERT_EQ(made[v].projectedFeatures.size(), inOrder[v].projectedFeatures.size()) << file;
                    for (std::size_t k = 0; k < made[v].projectedFeatures.size(); ++k) {
                        EXPECT_EQ(made[v].projectedFeatures[k].featureIndex, inOrder[v].projectedFeatures[k].featureIndex);
                        const auto &x = made[v].projectedFeatures[k].segments;
                        const auto &y = inOrder[v].projectedFeatures[k].segments;
                        ASSERT_EQ(x.size(), y.size()) << file;
                        for (std::size_t i = 0; i < x.size(); ++i) {
                            EXPECT_TRUE(x[i].type == y[i].type && x[i].from.x() == y[i].from.x()
                                        && x[i].from.y() == y[i].from.y() && x[i].to.x() == y[i].to.x()
                                        && x[i].to.y() == y[i].to.y())
                                << file << " flange " << v << " feature " << k;
                        }
                    }
                }
                auto a = boost::edges(made).first;
                for (const auto &e : boost::make_iterator_range(boost::edges(inOrder))) {
                    EXPECT_EQ(boost::source(*a, made), boost::source(e, inOrder)) << file;
                    EXPECT_EQ(boost::target(*a, made), boost::target(e, inOrder)) << file;
                    const auto &x = std::get<bg::BendDataStandard>(made[*a].data);
                    const auto &y = std::get<bg::BendDataStandard>(inOrder[e].data);
                    EXPECT_EQ(x.angle, y.angle) << file;
                    EXPECT_EQ(x.outerRadius, y.outerRadius) << file;
                    EXPECT_TRUE(x.area == y.area) << file;
                    EXPECT_EQ(made[*a].lhs.vertex, inOrder[e].lhs.vertex) << file;
                    EXPECT_EQ(made[*a].rhs.vertex, inOrder[e].rhs.vertex) << file;
                    ++a;
                }
            }
        }
    }
}

// The area a closed path of lines and arcs encloses (positive counter-clockwise), from
// its segments' ends, centres and sweeps: half the integral of x dy - y dx.
double exactArea(const vngeo::d2::Polygon &polygon)
{
    using vngeo::d2::Segment;
    const auto cross = [](const vngeo::Point2d &a, const vngeo::Point2d &b) { return a.x() * b.y() - a.y() * b.x(); };
    double twice = 0;
    for (const Segment &s : polygon.path) {
        if (s.type == Segment::Type::line) {
            twice += cross(s.from, s.to);
        } else {
            const double sweep = (s.type == Segment::Type::arcCcw ? 1 : -1) * s.length / s.radius;
            twice += cross(s.center, vngeo::asPoint(s.to - s.from)) + s.radius * s.radius * sweep;
        }
    }
    return twice / 2;
}

// The flat solid of a sample, unfolded from either side, with every pocket and
// countersink of the part cut: the outline (which keeps the countersinks' through-holes)
// extruded by t, less per countersink the cone wall between its rim and its through-hole.
// Written as STEP and read back by Open CASCADE, it keeps its volume.
TEST(SampleUnfolding, FlatSolidIsTheOutlineLessItsCutters)
{
    struct Row
    {
        const char *file;
        std::size_t countersinks;
    };
    const Row rows[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", 0},
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", 4},
    };
    for (const Row &row : rows) {
        const auto part = samplePart(row.file);
        ASSERT_TRUE(part) << row.file;
        std::vector<int> features;
        for (std::uint32_t i = 0; i < part->featureCount(); ++i) {
            const vncad::Feature &f = part->feature(i);
            if (std::holds_alternative<vncad::Countersinking>(f) || std::holds_alternative<vncad::Pocket>(f)) {
                features.push_back(static_cast<int>(i));
            }
        }
        const std::vector<Sink> sinks = countersinks(*part);
        ASSERT_EQ(sinks.size(), row.countersinks) << row.file;
        ASSERT_EQ(features.size(), row.countersinks) << row.file << ": pockets would want their own term";
        double cones = 0;
        for (const Sink &s : sinks) {
            const double wall = std::numbers::pi * s.depth / 3 * (s.rim * s.rim + s.rim * s.radius + s.radius * s.radius);
            cones += wall - std::numbers::pi * s.radius * s.radius * s.depth;
        }
        const double t = part->sheet().thickness;
        for (const int side : {1, 0}) {
            SCOPED_TRACE(std::string(row.file) + (side ? " upper" : " lower"));
            const bg::BendGraph graph = bg::createBendGraph(part, side == 1);
            const auto outline = bg::unfoldedArea(graph, bg::FlatPatternPlacement(graph));
            ASSERT_TRUE(outline);
            // The contour the solid is made of, measured exactly; the kit's own measure of
            // the outline follows chords.
            const auto regions = vngeo::d2::innerOuterPolygons(*outline, 0.1, 0.01, 0.01);
            ASSERT_EQ(regions.size(), 1u);
            double area = std::abs(exactArea(regions[0].outerPolygon));
            for (const auto &hole : regions[0].innerPolygons) {
                area -= std::abs(exactArea(hole));
            }
            EXPECT_NEAR(area, outline->area(), 1e-3 * area);
            const double expected = area * t - cones;
            const auto flat = bg::flatSheetBrep(graph, side, features);
            ASSERT_TRUE(flat);
            EXPECT_NEAR(flat->volume(), expected, 1e-6 * expected);
            std::ostringstream messages;
            const auto back = d3test::readBack(flat, messages);
            ASSERT_TRUE(back) << messages.str();
            EXPECT_NEAR(back->volume(), expected, 1e-6 * expected);
        }
    }
}

// The graph with its vertices renumbered: new vertex i is old vertex (i + 1) mod n.
vngeo::d3::graph::FaceGraph rotatedVertices(const vngeo::d3::graph::FaceGraph &graph)
{
    using Base = vngeo::d3::graph::BaseGraph;
    const std::size_t n = graph.vertexCount();
    vngeo::d3::graph::FaceGraph result(graph.brep());
    for (std::size_t i = 0; i < n; ++i) {
        result.Base::addVertex(graph[(i + 1) % n]);
    }
    for (const auto &e : graph.edges()) {
        result.Base::addEdge((e.m_source + n - 1) % n, (e.m_target + n - 1) % n, graph[e]);
    }
    result.rebuildFaceUseMaps();
    return result;
}

// The front panel's countersinks open upwards on upper vertex 0. Unfolding the lower side
// fills them on the lower flange opposite that vertex, wherever the lower graph numbers
// it: with the lower vertices renumbered the outline stays the same. Only the upper side
// lists them as features of its flange.
TEST(SampleUnfolding, CountersinksFollowTheirFlangeAcrossTheSheet)
{
    const auto part = samplePart("openamr_MMP.00.00.00.001_Front_panel.STEP");
    ASSERT_TRUE(part);
    vncad::Sheet sheet = part->sheet();
    sheet.lowerSurfaceGraph = rotatedVertices(sheet.lowerSurfaceGraph);
    ASSERT_NE(sheet.oppositeVertex(0), std::optional<vngraph::Vertex>(0));
    std::vector<vncad::Feature> features = part->features();
    features[0] = std::move(sheet);
    const auto renumbered = std::make_shared<const vncad::Part>(*part->brep(), std::move(features));

    const auto outlineArea = [](const std::shared_ptr<const vncad::Part> &p) {
        const bg::BendGraph graph = bg::createBendGraph(p, false);
        return bg::unfoldedArea(graph, bg::FlatPatternPlacement(graph)).value().area();
    };
    EXPECT_NEAR(outlineArea(renumbered), outlineArea(part), 1e-6 * outlineArea(part));

    std::size_t upper = 0;
    std::size_t lower = 0;
    const bg::BendGraph upperGraph = bg::createBendGraph(part, true);
    const bg::BendGraph lowerGraph = bg::createBendGraph(part, false);
    for (const auto v : boost::make_iterator_range(boost::vertices(upperGraph))) {
        upper += upperGraph[v].projectedFeatures.size();
    }
    for (const auto v : boost::make_iterator_range(boost::vertices(lowerGraph))) {
        lower += lowerGraph[v].projectedFeatures.size();
    }
    EXPECT_EQ(upper, 4u);
    EXPECT_EQ(lower, 0u);
}

struct MakersFlat
{
    const char *step;
    const char *dxf;
    double rectangleTolerance; // mm
    // Where the drawing disagrees with the solid: the values we give, checked within 1e-4
    // relative in place of the drawing's.
    std::vector<double> pinnedHoles{};
    std::vector<double> pinnedZones{};
};

// Compares sorted lists, each value within the relative tolerance.
void expectList(const std::vector<double> &ours, const std::vector<double> &expected, double relative, const char *what)
{
    ASSERT_EQ(ours.size(), expected.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i], expected[i], relative * expected[i]) << what << " " << i;
    }
}

// The maker's flat DXFs, read by ezdxf, against our flat patterns with the drawings' K.
TEST(SampleUnfolding, FlatPatternsMatchTheMakersDrawings)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    const MakersFlat samples[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", 0.3},
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", 0.3},
        // The drawing's ten small holes are 5 mm wide (19.638 mm²), the solid's 3.2 mm
        // (8.037 mm²); net areas differ by exactly that (383,140.9 against 383,024.9). The
        // zones of the four short 90 degree bends reach 90.892 mm along their lines (the
        // drawing's lines 89.955), those of the two long ones 437.081 (436.546): 0.94 and
        // 0.54 mm longer than the drawn lines. Hems and 42 degree bends agree (626.7).
        {"openamr_MMP.01.00.00.001_Cover.STEP",
         "openamr_MMP.01.00.00.001_Cover_flat.DXF",
         1.0,
         {8.03698, 8.03698, 8.03698, 8.03698, 8.03698, 8.03698, 8.03698, 8.03698, 8.03698, 8.03698, 63.6119, 63.6119, 63.6119,
          63.6119, 39361.26},
         {90.8916, 90.8916, 90.8916, 90.8916, 437.0813, 437.0813, 626.7, 626.7, 626.7, 626.7}},
    };
    for (const MakersFlat &sample : samples) {
        SCOPED_TRACE(sample.step);
        const auto part = samplePart(sample.step);
        ASSERT_TRUE(part);
        const flattest::KFactorPattern pattern = flattest::kFactorFlatPattern(bg::createBendGraph(part, true), 0.47);
        ASSERT_TRUE(pattern.flat);
        std::vector<double> zones;
        for (const auto &e : boost::make_iterator_range(boost::edges(*pattern.deducted))) {
            const auto box = std::get<bg::BendDataStandard>((*pattern.deducted)[e].data).area.tightBoundingBox();
            zones.push_back(box.upper.y() - box.lower.y());
        }
        std::sort(zones.begin(), zones.end());
        const nlohmann::json ours = flattest::areaMeasures((*pattern.flat)[0].area, zones);
        // The benchmark's own measures agree with shapely's.
        const flattest::OutlineMeasures measures = flattest::outlineMeasures((*pattern.flat)[0].area);
        EXPECT_NEAR(measures.outlineArea, ours["outlineArea"].get<double>(), 1e-6 * measures.outlineArea);
        EXPECT_NEAR(measures.rectLong, ours["rectLong"].get<double>(), 1e-6);
        EXPECT_NEAR(measures.rectShort, ours["rectShort"].get<double>(), 1e-6);
        const nlohmann::json theirs = flattest::flatOracle("dxf", zorvtest::samplePath(std::string("dxf/") + sample.dxf));
        ASSERT_TRUE(ours.is_object());
        ASSERT_TRUE(theirs.is_object());
        const double outline = theirs["outlineArea"];
        EXPECT_NEAR(ours["outlineArea"].get<double>(), outline, 3e-3 * outline);
        const double net = theirs["netArea"];
        EXPECT_NEAR(ours["netArea"].get<double>(), net, 5e-3 * net);
        EXPECT_NEAR(ours["rectLong"].get<double>(), theirs["rectLong"].get<double>(), sample.rectangleTolerance);
        EXPECT_NEAR(ours["rectShort"].get<double>(), theirs["rectShort"].get<double>(), sample.rectangleTolerance);
        if (sample.pinnedHoles.empty()) {
            expectList(ours["holes"], theirs["holes"], 1e-2, "hole");
        } else {
            expectList(ours["holes"], sample.pinnedHoles, 1e-4, "pinned hole");
        }
        const std::vector<double> bendLines = theirs["bendLines"];
        ASSERT_EQ(zones.size(), bendLines.size());
        for (std::size_t i = 0; i < zones.size(); ++i) {
            if (sample.pinnedZones.empty()) {
                EXPECT_NEAR(zones[i], bendLines[i], 0.3) << "bend " << i;
            } else {
                EXPECT_NEAR(zones[i], sample.pinnedZones[i], 1e-3) << "pinned bend " << i;
            }
        }
    }
}

} // namespace

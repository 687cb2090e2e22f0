// The bend steps of bent parts and the camera of each step: kit-built strips, a plate
// with two tabs bent along one line, and hand-filled graphs over a strip's B-rep for the
// cases a solid cannot show alone.

#include "measure/measurementsteps.hpp"
#include "measure/stepcamera.hpp"
#include "vncad/vncadexception.hpp"
#include "vncad/bend.hpp"
#include "sheetdetection.hpp"
#include "measurefixtures.hpp"
#include "sampleparts.hpp"
#include "sheetfixtures.hpp"

#include "vngeo3d/d3/brep.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vncad::MeasurementFaceGraph;
using vncad::MeasurementSteps;
using vngeo::d3::Brep;
using vngeo::d3::EdgeDescriptor;
using vngeo::d3::FaceUseDescriptor;
using vngraph::Vertex;
using Ends = std::vector<std::pair<Vertex, Vertex>>;
using V3 = vngeo::Vector<double, 3>;

constexpr double width = 20;

std::shared_ptr<const Brep> stripBrep(const sheettest::Profile &p, double r = 2)
{
    return sheettest::brepOf(sheettest::bentStrip(p.legs, p.turns, 2, r, width));
}

vncad::Sheet sheetOf(const std::shared_ptr<const Brep> &brep, const sheettest::Profile &p, double r = 2)
{
    return sheettest::stripSheet(brep, sheettest::stripFaces(*brep, p.legs, p.turns, 2, r, width), 2);
}

Ends ends(const std::vector<vncad::MeasurementEdge> &edges)
{
    Ends out;
    for (const auto &e : edges) {
        out.emplace_back(e.source, e.target);
    }
    return out;
}

std::vector<std::vector<Vertex>> vertexSets(const MeasurementSteps &steps)
{
    std::vector<std::vector<Vertex>> out;
    for (const auto &s : steps) {
        out.push_back(vncad::stepVertices(*s));
    }
    return out;
}

double length(const V3 &v)
{
    return std::sqrt(vngeo::dot(v, v));
}

bool isParallel(const V3 &a, const V3 &b)
{
    return length(vngeo::cross(a, b)) < 1e-9 * length(a) * length(b);
}

// The uses of the straight edges of the B-rep that run along z, one per edge, and one
// edge use of a straight edge along x.
struct Lines
{
    std::vector<std::uint32_t> alongZ;
    std::uint32_t alongX = 0;
};
Lines lines(const Brep &brep)
{
    Lines out;
    for (EdgeDescriptor e = 0; e < brep.edgeCount(); ++e) {
        if (!brep.isStraightEdge(e) || brep.edgeUses(e).empty()) {
            continue;
        }
        const V3 d = brep.edgePoint(e, 1) - brep.edgePoint(e, 0);
        if (isParallel(d, {0, 0, 1})) {
            out.alongZ.push_back(brep.edgeUses(e).front().value());
        } else if (isParallel(d, {1, 0, 0})) {
            out.alongX = brep.edgeUses(e).front().value();
        }
    }
    return out;
}

// Bends between hand-chosen flanges: border faces given, the first target boundary on
// the given line (a use of `Lines`), no source boundary.
struct HandBend
{
    Vertex a;
    Vertex b;
    std::uint32_t target;
    bool border = true;
};
void fill(MeasurementFaceGraph &g, std::size_t n, const std::vector<HandBend> &bends)
{
    for (std::size_t i = 0; i < n; ++i) {
        g.graph.addVertex({});
    }
    for (const auto &h : bends) {
        vncad::MeasurementBend bend;
        if (h.border) {
            bend.borderFaces = {0};
        }
        bend.firstTargetBoundary = {h.target};
        g.graph.addEdge(h.a, h.b, bend);
    }
}

TEST(MeasurementSteps, StripsGiveOneStepAlongTheWholeProfile)
{
    for (const auto &profile : sheettest::bentProfiles()) {
        SCOPED_TRACE(profile.name);
        const auto brep = stripBrep(profile);
        const vncad::Sheet sheet = sheetOf(brep, profile);
        const MeasurementFaceGraph g(sheet);
        const auto steps = vncad::computeMeasurementSteps(g);
        ASSERT_EQ(steps.size(), 1u);
        const std::size_t n = profile.legs.size();
        std::vector<Vertex> all(n);
        Ends chain;
        for (std::size_t i = 0; i < n; ++i) {
            all[i] = i;
            if (i + 1 < n) {
                chain.emplace_back(i, i + 1);
            }
        }
        EXPECT_EQ(vncad::stepVertices(*steps[0]), all);
        EXPECT_EQ(ends(vncad::stepEdges(*steps[0])), chain);

        // Along the bend lines (z), aimed at the middle of an end face (z = 0 or z = width),
        // up along the first flange's upper normal (+y).
        const auto camera = vncad::stepCamera(*brep, *steps[0]);
        ASSERT_TRUE(camera);
        const V3 view = camera->center - camera->eye;
        EXPECT_TRUE(isParallel(view, {0, 0, 1}));
        EXPECT_NEAR(std::min(std::abs(camera->center[2]), std::abs(camera->center[2] - width)), 0, 1e-9);
        EXPECT_NEAR(camera->up[1], 1, 1e-9);
    }
}

// The detected parts at 90, 120 and 135 degrees and the closed box: one step over all
// flanges (the box's found first from flange 0, around the ring), seen along the bend lines (z) from an end face, up across the view.
TEST(MeasurementSteps, BentPartsAtEveryAngle)
{
    std::vector<std::pair<std::string, double>> parts{{"box", 90}};
    for (const auto &name : measuretest::profileNames()) {
        for (const double angle : measuretest::profileAngles()) {
            parts.emplace_back(name, angle);
        }
    }
    for (const auto &[name, angle] : parts) {
        SCOPED_TRACE(name + " " + std::to_string(angle));
        const auto &bent = measuretest::bentPart(name, angle);
        ASSERT_TRUE(bent.part && bent.part->hasSheet());
        const MeasurementFaceGraph g(bent.part->sheet());
        ASSERT_EQ(g.graph.edgeCount(), bent.bendCount());
        const auto steps = vncad::computeMeasurementSteps(g);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(vncad::stepVertexCount(*steps[0]), bent.profile.flats.size());
        // A path: the box's ring leaves out one of its bends.
        EXPECT_EQ(vncad::stepEdges(*steps[0]).size(), g.graph.vertexCount() - 1);
        const auto camera = vncad::stepCamera(*bent.brep, *steps[0]);
        ASSERT_TRUE(camera);
        const V3 view = camera->center - camera->eye;
        EXPECT_TRUE(isParallel(view, {0, 0, 1}));
        const double z = camera->center[2];
        EXPECT_LT(std::min(std::abs(z), std::abs(z - bent.profile.width)), 1e-9);
        EXPECT_NEAR(length(camera->up), 1, 1e-12);
        EXPECT_LT(std::abs(camera->up[2]), 1e-9);
    }
}

TEST(MeasurementSteps, FlatPartsAndBendsThatFail)
{
    const auto brep = stripBrep(sheettest::bentProfiles()[1]);
    const Lines l = lines(*brep);
    ASSERT_GE(l.alongZ.size(), 3u);
    const std::uint32_t z0 = l.alongZ[0];
    const std::uint32_t z1 = l.alongZ[1];
    const std::uint32_t z2 = l.alongZ[2];
    struct Case
    {
        const char *name;
        std::size_t flanges;
        std::vector<HandBend> bends;
        std::vector<std::vector<Vertex>> steps;
    };
    const std::vector<Case> cases{
        {"flat part", 1, {}, {}},
        {"no border faces", 3, {{0, 1, z0, false}, {1, 2, z1}}, {{1, 2}}},
        // Two bends on one line split the chain.
        {"collinear bends", 3, {{0, 1, z0}, {1, 2, z0}}, {{0, 1}, {1, 2}}},
        {"bends not parallel", 3, {{0, 1, z0}, {1, 2, l.alongX}}, {{0, 1}, {1, 2}}},
        // The first three-flange step in order covers every other one.
        {"triangle", 3, {{0, 1, z0}, {1, 2, z1}, {0, 2, z2}}, {{0, 1, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementFaceGraph g(vncad::Sheet{brep});
        fill(g, c.flanges, c.bends);
        const auto steps = vncad::computeMeasurementSteps(g);
        EXPECT_EQ(vertexSets(steps), c.steps);
    }

    // The triangle's step: the path 0-1-2 with its edges ordered by their ends.
    MeasurementFaceGraph g(vncad::Sheet{brep});
    fill(g, 3, {{1, 2, z1}, {0, 2, z2}, {0, 1, z0}});
    const auto steps = vncad::computeMeasurementSteps(g);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(ends(vncad::stepEdges(*steps[0])), (Ends{{1, 2}, {0, 2}}));
    EXPECT_EQ(steps[0]->view.m_edge_pred.edges.size(), 2u);
    EXPECT_EQ(steps[0]->view.m_edge_pred.edges[0].source, 0u);

    // A given path that fails has no passing extension; an empty target boundary fails
    // the comparison with the previous bend instead of reading past the list.
    MeasurementFaceGraph open(vncad::Sheet{brep});
    fill(open, 3, {{0, 1, z0}, {1, 2, z1}});
    open.graph[*open.graph.findEdge(1, 2)].firstTargetBoundary.clear();
    EXPECT_EQ(vertexSets(vncad::computeMeasurementSteps(open)), (std::vector<std::vector<Vertex>>{{0, 1}, {1, 2}}));
    EXPECT_TRUE(vncad::extendMeasurementPath(open, {0, 1, 2}).empty());
    EXPECT_EQ(vncad::extendMeasurementPath(open, {2, 1}).size(), 0u);
    EXPECT_EQ(vncad::extendMeasurementPath(open, {0}).size(), 1u);
}

TEST(MeasurementSteps, EqualSizesKeepTheirOrderOfDiscovery)
{
    // A star of 12 tabs around flange 0 on one bend line: 24 steps of two flanges are
    // found (more than a plain insertion sort handles), the covered reverse paths go.
    const auto brep = stripBrep(sheettest::bentProfiles()[1]);
    const std::uint32_t z0 = lines(*brep).alongZ[0];
    std::vector<HandBend> bends;
    std::vector<std::vector<Vertex>> expected;
    for (Vertex i = 1; i <= 12; ++i) {
        bends.push_back({0, i, z0});
        expected.push_back({0, i});
    }
    MeasurementFaceGraph g(vncad::Sheet{brep});
    fill(g, 13, bends);
    EXPECT_EQ(vertexSets(vncad::computeMeasurementSteps(g)), expected);

    // Larger steps first: a chain 0-1-2 and a tab 3 on 2 bent along the line of 1-2.
    const Lines l = lines(*brep);
    MeasurementFaceGraph mixed(vncad::Sheet{brep});
    fill(mixed, 4, {{2, 3, l.alongZ[1]}, {0, 1, l.alongZ[0]}, {1, 2, l.alongZ[1]}});
    EXPECT_EQ(vertexSets(vncad::computeMeasurementSteps(mixed)),
              (std::vector<std::vector<Vertex>>{{0, 1, 2}, {2, 3}}));
}

TEST(MeasurementSteps, PartsWithTooManyChainsAreRefused)
{
    // Nine flanges all joined to each other by parallel bends on distinct lines: every
    // simple path is a chain (hundreds of thousands), which a drawing cannot use and
    // which would exhaust memory on larger parts.
    const sheettest::Profile zigzag{"zigzag", std::vector<double>(10, 10.0), {1, -1, 1, -1, 1, -1, 1, -1, 1}};
    const auto brep = stripBrep(zigzag);
    const Lines l = lines(*brep);
    ASSERT_GE(l.alongZ.size(), 16u);
    std::vector<HandBend> bends;
    for (Vertex i = 0; i < 9; ++i) {
        for (Vertex j = i + 1; j < 9; ++j) {
            bends.push_back({i, j, l.alongZ[i + j]}); // consecutive bends never share a line
        }
    }
    MeasurementFaceGraph g(vncad::Sheet{brep});
    fill(g, 9, bends);
    EXPECT_THROW(static_cast<void>(vncad::computeMeasurementSteps(g)), vncad::Exception);
}

TEST(MeasurementSteps, TabsBentAlongOneLineAreTwoSteps)
{
    // An L strip whose upright leg and bend are cut in two in the middle of the width.
    const sheettest::Profile &l = sheettest::bentProfiles()[0];
    const auto solid = sheettest::bentStrip(l.legs, l.turns, 2, 2, 60);
    const auto notch = sheettest::box(39, -10, 20, 100, 100, 40);
    const auto cut = brepkit::boolean(solid, notch, brepkit::BooleanOperation::subtract);
    ASSERT_TRUE(cut);
    const auto brep = sheettest::brepOf(cut.value());
    const auto sheet = vncad::detectSheet(*brep, false);
    ASSERT_TRUE(sheet);
    const MeasurementFaceGraph g(*sheet);
    ASSERT_EQ(g.graph.vertexCount(), 3u);
    ASSERT_EQ(g.graph.edgeCount(), 2u);
    const auto steps = vncad::computeMeasurementSteps(g);
    ASSERT_EQ(steps.size(), 2u);
    for (const auto &step : steps) {
        EXPECT_EQ(vncad::stepVertexCount(*step), 2u);
        const auto camera = vncad::stepCamera(*brep, *step);
        ASSERT_TRUE(camera);
        EXPECT_TRUE(isParallel(camera->center - camera->eye, {0, 0, 1}));
    }
    EXPECT_FALSE(vncad::coversStep(*steps[0], *steps[1]));
}

// A tray: the front and back walls on the base make one step, the two side walls the
// other, each seen along its bend lines.
TEST(MeasurementSteps, FrontPanelSample)
{
    const auto part = sampletest::samplePart("openamr_MMP.00.00.00.001_Front_panel.STEP");
    ASSERT_TRUE(part && part->hasSheet());
    const Brep &brep = *part->brep();
    const MeasurementFaceGraph g(part->sheet());
    ASSERT_EQ(g.graph.vertexCount(), 5u);
    ASSERT_EQ(g.graph.edgeCount(), 4u);
    const auto steps = vncad::computeMeasurementSteps(g);
    std::vector<std::size_t> sizes;
    std::vector<V3> views;
    for (const auto &step : steps) {
        sizes.push_back(vncad::stepVertexCount(*step));
        const auto camera = vncad::stepCamera(brep, *step);
        ASSERT_TRUE(camera);
        const V3 view = camera->center - camera->eye;
        // Along every bend line of the step, up across it.
        for (const auto &e : vncad::stepEdges(*step)) {
            for (const std::uint32_t use : e.bend->firstSourceBoundary) {
                const auto edge = brep.edge(vngeo::d3::EdgeUseDescriptor(use));
                EXPECT_TRUE(isParallel(view, brep.edgePoint(edge, 1) - brep.edgePoint(edge, 0)));
            }
        }
        EXPECT_LT(std::abs(vngeo::dot(view, camera->up)), 1e-9 * length(view) * length(camera->up));
        views.push_back(view);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3}));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_LT(std::abs(vngeo::dot(views[0], views[1])), 1e-9 * length(views[0]) * length(views[1]));
}

TEST(StepCamera, ReferenceFaceChoice)
{
    const auto profile = sheettest::bentProfiles()[0];
    const auto brep = stripBrep(profile);
    const auto faces = sheettest::stripFaces(*brep, profile.legs, profile.turns, 2, 2, width);
    const std::uint32_t bendFace = faces.bendsA[0].value(); // a cylinder
    const std::uint32_t flange = faces.flangesA[0].value();
    const std::uint32_t other = faces.flangesB[1].value();
    // The other side of the first leg: its outer loop scores as the first leg's own.
    const std::uint32_t tie = faces.flangesB[0].value();
    const std::uint32_t lineX = lines(*brep).alongX;
    const auto faceCenter = [&](std::uint32_t use) { return brep->facePoint(Brep::face(FaceUseDescriptor(use)), 0.5, 0.5); };
    struct Case
    {
        const char *name;
        std::vector<std::uint32_t> first;  // border faces of flange 0
        std::vector<std::uint32_t> second; // of flange 1
        std::vector<std::uint32_t> source; // the bend's first source boundary
        std::optional<std::uint32_t> aimed;
    };
    const std::vector<Case> cases{
        {"planar over curved within a flange", {bendFace, flange}, {}, {lineX}, flange},
        {"curved kept before planar only if alone", {bendFace}, {}, {lineX}, bendFace},
        {"planar over curved across flanges", {bendFace}, {other}, {lineX}, other},
        {"ties keep the first", {flange, tie}, {}, {lineX}, flange},
        {"ties keep the lower vertex", {tie}, {flange}, {lineX}, tie},
        {"no border faces", {}, {}, {lineX}, std::nullopt},
        {"no source boundary", {flange}, {}, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementFaceGraph g(vncad::Sheet{brep});
        g.graph.addVertex({{flange}, {}, c.first});
        g.graph.addVertex({{other}, {}, c.second});
        vncad::MeasurementBend bend;
        bend.firstSourceBoundary = c.source;
        g.graph.addEdge(0, 1, bend);
        const auto step = vncad::makeMeasurementStep(g, {false, {}}, {false, {}});
        const auto camera = vncad::stepCamera(*brep, *step);
        ASSERT_EQ(camera.has_value(), c.aimed.has_value());
        if (!camera) {
            continue;
        }
        const auto expected = faceCenter(*c.aimed);
        EXPECT_LT(length(camera->center - expected), 1e-12);
        const auto along = brep->edgeTangent(brep->edge(vngeo::d3::EdgeUseDescriptor(lineX)), 0.5);
        EXPECT_LT(length((camera->eye - camera->center) - along), 1e-12);
        // Up along the upper face of the flange the reference face belongs to.
        const bool ofFirst = std::find(c.first.begin(), c.first.end(), *c.aimed) != c.first.end();
        const auto up = vncad::detail::orientedFaceNormal(*brep, FaceUseDescriptor(ofFirst ? flange : other), 0.5, 0.5);
        EXPECT_LT(length(camera->up - up), 1e-12);
    }

    // A step without bends, and one whose reference flange has no upper face.
    MeasurementFaceGraph g(vncad::Sheet{brep});
    g.graph.addVertex({{}, {}, {flange}});
    g.graph.addVertex({{}, {}, {}});
    EXPECT_FALSE(vncad::stepCamera(*brep, *vncad::makeMeasurementStep(g, {false, {}}, {false, {}})));
    vncad::MeasurementBend bend;
    bend.firstSourceBoundary = {lineX};
    g.graph.addEdge(0, 1, bend);
    EXPECT_FALSE(vncad::stepCamera(*brep, *vncad::makeMeasurementStep(g, {false, {}}, {false, {}})));
}

} // namespace

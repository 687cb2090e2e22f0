// Bend graphs under new bend deductions: their components, the deduction graph shared
// between threads, zones lengthened and shortened with their flanges, and flat lengths
// and areas against the closed formulas of a bend.

#include "cam/benddeductions.hpp"
#include "cam/camexception.hpp"
#include "cam/componentviews.hpp"
#include "zorvbase/cam/sheetbending.hpp"
#include "zorvbase/cam/workstep.hpp"

#include "bendgraphfixtures.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "sampleparts.hpp"
#include "sheetfixtures.hpp"
#include "vncad/unfolding.hpp"
#include "testsupport.hpp"
#include "vnstd/lentthreads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace {

namespace bg = vncad::bendgraph;
using zorv::cam::BendDeduction;
using zorv::cam::bendGraphWithDeductions;

constexpr double pi = std::numbers::pi;

const bg::BendDataStandard &bendData(const bg::BendGraph &g)
{
    return std::get<bg::BendDataStandard>(g[*boost::edges(g).first].data);
}

const bg::Bend &firstBend(const bg::BendGraph &g)
{
    return g[*boost::edges(g).first];
}

double originAlongX(const bg::Frame2 &moved, const bg::Frame2 &original)
{
    return (moved.origin.x() - original.origin.x()) * original.unitaryMatrix(0, 0) +
           (moved.origin.y() - original.origin.y()) * original.unitaryMatrix(1, 0);
}

// The round deduction that gives a bend of the angle the flat width of its neutral fibre at
// k times the thickness: the width is the outer arc plus the round deduction.
double roundDeductionForK(double angle, double innerRadius, double thickness, double k)
{
    return std::abs(angle) * (innerRadius + k * thickness) - std::abs(angle) * (innerRadius + thickness);
}

std::vector<BendDeduction> kDeductions(const bg::BendGraph &g, double innerRadius, double thickness, double k)
{
    std::vector<BendDeduction> list;
    for (const auto e : boost::make_iterator_range(boost::edges(g))) {
        const double angle = std::get<bg::BendDataStandard>(g[e].data).angle;
        list.push_back({roundDeductionForK(angle, innerRadius, thickness, k), innerRadius});
    }
    return list;
}

// The flat outline of the graph with its flat width corrections applied.
vngeo::d2::Area flatOutline(const bg::BendGraph &g)
{
    const auto deducted = bg::computeDeductedBendGraph(std::make_shared<const bg::BendGraph>(g), false);
    const auto outline = bg::unfoldedArea(*deducted, bg::FlatPatternPlacement(*deducted));
    EXPECT_TRUE(outline);
    return outline ? vngeo::d2::Area(*outline) : vngeo::d2::Area();
}

double flatLength(const bg::BendGraph &g)
{
    const auto box = flatOutline(g).tightBoundingBox();
    return box.upper.x() - box.lower.x();
}

// The L of the fixtures bent the other way: the upper side is the outside of the bend, so
// the zone is as long as the outer arc.
bg::BendGraph negativeL(double innerRadius, double thickness)
{
    auto g = bendgraphtest::lGraph({innerRadius + thickness, thickness, pi / 2, 50, 0});
    auto &data = std::get<bg::BendDataStandard>(g[*boost::edges(g).first].data);
    data.angle = -pi / 2;
    data.outerRadius = innerRadius + thickness;
    return g;
}

TEST(ComponentViews, OneViewPerComponentInTheOrderReached)
{
    struct Case
    {
        const char *name;
        std::size_t vertices;
        std::vector<std::pair<int, int>> edges;
        std::vector<std::vector<bg::Vertex>> components;
    };
    const Case cases[] = {
        {"two crossed pairs", 4, {{0, 2}, {1, 3}}, {{0, 2}, {1, 3}}},
        {"a chain", 3, {{2, 1}, {1, 0}}, {{0, 1, 2}}},
        {"an isolated flange", 3, {{0, 2}}, {{0, 2}, {1}}},
        {"no flange", 0, {}, {}},
    };
    for (const Case &c : cases) {
        bg::BendGraph g(c.vertices);
        for (const auto &[u, v] : c.edges) {
            boost::add_edge(static_cast<bg::Vertex>(u), static_cast<bg::Vertex>(v), g);
        }
        const auto views = zorv::cam::componentViews(g);
        ASSERT_EQ(views.size(), c.components.size()) << c.name;
        std::size_t edgeTotal = 0;
        for (std::size_t i = 0; i < views.size(); ++i) {
            std::vector<bg::Vertex> shown;
            for (const auto v : boost::make_iterator_range(boost::vertices(*views[i]))) {
                shown.push_back(v);
            }
            EXPECT_EQ(shown, c.components[i]) << c.name << " view " << i;
            for ([[maybe_unused]] const auto e : boost::make_iterator_range(boost::edges(*views[i]))) {
                ++edgeTotal;
            }
        }
        EXPECT_EQ(edgeTotal, c.edges.size()) << c.name << ": every bend lies in the view of its flanges";
    }
}

TEST(DeductionBendGraph, CopiesTheGraphAndDefersTheDeduction)
{
    const auto g = bendgraphtest::lGraph({1, 2, pi / 2, 50, -1.5});
    const auto d = zorv::cam::makeDeductionBendGraph(g, true);
    ASSERT_TRUE(d);
    EXPECT_NE(d->bendGraph().get(), &g);
    EXPECT_NE(&(*d->bendGraph())[boost::graph_bundle], &g[boost::graph_bundle]);
    EXPECT_TRUE(d->shapeImprovement());
    EXPECT_EQ(d->deductedBendGraph().wait_for(std::chrono::seconds(0)), std::future_status::deferred);
    EXPECT_NEAR(bendData(*d->deductedBendGraph().get()).flatWidthCorrection, -1.5, 1e-12);
}

// Steps made from one step share its deduction graph; whichever thread reads it first
// computes it, the others get that same graph.
TEST(DeductionBendGraph, EightThreadsShareOneComputation)
{
    const auto g = bendgraphtest::lGraph({1, 2, pi / 2, 50, -1.5});
    zorv::cam::WorkStep step;
    step.type = zorv::cam::WorkStepType::sheetBending;
    step.part = bendgraphtest::sheetPart(2);
    step.internalDetails.bendGraph = std::make_shared<const bg::BendGraph>(g);
    step.internalDetails.deductionBendGraph = zorv::cam::makeDeductionBendGraph(g, false);

    constexpr int threadCount = 8;
    std::vector<const bg::BendGraph *> seen(threadCount, nullptr);
    std::barrier start(threadCount);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back([&, i] {
                const auto sources = zorv::cam::createSources<zorv::cam::WorkStepType::sheetBending>(step);
                start.arrive_and_wait();
                seen[static_cast<std::size_t>(i)] = &sources.sources.at(0).workStep.deferredData();
            });
        }
    }
    const bg::BendGraph *first = step.internalDetails.deductionBendGraph->deductedBendGraph().get().get();
    EXPECT_NE(first, step.internalDetails.deductionBendGraph->bendGraph().get()) << "the correction makes a new graph";
    for (const auto *p : seen) {
        EXPECT_EQ(p, first);
    }
}

TEST(BendZoneGrowth, BendWithoutZone)
{
    const auto flange = bendgraphtest::rectangle(-40, 0, 0, 50);
    const auto other = bendgraphtest::rectangle(0, 0, 30, 50);
    try {
        (void)zorv::cam::bendZoneGrowthPieces({}, flange, other, 1, 5, 0.5, 2, 2);
        ADD_FAILURE() << "no exception";
    } catch (const zorv::cam::Exception &e) {
        EXPECT_EQ(e.what(), "Error when applying the bend deductions. Bend without bend area encountered");
    }
    // A sharp bend: the strips come from where the flanges meet.
    const auto pieces = zorv::cam::bendZoneGrowthPieces({}, flange, other, 1, 5, 0, 2, 2);
    EXPECT_NEAR(pieces.addition.area(), 2 * 2 * 50, 1e-6);
    EXPECT_NEAR(pieces.sourceCut.area(), 2 * 50, 1e-6);
    EXPECT_NEAR(pieces.targetCut.area(), 2 * 50, 1e-6);
}

TEST(BendZoneGrowth, CornerWithoutFlangeNearTheEnd)
{
    const auto zone = bendgraphtest::rectangle(0, 0, 3, 50);
    const auto farFlange = bendgraphtest::rectangle(-40, 60, -10, 80);
    for (const int direction : {-1, +1}) {
        const auto [zonePart, cut] =
            zorv::cam::bendEndCornerPieces(farFlange, zone, true, direction, 0, 50, 1, 5, -2, 3);
        EXPECT_TRUE(zonePart.tightBoundingBox().isEmpty()) << direction;
        EXPECT_TRUE(cut.tightBoundingBox().isEmpty()) << direction;
    }
}

TEST(ResultingInnerRadius, DieOpeningLimitsTheRadius)
{
    struct Case
    {
        double innerRadius, angle, opening, expected;
    };
    const Case cases[] = {
        {5, pi / 2, 8, 5},
        {5, pi / 2, 4, 2 / std::sin(pi / 4)},
        {5, pi, 4, 2},
        {5, 1.2 * pi, 20, 5},
        {-1, pi / 2, 8, 0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(zorv::cam::resultingInnerRadius(c.innerRadius, c.angle, c.opening), c.expected, 1e-12)
            << c.innerRadius << " " << c.angle << " " << c.opening;
    }
}

TEST(BendGraphWithDeductions, RefusedDeductions)
{
    const auto g = bendgraphtest::cornerGraph(1, 2, 0);
    EXPECT_FALSE(bendGraphWithDeductions(g, {{0, 1}}, 2)) << "two bends, one deduction";
    EXPECT_FALSE(bendGraphWithDeductions(g, {{0, 1}, {0, 0}}, 2)) << "inner radius 0";
    EXPECT_FALSE(bendGraphWithDeductions(g, {{0, 1}, {0, 1e-4}}, 2)) << "inner radius 1e-4";
    EXPECT_TRUE(bendGraphWithDeductions(g, {{0, 1}, {0, 2e-4}}, 2));
}

TEST(BendGraphWithDeductions, SameRadiusSetsOnlyRadiusAndDeduction)
{
    struct Case
    {
        const char *name;
        bg::BendGraph graph;
        double expectedDeduction;
    };
    const double t = 2;
    const double rd = -0.7;
    const Case cases[] = {
        {"upper side inside", bendgraphtest::lGraph({1, t, pi / 2, 50, 0}), rd + pi / 2 * t},
        {"upper side outside", negativeL(1, t), rd},
    };
    for (const Case &c : cases) {
        const auto changed = bendGraphWithDeductions(c.graph, {{rd, 1 + 5e-5}}, t);
        ASSERT_TRUE(changed) << c.name;
        const auto &before = firstBend(c.graph);
        const auto &after = firstBend(*changed);
        EXPECT_NEAR(bendData(*changed).outerRadius, 1 + 5e-5 + t, 1e-12) << c.name;
        EXPECT_NEAR(bendData(*changed).flatWidthCorrection, c.expectedDeduction, 1e-9) << c.name;
        EXPECT_TRUE(bendData(*changed).area == bendData(c.graph).area) << c.name;
        EXPECT_EQ(after.lhs.coordinateSystem, before.lhs.coordinateSystem) << c.name;
        EXPECT_EQ(after.rhs.coordinateSystem, before.rhs.coordinateSystem) << c.name;
        for (const bg::Vertex v : {0u, 1u}) {
            EXPECT_TRUE((*changed)[v].area == c.graph[v].area) << c.name;
        }
    }
}

TEST(BendGraphWithDeductions, LargerRadiusLengthensTheZone)
{
    const double t = 2;
    const auto g = bendgraphtest::lGraph({1, t, pi / 2, 50, 0});
    const auto changed = bendGraphWithDeductions(g, {{0, 3}}, t);
    ASSERT_TRUE(changed);
    const auto &before = firstBend(g);
    const auto &after = firstBend(*changed);
    EXPECT_NEAR(originAlongX(after.lhs.coordinateSystem, before.lhs.coordinateSystem), -2, 1e-9);
    EXPECT_NEAR(originAlongX(after.rhs.coordinateSystem, before.rhs.coordinateSystem), -2 * pi / 2 + 2, 1e-9);
    const auto zone = bendData(*changed).area.tightBoundingBox();
    EXPECT_NEAR(zone.lower.x(), 0, 1e-6);
    EXPECT_NEAR(zone.upper.x(), 3 * pi / 2, 1e-6);
    // Each flange gives up the 2 mm next to the bend line.
    EXPECT_NEAR((*changed)[0].area.area(), 38 * 50, 1e-6);
    EXPECT_NEAR((*changed)[1].area.area(), 28 * 50, 1e-6);
}

// With the deductions of one K factor, L brackets of equal legs differ in flat length
// exactly by their bend allowances; a bracket modelled with one inner radius and bent with
// another gives up (or gains) the tangent shift on both legs.
TEST(BendGraphWithDeductions, FlatLengthsOfLBrackets)
{
    const double t = 2;
    const double k = 0.5;
    const auto lBracket = [&](bool outside, double r) {
        return outside ? negativeL(r, t) : bendgraphtest::lGraph({r, t, pi / 2, 50, 0});
    };
    const auto allowance = [&](double r) { return pi / 2 * (r + k * t); };
    for (const bool outside : {false, true}) {
        const auto l1 = lBracket(outside, 1);
        const auto l3 = lBracket(outside, 3);
        const auto flat1 = bendGraphWithDeductions(l1, kDeductions(l1, 1, t, k), t);
        const auto flat3 = bendGraphWithDeductions(l3, kDeductions(l3, 3, t, k), t);
        ASSERT_TRUE(flat1 && flat3);
        EXPECT_NEAR(flatLength(*flat1), 70 + allowance(1), 1e-6) << outside;
        EXPECT_NEAR(flatLength(*flat3) - flatLength(*flat1), allowance(3) - allowance(1), 1e-6) << outside;

        struct Case
        {
            double modelled, bent;
        };
        for (const Case c : {Case{0, 1}, Case{0, 3}, Case{1, 3}, Case{3, 1}}) {
            const auto g = lBracket(outside, c.modelled);
            const auto rebent = bendGraphWithDeductions(g, kDeductions(g, c.bent, t, k), t);
            ASSERT_TRUE(rebent);
            const double length = 70 - 2 * (c.bent - c.modelled) * std::tan(pi / 4) + allowance(c.bent);
            EXPECT_NEAR(flatLength(*rebent), length, 1e-4) << outside << " " << c.modelled << " -> " << c.bent;
            EXPECT_NEAR(flatOutline(*rebent).area(), length * 50, 1e-3)
                << outside << " " << c.modelled << " -> " << c.bent;
        }
    }
}

TEST(BendGraphWithDeductions, BendsOfAHalfTurnAndMore)
{
    const double t = 2;
    const double r = 3;
    {
        // 200 degrees: bent as a half turn, the zone beyond it dropped.
        const double angle = 200 * pi / 180;
        const auto g = bendgraphtest::lGraph({r, t, angle, 50, 0});
        const auto changed = bendGraphWithDeductions(g, {{0, r}}, t);
        ASSERT_TRUE(changed);
        EXPECT_NEAR(bendData(*changed).angle, pi, 1e-12);
        EXPECT_NEAR(bendData(*changed).area.tightBoundingBox().upper.x(), pi * r, 1e-6);
        EXPECT_NEAR(originAlongX(firstBend(*changed).rhs.coordinateSystem, firstBend(g).rhs.coordinateSystem),
                    (angle - pi) * r, 1e-9);
    }
    {
        // A half turn to a smaller radius: strips of |delta| go back to the flanges.
        const auto g = bendgraphtest::lGraph({r, t, pi, 50, 0});
        // No correction beyond the inner arc, so that the flat length shows the zone.
        const auto changed = bendGraphWithDeductions(g, {{-pi * t, 1}}, t);
        ASSERT_TRUE(changed);
        EXPECT_NEAR(originAlongX(firstBend(*changed).lhs.coordinateSystem, firstBend(g).lhs.coordinateSystem), 2, 1e-9);
        EXPECT_NEAR((*changed)[0].area.area(), (40 + 2) * 50, 1e-3);
        EXPECT_NEAR((*changed)[1].area.area(), (30 + 2) * 50, 1e-3);
        const auto zone = bendData(*changed).area.tightBoundingBox();
        EXPECT_NEAR(zone.lower.x(), 0, 1e-4);
        EXPECT_NEAR(zone.upper.x(), pi * 1, 1e-4);
        EXPECT_NEAR(flatLength(*changed), 70 + 2 * 2 + pi * 1, 1e-4);
    }
}

// A bend without angle has a zone of no width: a smaller radius must leave it, its
// flanges and frames as they are, and still take the new radius and deduction.
TEST(BendGraphWithDeductions, FlatBendToASmallerRadius)
{
    const double t = 2;
    const auto g = bendgraphtest::lGraph({3, t, 0, 50, 0});
    const auto changed = bendGraphWithDeductions(g, {{0.25, 1}}, t);
    ASSERT_TRUE(changed);
    EXPECT_NEAR(bendData(*changed).outerRadius, 1 + t, 1e-12);
    EXPECT_NEAR(bendData(*changed).flatWidthCorrection, 0.25, 1e-12);
    EXPECT_EQ(firstBend(*changed).lhs.coordinateSystem, firstBend(g).lhs.coordinateSystem);
    EXPECT_EQ(firstBend(*changed).rhs.coordinateSystem, firstBend(g).rhs.coordinateSystem);
    EXPECT_TRUE((*changed)[0].area == g[0].area);
    EXPECT_TRUE((*changed)[1].area == g[1].area);
}

// Bent strips built through the kit: with deductions of K = 0.5 at the modelled radius
// the flat pattern holds the material of the solid, flat area = volume / thickness.
TEST(BendGraphWithDeductions, FlatAreaOfProfilesIsVolumeOverThickness)
{
    const double t = 2;
    for (const auto &profile : sheettest::bentProfiles()) {
        for (const double r : {0.0, 1.0, 3.0}) {
            const auto brep = sheettest::brepOf(sheettest::bentStrip(profile.legs, profile.turns, t, r, 50));
            const auto part = sampletest::detectedPart(brep);
            ASSERT_TRUE(part) << profile.name << " r " << r;
            const auto g = bg::createBendGraph(part, true);
            ASSERT_EQ(boost::num_edges(g), profile.turns.size()) << profile.name << " r " << r;
            // A die choice cannot bend sharp: the smallest radius it may give stands for it.
            const double bentRadius = std::max(r, 1e-3);
            const auto changed = bendGraphWithDeductions(g, kDeductions(g, bentRadius, t, 0.5), t);
            ASSERT_TRUE(changed) << profile.name << " r " << r;
            EXPECT_NEAR(flatOutline(*changed).area(), brep->volume() / t, 1e-3 * brep->volume() / t)
                << profile.name << " r " << r;
        }
    }
}

using zorvtest::backwardsOnThreads;

// The bends of a part worked out side by side, and the pieces of its unfolding united side
// by side, give the graph and the flat outline of the walk in order, exactly: the cover
// (zones lengthened and shortened, hems, 42 degree bends) and the motor bracket.
TEST(BendGraphWithDeductions, BendsOnThreadsGiveTheGraphOfTheWalkInOrder)
{
    const double t = 0.8;
    for (const char *file : {"openamr_MMP.01.00.00.001_Cover.STEP", "openamr_MMP.03.00.00.003_Motor_bracket.STEP"}) {
        SCOPED_TRACE(file);
        const auto part = sampletest::samplePart(file);
        ASSERT_TRUE(part);
        const auto g = bg::createBendGraph(part, true);
        ASSERT_GE(boost::num_edges(g), 4U);
        // Every other bend to a larger and to a smaller radius than it has.
        std::vector<BendDeduction> deductions;
        for (std::size_t i = 0; i < boost::num_edges(g); ++i) {
            deductions.push_back({-0.3, i % 2 == 0 ? 3.0 : 0.4});
        }
        const auto inOrder = bendGraphWithDeductions(g, deductions, t);
        std::optional<bg::BendGraph> onThreads;
        std::optional<bg::BendGraph> unfoldedInOrder;
        std::optional<bg::BendGraph> unfoldedOnThreads;
        ASSERT_TRUE(inOrder);
        unfoldedInOrder = bg::deriveBendGraph(*inOrder);
        {
            const vnstd::LentThreads lent(backwardsOnThreads);
            onThreads = bendGraphWithDeductions(g, deductions, t);
            ASSERT_TRUE(onThreads);
            unfoldedOnThreads = bg::deriveBendGraph(*onThreads);
        }
        for (std::size_t v = 0; v < boost::num_vertices(g); ++v) {
            EXPECT_TRUE((*onThreads)[v].area == (*inOrder)[v].area) << "flange " << v;
        }
        auto b = boost::edges(*onThreads).first;
        std::size_t k = 0;
        for (const auto a : boost::make_iterator_range(boost::edges(*inOrder))) {
            const auto &x = std::get<bg::BendDataStandard>((*inOrder)[a].data);
            const auto &y = std::get<bg::BendDataStandard>((*onThreads)[*b].data);
            EXPECT_TRUE(x.area == y.area) << "bend " << k;
            EXPECT_EQ(x.outerRadius, y.outerRadius) << "bend " << k;
            EXPECT_EQ(x.flatWidthCorrection, y.flatWidthCorrection) << "bend " << k;
            EXPECT_EQ((*inOrder)[a].rhs.coordinateSystem.origin, (*onThreads)[*b].rhs.coordinateSystem.origin)
                << "bend " << k;
            ++b;
            ++k;
        }
        ASSERT_TRUE(unfoldedInOrder && unfoldedOnThreads);
        EXPECT_TRUE((*unfoldedOnThreads)[0].area == (*unfoldedInOrder)[0].area);
        EXPECT_GT((*unfoldedInOrder)[0].area.area(), 0);
    }
}

} // namespace

// The sheet-bending work step: when a part becomes one (and the reasons it does not), its
// source, the application of the die choice's bend deductions, and the assembly coloured
// by sheet side. Parts are built through the kit layer or read from the shared samples.

#include "cam/benddeductions.hpp"
#include "cam/camexception.hpp"
#include "zorvbase/cam/sheetbending.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/cam/workstep.hpp"

#include "oraclesupport.hpp"

#include "bendgraphfixtures.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "d3support.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"
#include "sampleparts.hpp"
#include "sheetfixtures.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>
#include <variant>

namespace {

namespace bg = vncad::bendgraph;
using zorv::cam::CreateWorkStepOptions;
using zorv::cam::WorkStep;
using zorv::cam::WorkStepReply;
using zorv::cam::WorkStepType;

constexpr double pi = std::numbers::pi;
// Sheet thickness shared by the built parts, the deduction formula and the volume checks. A part
// of another thickness cannot be used with the helpers that read it.
constexpr double t = 2;

// Bends a strip of thickness t along the profile, with r as the inner radius of its bends; r = 0
// gives sharp bends.
std::shared_ptr<const vngeo::d3::Brep> stripBrep(const sheettest::Profile &profile, double r)
{
    return sheettest::brepOf(sheettest::bentStrip(profile.legs, profile.turns, t, r, 50));
}

// Returns a reference into the list that bentProfiles() hands out, so that list has to outlive the
// use of the result. The name is compared by its characters, and an unknown one throws, so a
// misspelt name cannot silently test another shape.
const sheettest::Profile &profile(const char *name)
{
    for (const auto &p : sheettest::bentProfiles()) {
        if (std::string_view(p.name) == name) {
            return p;
        }
    }
    throw std::logic_error("no such profile");
}

// The part with further features appended.
std::shared_ptr<const vncad::Part> withFeatures(const vncad::Part &part, const std::vector<vncad::Feature> &more)
{
    // Works on a copy of the list and appends at the end. That keeps the sheet as the first
    // feature, where both step creation and countersinkFaces look for it.
    auto features = part.features();
    features.insert(features.end(), more.begin(), more.end());
    return std::make_shared<const vncad::Part>(*part.brep(), std::move(features));
}

// Sets nothing but the part. Tests that also need an input assembly or a flat representation add
// it themselves.
WorkStep stepOf(std::shared_ptr<const vncad::Part> part)
{
    WorkStep step;
    step.part = std::move(part);
    return step;
}

// Naming the step type in the options is what forces the step; with std::nullopt, or with the type
// left undefined, creation is free to refuse.
std::optional<CreateWorkStepOptions> forced(bool flipSide = false)
{
    return CreateWorkStepOptions{flipSide, false, WorkStepType::sheetBending};
}

WorkStepReply create(const WorkStep &step, const std::optional<CreateWorkStepOptions> &options = std::nullopt)
{
    return zorv::cam::createWorkStep<WorkStepType::sheetBending>(step, options);
}

// Recognises the blank step that a refusal returns. Index 0 is the first alternative of the data
// variant, the one held by a step that carries no bending data.
bool isDefault(const WorkStep &step)
{
    return step.type == WorkStepType::undefined && !step.part && !step.twoDimRep && !step.internalDetails.bendGraph &&
           !step.internalDetails.deductionBendGraph && step.data.index() == 0;
}

// Folds two kinds of absence into one: no entry for sheet bending, and an entry that lists no
// faces. Tests that have to tell them apart look at the indicators directly.
std::optional<std::vector<std::uint32_t>> unassignedFaces(const WorkStepReply &reply)
{
    const auto &entry = reply.indicators[WorkStepType::sheetBending];
    return entry ? entry->unassignedFaceDescriptors : std::nullopt;
}

// The faces that the countersinkings of the part claim and its sheet does not.
std::set<std::uint32_t> countersinkFaces(const vncad::Part &part)
{
    // Features list face uses, while the reply lists faces, so each use is mapped to its face
    // before anything is compared. The sets also merge several uses of one face.
    std::set<std::uint32_t> sheetFaces;
    // Relies on feature 0 being the sheet.
    for (const auto u : vncad::featureFaces(part.feature(0))) {
        sheetFaces.insert(vngeo::d3::Brep::face(u).value());
    }
    std::set<std::uint32_t> faces;
    for (const auto &feature : part.features()) {
        if (std::holds_alternative<vncad::Countersinking>(feature)) {
            for (const auto u : vncad::featureFaces(feature)) {
                // A face that the sheet claims too is already assigned and must not be expected
                // among the unassigned ones.
                if (!sheetFaces.contains(vngeo::d3::Brep::face(u).value())) {
                    faces.insert(vngeo::d3::Brep::face(u).value());
                }
            }
        }
    }
    return faces;
}

TEST(SheetBendingCreation, PartsThatGiveNoStep)
{
    const auto l = sampletest::detectedPart(stripBrep(profile("L"), 1));
    const auto u = sampletest::detectedPart(stripBrep(profile("U"), 1));
    const auto plate = sampletest::detectedPart(sheettest::brepOf(sheettest::box(0, 0, 0, 60, 40, t)));
    ASSERT_TRUE(l && u && plate);
    // A cycle of flanges: the U's outer flanges joined by a further bend.
    vncad::Sheet ring = u->sheet();
    // The U's flanges hang together as 0-1-2, so an edge from 0 to 2 closes a cycle. ring is a
    // copy, which leaves u's own sheet open for other uses.
    ring.surfaceGraph.addEdge(0, 2, vngeo::d3::graph::EdgeBlock{});
    std::vector<vncad::Feature> ringFeatures{ring};

    struct Case
    {
        const char *name;
        WorkStep step;
        std::optional<CreateWorkStepOptions> options;
    };
    // Forcing is used nearly throughout to show that it overrides objections to features but not a
    // missing part, a missing sheet or a graph that is no usable chain of bends. The plate has no
    // bend at all and is refused with and without force.
    const Case cases[] = {
        {"no part", WorkStep{}, forced()},
        {"no feature", stepOf(std::make_shared<const vncad::Part>(*l->brep(), std::vector<vncad::Feature>{})),
         forced()},
        {"first feature no sheet", stepOf(std::make_shared<const vncad::Part>(
                                       *l->brep(), std::vector<vncad::Feature>{vncad::Protrusion{}, l->sheet()})),
         forced()},
        {"ring of flanges", stepOf(std::make_shared<const vncad::Part>(*u->brep(), ringFeatures)), forced()},
        {"single flange", stepOf(plate), std::nullopt},
        {"single flange, forced", stepOf(plate), forced()},
    };
    for (const Case &c : cases) {
        const auto reply = create(c.step, c.options);
        EXPECT_EQ(reply.status, 0) << c.name;
        // These refusals come without any indicator, unlike those caused by faces that no handled
        // feature claims.
        EXPECT_TRUE(reply.indicators.empty()) << c.name;
        EXPECT_TRUE(isDefault(reply.workStep)) << c.name;
    }
}

// Features a bending step cannot make refuse the step unless it is forced; the faces no
// handled feature claims are listed either way.
TEST(SheetBendingCreation, UnhandledFeaturesRefuseTheStep)
{
    const auto l = sampletest::detectedPart(stripBrep(profile("L"), 1));
    ASSERT_TRUE(l);
    // A default-constructed protrusion refers to no faces. It is enough to refuse the step, yet
    // leaves nothing to list as unassigned.
    const auto withProtrusion = withFeatures(*l, {vncad::Protrusion{}});
    const auto reply = create(stepOf(withProtrusion));
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.indicators.empty()) << "the protrusion claims no face";
    EXPECT_TRUE(isDefault(reply.workStep));

    const auto panel = sampletest::samplePart("openamr_MMP.00.00.00.001_Front_panel.STEP");
    ASSERT_TRUE(panel);
    const auto sinks = countersinkFaces(*panel);
    // Guards the comparison below: with no countersink faces in the sample, two empty sets would
    // agree and prove nothing.
    ASSERT_FALSE(sinks.empty());
    const auto refused = create(stepOf(panel));
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(isDefault(refused.workStep));
    const auto listed = unassignedFaces(refused);
    ASSERT_TRUE(listed);
    // Compared as sets, so this checks which faces are listed; their ascending order is checked
    // separately.
    EXPECT_EQ(std::set<std::uint32_t>(listed->begin(), listed->end()), sinks);
    EXPECT_TRUE(std::is_sorted(listed->begin(), listed->end()));
}

TEST(SheetBendingSources, OneSourceSharingTheFlatPart)
{
    // Fills the step as fully as possible, so that the expectations below can tell fields that are
    // passed on from fields that are reset.
    WorkStep step;
    step.type = WorkStepType::sheetBending;
    step.part = bendgraphtest::sheetPart(t);
    step.inputAssembly = vngeo::d3::Assembly::create();
    step.assembly = vngeo::d3::Assembly::create();
    step.twoDimRep = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    const auto g = bendgraphtest::lGraph({1, t, pi / 2, 50, 0});
    step.internalDetails.bendGraph = std::make_shared<const bg::BendGraph>(g);
    step.internalDetails.deductionBendGraph = zorv::cam::makeDeductionBendGraph(g, false);
    // Differs from the default on purpose; otherwise the final check that the source has default
    // options would hold even if they were merely copied.
    step.internalDetails.createWorkStepOptions.flipSide = true;
    step.data = zorv::cam::initialWorkStepData(WorkStepType::sheetBending);

    const auto result = zorv::cam::createSources<WorkStepType::sheetBending>(step);
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(result.sources.size(), 1u);
    const auto &source = result.sources[0];
    EXPECT_TRUE(source.assemblies.empty());
    EXPECT_EQ(source.workStep.type, WorkStepType::undefined);
    // Compares pointers: the source has to share the part, the flat representation and both graphs
    // with the step, not hold equal copies.
    EXPECT_EQ(source.workStep.part, step.part);
    EXPECT_EQ(source.workStep.twoDimRep, step.twoDimRep);
    EXPECT_EQ(source.workStep.internalDetails.bendGraph, step.internalDetails.bendGraph);
    EXPECT_EQ(source.workStep.internalDetails.deductionBendGraph, step.internalDetails.deductionBendGraph);
    // Both assemblies were set on the step above, so finding none here shows that they are
    // dropped.
    EXPECT_FALSE(source.workStep.inputAssembly);
    EXPECT_FALSE(source.workStep.assembly);
    EXPECT_EQ(source.workStep.data.index(), 0u);
    EXPECT_EQ(source.workStep.internalDetails.createWorkStepOptions, CreateWorkStepOptions{});
}

// A bending step over a hand-built graph, with the deductions given.
WorkStep bendingStep(const bg::BendGraph &graph, std::vector<zorv::cam::BendDeduction> deductions)
{
    // Takes the part from the graph's own bundle, so part and graph belong together. The flat
    // representation stays empty; a test that depends on the earlier one sets it afterwards.
    WorkStep step;
    step.type = WorkStepType::sheetBending;
    step.part = graph[boost::graph_bundle].part;
    step.internalDetails.bendGraph = std::make_shared<const bg::BendGraph>(graph);
    // Made unflipped, in line with the default options that the step keeps.
    step.internalDetails.deductionBendGraph = zorv::cam::makeDeductionBendGraph(graph, false);
    // Assigning this content to step.data selects the sheet-bending alternative of the variant,
    // which applyBendDeductions needs to find.
    zorv::cam::WorkStepDataContent<WorkStepType::sheetBending> data;
    data.bendDeductions = std::move(deductions);
    step.data = data;
    return step;
}

TEST(ApplyBendDeductions, RefusedDeductionsKeepTheStep)
{
    const auto g = bendgraphtest::cornerGraph(1, t, 0);
    struct Case
    {
        const char *name;
        std::vector<zorv::cam::BendDeduction> deductions;
    };
    // Each pair is a deduction followed by an inner radius. The corner graph has two bends, so one
    // pair or three are a mismatch in number. In the last case the number fits and the first pair
    // is valid; the radius of 0 sits in the second, which shows that checking the first pair alone
    // would not do.
    const Case cases[] = {
        {"one deduction for two bends", {{0, 1}}},
        {"three deductions for two bends", {{0, 1}, {0, 1}, {0, 1}}},
        {"inner radius 0", {{0, 1}, {0, 0}}},
    };
    for (const Case &c : cases) {
        const WorkStep step = bendingStep(g, c.deductions);
        const auto reply = zorv::cam::applyBendDeductions(step);
        EXPECT_EQ(reply.status, 0) << c.name;
        EXPECT_EQ(reply.indicators,
                  zorv::cam::singleIndicator(WorkStepType::sheetBending, zorv::cam::bend::undefinedError))
            << c.name;
        // Pointer equality: a refused update hands back the very graph it was given and does not
        // build another one.
        EXPECT_EQ(reply.workStep.internalDetails.deductionBendGraph, step.internalDetails.deductionBendGraph) << c.name;
        EXPECT_EQ(reply.workStep.twoDimRep, step.twoDimRep) << c.name;
    }

    WorkStep noData = bendingStep(g, {{0, 1}, {0, 1}});
    // Puts the variant back to its first alternative. Wrong deductions are answered with status 0,
    // but a step without bending data breaks a precondition and raises the variant's own
    // exception.
    noData.data = zorv::cam::WorkStepData{};
    EXPECT_THROW((void)zorv::cam::applyBendDeductions(noData), std::bad_variant_access);
}

TEST(ApplyBendDeductions, BendWithLengthButNoZone)
{
    auto g = bendgraphtest::lGraph({1, t, pi / 2, 50, 0});
    // The L has a single bend, so the first edge is the one to change. std::get throws if that
    // edge is not a standard bend.
    auto &data = std::get<bg::BendDataStandard>(g[*boost::edges(g).first].data);
    // Removes the zone but leaves the other bend data as they were, so the bend still has a length
    // to be laid out and no area to do it with.
    data.area = vngeo::d2::Area();
    // Caught by hand because the message is checked too, not just the exception type.
    try {
        (void)zorv::cam::applyBendDeductions(bendingStep(g, {{0, 3}}));
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no exception";
    } catch (const zorv::cam::Exception &e) {
        EXPECT_EQ(e.what(), "Error when applying the bend deductions. Bend without bend area encountered");
    }
}

TEST(ColoredSheetAssembly, SidesTakeTheirColours)
{
    const auto brep = stripBrep(profile("Z"), 1);
    const auto part = sampletest::detectedPart(brep);
    ASSERT_TRUE(part);
    // A root with two children, the first without a B-rep. This checks that colouring passes
    // through an empty node and keeps the number and order of children.
    auto root = vngeo::d3::Assembly::create();
    auto empty = vngeo::d3::Assembly::create(root);
    auto holder = vngeo::d3::Assembly::create(root);
    holder->setBrep(brep);
    // The order of these two calls decides the positions: the B-rep is expected at index 1 further
    // down.
    root->addSubAssembly(std::move(empty));
    root->addSubAssembly(std::move(holder));

    const vngeo::Vector<double, 3> green{0.3, 0.6, 0.3};
    const vngeo::Vector<double, 3> grey{0.5, 0.5, 0.5};
    const vngeo::Vector<double, 3> teal{0.0, 0.5, 0.5};
    const auto sets = part->sheet().faceSets();
    // Flipping swaps the roles of the sides. Unflipped, upper flanges are green and upper bends
    // teal while the lower side is grey; flipped, the lower side gets green and teal.
    for (const bool flip : {false, true}) {
        const auto coloured = zorv::cam::coloredSheetAssembly(*root, part->sheet(), flip);
        ASSERT_TRUE(coloured);
        ASSERT_EQ(coloured->subAssemblyCount(), 2u);
        const auto &node = coloured->childList()[1];
        ASSERT_TRUE(node->brep());
        // Different pointers mean that the colours went onto a copy, so other holders of the
        // shared B-rep do not see them.
        EXPECT_NE(node->brep(), brep) << "a coloured copy";
        // The face sets contain face uses, while colours belong to faces, hence the conversion.
        const auto colourOf = [&](vngeo::d3::FaceUseDescriptor u) {
            return node->brep()->faceColor(vngeo::d3::Brep::face(u));
        };
        for (const auto u : sets.upperFlanges) {
            EXPECT_EQ(colourOf(u), flip ? grey : green) << flip;
        }
        for (const auto u : sets.lowerFlanges) {
            EXPECT_EQ(colourOf(u), flip ? green : grey) << flip;
        }
        for (const auto u : sets.upperBends) {
            EXPECT_EQ(colourOf(u), flip ? grey : teal) << flip;
        }
        for (const auto u : sets.lowerBends) {
            EXPECT_EQ(colourOf(u), flip ? teal : grey) << flip;
        }
        // The narrow side faces belong to neither side of the sheet and stay grey whichever way it
        // is flipped.
        for (const auto u : sets.sides) {
            EXPECT_EQ(colourOf(u), grey) << flip;
        }
    }
    EXPECT_EQ(root->childList()[1]->brep(), brep) << "the input assembly keeps its B-rep";
}

// ---- steps made and updated ------------------------------------------------------------

// The round deductions that make each bend as long in the flat as its fibre at k times the
// thickness from the inside, at the inner radius.
std::vector<zorv::cam::BendDeduction> kDeductions(const bg::BendGraph &g, double innerRadius, double k)
{
    // The list must have one entry per edge, in the order boost::edges yields them.
    std::vector<zorv::cam::BendDeduction> list;
    for (const auto e : boost::make_iterator_range(boost::edges(g))) {
        // The angle is signed, and a bend in either direction needs the same length, so its
        // magnitude is used.
        const double angle = std::abs(std::get<bg::BendDataStandard>(g[e].data).angle);
        // Length of the fibre at k minus length of the outer arc, which is negative for k below 1.
        // For a right angle with inner radius 1, thickness 2 and k = 0.5 this is pi/2 * 2 - pi/2 *
        // 3, about -1.571. The radius cancels out of the difference but is still handed over as
        // the second value.
        list.push_back({angle * (innerRadius + k * t) - angle * (innerRadius + t), innerRadius});
    }
    return list;
}

// Leaves the given step unchanged, so a test can compare before and after. The copy shares its
// graphs and part, and the new data replace any earlier deductions entirely.
WorkStep withDeductions(const WorkStep &step, std::vector<zorv::cam::BendDeduction> deductions)
{
    WorkStep changed = step;
    zorv::cam::WorkStepDataContent<WorkStepType::sheetBending> data;
    data.bendDeductions = std::move(deductions);
    changed.data = data;
    return changed;
}

// The B-rep sits directly on the root, so the coloured result can be read from the root as well.
std::shared_ptr<const vngeo::d3::Assembly> assemblyOf(const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    auto root = vngeo::d3::Assembly::create();
    root->setBrep(brep);
    return root;
}

// Adds up all contours, so the result does not depend on whether the flat part comes out in one
// piece; without contours it is 0.
double contourArea(const zorv::cam::TwoDimRepresentation &rep)
{
    double sum = 0;
    for (const auto &c : rep.innerOuterPolygons) {
        sum += c.area();
    }
    return sum;
}

// Bent strips become bending steps; with deductions of K = 0.5 at the modelled radius the
// flat part holds the solid's material: area = volume / thickness.
TEST(SheetBendingCreation, ProfilesBecomeBendingSteps)
{
    for (const auto &p : sheettest::bentProfiles()) {
        // Covers sharp bends, a radius below the thickness and one above it.
        for (const double r : {0.0, 1.0, 3.0}) {
            const auto brep = stripBrep(p, r);
            const auto part = sampletest::detectedPart(brep);
            ASSERT_TRUE(part) << p.name << " r " << r;
            WorkStep input = stepOf(part);
            input.inputAssembly = assemblyOf(brep);
            const auto reply = create(input);
            // Status 1 is a step without remarks; a step that comes with indicators has status 2
            // and a refusal status 0.
            ASSERT_EQ(reply.status, 1) << p.name << " r " << r;
            EXPECT_TRUE(reply.indicators.empty()) << p.name << " r " << r;
            const WorkStep &step = reply.workStep;
            EXPECT_EQ(step.type, WorkStepType::sheetBending);
            EXPECT_EQ(step.part, part);
            EXPECT_EQ(step.inputAssembly, input.inputAssembly);
            // Creation keeps the input assembly but makes no coloured one; that appears after the
            // deductions have been applied.
            EXPECT_FALSE(step.assembly);
            EXPECT_EQ(step.data.index(), 0u);
            EXPECT_EQ(step.internalDetails.createWorkStepOptions, CreateWorkStepOptions{});
            ASSERT_TRUE(step.internalDetails.bendGraph && step.internalDetails.deductionBendGraph);
            // Each turn of the profile has to be found as one bend.
            EXPECT_EQ(boost::num_edges(*step.internalDetails.bendGraph), p.turns.size());
            // Waiting for zero seconds just polls the future. A calculation still running would
            // report a timeout and one put off until asked for would report deferred, so neither
            // passes as ready.
            EXPECT_EQ(step.internalDetails.deductionBendGraph->deductedBendGraph().wait_for(std::chrono::seconds(0)),
                      std::future_status::ready)
                << "computed at creation";
            ASSERT_TRUE(step.twoDimRep);
            EXPECT_EQ(step.twoDimRep->innerOuterPolygons.size(), 1u);

            // A die choice cannot bend sharp: the smallest radius it may give stands for it.
            const auto updated = zorv::cam::applyBendDeductions(
                withDeductions(step, kDeductions(*step.internalDetails.bendGraph, std::max(r, 1e-3), 0.5)));
            ASSERT_EQ(updated.status, 1) << p.name << " r " << r;
            const auto &entry = updated.indicators[WorkStepType::sheetBending];
            // After an update the entry exists but is empty, whereas creation leaves no entry at
            // all; the two states are distinct in the reply.
            EXPECT_TRUE(entry && *entry == zorv::cam::ReplyStateIndicators{}) << "set and empty";
            // The graph from creation is kept as the same object, while the deducted one is
            // replaced. Later updates depend on that.
            EXPECT_EQ(updated.workStep.internalDetails.bendGraph, step.internalDetails.bendGraph);
            EXPECT_NE(updated.workStep.internalDetails.deductionBendGraph, step.internalDetails.deductionBendGraph);
            ASSERT_TRUE(updated.workStep.twoDimRep);
            // K = 0.5 places the fibre in mid-thickness, where a bend's flat length times the
            // thickness equals its cross-section. With inner radius 1 and thickness 2 the ring
            // section is (9 - 1) / 2 = 4 per radian, and so is 2 * 2. The tolerance is a
            // thousandth of the area.
            EXPECT_NEAR(contourArea(*updated.workStep.twoDimRep), brep->volume() / t, 1e-3 * brep->volume() / t)
                << p.name << " r " << r;
            ASSERT_TRUE(updated.workStep.assembly);
            EXPECT_NE(updated.workStep.assembly->brep(), brep) << "the coloured copy";
        }
    }
}

// Pockets of the lower side only: without options the step is made from that side.
TEST(SheetBendingCreation, PocketsDecideTheSide)
{
    const auto l = sampletest::detectedPart(stripBrep(profile("L"), 1));
    ASSERT_TRUE(l);
    vncad::Pocket lower;
    // A flag of 0 places the pocket on the lower side.
    lower.upperSurfaceGraphFlag = 0;
    const auto pocketed = withFeatures(*l, {lower, lower});

    // With no options given, creation picks the side itself and records its choice in the options
    // of the step.
    const auto reply = create(stepOf(pocketed));
    ASSERT_EQ(reply.status, 1);
    EXPECT_TRUE(reply.workStep.internalDetails.createWorkStepOptions.flipSide);

    // Here the side is prescribed but the step is not forced, so pockets on the opposite side lead
    // to a refusal instead of a flip.
    const auto upper = create(stepOf(pocketed), CreateWorkStepOptions{false, true, WorkStepType::undefined});
    EXPECT_EQ(upper.status, 0) << "the pockets lie on the other side";
    // Force wins over the pockets, and the prescribed side stays as given; the stored options are
    // those passed in.
    const auto forcedUpper = create(stepOf(pocketed), forced(false));
    ASSERT_EQ(forcedUpper.status, 1);
    EXPECT_EQ(forcedUpper.workStep.internalDetails.createWorkStepOptions,
              (CreateWorkStepOptions{false, false, WorkStepType::sheetBending}));
}

// The OpenAMR parts are drawn with inner radius 2.4 and K = 0.47: with those deductions
// their flats are the maker's.
TEST(SheetBendingSamples, FlatsMatchTheMakersDrawings)
{
    ZORV_REQUIRE_PYTHON("ezdxf", "shapely");
    struct Case
    {
        const char *step;
        const char *dxf;
        // Decides whether the step has to be forced and which status is then expected.
        bool countersinks;
        // How much shorter the flat part's bend lines are than the drawn ones: the panel's
        // lines end where their zones start to widen towards the neighbouring bend.
        double lineShortfall;
    };
    const Case cases[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF", false, 0},
        {"openamr_MMP.00.00.00.001_Front_panel.STEP", "openamr_MMP.00.00.00.001_Front_panel_flat.DXF", true, 1.32},
    };
    for (const Case &c : cases) {
        const auto part = sampletest::samplePart(c.step);
        ASSERT_TRUE(part) << c.step;
        WorkStep input = stepOf(part);
        input.inputAssembly = assemblyOf(part->brep());
        // The bracket needs no force, so it is created without options.
        const auto reply = create(input, c.countersinks ? forced() : std::nullopt);
        if (c.countersinks) {
            // Only a forced step takes the countersinks, and names their faces.
            ASSERT_EQ(reply.status, 2) << c.step;
            const auto listed = unassignedFaces(reply);
            ASSERT_TRUE(listed) << c.step;
            EXPECT_EQ(std::set<std::uint32_t>(listed->begin(), listed->end()), countersinkFaces(*part)) << c.step;
        } else {
            ASSERT_EQ(reply.status, 1) << c.step;
        }
        const WorkStep &step = reply.workStep;
        // Fatal, because the deductions are made per bend and a different number of bends would
        // make the comparison with the drawing meaningless.
        ASSERT_EQ(boost::num_edges(*step.internalDetails.bendGraph), 4u) << c.step;

        // kDeductions calculates with the thickness t = 2, so a sample added here has to be that
        // thick. For a right angle, K = 0.47 gives pi/2 * (0.47 - 1) * 2, about -1.665.
        const auto deductions = kDeductions(*step.internalDetails.bendGraph, 2.4, 0.47);
        const auto updated = zorv::cam::applyBendDeductions(withDeductions(step, deductions));
        ASSERT_EQ(updated.status, 1) << c.step;
        EXPECT_TRUE(reptest::matchesMakersDrawing(*updated.workStep.twoDimRep,
                                                  zorvtest::samplePath(std::string("dxf/") + c.dxf), c.lineShortfall))
            << c.step;
    }
}

// Several outer contours are reported whether the flat part had them before the update or
// gets them from it.
TEST(ApplyBendDeductions, SeveralOuterContours)
{
    const auto joined = bendgraphtest::lGraph({1, t, pi / 2, 50, 0});
    // Flange 1 starts 5 mm past the end of the zone: the flat falls apart in two.
    auto apart = joined;
    // Changes the copy only; the joined graph is still needed for the first two cases.
    apart[1].area = bendgraphtest::rectangle(5, 0, 30, 50);
    const auto twoContours = [] {
        zorv::cam::TwoDimRepresentation rep;
        // The contours are blank, since it is their number before the update that matters here.
        rep.innerOuterPolygons.resize(2);
        return std::make_shared<const zorv::cam::TwoDimRepresentation>(std::move(rep));
    }();
    const auto oneContour = [] {
        zorv::cam::TwoDimRepresentation rep;
        rep.innerOuterPolygons.resize(1);
        return std::make_shared<const zorv::cam::TwoDimRepresentation>(std::move(rep));
    }();
    struct Case
    {
        const char *name;
        // A reference, so the graphs have to be declared before the cases and live as long as they
        // do.
        const bg::BendGraph &graph;
        std::shared_ptr<const zorv::cam::TwoDimRepresentation> before;
        std::size_t contoursAfter;
        int status;
    };
    // In the second case the update itself yields one contour, and the warning still comes because
    // the step had two before. In the third it is the update that splits the part.
    const Case cases[] = {
        {"one before, one after", joined, oneContour, 1, 1},
        {"two before", joined, twoContours, 1, 2},
        {"two after", apart, oneContour, 2, 2},
    };
    for (const Case &c : cases) {
        WorkStep step = bendingStep(c.graph, {{0, 3}});
        step.twoDimRep = c.before;
        const auto reply = zorv::cam::applyBendDeductions(step);
        EXPECT_EQ(reply.status, c.status) << c.name;
        ASSERT_TRUE(reply.workStep.twoDimRep) << c.name;
        EXPECT_EQ(reply.workStep.twoDimRep->innerOuterPolygons.size(), c.contoursAfter) << c.name;
        zorv::cam::ReplyStateIndicators expected;
        if (c.status == 2) {
            // Status 2 goes with exactly this indicator; for status 1 the expected entry stays
            // present but empty.
            expected.indicators = {zorv::cam::bend::multipleOuterContours};
        }
        const auto &entry = reply.indicators[WorkStepType::sheetBending];
        EXPECT_TRUE(entry && *entry == expected) << c.name;
    }
}

// Every update starts again from the bend graph the step was created with, so a later die
// choice does not build on an earlier one.
TEST(ApplyBendDeductions, UpdatesStartFromTheCreatedGraph)
{
    const auto g = bendgraphtest::lGraph({1, t, pi / 2, 50, 0});
    const WorkStep step = bendingStep(g, {{0, 1}});
    const auto direct = zorv::cam::applyBendDeductions(step);
    // Raises the inner radius from 1 to 3, so the bend takes up a different length in the flat.
    const auto widened = zorv::cam::applyBendDeductions(withDeductions(step, {{0, 3}}));
    ASSERT_EQ(direct.status, 1);
    ASSERT_EQ(widened.status, 1);
    // Starts from the already widened step, not from the original one. If updates built on each
    // other, the flat would keep a trace of the radius 3.
    const auto back = zorv::cam::applyBendDeductions(withDeductions(widened.workStep, {{0, 1}}));
    ASSERT_EQ(back.status, 1);
    // Makes sure the two choices differ noticeably; otherwise the agreement checked next would
    // hold even if the deductions had no effect.
    EXPECT_GT(std::abs(contourArea(*widened.workStep.twoDimRep) - contourArea(*direct.workStep.twoDimRep)), 1);
    EXPECT_NEAR(contourArea(*back.workStep.twoDimRep), contourArea(*direct.workStep.twoDimRep), 1e-9);
}

// The Ender-3 parts (sharp bends, a U channel, a tube, a part with unclaimed faces) give a
// step or a reply that says why not.
TEST(SheetBendingSamples, OtherPartsGiveAStepOrAReason)
{
    for (const char *file : {"ender3_Sheetmetal_enclosure_bottom.step", "ender3_Support_frame.step",
                             "ender3_E_motor_bracket.step", "ender3_Support_tube.step"}) {
        const auto brep = d3test::onlyBrep(d3test::readFile(d3test::stepSample(file)));
        ASSERT_TRUE(brep) << file;
        const auto part = sampletest::detectedPart(brep);
        // Detection may find no part in some of these files, and there is then nothing to create a
        // step from.
        if (!part) {
            continue;
        }
        // Runs each part unforced and forced, as the two may end differently.
        for (const auto &options : {std::optional<CreateWorkStepOptions>{}, forced()}) {
            // Declared ahead of the assertion because the macro puts its statement in a block of
            // its own, and the reply is needed afterwards.
            WorkStepReply reply;
            ASSERT_NO_THROW(reply = create(stepOf(part), options)) << file;
            if (reply.status == 0) {
                EXPECT_TRUE(isDefault(reply.workStep)) << file;
                continue;
            }
            EXPECT_EQ(reply.workStep.type, WorkStepType::sheetBending) << file;
            // Refusals have left the loop round by now, so this ties status 2 to the presence of
            // an indicator entry in both directions: status 1 must come without one.
            EXPECT_EQ(reply.status == 2, reply.indicators[WorkStepType::sheetBending].has_value()) << file;
        }
    }
}

} // namespace

// The vertex readers of zorv.node on nodes built here.

#include "graphfixture.hpp"
#include "graphobjectharness.hpp"

#include "scripting/jsgraphnode.hpp"

#include "scriptconversionimpl.hpp"

#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "vngeo/d2/polygon.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vnqtbase/future.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using graphtest::makeGraph;
using graphtest::makeNode;
using zorv::DocumentGraph;
using zorv::GraphNode;
using zorv::backend::JsGraphNode;
using zorv::backend::VertexObject;
using zorv::cam::WorkStepType;

using NodeObject = graphtest::GraphObjectHarness<JsGraphNode>;

// The table pins rounding to thousandths for both signs. What counts is the stored double, not the
// decimal as written: the double nearest 1.2345 lies just below the half and goes down to 1.234,
// while the one nearest 0.0015 lies just above it, so -0.0015 goes away from zero to -0.002.
TEST(JsGraphNode, SheetThicknessRoundsHalvesAwayFromZero)
{
    // The first two pairs sit on either side of a half step (1.23449 and 1.23451), 0.9996 and
    // 1.4996 carry into higher digits, and 0.0 and 3.0 have to come back unchanged.
    const std::vector<std::pair<double, double>> cases{
        {1.23449, 1.234}, {1.23451, 1.235}, {0.9996, 1.0},    {-2.0004, -2.0},   {1.2345, 1.234},
        {1.4996, 1.5},    {2.00049, 2.0},   {-0.0015, -0.002}, {0.0, 0.0},       {3.0, 3.0},
    };
    for (const auto &[given, expected] : cases) {
        // The tolerance only absorbs representation error. It is far smaller than the 0.001 step,
        // so a result rounded to the wrong neighbour still fails; exact equality is left to the
        // next test.
        EXPECT_NEAR(zorv::backend::roundedSheetThickness(given), expected, 1e-12) << given;
    }
}

// The rounded thickness is the decimal's own double (strtod rounds correctly), so that it
// prints as the decimal: 6, never 6.000000000000001, also from a thickness a few ulps off.
TEST(JsGraphNode, SheetThicknessIsTheDoubleOfItsDecimal)
{
    // k counts thousandths, so the loop walks every three-decimal value from 0.000 to 100.000,
    // both ends included.
    for (int k = 0; k <= 100000; ++k) {
        // Adding 1000 and dropping the first character keeps the leading zeros of the fraction.
        // For k = 7116 this gives "7" and "1116" without its 1, hence "7.116"; for k = 5 it gives
        // "0.005" rather than "0.5".
        const std::string text = std::to_string(k / 1000) + "." + std::to_string(1000 + k % 1000).substr(1);
        // The expected value is parsed from text, because computing k / 1000.0 here would test one
        // arithmetic result against another instead of against the decimal.
        const double exact = std::strtod(text.c_str(), nullptr);
        // The decimal is tried together with the doubles directly below and above it. At k = 0 the
        // lower neighbour is 0 itself and the upper one is the smallest positive subnormal, which
        // must still round to 0.
        for (const double given : {std::nextafter(exact, 0.0), exact, std::nextafter(exact, 1e9)}) {
            // The comparison is exact on purpose, since a difference of one ulp would already show
            // in the printed number. ASSERT ends the test at the first mismatch, so a broken
            // rounding does not print some 600,000 failures.
            ASSERT_EQ(zorv::backend::roundedSheetThickness(given), exact) << text;
            // Rounding has to be symmetric about zero. At k = 0 the expected value is -0.0, which
            // compares equal to 0.0, so the sign of a zero result is not checked.
            ASSERT_EQ(zorv::backend::roundedSheetThickness(-given), -exact) << text;
        }
    }
    EXPECT_EQ(zorv::backend::roundedSheetThickness(7.1160000000000005), 7.116);
    // This input is about 3.2e-13 below 6, which is several hundred ulps, so it covers an
    // accumulated error that the direct neighbours tried in the loop do not reach.
    EXPECT_EQ(zorv::backend::roundedSheetThickness(5.9999999999996794), 6.0);
}

// Thickness through the CAM service, only for the types that have one.
TEST(JsGraphNode, SheetThicknessOfNodes)
{
    // The stub answers 1.4996 for whatever step it is given. An absent thickness below therefore
    // comes from the reader's own choice by type, and 1.5 shows that the service's answer passes
    // through the rounding.
    auto previous = zorv::cam::setServices({.sheetThickness = [](const zorv::cam::WorkStep &) {
        return std::optional<double>(1.4996);
    }});
    NodeObject node;
    node.show(makeGraph("sheetBending joining packaging tube undefined"));
    EXPECT_EQ(node.object.sheetThicknessImpl(node.vertex(0)), 1.5);
    EXPECT_EQ(node.object.sheetThicknessImpl(node.vertex(1)), std::nullopt);
    EXPECT_EQ(node.object.sheetThicknessImpl(node.vertex(2)), std::nullopt);
    EXPECT_EQ(node.object.sheetThicknessImpl(node.vertex(3)), 1.5);
    EXPECT_EQ(node.object.sheetThicknessImpl(node.vertex(4)), std::nullopt);
    // A type without a thickness is an ordinary answer: the three absent results must not leave an
    // error behind.
    EXPECT_EQ(node.takeErrors(), "");
    // The services outlive the test, so the previous ones must go back or later tests would see
    // the stub. The checks above are EXPECTs, which carry on after a failure and so still reach
    // this line.
    zorv::cam::setServices(previous);
}

// One graph gives each reader a node that has the value and, for many of them, a node that lacks
// it. Absence has to show in the return value alone, which the check for no errors after the long
// run of readers confirms.
TEST(JsGraphNode, ReadersOfAValidNode)
{
    // In the graph text, "*3" gives vertex 0 its multiplicity and "!" makes it an import, as the
    // checks of isImportImpl and importMultiplicityImpl show. Vertices are numbered in the order
    // of the words.
    DocumentGraph g = makeGraph("sheetBending*3! packaging tubeCutting", "0>1");
    // Vertex 2 keeps its tubeCutting type but loses the data that goes with it. The tube readers
    // at the end of the test rely on this state.
    graphtest::changeNode(g, 2, [](GraphNode &n) { n.workStep().data = std::monostate{}; });
    graphtest::changeNode(g, 0, [](GraphNode &n) {
        n.setProcessId("laser");
        n.setProcessType(zorv::ProcessType::sheetCutting);
        n.setGraphNodeAttributes({zorv::ProcessType::sheetCutting, "laser"});
        n.setUserData({{"a", 1}});
        n.setDeducedData({{"b", 2}});
        n.setArticleAttributes(std::make_shared<const zorv::ArticleAttributes>(zorv::ArticleAttributes{{{"c", 3}}}));
        // These attributes are what make vertex 0 an initial node. The two flags come back through
        // flipSideImpl and bendCorrectionImpl, which have no answer for vertex 1, where nothing is
        // set.
        n.setInitialGraphNodeAttributes(zorv::InitialGraphNodeAttributes{{true, true, zorv::cam::WorkStepType::undefined}});
    });
    graphtest::changeNode(g, 1, [](GraphNode &n) {
        n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::packaging>{2, {1.5, 2.5}};
    });
    NodeObject node;
    // The graph is shown only after all changes, and the vertices are taken after that, because a
    // vertex belongs to the graph that was shown when it was made.
    node.show(g);
    auto &o = node.object;
    const auto v0 = node.vertex(0), v1 = node.vertex(1), v2 = node.vertex(2);
    // The expected ids are read from g itself, so the test does not depend on how ids are
    // numbered. The two lookups by id below must then lead back to the same vertices.
    EXPECT_EQ(o.nodeIdImpl(v0), g.node(0).nodeId());
    EXPECT_EQ(o.rootIdImpl(v0), g.node(0).rootId());
    EXPECT_EQ(o.vertexFromNodeIdImpl(g.node(1).nodeId()), v1);
    EXPECT_EQ(o.vertexFromRootIdImpl(g.node(2).rootId()), v2);
    // 4294967295 is the largest 32-bit unsigned value and also what nodeIdImpl returns for an
    // invalid vertex. Looking it up must find no vertex, so a failed read cannot be turned into a
    // valid one.
    EXPECT_EQ(o.vertexFromNodeIdImpl(zorv::GraphNodeId(4294967295u)), std::nullopt);
    EXPECT_EQ(o.multiplicityImpl(v0), 3);
    EXPECT_EQ(o.processIdImpl(v0), "laser");
    EXPECT_EQ(o.processTypeImpl(v0), zorv::ProcessType::sheetCutting);
    EXPECT_TRUE(o.forcedProcessTypeImpl(v0));
    EXPECT_FALSE(o.forcedProcessTypeImpl(v1));
    EXPECT_EQ(o.userDataImpl(v0), (QVariantMap{{"a", 1}}));
    EXPECT_EQ(o.deducedDataImpl(v0), (QVariantMap{{"b", 2}}));
    EXPECT_EQ(o.articleAttributesImpl(v0).userData, (QVariantMap{{"c", 3}}));
    // Article attributes are returned by value, not as an optional, so a node without any is
    // recognised by its empty userData.
    EXPECT_TRUE(o.articleAttributesImpl(v1).userData.isEmpty());
    EXPECT_TRUE(o.isImportImpl(v0));
    EXPECT_EQ(o.importMultiplicityImpl(v0), 3);
    EXPECT_FALSE(o.isImportImpl(v1));
    EXPECT_EQ(o.importMultiplicityImpl(v1), std::nullopt);
    EXPECT_EQ(o.workStepTypeImpl(v2), WorkStepType::tubeCutting);
    EXPECT_TRUE(o.isInitialImpl(v0));
    EXPECT_EQ(o.flipSideImpl(v0), true);
    EXPECT_EQ(o.bendCorrectionImpl(v0), true);
    EXPECT_EQ(o.flipSideImpl(v1), std::nullopt);
    EXPECT_EQ(o.packagingContainerWeightsImpl(v1), (std::vector<double>{1.5, 2.5}));
    // Asking a sheetBending node for container weights is no error. The reader only reports an
    // invalid vertex and otherwise answers with nothing.
    EXPECT_EQ(o.packagingContainerWeightsImpl(v0), std::nullopt);
    EXPECT_EQ(o.assemblyImpl(v0), std::nullopt);
    EXPECT_EQ(o.twoDimRepImpl(v0), std::nullopt);
    EXPECT_FALSE(o.hasProblematicGeometriesImpl(v0));
    // This check has to come before the tube readers: it empties the collected errors, so the text
    // expected at the end can only stem from the calls after it.
    EXPECT_EQ(node.takeErrors(), "");
    // A tube-cutting node without its data is no fault: nothing to report but the
    // missing depth.
    EXPECT_EQ(o.profileExtrusionLengthImpl(v2), 0.0);
    EXPECT_EQ(o.tubeProfileGeometryImpl(v2), std::nullopt);
    EXPECT_EQ(o.layeredImpl(v2), std::nullopt);
    EXPECT_EQ(node.takeErrors(), "node.profileExtrusionLength(): Vertex has no associated profile extrusion depth");
}

// Data of another type than the node's is absent, never a bad variant access.
TEST(JsGraphNode, DataOfAnotherTypeIsAbsent)
{
    // Type and data are separate members of a work step and can disagree. Vertex 0 is made to
    // disagree, while vertex 1 holds the data of its own type and serves as the counterpart that
    // must be read.
    DocumentGraph g = makeGraph("packaging tubeCutting");
    graphtest::changeNode(g, 0, [](GraphNode &n) { n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::tube>{}; });
    graphtest::changeNode(g, 1, [](GraphNode &n) {
        n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::tubeCutting>{250.0, zorv::cam::ProfileShape(zorv::cam::CircularShape{10}), {}};
    });
    auto previous = zorv::cam::setServices({.sheetThickness = [](const zorv::cam::WorkStep &) {
        return std::optional<double>(2.0);
    }});
    NodeObject node;
    node.show(g);
    EXPECT_EQ(node.object.packagingContainerWeightsImpl(node.vertex(0)), std::nullopt);
    EXPECT_EQ(node.object.profileExtrusionLengthImpl(node.vertex(1)), 250.0);
    // The profile is put together from two sources: the 10 comes from the node's circular shape
    // and the 2.0 from the thickness service, since the node's data holds no thickness.
    EXPECT_EQ(node.object.tubeProfileGeometryImpl(node.vertex(1)),
              (zorv::api::TubeProfileGeometry{zorv::api::CircularTubeProfile{10, 2.0}}));
    EXPECT_EQ(node.takeErrors(), "");
    zorv::cam::setServices(previous);
}

// A recorded list of unassigned faces is not enough; it must have an entry. Both nodes have an
// indicator record for their own type in the CreateWorkStep state, and they differ only in the
// length of that list.
TEST(JsGraphNode, ProblematicGeometriesNeedUnassignedFaces)
{
    DocumentGraph g = makeGraph("sheetCutting sheetCutting");
    graphtest::changeNode(g, 0, [](GraphNode &n) {
        // The list is present but empty here, which is different from an absent one. A reader that
        // only tested whether the optional is set would wrongly answer true for this node.
        n.stateData(zorv::GraphNodeProcessingState::CreateWorkStep)[WorkStepType::sheetCutting] =
            zorv::cam::ReplyStateIndicators{{}, std::vector<std::uint32_t>{}};
    });
    graphtest::changeNode(g, 1, [](GraphNode &n) {
        n.stateData(zorv::GraphNodeProcessingState::CreateWorkStep)[WorkStepType::sheetCutting] =
            zorv::cam::ReplyStateIndicators{{}, std::vector<std::uint32_t>{7}};
    });
    NodeObject node;
    node.show(g);
    EXPECT_FALSE(node.object.hasProblematicGeometriesImpl(node.vertex(0)));
    EXPECT_TRUE(node.object.hasProblematicGeometriesImpl(node.vertex(1)));
}

// A flat part of the given rectangles (x, y, width, height), the first holed by a square of
// side `hole` at its lower corner.
std::shared_ptr<const zorv::cam::TwoDimRepresentation> rectangles(std::vector<std::array<double, 4>> boxes,
                                                                  double hole = 0)
{
    // The object is built as mutable and handed out as a pointer to const, the form in which a
    // work step holds its flat part.
    auto flat = std::make_shared<zorv::cam::TwoDimRepresentation>();
    for (const auto &[x, y, w, h] : boxes) {
        // Each box becomes a contour of its own with no holes. Width and height are turned into
        // the opposite corner: {-5, 0, 30, 40} runs from (-5, 0) to (25, 40).
        flat->innerOuterPolygons.push_back({vngeo::d2::createRectangle(x, y, x + w, y + h), {}});
    }
    // With an empty list there is no first box to take the corner from, and calling front() would
    // be undefined. The empty list is a real case, used for a flat part without contours.
    if (hole > 0 && !flat->innerOuterPolygons.empty()) {
        const auto &outer = boxes.front();
        // The hole starts one unit in from the lower corner so that it does not touch the outline.
        // A side of 4 in the 50 x 10 box covers (1, 1) to (5, 5); a caller must choose a side that
        // fits inside the first box.
        flat->innerOuterPolygons.front().innerPolygons.push_back(
            vngeo::d2::createRectangle(outer[0] + 1, outer[1] + 1, outer[0] + 1 + hole, outer[1] + 1 + hole));
    }
    return flat;
}

// The summary of a sheet's parts describes its sheet-cutting targets alone, in target order:
// the distinct non-empty selections (texts only), the area of each part's largest contour
// with its holes taken off, and the largest shorter and longer sides of the parts' boxes,
// absent as soon as one part has no flat part or no contour. The rectangles give every
// figure.
TEST(JsGraphNode, SheetPartsSummary)
{
    // Vertex 0 has five targets, of which vertex 4 is a sheetBending node and must be left out,
    // hence the count of 4 below.
    DocumentGraph g = makeGraph("sheet sheetCutting sheetCutting sheetCutting sheetBending sheetCutting",
                                "0>1 0>2 0>3 0>4 0>5");
    graphtest::changeNode(g, 1, [](GraphNode &n) {
        // The two contours separate the area from the box. The areas are 200 and 1200, and only
        // the larger counts, while the box has to span both.
        n.workStep().twoDimRep = rectangles({{0, 0, 10, 20}, {-5, 0, 30, 40}});
        // The number 5 is dropped because only texts count. What remains is A and B, equal to the
        // selection of vertex 2, so the two parts yield a single entry.
        n.setUserData({{"sheetFilterSheetIds", QVariantList{"A", 5, "B"}}});
    });
    graphtest::changeNode(g, 2, [](GraphNode &n) {
        n.workStep().twoDimRep = rectangles({{0, 0, 50, 10}}, 4);
        // The same selection is stored as a QStringList here and as a QVariantList on vertex 1.
        // Both forms have to be read, and they must compare equal.
        n.setUserData({{"sheetFilterSheetIds", QStringList{"A", "B"}}});
    });
    // Vertex 3 has an empty selection, which adds no entry, and no flat part, which leaves its
    // area undefined. It still counts as a part.
    graphtest::changeNode(g, 3, [](GraphNode &n) { n.setUserData({{"sheetFilterSheetIds", QVariantList{}}}); });
    graphtest::changeNode(g, 4, [](GraphNode &n) {
        // This box is larger than any other and the selection text is unique, so if the bending
        // target slipped in it would show in the areas and in the selections.
        n.workStep().twoDimRep = rectangles({{0, 0, 500, 500}});
        n.setUserData({{"sheetFilterSheetIds", QVariantList{"bent"}}});
    });
    graphtest::changeNode(g, 5, [](GraphNode &n) {
        // This flat part exists but has no contour, which is a different path from the missing
        // flat part of vertex 3 with the same outcome.
        n.workStep().twoDimRep = rectangles({});
        n.setUserData({{"sheetFilterSheetIds", QVariantList{"C"}}});
    });
    NodeObject node;
    node.show(g);
    const QVariantMap all = node.object.sheetPartsSummaryImpl(node.vertex(0));
    EXPECT_EQ(all.value("count").toInt(), 4);
    EXPECT_EQ(all.value("first").toMap().value("vertex").toInt(), 1);
    // The selections keep the order in which they first occur among the targets: the shared A and
    // B from vertex 1, then C from vertex 5.
    EXPECT_EQ(all.value("selections").toList(), (QVariantList{QVariantList{"A", "B"}, QVariantList{"C"}}));
    const QVariantList areas = all.value("areas").toList();
    // The list has one place for each counted part, so an area that cannot be given is an invalid
    // entry rather than a gap. Otherwise positions would no longer match the targets. ASSERT
    // protects the indexing below.
    ASSERT_EQ(areas.size(), 4);
    EXPECT_DOUBLE_EQ(areas[0].toDouble(), 30 * 40);
    // The hole is taken off the contour it lies in: 500 - 16 = 484.
    EXPECT_DOUBLE_EQ(areas[1].toDouble(), 50 * 10 - 4 * 4);
    EXPECT_FALSE(areas[2].isValid()) << "no flat part";
    EXPECT_FALSE(areas[3].isValid()) << "no contour";
    // Two parts without a size are enough to remove both sides completely. The keys are missing,
    // not zero, so a script cannot mistake them for the sides of a very small part.
    EXPECT_FALSE(all.contains("shortSide"));
    EXPECT_FALSE(all.contains("longSide"));

    // Without the parts that have no size: the box of the first spans both its contours
    // (from x = -5 to 25: 30 x 40), the second is 50 x 10.
    g.removeVertices({3, 5});
    // Showing the changed graph makes vertices taken earlier stale, which is why vertex 0 is
    // fetched again for the next call.
    node.show(g);
    const QVariantMap sized = node.object.sheetPartsSummaryImpl(node.vertex(0));
    EXPECT_EQ(sized.value("count").toInt(), 2);
    // The two figures are maxima taken separately and may come from different parts. The shorter
    // sides are 30 and 10, giving 30 from the first part; the longer sides are 40 and 50, giving
    // 50 from the second.
    EXPECT_DOUBLE_EQ(sized.value("shortSide").toDouble(), 30);
    EXPECT_DOUBLE_EQ(sized.value("longSide").toDouble(), 50);
    EXPECT_EQ(node.takeErrors(), "");

    // A vertex without sheet-cutting targets has no parts, and nothing but its count.
    const QVariantMap none = node.object.sheetPartsSummaryImpl(node.vertex(1));
    EXPECT_EQ(none.value("count").toInt(), 0);
    EXPECT_FALSE(none.contains("first"));
    EXPECT_TRUE(none.value("areas").toList().isEmpty());
}

// Every reader rejects stale and out-of-range vertices with its own text and gives its
// neutral value.
TEST(JsGraphNode, InvalidVertexTextsAndNeutralValues)
{
    NodeObject node;
    node.show(makeGraph("sheetBending tubeCutting"));
    // The second graph is built from the same text, so index 1 exists there too. A range check
    // alone would accept this vertex; it can only be rejected because it belongs to the graph
    // shown before.
    const VertexObject stale = node.vertex(1);
    node.show(makeGraph("sheetBending tubeCutting"));
    auto &o = node.object;
    // Each entry pairs the exact error text with a function that calls one reader and tells
    // whether it returned its neutral value. A new reader is covered by adding one entry.
    struct Case
    {
        const char *text;
        std::function<bool(const VertexObject &)> neutral;
    };
    // The texts are compared literally and do not always carry the name of the method called:
    // flipSideImpl and bendCorrectionImpl report as node.isInitial(). Scripts may see these texts,
    // so changing one means changing its entry here.
    const std::vector<Case> cases{
        {"node.nodeId(): Invalid Vertex.", [&](auto &v) { return o.nodeIdImpl(v).value() == 4294967295u; }},
        {"node.rootId(): Invalid Vertex.", [&](auto &v) { return o.rootIdImpl(v).value() == 4294967295u; }},
        {"node.multiplicity(): Invalid Vertex.", [&](auto &v) { return o.multiplicityImpl(v) == 0; }},
        {"node.processId(): Invalid Vertex.", [&](auto &v) { return o.processIdImpl(v).isEmpty(); }},
        {"node.processType(): Invalid Vertex.",
         [&](auto &v) { return o.processTypeImpl(v) == zorv::ProcessType::undefined; }},
        {"node.userData(): Invalid Vertex.", [&](auto &v) { return o.userDataImpl(v).isEmpty(); }},
        {"node.deducedData(): Invalid Vertex.", [&](auto &v) { return o.deducedDataImpl(v).isEmpty(); }},
        {"node.isImport(): Invalid Vertex.", [&](auto &v) { return !o.isImportImpl(v); }},
        {"node.importMultiplicity(): Invalid Vertex.", [&](auto &v) { return !o.importMultiplicityImpl(v); }},
        {"node.workStepType(): Invalid Vertex.",
         [&](auto &v) { return o.workStepTypeImpl(v) == WorkStepType::undefined; }},
        {"node.sheetThickness(): Invalid Vertex.", [&](auto &v) { return !o.sheetThicknessImpl(v); }},
        {"node.articleAttributes(): Invalid Vertex.",
         [&](auto &v) { return o.articleAttributesImpl(v).userData.isEmpty(); }},
        {"node.isInitial(): Invalid Vertex.", [&](auto &v) { return !o.isInitialImpl(v); }},
        {"node.isInitial(): Invalid Vertex.", [&](auto &v) { return !o.flipSideImpl(v); }},
        {"node.isInitial(): Invalid Vertex.", [&](auto &v) { return !o.bendCorrectionImpl(v); }},
        {"node.forcedProcessType(): Invalid Vertex.", [&](auto &v) { return !o.forcedProcessTypeImpl(v); }},
        {"node.packagingContainerWeights(): Invalid Vertex.",
         [&](auto &v) { return !o.packagingContainerWeightsImpl(v); }},
        {"node.dieChoiceMap(): Invalid VertexId.", [&](auto &v) { return !o.dieChoiceMapImpl(v); }},
        {"node.twoDimRep(): Invalid Vertex.", [&](auto &v) { return !o.twoDimRepImpl(v); }},
        {"node.assembly(): Invalid Vertex.", [&](auto &v) { return !o.assemblyImpl(v); }},
        {"node.inputAssembly(): Invalid Vertex.", [&](auto &v) { return !o.inputAssemblyImpl(v); }},
        {"node.twoDimRepTransformation(): Invalid Vertex.",
         [&](auto &v) { return !o.twoDimRepTransformationImpl(v); }},
        {"node.camReplyStateIndicators(): Invalid Vertex.",
         [&](auto &v) { return o.camReplyStateIndicatorsImpl(v).empty(); }},
        {"node.hasProblematicGeometries(): Invalid Vertex.",
         [&](auto &v) { return !o.hasProblematicGeometriesImpl(v); }},
        {"node.tubeProfileGeometry(): Vertex invalid", [&](auto &v) { return !o.tubeProfileGeometryImpl(v); }},
        {"node.profileExtrusionLength(): Vertex invalid",
         [&](auto &v) { return o.profileExtrusionLengthImpl(v) == 0.0; }},
        {"node.tubeNestingResult(): Vertex invalid", [&](auto &v) { return !o.tubeNestingResultImpl(v); }},
        {"node.layered(): Vertex invalid", [&](auto &v) { return !o.layeredImpl(v); }},
        {"node.commands(): Invalid Vertex.", [&](auto &v) { return o.commandsImpl(v).empty(); }},
        {"node.checkWorkStepAvailability(): Invalid Vertex.",
         [&](auto &v) { return o.checkWorkStepAvailabilityImpl(v, {}).empty(); }},
        // Still a handle, whose value is false.
        {"node.canForceSheetMetalPart(): Invalid Vertex.", [&](auto &v) { return !o.asyncCanForceSheetMetalPartImpl(v)->result(); }},
        {"node.computeBendLineData(): Invalid Vertex.", [&](auto &v) { return !o.computeBendLineDataImpl(v); }},
        {"node.computeBendLineFlangeLengths(): Invalid Vertex.",
         [&](auto &v) { return !o.computeBendLineFlangeLengthsImpl(v); }},
        {"node.prismNestingImpl(): Invalid Vertex.", [&](auto &v) { return !o.prismNestingImpl(v); }},
        {"node.sheetPartsSummary(): Invalid Vertex.", [&](auto &v) { return o.sheetPartsSummaryImpl(v).isEmpty(); }},
    };
    // The graph has the vertices 0 and 1, so vertex 2 belongs to the current graph but lies one
    // past its end. Together with the stale vertex this covers both ways of being invalid.
    for (const auto &[what, vertex] : {std::pair{"stale", stale}, std::pair{"past the end", node.vertex(2)}}) {
        for (const Case &c : cases) {
            // The reader runs inside neutral, so this line must come before the errors are taken.
            // Taking them also empties the collection, so each reader has to produce exactly one
            // message of its own.
            EXPECT_TRUE(c.neutral(vertex)) << c.text << " " << what;
            EXPECT_EQ(node.takeErrors(), c.text) << what;
        }
    }
    // As a counter-check, a current vertex within range is still found after all the rejections.
    EXPECT_TRUE(o.findNode(node.vertex(1)) != nullptr);
}

} // namespace

namespace {

// Turns a value into text that can be compared with a literal. QVariantMap keeps its keys sorted,
// so the expected strings in this file list their keys alphabetically, whatever order the members
// were written in. A value that is neither a map nor a list gives an empty string.
std::string compactJson(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
}

// Reads JSON into the kind of value a script would pass. The text is wrapped in brackets and
// unwrapped again so that a bare string such as "sheet" can be parsed at the top level as well;
// malformed text ends up as an invalid QVariant.
QVariant parsed(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]")).toVariant().toList().value(0);
}

// Names and types must map onto each other in both directions, since scripts only ever see the
// names. Reading goes through a list, so the strictness of list conversion is tested along with
// it.
TEST(JsGraphNode, WorkStepTypeNamesRoundTrip)
{
    zorv::backend::ScriptReferencer referencer;
    using List = vnstd::vector<WorkStepType>;
    // Running up to workStepTypeCount means a newly added type without a name fails here at once.
    for (std::size_t t = 0; t < zorv::cam::workStepTypeCount; ++t) {
        const QString name = zorv::backend::workStepTypeName(static_cast<WorkStepType>(t));
        EXPECT_FALSE(name.isEmpty()) << t;
        const List read = zorv::backend::fromQVariant<List>(referencer, QVariantList{name});
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], static_cast<WorkStepType>(t)) << name.toStdString();
    }
    // The loop above wants a name for each type below the count, so 11 must lie outside it. An
    // unknown value gives an empty name instead of an error. Should the types ever grow to include
    // 11, this number has to change.
    EXPECT_EQ(zorv::backend::workStepTypeName(static_cast<WorkStepType>(11)), "");
    EXPECT_EQ(zorv::backend::fromQVariant<List>(referencer, parsed(R"(["tube","sheet"])")),
              (List{WorkStepType::tube, WorkStepType::sheet}));
    EXPECT_TRUE(zorv::backend::fromQVariant<List>(referencer, parsed("[]")).empty());
    // Names are matched exactly, with no change of case and no trimming. One bad entry spoils the
    // whole list, as in tube followed by x, and a value that is not a list is refused even if it
    // is a valid name.
    for (const char *bad : {R"(["Sheet"])", R"([" sheet"])", R"(["sheet "])", "[1]", R"(["tube","x"])", "[[]]", "{}",
                            R"("sheet")"}) {
        EXPECT_THROW((void)zorv::backend::fromQVariant<List>(referencer, parsed(bad)),
                     zorv::backend::detail::ConversionException)
            << bad;
    }
}

// Fixes the JSON form of the indicators, where an absent part, an empty part and a filled part
// must stay distinguishable.
TEST(JsGraphNode, ReplyStateIndicatorForms)
{
    using zorv::cam::ReplyStateIndicatorMap;
    using zorv::cam::ReplyStateIndicators;
    struct Case
    {
        const char *name;
        ReplyStateIndicatorMap map;
        const char *json;
    };
    // The entries are created empty and then filled by index, because the maps are easiest to
    // build through their subscript operator.
    std::vector<Case> cases(5);
    cases[0] = {"nothing", {}, "{}"};
    cases[1].name = "entry without indicators";
    // A type with an entry but no indicators still appears in the output with an empty object,
    // unlike the first case, where the map has no entry at all.
    cases[1].map[WorkStepType::sheetCutting] = ReplyStateIndicators{};
    cases[1].json = R"({"sheetCutting":{"replyStateIndicators":{}}})";
    cases[2].name = "packaging error";
    // An indicator is written as a key with an empty list as its value. The face list is nullopt,
    // so no undetectedFeatures key appears.
    cases[2].map[WorkStepType::packaging] = ReplyStateIndicators{{0}, std::nullopt};
    cases[2].json = R"({"packaging":{"replyStateIndicators":{"undefinedError":[]}}})";
    cases[3].name = "bend with faces";
    cases[3].map[WorkStepType::sheetBending] = ReplyStateIndicators{{3}, std::vector<std::uint32_t>{12, 40}};
    cases[3].json =
        R"({"sheetBending":{"replyStateIndicators":{"invalidBend":[],"undetectedFeatures":{"unassignedFaceDescriptors":[12,40]}}}})";
    cases[4].name = "no faces";
    // Here the face list is set but empty, and the key is written with an empty list. Compare the
    // packaging case, where nullopt leaves the key out.
    cases[4].map[WorkStepType::tubeCutting] = ReplyStateIndicators{{}, std::vector<std::uint32_t>{}};
    cases[4].json = R"({"tubeCutting":{"replyStateIndicators":{"undetectedFeatures":{"unassignedFaceDescriptors":[]}}}})";
    for (const Case &c : cases) {
        const QVariantMap value = zorv::backend::replyStateIndicatorsValue(c.map);
        EXPECT_EQ(compactJson(value), c.json) << c.name;
        EXPECT_FALSE(compactJson(value).find("serialization_version") != std::string::npos);
    }
}

} // namespace

#include "scripting/jscall.hpp"

namespace {

// Whatever leaves a script function's body, of any type, becomes the script error of the
// function and an undefined result; nothing reaches the meta-call.
TEST(JsGraphNode, CallFrameCatchesEveryException)
{
    NodeObject node;
    struct Case
    {
        const char *name;
        std::function<QVariant()> body;
        // A null text means that the wording belongs to the standard library and only the prefix
        // can be checked.
        const char *text;
    };
    const std::vector<Case> cases{
        {"program's own", []() -> QVariant { throw VNexception("broken"); }, "node.x(): broken"},
        {"bad variant access",
         []() -> QVariant {
             // The variant holds an int, so asking for the double throws std::bad_variant_access,
             // whose message the standard does not fix.
             std::variant<int, double> v = 1;
             return std::get<double>(v);
         },
         nullptr},
        {"allocation", []() -> QVariant { throw std::bad_alloc(); }, "node.x(): std::bad_alloc"},
        {"not an exception class", []() -> QVariant { throw 42; }, "node.x(): unknown exception"},
    };
    for (const Case &c : cases) {
        // The second argument is the function name that appears in the message: "x" leads to the
        // prefix "node.x(): " in front of the exception's own text.
        const QVariant result = zorv::backend::scriptCall(node.object, "x", c.body);
        EXPECT_FALSE(result.isValid()) << c.name;
        // The errors are taken once and kept, because taking them empties the collection and both
        // branches below need the text.
        const std::string text = node.takeErrors();
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text) << c.name;
        } else {
            // Searching backwards from position 0 can only match at the start, so this tests that
            // the message begins with the prefix.
            EXPECT_EQ(text.rfind("node.x(): ", 0), 0u) << c.name << ": " << text;
        }
    }
}

} // namespace

namespace {

// What scripts receive: through the script functions, with their result forms.
TEST(JsGraphNode, ScriptFunctionResults)
{
    DocumentGraph g = makeGraph("sheet sheetCutting tubeCutting sheetBending");
    graphtest::changeNode(g, 0, [](GraphNode &n) {
        // An empty sheet content is enough for sheetFilter to answer with an empty id list. Vertex
        // 1 has no such content and gets undefined instead.
        n.setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::sheet>{});
    });
    graphtest::changeNode(g, 2, [](GraphNode &n) {
        n.workStep().data = zorv::cam::WorkStepDataContent<zorv::cam::WorkStepType::tubeCutting>{10, zorv::cam::ProfileShape(zorv::cam::RectangularShape{40, 20}), {}};
    });
    graphtest::changeNode(g, 3, [](GraphNode &n) {
        zorv::WorkStepSpecificContent<WorkStepType::sheetBending> content;
        content.dieChoices.resize(1);
        content.dieChoices[0].bendDescriptor = 2;
        n.setWorkStepSpecificData(content);
    });
    // Both services are stubbed. The transformation is given only for sheetBending and is a
    // default coordinate system, so vertex 3 gets a value and vertex 1 gets undefined.
    auto previous = zorv::cam::setServices(
        {.sheetThickness = [](const zorv::cam::WorkStep &) { return std::optional<double>(2.0); },
         .twoDimRepTransformation = [](const zorv::cam::WorkStep &step) {
             return step.type == WorkStepType::sheetBending ? std::optional(vngeo::CoordinateSystem<double, 3>{})
                                                            : std::nullopt;
         }});
    NodeObject node;
    node.show(g);
    const auto arg = [&](std::uint64_t v) { return zorv::backend::toVertexObjectVariant(node.vertex(v)); };
    auto &o = node.object;

    const QVariant id = o.nodeId(arg(1));
    EXPECT_EQ(id.toMap().keys(), QStringList{"graphNodeId"});
    // The id must stay unsigned: ids reach up to 4294967295, which an int could not hold.
    EXPECT_EQ(id.toMap().value("graphNodeId").userType(), QMetaType::UInt);
    // The id is passed back exactly as it was received, the way a script would do it, and the
    // vertices are compared through their JSON form.
    EXPECT_EQ(compactJson(o.vertexFromNodeId(id)), compactJson(arg(1)));
    EXPECT_EQ(compactJson(o.vertexFromRootId(o.rootId(arg(2)))), compactJson(arg(2)));
    // 4000000000 is above the range of a signed 32-bit integer but still a valid unsigned id, so
    // the lookup has to read it and then find no vertex.
    EXPECT_FALSE(o.vertexFromRootId(parsed(R"({"graphNodeRootId":4000000000})")).isValid());
    EXPECT_EQ(o.workStepType(arg(3)).toString(), "sheetBending");
    EXPECT_EQ(o.processType(arg(3)).toString(), "undefined");
    EXPECT_FALSE(o.importMultiplicity(arg(1)).isValid()); // undefined, not null
    EXPECT_FALSE(o.flipSide(arg(1)).isValid());
    EXPECT_EQ(o.sheetThickness(arg(1)).toDouble(), 2.0);
    EXPECT_EQ(compactJson(o.articleAttributes(arg(1))), R"({"userData":{}})");
    EXPECT_EQ(compactJson(o.sheetFilter(arg(0))), R"({"ids":[]})");
    EXPECT_FALSE(o.sheetFilter(arg(1)).isValid());
    EXPECT_EQ(compactJson(o.tubeProfileGeometry(arg(2))),
              R"({"content":{"dimY":40,"dimZ":20,"thickness":2},"type":"rectangular"})");
    // Only the first 20 characters are compared, which is exactly the length of the expected
    // beginning. The remaining members of a die choice are not fixed by this test.
    EXPECT_EQ(compactJson(o.dieChoiceMap(arg(3))).substr(0, 20), R"([{"bendDescriptor":2)");
    EXPECT_FALSE(o.dieChoiceMap(arg(1)).isValid());
    EXPECT_EQ(compactJson(o.camReplyStateIndicators(arg(1))), "{}");
    EXPECT_FALSE(o.joining(arg(1)).isValid());
    EXPECT_EQ(compactJson(o.twoDimRepTransformation(arg(3))),
              R"({"origin":{"entries":[0,0,0]},"unitaryMatrix":{"entries":[1,0,0,0,1,0,0,0,1]}})");
    EXPECT_FALSE(o.twoDimRepTransformation(arg(1)).isValid());
    EXPECT_EQ(node.takeErrors(), "");

    EXPECT_FALSE(o.allowedProcessIds(arg(1)).isValid() && !o.allowedProcessIds(arg(1)).toList().isEmpty());
    // Two messages mean two calls. The && above evaluates its right side only if the first result
    // is valid, so the function must have answered with a valid but empty list. The harness joins
    // several messages with "|".
    EXPECT_EQ(node.takeErrors(), "zorv.node.allowedProcesses(): Process table is expected to be an internal table for "
                                 "now.|zorv.node.allowedProcesses(): Process table is expected to be an internal table "
                                 "for now.");
    EXPECT_EQ(o.commands(arg(1)).toList().size(), 0);
    EXPECT_EQ(node.takeErrors(), "node.commands(): Node is not of type transform");
    EXPECT_EQ(o.dump(arg(1)).toString(), "");
    EXPECT_EQ(node.takeErrors(), "node.dump(): Must not be called in release version.");
    // A part-less node takes no type of the real creators; the answer is a list of names.
    const QVariant available = o.checkWorkStepAvailability(arg(1), parsed(R"(["sheetCutting","undefined"])"));
    // The type is checked as well as the content, since an empty answer must still reach the
    // script as a list of strings and not as undefined.
    EXPECT_EQ(available.userType(), QMetaType::QStringList);
    EXPECT_TRUE(available.toStringList().isEmpty());
    EXPECT_EQ(node.takeErrors(), "");
    zorv::cam::setServices(previous);
}

} // namespace

#include "scripting/jsdocumentgraph.hpp"

#include <QMetaMethod>

namespace {

std::string methodNames(const QMetaObject &meta)
{
    std::string names;
    // Starting at methodOffset() leaves out the methods inherited from the base class, so the list
    // holds only what the class itself declares, in index order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (!names.empty())
            names += ' ';
        names += meta.method(i).name().toStdString();
    }
    return names;
}

// Scripts and signals address the functions by their index: the order is interface.
TEST(JsGraphNode, MetaObjectOrder)
{
    // A function inserted in the middle shifts the index of everything after it. When one is
    // added, the expected string must grow at the matching place.
    EXPECT_EQ(methodNames(zorv::backend::JsDocumentGraph::staticMetaObject),
              "throwErrorSignal onDocumentGraphChanged vertices userData serialize undirectedConnectedComponents "
              "serializeUndirectedConnectedComponent article articles sources targets reaching reachable "
              "sourceMultiplicity currentUuid verticesOfType");
    EXPECT_EQ(methodNames(JsGraphNode::staticMetaObject),
              "throwErrorSignal onDocumentGraphChanged onInternalTablesChanged nodeId rootId vertexFromNodeId "
              "vertexFromRootId multiplicity processId processType allowedProcessIds userData deducedData isImport "
              "importMultiplicity workStepType sheetThickness articleAttributes isInitial flipSide bendCorrection "
              "packagingContainerWeights joining dieChoiceMap sheetFilter checkWorkStepAvailability twoDimRep "
              "assembly inputAssembly computeBendLineData computeBendLineFlangeLengths bendMeasurementScenes "
              "asyncBendMeasurementScenes forcedProcessType dump camReplyStateIndicators commands "
              "twoDimRepTransformation hasProblematicGeometries asyncCanForceSheetMetalPart prismBodyCamera "
              "tubeProfileGeometry profileExtrusionLength tubeNestingResult layered sheetPartsSummary");
}

} // namespace

#include "scripting/apivalues.hpp"
#include "scripting/nodevalueforms.hpp"

namespace {

using SetColor = zorv::cam::CommandContent<zorv::cam::CommandType::setColor>;

zorv::GeometryEntity entity(std::vector<std::uint32_t> path, bool face, std::uint32_t value)
{
    zorv::GeometryEntity e;
    e.assemblyPath.indices = std::move(path);
    // The descriptor is either a face or an edge, and which of the two is assigned decides the
    // type name written out later, "face" or "edge".
    if (face) {
        e.descriptor = vngeo::d3::FaceDescriptor(value);
    } else {
        e.descriptor = vngeo::d3::EdgeDescriptor{value};
    }
    return e;
}

vngeo::Vector<double, 3> rgb(double r, double g, double b)
{
    vngeo::Vector<double, 3> v;
    v.entries = {r, g, b};
    return v;
}

// Commands of transform nodes and layered drawings of tube-cutting nodes as scripts read
// them, and the command form read back as the graph manipulator takes it.
TEST(JsGraphNode, CommandsAndLayered)
{
    DocumentGraph g = makeGraph("transform transform sheet tubeCutting tubeCutting");
    graphtest::changeNode(g, 0, [](GraphNode &n) {
        zorv::cam::WorkStepDataContent<WorkStepType::transform> data;
        // The face has the largest 32-bit value, which must be printed as 4294967295 and not as
        // -1. The edge has an empty assembly path, which must appear as an empty index list.
        data.commands.push_back(SetColor{{entity({0, 2}, true, 4294967295u), entity({}, false, 3)}, rgb(1, 0, 0.5)});
        data.commands.push_back(SetColor{{}, rgb(0, 1, 0)});
        n.workStep().data = data;
    });
    graphtest::changeNode(g, 3, [](GraphNode &n) {
        zorv::cam::WorkStepDataContent<WorkStepType::tubeCutting> data;
        data.layered.layers = {{"cut", 1}, {"mark", 7}};
        data.layered.layeredPaths = {{0u, {}}};
        // There is one list of path descriptors for each of the two layers. The second is empty
        // and must be kept, otherwise the lists would no longer line up with the layers.
        data.layered.layerToLayeredPathDescriptors = {{0u}, {}};
        n.workStep().data = data;
    });
    // Node 4 claims tube cutting but holds no data of that type.
    graphtest::changeNode(g, 4, [](GraphNode &n) { n.workStep().data = std::monostate{}; });
    NodeObject node;
    node.show(makeGraph("transform"));
    // Vertex 0 also exists in the graph shown next, and there it has two commands. An empty answer
    // for this vertex therefore proves that it was recognised as stale.
    const VertexObject stale = node.vertex(0);
    node.show(g);
    const auto arg = [&](const VertexObject &v) { return zorv::backend::toVertexObjectVariant(v); };
    auto &o = node.object;

    // This text is used twice: as the expected output of commands, and as the input that is read
    // back at the end of the test.
    const char *stored =
        R"([{"content":{"color":{"entries":[1,0,0.5]},"entities":[)"
        R"({"assemblyPath":{"indices":[0,2]},"descriptor":{"content":{"value":4294967295},"type":"face"}},)"
        R"({"assemblyPath":{"indices":[]},"descriptor":{"content":{"value":3},"type":"edge"}}]},"type":"setColor"},)"
        R"({"content":{"color":{"entries":[0,1,0]},"entities":[]},"type":"setColor"}])";
    const char *drawing =
        R"({"layerToLayeredPathDescriptors":[[0],[]],"layeredPaths":[{"first":0,"second":[]}],)"
        R"("layers":[{"name":"cut","number":1},{"name":"mark","number":7}]})";
    struct Case
    {
        const char *name;
        std::function<QVariant()> call;
        const char *json; // nullptr: undefined
        const char *error;
    };
    // The two functions differ in how they decline. commands always gives a list and reports a
    // node of another type, while layered gives undefined and stays silent about it; only an
    // invalid vertex is an error for both.
    const std::vector<Case> cases{
        {"commands in stored order", [&] { return o.commands(arg(node.vertex(0))); }, stored, ""},
        {"transform without commands", [&] { return o.commands(arg(node.vertex(1))); }, "[]", ""},
        {"commands of another type", [&] { return o.commands(arg(node.vertex(2))); }, "[]",
         "node.commands(): Node is not of type transform"},
        {"commands of a stale vertex", [&] { return o.commands(arg(stale)); }, "[]", "node.commands(): Invalid Vertex."},
        {"layered drawing", [&] { return o.layered(arg(node.vertex(3))); }, drawing, ""},
        {"layered of another type", [&] { return o.layered(arg(node.vertex(2))); }, nullptr, ""},
        {"layered without its data", [&] { return o.layered(arg(node.vertex(4))); }, nullptr, ""},
        {"layered of a stale vertex", [&] { return o.layered(arg(stale)); }, nullptr, "node.layered(): Vertex invalid"},
    };
    for (const Case &c : cases) {
        const QVariant result = c.call();
        if (c.json == nullptr) {
            EXPECT_FALSE(result.isValid()) << c.name;
        } else {
            EXPECT_EQ(compactJson(result), c.json) << c.name;
        }
        EXPECT_EQ(node.takeErrors(), c.error) << c.name;
    }

    // What a script reads it can give back unchanged; the type name is exact.
    using Forms = zorv::backend::ApiReadonlyVector<zorv::backend::CommandForm>;
    zorv::backend::ScriptReferencer referencer;
    const Forms read = zorv::backend::fromQVariant<Forms>(referencer, parsed(stored));
    std::vector<zorv::backend::CommandForm> again(read.begin(), read.end());
    // Comparing with the original text shows that nothing is lost on the way in and out, including
    // the large face value, the colour component 0.5 and the order of the commands.
    EXPECT_EQ(compactJson(zorv::backend::toQVariant(referencer, again)), stored);
    // The first text is complete but spells the type with a capital S, and the second has the
    // right type but lacks its colour. Neither may be filled in with a default.
    for (const char *bad : {R"([{"type":"SetColor","content":{"entities":[],"color":{"entries":[0,0,0]}}}])",
                            R"([{"type":"setColor","content":{"entities":[]}}])"}) {
        EXPECT_THROW((void)zorv::backend::fromQVariant<Forms>(referencer, parsed(bad)),
                     zorv::backend::detail::ConversionException)
            << bad;
    }
}

} // namespace

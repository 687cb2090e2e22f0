// The sheet-cutting step: which of its three ways a vertex takes (drawing, existing flat
// pattern, 3-D part), the mirrored drawing, the sheet it asks for, and whether a bend
// graph is one piece.

#include "cam/sheetcutting.hpp"

#include "cam/featurecoverage.hpp"
#include "cam/partrepresentation.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "cuttingfixtures.hpp"

#include "bendgraphfixtures.hpp"
#include "featurefixtures.hpp"
#include "formedfixtures.hpp"
#include "sheetfixtures.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zorv::cam;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using cuttingtest::detectedPart;

namespace {

// Usable both as a template argument and as an index into the indicator map, because it is a
// compile-time constant.
constexpr auto cutting = WorkStepType::sheetCutting;

// Builds a closed ring whose four segments each start where the previous one ends. With x0 < x1
// and y0 < y1 the default ring runs counter-clockwise and has positive signed area; swapped
// corners would reverse that, so callers pass the lower left corner first.
Polygon rectangle(double x0, double y0, double x1, double y1, bool clockwise = false)
{
    std::vector<Segment> s;
    if (clockwise) {
        s = {Segment(x0, y0, x0, y1), Segment(x0, y1, x1, y1), Segment(x1, y1, x1, y0), Segment(x1, y0, x0, y0)};
    } else {
        s = {Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1), Segment(x0, y1, x0, y0)};
    }
    return Polygon(std::move(s));
}

// The plate starts without holes; a caller that wants one appends a clockwise ring to the inner
// polygons.
InnerOuterPolygon plate(double x0, double y0, double x1, double y1)
{
    InnerOuterPolygon p;
    p.outerPolygon = rectangle(x0, y0, x1, y1);
    return p;
}

// A 20 x 10 plate with a 3 x 3 hole, bend data and an overlapping area (both of which a
// transformed representation leaves behind), and engravings: a line, a half circle turning
// counter-clockwise and a point (not a segment).
std::shared_ptr<const TwoDimRepresentation> drawing()
{
    auto r = std::make_shared<TwoDimRepresentation>();
    auto p = plate(0, 0, 20, 10);
    // The hole runs clockwise, against the counter-clockwise outline, which gives the input
    // normalized orientation. The net area is 20 * 10 - 3 * 3 = 191.
    p.innerPolygons.push_back(rectangle(5, 2, 8, 5, true));
    r->innerOuterPolygons.push_back(std::move(p));
    // The overlapping area, bend line and bend zone are filled in so that finding them empty in
    // the result proves they were dropped, not that they were absent from the start.
    r->overlappingAreas.push_back(plate(1, 1, 2, 2));
    r->bendLines.push_back({Segment(0, 5, 20, 5)});
    r->bendZones.push_back({plate(0, 4, 20, 6)});
    vngeo::d2::scene::Style red;
    red.strokeColor = vngeo::d2::scene::Color::red;
    vngeo::d2::scene::ObjectData marked;
    marked.zValue = 3;
    // The point is added ahead of the two segments, so leaving it out makes renumbering necessary:
    // the line is expected at 0 and the arc at 1 afterwards.
    r->engravings.add(vngeo::Point2d(1, 1));
    // Colour and z value differ from those of the arc, which gets neither, so the test can see
    // that both stay with their own segment.
    r->engravings.add(Segment(2, 8, 4, 8), red, marked);
    // Start (10, 7), end (12, 7) and centre (11, 7) give radius 1. Counter-clockwise from the left
    // end, the arc passes below the centre through (11, 6).
    r->engravings.add(Segment(vngeo::Point2d(10, 7), vngeo::Point2d(12, 7), vngeo::Point2d(11, 7), Segment::Type::arcCcw));
    // A value set on the scene as a whole, so that the comparison with default scene data in the
    // mirrored drawing can fail.
    r->engravings.sceneData.thickness = 2;
    return r;
}

// A deduction bend graph of one flat flange (an L unfolded into one flange), of an L (two
// flanges) or of a corner (three flanges).
std::shared_ptr<const vncad::bendgraph::DeductionBendGraph> flanges(std::size_t count)
{
    // Any count other than 3 starts from the L with its two flanges; a count of 1 then folds that
    // L into a single flange by deriving the graph once.
    vncad::bendgraph::BendGraph g = count == 3 ? bendgraphtest::cornerGraph(2, 1, 0) : bendgraphtest::lGraph({});
    if (count == 1) {
        g = vncad::bendgraph::deriveBendGraph(g).value();
    }
    // Stops a count without a fixture: asking for 4 yields the two-flange L, and 2 != 4 throws
    // here instead of letting a row run on the wrong graph.
    if (boost::num_vertices(g) != count) {
        throw std::logic_error("no fixture graph of that many flanges");
    }
    return std::make_shared<const vncad::bendgraph::DeductionBendGraph>(std::move(g), false);
}

// Plates of 10 x 10 set 30 apart, so that they stay separate outlines: a count of 2 covers x from
// 0 to 10 and from 30 to 40. A count of 0 gives a representation that exists but has no contour.
std::shared_ptr<const TwoDimRepresentation> contours(std::size_t count)
{
    auto r = std::make_shared<TwoDimRepresentation>();
    for (std::size_t i = 0; i < count; ++i) {
        r->innerOuterPolygons.push_back(plate(30.0 * i, 0, 30.0 * i + 10, 10));
    }
    return r;
}

// Looks an indicator up by its readable name. A reply without an engaged cutting entry counts as
// not having it, so declined steps can be asked as well.
bool hasIndicator(const WorkStepReply &reply, const char *name)
{
    const auto &entry = reply.indicators[cutting];
    if (!entry) {
        return false;
    }
    const auto names = indicatorNames(cutting);
    for (const auto code : entry->indicators) {
        // The codes in the reply are positions in the list of names for this step type, so the
        // name is found by indexing.
        if (names[code] == name) {
            return true;
        }
    }
    return false;
}

// Lists the colours in face order. Two lists are comparable only for models that number their
// faces alike, as coloured copies of the same box do.
std::vector<vngeo::Vector<double, 3>> faceColours(const vngeo::d3::Assembly &assembly)
{
    std::vector<vngeo::Vector<double, 3>> colours;
    for (unsigned f = 0; f < assembly.brep()->faceCount(); ++f) {
        colours.push_back(assembly.brep()->faceColor(vngeo::d3::FaceDescriptor(f)));
    }
    return colours;
}

// Both sets leave the remaining options at their defaults. Passing upright is not the same as
// passing no options: without options the step picks the side of a 3-D part itself, and a stored
// flat pattern is not reused.
const CreateWorkStepOptions flipped{.flipSide = true};
const CreateWorkStepOptions upright{};

} // namespace

// The drawing mirrored in x under flipSide: contours normally oriented again, engraving
// arcs turning the other way, the engraving scene renumbered without its non-segments,
// everything else left behind; the step's model coloured along the working side.
TEST(SheetCutting, DrawingMirroredOnTheFlipSide)
{
    // One input and one box serve all rows, and both are const, so a row cannot leave changes
    // behind for the next one.
    const auto input = drawing();
    const auto box = [] {
        auto a = vngeo::d3::Assembly::create();
        a->setBrep(sheettest::brepOf(sheettest::box(0, 0, 0, 20, 10, 2)));
        return std::shared_ptr<const vngeo::d3::Assembly>(std::move(a));
    }();
    const struct
    {
        const char *name;
        std::optional<CreateWorkStepOptions> options;
        // The factor expected on every x coordinate, and also the z direction of the working side:
        // -1 mirrors the drawing and looks at the model from below.
        double sign;
    } rows[] = {{"no options", std::nullopt, 1}, {"upright", upright, 1}, {"flip side", flipped, -1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        WorkStep step;
        step.twoDimInput = WorkStep::TwoDimInput{input, 2.5};
        // Two flanges without an input assembly would qualify as a bending source, but the drawing
        // takes precedence. The graph is expected to pass through untouched.
        step.internalDetails.deductionBendGraph = flanges(2);
        // These stored options differ from those of each call, so the check further down shows
        // that the drawing way keeps the stored ones and does not record the call's.
        step.internalDetails.createWorkStepOptions = CreateWorkStepOptions{.bendCorrection = true};
        step.assembly = box;
        const auto reply = createWorkStep<cutting>(step, row.options);

        EXPECT_EQ(reply.status, 1);
        // Emplacing engages the cutting entry but leaves it without content. A step that is
        // declined is expected to give an empty map instead.
        ReplyStateIndicatorMap engagedEmpty;
        engagedEmpty[cutting].emplace();
        EXPECT_EQ(reply.indicators, engagedEmpty);
        const WorkStep &made = reply.workStep;
        EXPECT_EQ(made.type, cutting);
        // The data content has to change together with the type. The variant's index lies one
        // above the enumerator's value, so a step that got only the new type fails here.
        EXPECT_EQ(made.data.index(), static_cast<std::size_t>(cutting) + 1);
        ASSERT_TRUE(made.twoDimInput);
        // Compares pointers: the result shares the unmirrored input drawing, and only the
        // representation made from it is mirrored.
        EXPECT_EQ(made.twoDimInput->twoDimRep, input);
        EXPECT_EQ(made.internalDetails.deductionBendGraph, step.internalDetails.deductionBendGraph);
        EXPECT_EQ(made.internalDetails.createWorkStepOptions, step.internalDetails.createWorkStepOptions);
        EXPECT_FALSE(made.part);
        // A coloured copy: faces facing the working side in one colour, the others in another.
        ASSERT_TRUE(made.assembly && made.assembly->brep());
        EXPECT_NE(made.assembly, step.assembly);
        EXPECT_EQ(faceColours(*made.assembly), faceColours(*colourFacesAlong(*box, {0, 0, row.sign})));
        // The equality above would also hold for a colouring that ignores its direction; requiring
        // a difference from the opposite direction rules that out.
        EXPECT_NE(faceColours(*made.assembly), faceColours(*colourFacesAlong(*box, {0, 0, -row.sign})));

        ASSERT_TRUE(made.twoDimRep);
        const TwoDimRepresentation &r = *made.twoDimRep;
        ASSERT_EQ(r.innerOuterPolygons.size(), 1U);
        const auto &contour = r.innerOuterPolygons[0];
        // Mirroring in x reverses the turning sense of every ring. The rings therefore have to be
        // reversed again, or the outline would come back with negative signed area.
        EXPECT_TRUE(contour.hasNormalizedOrientation());
        EXPECT_GT(contour.outerPolygon.signedArea(), 0);
        EXPECT_NEAR(contour.area(), 200 - 9, 1e-9);
        const auto &box = contour.outerPolygon.boundingBox();
        // Mirrored, the range 0 to 20 becomes -20 to 0: the old upper bound, negated, is the new
        // lower one.
        EXPECT_NEAR(box.lower.x(), row.sign > 0 ? 0 : -20, 1e-9);
        EXPECT_NEAR(box.upper.x(), row.sign > 0 ? 20 : 0, 1e-9);
        ASSERT_EQ(contour.innerPolygons.size(), 1U);
        // The hole spans x from 5 to 8, which mirrors to -8 to -5, so its lower bound comes from
        // the former upper edge.
        EXPECT_NEAR(contour.innerPolygons[0].boundingBox().lower.x(), row.sign > 0 ? 5 : -8, 1e-9);
        EXPECT_TRUE(r.overlappingAreas.empty());
        EXPECT_TRUE(r.bendLines.empty());
        EXPECT_TRUE(r.bendZones.empty());
        EXPECT_EQ(r.coordinateSystem, (vngeo::CoordinateSystem<double, 2>{}));

        const auto &scene = r.engravings;
        // Three engravings went in and two come out, because the point is not a segment.
        EXPECT_EQ(scene.size(), 2U);
        EXPECT_EQ(scene.sceneData, vngeo::d2::scene::SceneData{});
        ASSERT_EQ(scene.segments.size(), 2U);
        EXPECT_EQ(scene.segments[0].sequenceNumber, 0);
        EXPECT_EQ(scene.segments[1].sequenceNumber, 1);
        EXPECT_EQ(scene.segments[0].style.strokeColor, vngeo::d2::scene::Color::red);
        EXPECT_EQ(scene.segments[0].objectData.zValue, 3);
        EXPECT_NEAR(scene.segments[0].value.from.x(), 2 * row.sign, 1e-9);
        const Segment &arc = scene.segments[1].value;
        // Negating x turns a counter-clockwise arc into a clockwise one. Had the type stayed as it
        // was, the arc between the mirrored ends would bulge to the other side of its centre.
        EXPECT_EQ(arc.type, row.sign > 0 ? Segment::Type::arcCcw : Segment::Type::arcCw);
        EXPECT_NEAR(arc.center.x(), 11 * row.sign, 1e-9);
        EXPECT_NEAR(arc.radius, 1, 1e-9);
    }
}

// Which way the step goes, first match wins: an existing flat pattern of one flange under
// the stored options with an input assembly, the drawing, a flat pattern of several flanges
// without an input assembly (a bending step's source), else the 3-D part.
TEST(SheetCutting, ChoosesItsWay)
{
    const auto input = drawing();
    // A single 10 x 10 contour, given to every row as its present flat pattern. Getting this same
    // pointer back is what identifies the reuse way.
    const auto stored = contours(1);
    const auto assembly = std::shared_ptr<const vngeo::d3::Assembly>(vngeo::d3::Assembly::create());
    // The outcomes a row can expect. No row has a 3-D part, so a vertex that falls through to the
    // part way ends in none.
    enum Way { none, drawingWay, reuse };
    struct Row
    {
        const char *name;
        WorkStepType type;
        bool inputAssembly;
        std::optional<CreateWorkStepOptions> options;
        std::size_t flangeCount; // 0: no flat pattern
        bool twoDimInput;
        Way way;
    };
    // The first four rows carry a drawing and are still declined, so the vertex type is decided
    // before any input is looked at. The recomputed rows store default options, which equal
    // upright but neither flipped nor absent options. The two rows without a drawing that end in
    // none each miss one condition for reuse: the input assembly for one flange, or its absence
    // for several.
    const Row rows[] = {
        {"sheet vertex", WorkStepType::sheet, false, std::nullopt, 0, true, none},
        {"user-defined vertex", WorkStepType::userDefined, false, std::nullopt, 0, true, none},
        {"packaging vertex", WorkStepType::packaging, false, std::nullopt, 0, true, none},
        {"transform vertex", WorkStepType::transform, false, std::nullopt, 0, true, none},
        {"recomputed under the stored options", cutting, true, upright, 1, true, reuse},
        {"recomputed with the side flipped", cutting, true, flipped, 1, true, drawingWay},
        {"recomputed without options", cutting, true, std::nullopt, 1, true, drawingWay},
        {"several flanges with an input assembly", cutting, true, upright, 3, true, drawingWay},
        {"drawing", WorkStepType::undefined, false, std::nullopt, 0, true, drawingWay},
        {"bending source", WorkStepType::undefined, false, std::nullopt, 3, false, reuse},
        {"bending source with a drawing", WorkStepType::sheetBending, false, upright, 3, true, drawingWay},
        {"one flange without input assembly", cutting, false, upright, 1, false, none},
        {"several flanges with an input assembly, no drawing", cutting, true, upright, 3, false, none},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        WorkStep step;
        step.type = row.type;
        if (row.inputAssembly) {
            step.inputAssembly = assembly;
        }
        if (row.flangeCount) {
            step.internalDetails.deductionBendGraph = flanges(row.flangeCount);
        }
        if (row.twoDimInput) {
            step.twoDimInput = WorkStep::TwoDimInput{input, 2};
        }
        // Set even where no reuse is expected: a flat pattern alone must not lead to reuse without
        // a matching bend graph.
        step.twoDimRep = stored;
        const auto reply = createWorkStep<cutting>(step, row.options);
        switch (row.way) {
        case none:
            EXPECT_EQ(reply.status, 0);
            EXPECT_TRUE(reply.indicators.empty());
            // The declined reply holds a blank work step, not the vertex's own, hence the
            // undefined type and the missing flat pattern although the vertex has both set.
            EXPECT_EQ(reply.workStep.type, WorkStepType::undefined);
            EXPECT_FALSE(reply.workStep.twoDimRep);
            break;
        case drawingWay:
            EXPECT_EQ(reply.status, 1);
            ASSERT_TRUE(reply.workStep.twoDimRep);
            // The drawing also has one outer contour, so the count below cannot tell the two ways
            // apart; the pointer can.
            EXPECT_NE(reply.workStep.twoDimRep, stored);
            EXPECT_EQ(reply.workStep.twoDimRep->innerOuterPolygons.size(), 1U);
            break;
        case reuse:
            EXPECT_EQ(reply.status, 1);
            EXPECT_EQ(reply.workStep.type, cutting);
            EXPECT_EQ(reply.workStep.twoDimRep, stored);
            EXPECT_EQ(reply.workStep.inputAssembly, step.inputAssembly);
            EXPECT_EQ(reply.workStep.internalDetails.deductionBendGraph, step.internalDetails.deductionBendGraph);
            // The cutting content, which a document added back would give the step anyway.
            EXPECT_EQ(reply.workStep.data.index(), static_cast<std::size_t>(cutting) + 1);
            // The vertex was given no assembly of its own, only at most an input assembly, so this
            // model was added by the reuse.
            EXPECT_TRUE(reply.workStep.assembly);
            break;
        }
    }
}

// A reused flat pattern reports several contours, and one without any contour makes no
// step but hands the vertex's own work step back.
TEST(SheetCutting, ReusedFlatPatternContours)
{
    // The status follows the number of contours: one gives a clean 1, two give 2 along with the
    // remark, and none gives 0.
    const struct
    {
        std::size_t contours;
        std::int32_t status;
        bool multiple;
    } rows[] = {{1, 1, false}, {2, 2, true}, {0, 0, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.contours);
        WorkStep step;
        step.type = WorkStepType::sheetBending;
        step.part = bendgraphtest::sheetPart(2);
        // Three flanges with neither an input assembly nor a drawing lead into the reuse way, so
        // that the contour count alone decides the result.
        step.internalDetails.deductionBendGraph = flanges(3);
        step.twoDimRep = contours(row.contours);
        const auto reply = createWorkStep<cutting>(step, std::nullopt);
        EXPECT_EQ(reply.status, row.status);
        EXPECT_EQ(hasIndicator(reply, "multipleOuterContours"), row.multiple);
        // Part and flat pattern come back in all three rows, including the one that makes no step.
        EXPECT_EQ(reply.workStep.part, step.part);
        EXPECT_EQ(reply.workStep.twoDimRep, step.twoDimRep);
        if (row.status == 0) {
            EXPECT_TRUE(reply.indicators.empty());
            // The type stays that of the vertex here, unlike the undefined type of a step declined
            // because no way applies.
            EXPECT_EQ(reply.workStep.type, WorkStepType::sheetBending);
        } else {
            ASSERT_TRUE(reply.indicators[cutting]);
            EXPECT_EQ(reply.workStep.type, cutting);
        }
    }
}

// One sheet of the step's thickness; a step without any asks for thickness 0 instead of
// reading a thickness that is not there.
TEST(SheetCutting, AsksForASheetOfItsThickness)
{
    // The part's thickness goes before the drawing's: with 1.5 and 3.0 both present, 1.5 is asked
    // for. With neither, the request is still made, with status 1 and thickness 0.
    const struct
    {
        const char *name;
        std::shared_ptr<const vncad::Part> part;
        std::optional<double> drawingThickness;
        double thickness;
    } rows[] = {
        {"part", bendgraphtest::sheetPart(2), std::nullopt, 2},
        {"part before drawing", bendgraphtest::sheetPart(1.5), 3.0, 1.5},
        {"drawing", nullptr, 3.0, 3},
        {"neither", nullptr, std::nullopt, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        WorkStep step;
        step.type = cutting;
        step.part = row.part;
        if (row.drawingThickness) {
            step.twoDimInput = WorkStep::TwoDimInput{drawing(), *row.drawingThickness};
        }
        const auto result = createSources<cutting>(step);
        EXPECT_EQ(result.status, 1);
        ASSERT_EQ(result.sources.size(), 1U);
        const auto &source = result.sources[0];
        // The source is a bare sheet request: it names a thickness and takes over neither the part
        // nor the drawing of the cutting step.
        EXPECT_TRUE(source.assemblies.empty());
        EXPECT_EQ(source.workStep.type, WorkStepType::sheet);
        EXPECT_FALSE(source.workStep.part);
        EXPECT_FALSE(source.workStep.twoDimInput);
        EXPECT_FALSE(source.workStep.twoDimRep);
        // Reading the content by its type also checks it, since std::get throws if the source
        // holds the data of another step type.
        EXPECT_EQ(std::get<WorkStepDataContent<WorkStepType::sheet>>(source.workStep.data).thickness, row.thickness);
    }
}

// An empty graph does not count as one piece, while a single flange does. The chain gives its
// edges as 2-1 and 0-1, both towards the middle, so the answer may not depend on how they are
// written. In the last row flange 3 has no edge, which is enough for false.
TEST(SheetCutting, OneComponent)
{
    using vncad::bendgraph::BendGraph;
    // The vertex count is given separately because a flange without bends appears in no edge and
    // would otherwise be lost.
    const auto graph = [](std::size_t vertices, std::vector<std::pair<std::size_t, std::size_t>> edges) {
        BendGraph g;
        for (std::size_t i = 0; i < vertices; ++i) {
            boost::add_vertex(g);
        }
        for (const auto &[a, b] : edges) {
            boost::add_edge(a, b, g);
        }
        return g;
    };
    const struct
    {
        const char *name;
        BendGraph graph;
        bool one;
    } rows[] = {
        {"no flanges", graph(0, {}), false},
        {"one flange", graph(1, {}), true},
        {"two flanges apart", graph(2, {}), false},
        {"L", bendgraphtest::lGraph({}), true},
        {"chain", graph(3, {{2, 1}, {0, 1}}), true},
        {"chain and a loose flange", graph(4, {{0, 1}, {1, 2}}), false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(hasOneComponent(row.graph), row.one) << row.name;
    }
}

namespace {

// The side on which the part's first pocket lies.
bool pocketOnUpperSurface(const vncad::Part &part)
{
    // The first pocket found decides. A part on which none was detected throws, so the test fails
    // instead of guessing a side.
    for (const auto &feature : part.features()) {
        if (const auto *pocket = std::get_if<vncad::Pocket>(&feature)) {
            return pocket->upperSurfaceGraphFlag == 1;
        }
    }
    throw std::runtime_error("no pocket");
}

} // namespace

// 3-D parts that are no flat plate of handled features: no step; bends decline without
// remarks, unhandled features name their faces.
TEST(SheetCutting, PartsThatAreNoFlatPlate)
{
    const auto &l = sheettest::bentProfiles().front();
    const auto bent = detectedPart(sheettest::bentStrip(l.legs, l.turns, 2, 1, 30));
    const auto dome = detectedPart(formedtest::plateWithDome());
    const auto bore = detectedPart(featuretest::counterboredPlate(2, 2.15, 3.3, 1));
    const auto pocket = detectedPart(featuretest::recessedPlate(3, 10, 1));
    const bool pocketUp = pocketOnUpperSurface(*pocket);
    // Puts the pocket on the far side whichever surface detection calls the upper one: a pocket on
    // the upper surface sets flipSide, and the step then works from the lower one.
    const CreateWorkStepOptions pocketBehind{.flipSide = pocketUp};
    // The solid is a plain 10 x 10 x 2 box and only the feature list says tube, so the refusal has
    // to come from the features and not from the shape.
    const auto tube = std::make_shared<const vncad::Part>(*sheettest::brepOf(sheettest::box(0, 0, 0, 10, 10, 2)),
                                                          std::vector<vncad::Feature>{vncad::CircularTube{}});

    const struct
    {
        const char *name;
        std::shared_ptr<const vncad::Part> part;
        std::optional<CreateWorkStepOptions> options;
        bool listsFaces;
    } rows[] = {
        {"no part", nullptr, std::nullopt, false},
        {"bent strip", bent, std::nullopt, false},
        {"tube reading", tube, std::nullopt, false},
        {"dome", dome, std::nullopt, true},
        {"dome from the lower side", dome, flipped, true},
        {"counterbore", bore, std::nullopt, true},
        {"pocket behind the working side", pocket, pocketBehind, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        WorkStep step;
        step.part = row.part;
        const auto reply = createWorkStep<cutting>(step, row.options);
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.workStep.type, WorkStepType::undefined);
        // Leaves before the part is dereferenced below, which the row without a part depends on.
        if (!row.listsFaces) {
            EXPECT_TRUE(reply.indicators.empty());
            continue;
        }
        // Repeats the step's choice of side: given options decide through flipSide, and without
        // options the upper side is used unless it has fewer features. The flipped dome thus
        // expects the faces seen from the lower side.
        const bool upper = row.options ? !row.options->flipSide : !fewerUpperSideFeatures(*row.part);
        const auto faces = unassignedFaceDescriptors(*row.part, upper);
        // An empty list would mean the fixture has no unhandled feature, and the comparison below
        // would no longer test what the row is for.
        ASSERT_FALSE(faces.empty());
        ReplyStateIndicatorMap expected;
        expected[cutting].emplace().unassignedFaceDescriptors = faces;
        EXPECT_EQ(reply.indicators, expected);
    }
}

namespace {

// The work-step fields every flat part made from a 3-D part carries.
void expectFlatPartStep(const WorkStep &made, const WorkStep &from, const CreateWorkStepOptions &options)
{
    EXPECT_EQ(made.type, cutting);
    EXPECT_EQ(made.data.index(), static_cast<std::size_t>(cutting) + 1);
    EXPECT_EQ(made.part, from.part);
    EXPECT_EQ(made.inputAssembly, from.inputAssembly);
    // The options recorded are the ones actually used, including a side the step chose itself. A
    // later computation is compared with them to decide whether the flat pattern can be kept.
    EXPECT_EQ(made.internalDetails.createWorkStepOptions, options);
    ASSERT_TRUE(made.internalDetails.bendGraph);
    // One flange and no bend is how the graph describes a flat plate.
    EXPECT_EQ(boost::num_vertices(*made.internalDetails.bendGraph), 1U);
    EXPECT_EQ(boost::num_edges(*made.internalDetails.bendGraph), 0U);
    ASSERT_TRUE(made.internalDetails.deductionBendGraph);
    EXPECT_FALSE(made.internalDetails.deductionBendGraph->shapeImprovement());
    EXPECT_TRUE(made.assembly);
    ASSERT_TRUE(made.twoDimRep);
}

} // namespace

// Flat plates unfold into one contour whose area is the solid's volume (Open CASCADE's
// mass properties) over the thickness, pocket openings closed. A plate without remarks
// answers 2: the cutting entry is engaged, if empty. A dome is made only when the type is
// forced, and its faces stay listed.
TEST(SheetCutting, FlatPlatesBecomeCuttingSteps)
{
    const CreateWorkStepOptions forced{.workStepType = cutting};
    const struct
    {
        const char *name;
        brepkit::Solid solid;
        double thickness;
        std::optional<CreateWorkStepOptions> options;
        std::size_t holes;
        // The volume the features take out of the flat plate; none when the flat area does
        // not follow from the volume.
        std::optional<double> removed;
        bool listsFaces;
    } rows[] = {
        {"plate", formedtest::flatPlate(), 2, std::nullopt, 0, 0.0, false},
        {"plate from the lower side", formedtest::flatPlate(), 2, flipped, 0, 0.0, false},
        {"plate with a hole", formedtest::plateWithHole(), 2, std::nullopt, 1, 0.0, false},
        {"perforated plate", cuttingtest::perforatedPlate(9, 10, 2, 1.5), 1.5, std::nullopt, 9, 0.0, false},
        {"pocket on the side the defaults choose", featuretest::recessedPlate(3, 10, 1), 3, std::nullopt, 0, 10 * 10 * 1.0,
         false},
        // The dome stands in a hole of the upper surface.
        {"dome, type forced", formedtest::plateWithDome(), 2, forced, 1, std::nullopt, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        WorkStep step;
        step.part = detectedPart(row.solid);
        // Without a flat pattern or a drawing on the vertex, the input assembly does not change
        // the way taken; it is set to check that it is handed on.
        step.inputAssembly = vngeo::d3::Assembly::create();
        const auto reply = createWorkStep<cutting>(step, row.options);
        ASSERT_EQ(reply.status, 2);
        // Without options the expected side is worked out as the step does it, flipping when the
        // upper side has fewer features. Given options are expected back unchanged.
        const CreateWorkStepOptions used =
            row.options.value_or(CreateWorkStepOptions{.flipSide = fewerUpperSideFeatures(*step.part)});
        ReplyStateIndicatorMap expected;
        auto &entry = expected[cutting].emplace();
        if (row.listsFaces) {
            // The listed faces depend on the working side, and the upper side is the one used when
            // flipSide is off.
            entry.unassignedFaceDescriptors = unassignedFaceDescriptors(*step.part, !used.flipSide);
            ASSERT_FALSE(entry.unassignedFaceDescriptors->empty());
        }
        EXPECT_EQ(reply.indicators, expected);
        expectFlatPartStep(reply.workStep, step, used);

        const auto &r = *reply.workStep.twoDimRep;
        ASSERT_EQ(r.innerOuterPolygons.size(), 1U);
        EXPECT_EQ(r.innerOuterPolygons[0].innerPolygons.size(), row.holes);
        EXPECT_TRUE(r.bendLines.empty());
        if (row.removed) {
            // For the pocket row this is (volume + 100) / 3, the full plate area; for the others
            // it is simply volume over thickness.
            const double area = (step.part->brep()->volume() + *row.removed) / row.thickness;
            EXPECT_NEAR(cuttingtest::exactArea(r.innerOuterPolygons[0]), area, 1e-6 * area);
            // The step's model is the contour at full thickness, so in the pocket row it holds 100
            // more than the part: the pocket is filled.
            EXPECT_NEAR(reply.workStep.assembly->brep()->volume(), area * row.thickness, 1e-6 * area);
        }
    }
}

// A flat part computed again: under its stored options it keeps its flat pattern; with
// the side flipped, or without options, it is unfolded anew.
TEST(SheetCutting, RecomputedFlatPart)
{
    WorkStep first;
    first.part = detectedPart(cuttingtest::perforatedPlate(4, 10, 2, 2));
    // Needed for the reuse below: a flat pattern of one flange is kept only on a vertex that has
    // an input assembly.
    first.inputAssembly = vngeo::d3::Assembly::create();
    const auto made = createWorkStep<cutting>(first, upright);
    ASSERT_EQ(made.status, 2);
    const WorkStep &stored = made.workStep;

    const struct
    {
        const char *name;
        std::optional<CreateWorkStepOptions> options;
        bool reused;
        // The status also tells the ways apart: reuse answers 1, unfolding the part anew answers
        // 2.
        std::int32_t status;
    } rows[] = {
        {"same options", upright, true, 1},
        {"flipped", flipped, false, 2},
        {"no options", std::nullopt, false, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto again = createWorkStep<cutting>(stored, row.options);
        EXPECT_EQ(again.status, row.status);
        // Compares pointers, so a pattern unfolded anew counts as different even when its geometry
        // is identical.
        EXPECT_EQ(again.workStep.internalDetails.deductionBendGraph == stored.internalDetails.deductionBendGraph, row.reused);
        EXPECT_EQ(again.workStep.twoDimRep == stored.twoDimRep, row.reused);
        ASSERT_TRUE(again.workStep.twoDimRep);
        // The holes go right through, so the area is the same from either side and must match in
        // every row, reused or not.
        EXPECT_NEAR(again.workStep.twoDimRep->innerOuterPolygons.at(0).area(), stored.twoDimRep->innerOuterPolygons.at(0).area(),
                    1e-6);
    }
}

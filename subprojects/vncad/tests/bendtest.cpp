// Frames and measures of bends on bent strips built through the kit layer.

#include "vncad/bend.hpp"
#include "sheetfixtures.hpp"
#include "vncad/vncadexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace sheettest;
using vncad::Frame;
using V3 = vngeo::Vector<double, 3>;
constexpr double pi = std::numbers::pi;

// Column c of the rotation matrix is axis c of the frame in world coordinates: 0 is x, 1 is y, 2
// is z.
V3 axisOf(const Frame &f, std::size_t c)
{
    return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c), f.unitaryMatrix(2, c)};
}

double distance(const V3 &a, const V3 &b)
{
    const V3 d = a - b;
    return std::sqrt(vngeo::dot(d, d));
}

// The tests below pick profiles by position: [0] as the L strip, [2] as the Z profile, [1] in the
// side frame test. A new profile therefore has to go at the end of the fixture's list, or those
// tests check another shape.
const std::vector<Profile> &profiles = bentProfiles();

// The face descriptors in `faces` index into `brep`, so the two are kept together for as long as a
// test uses either.
struct Strip
{
    std::shared_ptr<const Brep> brep;
    StripFaces faces;
    vncad::Sheet sheet;
};

Strip strip(const Profile &p, double t, double r, double width = 50)
{
    // The solid and the search for its faces must get the same legs, turns, thickness, radius and
    // width, since the faces are looked up from these measures alone and not handed over by the
    // builder.
    const auto brep = brepOf(bentStrip(p.legs, p.turns, t, r, width));
    StripFaces faces = stripFaces(*brep, p.legs, p.turns, t, r, width);
    vncad::Sheet sheet = stripSheet(brep, faces, t);
    return {brep, std::move(faces), std::move(sheet)};
}

// Each profile is measured at three radii from both sides of the sheet. With t = 2 and r = 2.4, a
// left turn has radius 2.4 on the upper side and 4.4 on the lower one; a right turn has them the
// other way round.
TEST(BendMeasures, AnglesAndRadiiOfBentProfiles)
{
    const double t = 2;
    for (const Profile &p : profiles) {
        for (const double r : {1.0, 2.4, 3.0}) {
            const std::string name = std::string(p.name) + " r=" + std::to_string(r);
            const Strip s = strip(p, t, r);
            const auto &upper = s.sheet.surfaceGraph;
            const auto &lower = s.sheet.lowerSurfaceGraph;
            std::size_t i = 0;
            for (const vngraph::Edge &e : upper.edges()) {
                // Pairs the k-th edge of the upper graph with the k-th turn of the profile, so the
                // graph has to list its bends in strip order. The count check after the loop makes
                // sure that no turn was left out.
                const int turn = p.turns[i++];
                const auto [angleA, radiusA] = vncad::bendAngleAndRadius(e, upper);
                const auto opposite = s.sheet.oppositeBend(e);
                ASSERT_TRUE(opposite) << name;
                const auto [angleB, radiusB] = vncad::bendAngleAndRadius(*opposite, lower);
                EXPECT_NEAR(angleA, turn * pi / 2, 1e-9) << name;
                EXPECT_NEAR(angleB, -turn * pi / 2, 1e-9) << name;
                // The upper side is inside a left turn.
                EXPECT_NEAR(std::abs(radiusA), turn > 0 ? r : r + t, 1e-6) << name;
                // The opposite radius is larger by t where the upper side is inside the bend and
                // smaller by t where it is outside, which is what the factor `turn` expresses.
                EXPECT_NEAR(std::abs(radiusB) - std::abs(radiusA), turn * t, 1e-6) << name;
                // The radius carries the sign of the angle: a bend of +90 degrees has a positive
                // radius, and its opposite of -90 degrees a negative one.
                EXPECT_EQ(std::signbit(radiusA), std::signbit(angleA)) << name;
                EXPECT_TRUE(vncad::isValidBend(e, upper)) << name;
                EXPECT_TRUE(vncad::isValidBend(*opposite, lower)) << name;
                EXPECT_TRUE(vncad::areEquivalentBends(e, e, upper)) << name;
            }
            EXPECT_EQ(i, p.turns.size()) << name;
            EXPECT_EQ(lower.edgeCount(), p.turns.size()) << name;
            EXPECT_TRUE(s.sheet.hasConnectedSurfaces()) << name;
            EXPECT_TRUE(s.sheet.surfaceGraphIsTree()) << name;
            const auto axis = s.sheet.commonBendAxis();
            ASSERT_TRUE(axis) << name;
            // The strips are extruded along z, so every bend line runs along z. The absolute value
            // accepts an axis pointing either way.
            EXPECT_NEAR(std::abs((*axis)[2]), 1, 1e-12) << name;
            EXPECT_TRUE(s.sheet.isPrismAlongBendAxis()) << name;
        }
    }
}

TEST(BendMeasures, OrientationScoreAndFirstBendLine)
{
    const Strip s = strip(profiles[2], 2, 1);
    const auto area = [&](const std::vector<FaceUseDescriptor> &uses, std::size_t i) {
        return s.brep->tessellatedFaceArea(Brep::face(uses[i]));
    };
    // Z profile: the first bend turns left (+), the second right (-) on the upper side.
    const double a = area(s.faces.flangesA, 0) + area(s.faces.flangesA, 1);
    // The middle flange borders both bends and is counted in both sums, so it cancels in the
    // difference: a - b comes down to the first flange's area minus the last one's.
    const double b = area(s.faces.flangesA, 1) + area(s.faces.flangesA, 2);
    EXPECT_NEAR(vncad::bendOrientationScore(s.sheet.surfaceGraph), a - b, 1e-9);
    const double c = area(s.faces.flangesB, 0) + area(s.faces.flangesB, 1);
    const double d = area(s.faces.flangesB, 1) + area(s.faces.flangesB, 2);
    // Seen from below each bend turns the other way, so the second bend counts as positive here
    // and the first as negative.
    EXPECT_NEAR(vncad::bendOrientationScore(s.sheet.lowerSurfaceGraph), d - c, 1e-9);
    EXPECT_EQ(vncad::bendOrientationScore(vngeo::d3::graph::FaceGraph{}), 0);

    const vngraph::Edge e = *s.sheet.surfaceGraph.edges().begin();
    const auto line = vncad::firstBendLineEdge(s.sheet.surfaceGraph, e);
    ASSERT_TRUE(line);
    // The bend line reported for an edge is the one on its source side, taken from the first edge
    // use there.
    EXPECT_EQ(*line, s.brep->edge(s.sheet.surfaceGraph[e].boundaryEUsFrom.front()));
    EXPECT_TRUE(s.brep->isStraightEdge(*line));
}

// A U turn whose bend is split into two quarter turns about one axis: flange, empty
// vertex, flange on both sides, each piece bordered by the other piece's faces.
vngeo::d3::graph::FaceGraph splitBendGraph(const std::shared_ptr<const Brep> &brep, const std::vector<FaceUseDescriptor> &flanges,
                                           const std::vector<FaceUseDescriptor> &bends)
{
    // The nodes get the numbers 0, 1 and 2 in the order they are added, and the addEdge calls
    // below rely on that. Node 1 has no faces: it stands for the seam between the two bend pieces.
    vngeo::d3::graph::FaceGraph graph(brep);
    graph.addNode({{flanges[0]}});
    graph.addNode({});
    graph.addNode({{flanges[1]}});
    const auto shared = [&](FaceUseDescriptor a, FaceUseDescriptor b) { return vncad::detail::sharedEdgeUses(*brep, {a}, {b}); };
    // In each block the second member is the border towards the source node and the third the
    // border towards the target. The seam is thus the target border of the first piece and the
    // source border of the second.
    vngeo::d3::graph::EdgeBlock first{{bends[0]}, shared(flanges[0], bends[0]), shared(bends[0], bends[1])};
    vngeo::d3::graph::EdgeBlock second{{bends[1]}, shared(bends[1], bends[0]), shared(flanges[1], bends[1])};
    // The qualified name picks the base class's addEdge, which takes a ready block. The face use
    // maps are rebuilt once after both edges are in.
    graph.vngeo::d3::graph::BaseGraph::addEdge(0, 1, first);
    graph.vngeo::d3::graph::BaseGraph::addEdge(1, 2, second);
    graph.rebuildFaceUseMaps();
    return graph;
}

TEST(BendMeasures, PiecesOfASplitBend)
{
    const double t = 2;
    const double r = 3;
    // A middle leg of length 0 puts the two quarter turns directly against each other on one axis.
    // It yields no flange face, hence two flanges for three legs; the size checks below guard the
    // indexing in splitBendGraph().
    const std::vector<double> legs{40, 0, 40};
    const std::vector<int> turns{+1, +1};
    const auto brep = brepOf(bentStrip(legs, turns, t, r, 30));
    const StripFaces f = stripFaces(*brep, legs, turns, t, r, 30);
    ASSERT_EQ(f.flangesA.size(), 2U);
    ASSERT_EQ(f.bendsA.size(), 2U);
    // The sheet is first built as two flanges with one bend between them, so the bend lists are
    // cut to one entry. Both graphs are then replaced by the split ones, which use the full lists
    // in `f`.
    StripFaces flangesOnly = f;
    flangesOnly.bendsA.resize(1);
    flangesOnly.bendsB.resize(1);
    vncad::Sheet sheet = stripSheet(brep, flangesOnly, t);
    sheet.surfaceGraph = splitBendGraph(brep, f.flangesA, f.bendsA);
    sheet.lowerSurfaceGraph = splitBendGraph(brep, f.flangesB, f.bendsB);
    for (const auto *graph : {&sheet.surfaceGraph, &sheet.lowerSurfaceGraph}) {
        // The upper side is inside the U: angle +pi/2 and radius +3. The lower side gives -pi/2
        // and -(3 + 2) = -5.
        const double sign = graph == &sheet.surfaceGraph ? 1 : -1;
        for (const vngraph::Edge &e : graph->edges()) {
            const auto [angle, radius] = vncad::bendAngleAndRadius(e, *graph);
            EXPECT_NEAR(angle, sign * pi / 2, 1e-9);
            EXPECT_NEAR(radius, sign * (sign > 0 ? r : r + t), 1e-6);
            EXPECT_TRUE(vncad::isValidBend(e, *graph));
        }
        // The empty vertex's frame lies on the line between the two pieces.
        const Frame middle = vncad::bendSideFrame(1, *graph, std::nullopt);
        EXPECT_NEAR(middle.origin[2], 15, 1e-9);
    }
    // The empty vertices find each other through the coaxial pieces.
    EXPECT_EQ(sheet.oppositeVertex(1), 1U);
    EXPECT_TRUE(sheet.hasConnectedSurfaces());
    EXPECT_TRUE(sheet.surfaceGraphIsTree());
}

// The two uses of a face share origin and y axis, while x and z are reversed. Turning two axes
// round keeps the frame right-handed, which reversing z alone would not.
TEST(BendFrames, FaceUseFramesOfBothSides)
{
    const Strip s = strip(profiles[0], 2, 1);
    for (const auto use : {s.faces.flangesA[0], s.faces.bendsA[0]}) {
        const Frame a = vncad::detail::faceUseFrame(*s.brep, use);
        const Frame b = vncad::detail::faceUseFrame(*s.brep, Brep::oppositeFaceUse(use));
        EXPECT_LT(distance(a.origin, b.origin), 1e-12);
        EXPECT_LT(distance(axisOf(a, 1), axisOf(b, 1)), 1e-12);
        EXPECT_LT(distance(axisOf(a, 0), -axisOf(b, 0)), 1e-12);
        EXPECT_LT(distance(axisOf(a, 2), -axisOf(b, 2)), 1e-12);
        EXPECT_LT(distance(axisOf(a, 2), vncad::detail::orientedFaceNormal(*s.brep, use, 0.5, 0.5)), 1e-9);
    }
}

TEST(BendFrames, FirstSideFrameReversesXAndY)
{
    const Strip s = strip(profiles[1], 2, 2.4);
    for (const vngraph::Edge &e : s.sheet.surfaceGraph.edges()) {
        const Frame plain = vncad::bendSideFrame(e.m_source, s.sheet.surfaceGraph, e);
        // Compared with the plain side frame, the first side's frame is turned half round about
        // its z axis: origin and z stay, x and y change sign.
        const Frame first = vncad::firstBendSideFrame(e, s.sheet.surfaceGraph, 0, false);
        EXPECT_LT(distance(plain.origin, first.origin), 1e-12);
        EXPECT_LT(distance(axisOf(plain, 0), -axisOf(first, 0)), 1e-12);
        EXPECT_LT(distance(axisOf(plain, 1), -axisOf(first, 1)), 1e-12);
        EXPECT_LT(distance(axisOf(plain, 2), axisOf(first, 2)), 1e-12);
        // The frame lies on the bend line, in its middle, x into the flange.
        EXPECT_NEAR(plain.origin[2], 25, 1e-9);
    }
}

// An L strip and a copy of it moved along the bend line by `shift`: the bend of the
// first with the bend line of the copy's second side as its other side.
double originAlongBendLine(double width, double shift)
{
    const Profile &p = profiles[0];
    const auto solid = bentStrip(p.legs, p.turns, 2, 1, width);
    brepkit::Placement moved;
    moved.origin = {0, 0, shift};
    const auto copy = solid.transformed(moved);
    // Both solids go into one brep because a graph refers to the faces and edges of a single brep,
    // and the edge below mixes borders of the two.
    const auto both = brepkit::compound({solid, copy.value()});
    const auto brep = brepOf(both.value());
    const StripFaces first = stripFaces(*brep, p.legs, p.turns, 2, 1, width);
    const StripFaces second = stripFaces(*brep, p.legs, p.turns, 2, 1, width, moved);
    auto graph = stripGraph(brep, first.flangesA, first.bendsA);
    const vngraph::Edge e = *graph.edges().begin();
    // Only the target border is swapped for the copy's. The source border stays the first strip's
    // bend line, so the frame at node 0 has to reconcile two lines shifted against each other by
    // `shift`.
    graph[e].boundaryEUsTo = vncad::detail::sharedEdgeUses(*brep, {second.flangesA[1]}, {second.bendsA[0]});
    return vncad::bendSideFrame(0, graph, e).origin[2];
}

TEST(BendFrames, OriginOfOverlappingShiftedAndTouchingBendLines)
{
    struct Row
    {
        const char *name;
        double shift;
        double origin;
    };
    const double w = 20;
    // The first line covers z = 0 to 20, the other z = shift to shift + 20. A shift of 10 leaves
    // the overlap 10 to 20 with its middle at 15; a shift of 25 leaves a gap, and the origin goes
    // to 25, the nearer end of the other line.
    const std::vector<Row> rows{
        {"same line: its middle", 0, 10},
        {"overlap: middle of the overlap", 10, 15},
        {"shifted beyond: foot of the nearer end", 25, 25},
        {"touching: the common end", 20, 20},
        // At a flange chains that overlap by less than 1e-4 count as touching.
        {"overlap within 1e-4: foot of the nearer end", 20 - 0.5e-4, 20 - 0.5e-4},
        {"overlap by 2e-4: middle of the overlap", 20 - 2e-4, 20 - 1e-4},
    };
    for (const Row &row : rows) {
        // The tolerance has to stay far below 1e-4: the last two rows differ from the neighbouring
        // rule's result by only 0.25e-4 and 1e-4.
        EXPECT_NEAR(originAlongBendLine(w, row.shift), row.origin, 1e-9) << row.name;
    }
}

// The same at an open bend: an empty vertex beyond the bend faces of the first strip,
// whose own bend line is the first strip's far one and whose other side is the copy's
// near bend line.
double originAtOpenBend(double width, double shift)
{
    const Profile &p = profiles[0];
    const auto solid = bentStrip(p.legs, p.turns, 2, 1, width);
    brepkit::Placement moved;
    moved.origin = {0, 0, shift};
    const auto brep = brepOf(brepkit::compound({solid, solid.transformed(moved).value()}).value());
    const StripFaces first = stripFaces(*brep, p.legs, p.turns, 2, 1, width);
    const StripFaces second = stripFaces(*brep, p.legs, p.turns, 2, 1, width, moved);
    vngeo::d3::graph::FaceGraph graph(brep);
    graph.addNode({{first.flangesA[0]}});
    graph.addNode({});
    vngeo::d3::graph::EdgeBlock block;
    block.upwardFaces = {first.bendsA[0]};
    // Node 1 is the edge's target, so its own bend line is the target border and the copy's line,
    // as the source border, is the other side.
    block.boundaryEUsFrom = vncad::detail::sharedEdgeUses(*brep, {second.flangesA[0]}, {second.bendsA[0]});
    block.boundaryEUsTo = vncad::detail::sharedEdgeUses(*brep, {first.flangesA[1]}, {first.bendsA[0]});
    graph.vngeo::d3::graph::BaseGraph::addEdge(0, 1, block);
    const Frame f = vncad::bendSideFrame(1, graph, std::nullopt);
    // On the far bend line of the first strip (x = 41 on its inner side), normal of the bend face there.
    EXPECT_NEAR(f.origin[0], 41, 1e-9);
    EXPECT_NEAR(std::abs(axisOf(f, 1)[2]), 1, 1e-12);
    return f.origin[2];
}

TEST(BendFrames, OriginAtAnOpenBendTreatsOnlyExactTouchingAsApart)
{
    const double w = 20;
    EXPECT_NEAR(originAtOpenBend(w, 20), 20, 1e-9);
    // With an overlap of 0.5e-4 an open bend still takes the middle of the overlap, 20 - 0.25e-4.
    // At a flange the same shift gives the foot of the nearer end, 20 - 0.5e-4.
    EXPECT_NEAR(originAtOpenBend(w, 20 - 0.5e-4), 20 - 0.25e-4, 1e-9);
    EXPECT_NEAR(originAtOpenBend(w, 10), 15, 1e-9);
}

TEST(BendFrames, BendWithoutBendLineRaisesInsteadOfReadingPastTheList)
{
    Strip s = strip(profiles[0], 2, 1);
    auto &graph = s.sheet.surfaceGraph;
    const vngraph::Edge e = *graph.edges().begin();
    for (const bool from : {true, false}) {
        auto broken = graph;
        // The edge is looked up in the copy, since an edge descriptor belongs to the graph it came
        // from. `e` stays the edge of the intact graph and is checked after the loop.
        const vngraph::Edge b = *broken.edges().begin();
        (from ? broken[b].boundaryEUsFrom : broken[b].boundaryEUsTo).clear();
        try {
            (void)vncad::bendAngleAndRadius(b, broken);
            ADD_FAILURE() << "no exception";
        } catch (const vncad::Exception &error) {
            EXPECT_EQ(error.what(), "Invalid edge block encountered when checking bend");
        }
        // The same missing border that makes the measuring function throw is answered with false
        // here, so callers can ask about validity without a try block.
        EXPECT_FALSE(vncad::isValidBend(b, broken));
    }
    EXPECT_TRUE(vncad::isValidBend(e, graph));
}

} // namespace

namespace {

// An L strip whose second bend line lies `delta` further along the second flange than
// the end of its radius-2 bend face: the frames measure a larger radius than the
// cylinder has.
bool isValidWithFrameRadius(double frameRadius)
{
    const double r = 2;
    // For a right angle the frame radius R follows from the distance of the two bend lines, R *
    // sqrt(2). Seen from the cylinder's axis that distance has the legs r and r + delta, so r^2 +
    // (r + delta)^2 = 2 R^2, which is solved for delta. R = 2.04 gives a delta of about 0.079.
    const double delta = std::sqrt(2 * frameRadius * frameRadius - r * r) - r;
    const std::vector<double> legs{40, delta, 30};
    // The turn of 0 continues the strip straight on, so flange 1 is a narrow strip of width delta
    // between the bend face and flange 2.
    const std::vector<int> turns{+1, 0};
    const auto brep = brepOf(bentStrip(legs, turns, 2, r, 50));
    const StripFaces f = stripFaces(*brep, legs, turns, 2, r, 50);
    vngeo::d3::graph::FaceGraph graph(brep);
    graph.addNode({{f.flangesA[0]}});
    graph.addNode({{f.flangesA[2]}});
    vngeo::d3::graph::EdgeBlock block;
    block.upwardFaces = {f.bendsA[0]};
    block.boundaryEUsFrom = vncad::detail::sharedEdgeUses(*brep, {f.flangesA[0]}, {f.bendsA[0]});
    // The border between flanges 2 and 1 is used as the second bend line, instead of the true end
    // of the bend face one delta earlier.
    block.boundaryEUsTo = vncad::detail::sharedEdgeUses(*brep, {f.flangesA[2]}, {f.flangesA[1]});
    const vngraph::Edge e = graph.vngeo::d3::graph::BaseGraph::addEdge(0, 1, block);
    // Confirms that the construction yields the intended frame radius, so that the threshold test
    // rests on the right number.
    EXPECT_NEAR(vncad::bendAngleAndRadius(e, graph).second, frameRadius, 1e-9);
    return vncad::isValidBend(e, graph);
}

TEST(BendThresholds, CylinderAgainstFrameRadius)
{
    // The cylinder's radius is 2, so a deviation of 0.04 is accepted and one of 0.06 is not.
    EXPECT_TRUE(isValidWithFrameRadius(2.04));
    EXPECT_FALSE(isValidWithFrameRadius(2.06));
}

TEST(BendThresholds, OppositeBendPairing)
{
    struct Row
    {
        const char *name;
        double lineDistance;
        double angle1;
        double radius1;
        double angle2;
        double radius2;
        bool paired;
    };
    const double deg = pi / 180;
    // Thickness is 2 in each row. A matching pair has bend lines one thickness apart, angles that
    // cancel and radii whose amounts differ by the thickness, such as 1 and 3. Every other row
    // moves one measure, to just inside or just outside its limit.
    const std::vector<Row> rows{
        {"matching", 2.0, 90 * deg, 1.0, -90 * deg, -3.0, true},
        {"angles 0.4 degrees apart", 2.0, 90 * deg, 1.0, -89.6 * deg, -3.0, true},
        {"angles 0.6 degrees apart", 2.0, 90 * deg, 1.0, -89.4 * deg, -3.0, false},
        {"radii 0.06 off", 2.0, 90 * deg, 1.0, -90 * deg, -3.06, false},
        {"bend lines 2.04 apart", 2.04, 90 * deg, 1.0, -90 * deg, -3.0, true},
        {"bend lines 2.06 apart", 2.06, 90 * deg, 1.0, -90 * deg, -3.0, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(vncad::detail::areOppositeBendMeasures(row.lineDistance, {row.angle1, row.radius1},
                                                         {row.angle2, row.radius2}, 2.0),
                  row.paired)
            << row.name;
    }
}

TEST(BendThresholds, EdgePairAtDistanceComparesSquaredLengths)
{
    // Compared as squares, 2.2 against 2.0 is 4.84 - 4 = 0.84 and passes, while 2.3 gives 5.29 - 4
    // = 1.29 and fails. A comparison of plain lengths with a tight tolerance would reject 2.2 as
    // well.
    for (const auto &[height, accepted] : {std::pair{2.2, true}, std::pair{2.3, false}, std::pair{2.0, true}}) {
        const auto brep = brepOf(box(0, 0, 0, 10, height, 10));
        // The two edges along z at x = 0: y = 0 and y = height.
        std::optional<unsigned> low;
        std::optional<unsigned> high;
        for (unsigned e = 0; e < brep->edgeCount(); ++e) {
            const auto a = brep->edgePoint(e, 0);
            const auto b = brep->edgePoint(e, 1);
            // Both ends at x = 0 and at the same y leaves only the two edges along z. The edges
            // along y on that face fail the last condition.
            if (std::abs(a[0]) < 1e-9 && std::abs(b[0]) < 1e-9 && std::abs(a[1] - b[1]) < 1e-9) {
                (std::abs(a[1]) < 1e-9 ? low : high) = e;
            }
        }
        ASSERT_TRUE(low && high);
        const vncad::EdgeUses a{brep->edgeUses(*low).front()};
        const vncad::EdgeUses b{brep->edgeUses(*high).front()};
        EXPECT_EQ(vncad::detail::hasEdgePairAtDistance(*brep, a, b, 2.0), accepted) << height;
    }
}

// Two L strips, the second turned about the first flange's normal by `degrees`, as the
// two bends of one surface graph.
std::optional<V3> commonAxisWithTurn(double degrees)
{
    const Profile &p = profiles[0];
    const auto solid = bentStrip(p.legs, p.turns, 2, 1, 20);
    const double a = degrees * pi / 180;
    brepkit::Placement turned;
    // Moves the copy to z = 100, clear of the first strip, which ends at z = 20.
    turned.origin = {0, 0, 100};
    // Tilts the x axis within the xz-plane, so the copy's bend line leans away from z by exactly
    // `degrees`.
    turned.xAxis = {std::cos(a), 0, -std::sin(a)};
    const auto both = brepkit::compound({solid, solid.transformed(turned).value()});
    const auto brep = brepOf(both.value());
    const StripFaces f1 = stripFaces(*brep, p.legs, p.turns, 2, 1, 20);
    const StripFaces f2 = stripFaces(*brep, p.legs, p.turns, 2, 1, 20, turned);
    vncad::Sheet sheet(brep);
    auto graph = stripGraph(brep, f1.flangesA, f1.bendsA);
    const auto second = stripGraph(brep, f2.flangesA, f2.bendsA);
    graph.addNode(second[0]);
    graph.addNode(second[1]);
    // The appended nodes got the numbers 2 and 3 after the first strip's 0 and 1. The graph thus
    // has two separate parts, and the common axis has to be found across both.
    graph.vngeo::d3::graph::BaseGraph::addEdge(2, 3, second[*second.edges().begin()]);
    sheet.surfaceGraph = graph;
    return sheet.commonBendAxis();
}

TEST(BendThresholds, CommonBendAxisKeptAtTwoTenthsOfADegree)
{
    // The limit on the angle between bend axes lies between 0.2 and 0.3 degrees.
    EXPECT_TRUE(commonAxisWithTurn(0));
    EXPECT_TRUE(commonAxisWithTurn(0.2));
    EXPECT_FALSE(commonAxisWithTurn(0.3));
}

} // namespace

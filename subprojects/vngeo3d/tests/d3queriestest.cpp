// Geometric queries on faces and edges (parallelism, distances, alignment, closest
// points, circles of edges, curves through points) and the camera's view system.

#include "d3support.hpp"

#include "vngeo3d/d3/camera.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeo3d/d3/geometryqueries.hpp"

#include "d2/areakit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;
using CS = CoordinateSystem<double, 3>;
using d3test::faceAt;

// Coordinates are compared with this directly, but edgeBetween holds squared distances against it,
// so there two points match when they lie within about 3.2e-5 of each other.
constexpr double eps = 1e-9;

// The bound is inclusive, so a tolerance of 0 asks for equal coordinates; the default camera tests
// use that for axes that must come out exact.
void expectNear(const P3 &a, const P3 &b, double tolerance = eps)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
    EXPECT_NEAR(a.z(), b.z(), tolerance);
}

void expectNear(const V3 &a, const V3 &b, double tolerance = eps)
{
    expectNear(asPoint(a), asPoint(b), tolerance);
}

// The edge whose ends are the two points, in either order.
EdgeDescriptor edgeBetween(const Brep &brep, const P3 &a, const P3 &b)
{
    // Parameters 0 and 1 are the ends of an edge. Either order matches, so a caller learns nothing
    // about the sense of the edge it gets. If nothing matches, a failure is recorded but the test
    // runs on with edge 0, and later failures may only follow from that.
    for (EdgeDescriptor e = 0; e < brep.edgeCount(); ++e) {
        const P3 s = brep.edgePoint(e, 0);
        const P3 t = brep.edgePoint(e, 1);
        if ((squaredDistance(s, a) < eps && squaredDistance(t, b) < eps) || (squaredDistance(s, b) < eps && squaredDistance(t, a) < eps)) {
            return e;
        }
    }
    ADD_FAILURE() << "no such edge";
    return 0;
}

// Writes just the four entries of the y-z block and relies on a new system being the identity with
// a zero origin. At a quarter turn, y goes to z and z goes to -y.
CS rotationAboutX(double angle)
{
    CS cs;
    cs.unitaryMatrix(1, 1) = std::cos(angle);
    cs.unitaryMatrix(1, 2) = -std::sin(angle);
    cs.unitaryMatrix(2, 1) = std::sin(angle);
    cs.unitaryMatrix(2, 2) = std::cos(angle);
    return cs;
}

// The node has no parent, so its own system is its whole placement. Tests hand on node.get(), so
// the returned pointer has to be kept as long as that is in use.
std::shared_ptr<Assembly> nodeWith(const std::shared_ptr<const Brep> &brep, const CS &cs)
{
    auto node = Assembly::create();
    node->setBrep(brep);
    node->setCoordinateSystem(cs);
    return node;
}

struct QueriedSolids : ::testing::Test
{
    // 3 x 2 x 1 box at the origin; a cylinder of radius 2 and height 5 about z.
    std::shared_ptr<const Brep> box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 2, 1}));
    std::shared_ptr<const Brep> cylinder = d3test::brepOf(brepkit::makeCylinder({}, 2, 5));
    FaceDescriptor top, bottom, side, back;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may dereference both
        // solids without checking them again.
        ASSERT_TRUE(box && cylinder);
        top = faceAt(*box, {1.5, 1, 1});
        bottom = faceAt(*box, {1.5, 1, 0});
        side = faceAt(*box, {3, 1, 0.5});
        back = faceAt(*box, {1.5, 2, 0.5});
    }
};

} // namespace

TEST_F(QueriedSolids, ParallelPlanarFacesWithAndWithoutNodes)
{
    EXPECT_TRUE(arePlanarFacesParallel(nullptr, *box, top, nullptr, *box, bottom)) << "opposite normals count";
    EXPECT_FALSE(arePlanarFacesParallel(nullptr, *box, top, nullptr, *box, side));
    FaceDescriptor lateral(0);
    // Skips the flat caps to reach the curved side. A curved face counts as parallel to nothing,
    // not even to itself.
    while (cylinder->isPlanar(lateral)) {
        ++lateral;
    }
    EXPECT_FALSE(arePlanarFacesParallel(nullptr, *cylinder, lateral, nullptr, *cylinder, lateral));

    // A quarter turn about x takes the back face's normal (y) onto z.
    const auto plain = nodeWith(box, CS{});
    const auto turned = nodeWith(box, rotationAboutX(std::numbers::pi / 2));
    EXPECT_TRUE(arePlanarFacesParallel(plain.get(), *box, top, turned.get(), *box, back));
    // The same turn takes the top's normal from z to -y, at right angles to the unturned top.
    EXPECT_FALSE(arePlanarFacesParallel(plain.get(), *box, top, turned.get(), *box, top));
    // One node for both: compared in the B-rep's own coordinates.
    EXPECT_TRUE(arePlanarFacesParallel(turned.get(), *box, top, turned.get(), *box, bottom));
    // Top and back are perpendicular within the box. Applying the turn to the second face alone
    // would bring y onto z and wrongly report them parallel, as in the pair with two nodes above.
    EXPECT_FALSE(arePlanarFacesParallel(turned.get(), *box, top, turned.get(), *box, back));
}

TEST_F(QueriedSolids, StraightEdgesParallel)
{
    const auto alongX = edgeBetween(*box, {0, 0, 0}, {3, 0, 0});
    const auto alongXAbove = edgeBetween(*box, {0, 2, 1}, {3, 2, 1});
    const auto alongY = edgeBetween(*box, {0, 0, 0}, {0, 2, 0});
    EXPECT_TRUE(areStraightEdgesParallel(nullptr, *box, alongX, nullptr, *box, alongXAbove));
    EXPECT_FALSE(areStraightEdgesParallel(nullptr, *box, alongX, nullptr, *box, alongY));
    const auto turned = nodeWith(box, rotationAboutX(std::numbers::pi / 2));
    // The edge runs along x, the axis of the turn, so its direction survives the placement. The
    // missing node on the other side stands for untransformed coordinates.
    EXPECT_TRUE(areStraightEdgesParallel(nullptr, *box, alongX, turned.get(), *box, alongX));
}

// The distance is the step from the first face's plane to the second's, measured along the first
// face's normal. Swapping the faces therefore changes which normal gives the sign, and the tests
// read that normal from the face instead of assuming it points outwards.
TEST_F(QueriedSolids, PlanarFaceDistanceFollowsTheFirstNormal)
{
    const double up = box->faceNormal(top, 0.5, 0.5).z(); // +1 or -1: the surface's own side
    // From z = 1 down to z = 0 is a step of -1, times the z of the top's normal: -1 if that points
    // up, +1 if it points down.
    EXPECT_NEAR(planarFaceDistance(nullptr, *box, top, nullptr, *box, bottom), -up, eps);
    EXPECT_NEAR(planarFaceDistance(nullptr, *box, bottom, nullptr, *box, top),
                box->faceNormal(bottom, 0.5, 0.5).z(), eps);
    // Faces that are not parallel have no distance and give exactly 0, the same value as two
    // coplanar faces. A caller that must tell these apart has to test for parallelism first.
    EXPECT_EQ(planarFaceDistance(nullptr, *box, top, nullptr, *box, side), 0.0);

    CS lifted;
    lifted.origin = V3(0.0, 0.0, 5.0);
    const auto plain = nodeWith(box, CS{});
    const auto high = nodeWith(box, lifted);
    // The second box is lifted by 5, so its bottom lies at z = 5 and the first box's top at z = 1:
    // 4 along an upward normal.
    EXPECT_NEAR(planarFaceDistance(plain.get(), *box, top, high.get(), *box, bottom), 4 * up, eps);
}

TEST_F(QueriedSolids, AlignAndMateFaces)
{
    const P3 middle = box->facePoint(top, 0.5, 0.5);
    const V3 n = box->faceNormal(top, 0.5, 0.5);
    // A perpendicular, an opposite and an equal direction. For the last two the cross product with
    // n is zero and yields no axis to turn about, so they need handling of their own.
    for (const V3 &d : {V3(0.0, 1.0, 0.0), -n, n}) {
        const CS c = alignFaceNormal(nullptr, *box, top, d);
        expectNear(c.unitaryMatrix * n, d);
        // The turn is about the middle of the face, so that point must stay where it is. A plain
        // rotation about the origin would carry it off.
        expectNear(applyCoordinateSystem(middle, c), middle);
    }

    // Face 1 turned against face 2 and moved into its plane.
    CS away;
    away.origin = V3(10.0, 4.0, -3.0);
    const auto far = nodeWith(box, away);
    const CS c = mateFaces(nullptr, *box, top, far.get(), *box, side);
    // The second face is placed by its node, so its normal and point are taken to world
    // coordinates before comparing. The side at x = 3 moves to the plane x = 13.
    const V3 n2 = toWorldDirection(box->faceNormal(side, 0.5, 0.5), far.get());
    const P3 p2 = toWorldCoordinates(box->facePoint(side, 0.5, 0.5), far.get());
    expectNear(c.unitaryMatrix * n, -n2);
    // Mating fixes only the offset along the normal: the moved middle must lie in the second
    // plane, while its position within that plane is left open.
    EXPECT_NEAR(dot(applyCoordinateSystem(middle, c) - p2, n2), 0.0, eps);
}

TEST_F(QueriedSolids, ClosestPointOnStraightEdge)
{
    const auto e = edgeBetween(*box, {0, 0, 0}, {3, 0, 0});
    // The nearest point is held to the edge, not to its infinite line: x = -5 stops at the end 0,
    // x = 9 at the end 3, and x = 1.5 between them is the plain projection.
    expectNear(closestPointOnStraightEdge(nullptr, *box, e, {-5, 1, 1}), {0, 0, 0});
    expectNear(closestPointOnStraightEdge(nullptr, *box, e, {1.5, 3, 7}), {1.5, 0, 0});
    expectNear(closestPointOnStraightEdge(nullptr, *box, e, {9, 0, 0}), {3, 0, 0});
    CS moved;
    moved.origin = V3(0.0, 0.0, 10.0);
    const auto node = nodeWith(box, moved);
    // Both the query point and the answer are in world coordinates: the edge is lifted to z = 10,
    // so (1, 0, 0) projects to (1, 0, 10).
    expectNear(closestPointOnStraightEdge(node.get(), *box, e, {1, 0, 0}), {1, 0, 10});

    EdgeDescriptor curved = 0;
    while (cylinder->isStraightEdge(curved)) {
        ++curved;
    }
    // For a curved edge the result is the origin, which is not on the cylinder's circles, as they
    // keep 2 away from the axis. Callers must check that the edge is straight before they use the
    // point.
    expectNear(closestPointOnStraightEdge(nullptr, *cylinder, curved, {5, 5, 5}), {0, 0, 0});
}

namespace {

// A quarter disc of radius 10 whose arc is a B-spline fitted to points of the circle.
std::vector<brepkit::Edge> quarterDiscEdges(double offCircle)
{
    std::vector<P3> points;
    for (int i = 0; i <= 20; ++i) {
        const double a = std::numbers::pi / 2 * i / 20;
        // The 21 points are 4.5 degrees apart; number 10 is the one at 45 degrees. An offset of
        // 0.05 puts that one at radius 10.05 and leaves the others, both ends included, on the
        // circle.
        const double r = 10 + (i == 10 ? offCircle : 0.0);
        points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    auto arc = createKitCurveThroughPoints(points, {}, 1e-7);
    EXPECT_TRUE(arc);
    // The three curves run head to tail, (10, 0) to (0, 10) to (0, 0) and back to (10, 0), so they
    // close the boundary of one region.
    std::vector<brepkit::Curve> curves{*arc, vngeo::d2::createKitLine(0, 10, 0, 0), vngeo::d2::createKitLine(0, 0, 10, 0)};
    const auto area = vngeo::d2::createAreaFromCurves(std::move(curves), 1e-4);
    return area.kitBrep()->faces().front().edges();
}

} // namespace

TEST_F(QueriedSolids, CircleOfEdge)
{
    // A kit circle: the cylinder's base.
    std::optional<EdgeCircle> circle;
    // The search ends at the first circle, not at the first edge starting on the base: a straight
    // edge starting at z = 0 gives no circle, and the loop goes on.
    for (EdgeDescriptor e = 0; e < cylinder->edgeCount() && !circle; ++e) {
        if (cylinder->edgePoint(e, 0).z() == 0) {
            circle = circleOfEdge(kitEdge(*cylinder, e));
        }
    }
    ASSERT_TRUE(circle);
    expectNear(circle->center, {0, 0, 0}, 1e-9);
    EXPECT_NEAR(circle->radius, 2, 1e-9);

    // A B-spline on a circle passes the sampling checks; one that leaves it does not.
    int found = 0;
    for (const auto &edge : quarterDiscEdges(0)) {
        if (edge.curveKind() == brepkit::CurveKind::other) {
            const auto c = circleOfEdge(edge);
            ASSERT_TRUE(c);
            expectNear(c->center, {0, 0, 0}, 1e-5);
            EXPECT_NEAR(c->radius, 10, 1e-5);
            ++found;
        } else {
            EXPECT_FALSE(circleOfEdge(edge)) << "straight";
        }
    }
    // Makes sure that the spline branch ran, and ran once. Without the count the loop would also
    // pass if no edge were reported as a spline.
    EXPECT_EQ(found, 1);
    for (const auto &edge : quarterDiscEdges(0.05)) {
        if (edge.curveKind() == brepkit::CurveKind::other) {
            EXPECT_FALSE(circleOfEdge(edge));
        }
    }
}

TEST(CurvesThroughPoints, DegreeFollowsTheRemainingPoints)
{
    const auto degreeOf = [](const std::optional<brepkit::Curve> &c) {
        // A missing curve and a failed degree query both become -1, so either shows up as a plain
        // mismatch with the expected degree.
        const auto d = c ? brepkit::degree(*c) : brepkit::Result<int>(brepkit::Error{});
        return d ? d.value() : -1;
    };
    // Ten points (i, 2i). Only (0, 0) and (9, 18) remain, and the check at the upper end of the
    // parameter range shows that the line still reaches the last point.
    std::vector<P3> line;
    for (int i = 0; i < 10; ++i) {
        line.emplace_back(i * 1.0, 2.0 * i, 0.0);
    }
    const auto straight = createKitCurveThroughPoints(line, {}, 1e-4);
    EXPECT_EQ(degreeOf(straight), 1) << "collinear points reduce to their two ends";
    const auto ends = brepkit::parameterRange(*straight);
    const auto last = brepkit::pointAt(*straight, ends.value()[1]);
    EXPECT_NEAR(last->x, 9, 1e-12);
    EXPECT_NEAR(last->y, 18, 1e-12);

    const std::vector<P3> bend{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}};
    EXPECT_EQ(degreeOf(createKitCurveThroughPoints(bend, {}, 1e-4)), 2) << "(1, 0) lies between its neighbours";
    // In this zigzag no point lies on the line through its neighbours, so all four stay and give
    // degree 3, where three points gave 2 and two gave 1.
    EXPECT_EQ(degreeOf(createKitCurveThroughPoints({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {}, 1e-4)), 3);
    EXPECT_FALSE(createKitCurveThroughPoints({{1, 1, 1}, {1, 1, 1}}, {}, 1e-4)) << "one distinct point";
}

TEST(CameraCoordinateSystem, ViewFrames)
{
    const double r2 = std::sqrt(2.0);
    const double r3 = std::sqrt(3.0);
    const double r6 = std::sqrt(6.0);
    struct Row
    {
        const char *name;
        Camera3 camera;
        // The expected axes are the rows of the matrix, because this system takes world
        // coordinates to view coordinates. Back points from the target to the camera, and right is
        // up x back.
        V3 right, up, back;
        // Minus the camera position expressed in the view axes. For UpwardsSlant, position (0, -6,
        // -8) with up z and back -y gives (0, 8, -6).
        V3 origin;
    };
    // When up is parallel to the view, z replaces it and back is levelled: UpwardsSlant goes from
    // (0, -0.6, -0.8) to (0, -1, 0). Looking straight down, z is no help either, and x becomes up.
    // An up that leans 0.001 from the view still counts as parallel, whereas one that leans 0.02
    // is used as given.
    const Row rows[] = {
        {"Oblique", {{1, 1, 1}, {0, 0, 0}, {-1, -1, 1}}, {-1 / r2, 1 / r2, 0}, {-1 / r6, -1 / r6, 2 / r6}, {1 / r3, 1 / r3, 1 / r3}, {0, 0, -r3}},
        {"Down", {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -10}},
        {"DownUpParallel", {{0, 0, 10}, {0, 0, 0}, {0, 0, 1}}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -10}},
        {"SideUpParallel", {{10, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -10}},
        {"UpwardsSlant", {{0, -6, -8}, {0, 0, 0}, {0, 0.6, 0.8}}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 8, -6}},
        {"DownUpsideDown", {{0, 0, 10}, {0, 0, 0}, {0, -1, 0}}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -10}},
        {"NearlyParallelUp", {{0, 0, 10}, {0, 0, 0}, {0, 0.001, 1}}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -10}},
        {"TiltedUp", {{0, 0, 10}, {0, 0, 0}, {0, 0.02, 1}}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -10}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CS cs = cameraCoordinateSystem(row.camera);
        const auto &m = cs.unitaryMatrix;
        expectNear(V3(m(0, 0), m(0, 1), m(0, 2)), row.right, 1e-12);
        expectNear(V3(m(1, 0), m(1, 1), m(1, 2)), row.up, 1e-12);
        expectNear(V3(m(2, 0), m(2, 1), m(2, 2)), row.back, 1e-12);
        expectNear(cs.origin, row.origin, 1e-12);
    }
}

TEST(WorldCoordinates, NodesAndTheirParents)
{
    auto parent = Assembly::create();
    CS parentCs;
    parentCs.origin = V3(1.0, 2.0, 3.0);
    // The entries are listed column by column: the first three, (0, 1, 0), are the image of x.
    parentCs.unitaryMatrix = Matrix<double, 3, 3>{{0, 1, 0, -1, 0, 0, 0, 0, 1}}; // quarter turn about z
    parent->setCoordinateSystem(parentCs);
    auto child = Assembly::create(std::weak_ptr<Assembly>(parent));
    CS childCs;
    childCs.origin = V3(1.0, 0.0, 0.0);
    child->setCoordinateSystem(childCs);
    // Keeps the child alive and reachable, since the pointer itself is moved into the parent and
    // the parent is released later on.
    auto childHandle = child;
    parent->addSubAssembly(std::move(child));

    // The child's own shift comes first: (1, 0, 0) becomes (2, 0, 0), the parent's turn makes it
    // (0, 2, 0), and its origin brings it to (1, 4, 3). A direction takes the turn but neither
    // shift.
    expectNear(toWorldCoordinates({1, 0, 0}, childHandle.get()), {1, 4, 3});
    expectNear(toWorldDirection({1, 0, 0}, childHandle.get()), {0, 1, 0});
    expectNear(toWorldCoordinates({1, 0, 0}, nullptr), {1, 0, 0});
    // The child refers to its parent weakly, so this drops the parent, and only the child's own
    // shift remains.
    parent.reset();
    SCOPED_TRACE("an expired parent ends the chain");
    expectNear(toWorldCoordinates({1, 0, 0}, childHandle.get()), {2, 0, 0});
}

TEST(DefaultCamera, FramesOfBoxes)
{
    const double s = std::sqrt(2.0) / 2;
    struct Row
    {
        const char *name;
        V3 size;
        // The columns of the frame: the normal of the largest face, a side of that face, and their
        // cross product, which keeps the frame right-handed. LongFlat has faces of 50, 10 and 5,
        // so z comes first; y is second, and z x y gives -x as third.
        V3 first, second, third;
    };
    // One box for each row of the choice of the largest face; the cube ties them all.
    const Row rows[] = {
        {"LongFlat", {10, 5, 1}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"Cube", {1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"WideStanding", {10, 1, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"TallStanding", {5, 1, 10}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"WideSide", {1, 10, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"TallSide", {1, 5, 10}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto node = Assembly::create();
        node->setBrep(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {row.size[0], row.size[1], row.size[2]})));
        const std::shared_ptr<const Assembly> tree = node;
        const CS frame = boundingBoxCoordinateSystem(tree);
        const auto &m = frame.unitaryMatrix;
        expectNear(frame.origin, row.size / 2.0, 1e-9);
        expectNear(V3(m(0, 0), m(1, 0), m(2, 0)), row.first, 0);
        expectNear(V3(m(0, 1), m(1, 1), m(2, 1)), row.second, 0);
        expectNear(V3(m(0, 2), m(1, 2), m(2, 2)), row.third, 0);
        // The camera 45 degrees off the largest face's normal, up tilted towards it.
        const CS camera = computeDefaultCamera(tree);
        const auto &c = camera.unitaryMatrix;
        expectNear(camera.origin, frame.origin, 0);
        // With s squared equal to 1/2, each column has length 1: 1/2 + 1/4 + 1/4 for the first two
        // and 1/2 + 1/2 for the last. The mixed products cancel, so the camera frame stays
        // orthonormal whatever the box.
        expectNear(V3(c(0, 0), c(1, 0), c(2, 0)), s * row.first + (row.third - row.second) / 2.0, 1e-15);
        expectNear(V3(c(0, 1), c(1, 1), c(2, 1)), s * row.first + (row.second - row.third) / 2.0, 1e-15);
        expectNear(V3(c(0, 2), c(1, 2), c(2, 2)), s * (row.second + row.third), 1e-15);
    }
    SCOPED_TRACE("the flat box of the long plate gives the camera of the worked example");
    auto plate = Assembly::create();
    plate->setBrep(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {10, 5, 1})));
    const CS camera = computeDefaultCamera(plate);
    const auto &c = camera.unitaryMatrix;
    // Centre (5, 2.5, 0.5) plus s along z plus half of (-x - y) gives (4.5, 2, 0.5 + s).
    expectNear(camera.origin + V3(c(0, 0), c(1, 0), c(2, 0)), V3(4.5, 2, 0.5 + s), 1e-9);
    expectNear(V3(c(0, 1), c(1, 1), c(2, 1)), V3(0.5, 0.5, s), 1e-15);

    // Without a node or a box: the isometric frame, whose camera looks from 15 degrees
    // above the x axis, turned about z.
    auto placedEmpty = Assembly::create();
    placedEmpty->setCoordinateSystem(d3test::at(5, 5, 5));
    // A node that is placed but has no geometry must give the same frame as no node at all, with
    // the origin at zero and not at (5, 5, 5).
    for (const std::shared_ptr<const Assembly> &node : {std::shared_ptr<const Assembly>(), std::shared_ptr<const Assembly>(placedEmpty)}) {
        SCOPED_TRACE(node ? "empty tree" : "no node");
        const CS iso = computeDefaultCamera(node);
        const auto &m = iso.unitaryMatrix;
        expectNear(iso.origin, V3(0, 0, 0), 0);
        // These are cos 15 and sin 15 degrees, a direction within the xy plane; the tolerance
        // matches the seven digits written out.
        expectNear(V3(m(0, 0), m(1, 0), m(2, 0)), V3(0.9659258, 0.2588190, 0), 1e-7);
        expectNear(V3(m(0, 1), m(1, 1), m(2, 1)), V3(-0.1494292, 0.5576775, 0.8164966), 1e-7);
    }
}

TEST(DefaultCamera, TheBoxCentreIsPlacedInTheWorld)
{
    auto root = Assembly::create();
    CS turned = d3test::at(100, 0, 0);
    turned.unitaryMatrix = Matrix<double, 3, 3>{{0, 1, 0, -1, 0, 0, 0, 0, 1}}; // quarter turn about z
    root->setCoordinateSystem(turned);
    auto child = Assembly::create(std::weak_ptr<Assembly>(root));
    child->setBrep(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {10, 5, 1})));
    // The leaf is asked directly, so its placement must be found by going up to the root. This
    // copy is taken before the move empties child.
    std::shared_ptr<const Assembly> leaf = child;
    root->addSubAssembly(std::move(child));
    // The centre (5, 2.5, 0.5) through the root's placement; the axes stay world axes.
    const CS frame = boundingBoxCoordinateSystem(leaf);
    // The turn takes (5, 2.5) to (-2.5, 5), and the root's shift of 100 along x then gives (97.5,
    // 5); z is untouched.
    expectNear(frame.origin, V3(97.5, 5, 0.5), 1e-9);
    expectNear(V3(frame.unitaryMatrix(0, 0), frame.unitaryMatrix(1, 0), frame.unitaryMatrix(2, 0)), V3(0, 0, 1), 0);
}

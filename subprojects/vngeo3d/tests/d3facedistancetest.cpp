// Face distances: opposite skins of a plate, the planar and parallel tests before any
// sampling, answers kept per ordered pair and shared by copies and threads, the sampler
// against a reference implementation, the closest point of a triangle against a brute
// force minimum, and a sample sheet part against Open CASCADE's own face distance.

#include "d3support.hpp"

#include "vngeo3d/d3/facedistance.hpp"
#include "d3/facedistancesampling.hpp"

#include "occtfacedistance.hpp"
#include "testmodels.hpp"
#include "testsupport.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <numeric>
#include <random>
#include <sstream>
#include <thread>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

constexpr double none = FaceDistanceMatrix::notAtConstantDistance;
using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;

// The first mesh triangle of the face.
const PolyTriangle &firstTriangle(const Brep &brep, FaceDescriptor f)
{
    const PolyBrep &mesh = brep.polyBrep();
    return mesh.polyTriangles[mesh.faceDescriptorToPolyTriangleDescriptors[f.value()].front()];
}

// A point inside the face: the centroid of its first mesh triangle.
P3 pointOnFace(const Brep &brep, FaceDescriptor f)
{
    V3 sum;
    for (const auto v : firstTriangle(brep, f).polyVertexDescriptorTriangle) {
        sum = sum + asVector(brep.polyBrep().polyVertices[v].point);
    }
    return asPoint(sum / 3.0);
}

// The normal pointing out of the solid at that point.
V3 outwardNormal(const Brep &brep, FaceDescriptor f)
{
    return brep.polyBrep().polyNormals[firstTriangle(brep, f).polyNormalDescriptorTriangle[0]].normal;
}

// The first face whose inner point and outward normal satisfy the condition.
std::optional<FaceDescriptor> findFace(const Brep &brep, const std::function<bool(const P3 &, const V3 &)> &condition)
{
    for (unsigned f = 0; f < brep.faceCount(); ++f) {
        const FaceDescriptor face(f);
        if (condition(pointOnFace(brep, face), outwardNormal(brep, face))) {
            return face;
        }
    }
    return std::nullopt;
}

bool isUp(const V3 &n) { return n.z() > 0.999999; }
bool isDown(const V3 &n) { return n.z() < -0.999999; }

} // namespace

TEST(FaceDistance, OppositeSkinsOfAPlateAreTheThicknessApartBothWays)
{
    const auto plate = d3test::onlyBrep(brepkit::testmodels::plateWithHoles());
    ASSERT_TRUE(plate);
    const auto top = findFace(*plate, [](const P3 &, const V3 &n) { return isUp(n); });
    const auto bottom = findFace(*plate, [](const P3 &, const V3 &n) { return isDown(n); });
    ASSERT_TRUE(top && bottom);
    const double tolerance = 0.01;
    const FaceDistanceMatrix matrix(plate, tolerance);
    EXPECT_NEAR(matrix.distance(*top, *bottom), 2.0, tolerance / 2);
    EXPECT_NEAR(matrix.distance(*bottom, *top), 2.0, tolerance / 2);
    // By face uses: the use divided by 2 is the face.
    const auto [frontTop, backTop] = Brep::faceUses(*top);
    const auto [frontBottom, backBottom] = Brep::faceUses(*bottom);
    EXPECT_EQ(matrix.distance(backTop, frontBottom), matrix.distance(*top, *bottom));
    EXPECT_EQ(matrix.distance(frontTop, backBottom), matrix.distance(*top, *bottom));
    EXPECT_EQ(matrix.computationCount(), 2u);
}

TEST(FaceDistance, PlanarTestsDecideBeforeSampling)
{
    // Two 0.01 mm cubes 5 apart, the second turned about x: over so small a face the
    // tilt changes the distance by far less than the tolerance, so only the test of
    // the normals (parallel within about 0.26 degrees) tells the two angles apart.
    const auto pair = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        const auto cube = brepkit::makeBox({0, 0, 0}, {0.01, 0.01, 0.01});
        const auto turned = cube.value().transformed({{0, 0, 5}, {1, 0, 0}, {0, std::cos(a), std::sin(a)}});
        return d3test::brepOf(brepkit::compound({cube.value(), turned.value()}));
    };
    const auto lowestFace = [](const Brep &brep, double z) {
        return findFace(brep, [z](const P3 &p, const V3 &n) { return n.z() < -0.999 && std::abs(p.z() - z) < 2e-4; });
    };
    for (const auto &[degrees, expected] : {std::pair{0.2, 5.0}, std::pair{1.0, none}}) {
        SCOPED_TRACE(degrees);
        const auto brep = pair(degrees);
        ASSERT_TRUE(brep);
        const auto a = lowestFace(*brep, 0.0);
        const auto b = lowestFace(*brep, 5.0);
        ASSERT_TRUE(a && b);
        const FaceDistanceMatrix matrix(brep, 0.1);
        const double d = matrix.distance(*a, *b);
        if (expected == none) {
            EXPECT_EQ(d, none);
        } else {
            EXPECT_NEAR(d, expected, 0.05);
        }
    }

    // A planar face against a curved one, and each face against itself.
    const auto cylinder = d3test::brepOf(brepkit::makeCylinder({}, 5, 10));
    ASSERT_TRUE(cylinder);
    std::optional<FaceDescriptor> side;
    for (unsigned f = 0; f < cylinder->faceCount(); ++f) {
        if (!cylinder->isPlanar(FaceDescriptor(f))) {
            side = FaceDescriptor(f);
        }
    }
    const auto top = findFace(*cylinder, [](const P3 &p, const V3 &n) { return isUp(n) && p.z() > 9.999; });
    ASSERT_TRUE(side && top);
    const FaceDistanceMatrix matrix(cylinder, 0.01);
    EXPECT_EQ(matrix.distance(*top, *side), none);
    EXPECT_EQ(matrix.distance(*side, *top), none);
    EXPECT_EQ(matrix.distance(*top, *top), 0.0);
    EXPECT_EQ(matrix.distance(*side, *side), 0.0);
}

TEST(FaceDistance, EachOrderedPairIsComputedOnceAndCopiesShareTheAnswers)
{
    const auto box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {100, 50, 2}));
    ASSERT_TRUE(box);
    const auto top = findFace(*box, [](const P3 &, const V3 &n) { return isUp(n); });
    const auto bottom = findFace(*box, [](const P3 &, const V3 &n) { return isDown(n); });
    ASSERT_TRUE(top && bottom);
    const FaceDistanceMatrix matrix(box, 0.01);
    EXPECT_EQ(matrix.computationCount(), 0u); // nothing in advance
    const double first = matrix.distance(*top, *bottom);
    EXPECT_EQ(matrix.distance(*top, *bottom), first);
    EXPECT_EQ(matrix.computationCount(), 1u);
    EXPECT_NEAR(matrix.distance(*bottom, *top), 2.0, 0.005);
    EXPECT_EQ(matrix.computationCount(), 2u);

    const FaceDistanceMatrix copy = matrix;
    EXPECT_EQ(copy.distance(*top, *bottom), first);
    EXPECT_EQ(matrix.computationCount(), 2u);
    (void)copy.distance(*top, *top);
    EXPECT_EQ(matrix.computationCount(), 3u);

    EXPECT_THROW((void)matrix.distance(FaceDescriptor(box->faceCount()), *top), VNexception);
    EXPECT_THROW(FaceDistanceMatrix(nullptr, 0.01), VNexception);
}

// Run under ThreadSanitizer too (ZORV_TSAN): many threads on one matrix and its copies.
TEST(FaceDistance, ThreadsSharingTheMatrixComputeEveryPairOnceWithTheSerialValues)
{
    // A plate with a cylinder standing on it: 9 faces, parallel and crossing pairs.
    const auto part = [] {
        const auto plate = brepkit::makeBox({0, 0, 0}, {100, 50, 2});
        const auto post = brepkit::makeCylinder({{50, 25, 2}}, 5, 10);
        return d3test::brepOf(brepkit::compound({plate.value(), post.value()}));
    };
    const auto plate = part();
    ASSERT_TRUE(plate);
    const unsigned n = plate->faceCount();
    std::vector<double> serial(n * n);
    {
        const FaceDistanceMatrix alone(plate, 0.01);
        for (unsigned i = 0; i < n * n; ++i) {
            serial[i] = alone.distance(FaceDescriptor(i / n), FaceDescriptor(i % n));
        }
    }
    // The same part anew, whose mesh is first made while the threads ask.
    const auto fresh = part();
    ASSERT_TRUE(fresh && !isComputed(fresh->sharedData()->polyBrep));
    const FaceDistanceMatrix shared(fresh, 0.01);
    constexpr int threadCount = 8;
    std::vector<std::vector<double>> answers(threadCount, std::vector<double>(n * n));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Half of the threads work on copies; every thread in its own order.
            const FaceDistanceMatrix matrix = shared;
            const FaceDistanceMatrix &used = t % 2 == 0 ? shared : matrix;
            std::vector<unsigned> order(n * n);
            std::iota(order.begin(), order.end(), 0u);
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            for (const unsigned i : order) {
                answers[t][i] = used.distance(FaceDescriptor(i / n), FaceDescriptor(i % n));
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.computationCount(), n * n);
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(answers[t], serial) << "thread " << t;
    }
}

TEST(FaceDistance, SamplerMatchesAReferenceXoroshiro128Plus)
{
    ZORV_REQUIRE_PYTHON();
    const char *reference = R"(
M = (1 << 64) - 1
rotl = lambda x, k: ((x << k) | (x >> (64 - k))) & M
s0, s1 = 0xf85ceb1b949c9140, 0xda8da974ea24d843
for _ in range(8):
    print((s0 + s1) & M)
    s1 ^= s0
    s0, s1 = rotl(s0, 55) ^ s1 ^ ((s1 << 14) & M), rotl(s1, 36)
)";
    const std::string command = zorvtest::python() + " -c '" + reference + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    for (char buffer[256]; fgets(buffer, sizeof buffer, pipe) != nullptr;) {
        text += buffer;
    }
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(text);
    vngeo::d3::Internal::Xoroshiro128Plus sampler;
    int count = 0;
    for (std::uint64_t expected; lines >> expected; ++count) {
        EXPECT_EQ(sampler.next(), expected) << "output " << count;
    }
    EXPECT_EQ(count, 8);
}

namespace {

struct TriangleCase
{
    const char *name;
    std::array<P3, 3> corners;
    P3 point;
};

class ClosestPointOnTriangle : public ::testing::TestWithParam<TriangleCase>
{
};

} // namespace

TEST_P(ClosestPointOnTriangle, IsTheNearestPointOfAFineGrid)
{
    const auto &[name, corners, x] = GetParam();
    const auto &[a, b, c] = corners;
    const P3 q = vngeo::d3::Internal::closestPointOnTriangle(x, a, b, c);
    // Grid points a + u (b - a) + v (c - a) with u, v >= 0 and u + v <= 1.
    constexpr int steps = 400;
    double nearest = std::numeric_limits<double>::max();
    double offGrid = std::numeric_limits<double>::max();
    double spacing = 0;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
            const P3 g = a + (b - a) * (double(i) / steps) + (c - a) * (double(j) / steps);
            nearest = std::min(nearest, distance(g, x));
            offGrid = std::min(offGrid, distance(g, q));
        }
    }
    for (const auto &[s, t] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        spacing = std::max(spacing, distance(s, t) / steps);
    }
    EXPECT_LE(offGrid, spacing) << "the result is not on the triangle";
    EXPECT_LE(distance(q, x), nearest + 1e-12);
    EXPECT_GE(distance(q, x), nearest - spacing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosestPointOnTriangle,
    ::testing::Values(
        TriangleCase{"AboveInside", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{1.5, 1, 2}},
        TriangleCase{"BeyondEdgeAB", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{2, -1, 0.5}},
        TriangleCase{"BeyondEdgeBC", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{3, 2, -0.5}},
        TriangleCase{"BeyondEdgeCA", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{-1, 1.5, 1}},
        TriangleCase{"BeyondCornerA", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{-1, -1, 1}},
        TriangleCase{"BeyondCornerB", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{5, -0.5, 0}},
        TriangleCase{"BeyondCornerC", {P3{0, 0, 0}, P3{4, 0, 0}, P3{1, 3, 0}}, P3{1, 4, 2}},
        TriangleCase{"TiltedBeyondEdge", {P3{0, 0, 0}, P3{1, 0, 1}, P3{0, 1, 1}}, P3{1, 1, 0}},
        // The corner A is obtuse: beyond A->B, yet nearest to the side C->A.
        TriangleCase{"ObtuseCornerBeyondTwoSides", {P3{0, 0, 0}, P3{1, 0, 0}, P3{-1, 1, 0}}, P3{-1, -0.1, 0.3}},
        TriangleCase{"CollinearCorners", {P3{0, 0, 0}, P3{2, 0, 0}, P3{1, 0, 0}}, P3{1.5, 1, 0}},
        TriangleCase{"CollinearBeyondTheEnd", {P3{0, 0, 0}, P3{2, 2, 0}, P3{1, 1, 0}}, P3{3, 3, 1}},
        TriangleCase{"OnePoint", {P3{1, 1, 1}, P3{1, 1, 1}, P3{1, 1, 1}}, P3{0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FaceDistance, SheetSkinsOfASampleMatchOpenCascade)
{
    const std::string text = d3test::readFile(d3test::stepSample("openamr_MMP.00.00.00.001_Front_panel.STEP"));
    const auto brep = d3test::onlyBrep(text);
    ASSERT_TRUE(brep);
    // The largest planar face and the nearest parallel face opposite it.
    std::optional<FaceDescriptor> skin;
    for (unsigned f = 0; f < brep->faceCount(); ++f) {
        const FaceDescriptor face(f);
        if (brep->isPlanar(face) && (!skin || brep->faceArea(face) > brep->faceArea(*skin))) {
            skin = face;
        }
    }
    ASSERT_TRUE(skin);
    const FaceDistanceMatrix matrix(brep, 0.01);
    std::optional<FaceDescriptor> other;
    double thickness = none;
    for (unsigned f = 0; f < brep->faceCount(); ++f) {
        const FaceDescriptor face(f);
        if (face == *skin || !brep->isPlanar(face)
            || dot(outwardNormal(*brep, face), outwardNormal(*brep, *skin)) > -0.9999) {
            continue;
        }
        if (const double d = matrix.distance(*skin, face); d > 0 && d < thickness) {
            thickness = d;
            other = face;
        }
    }
    ASSERT_TRUE(other) << "no opposite skin";
    const P3 a = pointOnFace(*brep, *skin);
    const P3 b = pointOnFace(*brep, *other);
    const double occt = brepkit::testmodels::occtFaceDistance(text, a.entries, b.entries);
    ASSERT_GE(occt, 0) << "Open CASCADE found no faces through the points";
    EXPECT_NEAR(thickness, occt, 1e-6);
    EXPECT_NEAR(matrix.distance(*other, *skin), occt, 1e-6);
}

// Mesh simplification: planar faces fall to their corners with their area, a box keeps
// its volume, corners and polyline ends stay, contractions stop at the cost limit, the
// empty mesh; on sample parts the result is a complete mesh whose triangles keep their
// faces and whose polylines keep their ends.

#include "d3support.hpp"
#include "meshfixtures.hpp"

#include "d3/meshsimplification.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

double area(const PolyBrep &mesh)
{
    double sum = 0;
    for (PolyTriangleDescriptor t = 0; t < mesh.polyTriangles.size(); ++t) {
        sum += mesh.triangleArea(t);
    }
    return sum;
}

std::set<std::array<double, 3>> positions(const PolyBrep &mesh)
{
    std::set<std::array<double, 3>> set;
    for (const PolyVertex &v : mesh.polyVertices) {
        set.insert(v.point.entries);
    }
    return set;
}

// Every vertex is used by a triangle or a polyline.
bool everyVertexUsed(const PolyBrep &mesh)
{
    std::vector<bool> used(mesh.polyVertices.size(), false);
    for (const PolyTriangle &t : mesh.polyTriangles) {
        for (const auto v : t.polyVertexDescriptorTriangle) {
            used[v] = true;
        }
    }
    for (const PolyEdge &e : mesh.polyEdges) {
        for (const auto v : e.polyVertexDescriptors) {
            used[v] = true;
        }
    }
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

} // namespace

// Contractions merge only vertices of the same kind (inside one face, or on one polyline
// between its ends), so a face keeps one vertex inside and one on each border polyline
// besides its corners.
TEST(MeshSimplification, APlanarFaceFallsToItsCorners)
{
    // A 10 x 10 square of 11 x 11 points, its border as four polylines meeting at the
    // corners.
    PolyBrep mesh = meshtest::flatGrid(11, 11, 1.0);
    const auto at = [](std::uint32_t i, std::uint32_t j) { return j * 11 + i; };
    mesh.polyEdges.resize(4);
    for (std::uint32_t k = 0; k <= 10; ++k) {
        mesh.polyEdges[0].polyVertexDescriptors.push_back(at(k, 0));
        mesh.polyEdges[1].polyVertexDescriptors.push_back(at(10, k));
        mesh.polyEdges[2].polyVertexDescriptors.push_back(at(10 - k, 10));
        mesh.polyEdges[3].polyVertexDescriptors.push_back(at(0, 10 - k));
    }
    const PolyBrep input = mesh;
    const PolyBrep result = simplifyPolyBrep(mesh);
    EXPECT_EQ(mesh, input);
    const auto kept = positions(result);
    EXPECT_EQ(kept.size(), 4u + 4u + 1u);
    for (const std::array<double, 3> &corner : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}) {
        EXPECT_TRUE(kept.contains(corner));
    }
    EXPECT_EQ(result.polyTriangles.size(), 8u);
    EXPECT_DOUBLE_EQ(area(result), 100.0);
    EXPECT_TRUE(result.isConsistent());
    ASSERT_EQ(result.polyEdges.size(), 4u);
    for (std::size_t e = 0; e < 4; ++e) {
        const auto &chain = result.polyEdges[e].polyVertexDescriptors;
        ASSERT_EQ(chain.size(), 3u);
        EXPECT_EQ(result.polyVertices[chain.front()], input.polyVertices[input.polyEdges[e].polyVertexDescriptors.front()]);
        EXPECT_EQ(result.polyVertices[chain.back()], input.polyVertices[input.polyEdges[e].polyVertexDescriptors.back()]);
    }
    // Still facing up: every corner turns counter-clockwise, its normal +z.
    for (const PolyTriangle &t : result.polyTriangles) {
        const auto &c = t.polyVertexDescriptorTriangle;
        const auto p = [&](int i) { return result.polyVertices[c[i]].point; };
        EXPECT_GT(cross(p(1) - p(0), p(2) - p(0)).z(), 0);
        for (const auto n : t.polyNormalDescriptorTriangle) {
            EXPECT_EQ(result.polyNormals[n].normal, (Vector<double, 3>{0, 0, 1}));
        }
        EXPECT_LT(c[0], c[1]);
        EXPECT_LT(c[0], c[2]);
    }
    EXPECT_EQ(result.boundingBox, input.boundingBox);
}

TEST(MeshSimplification, ABoxKeepsItsVolumeCornersAndEdgeEnds)
{
    const PolyBrep cube = meshtest::gridCube(6, 10.0);
    const PolyBrep result = simplifyPolyBrep(cube);
    EXPECT_NEAR(result.volume(), 1000.0, 1e-9 * 1000.0);
    EXPECT_NEAR(area(result), 600.0, 1e-9 * 600.0);
    // Of 218 vertices about one a face and one an edge are left besides the corners (the
    // flip test keeps a few more); every edge still runs from corner to corner.
    EXPECT_EQ(cube.polyVertices.size(), 218u);
    EXPECT_LE(positions(result).size(), 8u + 12u + 2 * 6u);
    ASSERT_EQ(result.polyEdges.size(), 12u);
    for (std::size_t e = 0; e < 12; ++e) {
        const auto &in = cube.polyEdges[e].polyVertexDescriptors;
        const auto &out = result.polyEdges[e].polyVertexDescriptors;
        ASSERT_GE(out.size(), 3u);
        EXPECT_LE(out.size(), 4u);
        EXPECT_EQ(result.polyVertices[out.front()], cube.polyVertices[in.front()]);
        EXPECT_EQ(result.polyVertices[out.back()], cube.polyVertices[in.back()]);
    }
    ASSERT_EQ(result.faceDescriptorToPolyTriangleDescriptors.size(), 6u);
    for (const auto &list : result.faceDescriptorToPolyTriangleDescriptors) {
        EXPECT_GE(list.size(), 8u);
        EXPECT_LE(list.size(), 12u);
    }
    EXPECT_TRUE(result.isConsistent());
    EXPECT_TRUE(everyVertexUsed(result));
}

TEST(MeshSimplification, ContractionsStopAtTheCostLimit)
{
    // A flat 5 x 5 grid (no polylines: every vertex may go) whose middle vertex is
    // lifted: a little, and its removal costs less than the limit; far, and it stays.
    for (const auto &[height, stays] : {std::pair{0.01, false}, std::pair{3.0, true}}) {
        SCOPED_TRACE(height);
        PolyBrep mesh = meshtest::flatGrid(5, 5, 1.0);
        mesh.polyVertices[12].point[2] = height;
        const PolyBrep result = simplifyPolyBrep(mesh);
        EXPECT_EQ(positions(result).contains({2, 2, height}), stays);
        EXPECT_LT(result.polyTriangles.size(), mesh.polyTriangles.size());
        EXPECT_TRUE(result.isConsistent());
    }
}

TEST(MeshSimplification, AMeshWithoutCheapContractionsKeepsItsVertices)
{
    // A cube of one square a face: every vertex is a corner.
    PolyBrep cube = meshtest::gridCube(1, 1.0);
    // A duplicate of the first triangle goes; so does one with two corners 1e-5 apart.
    cube.polyTriangles.push_back(cube.polyTriangles[0]);
    cube.polyTriangleDescriptorToFaceDescriptor.push_back(cube.polyTriangleDescriptorToFaceDescriptor[0]);
    cube.polyVertices.push_back({{1e-5, 0, 0}});
    cube.polyTriangles.push_back({{0, 8, 5}, {0, 0, 0}});
    cube.polyTriangleDescriptorToFaceDescriptor.emplace_back(2);
    cube.buildFaceTriangleLists(6);
    const PolyBrep result = simplifyPolyBrep(cube);
    EXPECT_EQ(result.polyVertices, cube.polyVertices);
    EXPECT_EQ(result.polyTriangles.size(), 12u);
    EXPECT_EQ(result.polyNormals.size(), 6u);
    EXPECT_DOUBLE_EQ(result.volume(), 1.0);
    EXPECT_TRUE(std::is_sorted(result.polyTriangles.begin(), result.polyTriangles.end(),
                               [](const PolyTriangle &a, const PolyTriangle &b) {
                                   return a.polyVertexDescriptorTriangle < b.polyVertexDescriptorTriangle;
                               }));
}

TEST(MeshSimplification, TheEmptyMeshKeepsItsListCounts)
{
    PolyBrep empty;
    empty.buildFaceTriangleLists(3);
    empty.polyEdges.resize(2);
    const PolyBrep result = simplifyPolyBrep(empty);
    EXPECT_EQ(result.faceDescriptorToPolyTriangleDescriptors.size(), 3u);
    EXPECT_EQ(result.polyEdges.size(), 2u);
    EXPECT_TRUE(result.polyVertices.empty());
    EXPECT_TRUE(result.polyTriangles.empty());
    EXPECT_TRUE(result.boundingBox.isEmpty());
}

TEST(MeshSimplification, SamplePartsStayComplete)
{
    for (const char *file : {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", "ender3_Support_tube.step"}) {
        SCOPED_TRACE(file);
        const auto brep = d3test::onlyBrep(d3test::readFile(d3test::stepSample(file)));
        ASSERT_TRUE(brep);
        const PolyBrep &mesh = brep->polyBrep();
        const PolyBrep result = simplifyPolyBrep(mesh);
        EXPECT_TRUE(result.isConsistent());
        EXPECT_TRUE(everyVertexUsed(result));
        EXPECT_LE(result.polyVertices.size(), mesh.polyVertices.size());
        EXPECT_EQ(result.faceDescriptorToPolyTriangleDescriptors.size(), mesh.faceDescriptorToPolyTriangleDescriptors.size());
        // A triangle's corners are vertices of its own face in the input.
        std::map<std::array<double, 3>, std::set<unsigned>> facesAt;
        for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
            for (const auto v : mesh.polyTriangles[t].polyVertexDescriptorTriangle) {
                facesAt[mesh.polyVertices[v].point.entries].insert(mesh.polyTriangleDescriptorToFaceDescriptor[t].value());
            }
        }
        int strays = 0;
        for (std::size_t t = 0; t < result.polyTriangles.size(); ++t) {
            for (const auto v : result.polyTriangles[t].polyVertexDescriptorTriangle) {
                strays += facesAt[result.polyVertices[v].point.entries].contains(
                              result.polyTriangleDescriptorToFaceDescriptor[t].value())
                    ? 0
                    : 1;
            }
        }
        EXPECT_EQ(strays, 0);
        // Polylines keep their ends, and every face that had triangles still has some.
        ASSERT_EQ(result.polyEdges.size(), mesh.polyEdges.size());
        for (std::size_t e = 0; e < mesh.polyEdges.size(); ++e) {
            const auto &in = mesh.polyEdges[e].polyVertexDescriptors;
            const auto &out = result.polyEdges[e].polyVertexDescriptors;
            ASSERT_EQ(in.empty(), out.empty());
            if (!in.empty()) {
                EXPECT_EQ(result.polyVertices[out.front()], mesh.polyVertices[in.front()]);
                EXPECT_EQ(result.polyVertices[out.back()], mesh.polyVertices[in.back()]);
            }
        }
        for (std::size_t f = 0; f < mesh.faceDescriptorToPolyTriangleDescriptors.size(); ++f) {
            EXPECT_EQ(mesh.faceDescriptorToPolyTriangleDescriptors[f].empty(),
                      result.faceDescriptorToPolyTriangleDescriptors[f].empty())
                << "face " << f;
        }
        EXPECT_NEAR(result.volume(), mesh.volume(), 0.01 * std::abs(mesh.volume()));
    }
}

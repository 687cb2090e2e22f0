// Tessellation: triangles per face in one block, one polyline per edge, a closed mesh
// for closed solids, parallel face tasks, and lazily computed values computed once.

#include "d3support.hpp"

#include "d3/prepolybrep.hpp"

#include <testmodels.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace vngeo::d3;

namespace {

struct MeshCase
{
    const char *name;
    std::function<std::shared_ptr<const Brep>()> make;
};

class Mesh : public ::testing::TestWithParam<MeshCase>
{
};

} // namespace

TEST_P(Mesh, FacesEdgesAndClosure)
{
    const auto brep = GetParam().make();
    ASSERT_TRUE(brep);
    const PolyBrep &mesh = brep->polyBrep();
    ASSERT_FALSE(mesh.polyTriangles.empty());
    // Triangles of one face form one block; the blocks follow the face order.
    const auto &faces = mesh.polyTriangleDescriptorToFaceDescriptor;
    ASSERT_EQ(faces.size(), mesh.polyTriangles.size());
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    ASSERT_EQ(mesh.faceDescriptorToPolyTriangleDescriptors.size(), brep->faceCount());
    for (unsigned f = 0; f < brep->faceCount(); ++f) {
        const auto &list = mesh.faceDescriptorToPolyTriangleDescriptors[f];
        EXPECT_FALSE(list.empty()) << "face " << f;
        for (std::size_t i = 1; i < list.size(); ++i) {
            EXPECT_EQ(list[i], list[i - 1] + 1);
        }
    }
    // One polyline per edge, from one end vertex of the edge to the other.
    ASSERT_EQ(mesh.polyEdges.size(), brep->edgeCount());
    for (EdgeDescriptor e = 0; e < brep->edgeCount(); ++e) {
        const auto &line = mesh.polyEdges[e].polyVertexDescriptors;
        ASSERT_GE(line.size(), 2u) << "edge " << e;
        const auto start = brep->edgePoint(e, 0);
        const auto end = brep->edgePoint(e, 1);
        EXPECT_LT(squaredDistance(mesh.polyVertices[line.front()].point, start), 1e-8);
        EXPECT_LT(squaredDistance(mesh.polyVertices[line.back()].point, end), 1e-8);
    }
    // Closed: every triangle side is met once in each direction.
    std::map<std::pair<unsigned, unsigned>, int> sides;
    for (const auto &t : mesh.polyTriangles) {
        const auto &v = t.polyVertexDescriptorTriangle;
        for (int i = 0; i < 3; ++i) {
            ++sides[{v[i], v[(i + 1) % 3]}];
        }
    }
    int open = 0;
    for (const auto &[side, count] : sides) {
        const auto back = sides.find({side.second, side.first});
        open += (count != 1 || back == sides.end() || back->second != 1) ? 1 : 0;
    }
    EXPECT_EQ(open, 0);
    // The mesh lies on the solid, and its volume is the solid's within the chords.
    EXPECT_NEAR(mesh.volume(), brep->volume(), 0.05 * brep->volume());
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(mesh.boundingBox.lower[i], brep->boundingBox().lower[i]);
        EXPECT_LE(mesh.boundingBox.upper[i], brep->boundingBox().upper[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Solids, Mesh,
    ::testing::Values(MeshCase{"Box", [] { return d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 2, 1})); }},
                      MeshCase{"Cylinder", [] { return d3test::brepOf(brepkit::makeCylinder({}, 2, 5)); }},
                      MeshCase{"PlateWithHoles", [] { return d3test::onlyBrep(brepkit::testmodels::plateWithHoles()); }},
                      MeshCase{"BentBracket", [] { return d3test::onlyBrep(brepkit::testmodels::bentBracket()); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Mesh, ParallelFaceTasksGiveTheSerialMesh)
{
    const auto brep = d3test::onlyBrep(brepkit::testmodels::plateWithHoles());
    ASSERT_TRUE(brep);
    PrePolyBrepHolder holder;
    createPrePolyBrep(*brep->sharedData(), holder);
    ASSERT_EQ(holder.taskCount(), static_cast<int>(brep->faceCount()));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int task; (task = next++) < holder.taskCount();) {
                holder.runTask(task);
            }
        });
    }
    for (auto &w : workers) {
        w.join();
    }
    const PolyBrep parallel = polyBrep(holder);
    const PolyBrep &serial = brep->polyBrep();
    EXPECT_EQ(parallel, serial);
}

TEST(Mesh, WithoutJobTheMeshIsEmpty)
{
    PrePolyBrepHolder holder;
    const PolyBrep mesh = polyBrep(holder);
    EXPECT_EQ(mesh, PolyBrep{});
}

TEST(Mesh, SharedValuesAreComputedOnceForAllThreads)
{
    const auto brep = d3test::onlyBrep(brepkit::testmodels::bentBracket());
    ASSERT_TRUE(brep);
    std::vector<const PolyBrep *> meshes(8);
    std::vector<double> volumes(8);
    std::vector<const vngeo::d3::detail::BrepTables *> tables(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            tables[i] = &brep->tables();
            meshes[i] = &brep->polyBrep();
            volumes[i] = brep->volume();
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(meshes[i], meshes[0]);
        EXPECT_EQ(volumes[i], volumes[0]);
        EXPECT_EQ(tables[i], tables[0]);
    }
    // A copy shares the values.
    const auto copy = Brep::create(*brep);
    EXPECT_EQ(&copy->polyBrep(), meshes[0]);
    EXPECT_EQ(&copy->tables(), tables[0]);
}

TEST(Mesh, SewingRunsOnCopiesWithFreeEdges)
{
    // A closed box is not sewn; an open cone is sewn twice and keeps its borders.
    const auto box = brepkit::makeBox({0, 0, 0}, {2, 2, 2});
    ASSERT_TRUE(box);
    auto prepared = brepkit::Tessellation::prepare(box.value(), {});
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->sewingPasses(), 0);
    const auto cone = d3test::onlyBrep(brepkit::testmodels::openShell());
    ASSERT_TRUE(cone);
    auto open = brepkit::Tessellation::prepare(cone->topology().kitBrep(), {});
    ASSERT_TRUE(open);
    // Border edges stay free after both passes.
    EXPECT_EQ(open->sewingPasses(), 2);
    EXPECT_EQ(open->freeEdgesLeft(), 2u);
}

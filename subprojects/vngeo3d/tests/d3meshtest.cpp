// Tessellation: triangles per face in one block, one polyline per edge, a closed mesh
// for closed solids, parallel face tasks, and lazily computed values computed once.

#include "d3support.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "d3/pointmerger.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vngeo3d/d3/prepolybrep.hpp"

#include "testmodels.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>

using namespace vngeo::d3;

namespace {

// One solid for the parameterised test. make is a function, so the solid is built when its test
// runs and not while the suite is being registered. GoogleTest takes name as part of the test
// name, so it may hold only letters, digits and underscores.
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
    // Sorted face numbers put the blocks in face order. The loop below adds that the triangle
    // numbers of a face are consecutive, so a first number and a count are enough to describe
    // them.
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
        // The bound is on the squared distance, so the ends may be off by less than 1e-4.
        EXPECT_LT(squaredDistance(mesh.polyVertices[line.front()].point, start), 1e-8);
        EXPECT_LT(squaredDistance(mesh.polyVertices[line.back()].point, end), 1e-8);
    }
    // Closed: every triangle side is met once in each direction.
    std::map<std::pair<unsigned, unsigned>, int> sides;
    for (const auto &t : mesh.polyTriangles) {
        const auto &v = t.polyVertexDescriptorTriangle;
        for (int i = 0; i < 3; ++i) {
            // Sides are counted with their direction. A triangle 4, 7, 9 enters 4-7, 7-9 and 9-4,
            // and its neighbour across the first side has to enter 7-4. This works only if
            // neighbouring faces use the same vertex numbers along their common edge.
            ++sides[{v[i], v[(i + 1) % 3]}];
        }
    }
    int open = 0;
    for (const auto &[side, count] : sides) {
        const auto back = sides.find({side.second, side.first});
        // A side is open if it occurs more than once, has no opposite, or has an opposite that
        // occurs more than once.
        open += (count != 1 || back == sides.end() || back->second != 1) ? 1 : 0;
    }
    EXPECT_EQ(open, 0);
    // The mesh lies on the solid, and its volume is the solid's within the chords.
    EXPECT_NEAR(mesh.volume(), brep->volume(), 0.05 * brep->volume());
    for (int i = 0; i < 3; ++i) {
        // No slack is given: the box of the mesh may not reach beyond that of the solid on any
        // axis.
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
    // There is one task for each face.
    ASSERT_EQ(holder.taskCount(), static_cast<int>(brep->faceCount()));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            // The counter hands each task number to one thread. A thread stops when it draws a
            // number past the end, so the counter finishes above taskCount().
            for (int task; (task = next++) < holder.taskCount();) {
                holder.runTask(task);
            }
        });
    }
    for (auto &w : workers) {
        // Collecting reads what the tasks have produced, so all threads must have finished first.
        w.join();
    }
    const PolyBrep parallel = polyBrep(holder);
    const PolyBrep &serial = brep->polyBrep();
    EXPECT_EQ(parallel, serial);
}

namespace {

// Ways of running the parallel loops of preparing and collecting: each must give the
// mesh of running them in order.
struct LoopCase
{
    const char *name;
    brepkit::ParallelFor parallel;
};

// The first case calls the bodies from the last index to the first on the calling thread, so a
// dependence on order shows up in a repeatable way. The second spreads them over threads, where
// the order changes from run to run.
std::vector<LoopCase> loopCases()
{
    return {
        {"backwards",
         [](std::size_t n, const std::function<void(std::size_t)> &body) {
             // The test comes before the decrement, so index 0 is reached and an n of zero runs
             // nothing, although the index is unsigned.
             for (std::size_t i = n; i-- > 0;) {
                 body(i);
             }
         }},
        {"four threads",
         [](std::size_t n, const std::function<void(std::size_t)> &body) {
             std::atomic<std::size_t> next{0};
             std::vector<std::thread> workers;
             for (int w = 0; w < 4; ++w) {
                 workers.emplace_back([&] {
                     for (std::size_t i; (i = next++) < n;) {
                         body(i);
                     }
                 });
             }
             // The loop may return only when every body has run, because the caller goes on to use
             // the results. The threads also hold references to body and next, which end with this
             // call.
             for (auto &w : workers) {
                 w.join();
             }
         }},
    };
}

} // namespace

TEST(Mesh, EdgesAndCollectionSpreadOverThreadsGiveTheSerialMesh)
{
    // The perforated plate has edges for many chunks and faces sharing many nodes.
    for (const auto &model : {brepkit::testmodels::perforatedPlate(40), brepkit::testmodels::bentBracket()}) {
        const auto brep = d3test::onlyBrep(model);
        ASSERT_TRUE(brep);
        const PolyBrep &serial = brep->polyBrep();
        for (const LoopCase &loop : loopCases()) {
            PrePolyBrepHolder holder;
            createPrePolyBrep(*brep->sharedData(), holder, loop.parallel);
            // The tasks run from last to first on this thread, between the two steps that use the
            // loop under test. The mesh must not depend on the order in which the faces were done.
            for (int task = holder.taskCount(); task-- > 0;) {
                holder.runTask(task);
            }
            EXPECT_EQ(polyBrep(holder, loop.parallel), serial) << loop.name << ", " << brep->faceCount() << " faces";
        }
    }
}

// Checks PointMerger against a plain search over all kept points. Both the kept points and the
// index of each point must agree, whichever way the loops are run.
TEST(Mesh, MergedPointsAreThoseOfAddingThemOneByOne)
{
    struct Case
    {
        const char *name;
        int groups;
        int points;
        double jitter; // largest offset per axis from a lattice point
    };
    const Case cases[] = {
        {"far apart", 5, 40, 0.0},
        {"exact duplicates", 6, 60, 0.0},
        {"chains across cells", 8, 120, 8e-5},
        {"some empty groups", 9, 30, 5e-5},
    };
    using Coordinates = PointMerger::Coordinates;
    for (const Case &c : cases) {
        std::mt19937_64 random(std::hash<std::string>{}(c.name));
        // Few lattice points, so that groups share many of them; the lattice steps by
        // the cell size, so that points fall on and near cell borders, on both signs.
        const int lattice = std::string(c.name) == "far apart" ? 100000 : 3;
        // With a lattice of 3 there are 7 values per axis and 343 sites. The 360 points of the
        // second case cannot all be different, so at least 17 of them are repeats.
        std::uniform_int_distribution<int> site(-lattice, lattice);
        std::uniform_real_distribution<double> offset(-c.jitter, c.jitter);
        std::vector<std::vector<Coordinates>> groups(c.groups);
        for (int f = 0; f < c.groups; ++f) {
            // Groups 1, 4 and 7 of the nine stay empty. They must still have their own, empty list
            // in the index, or the groups after them would shift.
            if (std::string(c.name) == "some empty groups" && f % 3 == 1) {
                continue;
            }
            for (int i = 0; i < c.points; ++i) {
                Coordinates p;
                for (double &x : p) {
                    x = site(random) * 1e-4 + (c.jitter > 0 ? offset(random) : 0.0);
                }
                groups[f].push_back(p);
            }
        }
        // One by one: a point joins the earliest kept point closer than 1e-4.
        std::vector<Coordinates> expectedKept;
        std::vector<std::vector<std::uint32_t>> expectedIndex(groups.size());
        for (std::size_t f = 0; f < groups.size(); ++f) {
            for (const Coordinates &p : groups[f]) {
                // Starts as the index a new point would get and keeps that value if no kept point
                // is close enough. Points at 0, 0.8e-4 and 1.6e-4 on one axis show the rule: the
                // second joins the first, but the third is kept, since its near neighbour was not.
                std::uint32_t found = static_cast<std::uint32_t>(expectedKept.size());
                for (std::uint32_t k = 0; k < expectedKept.size(); ++k) {
                    double d = 0;
                    for (int a = 0; a < 3; ++a) {
                        d += (expectedKept[k][a] - p[a]) * (expectedKept[k][a] - p[a]);
                    }
                    if (d < 1e-8) {
                        found = k;
                        // Stopping at the first hit picks the earliest kept point, not the
                        // nearest.
                        break;
                    }
                }
                if (found == expectedKept.size()) {
                    expectedKept.push_back(p);
                }
                expectedIndex[f].push_back(found);
            }
        }
        auto loops = loopCases();
        // An empty function is passed for the plain run in order, so the default path is covered
        // too.
        loops.insert(loops.begin(), LoopCase{"in order", {}});
        for (const LoopCase &loop : loops) {
            const PointMerger merger(groups, loop.parallel);
            std::vector<Coordinates> kept;
            for (const std::uint32_t g : merger.kept) {
                kept.push_back(merger.point(g));
            }
            // Coordinates are compared exactly, so a kept point must be one of the input points
            // and not an average of those merged into it.
            EXPECT_EQ(kept, expectedKept) << c.name << ", " << loop.name;
            EXPECT_EQ(merger.index, expectedIndex) << c.name << ", " << loop.name;
        }
        if (std::string(c.name) == "chains across cells") {
            // Of 960 points, fewer than 480 may be kept; otherwise the case would say little about
            // merging.
            EXPECT_LT(expectedKept.size(), std::size_t(c.groups * c.points) / 2) << "the case must merge";
        }
    }
}

TEST(Mesh, WithoutJobTheMeshIsEmpty)
{
    // createPrePolyBrep() is not called, so the holder has nothing to collect and the result must
    // equal a default mesh.
    PrePolyBrepHolder holder;
    const PolyBrep mesh = polyBrep(holder);
    EXPECT_EQ(mesh, PolyBrep{});
}

TEST(Mesh, BrepWithoutFacesHasTheEmptyMesh)
{
    // A zero sweep leaves a solid without shape, which the tessellation must not read.
    const auto empty = extrudeArea(vngeo::d2::createArea(vngeo::d2::InnerOuterPolygon{vngeo::d2::createRectangle(0, 0, 10, 5), {}}),
                                   {0.0, 0.0, 0.0});
    ASSERT_EQ(empty->faceCount(), 0u);
    // A solid without faces still gives a reference to a mesh, with empty lists and volume 0, so
    // callers can read it without looking at faceCount() first.
    const PolyBrep &mesh = empty->polyBrep();
    EXPECT_TRUE(mesh.polyTriangles.empty());
    EXPECT_TRUE(mesh.polyVertices.empty());
    EXPECT_EQ(mesh.volume(), 0.0);
}

TEST(Mesh, SharedValuesAreComputedOnceForAllThreads)
{
    const auto brep = d3test::onlyBrep(brepkit::testmodels::bentBracket());
    ASSERT_TRUE(brep);
    // The lists have their full size before the threads start, and each thread writes only its own
    // slot, so no lock is needed here.
    std::vector<const PolyBrep *> meshes(8);
    std::vector<double> volumes(8);
    std::vector<const vngeo::d3::detail::BrepTables *> tables(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The rest is captured by reference and outlives the threads, which are joined
        // below.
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
        // Addresses are compared, not contents: two equal meshes computed separately would fail
        // here.
        EXPECT_EQ(meshes[i], meshes[0]);
        EXPECT_EQ(volumes[i], volumes[0]);
        EXPECT_EQ(tables[i], tables[0]);
    }
    // A copy shares the values.
    const auto copy = Brep::create(*brep);
    // Again the address, so the copy must refer to the mesh already computed and not make its own.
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
    // Edges that are still free after the last pass are no error: prepare() has returned a result,
    // and the number left can be asked for.
    EXPECT_EQ(open->freeEdgesLeft(), 2u);
}

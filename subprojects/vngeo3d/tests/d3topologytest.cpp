// The topology index: counts, the two uses of every face, loops that chain, the radial
// order and partners around edges, shells and regions of closed and open bodies.

#include "d3support.hpp"

#include "testmodels.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vngeo::d3;

namespace {

struct Case
{
    const char *name;
    std::function<std::shared_ptr<const Brep>()> make;
    bool closed;
    int genus; // of the one closed solid (-1: unknown); ignored for open bodies
};

std::vector<Case> cases()
{
    return {
        {"Box", [] { return d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 2, 1})); }, true, 0},
        {"Cylinder", [] { return d3test::brepOf(brepkit::makeCylinder({}, 2, 5)); }, true, 0},
        {"PlateWithHoles", [] { return d3test::onlyBrep(brepkit::testmodels::plateWithHoles()); }, true, 5},
        {"BentBracket", [] { return d3test::onlyBrep(brepkit::testmodels::bentBracket()); }, true, 0},
        {"ImportedMotorBracket",
         [] { return d3test::onlyBrep(d3test::readFile(d3test::stepSample("openamr_MMP.03.00.00.003_Motor_bracket.STEP"))); },
         true, -1},
        {"OpenCone", [] { return d3test::onlyBrep(brepkit::testmodels::openShell()); }, false, 0},
    };
}

class Topology : public ::testing::TestWithParam<Case>
{
};

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

} // namespace

TEST_P(Topology, Invariants)
{
    const auto brep = GetParam().make();
    ASSERT_TRUE(brep);
    const unsigned faces = brep->faceCount();
    ASSERT_GT(faces, 0u);

    // Every face use stands in exactly one shell, in that shell's list.
    std::vector<int> seen(2 * faces, 0);
    for (ShellDescriptor s = 0; s < brep->shellCount(); ++s) {
        for (const FaceUseDescriptor u : brep->shellFaceUses(s)) {
            ++seen[u.value()];
            EXPECT_EQ(brep->shell(u), s);
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(2 * faces));

    // Loops: consecutive edge uses chain end to start; the back side runs backwards.
    unsigned loops = 0;
    for (unsigned f = 0; f < faces; ++f) {
        const FaceDescriptor face(f);
        std::vector<LoopDescriptor> faceLoops{brep->outerLoop(face)};
        const auto inner = brep->innerLoops(face);
        faceLoops.insert(faceLoops.end(), inner.begin(), inner.end());
        loops += static_cast<unsigned>(faceLoops.size());
        for (const LoopDescriptor l : faceLoops) {
            const auto &uses = brep->loopEdgeUses(l);
            for (std::size_t i = 0; i < uses.size(); ++i) {
                const auto end = [&](EdgeUseDescriptor e, bool atEnd) {
                    const auto [a, b] = brep->edgeVertices(brep->edge(e));
                    const VertexDescriptor last = b == noDescriptor ? a : b;
                    return brep->isSameSense(e) == atEnd ? last : a;
                };
                EXPECT_EQ(end(uses[i], true), end(uses[(i + 1) % uses.size()], false)) << "face " << f << " loop " << l;
                EXPECT_EQ(brep->faceUse(uses[i]), FaceUseDescriptor(2 * f));
            }
            const auto back = brep->loopUseEdgeUses(2 * l + 1);
            ASSERT_EQ(back.size(), uses.size());
            for (std::size_t i = 0; i < uses.size(); ++i) {
                EXPECT_EQ(back[i], Brep::mateEdgeUse(uses[uses.size() - 1 - i]));
            }
        }
    }

    // Around every edge: an even list; partners are involutions that keep to a shell.
    for (EdgeDescriptor e = 0; e < brep->edgeCount(); ++e) {
        const auto &uses = brep->edgeUses(e);
        ASSERT_EQ(uses.size() % 2, 0u);
        EXPECT_EQ(uses.size(), GetParam().closed ? 4u : uses.size());
        for (const EdgeUseDescriptor u : uses) {
            const EdgeUseDescriptor p = brep->partnerEdgeUse(u);
            EXPECT_EQ(brep->partnerEdgeUse(p), u);
            EXPECT_EQ(brep->shell(brep->faceUse(p)), brep->shell(brep->faceUse(u)));
            if (GetParam().closed) {
                EXPECT_NE(p, Brep::mateEdgeUse(u));
            }
        }
    }

    EXPECT_EQ(brep->regionOuterShell(0), noDescriptor);
    if (GetParam().closed) {
        // Euler-Poincare for one closed solid of genus g, and the two sides of its skin.
        const long v = brep->vertexCount();
        const long ed = brep->edgeCount();
        const long f = faces;
        const long euler = v - ed + f - (static_cast<long>(loops) - f);
        if (GetParam().genus >= 0) {
            EXPECT_EQ(euler, 2 * (1 - GetParam().genus));
        } else {
            EXPECT_EQ(euler % 2, 0);
            EXPECT_LE(euler, 2);
        }
        ASSERT_EQ(brep->regionCount(), 2u);
        ASSERT_EQ(brep->shellCount(), 2u);
        ASSERT_EQ(brep->regionShells(0).size(), 1u);
        EXPECT_TRUE(brep->regionShells(1).empty());
        const ShellDescriptor inside = brep->regionOuterShell(1);
        EXPECT_NE(inside, brep->regionShells(0).front());
        EXPECT_EQ(brep->shellRegion(inside), 1u);
        // The inside shell's uses look into the material: a step along their normal from
        // a planar face's middle stays within the box.
        const auto box = brep->tightBoundingBox();
        for (const FaceUseDescriptor u : brep->shellFaceUses(inside)) {
            if (!brep->isPlanar(Brep::face(u))) {
                continue;
            }
            auto n = brep->faceNormal(Brep::face(u), 0.5, 0.5);
            if (!Brep::isAlignedWithFace(u)) {
                n = -n;
            }
            const auto p = brep->facePoint(Brep::face(u), 0.5, 0.5) + n * 1e-3;
            for (int i = 0; i < 3; ++i) {
                EXPECT_GE(p[i], box.lower[i]);
                EXPECT_LE(p[i], box.upper[i]);
            }
        }
    } else {
        // An open body has one side-connected skin in the outside region, and its
        // border edges turn back onto their own mates.
        EXPECT_EQ(brep->regionCount(), 1u);
        EXPECT_EQ(brep->shellCount(), 1u);
        int border = 0;
        for (EdgeDescriptor e = 0; e < brep->edgeCount(); ++e) {
            const auto &uses = brep->edgeUses(e);
            if (uses.size() == 2) {
                ++border;
                EXPECT_EQ(brep->partnerEdgeUse(uses[0]), uses[1]);
            }
        }
        EXPECT_GT(border, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Solids, Topology, ::testing::ValuesIn(cases()), caseName);

TEST(Topology, FacesWithHolesAndAdjacency)
{
    const auto plate = d3test::onlyBrep(brepkit::testmodels::plateWithHoles());
    ASSERT_TRUE(plate);
    std::multiset<std::size_t> innerCounts;
    for (unsigned f = 0; f < plate->faceCount(); ++f) {
        innerCounts.insert(plate->innerLoops(FaceDescriptor(f)).size());
        EXPECT_EQ(plate->innerLoopUses(FaceUseDescriptor(2 * f + 1)).size(), plate->innerLoops(FaceDescriptor(f)).size());
    }
    // Top and bottom have the five holes, the other faces none.
    EXPECT_EQ(innerCounts.count(5), 2u);
    EXPECT_EQ(innerCounts.count(0), plate->faceCount() - 2);

    const auto box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {1, 1, 1}));
    for (unsigned f = 0; f < 6; ++f) {
        const FaceUseDescriptor u(2 * f);
        const auto adjacent = box->adjacentFaceUses(u);
        EXPECT_EQ(adjacent.size(), 4u);
        for (const FaceUseDescriptor a : adjacent) {
            EXPECT_EQ(box->commonEdges(u, a).size(), 1u);
            EXPECT_EQ(box->shell(a), box->shell(u));
        }
        // The opposite side of the box is not adjacent.
        for (unsigned g = 0; g < 6; ++g) {
            if (std::find(adjacent.begin(), adjacent.end(), FaceUseDescriptor(2 * g)) == adjacent.end() &&
                std::find(adjacent.begin(), adjacent.end(), FaceUseDescriptor(2 * g + 1)) == adjacent.end() && g != f) {
                EXPECT_TRUE(box->commonEdges(u, FaceUseDescriptor(2 * g)).empty());
            }
        }
    }
}

TEST(Topology, ClosedEdgeHasNoEndVertex)
{
    const auto cylinder = d3test::brepOf(brepkit::makeCylinder({}, 2, 5));
    int closed = 0;
    for (EdgeDescriptor e = 0; e < cylinder->edgeCount(); ++e) {
        if (cylinder->edgeVertices(e).second == noDescriptor) {
            ++closed;
            EXPECT_TRUE(cylinder->isCircularEdge(e));
            EXPECT_NEAR(cylinder->edgeCircleRadius(e), 2.0, 1e-9);
        }
    }
    EXPECT_EQ(closed, 2);
}

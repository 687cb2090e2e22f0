// Assembly trees: validity, traversal order, paths, edits, boxes, volumes, comparison.

#include "d3support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace vngeo::d3;
using vngeo::CoordinateSystem;

namespace {

std::shared_ptr<const Brep> box(double x, double y, double z)
{
    return d3test::brepOf(brepkit::makeBox({0, 0, 0}, {x, y, z}));
}

std::shared_ptr<Assembly> node(const char *name, std::shared_ptr<const Brep> brep = nullptr)
{
    auto n = Assembly::create();
    n->setName(name);
    n->setBrep(std::move(brep));
    return n;
}

std::shared_ptr<Assembly> add(const std::shared_ptr<Assembly> &parent, std::shared_ptr<Assembly> child)
{
    auto raw = child;
    parent->addSubAssembly(std::move(child));
    return raw;
}

std::vector<std::string> names(const std::vector<std::shared_ptr<Assembly>> &nodes)
{
    std::vector<std::string> out;
    for (const auto &n : nodes) {
        out.push_back(n->name());
    }
    return out;
}

// R with A (A1 with X, A2) and B (B1).
struct ExampleTree
{
    std::shared_ptr<const Brep> solid = box(1, 1, 1);
    std::shared_ptr<Assembly> r = node("R");
    std::shared_ptr<Assembly> a = add(r, node("A"));
    std::shared_ptr<Assembly> b = add(r, node("B"));
    std::shared_ptr<Assembly> a1 = add(a, node("A1"));
    std::shared_ptr<Assembly> a2 = add(a, node("A2", solid));
    std::shared_ptr<Assembly> x = add(a1, node("X", solid));
    std::shared_ptr<Assembly> b1 = add(b, node("B1", solid));
};

CoordinateSystem<double, 3> turnedAboutZ()
{
    CoordinateSystem<double, 3> cs;
    cs.unitaryMatrix.entries = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    return cs;
}

} // namespace

TEST(Assembly, TraversalOrderAndPaths)
{
    ExampleTree t;
    EXPECT_TRUE(t.r->isValid());
    EXPECT_EQ(names(recursiveSubAssemblies(t.r)), (std::vector<std::string>{"X", "A1", "A2", "B1", "A", "B", "R"}));
    EXPECT_EQ(names(recursiveSubAssemblies(t.x)), (std::vector<std::string>{"X"}));
    EXPECT_EQ(computePath(*t.r, *t.x)->indices, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(computePath(*t.r, *t.r)->indices.empty());
    EXPECT_FALSE(computePath(*t.r, *node("elsewhere")));
    EXPECT_EQ(&resolvePath(*t.r, AssemblyPath{{1, 0}}), t.b1.get());
    EXPECT_TRUE(isValidPath(t.r.get(), AssemblyPath{}));
    EXPECT_FALSE(isValidPath(t.r.get(), AssemblyPath{{2}}));
    EXPECT_FALSE(isValidPath(t.r.get(), AssemblyPath{{0, 0, 0, 0}}));
    EXPECT_EQ(rootAssembly(*t.x), t.r);
    EXPECT_EQ(descendSingleChildren(t.a1), t.x);
    EXPECT_EQ(descendSingleChildren(t.r), t.r);
    EXPECT_EQ(t.r->containsBrep(nullptr), 3);
    EXPECT_EQ(t.r->containsBrep(t.solid), 3);
    EXPECT_EQ(collectBreps(*t.r).size(), 1u);
}

// A node without a name goes by its nearest named ancestor, past unnamed ones; a copy cut
// off its tree keeps only its own name.
TEST(Assembly, NearestNameLooksPastUnnamedNodes)
{
    ExampleTree t;
    t.a->setName("");
    t.a1->setName("");
    t.x->setName("");
    EXPECT_EQ(nearestName(*t.x), "R");
    EXPECT_EQ(nearestName(*t.a2), "A2");
    t.r->setName("");
    EXPECT_EQ(nearestName(*t.x), "");
    t.a->setName("A");
    EXPECT_EQ(nearestName(*t.x), "A");
    EXPECT_EQ(nearestName(*Assembly::deepCopy(*t.x, nullptr)), "");
}

// The distinct solids of a tree come once each, in the order of their first holders (each
// node before its children), whatever their addresses: here the tree holds them from the
// highest address down, one of them twice.
TEST(Assembly, SolidsAreCollectedInTreeOrder)
{
    std::vector<std::shared_ptr<const Brep>> solids{box(1, 1, 1), box(2, 1, 1), box(3, 1, 1)};
    std::sort(solids.begin(), solids.end(), [](const auto &p, const auto &q) { return p.get() > q.get(); });
    auto r = node("R");
    auto a = add(r, node("A"));
    add(a, node("A1", solids[0]));
    add(a, node("A2", solids[1]));
    add(r, node("B", solids[0]));
    add(r, node("C", solids[2]));
    EXPECT_EQ(collectBreps(*r), solids);
}

TEST(Assembly, Validity)
{
    EXPECT_TRUE(Assembly::create()->isValid());
    auto parent = Assembly::create();
    parent->addSubAssembly(Assembly::create());
    EXPECT_FALSE(parent->isValid()); // an empty node below a root
    auto both = node("both", box(1, 1, 1));
    both->setPreBrep(PreBrep::create(nullptr, 0));
    EXPECT_FALSE(both->isValid());
    auto solidWithChild = node("s", box(1, 1, 1));
    solidWithChild->addSubAssembly(node("c", box(1, 1, 1)));
    EXPECT_FALSE(solidWithChild->isValid());
    // A node whose parent is gone counts as a root and may be empty.
    std::shared_ptr<Assembly> orphan;
    {
        auto p = Assembly::create();
        orphan = add(p, Assembly::create());
        EXPECT_FALSE(p->isValid());
    }
    EXPECT_TRUE(orphan->isValid());
}

TEST(Assembly, RemovalsAndFinishing)
{
    // A leaf whose PreBrep cannot be converted disappears, and its parent with it.
    ExampleTree t;
    auto failing = PreBrep::create(std::make_unique<PreBrep::Source>(), 0);
    auto inner = add(t.r, node("inner"));
    add(inner, node("pending"))->setPreBrep(failing);
    add(t.r, node("empty"));
    // A selector no node holds finishes nothing but removes empty nodes.
    t.r->removeEmptySubAssemblies(PreBrep::create(nullptr, 0));
    EXPECT_EQ(t.r->subAssemblyCount(), 3u);
    EXPECT_EQ(failing->state(), 0);
    t.r->removeEmptySubAssemblies(nullptr);
    EXPECT_EQ(t.r->subAssemblyCount(), 2u);
    EXPECT_TRUE(t.r->isValid());
    // Children first: B loses B1 and then goes itself.
    t.r->removeSubAssembliesIf([](const Assembly &a) { return a.name() == "B1"; });
    EXPECT_EQ(names(recursiveSubAssemblies(t.r)), (std::vector<std::string>{"X", "A1", "A2", "A", "R"}));
}

TEST(Assembly, BoxesAndVolumes)
{
    auto root = node("root");
    root->setCoordinateSystem([] {
        CoordinateSystem<double, 3> cs;
        cs.origin = {100.0, 0.0, 0.0};
        return cs;
    }());
    auto leaf = add(root, node("leaf", box(2, 1, 1)));
    leaf->setCoordinateSystem(turnedAboutZ());
    const auto b = boundingBox3d(*root);
    const std::array<double, 6> expected{-1, 0, 0, 0, 2, 1};
    // The Brep's box is widened by the kit's margin on every side.
    const double widened = brepkit::boundingBoxMargin + 1e-6;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.lower[i], expected[i] - widened / 2, widened / 2);
        EXPECT_NEAR(b.upper[i], expected[i + 3] + widened / 2, widened / 2);
    }
    const auto world = worldMeshBoundingBox(*root);
    EXPECT_NEAR(world.lower.x(), 99, 1e-9);
    EXPECT_NEAR(world.upper.y(), 2, 1e-9);
    EXPECT_TRUE(worldMeshBoundingBox(*node("none")).isEmpty());

    auto shared = box(1, 1, 5);
    auto two = node("two");
    add(two, node("a", shared));
    add(two, node("b", shared));
    EXPECT_NEAR(assemblyVolume(*two), 10, 1e-9);
}

TEST(Assembly, ComparisonCopiesAndCorrespondence)
{
    const auto solid = box(1, 2, 3);
    const auto twin = box(1, 2, 3);
    EXPECT_TRUE(isIsomorphic(*node("p", solid), *node("p", solid)));
    EXPECT_FALSE(isIsomorphic(*node("p", solid), *node("p", twin)));
    EXPECT_TRUE(isIsomorphic(*node("p", solid), *node("p", twin), 1e-6));
    EXPECT_FALSE(isIsomorphic(*node("p", solid), *node("q", solid)));

    const auto pairOf = [&](const char *first, const char *second) {
        auto p = node("pair");
        add(p, node(first, solid));
        add(p, node(second, solid));
        return p;
    };
    EXPECT_TRUE(isIsomorphic(*pairOf("A", "B"), *pairOf("B", "A")));
    EXPECT_FALSE(isIsomorphic(*pairOf("A", "A"), *pairOf("A", "B")));
    auto nanA = node("n", solid);
    auto nanB = node("n", solid);
    auto cs = nanA->coordinateSystem();
    cs.origin[0] = std::nan("");
    nanA->setCoordinateSystem(cs);
    EXPECT_TRUE(*nanA == *nanB);

    ExampleTree t;
    const auto copy = Assembly::deepCopy(*t.r, nullptr);
    EXPECT_TRUE(copy->isValid());
    EXPECT_FALSE(copy->parent());
    EXPECT_EQ(copy->childList()[0]->childList()[1]->brep(), t.solid);
    auto moved = copy->coordinateSystem();
    moved.origin[2] = 7;
    copy->setCoordinateSystem(moved);
    EXPECT_EQ(t.r->coordinateSystem().origin.z(), 0);
    for (const auto &n : recursiveSubAssemblies(t.r)) {
        const auto counterpart = findCorrespondingAssembly(n, *t.r, *copy);
        ASSERT_TRUE(counterpart);
        EXPECT_EQ(computePath(*copy, *counterpart), computePath(*t.r, *n)) << n->name();
    }

    // Groups: every node once; X, A2 and B1 differ by name only.
    const auto groups = groupIsomorphic(recursiveSubAssemblies(std::shared_ptr<const Assembly>(t.r)));
    std::size_t members = 0;
    for (const auto &g : groups) {
        members += g.size();
    }
    EXPECT_EQ(members, 7u);
    EXPECT_EQ(groups.size(), 7u);
}

TEST(Assembly, EqualSiblingsKeepDistinctCounterparts)
{
    // One part placed five times: three times at the origin (equal siblings at list
    // positions 0, 2 and 4), once at x = 5 and once at x = 9. Each placement holds a leaf.
    const auto solid = box(1, 1, 1);
    auto r = node("R");
    std::vector<std::shared_ptr<Assembly>> leaves;
    for (const double x : {0.0, 5.0, 0.0, 9.0, 0.0}) {
        auto p = add(r, node("P"));
        CoordinateSystem<double, 3> cs;
        cs.origin[0] = x;
        p->setCoordinateSystem(cs);
        leaves.push_back(add(p, node("leaf", solid)));
    }
    ASSERT_TRUE(*r->childList()[0] == *r->childList()[2]);

    const auto copy = Assembly::deepCopy(*r, nullptr);
    for (const auto &n : recursiveSubAssemblies(r)) {
        const auto counterpart = findCorrespondingAssembly(n, *r, *copy);
        ASSERT_TRUE(counterpart);
        EXPECT_EQ(computePath(*copy, *counterpart), computePath(*r, *n)) << n->name();
    }

    // Without the placement at x = 5 the equal siblings sit at 0, 1 and 3 of the new
    // list: the rank among equal siblings, not the index, decides.
    auto thinned = Assembly::deepCopy(*r, nullptr);
    auto list = thinned->childList();
    list.erase(list.begin() + 1);
    thinned->setChildList(list);
    const std::vector<std::pair<std::size_t, std::uint32_t>> expected{{0, 0}, {2, 1}, {3, 2}, {4, 3}};
    for (const auto &[oldIndex, newIndex] : expected) {
        const auto counterpart = findCorrespondingAssembly(leaves[oldIndex], *r, *thinned);
        ASSERT_TRUE(counterpart);
        EXPECT_EQ(computePath(*thinned, *counterpart)->indices, (std::vector<std::uint32_t>{newIndex, 0}))
            << "leaf of placement " << oldIndex;
    }
    EXPECT_EQ(findCorrespondingAssembly(r->childList()[1], *r, *thinned), thinned) << "no counterpart left";
}


TEST(Assembly, GroupOrderFollowsTheTwoEndedScan)
{
    // Each letter is a part, the digit tells its occurrences apart by placement only.
    // The last element leads the first group; inside a group the scan that moves unlike
    // elements forward leaves the members in its own order.
    const auto solid = box(1, 1, 1);
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>>> cases{
        {{"A1", "A2", "B", "A3"}, {{"A2", "A1", "A3"}, {"B"}}},
        {{"A1", "B1", "A2", "B2"}, {{"B1", "B2"}, {"A1", "A2"}}},
        {{"B1", "A1", "A2", "B2", "A3"}, {{"A2", "A1", "A3"}, {"B1", "B2"}}},
        {{"A1", "A2", "A3"}, {{"A1", "A2", "A3"}}},
        {{"A1", "B", "C"}, {{"C"}, {"B"}, {"A1"}}},
        {{"A"}, {{"A"}}},
        {{}, {}},
    };
    for (const auto &[labels, expected] : cases) {
        std::vector<std::shared_ptr<const Assembly>> input;
        std::map<const Assembly *, std::string> labelOf;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            auto n = node(labels[i].substr(0, 1).c_str(), solid);
            CoordinateSystem<double, 3> cs;
            cs.origin[0] = static_cast<double>(i);
            n->setCoordinateSystem(cs);
            labelOf[n.get()] = labels[i];
            input.push_back(n);
        }
        std::vector<std::vector<std::string>> got;
        for (const auto &group : groupIsomorphic(input)) {
            auto &out = got.emplace_back();
            for (const auto &member : group) {
                out.push_back(labelOf.at(member.get()));
            }
        }
        EXPECT_EQ(got, expected) << ::testing::PrintToString(labels);
    }
}

// Deleting nodes: assembly replacement, bridging, reducible components and the deletion
// of node lists, on small graphs whose assemblies are extruded plates placed several times.

#include "graphfixture.hpp"
#include "logcapture.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/graphderivations.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/extrusion.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace graphtest;
using vngraph::Vertex;
using vngeo::d3::Assembly;
using zorv::DocumentGraph;
using zorv::GraphNodeId;
using zorv::GraphNodeRootId;
using zorv::cam::WorkStepType;
using State = zorv::GraphNodeProcessingState;
using AssemblyPointer = std::shared_ptr<const Assembly>;

// Only the origin is set; the axes stay as a new coordinate system has them. Positions in these
// tests therefore simply add up along a path.
vngeo::CoordinateSystem<double, 3> at(double x, double y = 0)
{
    vngeo::CoordinateSystem<double, 3> cs;
    cs.origin = vngeo::Vector<double, 3>(x, y, 0.0);
    return cs;
}

// A plate of its own solid, named after the part.
AssemblyPointer plate(const std::string &name, double width = 10)
{
    // The width is what tells parts apart: p is 10 wide, q 20 and p2 30, so a comparison of shapes
    // shows which part stands at a position.
    vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, width, 5), {}};
    return vngeo::d3::assemblyFromIop(region, name, 2);
}

// A root holding deep copies of the parts, the i-th at (10 i, 0).
std::shared_ptr<Assembly> assemblyOf(const std::vector<AssemblyPointer> &parts, const std::string &name = "")
{
    auto root = Assembly::create();
    root->setName(name);
    double x = 0;
    for (const auto &p : parts) {
        // A part may be listed several times, and every occurrence needs its own parent and
        // position. Adding the part itself would leave one object for all of them, and the tests
        // identify occurrences by pointer.
        auto copy = Assembly::deepCopy(*p, root);
        // Overwrites whatever position the part had, and must come before the copy is moved into
        // the root. For {p, q, p, p} the places are x = 0, 10, 20 and 30.
        copy->setCoordinateSystem(at(x));
        x += 10;
        root->addSubAssembly(std::move(copy));
    }
    return root;
}

void setInput(DocumentGraph &g, Vertex v, AssemblyPointer assembly)
{
    // The pointer is moved out of the capture into the step, so the lambda can hand it over just
    // once.
    changeNode(g, v, [&assembly](zorv::GraphNode &n) { n.workStep().inputAssembly = std::move(assembly); });
}

// The children of `parent` at the positions as individual sources of u -> v.
void setOccurrences(DocumentGraph &g, Vertex u, Vertex v, const AssemblyPointer &parent,
                    const std::vector<std::size_t> &positions)
{
    // The arc u -> v must exist already, and `parent` must be the very tree that v holds as its
    // input: the entries point at its children, not at equal copies. The order of `positions`
    // becomes the order of the sources, which several tests rely on.
    auto &list = g.arcData(u, v)->individualSources;
    list.clear();
    for (const std::size_t i : positions) {
        // at() throws for a position past the last child, so a mistake in a test's set-up shows at
        // once.
        list.push_back({parent->childList().at(i)});
    }
}

// Cutting and bending steps hold one flat representation each, as the consistency check
// asks of a finished article.
void giveFlatParts(DocumentGraph &g)
{
    // One immutable object serves every node. It is static so that the lambda below can use it
    // without a capture.
    static const auto flat = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    for (const Vertex v : g.vertices()) {
        const auto t = g.node(v).workStepType();
        if (t == WorkStepType::sheetCutting || t == WorkStepType::sheetBending) {
            changeNode(g, v, [](zorv::GraphNode &n) { n.workStep().twoDimRep = flat; });
        }
    }
}

// Names the work steps in vertex order. Comparing these lists shows in one go which vertices
// survived a deletion and in which order.
std::vector<std::string> typesOf(const DocumentGraph &g)
{
    std::vector<std::string> names;
    for (const Vertex v : g.vertices()) {
        names.emplace_back(vnenumNames(WorkStepType{})[static_cast<std::size_t>(g.node(v).workStepType())]);
    }
    return names;
}

// Splits at white space, so a text without words yields an empty list, the expectation that no
// vertex matches.
std::vector<std::string> split(const std::string &words)
{
    std::istringstream in(words);
    std::vector<std::string> result;
    for (std::string w; in >> w;) {
        result.push_back(w);
    }
    return result;
}

// Vertex numbers move down when an earlier vertex is removed, while root ids survive a derivation,
// so tests look vertices up by root id. A missing one is recorded as a failure and 0 is returned,
// so the test goes on with vertex 0.
Vertex vertexOf(const DocumentGraph &g, GraphNodeRootId root)
{
    const auto v = g.vertexFromRootId(root);
    EXPECT_TRUE(v.has_value());
    return v.value_or(0);
}

// An import assembly of three placed p and one q, its two parts cut from sheets of their
// own: 0 sheet, 1 p, 2 sheet, 3 q, 4 the assembly.
struct JoinedParts
{
    // The members depend on their order of declaration: root is built from p and q, which
    // therefore have to be initialised before it.
    AssemblyPointer p = plate("p");
    AssemblyPointer q = plate("q", 20);
    // The children are p at 0, q at 1 and p again at 2 and 3, placed at x = 0, 10, 20 and 30.
    // Having q between the copies of p makes positions shift when p is cut out.
    std::shared_ptr<Assembly> root = assemblyOf({p, q, p, p}, "frame");
    // The suffix *2 makes the joining an import of multiplicity 2, so p is needed 3 x 2 = 6 times
    // and q twice.
    DocumentGraph g = makeGraph("sheet sheetCutting sheet sheetCutting joining*2", "0>1 2>3 1>4 3>4");

    JoinedParts()
    {
        setInput(g, 1, p);
        setInput(g, 3, q);
        // Vertex 4 gets root itself, not a copy, because the occurrences set next point at root's
        // own children.
        setInput(g, 4, root);
        setOccurrences(g, 1, 4, root, {0, 2, 3});
        setOccurrences(g, 3, 4, root, {1});
        giveFlatParts(g);
    }
    // The key for finding a fixture vertex again in a graph derived from this one, whatever its
    // number is there.
    GraphNodeRootId rootOf(Vertex v) const { return g.node(v).rootId(); }
};

TEST(AssemblyReplacement, OccurrencesAreReplacedOrCutOutAndTheSourcesFollow)
{
    struct Case
    {
        const char *name;
        bool withReplacement;
    };
    for (const Case c : {Case{"replaced", true}, Case{"cut out", false}}) {
        SCOPED_TRACE(c.name);
        JoinedParts f;
        const auto p2 = plate("p2", 30);
        // Kept as a value, since the call below gives the vertex a new node id along with its
        // changed input.
        const GraphNodeId before = f.g.node(4).nodeId();
        // A null replacement means that the occurrences of p are cut out instead of exchanged.
        f.g.replaceAssembly(4, f.p, c.withReplacement ? p2 : nullptr);

        const auto &input = f.g.node(4).workStep().inputAssembly;
        ASSERT_TRUE(input);
        EXPECT_NE(f.g.node(4).nodeId(), before);
        EXPECT_EQ(f.g.node(4).rootId(), f.rootOf(4));
        EXPECT_EQ(f.g.node(4).processingState(), State::Finished);
        const auto &children = input->childList();
        if (c.withReplacement) {
            ASSERT_EQ(children.size(), 4U);
            // Three independent copies of p2, each where the occurrence of p was.
            for (const std::size_t i : {0U, 2U, 3U}) {
                EXPECT_TRUE(vngeo::d3::isIsomorphic(*children[i], *p2)) << i;
                EXPECT_EQ(children[i]->coordinateSystem(), f.root->childList()[i]->coordinateSystem()) << i;
                EXPECT_EQ(children[i]->parent(), input) << i;
            }
            // The copies must be distinct objects, as each has its own position and each source
            // entry must name one occurrence.
            EXPECT_NE(children[0], children[2]);
            EXPECT_NE(children[2], children[3]);
            // The entries keep their order and now point into the rebuilt tree. Entries still
            // pointing at the old children would no longer belong to the vertex's input.
            const auto &sources = f.g.arcData(1, 4)->individualSources;
            ASSERT_EQ(sources.size(), 3U);
            EXPECT_EQ(sources[0].assembly, children[0]);
            EXPECT_EQ(sources[1].assembly, children[2]);
            EXPECT_EQ(sources[2].assembly, children[3]);
            EXPECT_EQ(f.g.arcData(3, 4)->individualSources.at(0).assembly, children[1]);
        } else {
            ASSERT_EQ(children.size(), 1U);
            EXPECT_TRUE(vngeo::d3::isIsomorphic(*children[0], *f.q));
            // q stays at x = 10 although p in front of it is gone: cutting out leaves gaps and
            // does not push the rest together.
            EXPECT_EQ(children[0]->coordinateSystem(), at(10));
            // q has moved from child 1 to child 0, and its source entry has to follow it there.
            EXPECT_EQ(f.g.arcData(3, 4)->individualSources.at(0).assembly, children[0]);
        }
        // The old tree is untouched.
        EXPECT_EQ(f.root->subAssemblyCount(), 4U);
    }
}

TEST(AssemblyReplacement, ReachesDownstreamTreesAndOnlyDirectChildren)
{
    // 0 p -> 1 sub-assembly {p, p} -> 2 top {sub, q}; the top also holds p deeper down.
    const auto p = plate("p");
    const auto q = plate("q", 20);
    const auto sub = assemblyOf({p, p}, "sub");
    const auto top = assemblyOf({sub, q}, "top");
    // Vertex 3 has neither arcs nor an input assembly; it serves the last check below.
    DocumentGraph g = makeGraph("sheetCutting joining joining*1 userDefined", "0>1 1>2");
    setInput(g, 0, p);
    setInput(g, 1, sub);
    setInput(g, 2, top);
    setOccurrences(g, 0, 1, sub, {0, 1});
    // Records that child 0 of the top stands for the sub-assembly of vertex 1. No arc speaks of
    // the p inside it.
    setOccurrences(g, 1, 2, top, {0});
    const GraphNodeId loose = g.node(3).nodeId();

    const auto p2 = plate("p2", 30);
    // The call names vertex 1 only, yet vertex 2 must change too, since its tree contains the old
    // sub-assembly.
    g.replaceAssembly(1, p, p2);
    const auto &newSub = g.node(1).workStep().inputAssembly;
    const auto &newTop = g.node(2).workStep().inputAssembly;
    ASSERT_TRUE(newSub && newTop);
    EXPECT_TRUE(vngeo::d3::isIsomorphic(*newSub->childList()[0], *p2));
    // The top's occurrence of the old sub-assembly became a copy of the rebuilt one.
    EXPECT_TRUE(vngeo::d3::isIsomorphic(*newTop->childList()[0], *newSub));
    EXPECT_EQ(newTop->childList()[0]->coordinateSystem(), at(0));
    // The source entry of the downstream arc must name the new child, just as it does at the
    // vertex where the replacement began.
    EXPECT_EQ(g.arcData(1, 2)->individualSources.at(0).assembly, newTop->childList()[0]);

    // Replacing p in the top directly finds no direct child p: nothing deeper is replaced.
    g.replaceAssembly(2, p, p2);
    // The input is fetched anew, as the call may have exchanged it. newSub belongs to vertex 1,
    // which lies upstream of 2 and is not touched.
    EXPECT_TRUE(vngeo::d3::isIsomorphic(*g.node(2).workStep().inputAssembly->childList()[0], *newSub));

    // A vertex without input assembly stays as it is.
    g.replaceAssembly(3, p, p2);
    // An unchanged node id shows that the node was not even rewritten with equal contents.
    EXPECT_EQ(g.node(3).nodeId(), loose);
}

TEST(AssemblyReplacement, SourcesWithoutCounterpartAreDroppedAndLogged)
{
    JoinedParts f;
    // An occurrence that is not part of the tree at all.
    f.g.arcData(3, 4)->individualSources.push_back({plate("stray")});
    // The pattern keeps the level and the text alone, so whole lines can be compared. The capture
    // starts after the set-up, and the list must hold exactly this one warning.
    d3test::LogCapture log("%l|%v");
    f.g.replaceAssembly(4, f.p, plate("p2"));
    const auto &sources = f.g.arcData(3, 4)->individualSources;
    // Of the two entries, q and the stray plate, q is carried over to the new tree and the stray
    // is dropped instead of staying as a null or stale pointer.
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_TRUE(sources[0].assembly);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning|replaceAssembly(): Dropped 1 individual source(s) without "
                                                      "a counterpart in the rebuilt assembly"});
}

TEST(DerivationCore, BridgingPairsTheOccurrencesOfBothArcs)
{
    // 0 p -> 1 sub {p, p} -> 2 top {sub, sub, sub}: 2 x 3 occurrences of p in the top.
    const auto p = plate("p");
    const auto sub = assemblyOf({p, p}, "sub");
    const auto top = assemblyOf({sub, sub, sub}, "top");
    DocumentGraph g = makeGraph("sheetCutting joining joining*1", "0>1 1>2");
    setInput(g, 0, p);
    setInput(g, 1, sub);
    setInput(g, 2, top);
    setOccurrences(g, 0, 1, sub, {0, 1});
    setOccurrences(g, 1, 2, top, {0, 1, 2});
    // Root ids are noted before the removal, because the top moves from vertex 2 to vertex 1.
    const GraphNodeRootId partRoot = g.node(0).rootId();
    const GraphNodeRootId topRoot = g.node(2).rootId();

    ASSERT_TRUE(g.removeNodeAndBridgeArcs(g.node(1).nodeId()));
    ASSERT_EQ(g.vertexCount(), 2U);
    const Vertex part = vertexOf(g, partRoot);
    const Vertex t = vertexOf(g, topRoot);
    EXPECT_EQ(g.node(t).processingState(), State::FillFromSources);
    // p now feeds the top directly, so the sub-assemblies dissolve into six placed p.
    const auto &rebuilt = g.node(t).workStep().inputAssembly;
    // Three sub-assemblies with two p each. The size is asserted because the loops below index
    // both lists.
    ASSERT_EQ(rebuilt->subAssemblyCount(), 6U);
    const auto &bridged = g.arcData(part, t)->individualSources;
    ASSERT_EQ(bridged.size(), 6U);
    // The first list outside, the second inside: entry 3 i + j is p number i of sub j.
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            // The tree is ordered by sub-assembly, the source list by p. For i = 1 and j = 0 the
            // entry bridged[3] must be child 1, and for i = 0 and j = 2 the entry bridged[2] must
            // be child 4.
            const auto &occurrence = rebuilt->childList()[2 * j + i];
            EXPECT_EQ(bridged[3 * i + j].assembly, occurrence) << i << " " << j;
            // Sub-assembly j sits at 10 j and p number i at 10 i within it, so the positions add
            // up: i = 1 and j = 2 gives x = 30. Some places coincide, such as i = 0, j = 1 and i =
            // 1, j = 0, both at x = 10, so the position alone would not tell occurrences apart.
            EXPECT_EQ(occurrence->coordinateSystem(), at(10.0 * static_cast<double>(i + j))) << i << " " << j;
        }
    }
    EXPECT_TRUE(g.isConsistent());
}

TEST(DerivationCore, BridgingEdgeCases)
{
    // A source that already feeds the target keeps its entries first.
    {
        // The suffix on an arc sets how many individual sources it has: two from 1 to 2, one on
        // the direct arc from 0 to 2.
        DocumentGraph g = makeGraph("userDefined transform packaging", "0>1 1>2*2 0>2*1");
        // Both lists are copied first, since the removal takes the arc 1 -> 2 away and changes the
        // other.
        const auto first = g.arcData(0, 2)->individualSources;
        const auto second = g.arcData(1, 2)->individualSources;
        ASSERT_TRUE(g.removeBridgeableNode(g.node(1).nodeId()));
        // The packaging has moved from vertex 2 to vertex 1. The bridged entries are appended to
        // the arc that was there, 1 + 2 = 3, and no second arc between the two vertices appears.
        const auto &list = g.arcData(0, 1)->individualSources;
        ASSERT_EQ(list.size(), 3U);
        EXPECT_EQ(list[0], first[0]);
        EXPECT_EQ(list[1], second[0]);
        EXPECT_EQ(list[2], second[1]);
        EXPECT_EQ(g.arcCount(), 1U);
    }
    // Without sources no arc is added and the target fills again; without targets the
    // source only loses the arc.
    for (const char *arc : {"0>1", "1>0"}) {
        DocumentGraph g = makeGraph("packaging userDefined", arc);
        ASSERT_TRUE(g.removeBridgeableNode(g.node(0).nodeId())) << arc;
        EXPECT_EQ(g.arcCount(), 0U) << arc;
        // The userDefined vertex is the only one left and so has number 0 in both rounds. The
        // first character of the arc tells whether the removed node was its source; only then has
        // it lost an input and must fill again.
        EXPECT_EQ(g.node(0).processingState(), arc[0] == '0' ? State::FillFromSources : State::Finished) << arc;
    }
    // The types that cannot be bridged change nothing.
    for (const char *type : {"sheet", "sheetCutting", "sheetBending", "tubeCutting", "tube", "undefined"}) {
        DocumentGraph g = makeGraph(std::string(type) + " packaging", "0>1");
        EXPECT_FALSE(g.removeBridgeableNode(g.node(0).nodeId())) << type;
        EXPECT_EQ(g.vertexCount(), 2U) << type;
    }
}

TEST(DerivationCore, RemovingAnImportLeavesItsPartsAsImports)
{
    struct Case
    {
        const char *name;
        bool partUsedElsewhere;
        // A sheet without target before everything: the clean-up during the duplication
        // removes it and moves every position.
        bool straySheet;
    };
    for (const Case c : {Case{"alone", false, false}, Case{"used elsewhere", true, false},
                         Case{"used elsewhere, positions move", true, true}}) {
        SCOPED_TRACE(c.name);
        JoinedParts f;
        // The fixture is copied into a new graph so that a stray sheet can be put in front of it.
        DocumentGraph g;
        if (c.straySheet) {
            g.addVertex(makeNode(WorkStepType::sheet));
        }
        // Either 0 or 1: the number by which every fixture vertex is shifted in the new graph.
        const std::size_t offset = g.vertexCount();
        for (const Vertex v : f.g.vertices()) {
            // The node is taken over with its ids, so the root ids noted by the fixture find the
            // vertices in this graph too.
            g.addVertex(f.g[v]);
        }
        for (const auto &a : f.g.arcs()) {
            g.addArc(DocumentGraph::source(a) + offset, DocumentGraph::target(a) + offset, f.g[a]);
        }
        // A second consumer of p. With it, p cannot simply turn into an import, because it is
        // still needed as an ordinary part.
        if (c.partUsedElsewhere) {
            const Vertex other = g.addVertex(makeNode(WorkStepType::packaging));
            g.addArc(1 + offset, other);
        }
        // Tells afterwards whether p was rewritten as an import or left alone.
        const GraphNodeId partNode = g.node(1 + offset).nodeId();

        ASSERT_TRUE(g.removeBridgeableNode(g.node(4 + offset).nodeId()));
        EXPECT_FALSE(g.vertexFromRootId(f.rootOf(4)));
        const Vertex q = vertexOf(g, f.rootOf(3));
        ASSERT_TRUE(g.node(q).isImport());
        // One occurrence of q times the assembly's multiplicity of 2.
        EXPECT_EQ(g.node(q).importGraphNodeAttributes()->multiplicity, 2);
        const Vertex p = vertexOf(g, f.rootOf(1));
        if (!c.partUsedElsewhere) {
            // Three occurrences times the assembly's multiplicity, under the same root.
            ASSERT_TRUE(g.node(p).isImport());
            EXPECT_EQ(g.node(p).importGraphNodeAttributes()->multiplicity, 6);
            EXPECT_NE(g.node(p).nodeId(), partNode);
            // The five vertices of the fixture without the assembly.
            EXPECT_EQ(g.vertexCount(), 4U);
            continue;
        }
        EXPECT_FALSE(g.node(p).isImport());
        // The packaging still draws on p, so the node stays exactly as it was and the imported
        // quantity goes to a duplicate.
        EXPECT_EQ(g.node(p).nodeId(), partNode);
        // Five fixture vertices and the packaging, less the assembly, plus the duplicate make six.
        // The stray sheet would be a seventh, but the clean-up takes it away, so the count is the
        // same in both cases.
        EXPECT_EQ(g.vertexCount(), 6U);
        // The duplicate is appended at the end, where it can be found without knowing its new root
        // id.
        const Vertex duplicate = g.vertexCount() - 1;
        const auto &dup = g.node(duplicate);
        EXPECT_NE(dup.rootId(), f.rootOf(1));
        ASSERT_TRUE(dup.isImport());
        EXPECT_EQ(dup.importGraphNodeAttributes()->multiplicity, 6);
        // The duplicate refers to the same assembly object as the part, not to a copy.
        EXPECT_EQ(dup.workStep().inputAssembly, f.p);
        // The duplicate is cut from the part's sheet, which now feeds both.
        const Vertex sheet = vertexOf(g, f.rootOf(0));
        EXPECT_TRUE(g.findArc(sheet, p));
        EXPECT_TRUE(g.findArc(sheet, duplicate));
        // The sheet is its one source and it feeds nothing: the packaging stays with the original
        // p.
        EXPECT_EQ(g.inDegree(duplicate), 1U);
        EXPECT_EQ(g.outDegree(duplicate), 0U);
    }
}

TEST(DerivationCore, RebuildingAnInputAssemblyFromItsSources)
{
    // 0 p, 1 q -> 2 top {p, group {q, r} at (0, 5), leaf s}: group and leaf match no source.
    const auto p = plate("p");
    const auto q = plate("q", 20);
    const auto r = plate("r", 30);
    // Not held as a pointer to const, since its position is set after it has been built.
    auto group = assemblyOf({q, r}, "group");
    group->setCoordinateSystem(at(0, 5));
    auto top = Assembly::create();
    top->setName("top");
    top->setCoordinateSystem(at(100));
    // The element type is spelled out because the list mixes pointers to const with the non-const
    // group.
    for (const AssemblyPointer &child : std::vector<AssemblyPointer>{p, group, plate("s")}) {
        top->addSubAssembly(Assembly::deepCopy(*child, top));
    }
    DocumentGraph g = makeGraph("sheetCutting sheetCutting joining", "0>2 1>2");
    setInput(g, 0, p);
    setInput(g, 1, q);
    setInput(g, 2, top);
    setOccurrences(g, 0, 2, top, {0});
    // This source points two levels down, at the q inside the copied group. The rebuild has to
    // open the group to make it a direct child.
    g.arcData(1, 2)->individualSources = {{top->childList()[1]->childList()[0]}};

    g.rebuildInputAssembly(2);
    const auto &rebuilt = g.node(2).workStep().inputAssembly;
    // The vertex gets a new tree, and the old one is left for the comparisons.
    ASSERT_NE(rebuilt, top);
    // The frame of the root survives the rebuild but its name does not. Losing the frame would
    // shift the whole assembly by 100.
    EXPECT_EQ(rebuilt->coordinateSystem(), at(100));
    EXPECT_TRUE(rebuilt->name().empty());
    // p kept, the group dissolved into its children in the top's frame, the leaf gone.
    const auto &children = rebuilt->childList();
    ASSERT_EQ(children.size(), 3U);
    EXPECT_TRUE(vngeo::d3::isIsomorphic(*children[0], *p));
    EXPECT_TRUE(vngeo::d3::isIsomorphic(*children[1], *q));
    // r matches no source either, yet it comes along as a child of the dissolved group. The leaf
    // s, which hung directly under the top, has nothing to dissolve into and is dropped.
    EXPECT_TRUE(vngeo::d3::isIsomorphic(*children[2], *r));
    EXPECT_EQ(children[1]->coordinateSystem(), at(0, 5));
    // The group's offset (0, 5) plus r's place (10, 0) within it.
    EXPECT_EQ(children[2]->coordinateSystem(), at(10, 5));
    EXPECT_EQ(g.arcData(0, 2)->individualSources.at(0).assembly, children[0]);
    // The entry for q now names a direct child, where it named a grandchild before.
    EXPECT_EQ(g.arcData(1, 2)->individualSources.at(0).assembly, children[1]);

    // Every source matched now: nothing changes, not even the node id.
    const GraphNodeId id = g.node(2).nodeId();
    g.rebuildInputAssembly(2);
    EXPECT_EQ(g.node(2).nodeId(), id);
}

TEST(DerivationCore, ExclusiveDownstreamAndLoweredStates)
{
    // 0 -> 1 -> 2, 1 -> 3 <- 4, 3 -> 5: 2 lies only behind 0; 3 has a second source.
    DocumentGraph g = makeGraph("packaging userDefined transform packaging userDefined transform@2",
                                "0>1 1>2 1>3 4>3 3>5");
    // Vertex 3 will be vertex 1 after the removal of 1 and 2, so it is remembered by its root id.
    const GraphNodeRootId three = g.node(3).rootId();
    const GraphNodeId zero = g.node(0).nodeId();
    const GraphNodeId five = g.node(5).nodeId();
    // Removes 1 and 2, which can be reached through 0 alone. Vertex 3 keeps its source 4 and so
    // survives, as does 5 behind it. What remains is 0, 3, 4 and 5, in this order.
    g.removeExclusiveDownstream(zero);
    EXPECT_EQ(typesOf(g), split("packaging packaging userDefined transform"));
    // The vertex the removal starts from is kept without any change.
    EXPECT_EQ(g.node(0).nodeId(), zero);
    EXPECT_EQ(g.node(vertexOf(g, three)).processingState(), State::FillFromSources);
    // Already below the limit: the node stays.
    EXPECT_EQ(g.node(3).nodeId(), five);
}

// ---- reducible components

TEST(ReducibleComponent, EqualsTheClosureOfNetworkx)
{
    ZORV_REQUIRE_PYTHON("networkx");
    std::mt19937 random(1912);
    std::vector<std::pair<DocumentGraph, Vertex>> cases;
    const std::string dir = zorvtest::makeTempDir("reducible");
    {
        // The enclosing block closes the stream before the script is started; otherwise part of
        // the graphs could still be in its buffer when the file is read.
        std::ofstream out(dir + "/graphs.txt");
        for (int i = 0; i < 200; ++i) {
            const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 14)(random);
            DocumentGraph g;
            for (std::size_t v = 0; v < n; ++v) {
                g.addVertex(makeNode(WorkStepType::userDefined));
            }
            out << "graph " << n << "\n";
            // A density drawn per graph gives sparse ones, where the closure stays small, as well
            // as dense ones.
            const double density = std::uniform_real_distribution<double>(0.1, 0.4)(random);
            // Arcs run only from a lower to a higher number, which rules out cycles.
            for (Vertex u = 0; u < n; ++u) {
                for (Vertex v = u + 1; v < n; ++v) {
                    if (std::bernoulli_distribution(density)(random)) {
                        g.addArc(u, v);
                        out << "arc " << u << " " << v << "\n";
                    }
                }
            }
            const Vertex start = std::uniform_int_distribution<Vertex>(0, n - 1)(random);
            out << "start " << start << "\nend\n";
            // The graph is kept beside its start vertex, so line n of the answer can be compared
            // with graph n without parsing the file again.
            cases.emplace_back(std::move(g), start);
        }
    }
    const std::string command = zorvtest::python() + " " + REDUCIBLE_ORACLE_SCRIPT + " " + dir + "/graphs.txt " + dir
        + "/answer.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream answer(dir + "/answer.txt");
    std::size_t index = 0;
    std::size_t nontrivial = 0;
    // One answer line per graph, in the order written. The assertion inside stops at surplus
    // lines, and the comparison of index with the number of cases after the loop finds missing
    // ones.
    for (std::string line; std::getline(answer, line); ++index) {
        ASSERT_LT(index, cases.size());
        std::istringstream in(line);
        std::vector<Vertex> expected;
        for (Vertex v; in >> v;) {
            expected.push_back(v);
        }
        const auto &[g, start] = cases[index];
        const auto component = zorv::reducibleComponent(g, {start});
        // The start vertex comes first in the component. The rest is compared in ascending order,
        // as its sequence is left open here.
        EXPECT_EQ(component.front(), start);
        EXPECT_EQ(sorted(component), expected) << index;
        nontrivial += expected.size() > 1 ? 1 : 0;
    }
    EXPECT_EQ(index, cases.size());
    // Guards against an empty test: in more than 20 of the 200 graphs the closure must reach
    // beyond the start vertex itself.
    EXPECT_GT(nontrivial, 20U);
}

// A sheet feeding three parts 1, 2, 3; part 1 is bent (4) and packed (5) with part 2.
DocumentGraph nestedParts()
{
    // Vertices 6 and 7 are a chain of their own without any arc to the others, so deleting it must
    // leave the rest in its old states.
    DocumentGraph g = makeGraph("sheet sheetCutting sheetCutting sheetCutting sheetBending packaging*1 sheet sheetCutting",
                                "0>1 0>2 0>3 1>4 4>5 2>5 6>7");
    giveFlatParts(g);
    return g;
}

TEST(ReducibleComponent, DerivedGraphs)
{
    struct Case
    {
        const char *name;
        Vertex deleted;
        const char *types;
        // Types of the remaining vertices in CreateSources and in FillFromSources.
        const char *createSources;
        const char *fillFromSources;
    };
    // Vertices 6 and 7 go together whichever of them is named. Deleting the bent part 4 takes the
    // cut part 1 and the sheet 0 with it, which leaves 2, 3, 5, 6 and 7: 2 and 3 have lost their
    // sheet, and 5 has lost one of its two sources.
    const Case cases[] = {
        {"a chain from its last vertex", 7, "sheet sheetCutting sheetCutting sheetCutting sheetBending packaging", "",
         ""},
        {"a chain from its first vertex", 6, "sheet sheetCutting sheetCutting sheetCutting sheetBending packaging", "",
         ""},
        // The shared sheet goes with the part; its other parts create their sources again,
        // and the packaging, fed from elsewhere too, fills again.
        {"one of several nested parts", 4, "sheetCutting sheetCutting packaging sheet sheetCutting",
         "sheetCutting sheetCutting", "packaging"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentGraph g = nestedParts();
        // The graph is const and the result a new one, so g can still be asked for the original
        // root ids below.
        const auto result = zorv::deriveGraphWithoutReducibleComponent(g, g.node(c.deleted).nodeId());
        ASSERT_TRUE(result);
        EXPECT_EQ(typesOf(*result), split(c.types));
        std::vector<std::string> create;
        std::vector<std::string> fill;
        for (const Vertex v : result->vertices()) {
            const auto &n = result->node(v);
            EXPECT_TRUE(g.vertexFromRootId(n.rootId())) << "root ids are kept";
            const std::string type(vnenumNames(WorkStepType{})[static_cast<std::size_t>(n.workStepType())]);
            // Vertices in other states are not collected. Both lists follow the vertex order, as
            // the expected texts do.
            if (n.processingState() == State::CreateSources) {
                create.push_back(type);
            } else if (n.processingState() == State::FillFromSources) {
                fill.push_back(type);
            }
        }
        EXPECT_EQ(create, split(c.createSources));
        EXPECT_EQ(fill, split(c.fillFromSources));
        EXPECT_TRUE(result->isConsistent());
    }
}

TEST(ReducibleComponent, PartsCutOutOfAssembliesAndJoiningsDissolved)
{
    // Deleting p: the assembly keeps q alone, so it dissolves and q becomes the import.
    {
        JoinedParts f;
        // Some project data to show that it is carried over into the derived graph.
        f.g.graphData().setUserData({{"project", 1}});
        const auto result = zorv::deriveGraphWithoutReducibleComponent(f.g, f.g.node(1).nodeId());
        ASSERT_TRUE(result);
        EXPECT_EQ(typesOf(*result), split("sheet sheetCutting"));
        // The sheet and p are gone from the front, so q has moved from vertex 3 to vertex 1.
        const auto &q = result->node(1);
        EXPECT_EQ(q.rootId(), f.rootOf(3));
        ASSERT_TRUE(q.isImport());
        // q takes over the multiplicity 2 of the dissolved assembly, in which it occurred once.
        EXPECT_EQ(q.importGraphNodeAttributes()->multiplicity, 2);
        EXPECT_EQ(result->graphData().userData(), f.g.graphData().userData());
        EXPECT_TRUE(result->isConsistent());
    }
    // With a second part q' the assembly stays and only loses the occurrences of p.
    {
        JoinedParts f;
        const auto q2 = plate("q2", 15);
        // This tree takes the place of the fixture's own. Its children are p, q, q2, p and p,
        // hence the positions 0, 3 and 4 for p below.
        auto root = assemblyOf({f.p, f.q, q2, f.p, f.p}, "frame");
        const Vertex sheet = f.g.addVertex(makeNode(WorkStepType::sheet));
        const Vertex part = f.g.addVertex(makeNode(WorkStepType::sheetCutting));
        f.g.addArc(sheet, part);
        f.g.addArc(part, 4);
        setInput(f.g, part, q2);
        setInput(f.g, 4, root);
        // All three arcs into the assembly are set anew, as the entries made by the fixture point
        // at children of the old tree.
        setOccurrences(f.g, 1, 4, root, {0, 3, 4});
        setOccurrences(f.g, 3, 4, root, {1});
        setOccurrences(f.g, part, 4, root, {2});
        // Called a second time for the new cutting step, which has no flat representation yet.
        giveFlatParts(f.g);
        // Makes sure that an inconsistency found in the result comes from the derivation and not
        // from the set-up.
        ASSERT_TRUE(f.g.isConsistent());
        // Starts at the sheet this time. Its only target p goes with it, and with p its
        // occurrences in the assembly.
        const auto result = zorv::deriveGraphWithoutReducibleComponent(f.g, f.g.node(0).nodeId());
        ASSERT_TRUE(result);
        const Vertex assembly = vertexOf(*result, f.rootOf(4));
        const auto &n = result->node(assembly);
        EXPECT_EQ(n.processingState(), State::FillFromSources);
        ASSERT_EQ(n.workStep().inputAssembly->subAssemblyCount(), 2U);
        EXPECT_TRUE(vngeo::d3::isIsomorphic(*n.workStep().inputAssembly->childList()[0], *f.q));
        EXPECT_TRUE(vngeo::d3::isIsomorphic(*n.workStep().inputAssembly->childList()[1], *q2));
        EXPECT_TRUE(result->isConsistent());
    }
    // A joining that loses every source dissolves; its target, fed from elsewhere too,
    // fills again.
    {
        DocumentGraph g = makeGraph("transform packaging joining*1 userDefined userDefined", "0>1 0>2 2>3 4>3");
        const auto result = zorv::deriveGraphWithoutReducibleComponent(g, g.node(1).nodeId());
        ASSERT_TRUE(result);
        EXPECT_EQ(typesOf(*result), split("userDefined userDefined"));
        // Vertices 0, 1 and 2 are gone, so this is the former vertex 3. It has lost the joining
        // but still has the last userDefined vertex as a source, through the one arc that remains.
        EXPECT_EQ(result->node(0).processingState(), State::FillFromSources);
        EXPECT_EQ(result->arcCount(), 1U);
    }
    // The component and its sources are the whole graph: empty, with the graph data kept.
    {
        DocumentGraph g = makeGraph("sheet sheetCutting joining*1", "0>1 1>2");
        giveFlatParts(g);
        // Differs from the version 2 that deriveGraphWithoutNodes gives to an emptied graph, so
        // the check below shows that the data was really kept.
        g.graphData().setStructureVersion(1);
        const auto result = zorv::deriveGraphWithoutReducibleComponent(g, g.node(1).nodeId());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->vertexCount(), 0U);
        EXPECT_EQ(result->graphData().structureVersion(), 1U);
    }
}

TEST(ReducibleComponent, GrownArticlesShareTheRecordOfTheirFirstVertex)
{
    // 0 cut -> 1 userDefined -> 2 transform, and 3 cut -> 2: removing 3 makes 0..2 one article.
    DocumentGraph g = makeGraph("sheet sheetCutting userDefined transform sheet sheetCutting", "0>1 1>2 2>3 4>5 5>3");
    // The vertices that matter here are 1, 2 and 3, the cut part, the userDefined step and the
    // transform, and 5, the second cut part with its sheet 4. The two sources of 3 make it an
    // article separate from the chain before it.
    giveFlatParts(g);
    // Only this record has user data, so the result shows which of the records was taken over.
    const auto first = std::make_shared<const zorv::ArticleAttributes>(zorv::ArticleAttributes{{{"name", "a"}}});
    const auto last = std::make_shared<const zorv::ArticleAttributes>();
    const auto other = std::make_shared<const zorv::ArticleAttributes>();
    // Vertices 1 and 2 form one article and so point to the same record, not to equal ones.
    for (const Vertex v : {1, 2}) {
        changeNode(g, v, [&first](zorv::GraphNode &n) { n.setArticleAttributes(first); });
    }
    changeNode(g, 3, [&last](zorv::GraphNode &n) { n.setArticleAttributes(last); });
    changeNode(g, 5, [&other](zorv::GraphNode &n) { n.setArticleAttributes(other); });
    ASSERT_TRUE(g.isConsistent());
    // Sheet 4 goes along with vertex 5. Vertex 3 then has 2 as its only source and joins the
    // article of 1 and 2.
    const auto result = zorv::deriveGraphWithoutReducibleComponent(g, g.node(5).nodeId());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->vertexCount(), 4U);
    const auto &shared = result->node(1).articleAttributes();
    ASSERT_TRUE(shared);
    // The merged article gets a new record with the data of the first, so the input graph and the
    // result do not share one.
    EXPECT_NE(shared, first);
    EXPECT_EQ(shared->userData, first->userData);
    EXPECT_EQ(result->node(2).articleAttributes(), shared);
    EXPECT_EQ(result->node(3).articleAttributes(), shared);
    EXPECT_TRUE(result->isConsistent());
}

// ---- deleting node lists

TEST(DeletingNodes, ListsOfNodes)
{
    // 0 sheet, 1 p, 2 sheet, 3 q, 4 import assembly; 5 packaging of the assembly with a
    // transform 6 behind it; 7 a transform behind a shared packaging 8.
    struct Case
    {
        const char *name;
        // The order in which the nodes are named, repetitions included, is part of what is tested.
        std::vector<Vertex> deleted;
        bool succeeds;
        const char *types;
    };
    // A sheet cannot be deleted by itself, but it may be in the list when its part is there too,
    // even if it is named first as in {0, 1}. Deleting {4, 3, 2} leaves 0 and 1: the parts outlive
    // their assembly, then q goes with its sheet. The packaging 5 and the transform 6 depend on
    // the assembly alone and vanish with it.
    const Case cases[] = {
        {"the empty list", {}, false, ""},
        {"a sheet that is still there", {0}, false, ""},
        // The assembly keeps q alone and dissolves, with what lies only behind it.
        {"a sheet after the part that took it along", {0, 1}, true, "sheet sheetCutting"},
        {"the same node twice", {6, 6}, true, "sheet sheetCutting sheet sheetCutting joining packaging"},
        {"a packaging with what lies behind it", {5}, true, "sheet sheetCutting sheet sheetCutting joining"},
        {"the imported assembly", {4}, true, "sheet sheetCutting sheet sheetCutting"},
        {"a part and its sheet and the assembly", {4, 3, 2}, true, "sheet sheetCutting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JoinedParts f;
        const Vertex pack = f.g.addVertex(makeNode(WorkStepType::packaging));
        const Vertex behind = f.g.addVertex(makeNode(WorkStepType::transform));
        f.g.addArc(4, pack);
        f.g.addArc(pack, behind);
        std::vector<GraphNodeId> ids;
        for (const Vertex v : c.deleted) {
            ids.push_back(f.g.node(v).nodeId());
        }
        // The call gets a copy to work on, so the fixture stays whole whatever happens to the
        // argument.
        DocumentGraph working(f.g);
        const auto result = zorv::deriveGraphWithoutNodes(working, ids);
        ASSERT_EQ(result.has_value(), c.succeeds);
        // A refused deletion gives no graph, so there are no types to compare.
        if (result) {
            EXPECT_EQ(typesOf(*result), split(c.types));
        }
    }
}

TEST(DeletingNodes, JoiningsDeleteOnlyAsImportsOrSubAssemblies)
{
    // 0 p -> 1 sub {p, p} -> 2 top {sub, q} <- 3 q; the top is no import in the second case.
    for (const bool topIsImport : {true, false}) {
        SCOPED_TRACE(topIsImport ? "import" : "no import");
        const auto p = plate("p");
        const auto q = plate("q", 20);
        const auto sub = assemblyOf({p, p}, "sub");
        const auto top = assemblyOf({sub, q}, "top");
        DocumentGraph g = makeGraph(topIsImport ? "sheetCutting joining joining*1 sheetCutting"
                                                : "sheetCutting joining joining sheetCutting",
                                    "0>1 1>2 3>2");
        setInput(g, 0, p);
        setInput(g, 1, sub);
        setInput(g, 2, top);
        setInput(g, 3, q);
        setOccurrences(g, 0, 1, sub, {0, 1});
        setOccurrences(g, 1, 2, top, {0});
        setOccurrences(g, 3, 2, top, {1});
        const GraphNodeRootId topRoot = g.node(2).rootId();

        // Each deletion starts from its own copy, so the attempt on the top cannot influence the
        // one on the sub-assembly.
        DocumentGraph topWorking(g);
        EXPECT_EQ(zorv::deriveGraphWithoutNodes(topWorking, {g.node(2).nodeId()}).has_value(), topIsImport);

        // The sub-assembly is bridged into the top: p feeds the top with both occurrences,
        // which now sit in the top itself beside q.
        DocumentGraph subWorking(g);
        // Unlike the top, the sub-assembly can be deleted in both rounds, since it has a target to
        // be bridged into.
        const auto result = zorv::deriveGraphWithoutNodes(subWorking, {g.node(1).nodeId()});
        ASSERT_TRUE(result);
        const Vertex t = vertexOf(*result, topRoot);
        EXPECT_EQ(result->node(t).processingState(), State::FillFromSources);
        const auto &rebuilt = result->node(t).workStep().inputAssembly;
        // The two p from the dissolved sub-assembly and q beside them.
        ASSERT_EQ(rebuilt->subAssemblyCount(), 3U);
        // With vertex 1 gone, p is still vertex 0, the top is 1 and q has moved from 3 to 2.
        const auto &bridged = result->arcData(0, t)->individualSources;
        ASSERT_EQ(bridged.size(), 2U);
        EXPECT_EQ(bridged[0].assembly, rebuilt->childList()[0]);
        EXPECT_EQ(bridged[1].assembly, rebuilt->childList()[1]);
        EXPECT_EQ(result->arcData(2, t)->individualSources.at(0).assembly, rebuilt->childList()[2]);
        // The sub-assembly stood at the origin of the top, so the second p keeps the x = 10 it had
        // inside it.
        EXPECT_EQ(rebuilt->childList()[1]->coordinateSystem(), at(10));
    }
}

TEST(DeletingNodes, EveryVertexLeavesAnEmptyGraphOfTheCurrentStructure)
{
    JoinedParts f;
    f.g.graphData().setUserData({{"project", "x"}});
    // Set to a version other than the expected one, so that a value simply carried over would be
    // noticed.
    f.g.graphData().setStructureVersion(0);
    std::vector<GraphNodeId> all;
    for (const Vertex v : f.g.vertices()) {
        all.push_back(f.g.node(v).nodeId());
    }
    // One node is named twice. The check for a complete deletion must not be misled by a list
    // longer than the graph.
    all.push_back(all.front());
    DocumentGraph working(f.g);
    const auto result = zorv::deriveGraphWithoutNodes(working, all);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->vertexCount(), 0U);
    // Deleting everything starts afresh: the user data is dropped and the version is set to 2.
    // deriveGraphWithoutReducibleComponent, in contrast, keeps the graph data even when no vertex
    // is left.
    EXPECT_TRUE(result->graphData().userData().isEmpty());
    EXPECT_EQ(result->graphData().structureVersion(), 2U);
}

TEST(DeletingNodes, SuccessfulDeletionsOfEveryVertexLeaveConsistentGraphs)
{
    const JoinedParts f;
    ASSERT_TRUE(f.g.isConsistent());
    for (const Vertex v : f.g.vertices()) {
        DocumentGraph working(f.g);
        const auto result = zorv::deriveGraphWithoutNodes(working, {f.g.node(v).nodeId()});
        // Some single deletions are refused, such as that of a sheet whose part stays, so only
        // results that exist are checked.
        if (result) {
            EXPECT_TRUE(result->isConsistent()) << v;
        }
        const auto component = zorv::deriveGraphWithoutReducibleComponent(f.g, f.g.node(v).nodeId());
        // Unlike the deletion of lists, taking out a reducible component must succeed from every
        // vertex of this graph.
        ASSERT_TRUE(component);
        EXPECT_TRUE(component->isConsistent()) << v;
    }
    // The second graph adds what the fixture lacks: a sheet shared by several parts, a bending
    // step and a chain without connection to the rest.
    const DocumentGraph nested = nestedParts();
    for (const Vertex v : nested.vertices()) {
        const auto component = zorv::deriveGraphWithoutReducibleComponent(nested, nested.node(v).nodeId());
        ASSERT_TRUE(component);
        EXPECT_TRUE(component->isConsistent()) << v;
    }
}

} // namespace

/*
 * Checks the document graph and its helpers on small graphs written as text, and on seeded random
 * graphs against slower reference versions kept here. In the text, "joining*2@3" is a vertex with
 * import multiplicity 2 at state 3, and "1>0*4" an arc from 1 to 0 of weight 4; a vertex without
 * "@" starts Finished. Vertices are positions that move down when lower ones are removed, so tests
 * note node or root ids first and compare afterwards. Nodes are shared between graph copies and
 * replaced rather than edited in place, which is why an unchanged node id or pointer serves as
 * proof that an operation left a vertex alone.
 */
#include "graphfixture.hpp"

#include "vncad/bendgraph.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphhelpers.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace {

using namespace graphtest;
using vngraph::Vertex;
using zorv::DocumentGraph;
using zorv::GraphNode;
using State = zorv::GraphNodeProcessingState;
using zorv::cam::WorkStepType;
using Articles = std::vector<zorv::Article>;

// Each call makes a new object, so two records of the same name are still different records
// wherever the pointers are compared.
std::shared_ptr<const zorv::ArticleAttributes> record(const QString &name)
{
    return std::make_shared<const zorv::ArticleAttributes>(zorv::ArticleAttributes{{{"name", name}}});
}

// A null record is accepted and leaves the vertex without one.
void setRecord(DocumentGraph &g, Vertex v, std::shared_ptr<const zorv::ArticleAttributes> r)
{
    changeNode(g, v, [&r](GraphNode &n) { n.setArticleAttributes(r); });
}

// A snapshot in vertex order. Comparing two of them shows both moved positions and replaced nodes,
// since a replaced node has another id.
std::vector<zorv::GraphNodeId> nodeIds(const DocumentGraph &g)
{
    std::vector<zorv::GraphNodeId> ids;
    for (const Vertex v : g.vertices()) {
        ids.push_back(g.node(v).nodeId());
    }
    return ids;
}

// ---- values and lookups

TEST(DocumentGraph, EmptyGraphLookups)
{
    const DocumentGraph g;
    // A node that no graph holds, so its ids have to be unknown to the lookups.
    const auto probe = GraphNode::create();
    EXPECT_FALSE(g.vertexFromNodeId(probe->nodeId()));
    EXPECT_FALSE(g.vertexFromRootId(probe->rootId()));
    EXPECT_FALSE(g.vertexFromInputAssembly(*vngeo::d3::Assembly::create()));
    // With no vertices the condition holds for lack of a counterexample, and the maximum falls
    // back to 0.
    EXPECT_TRUE(g.allNodesFinished());
    EXPECT_EQ(g.maxStateValue(), 0);
    EXPECT_EQ(g.sourceCount(*probe), 0u);
    EXPECT_TRUE(g.articles().empty());
    EXPECT_TRUE(g.isAcyclic());
    EXPECT_TRUE(g.isConsistent());
    EXPECT_EQ(g.graphData().structureVersion(), 2u);
    EXPECT_TRUE(g.graphData().userData().isEmpty());
}

TEST(DocumentGraph, LookupsFindTheFirstVertexAndFollowRemovals)
{
    DocumentGraph g = makeGraph("userDefined userDefined userDefined userDefined userDefined userDefined", "0>1 2>3");
    // Vertex 4 becomes a second version of vertex 1's root.
    g.setNode(4, GraphNode::createDerived(g.node(1)));
    // A derived node keeps the root id and gets a node id of its own. The root id is now held by 1
    // and 4 and the lower one is found, while the node id leads to 4 alone.
    EXPECT_EQ(g.vertexFromRootId(g.node(4).rootId()), 1u);
    EXPECT_EQ(g.vertexFromNodeId(g.node(4).nodeId()), 4u);

    const auto fifth = g.node(5).nodeId();
    // Vertices 4 and 5 move down to 3 and 4. The arc 2>3 goes with its target, which leaves 0>1 as
    // the only arc.
    g.removeVertices({3});
    EXPECT_EQ(g.vertexFromNodeId(fifth), 4u);
    EXPECT_EQ(g.arcCount(), 1u);
    EXPECT_EQ(g.sourceCount(g.node(1)), 1u);

    changeNode(g, 2, [](GraphNode &n) { n.setProcessingStateField(State::CreateSources); });
    EXPECT_FALSE(g.allNodesFinished());
}

TEST(DocumentGraph, TypeQueriesAndMaxStateValue)
{
    const DocumentGraph g = makeGraph("sheet sheetCutting joining userDefinedBase tube packaging");
    // Both tables are indexed by vertex, in the order of the types above. A sheet and a tube are
    // semimanufactured and bound an article; joining and userDefinedBase only bound one.
    const bool boundary[] = {true, false, true, true, true, false};
    const bool semi[] = {true, false, false, false, true, false};
    for (Vertex v = 0; v < g.vertexCount(); ++v) {
        EXPECT_EQ(g.isArticleBoundaryVertex(v), boundary[v]) << v;
        EXPECT_EQ(g.isSemimanufacturedVertex(v), semi[v]) << v;
    }
    DocumentGraph h = g;
    // The two values belong to different states and different vertices; the maximum runs over both
    // and gives 2.
    changeNode(h, 3, [](GraphNode &n) { n.stateValue(State::FillFromSources) = 1; });
    changeNode(h, 4, [](GraphNode &n) { n.stateValue(State::CreateSources) = 2; });
    EXPECT_EQ(h.maxStateValue(), 2);
}

TEST(DocumentGraph, ArcsWeightsAndEquality)
{
    DocumentGraph g = makeGraph("userDefined userDefined userDefined", "0>1 1>2*3");
    // An arc without individual sources still weighs 1, otherwise it would wipe out the
    // multiplicity of everything above it.
    EXPECT_EQ(zorv::arcWeight(*g.arcData(0, 1)), 1);
    EXPECT_EQ(zorv::arcWeight(*g.arcData(1, 2)), 3);
    EXPECT_EQ(g.arcData(0, 2), nullptr);
    // One arc per ordered pair; an arc to a missing vertex is refused.
    EXPECT_FALSE(g.addArc(0, 1).second);
    EXPECT_THROW(g.addArc(0, 7), std::out_of_range);
    // Neither the repeated pair nor the refused arc has left anything behind.
    EXPECT_EQ(g.arcCount(), 2u);

    const auto a = vngeo::d3::Assembly::create();
    const auto twin = vngeo::d3::Assembly::create();
    // Sources are compared by the assembly they point at and by their number: a freshly created
    // twin differs, and so does the same assembly listed twice.
    const zorv::ArcData one{{{a}}};
    EXPECT_EQ(one, (zorv::ArcData{{{a}}}));
    EXPECT_NE(one, (zorv::ArcData{{{twin}}}));
    EXPECT_NE(one, (zorv::ArcData{{{a}, {a}}}));
}

TEST(DocumentGraph, CopiesShareNodesAndHaveKeysOfTheirOwn)
{
    const DocumentGraph g = makeGraph("sheet sheetCutting", "0>1");
    const DocumentGraph copy = g;
    // The copy holds the same node pointers, not copies of the nodes.
    EXPECT_EQ(copy[0], g[0]);
    EXPECT_EQ(copy.arcCount(), 1u);
    DocumentGraph source = g;
    const auto moved = std::make_shared<const DocumentGraph>(std::move(source));
    EXPECT_EQ((*moved)[1], g[1]);
    EXPECT_EQ(moved->arcCount(), 1u);
    EXPECT_NE(zorv::graphKey(moved), zorv::graphKey(g));

    // Keys have the form "0x" followed by lowercase hexadecimal digits. The value must not be 0,
    // because "0x0" is the key of a null graph.
    const QString key = zorv::graphKey(g);
    EXPECT_NE(key, zorv::graphKey(copy));
    EXPECT_TRUE(key.startsWith("0x"));
    EXPECT_EQ(key.mid(2), key.mid(2).toLower());
    bool hex = false;
    EXPECT_GT(key.mid(2).toULongLong(&hex, 16), 0u);
    EXPECT_TRUE(hex);
    EXPECT_EQ(zorv::graphKey(std::shared_ptr<const DocumentGraph>{}), "0x0");

    // A key never recurs, also when a new value takes the memory of a released one.
    std::set<QString> keys;
    for (int i = 0; i < 100; ++i) {
        // The value is released at the end of each turn, so the next one may get the same address.
        // A key made from the address alone would then repeat and the insert would fail.
        auto value = std::make_shared<const DocumentGraph>(g);
        EXPECT_TRUE(keys.insert(zorv::graphKey(value)).second);
    }
}

// ---- multiplicities

TEST(DocumentGraph, Multiplicities)
{
    // Each case asks one vertex for its multiplicity and for the part of the answer that comes
    // from its sources alone.
    struct Case
    {
        const char *name;
        const char *vertices;
        const char *arcs;
        Vertex vertex;
        std::int32_t multiplicity;
        std::int32_t upstream;
    };
    // Each target contributes its own multiplicity times the arc weight. The part welded four
    // times gives 2 * 4 = 8, and the shared part gives 2 * 3 + 2 * 3 = 12 over its two
    // sub-assemblies. When the targets give nothing, the value comes from upstream: packaging with
    // weight 2 behind an import of 3 gives 6.
    const Case cases[] = {
        {"part welded four times into an assembly of two", "joining*2 sheetBending", "1>0*4", 1, 8, 0},
        {"arc without individual sources", "joining*2 sheetBending", "1>0", 1, 2, 0},
        {"import answers its own", "joining*2 sheetBending", "1>0", 0, 2, 2},
        {"shared part of two sub-assemblies", "joining*2 joining joining sheetBending", "1>0 2>0 3>1*3 3>2*3", 3, 12,
         0},
        {"only a packaging target: from the sources", "userDefined*3 transform packaging", "0>1 1>2", 1, 3, 3},
        {"packaging: weighted sum from upstream", "userDefined*3 transform packaging", "0>1 1>2*2", 2, 6, 6},
        {"targets of multiplicity 0: from the sources", "userDefined*5 transform joining*0", "0>1 1>2", 1, 5, 5},
        {"not connected to an import", "sheetCutting sheetBending", "0>1", 0, 0, 0},
    };
    for (const Case &c : cases) {
        const DocumentGraph g = makeGraph(c.vertices, c.arcs);
        EXPECT_EQ(g.multiplicity(c.vertex), c.multiplicity) << c.name;
        EXPECT_EQ(g.upstreamMultiplicity(c.vertex), c.upstream) << c.name;
    }
}

TEST(DocumentGraph, MultiplicityOfDeeplySharedPartsIsComputedOnce)
{
    // 30 levels of two assemblies, each holding both of the level below: 2^30 paths lead
    // from the bottom to the top, which the plain recursion would walk one by one.
    std::string vertices = "joining*1";
    std::ostringstream arcs;
    for (int level = 1; level <= 30; ++level) {
        vertices += " joining joining";
        // Level 1 has the vertices 1 and 2, level 30 has 59 and 60. At level 1 both feed the top
        // vertex 0, from level 2 on each feeds both vertices a - 2 and a - 1 of the level above.
        const int a = 2 * level - 1;
        for (const int above : level == 1 ? std::vector<int>{0} : std::vector<int>{a - 2, a - 1}) {
            arcs << ' ' << a << '>' << above << ' ' << a + 1 << '>' << above;
        }
    }
    const DocumentGraph g = makeGraph(vertices, arcs.str());
    // Level 1 has multiplicity 1 and each further level doubles it, so level 30 reaches 2^29,
    // which still fits 32 signed bits.
    EXPECT_EQ(g.multiplicity(59), 1 << 29);
    EXPECT_EQ(g.multiplicity(60), 1 << 29);
    // Each joining vertex starts an article of its own: the top and 30 pairs make 61.
    EXPECT_EQ(g.articles().size(), 61u);
    EXPECT_TRUE(g.isConsistent());
}

// ---- articles

TEST(DocumentGraph, ArticlesOfChainsAndSplits)
{
    struct Case
    {
        const char *name;
        const char *vertices;
        const char *arcs;
        Vertex vertex;
        zorv::Article article;
    };
    const char *chain = "sheet sheetCutting sheetBending joining*1";
    // An article runs along single arcs while the multiplicity stays the same. In "0>1 1>2*2 2>3"
    // with an assembly of 2, the bend has 2 and the cut 4, so the cut and the bend are separate
    // articles. A joining vertex can begin a chain but does not continue one from its sources.
    const Case cases[] = {
        {"bending in a chain", chain, "0>1 1>2 2>3", 2, {1, 2}},
        {"cutting in a chain", chain, "0>1 1>2 2>3", 1, {1, 2}},
        {"sheet alone", chain, "0>1 1>2 2>3", 0, {0}},
        {"joining starts its article", chain, "0>1 1>2 2>3", 3, {3}},
        {"multiplicity 4 into 2 splits", "sheet sheetCutting sheetBending joining*2", "0>1 1>2*2 2>3", 1, {1}},
        {"multiplicity 2 after a split", "sheet sheetCutting sheetBending joining*2", "0>1 1>2*2 2>3", 2, {2}},
        {"joining source taken in first", "joining*1 userDefined", "0>1", 1, {0, 1}},
        {"no chain into a userDefinedBase target", "userDefined userDefinedBase*1", "0>1", 0, {0}},
        {"two targets end the chain", "sheetCutting*1 userDefined*1 userDefined*1", "0>1 0>2", 0, {0}},
    };
    for (const Case &c : cases) {
        const DocumentGraph g = makeGraph(c.vertices, c.arcs);
        EXPECT_EQ(g.article(c.vertex), c.article) << c.name;
        // The membership query has to agree with the list, also for the asked vertex itself.
        for (const Vertex x : c.article) {
            EXPECT_TRUE(g.articleContains(c.vertex, x)) << c.name;
        }
    }
}

// A seeded graph of 1 to `most` vertices of five kinds at random states, with arcs from
// lower to higher positions only, as chains, fans and diamonds come.
DocumentGraph randomAcyclicGraph(std::mt19937 &random, int most)
{
    const WorkStepType kinds[] = {WorkStepType::sheet, WorkStepType::sheetCutting, WorkStepType::sheetBending,
                                  WorkStepType::joining, WorkStepType::userDefined};
    // Remainders of the raw generator output are used instead of distributions, so a seed gives
    // the same graphs with each standard library.
    const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
    DocumentGraph g;
    for (int i = 0; i < n; ++i) {
        auto node = GraphNode::create();
        node->workStep().type = kinds[random() % 5];
        node->setProcessingStateField(static_cast<State>(random() % 6));
        g.addVertex(std::move(node));
    }
    // The loop starts at 1 because vertex 0 has no lower position to draw a source from. Sources
    // lie below t, so no cycle can arise.
    for (int t = 1; t < n; ++t) {
        // At most two sources per vertex. If the same source is drawn twice, the second arc is
        // refused and one remains.
        for (int k = static_cast<int>(random() % 3); k > 0; --k) {
            g.addArc(random() % static_cast<unsigned>(t), static_cast<Vertex>(t));
        }
    }
    return g;
}

// The former layering, frozen as the reference: rounds over the articles still waiting,
// each taking those that no waiting article feeds (all of them on a cycle).
Articles layeredByRounds(Articles working, const DocumentGraph &g)
{
    Articles result;
    while (!working.empty()) {
        std::vector<bool> fed(working.size(), false);
        for (const zorv::Article &q : working) {
            // Articles are linked from the last vertex of one to the first vertex of the next;
            // arcs that leave or enter in the middle play no part here.
            for (const Vertex t : g.targets(q.back())) {
                for (std::size_t i = 0; i < working.size(); ++i) {
                    fed[i] = fed[i] || working[i].front() == t;
                }
            }
        }
        Articles layer;
        Articles rest;
        for (std::size_t i = 0; i < working.size(); ++i) {
            (fed[i] ? rest : layer).push_back(working[i]);
        }
        // On a cycle each waiting article is fed by another, so no layer would come out and the
        // loop would not end. Taking the whole rest finishes it.
        if (layer.empty()) {
            layer = std::move(rest);
            rest.clear();
        }
        // The sort has to be stable: articles of equal length keep the order in which they were
        // found, and the comparison in the test depends on it.
        std::stable_sort(layer.begin(), layer.end(),
                         [](const zorv::Article &a, const zorv::Article &b) { return a.size() > b.size(); });
        result.insert(result.end(), layer.begin(), layer.end());
        working = std::move(rest);
    }
    return result;
}

// Seeded graphs of chains, fans, diamonds and cycles: the articles come in the layers and
// order that rounds over the waiting articles give (the articles found in vertex order).
TEST(DocumentGraph, ArticleLayersMatchRoundsOverTheWaitingArticles)
{
    std::mt19937 random(5613);
    for (int round = 0; round < 300; ++round) {
        DocumentGraph g = randomAcyclicGraph(random, 40);
        const auto n = static_cast<int>(g.vertexCount());
        // Every fourth graph gets arcs back up, which may close cycles.
        for (int k = round % 4 == 0 ? 1 + static_cast<int>(random() % 3) : 0; k > 0; --k) {
            const auto u = static_cast<Vertex>(random() % static_cast<unsigned>(n));
            // The target is drawn from 0 to u, so u itself can come up as well.
            g.addArc(u, random() % (u + 1));
        }
        const Articles layered = g.articles();
        Articles found = layered;
        // Brings the articles back into the order in which they are found, by lowest vertex,
        // because the reference breaks ties by that order. The smallest member is used since an
        // arc back can put a higher vertex in front.
        std::sort(found.begin(), found.end(), [](const zorv::Article &a, const zorv::Article &b) {
            return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
        });
        ASSERT_EQ(layered, layeredByRounds(found, g)) << "round " << round;
    }
}

TEST(DocumentGraph, ArticlesComeInLayersLongerFirst)
{
    const DocumentGraph g = makeGraph("sheet sheetCutting sheetCutting sheetBending joining*1",
                                      "0>1 0>2 1>3 2>4 3>4");
    // The sheet is free first. It feeds the cuts 1 and 2, whose articles form the second layer
    // with the longer {1, 3} in front. The assembly waits for both and comes last.
    EXPECT_EQ(g.articles(), (Articles{{0}, {1, 3}, {2}, {4}}));
    const auto nodes = g.articleNodes();
    ASSERT_EQ(nodes.size(), 4u);
    // The node lists run parallel to articles(), with the same positions and the same pointers.
    EXPECT_EQ(nodes[1], (std::vector<zorv::NodePointer>{g[1], g[3]}));
    // Vertices 1 and 2 share a source and a layer, but not an article.
    EXPECT_FALSE(g.articleContains(1, 2));
}

// ---- consistency: a consistent graph, then each rule broken once

// A representation with the given numbers of bend lines and bend zones.
std::shared_ptr<const zorv::cam::TwoDimRepresentation> withBends(std::size_t lines, std::size_t zones)
{
    // Only the counts matter to the checks, so the lines and zones are left as default elements.
    zorv::cam::TwoDimRepresentation r;
    r.bendLines.resize(lines);
    r.bendZones.resize(zones);
    return std::make_shared<const zorv::cam::TwoDimRepresentation>(std::move(r));
}

// A bend graph of three flanges in a row: two bends.
std::shared_ptr<const vncad::bendgraph::BendGraph> twoBends()
{
    // Flanges are the vertices and bends the edges, so three flanges in a row match a
    // representation with two bend lines and two bend zones.
    vncad::bendgraph::BendGraph graph(3);
    boost::add_edge(0, 1, graph);
    boost::add_edge(1, 2, graph);
    return std::make_shared<const vncad::bendgraph::BendGraph>(std::move(graph));
}

// Holds a consistent graph together with the objects its nodes point at, so that a test can break
// one relation at a time. SetUp replaces the equivalence service once per test, while build() can
// be called again to get a fresh graph within a test.
class Consistency : public ::testing::Test
{
protected:
    // sheet -> cut -> bend -> assembly; the bend's part sits in the assembly once.
    void SetUp() override
    {
        zorv::cam::Services stubs;
        // With this stub two representations are equivalent only if they are the same object. A
        // plain copy is then enough to break rule 10, without computing any geometry.
        stubs.isEquivalent = [](const auto &a, const auto &b) { return &a == &b; };
        previous = zorv::cam::setServices(std::move(stubs));
        build();
    }
    // The services are global. Without putting the earlier ones back, later tests in the same
    // process would run with the stub.
    void TearDown() override { zorv::cam::setServices(previous); }

    void build()
    {
        g = makeGraph("sheet sheetCutting sheetBending joining*1", "0>1 1>2 2>3");
        root = vngeo::d3::Assembly::create();
        auto child = vngeo::d3::Assembly::create(root);
        // The pointer is copied before child is moved into the root, because child is empty
        // afterwards.
        part = child;
        root->addSubAssembly(std::move(child));
        flat = withBends(2, 2);
        bends = twoBends();
        // Vertices 1 and 2 form one article. They have to hold the very same representation and
        // bend graph, since the stub compares addresses and rule 10 refuses a second bend graph
        // even if it is equal.
        for (const Vertex v : {1, 2}) {
            changeNode(g, v, [this](GraphNode &n) {
                n.workStep().inputAssembly = part;
                n.workStep().twoDimRep = flat;
                n.workStep().internalDetails.bendGraph = bends;
            });
        }
        changeNode(g, 3, [this](GraphNode &n) { n.workStep().inputAssembly = root; });
        // The individual source must lie inside the target's input assembly: part is a
        // sub-assembly of root, which vertex 3 holds.
        g.arcData(2, 3)->individualSources = {{part}};
    }

public:
    // Public because the breaking functions reach these members through a Consistency reference,
    // which protected access from a derived test class does not allow.
    zorv::cam::Services previous;
    DocumentGraph g;
    std::shared_ptr<vngeo::d3::Assembly> root;
    std::shared_ptr<const vngeo::d3::Assembly> part;
    std::shared_ptr<const zorv::cam::TwoDimRepresentation> flat;
    std::shared_ptr<const vncad::bendgraph::BendGraph> bends;
};

TEST_F(Consistency, TheFixtureIsConsistent)
{
    EXPECT_TRUE(g.isConsistent());
    // Rule 7 does not look at unfinished ends.
    changeNode(g, 2, [](GraphNode &n) { n.workStep().inputAssembly.reset(); n.setProcessingStateField(State::CreateSources); });
    changeNode(g, 3, [](GraphNode &n) { n.setProcessingStateField(State::FillFromSources); });
    EXPECT_TRUE(g.isConsistent());
}

// A representation read back from a document has no overlapping areas: an article whose
// other node was computed again (and holds them) stays consistent.
TEST_F(Consistency, OverlappingAreasCountOnlyWhereBothHoldThem)
{
    // The stub would call any two separate representations different, so the real comparison is
    // needed here. TearDown still restores the services saved in SetUp.
    zorv::cam::setServices({.isEquivalent = zorv::cam::defaultServices().isEquivalent});
    const auto withAreas = [this](double side) {
        // A copy of the shared representation that differs from it in the overlapping areas alone.
        auto r = *flat;
        r.overlappingAreas = {{vngeo::d2::createRectangle(0, 0, side, side), {}}};
        return std::make_shared<const zorv::cam::TwoDimRepresentation>(std::move(r));
    };
    changeNode(g, 1, [&](GraphNode &n) { n.workStep().twoDimRep = withAreas(2); });
    EXPECT_TRUE(g.isConsistent()) << "reloaded bend step, recomputed cut";
    // Now the cut holds a square of side 2 and the bend one of side 3, so the areas are compared
    // and differ.
    changeNode(g, 2, [&](GraphNode &n) { n.workStep().twoDimRep = withAreas(3); });
    EXPECT_FALSE(g.isConsistent()) << "both hold areas, and they differ";
}

TEST_F(Consistency, EachRuleBrokenOnce)
{
    using Break = std::function<void(Consistency &)>;
    // The number in front of each name is the rule the case is meant to break. The check answers
    // only true or false, so a new case should leave the other rules intact, or it proves nothing
    // about its own.
    const std::pair<const char *, Break> cases[] = {
        {"1: a node held by two vertices", [](Consistency &f) { f.g.setNode(3, f.g[0]); }},
        {"1: a vertex without node", [](Consistency &f) { f.g.setNode(3, nullptr); }},
        {"2: a directed cycle",
         [](Consistency &f) {
             // The cycle is made of two vertices of its own, so the chain of the fixture stays as
             // it is.
             const Vertex a = f.g.addVertex(makeNode(WorkStepType::userDefined));
             const Vertex b = f.g.addVertex(makeNode(WorkStepType::userDefined));
             f.g.addArc(a, b);
             f.g.addArc(b, a);
         }},
        {"3: raw material past CreateSources with a source",
         [](Consistency &f) { f.g.addArc(f.g.addVertex(makeNode(WorkStepType::userDefined)), 0); }},
        {"4: two articles share a record",
         [](Consistency &f) {
             // Vertices 0 and 3 belong to different articles, so one record object on both is
             // shared across articles.
             const auto r = record("shared");
             setRecord(f.g, 0, r);
             setRecord(f.g, 3, r);
         }},
        {"4: one article holds two records", [](Consistency &f) { setRecord(f.g, 2, record("second")); }},
        {"5: two initial nodes in an article",
         [](Consistency &f) {
             // The cut and the bend are one article, so marking both gives it two initial nodes.
             for (const Vertex v : {1, 2}) {
                 changeNode(f.g, v, [](GraphNode &n) { n.setInitialGraphNodeAttributes(zorv::InitialGraphNodeAttributes{}); });
             }
         }},
        {"6: a sheet without targets",
         [](Consistency &f) { f.g.addVertex(makeNode(WorkStepType::sheet, State::CreateWorkStep)); }},
        {"6: a cut part with two sheets",
         [](Consistency &f) { f.g.addArc(f.g.addVertex(makeNode(WorkStepType::sheet, State::CreateWorkStep)), 1); }},
        {"7: an individual source outside the target",
         [](Consistency &f) { f.g.arcData(2, 3)->individualSources = {{vngeo::d3::Assembly::create()}}; }},
        {"7: a finished source without input assembly",
         [](Consistency &f) { changeNode(f.g, 2, [](GraphNode &n) { n.workStep().inputAssembly.reset(); }); }},
        {"7: a finished target without assembly",
         [](Consistency &f) { changeNode(f.g, 3, [](GraphNode &n) { n.workStep().inputAssembly.reset(); }); }},
        {"7: an individual source without assembly",
         [](Consistency &f) {
             // Both ends are lowered first, since a finished end has conditions of its own under
             // rule 7. What remains is the null source, which is refused at these states too.
             changeNode(f.g, 2, [](GraphNode &n) { n.setProcessingStateField(State::CreateSources); });
             changeNode(f.g, 3, [](GraphNode &n) { n.setProcessingStateField(State::CreateSources); });
             f.g.arcData(2, 3)->individualSources = {{nullptr}};
         }},
        {"8: one assembly twice on an arc",
         [](Consistency &f) { f.g.arcData(2, 3)->individualSources = {{f.part}, {f.part}}; }},
        {"9: a representation that is not valid",
         [](Consistency &f) {
             // Bend lines together with a nesting make the representation invalid. It goes on the
             // sheet, which is an article by itself, so rule 10 has nothing to compare.
             zorv::cam::TwoDimRepresentation mixed = *withBends(1, 1);
             mixed.nestingResult.nestings.emplace_back();
             auto invalid = std::make_shared<const zorv::cam::TwoDimRepresentation>(std::move(mixed));
             changeNode(f.g, 0, [&invalid](GraphNode &n) { n.workStep().twoDimRep = invalid; });
         }},
        {"9: bend data of another bend count",
         [](Consistency &f) {
             // Three bend zones stand against the two bends of the graph.
             auto other = withBends(2, 3);
             changeNode(f.g, 0, [&](GraphNode &n) {
                 n.workStep().twoDimRep = other;
                 n.workStep().internalDetails.bendGraph = f.bends;
             });
         }},
        {"10: the cut part without representation",
         [](Consistency &f) { changeNode(f.g, 1, [](GraphNode &n) { n.workStep().twoDimRep.reset(); }); }},
        {"10: representations not equivalent",
         [](Consistency &f) {
             // Equal in content but another object, which the stub reports as not equivalent.
             auto copy = std::make_shared<const zorv::cam::TwoDimRepresentation>(*f.flat);
             changeNode(f.g, 1, [&copy](GraphNode &n) { n.workStep().twoDimRep = copy; });
         }},
        {"10: other bend data objects",
         [](Consistency &f) {
             auto copy = twoBends();
             changeNode(f.g, 1, [&copy](GraphNode &n) { n.workStep().internalDetails.bendGraph = copy; });
         }},
    };
    for (const auto &[name, breakIt] : cases) {
        // Starts each case from a fresh graph, as the previous one has damaged it. The check that
        // follows ensures that the later refusal comes from the break and not from the fixture.
        build();
        ASSERT_TRUE(g.isConsistent()) << name;
        breakIt(*this);
        EXPECT_FALSE(g.isConsistent()) << name;
    }
}

// ---- removing vertices and sheets without targets

TEST(GraphRemoval, RemovingVerticesRenumbersTheRest)
{
    DocumentGraph g = makeGraph("userDefined userDefined userDefined userDefined userDefined", "0>1 1>2 2>3 3>4");
    const auto ids = nodeIds(g);
    // The positions refer to the graph before the call and need no particular order. Each arc of
    // the chain touches 1 or 3, so none survives.
    g.removeVertices({3, 1});
    EXPECT_EQ(nodeIds(g), (std::vector{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(g.arcCount(), 0u);
    g.removeVertices({});
    EXPECT_EQ(g.vertexCount(), 3u);
}

TEST(GraphRemoval, UnconnectedSheetsGoAndArticlesGetOneRecordEach)
{
    // Without sheets to remove and with one record per article nothing changes.
    DocumentGraph g = makeGraph("sheet sheetCutting sheetBending joining*1 userDefined", "0>1 1>2 2>3");
    setRecord(g, 1, record("a"));
    // The cut and the bend point at one record, as vertices of one article should. The sheet and
    // vertex 4 both have none, which does not count as sharing.
    setRecord(g, 2, g.node(1).articleAttributes());
    setRecord(g, 3, record("b"));
    const auto before = nodeIds(g);
    g.removeUnconnectedSheetNodes();
    EXPECT_EQ(nodeIds(g), before);

    // A sheet with a target stays; once its last arc is gone the next call removes it.
    g.removeArc(0, 1);
    // The id is noted because the cut moves from position 1 to 0 when the sheet in front of it
    // goes.
    const auto cut = g.node(1).nodeId();
    g.removeUnconnectedSheetNodes();
    EXPECT_EQ(g.vertexCount(), 4u);
    EXPECT_EQ(g.vertexFromNodeId(cut), 0u);
}

TEST(GraphRemoval, SharedRecordsAreSplitInArticleOrder)
{
    struct Case
    {
        const char *name;
        std::vector<Vertex> sharing; // first vertices of articles pointing at one record
    };
    // Articles in order: [0], [1], [2] (three separate imports).
    for (const Case &c : {Case{"two articles", {0, 1}}, Case{"three articles", {0, 1, 2}}}) {
        DocumentGraph g = makeGraph("userDefined*1 userDefined*1 userDefined*1");
        const auto shared = record("shared");
        for (const Vertex v : c.sharing) {
            setRecord(g, v, shared);
        }
        const auto before = nodeIds(g);
        g.removeUnconnectedSheetNodes();
        std::set<const zorv::ArticleAttributes *> distinct;
        for (const Vertex v : c.sharing) {
            const auto &r = g.node(v).articleAttributes();
            distinct.insert(r.get());
            EXPECT_EQ(r->userData, shared->userData) << c.name;
            // The last article keeps the shared record and its node; the earlier ones get copies
            // with the same user data, and thereby new nodes. With {0, 1, 2} sharing, 0 and 1
            // change and 2 stays.
            const bool last = v == c.sharing.back();
            EXPECT_EQ(r == shared, last) << c.name << " " << v;
            EXPECT_EQ(g.node(v).nodeId() == before[v], last) << c.name << " " << v;
        }
        // The copies must differ from each other too, not just from the original.
        EXPECT_EQ(distinct.size(), c.sharing.size()) << c.name;
        EXPECT_TRUE(g.isConsistent()) << c.name;
    }
}

TEST(GraphRemoval, VerticesOfAnArticleTakeTheFirstVertexRecord)
{
    for (const bool firstHasOne : {true, false}) {
        DocumentGraph g = makeGraph("sheetCutting sheetBending userDefined", "0>1 1>2");
        // Without a record on the first vertex, null is what the others take over, so their own
        // records are dropped.
        const auto first = firstHasOne ? record("first") : nullptr;
        setRecord(g, 0, first);
        setRecord(g, 1, record("second"));
        setRecord(g, 2, record("third"));
        const auto firstId = g.node(0).nodeId();
        g.removeUnconnectedSheetNodes();
        for (const Vertex v : {0, 1, 2}) {
            EXPECT_EQ(g.node(v).articleAttributes(), first) << firstHasOne << v;
        }
        // The first vertex already has the right record, so its node is not replaced.
        EXPECT_EQ(g.node(0).nodeId(), firstId);
    }
}

// ---- detaching from the upstream

TEST(GraphDetach, VertexWithoutSources)
{
    DocumentGraph g = makeGraph("sheetCutting sheetBending", "0>1");
    setRecord(g, 0, record("a"));
    setRecord(g, 1, g.node(0).articleAttributes());
    // Keeps the old node alive, so that it can still be compared after the graph has let go of it.
    const auto node = g[0];
    g.detachSources(0, State::CreateWorkStep);
    // With no sources there is nothing to lower, and the vertex itself is not touched.
    EXPECT_EQ(g[0], node);
    // Unlike detachSources, this replaces the node of the vertex even when there is nothing
    // upstream. Root id and record carry over, the node id does not.
    EXPECT_EQ(g.detachUpstream(0), 0u);
    EXPECT_EQ(g.node(0).rootId(), node->rootId());
    EXPECT_NE(g.node(0).nodeId(), node->nodeId());
    EXPECT_EQ(g.node(0).articleAttributes(), node->articleAttributes());
    EXPECT_EQ(g.vertexCount(), 2u);
}

TEST(GraphDetach, UpstreamScenarios)
{
    struct Case
    {
        const char *name;
        const char *vertices;
        const char *arcs;
        Vertex detached;
        Vertex after;
        std::vector<Vertex> kept;                 // former positions, in order
        std::vector<std::pair<Vertex, Vertex>> arcs2; // arcs afterwards, in new positions
        std::vector<State> states;                // afterwards, in new positions
    };
    // Ancestors go, unless they also feed a descendant of the detached vertex. In the last case
    // cut 1 feeds 3 directly and stays, only sheet 0 is removed, and 1, 2, 3 become 0, 1, 2. In
    // the third case product 3 lies outside the descendants, so it loses its source and falls to
    // CreateSources.
    const Case cases[] = {
        {"chain below a bend", "sheet sheetCutting sheetBending", "0>1 1>2", 2, 0, {2}, {}, {State::Finished}},
        {"sheet with a chain of sources", "userDefined userDefined sheet sheetCutting", "0>1 1>2 2>3", 2, 0, {2, 3},
         {{0, 1}}, {State::Finished, State::Finished}},
        {"cut part feeding another product", "sheet sheetCutting sheetBending joining", "0>1 1>2 1>3", 2, 0, {2, 3},
         {}, {State::Finished, State::CreateSources}},
        {"source feeding a descendant directly", "sheet sheetCutting userDefined joining", "0>1 1>2 2>3 1>3", 2, 1,
         {1, 2, 3}, {{0, 2}, {1, 2}}, {State::Finished, State::Finished, State::FillFromSources}},
    };
    for (const Case &c : cases) {
        DocumentGraph g = makeGraph(c.vertices, c.arcs);
        // Root ids are taken before the call, because positions shift and the detached vertex gets
        // a new node id.
        const auto roots = [&g] {
            std::vector<zorv::GraphNodeRootId> r;
            for (const Vertex v : g.vertices()) {
                r.push_back(g.node(v).rootId());
            }
            return r;
        }();
        EXPECT_EQ(g.detachUpstream(c.detached), c.after) << c.name;
        ASSERT_EQ(g.vertexCount(), c.kept.size()) << c.name;
        std::vector<std::pair<Vertex, Vertex>> arcs;
        for (const auto &a : g.arcs()) {
            arcs.emplace_back(DocumentGraph::source(a), DocumentGraph::target(a));
        }
        // The order in which arcs are listed is not part of what is tested, so they are sorted
        // before the comparison.
        std::sort(arcs.begin(), arcs.end());
        EXPECT_EQ(arcs, c.arcs2) << c.name;
        for (Vertex v = 0; v < c.kept.size(); ++v) {
            EXPECT_EQ(g.node(v).rootId(), roots[c.kept[v]]) << c.name << " " << v;
            EXPECT_EQ(g.node(v).processingState(), c.states[v]) << c.name << " " << v;
        }
    }
}

TEST(GraphDetach, UpstreamOfAVertexOnACycleIsRefused)
{
    DocumentGraph g = makeGraph("userDefined userDefined userDefined", "0>1 1>2 2>1");
    const auto before = nodeIds(g);
    EXPECT_THROW(g.detachUpstream(1), vngraph::NotAcyclic);
    // The cycle has to be noticed before the first change: nodes and arcs are as they were.
    EXPECT_EQ(nodeIds(g), before);
    EXPECT_EQ(g.arcCount(), 3u);
}

TEST(GraphDetach, DetachSourcesLowersFormerSources)
{
    DocumentGraph g = makeGraph("sheet userDefined@0 sheetCutting", "0>2 1>2");
    const auto early = g[1];
    const auto sheetRoot = g.node(0).rootId();
    g.detachSources(2, State::UpdateWorkStep);
    EXPECT_EQ(g.arcCount(), 0u);
    // The given state is an upper limit for the former sources. The finished sheet falls to it,
    // while vertex 1 at state 0 is already below and keeps its very node.
    EXPECT_EQ(g.node(0).processingState(), State::UpdateWorkStep);
    EXPECT_EQ(g.node(0).rootId(), sheetRoot);
    EXPECT_EQ(g[1], early);
}

TEST(GraphDetach, OutsideTargetsLoseTheirArcsFromTheUpstream)
{
    struct Case
    {
        const char *name;
        std::vector<Vertex> ancestors;
        // True only where exactly one source of several remains. With two or none left, the vertex
        // keeps its own record.
        bool newRecord;
        std::size_t sourcesLeft;
    };
    // Vertex 3 has the sources 0, 1, 2; its own record differs from theirs.
    for (const Case &c : {Case{"three sources, two cut", {0, 1}, true, 1},
                          Case{"three sources, one cut", {0}, false, 2},
                          Case{"three sources, all cut", {0, 1, 2}, false, 0}}) {
        DocumentGraph g = makeGraph("userDefined userDefined userDefined userDefined", "0>3 1>3 2>3");
        setRecord(g, 3, record("own"));
        const auto own = g.node(3).articleAttributes();
        detachTarget(g, c.ancestors, 3, false);
        EXPECT_EQ(g.inDegree(3), c.sourcesLeft) << c.name;
        EXPECT_EQ(g.node(3).processingState(), State::CreateSources) << c.name;
        // Left with one source of several: the article is re-derived (3 now continues its
        // source's article, whose record is null).
        EXPECT_EQ(g.node(3).articleAttributes() != own, c.newRecord) << c.name;
    }
    // Two sources: cutting one leaves a single source of several, cutting both does not.
    for (const auto &[ancestors, newRecord] : {std::pair{std::vector<Vertex>{0}, true},
                                               std::pair{std::vector<Vertex>{0, 1}, false}}) {
        // Vertex 2 starts at CreateSources, the state that losing a source leads to.
        DocumentGraph g = makeGraph("userDefined userDefined userDefined@2", "0>2 1>2");
        setRecord(g, 2, record("own"));
        const auto own = g.node(2).articleAttributes();
        detachTarget(g, ancestors, 2, false);
        EXPECT_EQ(g.inDegree(2), 2 - ancestors.size());
        EXPECT_EQ(g.node(2).articleAttributes() != own, newRecord) << ancestors.size();
        // At CreateSources already: the state stays.
        EXPECT_EQ(g.node(2).processingState(), State::CreateSources);
    }
}

// ---- order and handler helpers

TEST(GraphOrder, TopologicalOrders)
{
    struct Case
    {
        const char *vertices;
        const char *arcs;
        std::vector<Vertex> order;
    };
    // Targets come before their sources, and vertices that do not depend on each other come by
    // number. For "0>1 0>2" that gives 1, 2 and then 0.
    for (const Case &c : {Case{"", "", {}}, Case{"sheet sheetCutting sheetBending", "0>1 1>2", {2, 1, 0}},
                          Case{"sheet sheet", "", {0, 1}}, Case{"sheet sheetCutting sheetCutting", "0>1 0>2", {1, 2, 0}},
                          Case{"joining joining joining", "2>1 1>0", {0, 1, 2}}}) {
        EXPECT_EQ(zorv::backend::topologicalOrder(makeGraph(c.vertices, c.arcs)), c.order) << c.arcs;
    }
}

TEST(GraphOrder, CycleThrowsNotAcyclicWithEmptyMessage)
{
    const DocumentGraph g = makeGraph("userDefined userDefined", "0>1 1>0");
    EXPECT_FALSE(g.isAcyclic());
    // Caught by hand because the message is checked as well as the type.
    try {
        (void)zorv::backend::topologicalOrder(g);
        ADD_FAILURE() << "no exception";
    } catch (const vngraph::NotAcyclic &e) {
        EXPECT_EQ(e.what(), "");
    }
    const VNexception &asBase = vngraph::NotAcyclic();
    EXPECT_EQ(asBase.what(), "");
}

TEST(GraphHelpers, SetVertexNodesAndCapProcessingStates)
{
    DocumentGraph g = makeGraph("sheet sheetCutting sheetBending@2");
    const auto before = nodeIds(g);
    // No vertices means no change, even if nodes are given.
    EXPECT_FALSE(zorv::backend::setVertexNodes(g, {}, {GraphNode::create()}));
    EXPECT_EQ(nodeIds(g), before);
    const auto fresh = GraphNode::create();
    // The lists may differ in length: the second node has no vertex to go to and is left over.
    EXPECT_TRUE(zorv::backend::setVertexNodes(g, {1}, {fresh, GraphNode::create()}));
    EXPECT_EQ(g[1], fresh);
    // Here nodes run short instead; the first vertex takes the only one and the call still reports
    // a change.
    EXPECT_TRUE(zorv::backend::replaceVertexNodes(g, {0, 2}, {fresh}));
    EXPECT_EQ(g[0], fresh);

    DocumentGraph h = makeGraph("sheet sheetCutting sheetBending@2");
    const auto ids = nodeIds(h);
    // Limits only lower. Vertex 2 is at 2 and its limit is 3, so it is not raised, no node is
    // replaced and the result is false.
    EXPECT_FALSE(zorv::backend::capProcessingStates(h, {0, 1, 2}, {5, 5, 3}));
    EXPECT_EQ(nodeIds(h), ids);
    const auto root = h.node(1).rootId();
    // Vertex 0 is within its limit and keeps its node. Vertex 1 falls to 3 and vertex 2 from 2 to
    // 0, each with a new node under the same root.
    EXPECT_TRUE(zorv::backend::capProcessingStates(h, {0, 1, 2}, {5, 3, 0}));
    EXPECT_EQ(h.node(0).nodeId(), ids[0]);
    EXPECT_EQ(h.node(1).processingState(), State::FillFromSources);
    EXPECT_NE(h.node(1).nodeId(), ids[1]);
    EXPECT_EQ(h.node(1).rootId(), root);
    EXPECT_EQ(h.node(2).processingState(), State::CreateWorkStep);
    // Only the state field changes: result levels stay.
    EXPECT_EQ(h.node(1).stateValue(State::CreateSources), 2);
}

// The former lowering: passes of limits taken from the states before the pass, until a
// pass lowers nothing.
void lowerPassByPass(DocumentGraph &g)
{
    for (;;) {
        const std::vector<Vertex> order = zorv::backend::topologicalOrder(g);
        std::vector<std::int32_t> limits;
        for (const Vertex v : order) {
            // The limits are collected for the whole graph before any is applied, so a fall
            // reaches the direct targets only in the next pass.
            limits.push_back(static_cast<std::int32_t>(
                std::min(g.node(v).processingState(), zorv::backend::sourceLimit(g, v))));
        }
        // A pass that lowers nothing ends the loop. That point is reached because states only fall
        // and cannot fall below the lowest one.
        if (!zorv::backend::capProcessingStates(g, order, limits)) {
            return;
        }
    }
}

TEST(GraphHelpers, OnePassLowersAsPassesUntilNothingFalls)
{
    std::mt19937 random(56);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(random() % 40);
        DocumentGraph g;
        for (int i = 0; i < n; ++i) {
            auto node = GraphNode::create();
            node->setProcessingStateField(static_cast<State>(random() % 6));
            g.addVertex(std::move(node));
        }
        // Arcs from lower to higher positions only, as chains, fans and diamonds come.
        for (int t = 1; t < n; ++t) {
            for (int k = static_cast<int>(random() % 3); k > 0; --k) {
                g.addArc(random() % static_cast<unsigned>(t), static_cast<Vertex>(t));
            }
        }
        // The copy shares its nodes with g, but lowering puts new nodes into the copy, so g keeps
        // the states from before.
        DocumentGraph former = g;
        lowerPassByPass(former);
        const auto falls = zorv::backend::fallsBelowSources(g, zorv::backend::topologicalOrder(g));
        zorv::backend::capProcessingStates(g, falls.vertices, falls.limits);
        for (const Vertex v : g.vertices()) {
            ASSERT_EQ(g.node(v).processingState(), former.node(v).processingState()) << "round " << round << ", " << v;
        }
        // A second call on the lowered graph finds nothing, so one pass has reached the end state.
        EXPECT_TRUE(zorv::backend::fallsBelowSources(g, zorv::backend::topologicalOrder(g)).vertices.empty());
    }
}

// The vertices that a walk of the whole graph launches: every vertex not in flight that
// may start its next state, the sheets' conditions counted over every vertex.
std::vector<Vertex> launchedByWholeWalk(const DocumentGraph &g, const std::set<std::uint32_t> &inFlight)
{
    // True if each vertex that is no sheet is past the bound; a graph of sheets alone passes as
    // well. A state equal to the bound does not count as past it.
    const auto nonSheetsBeyond = [&g](State bound) {
        for (const Vertex v : g.vertices()) {
            if (g.node(v).workStepType() != WorkStepType::sheet && g.node(v).processingState() <= bound) {
                return false;
            }
        }
        return true;
    };
    const bool createSources = nonSheetsBeyond(State::CreateSources);
    const bool createWorkStep = nonSheetsBeyond(State::CreateWorkStep);
    std::vector<Vertex> launched;
    for (const Vertex v : g.vertices()) {
        // Tasks are tracked by node id and not by position, so a vertex whose node was replaced
        // counts as not in flight.
        if (inFlight.count(g.node(v).nodeId().value()) == 0
            && zorv::backend::mayStartNextState(g, v, createSources, createWorkStep)) {
            launched.push_back(v);
        }
    }
    return launched;
}

// Seeded runs: passes that look only at the tracker's candidates launch exactly the
// vertices that walks of the whole graph launch, pass after pass, while results, dropped
// results and other node replacements come in; its look-ups and counts agree with the
// graph's own.
TEST(GraphHelpers, TrackedPassesLaunchAsWalksOfTheWholeGraph)
{
    std::mt19937 random(5609);
    for (int round = 0; round < 60; ++round) {
        auto g = std::make_shared<DocumentGraph>(randomAcyclicGraph(random, 30));
        zorv::backend::RunTracker tracker;
        // The tracker has to start from the graph itself; from then on it learns of changes only
        // through adopt and recheck.
        tracker.reset(*g);
        std::set<std::uint32_t> inFlight;
        for (int pass = 0; pass < 40; ++pass) {
            const std::vector<Vertex> whole = launchedByWholeWalk(*g, inFlight);
            const bool createSources = tracker.nonSheetsBeyond(State::CreateSources);
            const bool createWorkStep = tracker.nonSheetsBeyond(State::CreateWorkStep);
            std::vector<Vertex> tracked;
            for (const Vertex v : tracker.takeCandidates(*g)) {
                if (inFlight.count(g->node(v).nodeId().value()) == 0
                    && zorv::backend::mayStartNextState(*g, v, createSources, createWorkStep)) {
                    tracked.push_back(v);
                }
            }
            // Compares the order as well, so the candidates have to come in vertex order like the
            // whole walk.
            ASSERT_EQ(tracked, whole) << "round " << round << ", pass " << pass;
            for (const Vertex v : whole) {
                inFlight.insert(g->node(v).nodeId().value());
            }
            ASSERT_EQ(tracker.allFinished(), g->allNodesFinished()) << "round " << round << ", pass " << pass;
            // Results of some tasks in flight (a few dropped), and some other nodes replaced
            // (hook edits, lowered states), on a new value sharing the old one's blocks.
            auto next = std::make_shared<DocumentGraph>(*g, vngraph::SharingStructure{});
            std::vector<Vertex> changed;
            for (const Vertex v : g->vertices()) {
                const std::uint32_t id = g->node(v).nodeId().value();
                const bool result = inFlight.count(id) != 0 && random() % 2 == 0;
                if (result) {
                    // Taken out for dropped results too, so the vertex can be launched again.
                    inFlight.erase(id);
                }
                if (result && random() % 5 == 0) {
                    // A dropped result leaves the node as it was, so adopt will not hear of this
                    // vertex. Without the recheck the tracker would not offer it again, though the
                    // whole walk launches it.
                    tracker.recheck(v);
                } else if (result || random() % 12 == 0) {
                    // This branch also hits nodes still in flight. The derived node has a new id,
                    // so the old id stays in the set but matches no vertex any more.
                    auto node = GraphNode::createDerived(g->node(v));
                    node->setProcessingStateField(static_cast<State>(random() % 6));
                    next->setNode(v, std::move(node));
                    changed.push_back(v);
                }
            }
            // The tracker must be told exactly which vertices got other nodes, and before the move
            // below, which leaves next empty.
            tracker.adopt(*next, changed);
            g = std::move(next);
            ASSERT_TRUE(tracker.mirrors(*g));
            for (const Vertex v : g->vertices()) {
                ASSERT_EQ(tracker.vertexOfNode(*g, g->node(v).nodeId()), std::optional(v));
                // Nodes are derived in place here, so each root id stays with one vertex and the
                // answer is unique.
                ASSERT_EQ(tracker.vertexOfRoot(*g, g->node(v).rootId()), std::optional(v));
            }
            ASSERT_EQ(tracker.vertexOfNode(*g, GraphNode::create()->nodeId()), std::nullopt);
        }
    }
}

// A root id that two vertices hold (a node derived into both) is found as the graph finds
// it, first in vertex order, also once one of them takes another node; ids held once are
// found at their own vertex.
TEST(GraphHelpers, TrackedIdsHeldTwiceAreFoundInVertexOrder)
{
    DocumentGraph g = makeGraph("userDefined userDefined userDefined");
    // Vertices 1 and 2 now hold the same root id under different node ids.
    g.setNode(1, GraphNode::createDerived(g.node(2)));
    const auto root = g.node(2).rootId();
    zorv::backend::RunTracker tracker;
    tracker.reset(g);
    EXPECT_EQ(tracker.vertexOfRoot(g, root), std::optional<Vertex>(1));
    EXPECT_EQ(tracker.vertexOfRoot(g, g.node(0).rootId()), std::optional<Vertex>(0));
    for (const Vertex v : g.vertices()) {
        EXPECT_EQ(tracker.vertexOfNode(g, g.node(v).nodeId()), std::optional(v));
    }
    DocumentGraph next(g, vngraph::SharingStructure{});
    next.setNode(1, GraphNode::create());
    tracker.adopt(next, {1});
    // Vertex 1 has given up the root id, and the lookup has to move on to the other holder instead
    // of reporting it gone.
    EXPECT_EQ(tracker.vertexOfRoot(next, root), std::optional<Vertex>(2));
    EXPECT_EQ(tracker.vertexOfRoot(next, next.node(1).rootId()), std::optional<Vertex>(1));
    EXPECT_EQ(tracker.vertexOfNode(next, g.node(1).nodeId()), std::nullopt) << "the node it gave up";
}

TEST(GraphHelpers, EnsureArcKeepsOneArcPerPair)
{
    DocumentGraph g = makeGraph("sheet sheetCutting");
    EXPECT_TRUE(zorv::backend::ensureArc(g, 0, 1).second);
    // Marks the arc, so that a replaced one could be told from the one kept.
    g.arcData(0, 1)->individualSources = {{vngeo::d3::Assembly::create()}};
    const auto again = zorv::backend::ensureArc(g, 0, 1);
    // The second call returns the existing arc with its source still in place, and false because
    // nothing was added.
    EXPECT_FALSE(again.second);
    EXPECT_EQ(g[again.first].individualSources.size(), 1u);
    EXPECT_EQ(g.arcCount(), 1u);
}

} // namespace

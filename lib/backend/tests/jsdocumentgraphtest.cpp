// The queries of zorv.graph on small graph values built here, and the traversals against
// networkx on large random graphs.

#include "graphfixture.hpp"
#include "graphobjectharness.hpp"

#include "scripting/jsdocumentgraph.hpp"

#include "zorvbase/graph/documentgraph.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace {

using graphtest::makeGraph;
using zorv::DocumentGraph;
using zorv::backend::JsDocumentGraph;
using zorv::backend::VertexObject;
using GraphPtr = std::shared_ptr<const DocumentGraph>;

// The graph object with the texts of its vertex lists.
class GraphObject : public graphtest::GraphObjectHarness<JsDocumentGraph>
{
public:
    // The indices of a result; every element must carry the current key.
    std::string text(const std::vector<VertexObject> &list) const
    {
        std::string result;
        for (const VertexObject &v : list) {
            // The key is checked inside the helper, so a query whose result goes through text() is
            // also tested for handing out vertices of the graph shown now. A mismatch fails the
            // test but does not stop it, and the text is still built.
            EXPECT_EQ(v.documentGraph, zorv::backend::documentGraphKey(object.documentGraph()));
            if (!result.empty())
                result += ',';
            result += std::to_string(v.vertex);
        }
        return result;
    }
    // Brackets alone separate the inner lists: {{0,2},{1,3}} becomes "[0,2][1,3]". No lists at all
    // give "", while a single empty list would give "[]", so the two cases stay distinguishable.
    std::string text(const std::vector<std::vector<VertexObject>> &lists) const
    {
        std::string result;
        for (const auto &list : lists) {
            result += '[';
            result += text(list);
            result += ']';
        }
        return result;
    }
};

// A graph as text for makeGraph(): one word per vertex, whose position is its index, and one
// "source>target" item per arc.
struct Fixture
{
    const char *name;
    const char *vertices;
    const char *arcs;
};

const Fixture chain{"chain", "userDefined userDefined userDefined", "0>1 1>2"};
const Fixture diamond{"diamond", "userDefined userDefined userDefined userDefined", "0>1 0>2 1>3 2>3"};
// The factor in 0>2*2 makes vertex 0 count twice as a source of vertex 2, while the plain 1>2
// counts once. The sources query still names vertex 0 a single time.
const Fixture joining{"joining", "userDefined userDefined joining", "0>2*2 1>2"};
// The arcs pair 2 with 0 and 3 with 1, so the components interleave, and code that took
// neighbouring indices for one component would be noticed.
const Fixture twoComponents{"two components", "userDefined userDefined userDefined userDefined", "2>0 3>1"};
// The one fixture in which a vertex reaches itself; here the start vertex belongs to the result of
// both traversals.
const Fixture cycle{"cycle", "userDefined userDefined", "0>1 1>0"};

using Query = std::function<std::vector<VertexObject>(JsDocumentGraph &, const VertexObject &)>;

// The name serves twice: it selects the query for a row of the small-graph table, and it is built
// into the expected text "graph.<name>(): Invalid vertex.". It must therefore be the name that the
// error message uses.
struct VertexQuery
{
    const char *name;
    Query query;
};

const std::vector<VertexQuery> vertexQueries{
    {"sources", [](JsDocumentGraph &g, const VertexObject &v) { return g.sourcesImpl(v); }},
    {"targets", [](JsDocumentGraph &g, const VertexObject &v) { return g.targetsImpl(v); }},
    {"reaching", [](JsDocumentGraph &g, const VertexObject &v) { return g.reachingImpl(v); }},
    {"reachable", [](JsDocumentGraph &g, const VertexObject &v) { return g.reachableImpl(v); }},
    {"article", [](JsDocumentGraph &g, const VertexObject &v) { return g.articleImpl(v); }},
};

TEST(JsDocumentGraph, VertexQueriesOnSmallGraphs)
{
    struct Case
    {
        // A reference, so a row must name a fixture that outlives the table, as the constants
        // above do.
        const Fixture &graph;
        const char *query;
        std::uint64_t vertex;
        const char *result;
    };
    // The expected texts fix the order too. Reaching vertex 3 of the diamond gives 1,2,0: the
    // direct sources first, then their shared source 0, once although two paths lead to it. On the
    // cycle the start comes first, so reachable from 1 is 1,0. The article of a chain vertex is
    // the whole chain, but vertex 3 of the diamond, with two sources, stands alone.
    const std::vector<Case> cases{
        {chain, "sources", 1, "0"},        {chain, "targets", 1, "2"},         {chain, "reaching", 2, "1,0"},
        {chain, "reachable", 0, "1,2"},    {chain, "sources", 0, ""},          {chain, "targets", 2, ""},
        {chain, "article", 1, "0,1,2"},    {diamond, "reaching", 3, "1,2,0"},  {diamond, "reachable", 0, "1,2,3"},
        {diamond, "sources", 3, "1,2"},    {diamond, "article", 3, "3"},       {joining, "sources", 2, "0,1"},
        {joining, "reachable", 1, "2"},    {twoComponents, "reaching", 0, "2"}, {twoComponents, "targets", 3, "1"},
        {cycle, "reaching", 0, "0,1"},     {cycle, "reachable", 0, "0,1"},     {cycle, "reachable", 1, "1,0"},
    };
    GraphObject graph;
    for (const Case &c : cases) {
        // The graph must be shown before graph.vertex() is called below, because a vertex object
        // carries the key of its graph and one made earlier would be stale.
        graph.show(makeGraph(c.graph.vertices, c.graph.arcs));
        // The iterator is dereferenced directly, so the query text of a row has to be one of the
        // names in vertexQueries. Wrapping one side in std::string makes the comparison one of
        // characters and not of pointers.
        const auto &query = *std::find_if(vertexQueries.begin(), vertexQueries.end(),
                                          [&](const VertexQuery &q) { return std::string(q.name) == c.query; });
        EXPECT_EQ(graph.text(query.query(graph.object, graph.vertex(c.vertex))), c.result)
            << c.graph.name << " " << c.query << " " << c.vertex;
        EXPECT_EQ(graph.takeErrors(), "") << c.graph.name << " " << c.query;
    }
}

// The vertices of one work-step type are those of vertices() whose node has it, in vertex
// order; a name of no type is the script's error.
TEST(JsDocumentGraph, VerticesOfOneType)
{
    GraphObject graph;
    // Types repeat and are mixed, so the results 0,2 and 1,4 are not neighbouring indices. No
    // vertex is a tube, which is a known type and thus gives an empty list without an error.
    graph.show(makeGraph("sheet sheetCutting sheet sheetBending*2 sheetCutting", "0>1 2>4 1>3"));
    EXPECT_EQ(graph.text(graph.object.verticesOfTypeImpl(zorv::cam::WorkStepType::sheet)), "0,2");
    EXPECT_EQ(graph.text(graph.object.verticesOfTypeImpl(zorv::cam::WorkStepType::sheetCutting)), "1,4");
    EXPECT_EQ(graph.text(graph.object.verticesOfTypeImpl(zorv::cam::WorkStepType::tube)), "");
    EXPECT_EQ(graph.takeErrors(), "");
    for (const char *name : {"sheetCutting", "tube"}) {
        EXPECT_EQ(graph.object.verticesOfType(QString::fromLatin1(name)).toList().size(),
                  std::string(name) == "tube" ? 0 : 2) << name;
    }
    EXPECT_EQ(graph.takeErrors(), "");
    (void)graph.object.verticesOfType(QStringLiteral("sheets"));
    // Only the presence of an error is required here; its wording is left open.
    EXPECT_NE(graph.takeErrors(), "");
}

// Stale keys, indices past the end and empty graphs: every vertex query reports its own
// text once and answers with an empty list.
TEST(JsDocumentGraph, VertexQueriesRejectOtherGraphValues)
{
    GraphObject graph;
    graph.show(makeGraph(diamond.vertices, diamond.arcs));
    // The same texts are shown twice, so both graphs have the same structure and index 1 exists in
    // each. Only the key can tell this vertex object from a current one.
    const VertexObject stale = graph.vertex(1);
    graph.show(makeGraph(diamond.vertices, diamond.arcs));
    // Each row breaks one thing: an old key with a good index, the current key with index 4 in a
    // graph of four vertices, and a key text of no shown graph with the good index 0.
    const std::vector<std::pair<const char *, VertexObject>> invalid{
        {"stale", stale}, {"past the end", graph.vertex(4)}, {"foreign text", {0, "0x0"}}};
    for (const auto &query : vertexQueries) {
        for (const auto &[what, vertex] : invalid) {
            EXPECT_TRUE(query.query(graph.object, vertex).empty()) << query.name << " " << what;
            EXPECT_EQ(graph.takeErrors(), std::string("graph.") + query.name + "(): Invalid vertex.")
                << query.name << " " << what;
        }
    }
    // In an empty graph even index 0 with the current key is past the end.
    graph.show(DocumentGraph());
    EXPECT_TRUE(graph.object.sourcesImpl(graph.vertex(0)).empty());
    EXPECT_EQ(graph.takeErrors(), "graph.sources(): Invalid vertex.");
}

TEST(JsDocumentGraph, SourceMultiplicity)
{
    GraphObject graph;
    graph.show(makeGraph(joining.vertices, joining.arcs));
    const VertexObject p = graph.vertex(0), q = graph.vertex(1), j = graph.vertex(2), bad = graph.vertex(3);
    struct Case
    {
        const char *name;
        VertexObject source;
        VertexObject target;
        std::int32_t result;
        const char *error;
    };
    // An error goes with the answer 0, whereas the two joined pairs give 2 and 1. The row with
    // both vertices bad fixes the order of the checks: the target is looked at first, and its
    // message is the only one.
    const std::vector<Case> cases{
        {"two individual sources", p, j, 2, ""},
        {"no individual source", q, j, 1, ""},
        {"reversed", j, p, 0, "graph.sourceMultiplicity(): sourceVertex is not a source of vertex"},
        {"unjoined", p, q, 0, "graph.sourceMultiplicity(): sourceVertex is not a source of vertex"},
        {"bad target", p, bad, 0, "graph.sourceMultiplicity(): Invalid target vertex."},
        {"both bad", bad, bad, 0, "graph.sourceMultiplicity(): Invalid target vertex."},
        {"bad source", bad, j, 0, "graph.sourceMultiplicity(): Invalid source vertex."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(graph.object.sourceMultiplicityImpl(c.source, c.target), c.result) << c.name;
        EXPECT_EQ(graph.takeErrors(), c.error) << c.name;
    }
}

TEST(JsDocumentGraph, WholeGraphQueries)
{
    GraphObject graph;
    EXPECT_EQ(graph.text(graph.object.verticesImpl()), "");
    EXPECT_TRUE(graph.object.userDataImpl().isEmpty());
    EXPECT_EQ(graph.text(graph.object.undirectedConnectedComponentsImpl()), "");
    EXPECT_EQ(graph.text(graph.object.articlesImpl()), "");

    DocumentGraph g = makeGraph(twoComponents.vertices, twoComponents.arcs);
    g.graphData().setUserData(QVariantMap{{"name", "p"}});
    graph.show(g);
    EXPECT_EQ(graph.text(graph.object.verticesImpl()), "0,1,2,3");
    // The extra parentheses keep the preprocessor from splitting the braced map at its comma into
    // two macro arguments.
    EXPECT_EQ(graph.object.userDataImpl(), (QVariantMap{{"name", "p"}}));
    EXPECT_EQ(graph.text(graph.object.undirectedConnectedComponentsImpl()), "[0,2][1,3]");
    EXPECT_EQ(graph.object.currentUuidImpl(), zorv::graphKey(graph.object.documentGraph()));

    graph.show(makeGraph("userDefined userDefined userDefined"));
    EXPECT_EQ(graph.text(graph.object.undirectedConnectedComponentsImpl()), "[0][1][2]");
    graph.show(makeGraph(diamond.vertices, diamond.arcs));
    EXPECT_EQ(graph.text(graph.object.undirectedConnectedComponentsImpl()), "[0,1,2,3]");
    // The diamond is one component but four articles, because its paths branch and join; the chain
    // below is a single article.
    EXPECT_EQ(graph.text(graph.object.articlesImpl()), "[0][1][2][3]");
    graph.show(makeGraph(chain.vertices, chain.arcs));
    EXPECT_EQ(graph.text(graph.object.articlesImpl()), "[0,1,2]");
    EXPECT_EQ(graph.takeErrors(), "");
}

// Components: the smallest vertex decides the order, vertices ascend, parallel and
// opposite arcs make one edge.
TEST(JsDocumentGraph, ComponentOrderRules)
{
    // The arcs 5>0 and 2>5 tie 0, 2 and 5 together, and 4>1, 1>3 and 3>4 form a directed cycle
    // over the rest. The component with vertex 0 comes first, although arcs of both are given in
    // mixed order.
    const DocumentGraph g = makeGraph("userDefined userDefined userDefined userDefined userDefined userDefined",
                                      "5>0 4>1 1>3 3>4 2>5");
    EXPECT_EQ(vngraph::undirectedConnectedComponents(g),
              (std::vector<std::vector<std::size_t>>{{0, 2, 5}, {1, 3, 4}}));
}

TEST(JsDocumentGraph, SubGraphFilesReportInvalidVerticesFirst)
{
    GraphObject graph;
    graph.show(makeGraph(chain.vertices, chain.arcs));
    EXPECT_TRUE(zorv::backend::serializeSubGraph(graph.object, graph.vertex(3), {}).isEmpty());
    EXPECT_EQ(graph.takeErrors(), "graph.serializeSubGraph(): Invalid vertex.");
}

// Random graphs whose arcs go from lower to higher rank, against networkx: ancestors,
// descendants (as sets) and weakly connected components (as a set of sets).
TEST(JsDocumentGraph, TraversalsAgainstNetworkx)
{
    ZORV_REQUIRE_PYTHON("networkx");
    // The fixed seed repeats the same graphs on each run with one standard library. Shuffle and
    // distribution may draw differently in another library, so nothing below relies on particular
    // graphs.
    std::mt19937 random(1219);
    const std::string dir = zorvtest::makeTempDir("graphtraversals");
    std::vector<DocumentGraph> graphs;
    // Runs parallel to graphs: probes[i] holds the start vertices for graphs[i], in the order in
    // which they are written to the file.
    std::vector<std::vector<std::size_t>> probes;
    {
        // The stream lives in its own block so that it is closed, and its buffer written out,
        // before the script reads the file.
        std::ofstream out(dir + "/graphs.txt");
        for (const std::size_t n : {1, 2, 7, 40, 300, 2000}) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                DocumentGraph g;
                for (std::size_t v = 0; v < n; ++v) {
                    g.addVertex(zorv::GraphNode::create());
                }
                std::vector<std::size_t> rank(n);
                std::iota(rank.begin(), rank.end(), 0);
                std::shuffle(rank.begin(), rank.end(), random);
                // About 1.2 arcs per vertex: many components, long paths.
                std::uniform_int_distribution<std::size_t> pick(0, n - 1);
                // With n = 40 this makes 48 draws; a draw of two equal vertices adds no arc. For n
                // = 1 that is the only possible draw, so the graph stays without arcs.
                for (std::size_t k = 0; k < n + n / 5; ++k) {
                    std::size_t u = pick(random), v = pick(random);
                    // Turning each arc towards the higher rank rules out cycles. That matters for
                    // the comparison: networkx leaves the start vertex out of its ancestors and
                    // descendants, while the queries here include a start that lies on a cycle.
                    // The shuffled ranks keep the arcs from simply following the indices.
                    if (rank[u] > rank[v]) {
                        std::swap(u, v);
                    }
                    if (u != v) {
                        g.addArc(u, v);
                    }
                }
                out << "graph " << n << "\n";
                for (const auto &a : g.arcs()) {
                    out << DocumentGraph::source(a) << " " << DocumentGraph::target(a) << "\n";
                }
                std::vector<std::size_t> probe;
                for (int i = 0; i < 20; ++i) {
                    probe.push_back(pick(random));
                }
                out << "probe";
                for (const auto v : probe) {
                    out << " " << v;
                }
                out << "\n";
                graphs.push_back(std::move(g));
                probes.push_back(std::move(probe));
            }
        }
    }
    const std::string command = zorvtest::python() + " " + TRAVERSAL_ORACLE_SCRIPT + " " + dir + "/graphs.txt " +
                                dir + "/answer.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // Takes a copy to sort, since the traversal order has no counterpart in a set. Each number
    // brings its own leading space, so {5,2} gives " 2 5" and an empty list leaves the bare word
    // without a trailing space.
    const auto listText = [](std::vector<std::size_t> list) {
        std::sort(list.begin(), list.end());
        std::string result;
        for (const auto v : list) {
            result += ' ';
            result += std::to_string(v);
        }
        return result;
    };
    std::ifstream answer(dir + "/answer.txt");
    std::size_t index = 0;
    std::size_t checked = 0;
    std::string line;
    for (; index < graphs.size(); ++index) {
        const DocumentGraph &g = graphs[index];
        // The answer is read strictly in sequence: for each graph, an ancestors and a descendants
        // line per probe, then the component lines up to "end". A missing line stops the test, as
        // all later lines would be compared with the wrong probe.
        for (const auto v : probes[index]) {
            ASSERT_TRUE(std::getline(answer, line));
            EXPECT_EQ(line, "ancestors" + listText(vngraph::reaching(g, v))) << index << " " << v;
            ASSERT_TRUE(std::getline(answer, line));
            EXPECT_EQ(line, "descendants" + listText(vngraph::reachable(g, v))) << index << " " << v;
            ++checked;
        }
        // networkx lists components in no fixed order; ours are sorted by smallest vertex.
        std::vector<std::string> ours;
        for (const auto &component : vngraph::undirectedConnectedComponents(g)) {
            ours.push_back("component" + listText(component));
        }
        std::vector<std::string> theirs;
        // Consuming the "end" line leaves the stream at the first probe of the next graph.
        while (std::getline(answer, line) && line != "end") {
            theirs.push_back(line);
        }
        std::vector<std::string> oursSorted = ours;
        std::sort(oursSorted.begin(), oursSorted.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(oursSorted, theirs) << index;
    }
    // Six sizes with three graphs each make 18 graphs, so 360 probes must have been compared.
    EXPECT_EQ(checked, graphs.size() * 20);
}

} // namespace

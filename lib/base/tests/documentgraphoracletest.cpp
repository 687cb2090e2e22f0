// Random document graphs against networkx, and the article records after random edits.

#include "graphfixture.hpp"

#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphhelpers.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace graphtest;
using vngraph::Vertex;
using zorv::DocumentGraph;
using zorv::cam::WorkStepType;

// A random graph of up to 12 vertices: arcs lead from lower to higher rank of a random
// ranking; vertices without targets are imports; every fourth graph gets one arc back.
DocumentGraph randomGraph(std::mt19937 &random, bool allowCycle)
{
    // Both bounds are included, so a graph has at least one vertex but may have no arcs.
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 12)(random);
    std::vector<std::size_t> rank(n);
    std::iota(rank.begin(), rank.end(), 0);
    std::shuffle(rank.begin(), rank.end(), random);
    std::vector<std::pair<Vertex, Vertex>> arcs;
    for (Vertex u = 0; u < n; ++u) {
        for (Vertex v = 0; v < n; ++v) {
            // Arcs lead only upward in rank, which keeps the graph acyclic whatever the vertex
            // numbers are. With the ranks 2, 0, 1 the arcs 1>2, 1>0 and 2>0 can be drawn, 0>1
            // cannot.
            if (rank[u] < rank[v] && std::bernoulli_distribution(0.3)(random)) {
                arcs.emplace_back(u, v);
            }
        }
    }
    // Arcs are added in random order, so results that depend on insertion order can show up, and
    // the front arc used for the cycle below is a random one.
    std::shuffle(arcs.begin(), arcs.end(), random);
    const WorkStepType types[] = {WorkStepType::userDefined, WorkStepType::sheetCutting, WorkStepType::sheetBending,
                                  WorkStepType::transform, WorkStepType::joining};
    DocumentGraph g;
    std::vector<bool> hasTarget(n, false);
    for (const auto &a : arcs) {
        hasTarget[a.first] = true;
    }
    for (Vertex v = 0; v < n; ++v) {
        auto node = makeNode(types[std::uniform_int_distribution<int>(0, 4)(random)]);
        // A vertex without targets has to be an import so that paths downstream end in one. About
        // one in ten of the others becomes one too, which puts imports in the middle of paths.
        if (!hasTarget[v] || std::bernoulli_distribution(0.1)(random)) {
            node->setImportGraphNodeAttributes(
                zorv::ImportGraphNodeAttributes{std::uniform_int_distribution<int>(1, 3)(random)});
        }
        g.addVertex(std::move(node));
    }
    for (const auto &[u, v] : arcs) {
        zorv::ArcData data;
        for (int k = std::uniform_int_distribution<int>(0, 3)(random); k > 0; --k) {
            data.individualSources.push_back({vngeo::d3::Assembly::create()});
        }
        g.addArc(u, v, std::move(data));
    }
    if (allowCycle && arcs.size() > 1) {
        // With the arcs 0>1 and 1>2 and 0>1 in front, vertex 2 is reachable from 1, and the added
        // arc 2>0 closes the cycle. If nothing is reachable from v, the graph stays acyclic.
        const auto &[u, v] = arcs.front();
        const auto back = vngraph::reachable(g, v);
        // From a vertex reachable from v back to u closes a cycle through the arc u -> v.
        if (!back.empty() && !g.findArc(back.back(), u)) {
            g.addArc(back.back(), u);
        }
    }
    return g;
}

// Writes one graph as lines of text closed by "end". A vertex that is no import gets the flag 0
// and the multiplicity 0, and an arc carries its weight instead of its individual sources.
void dump(std::ostream &out, const DocumentGraph &g)
{
    out << "graph " << g.vertexCount() << "\n";
    for (const Vertex v : g.vertices()) {
        const auto &imp = g.node(v).importGraphNodeAttributes();
        out << "vertex " << v << " " << (imp ? 1 : 0) << " " << (imp ? imp->multiplicity : 0) << "\n";
    }
    for (const auto &a : g.arcs()) {
        out << "arc " << DocumentGraph::source(a) << " " << DocumentGraph::target(a) << " " << zorv::arcWeight(g[a])
            << "\n";
    }
    out << "end\n";
}

// Reads up to the first thing that is no number, normally the end of the line. A line without
// numbers gives an empty list, as for a vertex without ancestors.
std::vector<long> numbers(std::istringstream &in)
{
    std::vector<long> result;
    for (long x; in >> x;) {
        result.push_back(x);
    }
    return result;
}

// Brings vertex lists to the element type of the parsed answers, since vectors of different
// element types do not compare.
template <typename T>
std::vector<long> asLongs(const std::vector<T> &list)
{
    return {list.begin(), list.end()};
}

TEST(DocumentGraphOracle, RandomGraphsAgainstNetworkx)
{
    ZORV_REQUIRE_PYTHON("networkx");
    // The seed is fixed, so a reported index names the same graph again on the next run with the
    // same standard library.
    std::mt19937 random(20261219);
    std::vector<DocumentGraph> graphs;
    const std::string dir = zorvtest::makeTempDir("graphoracle");
    {
        // The inner scope closes the stream, and so flushes the file, before the script reads it.
        std::ofstream out(dir + "/graphs.txt");
        for (int i = 0; i < 300; ++i) {
            graphs.push_back(randomGraph(random, i % 4 == 0));
            dump(out, graphs.back());
        }
    }
    const std::string command = zorvtest::python() + " " + GRAPH_ORACLE_SCRIPT + " " + dir + "/graphs.txt " + dir
        + "/answer.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream answer(dir + "/answer.txt");
    std::size_t index = 0;
    int cyclic = 0;
    for (std::string line; std::getline(answer, line);) {
        // More answers than graphs end the test here instead of reading past the vector.
        ASSERT_LT(index, graphs.size());
        const DocumentGraph &g = graphs[index];
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "end") {
            // The lines up to "end" belong to graphs[index]; only this step moves on to the next
            // graph.
            ++index;
            continue;
        }
        if (kind == "acyclic") {
            const auto expected = numbers(in).at(0) == 1;
            EXPECT_EQ(g.isAcyclic(), expected) << index;
            cyclic += expected ? 0 : 1;
            if (!expected) {
                EXPECT_THROW((void)zorv::backend::topologicalOrder(g), vngraph::NotAcyclic) << index;
                EXPECT_FALSE(g.isConsistent()) << index;
            }
        } else if (kind == "order") {
            // The whole sequence is compared, so the script has to choose among independent
            // vertices as topologicalOrder does; another valid order fails.
            EXPECT_EQ(asLongs(zorv::backend::topologicalOrder(g)), numbers(in)) << index;
        } else {
            long v = 0;
            in >> v;
            const auto rest = numbers(in);
            if (kind == "ancestors") {
                EXPECT_EQ(asLongs(sorted(vngraph::reaching(g, v))), rest) << index << " " << v;
            } else if (kind == "descendants") {
                EXPECT_EQ(asLongs(sorted(vngraph::reachable(g, v))), rest) << index << " " << v;
            } else if (kind == "multiplicity") {
                EXPECT_EQ(g.multiplicity(v), rest.at(0)) << index << " " << v;
            }
        }
    }
    // An answer file that is cut short would end the loop early without a failed check; this count
    // catches it.
    EXPECT_EQ(index, graphs.size());
    // Only 75 of the 300 graphs may get an arc back, and some of those stay acyclic. The bound
    // makes sure the branch for cyclic graphs was really taken.
    EXPECT_GT(cyclic, 10);
}

TEST(DocumentGraphOracle, EveryArticleOwnsOneRecordAfterRandomEdits)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        DocumentGraph g = randomGraph(random, false);
        // Sheets in front of some vertices, so that removals leave sheets without targets.
        for (Vertex v = 0, n = g.vertexCount(); v < n; ++v) {
            // The bound n is read once before the loop, so the sheets appended here get no sheets
            // of their own.
            if (std::bernoulli_distribution(0.3)(random)) {
                g.addArc(g.addVertex(makeNode(WorkStepType::sheet)), v);
            }
        }
        // Records from a small pool, shared across articles at random.
        std::vector<std::shared_ptr<const zorv::ArticleAttributes>> pool;
        for (int i = 0; i < 3; ++i) {
            pool.push_back(std::make_shared<const zorv::ArticleAttributes>());
        }
        for (const Vertex v : g.vertices()) {
            const auto &r = pool[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
            // Vertices of one article may get different records and several articles the same one,
            // so both kinds of disorder occur before the repair.
            changeNode(g, v, [&r](zorv::GraphNode &n) { n.setArticleAttributes(r); });
        }
        std::vector<Vertex> removed;
        for (const Vertex v : g.vertices()) {
            if (g.node(v).workStepType() != WorkStepType::sheet && std::bernoulli_distribution(0.25)(random)) {
                removed.push_back(v);
            }
        }
        g.removeVertices(removed);
        // Besides dropping sheets that lost their last target, this call gives the articles their
        // separate records, so it has to come after the removal.
        g.removeUnconnectedSheetNodes();

        std::set<const zorv::ArticleAttributes *> owners;
        for (const auto &article : g.articles()) {
            const auto &first = g.node(article.front()).articleAttributes();
            ASSERT_NE(first, nullptr) << round;
            // Records are told apart by address, as their contents are all alike. A failed insert
            // means that an earlier article holds the same object.
            EXPECT_TRUE(owners.insert(first.get()).second) << round;
            for (const Vertex v : article) {
                EXPECT_EQ(g.node(v).articleAttributes(), first) << round;
            }
        }
        for (const Vertex v : g.vertices()) {
            if (g.node(v).workStepType() == WorkStepType::sheet) {
                EXPECT_GT(g.outDegree(v), 0u) << round;
            }
        }
    }
}

} // namespace

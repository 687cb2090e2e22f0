// GCC 12 warns of an uninitialised pointer inside Boost's copy of a graph with int arc
// properties (a false positive of its inliner).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "vnstd/vndigraph.hpp"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>

namespace {

using Graph = vngraph::DiGraph<int, int>;
using vngraph::Vertex;

// Vertex values equal their first numbers and arc labels count up in list order, so a test can
// still tell which vertex or arc it holds after renumbering. A repeated pair would use up a label
// without adding an arc.
Graph graphOf(std::size_t n, std::initializer_list<std::pair<Vertex, Vertex>> arcs)
{
    Graph g;
    for (std::size_t i = 0; i < n; ++i) {
        g.addVertex(static_cast<int>(i));
    }
    int label = 0;
    for (const auto &[u, v] : arcs) {
        g.addArc(u, v, label++);
    }
    return g;
}

TEST(DiGraph, OrdersOfSourcesTargetsAndArcs)
{
    Graph g = graphOf(4, {{0, 2}, {1, 2}, {0, 1}, {0, 3}});
    EXPECT_EQ(g.targets(0), (std::vector<Vertex>{2, 1, 3}));
    EXPECT_EQ(g.sources(2), (std::vector<Vertex>{0, 1}));
    // Each entry pairs a source with its arc. Vertex 2 is entered by 0>2, label 0, then 1>2, label
    // 1, so the second entry carries 1.
    const auto in = g.inArcList(2);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(g[in[1].second], 1);

    // One arc per ordered pair; the existing arc keeps its data.
    const auto [arc, added] = g.addArc(0, 2, 99);
    EXPECT_FALSE(added);
    EXPECT_EQ(g[arc], 0);
    // Vertex 4 does not exist among four vertices. The counts below show that the failed call,
    // like the repeated pair before it, added nothing.
    EXPECT_THROW(g.addArc(0, 4), std::out_of_range);
    EXPECT_EQ(g.vertexCount(), 4u);
    EXPECT_EQ(g.arcCount(), 4u);

    // Removing vertex 1 moves 2 and 3 down; the arcs follow.
    g.clearVertex(1);
    g.removeVertex(1);
    EXPECT_EQ(g.targets(0), (std::vector<Vertex>{1, 2}));
    EXPECT_EQ(g[1], 2);
    ASSERT_NE(g.arcData(0, 2), nullptr);
    EXPECT_EQ(*g.arcData(0, 2), 3);
    g.removeArc(0, 2);
    EXPECT_EQ(g.arcData(0, 2), nullptr);
    EXPECT_EQ(g.arcCount(), 1u);
}

TEST(DiGraph, RemovingVerticesKeepsEveryOrder)
{
    // Arcs added out of vertex order: 4>1, 0>3, 4>3, 0>1, 2>1, 4>0.
    Graph g = graphOf(5, {{4, 1}, {0, 3}, {4, 3}, {0, 1}, {2, 1}, {4, 0}});
    // Vertex 2 still has its arc 2>1, which goes with it. Old 3 becomes 2 and old 4 becomes 3, so
    // 4>1, 4>3, 4>0 turn into 3>1, 3>2, 3>0 in the same order.
    g.removeVertices({2});
    EXPECT_EQ(g.targets(3), (std::vector<Vertex>{1, 2, 0}));
    EXPECT_EQ(g.sources(1), (std::vector<Vertex>{3, 0}));
    EXPECT_EQ(g.sources(2), (std::vector<Vertex>{0, 3}));
    std::vector<int> labels;
    for (const auto &a : g.arcs()) {
        labels.push_back(g[a]);
    }
    EXPECT_EQ(labels, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(g[2], 3);
    // The numbers are those after the first removal: the vertices now hold 0, 1, 3, 4. Taking 0
    // and 3 leaves the values 1 and 3, and no arc, since every remaining one touched a removed
    // vertex.
    g.removeVertices({0, 3});
    EXPECT_EQ(g.vertexCount(), 2u);
    EXPECT_EQ(g.arcCount(), 0u);
    EXPECT_EQ(g[0], 1);
    EXPECT_EQ(g[1], 3);
}

TEST(DiGraph, ReachingAndReachable)
{
    struct Case
    {
        const char *name;
        Graph g;
        Vertex v;
        std::vector<Vertex> reaching;
        std::vector<Vertex> reachable;
    };
    // In the breadth-first case, vertex 4 is entered from 3 and 0 in that order, then 3 from 1,
    // then 1 from 2, giving 3, 0, 1, 2; going depth first would give 3, 1, 2, 0. The start vertex
    // is listed only when a path leads back to it.
    const Case cases[] = {
        {"chain", graphOf(3, {{0, 1}, {1, 2}}), 1, {0}, {2}},
        {"breadth first", graphOf(5, {{3, 4}, {1, 3}, {0, 4}, {2, 1}}), 4, {3, 0, 1, 2}, {}},
        {"diamond without repetition", graphOf(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}), 0, {}, {1, 2, 3}},
        // On a cycle the vertex comes first; the others keep their breadth-first order.
        {"cycle includes the vertex", graphOf(3, {{0, 1}, {1, 2}, {2, 0}}), 0, {0, 2, 1}, {0, 1, 2}},
        {"two-cycle", graphOf(2, {{0, 1}, {1, 0}}), 0, {0, 1}, {0, 1}},
        {"self loop", graphOf(1, {{0, 0}}), 0, {0}, {0}},
        {"isolated", graphOf(2, {}), 1, {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vngraph::reaching(c.g, c.v), c.reaching) << c.name;
        EXPECT_EQ(vngraph::reachable(c.g, c.v), c.reachable) << c.name;
    }
}

// What a graph must hold: its vertex values and its arcs in order of addition.
struct Model
{
    // The index is the vertex number, so erasing an element renumbers the later ones just as the
    // graph must.
    std::vector<int> values;
    std::vector<std::tuple<Vertex, Vertex, int>> arcs;
};

// Every value, the arc list and every vertex's out- and in-arc lists in their order.
void expectHolds(const Graph &g, const Model &m, int step)
{
    // A failed ASSERT leaves only this helper; the caller's loop goes on, so the step number in
    // the message tells which edit came first.
    ASSERT_EQ(g.vertexCount(), m.values.size()) << "step " << step;
    for (Vertex v = 0; v < g.vertexCount(); ++v) {
        ASSERT_EQ(g[v], m.values[v]) << "step " << step << " vertex " << v;
    }
    std::vector<std::tuple<Vertex, Vertex, int>> arcs;
    for (const auto &a : g.arcs()) {
        arcs.emplace_back(Graph::source(a), Graph::target(a), g[a]);
    }
    ASSERT_EQ(arcs, m.arcs) << "step " << step;
    std::vector<std::vector<Vertex>> targets(g.vertexCount());
    std::vector<std::vector<Vertex>> sources(g.vertexCount());
    // Walking the arcs in order of addition yields the expected order of both lists for each
    // vertex, so the model needs no lists of its own.
    for (const auto &[u, v, label] : m.arcs) {
        targets[u].push_back(v);
        sources[v].push_back(u);
    }
    for (Vertex v = 0; v < g.vertexCount(); ++v) {
        ASSERT_EQ(g.targets(v), targets[v]) << "step " << step << " vertex " << v;
        ASSERT_EQ(g.sources(v), sources[v]) << "step " << step << " vertex " << v;
    }
}

// Graph values copied from one another (sharing the structure or not) and edited in
// turn: an edit changes its own graph only, whichever blocks and structure the graphs
// share, also for arcs taken through a const reference before the structure was copied.
TEST(DiGraph, CopiesSharingBlocksAndStructureStayIndependent)
{
    std::mt19937 random(5611);
    // Draws from 0 to n - 1; n must not be 0, as n - 1 would wrap round.
    const auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // More than one branch of values (4096), so that edits cross branches and leaves.
    Model base;
    Graph first;
    for (int i = 0; i < 4500; ++i) {
        first.addVertex(i);
        base.values.push_back(i);
    }
    for (int i = 0; i < 3000; ++i) {
        const Vertex u = below(4500);
        const Vertex v = below(4500);
        // A pair drawn twice is refused by the graph, so the model records only arcs really added.
        // These labels are 0 or negative, while later edits use labels from 1 up, so a changed
        // value stands out.
        if (first.addArc(u, v, -i).second) {
            base.arcs.emplace_back(u, v, -i);
        }
    }
    std::vector<std::pair<Graph, Model>> pool;
    // The pool stops at 8 entries, so adding one never reallocates and the graphs already there
    // are not moved or copied.
    pool.reserve(8);
    pool.emplace_back(std::move(first), base);
    int label = 1;
    for (int step = 0; step < 400; ++step) {
        const std::size_t from = below(pool.size());
        // An edit of a graph in the pool itself (possibly shared with others) or of a new copy.
        std::size_t at = from;
        // One draw in four edits the chosen graph in place. Otherwise a copy is edited, in a new
        // slot or, once the pool is full, over another entry; if that slot is the source itself,
        // it is edited in place too.
        if (below(4) != 0) {
            if (pool.size() < 8) {
                at = pool.size();
                pool.emplace_back(below(2) == 0 ? Graph(pool[from].first, vngraph::SharingStructure{})
                                                : Graph(pool[from].first),
                                  pool[from].second);
            } else {
                at = below(pool.size());
                if (at != from) {
                    pool[at] = {below(2) == 0 ? Graph(pool[from].first, vngraph::SharingStructure{})
                                              : Graph(pool[from].first),
                                pool[from].second};
                }
            }
        }
        Graph &g = pool[at].first;
        Model &m = pool[at].second;
        // This never reaches 0: 400 steps remove at most 3 vertices each, so at least 3300 of the
        // 4500 remain.
        const std::size_t n = g.vertexCount();
        // The first match is the only one, because a graph holds one arc per ordered pair.
        const auto arcIndex = [&m](Vertex u, Vertex v) {
            for (std::size_t i = 0; i < m.arcs.size(); ++i) {
                if (std::get<0>(m.arcs[i]) == u && std::get<1>(m.arcs[i]) == v) {
                    return i;
                }
            }
            return m.arcs.size();
        };
        switch (below(7)) {
        case 0: {
            const Vertex v = below(n);
            g[v] = label;
            m.values[v] = label;
            break;
        }
        case 1:
            g.addVertex(label);
            m.values.push_back(label);
            break;
        case 2: {
            const Vertex u = below(n);
            const Vertex v = below(n);
            if (g.addArc(u, v, label).second) {
                m.arcs.emplace_back(u, v, label);
            }
            break;
        }
        case 3:
        case 4: {
            // An arc taken through a const reference, then written or removed.
            if (m.arcs.empty()) {
                break;
            }
            // Taking the target of an existing arc ensures that its in-arc list is not empty when
            // an entry is drawn from it.
            const Vertex v = std::get<1>(m.arcs[below(m.arcs.size())]);
            const auto in = std::as_const(g).inArcList(v);
            const auto &[u, arc] = in[below(in.size())];
            // Looked up before the edit, while the model still lists the arc.
            const std::size_t i = arcIndex(u, v);
            if (step % 2 == 0) {
                g[arc] = label;
                std::get<2>(m.arcs[i]) = label;
            } else {
                g.removeArc(arc);
                m.arcs.erase(m.arcs.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        }
        case 5: {
            const Vertex v = below(n);
            g.clearVertex(v);
            g.removeVertex(v);
            m.values.erase(m.values.begin() + static_cast<std::ptrdiff_t>(v));
            std::vector<std::tuple<Vertex, Vertex, int>> kept;
            for (const auto &[a, b, l] : m.arcs) {
                if (a != v && b != v) {
                    // Numbers above v drop by one: with v = 3, arc 5>2 becomes 4>2.
                    kept.emplace_back(a > v ? a - 1 : a, b > v ? b - 1 : b, l);
                }
            }
            m.arcs = std::move(kept);
            break;
        }
        default: {
            // The three draws may coincide. Sorting and dropping repeats gives distinct vertices
            // in ascending order, which the binary searches below depend on.
            std::vector<Vertex> removed{below(n), below(n), below(n)};
            std::sort(removed.begin(), removed.end());
            removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
            g.removeVertices(removed);
            const auto gone = [&removed](Vertex v) { return std::binary_search(removed.begin(), removed.end(), v); };
            const auto moved = [&removed](Vertex v) {
                // A vertex moves down by the number of removed ones below it: with 2 and 5
                // removed, 7 becomes 5 and 3 becomes 2.
                return v - static_cast<Vertex>(std::lower_bound(removed.begin(), removed.end(), v) - removed.begin());
            };
            std::vector<int> values;
            for (Vertex v = 0; v < m.values.size(); ++v) {
                if (!gone(v)) {
                    values.push_back(m.values[v]);
                }
            }
            m.values = std::move(values);
            std::vector<std::tuple<Vertex, Vertex, int>> kept;
            for (const auto &[a, b, l] : m.arcs) {
                if (!gone(a) && !gone(b)) {
                    kept.emplace_back(moved(a), moved(b), l);
                }
            }
            m.arcs = std::move(kept);
            break;
        }
        }
        ++label;
        // The source is checked as well as the edited graph, since an edit leaking through shared
        // blocks would show there.
        expectHolds(pool[at].first, pool[at].second, step);
        expectHolds(pool[from].first, pool[from].second, step);
    }
    // Catches damage to graphs that were neither edited nor copied from in the last steps; -1
    // marks this final pass.
    for (const auto &[g, m] : pool) {
        expectHolds(g, m, -1);
    }
}

TEST(DiGraph, NotAcyclicIsAVNexceptionWithoutMessage)
{
    // An exception not derived from VNexception would escape the handler and fail the test.
    try {
        throw vngraph::NotAcyclic();
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), "");
    }
}

} // namespace

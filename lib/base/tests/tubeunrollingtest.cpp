// The pieces of unrolling a tube: the rotation of a tube axis onto x, and cutting the
// cycle of a surface graph open.

#include "cam/tubeunrolling.hpp"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

using namespace zorv::cam::tubeCutting;
using vngeo::Vector;
using vngeo::d3::FaceUseDescriptor;
using vngeo::d3::graph::EdgeBlock;
using vngeo::d3::graph::FaceGraph;
using vngeo::d3::graph::NodeBlock;

namespace {

using Vector3 = Vector<double, 3>;
using Columns = std::array<Vector3, 3>;

Vector3 column(const vngeo::CoordinateSystem<double, 3> &cs, std::size_t c)
{
    return {cs.unitaryMatrix(0, c), cs.unitaryMatrix(1, c), cs.unitaryMatrix(2, c)};
}

// Vertex i holds face use 10 + i; edge k holds face use 100 + k, so that copies can be
// told apart.
FaceGraph graphOf(std::size_t vertices, const std::vector<std::pair<vngraph::Vertex, vngraph::Vertex>> &edges)
{
    FaceGraph g(nullptr);
    for (std::size_t i = 0; i < vertices; ++i) {
        g.addNode(NodeBlock{{FaceUseDescriptor(static_cast<unsigned>(10 + i))}});
    }
    unsigned k = 100;
    for (const auto &[u, v] : edges) {
        EdgeBlock block;
        block.upwardFaces = {FaceUseDescriptor(k++)};
        g.addEdge(u, v, block);
    }
    return g;
}

// (source, target, face use of the edge block) in edge-list order.
std::vector<std::array<unsigned, 3>> edgeList(const FaceGraph &g)
{
    std::vector<std::array<unsigned, 3>> list;
    for (const vngraph::Edge &e : g.edges()) {
        list.push_back({static_cast<unsigned>(FaceGraph::source(e)), static_cast<unsigned>(FaceGraph::target(e)),
                        g[e].upwardFaces.front().value()});
    }
    return list;
}

} // namespace

TEST(TubeUnrolling, RotationTurnsTheAxisOntoX)
{
    const std::vector<std::pair<Vector3, Columns>> rows{
        {{0, 0, 1}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
        {{0, 1, 0}, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
        {{0.6, 0.8, 0}, {{{0.6, -0.8, 0}, {0.8, 0.6, 0}, {0, 0, 1}}}},
        // Parallel to x either way: no half turn.
        {{-1, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {{1, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {{0.999999, 0.0014142, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    };
    for (const auto &[direction, columns] : rows) {
        SCOPED_TRACE(testing::Message() << direction.x() << " " << direction.y() << " " << direction.z());
        const auto r = rotationOntoXAxis(direction);
        EXPECT_EQ(r.origin, (Vector3{0, 0, 0}));
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(column(r, c)[i], columns[c][i], 1e-12) << "column " << c << " row " << i;
            }
        }
    }
    // An oblique axis lands on +x, and the matrix stays a rotation.
    const Vector3 d = vngeo::normalized(Vector3{1, -2, 3});
    const auto r = rotationOntoXAxis(d);
    const Vector3 image = r.unitaryMatrix * d;
    EXPECT_NEAR(image.x(), 1, 1e-12);
    EXPECT_NEAR(image.y(), 0, 1e-12);
    EXPECT_NEAR(image.z(), 0, 1e-12);
    for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t b = 0; b < 3; ++b) {
            EXPECT_NEAR(vngeo::dot(column(r, a), column(r, b)), a == b ? 1 : 0, 1e-12);
        }
    }
}

TEST(TubeUnrolling, OpeningASurfaceGraph)
{
    struct Row
    {
        const char *name;
        std::size_t vertices;
        std::vector<std::pair<vngraph::Vertex, vngraph::Vertex>> edges;
        vngraph::Vertex start;
        std::size_t openedVertices;
        std::vector<std::array<unsigned, 3>> openedEdges;
    };
    const std::vector<Row> rows{
        // The bend that closes the cycle ends at a fifth, empty vertex.
        {"four-cycle", 4, {{1, 2}, {2, 3}, {3, 0}, {0, 1}}, 0, 5, {{0, 1, 103}, {1, 2, 100}, {2, 3, 101}, {3, 4, 102}}},
        {"start only as target", 4, {{1, 2}, {3, 1}, {2, 0}}, 0, 4, {{2, 0, 102}, {1, 2, 100}, {3, 1, 101}}},
        {"start on no edge", 4, {{1, 2}, {2, 3}}, 0, 4, {{1, 2, 100}, {2, 3, 101}}},
        {"tree", 4, {{0, 1}, {1, 2}, {1, 3}}, 2, 4, {{1, 2, 101}, {1, 3, 102}, {0, 1, 100}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const FaceGraph opened = openSurfaceGraph(graphOf(row.vertices, row.edges), row.start);
        ASSERT_EQ(opened.vertexCount(), row.openedVertices);
        EXPECT_EQ(edgeList(opened), row.openedEdges);
        for (std::size_t v = 0; v < row.vertices; ++v) {
            ASSERT_EQ(opened[v].upwardFaces.size(), 1u);
            EXPECT_EQ(opened[v].upwardFaces.front().value(), 10 + v);
        }
        for (std::size_t v = row.vertices; v < row.openedVertices; ++v) {
            EXPECT_TRUE(opened[v].upwardFaces.empty());
        }
    }
}

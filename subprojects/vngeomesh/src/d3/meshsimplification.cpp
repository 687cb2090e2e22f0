/*
 * Contracts mesh edges in order of rising quadric error and rebuilds a smaller mesh from what is
 * left. Simplification turns the mesh into a graph with one vertex per mesh vertex, marks which
 * vertices may merge, and gives each a quadric, the sum of squared distances to the planes around
 * it. A heap yields the cheapest edge, and each contraction rewires the graph and re-prices the
 * edges around the survivor. collapseEdges returns a map from input vertices to survivors;
 * simplifyPolyBrep then uses it, with the graph's blended normals, to filter, renumber and sort
 * the result. Heap entries and graph edges refer to each other through handles, which have to stay
 * in step throughout.
 */
#include "d3/meshsimplification.hpp"

#include "vngeo3d/d3/polybrep.hpp"

#include <boost/graph/adjacency_list.hpp>
#include <boost/heap/d_ary_heap.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vngeo::d3 {

namespace {

// Compared with a sum of squared distances, so it is in squared model units and does not scale
// with the size of the solid.
constexpr double costLimit = 0.1;
// With the limit of 0.1, an edge along a polyline is contracted only up to a quadric error of
// 0.0125.
constexpr double polylinePenalty = 8.0;
// Below this the planes nearly share a direction, as on a flat or singly curved patch, and
// dividing by the determinant would throw the point far away.
constexpr double invertibleDeterminant = 1e-6;
// Triangles whose corners come closer than this are dropped from the result.
constexpr double coincidentSquared = 1e-8;

// Markers of SimplificationVertex.
constexpr std::int32_t onNoPolyline = -2;
// Negative like the other markers, so edgeIndex >= 0 means exactly one polyline and no face or
// polyline index can equal a marker.
constexpr std::int32_t corner = -1;
constexpr std::int32_t noFace = -2;

using Quadric = std::array<double, 16>; // row by row
using Homogeneous = std::array<double, 4>;

// Once contractions begin, a surviving vertex speaks for all vertices merged into it: its quadric,
// chain range and normals are theirs combined, while its position stays that of the input vertex.
struct SimplificationVertex
{
    Homogeneous position{0, 0, 0, 1};
    // onNoPolyline, corner, or the index of the one polyline the vertex lies on.
    std::int32_t edgeIndex = onNoPolyline;
    // The chain positions covered on that polyline: position k covers k .. k + 1.
    std::int32_t chainFirst = -1;
    std::int32_t chainEnd = -1;
    // The faces of the triangles using the vertex: noFace where unset, both corner for
    // a third face.
    std::int32_t face1 = noFace;
    std::int32_t face2 = noFace;
    // The normals belong to face1 and face2 respectively, so they have to be swapped whenever the
    // faces are.
    Vector<double, 3> normal1;
    Vector<double, 3> normal2;
    Quadric quadric{};
};

// A priced contraction as it lies in the heap. It is a snapshot: when the quadric of either end
// changes, the entry has to be computed again and updated through its handle.
struct CollapseCandidate
{
    std::uint32_t kept = 0;
    std::uint32_t removed = 0;
    Quadric quadric{};
    Homogeneous target{};
    double cost = 0;
};

struct CheaperOnTop
{
    // The heap puts its greatest element on top, so the comparison is reversed to bring up the
    // lowest cost.
    bool operator()(const CollapseCandidate &a, const CollapseCandidate &b) const { return a.cost > b.cost; }
};

using CandidateQueue = boost::heap::d_ary_heap<CollapseCandidate, boost::heap::arity<2>, boost::heap::mutable_<true>,
                                               boost::heap::compare<CheaperOnTop>>;

struct GraphEdge
{
    // Set exactly while the heap holds an entry for this edge. A handle left here after its entry
    // was popped or erased would be used again by a later erase or update.
    std::optional<CandidateQueue::handle_type> candidate;
};

// Neighbours in ordered sets: no parallel edges, and edge lookups in logarithmic time even
// around the vertices that many contractions have grown.
using MeshGraph = boost::adjacency_list<boost::setS, boost::vecS, boost::undirectedS, SimplificationVertex, GraphEdge,
                                        boost::no_property, boost::listS>;
using GraphVertex = MeshGraph::vertex_descriptor;
using GraphEdgeDescriptor = MeshGraph::edge_descriptor;

Vector<double, 3> xyz(const Homogeneous &p)
{
    return {p[0], p[1], p[2]};
}

// Evaluates v^T Q v. For the single plane z = 2, stored as (0, 0, 1, -2), the point (0, 0, 5)
// gives (5 - 2)^2 = 9. This relies on the fourth coordinate being 1.
double quadricError(const Quadric &q, const Homogeneous &v)
{
    double error = 0;
    for (std::size_t r = 0; r < 4; ++r) {
        double row = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            row += q[4 * r + c] * v[c];
        }
        error += v[r] * row;
    }
    return error;
}

// Quadrics add like the errors they stand for, so the sum prices a point against the planes of
// both vertices. A plane known to both is counted twice.
Quadric sum(const Quadric &a, const Quadric &b)
{
    Quadric s;
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = a[i] + b[i];
    }
    return s;
}

// The point of least error when the 3 x 3 block is invertible; otherwise the better
// endpoint (kept on a tie), or the midpoint where it is strictly better still.
Homogeneous optimalCollapsePoint(const Quadric &q, const Homogeneous &kept, const Homogeneous &removed)
{
    // The least error lies where A x = -b, with A the upper left 3 x 3 block and b the first three
    // entries of the last row, which equal the last column by symmetry. For the planes x = 1, y =
    // 2 and z = 3, A is the identity and b is (-1, -2, -3), so the target is (1, 2, 3).
    const auto a = [&](std::size_t r, std::size_t c) { return q[4 * r + c]; };
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    if (det >= invertibleDeterminant) {
        // -A^-1 b with A^-1 the adjugate over the determinant.
        const std::array<std::array<double, 3>, 3> adjugate{{
            {c00, a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2), a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)},
            {c01, a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0), a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)},
            {c02, a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1), a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)},
        }};
        const std::array<double, 3> b{a(3, 0), a(3, 1), a(3, 2)};
        Homogeneous target{0, 0, 0, 1};
        for (std::size_t r = 0; r < 3; ++r) {
            target[r] = -(adjugate[r][0] * b[0] + adjugate[r][1] * b[1] + adjugate[r][2] * b[2]) / det;
        }
        return target;
    }
    const double errorKept = quadricError(q, kept);
    const double errorRemoved = quadricError(q, removed);
    const Homogeneous &endpoint = errorRemoved < errorKept ? removed : kept;
    const double endpointError = std::min(errorKept, errorRemoved);
    const Homogeneous middle{(kept[0] + removed[0]) * 0.5, (kept[1] + removed[1]) * 0.5, (kept[2] + removed[2]) * 0.5, 1};
    return quadricError(q, middle) < endpointError ? middle : endpoint;
}

// Holds the graph, the heap and the merge record of one run. The mesh is kept by reference and has
// to outlive the object.
class Simplification
{
public:
    explicit Simplification(const PolyBrep &mesh)
        : input(mesh)
        , graph(mesh.polyVertices.size())
        , neighbourRank(mesh.polyVertices.size(), 0)
    {
        // The order matters: the quadrics are built from the graph edges and positions that
        // classify puts in.
        classify();
        initializeQuadrics();
    }

    // The vertex each input vertex ends in, after the contractions.
    std::vector<std::uint32_t> collapseEdges()
    {
        // Meant for one call per object, since this forgets earlier merges while the graph stays
        // contracted.
        merged.assign(boost::num_vertices(graph), -1);
        for (const GraphEdgeDescriptor e : boost::make_iterator_range(boost::edges(graph))) {
            const auto u = static_cast<std::uint32_t>(boost::source(e, graph));
            const auto v = static_cast<std::uint32_t>(boost::target(e, graph));
            if (contractible(u, v)) {
                // The lower index is the one kept, here and wherever a candidate is made.
                // Resolving the merge chains below depends on it.
                graph[e].candidate = queue.push(candidate(std::min(u, v), std::max(u, v)));
            }
        }
        while (!queue.empty() && queue.top().cost <= costLimit) {
            // Copied, because the pop destroys the entry. The loop ends because each round either
            // removes a vertex or drops a candidate.
            const CollapseCandidate best = queue.top();
            queue.pop();
            if (const auto [e, found] = boost::edge(best.kept, best.removed, graph); found) {
                // The popped entry's handle is dead now and must go before contract or a later
                // round can reach it.
                graph[e].candidate.reset();
            }
            // A refused edge stays in the graph without a candidate. It can get a new one when a
            // neighbouring contraction folds another edge onto it.
            if (!flipsATriangle(best)) {
                contract(best);
            }
        }
        std::vector<std::uint32_t> target(merged.size());
        for (std::size_t i = 0; i < merged.size(); ++i) {
            // A vertex is merged only into a lower one, so that entry is already resolved. With 7
            // merged into 4 and 4 into 1, target[4] becomes 1 first and target[7] then reads 1
            // from it.
            target[i] = merged[i] < 0 ? static_cast<std::uint32_t>(i) : target[static_cast<std::size_t>(merged[i])];
        }
        return target;
    }

    [[nodiscard]] const SimplificationVertex &vertex(std::uint32_t v) const { return graph[v]; }
    // False for a vertex that was merged away, since contract strips its edges, and for one that
    // no triangle or polyline ever joined to another.
    [[nodiscard]] bool hasGraphEdge(std::uint32_t v) const { return boost::out_degree(v, graph) > 0; }

private:
    void addGraphEdge(std::uint32_t a, std::uint32_t b)
    {
        // A triangle or polyline that names the same vertex twice in a row would otherwise make a
        // vertex its own neighbour.
        if (a != b) {
            boost::add_edge(a, b, graph);
        }
    }

    void classify()
    {
        // Graph vertex i is input vertex i from here on; contractions never renumber.
        for (std::size_t i = 0; i < input.polyVertices.size(); ++i) {
            const Point<double, 3> &p = input.polyVertices[i].point;
            graph[i].position = {p.x(), p.y(), p.z(), 1};
        }
        for (std::size_t t = 0; t < input.polyTriangles.size(); ++t) {
            const PolyTriangle &triangle = input.polyTriangles[t];
            const auto f = static_cast<std::int32_t>(input.polyTriangleDescriptorToFaceDescriptor[t].value());
            const auto &c = triangle.polyVertexDescriptorTriangle;
            addGraphEdge(c[0], c[1]);
            addGraphEdge(c[1], c[2]);
            addGraphEdge(c[2], c[0]);
            for (std::size_t j = 0; j < 3; ++j) {
                SimplificationVertex &v = graph[c[j]];
                if (v.face1 == noFace) {
                    v.face1 = f;
                } else if (v.face1 != f) {
                    if (v.face2 == noFace) {
                        v.face2 = f;
                    } else if (v.face2 != f) {
                        // Once both are set to corner, a further face finds neither slot free nor
                        // equal and lands here again, so the mark is permanent.
                        v.face1 = corner;
                        v.face2 = corner;
                    }
                }
            }
            for (std::size_t j = 0; j < 3; ++j) {
                SimplificationVertex &v = graph[c[j]];
                const Vector<double, 3> &n = input.polyNormals[triangle.polyNormalDescriptorTriangle[j]].normal;
                // When several triangles of a face meet at the vertex, the last one's normal
                // stays.
                if (f == v.face1) {
                    v.normal1 = n;
                } else if (f == v.face2) {
                    v.normal2 = n;
                }
            }
        }
        for (std::size_t e = 0; e < input.polyEdges.size(); ++e) {
            const auto &chain = input.polyEdges[e].polyVertexDescriptors;
            for (std::size_t k = 0; k < chain.size(); ++k) {
                SimplificationVertex &v = graph[chain[k]];
                if (v.edgeIndex == onNoPolyline) {
                    v.edgeIndex = static_cast<std::int32_t>(e);
                    v.chainFirst = static_cast<std::int32_t>(k);
                    v.chainEnd = static_cast<std::int32_t>(k + 1);
                } else if (v.edgeIndex != corner) {
                    // Reached on the second visit, whether by another polyline or by the same one,
                    // so the vertex where a closed chain repeats its start is a corner too.
                    v.edgeIndex = corner;
                }
                if (k > 0) {
                    addGraphEdge(chain[k - 1], chain[k]);
                }
            }
        }
        // Faces compared as unsigned numbers, so that the markers sort after every face.
        for (const GraphVertex v : boost::make_iterator_range(boost::vertices(graph))) {
            SimplificationVertex &s = graph[v];
            // Gives each pair of faces one order, so contractible can compare slot by slot: a
            // vertex that met face 5 before 3 and one that met 3 before 5 both hold (3, 5). A
            // single face stays in face1, because noFace is 4294967294 as an unsigned number.
            if (static_cast<std::uint32_t>(s.face2) < static_cast<std::uint32_t>(s.face1)) {
                std::swap(s.face1, s.face2);
                std::swap(s.normal1, s.normal2);
            }
        }
    }

    std::vector<GraphVertex> neighbours(GraphVertex v) const
    {
        const auto range = boost::adjacent_vertices(v, graph);
        return {range.first, range.second};
    }

    // Every pair of neighbours a, b of v (a before b in v's adjacency order) that are
    // neighbours themselves: found from a's own neighbours, each ranked by its place
    // around v, so that the work is the sum of the neighbours' degrees.
    template <typename F>
    void forEachNeighbourTriangle(GraphVertex v, F &&visit)
    {
        // The triangles are found as three mutually adjacent graph vertices, not read from the
        // mesh, so such a ring counts even where no mesh triangle fills it. The visitor must
        // neither change the graph nor call this method again, as the ranks are shared scratch.
        const std::vector<GraphVertex> around = neighbours(v);
        for (std::size_t i = 0; i < around.size(); ++i) {
            neighbourRank[around[i]] = static_cast<std::uint32_t>(i + 1);
        }
        for (std::size_t i = 0; i < around.size(); ++i) {
            for (const GraphVertex b : boost::make_iterator_range(boost::adjacent_vertices(around[i], graph))) {
                // Lets each pair through once. With neighbours ranked 1, 2, 3, the pair of ranks 1
                // and 3 is visited from 1 and skipped from 3; rank 0 marks a vertex that is no
                // neighbour of v.
                if (neighbourRank[b] > i + 1) {
                    visit(around[i], b);
                }
            }
        }
        for (const GraphVertex a : around) {
            // The next call relies on finding zeros everywhere; clearing just these entries keeps
            // the cost independent of the mesh size.
            neighbourRank[a] = 0;
        }
    }

    void initializeQuadrics()
    {
        for (const GraphVertex v : boost::make_iterator_range(boost::vertices(graph))) {
            const Vector<double, 3> p = xyz(graph[v].position);
            Quadric &q = graph[v].quadric;
            forEachNeighbourTriangle(v, [&](GraphVertex a, GraphVertex b) {
                const Vector<double, 3> c = cross(xyz(graph[a].position) - p, xyz(graph[b].position) - p);
                const double length = norm(c);
                // Collinear with the vertex: no plane, nothing to add.
                if (!(length > 0) || !std::isfinite(length)) {
                    return;
                }
                const Vector<double, 3> n = c / length;
                // The order of a and b, and so the sign of n, is arbitrary here. It cancels in the
                // products, since both factors change sign together.
                const std::array<double, 4> plane{n[0], n[1], n[2], -dot(n, p)};
                for (std::size_t r = 0; r < 4; ++r) {
                    for (std::size_t k = 0; k < 4; ++k) {
                        q[4 * r + k] += plane[r] * plane[k];
                    }
                }
            });
        }
    }

    [[nodiscard]] bool contractible(std::uint32_t u, std::uint32_t v) const
    {
        const SimplificationVertex &a = graph[u];
        const SimplificationVertex &b = graph[v];
        if (a.edgeIndex == corner || b.edgeIndex == corner || a.face1 == corner || b.face1 == corner) {
            return false;
        }
        // Equal faces and equal polylines keep a merge from pulling a boundary vertex into a
        // face's interior or across to another face.
        if (a.edgeIndex != b.edgeIndex || a.face1 != b.face1 || a.face2 != b.face2) {
            return false;
        }
        // On a polyline the covered ranges have to touch: positions 2 and 3 cover 2 .. 3 and 3 ..
        // 4 and may merge, while 2 and 4 may not, even if a triangle joins them.
        return a.edgeIndex == onNoPolyline || a.chainEnd == b.chainFirst || b.chainEnd == a.chainFirst;
    }

    [[nodiscard]] CollapseCandidate candidate(std::uint32_t kept, std::uint32_t removed) const
    {
        CollapseCandidate c;
        c.kept = kept;
        c.removed = removed;
        c.quadric = sum(graph[kept].quadric, graph[removed].quadric);
        c.target = optimalCollapsePoint(c.quadric, graph[kept].position, graph[removed].position);
        // Looking at the kept vertex is enough, because contractible lets through only pairs with
        // the same edgeIndex.
        c.cost = quadricError(c.quadric, c.target) * (graph[kept].edgeIndex != onNoPolyline ? polylinePenalty : 1.0);
        return c;
    }

    // Whether moving either endpoint to the target turns a triangle around it over.
    [[nodiscard]] bool flipsATriangle(const CollapseCandidate &c)
    {
        const Vector<double, 3> target = xyz(c.target);
        bool flips = false;
        for (const std::uint32_t e : {c.kept, c.removed}) {
            const Vector<double, 3> p = xyz(graph[e].position);
            forEachNeighbourTriangle(e, [&](GraphVertex a, GraphVertex b) {
                const Vector<double, 3> pa = xyz(graph[a].position);
                const Vector<double, 3> pb = xyz(graph[b].position);
                // Both cross products take a and b in the same order, so the arbitrary orientation
                // does not matter, only whether it reverses. A triangle flattened to zero area
                // gives 0 and does not count as turned over.
                if (dot(cross(pa - p, pb - p), cross(pa - target, pb - target)) < 0) {
                    flips = true;
                }
            });
            if (flips) {
                return true;
            }
        }
        return false;
    }

    void eraseCandidate(GraphEdgeDescriptor e)
    {
        if (graph[e].candidate) {
            queue.erase(*graph[e].candidate);
            graph[e].candidate.reset();
        }
    }

    // Merges the removed vertex into the kept one: range, normals and quadric first, then the
    // edges, then the prices. The contracted edge's own heap entry has to be gone already, as
    // collapseEdges sees to.
    void contract(const CollapseCandidate &c)
    {
        const std::uint32_t u = c.kept;
        const std::uint32_t v = c.removed;
        SimplificationVertex &kept = graph[u];
        const SimplificationVertex &removed = graph[v];
        if (kept.edgeIndex >= 0) {
            // Joins the touching ranges into one: 2 .. 3 kept and 3 .. 4 removed become 2 .. 4, so
            // the polyline's next vertex, starting at 4, becomes contractible with the kept one.
            if (kept.chainFirst == removed.chainEnd) {
                kept.chainFirst = removed.chainFirst;
            } else {
                kept.chainEnd = removed.chainEnd;
            }
        }
        // The nearer vertex weighs more. At distances 1 (kept) and 3 (removed) from the target,
        // the kept normal counts 3/4 and the other 1/4. The target serves only as a measure here;
        // the kept position is not moved to it.
        const double du = norm(xyz(kept.position) - xyz(c.target));
        const double dv = norm(xyz(removed.position) - xyz(c.target));
        if (du + dv != 0) {
            const auto blend = [&](Vector<double, 3> &mine, const Vector<double, 3> &theirs) {
                const Vector<double, 3> b = (theirs * du + mine * dv) / (du + dv);
                // Opposite normals can cancel to zero, which has no direction; the kept normal
                // then stays as it was.
                if (squaredNorm(b) > 0) {
                    mine = normalized(b);
                }
            };
            blend(kept.normal1, removed.normal1);
            blend(kept.normal2, removed.normal2);
        }
        kept.quadric = c.quadric;
        merged[v] = static_cast<std::int64_t>(u);

        for (const GraphVertex w : neighbours(v)) {
            if (w == u) {
                continue;
            }
            const GraphEdgeDescriptor vw = boost::edge(v, w, graph).first;
            auto [uw, existed] = boost::edge(u, w, graph);
            if (!existed) {
                uw = boost::add_edge(u, w, graph).first;
            }
            // Tested with the kept vertex's grown range, so a polyline neighbour of the removed
            // vertex now passes as a neighbour of the kept one.
            if (!contractible(u, static_cast<std::uint32_t>(w))) {
                eraseCandidate(vw);
                eraseCandidate(uw);
            } else if (existed) {
                if (graph[vw].candidate && graph[uw].candidate) {
                    // Both entries would now describe the same edge, so one has to leave the heap.
                    eraseCandidate(vw);
                } else if (graph[vw].candidate) {
                    // The entry moves over with its handle but still names the removed vertex; the
                    // loop at the end of this method rewrites it.
                    graph[uw].candidate = graph[vw].candidate;
                    graph[vw].candidate.reset();
                } else if (!graph[uw].candidate) {
                    const auto a = static_cast<std::uint32_t>(w);
                    // Neither edge had an entry, because it was refused earlier or has only now
                    // become contractible, so the merged edge is priced afresh.
                    graph[uw].candidate = queue.push(candidate(std::min(u, a), std::max(u, a)));
                }
            } else {
                graph[uw].candidate = graph[vw].candidate;
                graph[vw].candidate.reset();
            }
        }
        // Every heap entry of these edges has been erased or handed over by now; one left behind
        // could no longer be reached through an edge. The vertex itself stays, without edges, so
        // that the other indices remain valid.
        boost::clear_vertex(v, graph);

        for (const GraphEdgeDescriptor e : boost::make_iterator_range(boost::out_edges(u, graph))) {
            if (graph[e].candidate) {
                const auto a = static_cast<std::uint32_t>(boost::target(e, graph));
                // Only the kept vertex's quadric has changed, so only its own edges need new
                // prices. The cost may rise or fall, and update handles both.
                queue.update(*graph[e].candidate, candidate(std::min(u, a), std::max(u, a)));
            }
        }
    }

    const PolyBrep &input;
    MeshGraph graph;
    // Scratch of forEachNeighbourTriangle: 0, or 1 + a vertex's place around the vertex.
    std::vector<std::uint32_t> neighbourRank;
    CandidateQueue queue;
    // -1, or the vertex this one was merged into (always a lower one).
    std::vector<std::int64_t> merged;
};

// Normals compared by their exact coordinates, -0 equal to +0.
struct NormalKey
{
    std::size_t operator()(const Vector<double, 3> &n) const
    {
        std::size_t h = 0;
        for (const double c : n.entries) {
            // Equal keys must hash alike, and the two zeros compare equal but differ in their sign
            // bit.
            const double d = c == 0 ? 0.0 : c;
            std::uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            h = h * 1000003u ^ std::hash<std::uint64_t>{}(bits);
        }
        return h;
    }
};

} // namespace

PolyBrep simplifyPolyBrep(const PolyBrep &mesh)
{
    Simplification simplification(mesh);
    const std::vector<std::uint32_t> target = simplification.collapseEdges();
    const auto positionOf = [&](std::uint32_t v) { return mesh.polyVertices[v].point; };

    // Triangles whose mapped corners stay apart, and the vertices that they and the
    // polylines still use: these, with every vertex that kept a graph edge, are numbered.
    std::vector<bool> numbered(target.size(), false);
    std::vector<std::size_t> keptTriangles;
    keptTriangles.reserve(mesh.polyTriangles.size());
    for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
        const auto &c = mesh.polyTriangles[t].polyVertexDescriptorTriangle;
        const std::array<std::uint32_t, 3> m{target[c[0]], target[c[1]], target[c[2]]};
        bool apart = m[0] != m[1] && m[1] != m[2] && m[2] != m[0];
        for (std::size_t i = 0; apart && i < 3; ++i) {
            // Measured between the input positions of the survivors; 1e-8 squared is a distance of
            // 1e-4.
            apart = squaredDistance(positionOf(m[i]), positionOf(m[(i + 1) % 3])) >= coincidentSquared;
        }
        if (apart) {
            keptTriangles.push_back(t);
            for (const std::uint32_t v : m) {
                numbered[v] = true;
            }
        }
    }
    for (const PolyEdge &edge : mesh.polyEdges) {
        for (const PolyVertexDescriptor v : edge.polyVertexDescriptors) {
            numbered[target[v]] = true;
        }
    }
    std::vector<std::uint32_t> number(target.size(), 0);
    PolyBrep result;
    for (std::uint32_t v = 0; v < target.size(); ++v) {
        if (numbered[v] || simplification.hasGraphEdge(v)) {
            // Numbers follow the input order: if vertices 0, 2 and 5 stay, they become 0, 1 and 2.
            // Entries of dropped vertices keep a meaningless 0, so look up only through target.
            number[v] = static_cast<std::uint32_t>(result.polyVertices.size());
            result.polyVertices.push_back(mesh.polyVertices[v]);
        }
    }
    result.updateBoundingBox();
    const auto renumbered = [&](std::uint32_t v) { return number[target[v]]; };

    result.polyEdges.reserve(mesh.polyEdges.size());
    for (const PolyEdge &edge : mesh.polyEdges) {
        // Added for every input polyline, even an empty one, so polyline indices stay the same.
        PolyEdge &chain = result.polyEdges.emplace_back();
        for (const PolyVertexDescriptor v : edge.polyVertexDescriptors) {
            const std::uint32_t n = renumbered(v);
            // Merged neighbours show up as repeats: survivors 4, 4, 7 become 4, 7.
            if (chain.polyVertexDescriptors.empty() || chain.polyVertexDescriptors.back() != n) {
                chain.polyVertexDescriptors.push_back(n);
            }
        }
    }

    // Keeps the face beside the corners through sorting and removal, since the result stores them
    // in two parallel arrays.
    struct Triangle
    {
        PolyTriangle corners;
        FaceDescriptor face;
    };
    std::vector<Triangle> triangles;
    triangles.reserve(keptTriangles.size());
    std::unordered_map<Vector<double, 3>, std::uint32_t, NormalKey> normalIndex;
    for (const std::size_t t : keptTriangles) {
        const PolyTriangle &in = mesh.polyTriangles[t];
        const FaceDescriptor face = mesh.polyTriangleDescriptorToFaceDescriptor[t];
        const auto f = static_cast<std::int32_t>(face.value());
        Triangle out{{}, face};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t w = target[in.polyVertexDescriptorTriangle[i]];
            const SimplificationVertex &s = simplification.vertex(w);
            // A vertex on two faces has a blended normal for each, chosen by the triangle's face.
            // At a corner neither slot matches, and the triangle keeps its own input normal.
            const Vector<double, 3> n = f == s.face1   ? s.normal1
                                      : f == s.face2 ? s.normal2
                                                     : mesh.polyNormals[in.polyNormalDescriptorTriangle[i]].normal;
            // The size before the push is the index the new normal will get, so the push has to
            // follow at once.
            const auto [at, added] = normalIndex.try_emplace(n, static_cast<std::uint32_t>(result.polyNormals.size()));
            if (added) {
                result.polyNormals.push_back(PolyNormal{n});
            }
            out.corners.polyVertexDescriptorTriangle[i] = number[w];
            out.corners.polyNormalDescriptorTriangle[i] = at->second;
        }
        // Lowest vertex first, in the same cyclic order.
        auto &v = out.corners.polyVertexDescriptorTriangle;
        const auto first = static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
        // Rotating, unlike sorting, keeps the winding, and the normals turn by the same amount to
        // stay with their vertices: (5, 2, 9) with normals (a, b, c) becomes (2, 9, 5) with (b, c,
        // a).
        std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(first), v.end());
        auto &n = out.corners.polyNormalDescriptorTriangle;
        std::rotate(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(first), n.end());
        triangles.push_back(out);
    }
    // Brings equal triangles together for the removal below. Being stable, it leaves the earliest
    // input triangle first among them, and that one's face and normals survive.
    std::stable_sort(triangles.begin(), triangles.end(), [](const Triangle &a, const Triangle &b) {
        return a.corners.polyVertexDescriptorTriangle < b.corners.polyVertexDescriptorTriangle;
    });
    triangles.erase(std::unique(triangles.begin(), triangles.end(),
                                [](const Triangle &a, const Triangle &b) {
                                    // Faces are not compared, so of two triangles with the same
                                    // corners on different faces one goes. Opposite windings, such
                                    // as (2, 5, 9) and (2, 9, 5), count as different and both
                                    // stay.
                                    return a.corners.polyVertexDescriptorTriangle == b.corners.polyVertexDescriptorTriangle;
                                }),
                    triangles.end());
    result.polyTriangles.reserve(triangles.size());
    result.polyTriangleDescriptorToFaceDescriptor.reserve(triangles.size());
    for (const Triangle &t : triangles) {
        result.polyTriangles.push_back(t.corners);
        result.polyTriangleDescriptorToFaceDescriptor.push_back(t.face);
    }
    // Takes the input's face count rather than one derived from the remaining triangles, so a face
    // that lost all of its triangles still has its list and face numbers stay valid.
    result.buildFaceTriangleLists(static_cast<std::uint32_t>(mesh.faceDescriptorToPolyTriangleDescriptors.size()));
    return result;
}

} // namespace vngeo::d3

// Reworkings of the surface graphs of a sheet candidate: pairing the two sides vertex by
// vertex, splitting bends that span several cylinders, merging flanges that were cut
// into pieces along one bend, and resolving the rings such pieces make.

#include "sheetstages.hpp"

#include "vncad/bend.hpp"
#include "faceviews.hpp"

#include "vngeo3d/d3/facefit.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vncad::detail {

namespace {

using vngraph::Vertex;

bool contains(const FaceUses &uses, FaceUseDescriptor use)
{
    return std::find(uses.begin(), uses.end(), use) != uses.end();
}

// Adds the edge u-v (numbers of `to`) carrying a copy of the block of an edge of `from`
// between a and b. The block's first boundary list stays with the end it lies on: when
// it lies on b's faces the edge is added from v to u.
vngraph::Edge carryEdge(FaceGraph &to, Vertex u, Vertex v, const EdgeBlock &block, const FaceGraph &from, Vertex b)
{
    const Brep &brep = *from.brep();
    // An empty first boundary list gives no hint of its end, so the edge then runs from u to v.
    if (!block.boundaryEUsFrom.empty() && contains(from[b].upwardFaces, brep.faceUse(block.boundaryEUsFrom.front()))) {
        return to.addEdge(v, u, block);
    }
    return to.addEdge(u, v, block);
}

// ---- bend edge splitting

struct BendFaceGroup
{
    // Empty for a face that could not be fitted and for the group that stands for a whole unsplit
    // bend.
    std::optional<vngeo::d3::FaceSurface> fit;
    FaceUses faceUses;
};

// Must hold before std::get is used on the fit, which throws for any other kind of surface.
bool isCylinder(const std::optional<vngeo::d3::FaceSurface> &fit)
{
    return fit && std::holds_alternative<vngeo::d3::FaceCylinder>(*fit);
}

// Contact closer than this (squared, in the cylinder's cross-section) counts as touching.
constexpr double contactDistance2 = 1.0;

// Whether faces a and b of one cylinder meet along the circumference, judged by the ends
// and middles of their parameter boxes in the cylinder's cross-section.
bool areFacesContiguousOnCylinder(FaceUseDescriptor a, FaceUseDescriptor b, const vngeo::d3::FaceCylinder &cylinder,
                                  const Brep &brep)
{
    const Point3 &axisA = cylinder.axisPoint;
    const Vector3 axis = cylinder.axisPoint2 - cylinder.axisPoint;
    // The middle of face a sets up a frame in the cross-section: one direction points from the
    // axis to that point, the other runs along the circumference there.
    const Point3 p = brep.facePoint(Brep::face(a), 0.5, 0.5);
    const Point3 foot = vngeo::d3::projectOntoLine(p, cylinder.axisPoint, cylinder.axisPoint2).first;
    const Vector3 radial = normalized(p - foot);
    const Vector3 tangential = normalized(vngeo::cross(p - foot, axis));
    struct P2
    {
        double x;
        double y;
    };
    // Projecting onto the two cross-section directions drops the position along the axis, so
    // opposite corners of the parameter box tell where the face's arc begins and ends.
    auto mapped = [&](FaceUseDescriptor use, double s, double t) {
        const Vector3 d = brep.facePoint(Brep::face(use), s, t) - axisA;
        return P2{vngeo::dot(radial, d), vngeo::dot(tangential, d)};
    };
    // Offsets of 0.6 in both directions give 0.72 and count as touching; offsets of 0.8 give 1.28
    // and do not.
    auto close = [](P2 x, P2 y) { return (x.x - y.x) * (x.x - y.x) + (x.y - y.y) * (x.y - y.y) < contactDistance2; };
    const P2 aLow = mapped(a, 0, 0), aMid = mapped(a, 0.5, 0.5), aHigh = mapped(a, 1, 1);
    const P2 bLow = mapped(b, 0, 0), bMid = mapped(b, 0.5, 0.5), bHigh = mapped(b, 1, 1);
    // When the middles coincide, the faces cover the same arc at different places along the axis.
    // Both ends must then match too, in the same or the reversed parameter direction.
    if (close(aMid, bMid)) {
        return (close(aHigh, bHigh) && close(aLow, bLow)) || (close(aHigh, bLow) && close(aLow, bHigh));
    }
    return (close(aHigh, bHigh) && !close(aLow, bLow)) || (close(aLow, bHigh) && !close(aHigh, bLow));
}

// The fit passed in must be a cylinder, which the caller checks first. Contact along the
// circumference is judged against the first face of the group only, while the test for shared
// edges takes in all its faces.
bool belongsToGroup(const vngeo::d3::FaceSurface &fit, FaceUseDescriptor use, const BendFaceGroup &group, const Brep &brep)
{
    if (!group.fit || !isCoincident(fit, *group.fit)) {
        return false;
    }
    return areFacesContiguousOnCylinder(use, group.faceUses.front(), std::get<vngeo::d3::FaceCylinder>(fit), brep)
        || !sharedEdgeUses(brep, group.faceUses, FaceUses{use}).empty();
}

bool sharesEdges(const Brep &brep, const FaceUses &a, const FaceUses &b)
{
    return !sharedEdgeUses(brep, a, b).empty();
}

// The coaxial groups of one bend, in contact order from side A; one group holding every
// bend face when the bend cannot be split.
std::vector<BendFaceGroup> chainedGroups(const Brep &brep, const EdgeBlock &block, const FaceUses &sideA)
{
    // The fallback for each case that cannot be split. Even a bend without faces yields one group,
    // so splitBendEdges still gets an edge to add for it.
    const std::vector<BendFaceGroup> whole{{std::nullopt, block.upwardFaces}};
    if (block.upwardFaces.empty()) {
        return whole;
    }
    std::vector<BendFaceGroup> groups;
    for (const FaceUseDescriptor f : block.upwardFaces) {
        const auto fit = sampledFaceFrame(brep, f);
        auto joined = groups.end();
        // A face that is no cylinder never joins a group; it opens its own, and the check after
        // the loop then keeps the whole bend in one piece.
        if (isCylinder(fit)) {
            joined = std::find_if(groups.begin(), groups.end(), [&](const BendFaceGroup &g) { return belongsToGroup(*fit, f, g, brep); });
        }
        if (joined == groups.end()) {
            // The fit of the face that opens a group stays the group's fit; later faces are
            // compared with it and do not change it.
            groups.push_back({fit, {f}});
        } else {
            joined->faceUses.push_back(f);
        }
    }
    if (std::any_of(groups.begin(), groups.end(), [](const BendFaceGroup &g) { return !isCylinder(g.fit); })) {
        return whole;
    }
    if (groups.size() == 1) {
        return groups;
    }
    // Orders the groups by contact: with groups G1 and G2, where side A touches G2 and G2 touches
    // G1, the chain becomes G2, G1.
    std::vector<BendFaceGroup> chain;
    const FaceUses *previous = &sideA;
    while (!groups.empty()) {
        const auto next =
            std::find_if(groups.begin(), groups.end(), [&](const BendFaceGroup &g) { return sharesEdges(brep, *previous, g.faceUses); });
        if (next == groups.end()) {
            SPDLOG_ERROR("Failed to split bend edges");
            // Some groups may have been moved into the chain by now, so the answer is the
            // untouched copy made at the start.
            return whole;
        }
        chain.push_back(std::move(*next));
        groups.erase(next);
        // Set anew after each push_back, because a growing vector moves its elements and would
        // leave the old pointer dangling.
        previous = &chain.back().faceUses;
    }
    return chain;
}

// ---- merging of split flanges

std::optional<FaceGraph> mergeAt(const FaceGraph &graph, Vertex i);

// Builds a new graph in which the members are one vertex holding all their faces in member order.
// The other vertices keep their relative order and the merged one is added last, so old vertex
// numbers no longer apply.
FaceGraph mergedGraph(const FaceGraph &graph, const std::vector<Vertex> &members)
{
    FaceGraph result(graph.brep());
    std::map<Vertex, Vertex> index;
    auto isMember = [&](Vertex v) { return std::find(members.begin(), members.end(), v) != members.end(); };
    for (const Vertex a : graph.vertices()) {
        if (isMember(a)) {
            continue;
        }
        index[a] = result.addNode(graph[a]);
        for (const vngraph::Edge &e : graph.outEdges(a)) {
            const Vertex b = e.m_target;
            // The index holds only vertices copied so far, so an edge between two different
            // vertices is carried once, from its later end.
            if (const auto nb = index.find(b); nb != index.end() && !isMember(b)) {
                carryEdge(result, index[a], nb->second, graph.adjacencyList()[e], graph, b);
            }
        }
    }
    NodeBlock merged;
    for (const Vertex v : members) {
        merged.upwardFaces.insert(merged.upwardFaces.end(), graph[v].upwardFaces.begin(), graph[v].upwardFaces.end());
    }
    const Vertex m = result.addNode(merged);
    for (const Vertex v : members) {
        for (const vngraph::Edge &e : graph.outEdges(v)) {
            const Vertex w = e.m_target;
            // Edges between two members vanish inside the merged flange. Every other vertex was
            // copied above, so index.at() finds it.
            if (!isMember(w)) {
                carryEdge(result, m, index.at(w), graph.adjacencyList()[e], graph, w);
            }
        }
    }
    return result;
}

// Looks for flanges that hang on i by equivalent bends and merges the first consistent set. Take
// edges 0-1, 0-2, 1-3 and 2-3 with i = 0: if bends 0-1 and 0-2 are equivalent, 1 and 2 are the
// members, and 1-3 and 2-3 must be equivalent as well. The ring then becomes a chain of three
// vertices.
std::optional<FaceGraph> mergeAt(const FaceGraph &graph, Vertex i)
{
    std::vector<vngraph::Edge> bends;
    for (const vngraph::Edge &e : graph.outEdges(i)) {
        if (isValidBend(e, graph)) {
            bends.push_back(e);
        }
    }
    // Each round compares the last bend with those before it and then drops it, so no pair is
    // compared twice. Bends A, B, C give C against A and B, then B against A.
    for (; !bends.empty(); bends.pop_back()) {
        const vngraph::Edge &last = bends.back();
        std::vector<vngraph::Edge> group;
        for (std::size_t k = 0; k + 1 < bends.size(); ++k) {
            if (areEquivalentBends(last, bends[k], graph)) {
                group.push_back(bends[k]);
            }
        }
        if (group.empty()) {
            continue;
        }
        group.push_back(last);
        std::vector<Vertex> members;
        std::vector<vngraph::Edge> pairs;
        for (const vngraph::Edge &e : group) {
            members.push_back(e.m_target);
        }
        // Collects the edges by which the members lead on to vertices other than i.
        for (const Vertex v : members) {
            for (const vngraph::Edge &e : graph.outEdges(v)) {
                if (e.m_target != i) {
                    pairs.push_back(e);
                }
            }
        }
        bool consistent = true;
        for (std::size_t p = 0; p < pairs.size() && consistent; ++p) {
            for (std::size_t q = p + 1; q < pairs.size() && consistent; ++q) {
                // After merging, two such edges to one vertex would join the same two ends, so
                // they must be equivalent bends. Edges to different vertices are not compared.
                if (pairs[q].m_target == pairs[p].m_target) {
                    consistent = areEquivalentBends(pairs[p], pairs[q], graph);
                }
            }
        }
        if (consistent) {
            return mergedGraph(graph, members);
        }
    }
    return std::nullopt;
}

// ---- resolution of cycles

// The shown vertices and edges of a view as a graph of their own, numbered in ascending
// order of the shown vertices.
template <typename View>
vngeo::d3::graph::BaseGraph copyFilteredGraph(const View &view, const FaceGraph &graph)
{
    // This is a plain base graph without face lookup maps; a FaceGraph filled from it has to
    // rebuild them.
    vngeo::d3::graph::BaseGraph copy;
    std::map<Vertex, Vertex> index;
    for (const Vertex v : view.vertices()) {
        index[v] = copy.addVertex(graph[v]);
    }
    for (const auto &e : view.edges()) {
        const Vertex a = index.at(e.m_source);
        const Vertex b = index.at(e.m_target);
        const EdgeBlock &block = graph.adjacencyList()[e];
        // Keeps one edge per pair of vertices; when the view shows several, the block of the last
        // one stays.
        if (const auto existing = copy.findEdge(a, b)) {
            copy[*existing] = block;
        } else {
            copy.addEdge(a, b, block);
        }
    }
    return copy;
}

// A bend vertex holds no faces and so has no counterpart here, which keeps bend vertices out of
// carryFlange's edge loop.
std::optional<Vertex> vertexOfFirstFace(const FaceGraph &graph, const NodeBlock &block)
{
    if (block.upwardFaces.empty()) {
        return std::nullopt;
    }
    return graph.findNode(block.upwardFaces.front());
}

// The flange a of w carried into s, with its edges to flanges s holds already.
Vertex carryFlange(FaceGraph &s, const FaceGraph &w, Vertex a)
{
    // Lookup by the first face also finds a flange that has been merged into a larger one. A
    // flange found this way gets no further edges.
    if (const auto held = vertexOfFirstFace(s, w[a])) {
        return *held;
    }
    const Vertex n = s.addNode(w[a]);
    for (const vngraph::Edge &e : w.outEdges(a)) {
        const Vertex c = e.m_target;
        // An edge to a flange not yet held is left for later: it is added when that flange is
        // carried in turn and finds this one.
        if (const auto sc = vertexOfFirstFace(s, w[c])) {
            // Two flanges of w may have become one vertex of s, and an edge between them must not
            // turn into a loop.
            if (*sc != n) {
                carryEdge(s, n, *sc, w.adjacencyList()[e], w, c);
            }
        }
    }
    return n;
}

// The bend vertices of w connected to a through bend vertices only, a included.
std::vector<Vertex> bendChain(const FaceGraph &w, Vertex a)
{
    std::vector<Vertex> chain{a};
    // The chain grows while it is walked, so it is indexed rather than iterated; push_back may
    // move its storage.
    for (std::size_t k = 0; k < chain.size(); ++k) {
        for (const vngraph::Edge &e : w.outEdges(chain[k])) {
            const Vertex c = e.m_target;
            if (w[c].upwardFaces.empty() && std::find(chain.begin(), chain.end(), c) == chain.end()) {
                chain.push_back(c);
            }
        }
    }
    return chain;
}

// Carries the bend vertices of the chain through a into s: an open bend with its one
// edge, a split bend with every piece and every edge up to the flanges on both ends.
// Nothing when s holds the chain's bend faces already (the chain lay on the ring).
void carryBendChain(FaceGraph &s, const FaceGraph &w, const std::vector<Vertex> &chain)
{
    auto isChain = [&](Vertex v) { return std::find(chain.begin(), chain.end(), v) != chain.end(); };
    std::vector<vngraph::Edge> edges;
    for (const Vertex v : chain) {
        for (const vngraph::Edge &e : w.outEdges(v)) {
            const EdgeBlock &block = w.adjacencyList()[e];
            for (const FaceUseDescriptor u : block.upwardFaces) {
                // All edges are checked before anything is added to s, so leaving here never
                // leaves a half-carried chain behind.
                if (s.faceUseToEdge().count(u) != 0) {
                    return;
                }
            }
            // An edge inside the chain is met from both its ends and kept only where the source is
            // smaller. An edge to a flange is met once, from the chain.
            if (!isChain(e.m_target) || e.m_source < e.m_target) {
                edges.push_back(e);
            }
        }
    }
    std::map<Vertex, Vertex> index;
    // The flanges and then the bend vertices get their numbers before any edge is added, so each
    // lookup in the last loop succeeds.
    for (const vngraph::Edge &e : edges) {
        if (!isChain(e.m_target)) {
            index[e.m_target] = carryFlange(s, w, e.m_target);
        }
    }
    for (const Vertex v : chain) {
        index[v] = s.addNode(NodeBlock{});
    }
    for (const vngraph::Edge &e : edges) {
        const Vertex a = e.m_source;
        const Vertex c = e.m_target;
        if (isChain(c)) {
            carryEdge(s, index.at(a), index.at(c), w.adjacencyList()[e], w, c);
        } else {
            carryEdge(s, index.at(c), index.at(a), w.adjacencyList()[e], w, a);
        }
    }
}

// Starts from the ring, so its vertices keep their numbers, and adds what else w holds. Each bend
// chain is handled at its first vertex and its other vertices are skipped; a bend vertex without
// edges is not carried over.
FaceGraph rebuiltAround(const FaceGraph &ring, const FaceGraph &w)
{
    FaceGraph s(ring);
    std::set<Vertex> carried;
    for (const Vertex a : w.vertices()) {
        if (!w[a].upwardFaces.empty()) {
            carryFlange(s, w, a);
        } else if (carried.count(a) == 0 && w.degree(a) > 0) {
            const auto chain = bendChain(w, a);
            carried.insert(chain.begin(), chain.end());
            carryBendChain(s, w, chain);
        }
    }
    return s;
}

} // namespace

// Replaces a bend made of several cylinder groups by a chain of edges joined by vertices without
// faces. Three groups between s and t add two such vertices x and y and give s-x, x-y, y-t. The
// old vertices are added first, in order.
FaceGraph splitBendEdges(const FaceGraph &graph)
{
    FaceGraph result(graph.brep());
    const Brep &brep = *graph.brep();
    std::vector<Vertex> index;
    for (const Vertex v : graph.vertices()) {
        index.push_back(result.addNode(graph[v]));
    }
    for (const vngraph::Edge &e : graph.edges()) {
        const Vertex s = e.m_source;
        const Vertex t = e.m_target;
        const EdgeBlock &block = graph.adjacencyList()[e];
        const FaceUses &sideA = graph[s].upwardFaces.empty() ? graph[t].upwardFaces : graph[s].upwardFaces;
        const auto groups = chainedGroups(brep, block, sideA);
        Vertex prev = index[s];
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const bool last = k + 1 == groups.size();
            const Vertex next = last ? index[t] : result.addNode(NodeBlock{});
            EdgeBlock piece;
            piece.upwardFaces = groups[k].faceUses;
            // The outer boundaries keep the original lists; between two pieces the boundary is
            // made of the edges they share. With a single group both lists are the original ones.
            piece.boundaryEUsFrom = k == 0 ? block.boundaryEUsFrom : sharedEdgeUses(brep, groups[k].faceUses, groups[k - 1].faceUses);
            piece.boundaryEUsTo = last ? block.boundaryEUsTo : sharedEdgeUses(brep, groups[k].faceUses, groups[k + 1].faceUses);
            result.addEdge(prev, next, piece);
            prev = next;
        }
    }
    return result;
}

// Splitting adds only vertices without faces, so the relations, which are keyed by face use, still
// hold and are shared with the old sheet.
Sheet splitBendEdges(const Sheet &sheet)
{
    Sheet result(sheet.brep);
    result.thickness = sheet.thickness;
    result.surfaceGraph = splitBendEdges(sheet.surfaceGraph);
    result.lowerSurfaceGraph = splitBendEdges(sheet.lowerSurfaceGraph);
    result.surfaceRelations = sheet.surfaceRelations;
    return result;
}

// Merges until no vertex offers a mergeable set of flanges; graphs of at most two vertices come
// back unchanged.
FaceGraph mergeSplitFlanges(FaceGraph graph)
{
    if (graph.vertexCount() <= 2) {
        return graph;
    }
    for (Vertex i = 0; i < graph.vertexCount();) {
        if (auto merged = mergeAt(graph, i)) {
            graph = std::move(*merged);
            // A merge renumbers the vertices and may make flanges mergeable at a vertex already
            // passed, so the walk starts over.
            i = 0;
        } else {
            ++i;
        }
    }
    return graph;
}

// Pairs flanges through the relations and bend vertices through their geometry, then rebuilds both
// graphs from the pairs in the same order. Vertices without a partner are dropped along with their
// edges. The sheet must have its relations set.
Sheet alignSurfaceGraphs(const Sheet &sheet, const vngeo::d3::FaceDistanceMatrix &distances)
{
    const SurfaceRelations &relations = *sheet.surfaceRelations;
    const FaceGraph upper = addOpenBends(sheet.surfaceRelations, sheet.surfaceGraph);
    const FaceGraph lower = addOpenBends(sheet.surfaceRelations, sheet.lowerSurfaceGraph);
    // Needs a vertex with faces. A face missing from the relations throws, while a null entry or
    // an expired or empty opposite gives no partner; the result is numbered in the lower graph.
    auto counterpartOfFlange = [&](const FaceGraph &graph, Vertex v) -> std::optional<Vertex> {
        const auto found = relations.find(graph[v].upwardFaces.front());
        if (found == relations.end()) {
            throw std::out_of_range("Unable to find key in unordered_map.");
        }
        const auto opposite = found->second ? found->second->opposite.lock() : nullptr;
        if (!opposite || opposite->faceUses.empty()) {
            return std::nullopt;
        }
        return lower.findNode(opposite->faceUses.front());
    };
    auto firstOutEdge = [](const FaceGraph &graph, Vertex v) -> std::optional<vngraph::Edge> {
        for (const vngraph::Edge &e : graph.outEdges(v)) {
            return e;
        }
        return std::nullopt;
    };

    std::vector<std::pair<Vertex, Vertex>> pairs;
    std::set<Vertex> pairedLowerBends;
    for (const Vertex i : upper.vertices()) {
        if (!upper[i].upwardFaces.empty()) {
            if (const auto o = counterpartOfFlange(upper, i)) {
                pairs.emplace_back(i, *o);
            }
            continue;
        }
        const auto bend = firstOutEdge(upper, i);
        // A bend vertex without edges, or whose first edge leads to another bend vertex, has no
        // flange to start from and is passed over.
        if (!bend || upper[bend->m_target].upwardFaces.empty()) {
            continue;
        }
        const auto o = counterpartOfFlange(upper, bend->m_target);
        if (!o) {
            continue;
        }
        const auto [aU, rU] = bendAngleAndRadius(*bend, upper);
        const EdgeBlock &upperBlock = upper[*bend];
        for (const Vertex j : lower.vertices()) {
            if (!lower[j].upwardFaces.empty() || pairedLowerBends.count(j) != 0) {
                continue;
            }
            const auto other = firstOutEdge(lower, j);
            // Only lower bends on the counterpart of the same flange come into question.
            if (!other || other->m_target != *o) {
                continue;
            }
            const auto [aL, rL] = bendAngleAndRadius(*other, lower);
            // Opposite bends have angles that cancel and signed radii whose sum has the size of
            // the thickness. At thickness 2, angles 1.5 and -1.5 with radii 3 and -5 give sums of
            // 0 and -2 and pass. The negated comparisons also reject a NaN.
            if (!(std::abs(aU + aL) < oppositeAngleTolerance)
                || !(std::abs(std::abs(rU + rL) - sheet.thickness) < radiusSumTolerance)) {
                continue;
            }
            const EdgeBlock &lowerBlock = lower[*other];
            // Several bends on one flange can share angle and radius, so at least one pair of
            // their faces must also lie a sheet thickness apart.
            const bool atThickness = std::any_of(upperBlock.upwardFaces.begin(), upperBlock.upwardFaces.end(), [&](FaceUseDescriptor a) {
                return std::any_of(lowerBlock.upwardFaces.begin(), lowerBlock.upwardFaces.end(), [&](FaceUseDescriptor b) {
                    return std::abs(distances.distance(a, b) - sheet.thickness) < distances.tolerance();
                });
            });
            if (atThickness) {
                // One lower bend per upper bend: a second match would duplicate the bend.
                pairs.emplace_back(i, j);
                pairedLowerBends.insert(j);
                break;
            }
        }
    }

    Sheet result(sheet.brep);
    result.thickness = sheet.thickness;
    result.surfaceRelations = sheet.surfaceRelations;
    FaceGraph newUpper(sheet.brep);
    FaceGraph newLower(sheet.brep);
    std::map<Vertex, Vertex> upperIndex;
    std::map<Vertex, Vertex> lowerIndex;
    auto addPaired = [](FaceGraph &to, std::map<Vertex, Vertex> &index, const FaceGraph &from, Vertex v) {
        const Vertex n = to.addNode(from[v]);
        index[v] = n;
        for (const vngraph::Edge &e : from.outEdges(v)) {
            // Only vertices added earlier are in the index, so an edge is carried once, from its
            // later end. The vertex itself is already there too, hence the test against
            // self-loops.
            if (const auto c = index.find(e.m_target); c != index.end() && e.m_target != v) {
                carryEdge(to, n, c->second, from.adjacencyList()[e], from, e.m_target);
            }
        }
    };
    // Both graphs grow in step, so the partners of a pair are added at the same position.
    for (const auto &[u, v] : pairs) {
        addPaired(newUpper, upperIndex, upper, u);
        addPaired(newLower, lowerIndex, lower, v);
    }
    result.surfaceGraph = std::move(newUpper);
    result.lowerSurfaceGraph = std::move(newLower);
    return result;
}

// Cuts out each ring, merges its split flanges and puts the rest of the graph back around it. It
// is all or nothing: one ring that does not become a tree returns the input graph, dropping the
// rings already resolved.
FaceGraph resolveSurfaceGraphCycles(const FaceGraph &graph)
{
    const FaceGraphView core = cyclicCore(graph);
    if (core.vertexCount() == 0) {
        return graph;
    }
    FaceGraph w(graph);
    for (const auto &component : vngraph::connectedComponentViews(core)) {
        // The ring is taken from the input graph, not from w, because the view's vertex numbers
        // belong to the input graph while w is renumbered in each round.
        FaceGraph ring(graph.brep());
        ring.copyBaseGraph(copyFilteredGraph(*component, graph));
        ring.rebuildFaceUseMaps();
        const FaceGraph merged = mergeSplitFlanges(std::move(ring));
        if (!vngraph::isTree(merged)) {
            return graph;
        }
        // The next round builds on this result, so rings resolved earlier are carried along as
        // ordinary flanges and bends.
        w = rebuiltAround(merged, w);
    }
    return w;
}

} // namespace vncad::detail

// The surface graphs of the two sides of a sheet: flanges as vertices, grown by walking
// across bend faces from one side to the sides they reach, and the open bends that end
// at a crease or a side face.

#include "sheetstages.hpp"

#include "vncad/bend.hpp"
#include "vncad/vncadexception.hpp"

#include <algorithm>
#include <functional>
#include <optional>

namespace vncad::detail {

namespace {

using vngraph::Vertex;

// cos 45 degrees: the largest crease between two consecutive bend faces.
constexpr double creaseCosine = 0.7071067811865475;

bool contains(const FaceUses &uses, FaceUseDescriptor use)
{
    return std::find(uses.begin(), uses.end(), use) != uses.end();
}

bool contains(const std::vector<Vertex> &list, Vertex v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Crosses an edge: the partner of e lies on the neighbouring face, whose use is returned. The
// walks below move from face to face this way.
FaceUseDescriptor acrossOf(const Brep &brep, EdgeUseDescriptor e)
{
    return brep.faceUse(brep.partnerEdgeUse(e));
}

Vector3 orientedNormalAt(const Brep &brep, FaceUseDescriptor use, const Point3 &p)
{
    const Vector3 n = brep.faceNormalAt(p, Brep::face(use));
    return Brep::isAlignedWithFace(use) ? n : -n;
}

// The edge uses from which the walks of a vertex start: every loop of its faces except
// the edges that lead to its own faces.
std::vector<EdgeUseDescriptor> startEdgeUses(const Brep &brep, const NodeBlock &block)
{
    std::vector<EdgeUseDescriptor> starts;
    const FaceUses &own = block.upwardFaces;
    auto add = [&](const auto &uses) {
        for (const EdgeUseDescriptor e : uses) {
            if (!contains(own, acrossOf(brep, e))) {
                starts.push_back(e);
            }
        }
    };
    for (const FaceUseDescriptor u : own) {
        // The outer loop in its stored order, taken on u's side of the face.
        const auto &stored = brep.loopEdgeUses(brep.outerLoopOfFaceUse(u));
        std::vector<EdgeUseDescriptor> outer(stored.begin(), stored.end());
        // The stored loop belongs to one side of the face. Swapping each edge use for its mate
        // moves the list to the other side and keeps its order.
        if (!Brep::isAlignedWithFace(u)) {
            std::transform(outer.begin(), outer.end(), outer.begin(), Brep::mateEdgeUse);
        }
        add(outer);
        for (const auto lu : brep.innerLoopUses(u)) {
            add(brep.loopUseEdgeUses(lu));
        }
    }
    return starts;
}

// Walks on across the edges of the bend face f that run parallel to the entry edge of e;
// `step` continues the walk from each of them with a copy of the block.
template <typename Step>
void continueAcross(const Brep &brep, FaceUseDescriptor f, EdgeUseDescriptor p, EdgeUseDescriptor e, const EdgeBlock &block,
                    Step &&step)
{
    // `holder` is the face the walk comes from. It is barred as an exit together with the faces
    // already in the block, so a walk cannot turn back or circle through the same bend faces for
    // ever.
    const FaceUseDescriptor holder = brep.faceUse(e);
    for (const EdgeUseDescriptor g : brep.loopUseEdgeUses(brep.outerLoopUse(f))) {
        // Leaves out the entry edge and the edges at the two ends of the bend. On a quarter
        // cylinder entered by one straight edge, the two arcs fail the parallel test and the walk
        // leaves by the other straight edge.
        if (g == p || !areStraightEdgesParallel(brep, brep.edge(g), brep.edge(e))) {
            continue;
        }
        const FaceUseDescriptor q = acrossOf(brep, g);
        if (q == holder || contains(block.upwardFaces, q)) {
            continue;
        }
        step(g, block);
    }
}

// `acrossStrip`: the walk has come across a strip face (see isStripFace) from a flange.
void walkBend(const SurfaceRelations &relations, const Brep &brep, EdgeUseDescriptor e, EdgeBlock block,
              std::vector<BendCandidate> &out, bool acrossStrip = false)
{
    // Set on the first step alone: the copies handed on already carry the edge on the starting
    // flange.
    if (block.boundaryEUsFrom.empty()) {
        block.boundaryEUsFrom.push_back(e);
    }
    const EdgeUseDescriptor p = brep.partnerEdgeUse(e);
    const FaceUseDescriptor f = brep.faceUse(p);
    // A face in the relation map ends the walk. With a property it is a flange and completes the
    // bend; a null entry gives no candidate. From a flange over curved faces c1 and c2 to the next
    // flange, the block ends up with {c1, c2}, its from edge on the first flange and its to edge
    // on the second.
    if (const auto found = relations.find(f); found != relations.end()) {
        if (found->second) {
            block.boundaryEUsTo.push_back(p);
            out.push_back({NodeBlock{found->second->faceUses}, std::move(block)});
        }
        return;
    }
    if (brep.isPlanar(Brep::face(f))) {
        // A strip right at a flange is the corner of a sharp bend: the walk goes on across
        // it to the flange beyond, and the bend keeps no bend face.
        if (block.upwardFaces.empty() && !acrossStrip && isStripFace(brep, Brep::face(f))) {
            continueAcross(brep, f, p, e, block, [&](EdgeUseDescriptor g, const EdgeBlock &copy) {
                walkBend(relations, brep, g, copy, out, true);
            });
        }
        return;
    }
    if (acrossStrip) {
        return;
    }
    block.upwardFaces.push_back(f);
    continueAcross(brep, f, p, e, block,
                   [&](EdgeUseDescriptor g, const EdgeBlock &copy) { walkBend(relations, brep, g, copy, out); });
}

// The candidates of one vertex, fewest bend faces first; equal counts keep their walk
// order so that the graphs do not depend on the sort's implementation.
template <typename Walk>
std::vector<BendCandidate> candidatesOf(const Brep &brep, const NodeBlock &block, Walk &&walk)
{
    std::vector<BendCandidate> candidates;
    if (block.upwardFaces.empty()) {
        return candidates;
    }
    for (const EdgeUseDescriptor e : startEdgeUses(brep, block)) {
        walk(e, candidates);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const BendCandidate &a, const BendCandidate &b) {
        return a.bend.upwardFaces.size() < b.bend.upwardFaces.size();
    });
    return candidates;
}

// The frame shared by both builders: expand vertices from a stack; `accept` decides on
// each candidate of the vertex being expanded.
template <typename Accept>
void expandGraph(FaceGraph &graph, std::vector<Vertex> work, Accept &&accept, std::vector<Vertex> &expanded,
                 const std::function<std::vector<BendCandidate>(Vertex)> &candidates)
{
    // Taking from the back makes this depth first. A vertex counts as expanded once its candidates
    // have been judged; a bend met again from its other end then leads to an expanded vertex,
    // which lets buildGraph drop the repeat.
    while (!work.empty()) {
        const Vertex v = work.back();
        work.pop_back();
        for (BendCandidate &c : candidates(v)) {
            if (const auto pushed = accept(v, c)) {
                work.push_back(*pushed);
            }
        }
        expanded.push_back(v);
    }
}

std::shared_ptr<const SheetSurfaceProperty> propertyOf(const SurfaceRelations &relations, FaceUseDescriptor use)
{
    const auto found = relations.find(use);
    if (found == relations.end()) {
        throw std::out_of_range("Unable to find key in unordered_map.");
    }
    return found->second;
}

// Which of the two builders accepts candidates.
enum class Side
{
    upper,
    lower
};

// The lists must agree in order as well as in content. That works while nodes hold the faceUses of
// a property unchanged, so the upper graph has to be passed in before its flanges are merged or
// reordered.
std::optional<Vertex> vertexWithBlock(const FaceGraph &graph, const FaceUses &uses)
{
    for (const Vertex v : graph.vertices()) {
        if (graph[v].upwardFaces == uses) {
            return v;
        }
    }
    return std::nullopt;
}

// Grows a graph from startSide as vertex 0. Without `upper` it decides by geometry and the
// relation map alone; with `upper` it also demands that each new flange and bend has its
// counterpart there.
FaceGraph buildGraph(const std::shared_ptr<SurfaceRelations> &relationsHandle, const Brep &brep, const FaceUses &startSide,
                     const FaceGraph *upper)
{
    const SurfaceRelations &relations = *relationsHandle;
    FaceGraph graph(brep.shared_from_this());
    graph.addNode(NodeBlock{startSide});
    std::vector<Vertex> expanded;

    auto accept = [&](Vertex v, BendCandidate &c) -> std::optional<Vertex> {
        if (!checkBendFaceChain(brep, c.bend)) {
            return std::nullopt;
        }
        Vertex w = 0;
        bool isNew = false;
        // The first face identifies the vertex. An expanded vertex has already offered this bend
        // from its own end. One not yet expanded gets a further edge, if the tests below hold, but
        // no second vertex.
        if (const auto old = c.side.upwardFaces.empty() ? std::nullopt : graph.findNode(c.side.upwardFaces.front())) {
            if (contains(expanded, *old)) {
                return std::nullopt;
            }
            w = *old;
        } else {
            w = graph.addNode(c.side);
            isNew = true;
            if (upper) {
                const FaceUses opposite = oppositeSideFaceUses(relations, graph[w]);
                if (!vertexWithBlock(*upper, opposite)) {
                    graph.removeNode(w);
                    return std::nullopt;
                }
            }
            const auto property = graph[w].upwardFaces.empty() ? nullptr : propertyOf(relations, graph[w].upwardFaces.front());
            const auto opposite = property ? property->opposite.lock() : nullptr;
            // A flange and its opposite must not stand in the same graph, or it would hold both
            // sides of the sheet at once.
            if (!opposite || opposite->faceUses.empty() || graph.findNode(opposite->faceUses.front())) {
                graph.removeNode(w);
                return std::nullopt;
            }
        }
        // hasStraightBendLines reads the block through the graph, so the edge is added first and
        // taken out again if a test fails, together with the vertex if it was made for this
        // candidate. Comparing source and target refuses a bend that leads back to its own flange.
        const vngraph::Edge e = graph.addEdge(v, w, c.bend);
        bool keep = e.m_source != e.m_target && hasStraightBendLines(graph, e);
        if (keep && upper) {
            const FaceUses a = oppositeSideFaceUses(relations, graph[e.m_source]);
            const FaceUses t = oppositeSideFaceUses(relations, graph[e.m_target]);
            const auto i = vertexWithBlock(*upper, t);
            const auto j = vertexWithBlock(*upper, a);
            // If a lower edge runs from 2 to 3 and those flanges lie opposite the upper vertices 0
            // and 1, the upper graph must hold the edge from 0 to 1; j comes from the source and i
            // from the target.
            keep = i && j && upper->findEdge(*j, *i).has_value();
        }
        if (!keep) {
            graph.removeEdge(e);
            if (isNew) {
                graph.removeNode(w);
            }
            return std::nullopt;
        }
        // An old vertex is still waiting on the stack, and pushing it again would expand it twice.
        return isNew ? std::optional<Vertex>(w) : std::nullopt;
    };
    auto candidates = [&](Vertex v) {
        return candidatesOf(brep, graph[v], [&](EdgeUseDescriptor e, std::vector<BendCandidate> &out) {
            walkBend(relations, brep, e, EdgeBlock{}, out);
        });
    };
    expandGraph(graph, {0}, accept, expanded, candidates);
    return graph;
}

// ---- open bends

// What an open-bend walk does on reaching f through p.
enum class OpenBendStep
{
    goOn = 0,
    end = 1,
    abandon = 2
};

// `graph` is the graph as it was given to addOpenBends, not the growing result, so open bends
// accepted earlier do not stop later walks. The members are references, and what they refer to
// must outlive the walks.
struct OpenBendContext
{
    const SurfaceRelations &relations;
    const FaceGraph &graph;
    const Brep &brep;
};

OpenBendStep classifyOpenBendStep(const OpenBendContext &context, FaceUseDescriptor f, EdgeUseDescriptor p)
{
    const Brep &brep = context.brep;
    if (context.graph.faceUseToVertex().count(f) != 0 || context.graph.faceUseToEdge().count(f) != 0) {
        return OpenBendStep::abandon;
    }
    const auto found = context.relations.find(f);
    if (found == context.relations.end()) {
        const Point3 m = brep.edgePoint(brep.edge(p), 0.5);
        const Vector3 nf = orientedNormalAt(brep, f, m);
        const Vector3 nPrev = orientedNormalAt(brep, acrossOf(brep, p), m);
        // At the middle of the shared edge, parallel normals that point the same way mean a smooth
        // transition, and the walk goes on. A crease ends the open bend; the dot product keeps a
        // face folded back by 180 degrees from passing as smooth.
        return isParallel(nf, nPrev) && vngeo::dot(nf, nPrev) > 0 ? OpenBendStep::goOn : OpenBendStep::end;
    }
    return found->second ? OpenBendStep::abandon : OpenBendStep::end;
}

void walkOpenBend(const OpenBendContext &context, EdgeUseDescriptor e, EdgeBlock block, std::vector<BendCandidate> &out)
{
    const Brep &brep = context.brep;
    if (block.boundaryEUsFrom.empty()) {
        block.boundaryEUsFrom.push_back(e);
    }
    const EdgeUseDescriptor p = brep.partnerEdgeUse(e);
    const FaceUseDescriptor f = brep.faceUse(p);
    switch (classifyOpenBendStep(context, f, p)) {
    case OpenBendStep::abandon:
        return;
    case OpenBendStep::end:
        block.boundaryEUsTo.push_back(p);
        // No flange lies beyond, hence the empty node. If the very first step ends here, the block
        // has no bend faces and addOpenBends discards it.
        out.push_back({NodeBlock{}, std::move(block)});
        return;
    case OpenBendStep::goOn:
        break;
    }
    block.upwardFaces.push_back(f);
    continueAcross(brep, f, p, e, block, [&](EdgeUseDescriptor g, const EdgeBlock &copy) { walkOpenBend(context, g, copy, out); });
}

// Whether no further edge of the last bend face lies beyond the bend line where the
// open bend ends (which would make it a bend that turns back onto the part).
bool passesOpenBendEndTest(const Brep &brep, const EdgeBlock &bend)
{
    const EdgeUseDescriptor s = bend.boundaryEUsFrom.front();
    const EdgeUseDescriptor end = bend.boundaryEUsTo.front();
    const auto startEdge = brep.edge(s);
    const auto endEdge = brep.edge(end);
    // The end edge use lies on the face beyond the bend, so the last bend face is the one across
    // it.
    const FaceUseDescriptor last = acrossOf(brep, end);
    std::vector<EdgeUseDescriptor> collected;
    for (const EdgeUseDescriptor g : brep.loopUseEdgeUses(brep.outerLoopUse(last))) {
        const auto edge = brep.edge(g);
        if (edge != startEdge && edge != endEdge && areStraightEdgesParallel(brep, edge, endEdge)) {
            collected.push_back(g);
        }
    }
    if (collected.empty()) {
        return true;
    }
    // Local axes at the middle of the start edge: n is the flange normal, and d lies in the flange
    // plane square to the edge. sd and sn are the coordinates of the end line in them.
    const Vector3 n = orientedFaceNormal(brep, brep.faceUse(s), 0.5, 0.5);
    Vector3 t = brep.edgeTangent(startEdge, 0.5);
    if (!brep.isSameSense(s)) {
        t = -t;
    }
    const Vector3 d = vngeo::cross(t, n);
    const Point3 a = brep.edgePoint(startEdge, 0.5);
    const Vector3 w = brep.edgePoint(endEdge, 0.5) - a;
    const double sd = vngeo::dot(d, w);
    const double sn = vngeo::dot(n, w);
    for (const EdgeUseDescriptor g : collected) {
        const Vector3 m = brep.edgePoint(brep.edge(g), 0.5) - a;
        const double k = vngeo::dot(d, m);
        // With the end line at d = 2, n = 2, an edge at d = 1, n = 3 blocks because it lies
        // farther from the flange plane, while one at d = 1, n = 1 does not. An edge at negative d
        // blocks if the end line lies at positive d, and otherwise if it is nearer to the plane
        // than the end line.
        const bool blocks = (sd * k < 0 && k < 0) || (k > 0 ? std::abs(vngeo::dot(n, m)) > std::abs(sn)
                                                               : std::abs(vngeo::dot(n, m)) < std::abs(sn));
        if (blocks) {
            return false;
        }
    }
    return true;
}

} // namespace

bool checkBendFaceChain(const Brep &brep, const EdgeBlock &bend)
{
    if (bend.upwardFaces.empty()) {
        return true;
    }
    if (!bend.boundaryEUsTo.empty() && !bend.boundaryEUsFrom.empty()
        && brep.areEdgesCollinear(brep.edge(bend.boundaryEUsTo.front()), brep.edge(bend.boundaryEUsFrom.front()))) {
        return false;
    }
    const FaceUseDescriptor firstBend = bend.upwardFaces.front();
    // The faces may be listed from either end, so the start of the chain is looked for among the
    // from edges and then among the to edges. A block where neither touches the first bend face is
    // inconsistent and throws.
    auto touching = [&](const auto &uses) -> std::optional<EdgeUseDescriptor> {
        for (const EdgeUseDescriptor e : uses) {
            if (acrossOf(brep, e) == firstBend) {
                return e;
            }
        }
        return std::nullopt;
    };
    auto start = touching(bend.boundaryEUsFrom);
    if (!start) {
        start = touching(bend.boundaryEUsTo);
    }
    if (!start) {
        throw Exception(invalidEdgeBlockMessage);
    }
    FaceUseDescriptor prev = brep.faceUse(*start);
    for (std::size_t k = 0; k < bend.upwardFaces.size(); ++k) {
        const FaceUseDescriptor u = bend.upwardFaces[k];
        // The first bend face is not tested against the flange, and neither are two planar faces
        // in a row. For the others the normals are compared at the shared edge: a crease of 30
        // degrees gives 0.87 and passes, one of 60 degrees gives 0.5 and fails.
        if (!(brep.isPlanar(Brep::face(u)) && brep.isPlanar(Brep::face(prev))) && k > 0) {
            std::optional<EdgeUseDescriptor> shared;
            for (const EdgeUseDescriptor g : brep.loopUseEdgeUses(brep.outerLoopUse(u))) {
                if (acrossOf(brep, g) == prev) {
                    shared = g;
                    break;
                }
            }
            if (!shared) {
                return false;
            }
            const Point3 m = brep.edgePoint(brep.edge(*shared), 0.5);
            if (vngeo::dot(orientedNormalAt(brep, prev, m), orientedNormalAt(brep, u, m)) < creaseCosine) {
                return false;
            }
        }
        prev = u;
    }
    return true;
}

bool hasStraightBendLines(const FaceGraph &graph, const BendRef &edge)
{
    const Brep &brep = *graph.brep();
    const EdgeBlock &block = graph[edge];
    if (block.boundaryEUsFrom.empty() || block.boundaryEUsTo.empty()) {
        return false;
    }
    for (const auto *list : {&block.boundaryEUsFrom, &block.boundaryEUsTo}) {
        const auto first = brep.edge(list->front());
        for (const EdgeUseDescriptor e : *list) {
            if (!brep.isStraightEdge(brep.edge(e))) {
                return false;
            }
        }
        // A notch can split a bend line into several edges; they still count as one line if each
        // is collinear with the first.
        for (std::size_t k = 1; k < list->size(); ++k) {
            if (!brep.areEdgesCollinear(brep.edge((*list)[k]), first)) {
                return false;
            }
        }
    }
    return true;
}

// The first face speaks for the whole node. A use missing from the map throws std::out_of_range;
// an empty node, a null property or an expired opposite throws Exception.
FaceUses oppositeSideFaceUses(const SurfaceRelations &relations, const NodeBlock &block)
{
    if (block.upwardFaces.empty()) {
        throw Exception("Invalid nodeBlockMapping");
    }
    const auto property = propertyOf(relations, block.upwardFaces.front());
    const auto opposite = property ? property->opposite.lock() : nullptr;
    if (!opposite) {
        throw Exception("Invalid nodeBlockMapping");
    }
    return opposite->faceUses;
}

FaceGraph buildSurfaceGraph(const std::shared_ptr<SurfaceRelations> &relations, const Brep &brep, const FaceUses &startSide)
{
    return buildGraph(relations, brep, startSide, nullptr);
}

FaceGraph buildLowerSurfaceGraph(const std::shared_ptr<SurfaceRelations> &relations, const Brep &brep,
                                 const FaceUses &startSide, const FaceGraph &upper)
{
    return buildGraph(relations, brep, startSide, &upper);
}

// Works on a copy and starts from each of its vertices. An accepted bend adds a vertex without
// faces, which yields no candidates of its own, so the expansion comes to an end.
FaceGraph addOpenBends(const std::shared_ptr<SurfaceRelations> &relations, const FaceGraph &graph)
{
    const Brep &brep = *graph.brep();
    const OpenBendContext context{*relations, graph, brep};
    FaceGraph result(graph);
    std::vector<Vertex> work;
    for (const Vertex v : result.vertices()) {
        work.push_back(v);
    }
    std::vector<Vertex> expanded;
    auto accept = [&](Vertex v, BendCandidate &c) -> std::optional<Vertex> {
        if (c.bend.upwardFaces.empty() || !checkBendFaceChain(brep, c.bend) || !passesOpenBendEndTest(brep, c.bend)) {
            return std::nullopt;
        }
        const Vertex w = result.addNode(NodeBlock{});
        result.addEdge(v, w, c.bend);
        return w;
    };
    auto candidates = [&](Vertex v) {
        return candidatesOf(brep, result[v],
                            [&](EdgeUseDescriptor e, std::vector<BendCandidate> &out) { walkOpenBend(context, e, EdgeBlock{}, out); });
    };
    expandGraph(result, std::move(work), accept, expanded, candidates);
    return result;
}

} // namespace vncad::detail

/*
 * Computes the coordinate frames in which the two sides of a bend meet, from the faces and edges
 * of the solid that the face graph refers to. A frame's origin lies on the line through the side's
 * boundary edges, y runs along that boundary, and x is perpendicular to y and the face normal.
 * bendSideFrame first decides which of the bend's two boundaries belongs to the given vertex, then
 * places the origin by comparing the extents of both; firstBendSideFrame turns that result by half
 * a turn. The detail helpers answer the geometric questions about normals, shared edges and narrow
 * strip faces.
 */
#include "vncad/bend.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/facefit.hpp"
#include "vngeo3d/d3/geometryqueries.hpp"
#include "vnstd/vngraphviews.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::graph::FaceGraph;
using vngraph::Vertex;

namespace {

Vector3 column(const Frame &f, std::size_t c)
{
    return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c), f.unitaryMatrix(2, c)};
}

bool holds(const FaceUses &uses, FaceUseDescriptor u)
{
    return std::find(uses.begin(), uses.end(), u) != uses.end();
}

bool sharesAny(const EdgeUses &uses, const vnstd::vector<EdgeUseDescriptor> &list)
{
    return std::any_of(uses.begin(), uses.end(),
                       [&](EdgeUseDescriptor e) { return std::find(list.begin(), list.end(), e) != list.end(); });
}

FaceUses toFaceUses(const vnstd::vector<FaceUseDescriptor> &list)
{
    return FaceUses(list.begin(), list.end());
}

EdgeUses toEdgeUses(const vnstd::vector<EdgeUseDescriptor> &list)
{
    return EdgeUses(list.begin(), list.end());
}

// Every edge use of the face uses: the outer loop use in traversal order, then the
// inner loops as stored.
EdgeUses loopEdgeUsesOf(const Brep &brep, const FaceUses &uses)
{
    EdgeUses all;
    for (const FaceUseDescriptor u : uses) {
        const auto outer = brep.loopUseEdgeUses(brep.outerLoopUse(u));
        all.insert(all.end(), outer.begin(), outer.end());
        for (const auto l : brep.innerLoops(Brep::face(u))) {
            const auto &inner = brep.loopEdgeUses(l);
            all.insert(all.end(), inner.begin(), inner.end());
        }
    }
    return all;
}

// The first out-edge of v that is not e (by its vertex pair, either order).
std::optional<vngraph::Edge> otherOutEdge(const FaceGraph &graph, Vertex v, const BendRef &e)
{
    // The key ignores direction, so the bend is recognised from whichever end it is reached.
    const auto key = vngraph::detail::descriptorKey(e);
    for (const vngraph::Edge &o : graph.outEdges(v)) {
        if (vngraph::detail::descriptorKey(o) != key) {
            return o;
        }
    }
    return std::nullopt;
}

} // namespace

namespace detail {

Vector3 normalized(const Vector3 &v)
{
    return vngeo::normalized(v);
}

// Compares squared cosines, which avoids square roots and makes opposite directions count as
// parallel. A zero vector passes as parallel to everything, because both sides become 0.
bool isParallel(const Vector3 &a, const Vector3 &b)
{
    const double d = vngeo::dot(a, b);
    return d * d >= parallelCosine2 * vngeo::dot(a, a) * vngeo::dot(b, b);
}

bool areStraightEdgesParallel(const Brep &brep, vngeo::d3::EdgeDescriptor a, vngeo::d3::EdgeDescriptor b)
{
    return brep.isStraightEdge(a) && brep.isStraightEdge(b) && isParallel(brep.edgeTangent(a, 0.5), brep.edgeTangent(b, 0.5));
}

Vector3 orientedFaceNormal(const Brep &brep, FaceUseDescriptor use, double u, double v)
{
    const Vector3 n = brep.faceNormal(Brep::face(use), u, v);
    return Brep::isAlignedWithFace(use) ? n : -n;
}

// Built at the middle of the face's parameter range. Only x is flipped for a use opposed to its
// face, so the cross product of x and y changes side with the use. The part of sv along x is
// removed because the surface derivatives need not be perpendicular.
Frame faceUseFrame(const Brep &brep, FaceUseDescriptor use)
{
    const auto f = Brep::face(use);
    const Point3 p = brep.facePoint(f, 0.5, 0.5);
    const auto [su, sv] = brep.faceDerivatives(f, 0.5, 0.5);
    const Vector3 x = normalized(Brep::isAlignedWithFace(use) ? su : -su);
    const Vector3 y = normalized(sv - x * vngeo::dot(sv, x));
    return vngeo::d3::coordinateSystemFromAxes(vngeo::asVector(p), x, y);
}

// Compares positions along ab without dividing by its length. With a at 0, b at 4 and p at 6 on
// one axis, s is 24 against 16 for b, so b is returned.
Point3 closestPointOnSegment(const Point3 &p, const Point3 &a, const Point3 &b)
{
    const Vector3 ab = b - a;
    const double s = vngeo::dot(vngeo::asVector(p), ab);
    if (s < vngeo::dot(vngeo::asVector(a), ab)) {
        return a;
    }
    if (s > vngeo::dot(vngeo::asVector(b), ab)) {
        return b;
    }
    return vngeo::d3::projectOntoLine(p, a, b).first;
}

// The result holds the uses that lie on a; swapping the arguments gives their partners on b
// instead. It is sorted by descriptor, so it serves membership tests and is not a chain in
// boundary order.
EdgeUses sharedEdgeUses(const Brep &brep, const FaceUses &a, const FaceUses &b)
{
    if (a.empty() || b.empty()) {
        return {};
    }
    EdgeUses onA = loopEdgeUsesOf(brep, a);
    // Neighbouring faces hold a common edge through two different uses, so b's uses are replaced
    // by their partners before comparing.
    EdgeUses onB = partnerEdgeUses(brep, loopEdgeUsesOf(brep, b));
    // set_intersection requires both ranges to be sorted.
    std::sort(onA.begin(), onA.end());
    std::sort(onB.begin(), onB.end());
    EdgeUses result;
    std::set_intersection(onA.begin(), onA.end(), onB.begin(), onB.end(), std::back_inserter(result));
    return result;
}

bool isStripFace(const Brep &brep, vngeo::d3::FaceDescriptor face)
{
    if (!brep.isPlanar(face)) {
        return false;
    }
    double perimeter = 0;
    const auto addLoop = [&](vngeo::d3::LoopDescriptor loop) {
        for (const EdgeUseDescriptor e : brep.loopEdgeUses(loop)) {
            perimeter += brep.edgeLength(brep.edge(e));
        }
    };
    addLoop(brep.outerLoop(face));
    for (const vngeo::d3::LoopDescriptor loop : brep.innerLoops(face)) {
        addLoop(loop);
    }
    // Twice the area over the perimeter approximates the width of a long thin face: 100 by 0.1
    // gives 20 / 200.2, or about 0.1. Holes add to the perimeter and so lower the value. A face
    // without edge length is never a strip.
    return perimeter > 0 && 2 * std::abs(brep.faceArea(face)) < stripFaceWidth * perimeter;
}

FaceUses stripFacesOfBend(const Brep &brep, const vngeo::d3::graph::EdgeBlock &block)
{
    FaceUses strips;
    // Only a bend that has no faces of its own can be represented by strips.
    if (!block.upwardFaces.empty()) {
        return strips;
    }
    for (const EdgeUseDescriptor e : block.boundaryEUsFrom) {
        const FaceUseDescriptor across = brep.faceUse(brep.partnerEdgeUse(e));
        if (isStripFace(brep, Brep::face(across))) {
            strips.push_back(across);
        }
    }
    // One strip can border the bend along several edges, so repeated entries are removed.
    std::sort(strips.begin(), strips.end());
    strips.erase(std::unique(strips.begin(), strips.end()), strips.end());
    return strips;
}

EdgeUses partnerEdgeUses(const Brep &brep, const EdgeUses &uses)
{
    EdgeUses result;
    result.reserve(uses.size());
    for (const EdgeUseDescriptor e : uses) {
        result.push_back(brep.partnerEdgeUse(e));
    }
    return result;
}

} // namespace detail

// Without a bend, a vertex that has faces gets the frame at the middle of its first face.
// Otherwise the frame sits on the bend boundary facing the vertex. A vertex without faces falls
// back on its first out-edge when no bend is given, and throws if it has none.
Frame bendSideFrame(Vertex vertex, const FaceGraph &graph, const std::optional<BendRef> &bend)
{
    const Brep &brep = *graph.brep();
    const FaceUses node = toFaceUses(graph[vertex].upwardFaces);
    if (!node.empty() && !bend) {
        return detail::faceUseFrame(brep, node.front());
    }
    // Both boundaries must be non-empty, because their first elements and chain ends are read
    // below.
    const auto checked = [](const vngeo::d3::graph::EdgeBlock &block) -> const vngeo::d3::graph::EdgeBlock & {
        if (block.boundaryEUsFrom.empty() || block.boundaryEUsTo.empty()) {
            throw Exception(invalidEdgeBlockMessage);
        }
        return block;
    };

    EdgeUses own;
    EdgeUses other;
    Vector3 n;
    double touching = 0;
    if (!node.empty()) {
        const auto &block = checked(graph[*bend]);
        // The first edge use is enough to tell which boundary lies on the vertex's faces; if From
        // does not, To is taken.
        const bool fromIsOwn = holds(node, brep.faceUse(block.boundaryEUsFrom.front()));
        own = toEdgeUses(fromIsOwn ? block.boundaryEUsFrom : block.boundaryEUsTo);
        other = toEdgeUses(fromIsOwn ? block.boundaryEUsTo : block.boundaryEUsFrom);
        // On a real flange, extents that overlap by no more than this still count as separate;
        // between split bends the limit stays 0.
        touching = 1e-4;
        n = detail::normalized(detail::orientedFaceNormal(brep, node.front(), 0.5, 0.5));
    } else {
        std::optional<BendRef> e = bend;
        if (!e) {
            const auto out = graph.outEdges(vertex);
            if (out.begin() == out.end()) {
                throw Exception(invalidEdgeBlockMessage);
            }
            e = *out.begin();
        }
        const auto &block = checked(graph[*e]);
        const FaceUses bendFaces = toFaceUses(block.upwardFaces);
        const bool single = graph.degree(vertex) == 1;
        if (single) {
            const Vertex far = e->m_source == vertex ? e->m_target : e->m_source;
            const EdgeUses s = detail::sharedEdgeUses(brep, toFaceUses(graph[far].upwardFaces), bendFaces);
            // At the end of a chain the vertex has no faces to test, so the side is found by
            // exclusion: if the far vertex touches To, From is this vertex's side.
            const bool fromIsOwn = sharesAny(s, block.boundaryEUsTo);
            own = toEdgeUses(fromIsOwn ? block.boundaryEUsFrom : block.boundaryEUsTo);
            other = toEdgeUses(fromIsOwn ? block.boundaryEUsTo : block.boundaryEUsFrom);
        } else {
            const auto next = otherOutEdge(graph, vertex, *e);
            const FaceUses nextFaces = next ? toFaceUses(graph[*next].upwardFaces) : FaceUses{};
            // Between two bends, the boundary shared with the next bend is the one at this vertex.
            // The shared uses lie on this bend's own faces, hence the switch to partners
            // afterwards.
            const EdgeUses s = detail::sharedEdgeUses(brep, bendFaces, nextFaces);
            const bool fromIsOwn = sharesAny(s, block.boundaryEUsFrom);
            own = detail::partnerEdgeUses(brep, toEdgeUses(fromIsOwn ? block.boundaryEUsFrom : block.boundaryEUsTo));
            other = detail::partnerEdgeUses(brep, toEdgeUses(fromIsOwn ? block.boundaryEUsTo : block.boundaryEUsFrom));
        }
        const EdgeUseDescriptor partner = brep.partnerEdgeUse(own.front());
        const auto g = std::find_if(bendFaces.begin(), bendFaces.end(), [&](FaceUseDescriptor u) {
            return brep.faceUse(partner) == u || (!single && brep.faceUse(own.front()) == u);
        });
        if (g == bendFaces.end()) {
            // Not a graph of split bends: no normal to measure against.
            const double nan = std::nan("");
            // No exception is raised here: the NaN passes through the cross product into the x
            // axis, while the origin and y are still computed.
            n = {nan, nan, nan};
        } else {
            n = brep.faceNormalAt(brep.edgePoint(brep.edge(own.front()), 0.5), Brep::face(*g));
            if (!Brep::isAlignedWithFace(*g)) {
                n = -n;
            }
        }
    }

    Vector3 d = detail::normalized(brep.edgeTangent(brep.edge(own.front()), 0.5));
    // Makes d run against the direction of the edge use, whatever the stored direction of the edge
    // itself.
    if (brep.isSameSense(own.front())) {
        d = -d;
    }
    const auto [a1, a2] = vngeo::d3::edgeUseChainEnds(own, brep);
    auto [b1, b2] = vngeo::d3::edgeUseChainEnds(other, brep);
    // Pairs the ends so that both chains run the same way; the extent tests below rely on it.
    if (vngeo::dot(a1 - a2, b1 - b2) < 0) {
        std::swap(b1, b2);
    }
    Point3 origin;
    // With no overlap along d, the end of the other chain nearest to this one is projected onto
    // this chain's line. With overlap, the origin is the middle of the common part: extents 0 to
    // 10 and 4 to 16 give 4 to 10, so the origin is at 7.
    if (vngeo::dot(a2 - b1, d) <= touching) {
        origin = vngeo::d3::projectOntoLine(b1, a1, a2).first;
    } else if (vngeo::dot(b2 - a1, d) <= touching) {
        origin = vngeo::d3::projectOntoLine(b2, a1, a2).first;
    } else {
        const Point3 start = vngeo::dot(a1 - b1, d) <= 0 ? detail::closestPointOnSegment(b1, a1, a2) : a1;
        const Point3 end = vngeo::dot(a2 - b2, d) >= 0 ? detail::closestPointOnSegment(b2, a1, a2) : a2;
        origin = start + (end - start) * 0.5;
    }
    // This order of factors makes the cross product of x and y point along n.
    const Vector3 x = detail::normalized(vngeo::cross(d, n));
    return vngeo::d3::coordinateSystemFromAxes(vngeo::asVector(origin), x, d);
}

// Negating both x and y turns the frame half a turn about its third axis, so it keeps its
// handedness and its origin. Unless useVertex is set, the vertex argument is ignored and the
// bend's source is used.
Frame firstBendSideFrame(const BendRef &bend, const FaceGraph &graph, Vertex vertex, bool useVertex)
{
    const Frame f = bendSideFrame(useVertex ? vertex : bend.m_source, graph, bend);
    const Vector3 x = -column(f, 0);
    const Vector3 y = -column(f, 1);
    return vngeo::d3::coordinateSystemFromAxes(f.origin, x, y);
}

} // namespace vncad

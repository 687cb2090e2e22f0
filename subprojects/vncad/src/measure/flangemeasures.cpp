/*
 * Measures the bends and flanges of a folded sheet's boundary model: the angle, legs and arc of
 * one bend, and a flange's farthest reach from its bend line. Both measurements find the step edge
 * carrying the bend, then ask bendBoundaryEdgeUse for the boundary use at a flange, where -1 means
 * not found and edgeOfUse turns it into an exception. A flange with faces takes its direction from
 * that edge and a face normal; a face-less one takes it from a frame on a temporary face graph.
 * The surface argument picks between paired lists, but face-lessness and the face graph depend on
 * the first surface alone.
 */
#include "measure/flangemeasures.hpp"

#include "vncad/bend.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/facegraph.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace vncad {

namespace {

using vngeo::d3::Brep;
using vngeo::d3::EdgeUseDescriptor;
using vngeo::d3::FaceUseDescriptor;

// 180 divided by pi, for the radians that std::acos returns.
constexpr double degreesPerRadian = 57.29577951308232;
// Below this squared cross product two directions count as parallel.
constexpr double parallelTolerance = 1e-5;

// Returns a reference into the flange, as the next three selectors do into the bend, so the result
// must not outlive its owner.
const UseList &flangeFaces(const MeasurementFlange &flange, Surface surface)
{
    return surface == Surface::first ? flange.firstFaces : flange.secondFaces;
}
const UseList &sourceList(const MeasurementBend &bend, Surface surface)
{
    return surface == Surface::first ? bend.firstSourceBoundary : bend.secondSourceBoundary;
}
const UseList &targetList(const MeasurementBend &bend, Surface surface)
{
    return surface == Surface::first ? bend.firstTargetBoundary : bend.secondTargetBoundary;
}
const UseList &bendFaces(const MeasurementBend &bend, Surface surface)
{
    return surface == Surface::first ? bend.firstBendFaces : bend.secondBendFaces;
}

const MeasurementFlange &flangeOf(const MeasurementStep &step, vngraph::Vertex v) { return step.graph.graph[v]; }
// Looks at the first surface only. A flange with first faces but no second faces is therefore not
// face-less, and measuring it on the second surface ends in an exception.
bool isFaceless(const MeasurementStep &step, vngraph::Vertex v) { return flangeOf(step, v).firstFaces.empty(); }

bool holds(const UseList &list, std::uint32_t use) { return std::find(list.begin(), list.end(), use) != list.end(); }

// Edge uses travel as signed numbers so that -1 can stand for not found; the sign must be checked
// before the cast, which would turn -1 into a huge valid-looking index.
vngeo::d3::EdgeDescriptor edgeOfUse(const Brep &brep, std::int32_t use, const char *what)
{
    if (use < 0) {
        throw Exception(std::string("Bend measure: no boundary edge of the bend on the ") + what);
    }
    return brep.edge(EdgeUseDescriptor(static_cast<std::uint32_t>(use)));
}

// Callers that need one representative face come through here, because front() on an empty list is
// undefined behaviour.
FaceUseDescriptor firstFaceUse(const UseList &faces, const char *what)
{
    if (faces.empty()) {
        throw Exception(std::string("Bend measure: the ") + what + " has no faces on the measured surface");
    }
    return FaceUseDescriptor(faces.front());
}

// The unit direction in the flange's plane, perpendicular to u's edge and turned into
// the flange (left of u's run, seen against the face's normal).
Vector3 inPlaneDirection(const Brep &brep, const UseList &faces, std::int32_t u)
{
    // The chord between the edge's ends serves as its direction, so a bend edge is taken to be
    // straight.
    const auto e = edgeOfUse(brep, u, "flange");
    Vector3 d = vngeo::normalized(brep.edgePoint(e, 1) - brep.edgePoint(e, 0));
    // The edge has one stored direction while a use may run against it; without this flip such a
    // use would give a direction pointing out of the flange.
    if (!brep.isSameSense(EdgeUseDescriptor(static_cast<std::uint32_t>(u)))) {
        d = -d;
    }
    // The operand order decides the side: normal (0,0,1) and run (1,0,0) give (0,1,0), left of the
    // run; swapping them would give (0,-1,0).
    return vngeo::cross(detail::orientedFaceNormal(brep, firstFaceUse(faces, "flange"), 0.5, 0.5), d);
}

// The first-surface face graph of the step: a node per step vertex (ascending) with its
// first-surface faces, an edge per step edge with its first-surface lists. The step
// vertex of each node is in the map.
std::pair<vngeo::d3::graph::FaceGraph, std::map<vngraph::Vertex, vngraph::Vertex>> faceGraphFromStep(const MeasurementStep &step)
{
    vngeo::d3::graph::FaceGraph graph(step.graph.brep);
    std::map<vngraph::Vertex, vngraph::Vertex> nodes;
    for (const vngraph::Vertex v : stepVertices(step)) {
        vngeo::d3::graph::NodeBlock block;
        for (const std::uint32_t f : flangeOf(step, v).firstFaces) {
            block.upwardFaces.push_back(FaceUseDescriptor(f));
        }
        // The nodes must be complete before the first edge is added, since the edge loop looks up
        // both ends in this map.
        nodes[v] = graph.addNode(block);
    }
    for (const MeasurementEdge &edge : stepEdges(step)) {
        vngeo::d3::graph::EdgeBlock block;
        for (const std::uint32_t f : edge.bend->firstBendFaces) {
            block.upwardFaces.push_back(FaceUseDescriptor(f));
        }
        for (const std::uint32_t u : edge.bend->firstSourceBoundary) {
            block.boundaryEUsFrom.push_back(EdgeUseDescriptor(u));
        }
        for (const std::uint32_t u : edge.bend->firstTargetBoundary) {
            block.boundaryEUsTo.push_back(EdgeUseDescriptor(u));
        }
        // Both ends are step vertices, so both are in the map.
        graph.vngeo::d3::graph::BaseGraph::addEdge(nodes.at(edge.source), nodes.at(edge.target), std::move(block));
    }
    // Runs after the last node and edge, so that the rebuild covers every block added above.
    graph.rebuildFaceUseMaps();
    // The explicit moves matter: locals named inside a braced return value would otherwise be
    // copied.
    return {std::move(graph), std::move(nodes)};
}

// The bend frame of a face-less vertex, on the bend of the given step edge.
Frame faceGraphBendFrame(const MeasurementStep &step, vngraph::Vertex v, const MeasurementEdge &edge)
{
    // The graph of the whole step is built anew on each call, so a caller that needs the frame
    // twice does well to keep it.
    const auto built = faceGraphFromStep(step);
    // Named references, not a structured binding: clang 14 does not let a lambda capture one.
    const auto &graph = built.first;
    const auto &nodes = built.second;
    const auto node = [&](vngraph::Vertex s) {
        const auto it = nodes.find(s);
        if (it == nodes.end()) {
            throw Exception("Bend measure: a bend end outside the bend step");
        }
        return it->second;
    };
    // The face graph numbers its nodes itself, so step vertices have to go through the map before
    // they can be used in it.
    return bendSideFrame(node(v), graph, graph.findEdge(node(edge.source), node(edge.target)));
}

// The first edge that `common` gives for a face across the thickness (in list order) and
// a face of the bend zone (in list order), or -1.
template <typename Common>
std::int32_t firstArcEdge(const UseList &border, const UseList &zone, Common common)
{
    // The border order takes precedence over the zone order: border {7, 9} and zone {3, 4} are
    // tried as 7-3, 7-4, 9-3, 9-4, and the search stops at the first pair sharing an edge.
    for (const std::uint32_t p : border) {
        for (const std::uint32_t q : zone) {
            const auto edges = common(q, p);
            if (!edges.empty()) {
                return static_cast<std::int32_t>(edges.front());
            }
        }
    }
    return -1;
}

// The edges of q's outer loop, in traversal order, that lie on any loop of p.
std::vector<vngeo::d3::EdgeDescriptor> edgesOnAnyLoop(const Brep &brep, std::uint32_t q, std::uint32_t p)
{
    const FaceUseDescriptor border(p);
    std::vector<vngeo::d3::EdgeDescriptor> onBorder;
    const auto collect = [&](vngeo::d3::LoopUseDescriptor loop) {
        for (const EdgeUseDescriptor u : brep.loopUseEdgeUses(loop)) {
            onBorder.push_back(brep.edge(u));
        }
    };
    collect(brep.outerLoopUse(border));
    for (const auto loop : brep.innerLoopUses(border)) {
        collect(loop);
    }
    std::vector<vngeo::d3::EdgeDescriptor> result;
    // Only q's outer loop is walked, while p contributed its holes too. The result follows q's
    // traversal, so its front, which firstArcEdge takes, is the first match along q.
    for (const EdgeUseDescriptor u : brep.loopUseEdgeUses(brep.outerLoopUse(FaceUseDescriptor(q)))) {
        if (std::find(onBorder.begin(), onBorder.end(), brep.edge(u)) != onBorder.end()) {
            result.push_back(brep.edge(u));
        }
    }
    return result;
}

Vector3 frameColumn(const Frame &f, std::size_t c) { return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c), f.unitaryMatrix(2, c)}; }

} // namespace

// Searches the faces in list order, each outer loop before its holes, and returns the first use
// that belongs to the bend's boundary on this surface, or -1.
std::int32_t firstBoundaryEdgeUseOnFaces(const Brep &brep, const UseList &faces, const MeasurementBend &bend, Surface surface)
{
    // A copy, because the target uses are appended to it; both lists count since the faces may lie
    // at either end of the bend.
    UseList candidates = sourceList(bend, surface);
    const UseList &targets = targetList(bend, surface);
    candidates.insert(candidates.end(), targets.begin(), targets.end());
    const auto found = [&](const vnstd::vector<EdgeUseDescriptor> &uses) -> std::optional<std::int32_t> {
        for (const EdgeUseDescriptor u : uses) {
            if (holds(candidates, u.value())) {
                return static_cast<std::int32_t>(u.value());
            }
        }
        return std::nullopt;
    };
    for (const std::uint32_t f : faces) {
        const FaceUseDescriptor use(f);
        if (const auto u = found(brep.loopUseEdgeUses(brep.outerLoopUse(use)))) {
            return *u;
        }
        for (const auto loop : brep.innerLoopUses(use)) {
            if (const auto u = found(brep.loopUseEdgeUses(loop))) {
                return *u;
            }
        }
    }
    return -1;
}

// Finds the bend's boundary use at v. A flange with faces is searched directly; a face-less one
// has no loops to search, so the use comes from the bend's target list, from the neighbouring
// flange, or from the edge shared with another bend. Returns -1 when none of these applies.
std::int32_t bendBoundaryEdgeUse(const MeasurementStep &step, const Brep &brep, const MeasurementBend &bend, vngraph::Vertex v,
                                 Surface surface)
{
    if (!isFaceless(step, v)) {
        return firstBoundaryEdgeUseOnFaces(brep, flangeFaces(flangeOf(step, v), surface), bend, surface);
    }
    const UseList &targets = targetList(bend, surface);
    const auto edges = stepOutEdges(step, v);
    // With a single outgoing edge the bend's first target use is taken directly, without a search.
    if (edges.size() == 1) {
        return targets.empty() ? -1 : static_cast<std::int32_t>(targets.front());
    }
    // Bends are compared by value, not by address, so the copy that measureBendDimension passes
    // still finds its edge.
    const auto same = std::find_if(edges.begin(), edges.end(), [&](const MeasurementEdge &e) { return *e.bend == bend; });
    if (same == edges.end()) {
        return -1;
    }
    // The neighbour across this bend has faces, so the use is found on its loops instead.
    if (!isFaceless(step, same->target)) {
        return firstBoundaryEdgeUseOnFaces(brep, flangeFaces(flangeOf(step, same->target), surface), bend, surface);
    }
    const auto other = std::find_if(edges.begin(), edges.end(), [&](const MeasurementEdge &e) { return !(*e.bend == bend); });
    if (other == edges.end()) {
        return -1;
    }
    // Both ends are face-less, so the link is an edge shared by two bends. If uses 12 and 13 are
    // partners, with 12 in this bend's targets and 13 in the other bend's sources, the result is
    // 12.
    for (const std::uint32_t p : targets) {
        for (const std::uint32_t q : sourceList(*other->bend, surface)) {
            if (p == brep.partnerEdgeUse(EdgeUseDescriptor(q)).value()) {
                return static_cast<std::int32_t>(p);
            }
        }
    }
    return -1;
}

// Samples the outer loops of the flange's faces and keeps the point farthest from the infinite
// line through the bend edge. Holes are not sampled. A flange without faces on this surface
// throws, as does a missing bend or boundary use.
FlangeLength measureFlangeLength(const Brep &brep, const MeasurementStep &step, const StepEdgeLookup &bendEdge, vngraph::Vertex v,
                                 Surface surface)
{
    // A lookup may arrive without its bend; it is then repeated from the edge's two ends before
    // giving up.
    const MeasurementBend *bend = bendEdge.edge.bend;
    if (bend == nullptr) {
        bend = stepEdge(bendEdge.edge.source, bendEdge.edge.target, step).edge.bend;
    }
    if (bend == nullptr) {
        throw std::bad_optional_access();
    }
    const UseList &faces = flangeFaces(flangeOf(step, v), surface);
    const FaceUseDescriptor first = firstFaceUse(faces, "flange");
    const std::int32_t d = bendBoundaryEdgeUse(step, brep, *bend, v, surface);
    const auto e = edgeOfUse(brep, d, "flange");
    const auto p0 = brep.edgePoint(e, 0);
    const Vector3 l = brep.edgePoint(e, 1) - p0;
    const Vector3 normal = detail::orientedFaceNormal(brep, first, 0.5, 0.5);
    const Vector3 w = vngeo::cross(l, normal);
    const Vector3 x = vngeo::cross(w, l);
    // For a unit normal perpendicular to the edge this compares the fourth power of the edge
    // length, so edges shorter than about 0.056 count as degenerate, as does an edge running along
    // the normal. Dividing by dot(l, n) would be meaningless there.
    const bool degenerate = vngeo::squaredNorm(x) < parallelTolerance;
    // n is l scaled by a negative factor that k cancels, so the expression below is the foot of
    // the perpendicular. With p0 at the origin, l = (2,0,0) and normal (0,0,1), n is (-8,0,0) and
    // k is -1/16; s = (1,3,0) then gives 0.5, foot (1,0,0) and length 3.
    const Vector3 n = vngeo::cross(w, x);
    const double k = degenerate ? 0 : 1 / vngeo::dot(l, n);

    std::optional<FlangeLength> best;
    for (const std::uint32_t f : faces) {
        for (const EdgeUseDescriptor o : brep.loopUseEdgeUses(brep.outerLoopUse(FaceUseDescriptor(f)))) {
            const auto oe = brep.edge(o);
            // The bend edge lies on the line being measured from, so it adds no reach.
            if (oe == e) {
                continue;
            }
            for (const auto &s : brep.edgePolyline(oe, 0, 1, 0.05)) {
                // Starts with both points at the sample and length 0; in the degenerate case this
                // stands, and the first sample is returned.
                FlangeLength c{s, s, 0, d, static_cast<std::int32_t>(o.value()), normal};
                if (!degenerate) {
                    c.bendLinePoint = p0 + l * (vngeo::dot(s - p0, n) * k);
                    c.length = vngeo::distance(c.bendLinePoint, s);
                }
                // Strictly greater, so among equally distant points the first one sampled wins.
                if (!best || c.length > best->length) {
                    best = c;
                }
            }
        }
    }
    if (!best) {
        throw Exception("Bend measure: the flange outline has no point to measure");
    }
    return *best;
}

// Returns the point on b's line nearest to a's line. The order of arguments matters: for skew
// lines the swapped call gives a different point.
Point3 closestPointOnLine(const Leg &a, const Leg &b)
{
    const Vector3 v = a.end - a.start;
    const Vector3 u = b.end - b.start;
    const Vector3 w = vngeo::cross(v, u);
    // The squared cross product grows with the leg lengths. For unit legs, as measureBendDimension
    // passes, it is the squared sine of the angle, so lines within about 0.18 degrees of parallel
    // return a's start.
    if (vngeo::squaredNorm(w) < parallelTolerance) {
        return a.start;
    }
    // n is perpendicular to a and to the common perpendicular, so the quotient is the step along
    // b. With a from the origin along x and b from (3,2,0) along y, n is (0,-1,0), the step is 2 /
    // -1 = -2 and the point is (3,0,0).
    const Vector3 n = vngeo::cross(v, w);
    return b.start + u * (vngeo::dot(a.start - b.start, n) / vngeo::dot(u, n));
}

// Needs a step edge with a bend between a and b, otherwise throws std::bad_optional_access. The
// legs are unit long and start on the bend's boundary edges; the remaining results derive from
// them.
BendDimension measureBendDimension(const Brep &brep, const MeasurementStep &step, vngraph::Vertex a, vngraph::Vertex b,
                                   Surface surface)
{
    const StepEdgeLookup lookup = stepEdge(a, b, step);
    if (!lookup.found || lookup.edge.bend == nullptr) {
        throw std::bad_optional_access();
    }
    const MeasurementBend bend = copyMeasurementBend(*lookup.edge.bend);
    BendDimension result;

    // The arc: an edge between the bend zone and a face across the thickness, or for a
    // sharp bend its boundary edge.
    const UseList &zone = bendFaces(bend, surface);
    std::int32_t arc = -1;
    if (zone.empty()) {
        const UseList &fallback = sourceList(bend, surface);
        if (fallback.empty()) {
            throw Exception("Bend measure: a sharp bend without boundary edges");
        }
        arc = static_cast<std::int32_t>(brep.edge(EdgeUseDescriptor(fallback.front())));
    } else {
        arc = firstArcEdge(bend.borderFaces, zone, [&](std::uint32_t q, std::uint32_t p) {
            return brep.commonEdges(FaceUseDescriptor(q), FaceUseDescriptor(p));
        });
        // A ring of flanges meets its end faces along their holes: look there too.
        if (arc < 0) {
            arc = firstArcEdge(bend.borderFaces, zone, [&](std::uint32_t q, std::uint32_t p) { return edgesOnAnyLoop(brep, q, p); });
        }
    }
    if (arc < 0) {
        throw Exception("Bend measure: the bend zone meets no face across the thickness");
    }
    result.arcEdge = arc;
    result.arcMidpoint = brep.edgePoint(static_cast<vngeo::d3::EdgeDescriptor>(arc), 0.5);

    const std::int32_t da = bendBoundaryEdgeUse(step, brep, bend, a, surface);
    // When the two flanges compare equal, a's boundary use serves both legs, which then start at
    // the same point.
    const std::int32_t db = bendBoundaryEdgeUse(step, brep, bend, flangeOf(step, b) == flangeOf(step, a) ? a : b, surface);
    std::optional<Frame> frameOfA;
    const auto frameOf = [&](vngraph::Vertex v) { return faceGraphBendFrame(step, v, lookup.edge); };
    // For a face-less flange the direction is the first column of its frame and the use is
    // ignored; a's frame is kept because its third column is needed for the normal later.
    const auto direction = [&](vngraph::Vertex v, std::int32_t use) {
        if (isFaceless(step, v)) {
            const Frame f = frameOf(v);
            if (v == a) {
                frameOfA = f;
            }
            return frameColumn(f, 0);
        }
        return inPlaneDirection(brep, flangeFaces(flangeOf(step, v), surface), use);
    };
    const Vector3 ua = direction(a, da);
    const Vector3 ub = direction(b, db);
    // A face-less flange may get this far with a use of -1; the exception for it comes from here.
    const auto pa = brep.edgePoint(edgeOfUse(brep, da, "first flange"), 0);
    const auto pb = brep.edgePoint(edgeOfUse(brep, db, "second flange"), 0);
    result.firstLeg = {pa, pa + ua};
    result.secondLeg = {pb, pb + ub};
    result.NearestPoint = closestPointOnLine(result.firstLeg, result.secondLeg);
    // Runs along the second leg's line from its start; for parallel legs it is the distance
    // between the two leg starts.
    result.Length = vngeo::distance(result.NearestPoint, pb);
    // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN, hence
    // the clamp. Opposed directions give 180, perpendicular ones 90, and equal ones 0.
    result.Angle = std::acos(std::clamp(vngeo::dot(ua, ub), -1.0, 1.0)) * degreesPerRadian;

    const Vector3 m = (ua + ub) * 0.5;
    Vector3 normal;
    // The frame is built from first-surface faces whatever the surface asked for, so its normal is
    // turned round for the second surface.
    if (isFaceless(step, a)) {
        normal = frameColumn(frameOfA ? *frameOfA : frameOf(a), 2);
        if (surface == Surface::second) {
            normal = -normal;
        }
    } else {
        normal = detail::orientedFaceNormal(brep, firstFaceUse(flangeFaces(flangeOf(step, a), surface), "first flange"), 0.5, 0.5);
    }
    const double s = vngeo::dot(normal, m) < 0 ? -1 : 1;
    // For unit directions dot(m, ua) is (1 + cos of the angle) / 2, never negative apart from
    // rounding, so the sign s decides: true when the mean direction does not point against the
    // normal. Exactly opposed directions make m zero and also give true.
    result.BendOnUpper = vngeo::dot(m, ua) * s >= 0;
    return result;
}

} // namespace vncad

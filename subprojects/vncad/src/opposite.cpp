// Counterparts of flanges and bends on the other surface graph of a sheet.

#include "vncad/bend.hpp"

#include "vngeo3d/d3/facefit.hpp"

#include <cmath>

namespace vncad::detail {

using vngeo::d3::Brep;
using vngeo::d3::graph::FaceGraph;
using vngraph::Vertex;

namespace {

// The radii of a bend's two cylinders differ from the thickness by at most this.
constexpr double coaxialRadiusTolerance = 1e-4;
// Axis points of the one cylinder lie within this squared distance of the other's axis.
constexpr double coaxialAxisDistance2 = 1;

std::optional<BendRef> edgeBetween(const FaceGraph &graph, Vertex a, Vertex b)
{
    return graph.findEdge(a, b);
}

// Only the block's first upward face is fitted; a block without faces, or whose first face does
// not fit as a cylinder, yields nothing.
std::optional<vngeo::d3::FaceCylinder> firstBendCylinder(const Brep &brep, const vngeo::d3::graph::EdgeBlock &block)
{
    if (block.upwardFaces.empty()) {
        return std::nullopt;
    }
    const auto fit = sampledFaceFrame(brep, block.upwardFaces.front());
    if (!fit || !std::holds_alternative<vngeo::d3::FaceCylinder>(*fit)) {
        return std::nullopt;
    }
    return std::get<vngeo::d3::FaceCylinder>(*fit);
}

double distanceToSegment(const Point3 &p, const Point3 &a, const Point3 &b)
{
    return std::sqrt(vngeo::squaredDistance(p, closestPointOnSegment(p, a, b)));
}

} // namespace

// Finds the counterpart by one of three routes. A vertex with faces goes through the relations of
// its first face, a faceless one with a single bend through oppositeBend, and a faceless one with
// two bends through the coaxial partner of each. A faceless vertex with another number of bends
// gets no answer.
std::optional<Vertex> oppositeVertex(Vertex vertex, const FaceGraph &from, const FaceGraph &to,
                                     const SurfaceRelations &relations, const vngeo::d3::FaceDistanceMatrix &distances,
                                     double thickness)
{
    const auto &faces = from[vertex].upwardFaces;
    if (!faces.empty()) {
        const auto found = relations.find(faces.front());
        if (found == relations.end()) {
            throw std::out_of_range("Unable to find key in unordered_map.");
        }
        // A face use on neither surface, an expired partner or a partner that no vertex of
        // the other graph holds: no opposite.
        if (!found->second) {
            return std::nullopt;
        }
        // The opposite is a weak link, and the locked copy keeps the partner alive while its face
        // uses are read.
        const auto partner = found->second->opposite.lock();
        if (!partner || partner->faceUses.empty()) {
            return std::nullopt;
        }
        return to.findNode(partner->faceUses.front());
    }
    const std::size_t degree = from.degree(vertex);
    if (degree == 1) {
        const BendRef e = *from.outEdges(vertex).begin();
        const auto b = oppositeBend(e, from, to, relations, distances, thickness);
        if (!b) {
            return std::nullopt;
        }
        // The vertex itself has no faces, so its counterpart is sought at the faceless end of the
        // bend found.
        return to[b->m_source].upwardFaces.empty() ? b->m_source : b->m_target;
    }
    if (degree == 2) {
        auto out = from.outEdges(vertex).begin();
        const BendRef e1 = *out;
        const BendRef e2 = *++out;
        const auto c1 = coaxialBendAtThickness(e1, from, to, thickness);
        const auto c2 = coaxialBendAtThickness(e2, from, to, thickness);
        if (!c1 || !c2) {
            return std::nullopt;
        }
        // The partner bends should meet in the counterpart, so a vertex common to both is sought.
        // Partners 3-7 and 7-9 are compared as 3 with 9, 3 with 7, 7 with 9 and 7 with 7, which
        // gives 7.
        for (const auto &[p, q] : {std::pair{c1->m_source, c2->m_target}, std::pair{c1->m_source, c2->m_source},
                                   std::pair{c1->m_target, c2->m_target}, std::pair{c1->m_target, c2->m_source}}) {
            if (p == q) {
                return p;
            }
        }
    }
    return std::nullopt;
}

// When both ends have faces, each is mapped on its own and the edge joining their counterparts is
// the answer. When one end is faceless, the counterpart of the other end anchors the search, and
// its bends toward faceless vertices are compared with this one.
std::optional<BendRef> oppositeBend(const BendRef &bend, const FaceGraph &from, const FaceGraph &to,
                                    const SurfaceRelations &relations, const vngeo::d3::FaceDistanceMatrix &distances,
                                    double thickness)
{
    const Vertex s = bend.m_source;
    const Vertex t = bend.m_target;
    const bool sFlange = !from[s].upwardFaces.empty();
    const bool tFlange = !from[t].upwardFaces.empty();
    if (sFlange && tFlange) {
        const auto a = oppositeVertex(s, from, to, relations, distances, thickness);
        const auto c = oppositeVertex(t, from, to, relations, distances, thickness);
        if (!a || !c) {
            return std::nullopt;
        }
        return edgeBetween(to, *a, *c);
    }
    const auto o = oppositeVertex(sFlange ? s : t, from, to, relations, distances, thickness);
    if (!o) {
        return std::nullopt;
    }
    // Bend lines of both graphs are read from this one B-rep, so from and to must be bound to the
    // same one.
    const Brep &brep = *from.brep();
    const auto &faces = from[bend].upwardFaces;
    for (const vngraph::Edge &out : to.outEdges(*o)) {
        const Vertex w = out.m_target;
        if (!to[w].upwardFaces.empty()) {
            continue;
        }
        const std::size_t degree = to.degree(w);
        // The neighbour's degree picks the test: at 2 the axis test over the whole graph decides,
        // above 2 the search ends without a match, and only a loose end goes on to the measures
        // below.
        if (degree == 2) {
            return coaxialBendAtThickness(bend, from, to, thickness);
        }
        if (degree > 2) {
            return std::nullopt;
        }
        const BendRef e2 = *to.outEdges(w).begin();
        const auto b = firstBendLineEdge(from, bend);
        const auto b2 = firstBendLineEdge(to, e2);
        if (!b || !b2) {
            continue;
        }
        const double d = distanceToSegment(brep.edgePoint(*b2, 1), brep.edgePoint(*b, 1), brep.edgePoint(*b, 0));
        const auto [angle1, radius1] = bendAngleAndRadius(bend, from);
        const auto [angle2, radius2] = bendAngleAndRadius(e2, to);
        // Matching measures are not enough: one face of the bend must also lie a thickness away
        // from a face of the candidate. A bend without faces therefore never matches here.
        if (areOppositeBendMeasures(d, {angle1, radius1}, {angle2, radius2}, thickness)
            && std::any_of(faces.begin(), faces.end(),
                           [&](FaceUseDescriptor f) { return isFaceAtDistance(f, to[e2].upwardFaces, distances, thickness); })) {
            return e2;
        }
    }
    return std::nullopt;
}

std::optional<BendRef> coaxialBendAtThickness(const BendRef &bend, const FaceGraph &from, const FaceGraph &to, double thickness)
{
    const Brep &brep = *from.brep();
    const auto &block = from[bend];
    const auto fitA = firstBendCylinder(brep, block);
    if (!fitA) {
        return std::nullopt;
    }
    for (const vngraph::Edge &r : to.edges()) {
        const auto &other = to[r];
        const auto fitB = firstBendCylinder(brep, other);
        if (!fitB) {
            continue;
        }
        // Coaxial cylinders on the two sides of the sheet differ in radius by its thickness: at
        // thickness 2, radii 3 and 5 pass, while 3 and 4.9 do not.
        if (std::abs(std::abs(std::sqrt(fitA->squaredRadius) - std::sqrt(fitB->squaredRadius)) - thickness)
            > coaxialRadiusTolerance) {
            continue;
        }
        const auto nearAxis = [&](const Point3 &p) {
            return vngeo::squaredDistance(p, vngeo::d3::projectOntoLine(p, fitB->axisPoint, fitB->axisPoint2).first)
                < coaxialAxisDistance2;
        };
        // Both axis points are tested because an axis that merely crosses this one can still pass
        // close to one of them.
        if (!nearAxis(fitA->axisPoint) || !nearAxis(fitA->axisPoint2)) {
            continue;
        }
        const auto pairs = [&](const auto &x, const auto &y) { return hasEdgePairAtDistance(brep, x, y, thickness); };
        // The from and to sides may be swapped between the graphs, so the boundaries are matched
        // straight and then crosswise. Either way both boundaries need a partner.
        if ((pairs(block.boundaryEUsFrom, other.boundaryEUsFrom) && pairs(block.boundaryEUsTo, other.boundaryEUsTo))
            || (pairs(block.boundaryEUsFrom, other.boundaryEUsTo) && pairs(block.boundaryEUsTo, other.boundaryEUsFrom))) {
            return r;
        }
    }
    return std::nullopt;
}

// The pairs hold angle and radius, both signed, and opposite bends are expected to cancel in
// angle. At thickness 2 and line distance 2, angles 1.5 and -1.5 with radii 3 and -5 fit, since
// the radius sum is 2 in size.
bool areOppositeBendMeasures(double lineDistance, std::pair<double, double> bend, std::pair<double, double> other,
                             double thickness)
{
    return std::abs(lineDistance - thickness) < bendLineDistanceTolerance
        && std::abs(other.first + bend.first) < oppositeAngleTolerance
        && std::abs(std::abs(other.second + bend.second) - thickness) < radiusSumTolerance;
}

bool hasEdgePairAtDistance(const Brep &brep, const EdgeUses &a, const EdgeUses &b, double thickness)
{
    const double t2 = thickness * thickness;
    for (const EdgeUseDescriptor ua : a) {
        const auto ea = brep.edge(ua);
        const Point3 ma = brep.edgePoint(ea, 0.5);
        for (const EdgeUseDescriptor ub : b) {
            const auto eb = brep.edge(ub);
            const Point3 mb = brep.edgePoint(eb, 0.5);
            const double d1 = distanceToSegment(ma, brep.edgePoint(eb, 0), brep.edgePoint(eb, 1));
            const double d2 = distanceToSegment(mb, brep.edgePoint(ea, 0), brep.edgePoint(ea, 1));
            // The margin of 1 applies to squared distances: at thickness 2, a distance of 2.2
            // passes (4.84 against 4) and 2.3 fails (5.29). Both directions must hold, because a
            // short edge beside the end of a long one can pass from its own midpoint but not from
            // the long edge's.
            if (std::abs(d1 * d1 - t2) < 1 && std::abs(d2 * d2 - t2) < 1) {
                return true;
            }
        }
    }
    return false;
}

bool isFaceAtDistance(FaceUseDescriptor use, const FaceUses &uses, const vngeo::d3::FaceDistanceMatrix &distances,
                      double thickness)
{
    return std::any_of(uses.begin(), uses.end(), [&](FaceUseDescriptor g) {
        return std::abs(distances.distance(use, g) - thickness) < distances.tolerance();
    });
}

} // namespace vncad::detail

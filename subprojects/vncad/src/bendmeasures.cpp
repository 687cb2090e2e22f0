/*
 * Measures the bends of a face graph and decides which of them count as valid. The frames of the
 * two flanges beside a bend give its signed angle and radius; the validity check compares that
 * radius with the cylinder fitted to the bend's own faces, and the equivalence check builds on the
 * validity check. A bend without faces is sharp, with radius 0 and no cylinder to compare. The
 * orientation score sums flange areas by the sign of the bend angles.
 */
#include "vncad/bend.hpp"

#include "vngeo3d/d3/facefit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::graph::FaceGraph;

namespace {

constexpr double pi = std::numbers::pi;
// Squared lengths below this count as zero (coinciding bend lines, equal axes).
constexpr double coincident2 = 1e-8;
// Bends that turn by less than this are no bends.
constexpr double smallestBendAngle = 1e-4;
// The bend faces' cylinder may differ from the radius measured by the frames by this.
constexpr double radiusFitTolerance = 0.05;

Vector3 axis(const Frame &f, std::size_t c)
{
    return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c), f.unitaryMatrix(2, c)};
}

// Every edge use of the list lies on the straight line of the first one's edge.
bool isOneStraightLine(const Brep &brep, const EdgeUses &uses, vngeo::d3::EdgeDescriptor first, const Vector3 &direction)
{
    for (const EdgeUseDescriptor use : uses) {
        const auto w = brep.edge(use);
        Vector3 h = brep.edgePoint(first, 0) - brep.edgePoint(w, 1);
        // Where an edge of the list ends at the start of the first edge, h is almost zero and has
        // no usable direction, so it is taken again from a point a little further along the first
        // edge.
        if (vngeo::dot(h, h) < 1e-4) {
            h = brep.edgePoint(first, 0.1) - brep.edgePoint(w, 1);
        }
        if (!detail::isParallel(h, direction) || !detail::areStraightEdgesParallel(brep, w, first)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace detail {

std::optional<vngeo::d3::FaceSurface> sampledFaceFrame(const Brep &brep, FaceUseDescriptor use)
{
    return brep.cylinderOfFace(Brep::face(use), 1.0);
}

bool isCoincident(const vngeo::d3::FaceSurface &a, const vngeo::d3::FaceSurface &b)
{
    return vngeo::d3::isSameFaceSurface(a, b, 1.0);
}

} // namespace detail

std::pair<double, double> bendAngleAndRadius(const BendRef &bend, const FaceGraph &graph)
{
    const Frame f1 = firstBendSideFrame(bend, graph, bend.m_source, true);
    const Frame f2 = bendSideFrame(bend.m_target, graph, bend);
    const Vector3 z1 = axis(f1, 2);
    const Vector3 y1 = axis(f1, 1);
    const Vector3 x2 = axis(f2, 0);
    const Vector3 z2 = axis(f2, 2);
    const Vector3 between = f2.origin - f1.origin;

    // Rounding can push the product of two unit vectors just past 1, where acos gives NaN. acos
    // covers only 0 to pi, so the sign and turns beyond pi are worked out below.
    double angle = std::acos(std::clamp(vngeo::dot(z1, z2), -1.0, 1.0));
    if (vngeo::dot(z1, between) < 0) {
        angle = -angle;
    }
    // A negative q means that the first normal and the target's x axis contradict the sign found
    // so far. With coinciding origins that sign was read from a near-zero vector, so it flips;
    // otherwise the bend turns past pi and keeps its sign: 1.2 becomes 2 pi - 1.2 = 5.08, and -1.2
    // becomes -5.08. The threshold keeps rounding noise near angles 0 and pi from triggering this.
    const double q = vngeo::dot(z1, x2) * angle;
    if (std::abs(q) > 1e-8 && q < 0) {
        if (vngeo::dot(between, between) < coincident2) {
            angle = -angle;
        } else if (angle < 0) {
            angle = -2 * pi - angle;
        } else {
            angle = 2 * pi - angle;
        }
    }
    // A bend without bend faces is sharp: its lines lie together, or only a strip far
    // narrower than any tolerance lies between them (isStripFace).
    if (graph[bend].upwardFaces.empty()) {
        return {angle, 0.0};
    }
    const Vector3 chord = f1.origin - f2.origin;
    // Dropping the part along y1 leaves the chord across the bend, even when the two origins are
    // shifted along the bend line. A chord of 2 at an angle of pi / 2 gives 1 / 0.7071 = 1.414.
    // The radius takes the sign of the angle, and an angle of 0 gives no meaningful radius, so
    // isValidBend checks the angle first and compares absolute values.
    const Vector3 w = chord - y1 * vngeo::dot(y1, chord);
    const double radius = 0.5 * std::sqrt(vngeo::dot(w, w)) / std::sin(0.5 * angle);
    return {angle, radius};
}

bool isValidBend(const BendRef &bend, const FaceGraph &graph)
{
    const Brep &brep = *graph.brep();
    const auto &block = graph[bend];
    // The lists must hold an element before front() is taken, here and in areEquivalentBends,
    // which relies on this check.
    if (block.boundaryEUsFrom.empty() || block.boundaryEUsTo.empty()) {
        return false;
    }
    const auto u = brep.edge(block.boundaryEUsFrom.front());
    const auto v = brep.edge(block.boundaryEUsTo.front());
    const Vector3 d1 = brep.edgePoint(u, 0) - brep.edgePoint(u, 1);
    const Vector3 d2 = brep.edgePoint(v, 0) - brep.edgePoint(v, 1);
    if (!detail::isParallel(d1, d2) || !isOneStraightLine(brep, block.boundaryEUsFrom, u, d1)
        || !isOneStraightLine(brep, block.boundaryEUsTo, v, d2)) {
        return false;
    }
    if (block.upwardFaces.empty()) {
        return true;
    }
    const Frame f1 = firstBendSideFrame(bend, graph, bend.m_source, true);
    const Frame f2 = bendSideFrame(bend.m_target, graph, bend);
    const auto same = [&](std::size_t c) {
        const Vector3 diff = axis(f1, c) - axis(f2, c);
        return vngeo::dot(diff, diff) < coincident2;
    };
    if (same(0) && same(1) && same(2)) {
        const Vector3 offset = f1.origin - f2.origin;
        if (std::abs(vngeo::dot(axis(f1, 0), offset)) > 1e-4 || std::abs(vngeo::dot(axis(f1, 1), offset)) > 1e-4) {
            return false;
        }
    }
    const auto [angle, radius] = bendAngleAndRadius(bend, graph);
    // Written as a negated comparison so that NaN is rejected too; the radius test below does the
    // same.
    if (!(std::abs(angle) >= smallestBendAngle)) {
        return false;
    }
    const auto first = detail::sampledFaceFrame(brep, block.upwardFaces.front());
    if (!first || !std::holds_alternative<vngeo::d3::FaceCylinder>(*first)
        || !(std::abs(std::sqrt(std::get<vngeo::d3::FaceCylinder>(*first).squaredRadius) - std::abs(radius))
             <= radiusFitTolerance)) {
        return false;
    }
    // Every further face is compared with the first one, not with its neighbour, so small
    // differences cannot add up along the bend.
    return std::all_of(block.upwardFaces.begin() + 1, block.upwardFaces.end(), [&](FaceUseDescriptor use) {
        const auto fit = detail::sampledFaceFrame(brep, use);
        return fit && detail::isCoincident(*first, *fit);
    });
}

bool areEquivalentBends(const BendRef &a, const BendRef &b, const FaceGraph &graph)
{
    if (!isValidBend(a, graph) || !isValidBend(b, graph)) {
        return false;
    }
    const Brep &brep = *graph.brep();
    const auto &blockA = graph[a];
    const auto &blockB = graph[b];
    if (blockA.upwardFaces.empty() != blockB.upwardFaces.empty()) {
        return false;
    }
    if (!blockA.upwardFaces.empty()) {
        const auto fitA = detail::sampledFaceFrame(brep, blockA.upwardFaces.front());
        const auto fitB = detail::sampledFaceFrame(brep, blockB.upwardFaces.front());
        if (!fitA || !fitB || !detail::isCoincident(*fitA, *fitB)) {
            return false;
        }
    }
    const auto a1 = brep.edge(blockA.boundaryEUsFrom.front());
    const auto a2 = brep.edge(blockA.boundaryEUsTo.front());
    const auto b1 = brep.edge(blockB.boundaryEUsFrom.front());
    const auto b2 = brep.edge(blockB.boundaryEUsTo.front());
    // Two bends over the same pair of lines may name their sides in opposite order, so both
    // pairings count.
    return (brep.areEdgesCollinear(a1, b1) && brep.areEdgesCollinear(a2, b2))
        || (brep.areEdgesCollinear(a1, b2) && brep.areEdgesCollinear(a2, b1));
}

std::optional<vngeo::d3::EdgeDescriptor> firstBendLineEdge(const FaceGraph &graph, const BendRef &bend)
{
    const auto &flange = graph[bend.m_source].upwardFaces.empty() ? graph[bend.m_target] : graph[bend.m_source];
    const EdgeUses shared = detail::sharedEdgeUses(*graph.brep(), graph[bend].upwardFaces, flange.upwardFaces);
    if (shared.empty()) {
        return std::nullopt;
    }
    return graph.brep()->edge(shared.front());
}

double bendOrientationScore(const FaceGraph &graph)
{
    if (graph.vertexCount() == 0) {
        return 0;
    }
    const Brep &brep = *graph.brep();
    std::vector<double> area(graph.vertexCount(), 0.0);
    for (const vngraph::Vertex v : graph.vertices()) {
        for (const FaceUseDescriptor use : graph[v].upwardFaces) {
            area[v] += brep.tessellatedFaceArea(Brep::face(use));
        }
    }
    double score = 0;
    for (const vngraph::Edge &e : graph.edges()) {
        const double angle = bendAngleAndRadius(e, graph).first;
        // Flanges of area 10 and 4 joined at -1.57 add -14. A flange counts once for every bend it
        // takes part in, so a flange with many bends weighs more.
        score += std::copysign(area[e.m_source] + area[e.m_target], angle);
    }
    return score;
}

} // namespace vncad

/*
 * Works out a camera that looks along the bend line of a measurement step, or nothing when the
 * step lacks what is needed. Edges are scored against the bend direction, each face use takes the
 * best score of its outer loop, and the step's vertices then compete with their best border face
 * use. The winning face use sets the camera's center, the bend tangent its eye, and the first face
 * of the winning vertex its up direction.
 */
#include "measure/stepcamera.hpp"

#include "vncad/bend.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/breptopology.hpp"

#include <algorithm>
#include <vector>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::EdgeDescriptor;
using vngeo::d3::FaceDescriptor;
using vngeo::d3::FaceUseDescriptor;

namespace {

// Straight edges rank above curved ones (below 100000 mm); among straight edges the
// longest and most nearly perpendicular to the bend line ranks highest.
std::vector<double> edgeScores(const Brep &brep, const vngeo::Vector<double, 3> &along)
{
    std::vector<double> scores(brep.edgeCount());
    for (EdgeDescriptor e = 0; e < brep.edgeCount(); ++e) {
        if (brep.isStraightEdge(e)) {
            const auto run = brep.edgePoint(e, 1.0) - brep.edgePoint(e, 0.0);
            const auto c = vngeo::cross(along, run);
            // The squared cross product grows with the edge's length and with the sine of its
            // angle to the bend. With an along of length 1, a 20 mm edge at right angles scores
            // 100400 and the same edge parallel to the bend 100000.
            scores[e] = vngeo::dot(c, c) + 100000.0;
        } else {
            scores[e] = brep.edgeLength(e);
        }
    }
    return scores;
}

bool hasLoops(const Brep &brep, FaceDescriptor f)
{
    // The range includes its last loop, so an empty one has last just below outer: outer 5 with
    // last 4 means no loops, outer 5 with last 5 means one.
    const auto [outer, last] = brep.tables().faceLoopRange[f.value()];
    return last + 1 != outer;
}

// The best edge score of each face use's outer loop; 0 for a face without loops.
std::vector<double> faceUseScores(const Brep &brep, const std::vector<double> &edgeScore)
{
    std::vector<double> scores(brep.faceUseCount(), 0.0);
    for (unsigned u = 0; u < brep.faceUseCount(); ++u) {
        const FaceUseDescriptor use(u);
        if (!hasLoops(brep, Brep::face(use))) {
            continue;
        }
        const auto uses = brep.loopUseEdgeUses(brep.outerLoopUse(use));
        double best = 0;
        bool any = false;
        for (const auto eu : uses) {
            const double s = edgeScore[brep.edge(eu)];
            if (!any || s > best) {
                best = s;
                any = true;
            }
        }
        scores[u] = best;
    }
    return scores;
}

struct Candidate
{
    vngraph::Vertex vertex = 0;
    // Empty when the vertex has no border faces; planar has a meaning only once this is set.
    std::optional<std::uint32_t> faceUse;
    bool planar = false;
};

// Planar beats non-planar; at equal planarity only a strictly higher score wins, so the
// first of equals stays.
bool isBetter(bool planar, double score, bool currentPlanar, double currentScore)
{
    if (planar != currentPlanar) {
        return planar;
    }
    return score > currentScore;
}

} // namespace

std::optional<vngeo::d3::Camera3> stepCamera(const Brep &brep, const MeasurementStep &step)
{
    const auto edges = stepEdgeRange(step);
    if (edges.begin() == edges.end()) {
        return std::nullopt;
    }
    const MeasurementBend &firstBend = stepBend(step, *edges.begin());
    if (firstBend.firstSourceBoundary.empty()) {
        return std::nullopt;
    }
    const EdgeDescriptor bendEdge = brep.edge(vngeo::d3::EdgeUseDescriptor(firstBend.firstSourceBoundary.front()));
    const auto along = brep.edgeTangent(bendEdge, 0.5);
    const std::vector<double> faceScore = faceUseScores(brep, edgeScores(brep, along));
    const auto planarOf = [&](std::uint32_t use) { return brep.isPlanar(Brep::face(FaceUseDescriptor(use))); };

    const auto &list = step.graph.graph.adjacencyList();
    std::optional<Candidate> chosen;
    for (const vngraph::Vertex v : stepVertexRange(step)) {
        Candidate c{v, std::nullopt, false};
        for (const std::uint32_t use : list[v].borderFaces) {
            const bool planar = planarOf(use);
            // The first border face use is taken whatever its score; testing c.faceUse first also
            // keeps the comparison from reading an empty optional.
            if (!c.faceUse || isBetter(planar, faceScore[use], c.planar, faceScore[*c.faceUse])) {
                c.faceUse = use;
                c.planar = planar;
            }
        }
        // The first vertex is chosen even without a border face use, and a later vertex that has
        // one replaces it. That is why faceUse is tested again after the loop.
        if (!chosen || (c.faceUse && (!chosen->faceUse || isBetter(c.planar, faceScore[*c.faceUse], chosen->planar,
                                                                     faceScore[*chosen->faceUse])))) {
            chosen = c;
        }
    }
    if (!chosen || !chosen->faceUse || list[chosen->vertex].firstFaces.empty()) {
        return std::nullopt;
    }
    vngeo::d3::Camera3 camera;
    camera.center = brep.facePoint(Brep::face(FaceUseDescriptor(*chosen->faceUse)), 0.5, 0.5);
    // The eye sits one tangent away from the center, so the line of sight runs back along the bend
    // line.
    camera.eye = camera.center + along;
    camera.up = detail::orientedFaceNormal(brep, FaceUseDescriptor(list[chosen->vertex].firstFaces.front()), 0.5, 0.5);
    return camera;
}

} // namespace vncad

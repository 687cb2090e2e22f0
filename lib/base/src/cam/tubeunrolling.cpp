/*
 * Unrolls a tube into a flat pattern and passes it to cuttingLayers. The walls of a rectangular
 * tube form a closed ring, so its surface graphs are first cut open until they hold no cycle; the
 * bend graph of the opened part is then laid flat relative to the tube axis, and turned by half a
 * turn if a bend zone lies on the lowest y. A circular tube supplies its unrolled contour itself
 * and skips these steps.
 */
#include "cam/tubeunrolling.hpp"

#include "cam/partrepresentation.hpp"
#include "cam/tubecuttinglayers.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/part.hpp"
#include "vncad/unfolding.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>
#include <vector>

namespace zorv::cam::tubeCutting {

namespace {

using vngeo::d3::graph::EdgeBlock;
using vngeo::d3::graph::FaceGraph;
using vngeo::d3::graph::NodeBlock;
using Vector3 = vngeo::Vector<double, 3>;

// Two directions are parallel from this squared cosine on (0.99999 squared).
constexpr double parallelCosine2 = 0.9999800001;
// A bend zone this close to the lowest y of the flat part touches the seam.
constexpr double seamContactTolerance = 1e-6;

// Which vertices are joined so far, for finding the edges that would close a cycle.
class Components
{
public:
    // Numbers are handed out from 0 upwards, so an entry matches a graph vertex only as long as
    // both are added in step.
    std::size_t add()
    {
        parent.push_back(parent.size());
        return parent.size() - 1;
    }
    std::size_t find(std::size_t v)
    {
        while (parent[v] != v) {
            // Halves the path to the root on the way up, which keeps later lookups short.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    void join(std::size_t a, std::size_t b) { parent[find(a)] = find(b); }

private:
    std::vector<std::size_t> parent;
};

[[nodiscard]] vngeo::Box2d outerBoxUnion(const TwoDimRepresentation &representation)
{
    vngeo::Box2d box;
    for (const auto &polygon : representation.innerOuterPolygons) {
        box = vngeo::united(box, polygon.outerPolygon.boundingBox());
    }
    return box;
}

// Some bend zone reaches down to the lowest y of the flat part, where the seam lies.
[[nodiscard]] bool bendZoneTouchesLowerBorder(const TwoDimRepresentation &representation)
{
    const double lowest = outerBoxUnion(representation).lower.y();
    for (const auto &zone : representation.bendZones) {
        for (const auto &polygon : zone) {
            if (std::abs(polygon.outerPolygon.boundingBox().lower.y() - lowest) <= seamContactTolerance) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The direction must have length 1, as its components serve directly as cosine and sine. A
// direction along x or against it returns the coordinate system as constructed, which also keeps
// the divisor s2 away from zero. For (0, 1, 0) the matrix turns y onto x and x onto -y.
vngeo::CoordinateSystem<double, 3> rotationOntoXAxis(const Vector3 &direction)
{
    const double a = direction.x();
    const double b = direction.y();
    const double c = direction.z();
    vngeo::CoordinateSystem<double, 3> rotation;
    if (a * a >= parallelCosine2 * vngeo::squaredNorm(direction)) {
        return rotation;
    }
    // The turn about (0, c/s, -b/s) by the angle with cosine a and sine s (Rodrigues).
    const double s2 = b * b + c * c;
    const double k = (1 - a) / s2;
    auto &m = rotation.unitaryMatrix;
    m(0, 0) = a;
    m(1, 0) = -b;
    m(2, 0) = -c;
    m(0, 1) = b;
    m(1, 1) = a + k * c * c;
    m(2, 1) = -k * b * c;
    m(0, 2) = c;
    m(1, 2) = -k * b * c;
    m(2, 2) = a + k * b * b;
    return rotation;
}

// Every edge is kept, but one that would close a cycle ends in a new empty node instead of its
// target. For a ring 0-1, 1-2, 2-3, 3-0 with start 2 the edges are taken as 2-3, 3-0, 0-1, 1-2;
// the last becomes 1-4 with 4 as the new node, so the opened chain begins at the start vertex.
FaceGraph openSurfaceGraph(const FaceGraph &graph, vngraph::Vertex start)
{
    FaceGraph opened(graph.brep());
    Components components;
    std::vector<vngraph::Vertex> newVertex;
    for (const vngraph::Vertex v : graph.vertices()) {
        newVertex.push_back(opened.addNode(graph[v]));
        components.add();
    }

    std::vector<std::tuple<vngraph::Vertex, vngraph::Vertex, EdgeBlock>> edges;
    for (const vngraph::Edge &e : graph.edges()) {
        edges.emplace_back(FaceGraph::source(e), FaceGraph::target(e), graph[e]);
    }
    auto first = std::find_if(edges.begin(), edges.end(), [&](const auto &e) { return std::get<0>(e) == start; });
    if (first == edges.end()) {
        first = std::find_if(edges.begin(), edges.end(), [&](const auto &e) { return std::get<1>(e) == start; });
    }
    if (first != edges.end()) {
        std::rotate(edges.begin(), first, edges.end());
    }

    for (const auto &[s, t, block] : edges) {
        const vngraph::Vertex u = newVertex.at(s);
        vngraph::Vertex w = newVertex.at(t);
        if (components.find(u) == components.find(w)) {
            w = opened.addNode(NodeBlock{});
            components.add();
        }
        opened.addEdge(u, w, block);
        components.join(u, w);
    }
    return opened;
}

// The sheet must have a common bend axis and `start` an opposite vertex. Feature 0 must be the
// sheet, since the opened copy takes its place and the loop copies from index 1 on.
std::optional<vngeo::d2::Layered> unrollRectangularTube(const vncad::Part &part, vngraph::Vertex start)
{
    const vncad::Sheet &sheet = part.sheet();
    const auto rotation = rotationOntoXAxis(vngeo::normalized(sheet.commonBendAxis().value()));
    const auto opposite = sheet.oppositeVertex(start);

    vncad::Sheet opened(part.brep());
    opened.surfaceGraph = openSurfaceGraph(sheet.surfaceGraph, start);
    opened.lowerSurfaceGraph = openSurfaceGraph(sheet.lowerSurfaceGraph, opposite.value());

    std::vector<vncad::Feature> features;
    features.reserve(part.featureCount());
    features.emplace_back(std::move(opened));
    for (std::uint32_t i = 1; i < part.featureCount(); ++i) {
        const vncad::Feature &feature = part.feature(i);
        if (std::holds_alternative<vncad::Sheet>(feature) || std::holds_alternative<vncad::CircularTube>(feature)) {
            // An empty sheet stands in for the feature, so that the features after it keep their
            // index.
            features.emplace_back(vncad::Sheet(nullptr));
        } else {
            features.push_back(feature);
        }
    }
    const auto openedPart = std::make_shared<const vncad::Part>(*part.brep(), std::move(features));
    const auto bendGraph = vncad::bendgraph::createBendGraph(openedPart, true);

    // The angle between the pattern's in-plane direction and the tube axis.
    const auto &reference = bendGraph[boost::graph_bundle].coordinateSystem.unitaryMatrix;
    const Vector3 inPlane{reference(0, 0), reference(1, 0), reference(2, 0)};
    const Vector3 turned = rotation.unitaryMatrix * inPlane;
    const double angle = std::acos(turned.x() / vngeo::norm(turned));

    TwoDimRepresentation representation = twoDimRepresentationFromPart(bendGraph, angle, false);
    // The seam belongs on the outline's lowest y; a bend zone there means the pattern
    // lies the other way round.
    if (bendZoneTouchesLowerBorder(representation)) {
        // The angle comes from acos and lies between 0 and pi, so the half turn goes backwards
        // except at pi itself: pi / 2 becomes -pi / 2, while pi becomes 2 pi.
        const double turnedAngle = angle >= std::numbers::pi ? angle + std::numbers::pi : angle - std::numbers::pi;
        representation = twoDimRepresentationFromPart(bendGraph, turnedAngle, false);
    }
    return cuttingLayers(representation);
}

// The representation has no bend zones, so the drawing gets no outline lines. The result is empty
// when the tube has no unrolled contour or cuttingLayers rejects it.
std::optional<vngeo::d2::Layered> unrollCircularTube(const vncad::Part &part)
{
    auto contour = part.circularTube().unrolledContour();
    if (!contour) {
        return std::nullopt;
    }
    TwoDimRepresentation representation;
    representation.innerOuterPolygons.push_back(std::move(*contour));
    return cuttingLayers(representation);
}

} // namespace zorv::cam::tubeCutting

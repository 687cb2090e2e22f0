#include "vncad/unfolding.hpp"

#include "vncad/flatlayout.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/d3tod2.hpp"

#include "vnstd/lentthreads.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <functional>
#include <vector>

namespace vncad::bendgraph {

using vngeo::d2::Area;
using vngeo::d3::Brep;
using vngeo::d3::graph::FaceGraph;

namespace detail {

// Unites the moved-in region into the accumulator.
void unite(Area &accumulator, Area &&region)
{
    vngeo::d2::booleanOperation(accumulator, std::move(region), vngeo::d2::BooleanOperationType::unite);
}

} // namespace detail

namespace {

Vector3 column(const Frame &f, std::size_t c)
{
    return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c), f.unitaryMatrix(2, c)};
}

// The x and y coordinates of a 3-D point (as a vector from the origin) and of a 3-D
// direction in the frame.
vngeo::Vector2d pointIn(const Frame &f, const Vector3 &p)
{
    const Vector3 d = p - f.origin;
    return {vngeo::dot(d, column(f, 0)), vngeo::dot(d, column(f, 1))};
}

vngeo::Vector2d directionIn(const Frame &f, const Vector3 &d)
{
    return {vngeo::dot(d, column(f, 0)), vngeo::dot(d, column(f, 1))};
}

// The accepted bends of a surface graph: the edges the bend test passes, in edge-list
// order, and per vertex whether one of them ends there.
struct BendView
{
    std::vector<BendRef> edges;
    std::vector<bool> hasBend;

    explicit BendView(const FaceGraph &graph)
        : hasBend(graph.vertexCount(), false)
    {
        for (const BendRef &e : graph.edges()) {
            if (isValidBend(e, graph)) {
                edges.push_back(e);
                hasBend[e.m_source] = true;
                hasBend[e.m_target] = true;
            }
        }
    }
};

} // namespace

Area area(const BendRef &edge, const FaceGraph &graph, const std::optional<Frame> &frame)
{
    const auto &block = graph[edge];
    if (block.upwardFaces.empty()) {
        return {};
    }
    if (!frame) {
        SPDLOG_WARN("Nonvalid coordinate system for Polygoncreation");
        return {};
    }
    const Brep &brep = *graph.brep();
    const auto invalid = [] {
        SPDLOG_WARN("Tried to create bend polygon for invalid bend strcuture. Returning empty bendPolygon");
        return Area();
    };
    // Both bend lines must run straight along one direction; an empty first list has no
    // direction to test against.
    if (block.boundaryEUsFrom.empty()) {
        return invalid();
    }
    const auto g = brep.edge(block.boundaryEUsFrom.front());
    for (const auto *list : {&block.boundaryEUsFrom, &block.boundaryEUsTo}) {
        for (const EdgeUseDescriptor use : *list) {
            if (!vncad::detail::areStraightEdgesParallel(brep, brep.edge(use), g)) {
                return invalid();
            }
        }
    }
    const double radius = bendAngleAndRadius(edge, graph).second;
    if (block.upwardFaces.size() == 1 && brep.isPlanar(Brep::face(block.upwardFaces.front()))) {
        SPDLOG_WARN("Given bend structure not yet supported");
        return {};
    }
    Area result;
    for (const FaceUseDescriptor use : block.upwardFaces) {
        detail::unite(result, vngeo::transformation::unbentFaceArea(brep, Brep::face(use), *frame, radius));
    }
    return result;
}

Bend createBend(const FaceGraph &graph, const BendRef &edge, const VertexMap &vertexOfSurfaceVertex, double thickness)
{
    const vngraph::Vertex a = edge.m_source;
    const vngraph::Vertex b = edge.m_target;
    const Frame fa = bendSideFrame(a, graph, std::nullopt);
    const Frame fb = bendSideFrame(b, graph, std::nullopt);
    // The bend's own frame on a's bend line, x pointing across the zone away from a; on
    // b's side the frame's x points into flange b.
    const Frame sa = firstBendSideFrame(edge, graph, a, true);
    const Frame sb = bendSideFrame(b, graph, edge);
    const auto [angle, radius] = bendAngleAndRadius(edge, graph);

    Bend bend;
    BendDataStandard data;
    data.outerRadius = angle < 0 ? -radius : thickness + radius;
    data.angle = angle;
    data.area = area(edge, graph, sa);
    bend.data = std::move(data);
    bend.rhs.vertex = vertexOfSurfaceVertex.at(b);
    bend.lhs.vertex = vertexOfSurfaceVertex.at(a);

    const vngeo::Vector2d lx = directionIn(fa, column(sa, 0));
    bend.lhs.coordinateSystem = makeFrame(pointIn(fa, sa.origin), lx, {-lx.y(), lx.x()});

    // a's bend line laid into b's plane: the arc length back from b's bend line across
    // the zone, moved along the bend axis to the place of the lhs origin.
    const Vector3 yb = column(sb, 1);
    const Vector3 p = sb.origin - column(sb, 0) * (angle * radius) + yb * vngeo::dot(sa.origin - sb.origin, yb);
    const vngeo::Vector2d ry = directionIn(fb, column(sa, 1));
    bend.rhs.coordinateSystem = makeFrame(pointIn(fb, p), {ry.y(), -ry.x()}, ry);
    return bend;
}

BendGraph createBendGraph(const std::shared_ptr<const Part> &part, bool useUpperSurface)
{
    BendGraph result;
    if (!part || part->featureCount() == 0 || !part->hasSheet()) {
        return result;
    }
    const Sheet &sheet = part->sheet();
    const FaceGraph &graph = useUpperSurface ? sheet.surfaceGraph : sheet.lowerSurfaceGraph;
    if (graph.vertexCount() == 0) {
        return result;
    }
    const BendView view(graph);

    BendGraphData &property = result[boost::graph_bundle];
    property.part = part;
    property.surfaceVerticesOfVertex = std::make_shared<VerticesMap>();
    property.vertexOfSurfaceVertex = std::make_shared<VertexMap>();
    property.coordinateSystem = bendSideFrame(0, graph, std::nullopt);

    // Each flange (its area and features) and each bend is made from the part alone: they
    // are made side by side on the threads lent to the caller, then added in order. A
    // failure is the one of the first flange or bend that failed, as made in order.
    const auto inOrder = [](std::size_t count, const std::function<void(std::size_t)> &make) {
        std::vector<std::exception_ptr> failures(count);
        vnstd::LentThreads::forEach(count, [&](std::size_t k) {
            try {
                make(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        });
        for (const std::exception_ptr &failure : failures) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
    };
    std::vector<vngraph::Vertex> flangeSources;
    for (const vngraph::Vertex s : graph.vertices()) {
        if (view.edges.empty() ? s == 0 : view.hasBend[s]) {
            flangeSources.push_back(s);
        }
    }
    std::vector<VertexData> flangesMade(flangeSources.size());
    inOrder(flangeSources.size(), [&](std::size_t k) {
        flangesMade[k].area = flangeArea(flangeSources[k], graph, *part, std::nullopt);
        flangesMade[k].projectedFeatures = createFlangeFeatures(*part, flangeSources[k], useUpperSurface);
    });
    for (std::size_t k = 0; k < flangeSources.size(); ++k) {
        const Vertex f = boost::add_vertex(result);
        result[f].area = std::move(flangesMade[k].area);
        result[f].projectedFeatures = std::move(flangesMade[k].projectedFeatures);
        property.surfaceVerticesOfVertex->try_emplace(f, vnstd::vector<Vertex>{flangeSources[k]});
        property.vertexOfSurfaceVertex->try_emplace(flangeSources[k], f);
    }
    if (view.edges.empty()) {
        return result;
    }
    const VertexMap &flanges = *property.vertexOfSurfaceVertex;
    // A parallel twin of an earlier surface edge is measured on the first edge between the
    // two vertices.
    std::vector<Bend> bendsMade(view.edges.size());
    inOrder(view.edges.size(), [&](std::size_t i) {
        const BendRef &e = view.edges[i];
        bendsMade[i] = createBend(graph, *graph.findEdge(e.m_source, e.m_target), flanges, sheet.thickness);
    });
    for (std::size_t i = 0; i < view.edges.size(); ++i) {
        const BendRef &e = view.edges[i];
        const Vertex v = flanges.at(e.m_target);
        const Vertex u = flanges.at(e.m_source);
        auto [bendEdge, found] = boost::edge(u, v, result);
        if (!found) {
            bendEdge = boost::add_edge(u, v, result).first;
        }
        result[bendEdge] = std::move(bendsMade[i]);
    }
    return result;
}

} // namespace vncad::bendgraph

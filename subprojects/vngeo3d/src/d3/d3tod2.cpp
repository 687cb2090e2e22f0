#include "vngeo3d/d3/d3tod2.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "d3/kitvalues.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/geometryqueries.hpp"

#include "d2/areakit.hpp"
#include "vngeo/d2/loopextraction.hpp"

#include "brepkit/brepkit.hpp"
#include "brepkit/kitqueries.hpp"

#include <spdlog/spdlog.h>

#include <boost/polygon/polygon.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>

namespace vngeo::d3 {

namespace {
using CS = CoordinateSystem<double, 3>;
} // namespace

Point<double, 3> applyCoordinateSystem(const Point<double, 3> &point, const CoordinateSystem<double, 3> &system)
{
    return mapToParent(system, point);
}

CoordinateSystem<double, 3> inverse(const CoordinateSystem<double, 3> &system)
{
    CS result;
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            result.unitaryMatrix(r, c) = system.unitaryMatrix(c, r);
        }
    }
    result.origin = -(result.unitaryMatrix * system.origin);
    return result;
}

// ---- silhouette --------------------------------------------------------------------------

void collectMeshEdgeSegments(const Assembly &node, const CoordinateSystem<double, 3> &outer,
                             std::vector<MeshEdgeSegment> &segments)
{
    const CS world = compose(outer, node.coordinateSystem());
    if (const auto &brep = node.brep()) {
        const PolyBrep &mesh = brep->polyBrep();
        for (const PolyEdge &edge : mesh.polyEdges) {
            const auto &polyline = edge.polyVertexDescriptors;
            for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
                segments.push_back({applyCoordinateSystem(mesh.polyVertices[polyline[i]].point, world),
                                    applyCoordinateSystem(mesh.polyVertices[polyline[i + 1]].point, world)});
            }
        }
    }
    for (const std::shared_ptr<const Assembly> &child : node.subAssemblies()) {
        collectMeshEdgeSegments(*child, world, segments);
    }
}

namespace {

// The finest grid of the outline's union, and the largest coordinate on the grid: its
// doubled areas stay within 64 bits and its coordinates within 32.
constexpr double shadowGrid = 1e-4;
constexpr double largestGridCoordinate = 1e9;
// Outlines of less area are no shadow (a sheet seen edge-on), as loops of the region union.
constexpr double smallestShadowArea = 1e-4;

using GridPoint = boost::polygon::point_data<std::int32_t>;

// The triangles of the node's mesh and, depth first, of its sub-assemblies, in world
// coordinates. Waits for the meshes.
void collectMeshTriangles(const Assembly &node, const CS &outer,
                          std::vector<std::array<Point<double, 3>, 3>> &triangles)
{
    const CS world = compose(outer, node.coordinateSystem());
    if (const auto &brep = node.brep()) {
        const PolyBrep &mesh = brep->polyBrep();
        for (const PolyTriangle &triangle : mesh.polyTriangles) {
            std::array<Point<double, 3>, 3> corners;
            for (std::size_t k = 0; k < 3; ++k) {
                const PolyVertexDescriptor corner = triangle.polyVertexDescriptorTriangle[k];
                corners[k] = applyCoordinateSystem(mesh.polyVertices[corner].point, world);
            }
            triangles.push_back(corners);
        }
    }
    for (const std::shared_ptr<const Assembly> &child : node.subAssemblies()) {
        collectMeshTriangles(*child, world, triangles);
    }
}

std::int64_t cross(const GridPoint &o, const GridPoint &a, const GridPoint &b)
{
    return (std::int64_t{a.x()} - o.x()) * (std::int64_t{b.y()} - o.y()) -
           (std::int64_t{a.y()} - o.y()) * (std::int64_t{b.x()} - o.x());
}

} // namespace

d2::Polygon shadow(const std::shared_ptr<const Assembly> &assembly, const Camera3 &camera)
{
    if (!assembly) {
        return d2::Polygon();
    }
    // What the camera sees of a solid is the union of its projected faces. The outline of
    // the projected edges alone misses the sides of curved faces, which no edge bounds: a
    // tube seen from its side has no loop of edges at all.
    const CS view = cameraCoordinateSystem(camera);
    std::vector<std::array<Point<double, 3>, 3>> triangles;
    collectMeshTriangles(*assembly, CS{}, triangles);
    std::vector<std::array<Point2d, 3>> projected;
    projected.reserve(triangles.size());
    double extent = 0;
    for (const auto &triangle : triangles) {
        std::array<Point2d, 3> flat;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto p = applyCoordinateSystem(triangle[k], view);
            flat[k] = Point2d(p.x(), p.y());
            extent = std::max({extent, std::abs(p.x()), std::abs(p.y())});
        }
        projected.push_back(flat);
    }
    if (projected.empty() || !std::isfinite(extent)) {
        return d2::Polygon();
    }

    // The union on an integer grid, exact there; the corners of the mesh keep their own
    // coordinates, only crossings of projected edges take the grid's.
    const double scale = std::min(1 / shadowGrid, largestGridCoordinate / std::max(extent, 1.0));
    const auto onGrid = [&](const Point2d &p) {
        return GridPoint(static_cast<std::int32_t>(std::llround(p.x() * scale)),
                         static_cast<std::int32_t>(std::llround(p.y() * scale)));
    };
    std::map<std::pair<std::int32_t, std::int32_t>, Point2d> corners;
    boost::polygon::polygon_set_data<std::int32_t> faces;
    for (const auto &triangle : projected) {
        std::array<GridPoint, 3> grid{onGrid(triangle[0]), onGrid(triangle[1]), onGrid(triangle[2])};
        const std::int64_t doubled = cross(grid[0], grid[1], grid[2]);
        if (doubled == 0) {
            continue; // seen edge-on
        }
        if (doubled < 0) {
            std::swap(grid[1], grid[2]);
        }
        for (std::size_t k = 0; k < 3; ++k) {
            corners.try_emplace({onGrid(triangle[k]).x(), onGrid(triangle[k]).y()}, triangle[k]);
        }
        faces.insert(boost::polygon::polygon_data<std::int32_t>(grid.begin(), grid.end()));
    }
    std::vector<boost::polygon::polygon_with_holes_data<std::int32_t>> regions;
    faces.get(regions);

    const boost::polygon::polygon_with_holes_data<std::int32_t> *largest = nullptr;
    for (const auto &region : regions) {
        if (!largest || std::abs(boost::polygon::area(region.self_)) > std::abs(boost::polygon::area(largest->self_))) {
            largest = &region;
        }
    }
    if (!largest || std::abs(boost::polygon::area(largest->self_)) / (scale * scale) < smallestShadowArea) {
        return d2::Polygon();
    }

    // The outer ring without the points where it runs straight on.
    std::vector<GridPoint> ring(largest->begin(), largest->end());
    if (ring.size() > 1 && ring.front() == ring.back()) {
        ring.pop_back();
    }
    std::vector<GridPoint> kept;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const GridPoint &before = ring[(i + ring.size() - 1) % ring.size()];
        const GridPoint &after = ring[(i + 1) % ring.size()];
        if (cross(before, ring[i], after) != 0) {
            kept.push_back(ring[i]);
        }
    }
    if (kept.size() < 3) {
        return d2::Polygon();
    }
    const auto exact = [&](const GridPoint &p) {
        const auto found = corners.find({p.x(), p.y()});
        return found != corners.end() ? found->second : Point2d(p.x() / scale, p.y() / scale);
    };
    std::vector<d2::Segment> path;
    path.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        path.emplace_back(exact(kept[i]), exact(kept[(i + 1) % kept.size()]));
    }
    d2::Polygon outline(std::move(path));
    return d2::oriented(std::move(outline), 1);
}

} // namespace vngeo::d3

namespace vngeo::transformation {

namespace {

using d2::Segment;
using P2 = Point2d;
using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;
using CS = CoordinateSystem<double, 3>;

constexpr double heightTolerance = 1e-4;

// Maps points and directions of the B-rep into the local coordinates of the system.
struct Projection
{
    const d3::Assembly *assembly;
    CS toLocal;

    Projection(const d3::Assembly *node, const CS &system)
        : assembly(node)
        , toLocal(d3::inverse(system))
    {
    }

    [[nodiscard]] P3 point(const P3 &p) const
    {
        return d3::applyCoordinateSystem(assembly ? d3::toWorldCoordinates(p, assembly) : p, toLocal);
    }
    [[nodiscard]] V3 direction(const V3 &v) const
    {
        return toLocal.unitaryMatrix * (assembly ? d3::toWorldDirection(v, assembly) : v);
    }
};

P2 flat(const P3 &p)
{
    return P2(p.x(), p.y());
}

double squaredFlatDistance(const P3 &a, const P3 &b)
{
    return squaredDistance(flat(a), flat(b));
}

// The polyline of a sampled edge as lines between points at least `tolerance` apart,
// from its first point exactly to its last.
std::vector<Segment> sampledSegments(const std::vector<P3> &points, const P3 &a, const P3 &b, double tolerance)
{
    std::vector<Segment> result;
    const double far = tolerance * tolerance;
    if (points.size() < 2) {
        if (squaredFlatDistance(a, b) >= d2::coincidentSquared) {
            result.emplace_back(flat(a), flat(b));
        }
        return result;
    }
    std::size_t k = 1;
    while (k < points.size() && squaredFlatDistance(points[k], points[0]) < far) {
        ++k;
    }
    if (k < points.size()) {
        result.emplace_back(flat(points[0]), flat(points[k]));
        for (std::size_t j = k + 1; j < points.size(); ++j) {
            if (squaredDistance(flat(points[j]), result.back().to) >= far) {
                result.emplace_back(result.back().to, flat(points[j]));
            }
        }
        result.back() = Segment(result.back().from, flat(points.back()));
        return result;
    }
    // Every point lies near the first one.
    if (squaredFlatDistance(a, b) >= d2::coincidentSquared) {
        result.emplace_back(flat(a), flat(b));
        return result;
    }
    // A closed edge that stays near its start: out to its first distinct point and back,
    // so that the loop stays well-formed.
    for (const P3 &m : points) {
        if (squaredFlatDistance(m, a) >= d2::coincidentSquared && squaredFlatDistance(m, b) >= d2::coincidentSquared) {
            result.emplace_back(flat(a), flat(m));
            result.emplace_back(flat(m), flat(b));
            break;
        }
    }
    return result;
}

std::string printed(const P2 &p)
{
    return fmt::format("[{}, {}]", p.x(), p.y());
}

// The edge's curve in the system's local coordinates; none for an edge without a curve of
// its own, which leaves a gap that the neighbours' ends may still close within the
// tolerance.
std::optional<brepkit::Curve> movedEdgeCurve(const d3::Brep &brep, d3::EdgeDescriptor e, const CS &toLocal)
{
    auto copy = d3::kitEdge(brep, e).trimmedCurve();
    if (!copy) {
        SPDLOG_WARN("Face area: edge {} has no curve: {}", e, copy.error().message);
        return std::nullopt;
    }
    return transformKitCurve(copy.value(), toLocal);
}

std::vector<brepkit::Curve> movedEdgeCurves(const d3::Brep &brep, const std::vector<d3::EdgeDescriptor> &edges,
                                            const CS &toLocal)
{
    std::vector<brepkit::Curve> curves;
    curves.reserve(edges.size());
    for (const d3::EdgeDescriptor e : edges) {
        if (auto moved = movedEdgeCurve(brep, e, toLocal)) {
            curves.push_back(std::move(*moved));
        }
    }
    return curves;
}

} // namespace

std::vector<d2::Segment> edgeSegments(const d3::Assembly *assembly, const d3::Brep &brep, d3::EdgeDescriptor edge,
                                      const CoordinateSystem<double, 3> &system, double t0, double t1, double tolerance,
                                      double chordTolerance)
{
    const Projection projection(assembly, system);
    const P3 a = projection.point(brep.edgePoint(edge, t0));
    const P3 b = projection.point(brep.edgePoint(edge, t1));
    std::vector<Segment> result;

    if (brep.isStraightEdge(edge)) {
        if (squaredFlatDistance(a, b) >= d2::coincidentSquared) {
            result.emplace_back(flat(a), flat(b));
        }
        return result;
    }
    if (brep.isCircularEdge(edge)) {
        const P3 c = projection.point(brep.edgeCircleCenter(edge));
        if (std::abs(a.z() - c.z()) < heightTolerance && std::abs(a.z() - b.z()) < heightTolerance &&
            std::abs(b.z() - c.z()) < heightTolerance) {
            V3 tangent = brep.edgeTangent(edge, t0);
            if (t1 <= t0) {
                tangent = -tangent;
            }
            tangent = projection.direction(tangent);
            const V3 d = a - c;
            const auto type = d[0] * tangent[1] - d[1] * tangent[0] > 0 ? Segment::Type::arcCcw : Segment::Type::arcCw;
            if (squaredNorm(d) >= d2::coincidentSquared) {
                result.emplace_back(flat(a), flat(b), flat(c), type);
            } else if (squaredDistance(a, b) >= d2::coincidentSquared) {
                result.emplace_back(flat(a), flat(b));
            }
            return result;
        }
    }
    std::vector<P3> points;
    for (const P3 &p : brep.edgePolyline(edge, t0, t1, chordTolerance)) {
        points.push_back(projection.point(p));
    }
    return sampledSegments(points, a, b, tolerance);
}

d2::Polygon createPolygon(const d3::Assembly *assembly, const d3::Brep &brep, d3::LoopUseDescriptor loopUse,
                          const CoordinateSystem<double, 3> &system, d3::EdgeDescriptor startEdge, double tolerance,
                          double chordTolerance)
{
    const auto uses = brep.loopUseEdgeUses(loopUse);
    const std::size_t n = uses.size();
    std::size_t start = 0;
    if (startEdge != noStartEdge) {
        for (std::size_t i = 0; i < n; ++i) {
            if (brep.edge(uses[i]) == startEdge) {
                start = i;
                break;
            }
        }
    }
    const double far = tolerance * tolerance;

    // Built backwards: every edge is converted against its edge use and put in front,
    // and the whole path is reversed at the end.
    d2::Path path;
    for (std::size_t step = 0; step < n; ++step) {
        const d3::EdgeUseDescriptor use = uses[(start + step) % n];
        const bool along = brep.isSameSense(use);
        d2::Path piece = edgeSegments(assembly, brep, brep.edge(use), system, along ? 1.0 : 0.0, along ? 0.0 : 1.0,
                                      tolerance, chordTolerance);
        if (!(d2::length(piece) > 0)) {
            continue;
        }
        if (!path.empty() && squaredDistance(piece.back().to, path.front().from) >= far) {
            piece.emplace_back(piece.back().to, path.front().from);
        }
        piece.insert(piece.end(), path.begin(), path.end());
        path = std::move(piece);
    }
    if (path.empty()) {
        SPDLOG_WARN("Empty Polygon created for loop descriptor");
        return d2::Polygon();
    }
    if (squaredDistance(path.front().from, path.back().to) >= far) {
        SPDLOG_WARN("Created path for a face with end points {} and {}. Connecting ends with line.",
                    printed(path.front().from), printed(path.back().to));
        path.emplace_back(path.back().to, path.front().from);
    }
    // The constructor that joins the segments and drops degenerate ones.
    const d2::Path forward = d2::reversed(std::move(path));
    return d2::Polygon(forward);
}

d2::InnerOuterPolygon faceUseInnerOuterPolygon(const d3::Assembly *assembly, const d3::Brep &brep,
                                               d3::FaceUseDescriptor faceUse, const CoordinateSystem<double, 3> &system,
                                               d3::EdgeDescriptor startEdge, double tolerance, double chordTolerance)
{
    d2::InnerOuterPolygon result;
    result.outerPolygon =
        createPolygon(assembly, brep, brep.outerLoopUse(faceUse), system, startEdge, tolerance, chordTolerance);
    for (const d3::LoopUseDescriptor inner : brep.innerLoopUses(faceUse)) {
        result.innerPolygons.push_back(createPolygon(assembly, brep, inner, system, startEdge, tolerance, chordTolerance));
    }
    return result;
}

brepkit::Curve transformKitCurve(const brepkit::Curve &curve, const CoordinateSystem<double, 3> &system)
{
    auto moved = brepkit::transformed(curve, d3::detail::kitPlacement(system));
    if (!moved) {
        SPDLOG_WARN("Moving a kit curve failed: {}", moved.error().message);
        return brepkit::Curve();
    }
    return std::move(moved).value();
}

d2::Area faceUseArea(const d3::Brep &brep, d3::FaceUseDescriptor faceUse, const CoordinateSystem<double, 3> &system,
                     bool withOuterLoop, const std::optional<vnstd::vector<d3::LoopUseDescriptor>> &loopUses)
{
    std::vector<d3::EdgeDescriptor> edges;
    const auto addLoop = [&](d3::LoopUseDescriptor loop) {
        for (const d3::EdgeUseDescriptor use : brep.loopUseEdgeUses(loop)) {
            edges.push_back(brep.edge(use));
        }
    };
    if (withOuterLoop) {
        addLoop(brep.outerLoopUse(faceUse));
    }
    for (const d3::LoopUseDescriptor loop : loopUses ? *loopUses : brep.innerLoopUses(faceUse)) {
        addLoop(loop);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return d2::createAreaFromCurves(movedEdgeCurves(brep, edges, d3::inverse(system)), brep.tolerance());
}

d2::Area unbentFaceArea(const d3::Brep &brep, d3::FaceDescriptor face, const CoordinateSystem<double, 3> &system, double r)
{
    const d3::FaceUseDescriptor use = d3::Brep::faceUses(face).first;
    std::vector<d3::EdgeDescriptor> edges;
    const auto addLoop = [&](d3::LoopUseDescriptor loop) {
        for (const d3::EdgeUseDescriptor e : brep.loopUseEdgeUses(loop)) {
            edges.push_back(brep.edge(e));
        }
    };
    addLoop(brep.outerLoopUse(use));
    for (const d3::LoopUseDescriptor loop : brep.innerLoopUses(use)) {
        addLoop(loop);
    }
    brepkit::CylinderUnrolling volume;
    volume.axisPoint = {0, 0, r};
    // Either way round the face lies ahead of the touching line (at positive angles about
    // the axis), so that a half turn unrolls in one piece.
    volume.axisDirection = r > 0 ? brepkit::Vector3{0, 1, 0} : brepkit::Vector3{0, -1, 0};
    volume.touchDirection = r > 0 ? brepkit::Vector3{0, 0, -1} : brepkit::Vector3{0, 0, 1};
    volume.radius = std::abs(r);
    volume.tolerance = 0.01;
    const CS toLocal = d3::inverse(system);

    // A face that goes once around the axis meets itself along a seam: an edge that its
    // loops pass twice, once on either side of the face. Unrolled, the face runs over the
    // one turn that ends at the seam on both sides and holds the touching line; the seam
    // is drawn at both ends of that turn, one side of the face each.
    std::vector<d3::EdgeDescriptor> sorted = edges;
    std::sort(sorted.begin(), sorted.end());
    const auto isSeam = [&](d3::EdgeDescriptor e) {
        const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), e);
        return last - first >= 2;
    };
    // A seam edge lies on the border of the face's turn: it is unrolled in a turn that has
    // it in the middle, which draws it where that border is; its second pass is drawn one
    // turn further on or back, at the face's other border.
    brepkit::CylinderUnrolling aroundSeam = volume;
    double seamShift = 0;
    if (const auto seam = std::find_if(edges.begin(), edges.end(), isSeam); seam != edges.end()) {
        const auto p = d3::applyCoordinateSystem(brep.edgePoint(*seam, 0.5), toLocal);
        const double turn = 2 * std::numbers::pi;
        const double seamAngle = brepkit::unrolledPoint(volume, {p.x(), p.y(), p.z()}).x / std::abs(r);
        volume.startAngle = seamAngle > 0 ? seamAngle - turn : seamAngle;
        aroundSeam.startAngle = seamAngle - std::numbers::pi;
        seamShift = (seamAngle > 0 ? -turn : turn) * std::abs(r);
    }

    std::vector<brepkit::Curve> curves;
    std::vector<d3::EdgeDescriptor> seamsDrawn;
    for (const d3::EdgeDescriptor e : edges) {
        std::optional<brepkit::Curve> moved = movedEdgeCurve(brep, e, toLocal);
        if (!moved) {
            continue;
        }
        const bool seam = isSeam(e);
        brepkit::Curve mapped = d3::curveInVolume(*moved, seam ? aroundSeam : volume);
        if (mapped.isNull()) {
            continue;
        }
        if (seam && std::find(seamsDrawn.begin(), seamsDrawn.end(), e) != seamsDrawn.end()) {
            CS shift;
            shift.origin = {seamShift, 0.0, 0.0};
            mapped = transformKitCurve(mapped, shift);
        } else if (seam) {
            seamsDrawn.push_back(e);
        }
        curves.push_back(std::move(mapped));
    }
    return d2::createAreaFromCurves(std::move(curves), brep.tolerance());
}

} // namespace vngeo::transformation

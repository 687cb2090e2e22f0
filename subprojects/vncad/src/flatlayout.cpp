/*
 * Unfolds a bend graph into one plane and answers questions about the result: its outline, where
 * flanges overlap, and whether two graphs match. Placement comes first: starting at flange 0, the
 * side frames of each bend are chained so that the flanges reached and the bends crossed get a
 * frame in the flat pattern. Outline, overlap search and derived graph then move copies of the
 * stored areas by those frames and combine them with boolean operations, leaving the source graph
 * untouched. A failed union of the outline is reported as an empty optional, while a failed
 * overlap of one pair is logged and skipped.
 */
#include "vncad/flatlayout.hpp"

#include "vncad/part.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo/d2/segment.hpp"
#include "vnstd/lentthreads.hpp"
#include "vnstd/vnexception.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

namespace vncad::bendgraph {

using vngeo::d2::Area;
using vngeo::d2::BooleanOperationType;

namespace {

// Flange areas, angles and radii compare within this; frame origins and axes within its
// square.
constexpr double equalityTolerance = 1e-4;
constexpr double frameTolerance2 = 1e-8;

vngeo::Vector2d axis(const Frame2 &f, std::size_t c)
{
    return {f.unitaryMatrix(0, c), f.unitaryMatrix(1, c)};
}

double squaredDistance(const vngeo::Vector2d &a, const vngeo::Vector2d &b)
{
    const vngeo::Vector2d d = a - b;
    return vngeo::dot(d, d);
}

Area placed(const Area &area, const Frame2 &placement)
{
    Area copy(area);
    copy.transform(placement);
    return copy;
}

// Walks depth first from k, which must already have its placement. Going from k to m, the frame of
// m is here * side(k) * inverse(side(m)), which makes both sides of the bend coincide. With k at
// the default frame, side(k) at (10, 0) and side(m) at (0, 0) with equal axes, m lands at (10, 0).
void placeFrom(const BendGraph &graph, Vertex k, FlatPatternPlacement &placement)
{
    // Held while the recursion below inserts further entries, so the container must keep
    // references to its elements valid.
    const Frame2 &here = placement.flangePlacements.try_emplace(k).first->second;
    for (const auto &out : boost::make_iterator_range(boost::out_edges(k, graph))) {
        const Vertex m = boost::target(out, graph);
        // Also stops the walk from going back over the bend it came by. A bend skipped here gets
        // no entry from this visit.
        if (placement.flangePlacements.count(m) != 0) {
            continue;
        }
        const Bend &bend = graph[out];
        const Frame2 t = compose(here, sideOf(bend, k).coordinateSystem);
        placement.bendPlacements.try_emplace(out, t);
        placement.flangePlacements.emplace(m, compose(t, rigidInverse(sideOf(bend, m).coordinateSystem)));
        placeFrom(graph, m, placement);
    }
}

bool boxesMeet(const vngeo::Box2d &a, const vngeo::Box2d &b)
{
    // Touching boxes count as meeting. Empty boxes are ruled out first, as their corners say
    // nothing about a position.
    return !a.isEmpty() && !b.isEmpty() && a.lower.x() <= b.upper.x() && b.lower.x() <= a.upper.x()
        && a.lower.y() <= b.upper.y() && b.lower.y() <= a.upper.y();
}

} // namespace

bool BendKeyLess::operator()(const Edge &a, const Edge &b) const
{
    // Sorting the two ends makes the key independent of direction: 3-1 and 1-3 both become (1, 3).
    // The pair holds references into the edge, which outlives the comparison.
    const auto key = [](const Edge &e) { return std::minmax(e.m_source, e.m_target); };
    return key(a) < key(b);
}

Frame2 makeFrame(const vngeo::Vector2d &origin, const vngeo::Vector2d &x, const vngeo::Vector2d &y)
{
    Frame2 f;
    f.origin = origin;
    f.unitaryMatrix(0, 0) = x.x();
    f.unitaryMatrix(1, 0) = x.y();
    f.unitaryMatrix(0, 1) = y.x();
    f.unitaryMatrix(1, 1) = y.y();
    return f;
}

Frame2 compose(const Frame2 &outer, const Frame2 &inner)
{
    // Applies inner first, then outer. The origin is turned and shifted, the axes are only turned,
    // as directions have no position.
    return makeFrame(outer.unitaryMatrix * inner.origin + outer.origin, outer.unitaryMatrix * axis(inner, 0),
                     outer.unitaryMatrix * axis(inner, 1));
}

// Inverts by transposing, which holds only for perpendicular axes of unit length. For x = (0, 1),
// y = (-1, 0) and origin (2, 0), the inverse has origin (0, 2), and applying it to (2, 0) gives
// (0, 0).
Frame2 rigidInverse(const Frame2 &frame)
{
    const vngeo::Vector2d x = axis(frame, 0);
    const vngeo::Vector2d y = axis(frame, 1);
    return makeFrame({-vngeo::dot(x, frame.origin), -vngeo::dot(y, frame.origin)}, {x.x(), y.x()}, {x.y(), y.y()});
}

const VertexBendData &sideOf(const Bend &bend, Vertex w)
{
    if (bend.lhs.vertex == w) {
        return bend.lhs;
    }
    if (bend.rhs.vertex == w) {
        return bend.rhs;
    }
    throw Exception("Bend without a side on flange " + std::to_string(w));
}

FlatPatternPlacement::FlatPatternPlacement(const BendGraph &graph)
{
    // The walk starts at flange 0, so that flange must exist.
    if (boost::num_vertices(graph) == 0) {
        throw Exception("Flat pattern of a bend graph without flanges");
    }
    flangePlacements.emplace(0, Frame2{});
    placeFrom(graph, 0, *this);
}

std::optional<Area> unfoldedArea(const BendGraph &graph, const FlatPatternPlacement &placement)
{
    // The flanges, then the bend zones, each placed (on threads lent to the caller).
    const std::size_t flanges = boost::num_vertices(graph);
    // Copied into a vector because the jobs below reach a bend by its index.
    std::vector<Edge> bends;
    for (const Edge &e : boost::make_iterator_range(boost::edges(graph))) {
        bends.push_back(e);
    }
    std::vector<Area> pieces(flanges + bends.size());
    // Each job writes only its own element, so no lock is needed. With 3 flanges and 2 bends, jobs
    // 0 to 2 place flanges and jobs 3 and 4 place bends 0 and 1.
    vnstd::LentThreads::forEach(pieces.size(), [&](std::size_t i) {
        if (i < flanges) {
            pieces[i] = placed(graph[i].area, placement.flangePlacements.at(i));
        } else {
            const Edge &e = bends[i - flanges];
            pieces[i] = placed(std::get<BendDataStandard>(graph[e].data).area, placement.bendPlacements.at(e));
        }
    });
    // United in pairs, then pairs of pairs: each union sees pieces of about equal size,
    // where one growing accumulator would make the work grow with the square of the count.
    // The pairs of one round are united side by side on threads lent to the caller.
    try {
        while (pieces.size() > 1) {
            // The union of pair k stays in element 2k. Five pieces leave results in 0 and 2, and
            // piece 4 is carried over unpaired, so the rounds go 5, 3, 2, 1.
            vnstd::LentThreads::forEach(pieces.size() / 2, [&pieces](std::size_t k) {
                vngeo::d2::booleanOperation(pieces[2 * k], std::move(pieces[2 * k + 1]), BooleanOperationType::unite);
            });
            std::vector<Area> next;
            next.reserve((pieces.size() + 1) / 2);
            for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
                next.push_back(std::move(pieces[i]));
            }
            if (pieces.size() % 2 == 1) {
                next.push_back(std::move(pieces.back()));
            }
            pieces = std::move(next);
        }
    } catch (const VNexception &) {
        return std::nullopt;
    }
    return pieces.empty() ? Area() : std::move(pieces.front());
}

// Unites the intersections of all flange pairs in the flat pattern; bend zones take no part. The
// prefilter only saves work, since flanges whose boxes are apart cannot overlap.
Area overlappingAreas(const BendGraph &graph, bool boxPrefilter)
{
    const FlatPatternPlacement placement(graph);
    const std::size_t n = boost::num_vertices(graph);
    std::vector<Area> flanges;
    std::vector<vngeo::Box2d> boxes;
    flanges.reserve(n);
    for (Vertex i = 0; i < n; ++i) {
        flanges.push_back(placed(graph[i].area, placement.flangePlacements.at(i)));
        boxes.push_back(flanges.back().boundingBox());
    }
    Area result;
    for (Vertex i = 0; i < n; ++i) {
        Area overlaps;
        for (Vertex j = i + 1; j < n; ++j) {
            if (boxPrefilter && !boxesMeet(boxes[i], boxes[j])) {
                continue;
            }
            try {
                // Both operands are copies: the operation changes the first and takes over the
                // second, while later pairs still need the placed flanges.
                Area x(flanges[j]);
                vngeo::d2::booleanOperation(x, Area(flanges[i]), BooleanOperationType::intersect);
                // Into a copy: a failed union must not cost the overlaps found so far.
                Area grown(overlaps);
                vngeo::d2::booleanOperation(grown, std::move(x), BooleanOperationType::unite);
                overlaps = std::move(grown);
            } catch (const VNexception &e) {
                SPDLOG_WARN("Overlap of flanges {} and {} skipped: {}", i, j, e.what());
            }
        }
        // Outside the try block, so a failure here reaches the caller instead of being logged.
        vngeo::d2::booleanOperation(result, std::move(overlaps), BooleanOperationType::unite);
    }
    return result;
}

// Builds a graph with a single flange and no bends, whose area is the whole outline. Part and
// coordinate system are taken over from the source.
std::optional<BendGraph> deriveBendGraph(const BendGraph &graph)
{
    const BendGraphData &source = graph[boost::graph_bundle];
    const FlatPatternPlacement placement(graph);
    auto outline = unfoldedArea(graph, placement);
    if (!outline) {
        return std::nullopt;
    }
    BendGraph result;
    BendGraphData &property = result[boost::graph_bundle];
    property.part = source.part;
    property.coordinateSystem = source.coordinateSystem;
    const Vertex flange = boost::add_vertex(result);
    result[flange].area = std::move(*outline);
    for (const Vertex v : boost::make_iterator_range(boost::vertices(graph))) {
        const Frame2 &frame = placement.flangePlacements.at(v);
        // Taken by value, since the segments are rewritten into flat pattern coordinates and the
        // source graph is const.
        for (ProjectedFeature feature : graph[v].projectedFeatures) {
            for (vngeo::d2::Segment &s : feature.segments) {
                s = vngeo::d2::transformed(s, frame);
            }
            result[flange].projectedFeatures.push_back(std::move(feature));
        }
    }
    return result;
}

bool isEqual(const BendDataStandard &a, const BendDataStandard &b)
{
    return std::abs(a.angle - b.angle) < equalityTolerance && std::abs(a.outerRadius - b.outerRadius) < equalityTolerance
        && vngeo::d2::isEqual(a.area, b.area, equalityTolerance);
}

// Flanges are matched by index, so the same shape with its flanges numbered differently is
// unequal. The cheap counts are compared first.
bool isEqual(const BendGraph &a, const BendGraph &b)
{
    if (boost::num_vertices(a) != boost::num_vertices(b) || boost::num_edges(a) != boost::num_edges(b)) {
        return false;
    }
    for (const Vertex v : boost::make_iterator_range(boost::vertices(a))) {
        if (!vngeo::d2::isEqual(a[v].area, b[v].area, equalityTolerance)) {
            return false;
        }
    }
    for (const Edge &e : boost::make_iterator_range(boost::edges(a))) {
        const Vertex u = boost::source(e, a);
        const Vertex v = boost::target(e, a);
        const auto [other, found] = boost::edge(u, v, b);
        if (!found) {
            return false;
        }
        const Bend &x = a[e];
        const Bend &y = b[other];
        if (!isEqual(std::get<BendDataStandard>(x.data), std::get<BendDataStandard>(y.data))) {
            return false;
        }
        // Sides are looked up by flange, so it does not matter which graph stores a flange as lhs
        // and which as rhs.
        for (const Vertex w : {u, v}) {
            const Frame2 &p = sideOf(x, w).coordinateSystem;
            const Frame2 &q = sideOf(y, w).coordinateSystem;
            if (squaredDistance(p.origin, q.origin) >= frameTolerance2 || squaredDistance(axis(p, 0), axis(q, 0)) >= frameTolerance2) {
                return false;
            }
        }
    }
    return true;
}

// A missing part and a part without a sheet raise different exception types, so a handler for one
// need not catch the other.
double thickness(const BendGraph &graph)
{
    const auto &part = graph[boost::graph_bundle].part;
    if (!part) {
        throw Exception("Bend graph without a part");
    }
    if (!part->hasSheet()) {
        throw std::bad_variant_access();
    }
    return part->sheet().thickness;
}

} // namespace vncad::bendgraph

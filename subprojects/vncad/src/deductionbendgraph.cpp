// Flat width corrections applied to a bend graph, and the trimming of bend zones that run
// into each other at a flange.

#include "vncad/deductionbendgraph.hpp"

#include "vncad/bendformulas.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d2/area.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vncad::bendgraph {

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using Frame = Frame2;

// Corrections and arc lengths below this count as none.
constexpr double lengthTolerance = 1e-4;
// How deep into the lhs flange the edge on a sharp bend's line is taken from.
constexpr double sharpEdgeDepth = 1e-3;
// (a.b)^2 >= this |a|^2 |b|^2: the directions are parallel.
constexpr double parallelSquaredCosine = 0.9999800001;
// The corner box reaches r pi sqrt(2) along the bisector.
constexpr double cornerBoxReach = 4.442882938158366;
// Half the opening of the wedge left around a corner's bisector: 5 degrees.
constexpr double wedgeCos = 0.9961946980917455;
constexpr double wedgeSin = 0.08715574274765817;

Vector2d xAxis(const Frame &f)
{
    return {f.unitaryMatrix(0, 0), f.unitaryMatrix(1, 0)};
}

Vector2d yAxis(const Frame &f)
{
    return {f.unitaryMatrix(0, 1), f.unitaryMatrix(1, 1)};
}

// Coordinates of p in the frame.
Vector2d toFrame(const Frame &f, Vector2d p)
{
    const Vector2d d = p - f.origin;
    return {vngeo::dot(d, xAxis(f)), vngeo::dot(d, yAxis(f))};
}

Vector2d turned(Vector2d v, double c, double s)
{
    return {c * v.x() - s * v.y(), s * v.x() + c * v.y()};
}

const BendDataStandard &standardData(const Bend &bend)
{
    return std::get<BendDataStandard>(bend.data);
}

vngeo::d2::Area transformedArea(const vngeo::d2::Area &area, const Frame &frame)
{
    vngeo::d2::Area result(area);
    result.transform(frame);
    return result;
}

vngeo::d2::Area difference(const vngeo::d2::Area &a, vngeo::d2::Area &&b)
{
    vngeo::d2::Area result(a);
    vngeo::d2::booleanOperation(result, std::move(b), vngeo::d2::BooleanOperationType::subtract);
    return result;
}

// One bend of a pair seen from its flange.
struct PairSide
{
    const Bend *bend;
    const BendDataStandard *data;
    bool onLhs;
    // The half-turn that lays an rhs side's zone out from the rhs bend line.
    Frame halfTurn;
    // Flange-side frame: the zone starts at x = 0 on the flange's bend line and extends
    // towards positive x.
    Frame side;
    // The zone in that frame.
    vngeo::d2::Area local;
};

// The zone that a correction c > 0 opens at a sharp bend, whose own zone has no width:
// the lhs flange's edge on the bend line drawn out across [0, c] in the bend's frame, so
// that the flanges on both sides stay joined along that edge.
vngeo::d2::Area openedSharpZone(const VertexData &lhsFlange, const Frame &lhsFrame, double c)
{
    vngeo::d2::Area flange = transformedArea(lhsFlange.area, rigidInverse(lhsFrame));
    if (flange.isEmpty()) {
        return {};
    }
    vngeo::Box2d edge = flange.tightBoundingBox();
    edge.lower = Point2d(-sharpEdgeDepth, edge.lower.y() - 1);
    edge.upper = Point2d(0, edge.upper.y() + 1);
    vngeo::d2::booleanOperation(flange, vngeo::d2::createAreaFromBox(edge), vngeo::d2::BooleanOperationType::intersect);
    return vngeo::d2::scaled(vngeo::d2::translated(std::move(flange), sharpEdgeDepth, 0), c / sharpEdgeDepth, 1);
}

PairSide pairSide(const BendGraph &graph, const BendEdgeRef &ref, double thickness)
{
    PairSide p;
    p.bend = ref.bend ? ref.bend : bendOfEdge(graph, ref.flange, ref.neighbour);
    if (!p.bend) {
        throw Exception("Bend pair names no bend");
    }
    p.data = &standardData(*p.bend);
    p.onLhs = p.bend->lhs.vertex == ref.flange;
    const double w = p.data->angle >= 0 ? std::max(p.data->outerRadius - thickness, 0.0) : p.data->outerRadius;
    const double width = std::abs(p.data->angle) * w + p.data->flatWidthCorrection;
    p.halfTurn = makeFrame({width, 0}, {-1, 0}, {0, -1});
    p.side = p.onLhs ? p.bend->lhs.coordinateSystem : compose(p.bend->rhs.coordinateSystem, p.halfTurn);
    p.local = p.onLhs ? vngeo::d2::Area(p.data->area) : transformedArea(p.data->area, p.halfTurn);
    return p;
}

} // namespace

// ---- derived graph --------------------------------------------------------------------------

std::shared_ptr<const BendGraph> computeDeductedBendGraph(std::shared_ptr<const BendGraph> source, bool shapeImprovement)
{
    std::optional<BendGraph> copy;
    double thickness = 0;
    for (const auto e : boost::make_iterator_range(boost::edges(*source))) {
        const Bend &bend = (*source)[e];
        const BendDataStandard &data = standardData(bend);
        const double c = data.flatWidthCorrection;
        if (std::abs(c) < lengthTolerance) {
            continue;
        }
        if (!copy) {
            copy.emplace(*source);
            thickness = bendgraph::thickness(*source);
        }
        const Vertex s = boost::source(e, *source);
        const Vertex t = boost::target(e, *source);
        const double h = data.unfoldedRadius(thickness) * std::abs(data.angle);
        Bend changed;
        // A sharp bend has a zone of no width, nothing to stretch, yet its rhs flange moves
        // by the correction: the gap that opens becomes its zone. Where the flanges move
        // together instead, they overlap by the correction.
        vngeo::d2::Area zone;
        if (std::abs(h) >= lengthTolerance) {
            zone = scaleBendArea(vngeo::d2::Area(data.area), h, h + c);
        } else if (c > 0) {
            zone = openedSharpZone((*source)[s], sideOf(bend, s).coordinateSystem, c);
        } else {
            zone = vngeo::d2::Area(data.area);
        }
        changed.data = BendDataStandard(data.outerRadius, data.angle, std::move(zone), c);
        changed.lhs = {s, sideOf(bend, s).coordinateSystem};
        const Frame &rhsFrame = sideOf(bend, t).coordinateSystem;
        const Vector2d x = xAxis(rhsFrame);
        changed.rhs = {t, makeFrame(rhsFrame.origin - c * x, x, vngeo::leftPerpendicular(x))};
        *bendOfEdge(*copy, s, t) = std::move(changed);
    }
    if (!copy) {
        return source;
    }
    if (shapeImprovement) {
        return std::make_shared<const BendGraph>(improveShape(*copy));
    }
    return std::make_shared<const BendGraph>(std::move(*copy));
}

DeductionBendGraph::DeductionBendGraph(BendGraph graph, bool shapeImprovement)
    : DeductionBendGraph(std::make_shared<const BendGraph>(std::move(graph)), shapeImprovement)
{
}

DeductionBendGraph::DeductionBendGraph(std::shared_ptr<const BendGraph> graph, bool shapeImprovement)
    : source(std::move(graph))
    , improve(shapeImprovement)
{
    startDeduction();
}

void DeductionBendGraph::startDeduction()
{
    deducted = std::async(std::launch::deferred, computeDeductedBendGraph, source, improve).share();
    flat = std::async(std::launch::deferred, [graph = deducted] {
               return std::make_shared<const std::optional<BendGraph>>(deriveBendGraph(*graph.get()));
           }).share();
}

// ---- shape improvement ----------------------------------------------------------------------

Bend *bendOfEdge(BendGraph &graph, Vertex flange, Vertex neighbour)
{
    const auto [e, found] = boost::edge(flange, neighbour, graph);
    return found ? &graph[e] : nullptr;
}

const Bend *bendOfEdge(const BendGraph &graph, Vertex flange, Vertex neighbour)
{
    const auto [e, found] = boost::edge(flange, neighbour, graph);
    return found ? &graph[e] : nullptr;
}

BendGraph improveShape(const BendGraph &graph)
{
    BendGraph copy(graph);
    for (const auto flange : boost::make_iterator_range(boost::vertices(copy))) {
        std::vector<Vertex> neighbours;
        for (const auto e : boost::make_iterator_range(boost::out_edges(flange, copy))) {
            neighbours.push_back(boost::target(e, copy));
        }
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            for (std::size_t k = j + 1; k < neighbours.size(); ++k) {
                auto [first, second] = improveBendPair(copy, {{flange, neighbours[j]}, {flange, neighbours[k]}});
                *bendOfEdge(copy, flange, neighbours[j]) = std::move(first);
                *bendOfEdge(copy, flange, neighbours[k]) = std::move(second);
            }
        }
    }
    return copy;
}

std::pair<Bend, Bend> improveBendPair(const BendGraph &graph, const BendPair &pair)
{
    const double thickness = bendgraph::thickness(graph);
    PairSide b[2] = {pairSide(graph, pair.first, thickness), pairSide(graph, pair.second, thickness)};
    const BendEdgeRef refs[2] = {pair.first, pair.second};

    vngeo::d2::Area overlap = transformedArea(b[0].data->area, sideOf(*b[0].bend, refs[0].flange).coordinateSystem);
    vngeo::d2::booleanOperation(overlap,
                                transformedArea(b[1].data->area, sideOf(*b[1].bend, refs[1].flange).coordinateSystem),
                                vngeo::d2::BooleanOperationType::intersect);
    if (refs[0].flange != refs[1].flange || overlap.area() <= 0) {
        return {*b[0].bend, *b[1].bend};
    }

    // Removing the overlap must leave each zone attached to its flange's bend line.
    for (const PairSide &p : b) {
        const auto box = difference(p.local, transformedArea(overlap, rigidInverse(p.side))).tightBoundingBox();
        if (box.lower.x() >= lengthTolerance) {
            SPDLOG_WARN("Invalid bend encountered");
            throw Exception("invalid bends");
        }
    }
    const Vector2d o[2] = {b[0].side.origin, b[1].side.origin};
    const Vector2d x[2] = {xAxis(b[0].side), xAxis(b[1].side)};
    const Vector2d y[2] = {yAxis(b[0].side), yAxis(b[1].side)};
    const double xx = vngeo::dot(x[0], x[1]);
    if (xx * xx >= parallelSquaredCosine * vngeo::squaredNorm(x[0]) * vngeo::squaredNorm(x[1])) {
        throw Exception("Invalid bends");
    }

    // The corner where the two bend lines meet, and the bisector of the directions
    // from the bend lines towards it.
    const double mu = vngeo::cross(o[1] - o[0], y[0]) / vngeo::cross(y[0], y[1]);
    const Vector2d corner = o[1] + mu * y[1];
    Vector2d d[2];
    for (int k = 0; k < 2; ++k) {
        d[k] = vngeo::dot(corner - o[k], y[k]) > 0 ? y[k] : -y[k];
    }
    const Vector2d sum = d[0] + d[1];
    const Vector2d bisector = sum / std::sqrt(vngeo::squaredNorm(sum));

    vngeo::Box2d boxes[2];
    for (int k = 0; k < 2; ++k) {
        const double r = b[k].data->angle > 0 ? b[k].data->outerRadius - thickness : b[k].data->outerRadius;
        const Vector2d pk = toFrame(b[k].side, corner);
        const Vector2d sk{vngeo::dot(bisector, x[k]), vngeo::dot(bisector, y[k])};
        const Vector2d qk = pk + r * cornerBoxReach * sk;
        boxes[k].lower = Point2d(std::min(pk.x(), qk.x()), std::min(pk.y(), qk.y()));
        boxes[k].upper = Point2d(std::max(pk.x(), qk.x()), std::max(pk.y(), qk.y()));
    }
    const Vector2d plus = turned(bisector, wedgeCos, wedgeSin);
    const Vector2d minus = turned(bisector, wedgeCos, -wedgeSin);
    const Point2d p = vngeo::asPoint(corner);
    vngeo::d2::Area cuts[2];
    if (vngeo::cross(bisector, o[0] - corner) >= 0) {
        cuts[0] = std::move(detail::splitCornerBox(p, plus, b[0].side, boxes[0]).second);
        cuts[1] = std::move(detail::splitCornerBox(p, minus, b[1].side, boxes[1]).first);
    } else {
        cuts[0] = std::move(detail::splitCornerBox(p, minus, b[0].side, boxes[0]).first);
        cuts[1] = std::move(detail::splitCornerBox(p, plus, b[1].side, boxes[1]).second);
    }

    Bend result[2];
    for (int k = 0; k < 2; ++k) {
        vngeo::d2::Area trimmed = difference(b[k].local, std::move(cuts[k]));
        if (!b[k].onLhs) {
            trimmed.transform(b[k].halfTurn);
        }
        const BendDataStandard &data = *b[k].data;
        result[k] = *b[k].bend;
        result[k].data = BendDataStandard(data.outerRadius, data.angle, std::move(trimmed), data.flatWidthCorrection);
    }
    return {std::move(result[0]), std::move(result[1])};
}

namespace detail {

std::pair<vngeo::d2::Area, vngeo::d2::Area> splitCornerBox(Point2d p, Vector2d d, const Frame &frame, const vngeo::Box2d &box)
{
    const Vector2d from = toFrame(frame, vngeo::asVector(p));
    const Vector2d direction{vngeo::dot(d, xAxis(frame)), vngeo::dot(d, yAxis(frame))};
    return vngeo::d2::splitArea(vngeo::d2::createAreaFromBox(box), vngeo::asPoint(from), vngeo::asPoint(from + direction));
}

} // namespace detail

} // namespace vncad::bendgraph

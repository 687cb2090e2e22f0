/*
 * Builds small bend graphs out of plain numbers. The two graph builders add the flanges first,
 * then lay a bend zone on each edge with frames that carry zone coordinates into the flange on
 * either side, and finally attach a part and the surface vertex maps. That last step loops over
 * the vertices present, so a flange added afterwards has no map entry.
 */
#include "bendgraphfixtures.hpp"

#include "vncad/part.hpp"
#include "vncad/sheet.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <cmath>
#include <numbers>

namespace bendgraphtest {

using namespace vncad::bendgraph;

std::shared_ptr<const vncad::Part> sheetPart(double thickness)
{
    const auto brep = vngeo::d3::Brep::create();
    vncad::Sheet sheet(brep);
    sheet.thickness = thickness;
    std::vector<vncad::Feature> features;
    features.emplace_back(std::move(sheet));
    return std::make_shared<const vncad::Part>(*brep, std::move(features));
}

vngeo::d2::Area rectangle(double x0, double y0, double x1, double y1)
{
    vngeo::Box2d box;
    box.lower = vngeo::Point2d(x0, y0);
    box.upper = vngeo::Point2d(x1, y1);
    return vngeo::d2::createAreaFromBox(box);
}

vngeo::CoordinateSystem<double, 2> frame(double ox, double oy, double angle)
{
    vngeo::CoordinateSystem<double, 2> f;
    f.origin = vngeo::Vector2d(ox, oy);
    // The columns are the turned x and y axes: for pi / 2 they are (0, 1) and (-1, 0), up to
    // rounding.
    f.unitaryMatrix(0, 0) = std::cos(angle);
    f.unitaryMatrix(1, 0) = std::sin(angle);
    f.unitaryMatrix(0, 1) = -std::sin(angle);
    f.unitaryMatrix(1, 1) = std::cos(angle);
    return f;
}

namespace {

Bend bend(double radius, double thickness, double angle, vngeo::d2::Area area, double correction, Vertex u,
          const vngeo::CoordinateSystem<double, 2> &lhs, Vertex v, const vngeo::CoordinateSystem<double, 2> &rhs)
{
    Bend b;
    // The record keeps the outer radius. With radius 2 and thickness 1 a positive angle stores 3
    // and a negative one 2, so radius is that of the unfolded surface either way.
    b.data = BendDataStandard(angle >= 0 ? radius + thickness : radius, angle, std::move(area), correction);
    b.lhs = {u, lhs};
    b.rhs = {v, rhs};
    return b;
}

void attachPart(BendGraph &g, double thickness)
{
    auto &data = g[boost::graph_bundle];
    data.part = sheetPart(thickness);
    data.surfaceVerticesOfVertex = std::make_shared<VerticesMap>();
    data.vertexOfSurfaceVertex = std::make_shared<VertexMap>();
    // Each flange stands for exactly one surface vertex, itself, which makes both maps the
    // identity.
    for (const auto v : boost::make_iterator_range(boost::vertices(g))) {
        (*data.surfaceVerticesOfVertex)[v] = {v};
        (*data.vertexOfSurfaceVertex)[v] = v;
    }
}

} // namespace

BendGraph lGraph(const LGraph &l)
{
    BendGraph g;
    const auto f0 = boost::add_vertex(g);
    const auto f1 = boost::add_vertex(g);
    g[f0].area = rectangle(-40, 0, 0, l.length);
    g[f1].area = rectangle(0, 0, 30, l.length);
    // Arc length at the inner radius, 2 * pi / 2 = 3.14 for the defaults. The rhs shift by -w puts
    // the zone's far edge x = w on x = 0 of flange 1.
    const double w = l.radius * l.angle;
    const auto e = boost::add_edge(f0, f1, g).first;
    g[e] = bend(l.radius, l.thickness, l.angle, rectangle(0, 0, w, l.length), l.correction, f0, frame(0, 0, 0), f1,
                frame(-w, 0, 0));
    attachPart(g, l.thickness);
    return g;
}

BendGraph cornerGraph(double radius, double thickness, double correction)
{
    BendGraph g;
    for (int i = 0; i < 3; ++i) {
        boost::add_vertex(g);
    }
    const double w = radius * std::numbers::pi / 2;
    g[0].area = rectangle(0, 0, 100, 100);
    g[1].area = rectangle(0, 0, 30, 100 + w);
    g[2].area = rectangle(0, -(100 + w), 30, 0);
    const auto right = boost::add_edge(0, 1, g).first;
    g[right] = bend(radius, thickness, std::numbers::pi / 2, rectangle(0, 0, w, 100 + w), correction, 0, frame(100, 0, 0), 1,
                    frame(-w, 0, 0));
    // Across the top edge x points up, the bend line runs towards -x of flange 0.
    const auto top = boost::add_edge(0, 2, g).first;
    // A zone point (x, y) lands on (-y, 100 + x) of flange 0, so the zone's y range [-(100 + w),
    // 0] covers x from 0 to 100 + w.
    g[top] = bend(radius, thickness, std::numbers::pi / 2, rectangle(0, -(100 + w), w, 0), correction, 0,
                  frame(0, 100, std::numbers::pi / 2), 2, frame(-w, 0, 0));
    attachPart(g, thickness);
    return g;
}

} // namespace bendgraphtest

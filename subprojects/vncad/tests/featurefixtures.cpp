#include "featurefixtures.hpp"

#include "brepkit/brepkit.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace featuretest {

namespace {

brepkit::Solid valueOf(brepkit::Result<brepkit::Solid> r, const char *what)
{
    if (!r) {
        throw std::runtime_error(std::string(what) + ": " + r.error().message);
    }
    return std::move(r).value();
}

brepkit::Solid cut(const brepkit::Solid &a, const brepkit::Solid &b)
{
    return valueOf(brepkit::boolean(a, b, brepkit::BooleanOperation::subtract), "cut");
}

brepkit::Placement at(double x, double y, double z)
{
    brepkit::Placement p;
    p.origin = {x, y, z};
    return p;
}

// How far cutting tools reach beyond the plate, so that no tool face lies in a plate face.
constexpr double overshoot = 1;

// The halves y <= y0 and y >= y0 of a tool turned about the vertical line through (x0,
// y0); the kit's seam of a turned face lies in the plane y = y0, so each half is one face.
std::vector<brepkit::Solid> halvesOf(const brepkit::Solid &tool, double x0, double y0, double reach)
{
    std::vector<brepkit::Solid> halves;
    for (const double side : {-1.0, 1.0}) {
        const double ya = side < 0 ? y0 - reach : y0;
        const double yb = side < 0 ? y0 : y0 + reach;
        const auto half = valueOf(brepkit::makeBox({x0 - reach, ya, -100}, {x0 + reach, yb, 100}), "half box");
        halves.push_back(valueOf(brepkit::boolean(tool, half, brepkit::BooleanOperation::intersect), "half"));
    }
    return halves;
}

// Cuts the tools from the body, all at once; with halves each tool as its two halves, one
// after the other, so that the cut faces stay split.
brepkit::Solid cutAll(brepkit::Solid body, const std::vector<brepkit::Solid> &tools, const std::vector<Hole> &centres,
                      double reach, bool halves)
{
    if (!halves) {
        return cut(body, valueOf(brepkit::compound(tools), "tools"));
    }
    std::vector<std::vector<brepkit::Solid>> sides(2);
    for (std::size_t k = 0; k < tools.size(); ++k) {
        auto both = halvesOf(tools[k], centres[k].x, centres[k].y, reach);
        sides[0].push_back(std::move(both[0]));
        sides[1].push_back(std::move(both[1]));
    }
    for (const auto &side : sides) {
        body = cut(body, valueOf(brepkit::compound(side), "tool halves"));
    }
    return body;
}

} // namespace

brepkit::Solid plate(double width, double length, double thickness)
{
    return valueOf(brepkit::makeBox({0, 0, 0}, {width, length, thickness}), "plate");
}

namespace {

// The cutting tools of countersunk holes: per hole a cone from the hole's radius to beyond
// the rim, and a bore through the plate.
struct CountersinkTools
{
    std::vector<brepkit::Solid> cones;
    std::vector<brepkit::Solid> bores;
    // How far a tool reaches from its axis.
    double reach = 0;
};

CountersinkTools countersinkTools(double thickness, const std::vector<Hole> &holes, const Countersink &sink)
{
    const double slope = std::tan(sink.angleDegrees / 2 * std::numbers::pi / 180);
    const double coneDepth = (sink.rimRadius - sink.holeRadius) / slope;
    CountersinkTools tools;
    for (const Hole &h : holes) {
        tools.cones.push_back(valueOf(brepkit::makeCone(at(h.x, h.y, thickness - coneDepth), sink.holeRadius,
                                                        sink.rimRadius + overshoot * slope, coneDepth + overshoot),
                                      "cone"));
        tools.bores.push_back(valueOf(
            brepkit::makeCylinder(at(h.x, h.y, -overshoot), sink.holeRadius, thickness + 2 * overshoot), "bore"));
    }
    tools.reach = sink.rimRadius + 2 * overshoot;
    return tools;
}

} // namespace

brepkit::Solid countersunkPlate(double width, double length, double thickness, const std::vector<Hole> &holes,
                                const Countersink &sink)
{
    const CountersinkTools tools = countersinkTools(thickness, holes, sink);
    return cutAll(cutAll(plate(width, length, thickness), tools.cones, holes, tools.reach, sink.halves), tools.bores, holes,
                  tools.reach, sink.halves);
}

brepkit::Solid countersunkGrid(int n, double pitch, double thickness, const Countersink &sink)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    std::vector<Hole> holes;
    for (int k = 0; k < n; ++k) {
        holes.push_back({pitch * (0.5 + k % columns), pitch * (0.5 + k / columns)});
    }
    const int rows = (n + columns - 1) / columns;
    // Each hole's cone and bore are united first, so that the plate is cut once (once per
    // half) instead of twice: cutting the bores into a plate that already has its cones
    // is by far the slowest step on large grids.
    const CountersinkTools tools = countersinkTools(thickness, holes, sink);
    std::vector<brepkit::Solid> sinks;
    for (std::size_t k = 0; k < holes.size(); ++k) {
        sinks.push_back(valueOf(brepkit::boolean(tools.cones[k], tools.bores[k], brepkit::BooleanOperation::unite), "sink"));
    }
    return cutAll(plate(pitch * columns, pitch * rows, thickness), sinks, holes, tools.reach, sink.halves);
}

brepkit::Solid counterboredPlate(double thickness, double holeRadius, double boreRadius, double boreDepth)
{
    const auto bore = valueOf(brepkit::makeCylinder(at(15, 15, thickness - boreDepth), boreRadius, boreDepth + overshoot),
                              "counterbore");
    const auto hole = valueOf(brepkit::makeCylinder(at(15, 15, -overshoot), holeRadius, thickness + 2 * overshoot), "hole");
    return cut(cut(plate(30, 30, thickness), bore), hole);
}

brepkit::Solid recessedPlate(double thickness, double side, double depth, double stepSide, double stepDepth)
{
    const double c = 15;
    brepkit::Solid body = cut(plate(30, 30, thickness),
                              valueOf(brepkit::makeBox({c - side / 2, c - side / 2, thickness - depth},
                                                       {c + side / 2, c + side / 2, thickness + overshoot}),
                                      "recess"));
    if (stepSide > 0) {
        body = cut(body, valueOf(brepkit::makeBox({c - stepSide / 2, c - stepSide / 2, thickness - stepDepth},
                                                  {c + stepSide / 2, c + stepSide / 2, thickness}),
                                 "step"));
    }
    return body;
}

} // namespace featuretest

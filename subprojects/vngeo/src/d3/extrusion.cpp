#include "d3/extrusion.hpp"

#include "d3/assembly.hpp"
#include "d3/brep.hpp"

#include <d2/areaconversion.hpp>

#include <brepkit.hpp>
#include <solid.hpp>

#include <spdlog/spdlog.h>

#include <cmath>

namespace vngeo::d3 {

namespace {

// The unit direction of the sweep; (0, 0, 1) for a zero vector.
Vector<double, 3> sweepDirection(const Vector<double, 3> &v)
{
    const double squared = squaredNorm(v);
    if (squared < 1e-24) {
        return Vector<double, 3>(0.0, 0.0, 1.0);
    }
    if (std::abs(squared - 1) > 1e-24) {
        return v / std::sqrt(squared);
    }
    return v;
}

} // namespace

std::shared_ptr<const Brep> extrudeArea(const d2::Area &area, const Vector<double, 3> &vector)
{
    // A fresh copy of the region, so that the sweep works on geometry of its own.
    const d2::Area copy = d2::recreateArea(area);
    brepkit::Solid solid;
    if (copy.kitBrep() && copy.kitBrep()->faceCount() > 0) {
        const Vector<double, 3> direction = sweepDirection(vector);
        const Vector<double, 3> sweep = direction * norm(vector);
        auto swept = brepkit::extrude(*copy.kitBrep(), {sweep[0], sweep[1], sweep[2]});
        if (swept) {
            solid = std::move(swept).value();
        } else {
            SPDLOG_WARN("Extrusion of an area failed: {}", swept.error().message);
        }
    }
    auto topology = std::make_unique<detail::BrepTopology>(std::move(solid));
    return Brep::fromTopology(std::make_shared<BrepSharedData>(std::move(topology)));
}

std::shared_ptr<Assembly> assemblyFromIop(const d2::InnerOuterPolygon &region, const std::string &name, double thickness)
{
    auto assembly = Assembly::create();
    const d2::Area area = d2::createArea(region);
    assembly->setBrep(extrudeArea(area, Vector<double, 3>(0.0, 0.0, -thickness)));
    assembly->setName(name);
    return assembly;
}

} // namespace vngeo::d3

#include "vngeo3d/d3/extrusion.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/solid.hpp"

#include "vngeo3d/d2/areaconversion.hpp"

#include "vnstd/vnexception.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace vngeo::d3 {

std::shared_ptr<const Brep> extrudeArea(const d2::Area &area, const Vector<double, 3> &vector)
{
    Solid solid;
    try {
        solid.addExtrusion(area, vector);
    } catch (const VNexception &e) {
        SPDLOG_WARN("Extrusion of an area failed: {}", e.what());
    }
    return Solid::toBrep(solid);
}

std::shared_ptr<Assembly> assemblyFromIop(const d2::InnerOuterPolygon &region, const std::string &name, double thickness)
{
    auto assembly = Assembly::create();
    const d2::Area area = d2::createArea(region);
    auto brep = extrudeArea(area, Vector<double, 3>(0.0, 0.0, -thickness));
    // A part without a body would pass for one everywhere it goes (no volume, no box, no
    // mesh), so it is refused here.
    if (brep->faceCount() == 0) {
        throw VNexception(fmt::format("The contour swept by {} gives no solid", thickness));
    }
    assembly->setBrep(std::move(brep));
    assembly->setName(name);
    return assembly;
}

} // namespace vngeo::d3

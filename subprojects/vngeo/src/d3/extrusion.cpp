/*
 * Sweeps plane areas along a vector into solids and hands them on as a Brep, or wrapped in a named
 * assembly.
 */
#include "d3/extrusion.hpp"

#include "d3/assembly.hpp"
#include "d3/brep.hpp"
#include "d3/solid.hpp"

#include <d2/areaconversion.hpp>

#include <vnexception.hpp>

#include <spdlog/spdlog.h>

namespace vngeo::d3 {

std::shared_ptr<const Brep> extrudeArea(const d2::Area &area, const Vector<double, 3> &vector)
{
    Solid solid;
    try {
        solid.addExtrusion(area, vector);
    } catch (const VNexception &e) {
        // A VNexception ends here as a warning: the conversion below still runs, on the solid as
        // the failed call left it.
        SPDLOG_WARN("Extrusion of an area failed: {}", e.what());
    }
    return Solid::toBrep(solid);
}

std::shared_ptr<Assembly> assemblyFromIop(const d2::InnerOuterPolygon &region, const std::string &name, double thickness)
{
    auto assembly = Assembly::create();
    const d2::Area area = d2::createArea(region);
    // A positive thickness sweeps towards negative z: 2 gives the vector (0, 0, -2).
    assembly->setBrep(extrudeArea(area, Vector<double, 3>(0.0, 0.0, -thickness)));
    assembly->setName(name);
    return assembly;
}

} // namespace vngeo::d3

#pragma once

// Small parts of the packing tests: boxes as one-body assemblies, and the mesh boxes of
// what a package holds.

#include "zorvbase/cam/nest3.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/solid.hpp"

#include <memory>
#include <string>
#include <vector>

namespace nest3test {

using CS = vngeo::CoordinateSystem<double, 3>;
using Box3 = vngeo::Box<double, 3>;

inline CS at(double x, double y, double z)
{
    CS system;
    system.origin = vngeo::Vector<double, 3>(x, y, z);
    return system;
}

// A box body with its corner at the assembly's origin, placed by `placement`.
inline std::shared_ptr<vngeo::d3::Assembly> boxPart(double dx, double dy, double dz, const CS &placement = {},
                                                    const std::string &name = "box")
{
    vngeo::d3::Solid solid(vngeo::d3::Solid::box, CS{}, dx, dy, dz);
    auto part = vngeo::d3::Assembly::create();
    part->setBrep(vngeo::d3::Solid::toBrep(solid));
    part->setCoordinateSystem(placement);
    part->setName(name);
    return part;
}

inline Box3 box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    Box3 b;
    b.lower = vngeo::Point<double, 3>(x0, y0, z0);
    b.upper = vngeo::Point<double, 3>(x1, y1, z1);
    return b;
}

inline zorv::cam::nest3::InputBin bin(double x, double y, double z, double maxWeight)
{
    return {box(0, 0, 0, x, y, z), maxWeight};
}

// The mesh box of every body a package holds, in the bin's frame.
inline std::vector<Box3> bodyBoxes(const zorv::cam::nest3::ResultBox &package)
{
    std::vector<Box3> boxes;
    for (const auto &node : vngeo::d3::recursiveSubAssemblies(package.assembly)) {
        if (node->brep()) {
            boxes.push_back(vngeo::d3::worldMeshBoundingBox(*node));
        }
    }
    return boxes;
}

inline std::size_t bodyCount(const std::vector<zorv::cam::nest3::ResultBox> &packages)
{
    std::size_t count = 0;
    for (const auto &package : packages) {
        count += bodyBoxes(package).size();
    }
    return count;
}

} // namespace nest3test

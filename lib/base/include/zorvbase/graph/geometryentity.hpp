#pragma once

// Geometry helpers of the graph model: colouring chosen faces of an assembly (the
// problem faces of a vertex, the transform step's colour command), and comparing sets of
// 2-D contours up to position, quarter turns and mirroring.

#include "vngeo/d2/path.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/descriptors.hpp"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace zorv {

// One edge or face of the B-rep held by the assembly that `assemblyPath` reaches.
struct GeometryEntity
{
    vngeo::d3::AssemblyPath assemblyPath;
    std::variant<vngeo::d3::EdgeDescriptor, vngeo::d3::FaceDescriptor> descriptor;
};

// The descriptor's number, whichever kind it is.
[[nodiscard]] inline std::uint32_t descriptorValue(const GeometryEntity &entity)
{
    return entity.descriptor.index() == 0 ? static_cast<std::uint32_t>(std::get<0>(entity.descriptor))
                                          : static_cast<std::uint32_t>(std::get<1>(entity.descriptor).value());
}

// A deep copy of the assembly whose entities' faces carry the colour (red, green, blue).
// Entities that are edges or address nothing are logged and skipped; the input keeps
// its colours.
[[nodiscard]] std::shared_ptr<vngeo::d3::Assembly> setFaceColors(const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                                                                 const std::vector<GeometryEntity> &entities,
                                                                 const vngeo::Vector<double, 3> &color);

// Whether each path of `a` matches a path of `b` of its own (taken greedily, in order)
// after some quarter turn or mirroring and a move, both covering each other within the
// tolerance.
[[nodiscard]] bool pathsIsomorphic(const std::vector<vngeo::d2::Path> &a, const std::vector<vngeo::d2::Path> &b,
                                   double tolerance);

// The path moved so that the lower left corner of its segments' boxes lies at (0, 0).
[[nodiscard]] vngeo::d2::Path moveToOrigin(const vngeo::d2::Path &path);

// Whether every sample point of `a` lies within the tolerance of a segment of `b`.
[[nodiscard]] bool isCoveredBy(const vngeo::d2::Path &a, const vngeo::d2::Path &b, double tolerance);

} // namespace zorv

#pragma once

// Tube parts for the tube-cutting tests: solids of the tube fixtures (tubefixtures.hpp)
// detected as parts, and assemblies holding them.

#include "vncad/part.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include "brepkit/solid.hpp"

#include <memory>

namespace tubecuttest {

// The part of the solid with the given first feature (sheet or circular tube), or null
// when the detection finds none.
std::shared_ptr<const vncad::Part> sheetPart(const brepkit::Solid &solid);
std::shared_ptr<const vncad::Part> circularTubePart(const brepkit::Solid &solid);

// An assembly of one node holding the part's solid, placed by `placement`, below
// `levels` single-child levels.
std::shared_ptr<const vngeo::d3::Assembly> assemblyOf(const vncad::Part &part,
                                                      const vngeo::CoordinateSystem<double, 3> &placement = {},
                                                      int levels = 0);

} // namespace tubecuttest

#pragma once

// Helpers of the 3-D tests: solids from the kit's builders and from STEP text, and the
// STEP sample folders.

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/prebrep.hpp"
#include "vngeo3d/d3/step.hpp"

#include "brepkit/solid.hpp"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace d3test {

std::shared_ptr<const vngeo::d3::Brep> brepOf(const brepkit::Result<brepkit::Solid> &solid);
// The tree of the STEP text with every PreBrep finished; null when the import fails.
std::shared_ptr<vngeo::d3::Assembly> finishedAssembly(const std::string &stepText);
// The only solid of a STEP text.
std::shared_ptr<const vngeo::d3::Brep> onlyBrep(const std::string &stepText);
// The solid written as the only part of a STEP text and read back, as a file from
// elsewhere comes in; null when writing or reading fails (the writer's messages go to
// `messages`).
std::shared_ptr<const vngeo::d3::Brep> readBack(const std::shared_ptr<const vngeo::d3::Brep> &brep,
                                                std::ostream &messages);
std::string readFile(const std::filesystem::path &path);
// The path of one STEP sample of the repository; throws, naming it, when it is missing.
std::filesystem::path stepSample(const std::string &file);
// Open CASCADE's sample STEP models, where they are installed.
std::vector<std::filesystem::path> occtSampleModels();
// The unturned frame at the point.
vngeo::CoordinateSystem<double, 3> at(double x, double y, double z);
// The face whose middle (the point at the middle of its parameter box) is nearest the
// point; the first of them where several are.
vngeo::d3::FaceDescriptor faceAt(const vngeo::d3::Brep &brep, const vngeo::Point<double, 3> &p);

} // namespace d3test

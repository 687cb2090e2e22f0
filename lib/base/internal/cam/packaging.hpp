#pragma once

// The packaging work step: the parts of its sources packed into packages that are laid
// out side by side.

#include "zorvbase/cam/workstepcreation.hpp"
#include "zorvbase/cam/workstepinputs.hpp"

#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/camera.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace vngeo::d3 {
class Brep;
} // namespace vngeo::d3

namespace zorv::cam {

// Made only on a userDefined, packaging or transform step: the step as a packaging step
// without packages (containerCount -1). The options are not read.
template <>
[[nodiscard]] WorkStepReply createWorkStep<WorkStepType::packaging>(
    const WorkStep &step, const std::optional<CreateWorkStepOptions> &options);

// Packs `multiplicities[i]` copies of source i, each of `masses[i]`, into packages of
// `input.package` holding at most `input.maxWeight` each, and lays the packages out along
// x. Status 1 with the layout as the step's assembly and one weight per package; status 0
// with an empty assembly and no packages when the counts disagree, a source has no
// assembly (packaging undefinedError), a source is heavier than maxWeight
// (overweightParts) or nothing could be packed (undefinedError). Exceptions of the packing
// and of the geometry pass on.
[[nodiscard]] WorkStepReply fillPackagingFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources,
                                                     const PackagingInput &input);

// The first node of the tree, depth first, that holds this very B-rep object; empty when
// none does or no B-rep is given.
[[nodiscard]] std::shared_ptr<const vngeo::d3::Assembly>
findAssemblyOfBrep(const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                   const std::shared_ptr<const vngeo::d3::Brep> &brep);

// The outline of a sheet-metal part bent along one group of parallel bend lines, seen
// along those lines, and the view it was taken in.
struct PrismBody
{
    vngeo::d2::Polygon shadow;
    vngeo::d3::Camera3 camera;
};

// The prism body of `part` placed in `assembly` (a tree without parent that holds the
// part's B-rep): none unless the part's first feature is a sheet with a B-rep whose bend
// lines form exactly one group, and none when the tree does not hold that B-rep.
[[nodiscard]] std::optional<PrismBody> prismBodyOf(const vncad::Part &part,
                                                   const std::shared_ptr<const vngeo::d3::Assembly> &assembly);

// The camera that looks from the origin along `direction` (world axes), upright on y
// unless the direction has (almost) no x component, then on x.
[[nodiscard]] vngeo::d3::Camera3 prismBodyCamera(const vngeo::Vector<double, 3> &direction);

} // namespace zorv::cam

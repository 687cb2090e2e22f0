#include "cam/packaging.hpp"

#include "zorvbase/cam/nest3.hpp"
#include "cam/nest3packing.hpp"
#include "cam/transformstep.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vncad/part.hpp"
#include "vncad/prismbody.hpp"
#include "vngeo3d/d3/d3tod2.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorv::cam {

namespace {

// Indicator codes of the packaging type (positions in its indicator names).
constexpr std::int32_t undefinedErrorCode = 0;
constexpr std::int32_t overweightPartsCode = 2;

// A view direction with an x component at most this large counts as lying in the yz
// plane: the camera is then upright on x instead of y.
constexpr double uprightOnYMinimumX = 1e-4;

WorkStepReply failure(const WorkStep &step, std::int32_t code)
{
    WorkStepReply reply;
    reply.indicators = singleIndicator(WorkStepType::packaging, code);
    reply.workStep = step;
    return reply;
}

vngeo::Box<double, 3> orderedBox(const IntegerBox3 &box)
{
    vngeo::Box<double, 3> ordered;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        ordered.lower[axis] = std::min(box.lower[axis], box.upper[axis]);
        ordered.upper[axis] = std::max(box.lower[axis], box.upper[axis]);
    }
    return ordered;
}

// The packages side by side along x: each one moved by twice the extent of those placed
// before it, so that equal widths w start at 0, 2w, 6w, 14w, ...
std::shared_ptr<const vngeo::d3::Assembly> sideBySide(const std::vector<nest3::ResultBox> &packages)
{
    auto layout = vngeo::d3::Assembly::create();
    // The layout's box so far, kept as its children are added (the box of the layout
    // itself, without walking the packages placed before again).
    vngeo::Box<double, 3> placed;
    for (const nest3::ResultBox &package : packages) {
        auto copy = vngeo::d3::Assembly::deepCopy(*package.assembly, nullptr);
        if (!layout->isEmpty()) {
            auto system = copy->coordinateSystem();
            system.origin.x() += 2 * (placed.upper.x() - placed.lower.x());
            copy->setCoordinateSystem(system);
        }
        const vngeo::Box<double, 3> own = vngeo::d3::boundingBox3d(*copy);
        if (!own.isEmpty()) {
            placed = vngeo::united(placed, nest3::mappedBox(copy->coordinateSystem(), own));
        }
        layout->addSubAssembly(std::move(copy));
    }
    return layout;
}

} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::packaging>(const WorkStep &step,
                                                      const std::optional<CreateWorkStepOptions> & /*options*/)
{
    return retypeStepWithoutComputation(step, WorkStepType::packaging);
}

std::shared_ptr<const vngeo::d3::Assembly>
findAssemblyOfBrep(const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                   const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    if (!assembly || !brep) {
        return nullptr;
    }
    if (assembly->brep() == brep) {
        return assembly;
    }
    for (const auto &child : assembly->childList()) {
        if (auto found = findAssemblyOfBrep(child, brep)) {
            return found;
        }
    }
    return nullptr;
}

vngeo::d3::Camera3 prismBodyCamera(const vngeo::Vector<double, 3> &direction)
{
    vngeo::d3::Camera3 camera;
    camera.eye = vngeo::Point<double, 3>(0.0, 0.0, 0.0);
    camera.center = vngeo::Point<double, 3>(direction.x(), direction.y(), direction.z());
    camera.up = std::abs(direction.x()) > uprightOnYMinimumX ? vngeo::Vector<double, 3>(0.0, 1.0, 0.0)
                                                             : vngeo::Vector<double, 3>(1.0, 0.0, 0.0);
    return camera;
}

std::optional<PrismBody> prismBodyOf(const vncad::Part &part,
                                     const std::shared_ptr<const vngeo::d3::Assembly> &assembly)
{
    if (!part.hasSheet()) {
        return std::nullopt;
    }
    const vncad::Sheet &sheet = part.sheet();
    if (!sheet.brepHandle()) {
        return std::nullopt;
    }
    const auto loops = vncad::prismBodyProfile(sheet);
    if (loops.size() != 1 || loops.front().empty()) {
        return std::nullopt;
    }
    // Without the node that places the sheet the direction has no world frame.
    const auto holder = findAssemblyOfBrep(assembly, sheet.brepHandle());
    if (!holder) {
        return std::nullopt;
    }
    const vngeo::Vector<double, 3> local = vncad::prismBodyDirection(sheet, loops.front().back());
    const vngeo::Vector<double, 3> world = holder->worldCoordinateSystem().unitaryMatrix * local;
    const vngeo::d3::Camera3 camera = prismBodyCamera(world);
    return PrismBody{vngeo::d3::shadow(assembly, camera), camera};
}

WorkStepReply fillPackagingFromSources(const WorkStep &step, const std::vector<WorkStepSource> &sources,
                                       const PackagingInput &input)
{
    WorkStep made = step;
    made.assembly = vngeo::d3::Assembly::create();
    made.data = initialWorkStepData(WorkStepType::packaging);

    if (sources.empty() || sources.size() != input.masses.size() || sources.size() != input.multiplicities.size()) {
        return failure(made, undefinedErrorCode);
    }
    std::vector<nest3::PackPart> parts;
    parts.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const WorkStep &source = sources[i].workStep;
        if (!source.assembly) {
            return failure(made, undefinedErrorCode);
        }
        if (input.masses[i] > input.maxWeight) {
            return failure(made, overweightPartsCode);
        }
        // The prism body is taken in the copy that the packing places, so that its view
        // and the packing's frame agree whatever the source's tree hangs from.
        nest3::PackPart part = nest3::packPartOf(*source.assembly, input.multiplicities[i], input.masses[i],
                                                 std::nullopt, std::nullopt);
        if (source.part) {
            if (auto prism = prismBodyOf(*source.part, part.assembly)) {
                part.shadow = std::move(prism->shadow);
                part.camera = prism->camera;
            }
        }
        parts.push_back(std::move(part));
    }

    const nest3::InputBin bin{orderedBox(input.package), input.maxWeight};
    const std::vector<nest3::ResultBox> packages = nest3::nest(parts, bin, 0);
    if (packages.empty()) {
        return failure(made, undefinedErrorCode);
    }

    WorkStepDataContent<WorkStepType::packaging> data;
    data.containerCount = static_cast<std::int32_t>(packages.size());
    data.containerWeights.reserve(packages.size());
    for (const nest3::ResultBox &package : packages) {
        data.containerWeights.push_back(package.weight);
    }
    made.data = std::move(data);
    made.assembly = sideBySide(packages);
    WorkStepReply reply;
    reply.status = 1;
    reply.workStep = std::move(made);
    return reply;
}

} // namespace zorv::cam

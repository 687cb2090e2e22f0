#include "cam/tubestep.hpp"

#include "cam/nest3packing.hpp"

#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/assembly.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zorv::cam {

namespace {

using vngeo::d3::Assembly;
using Placement = vngeo::CoordinateSystem<double, 3>;
using Nesting = TubeNestingResult::Nesting;

// Lengths along the tube closer than this count as equal: the part is taken this much
// shorter, so that a part exactly as long as the tube fits.
constexpr double lengthTolerance = 1e-6;
// Parts shorter than this along the tube are not nested (their length would be below
// the tolerance).
constexpr double minimumPartLength = 2 * lengthTolerance;
// 0.99999 squared: from this squared cosine on two directions count as parallel.
constexpr double parallelCosineSquared = 0.9999800001;

// The box of the part in its parent frame; empty when the part has no geometry.
vngeo::Box<double, 3> placedBox(const Assembly &part)
{
    const vngeo::Box<double, 3> own = vngeo::d3::boundingBox3d(part);
    return own.isEmpty() ? own : nest3::mappedBox(part.coordinateSystem(), own);
}

// How many parts of length `part` fit one after the other, `step` apart, on a tube of
// length `usable` (not shorter than the part), but at most `cap`: more than the parts
// needed give the same nestings. 0 when the step is not positive.
std::int64_t partsPerTube(double usable, double part, double step, std::int64_t cap)
{
    if (!(step > 0)) {
        return 0;
    }
    const double count = std::floor((usable - part) / step) + 1;
    return count < static_cast<double>(cap) ? static_cast<std::int64_t>(count) : cap;
}

// The parts along the tubes: first the full tubes, then one tube with the remaining
// parts. None when the part does not fit on the tube.
std::optional<TubeNestingResult> nestAlongTubes(const vngeo::Box<double, 3> &box,
                                                const WorkStepUpdateInput<WorkStepType::tube> &input)
{
    if (box.isEmpty()) {
        return std::nullopt;
    }
    const double extent = box.upper.x() - box.lower.x();
    if (!(extent >= minimumPartLength)) {
        return std::nullopt;
    }
    const double part = extent - lengthTolerance;
    if (!(part <= input.length)) {
        return std::nullopt;
    }
    const double step = input.nestingDistance + part;
    const std::int32_t needed = input.multiplicity;
    const std::int64_t perTube = partsPerTube(input.length, part, step, std::max<std::int64_t>(needed, 1));
    if (perTube < 1) {
        return std::nullopt;
    }
    std::vector<Placement> placements(static_cast<std::size_t>(perTube));
    for (std::size_t i = 0; i < placements.size(); ++i) {
        placements[i].origin = {static_cast<double>(i) * step, 0.0, 0.0};
    }
    TubeNestingResult result;
    result.inputLength = input.length;
    const std::int64_t fullTubes = needed / perTube;
    const std::int64_t remainder = needed % perTube;
    if (fullTubes >= 1) {
        result.nestings.push_back({placements, static_cast<std::int32_t>(fullTubes)});
    }
    if (remainder >= 1) {
        placements.resize(static_cast<std::size_t>(remainder));
        result.nestings.push_back({std::move(placements), 1});
    }
    return result;
}

// All tubes with their parts: the parts of a tube along x, the tubes of a nesting in a
// square grid (columns along z, rows along y), each nesting beyond the rows of the one
// before and two gaps further. The gap between tubes is the smaller cross extent of the
// part.
std::shared_ptr<const Assembly> layoutAssembly(const Assembly &part, const vngeo::Box<double, 3> &box,
                                               const std::vector<Nesting> &nestings)
{
    const std::shared_ptr<Assembly> root = Assembly::create();
    const double extentY = box.upper.y() - box.lower.y();
    const double extentZ = box.upper.z() - box.lower.z();
    const double gap = std::min(extentY, extentZ);
    const double stepY = extentY + gap;
    const double stepZ = extentZ + gap;
    double offsetY = 0;
    for (const Nesting &nesting : nestings) {
        const std::int64_t tubes = std::max(nesting.multiplicity, 0);
        // The side of the square grid.
        const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(tubes))));
        for (std::int64_t row = 0; row < side; ++row) {
            double offsetZ = 0;
            for (std::int64_t j = row * side; j < tubes && j < (row + 1) * side; ++j) {
                for (const Placement &t : nesting.transformations) {
                    std::shared_ptr<Assembly> copy = Assembly::deepCopy(part, root);
                    Placement placed = vngeo::d3::compose(t, part.coordinateSystem());
                    placed.origin = placed.origin + vngeo::Vector<double, 3>{0.0, offsetY, offsetZ};
                    copy->setCoordinateSystem(placed);
                    root->addSubAssembly(std::move(copy));
                }
                offsetZ += stepZ;
            }
            offsetY += stepY;
        }
        offsetY += 2 * gap;
    }
    return root;
}

} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::tube>(const WorkStep &step, const std::optional<CreateWorkStepOptions> &)
{
    WorkStepReply reply;
    reply.status = step.type == WorkStepType::tube ? 1 : 0;
    reply.workStep = step;
    return reply;
}

WorkStepReply tubeNodeData(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::tube> &input)
{
    WorkStepReply reply;
    reply.status = 1;
    reply.workStep = step;
    WorkStep &result = reply.workStep;
    auto &data = std::get<WorkStepDataContent<WorkStepType::tube>>(result.data);
    // The first pass finds the part in `assembly`, which it replaces by the layout; the
    // input assembly keeps the part for the passes after it.
    if (!result.inputAssembly) {
        result.inputAssembly = result.assembly;
    }
    const std::shared_ptr<const Assembly> part = result.inputAssembly;
    data.tubeNestingResult.reset();
    result.assembly.reset();
    if (!part) {
        return reply;
    }
    const vngeo::Box<double, 3> box = placedBox(*part);
    data.tubeNestingResult = nestAlongTubes(box, input);
    if (data.tubeNestingResult) {
        result.assembly = layoutAssembly(*part, box, data.tubeNestingResult->nestings);
    }
    return reply;
}

bool isObliqueToAxes(const std::pair<vngeo::Vector2d, vngeo::Vector2d> &axes, const vngeo::d2::Segment &segment)
{
    const vngeo::Vector2d d = segment.to - segment.from;
    const auto oblique = [&d](const vngeo::Vector2d &axis) {
        const double along = vngeo::dot(axis, d);
        return vngeo::squaredNorm(axis) * vngeo::squaredNorm(d) * parallelCosineSquared > along * along;
    };
    return oblique(axes.first) && oblique(axes.second);
}

} // namespace zorv::cam
